// The transportable's magnet list, footprint mode record and progress
// record.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Values/MagnetInterface.h"
#include "game/Grid/TransportableRecords.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/tests/MoveGrid.h"
#include "kz/World/KZWorld.h"
#include "testsupport/MakeObject.h"

namespace {

// Checks three records a carried object uses, through return codes, public fields and what their
// collaborators saw. TFootprintModeRecord runs against a real world and footprint session: a mode
// change wipes the old marks, then has entities near the point stamp theirs. TTransportProgress is
// plain arithmetic. TMagnetList is driven by a fixture that moves the object and calls
// UpdateMagnets with the selections; test magnets log the calls they get, and the put-down and
// pick-up notices work on the list that the last update left.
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
  // The two refusals above left the stored mode at 0: had they kept mode 1, the later request for
  // it would count as unchanged and start no session.
  EXPECT_EQ(0, record.SetFootprintMode(&point, 0, 0.0f)) << "the same mode";
  EXPECT_EQ(0, session.sessionCount);

  ASSERT_EQ(0, record.SetFootprintMode(&point, 1, 2.0f));
  EXPECT_EQ(1, session.sessionCount);
  // Mode 1 adds the radius passed in to a base of 20 m: 20 + 2 = 22.
  EXPECT_FLOAT_EQ(22.0f, record.sphere[3]);
  EXPECT_EQ(0, record.request.costlyMarks);
  EXPECT_EQ(record.transportable, record.request.entity);
  EXPECT_EQ(0, record.SetFootprintMode(&point, 1, 5.0f));
  EXPECT_EQ(1, session.sessionCount) << "the same mode does nothing";

  // Mode 2: the costly marks and the smaller sphere.
  ASSERT_EQ(0, record.SetFootprintMode(&point, 2, 5.0f));
  EXPECT_EQ(2, session.sessionCount);
  // Mode 2 leaves the passed radius of 5 out, so the sphere stays at 20.
  EXPECT_FLOAT_EQ(20.0f, record.sphere[3]);
  EXPECT_EQ(1, record.request.costlyMarks);

  // A missing point fails with the new mode already stored, unlike a missing object or world, so
  // the caller gets -1 and mode 1 together.
  EXPECT_EQ(-1, record.SetFootprintMode(nullptr, 1, 0.0f)) << "no point";
  EXPECT_EQ(1, record.mode) << "the new mode stays";
  EXPECT_EQ(-1, record.SetFootprintMode(&point, 9, 0.0f));
  EXPECT_EQ(0, record.SetFootprintMode(nullptr, 0, 0.0f));
  EXPECT_EQ(nullptr, record.request.entity);
  // The session is a local declared after the world reference and is destroyed before it, so the
  // world must let go of the pointer first.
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
    // The TERef took its own reference, so the one from new is dropped and the vector becomes the
    // owner.
    e->Release();
    // Nodes are 0.5 m wide and the extra 0.25 hits the middle: node 20 lies at 10.25 m, node 100
    // at 50.25 m.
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
  // From (10, 10) to the second stamper at (50.25, 50.25) is about 57 m, so it is not asked to
  // stamp.
  EXPECT_FALSE(cell(100) & kCellFootprintBlocked) << "outside the 20 m sphere";

  ASSERT_EQ(0, record.SetFootprintMode(&far, TFootprintModeRecord::kAround, 0.0f));
  EXPECT_EQ(0u, cell(20) & kMarks) << "mode 1's marks are wiped before mode 2 applies";
  EXPECT_TRUE(cell(100) & kCellFootprintBlocked);
  EXPECT_TRUE(cell(100) & kCellCostly) << "mode 2 takes costly marks";
  // Just the far cell is counted, so the wipe also emptied the touched list of mode 1's cell.
  EXPECT_EQ(1, session.touched.GetCount());

  ASSERT_EQ(0, record.SetFootprintMode(nullptr, TFootprintModeRecord::kNone, 0.0f));
  EXPECT_EQ(0u, cell(100) & kMarks) << "mode 0 wipes and applies nothing";
  // The stampers' references are destroyed before the world that owns the octree, so the entities
  // are taken out while they still exist.
  for (TERef& ref : stampers) octree.RemoveEntity(static_cast<TKZLocalEntity*>(ref.Get()));
  world->SetFootprintController(nullptr);
}

// The fraction is 1 - remaining / total, held within 0 to 1: 2.5 of 10 left gives 0.75, 12 left
// would give -0.2 and becomes 0, -5 left would give 1.5 and becomes 1. A total of zero or less
// gives 0.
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

// A magnet of the test's own: what it accepts, its spheres and what it heard.
class TestMagnet : public TTransportableMagnetInterface {
 public:
  bool AcceptsTransportable(TEObject*) override { return accepts; }
  void OnTransportableEnter(TEObject*) override { heard.push_back("enter"); }
  void OnTransportableLeave(TEObject*) override { heard.push_back("leave"); }
  void OnPutDownNear(TEObject*) override { heard.push_back("put down"); }
  void OnPickedUpNear(TEObject*) override { heard.push_back("picked up"); }
  // Copies the sphere into the caller's record and returns that same record, so a test can change
  // catchSphere and the next update uses it.
  TMagnetRecord* GetCatchSphere(TMagnetRecord* record) override { return &(*record = catchSphere); }
  TMagnetRecord* GetEventSphere(TMagnetRecord* record) override { return &(*record = eventSphere); }
  // Hands over the log and leaves it empty, so each check sees just the calls made since the last
  // Take.
  std::vector<std::string> Take() { return std::exchange(heard, {}); }

  bool accepts = true;
  TMagnetRecord catchSphere{{0.0f, 0.0f, 0.0f}, 0.0f};
  TMagnetRecord eventSphere{{0.0f, 0.0f, 0.0f}, 0.0f};
  std::vector<std::string> heard;
};

class MagnetEntity : public TLocalEntity {
 public:
  // An entity without the active flag is dropped from the list, so the test magnets set it from
  // the start.
  MagnetEntity() { flags |= kFlagActive; }
  TTransportableMagnetInterface* GetTransportableMagnetInterface() override { return &magnet; }
  TestMagnet magnet;
};

// Holds three magnets with 5 m catch spheres at the origin, but puts just the first two in
// selections; the third waits for a test that adds it to axles.
class MagnetListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    carried = testsupport::Make<TLocalEntity>();
    list.transportable = carried.As<TLocalEntity>();
    for (TERef& ref : held) {
      ref.Adopt(new MagnetEntity);
      ref.As<MagnetEntity>()->magnet.catchSphere = {{0.0f, 0.0f, 0.0f}, 5.0f};
    }
    markers.Add(held[0].Get());
    gates.Add(held[1].Get());
  }
  MagnetEntity& Magnet(int32_t i) { return *held[i].As<MagnetEntity>(); }
  void MoveTo(float x) {
    list.transportable->worldTransform.position = {x, 0.0f, 0.0f};
    list.UpdateMagnets(sources);
  }
  TERef carried;
  TERef held[3];
  TKZEntitySelection markers, gates, axles;
  // The order of the selections is the order of the entries, which decides ties for the current
  // magnet.
  const TKZEntitySelection* sources[3] = {&markers, &gates, &axles};
  TMagnetList list;
};

TEST_F(MagnetListTest, EnteringStayingAndLeavingTheCatchSphereAreToldOnce) {
  Magnet(1).magnet.catchSphere = {{100.0f, 0.0f, 0.0f}, 5.0f};  // far away
  MoveTo(10.0f);
  ASSERT_EQ(2u, list.entries.size()) << "listed while outside";
  EXPECT_EQ(nullptr, list.current.Get());
  MoveTo(5.0f);  // exactly on the sphere: inside
  EXPECT_EQ((std::vector<std::string>{"enter"}), Magnet(0).magnet.Take());
  EXPECT_EQ(held[0].Get(), list.current.Get());
  MoveTo(1.0f);
  EXPECT_TRUE(Magnet(0).magnet.Take().empty()) << "staying inside";
  EXPECT_FLOAT_EQ(1.0f, list.entries[0].distance2);
  MoveTo(5.01f);
  EXPECT_EQ((std::vector<std::string>{"leave"}), Magnet(0).magnet.Take());
  EXPECT_EQ(nullptr, list.current.Get());
  EXPECT_TRUE(Magnet(1).magnet.Take().empty());
}

TEST_F(MagnetListTest, OnlyLocalEntitiesThatGiveAnInterfaceAreListed) {
  // An engine entity in a magnet list is no game local entity; a local
  // entity without an interface is no magnet.
  TERef engineOnly = testsupport::Make<TKZLocalEntity>();
  // Both extra entities are active, so the flag cannot be what keeps them out.
  engineOnly.As<TKZLocalEntity>()->flags |= TKZEntity::kFlagActive;
  TERef plain = testsupport::Make<TLocalEntity>();
  plain.As<TLocalEntity>()->flags |= TKZEntity::kFlagActive;
  axles.Add(engineOnly.Get());
  axles.Add(plain.Get());
  MoveTo(0.0f);
  ASSERT_EQ(2u, list.entries.size());
  EXPECT_EQ(held[0].Get(), list.entries[0].entity.Get());
  EXPECT_EQ(held[1].Get(), list.entries[1].entity.Get());
}

TEST_F(MagnetListTest, MagnetsThatStopCountingLeaveTheList) {
  MoveTo(0.0f);
  ASSERT_EQ(2u, list.entries.size());
  Magnet(0).magnet.Take();
  Magnet(1).magnet.Take();
  // No longer accepting: told to leave, then dropped.
  Magnet(0).magnet.accepts = false;
  // Disabled: the same.
  Magnet(1).enabled = 0;
  list.UpdateMagnets(sources);
  EXPECT_EQ((std::vector<std::string>{"leave"}), Magnet(0).magnet.Take());
  EXPECT_EQ((std::vector<std::string>{"leave"}), Magnet(1).magnet.Take());
  EXPECT_TRUE(list.entries.empty());
  EXPECT_EQ(nullptr, list.current.Get());
  // Back again, then out of the world: dropped without a word.
  Magnet(0).magnet.accepts = true;
  MoveTo(0.0f);
  // Magnet 1 is still disabled, so one entry comes back.
  ASSERT_EQ(1u, list.entries.size());
  Magnet(0).magnet.Take();
  Magnet(0).flags &= ~TKZEntity::kFlagActive;
  list.UpdateMagnets(sources);
  EXPECT_TRUE(Magnet(0).magnet.Take().empty());
  EXPECT_TRUE(list.entries.empty());
}

TEST_F(MagnetListTest, TheNearestMagnetHoldingItIsCurrentTheFirstListedOnATie) {
  axles.Add(held[2].Get());
  Magnet(0).magnet.catchSphere = {{3.0f, 0.0f, 0.0f}, 5.0f};
  Magnet(1).magnet.catchSphere = {{-2.0f, 0.0f, 0.0f}, 5.0f};
  Magnet(2).magnet.catchSphere = {{-3.0f, 0.0f, 0.0f}, 5.0f};
  MoveTo(0.0f);
  // Distances are 3, 2 and 3 m, all within the 5 m radius; magnet 1 wins although it is second in
  // the list.
  EXPECT_EQ(held[1].Get(), list.current.Get()) << "the nearest";
  Magnet(1).magnet.catchSphere = {{2.0f, 4.0f, 0.0f}, 1.0f};  // outside now
  Magnet(2).magnet.catchSphere = {{0.0f, -3.0f, 0.0f}, 5.0f};
  list.UpdateMagnets(sources);
  EXPECT_EQ(held[0].Get(), list.current.Get()) << "3 m each: the first listed";
  // Clearing empties the entries but leaves current set, which keeps one more reference on magnet
  // 0. The count of 1 on magnet 2 also shows that axles takes no reference.
  list.ClearMagnets();
  EXPECT_TRUE(list.entries.empty());
  EXPECT_EQ(1, held[2].Get()->GetRefCount()) << "released by the list";
  EXPECT_EQ(2, held[0].Get()->GetRefCount()) << "still the current magnet";
}

TEST_F(MagnetListTest, PutDownsAndPickUpsReachEveryMagnetWhoseEventSphereHoldsThePlacement) {
  Magnet(0).magnet.eventSphere = {{19.0f, 0.0f, 0.0f}, 1.5f};    // holds the placement
  Magnet(1).magnet.catchSphere = {{100.0f, 0.0f, 0.0f}, 1.0f};  // far from the object
  Magnet(1).magnet.eventSphere = {{21.0f, 0.0f, 0.0f}, 1.0f};   // on its edge
  MoveTo(0.0f);
  ASSERT_EQ(2u, list.entries.size());
  Magnet(0).magnet.Take();
  // Magnet 0's centre is 1 m away with radius 1.5; magnet 1's is 1 m away with radius 1, and the
  // edge counts as inside.
  list.NotifyMagnetsOfPutDown({20.0f, 0.0f, 0.0f});
  EXPECT_EQ((std::vector<std::string>{"put down"}), Magnet(0).magnet.Take());
  EXPECT_EQ((std::vector<std::string>{"put down"}), Magnet(1).magnet.Take()) << "its catch sphere does not matter";
  // 22.5 is 3.5 m and 1.5 m from the two centres, outside both; 21.5 below is 2.5 m and 0.5 m
  // away, so magnet 1 alone hears it.
  list.NotifyMagnetsOfPickUp({22.5f, 0.0f, 0.0f});
  EXPECT_TRUE(Magnet(0).magnet.Take().empty());
  EXPECT_TRUE(Magnet(1).magnet.Take().empty());
  list.NotifyMagnetsOfPickUp({21.5f, 0.0f, 0.0f});
  EXPECT_TRUE(Magnet(0).magnet.Take().empty());
  EXPECT_EQ((std::vector<std::string>{"picked up"}), Magnet(1).magnet.Take());
}

}  // namespace
