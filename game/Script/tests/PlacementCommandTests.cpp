// The placement, goal link, thunder and marker commands as a level script
// calls them: positions, links by name with their blocking bits, whole
// seconds of thunder posted to the scene, and the minimap markers'
// visibility, quest links and recorded changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/Entity/Core/MinimapMarker.h"
#include "game/Script/PlacementCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Grid/KZGoalMeta.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/World/KZWorldClock.h"
#include "testsupport/DebugCapture.h"

namespace placement_command_tests {

using script_command_fixture::g_posted;
using script_command_fixture::RecordPost;

class PlacementCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  // The hook sends posted entity commands to RecordPost, which gathers them in g_posted. That list
  // is shared between tests, so it is emptied here. The crate stands at x 4 and z 6, the values
  // the position and marker tests expect.
  void SetUp() override {
    ScriptCommandTest::SetUp();
    TKZWorldClockHooks hooks;
    hooks.postEntityCommand = &RecordPost;
    SetWorldClockHooks(&hooks);
    g_posted.clear();
    crate = Make<TLocalEntity>("CRATE", 4.0f, 6.0f);
  }
  // Puts back default hooks and takes the scene and the goal graph from the world before the base
  // class tears down, so that nothing set by one test reaches the next.
  void TearDown() override {
    TKZWorldClockHooks none;
    SetWorldClockHooks(&none);
    world.SetSceneDispatcher(nullptr);
    world.SetGoalGraphManager(TERef());
    ScriptCommandTest::TearDown();
  }
  // Links a to b under the alias in a goal graph of the world's.
  TKZGoalEdge* Link(const char* alias, int32_t fromLayer = 0, int32_t toLayer = 0) {
    // The manager is made on the first call and then reused, so all links of a test share one
    // graph. Each call adds two new nodes, so repeating an alias gives a second edge and does not
    // replace the first.
    if (!world.GetGoalGraphManager()) {
      TERef made;
      made.Adopt(new TKZGoalGraphManager);
      world.SetGoalGraphManager(made);
    }
    TKZGoalGraph& graph = world.GetGoalGraphManager()->GetGoalGraph();
    TKZGoalNode* a = graph.AddNode();
    TKZGoalNode* b = graph.AddNode();
    a->anchor.layer = fromLayer;
    b->anchor.layer = toLayer;
    b->worldPosition = {3.0f, 0.0f, 4.0f};
    TKZGoalLinkRecord record;
    return graph.AddGoalEdge(a, b, record, alias);
  }
  TLocalEntity* crate = nullptr;
};

TEST_F(PlacementCommandTest, PositionsAndOrientation) {
  EXPECT_EQ(4.0, Number("GetPositionX('CRATE')"));
  EXPECT_EQ(6.0, Number("GetPositionZ('CRATE')"));
  // The third value, 0/0, is NaN in Lua. Z was 6 before, so reading 0 shows that it was really
  // written.
  Run("SetPosition('CRATE', 1, 2, 0/0)");
  EXPECT_EQ(1.0, Number("GetPositionX('CRATE')"));
  EXPECT_EQ(2.0, Number("GetPositionY('CRATE')"));
  EXPECT_EQ(0.0, Number("GetPositionZ('CRATE')")) << "NaN places at 0";
  // Scripts give degrees: 90 becomes 1.5707964 radians about the y axis. Such a turn has only y
  // and w parts, about 0.7071 each, so these two are compared.
  Run("SetOrientation('CRATE', 0, 90, 0)");
  TEQuaternion expected;
  QuaternionFromEuler(&expected, 0.0f, 1.5707964f, 0.0f);
  EXPECT_NEAR(expected.y, crate->layerTransform.rotation.y, 1e-6f);
  EXPECT_NEAR(expected.w, crate->layerTransform.rotation.w, 1e-6f);
  testsupport::DebugCapture log;
  // Unlike GetState, a position getter warns about a missing alias as well as answering 0.
  EXPECT_EQ(0.0, Number("GetPositionX('NOBODY')"));
  EXPECT_TRUE(log.Contains(kDebugWarning, "Alias: 'NOBODY' not found!"));
}

TEST_F(PlacementCommandTest, GoalLinksByNameWithTheirBlockingBits) {
  // Three links share one name and must change together, while FORD shows that other names are
  // left alone. The riding link ends on layer 130 and so behaves differently from the two on layer
  // 0.
  TKZGoalEdge* bridge = Link("BRIDGE");
  TKZGoalEdge* again = Link("BRIDGE");
  TKZGoalEdge* other = Link("FORD");
  TKZGoalEdge* riding = Link("BRIDGE", 0, 130);
  // Two fields are involved: switchedOn follows the script on every link of the name, while
  // enabled follows it on the plain link but not on the riding one.
  Run("SetGoalLinkActive('BRIDGE', false)");
  for (TKZGoalEdge* edge : {bridge, again, riding}) EXPECT_EQ(0, edge->switchedOn);
  EXPECT_EQ(0, bridge->enabled);
  EXPECT_EQ(1, riding->enabled) << "a link onto a moving plane keeps its usable flag";
  EXPECT_EQ(1, other->switchedOn);
  Run("SetGoalLinkActive('BRIDGE', 0)");
  EXPECT_EQ(1, bridge->switchedOn) << "only nil and false deactivate";
  EXPECT_EQ(1, bridge->enabled);
  // A missing argument arrives as nil, so this call switches the links off again.
  Run("SetGoalLinkActive('BRIDGE')");
  EXPECT_EQ(0, again->switchedOn);
  // The links are off at this point, so a match that ignored case would show up as switchedOn 1.
  Run("SetGoalLinkActive('bridge', true)");
  EXPECT_EQ(0, again->switchedOn) << "the name is exact";

  // A bit that none of the setters owns, kept in each comparison to prove that they change their
  // own bit only.
  bridge->flags = 0x8;
  Run("SetLinkFireBlocked('BRIDGE', true) SetLinkWaterBlocked('BRIDGE', true)");
  EXPECT_EQ(0x8u | kLinkFireBlocked | kLinkWaterBlocked, bridge->flags);
  Run("SetLinkFireBlocked('BRIDGE', false)");
  EXPECT_EQ(0x8u | kLinkWaterBlocked, bridge->flags);
  // Water was still blocked from before. The number 1 is not the value true, so the last call
  // clears that bit while poison and deep water are added.
  Run("SetLinkPoisonBlocked('BRIDGE', true) SetLinkDeepWaterBlocked('BRIDGE', true) SetLinkWaterBlocked('BRIDGE', 1)");
  EXPECT_EQ(0x8u | kLinkPoisonBlocked | kLinkDeepWaterBlocked, bridge->flags) << "only true blocks";
  EXPECT_EQ(0u, other->flags);
  // An unknown name and a nil name find no link; the script just has to get through both.
  Run("SetLinkFireBlocked('NOLINK', true) SetGoalLinkActive(nil, false)");
}

TEST_F(PlacementCommandTest, ThunderPostsWholeSecondsToTheScene) {
  TLocalEntity* scene = Make<TLocalEntity>(nullptr);
  TECreateObject<TEObject>(scene->view);
  world.SetSceneDispatcher(scene);
  // Fractions are cut toward zero, so 2.9 posts 2. Negative seconds pass through, NaN becomes 0,
  // and values beyond 32 bits stop at the nearest limit.
  const struct {
    const char* script;
    int32_t type, seconds;
  } cases[] = {{"AddThunderDuration(2.9)", kSceneAddThunderTime, 2},
               {"AddThunderDuration(-3)", kSceneAddThunderTime, -3},
               {"SetThunderDuration(7)", kSceneSetThunderTime, 7},
               {"SetThunderDuration(0/0)", kSceneSetThunderTime, 0},
               {"AddThunderDuration(1e300)", kSceneAddThunderTime, INT32_MAX},
               {"AddThunderDuration(-1e300)", kSceneAddThunderTime, INT32_MIN}};
  for (const auto& c : cases) {
    g_posted.clear();
    Run(c.script);
    ASSERT_EQ(1u, g_posted.size()) << c.script;
    EXPECT_EQ(c.type, g_posted[0].command) << c.script;
    // The seconds travel as a bare four-byte integer, which is copied out because the byte buffer
    // is not an int32_t object.
    ASSERT_EQ(4u, g_posted[0].data.size());
    int32_t seconds = 0;
    std::memcpy(&seconds, g_posted[0].data.data(), 4);
    EXPECT_EQ(c.seconds, seconds) << c.script;
  }
}

TEST_F(PlacementCommandTest, MarkersShowLinkAndRecordTheirChanges) {
  crate->minimapMarker.Adopt(new TMinimapMarkerE);
  auto* marker = crate->minimapMarker.As<TMinimapMarkerE>();
  // The marker commands are stricter than Lua truth: 1 would count as true in a Lua condition but
  // does not show the marker.
  Run("SetMarkerVisible('CRATE', 1)");
  EXPECT_EQ(0, marker->visible) << "only true shows";
  Run("SetMarkerVisible('CRATE', true)");
  EXPECT_EQ(1, marker->visible);
  // A made-up link, so that the drop to -1 can be seen.
  marker->quest.id = 5;
  Run("SetMarkerQuest('CRATE', 'NoSuchQuest')");
  EXPECT_EQ(-1, marker->quest.id) << "an unknown quest unlinks the marker";
  // Set again because the previous command already left -1, which would hide whether the task
  // command does anything.
  marker->quest.id = 5;
  Run("SetMarkerQuestTask('CRATE', 'NoSuchQuest', 'Task')");
  EXPECT_EQ(-1, marker->quest.id);
  Run("SetMarkerVisible('NOBODY', true) SetMarkerQuest(nil)");
  // The changes above were made before this flag was set, so the single record counted below comes
  // from ChangeMarker alone.
  world.recordMarkers = 1;
  Run("ChangeMarker('CRATE', '')");
  EXPECT_EQ(nullptr, crate->minimapMarker.Get()) << "an empty name removes the marker";
  ASSERT_EQ(1, world.markerRecords.GetCount());
  // The record takes the crate's position at the time of the change, and a removed marker is
  // written as id -1.
  EXPECT_EQ(4.0f, world.markerRecords.GetMarker(0)->x);
  EXPECT_EQ(6.0f, world.markerRecords.GetMarker(0)->z);
  EXPECT_EQ(-1, world.markerRecords.GetMarker(0)->markerId);
  TERef diamond;
  diamond.Adopt(new TMinimapMarkerR);
  // The script finds the resource by this second name, ignoring case, and not by DIAMOND_MARKER.
  // The id 912 given at registration is what the record shows.
  diamond.As<TEResource>()->SetSecondName("Diamond");
  ASSERT_EQ(0, resources.RegisterResource(diamond.As<TEResource>(), "DIAMOND_MARKER", 912));
  Run("ChangeMarker('CRATE', 'diamond')");
  // The crate had lost its marker, so ChangeMarker has to create a new one around the resource.
  ASSERT_NE(nullptr, crate->minimapMarker.As<TMinimapMarkerE>());
  EXPECT_EQ(diamond.Get(), crate->minimapMarker.As<TMinimapMarkerE>()->GetMarkerResource());
  ASSERT_EQ(2, world.markerRecords.GetCount());
  EXPECT_EQ(912, world.markerRecords.GetMarker(1)->markerId);
  world.recordMarkers = 0;
  Run("ChangeMarker('CRATE', '')");
  EXPECT_EQ(2, world.markerRecords.GetCount()) << "recorded only while the flag is set";
  world.markerRecords.SetCount(0);
  // RemoveMarker needs a game entity; the others take any local entity.
  Make<TKZLocalEntity>("STONE");
  testsupport::DebugCapture log;
  // STONE has no marker to show, and the command passes over it without a message.
  Run("SetMarkerVisible('STONE', true)");
  EXPECT_TRUE(log.Messages().empty());
  Run("RemoveMarker('STONE')");
  EXPECT_TRUE(log.Contains(kDebugWarning, "is not derived from type"));
}

}  // namespace placement_command_tests
