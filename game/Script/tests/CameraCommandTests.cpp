// The camera, control and message commands as a level script calls them:
// the image commands they post to the player, with their bytes, and the
// cut-scene stop on the world's manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/Camera/CameraResources.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerServices.h"
#include "game/Script/CameraCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "game/Settings/Maps/MapResources.h"
#include "game/Settings/Records/TutorialItems.h"
#include "testsupport/DebugCapture.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZWorldClock.h"

namespace camera_command_tests {

using script_command_fixture::g_posted;
using script_command_fixture::Posted;
using script_command_fixture::RecordPost;

// Packs the values as 32-bit words in the machine's own byte order, the form a posted data block
// is compared in. On a little-endian machine 900 (0x384) becomes the bytes 0x84, 3, 0, 0, which is
// how the byte lists written out by hand below are spelled.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out(words.size() * 4);
  size_t i = 0;
  for (uint32_t w : words) std::memcpy(out.data() + 4 * i++, &w, 4);
  return out;
}

// Copies the float's bit pattern instead of converting its value, so a float can stand in a Words
// list beside integer ids: 3.0f goes in as 0x40400000, not as 3.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Routes the entity commands posted during a test into g_posted through the clock hook, so a test
// runs a script and then reads what was sent. The player made here is not added to world.players;
// a test that needs it there adds it itself.
class CameraCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    TKZWorldClockHooks hooks;
    hooks.postEntityCommand = &RecordPost;
    SetWorldClockHooks(&hooks);
    // The record is shared by the tests of the program, so what an earlier test posted has to go
    // before anything is counted.
    g_posted.clear();
    player = Make<TPlayerE>("PLAYER1");
    // The ids given here come back in the expected records: 7 as the receiving entity, 42 as the
    // target word and 104 as the sequence word. Changing one means changing the tables below.
    player->id = 7;
    target = Make<TLocalEntity>("TOWER");
    target->id = 42;
    Make<TCameraSequenceMR>("INTRO")->id = 104;
  }
  void TearDown() override {
    // Default-constructed hooks replace the recording one before the base class tears down the
    // world, so the recorder does not stay installed after the test.
    TKZWorldClockHooks none;
    SetWorldClockHooks(&none);
    ScriptCommandTest::TearDown();
  }

  TPlayerE* player = nullptr;
  TLocalEntity* target = nullptr;
};

// Each command's number and data block, and nothing for a missing player.
TEST_F(CameraCommandTest, CommandsPostTheirImageCommandsToThePlayer) {
  // The block does not follow the script's argument order: after the target's id comes the third
  // number, then the first and the second, then the switch. The arguments 1, 2, 3, true therefore
  // give 42, 3.0, 1.0, 2.0, 1.
  std::vector<uint8_t> magnet = Words({42, FloatBits(3.0f), FloatBits(1.0f), FloatBits(2.0f), 1});
  const struct {
    const char* script;
    int32_t command;
    // Switches count as set only for Lua's true, so the number 1 gives the same bytes as leaving
    // the argument out. In the PlaySequence rows the fifth byte is the inverse of the third
    // argument: true gives 0, while 1 or nothing gives 1.
    std::vector<uint8_t> data;
  } cases[] = {
      {"SetCameraMagnet('PLAYER1', 'TOWER', 1, 2, 3, true)", kImageCameraMagnet, magnet},
      // Numbers beyond a float's range saturate and NaN gives 0.
      {"SetCameraMagnet('PLAYER1', 'TOWER', 1e300, 0/0, -1e300)", kImageCameraMagnet,
       Words({42, FloatBits(-3.0e38f), FloatBits(3.0e38f), 0, 0})},
      {"ResetCameraMagnet('PLAYER1')", kImageResetCameraMagnet, {}},
      {"SetControlsEnabled('PLAYER1', true)", kImageControlsEnabled, {1}},
      {"SetControlsEnabled('PLAYER1', 1)", kImageControlsEnabled, {0}},
      {"StopSequence('PLAYER1')", kImageStopSequence, {}},
      {"ShowPlayerMessage('PLAYER1', 'Go')", kImageShowMessage, {'G', 'o', 0}},
      {"ShowPlayerMessage('PLAYER1')", kImageShowMessage, {0}},
      {"PlaySequence('INTRO', 'PLAYER1')", kImagePlaySequence, {104, 0, 0, 0, 0, 1, 0, 0}},
      {"PlaySequence('INTRO', 'PLAYER1', true)", kImagePlaySequence, {104, 0, 0, 0, 0, 0, 0, 0}},
      {"PlaySequence('INTRO', 'PLAYER1', 1)", kImagePlaySequence, {104, 0, 0, 0, 0, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    g_posted.clear();
    Run(c.script);
    // ASSERT rather than EXPECT, because the lines below index g_posted[0], which must not be read
    // when nothing was posted.
    ASSERT_EQ(1u, g_posted.size()) << c.script;
    EXPECT_EQ(7, g_posted[0].entity) << c.script;
    EXPECT_EQ(c.command, g_posted[0].command) << c.script;
    EXPECT_EQ(c.data, g_posted[0].data) << c.script;
  }
  g_posted.clear();
  // The rows mix names that find nothing, an entity of the wrong kind ('TOWER' is no sequence) and
  // arguments that are no name at all, such as a table or a number. The record is checked once
  // after the whole list, so a failure does not tell which script posted.
  for (const char* script : {"SetCameraMagnet('PLAYER1', 'NOBODY', 1, 2, 3)", "ResetCameraMagnet('PLAYER2')",
                             "ShowPlayerMessage('PLAYER2', 'x')", "StopSequence({})", "LockGameplay('PLAYER1')",
                             "PlaySequence('TOWER', 'PLAYER1')", "PlaySequence('INTRO', 'PLAYER2')",
                             "UnlockGameplay(3)"})
    Run(script);
  EXPECT_TRUE(g_posted.empty());
}

// The gauge is clamped to 0..1 (NaN gives 0) and keeps its mode; a missing
// player changes nothing.
TEST_F(CameraCommandTest, BottomGaugeIsClampedAndKeepsItsMode) {
  const struct {
    const char* script;
    float gauge;
    int32_t mode;
  } cases[] = {{"SetBottomGauge('PLAYER1', 0.25, 3)", 0.25f, 3}, {"SetBottomGauge('PLAYER1', 1.5, 2)", 1.0f, 2},
               {"SetBottomGauge('PLAYER1', -2, 1)", 0.0f, 1},   {"SetBottomGauge('PLAYER1', 1e300)", 1.0f, 0},
               {"SetBottomGauge('PLAYER1', 0/0, 4)", 0.0f, 4},  {"SetBottomGauge('PLAYER2', 0.5, 9)", 0.0f, 4}};
  // The rows run in order on one player without a reset between them. The last one names a missing
  // player and expects 0.0 and 4, the values left by the row before it, so moving rows changes
  // what it must expect. The row without a third argument shows that a missing mode is stored as
  // 0.
  for (const auto& c : cases) {
    Run(c.script);
    EXPECT_EQ(c.gauge, player->bottomGauge) << c.script;
    EXPECT_EQ(c.mode, player->bottomGaugeValue) << c.script;
  }
  EXPECT_TRUE(g_posted.empty()) << "the gauge is the player's own state";
}

// The sequence's OnStart runs, with the player as its entity, before the
// play command is posted (the trigger's manager records each run).
TEST_F(CameraCommandTest, PlaySequenceRunsOnStartBeforeItPosts) {
  class Recorder : public TKZScriptManager {
   public:
    int32_t ExecuteScript(TKZEntity* entity, TKZScriptData*, uint8_t* result, TKZEntity*,
                          const TKZScriptOrigin*) override {
      // The number of posts so far, taken while the trigger runs, is what proves the order: 0
      // means the play command had not been sent yet.
      postedBefore.push_back(g_posted.size());
      subjects.push_back(entity);
      if (result) *result = 1;
      return 0;
    }
    std::vector<size_t> postedBefore;
    std::vector<TKZEntity*> subjects;
  } recorder;
  auto* sequence = Make<TCameraSequenceMR>("OPENING");
  TERef script, link;
  script.Adopt(new TKZScript);
  // The link below refers to the script both by this id and by pointer, so the two 77s have to
  // stay equal.
  script.As<TKZScript>()->id = 77;
  link.Adopt(new TKZScriptTriggerLink);
  link.As<TKZScriptTriggerLink>()->scriptId = 77;
  link.As<TKZScriptTriggerLink>()->script = script.Get();
  sequence->scriptControl.onStart.links.Add(link.Get());
  TKZScriptControl::Attach(&recorder, &sequence->scriptControl, nullptr);
  Run("PlaySequence('OPENING', 'PLAYER1')");
  // Detached before the first ASSERT, since a failing ASSERT leaves the function and destroys the
  // recorder while the sequence's control would still be attached to it.
  sequence->scriptControl.Detach();
  ASSERT_EQ(1u, recorder.postedBefore.size());
  EXPECT_EQ(0u, recorder.postedBefore[0]);
  EXPECT_EQ(player, recorder.subjects[0]);
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(kImagePlaySequence, g_posted[0].command);
}

// Joins the floats in order, four bytes each, for records made of nothing but floats.
std::vector<uint8_t> Floats(std::initializer_list<float> values) {
  std::vector<uint8_t> out;
  for (float f : values) {
    const std::vector<uint8_t> w = Words({FloatBits(f)});
    out.insert(out.end(), w.begin(), w.end());
  }
  return out;
}

// The camera moves, rails and tutorial messages: each command's number and
// data block through the script, and nothing when a lookup fails.
TEST_F(CameraCommandTest, MovesRailsAndTutorialsPostTheirRecords) {
  // The two settings differ in position, direction and up vector, so a record that swaps the
  // cameras or mixes up their vectors does not match.
  auto* first = Make<TCameraSetting>("CAM_A");
  first->position = {1.0f, 2.0f, 3.0f};
  first->direction = {0.0f, -0.5f, 1.0f};
  first->up = {0.0f, 1.0f, 0.0f};
  auto* second = Make<TCameraSetting>("CAM_B");
  second->position = {4.0f, 5.0f, 6.0f};
  second->direction = {1.0f, 0.0f, 0.0f};
  second->up = {0.0f, 0.0f, 1.0f};
  Make<TCameraRailMR>("RAIL")->id = 105;
  // The second resource is a camera profile registered under 901. It gives the failing scripts an
  // id that exists but has the wrong kind, beside 902, which is not registered here.
  TERef tutorial, other;
  tutorial.Adopt(new TTutorialItemR);
  other.Adopt(new TCameraProfileResource);
  ASSERT_EQ(0, resources.RegisterResource(tutorial.As<TEResource>(), "HOWTO", 900));
  ASSERT_EQ(0, resources.RegisterResource(other.As<TEResource>(), "NEAR", 901));
  // Nine floats for the first camera (position, direction, up), nine for the second, two zeros and
  // the script's number: 21 floats, 84 bytes. The two zeros stay zero even when the script passes
  // 7 and 8 after the number.
  std::vector<uint8_t> move = Floats({1, 2, 3, 0, -0.5f, 1, 0, 1, 0, 4, 5, 6, 1, 0, 0, 0, 0, 1, 0, 0, 2.5f});
  ASSERT_EQ(84u, move.size());
  const struct {
    const char* script;
    int32_t command;
    // In the rail rows the second word is the target's id. An empty or omitted target name gives
    // 0xFFFFFFFF, which is -1, and the rail is still sent; a name that finds nobody, as in the
    // failing list below, sends nothing. Omitted numbers and NaN are sent as 0.
    std::vector<uint8_t> data;
  } cases[] = {
      {"MoveCamera('PLAYER1', 'CAM_A', 'CAM_B', 2.5)", kImageMoveCamera, move},
      {"MoveCamera('PLAYER1', 'CAM_A', 'CAM_B', 2.5, 7, 8)", kImageMoveCamera, move},
      {"SetCameraRail('RAIL', 'PLAYER1', '', 1, 2)", kImageSetCameraRail, Words({105, 0xFFFFFFFFu, FloatBits(1), FloatBits(2)})},
      {"SetCameraRail('RAIL', 'PLAYER1')", kImageSetCameraRail, Words({105, 0xFFFFFFFFu, 0, 0})},
      {"SetCameraRail('RAIL', 'PLAYER1', 'TOWER', 3, 0/0)", kImageSetCameraRail, Words({105, 42, FloatBits(3), 0})},
      {"ResetCameraRail('PLAYER1', 0.5)", kImageResetCameraRail, Floats({0.5f})},
      {"ResetCameraRail('PLAYER1', 1e300)", kImageResetCameraRail, Floats({3.0e38f})},
      {"DisplayTutorialMsg('PLAYER1', 900, 4)", kImageDisplayTutorial, Words({900, FloatBits(4)})},
      {"DisplayTutorialMsg('PLAYER1', '900')", kImageDisplayTutorial, Words({900, 0})},
      {"CloseTutorialMsg('PLAYER1', 900, true)", kImageCloseTutorial, {0x84, 3, 0, 0, 1, 0, 0, 0}},
      {"CloseTutorialMsg('PLAYER1', 900, 1)", kImageCloseTutorial, {0x84, 3, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    g_posted.clear();
    Run(c.script);
    ASSERT_EQ(1u, g_posted.size()) << c.script;
    EXPECT_EQ(c.command, g_posted[0].command) << c.script;
    EXPECT_EQ(c.data, g_posted[0].data) << c.script;
  }
  // This relies on the table's order: the rows that set a rail come before the reset rows, and the
  // rows after those concern tutorials only.
  EXPECT_EQ(-1, player->cameraRailId) << "the reset leaves no rail";
  EXPECT_EQ(-1, player->cameraRailTargetId);
  g_posted.clear();
  for (const char* script :
       {"MoveCamera('PLAYER1', 'CAM_A', 'TOWER', 1)", "MoveCamera('PLAYER2', 'CAM_A', 'CAM_B')",
        "SetCameraRail('RAIL', 'PLAYER1', 'NOBODY')", "SetCameraRail('CAM_A', 'PLAYER1')",
        "DisplayTutorialMsg('PLAYER1', 901, 4)", "DisplayTutorialMsg('PLAYER1', 902)",
        "DisplayTutorialMsg('PLAYER1', {})", "DisplayTutorialMsg('PLAYER1')", "CloseTutorialMsg('PLAYER2', 900)",
        "ResetCameraRail('PLAYER2')"})
    Run(script);
  EXPECT_TRUE(g_posted.empty());
  // An item id that names no tutorial item shows nothing, with one warning.
  for (const char* script : {"DisplayTutorialMsg('PLAYER1', 901, 4)", "CloseTutorialMsg('PLAYER1', 902, true)"}) {
    // A fresh capture for each script keeps the count to that script's own warnings.
    testsupport::DebugCapture capture;
    Run(script);
    int32_t warnings = 0;
    // A captured message starts with its level and a colon, so finding that prefix at position 0
    // picks out the warnings.
    for (const std::string& m : capture.Messages())
      if (m.rfind(std::to_string(kDebugWarning) + ":", 0) == 0 && m.find("tutorial item") != std::string::npos)
        ++warnings;
    EXPECT_EQ(warnings, 1) << script;
  }
  EXPECT_TRUE(g_posted.empty());
  EXPECT_EQ(-1, player->cameraRailId) << "a rail whose target is missing is not taken";
  // The same rail with a target that exists is taken, and the player keeps the rail's id, the
  // target's id and both numbers, the last argument at index 1.
  Run("SetCameraRail('RAIL', 'PLAYER1', 'TOWER', 3, 4)");
  EXPECT_EQ(105, player->cameraRailId);
  EXPECT_EQ(42, player->cameraRailTargetId);
  EXPECT_EQ(4.0f, player->cameraRailNumbers[1]);
  resources.UnregisterResource(tutorial.As<TEResource>());
  resources.UnregisterResource(other.As<TEResource>());
}

// A profile selected again sends nothing; negative times reach the camera
// as 0; the reset sends the no-profile command once.
TEST_F(CameraCommandTest, CameraProfilesAreSentOncePerChange) {
  TERef near, far;
  near.Adopt(new TCameraProfileResource);
  far.Adopt(new TCameraProfileResource);
  near.As<TEResource>()->SetSecondName("Near");
  far.As<TEResource>()->SetSecondName("Far");
  ASSERT_EQ(0, resources.RegisterResource(near.As<TEResource>(), "NEAR_PROFILE", 910));
  ASSERT_EQ(0, resources.RegisterResource(far.As<TEResource>(), "FAR_PROFILE", 911));
  // The posted record carries the profile's index in the resource list, not its resource id 911,
  // so the expected value is looked up. The lookup goes by the second name and ignores case, as
  // the 'FAR' and 'far' in the script do.
  const int32_t farIndex = resources.GetCameraProfiles().IndexOfSecondName("far");
  ASSERT_GE(farIndex, 0);
  // The first call posts the index with its time of -3 raised to 0. The second names the profile
  // already selected and posts nothing, even though its time differs.
  Run("SelectCameraProfile('PLAYER1', 'FAR', -3) SelectCameraProfile('PLAYER1', 'far', 2)");
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(player_services::kCameraProfileMessage, g_posted[0].command);
  EXPECT_EQ(Words({static_cast<uint32_t>(farIndex), 0}), g_posted[0].data);
  g_posted.clear();
  {
    testsupport::DebugCapture capture;
    // An unknown name is reported, and neither call posts anything or changes the selection, which
    // is still the far profile below.
    Run("SelectCameraProfile('PLAYER1', 'Wide', 1) SelectCameraProfile('PLAYER1')");
    EXPECT_TRUE(capture.Contains(kDebugWarning, "CameraProfile: 'Wide' not found!"));
  }
  EXPECT_TRUE(g_posted.empty());
  EXPECT_EQ(farIndex, player->selectedCameraProfile);
  // The first reset posts its time and sets the selection to -1; the second then has no profile to
  // leave and stays silent, so 0.75 is the only time sent.
  Run("ResetCameraProfile('PLAYER1', 0.75) ResetCameraProfile('PLAYER1', 1)");
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(player_services::kCameraProfileResetMessage, g_posted[0].command);
  EXPECT_EQ(Floats({0.75f}), g_posted[0].data);
  EXPECT_EQ(-1, player->selectedCameraProfile);
  resources.UnregisterResource(near.As<TEResource>());
  resources.UnregisterResource(far.As<TEResource>());
}

// Modes 0 and 1 reach every player of the world with their line; others
// change nothing.
TEST_F(CameraCommandTest, ControlModeSetsEveryPlayersSweepSpawnMode) {
  TPlayerE* second = Make<TPlayerE>("PLAYER2");
  world.players.Add(player);
  world.players.Add(second);
  testsupport::DebugCapture capture;
  Run("SelectControlMode(1)");
  EXPECT_EQ(1, player->sweepSpawnMode);
  EXPECT_EQ(1, second->sweepSpawnMode);
  std::vector<std::string> lines = capture.Messages();
  // One line for each of the two players, with the message level 2 as its prefix.
  EXPECT_EQ(2, std::count(lines.begin(), lines.end(), std::string("2:Sweep Spawn Mode: Manual")));
  Run("SelectControlMode(2) SelectControlMode(-1)");
  EXPECT_EQ(1, player->sweepSpawnMode);
  Run("SelectControlMode(1.9)");
  EXPECT_EQ(1, second->sweepSpawnMode) << "truncated toward zero";
  Run("SelectControlMode('x')");
  EXPECT_EQ(0, second->sweepSpawnMode) << "a text that is no number reads as 0";
  EXPECT_TRUE(capture.Contains(kDebugProgress, "Sweep Spawn Mode: Auto"));
  EXPECT_TRUE(g_posted.empty()) << "the mode is the player's own";
  world.players.Remove(player);
  world.players.Remove(second);
}

// A running cut-scene is stopped before the request is stored; the next
// update starts the pending one.
TEST_F(CameraCommandTest, StartCutSceneStopsTheRunningOneFirst) {
  auto* scene = Make<TCutSceneMR>("BATTLE");
  world.cutScenes.state = TCutSceneManager::kPlaying;
  // A leftover input shows that the stop also empties the queue, so nothing from the old scene
  // carries over into the new one.
  world.cutScenes.inputs.push_back({0, 3});
  Run("StartCutScene('BATTLE')");
  EXPECT_EQ(1, world.cutScenes.stops);
  EXPECT_EQ(TCutSceneManager::kIdle, world.cutScenes.state);
  EXPECT_TRUE(world.cutScenes.inputs.empty());
  EXPECT_EQ(scene, world.cutScenes.request.entity);
  EXPECT_EQ(0, world.cutScenes.request.flag);
  EXPECT_EQ(-1, world.cutScenes.request.startValue);
  // The script call only files the request: the manager is idle with one request pending, and the
  // start happens in the Update call below, which uses the request up.
  EXPECT_EQ(1, world.cutScenes.pending);
  world.cutScenes.Update(0);
  EXPECT_EQ(TCutSceneManager::kStarting, world.cutScenes.state);
  EXPECT_EQ(1, world.cutScenes.starts);
  EXPECT_EQ(0, world.cutScenes.pending);
  // 'TOWER' is an entity but no cut-scene, and the second call names nothing. Both leave the scene
  // that is starting alone, so a wrong name cannot break off a running one.
  Run("StartCutScene('TOWER') StartCutScene()");
  EXPECT_EQ(1, world.cutScenes.stops) << "no cut-scene, nothing stopped";
  EXPECT_EQ(TCutSceneManager::kStarting, world.cutScenes.state);
}

TEST_F(CameraCommandTest, StopCutSceneStopsTheWorldsCutScene) {
  world.cutScenes.state = TCutSceneManager::kPlaying;
  Run("StopCutScene()");
  EXPECT_EQ(TCutSceneManager::kIdle, world.cutScenes.state);
  EXPECT_EQ(1, world.cutScenes.stops);
}

// Commands whose subsystems have not arrived answer with the not-available
// line instead of a Lua error, so level scripts calling them keep running.
TEST_F(CameraCommandTest, CommandsNotBuiltYetAreRegisteredAsNotAvailable) {
  int32_t count = 0;
  const TUnavailableScriptCommand* waiting = GetUnavailableScriptCommands(&count);
  // An empty list would let the loop below pass without checking anything.
  ASSERT_GT(count, 0);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t flag = 0;
    // Asks Lua whether the name is defined as a global; the script's true or false comes back in
    // flag.
    const std::string script = std::string("return ") + waiting[i].name + " ~= nil";
    EXPECT_EQ(0, manager->ExecuteScriptText(nullptr, script.c_str(), &flag, nullptr));
    EXPECT_NE(0, flag) << waiting[i].name;
  }
  // A sample of names that must be on the waiting list. Once one of them is taken off that list,
  // it has to go from here too.
  for (const char* name : {"GotoCutSceneEvent", "SetMountGateColor", "SetMachineAIControlled",
                           "CancelPlayerMachineControl", "ResetWheel"}) {
    bool found = false;
    for (int32_t i = 0; i < count; ++i) found = found || std::string(waiting[i].name) == name;
    EXPECT_TRUE(found) << name;
  }
  testsupport::DebugCapture capture;
  Run("GotoCutSceneEvent('a') SetMachineWallsEnabled('w', true)");
  EXPECT_TRUE(capture.Contains(kDebugProgress, "Script command not available: GotoCutSceneEvent"));
}

}  // namespace camera_command_tests
