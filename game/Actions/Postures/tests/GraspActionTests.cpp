// Grasps: the resource's stored form, the zone and the reach weights, and
// grasps run by a character's action control that close on a crowd.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "base/Text/EStrings.h"
#include "game/Actions/Postures/GraspActions.h"
#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Actions/Charges/tests/ChargeTestSupport.h"
#include "game/Behaviors/Core/BoneAttachedBehavior.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"
#include "kz/Grid/KZMoveTarget.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LifeTracker.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

TEST(GraspResource, StoredFieldsWithTheirDefaults) {
  TCGraspAR fresh;
  EXPECT_EQ(fresh.significance, 3);
  TCGraspAR empty;
  ASSERT_TRUE(testsupport::ReadArchive(empty, ArchiveChunk().Bytes()));
  EXPECT_EQ(empty.farDistance, 5.0f);
  EXPECT_EQ(empty.attachStart, 0.2f);
  EXPECT_EQ(empty.attachEnd, 0.5f);
  EXPECT_EQ(empty.turnSpeedMul, 2.0f);
  const ArchiveChunk form = ArchiveChunk()
                                .Float(34, 2.0f).Float(35, 6.0f).Float(36, -1.0f).Float(37, 3.0f).Float(38, 0.25f)
                                .Byte(44, 1).Float(45, 0.5f).Chunk(47, ArchiveChunk().Float(34, 7.0f))
                                .Float(48, 3.0f).Float(39, 1.5f).Float(40, 0.3f).Float(41, 0.4f).Float(43, 0.1f)
                                .Float(42, 0.6f).Byte(49, 1);
  TCGraspAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, form.Bytes()));
  EXPECT_EQ(read.nearDistance, 2.0f);
  EXPECT_EQ(read.lowHeight, -1.0f);
  EXPECT_EQ(read.triggerMoment, 0.25f);
  EXPECT_TRUE(read.triggerAim && read.targetedOnly);
  EXPECT_EQ(read.graspDamage.channels[kChannelPhysical], 7.0f);
  EXPECT_EQ(read.speed, 1.5f);
  EXPECT_EQ(read.attachStart, 0.1f);
  EXPECT_EQ(read.attachEnd, 0.6f);
  const auto written = testsupport::ArchiveEntries(testsupport::WriteArchive(read));
  for (const auto& entry : testsupport::ArchiveEntries(form.Bytes())) {
    bool found = false;
    for (const auto& mine : written) found = found || mine.first == entry.first;
    EXPECT_TRUE(found) << "field " << entry.first;
    for (const auto& mine : written)
      if (mine.first == entry.first && entry.first != 47) {
        EXPECT_EQ(mine.second, entry.second) << "field " << entry.first;
      }
  }
  const std::vector<uint8_t> bytes = form.Bytes();
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCGraspAR cutGrasp;
    testsupport::ReadArchive(cutGrasp, bytes.data(), cut);
  }
  TEStringList phases;
  read.GetPhaseNames(&phases);
  ASSERT_EQ(phases.GetCount(), 4);
  EXPECT_STREQ(phases.GetItem(1)->CStr(), "Far Low");
}

TEST(GraspResource, ZoneAndReachWeights) {
  TCGraspAR grasp;  // near 1, far 5, low 0, high 5, radius 1, fades 0.1 s
  const TEVector3 at = {0.0f, 0.0f, 0.0f};
  EXPECT_TRUE(grasp.IsInGraspZone({0.0f, 0.0f, 0.5f}, at)) << "near less the radius, open";
  EXPECT_FALSE(grasp.IsInGraspZone({0.0f, 0.0f, 0.0f}, at));
  EXPECT_FALSE(grasp.IsInGraspZone({0.0f, 5.5f, 3.0f}, at)) << "above High";
  EXPECT_FALSE(grasp.IsInGraspZone({0.0f, 0.0f, 6.0f}, at));
  const struct {
    float distance, height;
    int64_t since;
    float weights[4];  // near low, near high, far low, far high
  } cases[] = {
      {1.0f, 0.0f, 500000, {1, 0, 0, 0}},      // exactly Near and Low
      {9.0f, 9.0f, 500000, {0, 0, 0, 1}},      // beyond Far, above High
      {3.0f, 2.5f, 500000, {0.25f, 0.25f, 0.25f, 0.25f}},
      {1.0f, 0.0f, 50000, {0.5f, 0, 0, 0}},    // half the fade-in
      {3.0f, 2.5f, 50000, {0.125f, 0.125f, 0.125f, 0.125f}},
      {1.0f, 0.0f, 950000, {0.5f, 0, 0, 0}},   // half the fade-out
  };
  for (const auto& c : cases) {
    float w[4];
    grasp.ComputeWeights(c.distance, c.height, c.since, 1000000, w);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], c.weights[i], 1e-5f) << c.distance << " " << c.since << " " << i;
  }
}

// A crowd member: records the damage it gets and the script events fired
// at the grasper with it.
class Member : public TCharacterE {
 public:
  void Notify(TENotifyMessage* message) override {
    if (message->code == TLifeTrackerE::kMessageDirectDamage) ++damaged;
  }
  bool ModelsIntersectSphere(const TRESphere&) override { return true; }
  int32_t damaged = 0;
};

// The character grasps through its own starter; its model has the plain
// skeleton (the grasp bone "Head" at its root) and its attach tracker two
// points of the seize colour and one of another.
class GraspsInAWorld : public actiontest::ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    grasp = AddAction<TCGraspAR>(TCGraspAR::kClassId);
    for (int32_t which = 0; which < TCGraspAR::kReachCount; ++which)
      grasp->Reach(which)->SetTargetByName("[SYSTEM]SWING\\1");
    grasp->graspRadius = 3.0f;
    grasp->graspBone.SetBoneName("Head");
    grasp->graspDamage.channels[kChannelPhysical] = 5.0f;
    grasp->fadeIn = 0.0f;
    grasp->fadeOut = 0.0f;
    liftable.Adopt(new TCharacterR());
    heavy.Adopt(new TCharacterR());
    heavy.As<TCharacterR>()->liftable = 0;
    TCharacterE* c = Character();
    body.Adopt(new TREModelResource);
    mixertest::BuildPlainSkeleton(&body.As<TREModelResource>()->frameSet);
    ASSERT_EQ(c->mixer.SetModel(body.As<TREModelResource>(), kind()), 0);
    for (int32_t type : {5, 0, 5}) {
      auto* point = new TAttachPoint;
      hand.points.Add(point);
      point->Release();
      auto* prop = new TATRAttachPointProp;
      prop->type = type;
      hand.props.Add(prop);
      prop->Release();
    }
    ASSERT_EQ(c->attachParent.Bind(c, &hand, &placement), 0);
    recorder.Listen(c);
    Tick();
  }
  void TearDown() override {
    recorder.Detach();
    for (Member* m : members) {
      m->behaviorManager.Clear();
      m->behaviorManager.character = m;  // Clear forgets its character
      m->attachChild.DetachAll();
    }
    if (characterHeld) {
      Character()->actionControl.Reset();
      Character()->attachParent.Unbind();
      Character()->mixer.Reset();
    }
    ActionWorld::TearDown();
    liftable.ReleaseRef();
    heavy.ReleaseRef();
    body.ReleaseRef();
  }
  Member* Add(float x, bool canLift) {
    Member* m = Place<Member>({x, 0.0f, 101.0f}, 0.5f);
    EXPECT_EQ(m->BindResource((canLift ? liftable : heavy).As<TCharacterR>()), 0);
    m->lifeTracker.Bind(&kind()->lifeValues);
    m->lifeTracker.maximumLife = 10.0f;
    m->lifeTracker.life = 10.0f;
    m->stateFlags |= TCharacterE::kStateActive;
    members.push_back(m);
    return m;
  }
  // The character's own starter with a target point ahead.
  TCGraspAE* Grasp(int32_t limit) {
    TMoveTarget ahead;
    SetMoveTargetPosition({100.0f, 0.0f, 102.0f}, &ahead);
    EXPECT_GE(Character()->StartGrasp(ahead, 0, grasp, limit), 0);
    Tick();
    TActionEntity* current = Character()->actionControl.GetCurrentAction();
    return current && current->IsKindOf(TCGraspAE::kClassId) ? static_cast<TCGraspAE*>(current) : nullptr;
  }
  TBoneAttachedB* HoldOf(TCharacterE* m) {
    // The manager may have started it already.
    if (TCBehavior* running = m->behaviorManager.GetRunning(); running && running->IsKindOf(TBoneAttachedB::kClassId))
      return static_cast<TBoneAttachedB*>(running);
    for (int32_t i = 0; i < m->behaviorManager.GetQueueCount(); ++i)
      if (auto* b = m->behaviorManager.GetQueueEntry(i).behavior.As<TBoneAttachedB>()) return b;
    return static_cast<TBoneAttachedB*>(m->behaviorManager.FindLastBehavior(TBoneAttachedB::kClassId));
  }
  // The grasper's attach point the member holds (reserved or attached), or -1.
  int32_t PointOf(TCharacterE* m) {
    const auto& states = Character()->attachParent.states;
    for (size_t i = 0; i < states.size(); ++i)
      if (states[i].state != TAttachTrackerParentE::kStateFree && states[i].child.Get() == m)
        return static_cast<int32_t>(i);
    return -1;
  }
  int32_t ClosedCount() { return Character()->attachParent.lockCount; }
  TCGraspAR* grasp = nullptr;
  TERef liftable, heavy, body;
  TAttachTrackerR hand;
  TAttachPlacement placement;
  std::vector<Member*> members;
  chargetest::EventRecorder recorder;
};

TEST_F(GraspsInAWorld, TheHandClosesOnceAfterTheMomentWithinTheSeizeLimit) {
  // Collection order is the octree's: the walk from the end meets heavy,
  // light, heavy.
  Member* a = Add(99.0f, false);
  Member* b = Add(100.0f, true);
  Member* c = Add(101.0f, false);
  const int32_t closedBefore = ClosedCount();
  TCGraspAE* action = Grasp(1);
  ASSERT_NE(action, nullptr);
  for (int i = 0; i < 13; ++i) Tick();  // 0.47 s: before the moment
  EXPECT_FALSE(action->triggered);
  EXPECT_TRUE(action->inAttachWindow);
  EXPECT_EQ(ClosedCount(), closedBefore - 1) << "open during the attach window";
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_TRUE(action->triggered);
  EXPECT_EQ(action->seizeLimit, 0) << "the limit stops the walk";
  TBoneAttachedB* hold = HoldOf(b);
  ASSERT_NE(hold, nullptr) << "the liftable one is seized with a hold";
  EXPECT_GE(hold->attachKey, 0);
  const int32_t point = PointOf(b);
  EXPECT_TRUE(point == 0 || point == 2) << "a point of the seize colour, not " << point;
  EXPECT_EQ(b->damaged, 0);
  EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), TCGraspAE::kSeizedEvent), 1)
      << "raised for the grasper";
  EXPECT_EQ(HoldOf(a), nullptr);
  EXPECT_EQ(HoldOf(c), nullptr);
  // The walk runs from the last candidate: whichever heavy one came before
  // the light one was damaged, the one after it untouched.
  EXPECT_EQ(a->damaged + c->damaged, 1);
  RunOut(action);
  EXPECT_EQ(a->damaged + c->damaged, 1) << "closes once";
  EXPECT_EQ(ClosedCount(), closedBefore) << "the tracker's closed count is back";
  // The member's behaviour manager has started the hold, which hangs the
  // member on the grasper.
  Tick();
  EXPECT_EQ(b->behaviorManager.GetRunning(), hold);
  EXPECT_NE(b->stateFlags & TCharacterE::kStateAttached, 0u);
  EXPECT_EQ(Character()->attachParent.states[static_cast<size_t>(point)].state, TAttachTrackerParentE::kStateAttached);
}

TEST_F(GraspsInAWorld, ClosesStrictlyAfterTheMomentAndDamagesACharacterOnce) {
  Member* heavyOne = Add(100.0f, false);
  Member* untargetable = Add(99.5f, false);
  untargetable->stateFlags |= TCharacterE::kStateNotTargetable;
  TCGraspAE* action = Grasp(-1);
  ASSERT_NE(action, nullptr);
  action->UpdateTrigger(0.5f);
  EXPECT_FALSE(action->triggered) << "exactly the moment";
  action->UpdateTrigger(0.50001f);
  EXPECT_TRUE(action->triggered);
  EXPECT_EQ(heavyOne->damaged, 1);
  EXPECT_EQ(untargetable->damaged, 0) << "the targeting test comes first";
  // A second close (as a second report of the same character) skips it.
  action->triggered = false;
  action->UpdateTrigger(0.9f);
  EXPECT_EQ(heavyOne->damaged, 1);
  RunOut(action);
  EXPECT_EQ(heavyOne->damaged, 1);
}

// Seizing needs a free point of the seize colour and a character the hold
// accepts; otherwise the reservation is withdrawn and the character is
// damaged instead. Every liftable one within an unlimited grasp is seized.
TEST_F(GraspsInAWorld, SeizingTakesThePointsOfItsColourAndFallsBackToDamage) {
  Member* first = Add(99.0f, true);
  Member* second = Add(100.0f, true);
  Member* third = Add(101.0f, true);
  TCGraspAE* action = Grasp(-1);
  ASSERT_NE(action, nullptr);
  action->UpdateTrigger(0.6f);
  int32_t held = 0, damaged = 0;
  for (Member* m : {first, second, third}) {
    if (HoldOf(m)) {
      ++held;
      EXPECT_NE(PointOf(m), 1) << "never the point of another colour";
      EXPECT_EQ(m->damaged, 0);
    } else {
      ++damaged;
      EXPECT_EQ(m->damaged, 1) << "no point left: damaged";
      EXPECT_EQ(PointOf(m), -1) << "nothing stays reserved";
    }
  }
  EXPECT_EQ(held, 2) << "two points of the seize colour";
  EXPECT_EQ(damaged, 1);
  RunOut(action);

  // A character the hold refuses keeps no reservation.
  Character()->actionControl.Reset();
  for (Member* m : members) {
    m->behaviorManager.Clear();
    m->behaviorManager.character = m;  // Clear forgets its character
    m->attachChild.DetachAll();
  }
  Member* refused = Add(100.0f, true);
  refused->stateFlags |= TCharacterE::kStateNotTargetable;
  action = Grasp(-1);
  ASSERT_NE(action, nullptr);
  EXPECT_FALSE(action->Seize(refused));
  EXPECT_EQ(PointOf(refused), -1) << "the reservation is withdrawn";
  EXPECT_EQ(HoldOf(refused), nullptr);
  EXPECT_TRUE(action->Seize(first)) << "the point is free again";
}

// The sphere sits on the grasp bone: a model without it, or no model at
// all, grasps nothing.
TEST_F(GraspsInAWorld, WithoutTheGraspBoneNothingIsGrasped) {
  Member* heavyOne = Add(100.0f, false);
  Member* light = Add(99.0f, true);
  const int32_t closedBefore = ClosedCount();
  grasp->graspBone.SetBoneName("Tail");
  TCGraspAE* action = Grasp(-1);
  ASSERT_NE(action, nullptr);
  action->UpdateTrigger(0.6f);
  EXPECT_TRUE(action->triggered);
  EXPECT_EQ(heavyOne->damaged, 0);
  EXPECT_EQ(HoldOf(light), nullptr);
  RunOut(action);
  Character()->actionControl.Reset();
  Character()->mixer.Reset();
  grasp->graspBone.SetBoneName("Head");
  action = Grasp(-1);
  ASSERT_NE(action, nullptr);
  action->UpdateTrigger(0.6f);
  EXPECT_EQ(heavyOne->damaged, 0);
  EXPECT_EQ(HoldOf(light), nullptr);
  EXPECT_EQ(ClosedCount(), closedBefore) << "closed again however the grasp ends";
}

// The grasper turns toward a target at its side through its own motion, at
// "TurnSpeed Mul" times its turn speed.
TEST_F(GraspsInAWorld, TurnsTowardTheTargetAtItsTurnSpeedMultiplier) {
  kind()->turnSpeed = 1.5f;
  grasp->turnSpeedMul = 3.0f;
  TMoveTarget side;
  SetMoveTargetPosition({104.0f, 0.0f, 100.0f}, &side);
  ASSERT_GE(Character()->StartGrasp(side, 0, grasp, -1), 0);
  Tick();
  ASSERT_NE(Character()->actionControl.GetCurrentAction(), nullptr);
  Tick();
  EXPECT_FLOAT_EQ(Character()->motion.turnSpeed, 4.5f);
  EXPECT_FLOAT_EQ(Character()->motion.finalFacing.x, 1.0f);
  EXPECT_FLOAT_EQ(Character()->motion.finalFacing.z, 0.0f);
}

// The grasp's multimedia runs on the time since its start against the
// near-low reach's length, not on the faded posture track or the action's
// (speed-scaled) duration.
TEST_F(GraspsInAWorld, ItsMultimediaRunsAgainstTheNearLowReach) {
  grasp->speed = 2.0f;
  TCMultimediaE& multimedia = Character()->multimedia;
  TCGraspAE* action = Grasp(-1);
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->primaryMultimedia, &grasp->multimedia);
  for (int i = 0; i < 3; ++i) Tick();
  const TCMultimediaE::Playing* playing = nullptr;
  for (const auto& entry : multimedia.playing)
    if (entry.items == &grasp->multimedia) playing = &entry;
  ASSERT_NE(playing, nullptr);
  EXPECT_EQ(playing->numerator, Character()->localTime - action->startTime);
  EXPECT_EQ(playing->denominator, 1000000) << "the reach's length";
  EXPECT_EQ(action->duration, 500000);
}

// A pack's grasp speed far too small gives a duration that saturates
// rather than overflowing.
TEST_F(GraspsInAWorld, AHostileSpeedSaturatesTheDuration) {
  Add(100.0f, true);
  for (const float speed : {1e-30f, std::numeric_limits<float>::quiet_NaN()}) {
    grasp->speed = speed;
    TCGraspAE* action = Grasp(1);
    ASSERT_NE(action, nullptr);
    const TERef kept(action);  // read after it ends
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_GE(action->duration, 0) << speed;
    Character()->actionControl.Reset();
  }
}

TEST_F(GraspsInAWorld, AMissingReachAnimationFailsTheStart) {
  grasp->farHigh.SetTargetByName("[SYSTEM]NONE\\9");
  grasp->ReleaseLinks();
  grasp->ResolveLinks(kind(), &resources);
  const int32_t closedBefore = ClosedCount();
  TMoveTarget ahead;
  SetMoveTargetPosition({100.0f, 0.0f, 102.0f}, &ahead);
  Character()->StartGrasp(ahead, 0, grasp, -1);
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(Character()->actionControl.GetCurrentAction(), nullptr);
  EXPECT_EQ(ClosedCount(), closedBefore);
}

}  // namespace
