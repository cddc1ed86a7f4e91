// What a camera sees of the ground model: the frustum walks of the block
// octree and the terrain, and the node manager's debug drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/Grid/tests/TerrainGround.h"
#include "kz/World/KZWorld.h"
#include "render/Device/REDebugRenderer.h"
#include "render/Geometry/REGeometry.h"

namespace {

// Looking straight down; a field of view of 1 from 30 m up sees 16.4 m to
// each side.
TREViewFrustum DownFrom(float x, float y, float z, float far, float fieldOfView = 1.0f) {
  TREFrustumCameraValues v{};
  v.eye = {x, y, z};
  v.direction = {0.0f, -1.0f, 0.0f};
  v.up = {0.0f, 0.0f, 1.0f};
  v.side = {-1.0f, 0.0f, 0.0f};  // direction x up
  v.fieldOfView = fieldOfView;
  v.aspect = 1.0f;
  v.nearDistance = 0.5f;
  v.farDistance = far;
  TREViewFrustum f{};
  ViewFrustumFromCamera(v, &f);
  return f;
}

struct Line {
  TEVector3 from, to;
  uint32_t colour;
};

class Recorder : public TREDebugRenderer {
 public:
  HRESULT DrawLine(const TEVector3& a, const TEVector3& b, uint32_t colour, uint8_t) override {
    lines.push_back(Line{a, b, colour});
    return 0;
  }
  // The colour drawn from a node's centre (x, z in metres), 0 when none.
  uint32_t ColourAt(float x, float z) const {
    for (const Line& l : lines)
      if (l.from.x == x && l.from.z == z) return l.colour;
    return 0;
  }
  int32_t CountFromHeightBelow(float y) const {
    int32_t n = 0;
    for (const Line& l : lines) n += l.from.y < y ? 1 : 0;
    return n;
  }
  std::vector<Line> lines;
};

struct GroundViewCells {
  uint8_t bytes[128] = {};
  static GroundViewCells Full(uint8_t flags) {
    GroundViewCells c;
    for (int32_t i = 0; i < 64; ++i) c.bytes[2 * i + 1] = flags;
    return c;
  }
};

class GroundView : public ::testing::Test {
 protected:
  GroundView() : ground_(64) {}
  TKZBlockFieldContainer& Blocks() { return *ground_.nodes.GetBlockFields(); }
  groundtest::TerrainGround ground_;
  TKZEntity owner_;
};

TEST_F(GroundView, OctreeAndTerrainWalksVisitOnlyWhatTheFrustumSees) {
  const GroundViewCells cells = GroundViewCells::Full(0x03);
  ASSERT_EQ(0, Blocks().SetBlockFieldCells(TKZFieldKey{2, 2, 1}, &owner_, cells.bytes));   // under the eye
  ASSERT_EQ(0, Blocks().SetBlockFieldCells(TKZFieldKey{12, 12, 1}, &owner_, cells.bytes));  // 48 m off
  ASSERT_EQ(0, Blocks().SetBlockFieldCells(TKZFieldKey{2, 2, -10}, &owner_, cells.bytes));  // 60 m down
  const TREViewFrustum frustum = DownFrom(10.0f, 30.0f, 10.0f, 1000.0f);

  std::set<std::tuple<int32_t, int32_t, int32_t>> owned;
  Blocks().GetOctree().VisitFrustum(
      frustum,
      [](TKZBlockField* f, void* u) {
        if (f->owner) static_cast<decltype(owned)*>(u)->insert({f->column, f->row, f->layer});
      },
      &owned);
  EXPECT_EQ(owned, (std::set<std::tuple<int32_t, int32_t, int32_t>>{{2, 2, 1}, {2, 2, -10}}));

  std::set<std::pair<int32_t, int32_t>> terrain;
  ground_.terrain.WalkFrustum(
      frustum, [](int32_t c, int32_t r, void* u) { static_cast<decltype(terrain)*>(u)->insert({c, r}); }, &terrain);
  EXPECT_TRUE(terrain.count({2, 2}));
  EXPECT_TRUE(terrain.count({0, 0}));
  EXPECT_FALSE(terrain.count({15, 15})) << "60 m away";
  EXPECT_FALSE(terrain.count({8, 2})) << "beyond 26 m in x";
}

TEST_F(GroundView, DebugDrawingColoursNodesAndStopsAtFiftyMetres) {
  GroundViewCells cells = GroundViewCells::Full(0x03);
  cells.bytes[2 * 9 + 1] = 0x23;   // open but closed
  cells.bytes[2 * 10 + 1] = 0x21;  // closed
  cells.bytes[2 * 11 + 1] = 0x01;  // present only
  ASSERT_EQ(0, Blocks().SetBlockFieldCells(TKZFieldKey{2, 2, 1}, &owner_, cells.bytes));
  ASSERT_EQ(0, Blocks().SetBlockFieldCells(TKZFieldKey{2, 2, -10}, &owner_, GroundViewCells::Full(0x03).bytes));
  const TREViewFrustum camera = DownFrom(10.0f, 30.0f, 10.0f, 1000.0f);

  Recorder mode1;
  ground_.nodes.RenderDebug(&mode1, camera, 1);
  // Block field (2, 2, 1): nodes 16.. in x and z, surface 3 m.
  EXPECT_EQ(0xFFFFFFu, mode1.ColourAt(8.25f, 8.25f));
  EXPECT_EQ(0x0080FFu, mode1.ColourAt(8.75f, 8.75f));   // cell 9
  EXPECT_EQ(0x800080u, mode1.ColourAt(9.25f, 8.75f));   // cell 10
  EXPECT_EQ(0x0000FFu, mode1.ColourAt(9.75f, 8.75f));   // cell 11
  EXPECT_EQ(0, mode1.CountFromHeightBelow(-1.0f)) << "the layer 60 m below lies beyond the 50 m far plane";
  // Each line runs from the centre lifted 0.01 m halfway to a linked node.
  bool sawBlockLine = false;
  for (const Line& l : mode1.lines) {
    if (!(l.from.x == 8.25f && l.from.z == 8.25f && l.from.y > 2.0f)) continue;
    sawBlockLine = true;
    EXPECT_FLOAT_EQ(3.01f, l.from.y);
    const float dx = std::fabs(l.to.x - l.from.x), dz = std::fabs(l.to.z - l.from.z);
    EXPECT_FLOAT_EQ(0.25f, dx + dz) << "half a node towards one side neighbour";
  }
  EXPECT_TRUE(sawBlockLine);
  // Terrain nodes beside the block: free, walkable samples, open.
  EXPECT_EQ(0xFFFFFFu, mode1.ColourAt(2.25f, 2.25f));

  // Mode two: mark A draws yellow, open white, others blue.
  ground_.nodes.GetMoveSystem()->MarkCellMarkA(TKZNode{16, 16, 1});
  Recorder mode2;
  ground_.nodes.RenderDebug(&mode2, camera, 2);
  EXPECT_EQ(0xFFFF00u, mode2.ColourAt(8.25f, 8.25f));
  EXPECT_EQ(0x0000FFu, mode2.ColourAt(9.25f, 8.75f));
  EXPECT_EQ(0xFFFFFFu, mode2.ColourAt(8.25f, 8.75f));
}

TEST_F(GroundView, BlockedAndWaterTerrainNodesTakeTheirColours) {
  groundtest::TerrainGround wet(64, 1.0f);
  wet.data.deepWaterDepth = 0.5f;
  wet.data.shallowWaterDepth = 0.0f;
  wet.terrain.Bind(&wet.data);
  wet.Raise(20, 0, 63, 63, 0.8f);  // shallow: 0.2 m under the water
  wet.Raise(30, 0, 63, 63, 2.0f);  // dry
  wet.Raise(40, 0, 63, 63, 2.0f, false);
  wet.data.SetNodeBlocked(2, 2, true);
  wet.data.SetNodeBlocked(62, 2, true);
  wet.data.SetNodeBlocked(82, 2, true);
  wet.nodes.UpdateAllTerrainLinks();
  Recorder r;
  wet.nodes.RenderDebug(&r, DownFrom(32.0f, 30.0f, 10.0f, 1000.0f, 2.0f), 1);
  struct Case {
    float x, z;
    uint32_t colour;
  } cases[] = {
      {0.25f, 0.25f, 0xFF0000u},   // deep, free
      {1.25f, 1.25f, 0x7F0000u},   // deep, blocked
      {20.75f, 0.25f, 0xFFFF00u},  // shallow, free
      {31.25f, 1.25f, 0x0080FFu},  // dry, blocked, walkable sample
      {41.25f, 1.25f, 0x800080u},  // dry, blocked, unwalkable sample
      {41.25f, 5.25f, 0x0000FFu},  // free, unwalkable sample
      {31.25f, 5.25f, 0xFFFFFFu},  // free, walkable, open
  };
  for (const Case& c : cases) EXPECT_EQ(c.colour, r.ColourAt(c.x, c.z)) << c.x << ", " << c.z;
}

TEST(GroundViewPlanes, WalkPlaneFieldsAndAxesDrawInModeOneOnly) {
  TERef worldRef;
  worldRef.Adopt(new TKZWorld);
  auto& world = *worldRef.As<TKZWorld>();
  TKZNodeManager& nodes = world.GetNodeManagerObject();
  // Plane node space reaches node 263: the move grid must cover it.
  nodes.SetNodeSize(1024, 1024);
  nodes.Init(128, 128);
  TERef planeRef;
  planeRef.Adopt(new TKZDynamicWalkPlane);
  auto* plane = planeRef.As<TKZDynamicWalkPlane>();
  // Node space (260, 260) is plane-frame (0, 0): put the plane at (10, 5, 10).
  plane->SetPlacement({10.0f, 5.0f, 10.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  for (int32_t x = 256; x < 264; ++x)
    for (int32_t z = 256; z < 264; ++z) plane->SetNodeHeight(x, z, 0.0f);
  ASSERT_EQ(0, world.GetDynamicWalkPlanes().AddPlane(plane));
  const TREViewFrustum camera = DownFrom(10.0f, 30.0f, 10.0f, 1000.0f);

  Recorder mode1;
  nodes.RenderDebug(&mode1, camera, 1);
  int32_t onPlane = 0, blue = 0, red = 0;
  for (const Line& l : mode1.lines) {
    if (std::fabs(l.from.y - 5.01f) < 1e-4f && l.colour == 0xFFFFFFu) ++onPlane;
    if (l.from.y == 7.0f && l.colour == 0x0000FFu && l.to.x == l.from.x + 1.0f) ++blue;
    if (l.from.y == 7.0f && l.colour == 0xFF0000u && l.to.z == l.from.z + 1.0f) ++red;
  }
  EXPECT_GT(onPlane, 0);
  EXPECT_EQ(1, blue);
  EXPECT_EQ(1, red);
  Recorder mode2;
  nodes.RenderDebug(&mode2, camera, 2);
  EXPECT_TRUE(mode2.lines.empty());
  world.GetDynamicWalkPlanes().RemovePlane(plane);
}

}  // namespace
