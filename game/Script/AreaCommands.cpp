/*
 * Connects three script commands to the area markers and to the world's cut-scene stream. Each one
 * resolves its arguments and passes the work on, and only the member count returns a value to the
 * script.
 */
#include "game/Script/AreaCommands.h"

#include <lua5.1/lua.h>

#include "game/Objects/Areas/AreaMarkers.h"
#include "game/Script/VoiceCommands.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kAreaGroupClassId = 0x460013;

int SetNonRenderingMarkerEnabledCommand(lua_State* state) {
  TKZScriptManager* manager = TKZScriptManager::FromState(state);
  TKZEntity* marker =
      ScriptFindEntityOfClass(ScriptArgText(state, 1), manager, TNonRenderingAreaMarkerOE::kClassId, kLookupReport);
  SetNonRenderingMarkerEnabled(marker, ScriptArgBool(state, 2));
  return 0;
}

int GetLivingMembersInAreaAmountCommand(lua_State* state) {
  TKZScriptManager* manager = TKZScriptManager::FromState(state);
  TKZEntity* marker = ScriptFindEntityOfClass(ScriptArgText(state, 1), manager, TAreaMarkerOE::kClassId, kLookupReport);
  TKZEntity* group = ScriptFindEntityOfClass(ScriptArgText(state, 2), manager, kAreaGroupClassId, kLookupReport);
  // A missing marker or group counts as 0, so the script can compare the result without testing
  // for nil.
  lua_pushnumber(state, marker && group ? GetLivingMembersInAreaAmount(marker, group) : 0);
  return 1;
}

int StopCutsceneStreamCommand(lua_State* state) {
  TKZWorld* world = ScriptWorld(TKZScriptManager::FromState(state));
  // Only a real number is taken. lua_tonumber alone would also convert a string such as "2"; here
  // that gives 0, as a missing argument does.
  const double seconds = lua_type(state, 1) == LUA_TNUMBER ? lua_tonumber(state, 1) : 0.0;
  // The world takes the time in microseconds: 1.5 seconds are posted as 1500000.
  if (world) world->PostStopCutsceneStream(ScriptSecondsToMicroseconds(seconds));
  return 0;
}

}  // namespace

void RegisterAreaScriptCommands(lua_State* state) {
  SetScriptFunction(state, "SetNonRenderingMarkerEnabled", &SetNonRenderingMarkerEnabledCommand);
  SetScriptFunction(state, "GetLivingMembersInAreaAmount", &GetLivingMembersInAreaAmountCommand);
  SetScriptFunction(state, "StopCutsceneStream", &StopCutsceneStreamCommand);
}
