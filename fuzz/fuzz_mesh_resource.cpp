// Mesh resources over hostile bytes: lists, frames, boxes and console data
// read from an archive, console blocks adopted only when they hold their
// counts, the draw figures, and a write and read back.
#include <cstddef>
#include <cstdint>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartupRenderModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  TREMeshResource mesh;
  ReadObjectFromMemory(&mesh, input, static_cast<int32_t>(size));
  mesh.AdoptConsoleMeshData();
  mesh.GetDataSize();
  mesh.GetMemoryUsage();
  for (const TREMeshFrame& frame : mesh.frameSet.frames) mesh.frameSet.FindFrame(frame.name);
  TERef drawn;
  mesh.BuildMesh(drawn);
  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&mesh, &stream))) return 0;
  TREMeshResource copy;
  stream.Seek(0, 0);
  ReadObjectFromStream(&copy, &stream);
  if (copy.frameSet.frames.size() != mesh.frameSet.frames.size()) __builtin_trap();
  return 0;
}
