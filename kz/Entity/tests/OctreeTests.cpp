/*
 * Checks two octrees built on the same kind of grid, one filing images and one filing entities. An
 * item's radius decides how deep it is filed: large ones go to a big node that walks also look
 * into, and items off the grid or without a finite position go to an outside node that walks skip.
 * Nodes are taken from a pool on insertion and pruned when they empty, unless something pins them.
 * The tests follow that bookkeeping through insertions, moves and removals, then compare walks
 * with plain scans and let callbacks remove items or stop a walk midway.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "base/Object/EObjectList.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZIOctree.h"
#include "kz/Entity/KZLocalEntity.h"

namespace {

constexpr float kOctreeInf = __builtin_huge_valf();

// An image made only of its sphere, which is all the octree needs to file and find it.
struct TestImage : TKZIOctreeImage {
  explicit TestImage(TEVector3 centre = {0, 0, 0}, float radius = 0.0f) { boundingSphere = {centre, radius}; }
};

// Collects the hits in a vector, so an image visited twice shows up as a wrong size. The callback
// captures nothing and gets the vector through the user pointer.
std::vector<TKZIOctreeImage*> SphereHits(TKZIOctree& octree, const TRESphere& sphere) {
  std::vector<TKZIOctreeImage*> hits;
  octree.VisitSphere(
      sphere, [](TKZIOctreeImage* image, void* user, bool*) { static_cast<std::vector<TKZIOctreeImage*>*>(user)->push_back(image); },
      &hits);
  return hits;
}

class ImageOctreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(octree.SetupGrid(TKZIOctree::kCellSize, TKZIOctree::kSmallestNodeSize, {0, 0, 0}, {1024, 512, 1024}));
  }
  TKZIOctree octree;
};

TEST_F(ImageOctreeTest, RadiusPicksTheDepthOrTheBigNode) {
  // Five halvings lead from a cell to the smallest node, so depths run from 0 to 5.
  EXPECT_EQ(octree.GetGrid().GetLevels(), 5);
  struct Case {
    float radius;
    int depth;  // -1: big node
  } cases[] = {{1.0f, 5}, {3.0f, 4}, {40.0f, 0}, {63.9f, 0}, {64.0f, -1}, {500.0f, -1}};
  for (const Case& c : cases) {
    TestImage image({200.0f, 100.0f, 300.0f}, c.radius);
    octree.InsertImage(&image);
    ASSERT_NE(image.octreeNode, nullptr);
    if (c.depth < 0) {
      EXPECT_EQ(image.octreeNode, octree.GetGrid().GetBigNode()) << c.radius;
    } else {
      EXPECT_EQ(image.octreeNode->depth, c.depth) << c.radius;
      // The node's loose bounds must take in the centre, or a walk could pass the node by and miss
      // the image.
      EXPECT_TRUE(TKZOctreeGrid::Fits(*image.octreeNode, image.boundingSphere.centre)) << c.radius;
    }
    // A tiny query at the centre finds each image once, including those in the big node, which
    // belongs to no cell.
    EXPECT_EQ(SphereHits(octree, {{200.0f, 100.0f, 300.0f}, 0.5f}).size(), 1u) << c.radius;
    octree.RemoveImage(&image);
    EXPECT_EQ(octree.GetGrid().GetNodesInUse(), 0) << "the chain is pruned";
  }
}

TEST_F(ImageOctreeTest, ASphereQueryInOneCellFindsAnImageOfTheNeighbour) {
  // The image's centre is in cell 1; the query's own box lies in cell 0.
  TestImage neighbour({128.2f, 10.0f, 10.0f}, 3.0f);
  octree.InsertImage(&neighbour);
  // Climbs from the image's node to the top of its chain, which has to be the cell at index 1 and
  // not the one the query lies in.
  ASSERT_EQ(octree.GetGrid().GetCell(1, 0, 0), [&] {
    TKZOctreeNode* n = neighbour.octreeNode;
    while (n->parent) n = n->parent;
    return n;
  }());
  // The image reaches down to 128.2 - 3 = 125.2 and the query up to 126, so they overlap across
  // the cell border. The walk therefore has to look at neighbouring cells as well.
  const auto hits = SphereHits(octree, {{124.0f, 10.0f, 10.0f}, 2.0f});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], &neighbour);
  // Here the centres are 8.2 apart while the radii add up to only 5.
  EXPECT_TRUE(SphereHits(octree, {{120.0f, 10.0f, 10.0f}, 2.0f}).empty()) << "out of reach";
  octree.RemoveImage(&neighbour);
}

TEST_F(ImageOctreeTest, RemovingTheLastImageOfADeepNodePrunesUpToAKeptNode) {
  TestImage deep({300.0f, 40.0f, 300.0f}, 1.0f);
  TestImage kept({300.0f, 40.0f, 300.0f}, 8.0f);  // depth 2 on the same chain
  octree.InsertImage(&deep);
  octree.InsertImage(&kept);
  ASSERT_EQ(deep.octreeNode->depth, 5);
  ASSERT_EQ(kept.octreeNode->depth, 2);
  // The chain runs from depth 0 to depth 5, but the cell at depth 0 is not counted, which leaves
  // depths 1 to 5.
  EXPECT_EQ(octree.GetGrid().GetNodesInUse(), 5);
  TKZOctreeNode* keptNode = kept.octreeNode;
  octree.RemoveImage(&deep);
  EXPECT_EQ(deep.octreeNode, nullptr);
  // Pruning climbs from the emptied node and stops at depth 2, which still holds an image: 5 - 3 =
  // 2.
  EXPECT_EQ(octree.GetGrid().GetNodesInUse(), 2) << "depths 3 to 5 went back to the pool";
  EXPECT_EQ(keptNode->childCount, 0);

  // A pinned node stays even when it empties.
  octree.InsertImage(&deep);
  TKZOctreeNode* depth4 = deep.octreeNode->parent;
  // A pin keeps a node alive without an image in it, which is what a walk relies on while it
  // stands in the node.
  ++depth4->pinCount;
  octree.RemoveImage(&deep);
  // Only depth 5 is given back, so depths 1 to 4 remain.
  EXPECT_EQ(octree.GetGrid().GetNodesInUse(), 4) << "pruning stops at the pinned node";
  --depth4->pinCount;
  // Lowering the pin count frees nothing by itself; the node has to be offered for pruning, and
  // then depths 4 and 3 go.
  octree.GetGrid().PruneIfEmpty(depth4);
  EXPECT_EQ(octree.GetGrid().GetNodesInUse(), 2);
  octree.RemoveImage(&kept);
  EXPECT_EQ(octree.GetGrid().GetNodesInUse(), 0);
}

TEST_F(ImageOctreeTest, OutsideImagesAreNeverWalkedAndMovesFollowTheSphere) {
  TestImage unplaced({kOctreeInf, kOctreeInf, kOctreeInf}, 1.0f);
  TestImage offGrid({-500.0f, 10.0f, 10.0f}, 1.0f);
  // A comparison with NaN is false, so the grid test has to ask whether the centre is inside and
  // not whether it is outside.
  TestImage nan({std::nanf(""), 0.0f, 0.0f}, 1.0f);
  for (TestImage* image : {&unplaced, &offGrid, &nan}) {
    octree.InsertImage(image);
    EXPECT_EQ(image->octreeNode, octree.GetGrid().GetOutsideNode());
  }
  // The query sits exactly on the image that is off the grid, so the empty answer comes from
  // skipping the outside node and not from distance.
  EXPECT_TRUE(SphereHits(octree, {{-500.0f, 10.0f, 10.0f}, 5.0f}).empty());

  // Moving into the grid files it there; moving inside the core keeps the node.
  offGrid.boundingSphere.centre = {500.0f, 10.0f, 500.0f};
  // The octree does not watch the sphere: it is changed first, and this call then files the image
  // again.
  octree.MoveImage(&offGrid);
  ASSERT_NE(offGrid.octreeNode, octree.GetGrid().GetOutsideNode());
  TKZOctreeNode* node = offGrid.octreeNode;
  // A step of 0.1 leaves the centre within the node's core, so the image keeps its node and the
  // lists are not touched.
  offGrid.boundingSphere.centre.x += 0.1f;
  octree.MoveImage(&offGrid);
  EXPECT_EQ(offGrid.octreeNode, node);
  EXPECT_EQ(SphereHits(octree, {{500.0f, 10.0f, 500.0f}, 1.0f}).size(), 1u);
  for (TestImage* image : {&unplaced, &offGrid, &nan}) octree.RemoveImage(image);
  EXPECT_EQ(octree.GetGrid().GetNodesInUse(), 0);
}

TEST_F(ImageOctreeTest, PickRayAsksTheImagesOnTheSegmentAndAStopEndsAWalk) {
  struct PickImage : TestImage {
    using TestImage::TestImage;
    // Counts each request and keeps the smaller distance, so the order in which images are asked
    // does not affect the result.
    void PickTest(const TKZPickProbe& probe, TKZPickResult* result) override {
      ++asked;
      const float d = RaySphereDistance(boundingSphere, probe.origin, probe.direction);
      if (d < result->distance) result->distance = d;
    }
    int asked = 0;
  } near({50, 10, 10}, 1.0f), far({80, 10, 10}, 1.0f), aside({50, 60, 10}, 1.0f);
  for (PickImage* image : {&near, &far, &aside}) octree.InsertImage(image);
  TKZPickProbe probe;
  probe.origin = {10, 10, 10};
  probe.direction = {1, 0, 0};
  // An infinite length leaves the ray without an end, so the grid's own bounds have to limit the
  // walk.
  probe.length = kOctreeInf;
  TKZPickResult result;
  EXPECT_TRUE(octree.PickRay(probe, &result));
  // The near image's surface is at 50 - 1 = 49, which is 39 from the origin at 10. The far one
  // would give 69 and loses.
  EXPECT_FLOAT_EQ(result.distance, 39.0f);
  EXPECT_EQ(near.asked, 1);
  EXPECT_EQ(aside.asked, 0) << "off the segment";
  // Turned along z from the same origin, the ray passes none of the three images, and the pick
  // reports false.
  probe.direction = {0, 0, 1};
  TKZPickResult none;
  EXPECT_FALSE(octree.PickRay(probe, &none));

  int calls = 0;
  // The sphere covers all three images, so a single call proves that the stop was obeyed.
  octree.VisitSphere({{60, 10, 10}, 100.0f},
                     [](TKZIOctreeImage*, void* user, bool* stop) {
                       ++*static_cast<int*>(user);
                       *stop = true;
                     },
                     &calls);
  EXPECT_EQ(calls, 1);
  for (PickImage* image : {&near, &far, &aside}) octree.RemoveImage(image);
}

TEST_F(ImageOctreeTest, ACentreLessThanACellBelowTheGridIsOutside) {
  // Three quarters of a cell below the minimum: truncation would give cell 0,
  // whose loose box ends half a cell below it.
  for (TEVector3 centre : {TEVector3{-100.0f, 10.0f, 10.0f}, TEVector3{10.0f, -65.0f, 10.0f},
                           TEVector3{10.0f, 10.0f, -127.0f}}) {
    // Seen in cells these centres lie at about -0.78, -0.51 and -0.99. Rounding down gives index
    // -1, while cutting off the fraction would give 0. Each axis is tried once.
    TestImage image(centre, 1.0f);
    octree.InsertImage(&image);
    EXPECT_EQ(image.octreeNode, octree.GetGrid().GetOutsideNode()) << centre.x << " " << centre.y << " " << centre.z;
    octree.RemoveImage(&image);
  }
  // The minimum corner itself belongs to the grid.
  TestImage edge({0.0f, 0.0f, 0.0f}, 1.0f);
  octree.InsertImage(&edge);
  EXPECT_NE(edge.octreeNode, octree.GetGrid().GetOutsideNode());
  EXPECT_EQ(SphereHits(octree, {{0.0f, 0.0f, 0.0f}, 0.5f}).size(), 1u);
  octree.RemoveImage(&edge);
}

TEST_F(ImageOctreeTest, WalksSurviveCallbacksThatRemoveImages) {
  // Three images in one node, listed c, b, a (each goes to the head). The
  // callback removes and destroys an image: the one visited, or the next.
  struct Walk {
    const char* name;
    bool removeNext;
    std::vector<int> visited;  // indices into {a, b, c}
  };
  // While c is visited, removing the next one takes out b, so the walk must go on with a. A walk
  // that had already saved its next pointer would step into a destroyed image.
  const Walk walks[] = {{"the visited one", false, {2, 1, 0}}, {"the next one", true, {2, 0}}};
  for (const Walk& w : walks) {
    for (int query = 0; query < 3; ++query) {
      struct Ctx {
        TKZIOctree* octree;
        std::vector<TKZIOctreeImage*> images;
        std::vector<int> visited;
        bool removeNext;
        void Visit(TKZIOctreeImage* image) {
          // Looks the image up by its address, which works because the slots of destroyed images
          // have been set to null.
          const int index = static_cast<int>(std::find(images.begin(), images.end(), image) - images.begin());
          visited.push_back(index);
          // New images go to the head of the list, so the one after index 2 is index 1.
          const int at = removeNext ? index - 1 : index;
          // Image a has nothing after it, and a slot may already have been emptied.
          if (at < 0 || at >= 3 || !images[at]) return;
          // A reference to the slot, so that setting it to null below marks the image as destroyed
          // in the vector itself.
          TKZIOctreeImage*& victim = images[at];
          // The octree links the image itself, so it has to be unlinked before it is deleted.
          octree->RemoveImage(victim);
          delete victim;
          victim = nullptr;
        }
      } ctx{&octree, {}, {}, w.removeNext};
      // A pick calls the image rather than a callback, so this type passes the call on to the same
      // Visit that the other two queries use.
      struct PickImage : TestImage {
        PickImage(Ctx* c) : TestImage({300.0f, 40.0f, 300.0f}, 1.0f), ctx(c) {}
        void PickTest(const TKZPickProbe&, TKZPickResult*) override { ctx->Visit(this); }
        Ctx* ctx;
      };
      for (int i = 0; i < 3; ++i) ctx.images.push_back(new PickImage(&ctx));
      for (TKZIOctreeImage* image : ctx.images) octree.InsertImage(image);
      // The expected orders make sense only if all three images share one node list.
      ASSERT_EQ(ctx.images[0]->octreeNode, ctx.images[2]->octreeNode);
      auto visit = [](TKZIOctreeImage* image, void* user, bool*) { static_cast<Ctx*>(user)->Visit(image); };
      if (query == 0) {
        octree.VisitSphere({{300.0f, 40.0f, 300.0f}, 2.0f}, visit, &ctx);
      } else if (query == 1) {
        TREViewFrustum frustum;
        // The eye is 100 units away from the images and looks straight at them, well within the
        // far distance of 200.
        ViewFrustumFromCamera({{300, 40, 400}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, 1.0f, 1.0f, 0.5f, 200.0f}, &frustum);
        octree.VisitFrustum(frustum, visit, &ctx);
      } else {
        TKZPickProbe probe;
        probe.origin = {300.0f, 40.0f, 200.0f};
        probe.direction = {0, 0, 1};
        // The ray starts at z = 200 and ends at 400, past the images at 300.
        probe.length = 200.0f;
        TKZPickResult result;
        octree.PickRay(probe, &result);
      }
      EXPECT_EQ(ctx.visited, w.visited) << w.name << ", query " << query;
      // Clears up the survivors: none when each visited image removed itself, c and a when c
      // removed b.
      for (TKZIOctreeImage* image : ctx.images) {
        if (!image) continue;
        octree.RemoveImage(image);
        delete image;
      }
      EXPECT_EQ(octree.GetGrid().GetNodesInUse(), 0);
    }
  }
}

// --- Entity octree --------------------------------------------------------------

TKZLocalEntity* MakeEntity(std::vector<TERef>& keep, TEVector3 centre, float radius) {
  auto* entity = new TKZLocalEntity;
  keep.emplace_back(entity);
  entity->Release();
  entity->boundingSphere = {centre, radius};
  entity->worldTransform.position = centre;
  return entity;
}

std::set<TKZLocalEntity*> OctreeSet(const TEObjectList& list) {
  std::set<TKZLocalEntity*> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.insert(static_cast<TKZLocalEntity*>(list.GetItem(i)));
  return out;
}

// Leaves the flag alone, so the walk runs to its end. As it fills a set, it cannot show that an
// entity was visited twice.
void Gather(TKZLocalEntity* entity, void* user, bool*) { static_cast<std::set<TKZLocalEntity*>*>(user)->insert(entity); }

class EntityOctreeTest : public ::testing::Test {
 protected:
  // From cells of 64 down to nodes of 4 takes four halvings, and the big node begins at a radius
  // of 32, half a cell.
  void SetUp() override { ASSERT_TRUE(octree.SetupGrid(64, 4, {0, 0, 0}, {512, 256, 512})); }
  void TearDown() override {
    // The vector is declared after the octree and so is destroyed first; without this step
    // entities would be released while still linked in a node. An entity that has already been
    // taken out does no harm here.
    for (TERef& ref : keep) octree.RemoveEntity(static_cast<TKZLocalEntity*>(ref.Get()));
  }
  // Joins the results of four kinds of walk around one point. An empty set proves that none of
  // them found anything, but a hit shows only that at least one did.
  std::set<TKZLocalEntity*> AllWalks(const TEVector3& at) {
    std::set<TKZLocalEntity*> found;
    TKZLocalEntityList list;
    octree.CollectSphere({at, 0.5f}, &list, nullptr);
    // This assigns the whole set, so it has to come before the walks that insert into it.
    found = OctreeSet(list);
    const TKZEOctreeHandler handler{&Gather, &found};
    octree.VisitSphere({at, 0.5f}, handler);
    octree.VisitBox({{at.x - 1, at.y - 1, at.z - 1}, {at.x + 1, at.y + 1, at.z + 1}}, handler);
    octree.VisitCapsule({at, {1, 0, 0}, 0.5f}, handler);
    return found;
  }
  TKZEOctree octree;
  std::vector<TERef> keep;
};

TEST_F(EntityOctreeTest, RadiusOneLivesAtDepthFourAndAGrownEntityMovesToTheBigNode) {
  EXPECT_EQ(octree.GetGrid().GetLevels(), 4);
  TKZLocalEntity* entity = MakeEntity(keep, {100, 20, 100}, 1.0f);
  octree.InsertEntity(entity);
  ASSERT_NE(entity->octreeNode, nullptr);
  EXPECT_EQ(entity->octreeNode->depth, 4);
  // No call to the octree is needed: changing the sphere of a filed entity files it again. A
  // radius of 32 is half a cell and so goes to the big node.
  entity->SetBoundingSphere({{100, 20, 100}, 32.0f});
  EXPECT_EQ(entity->octreeNode, octree.GetBigNode());
  // The big node is not part of the count, so 0 means that the nodes of the old chain have all
  // been returned.
  EXPECT_EQ(octree.GetGrid().GetNodesInUse(), 0) << "the old chain was pruned";
  EXPECT_EQ(AllWalks({100, 20, 100}).count(entity), 1u);
  TREFrustumCameraValues camera = {{100, 20, 150}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, 1.0f, 1.0f, 0.5f, 100.0f};
  TREViewFrustum frustum;
  ViewFrustumFromCamera(camera, &frustum);
  std::set<TKZLocalEntity*> seen;
  octree.VisitFrustum(frustum, {&Gather, &seen});
  EXPECT_EQ(seen.count(entity), 1u);
}

TEST_F(EntityOctreeTest, UnplacedAndOffGridEntitiesAreNeverFound) {
  TKZLocalEntity* unplaced = MakeEntity(keep, {kOctreeInf, kOctreeInf, kOctreeInf}, 1.0f);
  TKZLocalEntity* offGrid = MakeEntity(keep, {-300, 10, 10}, 1.0f);
  octree.InsertEntity(unplaced);
  octree.InsertEntity(offGrid);
  EXPECT_EQ(unplaced->octreeNode, octree.GetOutsideNode());
  EXPECT_EQ(offGrid->octreeNode, octree.GetOutsideNode());
  EXPECT_TRUE(AllWalks({-300, 10, 10}).empty());
}

TEST_F(EntityOctreeTest, QueriesEqualABruteForceScan) {
  // A fixed seed makes each run draw the same numbers, so a failing query number can be looked up
  // again.
  std::mt19937 random(7);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  std::vector<TKZLocalEntity*> entities;
  for (int i = 0; i < 400; ++i) {
    // One entity in ten is large; those from radius 32 up go to the big node, so both paths are
    // covered.
    const float radius = i % 10 == 0 ? uniform(5.0f, 40.0f) : uniform(0.0f, 4.0f);
    entities.push_back(MakeEntity(keep, {uniform(0, 512), uniform(0, 256), uniform(0, 512)}, radius));
    octree.InsertEntity(entities.back());
  }
  // Some move, as they would while the world runs.
  for (int i = 0; i < 100; ++i) {
    TKZLocalEntity* e = entities[static_cast<size_t>(i) * 4];
    // The clamp keeps the moved centre inside the grid, because an entity in the outside node
    // would be missed by the walks but still found by the scan.
    e->SetBoundingSphere({{std::clamp(e->boundingSphere.centre.x + uniform(-20, 20), 0.0f, 511.0f),
                           e->boundingSphere.centre.y, e->boundingSphere.centre.z},
                          e->boundingSphere.radius});
  }
  // The expected set comes from applying the exact test to each entity. Comparing for equality
  // catches both an entity the octree skips and one it reports wrongly.
  auto scan = [&](auto&& test) {
    std::set<TKZLocalEntity*> out;
    for (TKZLocalEntity* e : entities)
      if (test(e->boundingSphere)) out.insert(e);
    return out;
  };
  for (int q = 0; q < 60; ++q) {
    const TRESphere sphere = {{uniform(0, 512), uniform(0, 256), uniform(0, 512)}, uniform(0, 60)};
    TKZLocalEntityList list;
    octree.CollectSphere(sphere, &list, nullptr);
    EXPECT_EQ(OctreeSet(list), scan([&](const TRESphere& s) { return SpheresOverlap(s, sphere); })) << q;

    const TEVector3 lo = {uniform(0, 480), uniform(0, 200), uniform(0, 480)};
    const TREAABox box = {lo, {lo.x + uniform(1, 80), lo.y + uniform(1, 80), lo.z + uniform(1, 80)}};
    std::set<TKZLocalEntity*> boxed;
    octree.VisitBox(box, {&Gather, &boxed});
    EXPECT_EQ(boxed, scan([&](const TRESphere& s) { return SphereIntersectsBox(s, box.minimum, box.maximum); }));

    const TRECapsule capsule = {sphere.centre, {uniform(-30, 30), uniform(-5, 5), uniform(-30, 30)}, uniform(0, 10)};
    std::set<TKZLocalEntity*> capsuled;
    octree.VisitCapsule(capsule, {&Gather, &capsuled});
    EXPECT_EQ(capsuled, scan([&](const TRESphere& s) { return CapsuleIntersectsSphere(capsule, s.centre, s.radius); }));

    // The small y part keeps most directions well away from straight up, where the cross product
    // below would shrink to nothing.
    TEVector3 direction = {uniform(-1, 1), uniform(-0.3f, 0.3f), uniform(-1, 1)};
    NormalizeVector3(&direction);
    TEVector3 up = {0, 1, 0}, side;
    // Side is direction cross up, and up is then recomputed as side cross direction, which gives
    // three axes at right angles to each other.
    side = {direction.y * up.z - direction.z * up.y, direction.z * up.x - direction.x * up.z,
            direction.x * up.y - direction.y * up.x};
    NormalizeVector3(&side);
    up = {side.y * direction.z - side.z * direction.y, side.z * direction.x - side.x * direction.z,
          side.x * direction.y - side.y * direction.x};
    TREViewFrustum frustum;
    ViewFrustumFromCamera({sphere.centre, direction, up, side, uniform(0.3f, 1.5f), 1.5f, 0.2f, uniform(20, 200)},
                          &frustum);
    std::set<TKZLocalEntity*> viewed;
    octree.VisitFrustum(frustum, {&Gather, &viewed});
    EXPECT_EQ(viewed, scan([&](const TRESphere& s) { return ViewFrustumTestSphere(frustum, s.centre, s.radius); }));
  }
}

// Collected entries stand in for the walks of every concentric sphere no
// larger: filtered by the entry test they give each walk's entities in its
// own order (a search's sessions mark in that order).
TEST_F(EntityOctreeTest, CollectedEntriesServeSmallerConcentricSpheresInTheirWalkOrder) {
  std::mt19937 random(13);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  for (int i = 0; i < 600; ++i) {
    const float radius = i % 25 == 0 ? uniform(20.0f, 70.0f) : uniform(0.0f, 3.0f);  // some in the big node
    TKZLocalEntity* e = MakeEntity(keep, {uniform(100, 200), uniform(0, 40), uniform(100, 200)}, radius);
    octree.InsertEntity(e);
    // Moving every fifth entity files some of them again, so the order in a node can differ from
    // the order of creation.
    if (i % 5 == 0) e->SetBoundingSphere({{e->boundingSphere.centre.x + uniform(-8, 8), 10.0f, 150.0f}, radius});
  }
  // Keeps the visits in a vector, because here the order matters as much as the membership.
  auto walk = [&](const TRESphere& sphere) {
    std::vector<TKZLocalEntity*> out;
    octree.VisitSphere(sphere, {[](TKZLocalEntity* e, void* user, bool*) {
                                  static_cast<std::vector<TKZLocalEntity*>*>(user)->push_back(e);
                                },
                                &out});
    return out;
  };
  for (int q = 0; q < 40; ++q) {
    const TRESphere wide = {{uniform(90, 210), uniform(0, 40), uniform(90, 210)}, uniform(0, 40)};
    // Starts with one dummy entry. If the call cleared the vector first, the erase below would
    // drop a real entry and the comparison would fail.
    std::vector<TKZEOctreeEntry> entries = {TKZEOctreeEntry{{0, 0, 0}, 0.0f, nullptr}};  // appended to
    octree.CollectSphereEntries(wide, &entries);
    entries.erase(entries.begin());
    // The shares run from the full sphere down to a radius of 0, where only entities that reach
    // the centre point remain.
    for (const float share : {1.0f, 0.6f, 0.25f, 0.0f}) {
      const TRESphere narrow = {wide.centre, wide.radius * share};
      std::vector<TKZLocalEntity*> filtered;
      for (const TKZEOctreeEntry& entry : entries)
        if (TKZEOctree::EntryMeetsSphere(entry, narrow)) filtered.push_back(entry.entity);
      // Vectors compare item by item, so the filtered entries must match the walk in order and
      // without duplicates.
      EXPECT_EQ(filtered, walk(narrow)) << q << " share " << share;
    }
    for (const TKZEOctreeEntry& entry : entries) {
      // An entry carries its own copy of the sphere, which lets the filter run without touching
      // the entity.
      EXPECT_EQ(entry.centre.x, entry.entity->boundingSphere.centre.x) << "the filed sphere";
      EXPECT_EQ(entry.radius, entry.entity->boundingSphere.radius);
    }
  }
}

TEST_F(EntityOctreeTest, PairVisitCallsOnlyForEntitiesInExactlyOneSphere) {
  TKZLocalEntity* inA = MakeEntity(keep, {100, 10, 100}, 1.0f);
  TKZLocalEntity* inBoth = MakeEntity(keep, {110, 10, 100}, 1.0f);
  TKZLocalEntity* inB = MakeEntity(keep, {120, 10, 100}, 1.0f);
  for (TKZLocalEntity* e : {inA, inBoth, inB}) octree.InsertEntity(e);
  std::set<TKZLocalEntity*> found;
  // Sphere a covers x from 95 to 111 and b from 109 to 125. The entity at 110 is 7 from both
  // centres, within 8 + 1, while the others are 3 from one and 17 from the other.
  const TRESphere a = {{103, 10, 100}, 8.0f}, b = {{117, 10, 100}, 8.0f};
  // Between two equal spheres nothing can be in one and outside the other, so even the entities
  // inside are not reported.
  octree.VisitSpherePair(a, a, {&Gather, &found});
  EXPECT_TRUE(found.empty()) << "two equal spheres";
  octree.VisitSpherePair(a, b, {&Gather, &found});
  EXPECT_EQ(found, (std::set<TKZLocalEntity*>{inA, inB}));
}

TEST_F(EntityOctreeTest, CollectSphereLeavesOutTheExcludedAndHoldsTheOthers) {
  TKZLocalEntity* self = MakeEntity(keep, {200, 10, 200}, 1.0f);
  TKZLocalEntity* other = MakeEntity(keep, {201, 10, 200}, 1.0f);
  octree.InsertEntity(self);
  octree.InsertEntity(other);
  TKZLocalEntityList list;
  list.Add(self);  // emptied first
  octree.CollectSphere({{200, 10, 200}, 3.0f}, &list, self);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetItem(0), other);
  // One reference belongs to the fixture's vector and one to the list. The excluded entity is back
  // at 1, so the list gave up its old reference when it was emptied.
  EXPECT_EQ(other->GetRefCount(), 2) << "the list holds a reference";
  EXPECT_EQ(self->GetRefCount(), 1);

  // A removed entity leaves its node; removing it again changes nothing.
  octree.RemoveEntity(other);
  EXPECT_EQ(other->octreeNode, nullptr);
  octree.RemoveEntity(other);
  octree.CollectSphere({{200, 10, 200}, 3.0f}, &list, self);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(EntityOctreeTest, ACentreLessThanACellBelowTheGridIsOutside) {
  // In cells this is -50 / 64 = -0.78. Cutting off the fraction would file the entity in cell 0,
  // whose loose box ends at -32 and does not contain it.
  TKZLocalEntity* below = MakeEntity(keep, {-50, 10, 10}, 1.0f);  // three quarters of a cell
  octree.InsertEntity(below);
  EXPECT_EQ(below->octreeNode, octree.GetOutsideNode());
  EXPECT_TRUE(AllWalks({-50, 10, 10}).empty());
}

TEST_F(EntityOctreeTest, WalksSurviveCallbacksThatRemoveEntities) {
  // Three entities in one node; the callback takes the visited one out of the
  // octree, or the one after it.
  struct Ctx {
    TKZEOctree* octree;
    // Taking an entity out of the octree does not destroy it here, since the fixture's vector
    // still owns it.
    std::vector<TKZLocalEntity*> entities;
    std::vector<int> visited;
    bool removeNext = false;
  };
  auto visit = [](TKZLocalEntity* entity, void* user, bool*) {
    Ctx& ctx = *static_cast<Ctx*>(user);
    const int index = static_cast<int>(std::find(ctx.entities.begin(), ctx.entities.end(), entity) - ctx.entities.begin());
    ctx.visited.push_back(index);
    // Entities are listed in the order they were inserted, so the next one is index + 1, the
    // opposite of the image octree.
    const int victim = ctx.removeNext ? index + 1 : index;
    if (victim < 3) ctx.octree->RemoveEntity(ctx.entities[victim]);
  };
  TREViewFrustum frustum;
  ViewFrustumFromCamera({{100, 20, 200}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, 1.0f, 1.0f, 0.5f, 200.0f}, &frustum);
  const std::function<void(const TKZEOctreeHandler&)> walks[] = {
      [&](const TKZEOctreeHandler& h) { octree.VisitSphere({{100, 20, 100}, 2.0f}, h); },
      [&](const TKZEOctreeHandler& h) { octree.VisitBox({{99, 19, 99}, {101, 21, 101}}, h); },
      [&](const TKZEOctreeHandler& h) { octree.VisitCapsule({{100, 20, 100}, {1, 0, 0}, 0.5f}, h); },
      [&](const TKZEOctreeHandler& h) { octree.VisitFrustum(frustum, h); },
      [&](const TKZEOctreeHandler& h) { octree.VisitSpherePair({{100, 20, 100}, 2.0f}, {{300, 20, 300}, 2.0f}, h); },
  };
  for (bool removeNext : {false, true}) {
    for (size_t w = 0; w < std::size(walks); ++w) {
      Ctx ctx{&octree, {}, {}, removeNext};
      const int32_t nodesBefore = octree.GetGrid().GetNodesInUse();
      for (int i = 0; i < 3; ++i) {
        ctx.entities.push_back(MakeEntity(keep, {100, 20, 100}, 1.0f));
        octree.InsertEntity(ctx.entities.back());
      }
      ASSERT_EQ(ctx.entities[0]->octreeNode, ctx.entities[2]->octreeNode);
      walks[w]({visit, &ctx});
      // When 0 removes 1, the walk continues with 2, whose own next would be index 3 and is
      // ignored.
      const std::vector<int> expected = removeNext ? std::vector<int>{0, 2} : std::vector<int>{0, 1, 2};
      EXPECT_EQ(ctx.visited, expected) << "walk " << w << (removeNext ? ", removing the next" : ", removing the visited");
      // Emptied while pinned by the walk, the node goes back to the pool
      // when the walk leaves it.
      if (!removeNext) {
        EXPECT_EQ(octree.GetGrid().GetNodesInUse(), nodesBefore) << "walk " << w;
      }
      // Leaves the octree empty for the next round; entities that are already out are not
      // affected.
      for (TKZLocalEntity* entity : ctx.entities) octree.RemoveEntity(entity);
    }
  }
}

TEST_F(EntityOctreeTest, StopsEndTheirWalkAsEachWalkSays) {
  // Two in the big node, two in cells.
  for (float x : {100.0f, 102.0f}) octree.InsertEntity(MakeEntity(keep, {x, 10, 100}, 40.0f));
  for (float x : {100.0f, 300.0f}) octree.InsertEntity(MakeEntity(keep, {x, 10, 100}, 1.0f));
  struct Count {
    int calls = 0;
  } count;
  // The flag works the other way round from the image octree's: here a callback sets it to false
  // to stop.
  auto stopAtOnce = [](TKZLocalEntity*, void* user, bool* carryOn) {
    ++static_cast<Count*>(user)->calls;
    *carryOn = false;
  };
  octree.VisitBox({{0, 0, 0}, {512, 256, 512}}, {stopAtOnce, &count});
  // One call comes from the big node and one from the first cell with an entity; the second cell
  // is never reached.
  EXPECT_EQ(count.calls, 2) << "the big node's stop ends the big node, the first cell's the walk";
  count.calls = 0;
  TREViewFrustum frustum;
  // A wide view from z = 600 back over the grid, so that both cells and the big node are walked.
  ViewFrustumFromCamera({{200, 10, 600}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, 2.5f, 1.0f, 0.5f, 1000.0f}, &frustum);
  octree.VisitFrustum(frustum, {stopAtOnce, &count});
  // One call for the big node and one for each of the two cell nodes: the stop skips the rest of a
  // node's list but not the nodes after it.
  EXPECT_EQ(count.calls, 3) << "a stop ends the entries of its node only";
}

}  // namespace
