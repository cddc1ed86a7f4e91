// The sample map's fire in the running program: the spike plate's pulses
// use up the haystack's life, so it catches fire; its flames reach the pine
// 3 m away once its ignition time has passed, and both burn out. The pine
// stands in its four generated cones and the flame pillar the red
// champion's skill will spawn is among the map's resources.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "game/Objects/Props/FlamePillar.h"
#include "game/Objects/Props/Trees.h"
#include "kz/Core/KZResourcePack.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleFire.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

// Plays the sample map with a hook that records the fire's state at each world tick, then checks
// the recorded timeline once play has ended. SeeFire copies what it needs from the world into a
// FireTick and appends it to the shared FireSeen. The test's stop condition and its later checks
// read only those copies, never live entities, so both sides must hold the FireSeen lock while
// they touch the list.
struct FireTick {
  // World time in microseconds; the differences between ticks are what the test measures.
  int64_t time = 0;
  int32_t hay = -1;
  int32_t pine = -1;
  float hayLife = -1.0f;
  bool othersActive = false;
  int32_t pineCones = 0;  // distinct models of the pine's four levels
  bool pillar = false;
};

// Handed to the hook as its untyped context, so it must outlive the play; ticks stay in the order
// they were appended.
struct FireSeen {
  std::mutex lock;
  std::vector<FireTick> ticks;
};

void SeeFire(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& entities = world->GetEntityManager();
  auto* hay = dynamic_cast<TFlammableObjectE*>(entities.FindEntityById(sample::kHaystackId));
  auto* pine = dynamic_cast<TTreeOE*>(entities.FindEntityById(sample::kPineId));
  // Nothing is recorded until both entities exist and the haystack is active, so the first entry
  // is the starting state that the test compares with.
  if (!hay || !pine || !hay->IsActive()) return;
  FireTick one;
  one.time = world->GetCurrentTime();
  one.hay = hay->burnState;
  one.pine = pine->burnState;
  one.hayLife = hay->lifeTracker.life;
  one.othersActive = true;
  if (auto* tree = dynamic_cast<TTreeOR*>(pine->resource)) {
    const TREModelResource* seen[4] = {};
    for (int32_t level = 0; level < 4; ++level) {
      // Asks for indices 0, 2, 3 and 4; index 1 is skipped.
      const TREModelResource* model = tree->GetLodModel(level == 0 ? 0 : level + 1);
      bool fresh = model != nullptr;
      // A null or repeated model is not counted: A, B, B, C gives 3, so a count of 4 needs four
      // different models.
      for (int32_t k = 0; k < level; ++k) fresh = fresh && seen[k] != model;
      seen[level] = model;
      one.pineCones += fresh ? 1 : 0;
    }
  }
  if (TKZResourceManager* resources = world->GetResourceManager()) {
    const std::string name = "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], sample::kFirePackNumber)) +
                             "]" + sample::kFlamePillarName;
    TEResource* pillar = resources->FindResource(name.c_str());
    one.pillar = pillar && pillar->IsKindOf(TFlamePillarOR::kClassId);
  }
  for (int32_t id : {sample::kShrubId, sample::kFirePropId, sample::kChestId, sample::kRockId}) {
    TKZEntity* other = entities.FindEntityById(id);
    // One absent or inactive entity turns the flag false for the whole tick.
    one.othersActive = one.othersActive && other && other->IsActive();
  }
  auto* seen = static_cast<FireSeen*>(context);
  // Locked only for the append, after the world has been read.
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

class ThreadedSampleFireTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleFireTest, TheHaystackBurnsOnTheSpikePlateAndSetsThePineAlight) {
  FireSeen seen;
  // Tick 600 of a 33 ms step: 20 s of world time.
  constexpr int64_t kByTick600 = 600 * 33333;
  // Ends at 600 * 33333 = 19,999,800 microseconds after the first entry, or sooner once both
  // states are 2.
  PlayWithTickHook(&SeeFire, &seen, seen.lock, [&] {
    return !seen.ticks.empty() && (seen.ticks.back().time - seen.ticks.front().time >= kByTick600 ||
                                   (seen.ticks.back().hay == 2 && seen.ticks.back().pine == 2));
  });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_FALSE(seen.ticks.empty());
  const FireTick& first = seen.ticks.front();
  EXPECT_EQ(first.hay, TFlammableObjectE::kIntact);
  EXPECT_EQ(first.pine, TFlammableObjectE::kIntact);
  EXPECT_FLOAT_EQ(first.hayLife, sample::kHaystackLife);
  EXPECT_TRUE(first.othersActive) << "vegetation, prop, chest and rock in the world";
  EXPECT_EQ(first.pineCones, 4) << "the pine's four levels of detail";
  EXPECT_TRUE(first.pillar) << "the flame pillar among the map's resources";
  // -1 means not seen yet; the loop keeps just the first tick of each change.
  int64_t hayLit = -1, pineLit = -1, hayOut = -1;
  for (const FireTick& tick : seen.ticks) {
    if (hayLit < 0 && tick.hay == TFlammableObjectE::kBurning) {
      hayLit = tick.time;
      EXPECT_LE(tick.hayLife, 0.0f) << "it caught fire when its life ran out";
    }
    if (pineLit < 0 && tick.pine == TFlammableObjectE::kBurning) pineLit = tick.time;
    if (hayOut < 0 && tick.hay == TFlammableObjectE::kBurnt) hayOut = tick.time;
  }
  ASSERT_GE(hayLit, 0) << "the haystack never caught fire";
  ASSERT_GE(pineLit, 0) << "the pine never caught fire";
  // The 70000 microseconds of slack cover about two 33 ms steps, as changes are only seen at
  // ticks.
  EXPECT_GE(pineLit - hayLit, static_cast<int64_t>(sample::kHaystackIgnitionTime * 1000000.0f) - 70000)
      << "the fire passes on after the haystack's ignition time";
  // If the haystack never burns out, hayOut stays -1 and the difference is negative, so this fails
  // too.
  EXPECT_NEAR(static_cast<double>(hayOut - hayLit), sample::kHaystackBurnTime * 1000000.0, 140000.0);
  const FireTick& last = seen.ticks.back();
  EXPECT_EQ(last.hay, TFlammableObjectE::kBurnt);
  EXPECT_EQ(last.pine, TFlammableObjectE::kBurnt);
  EXPECT_LE(last.time - first.time, kByTick600);
}

}  // namespace
#endif
