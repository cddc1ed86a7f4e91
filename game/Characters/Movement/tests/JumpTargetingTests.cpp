// Jump targeting: the settings record's stored form and clamps, the ring
// pattern, the weighted draw, way-point candidates and their order, refused
// requests, hostile scoring and the landing with its fallback node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Math/ERandom.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Movement/JumpTargeting.h"
#include "game/Characters/Resources/tests/ChunkFields.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/CountingNew.h"

using chunkfields::Bytes;
using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace {

TEST(JumpTargetingSettings, StoredFormAndClamps) {
  RegisterCharacterClasses();
  TCJumpTargetingR settings;
  EXPECT_EQ(WriteArchive(settings), ArchiveChunk().Chunk(34, ArchiveChunk()).Bytes()) << "all defaults";
  settings.minJumpDistance = 2.0f;
  settings.maxJumpDistance = 5.0f;
  settings.randomWeight = 0.5f;
  settings.reservedFlag = 1;
  settings.maxJumpableHeight = 0.5f;
  settings.closestWayPointWeight = 2.0f;
  settings.ignoreDisabledWayPoints = 0;
  settings.nodeObstructionTest = 0;
  settings.nodeSearchRadius = 3.0f;
  const Bytes expected = ArchiveChunk()
                             .Float(20, 2.0f)
                             .Float(21, 5.0f)
                             .Float(24, 0.5f)
                             .Byte(25, 1)
                             .Float(26, 0.5f)
                             .Float(30, 2.0f)
                             .Byte(31, 0)
                             .Byte(33, 0)
                             .Chunk(34, ArchiveChunk())
                             .Float(35, 3.0f)
                             .Bytes();
  EXPECT_EQ(WriteArchive(settings), expected);
  TCJumpTargetingR read;
  ASSERT_TRUE(ReadArchive(read, expected));
  EXPECT_EQ(read.maxJumpDistance, 5.0f);
  EXPECT_EQ(read.nodeObstructionTest, 0);
  EXPECT_EQ(read.avoidWeight, 1.0f) << "absent: the default";
  for (size_t n = 0; n < expected.size(); ++n) {
    TCJumpTargetingR prefix;
    ReadArchive(prefix, expected.data(), n);
  }

  struct Case {
    const char* name;
    float set;
    float min, max;
  } cases[] = {
      {"Min. Jump Distance (>= 0.0) (in meters)", 7.0f, 7.0f, 7.0f},  // the maximum follows
      {"Max. Jump Distance (>= 0.0) (in meters)", 1.5f, 1.5f, 1.5f},  // the minimum follows
      {"Min. Jump Distance (>= 0.0) (in meters)", -3.0f, 0.0f, 1.5f},
      {"Max. Jump Distance (>= 0.0) (in meters)", -1.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(props::SetFloat(&read, c.name, c.set));
    EXPECT_EQ(read.minJumpDistance, c.min) << c.name << " " << c.set;
    EXPECT_EQ(read.maxJumpDistance, c.max) << c.name << " " << c.set;
  }
  ASSERT_TRUE(props::SetFloat(&read, "Behavior Selection Weight: Engage (>= 0.0f) (0.0 = disabled)", -2.0f));
  EXPECT_EQ(read.engageWeight, 0.0f);
  ASSERT_TRUE(props::SetFloat(&read, "Max. Jumpable Entity Height (-1.0 = disabled)", 0.0f));
  EXPECT_EQ(read.maxJumpableHeight, -1.0f);
  EXPECT_TRUE(props::Has(&read, "Target Priorities"));
}

TEST(JumpTargetingRing, DirectionsAndRingsFollowTheDistances) {
  struct Case {
    float min, max;
    int32_t directions, rings;
  } cases[] = {
      {1.0f, 3.0f, 10, 1},  {1.0f, 10.0f, 16, 3}, {0.0f, 12.42f, 20, 3}, {0.0f, 12.3f, 19, 3},
      {1.0f, 4.74f, 10, 1}, {1.0f, 4.75f, 10, 2}, {1.0f, 7.25f, 11, 3},  {2.0f, 2.0f, 10, 1},
  };
  TCJumpCandidate candidates[TCJumpTargetingE::kMaxCandidates];
  const TEVector3 origin = {5.0f, 1.0f, -2.0f};
  for (const Case& c : cases) {
    const int32_t count = TCJumpTargetingE::CollectRing(candidates, origin, c.min, c.max);
    ASSERT_EQ(count, c.directions * c.rings) << c.min << ".." << c.max;
    const float ringStep = (c.max - c.min) / static_cast<float>(c.rings);
    for (int32_t i = 0; i < count; ++i) {
      const TEVector3& p = candidates[i].position;
      EXPECT_EQ(p.y, origin.y);
      const float d = std::hypot(p.x - origin.x, p.z - origin.z);
      EXPECT_NEAR(d, c.min + ringStep * (static_cast<float>(i % c.rings) + 0.5f), 1e-4f);
    }
    // Consecutive directions lie one step apart.
    const TEVector3& a = candidates[0].position;
    const TEVector3& b = candidates[c.rings].position;
    const float turn = std::atan2(-(b.z - origin.z), b.x - origin.x) - std::atan2(-(a.z - origin.z), a.x - origin.x);
    const float step = 6.2831855f / static_cast<float>(c.directions);
    EXPECT_NEAR(std::remainder(turn - step, 6.2831855f), 0.0f, 1e-3f);
  }
}

// The scoring's sums side by side equal adding point by point in order,
// bit for bit: blocks full, partial and more than one, no points, both
// signs, magnitudes far apart (so that another order of adding would round
// differently), and scores that are no number or infinite.
TEST(JumpTargetingScores, SquaredDistancesAddPointByPointInOrder) {
  uint32_t state = 0x2545F491u;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    const float unit = static_cast<float>(state >> 8) / 16777216.0f;
    return (unit - 0.5f) * std::ldexp(1.0f, static_cast<int>(state % 24u));
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (int32_t count : {0, 1, 15, 16, 17, 40}) {
    for (int32_t pointCount : {0, 1, 6, 33}) {
      for (bool add : {true, false}) {
        SCOPED_TRACE(testing::Message() << count << " candidates, " << pointCount << " points, add " << add);
        std::vector<TCJumpCandidate> candidates(static_cast<size_t>(count));
        for (int32_t c = 0; c < count; ++c) {
          candidates[c].position = {next(), next(), next()};
          candidates[c].score = c == 3 ? std::nanf("") : (c == 5 ? -inf : next());
        }
        std::vector<TEVector3> points(static_cast<size_t>(pointCount));
        for (TEVector3& p : points) p = {next(), next(), next()};
        std::vector<float> expected(static_cast<size_t>(count));
        for (int32_t c = 0; c < count; ++c) {
          float sum = candidates[c].score;
          for (const TEVector3& p : points) {
            const float dx = p.x - candidates[c].position.x, dy = p.y - candidates[c].position.y,
                        dz = p.z - candidates[c].position.z;
            const float d2 = dx * dx + dy * dy + dz * dz;
            sum = add ? sum + d2 : sum - d2;
          }
          expected[c] = sum;
        }
        AddSquaredDistances(candidates.data(), count, points.data(), pointCount, add);
        for (int32_t c = 0; c < count; ++c) {
          uint32_t got = 0, want = 0;
          std::memcpy(&got, &candidates[c].score, sizeof got);
          std::memcpy(&want, &expected[c], sizeof want);
          EXPECT_EQ(got, want) << "candidate " << c;
        }
      }
    }
  }
}

class JumpTargeting : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    jumper = Place(20, 20);
    origin = jumper->worldTransform.position;
    request.minDistance = 1.0f;
    request.maxDistance = 4.0f;
    request.nodeSearchRadius = 2.0f;
    request.maxJumpableHeight = -1.0f;
  }
  // A way-point marker in the world at node (x, z); it leaves no footprint.
  TKZEntity* Marker(int32_t x, int32_t z) {
    auto* marker = new TLocalEntity;
    markers.emplace_back(marker);
    marker->Release();
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(marker), 0);
    EXPECT_GE(Nodes().GetNodePosition({x, z, locomotiontest::kTerrain}, &marker->worldTransform.position), 0);
    return marker;
  }
  int32_t Find(TCJumpDestination* out) {
    TCJumpTargetingE targeting;
    EXPECT_EQ(targeting.Init(&world, jumper), 0);
    return targeting.FindJumpDestination(request, out);
  }
  float Distance(const TEVector3& p) const { return std::hypot(p.x - origin.x, p.z - origin.z); }

  std::vector<TERef> markers;
  TCharacterE* jumper = nullptr;
  TEVector3 origin;
  TCJumpRequest request;
};

TEST_F(JumpTargeting, InvalidWeightsLogAndKeepTheDestination) {
  TCJumpTargetingR settings;
  settings.avoidWeight = 0.0f;
  TCJumpDestination destination;
  destination.SetPosition(TKZNode{1, 2, locomotiontest::kTerrain}, {1.0f, 2.0f, 3.0f});
  TCJumpTargetingE targeting;
  ASSERT_EQ(targeting.Init(&world, jumper), 0);
  EXPECT_EQ(targeting.GenerateJumpDestination(settings, &destination), -1);
  EXPECT_EQ(destination.valid, 1) << "destination untouched";
  EXPECT_EQ(destination.node.x, 1);

  settings.randomWeight = 1.0f;  // random: a free ring spot
  EXPECT_EQ(targeting.GenerateJumpDestination(settings, &destination), 0);
  EXPECT_EQ(destination.valid, 1);
  EXPECT_EQ(destination.target.Get(), nullptr);
  EXPECT_EQ(TCJumpTargetingE::LiveCount(), 1);
  EXPECT_EQ(TCJumpTargetingE().Init(nullptr, jumper), -1);
}

TEST_F(JumpTargeting, RefusedWhileSearchingOrBetweenNodes) {
  request.kind = TCJumpRequest::kRandom;
  TCJumpDestination destination;
  jumper->snapState = 2;
  EXPECT_EQ(Find(&destination), -1) << "between nodes";
  jumper->snapState = 0;
  ASSERT_EQ(Find(&destination), 0);
  EXPECT_EQ(destination.valid, 1);
  EXPECT_FALSE(TCJumpTargetingE::IsSearching());

  // A request from inside a running search (a nested one) is refused.
  class Nested : public TCharacterE {
   public:
    bool CanOccupyNode(const TKZNodeManager* nodes, const TKZNode& node) override {
      if (outer && !asked) {
        asked = true;
        TCJumpDestination inner;
        TCJumpTargetingE targeting;
        targeting.Init(GetEntityWorld(), outer);
        nestedResult = targeting.FindJumpDestination(*request, &inner);
      }
      return TCharacterE::CanOccupyNode(nodes, node);
    }
    TCharacterE* outer = nullptr;
    const TCJumpRequest* request = nullptr;
    bool asked = false;
    int32_t nestedResult = 0;
  };
  auto* nested = Place<Nested>(40, 40);
  nested->outer = nested;
  nested->request = &request;
  TCJumpTargetingE targeting;
  ASSERT_EQ(targeting.Init(&world, nested), 0);
  ASSERT_EQ(targeting.FindJumpDestination(request, &destination), 0);
  EXPECT_TRUE(nested->asked);
  EXPECT_EQ(nested->nestedResult, -1);
}

TEST_F(JumpTargeting, WayPointKindsOrderTheirMarkers) {
  TKZEntity* near = Marker(20, 24);  // 2 m
  TKZEntity* far = Marker(27, 20);   // 3.5 m
  jumper->wayPoints.markers[0].target = far;
  jumper->wayPoints.markers[1].target = near;
  request.nodeObstructionTest = 1;
  TCJumpDestination destination;
  request.kind = TCJumpRequest::kRandomWayPoint;
  ASSERT_EQ(Find(&destination), 0);
  ASSERT_EQ(destination.valid, 1);
  EXPECT_EQ(destination.target.Get(), far) << "random way-point: the farthest first";
  request.kind = TCJumpRequest::kClosestWayPoint;
  ASSERT_EQ(Find(&destination), 0);
  ASSERT_EQ(destination.valid, 1);
  EXPECT_EQ(destination.target.Get(), near) << "closest way-point: the nearest first";

  // Outside [min, max] nothing; the home marker ignored when asked.
  request.maxDistance = 1.5f;
  ASSERT_EQ(Find(&destination), 0);
  EXPECT_EQ(destination.valid, 0);
  jumper->wayPoints.markers[0].target = nullptr;
  jumper->wayPoints.markers[1].target = nullptr;
  jumper->wayPoints.home.target = near;
  request.maxDistance = 4.0f;
  request.ignoreHomeWayPoint = 1;
  ASSERT_EQ(Find(&destination), 0);
  EXPECT_EQ(destination.valid, 0) << "the only marker is the home";
  request.ignoreHomeWayPoint = 0;
  ASSERT_EQ(Find(&destination), 0);
  EXPECT_EQ(destination.target.Get(), near);
  jumper->wayPoints.home.target = nullptr;
}

// A blocker whose bounding box reaches the given height above the ground.
class Stump : public locomotiontest::Blocker {
 public:
  bool GetBoundingBox(TREAABox* box) override {
    const TEVector3& p = worldTransform.position;
    box->minimum = {p.x - 0.2f, p.y, p.z - 0.2f};
    box->maximum = {p.x + 0.2f, p.y + height, p.z + 0.2f};
    return true;
  }
  float height = 0.3f;
};

TEST_F(JumpTargeting, LowEntitiesAreJumpedOverButNeverLandedOn) {
  TKZEntity* marker = Marker(20, 26);  // 3 m ahead
  jumper->wayPoints.markers[0].target = marker;
  request.kind = TCJumpRequest::kRandomWayPoint;
  request.nodeObstructionTest = 1;
  request.nodeSearchRadius = 1.0f;
  auto* inTheWay = Place<Stump>(20, 23);
  TCJumpDestination destination;

  const struct {
    float maxJumpableHeight;
    float stumpHeight;
    bool found;
  } cases[] = {
      {-1.0f, 0.3f, false},  // disabled: every entity blocks the probe
      {0.5f, 0.3f, true},    // below the limit: jumped over
      {0.5f, 2.0f, false},   // above it: still in the way
  };
  for (const auto& c : cases) {
    request.maxJumpableHeight = c.maxJumpableHeight;
    inTheWay->height = c.stumpHeight;
    ASSERT_EQ(Find(&destination), 0);
    EXPECT_EQ(destination.valid, c.found ? 1 : 0) << c.maxJumpableHeight << " / " << c.stumpHeight;
    ExpectSessionClosed();
  }
  request.maxJumpableHeight = 0.5f;
  inTheWay->height = 0.3f;
  ASSERT_EQ(Find(&destination), 0);
  EXPECT_EQ(destination.node, (TKZNode{20, 26, locomotiontest::kTerrain}));

  // A low entity on the landing node is not landed on: the free node
  // nearest to the marker instead.
  Place<Stump>(20, 26);
  ASSERT_EQ(Find(&destination), 0);
  ASSERT_EQ(destination.valid, 1);
  EXPECT_EQ(destination.target.Get(), marker);
  EXPECT_NE(destination.node, (TKZNode{20, 26, locomotiontest::kTerrain}));
  jumper->wayPoints.markers[0].target = nullptr;
  ExpectSessionClosed();
}

TEST_F(JumpTargeting, ALandingNothingFreeSurroundsGivesWayToTheNextCandidate) {
  TKZEntity* near = Marker(20, 24);  // 2 m
  TKZEntity* far = Marker(27, 20);   // 3.5 m: tried first
  jumper->wayPoints.markers[0].target = far;
  jumper->wayPoints.markers[1].target = near;
  request.kind = TCJumpRequest::kRandomWayPoint;
  request.nodeObstructionTest = 1;
  request.nodeSearchRadius = 1.0f;
  request.maxJumpableHeight = 0.5f;
  // Low stumps on the far marker's node and every node around it: the probe
  // jumps over them, the landing finds nothing free.
  for (int32_t x = 25; x <= 29; ++x)
    for (int32_t z = 18; z <= 22; ++z) Place<Stump>(x, z);
  TCJumpDestination destination;
  ASSERT_EQ(Find(&destination), 0);
  ASSERT_EQ(destination.valid, 1);
  EXPECT_EQ(destination.target.Get(), near);
  EXPECT_EQ(destination.node, (TKZNode{20, 24, locomotiontest::kTerrain}));
  ExpectSessionClosed();
  jumper->wayPoints.markers[0].target = nullptr;
  jumper->wayPoints.markers[1].target = nullptr;
}

TEST_F(JumpTargeting, OccupiedLandingFallsBackToAFreeNode) {
  auto* marker = Place<locomotiontest::Blocker>(20, 26);  // 3 m; blocks its node in sessions
  jumper->wayPoints.markers[0].target = marker;
  request.kind = TCJumpRequest::kRandomWayPoint;
  request.nodeObstructionTest = 0;
  TCJumpDestination destination;
  ASSERT_EQ(Find(&destination), 0);
  ASSERT_EQ(destination.valid, 1);
  EXPECT_EQ(destination.target.Get(), marker) << "the marker stays the target";
  EXPECT_NE(destination.node, marker->GetNode()) << "its own node is taken";
  const float d = Distance(destination.position);
  EXPECT_GE(d, 1.0f);
  EXPECT_LE(d, 4.0f);
  TEVector3 markerAt = marker->worldTransform.position;
  EXPECT_LE(std::hypot(destination.position.x - markerAt.x, destination.position.z - markerAt.z), 0.75f)
      << "the free node nearest to the marker";
  jumper->wayPoints.markers[0].target = nullptr;
  ExpectSessionClosed();
}

// A class whose own test refuses some nodes: the landing and its fallback
// ask it, not the cell test alone.
TEST_F(JumpTargeting, AClassOverridingTheOccupancyTestIsAskedAtTheLandingAndItsFallback) {
  class Refusing : public TCharacterE {
   public:
    bool CanOccupyNode(const TKZNodeManager* nodes, const TKZNode& node) override {
      for (const TKZNode& r : refused)
        if (node == r) return false;
      return TCharacterE::CanOccupyNode(nodes, node);
    }
    std::vector<TKZNode> refused;
  };
  world.GetEntityManager().GetEntityOctree().RemoveEntity(jumper);
  auto* refusing = Place<Refusing>(20, 20);
  jumper = refusing;
  const int32_t t = locomotiontest::kTerrain;
  refusing->refused = {{20, 26, t}, {20, 25, t}, {20, 27, t}, {19, 26, t}, {21, 26, t}};
  TKZEntity* marker = Marker(20, 26);  // 3 m
  refusing->wayPoints.markers[0].target = marker;
  request.kind = TCJumpRequest::kRandomWayPoint;
  request.nodeObstructionTest = 0;
  TCJumpDestination destination;
  ASSERT_EQ(Find(&destination), 0);
  ASSERT_EQ(destination.valid, 1);
  for (const TKZNode& r : refusing->refused) EXPECT_NE(destination.node, r);
  const TEVector3 markerAt = static_cast<TLocalEntity*>(marker)->worldTransform.position;
  EXPECT_LE(std::hypot(destination.position.x - markerAt.x, destination.position.z - markerAt.z), 0.75f)
      << "a diagonal neighbour of the marker";
  refusing->wayPoints.markers[0].target = nullptr;
  ExpectSessionClosed();
}

// An entity standing far off whose footprint reaches over the given node
// (an overhang): met by the landing session's wider sphere only.
class Overhang : public locomotiontest::Blocker {
 public:
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) override {
    if (request.entity == this) return;
    TKZNodeList nodes;
    nodes.Add(reach);
    session->MarkNodesBlocked(nodes);
  }
  TKZNode reach;
};

// The landing keeps the probe's session only when it would stamp the same
// marks: one session per search then; an entity only the landing's wider
// sphere meets, or a filter of the probe's own, gets a session of its own.
TEST_F(JumpTargeting, TheLandingKeepsTheProbesSessionOnlyWhenItsMarksWouldBeTheSame) {
  TKZEntity* marker = Marker(20, 26);  // 3 m ahead
  jumper->wayPoints.markers[0].target = marker;
  request.kind = TCJumpRequest::kRandomWayPoint;
  request.nodeObstructionTest = 1;
  const TKZNode landing{20, 26, locomotiontest::kTerrain};
  TCJumpDestination destination;
  auto sessionsOfOneSearch = [&] {
    const int32_t before = footprints.sessionCount;
    EXPECT_EQ(Find(&destination), 0);
    ExpectSessionClosed();
    return footprints.sessionCount - before;
  };
  Place(26, 14);  // a hostile both spheres meet
  EXPECT_EQ(sessionsOfOneSearch(), 1);
  ASSERT_EQ(destination.valid, 1);
  EXPECT_EQ(destination.node, landing);

  request.maxJumpableHeight = 0.5f;  // the probe's height limit: not the landing's filter
  EXPECT_EQ(sessionsOfOneSearch(), 2);
  EXPECT_EQ(destination.node, landing);
  request.maxJumpableHeight = -1.0f;

  // 8.5 m off: beyond the probe's sphere (4 m and the ring of move node
  // radius 1, 2.83 m), inside the landing's (2 m more); its footprint
  // covers the marker's node.
  ASSERT_EQ(jumper->GetMoveNodeRadius(), 1);
  auto* overhang = Place<Overhang>(20, 37);
  overhang->reach = landing;
  EXPECT_EQ(sessionsOfOneSearch(), 2);
  ASSERT_EQ(destination.valid, 1);
  EXPECT_EQ(destination.target.Get(), marker);
  EXPECT_NE(destination.node, landing) << "the overhang's mark is seen by the landing";
  jumper->wayPoints.markers[0].target = nullptr;
}

TEST_F(JumpTargeting, AvoidAndEngageScoreByTheHostiles) {
  TCharacterE* enemy = Place(28, 20);  // 4 m along +x
  ASSERT_EQ(jumper->GetHostility(enemy), 2) << "no relation counts as hostile";
  request.kind = TCJumpRequest::kAvoid;
  request.nodeObstructionTest = 1;
  TCJumpDestination destination;
  ASSERT_EQ(Find(&destination), 0);
  ASSERT_EQ(destination.valid, 1);
  EXPECT_LT(destination.position.x, origin.x) << "avoid: away from the enemy";
  request.kind = TCJumpRequest::kEngage;
  ASSERT_EQ(Find(&destination), 0);
  ASSERT_EQ(destination.valid, 1);
  EXPECT_GT(destination.position.x, origin.x) << "engage: toward the enemy";
  ExpectSessionClosed();
}

// Every hostile adds to every candidate, however many there are (more than
// the scoring gathers at once): the search lands on the ring candidate with
// the largest sum of squared distances to them (avoid), or the smallest
// (engage). The hostiles stand on an arc about 5 m off: inside the scoring
// sphere, beyond any landing's footprint reach.
TEST_F(JumpTargeting, EveryHostileAddsToEveryCandidate) {
  std::vector<std::pair<int32_t, int32_t>> nodes;
  for (int32_t i = 0; i < 60; ++i) {
    const float a = 0.07f * static_cast<float>(i);
    const std::pair<int32_t, int32_t> node{20 + static_cast<int32_t>(std::lround(10.0f * std::cos(a))),
                                           20 + static_cast<int32_t>(std::lround(10.0f * std::sin(a)))};
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
  }
  ASSERT_GT(nodes.size(), 40u);
  std::vector<TEVector3> hostiles;
  for (const auto& node : nodes) hostiles.push_back(Place(node.first, node.second)->worldTransform.position);
  request.nodeObstructionTest = 1;
  for (int32_t kind : {TCJumpRequest::kAvoid, TCJumpRequest::kEngage}) {
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    request.kind = kind;
    for (int round = 0; round < 3; ++round) {
      // The ring the search will draw, and its best candidate by the sums.
      const uint32_t state = GetRandomState();
      TCJumpCandidate ring[TCJumpTargetingE::kMaxCandidates];
      const int32_t count = TCJumpTargetingE::CollectRing(ring, origin, request.minDistance, request.maxDistance);
      SeedRandom(state);
      int32_t best = -1;
      double bestSum = 0.0;
      for (int32_t c = 0; c < count; ++c) {
        double sum = 0.0;
        for (const TEVector3& h : hostiles) {
          const double dx = h.x - ring[c].position.x, dy = h.y - ring[c].position.y, dz = h.z - ring[c].position.z;
          sum += dx * dx + dy * dy + dz * dz;
        }
        if (kind == TCJumpRequest::kEngage) sum = -sum;
        if (best < 0 || sum > bestSum) {
          best = c;
          bestSum = sum;
        }
      }
      TCJumpDestination destination;
      ASSERT_EQ(Find(&destination), 0);
      ASSERT_EQ(destination.valid, 1);
      EXPECT_NEAR(destination.position.x, ring[best].position.x, 1e-3f);
      EXPECT_NEAR(destination.position.z, ring[best].position.z, 1e-3f);
      ExpectSessionClosed();
    }
  }
}

// The search starts from the node nearest to where the character stands,
// which need not be the node it is settled on: standing off its node's
// centre, beside a nearer node or a node's width away, it still finds one
// and jumps; with no node within the search radius it finds nothing.
TEST_F(JumpTargeting, TheOwnNodeIsTheNodeNearestToWhereTheCharacterStands) {
  request.kind = TCJumpRequest::kRandom;
  request.nodeObstructionTest = 1;
  request.nodeSearchRadius = 1.0f;
  const TEVector3 settled = jumper->worldTransform.position;
  const struct {
    float dx;
    bool found;
  } cases[] = {{0.0f, true}, {0.2f, true}, {0.4f, true}, {0.6f, true}, {-0.9f, true}};
  TCJumpDestination destination;
  for (const auto& c : cases) {
    jumper->worldTransform.position = {settled.x + c.dx, settled.y, settled.z};
    ASSERT_EQ(Find(&destination), 0);
    EXPECT_EQ(destination.valid, c.found ? 1 : 0) << "off by " << c.dx;
    ExpectSessionClosed();
  }
  // Far above the ground: no node within the radius.
  jumper->worldTransform.position = {settled.x, settled.y + 5.0f, settled.z};
  ASSERT_EQ(Find(&destination), 0);
  EXPECT_EQ(destination.valid, 0);
  jumper->worldTransform.position = settled;
}

// Searches among hostiles whose footprints grow by a ring (the enemy
// modifier) open two footprint sessions each; once the thread's lists have
// grown, further searches take nothing from the heap.
TEST_F(JumpTargeting, SearchesAmongHostilesAllocateNothingOnceWarm) {
  for (const auto& at : {std::pair{28, 21}, {23, 28}, {14, 26}, {12, 17}, {21, 12}, {27, 14}}) Place(at.first, at.second);
  ASSERT_EQ(kind.footprint.enemyModifier, 1) << "each hostile marks its node and a ring";
  TCJumpDestination destination;
  for (int32_t kind : {TCJumpRequest::kAvoid, TCJumpRequest::kEngage}) {
    request.kind = kind;
    for (int32_t test : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << ", obstruction test " << test);
      request.nodeObstructionTest = static_cast<uint8_t>(test);
      for (int i = 0; i < 4; ++i) ASSERT_EQ(Find(&destination), 0);
      ASSERT_EQ(destination.valid, 1);
      TCJumpTargetingE targeting;
      ASSERT_EQ(targeting.Init(&world, jumper), 0);
      EXPECT_EQ(testsupport::CountNewCalls([&] {
                  for (int i = 0; i < 4; ++i) targeting.FindJumpDestination(request, &destination);
                }),
                0);
      EXPECT_EQ(destination.valid, 1);
      ExpectSessionClosed();
    }
  }
}

// A simulation thread searches under its world's heap, which goes before the
// thread ends: the hostile list the thread keeps between searches must not
// hold a block of it, or the list's end frees into a heap that is gone. (A
// distance too large for the shared walk makes the scoring gather its
// hostiles into that list.)
TEST_F(JumpTargeting, TheThreadsHostileListTakesNothingFromTheWorldsHeap) {
  Place(28, 20);
  request.kind = TCJumpRequest::kAvoid;
  request.maxDistance = 3e38f;
  TCJumpDestination destination;
  std::thread simulation([&] {
    ASSERT_TRUE(AllocThreadHeapSlot());
    TEDLHeap worldHeap;
    ASSERT_EQ(worldHeap.CreateDefault(), S_OK);
    TEHeapScopeGuard scope(&worldHeap);
    Find(&destination);
  });
  simulation.join();
  ExpectSessionClosed();
}

}  // namespace
