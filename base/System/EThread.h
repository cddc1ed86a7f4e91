// Worker threads, critical sections, manual-reset events and the shared-read
// lock that guards data one thread changes while others read it.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "platform/Sync.h"
#include "platform/Thread.h"

// A worker: derived classes override Run (the thread body), which polls the
// stop flag. Start pins the thread to one processor.
//
// Destroying a running thread sets the stop flag and waits until the worker has
// finished (Run and OnFinished returned). A derived class whose Run or
// OnFinished touches its own members must call StopAndWait in its own
// destructor: by the time the base destructor runs those members are gone.
// A thread object may also be destroyed by its own worker (its Run or
// OnFinished drops the last reference): nothing then waits, the worker ends
// on its own and OnFinished is not called after a Run that destroyed it.
class TEThread : public TEObject {
  TE_CLASS_INFO(TEThread, TEObject, 0x400024)

 public:
  // Priorities 0-4 map to the lowest ... highest thread priority; 2 is normal.
  static constexpr int32_t kNormalPriority = 2;

  TEThread();
  ~TEThread() override;
  TEThread(const TEThread&) = delete;
  TEThread& operator=(const TEThread&) = delete;

  // The thread body; its result is the thread's exit code. The base waits until
  // the stop flag is set and returns 0.
  virtual int32_t Run();
  // Called on the worker after Run has returned and the running flag is clear.
  virtual void OnFinished();
  // Asks Run to return; derived classes may also wake the worker here.
  virtual void SetStopFlag();

  // Starts the thread pinned to processor (processor & 31); does nothing while
  // the running flag is set. A thread that cannot be created leaves the object
  // not running and without a handle. The stop flag is left as it is.
  void Start(int32_t processor);
  // Stores the priority and, for 0-4 on a started thread, applies it.
  void SetPriority(int32_t priority);
  void SetStackSize(uint32_t bytes) { stackSize_ = bytes; }

  // SetStopFlag, then waits until the worker has finished.
  void StopAndWait();
  // Waits until the worker of the last Start has finished (Run and OnFinished
  // returned); returns at once when no thread was started.
  void WaitUntilFinished();
  // Waits as WaitUntilFinished, then joins the worker and lets its handle go.
  void Join();

  bool IsRunning() const { return running_.load(std::memory_order_acquire); }
  bool IsStopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
  // The worker's id while Run executes, 0 otherwise.
  uint32_t GetThreadId() const { return threadId_.load(std::memory_order_acquire); }
  int32_t GetPriority() const { return priority_; }
  uint32_t GetStackSize() const { return stackSize_; }
  plat::ThreadHandle* GetHandle() const { return handle_; }

  // The function Start creates threads with; tests install one that fails.
  // Null restores plat::CreateThread.
  using ThreadCreator = plat::ThreadHandle* (*)(plat::ThreadEntry entry, void* argument, uint32_t stackSize);
  static void SetThreadCreator(ThreadCreator creator);

  // Names the calling thread for debuggers.
  static void SetThreadName(const char* name);
  // Entry of every worker: Run, then clear the id and the running flag, then
  // OnFinished; returns Run's result.
  static uint32_t ThreadStartRoutine(void* thread);

 protected:
  // Lets a derived Run clear the stop flag before it loops again.
  void ClearStopFlag() { stopRequested_.store(false, std::memory_order_release); }

 private:
  void CloseHandle();

  plat::ThreadHandle* handle_ = nullptr;
  std::atomic<uint32_t> threadId_{0};
  // Written by one thread and polled by another: atomics, so that every poll
  // sees the latest value and the hand-over is ordered.
  std::atomic<bool> running_{false};
  std::atomic<bool> stopRequested_{false};
  int32_t priority_ = kNormalPriority;
  uint32_t stackSize_ = 0;  // 0: the system default
};

// A re-entrant lock.
class TECriticalSection : public TEObject {
  TE_CLASS_INFO(TECriticalSection, TEObject, 0x40002A)

 public:
  TECriticalSection() = default;
  TECriticalSection(const TECriticalSection&) = delete;
  TECriticalSection& operator=(const TECriticalSection&) = delete;

  void Enter() { section_.Enter(); }
  bool TryEnter() { return section_.TryEnter(); }
  void Leave() { section_.Leave(); }
  plat::CriticalSection& Get() { return section_; }

 private:
  plat::CriticalSection section_;
};

// Holds a critical section for the lifetime of the guard.
class TECriticalSectionGuard {
 public:
  explicit TECriticalSectionGuard(TECriticalSection& section) : section_(section) { section_.Enter(); }
  ~TECriticalSectionGuard() { section_.Leave(); }
  TECriticalSectionGuard(const TECriticalSectionGuard&) = delete;
  TECriticalSectionGuard& operator=(const TECriticalSectionGuard&) = delete;

 private:
  TECriticalSection& section_;
};

// A manual-reset event, not signalled after construction.
class TEThreadEvent : public TEObject {
  TE_CLASS_INFO(TEThreadEvent, TEObject, 0x40002B)

 public:
  TEThreadEvent() = default;
  TEThreadEvent(const TEThreadEvent&) = delete;
  TEThreadEvent& operator=(const TEThreadEvent&) = delete;

  void Set() { event_.Set(); }
  void Reset() { event_.Reset(); }
  // timeoutMs < 0 waits for ever; true when signalled.
  bool Wait(int32_t timeoutMs = -1) { return event_.Wait(timeoutMs); }
  bool IsSignalled() const { return event_.IsSet(); }
  plat::Event& Get() { return event_; }

 private:
  plat::Event event_{false};
};

// An owning list of thread events.
class TEThreadEventList : public TEObjectList {
  TE_CLASS_INFO(TEThreadEventList, TEObjectList, 0x40002C)

 public:
  // The item as an event; null when absent or of another kind.
  TEThreadEvent* GetEvent(int32_t index) const {
    TEObject* item = GetItem(index);
    return item && item->IsKindOf(TEThreadEvent::kClassId) ? static_cast<TEThreadEvent*>(item) : nullptr;
  }
};

// Any number of readers at once; a writer waits until the last counted reader
// has left and keeps new readers out while it writes (they queue on the write
// lock). Readers that keep overlapping can hold a writer off. A reader that
// meets no writer takes two atomic steps and no lock; the writing thread may
// read inside its own write.
class TEShareReadLock : public TEObject {
  TE_CLASS_INFO(TEShareReadLock, TEObject, 1)

 public:
  TEShareReadLock();
  ~TEShareReadLock() override;
  TEShareReadLock(const TEShareReadLock&) = delete;
  TEShareReadLock& operator=(const TEShareReadLock&) = delete;

  void BeginRead();
  void EndRead();
  void BeginWrite();
  void EndWrite();

  int32_t GetReaderCount();
  TEObjectList& GetObjectList() { return objects_; }

 private:
  TECriticalSection writeLock_;
  std::atomic<int32_t> readerCount_{0};
  std::atomic<int32_t> writerDepth_{0};  // above 0 while a writer holds the write lock
  TEThreadEvent spareEvent_;
  TEThreadEvent noReadersEvent_;  // set by the reader that leaves last while a writer waits
  TEObjectList objects_;
};
