/*
 * Binds four small test commands to the Lua state, none of which returns a value to the script.
 * Those that need the world or an entity reach it through the script manager belonging to the
 * state. Only BeBunny asks ScriptCheatAllowed before it changes anything.
 */
#include "game/Script/TestCommands.h"

#include <lua5.1/lua.h>

#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Script/ScriptCheats.h"
#include "game/World/World.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace test_script {

TKZScriptManager* Manager(lua_State* state) { return TKZScriptManager::FromState(state); }

// Reads the type of positions 1 to 15 and any number there, and keeps
// nothing: a probe of the argument readers.
int TestFunc(lua_State* state) {
  // Fewer than 15 arguments do no harm: Lua gives an empty position the type "no value", which
  // lua_typename accepts.
  for (int index = 1; index <= 15; ++index) {
    TEString type(lua_typename(state, lua_type(state, index)));
    if (lua_isnumber(state, index)) (void)lua_tonumber(state, index);
    (void)type;
  }
  return 0;
}

int Test(lua_State* state) {
  TKZWorld* world = ScriptWorld(Manager(state));
  // The kind test must come before the cast, and a missing argument reaches RunTest as 0.
  if (world && world->IsKindOf(TWorld::kClassId))
    static_cast<TWorld*>(world)->RunTest(ScriptNumberToInt(lua_tonumber(state, 1)));
  return 0;
}

// The entity found is dropped, so whatever the lookup reports is the command's whole effect.
int ShowDebugPerception(lua_State* state) {
  (void)ScriptFindEntityOfClass(ScriptArgText(state, 1), Manager(state), TLocalEntity::kClassId, kLookupReport);
  return 0;
}

int BeBunny(lua_State* state) {
  const char* alias = ScriptArgText(state, 1);
  TKZEntity* entity = ScriptFindEntity(alias, Manager(state), kLookupReport | kLookupAcceptFrozen);
  // The lookup comes first, so an unknown alias ends here without a cheat refusal being logged.
  if (!entity || !ScriptCheatAllowed("BeBunny")) return 0;
  if (entity->IsCharacter() && entity->IsKindOf(TCharacterE::kClassId)) {
    static_cast<TCharacterE*>(entity)->stateFlags |= kCharacterStateBunny;
  } else if (entity->IsKindOf(TGroupE::kClassId)) {
    auto* group = static_cast<TGroupE*>(entity);
    // Empty member slots are skipped; setting the bit on a member that has it changes nothing.
    for (int32_t i = 0; i < group->GetMemberCount(); ++i)
      if (TCharacterE* member = group->GetMember(i)) member->stateFlags |= kCharacterStateBunny;
  } else {
    DebugPrintf("%s can't be a bunny :( Neither a character nor a group...", kDebugError, alias ? alias : "");
  }
  return 0;
}

void Register(lua_State* state) {
  SetScriptFunction(state, "BeBunny", &BeBunny);
  SetScriptFunction(state, "TestFunc", &TestFunc);
  SetScriptFunction(state, "ShowDebugPerception", &ShowDebugPerception);
  SetScriptFunction(state, "Test", &Test);
}

}  // namespace test_script

void RegisterTestScriptCommands(lua_State* state) { test_script::Register(state); }
