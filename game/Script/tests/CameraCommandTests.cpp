// The camera, control and message commands as a level script calls them:
// the image commands they post to the player, with their bytes, and the
// cut-scene stop on the world's manager.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/Camera/CameraResources.h"
#include "game/Player/Player.h"
#include "game/Script/CameraCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZWorldClock.h"

namespace camera_command_tests {

struct Posted {
  int32_t entity;
  int32_t command;
  std::vector<uint8_t> data;
};
std::vector<Posted> g_posted;

int32_t RecordPost(TKZEntity* entity, int32_t command, const void* data, int32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  g_posted.push_back({entity->id, command, std::vector<uint8_t>(bytes, bytes + size)});
  return 0;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out(words.size() * 4);
  size_t i = 0;
  for (uint32_t w : words) std::memcpy(out.data() + 4 * i++, &w, 4);
  return out;
}

uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

class CameraCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    TKZWorldClockHooks hooks;
    hooks.postEntityCommand = &RecordPost;
    SetWorldClockHooks(&hooks);
    g_posted.clear();
    player = Make<TPlayerE>("PLAYER1");
    player->id = 7;
    target = Make<TLocalEntity>("TOWER");
    target->id = 42;
    Make<TCameraSequenceMR>("INTRO")->id = 104;
  }
  void TearDown() override {
    TKZWorldClockHooks none;
    SetWorldClockHooks(&none);
    ScriptCommandTest::TearDown();
  }

  TPlayerE* player = nullptr;
  TLocalEntity* target = nullptr;
};

// Each command's number and data block, and nothing for a missing player.
TEST_F(CameraCommandTest, CommandsPostTheirImageCommandsToThePlayer) {
  std::vector<uint8_t> magnet = Words({42, FloatBits(3.0f), FloatBits(1.0f), FloatBits(2.0f), 1});
  const struct {
    const char* script;
    int32_t command;
    std::vector<uint8_t> data;
  } cases[] = {
      {"SetCameraMagnet('PLAYER1', 'TOWER', 1, 2, 3, true)", kImageCameraMagnet, magnet},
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
    ASSERT_EQ(1u, g_posted.size()) << c.script;
    EXPECT_EQ(7, g_posted[0].entity) << c.script;
    EXPECT_EQ(c.command, g_posted[0].command) << c.script;
    EXPECT_EQ(c.data, g_posted[0].data) << c.script;
  }
  g_posted.clear();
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
  script.As<TKZScript>()->id = 77;
  link.Adopt(new TKZScriptTriggerLink);
  link.As<TKZScriptTriggerLink>()->scriptId = 77;
  link.As<TKZScriptTriggerLink>()->script = script.Get();
  sequence->scriptControl.onStart.links.Add(link.Get());
  TKZScriptControl::Attach(&recorder, &sequence->scriptControl, nullptr);
  Run("PlaySequence('OPENING', 'PLAYER1')");
  sequence->scriptControl.Detach();
  ASSERT_EQ(1u, recorder.postedBefore.size());
  EXPECT_EQ(0u, recorder.postedBefore[0]);
  EXPECT_EQ(player, recorder.subjects[0]);
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(kImagePlaySequence, g_posted[0].command);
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
  const char* const* names = GetUnavailableScriptCommands(&count);
  ASSERT_GT(count, 0);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t flag = 0;
    const std::string script = std::string("return ") + names[i] + " ~= nil";
    EXPECT_EQ(0, manager->ExecuteScriptText(nullptr, script.c_str(), &flag, nullptr));
    EXPECT_NE(0, flag) << names[i];
  }
  for (const char* name : {"GotoCutSceneEvent", "SetMountGateColor", "SetMachineAIControlled",
                           "CancelPlayerMachineControl", "ResetMinions"}) {
    bool found = false;
    for (int32_t i = 0; i < count; ++i) found = found || std::string(names[i]) == name;
    EXPECT_TRUE(found) << name;
  }
  Run("GotoCutSceneEvent('a') SetMachineWallsEnabled('w', true)");
}

}  // namespace camera_command_tests
