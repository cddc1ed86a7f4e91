// Locks and events: re-entrant critical sections and manual-reset events.
//
// Both live in one futex word each and take no system call unless a thread
// has to sleep or be woken. A critical section spins for a while before it
// sleeps, so the short holds of the rings and heaps are passed over without
// leaving user space.
#pragma once
#include <atomic>
#include <cstdint>

namespace plat {

class CriticalSection {
 public:
  // Spins before a contended Enter sleeps. Ignored on one processor.
  static constexpr uint32_t kDefaultSpinCount = 4000;

  CriticalSection() = default;
  ~CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void Enter();
  bool TryEnter();
  void Leave();
  void SetSpinCount(uint32_t spins) { spinCount_ = spins; }
  uint32_t GetSpinCount() const { return spinCount_; }

 private:
  void EnterContended();

  std::atomic<uint32_t> state_{0};     // 0 free, 1 held, 2 held with sleepers
  std::atomic<uintptr_t> owner_{0};    // tag of the owning thread, 0 when free
  uint32_t recursion_ = 0;             // the owner's count of Enter calls
  uint32_t spinCount_ = kDefaultSpinCount;
};

// Manual-reset event: stays signalled until Reset.
class Event {
 public:
  explicit Event(bool initiallySet = false) : word_(initiallySet ? kSignalled : 0u) {}
  ~Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void Set();
  void Reset();
  bool IsSet() const { return (word_.load(std::memory_order_acquire) & kSignalled) != 0; }
  // Waits until signalled; timeoutMs < 0 waits for ever. True when signalled.
  bool Wait(int32_t timeoutMs = -1);

 private:
  static constexpr uint32_t kSignalled = 1;
  static constexpr uint32_t kSleepers = 2;
  static constexpr uint32_t kGeneration = 4;  // unit of the count of Set calls
  // Bit 0: signalled; bit 1: a thread sleeps on the word; the bits above count
  // the Set calls that found the event clear. A waiter that saw the count move
  // was released, even when a Reset followed before it woke.
  std::atomic<uint32_t> word_;
};

}  // namespace plat
