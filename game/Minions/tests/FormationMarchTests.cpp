// The formation on the move: its controller's modules choosing the command
// and the movement states turning and stepping it over a flat world's grid.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/Math/EMatrix.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Minions/FormationController.h"
#include "game/Minions/FormationEntity.h"
#include "game/Minions/FormationResource.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/DebugCapture.h"

namespace formation_march_tests {

// A character with a life tracker of its own (alive until told otherwise).
class Soldier : public TCharacterE {
 public:
  // Adopt hands the new tracker to the reference, which then holds it for the soldier's lifetime.
  // The life of 100 is what makes a soldier alive; tests kill one by setting it to 0 through the
  // tracker.
  Soldier() {
    tracker.Adopt(new TLifeTrackerE);
    tracker.As<TLifeTrackerE>()->life = 100.0f;
  }
  TLifeTrackerE* GetLifeTracker() override { return tracker.As<TLifeTrackerE>(); }
  TERef tracker;
};

// A waypoint: a goal or the safe area's centre.
class Spot : public TWaypointMarkerOE {};

// Times are whole microseconds and speeds are per second, so kDt is the same tick in seconds,
// about 0.0333. Five seconds are therefore about 150 ticks, and tests that count ticks allow one
// or two of slack.
constexpr int64_t kTick = 33333;
constexpr float kDt = 33333 * 0.000001f;

// Holds one formation, its group and an enemy group, joined by raw pointers that the references
// below keep alive. The formation is bound to no group until a test calls Troop, because the
// layout needs the members first.
class MarchFixture : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    // Set before the base class's SetUp runs, so that the size is in place when the world is
    // prepared.
    mapEdge = 128;
    WorldFixture::SetUp();
    Start();
    kindRef.Adopt(new TFormationR);
    kind = kindRef.As<TFormationR>();
    formationRef.Adopt(new TFormationE);
    formation = formationRef.As<TFormationE>();
    formation->resource = kind;
    formation->maxBreakPoints = 10.0f;
    formation->stopAndFightProportion = 1.0f;
    formation->controller.Configure(kind, 1.0f);
    formation->controller.owner = formation;
    // The formation is never added to the world's root here, so its manager is given by hand and
    // taken away again in TearDown.
    formation->manager = &world.GetEntityManager();
    PlaceAt(formation, 20.0f, 20.0f);
    TKZScriptControl::Attach(&scripts, &formation->scriptControl, nullptr);
    groupRef.Adopt(new TGroupE);
    group = groupRef.As<TGroupE>();
    enemiesRef.Adopt(new TGroupE);
    enemies = enemiesRef.As<TGroupE>();
    // The two sides start with no relation to each other, and the enemy scan treats that as
    // hostile. A test that wants friends adds a relation to id 902.
    for (TERef* side : {&ownSide, &otherSide}) side->Adopt(new TSideE);
    ownSide.As<TSideE>()->id = 901;
    otherSide.As<TSideE>()->id = 902;
    group->side = ownSide.Get();
    enemies->side = otherSide.Get();
  }
  // Undoes by hand each link made in SetUp or by a test. The fixture's references are destroyed
  // only after TearDown returns, so here all the objects still exist and can be unlinked in turn;
  // the base class's teardown comes last.
  void TearDown() override {
    formation->scriptControl.Detach();
    if (formation->group) formation->ReleaseGroup(formation->group);
    formation->controller.Reset();
    formation->safeAreaWaypoint.SetTarget(nullptr);
    formation->resource = nullptr;
    formation->manager = nullptr;
    // Leader, alerts and side point at soldiers and sides that the fixture holds. They are cleared
    // before the members are taken out of their groups.
    for (TGroupE* g : {group, enemies}) {
      g->SetLeader(nullptr);
      g->alerts.clear();
      g->side = nullptr;
    }
    for (TERef& held : soldiers)
      if (auto* c = held.As<TCharacterE>(); c->group.Get()) static_cast<TGroupE*>(c->group.Get())->RemoveMember(c);
    WorldFixture::TearDown();
  }
  // At the centre of the node whose corner is (x, z).
  static void PlaceAt(TKZLocalEntity* entity, float x, float z) {
    // A node is half a metre wide, so the index is twice the coordinate: corner 20.0 gives node
    // 40, and the centre lies a quarter metre on, at 20.25. That is why positions in the tests end
    // in .25. The cast truncates, so the coordinates must not be negative. The identity rotation
    // makes the entity face +z.
    const TKZNode node{static_cast<int32_t>(x * 2.0f), static_cast<int32_t>(z * 2.0f), TKZNodeManager::kTerrainLayer};
    entity->SetNode(node);
    entity->SetWorldTransform(TKZTransform{{x + 0.25f, 0.0f, z + 0.25f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  }
  Soldier* Enlist(TGroupE* into, float x, float z) {
    soldiers.emplace_back();
    soldiers.back().Adopt(new Soldier);
    auto* c = soldiers.back().As<Soldier>();
    // The number is the running count over both groups, so ids stay unique: after three own
    // soldiers, 101 to 103, the first enemy is 204 and the next 205.
    c->id = static_cast<int32_t>(soldiers.size()) + (into == group ? 100 : 200);
    c->flags |= TKZEntity::kFlagActive;
    PlaceAt(c, x, z);
    into->AddMember(c);
    return c;
  }
  // The members must be in the group before it is bound. They all stand on the formation's own
  // node rather than in their slots, which is why the block has to wait for them. An ASSERT here
  // leaves this helper only; the test that called it goes on.
  void Troop(int32_t n) {
    for (int32_t i = 0; i < n; ++i) Enlist(group, 20.0f, 20.0f);
    ASSERT_EQ(formation->BindGroup(group), 0);
  }
  Spot* SpotAt(float x, float z) {
    spots.emplace_back();
    spots.back().Adopt(new Spot);
    auto* spot = spots.back().As<Spot>();
    PlaceAt(spot, x, z);
    // In the world: links hold only entities a manager owns.
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(spot), 0);
    // The pointer stays valid when the spots vector grows, because the vector holds references and
    // the entity itself does not move.
    return spot;
  }
  // The order matters: the controller's modules choose a command and a shape code, the entity then
  // takes on that shape, and the state machine carries the command out. Tests that write a command
  // themselves call StepStateMachine directly, so that the modules do not choose another one over
  // it.
  void Tick() {
    now += kTick;
    formation->controller.Tick(now);
    formation->SetShapeCode(formation->controller.requestedShapeCode);
    formation->StepStateMachine(kTick);
  }
  // A state carries the hash of its name, not the name, so the known names are hashed one by one
  // until one matches.
  std::string StateName() {
    TFormationState* state = formation->GetCurrentFormationState();
    for (const char* name : kFormationStateNames)
      if (state && state->GetId() == KZStateNameHash(name)) return name;
    return "";
  }
  // Adds a link that leads nowhere, so that raising the event leaves a message which Raised can
  // count. The list keeps its own reference, so the creating one is released, and only after the
  // Add.
  void Watch(int32_t event) {
    auto* link = new TKZScriptTriggerLink;
    formation->scriptControl.triggers[event].links.Add(link);
    link->Release();
  }
  // The count runs from the moment the capture was made and is never set back, so tests expect
  // running totals. It does not tell events apart: with two events watched, both add to the same
  // number.
  static int32_t Raised(testsupport::DebugCapture& capture) {
    int32_t n = 0;
    for (const std::string& m : capture.Messages())
      if (m.find("Invalid script link!") != std::string::npos) ++n;
    return n;
  }
  // The cast is unchecked and rests on the module's index: 1 finds enemies, and the tests likewise
  // take 0 for the broken module and 4 for the charge module.
  TFormationFindEnemiesModule* Finder() {
    return static_cast<TFormationFindEnemiesModule*>(formation->controller.GetModule(1));
  }

  TKZScriptManager scripts;
  TERef kindRef, formationRef, groupRef, enemiesRef, ownSide, otherSide;
  std::vector<TERef> soldiers, spots;
  // These are borrowed pointers to what the references above own; they are set once in SetUp and
  // must not be released.
  TFormationR* kind = nullptr;
  TFormationE* formation = nullptr;
  TGroupE* group = nullptr;
  TGroupE* enemies = nullptr;
  // The clock of the controller alone. Tick adds to it before use, so the first tick runs at
  // 1,033,333. The world keeps its own time, which this does not move.
  int64_t now = 1000000;
};

TEST_F(MarchFixture, ATargetAheadTurnsAtOnceThenMarchesAtMoveSpeed) {
  Troop(6);
  Spot* goal = SpotAt(20.0f, 30.0f);  // 10 m along the heading (+z)
  formation->OrderMoveToEntity(goal);
  Tick();
  EXPECT_EQ(StateName(), "TurnAndMove");
  // The states belong to the formation and are reused, so this pointer can be held across ticks to
  // watch the phase change.
  auto* march = static_cast<TFormationTurnAndMoveState*>(formation->GetCurrentFormationState());
  EXPECT_EQ(march->phase, TFormationTurnAndMoveState::kPhaseReforming) << "nothing to turn";
  EXPECT_EQ(march->reformWait, 5000000);
  EXPECT_FALSE(formation->IsMarching());
  // The members are dead to the ready count only when they are: alive and
  // out of place they keep the block waiting its five seconds.
  EXPECT_EQ(formation->GetReadyFraction(), 0.0f);
  // Taken before the wait, to show that the block stays exactly where it was until the phase
  // changes.
  const float z0 = formation->worldTransform.position.z;
  int32_t ticks = 0;
  // The limit of 1000 ticks ends the test with a failed expectation, not a hang, if the phase
  // never changes.
  while (march->phase != TFormationTurnAndMoveState::kPhaseMoving && ticks < 1000) {
    Tick();
    ++ticks;
  }
  EXPECT_NEAR(ticks * kDt, 5.0f, 2 * kDt);
  EXPECT_EQ(formation->worldTransform.position.z, z0) << "no step while re-forming";
  EXPECT_TRUE(formation->IsMarching());
  const TFormationMoveParams params = formation->GetMoveParams(group->GetMember(0));
  EXPECT_FLOAT_EQ(params.speed, 1.5f * kind->moveSpeed) << "members catch up with the block";
  EXPECT_EQ(params.speedFactor, 1.5f);
  EXPECT_EQ(params.turnRate, -1.0f);
  // Measured afresh after the wait. The tick that switched to moving took no step itself, which is
  // why the distance travelled below equals one step and not two.
  const float before = formation->worldTransform.position.z;
  Tick();
  EXPECT_NEAR(formation->worldTransform.position.z - before, kind->moveSpeed * kDt, 1e-4f);
  EXPECT_NEAR(formation->distanceTravelled, kind->moveSpeed * kDt, 1e-4f);
  // The lead lies 0.6 seconds of marching ahead of the block along its path.
  EXPECT_NEAR(formation->leadTransform.position.z, formation->worldTransform.position.z + kind->moveSpeed * 0.6f,
              1e-4f)
      << "the lead runs ahead";
  EXPECT_EQ(formation->GetNode().z, static_cast<int32_t>(formation->worldTransform.position.z * 2.0f));
  // Low morale: the members walk at the block's own speed.
  formation->moraleState = TTroopFormation::kMoraleLow;
  EXPECT_FLOAT_EQ(formation->GetMoveParams(group->GetMember(0)).speed, kind->moveSpeed);
  EXPECT_FALSE(formation->IsMarching());
  formation->moraleState = 0;
  // On to the goal: the order ends there with its event, and the block
  // stands.
  Watch(TFormationSC::kEndOfPathReached);
  testsupport::DebugCapture capture;
  // The limit is 400 ticks, a little over 13 seconds, so an order that never ends still lets the
  // test finish.
  for (int32_t i = 0; i < 400 && formation->controller.orderMode != kFormationOrderNone; ++i) Tick();
  EXPECT_EQ(Raised(capture), 1);
  // The goal stands at 30.25. Arrival counts from less than half a metre away, so the block may
  // stop that much short of it.
  EXPECT_NEAR(formation->worldTransform.position.z, 30.25f, 0.5f);
  // The order has ended, but the state need not have changed in that same tick; one more lets the
  // idle command take effect.
  Tick();
  EXPECT_EQ(StateName(), "Idle");
  EXPECT_EQ(formation->distanceTravelled, 0.0f) << "Idle's entry resets the distance";
  EXPECT_EQ(formation->leadTransform.position.z, formation->worldTransform.position.z)
      << "leaving the march stores the lead";
}

TEST_F(MarchFixture, ATargetBehindTurnsOnTheSpotAndTheEdgeWalksFaster) {
  // Set before the group is bound, so that the five are laid out in one row and their offsets from
  // the middle differ clearly.
  formation->boxDefiner.width = 5;
  Troop(5);
  formation->OrderMoveToEntity(SpotAt(20.0f, 10.0f));  // straight behind
  Tick();
  auto* march = static_cast<TFormationTurnAndMoveState*>(formation->GetCurrentFormationState());
  ASSERT_EQ(StateName(), "TurnAndMove");
  EXPECT_EQ(march->phase, TFormationTurnAndMoveState::kPhaseTurning);
  const TEVector3 heading = formation->GetHeading();
  // The block began facing +z, so the z part of its heading is the cosine of the angle turned so
  // far. At 60 degrees a second one tick turns it about 2 degrees.
  EXPECT_NEAR(std::acos(heading.z), kind->turnSpeed * kDt, 1e-3f) << "one tick's turn";
  EXPECT_EQ(formation->worldTransform.position.z, 20.25f) << "on the spot";
  // The member at the edge of the row walks faster than the one in the
  // middle: speed = |offset| x turn speed x 0.8.
  float slowest = 1e9f, fastest = 0.0f;
  for (int32_t i = 0; i < 5; ++i) {
    const TEVector3& o = formation->slotOffsets[static_cast<size_t>(i)];
    const TFormationMoveParams p = formation->GetMoveParams(group->GetMember(i));
    // Slot i belongs to member i. At about 1.047 radians a second, an offset of 2 m gives 2 x
    // 1.047 x 0.8, about 1.68 m a second, and a member in the middle of the row hardly walks at
    // all.
    EXPECT_NEAR(p.speed, std::sqrt(o.x * o.x + o.z * o.z) * kind->turnSpeed * 0.8f, 1e-5f) << i;
    EXPECT_EQ(p.speedFactor, 1.0f);
    slowest = std::fmin(slowest, p.speed);
    fastest = std::fmax(fastest, p.speed);
  }
  EXPECT_GT(fastest, slowest);
  // pi at 60 degrees a second: three seconds, then re-forming.
  int32_t ticks = 1;
  // The count starts at 1 because the tick at the top of the test has already turned the block
  // once.
  while (march->phase == TFormationTurnAndMoveState::kPhaseTurning && ticks < 1000) {
    Tick();
    ++ticks;
  }
  EXPECT_NEAR(ticks * kDt, 3.14159f / kind->turnSpeed, 2 * kDt);
  EXPECT_NEAR(formation->GetHeading().z, -1.0f, 1e-3f);
}

TEST_F(MarchFixture, StoredSpeedsThatAreNoNumbersNeitherTurnNorStep) {
  Troop(3);
  // A comparison with NaN is false, so a simple limit on the angle could let it through and spoil
  // the rotation for good. The full angle, about pi, must be returned as still to turn, and both
  // the block's and the lead's rotation must stay usable.
  kind->turnSpeed = std::nanf("");
  formation->controller.commandTransform.position = {20.25f, 0.0f, 10.0f};
  const TEQuaternion before = formation->worldTransform.rotation;
  EXPECT_GT(formation->TurnTowards({0.0f, 0.0f, -1.0f}, kDt), 3.0f) << "all still to turn";
  EXPECT_EQ(formation->worldTransform.rotation.w, before.w);
  EXPECT_TRUE(std::isfinite(formation->leadTransform.rotation.w));
  kind->turnSpeed = -1.0f;
  formation->TurnTowards({0.0f, 0.0f, -1.0f}, kDt);
  EXPECT_EQ(formation->worldTransform.rotation.w, before.w) << "nor backwards";
  // An infinite speed would carry the block off to no position at all. The step must return 0
  // metres and leave both the block and the lead in place.
  kind->moveSpeed = std::numeric_limits<float>::infinity();
  EXPECT_EQ(formation->StepTowards({20.25f, 0.0f, 30.0f}, kDt), 0.0f);
  EXPECT_EQ(formation->worldTransform.position.z, 20.25f);
  EXPECT_TRUE(std::isfinite(formation->leadTransform.position.z));
}

TEST_F(MarchFixture, TheStatesTable) {
  Troop(3);
  // The rows run in order on the same formation, so each starts in the state the one before it
  // left. The row with command 5 depends on this: it must follow the turn-and-charge row to show
  // that an unknown command leaves the running state alone.
  struct Row {
    int32_t kind;
    const char* state;
    bool moving, keepsRanks, charging;
    float range;
  } rows[] = {
      {kFormationCommandIdle, "Idle", false, true, false, kind->attackRange},
      {kFormationCommandHold, "Idle", false, true, false, kind->attackRange},
      {kFormationCommandCharge, "Charge", false, true, true, kind->chargeAttackRange},
      {kFormationCommandTeleport, "Teleport", false, true, false, kind->attackRange},
      {kFormationCommandChargeTeleport, "ChargeTeleport", false, true, true, kind->chargeAttackRange},
      {kFormationCommandStandAndFight, "StandAndFight", false, false, true, kind->chargeAttackRange},
      {kFormationCommandTurnAndCharge, "TurnAndCharge", false, true, false, kind->chargeAttackRange},
      {5, "TurnAndCharge", false, true, false, kind->chargeAttackRange},  // names no state: it runs on
      {kFormationCommandTurnAndMove, "TurnAndMove", false, true, false, kind->attackRange},
  };
  formation->controller.commandTransform.position = {20.0f, 0.0f, 20.0f};
  for (const Row& row : rows) {
    // The command is written straight into the controller and the modules are not run, so the
    // state follows from this value alone.
    formation->controller.commandKind = row.kind;
    formation->StepStateMachine(kTick);
    TFormationState* state = formation->GetCurrentFormationState();
    EXPECT_EQ(StateName(), row.state) << row.kind;
    EXPECT_EQ(state->IsMoving(), row.moving) << row.state;
    EXPECT_EQ(state->KeepsRanks(), row.keepsRanks) << row.state;
    EXPECT_EQ(state->IsCharging(), row.charging) << row.state;
    // Charging and the charge range are separate: turning and charging already uses the charge's
    // attack range while IsCharging is still false and the shield mode still 0.
    EXPECT_EQ(formation->GetAttackRange(), row.range) << row.state;
    EXPECT_EQ(formation->GetMemberShieldMode(group->GetMember(0)), row.charging ? 2 : 0) << row.state;
  }
  // Charge and the teleports: the charge speed; the teleports' factors 1, 1.
  formation->controller.commandKind = kFormationCommandChargeTeleport;
  formation->StepStateMachine(kTick);
  const TFormationMoveParams jump = formation->GetMoveParams(group->GetMember(0));
  EXPECT_EQ(jump.speed, kind->chargeSpeed);
  EXPECT_EQ(jump.speedFactor, 1.0f);
  EXPECT_EQ(jump.turnRate, 1.0f);
}

TEST_F(MarchFixture, AChargeStepsStraightAtTheTargetAndTeleportsJump) {
  Troop(3);
  // No target and no node are passed, just the kind of command; the place to charge at is then
  // written directly into the command transform.
  formation->controller.SetCommand(nullptr, nullptr, kFormationCommandCharge);
  formation->controller.commandTransform.position = {20.0f, 0.0f, 10.0f};  // behind
  formation->StepStateMachine(kTick);
  // The target is also a quarter metre to the side, so the step is very slightly oblique. Of about
  // 10.253 m in all, 10.25 m lie along z, and the tolerance covers the difference.
  EXPECT_NEAR(formation->worldTransform.position.z, 20.25f - kind->chargeSpeed * kDt, 1e-4f) << "backwards";
  EXPECT_EQ(formation->GetHeading().z, 1.0f) << "no turn";
  // Within 0.1 m: no step.
  formation->controller.commandTransform.position = formation->worldTransform.position;
  formation->controller.commandTransform.position.x += 0.05f;
  const TEVector3 before = formation->worldTransform.position;
  formation->StepStateMachine(kTick);
  EXPECT_EQ(formation->worldTransform.position.x, before.x);
  // Teleport: the target's position, rotation and node.
  TKZTransform target = {{30.0f, 0.0f, 25.0f}, {0.0f, 0.7071068f, 0.0f, 0.7071068f}};
  // The node matches the position by hand: twice 30.0 is 60 and twice 25.0 is 50. The command
  // carries both, and the teleport must take over both.
  const TKZNode node{60, 50, TKZNodeManager::kTerrainLayer};
  formation->controller.SetCommand(&target, &node, kFormationCommandTeleport);
  // Read before the step, since the jump has to raise the revision.
  const int32_t revision = formation->revision;
  formation->StepStateMachine(kTick);
  EXPECT_EQ(formation->worldTransform.position.x, 30.0f);
  EXPECT_EQ(formation->worldTransform.rotation.y, target.rotation.y);
  EXPECT_EQ(formation->GetNode(), node);
  EXPECT_GT(formation->revision, revision);
}

TEST_F(MarchFixture, TurnAndChargeWaitsAfterAChangeOfFamily) {
  Troop(3);
  // The states are reached by index: 1 is turning and moving, 2 is turning and charging.
  // GetReformWait is asked directly, with times chosen by the test.
  auto* charge = static_cast<TFormationTurnAndChargeState*>(formation->states[2]);
  formation->familyChangeTime = 2000000;
  // The wait runs until 1.5 seconds after the change, here until 3,500,000, which leaves 1,000,000
  // at 2,500,000. At 3,400,000 only 100,000 would be left, so the lower limit of 500,000 applies.
  // The march's wait below does not depend on the change.
  EXPECT_EQ(charge->GetReformWait(2500000), 1000000) << "1.5 s after the change";
  EXPECT_EQ(charge->GetReformWait(3400000), 500000) << "at least half a second";
  EXPECT_EQ(static_cast<TFormationTurnAndMoveState*>(formation->states[1])->GetReformWait(0), 5000000);
  // Square to turtle square keeps the family; to the wedge it changes.
  formation->SetShapeCode(kFormationShapeCodeTurtleBox);
  EXPECT_FALSE(formation->familyChanged);
  EXPECT_EQ(formation->familyChangeTime, 2000000);
  formation->SetShapeCode(kFormationShapeCodeWedge);
  EXPECT_TRUE(formation->familyChanged);
  // The change is stamped with the world's time, not with the time last passed to the controller's
  // Tick.
  EXPECT_EQ(formation->familyChangeTime, world.GetCurrentTime());
  EXPECT_FALSE(formation->IsMarching()) << "the family changed this tick";
}

TEST_F(MarchFixture, TwentyMetresAheadBeatFifteenBehind) {
  Troop(3);
  formation->safeAreaWaypoint.SetTarget(SpotAt(20.0f, 20.0f));
  // Wide enough to hold both enemies, so that the score decides and not the safe area.
  formation->safeAreaRadius = 40.0f;
  Soldier* behind = Enlist(enemies, 20.0f, 5.0f);
  Soldier* ahead = Enlist(enemies, 20.0f, 40.0f);
  // The alerts in id order: the one behind first.
  group->SetAlert(behind, 1, 0);
  group->SetAlert(ahead, 1, 0);
  Watch(TFormationSC::kEnemyContact);
  testsupport::DebugCapture capture;
  Tick();
  // Distance behind the block counts double: the enemy behind scores 15 x 2 = 30 and the one ahead
  // 20 x 1 = 20, and the lowest score wins even though the other alert comes first.
  EXPECT_EQ(formation->controller.GetAutoTarget(), ahead) << "20 x 1 against 15 x 2";
  EXPECT_EQ(Finder()->contact, 1);
  EXPECT_EQ(Raised(capture), 1);
  // Out of charge range: it turns and moves at the target.
  EXPECT_EQ(formation->controller.commandKind, kFormationCommandTurnAndMove);
  EXPECT_EQ(formation->controller.commandTransform.position.z, 40.25f);
  // The circle family scores plain distance from the circle's centre.
  formation->controller.autoTarget = nullptr;
  // The old target was cleared so that it has no hold on the new choice. A circle has no front, so
  // nothing is doubled and the nearer enemy wins.
  formation->controller.shape = kFormationShapeCircle;
  // Tick adds its own step on top of this, so the time since the last scan is past the interval
  // and a new scan runs.
  now += TFormationFindEnemiesModule::kScanInterval;
  Tick();
  EXPECT_EQ(formation->controller.GetAutoTarget(), behind);
  EXPECT_EQ(Raised(capture), 1) << "contact stays";
}

TEST_F(MarchFixture, AnEnemyOutsideTheSafeAreaRaisesContactButIsNotChosen) {
  Troop(3);
  formation->safeAreaWaypoint.SetTarget(SpotAt(20.0f, 20.0f));
  // The enemy stands 20 m from the centre, twice the radius. Contact depends on the alert alone,
  // while choosing a target also needs the safe area.
  formation->safeAreaRadius = 10.0f;
  Soldier* far = Enlist(enemies, 20.0f, 40.0f);
  group->SetAlert(far, 1, 0);
  Watch(TFormationSC::kEnemyContact);
  Watch(TFormationSC::kEnemyContactLost);
  testsupport::DebugCapture capture;
  Tick();
  EXPECT_EQ(Finder()->contact, 1);
  EXPECT_EQ(formation->controller.GetAutoTarget(), nullptr);
  EXPECT_EQ(formation->controller.commandKind, kFormationCommandIdle);
  EXPECT_EQ(Raised(capture), 1);
  // A friend (no hostile relation) is no enemy: contact is lost.
  ownSide.As<TSideE>()->relations.AddRelation(902, TSideRelationList::kFriendly);
  now += TFormationFindEnemiesModule::kScanInterval + 1;
  Tick();
  EXPECT_EQ(Finder()->contact, 0);
  // Both events feed one count: the first message was the contact, the second is its loss.
  EXPECT_EQ(Raised(capture), 2);
}

TEST_F(MarchFixture, WithoutAutoChargeOnlyContactIsKept) {
  Troop(3);
  TFormationController& c = formation->controller;
  c.autoCharge = 0;
  Soldier* enemy = Enlist(enemies, 20.0f, 30.0f);
  TFormationFindEnemiesModule* finder = Finder();
  finder->Run(2000000);
  EXPECT_EQ(finder->contact, 0) << "no alert, no contact";
  group->SetAlert(enemy, 1, 0);
  // A target is put in by hand, to show that the scan clears it when charging on its own is off,
  // while contact is still updated.
  c.autoTarget = enemy;
  finder->Run(2200000);
  EXPECT_EQ(finder->contact, 1);
  EXPECT_EQ(c.GetAutoTarget(), nullptr) << "the auto target is let go";
  // A reset gives the reset values back, whatever the resource said.
  kind->turtlingMode = kFormationTurtlingAlways;
  kind->chargeMode = kFormationChargeTeleport;
  // Together with the two modes set on the resource, 0.3 gives the controller values that differ
  // from the reset ones, so the checks below cannot pass by themselves.
  c.Configure(kind, 0.3f);
  c.SetOrderTarget(enemy);
  c.Reset();
  EXPECT_EQ(c.turtlingMode, kFormationTurtlingAuto);
  EXPECT_EQ(c.chargeMode, 0);
  EXPECT_EQ(c.stopAndFightProportion, 0.5f);
  EXPECT_EQ(c.chargeRange, 8.0f);
  EXPECT_EQ(c.GetOrderTarget(), nullptr);
  EXPECT_EQ(c.commandNode, (TKZNode{-1, -1, -1}));
  // The reset reaches the modules as well as the controller's own fields.
  EXPECT_EQ(finder->contact, 0);
}

TEST_F(MarchFixture, ScansAreAtLeastAHundredAndFiftyMillisecondsApart) {
  Troop(3);
  formation->safeAreaWaypoint.SetTarget(SpotAt(20.0f, 20.0f));
  formation->safeAreaRadius = 40.0f;
  TFormationFindEnemiesModule* finder = Finder();
  // Fixes the start of the interval. The difference has to exceed 150,000: a run at 1,150,000 is
  // skipped and one at 1,150,001 scans.
  finder->lastScanTime = 1000000;
  Soldier* enemy = Enlist(enemies, 20.0f, 30.0f);
  group->SetAlert(enemy, 1, 0);
  finder->Run(1150000);
  EXPECT_EQ(formation->controller.GetAutoTarget(), nullptr) << "150,000 apart: skipped";
  finder->Run(1150001);
  EXPECT_EQ(formation->controller.GetAutoTarget(), enemy);
  // A dead target is not kept; a negative difference is no interval.
  enemy->tracker.As<TLifeTrackerE>()->life = 0.0f;
  // The last scan was at 1,150,001, so this time lies before it and the difference is negative. No
  // scan runs, and the dead target stays until the run at 1,400,000, which is 249,999 later.
  finder->Run(1000000);
  EXPECT_EQ(formation->controller.GetAutoTarget(), enemy);
  finder->Run(1400000);
  EXPECT_EQ(formation->controller.GetAutoTarget(), nullptr);
}

TEST_F(MarchFixture, ChargeModesWithinAndBeyondRange) {
  Troop(3);
  Spot* far = SpotAt(20.0f, 40.0f);
  Spot* near = SpotAt(22.0f, 24.0f);
  auto* charge = static_cast<TFormationChargeModule*>(formation->controller.GetModule(4));
  TFormationController& c = formation->controller;
  // The near spot is 2 m to the side and 4 m ahead, about 4.47 m away and within range; the far
  // one is 20 m away and beyond it.
  c.chargeRange = 8.0f;
  c.chargeMode = kFormationChargeWedgeTurnAndCharge;
  c.requestedShapeCode = kFormationShapeCodeTurtleBox;
  charge->ChargeAt(far);
  EXPECT_EQ(c.commandKind, kFormationCommandTurnAndMove);
  EXPECT_EQ(c.requestedShapeCode, kFormationShapeCodeTurtleWedge) << "approaching: a turtle wedge";
  // ChargeAt rewrites the requested shape, so the turtle square is asked for again before the
  // second case.
  c.requestedShapeCode = kFormationShapeCodeTurtleBox;
  charge->ChargeAt(near);
  EXPECT_EQ(c.commandKind, kFormationCommandTurnAndCharge);
  EXPECT_EQ(c.requestedShapeCode, kFormationShapeCodeWedge) << "in range: a plain wedge";
  // The requested shape is still the wedge from the case before, so the plain square seen below
  // comes from this mode.
  c.chargeMode = kFormationChargeJustCharge;
  charge->ChargeAt(near);
  EXPECT_EQ(c.commandKind, kFormationCommandCharge);
  EXPECT_EQ(c.requestedShapeCode, kFormationShapeCodeBox) << "the shields drop";
  c.chargeMode = kFormationChargeTeleport;
  charge->ChargeAt(near);
  EXPECT_EQ(c.commandKind, kFormationCommandChargeTeleport);
  EXPECT_EQ(c.commandTransform.position.x, 22.25f);
  EXPECT_EQ(c.commandTransform.rotation.w, formation->worldTransform.rotation.w) << "its own heading";
  EXPECT_EQ(c.commandNode, near->GetNode());
  // An unknown mode leaves the command.
  c.chargeMode = 9;
  // Sets a known command first, so that an unchanged one can be recognised after the call.
  c.SetCommand(nullptr, nullptr, kFormationCommandIdle);
  charge->ChargeAt(near);
  EXPECT_EQ(c.commandKind, kFormationCommandIdle);
}

TEST_F(MarchFixture, BrokenThenReformedFiresOnce) {
  Troop(4);
  // There are two ways back into formation: enough members in place, or this many seconds gone by.
  // The first half of the test uses the former and the second half the latter.
  formation->waitForReformTime = 2.0f;
  Watch(TFormationSC::kReformedAfterBroken);
  testsupport::DebugCapture capture;
  formation->moraleState = TTroopFormation::kMoraleBroken;
  Tick();
  EXPECT_EQ(formation->controller.commandKind, kFormationCommandIdle);
  EXPECT_FALSE(formation->IsFormed());
  formation->moraleState = 0;
  Tick();
  EXPECT_EQ(formation->controller.commandKind, kFormationCommandHold) << "nobody in place yet";
  EXPECT_FALSE(formation->IsFormed());
  // Three of four dead: 75 % is not yet 85 %.
  for (int32_t i = 0; i < 3; ++i) soldiers[static_cast<size_t>(i)].As<Soldier>()->tracker.As<TLifeTrackerE>()->life = 0;
  Tick();
  EXPECT_EQ(formation->controller.commandKind, kFormationCommandHold);
  EXPECT_EQ(Raised(capture), 0);
  // Dead members count as in place, so the fourth death takes the share from 75 % to 100 %, past
  // the 85 % needed.
  soldiers[3].As<Soldier>()->tracker.As<TLifeTrackerE>()->life = 0;
  Tick();
  EXPECT_EQ(Raised(capture), 1);
  EXPECT_TRUE(formation->IsFormed());
  Tick();
  EXPECT_EQ(Raised(capture), 1) << "once";
  // Waiting long enough re-forms too.
  for (TERef& s : soldiers) s.As<Soldier>()->tracker.As<TLifeTrackerE>()->life = 10;
  formation->moraleState = TTroopFormation::kMoraleBroken;
  Tick();
  formation->moraleState = 0;
  // The wait is measured from the last tick on which the block was still broken, not from the
  // first tick after its recovery.
  const int64_t broken = now;
  // The first tick has to run before the condition is tested: the broken tick left the command at
  // idle, so a plain while loop would end at once. The limit of five seconds stops a hold that
  // never ends.
  do Tick();
  while (formation->controller.commandKind == kFormationCommandHold && now - broken < 5000000);
  EXPECT_NEAR(static_cast<double>(now - broken), 2000000.0, static_cast<double>(kTick));
  EXPECT_EQ(Raised(capture), 2);
}

TEST_F(MarchFixture, BoundariesOfArrivalAndOfTheSafeArea) {
  Troop(3);
  TFormationController& c = formation->controller;
  Spot* half = SpotAt(20.0f, 20.5f);  // 0.5 m ahead: not yet there
  // The spot's centre is at 20.75 and the block's at 20.25, exactly 0.5 m apart, and both values
  // are exact in floating point. Arrival therefore needs a distance below half a metre.
  formation->OrderMoveToEntity(half);
  Tick();
  EXPECT_EQ(c.orderMode, kFormationOrderMoveTo);
  EXPECT_EQ(c.commandKind, kFormationCommandTurnAndMove);
  // The safe area's edge is outside it.
  formation->safeAreaWaypoint.SetTarget(SpotAt(20.0f, 30.0f));
  // The centre is at 30.25, exactly 10 m from the block, so a radius of 10 just misses it and
  // 10.01 takes it in.
  formation->safeAreaRadius = 10.0f;
  EXPECT_FALSE(formation->IsInSafeArea(formation));
  formation->safeAreaRadius = 10.01f;
  EXPECT_TRUE(formation->IsInSafeArea(formation));
}

TEST_F(MarchFixture, BrokenAtTheWorldsFirstMomentHoldsToo) {
  Troop(3);
  formation->waitForReformTime = 2.0f;
  auto* broken = static_cast<TFormationBrokenModule*>(formation->controller.GetModule(0));
  formation->moraleState = TTroopFormation::kMoraleBroken;
  // Time 0 is a real moment and must not be read as never having been broken. If it were, the next
  // run would not hold the block while it re-forms.
  EXPECT_TRUE(broken->Run(0));
  formation->moraleState = 0;
  EXPECT_TRUE(broken->Run(33333));
  EXPECT_EQ(formation->controller.commandKind, kFormationCommandHold);
}

TEST_F(MarchFixture, OrdersFollowPatrolAndStandAndFight) {
  Troop(4);
  TFormationController& c = formation->controller;
  // Follow without a safe area: dropped with its event.
  Watch(TFormationSC::kFollowTargetLost);
  testsupport::DebugCapture capture;
  Spot* leader = SpotAt(20.0f, 40.0f);
  c.SetOrderTarget(leader);
  c.orderMode = kFormationOrderFollow;
  Tick();
  EXPECT_EQ(c.orderMode, kFormationOrderNone);
  EXPECT_EQ(Raised(capture), 1);
  // Inside one: beyond the follow distance it moves, within it stands.
  formation->safeAreaWaypoint.SetTarget(SpotAt(20.0f, 30.0f));
  formation->safeAreaRadius = 30.0f;
  // The order is given again in full, because the first attempt dropped it.
  c.SetOrderTarget(leader);
  c.orderMode = kFormationOrderFollow;
  Tick();
  EXPECT_EQ(c.commandKind, kFormationCommandTurnAndMove);
  // The leader moves from 20 m away to 5 m, which is within the follow distance. The block stands
  // but the order stays, so it would set off again if the leader did.
  PlaceAt(leader, 20.0f, 25.0f);
  Tick();
  EXPECT_EQ(c.commandKind, kFormationCommandIdle);
  EXPECT_EQ(c.orderMode, kFormationOrderFollow);
  // Enough members engaged: stand and fight, every member under the
  // default modifier while it lasts.
  formation->controller.stopAndFightProportion = 0.5f;
  // Two engaged out of four is 0.5, which reaches the proportion just set. With nobody engaged the
  // state is left again on the next tick.
  formation->engagedCount = 2;
  Tick();
  EXPECT_EQ(StateName(), "StandAndFight");
  formation->engagedCount = 0;
  Tick();
  EXPECT_NE(StateName(), "StandAndFight");
  // Teleporting to an entity: its place, the lead with it, family changed.
  formation->TeleportToEntity(leader);
  EXPECT_EQ(formation->worldTransform.position.z, 25.25f);
  EXPECT_EQ(formation->leadTransform.position.z, 25.25f);
  EXPECT_TRUE(formation->familyChanged);
  // The square width: at least 1, both square layouts.
  formation->SetSquareWidth(0);
  // A width of 0 is raised to 1, so that a row holds at least one member.
  EXPECT_EQ(formation->boxDefiner.width, 1);
  EXPECT_EQ(formation->turtleBoxDefiner.width, 1);
}

TEST_F(MarchFixture, SlotsAreWhereAWalkFromTheFormationGets) {
  Troop(7);
  TFormationSlotPlacement slot;
  ASSERT_EQ(formation->ComputeSlotPlacement(0, &slot, true), 0);
  TEVector3 expected;
  // The formation is not turned yet, so the rotation changes nothing and the expected place is its
  // position plus the plain offset. The wider tolerance allows for the slot being found by walking
  // over the grid.
  QuaternionRotateVector(formation->worldTransform.rotation, formation->slotOffsets[0], &expected);
  EXPECT_NEAR(slot.position.x, 20.25f + expected.x, 0.01f);
  EXPECT_NEAR(slot.position.z, 20.25f + expected.z, 0.01f);
  EXPECT_EQ(slot.node.x, static_cast<int32_t>(std::floor(slot.position.x * 2.0f)));
  EXPECT_EQ(slot.node.layer, TKZNodeManager::kTerrainLayer);
  // Slot 6 (-1.5, 0, -1) of a formation turned a quarter about y (+z
  // becomes +x), from the current transform and from the lead.
  TKZTransform turned = formation->worldTransform;
  turned.rotation = {0.0f, 0.70710678f, 0.0f, 0.70710678f};
  formation->SetWorldTransform(turned, true);
  ASSERT_EQ(formation->ComputeSlotPlacement(6, &slot, true), 0);
  // The quarter turn takes +z to +x and +x to -z. The offset's -1 along z thus becomes -1 along x
  // and its -1.5 along x becomes +1.5 along z, giving 19.25 and 21.75.
  EXPECT_NEAR(slot.position.x, 20.25f - 1.0f, 1e-4f);
  EXPECT_NEAR(slot.position.z, 20.25f + 1.5f, 1e-4f);
  EXPECT_EQ(slot.rotation.y, turned.rotation.y);
  formation->leadTransform = turned;
  formation->leadTransform.position.x += 2.0f;
  // The last argument picks the base: true takes the current transform, false the lead. The lead
  // was moved 2 m along x, so the slot moves by the same amount.
  ASSERT_EQ(formation->ComputeSlotPlacement(6, &slot, false), 0);
  EXPECT_NEAR(slot.position.x, 22.25f - 1.0f, 1e-4f) << "from the lead transform";
  // A ring's members face outward from its centre.
  formation->SetShapeCode(kFormationShapeCodeCircle);
  for (int32_t i = 0; i < 7; ++i) {
    ASSERT_EQ(formation->ComputeSlotPlacement(i, &slot, true), 0);
    TEVector3 facing;
    QuaternionRotateVector(slot.rotation, {0.0f, 0.0f, 1.0f}, &facing);
    const float r = formation->circleDefiner.radius;
    // The formation stands on the ring itself, with the centre one radius behind it. It faces +x
    // after the quarter turn, so the centre is found by taking the radius from x.
    const TEVector3 centre = {formation->worldTransform.position.x - r, 0.0f, formation->worldTransform.position.z};
    const float ox = slot.position.x - centre.x, oz = slot.position.z - centre.z;
    // A member within 0.1 m of the centre has no clear outward direction, so it is left out.
    if (ox * ox + oz * oz < 0.01f) continue;
    // A positive dot product means that the facing is less than 90 degrees away from straight
    // outward.
    EXPECT_GT(facing.x * ox + facing.z * oz, 0.0f) << i;
  }
  // Off the grid the query fails and the slot is not given.
  formation->SetShapeCode(kFormationShapeCodeBox);
  formation->SetNode(TKZNode{-1, -1, -1});
  // A negative result means failure. Callers have to check it before they use the slot.
  EXPECT_LT(formation->ComputeSlotPlacement(0, &slot, true), 0);
  EXPECT_LT(formation->ComputeSlotPlacement(99, &slot, true), 0);
}

}  // namespace formation_march_tests
