#include "platform/Sync.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace plat {

struct CriticalSection::Impl {
  std::recursive_mutex mutex;
};

CriticalSection::CriticalSection() : impl_(std::make_unique<Impl>()) {}
CriticalSection::~CriticalSection() = default;

void CriticalSection::Enter() { impl_->mutex.lock(); }
bool CriticalSection::TryEnter() { return impl_->mutex.try_lock(); }
void CriticalSection::Leave() { impl_->mutex.unlock(); }

struct Event::Impl {
  std::mutex mutex;
  std::condition_variable signalled;
  std::atomic<bool> set{false};
  // Counts Set calls that found the event clear. A waiter released by a Set
  // stays released even when a Reset follows before it wakes, as every thread
  // waiting on a signalled manual-reset event is released.
  uint64_t generation = 0;
};

Event::Event(bool initiallySet) : impl_(std::make_unique<Impl>()) { impl_->set.store(initiallySet); }
Event::~Event() = default;

void Event::Set() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (!impl_->set.load(std::memory_order_relaxed)) ++impl_->generation;
  impl_->set.store(true);
  // Notified under the lock: a waiter that wakes and destroys the event cannot
  // do so before this call has finished with it.
  impl_->signalled.notify_all();
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->set.store(false);
}

bool Event::IsSet() const { return impl_->set.load(); }

bool Event::Wait(int32_t timeoutMs) {
  if (timeoutMs == 0) return impl_->set.load();
  std::unique_lock<std::mutex> lock(impl_->mutex);
  const uint64_t start = impl_->generation;
  auto isSet = [this, start] { return impl_->set.load(std::memory_order_relaxed) || impl_->generation != start; };
  if (timeoutMs < 0) {
    impl_->signalled.wait(lock, isSet);
    return true;
  }
  // wait_for measures on the steady clock, so a change of the wall clock
  // neither shortens nor stretches the wait.
  return impl_->signalled.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet);
}

}  // namespace plat
