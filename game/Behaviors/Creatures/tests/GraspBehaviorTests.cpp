// The grasp behaviour on a creature among characters of three sides: whom
// it seizes (perception order, sides, liftable, priorities, reach, a forced
// target outside any group), whom it throws at, the grasp-turn-throw and
// grasp-devour chains, the rest after a run, and the resource's stored form.
#include <gtest/gtest.h>

#include <vector>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Behaviors/Creatures/GraspBehavior.h"
#include "game/Behaviors/Creatures/tests/GraspPoint.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Settings/Maps/Sides.h"
#include "testsupport/ArchiveIO.h"

namespace grasptest {

using behaviorworld::BehaviorWorldFixture;
using startertest::FakeAction;
using startertest::FakeResource;
using startertest::RecordingAction;

constexpr uint32_t kGraspAE = 0x46fe11, kThrowAR = 0x46bca3, kThrowAE = 0x46fe12;
constexpr uint32_t kTurnOldAE = 0x464410;

// The grasp action resource by its class id, reaching a set distance.
class GraspReachStandIn : public TCActionR {
  TE_CLASS_INFO(GraspReachStandIn, TCActionR, 0x464097)

 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<FakeAction<kGraspAE>>(out); }
  bool IsInHoldReach(const TEVector3& target, const TEVector3& from) const override {
    const float dx = target.x - from.x, dz = target.z - from.z;
    return dx * dx + dz * dz <= range * range;
  }
  float range = 3.0f;
};

class Grasping : public BehaviorWorldFixture {
 protected:
  enum { kOwnSide, kHostileSide, kNeutralSide };
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    for (int32_t i = 0; i < 3; ++i) {
      sides[i].Adopt(new TSideE);
      sides[i].As<TSideE>()->id = i + 1;
      groups[i].Adopt(new TGroupE);
      groups[i].As<TGroupE>()->id = 201 + i;
      groups[i].As<TGroupE>()->Activate(nullptr);
      groups[i].As<TGroupE>()->SetSide(sides[i].As<TSideE>());
    }
    sides[kOwnSide].As<TSideE>()->relations.AddRelation(3, TSideRelationList::kNeutral);
    AddAction(new GraspReachStandIn);
    AddAction(new FakeResource<kThrowAR, kThrowAE>);
    AddAction(new FakeResource<startertest::kDevourAR, startertest::kDevourAE>);
    ASSERT_EQ(creatureKind.ResolveLinks(), 0);
    for (int32_t id = 1; id <= creatureKind.actionList.GetCount(); ++id)
      behaviorworld::ListInDefaultSet(&creatureKind, id);
    heavyKind.liftable = 0;
    creature = PlaceKind(&creatureKind, 20, 20);
    creature->flags |= TKZEntity::kFlagActive;
    own.CreateBehavior(made);
    grasp = made.As<TGraspB>();
    grasp->resource = &own;
  }
  void TearDown() override {
    made = nullptr;
    SetDirectActionMaker(kTurnOldAE, nullptr);
    ClearMoveTarget(&creature->forcedTarget);
    creature->attachParent.Unbind();
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->group.ReleaseRef();
      c->actionControl.Reset();
      c->interactionManager.partners.clear();
    }
    for (TERef& g : groups) {
      g.As<TGroupE>()->members.members.SetCount(0);
      g.As<TGroupE>()->SetSide(nullptr);
    }
    BehaviorWorldFixture::TearDown();
    creatureKind.ReleaseLinks();
  }
  void AddAction(TCActionR* action) {
    TERef kept;
    kept.Adopt(action);
    action->actionId = creatureKind.actionList.GetCount() + 1;
    creatureKind.actionList.Add(action);
  }
  void Join(TCharacterE* c, int32_t group) {
    c->group = groups[group];
    c->groupId = 201 + group;
    groups[group].As<TGroupE>()->AddMember(c);
  }
  // Seen by the creature, on the side's group (-1: in none).
  TCharacterE* Seen(TCharacterR* kind, int32_t x, int32_t z, int32_t group) {
    TCharacterE* c = PlaceKind(kind, x, z);
    if (group >= 0) Join(c, group);
    creature->interactionManager.partners.push_back({TERef(c), 0});
    return c;
  }
  void Ready() { grasp->Reset(creature); }
  static TCBehaviorEvent Event(int32_t kindValue, int32_t id) {
    TCBehaviorEvent event;
    event.kind = kindValue;
    event.actionId = id;
    return event;
  }
  uint32_t LastQueuedClass() {
    const int32_t n = creature->actionControl.GetQueueCount();
    return n > 0 ? creature->actionControl.GetQueuedAction(n - 1)->GetClassId() : 0;
  }
  // The victim held at a grasp point of the creature's tracker.
  void Hold(TCharacterE* victim) {
    grasptest::HoldAtGraspPoint(creature, victim, &trackerKind, &placement);
    ASSERT_TRUE(creature->HasGraspAttachment());
  }

  TERef sides[3], groups[3];
  TCharacterR creatureKind, victimKind, heavyKind;
  TAttachTrackerR trackerKind;
  TAttachPlacement placement;
  TCharacterE* creature = nullptr;
  TGraspBR own;
  TERef made;
  TGraspB* grasp = nullptr;
};

// In a group: the first perceived character that passes every test, in
// perception order; each test on its own rules a candidate out.
TEST_F(Grasping, TheFirstHostileLiftablePrioritisedCharacterInReachIsSeized) {
  Join(creature, kOwnSide);
  Seen(&victimKind, 21, 20, kOwnSide);       // own side
  Seen(&victimKind, 20, 21, kNeutralSide);   // a side not regarded hostile
  Seen(&victimKind, 19, 20, -1);             // no side
  Seen(&heavyKind, 20, 19, kHostileSide);    // not liftable
  Seen(&victimKind, 20, 30, kHostileSide);   // 5 m off, out of reach
  Ready();
  ASSERT_NE(grasp->graspAction, nullptr);
  EXPECT_FALSE(grasp->FindGraspTarget());
  EXPECT_EQ(grasp->graspTarget.Get(), nullptr);
  TCharacterE* first = Seen(&victimKind, 22, 22, kHostileSide);
  TCharacterE* second = Seen(&victimKind, 21, 21, kHostileSide);
  EXPECT_TRUE(grasp->FindGraspTarget());
  EXPECT_EQ(grasp->graspTarget.Get(), first) << "perception order, not distance";
  (void)second;

  TTargetPrioritySet none;
  none.mountedMinionSelection = TTargetPrioritySet::kOnlyRiding;
  own.targetPriorities.target = &none;
  EXPECT_FALSE(grasp->FindGraspTarget()) << "a priority below 1";
  own.targetPriorities.target = nullptr;
}

// Outside any group nobody perceived is seized; a forced target is, when in
// reach, whatever its side. Such a grasper finds nothing to throw at.
TEST_F(Grasping, AGrasperOutsideAnyGroupSeizesOnlyItsForcedTargetAndNeverThrows) {
  Seen(&victimKind, 21, 20, kHostileSide);
  TCharacterE* far = Seen(&victimKind, 20, 30, kOwnSide);
  TCharacterE* near = Seen(&victimKind, 20, 22, kOwnSide);
  Ready();
  EXPECT_FALSE(grasp->CanStart());
  SetMoveTargetEntity(far, &creature->forcedTarget);
  EXPECT_FALSE(grasp->FindGraspTarget()) << "forced but out of reach";
  SetMoveTargetEntity(near, &creature->forcedTarget);
  EXPECT_TRUE(grasp->CanStart());
  EXPECT_EQ(grasp->graspTarget.Get(), near);
  own.throwEnabled = 1;
  Seen(&victimKind, 20, 40, kHostileSide);  // 10 m: a fine throw target in a group
  EXPECT_FALSE(grasp->FindThrowTarget());
}

// Strictly between the ranges, the nearest hostile other than the victim.
TEST_F(Grasping, TheNearestHostileBetweenTheThrowRangesIsThrownAt) {
  Join(creature, kOwnSide);
  TCharacterE* victim = Seen(&victimKind, 21, 20, kHostileSide);
  Seen(&victimKind, 20, 28, kHostileSide);   // 4 m: too near
  Seen(&victimKind, 20, 30, kHostileSide);   // exactly 5 m: not above the minimum
  Seen(&victimKind, 20, 33, kNeutralSide);   // 6.5 m, not hostile
  TCharacterE* further = Seen(&victimKind, 20, 36, kHostileSide);  // 8 m
  TCharacterE* nearest = Seen(&victimKind, 34, 20, kHostileSide);  // 7 m
  Seen(&victimKind, 20, 60, kHostileSide);   // exactly 20 m: not below the maximum
  Ready();
  grasp->graspTarget = victim;
  ASSERT_TRUE(grasp->FindThrowTarget());
  EXPECT_EQ(grasp->throwTarget.Get(), nearest);
  // The throw is the creature's first action: its id 0 is a started one.
  own.throwEnabled = 1;
  ASSERT_TRUE(grasp->Throw());
  EXPECT_EQ(grasp->actionId, 0);
  EXPECT_EQ(grasp->graspStage, TGraspB::kStageThrowing);
  own.throwMinRange = 7.5f;
  ASSERT_TRUE(grasp->FindThrowTarget());
  EXPECT_EQ(grasp->throwTarget.Get(), further);
  own.throwMaxRange = 8.0f;
  EXPECT_FALSE(grasp->FindThrowTarget());
  EXPECT_EQ(grasp->throwTarget.Get(), nullptr);
}

// Throwing on: grasp (seizing one), turn to the throw target, throw, done;
// script events 41 at the start and 42 at the stop; the rest follows.
TEST_F(Grasping, WithThrowingTheChainTurnsThrowsAndRests) {
  SetDirectActionMaker(kTurnOldAE, &TECreateObject<FakeAction<kTurnOldAE>>);
  Join(creature, kOwnSide);
  Seen(&victimKind, 21, 20, kHostileSide);
  TCharacterE* target = Seen(&victimKind, 34, 20, kHostileSide);
  own.throwEnabled = 1;
  Ready();
  ASSERT_TRUE(grasp->CanStart());
  ASSERT_EQ(grasp->Start(creature), 0);
  EXPECT_EQ(grasp->graspStage, TGraspB::kStageGrasping);
  EXPECT_EQ(LastQueuedClass(), kGraspAE);
  auto* queued = static_cast<RecordingAction*>(creature->actionControl.GetQueuedAction(0));
  EXPECT_EQ(queued->Last<TCGraspStart>().value, 1) << "one victim to throw";

  grasp->HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, grasp->actionId + 7));
  EXPECT_EQ(grasp->graspStage, TGraspB::kStageGrasping) << "another action's end";
  grasp->HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, grasp->actionId));
  EXPECT_EQ(grasp->graspStage, TGraspB::kStageTurning);
  EXPECT_EQ(LastQueuedClass(), kTurnOldAE);
  EXPECT_EQ(grasp->throwTarget.Get(), target);
  grasp->HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, grasp->actionId));
  EXPECT_EQ(grasp->graspStage, TGraspB::kStageThrowing);
  EXPECT_EQ(LastQueuedClass(), kThrowAE);
  grasp->HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, grasp->actionId));
  EXPECT_EQ(grasp->graspStage, TGraspB::kStageNone);
  EXPECT_NE(grasp->flags & TCBehavior::kFlagFinished, 0u);

  const int64_t now = creature->GetEntityWorldTime();
  grasp->Stop();
  EXPECT_EQ(grasp->restUntil, now + 5000000);
  EXPECT_EQ(grasp->graspTarget.Get(), nullptr);
  EXPECT_EQ(grasp->throwTarget.Get(), nullptr);
  EXPECT_FALSE(grasp->IsApplicable()) << "resting";
  grasp->restUntil = now - 1;
  EXPECT_TRUE(grasp->IsApplicable());
}

// Throwing off: the grasp seizes without limit and the held victim is
// devoured. Once the victim is gone from the grasp (dead, dropped), only
// "Force Devour" still devours; else the chain ends.
TEST_F(Grasping, WithoutThrowingTheHeldVictimIsDevouredAndAGoneOneOnlyByForce) {
  Join(creature, kOwnSide);
  TCharacterE* victim = Seen(&victimKind, 21, 20, kHostileSide);
  Seen(&victimKind, 34, 20, kHostileSide);
  Ready();
  ASSERT_TRUE(grasp->CanStart());
  ASSERT_EQ(grasp->Start(creature), 0);
  auto* queued = static_cast<RecordingAction*>(creature->actionControl.GetQueuedAction(0));
  EXPECT_EQ(queued->Last<TCGraspStart>().value, -1);
  Hold(victim);
  grasp->HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, grasp->actionId));
  EXPECT_EQ(grasp->graspStage, TGraspB::kStageDevouring);
  EXPECT_EQ(LastQueuedClass(), startertest::kDevourAE);
  grasp->Stop();
  EXPECT_FALSE(creature->HasGraspAttachment()) << "the stop lets go of the grasp points";

  for (const uint8_t force : {0, 1}) {
    SCOPED_TRACE(force);
    own.forceDevour = force;
    ASSERT_EQ(grasp->Start(creature), 0);
    grasp->HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, grasp->actionId));
    EXPECT_EQ(grasp->graspStage, force ? TGraspB::kStageDevouring : TGraspB::kStageGrasping);
    EXPECT_EQ(grasp->flags & TCBehavior::kFlagFinished ? 1 : 0, force ? 0 : 1);
    grasp->Stop();
  }
}

// A failed action or a stop request ends the behaviour at once.
TEST_F(Grasping, AFailedGraspEndsAtOnce) {
  Join(creature, kOwnSide);
  Seen(&victimKind, 21, 20, kHostileSide);
  Ready();
  ASSERT_TRUE(grasp->CanStart());
  ASSERT_EQ(grasp->Start(creature), 0);
  grasp->HandleEvent(Event(TCBehaviorEvent::kActionFailed, grasp->actionId));
  EXPECT_NE(grasp->flags & TCBehavior::kFlagFinished, 0u);
  EXPECT_EQ(grasp->actionId, -1);
}

TEST(GraspResource, StoredFormEditorRulesAndTruncation) {
  using testsupport::ArchiveChunk;
  TGraspBR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk()
                                                 .Chunk(16, ArchiveChunk())
                                                 .Byte(71, 1)
                                                 .Float(72, 2.5f)
                                                 .Float(76, 0.75f)
                                                 .Byte(78, 1)
                                                 .Bytes()));
  EXPECT_EQ(read.throwEnabled, 1);
  EXPECT_EQ(read.throwMinRange, 2.5f);
  EXPECT_EQ(read.throwMaxRange, 20.0f) << "absent 73";
  EXPECT_EQ(read.postSuccessSleep, 0.75f);
  EXPECT_EQ(read.forceDevour, 1);
  TGraspBR bare;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Chunk(16, ArchiveChunk()).Bytes()));
  EXPECT_EQ(bare.throwEnabled, 0);
  EXPECT_EQ(bare.throwMinRange, 5.0f);
  EXPECT_EQ(bare.postSuccessSleep, 5.0f);
  EXPECT_EQ(bare.forceDevour, 0);
  const std::vector<uint8_t> written = testsupport::WriteArchive(read);
  TGraspBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, written));
  EXPECT_EQ(back.throwMinRange, 2.5f);
  EXPECT_EQ(back.postSuccessSleep, 0.75f);
  for (size_t keep = 0; keep < written.size(); ++keep) {
    TGraspBR cut;
    testsupport::ReadArchive(cut, std::vector<uint8_t>(written.begin(), written.begin() + static_cast<long>(keep)));
  }

  struct Case {
    const char* name;
    float set, stored;
  };
  for (const Case& c : {Case{"Throw Min Range", -1.0f, 0.0f}, Case{"Throw Max Range", 0.0f, 0.0f},
                        Case{"Post Success Sleep Time", -0.5f, 0.0f}, Case{"Throw Max Range", 12.0f, 12.0f}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(props::SetFloat(&read, c.name, c.set));
    EXPECT_EQ(props::GetFloat(&read, c.name), c.stored);
  }
  TERef instance;
  ASSERT_EQ(read.Instantiate(instance), 0);
  EXPECT_EQ(instance->GetClassId(), TGraspB::kClassId);
}

}  // namespace grasptest
