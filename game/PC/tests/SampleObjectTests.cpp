// The sample map's brazier in the running program: loaded with the map, it
// is bound to its resource with its four components, finds its life in its
// life tracker component and shows it as its pie. The world's area damage
// at it (as an explosion deals it) lowers the pie hit by hit to 0 at the
// third. (Its spawners' dust and clangs: SampleEffectTests.cpp.)
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "game/Components/Triggerable.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/Objects.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/World/AreaDamage.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleObjects.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

// Physical of each blow: whatever the noise draws (a blow takes between
// (1 - noise) and all of it), two leave the brazier alive, the third kills
// it.
constexpr float kHit = 12.0f;
constexpr int32_t kTicksBetweenHits = 5;

// What the brazier showed, as the ticks saw it (simulation thread; read
// under the lock).
struct BrazierSeen {
  std::mutex lock;
  bool found = false, custom = false, bound = false;
  std::vector<uint32_t> components;  // class ids in chain order
  bool trackerIsTheComponents = false;
  float maximumLife = 0.0f;
  float noise = -1.0f;               // the combat settings' damage noise, 0..1
  std::vector<float> pies;           // the pie before the first hit, then after each
  int32_t hits = 0, ticks = 0;
  bool done = false;
};

float PieOf(TLocalEntity* entity) {
  StatusBarRecord record;
  return entity->GetStatusBarInfo(&record, nullptr) ? record.lifeFraction : -1.0f;
}

void SeeBrazier(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<BrazierSeen*>(context);
  auto* brazier = dynamic_cast<TLocalEntity*>(world->GetEntityManager().FindEntityById(sample::kBrazierId));
  std::lock_guard<std::mutex> guard(seen->lock);
  if (!brazier || !brazier->IsActive() || seen->done) return;
  if (!seen->found) {
    seen->found = true;
    seen->custom = brazier->IsKindOf(TCustomOE::kClassId);
    seen->bound = brazier->resource != nullptr;
    TLifeTrackerCE* first = nullptr;
    for (TKZEComponentE* c = brazier->GetFirstComponent(); c; c = c->GetNext()) {
      seen->components.push_back(c->GetClassId());
      if (!first && c->IsKindOf(TLifeTrackerCE::kClassId)) first = static_cast<TLifeTrackerCE*>(c);
    }
    TLifeTrackerE* tracker = brazier->GetLifeTracker();
    seen->trackerIsTheComponents = first && tracker == first->tracker;
    seen->maximumLife = tracker ? tracker->maximumLife : 0.0f;
    seen->noise = GetCombatSettings().damageNoisePercent * 0.01f;
    seen->pies.push_back(PieOf(brazier));
  }
  if (++seen->ticks % kTicksBetweenHits != 0) return;
  // A blow on the brazier: the world's area damage in a sphere about it.
  TDamageEvent event;
  InitDamageEvent(&event);
  event.damage.SetPhysical(kHit);
  TRESphere sphere;
  sphere.centre = brazier->GetWorldTransform().position;
  sphere.radius = 1.0f;
  const int32_t victims = DealAreaDamage(dynamic_cast<TWorld*>(world), &sphere, &event);
  DestroyDamageEvent(&event);
  ++seen->hits;
  seen->pies.push_back(PieOf(brazier));
  if (victims == 0 || seen->hits == 3) seen->done = true;
}

class ThreadedSampleObjectTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleObjectTest, TheBrazierTakesItsLifeFromItsComponentAndItsPieFallsHitByHit) {
  BrazierSeen seen;
  WriteSettings(true);
  WriteSample();
  SetWorldTickHook(&SeeBrazier, &seen);
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    if (!HasFatalFailure()) {
      EXPECT_TRUE(FramesUntil(display, [&] {
        std::lock_guard<std::mutex> guard(seen.lock);
        return seen.done;
      }));
      CloseAndShutDown(display);
    }
  }
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_TRUE(seen.found) << "the brazier is in the played map";
  EXPECT_TRUE(seen.custom);
  EXPECT_TRUE(seen.bound);
  EXPECT_EQ(seen.components, (std::vector<uint32_t>{TLifeTrackerCE::kClassId, TFXComponentE::kClassId,
                                                    TSFXComponentE::kClassId, TFXComponentE::kClassId}));
  EXPECT_TRUE(seen.trackerIsTheComponents) << "its life is its life tracker component's";
  EXPECT_EQ(seen.maximumLife, sample::kBrazierLife);
  ASSERT_EQ(seen.pies.size(), 4u) << "every blow reaches it";
  // Each blow takes its share, less at most the noise: the bounds hold for
  // any draw, so the characters' own draws from the simulation's generator
  // before the blows change nothing here.
  ASSERT_GE(seen.noise, 0.0f);
  ASSERT_GE(3.0f * (1.0f - seen.noise) * kHit, sample::kBrazierLife) << "three blows kill it whatever the noise";
  ASSERT_LT(2.0f * kHit, sample::kBrazierLife) << "two leave it alive";
  const float share = kHit / sample::kBrazierLife, slack = 1e-5f;
  EXPECT_FLOAT_EQ(seen.pies[0], 1.0f);
  for (int32_t blow = 1; blow <= 2; ++blow) {
    EXPECT_GE(seen.pies[blow], 1.0f - blow * share - slack) << "blow " << blow;
    EXPECT_LE(seen.pies[blow], 1.0f - blow * (1.0f - seen.noise) * share + slack) << "blow " << blow;
  }
  EXPECT_FLOAT_EQ(seen.pies[3], 0.0f) << "the third blow kills it";
}

}  // namespace
#endif
