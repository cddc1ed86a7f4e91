#include "game/Script/CharacterStateCommands.h"

#include <lua5.1/lua.h>

#include "game/Behaviors/Reactions/MorphBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace {

// Morph(character, resource id, appearance id[, group]): nothing for a
// negative id or the avatar; a group that is named but not found is
// reported and the morph goes on without one.
int Morph(lua_State* state) {
  TKZScriptManager* manager = TKZScriptManager::FromState(state);
  auto* character = static_cast<TCharacterE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 1), manager, TCharacterE::kClassId, kLookupReport));
  if (!character) return 0;
  const int32_t resourceId = ScriptArgInt(state, 2);
  const int32_t appearanceId = ScriptArgInt(state, 3);
  if (resourceId < 0 || appearanceId < 0) return 0;
  TGroupE* group = nullptr;
  if (const char* alias = ScriptArgText(state, 4))
    group = static_cast<TGroupE*>(ScriptFindEntityOfClass(alias, manager, TGroupE::kClassId, kLookupReport));
  RequestCharacterMorph(character, resourceId, appearanceId, group);
  return 0;
}

}  // namespace

void RegisterCharacterStateScriptCommands(lua_State* state) { SetScriptFunction(state, "Morph", &Morph); }
