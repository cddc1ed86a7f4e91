#include "base/System/EThread.h"

#include "platform/Thread.h"

namespace {

// Priority 0-4 as the Windows thread priority numbers (lowest -2 ... highest 2).
constexpr int kPlatformPriority[5] = {-2, -1, 0, 1, 2};

TEThread::ThreadCreator gThreadCreator = &plat::CreateThread;

// The thread object whose worker is the calling thread, if any.
thread_local TEThread* tWorkerObject = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// TEThread

TEThread::TEThread() = default;

TEThread::~TEThread() {
  if (tWorkerObject == this) {
    // Destroyed by its own worker (Run or OnFinished dropped the last
    // reference): waiting would wait for ever. The worker is told the object
    // is gone, so it touches nothing of it on its way out, and the handle is
    // let go (the thread ends detached).
    tWorkerObject = nullptr;
    CloseHandle();
    return;
  }
  if (IsRunning()) {
    stopRequested_.store(true, std::memory_order_release);
    while (IsRunning()) plat::SleepMs(0);
  }
  // The worker clears the running flag before OnFinished; wait for it to be
  // done with the object before the memory goes.
  WaitUntilFinished();
  CloseHandle();
}

int32_t TEThread::Run() {
  while (!IsStopRequested()) plat::SleepMs(0);
  return 0;
}

void TEThread::OnFinished() {}

void TEThread::Join() {
  WaitUntilFinished();
  CloseHandle();
}

void TEThread::SetStopFlag() { stopRequested_.store(true, std::memory_order_release); }

void TEThread::CloseHandle() {
  if (handle_ == nullptr) return;
  plat::CloseThread(handle_);
  handle_ = nullptr;
}

void TEThread::Start(int32_t processor) {
  if (IsRunning()) return;
  // A handle left from an earlier run belongs to a thread that has cleared the
  // running flag; make sure it has also left OnFinished before forgetting it.
  WaitUntilFinished();
  CloseHandle();
  running_.store(true, std::memory_order_release);
  handle_ = gThreadCreator(&TEThread::ThreadStartRoutine, this, stackSize_);
  if (handle_ == nullptr) {
    // No worker will ever clear the flag: do it here, or every wait for the
    // thread (the destructor's among them) would spin for ever.
    running_.store(false, std::memory_order_release);
    return;
  }
  plat::SetThreadAffinity(handle_, uint64_t{1} << (static_cast<uint32_t>(processor) & 31));
  if (priority_ != kNormalPriority) SetPriority(priority_);
}

void TEThread::SetPriority(int32_t priority) {
  priority_ = priority;
  if (handle_ != nullptr && priority >= 0 && priority <= 4)
    plat::SetThreadPriority(handle_, kPlatformPriority[priority]);
}

void TEThread::StopAndWait() {
  SetStopFlag();
  WaitUntilFinished();
}

void TEThread::WaitUntilFinished() {
  // A worker that restarts or destroys its own object (from OnFinished) must
  // not wait for itself.
  if (handle_ != nullptr && tWorkerObject != this) plat::WaitThread(handle_, -1);
}

void TEThread::SetThreadCreator(ThreadCreator creator) {
  gThreadCreator = creator ? creator : &plat::CreateThread;
}

void TEThread::SetThreadName(const char* name) { plat::SetCurrentThreadName(name); }

uint32_t TEThread::ThreadStartRoutine(void* argument) {
  auto* thread = static_cast<TEThread*>(argument);
  tWorkerObject = thread;
  thread->threadId_.store(plat::CurrentThreadId(), std::memory_order_release);
  const int32_t result = thread->Run();
  // Run may have released the object's last reference; its destructor then
  // cleared tWorkerObject and nothing of it may be touched.
  if (tWorkerObject == thread) {
    thread->threadId_.store(0, std::memory_order_release);
    thread->running_.store(false, std::memory_order_release);
    thread->OnFinished();
  }
  tWorkerObject = nullptr;
  return static_cast<uint32_t>(result);
}

// ---------------------------------------------------------------------------
// TEShareReadLock

TEShareReadLock::TEShareReadLock() { noReadersEvent_.Set(); }

TEShareReadLock::~TEShareReadLock() {
  // Lets a writer that is still waiting go on.
  noReadersEvent_.Set();
}

void TEShareReadLock::BeginRead() {
  // No writer in: count in, then look again, so that a writer that came in
  // meanwhile either sees this reader or is seen by it (both steps are
  // sequentially consistent, on both sides).
  if (writerDepth_.load() == 0) {
    readerCount_.fetch_add(1);
    if (writerDepth_.load() == 0) return;
    EndRead();
  }
  // Behind a writer: the write lock admits the reader once the writer has
  // left, or at once on the writer's own thread.
  writeLock_.Enter();
  readerCount_.fetch_add(1);
  writeLock_.Leave();
}

void TEShareReadLock::EndRead() {
  if (readerCount_.fetch_sub(1) == 1 && writerDepth_.load() != 0) noReadersEvent_.Set();
}

void TEShareReadLock::BeginWrite() {
  writeLock_.Enter();
  writerDepth_.fetch_add(1);
  // Reset, then look: a last reader that left before the reset is seen by
  // the look, one that leaves after it sets the event.
  while (readerCount_.load() != 0) {
    noReadersEvent_.Reset();
    if (readerCount_.load() == 0) break;
    noReadersEvent_.Wait(-1);
  }
}

void TEShareReadLock::EndWrite() {
  writerDepth_.fetch_sub(1);
  writeLock_.Leave();
}

int32_t TEShareReadLock::GetReaderCount() { return readerCount_.load(); }
