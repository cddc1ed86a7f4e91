#include "game/Script/TowerCampaignCommands.h"

#include <lua5.1/lua.h>

#include <algorithm>

#include "game/Characters/Core/Character.h"
#include "game/Items/Item.h"
#include "game/Player/Player.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/Settings/System/TowerObjectSettings.h"
#include "game/World/World.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace tower_campaign_commands {
namespace {

// Image commands to the world's first player.
constexpr int32_t kShowBuyableInterface = 0x2063;
constexpr int32_t kShowThroneInterface = 0x2072;
constexpr int32_t kShowGraveyardInterface = 0x2079;
constexpr int32_t kSelectMinionType = 0x2048;

// The script constants of minion types and item types.
constexpr int32_t kMinionAll = 65535;
constexpr int32_t kItemTypeWeapon = 1;
constexpr int32_t kItemTypeShield = 4;
constexpr int32_t kItemTypeArmor = 16;
constexpr int32_t kItemTypeHelmet = 32;

// The buyable type of banners.
constexpr int32_t kBannerType = 1;

TKZScriptManager* Manager(lua_State* state) { return TKZScriptManager::FromState(state); }

TWorld* GameWorld(lua_State* state) {
  TKZWorld* world = ScriptWorld(Manager(state));
  return world && world->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(world) : nullptr;
}

TPlayerTower* FirstTower(lua_State* state) {
  TWorld* world = GameWorld(state);
  return world ? world->GetFirstPlayerTower() : nullptr;
}

TGameplayRS* Gameplay(TPlayerTower* tower) {
  return tower && tower->world ? tower->world->GetGameplaySettings() : nullptr;
}

TPlayerE* FindPlayer(lua_State* state, int index) {
  return static_cast<TPlayerE*>(ScriptFindEntityOfClass(
      ScriptArgText(state, index), Manager(state), TPlayerE::kClassId, kLookupReport | kLookupAcceptFrozen));
}

// A whole number argument, 0 for anything but a number.
int32_t NumberArg(lua_State* state, int index) {
  return lua_type(state, index) == LUA_TNUMBER ? ScriptArgInt(state, index) : 0;
}

int Push(lua_State* state, double value) {
  lua_pushnumber(state, value);
  return 1;
}

// --- Buyables ---------------------------------------------------------------------

// The first player's tower and the buyable named by argument 1; false after
// the stack trace when either is missing.
bool FindBuyable(lua_State* state, TPlayerTower** tower, TBuyableSettings** buyable) {
  *tower = FirstTower(state);
  TGameplayRS* settings = Gameplay(*tower);
  const char* name = ScriptArgText(state, 1);
  TESettings* found = settings && name ? settings->buyables.FindByName(name) : nullptr;
  *buyable =
      found && found->IsKindOf(TBuyableSettings::kClassId) ? static_cast<TBuyableSettings*>(found) : nullptr;
  if (*buyable) return true;
  Manager(state)->PrintScriptStackTrace();
  return false;
}

template <void (TPlayerTower::*Operation)(const TBuyableSettings*, bool)>
int SetBuyable(lua_State* state) {
  TPlayerTower* tower = nullptr;
  TBuyableSettings* buyable = nullptr;
  if (FindBuyable(state, &tower, &buyable)) (tower->*Operation)(buyable, ScriptArgStrictBool(state, 2));
  return 0;
}

template <bool (TPlayerTower::*Query)(const TBuyableSettings*)>
int GetBuyable(lua_State* state) {
  TPlayerTower* tower = nullptr;
  TBuyableSettings* buyable = nullptr;
  lua_pushboolean(state, FindBuyable(state, &tower, &buyable) && (tower->*Query)(buyable));
  return 1;
}

int GetCurrentBanner(lua_State* state) {
  TPlayerTower* tower = FirstTower(state);
  TGameplayRS* settings = Gameplay(tower);
  const int32_t id = tower ? tower->GetCurrentBanner() : 0;
  const TBuyableSettings* banner = settings && id > 0 ? settings->FindBuyableById(id) : nullptr;
  const char* name = banner ? banner->GetName() : nullptr;
  if (name && *name)
    lua_pushstring(state, name);
  else
    lua_pushnil(state);
  return 1;
}

// Only a buyable of the banner type becomes the banner; any other is
// refused as a missing one is.
int SetCurrentBanner(lua_State* state) {
  TPlayerTower* tower = FirstTower(state);
  TGameplayRS* settings = Gameplay(tower);
  const char* name = ScriptArgText(state, 1);
  TESettings* found = settings && name ? settings->buyables.FindByName(name) : nullptr;
  if (found && found->IsKindOf(TBuyableSettings::kClassId) &&
      static_cast<TBuyableSettings*>(found)->type == kBannerType)
    tower->SetCurrentBanner(found->id);
  else
    Manager(state)->PrintScriptStackTrace();
  return 0;
}

// --- The tower's screens --------------------------------------------------------

template <int32_t kCommand, bool kSinglePlayerOnly>
int ShowInterface(lua_State* state) {
  TWorld* world = GameWorld(state);
  if (!world || world->GetPlayerCount() == 0 || (kSinglePlayerOnly && world->GetPlayerCount() != 1)) return 0;
  if (TPlayerE* first = world->GetPlayer(0)) first->SendImageCommand(kCommand, nullptr, 0);
  return 0;
}

// --- Forge plans ------------------------------------------------------------------

// The item resource whose second name is the text (case ignored) becomes a
// plan; a miss, or an item with a plan, changes nothing.
int AddItemAsForgePlan(lua_State* state) {
  TWorld* world = GameWorld(state);
  TPlayerTower* tower = FirstTower(state);
  auto* resources = world ? dynamic_cast<TResourceManager*>(world->GetResourceManager()) : nullptr;
  const char* name = ScriptArgText(state, 1);
  if (!tower || !resources || !name) return 0;
  const TEResource* item = resources->GetItems().GetResource(resources->GetItems().IndexOfSecondName(name));
  if (item) tower->AddForgePlan(item->GetId());
  return 0;
}

// Plans forged once (their new-plan byte cleared).
int GetForgedPlanCount(lua_State* state) {
  TPlayerTower* tower = FirstTower(state);
  int32_t count = 0;
  for (int32_t i = 0; tower && i < tower->tower.forgePlans.GetCount(); ++i) {
    TEObject* plan = tower->tower.forgePlans.GetItem(i);
    if (plan && plan->IsKindOf(TForgePlan::kClassId) && static_cast<TForgePlan*>(plan)->isNew == 0) ++count;
  }
  return Push(state, count);
}

// --- Minions ------------------------------------------------------------------------

bool IsColour(int32_t type) { return type == 1 || type == 2 || type == 4 || type == 8; }

int GetMinionTowerCount(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1);
  const int32_t type = NumberArg(state, 2);
  return Push(state, player && IsColour(type) ? player->GetTower().tower.minions.GetKindCount(type) : 0);
}

int SelectMinionType(lua_State* state) {
  if (TPlayerE* player = FindPlayer(state, 1)) {
    const int32_t payload[2] = {NumberArg(state, 2), 0};
    player->SendImageCommand(kSelectMinionType, payload, static_cast<int32_t>(sizeof payload));
  }
  return 0;
}

// The equipment slot of an item type, and the forge settings' imbue maximum
// for it (a shield has none); false for any other type.
bool ImbueSlot(int32_t itemType, const TForgeInfoRS* forge, int32_t* slot, int32_t* maximum) {
  switch (itemType) {
    case kItemTypeShield:
      *slot = 0;
      *maximum = 0;
      return true;
    case kItemTypeWeapon:
      *slot = 1;
      *maximum = forge ? forge->weaponMaxImbued : 0;
      return true;
    case kItemTypeArmor:
      *slot = 2;
      *maximum = forge ? forge->armorMaxImbued : 0;
      return true;
    case kItemTypeHelmet:
      *slot = 3;
      *maximum = forge ? forge->helmetMaxImbued : 0;
      return true;
    default:
      return false;
  }
}

// How far (0..100) the avatar's equipped item of the type is imbued with
// minions of the type (65535 all four summed); -1 when the player, its
// avatar or the item is missing or a type is none of the listed. An item
// whose maximum is 0 (every shield) is imbued 0.
int GetImbuedMinions(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1);
  TCharacterE* avatar = player ? player->GetAvatar() : nullptr;
  TWorld* world = GameWorld(state);
  auto* resources = world ? dynamic_cast<TResourceManager*>(world->GetResourceManager()) : nullptr;
  TSystemResourcePack* pack = resources ? resources->GetSystemPack() : nullptr;
  int32_t slot = -1, maximum = 0;
  if (!avatar ||
      !ImbueSlot(NumberArg(state, 3), pack ? &pack->GetForgeInfoSettings() : nullptr, &slot, &maximum))
    return Push(state, -1);
  TKZEntity* equipped = avatar->GetEquippedItem(slot);
  if (!equipped || !equipped->IsKindOf(TItemE::kClassId)) return Push(state, -1);
  auto* item = static_cast<TItemE*>(equipped);
  const int32_t counts[4] = {item->GetItemDataValue0(), item->GetItemDataValue1(), item->GetItemDataValue2(),
                             item->GetItemDataValue3()};
  int32_t percent[4] = {};
  for (int32_t c = 0; c < 4 && maximum != 0; ++c)
    percent[c] = static_cast<int32_t>(std::clamp(static_cast<double>(counts[c]) / maximum, 0.0, 1.0) * 100.0);
  int32_t selected = 0;
  switch (NumberArg(state, 2)) {
    case 1:
      selected = percent[0];
      break;
    case 2:
      selected = percent[1];
      break;
    case 4:
      selected = percent[2];
      break;
    case 8:
      selected = percent[3];
      break;
    case kMinionAll:
      selected = percent[0] + percent[1] + percent[2] + percent[3];
      break;
    default:
      return Push(state, -1);
  }
  return Push(state, std::clamp(selected, 0, 100));
}

struct Command {
  const char* name;
  int (*function)(lua_State*);
};

using T = TPlayerTower;
constexpr Command kCommands[] = {
    {"ShowBuyableInterface", ShowInterface<kShowBuyableInterface, true>},
    {"ShowThroneInterface", ShowInterface<kShowThroneInterface, true>},
    {"ShowGraveyardInterface", ShowInterface<kShowGraveyardInterface, false>},
    {"GetMinionTowerCount", GetMinionTowerCount},
    // Registered twice under the one name, as the command index has it.
    {"SetBuyableUnlocked", SetBuyable<&T::SetBuyableUnlocked>},
    {"SetBuyableUnlocked", SetBuyable<&T::SetBuyableUnlocked>},
    {"SetBuyableBought", SetBuyable<&T::SetBuyableBought>},
    {"GetBuyableUnlocked", GetBuyable<&T::GetBuyableUnlocked>},
    {"GetBuyableBought", GetBuyable<&T::GetBuyableBought>},
    {"GetCurrentBanner", GetCurrentBanner},
    {"SetCurrentBanner", SetCurrentBanner},
    // ExtractMinionFromGate waits for the minion gates (GameScriptCommands.cpp
    // registers it in this place).
    {"ExtractMinionFromGate", nullptr},
    {"AddItemAsForgePlan", AddItemAsForgePlan},
    {"SelectMinionType", SelectMinionType},
    {"GetImbuedMinions", GetImbuedMinions},
    {"GetForgedPlanCount", GetForgedPlanCount},
};
static_assert(sizeof kCommands / sizeof kCommands[0] == 16);

}  // namespace
}  // namespace tower_campaign_commands

void RegisterTowerCampaignScriptCommands(lua_State* state) {
  for (const tower_campaign_commands::Command& command : tower_campaign_commands::kCommands) {
    if (command.function)
      SetScriptFunction(state, command.name, command.function);
    else
      RegisterUnavailableScriptCommand(state, command.name);
  }
}
