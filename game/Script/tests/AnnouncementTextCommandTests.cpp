// The forced announcement lines as a level script calls them: which
// speech managers take a line, with what values, how often the line's
// "OnCheck" runs, and the mute and talking switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Actions/Items/TalkActions.h"
#include "game/Characters/Core/Character.h"
#include "game/CutScene/Dialogue.h"
#include "game/Player/Player.h"
#include "game/Script/AnnouncementTextCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptControl.h"

namespace announcement_text_tests {

// Counts the runs of the triggers attached to it.
class CheckRecorder : public TKZScriptManager {
 public:
  int32_t ExecuteScript(TKZEntity*, TKZScriptData*, uint8_t* result, TKZEntity*, const TKZScriptOrigin*) override {
    ++runs;
    if (result) *result = 1;
    return 0;
  }
  int32_t runs = 0;
};

class AnnouncementTextTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    first = Make<TPlayerE>("PLAYER1");
    second = Make<TPlayerE>("PLAYER2");
    world.players.Add(first);
    world.players.Add(second);
    line = Make<TAnnouncementE>("WARN");
    line->text.SetKey("GATE_WARNING");
    line->ducking = 0;
    script.Adopt(new TKZScript);
    script.As<TKZScript>()->id = 77;
    link.Adopt(new TKZScriptTriggerLink);
    link.As<TKZScriptTriggerLink>()->scriptId = 77;
    link.As<TKZScriptTriggerLink>()->script = script.Get();
    line->scriptControl.onCheck.links.Add(link.Get());
    TKZScriptControl::Attach(&checks, &line->scriptControl, nullptr);
  }
  void TearDown() override {
    line->scriptControl.Detach();
    SetNetworkGameFlags(false, false);
    world.players.Clear();
    ScriptCommandTest::TearDown();
  }
  // Lines each manager took.
  std::vector<int32_t> Taken() const { return {first->speech.nextHandle, second->speech.nextHandle, world.speech.nextHandle}; }

  TPlayerE* first = nullptr;
  TPlayerE* second = nullptr;
  TAnnouncementE* line = nullptr;
  TERef script, link;
  CheckRecorder checks;
};

// Without a named player (or with one that is no player) every player's
// manager takes the line and "OnCheck" runs once for each.
TEST_F(AnnouncementTextTest, Force2DGoesToEveryPlayerUnlessOneIsFound) {
  const struct {
    const char* script;
    std::vector<int32_t> taken;
    int32_t checks;
  } cases[] = {
      {"Force2DAnnounceByAlias('MISSING')", {0, 0, 0}, 0},
      {"Force2DAnnounceByAlias('WARN')", {1, 1, 0}, 2},
      {"Force2DAnnounceByAlias('WARN', 'NOBODY')", {1, 1, 0}, 2},
      {"Force2DAnnounceByAlias('WARN', 'PLAYER2')", {0, 1, 0}, 1},
  };
  for (const auto& c : cases) {
    first->speech = TSpeechManager{};
    second->speech = TSpeechManager{};
    checks.runs = 0;
    Run(c.script);
    EXPECT_EQ(c.taken, Taken()) << c.script;
    EXPECT_EQ(c.checks, checks.runs) << c.script;
  }
  const TSpeechRequest& taken = second->speech.current;
  EXPECT_EQ(kForcedAnnouncementRequest, taken.priority);
  EXPECT_STREQ("GATE_WARNING", taken.line.key);
  EXPECT_EQ(1.0f, taken.line.volume);
  EXPECT_EQ(0, taken.line.interruptible);
  EXPECT_EQ(1, taken.line.stopCurrent);
  EXPECT_EQ(0, taken.line.playIn3D);
  EXPECT_EQ(0, taken.line.ducking);
  EXPECT_EQ(nullptr, taken.character);
}

// A line key of 40 characters cannot be named in the record: nothing is
// submitted and "OnCheck" does not run.
TEST_F(AnnouncementTextTest, ALineOfFortyCharactersIsNeverSubmitted) {
  line->text.SetKey(std::string(40, 'k').c_str());
  Run("Force2DAnnounceByAlias('WARN')");
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0}), Taken());
  EXPECT_EQ(0, checks.runs);
  line->text.SetKey(std::string(39, 'k').c_str());
  Run("Force2DAnnounceByAlias('WARN')");
  EXPECT_EQ((std::vector<int32_t>{1, 1, 0}), Taken());
  EXPECT_EQ(std::string(39, 'k'), first->speech.current.line.key);
}

// The players' lines are timed by the world's ticks, as the world's own:
// a one-word line ends after 2.25 s and the next one is taken.
TEST_F(AnnouncementTextTest, APlayersLineEndsOnTheWorldsTicks) {
  Run("Force2DAnnounceByAlias('WARN')");
  world.SimulateTick(1000000);
  Run("Force2DAnnounceByAlias('WARN')");
  EXPECT_EQ((std::vector<int32_t>{1, 1, 0}), Taken()) << "the running line keeps the manager";
  world.SimulateTick(3300000);
  EXPECT_FALSE(first->speech.current.valid);
  EXPECT_FALSE(second->speech.current.valid);
  Run("Force2DAnnounceByAlias('WARN')");
  EXPECT_EQ((std::vector<int32_t>{2, 2, 0}), Taken());
}

TEST_F(AnnouncementTextTest, SharedSpeechTakesTheFlatLinesInsteadOfThePlayers) {
  world.sharedSpeech = 1;
  Run("Force2DAnnounceByAlias('WARN')");
  EXPECT_EQ((std::vector<int32_t>{0, 0, 1}), Taken()) << "the second line loses to the first";
  EXPECT_EQ(2, checks.runs);
}

// Offline nothing; split-screen every player at 0; networked the first at
// 0 and the others at 1.
TEST_F(AnnouncementTextTest, TheMultiplayerFormFollowsTheKindOfGame) {
  Run("Force2DAnnouncementByAliasMultiplayer('WARN')");
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0}), Taken());
  EXPECT_EQ(0, checks.runs);
  SetNetworkGameFlags(false, true);
  Run("Force2DAnnouncementByAliasMultiplayer('WARN')");
  EXPECT_EQ(0.0f, first->speech.current.line.volume);
  EXPECT_EQ(0.0f, second->speech.current.line.volume);
  first->speech = TSpeechManager{};
  second->speech = TSpeechManager{};
  SetNetworkGameFlags(true, false);
  Run("Force2DAnnouncementByAliasMultiplayer('WARN')");
  EXPECT_EQ(0.0f, first->speech.current.line.volume);
  EXPECT_EQ(1.0f, second->speech.current.line.volume);
  EXPECT_EQ(4, checks.runs);
}

TEST_F(AnnouncementTextTest, The3DFormSpeaksAtTheCharacterToTheNamedPlayer) {
  auto* guard = Make<TCharacterE>("GUARD", 5.0f, 6.0f);
  Run("Force3DAnnouncementByAliasMultiplayer('PLAYER2', 'NOBODY', 'WARN')");
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0}), Taken());
  Run("Force3DAnnouncementByAliasMultiplayer('PLAYER2', 'GUARD', 'WARN')");
  EXPECT_EQ((std::vector<int32_t>{0, 1, 0}), Taken());
  EXPECT_EQ(1, second->speech.current.line.playIn3D);
  EXPECT_EQ(6.0f, second->speech.current.line.position.z);
  EXPECT_EQ(guard, second->speech.current.character);
  EXPECT_EQ(1, checks.runs);
}

TEST_F(AnnouncementTextTest, MuteSwitchesTakeOnlyTrueAndIsAnnouncingNeedsATalk) {
  auto* guard = Make<TCharacterE>("GUARD");
  Run("SetMuteAnnouncements(true) SetMuteCharacterAnnouncements('GUARD', true)");
  EXPECT_EQ(1, world.muteAnnouncements);
  EXPECT_EQ(1, guard->muteAnnouncements);
  Run("SetMuteAnnouncements(1) SetMuteCharacterAnnouncements('GUARD', 'true')");
  EXPECT_EQ(0, world.muteAnnouncements);
  EXPECT_EQ(0, guard->muteAnnouncements);
  EXPECT_TRUE(Returns("return IsAnnouncing('GUARD') == false and IsAnnouncing('NOBODY') == false"));
  Run("QueueMinionMasterText('a', 1, nil) ShowMistressText('Hello', 0/0)");
}

// A kind made from the talk action with its own id: not a talk.
class LongTalk : public TCTalkAE {
  TE_CLASS_INFO(LongTalk, TCTalkAE, 0x7fff0174)
};

TEST_F(AnnouncementTextTest, IsAnnouncingIsTrueOnlyForTheTalkActionItself) {
  auto* guard = Make<TCharacterE>("GUARD");
  TERef talk, longTalk;
  talk.Adopt(new TCTalkAE);
  longTalk.Adopt(new LongTalk);
  guard->actionControl.current = talk.Get();
  EXPECT_TRUE(Returns("return IsAnnouncing('GUARD')"));
  guard->actionControl.current = longTalk.Get();
  EXPECT_TRUE(Returns("return IsAnnouncing('GUARD') == false"));
  guard->actionControl.current = nullptr;
}

}  // namespace announcement_text_tests
