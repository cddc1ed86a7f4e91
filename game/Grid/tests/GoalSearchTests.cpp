// The game's search contexts: the character's incapability table, the
// transportable's fixed mask, the entity-filter test of character contexts
// and the context holder.
#include <gtest/gtest.h>

#include "base/System/ETypes.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Grid/GoalNodes.h"
#include "game/Grid/GoalSearch.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/World/tests/TwoNodeGoalMap.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/MakeObject.h"

namespace {

// Jumping is asked of the character through these virtuals and is not part of the traits, so the
// tests need an entity whose answers they can set.
class Jumper : public TLocalEntity {
 public:
  bool CanJump() override { return jump; }
  bool CanLongJump() override { return longJump; }
  bool jump = true;
  bool longJump = false;
};

// The walker can do everything, which gives an empty mask. Each case then takes away one ability,
// or sets a minion type, and names the exact bits that must appear, so a bit that depends on the
// wrong trait shows up as well.
TEST(GoalSearchContexts, TheCharacterIncapabilityTable) {
  TGoalSearchTraits walker;
  walker.fireResistance = 1.0f;
  walker.poisonResistance = 1.0f;
  walker.movesInDeepWater = 1;
  walker.movesOnWalls = 1;
  walker.canTunnel = 1;
  EXPECT_EQ(0u, ComputeCharacterIncapability(walker, true, true));
  struct Case {
    const char* what;
    void (*change)(TGoalSearchTraits*);
    bool jump, longJump;
    uint32_t expected;
  } cases[] = {
      {"fire 0.9", [](TGoalSearchTraits* t) { t->fireResistance = 0.9f; }, true, true, kGoalEdgeFireBlocked},
      {"poison 0.5", [](TGoalSearchTraits* t) { t->poisonResistance = 0.5f; }, true, true, kGoalEdgePoisonBlocked},
      {"blue minion", [](TGoalSearchTraits* t) { t->minionType = kBlueMinionType; }, true, true, 0},
      {"red minion", [](TGoalSearchTraits* t) { t->minionType = 1; }, true, true,
       kGoalEdgeShallowWaterBlocked | kGoalEdgeDeepWaterBlocked},
      {"no deep water", [](TGoalSearchTraits* t) { t->movesInDeepWater = 0; }, true, true, kGoalEdgeDeepWaterBlocked},
      {"no ground", [](TGoalSearchTraits* t) { t->movesOnOpenGround = 0; }, true, true, kGoalEdgeGroundBlocked},
      {"no walls", [](TGoalSearchTraits* t) { t->movesOnWalls = 0; }, true, true, kGoalEdgeWall},
      {"no tunnels", [](TGoalSearchTraits* t) { t->canTunnel = 0; }, true, true, kGoalEdgeTunnelOnly},
      {"no jumps", [](TGoalSearchTraits*) {}, false, false, kGoalEdgeJumpOnly | kGoalEdgeLongJumpOnly},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so one change does not carry over into the next.
    TGoalSearchTraits traits = walker;
    c.change(&traits);
    EXPECT_EQ(c.expected, ComputeCharacterIncapability(traits, c.jump, c.longJump)) << c.what;
  }
}

TEST(GoalSearchContexts, CharacterAndTransportableContextsRefuseTheirEdges) {
  worldtest::RegisterWorldTestClasses();
  RegisterGameGoalGraphClasses();
  TKZGoalGraph graph;
  TKZGoalNode* a = graph.AddNode();
  TKZGoalNode* b = graph.AddNode();
  TKZGoalEdge* edge = graph.AddEdge(a, b);
  ASSERT_NE(nullptr, edge);
  edge->maxCreatureSize = 4;

  TERef ref = testsupport::Make<Jumper>();
  auto* jumper = ref.As<Jumper>();
  TGoalSearchContextHolder holder;
  // Without a character nothing is created, and the holder keeps the kind it had.
  EXPECT_EQ(-1, CreateCharacterSearchContext(nullptr, TGoalSearchTraits{}, nullptr, &holder));
  EXPECT_EQ(TGoalSearchContextHolder::kNone, holder.kind);
  TGoalSearchTraits traits;
  traits.fireResistance = 1.0f;
  TKZGoalMetaGraph meta;
  ASSERT_EQ(0, CreateCharacterSearchContext(jumper, traits, &meta, &holder));
  EXPECT_EQ(TGoalSearchContextHolder::kCharacter, holder.kind);
  // A borrowed pointer: the holder owns the context, so it must not be used once the holder has
  // been given another one, as happens at the end of this test.
  TKZGoalSearchSessionInfo* character = holder.context.get();
  EXPECT_EQ(1, character->size);
  edge->flags = kGoalEdgeFireBlocked | kGoalEdgeJumpOnly;
  EXPECT_EQ(0, character->RefuseEdge(edge)) << "fire resistance 1.0, can jump";
  edge->flags = kGoalEdgeLongJumpOnly;
  // The results tell the reasons apart: 0 lets the edge pass, 2 means its flags ask for something
  // the mover can't do, 3 that the filter test or the lack of a usable context refuses it.
  EXPECT_EQ(2, character->RefuseEdge(edge));

  // An edge with an entity filter: its meta edge's filter decides.
  auto* metaEdge = static_cast<TGoalMetaEdge*>(meta.edgeFactory.CreateMetaObject(TGoalMetaEdge::kClassId));
  ASSERT_NE(nullptr, metaEdge);
  // The goal edge carries only an id. The context looks up the meta edge in the graph it was
  // created with, so that graph has to hold the edge.
  edge->metaId = metaEdge->id;
  edge->flags = kGoalEdgeHasEntityFilter;
  metaEdge->filter.Clear();
  ASSERT_EQ(0, metaEdge->filter.SetResourceUserNames("IMP"));
  metaEdge->filter.modeFlags = 0;  // not inverted: only an "IMP" passes
  metaEdge->filter.ResetCache();
  ASSERT_FALSE(metaEdge->filter.HasNoCriteria());
  EXPECT_EQ(3, character->RefuseEdge(edge)) << "the filter refuses the character";
  metaEdge->filter.SetAcceptAll();
  EXPECT_EQ(0, character->RefuseEdge(edge));
  // No meta edge has this id. The edge is refused, not let through, when its filter can't be
  // found.
  edge->metaId = metaEdge->id + 1;
  EXPECT_EQ(3, character->RefuseEdge(edge)) << "no meta edge: refused";

  TTransportableGoalSearchSessionInfo transportable;
  // A size of -1 means none given and falls back to the last argument, 2. The second call shows
  // that 0 is a size of its own and stays 0.
  SetupTransportableSearchContext(&transportable, jumper, -1, 2);
  EXPECT_EQ(2, transportable.size);
  SetupTransportableSearchContext(&transportable, jumper, 0, 2);
  EXPECT_EQ(0, transportable.size);
  EXPECT_EQ(0x40u, transportable.excludeMask);
  EXPECT_EQ(0x10u, transportable.includeMask);
  // One flag at a time, so each must be enough by itself to refuse the edge. The loop after it
  // shows that fire, shallow water and jumps don't stop a transportable.
  for (uint32_t flag : {kGoalEdgeTunnelOnly, kGoalEdgeLongJumpOnly, kGoalEdgeDeepWaterBlocked, kGoalEdgeWall,
                        kGoalEdgeTransportablesBlocked}) {
    edge->flags = flag;
    EXPECT_EQ(2, transportable.RefuseEdge(edge)) << flag;
  }
  for (uint32_t flag : {kGoalEdgeJumpOnly, kGoalEdgeFireBlocked, kGoalEdgeShallowWaterBlocked}) {
    edge->flags = flag;
    EXPECT_EQ(0, transportable.RefuseEdge(edge)) << flag;
  }
  ASSERT_EQ(0, CreatePlainSearchContext(&holder));
  // The edge still has the shallow water flag that the transportable just accepted; the plain
  // context refuses it all the same.
  EXPECT_EQ(3, holder.context->RefuseEdge(edge));
}

// A transportable's goal search through a real world: a map with two goal
// nodes activates and its manager answers the record's request in a tick.
class TransportableSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    worldtest::RegisterWorldTestClasses();
    ASSERT_EQ(0, map.Create(128, 128));
    // The goal graph goes into the map before the map is attached and activated, because the
    // manager asked for at the end serves the graph the map brought along.
    TKZGoalMetaEdge* edge = worldtest::AddTwoNodeGoalGraph(map);
    ASSERT_NE(nullptr, edge);
    edge->SetOwner(&map.GetGoalGraph());
    TKZWorldAttachRecord record;
    record.map = &map;
    ASSERT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
    ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
    ASSERT_EQ(0, map.Activate());
    ASSERT_NE(nullptr, world.GetGoalGraphManager());
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the map is deactivated before it is unregistered.
    map.Deactivate();
    map.Unregister();
  }
  void Tick() {
    // The time is kept in the fixture and only grows, so each tick of a test comes later than the
    // one before.
    now += 33333;
    world.SimulateTick(now);
  }
  static constexpr TKZNode kNearA = {42, 41, 127};
  static constexpr TKZNode kNearB = {79, 61, 127};
  TKZMap map;
  worldtest::TestWorld world;
  int64_t now = 0;
};

TEST_F(TransportableSearch, OneRequestAtATimeItsResultKeptAndNothingLeftBehind) {
  TKZGoalGraphManager* manager = world.GetGoalGraphManager();
  {
    TTransportableGoalSearch search;
    EXPECT_EQ(-1, search.StartGoalSearch(kNearA, kNearB)) << "no world";
    EXPECT_EQ(-1, search.GetGoalSearchResult()) << "no request";
    search.SetWorld(&world);
    ASSERT_EQ(0, search.StartGoalSearch(kNearA, kNearB));
    EXPECT_TRUE(search.IsGoalSearchPending());
    // A waiting search also answers 0, so this result alone does not mean that a solution exists;
    // done tells the two apart.
    EXPECT_EQ(0, search.GetGoalSearchResult()) << "pending";
    Tick();
    EXPECT_FALSE(search.IsGoalSearchPending());
    EXPECT_EQ(0, search.GetGoalSearchResult());
    EXPECT_EQ(1, search.done);
    EXPECT_EQ(2, search.solution.GetNodeCount());
    EXPECT_FALSE(search.IsGoalSearchPending()) << "the taken request is not waited for";
    EXPECT_EQ(0, search.GetGoalSearchResult()) << "the stored result";

    // A new search replaces the stored result; starting again cancels the
    // request before it.
    ASSERT_EQ(0, search.StartGoalSearch(kNearB, kNearA));
    EXPECT_EQ(0, search.done);
    ASSERT_EQ(0, search.StartGoalSearch(kNearB, kNearA));
    // Two starts in a row leave one request, not two: a record holds a single request and gives up
    // the old one before making the next.
    EXPECT_EQ(1, manager->GetPendingCount()) << "the first was cancelled";
  }
  EXPECT_EQ(0, manager->GetPendingCount()) << "destroying the record cancels its request";
  // One more tick after the record is gone: a request still queued would now write its answer into
  // destroyed memory.
  Tick();
}

// Two transportables wait on their searches while the map is deactivated and
// activated again, three times, and a third starts a search after each
// restart: every search is answered once and nobody takes another's answer.
TEST_F(TransportableSearch, SearchesWaitingAcrossMapRestartsAreAnsweredOnce) {
  TTransportableGoalSearch waiting[2];
  TTransportableGoalSearch fresh;
  for (TTransportableGoalSearch* search : {&waiting[0], &waiting[1], &fresh}) search->SetWorld(&world);
  // Several rounds reuse the same three records, so each start also has to clear the failure or
  // the solution left from the round before.
  for (int32_t round = 0; round < 3; ++round) {
    ASSERT_EQ(0, waiting[0].StartGoalSearch(kNearA, kNearB));
    ASSERT_EQ(0, waiting[1].StartGoalSearch(kNearB, kNearA));
    // The two waiting requests are still unanswered here, as no tick has run since they were made.
    ASSERT_EQ(0, map.Deactivate());
    ASSERT_EQ(0, map.Activate());
    // Asks for the same route as the first waiting search. If that one wrongly took this answer,
    // it would look like a valid solution, so the checks below insist on the failure code.
    ASSERT_EQ(0, fresh.StartGoalSearch(kNearA, kNearB));
    Tick();
    for (TTransportableGoalSearch& search : waiting) {
      EXPECT_FALSE(search.IsGoalSearchPending()) << "round " << round;
      EXPECT_EQ(E_FAIL, search.GetGoalSearchResult()) << "dropped at the restart";
      // Done is also set for a failure: it says that the search was answered, not that a path was
      // found.
      EXPECT_EQ(1, search.done);
    }
    EXPECT_FALSE(fresh.IsGoalSearchPending()) << "round " << round;
    EXPECT_EQ(0, fresh.GetGoalSearchResult());
    EXPECT_EQ(2, fresh.solution.GetNodeCount());
  }
}

}  // namespace
