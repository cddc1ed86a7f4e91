// The sample map's sleeper in the running program, headless at a fixed
// step: far from the avatar it suspends (stands still in its suspend
// behaviour) and wakes to stroll once the scripted forward key walks the
// avatar near.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>
#include <vector>

#include "game/Behaviors/Core/MoveBehavior.h"
#include "game/Behaviors/Core/SuspendBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SamplePursuit.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplesuspend {

// The sleeper and the avatar at the start of a tick.
struct SleeperTick {
  TEVector3 sleeper = {0.0f, 0.0f, 0.0f}, avatar = {0.0f, 0.0f, 0.0f};
  int32_t running = -1;  // the sleeper's running behaviour's class
  float wakeDistance = -1.0f;  // its suspend resource's "Distance From Player"
};

struct SleeperSeen {
  std::mutex lock;
  std::vector<SleeperTick> ticks;
};

void SeeSleeper(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* sleeper = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kSleeperId));
  TCharacterE* avatar = programtest::SampleAvatar(world);
  if (!sleeper || !avatar) return;
  SleeperTick one;
  one.sleeper = sleeper->GetWorldTransform().position;
  one.avatar = avatar->GetWorldTransform().position;
  one.running = sleeper->GetBehaviorClassId();
  if (auto* suspend = static_cast<TSuspendBE*>(sleeper->behaviorManager.FindLastBehavior(TSuspendBE::kClassId)))
    if (auto* own = dynamic_cast<const TSuspendBR*>(suspend->resource)) one.wakeDistance = own->distanceFromPlayer;
  auto* seen = static_cast<SleeperSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

float Distance(const TEVector3& a, const TEVector3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class ThreadedSampleSuspendTest : public programtest::SampleGameTest {};

// The forward key held for a second late enough that a slow load has
// ended. Until then the avatar stands at its place, farther from the sleeper
// than its "Distance From Player": the sleeper's suspend starts after its
// first check and gap (at most "Distance Check Time" and 1.3 times "Time
// Between Suspends") and holds it still, running throughout. The walk
// brings the avatar nearer than that distance: at the next check (a quarter
// of a second) the suspend ends and the sleeper strolls; it suspends again
// only once a check finds it far.
TEST_F(ThreadedSampleSuspendTest, TheSleeperSuspendsFarFromTheAvatarAndWakesWhenItWalksNear) {
  SleeperSeen seen;
  WriteSettings(true);
  WriteSample();
  std::ofstream(folder_.Host("keys.txt")) << "900 key W 1\n930 key W 0\n";
  SetWorldTickHook(&SeeSleeper, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map Sample.vmp --headless --fixed-frame-step 33 --input-script keys.txt "
                    "--close-after-frames 1100",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GT(seen.ticks.size(), 300u);
  const float wake = seen.ticks.front().wakeDistance;
  ASSERT_GT(wake, 0.0f) << "the sleeper's kind lists its suspend";
  EXPECT_NEAR(Distance(seen.ticks.front().avatar, seen.ticks.front().sleeper) - wake, sample::kSleeperWakeMargin,
              0.05f) << "the avatar starts just beyond the distance";
  const int32_t suspend = static_cast<int32_t>(TSuspendBE::kClassId);
  // The first tick the avatar is near.
  size_t near = seen.ticks.size();
  for (size_t t = 0; t < seen.ticks.size() && near == seen.ticks.size(); ++t)
    if (Distance(seen.ticks[t].avatar, seen.ticks[t].sleeper) < wake) near = t;
  ASSERT_LT(near, seen.ticks.size()) << "the walk never brought the avatar near";
  // Far: the suspend from its first gap on, standing still.
  size_t suspended = near;
  for (size_t t = 0; t < near && suspended == near; ++t)
    if (seen.ticks[t].running == suspend) suspended = t;
  ASSERT_LT(suspended, near) << "the sleeper never suspended while far";
  const double gapTicks = (sample::kSleeperGapSeconds * 1.3 + sample::kSleeperCheckSeconds) / 0.033333;
  EXPECT_LE(static_cast<double>(suspended), gapTicks + 3.0);
  size_t moved = near;
  for (size_t t = suspended; t < near && moved == near; ++t)
    if (seen.ticks[t].running != suspend || Distance(seen.ticks[t].sleeper, seen.ticks[suspended].sleeper) != 0.0f)
      moved = t;
  EXPECT_EQ(moved, near) << "suspended and standing still until the avatar came";
  // Near: awake at the next check, strolling; a later suspend only after a
  // check that found it far again (its stroll may take it beyond the
  // distance).
  size_t woke = seen.ticks.size();
  for (size_t t = near; t < seen.ticks.size() && woke == seen.ticks.size(); ++t)
    if (seen.ticks[t].running != suspend) woke = t;
  ASSERT_LT(woke, seen.ticks.size()) << "the sleeper never woke";
  const double checkTicks = sample::kSleeperCheckSeconds / 0.033333;
  EXPECT_LE(static_cast<double>(woke - near), checkTicks + 2.0);
  bool strolled = false;
  for (size_t t = woke; t < seen.ticks.size(); ++t) {
    strolled = strolled || (seen.ticks[t].running == static_cast<int32_t>(TMoveBehavior::kClassId) &&
                            Distance(seen.ticks[t].sleeper, seen.ticks[woke].sleeper) > 0.5f);
    if (seen.ticks[t].running != suspend || seen.ticks[t - 1].running == suspend) continue;
    bool far = false;
    for (size_t c = t - std::min<size_t>(t - woke, static_cast<size_t>(checkTicks) + 2); c <= t; ++c)
      far = far || Distance(seen.ticks[c].avatar, seen.ticks[c].sleeper) >= wake;
    EXPECT_TRUE(far) << "suspended again while the avatar was near, at " << t;
  }
  EXPECT_TRUE(strolled) << "awake, the sleeper strolls";
  ExpectEveryModuleDown();
}

}  // namespace samplesuspend
#endif
