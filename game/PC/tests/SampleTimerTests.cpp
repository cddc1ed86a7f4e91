// The sample map's timed crate and shrine in the running program: the
// crate's timer enters the world armed with its 5 s, runs out once, switches
// itself off and hands its "On Timeout" script to the world's script
// manager, which sets the crate's user-data value; the shrine's enumerator, refreshed with a
// minion brought beside it, holds the minion.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <mutex>

#include "game/Components/EntityEnumerator.h"
#include "game/Components/Timer.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScriptManager.h"
#include "game/Entity/Values/SharedOperations.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZUserData.h"
#include "testsupport/SampleCharacters.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleInteractions.h"

#ifdef VT_VTPACK_PROGRAM
namespace sampletimertest {

struct TimerSeen {
  std::mutex lock;
  bool found = false, armed = false, scheduled = false;
  int64_t firstSeen = -1, ranOut = -1;
  int32_t offTicks = 0, reEnabled = 0;
  int32_t runsBefore = -1, runsAfter = -1;
  // The crate's user-data value while armed and once it ran out.
  int32_t valueArmed = -1, valueAfter = -1;
  int32_t shrineRefresh = 1, shrineCount = -1;
  bool shrineHoldsMinion = false;
  int32_t ticks = 0;
  bool done = false;
};

template <typename C>
C* ComponentOf(TKZEntity* entity) {
  return entity ? static_cast<C*>(entity->FindComponentByClass(C::kClassId)) : nullptr;
}

void SeeTimer(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<TimerSeen*>(context);
  TKZEntityManager& entities = world->GetEntityManager();
  TKZEntity* crate = entities.FindEntityById(sample::kTimedCrateId);
  auto* timer = ComponentOf<TTimerCE>(crate);
  std::lock_guard<std::mutex> guard(seen->lock);
  if (!timer || seen->done) return;
  TKZScriptManager* scripts = world->GetScriptManager();
  const int64_t now = world->GetCurrentTime();
  if (!seen->found) {
    seen->found = true;
    seen->firstSeen = now;
    seen->armed = timer->IsEnabled() && timer->remaining > 0;
    seen->scheduled = (timer->flags & TKZEComponentE::kFlagScheduled) != 0;
  }
  auto* minion = dynamic_cast<TKZLocalEntity*>(entities.FindEntityById(sample::kPlainBrownMinionId));
  if (seen->ticks == 10 && minion) {
    const TEVector3 beside = {sample::kShrinePosition[0] + 2.0f, minion->GetWorldTransform().position.y,
                              sample::kShrinePosition[1]};
    SetEntityWorldPosition(minion, beside);
  }
  if (seen->ticks == 20)
    if (auto* shrine = ComponentOf<TEntityEnumeratorCE>(entities.FindEntityById(sample::kShrineId))) {
      seen->shrineRefresh = shrine->Refresh();
      seen->shrineCount = shrine->GetCount();
      for (int32_t i = 0; i < shrine->GetCount(); ++i)
        seen->shrineHoldsMinion |= minion && shrine->cache.GetItem(i) == minion;
    }
  auto* value = static_cast<TKZUserDataBool*>(
      world->GetUserDataManager().FindVariableOfKind(sample::kTimedCrateId, sample::kTimedCrateUserData, kUserDataKindBool));
  if (timer->IsEnabled()) {
    if (scripts) seen->runsBefore = scripts->GetRunCount();
    seen->valueArmed = value ? value->value : -1;
    if (seen->ranOut >= 0) ++seen->reEnabled;
  } else {
    if (seen->ranOut < 0) {
      seen->ranOut = now;
      if (scripts) seen->runsAfter = scripts->GetRunCount();
      seen->valueAfter = value ? value->value : -1;
    }
    // A while off: it does not come back on its own.
    if (++seen->offTicks > 30) seen->done = true;
  }
  if (++seen->ticks > 900) seen->done = true;
}

class ThreadedSampleTimerTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleTimerTest, TheCrateTimesOutOnceAfterFiveSecondsAndItsScriptRuns) {
  TimerSeen seen;
  PlayWithTickHook(&SeeTimer, &seen, seen.lock, [&] { return seen.done; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_TRUE(seen.found) << "the crate is in the played map with its timer";
  EXPECT_TRUE(seen.armed);
  EXPECT_TRUE(seen.scheduled) << "on the world's component scheduler";
  ASSERT_GE(seen.ranOut, 0) << "it ran out";
  const int64_t after = seen.ranOut - seen.firstSeen;
  EXPECT_GT(after, 4800000);
  EXPECT_LE(after, 5100000) << "5 s after it entered the world";
  EXPECT_GT(seen.runsAfter, seen.runsBefore) << "On Timeout hands its script to the script manager";
  EXPECT_EQ(seen.valueArmed, 0) << "the crate's user data, live since it entered the world, as its resource holds it";
  EXPECT_EQ(seen.valueAfter, 1) << "the script set it";
  EXPECT_EQ(seen.reEnabled, 0) << "once";
  EXPECT_EQ(seen.shrineRefresh, 0);
  EXPECT_GE(seen.shrineCount, 1);
  EXPECT_TRUE(seen.shrineHoldsMinion) << "the shrine's sphere holds the minion beside it";
}

}  // namespace sampletimertest
#endif
