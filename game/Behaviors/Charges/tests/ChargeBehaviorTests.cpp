// The older charge on characters in a world: whom it picks and how it
// scores them, the turn's limits, the end after a charge, its stop and its
// lines on the "Charge" channel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "game/Behaviors/Charges/ChargeBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Items/Mounting.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace chargetest {

using behaviorworld::BehaviorWorldFixture;

// Checks the older charge on characters placed in a test world, where one cell is half a metre.
// The fixture has the resource make the behaviour, and the tests list whom the charger perceives
// and then call the search, the turn or the event handler directly, often setting the charge state
// by hand to skip the movement between. The shared resource can be changed within a test, but
// Reset must follow a change of range, because that is when the range is drawn. The last checks
// cover the stored fields, their defaults and the editor order.
class Charges : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    own.maxRange = 64.0f;
    // No deviation makes the drawn range exactly 64 m, so the scores can be worked out by hand.
    own.maxRangeDeviation = 0.0f;
    own.chargeStartDistance = 2.0f;
    self = PlaceKind(&selfKind, 20, 30);
    Face(0.0f);
    own.CreateBehavior(made);
    charge = made.As<TChargeB>();
    // The resource goes in before Reset, which draws the charge range from it.
    charge->resource = &own;
    charge->Reset(self);
  }
  void TearDown() override {
    // made holds the behaviour and charge merely points into it. It is let go before the world,
    // since the behaviour refers to a character there.
    made = nullptr;
    BehaviorWorldFixture::TearDown();
  }
  // Turns the character about the vertical axis; 0 faces +z.
  void Face(float angle) { QuaternionRotationY(&self->worldTransform.rotation, angle); }
  void Perceive(std::initializer_list<TCharacterE*> perceived) {
    // Replaces the earlier list and does not add to it, so an empty call means that nobody is
    // perceived.
    self->interactionManager.partners.clear();
    for (TCharacterE* c : perceived) self->interactionManager.partners.push_back({TERef(c), 0});
  }
  TKZEntity* Found() {
    TMoveTarget found;
    charge->FindChargeTarget(&found);
    auto* entity = found.entity.As<TKZEntity>();
    // The target is cleared before returning; the bare pointer stays good because the world still
    // holds the character. It is null when nobody was chosen.
    ClearMoveTarget(&found);
    return entity;
  }

  TCharacterR selfKind, otherKind, namedKind;  // outlive the world's characters
  TChargeBR own;
  TCharacterE* self = nullptr;
  TERef made;
  TChargeB* charge = nullptr;
};

TEST_F(Charges, AheadScoresPointEightBehindPointFourPlusTheDistancePart) {
  auto* ahead = PlaceKind(&otherKind, 20, 60);   // 15 m ahead
  auto* behind = PlaceKind(&otherKind, 20, 0);   // 15 m behind
  // Works out to 15 / 64 * 0.2 = 0.046875, so the one ahead scores about 0.847 and the one behind
  // about 0.447. This part grows with distance, but its weight of 0.2 cannot outdo the 0.4 that
  // facing gives.
  const float distancePart = (1.0f - (64.0f - 15.0f) / 64.0f) * 0.2f;
  EXPECT_NEAR(charge->GetAngleToTarget(ahead), 0.0f, 1e-3f);
  EXPECT_NEAR(charge->GetAngleToTarget(behind), 3.1415927f, 1e-3f);
  EXPECT_NEAR(charge->GetChargeTargetScore(ahead), 0.8f + distancePart, 1e-4f);
  EXPECT_NEAR(charge->GetChargeTargetScore(behind), 0.4f + distancePart, 1e-4f);
  // Abeam in front is below π/2, abeam behind close to 3π/2.
  auto* side = PlaceKind(&otherKind, 50, 31);
  EXPECT_LT(charge->GetAngleToTarget(side), 1.5707964f);
  auto* sideBehind = PlaceKind(&otherKind, 50, 29);
  EXPECT_GT(charge->GetAngleToTarget(sideBehind), 4.5f);
  // The worse candidate is listed first, so the choice must come from the score and not from the
  // order.
  Perceive({behind, ahead});
  EXPECT_EQ(Found(), ahead);
  // Farther than this run's range: nothing.
  charge->chargeRange = 10.0f;
  // 15 m lies beyond a range of 10 m. A score of 0 means not eligible, so the search finds nobody
  // rather than the best of the rest.
  EXPECT_EQ(charge->GetChargeTargetScore(ahead), 0.0f);
  EXPECT_EQ(Found(), nullptr);
}

// A resource made new has a range of 0: every candidate scores 0, even
// one standing on the charger (no division by the zero range).
TEST_F(Charges, ARangeOfZeroOrLessScoresEveryCandidateZero) {
  TChargeBR fresh;
  EXPECT_EQ(fresh.maxRange, 0.0f);
  charge->resource = &fresh;
  charge->Reset(self);
  ASSERT_EQ(charge->chargeRange, 0.0f);
  // On the charger's own cell, so both the distance and the range are 0.
  auto* onTop = PlaceKind(&otherKind, 20, 30);
  auto* ahead = PlaceKind(&otherKind, 20, 40);
  // A range below zero can really be drawn: a maximum of 0 with a deviation of 5 reaches down to
  // -2.5.
  for (const float range : {0.0f, -3.0f}) {
    charge->chargeRange = range;
    EXPECT_EQ(charge->GetChargeTargetScore(onTop), 0.0f) << range;
    EXPECT_EQ(charge->GetChargeTargetScore(ahead), 0.0f) << range;
  }
}

TEST_F(Charges, CandidatesCloserThanTheStartDistanceAreNeverPicked) {
  own.chargeStartDistance = 5.0f;
  auto* close = PlaceKind(&otherKind, 20, 38);  // 4 m
  auto* far = PlaceKind(&otherKind, 20, 50);    // 10 m
  // 8 cells are 4 m, inside the start distance of 5 m, while 20 cells are 10 m.
  EXPECT_FALSE(charge->IsValidChargeTarget(close));
  EXPECT_TRUE(charge->IsValidChargeTarget(far));
  Perceive({close, far});
  EXPECT_EQ(Found(), far);
  Perceive({close});
  EXPECT_EQ(Found(), nullptr);
  far->lifeTracker.life = 0.0f;
  EXPECT_FALSE(charge->IsValidChargeTarget(far)) << "dead";
  // A finished charge searches no more.
  far->lifeTracker.life = 10.0f;
  Perceive({far});
  // A valid target is perceived at this point, so only the finished flag can keep Update from
  // taking it; with the flag gone the same call does.
  charge->flags |= TCBehavior::kFlagFinished;
  charge->Update(0, 33333);
  EXPECT_EQ(charge->chargeTarget.entity.Get(), nullptr);
  charge->flags = 0;
  charge->Update(0, 33333);
  EXPECT_EQ(charge->chargeTarget.entity.Get(), far);
  charge->Stop();
  Perceive({close});
  // Without this the target found above would still be held, and Start would not begin with empty
  // hands.
  ClearMoveTarget(&charge->chargeTarget);
  // Nobody to charge: the start still answers 0 and the behaviour fails.
  EXPECT_EQ(charge->Start(self), 0);
  // The failure has to be read from the phase, as the return value does not tell it. The state
  // stays at searching because no turn was begun.
  EXPECT_EQ(charge->phase, TCBehavior::kPhaseFailed);
  EXPECT_EQ(charge->chargeState, TChargeB::kSearching);
}

TEST_F(Charges, TheTurnGivesUpOnlyPastItsMaximumAngle) {
  auto* behind = PlaceKind(&otherKind, 20, 0);
  Perceive({behind});
  struct Case {
    float maxAngle;
    bool charges;
  };
  // The character turns 0.2 and then 0.4 rad while its target is still behind. A maximum of 0 is
  // passed at once and the charge starts without facing the target; 0.5 is not reached; -1 sets no
  // limit.
  for (const Case& c : {Case{-1.0f, false}, Case{0.0f, true}, Case{0.5f, false}}) {
    own.maxTurnAngle = c.maxAngle;
    Face(0.0f);
    charge->Reset(self);
    charge->Start(self);
    ASSERT_EQ(charge->chargeState, TChargeB::kTurning) << c.maxAngle;
    // The first turn is made by movement, whereas the turn after a charge uses an action.
    ASSERT_EQ(charge->turningByMovement, 1);
    bool charged = false;
    for (int32_t step = 1; step <= 2 && !charged; ++step) {
      // Turned after Start, so the angle is measured from the way the character faced when the
      // turn began.
      Face(0.2f * static_cast<float>(step));
      charged = charge->UpdateTurn();
    }
    EXPECT_EQ(charged, c.charges) << c.maxAngle;
    charge->Stop();
  }
  // Facing the target at once starts the charge.
  auto* ahead = PlaceKind(&otherKind, 20, 60);
  Perceive({ahead});
  own.maxTurnAngle = -1.0f;
  Face(0.0f);
  charge->Reset(self);
  charge->Start(self);
  // With no limit on the turn, it can only be the facing that starts the charge here.
  EXPECT_TRUE(charge->UpdateTurn());
  charge->Stop();
}

TEST_F(Charges, TerminateAfterChargeEndsAfterOneCharge) {
  auto* ahead = PlaceKind(&otherKind, 20, 60);
  Perceive({ahead});
  for (const uint8_t terminate : {uint8_t{1}, uint8_t{0}}) {
    own.terminateAfterCharge = terminate;
    charge->Reset(self);
    charge->Start(self);
    charge->chargeState = TChargeB::kCharging;  // its charge action runs
    // Set by hand, so that the event for 8 is foreign and the one for 9 is the charge's own end.
    charge->actionId = 9;
    charge->HandleEvent({TCBehaviorEvent::kActionSucceeded, 8, nullptr});
    EXPECT_EQ(charge->chargeState, TChargeB::kCharging) << "another action's end";
    charge->HandleEvent({TCBehaviorEvent::kActionSucceeded, 9, nullptr});
    if (terminate) {
      EXPECT_EQ(charge->chargeState, TChargeB::kTerminated);
      EXPECT_NE(charge->flags & TCBehavior::kFlagFinished, 0u);
      // Ends in the failed phase even though the charge action succeeded; the phase alone does not
      // tell how the charge went.
      EXPECT_EQ(charge->phase, TCBehavior::kPhaseFailed);
    } else {
      EXPECT_EQ(charge->flags & TCBehavior::kFlagFinished, 0u) << "turns to charge again";
      EXPECT_NE(charge->chargeState, TChargeB::kTerminated);
      EXPECT_EQ(charge->turningByMovement, 0) << "by a turn action this time";
    }
    charge->Stop();
  }
  EXPECT_EQ(charge->GetIdlePriority(), 64);
  charge->chargeState = TChargeB::kCharging;
  EXPECT_EQ(charge->GetRunningPriority(), 80);
}

// The stop raises event 18 once, even when the charge's end arrives while
// it stops (here from the deactivation script) and the stop runs again.
TEST_F(Charges, TheStopRaisesEighteenOnceEvenWhenTheChargeEndsInsideIt) {
  selfKind.globalOnEventScript.name = "global";
  // 11 is the length of the chunk's text. The names given to the scripts are how onRun tells the
  // two apart.
  ASSERT_TRUE(selfKind.globalOnEventScript.SetChunk("return true", 11));
  own.onEndScript.name = "end";
  ASSERT_TRUE(own.onEndScript.SetChunk("return true", 11));
  auto* ahead = PlaceKind(&otherKind, 20, 60);
  Perceive({ahead});
  std::vector<int32_t> raised;
  int32_t ends = 0;
  world.Scripts()->onRun = [&](const std::string& name) {
    if (name == "global") raised.push_back(world.Scripts()->GetEvent());
    // The counter lets the nested event and Stop happen on the first run alone; otherwise a Stop
    // that ran the script again would go ever deeper.
    if (name == "end" && ends++ == 0) {
      charge->HandleEvent({TCBehaviorEvent::kActionSucceeded, charge->actionId, nullptr});
      charge->Stop();
    }
  };
  charge->Start(self);
  charge->chargeState = TChargeB::kCharging;
  charge->actionId = 9;
  charge->Stop();
  // Counting the one inside the script, this is at least the third Stop, yet event 18 may appear
  // just once in the list.
  charge->Stop();
  // The function holds references to raised and ends, which are gone when the test returns, while
  // TearDown may still run scripts.
  world.Scripts()->onRun = nullptr;
  EXPECT_EQ(raised, std::vector<int32_t>{18});
  EXPECT_EQ(charge->hostilityLink.target.Get(), nullptr);
}

TEST_F(Charges, ItsProgressGoesToTheChargeChannelInOrderAndNamesAreNoFormat) {
  auto* first = PlaceKind(&otherKind, 20, 60);
  // If the name were used as a format, %s would read an argument that was never passed and %n
  // would write through one.
  namedKind.SetName("Ogre %s%n");
  auto* named = PlaceKind(&namedKind, 20, 58);
  testsupport::DebugCapture capture;
  Perceive({named});
  charge->Start(self);
  charge->RequestStop(nullptr);
  EXPECT_EQ(charge->chargeState, TChargeB::kTerminated);
  charge->Stop();
  // The target changes from the named one to another.
  SetMoveTargetEntity(named, &charge->chargeTarget);
  Perceive({first});
  TMoveTarget other;
  charge->FindChargeTarget(&other);
  ClearMoveTarget(&other);
  Perceive({});
  // This character's kind was never named, so its line ends after the colon.
  SetMoveTargetEntity(first, &charge->chargeTarget);
  charge->FindChargeTarget(&other);
  ClearMoveTarget(&charge->chargeTarget);
  Perceive({first});
  charge->FindChargeTarget(&other);
  ClearMoveTarget(&other);
  std::vector<std::string> lines;
  // Keeps messages with either of two words, so unrelated output does not upset the comparison of
  // order.
  for (const std::string& m : capture.Messages())
    if (m.find("Behavior") != std::string::npos || m.find("target") != std::string::npos) lines.push_back(m);
  const std::vector<std::string> expected = {
      "3:Behavior: Start turn!", "3:Behavior: Terminate!", "3:Different target: Ogre %s%n",
      "3:Different target: ",    "3:No valid target",
  };
  EXPECT_EQ(lines, expected);
}

TEST(ChargeResource, TheStoredFieldsTheirReadDefaultsAndTheEditorOrder) {
  RegisterBehaviorClassTable(nullptr);
  using testsupport::ArchiveChunk;
  // A resource made new and one read from an archive without these fields differ: the first has a
  // range of 0, the second 64 with a deviation of 5.
  TChargeBR made;
  EXPECT_EQ(made.maxRange, 0.0f) << "made with 0";
  EXPECT_EQ(made.maxRangeDeviation, 0.0f);
  TChargeBR bare;
  // Holds nothing but an empty chunk 16, so the other fields have to come from their read
  // defaults.
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Chunk(16, ArchiveChunk()).Bytes()));
  EXPECT_EQ(bare.maxRange, 64.0f) << "read with 64";
  EXPECT_EQ(bare.maxRangeDeviation, 5.0f);
  EXPECT_EQ(bare.chargeStartDistance, 15.0f);
  EXPECT_EQ(bare.spawnSweepTasks, 1);
  EXPECT_EQ(bare.maxTurnAngle, -1.0f);
  EXPECT_EQ(bare.startAngle, 0.1f);
  TChargeBR read;
  // The values differ from the read defaults checked above, so a field that was skipped or read
  // under a wrong id would show.
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk()
                                                 .Chunk(16, ArchiveChunk())
                                                 .Float(30, 40.0f)
                                                 .Float(31, 2.0f)
                                                 .Float(41, 8.0f)
                                                 .Byte(42, 1)
                                                 .Chunk(43, ArchiveChunk().Int(20, 3))
                                                 .Byte(44, 0)
                                                 .Float(45, 0.5f)
                                                 .Byte(46, 0)
                                                 .Float(47, 0.25f)
                                                 .Bytes()));
  EXPECT_EQ(read.maxRange, 40.0f);
  EXPECT_EQ(read.maxRangeDeviation, 2.0f);
  EXPECT_EQ(read.chargeStartDistance, 8.0f);
  EXPECT_EQ(read.terminateAfterCharge, 1);
  EXPECT_EQ(read.action.actionId, 3);
  EXPECT_EQ(read.spawnSweepTasks, 0);
  EXPECT_EQ(read.maxTurnAngle, 0.5f);
  EXPECT_EQ(read.attackImmuneTargets, 0);
  EXPECT_EQ(read.startAngle, 0.25f);
  TChargeBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(read)));
  EXPECT_EQ(back.action.actionId, 3);
  EXPECT_EQ(back.maxRange, 40.0f);
  TEPropertyInfoList list;
  EnumerateObjectProperties(&read, &list);
  const int32_t first = list.IndexOf("Charge start distance");
  ASSERT_GE(first, 0);
  const char* const order[] = {"Charge start distance", "Terminate after charge", "Action",
                               "Spawn sweep tasks while charging", "MaxRange (m)", "dMaxRange (+-)",
                               "Max angle to turn", "Attack Immune Targets", "Start Angle"};
  // The editor order is not the order of the stored ids: the maximum range has id 30 but comes
  // fifth. Counting from the first entry leaves room for whatever is listed before it.
  for (int32_t i = 0; i < 9; ++i) {
    ASSERT_LT(first + i, list.count);
    EXPECT_STREQ(list.items[first + i].name, order[i]);
  }
}

// The range is drawn from the simulation's generator: the same seed, the
// same range, within half the deviation about "MaxRange (m)".
TEST_F(Charges, TheRangeIsDrawnFromTheSimulationsGenerator) {
  // Half of 10 is 5, so the draws lie between 64 - 5 = 59 and 64 + 5 = 69.
  own.maxRangeDeviation = 10.0f;
  std::vector<float> first;
  for (int32_t pass = 0; pass < 2; ++pass) {
    // Seeded again for the second pass, so its six draws must repeat the first six exactly. A draw
    // from another source would break the match.
    SeedRandom(4);
    for (size_t i = 0; i < 6; ++i) {
      charge->Reset(self);
      EXPECT_GE(charge->chargeRange, 59.0f);
      EXPECT_LE(charge->chargeRange, 69.0f);
      if (pass == 0)
        first.push_back(charge->chargeRange);
      else
        EXPECT_EQ(charge->chargeRange, first[i]) << i;
    }
  }
  // Guards against a range that never varies, which would pass the checks above as well.
  EXPECT_NE(first.front(), first.back());
}

}  // namespace chargetest
