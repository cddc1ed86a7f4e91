// The hold, possess and resurrected behaviours on a character in the
// world: made by their class from the character's starters, the actions
// they queue, their ends, and the body a failed resurrection leaves.
#include <gtest/gtest.h>

#include "game/Behaviors/Creatures/HoldBehaviors.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "kz/Entity/KZEntityManager.h"

namespace holdtest {

using behaviorworld::BehaviorWorldFixture;
using startertest::FakeAction;
using startertest::FakeResource;
using startertest::RecordingAction;

constexpr uint32_t kHoldAE = 0x46442c;
constexpr uint32_t kPossessAR = 0x4644b3, kPossessAE = 0x4644b4;
constexpr uint32_t kStandUpAR = 0x464441, kStandUpAE = 0x464442;

class HoldRun : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterObjectClass(kHoldAE, TActionEntity::kClassId, &TECreateObject<FakeAction<kHoldAE>>);
    RecordingAction::FillAnswer() = 0;
  }
  void TearDown() override {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->actionControl.Reset();
      c->behaviorManager.Clear();
      c->behaviorManager.character = c;
    }
    BehaviorWorldFixture::TearDown();
    kind.ReleaseLinks();
  }
  template <class T>
  void AddAction() {
    TERef made;
    made.Adopt(new T());
    kind.actionList.Add(made.Get());
  }
  TCharacterE* Ready() {
    EXPECT_EQ(kind.ResolveLinks(), 0);
    for (int32_t i = 0; i < kind.actionList.GetCount(); ++i) {
      TERef item;
      item.Adopt(new TCActionSetItem());
      item.As<TCActionSetItem>()->actionId = static_cast<TCActionR*>(kind.actionList.GetItem(i))->actionId;
      kind.actionManager.defaultSet->items.Add(item.Get());
    }
    kind.actionManager.defaultSet->ResolveItems();
    TCharacterE* c = PlaceKind(&kind, 10, 10);
    c->flags |= TKZEntity::kFlagActive;
    return c;
  }
  static RecordingAction* Queued(TCharacterE* c, int32_t index) {
    return dynamic_cast<RecordingAction*>(c->actionControl.GetQueuedAction(index));
  }
  static void Kill(TCharacterE* c, bool dead) {
    c->dead = dead ? 1 : 0;
    if (dead)
      c->stateFlags |= TCharacterE::kStateDead;
    else
      c->stateFlags &= ~TCharacterE::kStateDead;
  }

  TCharacterR kind;
};

// The character's starter makes the behaviours' own hold with its time;
// the hold queues a hold action of that time (2, 0); -1 runs until stopped,
// 2 s ends after 2 s of updates; stopping clears the running hold and
// drops the queued ones.
TEST_F(HoldRun, AHoldLastsItsTimeOrUntilStopped) {
  TCharacterE* c = Ready();
  c->StartHold(2000000);
  ASSERT_EQ(c->behaviorManager.GetQueueCount(), 1);
  auto* made = c->behaviorManager.GetQueueEntry(0).behavior.As<THoldB>();
  ASSERT_NE(made, nullptr) << "the behaviours' own class";
  EXPECT_EQ(made->holdTime, 2000000);
  EXPECT_EQ(made->GetIdlePriority(), 88);

  THoldB forever;
  ASSERT_EQ(forever.Start(c), 0);
  RecordingAction* action = Queued(c, 0);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->GetClassId(), kHoldAE);
  EXPECT_EQ(action->kinds, std::vector<int32_t>{kActionRequestHoldTime});
  EXPECT_EQ(action->Last<TCEndTimeRequest>().time, -1);
  EXPECT_EQ(forever.actionId, action->sequenceNumber);
  for (int32_t i = 0; i < 300; ++i) forever.Update(0, 33333);
  EXPECT_EQ(forever.flags & TCBehavior::kFlagFinished, 0u) << "unlimited";
  forever.RequestStop(nullptr);
  EXPECT_NE(forever.flags & TCBehavior::kFlagFinished, 0u);
  EXPECT_EQ(c->actionControl.GetQueueCount(), 0) << "the queued holds dropped";

  // The running hold gets its time cleared.
  TERef running;
  running.Adopt(new FakeAction<kHoldAE>());
  const int64_t now = 0;
  ASSERT_EQ(c->actionControl.StartAction(running.As<TActionEntity>(), &now), 0);
  THoldB timed;
  timed.holdTime = 2000000;
  ASSERT_EQ(timed.Start(c), 0);
  EXPECT_EQ(Queued(c, 0)->Last<TCEndTimeRequest>().time, 2000000);
  timed.Update(0, 1000000);
  timed.Update(0, 999999);
  EXPECT_EQ(timed.flags & TCBehavior::kFlagFinished, 0u);
  timed.Update(0, 1);
  EXPECT_NE(timed.flags & TCBehavior::kFlagFinished, 0u) << "2 s added up";
  EXPECT_EQ(timed.phase, TCBehavior::kPhaseFailed);
  EXPECT_EQ(running.As<RecordingAction>()->kinds, std::vector<int32_t>{kActionRequestHoldRelease});
  EXPECT_EQ(c->actionControl.GetQueueCount(), 0);

  Kill(c, true);
  THoldB dead;
  EXPECT_EQ(dead.Start(c), -1);
  c->StartHold();
  EXPECT_EQ(c->behaviorManager.GetQueueCount(), 1) << "nothing queued for a dead character";
}

// The possess queues the character's possess action; stopping asks the
// running one to end and drops the queued ones; none: -1.
TEST_F(HoldRun, APossessionRunsThePossessActionUntilStopped) {
  TCharacterE* bare = Ready();
  TPossessB none;
  EXPECT_EQ(none.Start(bare), -1) << "no possess action";
  AddAction<FakeResource<kPossessAR, kPossessAE>>();
  kind.ReleaseLinks();
  TCharacterE* c = Ready();
  c->StartPossess();
  ASSERT_NE(c->behaviorManager.GetQueueEntry(0).behavior.As<TPossessB>(), nullptr);
  c->behaviorManager.queue.clear();

  TERef running;
  running.Adopt(new FakeAction<kPossessAE>());
  const int64_t now = 0;
  ASSERT_EQ(c->actionControl.StartAction(running.As<TActionEntity>(), &now), 0);
  TERef possess;
  possess.Adopt(new TPossessB());
  auto* b = possess.As<TPossessB>();
  ASSERT_EQ(b->Start(c), 0);
  EXPECT_EQ(c->actionControl.GetQueueCount(), 1);
  // One whose action never started leaves the character's possess actions.
  TPossessB idle;
  idle.character = c;
  idle.RequestStop(nullptr);
  EXPECT_EQ(running.As<TActionEntity>()->runningFlags & kActionStopRequested, 0);
  EXPECT_EQ(c->actionControl.GetQueueCount(), 1);
  c->behaviorManager.running = possess.Get();
  c->EndPossess();
  EXPECT_NE(b->flags & TCBehavior::kFlagFinished, 0u);
  EXPECT_NE(running.As<TActionEntity>()->runningFlags & kActionStopRequested, 0);
  EXPECT_EQ(c->actionControl.GetQueueCount(), 0);
  c->behaviorManager.running = nullptr;
}

// A resurrection that fails leaves the body for the death animation plus
// 1 s, then the root removes it; one that succeeds stands the character
// up with state value 2; nothing while the resurrection runs.
TEST_F(HoldRun, AResurrectionStandsUpOrRemovesTheBody) {
  AddAction<FakeResource<kStandUpAR, kStandUpAE>>();
  kind.gibDelay = 0.5f;
  TCharacterE* c = Ready();
  Kill(c, true);
  TResurrectedB b;
  EXPECT_TRUE(b.CanRunOn(c));
  ASSERT_EQ(b.Start(c), 0);
  EXPECT_EQ(b.resurrectState, TResurrectedB::kWaiting);
  EXPECT_EQ(c->behaviorManager.picking, 0);
  c->resurrectorCount = 1;
  b.Update(1000000, 33333);
  EXPECT_EQ(b.resurrectState, TResurrectedB::kWaiting) << "being resurrected";
  c->resurrectorCount = 0;
  b.Update(1000000, 33333);
  EXPECT_EQ(b.resurrectState, TResurrectedB::kRemoving);
  EXPECT_EQ(b.removeAt, 1000000 + 500000 + 1000000);
  EXPECT_GE(c->deathTime, 0) << "the death time recorded";
  TKZEntityManager* manager = c->manager;
  ASSERT_NE(manager, nullptr);
  b.Update(2499999, 33333);
  EXPECT_EQ(c->manager, manager) << "the body stays";
  TERef keep(c);
  b.Update(2500000, 33333);
  EXPECT_EQ(b.resurrectState, TResurrectedB::kDone);
  EXPECT_EQ(b.phase, TCBehavior::kPhaseFailed);
  EXPECT_EQ(c->manager, nullptr) << "removed";
  b.Stop();
  EXPECT_EQ(c->behaviorManager.picking, 1);

  TCharacterE* raised = PlaceKind(&kind, 12, 10);
  raised->flags |= TKZEntity::kFlagActive;
  Kill(raised, true);
  TResurrectedB up;
  ASSERT_EQ(up.Start(raised), 0);
  Kill(raised, false);
  EXPECT_FALSE(up.CanRunOn(raised));
  up.Update(0, 33333);
  EXPECT_EQ(up.resurrectState, TResurrectedB::kStandingUp);
  EXPECT_EQ(raised->characterState, 2);
  RecordingAction* stand = Queued(raised, raised->actionControl.GetQueueCount() - 1);
  ASSERT_NE(stand, nullptr);
  EXPECT_EQ(stand->GetClassId(), kStandUpAE);
  TCBehaviorEvent done;
  done.kind = TCBehaviorEvent::kActionSucceeded;
  done.actionId = up.actionId;
  up.HandleEvent(done);
  EXPECT_EQ(up.resurrectState, TResurrectedB::kDone);
  EXPECT_EQ(up.phase, TCBehavior::kPhaseFailed);
}

}  // namespace holdtest
