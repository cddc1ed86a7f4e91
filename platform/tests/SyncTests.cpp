/*
 * Tests the critical section and the manual-reset event with real threads. Thread functions take
 * no captures and get a Shared object through their raw pointer, so each test keeps it alive until
 * its threads have been waited for. Results come back through Shared or the thread's exit code.
 * The short sleeps make it likely that a thread is already blocked; the long time limits keep a
 * lost wake-up from passing as success.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/Sync.h"
#include "platform/Thread.h"

namespace {

using Clock = std::chrono::steady_clock;

// woken is atomic because it is read while threads run. counter is a plain int on purpose: the
// section has to protect it. tryResult is read only after the thread that wrote it has been waited
// for.
struct Shared {
  plat::CriticalSection lock;
  plat::Event go;
  std::atomic<int> woken{0};
  int counter = 0;
  bool tryResult = true;
};

// Whether another thread gets into the section right now.
bool OtherThreadGetsIn(Shared& shared) {
  // A separate thread is needed because the owner's own TryEnter succeeds by re-entry. The thread
  // leaves again if it got in, so the probe does not change the state of the section.
  plat::ThreadHandle* thread = plat::CreateThread(
      [](void* raw) -> uint32_t {
        auto* s = static_cast<Shared*>(raw);
        s->tryResult = s->lock.TryEnter();
        if (s->tryResult) s->lock.Leave();
        return 0;
      },
      &shared, 0);
  EXPECT_NE(thread, nullptr);
  EXPECT_TRUE(plat::WaitThread(thread, 5000));
  plat::CloseThread(thread);
  return shared.tryResult;
}

TEST(ThreadedCriticalSectionTest, OwnerReentersOthersAreKeptOut) {
  Shared shared;
  EXPECT_TRUE(OtherThreadGetsIn(shared));
  shared.lock.Enter();
  shared.lock.Enter();
  // A successful TryEnter counts as an entry too, so three Leave calls are due: after two of them
  // the other thread is still kept out.
  EXPECT_TRUE(shared.lock.TryEnter());
  EXPECT_FALSE(OtherThreadGetsIn(shared));
  // Every Enter needs its Leave before another thread gets in.
  shared.lock.Leave();
  shared.lock.Leave();
  EXPECT_FALSE(OtherThreadGetsIn(shared));
  shared.lock.Leave();
  EXPECT_TRUE(OtherThreadGetsIn(shared));
}

void ExcludeWithSpinCount(uint32_t spins) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 5000;
  Shared shared;
  shared.lock.SetSpinCount(spins);
  plat::ThreadHandle* threads[kThreads];
  for (auto& thread : threads) {
    thread = plat::CreateThread(
        [](void* raw) -> uint32_t {
          auto* s = static_cast<Shared*>(raw);
          // The threads are held here until all have been created, so that they compete from the
          // first round.
          s->go.Wait();
          for (int i = 0; i < kRounds; ++i) {
            s->lock.Enter();
            // Entering twice checks nesting under contention: the first Leave must not let another
            // thread in.
            s->lock.Enter();
            // Read, give the processor away now and then, write back: without
            // exclusion increments get lost.
            const int value = s->counter;
            // This yields inside the read-modify-write at i = 0, 64, 128 and so on, which widens
            // the gap where a broken lock would lose an increment.
            if (i % 64 == 0) plat::SleepMs(0);
            s->counter = value + 1;
            s->lock.Leave();
            s->lock.Leave();
          }
          return 0;
        },
        &shared, 0);
    ASSERT_NE(thread, nullptr);
  }
  shared.go.Set();
  for (auto* thread : threads) {
    EXPECT_TRUE(plat::WaitThread(thread, -1));
    plat::CloseThread(thread);
  }
  // Four threads times 5000 rounds must give exactly 20000.
  EXPECT_EQ(shared.counter, kThreads * kRounds);
}

// With no spin count every contended Enter sleeps on the lock word; with the
// default one most are passed over while spinning.
TEST(ThreadedCriticalSectionTest, ExcludesOtherThreads) {
  for (uint32_t spins : {0u, plat::CriticalSection::kDefaultSpinCount}) {
    SCOPED_TRACE(spins);
    ExcludeWithSpinCount(spins);
  }
}

TEST(ThreadedCriticalSectionTest, LeaveWakesASleepingThread) {
  Shared shared;
  shared.lock.SetSpinCount(0);
  shared.lock.Enter();
  plat::ThreadHandle* thread = plat::CreateThread(
      [](void* raw) -> uint32_t {
        auto* s = static_cast<Shared*>(raw);
        // Set just before the blocking Enter, so it says the thread is close to sleeping, not that
        // it sleeps; the pause in the main thread covers the rest.
        s->woken = 1;
        s->lock.Enter();  // sleeps until the main thread leaves
        const int seen = s->counter;
        s->lock.Leave();
        return static_cast<uint32_t>(seen);
      },
      &shared, 0);
  ASSERT_NE(thread, nullptr);
  while (shared.woken.load() == 0) plat::SleepMs(1);
  plat::SleepMs(20);
  // A time-out of 0 only asks whether the thread has ended. It must not have, as the section is
  // still held here.
  EXPECT_FALSE(plat::WaitThread(thread, 0));
  shared.counter = 7;  // written under the lock, read by the woken thread
  shared.lock.Leave();
  ASSERT_TRUE(plat::WaitThread(thread, 5000));
  EXPECT_EQ(plat::ThreadExitCode(thread), 7u);
  plat::CloseThread(thread);
}

TEST(ThreadedEventTest, ManualResetStates) {
  for (bool initial : {false, true}) {
    SCOPED_TRACE(initial);
    plat::Event event(initial);
    EXPECT_EQ(event.IsSet(), initial);
    EXPECT_EQ(event.Wait(0), initial);
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(-1));
    EXPECT_TRUE(event.IsSet());  // waiting does not reset it
    // Sets do not add up: after two of them a single Reset clears the event.
    event.Set();
    EXPECT_TRUE(event.IsSet());
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.IsSet());
  }
}

TEST(ThreadedEventTest, TimedWaitExpires) {
  plat::Event event;
  const auto before = Clock::now();
  EXPECT_FALSE(event.Wait(25));
  const auto waited = Clock::now() - before;
  // The lower limit is strict, since a wait must not return early. The upper one is loose so that
  // a busy machine does not fail the test.
  EXPECT_GE(waited, std::chrono::milliseconds(25));
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST(ThreadedEventTest, OneSetReleasesEveryWaiter) {
  constexpr int kThreads = 3;
  Shared shared;
  plat::ThreadHandle* threads[kThreads];
  for (auto& thread : threads) {
    thread = plat::CreateThread(
        [](void* raw) -> uint32_t {
          auto* s = static_cast<Shared*>(raw);
          // Exit code 1 marks a failed wait, and woken then stays short of the thread count.
          if (!s->go.Wait(-1)) return 1;
          ++s->woken;
          return 0;
        },
        &shared, 0);
    ASSERT_NE(thread, nullptr);
  }
  plat::SleepMs(2);  // let some of them block
  EXPECT_EQ(shared.woken.load(), 0);
  shared.go.Set();
  for (auto* thread : threads) {
    EXPECT_TRUE(plat::WaitThread(thread, 5000));
    EXPECT_EQ(plat::ThreadExitCode(thread), 0u);
    plat::CloseThread(thread);
  }
  EXPECT_EQ(shared.woken.load(), kThreads);
}

TEST(ThreadedEventTest, SetThenResetStillReleasesTheWaiters) {
  constexpr int kThreads = 3;
  Shared shared;
  plat::ThreadHandle* threads[kThreads];
  for (auto& thread : threads) {
    thread = plat::CreateThread(
        [](void* raw) -> uint32_t {
          auto* s = static_cast<Shared*>(raw);
          ++s->woken;  // about to wait
          return s->go.Wait(10000) ? 0 : 1;
        },
        &shared, 0);
    ASSERT_NE(thread, nullptr);
  }
  while (shared.woken.load() < kThreads) plat::SleepMs(1);
  // The counter rises before the wait begins, so reaching 3 does not prove that the threads are
  // blocked yet.
  plat::SleepMs(200);  // let every thread block in its wait
  shared.go.Set();
  // The event is already clear when the waiters get to run. A wait that only looked at the flag
  // after waking would sleep on until its 10 seconds were over, beyond the 5 seconds allowed
  // below.
  shared.go.Reset();
  for (auto* thread : threads) {
    EXPECT_TRUE(plat::WaitThread(thread, 5000));
    EXPECT_EQ(plat::ThreadExitCode(thread), 0u) << "a waiter missed the signal";
    plat::CloseThread(thread);
  }
  EXPECT_FALSE(shared.go.IsSet());
}

TEST(ThreadedEventTest, TimedWaitWakesWhenSet) {
  Shared shared;
  plat::ThreadHandle* thread = plat::CreateThread(
      [](void* raw) -> uint32_t { return static_cast<Shared*>(raw)->go.Wait(10000) ? 1 : 0; }, &shared, 0);
  ASSERT_NE(thread, nullptr);
  plat::SleepMs(2);
  const auto before = Clock::now();
  shared.go.Set();
  ASSERT_TRUE(plat::WaitThread(thread, 5000));
  // The thread would give up by itself after 10 seconds, so ending within 5 shows that Set woke
  // it.
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(5));
  EXPECT_EQ(plat::ThreadExitCode(thread), 1u);
  plat::CloseThread(thread);
}

}  // namespace
