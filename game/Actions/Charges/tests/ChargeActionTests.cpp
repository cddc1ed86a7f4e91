// The charge action on the fixture grid: its phases with and without
// animations, the limited turn, the abort angle after the minimum time, a
// blocked first track, the editor's minimums, its stored fields and a move
// target that holds only a position.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Charges/ChargeActions.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "game/Actions/Charges/tests/ChargeTestSupport.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using namespace locomotiontest;
using testsupport::ArchiveChunk;

namespace {

// Fixture for one shared charge resource and as many characters as a test places. A test adds
// clips and sets fields first, then calls Make, which resolves the links and queues the action,
// then drives it with Tick. The listener and the recorder collect what happened, in order.
class Charging : public LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterActionClasses();
    kind.moveNodeRadius = 0;
    // The reference owns the resource; the plain pointer beside it is a shortcut that is valid as
    // long as the reference holds.
    chargeHeld.Adopt(new TCChargeAR);
    charge = chargeHeld.As<TCChargeAR>();
  }
  void TearDown() override {
    // The order matters: the recorder lets go first, then the actions are cleared off the
    // characters while the resource they use still has its links, and the base fixture goes last.
    recorder.Detach();
    for (TERef& ref : held) ref.As<TCharacterE>()->actionControl.Reset();
    charge->ReleaseLinks();
    LocomotionFixture::TearDown();
  }
  TCharacterE* Charger(int32_t x, int32_t z) {
    TCharacterE* c = Place(x, z);
    c->SetWorldTransform({c->worldTransform.position, {0.0f, 0.0f, 0.0f, 1.0f}}, true);  // facing +z
    recorder.Listen(c);
    return c;
  }
  // Builds a charge from the shared resource, fills its request and queues it; the action does not
  // start before the first Tick. The result of FillRequest goes to filled when a test asks for it.
  // The reference kept in actions lets a test read the phase after the character has dropped the
  // action.
  TCChargeAE* Make(TCharacterE* c, const TCLocation& target, int32_t* filled = nullptr) {
    charge->ResolveLinks(&kind, &clips.resources);
    actions.emplace_back();
    charge->CreateAction(actions.back());
    auto* action = actions.back().As<TCChargeAE>();
    TCChargeActionRequest request;
    request.target.entity = target.entity.Get();
    request.target.node = target.node;
    request.target.position = target.position;
    const int32_t result = action->FillRequest(MakeActionRequest(kActionRequestCharge, request));
    if (filled) *filled = result;
    c->actionListener = &ended;
    EXPECT_GE(c->actionControl.QueueAction(action, 1, 0x09), 0);
    return action;
  }
  // Fills in the entity alone, leaving node and position at their defaults.
  static TCLocation At(TKZEntity* entity) {
    TCLocation target;
    target.entity = entity;
    return target;
  }
  // Moves the character first, then advances its clock, then updates the action with the new time,
  // so the action sees the position already reached. The default step is about a thirtieth of a
  // second.
  void Tick(TCharacterE* c, int64_t elapsed = 33333) {
    UpdateCharacterMotion(c, elapsed);
    c->localTime += elapsed;
    c->actionControl.Update(&c->localTime, &elapsed);
  }
  static float Heading(TCharacterE* c) {
    TEVector3 f;
    QuaternionRotateVector(c->GetWorldTransform().rotation, TEVector3{0.0f, 0.0f, 1.0f}, &f);
    // Zero along +z and growing toward +x, so a character facing +x reads about 1.5708.
    return std::atan2(f.x, f.z);
  }
  // One list serves all characters of a test, so with several chargers only the order tells their
  // entries apart.
  struct Ended : TCActionListener {
    void OnActionEvent(TCharacterE*, const TCActionEvent& event) override { kinds.push_back(event.kind); }
    std::vector<int32_t> kinds;
  } ended;
  chargetest::EventRecorder recorder;
  chargetest::Clips clips;
  std::vector<TERef> actions;
  TERef chargeHeld;
  TCChargeAR* charge = nullptr;
};

// With no clips the phase is already kDone after the starting tick, yet the end is reported only
// by the next update. The recorder gets the stop event without a start event before it.
TEST_F(Charging, WithoutAnimationsStartGoesToDoneAndTheFirstUpdateEnds) {
  TCharacterE* c = Charger(10, 10);
  TCharacterE* victim = Place(10, 30);
  TCChargeAE* action = Make(c, At(victim));
  Tick(c);  // starts
  EXPECT_EQ(action->phase, TCChargeAE::kDone) << "no start-up, and no charge animation";
  EXPECT_TRUE(ended.kinds.empty());
  Tick(c);
  EXPECT_EQ(ended.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));
  EXPECT_EQ(recorder.events, (std::vector<int32_t>{kScriptEventChargeStopped}));
}

// A pack's fades outside the range saturate as the phases start their
// animations.
TEST_F(Charging, HostileFadesOfThePhasesSaturate) {
  clips.Add(&charge->startupAnimation, "[SYSTEM]START\\2", 100000);
  clips.Add(&charge->chargeAnimation, "[SYSTEM]RUN\\1", 1000000);
  int32_t row = 10;
  // One value far above any usable time, one that is not a number and one far below zero, each in
  // a grid row of its own (10, 20, 30).
  for (const float fade : {1e30f, std::numeric_limits<float>::quiet_NaN(), -1e30f}) {
    for (TKZAnimationLink* link : {&charge->startupAnimation, &charge->chargeAnimation}) {
      link->SetFadeIn(fade);
      link->SetFadeOut(fade);
    }
    TCharacterE* c = Charger(20, row);
    TCharacterE* victim = Place(40, row);
    row += 10;
    TCChargeAE* action = Make(c, At(victim));
    // Four ticks of 100000 are more than the start-up clip's 100000, so both animations have been
    // started by the time the phase is checked.
    for (int i = 0; i < 4; ++i) Tick(c, 100000);
    EXPECT_EQ(action->phase, TCChargeAE::kCharge) << fade;
    // The next pass changes the fades of the same shared links, so the running charge is cleared
    // first.
    c->actionControl.Reset();
  }
}

TEST_F(Charging, ASidewaysTargetTurnsAtMostTheTurnSpeedPerUpdate) {
  clips.Add(&charge->chargeAnimation, "[SYSTEM]RUN\\1", 1000000);
  // At 1 radian per second an update of 0.1 s may turn 0.1 radian. Ten updates give at most 1.0,
  // short of the 1.57 to the target, so the limit stays in force throughout.
  charge->maxTurnSpeed = 1.0f;
  // Larger than pi, so no heading error can reach it and break the charge.
  charge->abortAngle = 3.2f;
  TCharacterE* c = Charger(20, 20);
  TCharacterE* victim = Place(40, 20);  // to the side (+x)
  TCChargeAE* action = Make(c, At(victim));
  Tick(c, 1);  // starts: a first charge update of 1 microsecond
  ASSERT_EQ(action->phase, TCChargeAE::kCharge);
  float before = Heading(c);
  bool turned = false;
  for (int i = 0; i < 10; ++i) {
    Tick(c, 100000);
    const float now = Heading(c);
    EXPECT_LE(std::fabs(now - before), 0.1f + 1e-3f) << "update " << i;
    // Without this a charger that never turned would pass the limit check too.
    turned = turned || std::fabs(now - before) > 0.05f;
    before = now;
  }
  EXPECT_TRUE(turned) << "it steers toward the target";
  EXPECT_EQ(recorder.events, (std::vector<int32_t>{kScriptEventChargeStarted}));
}

TEST_F(Charging, ATargetBehindIsChasedUntilTheMinimumTimeThenTheChargeBreaks) {
  clips.Add(&charge->chargeAnimation, "[SYSTEM]RUN\\1", 1000000);
  // In the 0.6 s of this test the charger can turn just 0.06 radian of the half circle it needs,
  // so the target stays behind it.
  charge->maxTurnSpeed = 0.1f;
  charge->minChargeTime = 0.5f;
  TCharacterE* c = Charger(20, 30);
  TCharacterE* victim = Place(20, 10);  // behind (-z)
  TCChargeAE* action = Make(c, At(victim));
  Tick(c, 1);
  ASSERT_EQ(action->phase, TCChargeAE::kCharge);
  for (int i = 0; i < 5; ++i) Tick(c, 100000);
  EXPECT_EQ(action->phase, TCChargeAE::kCharge) << "0.5 s, not past the minimum: still chasing";
  // The sixth update brings the charge to about 0.6 s, past the minimum of 0.5.
  Tick(c, 100000);
  EXPECT_EQ(action->phase, TCChargeAE::kDone) << "past 0.5 s: a break without a slow-down animation";
  // The update that reached Done answers false: the stop follows at once.
  EXPECT_EQ(recorder.events,
            (std::vector<int32_t>{kScriptEventChargeStarted, kScriptEventChargeBreak, kScriptEventChargeStopped}));
  EXPECT_EQ(ended.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));
}

TEST_F(Charging, ABlockedFirstTrackCollidesWithinStartAndRaisesCollideTwice) {
  clips.Add(&charge->chargeAnimation, "[SYSTEM]RUN\\1", 1000000);
  clips.Add(&charge->collisionAnimation, "[SYSTEM]BUMP\\1", 400000);
  // Row 11 is directly in front of the charger in row 10, and five nodes of wall leave no way
  // round close by.
  for (int32_t x = 8; x <= 12; ++x) Wall(x, 11);  // a wall straight ahead
  MoveSystem().RebuildAllConnections();
  TCharacterE* c = Charger(10, 10);
  TCharacterE* victim = Place(10, 20);
  TCChargeAE* action = Make(c, At(victim));
  Tick(c, 1);
  EXPECT_EQ(action->phase, TCChargeAE::kCollision);
  // Both collisions come before the start event because they happen while the action is still
  // starting.
  EXPECT_EQ(recorder.events,
            (std::vector<int32_t>{kScriptEventCollide, kScriptEventCollide, kScriptEventChargeStarted}));
  // The timer holds the full length of the collision clip; five updates of 100000 then exceed its
  // 400000.
  EXPECT_EQ(action->phaseTimer, 400000);
  for (int i = 0; i < 5; ++i) Tick(c, 100000);
  EXPECT_EQ(ended.kinds, (std::vector<int32_t>{TCActionEvent::kEnded})) << "the collision animation ran out";
}

TEST_F(Charging, AMoveTargetWithOnlyAPositionIsChasedThereAndNoneFailsTheStart) {
  clips.Add(&charge->chargeAnimation, "[SYSTEM]RUN\\1", 1000000);
  // Allows 10 radians in an update of 0.1 s, so a single update is enough to face the position.
  charge->maxTurnSpeed = 100.0f;
  TCharacterE* c = Charger(20, 20);
  TCLocation point;
  // Same z as the charger and a larger x, hence the expected heading of a quarter turn.
  ASSERT_GE(Nodes().GetNodePosition({30, 20, kTerrain}, &point.position), 0);  // +x
  TCChargeAE* action = Make(c, point);
  Tick(c, 1);
  ASSERT_EQ(action->phase, TCChargeAE::kCharge);
  Tick(c, 100000);
  EXPECT_NEAR(Heading(c), 1.5707964f, 0.05f) << "it turned to the position";
  ASSERT_GT(c->moveTrack.Count(), 0);
  // The last point of the planned track lies further along +x than the character, so it is really
  // heading there and has not only turned.
  EXPECT_GT(c->moveTrack.Point(c->moveTrack.Count() - 1).position.x, c->worldTransform.position.x);

  TCLocation node;
  node.node = {20, 30, kTerrain};
  TCharacterE* other = Charger(40, 40);
  // Starts at -2 so that the 0 checked below can only come from FillRequest.
  int32_t filled = -2;
  Make(other, node, &filled);
  EXPECT_EQ(filled, 0);
  Tick(other, 1);
  EXPECT_EQ(other->actionControl.GetCurrentAction()->IsKindOf(TCChargeAE::kClassId), true);

  TCharacterE* third = Charger(40, 10);
  // Neither entity, node nor position: the request can still be queued, and the failure shows when
  // the action starts.
  Make(third, TCLocation{});
  Tick(third, 1);
  // The last entry is the one to check, since the list is shared with the two chargers before.
  EXPECT_EQ(ended.kinds.back(), TCActionEvent::kEnded) << "nothing to run at: the start fails";
  EXPECT_EQ(third->actionControl.GetCurrentAction(), nullptr);
}

TEST(ChargeResource, EditorMinimumsAndDefaults) {
  TCChargeAR charge;
  EXPECT_EQ(charge.significance, 2);
  struct Case {
    const char* name;
    float set, stored;
  };
  // Seven values below their minimum come back as the minimum; the last row sets the first
  // property again, to 7.5, and shows that a value above it is kept.
  const Case cases[] = {{"Charge Speed (m/s)", 0.0f, 0.1f},
                        {"Charge Animation Speed", -3.0f, 0.1f},
                        {"Acceleration (m/s2)", 0.05f, 0.1f},
                        {"Max Skim Angle (Radians)", -1.0f, 0.0f},
                        {"Max Turn Speed (Radians/Second)", -1.0f, 0.0f},
                        {"Abort Angle (Radians)", -0.5f, 0.0f},
                        {"Min Charge Time (sec)", -2.0f, 0.0f},
                        {"Charge Speed (m/s)", 7.5f, 7.5f}};
  for (const Case& c : cases) {
    ASSERT_TRUE(props::SetFloat(&charge, c.name, c.set)) << c.name;
    EXPECT_EQ(props::GetFloat(&charge, c.name), c.stored) << c.name;
  }
  // Not a number fails every ordering test, so a limit written as "less than the minimum" would
  // let it through.
  ASSERT_TRUE(props::SetFloat(&charge, "Min Charge Time (sec)", std::nanf("")));
  EXPECT_EQ(charge.minChargeTime, 0.0f) << "not a number: the minimum";
}

TEST(ChargeResource, StoredValuesAfterTheLinksWithoutField44) {
  TCChargeAR charge;
  // The one value changed from its default, so it can be recognised in field 46 and again after
  // reading.
  charge.maxTurnSpeed = 0.75f;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(charge);
  // Both ends of the range count, as the eight entries from 34 to 41 below show; so this also
  // checks that no field 50 is written. The other expected values were never set here, which shows
  // that defaults are stored as well.
  const auto values = testsupport::ArchiveEntriesBetween(bytes, 42, 50);
  const auto expected = testsupport::ArchiveEntries(ArchiveChunk()
                                                        .Float(42, 1.0f)
                                                        .Float(43, 5.0f)
                                                        .Float(45, 0.3926991f)
                                                        .Float(46, 0.75f)
                                                        .Float(47, 1.5707964f)
                                                        .Float(48, 5.0f)
                                                        .Float(49, 1.0f)
                                                        .Bytes());
  EXPECT_EQ(values, expected);
  const auto ids = testsupport::ArchiveEntriesBetween(bytes, 34, 41);
  ASSERT_EQ(ids.size(), 8u);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)].first, 34 + i);
  // A fresh object, so the 0.75 can only have come from the archive.
  TCChargeAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.maxTurnSpeed, 0.75f);
}

}  // namespace

namespace {

// The charge through the characters' own ticks: a charger runs at a target
// that walks away along the fixture grid until a wall stops the charge.
TEST_F(Charging, AChargeThroughTheCharactersTicksCollidesWithAWallAndReportsInOrder) {
  clips.Add(&charge->chargeAnimation, "[SYSTEM]RUN\\1", 1000000);
  charge->maxTurnSpeed = 1.0f;
  charge->chargeSpeed = 6.0f;
  // The wall spans x from 0 to 63, so the charger cannot get at the runner by going round it.
  for (int32_t x = 0; x <= 63; ++x) Wall(x, 40);
  MoveSystem().RebuildAllConnections();
  TCharacterE* c = Charger(20, 10);
  TCharacterE* runner = Place(22, 44);  // beyond the wall, running on
  TCDirectionMoveDescription away;
  away.direction = {0.0f, 0.0f, 1.0f};
  away.distance = 4.0f;
  ASSERT_GE(runner->StartDirectionMove(away), 0);
  TCChargeAE* action = Make(c, At(runner));
  // Both characters run on this one clock, and the runner is updated first, so the charger chases
  // its position of the same tick.
  int64_t time = c->localTime;
  // The limit of 200 updates is about 6.7 s, while 14.75 m at 6 m/s takes about 2.5 s; a charge
  // that never ends fails the check below instead of hanging the test.
  for (int i = 0; i < 200 && ended.kinds.empty(); ++i) {
    time += 33333;
    runner->Update(time, 33333);
    c->Update(time, 33333);
  }
  ASSERT_EQ(ended.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));
  EXPECT_EQ(action->phase, TCChargeAE::kDone);
  // It ran from 5.25 m up to the wall at 20 m and collided there.
  EXPECT_GT(c->GetWorldTransform().position.z, 18.5f);
  // Staying under 20 shows that the wall stopped the charger and was not passed.
  EXPECT_LT(c->GetWorldTransform().position.z, 20.0f);
  // A collision in mid-run is reported once and after the start event, unlike the blocked first
  // track, which reports it twice and before.
  EXPECT_EQ(recorder.events, (std::vector<int32_t>{kScriptEventChargeStarted, kScriptEventCollide,
                                                   kScriptEventChargeStopped}));
}

}  // namespace
