// The permission, title and skill commands as a level script calls them:
// flags with Lua truth, corruption titles activated once with their
// messages, and skills kept by name and number.
#include <gtest/gtest.h>

#include "game/Player/PlayerMessages.h"
#include "game/Script/tests/CampaignCommandFixture.h"
#include "testsupport/DebugCapture.h"

namespace player_permission_command_tests {

using campaign_command_fixture::CampaignCommandTest;
using testsupport::DebugCapture;

class PlayerPermissionTest : public CampaignCommandTest {
 protected:
  TCorruptionTitle* Title(const char* name, const char* text, int32_t points) {
    TERef ref;
    ref.Adopt(new TCorruptionTitle);
    auto* title = ref.As<TCorruptionTitle>();
    title->name = name;
    title->displayName = text;
    title->corruptionPoints = points;
    gameplay.corruptionTitles.AddItem(title);
    return title;
  }
};

// Every setter takes Lua truth (the number 0 sets, false and nothing clear)
// and its getter reads it back; a missing player reads false.
TEST_F(PlayerPermissionTest, FlagsTakeLuaTruth) {
  const char* flags[] = {"GreenMinionsAllowed",      "BlueMinionsAllowed",     "RedMinionsAllowedTemp",
                         "GreenMinionsAllowedTemp",  "BlueMinionsAllowedTemp", "TowerRoomsOpen",
                         "TeleportationGateEnabled", "DungeonLocked",          "GoodMistressJoined",
                         "DarkMistressJoined"};
  for (const char* flag : flags) {
    const std::string set = std::string("Set") + flag + "('PLAYER1'";
    const std::string get = std::string("Is") + flag + "('PLAYER1')";
    Run(set + ", 0)");
    EXPECT_EQ("true", Value(get)) << flag;
    Run(set + ", false)");
    EXPECT_EQ("false", Value(get)) << flag;
    Run(set + ", 'yes')");
    Run(set + ")");
    EXPECT_EQ("false", Value(get)) << flag;
    EXPECT_EQ("false", Value(std::string("Is") + flag + "('NOBODY')")) << flag;
  }
  Run("SetRedMinionsAllowed('PLAYER1', 0)");
  EXPECT_EQ(1, State().redMinionsAllowed);
  // IsRedMinionsAllowed is the tower commands' (it answers the resurrection
  // switch), not a reader of this flag.
  State().dungeonLocked = 0;
  Run("SetDungeonLocked('PLAYER1', 0)");
  EXPECT_EQ(1, State().dungeonLocked);
}

// A title counts its tyranny once; an unknown one logs its line and changes
// nothing; the dump lists the active titles.
TEST_F(PlayerPermissionTest, TitlesActivateOnce) {
  Title("Tyrant", "The Tyrant", 40);
  DebugCapture capture;
  Run("DumpActiveCorruptionTitles('PLAYER1')");
  EXPECT_EQ((std::vector<std::string>{"2:No corruption titles activated!"}), capture.Messages());
  Run("ActivateCorruptionTitle('PLAYER1', 'Tyrant') ActivateCorruptionTitle('PLAYER1', 'Tyrant')");
  EXPECT_EQ(40, State().tyranny);
  EXPECT_EQ(40, State().statistics.titleTyranny);
  Run("ActivateCorruptionTitle('PLAYER1', 'Saint')");
  EXPECT_TRUE(capture.Contains(4, "Tyring to activate corruption title: 'Saint'"));
  EXPECT_EQ(40, State().tyranny);
  EXPECT_EQ("true", Value("CorruptionTitleIsActivated('PLAYER1', 'Tyrant')"));
  EXPECT_EQ("false", Value("CorruptionTitleIsActivated('PLAYER1', 'Saint')"));
  EXPECT_EQ("false", Value("CorruptionTitleIsActivated('PLAYER1')"));
  Run("DumpActiveCorruptionTitles('PLAYER1')");
  EXPECT_TRUE(capture.Contains(2, "Tyrant - The Tyrant"));
  Run("ActivateCorruptionTitle('NOBODY', 'Tyrant') DumpActiveCorruptionTitles('NOBODY')");
  EXPECT_TRUE(capture.Contains(3, "Invalid player for ActivateCorruptionTitles"));
  EXPECT_TRUE(capture.Contains(3, "Invalid player for DumpActiveCorruptionTitles"));
}

// One skill name with two numbers keeps two entries; disabling one leaves
// the other; each change is posted to the player.
TEST_F(PlayerPermissionTest, SkillsAreKeptByNameAndNumber) {
  Run("EnableVorthaneSkill('PLAYER1', 'Blast', 1) EnableVorthaneSkill('PLAYER1', 'Blast', 2)"
      " EnableVorthaneSkill('PLAYER1', 'Blast', 2)");
  EXPECT_EQ(2, State().enabledSkills.GetCount());
  Run("DisableVorthaneSkill('PLAYER1', 'Blast', 2)");
  EXPECT_EQ("true", Value("IsVorthaneSkillEnabled('PLAYER1', 'Blast', 1)"));
  EXPECT_EQ("false", Value("IsVorthaneSkillEnabled('PLAYER1', 'Blast', 2)"));
  EXPECT_EQ("false", Value("IsVorthaneSkillEnabled('PLAYER1', 'Blast')"));
  EXPECT_EQ(std::vector<int32_t>(4, player_messages::kSkillsChanged), PostedToPlayer());
  DebugCapture capture;
  EXPECT_EQ("false", Value("IsVorthaneSkillEnabled('NOBODY', 'Blast', 1)"));
  Run("EnableVorthaneSkill('NOBODY', 'Blast', 3)");
  EXPECT_TRUE(capture.Contains(4, "Alias: 'NOBODY' not found!"));
  EXPECT_TRUE(capture.Contains(3, "Invalid player for IsVorthaneSkillEnabled"));
  EXPECT_TRUE(capture.Contains(3, "Invalid player for EnableVorthaneSkill"));
  EXPECT_EQ(1, State().enabledSkills.GetCount());
}

// The tower list command only looks its two entities up.
TEST_F(PlayerPermissionTest, TowerListOnlyLooksUp) {
  DebugCapture capture;
  Run("AddTowerObjectToTowerList('PLAYER1', 'CHEST')");
  EXPECT_TRUE(capture.Contains(4, "Alias: 'CHEST' not found!"));
}

}  // namespace player_permission_command_tests
