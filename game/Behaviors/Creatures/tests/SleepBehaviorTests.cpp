// The sleep behaviour on a creature in the world: the drawn delay before
// it hibernates, the loop, the wake-up a stop asks for, and whether it can
// be targeted asleep; the resource's stored form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Creatures/SleepBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace sleeptest {

using behaviorworld::BehaviorWorldFixture;
using startertest::FakeResource;
using startertest::RecordingAction;

// The second id of each pair is what the queued action reports from GetClassId, and that is how
// the tests tell a hibernate from a wake-up.
constexpr uint32_t kHibernateAR = 0x464474, kHibernateAE = 0x46fe01;
constexpr uint32_t kWakeUpAR = 0x464470, kWakeUpAE = 0x46fe02;

// Places a sleeper whose actions each test picks itself. The order is AddAction for every wanted
// action, then Ready once, then a TSleepB started by hand; updates and action ends are fed in
// directly, so no test has to wait for real time.
class Sleeping : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    // The 11 is the length of "return true" without its terminator.
    ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
    // Records the number of the event being raised at the moment the script runs. The hook
    // captures this fixture, so TearDown takes it off before anything else.
    world.Scripts()->onRun = [this](const std::string&) { events.push_back(world.Scripts()->GetEvent()); };
  }
  void TearDown() override {
    world.Scripts()->onRun = nullptr;
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->actionControl.Reset();
      c->behaviorManager.Clear();
      // The back pointer is set again after Clear, so the manager names its character whatever
      // Clear leaves there.
      c->behaviorManager.character = c;
    }
    BehaviorWorldFixture::TearDown();
    // Comes last because the placed characters were made from this kind.
    kind.ReleaseLinks();
  }
  template <class T>
  void AddAction() {
    // The local reference goes away on return; from then on the kind's list is what keeps the
    // action alive.
    TERef made;
    made.Adopt(new T());
    kind.actionList.Add(made.Get());
  }
  // Call it after the last AddAction: the loop makes one set item for each action listed at that
  // moment, so an action added later would have no item in the default set.
  TCharacterE* Ready() {
    EXPECT_EQ(kind.ResolveLinks(), 0);
    for (int32_t i = 0; i < kind.actionList.GetCount(); ++i) {
      TERef item;
      item.Adopt(new TCActionSetItem());
      item.As<TCActionSetItem>()->actionId = static_cast<TCActionR*>(kind.actionList.GetItem(i))->actionId;
      kind.actionManager.defaultSet->items.Add(item.Get());
    }
    // Has to follow the loop, since the items so far carry only an actionId.
    kind.actionManager.defaultSet->ResolveItems();
    TCharacterE* c = PlaceKind(&kind, 10, 10);
    c->flags |= TKZEntity::kFlagActive;
    return c;
  }
  static TCBehaviorEvent Event(int32_t kindValue, int32_t id) {
    TCBehaviorEvent event;
    event.kind = kindValue;
    event.actionId = id;
    return event;
  }

  TCharacterR kind;
  std::vector<int32_t> events;
};

// Delay 2 and dDelay 1: asleep between 2 and 3 s after the start, the same
// for the same seed; event 4 once hibernated; a stop while asleep wakes it
// first and ends after the wake-up.
TEST_F(Sleeping, FallsAsleepAfterTheDrawnDelayAndWakesOnStop) {
  AddAction<FakeResource<kHibernateAR, kHibernateAE>>();
  AddAction<FakeResource<kWakeUpAR, kWakeUpAE>>();
  TCharacterE* c = Ready();
  TSleepBR res;
  int64_t first = 0;
  for (int32_t run = 0; run < 2; ++run) {
    // The same seed before each run makes the draws equal. The absolute times can be compared as
    // well because the world clock does not move between the runs.
    SeedRandom(99);
    TSleepB b;
    b.resource = &res;
    ASSERT_EQ(b.Start(c), 0);
    const int64_t now = c->GetEntityWorldTime();
    EXPECT_EQ(b.sleepState, TSleepB::kWaiting);
    // Times are in microseconds: the default delay of 2 s gives the lower bound of 2000000, and
    // the spread of 1 s adds less than 1000000 to it.
    EXPECT_GE(b.sleepAt, now + 2000000);
    EXPECT_LT(b.sleepAt, now + 3000000);
    if (run == 0) first = b.sleepAt;
    EXPECT_EQ(b.sleepAt, first) << "the simulation's generator";
    b.HandleEvent(TCBehaviorEvent{TCBehaviorEvent::kActionFailed, 0, nullptr});
    EXPECT_EQ(b.flags & TCBehavior::kFlagFinished, 0u) << "another action's end (id 0) is not its own";
  }
  TSleepB b;
  b.resource = &res;
  ASSERT_EQ(b.Start(c), 0);
  // One microsecond in the past, so the next Update finds the delay over without the clock being
  // moved.
  b.sleepAt = c->GetEntityWorldTime() - 1;
  b.Update(0, 33333);
  EXPECT_EQ(b.sleepState, TSleepB::kFallingAsleep);
  RecordingAction* hibernate = dynamic_cast<RecordingAction*>(c->actionControl.GetQueuedAction(0));
  ASSERT_NE(hibernate, nullptr);
  EXPECT_EQ(hibernate->GetClassId(), kHibernateAE);
  // Drops whatever Start and the first Update raised, so that the 4 below can only come from the
  // end of the hibernate action.
  events.clear();
  // The queued action is never run here; its end is reported by hand under the id the behaviour
  // stored.
  b.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, b.actionId));
  EXPECT_EQ(b.sleepState, TSleepB::kSleeping);
  EXPECT_EQ(events, (std::vector<int32_t>{4}));
  b.RequestStop(nullptr);
  EXPECT_EQ(b.flags & TCBehavior::kFlagFinished, 0u) << "asleep: the wake-up first";
  b.Update(0, 33333);
  EXPECT_EQ(b.sleepState, TSleepB::kWakingUp);
  // The wake-up is looked for at the back of the queue, because the hibernate was only reported as
  // ended and may still stand in front of it.
  const int32_t last = c->actionControl.GetQueueCount() - 1;
  EXPECT_EQ(c->actionControl.GetQueuedAction(last)->GetClassId(), kWakeUpAE);
  b.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, b.actionId));
  EXPECT_NE(b.flags & TCBehavior::kFlagFinished, 0u);
  EXPECT_EQ(b.sleepState, TSleepB::kDone);

  TSleepB waiting;
  waiting.resource = &res;
  ASSERT_EQ(waiting.Start(c), 0);
  waiting.RequestStop(nullptr);
  EXPECT_NE(waiting.flags & TCBehavior::kFlagFinished, 0u) << "a stop during the delay ends it at once";
}

// "CanTarget" off: untargetable asleep until the wake-up starts.
TEST_F(Sleeping, WithoutCanTargetItCannotBeTargetedUntilAwake) {
  AddAction<FakeResource<kWakeUpAR, kWakeUpAE>>();
  TCharacterE* c = Ready();
  // Set beforehand, so that its clearing during sleep and its return at the wake-up both show.
  c->stateFlags |= TSleepB::kStateTargetable;
  TSleepBR res;
  res.canTarget = 0;
  TSleepB b;
  b.resource = &res;
  ASSERT_EQ(b.Start(c), 0);
  b.sleepAt = c->GetEntityWorldTime() - 1;
  b.Update(0, 33333);  // no hibernate action: asleep at once
  EXPECT_EQ(b.sleepState, TSleepB::kSleeping);
  EXPECT_EQ(c->stateFlags & TSleepB::kStateTargetable, 0u);
  b.RequestStop(nullptr);
  b.Update(0, 33333);
  // The bit is back as soon as the wake-up starts; no action end has been reported yet.
  EXPECT_NE(c->stateFlags & TSleepB::kStateTargetable, 0u);
  EXPECT_FALSE(res.SupportsStumbleInterrupt());
  EXPECT_FALSE(b.AllowsStumbleInterrupt());
  EXPECT_EQ(b.GetIdlePriority(), 32);
}

// Not a number and huge delays through the saturating conversion: NaN 0.
TEST_F(Sleeping, DelaysSaturate) {
  TCharacterE* c = Ready();
  TSleepBR res;
  res.delay = __builtin_nanf("");
  res.delaySpread = __builtin_nanf("");
  TSleepB b;
  b.resource = &res;
  ASSERT_EQ(b.Start(c), 0);
  EXPECT_EQ(b.sleepAt, c->GetEntityWorldTime());
  // 1e30 s is 1e36 microseconds, far beyond the 64-bit limit of about 9.2e18. A wrapped sum could
  // land before the present, which the comparison below would catch.
  res.delay = 1e30f;
  res.delaySpread = 1e30f;
  ASSERT_EQ(b.Start(c), 0);
  EXPECT_GT(b.sleepAt, c->GetEntityWorldTime());
}

// 70, 71 floats and 72 a byte after the base fields; absent: the defaults.
TEST(SleepResource, StoredFormBytes) {
  using testsupport::ArchiveChunk;
  TSleepBR read;
  ASSERT_TRUE(testsupport::ReadArchive(
      read, ArchiveChunk().Chunk(16, ArchiveChunk()).Float(70, 4.0f).Float(71, 0.5f).Byte(72, 0).Bytes()));
  EXPECT_EQ(read.delay, 4.0f);
  EXPECT_EQ(read.delaySpread, 0.5f);
  EXPECT_EQ(read.canTarget, 0);
  TSleepBR bare;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Chunk(16, ArchiveChunk()).Bytes()));
  EXPECT_EQ(bare.delay, 2.0f);
  EXPECT_EQ(bare.delaySpread, 1.0f);
  EXPECT_EQ(bare.canTarget, 1);
  TSleepBR back;
  // The round trip uses values that differ from the defaults (0.5 against 1, 0 against 1), so a
  // field lost in writing cannot pass unnoticed.
  const std::vector<uint8_t> written = testsupport::WriteArchive(read);
  ASSERT_TRUE(testsupport::ReadArchive(back, written));
  EXPECT_EQ(back.delaySpread, 0.5f);
  EXPECT_EQ(back.canTarget, 0);
  // Reads every proper prefix of the stored form, from 0 bytes to one short of the whole. The
  // result is not checked; the reader only has to come back from each cut.
  for (size_t keep = 0; keep < written.size(); ++keep) {
    TSleepBR cut;
    testsupport::ReadArchive(cut, std::vector<uint8_t>(written.begin(), written.begin() + static_cast<long>(keep)));
  }
  TERef made;
  ASSERT_EQ(read.Instantiate(made), 0);
  EXPECT_EQ(made->GetClassId(), TSleepB::kClassId);
}

}  // namespace sleeptest
