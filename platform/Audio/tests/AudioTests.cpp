#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/Audio/Audio.h"
#include "testsupport/SoundWave.h"

namespace {

using plat::audio::NullDriver;

using soundtest::Wave;

TEST(AudioWave, HeaderIsReadAndBrokenHeadersRefused) {
  const std::vector<uint8_t> wave = Wave(22050, 2205);
  plat::audio::WaveInfo info;
  ASSERT_TRUE(plat::audio::ReadWaveInfo(wave.data(), static_cast<int64_t>(wave.size()), &info));
  EXPECT_EQ(info.rate, 22050);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.bits, 16);
  EXPECT_EQ(info.dataOffset, 44);
  EXPECT_EQ(info.dataBytes, 4410);
  EXPECT_EQ(plat::audio::MeasureSoundData(".wav", wave.data(), static_cast<int64_t>(wave.size())), 100);
  EXPECT_EQ(plat::audio::MeasureSoundData(".xma", wave.data(), static_cast<int64_t>(wave.size())), -1)
      << "the fourth kind has no decoder";
  // Cut anywhere inside the header, or with a zero rate: refused.
  for (size_t cut : {0, 4, 11, 12, 20, 35, 43}) EXPECT_FALSE(plat::audio::ReadWaveInfo(wave.data(), cut, &info)) << cut;
  std::vector<uint8_t> zeroRate = wave;
  std::memset(&zeroRate[24], 0, 4);
  EXPECT_FALSE(plat::audio::ReadWaveInfo(zeroRate.data(), static_cast<int64_t>(zeroRate.size()), &info));
  // A data chunk longer than the bytes is cut at their end.
  EXPECT_TRUE(plat::audio::ReadWaveInfo(wave.data(), 44 + 10, &info));
  EXPECT_EQ(info.dataBytes, 10);
}

std::atomic<int32_t> g_ended{0};
std::atomic<bool> g_otherThread{false};
std::thread::id g_testThread;
void OnEnded(int32_t value) {
  g_ended = value;
  g_otherThread = std::this_thread::get_id() != g_testThread;
}

TEST(AudioNullDriver, SampleEndsAfterLengthTimesLoopsOnTheDriversThread) {
  g_testThread = std::this_thread::get_id();
  g_ended = 0;
  NullDriver driver;
  ASSERT_TRUE(driver.Open(48000, 16, 2, 0));
  const std::vector<uint8_t> wave = Wave(22050, 22050);  // one second
  const plat::audio::SampleHandle sample = driver.AllocateSample();
  ASSERT_NE(sample, 0);
  ASSERT_TRUE(driver.SetSampleData(sample, ".wav", wave.data(), static_cast<int64_t>(wave.size())));
  EXPECT_FALSE(driver.SetSampleData(sample, ".wav", "junk", 4));
  ASSERT_TRUE(driver.SetSampleData(sample, ".wav", wave.data(), static_cast<int64_t>(wave.size())));
  driver.SetSampleLoopCount(sample, 2);
  driver.SetSampleRate(sample, 44100);  // twice as fast: 0.5 s a pass
  driver.SetSampleUserData(sample, 77);
  driver.SetSampleEndCallback(sample, &OnEnded);
  driver.StartSample(sample);
  driver.Advance(999000);
  EXPECT_EQ(g_ended.load(), 0);
  EXPECT_TRUE(driver.GetSample(sample).playing);
  driver.Advance(1000);
  EXPECT_EQ(g_ended.load(), 77);
  EXPECT_TRUE(g_otherThread.load());
  EXPECT_FALSE(driver.GetSample(sample).playing);

  // Forever loops never end; the pool is limited.
  driver.SetSampleLoopCount(sample, 0);
  driver.StartSample(sample);
  driver.Advance(100000000);
  EXPECT_TRUE(driver.GetSample(sample).playing);
  driver.SetSampleHandleLimit(1);
  EXPECT_EQ(driver.AllocateSample(), 0);
  const std::vector<std::string> calls = driver.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetSampleRate 1 44100"), calls.end());
}

}  // namespace
