// Creature actions: transitions and side steps over the grid,
// hovers and flight dashes setting the pose directly, and the attack-move
// states; their resources' setters and stored forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/Actions/Creatures/AttackMoveActions.h"
#include "game/Actions/Creatures/HoverActions.h"
#include "game/Actions/Movement/TransitionActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "kz/Grid/tests/MoveGrid.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

// Queues creature actions on a character and steps the world by hand, then compares its pose, the
// action's phase times and the recorded events with values worked out from the request.
// CreatureMoves::Begin is the common path: create from the resource, fill from the request, queue,
// and then the test's own steps start and advance the action. A refusal can therefore show in two
// places: a negative queue number when the fill fails, or an event when the start does. The
// resource tests need no world; they check that setters keep paired values in order and which
// fields are stored.
class CreatureMoveActionEvents : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE* character, const TCActionEvent& event) override {
    kinds.push_back(event.kind);
    times.push_back(character->localTime);
  }
  std::vector<int32_t> kinds;
  std::vector<int64_t> times;
};

// Distance in the ground plane; y is left out, so a difference in height doesn't count.
float Ground(const TEVector3& a, const TEVector3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

// Lists the ids in stored order with both bounds included, so comparing the result checks the
// order of the fields as well as their presence.
std::vector<int32_t> StoredIds(TEObject& object, int32_t low, int32_t high) {
  std::vector<int32_t> ids;
  for (const auto& e : testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(object), low, high))
    ids.push_back(e.first);
  return ids;
}

class CreatureMoves : public bodytest::BodyWorld {
 protected:
  // Made from the resource, filled when a record is given, queued (2, 0).
  template <class T>
  T* Begin(TCActionR* from, const TCActionRequest* request = nullptr, int32_t* queued = nullptr) {
    // The listener is attached on each call, so a test need not do it before its first action.
    Character()->actionListener = &events;
    TERef made;
    EXPECT_GE(from->CreateAction(made), 0);
    auto* action = made.As<T>();
    // Keeps the action alive for the test, even when it is refused below or has already ended.
    actions.push_back(made);
    // A failed fill returns before queueing: the action never starts and sends no event, and
    // queued is the only sign of it. Without a request the fill is skipped and the action is
    // queued unset.
    if (request && action->FillRequest(*request) < 0) {
      if (queued) *queued = -1;
      return action;
    }
    const int32_t number = Character()->actionControl.QueueAction(action, 2, 0);
    if (queued) *queued = number;
    return action;
  }
  bool Current(TActionEntity* action) { return Character()->actionControl.GetCurrentAction() == action; }
  CreatureMoveActionEvents events;
};

// ---------------------------------------------------------------------------
// Transitions and side steps.

class Transitions : public CreatureMoves {
 protected:
  void SetUp() override {
    CreatureMoves::SetUp();
    transition = AddAction<TCTransitionActionR>(TCTransitionAR::kClassId);
    Link(transition->animation, "[SYSTEM]SWING\\1");
    // Metres along the character's facing, which is +z for a character placed by Stand.
    transition->longitudeDistance = 2.0f;
    sideStep = AddAction<TCSideStepAR>(TCSideStepAR::kClassId);
    Link(sideStep->leftAnimation, "[SYSTEM]SWING\\1");
    Link(sideStep->rightAnimation, "[SYSTEM]SWING\\1");
    // Equal bounds leave one possible distance, so the tests can work out where a step ends.
    sideStep->minimumDistance = sideStep->maximumDistance = 1.0f;
  }
  TCTransitionActionR* transition = nullptr;
  TCSideStepAR* sideStep = nullptr;
};

TEST_F(Transitions, MovesEvenlyAndEndsAtTheFadeHavingCoveredTheWholeOffset) {
  TCharacterE* c = Stand(20, 20);
  const TEVector3 start = c->GetLayerTransform().position;
  // Takes 0.2 s off the 1 s swing, so the 2 m are covered in 0.8 s.
  transition->animation.SetFadeOut(0.2f);
  auto* action = Begin<TCTransitionAE>(transition);
  // This step only starts the action; the movement is counted from local time 100000, which is why
  // the end time below has 100000 taken off.
  Step(100000);  // starts
  ASSERT_TRUE(Current(action));
  // Four steps are 0.4 of 0.8 s, hence half of the 2 m.
  for (int i = 0; i < 4; ++i) Step(100000);
  EXPECT_NEAR(c->GetLayerTransform().position.z - start.z, 1.0f, 0.01f) << "2 m over 0.8 s, half-way at 0.4 s";
  EXPECT_NEAR(c->GetLayerTransform().position.x, start.x, 0.001f);
  for (int i = 0; i < 6 && events.kinds.empty(); ++i) Step(100000);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  EXPECT_EQ(events.times[0] - 100000, 800000) << "ends while its animation fades out";
  EXPECT_NEAR(c->GetLayerTransform().position.z - start.z, 2.0f, 0.001f);
}

TEST_F(Transitions, AStepTheGridCutsShortEndsWithoutSuccess) {
  TCharacterE* c = Stand(20, 20);
  // The offset is 2 m, so the wall has to cut it short.
  move_grid::Wall(MoveSystem(), 20, 23, bodytest::kTerrain);  // 1.5 m ahead
  Begin<TCTransitionAE>(transition);
  // Fifteen steps are 1.5 s, more than the animation lasts, so a missing event can't be put down
  // to stopping too early.
  for (int i = 0; i < 15 && events.kinds.empty(); ++i) Step(100000);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kEnded);
  EXPECT_LT(c->GetNode().z, 23) << "stopped before the wall";
}

TEST_F(Transitions, AStepAroundATargetKeepsItsDistanceAndEndsFacingIt) {
  TCharacterE* c = Stand(20, 20);
  // Four metres to the side of a character that faces +z, so the step has to turn it as well as
  // move it. This distance is the circle's radius in the checks below.
  auto* target = Place<TKZLocalEntity>({c->GetWorldTransform().position.x + 4.0f, 0.0f,
                                        c->GetWorldTransform().position.z},
                                       0.5f);
  const TEVector3 start = c->GetLayerTransform().position;
  TCSideStepRequest request;
  request.kind = 3;
  request.target = target;
  const TCActionRequest filled = MakeActionRequest(kActionRequestSideStep, request);
  auto* action = Begin<TCSideStepAE>(sideStep, &filled);
  for (int i = 0; i < 15 && events.kinds.empty(); ++i) Step(100000);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  (void)action;
  const TEVector3 end = c->GetLayerTransform().position;
  const TEVector3 centre = target->GetWorldTransform().position;
  EXPECT_NEAR(Ground(end, centre), 4.0f, 0.01f) << "a chord of the circle around the target";
  // The 1 m step is an arc on a circle of radius 4, an angle of 1/4 rad. Its chord is 2 * 4 *
  // sin(1/8), about 0.997 m, slightly less than the step itself.
  EXPECT_NEAR(Ground(end, start), 2.0f * 4.0f * std::sin(1.0f / 8.0f), 0.01f);
  const TEVector3 forward = QuaternionAxisZ(c->GetLayerTransform().rotation);
  const float toX = (centre.x - end.x) / 4.0f, toZ = (centre.z - end.z) / 4.0f;
  // Dividing by the known distance of 4 makes the direction to the target a unit vector, so a dot
  // product of 1 means the two directions agree.
  EXPECT_NEAR(forward.x * toX + forward.z * toZ, 1.0f, 0.001f) << "faces the target";
}

TEST_F(Transitions, AVectorPicksTheSideByTheCrossProductAndBadRequestsAreRefused) {
  Stand(20, 20);  // facing +z
  struct Case {
    int32_t kind;
    float x, z;
    int32_t right;  // -1: refused
  } const cases[] = {{5, 1.0f, 0.0f, 0}, {5, -1.0f, 0.0f, 1}, {5, 0.0f, 0.0f, -1}, {7, 1.0f, 0.0f, -1},
                     {1, 0.0f, 0.0f, 0},  {2, 0.0f, 0.0f, 1}};
  for (const Case& k : cases) {
    events.kinds.clear();
    TCSideStepRequest request;
    request.kind = k.kind;
    request.vectorX = k.x;
    request.vectorZ = k.z;
    const TCActionRequest filled = MakeActionRequest(kActionRequestSideStep, request);
    auto* action = Begin<TCSideStepAE>(sideStep, &filled);
    Step(100000);
    if (k.right < 0) {
      // The single event shows that the fill accepted the request and the start refused it; a
      // refused fill would have sent none.
      EXPECT_EQ(events.kinds.size(), 1u) << k.kind << " refused at its start";
    } else {
      ASSERT_TRUE(Current(action)) << k.kind;
      EXPECT_EQ(action->right, k.right) << k.kind << " " << k.x;
    }
    // Clears an accepted step that is still running, so the next case starts on its own first
    // step.
    Character()->actionControl.Reset();
  }
}

TEST(TransitionResources, SettersAndStoredFields) {
  TCSideStepAR step;
  ASSERT_TRUE(props::SetFloat(&step, "Min. Step Distance (>= 0.0) (m)", 3.0f));
  EXPECT_EQ(step.maximumDistance, 3.0f) << "the minimum raises the maximum";
  // The negative value is first raised to 0, and then the minimum of 3 has to come down with it,
  // so minimum <= maximum holds after either setter.
  ASSERT_TRUE(props::SetFloat(&step, "Max. Step Distance (>= 0.0) (m)", -1.0f));
  EXPECT_EQ(step.maximumDistance, 0.0f);
  EXPECT_EQ(step.minimumDistance, 0.0f) << "the maximum lowers the minimum";
  EXPECT_EQ(StoredIds(step, 20, 40), (std::vector<int32_t>{20, 21, 22, 23, 24, 25}));

  TCTransitionActionR transition;
  EXPECT_EQ(transition.selectionWeight, 1.0f);
  ASSERT_TRUE(props::SetFloat(&transition, "Randomized Selection Weight (>= 0.0f)", -2.0f));
  EXPECT_EQ(transition.selectionWeight, 0.0f);
  transition.selectionWeight = 0.5f;
  // Unlike the weight, this distance may be negative and must keep its sign through the archive.
  transition.longitudeDistance = -1.5f;
  transition.terminateWhileFading = false;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(transition);
  TCTransitionActionR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.selectionWeight, 0.5f);
  EXPECT_EQ(read.longitudeDistance, -1.5f);
  EXPECT_FALSE(read.terminateWhileFading);
  const auto entries = testsupport::ArchiveEntriesBetween(bytes, 21, 40);
  ASSERT_EQ(entries.size(), 3u) << "defaults are left out; 21 is not used";
  EXPECT_EQ(entries[0].first, 24);
  EXPECT_EQ(entries[0].second, testsupport::ByteFixture().F32(0.5f).Vector());
  // Only the return from a cut archive matters here; what was read up to the cut isn't compared.
  for (size_t cut = 0; cut < bytes.size(); cut += 5) {
    TCTransitionActionR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
}

// ---------------------------------------------------------------------------
// Hovers and flight dashes.

class Hovers : public CreatureMoves {
 protected:
  void SetUp() override {
    CreatureMoves::SetUp();
    hover = AddAction<TCHoverActionR>(TCHoverAR::kClassId);
    Link(hover->takeOffAnimation, "[SYSTEM]SWING\\1");
    Link(hover->hoverAnimation, "[SYSTEM]SWING\\1");
    Link(hover->landAnimation, "[SYSTEM]LAND\\2");
    dash = AddAction<TCFlightDashAR>(TCFlightDashAR::kClassId);
    Link(dash->normalAnimation, "[SYSTEM]SWING\\1");
  }
  TCHoverAE* BeginHover(const TCHoverRequest& request, int32_t* queued = nullptr, TCActionTicket* ticket = nullptr) {
    // The fill record is a local that holds pointers. Begin runs FillRequest before it returns, so
    // the action must not rely on this record afterwards.
    const TCHoverFill fill{&request, Character(), ticket};
    const TCActionRequest filled = MakeActionRequest(kActionRequestHover, fill);
    return Begin<TCHoverAE>(hover, &filled, queued);
  }
  // A character standing at (20, 20) and a living target 10 m along x.
  TCharacterE* StandFacingTarget(TCharacterE** target) {
    TCharacterE* c = Stand(20, 20);
    const TEVector3 start = c->GetWorldTransform().position;
    *target = Place<TCharacterE>({start.x + 10.0f, start.y, start.z}, 0.5f);
    (*target)->lifeTracker.maximumLife = (*target)->lifeTracker.life = 10.0f;
    return c;
  }
  // A one-second hover 10 m along z locked on the target, landing as it ends.
  static TCHoverRequest LockedHover(const TEVector3& start, TCharacterE* target) {
    TCHoverRequest request;
    request.hoverDuration = 1000000;
    request.hoverEnd = {start.x, start.y, start.z + 10.0f};
    request.landingKind = 1;
    request.lockTarget = target;
    return request;
  }
  // A dash of 0.6 s to 6 m along x, queued.
  TCFlightDashAE* DashAlongX(const TEVector3& start) {
    TCFlightDashParameters parameters;
    parameters.flightDuration = 600000;
    parameters.targetPosition = {start.x + 6.0f, start.y, start.z};
    const TCActionRequest filled = MakeActionRequest(kActionRequestFlightDash, parameters);
    return Begin<TCFlightDashAE>(dash, &filled);
  }
  TCHoverActionR* hover = nullptr;
  TCFlightDashAR* dash = nullptr;
};

TEST_F(Hovers, ZeroLengthPhasesArePassedInTheFirstUpdate) {
  Stand(20, 20);
  TCHoverRequest request;
  request.hoverEnd = {0.0f, 5.0f, 0.0f};
  request.landingKind = 1;
  BeginHover(request);
  // The first step starts the action. The second passes the hover of length 0 and the landing
  // together and ends it, so no phase of zero length costs a step of its own.
  Step(1);  // starts
  Step(1);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  request.landingKind = 0;  // no land target: ends with the hover, no land animation read
  // Points the landing at another name. Queueing and ending must still succeed, because with
  // landing kind 0 the link isn't needed.
  hover->landAnimation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]NONE\\9");
  events.kinds.clear();
  int32_t queued = 0;
  BeginHover(request, &queued);
  ASSERT_GE(queued, 0);
  Step(1);
  Step(1);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
}

TEST_F(Hovers, TakeOffHoldsUntilTheLeadInAndSpillsIntoTheHover) {
  TCharacterE* c = Stand(20, 20);
  const TEVector3 start = c->GetWorldTransform().position;
  // Percent of the 1 s take-off: the character stays down until 0.3 s, climbs until 0.6 s and then
  // keeps its height.
  hover->takeOffLeadIn = 30.0f;
  hover->takeOffLeadOut = 60.0f;
  TCHoverRequest request;
  request.takeOff = 1;
  request.hoverStart = {start.x, start.y + 4.0f, start.z};
  request.hoverDuration = 1000000;
  request.hoverEnd = {start.x, start.y + 4.0f, start.z + 10.0f};
  request.landingKind = 1;
  TCActionTicket ticket;
  auto* action = BeginHover(request, nullptr, &ticket);
  // The ticket is filled during the fill, before any step: 1 s of take-off plus 1 s of hover.
  EXPECT_EQ(ticket.length, 2000000) << "take-off and hover";
  EXPECT_EQ(ticket.action.Get(), action);
  Step(1);  // starts
  Step(250000);
  EXPECT_NEAR(c->GetWorldTransform().position.y, start.y, 0.001f) << "still before the lead-in";
  // 0.45 s in, (45 - 30) / (60 - 30) = 0.5 of the 4 m climb is done.
  Step(200000);  // 45 %: half-way between lead-in and lead-out
  EXPECT_NEAR(c->GetWorldTransform().position.y, start.y + 2.0f, 0.01f);
  // 0.65 s in, past the lead-out, so the climb is complete although the take-off still runs.
  Step(200000);  // 65 %
  EXPECT_NEAR(c->GetWorldTransform().position.y, start.y + 4.0f, 0.001f);
  // Ends 1.5 s after the start. The time beyond the take-off must be carried into the hover: 0.5
  // of its 1 s over 10 m gives 5 m. Dropping the rest at the phase change would leave the
  // character at the hover's start.
  Step(850000);  // 0.35 s to the take-off's end, then 0.5 s of the hover
  EXPECT_EQ(action->phase, TCHoverAE::kHover);
  EXPECT_NEAR(c->GetWorldTransform().position.z, start.z + 5.0f, 0.01f);
  // Reaches 2.1 s, past the 2 s of both phases, so the hover's end and the landing fall into this
  // one step.
  Step(600000);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_NEAR(c->GetWorldTransform().position.z, start.z + 10.0f, 0.001f);
}

TEST_F(Hovers, ADeadLockTargetKeepsTheLastRotation) {
  TCharacterE* target = nullptr;
  TCharacterE* c = StandFacingTarget(&target);
  const TEVector3 start = c->GetWorldTransform().position;
  // With no time to turn in, the character faces the target on the first update instead of
  // approaching that direction slowly.
  hover->directionSyncDuration = 0.0f;
  BeginHover(LockedHover(start, target));
  Step(1);
  Step(100000);
  const TEVector3 facing = QuaternionAxisZ(c->GetWorldTransform().rotation);
  EXPECT_NEAR(facing.x, 1.0f, 0.01f) << "faces the locked target";
  target->lifeTracker.life = 0.0f;
  // Moves the dead target to the opposite side. Following it would turn the facing from +x to -x,
  // so the check below can't pass by chance.
  target->SetWorldTransform({{start.x - 10.0f, start.y, start.z}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  Step(100000);
  EXPECT_NEAR(QuaternionAxisZ(c->GetWorldTransform().rotation).x, 1.0f, 0.01f) << "a dead target is not followed";
}

TEST_F(Hovers, DashRotationsAreFittedIntoTheFlightAndAnUnsetDashFails) {
  TCharacterE* c = Stand(20, 20);
  const TEVector3 start = c->GetWorldTransform().position;
  auto* action = DashAlongX(start);
  Step(100000);
  ASSERT_TRUE(Current(action));
  // The two rotations share the 600000 flight evenly: the first ends 300000 after the start and
  // the second begins 300000 before the end, so they meet in the middle without overlapping.
  EXPECT_EQ(action->inFlightRotationEnd - action->dashStart, 300000);
  EXPECT_EQ(action->dashEnd - action->landRotationStart, 300000);
  // Exactly half of the flight: 3 of the 6 m are covered and the first rotation has just finished.
  Step(300000);
  EXPECT_NEAR(c->GetWorldTransform().position.x, start.x + 3.0f, 0.01f);
  EXPECT_NEAR(QuaternionAxisZ(c->GetWorldTransform().rotation).x, 1.0f, 0.01f) << "turned into the flight";

  events.kinds.clear();
  TCFlightDashParameters parameters;
  // The progress can't be a division by this duration; the dash has to go straight to its target.
  parameters.flightDuration = 0;
  parameters.targetPosition = {start.x, start.y + 1.0f, start.z};
  const TCActionRequest instant = MakeActionRequest(kActionRequestFlightDash, parameters);
  Character()->actionControl.Reset();
  Begin<TCFlightDashAE>(dash, &instant);
  Step(1);
  Step(1);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  EXPECT_NEAR(c->GetWorldTransform().position.y, start.y + 1.0f, 0.001f) << "a dash of 0 arrives at once";

  events.kinds.clear();
  const TEVector3 before = c->GetWorldTransform().position;
  // Without a request the action is queued unset. Its start fails, which shows as kEnded, and the
  // pose stays as it was.
  Begin<TCFlightDashAE>(dash);  // no target pose given
  Step(100000);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kEnded);
  EXPECT_NEAR(c->GetWorldTransform().position.x, before.x, 0.001f) << "never flies to the origin";
}

// A pack's direction-sync and dash-rotation seconds outside the range
// saturate: far too long rotations are fitted into the flight like any.
TEST_F(Hovers, HostileSyncAndRotationSecondsSaturate) {
  TCharacterE* target = nullptr;
  TCharacterE* c = StandFacingTarget(&target);
  const TEVector3 start = c->GetWorldTransform().position;
  // One value far above what a time can hold, one that compares false with everything and one far
  // below. Each must still become a usable number of microseconds.
  for (const float seconds : {1e30f, std::numeric_limits<float>::quiet_NaN(), -1e30f}) {
    hover->directionSyncDuration = seconds;
    BeginHover(LockedHover(start, target));
    // Nothing is compared for the hover; it only has to run through its updates with this value.
    for (int i = 0; i < 4; ++i) Step(100000);
    Character()->actionControl.Reset();

    dash->inFlightRotateDuration = dash->landRotateDuration = seconds;
    // The start is the position from before the first hover, so every round asks for the same
    // target.
    auto* action = DashAlongX(start);
    Step(100000);
    ASSERT_TRUE(Current(action)) << seconds;
    // Whatever the seconds were, the first rotation must end within the flight, and the landing
    // rotation must not begin before it.
    EXPECT_GE(action->inFlightRotationEnd, action->dashStart) << seconds;
    EXPECT_LE(action->inFlightRotationEnd, action->dashEnd) << seconds;
    EXPECT_GE(action->landRotationStart, action->dashStart) << seconds;
    Character()->actionControl.Reset();
  }
}

TEST_F(Hovers, MissingAnimationsAndBadLandNodesAreRefusedAtTheFill) {
  Stand(20, 20);
  TCHoverRequest request;
  request.landingKind = 3;
  int32_t queued = 0;
  BeginHover(request, &queued);
  // The refusal comes from FillRequest, so Begin reports -1 without queueing and no step is
  // needed.
  EXPECT_LT(queued, 0) << "kind 3 without a node";
  request.landNode = {21, 21, bodytest::kTerrain};
  BeginHover(request, &queued);
  EXPECT_GE(queued, 0);
  Character()->actionControl.Reset();
  // The land node is valid by now, so the changed take-off animation is the only thing left to
  // refuse.
  request.takeOff = 1;
  hover->takeOffAnimation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]NONE\\9");
  BeginHover(request, &queued);
  EXPECT_LT(queued, 0) << "take-off without its animation";
}

TEST(HoverResources, LeadSettersKeepTheOrderAndTheStoredFields) {
  TCHoverActionR hover;
  EXPECT_EQ(hover.hoverMode, 1);
  // 150 is cut to 100, and the lead-out is pushed up with it so that lead-in <= lead-out still
  // holds.
  ASSERT_TRUE(props::SetFloat(&hover, "Take-Off Lead-in (%)", 150.0f));
  EXPECT_EQ(hover.takeOffLeadIn, 100.0f);
  EXPECT_EQ(hover.takeOffLeadOut, 100.0f);
  // The other direction: -5 is raised to 0, and the lead-in has to come down to it.
  ASSERT_TRUE(props::SetFloat(&hover, "Land Lead-out (%)", -5.0f));
  EXPECT_EQ(hover.landLeadOut, 0.0f);
  EXPECT_EQ(hover.landLeadIn, 0.0f);
  ASSERT_TRUE(props::SetFloat(&hover, "Hover Direction Sync Duration (>= 0.0) (s)", -1.0f));
  EXPECT_EQ(hover.directionSyncDuration, 0.0f);
  // Written to the field directly, so its stored value differs from the lead-out's 100 and the
  // entry below can be told apart.
  hover.takeOffLeadIn = 30.0f;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(hover);
  const auto entries = testsupport::ArchiveEntriesBetween(bytes, 26, 40);
  std::vector<int32_t> ids;
  for (const auto& e : entries) ids.push_back(e.first);
  EXPECT_EQ(ids, (std::vector<int32_t>{27, 28, 31})) << "mode 1 and the defaults are left out";
  // The second entry is id 28, which holds the take-off lead-in.
  EXPECT_EQ(entries[1].second, testsupport::ByteFixture().F32(30.0f).Vector());
  TCHoverActionR read;
  // Starts from a mode other than 1. A reader that left an absent field untouched would keep the 7
  // and fail the check.
  read.hoverMode = 7;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.hoverMode, 1) << "an absent mode reads as 1";
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    TCHoverActionR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
  TCFlightDashAR dash;
  ASSERT_TRUE(props::SetFloat(&dash, "Land Orientation Rotate Duration", -1.0f));
  EXPECT_EQ(dash.landRotateDuration, 0.0f);
  // A fresh dash resource stores no field 22.
  EXPECT_EQ(StoredIds(dash, 20, 40), (std::vector<int32_t>{20, 21, 23, 24, 25}));
}

// ---------------------------------------------------------------------------
// Attack moves.

class AttackMoves : public CreatureMoves {
 protected:
  void SetUp() override {
    CreatureMoves::SetUp();
    move = AddAction<TCAttackMoveAR>(TCAttackMoveAR::kClassId);
    // Every state gets the same animation, so differences between the states come from how the
    // resource and the action treat them, not from the links.
    for (TCAMAStateAttributes& s : move->states) Link(s.animation, "[SYSTEM]SWING\\1");
    // Half speed stretches the 1 s swing to 2 s. Only this state gets it, so a length of 2000000
    // also shows that the right state was picked.
    move->states[1].animation.SetSpeed(0.5f);  // 2 s
  }
  // The reply may be left out. When given, it is filled during Begin, so it can be read before any
  // step.
  TCAttackMoveAE* BeginState(int32_t state, TCAttackMoveReply* reply = nullptr) {
    const TCAttackMoveRequest request{nullptr, state, reply};
    const TCActionRequest filled = MakeActionRequest(kActionRequestAttackMove, request);
    return Begin<TCAttackMoveAE>(move, &filled);
  }
  TCAttackMoveAR* move = nullptr;
};

TEST_F(AttackMoves, OnlyFlightKeepsItsAnimationAndRunsItsLength) {
  TCharacterE* c = Stand(20, 20);
  TCAttackMoveReply reply;
  BeginState(TCAttackMoveAR::kFlight, &reply);
  // Here the playing time counts: 1 s at speed 0.5 gives 2 s.
  EXPECT_EQ(reply.length, 2000000);
  EXPECT_EQ(reply.resource, move);
  Step(100000);
  const int64_t started = c->localTime;
  for (int i = 0; i < 30 && events.kinds.empty(); ++i) Step(100000);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  EXPECT_EQ(events.times[0] - started, 2000000);

  // Take-off: its stored animation was emptied at link resolution.
  events.kinds.clear();
  // Recording is switched on only now, so the calls of the flight before it are not in the list.
  c->multimedia.recordCalls = true;
  c->multimedia.calls.clear();
  BeginState(TCAttackMoveAR::kTakeOff, &reply);
  EXPECT_EQ(reply.length, 0);
  Step(100000);
  const auto starts = [&] { return std::count(c->multimedia.calls.begin(), c->multimedia.calls.end(), "Start"); };
  // Both the start media and the end media are recorded as "Start". The count is taken between the
  // two steps so that the later rise by one can only come from the end.
  const auto firstStarts = starts();
  EXPECT_GE(firstStarts, 1) << "start media fired";
  Step(100000);
  ASSERT_EQ(events.kinds.size(), 1u) << "ends at its first update";
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  EXPECT_EQ(starts(), firstStarts + 1) << "end media at Stop";

  TCAttackMoveReply refused;
  // A value other than 0, so that clearing the reply is visible although the request is refused.
  refused.length = 5;
  int32_t queued = 0;
  // State 4 is not accepted, and the refusal comes at the fill: nothing is queued.
  const TCAttackMoveRequest bad{nullptr, 4, &refused};
  const TCActionRequest filled = MakeActionRequest(kActionRequestAttackMove, bad);
  Begin<TCAttackMoveAE>(move, &filled, &queued);
  EXPECT_LT(queued, 0);
  EXPECT_EQ(refused.length, 0) << "the reply is cleared first";
}

TEST(AttackMoveResources, FadeSettersAndTheStoredStates) {
  TCAMAStateAttributes state;
  state.fadeEnd = 50.0f;
  // Start moves from its default to 80 and pushes the end up from 50. Setting the end to 20 then
  // pulls the start down from 80, so start <= end holds whichever is set last.
  ASSERT_TRUE(props::SetFloat(&state, "Fade Start Time (%)", 80.0f));
  EXPECT_EQ(state.fadeEnd, 80.0f);
  ASSERT_TRUE(props::SetFloat(&state, "Fade End Time (%)", 20.0f));
  EXPECT_EQ(state.fadeStart, 20.0f);
  ASSERT_TRUE(props::SetFloat(&state, "Fade Alpha (%)", 120.0f));
  EXPECT_EQ(state.fadeAlpha, 100.0f);
  EXPECT_FALSE(props::Has(&state, "Animation")) << "a state without an animation offers none";
  TCAttackMoveAR move;
  // The same state type does offer the property here, as the second state of an attack move, so
  // the answer depends on the state and not on the type.
  EXPECT_TRUE(props::Has(&move.states[1], "Animation"));
  EXPECT_EQ(StoredIds(move, 20, 22), (std::vector<int32_t>{20, 21, 22}));
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(move);
  // As with the other resources, every ninth prefix only has to be read without trouble; the
  // result isn't compared.
  for (size_t cut = 0; cut < bytes.size(); cut += 9) {
    TCAttackMoveAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
}

}  // namespace
