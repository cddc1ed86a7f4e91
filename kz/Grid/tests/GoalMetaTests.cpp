// The goal meta graph: its archive pinned by bytes written from the field
// table, damaged archives, the meta edge's properties, and the building of
// the goal graph on a terrain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Grid/KZGoalMeta.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/Grid/tests/TerrainGround.h"
#include "kz/World/KZMap.h"
#include "render/Device/REDebugRenderer.h"

namespace {

// Stands for "no limit" in a link's maximum distance, and serves further down as a radius that
// must be refused.
constexpr float kGoalMetaInf = __builtin_huge_valf();
using Bytes = std::vector<uint8_t>;

// Copies the value in the machine's own byte order, so the fixture matches the archive where the
// two orders agree.
Bytes Int(int32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
Bytes Float(float v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
Bytes Floats(std::initializer_list<float> values) {
  Bytes b;
  for (float v : values) {
    Bytes f = Float(v);
    b.insert(b.end(), f.begin(), f.end());
  }
  return b;
}
// A four-byte length and then the characters, with no closing zero: "gate" takes 4 + 4 = 8 bytes.
Bytes Text(const std::string& s) {
  Bytes b = Int(static_cast<int32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// One chunk of the archive: the class id when it has one, a directory of
// one-byte {id, offset} entries and the values in filing order.
struct Chunk {
  uint32_t classId = 0;
  std::vector<std::pair<int32_t, Bytes>> values;
  // Values stay in the order they were added, not sorted by id; the byte-for-byte comparison with
  // the writer depends on that. Returning the chunk allows chained calls.
  Chunk& Add(int32_t id, const Bytes& bytes) {
    values.push_back({id, bytes});
    return *this;
  }
  // Each offset counts from the start of the value data and is taken before its value is appended.
  // Three four-byte values get offsets 0, 4 and 8. Offsets are cast to one byte, so a value must
  // start at 255 or lower; in the full fixture the edges start at 177, which leaves little room
  // for more node data.
  Bytes Encode() const {
    Bytes out;
    // Lists, boxes and other parts without a class of their own leave classId at 0, and then no id
    // is written at all.
    if (classId) out = Int(static_cast<int32_t>(classId));
    out.push_back(static_cast<uint8_t>(values.size()));
    Bytes data;
    for (const auto& [id, bytes] : values) {
      out.push_back(static_cast<uint8_t>(id));
      out.push_back(static_cast<uint8_t>(data.size()));
      data.insert(data.end(), bytes.begin(), bytes.end());
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }
};

// Six four-byte fields in a row, 24 bytes, without a directory: the fields are known by their
// position, so their order here must not change.
Bytes LinkBlock(int32_t value, int32_t size, int32_t enabled, uint32_t flags, float maxDistance, int32_t metaId) {
  Bytes b = Int(value);
  for (const Bytes& part : {Int(size), Int(enabled), Int(static_cast<int32_t>(flags)), Float(maxDistance), Int(metaId)})
    b.insert(b.end(), part.begin(), part.end());
  return b;
}

// The map's meta graph: sphere node 1 (layer 2, anchor (10, 12, 127),
// offset (0, 0.5, 0), centre (5.25, 0, 6.25), radius 4), box node 2 (anchor
// (30, 12, 127), a box of half extents 2, 1, 3 at (15, 0, 6)); edge 1 from 1
// to 2, type 1, alias "gate", forced, link {7, 3, 1, 0x1010, 12.5, 0};
// counters 2 and 1.
Bytes MetaGraphFixture() {
  Chunk sphere;
  sphere.classId = 0x4000803;
  sphere.Add(1, Int(1))
      .Add(3, Int(2))
      .Add(5, Int(10))
      .Add(6, Int(12))
      .Add(7, Int(127))
      .Add(9, Floats({0.0f, 0.5f, 0.0f}))
      .Add(11, Floats({5.25f, 0.0f, 6.25f}))
      .Add(12, Float(4.0f));
  Chunk obb;
  // Nine floats for the three unit axes, then the half extents, then the centre: 15 floats, 60
  // bytes.
  obb.Add(20, Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 1, 3, 15, 0, 6}));
  Chunk box;
  box.classId = 0x400080F;
  // Layer and offset are missing here on purpose of the comparison below: the reader must fill in
  // their defaults, and the writer must leave default values out, or the bytes written back would
  // differ.
  box.Add(1, Int(2)).Add(5, Int(30)).Add(6, Int(12)).Add(7, Int(127)).Add(11, obb.Encode());
  Chunk nodeList;
  nodeList.Add(0, sphere.Encode()).Add(1, box.Encode());
  Chunk nodes;
  // Value 5 is the id counter and value 1 the list, whose entries are numbered by index. The
  // counter is filed first, here and for the edges.
  nodes.Add(5, Int(2)).Add(1, nodeList.Encode());

  Chunk edge;
  edge.classId = 0x4000804;
  edge.Add(1, Int(1))
      .Add(10, LinkBlock(7, 3, 1, 0x1010, 12.5f, 0))
      .Add(11, Int(1))
      .Add(12, Int(2))
      .Add(13, Int(1))
      .Add(14, Text("gate"))
      .Add(20, Bytes{1});
  Chunk edgeList;
  edgeList.Add(0, edge.Encode());
  Chunk edges;
  edges.Add(5, Int(1)).Add(1, edgeList.Encode());

  Chunk root;
  root.Add(5, nodes.Encode()).Add(6, edges.Encode());
  return root.Encode();
}

// Gives false when the reader has failed, but the object may by then hold part of the data. The
// tests with damaged input ignore the result where they look at what was kept.
bool Read(TEObject& object, const Bytes& bytes) {
  TEDataReadStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  TEReadStorageStream reader(&in);
  object.Serialize(&reader);
  return !reader.HasFailed();
}

// The inner block ends the writer's life before the buffer is copied, so nothing it does on
// destruction can be missed.
Bytes GoalMetaWrite(TEObject& object) {
  TEMemoryStream out;
  {
    TEWriteStorageStream writer(&out);
    object.Serialize(&writer);
  }
  return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize());
}

class GoalMeta : public ::testing::Test {
 protected:
  // Objects are made from class ids, so the classes are registered before the first test.
  // GoalMetaBuild inherits this function, so it runs for both suites and has to bear being called
  // twice.
  static void SetUpTestSuite() { RegisterGoalGraphClasses(); }
};

TEST_F(GoalMeta, TheArchiveReadsFromTheFieldTableAndWritesTheSameBytes) {
  const Bytes fixture = MetaGraphFixture();
  TKZGoalMetaGraph graph;
  ASSERT_TRUE(Read(graph, fixture));
  ASSERT_EQ(2, graph.nodeFactory.GetCount());
  EXPECT_EQ(2, graph.nodeFactory.counter);
  EXPECT_EQ(1, graph.edgeFactory.counter);

  // The cast checks that the class id in the archive chose the concrete type, not just that some
  // node has id 1.
  auto* sphere = dynamic_cast<TKZSphereGoalMetaNode*>(graph.FindNode(1));
  ASSERT_NE(nullptr, sphere);
  EXPECT_EQ(2, sphere->layer);
  EXPECT_EQ(1, sphere->enabled);
  EXPECT_EQ((TKZNode{10, 12, 127}), sphere->anchor);
  EXPECT_EQ(0.5f, sphere->offset.y);
  EXPECT_EQ(5.25f, sphere->centre.x);
  EXPECT_EQ(4.0f, sphere->GetRadius());
  EXPECT_EQ(&graph, sphere->GetOwner());

  auto* box = dynamic_cast<TKZBoxGoalMetaNode*>(graph.FindNode(2));
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(0, box->layer);
  EXPECT_EQ(3.0f, box->box.box.extents[2]);
  EXPECT_EQ(15.0f, box->GetPosition().x);
  // The radius reaches from the centre to a corner: sqrt(2*2 + 1*1 + 3*3) = sqrt(14), about 3.74.
  EXPECT_FLOAT_EQ(std::sqrt(14.0f), box->GetRadius());

  // The search ignores direction, so both orders of the ids find the same edge, while first and
  // second keep the order in which they were stored.
  auto* edge = graph.FindEdgeBetween(2, 1);
  ASSERT_NE(nullptr, edge);
  EXPECT_EQ(edge, graph.FindEdgeBetween(1, 2));
  EXPECT_EQ(nullptr, graph.FindEdgeBetween(1, 3));
  EXPECT_EQ(sphere, edge->first);
  EXPECT_EQ(box, edge->second);
  EXPECT_EQ(7, edge->link.linkValue);
  EXPECT_EQ(3, edge->link.maxCreatureSize);
  EXPECT_EQ(0x1010u, edge->link.flags);
  EXPECT_EQ(12.5f, edge->link.maxDistance);
  EXPECT_EQ(1, edge->type);
  EXPECT_STREQ("gate", edge->alias.CStr());
  EXPECT_EQ(1, edge->forced);

  // The writer files the same values in the same order.
  EXPECT_EQ(fixture, GoalMetaWrite(graph));

  // Defaults: an empty archive gives empty factories; a bare sphere node
  // has anchor -1s, radius 3, enabled.
  TKZSphereGoalMetaNode bare;
  // An empty chunk encodes to a single zero byte: no class id and a count of 0.
  ASSERT_TRUE(Read(bare, Chunk().Encode()));
  EXPECT_EQ(TKZNode{}, bare.anchor);
  EXPECT_EQ(3.0f, bare.radius);
  EXPECT_EQ(1, bare.enabled);
  TKZGoalMetaEdge plain;
  ASSERT_TRUE(Read(plain, Chunk().Encode()));
  EXPECT_EQ(1, plain.link.linkValue);
  EXPECT_EQ(1, plain.link.maxCreatureSize);
  EXPECT_EQ(kGoalMetaInf, plain.link.maxDistance);
}

TEST_F(GoalMeta, DamagedArchivesAreMended) {
  // A counter below the stored ids is raised: new objects do not repeat ids.
  {
    Chunk a, b, list, nodes, root;
    a.classId = b.classId = 0x4000803;
    a.Add(1, Int(4));
    b.Add(1, Int(9));
    list.Add(0, a.Encode()).Add(1, b.Encode());
    // The stored counter is 1 although ids 4 and 9 are in use. Reading raises it to 9, the highest
    // id, and the next object gets 10.
    nodes.Add(5, Int(1)).Add(1, list.Encode());
    root.Add(5, nodes.Encode());
    TKZGoalMetaGraph graph;
    ASSERT_TRUE(Read(graph, root.Encode()));
    EXPECT_EQ(9, graph.nodeFactory.counter);
    TKZGoalMetaObject* made = graph.nodeFactory.CreateMetaObject(TKZSphereGoalMetaNode::kClassId);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(10, made->id);
    EXPECT_EQ(&graph, made->GetOwner());
    EXPECT_EQ(nullptr, graph.nodeFactory.CreateMetaObject(0x4000064)) << "not a meta object";
  }
  // Creature sizes are clamped as the editor clamps them.
  for (auto [stored, kept] : {std::pair{15, 10}, std::pair{-3, 0}, std::pair{10, 10}}) {
    Chunk edge;
    // A chunk read straight into an object carries no class id; that is needed where a list has to
    // decide what to create.
    edge.Add(10, LinkBlock(1, stored, 1, 0, 2.0f, 0));
    TKZGoalMetaEdge meta;
    ASSERT_TRUE(Read(meta, edge.Encode()));
    EXPECT_EQ(kept, meta.link.maxCreatureSize) << stored;
    // The field after the clamped size must still come out right, which shows that clamping leaves
    // the rest of the block alone.
    EXPECT_EQ(2.0f, meta.link.maxDistance);
  }
  // A link record cut short by the end of the data keeps the defaults.
  {
    Chunk edge;
    Bytes shortBlock = LinkBlock(5, 4, 1, 0, 2.0f, 0);
    // Twenty of the 24 bytes remain, so just the last field is missing. The complete values before
    // it, such as linkValue 5, must be dropped as well: the block is taken whole or not at all.
    shortBlock.resize(20);
    edge.Add(10, shortBlock);
    TKZGoalMetaEdge meta;
    Read(meta, edge.Encode());
    EXPECT_EQ(1, meta.link.linkValue);
    EXPECT_EQ(kGoalMetaInf, meta.link.maxDistance);
  }
  // Nodes read again without the edges: the edges resolve their ends anew
  // (no end left pointing at a node that went).
  {
    TKZGoalMetaGraph graph;
    ASSERT_TRUE(Read(graph, MetaGraphFixture()));
    // The second archive holds node 2 alone, now as a sphere, and has no value 6. The nodes are
    // replaced while the edge from the first read stays, so its ends must be looked up by id
    // again: id 1 finds nothing, id 2 finds the new object.
    Chunk b, list, nodes, root;
    b.classId = 0x4000803;
    b.Add(1, Int(2));
    list.Add(0, b.Encode());
    nodes.Add(5, Int(2)).Add(1, list.Encode());
    root.Add(5, nodes.Encode());
    ASSERT_TRUE(Read(graph, root.Encode()));
    auto* edge = graph.FindEdgeBetween(1, 2);
    ASSERT_NE(nullptr, edge);
    EXPECT_EQ(nullptr, edge->first);
    ASSERT_NE(nullptr, graph.FindNode(2));
    EXPECT_EQ(graph.FindNode(2), edge->second);
    groundtest::TerrainGround ground(64);
    TKZGoalGraph goals;
    // With one end unresolved the edge has nothing to join, so building must pass over it instead
    // of following a null pointer.
    graph.BuildGoalGraph(&goals, &ground.nodes, nullptr);
    EXPECT_EQ(0, goals.GetEdgeCount());
  }
  // Every cut of the fixture reads without harm; what was read builds.
  const Bytes fixture = MetaGraphFixture();
  groundtest::TerrainGround ground(64);
  // Runs from no bytes at all to one byte short of the whole. Each round has a fresh meta graph
  // and goal graph; the ground is shared.
  for (size_t n = 0; n < fixture.size(); ++n) {
    TKZGoalMetaGraph graph;
    Read(graph, Bytes(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(n)));
    TKZGoalGraph goals;
    graph.BuildGoalGraph(&goals, &ground.nodes, nullptr);
    // Makes the meta objects forget their goal nodes and edges while both graphs still exist;
    // goals is destroyed before graph.
    graph.ResetGoalGraph(&goals);
  }
}

TEST_F(GoalMeta, EdgePropertiesClampAndShowInfinityAsMinusOne) {
  TKZGoalMetaEdge edge;
  uintptr_t word = 0;
  // Zero and negative values both mean no limit and are stored as infinity, which is read back as
  // -1. Writing that -1 again gives infinity, so a value shown and put back unchanged does not
  // alter the edge.
  ASSERT_TRUE(SetObjectProperty(&edge, "Max Distance", PropertyWordFromFloat(0.0f)));
  EXPECT_EQ(kGoalMetaInf, edge.link.maxDistance);
  ASSERT_TRUE(GetObjectProperty(&edge, "Max Distance", &word));
  EXPECT_EQ(-1.0f, FloatFromPropertyWord(word));
  SetObjectProperty(&edge, "Max Distance", PropertyWordFromFloat(-4.0f));
  EXPECT_EQ(kGoalMetaInf, edge.link.maxDistance);
  SetObjectProperty(&edge, "Max Distance", PropertyWordFromFloat(8.0f));
  GetObjectProperty(&edge, "Max Distance", &word);
  EXPECT_EQ(8.0f, FloatFromPropertyWord(word));
  for (auto [set, kept] : {std::pair{15, 10}, std::pair{-3, 0}, std::pair{4, 4}}) {
    SetObjectProperty(&edge, "Max Creature Size (0-10)", PropertyWordFromInt(set));
    EXPECT_EQ(kept, edge.link.maxCreatureSize) << set;
  }
  TEPropertyInfoList list;
  EnumerateObjectProperties(&edge, &list);
  // The names and types below are matched by position, so adding, removing or reordering a
  // property changes this test.
  ASSERT_EQ(5, list.count);
  const char* names[] = {"Alias", "Max Creature Size (0-10)", "Type", "Max Distance", "Forced"};
  const uint32_t types[] = {0x400202, 0x400200, 0x400A00C, 0x400201, 0x400206};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_STREQ(names[i], list.items[i].name);
    EXPECT_EQ(types[i], list.items[i].type);
  }
}

// Meta graphs built on a flat 64 m terrain.
class GoalMetaBuild : public GoalMeta {
 protected:
  // EXPECT is used because the ASSERT macros need a function that returns void. SetNodeAddress
  // sets the anchor and gives 0 when the address lies on the ground.
  TKZSphereGoalMetaNode* Sphere(int32_t x, int32_t z, float radius) {
    auto* node = static_cast<TKZSphereGoalMetaNode*>(meta.nodeFactory.CreateMetaObject(TKZSphereGoalMetaNode::kClassId));
    node->radius = radius;
    EXPECT_EQ(0, node->SetNodeAddress({x, z, 127}, &ground.nodes));
    return node;
  }
  // SetOwner comes last, when the edge already holds the ids of both ends.
  TKZGoalMetaEdge* Edge(TKZGoalBaseMetaNode* a, TKZGoalBaseMetaNode* b, int32_t type) {
    auto* edge = static_cast<TKZGoalMetaEdge*>(meta.edgeFactory.CreateMetaObject(TKZGoalMetaEdge::kClassId));
    edge->firstId = a->id;
    edge->secondId = b->id;
    edge->type = type;
    edge->SetOwner(&meta);
    return edge;
  }
  // Members are destroyed in reverse order: goals first, then meta, and the ground last, so it
  // outlives what was built on it.
  groundtest::TerrainGround ground{64};
  TKZGoalMetaGraph meta;
  TKZGoalGraph goals;
};

TEST_F(GoalMetaBuild, EdgeTypesBuildTwoOneOrNoGoalEdges) {
  TKZSphereGoalMetaNode* a = Sphere(20, 20, 2.0f);
  TKZSphereGoalMetaNode* b = Sphere(40, 20, 2.0f);
  EXPECT_EQ(1, a->id);
  EXPECT_EQ(2, b->id);
  // Four parallel edges between the same two nodes. Type 0 builds both directions, type 1 fills
  // slot 0 with a to b, type 2 fills slot 1 with b to a, and type 3 builds none: 2 + 1 + 1 + 0 =
  // 4.
  TKZGoalMetaEdge* edges[] = {Edge(a, b, 0), Edge(a, b, 1), Edge(a, b, 2), Edge(a, b, 3)};
  edges[0]->alias.Assign("both");
  meta.BuildGoalGraph(&goals, &ground.nodes, nullptr);
  ASSERT_NE(nullptr, a->goalNode);
  EXPECT_EQ(1, a->goalNode->enabled);
  EXPECT_EQ(1, a->goalNode->metaId);
  EXPECT_GT(a->goalNode->covered.GetCount(), 4);
  EXPECT_EQ(4, goals.GetEdgeCount());
  EXPECT_NE(nullptr, edges[0]->goalEdges[0]);
  EXPECT_NE(nullptr, edges[0]->goalEdges[1]);
  EXPECT_EQ(a->goalNode, edges[1]->goalEdges[0]->Source());
  EXPECT_EQ(nullptr, edges[1]->goalEdges[1]);
  EXPECT_EQ(nullptr, edges[2]->goalEdges[0]);
  EXPECT_EQ(a->goalNode, edges[2]->goalEdges[1]->Target());
  EXPECT_EQ(nullptr, edges[3]->goalEdges[0]);
  EXPECT_EQ(nullptr, edges[3]->goalEdges[1]);
  EXPECT_EQ(edges[0]->id, edges[0]->goalEdges[1]->metaId);
  // The anchors are 20 nodes apart at half a metre each, which makes 10 m.
  EXPECT_FLOAT_EQ(10.0f, edges[0]->goalEdges[0]->distance);
  TKZGoalGraph::AliasMap::iterator first, last;
  EXPECT_TRUE(goals.FindEdgesByAlias("both", &first, &last));

  // A route from a's goal node to b's.
  TKZGoalGraphFinder finder;
  finder.graph = &goals;
  TKZGoalGraphSolution solution;
  ASSERT_EQ(kPathFound, finder.FindPath(nullptr, &solution, a->goalNode, b->goalNode, nullptr));
  // Both ends count as nodes of the solution, so a route over one edge has two.
  EXPECT_EQ(2, solution.GetNodeCount());

  // Rebuilding a goal node twice: its edges go with it and their meta edges
  // forget them; rebuilding the edges then leaves nothing dangling (ASan).
  a->BuildGoalNode(&goals, &ground.nodes, nullptr);
  a->BuildGoalNode(&goals, &ground.nodes, nullptr);
  // All four goal edges touch a, so replacing its goal node removes them all, although b's node
  // was left alone.
  EXPECT_EQ(0, goals.GetEdgeCount());
  EXPECT_EQ(nullptr, edges[0]->goalEdges[0]);
  EXPECT_FALSE(goals.FindEdgesByAlias("both", &first, &last));
  // BuildGoalNode does not bring the edges back; they have to be built afterwards, once both goal
  // nodes exist.
  for (TKZGoalMetaEdge* edge : edges) edge->BuildGoalEdges(&goals, &meta);
  EXPECT_EQ(4, goals.GetEdgeCount());
  EXPECT_EQ(2, goals.GetNodeCount());
  ASSERT_EQ(kPathFound, finder.FindPath(nullptr, &solution, b->goalNode, a->goalNode, nullptr));

  // A reset world: every meta object forgets what it built.
  meta.ResetGoalGraph(&goals);
  EXPECT_EQ(0, goals.GetNodeCount());
  EXPECT_EQ(nullptr, a->goalNode);
  EXPECT_EQ(nullptr, edges[0]->goalEdges[1]);
  meta.BuildGoalGraph(&goals, &ground.nodes, nullptr);
  EXPECT_EQ(4, goals.GetEdgeCount());
}

TEST_F(GoalMetaBuild, SpheresKeepNodesAtTheirRadiusAndDisabledEndsBuildNoEdges) {
  // Node (20, 20) is centred at (10.25, 10.25); (22, 20) lies exactly 1.0 away.
  TKZSphereGoalMetaNode* a = Sphere(20, 20, 1.0f);
  meta.BuildGoalGraph(&goals, &ground.nodes, nullptr);
  const TKZNodeList& covered = a->goalNode->covered;
  // Find gives an index, or a negative number when the node is missing. Node 22 has its centre at
  // 11.25, so the radius itself counts as inside.
  EXPECT_GE(covered.Find({22, 20, 127}), 0) << "exactly at the radius";
  EXPECT_GE(covered.Find({20, 18, 127}), 0);
  // One metre across and half a metre deep is about 1.12 m, outside the radius; (21, 21) below is
  // about 0.71 m away and inside.
  EXPECT_LT(covered.Find({22, 21, 127}), 0) << "beyond it";
  EXPECT_GE(covered.Find({21, 21, 127}), 0);
  EXPECT_EQ(1, a->goalNode->enabled);
  EXPECT_EQ((TKZNode{20, 20, 127}), a->goalNode->anchor);

  // Negative and non-finite radii collect nothing: the goal node is
  // disabled, and an edge to it builds nothing.
  for (float r : {-1.0f, kGoalMetaInf, __builtin_nanf("")}) {
    // Every round adds another sphere at the same place and rebuilds the whole graph. An infinite
    // radius must collect nothing rather than the entire ground, and NaN must not slip through a
    // comparison.
    TKZSphereGoalMetaNode* bad = Sphere(40, 40, r);
    TKZGoalMetaEdge* edge = Edge(a, bad, 0);
    meta.BuildGoalGraph(&goals, &ground.nodes, nullptr);
    EXPECT_EQ(0, bad->goalNode->enabled) << r;
    EXPECT_EQ(0, bad->goalNode->covered.GetCount());
    EXPECT_EQ(nullptr, edge->goalEdges[0]);
  }

  // An anchor off the ground disables the meta node and its goal node.
  TKZSphereGoalMetaNode* lost = static_cast<TKZSphereGoalMetaNode*>(
      meta.nodeFactory.CreateMetaObject(TKZSphereGoalMetaNode::kClassId));
  // Set up without the Sphere helper, which expects the address to be accepted.
  EXPECT_EQ(-1, lost->SetNodeAddress({-4, 3, 127}, &ground.nodes));
  EXPECT_EQ(0, lost->enabled);
  meta.BuildGoalGraph(&goals, &ground.nodes, nullptr);
  // A goal node is still made for a disabled meta node, so goalNode can be used here; it is merely
  // switched off.
  EXPECT_EQ(0, lost->goalNode->enabled);
}

TEST_F(GoalMetaBuild, AMetaNodeOnAnInactiveLayerGivesADisabledGoalNode) {
  TKZMap map;
  // Just layer 0 is active at first, which is where new nodes start; the second sphere is moved to
  // layer 3.
  map.GetActiveLayerIds().Add(0);
  meta.SetMap(&map);
  TKZSphereGoalMetaNode* active = Sphere(20, 20, 2.0f);
  TKZSphereGoalMetaNode* hidden = Sphere(40, 20, 2.0f);
  hidden->layer = 3;
  meta.BuildGoalGraph(&goals, &ground.nodes, nullptr);
  EXPECT_EQ(1, active->goalNode->enabled);
  EXPECT_EQ(0, hidden->goalNode->enabled);
  TKZGoalPickList picks;
  meta.nodeFactory.AddPickMarkersAll(&picks);
  ASSERT_EQ(1u, picks.size()) << "markers for active layers only";
  EXPECT_EQ(active, picks[0].object);
  map.GetActiveLayerIds().Add(3);
  meta.BuildGoalGraph(&goals, &ground.nodes, nullptr);
  // The active layers are looked up while building, so the newly added layer takes effect with the
  // rebuild.
  EXPECT_EQ(1, hidden->goalNode->enabled);
  // The map is a local that ends before the fixture's meta graph does, so the graph must let go of
  // it first.
  meta.ClearMap();
}

TEST_F(GoalMetaBuild, BoxesKeepTheNodesTheyHoldAndTurnAboutTheVertical) {
  auto* box = static_cast<TKZBoxGoalMetaNode*>(meta.nodeFactory.CreateMetaObject(TKZBoxGoalMetaNode::kClassId));
  box->box.box.extents[0] = 2.0f;
  box->box.box.extents[2] = 0.5f;
  ASSERT_EQ(0, box->SetNodeAddress({40, 40, 127}, &ground.nodes));
  meta.BuildGoalGraph(&goals, &ground.nodes, nullptr);
  const TKZNodeList& covered = box->goalNode->covered;
  // Node 43 lies 1.5 m along x, within the half extent of 2; node 42 lies 1 m along z, beyond the
  // 0.5.
  EXPECT_GE(covered.Find({43, 40, 127}), 0);
  EXPECT_LT(covered.Find({40, 42, 127}), 0) << "outside the box's depth";
  EXPECT_EQ(0, box->SetRotationY(0.0f));
  EXPECT_EQ(1.0f, box->box.box.axes[0].x);
  EXPECT_EQ(0, box->SetRotationY(1.5707964f));
  // The angle is a rounded quarter turn, so the cosine is near zero but not exactly zero.
  EXPECT_NEAR(0.0f, box->box.box.axes[0].x, 1e-6f);
  EXPECT_NEAR(1.0f, std::fabs(box->box.box.axes[0].z), 1e-6f);
  EXPECT_EQ(box->box.box.axes[0].z, box->box.box.axes[2].x);
  // A sphere has no rotation to set and answers with -1.
  EXPECT_EQ(-1, TKZSphereGoalMetaNode().SetRotationY(1.0f));
}

// Lines drawn, with their colours.
class GoalMetaLineRecorder : public TREDebugRenderer {
 public:
  HRESULT DrawLine(const TEVector3& a, const TEVector3& b, uint32_t colour, uint8_t) override {
    lines.push_back({a, b, colour});
    return 0;
  }
  struct Line {
    TEVector3 a, b;
    uint32_t colour;
  };
  std::vector<Line> lines;
};

TEST_F(GoalMetaBuild, PickMarkersAndDebugLines) {
  TKZSphereGoalMetaNode* a = Sphere(20, 20, 2.0f);
  TKZSphereGoalMetaNode* b = Sphere(32, 20, 2.0f);
  TKZGoalMetaEdge* edge = Edge(a, b, 1);
  TKZGoalPickList picks;
  edge->AddPickMarkers(&picks);
  ASSERT_EQ(2u, picks.size());
  // The ends are 12 nodes, or 6 m, apart, so the two markers stand 2 m and 4 m from a.
  EXPECT_FLOAT_EQ(a->GetPosition().x + 2.0f, picks[0].position.x) << "a third of the way";
  EXPECT_FLOAT_EQ(a->GetPosition().x + 4.0f, picks[1].position.x);
  EXPECT_EQ(0xFFFF00FFu, picks[0].colour);
  edge->enabled = 0;
  EXPECT_EQ(0xFF0000FFu, edge->GetDebugColour());
  edge->hidden = 1;
  picks.clear();
  edge->AddPickMarkers(&picks);
  EXPECT_TRUE(picks.empty()) << "hidden edges add none";

  // The edge's line is raised 0.3 above its ends; a selected node marks its
  // covered nodes.
  meta.BuildGoalGraph(&goals, &ground.nodes, nullptr);
  GoalMetaLineRecorder recorder;
  TKZGoalDebugContext context;
  context.renderer = &recorder;
  context.nodes = &ground.nodes;
  edge->DebugRender(&context);
  ASSERT_FALSE(recorder.lines.empty());
  // The first line recorded must be the edge's own line. The edge is still hidden at this point:
  // that removes its pick markers, not its debug line.
  EXPECT_FLOAT_EQ(a->GetPosition().y + 0.3f, recorder.lines[0].a.y);
  recorder.lines.clear();
  context.selected = a;
  // The qualified name calls the base class version without virtual dispatch, so anything the
  // sphere draws in addition stays out of the count: one line for each covered node.
  a->TKZGoalBaseMetaNode::DebugRender(&context);
  EXPECT_EQ(static_cast<size_t>(a->goalNode->covered.GetCount()), recorder.lines.size());
  EXPECT_EQ(0xFFFFFFFFu, recorder.lines[0].colour) << "on the current layer";

  // The solution draws spheres at its nodes and lines along its edges.
  TKZGoalGraphFinder finder;
  finder.graph = &goals;
  TKZGoalGraphSolution solution;
  // The meta edge is still disabled and hidden here, yet the route is found. Its enabled flag does
  // not stop the goal edge from being built or used.
  ASSERT_EQ(kPathFound, finder.FindPath(nullptr, &solution, a->goalNode, b->goalNode, nullptr));
  recorder.lines.clear();
  solution.DebugDraw(&recorder, 0xFF123456u, 1);
  ASSERT_FALSE(recorder.lines.empty());
  EXPECT_EQ(0xFF123456u, recorder.lines.back().colour);
  // Drawing starts at index 1, the last of two nodes, so the edge leading to it is left out and
  // the 36 lines are one sphere.
  EXPECT_EQ(36u, recorder.lines.size()) << "one sphere from index 1 on, no edge";
}

}  // namespace
