// The sample map's artist materials in the running program: loaded with the
// map, the prop and the banner are bound to their resources, whose models
// are one box mesh in an artist custom material with the prop's specular,
// relief and level-of-detail options and the banner's wind, dither and
// skinned variants; both hold their compiled variants as the pack tool
// saved them (the client keeps them and makes their device shaders; the
// display test pictures the prop).
#include <gtest/gtest.h>

#include <mutex>

#include "game/Objects/Objects.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "platform/Graphics/GfxShaderSource.h"
#include "render/Materials/REArtistCustom.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REModelResource.h"
#include "render/Resources/REMeshResource.h"
#include "testsupport/SampleArtist.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

// One object's artist material as the first tick that found it active saw
// it.
struct ArtistSeen {
  bool artist = false, diffuse = false, specularMap = false;
  uint8_t specular = 0, relief = 0, lod = 0, wind = 0, dither = 0, weights = 0;
  float fadeStart = 0.0f, fadeRange = 0.0f;
  std::string shaderName;
  int32_t vertexVariants = 0, pixelVariants = 0;
  bool everyVariantCompiled = false;
  bool colourAndTangent = false;  // the mesh's vertices carry what the programs read
  bool pixelSamplesDiffuse = false;  // the saved pixel variant was made with the diffuse texture
};

// Whether the program of a variant item holds its compiled code.
bool HoldsCode(const TREShaderResource& shader) {
  return shader.variants.GetCount() > 0 && shader.variants.GetCode(0)->GetCodeSize(0) > 0;
}

using PlacedSeen = programtest::SeenByTick<ArtistSeen>;

void SeeArtist(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<PlacedSeen*>(context);
  for (int32_t id : {sample::kArtistPropId, sample::kArtistBannerId}) {
    {
      std::lock_guard<std::mutex> guard(seen->lock);
      if (seen->objects.count(id)) continue;
    }
    auto* object = dynamic_cast<TCustomOE*>(world->GetEntityManager().FindEntityById(id));
    TCustomOR* resource = object && object->IsActive() ? object->GetCustomResource() : nullptr;
    TEResource* linked = resource ? resource->modelLink.GetResource() : nullptr;
    auto* model = linked && linked->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(linked)
                                                                         : nullptr;
    TREModelComponent* component = model && model->components.GetCount() == 1 ? model->components.GetComponent(0)
                                                                              : nullptr;
    if (!component) continue;
    ArtistSeen one;
    if (const TREMeshResource* mesh = component->GetMesh()) {
      const TREVertexFormat& format = mesh->vertices.GetFormat();
      one.colourAndTangent = format.OffsetOf(kElementColor) >= 0 && format.OffsetOf(kElementTangentW) >= 0;
    }
    if (auto* material = dynamic_cast<TREArtistCustomMR*>(component->materialLink.GetResource())) {
      one.artist = true;
      one.diffuse = programtest::LinksATexture(material->diffuseLink);
      one.specularMap = programtest::LinksATexture(material->specular.link);
      one.specular = material->specular.use;
      one.relief = material->relief.use;
      one.lod = material->levelOfDetail.use;
      one.fadeStart = material->levelOfDetail.fadeStart;
      one.fadeRange = material->levelOfDetail.fadeRange;
      one.wind = material->wind.use;
      one.dither = material->dither;
      one.weights = material->weightsNeeded;
      one.shaderName = material->GetSecondName().CStr() ? material->GetSecondName().CStr() : "";
      one.vertexVariants = material->vertexVariants.GetCount();
      one.pixelVariants = material->pixelVariants.GetCount();
      one.everyVariantCompiled = true;
      for (int32_t i = 0; i < one.vertexVariants; ++i)
        one.everyVariantCompiled &= HoldsCode(static_cast<TREACVSListItem*>(material->vertexVariants.GetItem(i))->shader);
      for (int32_t i = 0; i < one.pixelVariants; ++i)
        one.everyVariantCompiled &= HoldsCode(static_cast<TREACPSListItem*>(material->pixelVariants.GetItem(i))->shader);
      if (one.pixelVariants > 0) {
        const TREShaderResource& pixel = static_cast<TREACPSListItem*>(material->pixelVariants.GetItem(0))->shader;
        plat::gfx::ext::ShaderSource source;
        const TREShaderCode* code = pixel.variants.GetCount() > 0 ? pixel.variants.GetCode(0) : nullptr;
        one.pixelSamplesDiffuse =
            code && plat::gfx::ext::FindShaderSource(code->GetCode(0), static_cast<uint32_t>(code->GetCodeSize(0)), &source) &&
            source.text.find("sampler            DiffuseS") != std::string::npos;
      }
    }
    std::lock_guard<std::mutex> guard(seen->lock);
    seen->objects[id] = one;
  }
}

class ThreadedSampleArtistTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleArtistTest, ThePropAndTheBannerAreBoxesInTheirArtistMaterials) {
  PlacedSeen seen;
  PlayWithTickHook(&SeeArtist, &seen, seen.lock, [&] { return seen.objects.size() == 2; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_EQ(seen.objects.size(), 2u);
  const ArtistSeen& prop = seen.objects[sample::kArtistPropId];
  EXPECT_TRUE(prop.artist);
  EXPECT_EQ(prop.shaderName, "ArtistProp");
  EXPECT_TRUE(prop.diffuse);
  EXPECT_TRUE(prop.specularMap);
  EXPECT_EQ(prop.specular + prop.relief + prop.lod, 3);
  EXPECT_EQ(prop.wind + prop.dither + prop.weights, 0);
  EXPECT_EQ(prop.fadeStart, sample::kArtistPropFadeStart);
  EXPECT_EQ(prop.fadeRange, sample::kArtistPropFadeRange);
  const ArtistSeen& banner = seen.objects[sample::kArtistBannerId];
  EXPECT_TRUE(banner.artist);
  EXPECT_EQ(banner.shaderName, "ArtistBanner");
  EXPECT_TRUE(banner.diffuse);
  EXPECT_EQ(banner.wind + banner.dither + banner.weights, 3);
  EXPECT_EQ(banner.specular + banner.relief + banner.lod, 0);
  // Loaded with their compiled variants: one vertex variant a key (the
  // banner's skinned and wind flags times the point-light and dither bits).
  for (const ArtistSeen* one : {&prop, &banner}) {
    EXPECT_TRUE(one->colourAndTangent) << one->shaderName;
    EXPECT_TRUE(one->pixelSamplesDiffuse) << one->shaderName << ": generated as the program would, with its textures";
    EXPECT_TRUE(one->everyVariantCompiled) << one->shaderName;
    EXPECT_GT(one->pixelVariants, 0) << one->shaderName;
  }
  EXPECT_EQ(prop.vertexVariants, 2);
  EXPECT_EQ(banner.vertexVariants, 16);
  ExpectEveryModuleDown();
}

}  // namespace
#endif
