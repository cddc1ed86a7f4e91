/*
 * Implements the commands that Lua scripts call to act on the game. A command starts from the Lua
 * state, finds its script manager, and goes from there to the world, the map's globals, the
 * progression events or an entity named by alias. The helpers in the first half turn loosely typed
 * Lua arguments into bounded C++ values and do the lookups, reporting failures with a script stack
 * trace. A missing manager, world or target normally makes a command do nothing or answer a
 * default, so a script keeps running. The registration functions at the end bind the names scripts
 * use.
 */
#include "kz/Script/KZScriptCommands.h"

#include <lua5.1/lua.h>

#include <cmath>
#include <cstring>

#include "base/Math/ERandom.h"
#include "base/Object/EObject.h"
#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZTimer.h"
#include "kz/Core/KZTimerManager.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZProgressionEvent.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZUserData.h"
#include "kz/World/KZWorld.h"

// ---------------------------------------------------------------------------
// Reaching the game.

TKZWorld* ScriptWorld(TKZScriptManager* manager) {
  // The owner's class is checked before the cast, so a manager with no owner, or one owned by
  // something other than a world, gives null. Callers have to handle that null.
  TEObject* owner = manager ? manager->GetOwner() : nullptr;
  return owner && owner->IsKindOf(TKZWorld::kClassId) ? static_cast<TKZWorld*>(owner) : nullptr;
}

TKZEntity* ScriptCurrentEntity(TKZScriptManager* manager) {
  // Null when no context is active or the context carries no entity. ScriptNotify and Trigger pass
  // that null on as the sender.
  TKZScriptExecutionContext* context = manager ? manager->GetContext() : nullptr;
  return context ? context->GetEntity() : nullptr;
}

void ScriptReport(TKZScriptManager* manager, const char* message) {
  // The stack trace comes first, so the message stands right below the script position it belongs
  // to. Without a manager the message is still written.
  if (manager) manager->PrintScriptStackTrace();
  DebugWrite(kDebugWarning, message);
}

void ScriptNotify(TKZScriptManager* manager, TKZEntity* target, int32_t code, intptr_t word3) {
  if (!target) return;
  TENotifyMessage message;
  // The message is initialised before its fields are filled in; the other order could wipe them.
  // word3 goes into words[2], the third word when counted from one.
  InitNotifyMessage(&message);
  message.sender = ScriptCurrentEntity(manager);
  message.code = code;
  message.words[2] = word3;
  target->Notify(&message);
}

// ---------------------------------------------------------------------------
// Arguments.

const char* ScriptArgText(lua_State* state, int index) {
  // Lua counts a number as a string here, and lua_tostring then converts the stack slot itself:
  // after this call the argument 5 is the text "5" and lua_type no longer says number. Check the
  // type of an argument before reading it as text. The pointer belongs to Lua and holds while the
  // value stays on the stack.
  return lua_isstring(state, index) ? lua_tostring(state, index) : nullptr;
}

// A missing argument or one that cannot be converted reads as 0, while a numeric string such as
// "12" reads as 12.
double ScriptArgNumber(lua_State* state, int index) { return lua_tonumber(state, index); }

// Narrows a Lua number without leaving the float range, since converting a double that float
// cannot hold is undefined. NaN becomes 0, and infinities and huge values stop at 3.0e38 either
// way, just inside the largest float of about 3.4e38.
float SaturatedScriptFloat(double value) {
  if (std::isnan(value)) return 0.0f;
  if (value > 3.0e38) return 3.0e38f;
  if (value < -3.0e38) return -3.0e38f;
  return static_cast<float>(value);
}

float ScriptArgFloat(lua_State* state, int index) { return SaturatedScriptFloat(ScriptArgNumber(state, index)); }

// The range tests come before the cast because casting NaN or an out-of-range double to an integer
// is undefined. Inside the range the fraction is dropped toward zero: 2.9 gives 2 and -2.9 gives
// -2, while 3e9 gives INT32_MAX.
int32_t ScriptNumberToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t ScriptArgInt(lua_State* state, int index) { return ScriptNumberToInt(lua_tonumber(state, index)); }

// Follows Lua's own truth rule: nil, false and a missing argument are false, and anything else is
// true, including 0 and the empty string.
bool ScriptArgBool(lua_State* state, int index) { return lua_toboolean(state, index) != 0; }

// Accepts a real boolean true and nothing else, so 1 or "true" counts as false here although
// ScriptArgBool takes both as true.
bool ScriptArgStrictBool(lua_State* state, int index) {
  return lua_type(state, index) == LUA_TBOOLEAN && lua_toboolean(state, index) != 0;
}

// Empty text reaches the script as nil, so a script can test for a missing value with a plain if.
// The explicit length keeps zero bytes inside the text.
void ScriptPushText(lua_State* state, const TEString& text) {
  if (text.Length() == 0) lua_pushnil(state);
  else lua_pushlstring(state, text.CStr(), static_cast<size_t>(text.Length()));
}

// ---------------------------------------------------------------------------
// Lookups.

namespace {

// Leaves a printable name in out even when the class is not registered: ID 5 would read
// "<Unknown:5>". The ID is printed as signed, so one with the top bit set shows as negative.
void ClassNameOf(uint32_t classId, TEString& out) {
  if (GetClassNameById(classId, out) < 0 || out.Length() == 0) {
    out = "<Unknown:";
    out.AppendInt(static_cast<int32_t>(classId));
    out.AppendCString(">");
  }
}

}  // namespace

// Looks the alias up in upper case, so "Door1" and "DOOR1" ask for the same entry. A null alias or
// a missing world counts as not found. With kLookupReport the failure is reported here, so callers
// that get null need not report it again.
TKZEntity* ScriptFindEntity(const char* alias, TKZScriptManager* manager, uint8_t flags) {
  TKZWorld* world = ScriptWorld(manager);
  TKZEntity* entity = nullptr;
  if (world && alias) {
    TEString upper;
    upper.AssignUpper(alias);
    entity = FindEntityByAliasText(&world->GetEntityManager().GetAliasTable(), upper.CStr());
  }
  if (!entity && (flags & kLookupReport)) {
    TEString message;
    message.Format("Alias: '%s' not found!", alias ? alias : "");
    ScriptReport(manager, message.CStr());
  }
  return entity;
}

// Decides what a lookup does with a paused entity. The order of the flags matters:
// kLookupAcceptFrozen returns the entity as it is and wins over kLookupLiveInstance, which asks
// the entity manager to create an instance from it. If neither yields an entity, the failure is
// reported on request and null is returned. Null and unpaused entities pass straight through.
TKZEntity* ScriptCheckNotFrozen(TKZScriptManager* manager, uint8_t flags, TKZEntity* entity) {
  if (!entity || !(entity->flags & TKZEntity::kFlagPaused)) return entity;
  if (flags & kLookupAcceptFrozen) return entity;
  if (flags & kLookupLiveInstance) {
    TKZWorld* world = ScriptWorld(manager);
    TERef live;
    // Both the result code and the reference are tested, so a failed creation falls through to the
    // frozen report below. The caller may receive a different entity from the one the alias names.
    if (world && world->GetEntityManager().CreateEntity(entity, live) >= 0 && live.Get())
      return static_cast<TKZEntity*>(live.Get());  // the manager holds it
  }
  if (flags & kLookupReport) {
    TEString message;
    message.Format("Object with alias '%s is frozen %s'!", entity->alias ? entity->alias : "", entity->GetClassName());
    ScriptReport(manager, message.CStr());
  }
  return nullptr;
}

// Finds by alias, then checks the class, then the paused state. The class check comes first so
// that no live instance is created for an entity of the wrong kind. Since IsKindOf has passed,
// callers may cast a result that is the found entity to classId's type.
TKZEntity* ScriptFindEntityOfClass(const char* alias, TKZScriptManager* manager, uint32_t classId, uint8_t flags) {
  TKZEntity* entity = ScriptFindEntity(alias, manager, flags);
  if (!entity) return nullptr;
  if (entity->IsKindOf(classId)) return ScriptCheckNotFrozen(manager, flags, entity);
  if (flags & kLookupReport) {
    TEString name;
    ClassNameOf(classId, name);
    TEString message;
    message.Format("Object with alias '%s' is not derived from type '%s'!", alias ? alias : "", name.CStr());
    ScriptReport(manager, message.CStr());
  }
  return nullptr;
}

// Same steps as ScriptFindEntityOfClass, but one match among several classes is enough. The list
// must end with -1. A null list accepts an entity of whatever class, while a list holding just the
// -1 accepts none.
TKZEntity* ScriptFindEntityOfClasses(TKZScriptManager* manager, const char* alias, const int32_t* classIds,
                                     uint8_t flags) {
  TKZEntity* entity = ScriptFindEntity(alias, manager, flags);
  if (!entity) return nullptr;
  bool matched = !classIds;
  for (const int32_t* id = classIds; id && *id != -1 && !matched; ++id)
    matched = entity->IsKindOf(static_cast<uint32_t>(*id));
  if (matched) return ScriptCheckNotFrozen(manager, flags, entity);
  if (flags & kLookupReport) {
    TEString names;
    FormatClassIdList(classIds, names);
    TEString message;
    message.Format("Object with alias '%s' is not derived from types '%s'!", alias ? alias : "", names.CStr());
    ScriptReport(manager, message.CStr());
  }
  return nullptr;
}

// Writes the names of a list that ends with -1, replacing what text held. Known names after the
// first entry get a comma in front; an unknown class brings its own leading space instead, so a
// known A, an unknown 7 and a known B give "A <Unknown:7>, B".
void FormatClassIdList(const int32_t* classIds, TEString& text) {
  text.Clear();
  for (const int32_t* id = classIds; id && *id != -1; ++id) {
    TEString name;
    if (GetClassNameById(static_cast<uint32_t>(*id), name) < 0 || name.Length() == 0) {
      text.AppendCString(" <Unknown:");
      text.AppendInt(*id);
      text.AppendCString(">");
      continue;
    }
    if (id != classIds) text.AppendCString(", ");
    text.Append(name);
  }
}

// Reports its failures without needing a lookup flag, so use it where a missing component is a
// script error. The entity is tested first because the later messages need its description.
TKZEComponentE* ScriptFindComponent(const char* name, TKZEntity* entity, TKZScriptManager* manager) {
  TEString message;
  if (!entity) {
    message.Format("Component '%s' not found because invalid entity specified!\n", name ? name : "");
    ScriptReport(manager, message.CStr());
    return nullptr;
  }
  TEString description;
  entity->Describe(description);
  if (!name || !*name) {
    message.Format("Invalid component name while searching in '%s'!\n", description.CStr());
    ScriptReport(manager, message.CStr());
    return nullptr;
  }
  // A component that exists but is disabled is not found here, which is why the message asks
  // whether it is enabled.
  TKZEComponentE* component = entity->FindEnabledComponentByName(name);
  if (!component) {
    message.Format("Unable to find component '%s' in entity '%s', perhaps it is not enabled?\n", name,
                   description.CStr());
    ScriptReport(manager, message.CStr());
  }
  return component;
}

// Narrows ScriptFindComponent to the entity enumerator class. Its parameters come in a different
// order from that function's. The name can go into the message unchecked, because null and empty
// names have already been turned away.
TKZEComponentE* ScriptFindComponentOfClass(TKZEntity* entity, TKZScriptManager* manager, const char* name) {
  TKZEComponentE* component = ScriptFindComponent(name, entity, manager);
  if (!component) return nullptr;
  if (reinterpret_cast<TEObject*>(component)->IsKindOf(kEntityEnumeratorComponentClassId)) return component;
  TEString description, className, message;
  entity->Describe(description);
  ClassNameOf(kEntityEnumeratorComponentClassId, className);
  message.Format("Component '%s' in entity '%s' is not derived from type '%s'!\n", name, description.CStr(),
                 className.CStr());
  ScriptReport(manager, message.CStr());
  return nullptr;
}

// ---------------------------------------------------------------------------
// The engine's commands.

void BuildPresenceRecord(const char* name, int32_t value, bool flag, uint8_t (&record)[kScriptPresenceRecordBytes]) {
  // Clearing first leaves the four bytes before the name and those after the flag at zero, and
  // supplies the zero that ends a name of 51 characters or more, which strncpy does not write.
  std::memset(record, 0, sizeof record);
  // The name field holds 52 bytes: a longer name is cut to 51 and ended.
  if (name) std::strncpy(reinterpret_cast<char*>(record + 4), name, 51);
  // The value is copied bytewise at offset 56, directly after the name field (4 + 52), in the
  // machine's own byte order.
  std::memcpy(record + 56, &value, 4);
  record[60] = flag ? 1 : 0;
}

// Bounds a fade request before it is sent: the volume is held to 0 to 1 and the time to at least
// 0.01 seconds. A volume of 1.5 over 2.5 seconds becomes 1.0 and 2500000 microseconds.
TKZSceneFadeRecord BuildFadeMusicRecord(double volume, double seconds) {
  float level = static_cast<float>(volume);
  level = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
  float time = static_cast<float>(seconds);
  // Written as a negated test so that NaN, for which comparisons are false, also falls back to the
  // minimum instead of reaching the integer cast.
  if (!(time >= 0.01f)) time = 0.01f;
  if (time > 1.0e9f) time = 1.0e9f;  // keeps the microseconds within range
  TKZSceneFadeRecord record;
  record.volume = level;
  record.fadeTime = static_cast<int64_t>(time * 1000000.0f);
  return record;
}

namespace {

TKZScriptManager* Manager(lua_State* state) { return TKZScriptManager::FromState(state); }

// The globals belong to the current map, so without a world or a loaded map this is null: getters
// then answer their fallback and setters drop the write.
TKZPropertyList* Globals(lua_State* state) {
  TKZWorld* world = ScriptWorld(Manager(state));
  TKZMap* map = world ? world->GetMap() : nullptr;
  return map ? &map->GetGlobals() : nullptr;
}

// The world's progression events; null without a world.
TKZProgressionEventManager* Progression(lua_State* state) {
  TKZWorld* world = ScriptWorld(Manager(state));
  return world ? &world->GetProgressionEventManager() : nullptr;
}

// The entity messages that enable and disable an entity. (0x50005 turns
// characters, objects and formations about the vertical axis: it cannot
// carry an enable flag.)
constexpr int32_t kNotifyEnable = 0x7000B;
constexpr int32_t kNotifyDisable = 0x7000C;

// Sends the target a notification and leaves the change of state to its handler. The truth rule is
// the loose one, so SetEnabled(alias, 0) enables, while leaving out the second argument disables.
int SetEnabled(lua_State* state) {
  TKZScriptManager* manager = Manager(state);
  const bool enable = ScriptArgBool(state, 2);
  if (TKZEntity* entity = ScriptFindEntityOfClass(ScriptArgText(state, 1), manager, TKZEntity::kClassId, 1))
    ScriptNotify(manager, entity, enable ? kNotifyEnable : kNotifyDisable, enable ? 1 : 0);
  return 1;
}

// Keeps these command names callable: a script that calls Print or ShowMessage goes on running
// instead of stopping at a call of a nil value.
int NoEffect(lua_State*) { return 1; }

// Names whoever the script runs for: the context's entity if it has one, otherwise its progression
// event. If neither gives a text, the stack trace and a note are written and the script receives
// nil.
int GetAlias(lua_State* state) {
  TKZScriptManager* manager = Manager(state);
  TKZScriptExecutionContext* context = manager ? manager->GetContext() : nullptr;
  TEString text;
  if (context && context->GetEntity()) {
    text = AliasOrIdText(context->GetEntity());
  } else if (context && context->GetProgressionEvent() &&
             context->GetProgressionEvent()->IsKindOf(TKZProgressionEvent::kClassId)) {
    text = static_cast<TKZProgressionEvent*>(context->GetProgressionEvent())->alias;
  }
  if (text.Length() == 0) {
    if (manager) manager->PrintScriptStackTrace();
    DebugWrite(kDebugInfo, "GetAlias() called on an invalid entity!");
  }
  ScriptPushText(state, text);
  return 1;
}

int IsAliasValid(lua_State* state) {
  lua_pushboolean(state, ScriptFindEntityOfClass(ScriptArgText(state, 1), Manager(state), TKZEntity::kClassId, 2) !=
                             nullptr);
  return 1;
}

// Raises the event on the entity named by the alias, with the entity running the script passed
// along as the source.
int Trigger(lua_State* state) {
  TKZScriptManager* manager = Manager(state);
  if (TKZEntity* entity = ScriptFindEntityOfClass(ScriptArgText(state, 1), manager, TKZEntity::kClassId, 1))
    entity->RaiseEvent(ScriptCurrentEntity(manager));
  return 1;
}

int GetTargetAlias(lua_State* state) {
  TKZScriptManager* manager = Manager(state);
  TKZScriptExecutionContext* context = manager ? manager->GetContext() : nullptr;
  // Having no other entity is treated as a normal case, so the script gets nil and nothing is
  // logged, unlike in GetAlias.
  if (!context || !context->GetOther()) {
    lua_pushnil(state);
    return 1;
  }
  ScriptPushText(state, AliasOrIdText(context->GetOther()));
  return 1;
}

int LoadResourcePack(lua_State* state) {
  TKZWorld* world = ScriptWorld(Manager(state));
  // Puts the name on the world's list of requested packs; no loading takes place in this call.
  if (const char* name = ScriptArgText(state, 1); world && name) world->GetRequestedPacks().Add(name, 0);
  return 1;
}

// The class given to the lookup makes the cast to TKZTimer valid. A failed lookup adds a timer
// message to whatever the lookup itself reported.
TKZTimer* FindTimer(lua_State* state) {
  TKZScriptManager* manager = Manager(state);
  TKZEntity* found = ScriptFindEntityOfClass(ScriptArgText(state, 1), manager, TKZTimer::kClassId, 1);
  if (!found) ScriptReport(manager, "Timer was not found.");
  return static_cast<TKZTimer*>(found);
}

int SetTimerEnabled(lua_State* state) {
  if (TKZTimer* timer = FindTimer(state)) timer->enabled = ScriptArgBool(state, 2) ? 1 : 0;
  return 1;
}

int ResetTimer(lua_State* state) {
  TKZWorld* world = ScriptWorld(Manager(state));
  // Goes through the world's timer manager, so both the timer and the world are needed, while
  // SetTimerEnabled writes to the timer directly.
  if (TKZTimer* timer = FindTimer(state); timer && world) world->GetTimerManager().ResetTimer(timer);
  return 1;
}

int GetGlobalInt(lua_State* state) {
  TKZPropertyList* globals = Globals(state);
  // Just a real Lua number is taken as the fallback; a numeric string such as "5" is ignored and 0
  // is used.
  const int32_t fallback = lua_type(state, 2) == LUA_TNUMBER ? ScriptArgInt(state, 2) : 0;
  lua_pushnumber(state, globals ? globals->GetInt(ScriptArgText(state, 1), fallback) : fallback);
  return 1;
}

int GetGlobalBool(lua_State* state) {
  TKZPropertyList* globals = Globals(state);
  const bool fallback = ScriptArgStrictBool(state, 2);
  lua_pushboolean(state, globals ? globals->GetBool(ScriptArgText(state, 1), fallback) : fallback);
  return 1;
}

int GetGlobalString(lua_State* state) {
  TKZPropertyList* globals = Globals(state);
  // Without a fallback the default is the empty text, which ScriptPushText turns into nil. A
  // script thus sees nil both for an unset variable and for one holding empty text.
  const char* fallback = ScriptArgText(state, 2);
  ScriptPushText(state, globals ? globals->GetString(ScriptArgText(state, 1), fallback ? fallback : "")
                                : TEString(fallback ? fallback : ""));
  return 1;
}

int SetGlobalInt(lua_State* state) {
  if (TKZPropertyList* globals = Globals(state)) globals->SetInt(ScriptArgText(state, 1), ScriptArgInt(state, 2));
  return 1;
}

int SetGlobalBool(lua_State* state) {
  if (TKZPropertyList* globals = Globals(state)) globals->SetBool(ScriptArgText(state, 1), ScriptArgBool(state, 2));
  return 1;
}

int SetGlobalString(lua_State* state) {
  const char* text = ScriptArgText(state, 2);
  // A value that is not text or a number leaves the variable unchanged, so passing nil does not
  // clear it; PurgeGlobalVar removes a variable. The number 5 is stored as the text "5".
  if (TKZPropertyList* globals = Globals(state); globals && text) globals->SetString(ScriptArgText(state, 1), text);
  return 1;
}

int SetGlobalFloat(lua_State* state) {
  if (TKZPropertyList* globals = Globals(state))
    globals->SetFloat(ScriptArgText(state, 1), ScriptArgFloat(state, 2));
  return 1;
}

// This read can also write. A name that has no variable yet is created with the fallback, so a
// later read returns that first fallback even if it passes another: after a first read with 2.5, a
// read with 7 still gives 2.5.
int GetGlobalFloat(lua_State* state) {
  TKZPropertyList* globals = Globals(state);
  const char* name = ScriptArgText(state, 1);
  const float fallback = lua_type(state, 2) == LUA_TNUMBER ? ScriptArgFloat(state, 2) : 0.0f;
  // A null or empty name is answered before the type lookup, so it never creates a variable.
  if (!globals || !name || !*name) {
    lua_pushnumber(state, fallback);
    return 1;
  }
  if (globals->GetType(name) == -1) {
    globals->SetFloat(name, fallback);
    lua_pushnumber(state, fallback);
    return 1;
  }
  lua_pushnumber(state, globals->GetFloat(name));
  return 1;
}

int PurgeGlobalVar(lua_State* state) {
  if (TKZPropertyList* globals = Globals(state)) globals->Remove(ScriptArgText(state, 1));
  return 1;
}

// The event setters do nothing while a network match is being set up or
// played.
TKZProgressionEventManager* ProgressionToChange(lua_State* state) {
  // The getters call Progression directly, so scripts can still read events during a network
  // match.
  return IsNetworkedOrSetUp() ? nullptr : Progression(state);
}

// Adds `step` to the counter of the active counter event of argument 1; the
// sum saturates at the int32 range.
int StepProgressionCounter(lua_State* state, int32_t step) {
  TKZProgressionEventManager* events = ProgressionToChange(state);
  const char* alias = ScriptArgText(state, 1);
  int32_t counter = 0;
  // Zero means the counter was read. If it was not, nothing is written, so a step does not start a
  // counter from 0. The sum is made in double, where INT32_MAX + 1 is exact, and is then cut back
  // to INT32_MAX instead of overflowing.
  if (events && events->GetEventCounter(alias, &counter) == 0)
    events->SetEventCounter(alias, ScriptNumberToInt(static_cast<double>(counter) + step));
  return 1;
}

int IncreaseProgressionEvent(lua_State* state) { return StepProgressionCounter(state, 1); }

int DecreaseProgressionEvent(lua_State* state) { return StepProgressionCounter(state, -1); }

int SetProgressionEventCounter(lua_State* state) {
  // A value that is not a real number sets the counter to 0 rather than leaving it alone.
  const int32_t value = lua_type(state, 2) == LUA_TNUMBER ? ScriptArgInt(state, 2) : 0;
  if (TKZProgressionEventManager* events = ProgressionToChange(state))
    events->SetEventCounter(ScriptArgText(state, 1), value);
  return 1;
}

int GetProgressionEventCounter(lua_State* state) {
  TKZProgressionEventManager* events = Progression(state);
  int32_t counter = -1;
  // Set to -1 again on failure, so the script gets -1 whatever the failed call may have left in
  // the variable.
  if (!events || events->GetEventCounter(ScriptArgText(state, 1), &counter) != 0) counter = -1;
  lua_pushnumber(state, counter);
  return 1;
}

int SetProgressionEvent(lua_State* state) {
  if (TKZProgressionEventManager* events = ProgressionToChange(state)) events->SetEvent(ScriptArgText(state, 1));
  return 1;
}

int GetProgressionEventTriggered(lua_State* state) {
  TKZProgressionEventManager* events = Progression(state);
  lua_pushboolean(state, events && events->IsEventTriggered(ScriptArgText(state, 1)));
  return 1;
}

// The variable that arguments 1-3 name (kind, entity alias, name), or null.
TKZUserDataVariable* FindScriptUserData(lua_State* state, int32_t* kind) {
  // The kind is written before the first exit, so callers can read it in either case. Its type is
  // tested before use, and a kind other than string, bool or number ends in null.
  TKZScriptManager* manager = Manager(state);
  *kind = lua_type(state, 1) == LUA_TNUMBER ? ScriptArgInt(state, 1) : 0;
  const char* alias = ScriptArgText(state, 2);
  const char* name = ScriptArgText(state, 3);
  TKZWorld* world = ScriptWorld(manager);
  TKZEntity* entity = ScriptFindEntityOfClass(alias, manager, TKZLocalEntity::kClassId, 3);
  if (!world || !entity || !name) return nullptr;
  // Variables are looked up by name together with the entity's ID, so two entities can use the
  // same name. The hash must be made from that same name.
  TKZUserDataVariable* variable = world->GetUserDataManager().GetMap().FindUserData(name, entity->id, HashStringDjb2(name));
  uint32_t classId = 0;
  switch (*kind) {
    case TKZWorldScriptManager::kUserDataTypeString:
      classId = TKZUserDataString::kClassId;
      break;
    case TKZWorldScriptManager::kUserDataTypeBool:
      classId = TKZUserDataBool::kClassId;
      break;
    case TKZWorldScriptManager::kUserDataTypeNumber:
      classId = TKZUserDataFloat::kClassId;
      break;
    default:
      return nullptr;
  }
  // The stored class must fit the kind the script asked for. GetUserData and SetUserData rely on
  // this when they cast by kind, so a new kind needs a case here and a branch in both.
  return variable && variable->IsKindOf(classId) ? variable : nullptr;
}

int GetUserData(lua_State* state) {
  int32_t kind = 0;
  TKZUserDataVariable* variable = FindScriptUserData(state, &kind);
  // Returning 0 gives the script no value, which reads as nil in an assignment. An existing string
  // variable that is empty also reads as nil.
  if (!variable) return 0;
  if (kind == TKZWorldScriptManager::kUserDataTypeString)
    ScriptPushText(state, static_cast<TKZUserDataString*>(variable)->value);
  else if (kind == TKZWorldScriptManager::kUserDataTypeBool)
    lua_pushboolean(state, static_cast<TKZUserDataBool*>(variable)->value != 0);
  else
    lua_pushnumber(state, static_cast<TKZUserDataFloat*>(variable)->value);
  return 1;
}

int SetUserData(lua_State* state) {
  int32_t kind = 0;
  TKZUserDataVariable* variable = FindScriptUserData(state, &kind);
  if (!variable) return 0;
  if (kind == TKZWorldScriptManager::kUserDataTypeString) {
    const char* text = ScriptArgText(state, 4);
    // A value that is missing or not text empties the string, in contrast to SetGlobalString,
    // which ignores it. This command changes existing variables and does not create new ones.
    static_cast<TKZUserDataString*>(variable)->value = text ? text : "";
  } else if (kind == TKZWorldScriptManager::kUserDataTypeBool) {
    static_cast<TKZUserDataBool*>(variable)->value = ScriptArgStrictBool(state, 4) ? 1 : 0;
  } else {
    static_cast<TKZUserDataFloat*>(variable)->value = ScriptArgFloat(state, 4);
  }
  return 1;
}

int Chat(lua_State* state) {
  size_t length = 0;
  // No text: nothing to send.
  if (lua_isstring(state, 1)) {
    // The length comes from Lua and not from a search for the ending zero, so text with zero bytes
    // inside is passed on whole.
    const char* text = lua_tolstring(state, 1, &length);
    PostNetworkThreadCommand(kNetworkCommandChat, text, static_cast<int32_t>(length));
  }
  return 1;
}

// Shared by both presence commands. Without a world or its core no record is built.
void PostPresence(lua_State* state, const char* name, int32_t value, bool flag) {
  TKZWorld* world = ScriptWorld(Manager(state));
  TKZCore* core = world ? world->GetCore() : nullptr;
  if (!core) return;
  uint8_t record[kScriptPresenceRecordBytes];
  BuildPresenceRecord(name, value, flag, record);
  core->PostViewMessage(1, record, sizeof record);
}

int SetRichPresence(lua_State* state) {
  // Scripts count from 1 and the record from 0, so 3 is sent as 2, and a missing argument as -1.
  // The subtraction is unsigned because INT32_MIN - 1 would overflow as a signed value.
  PostPresence(state, ScriptArgText(state, 1), static_cast<int32_t>(static_cast<uint32_t>(ScriptArgInt(state, 2)) - 1u),
               ScriptArgStrictBool(state, 3));
  return 1;
}

int SetRichPresenceProgression(lua_State* state) {
  const int32_t n = ScriptArgInt(state, 1);
  // Numbers outside 0 to 19 send nothing at all, so the three records below go out together or not
  // at all. Here n is sent unchanged, without the step down by one that SetRichPresence makes.
  if (n < 0 || n > 19) return 1;
  PostPresence(state, "MAIN_STRING", 6, false);
  PostPresence(state, "ProgressionEvents", n, false);
  PostPresence(state, "ProgressionEventsB", n, false);
  return 1;
}

int AwardAchievementToPlayer(lua_State* state) {
  const int32_t number = ScriptArgInt(state, 1);
  // The message carries the address of a local integer and its size of 4 bytes, so the type of
  // number and that size must change together.
  if (TKZWorld* world = ScriptWorld(Manager(state))) world->PostSceneMessage(kSceneAchievement, &number, 4);
  return 1;
}

float RandomBetween(lua_State* state) {
  const float a = ScriptArgFloat(state, 1);
  const float b = ScriptArgFloat(state, 2);
  // The bounds are put in ascending order, so a script may name them either way round: (10, 3)
  // draws from the same range as (3, 10).
  return a < b ? RandomRangeFloat(a, b) : RandomRangeFloat(b, a);
}

int GetRandomNumber(lua_State* state) {
  lua_pushnumber(state, RandomBetween(state));
  return 1;
}

int GetRandomNumberRound(lua_State* state) {
  const float value = RandomBetween(state);
  // The cast drops the fraction, so half is added away from zero first: 2.5 gives 3, 2.4 gives 2
  // and -2.5 gives -3.
  lua_pushnumber(state, ScriptNumberToInt(value >= 0.0f ? value + 0.5f : value - 0.5f));
  return 1;
}

int FadeMusicVolume(lua_State* state) {
  // The raw doubles are passed in because the builder does the limiting; a missing time therefore
  // becomes the shortest fade.
  const TKZSceneFadeRecord record = BuildFadeMusicRecord(ScriptArgNumber(state, 1), ScriptArgNumber(state, 2));
  if (TKZWorld* world = ScriptWorld(Manager(state))) world->PostSceneMessage(kSceneFadeMusic, &record, sizeof record);
  return 1;
}

// Returns no values, so the getters read as nil and DoesMetaVarExist counts as false in a
// condition.
int MetaVariable(lua_State*) { return 0; }

int Unavailable(lua_State* state) {
  TKZScriptManager* manager = Manager(state);
  if (manager) manager->PrintScriptStackTrace();
  TEString message("Script command not available: ");
  // The name comes from the closure's first upvalue, which RegisterUnavailableScriptCommand
  // stores. This function must therefore not be registered as a plain function, without that
  // upvalue.
  message.AppendCString(lua_tostring(state, lua_upvalueindex(1)));
  DebugWrite(kDebugProgress, message.CStr());
  return 0;
}

struct Command {
  const char* name;
  lua_CFunction function;
};

// Binds script names to functions. The names are what existing scripts call, so renaming one
// breaks them. A new command also needs the count in the assertion below raised.
const Command kEngineCommands[] = {
    {"SetEnabled", SetEnabled},
    {"Print", NoEffect},
    {"GetAlias", GetAlias},
    {"IsAliasValid", IsAliasValid},
    {"Trigger", Trigger},
    {"GetTargetAlias", GetTargetAlias},
    {"ShowMessage", NoEffect},
    {"LoadResourcePack", LoadResourcePack},
    {"SetTimerEnabled", SetTimerEnabled},
    {"ResetTimer", ResetTimer},
    {"GetGlobalInt", GetGlobalInt},
    {"GetGlobalBool", GetGlobalBool},
    {"GetGlobalString", GetGlobalString},
    {"SetGlobalInt", SetGlobalInt},
    {"SetGlobalBool", SetGlobalBool},
    {"SetGlobalString", SetGlobalString},
    {"SetGlobalFloat", SetGlobalFloat},
    {"GetGlobalFloat", GetGlobalFloat},
    {"PurgeGlobalVar", PurgeGlobalVar},
    {"IncreaseProgressionEvent", IncreaseProgressionEvent},
    {"DecreaseProgressionEvent", DecreaseProgressionEvent},
    {"SetProgressionEventCounter", SetProgressionEventCounter},
    {"GetProgressionEventCounter", GetProgressionEventCounter},
    {"SetProgressionEvent", SetProgressionEvent},
    {"GetProgressionEventTriggered", GetProgressionEventTriggered},
    {"DumpActiveProgressionEvents", NoEffect},
    {"DumpProgressionEvents", NoEffect},
    {"GetUserData", GetUserData},
    {"SetUserData", SetUserData},
    {"Chat", Chat},
    {"SetRichPresence", SetRichPresence},
    {"SetRichPresenceProgression", SetRichPresenceProgression},
    {"AwardAchievementToPlayer", AwardAchievementToPlayer},
    {"AwardAchievementToPlayerMultiplayer", NoEffect},
    {"GetRandomNumber", GetRandomNumber},
    {"GetRandomNumberRound", GetRandomNumberRound},
    {"FadeMusicVolume", FadeMusicVolume},
};
static_assert(sizeof kEngineCommands / sizeof kEngineCommands[0] == 37, "the engine registers 37 commands");

}  // namespace

void RegisterEngineScriptCommands(lua_State* state) {
  for (const Command& command : kEngineCommands) SetScriptFunction(state, command.name, command.function);
}

void RegisterMetaVariableScriptCommands(lua_State* state) {
  for (const char* name :
       {"SetMetaString", "SetMetaBool", "SetMetaInt", "GetMetaString", "GetMetaBool", "GetMetaInt", "DoesMetaVarExist"})
    SetScriptFunction(state, name, MetaVariable);
}

// Gives the name a closure that logs the call instead of failing on nil. It replaces whatever
// global has that name, so calling it after the real command was registered would hide that
// command.
void RegisterUnavailableScriptCommand(lua_State* state, const char* name) {
  lua_pushstring(state, name);
  // Takes the pushed name off the stack as its single upvalue, and lua_setglobal then takes the
  // closure, so the stack ends at the height it had before.
  lua_pushcclosure(state, Unavailable, 1);
  lua_setglobal(state, name);
}
