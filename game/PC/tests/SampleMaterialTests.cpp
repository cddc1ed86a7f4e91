// The sample map's material showcase in the running program: loaded with the
// map, each of its three custom objects is bound to its resource, whose model
// is one box mesh in its family's material: the dais per-pixel lit with its
// stone texture and normal map, the pillar in the shadow-only material, the
// panel in the interface blend with its picture. (Placed entities get no
// images while no player entity sets the player views' radii, so the play
// picture does not show them yet.)
#include <gtest/gtest.h>

#include <mutex>

#include "game/Objects/Objects.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "render/Materials/REMaterialFamilies.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REModelResource.h"
#include "render/Resources/REMeshResource.h"
#include "testsupport/SampleMaterials.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

// One showcase object as the first tick that found it active saw it.
struct ObjectSeen {
  bool custom = false;
  int32_t components = 0, boxes = 0;
  uint32_t material = 0;  // the material resource's class
  bool diffuse = false, normalMap = false;  // resolved to texture resources
};

using ShowcaseSeen = programtest::SeenByTick<ObjectSeen>;

void SeeShowcase(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<ShowcaseSeen*>(context);
  for (int32_t id : {sample::kGroundDaisId, sample::kShadowBlockerId, sample::kBlendPanelId}) {
    {
      std::lock_guard<std::mutex> guard(seen->lock);
      if (seen->objects.count(id)) continue;
    }
    auto* object = dynamic_cast<TCustomOE*>(world->GetEntityManager().FindEntityById(id));
    TCustomOR* resource = object && object->IsActive() ? object->GetCustomResource() : nullptr;
    TEResource* linked = resource ? resource->modelLink.GetResource() : nullptr;
    auto* model = linked && linked->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(linked)
                                                                         : nullptr;
    if (!model) continue;
    ObjectSeen one;
    one.custom = true;
    for (int32_t i = 0; i < model->components.GetCount(); ++i) {
      TREModelComponent* component = model->components.GetComponent(i);
      if (!component) continue;
      ++one.components;
      if (TREMeshResource* mesh = component->ResolveMeshLink()) one.boxes += mesh->vertices.GetCount() == 24;
      TEResource* material = component->materialLink.GetResource();
      if (!material) continue;
      one.material = material->GetClassId();
      if (auto* custom = dynamic_cast<TRECustomMR*>(material))
        one.diffuse = programtest::LinksATexture(custom->diffuse);
      if (auto* lit = dynamic_cast<TREDefaultPPLMR*>(material))
        one.normalMap = programtest::LinksATexture(lit->normalMap);
    }
    std::lock_guard<std::mutex> guard(seen->lock);
    seen->objects[id] = one;
  }
}

class ThreadedSampleMaterialTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleMaterialTest, TheShowcasesModelsAreBoxesInTheirFamiliesMaterials) {
  ShowcaseSeen seen;
  PlayWithTickHook(&SeeShowcase, &seen, seen.lock, [&] { return seen.objects.size() == 3; });
  std::lock_guard<std::mutex> guard(seen.lock);
  const struct {
    int32_t id;
    uint32_t material;
    bool diffuse, normalMap;
  } expected[] = {
      {sample::kGroundDaisId, TREDefaultPPLMR::kClassId, true, true},
      {sample::kShadowBlockerId, TREShadowMR::kClassId, false, false},
      {sample::kBlendPanelId, TRECustomBlendMR::kClassId, true, false},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.id);
    ASSERT_EQ(seen.objects.count(e.id), 1u);
    const ObjectSeen& one = seen.objects[e.id];
    EXPECT_EQ(one.components, 1);
    EXPECT_EQ(one.boxes, 1) << "a box of 24 corners";
    EXPECT_EQ(one.material, e.material);
    EXPECT_EQ(one.diffuse, e.diffuse);
    EXPECT_EQ(one.normalMap, e.normalMap);
  }
  ExpectEveryModuleDown();
}

}  // namespace
#endif
