#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "render/Scene/REOctree.h"

namespace {

constexpr float kInf = __builtin_huge_valf();

// The scene's octree: cells of 64, nodes down to 8, over 256 x 256 x 256.
struct OctreeFixture : ::testing::Test {
  void SetUp() override { octree.Initialize({64, 8, {0, 0, 0}, {256, 256, 256}}); }
  OctreeEntry Entry(TEVector3 centre, float radius) {
    OctreeEntry e;
    e.centre = centre;
    e.radius = radius;
    return e;
  }
  TREOctree octree;
};

TREViewFrustum Frustum(TEVector3 eye, TEVector3 direction, float farDistance = 1000.0f) {
  TREViewFrustum f{};
  // Side = direction x up for a right-handed camera.
  const TEVector3 up = std::fabs(direction.y) > 0.9f ? TEVector3{0, 0, -1} : TEVector3{0, 1, 0};
  TEVector3 side = {direction.y * up.z - direction.z * up.y, direction.z * up.x - direction.x * up.z,
                    direction.x * up.y - direction.y * up.x};
  const float l = std::sqrt(side.x * side.x + side.y * side.y + side.z * side.z);
  side = {side.x / l, side.y / l, side.z / l};
  const TEVector3 trueUp = {side.y * direction.z - side.z * direction.y, side.z * direction.x - side.x * direction.z,
                            side.x * direction.y - side.y * direction.x};
  ViewFrustumFromCamera({eye, direction, trueUp, side, 0.9484119f, 1.0f, 0.2f, farDistance}, &f);
  return f;
}

std::vector<OctreeEntry*> Collect(TREOctree& octree, const TREViewFrustum& f) {
  TREOctreeObjectList& list = TREOctree::SharedObjectList();
  list.Empty();
  octree.CollectVisible(f);
  std::vector<OctreeEntry*> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list.GetEntry(i));
  return out;
}

}  // namespace

TEST_F(OctreeFixture, GridFromBounds) {
  EXPECT_EQ(octree.GetCellCount(0), 4);
  EXPECT_EQ(octree.GetRootCount(), 64);
  EXPECT_EQ(octree.GetMaximumDepth(), 3);
  const OctreeNode* root = octree.GetRoot(1, 2, 3);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->minimum.x, 32.0f);  // 64 - 32
  EXPECT_EQ(root->maximum.z, 192.0f + 128.0f - 32.0f);
  EXPECT_EQ(root->quarter, 32.0f);
  EXPECT_EQ(octree.GetOutsideNode()->minimum.x, kInf);
  // One extra cell for a partial extent: 257 needs 5.
  octree.Initialize({64, 8, {0, 0, 0}, {257, 1, 64}});
  EXPECT_EQ(octree.GetCellCount(0), 5);
  EXPECT_EQ(octree.GetCellCount(1), 1);
  EXPECT_EQ(octree.GetCellCount(2), 1);
}

TEST_F(OctreeFixture, PlacementByCentreAndRadius) {
  struct Case {
    TEVector3 centre;
    float radius;
    bool outside;
    int depth;
  } cases[] = {
      {{-63.9f, 10, 10}, 20, false, 0},  // less than a cell below: cell 0
      {{-64.0f, 10, 10}, 20, true, 0},   // a full cell below
      {{10, 10, 256.0f}, 20, true, 0},   // at the upper edge
      {{10, 10, 10}, 16.0f, false, 0},   // R / 4 stays at the root
      {{10, 10, 10}, 15.9f, false, 1},
      {{10, 10, 10}, 7.9f, false, 2},
      {{10, 10, 10}, 0.01f, false, 3},
      {{10, 10, 10}, -0.049f, false, 3},
      {{kInf, 0, 0}, 1, true, 0},           // no position
      {{10, NAN, 10}, 1, true, 0},          // not a number
      {{10, 10, 3e30f}, 1, true, 0},        // beyond any cell number
      {{-3e30f, 10, 10}, 1, true, 0},
  };
  for (const Case& c : cases) {
    OctreeEntry e = Entry(c.centre, c.radius);
    octree.LinkEntry(&e);
    ASSERT_NE(e.node, nullptr);
    EXPECT_EQ(e.node == octree.GetOutsideNode(), c.outside) << c.centre.x << " " << c.centre.y << " " << c.centre.z;
    EXPECT_EQ(e.node->depth, c.depth) << c.radius;
    octree.RemoveObject(&e, e.node);
    EXPECT_EQ(e.node, nullptr);
  }
}

TEST_F(OctreeFixture, ChildBoxesAndPoolOrder) {
  OctreeEntry e = Entry({40, 10, 10}, 0.5f);
  octree.LinkEntry(&e);
  const OctreeNode* d3 = e.node;
  ASSERT_EQ(d3->depth, 3);
  const OctreeNode* d2 = d3->parent;
  const OctreeNode* d1 = d2->parent;
  EXPECT_EQ(d1->parent, octree.GetRoot(0, 0, 0));
  // Depth 1: the upper x half of cell 0 ([32, 64]), loose [16, 80].
  EXPECT_EQ(d1->minimum.x, 16.0f);
  EXPECT_EQ(d1->maximum.x, 80.0f);
  EXPECT_EQ(d1->minimum.y, -16.0f);
  EXPECT_EQ(d1->quarter, 16.0f);
  EXPECT_EQ(octree.GetRoot(0, 0, 0)->children[1], d1);
  EXPECT_EQ(octree.GetRoot(0, 0, 0)->childCount, 1);
  // A fresh block hands out its last record first, then the one before.
  EXPECT_EQ(d2, d1 - 1);
  EXPECT_EQ(d3, d1 - 2);
  EXPECT_EQ(octree.GetBlockCount(), 1);
  EXPECT_EQ(octree.GetFreeNodeCount(), 1021);
  octree.RemoveObject(&e, e.node);
  EXPECT_EQ(octree.GetFreeNodeCount(), 1024);
}

TEST_F(OctreeFixture, MovesRelinkOnlyAcrossNodes) {
  OctreeEntry a = Entry({10, 10, 10}, 1), b = Entry({12, 10, 10}, 1);
  octree.LinkEntry(&a);
  octree.LinkEntry(&b);
  OctreeNode* node = a.node;
  ASSERT_EQ(node, b.node);
  EXPECT_EQ(node->firstEntry, &b);  // newest first
  SetEntryCentre(&a, {11, 11, 11});
  EXPECT_EQ(a.node, node);
  EXPECT_EQ(node->firstEntry, &b);  // a stayed second: no chain touched
  EXPECT_EQ(b.next, &a);
  SetEntryRadius(&a, 1.5f);
  EXPECT_EQ(node->firstEntry, &b);

  // The last entry of a deep node moves to another cell: the deep node and
  // every emptied ancestor go back to the pool, the root stays.
  OctreeEntry deep = Entry({100, 100, 100}, 0.1f);
  octree.LinkEntry(&deep);
  OctreeNode* root = octree.GetRoot(1, 1, 1);
  ASSERT_EQ(deep.node->depth, 3);
  const int32_t free = octree.GetFreeNodeCount();
  SetEntryCentre(&deep, {200, 200, 200});
  EXPECT_EQ(deep.node->depth, 3);
  EXPECT_EQ(octree.GetFreeNodeCount(), free);  // three back, three taken
  EXPECT_EQ(root->childCount, 0);
  for (OctreeNode* child : root->children) EXPECT_EQ(child, nullptr);
  // Moving to the root level of the same cell reuses the node chain's root.
  SetEntryRadius(&deep, 30);
  EXPECT_EQ(deep.node, octree.GetRoot(3, 3, 3));
  EXPECT_EQ(octree.GetFreeNodeCount(), free + 3);
  EXPECT_EQ(octree.GetRoot(3, 3, 3)->childCount, 0);

  // An entry linked elsewhere is left alone.
  octree.RemoveObject(&a, octree.GetRoot(3, 3, 3));
  EXPECT_EQ(a.node, node);
  octree.RemoveObject(&a, a.node);
  octree.RemoveObject(&b, b.node);
  octree.RemoveObject(&deep, deep.node);
  EXPECT_EQ(octree.GetFreeNodeCount(), 1024);
}

TEST_F(OctreeFixture, QueryReportsNewestFirstAndOutsideNode) {
  OctreeEntry a = Entry({100, 10, 100}, 1), b = Entry({101, 10, 100}, 1), c = Entry({102, 10, 100}, 1);
  for (OctreeEntry* e : {&a, &b, &c}) octree.LinkEntry(e);
  const auto seen = Collect(octree, Frustum({101, 10, 150}, {0, 0, -1}));
  EXPECT_EQ(seen, (std::vector<OctreeEntry*>{&c, &b, &a}));

  // A frustum wholly off the grid still reaches the outside node.
  // An entry without a position shares the outside node but is never seen.
  OctreeEntry unplaced = Entry({kInf, 0, 0}, 1), far = Entry({1000, 10, 980}, 1);
  octree.LinkEntry(&unplaced);
  octree.LinkEntry(&far);
  EXPECT_EQ(far.node, octree.GetOutsideNode());
  EXPECT_EQ(Collect(octree, Frustum({1000, 10, 1000}, {0, 0, -1}, 100)), std::vector<OctreeEntry*>{&far});
  // Looking the other way sees nothing.
  EXPECT_TRUE(Collect(octree, Frustum({1000, 10, 1000}, {0, 0, 1}, 100)).empty());
}

TEST_F(OctreeFixture, InitializeAndClearUnlinkEntries) {
  OctreeEntry a = Entry({10, 10, 10}, 0.1f), b = Entry({kInf, 0, 0}, 1);
  octree.LinkEntry(&a);
  octree.LinkEntry(&b);
  octree.Initialize({64, 8, {0, 0, 0}, {128, 128, 128}});
  EXPECT_EQ(a.node, nullptr);
  EXPECT_EQ(b.node, nullptr);
  EXPECT_EQ(octree.GetFreeNodeCount(), 1024);  // blocks kept for reuse
  EXPECT_EQ(octree.GetOutsideNode()->firstEntry, nullptr);
  octree.LinkEntry(&a);
  EXPECT_EQ(a.node->depth, 3);
  octree.Clear();
  EXPECT_EQ(a.node, nullptr);
  EXPECT_EQ(octree.GetRootCount(), 0);
  octree.LinkEntry(&a);  // without roots everything is outside
  EXPECT_EQ(a.node, octree.GetOutsideNode());
  octree.RemoveObject(&a, a.node);
}

// Bounds that give no cells, or more cells than 32 bits count, leave the grid
// empty: every entry sits in the outside node and the query still works.
TEST(Octree, UnusableBoundsLeaveNoGrid) {
  const TREOctreeSettings cases[] = {
      {64, 8, {0, 0, 0}, {-500, 10, 10}},   // negative extent
      {64, 8, {0, 0, 0}, {1e12f, 1e12f, 1e12f}},  // cell product beyond 32 bits
      {64, 8, {0, 0, 0}, {1e20f, 64, 64}},  // one axis beyond 32 bits
      {64, 8, {0, 0, 0}, {NAN, 64, 64}},
      {0, 8, {0, 0, 0}, {64, 64, 64}},      // no root size
  };
  for (const TREOctreeSettings& s : cases) {
    TREOctree octree;
    octree.Initialize(s);
    EXPECT_EQ(octree.GetRootCount(), 0);
    OctreeEntry e;
    e.centre = {5, 5, 5};
    e.radius = 1;
    octree.LinkEntry(&e);
    EXPECT_EQ(e.node, octree.GetOutsideNode());
    EXPECT_EQ(Collect(octree, Frustum({5, 5, 20}, {0, 0, -1})), std::vector<OctreeEntry*>{&e});
    octree.RemoveObject(&e, e.node);
  }
}

// The query agrees with testing every sphere, for lights of the scene's
// sizes (radius below R / 2): it finds every light whose sphere passes the
// frustum's planes and meets the frustum's bounding box, and nothing that
// fails the planes. (The plane test alone also passes some spheres beside
// the frustum's corners, outside its bounding box; the query skips the cells
// there.)
TEST(Octree, CollectVisibleMatchesBruteForce) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(0.0f, 512.0f), height(-30.0f, 280.0f), radius(-0.05f, 31.94f),
      unit(-1.0f, 1.0f);
  TREOctree octree;
  octree.Initialize({64, 8, {0, -32, 0}, {512, 288, 512}});
  std::vector<OctreeEntry> entries(2000);
  for (OctreeEntry& e : entries) {
    e.centre = {coordinate(random), height(random), coordinate(random)};
    e.radius = radius(random);
    octree.LinkEntry(&e);
  }
  // Some move after insertion, some leave for the outside node.
  for (size_t i = 0; i < entries.size(); i += 7) {
    SetEntryCentre(&entries[i], {coordinate(random), height(random), coordinate(random)});
    SetEntryRadius(&entries[i], radius(random));
  }
  for (size_t i = 3; i < entries.size(); i += 97) SetEntryCentre(&entries[i], {-500, 10, 10});
  for (int q = 0; q < 40; ++q) {
    TEVector3 d = {unit(random), unit(random) * 0.5f, unit(random)};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    d = {d.x / l, d.y / l, d.z / l};
    const TREViewFrustum f = Frustum({coordinate(random), height(random), coordinate(random)}, d, 150.0f);
    std::vector<OctreeEntry*> got = Collect(octree, f);
    std::sort(got.begin(), got.end());
    TEVector3 high, low;
    ViewFrustumGetBounds(f, &high, &low);
    int passing = 0;
    for (OctreeEntry& e : entries) {
      const bool found = std::binary_search(got.begin(), got.end(), &e);
      if (!ViewFrustumTestSphere(f, e.centre, e.radius)) {
        EXPECT_FALSE(found) << "query " << q;
        continue;
      }
      ++passing;
      const TEVector3& c = e.centre;
      const float r = e.radius;
      const bool meetsBounds = c.x + r >= low.x && c.x - r <= high.x && c.y + r >= low.y && c.y - r <= high.y &&
                               c.z + r >= low.z && c.z - r <= high.z;
      if (meetsBounds) {
        EXPECT_TRUE(found) << "query " << q << " entry " << (&e - entries.data());
      }
    }
    EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());  // each once
    EXPECT_LE(static_cast<int>(got.size()), passing);
  }
  for (OctreeEntry& e : entries) octree.RemoveObject(&e, e.node);
  EXPECT_EQ(octree.GetFreeNodeCount(), 1024 * octree.GetBlockCount());
}
