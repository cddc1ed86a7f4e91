/*
 * Owns the Lua states that level scripts run in and carries each run from source text to answer.
 * CreateState builds a state with a memory cap, an instruction budget and a small set of
 * libraries, and stores the manager in its registry so that a command can find it through
 * FromState. The Execute functions push an execution context, which links to the one around it,
 * and then compile if needed and call the text through LoadAndCall. Those contexts form the stack
 * that the trace prints and that decides when the budget restarts. A manager must be open and have
 * a state before anything runs.
 */
#include "kz/Script/KZScriptManager.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Math/ERandom.h"
#include "base/Memory/EHeap.h"
#include "base/Storage/EObjectCopy.h"
#include "base/System/EDebug.h"
#include "base/Text/EStrings.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Script/KZProgressionEvent.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/World/KZResourceScript.h"

namespace {

// The registry key under which a state keeps its manager.
const char kManagerKey = 0;
// The state's own bookkeeping, under a registry key of its own.
const char kStateInfoKey = 0;

// The budget is tested only at these steps, so a script can pass it by up to one step before it is
// stopped.
constexpr int kHookStep = 1000;  // instructions between two budget checks

// What the allocator and the budget hook keep for one state.
struct ScriptStateInfo {
  TEHeap* heap = nullptr;  // the heap current at Open; null: the C runtime
  // Bytes the state holds now, as counted by ScriptAlloc and measured against the memory cap.
  size_t used = 0;
  // Instructions counted since the outermost run began; nested runs add to the same count.
  int64_t instructions = 0;
};

// Follows Lua's allocator contract: size 0 frees, a null block allocates, anything else resizes,
// and a null return tells Lua that memory ran out.
void* ScriptAlloc(void* ud, void* block, size_t oldSize, size_t newSize) {
  auto* info = static_cast<ScriptStateInfo*>(ud);
  if (newSize == 0) {
    if (block) {
      if (info->heap) info->heap->Free(block);
      else std::free(block);
      info->used -= oldSize;
    }
    return nullptr;
  }
  const size_t held = block ? oldSize : 0;
  // Only growth is measured against the cap, so shrinking a block is not refused even near the
  // limit. With 1000 bytes used, growing a block from 100 to 300 tests 1000 - 100 + 300 = 1200.
  if (newSize > held && info->used - held + newSize > TKZScriptManager::kMemoryCap) return nullptr;
  void* grown = nullptr;
  if (info->heap) grown = block ? info->heap->Realloc(block, newSize) : info->heap->Alloc(newSize);
  else grown = std::realloc(block, newSize);
  // The count stays as it was, because Lua goes on using the old block after a failed resize.
  if (!grown) return nullptr;
  info->used = info->used - held + newSize;
  return grown;
}

ScriptStateInfo* StateInfo(lua_State* state) {
  // The key is the variable's address, not its value, so it cannot collide with the manager's key
  // or with a string or number key.
  lua_pushlightuserdata(state, const_cast<char*>(&kStateInfoKey));
  lua_rawget(state, LUA_REGISTRYINDEX);
  auto* info = static_cast<ScriptStateInfo*>(lua_touserdata(state, -1));
  lua_pop(state, 1);
  return info;
}

void BudgetHook(lua_State* state, lua_Debug*) {
  ScriptStateInfo* info = StateInfo(state);
  if (!info) return;
  info->instructions += kHookStep;
  // The error ends the innermost protected call. The count is not reset for a nested run, so the
  // script around it is stopped at its next check as well.
  if (info->instructions > TKZScriptManager::kInstructionBudget)
    luaL_error(state, "script ran past its budget of %d instructions", static_cast<int>(TKZScriptManager::kInstructionBudget));
}

// math.random over the simulation's generator: () in [0, 1), (m) in 1..m,
// (m, n) in m..n.
int ScriptMathRandom(lua_State* state) {
  // Each call draws one number, even one that then fails its argument check, and so advances the
  // simulation's sequence.
  const double unit = static_cast<double>(RandomInt()) / 2147483648.0;
  switch (lua_gettop(state)) {
    case 0:
      lua_pushnumber(state, unit);
      return 1;
    case 1: {
      // The bound is floored before the test: 6.9 acts as 6, and 0.5 becomes 0 and is refused as
      // an empty interval.
      const double high = std::floor(luaL_checknumber(state, 1));
      luaL_argcheck(state, 1 <= high, 1, "interval is empty");
      // With unit 0.5 and a bound of 6 this gives floor(3) + 1 = 4.
      lua_pushnumber(state, std::floor(unit * high) + 1);
      return 1;
    }
    case 2: {
      const double low = std::floor(luaL_checknumber(state, 1));
      const double high = std::floor(luaL_checknumber(state, 2));
      luaL_argcheck(state, low <= high, 2, "interval is empty");
      // With unit 0.5 and bounds 3 and 7 this gives floor(0.5 * 5) + 3 = 5; the + 1 is what lets
      // the upper bound come up.
      lua_pushnumber(state, std::floor(unit * (high - low + 1)) + low);
      return 1;
    }
    default:
      return luaL_error(state, "wrong number of arguments");
  }
}

int ScriptMathRandomSeed(lua_State* state) {
  // Any number seeds: out-of-range values saturate, NaN seeds 0.
  const double seed = luaL_checknumber(state, 1);
  // Converting a double outside the int64 range is undefined in C++, hence the clamp. The cast to
  // 32 bits then keeps the low bits: -1 seeds 4294967295 and 4294967297 seeds 1.
  SeedRandom(std::isnan(seed) ? 0u : static_cast<uint32_t>(static_cast<int64_t>(std::clamp(seed, -9.0e18, 9.0e18))));
  return 0;
}

void OpenLibrary(lua_State* state, lua_CFunction open, const char* name) {
  // The opener runs as a Lua C function with the library's name as its argument, in the way
  // luaL_openlibs does it.
  lua_pushcfunction(state, open);
  lua_pushstring(state, name);
  lua_call(state, 1, 0);
}

// Sets or clears field `key` of global table `table`.
void SetLibraryField(lua_State* state, const char* table, const char* key, lua_CFunction function) {
  lua_getglobal(state, table);
  if (function) lua_pushcfunction(state, function);
  else lua_pushnil(state);
  lua_setfield(state, -2, key);
  lua_pop(state, 1);
}

// The text of the error value on top; a value that is not a string is named,
// never read as one.
const char* ErrorText(lua_State* state) {
  // Lua owns this text, so callers copy it into their message before they restore the stack top.
  const char* text = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : nullptr;
  return text ? text : "(error value is not a string)";
}

void DescribeEntity(TKZEntity* entity, TEString& out) {
  if (!entity) {
    out = "<null>";
    return;
  }
  // The stack trace reuses one buffer for several descriptions, so the old text has to go first.
  out.Clear();
  entity->Describe(out);
}

}  // namespace

void DescribeScriptOrigin(const TKZScriptOrigin* origin, TEString& out) {
  static const char* const kKinds[] = {"<undefined>", "Resource", "Map", "Game", "Console", "Another Script"};
  // A null origin reads as kind 0, "<undefined>". The table is indexed by kind, so its order and
  // the bound of 5 below must stay in step with the kinds of TKZScriptOrigin.
  const int32_t kind = origin ? origin->kind : 0;
  if (kind < 0 || kind > 5) {
    out = "<internal error!>";
    return;
  }
  out = kKinds[kind];
  // Only these kinds carry a name: kind 2 with the name "Door" gives "Map  Trigger: Door".
  if (kind >= 1 && kind <= 3) {
    out.AppendCString(kind == 3 ? "  Source: " : "  Trigger: ");
    out.AppendCString(origin->name ? origin->name : "<unknown>");
  }
}

// ---------------------------------------------------------------------------
// Execution contexts.

TKZScriptExecutionContext::TKZScriptExecutionContext(TKZScriptManager* manager, TKZScriptData* script,
                                                     const TKZScriptOrigin* origin, TKZEntity* entity,
                                                     TKZEntity* other, TEObject* progressionEvent)
    : manager_(manager), script_(script), origin_(origin), entity_(entity), other_(other), event_(progressionEvent) {
  if (manager) {
    // The context becomes the manager's innermost one and remembers the previous one, which its
    // destructor puts back.
    outer_ = manager->context_;
    manager->context_ = this;
  }
}

TKZScriptExecutionContext::~TKZScriptExecutionContext() {
  // Restores the outer context only while this one is still innermost. Contexts are local
  // variables of the Execute functions, so they end in reverse order of creation.
  if (TKZScriptManager* manager = GetManager(); manager && manager->context_ == this) manager->context_ = outer_;
}

TKZEntity* TKZScriptExecutionContext::GetEntity() const { return static_cast<TKZEntity*>(entity_.Get()); }

TKZEntity* TKZScriptExecutionContext::GetOther() const { return static_cast<TKZEntity*>(other_.Get()); }

// ---------------------------------------------------------------------------
// The manager.

TKZScriptManager::~TKZScriptManager() {
  // Controls keep an uncounted pointer to their manager and can outlive it. Clearing it stops
  // their destructors from detaching from a dead manager; a control that meanwhile points at
  // another manager is left alone.
  for (int32_t i = 0; i < controls_.GetCount(); ++i)
    if (TKZScriptControl* control = static_cast<TKZScriptControl*>(controls_.GetItem(i)))
      if (control->manager_ == this) control->manager_ = nullptr;
}

void TKZScriptManager::RegisterControl(TKZScriptControl* control) {
  if (control) controls_.Add(control);
}

void TKZScriptManager::UnregisterControl(TKZScriptControl* control) {
  if (control) controls_.Remove(control);
}

// The base class only switches the flag; the derived managers also create and destroy a state.
void TKZScriptManager::Open() { SetOpen(true); }

void TKZScriptManager::Close() { SetOpen(false); }

TKZScriptManager* TKZScriptManager::FromState(lua_State* state) {
  if (!state) return nullptr;
  lua_pushlightuserdata(state, const_cast<char*>(&kManagerKey));
  lua_rawget(state, LUA_REGISTRYINDEX);
  // A state without the entry yields nil, which lua_touserdata turns into null.
  auto* manager = static_cast<TKZScriptManager*>(lua_touserdata(state, -1));
  lua_pop(state, 1);
  return manager;
}

lua_State* TKZScriptManager::CreateState() {
  // The bookkeeping has to exist before the state, since lua_newstate already allocates through
  // ScriptAlloc.
  auto* info = new (std::nothrow) ScriptStateInfo;
  if (!info) return nullptr;
  // Kept for the state's whole life, so that blocks are resized and freed on the heap they came
  // from, whichever heap is current by then.
  info->heap = GetThreadHeap();
  lua_State* state = lua_newstate(ScriptAlloc, info);
  if (!state) {
    delete info;
    return nullptr;
  }
  lua_pushlightuserdata(state, const_cast<char*>(&kStateInfoKey));
  lua_pushlightuserdata(state, info);
  lua_rawset(state, LUA_REGISTRYINDEX);
  // These four are the only standard libraries opened here, so the base functions, io, os and
  // package are absent.
  OpenLibrary(state, luaopen_debug, LUA_DBLIBNAME);
  OpenLibrary(state, luaopen_string, LUA_STRLIBNAME);
  OpenLibrary(state, luaopen_math, LUA_MATHLIBNAME);
  OpenLibrary(state, luaopen_table, LUA_TABLIBNAME);
  lua_getglobal(state, LUA_DBLIBNAME);
  lua_getfield(state, -1, "traceback");
  lua_setglobal(state, "_TRACEBACK");
  lua_pop(state, 1);
  // The debug console would wait for standard input, sethook could replace the budget hook, and
  // getregistry would expose the table that holds the manager and bookkeeping pointers.
  SetLibraryField(state, LUA_DBLIBNAME, "debug", nullptr);
  SetLibraryField(state, LUA_DBLIBNAME, "sethook", nullptr);
  SetLibraryField(state, LUA_DBLIBNAME, "getregistry", nullptr);
  SetLibraryField(state, LUA_MATHLIBNAME, "random", ScriptMathRandom);
  SetLibraryField(state, LUA_MATHLIBNAME, "randomseed", ScriptMathRandomSeed);
  lua_pushlightuserdata(state, const_cast<char*>(&kManagerKey));
  lua_pushlightuserdata(state, this);
  lua_rawset(state, LUA_REGISTRYINDEX);
  // registry[0] answers the manager too while nothing uses luaL_ref.
  lua_pushnumber(state, 0);
  lua_pushlightuserdata(state, this);
  lua_rawset(state, LUA_REGISTRYINDEX);
  // Installed last, once the registry holds the bookkeeping that the hook looks up.
  lua_sethook(state, BudgetHook, LUA_MASKCOUNT, kHookStep);
  return state;
}

void TKZScriptManager::DestroyState(lua_State* state) {
  if (!state) return;
  // Fetched before the close, because the registry goes with the state, and deleted after it,
  // because lua_close still frees its blocks through ScriptAlloc.
  ScriptStateInfo* info = StateInfo(state);
  lua_close(state);
  delete info;
}

int32_t TKZScriptManager::CompileScript(TKZScriptData* script, TEStringList* errors) {
  if (!script) return -1;
  // The old chunk goes first, so a failed compile leaves nothing stale to run. An empty source
  // then counts as success, with no chunk.
  script->SetChunk(nullptr, 0);
  if (script->source.GetCount() == 0) return 0;
  if (!state_) return -1;
  TEString text;
  for (int32_t i = 0; i < script->source.GetCount(); ++i) {
    if (const TEString* line = script->source.GetItem(i)) text.Append(*line);
    // A null line still gets its line end, so the line numbers in Lua's errors match the positions
    // in the source list.
    text.AppendCString("\r\n");
  }
  TEString message;
  const int top = lua_gettop(state_);
  // These defaults hold when the text is refused below without being loaded: Lua marks precompiled
  // chunks with a leading escape byte.
  int status = LUA_ERRSYNTAX;
  const char* error = "compiled chunks are not accepted";
  if (text.CStr()[0] != '\x1b') {
    // Loading here only checks the syntax. The resulting function is dropped with the stack reset,
    // and SetChunk stores the source text, which LoadAndCall loads again for each run.
    status = luaL_loadbuffer(state_, text.CStr(), static_cast<size_t>(text.Length()), "");
    error = status == 0 ? nullptr : ErrorText(state_);
  }
  if (status != 0) {
    message.Format("Script %s Error: (%s) %s", status == LUA_ERRMEM ? "Memory" : "Syntax", script->name.CStr(), error);
    lua_settop(state_, top);
    if (errors) errors->Add(message.CStr(), 0);
    return -1;
  }
  lua_settop(state_, top);
  return script->SetChunk(text.CStr(), text.Length()) ? 0 : -1;
}

// Leaves the results, or the error value, on the Lua stack; callers note the top beforehand and
// restore it afterwards.
int32_t TKZScriptManager::LoadAndCall(const char* text, size_t size, TEString& message) {
  if (size > 0 && text[0] == '\x1b') {
    message = "Script Syntax Error: compiled chunks are not accepted";
    return LUA_ERRSYNTAX;
  }
  // An outermost run starts a fresh instruction budget.
  ScriptStateInfo* info = StateInfo(state_);
  // The caller has already pushed its own context, so a run is outermost when that context has no
  // outer one. A script started from within another script spends what is left of the first one's
  // budget.
  const bool outermost = !context_ || !context_->GetOuter();
  if (info && outermost) info->instructions = 0;
  int status = luaL_loadbuffer(state_, text, size, "");
  if (status == 0) status = lua_pcall(state_, 0, LUA_MULTRET, 0);
  if (status != 0) {
    message = status == LUA_ERRMEM ? "Script Memory Error: " : "Script Syntax Error: ";
    message.AppendCString(ErrorText(state_));
  }
  return status;
}

void TKZScriptManager::CountRun(const TKZScriptData* script) {
  // Counted before the run, so failed runs count too; a script with neither chunk nor source does
  // not.
  if (script->HasScript() || script->source.GetCount() > 0) ++runCount_;
}

int32_t TKZScriptManager::RunCompiledScript(TKZScriptData* script, uint8_t* result) {
  if (result) *result = 0;
  if (!state_) return -1;
  // Compiling happens on the first run and the chunk stays in the script, so later runs of the
  // same object skip this step.
  if (!script->HasScript() && script->source.GetCount() > 0) {
    TEStringList errors;
    const int32_t compiled = CompileScript(script, &errors);
    if (errors.GetCount() > 0) {
      PrintScriptStackTrace();
      DebugWrite(kDebugWarning, "Compilation errors: \n");
      for (int32_t i = 0; i < errors.GetCount(); ++i)
        if (const TEString* error = errors.GetItem(i)) DebugWrite(kDebugWarning, error->CStr());
    }
    if (compiled != 0) return compiled;
  }
  if (!script->HasScript()) return -1;
  // In a nested run the stack may already hold the outer call's values; resetting to this mark
  // removes only what this run added.
  const int top = lua_gettop(state_);
  TEString message;
  const int status = LoadAndCall(reinterpret_cast<const char*>(script->GetChunk()),
                                 static_cast<size_t>(script->GetChunkSize()), message);
  if (status != 0) {
    PrintScriptStackTrace();
    DebugWrite(kDebugWarning, message.CStr());
    lua_settop(state_, top);
    return -1;
  }
  if (result) *result = lua_gettop(state_) > 0 && lua_toboolean(state_, -1) ? 1 : 0;
  lua_settop(state_, top);
  return 0;
}

int32_t TKZScriptManager::RunScriptText(const char* text, uint8_t* result) {
  if (result) *result = 0;
  if (!state_ || !text) return -1;
  const int top = lua_gettop(state_);
  TEString message;
  const int status = LoadAndCall(text, std::strlen(text), message);
  if (status != 0) {
    PrintScriptStackTrace();
    DebugWrite(kDebugWarning, message.CStr());
    lua_settop(state_, top);
    return -1;
  }
  // Only a returned boolean true gives 1: text that returns the number 1, or returns nothing,
  // gives 0.
  if (result)
    *result = lua_gettop(state_) > top && lua_type(state_, -1) == LUA_TBOOLEAN && lua_toboolean(state_, -1) ? 1 : 0;
  lua_settop(state_, top);
  return 0;
}

int32_t TKZScriptManager::ExecuteScript(TKZEntity* entity, TKZScriptData* script, uint8_t* result, TKZEntity* other,
                                        const TKZScriptOrigin* origin) {
  // `result` is not written on this path, so callers set their answer to 0 beforehand.
  if (!IsOpen() || !script) return -1;
  CountRun(script);
  // Must stay in scope until the run returns: commands read the current entity from it, and
  // LoadAndCall uses it to tell nested runs from outermost ones.
  TKZScriptExecutionContext context(this, script, origin, entity, other, nullptr);
  return RunCompiledScript(script, result);
}

int32_t TKZScriptManager::ExecuteScriptWithArgs(const TKZScriptTriggerArgs* args, TKZScriptData* script,
                                                uint8_t* result, const TKZScriptOrigin* origin) {
  // Without a progression event it is the plain run (which subclasses may
  // take over).
  if (!args || !args->progressionEvent)
    return ExecuteScript(args ? args->entity : nullptr, script, result, args ? args->other : nullptr, origin);
  if (!IsOpen() || !script) return -1;
  CountRun(script);
  TKZScriptExecutionContext context(this, script, origin, args->entity, args->other, args->progressionEvent);
  return RunCompiledScript(script, result);
}

int32_t TKZScriptManager::ExecuteScriptFromStream(TKZEntity* entity, TKZScriptData* script, uint8_t* result,
                                                  TKZEntity* other, const TKZScriptOrigin* origin) {
  if (!script) return -1;
  // Compiling stores the chunk in the script it is given. Running a copy leaves the resource's own
  // script unchanged, and the copy goes when this call returns.
  TERef copy;
  if (CloneObject(script, copy) < 0 || !copy.As<TKZScriptData>()) return -1;
  return ExecuteScript(entity, copy.As<TKZScriptData>(), result, other, origin);
}

int32_t TKZScriptManager::ExecuteScriptText(TKZEntity* entity, const char* text, uint8_t* result,
                                            const TKZScriptOrigin* origin) {
  // A closed manager runs nothing, the console's text included.
  if (!IsOpen()) return -1;
  // Static because the context keeps a pointer to it. The null script passed below shows up in the
  // trace as "<no name>".
  static const TKZScriptOrigin kConsole{TKZScriptOrigin::kConsole, nullptr, {0, 0}};
  TKZScriptExecutionContext context(this, nullptr, origin ? origin : &kConsole, entity, nullptr, nullptr);
  return RunScriptText(text, result);
}

int32_t TKZScriptManager::ExecuteScriptList(TKZResourceScriptTrigger* trigger, TKZEntity* entity,
                                            TKZEntity* other, uint8_t* result, const TKZScriptOrigin* origin) {
  if (!trigger) return 0;
  TKZScriptOrigin own{TKZScriptOrigin::kResource, "Global (resource defined)", {0, 0}};
  if (origin) own = *origin;
  // The caller's value is the starting point, so it must be initialised; a 1 passed in stays 1
  // whatever the scripts answer.
  uint8_t collected = result ? *result : 0;
  int32_t last = 0;
  // The first failing script ends the loop, while links of another class or without a script are
  // passed over.
  for (int32_t i = 0; i < trigger->links.GetCount() && last == 0; ++i) {
    TEObject* item = trigger->links.GetItem(i);
    if (!item || !item->IsKindOf(TKZResourceScriptLink::kClassId)) continue;
    auto* script = static_cast<TKZResourceScriptLink*>(item)->script.As<TKZResourceScript>();
    if (!script) continue;
    uint8_t answer = 0;
    last = ExecuteScriptFromStream(entity, &script->data, &answer, other, &own);
    // One true answer is enough: answers 0, 1, 0 collect to 1.
    collected |= answer;
  }
  // On a failure the caller's result keeps its old value, even if earlier scripts answered true.
  if (last != 0) return -1;
  if (result) *result = collected;
  return 0;
}

void TKZScriptManager::CollectGarbage() {
  // One incremental step and not a full collection, so the cost is spread over repeated calls.
  if (state_) lua_gc(state_, LUA_GCSTEP, 0);
}

void TKZScriptManager::PrintScriptStackTrace() {
  DebugWrite(kDebugWarning, "]#[ Script stack trace:");
  if (!context_) {
    DebugWrite(kDebugWarning, "]#[ < stack empty! >");
    return;
  }
  // Starts at the innermost run and goes outward, so the script that reported comes first.
  for (const TKZScriptExecutionContext* context = context_; context; context = context->GetOuter()) {
    TEString line("]#[ Origin: ");
    TEString part;
    DescribeScriptOrigin(context->GetOrigin(), part);
    line.Append(part);
    line.AppendCString("  Name: ");
    line.AppendCString(context->GetScript() ? context->GetScript()->name.CStr() : "<no name>");
    line.AppendCString("  GetAlias(): ");
    DescribeEntity(context->GetEntity(), part);
    line.Append(part);
    line.AppendCString("  GetTargetAlias(): ");
    DescribeEntity(context->GetOther(), part);
    line.Append(part);
    if (TEObject* event = context->GetProgressionEvent()) {
      line.AppendCString("  Progression Event: ");
      if (event->IsKindOf(TKZProgressionEvent::kClassId)) line.Append(static_cast<TKZProgressionEvent*>(event)->alias);
    }
    DebugWrite(kDebugWarning, line.CStr());
  }
}

// ---------------------------------------------------------------------------
// The core's and the world's managers.

TKZCoreScriptManager::~TKZCoreScriptManager() { DestroyState(ownState_); }

void TKZCoreScriptManager::Open() {
  SetOpen(true);
  // Made once: opening again keeps the existing state and its globals.
  if (!ownState_) ownState_ = CreateState();
}

void TKZCoreScriptManager::Close() {
  DestroyState(ownState_);
  ownState_ = nullptr;
}

TKZWorldScriptManager::~TKZWorldScriptManager() {
  DestroyState(GetState());
  // The base destructor still runs after this one and must not be left with a pointer to a closed
  // state.
  SetState(nullptr);
}

void TKZWorldScriptManager::Open() {
  SetOpen(true);
  // Opening again starts from an empty state, so globals set by earlier scripts are lost.
  DestroyState(GetState());
  lua_State* state = CreateState();
  SetState(state);
  // The manager stays open without a state here; runs then return -1 because they test the state
  // as well as the flag.
  if (!state) {
    DebugWrite(kDebugWarning, "Script Memory Error: the script state could not be made");
    return;
  }
  SetScriptNumber(state, "USERDATA_TYPE_STRING", kUserDataTypeString);
  SetScriptNumber(state, "USERDATA_TYPE_NUMBER", kUserDataTypeNumber);
  SetScriptNumber(state, "USERDATA_TYPE_BOOL", kUserDataTypeBool);
  RegisterEngineScriptCommands(state);
}

void TKZWorldScriptManager::Close() {
  // The flag falls first, so IsOpen already refuses new runs when the state is closed.
  SetOpen(false);
  DestroyState(GetState());
  SetState(nullptr);
}

void TKZWorldScriptManager::CollectGarbage() {
  // Counts the requests, including those made while there is no state to collect.
  ++collections_;
  TKZScriptManager::CollectGarbage();
}

void SetScriptNumber(lua_State* state, const char* name, double value) {
  lua_pushnumber(state, value);
  lua_setglobal(state, name);
}

void SetScriptFunction(lua_State* state, const char* name, int (*function)(lua_State*)) {
  // No upvalues are attached, so a command has to find its manager from the state it is called
  // with.
  lua_pushcclosure(state, function, 0);
  lua_setglobal(state, name);
}

void RegisterScriptManagerClasses() { RegisterObjectClass<TKZWorldScriptManager>(); }
