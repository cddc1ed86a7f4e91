// What every level-script command shares: its manager and world from the
// state, the argument readers, the entity and component lookups with their
// messages, and the engine's own commands that every world script manager
// registers.
//
// Commands read their arguments by position without checking their number,
// never raise Lua errors, and leave the world unchanged after a failed
// lookup. Lookups report (with the bit kLookupReport) as the stack trace
// followed by the message, both at debug level 4.
#pragma once
#include <cstdint>

struct lua_State;
class TEString;
class TKZEComponentE;
class TKZEntity;
class TKZScriptManager;
class TKZWorld;

// Lookup flags.
constexpr uint8_t kLookupReport = 1;
constexpr uint8_t kLookupAcceptFrozen = 2;
constexpr uint8_t kLookupLiveInstance = 4;

// The presence request's record (main-thread ring entry 1): 0 at 0, the name
// zero-terminated in 52 bytes at 4, the value at 56, the flag at 60.
constexpr int32_t kScriptPresenceRecordBytes = 64;

// The record of one presence request.
void BuildPresenceRecord(const char* name, int32_t value, bool flag, uint8_t (&record)[kScriptPresenceRecordBytes]);
// FadeMusicVolume's scene message 4099: the volume clamped to 0-1, the time
// (seconds) raised to at least 0.01 and given in microseconds.
struct TKZSceneFadeRecord;
TKZSceneFadeRecord BuildFadeMusicRecord(double volume, double seconds);

// The class id of the entity-enumerator component (the game's), which
// ScriptFindComponentOfClass asks for.
constexpr uint32_t kEntityEnumeratorComponentClassId = 0x460171;

// --- Reaching the game -------------------------------------------------------
// The world the manager serves; null for a manager that serves none.
TKZWorld* ScriptWorld(TKZScriptManager* manager);
// The innermost running context's entity (the current entity); null when
// none.
TKZEntity* ScriptCurrentEntity(TKZScriptManager* manager);
// The stack trace, then the message, both at level 4.
void ScriptReport(TKZScriptManager* manager, const char* message);
// Notifies the target at once with the current entity as sender, the code and
// word 3 (the payload words counted from 1).
void ScriptNotify(TKZScriptManager* manager, TKZEntity* target, int32_t code, intptr_t word3);

// --- Arguments ----------------------------------------------------------------
// A string gives its text, a number its text form; anything else null.
const char* ScriptArgText(lua_State* state, int index);
// A number, or a string that reads as one; else 0.
double ScriptArgNumber(lua_State* state, int index);
// The number as a float (Lua's numbers are doubles, and one beyond a
// float's range or NaN must not reach the simulation or an image command):
// NaN gives 0, values beyond a float's range saturate at +-3e38.
float ScriptArgFloat(lua_State* state, int index);
float SaturatedScriptFloat(double value);
// The number truncated toward zero, saturating at the int32 range; NaN 0.
int32_t ScriptArgInt(lua_State* state, int index);
int32_t ScriptNumberToInt(double value);
// nil, false and a missing argument are false; everything else true.
bool ScriptArgBool(lua_State* state, int index);
// Only the boolean true is true.
bool ScriptArgStrictBool(lua_State* state, int index);
// Pushes the text, or nil for an empty one.
void ScriptPushText(lua_State* state, const TEString& text);

// --- Lookups ----------------------------------------------------------------------
TKZEntity* ScriptFindEntity(const char* alias, TKZScriptManager* manager, uint8_t flags);
TKZEntity* ScriptCheckNotFrozen(TKZScriptManager* manager, uint8_t flags, TKZEntity* entity);
TKZEntity* ScriptFindEntityOfClass(const char* alias, TKZScriptManager* manager, uint32_t classId, uint8_t flags);
// `classIds` ends with -1; null accepts any class.
TKZEntity* ScriptFindEntityOfClasses(TKZScriptManager* manager, const char* alias, const int32_t* classIds,
                                     uint8_t flags);
// The class names of the list separated by ", "; an unregistered id appends
// " <Unknown:id>".
void FormatClassIdList(const int32_t* classIds, TEString& text);
// Always reports.
TKZEComponentE* ScriptFindComponent(const char* name, TKZEntity* entity, TKZScriptManager* manager);
TKZEComponentE* ScriptFindComponentOfClass(TKZEntity* entity, TKZScriptManager* manager, const char* name);

// --- Registration -----------------------------------------------------------------
// The engine's 37 commands in their order.
void RegisterEngineScriptCommands(lua_State* state);
// The seven meta-variable commands, one function that gives nil.
void RegisterMetaVariableScriptCommands(lua_State* state);
// A command whose subsystem is not built yet: registered under its name, a
// call prints the stack trace and "Script command not available: " + name at
// level 2 and gives nil.
void RegisterUnavailableScriptCommand(lua_State* state, const char* name);
