// Mesh resources over hostile bytes: the first byte picks the resource's own
// fields or its data block (lists, frames, boxes, links, console data) to
// read the rest as; console blocks are adopted only when they hold their
// counts; the draw object is built on the program's Direct3D 9 device over
// the graphics stand-in (buffers, declaration, weight repair), frames walk to
// their roots, and the mesh is written and read back.
#include <cstddef>
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "fuzz/FuzzDevice.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  TREDevice& device = *fuzzdevice::Device();
  TREResourceManager manager;
  TERef ref;
  ref.Adopt(new TREMeshResource);
  auto* mesh = static_cast<TREMeshResource*>(ref.Get());
  const bool data = input[0] & 1;
  if (data) {
    TEDataReadStream source(input + 1, static_cast<int32_t>(size - 1));
    TEReadStorageStream reader(&source);
    mesh->SerializeData(&reader);
  } else {
    ReadObjectFromMemory(mesh, input + 1, static_cast<int32_t>(size - 1));
  }
  mesh->AdoptConsoleMeshData();
  mesh->GetDataSize();
  mesh->GetMemoryUsage();
  TEMatrix4x4 world;
  const auto frames = static_cast<int32_t>(mesh->frameSet.frames.size());
  for (int32_t i = 0; i < frames; ++i) {
    if (mesh->frameSet.FindFrame(mesh->frameSet.frames[static_cast<size_t>(i)].name) < 0) __builtin_trap();
    if (mesh->frameSet.GetFrameWorldMatrix(i, &world) != 0) __builtin_trap();
  }

  if (manager.RegisterResource(mesh, "Fuzzed", -1) == S_OK) {
    manager.AttachDevice(&device);
    mesh->AddUse();
    TERef drawn;
    if (mesh->GetMesh(drawn) != S_OK || !drawn.Get()) __builtin_trap();
    mesh->RebuildShadowBoneMap();
    drawn.ReleaseRef();
    mesh->ReleaseUse();
    manager.DetachDevice();
    manager.UnregisterResource(mesh);
  }

  TEMemoryStream stream;
  {
    TEWriteStorageStream writer(&stream);
    if (data)
      mesh->SerializeData(&writer);
    else
      mesh->Serialize(&writer);
    if (Failed(writer.Complete())) return 0;
  }
  TERef copyRef;
  copyRef.Adopt(new TREMeshResource);
  auto* copy = static_cast<TREMeshResource*>(copyRef.Get());
  stream.Seek(0, 0);
  TEReadStorageStream reader(&stream);
  if (data)
    copy->SerializeData(&reader);
  else
    copy->Serialize(&reader);
  if (copy->frameSet.frames.size() != mesh->frameSet.frames.size()) __builtin_trap();
  return 0;
}
