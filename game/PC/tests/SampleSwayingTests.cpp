// The sample map's wind grass and trees in the running program: loaded with
// the map, every clump and both trees are bound to their resources, whose
// models are one box mesh in "Wind Vertex Lighting" or "Tree" with a
// generated texture linked (the display test pictures them).
#include <gtest/gtest.h>

#include <mutex>

#include "game/Objects/Objects.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "render/Materials/RETreeMaterial.h"
#include "render/Materials/REWindMaterials.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REModelResource.h"
#include "testsupport/SampleSwaying.h"

#ifdef VT_VTPACK_PROGRAM
namespace sampleswayingtest {
namespace {

// What was found on one object's material. The flags stay false and the strength 0 when the
// material is neither of the two expected kinds, so such an object is still recorded and fails the
// test's checks.
struct SwayingSeen {
  bool wind = false, tree = false, diffuse = false;
  float deformStrength = 0.0f;
};

using PlacedSeen = programtest::SeenByTick<SwayingSeen>;

// Each object is recorded once, at the first tick that finds it active with its model and
// component in place. Until then nothing is stored for it and a later tick tries again.
void SeeSwaying(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<PlacedSeen*>(context);
  auto see = [&](int32_t id) {
    {
      // The guard has its own block because the same mutex is locked again below to store the
      // result, and a std::mutex must not be locked twice by one thread.
      std::lock_guard<std::mutex> guard(seen->lock);
      if (seen->objects.count(id)) return;
    }
    auto* object = dynamic_cast<TCustomOE*>(world->GetEntityManager().FindEntityById(id));
    // From here a missing link gives null to the next step, so one check on the component covers
    // the whole chain.
    TCustomOR* resource = object && object->IsActive() ? object->GetCustomResource() : nullptr;
    TEResource* linked = resource ? resource->modelLink.GetResource() : nullptr;
    auto* model = linked && linked->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(linked)
                                                                         : nullptr;
    // A model with no component or with several counts as not found: its object never enters the
    // map, which leaves the count short.
    TREModelComponent* component = model && model->components.GetCount() == 1 ? model->components.GetComponent(0)
                                                                              : nullptr;
    if (!component) return;
    SwayingSeen one;
    TEResource* material = component->materialLink.GetResource();
    if (auto* wind = dynamic_cast<TREWindVLMR*>(material)) {
      one.wind = true;
      one.diffuse = programtest::LinksATexture(wind->diffuse);
      one.deformStrength = wind->deformStrength;
    } else if (auto* tree = dynamic_cast<TRETreeMR*>(material)) {
      one.tree = true;
      one.diffuse = programtest::LinksATexture(tree->diffuse);
    }
    std::lock_guard<std::mutex> guard(seen->lock);
    seen->objects[id] = one;
  };
  for (int32_t i = 0; i < sample::kGrassClumps; ++i) see(sample::kFirstGrassId + i);
  for (int32_t i = 0; i < 2; ++i) see(sample::kFirstTreeId + i);
}

class ThreadedSampleSwayingTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleSwayingTest, TheGrassClumpsAndTreesAreBoxesInTheirSwayingMaterials) {
  PlacedSeen seen;
  const size_t all = sample::kGrassClumps + 2;
  // The wait counts records, whatever they hold.
  PlayWithTickHook(&SeeSwaying, &seen, seen.lock, [&] { return seen.objects.size() == all; });
  std::lock_guard<std::mutex> guard(seen.lock);
  // Must come before the loops: indexing the map with an absent id would insert a default record.
  ASSERT_EQ(seen.objects.size(), all);
  for (int32_t i = 0; i < sample::kGrassClumps; ++i) {
    const SwayingSeen& grass = seen.objects[sample::kFirstGrassId + i];
    EXPECT_TRUE(grass.wind && grass.diffuse) << i;
    // Differs from the record's default of 0, so a pass shows that the value came from the
    // material.
    EXPECT_EQ(grass.deformStrength, 1.0f) << i;
  }
  for (int32_t i = 0; i < 2; ++i) {
    const SwayingSeen& tree = seen.objects[sample::kFirstTreeId + i];
    EXPECT_TRUE(tree.tree && tree.diffuse) << i;
  }
  ExpectEveryModuleDown();
}

}  // namespace
}  // namespace sampleswayingtest
#endif
