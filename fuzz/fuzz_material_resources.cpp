// Material resources over hostile bytes: the first byte picks the family
// (custom, custom-default, default, vertex-lit, per-pixel, interface blend,
// fill, shadow by its low three bits; with its top three bits all set, bare
// wind, vertex-lit wind, per-pixel wind or tree by its low two; with them
// 110, fur, vision, relief or waterfall by its low two; with them 100,
// metal, WaterfallV2, default specular or a render profile list by its low
// two; with them 101, bare reflective, vertex-lit or per-pixel reflective,
// pool or Vorthane by its low three modulo 5), the rest is read as its
// archive; the resource is registered beside a texture its links may name,
// resolved, makes its live material, and one draw of every pass goes through
// each row on the recording device.
#include <cstddef>
#include <cstdint>

#include "render/Device/tests/RecordingDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Materials/REFurMaterial.h"
#include "render/Materials/REMaterialFamilies.h"
#include "render/Materials/REMetalMaterial.h"
#include "render/Materials/REPoolMaterial.h"
#include "render/Materials/REReflectiveMaterial.h"
#include "render/Materials/REReliefMaterial.h"
#include "render/Materials/RETreeMaterial.h"
#include "render/Materials/REVisionMaterial.h"
#include "render/Materials/REVorthaneMaterial.h"
#include "render/Materials/REWaterfallMaterial.h"
#include "render/Materials/REWindMaterials.h"
#include "render/Models/REModelDraw.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"
#include "testsupport/ArchiveIO.h"

namespace {

TEResource* NewFamily(uint8_t which) {
  if ((which >> 5) == 7) {
    switch (which & 3) {
      case 0: return new TRECustomWindMR;
      case 1: return new TREWindVLMR;
      case 2: return new TREWindPPLMR;
      default: return new TRETreeMR;
    }
  }
  if ((which >> 5) == 4) {
    switch (which & 3) {
      case 0: return new TREMetalMR;
      case 1: return new TREWaterfallV2MR;
      default: return new TREDefaultSpecularMR;
    }
  }
  if ((which >> 5) == 6) {
    switch (which & 3) {
      case 0: return new TREFurMR;
      case 1: return new TREVisionMR;
      case 2: return new TREReliefMR;
      default: return new TREWaterfallMR;
    }
  }
  if ((which >> 5) == 5) {
    switch ((which & 7) % 5) {
      case 0: return new TRECustomReflectiveMR;
      case 1: return new TREReflectiveVLMR;
      case 2: return new TREReflectivePPLMR;
      case 3: return new TREPoolMR;
      default: return new TREVorthaneMR;
    }
  }
  switch (which % 8) {
    case 0: return new TRECustomMR;
    case 1: return new TRECustomDefaultMR;
    case 2: return new TREDefaultMR;
    case 3: return new TREDefaultVLMR;
    case 4: return new TREDefaultPPLMR;
    case 5: return new TRECustomBlendMR;
    case 6: return new TREFillMR;
    default: return new TREShadowMR;
  }
}

// A map's profile list: read, completed, resolved against a manager
// holding the default reflection map, its maps acquired and released.
void RunProfileList(const uint8_t* input, size_t size) {
  TREResourceManager manager;
  TERef texture;
  texture.Adopt(new TRETextureResource);
  manager.RegisterResource(texture.As<TEResource>(), TRERenderProfile::kDefaultReflectionMap, -1);
  TRERenderProfileList list;
  testsupport::ReadArchive(list, input, size, false);
  list.PrepareAfterRead();
  list.ResolveLinks(&manager);
  list.AcquireTextures();
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (TRERenderProfile* profile = list.GetProfile(i)) profile->SetAlias("NEAR");
  (void)FindRenderProfile(&list, "default");
  list.ReleaseTextures();
  list.ReleaseLinks();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  if ((input[0] >> 5) == 4 && (input[0] & 3) == 3) {
    RunProfileList(input + 1, size - 1);
    return 0;
  }
  TRecordingDevice device;
  device.record = false;
  TREResourceManager manager;
  TERef resource, texture;
  resource.Adopt(NewFamily(input[0]));
  texture.Adopt(new TRETextureResource);
  auto* material = resource.As<TREMaterialResource>();
  testsupport::ReadArchive(*material, input + 1, size - 1, false);
  manager.RegisterResource(texture.As<TEResource>(), "Texture", -1);
  manager.RegisterResource(material, "Material", -1);
  manager.ResolveResourceLinks(material);

  TERef live;
  material->CreateMaterial(live);
  TRERenderer renderer;
  if (input[0] & 0x4) renderer.effectFlags[1] |= TRERenderer::kMetalFlag;
  TERef mesh;
  mesh.Adopt(new TREMesh);
  mesh.As<TREMesh>()->weightCount = input[0] >> 5;
  TEMatrix4x4 world = IdentityMatrix();
  const TEMatrix4x4* bones[2] = {&world, &world};
  TREModelDrawInfo info;
  info.drawFlags = 0x3F;
  info.world = &world;
  info.shadowValue = 3;
  info.boneCount = (input[0] & 0x10) ? 2 : 0;
  info.boneMatrices = bones;
  info.opacity = (input[0] & 0x8) ? 0.5f : 1.0f;
  if (auto* m = live.As<TREMaterial>()) m->CreateShaderInstance(&renderer, mesh.Get(), info);
  for (int32_t row = 0; row < kRenderBucketCount; ++row)
    DrawRenderListBucket(row, row, &renderer.GetRenderList(), &renderer, &device);
  ResetRenderList(&renderer.GetRenderList());
  manager.ReleaseResourceLinks(material);
  return 0;
}
