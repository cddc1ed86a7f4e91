// The game's world script manager: its constants and the commands its
// registrar adds to every state it opens.
#include <gtest/gtest.h>

#include <string>

#include "game/Script/GameScriptCommands.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

// Checks the game's script manager at two levels: a manager opened on its own, for the constants
// and commands a fresh state holds, and the manager of a world with a map, where SetEnabled must
// reach a real entity through the alias table. Here a script's text runs, and its boolean result
// comes back through the flag, which stays false if the script returns nothing. A failing script
// is reported together with its text.
bool Returns(TWorldScriptManager& manager, const std::string& text) {
  uint8_t flag = 0;
  EXPECT_EQ(0, manager.ExecuteScriptText(nullptr, text.c_str(), &flag, nullptr)) << text;
  return flag != 0;
}

}  // namespace

TEST(GameScriptManager, OpenSetsTheGameConstantsAndTheRegistrarsCommands) {
  // Must come before Open, since the registrar adds its commands while a state is being opened.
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
  // Both calls are expected to give nil here, where the manager is open without a world.
  EXPECT_TRUE(Returns(manager, "return GetMetaInt(1) == nil and SetMetaString('a', 'b') == nil"));
  manager.Close();
}

// SetEnabled reaches the game's local entities through their enable and
// disable messages.
TEST(GameScriptManager, SetEnabledEnablesAndDisablesALocalEntity) {
  // The classes are registered before the world and the map are built.
  worldtest::RegisterWorldTestClasses();
  RegisterLocalEntityClasses();
  TKZWorld world;
  TKZMap map;
  ASSERT_EQ(0, map.Create(16, 16));
  TKZWorldAttachRecord record;
  record.map = &map;
  ASSERT_EQ(0, world.AttachMap(record));
  map.SetMapWorld(&world);
  TKZScriptManager* manager = world.GetScriptManager();
  ASSERT_NE(nullptr, manager);
  manager->Open();
  TERef door;
  door.Adopt(new TLocalEntity);
  auto* entity = door.As<TLocalEntity>();
  SetAliasText(entity->alias, "DOOR");
  // The script finds the entity only through this table, so the alias text alone would not be
  // enough.
  ASSERT_TRUE(RegisterEntityAlias(entity, &world.GetEntityManager().GetAliasTable()));
  // The rows run in order and each one flips the state the last one left: 0, 1, 0. The lower-case
  // 'door' finds the same entity, and a missing second argument disables, as false does.
  const struct {
    const char* script;
    uint8_t enabled;
  } cases[] = {{"SetEnabled('DOOR', false)", 0}, {"SetEnabled('door', true)", 1}, {"SetEnabled('DOOR')", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(0, manager->ExecuteScriptText(nullptr, c.script, nullptr, nullptr));
    EXPECT_EQ(c.enabled, entity->enabled) << c.script;
  }
  // The table belongs to the world, which outlives the entity's reference, so the entry is taken
  // out before the entity can go.
  UnregisterEntityAlias(entity, &world.GetEntityManager().GetAliasTable());
  manager->Close();
}
