#include <gtest/gtest.h>

#include <ctime>

#include "platform/Clock.h"
#include "platform/Thread.h"
#include "platform/Window.h"

namespace {

int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override {
    plat::InstallFakeClock(nullptr);
    plat::StopFixedClock();
  }
};

TEST_F(ClockTest, TheFixedClockMovesOnlyByItsStepAtEachFrame) {
  int64_t real = 0;
  ASSERT_TRUE(plat::QueryPerformanceCounter(&real));
  plat::StartFixedClock(33000);
  EXPECT_TRUE(plat::FixedClockRunning());
  int64_t first = 0, count = 0;
  ASSERT_TRUE(plat::QueryPerformanceCounter(&first));
  EXPECT_GE(first, real);  // where the real counter stood
  plat::SleepMs(3);
  ASSERT_TRUE(plat::QueryPerformanceCounter(&count));
  EXPECT_EQ(count, first);
  plat::FrameTick();  // the frame loop's tick steps it
  plat::StepFixedClock();
  ASSERT_TRUE(plat::QueryPerformanceCounter(&count));
  EXPECT_EQ(count - first, 2 * 330000);  // 100 ns ticks
  // A new step runs from where the clock stands; a stopped clock stays
  // stopped.
  plat::SetFixedClockStep(100000);
  plat::StepFixedClock();
  ASSERT_TRUE(plat::QueryPerformanceCounter(&count));
  EXPECT_EQ(count - first, 2 * 330000 + 1000000);
  // A fake clock comes first; stopped, the real counter answers again.
  plat::FakeClock fake;
  fake.count = 7;
  plat::InstallFakeClock(&fake);
  ASSERT_TRUE(plat::QueryPerformanceCounter(&count));
  EXPECT_EQ(count, 7);
  plat::InstallFakeClock(nullptr);
  plat::StopFixedClock();
  EXPECT_FALSE(plat::FixedClockRunning());
  plat::SetFixedClockStep(33000);
  EXPECT_FALSE(plat::FixedClockRunning());
  plat::StepFixedClock();
  ASSERT_TRUE(plat::QueryPerformanceCounter(&count));
  EXPECT_GT(count, first);
}

TEST_F(ClockTest, CounterTicksIn100NanosecondSteps) {
  int64_t frequency = 0;
  ASSERT_TRUE(plat::QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency, 10000000);
  // Against the monotonic clock over a sleep, bracketed on both ends (the
  // counter may stand ahead of it after a stopped fixed clock).
  const int64_t before = MonotonicNs();
  int64_t count = 0;
  ASSERT_TRUE(plat::QueryPerformanceCounter(&count));
  const int64_t afterFirst = MonotonicNs();
  plat::SleepMs(3);
  const int64_t beforeLater = MonotonicNs();
  int64_t later = 0;
  ASSERT_TRUE(plat::QueryPerformanceCounter(&later));
  const int64_t after = MonotonicNs();
  EXPECT_GE(later - count, 30000);
  EXPECT_GE(later - count, (beforeLater - afterFirst) / 100 - 1);
  EXPECT_LE(later - count, (after - before) / 100 + 1);
}

// The picture harness steps its clock faster than the machine draws: stopped
// ahead, a counter that fell back to the real one had frame loops waiting
// out the whole lead.
TEST_F(ClockTest, StoppedAheadTheCounterGoesOnFromTheFixedClock) {
  plat::StartFixedClock(1000000);  // a second a step
  for (int i = 0; i < 30; ++i) plat::StepFixedClock();
  int64_t ahead = 0;
  ASSERT_TRUE(plat::QueryPerformanceCounter(&ahead));
  plat::StopFixedClock();
  int64_t count = 0;
  ASSERT_TRUE(plat::QueryPerformanceCounter(&count));
  EXPECT_GE(count, ahead);
  EXPECT_LT(count - ahead, 10000000);  // on from there, not 30 s on
  plat::SleepMs(3);
  int64_t later = 0;
  ASSERT_TRUE(plat::QueryPerformanceCounter(&later));
  EXPECT_GE(later - count, 30000);  // and it runs again
  // Started again, the fixed clock starts where the counter stands.
  plat::StartFixedClock(33000);
  ASSERT_TRUE(plat::QueryPerformanceCounter(&count));
  EXPECT_GE(count, later);
  plat::StopFixedClock();  // not ahead: no jump
  int64_t stopped = 0;
  ASSERT_TRUE(plat::QueryPerformanceCounter(&stopped));
  EXPECT_GE(stopped, count);
  EXPECT_LT(stopped - count, 10000000);
}

TEST_F(ClockTest, FakeClockAnswersWhileInstalled) {
  plat::FakeClock fake;
  fake.frequency = 1000;
  fake.count = 5;
  plat::InstallFakeClock(&fake);
  int64_t frequency = 0, count = 0;
  EXPECT_TRUE(plat::QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency, 1000);
  EXPECT_TRUE(plat::QueryPerformanceCounter(&count));
  EXPECT_EQ(count, 5);
  fake.count = 0x7FFFFFFFFFFFFFFF;
  EXPECT_TRUE(plat::QueryPerformanceCounter(&count));
  EXPECT_EQ(count, 0x7FFFFFFFFFFFFFFF);

  // Frequency 0: the machine has no performance counter.
  fake.frequency = 0;
  EXPECT_FALSE(plat::QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency, 0);
  EXPECT_FALSE(plat::QueryPerformanceCounter(&count));

  plat::InstallFakeClock(nullptr);
  EXPECT_TRUE(plat::QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency, 10000000);
  EXPECT_FALSE(plat::QueryPerformanceFrequency(nullptr));
  EXPECT_FALSE(plat::QueryPerformanceCounter(nullptr));
}

TEST_F(ClockTest, TimeStampCounterAdvances) {
  const uint64_t first = plat::ReadTimeStampCounter();
  plat::SleepMs(1);
  EXPECT_NE(plat::ReadTimeStampCounter(), first);
}

TEST_F(ClockTest, SystemTimeIsUtcNowWithOneBasedMonth) {
  plat::SystemTime now{};
  // Bracketed with the precise wall clock: time() reads a coarse one that can
  // trail it across a second boundary.
  timespec before, after;
  clock_gettime(CLOCK_REALTIME, &before);
  plat::GetSystemTimeUtc(&now);
  clock_gettime(CLOCK_REALTIME, &after);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_LE(now.day, 31);
  EXPECT_GE(now.hour, 0);
  EXPECT_LE(now.hour, 23);
  EXPECT_GE(now.minute, 0);
  EXPECT_LE(now.minute, 59);
  EXPECT_GE(now.second, 0);
  EXPECT_LE(now.second, 59);
  EXPECT_GE(now.milliseconds, 0);
  EXPECT_LE(now.milliseconds, 999);

  const int64_t days = DaysFromCivil(now.year, now.month, now.day);
  const int64_t seconds = days * 86400 + now.hour * 3600 + now.minute * 60 + now.second;
  EXPECT_GE(seconds * 1000 + now.milliseconds, static_cast<int64_t>(before.tv_sec) * 1000 + before.tv_nsec / 1000000);
  EXPECT_LE(seconds * 1000 + now.milliseconds, static_cast<int64_t>(after.tv_sec) * 1000 + after.tv_nsec / 1000000);
  // 1970-01-01 was a Thursday; Sunday is 0.
  EXPECT_EQ(now.dayOfWeek, static_cast<int32_t>((days + 4) % 7));
  plat::GetSystemTimeUtc(nullptr);
}

}  // namespace
