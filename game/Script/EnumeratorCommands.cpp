/*
 * Lets level scripts work with the entity enumerator components. A command finds its enumerator
 * from arguments 1 and 2, the entity and the component name, then makes its call on it. The cache
 * lives in the component, so a script refreshes it first and counts, reads or strikes out entries
 * afterwards. When the enumerator refuses a call or has no cache yet, the script stack trace is
 * printed; the commands that read still push a value, 0 or the empty text.
 */
#include "game/Script/EnumeratorCommands.h"

#include <lua5.1/lua.h>

#include "base/Text/EString.h"
#include "game/Components/EntityEnumerator.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace enumerator_commands {

constexpr uint8_t kThawing = kLookupReport | kLookupLiveInstance;

TKZScriptManager* Manager(lua_State* state) { return TKZScriptManager::FromState(state); }

// The enumerator named by argument 2 of the entity of argument 1; null after
// the lookups' reports.
TEntityEnumeratorCE* Enumerator(lua_State* state) {
  TKZScriptManager* manager = Manager(state);
  TKZEntity* owner =
      ScriptFindEntityOfClass(ScriptArgText(state, 1), manager, TKZLocalEntity::kClassId, kThawing);
  TKZEComponentE* component =
      owner ? ScriptFindComponentOfClass(owner, manager, ScriptArgText(state, 2)) : nullptr;
  return component ? static_cast<TEntityEnumeratorCE*>(component) : nullptr;
}

void Trace(lua_State* state) {
  // Without a manager nothing is printed, so callers need no test of their own.
  if (TKZScriptManager* manager = Manager(state)) manager->PrintScriptStackTrace();
}

// The entry's alias, or "#" and its id without one; an entry that has left
// its world since it was cached gives the empty text.
void PushEntry(lua_State* state, const TERef& entry) {
  const auto* entity = entry.As<TKZEntity>();
  if (!entity || !entity->IsActive()) {
    lua_pushstring(state, "");
    return;
  }
  if (entity->alias && *entity->alias) {
    lua_pushstring(state, entity->alias);
    return;
  }
  // The text stays in a local because lua_pushstring copies from the pointer, which must live
  // until that call returns.
  const TEString text = FormatEntityIdAlias(entity->id);
  lua_pushstring(state, text.CStr());
}

int RefreshEnumeratedEntities(lua_State* state) {
  if (TEntityEnumeratorCE* enumerator = Enumerator(state))
    if (enumerator->Refresh() < 0) Trace(state);
  return 0;
}

int ClearEnumeratedEntities(lua_State* state) {
  if (TEntityEnumeratorCE* enumerator = Enumerator(state)) enumerator->ClearCache();
  return 0;
}

int GetEnumeratedEntityCount(lua_State* state) {
  // Without an enumerator the result is 0 and no trace is printed here; with an enumerator but no
  // cache it is 0 with a trace. A filled but empty cache can also give 0, so the number alone does
  // not tell a script that a refresh is due.
  TEntityEnumeratorCE* enumerator = Enumerator(state);
  int32_t count = 0;
  if (enumerator && enumerator->HasCache())
    count = enumerator->GetCount();
  else if (enumerator)
    Trace(state);
  lua_pushnumber(state, count);
  return 1;
}

// The index is checked against the cache before the entry is taken.
int GetEnumeratedEntity(lua_State* state) {
  TEntityEnumeratorCE* enumerator = Enumerator(state);
  if (!enumerator) {
    lua_pushstring(state, "");
    return 1;
  }
  TERef entry;
  // A negative result means that no entry was taken, so the entry must not reach PushEntry on this
  // path.
  if (enumerator->GetEntity(ScriptArgInt(state, 3), entry) < 0) {
    Trace(state);
    lua_pushstring(state, "");
    return 1;
  }
  PushEntry(state, entry);
  return 1;
}

// Drawn from the simulation's generator.
int GetRandomEnumeratedEntity(lua_State* state) {
  TEntityEnumeratorCE* enumerator = Enumerator(state);
  if (!enumerator) {
    lua_pushstring(state, "");
    return 1;
  }
  TERef entry;
  if (enumerator->GetRandomEntity(entry) < 0) {
    Trace(state);
    lua_pushstring(state, "");
    return 1;
  }
  PushEntry(state, entry);
  return 1;
}

int RemoveEnumeratedEntity(lua_State* state) {
  TEntityEnumeratorCE* enumerator = Enumerator(state);
  if (!enumerator) return 0;
  // Tested before argument 3 is looked up, so a missing cache gives the trace and no lookup report
  // about the entity.
  if (!enumerator->HasCache()) {
    Trace(state);
    return 0;
  }
  TKZEntity* struck =
      ScriptFindEntityOfClass(ScriptArgText(state, 3), Manager(state), TLocalEntity::kClassId, kThawing);
  // An entity that is not found leaves the cache as it was.
  if (struck) enumerator->RemoveEntity(struck);
  return 0;
}

}  // namespace enumerator_commands

void RegisterEnumeratorScriptCommands(lua_State* state) {
  using namespace enumerator_commands;
  SetScriptFunction(state, "RefreshEnumeratedEntities", &RefreshEnumeratedEntities);
  SetScriptFunction(state, "ClearEnumeratedEntities", &ClearEnumeratedEntities);
  SetScriptFunction(state, "GetEnumeratedEntityCount", &GetEnumeratedEntityCount);
  SetScriptFunction(state, "GetEnumeratedEntity", &GetEnumeratedEntity);
  SetScriptFunction(state, "GetRandomEnumeratedEntity", &GetRandomEnumeratedEntity);
  SetScriptFunction(state, "RemoveEnumeratedEntity", &RemoveEnumeratedEntity);
}
