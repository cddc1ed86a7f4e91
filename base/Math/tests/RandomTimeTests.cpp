/*
 * Checks the random helpers, the microsecond clock and the date type at their boundary values. The
 * random tests work backwards from a wanted draw to the state that precedes it, seed that state,
 * then compare a helper's result with one worked out by hand. Generator state outlives a single
 * test, so a fixture saves the thread's state and both global states and puts them back. The clock
 * tests swap in a fake counter, and a changed frequency takes effect only after
 * QueryClockFrequency runs. The date tests cover field ordering, the current time and class
 * identity.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <set>
#include <thread>

#include "base/System/EDateTime.h"
#include "base/Math/ERandom.h"
#include "base/System/ETime.h"
#include "platform/Clock.h"

namespace {

// ---------------------------------------------------------------------------
// Random generators

constexpr uint32_t kMultiplier = 1103515245u;

// Independent model of one generator step. The product is taken in 64 bits so that it cannot wrap
// before the reduction modulo 2^31. From state 1 it gives 1103515245 + 12345 = 1103527590, already
// below 2^31.
uint32_t ReferenceStep(uint32_t state) {
  return static_cast<uint32_t>((static_cast<uint64_t>(kMultiplier) * state + 12345u) % 2147483648u);
}

// The state from which the next draw is `next`.
uint32_t RandomTimeStateBefore(uint32_t next) {
  // Newton iteration for the inverse of the multiplier modulo 2^32, which exists because the
  // multiplier is odd. An odd number is its own inverse in the low 3 bits, and each round doubles
  // the correct bits: 6, 12, 24, then past 32, so five rounds are enough.
  uint32_t inverse = kMultiplier;
  for (int i = 0; i < 5; ++i) inverse *= 2u - kMultiplier * inverse;
  // Unsigned wraparound is intended here. The result holds modulo 2^32 and therefore also modulo
  // 2^31, so the mask loses nothing. For next = 12345 the difference is 0 and so is the state.
  return ((next - 12345u) * inverse) & 0x7FFFFFFFu;
}

// Gives the test a thread-local slot for the generator and restores the
// thread's state afterwards.
class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be read before the allocation, after which the index no longer tells whether the thread
    // already had a slot.
    ownsSlot_ = GetRandomSlotIndex() < 0;
    ASSERT_TRUE(AllocRandomSlot());
    saved_ = GetRandomState();
    savedGlobal_[0] = GetGlobalRandomState(0);
    savedGlobal_[1] = GetGlobalRandomState(1);
  }
  void TearDown() override {
    // The state goes back before the slot is freed, because seeding a thread without a slot stores
    // nothing.
    SeedRandom(saved_);
    SetGlobalRandomState(0, savedGlobal_[0]);
    SetGlobalRandomState(1, savedGlobal_[1]);
    if (ownsSlot_) FreeRandomSlot();
  }
  // Makes the next per-thread draw equal `next`.
  static void NextDrawIs(uint32_t next) { SeedRandom(RandomTimeStateBefore(next)); }
  // The generator index is 0 or 1, the two whose states the fixture restores.
  static void NextGlobalDrawIs(int generator, uint32_t next) { SetGlobalRandomState(generator, RandomTimeStateBefore(next)); }

  bool ownsSlot_ = false;
  uint32_t saved_ = 0;
  uint32_t savedGlobal_[2] = {};
};

TEST_F(RandomTest, StepFollowsTheLinearCongruence) {
  SeedRandom(0);
  EXPECT_EQ(RandomInt(), 12345);
  EXPECT_EQ(GetRandomState(), 12345u);
  SeedRandom(1);
  EXPECT_EQ(RandomInt(), 1103527590);

  // Starts from the largest state, where the product is greatest, and follows the model for 1000
  // steps. The assertion stops at the first mismatch, since every later draw would differ too.
  uint32_t expected = 0x7FFFFFFFu;
  SeedRandom(expected);
  for (int i = 0; i < 1000; ++i) {
    expected = ReferenceStep(expected);
    ASSERT_EQ(static_cast<uint32_t>(RandomInt()), expected) << i;
  }
  // Checks the inverse helper itself, on which the tests with forced draws depend.
  EXPECT_EQ(ReferenceStep(RandomTimeStateBefore(0x7FFFFFFFu)), 0x7FFFFFFFu);
}

TEST_F(RandomTest, SeedKeepsThirtyOneBits) {
  // The top bit is dropped, so this seed behaves exactly like seed 1.
  SeedRandom(0x80000001u);
  EXPECT_EQ(GetRandomState(), 1u);
  EXPECT_EQ(RandomInt(), 1103527590);
}

// Uses no fixture because it needs the thread to be without a slot. Each draw then starts from
// state 0 and its result is not kept, so 12345 comes up every time.
TEST(RandomSlot, UnallocatedSlotDrawsFromZeroAndStoresNothing) {
  const bool wasAllocated = GetRandomSlotIndex() >= 0;
  FreeRandomSlot();
  EXPECT_EQ(GetRandomSlotIndex(), -1);
  SeedRandom(777);
  EXPECT_EQ(GetRandomState(), 0u);
  EXPECT_EQ(RandomInt(), 12345);
  EXPECT_EQ(RandomInt(), 12345);
  // 12345 / 2^31 * 1000 is about 0.0057, which truncates to 0.
  EXPECT_EQ(RandomIndex(1000), static_cast<int32_t>(12345.0 / 2147483648.0 * 1000));
  if (wasAllocated) AllocRandomSlot();
}

// Run under the thread sanitizer too.
using ThreadedRandomTest = RandomTest;

TEST_F(ThreadedRandomTest, EachThreadHasItsOwnState) {
  SeedRandom(777);
  // Starts at a value other than the expected 0, so the check below passes only if the thread
  // really wrote it.
  uint32_t otherFirstState = 1;
  int32_t otherDraw = 0;
  std::thread other([&] {
    otherFirstState = GetRandomState();
    otherDraw = RandomInt();
    SeedRandom(5);
  });
  // The join must come before the reads below: it makes the other thread's writes visible and
  // rules out a data race on the captured variables.
  other.join();
  EXPECT_EQ(otherFirstState, 0u);
  EXPECT_EQ(otherDraw, 12345);
  EXPECT_EQ(GetRandomState(), 777u);
}

TEST_F(RandomTest, UnitValuesAtTheExtremes) {
  NextDrawIs(0);
  EXPECT_EQ(RandomUnit(), 0.0f);
  // 2^30 / 2^31 is exactly one half, so no rounding is involved.
  NextDrawIs(0x40000000u);
  EXPECT_EQ(RandomUnit(), 0.5f);
  // 1 - 2^-31 rounds to 1 as a float.
  NextDrawIs(0x7FFFFFFFu);
  EXPECT_EQ(RandomUnit(), 1.0f);
}

TEST_F(RandomTest, RandomIndexBounds) {
  SeedRandom(4242);
  EXPECT_EQ(RandomIndex(0), 0);
  EXPECT_EQ(RandomIndex(-3), 0);
  EXPECT_EQ(GetRandomState(), 4242u) << "n <= 0 must not advance the generator";

  for (uint32_t next : {0u, 1u, 0x3FFFFFFFu, 0x7FFFFFFEu, 0x7FFFFFFFu}) {
    // Each call uses up a draw, so the state is set again before the second call.
    NextDrawIs(next);
    EXPECT_EQ(RandomIndex(1), 0) << next;
    NextDrawIs(next);
    // The largest draw gives (1 - 2^-31) * (2^31 - 1), just above 2^31 - 2, which truncates to
    // INT32_MAX - 1. With a float unit of 1 the product would reach n itself and break the
    // exclusive upper bound.
    const int32_t big = RandomIndex(INT32_MAX);
    EXPECT_GE(big, 0);
    EXPECT_LE(big, INT32_MAX - 1);
  }
  // unit * n truncated: 0.75 * 10 -> 7.
  NextDrawIs(0x60000000u);
  EXPECT_EQ(RandomIndex(10), 7);

  // The sequence continues from a fixed state, so this sweep gives the same values on every run.
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const int32_t r = RandomIndex(10);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 10);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 10u);
}

TEST_F(RandomTest, RandomRangeCoversExactlyItsBounds) {
  SeedRandom(99);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(RandomRange(5, 5), 5);

  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(RandomRange(1, 6));
  EXPECT_EQ(seen, (std::set<int32_t>{1, 2, 3, 4, 5, 6}));

  std::set<int64_t> seen64;
  // A negative lower bound shows whether the offset is truncated before the bound is added.
  // Truncating -2 + unit * 5 as a whole would yield -2 only for a unit of exactly 0.
  for (int i = 0; i < 2000; ++i) seen64.insert(RandomRange64(-2, 2));
  EXPECT_EQ(seen64, (std::set<int64_t>{-2, -1, 0, 1, 2}));

  NextDrawIs(0x7FFFFFFFu);
  // Both bounds are inclusive: the width is 6, the largest offset truncates to 5, and 1 + 5 = 6.
  EXPECT_EQ(RandomRange(1, 6), 6);
  NextDrawIs(0);
  EXPECT_EQ(RandomRange(1, 6), 1);
}

TEST_F(RandomTest, FullWidthRangesStayInRange) {
  for (uint32_t next : {0u, 1u, 0x40000000u, 0x7FFFFFFFu}) {
    NextDrawIs(next);
    // The width here is 2^32, one more than an unsigned 32-bit integer can hold. Half of it is
    // 2^31, which added to INT32_MIN gives the 0 expected for the middle draw.
    const int32_t r = RandomRange(INT32_MIN, INT32_MAX);
    NextDrawIs(next);
    const int64_t r64 = RandomRange64(INT64_MIN, INT64_MAX);
    NextGlobalDrawIs(0, next);
    const int32_t g = GlobalRandomRange(INT32_MIN, INT32_MAX);
    if (next == 0) {
      EXPECT_EQ(r, INT32_MIN);
      EXPECT_EQ(r64, INT64_MIN);
      EXPECT_EQ(g, INT32_MIN);
    }
    if (next == 0x40000000u) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(r64, 0);
      EXPECT_EQ(g, 0);
    }
    if (next == 0x7FFFFFFFu) {
      // (1 - 2^-31) * 2^32 = 2^32 - 2.
      EXPECT_EQ(r, INT32_MAX - 1);
      // The offset is (1 - 2^-31) * 2^64 = 2^64 - 2^33. Adding INT64_MIN leaves 2^63 - 2^33, so a
      // 31-bit draw stops well short of INT64_MAX.
      EXPECT_EQ(r64, INT64_MAX - (int64_t{1} << 33) + 1);
      EXPECT_EQ(g, INT32_MAX - 1);
    }
  }
}

TEST_F(RandomTest, RandomRangeFloatClampsToItsBounds) {
  NextDrawIs(0);
  EXPECT_EQ(RandomRangeFloat(2.0f, 3.0f), 2.0f);
  NextDrawIs(0x40000000u);
  EXPECT_EQ(RandomRangeFloat(2.0f, 3.0f), 2.5f);
  NextDrawIs(0x7FFFFFFFu);
  // Unlike the integer index, the float range can return its upper bound.
  EXPECT_EQ(RandomRangeFloat(2.0f, 3.0f), 3.0f);
  NextDrawIs(0x40000000u);
  EXPECT_EQ(RandomRangeFloat(4.0f, 4.0f), 4.0f);
  SeedRandom(3);
  for (int i = 0; i < 1000; ++i) {
    const float r = RandomRangeFloat(-1.5f, 0.25f);
    ASSERT_GE(r, -1.5f);
    ASSERT_LE(r, 0.25f);
  }
}

TEST_F(RandomTest, BoolAndChanceThresholds) {
  struct Case {
    uint32_t next;
    bool boolResult;
  };
  // The switch from true to false lies between 0x3FFFFFFE and 0x3FFFFFFF, one draw below the exact
  // half.
  for (const Case& c : {Case{0, true}, Case{0x3FFFFFFEu, true}, Case{0x3FFFFFFFu, false}, Case{0x7FFFFFFFu, false}}) {
    NextDrawIs(c.next);
    EXPECT_EQ(RandomBool(), c.boolResult) << c.next;
  }
  NextDrawIs(0);
  EXPECT_FALSE(RandomChance(0.0f));
  NextDrawIs(0x7FFFFFFFu);
  EXPECT_TRUE(RandomChance(1.0f));
  NextDrawIs(0x3FFFFFFFu);
  // This draw is just under one half but rounds to 0.5 as a float, so a strict comparison in float
  // would answer false. The next draw, exactly one half, must fail.
  EXPECT_TRUE(RandomChance(0.5f));
  NextDrawIs(0x40000000u);
  EXPECT_FALSE(RandomChance(0.5f));
}

// The result comes from one step of the given seed, scaled to a whole number of thousandths from 0
// to 1000. The thread's own state still advances, but its value must not influence the result.
TEST_F(RandomTest, UnitFromSeedDependsOnlyOnTheSeed) {
  for (uint32_t seed : {0u, 1u, 12345u, 0x7FFFFFFFu, 0xDEADBEEFu}) {
    SeedRandom(1);
    const float a = RandomUnitFromSeed(seed);
    EXPECT_EQ(GetRandomState(), ReferenceStep(1)) << "advances by exactly one step";
    SeedRandom(0x5555555u);
    EXPECT_EQ(RandomUnitFromSeed(seed), a) << seed;
    EXPECT_EQ(GetRandomState(), ReferenceStep(0x5555555u));
    EXPECT_EQ(RandomUnitFromSeed(seed | 0x80000000u), a) << "only 31 bits of the seed count";
  }
  // A step from seed 0 draws 12345: 12345 / 2^31 * 1001 truncates to 0.
  EXPECT_EQ(RandomUnitFromSeed(0), 0.0f);
  // The largest draw times 1001 is just under 1001 and truncates to 1000, which is how 1.0 can be
  // reached.
  EXPECT_EQ(RandomUnitFromSeed(RandomTimeStateBefore(0x7FFFFFFFu)), 1.0f);
  // Half of 1001 is 500.5, truncated to 500 thousandths.
  EXPECT_EQ(RandomUnitFromSeed(RandomTimeStateBefore(0x40000000u)), static_cast<float>(500 * 0.001));

  for (uint32_t seed = 0; seed < 3000; seed += 7) {
    // The unsigned product wraps, spreading the small loop values over the 32-bit seed range.
    const float r = RandomUnitFromSeed(seed * 2654435761u);
    const double thousandths = static_cast<double>(r) * 1000.0;
    const double whole = std::round(thousandths);
    ASSERT_GE(whole, 0.0);
    ASSERT_LE(whole, 1000.0);
    ASSERT_EQ(r, static_cast<float>(whole * 0.001)) << seed;
  }
}

TEST_F(RandomTest, GlobalGeneratorsAreSeparateAndShareTheStep) {
  SetGlobalRandomState(0, 0);
  SetGlobalRandomState(1, 4660);
  EXPECT_EQ(GlobalRandomUnit(), static_cast<float>(12345.0 / 2147483648.0));
  EXPECT_EQ(GetGlobalRandomState(0), 12345u);
  EXPECT_EQ(GetGlobalRandomState(1), 4660u);

  NextGlobalDrawIs(1, 0x40000000u);
  EXPECT_EQ(EffectsRandomRangeFloat(1.0f, 2.0f), 1.5f);
  EXPECT_EQ(GetGlobalRandomState(0), 12345u) << "the effects generator is the second one";
  NextGlobalDrawIs(1, 0);
  EXPECT_EQ(EffectsRandomRangeFloat(1.0f, 2.0f), 1.0f);
  NextGlobalDrawIs(1, 0x7FFFFFFFu);
  EXPECT_EQ(EffectsRandomRangeFloat(1.0f, 2.0f), 2.0f);

  // Not clamped: the float unit of the largest state is 1.
  NextGlobalDrawIs(0, 0x7FFFFFFFu);
  EXPECT_EQ(GlobalRandomUnit(), 1.0f);
  NextGlobalDrawIs(0, 0x40000000u);
  EXPECT_EQ(GlobalRandomRangeFloat(-4.0f, 4.0f), 0.0f);
}

// The rounding helper adds 0.49999 to unit * n and truncates, so n itself can come out. For n = 4,
// the results 0 and 4 each cover about half as many draws as 1, 2 or 3.
TEST_F(RandomTest, GlobalRoundAndRange) {
  struct Case {
    uint32_t next;
    int32_t n;
    int32_t expected;
  };
  const Case cases[] = {
      {0, 4, 0},                               // 0.49999
      {0x20000000u, 4, 1},                     // 1.49999
      {0x30000000u, 4, 1},                     // 1.99999
      {0x30000000u + (1u << 15), 4, 2},        // 2.00005
      {0x7FFFFFFFu, 4, 4},
      {0x40000000u, -4, -1},                   // -2 + 0.49999 truncates toward zero
      {0x7FFFFFFFu, INT32_MAX, INT32_MAX - 1},
  };
  for (const Case& c : cases) {
    NextGlobalDrawIs(0, c.next);
    EXPECT_EQ(GlobalRandomRound(c.n), c.expected) << c.next << " " << c.n;
  }

  SetGlobalRandomState(0, 4660);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(GlobalRandomRange(5, 5), 5);
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(GlobalRandomRange(1, 6));
  EXPECT_EQ(seen, (std::set<int32_t>{1, 2, 3, 4, 5, 6}));
}

// ---------------------------------------------------------------------------
// Clock

TEST(Clock, MicrosecondsToSecondsUsesTheLow32Bits) {
  // Only the low half counts, so the seconds start again from 0 after 4294.967295, a little under
  // 72 minutes.
  struct Case {
    uint64_t microseconds;
    float seconds;
  };
  const Case cases[] = {
      {0, 0.0f},
      {2000000, 2.0f},
      {(uint64_t{1} << 32) + 5, 0.000005f},
      {0xFFFFFFFFu, 4294.967295f},
      {~uint64_t{0}, 4294.967295f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(MicrosecondsToSeconds(c.microseconds), c.seconds) << c.microseconds;
  // The float comparison above tolerates a few units in the last place; this value has to be
  // exact.
  EXPECT_EQ(MicrosecondsToSeconds(2000000), 2.0f);
}

// Installs a fake counter for the test and puts the real one back afterwards.
class FakeClockTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::InstallFakeClock(&fake_); }
  void TearDown() override {
    // The real counter has to be back before the frequency is queried, otherwise the fake's
    // frequency would stay in use for later tests.
    plat::InstallFakeClock(nullptr);
    QueryClockFrequency();
  }
  plat::FakeClock fake_;
};

// Reference conversion, rounding down. The 128-bit product is needed because INT64_MAX * 1000000
// exceeds 64 bits. The frequency must be positive. At 10000000 per second, a count of 70000003
// gives 7000000.
uint64_t ExactMicroseconds(uint64_t count, uint64_t frequency) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(count) * 1000000u / frequency);
}

TEST_F(FakeClockTest, ConvertsExactlyWithoutOverflow) {
  for (int64_t frequency : {int64_t{1000000}, int64_t{3579545}, int64_t{10000000}, int64_t{2998765432}}) {
    fake_.frequency = frequency;
    QueryClockFrequency();
    ASSERT_TRUE(HasPerformanceCounter());
    EXPECT_EQ(GetPerformanceFrequency(), frequency);
    // The counts lie on both sides of a whole second, leave a small remainder after seven seconds,
    // and reach sizes where a plain 64-bit multiplication by 1000000 would overflow.
    for (int64_t count : {int64_t{0}, int64_t{1}, frequency - 1, frequency, frequency * 7 + 3, (int64_t{1} << 62) + 12345,
                          INT64_MAX}) {
      fake_.count = count;
      EXPECT_EQ(GetMicroseconds(), ExactMicroseconds(static_cast<uint64_t>(count), static_cast<uint64_t>(frequency)))
          << frequency << " " << count;
    }
    EXPECT_EQ(GetMaxMicroseconds(), ExactMicroseconds(INT64_MAX, static_cast<uint64_t>(frequency)));
  }
}

TEST_F(FakeClockTest, NoCounterGivesAllBitsSet) {
  fake_.frequency = 0;
  // A nonzero count shows that the frequency alone decides that there is no counter.
  fake_.count = 5;
  QueryClockFrequency();
  EXPECT_FALSE(HasPerformanceCounter());
  EXPECT_EQ(GetMicroseconds(), ~uint64_t{0});
  EXPECT_EQ(GetMaxMicroseconds(), ~uint64_t{0});
  // Calibration has nothing to measure against and returns at once.
  CalibrateProcessorTicks();

  // A negative frequency counts as no counter, just like zero.
  fake_.frequency = -5;
  QueryClockFrequency();
  EXPECT_FALSE(HasPerformanceCounter());
  EXPECT_EQ(GetMicroseconds(), ~uint64_t{0});
}

// Time never moves on the fake, so a wait for elapsed time alone would never end. Calibration has
// to stop by itself and keep the earlier tick rate.
TEST_F(FakeClockTest, CalibrationGivesUpOnAFrozenCounter) {
  fake_.frequency = 1000000;
  fake_.count = 1;
  QueryClockFrequency();
  const uint64_t before = GetProcessorTicksPerSecond();
  CalibrateProcessorTicks();
  EXPECT_EQ(GetProcessorTicksPerSecond(), before);
}

TEST(Clock, RealCounterAdvances) {
  StartupClock();
  ASSERT_TRUE(HasPerformanceCounter());
  EXPECT_GT(GetProcessorTicksPerSecond(), 0u);
  const uint64_t start = GetMicroseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  const uint64_t end = GetMicroseconds();
  // The sleep lasts at least 3 ms, hence the firm lower limit. The upper limit of ten seconds is
  // loose so that a busy machine does not fail the test.
  EXPECT_GE(end - start, 3000u);
  EXPECT_LT(end - start, 10000000u);
  EXPECT_GE(GetMaxMicroseconds(), end);
}

// ---------------------------------------------------------------------------
// Date and time

TEDateTime MakeDate(int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s, int32_t ms) {
  TEDateTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  t.millisecond = ms;
  return t;
}

// The order is strict: equal dates are not before each other in either direction.
TEST(DateTime, IsBeforeComparesFieldsInOrder) {
  const TEDateTime base = MakeDate(2024, 6, 15, 12, 30, 45, 500);
  EXPECT_FALSE(base.IsBefore(base));
  const TEDateTime same = MakeDate(2024, 6, 15, 12, 30, 45, 500);
  EXPECT_FALSE(base.IsBefore(same));
  EXPECT_FALSE(same.IsBefore(base));

  // Each later date differs in one field only, or wins an earlier field while
  // losing every later one.
  const TEDateTime later[] = {
      MakeDate(2024, 6, 15, 12, 30, 45, 501), MakeDate(2024, 6, 15, 12, 30, 46, 0),
      MakeDate(2024, 6, 15, 12, 31, 0, 0),    MakeDate(2024, 6, 15, 13, 0, 0, 0),
      MakeDate(2024, 6, 16, 0, 0, 0, 0),      MakeDate(2024, 7, 1, 0, 0, 0, 0),
      MakeDate(2025, 1, 1, 0, 0, 0, 0),
  };
  for (const TEDateTime& t : later) {
    EXPECT_TRUE(base.IsBefore(t)) << t.year << "-" << t.month << "-" << t.day << " " << t.millisecond;
    // The reverse check catches a comparison that looks at fields separately. July 1 has a smaller
    // day than June 15, yet the month has already decided.
    EXPECT_FALSE(t.IsBefore(base));
  }
}

TEST(DateTime, SetToNowAndClassAnswers) {
  TEDateTime first;
  first.SetToNow();
  EXPECT_GE(first.year, 2020);
  EXPECT_GE(first.month, 1);
  EXPECT_LE(first.month, 12);
  EXPECT_GE(first.day, 1);
  EXPECT_LE(first.day, 31);
  EXPECT_LE(first.hour, 23);
  EXPECT_LE(first.minute, 59);
  // Allows 60 for a leap second.
  EXPECT_LE(first.second, 60);
  EXPECT_LE(first.millisecond, 999);
  // The comparison is strict and resolves milliseconds, so the two readings must be more than one
  // millisecond apart.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  TEDateTime second;
  second.SetToNow();
  EXPECT_TRUE(first.IsBefore(second));

  EXPECT_EQ(first.GetClassId(), 0x400037u);
  EXPECT_EQ(first.GetBaseClassId(), 0x400009u);
  EXPECT_STREQ(first.GetClassName(), "TEDateTime");
  EXPECT_TRUE(first.IsKindOf(TEObject::kClassId));
  // The name lookup ignores case, as the lower-case spelling shows.
  EXPECT_TRUE(first.IsKindOfName("tedatetime"));
}

}  // namespace
