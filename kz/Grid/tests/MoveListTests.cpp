/*
 * Checks the containers that carry nodes, cells and target points, and the calls that turn a place
 * or an entity into a destination. The list tests pin down growth, lookup order and what calls
 * with indexes out of range do. The target tests follow a TMoveTarget from being set, through the
 * entity's active flag, to a resolved world position, and then go from nodes, cells and free
 * points to weighted target points. Failure shows as -1, and the outputs are checked beside it,
 * because some failures overwrite them and others leave them alone.
 */
#include <gtest/gtest.h>

#include "kz/Grid/tests/TerrainGround.h"

#include <vector>

#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZNodeFilter.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/World/KZWorld.h"

namespace {

// The expected capacities show three stages of growth: steps of 4 up to 12, steps of 16 up to 76,
// then a quarter of the current capacity rounded down, so 76 + 19 = 95 and 95 + 23 = 118.
TEST(MoveLists, GrowthRuleAndExactAssign) {
  TKZNodeList list;
  std::vector<int32_t> capacities;
  for (int32_t i = 0; i < 100; ++i) {
    list.Push(i, 0, 0);
    // Only a changed capacity is recorded, so the vector holds one entry per reallocation and not
    // one per push.
    if (capacities.empty() || capacities.back() != list.nodes.GetCapacity()) capacities.push_back(list.nodes.GetCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
  TKZNodeList other;
  // Assign sizes to the count, 100, and does not take over the source's capacity of 118.
  other.Assign(list);
  EXPECT_EQ(other.nodes.GetCapacity(), 100);
  // Append to a full list also reserves exactly, 100 + 100, where growth by a quarter would have
  // given 125. Entry 150 is then entry 50 of the appended half.
  other.Append(list);
  EXPECT_EQ(other.nodes.GetCapacity(), 200);
  EXPECT_EQ(other[150], (TKZNode{50, 0, 0}));
}

TEST(MoveLists, FindOrderRemoveAndSwap) {
  const TKZNode a{1, 2, 3};
  TKZNodeList nodes;
  nodes.Add(a);
  nodes.Push(9, 9, 9);
  nodes.Add(a);
  // The node sits at indexes 0 and 2, and Find answers with the last one.
  EXPECT_EQ(nodes.Find(a), 2);
  nodes.AddUnique(a);
  EXPECT_EQ(nodes.GetCount(), 3);
  // With three entries, -1 and 3 are both outside the list and change nothing. Only the third call
  // removes, and the entries behind it keep their order.
  nodes.RemoveAt(-1);
  nodes.RemoveAt(3);
  nodes.RemoveAt(0);
  ASSERT_EQ(nodes.GetCount(), 2);
  EXPECT_EQ(nodes[0], (TKZNode{9, 9, 9}));
  nodes.Reverse();
  EXPECT_EQ(nodes[0], a);

  TKZMoveTargetPoint p;
  InitMoveTargetPoint(&p);
  EXPECT_EQ(p.primary, 1);
  EXPECT_EQ(p.weight, 0.0f);
  EXPECT_EQ(p.node.layer, -1);
  SetMoveTargetPointLocation(TEVector3{1, 2, 3}, a, &p);
  TKZMoveTargetList targets;
  TKZMoveSystemTargetList systemTargets;
  // The weight equals the index at which a point was added, so it identifies the entry after a
  // swap. Nodes run a, origin, a, which makes the first and last match differ.
  for (int32_t i = 0; i < 3; ++i) {
    p.weight = static_cast<float>(i);
    if (i == 1) p.node = TKZNode{0, 0, 0};
    else p.node = a;
    targets.Add(p);
    systemTargets.Add(p, TKZCellRef());
  }
  // The two lists search in opposite directions: TKZMoveTargetList returns the last match,
  // TKZMoveSystemTargetList the first. Code moved from one to the other gets a different entry
  // when nodes repeat.
  EXPECT_EQ(targets.FindNode(a), 2);
  EXPECT_EQ(systemTargets.FindNode(a), 0);
  EXPECT_EQ(targets.FindNode(TKZNode{5, 5, 5}), -1);
  targets.Swap(0, 3);  // out of range: ignored
  EXPECT_EQ(targets.points[0].weight, 0.0f);
  targets.Swap(0, 1);
  EXPECT_EQ(targets.points[0].weight, 1.0f);

  TKZMoveNodeList cells;
  for (int32_t i = 0; i < 5; ++i) cells.Add(TKZCellRef());
  // Two of five cells go, which fits a count first and a start index second: ten cells from index
  // 3 are cut down to cells 3 and 4. Zero cells from index 1 then remove nothing.
  cells.RemoveRange(10, 3);
  EXPECT_EQ(cells.GetCount(), 3);
  cells.RemoveRange(0, 1);
  EXPECT_EQ(cells.GetCount(), 3);
}

TEST(MoveTargets, SetOnlyWhileTheEntityIsActive) {
  TMoveTarget target;
  EXPECT_FALSE(IsMoveTargetSet(target));
  EXPECT_EQ(SetMoveTargetEntity(nullptr, &target), -1);
  auto* entity = new TKZEntity();
  target.node = TKZNode{4, 4, 0};
  ASSERT_EQ(SetMoveTargetEntity(entity, &target), 0);
  EXPECT_EQ(target.node, (TKZNode{4, 4, 0}));
  // The target is not set again before the next check, so IsMoveTargetSet reads the entity's flag
  // at the time of the call and the answer can change under a stored target.
  EXPECT_FALSE(IsMoveTargetSet(target));
  entity->flags |= TKZEntity::kFlagActive;
  EXPECT_TRUE(IsMoveTargetSet(target));
  TMoveTarget copy;
  AssignMoveTarget(&copy, target);
  // One reference from new, one held by target and one by copy.
  EXPECT_EQ(entity->GetRefCount(), 3);
  SetMoveTargetPosition(TEVector3{1, 0, 1}, &copy);
  // Replacing the entity by a position gave up copy's reference. No node was passed, so the layer
  // falls back to -1 as well.
  EXPECT_EQ(entity->GetRefCount(), 2);
  EXPECT_EQ(copy.node.layer, -1);
  EXPECT_TRUE(IsMoveTargetSet(copy));
  ClearMoveTarget(&target);
  EXPECT_FALSE(IsMoveTargetSet(target));
  entity->Release();
}

// Gives a closest point that is easy to predict: the query dropped to height 0, with the query's
// height as the distance.
class Reachable : public TKZLocalEntity {
 public:
  int32_t GetClosestPoint(const TEVector3& point, TEVector3* out, float* distance) override {
    *out = {point.x, 0.0f, point.z};
    *distance = point.y;
    return 0;
  }
};

TEST(MoveTargets, ResolvingPositionsEntitiesAndWalkPlanes) {
  TERef worldRef;
  worldRef.Adopt(new TKZWorld);
  auto& world = *worldRef.As<TKZWorld>();
  world.GetNodeManagerObject().SetNodeSize(1024, 1024);
  world.GetNodeManagerObject().Init(128, 128);
  TERef planeRef;
  planeRef.Adopt(new TKZDynamicWalkPlane);
  auto* plane = planeRef.As<TKZDynamicWalkPlane>();
  plane->SetPlacement({10.0f, 1.0f, 10.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_EQ(0, world.GetDynamicWalkPlanes().AddPlane(plane));
  const int32_t id = plane->layerId;

  // Layers -1, 127 and 3 pass the position through unchanged. The plane's own layer shifts it by
  // the placement less 130 in x and z: x is 1 - 130 + 10 = -119, y is 2 + 1 = 3 and z is 3 - 130 +
  // 10 = -117.
  struct Case {
    int32_t layer;
    int32_t result;
    TEVector3 world;
  } cases[] = {
      {-1, 0, {1.0f, 2.0f, 3.0f}},
      {127, 0, {1.0f, 2.0f, 3.0f}},
      {3, 0, {1.0f, 2.0f, 3.0f}},
      {id, 0, {1.0f - 130.0f + 10.0f, 3.0f, 3.0f - 130.0f + 10.0f}},
      {id + 1, -1, {}},  // no such plane
  };
  for (const Case& c : cases) {
    TMoveTarget target;
    SetMoveTargetPosition(TEVector3{1.0f, 2.0f, 3.0f}, TKZNode{2, 6, c.layer}, &target);
    TKZMoveDestination out;
    out.entity = reinterpret_cast<TKZLocalEntity*>(&out);  // must be cleared
    EXPECT_EQ(c.result, ResolveMoveTarget(&out, target, &world)) << c.layer;
    // These checks also run for the missing plane: the entity is cleared and node and layer
    // position are filled in before the failure, so only the world position tells that case apart.
    EXPECT_EQ(nullptr, out.entity);
    EXPECT_EQ(c.layer, out.nodeLayer);
    EXPECT_EQ(6, out.nodeZ);
    EXPECT_EQ(2.0f, out.layerPosition.y) << "the target position as it stands";
    if (c.result < 0) {
      EXPECT_EQ(kMoveTargetUnset, out.worldPosition.x) << "not carried to the world";
      continue;
    }
    EXPECT_NEAR(c.world.x, out.worldPosition.x, 1e-4f) << c.layer;
    EXPECT_NEAR(c.world.y, out.worldPosition.y, 1e-4f) << c.layer;
    EXPECT_NEAR(c.world.z, out.worldPosition.z, 1e-4f) << c.layer;
  }

  // An unset target leaves the destination untouched.
  TMoveTarget unset;
  TKZMoveDestination untouched;
  untouched.nodeX = 77;
  EXPECT_EQ(-1, ResolveMoveTarget(&untouched, unset, &world));
  EXPECT_EQ(77, untouched.nodeX);

  // An active entity answers for itself; an inactive one with no position
  // is unset.
  TERef entityRef;
  entityRef.Adopt(new Reachable);
  auto* entity = entityRef.As<Reachable>();
  entity->nodeX = 5;
  entity->nodeZ = 6;
  entity->nodeLayer = 127;
  entity->worldTransform.position = {2.5f, 1.0f, 3.0f};
  TMoveTarget toEntity;
  SetMoveTargetEntity(entity, &toEntity);
  TKZMoveDestination reached;
  // No world is passed, since this entity's node and position come from its own fields.
  EXPECT_EQ(-1, ResolveMoveTarget(&reached, toEntity, nullptr));
  EXPECT_EQ(nullptr, reached.entity);
  TEVector3 point;
  float distance = 0.0f;
  EXPECT_EQ(-1, GetMoveTargetClosestPoint({1.0f, 4.0f, 1.0f}, toEntity, &point, &distance));
  EXPECT_EQ(kMoveTargetUnset, distance) << "inactive: +infinity";
  entity->flags |= TKZEntity::kFlagActive;
  ASSERT_EQ(0, ResolveMoveTarget(&reached, toEntity, nullptr));
  EXPECT_EQ(entity, reached.entity);
  EXPECT_EQ(5, reached.nodeX);
  EXPECT_EQ(2.5f, reached.worldPosition.x);
  EXPECT_EQ(0, GetMoveTargetClosestPoint({1.0f, 4.0f, 1.0f}, toEntity, &point, &distance));
  EXPECT_EQ(4.0f, distance);

  // A plain local entity has no closest-point answer and leaves the outputs.
  TERef plainRef;
  plainRef.Adopt(new TKZLocalEntity);
  plainRef.As<TKZLocalEntity>()->flags |= TKZEntity::kFlagActive;
  TMoveTarget toPlain;
  SetMoveTargetEntity(plainRef.Get(), &toPlain);
  // Values that no answer here would produce, so a write to the outputs would show. An inactive
  // entity and a position target also return -1 but do overwrite them.
  point = {7.0f, 7.0f, 7.0f};
  distance = 7.0f;
  EXPECT_EQ(-1, GetMoveTargetClosestPoint({1.0f, 4.0f, 1.0f}, toPlain, &point, &distance));
  EXPECT_EQ(7.0f, distance);
  EXPECT_EQ(7.0f, point.x);

  // A position target: four +infinity values.
  TMoveTarget position;
  SetMoveTargetPosition(TEVector3{1.0f, 2.0f, 3.0f}, &position);
  EXPECT_EQ(-1, GetMoveTargetClosestPoint({1.0f, 4.0f, 1.0f}, position, &point, &distance));
  EXPECT_EQ(kMoveTargetUnset, point.x);
  EXPECT_EQ(kMoveTargetUnset, point.y);
  EXPECT_EQ(kMoveTargetUnset, point.z);
  EXPECT_EQ(kMoveTargetUnset, distance);
  // Locals are destroyed in reverse order, planeRef before worldRef, so the plane leaves the
  // manager while both are still held.
  world.GetDynamicWalkPlanes().RemovePlane(plane);
}

TEST(MoveTargets, NodesAndCellsBecomeTargets) {
  TKZNodeManager nodes;
  nodes.SetNodeSize(64, 64);
  nodes.Init(8, 8);
  TKZEntity owner;
  uint8_t cells[128] = {};
  // Two bytes per cell, height first and flags second. The 64 cells fill field (1, 1), which spans
  // nodes 8 to 15 both ways; node 40 falls in field 5, which has no cells.
  for (int32_t k = 0; k < 64; ++k) {
    cells[2 * k] = 85;
    cells[2 * k + 1] = kBlockCellPresent | kBlockCellOpen;
  }
  ASSERT_EQ(nodes.GetBlockFields()->SetBlockFieldCells(TKZFieldKey{1, 1, 0}, &owner, cells), 0);
  TKZNodeList list;
  list.Push(9, 9, 0);
  list.Push(40, 40, 0);  // no field: skipped
  TKZMoveTargetList targets;
  AddNodesAsTargets(&targets, &nodes, list);
  ASSERT_EQ(targets.GetCount(), 1);
  EXPECT_FLOAT_EQ(targets.points[0].y, 1.0f);
  // Nodes are half a unit wide and the target is the middle of one: 9 * 0.5 + 0.25 = 4.75.
  EXPECT_FLOAT_EQ(targets.points[0].x, 4.75f);
  EXPECT_EQ(targets.points[0].weight, 1.0f);
  TKZMoveNodeList moveCells;
  moveCells.Add(nodes.GetMoveSystem()->GetCellUnchecked(TKZNode{10, 11, 0}));
  AddCellsAsTargets(&targets, &nodes, moveCells);
  ASSERT_EQ(targets.GetCount(), 2);
  EXPECT_EQ(targets.points[1].node, (TKZNode{10, 11, 0}));
  TKZNode node;
  TEVector3 at;
  EXPECT_EQ(NodeTargetPosition(TKZNode{40, 40, 0}, &nodes, &node, &at), -1);
}

}  // namespace

namespace {

TEST(MoveTargets, CollectMoveTargetsPutsTheNearestFirst) {
  TKZNodeManager nodes;
  nodes.SetNodeSize(64, 64);
  nodes.Init(8, 8);
  TKZEntity owner;
  uint8_t cells[128] = {};
  for (int32_t k = 0; k < 64; ++k) cells[2 * k + 1] = kBlockCellPresent | kBlockCellOpen;
  ASSERT_EQ(nodes.GetBlockFields()->SetBlockFieldCells(TKZFieldKey{1, 1, 0}, &owner, cells), 0);
  TKZMoveTargetList targets;
  TKZMoveTargetPoint kept;
  kept.weight = 99.0f;
  targets.Add(kept);  // appended to, not cleared
  // Between nodes (10, 10) and (11, 10): two equally near candidates.
  const TKZNode primary{11, 10, 0};
  TKZMoveTargetQuery query;
  // Node centres lie 0.25 and 0.75 away in x and 0 or 0.5 in z. Squared, 0.0625 and 0.3125 are
  // within 0.6 * 0.6 = 0.36 but 0.5625 is not, which leaves two columns of three rows.
  query.point = TEVector3{5.5f, 0.0f, 5.25f};
  query.outerRadius = 0.6f;
  query.primary = &primary;
  ASSERT_EQ(nodes.CollectMoveTargets(query, &targets), 0);
  ASSERT_EQ(targets.GetCount(), 7);  // the entry held before and six nodes
  // The weight is the negative squared distance, -(0.25 * 0.25). Of the two equal nodes the first
  // collected wins, and the older entry does not compete despite its weight of 99.
  EXPECT_EQ(targets.points[0].node, (TKZNode{10, 10, 0}));
  EXPECT_FLOAT_EQ(targets.points[0].weight, -0.0625f);
  EXPECT_EQ(targets.points[0].primary, 0);
  const int32_t p = targets.FindNode(primary);
  ASSERT_GE(p, 0);
  EXPECT_EQ(targets.points[p].primary, 1);
  EXPECT_EQ(targets.FindNode(TKZNode{-1, -1, -1}), 3);  // swapped into the nearest one's place
  // The inner radius leaves out the near nodes.
  TKZMoveTargetList ring;
  // 0.3 squared is 0.09, so the two nodes at 0.0625 drop out and the four at 0.3125 remain.
  query.innerRadius = 0.3f;
  EXPECT_EQ(nodes.CollectMoveTargets(query, &ring), 0);
  EXPECT_EQ(ring.GetCount(), 4);
  for (int32_t i = 0; i < ring.GetCount(); ++i) EXPECT_LE(ring.points[i].weight, -0.09f);
  query.point = TEVector3{30.0f, 0.0f, 30.0f};
  TKZMoveTargetList none;
  EXPECT_EQ(nodes.CollectMoveTargets(query, &none), -1);
}

}  // namespace

namespace {

// Ends the search properly through the base class and then reports an error, so that only the
// return value differs from a plain filter.
class FailingEnd : public TKZGenericNodeFilter {
 public:
  int32_t EndSearch() override {
    TKZGenericNodeFilter::EndSearch();
    return -7;
  }
};

TEST(MoveTargets, SnapPointToTerrainNode) {
  groundtest::TerrainGround ground(32);
  TKZNodeManager& nodes = ground.nodes;
  TKZSnappedPoint out;
  ASSERT_EQ(SnapPointToNode(TEVector3{3.9f, 0.2f, 4.1f}, &nodes, nullptr, &out), 0);
  EXPECT_EQ(out.node.layer, TKZNodeManager::kTerrainLayer);
  EXPECT_GE(out.point.x, out.node.x * 0.5f);
  EXPECT_LE(out.point.x, out.node.x * 0.5f + 0.5f);
  TKZGenericNodeFilter plain;
  EXPECT_EQ(SnapPointToNode(TEVector3{3.9f, 0.2f, 4.1f}, &nodes, &plain, &out), 0);
  // SnapPointToNode has to close the search it opened on the filter, or the filter would still
  // count as searching.
  EXPECT_EQ(plain.searching, 0);
  FailingEnd failing;
  // A failing EndSearch spoils a snap that succeeds with the plain filter, and its -7 reaches the
  // caller as -1.
  EXPECT_EQ(SnapPointToNode(TEVector3{3.9f, 0.2f, 4.1f}, &nodes, &failing, &out), -1);
  EXPECT_EQ(SnapPointToNode(TEVector3{300.0f, 0.2f, 4.1f}, &nodes, nullptr, &out), -1);
}

}  // namespace
