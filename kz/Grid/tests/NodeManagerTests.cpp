// The node manager: node geometry and its failures, the nearest-node and
// cylinder searches, the entity-field entries with deferred updates, the
// ray cast's filter, the node line walker and the steep walk-plane test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeFilter.h"
#include "kz/Grid/KZTerrainField.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/World/KZWorld.h"
#include "kz/Grid/tests/TerrainGround.h"
#include "render/Models/REColliderResource.h"

namespace {

using groundtest::TerrainGround;

// Failed lookups and missed rays leave this in their output; as a ray length it means unbounded.
constexpr float kNodeManagerInf = __builtin_huge_valf();

// An entity whose only difference is its answer to RefreshNodesOnGridRemoval. Answering true makes
// it close the cells it covers; answering false leaves it registered without any effect on them.
class Blocker : public TKZEntity {
 public:
  explicit Blocker(bool blocks) : blocks_(blocks) {}
  bool RefreshNodesOnGridRemoval() override { return blocks_; }
  void OnGridChanged() override { ++changes; }
  int32_t changes = 0;

 private:
  bool blocks_;
};

// Counts the entries by following the entity's own chain. An entry stands for one field, not one
// node, so several nodes in a field add only one.
int32_t ChainLength(const TKZEntity& entity) {
  int32_t n = 0;
  for (auto* e = static_cast<const TKZEntityFieldEntry*>(entity.gridFieldEntries); e; e = e->nextOfEntity) ++n;
  return n;
}

TEST(NodeManager, NodesOffTheMapOrWithoutALayerFail) {
  TerrainGround ground(32);  // 8 x 8 fields, 64 x 64 nodes
  const TKZNodeManager& nodes = ground.nodes;
  // Starts away from infinity, so the check below proves that the failing call wrote to it.
  TEVector3 up{1, 1, 1};
  EXPECT_FALSE(nodes.IsValidNode({3, 3, -1}));
  EXPECT_EQ(-1, nodes.GetNodeUpVector({3, 3, -1}, &up));
  EXPECT_EQ(kNodeManagerInf, up.x);
  EXPECT_EQ(0, nodes.GetNodeUpVector({3, 3, 127}, &up));
  EXPECT_EQ(1.0f, up.y);
  EXPECT_EQ(-1, nodes.GetNodeUpVector({3, 3, 200}, &up)) << "no such plane";

  TEVector3 p;
  float y;
  ASSERT_TRUE(nodes.IsValidNode({63, 63, 127}));
  // One node past each far edge and one before the near edge; 63 is the last valid index on both
  // axes.
  for (const TKZNode& off : {TKZNode{64, 5, 127}, TKZNode{5, 64, 127}, TKZNode{-1, 5, 127}}) {
    EXPECT_FALSE(nodes.IsValidNode(off));
    EXPECT_EQ(-1, nodes.GetNodePosition(off, &p));
    EXPECT_EQ(-1, nodes.GetNodeHeight(off, &y));
    EXPECT_EQ(-1, nodes.GetNodeLocalPosition(off, &p));
    EXPECT_EQ(nullptr, nodes.GetFieldOfNodeChecked(off));
  }
  EXPECT_EQ(nullptr, nodes.GetFieldOfNode({64, 5, 127})) << "the terrain array is not read past its end";
  // The flat ground lies at 0, so raising 5 to the node's height changes nothing, and the failing
  // call leaves it alone too.
  float h = 5.0f;
  EXPECT_EQ(-1, nodes.RaiseToNodeHeight({1, 1, -1}, &h));
  EXPECT_EQ(0, nodes.RaiseToNodeHeight({1, 1, 127}, &h));
  EXPECT_EQ(5.0f, h) << "the larger stays";
}

TEST(NodeManager, NearestNodeSearchHonoursTheHeightWindowAndTheFilter) {
  TerrainGround ground(32);
  TKZNodeSphereQuery query;
  InitNodeSphereQuery(&query);
  // Nodes are 0.5 m wide with centres at (index + 0.5) * 0.5. Node 8 is centred at 4.25 m and so
  // is nearest to 4.3 m.
  query.point = {4.3f, 0.0f, 4.3f};
  query.radius = 1.0f;
  TKZNode node;
  ASSERT_EQ(0, ground.nodes.SearchNearestNode(query, &node));
  EXPECT_EQ((TKZNode{8, 8, 127}), node);
  query.highestY = 0.0f;  // exactly the nodes' height: refused
  EXPECT_EQ(-1, ground.nodes.SearchNearestNode(query, &node));
  // A failed search resets the output node, so the result of the earlier call does not linger.
  EXPECT_EQ(TKZNode{}, node);
  query.highestY = 0.01f;
  // The lower bound is exclusive like the upper one: a node at exactly 0 needs a window such as
  // -0.01 .. 0.01.
  query.lowestY = 0.0f;
  EXPECT_EQ(-1, ground.nodes.SearchNearestNode(query, &node));
  query.lowestY = -0.01f;
  EXPECT_EQ(0, ground.nodes.SearchNearestNode(query, &node));
  // The accept callback picks among the candidates.
  query.accept = [](const TKZNode& n, const TEVector3&, void*) { return n.x == 9; };
  // Node 9 is centred at 4.75 m, 0.45 m from the point in x. It is farther than node 8 but inside
  // the radius, so it wins once the callback turns the others down.
  ASSERT_EQ(0, ground.nodes.SearchNearestNode(query, &node));
  EXPECT_EQ(9, node.x);
  // A filter's negative begin code aborts FindNearestNode.
  class Refusing : public TKZGenericNodeFilter {
   public:
    int32_t BeginSearch() override { return -7; }
  };
  query.filter.Adopt(new Refusing);
  // The code comes back unchanged rather than as the usual -1, so a caller can tell a refusing
  // filter from an empty search.
  EXPECT_EQ(-7, ground.nodes.FindNearestNode(query, &node));
}

TEST(NodeManager, CylinderWithANegativeHeightKeepsOnlyExactHeights) {
  TerrainGround ground(32);
  ground.Raise(6, 4, 6, 6, 1.0f);  // nodes near x = 6 m rise
  TKZNodeList list;
  TKZNode nearest;
  // With a height below zero the cylinder has no extent, and only nodes level with its base at y =
  // 0 are taken. The raised ones within the radius drop out.
  ground.nodes.FindNodesInCylinder({5.0f, 0.0f, 5.0f}, 1.5f, -2.0f, &nearest, &list);
  ASSERT_GT(list.GetCount(), 0);
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    float y;
    ASSERT_EQ(0, ground.nodes.GetNodeHeight(list[i], &y));
    EXPECT_EQ(0.0f, y);
  }
  // Starting from -1 makes a failed height lookup show up as a mismatch instead of passing as 0.
  EXPECT_EQ(0.0f, [&] {
    float y = -1.0f;
    ground.nodes.GetNodeHeight(nearest, &y);
    return y;
  }());
  const int32_t flat = list.GetCount();
  // The same circle with 4 m of height also takes the raised nodes. The nearest node is optional
  // and may be null.
  ground.nodes.FindNodesInCylinder({5.0f, 0.0f, 5.0f}, 1.5f, 4.0f, nullptr, &list);
  EXPECT_GT(list.GetCount(), flat) << "the list is reset and refilled";
}

// The sphere named by a vector and the placed pick shape take the nodes
// inside them from every store the filter allows.
TEST(NodeManager, SphereOfAVectorAndPickShapesCollectTheNodesInside) {
  TerrainGround ground(32);
  TKZNodeList byVector, byRadius;
  // The vector's length is the radius: sqrt(1.2 * 1.2 + 0.9 * 0.9) = sqrt(2.25) = 1.5. Its
  // direction plays no part.
  ground.nodes.CollectNodesInSphereOf(TKZNodeSphereOf{{0.0f, 1.2f, 0.9f}, {8.0f, 0.0f, 8.0f}}, &byVector, nullptr);
  ground.nodes.CollectNodesInRadius({8.0f, 0.0f, 8.0f}, 1.5f, &byRadius, nullptr);
  ASSERT_GT(byRadius.GetCount(), 0);
  ASSERT_EQ(byRadius.GetCount(), byVector.GetCount()) << "radius = the vector's length";
  // Comparing by index also requires both calls to list the nodes in the same order.
  for (int32_t i = 0; i < byRadius.GetCount(); ++i) EXPECT_EQ(byRadius[i], byVector[i]);

  TERef collider;
  collider.Adopt(new TREColliderResource);
  TREOrientedBox box{};
  box.axes[0] = {1.0f, 0.0f, 0.0f};
  box.axes[1] = {0.0f, 1.0f, 0.0f};
  box.axes[2] = {0.0f, 0.0f, 1.0f};
  // Extents are half sizes. Placed at (10, 0, 6) the box spans x 9.5 .. 10.5 and z 5.5 .. 6.5,
  // which holds the centres 9.75 and 10.25 of nodes 19 and 20 in x, and 5.75 and 6.25 of nodes 11
  // and 12 in z.
  box.extents[0] = 0.5f;  // 1 m x 1 m: four nodes once placed at (10, 0, 6)
  box.extents[1] = 1.0f;
  box.extents[2] = 0.5f;
  collider.As<TREColliderResource>()->SetBoxes(&box, 1);
  TKZNodePickShape shape;
  shape.shape = collider.As<TREColliderResource>();
  MatrixFromTranslation(&shape.placement, {10.0f, 0.0f, 6.0f});
  TKZNodeList inside;
  ground.nodes.CollectNodesInShape(shape, &inside, nullptr);
  ASSERT_EQ(4, inside.GetCount());
  for (int32_t i = 0; i < inside.GetCount(); ++i) {
    EXPECT_TRUE(inside[i].x == 19 || inside[i].x == 20);
    EXPECT_TRUE(inside[i].z == 11 || inside[i].z == 12);
    EXPECT_EQ(127, inside[i].layer);
  }
  // Scale acts on the shape about its placement: x now spans 9 .. 11 and holds four node centres,
  // and so does z, hence 4 x 4 = 16.
  shape.scale = 2.0f;
  TKZNodeList scaled;
  ground.nodes.CollectNodesInShape(shape, &scaled, nullptr);
  EXPECT_EQ(16, scaled.GetCount()) << "twice the size: 2 m x 2 m";
  TERef noTerrain;
  noTerrain.Adopt(new TKZWalkPlaneNodeFilter);
  // Every node found so far lies on the terrain layer, so switching terrain off must leave the
  // list empty.
  noTerrain.As<TKZWalkPlaneNodeFilter>()->allowTerrain = 0;
  TKZNodeList filtered;
  ground.nodes.CollectNodesInShape(shape, &filtered, noTerrain.As<TKZWalkPlaneNodeFilter>());
  EXPECT_EQ(0, filtered.GetCount());
}

TEST(NodeManager, EntityFieldEntriesAndDeferredUpdates) {
  TerrainGround ground(32);
  TKZNodeManager& nodes = ground.nodes;
  TKZMoveSystem& moves = *nodes.GetMoveSystem();
  Blocker blocker(true), passer(false);
  TKZNodeList two;
  two.Add({8, 8, 127});
  two.Add({9, 8, 127});
  two.Add({64, 8, 127});  // off the map: not registered

  // Two nodes of one field make one entry with two bits.
  nodes.BeginDeferredUpdate();
  nodes.BeginDeferredUpdate();
  // The result counts the nodes registered, 2 of the 3 listed.
  EXPECT_EQ(2, nodes.AddEntityFields(&blocker, two));
  EXPECT_EQ(1, ChainLength(blocker));
  // A field is 8 x 8 nodes, so nodes 8 and 9 both fall in field 1 along x and share this one.
  TKZField* field = nodes.GetFieldOfNode({8, 8, 127});
  EXPECT_EQ(1, field->updateQueued);
  nodes.EndDeferredUpdate();
  // Updates wait for as many ends as there were begins. After the first end the cells still show
  // their old state.
  EXPECT_TRUE(moves.IsCellOpen({8, 8, 127})) << "nested: not flushed yet";
  nodes.EndDeferredUpdate();
  EXPECT_FALSE(moves.IsCellOpen({8, 8, 127})) << "the outermost end flushes";
  EXPECT_FALSE(moves.IsCellOpen({9, 8, 127}));
  EXPECT_TRUE(moves.IsCellOpen({10, 8, 127}));
  EXPECT_EQ(0, field->updateQueued);

  // A non-blocking entity is registered but queues nothing.
  nodes.BeginDeferredUpdate();
  EXPECT_EQ(2, nodes.AddEntityFields(&passer, two));
  // The flag was cleared by the flush above, so a nonzero value here could only come from adding
  // this entity.
  EXPECT_EQ(0, field->updateQueued);
  nodes.EndDeferredUpdate();

  TKZEntityList at;
  nodes.GetEntitiesAtNode({9, 8, 127}, &at);
  // Both entities are reported, as registration does not depend on blocking.
  EXPECT_EQ(2, at.GetCount());
  TKZNodeList mine;
  nodes.GetEntityNodes(&blocker, &mine);
  EXPECT_EQ(2, mine.GetCount());
  // Each entity once, however many of its nodes are listed; nodes off the
  // map find no field.
  TKZEntityList on;
  TKZNodeList asked;
  asked.Add({8, 8, 127});
  asked.Add({9, 8, 127});
  asked.Add({-8, 8, 127});
  asked.Add({1 << 20, 8, 127});
  nodes.CollectEntitiesOnNodes(asked, &on);
  EXPECT_EQ(2, on.GetCount());
  // The 0x08 flag has to be clear on return, even though the blocker is met at two of the listed
  // nodes.
  EXPECT_EQ(0u, blocker.flags & 0x08) << "the marks are cleared";

  // The passer goes first, to show that removing one entity from a shared field does not open
  // cells another still closes.
  nodes.RemoveEntityFields(&passer);
  EXPECT_EQ(nullptr, passer.gridFieldEntries);
  EXPECT_FALSE(moves.IsCellOpen({8, 8, 127})) << "still covered by the blocker";
  nodes.RemoveEntityFields(&blocker);
  EXPECT_EQ(nullptr, field->entityFields);
  // No deferral is active here, so the removal reaches the cells before the call returns.
  EXPECT_TRUE(moves.IsCellOpen({8, 8, 127})) << "uncovered";
  EXPECT_EQ(1, nodes.GetEntryBufferCount()) << "entries are recycled";
}

TEST(NodeManager, ARayFilterForbiddingEveryKindFindsNothing) {
  TerrainGround ground(32);
  TERef filter;
  filter.Adopt(new TKZWalkPlaneNodeFilter);
  auto* f = filter.As<TKZWalkPlaneNodeFilter>();
  TKZNodeRayQuery query;
  // The query refers to this same filter object, so the flags changed further down take effect
  // without setting the query up again.
  InitNodeRayQuery(&query, {5.0f, 5.0f, 5.0f}, {0.0f, -1.0f, 0.0f}, 20.0f, f);
  TKZNodeRayHit hit;
  EXPECT_TRUE(ground.nodes.RayCastNodes(query, &hit));
  f->allowTerrain = f->allowBlockFields = f->allowWalkPlanes = 0;
  // Preset to a finite value, so the check proves that a miss writes infinity instead of leaving
  // the old distance.
  hit.distance = 1.0f;
  EXPECT_FALSE(ground.nodes.RayCastNodes(query, &hit));
  EXPECT_EQ(kNodeManagerInf, hit.distance);
  EXPECT_EQ(TKZNode{}, hit.node);
}

// A bundle of rays gives each ray what its own RayCastNodes gives, over
// terrain, a block field (under some rays of a bundle, only near a bundle,
// or far off), a walk plane, with filters switching kinds off, an excluded
// owner, unbounded and negative lengths and origins off the map or not a
// number.
TEST(NodeManager, ARayBundleGivesEachRayItsOwnCast) {
  TERef worldRef;
  worldRef.Adopt(new TKZWorld);
  auto& world = *worldRef.As<TKZWorld>();
  TKZNodeManager& nodes = world.GetNodeManagerObject();
  TKZTerrainData data;
  TKZTerrainCreateRecord size;
  size.width = size.depth = 64;
  data.Create(size);
  // Uneven ground, 0.5 to 1.5 m high, makes neighbouring rays hit at different distances. Sample
  // (1, 1) gives 10 % 11 = 10 and so 1.5 m. A bundle that mixed up its rays would not match.
  for (int32_t z = 0; z < 64; ++z)
    for (int32_t x = 0; x < 64; ++x) data.SetSample(x, z, 0.5f + 0.1f * static_cast<float>((x * 7 + z * 3) % 11), true);
  TKZTerrain terrain;
  terrain.Bind(&data);
  nodes.SetTerrain(&terrain);
  // Block fields reach past the 64 m of terrain.
  nodes.SetNodeSize(512, 512);
  // 512 nodes at 8 to a field make 64 fields a side, so this has to agree with the node size set
  // before.
  nodes.Init(64, 64);
  nodes.UpdateAllTerrainLinks();
  // A block field 2 m high over x and z 160 .. 164 m, two roots of the
  // block fields' tree from the terrain.
  TERef owner;
  TECreateObject<TKZEntity>(owner);
  owner.As<TKZEntity>()->id = 77;
  // Two bytes a cell, the height and then the flags, for the 64 cells of one field.
  uint8_t cells[128] = {};
  for (int32_t cell = 0; cell < 64; ++cell) {
    cells[2 * cell] = 170;
    cells[2 * cell + 1] = kBlockCellPresent | kBlockCellOpen;
  }
  // Field 40 starts at node 320, which is 160 m, and is 4 m wide.
  ASSERT_EQ(0, nodes.GetBlockFields()->SetBlockFieldCells({40, 40, 0}, owner.As<TKZEntity>(), cells));
  // A walk plane 3 m high over x and z 38 .. 42 m.
  TERef planeRef;
  planeRef.Adopt(new TKZDynamicWalkPlane);
  auto* plane = planeRef.As<TKZDynamicWalkPlane>();
  plane->layerId = 200;
  // These are the plane's own node indices, with 260 at its placement: 256 lies 4 * 0.5 = 2 m
  // before it, at 38 m.
  for (int32_t z = 256; z < 264; ++z)
    for (int32_t x = 256; x < 264; ++x) plane->SetNodeHeight(x, z, 0.0f);
  plane->SetPlacement({40.0f, 3.0f, 40.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_EQ(0, world.GetDynamicWalkPlanes().AddPlane(plane));

  TERef filterRef;
  filterRef.Adopt(new TKZWalkPlaneNodeFilter);
  auto* filter = filterRef.As<TKZWalkPlaneNodeFilter>();
  const TKZFOctree& octree = nodes.GetBlockFields()->GetOctree();
  const TEVector3 down = {0.0f, -1.0f, 0.0f};
  // The flag is what the octree's coarse test should answer for the bundle. It may be true where
  // no ray hits a block, as in the second row.
  const struct {
    TEVector3 centre;
    bool blocksMayBeMet;
  } bundles[] = {
      {{161.5f, 10.0f, 162.0f}, true},  // partly over the block field
      {{167.0f, 10.0f, 162.0f}, true},  // beside it, under the same roots
      {{50.0f, 10.0f, 50.0f}, false},  // terrain alone
      {{40.0f, 10.0f, 40.0f}, false},  // the walk plane
      {{-3.0f, 10.0f, 5.0f}, false},   // partly off the map
  };
  int32_t layerHits[3] = {};  // blocks, terrain, plane
  for (const auto& bundle : bundles)
    for (int32_t variant = 0; variant < 6; ++variant) {
      // A 3 x 3 square of origins 1.5 m apart. For k = 5, k / 3 - 1 is 0 and k % 3 - 1 is 1, so
      // that ray starts 1.5 m further in z.
      TEVector3 origins[9];
      for (int32_t k = 0; k < 9; ++k)
        origins[k] = {bundle.centre.x + 1.5f * static_cast<float>(k / 3 - 1), bundle.centre.y,
                      bundle.centre.z + 1.5f * static_cast<float>(k % 3 - 1)};
      // Variant 1 turns block fields off, 2 terrain off, 3 has no length limit, 4 a negative
      // length, and 5 excludes the block field's owner. The filter is passed for 1 and 2 only; the
      // others cast without one.
      filter->allowBlockFields = variant != 1;
      filter->allowTerrain = variant != 2;
      const float length = variant == 3 ? kNodeManagerInf : (variant == 4 ? -1.0f : 20.0f);
      TKZNodeRayQuery query;
      InitNodeRayQuery(&query, {0.0f, 0.0f, 0.0f}, down, length, variant == 1 || variant == 2 ? filter : nullptr);
      if (variant == 5) query.excludedEntities.push_back(77);
      // The coarse test sees only origins, direction and length. Filters and excluded owners do
      // not change its answer, while a negative length makes it false for every bundle.
      EXPECT_EQ(bundle.blocksMayBeMet && variant != 4, octree.MayVisitRays(origins, 9, down, length))
          << bundle.centre.x << " variant " << variant;
      TKZNodeRayHit hits[9];
      int32_t expectedHits = 0;
      // The query's own origin is not used here; the rays start from the array. The loop below
      // then sets it for each single cast.
      const int32_t count = nodes.RayCastNodesFrom(query, origins, 9, hits);
      for (int32_t k = 0; k < 9; ++k) {
        query.origin = origins[k];
        TKZNodeRayHit expected;
        expected.distance = 1.0f;  // overwritten
        if (nodes.RayCastNodes(query, &expected)) ++expectedHits;
        // Compares bytes, so distances must be identical and not merely close.
        EXPECT_EQ(0, std::memcmp(&expected, &hits[k], sizeof expected))
            << bundle.centre.x << " variant " << variant << " ray " << k;
        if (expected.node.layer == 0) ++layerHits[0];
        if (expected.node.layer == TKZNodeManager::kTerrainLayer) ++layerHits[1];
        if (expected.node.layer == 200) ++layerHits[2];
      }
      EXPECT_EQ(expectedHits, count) << bundle.centre.x << " variant " << variant;
    }
  // The two ways of casting would also agree if nothing were ever hit, so the layers are required
  // to turn up among the results.
  EXPECT_GT(layerHits[0], 0);
  EXPECT_GT(layerHits[1], 0);
  EXPECT_GT(layerHits[2], 0);

  // Rays that are not a number are not joined: the block fields are asked.
  TEVector3 odd[2] = {{50.0f, 10.0f, 50.0f}, {std::nanf(""), 10.0f, 50.0f}};
  // The first ray alone is terrain only and would give false, as the third bundle shows. The odd
  // one forces the cautious answer. With a count of 0 there is no ray to ask for.
  EXPECT_TRUE(octree.MayVisitRays(odd, 2, down, 20.0f));
  EXPECT_FALSE(octree.MayVisitRays(odd, 0, down, 20.0f));
  world.GetDynamicWalkPlanes().RemovePlane(plane);
}

TEST(NodeManager, TheLineWalkerStepsSideNeighboursAndTiesGoInZ) {
  // The expected list leaves out the start node and ends with the target. A step changes x or z by
  // one, never both, so its length is |dx| + |dz|: 3 for (0, 0) to (-2, 1), and none when start
  // and end coincide.
  struct Case {
    int32_t x0, z0, x1, z1;
    std::vector<std::pair<int32_t, int32_t>> nodes;
  } cases[] = {
      {0, 0, 2, 2, {{0, 1}, {1, 1}, {1, 2}, {2, 2}}},
      {0, 0, 3, 0, {{1, 0}, {2, 0}, {3, 0}}},
      {5, 5, 5, 3, {{5, 4}, {5, 3}}},
      {0, 0, -2, 1, {{-1, 0}, {-1, 1}, {-2, 1}}},
      {4, 4, 4, 4, {}},
  };
  for (const Case& c : cases) {
    TKZNodeLineWalker walker;
    walker.Start(c.x0, c.z0, c.x1, c.z1);
    // The cap of 20 in the loop ends a walker that never reaches its target; the longest case here
    // takes 4 steps.
    std::vector<std::pair<int32_t, int32_t>> got;
    while (walker.NextNode() && got.size() < 20) got.push_back({walker.x, walker.z});
    EXPECT_EQ(c.nodes, got) << c.x0 << "," << c.z0 << " -> " << c.x1 << "," << c.z1;
  }
}

TEST(NodeManager, StepsAndInterpolatedHeightsFollowTheCells) {
  TerrainGround ground(32);
  ground.Raise(0, 0, 31, 31, 0.0f);
  // Overwrites part of the flat ground just laid, leaving a slope between x = 4 m and 5 m, where
  // nodes 8 and 9 lie.
  ground.Raise(5, 0, 31, 31, 1.0f);
  TKZNode to;
  ASSERT_TRUE(ground.nodes.StepNode(kNodeStepXUp, {4, 4, 127}, &to));
  EXPECT_EQ((TKZNode{5, 4, 127}), to);
  EXPECT_FALSE(ground.nodes.StepNode(kNodeStepXDown, {0, 4, 127}, &to)) << "the map's edge";
  float h00, h;
  ground.nodes.GetNodeHeight({8, 4, 127}, &h00);
  ASSERT_EQ(0, ground.nodes.GetInterpolatedHeight({8, 4, 127}, 4.25f, 2.25f, &h));
  EXPECT_FLOAT_EQ(h00, h) << "at the centre";
  float h10;
  ground.nodes.GetNodeHeight({9, 4, 127}, &h10);
  // 4.5 m is halfway between the centres of nodes 8 and 9, at 4.25 m and 4.75 m, so the mean of
  // their heights is expected.
  ASSERT_EQ(0, ground.nodes.GetInterpolatedHeight({8, 4, 127}, 4.5f, 2.25f, &h));
  EXPECT_NEAR(0.5f * (h00 + h10), h, 1e-5f);
}

TEST(NodeManager, SteepWalkPlaneNodesByTypeAndUpDirection) {
  TERef worldRef;
  worldRef.Adopt(new TKZWorld);
  auto& world = *worldRef.As<TKZWorld>();
  TKZNodeManager& nodes = world.GetNodeManagerObject();
  nodes.SetNodeSize(1024, 1024);
  nodes.Init(128, 128);
  const float tilt = 1.2f;  // about the x axis: up (0, cos, sin), cos 1.2 = 0.36
  // A quaternion holds the sine and cosine of half the angle, with the axis in x, y, z and w last.
  const TEQuaternion tilted = {std::sin(tilt * 0.5f), 0.0f, 0.0f, std::cos(tilt * 0.5f)};
  const TEQuaternion level = {0.0f, 0.0f, 0.0f, 1.0f};
  struct Case {
    int32_t type;
    bool tiltedPlane;
    float threshold;
    bool steep;
  };
  // Steep means the up direction's y is strictly below the threshold. The tilted plane has 0.36,
  // so it is steep at 0.5 and not at 0.3.
  const Case cases[] = {
      {1, false, 0.5f, true},   // a wall whatever its slope
      {0, true, 0.5f, true},    // judged by the up direction
      {0, true, 0.3f, false},   {0, false, 1.0f, false},  // y 1 is not below 1
      {2, true, 0.5f, false},   // any other type is a floor
  };
  for (const Case& c : cases) {
    TERef planeRef;
    planeRef.Adopt(new TKZDynamicWalkPlane);
    auto* plane = planeRef.As<TKZDynamicWalkPlane>();
    plane->SetPlacement({10.0f, 5.0f, 10.0f}, c.tiltedPlane ? tilted : level);
    plane->surfaceType = c.type;
    ASSERT_EQ(0, world.GetDynamicWalkPlanes().AddPlane(plane));
    // The layer is read only after AddPlane, as this test assigns none itself. Index 260 is at the
    // plane's placement.
    const TKZNode node = {260, 260, plane->layerId};
    EXPECT_EQ(IsSteepWalkPlaneNode(node, nodes, c.threshold), c.steep) << c.type << " " << c.threshold;
    world.GetDynamicWalkPlanes().RemovePlane(plane);
    // The plane object is still alive through its reference, but its layer no longer leads to a
    // plane, and the answer falls back to false.
    EXPECT_FALSE(IsSteepWalkPlaneNode(node, nodes, c.threshold)) << "the plane is gone";
  }
  // No unit up vector reaches y = 2, so any plane judged by slope would be steep here. Only the
  // layer can make this false.
  EXPECT_FALSE(IsSteepWalkPlaneNode({10, 10, 127}, nodes, 2.0f)) << "a fixed layer";
}

}  // namespace
