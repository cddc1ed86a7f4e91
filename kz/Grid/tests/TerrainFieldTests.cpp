// Terrain fields: how blocks obstruct and link terrain nodes, the terrain's
// water and walkable bits in the move system, its ray and sphere tests, and
// the height regions' range query and refresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZHeightRegion.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeFilter.h"
#include "kz/Grid/KZTerrainField.h"
#include "kz/Grid/tests/TerrainGround.h"

namespace {

using groundtest::TerrainGround;

constexpr float kTerrainFieldInf = __builtin_huge_valf();

// Seeded draws for the walk comparisons.
struct Draws {
  explicit Draws(uint32_t seed) : seed(seed) {}
  uint32_t Next() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  }
  // The value moved by up to three units in the last place either way.
  float Beside(float v) {
    const int32_t steps = static_cast<int32_t>(Next() % 7) - 3;
    for (int32_t k = 0; k < (steps < 0 ? -steps : steps); ++k) v = std::nextafter(v, steps < 0 ? -1.0e9f : 1.0e9f);
    return v;
  }
  // Every sample at one of `levels` heights `step` apart; regions and links
  // rebuilt.
  void Roughen(TerrainGround* ground, uint32_t levels, float step) {
    for (int32_t z = 0; z < 64; ++z)
      for (int32_t x = 0; x < 64; ++x) ground->data.SetSample(x, z, static_cast<float>(Next() % levels) * step, true);
    ground->terrain.Bind(&ground->data);
    ground->nodes.UpdateAllTerrainLinks();
  }
  uint32_t seed;
};

// A block field of a layer with one cell (index 0) of that height byte and
// flags, owned by `owner`.
void MakeBlock(TKZBlockField* field, int32_t layer, uint8_t height, uint8_t flags, TKZEntity* owner) {
  field->layer = layer;
  field->owner = owner;
  field->cells[0] = height;
  field->cells[1] = flags;
}

TEST(TerrainFields, BlocksObstructAndLinkTerrainNodes) {
  TKZEntity owner;
  struct Case {
    const char* what;
    float t;
    uint8_t height;  // byte at layer 0: surface = byte / 85
    uint8_t flags;
    int32_t obstruction;
    int32_t link;  // -1 or 0
  } cases[] = {
      {"surface 2.4 m above: covered", 0.6f, 255, 0x01, 2, -1},
      {"surface 2.5 m above: free", 0.5f, 255, 0x01, 0, -1},
      {"edge cell: never covers", 0.6f, 255, 0x05, 0, -1},
      {"inside a 0x08 span: claimed", 1.0f, 0, 0x08, 1, -1},
      {"inside a 0x10 span: covered", 1.0f, 0, 0x10, 2, -1},
      {"surface exactly 1 m above: no link", 0.0f, 85, 0x01, 2, -1},
      {"surface 0.9 m above: link", 0.1f, 85, 0x01, 2, 0},
      {"surface 0.5 m below: link", 1.5f, 85, 0x01, 0, 0},
  };
  for (const Case& c : cases) {
    TKZBlockField below;
    MakeBlock(&below, 0, c.height, c.flags, &owner);
    EXPECT_EQ(c.obstruction, TKZTerrainField::Obstruction(c.t, 0, &below, nullptr)) << c.what;
    const TKZBlockField* layers[3] = {nullptr, &below, nullptr};
    EXPECT_EQ(c.link, TKZTerrainField::FindLinkLayer(c.t, 0, layers)) << c.what;
  }
  // A block without an owner obstructs nothing; the block above covers too.
  TKZBlockField loose;
  MakeBlock(&loose, 0, 255, 0x01, nullptr);
  EXPECT_EQ(0, TKZTerrainField::Obstruction(0.6f, 0, &loose, nullptr));
  TKZBlockField above;
  MakeBlock(&above, 1, 0, 0x01, &owner);  // 3 m
  EXPECT_EQ(2, TKZTerrainField::Obstruction(2.9f, 0, nullptr, &above));
  EXPECT_EQ(0, TKZTerrainField::Obstruction(0.4f, 0, nullptr, &above));
  // Of two candidates only the rise between -1 and 1 m links.
  TKZBlockField low, high;
  MakeBlock(&low, -2, 85, 0x01, &owner);  // -5 m
  MakeBlock(&high, 0, 0, 0x04, &owner);   // 0 m, an edge
  const TKZBlockField* both[3] = {&low, &high, nullptr};
  EXPECT_EQ(0, TKZTerrainField::FindLinkLayer(-0.5f, 0, both));
}

TEST(TerrainFields, WaterAndTheWalkableBitSetTheMoveCells) {
  TerrainGround ground(32, 2.0f);
  ground.data.deepWaterDepth = 1.0f;
  ground.data.shallowWaterDepth = 0.5f;
  ground.Raise(0, 0, 31, 31, 0.0f, false);  // nothing walkable, all 0 m
  ground.Raise(8, 0, 15, 31, 1.25f, false);  // shallow: 2 - 1 <= 1.25 < 2 - 0.5
  ground.Raise(16, 0, 31, 31, 3.0f, false);  // dry
  ground.nodes.UpdateAllTerrainLinks();
  TKZMoveSystem& moves = *ground.nodes.GetMoveSystem();
  const uint32_t deep = moves.ReadCell({2, 2, 127});
  const uint32_t shallow = moves.ReadCell({22, 2, 127});
  const uint32_t dry = moves.ReadCell({40, 2, 127});
  EXPECT_TRUE(deep & kCellDeepWater);
  EXPECT_TRUE(deep & kCellOpen);
  EXPECT_TRUE(shallow & kCellShallowWater);
  EXPECT_TRUE(shallow & kCellOpen) << "open in shallow water though the sample is not walkable";
  EXPECT_FALSE(dry & kCellOpen);
  EXPECT_TRUE(dry & kCellWalkable) << "valid all the same";
  EXPECT_EQ(dry & kCellLinkBits, kCellLinkWest | kCellLinkEast | kCellLinkNorth | kCellLinkSouth);
  // A blocked node in the bitmap is valid but closed.
  ground.Raise(16, 0, 31, 31, 3.0f, true);
  ground.data.SetNodeBlocked(41, 2, true);
  ground.nodes.UpdateAllTerrainLinks();
  EXPECT_TRUE(moves.ReadCell({40, 2, 127}) & kCellOpen);
  EXPECT_FALSE(moves.ReadCell({41, 2, 127}) & kCellOpen);
  EXPECT_FALSE(ground.nodes.GetTerrainFields()->GetField(5, 0)->IsNodeFree(1 + 8 * 2));
}

TEST(TerrainFields, RaysAndSpheres) {
  TerrainGround ground(64);
  ground.Raise(0, 0, 63, 63, 2.0f);
  const TKZNodeManager& nodes = ground.nodes;
  TKZNodeRayQuery query;
  query.direction = {0.0f, -1.0f, 0.0f};
  query.maxLength = 100.0f;
  TKZNodeRayHit hit;
  query.origin = {-0.5f, 10.0f, 5.0f};
  EXPECT_FALSE(nodes.RayCastTerrain(query, &hit)) << "a vertical ray outside the extent";
  EXPECT_EQ(kTerrainFieldInf, hit.distance);
  query.origin = {64.0f, 10.0f, 5.0f};
  EXPECT_FALSE(nodes.RayCastTerrain(query, &hit)) << "the far edge lies outside too";
  query.origin = {63.9f, 10.0f, 5.0f};
  ASSERT_TRUE(nodes.RayCastTerrain(query, &hit));
  EXPECT_NEAR(8.0f, hit.distance, 0.002f);
  EXPECT_EQ((TKZNode{127, 10, 127}), hit.node);
  // A sphere whose centre lies below the surface hits at once, even with no
  // radius to meet any field; above it only the radius counts.
  EXPECT_TRUE(nodes.SphereHitsTerrain({5.0f, 1.0f, 5.0f}, 0.0f));
  EXPECT_FALSE(nodes.SphereHitsTerrain({5.0f, 3.0f, 5.0f}, 0.9f));
  EXPECT_TRUE(nodes.SphereHitsTerrain({5.0f, 3.0f, 5.0f}, 1.1f));
  // A filter that forbids the terrain leaves its ray cast out.
  TERef filter;
  filter.Adopt(new TKZWalkPlaneNodeFilter);
  filter.As<TKZWalkPlaneNodeFilter>()->allowTerrain = 0;
  query.nodeFilter = filter;
  EXPECT_FALSE(nodes.RayCastTerrain(query, &hit));
}

// The terrain's nodes near a sphere are those within its radius across the
// ground, every one of them (the sphere's centre on the surface, so every
// field in reach is entered), each field's in the order of its cells; the
// radius queries built on them find what a scan of every node finds. Radii
// reaching exactly to node centres, a field's corner, nothing and more
// than the map included.
TEST(TerrainFields, NodesNearASphereLieWithinItsRadiusAcrossTheGround) {
  TerrainGround ground(64);
  ground.Raise(0, 0, 63, 63, 2.0f);
  const TKZNodeManager& nodes = ground.nodes;
  const struct {
    TEVector3 centre;
    float radius;
  } cases[] = {{{10.25f, 2.0f, 10.25f}, 1.0f}, {{16.0f, 2.0f, 16.0f}, 2.0f}, {{16.3f, 2.0f, 7.9f}, 0.01f},
               {{20.0f, 2.0f, 20.0f}, 5.5f}, {{20.0f, 3.5f, 20.0f}, 2.0f}, {{10.25f, 2.0f, 10.25f}, 0.5f},
               {{10.25f, 2.0f, 10.25f}, 1.5f}, {{4.0f, 2.0f, 4.0f}, 0.36f}, {{4.0f, 2.0f, 4.0f}, 0.0f},
               {{0.1f, 2.0f, 63.9f}, 3.0f}, {{32.0f, 2.0f, 32.0f}, 100.0f}};
  for (const auto& c : cases) {
    std::vector<TKZNode> near, inRadius;
    nodes.GetTerrainFields()->VisitNodesNear(
        c.centre, c.radius,
        [](const TKZNode& node, const TEVector3&, void* u) { static_cast<std::vector<TKZNode>*>(u)->push_back(node); },
        &near);
    nodes.VisitNodesInRadius(
        c.centre, c.radius,
        [](const TKZNode& node, const TEVector3&, void* u) { static_cast<std::vector<TKZNode>*>(u)->push_back(node); },
        &inRadius, nullptr);
    std::vector<TKZNode> across, within;
    for (int32_t z = 0; z < 128; ++z)
      for (int32_t x = 0; x < 128; ++x) {
        TEVector3 p;
        if (nodes.GetNodePosition({x, z, 127}, &p) < 0) continue;
        const float dx = p.x - c.centre.x, dy = p.y - c.centre.y, dz = p.z - c.centre.z;
        if (dx * dx + dz * dz <= c.radius * c.radius) across.push_back({x, z, 127});
        if (dx * dx + dy * dy + dz * dz <= c.radius * c.radius) within.push_back({x, z, 127});
      }
    const auto order = [](const TKZNode& a, const TKZNode& b) { return a.z != b.z ? a.z < b.z : a.x < b.x; };
    for (size_t i = 1; i < near.size(); ++i)
      if (near[i].x / 8 == near[i - 1].x / 8 && near[i].z / 8 == near[i - 1].z / 8) {
        EXPECT_TRUE(order(near[i - 1], near[i])) << "a field's nodes in the order of its cells, radius " << c.radius;
      }
    std::sort(near.begin(), near.end(), order);
    std::sort(inRadius.begin(), inRadius.end(), order);
    EXPECT_EQ(across, near) << "radius " << c.radius;
    EXPECT_EQ(within, inRadius) << "radius " << c.radius;
  }
}

// The nodes near a sphere, as visiting every cell of each field the walk
// reaches finds them: in the cells' order, valid and on the map, within the
// reach (the radius and a millimetre) across the ground by the same float
// test, at their surface heights. Centres beside node centres and field
// edges, radii whose reach meets a node's offset within a rounding, tiny,
// zero and negative radii.
TEST(TerrainFields, NodesNearASphereAreThoseOfEveryCellOfTheWalkedFields) {
  TerrainGround ground(64);
  Draws draws(9191u);
  const auto next = [&draws] { return draws.Next(); };
  const auto beside = [&draws](float v) { return draws.Beside(v); };
  draws.Roughen(&ground, 300, 0.02f);
  ground.nodes.GetTerrainFields()->GetField(3, 3)->validMask &= ~uint64_t{0x00FF00FF00FF00FF};
  struct Seen {
    TKZNode node;
    TEVector3 p;
    bool operator==(const Seen& o) const {
      return node == o.node && std::memcmp(&p, &o.p, sizeof p) == 0;
    }
  };
  const TKZTerrainFieldContainer& fields = *ground.nodes.GetTerrainFields();
  int32_t compared = 0, none = 0, one = 0, many = 0;
  for (int32_t n = 0; n < 6000; ++n) {
    // A node centre or a field edge, moved a little or not at all.
    const auto across = [&] {
      const float at = next() % 2 ? static_cast<float>(next() % 128) * 0.5f + 0.25f
                                  : static_cast<float>(next() % 17) * 4.0f;
      return beside(at + (next() % 3 == 0 ? static_cast<float>(next() % 100) * 0.003f - 0.15f : 0.0f));
    };
    const bool onX = next() % 2;
    const int32_t kind = static_cast<int32_t>(next() % 4);
    float x = across(), z = across();
    // The reach meeting a node's offset on one axis, a few units in the last
    // place either way, with the centre on a row (or column) of nodes.
    if (kind == 0) (onX ? z : x) = static_cast<float>(next() % 128) * 0.5f + 0.25f;
    const TEVector3 c = {x, static_cast<float>(next() % 8), z};
    float r;
    switch (kind) {
      case 0: {
        const float along = onX ? x : z;
        const float node = std::floor(along * 2.0f) * 0.5f + 0.25f + static_cast<float>(next() % 7) * 0.5f - 1.5f;
        const float target = beside(std::fabs(node - along));
        r = target - 0.001f;
        for (int32_t k = 0; k < 8 && r + 0.001f != target; ++k)
          r = std::nextafter(r, r + 0.001f < target ? 1.0e9f : -1.0e9f);
        break;
      }
      case 1: r = beside(static_cast<float>(next() % 20) * 0.001f); break;
      case 2: r = static_cast<float>(next() % 400) * 0.01f; break;
      default: r = n % 500 == 3 ? -1.0f : 0.0f; break;
    }
    std::vector<Seen> visited, expected;
    fields.VisitNodesNear(
        c, r,
        [](const TKZNode& node, const TEVector3& p, void* u) {
          static_cast<std::vector<Seen>*>(u)->push_back({node, p});
        },
        &visited);
    const float reach = r >= 0.0f ? r + 0.001f : kTerrainFieldInf;
    std::vector<std::pair<int, int>> walked;
    ground.terrain.WalkSphere(
        c, r,
        [](int32_t column, int32_t row, void* u) {
          static_cast<std::vector<std::pair<int, int>>*>(u)->emplace_back(column, row);
        },
        &walked);
    for (const auto& [column, row] : walked) {
      const TKZTerrainField* f = fields.GetField(column, row);
      if (!f) continue;
      for (int32_t cell = 0; cell < 64; ++cell) {
        if (!(f->validMask & (uint64_t{1} << cell))) continue;
        const TKZNode node = f->NodeOf(cell);
        if (!ground.nodes.IsOnMap(node.x, node.z)) continue;
        const float nx = static_cast<float>(node.x) * 0.5f + 0.25f, nz = static_cast<float>(node.z) * 0.5f + 0.25f;
        const float dx = nx - c.x, dz = nz - c.z;
        if (dx * dx + dz * dz > reach * reach) continue;
        expected.push_back({node, {nx, ground.data.GetSubCellHeight(node.x, node.z), nz}});
      }
    }
    ASSERT_EQ(expected.size(), visited.size()) << "centre (" << x << ", " << z << ") radius " << r;
    ASSERT_TRUE(expected == visited) << "centre (" << x << ", " << z << ") radius " << r;
    ++compared;
    none += visited.empty() ? 1 : 0;
    one += visited.size() == 1 ? 1 : 0;
    many += visited.size() > 1 ? 1 : 0;
  }
  EXPECT_GT(none, compared / 20);
  EXPECT_GT(one, compared / 40);
  EXPECT_GT(many, compared / 20);
}

// --- Height regions -------------------------------------------------------------

float Highest(TKZTerrain& terrain, const TKZFieldSquare& q) {
  float lo = 3.3028235e38f, hi = -3.3028235e38f;
  HeightRegionGetHeightRange(HeightRegionRoot(terrain.GetHeights().GetRegion(0, 0)), q, &lo, &hi);
  return hi;
}

TEST(HeightRegions, RangeTakesCoveringNodesAndRefreshVisitsTouchingChildren) {
  TerrainGround ground(32);
  TKZHeightRegion* region = ground.terrain.GetHeights().GetRegion(0, 0);
  ASSERT_NE(nullptr, region);
  // A flat region at 0 refreshes unchanged: every pair stays (0, 0).
  EXPECT_FALSE(HeightRegionRefreshHeights(HeightRegionRoot(region), {0, 8, 0, 8}, ground.data));
  for (const auto& pair : region->pairs) EXPECT_EQ(0.0f, pair[0] + pair[1]);

  // A whole-region query takes the root pair without descending.
  region->pairs[0][1] = 9.0f;  // only the root says 9
  EXPECT_EQ(9.0f, Highest(ground.terrain, {0, 8, 0, 8}));
  region->pairs[0][1] = 0.0f;

  // Samples of terrain field 4 (x 17..19; 16 is shared with field 3) rise.
  for (int32_t x = 17; x <= 19; ++x) ground.data.SetSample(x, 0, 5.0f, true);
  const TKZFieldSquare left{0, 4, 0, 4};
  EXPECT_TRUE(HeightRegionRefreshHeights(HeightRegionRoot(region), left, ground.data))
      << "the refresh visits the child that only touches the square";
  EXPECT_GT(Highest(ground.terrain, {0, 8, 0, 8}), 4.9f);
  EXPECT_EQ(0.0f, Highest(ground.terrain, left)) << "the range query skips the touching child";
  EXPECT_GT(Highest(ground.terrain, {4, 5, 0, 1}), 4.9f);
  // The last field of a row takes only its own four sample columns.
  ground.data.SetSample(28, 8, 7.0f, true);
  ground.terrain.Bind(&ground.data);
  EXPECT_GT(Highest(ground.terrain, {6, 7, 2, 3}), 6.9f) << "field 6 takes the next field's first column";
  ground.data.SetSample(28, 8, 0.0f, true);
  ground.data.SetSample(31, 8, 7.0f, true);
  ground.terrain.Bind(&ground.data);
  EXPECT_GT(Highest(ground.terrain, {7, 8, 2, 3}), 6.9f);
  EXPECT_EQ(0.0f, Highest(ground.terrain, {6, 7, 2, 3}));
  // The terrain's query over whole metres.
  float lo, hi;
  ground.terrain.GetHeightRange(28, 32, 8, 12, &lo, &hi);
  EXPECT_EQ(0.0f, lo);
  EXPECT_GT(hi, 6.9f);
  ground.terrain.GetHeightRange(200, 220, 0, 4, &lo, &hi);
  EXPECT_EQ(3.3028235e38f, lo) << "no region there";
}

// The sphere walk's fields, as the box-by-box descent finds them: every
// child box (the field square with its parent's height range) the sphere
// touches, children in order, below a root box with 1 cm of slack.
void BoxByBox(const TKZHeightRegionNode& node, const TEVector3& c, float r, std::vector<std::pair<int, int>>* out) {
  if (node.level == 0) {
    out->emplace_back(node.xFrom, node.zFrom);
    return;
  }
  for (int32_t i = 0; i < 4; ++i) {
    const TKZHeightRegionNode child = HeightRegionChild(node, i);
    const TEVector3 lo = {4.0f * static_cast<float>(child.xFrom), node.pair[0], 4.0f * static_cast<float>(child.zFrom)};
    const TEVector3 hi = {4.0f * static_cast<float>(child.xTo), node.pair[1], 4.0f * static_cast<float>(child.zTo)};
    if (SphereTouchesBox(c, r, lo, hi)) BoxByBox(child, c, r, out);
  }
}

// The fields the region's sphere walk visits (walked) and those of the
// box-by-box descent below the root box (expected), each in its order.
void WalkBoth(TKZHeightRegion* region, const TEVector3& c, float r, std::vector<std::pair<int, int>>* expected,
              std::vector<std::pair<int, int>>* walked) {
  const TKZHeightRegionNode root = HeightRegionRoot(region);
  const TEVector3 lo = {4.0f * static_cast<float>(root.xFrom), root.pair[0] - 0.01f,
                        4.0f * static_cast<float>(root.zFrom)};
  const TEVector3 hi = {4.0f * static_cast<float>(root.xTo), root.pair[1] + 0.01f, 4.0f * static_cast<float>(root.zTo)};
  if (SphereTouchesBox(c, r, lo, hi)) BoxByBox(root, c, r, expected);
  HeightRegionVisitSphere(
      region, c, r,
      [](int32_t column, int32_t row, void* user) {
        static_cast<std::vector<std::pair<int, int>>*>(user)->emplace_back(column, row);
      },
      walked);
}

TEST(HeightRegions, TheSphereWalkFindsTheFieldsOfTheBoxByBoxDescent) {
  TerrainGround ground(32);
  // Uneven ground: every field's heights differ, with a ridge.
  for (int32_t z = 0; z < 32; ++z)
    for (int32_t x = 0; x < 32; ++x)
      ground.data.SetSample(x, z, static_cast<float>((x * 7 + z * 13) % 11) * 0.37f + (x == 15 ? 6.0f : 0.0f), true);
  ground.terrain.Bind(&ground.data);
  TKZHeightRegion* region = ground.terrain.GetHeights().GetRegion(0, 0);
  ASSERT_NE(nullptr, region);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Centres on field edges, just beside them, inside, off the region and
  // above or below the ground; radii from none to the whole region.
  const float across[] = {-0.5f, 0.0f, 3.99f, 4.0f, 4.01f, 7.75f, 16.0f, 16.25f, 31.99f, 32.0f, 33.0f, nan};
  const float heights[] = {-2.0f, 0.0f, 1.1f, 3.0f, 6.01f, 9.0f, nan};
  const float radii[] = {0.0f, 0.01f, 0.25f, 1.0f, 2.5f, 4.0f, 7.9f, 40.0f, -1.0f, kTerrainFieldInf};
  int32_t compared = 0, visitedSome = 0;
  for (float x : across)
    for (float z : across)
      for (float y : heights)
        for (float r : radii) {
          const TEVector3 c = {x, y, z};
          std::vector<std::pair<int, int>> expected, walked;
          WalkBoth(region, c, r, &expected, &walked);
          ASSERT_EQ(expected, walked) << "centre (" << x << ", " << y << ", " << z << ") radius " << r;
          ++compared;
          visitedSome += walked.empty() ? 0 : 1;
        }
  EXPECT_GT(visitedSome, compared / 4);
  EXPECT_LT(visitedSome, compared);
}

// Centres drawn beside the split lines of every level (and the region's
// edges) by a few units in the last place, at heights by the node's range
// ends; radii of the exact margin to a split line or a range end and its
// neighbours, so a child passes or fails by one rounding; tiny and zero
// radii. The walk must find the box-by-box descent's fields in its order.
TEST(HeightRegions, SpheresBesideSplitLinesAndBoxEdgesWalkAsTheBoxByBoxDescent) {
  TerrainGround ground(64);
  Draws draws(91u);
  const auto next = [&draws] { return draws.Next(); };
  const auto beside = [&draws](float v) { return draws.Beside(v); };
  draws.Roughen(&ground, 400, 0.025f);
  int32_t compared = 0, visitedSome = 0, emptied = 0;
  for (int32_t n = 0; n < 20000; ++n) {
    TKZHeightRegion* region = ground.terrain.GetHeights().GetRegion(static_cast<int32_t>(next() % 2),
                                                                    static_cast<int32_t>(next() % 2));
    ASSERT_NE(nullptr, region);
    const TKZHeightRegionNode root = HeightRegionRoot(region);
    // A split line of some level: a multiple of 4, 8, 16 or 32 m.
    const auto line = [&](int32_t from) {
      const int32_t step = 4 << (next() % 4);
      return static_cast<float>(4 * from + step * static_cast<int32_t>(next() % (32 / step + 1)));
    };
    const float x = beside(line(root.xFrom) + (next() % 3 == 0 ? static_cast<float>(next() % 400) * 0.01f : 0.0f));
    const float z = beside(line(root.zFrom) + (next() % 3 == 0 ? static_cast<float>(next() % 400) * 0.01f : 0.0f));
    const float* pair = region->pairs[next() % TKZHeightRegion::kPairCount];
    const float y = beside(pair[next() % 2] + (next() % 2 ? 0.0f : static_cast<float>(next() % 200) * 0.005f - 0.5f));
    // The margin to a split line or a range end, as the walk computes it.
    // Or the distance to a child box somewhere below the root, so the three
    // terms' rounding decides.
    float margin;
    switch (next() % 5) {
      case 0: margin = std::fabs(line(root.xFrom) - x); break;
      case 1: margin = std::fabs(line(root.zFrom) - z); break;
      case 2: margin = std::fabs(pair[next() % 2] - y); break;
      case 3: {
        TKZHeightRegionNode parent = root;
        for (int32_t depth = static_cast<int32_t>(next() % 3); depth > 0; --depth)
          parent = HeightRegionChild(parent, static_cast<int32_t>(next() % 4));
        const TKZHeightRegionNode child = HeightRegionChild(parent, static_cast<int32_t>(next() % 4));
        const auto out = [](float v, float a, float b) { return v < a ? a - v : (v > b ? v - b : 0.0f); };
        const float ex = out(x, 4.0f * static_cast<float>(child.xFrom), 4.0f * static_cast<float>(child.xTo));
        const float ey = out(y, parent.pair[0], parent.pair[1]);
        const float ez = out(z, 4.0f * static_cast<float>(child.zFrom), 4.0f * static_cast<float>(child.zTo));
        margin = std::sqrt(ex * ex + ey * ey + ez * ez);
        break;
      }
      default: margin = static_cast<float>(next() % 100) * 0.0005f; break;
    }
    float r = beside(margin);
    if (next() % 8 == 0) r = 0.0f;
    if (!(r >= 0.0f)) r = 0.0f;
    const TEVector3 c = {x, y, z};
    std::vector<std::pair<int, int>> expected, walked;
    WalkBoth(region, c, r, &expected, &walked);
    ASSERT_EQ(expected, walked) << "centre (" << x << ", " << y << ", " << z << ") radius " << r;
    ++compared;
    visitedSome += walked.empty() ? 0 : 1;
    emptied += walked.empty() ? 1 : 0;
  }
  EXPECT_GT(visitedSome, compared / 4);
  EXPECT_GT(emptied, compared / 20);
}

}  // namespace

namespace {

// Every move cell of every field, region by region, field by field.
std::vector<uint32_t> AllMoveCells(TKZMoveSystem& ms) {
  std::vector<uint32_t> out;
  for (int32_t rz = 0; rz < ms.GetHeight(); ++rz)
    for (int32_t rx = 0; rx < ms.GetWidth(); ++rx) {
      TKZMoveRegion* region = ms.GetRegion(rx, rz);
      for (int32_t f = 0; f < region->fields.GetCount(); ++f) {
        TKZMoveField* field = region->fields.GetField(f);
        out.push_back(static_cast<uint32_t>(field->layer));
        out.insert(out.end(), field->cells.get(), field->cells.get() + TKZMoveField::kCellCount);
      }
    }
  return out;
}

// A 64 m terrain of uneven heights around the water line, some samples not
// walkable, some nodes blocked, block fields with links down to the ground.
struct UnevenGround {
  explicit UnevenGround(bool loading) {
    TKZTerrainCreateRecord size;
    size.width = size.depth = 64;
    data.Create(size);
    data.waterLevel = 2.0f;
    data.deepWaterDepth = 1.0f;
    data.shallowWaterDepth = 0.4f;
    uint32_t seed = 777u;
    for (int32_t z = 0; z < 64; ++z)
      for (int32_t x = 0; x < 64; ++x) {
        seed = seed * 1664525u + 1013904223u;
        data.SetSample(x, z, static_cast<float>((x * 7 + z * 3) % 40) * 0.15f + static_cast<float>(seed >> 29) * 0.1f,
                       (seed >> 8) % 5 != 0);
        if ((seed >> 12) % 11 == 0) data.SetNodeBlocked(2 * x + 1, 2 * z, true);
      }
    terrain.Bind(&data);
    nodes.SetTerrain(&terrain);
    TKZMoveSystem& ms = *nodes.GetMoveSystem();
    if (loading) ms.BeginLoading();
    nodes.SetNodeSize(128, 128);
    nodes.Init(16, 16);
    for (int32_t k = 0; k < 6; ++k) {
      uint8_t cells[128];
      for (int32_t i = 0; i < 64; ++i) {
        cells[2 * i] = static_cast<uint8_t>((i * 37 + k * 53) & 0xFF);
        cells[2 * i + 1] = (i + k) % 7 == 0 ? 0 : static_cast<uint8_t>(kBlockCellPresent | kBlockCellOpen);
      }
      EXPECT_EQ(nodes.GetBlockFields()->SetBlockFieldCells(TKZFieldKey{1 + 2 * k, 3 + k, k % 2}, &owner, cells), 0);
    }
    nodes.UpdateAllTerrainLinks();
    if (loading) ms.EndLoading();
  }

  TKZEntity owner;
  TKZTerrainData data;
  TKZTerrain terrain;
  TKZNodeManager nodes;
};

}  // namespace

// Linking the terrain while loading (as attaching a map does: connections
// derived once at the end) leaves every move cell as linking it node by node
// with each change propagated; and the full rebuild agrees with deriving
// each cell on its own.
TEST(TerrainFields, LoadingLinksMatchNodeByNodeLinks) {
  UnevenGround loaded(true), stepped(false);
  const std::vector<uint32_t> cells = AllMoveCells(*loaded.nodes.GetMoveSystem());
  ASSERT_EQ(cells, AllMoveCells(*stepped.nodes.GetMoveSystem()));
  int32_t linked = 0, transit = 0, wet = 0, closed = 0;
  for (const uint32_t c : cells) {
    linked += (c & kCellMutualLink) ? 1 : 0;
    transit += (c & kCellTransit) ? 1 : 0;
    wet += (c & (kCellShallowWater | kCellDeepWater)) ? 1 : 0;
    closed += (c & kCellWalkable) && !(c & kCellOpen) ? 1 : 0;
  }
  EXPECT_GT(linked, 0);
  EXPECT_GT(transit, 0);
  EXPECT_GT(wet, 0);
  EXPECT_GT(closed, 0);

  TKZMoveSystem& ms = *loaded.nodes.GetMoveSystem();
  for (int32_t rz = 0; rz < ms.GetHeight(); ++rz)
    for (int32_t rx = 0; rx < ms.GetWidth(); ++rx) {
      TKZMoveRegion* region = ms.GetRegion(rx, rz);
      for (int32_t f = 0; f < region->fields.GetCount(); ++f)
        for (int32_t i = 0; i < TKZMoveField::kCellCount; ++i)
          TKZMoveSystem::DeriveCell(TKZMoveSystem::CellAt(region->fields.GetField(f), i));
    }
  EXPECT_EQ(cells, AllMoveCells(ms));
}
