// The game world's goal searches end to end, headless: a game map with two
// sphere meta nodes and a meta edge activates in a game world, which makes
// the game's goal-graph manager and starts it with its footprint build
// hooks; requests are answered in the world's tick.
#include <gtest/gtest.h>

#include "base/System/ETypes.h"
#include "game/Grid/GoalNodes.h"
#include "game/Grid/GoalSearch.h"
#include "game/World/tests/GameWorldDoubles.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/tests/TwoNodeGoalMap.h"

using namespace gameworldtest;

namespace {

constexpr TKZNode kNearA = {42, 41, 127};
constexpr TKZNode kNearB = {79, 61, 127};

class GameGoalSearch : public GameWorldFixture {
 protected:
  void SetUp() override {
    GameWorldFixture::SetUp();
    RegisterGameGoalGraphClasses();
    TKZGoalMetaGraph& meta = map.GetGoalGraph();
    TKZGoalMetaEdge* edge = worldtest::AddTwoNodeGoalGraph(map, TGoalMetaEdge::kClassId);
    ASSERT_NE(nullptr, edge);
    edge->SetOwner(&meta);
    Attach();
    ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
    ASSERT_EQ(0, map.Activate());
    manager = world.GetGoalGraphManager();
    ASSERT_NE(nullptr, manager);
  }
  void TearDown() override {
    map.Deactivate();
    map.Unregister();
  }
  void Tick() {
    now += 33333;
    world.SimulateTick(now);
  }

  TKZGoalGraphManager* manager = nullptr;
  int64_t now = 0;
};

TEST_F(GameGoalSearch, TheGameWorldsManagerAnswersARequestWithinATick) {
  EXPECT_TRUE(manager->IsKindOf(TGoalGraphManager::kClassId));
  ASSERT_EQ(2, manager->GetGoalGraph().GetNodeCount());
  TKZGoalSearchSessionInfo mover;
  mover.size = 0;
  TKZGoalGraphSolution solution;
  const TKZGoalRequestHandle handle = manager->QueueRequest(kNearA, kNearB, &mover, &solution, nullptr);
  Tick();
  ASSERT_FALSE(manager->IsRequestPending(handle));
  EXPECT_EQ(0, manager->TakeResult(handle));
  ASSERT_EQ(2, solution.GetNodeCount());
  EXPECT_EQ(1, solution.GetNode(0)->metaId);
  EXPECT_EQ(2, solution.GetNode(1)->metaId);
}

TEST_F(GameGoalSearch, ThePlainContextRoutesOnlyANodeToItself) {
  TGoalSearchContextHolder holder;
  ASSERT_EQ(0, CreatePlainSearchContext(&holder));
  EXPECT_EQ(TGoalSearchContextHolder::kPlain, holder.kind);
  TKZGoalSearchSessionInfo* plain = holder.context.get();
  EXPECT_STREQ("UNKNOWN", plain->GetSearcherName());
  TKZGoalGraphSolution across;
  TKZGoalGraphSolution itself;
  const TKZGoalRequestHandle a = manager->QueueRequest(kNearA, kNearB, plain, &across, nullptr);
  const TKZGoalRequestHandle b = manager->QueueRequest(kNearA, {41, 40, 127}, plain, &itself, nullptr);
  Tick();
  EXPECT_EQ(E_FAIL, manager->TakeResult(a));
  EXPECT_EQ(0, manager->TakeResult(b));
  EXPECT_EQ(1, itself.GetNodeCount());
  holder.Release();
  EXPECT_EQ(TGoalSearchContextHolder::kNone, holder.kind);
}

TEST_F(GameGoalSearch, TheBuildHooksStampAndWipeTheFootprintsAroundTheCollectionPoint) {
  TKZFootPrintSessionControler* controller = world.GetFootprintController();
  ASSERT_NE(nullptr, controller);
  const TKZGoalCollectionHooks hooks = MakeWorldBuildHooks(&world);
  ASSERT_TRUE(hooks.begin && hooks.end);
  EXPECT_EQ(&world, hooks.data);
  const int32_t before = controller->sessionCount;
  hooks.begin(kNearA, 20.0f, hooks.data);
  EXPECT_EQ(before + 1, controller->sessionCount);
  hooks.end(hooks.data);
  EXPECT_EQ(0, controller->touched.GetCount());
}

}  // namespace
