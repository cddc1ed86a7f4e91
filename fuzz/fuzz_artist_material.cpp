// Artist custom material resources over hostile bytes: the options, the
// variant lists with their programs' names, and the links are read from the
// archive; the resource is registered beside a texture its links may name
// (attaching every variant's program to the manager), resolved, makes its
// live material (its variants rebuilt into a temporary folder when the
// input asks for it), draws once near and once far, answers every property of
// itself and its options and looks up every variant key. What it writes,
// read and written again, keeps its bytes.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/Object/EProperty.h"
#include "fuzz/FuzzFolder.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Materials/REArtistCustom.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"
#include "render/Scene/RECamera.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"
#include "testsupport/ArchiveIO.h"

namespace {

// Enumerates the object's properties and gets each one.
void GetEveryProperty(TEObject* object) {
  TEPropertyInfoList rows;
  TEPropertyRequest enumerate{kPropertyEnumerate, nullptr};
  TEPropertyValue listing;
  listing.descriptors = &rows;
  object->AccessProperty(&enumerate, &listing);
  for (int32_t i = 0; i < rows.count; ++i) {
    uintptr_t word = 0;
    GetObjectProperty(object, rows.items[i].name, &word);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  // The variants are written below F:\ (a temporary folder).
  fuzzfolder::Prepare();
  for (const char* folder : {"/Shaders", "/Shaders/PS", "/Shaders/VS"})
    mkdir((fuzzfolder::Root() + folder).c_str(), 0777);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  TREResourceManager manager;
  manager.SetBasePath("F:\\");
  TERef resource, texture;
  resource.Adopt(new TREArtistCustomMR);
  texture.Adopt(new TRETextureResource);
  auto* artist = resource.As<TREArtistCustomMR>();
  testsupport::ReadArchive(*artist, input, size, false);
  manager.RegisterResource(texture.As<TEResource>(), "Texture", -1);
  manager.RegisterResource(artist, "Material", -1);
  manager.ResolveResourceLinks(artist);

  TERef live;
  artist->CreateMaterial(live);
  if (live.As<TREArtistCustomM>() == nullptr || live.As<TREArtistCustomM>()->resource != artist) abort();
  for (int32_t flags = -1; flags < 5; ++flags)
    for (int32_t bits = -1; bits < 5; ++bits) {
      artist->FindVertexShaderVariant(flags, bits);
      artist->FindPixelShaderVariant(bits);
    }
  // One draw of every pass, near (the artist object) and far (beyond any
  // fade end: the fallback), through each row on a recording device.
  TRecordingDevice device;
  device.record = false;
  TRERenderer renderer;
  renderer.effectFlags[1] |= TRERenderer::kLitMaterials;
  TRECamera camera;
  renderer.camera = &camera;
  TERef mesh;
  mesh.Adopt(new TREMesh);
  mesh.As<TREMesh>()->weightCount = size > 0 ? input[0] & 3 : 0;
  TEMatrix4x4 world = IdentityMatrix();
  const TEMatrix4x4* bones[2] = {&world, &world};
  TREModelDrawInfo info;
  info.drawFlags = 0x3F;
  info.world = &world;
  info.boneCount = size > 1 && (input[1] & 1) ? 2 : 0;
  info.boneMatrices = bones;
  info.opacity = size > 1 && (input[1] & 2) ? 0.5f : 1.0f;
  for (float distance : {1.0f, 1.0e6f}) {
    camera.SetPosition({0.0f, 0.0f, distance});
    live.As<TREMaterial>()->CreateShaderInstance(&renderer, mesh.Get(), info);
    for (int32_t row = 0; row < kRenderBucketCount; ++row)
      DrawRenderListBucket(row, row, &renderer.GetRenderList(), &renderer, &device);
    ResetRenderList(&renderer.GetRenderList());
  }
  renderer.camera = nullptr;
  GetEveryProperty(artist);
  for (int32_t i = 0; i < TREArtistCustomMR::kOptionCount; ++i) GetEveryProperty(artist->Option(i));

  // A variant item whose program chunk is absent keeps the constructed empty
  // entry point, which reads back as "main": stability is asked from the
  // second writing on.
  TREArtistCustomMR again, third;
  testsupport::ReadArchive(again, testsupport::WriteArchive(*artist));
  const std::vector<uint8_t> second = testsupport::WriteArchive(again);
  testsupport::ReadArchive(third, second);
  if (testsupport::WriteArchive(third) != second) abort();

  manager.ReleaseResourceLinks(artist);
  manager.UnregisterResource(artist);
  return 0;
}
