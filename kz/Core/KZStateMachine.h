// The engine's small state machine: the screen, game, play and network-play
// states and the per-entity state sets all run on it.
//
// A state is named by the CRC-32 of its name (case-sensitive). A state asks
// for a change by name; the change happens on the machine's next Update, and
// the state that asked stays current until then. A state that does not want
// to handle a message in its own state can defer it into the machine's
// message ring; deferred messages reach the next state entered, after its
// Enter.
//
// A machine belongs to one thread and has no lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/Memory/EHeap.h"
#include "base/System/ETypes.h"

struct TKZCommandRing;
class TKZStateMachine;

// The id passed to Enter when there was no previous state and to Exit at
// shut-down.
constexpr uint32_t kKZNoStateId = 0xFFFFFFFF;

// The id of a state name: CRC-32 of its bytes.
uint32_t KZStateNameHash(const char* name);

// Policies of TKZStateMachine::SetChangePolicy.
constexpr int32_t kStateChangeLastWins = 0;
constexpr int32_t kStateChangeLastWinsToo = 1;  // behaves as 0
constexpr int32_t kStateChangeFirstWins = 2;    // the first request before an update stands

class TKZBaseState {
 public:
  // Every concrete state passes its fixed name.
  explicit TKZBaseState(const char* name) : owner_(nullptr), id_(KZStateNameHash(name)) {}
  virtual ~TKZBaseState() = default;
  TKZBaseState(const TKZBaseState&) = delete;
  TKZBaseState& operator=(const TKZBaseState&) = delete;

  virtual void SetOwner(TKZStateMachine* machine) { owner_ = machine; }
  // Called on every state when the machine shuts down.
  virtual void Shutdown() {}
  // previousId: kKZNoStateId when no state was current.
  virtual void Enter(uint32_t previousId) { (void)previousId; }
  // The two words the owning loop passes through (its elapsed time, split in
  // two, or zeros).
  virtual void Update(uint32_t word0, uint32_t word1) = 0;
  // nextId: kKZNoStateId at shut-down.
  virtual void Exit(uint32_t nextId) { (void)nextId; }
  // True when the state handled the message.
  virtual bool HandleMessage(int32_t message, const void* data, int32_t length);

  // Asks the owning machine to change to the state named so at its next
  // update (see TKZStateMachine::ChangeState). Nothing while the state has no
  // owner (the machine was not started).
  void ChangeState(const char* name);
  // Queues the message unchanged for the next state entered; true when it
  // was queued. False without an owner, a message ring, or room in it.
  bool DeferMessage(int32_t message, const void* data, int32_t length);

  uint32_t GetId() const { return id_; }
  TKZStateMachine* GetOwner() const { return owner_; }

  static void* operator new(size_t size) noexcept { return ThreadHeapAlloc(size); }
  static void operator delete(void* block) { ThreadHeapFree(block); }

 protected:
  TKZStateMachine* owner_;
  uint32_t id_;
};

class TKZStateMachine {
 public:
  TKZStateMachine() = default;
  // Shuts down when still started, deletes every state and frees the ring.
  virtual ~TKZStateMachine();
  TKZStateMachine(const TKZStateMachine&) = delete;
  TKZStateMachine& operator=(const TKZStateMachine&) = delete;

  // Appends the state; the machine then owns it. E_FAIL (the caller keeps the
  // state) for null, a state already added, or when the array cannot grow.
  virtual HRESULT AddState(TKZBaseState* state);
  // Hands the message to the current state; false without one.
  virtual bool HandleMessage(int32_t message, const void* data, int32_t length);

  // Gives every state its owner, then marks the machine started.
  void Start();
  // The deferred-message ring (from the thread's heap). E_FAIL when the
  // machine has one already or the ring cannot be set up.
  HRESULT CreateMessageRing(int32_t entryCount, int32_t dataBytes, int32_t payloadLimit);
  // Under policies 0 and 1 the pending state becomes the state of that name,
  // replacing an earlier request (a name no state bears cancels it); under
  // policy 2 a pending request stands.
  void ChangeState(const char* name);
  // Performs a pending change: Exit on the old state, Enter on the new one,
  // then delivers the deferred messages queued at that moment, oldest first.
  // Nothing at all when no change is pending.
  void Update();
  // Update, then the current state's Update with the two words.
  void Step(uint32_t word0, uint32_t word1);
  // Exit(kKZNoStateId) on the current state, then Shutdown on every state; the
  // states stay. Nothing unless started.
  void Shutdown();

  // Forgets the current and the pending state (the caller has ended the
  // current one); deferred messages stay.
  void ClearStates() {
    current_ = nullptr;
    pending_ = nullptr;
  }
  // False without a current state.
  bool IsCurrentState(const char* name) const;
  // The first state with that id, or null.
  TKZBaseState* FindState(uint32_t id) const;

  void SetChangePolicy(int32_t policy) { changePolicy_ = policy; }
  int32_t GetChangePolicy() const { return changePolicy_; }
  TKZBaseState* GetCurrentState() const { return current_; }
  TKZBaseState* GetPendingState() const { return pending_; }
  bool HasPendingChange() const { return pending_ != nullptr; }
  bool IsStarted() const { return started_; }
  int32_t GetStateCount() const { return stateCount_; }
  TKZBaseState* GetState(int32_t index) const {
    return index >= 0 && index < stateCount_ ? states_[index] : nullptr;
  }
  // Null until CreateMessageRing.
  TKZCommandRing* GetMessageRing() const { return ring_; }

  static void* operator new(size_t size) noexcept { return ThreadHeapAlloc(size); }
  static void operator delete(void* block) { ThreadHeapFree(block); }

 private:
  TKZBaseState** states_ = nullptr;
  int32_t stateCount_ = 0;
  int32_t stateCapacity_ = 0;
  TKZBaseState* current_ = nullptr;
  TKZBaseState* pending_ = nullptr;
  bool started_ = false;
  int32_t changePolicy_ = kStateChangeLastWins;
  TKZCommandRing* ring_ = nullptr;
};
