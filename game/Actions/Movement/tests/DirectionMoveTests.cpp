// Direction, direct, step, smart, hop and skid moves: the step quadrant, a
// direction the character cannot follow, moves that plan around a wall when
// the line is blocked, a smart move following a point and ending at its
// limits, one run of a path, a turn, a step and a jump, a hop that ends
// within one tick, a zero skid.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Movement/DirectionMoves.h"
#include "game/Actions/Movement/JumpActions.h"
#include "game/Actions/Core/MoveRequests.h"
#include "game/Actions/Movement/TurnActions.h"
#include "base/Resource/EResourceManager.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "render/Models/REAnimation.h"

using namespace locomotiontest;

namespace {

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
  const int32_t right = GetDirectionQuadrant(facing, at(90.0f));
  const int32_t left = GetDirectionQuadrant(facing, at(-90.0f));
  EXPECT_TRUE((right == 1 && left == 3) || (right == 3 && left == 1)) << right << " " << left;
  const float a = SignedAngle2D(facing, at(90.0f));
  EXPECT_EQ(right, a < 3.14159265f ? 3 : 1);
}

class DirectionMoves : public LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterActionClasses();
    kind.moveNodeRadius = 0;
    kind.turnSpeed = 100.0f;
  }
  void TearDown() override {
    for (TERef& ref : held) ref.As<TCharacterE>()->actionControl.Reset();
    for (TERef& ref : moves) ref.As<TCMoveAR>()->ReleaseLinks();
    kind.actionManager.defaultSet = nullptr;
    LocomotionFixture::TearDown();
  }
  // A move resource with a one-second animation, reached through the
  // selection the moves are given.
  TCMoveAR* MoveResource(int32_t mode) {
    if (!clip) {
      clip.Adopt(new TREAnimationResource);
      clip.As<TREAnimationResource>()->duration = 1000000;
      EXPECT_EQ(resources.RegisterResource(clip.As<TREAnimationResource>(), "[SYSTEM]RUN\\1", 1), S_OK);
    }
    moves.emplace_back();
    moves.back().Adopt(new TCMoveAR);
    auto* move = moves.back().As<TCMoveAR>();
    move->mode = mode;
    move->direction = 0;
    move->weaponMask = 0xffffffffu;
    move->animation.SetTargetByName("[SYSTEM]RUN\\1");
    move->ResolveLinks(&kind, &resources);
    selection.actionLink.action = move;
    return move;
  }
  // The action in the character resource's default set, where searches
  // without a selection end.
  void InDefaultSet(TCActionR* action) {
    kind.actionManager.defaultSet = &defaultSet;
    TERef item;
    item.Adopt(new TCActionSetItem);
    item.As<TCActionSetItem>()->action = action;
    defaultSet.items.Add(item.Get());
  }
  // A wall across x = 13 from z = 8 to 12: the line from (10, 10) east is
  // blocked, the way round is open.
  void WallAcross() {
    for (int32_t z = 8; z <= 12; ++z) Wall(13, z);
    MoveSystem().RebuildAllConnections();
  }
  TEVector3 At(int32_t x, int32_t z) {
    TEVector3 p;
    EXPECT_GE(Nodes().GetNodePosition({x, z, kTerrain}, &p), 0);
    return p;
  }
  void RunOut(TCharacterE* c, int32_t ticks = 400) {
    for (int32_t i = 0; i < ticks && events.kinds.empty(); ++i) Tick(c);
  }
  void Tick(TCharacterE* c) {
    UpdateCharacterMotion(c, kTick);
    c->localTime += kTick;
    c->actionControl.Update(&c->localTime, &kTick);
  }
  template <class T>
  T* Make(TCharacterE* c) {
    actions.emplace_back();
    actions.back().Adopt(new T);
    auto* action = actions.back().As<T>();
    c->actionListener = &events;
    return action;
  }
  static constexpr int64_t kTick = 33333;
  struct Events : TCActionListener {
    void OnActionEvent(TCharacterE*, const TCActionEvent& event) override { kinds.push_back(event.kind); }
    std::vector<int32_t> kinds;
  } events;
  std::vector<TERef> actions, moves;
  TEResourceManager resources;
  TERef clip;
  TCActionSelection selection;
  TCActionSet defaultSet;
};

TEST_F(DirectionMoves, AnUnfollowableDirectionTurnsAndEndsAtTheNextUpdate) {
  // Walled in on every side: no straight track at all.
  for (int32_t x = 9; x <= 11; ++x)
    for (int32_t z = 9; z <= 11; ++z)
      if (x != 10 || z != 10) Wall(x, z);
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
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded})) << "no move resource: stops and fails";
  EXPECT_EQ(c->moveTrack.Count(), 0);
}

TEST_F(DirectionMoves, ADirectMoveEndingOffItsRequiredLayerFailsAtStart) {
  TCharacterE* c = Place(10, 10);
  TEVector3 target;
  ASSERT_GE(Nodes().GetNodePosition({14, 10, kTerrain}, &target), 0);
  TCDirectMoveSettings request;
  request.target = target;
  request.requiredLayer = kTerrain - 1;
  auto* move = Make<TCDirectMoveAE>(c);
  move->Setup(c, request);
  c->actionControl.QueueAction(move, 1, 0x09);
  Tick(c);
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));
  EXPECT_EQ(c->moveTrack.Count(), 0) << "stopped";

  events.kinds.clear();
  request.requiredLayer = kTerrain;
  auto* onLayer = Make<TCDirectMoveAE>(c);
  onLayer->Setup(c, request);
  c->actionControl.QueueAction(onLayer, 1, 0x09);
  for (int32_t i = 0; i < 200 && events.kinds.empty(); ++i) Tick(c);
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded})) << "on the point";
}

// A direct move started through the character hands its far speed
// multiplier, start and range to the movement, each in its own place.
TEST_F(DirectionMoves, ADirectMoveHandsItsFarSpeedFactorsToTheMovement) {
  TCharacterE* c = Place(10, 10);
  TCDirectMoveDescription description;
  description.destination = At(30, 10);
  description.speed = 2.0f;
  description.factors[0] = 3.0f;
  description.factors[1] = 2.0f;
  description.factors[2] = 4.0f;
  ASSERT_GE(c->StartDirectMove(description), 0);
  Tick(c);  // starts
  ASSERT_EQ(c->motion.mode, kMotionTrack);
  EXPECT_EQ(c->motion.farSpeedMultiplier, 3.0f);
  EXPECT_EQ(c->motion.farDistanceStart, 2.0f);
  EXPECT_EQ(c->motion.farDistanceRange, 4.0f);
}

TEST_F(DirectionMoves, ABlockedLineBecomesAMoveToThePointAroundTheWall) {
  WallAcross();
  struct Case {
    uint8_t pointAllowed;
    int32_t z;
    bool reaches;
  };
  for (const Case& k : {Case{1, 10, true}, Case{0, 11, false}}) {
    events.kinds.clear();
    TCharacterE* c = Place(10, k.z);
    TCDirectMoveSettings request;
    request.target = At(18, k.z);
    request.pointAllowed = k.pointAllowed;
    auto* move = Make<TCDirectMoveAE>(c);
    move->Setup(c, request);
    c->actionControl.QueueAction(move, 1, 0x09);
    RunOut(c);
    EXPECT_EQ(move->pointMode, k.pointAllowed);
    EXPECT_EQ(c->GetNode() == (TKZNode{18, k.z, kTerrain}), k.reaches) << int(k.pointAllowed);
    EXPECT_EQ(events.kinds, (std::vector<int32_t>{k.reaches ? TCActionEvent::kSucceeded : TCActionEvent::kEnded}));
  }
}

TEST_F(DirectionMoves, DirectionAndStepGoAroundABlockedLineWalkingAnOpenOneStraight) {
  WallAcross();
  MoveResource(kMoveKindRun);  // the resource by the move's own kind
  TCharacterE* c = Place(10, 10);
  auto* around = Make<TCDirectionMoveAE>(c);
  around->direction = {2.0f, 0.0f, 0.0f};  // not unit: the point is still 4 m away
  around->distance = 4.0f;
  around->actionSelection = &selection;
  c->actionControl.QueueAction(around, 1, 0x09);
  Tick(c);
  EXPECT_EQ(around->pointMode, 1);
  EXPECT_EQ(c->motion.moveKind, kMoveKindWalk) << "a move to a point walks";
  EXPECT_EQ(c->motion.facePointX, __builtin_huge_valf());
  RunOut(c);
  EXPECT_EQ(c->GetNode(), (TKZNode{18, 10, kTerrain})) << "around the wall onto the point";

  events.kinds.clear();
  TCharacterE* open = Place(10, 30);
  auto* straight = Make<TCDirectionMoveAE>(open);
  straight->direction = {1.0f, 0.0f, 0.0f};
  straight->distance = 4.0f;
  straight->actionSelection = &selection;
  open->actionControl.QueueAction(straight, 1, 0x09);
  Tick(open);
  EXPECT_EQ(straight->pointMode, 0);
  EXPECT_EQ(open->motion.moveKind, kMoveKindRun);
  RunOut(open);
  EXPECT_EQ(open->GetNode(), (TKZNode{18, 30, kTerrain}));

  // A step whose first half metre is blocked plans to its point (and then
  // fails: the character has no step resource).
  for (int32_t z = 39; z <= 41; ++z) Wall(13, z);
  MoveSystem().RebuildAllConnections();
  for (const int32_t z : {40, 50}) {
    TCharacterE* stepper = Place(12, z);
    auto* step = Make<TCStepAE>(stepper);
    step->direction = {1.0f, 0.0f, 0.0f};
    step->distance = 2.0f;
    stepper->actionControl.QueueAction(step, 1, 0x09);
    Tick(stepper);
    EXPECT_EQ(step->pointMode, z == 40 ? 1 : 0) << z;
  }
}

TEST_F(DirectionMoves, SmartMoveSteersAtAPointAndPlansAroundAWall) {
  WallAcross();
  MoveResource(kMoveKindRun);
  struct Case {
    int32_t x, z;
    bool straight;  // nothing in the way
  };
  for (const Case& k : {Case{10, 30, true}, Case{10, 10, false}}) {
    events.kinds.clear();
    TCharacterE* c = Place(k.x, k.z);
    TCSmartMoveRequest request;
    InitSmartMoveRequest(&request);
    request.target.position = At(k.x + 8, k.z);
    request.actionSelection = &selection;
    auto* smart = Make<TCSmartMoveAE>(c);
    smart->Setup(request);
    c->actionControl.QueueAction(smart, 1, 0x09);
    RunOut(c, 600);
    EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded})) << k.z;
    EXPECT_EQ(c->GetNode(), (TKZNode{k.x + 8, k.z, kTerrain})) << k.z;
    EXPECT_EQ(c->motion.mode, kMotionNone) << "stopped";
  }
}

TEST_F(DirectionMoves, SmartMoveEndsAtItsLimits) {
  MoveResource(kMoveKindRun);
  // Walled in: neither steering nor planning gets anywhere.
  for (int32_t x = 9; x <= 11; ++x)
    for (int32_t z = 9; z <= 11; ++z)
      if (x != 10 || z != 10) Wall(x, z);
  MoveSystem().RebuildAllConnections();
  TCharacterE* c = Place(10, 10);
  TCSmartMoveRequest request;
  InitSmartMoveRequest(&request);
  request.target.position = At(20, 10);
  auto* smart = Make<TCSmartMoveAE>(c);
  smart->Setup(request);
  c->actionControl.QueueAction(smart, 1, 0x09);
  Tick(c);
  const int64_t started = c->localTime;
  RunOut(c);
  ASSERT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));
  const int64_t took = c->localTime - started;
  EXPECT_GT(took, request.retryLimit) << "planning failed for longer than the retry limit";
  EXPECT_LT(took, request.retryLimit + 200000);

  // No retry limit: the time limit ends it.
  events.kinds.clear();
  request.retryLimit = -1;
  request.timeLimit = 2000000;
  auto* limited = Make<TCSmartMoveAE>(c);
  limited->Setup(request);
  c->actionControl.QueueAction(limited, 1, 0x09);
  Tick(c);
  const int64_t begun = c->localTime;
  RunOut(c);
  ASSERT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));
  EXPECT_NEAR(static_cast<double>(c->localTime - begun), 2000000.0, 100000.0);

  // An unset target cannot be read: the start fails.
  events.kinds.clear();
  InitSmartMoveRequest(&request);
  auto* unset = Make<TCSmartMoveAE>(c);
  unset->Setup(request);
  c->actionControl.QueueAction(unset, 1, 0x09);
  Tick(c);
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));
}

// Approach mode 1: the path goes along the approaches the target character
// offers (the ring outside its enemy footprint) and ends facing it; a target
// that offers none makes every plan fail until the retry limit ends the move.
TEST_F(DirectionMoves, SmartMoveAlongTheTargetsApproachesEndsFacingIt) {
  MoveResource(kMoveKindRun);
  TCharacterE* target = Place(20, 12);
  target->flags |= TKZEntity::kFlagActive;
  TCharacterE* c = Place(10, 10);
  TCSmartMoveRequest request;
  InitSmartMoveRequest(&request);
  request.approachMode = 1;
  request.target.entity = target;
  request.actionSelection = &selection;
  auto* smart = Make<TCSmartMoveAE>(c);
  smart->Setup(request);
  c->actionControl.QueueAction(smart, 1, 0x09);
  RunOut(c, 600);
  ASSERT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  const TKZNode at = c->GetNode();
  EXPECT_EQ(std::abs(at.x - 20) + std::abs(at.z - 12), 2) << "the nearest approach outside the enemy ring";
  const TEVector3 p = c->GetWorldTransform().position, t = target->GetWorldTransform().position;
  TEVector2 toward = {t.x - p.x, t.z - p.z};
  Vector2Normalize(&toward);
  float fx = 0.0f, fz = 0.0f;
  ASSERT_GE(GetWorldFacing2D(c, &fx, &fz), 0);
  EXPECT_NEAR(fx, toward.x, 0.01f);
  EXPECT_NEAR(fz, toward.y, 0.01f);

  // A footprint that covers no cells offers the target's own node: the move
  // ends there with no facing to read, so without success.
  events.kinds.clear();
  kind.footprint.mode = 1;
  MoveTo(c, 10, 10);
  auto* onto = Make<TCSmartMoveAE>(c);
  onto->Setup(request);
  c->actionControl.QueueAction(onto, 1, 0x09);
  RunOut(c, 600);
  ASSERT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));
  EXPECT_EQ(c->GetNode(), target->GetNode());
  kind.footprint.mode = 0;

  // A target without a node offers no approach.
  events.kinds.clear();
  target->nodeLayer = -1;
  MoveTo(c, 10, 10);
  auto* refused = Make<TCSmartMoveAE>(c);
  refused->Setup(request);
  c->actionControl.QueueAction(refused, 1, 0x09);
  Tick(c);
  const int64_t started = c->localTime;
  RunOut(c);
  ASSERT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));
  EXPECT_GT(c->localTime - started, request.retryLimit);
  EXPECT_EQ(c->GetNode(), (TKZNode{10, 10, kTerrain})) << "it never moved";
  target->nodeLayer = kTerrain;
}

// One character in one run, ticking as its update does: a path around a
// wall, a turn, a side step and a jump to a node.
TEST_F(DirectionMoves, WalksAroundAWallTurnsStepsAndJumpsInOneRun) {
  WallAcross();
  TCMoveAR* run = MoveResource(kMoveKindRun);
  InDefaultSet(run);
  for (const int32_t side : {1, 3}) {
    TCMoveAR* step = MoveResource(kMoveKindStep);
    step->direction = side;
    InDefaultSet(step);
  }
  TERef jumpHeld;
  jumpHeld.Adopt(new TCJumpAR);
  InDefaultSet(jumpHeld.As<TCJumpAR>());
  TCharacterE* c = Place(10, 10);
  c->actionListener = &events;

  // The path.
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  TKZMoveTargetPoint point;
  SetMoveTargetPointLocation(At(20, 10), TKZNode{20, 10, kTerrain}, &point);
  search.targets.Add(point);
  auto* move = Make<TCMoveAE>(c);
  move->Setup(c, search);
  c->actionControl.QueueAction(move, 1, 0x09);
  RunOut(c);
  ASSERT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  EXPECT_EQ(c->GetNode(), (TKZNode{20, 10, kTerrain}));

  // The turn back west.
  events.kinds.clear();
  TCTurnRequest turn;
  InitTurnRequest(&turn);
  turn.directionX = -1.0f;
  turn.directionZ = 0.0f;
  ASSERT_GE(QueueTurnAction(c, turn), 0);
  RunOut(c);
  ASSERT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  float x = 0.0f, z = 0.0f;
  GetWorldFacing2D(c, &x, &z);
  EXPECT_NEAR(x, -1.0f, 0.01f);

  // A step to the side, facing kept.
  events.kinds.clear();
  auto* step = Make<TCStepAE>(c);
  step->direction = {0.0f, 0.0f, 1.0f};
  step->distance = 1.0f;
  c->actionControl.QueueAction(step, 1, 0x09);
  RunOut(c);
  ASSERT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  EXPECT_TRUE(step->quadrant == 1 || step->quadrant == 3) << step->quadrant;
  EXPECT_EQ(step->resource->IsKindOf(TCMoveAR::kClassId), true);
  EXPECT_EQ(c->GetNode(), (TKZNode{20, 12, kTerrain}));
  GetWorldFacing2D(c, &x, &z);
  EXPECT_NEAR(x, -1.0f, 0.01f) << "a step keeps the facing";

  // A jump over to a node.
  events.kinds.clear();
  TCMoveRequest request;
  InitAttachTarget(&request.attachTarget);
  InitMoveRequest(&request);
  request.targetKind = kMoveTargetKindNode;
  request.targetNode = {24, 12, kTerrain};
  request.arcMode = 2;
  request.minimumHeight = request.maximumHeight = 1.0f;
  request.anticipate = 0;
  ASSERT_GE(StartJumpAction(c, request, nullptr), 0);
  RunOut(c);
  ASSERT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  EXPECT_EQ(c->GetNode(), (TKZNode{24, 12, kTerrain}));
  const TEVector3 landed = c->GetWorldTransform().position, node = At(24, 12);
  EXPECT_NEAR(landed.x, node.x, 0.01f);
  EXPECT_NEAR(landed.z, node.z, 0.01f);
  jumpHeld.As<TCJumpAR>()->ReleaseLinks();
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
  EXPECT_EQ(c->GetLayerTransform().position.x, target.x);

  TCharacterE* far = Place(20, 20);
  auto* longer = Make<TCHopMoveAE>(far);
  TEVector3 away = far->GetLayerTransform().position;
  away.x += 1.0f;
  longer->Setup(far, kMoveKindWalk, away, 0.0f, 0);
  EXPECT_EQ(longer->speed, kind.walkSpeed) << "no speed: the walk speed";
  far->actionControl.QueueAction(longer, 1, 0x09);
  Tick(far);
  Tick(far);
  EXPECT_EQ(far->actionControl.GetCurrentAction(), longer) << "still hopping";
}

// With a skid resource at hand, only the direction refuses a skid.
TEST_F(DirectionMoves, AZeroSkidIsNeverStarted) {
  TCMoveAR* skidMove = MoveResource(kMoveKindRun);
  skidMove->direction = 5;
  InDefaultSet(skidMove);
  TCharacterE* c = Place(10, 10);
  TCSkidAE skid;
  ASSERT_EQ(skid.Setup(c, 1.0f, 0.0f), 0);
  EXPECT_EQ(skid.resource, skidMove);
  for (const TCSkidDescription zero : {TCSkidDescription{0.0f, 0.0f}, TCSkidDescription{-0.0f, -0.0f}}) {
    TCSkidAE refused;
    EXPECT_EQ(refused.Setup(c, zero.directionX, zero.directionZ), -1);
    EXPECT_EQ(refused.FillRequest(MakeActionRequest(kActionRequestSkid, zero)), -1);
  }
  EXPECT_EQ(c->StartSkid(TCSkidDescription{0.0f, 0.0f}), -1);
  EXPECT_EQ(c->actionControl.GetQueueCount(), 0);
}

}  // namespace
