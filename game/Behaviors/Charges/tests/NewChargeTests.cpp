// The turn-and-charge: whom it picks (forced targets, the range and cone
// edges, priorities, the widest cone), the charge on the first update when
// the victim is already in front, and the activate delay when nobody is.
#include <gtest/gtest.h>

#include "base/Math/EMatrix.h"
#include "game/Behaviors/Charges/NewChargeBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "game/Settings/Maps/Sides.h"
#include "testsupport/ArchiveIO.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

constexpr uint32_t kChargeAR = 0x46bced, kChargeAE = 0x46fffa;

class NewCharges : public BehaviorWorldFixture {
 protected:
  // The base fixture comes first because PlaceKind needs its world. The fake action is added and
  // the links resolved before its actionId is listed, and the resource is bound before Reset,
  // since a search without it finds nothing.
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    TERef action;
    action.Adopt(new startertest::FakeResource<kChargeAR, kChargeAE>());
    selfKind.actionList.Add(action.Get());
    ASSERT_EQ(selfKind.ResolveLinks(), 0);
    behaviorworld::ListInDefaultSet(&selfKind, action.As<TCActionR>()->actionId);
    group.Adopt(new TGroupE);
    group.As<TGroupE>()->Activate(nullptr);
    self = PlaceKind(&selfKind, 20, 40);
    Join(self);
    charge.resource = &own;
    charge.Reset(self);
  }
  // The characters give up their group references and the member list is emptied before the base
  // fixture tears down, so neither side still refers to the other by then. The links of selfKind
  // go last, after the characters built from it.
  void TearDown() override {
    charge.Stop();
    ClearMoveTarget(&self->forcedTarget);
    for (TERef& ref : held) ref.As<TCharacterE>()->group.ReleaseRef();
    group.As<TGroupE>()->members.members.SetCount(0);
    BehaviorWorldFixture::TearDown();
    selfKind.ReleaseLinks();
  }
  // Membership is kept on both sides, so the character's group and the group's member list have to
  // be set together.
  void Join(TCharacterE* c) {
    c->group = group;
    group.As<TGroupE>()->AddMember(c);
  }
  // The target is read only after a successful search, so whatever an earlier search left in
  // charge.target cannot pass for a new choice.
  TKZEntity* Chosen() {
    if (!charge.FindNewChargeTarget()) return nullptr;
    return charge.target.entity.As<TKZEntity>();
  }
  TCharacterR selfKind, otherKind;
  TERef group;
  TNewChargeBR own;
  TNewChargeBE charge;
  TCharacterE* self = nullptr;
};

// The mate fails on three counts: 40 nodes are 20 m against a range of 15 m, it stands straight
// behind, and it shares the group. Naming it as the forced target overrides them all.
TEST_F(NewCharges, AForcedTargetIsChargedWhereverAndWhateverItIs) {
  TCharacterE* mate = PlaceKind(&otherKind, 20, 0);  // 20 m behind, friendly
  Join(mate);
  EXPECT_EQ(Chosen(), nullptr);
  SetMoveTargetEntity(mate, &self->forcedTarget);
  EXPECT_EQ(Chosen(), mate);
}

TEST_F(NewCharges, TheRangeAndTheConeEdgesAreNotInsideAndPriorityZeroNeverWins) {
  // 0.5 m a node: 15 m is 30 nodes.
  TCharacterE* atRange = PlaceKind(&otherKind, 20, 70);
  EXPECT_EQ(Chosen(), nullptr) << "exactly at Max Range";
  // 29 nodes are 14.5 m, just inside the range, while the one at 30 nodes stays outside because
  // the comparison is strict.
  TCharacterE* inRange = PlaceKind(&otherKind, 20, 69);
  EXPECT_EQ(Chosen(), inRange);
  charge.resource = nullptr;
  EXPECT_FALSE(charge.FindNewChargeTarget()) << "no search without its resource";
  charge.resource = &own;
  (void)atRange;

  // The nearer of two wins; a set giving 0 leaves nobody.
  TCharacterE* nearer = PlaceKind(&otherKind, 21, 50);
  EXPECT_EQ(Chosen(), nearer);
  // Neither candidate is riding, so this selection gives both priority 0. The set is a local and
  // the resource outlives it, hence the pointer is cleared again at the end.
  TTargetPrioritySet none;
  none.mountedMinionSelection = TTargetPrioritySet::kOnlyRiding;
  own.targetPriorities.target = &none;
  EXPECT_EQ(Chosen(), nullptr);
  own.targetPriorities.target = nullptr;
}

TEST_F(NewCharges, AtPiEveryoneButStraightBehindQualifies) {
  TCharacterE* behind = PlaceKind(&otherKind, 20, 30);
  EXPECT_EQ(Chosen(), nullptr) << "straight behind is the cone's edge";
  TCharacterE* beside = PlaceKind(&otherKind, 28, 40);
  EXPECT_EQ(Chosen(), beside);
  // One node aside and six back is about 3.04 m away and 2.98 rad off the forward axis, so it is
  // inside pi and nearer than the 4 m of the one beside.
  TCharacterE* slightlyBehind = PlaceKind(&otherKind, 21, 34);
  EXPECT_EQ(Chosen(), slightlyBehind) << "nearer, behind but off the axis";
  (void)behind;
  // The remaining two stand at about 1.57 and 2.98 rad, both beyond 1 rad.
  own.maxTurnAngle = 1.0f;
  EXPECT_EQ(Chosen(), nullptr) << "both outside a narrower cone";
}

TEST_F(NewCharges, AVictimInFrontIsChargedOnTheFirstUpdateAndNoneFoundArmsTheDelay) {
  EXPECT_FALSE(charge.CanStart());
  EXPECT_EQ(charge.delay, 250000) << "ActivateDelay 0.25 s";
  EXPECT_EQ(charge.phase, TCBehavior::kPhaseDelayed);

  TCharacterE* victim = PlaceKind(&otherKind, 20, 50);
  // The failed start left a delay and a phase behind; both are cleared by hand so that the next
  // CanStart searches at once.
  charge.delay = 0;
  charge.phase = 0;
  ASSERT_TRUE(charge.CanStart());
  ASSERT_EQ(charge.Start(self), 0);
  EXPECT_EQ(charge.chargeState, TNewChargeBE::kTurning);
  // Running, it may go on without a search: its victim out of reach keeps it.
  victim->lifeTracker.life = 0.0f;
  EXPECT_TRUE(charge.CanStart());
  EXPECT_EQ(charge.target.entity.Get(), victim);
  // Life is restored before the update, so the step from turning to charging is tested with a
  // living victim.
  victim->lifeTracker.life = 10.0f;
  charge.Update(0, 33333);
  EXPECT_EQ(charge.chargeState, TNewChargeBE::kCharging);
  EXPECT_GE(charge.actionId, 0);
  EXPECT_EQ(charge.target.entity.Get(), victim);
  // Only the charge's own end finishes it.
  charge.HandleEvent({TCBehaviorEvent::kActionSucceeded, charge.actionId + 1, nullptr});
  EXPECT_FALSE(charge.flags & TCBehavior::kFlagFinished);
  charge.HandleEvent({TCBehaviorEvent::kActionSucceeded, charge.actionId, nullptr});
  EXPECT_TRUE(charge.flags & TCBehavior::kFlagFinished);
}

TEST(NewChargeResource, FloatsStoreZeroUnlessAboveZeroAndTheStumbleSwitchIsNotOffered) {
  TNewChargeBR r;
  EXPECT_EQ(r.activateDelay, 0.25f);
  EXPECT_FALSE(r.SupportsStumbleInterrupt());
  for (const char* name : {"Max Range", "Max Turn Angle", "Start Angle"}) {
    ASSERT_TRUE(SetObjectProperty(&r, name, PropertyWordFromFloat(-1.0f)));
  }
  EXPECT_EQ(r.maxRange, 0.0f);
  EXPECT_EQ(r.maxTurnAngle, 0.0f);
  EXPECT_EQ(r.startAngle, 0.0f);
  // The 9 shows that a changed value survives the archive, and the angle of 0 that a stored zero
  // is not replaced by the default on reading.
  r.maxRange = 9.0f;
  TNewChargeBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(r)));
  EXPECT_EQ(back.maxRange, 9.0f);
  EXPECT_EQ(back.maxTurnAngle, 0.0f);
}

}  // namespace
