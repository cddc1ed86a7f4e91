// The sample map's healer in the running program, headless at a fixed step:
// its friend's life ebbs away; once the friend has lost a quarter of a heal
// the healer's heal behaviour casts its heal skill at it, and the friend's
// life rises by the heal (up to its maximum). Nothing else raises it.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "game/Behaviors/Combat/HomeBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "platform/Window.h"
#include "testsupport/SampleHealer.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplehealer {

// The two at the start of a tick (their state after the tick before).
struct Step {
  float life = 0.0f;         // the friend's
  int32_t running = -1;      // the healer's running behaviour's class
  int32_t target = -1;       // the heal behaviour's target entity, -1 none
  int64_t elapsed = 0;       // the tick's length, microseconds
};

struct HealerSeen {
  std::mutex lock;
  std::vector<Step> ticks;
  // At the first tick: the heal behaviour's own test of the friend at full
  // life, and how the friend regards the healer (its side's friend).
  bool asked = false;
  bool friendValidAtFull = true;
  int32_t hostility = -1;
  float maximum = 0.0f;
};

constexpr int32_t kTicks = 900;

void SeeHealer(void* context, TKZWorld* world, TKZSimulationData* data) {
  auto* healer = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kHealerId));
  auto* ailing = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kAilingFriendId));
  if (!healer || !ailing) return;
  Step one;
  one.life = ailing->lifeTracker.life;
  one.running = healer->GetBehaviorClassId();
  one.elapsed = data ? data->tickDuration : 0;
  if (auto* heal = dynamic_cast<const THealB*>(healer->behaviorManager.GetRunning()))
    if (auto* entity = heal->target.entity.As<TKZEntity>()) one.target = entity->id;
  auto* seen = static_cast<HealerSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  if (!seen->asked) {
    seen->asked = true;
    if (auto* heal = static_cast<THealB*>(healer->behaviorManager.FindLastBehavior(THealB::kClassId)))
      seen->friendValidAtFull = heal->IsValidSkillTarget(ailing);
    seen->hostility = ailing->GetHostility(healer);
    seen->maximum = ailing->lifeTracker.maximumLife;
  }
  if (seen->ticks.size() >= static_cast<size_t>(kTicks)) return;
  seen->ticks.push_back(one);
  if (seen->ticks.size() == static_cast<size_t>(kTicks)) plat::SetCloseAfterFrames(1);
}

// A run of the whole map for over a thousand frames: past a test's time
// limit under the thread sanitizer, so the suite runs in the full build only.
class SampleHealerRunTest : public programtest::SampleGameTest {};

// 900 ticks of the map at 33 ms a frame (30 s of the simulation's time).
TEST_F(SampleHealerRunTest, TheHealerHealsItsFriendEachTimeItHasLostAQuarterOfAHeal) {
  HealerSeen seen;
  WriteSettings(true);
  WriteSample();
  SetWorldTickHook(&SeeHealer, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr, "--map Sample.vmp --headless --fixed-frame-step 33 --close-after-frames 4000", 0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_EQ(seen.ticks.size(), static_cast<size_t>(kTicks));
  ASSERT_TRUE(seen.asked);
  // Friends by their side; a friend at full life is never a heal target.
  EXPECT_EQ(seen.hostility, TSideRelationList::kFriendly);
  EXPECT_FALSE(seen.friendValidAtFull);
  EXPECT_EQ(seen.maximum, sample::kAilingFriendLife);
  EXPECT_EQ(seen.ticks.front().life, sample::kAilingFriendLife);

  const int32_t healing = static_cast<int32_t>(THealB::kClassId);
  const float quarter = static_cast<float>(sample::kHealHitPoints / 4);
  int32_t rises = 0;
  float lowest = seen.ticks.front().life;
  for (size_t t = 1; t < seen.ticks.size(); ++t) {
    const Step& before = seen.ticks[t - 1];
    const Step& now = seen.ticks[t];
    lowest = std::min(lowest, now.life);
    if (now.running == healing) {
      EXPECT_EQ(now.target, sample::kAilingFriendId) << "at " << t;
    }
    // A heal starts only at a friend down by a quarter of a heal.
    if (now.running == healing && before.running != healing) {
      EXPECT_LE(before.life + quarter, sample::kAilingFriendLife) << "a heal started at " << t;
    }
    // The ebb over the tick before this one's start.
    const float loss = sample::kAilingFriendLossPerSecond * static_cast<float>(before.elapsed) * 1e-6f;
    const float change = now.life - before.life;
    if (change > 0.0f) {
      ++rises;
      EXPECT_EQ(before.running, healing) << "a rise without a heal at " << t;
      // The heal's life, less at most a tick's loss, up to the maximum.
      EXPECT_NEAR(now.life, std::min(before.life + static_cast<float>(sample::kHealHitPoints), sample::kAilingFriendLife),
                  loss + 1e-3f)
          << "at " << t;
    } else {
      // Otherwise it ebbs at its rate (the characters' first update, in
      // the map's first tick, counts no time).
      EXPECT_NEAR(-change, t == 1 ? 0.0f : loss, 1e-3f) << "at " << t;
    }
  }
  // A heal every few seconds: the friend's quarter of a heal lost in 2.5 s,
  // the heal's gesture 1 s.
  EXPECT_GE(rises, 5);
  // The healer keeps it up: never more than a quarter of a heal down, and
  // the half gesture's loss before the heal lands, a tick's ebb and a turn.
  EXPECT_GE(lowest, sample::kAilingFriendLife - quarter - 2.0f * sample::kAilingFriendLossPerSecond);
  ExpectEveryModuleDown();
}

}  // namespace samplehealer
#endif
