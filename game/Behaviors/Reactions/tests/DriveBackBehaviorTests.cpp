// The drive-back behaviour on a character in the world: made by its class
// from the character's drive-back, the direction it takes, the push, the
// tumble and the fall it starts by chance, the stand-up, and its ends.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Reactions/DriveBackBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Movement/tests/StarterFakes.h"

namespace drivebacktest {

using behaviorworld::BehaviorWorldFixture;
using startertest::FakeResource;
using startertest::RecordingAction;
using startertest::kPushBackAE;

constexpr uint32_t kTumbleAR = 0x464437, kTumbleAE = 0x464438;
constexpr uint32_t kFallAR = 0x464439, kFallAE = 0x46443a;
constexpr uint32_t kStandUpAR = 0x464441, kStandUpAE = 0x464442;

// A running behaviour with a chosen drive-back answer.
class Answering : public TCBehavior {
 public:
  int32_t GetDriveBackResponse(const TDriveBackInfo&) override { return answer; }
  int32_t answer = 1;
};

class Teleport : public TCBehavior {
  TE_CLASS_INFO(Teleport, TCBehavior, 0x4640e1)
};

class DriveBackRun : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    startertest::InstallFakeMakers(true);
    RecordingAction::FillAnswer() = 0;
  }
  void TearDown() override {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->actionControl.Reset();
      c->behaviorManager.Clear();
      c->behaviorManager.character = c;
    }
    startertest::InstallFakeMakers(false);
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
  static RecordingAction* Last(TCharacterE* c) {
    return dynamic_cast<RecordingAction*>(c->actionControl.GetQueuedAction(c->actionControl.GetQueueCount() - 1));
  }
  static TCBehaviorEvent Event(int32_t kindValue, int32_t id) {
    TCBehaviorEvent event;
    event.kind = kindValue;
    event.actionId = id;
    return event;
  }
  // A push from 2 m straight ahead (+z of the character).
  static TDriveBackInfo Ahead(TCharacterE* c) {
    TDriveBackInfo info;
    const TEVector3 at = c->GetWorldTransform().position;
    info.source = {at.x, at.y, at.z + 2.0f};
    info.distance = 4.0f;
    return info;
  }

  TCharacterR kind;
};

// The running behaviour's answer: 0 absorbed (nothing queued), 1 queued, 2
// refused; one queued already queues nothing; the queued one holds its own
// count of the pusher and gives it back with the behaviour.
TEST_F(DriveBackRun, TheAnswerDecidesAndOneIsQueuedWithTheWholePush) {
  TCharacterE* c = Ready();
  TCBehaviorManager& manager = c->behaviorManager;
  TERef running;
  running.Adopt(new Answering());
  manager.running = running.Get();
  TERef pusher;
  pusher.Adopt(new TCBehavior());
  TDriveBackInfo push = Ahead(c);
  push.reference = pusher;
  push.tumbleChance = 0.25f;
  const int32_t counted = pusher->GetRefCount();
  struct Case {
    int32_t answer;
    bool started;
    int32_t queued;
  } const cases[] = {{0, true, 0}, {2, false, 0}, {1, true, 1}, {1, false, 1}};
  for (const Case& test : cases) {
    static_cast<Answering*>(running.Get())->answer = test.answer;
    EXPECT_EQ(c->StartDriveBack(push), test.started) << test.answer;
    EXPECT_EQ(manager.GetQueueCount(), test.queued) << test.answer;
  }
  auto* queued = manager.GetQueueEntry(0).behavior.As<TDriveBackB>();
  ASSERT_NE(queued, nullptr) << "the behaviours' own class";
  EXPECT_EQ(queued->character, c);
  EXPECT_EQ(queued->driveInfo.tumbleChance, 0.25f);
  EXPECT_EQ(queued->driveInfo.reference.Get(), pusher.Get());
  push.reference = nullptr;
  EXPECT_EQ(pusher->GetRefCount(), counted) << "the copy's own count";
  manager.FlushQueue();
  manager.queue.clear();
  EXPECT_EQ(pusher->GetRefCount(), counted - 1) << "released with the behaviour";
  manager.running = nullptr;
}

// Both chances 0: pushed straight back from a hit ahead, at speed 0.5 over
// half the distance.
TEST_F(DriveBackRun, AHitFromAheadPushesStraightBack) {
  TCharacterE* c = Ready();
  TDriveBackB b;
  b.driveInfo = Ahead(c);
  ASSERT_EQ(b.Start(c), 0);
  EXPECT_EQ(b.driveState, TDriveBackB::kPushed);
  EXPECT_EQ(b.directionFromSource, 1);
  EXPECT_FLOAT_EQ(b.driveDirection.z, -1.0f);
  EXPECT_FLOAT_EQ(b.driveDirection.x, 0.0f);
  RecordingAction* push = Last(c);
  ASSERT_NE(push, nullptr);
  EXPECT_EQ(push->GetClassId(), kPushBackAE);
  const auto p = push->Last<TCPushBackDescription>();
  const TEVector3 at = c->GetWorldTransform().position;
  EXPECT_FLOAT_EQ(p.point.z, at.z - 2.0f);
  EXPECT_FLOAT_EQ(p.point.x, at.x);
  EXPECT_EQ(p.distance, 2.0f);
  EXPECT_EQ(p.speed, 0.5f);
  EXPECT_EQ(b.actionId, push->sequenceNumber);
  // Pushed, it goes on pushing; the push's end ends it.
  EXPECT_TRUE(b.ContinueDriveBack());
  EXPECT_EQ(b.actionId, Last(c)->sequenceNumber);
  b.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, b.actionId));
  EXPECT_NE(b.flags & TCBehavior::kFlagFinished, 0u);
  b.Stop();
  EXPECT_FALSE(b.driveInfo.reference);
}

// A push against the source direction wins and rules out the tumble; a
// zero direction from the source takes the push; no direction at all
// starts nothing.
TEST_F(DriveBackRun, APushAgainstTheSourceWinsAndRulesOutTheTumble) {
  AddAction<FakeResource<kTumbleAR, kTumbleAE>>();
  TCharacterE* c = Ready();
  TDriveBackB b;
  b.driveInfo = Ahead(c);
  b.driveInfo.push = {0.0f, 0.0f, 1.0f};
  b.driveInfo.tumbleChance = 1.0f;
  ASSERT_EQ(b.Start(c), 0);
  EXPECT_EQ(b.directionFromSource, 0);
  EXPECT_EQ(b.driveDirection.z, 1.0f);
  EXPECT_EQ(b.driveState, TDriveBackB::kPushed);
  EXPECT_EQ(Last(c)->GetClassId(), kPushBackAE);

  TDriveBackB onTop;
  onTop.character = c;
  onTop.driveInfo.source = c->GetWorldTransform().position;
  onTop.driveInfo.push = {1.0f, 0.0f, 0.0f};
  EXPECT_GE(onTop.StartDriveBack(), 0);
  EXPECT_EQ(onTop.driveDirection.x, 1.0f) << "no direction from the source: the push";
  onTop.driveInfo.push = {0.0f, 0.0f, 0.0f};
  EXPECT_EQ(onTop.StartDriveBack(), -1);
}

// Certain chances: a tumble from the source (spin (r + 2) 2 pi, stood up
// after), a fall (1-3 s, 0 for the player's character); a fall that cannot
// start pushes.
TEST_F(DriveBackRun, ChancesTumbleOrFellThenStandUp) {
  AddAction<FakeResource<kTumbleAR, kTumbleAE>>();
  AddAction<FakeResource<kFallAR, kFallAE>>();
  AddAction<FakeResource<kStandUpAR, kStandUpAE>>();
  TCharacterE* c = Ready();
  SeedRandom(7);
  TDriveBackB tumbling;
  tumbling.driveInfo = Ahead(c);
  tumbling.driveInfo.tumbleChance = 1.0f;
  ASSERT_EQ(tumbling.Start(c), 0);
  EXPECT_EQ(tumbling.driveState, TDriveBackB::kTumbling);
  const auto t = Last(c)->Last<TCTumbleRequest>();
  EXPECT_EQ(Last(c)->GetClassId(), kTumbleAE);
  EXPECT_GE(t.spinRate, 4.0f * 3.14159f);
  EXPECT_LE(t.spinRate, 6.0f * 3.1416f);
  EXPECT_GE(t.distance, 4.0f);
  EXPECT_LE(t.distance, 6.0f);
  EXPECT_LE(t.speed, 16.0f);
  EXPECT_FLOAT_EQ(t.push.z, -1.0f);
  tumbling.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, tumbling.actionId));
  EXPECT_EQ(tumbling.driveState, TDriveBackB::kStandingUp);
  EXPECT_EQ(Last(c)->GetClassId(), kStandUpAE);
  tumbling.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, tumbling.actionId));
  EXPECT_NE(tumbling.flags & TCBehavior::kFlagFinished, 0u) << "stood up";

  for (const bool player : {false, true}) {
    SCOPED_TRACE(player);
    if (player) c->stateFlags |= TCharacterE::kStateControlled;
    TDriveBackB falling;
    falling.driveInfo = Ahead(c);
    falling.driveInfo.fallChance = 1.0f;
    ASSERT_EQ(falling.Start(c), 0);
    EXPECT_EQ(falling.driveState, TDriveBackB::kFalling);
    const auto f = Last(c)->Last<TCFallRequest>();
    EXPECT_EQ(Last(c)->GetClassId(), kFallAE);
    if (player) {
      EXPECT_EQ(f.extraTime, 0);
    } else {
      EXPECT_GE(f.extraTime, 1000000);
      EXPECT_LE(f.extraTime, 3000000);
    }
    EXPECT_GE(f.speed, 12.0f);
    EXPECT_LE(f.speed, 16.0f);
    EXPECT_EQ(f.gravity, 9.81f);
    EXPECT_EQ(f.side, 2);
  }
  c->stateFlags &= ~TCharacterE::kStateControlled;

  RecordingAction::FillAnswer() = -1;  // the fall (and the push) cannot start
  const int32_t queued = c->actionControl.GetQueueCount();
  TDriveBackB refused;
  refused.driveInfo = Ahead(c);
  refused.driveInfo.fallChance = 1.0f;
  EXPECT_EQ(refused.Start(c), 0);
  EXPECT_EQ(refused.driveState, TDriveBackB::kPushed) << "the push is tried";
  EXPECT_EQ(refused.actionId, -1);
  EXPECT_EQ(c->actionControl.GetQueueCount(), queued);
  RecordingAction::FillAnswer() = 0;
}

// The same seed draws the same tumbles: the simulation's generator only.
TEST_F(DriveBackRun, TheRollsFollowTheSimulationGenerator) {
  AddAction<FakeResource<kTumbleAR, kTumbleAE>>();
  TCharacterE* c = Ready();
  float spins[2] = {0.0f, 0.0f};
  for (float& spin : spins) {
    SeedRandom(1234);
    TDriveBackB b;
    b.driveInfo = Ahead(c);
    b.driveInfo.tumbleChance = 0.5f;
    b.Start(c);
    spin = b.driveState == TDriveBackB::kTumbling ? Last(c)->Last<TCTumbleRequest>().spinRate : -1.0f;
  }
  EXPECT_EQ(spins[0], spins[1]);
}

// A dead character's drive-back ends at its next update; a dead or
// untargetable character runs none; a teleport ends it with the state
// value reset; a failed action ends it.
TEST_F(DriveBackRun, DeathTeleportAndFailureEndIt) {
  TCharacterE* c = Ready();
  TDriveBackB b;
  b.driveInfo = Ahead(c);
  EXPECT_TRUE(b.CanRunOn(c));
  ASSERT_EQ(b.Start(c), 0);
  b.Update(0, 33333);
  EXPECT_EQ(b.flags & TCBehavior::kFlagFinished, 0u);
  c->dead = 1;
  c->stateFlags |= TCharacterE::kStateDead;
  b.Update(0, 33333);
  EXPECT_NE(b.flags & TCBehavior::kFlagFinished, 0u);
  EXPECT_FALSE(b.CanRunOn(c));
  c->dead = 0;
  c->stateFlags &= ~TCharacterE::kStateDead;
  c->stateFlags |= TCharacterE::kStateNotTargetable;
  EXPECT_FALSE(b.CanRunOn(c));
  c->stateFlags &= ~TCharacterE::kStateNotTargetable;

  TDriveBackB teleported;
  teleported.driveInfo = Ahead(c);
  ASSERT_EQ(teleported.Start(c), 0);
  c->characterState = 3;
  Teleport next;
  teleported.RequestStop(&next);
  EXPECT_EQ(c->characterState, 0);
  EXPECT_NE(teleported.flags & TCBehavior::kFlagFinished, 0u);

  TDriveBackB failed;
  failed.driveInfo = Ahead(c);
  ASSERT_EQ(failed.Start(c), 0);
  failed.HandleEvent(Event(TCBehaviorEvent::kActionFailed, failed.actionId + 1));
  EXPECT_EQ(failed.flags & TCBehavior::kFlagFinished, 0u) << "another action";
  failed.HandleEvent(Event(TCBehaviorEvent::kActionFailed, failed.actionId));
  EXPECT_NE(failed.flags & TCBehavior::kFlagFinished, 0u);
}

}  // namespace drivebacktest
