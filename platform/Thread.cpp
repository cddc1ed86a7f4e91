#include "platform/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>

namespace plat {
namespace {

// State shared by the handle and the running thread, so that a handle closed
// while the thread still runs leaves the thread nothing dangling to write to.
struct ThreadState {
  ThreadEntry entry = nullptr;
  void* argument = nullptr;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;  // set by the thread after entry returned
  uint32_t exitCode = 0;
  uint64_t affinity = 0;
  int priority = 0;
};

// The state of the calling thread when it was started by CreateThread.
thread_local ThreadState* tCurrentState = nullptr;
// Recorded affinity of threads not started by CreateThread (the main thread).
thread_local bool tOwnAffinitySet = false;
thread_local uint64_t tOwnAffinity = 0;

uint64_t ReadProcessMask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  uint64_t mask = 0;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    for (int cpu = 0; cpu < 64; ++cpu) {
      if (CPU_ISSET(cpu, &set)) mask |= uint64_t{1} << cpu;
    }
  }
  if (mask == 0) {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (count < 1) count = 1;
    mask = count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
  }
  return mask;
}

// The process mask is read once, before main can pin its own thread: later
// reads through sched_getaffinity would give the calling thread's pinning.
uint64_t RealProcessMask() {
  static const uint64_t mask = ReadProcessMask();
  return mask;
}
[[maybe_unused]] const uint64_t gProcessMaskAtStart = RealProcessMask();

std::atomic<uint64_t> gFakeProcessMask{0};

// Processors of `mask` that exist for this process (and for the fake machine
// when a test installed one).
uint64_t ExistingProcessors(uint64_t mask) {
  uint64_t existing = RealProcessMask();
  const uint64_t fake = gFakeProcessMask.load(std::memory_order_relaxed);
  if (fake != 0) existing &= fake;
  return mask & existing;
}

void ApplyAffinity(pthread_t thread, uint64_t mask) {
  const uint64_t apply = ExistingProcessors(mask);
  if (apply == 0) return;  // names no processor that exists: recorded only
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = 0; cpu < 64; ++cpu) {
    if (apply & (uint64_t{1} << cpu)) CPU_SET(cpu, &set);
  }
  pthread_setaffinity_np(thread, sizeof(set), &set);
}

// Cuts a name to the 15 bytes Linux keeps, never inside a UTF-8 sequence.
void CutName(const char* name, char (&out)[16]) {
  size_t length = std::strlen(name);
  if (length > 15) {
    length = 15;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(out, name, length);
  out[length] = '\0';
}

size_t RoundedStackSize(uint32_t requested) {
  long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) page = 4096;
  long minimum = sysconf(_SC_THREAD_STACK_MIN);
  if (minimum <= 0) minimum = PTHREAD_STACK_MIN;
  size_t size = requested < static_cast<size_t>(minimum) ? static_cast<size_t>(minimum) : requested;
  const size_t pageSize = static_cast<size_t>(page);
  return (size + pageSize - 1) / pageSize * pageSize;
}

void* ThreadTrampoline(void* raw) {
  std::shared_ptr<ThreadState> state = std::move(*static_cast<std::shared_ptr<ThreadState>*>(raw));
  delete static_cast<std::shared_ptr<ThreadState>*>(raw);
  tCurrentState = state.get();
  const uint32_t code = state->entry(state->argument);
  tCurrentState = nullptr;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->exitCode = code;
    state->done = true;
    state->ended.notify_all();
  }
  return nullptr;
}

}  // namespace

struct ThreadHandle {
  pthread_t thread;
  std::shared_ptr<ThreadState> state;
};

ThreadHandle* CreateThread(ThreadEntry entry, void* argument, uint32_t stackSize) {
  if (entry == nullptr) return nullptr;
  auto state = std::make_shared<ThreadState>();
  state->entry = entry;
  state->argument = argument;
  state->affinity = GetProcessAffinityMask();

  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return nullptr;
  if (stackSize != 0 && pthread_attr_setstacksize(&attr, RoundedStackSize(stackSize)) != 0) {
    // A size pthreads refuses falls back to the default stack.
    pthread_attr_destroy(&attr);
    if (pthread_attr_init(&attr) != 0) return nullptr;
  }
  auto* handle = new (std::nothrow) ThreadHandle{};
  auto* passed = new (std::nothrow) std::shared_ptr<ThreadState>(state);
  if (handle == nullptr || passed == nullptr ||
      pthread_create(&handle->thread, &attr, ThreadTrampoline, passed) != 0) {
    pthread_attr_destroy(&attr);
    delete passed;
    delete handle;
    return nullptr;
  }
  pthread_attr_destroy(&attr);
  handle->state = std::move(state);
  return handle;
}

bool WaitThread(ThreadHandle* thread, int32_t timeoutMs) {
  if (thread == nullptr) return false;
  ThreadState& state = *thread->state;
  std::unique_lock<std::mutex> lock(state.mutex);
  if (timeoutMs < 0) {
    state.ended.wait(lock, [&] { return state.done; });
    return true;
  }
  return state.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state.done; });
}

uint32_t ThreadExitCode(ThreadHandle* thread) {
  if (thread == nullptr) return 0;
  std::lock_guard<std::mutex> lock(thread->state->mutex);
  return thread->state->done ? thread->state->exitCode : 0;
}

void CloseThread(ThreadHandle* thread) {
  if (thread == nullptr) return;
  bool done;
  {
    std::lock_guard<std::mutex> lock(thread->state->mutex);
    done = thread->state->done;
  }
  // An ended thread is only returning from its trampoline: join it so that
  // nothing of it outlives the handle. A running one goes on detached.
  if (done) {
    pthread_join(thread->thread, nullptr);
  } else {
    pthread_detach(thread->thread);
  }
  delete thread;
}

uint64_t SetThreadAffinity(ThreadHandle* thread, uint64_t mask) {
  if (thread == nullptr) return 0;
  ThreadState& state = *thread->state;
  std::lock_guard<std::mutex> lock(state.mutex);
  const uint64_t previous = state.affinity;
  state.affinity = mask;
  // Holding the lock keeps an undone thread alive while it is changed: an
  // exited thread's id may already be gone (or reused).
  if (!state.done) ApplyAffinity(thread->thread, mask);
  return previous;
}

uint64_t GetThreadAffinity(ThreadHandle* thread) {
  if (thread == nullptr) return 0;
  std::lock_guard<std::mutex> lock(thread->state->mutex);
  return thread->state->affinity;
}

uint64_t SetCurrentThreadAffinity(uint64_t mask) {
  uint64_t previous;
  if (ThreadState* state = tCurrentState) {
    std::lock_guard<std::mutex> lock(state->mutex);
    previous = state->affinity;
    state->affinity = mask;
  } else {
    previous = tOwnAffinitySet ? tOwnAffinity : GetProcessAffinityMask();
    tOwnAffinity = mask;
    tOwnAffinitySet = true;
  }
  ApplyAffinity(pthread_self(), mask);
  return previous;
}

void SetThreadPriority(ThreadHandle* thread, int priority) {
  if (thread == nullptr) return;
  std::lock_guard<std::mutex> lock(thread->state->mutex);
  thread->state->priority = priority;
}

int GetThreadPriority(ThreadHandle* thread) {
  if (thread == nullptr) return 0;
  std::lock_guard<std::mutex> lock(thread->state->mutex);
  return thread->state->priority;
}

void SetThreadName(ThreadHandle* thread, const char* name) {
  if (thread == nullptr || name == nullptr) return;
  char cut[16];
  CutName(name, cut);
  std::lock_guard<std::mutex> lock(thread->state->mutex);
  if (!thread->state->done) pthread_setname_np(thread->thread, cut);
}

void SetCurrentThreadName(const char* name) {
  if (name == nullptr) return;
  char cut[16];
  CutName(name, cut);
  pthread_setname_np(pthread_self(), cut);
}

uint64_t GetProcessAffinityMask() {
  const uint64_t fake = gFakeProcessMask.load(std::memory_order_relaxed);
  return fake != 0 ? fake : RealProcessMask();
}

void SetFakeProcessAffinityMask(uint64_t mask) { gFakeProcessMask.store(mask, std::memory_order_relaxed); }

uint32_t CurrentThreadId() { return static_cast<uint32_t>(gettid()); }

void SleepMs(uint32_t milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  timespec request{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  timespec remaining{};
  while (nanosleep(&request, &remaining) != 0 && errno == EINTR) request = remaining;
}

}  // namespace plat
