#include "game/Script/CameraCommands.h"

#include <lua5.1/lua.h>

#include <cstring>
#include <string>

#include "base/System/EDebug.h"
#include "game/Camera/CameraResources.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerServices.h"
#include "game/World/World.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace {

TKZScriptManager* CameraCmdManager(lua_State* state) { return TKZScriptManager::FromState(state); }

TPlayerE* CameraCmdPlayer(lua_State* state, int index) {
  return static_cast<TPlayerE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, index), CameraCmdManager(state), TPlayerE::kClassId, kLookupReport));
}

int SetCameraMagnet(lua_State* state) {
  TPlayerE* player = CameraCmdPlayer(state, 1);
  if (!player) return 0;
  TKZEntity* target =
      ScriptFindEntityOfClass(ScriptArgText(state, 2), CameraCmdManager(state), TLocalEntity::kClassId, kLookupReport);
  if (!target) return 0;
  uint8_t record[kCameraMagnetRecordBytes];
  BuildCameraMagnetRecord(target->id, static_cast<float>(ScriptArgNumber(state, 3)),
                          static_cast<float>(ScriptArgNumber(state, 4)), static_cast<float>(ScriptArgNumber(state, 5)),
                          ScriptArgStrictBool(state, 6), record);
  player->SendImageCommand(kImageCameraMagnet, record, kCameraMagnetRecordBytes);
  return 0;
}

int ResetCameraMagnet(lua_State* state) {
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
  const double gauge = value >= 1.0 ? 1.0 : (value > 0.0 ? value : 0.0);
  player_services::SetBottomGauge(*player, static_cast<float>(gauge), ScriptArgInt(state, 3));
  return 0;
}

// The sequence's "OnStart" runs first, with the player as its entity, even
// when the player has no image; then the image command {sequence id, 0,
// 1 unless the flag is true, 0}.
int PlaySequence(lua_State* state) {
  TPlayerE* player = CameraCmdPlayer(state, 2);
  if (!player) return 0;
  auto* sequence = static_cast<TCameraSequenceMR*>(ScriptFindEntityOfClass(
      ScriptArgText(state, 1), CameraCmdManager(state), TCameraSequenceMR::kClassId, kLookupReport));
  if (!sequence) return 0;
  TKZScriptTriggerArgs args;
  args.entity = player;
  sequence->scriptControl.onStart.Execute(&args, nullptr);
  uint8_t record[8] = {};
  std::memcpy(record, &sequence->id, 4);
  record[5] = ScriptArgStrictBool(state, 3) ? 0 : 1;
  player->SendImageCommand(kImagePlaySequence, record, sizeof record);
  return 0;
}

int StopSequence(lua_State* state) {
  if (TPlayerE* player = CameraCmdPlayer(state, 1)) player->SendImageCommand(kImageStopSequence, nullptr, 0);
  return 0;
}

int ShowPlayerMessage(lua_State* state) {
  const char* alias = ScriptArgText(state, 1);
  TPlayerE* player = CameraCmdPlayer(state, 1);
  if (!player) {
    DebugPrintf("ShowPlayerMesssage: Player '%s' does not exist.", kDebugError, alias ? alias : "");
    return 0;
  }
  const char* text = ScriptArgText(state, 2);
  if (!text) text = "";
  player->SendImageCommand(kImageShowMessage, text, static_cast<int32_t>(std::strlen(text) + 1));
  return 0;
}

// LockGameplay and UnlockGameplay: the argument is read and dropped.
int LeaveGameplayAsItIs(lua_State* state) {
  (void)ScriptArgText(state, 1);
  return 0;
}

int StopCutScene(lua_State* state) {
  TKZWorld* world = ScriptWorld(CameraCmdManager(state));
  if (world && world->IsKindOf(TWorld::kClassId)) static_cast<TWorld*>(world)->cutScenes.StopCutScene(true);
  return 0;
}

}  // namespace

void BuildCameraMagnetRecord(int32_t targetId, float first, float second, float third, bool flag,
                             uint8_t (&record)[kCameraMagnetRecordBytes]) {
  std::memset(record, 0, sizeof(record));
  std::memcpy(record, &targetId, 4);
  std::memcpy(record + 4, &third, 4);
  std::memcpy(record + 8, &first, 4);
  std::memcpy(record + 12, &second, 4);
  record[16] = flag ? 1 : 0;
}

void RegisterCameraScriptCommands(lua_State* state) {
  SetScriptFunction(state, "SetCameraMagnet", &SetCameraMagnet);
  SetScriptFunction(state, "ResetCameraMagnet", &ResetCameraMagnet);
  SetScriptFunction(state, "LockGameplay", &LeaveGameplayAsItIs);
  SetScriptFunction(state, "UnlockGameplay", &LeaveGameplayAsItIs);
  SetScriptFunction(state, "SetControlsEnabled", &SetControlsEnabled);
  SetScriptFunction(state, "StopSequence", &StopSequence);
  SetScriptFunction(state, "PlaySequence", &PlaySequence);
  SetScriptFunction(state, "SetBottomGauge", &SetBottomGaugeCommand);
  SetScriptFunction(state, "StopCutScene", &StopCutScene);
  SetScriptFunction(state, "ShowPlayerMessage", &ShowPlayerMessage);
}
