// Level-script managers: the object that runs scripts for entities with an
// origin that names what raised them, and keeps the script controls
// registered with it. The engine core keeps one manager of its own, opened
// when the core starts and closed when it shuts down; every world creates its
// own world script manager when a map is attached to it.
//
// The Lua state itself arrives with level scripting: until then a run checks
// that the manager is open and that there is a compiled chunk, counts the run
// and answers false.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "kz/Script/KZScriptControl.h"

class TEObjectList;
class TKZEntity;
class TKZResourceScriptTrigger;
class TKZScriptData;

// What raised a script run: its kind and a name that stack traces print.
struct TKZScriptOrigin {
  static constexpr int32_t kUndefined = 0;
  static constexpr int32_t kResource = 1;  // a resource's script for a named event
  static constexpr int32_t kMap = 2;       // a map script, or a named engine script
  static constexpr int32_t kGame = 3;      // the frozen world's pending script, game code
  static constexpr int32_t kConsole = 4;

  int32_t kind = kUndefined;
  const char* name = nullptr;
  int32_t words[2] = {0, 0};
};

class TKZScriptManager : public TEObject {
  TE_CLASS_INFO(TKZScriptManager, TEObject, 0x4000094)

 public:
  TKZScriptManager() = default;
  // Controls still registered forget this manager.
  ~TKZScriptManager() override;

  // Open sets the open flag, Close clears it; script runs happen only while
  // it is set.
  virtual void Open();
  virtual void Close();

  // Runs the script for the entity (may be null) against the other entity
  // (may be null). -1 without running while the manager is closed, and for a
  // script without a compiled chunk; else 0 with `result` (optional) set to
  // the script's answer.
  virtual int32_t ExecuteScript(TKZEntity* entity, TKZScriptData* script, uint8_t* result, TKZEntity* other,
                                const TKZScriptOrigin* origin);
  // Runs the script of every linked resource script of the trigger in order,
  // stopping at the first run that does not answer 0 (that run's result is
  // returned and `result` kept). `result` (in and out) collects the answers
  // with OR. Origin {kResource, "Global (resource defined)"} when none is
  // given.
  virtual int32_t ExecuteScriptList(TKZResourceScriptTrigger* trigger, TKZEntity* entity, TKZEntity* other,
                                    uint8_t* result, const TKZScriptOrigin* origin);
  // Asks the script state to collect its garbage now (once a tick); nothing
  // without a state.
  virtual void CollectGarbage();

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

  // Scripts that ExecuteScript accepted since the manager was made.
  int32_t GetRunCount() const { return runCount_; }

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

 private:
  std::atomic<bool> open_{false};
  TKZScriptControlList controls_;
  TEObject* owner_ = nullptr;
  const TEObjectList* scriptTable_ = nullptr;
  int32_t runCount_ = 0;
  TEIntList events_;
};

// The engine core's own manager. Close releases its script state and leaves
// the open flag set.
class TKZCoreScriptManager : public TKZScriptManager {
  TE_CLASS_INFO(TKZCoreScriptManager, TKZScriptManager, 0x400006D)

 public:
  TKZCoreScriptManager() = default;
  ~TKZCoreScriptManager() override = default;

  void Open() override;
  void Close() override;

  bool HasState() const { return hasState_; }

 private:
  bool hasState_ = false;
};

// A world's manager, created by the world when a map is attached, with the
// world as its owner. Open opens the level-script state (and registers the
// engine's script commands), Close closes it; the game's world script manager
// derives from it.
class TKZWorldScriptManager : public TKZScriptManager {
  TE_CLASS_INFO(TKZWorldScriptManager, TKZScriptManager, 0x400006C)

 public:
  TKZWorldScriptManager() = default;
  ~TKZWorldScriptManager() override = default;

  void Open() override;
  void Close() override;
  // Garbage collections asked for since the manager was made.
  int32_t GetCollectionCount() const { return collections_; }
  void CollectGarbage() override;

 private:
  int32_t collections_ = 0;
};

// Registers the world script manager's class.
void RegisterScriptManagerClasses();
