// The crowd-shy charge: who counts as a crowd (hostile, in range), when the
// choice is given up, the lines on the "Charge" channel, scores of 0 and the
// end after the turn.
#include <gtest/gtest.h>

#include <string>

#include "game/Behaviors/Charges/UnicornChargeBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// Every candidate scores 0.
class FlatUnicorn : public TUnicornChargeB {
 public:
  float GetChargeTargetScore(TKZEntity*) override { return 0.0f; }
};

class Unicorns : public BehaviorWorldFixture {
 protected:
  // The two distances are set far apart, 64 for choosing targets and 5 for counting a crowd, so
  // that a test can place a character inside one and outside the other.
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    own.maxRange = 64.0f;
    own.chargeStartDistance = 5.0f;
    self = PlaceKind(&selfKind, 20, 30);
    charge.resource = &own;
    charge.Reset(self);
  }
  // The list is replaced, not extended, so each call states exactly who is perceived and nobody
  // from an earlier call is counted.
  void Perceive(std::initializer_list<TCharacterE*> perceived) {
    self->interactionManager.partners.clear();
    for (TCharacterE* c : perceived) self->interactionManager.partners.push_back({TERef(c), 0});
  }
  TCharacterR selfKind, otherKind;
  TUnicornChargeBR own;
  TUnicornChargeB charge;
  TCharacterE* self = nullptr;
};

TEST_F(Unicorns, OnlyHostilesWithinTheStartDistanceMakeACrowd) {
  // One node is 0.5 m, well within the start distance of 5, so this hostile counts and 1 exceeds
  // the maximum of 0.
  TCharacterE* near = PlaceKind(&otherKind, 21, 30);
  own.maxEnemiesNearby = 0;
  Perceive({near});
  {
    testsupport::DebugCapture capture;
    EXPECT_FALSE(charge.IsApplicable()) << "one hostile over a maximum of 0";
    EXPECT_TRUE(capture.Contains(4, "1 enemies around - that's too many to start the charge behavior"));
  }
  own.maxEnemiesNearby = 1;
  EXPECT_TRUE(charge.IsApplicable()) << "as many as the maximum are not too many";
  // However many stand beyond the distance, none counts.
  std::initializer_list<TCharacterE*> far = {PlaceKind(&otherKind, 40, 30), PlaceKind(&otherKind, 40, 31),
                                             PlaceKind(&otherKind, 40, 32)};
  // Twenty nodes are 10 m, twice the start distance. Three hostiles would exceed the maximum of 1
  // if they counted, so the positive answer shows that distance removes them.
  Perceive(far);
  testsupport::DebugCapture capture;
  EXPECT_TRUE(charge.IsApplicable());
  EXPECT_TRUE(capture.Contains(4, "Only 0 enemies around - safe to start the charge behavior"));
}

TEST_F(Unicorns, TooManyValidTargetsKeepTheOldChoiceAndScoresOfZeroClearIt) {
  // Both stand about 10 m away, beyond the start distance of 5 but within the range of 64. The
  // count that stops this search is therefore one of valid targets, not of the crowd near the
  // character.
  TCharacterE* a = PlaceKind(&otherKind, 20, 50);
  TCharacterE* b = PlaceKind(&otherKind, 22, 50);
  own.maxEnemiesNearby = 1;
  Perceive({a, b});
  TMoveTarget target;
  // The character itself serves as a marker: no search would pick it, so finding it afterwards
  // proves that the target was not touched.
  SetMoveTargetEntity(self, &target);
  {
    testsupport::DebugCapture capture;
    charge.FindChargeTarget(&target);
    EXPECT_TRUE(capture.Contains(4, "2 enemies around - that's too many to continue with the charge behavior"));
  }
  EXPECT_EQ(target.entity.Get(), self) << "left as it was";

  // With room for five the two candidates pass the crowd check, and the outcome now depends on the
  // scores alone. All scores being 0 clears the marker, whereas giving up for a crowd kept it.
  own.maxEnemiesNearby = 5;
  FlatUnicorn flat;
  flat.resource = &own;
  flat.Reset(self);
  flat.FindChargeTarget(&target);
  EXPECT_EQ(target.entity.Get(), nullptr);
  charge.FindChargeTarget(&target);
  EXPECT_NE(target.entity.Get(), nullptr) << "a scoring candidate is chosen";
  // The target is a local holding an entity, so it is cleared before it goes out of scope.
  ClearMoveTarget(&target);
}

TEST_F(Unicorns, TerminateAfterChargeEndsAtTheTurnsEndWithoutCharging) {
  own.terminateAfterCharge = 1;
  // State and action id are set by hand, which lets the event be tested without running a real
  // turn. The id 12 is arbitrary; only its match with the event matters.
  charge.chargeState = TChargeB::kTurning;
  charge.actionId = 12;
  charge.HandleEvent({TCBehaviorEvent::kActionSucceeded, 11, nullptr});
  EXPECT_EQ(charge.chargeState, TChargeB::kTurning) << "another action's end";
  charge.HandleEvent({TCBehaviorEvent::kActionSucceeded, 12, nullptr});
  EXPECT_EQ(charge.chargeState, TChargeB::kTerminated);
  EXPECT_TRUE(charge.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(charge.phase, TCBehavior::kPhaseFailed);
  // The id is left at 0 here, not at the -1 that a charge's end leaves when it goes back to
  // searching.
  EXPECT_EQ(charge.actionId, 0);
}

// A charge's end while charging asks for the turn (none here: the search
// again); in any other state but the turn the end changes nothing.
TEST_F(Unicorns, TheChargesEndTurnsAndOtherStatesIgnoreIt) {
  // Each row gives the state before the event, then the state and action id expected after it. An
  // id still at 12 shows that the event was ignored, since handling it would have replaced the id.
  const struct {
    int32_t state;
    int32_t stateAfter;
    int32_t actionAfter;
  } cases[] = {{TChargeB::kCharging, TChargeB::kSearching, -1}, {TChargeB::kSearching, TChargeB::kSearching, 12},
               {TChargeB::kTerminated, TChargeB::kTerminated, 12}};
  for (const auto& c : cases) {
    charge.chargeState = c.state;
    charge.actionId = 12;
    charge.HandleEvent({TCBehaviorEvent::kActionSucceeded, 12, nullptr});
    EXPECT_EQ(charge.chargeState, c.stateAfter) << c.state;
    EXPECT_EQ(charge.actionId, c.actionAfter) << c.state;
  }
}

// Bound to a resource of another class, or to none, the maximum is the
// default 5.
TEST_F(Unicorns, WithoutItsOwnResourceTheMaximumIsFive) {
  // The plain resource has no such maximum, so the class must be checked before the field is read.
  // It is also a local, and the charge is bound to the fixture's resource again before the test
  // ends.
  TChargeBR plain;
  charge.resource = &plain;
  EXPECT_EQ(charge.MaxEnemiesNearby(), 5);
  charge.resource = nullptr;
  EXPECT_EQ(charge.MaxEnemiesNearby(), 5);
  charge.resource = &own;
  own.maxEnemiesNearby = 2;
  EXPECT_EQ(charge.MaxEnemiesNearby(), 2);
}

TEST(UnicornChargeResource, TheMaximumIsStoredUnclampedAsSixty) {
  // A negative maximum comes back as -3, so neither writing nor reading limits it. The fresh
  // object at the end shows that the default of 5 is untouched by this.
  TUnicornChargeBR r;
  r.maxEnemiesNearby = -3;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(r);
  TUnicornChargeBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(back.maxEnemiesNearby, -3);
  EXPECT_EQ(TUnicornChargeBR().maxEnemiesNearby, 5);
}

}  // namespace
