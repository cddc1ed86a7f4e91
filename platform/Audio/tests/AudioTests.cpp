/*
 * Checks wave header reading, decoding, path lookup, driver choice and the playback of two
 * drivers. Playback time is counted, not waited for: the null driver moves on by Advance and the
 * OpenAL one by the frames that Render mixes, so a test decides how much sound has passed. End
 * callbacks run on the driver's thread and leave their value in global atomics, which the playback
 * tests reset before starting and then read or poll. The OpenAL tests share a fixture that opens
 * the driver and can start a tone, and they judge what plays by the loudness of the mixed frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/Audio/Audio.h"
#include "platform/Audio/AudioDecode.h"
#include "platform/Path.h"
#include "testsupport/SoundWave.h"

namespace {

using plat::audio::NullDriver;

using soundtest::Wave;

// The expected numbers follow from the wave's shape: 2205 mono frames of 2 bytes make 4410 data
// bytes behind a 44-byte header, and 2205 / 22050 s is 100 ms.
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
  // Bytes 24 to 27 of a plain 44-byte wave header hold the sample rate. A rate of zero would leave
  // no way to turn frames into a length.
  std::memset(&zeroRate[24], 0, 4);
  EXPECT_FALSE(plat::audio::ReadWaveInfo(zeroRate.data(), static_cast<int64_t>(zeroRate.size()), &info));
  // A data chunk longer than the bytes is cut at their end.
  EXPECT_TRUE(plat::audio::ReadWaveInfo(wave.data(), 44 + 10, &info));
  // 54 bytes are handed in and the header takes 44, so 10 remain although the chunk still claims
  // 4410.
  EXPECT_EQ(info.dataBytes, 10);
  // 16-bit PCM plays where it lies; nothing is decoded.
  plat::audio::DecodedSound decoded;
  ASSERT_TRUE(plat::audio::DecodeSoundData(".wav", wave.data(), static_cast<int64_t>(wave.size()), &decoded));
  // The result points into the caller's buffer and pcm stays null, so the wave has to outlive the
  // decoded sound.
  EXPECT_EQ(decoded.bytes, wave.data() + 44);
  EXPECT_EQ(decoded.pcm, nullptr);
  EXPECT_EQ(decoded.size, 4410);
}

// The user value of the last end callback. The tests use 77 and 55, so 0 can stand for "not called
// yet"; it is atomic because the driver's thread writes it.
std::atomic<int32_t> g_ended{0};
std::atomic<bool> g_otherThread{false};
// Not atomic, so it has to be set before a sound starts: OnEnded reads it from the driver's
// thread.
std::thread::id g_testThread;
void OnEnded(int32_t value) {
  g_ended = value;
  g_otherThread = std::this_thread::get_id() != g_testThread;
}

// The sound manager names stream files by engine paths below the game's
// folder; the drivers find them through the drive mappings.
TEST(AudioFiles, EnginePathsAreFoundThroughTheDriveMappings) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vt-audio-paths";
  std::filesystem::create_directories(folder / "Songs");
  {
    const std::vector<uint8_t> wave = Wave(22050, 22050 / 2);  // 0.5 s
    // The stream is closed at the end of this block, which flushes the bytes to the file before
    // anything measures it.
    std::ofstream out(folder / "Songs" / "a.wav", std::ios::binary);
    out.write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
  }
  std::ofstream(folder / "Songs" / "junk.wav", std::ios::binary) << "not a sound";
  ASSERT_TRUE(plat::SetDriveMapping('T', folder.c_str()));
  // Kept in a variable because the table below stores only the pointer from c_str().
  const std::string host = (folder / "Songs" / "a.wav").string();
  // Found: either slash, either case of the drive letter, and a plain host path. Refused with -1:
  // a missing folder or file, a file that is no sound, a drive without a mapping, and an empty
  // path.
  const struct {
    const char* path;
    int64_t length;
  } cases[] = {
      {"T:\\Songs\\a.wav", 500}, {"t:/Songs/a.wav", 500}, {host.c_str(), 500},
      {"T:\\Missing\\a.wav", -1}, {"T:\\Songs\\none.wav", -1}, {"T:\\Songs\\junk.wav", -1},
      {"Q:\\Songs\\a.wav", -1}, {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::audio::MeasureSoundFile(c.path), c.length) << c.path;
  NullDriver driver;
  ASSERT_TRUE(driver.Open(48000, 16, 2, 0));
  const plat::audio::StreamHandle stream = driver.OpenStream("T:\\Songs\\a.wav", 0);
  EXPECT_NE(stream, 0);
  EXPECT_EQ(driver.GetStreamLengthMs(stream), 500);
  driver.CloseStream(stream);
  driver.Close();
  // The mapping outlives the test body unless it is removed, and its folder is deleted next.
  plat::SetDriveMapping('T', nullptr);
  std::filesystem::remove_all(folder);
}

// Advance takes microseconds. One second of sound at twice its rate lasts 0.5 s a pass, so two
// passes end at 1000000: after 999000 the sample still plays, and the last 1000 ends it.
TEST(ThreadedAudioNullDriver, SampleEndsAfterLengthTimesLoopsOnTheDriversThread) {
  g_testThread = std::this_thread::get_id();
  g_ended = 0;
  NullDriver driver;
  ASSERT_TRUE(driver.Open(48000, 16, 2, 0));
  const std::vector<uint8_t> wave = Wave(22050, 22050);  // one second
  const plat::audio::SampleHandle sample = driver.AllocateSample();
  ASSERT_NE(sample, 0);
  ASSERT_TRUE(driver.SetSampleData(sample, ".wav", wave.data(), static_cast<int64_t>(wave.size())));
  EXPECT_FALSE(driver.SetSampleData(sample, ".wav", "junk", 4));
  // Set again after the refusal, so the rest of the test does not depend on what a refused call
  // leaves in the sample.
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
  // Read without waiting, so Advance may return only after the callback has run on the driver's
  // thread.
  EXPECT_EQ(g_ended.load(), 77);
  EXPECT_TRUE(g_otherThread.load());
  EXPECT_FALSE(driver.GetSample(sample).playing);

  // Forever loops never end; the pool is limited.
  driver.SetSampleLoopCount(sample, 0);
  driver.StartSample(sample);
  // 100 s, or 200 passes of 0.5 s.
  driver.Advance(100000000);
  EXPECT_TRUE(driver.GetSample(sample).playing);
  driver.SetSampleHandleLimit(1);
  // The sample from above still holds the one permitted handle, so the next allocation gets 0.
  EXPECT_EQ(driver.AllocateSample(), 0);
  const std::vector<std::string> calls = driver.Calls();
  // The null driver logs its calls as text with their arguments; the 1 is the handle of the first
  // sample allocated.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetSampleRate 1 44100"), calls.end());
}

// --- OpenAL on its loopback output ------------------------------------------------

using plat::audio::OpenALDriver;
using soundtest::Tone;

// Also the number of frames in one second of mixing, so kOutputRate / 4 renders 0.25 s. The tones
// are made at 22050 Hz, which does not change how long they last.
constexpr int32_t kOutputRate = 48000;

// The root mean square of count frames mixed now.
double Loudness(OpenALDriver& driver, int32_t count) {
  // Two interleaved channels, so count frames need twice as many values.
  std::vector<int16_t> frames(static_cast<size_t>(count) * 2);
  EXPECT_TRUE(driver.Render(frames.data(), count));
  // Summed as double: one full-scale square is about 1.07e9, and two of them would already
  // overflow an int32_t.
  double sum = 0.0;
  for (int16_t v : frames) sum += double(v) * double(v);
  return std::sqrt(sum / double(frames.size()));
}

// The mixer takes changes at the start of the next block and ramps gains:
// one block is let by before measuring.
double Settled(OpenALDriver& driver, int32_t count) {
  // Mixed only to let time pass. It uses up playing time too: Settled with 2048 takes 4096 frames,
  // about 85 ms of the sound.
  Loudness(driver, 2048);
  return Loudness(driver, count);
}

// Polls, because the callback comes from another thread at a moment the test does not control. It
// returns as soon as the value arrives and gives up after 3 s.
bool WaitFor(const std::atomic<int32_t>& value, int32_t expected) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (value != expected && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return value == expected;
}

// The maximum is tested first, so it wins where both distances are equal. For a minimum of 5 and a
// maximum of 20, a distance of 10 gives 5 / 10 = 0.5. A distance of 0 takes the full-gain branch
// and is never divided by.
float InverseFalloff(float d, float m, float M) {
  if (d >= M) return 0.0f;
  return d <= m ? 1.0f : m / d;
}

// Opens a fresh driver for each test; where it cannot be opened, the test is skipped instead of
// failing.
class ThreadedAudioOpenAL : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the driver opens, so that it is in place before a callback can compare against
    // it.
    g_testThread = std::this_thread::get_id();
    g_ended = 0;
    if (!driver.Open(kOutputRate, 16, 2, 0)) GTEST_SKIP() << "no OpenAL loopback output";
  }
  // A positional tone at the distance from the listener (at the origin).
  plat::audio::SampleHandle PlayTone(float distance, int32_t loops = 1) {
    const plat::audio::SampleHandle sample = driver.AllocateSample();
    // EXPECT and not ASSERT: the fatal checks return without a value, which a function with a
    // result cannot do.
    EXPECT_NE(sample, 0);
    EXPECT_TRUE(driver.SetSampleData(sample, ".wav", tone.data(), static_cast<int64_t>(tone.size())));
    driver.SetSample3DPosition(sample, distance, 0.0f, 0.0f);
    driver.SetSample3DDistances(sample, 1.0f, 100.0f);
    driver.SetSampleFalloff(sample, &InverseFalloff);
    driver.SetSampleLoopCount(sample, loops);
    driver.SetSampleUserData(sample, 77);
    driver.SetSampleEndCallback(sample, &OnEnded);
    // Started last, once position, distances, loops and callback are set, so that not even the
    // first block is mixed without them.
    driver.StartSample(sample);
    return sample;
  }

  OpenALDriver driver{true};
  const std::vector<uint8_t> tone = Tone(22050, 4410, 440.0);  // 0.2 s
};

// The tone lasts 9600 output frames and the near and far measurements take 4096 each, so both fit
// into its single pass. Longer blocks or a shorter tone would run them into its end.
TEST_F(ThreadedAudioOpenAL, ToneIsHeardFallsWithDistanceAndEnds) {
  const plat::audio::SampleHandle sample = PlayTone(1.0f);
  const double near = Settled(driver, 2048);
  EXPECT_GT(near, 500.0) << "the block is not silent";
  driver.SetSample3DPosition(sample, 10.0f, 0.0f, 0.0f);
  const double far = Settled(driver, 2048);
  EXPECT_GT(far, 10.0);
  // The falloff gives 1 / 10 here; the limit of 0.2 leaves room for the mixer.
  EXPECT_LT(far, near * 0.2) << "a tenth of the gain at ten times the distance";
  driver.SetSample3DPosition(sample, 150.0f, 0.0f, 0.0f);
  EXPECT_LT(Settled(driver, 1024), 1.0) << "beyond the maximum distance: nothing";
  // Past the end (0.2 s of data at 48 kHz output): the callback, from the driver's thread.
  Loudness(driver, kOutputRate / 4);
  EXPECT_TRUE(WaitFor(g_ended, 77));
  EXPECT_TRUE(g_otherThread);
}

// Inside the minimum distance the voice plays at full gain, between the two
// it falls as minimum / distance, past the maximum it is silent; the same
// with a falloff function and with the driver's own. A later setting
// replaces both distances.
TEST_F(ThreadedAudioOpenAL, MinimumAndMaximumDistancesShapeTheGain) {
  // Looped forever, so the tone lasts through all the cases. At its minimum distance of 1 it plays
  // at full gain, the reference for the ratios below.
  const plat::audio::SampleHandle sample = PlayTone(1.0f, 0);
  const double full = Settled(driver, 2048);
  ASSERT_GT(full, 500.0);
  // The second pair of distances shows that both are replaced: at 4 m a minimum still at 5 would
  // give 1.0 instead of 2 / 4 = 0.5, and at 10 m a maximum still at 20 would leave the tone
  // audible.
  struct Case {
    float minimum, maximum, distance, gain;
  } cases[] = {
      {5.0f, 20.0f, 4.0f, 1.0f}, {5.0f, 20.0f, 10.0f, 0.5f}, {5.0f, 20.0f, 25.0f, 0.0f},
      {2.0f, 8.0f, 4.0f, 0.5f},  {2.0f, 8.0f, 10.0f, 0.0f},
  };
  for (plat::audio::FalloffFunction falloff :
       {&InverseFalloff, static_cast<plat::audio::FalloffFunction>(nullptr)}) {
    driver.SetSampleFalloff(sample, falloff);
    for (const Case& c : cases) {
      driver.SetSample3DDistances(sample, c.minimum, c.maximum);
      driver.SetSample3DPosition(sample, c.distance, 0.0f, 0.0f);
      EXPECT_NEAR(Settled(driver, 2048) / full, c.gain, 0.05)
          << (falloff ? "falloff function" : "own falloff") << ": " << c.minimum << "-" << c.maximum
          << " m at " << c.distance << " m";
    }
  }
  driver.EndSample(sample);
}

TEST_F(ThreadedAudioOpenAL, LoopCountsPlayThatManyPassesAndZeroForever) {
  PlayTone(1.0f, 3);
  Loudness(driver, kOutputRate / 2);  // 0.5 s of 0.6 s
  // Gives the driver's thread time to report an end that came too early; without the pause the
  // check could pass before the callback arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(g_ended, 0) << "three passes last 0.6 s";
  // 0.5 s and 0.2 s make 0.7 s, past the 0.6 s of three passes.
  Loudness(driver, kOutputRate / 5);
  EXPECT_TRUE(WaitFor(g_ended, 77));

  // The first sample left 77 here, and the endless one carries the same user value.
  g_ended = 0;
  const plat::audio::SampleHandle forever = PlayTone(1.0f, 0);
  // One second is five passes of the tone; the next block has to be loud still.
  Loudness(driver, kOutputRate);
  EXPECT_GT(Loudness(driver, 1024), 500.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(g_ended, 0);
  driver.EndSample(forever);
  EXPECT_LT(Settled(driver, 1024), 1.0);
}

TEST_F(ThreadedAudioOpenAL, StreamPlaysFromTheFileThroughItsLoops) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "vt-openal-stream.wav";
  {
    const std::vector<uint8_t> wave = Tone(22050, 22050 / 2, 300.0);  // 0.5 s
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
  }
  EXPECT_EQ(driver.OpenStream("/nonexistent/none.wav", 0), 0);
  ASSERT_TRUE(plat::SetDriveMapping('T', file.parent_path().c_str()));
  const plat::audio::StreamHandle stream = driver.OpenStream("T:\\vt-openal-stream.wav", 0);
  // Removed while the stream is open: only OpenStream may need the mapping, not the reads that
  // follow during playback.
  plat::SetDriveMapping('T', nullptr);
  ASSERT_NE(stream, 0);
  EXPECT_EQ(driver.GetStreamLengthMs(stream), 500);
  const plat::audio::SampleHandle sample = driver.GetStreamSample(stream);
  ASSERT_NE(sample, 0);
  driver.SetSampleVolumePan(sample, 1.0f, 0.5f);
  // Different from the 77 of the samples, so the value shows that the stream's own callback data
  // arrived.
  driver.SetStreamUserData(stream, 55);
  driver.SetStreamEndCallback(stream, &OnEnded);
  driver.SetStreamLoopCount(stream, 2);
  driver.StartStream(stream);
  // Mixed in small blocks so that the driver's thread keeps the queue filled.
  double loudest = 0.0;
  // 40 blocks of 1024 are 40960 frames, about 0.85 s: into the second pass but short of the end at
  // 1 s.
  for (int32_t i = 0; i < 40; ++i) loudest = std::max(loudest, Loudness(driver, 1024));  // 0.85 s
  EXPECT_EQ(g_ended, 0);
  // 20 more blocks bring the total to 61440 frames, 1.28 s, past both passes.
  for (int32_t i = 0; i < 20; ++i) Loudness(driver, 1024);
  EXPECT_GT(loudest, 500.0);
  EXPECT_TRUE(WaitFor(g_ended, 55)) << "two passes of 0.5 s";
  driver.CloseStream(stream);
  std::filesystem::remove(file);
}

TEST_F(ThreadedAudioOpenAL, UndecodableDataIsRefused) {
  const plat::audio::SampleHandle sample = driver.AllocateSample();
  ASSERT_NE(sample, 0);
  EXPECT_FALSE(driver.SetSampleData(sample, ".xma", tone.data(), static_cast<int64_t>(tone.size())));
  // The opening tags are right, but no format or data chunk follows them.
  EXPECT_FALSE(driver.SetSampleData(sample, ".wav", "RIFF0000WAVEjunk", 16));
  EXPECT_FALSE(driver.SetSampleData(sample, ".ogg", tone.data(), 30)) << "a cut header";
  EXPECT_TRUE(driver.SetSampleData(sample, ".ogg", tone.data(), static_cast<int64_t>(tone.size())))
      << "a wave under another hint is still decoded by its own header";
}

TEST(AudioDriverChoice, HeadlessOrNoDeviceFallsBackToTheNullDriver) {
  // Starts as true, so the false expected below proves that the call wrote it.
  bool fellBack = true;
  std::unique_ptr<plat::audio::Driver> headless = plat::audio::OpenAudioDriver(true, &fellBack);
  EXPECT_NE(dynamic_cast<NullDriver*>(headless.get()), nullptr);
  EXPECT_FALSE(fellBack) << "a headless run asked for no device";
  std::unique_ptr<plat::audio::Driver> wanted = plat::audio::OpenAudioDriver(false, &fellBack);
  // Machines with and without a sound device both run this test, so the expected driver depends on
  // what answers.
  if (OpenALDriver::DeviceAnswers()) {
    EXPECT_NE(dynamic_cast<OpenALDriver*>(wanted.get()), nullptr);
    EXPECT_FALSE(fellBack);
  } else {
    EXPECT_NE(dynamic_cast<NullDriver*>(wanted.get()), nullptr);
    EXPECT_TRUE(fellBack);
  }
  ASSERT_TRUE(wanted->Open(48000, 16, 2, 0));
  wanted->Close();
}

}  // namespace
