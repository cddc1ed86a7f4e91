// The sweep command: the resource's clamped angles and stored fields, the
// variant chosen by the destination's relative angle and distance, turning
// and the point-at deformations while the sweep is live, and its end.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Math/EMath.h"
#include "game/Actions/Creatures/SweepActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

// A wrong property name makes the call return false, so a misspelling fails here by name and not
// later as a puzzling value.
void SetFloat(TEObject& object, const char* name, float value) {
  EXPECT_TRUE(props::SetFloat(&object, name, value)) << name;
}

TEST(SweepResource, AnglesStayOrderedWithinPiAndTheStoredFields) {
  TCSweepCommandAR sweep;
  EXPECT_EQ(sweep.significance, 1);
  EXPECT_EQ(sweep.turnSpeed, 1.0f);
  // Each setter clamps against pi and against the other angle as it stands at that moment, so the
  // order of these calls decides the results. Widening both ends first leaves room for the
  // narrower values that follow.
  SetFloat(sweep, "Maximum Angle", 5.0f);
  EXPECT_FLOAT_EQ(sweep.maximumAngle, kPi) << "at most pi";
  SetFloat(sweep, "Minimum Angle", -7.0f);
  EXPECT_FLOAT_EQ(sweep.minimumAngle, -kPi);
  SetFloat(sweep, "Maximum Angle", 0.5f);
  SetFloat(sweep, "Minimum Angle", 1.0f);
  EXPECT_EQ(sweep.minimumAngle, 0.5f) << "a minimum above the maximum stores the maximum";
  // The minimum is 0.5 by now, so asking for 0.2 stores 0.5. The angle being set gives way; the
  // other one is not moved.
  SetFloat(sweep, "Maximum Angle", 0.2f);
  EXPECT_EQ(sweep.maximumAngle, 0.5f) << "not below the minimum";
  SetFloat(sweep, "Turn Speed", -1.0f);
  SetFloat(sweep, "Minimum Distance", -3.0f);
  EXPECT_EQ(sweep.turnSpeed, 0.0f);
  EXPECT_EQ(sweep.minimumDistance, 0.0f);

  // Ids 43 to 46 hold minimum angle, maximum angle, turn speed and minimum distance, as the checks
  // after reading show.
  const ArchiveChunk form =
      ArchiveChunk().Float(43, -0.5f).Float(44, 1.5f).Float(45, 2.0f).Float(46, 3.0f);
  TCSweepCommandAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, form.Bytes()));
  EXPECT_EQ(read.minimumAngle, -0.5f);
  EXPECT_EQ(read.maximumAngle, 1.5f);
  EXPECT_EQ(read.turnSpeed, 2.0f);
  EXPECT_EQ(read.minimumDistance, 3.0f);
  // The written archive holds further fields besides these four, so each expected entry is
  // searched for by id and bytes instead of comparing the whole lists.
  const auto written = testsupport::ArchiveEntries(testsupport::WriteArchive(read));
  for (const auto& entry : testsupport::ArchiveEntries(form.Bytes())) {
    bool same = false;
    for (const auto& mine : written) same = same || (mine.first == entry.first && mine.second == entry.second);
    EXPECT_TRUE(same) << "field " << entry.first;
  }
  bool links = false;
  for (const auto& mine : written) links = links || mine.first == 41 || mine.first == 42;
  EXPECT_TRUE(links) << "the deformation links are stored";
  // An archive without fields still reads successfully and leaves the constructor's values in
  // place, here a turn speed of 1.
  TCSweepCommandAR empty;
  ASSERT_TRUE(testsupport::ReadArchive(empty, ArchiveChunk().Bytes()));
  EXPECT_EQ(empty.turnSpeed, 1.0f);
  const std::vector<uint8_t> bytes = form.Bytes();
  // Every prefix from 0 bytes up is read, so cuts also fall inside a header or a value. Only
  // returning from the read counts; its result is not looked at.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCSweepCommandAR cutSweep;
    testsupport::ReadArchive(cutSweep, bytes.data(), cut);
  }
}

TEST(SweepResource, RelativeAngleLiesInMinusPiToPiWithBehindAsPi) {
  const TEQuaternion ahead = {0.0f, 0.0f, 0.0f, 1.0f};  // facing +z
  EXPECT_EQ(TCSweepCommandAE::RelativeAngle({0.0f, 0.0f, 4.0f}, ahead), 0.0f);
  // The sign matters for choosing a variant: a range of 3 to pi contains pi but not -pi, so a
  // destination straight behind would otherwise miss it.
  EXPECT_EQ(TCSweepCommandAE::RelativeAngle({0.0f, 0.0f, -4.0f}, ahead), kPi) << "pi, not -pi";
  EXPECT_NEAR(TCSweepCommandAE::RelativeAngle({-3.0f, 0.0f, 0.0f}, ahead), kPi / 2.0f, 1e-6f);
  EXPECT_NEAR(TCSweepCommandAE::RelativeAngle({3.0f, 0.0f, 0.0f}, ahead), -kPi / 2.0f, 1e-6f);
}

class Sweeps : public bodytest::BodyWorld {
 protected:
  void SetUp() override {
    BodyWorld::SetUp();
    c = Stand(20, 20);
    c->actionListener = &events;
  }
  // The fields are written directly, past the clamping setters, so callers have to pass an ordered
  // range. Variants enter the action list in the order of the calls, which decides ties.
  TCSweepCommandAR* AddVariant(float minimum, float maximum, float distance = 0.0f, float turn = 1.0f) {
    auto* sweep = AddAction<TCSweepCommandAR>(TCSweepCommandAR::kClassId);
    sweep->minimumAngle = minimum;
    sweep->maximumAngle = maximum;
    sweep->minimumDistance = distance;
    sweep->turnSpeed = turn;
    Link(sweep->animation, "[SYSTEM]SWING\\1");
    return sweep;
  }
  // Call this once the variants and their deformation indices are set, because it resolves what
  // the fields hold at that moment. The cast skips actions of other classes in the list.
  void Resolve() {
    for (int32_t i = 0; i < kind()->actionList.GetCount(); ++i)
      if (auto* sweep = dynamic_cast<TCSweepCommandAR*>(kind()->actionList.GetItem(i)))
        sweep->ResolveLinks(kind(), &resources);
  }
  // The destination `ahead` metres before the character and `side` metres
  // toward -x (positive relative angles), on the terrain.
  void Aim(float ahead, float side) {
    // Aim(1, 6) puts the target 1 m along +z and 6 m toward -x, a relative angle of about 1.41 for
    // a character facing +z. The sweep value of 1 marks the sweep as live; setting it to 0 later
    // ends it.
    const TEVector3 at = c->GetWorldTransform().position;
    destination.layer = bodytest::kTerrain;
    destination.local = {at.x - side, at.y, at.z + ahead};
    destination.sweep = 1.0f;
  }
  // Null can mean that no action is running or that the current one is not a sweep.
  TCSweepCommandAE* Current() { return dynamic_cast<TCSweepCommandAE*>(c->actionControl.GetCurrentAction()); }
  TCharacterE* c = nullptr;
  TCSweepDestination destination;
  struct Events : TCActionListener {
    void OnActionEvent(TCharacterE*, const TCActionEvent& event) override { kinds.push_back(event.kind); }
    std::vector<int32_t> kinds;
  } events;
};

TEST_F(Sweeps, TheVariantIsTheClosestCentreAndTheFirstListedOnTies) {
  // A variant fits when the angle lies in its range and the distance reaches its minimum. Among
  // those that fit, the centre nearest the angle wins: for angle 0 the ranges 0 to 1.5 and -0.5 to
  // 0.5 have centres 0.75 and 0, so the second is chosen.
  struct {
    float ranges[2][2];
    float ahead, side;
    int32_t chosen;  // -1: none fits
  } const cases[] = {
      {{{0.0f, 1.5f}, {-0.5f, 0.5f}}, 5.0f, 0.0f, 1},             // straight ahead: centre 0 over 0.75
      {{{-1.0f, 0.0f}, {0.0f, 1.0f}}, 5.0f, 0.0f, 0},             // equal centres: the first listed
      {{{-1.0f, 1.0f}, {3.0f, kPi}}, -5.0f, 0.0f, 1},             // behind: only a maximum of pi
      {{{-1.0f, 1.0f}, {-1.0f, 1.0f}}, 1.0f, 0.0f, -1},           // closer than 2 m for both
  };
  for (const auto& t : cases) {
    // The list is emptied for each case, since variants of an earlier case would still compete.
    kind()->actionList.SetCount(0);
    TCSweepCommandAR* variants[2];
    for (int i = 0; i < 2; ++i) variants[i] = AddVariant(t.ranges[i][0], t.ranges[i][1], 2.0f);
    const float angle = TCSweepCommandAE::RelativeAngle({-t.side, 0.0f, t.ahead}, {0.0f, 0.0f, 0.0f, 1.0f});
    const float distance = std::sqrt(t.ahead * t.ahead + t.side * t.side);
    TCSweepCommandAR* found = FindSweepCommandResource(c, angle, distance);
    EXPECT_EQ(found, t.chosen < 0 ? nullptr : variants[t.chosen]) << t.ahead << " " << t.ranges[0][0];
  }
}

TEST_F(Sweeps, TheSweepTurnsAimsBothDeformationsAndEndsWithTheSweep) {
  // The two indices set below refer to this list of configurations, so it needs its entry before
  // Resolve runs.
  TERef configuration;
  configuration.Adopt(new TPointAtConfiguration);
  kind()->deformationConfigs.Add(configuration.Get());
  TCSweepCommandAR* left = AddVariant(0.2f, kPi, 0.0f, 2.0f);
  left->sweepAt.index = 0;
  left->lookAt.index = 0;
  TCSweepCommandAR* ahead = AddVariant(-0.2f, 0.2f, 0.0f, 0.0f);
  Resolve();
  Aim(6.0f, 0.0f);
  ASSERT_GE(c->StartSweepCommand(MakeActionRequest(0, destination)), 0);
  const float heading = QuaternionHeading(c->GetLayerTransform().rotation);
  // The short step starts the action, and the longer one gives it time to pick its variant and to
  // turn, if it were going to.
  Step(1);
  Step(100000);
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(Current()->resource, ahead);
  EXPECT_EQ(QuaternionHeading(c->GetLayerTransform().rotation), heading) << "turn speed 0 keeps the facing";
  EXPECT_EQ(c->mixer.deformations.GetCount(), 0) << "this variant names no deformation";

  // The command is not started again. The running action follows the fixture's destination, so
  // moving the target changes the variant: about 1.41 lies outside -0.2 to 0.2 but inside 0.2 to
  // pi.
  Aim(1.0f, 6.0f);  // well to the side of positive angles
  Step(100000);
  ASSERT_EQ(Current()->resource, left);
  // Both links name configuration 0, yet two deformations appear: sweeping and looking each get
  // their own.
  ASSERT_EQ(c->mixer.deformations.GetCount(), 2);
  auto* point = Current()->pointAt.As<TDeformation>();
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->targetPoint.x, destination.local.x) << "aimed at the destination";
  EXPECT_EQ(point->targetMode, TDeformation::kTargetPoint);
  Step(100000);
  // The margin of 0.05 keeps rounding from passing as a turn.
  EXPECT_GT(QuaternionHeading(c->GetLayerTransform().rotation), heading + 0.05f) << "turning toward it";

  destination.sweep = 0.0f;  // the sweep is over
  Step(33333);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(c->mixer.deformations.GetCount(), 0) << "both deformations leave the mixer";
}

TEST_F(Sweeps, NoFittingVariantOrTheStopSweepEndsIt) {
  AddVariant(-1.0f, 1.0f, 3.0f);
  Resolve();
  Aim(2.0f, 0.0f);  // closer than every minimum distance
  // Starting succeeds although no variant fits. The choice is made once the action runs, so the
  // caller learns of it from the end event and not from the return value.
  ASSERT_GE(c->StartSweepCommand(MakeActionRequest(0, destination)), 0);
  Step(1);
  Step(33333);
  EXPECT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(Current(), nullptr);

  // At 5 m the minimum of 3 m is met, so this sweep stays alive until it is stopped.
  Aim(5.0f, 0.0f);
  ASSERT_GE(c->StartSweepCommand(MakeActionRequest(0, destination)), 0);
  Step(1);
  Step(33333);
  ASSERT_NE(Current(), nullptr);
  // The stop takes effect in the next step, not within the call. The event count runs on through
  // the test, so each ended sweep adds one.
  c->StopSweepCommand();
  Step(33333);
  EXPECT_EQ(events.kinds.size(), 2u);
  EXPECT_EQ(Current(), nullptr);

  // The target from the last Aim still fits the variant, so the hold flag is what ends this sweep.
  destination.hold = 1;
  ASSERT_GE(c->StartSweepCommand(MakeActionRequest(0, destination)), 0);
  Step(1);
  Step(33333);
  EXPECT_EQ(events.kinds.size(), 3u) << "a held sweep ends";
}

}  // namespace
