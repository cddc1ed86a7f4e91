// The game's world script manager: its constants and the commands its
// registrar adds to every state it opens.
#include <gtest/gtest.h>

#include <string>

#include "game/Script/GameScriptCommands.h"
#include "game/World/World.h"

namespace {

bool Returns(TWorldScriptManager& manager, const std::string& text) {
  uint8_t flag = 0;
  EXPECT_EQ(0, manager.ExecuteScriptText(nullptr, text.c_str(), &flag, nullptr)) << text;
  return flag != 0;
}

}  // namespace

TEST(GameScriptManager, OpenSetsTheGameConstantsAndTheRegistrarsCommands) {
  InstallGameScriptCommands();
  TWorldScriptManager manager;
  manager.Open();
  EXPECT_TRUE(Returns(manager, "return _TRACEBACK == debug.traceback and print == nil"));
  EXPECT_TRUE(Returns(manager, "return E_PI == 3.141592653589793 and MINION_ALL == 65535 and PLATFORM_PC == 1"));
  EXPECT_TRUE(Returns(manager, "return MAP_CUSTOM_START10 == 14 and MOUNTGATE_SPAWNS == 92 and "
                               "CHARACTER_EVENT_CHARGE_BREAK == 19 and CHARACTER_EVENT_SHAKE_SKILL_INITIALIZE == 21"));
  EXPECT_TRUE(Returns(manager, "return MISTRESS_NONE == 0 and DAMAGE_TYPE_ALL_EFFECT == 15 and EFFECT_SUBDUE == 13 "
                               "and ITEM_TYPE_HELMET == 32 and ERROR_NOT_ENOUGH_UPGRADES == 3"));
  EXPECT_TRUE(Returns(manager, "return USERDATA_TYPE_BOOL == 2 and SetEnabled ~= nil"));
  EXPECT_TRUE(Returns(manager, "return GetMetaInt(1) == nil and SetMetaString('a', 'b') == nil"));
  manager.Close();
}
