// Level-script managers: the object that hosts one Lua 5.1 state, runs
// scripts for entities with an execution context that script commands query,
// keeps the stack of nested runs for error reports, and keeps the script
// controls registered with it. The engine core keeps one manager of its own;
// every world creates its own world script manager when a map is attached to
// it, opened while its simulation runs.
//
// Scripts are source text only: a block that starts with byte 27 (a
// precompiled chunk, which the virtual machine would not verify) is refused
// before it reaches the loader. An outermost run ends after
// kInstructionBudget Lua instructions and a state may not grow past
// kMemoryCap bytes, so a script can neither stall nor exhaust the simulation;
// both end the run with a logged error, alike on every station.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "kz/Script/KZScriptControl.h"

struct lua_State;
class TEObjectList;
class TEString;
class TEStringList;
class TKZEntity;
class TKZResourceScriptTrigger;
class TKZScriptData;
class TKZScriptManager;

// What raised a script run: its kind and a name that stack traces print.
struct TKZScriptOrigin {
  static constexpr int32_t kUndefined = 0;
  static constexpr int32_t kResource = 1;  // a resource's script for a named event
  static constexpr int32_t kMap = 2;       // a map script, or a named engine script
  static constexpr int32_t kGame = 3;      // the frozen world's pending script, game code
  static constexpr int32_t kConsole = 4;
  static constexpr int32_t kAnotherScript = 5;

  int32_t kind = kUndefined;
  const char* name = nullptr;
  int32_t words[2] = {0, 0};
};

// The origin as stack traces print it: "Map  Trigger: OnKill", "Console",
// "<internal error!>" for an unknown kind, "<unknown>" for a missing name.
void DescribeScriptOrigin(const TKZScriptOrigin* origin, TEString& out);

// One running script call, built on the caller's stack: pushed on the
// manager's context stack by the constructor and popped by the destructor,
// holding a reference to each object it names for the run's duration.
class TKZScriptExecutionContext {
 public:
  TKZScriptExecutionContext(TKZScriptManager* manager, TKZScriptData* script, const TKZScriptOrigin* origin,
                            TKZEntity* entity, TKZEntity* other, TEObject* progressionEvent);
  ~TKZScriptExecutionContext();
  TKZScriptExecutionContext(const TKZScriptExecutionContext&) = delete;
  TKZScriptExecutionContext& operator=(const TKZScriptExecutionContext&) = delete;

  TKZScriptManager* GetManager() const { return manager_.As<TKZScriptManager>(); }
  TKZScriptData* GetScript() const { return script_.As<TKZScriptData>(); }
  const TKZScriptOrigin* GetOrigin() const { return origin_; }
  TKZEntity* GetEntity() const;
  TKZEntity* GetOther() const;
  TEObject* GetProgressionEvent() const { return event_.Get(); }
  TKZScriptExecutionContext* GetOuter() const { return outer_; }

 private:
  TERef manager_;
  TERef script_;
  const TKZScriptOrigin* origin_;
  TERef entity_;
  TERef other_;
  TKZScriptExecutionContext* outer_ = nullptr;
  TERef event_;
};

class TKZScriptManager : public TEObject {
  TE_CLASS_INFO(TKZScriptManager, TEObject, 0x4000094)

 public:
  // Lua instructions one outermost run may execute.
  static constexpr int64_t kInstructionBudget = 50000000;
  // Bytes one state may hold.
  static constexpr size_t kMemoryCap = size_t{64} << 20;

  TKZScriptManager() = default;
  // Controls still registered forget this manager; a state still open is
  // closed.
  ~TKZScriptManager() override;

  // Open sets the open flag, Close clears it; script runs happen only while
  // it is set (and, for the runs of Lua code, while the manager has a state).
  virtual void Open();
  virtual void Close();

  // Checks the syntax of the script's source lines (joined, each followed by
  // CR LF) and stores the text as the script's block. 0 on success (also for
  // a script without source lines, whose block is then empty), -1 on a syntax
  // or memory error, whose text ("Script Syntax Error: (name) ...") is added
  // to `errors` when given. Without a state: -1.
  virtual int32_t CompileScript(TKZScriptData* script, TEStringList* errors);
  // Runs a private copy of the script (written to and read back from a memory
  // stream); -1 when the copy cannot be made.
  virtual int32_t ExecuteScriptFromStream(TKZEntity* entity, TKZScriptData* script, uint8_t* result,
                                          TKZEntity* other, const TKZScriptOrigin* origin);
  // Runs the script for the entity (may be null) against the other entity
  // (may be null). -1 without running while the manager is closed; -1 when
  // the script has no source or fails (logged with the stack trace); else 0
  // with `result` (optional) set to the truth of the script's value.
  virtual int32_t ExecuteScript(TKZEntity* entity, TKZScriptData* script, uint8_t* result, TKZEntity* other,
                                const TKZScriptOrigin* origin);
  // Runs a Lua text (origin "Console" when none is given); `result` becomes
  // true only for the boolean true. -1 while closed.
  virtual int32_t ExecuteScriptText(TKZEntity* entity, const char* text, uint8_t* result,
                                    const TKZScriptOrigin* origin);
  // Runs the script of every linked resource script of the trigger in order
  // as private copies, stopping at the first run that does not answer 0 (then
  // -1, `result` kept). `result` (in and out) collects the answers with OR.
  // Origin {kResource, "Global (resource defined)"} when none is given.
  virtual int32_t ExecuteScriptList(TKZResourceScriptTrigger* trigger, TKZEntity* entity, TKZEntity* other,
                                    uint8_t* result, const TKZScriptOrigin* origin);
  // The run a script trigger makes: entity, other entity and progression
  // event from the arguments.
  int32_t ExecuteScriptWithArgs(const TKZScriptTriggerArgs* args, TKZScriptData* script, uint8_t* result,
                                const TKZScriptOrigin* origin);
  // Lets the state collect its garbage (once a tick); nothing without a state.
  virtual void CollectGarbage();

  // Writes the context stack to the debug log at level 4, innermost first.
  void PrintScriptStackTrace();

  // Appends the control to the registered controls (one reference per
  // registration; a control registered twice is listed twice).
  virtual void RegisterControl(TKZScriptControl* control);
  // Removes one registration of the control.
  virtual void UnregisterControl(TKZScriptControl* control);
  TKZScriptControlList& GetControls() { return controls_; }

  bool IsOpen() const { return open_.load(std::memory_order_acquire); }

  // The object the manager serves (the world; not counted).
  void SetOwner(TEObject* owner) { owner_ = owner; }
  TEObject* GetOwner() const { return owner_; }
  // The scripts (TKZScript entities) that trigger links name by entity ID:
  // the current map's script list; not counted. Null: links stay unresolved.
  void SetScriptTable(const TEObjectList* scripts) { scriptTable_ = scripts; }
  const TEObjectList* GetScriptTable() const { return scriptTable_; }

  // Runs of scripts with something to run that an open manager accepted
  // since the manager was made.
  int32_t GetRunCount() const { return runCount_; }

  // The Lua state the runs use; null while none is open.
  lua_State* GetState() const { return state_; }
  // The innermost running context; null when no script runs.
  TKZScriptExecutionContext* GetContext() const { return context_; }
  // The manager a state belongs to (its registry entry); null for a state
  // that no manager made.
  static TKZScriptManager* FromState(lua_State* state);

  // The running-event stack: the numbers of the entity script events being
  // raised, the innermost on top. An event raised from inside another's
  // scripts is pushed above it and popped before control returns.
  void PushEvent(int32_t event) { events_.Add(event); }
  // Removes the top entry; nothing when the stack is empty.
  void PopEvent() { events_.RemoveAt(events_.GetCount() - 1); }
  // What the level-script command "GetEvent" answers: the event on top of
  // the stack, -1 when none is being raised.
  int32_t GetEvent() const { return events_.GetCount() > 0 ? events_.GetAt(events_.GetCount() - 1) : -1; }
  int32_t GetEventDepth() const { return events_.GetCount(); }

 protected:
  void SetOpen(bool open) { open_.store(open, std::memory_order_release); }
  // Makes a state (allocator on the thread's current heap, capped), opens
  // the debug, string, math and table libraries, sets "_TRACEBACK", removes
  // what reaches outside the script (debug.debug, debug.sethook,
  // debug.getregistry), routes math.random to the simulation's generator and
  // enters the manager in the registry. Null when memory runs out.
  lua_State* CreateState();
  static void DestroyState(lua_State* state);
  // The state the runs use (owned by the subclass that opens it).
  void SetState(lua_State* state) { state_ = state; }

 private:
  friend class TKZScriptExecutionContext;

  void CountRun(const TKZScriptData* script);
  int32_t RunCompiledScript(TKZScriptData* script, uint8_t* result);
  int32_t RunScriptText(const char* text, uint8_t* result);
  // Loads the block (refusing precompiled ones) and calls it; the status, and
  // the message of a failure in `message`.
  int32_t LoadAndCall(const char* text, size_t size, TEString& message);

  std::atomic<bool> open_{false};
  TKZScriptExecutionContext* context_ = nullptr;
  lua_State* state_ = nullptr;
  TKZScriptControlList controls_;
  TEObject* owner_ = nullptr;
  const TEObjectList* scriptTable_ = nullptr;
  int32_t runCount_ = 0;
  TEIntList events_;
};

// The engine core's own manager: Open sets the open flag and makes a state of
// its own with the four libraries only; Close closes that state and leaves
// the open flag set. Its runs use no state (they answer -1).
class TKZCoreScriptManager : public TKZScriptManager {
  TE_CLASS_INFO(TKZCoreScriptManager, TKZScriptManager, 0x400006D)

 public:
  TKZCoreScriptManager() = default;
  ~TKZCoreScriptManager() override;

  void Open() override;
  void Close() override;

  bool HasState() const { return ownState_ != nullptr; }

 private:
  lua_State* ownState_ = nullptr;
};

// A world's manager, created by the world when a map is attached, with the
// world as its owner. Every Open builds a fresh state: libraries, registry
// entry, the USERDATA_TYPE_* constants and the engine's 37 script commands;
// every Close discards it.
class TKZWorldScriptManager : public TKZScriptManager {
  TE_CLASS_INFO(TKZWorldScriptManager, TKZScriptManager, 0x400006C)

 public:
  static constexpr int32_t kUserDataTypeString = 1;
  static constexpr int32_t kUserDataTypeBool = 2;
  static constexpr int32_t kUserDataTypeNumber = 3;

  TKZWorldScriptManager() = default;
  ~TKZWorldScriptManager() override;

  void Open() override;
  void Close() override;
  // Garbage collections asked for since the manager was made.
  int32_t GetCollectionCount() const { return collections_; }
  void CollectGarbage() override;

 private:
  int32_t collections_ = 0;
};

// Script-state helpers for the commands and the hosts that fill a state.
void SetScriptNumber(lua_State* state, const char* name, double value);
void SetScriptFunction(lua_State* state, const char* name, int (*function)(lua_State*));

// Registers the world script manager's class.
void RegisterScriptManagerClasses();
