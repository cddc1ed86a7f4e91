/*
 * Checks that showing the cheat window rebuilds its list without doubling it, and that a chosen
 * entry is carried by a command.
 */
#include <gtest/gtest.h>

#include "game/Commands/ClientCommands.h"
#include "game/Menus/QAWindow.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Records/QACheats.h"

TEST(QAWindow, ShowingRebuildsTheEntriesAndAChoiceTravelsInACommand) {
  TResourceCheatScriptList cheats;
  TERef cheat;
  TECreateObject<TScriptCheatData>(cheat);
  cheats.Add(cheat.Get());
  TQAWindow window;
  window.cheatScripts = &cheats;
  window.Show();
  EXPECT_TRUE(window.IsShown());
  ASSERT_EQ(33, window.entries.GetCount());
  window.Show();
  EXPECT_EQ(33, window.entries.GetCount()) << "each showing builds the list afresh";

  TERef command;
  window.MakeCommand(32, command);
  ASSERT_NE(nullptr, command.As<TQACheatCommand>());
  const TQACheatData& carried = command.As<TQACheatCommand>()->cheatData;
  EXPECT_EQ(24, carried.code);
  EXPECT_EQ(0, carried.value);
  // The valid indices are 0 to 32, so these lie just outside. The reference still holds the
  // previous command and must come back empty.
  for (int32_t index : {-1, 33}) {
    window.MakeCommand(index, command);
    EXPECT_FALSE(command) << index;
  }
}
