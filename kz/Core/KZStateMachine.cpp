/*
 * Runs a set of owned states of which at most one is current. A change is only recorded when
 * requested and takes effect at the next Update, which exits the old state, enters the new one and
 * then hands it the messages deferred so far. States are looked up by a hash of their name.
 * AddState and Start come first, then ChangeState and a regular Step; without a requested change
 * no state is ever entered.
 */
#include "kz/Core/KZStateMachine.h"

#include <new>

#include "base/Math/EHash.h"
#include "base/Object/EObject.h"
#include "kz/Core/KZCommandRing.h"

uint32_t KZStateNameHash(const char* name) { return Crc32OfString(0xFFFFFFFF, name); }

// ---------------------------------------------------------------------------
// TKZBaseState

bool TKZBaseState::HandleMessage(int32_t, const void*, int32_t) { return false; }

void TKZBaseState::ChangeState(const char* name) {
  if (owner_) owner_->ChangeState(name);
}

// False means nothing was queued: no owner, no ring, or a failed push.
bool TKZBaseState::DeferMessage(int32_t message, const void* data, int32_t length) {
  TKZCommandRing* ring = owner_ ? owner_->GetMessageRing() : nullptr;
  return ring && Succeeded(ring->Push(message, data, length));
}

// ---------------------------------------------------------------------------
// TKZStateMachine

TKZStateMachine::~TKZStateMachine() {
  // Must precede the deletes, since Shutdown still calls into the states.
  if (started_) Shutdown();
  for (int32_t i = 0; i < stateCount_; ++i) delete states_[i];
  stateCount_ = 0;
  if (ring_) {
    ring_->~TKZCommandRing();  // frees the ring's buffers
    ThreadHeapFree(ring_);
    ring_ = nullptr;
  }
  ThreadHeapFree(states_);
  states_ = nullptr;
}

// The machine owns the state only after S_OK; on E_FAIL it stays with the caller.
HRESULT TKZStateMachine::AddState(TKZBaseState* state) {
  if (!state) return E_FAIL;
  for (int32_t i = 0; i < stateCount_; ++i)
    if (states_[i] == state) return E_FAIL;  // owned once, deleted once
  if (stateCount_ == stateCapacity_) {
    const int32_t capacity = TEGrowCapacity(stateCapacity_);
    void* block = ThreadHeapRealloc(states_, static_cast<size_t>(capacity) * sizeof(TKZBaseState*));
    if (!block) return E_FAIL;
    states_ = static_cast<TKZBaseState**>(block);
    stateCapacity_ = capacity;
  }
  states_[stateCount_++] = state;
  return S_OK;
}

bool TKZStateMachine::HandleMessage(int32_t message, const void* data, int32_t length) {
  return current_ ? current_->HandleMessage(message, data, length) : false;
}

void TKZStateMachine::Start() {
  for (int32_t i = 0; i < stateCount_; ++i) states_[i]->SetOwner(this);
  started_ = true;
}

HRESULT TKZStateMachine::CreateMessageRing(int32_t entryCount, int32_t dataBytes, int32_t payloadLimit) {
  if (ring_) return E_FAIL;
  void* block = ThreadHeapAlloc(sizeof(TKZCommandRing));
  if (!block) return E_FAIL;
  TKZCommandRing* ring = new (block) TKZCommandRing;
  // ring_ is set only after SetUp succeeds, so a failed call can be repeated.
  if (Failed(ring->SetUp(entryCount, dataBytes, payloadLimit))) {
    ring->~TKZCommandRing();
    ThreadHeapFree(block);
    return E_FAIL;
  }
  ring_ = ring;
  return S_OK;
}

void TKZStateMachine::ChangeState(const char* name) {
  const uint32_t id = KZStateNameHash(name);
  // With first-wins, a request for B after A leaves A pending; otherwise B replaces it.
  if (pending_ && changePolicy_ == kStateChangeFirstWins) return;
  pending_ = FindState(id);
}

void TKZStateMachine::Update() {
  if (!pending_) return;
  TKZBaseState* previous = current_;
  TKZBaseState* next = pending_;
  // Both fields are updated before Exit and Enter run, so a ChangeState made inside either is kept
  // for the next Update. During Exit, IsCurrentState already matches the new state.
  current_ = next;
  pending_ = nullptr;
  if (previous) {
    previous->Exit(next->GetId());
    next->Enter(previous->GetId());
  } else {
    next->Enter(kKZNoStateId);
  }

  if (!ring_) return;
  // Only what is queued now: a message deferred again during delivery waits
  // for the following change. The payload stays in place until its entry is
  // popped, and pushes never overwrite queued payloads.
  for (int32_t n = ring_->GetCount(); n > 0; --n) {
    int32_t message = 0;
    const uint8_t* data = nullptr;
    int32_t length = 0;
    // The result is ignored: a message the new state does not handle is dropped by Pop.
    if (ring_->Front(&message, &data, &length)) HandleMessage(message, data, length);
    ring_->Pop();
  }
}

void TKZStateMachine::Step(uint32_t word0, uint32_t word1) {
  Update();
  // A state entered just above gets its first Update in this same step.
  if (current_) current_->Update(word0, word1);
}

void TKZStateMachine::Shutdown() {
  if (!started_) return;
  if (current_) current_->Exit(kKZNoStateId);
  // Cleared after Exit, which discards any change requested there.
  pending_ = nullptr;
  current_ = nullptr;
  for (int32_t i = 0; i < stateCount_; ++i) states_[i]->Shutdown();
  started_ = false;
}

bool TKZStateMachine::IsCurrentState(const char* name) const {
  return current_ && current_->GetId() == KZStateNameHash(name);
}

TKZBaseState* TKZStateMachine::FindState(uint32_t id) const {
  for (int32_t i = 0; i < stateCount_; ++i)
    if (states_[i]->GetId() == id) return states_[i];
  return nullptr;
}
