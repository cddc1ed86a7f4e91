#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/System/EThread.h"
#include "platform/Thread.h"

namespace {

TEST(ThreadObjects, ClassAnswersAndDefaults) {
  TEThread thread;
  TECriticalSection section;
  TEThreadEvent event;
  TEShareReadLock lock;
  struct Case {
    TEObject* object;
    uint32_t id;
    const char* name;
    const char* otherCase;
  };
  const Case cases[] = {
      {&thread, 0x400024, "TEThread", "tethread"},
      {&section, 0x40002A, "TECriticalSection", "TECRITICALSECTION"},
      {&event, 0x40002B, "TEThreadEvent", "tethreadevent"},
      {&lock, 1, "TEShareReadLock", "teSHAREreadlock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.object->GetClassId(), c.id);
    EXPECT_STREQ(c.object->GetClassName(), c.name);
    EXPECT_TRUE(c.object->IsKindOfName(c.otherCase));
    EXPECT_TRUE(c.object->IsKindOfName("TEObject"));
    EXPECT_FALSE(c.object->IsKindOfName("TEObjectList"));
    EXPECT_TRUE(c.object->IsKindOf(TEObject::kClassId));
    EXPECT_TRUE(c.object->IsKindOf(c.id));
    EXPECT_EQ(c.object->GetRefCount(), 1);
  }
  EXPECT_EQ(thread.GetHandle(), nullptr);
  EXPECT_EQ(thread.GetThreadId(), 0u);
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_FALSE(thread.IsStopRequested());
  EXPECT_EQ(thread.GetPriority(), 2);
  EXPECT_EQ(thread.GetStackSize(), 0u);
  // Out of range, or without a handle: stored only.
  thread.SetPriority(7);
  EXPECT_EQ(thread.GetPriority(), 7);
}

TEST(ThreadObjects, EventIsManualReset) {
  TEThreadEvent event;
  EXPECT_FALSE(event.IsSignalled());
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  EXPECT_TRUE(event.IsSignalled());
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(-1));
  EXPECT_TRUE(event.IsSignalled());  // waiting does not reset it
  event.Reset();
  EXPECT_FALSE(event.IsSignalled());
}

TEST(ThreadObjects, FreshShareReadLockAdmitsWriterAtOnce) {
  TEShareReadLock lock;
  lock.BeginWrite();
  lock.EndWrite();
  // A reader alone, then a writer after it has left.
  lock.BeginRead();
  lock.BeginRead();
  EXPECT_EQ(lock.GetReaderCount(), 2);
  lock.EndRead();
  lock.EndRead();
  EXPECT_EQ(lock.GetReaderCount(), 0);
  lock.BeginWrite();
  lock.EndWrite();
}

// A worker whose Run returns at once; records where its operations ran.
class QuickThread : public TEThread {
 public:
  ~QuickThread() override { StopAndWait(); }
  int32_t Run() override {
    runThread = plat::CurrentThreadId();
    idDuringRun = GetThreadId();
    return 5;
  }
  void OnFinished() override {
    finishedThread = plat::CurrentThreadId();
    runningInOnFinished = IsRunning();
    idInOnFinished = GetThreadId();
    finished.Set();
  }

  uint32_t runThread = 0;
  uint32_t idDuringRun = 0;
  uint32_t finishedThread = 0;
  bool runningInOnFinished = true;
  uint32_t idInOnFinished = 1;
  TEThreadEvent finished;
};

TEST(ThreadedThread, RunReturningAtOnceClearsRunningAndFinishesOnWorker) {
  QuickThread thread;
  thread.Start(0);
  ASSERT_NE(thread.GetHandle(), nullptr);
  ASSERT_TRUE(thread.finished.Wait(5000));
  thread.WaitUntilFinished();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.GetThreadId(), 0u);
  EXPECT_NE(thread.runThread, plat::CurrentThreadId());
  EXPECT_EQ(thread.finishedThread, thread.runThread);
  EXPECT_EQ(thread.idDuringRun, thread.runThread);
  EXPECT_FALSE(thread.runningInOnFinished);
  EXPECT_EQ(thread.idInOnFinished, 0u);
  EXPECT_EQ(plat::ThreadExitCode(thread.GetHandle()), 5u);

  // It may be started again; the old handle is replaced.
  thread.finished.Reset();
  thread.runThread = 0;
  thread.Start(1);
  ASSERT_TRUE(thread.finished.Wait(5000));
  thread.WaitUntilFinished();
  EXPECT_NE(thread.runThread, 0u);
  EXPECT_FALSE(thread.IsRunning());
}

// Handed to its worker with its only reference, which the worker drops in Run
// or in OnFinished. What it reports lives outside it: the count goes up once
// every destructor has returned and the memory is given back.
std::atomic<int> g_selfReleased{0};
plat::Event g_selfReleaseGo{false};

class SelfReleasingThread : public TEThread {
 public:
  explicit SelfReleasingThread(bool inRun) : inRun_(inRun) {}
  ~SelfReleasingThread() override { StopAndWait(); }
  static void* operator new(size_t size) { return TEObject::operator new(size); }
  static void operator delete(void* block) {
    TEObject::operator delete(block);
    g_selfReleased.fetch_add(1);
  }
  int32_t Run() override {
    g_selfReleaseGo.Wait(-1);  // Start has returned
    if (inRun_) Release();
    return 0;
  }
  void OnFinished() override {
    if (!inRun_) Release();
  }

 private:
  const bool inRun_;
};

TEST(ThreadedThread, AThreadReleasedByItsOwnWorkerEndsWithoutWaitingForItself) {
  for (bool inRun : {true, false}) {
    SCOPED_TRACE(inRun ? "released in Run" : "released in OnFinished");
    g_selfReleaseGo.Reset();
    const int before = g_selfReleased.load();
    (new SelfReleasingThread(inRun))->Start(0);
    g_selfReleaseGo.Set();
    for (int i = 0; i < 5000 && g_selfReleased.load() == before; ++i) plat::SleepMs(1);
    EXPECT_EQ(g_selfReleased.load(), before + 1);
  }
}

TEST(ThreadedThread, DestroyingRunningBaseThreadStopsIt) {
  auto* thread = new TEThread;
  thread->Start(0);
  EXPECT_TRUE(thread->IsRunning());
  // Start on a running thread is refused rather than starting a second worker.
  plat::ThreadHandle* handle = thread->GetHandle();
  thread->Start(0);
  EXPECT_EQ(thread->GetHandle(), handle);
  thread->Release();  // sets the stop flag and waits for the base Run to return
}

TEST(ThreadedThread, StopAndWaitEndsBaseRunWithZero) {
  TEThread thread;
  thread.Start(0);
  thread.StopAndWait();
  EXPECT_TRUE(thread.IsStopRequested());
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(plat::ThreadExitCode(thread.GetHandle()), 0u);
}

TEST(ThreadedThread, StartPinsToProcessorModulo32AndAppliesPriority) {
  struct Case {
    int32_t processor;
    uint64_t mask;
  };
  const Case cases[] = {{0, 1}, {1, 2}, {33, 2}, {31, uint64_t{1} << 31}, {64, 1}, {-1, uint64_t{1} << 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processor);
    TEThread thread;
    thread.Start(c.processor);
    ASSERT_NE(thread.GetHandle(), nullptr);
    EXPECT_EQ(plat::GetThreadAffinity(thread.GetHandle()), c.mask);
    thread.StopAndWait();
  }

  // Priority 2 is left alone at start; others are applied as 0-4 -> -2..2.
  TEThread normal;
  normal.Start(0);
  EXPECT_EQ(plat::GetThreadPriority(normal.GetHandle()), 0);
  normal.SetPriority(0);
  EXPECT_EQ(plat::GetThreadPriority(normal.GetHandle()), -2);
  normal.SetPriority(5);  // out of range: stored, not applied
  EXPECT_EQ(normal.GetPriority(), 5);
  EXPECT_EQ(plat::GetThreadPriority(normal.GetHandle()), -2);
  normal.StopAndWait();

  TEThread high;
  high.SetPriority(4);
  high.Start(0);
  EXPECT_EQ(plat::GetThreadPriority(high.GetHandle()), 2);
  high.StopAndWait();
}

plat::ThreadHandle* FailingCreator(plat::ThreadEntry, void*, uint32_t) { return nullptr; }

TEST(ThreadedThread, FailedCreationLeavesThreadNotRunning) {
  TEThread::SetThreadCreator(&FailingCreator);
  {
    TEThread thread;
    thread.SetPriority(3);
    thread.Start(2);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetHandle(), nullptr);
    thread.StopAndWait();  // returns: there is nothing to wait for
    // nor does the destructor wait below
  }
  TEThread::SetThreadCreator(nullptr);
  TEThread thread;
  thread.Start(0);
  EXPECT_NE(thread.GetHandle(), nullptr);
  thread.StopAndWait();
}

// Blocks until `event` is set, failing the test after 5 s rather than hanging.
void AwaitOrFail(TEThreadEvent& event) { ASSERT_TRUE(event.Wait(5000)); }

TEST(ThreadedShareReadLock, ReadersOverlapAndWriterWaitsForEveryEndRead) {
  TEShareReadLock lock;
  TEThreadEvent readerIn[2];
  TEThreadEvent readerRelease[2];
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i) {
    readers.emplace_back([&, i] {
      lock.BeginRead();
      readerIn[i].Set();
      readerRelease[i].Wait();
      lock.EndRead();
    });
  }
  // Both are inside at the same time.
  AwaitOrFail(readerIn[0]);
  AwaitOrFail(readerIn[1]);
  EXPECT_EQ(lock.GetReaderCount(), 2);

  std::atomic<bool> writerIn{false};
  TEThreadEvent writerDone;
  std::thread writer([&] {
    lock.BeginWrite();
    writerIn = true;
    lock.EndWrite();
    writerDone.Set();
  });
  EXPECT_FALSE(writerDone.Wait(30));
  readerRelease[0].Set();
  readers[0].join();
  EXPECT_FALSE(writerDone.Wait(30));
  EXPECT_FALSE(writerIn);
  readerRelease[1].Set();
  readers[1].join();
  AwaitOrFail(writerDone);
  EXPECT_TRUE(writerIn);
  writer.join();
  EXPECT_EQ(lock.GetReaderCount(), 0);
}

TEST(ThreadedShareReadLock, FirstReaderWaitsForWriterToEnd) {
  TEShareReadLock lock;
  lock.BeginWrite();
  TEThreadEvent readerIn;
  std::thread reader([&] {
    lock.BeginRead();
    readerIn.Set();
    lock.EndRead();
  });
  EXPECT_FALSE(readerIn.Wait(30));
  lock.EndWrite();
  AwaitOrFail(readerIn);
  reader.join();
}

TEST(ThreadedShareReadLock, WritersNeverOverlapReaders) {
  TEShareReadLock lock;
  // Plain fields guarded only by the lock: a reader must always see a pair
  // that one writer wrote whole.
  int64_t first = 0;
  int64_t second = 0;
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  // Bounded loops: readers that overlap without pause may hold a writer off.
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      for (int n = 0; n < 2000; ++n) {
        lock.BeginRead();
        if (first != second) ++torn;
        lock.EndRead();
        std::this_thread::yield();
      }
    });
  }
  std::thread writer([&] {
    for (int i = 1; i <= 300; ++i) {
      lock.BeginWrite();
      first = i;
      std::this_thread::yield();
      second = i;
      lock.EndWrite();
    }
  });
  writer.join();
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(first, 300);
}

}  // namespace
