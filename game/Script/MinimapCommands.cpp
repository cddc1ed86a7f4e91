/*
 * Each handler takes its arguments from the Lua stack, finds the world through the state's script
 * manager and passes both to the matching minimap function; no handler returns a value to the
 * script.
 */
#include "game/Script/MinimapCommands.h"

#include <lua5.1/lua.h>

#include "game/Entity/Scene/Minimap.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace {

TKZWorld* World(lua_State* state) { return ScriptWorld(TKZScriptManager::FromState(state)); }

int ChangeMinimap(lua_State* state) {
  ScriptChangeMinimap(World(state), lua_type(state, 1) == LUA_TSTRING ? lua_tostring(state, 1) : nullptr);
  return 0;
}

int RemoveMinimap(lua_State* state) {
  ScriptRemoveMinimap(World(state));
  return 0;
}

int RevealMinimapAround(lua_State* state) {
  // lua_type reports the stored type without converting, so a numeric string such as "12" counts
  // as no radius and gives 0.
  const float radius = lua_type(state, 3) == LUA_TNUMBER ? ScriptArgFloat(state, 3) : 0.0f;
  ScriptRevealMinimapAround(World(state), ScriptArgText(state, 1), ScriptArgText(state, 2), radius);
  return 0;
}

}  // namespace

void RegisterMinimapScriptCommands(lua_State* state) {
  SetScriptFunction(state, "ChangeMinimap", &ChangeMinimap);
  SetScriptFunction(state, "RemoveMinimap", &RemoveMinimap);
  SetScriptFunction(state, "RevealMinimapAround", &RevealMinimapAround);
}
