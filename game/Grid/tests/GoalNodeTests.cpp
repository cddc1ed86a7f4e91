// The game's goal-graph classes: the meta edge's traversal-rule properties
// and filter bit, the extra data, and the goal node components placing their
// meta nodes on a world's terrain and handing the goal node's state over.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Grid/GoalNodes.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

// Keeps the order of the enumeration, which the tests check by index, and copies the names so that
// they outlive the list.
std::vector<std::string> Listed(TEObject* object) {
  TEPropertyInfoList list;
  EnumerateObjectProperties(object, &list);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) names.push_back(list.items[i].name);
  return names;
}

// Enumerates afresh on each call, because some properties are listed only in certain states of the
// object.
bool Lists(TEObject* object, const char* name) {
  const auto names = Listed(object);
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A failed ASSERT leaves only this helper; the calling test goes on.
void SetBool(TEObject* object, const char* name, bool value) {
  ASSERT_TRUE(SetObjectProperty(object, name, value ? 1 : 0)) << name;
}

// Walks one edge through its setters in sequence, so each step starts from the flags, the enabled
// state and the maximum distance left by the step before.
TEST(GameGoalMetaEdge, JumpAndTunnelSettersAndTheConditionalProperties) {
  TGoalMetaEdge edge;
  const auto names = Listed(&edge);
  ASSERT_GE(names.size(), 15u);
  EXPECT_EQ("Alias", names[0]);
  EXPECT_EQ("Fire Blocked", names[5]);
  EXPECT_EQ("[READONLY] Current Distance", names[14]);
  EXPECT_FALSE(Lists(&edge, "Long Jump Only"));
  EXPECT_FALSE(Lists(&edge, "Enabled"));

  // Switched off first, so that the 1 below can only come from the jump setter, which enables the
  // edge when it changes the bit.
  edge.enabled = 0;
  SetBool(&edge, "Jump Only", true);
  EXPECT_EQ(kGoalEdgeJumpOnly, edge.link.flags);
  EXPECT_EQ(1, edge.enabled);
  EXPECT_TRUE(Lists(&edge, "Long Jump Only"));
  EXPECT_TRUE(Lists(&edge, "Enabled")) << "jump only without a maximum distance";
  // Starts at 1, so a getter that returned true without writing would not pass for a 0.
  uintptr_t longJump = 1;
  ASSERT_TRUE(GetObjectProperty(&edge, "Long Jump Only", &longJump));
  EXPECT_EQ(0u, longJump);
  SetBool(&edge, "Long Jump Only", true);
  EXPECT_EQ(kGoalEdgeJumpOnly | kGoalEdgeLongJumpOnly, edge.link.flags);
  ASSERT_TRUE(GetObjectProperty(&edge, "Long Jump Only", &longJump));
  EXPECT_EQ(1u, longJump) << "read back";
  EXPECT_EQ(kGoalEdgeJumpOnly | kGoalEdgeLongJumpOnly, edge.link.flags) << "reading changes nothing";
  EXPECT_EQ(0xFF00FF00u, edge.GetDebugColour());
  edge.link.maxDistance = 5.0f;
  EXPECT_FALSE(Lists(&edge, "Enabled")) << "a jump with a maximum distance";
  // Long jump only has a meaning together with jump only, so clearing the one takes the other
  // along and hides its property.
  SetBool(&edge, "Jump Only", false);
  EXPECT_EQ(0u, edge.link.flags) << "clearing jump only clears long jump";
  EXPECT_FALSE(Lists(&edge, "Long Jump Only"));

  SetBool(&edge, "Jump Only", true);
  SetBool(&edge, "Long Jump Only", true);
  edge.enabled = 0;
  // Jump and tunnel exclude each other: setting tunnel replaces both jump bits instead of joining
  // them.
  SetBool(&edge, "Tunnel Only", true);
  EXPECT_EQ(kGoalEdgeTunnelOnly, edge.link.flags) << "tunnel clears jump and long jump";
  EXPECT_EQ(1, edge.enabled);
  EXPECT_EQ(0xFF00FF66u, edge.GetDebugColour());
  edge.enabled = 0;
  SetBool(&edge, "Tunnel Only", true);
  EXPECT_EQ(0, edge.enabled) << "a setter given the bit's value does nothing";
  // The flags are the same as at the check before, only enabled went from 1 to 0, so the colour
  // depends on the enabled state too.
  EXPECT_EQ(0xFF0000FFu, edge.GetDebugColour());

  // Tunnel only is still set here, so the checks mask out the one bit instead of comparing all the
  // flags.
  for (auto [name, bit] : {std::pair{"Fire Blocked", kGoalEdgeFireBlocked},
                           std::pair{"Deep Water Blocked", kGoalEdgeDeepWaterBlocked},
                           std::pair{"Transportables Blocked", kGoalEdgeTransportablesBlocked}}) {
    SetBool(&edge, name, true);
    EXPECT_NE(0u, edge.link.flags & bit) << name;
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&edge, name, &word));
    EXPECT_EQ(1u, word);
    SetBool(&edge, name, false);
    EXPECT_EQ(0u, edge.link.flags & bit) << name;
  }
}

// The filter bit on a goal edge follows from the filter's content at build time. The bit in
// link.flags is set by hand first, to show that an empty filter does not let it through.
TEST(GameGoalMetaEdge, TheFilterSetsItsBitWhenEdgesAreBuilt) {
  RegisterGoalGraphClasses();
  TKZGoalMetaGraph meta;
  auto* a = static_cast<TKZGoalBaseMetaNode*>(meta.nodeFactory.CreateMetaObject(TKZSphereGoalMetaNode::kClassId));
  auto* b = static_cast<TKZGoalBaseMetaNode*>(meta.nodeFactory.CreateMetaObject(TKZSphereGoalMetaNode::kClassId));
  TKZGoalGraph goals;
  a->goalNode = goals.AddNode();
  b->goalNode = goals.AddNode();
  TGoalMetaEdge edge;
  // This edge is a local and not made by the graph's factory, so its ends are given as ids, which
  // the build looks up in the meta graph passed to it.
  edge.firstId = a->id;
  edge.secondId = b->id;
  edge.SetOwner(&meta);
  edge.link.flags = kGoalEdgeHasEntityFilter;
  edge.BuildGoalEdges(&goals, &meta);
  ASSERT_NE(nullptr, edge.goalEdges[0]);
  EXPECT_EQ(0u, edge.goalEdges[0]->flags) << "an empty filter clears the bit";
  edge.filter.Clear();
  edge.filter.SetResourceUserNames("IMP");
  ASSERT_FALSE(edge.filter.HasNoCriteria());
  edge.BuildGoalEdges(&goals, &meta);
  // Looks at the edge back, while the first build checked the edge forth: both directions carry
  // the same flags.
  EXPECT_EQ(kGoalEdgeHasEntityFilter, edge.goalEdges[1]->flags);
  // Locals are destroyed in reverse order, goals before meta. Without this the meta nodes would
  // still point at freed goal nodes when their own graph goes.
  a->goalNode = b->goalNode = nullptr;
}

TEST(GameGoalComponents, RadiusClampsAndBoxRotationsGiveTheAxes) {
  TGoalSphereNodeComponentR sphere;
  EXPECT_EQ(2.0f, sphere.radius);
  // The range is 0.5 to 10. NaN compares false with everything, so a clamp that only tests for too
  // small and too large would keep it; it has to end at the lower bound.
  for (auto [set, kept] : {std::pair{0.2f, 0.5f}, std::pair{12.0f, 10.0f}, std::pair{3.0f, 3.0f},
                           std::pair{__builtin_nanf(""), 0.5f}}) {
    ASSERT_TRUE(SetObjectProperty(&sphere, "Radius", PropertyWordFromFloat(set)));
    EXPECT_EQ(kept, sphere.radius) << set;
  }
  SetObjectProperty(&sphere, "Auto Link Distance", PropertyWordFromFloat(-4.0f));
  EXPECT_EQ(0.0f, sphere.autoLinkDistance);
  TEString text;
  sphere.GetTypeText(text);
  EXPECT_STREQ("Sphere Goal Node", text.CStr());

  TGoalBoxNodeComponentR box;
  EXPECT_EQ(-1.0f, box.box.box.axes[0].x);
  EXPECT_EQ(1.0f, box.box.box.axes[2].z);
  // Turns about the y axis, with x' = x cos + z sin and z' = z cos - x sin. At 90 degrees axis 0
  // goes from (-1, 0) to (0, 1) in x and z, and axis 2 from (0, 1) to (1, 0). The checks allow a
  // tolerance because the float cosine of 90 degrees is not exactly 0.
  ASSERT_TRUE(SetObjectProperty(&box, "Rotation", PropertyWordFromFloat(90.0f)));
  EXPECT_NEAR(0.0f, box.box.box.axes[0].x, 1e-6f);
  EXPECT_NEAR(1.0f, box.box.box.axes[0].z, 1e-6f);
  EXPECT_NEAR(1.0f, box.box.box.axes[2].x, 1e-6f);
  EXPECT_NEAR(0.0f, box.box.box.axes[2].z, 1e-6f);
  uintptr_t word = 0;
  GetObjectProperty(&box, "Rotation", &word);
  EXPECT_NEAR(90.0f, FloatFromPropertyWord(word), 1e-4f);
  // Half Length goes to extent 2 and Half Height to extent 1. A negative length becomes 0, so a
  // box never gets a negative extent from this setter.
  SetObjectProperty(&box, "Half Length", PropertyWordFromFloat(-2.0f));
  SetObjectProperty(&box, "Half Height", PropertyWordFromFloat(4.0f));
  EXPECT_EQ(0.0f, box.box.box.extents[2]);
  EXPECT_EQ(4.0f, box.box.box.extents[1]);
}

class Marker : public TLocalEntity {};

// A started 512 m world with an entity on its terrain.
class GoalComponentWorld : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterGameGoalGraphClasses();
    // Dry walkable ground over the first 128 m square.
    map.GetTerrainData().waterLevel = -10.0f;
    for (int32_t z = 0; z < 128; ++z)
      for (int32_t x = 0; x < 128; ++x) map.GetTerrainData().SetSample(x, z, 0.0f, true);
    // The ground is written before the start, so the world comes up with walkable nodes already in
    // this square.
    Start();
    entity.id = 7;
    entity.layerId = 0;
    // The entity is wired to the manager by hand and not added to it, which is why TearDown has to
    // take the pointer away again.
    entity.manager = &world.GetEntityManager();
    entity.worldTransform.position = {50.1f, 0.0f, 50.1f};
    // The index comes back as the component id in the extra data; together with the entity's id 7
    // it tells which component a meta node belongs to.
    resource.index = 3;
    resource.offset = {1.0f, 0.0f, 0.0f};
  }
  void TearDown() override {
    // The entity is a member of the fixture and outlives this call, so it must let go of the
    // manager before the base class takes the world down.
    entity.manager = nullptr;
    map.Deactivate();
    WorldFixture::TearDown();
  }
  TKZGoalMetaGraph& Meta() { return map.GetGoalGraph(); }
  Marker entity;
  TGoalSphereNodeComponentR resource;
};

TEST_F(GoalComponentWorld, ComponentsPlaceTheirMetaNodesNearTheEntity) {
  ASSERT_EQ(&world, entity.GetEntityWorld());
  TKZGoalBaseMetaNode* node = resource.CreateMetaNode(&Meta());
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(2.0f, node->GetRadius());
  resource.ConfigureMetaNode(node, &entity, nullptr);
  EXPECT_EQ(1, node->enabled);
  // The point is the entity's position plus the component's offset, (51.1, 50.1) in x and z. With
  // 0.5 per node, 51.1 / 0.5 = 102.2 gives column 102 and 50.1 / 0.5 = 100.2 gives row 100. Column
  // 102 has its centre at 51.25.
  EXPECT_EQ((TKZNode{102, 100, 127}), node->anchor);
  EXPECT_FLOAT_EQ(51.1f, node->GetPosition().x);
  EXPECT_NEAR(-0.15f, node->offset.x, 1e-4f) << "from the anchor's centre (51.25) to the point";
  ASSERT_TRUE(node->extraData);
  auto* extra = node->extraData.As<TGoalMetaNodeExtraData>();
  EXPECT_EQ(1, extra->linked);
  EXPECT_EQ(7, extra->entityId);
  EXPECT_EQ(3, extra->componentId);

  // No node within 2.0 of the point: disabled, anchor -1s.
  entity.worldTransform.position = {-40.0f, 0.0f, -40.0f};
  // The same meta node is configured a second time, so the anchor, the offset and the enabled
  // state of the first placing all have to be overwritten. Only the position still tells where the
  // component wanted to be.
  resource.ConfigureMetaNode(node, &entity, nullptr);
  EXPECT_EQ(0, node->enabled);
  EXPECT_EQ(TKZNode{}, node->anchor);
  EXPECT_EQ(0.0f, node->offset.x);
  EXPECT_FLOAT_EQ(-39.0f, node->GetPosition().x);

  // A box component hands its turned box over.
  TGoalBoxNodeComponentR box;
  box.SetRotationDegrees(90.0f);
  entity.worldTransform.position = {80.0f, 0.0f, 20.0f};
  TKZGoalBaseMetaNode* boxNode = box.CreateMetaNode(&Meta());
  box.ConfigureMetaNode(boxNode, &entity, nullptr);
  EXPECT_EQ(1, boxNode->enabled);
  EXPECT_EQ(80.0f, boxNode->GetPosition().x);
  EXPECT_NEAR(1.0f, static_cast<TKZBoxGoalMetaNode*>(boxNode)->box.box.axes[2].x, 1e-6f);
}

// The goal node's enabled state can be changed by a script while the component is active, so
// leaving the world has to save it and entering has to restore it.
TEST_F(GoalComponentWorld, DeactivationKeepsAScriptDisabledGoalNodeDisabled) {
  TKZGoalBaseMetaNode* node = resource.CreateMetaNode(&Meta());
  resource.ConfigureMetaNode(node, &entity, nullptr);
  TKZGoalGraph goals;
  // The live component switches a goal node, and a meta node has none until the goal graph is
  // built from it.
  Meta().BuildGoalGraph(&goals, &world.GetNodeManagerObject(), nullptr);
  ASSERT_NE(nullptr, node->goalNode);
  ASSERT_EQ(1, node->goalNode->enabled);

  TGoalNodeComponentE live;
  live.entity = &entity;
  live.BindResource(&resource);
  // Needs the entity and the resource set before: their ids, 7 and 3, are what the meta node is
  // found by.
  live.EnterWorld();
  EXPECT_EQ(node, live.metaNode) << "found through the extra data";
  EXPECT_EQ(1, node->goalNode->enabled);

  // With 0, a component that simply enabled its node on entering would fail; with 1, one that
  // never enabled it again would.
  for (uint8_t before : {0, 1}) {
    node->goalNode->enabled = before;  // a script's switch
    live.LeaveWorld();
    EXPECT_EQ(0, node->goalNode->enabled);
    EXPECT_EQ(0, node->enabled);
    live.EnterWorld();
    EXPECT_EQ(before, node->goalNode->enabled);
    EXPECT_EQ(before, node->enabled);
  }

  // 0x7009C re-places the meta node after the entity moved, only while active.
  entity.worldTransform.position = {60.1f, 0.0f, 50.1f};
  TENotifyMessage message;
  message.code = static_cast<int32_t>(kGoalNodePlaceMessage);
  live.Notify(&message);
  EXPECT_EQ((TKZNode{122, 100, 127}), node->anchor);
  live.LeaveWorld();
  // Placing again would give column 142, from 71.1 / 0.5 = 142.2. The anchor staying at 122 shows
  // that the message was ignored after leaving.
  entity.worldTransform.position = {70.1f, 0.0f, 50.1f};
  live.Notify(&message);
  EXPECT_EQ((TKZNode{122, 100, 127}), node->anchor);
  // The meta graph belongs to the map and outlives the local goals, so the built graph is reset
  // while both still exist.
  Meta().ResetGoalGraph(&goals);
}

TEST(GameGoalArchive, ExtraDataAndComponentFieldsUseTheirIds) {
  // Extra data: 10 linked, 11 entity, 12 component, 13 flag.
  const uint8_t bytes[] = {4, 10, 0, 11, 1, 12, 5, 13, 9, 1, 42, 0, 0, 0, 3, 0, 0, 0, 1};
  TGoalMetaNodeExtraData extra;
  TEDataReadStream in(bytes, sizeof bytes);
  TEReadStorageStream reader(&in);
  extra.Serialize(&reader);
  EXPECT_EQ(1, extra.linked);
  EXPECT_EQ(42, extra.entityId);
  EXPECT_EQ(3, extra.componentId);
  EXPECT_EQ(1, extra.componentFlag);
  // A fresh object has -1 for both ids, so the 42 and the 3 above can only come from the stream.
  TGoalMetaNodeExtraData blank;
  EXPECT_EQ(-1, blank.entityId);
  EXPECT_EQ(-1, blank.componentId);

  // Sphere component: 20 index, 22 enabled, 30 auto link, 31 local planes,
  // 45 radius.
  const uint8_t sphere[] = {5, 20, 0, 22, 4, 30, 5, 31, 9, 45, 10, 6, 0, 0, 0, 0,
                            0, 0, 0x80, 0x40, 0, 0, 0, 0x40, 0x40};
  TGoalSphereNodeComponentR resource;
  TEDataReadStream sin(sphere, sizeof sphere);
  TEReadStorageStream sreader(&sin);
  resource.Serialize(&sreader);
  // Checked before the fields, since matching values alone would not show that the reader had run
  // into an error.
  EXPECT_FALSE(sreader.HasFailed());
  EXPECT_EQ(6, resource.index);
  EXPECT_EQ(0, resource.enabled);
  EXPECT_EQ(4.0f, resource.autoLinkDistance);
  EXPECT_EQ(0, resource.onlyLocalWalkplanes);
  EXPECT_EQ(3.0f, resource.radius);
}

}  // namespace
