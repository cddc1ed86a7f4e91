// The walk-plane manager: ids, pending placements, the plane ray cast and
// the removal of a plane with entities on it.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/Grid/KZWalkPlaneResource.h"
#include "kz/World/KZWorld.h"

namespace {

// Planes are built by hand, registered with a world's plane manager and then queried, either
// through that manager or through the node manager that shares their nodes. Registering settles a
// plane's id and makes its fields visible to node lookups and ray casts; removing it undoes both
// and tells the entities standing on it. The tests take their planes out again before the
// references that own them go out of scope.
constexpr float kWalkPlaneManagerInf = __builtin_huge_valf();

// The reference passed in owns the plane and the returned pointer is borrowed from it, so it is
// valid only while ref holds the plane. The id is stored unchecked; AddPlane decides whether it
// can stay.
TKZDynamicWalkPlane* NewPlane(TERef& ref, int32_t id) {
  ref.Adopt(new TKZDynamicWalkPlane);
  auto* plane = ref.As<TKZDynamicWalkPlane>();
  plane->layerId = id;
  plane->SetPlacement({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  return plane;
}

class Rider : public TKZEntity {
 public:
  // Counts the message sent when a plane is removed from under the entity. Nothing is passed on to
  // the base class.
  void Notify(TENotifyMessage* message) override {
    if (message->code == 0x5000E) ++leaving;
  }
  int32_t leaving = 0;
};

class WalkPlanes : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.Adopt(new TKZWorld);
    // Nodes are counted singly here and in fields of 8 x 8 in the next call: 1024 / 8 = 128.
    Nodes().SetNodeSize(1024, 1024);
    Nodes().Init(128, 128);
  }
  TKZWorld& World() { return *world_.As<TKZWorld>(); }
  TKZNodeManager& Nodes() { return World().GetNodeManagerObject(); }
  TKZDynamicWalkPlaneManager& Planes() { return World().GetDynamicWalkPlanes(); }
  TERef world_;
};

TEST_F(WalkPlanes, IdsComeFromTheNextFreeOne) {
  TERef a, b, c, d;
  ASSERT_EQ(0, Planes().AddPlane(NewPlane(a, -1)));
  EXPECT_EQ(128, a.As<TKZDynamicWalkPlane>()->layerId) << "a new map starts at 128";
  ASSERT_EQ(0, Planes().AddPlane(NewPlane(b, 128)));
  EXPECT_EQ(129, b.As<TKZDynamicWalkPlane>()->layerId) << "taken: the next free id";
  // Keeping 300 does not move the search for free ids forward: the plane added after it gets 130,
  // not 301.
  ASSERT_EQ(0, Planes().AddPlane(NewPlane(c, 300)));
  EXPECT_EQ(300, c.As<TKZDynamicWalkPlane>()->layerId) << "a free id stays";
  ASSERT_EQ(0, Planes().AddPlane(NewPlane(d, 5)));
  EXPECT_EQ(130, d.As<TKZDynamicWalkPlane>()->layerId) << "an id below 128 counts as none";
  EXPECT_EQ(4, Planes().GetPlaneCount());
  EXPECT_EQ(c.Get(), Planes().FindPlane(300));
  // 131 would be the next id to hand out, but no plane has it yet, so the lookup gives null.
  EXPECT_EQ(nullptr, Planes().FindPlane(131));
  for (TERef* r : {&a, &b, &c, &d}) Planes().RemovePlane(r->As<TKZDynamicWalkPlane>());
  EXPECT_EQ(0, Planes().GetPlaneCount());
}

// Ids at the top of the range: the last id is used, one above counts as
// none, and when the last id is taken no id is left (refused, not wrapped).
TEST_F(WalkPlanes, TheLastIdIsUsedAndNothingWraps) {
  TERef last, above, full;
  // INT_MAX - 1 is the highest usable id, which leaves room for one more value above it without
  // overflow.
  ASSERT_EQ(0, Planes().AddPlane(NewPlane(last, INT_MAX - 1)));
  EXPECT_EQ(INT_MAX - 1, last.As<TKZDynamicWalkPlane>()->layerId);
  ASSERT_EQ(0, Planes().AddPlane(NewPlane(above, INT_MAX)));
  EXPECT_EQ(128, above.As<TKZDynamicWalkPlane>()->layerId) << "out of range: a fresh id";
  // Both planes leave their manager here, so last can be given a new plane further down.
  for (TERef* r : {&last, &above}) Planes().RemovePlane(r->As<TKZDynamicWalkPlane>());

  // A map whose next id is the last: once that is taken, none is left.
  TKZMap map;
  ASSERT_EQ(0, map.Create(64, 64));
  TERef worldRef;
  worldRef.Adopt(new TKZWorld);  // goes before the map
  auto* world = worldRef.As<TKZWorld>();
  TKZWorldAttachRecord record;
  record.map = &map;
  ASSERT_EQ(0, world->AttachMap(record));
  // With a map attached, the search for a free id starts from the map's counter, so setting it
  // here puts the manager one step from the end.
  map.nextWalkPlaneId = INT_MAX - 1;
  TKZDynamicWalkPlaneManager& planes = world->GetDynamicWalkPlanes();
  ASSERT_EQ(0, planes.AddPlane(NewPlane(last, -1)));
  EXPECT_EQ(INT_MAX - 1, last.As<TKZDynamicWalkPlane>()->layerId);
  // A failed AddPlane returns -1 and registers nothing, so the count below stays at 1.
  EXPECT_EQ(-1, planes.AddPlane(NewPlane(full, -1))) << "nothing above the last id";
  EXPECT_EQ(1, planes.GetPlaneCount());
  planes.RemovePlane(last.As<TKZDynamicWalkPlane>());
}

TEST_F(WalkPlanes, PendingPlacementsWaitForTheManager) {
  TERef ref;
  TKZDynamicWalkPlane* plane = NewPlane(ref, -1);
  // A plane without a manager has nobody to apply a pending placement later, so it takes the new
  // one immediately.
  plane->SetPendingPlacement({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(1.0f, plane->GetPosition().x) << "not registered: at once";
  EXPECT_FALSE(plane->HasPendingPlacement());
  ASSERT_EQ(0, Planes().AddPlane(plane));
  plane->SetPendingPlacement({5.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_TRUE(plane->HasPendingPlacement());
  EXPECT_EQ(1.0f, plane->GetPosition().x);
  // The new placement is compared with the current one (x = 1), not with the waiting one (x = 5).
  // Returning to the current placement therefore drops the move altogether.
  plane->SetPendingPlacement({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_FALSE(plane->HasPendingPlacement()) << "equal to the current one: cancelled";
  // With nothing pending this must leave the plane where it is; the cancelled x = 5 may not turn
  // up again.
  Planes().ApplyPendingPlacements();
  EXPECT_EQ(1.0f, plane->GetPosition().x);
  plane->SetPendingPlacement({7.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  Planes().ApplyPendingPlacements();
  EXPECT_EQ(7.0f, plane->GetPosition().x);
  EXPECT_FALSE(plane->HasPendingPlacement());
  Planes().RemovePlane(plane);
}

TEST_F(WalkPlanes, ActivePlanesEnterTheGridAndTheNearerOfTwoFieldHitsWins) {
  TERef ref;
  TKZDynamicWalkPlane* plane = NewPlane(ref, 200);
  // Field (33, 32) at 0 m spans world x 2..6, field (32, 32) at -2 m spans -2..2.
  for (int32_t z = 256; z < 264; ++z)
    for (int32_t x = 256; x < 272; ++x) plane->SetNodeHeight(x, z, x < 264 ? -2.0f : 0.0f);
  plane->SetPlacement({10.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_EQ(0, Planes().AddPlane(plane));
  // Node 266 is in column 266 / 8 = 33. Heights were set for rows 256 to 263 only, which is why
  // row 270 is not valid below.
  EXPECT_TRUE(Nodes().IsValidNode({266, 260, 200}));
  EXPECT_FALSE(Nodes().IsValidNode({266, 270, 200})) << "not present";
  TEVector3 p;
  ASSERT_EQ(0, Nodes().GetNodePosition({266, 260, 200}, &p));
  // Node 266 has its centre at 266 * 0.5 + 0.25 = 133.25 in node space. Less the origin's 130 that
  // is 3.25 m, and with the plane at 10 it is 13.25.
  EXPECT_FLOAT_EQ(10.0f + 133.25f - 130.0f, p.x);

  TKZNodeRayQuery query;
  // The ray falls 0.6 m per metre. From y = 3 it meets height 0 after 5 m at x = 14, and height -2
  // after 8.33 m at x = 11.33. Both points lie on a field, so the cast has to choose the nearer
  // one.
  InitNodeRayQuery(&query, {18.0f, 3.0f, 10.1f}, {-0.8f, -0.6f, 0.0f}, 50.0f, nullptr);
  TKZNodeRayHit hit;
  ASSERT_TRUE(Nodes().RayCastNodes(query, &hit));
  EXPECT_NEAR(5.0f, hit.distance, 1e-3f) << "field (33, 32) before field (32, 32) at 8.33 m";
  EXPECT_EQ(200, hit.node.layer);
  // x = 14 is 4 m from the plane's origin, and (4 + 130) / 0.5 = 268 falls exactly on the border
  // of two nodes, hence the tolerance of one.
  EXPECT_NEAR(268, hit.node.x, 1);
  // The nearer hit is at 5 m, so a limit of 4 m must leave the ray without any.
  query.maxLength = 4.0f;
  EXPECT_FALSE(Nodes().RayCastNodes(query, &hit));

  Planes().RemovePlane(plane);
  EXPECT_FALSE(Nodes().IsValidNode({266, 260, 200})) << "the dynamic fields left";
  EXPECT_EQ(nullptr, Nodes().GetFieldOfNode({266, 260, 200}));
}

// A plane's nodes lie in its own 512 x 512 node space, whatever the map's
// size: on a 64 m map its cells are still in the move grid, walkable.
TEST_F(WalkPlanes, APlaneOnAMapSmallerThanItsNodeSpaceHasCellsInTheMoveGrid) {
  // Replaces the grid from SetUp with one of 128 x 128 nodes. The plane's nodes start at 256 and
  // so lie wholly outside the range of the map's own nodes.
  Nodes().SetNodeSize(128, 128);
  Nodes().Init(16, 16);
  TERef ref;
  TKZDynamicWalkPlane* plane = NewPlane(ref, 200);
  for (int32_t z = 256; z < 264; ++z)
    for (int32_t x = 256; x < 264; ++x) plane->SetNodeHeight(x, z, 0.0f);
  ASSERT_EQ(0, Planes().AddPlane(plane));
  TKZCellRef cell;
  // The layer in the node picks the plane's cells; 260 would be out of range on the ground of this
  // map.
  ASSERT_TRUE(Nodes().GetMoveSystem()->GetCell({260, 260, 200}, &cell));
  EXPECT_TRUE(MoveCellStandable(*cell.cell));
  Planes().RemovePlane(plane);
}

TEST_F(WalkPlanes, APlaneFromAResourceIsFoundThroughItsWorldSphere) {
  TERef resourceRef;
  resourceRef.Adopt(new TKZDynamicWalkPlaneResource);
  auto* resource = resourceRef.As<TKZDynamicWalkPlaneResource>();
  TERef fieldRef;
  fieldRef.Adopt(new TKZDynamicWalkPlaneField);
  auto* field = fieldRef.As<TKZDynamicWalkPlaneField>();
  field->column = field->row = 32;  // local -2 .. 2
  for (int32_t cell = 0; cell < 64; ++cell) {
    field->SetHeight(cell, 1.0f);
    field->cells[8 * cell + 4] = 0x03;
  }
  // The sphere depends on the heights just written, so it is computed after them and before the
  // resource's sphere is built from the fields.
  ComputeBoundingSphere(field);
  resource->fields.Add(field);
  resource->ComputeResourceSphere();
  TERef ref;
  TKZDynamicWalkPlane* plane = NewPlane(ref, -1);
  plane->SetResource(resource);
  plane->SetPlacement({100.0f, 5.0f, 100.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_EQ(0, Planes().AddPlane(plane));
  EXPECT_NEAR(100.0f, plane->GetWorldSphereCentre().x, 1e-4f);
  // The field is flat at 1 m, so the sphere's centre is at that height; with the plane at 5 it
  // comes to 6.
  EXPECT_NEAR(6.0f, plane->GetWorldSphereCentre().y, 1e-4f);

  TKZNodeRayQuery query;
  InitNodeRayQuery(&query, {100.1f, 20.0f, 100.1f}, {0.0f, -1.0f, 0.0f}, 30.0f, nullptr);
  TKZNodeRayHit hit;
  ASSERT_TRUE(Planes().RayCastPlanes(query, &hit));
  // Straight down from y = 20 to the field at 5 + 1 = 6 makes 14 m.
  EXPECT_NEAR(14.0f, hit.distance, 1e-3f);
  EXPECT_EQ(plane->layerId, hit.node.layer);
  // Clears the result of the first cast, so that nothing from it is carried into the next one.
  hit = TKZNodeRayHit{};
  query.origin = {120.0f, 20.0f, 100.0f};
  EXPECT_FALSE(Planes().RayCastPlanes(query, &hit)) << "beside the plane's sphere";
  TKZNodeList near;
  Planes().CollectPlaneNodesInRadius(plane, {100.0f, 6.0f, 100.0f}, 1.0f, &near, nullptr);
  EXPECT_GT(near.GetCount(), 0);
  TKZNode found;
  TKZNodeSphereQuery sphere;
  // The point is 0.2 m above the field and about 0.2 m sideways from the nearest node centre, well
  // within the radius of 0.5 m.
  sphere.point = {100.1f, 6.2f, 100.1f};
  sphere.radius = 0.5f;
  ASSERT_EQ(0, Nodes().SearchNearestNode(sphere, &found));
  EXPECT_EQ(plane->layerId, found.layer);
  // The field ends at x = 102, which is 8 m away, so the search reports -1.
  sphere.point = {110.0f, 6.2f, 100.1f};
  EXPECT_EQ(-1, Nodes().SearchNearestNode(sphere, &found)) << "away from the plane";
  Planes().RemovePlane(plane);
}

TEST_F(WalkPlanes, OnlyFieldsWhoseSpheresReachTheQueryAreVisited) {
  TERef resourceRef;
  resourceRef.Adopt(new TKZDynamicWalkPlaneResource);
  auto* resource = resourceRef.As<TKZDynamicWalkPlaneResource>();
  // Column 50 starts at 50 * 4 - 130 = 70 m. With the plane at x = 100 the fields cover 98 to 102
  // and 170 to 174 in the world.
  for (int32_t column : {32, 50}) {  // local -2 .. 2 and 70 .. 74 m
    TERef fieldRef;
    fieldRef.Adopt(new TKZDynamicWalkPlaneField);
    auto* field = fieldRef.As<TKZDynamicWalkPlaneField>();
    field->column = column;
    field->row = 32;
    for (int32_t cell = 0; cell < 64; ++cell) {
      field->SetHeight(cell, 0.0f);
      field->cells[8 * cell + 4] = 0x03;
    }
    ComputeBoundingSphere(field);
    resource->fields.Add(field);
  }
  resource->ComputeResourceSphere();
  TERef ref;
  TKZDynamicWalkPlane* plane = NewPlane(ref, -1);
  plane->SetResource(resource);
  plane->SetPlacement({100.0f, 5.0f, 100.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_EQ(0, Planes().AddPlane(plane));
  // The expected indices follow the order in which the fields were added: 0 is column 32 and 1 is
  // column 50. At x = 136 both fields are 34 m away, so a radius of 1 reaches neither and 40
  // reaches both.
  struct Case {
    TEVector3 centre;
    float radius;
    std::vector<int32_t> fields;
  } cases[] = {
      {{100.0f, 5.0f, 100.0f}, 1.0f, {0}},
      {{172.0f, 5.0f, 100.0f}, 1.0f, {1}},
      {{136.0f, 5.0f, 100.0f}, 1.0f, {}},    // between the two, inside the plane's sphere
      {{136.0f, 5.0f, 100.0f}, 40.0f, {0, 1}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> seen;
    Planes().VisitFieldsNearSphere(
        c.centre, c.radius,
        [](TKZDynamicWalkPlane*, int32_t index, void* u) { static_cast<std::vector<int32_t>*>(u)->push_back(index); },
        &seen, nullptr);
    // Comparing whole vectors also checks the order of the visits and that no field is visited
    // twice.
    EXPECT_EQ(c.fields, seen) << c.centre.x << " r " << c.radius;
  }
  TKZNodeList near;
  std::vector<TEVector3> points;
  Planes().CollectPlaneNodesInRadius(plane, {172.0f, 5.0f, 100.0f}, 1.0f, &near, &points);
  ASSERT_GT(near.GetCount(), 0);
  // Shifting by 3 divides by the 8 nodes of a field, so nodes 400 to 407 give column 50. No node
  // of the far field may be in the list.
  for (int32_t i = 0; i < near.GetCount(); ++i) EXPECT_EQ(50, near[i].x >> 3);
  // The points are collected along with the nodes, one for each.
  EXPECT_EQ(static_cast<size_t>(near.GetCount()), points.size());
  Planes().RemovePlane(plane);
}

TEST_F(WalkPlanes, RemovingAPlaneTellsEachEntityOnItOnce) {
  TERef ref;
  TKZDynamicWalkPlane* plane = NewPlane(ref, -1);
  ASSERT_EQ(0, Planes().AddPlane(plane));
  Rider a, b;
  plane->AddEntity(&a);
  plane->AddEntity(&b);
  // The second AddEntity for the same entity must not lead to a second message on removal.
  plane->AddEntity(&a);
  Planes().RemovePlane(plane);
  EXPECT_EQ(1, a.leaving);
  EXPECT_EQ(1, b.leaving);
  // Removal also empties the plane's entity list, so it keeps no pointers to the riders, which are
  // locals and are destroyed before the plane's reference.
  EXPECT_EQ(0, plane->GetEntities().GetCount());
  EXPECT_EQ(nullptr, plane->manager);
  // The manager pointer is already null, so a repeated removal has to do nothing and send no
  // message.
  Planes().RemovePlane(plane);
  EXPECT_EQ(1, a.leaving) << "not registered: nothing";
}

}  // namespace
