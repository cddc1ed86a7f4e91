// End to end through a world: a map entity carrying a dynamic walk-plane
// component activates with the map, its plane takes the map's first
// walk-plane id and enters the node manager, an entity standing on it
// and a goal node placed on it follow it after the world's steps, and an item thrown with a bounce curve
// lands on the terrain. Headless.
#include <gtest/gtest.h>

#include "base/Math/ERandom.h"
#include "game/Grid/GoalNodes.h"
#include "game/Grid/GoalSearch.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Grid/KZGoalMeta.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/Grid/KZMotionCurve.h"
#include "kz/Grid/KZWalkPlaneComponent.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/WalkPlaneDeck.h"

namespace {

// A local entity the manager ticks, without a view.
class Ticked : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
};

class WalkPlaneWorld : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterWalkPlaneComponentClasses();
    RegisterMotionCurveClasses();
    RegisterGameGoalGraphClasses();
    map.GetTerrainData().waterLevel = -10.0f;
    for (int32_t z = 0; z < 128; ++z)
      for (int32_t x = 0; x < 128; ++x) map.GetTerrainData().SetSample(x, z, 0.0f, true);
    // A deck of 8 x 8 m: fields (32, 32) .. (33, 33) at 0.5 m in the plane's frame.
    testsupport::AddDeckFields(deck.walkPlane, 0.5f);
    ship = new Ticked;
    ship->Release();
    auto* s = ship.As<Ticked>();
    s->worldTransform = {{40.0f, 2.0f, 40.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    goalNode.offset = {1.0f, 0.5f, 1.0f};
    ASSERT_EQ(0, deck.CreateComponent(component));
    component.As<TKZDynamicWalkPlaneCE>()->BindResource(&deck);
    s->AddComponent(component.As<TKZEComponentE>());
    AddToBase(ship);
  }
  void TearDown() override {
    map.Deactivate();
    // The map's layers keep the ship (and its component) past the deck.
    component.As<TKZDynamicWalkPlaneCE>()->UnbindResource();
    WorldFixture::TearDown();
  }
  int32_t Step(int64_t duration) {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = duration;
    return world.RunWorldTick(data.As<TKZSimulationData>());
  }

  TKZDynamicWalkPlaneCR deck;  // outlives the entities
  TGoalSphereNodeComponentR goalNode;
  TERef ship;
  TERef component;
};

TEST_F(WalkPlaneWorld, ThePlaneActivatesWithTheMapAndCarriesItsRider) {
  Start();
  auto* live = component.As<TKZDynamicWalkPlaneCE>();
  ASSERT_TRUE(live->IsRegistered()) << "the map's activation entered the ship into the grid";
  TKZDynamicWalkPlane& plane = live->GetPlane();
  EXPECT_EQ(128, plane.layerId);
  EXPECT_EQ(&plane, world.GetDynamicWalkPlanes().FindPlane(128));
  TKZNodeManager& nodes = world.GetNodeManagerObject();
  ASSERT_TRUE(nodes.IsValidNode({260, 260, 128})) << "the plane's fields reached the node manager";
  TEVector3 at;
  ASSERT_EQ(0, nodes.GetNodePosition({260, 260, 128}, &at));
  EXPECT_FLOAT_EQ(40.25f, at.x);
  EXPECT_FLOAT_EQ(2.5f, at.y);

  // A rider on node (262, 262) of the deck.
  TERef riderRef(new Ticked);
  riderRef->Release();
  auto* rider = riderRef.As<Ticked>();
  ASSERT_EQ(0, world.GetEntityManager().GetRoot().AddEntity(rider));
  ASSERT_EQ(0, nodes.GetNodePosition({262, 262, 128}, &at));
  rider->SetWorldTransform({at, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  rider->MoveToNode({262, 262, 128});
  ASSERT_EQ(1, plane.GetEntities().GetCount());

  // The ship's goal node locks onto the ship's own plane and enters the
  // world's goal graph as a moving node.
  TKZGoalBaseMetaNode* meta = goalNode.CreateMetaNode(&map.GetGoalGraph());
  ASSERT_NE(nullptr, meta);
  goalNode.ConfigureMetaNode(meta, ship.As<Ticked>(), nullptr);
  ASSERT_EQ(1, meta->enabled);
  EXPECT_EQ(128, meta->anchor.layer);
  TKZGoalGraphManager* goals = world.GetGoalGraphManager();
  ASSERT_NE(nullptr, goals);
  map.GetGoalGraph().BuildGoalGraph(&goals->GetGoalGraph(), &nodes, nullptr);
  ASSERT_NE(nullptr, meta->goalNode);
  const float goalX = meta->goalNode->worldPosition.x;

  // The ship moves 5 m along x and 1 m up; plane and rider follow at the step.
  ship.As<Ticked>()->SetWorldTransform({{45.0f, 3.0f, 40.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  EXPECT_EQ(40.0f, plane.GetPosition().x) << "queued until the world's step";
  ASSERT_EQ(0, Step(25000));
  EXPECT_EQ(45.0f, plane.GetPosition().x);
  EXPECT_NEAR(at.x + 5.0f, rider->worldTransform.position.x, 1e-4f);
  EXPECT_NEAR(at.y + 1.0f, rider->worldTransform.position.y, 1e-4f);
  ASSERT_EQ(0, nodes.GetNodePosition({262, 262, 128}, &at));
  EXPECT_FLOAT_EQ(46.25f, at.x);
  ASSERT_EQ(0, Step(25000));  // the goal graph's moving nodes follow at the start of a step
  EXPECT_NEAR(goalX + 5.0f, meta->goalNode->worldPosition.x, 1e-4f) << "the goal node rides along";

  // An item thrown beside the deck bounces twice onto the terrain.
  const bool madeSlot = GetRandomSlotIndex() < 0 && AllocRandomSlot();
  TERef itemRef(new Ticked);
  itemRef->Release();
  auto* item = itemRef.As<Ticked>();
  ASSERT_EQ(0, world.GetEntityManager().GetRoot().AddEntity(item));
  TKZDirectionalMotionInfo drop;
  drop.startTime = world.GetCurrentTime();
  drop.startPosition = {80.0f, 4.0f, 80.0f};
  drop.bounces = 1;
  drop.height = 1.0f;
  drop.throwDistance = 3.0f;
  drop.directionZ = 1.0f;
  item->StartMotion(drop);
  for (int32_t i = 0; i < 60 && item->motionCurve; ++i) ASSERT_EQ(0, Step(25000));
  EXPECT_FALSE(item->motionCurve) << "the flight ended";
  EXPECT_NEAR(0.1f, item->worldTransform.position.y, 1e-3f);
  EXPECT_NEAR(83.0f, item->worldTransform.position.z, 1e-3f);
  if (madeSlot) FreeRandomSlot();

  world.GetEntityManager().GetRoot().RemoveEntity(item);
  world.GetEntityManager().GetRoot().RemoveEntity(rider);
  map.GetGoalGraph().ResetGoalGraph(&goals->GetGoalGraph());
}

// Goal node components with an auto link distance, one on the deck and one on
// the terrain beside it, get a two-way jump-only meta edge when the game's
// manager starts; a pair on one layer, a component without the distance and
// a pair already joined get none.
TEST_F(WalkPlaneWorld, TheGamesManagerJoinsGoalNodesOnAPlaneAndTheTerrainByJumps) {
  // A second map entity on the terrain beside the deck.
  TERef groundRef(new Ticked);
  groundRef->Release();
  auto* ground = groundRef.As<Ticked>();
  ground->worldTransform = {{30.1f, 0.0f, 30.1f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  AddToBase(groundRef);
  Start();

  struct End {
    TLocalEntity* entity;
    float autoLinkDistance;
    TEVector3 offset;
    TGoalSphereNodeComponentR resource;
    TERef live;
    TKZGoalBaseMetaNode* node = nullptr;
  };
  End ends[4] = {{ship.As<Ticked>(), 6.0f, {1.0f, 0.5f, 1.0f}, {}, {}},  // on the deck
                 {ground, 4.0f, {0.0f, 0.0f, 0.0f}, {}, {}},              // terrain
                 {ground, 9.0f, {3.0f, 0.0f, 0.0f}, {}, {}},              // terrain
                 {ground, 0.0f, {0.0f, 0.0f, 3.0f}, {}, {}}};             // terrain, no distance
  TKZGoalMetaGraph& meta = map.GetGoalGraph();
  for (int32_t i = 0; i < 4; ++i) {
    End& e = ends[i];
    e.resource.index = 40 + i;
    e.resource.autoLinkDistance = e.autoLinkDistance;
    e.resource.offset = e.offset;
    ASSERT_EQ(0, e.resource.CreateComponent(e.live));
    auto* component = e.live.As<TKZEComponentE>();
    component->componentId = e.resource.index;
    e.entity->AddComponent(component);
    component->BindResource(&e.resource);
    e.node = e.resource.CreateMetaNode(&meta);
    ASSERT_NE(nullptr, e.node);
    e.resource.ConfigureMetaNode(e.node, e.entity, nullptr);
    ASSERT_EQ(1, e.node->enabled) << i;
  }
  ASSERT_EQ(128, ends[0].node->anchor.layer);
  ASSERT_EQ(127, ends[1].node->anchor.layer);
  // The deck and the second terrain node are joined already.
  auto* joined = static_cast<TGoalMetaEdge*>(meta.edgeFactory.CreateMetaObject(TGoalMetaEdge::kClassId));
  joined->firstId = ends[2].node->id;
  joined->secondId = ends[0].node->id;
  joined->SetOwner(&meta);
  const int32_t edgesBefore = meta.edgeFactory.GetCount();

  TERef made;
  ASSERT_EQ(0, CreateObjectByClassId(TGoalGraphManager::kClassId, made));
  auto* manager = made.As<TKZGoalGraphManager>();
  ASSERT_EQ(0, manager->Start(&meta, &world, MakeWorldBuildHooks(&world)));
  ASSERT_EQ(edgesBefore + 1, meta.edgeFactory.GetCount()) << "only the deck and the first terrain node";
  auto* edge = static_cast<TGoalMetaEdge*>(meta.edgeFactory.GetItem(edgesBefore));
  ASSERT_TRUE(edge->IsKindOf(TGoalMetaEdge::kClassId));
  EXPECT_EQ(ends[0].node->id, edge->firstId);
  EXPECT_EQ(ends[1].node->id, edge->secondId);
  EXPECT_EQ(0, edge->type);
  EXPECT_TRUE(edge->link.flags & kGoalEdgeJumpOnly);
  EXPECT_EQ(4, edge->link.maxCreatureSize);
  EXPECT_EQ(4.0f, edge->link.maxDistance) << "the smaller auto link distance";
  ASSERT_TRUE(edge->goalEdges[0] && edge->goalEdges[1]) << "built both ways into the goal graph";
  EXPECT_TRUE(edge->goalEdges[1]->flags & kGoalEdgeJumpOnly);

  // Started again, the pair is joined already.
  manager->Stop();
  ASSERT_EQ(0, manager->Start(&meta, &world, MakeWorldBuildHooks(&world)));
  EXPECT_EQ(edgesBefore + 1, meta.edgeFactory.GetCount());
  manager->Stop();
  for (End& e : ends) {
    e.live.As<TKZEComponentE>()->UnbindResource();
    e.entity->RemoveComponent(e.live.As<TKZEComponentE>());
  }
}

}  // namespace
