// The path planners: the path-searched route with its stop distance and
// facing, the ring spot, straight walks and probes, the approach and the
// charge with its blockers; every planner leaves no footprint session open.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Object/EObjectList.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/LocomotionPlanning.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "kz/Grid/KZMoveSearch.h"
#include "kz/Grid/KZMoveSearchRecord.h"

using namespace locomotiontest;

namespace {

class Planning : public LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    kind.moveNodeRadius = 0;
  }
  TEVector3 At(int32_t x, int32_t z) {
    TEVector3 p;
    EXPECT_GE(Nodes().GetNodePosition({x, z, kTerrain}, &p), 0);
    return p;
  }
  void AddTarget(TKZMoveSearchRecord* search, int32_t x, int32_t z) {
    TKZMoveTargetPoint point;
    SetMoveTargetPointLocation(At(x, z), TKZNode{x, z, kTerrain}, &point);
    search->targets.Add(point);
  }
  // A wall across x = 15 for z 5..25.
  void WallAcross() {
    for (int32_t z = 5; z <= 25; ++z) Wall(15, z);
    MoveSystem().RebuildAllConnections();
  }
};

}  // namespace

TEST_F(Planning, APathGoesAroundTheWallAndEndsOnTheGoalWithItsFacing) {
  WallAcross();
  TCharacterE* c = Place(10, 15);
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  AddTarget(&search, 20, 15);
  search.targets.points[0].extra1 = 0.0f;
  search.targets.points[0].extra2 = -2.0f;
  TCMoveTrack track;
  ASSERT_GE(PlanPathMove(c, search, &track), 0);
  ExpectSessionClosed();
  ASSERT_GT(track.Count(), 2);
  EXPECT_EQ(track.Point(track.Count() - 1).node, (TKZNode{20, 15, kTerrain}));
  EXPECT_EQ(track.Point(track.Count() - 1).passOver, 0);
  for (int32_t i = 0; i < track.Count(); ++i) {
    const TKZNode& n = track.Point(i).node;
    EXPECT_FALSE(n.x == 15 && n.z >= 5 && n.z <= 25) << "through the wall at " << i;
  }
  EXPECT_EQ(track.extra[0], 0.0f);
  EXPECT_EQ(track.extra[1], -1.0f) << "the goal's facing, normalised";

  // Nothing reachable: the track stays as it was.
  TKZMoveSearchRecord nowhere;
  ConstructMoveSearch(&nowhere);
  TKZMoveTargetPoint off;
  off.node = {5000, 5000, kTerrain};
  nowhere.targets.Add(off);
  const int32_t before = track.Count();
  EXPECT_LT(PlanPathMove(c, nowhere, &track), 0);
  EXPECT_EQ(track.Count(), before);
  ExpectSessionClosed();

  // A first point already inside the stop distance leaves an empty track but
  // the finder's success.
  TKZMoveSearchRecord near;
  ConstructMoveSearch(&near);
  AddTarget(&near, 12, 15);
  near.stopDistance = 5.0f;
  near.lookAt = At(10, 25);
  TCMoveTrack cut;
  ASSERT_GE(PlanPathMove(c, near, &cut), 0);
  EXPECT_EQ(cut.Count(), 0);
  EXPECT_NEAR(cut.extra[1], 1.0f, 1e-5f) << "facing toward the look-at point from where it stands";
  ExpectSessionClosed();

  // The planner takes only the path: the rest of the search is not run and
  // nothing of it stays behind in the cells.
  TCMoveTrack again;
  ASSERT_GE(PlanPathMove(c, search, &again), 0);
  EXPECT_EQ(again.Count(), track.Count());
  const TKZMoveSearch& left = MoveSystem().GetSearch();
  EXPECT_FALSE(left.IsPaused());
  EXPECT_EQ(left.GetEntered().GetCount(), 0);
}

namespace {

// Marks nothing: records whether each session asked for costly marks.
class CostlyMarkRecorder : public TCharacterE {
 public:
  void MarkFootprint(TKZFootPrintSessionControler*, const TKZFootprintRequest& request) override {
    if (request.entity != this) asked.push_back(request.costlyMarks);
  }
  std::vector<uint8_t> asked;
};

}  // namespace

// The planner's session asks the entities around for costly marks only when
// the search weighs costly steps.
TEST_F(Planning, ThePathSessionAsksForCostlyMarksWhenTheSearchWeighsThem) {
  TCharacterE* c = Place(10, 15);
  auto* neighbour = Place<CostlyMarkRecorder>(12, 17);
  for (const int32_t costlyStep : {0, 3}) {
    TKZMoveSearchRecord search;
    ConstructMoveSearch(&search);
    search.search.costlyStep = costlyStep;
    AddTarget(&search, 20, 15);
    TCMoveTrack track;
    ASSERT_GE(PlanPathMove(c, search, &track), 0) << costlyStep;
    ExpectSessionClosed();
  }
  EXPECT_EQ(neighbour->asked, (std::vector<uint8_t>{0, 1}));
}

TEST_F(Planning, StraightMovesByDistanceTargetAndObstacle) {
  TCharacterE* c = Place(10, 10);
  const TEVector3 here = c->GetLayerTransform().position;
  TCStraightMoveRequest request;
  request.directionX = 1.0f;
  request.directionZ = 0.0f;
  TCMoveTrack track;
  ASSERT_EQ(PlanStraightMove(request, c, &track), 0) << "distance 0";
  ASSERT_EQ(track.Count(), 1);
  EXPECT_EQ(track.Point(0).node, c->GetNode());
  EXPECT_EQ(track.Point(0).passOver, 0);

  track.SetCount(0);
  request.targetX = here.x + 0.1f;
  request.targetZ = here.z + 0.05f;
  ASSERT_EQ(PlanStraightMove(request, c, &track), 0);
  ASSERT_EQ(track.Count(), 1) << "a target inside the own cell";
  EXPECT_EQ(track.Point(0).position.x, request.targetX);
  EXPECT_EQ(track.Point(0).position.z, request.targetZ);
  EXPECT_EQ(track.Point(0).position.y, here.y);

  track.SetCount(0);
  request.targetX = __builtin_huge_valf();
  request.distance = 2.0f;
  ASSERT_EQ(PlanStraightMove(request, c, &track), 0);
  ASSERT_EQ(track.Count(), 4);
  EXPECT_EQ(track.Point(3).node, (TKZNode{14, 10, kTerrain}));
  EXPECT_FLOAT_EQ(track.Point(3).position.x, here.x + 2.0f);

  // Toward a target cells away the walk ends exactly on it, whatever the
  // rounding of the direction.
  const float offsets[][2] = {{3.37f, 1.13f}, {-3.93f, -2.61f}, {-3.9f, -3.24f}, {-3.87f, -3.87f}};
  for (const auto& offset : offsets) {
    track.SetCount(0);
    TCStraightMoveRequest toward;
    toward.targetX = here.x + offset[0];
    toward.targetZ = here.z + offset[1];
    ASSERT_EQ(PlanStraightMove(toward, c, &track), 0);
    EXPECT_EQ(track.Point(track.Count() - 1).position.x, toward.targetX) << offset[0] << ", " << offset[1];
    EXPECT_EQ(track.Point(track.Count() - 1).position.z, toward.targetZ) << offset[0] << ", " << offset[1];
  }
  Place<Blocker>(12, 10);
  track.SetCount(0);
  ASSERT_EQ(PlanStraightMove(request, c, &track), 0);
  EXPECT_EQ(track.Count(), 1) << "stopped before the other character";
  ExpectSessionClosed();
  request.directionX = 0.0f;
  EXPECT_EQ(PlanStraightMove(request, c, &track), -1) << "no direction";

  // Probes and the free-line question.
  TKZNode node;
  TEVector3 end;
  request.directionX = 1.0f;
  ASSERT_EQ(ProbeStraightWalk(nullptr, c, request, &node, &end, true), 0);
  EXPECT_EQ(node, (TKZNode{11, 10, kTerrain}));
  Place<Blocker>(11, 10);
  EXPECT_EQ(ProbeStraightWalk(nullptr, c, request, &node, &end, true), -1);
  EXPECT_FALSE(CanWalkStraight(c, c->GetWorldTransform().position, c->GetNode(), TEVector3{1.0f, 0.0f, 0.0f}, 2.0f));
  EXPECT_TRUE(CanWalkStraight(c, c->GetWorldTransform().position, c->GetNode(), TEVector3{-1.0f, 0.0f, 0.0f}, 2.0f));
  Place<Blocker>(10, 10);
  EXPECT_TRUE(CanWalkStraight(c, c->GetWorldTransform().position, c->GetNode(), TEVector3{1.0f, 0.0f, 0.0f}, 0.0f))
      << "distance 0 on a blocked node";
  ExpectSessionClosed();
}

// A probe takes the ground's height only where it ends: over uneven ground
// it ends on the node, at the point and as high as the planned straight
// walk (which takes every step's height) ends, whether it reaches its end,
// is stopped by a blocker or runs more steps than the probe keeps in one
// block.
TEST_F(Planning, AProbeEndsAsThePlannedWalkTakingEveryStepsHeightEnds) {
  auto* ground = const_cast<TKZTerrainData*>(world.GetTerrainObject().GetData());
  ASSERT_NE(ground, nullptr);
  for (int32_t z = 0; z < 32; ++z)
    for (int32_t x = 0; x < 32; ++x)
      ground->SetSample(x, z, 2.0f + 0.37f * static_cast<float>(x) + 0.11f * static_cast<float>((x * 7 + z * 3) % 5),
                        true);
  TCharacterE* c = Place(20, 20);
  Place<Blocker>(20, 26);
  const TEVector3 here = c->GetWorldTransform().position;
  int32_t stopped = 0, reached = 0;
  for (float angle = 0.1f; angle < 6.28f; angle += 0.37f)
    for (float distance : {1.3f, 2.9f, 9.6f}) {
      SCOPED_TRACE(testing::Message() << "angle " << angle << ", distance " << distance);
      TCStraightMoveRequest request;
      request.directionX = std::cos(angle);
      request.directionZ = std::sin(angle);
      request.distance = distance;
      TCMoveTrack track;
      const int32_t planned = PlanStraightMove(request, c, &track);
      TKZNode node;
      TEVector3 at;
      ASSERT_EQ(ProbeStraightWalk(nullptr, c, request, &node, &at, true), planned);
      if (planned < 0) continue;
      const TCMovePoint& last = track.Point(track.Count() - 1);
      EXPECT_EQ(node, last.node);
      EXPECT_EQ(at.x, last.position.x);
      EXPECT_EQ(at.y, last.position.y);
      EXPECT_EQ(at.z, last.position.z);
      EXPECT_NE(at.y, here.y) << "the ground rises along the walk";
      ++(std::hypot(at.x - here.x, at.z - here.z) < distance - 0.01f ? stopped : reached);
    }
  EXPECT_GT(stopped, 0);
  EXPECT_GT(reached, 0);
  ExpectSessionClosed();
}

// The character's own test, asked through an override at every step.
class Asking : public TCharacterE {
 public:
  bool CanOccupyNode(const TKZNodeManager* nodes, const TKZNode& node) override {
    ++asked;
    return TCharacterE::CanOccupyNode(nodes, node);
  }
  int32_t asked = 0;
};

// Refuses one node whatever its cell says.
class Refusing : public TCharacterE {
 public:
  bool CanOccupyNode(const TKZNodeManager* nodes, const TKZNode& node) override {
    return node != refused && TCharacterE::CanOccupyNode(nodes, node);
  }
  TKZNode refused;
};

struct ProbeEnd {
  int32_t result;
  TKZNode node;
  TEVector3 at;
};

// The plain character classes' probes ask the cell test with the move node
// radius and masks taken once per probe; over walls, shallow water and
// other characters' footprints every probe ends as one asking the override
// at every step, for each radius (none while the no-radius state holds)
// and pair of masks. A class that overrides the test is asked at every step.
TEST_F(Planning, AProbeOfAPlainClassEndsAsOneAskingTheOverrideAtEveryStep) {
  uint32_t seed = 777;
  auto next = [&]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  TKZCellAttributes shallow;
  shallow.shallowWater = 1;
  for (int32_t z = 14; z <= 46; ++z)
    for (int32_t x = 14; x <= 46; ++x) {
      if (std::abs(x - 30) + std::abs(z - 30) <= 3) continue;
      const uint32_t r = next();
      if (r % 13 == 0)
        Wall(x, z);
      else if (r % 5 == 0)
        MoveSystem().SetCellAttributes(TKZNode{x, z, kTerrain}, kCellAttrShallow, shallow);
    }
  MoveSystem().RebuildAllConnections();
  Place<Blocker>(35, 31);
  Place<Blocker>(27, 25);
  Place<Blocker>(30, 37);

  struct Case {
    int32_t radius;
    bool noRadius;
    uint32_t exclude, include;
  };
  const Case cases[] = {
      {0, false, kCellFootprintBlocked, kCellOpen},
      {1, false, kCellFootprintBlocked, kCellOpen},
      {2, false, kCellFootprintBlocked, kCellOpen},
      {3, false, kCellFootprintBlocked, kCellOpen},
      {3, true, kCellFootprintBlocked, kCellOpen},
      {1, false, kCellFootprintBlocked | kCellShallowWater, kCellOpen},
      {0, false, kCellFootprintBlocked, kCellShallowWater},
  };
  auto probeAround = [&]<class T>(T* c, const Case& k) {
    c->nodeMaskBlocked = k.exclude;
    c->nodeMaskRequired = k.include;
    if (k.noRadius) c->stateFlags |= TCharacterE::kStateNoMoveRadius;
    std::vector<ProbeEnd> ends;
    for (float angle = 0.1f; angle < 6.28f; angle += 0.29f)
      for (float distance : {1.3f, 4.9f, 9.6f}) {
        TCStraightMoveRequest request;
        request.directionX = std::cos(angle);
        request.directionZ = std::sin(angle);
        request.distance = distance;
        ProbeEnd end{};
        end.result = ProbeStraightWalk(nullptr, c, request, &end.node, &end.at, true);
        ends.push_back(end);
      }
    world.GetEntityManager().GetEntityOctree().RemoveEntity(c);
    return ends;
  };
  std::vector<int32_t> reachedPerCase;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "radius " << k.radius << (k.noRadius ? " (none)" : "") << ", masks "
                                    << k.exclude << "/" << k.include);
    kind.moveNodeRadius = k.radius;
    auto* asking = Place<Asking>(30, 30);
    const std::vector<ProbeEnd> expected = probeAround(asking, k);
    EXPECT_GT(asking->asked, 0);
    const TEVector3 start = At(30, 30);
    int32_t reached = 0;
    for (const ProbeEnd& e : expected)
      reached += e.result == 0 && std::hypot(e.at.x - start.x, e.at.z - start.z) > 2.0f;
    reachedPerCase.push_back(reached);
    const std::vector<ProbeEnd> plain[] = {probeAround(Place<TCharacterE>(30, 30), k),
                                           probeAround(Place<TDefaultCE>(30, 30), k),
                                           probeAround(Place<TMinionE>(30, 30), k)};
    for (const std::vector<ProbeEnd>& ends : plain) {
      ASSERT_EQ(ends.size(), expected.size());
      for (size_t i = 0; i < ends.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "probe " << i);
        ASSERT_EQ(ends[i].result, expected[i].result);
        if (expected[i].result < 0) continue;
        EXPECT_EQ(ends[i].node, expected[i].node);
        EXPECT_EQ(ends[i].at.x, expected[i].at.x);
        EXPECT_EQ(ends[i].at.y, expected[i].at.y);
        EXPECT_EQ(ends[i].at.z, expected[i].at.z);
      }
    }
  }
  // The radii and masks change where the probes end.
  EXPECT_GT(reachedPerCase[0], reachedPerCase[2]);
  EXPECT_GT(reachedPerCase[4], reachedPerCase[3]);
  EXPECT_GT(reachedPerCase[1], reachedPerCase[5]);
  ExpectSessionClosed();

  kind.moveNodeRadius = 0;
  auto* refusing = Place<Refusing>(10, 10);
  refusing->refused = TKZNode{13, 10, kTerrain};
  TCStraightMoveRequest east;
  east.directionX = 1.0f;
  east.distance = 3.0f;
  TKZNode node;
  TEVector3 end;
  ASSERT_EQ(ProbeStraightWalk(nullptr, refusing, east, &node, &end, true), 0);
  EXPECT_EQ(node, (TKZNode{12, 10, kTerrain}));
}

TEST_F(Planning, TheRingSpotIsStrictlyInsideTheRingAndNearestTheAimPoint) {
  TCharacterE* c = Place(30, 30);
  TCRingSpotRequest request;
  request.directionX = 1.0f;
  request.distance = 10.0f;  // aim far east
  request.minimum = 0.99f;
  request.maximum = 2.0f;  // the search reaches two cells out
  TCMoveTrack track;
  TKZNode spot;
  ASSERT_EQ(PlanRingSpotMove(c, request, &track, &spot), 0);
  ExpectSessionClosed();
  EXPECT_EQ(spot, (TKZNode{32, 30, kTerrain}));
  EXPECT_GT(track.Count(), 0);
  request.minimum = 1.0f;  // the spot two cells east lies exactly at the minimum
  EXPECT_EQ(PlanRingSpotMove(c, request, &track, &spot), -1);
  ExpectSessionClosed();

  // A blocked spot loses 1000 against free ones.
  request.minimum = 0.6f;
  Place<Blocker>(32, 30);
  ASSERT_EQ(PlanRingSpotMove(c, request, &track, &spot), 0);
  EXPECT_EQ(spot.x, 31) << "a free diagonal beats the blocked spot";
  EXPECT_EQ(std::abs(spot.z - 30), 1);
  ExpectSessionClosed();
}

TEST_F(Planning, TheChargeCoversItsDistanceOrNamesWhatStoppedIt) {
  TCharacterE* c = Place(10, 20);
  TCChargeRequest request;
  request.directionX = 1.0f;
  request.distance = 3.0f;
  request.angleStep = 0.5f;
  TCMoveTrack track;
  float covered = -1.0f, turn = -1.0f;
  TEObjectList blockers;
  ASSERT_EQ(PlanChargeMove(c, request, &track, &covered, &turn, &blockers), 0);
  EXPECT_FLOAT_EQ(covered, 3.0f);
  EXPECT_EQ(turn, 0.0f) << "straight";
  EXPECT_EQ(blockers.GetCount(), 0);
  ExpectSessionClosed();

  // A wall across the line with a character standing in its gap.
  for (int32_t z = 0; z <= 40; ++z) Wall(14, z);
  MoveSystem().RebuildAllConnections();
  Blocker* stopper = Place<Blocker>(14, 20);
  move_grid::Floor(MoveSystem(), 14, 20, 14, 20, kTerrain);
  MoveSystem().RebuildAllConnections();
  TKZNodeList on;
  on.Add({14, 20, kTerrain});
  ASSERT_EQ(world.GetNodeManagerObject().AddEntityFields(stopper, on), 1);
  // The stopper blocks its node only for movers other than itself.
  kind.footprint.enemyModifier = 0;
  request.distance = 5.0f;
  track.SetCount(0);
  ASSERT_EQ(PlanChargeMove(c, request, &track, &covered, &turn, &blockers), 0);
  EXPECT_LT(covered, 5.0f);
  EXPECT_EQ(blockers.GetCount(), 0) << "the gap's cell passes the masks: nothing listed";
  Wall(14, 20);
  MoveSystem().RebuildAllConnections();
  ASSERT_EQ(PlanChargeMove(c, request, &track, &covered, &turn, &blockers), 0);
  ASSERT_EQ(blockers.GetCount(), 1);
  EXPECT_EQ(blockers.GetItem(0), stopper);
  world.GetNodeManagerObject().RemoveEntityFields(stopper);
  ExpectSessionClosed();

  request.distance = 0.0f;
  EXPECT_EQ(PlanChargeMove(c, request, &track, &covered, &turn, &blockers), 0);
  EXPECT_EQ(covered, 0.0f);
  EXPECT_EQ(track.Count(), 0);
}

TEST_F(Planning, TheApproachGetsCloserOrFails) {
  TCharacterE* c = Place(10, 10);
  TCApproachRequest request;
  request.target = At(14, 13);
  request.stepLimit = 20;
  TCMoveTrack track;
  ASSERT_EQ(PlanApproachMove(request, c, &track), 0);
  ExpectSessionClosed();
  ASSERT_GT(track.Count(), 0);
  EXPECT_EQ(track.Point(track.Count() - 1).node, (TKZNode{14, 13, kTerrain}));
  for (int32_t i = 1; i < track.Count(); ++i) {
    const TKZNode& a = track.Point(i - 1).node;
    const TKZNode& b = track.Point(i).node;
    EXPECT_EQ(std::abs(a.x - b.x) + std::abs(a.z - b.z), 1) << i;
  }
  // Boxed in: nothing gets closer than its own node.
  TCharacterE* boxed = Place(40, 40);
  for (const TKZNode& n : {TKZNode{39, 40, 0}, TKZNode{41, 40, 0}, TKZNode{40, 39, 0}, TKZNode{40, 41, 0}})
    Wall(n.x, n.z);
  MoveSystem().RebuildAllConnections();
  request.target = At(45, 40);
  EXPECT_EQ(PlanApproachMove(request, boxed, &track), -1);
  ExpectSessionClosed();
}
