/*
 * Binds Lua commands that set a player's permissions and target lock, send screen and video
 * notices, and read times, difficulty and input device. Commands about one player find it by the
 * name in argument 1, while the others go through the game world and, where they need a player,
 * take the first. Queries push a fallback value when the player or world is missing, so scripts
 * still receive one result; actions then do nothing. Changes to the target lock are made on the
 * player's control first and followed by a queued view update.
 */
#include "game/Script/PlayerFocusCommands.h"

#include <lua5.1/lua.h>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Player/Player.h"
#include "game/World/World.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

// 1500000 becomes 1.5. A double holds whole microsecond counts exactly up to 2^53, about 285
// years, so the conversion loses nothing that matters to a script.
double ScriptMicrosecondsToSeconds(int64_t microseconds) { return static_cast<double>(microseconds) * 0.000001; }

namespace player_focus_script {

// Image command that shows the end-of-demo screen; view message that stops
// the video.
constexpr int32_t kImageEndDemo = 0x2043;
constexpr int32_t kViewStopVideo = 0x2047;
// The permission bytes (TPlayerE::permissions).
constexpr int32_t kAllowSweep = 0;
constexpr int32_t kAllowTargetLocking = 1;
constexpr int32_t kAllowSpawnFlag = 2;
constexpr int32_t kAllowCallback = 3;

TKZScriptManager* Manager(lua_State* state) { return TKZScriptManager::FromState(state); }

TWorld* GameWorld(lua_State* state) {
  TKZWorld* world = ScriptWorld(Manager(state));
  return world && world->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(world) : nullptr;
}

TPlayerE* FindPlayer(lua_State* state, int index, uint8_t flags) {
  return static_cast<TPlayerE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, index), Manager(state), TPlayerE::kClassId, flags));
}

constexpr uint8_t kPlain = kLookupReport | kLookupAcceptFrozen;
// Without the report flag, a player that is not found stays quiet. The commands that use it also
// take an entity, whose own lookup still reports.
constexpr uint8_t kSilent = kLookupAcceptFrozen;

// Searches for TLocalEntity but returns the base pointer, which is enough for comparing and for
// setting the lock.
TKZEntity* FindEntity(lua_State* state, int index) {
  return ScriptFindEntityOfClass(ScriptArgText(state, index), Manager(state), TLocalEntity::kClassId, kPlain);
}

// The target counts only while focusLocked is set; a focus target without the lock gives null. A
// null player is accepted, so callers can pass a lookup result straight in.
TKZEntity* LockedTarget(TPlayerE* player) {
  return player && player->control.focusLocked ? player->control.focusTarget.As<TKZEntity>() : nullptr;
}

// --- Screens and video -------------------------------------------------------------

int ShowEndDemoInterface(lua_State* state) {
  TWorld* world = GameWorld(state);
  // Requires exactly one player: with none, or with two or more, nothing is sent.
  TPlayerE* player = world && world->GetPlayerCount() == 1 ? world->GetPlayer(0) : nullptr;
  if (player) player->SendImageCommand(kImageEndDemo, nullptr, 0);
  return 0;
}

// The notice number is a template argument because a Lua function receives only the state; each
// registered name gets its own instance.
template <int32_t kNotice>
int PostCoreNotice(lua_State* state) {
  if (TWorld* world = GameWorld(state)) world->PostCoreNotice(kNotice);
  return 0;
}

int StopVideo(lua_State* state) {
  if (TWorld* world = GameWorld(state)) world->PostSceneMessage(kViewStopVideo, nullptr, 0);
  return 0;
}

// --- Permissions and the target lock ------------------------------------------------

template <int32_t kPermission>
int SetPermission(lua_State* state) {
  // kPermission indexes the player's permission bytes, and the stored value is normalised to 1 or
  // 0.
  if (TPlayerE* player = FindPlayer(state, 1, kPlain))
    player->permissions[kPermission] = ScriptArgStrictBool(state, 2) ? 1 : 0;
  return 0;
}

int IsPlayerTargetLocking(lua_State* state) {
  lua_pushboolean(state, LockedTarget(FindPlayer(state, 1, kPlain)) != nullptr);
  return 1;
}

int IsPlayerLockedOnTo(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1, kSilent);
  // The entity is looked up only once the player is found, so a wrong player name causes no second
  // report about the entity.
  TKZEntity* entity = player ? FindEntity(state, 2) : nullptr;
  // The entity test must stay: with no entity and no lock both sides of the comparison would be
  // null, and the answer would be true.
  lua_pushboolean(state, entity && LockedTarget(player) == entity);
  return 1;
}

int SetPlayerFocus(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1, kSilent);
  TKZEntity* entity = player ? FindEntity(state, 2) : nullptr;
  // This covers the player as well, since entity can be non-null only when player is.
  if (!entity) return 0;
  player->control.SetTargetLock(entity, true);
  player->QueueViewUpdate();
  return 0;
}

int ResetPlayerFocus(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1, kPlain);
  if (!player) return 0;
  player->control.ReleaseTargetLock();
  player->QueueViewUpdate();
  return 0;
}

// --- What the scripts read -----------------------------------------------------------

// The first player's input device as its client reported it through the
// command stream (1 keyboard and mouse): the options byte itself is one
// station's and may differ between the stations of a match.
int GetControlScheme(lua_State* state) {
  TWorld* world = GameWorld(state);
  TPlayerE* player = world && world->GetPlayerCount() > 0 ? world->GetPlayer(0) : nullptr;
  // Answers true without a player, so keyboard and mouse is the default scheme.
  lua_pushboolean(state, !player || player->control.inputDeviceType == 1);
  return 1;
}

int GetPlayerIdleTime(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1, kPlain);
  lua_pushnumber(state, player ? ScriptMicrosecondsToSeconds(player->control.idleTime) : 0.0);
  return 1;
}

// Reads no argument and gives 0 in every case.
int GetPlatform(lua_State* state) {
  lua_pushnumber(state, 0);
  return 1;
}

int GetWorldTime(lua_State* state) {
  TWorld* world = GameWorld(state);
  lua_pushnumber(state, world ? ScriptMicrosecondsToSeconds(world->GetCurrentTime()) : 0.0);
  return 1;
}

// The session timer as of the running tick: the same on every station.
int GetSessionTime(lua_State* state) {
  TWorld* world = GameWorld(state);
  // The timer's value is pushed as it is, unlike the world time, which is converted from
  // microseconds.
  lua_pushnumber(state, world ? world->GetSessionTimer() : 0.0f);
  return 1;
}

int GetDifficultyLevel(lua_State* state) {
  TWorld* world = GameWorld(state);
  TPlayerTower* tower = world ? world->GetFirstPlayerTower() : nullptr;
  // Difficulty comes from the first player's tower and is the same whichever player the script
  // deals with; without a tower it is 0.
  lua_pushnumber(state, tower ? tower->tower.difficultyLevel : 0);
  return 1;
}

void Register(lua_State* state) {
  SetScriptFunction(state, "ShowEndDemoInterface", &ShowEndDemoInterface);
  SetScriptFunction(state, "ExitDemo", &PostCoreNotice<0x10008>);
  SetScriptFunction(state, "ShowControlsScreen", &PostCoreNotice<0x10006>);
  SetScriptFunction(state, "HideControlsScreen", &PostCoreNotice<0x10007>);
  SetScriptFunction(state, "StopVideo", &StopVideo);
  SetScriptFunction(state, "SetAllowSweep", &SetPermission<kAllowSweep>);
  SetScriptFunction(state, "SetAllowCallback", &SetPermission<kAllowCallback>);
  SetScriptFunction(state, "SetAllowTargetLocking", &SetPermission<kAllowTargetLocking>);
  SetScriptFunction(state, "SetAllowSpawnFlag", &SetPermission<kAllowSpawnFlag>);
  SetScriptFunction(state, "IsPlayerTargetLocking", &IsPlayerTargetLocking);
  SetScriptFunction(state, "IsPlayerLockedOnTo", &IsPlayerLockedOnTo);
  SetScriptFunction(state, "SetPlayerFocus", &SetPlayerFocus);
  SetScriptFunction(state, "ResetPlayerFocus", &ResetPlayerFocus);
  SetScriptFunction(state, "GetControlScheme", &GetControlScheme);
  SetScriptFunction(state, "GetPlayerIdleTime", &GetPlayerIdleTime);
  SetScriptFunction(state, "GetPlatform", &GetPlatform);
  SetScriptFunction(state, "GetWorldTime", &GetWorldTime);
  // "GetSessionDurationTime" waits for the match settings (the registrar's
  // list of commands not available yet).
  SetScriptFunction(state, "GetSessionTime", &GetSessionTime);
  SetScriptFunction(state, "GetDifficultyLevel", &GetDifficultyLevel);
}

}  // namespace player_focus_script

void RegisterPlayerFocusScriptCommands(lua_State* state) { player_focus_script::Register(state); }
