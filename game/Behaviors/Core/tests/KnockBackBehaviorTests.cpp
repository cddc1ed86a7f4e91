// The knock-back behaviour on a character in the world: made by its class
// from the character's knock-back, the tumble and the fall it starts, the
// stand-up, the events at its start and end, and the ends a death or a
// teleport gives it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Core/KnockBackBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Movement/tests/StarterFakes.h"

namespace knockbacktest {

using behaviorworld::BehaviorWorldFixture;
using startertest::FakeResource;
using startertest::RecordingAction;

constexpr uint32_t kTumbleAR = 0x464437, kTumbleAE = 0x464438;
constexpr uint32_t kFallAR = 0x464439, kFallAE = 0x46443a;

constexpr uint32_t kStandUpAR = 0x464441;

// The stand-up, whose binding can kill its character (a death reached from
// the fall's end).
class StandUp : public RecordingAction {
 public:
  void BindToCharacter(TCharacterE* value) override {
    character = value;
    if (Kills() && value) {
      value->dead = 1;
      value->stateFlags |= TCharacterE::kStateDead;
    }
  }
  static bool& Kills() {
    static bool kills = false;
    return kills;
  }
};
class StandUpR : public TCCustomAR {
  TE_CLASS_INFO(StandUpR, TCCustomAR, kStandUpAR)

 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<StandUp>(out); }
};

// The teleport behaviour, known by its class.
class Teleport : public TCBehavior {
  TE_CLASS_INFO(Teleport, TCBehavior, 0x4640e1)
};

class KnockBackRun : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    startertest::InstallFakeMakers(true);
    StandUp::Kills() = false;
    RecordingAction::FillAnswer() = 0;
    ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
    world.Scripts()->onRun = [this](const std::string&) { events.push_back(world.Scripts()->GetEvent()); };
  }
  void TearDown() override {
    world.Scripts()->onRun = nullptr;
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->actionControl.Reset();
      c->behaviorManager.Clear();
      c->behaviorManager.character = c;
    }
    startertest::InstallFakeMakers(false);
    RecordingAction::FillAnswer() = 0;
    BehaviorWorldFixture::TearDown();
    kind.ReleaseLinks();
  }
  template <class T>
  T* AddAction() {
    TERef made;
    made.Adopt(new T());
    kind.actionList.Add(made.Get());
    return made.As<T>();
  }
  // The actions into the kind's default set; links resolved; a character
  // of the kind, active, on node (10, 10).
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
  RecordingAction* Queued(TCharacterE* c, int32_t index) {
    return dynamic_cast<RecordingAction*>(c->actionControl.GetQueuedAction(index));
  }
  static TCBehaviorEvent Event(int32_t kind, int32_t id) {
    TCBehaviorEvent event;
    event.kind = kind;
    event.actionId = id;
    return event;
  }
  // The knock-back the character made and queued.
  TKnockBackB* Knocked(TCharacterE* c) {
    for (int32_t i = 0; i < c->behaviorManager.GetQueueCount(); ++i)
      if (auto* b = c->behaviorManager.GetQueueEntry(i).behavior.As<TKnockBackB>()) return b;
    return nullptr;
  }
  static TCKnockBackRecord Record(int32_t kindValue) {
    TCKnockBackRecord record;
    record.direction = {0.0f, 0.0f, 1.0f};
    record.kind = kindValue;
    record.distance = 6.0f;
    record.duration = 700000;
    record.damageFactor = 0.5f;
    return record;
  }

  TCharacterR kind;
  std::vector<int32_t> events;
};

TEST_F(KnockBackRun, TheCharacterMakesItByClassWithItsRecordAndIgnoresASecond) {
  TKnockBackB fresh;
  EXPECT_EQ(fresh.knockInfo.duration, 1000000);
  EXPECT_EQ(fresh.knockInfo.kind, 0);
  EXPECT_EQ(fresh.knockState, 0);
  EXPECT_EQ(fresh.actionId, -1);
  AddAction<FakeResource<kFallAR, kFallAE>>();
  TCharacterE* c = Ready();
  c->ApplyKnockBack(Record(1));
  TKnockBackB* b = Knocked(c);
  ASSERT_NE(b, nullptr) << "the behaviours' own class";
  EXPECT_EQ(b->character, c);
  EXPECT_EQ(b->knockInfo.kind, 1);
  EXPECT_EQ(b->knockInfo.duration, 700000);
  EXPECT_EQ(b->knockInfo.damageFactor, 0.5f);
  EXPECT_TRUE(c->IsKnockedBack()) << "queued";
  c->ApplyKnockBack(Record(0));
  EXPECT_EQ(c->behaviorManager.GetQueueCount(), 1) << "queued: a second is ignored";
  // Running, it answers itself until it ends; a second is ignored too.
  TERef running(b);
  c->behaviorManager.queue.clear();
  c->behaviorManager.running = running.Get();
  c->ApplyKnockBack(Record(0));
  EXPECT_EQ(c->behaviorManager.GetQueueCount(), 0) << "running: ignored";
  EXPECT_TRUE(c->IsKnockedBack());
  b->knockState = TKnockBackB::kEnding;
  EXPECT_FALSE(c->IsKnockedBack());
  c->behaviorManager.running = nullptr;
}

// Kind 1 tumbles first; a tumble that cannot start falls; events 27 at the
// start and 28 at the end, in that order; a player's character gets
// duration 0.
TEST_F(KnockBackRun, TumbleFirstElseFallWithTheEventsInOrder) {
  AddAction<FakeResource<kFallAR, kFallAE>>();
  AddAction<FakeResource<kTumbleAR, kTumbleAE>>();
  TCharacterE* c = Ready();
  TKnockBackB b;
  b.knockInfo = Record(1);
  ASSERT_EQ(b.Start(c), 0);
  EXPECT_EQ(b.knockState, TKnockBackB::kTumbling);
  RecordingAction* tumble = Queued(c, 0);
  ASSERT_NE(tumble, nullptr);
  EXPECT_EQ(tumble->GetClassId(), kTumbleAE);
  const auto t = tumble->Last<TCTumbleRequest>();
  EXPECT_EQ(t.extraTime, 700000);
  EXPECT_EQ(t.distance, 6.0f);
  EXPECT_EQ(t.damageFactor, 0.5f);
  EXPECT_FLOAT_EQ(t.spinRate, 18.849556f);
  EXPECT_EQ(t.speed, 12.0f);
  EXPECT_EQ(t.push.z, 1.0f);
  EXPECT_EQ(events, (std::vector<int32_t>{27}));
  // The tumble fails: the fall follows.
  b.HandleEvent(Event(TCBehaviorEvent::kActionFailed, b.actionId));
  EXPECT_EQ(b.knockState, TKnockBackB::kFalling);
  EXPECT_EQ(Queued(c, 1)->GetClassId(), kFallAE);
  b.Stop();
  EXPECT_EQ(events, (std::vector<int32_t>{27, 28}));
  b.Stop();
  EXPECT_EQ(events, (std::vector<int32_t>{27, 28})) << "28 once a run";

  RecordingAction::FillAnswer() = -1;  // neither can start
  TKnockBackB refused;
  refused.knockInfo = Record(1);
  EXPECT_EQ(refused.Start(c), -1);
  RecordingAction::FillAnswer() = 0;

  c->stateFlags |= TCharacterE::kStateControlled;
  TKnockBackB player;
  player.knockInfo = Record(0);
  ASSERT_EQ(player.Start(c), 0);
  EXPECT_EQ(player.knockState, TKnockBackB::kFalling);
  const int32_t last = c->actionControl.GetQueueCount() - 1;
  const auto f = Queued(c, last)->Last<TCFallRequest>();
  EXPECT_EQ(f.extraTime, 0) << "no duration for the player's character";
  EXPECT_EQ(f.distance, 6.0f);
  EXPECT_GE(f.speed, 12.0f);
  EXPECT_LE(f.speed, 16.0f);
  EXPECT_EQ(f.gravity, 9.81f);
  EXPECT_EQ(f.side, 2);
}

// A fall's end stands a living character up; a character that died while
// falling ends without it; a dead faller is finished by its update.
TEST_F(KnockBackRun, FallStandUpAndDeathWhileFalling) {
  AddAction<FakeResource<kFallAR, kFallAE>>();
  AddAction<StandUpR>();
  TCharacterE* c = Ready();
  TKnockBackB b;
  b.knockInfo = Record(0);
  ASSERT_EQ(b.Start(c), 0);
  const int32_t fall = b.actionId;
  b.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, fall + 7));
  EXPECT_EQ(b.knockState, TKnockBackB::kFalling) << "another action's end";
  b.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, fall));
  EXPECT_EQ(b.knockState, TKnockBackB::kStandingUp);
  EXPECT_EQ(b.flags & TCBehavior::kFlagFinished, 0u);
  b.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, b.actionId));
  EXPECT_NE(b.flags & TCBehavior::kFlagFinished, 0u) << "stood up";
  b.Stop();

  TKnockBackB dying;
  dying.knockInfo = Record(0);
  ASSERT_EQ(dying.Start(c), 0);
  const int32_t queued = c->actionControl.GetQueueCount();
  c->dead = 1;
  c->stateFlags |= TCharacterE::kStateDead;
  dying.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, dying.actionId));
  EXPECT_EQ(dying.knockState, TKnockBackB::kEnding) << "no stand-up";
  for (int32_t i = queued; i < c->actionControl.GetQueueCount(); ++i)
    EXPECT_EQ(dynamic_cast<StandUp*>(c->actionControl.GetQueuedAction(i)), nullptr) << "no stand-up queued";

  TKnockBackB falling;
  falling.knockInfo = Record(0);
  c->dead = 0;
  c->stateFlags &= ~TCharacterE::kStateDead;
  ASSERT_EQ(falling.Start(c), 0);
  c->dead = 1;
  c->stateFlags |= TCharacterE::kStateDead;
  falling.Update(0, 33333);
  EXPECT_NE(falling.flags & TCBehavior::kFlagFinished, 0u) << "a dead faller's update ends it";
}

// The death reached from inside the fall's end (the stand-up's start kills
// the character, as the dead behaviour forced there does) stops the
// knock-back once, with no stand-up, and raises its end event once.
TEST_F(KnockBackRun, ADeathInsideTheFallsEndStopsItOnceWithoutStandUp) {
  AddAction<FakeResource<kFallAR, kFallAE>>();
  AddAction<StandUpR>();
  TCharacterE* c = Ready();
  TKnockBackB b;
  b.knockInfo = Record(0);
  ASSERT_EQ(b.Start(c), 0);
  StandUp::Kills() = true;
  b.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, b.actionId));
  EXPECT_TRUE(c->IsDead());
  EXPECT_EQ(b.knockState, TKnockBackB::kEnding) << "no stand-up entered";
  EXPECT_NE(b.flags & TCBehavior::kFlagFinished, 0u);
  b.Stop();
  b.Stop();
  EXPECT_EQ(events, (std::vector<int32_t>{27, 28}));
  StandUp::Kills() = false;
}

// Without a stand-up the fall's end finishes it in its state; a character
// dead while tumbling is ended by its update.
TEST_F(KnockBackRun, NoStandUpFinishesAndADeadTumblerEnds) {
  AddAction<FakeResource<kFallAR, kFallAE>>();
  AddAction<FakeResource<kTumbleAR, kTumbleAE>>();
  TCharacterE* c = Ready();
  TKnockBackB b;
  b.knockInfo = Record(0);
  ASSERT_EQ(b.Start(c), 0);
  b.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, b.actionId));
  EXPECT_EQ(b.knockState, TKnockBackB::kFalling) << "no stand-up to enter";
  EXPECT_NE(b.flags & TCBehavior::kFlagFinished, 0u);

  TKnockBackB tumbling;
  tumbling.knockInfo = Record(1);
  ASSERT_EQ(tumbling.Start(c), 0);
  ASSERT_EQ(tumbling.knockState, TKnockBackB::kTumbling);
  tumbling.Update(0, 33333);
  EXPECT_EQ(tumbling.knockState, TKnockBackB::kTumbling) << "alive: nothing";
  c->dead = 1;
  c->stateFlags |= TCharacterE::kStateDead;
  tumbling.Update(0, 33333);
  EXPECT_EQ(tumbling.knockState, TKnockBackB::kEnding) << "its action interrupted";
  tumbling.Update(0, 33333);
  EXPECT_EQ(tumbling.knockState, TKnockBackB::kEnding);
  EXPECT_EQ(tumbling.flags & TCBehavior::kFlagFinished, 0u) << "the interrupt's end finishes it";
}

// The first action a character queues is number 0: a stand-up of that
// number is entered like any other.
TEST_F(KnockBackRun, AStandUpNumberedZeroIsEntered) {
  AddAction<StandUpR>();
  TCharacterE* c = Ready();
  TKnockBackB b;
  b.character = c;
  b.knockState = TKnockBackB::kFalling;
  b.actionId = 5;  // the fall, queued elsewhere
  b.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, 5));
  EXPECT_EQ(b.knockState, TKnockBackB::kStandingUp);
  EXPECT_EQ(b.actionId, 0);
  EXPECT_EQ(b.flags & TCBehavior::kFlagFinished, 0u);
}

// A teleport or a reset waiting ends the knock-back with its action
// interrupted.
TEST_F(KnockBackRun, ATeleportWaitingInterrupts) {
  AddAction<FakeResource<kFallAR, kFallAE>>();
  TCharacterE* c = Ready();
  TKnockBackB b;
  b.knockInfo = Record(0);
  ASSERT_EQ(b.Start(c), 0);
  TCBehavior other;
  b.RequestStop(&other);
  EXPECT_EQ(b.knockState, TKnockBackB::kFalling) << "an ordinary behaviour waits";
  Teleport teleport;
  b.RequestStop(&teleport);
  EXPECT_EQ(b.knockState, TKnockBackB::kEnding);
  b.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, b.actionId));
  EXPECT_NE(b.flags & TCBehavior::kFlagFinished, 0u);
}

}  // namespace knockbacktest
