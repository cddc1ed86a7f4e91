/*
 * Gives level scripts control of a player's camera, rails, tutorial window, messages and
 * cut-scenes. Most commands look up their entities by alias, stop quietly if one is missing, pack
 * a small byte record and send it to the player's image with SendImageCommand. Profile, rail and
 * spawn mode are also kept on the player, while cut-scenes go through the world's manager. The
 * records are laid out by hand, so whoever reads them must agree on each offset.
 */
#include "game/Script/CameraCommands.h"

#include <lua5.1/lua.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/System/EDebug.h"
#include "game/Camera/CameraResources.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerMessages.h"
#include "game/Player/PlayerServices.h"
#include "game/Script/ScriptNumbers.h"
#include "game/Settings/Maps/MapResources.h"
#include "game/Settings/Records/TutorialItems.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/World/World.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceManager.h"

namespace {

TKZScriptManager* CameraCmdManager(lua_State* state) { return TKZScriptManager::FromState(state); }

// The player's argument position differs between commands: most have it first, SetCameraRail and
// PlaySequence second.
TPlayerE* CameraCmdPlayer(lua_State* state, int index) {
  return static_cast<TPlayerE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, index), CameraCmdManager(state), TPlayerE::kClassId, kLookupReport));
}

// Null unless the script's world really is a TWorld, which is what makes the static_cast valid.
TWorld* CameraCmdWorld(lua_State* state) {
  TKZWorld* world = ScriptWorld(CameraCmdManager(state));
  return world && world->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(world) : nullptr;
}

// Every player of the world takes the sweep spawn mode (0 automatic, 1 on
// command); any other mode changes nothing.
int SelectControlMode(lua_State* state) {
  const int32_t mode = ScriptArgInt(state, 1);
  TWorld* world = CameraCmdWorld(state);
  // The mode is checked before the loop, so a bad value cannot change some of the players and
  // leave the others.
  if ((mode != 0 && mode != 1) || !world) return 0;
  for (int32_t i = 0; i < world->GetPlayerCount(); ++i) {
    TPlayerE* player = world->GetPlayer(i);
    if (!player) continue;
    DebugWrite(kDebugProgress, mode == 0 ? "Sweep Spawn Mode: Auto" : "Sweep Spawn Mode: Manual");
    player->sweepSpawnMode = mode;
  }
  return 0;
}

// The profile is found by its second name in the game's camera profiles;
// selecting the selected one again sends nothing. Negative times give 0.
int SelectCameraProfile(lua_State* state) {
  TPlayerE* player = CameraCmdPlayer(state, 1);
  if (!player) return 0;
  const char* name = ScriptArgText(state, 2);
  TWorld* world = CameraCmdWorld(state);
  auto* resources = world ? dynamic_cast<TResourceManager*>(world->GetResourceManager()) : nullptr;
  // Missing resources, a missing name and an unknown name all become -1 and share the one "not
  // found" message below.
  const int32_t index = resources && name ? resources->GetCameraProfiles().IndexOfSecondName(name) : -1;
  if (index < 0) {
    const std::string message = std::string("CameraProfile: '") + (name ? name : "") + "' not found!";
    ScriptReport(CameraCmdManager(state), message.c_str());
    return 0;
  }
  // The time in argument 3 has no effect here: asking again for the current profile with another
  // time does not restart the change.
  if (index == player->selectedCameraProfile) return 0;
  // ApplyCameraProfile is given only the player and the time, so the new index has to be stored on
  // the player before the call.
  player->selectedCameraProfile = index;
  // The order inside max matters. -2 gives 0, and so does NaN, because max returns its first
  // argument when the comparison fails; with the arguments swapped NaN would pass through.
  player_services::ApplyCameraProfile(*player, std::max(0.0f, ScriptArgFloat(state, 3)));
  return 0;
}

int ResetCameraProfile(lua_State* state) {
  TPlayerE* player = CameraCmdPlayer(state, 1);
  // -1 stands for no selected profile, and resetting in that state sends nothing.
  if (!player || player->selectedCameraProfile < 0) return 0;
  player->selectedCameraProfile = -1;
  player_services::ApplyCameraProfile(*player, std::max(0.0f, ScriptArgFloat(state, 2)));
  return 0;
}

// The two settings' placements (position, direction, up), two zero words
// and the time; arguments 5 and 6 are not used.
int MoveCamera(lua_State* state) {
  TPlayerE* player = CameraCmdPlayer(state, 1);
  if (!player) return 0;
  TKZScriptManager* manager = CameraCmdManager(state);
  auto* from = static_cast<TCameraSetting*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 2), manager, TCameraSetting::kClassId, kLookupReport));
  if (!from) return 0;
  auto* to = static_cast<TCameraSetting*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 3), manager, TCameraSetting::kClassId, kLookupReport));
  if (!to) return 0;
  // Zeroed as a whole, which is where words 18 and 19 get their zeros: the loop fills 0 to 17 and
  // the time goes to 20.
  float record[kMoveCameraRecordBytes / 4] = {};
  const TCameraSetting* settings[2] = {from, to};
  for (int32_t i = 0; i < 2; ++i) {
    const TEVector3 parts[3] = {settings[i]->position, settings[i]->direction, settings[i]->up};
    for (int32_t j = 0; j < 3; ++j) {
      // Each setting takes nine floats, three per vector. The second setting's up vector (i = 1, j
      // = 2) starts at 9 + 6 = 15 and ends the placements at 17.
      record[i * 9 + j * 3] = parts[j].x;
      record[i * 9 + j * 3 + 1] = parts[j].y;
      record[i * 9 + j * 3 + 2] = parts[j].z;
    }
  }
  record[20] = ScriptArgFloat(state, 4);
  player->SendImageCommand(kImageMoveCamera, record, kMoveCameraRecordBytes);
  return 0;
}

// The player keeps the rail, the target (-1 for none) and the two numbers,
// and the image follows the rail. A target named but not found ends the
// command.
int SetCameraRail(lua_State* state) {
  TKZScriptManager* manager = CameraCmdManager(state);
  TPlayerE* player = CameraCmdPlayer(state, 2);
  if (!player) return 0;
  TKZEntity* rail = ScriptFindEntityOfClass(ScriptArgText(state, 1), manager, TCameraRailMR::kClassId, kLookupReport);
  if (!rail) return 0;
  int32_t targetId = -1;
  const char* alias = ScriptArgText(state, 3);
  // An empty or missing alias means a rail without a target and is no error, so the lookup, which
  // would report it, is skipped.
  if (alias && alias[0]) {
    TKZEntity* target = ScriptFindEntityOfClass(alias, manager, TLocalEntity::kClassId, kLookupReport);
    if (!target) return 0;
    targetId = target->id;
  }
  // Written only after every lookup has succeeded, so a failed command leaves the player's earlier
  // rail as it was.
  player->cameraRailId = rail->id;
  player->cameraRailTargetId = targetId;
  player->cameraRailNumbers[0] = ScriptArgFloat(state, 4);
  player->cameraRailNumbers[1] = ScriptArgFloat(state, 5);
  // Rail id at 0, target id at 4 and the two floats from 8, which fills the 16 bytes exactly.
  // memcpy avoids any question of alignment in the byte array.
  uint8_t record[16];
  std::memcpy(record, &rail->id, 4);
  std::memcpy(record + 4, &targetId, 4);
  std::memcpy(record + 8, player->cameraRailNumbers, 8);
  player->SendImageCommand(kImageSetCameraRail, record, sizeof record);
  return 0;
}

int ResetCameraRail(lua_State* state) {
  TPlayerE* player = CameraCmdPlayer(state, 1);
  if (!player) return 0;
  const float seconds = ScriptArgFloat(state, 2);
  player->SendImageCommand(kImageResetCameraRail, &seconds, 4);
  // Sent first and then forgotten: -1 marks that the player has neither a rail nor a target.
  player->cameraRailId = -1;
  player->cameraRailTargetId = -1;
  player->cameraRailNumbers[0] = 0.0f;
  return 0;
}

// The tutorial item the script names by its resource id; null, with one
// warning naming the command, for anything that names no tutorial item.
TTutorialItemR* CameraCmdTutorialItem(lua_State* state, int index, const char* command) {
  TEResource* found = nullptr;
  // The type is tested first, so nil, a boolean or a table never reaches the conversion to an id
  // and is simply not found.
  if (lua_type(state, index) == LUA_TNUMBER || lua_type(state, index) == LUA_TSTRING) {
    TWorld* world = CameraCmdWorld(state);
    TKZResourceManager* resources = world ? world->GetResourceManager() : nullptr;
    found = resources ? resources->FindResourceById(ScriptArgInt(state, index)) : nullptr;
  }
  // The id may belong to any kind of resource, so the kind is checked before the cast.
  if (found && found->IsKindOf(TTutorialItemR::kClassId)) return static_cast<TTutorialItemR*>(found);
  // lua_tostring turns a number on the stack into a string in place, which does no harm here
  // because the id has already been read.
  const char* named = lua_type(state, index) == LUA_TNUMBER || lua_type(state, index) == LUA_TSTRING
                          ? lua_tostring(state, index)
                          : "(none)";
  DebugPrintf("%s: '%s' names no tutorial item", kDebugWarning, command, named ? named : "(none)");
  return nullptr;
}

// Differs from CameraCmdPlayer in accepting a frozen player as well, so tutorial messages can be
// opened and closed for one.
TPlayerE* CameraCmdTutorialPlayer(lua_State* state) {
  return static_cast<TPlayerE*>(ScriptFindEntityOfClass(ScriptArgText(state, 1), CameraCmdManager(state),
                                                        TPlayerE::kClassId, kLookupReport | kLookupAcceptFrozen));
}

// {item id, seconds} to the player's tutorial window.
int DisplayTutorialMsg(lua_State* state) {
  TPlayerE* player = CameraCmdTutorialPlayer(state);
  // Without a player the item is not looked up, which avoids a second warning. It also leaves
  // `item` null, so the one test below covers both cases.
  TTutorialItemR* item = player ? CameraCmdTutorialItem(state, 2, "DisplayTutorialMsg") : nullptr;
  if (!item) return 0;
  const float seconds = ScriptArgFloat(state, 3);
  const int32_t id = item->GetId();
  uint8_t record[8];
  std::memcpy(record, &id, 4);
  std::memcpy(record + 4, &seconds, 4);
  player->SendImageCommand(kImageDisplayTutorial, record, sizeof record);
  return 0;
}

// {item id, completed byte, three zero bytes}.
int CloseTutorialMsg(lua_State* state) {
  TPlayerE* player = CameraCmdTutorialPlayer(state);
  TTutorialItemR* item = player ? CameraCmdTutorialItem(state, 2, "CloseTutorialMsg") : nullptr;
  if (!item) return 0;
  const int32_t id = item->GetId();
  // Starts at zero so that bytes 5 to 7 behind the completed byte have a fixed value.
  uint8_t record[8] = {};
  std::memcpy(record, &id, 4);
  record[4] = ScriptArgStrictBool(state, 3) ? 1 : 0;
  player->SendImageCommand(kImageCloseTutorial, record, sizeof record);
  return 0;
}

// The world's cut-scene manager stops what plays and keeps the request
// {cut-scene, entry 0, flag 0, start value -1} for its next update.
int StartCutScene(lua_State* state) {
  TKZEntity* scene = ScriptFindEntityOfClass(ScriptArgText(state, 1), CameraCmdManager(state), TCutSceneMR::kClassId,
                                             kLookupReport | kLookupAcceptFrozen);
  // The world is fetched only for a scene that was found, so a single test covers both.
  TWorld* world = scene ? CameraCmdWorld(state) : nullptr;
  if (!world) return 0;
  // Only the entity is set here; the other values of the request come from its own defaults.
  TCutSceneManager::Request request;
  request.entity = scene;
  world->cutScenes.RequestCutScene(request);
  return 0;
}

int SetCameraMagnet(lua_State* state) {
  TPlayerE* player = CameraCmdPlayer(state, 1);
  if (!player) return 0;
  TKZEntity* target =
      ScriptFindEntityOfClass(ScriptArgText(state, 2), CameraCmdManager(state), TLocalEntity::kClassId, kLookupReport);
  if (!target) return 0;
  uint8_t record[kCameraMagnetRecordBytes];
  // Arguments 3, 4 and 5 go in by script order. The builder, not this call, arranges them for the
  // record.
  BuildCameraMagnetRecord(target->id, ScriptArgFloat(state, 3), ScriptArgFloat(state, 4), ScriptArgFloat(state, 5),
                          ScriptArgStrictBool(state, 6), record);
  player->SendImageCommand(kImageCameraMagnet, record, kCameraMagnetRecordBytes);
  return 0;
}

int ResetCameraMagnet(lua_State* state) {
  // The command carries no data, hence the null pointer with length 0.
  if (TPlayerE* player = CameraCmdPlayer(state, 1)) player->SendImageCommand(kImageResetCameraMagnet, nullptr, 0);
  return 0;
}

int SetControlsEnabled(lua_State* state) {
  TPlayerE* player = CameraCmdPlayer(state, 1);
  if (!player) return 0;
  const uint8_t enabled = ScriptArgStrictBool(state, 2) ? 1 : 0;
  player->SendImageCommand(kImageControlsEnabled, &enabled, 1);
  return 0;
}

// The gauge from the script's number, clamped to 0..1 before it narrows
// (NaN gives 0), and the mode as given.
int SetBottomGaugeCommand(lua_State* state) {
  TPlayerE* player = CameraCmdPlayer(state, 1);
  if (!player) return 0;
  const double value = ScriptArgNumber(state, 2);
  // NaN fails both comparisons and so ends at the last 0.0. 1.5 becomes 1, -0.2 becomes 0 and 0.25
  // stays. Clamping in double matters because converting a value beyond float's range is
  // undefined.
  const double gauge = value >= 1.0 ? 1.0 : (value > 0.0 ? value : 0.0);
  player_services::SetBottomGauge(*player, static_cast<float>(gauge), ScriptArgInt(state, 3));
  return 0;
}

// The sequence's "OnStart" runs first, with the player as its entity, even
// when the player has no image; then the image command {sequence id, 0,
// 1 unless the flag is true, 0}.
int PlaySequence(lua_State* state) {
  // The player is the second argument and the sequence the first, but the player is looked up
  // first, so with both missing only the player is reported.
  TPlayerE* player = CameraCmdPlayer(state, 2);
  if (!player) return 0;
  auto* sequence = static_cast<TCameraSequenceMR*>(ScriptFindEntityOfClass(
      ScriptArgText(state, 1), CameraCmdManager(state), TCameraSequenceMR::kClassId, kLookupReport));
  if (!sequence) return 0;
  TKZScriptTriggerArgs args;
  args.entity = player;
  // Runs inside this command, so whatever the script does has happened before the image command is
  // sent.
  sequence->scriptControl.onStart.Execute(&args, nullptr);
  uint8_t record[8] = {};
  std::memcpy(record, &sequence->id, 4);
  // The script's flag is stored inverted at byte 5: true gives 0, false gives 1. Bytes 4, 6 and 7
  // stay zero.
  record[5] = ScriptArgStrictBool(state, 3) ? 0 : 1;
  player->SendImageCommand(kImagePlaySequence, record, sizeof record);
  return 0;
}

int StopSequence(lua_State* state) {
  // Only the image is told; no script of the sequence runs here.
  if (TPlayerE* player = CameraCmdPlayer(state, 1)) player->SendImageCommand(kImageStopSequence, nullptr, 0);
  return 0;
}

int ShowPlayerMessage(lua_State* state) {
  // Kept apart from the lookup because the error text needs it, and replaced by "" when null since
  // printing a null string with %s is undefined.
  const char* alias = ScriptArgText(state, 1);
  TPlayerE* player = CameraCmdPlayer(state, 1);
  if (!player) {
    DebugPrintf("ShowPlayerMesssage: Player '%s' does not exist.", kDebugError, alias ? alias : "");
    return 0;
  }
  // Cut to what the command queue takes, with its zero.
  player_messages::ShowPlayerMessage(*player, ScriptArgText(state, 2));
  return 0;
}

// LockGameplay and UnlockGameplay: the argument is read and dropped.
int LeaveGameplayAsItIs(lua_State* state) {
  (void)ScriptArgText(state, 1);
  return 0;
}

int StopCutScene(lua_State* state) {
  TKZWorld* world = ScriptWorld(CameraCmdManager(state));
  // Works on the world, not on one player, and so takes no argument from the script.
  if (world && world->IsKindOf(TWorld::kClassId)) static_cast<TWorld*>(world)->cutScenes.StopCutScene(true);
  return 0;
}

}  // namespace

// Puts the third number in front of the other two: target 0 to 3, third at 4, first at 8, second
// at 12, flag at 16. Numbers 10, 20, 30 are stored as 30, 10, 20. The record is a reference to an
// array of fixed size, so a buffer of another length does not compile.
void BuildCameraMagnetRecord(int32_t targetId, float first, float second, float third, bool flag,
                             uint8_t (&record)[kCameraMagnetRecordBytes]) {
  // Needs the array reference: with a plain pointer, sizeof would give the pointer's size and
  // leave later bytes unset.
  std::memset(record, 0, sizeof(record));
  std::memcpy(record, &targetId, 4);
  std::memcpy(record + 4, &third, 4);
  std::memcpy(record + 8, &first, 4);
  std::memcpy(record + 12, &second, 4);
  record[16] = flag ? 1 : 0;
}

// Each name must match what the level scripts call. LockGameplay and UnlockGameplay share one
// function that changes nothing, which keeps scripts that call them running.
void RegisterCameraScriptCommands(lua_State* state) {
  SetScriptFunction(state, "SelectCameraProfile", &SelectCameraProfile);
  SetScriptFunction(state, "ResetCameraProfile", &ResetCameraProfile);
  SetScriptFunction(state, "SetCameraMagnet", &SetCameraMagnet);
  SetScriptFunction(state, "ResetCameraMagnet", &ResetCameraMagnet);
  SetScriptFunction(state, "SetBottomGauge", &SetBottomGaugeCommand);
  SetScriptFunction(state, "LockGameplay", &LeaveGameplayAsItIs);
  SetScriptFunction(state, "UnlockGameplay", &LeaveGameplayAsItIs);
  SetScriptFunction(state, "MoveCamera", &MoveCamera);
  SetScriptFunction(state, "PlaySequence", &PlaySequence);
  SetScriptFunction(state, "StopSequence", &StopSequence);
  SetScriptFunction(state, "SelectControlMode", &SelectControlMode);
  SetScriptFunction(state, "DisplayTutorialMsg", &DisplayTutorialMsg);
  SetScriptFunction(state, "CloseTutorialMsg", &CloseTutorialMsg);
  SetScriptFunction(state, "SetCameraRail", &SetCameraRail);
  SetScriptFunction(state, "ResetCameraRail", &ResetCameraRail);
  SetScriptFunction(state, "StartCutScene", &StartCutScene);
  SetScriptFunction(state, "StopCutScene", &StopCutScene);
  SetScriptFunction(state, "ShowPlayerMessage", &ShowPlayerMessage);
  SetScriptFunction(state, "SetControlsEnabled", &SetControlsEnabled);
}
