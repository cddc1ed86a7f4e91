// The world's timer manager: timers fire their "OnTick" scripts a step after
// their interval ran out, due normal timers fire at a limited rate, disabled
// timers wait, and an unregistered timer never fires again.
#include <gtest/gtest.h>

#include <vector>

#include "kz/Core/KZTimer.h"
#include "kz/Core/KZTimerManager.h"
#include "kz/World/tests/WorldTestDoubles.h"

using namespace worldtest;

namespace {

// Wires a timer manager to a script manager that counts its runs, so firing is observed as script
// runs. Times given to RunTimers are in microseconds, while a timer's interval is in seconds.
class TimerManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterWorldTestClasses();
    RegisterTimerManagerClasses();
    TECreateObject<TKZScript>(script);
    // The id must match the scriptId that NewTimer puts in its link, or a firing timer would find
    // no script to run.
    script.As<TKZScript>()->id = 1;
    script.As<TKZScript>()->data.SetChunk("return true", 11);
    scripts.Add(script.Get());
    manager.SetScriptTable(&scripts);
    manager.Open();
    // Without this RunTimers leaves the timers where they are.
    timers.SetRunning(true);
  }
  // A timer whose "OnTick" runs the script, registered with the manager.
  TKZTimer* NewTimer(float seconds, TERef& held, bool critical = false) {
    TECreateObject<TKZTimer>(held);
    TKZTimer* timer = held.As<TKZTimer>();
    timer->intervalSeconds = seconds;
    timer->critical = critical ? 1 : 0;
    TERef link;
    TECreateObject<TKZScriptTriggerLink>(link);
    link.As<TKZScriptTriggerLink>()->scriptId = 1;
    timer->scripts.onTick.links.Add(link.Get());
    TKZScriptControl::Attach(&manager, &timer->scripts, nullptr);
    timers.AddTimer(timer);
    timers.RegisterTimer(timer);
    return timer;
  }
  int32_t Fired() const { return manager.GetRunCount(); }

  RecordingScriptManager manager;
  TKZScriptList scripts;
  TERef script;
  TKZTimerManager timers;
};

}  // namespace

TEST_F(TimerManagerTest, ALoopingTimerFiresTheStepAfterItsIntervalRanOut) {
  TERef held;
  NewTimer(2.0f, held);
  timers.RunTimers(1000000);  // starts counting
  timers.RunTimers(3000000);  // exactly 2 s: not more
  EXPECT_EQ(0, Fired());
  timers.RunTimers(3000001);  // due now
  EXPECT_EQ(0, Fired());
  timers.RunTimers(3100000);  // fired from the due list
  EXPECT_EQ(1, Fired());
  // Counted from the firing at 3100000, this is exactly 2 s again; 5100001 is past it and 5100002
  // fires.
  timers.RunTimers(5100000);
  timers.RunTimers(5100001);
  timers.RunTimers(5100002);
  EXPECT_EQ(2, Fired());
  EXPECT_EQ(1, held.As<TKZTimer>()->enabled);
}

TEST_F(TimerManagerTest, OnlyATenthOfManyDueNormalTimersFireInOneStep) {
  std::vector<TERef> held(150);
  for (TERef& timer : held) NewTimer(1.0f, timer);
  timers.RunTimers(1);
  timers.RunTimers(2000000);
  EXPECT_EQ(150, timers.GetDueCount());
  timers.RunTimers(2000001);
  // A tenth of 150 is 15. The other 135 follow one microsecond later, too soon for the first 15 to
  // be due again, so the total of 150 means one firing each.
  EXPECT_EQ(15, Fired());
  timers.RunTimers(2000002);
  EXPECT_EQ(150, Fired()) << "the rest fire at the next step";
}

TEST_F(TimerManagerTest, DisabledTimersWaitAndNonLoopingOnesStop) {
  TERef once, off;
  NewTimer(1.0f, once)->loops = 0;
  TKZTimer* disabled = NewTimer(1.0f, off);
  disabled->enabled = 0;
  // The non-looping timer starts at 1, is due at 2000000 and fires at 2000001, which also disables
  // it. The last two steps would show a second firing.
  for (int64_t t : {1, 2000000, 2000001, 4000000, 4000001}) timers.RunTimers(t);
  EXPECT_EQ(1, Fired());
  EXPECT_EQ(0, once.As<TKZTimer>()->enabled);
  disabled->enabled = 1;
  timers.RunTimers(4500000);  // the interval starts again now
  // Only 0.9 s after 4500000. Had the interval run on from the last step while disabled, at
  // 4000001, the timer would be due here and fire at the next step.
  timers.RunTimers(5400000);
  timers.RunTimers(5400001);
  EXPECT_EQ(1, Fired());
  timers.RunTimers(5600000);
  timers.RunTimers(5600001);
  EXPECT_EQ(2, Fired());
}

TEST_F(TimerManagerTest, NothingRunsWhileTheManagerIsStoppedOrTheTimerIsGone) {
  TERef a, b;
  TKZTimer* due = NewTimer(1.0f, a, true);
  TKZTimer* waiting = NewTimer(1.0f, b);
  timers.SetRunning(false);
  // A stopped manager does not take this time as a start either: counting from 5000000, neither
  // timer could be due at 2000000 below.
  timers.RunTimers(5000000);
  EXPECT_EQ(2, timers.GetWaitingCount());
  timers.SetRunning(true);
  timers.RunTimers(1);
  timers.RunTimers(2000000);
  EXPECT_EQ(2, timers.GetDueCount());
  // Both timers are on the due list by now, whatever their names say, so unregistering has to
  // remove them from there and not just from the waiting ones.
  timers.UnregisterTimer(due);
  timers.UnregisterTimer(waiting);
  EXPECT_EQ(0, timers.GetDueCount() + timers.GetWaitingCount());
  EXPECT_EQ(0, timers.GetTimers().GetCount());
  // Gives up the test's references, so the steps below must not reach the timers through anything
  // the manager kept.
  a.ReleaseRef();
  b.ReleaseRef();
  for (int64_t t : {2000001, 4000000, 4000001}) timers.RunTimers(t);
  EXPECT_EQ(0, Fired());
}

TEST_F(TimerManagerTest, ResetRestartsTheInterval) {
  TERef held;
  TKZTimer* timer = NewTimer(1.0f, held);
  timers.RunTimers(1);
  timers.RunTimers(900000);
  timers.ResetTimer(timer);
  timers.RunTimers(1000000);  // starts again here
  // 0.5 s after the new start, but about 1.5 s after the first one, so without the reset the timer
  // would be due here.
  timers.RunTimers(1500000);
  EXPECT_EQ(0, timers.GetDueCount());
  timers.RunTimers(2000001);
  EXPECT_EQ(1, timers.GetDueCount());
}
