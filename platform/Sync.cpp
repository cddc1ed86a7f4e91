#include "platform/Sync.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>

namespace plat {

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "futex words must be plain 32-bit words");

uint32_t* FutexAddress(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

// Sleeps while *word == expected (or until the timeout, when one is given).
void FutexWait(std::atomic<uint32_t>& word, uint32_t expected, const timespec* timeout = nullptr) {
  syscall(SYS_futex, FutexAddress(word), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>& word, int count) {
  syscall(SYS_futex, FutexAddress(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// A tag unique to each live thread: the address of one of its thread-local bytes.
inline uintptr_t ThreadTag() {
  static thread_local char tag;
  return reinterpret_cast<uintptr_t>(&tag);
}

// Spinning only pays when the holder can run at the same time.
bool SpinningPays() {
  static const bool pays = sysconf(_SC_NPROCESSORS_ONLN) > 1;
  return pays;
}

}  // namespace

// ---------------------------------------------------------------------------
// CriticalSection

void CriticalSection::Enter() {
  const uintptr_t self = ThreadTag();
  // Only this thread ever stores its own tag, so a relaxed read that finds it
  // means the thread holds the section.
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++recursion_;
    return;
  }
  uint32_t expected = 0;
  if (!state_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
    EnterContended();
  owner_.store(self, std::memory_order_relaxed);
  recursion_ = 1;
}

void CriticalSection::EnterContended() {
  if (SpinningPays()) {
    for (uint32_t i = 0; i < spinCount_; ++i) {
      uint32_t state = state_.load(std::memory_order_relaxed);
      if (state == 0 &&
          state_.compare_exchange_weak(state, 1, std::memory_order_acquire, std::memory_order_relaxed))
        return;
      CpuRelax();
    }
  }
  // Sleep. A thread that got in this way leaves the word at 2, so its Leave
  // wakes the next sleeper even when it cannot tell whether one is left.
  while (state_.exchange(2, std::memory_order_acquire) != 0) FutexWait(state_, 2);
}

bool CriticalSection::TryEnter() {
  const uintptr_t self = ThreadTag();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++recursion_;
    return true;
  }
  uint32_t expected = 0;
  if (!state_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
    return false;
  owner_.store(self, std::memory_order_relaxed);
  recursion_ = 1;
  return true;
}

void CriticalSection::Leave() {
  if (--recursion_ != 0) return;
  owner_.store(0, std::memory_order_relaxed);
  if (state_.exchange(0, std::memory_order_release) == 2) FutexWake(state_, 1);
}

// ---------------------------------------------------------------------------
// Event

void Event::Set() {
  // Always a releasing write, even on a signalled event: a waiter that then
  // sees it signalled also sees what the setter wrote before.
  uint32_t word = word_.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = (word & kSignalled) ? word : ((word + kGeneration) | kSignalled) & ~kSleepers;
  } while (!word_.compare_exchange_weak(word, next, std::memory_order_acq_rel, std::memory_order_relaxed));
  if (word & kSleepers) FutexWake(word_, INT_MAX);
}

void Event::Reset() { word_.fetch_and(~kSignalled, std::memory_order_acq_rel); }

bool Event::Wait(int32_t timeoutMs) {
  uint32_t word = word_.load(std::memory_order_acquire);
  if (word & kSignalled) return true;
  if (timeoutMs == 0) return false;
  const uint32_t generation = word / kGeneration;
  // The steady clock: a change of the wall clock neither shortens nor
  // stretches the wait.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    if ((word & kSignalled) || word / kGeneration != generation) return true;
    if (!(word & kSleepers)) {
      // Tell the next Set to wake us; retry with what changed meanwhile.
      if (!word_.compare_exchange_weak(word, word | kSleepers, std::memory_order_acquire,
                                       std::memory_order_acquire))
        continue;
      word |= kSleepers;
    }
    if (timeoutMs < 0) {
      FutexWait(word_, word);
    } else {
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return false;
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      FutexWait(word_, word, &timeout);
    }
    word = word_.load(std::memory_order_acquire);
  }
}

}  // namespace plat
