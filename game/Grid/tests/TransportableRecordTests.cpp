// The transportable's footprint mode record and progress record.
#include <gtest/gtest.h>

#include <vector>

#include "game/Grid/TransportableRecords.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/tests/MoveGrid.h"
#include "kz/World/KZWorld.h"
#include "testsupport/MakeObject.h"

namespace {

TEST(TransportableRecords, FootprintModesApplyClearAndRefuse) {
  TERef worldRef;
  worldRef.Adopt(new TKZWorld);
  auto* world = worldRef.As<TKZWorld>();
  world->GetNodeManagerObject().SetNodeSize(1024, 1024);
  world->GetNodeManagerObject().Init(128, 128);
  TKZFootPrintSessionControler session;
  session.Init(world, world->GetNodeManagerObject().GetMoveSystem());
  world->SetFootprintController(&session);
  TERef object = testsupport::Make<TKZLocalEntity>();

  TFootprintModeRecord record;
  const TEVector3 point = {10.0f, 0.0f, 10.0f};
  EXPECT_EQ(-1, record.SetFootprintMode(&point, 1, 2.0f)) << "no transportable";
  record.transportable = object.As<TKZLocalEntity>();
  EXPECT_EQ(-1, record.SetFootprintMode(&point, 1, 2.0f)) << "in no world";
  record.world = world;
  EXPECT_EQ(0, record.SetFootprintMode(&point, 0, 0.0f)) << "the same mode";
  EXPECT_EQ(0, session.sessionCount);

  ASSERT_EQ(0, record.SetFootprintMode(&point, 1, 2.0f));
  EXPECT_EQ(1, session.sessionCount);
  EXPECT_FLOAT_EQ(22.0f, record.sphere[3]);
  EXPECT_EQ(0, record.request.costlyMarks);
  EXPECT_EQ(record.transportable, record.request.entity);
  EXPECT_EQ(0, record.SetFootprintMode(&point, 1, 5.0f));
  EXPECT_EQ(1, session.sessionCount) << "the same mode does nothing";

  // Mode 2: the costly marks and the smaller sphere.
  ASSERT_EQ(0, record.SetFootprintMode(&point, 2, 5.0f));
  EXPECT_EQ(2, session.sessionCount);
  EXPECT_FLOAT_EQ(20.0f, record.sphere[3]);
  EXPECT_EQ(1, record.request.costlyMarks);

  EXPECT_EQ(-1, record.SetFootprintMode(nullptr, 1, 0.0f)) << "no point";
  EXPECT_EQ(1, record.mode) << "the new mode stays";
  EXPECT_EQ(-1, record.SetFootprintMode(&point, 9, 0.0f));
  EXPECT_EQ(0, record.SetFootprintMode(nullptr, 0, 0.0f));
  EXPECT_EQ(nullptr, record.request.entity);
  world->SetFootprintController(nullptr);
}

// Blocks its own cell (and marks it costly when the session takes costly
// marks).
class Stamper : public TKZLocalEntity {
 public:
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest&) override {
    TKZCellRef cell;
    if (!session->moveSystem->GetCell(GetNode(), &cell)) return;
    TKZMoveNodeList cells;
    cells.Add(cell);
    session->MarkFootprintNodes(cells, 0);
    TKZNodeList nodes;
    nodes.Add(GetNode());
    session->MarkNodesCostly(nodes);
  }
};

TEST(TransportableRecords, SwitchingModesWipesTheMarksOfTheModeBefore) {
  TERef worldRef;
  worldRef.Adopt(new TKZWorld);
  auto* world = worldRef.As<TKZWorld>();
  TKZEOctree& octree = world->GetEntityManager().GetEntityOctree();
  octree.SetupGrid(64, 4, {0, -64, 0}, {256, 64, 256});
  TKZMoveSystem ms;
  ms.Init(256, 256);
  move_grid::Floor(ms, 0, 0, 255, 255);
  TKZFootPrintSessionControler session;
  session.Init(world, &ms);
  world->SetFootprintController(&session);

  // One stamper near each point, 40 m apart.
  std::vector<TERef> stampers;
  for (int32_t node : {20, 100}) {
    auto* e = new Stamper;
    stampers.emplace_back(e);
    e->Release();
    const TEVector3 centre = {node * 0.5f + 0.25f, 0.0f, node * 0.5f + 0.25f};
    e->boundingSphere = {centre, 0.5f};
    e->worldTransform.position = centre;
    e->nodeX = e->nodeZ = node;
    e->nodeLayer = 0;
    octree.InsertEntity(e);
  }
  const auto cell = [&](int32_t node) { return ms.ReadCell(TKZNode{node, node, 0}); };
  constexpr uint32_t kMarks = kCellMarkA | kCellFootprintBlocked | kCellCostly | kCellMarkB;
  TERef object = testsupport::Make<TKZLocalEntity>();
  TFootprintModeRecord record;
  record.transportable = object.As<TKZLocalEntity>();
  record.world = world;

  const TEVector3 near = {10.0f, 0.0f, 10.0f}, far = {50.0f, 0.0f, 50.0f};
  ASSERT_EQ(0, record.SetFootprintMode(&near, TFootprintModeRecord::kAroundWithRadius, 0.0f));
  EXPECT_TRUE(cell(20) & kCellFootprintBlocked);
  EXPECT_FALSE(cell(20) & kCellCostly) << "mode 1 takes no costly marks";
  EXPECT_FALSE(cell(100) & kCellFootprintBlocked) << "outside the 20 m sphere";

  ASSERT_EQ(0, record.SetFootprintMode(&far, TFootprintModeRecord::kAround, 0.0f));
  EXPECT_EQ(0u, cell(20) & kMarks) << "mode 1's marks are wiped before mode 2 applies";
  EXPECT_TRUE(cell(100) & kCellFootprintBlocked);
  EXPECT_TRUE(cell(100) & kCellCostly) << "mode 2 takes costly marks";
  EXPECT_EQ(1, session.touched.GetCount());

  ASSERT_EQ(0, record.SetFootprintMode(nullptr, TFootprintModeRecord::kNone, 0.0f));
  EXPECT_EQ(0u, cell(100) & kMarks) << "mode 0 wipes and applies nothing";
  for (TERef& ref : stampers) octree.RemoveEntity(static_cast<TKZLocalEntity*>(ref.Get()));
  world->SetFootprintController(nullptr);
}

TEST(TransportableRecords, ProgressFraction) {
  struct Case {
    float total, remaining, expected;
  } cases[] = {{10.0f, 12.0f, 0.0f}, {10.0f, -5.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-4.0f, 1.0f, 0.0f},
               {10.0f, 2.5f, 0.75f}};
  for (const Case& c : cases) {
    TTransportProgress progress;
    progress.total = c.total;
    progress.remaining = c.remaining;
    EXPECT_FLOAT_EQ(c.expected, progress.GetProgressFraction()) << c.total << " " << c.remaining;
  }
}

}  // namespace
