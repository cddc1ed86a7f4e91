// Collada interchange objects over hostile bytes: the first byte picks the
// file (with its meshes, animations and frame hierarchy) or the material, bit
// 1 the byte-swapping reader; what reads is written and read back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "render/Models/RECollada.h"
#include "render/Module/RenderModule.h"
#include "testsupport/ArchiveIO.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const bool swapping = (input[0] & 2) != 0;
  if (input[0] & 1) {
    TREColladaMaterial material;
    testsupport::ReadArchive(material, input + 1, size - 1, swapping);
    const std::vector<uint8_t> archive = testsupport::WriteArchive(material);
    TREColladaMaterial again;
    if (!testsupport::ReadArchive(again, archive) || again.strings.GetCount() != material.strings.GetCount()) abort();
    return 0;
  }
  TREColladaFile file;
  testsupport::ReadArchive(file, input + 1, size - 1, swapping);
  for (int32_t i = 0; i < file.meshes.GetCount(); ++i)
    if (!file.meshes.GetItem(i)->IsKindOf(TREColladaMesh::kClassId)) abort();
  for (int32_t i = 0; i < file.animations.GetCount(); ++i)
    if (!file.animations.GetItem(i)->IsKindOf(TREColladaAnimation::kClassId)) abort();
  const std::vector<uint8_t> archive = testsupport::WriteArchive(file);
  TREColladaFile again;
  if (!testsupport::ReadArchive(again, archive)) abort();
  if (again.meshes.GetCount() != file.meshes.GetCount() || again.animations.GetCount() != file.animations.GetCount())
    abort();
  return 0;
}
