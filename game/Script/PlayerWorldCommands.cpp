/*
 * Lets level scripts act on a player, the world and the match through Lua C functions, each
 * returning how many values it pushed. Small helpers lead from the Lua state to the script
 * manager, then to the game world, a player found by alias or the first tower. A failed lookup
 * ends a command without a change, or makes a query push a fallback such as 0, false or an empty
 * string. Changes to the tower's own fields are made under its write section, while fades, profile
 * choices and the match end are handed on as messages. Scripts can call the commands once Register
 * has bound them to their names.
 */
#include "game/Script/PlayerWorldCommands.h"

#include <lua5.1/lua.h>
#include <strings.h>

#include <cmath>
#include <cstring>

#include "base/System/EDebug.h"
#include "base/Text/ELanguageFile.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerGates.h"
#include "game/Player/PlayerServices.h"
#include "game/Player/PlayerSpawning.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/Script/ScriptCheats.h"
#include "game/Script/ScriptNumbers.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/World/World.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Sound/KZSoundRecords.h"
#include "kz/World/KZEnvironment.h"
#include "kz/World/KZEnvironmentSet.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "render/Materials/RERenderProfile.h"

// Rebuilds the record from its defaults, so nothing from an earlier use of the caller's record
// survives in a field that isn't set here.
void BuildEnvironmentFadeRequest(const char* name, uint32_t setHandle, double target, double delay, double fadeIn,
                                 double hold, double fadeOut, int32_t mask, TKZEnvironmentFadeRequest* out) {
  *out = TKZEnvironmentFadeRequest();
  // The copy never writes the field's last byte, so a name that fills the field ends only with
  // what the reset above put there. A longer name is cut to one byte less than the field's size.
  if (name) std::strncpy(out->name, name, sizeof out->name - 1);
  out->set = setHandle;
  out->delay = ScriptSecondsToMicroseconds(delay);
  out->fadeIn = ScriptSecondsToMicroseconds(fadeIn);
  out->hold = ScriptSecondsToMicroseconds(hold);
  out->fadeOut = ScriptSecondsToMicroseconds(fadeOut);
  out->strength = SaturatedScriptFloat(target);
  // Scripts can pass 0 to mean no restriction; any other mask goes through as it is, so 4 stays 4
  // while 0 becomes 2147483647, the largest int32_t.
  out->mask = mask == 0 ? 2147483647 : mask;
}

namespace player_world_script {

TKZScriptManager* Manager(lua_State* state) { return TKZScriptManager::FromState(state); }

// The kind is checked before the cast because the script manager hands out the base world type. A
// world of another kind gives null, just like no world, so callers need only one test.
TWorld* GameWorld(lua_State* state) {
  TKZWorld* world = ScriptWorld(Manager(state));
  return world && world->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(world) : nullptr;
}

// Shared by the entity lookups here, so that they all treat frozen entities and failed searches
// alike.
constexpr uint8_t kPlain = kLookupReport | kLookupAcceptFrozen;

// The cast relies on the lookup being limited to the player class. A null result stays null
// through the cast, and callers test for it before they touch the player.
TPlayerE* FindPlayer(lua_State* state, int index) {
  return static_cast<TPlayerE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, index), Manager(state), TPlayerE::kClassId, kPlain));
}

// Serves the commands that take no player alias and work on state kept in the first player's
// tower.
TPlayerTower* FirstTower(lua_State* state) {
  TWorld* world = GameWorld(state);
  return world ? world->GetFirstPlayerTower() : nullptr;
}

// A number argument, 0 when missing or no number.
double NumberArg(lua_State* state, int index) {
  // The type test is strict: a numeric string such as "2.5" has the type string and gives 0,
  // although lua_tonumber alone would convert it to 2.5.
  return lua_type(state, index) == LUA_TNUMBER ? lua_tonumber(state, index) : 0.0;
}

// --- Possession --------------------------------------------------------------------

int TriggerPossession(lua_State* state) {
  // Possession starts here only with an obelisk task that the player's task manager already holds;
  // without a player or such a task the command does nothing.
  TPlayerE* player = FindPlayer(state, 1);
  if (TPlayerTask* task = player ? player->taskManager.FindPossessionObeliskTask() : nullptr)
    player->control.StartPossession(task);
  return 0;
}

// Starts possession without any task, by passing null where TriggerPossession passes the obelisk
// task.
int CheatPossession(lua_State* state) {
  const char* alias = ScriptArgText(state, 1);
  // A missing alias and an empty one both fall back to the first player, so the command can be
  // called without arguments.
  if (!alias || !alias[0]) alias = "PLAYER1";
  auto* player = static_cast<TPlayerE*>(ScriptFindEntityOfClass(alias, Manager(state), TPlayerE::kClassId, kPlain));
  // The cheat check comes second, so it is asked only when there is a player to act on.
  if (player && ScriptCheatAllowed("CheatPossession")) player->control.StartPossession(nullptr);
  return 0;
}

// Ends possession however it was begun, since it looks for no task and asks for no cheat
// permission.
int CancelPossession(lua_State* state) {
  if (TPlayerE* player = FindPlayer(state, 1)) player->control.EndPossession();
  return 0;
}

// --- Scene and view -------------------------------------------------------------------

int FadeEnvironmentSet(lua_State* state) {
  // Arguments are the set's name, strength, delay, fade-in, hold, fade-out and group mask. The
  // times are given in seconds and become microseconds in BuildEnvironmentFadeRequest.
  TWorld* world = GameWorld(state);
  TKZResourceManager* resources = world ? world->GetResourceManager() : nullptr;
  const char* name = ScriptArgText(state, 1);
  if (!resources || !name) return 0;
  TKZEnvironmentSetResourceList& sets = resources->GetEnvironmentSets();
  // The name is matched against the resources' second name. An unknown name isn't tested at this
  // step; it shows up as a null resource in the next check.
  TEResource* found = sets.GetResource(sets.IndexOfSecondName(name));
  // The kind must be confirmed before the cast below, which reads the set inside the resource to
  // make its handle.
  if (!found || !found->IsKindOf(TKZEnvironmentSetResource::kClassId)) return 0;
  TKZEnvironmentFadeRequest request;
  BuildEnvironmentFadeRequest(name, RecordObjectHandle(&static_cast<TKZEnvironmentSetResource*>(found)->set,
                                                       kRecordEnvironmentSet),
                              NumberArg(state, 2), NumberArg(state, 3), NumberArg(state, 4), NumberArg(state, 5),
                              NumberArg(state, 6), ScriptArgInt(state, 7), &request);
  // The size travels with the record, so sender and receiver must agree on the layout of
  // TKZEnvironmentFadeRequest.
  world->PostSceneMessage(kSceneEnvironmentFade, &request, static_cast<int32_t>(sizeof request));
  return 0;
}

// The script's world's map's profiles; null without a map.
TRERenderProfileList* MapProfiles(lua_State* state) {
  // Both profile commands come through here, so an index stored by SelectRenderProfile is later
  // read against the list of the map that is then loaded.
  TWorld* world = GameWorld(state);
  TKZMap* map = world ? world->GetMap() : nullptr;
  return map ? &map->GetRenderProfiles() : nullptr;
}

// The player keeps the index and tells its image (the client selects the
// profile there); an alias no profile carries changes nothing.
int SelectRenderProfile(lua_State* state) {
  const char* alias = ScriptArgText(state, 1);
  TPlayerE* player = FindPlayer(state, 2);
  // The chain turns a missing player, alias, world or map into index -1. Passing the test below
  // therefore also proves that player isn't null, which the lines after it rely on.
  TRERenderProfileList* profiles = player && alias ? MapProfiles(state) : nullptr;
  const int32_t index = profiles ? profiles->FindProfile(alias) : -1;
  if (index < 0) return 0;
  player->renderProfile = index;
  player->SendImageCommand(player_services::kRenderProfileMessage, &index, static_cast<int32_t>(sizeof index));
  return 0;
}

// Pushes one string on every path: the alias of the player's profile, or an empty string when the
// player, the map, the profile or its alias is missing.
int GetCurrentRenderProfile(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1);
  if (!player) DebugWrite(kDebugError, "Player was not found");
  TRERenderProfileList* profiles = player ? MapProfiles(state) : nullptr;
  // The player keeps only an index, so the profile is looked up anew on each call and may come
  // back null if the current map has none at that place.
  const TRERenderProfile* profile = profiles ? profiles->GetProfile(player->renderProfile) : nullptr;
  // lua_pushstring turns a null pointer into nil, so a null alias is swapped for an empty string
  // to keep the result's type steady for scripts.
  lua_pushstring(state, profile && profile->alias.CStr() ? profile->alias.CStr() : "");
  return 1;
}

// --- Loading tips ---------------------------------------------------------------------

// The last tip of exactly that name in the interface settings' list; null
// after the message.
TLoadingHintSettings* FindTip(lua_State* state, const char* name) {
  TWorld* world = GameWorld(state);
  auto* resources = world ? dynamic_cast<TResourceManager*>(world->GetResourceManager()) : nullptr;
  TSystemResourcePack* pack = resources ? resources->GetSystemPack() : nullptr;
  TLoadingHintSettings* found = nullptr;
  if (pack && name) {
    // The loop runs to the end without a break, so with two tips of the same name, at 2 and 5, the
    // one at 5 is returned.
    const TLoadingHintSettingsList& tips = pack->GetInterfaceSettings().loadingWindow.tips;
    for (int32_t i = 0; i < tips.GetCount(); ++i) {
      TEObject* item = tips.GetItem(i);
      // Null items and items of other kinds are passed over before the cast. The comparison is
      // case-sensitive, unlike the content pack lookup further down.
      if (item && item->IsKindOf(TLoadingHintSettings::kClassId) &&
          std::strcmp(static_cast<TLoadingHintSettings*>(item)->GetName(), name) == 0)
        found = static_cast<TLoadingHintSettings*>(item);
    }
  }
  // The level follows the format string in this call. A null name is replaced because printing a
  // null pointer with %s is undefined.
  if (!found) DebugPrintf("Tip could not be found: %s", kDebugError, name ? name : "");
  return found;
}

// Takes the player's alias, the tip's name and a boolean. Both lookups come before the write
// section, so a wrong name is reported without entering it.
int SetLoadingTipEnabled(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1);
  TLoadingHintSettings* tip = player ? FindTip(state, ScriptArgText(state, 2)) : nullptr;
  if (!tip) return 0;
  TPlayerTower& tower = player->GetTower();
  // Held until the function returns, so the search and the change that depends on its index form
  // one step under the section.
  TPlayerTower::WriteSection section(tower);
  TEIntList& enabled = tower.tower.enabledLoadingTips;
  // The index decides both cases, which makes repeated calls harmless. With the list {4, 7},
  // enabling 7 finds index 1 and adds nothing; disabling 7 removes index 1 and leaves {4};
  // disabling it again finds no index and changes nothing.
  const int32_t at = enabled.IndexOf(tip->id);
  if (ScriptArgStrictBool(state, 3)) {
    if (at < 0) enabled.Add(tip->id);
  } else if (at >= 0) {
    // One removal is enough because the branch above adds an id only when the list lacks it.
    enabled.RemoveAt(at);
  }
  return 0;
}

// False can mean a disabled tip, but also an unknown player or tip; the script can't tell these
// apart from the result.
int GetLoadingTipEnabled(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1);
  TLoadingHintSettings* tip = player ? FindTip(state, ScriptArgText(state, 2)) : nullptr;
  lua_pushboolean(state, tip && player->GetTower().tower.enabledLoadingTips.IndexOf(tip->id) >= 0);
  return 1;
}

// --- World switches -------------------------------------------------------------------

int LockMapTransition(lua_State* state) {
  // The counterpart is UnlockMapTransition; a script that calls this one must also reach that one
  // on each way out, or the deferral stays set as far as these two commands go.
  if (TWorld* world = GameWorld(state)) world->SetTransitionDeferred(true);
  return 0;
}

int UnlockMapTransition(lua_State* state) {
  // Works through the world's stored transition instead of calling SetTransitionDeferred(false),
  // so releasing the lock and sending on a transition that was held back are one call.
  if (TWorld* world = GameWorld(state)) world->PostStoredTransition();
  return 0;
}

int GetLastGateAccessed(lua_State* state) {
  TPlayerTower* tower = FirstTower(state);
  // Without a tower the result is 0, which looks the same as a stored 0.
  lua_pushnumber(state, tower ? tower->tower.lastGateAccessed : 0);
  return 1;
}

// A Lua C function gets nothing but the state, so the value to store is fixed at compile time.
// Register binds the instance for 1 as the allowing command and the one for 0 as the forbidding
// command.
template <uint8_t kValue>
int SetGlobalSubduedCarrying(lua_State* state) {
  if (TWorld* world = GameWorld(state)) world->globalSubduedCarrying = kValue;
  return 0;
}

// Any value other than 0 counts as allowed; no world counts as not allowed.
int IsGlobalSubduedCarryingAllowed(lua_State* state) {
  TWorld* world = GameWorld(state);
  lua_pushboolean(state, world && world->globalSubduedCarrying != 0);
  return 1;
}

// Takes the player's alias and the alias of the entity whose task should end. The entity is
// searched for only once the player is found.
int CancelTaskOnEntity(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1);
  TKZEntity* entity = player ? ScriptFindEntityOfClass(ScriptArgText(state, 2), Manager(state),
                                                       TLocalEntity::kClassId, kPlain)
                             : nullptr;
  if (!entity) return 0;
  const char* entityAlias = ScriptArgText(state, 2);
  const char* playerAlias = ScriptArgText(state, 1);
  // Tasks are found by what they aim at, so the entity is first wrapped in a move target and the
  // task manager is asked for a task with that target.
  TMoveTarget target;
  SetMoveTargetEntity(entity, &target);
  TPlayerTask* task = player->taskManager.FindTaskByTarget(target);
  // Having no task and having one that won't let go are reported apart. ReleaseTask is reached
  // only with a task in hand, and a negative result from it means refusal.
  if (!task) {
    DebugPrintf("CancelTaskOnEntity couldn't cancel task on %s for player %s, no task was found!", kDebugWarning,
                entityAlias, playerAlias);
  } else if (player->taskManager.ReleaseTask(task, true) < 0) {
    DebugPrintf("CancelTaskOnEntity couldn't cancel task on %s for player %s, the task refused to be cancelled!",
                kDebugWarning, entityAlias, playerAlias);
  }
  return 0;
}

// --- Mistress and cocoons ---------------------------------------------------------------

int GetSelectedMistress(lua_State* state) {
  // Reads the first tower, as SetSelectedMistress writes it, so neither command takes a player
  // alias.
  TPlayerTower* tower = FirstTower(state);
  lua_pushnumber(state, tower ? tower->tower.selectedMistress : 0);
  return 1;
}

int SetSelectedMistress(lua_State* state) {
  TPlayerTower* tower = FirstTower(state);
  if (!tower) return 0;
  // Anything but a real number selects 0. The argument is read before the section opens, so the
  // section covers only the store.
  const int32_t mistress = lua_type(state, 1) == LUA_TNUMBER ? ScriptArgInt(state, 1) : 0;
  TPlayerTower::WriteSection section(*tower);
  tower->tower.selectedMistress = mistress;
  return 0;
}

int ReturnBestMinionsAsCocoonsToTower(lua_State* state) {
  const int32_t count = ScriptArgInt(state, 2);
  // The count is checked before the player is looked up, so a call with 0 or -3 leaves a stack
  // trace to show the script's mistake and changes nothing.
  if (count <= 0) {
    Manager(state)->PrintScriptStackTrace();
    return 0;
  }
  if (TPlayerE* player = FindPlayer(state, 1)) player_gates::ReturnBestMinionsAsCocoonsToTower(*player, count);
  return 0;
}

int GetCocoonedMinionsInTowerAmount(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1);
  int32_t count = 0;
  // The list is counted inside the tower's write section, and the inner block closes that section
  // before the result is pushed. Without a player the count stays 0.
  if (player) {
    TPlayerTower::WriteSection section(player->GetTower());
    count = player->GetTower().tower.cocoonedMinions.GetCount();
  }
  lua_pushnumber(state, count);
  return 1;
}

// Needs a player and an entity whose transform gives the place. If either is missing, the result
// is an empty string and this command prints no stack trace of its own.
int RespawnStrongestCocoonedMinionFromTower(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1);
  auto* place = player ? static_cast<TKZLocalEntity*>(ScriptFindEntityOfClass(
                             ScriptArgText(state, 2), Manager(state), TKZLocalEntity::kClassId, kPlain))
                       : nullptr;
  if (!place) {
    lua_pushstring(state, "");
    return 1;
  }
  // The strength and the seconds are read as the command's; the placement
  // takes its own.
  (void)ScriptArgNumber(state, 3);
  (void)ScriptSecondsToMicroseconds(ScriptArgNumber(state, 4));
  TERef minion;
  // Success needs both a result that isn't negative and a minion behind the reference. Failing
  // either one prints the stack trace and pushes an empty string.
  if (player_spawning::RespawnCocoonedMinion(*player, minion, place->worldTransform) < 0 || !minion.Get()) {
    Manager(state)->PrintScriptStackTrace();
    lua_pushstring(state, "");
    return 1;
  }
  if (place->alias[0]) {
    lua_pushstring(state, place->alias);
  } else {
    const TEString text = FormatEntityIdAlias(place->id);
    lua_pushstring(state, text.CStr());
  }
  return 1;
}

// --- The running quest ----------------------------------------------------------------

// The quest and task the innermost context's origin names; null when none.
void RunningQuest(lua_State* state, const TQuestSettings** quest, const TTaskSettings** task) {
  *quest = nullptr;
  *task = nullptr;
  // Both outputs are already null here, so each early return below leaves the callers with plain
  // "none" values.
  TKZScriptManager* manager = Manager(state);
  TKZScriptExecutionContext* context = manager ? manager->GetContext() : nullptr;
  const TKZScriptOrigin* origin = context ? context->GetOrigin() : nullptr;
  // The two words stand for a quest and a task only when kind and name both match. Reading them
  // from another script's origin would look up unrelated numbers as ids.
  if (!origin || origin->kind != TKZScriptOrigin::kGame || !origin->name ||
      std::strcmp(origin->name, kQuestScriptOriginName) != 0)
    return;
  TWorld* world = GameWorld(state);
  TGameplayRS* settings = world ? world->GetGameplaySettings() : nullptr;
  *quest = settings ? settings->FindQuestById(origin->words[0]) : nullptr;
  // With the words {12, -1} quest 12 is set and the task stays null; with {12, 3} task 3 is
  // searched for within quest 12. A task is therefore never set without its quest.
  TESettings* found = *quest && origin->words[1] >= 0 ? (*quest)->tasks.FindById(origin->words[1]) : nullptr;
  if (found && found->IsKindOf(TTaskSettings::kClassId)) *task = static_cast<const TTaskSettings*>(found);
}

// Gives an empty string when the script doesn't run for a quest, and also when it runs for a quest
// without a task; GetCurrentQuest tells the two apart.
int GetCurrentQuestTask(lua_State* state) {
  const TQuestSettings* quest;
  const TTaskSettings* task;
  RunningQuest(state, &quest, &task);
  lua_pushstring(state, task ? task->GetName() : "");
  return 1;
}

int GetCurrentQuest(lua_State* state) {
  const TQuestSettings* quest;
  const TTaskSettings* task;
  RunningQuest(state, &quest, &task);
  lua_pushstring(state, quest ? quest->GetName() : "");
  return 1;
}

// --- Match and build --------------------------------------------------------------------

int IsDLContentInstalled(lua_State* state) {
  // Compares aliases without regard to case and looks only at the active packs.
  const char* wanted = ScriptArgText(state, 1);
  TKZSPContentPackManager* packs = wanted ? GetContentPackManager() : nullptr;
  bool found = false;
  // Stops at the first match. A pack whose alias can't be read, or is null, counts as no match and
  // the search goes on.
  for (int32_t i = 0; packs && !found && i < packs->ActiveCount(); ++i) {
    TEString alias;
    found = packs->GetPackAlias(i, alias) >= 0 && alias.CStr() && strcasecmp(alias.CStr(), wanted) == 0;
  }
  lua_pushboolean(state, found);
  return 1;
}

int EndMultiplayerGame(lua_State* state) {
  TWorld* world = GameWorld(state);
  // A world that is missing or not in multiplayer ends the command here, before the match record
  // is touched.
  if (!world || !world->IsMultiplayer()) {
    DebugWrite(kDebugWarning, "EndMultiplayerGame failed! Not in a multiplayer game...");
    return 0;
  }
  // Every station runs this script in the same tick: each stores the
  // match's timer and asks its network thread to end the match.
  const float timer = world->GetSessionTimer();
  {
    // The guard lives only in this block, so the record is released before the command is posted.
    // The end time is stored first, so it is in place by the time the network thread acts on the
    // command.
    const TMatchRecord::Guard guard;
    TMatchRecord::Get().endTime = timer;
  }
  world->PostNetworkThreadCommand(TPlayerTower::kNetworkEndMatch, nullptr, 0);
  return 0;
}

// Answers false on every call, whatever the arguments.
int IsDemo(lua_State* state) {
  lua_pushboolean(state, 0);
  return 1;
}

// The suffix keeps this function from hiding the IsOKCancelSwapped it calls; scripts still see the
// name without the suffix.
int IsOKCancelSwappedCommand(lua_State* state) {
  lua_pushboolean(state, IsOKCancelSwapped());
  return 1;
}

// The string is the name that scripts use and needn't match the C++ function, so renaming a
// function is harmless while changing a string breaks the scripts that call it.
void Register(lua_State* state) {
  SetScriptFunction(state, "IsDemo", &IsDemo);
  SetScriptFunction(state, "GetLastGateAccessed", &GetLastGateAccessed);
  SetScriptFunction(state, "FadeEnvironmentSet", &FadeEnvironmentSet);
  SetScriptFunction(state, "TriggerPossession", &TriggerPossession);
  SetScriptFunction(state, "CheatPossession", &CheatPossession);
  SetScriptFunction(state, "CancelPossession", &CancelPossession);
  SetScriptFunction(state, "LockMapTransition", &LockMapTransition);
  SetScriptFunction(state, "UnlockMapTransition", &UnlockMapTransition);
  SetScriptFunction(state, "AllowGlobalSubduedCarrying", &SetGlobalSubduedCarrying<1>);
  SetScriptFunction(state, "DisallowGlobalSubduedCarrying", &SetGlobalSubduedCarrying<0>);
  SetScriptFunction(state, "IsGlobalSubduedCarryingAllowed", &IsGlobalSubduedCarryingAllowed);
  SetScriptFunction(state, "SelectRenderProfile", &SelectRenderProfile);
  SetScriptFunction(state, "GetCurrentRenderProfile", &GetCurrentRenderProfile);
  SetScriptFunction(state, "SetLoadingTipEnabled", &SetLoadingTipEnabled);
  SetScriptFunction(state, "GetLoadingTipEnabled", &GetLoadingTipEnabled);
  SetScriptFunction(state, "CancelTaskOnEntity", &CancelTaskOnEntity);
  SetScriptFunction(state, "IsDLContentInstalled", &IsDLContentInstalled);
  SetScriptFunction(state, "EndMultiplayerGame", &EndMultiplayerGame);
  SetScriptFunction(state, "GetSelectedMistress", &GetSelectedMistress);
  SetScriptFunction(state, "SetSelectedMistress", &SetSelectedMistress);
  SetScriptFunction(state, "ReturnBestMinionsAsCocoonsToTower", &ReturnBestMinionsAsCocoonsToTower);
  SetScriptFunction(state, "GetCocoonedMinionsInTowerAmount", &GetCocoonedMinionsInTowerAmount);
  SetScriptFunction(state, "RespawnStrongestCocoonedMinionFromTower", &RespawnStrongestCocoonedMinionFromTower);
  SetScriptFunction(state, "GetCurrentQuestTask", &GetCurrentQuestTask);
  SetScriptFunction(state, "GetCurrentQuest", &GetCurrentQuest);
  SetScriptFunction(state, "IsOKCancelSwapped", &IsOKCancelSwappedCommand);
}

}  // namespace player_world_script

void RegisterPlayerWorldScriptCommands(lua_State* state) { player_world_script::Register(state); }
