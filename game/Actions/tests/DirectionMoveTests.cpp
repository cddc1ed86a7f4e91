// Direction, step, hop and skid moves: the step quadrant, a direction the
// character cannot follow, a hop that ends within one tick, a zero skid.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Actions/ActionClasses.h"
#include "game/Actions/ActionRegistry.h"
#include "game/Actions/DirectionMoves.h"
#include "game/Actions/TurnActions.h"
#include "game/Characters/tests/LocomotionFixture.h"

using namespace locomotiontest;

namespace {

// Checks the quadrant by angle from a facing along +y. The helper puts the sine in x and the
// cosine in y, so 0 degrees gives the facing itself, 90 gives (1, 0) and 180 gives (0, -1).
TEST(StepQuadrant, SidesBehindAndAhead) {
  const TEVector2 facing = {0.0f, 1.0f};
  auto at = [](float degrees) {
    const float r = degrees * 3.14159265f / 180.0f;
    return TEVector2{std::sin(r), std::cos(r)};
  };
  struct Case {
    float degrees;
    int32_t quadrant;
  };
  // Directed angles from the facing: one side is 3, the other 1, within
  // 9 degrees of behind (after widening by pi/20) 2, ahead 0.
  const Case cases[] = {{0.0f, 0}, {20.0f, 0}, {-20.0f, 0}, {170.0f, 2}, {180.0f, 2}, {-172.0f, 2}};
  for (const Case& c : cases) EXPECT_EQ(GetDirectionQuadrant(facing, at(c.degrees)), c.quadrant) << c.degrees;
  // The first check accepts either handedness as long as the two sides differ. The last one ties
  // it to SignedAngle2D: a quarter turn measured as pi/2 must give 3, and one measured as 3pi/2
  // must give 1.
  const int32_t right = GetDirectionQuadrant(facing, at(90.0f));
  const int32_t left = GetDirectionQuadrant(facing, at(-90.0f));
  EXPECT_TRUE((right == 1 && left == 3) || (right == 3 && left == 1)) << right << " " << left;
  const float a = SignedAngle2D(facing, at(90.0f));
  EXPECT_EQ(right, a < 3.14159265f ? 3 : 1);
}

// Drives single move actions on the locomotion fixture's characters, one explicit tick at a time,
// and judges them by the events they report. All characters of a test write to the same event
// list.
class DirectionMoves : public LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterActionClasses();
    kind.moveNodeRadius = 0;
    kind.turnSpeed = 100.0f;
  }
  void TearDown() override {
    // The characters drop their actions before the base fixture is torn down, while the actions
    // and the event listener they refer to still exist.
    for (TERef& ref : held) ref.As<TCharacterE>()->actionControl.Reset();
    LocomotionFixture::TearDown();
  }
  // Motion is applied first, then the clock advances, then the actions update, so an action sees
  // the position and time of the tick just made. The first call after queueing starts the action;
  // its effects on motion show from the next call.
  void Tick(TCharacterE* c) {
    UpdateCharacterMotion(c, kTick);
    c->localTime += kTick;
    c->actionControl.Update(&c->localTime, &kTick);
  }
  template <class T>
  T* Make(TCharacterE* c) {
    // The vector keeps a reference to each action, and growing it moves only the references, so
    // pointers returned earlier stay valid. The listener must be set before the action is queued
    // or its events would be lost.
    actions.emplace_back();
    actions.back().Adopt(new T);
    auto* action = actions.back().As<T>();
    c->actionListener = &events;
    return action;
  }
  // Microseconds, about a thirtieth of a second.
  static constexpr int64_t kTick = 33333;
  struct Events : TCActionListener {
    void OnActionEvent(TCharacterE*, const TCActionEvent& event) override { kinds.push_back(event.kind); }
    std::vector<int32_t> kinds;
  } events;
  std::vector<TERef> actions;
};

TEST_F(DirectionMoves, AnUnfollowableDirectionTurnsAndEndsAtTheNextUpdate) {
  // Walled in on every side: no straight track at all.
  for (int32_t x = 9; x <= 11; ++x)
    for (int32_t z = 9; z <= 11; ++z)
      if (x != 10 || z != 10) Wall(x, z);
  // The walls count for movement only after the connections are rebuilt, so this comes before the
  // character is placed and moved.
  MoveSystem().RebuildAllConnections();
  TCharacterE* c = Place(10, 10);
  auto* move = Make<TCDirectionMoveAE>(c);
  move->direction = {1.0f, 0.0f, 0.0f};
  move->distance = 5.0f;
  c->actionControl.QueueAction(move, 1, 0x09);
  Tick(c);  // starts
  EXPECT_TRUE(events.kinds.empty());
  EXPECT_TRUE(HasTurnDirection(c)) << "it turns toward the direction";
  EXPECT_EQ(c->moveTrack.Count(), 0);
  Tick(c);
  // Only the number of events is checked here, not which kind ended the move.
  EXPECT_EQ(events.kinds.size(), 1u) << "ended at the next update";
  EXPECT_EQ(c->GetNode(), (TKZNode{10, 10, kTerrain}));
}

TEST_F(DirectionMoves, AFollowableDirectionWalksWithoutAResourceFails) {
  TCharacterE* c = Place(10, 10);
  auto* move = Make<TCDirectionMoveAE>(c);
  move->direction = {1.0f, 0.0f, 0.0f};
  move->distance = 3.0f;
  c->actionControl.QueueAction(move, 1, 0x09);
  Tick(c);
  // One tick is enough: on open ground the move ends in its starting tick, unlike the walled-in
  // case, which lasts until the second.
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded})) << "no move resource: stops and fails";
  EXPECT_EQ(c->moveTrack.Count(), 0);
}

TEST_F(DirectionMoves, ADirectMoveEndingOffItsRequiredLayerFailsAtStart) {
  TCharacterE* c = Place(10, 10);
  TEVector3 target;
  ASSERT_GE(Nodes().GetNodePosition({14, 10, kTerrain}, &target), 0);
  TCDirectMoveSettings request;
  request.target = target;
  // The target was taken from a terrain node, so a required layer one below can never match where
  // the move would end.
  request.requiredLayer = kTerrain - 1;
  auto* move = Make<TCDirectMoveAE>(c);
  move->Setup(c, request);
  c->actionControl.QueueAction(move, 1, 0x09);
  Tick(c);
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));
  EXPECT_EQ(c->moveTrack.Count(), 0) << "stopped";

  // The loop below runs while the list is empty, so the first move's event has to go. Only the
  // required layer changes in the request; 200 ticks, about 6.7 seconds, bound the wait.
  events.kinds.clear();
  request.requiredLayer = kTerrain;
  auto* onLayer = Make<TCDirectMoveAE>(c);
  onLayer->Setup(c, request);
  c->actionControl.QueueAction(onLayer, 1, 0x09);
  for (int32_t i = 0; i < 200 && events.kinds.empty(); ++i) Tick(c);
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded})) << "on the point";
}

TEST_F(DirectionMoves, AHopCloserThanOneTicksStepEndsInThatTick) {
  TCharacterE* c = Place(10, 10);
  auto* hop = Make<TCHopMoveAE>(c);
  TEVector3 target = c->GetLayerTransform().position;
  target.x += 0.1f;  // a tick at 4 m/s covers 0.133 m
  hop->Setup(c, kMoveKindRun, target, 4.0f, 0);
  c->actionControl.QueueAction(hop, 1, 0x09);
  Tick(c);  // starts
  Tick(c);
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  // Exact equality: the hop is put on the target, not carried on to the 0.133 m a full step would
  // give.
  EXPECT_EQ(c->GetLayerTransform().position.x, target.x);

  TCharacterE* far = Place(20, 20);
  auto* longer = Make<TCHopMoveAE>(far);
  TEVector3 away = far->GetLayerTransform().position;
  // Finishing 1 m within a single tick would take about 30 m/s, so at walking speed the hop is
  // still current after the second tick.
  away.x += 1.0f;
  longer->Setup(far, kMoveKindWalk, away, 0.0f, 0);
  EXPECT_EQ(longer->speed, kind.walkSpeed) << "no speed: the walk speed";
  far->actionControl.QueueAction(longer, 1, 0x09);
  Tick(far);
  Tick(far);
  EXPECT_EQ(far->actionControl.GetCurrentAction(), longer) << "still hopping";
}

TEST_F(DirectionMoves, AZeroSkidIsNeverStarted) {
  TCharacterE* c = Place(10, 10);
  TCSkidAE skid;
  // Setup is called directly, without queueing. Both refusals return -1, so the second call uses a
  // nonzero skid to reach the resource check.
  EXPECT_EQ(skid.Setup(c, 0.0f, 0.0f), -1);
  EXPECT_EQ(skid.Setup(c, 1.0f, 0.0f), -1) << "no skid resource";
}

}  // namespace
