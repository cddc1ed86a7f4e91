/*
 * Starts real threads through the plat calls and checks waiting, exit codes, stack size, names,
 * affinity, priority and sleep. Most tests hand BlockedEntry a Probe that lives on the test's
 * stack: the thread sets started, blocks on release, does what the Probe asks and sets finished. A
 * test fills in its requests before creating the thread and reads the results after finished or
 * WaitThread. Affinity is checked twice, against the mask plat records and against the one the
 * kernel reports.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/Sync.h"
#include "platform/Thread.h"

namespace {

using Clock = std::chrono::steady_clock;

// What a test thread blocks on and reports through.
struct Probe {
  plat::Event started;
  plat::Event release;
  plat::Event finished;
  // Atomic because tests read it while the thread is still running; the plain fields rely on the
  // events and the wait for their ordering.
  std::atomic<uint32_t> threadId{0};
  uint32_t exitCode = 0;
  size_t stackSize = 0;
  // Empty means the thread does not rename itself.
  std::string nameToSet;
  // Larger than the 16 bytes Linux allows a thread name, terminator included, so a shortened name
  // was not shortened by this buffer.
  char name[32] = {};
  // Zero leaves the affinity alone, and the two result masks below then stay zero.
  uint64_t affinityToSet = 0;
  uint64_t previousAffinity = 0;
  uint64_t kernelAffinity = 0;
};

uint64_t KernelAffinity(uint32_t threadId);

// The id is stored before started is set, so a test that has waited for started can use it. If
// release was set before the thread was created, the thread runs straight through.
uint32_t BlockedEntry(void* raw) {
  auto* probe = static_cast<Probe*>(raw);
  probe->threadId = plat::CurrentThreadId();
  probe->started.Set();
  probe->release.Wait();
  if (!probe->nameToSet.empty()) plat::SetCurrentThreadName(probe->nameToSet.c_str());
  // Read only after release, so a name given from outside while the thread was blocked is seen as
  // well as one it set itself.
  pthread_getname_np(pthread_self(), probe->name, sizeof(probe->name));
  if (probe->affinityToSet != 0) {
    probe->previousAffinity = plat::SetCurrentThreadAffinity(probe->affinityToSet);
    probe->kernelAffinity = KernelAffinity(0);
  }
  // Copied out before finished is set: a test waiting on that event may return at once and take
  // the Probe with it, so nothing after Set may read the Probe.
  const uint32_t code = probe->exitCode;
  probe->finished.Set();
  return code;
}

// Needs no events. If the attributes cannot be read, stackSize stays 0 and the size check in the
// test fails.
uint32_t StackEntry(void* raw) {
  auto* probe = static_cast<Probe*>(raw);
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &probe->stackSize);
    pthread_attr_destroy(&attr);
  }
  return 1;
}

// Processors the kernel lets the thread run on (first 64).
uint64_t KernelAffinity(uint32_t threadId) {
  // A thread id of 0 asks about the calling thread, which is how threads query themselves here. A
  // failed query gives 0.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(static_cast<pid_t>(threadId), sizeof(set), &set) != 0) return 0;
  uint64_t mask = 0;
  for (int cpu = 0; cpu < 64; ++cpu) {
    // The 64-bit one matters, as shifting a plain int would break from processor 31 on. Processors
    // 0 and 2 give 5.
    if (CPU_ISSET(cpu, &set)) mask |= uint64_t{1} << cpu;
  }
  return mask;
}

// The mask must not be zero, for which the builtin is undefined. 0b1100 gives 2.
int LowestBit(uint64_t mask) { return __builtin_ctzll(mask); }
// Also needs a nonzero mask. 0b1100 has 60 leading zeros, so the result is 3.
int HighestBit(uint64_t mask) { return 63 - __builtin_clzll(mask); }

TEST(ThreadedThreadTest, RunsOnItsOwnThreadAndKeepsExitCode) {
  Probe probe;
  probe.exitCode = 0xC0FFEE;
  probe.release.Set();
  plat::ThreadHandle* thread = plat::CreateThread(BlockedEntry, &probe, 0);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(plat::WaitThread(thread, -1));
  EXPECT_EQ(plat::ThreadExitCode(thread), 0xC0FFEEu);
  EXPECT_NE(probe.threadId.load(), 0u);
  EXPECT_NE(probe.threadId.load(), plat::CurrentThreadId());
  // KernelAffinity passes these ids to the kernel, so they have to be the kernel's own thread ids.
  EXPECT_EQ(plat::CurrentThreadId(), static_cast<uint32_t>(gettid()));
  // Waiting again on an ended thread answers at once.
  EXPECT_TRUE(plat::WaitThread(thread, 0));
  plat::CloseThread(thread);
}

TEST(ThreadedThreadTest, NullArgumentsAreRefused) {
  EXPECT_EQ(plat::CreateThread(nullptr, nullptr, 0), nullptr);
  EXPECT_FALSE(plat::WaitThread(nullptr, 0));
  EXPECT_EQ(plat::ThreadExitCode(nullptr), 0u);
  EXPECT_EQ(plat::SetThreadAffinity(nullptr, 1), 0u);
  EXPECT_EQ(plat::GetThreadAffinity(nullptr), 0u);
  EXPECT_EQ(plat::GetThreadPriority(nullptr), 0);
  // These calls return nothing to compare; the test passes if they come back.
  plat::SetThreadPriority(nullptr, 3);
  plat::SetThreadName(nullptr, "x");
  plat::CloseThread(nullptr);
}

TEST(ThreadedThreadTest, WaitTimesOutWhileTheThreadIsBlocked) {
  Probe probe;
  probe.exitCode = 7;
  plat::ThreadHandle* thread = plat::CreateThread(BlockedEntry, &probe, 0);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(probe.started.Wait(5000));
  // A zero timeout only polls. The thread is known to be blocked on release, so the answer cannot
  // depend on timing.
  EXPECT_FALSE(plat::WaitThread(thread, 0));
  const auto before = Clock::now();
  EXPECT_FALSE(plat::WaitThread(thread, 20));
  // Only the lower bound is checked, since a busy machine may stretch the wait.
  EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(20));
  EXPECT_EQ(plat::ThreadExitCode(thread), 0u);  // still running
  probe.release.Set();
  EXPECT_TRUE(plat::WaitThread(thread, 5000));
  EXPECT_EQ(plat::ThreadExitCode(thread), 7u);
  plat::CloseThread(thread);
}

TEST(ThreadedThreadTest, ClosingARunningThreadLetsItFinish) {
  Probe probe;
  plat::ThreadHandle* thread = plat::CreateThread(BlockedEntry, &probe, 0);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(probe.started.Wait(5000));
  plat::CloseThread(thread);  // detached: the thread must not touch the freed handle
  probe.release.Set();
  // The handle is gone, so this event is the only sign of the thread's end. It must arrive before
  // the Probe leaves scope.
  EXPECT_TRUE(probe.finished.Wait(5000));
}

TEST(ThreadedThreadTest, StackSizeIsRoundedUpAndHonoured) {
  // One byte is below what a thread can run on, 300001 is no multiple of a page, and 2 << 20 is an
  // even 2 MiB.
  for (uint32_t requested : {1u, 300001u, 2u << 20}) {
    SCOPED_TRACE(requested);
    Probe probe;
    plat::ThreadHandle* thread = plat::CreateThread(StackEntry, &probe, requested);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(plat::WaitThread(thread, 5000));
    EXPECT_EQ(plat::ThreadExitCode(thread), 1u);
    EXPECT_GE(probe.stackSize, requested);
    plat::CloseThread(thread);
  }
}

TEST(ThreadedThreadTest, NamesAreCutToFifteenBytes) {
  struct Case {
    const char* name;
    const char* kept;
    bool fromInside;
  };
  // Linux keeps 15 bytes and a terminator. In the last case the 14 letters leave one byte, too
  // little for the two-byte character, so 14 bytes remain.
  const Case cases[] = {
      {"Simulation thread", "Simulation thre", false},
      {"File debug stream thread", "File debug stre", true},
      {"File thread", "File thread", false},
      {"exactly15chars!", "exactly15chars!", true},
      // A two-byte character across the limit is dropped whole.
      {"abcdefghijklmn\xC3\xA9x", "abcdefghijklmn", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe;
    if (c.fromInside) probe.nameToSet = c.name;
    plat::ThreadHandle* thread = plat::CreateThread(BlockedEntry, &probe, 0);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(probe.started.Wait(5000));
    // Has to come before release, because BlockedEntry reads its name right after that.
    if (!c.fromInside) plat::SetThreadName(thread, c.name);
    probe.release.Set();
    ASSERT_TRUE(plat::WaitThread(thread, 5000));
    EXPECT_STREQ(probe.name, c.kept);
    // Naming an ended thread is harmless.
    plat::SetThreadName(thread, "late");
    plat::CloseThread(thread);
  }
}

// The faked mask is shared by the whole process. Clearing it in TearDown also covers tests that
// stop early at a failed ASSERT.
class AffinityTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::SetFakeProcessAffinityMask(0); }
};

TEST_F(AffinityTest, ProcessMaskIsRealUnlessFaked) {
  // On Linux the process id is also the id of the main thread, so this reads that thread's mask.
  const uint64_t real = KernelAffinity(static_cast<uint32_t>(getpid()));
  ASSERT_NE(real, 0u);
  EXPECT_EQ(plat::GetProcessAffinityMask(), real);
  plat::SetFakeProcessAffinityMask(0xA);
  EXPECT_EQ(plat::GetProcessAffinityMask(), 0xAu);
  plat::SetFakeProcessAffinityMask(0);
  EXPECT_EQ(plat::GetProcessAffinityMask(), real);
}

TEST_F(AffinityTest, AppliesOnlyExistingProcessorsAndRecordsTheMask) {
  const uint64_t process = plat::GetProcessAffinityMask();
  const int first = LowestBit(process);
  Probe probe;
  plat::ThreadHandle* thread = plat::CreateThread(BlockedEntry, &probe, 0);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(probe.started.Wait(5000));
  const uint32_t tid = probe.threadId;
  // A new thread's record starts as the process mask, before anyone has set it.
  EXPECT_EQ(plat::GetThreadAffinity(thread), process);

  // Processor `first` plus processors that do not exist: only `first` applies.
  const uint64_t mixed = (uint64_t{1} << first) | ~process;
  // The call returns the previous record, not the mask in force. With process 0b1111 and first 0,
  // mixed has bit 0 and bits 4 to 63; the kernel gets 1 while the record keeps all of mixed.
  EXPECT_EQ(plat::SetThreadAffinity(thread, mixed), process);
  EXPECT_EQ(plat::GetThreadAffinity(thread), mixed);
  EXPECT_EQ(KernelAffinity(tid), uint64_t{1} << first);

  // A mask naming no existing processor is recorded and changes nothing.
  if (~process != 0) {
    EXPECT_EQ(plat::SetThreadAffinity(thread, ~process), mixed);
    EXPECT_EQ(plat::GetThreadAffinity(thread), ~process);
    EXPECT_EQ(KernelAffinity(tid), uint64_t{1} << first);
  }

  // On a faked machine without processor `first` it is not applied either.
  if (process != (uint64_t{1} << first)) {
    const uint64_t before = plat::GetThreadAffinity(thread);
    // The thread goes back to every processor first, so that a wrongly applied pin would show.
    // With process 0b1111 the fake becomes 0b1110, the request 0b0001 is recorded, and the kernel
    // mask stays 0b1111.
    EXPECT_EQ(plat::SetThreadAffinity(thread, process), before);
    ASSERT_EQ(KernelAffinity(tid), process);
    plat::SetFakeProcessAffinityMask(process & ~(uint64_t{1} << first));
    plat::SetThreadAffinity(thread, uint64_t{1} << first);
    EXPECT_EQ(plat::GetThreadAffinity(thread), uint64_t{1} << first);
    EXPECT_EQ(KernelAffinity(tid), process);
  }

  probe.release.Set();
  ASSERT_TRUE(plat::WaitThread(thread, 5000));
  // An ended thread still records.
  const uint64_t recorded = plat::GetThreadAffinity(thread);
  EXPECT_EQ(plat::SetThreadAffinity(thread, 3), recorded);
  EXPECT_EQ(plat::GetThreadAffinity(thread), 3u);
  plat::CloseThread(thread);
}

TEST_F(AffinityTest, CurrentThreadAffinityIsTheHandlesRecord) {
  const uint64_t process = plat::GetProcessAffinityMask();
  const uint64_t last = uint64_t{1} << HighestBit(process);
  Probe probe;
  probe.affinityToSet = last;
  plat::ThreadHandle* thread = plat::CreateThread(BlockedEntry, &probe, 0);
  ASSERT_NE(thread, nullptr);
  probe.release.Set();
  ASSERT_TRUE(probe.finished.Wait(5000));
  EXPECT_EQ(probe.previousAffinity, process);
  EXPECT_EQ(probe.kernelAffinity, last);
  // The thread set its affinity without using its handle, yet the handle must report it: both ways
  // share one record.
  EXPECT_EQ(plat::GetThreadAffinity(thread), last);
  ASSERT_TRUE(plat::WaitThread(thread, 5000));
  plat::CloseThread(thread);
}

TEST_F(AffinityTest, ForeignThreadKeepsItsOwnRecord) {
  // A thread not started here (like the main thread) pins itself; the process
  // mask stays what the process may use, not what this thread now uses.
  const uint64_t process = plat::GetProcessAffinityMask();
  const uint64_t first = uint64_t{1} << LowestBit(process);
  // Written by the foreign thread and read after join, which orders the accesses.
  uint64_t previous[2] = {};
  uint64_t kernel = 0, processSeen = 0;
  std::thread foreign([&] {
    previous[0] = plat::SetCurrentThreadAffinity(first);
    previous[1] = plat::SetCurrentThreadAffinity(first);
    kernel = KernelAffinity(0);
    processSeen = plat::GetProcessAffinityMask();
  });
  foreign.join();
  EXPECT_EQ(previous[0], process);
  // The second call returns what the first one set, so the record lasts between calls on a thread
  // that has no handle.
  EXPECT_EQ(previous[1], first);
  EXPECT_EQ(kernel, first);
  EXPECT_EQ(processSeen, process);
}

TEST(ThreadedThreadTest, PriorityIsRecorded) {
  Probe probe;
  probe.release.Set();
  plat::ThreadHandle* thread = plat::CreateThread(BlockedEntry, &probe, 0);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(plat::GetThreadPriority(thread), 0);
  // With release already set the thread may have ended by now; the value must be recorded either
  // way.
  plat::SetThreadPriority(thread, 2);
  EXPECT_EQ(plat::GetThreadPriority(thread), 2);
  plat::SetThreadPriority(thread, -15);
  EXPECT_EQ(plat::GetThreadPriority(thread), -15);
  ASSERT_TRUE(plat::WaitThread(thread, 5000));
  plat::CloseThread(thread);
}

TEST(ThreadedThreadTest, SleepWaitsAtLeastTheTimeAsked) {
  plat::SleepMs(0);
  const auto before = Clock::now();
  plat::SleepMs(5);
  EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(5));
}

}  // namespace
