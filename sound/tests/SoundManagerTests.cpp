/*
 * Runs TSESoundManager on a NullDriver and checks which samples get a voice, how streams and fades
 * follow each other, and what the driver is told. The fixture writes short wave files for streams
 * into a temporary folder, while samples get their data from a lookup in memory. A test calls
 * Start with the pool size it wants, plays records made by the helpers and moves time on with
 * Update, in microseconds. TearDown shuts the manager down before the files go.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/Audio/Audio.h"
#include "sound/SoundManager.h"
#include "testsupport/SoundWave.h"

namespace managertest {

// The second argument is a number of samples: 500 ms gives 22050 * 500 / 1000 = 11025. Multiplying
// first keeps the fraction, but the product fits an int32_t only up to 97391 ms.
std::vector<uint8_t> Wave(int32_t milliseconds) { return soundtest::Wave(22050, 22050 * milliseconds / 1000); }

// Every test resource is one second of wave data.
const std::vector<uint8_t>& Second() {
  // Lookup hands out pointers into this vector, so it is built once and stays in place until the
  // process ends.
  static const std::vector<uint8_t> data = Wave(1000);
  return data;
}
// Any resource that is not null yields the same data, so tests need no real sound resource.
bool Lookup(const void* resource, TSESoundData* out) {
  if (!resource) return false;
  out->data = Second().data();
  out->size = static_cast<int64_t>(Second().size());
  out->hint = ".wav";
  return true;
}

// This and g_group count only by their addresses, as a resource and as a group; their values are
// not read here.
int g_resource = 0;
int g_group = 0;

struct Manager : ::testing::Test {
  void SetUp() override {
    TSESoundManager::SetSoundDataLookup(&Lookup);
    // The process id in the name keeps test processes that run side by side out of each other's
    // files.
    folder = std::filesystem::temp_directory_path() / ("vt_sound_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Music");
    for (const char* name : {"Music/A.wav", "Music/B.wav", "Wind.wav"}) {
      std::ofstream out(folder / name, std::ios::binary);
      const std::vector<uint8_t> data = Wave(500);
      out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    base = folder.string() + "/";
  }
  void TearDown() override {
    // Runs also after a test that shut the manager down itself or never started it, so Shutdown
    // has to bear both. It comes before remove_all so that no stream still needs the files.
    manager.Shutdown();
    std::filesystem::remove_all(folder);
  }
  // A pool of `voices` voices.
  void Start(int32_t voices) {
    // Start(2) allows 1 + 3 + 2 = 6 handles. The song voice and the three extras take four, which
    // leaves the two pool voices that the last check expects.
    driver.SetSampleHandleLimit(1 + 3 + voices);  // song voice, extras, pool
    TSEManagerConfig config;
    // Points into the fixture's own string, which is declared before the manager and so outlives
    // it.
    config.baseFolder = base.c_str();
    config.quality = 1;
    config.extraVoices = 3;
    config.duckingFadeTime = 0;
    ASSERT_EQ(manager.Initialize(config), 0);
    ASSERT_EQ(static_cast<int32_t>(manager.FreeVoices().size()), voices);
  }
  TSESamplePlayInfo Sample(int32_t id, int32_t priority = 0) {
    TSESamplePlayInfo record;
    record.sample = &g_resource;
    record.playId = id;
    record.priority = priority;
    return record;
  }
  // Places the sound on the x axis. The tests leave the listener where it starts, so x is the
  // distance to it.
  TSESamplePlayInfo At(int32_t id, float x) {
    TSESamplePlayInfo record = Sample(id);
    record.positional = 1;
    record.position[0] = x;
    record.position[1] = record.position[2] = 0.0f;
    return record;
  }
  // Channel 0 is music and 1 is ambient; -1 is neither. The fade time is in microseconds, so
  // 2000000 means 2 s.
  TSEStreamPlayInfo Stream(int32_t id, const char* name, int32_t channel, int64_t fade) {
    TSEStreamPlayInfo record;
    record.SetName(name);
    record.playId = id;
    record.channel = channel;
    record.fadeTime = fade;
    return record;
  }
  // Keeps the order of the active voices, and the tests compare that order: a sound that takes
  // over a voice appears in its place.
  std::vector<int32_t> Playing() {
    std::vector<int32_t> ids;
    for (const TSESample* voice : manager.ActiveVoices())
      if (voice->playing) ids.push_back(voice->playId);
    return ids;
  }

  std::filesystem::path folder;
  std::string base;
  // Declared before the manager, which holds its address, so the manager is destroyed first.
  plat::audio::NullDriver driver;
  TSESoundManager manager{&driver};
};

TEST_F(Manager, FullPoolStealsByPriority) {
  Start(2);
  struct Case {
    const char* what;
    int32_t first, second, request;
    bool starts;
    std::vector<int32_t> after;
  } cases[] = {
      {"equal priority steals", 5, 7, 5, true, {3, 2}},
      {"lower is refused", 5, 7, 4, false, {1, 2}},
      {"the earliest of equal lowest is stolen", 5, 5, 5, true, {3, 2}},
  };
  for (const Case& c : cases) {
    // Frees the voices of the case before; otherwise the two starts below would have to steal.
    manager.StopAllSamples();
    ASSERT_TRUE(manager.TryPlaySample(Sample(1, c.first)));
    ASSERT_TRUE(manager.TryPlaySample(Sample(2, c.second)));
    EXPECT_EQ(manager.TryPlaySample(Sample(3, c.request)), c.starts) << c.what;
    EXPECT_EQ(Playing(), c.after) << c.what;
  }
}

TEST_F(Manager, MaximumDistanceAndGroupLimitWithDormantReturn) {
  Start(8);
  TSESamplePlayInfo edge = At(1, 80.0f);
  EXPECT_TRUE(manager.TryPlaySample(edge)) << "exactly at the maximum";
  EXPECT_FALSE(manager.TryPlaySample(At(2, 80.01f))) << "beyond it";
  manager.StopAllSamples();

  auto grouped = [&](int32_t id, float x) {
    TSESamplePlayInfo record = At(id, x);
    record.SetLooping(true);
    record.SetGroup(&g_group, 0, 2);
    // Creates the group if needed and sets its limit, so the limit already holds for the first
    // sound.
    manager.FindOrCreateGroup(&g_group)->limit = 2;
    return record;
  };
  ASSERT_TRUE(manager.TryPlaySample(grouped(10, 30.0f)));
  ASSERT_TRUE(manager.TryPlaySample(grouped(11, 20.0f)));
  EXPECT_FALSE(manager.TryPlaySample(grouped(12, 40.0f))) << "farther than both";
  EXPECT_TRUE(manager.TryPlaySample(grouped(13, 10.0f))) << "closer: replaces the farther";
  EXPECT_EQ(Playing(), (std::vector<int32_t>{13, 11}));
  // Only the sound that lost its voice waits here. Sound 12, refused from the start, is not kept
  // for later.
  ASSERT_EQ(manager.DormantSounds().size(), 1u);
  EXPECT_EQ(manager.DormantSounds().front()->record.playId, 10);

  // When the group has room again the dormant one comes back at its retry.
  manager.StopSound(11, false);
  // The group has room at once, but a dormant sound waits for its retry: not yet after 50 ms, back
  // after 50 + 60 = 110 ms.
  manager.Update(50000);
  EXPECT_EQ(manager.DormantSounds().size(), 1u);
  manager.Update(60000);
  EXPECT_TRUE(manager.DormantSounds().empty());
  EXPECT_EQ(Playing(), (std::vector<int32_t>{13, 10}));

  // A stop for a dormant id cancels it.
  manager.MakeDormant(grouped(20, 5.0f));
  manager.StopSound(20, true);
  EXPECT_TRUE(manager.DormantSounds().empty());
}

TEST_F(Manager, MusicAndAmbientStreams) {
  Start(4);
  manager.PlayStream(Stream(1, "Music\\A.wav", 0, 6000000));
  manager.PlayStream(Stream(2, "Wind.wav", 1, 0));
  ASSERT_EQ(manager.Streams().size(), 2u);
  EXPECT_EQ(manager.CurrentMusic().playId, 1);

  // StopMusic(0) fades over the music's own time, capped at 4 s.
  manager.StopMusic(0.0f);
  // The stream's own fade time is 6 s, so the cap of 4 s decides. The update by 4000000 below then
  // ends the fade and with it the stream, leaving the ambient one.
  ASSERT_EQ(manager.Fades().size(), 1u);
  EXPECT_FLOAT_EQ(manager.Fades()[0].duration, 4.0f);
  EXPECT_TRUE(manager.Fades()[0].stopAtEnd);
  manager.Update(4000000);
  EXPECT_EQ(manager.Streams().size(), 1u);
  // StopAmbient(0) stops at once.
  manager.StopAmbient(0.0f);
  EXPECT_TRUE(manager.Streams().empty());

  // New music fades the old over the new stream's fade time.
  manager.PlayStream(Stream(3, "Music\\A.wav", 0, 0));
  manager.PlayStream(Stream(4, "Music\\B.wav", 0, 2000000));
  ASSERT_EQ(manager.Fades().size(), 2u) << "the old fades out, the new fades in";
  // Stream 3 has a fade time of 0 itself; its 2 s come from stream 4.
  EXPECT_EQ(manager.Fades()[0].playId, 3);
  EXPECT_FLOAT_EQ(manager.Fades()[0].duration, 2.0f);

  // Nothing happens to music while a song plays.
  ASSERT_TRUE(manager.PlaySong(Sample(50)));
  manager.PlayStream(Stream(5, "Music\\A.wav", 0, 0));
  EXPECT_EQ(manager.CurrentMusic().playId, 4);

  // Absolute names and names climbing out of the base folder are refused.
  for (const char* name : {"C:\\Music\\A.wav", "/etc/passwd", "..\\x.wav", "Music/../../x.wav"})
    EXPECT_EQ(manager.ResolveStreamName(name), "") << name;
  // Backslashes become slashes, and the base folder already ends in one.
  EXPECT_EQ(manager.ResolveStreamName("Music\\A.wav"), base + "Music/A.wav");
  const size_t before = manager.Streams().size();
  // Channel -1 is used because music is ignored anyway while the song plays, which would hide the
  // refusal of the name.
  manager.PlayStream(Stream(6, "..\\..\\x.wav", -1, 0));
  EXPECT_EQ(manager.Streams().size(), before);
}

TEST_F(Manager, VolumeKindsAndPreload) {
  Start(2);
  manager.SetVolumeKind(1, 0.5f);
  EXPECT_FLOAT_EQ(manager.effectsVolume, 0.5f);
  EXPECT_FLOAT_EQ(manager.ambientVolume, 0.5f) << "kind 1 sets effects and ambient";
  manager.SetVolumeKind(3, 0.25f);
  EXPECT_FLOAT_EQ(manager.speechVolume, 0.25f);
  EXPECT_FLOAT_EQ(manager.effectsVolume, 0.5f);

  // The manager writes here when the preload is done, so the array must live until then: the play
  // id goes into the first place and a 1 into the third.
  int32_t completion[3] = {0, 0, 0};
  manager.QueuePreload(Stream(8, "Wind.wav", -1, 0), completion);
  manager.Update(1000);
  EXPECT_EQ(completion[0], 8);
  EXPECT_EQ(completion[2], 1);
  ASSERT_EQ(manager.PreloadedStreams().size(), 1u);
  // Name and case differ from the file on disk in no way but the letters' case, and the play id is
  // another one, so the match is by name without regard to case.
  manager.PlayStream(Stream(9, "wind.WAV", -1, 0));
  EXPECT_TRUE(manager.PreloadedStreams().empty()) << "adopted by a stream of the same name";
}

// A stream that ignores the master levels still follows its channel's own
// volume: a change of that volume relevels it at once.
TEST_F(Manager, VolumeKindsRelevelStreamsThatIgnoreMasterLevels) {
  Start(2);
  struct Case {
    int32_t kind, channel;
    const char* name;
    float level;
  } cases[] = {{1, 1, "Wind.wav", 0.25f}, {4, 1, "Wind.wav", 0.75f}, {3, -1, "Music\\A.wav", 0.375f}};
  int32_t id = 1;
  for (const Case& c : cases) {
    // Removes the stream of the case before, so front() below is the one just played.
    manager.KillAll(true, true);
    TSEStreamPlayInfo record = Stream(id++, c.name, c.channel, 0);
    record.volume = 0.5f;
    record.ignoresMasterLevels = 1;
    manager.PlayStream(record);
    ASSERT_EQ(manager.Streams().size(), 1u) << "kind " << c.kind;
    const plat::audio::SampleHandle handle = manager.Streams().front()->sampleHandle;
    ASSERT_NE(handle, 0) << "kind " << c.kind;
    manager.SetVolumeKind(c.kind, c.level);
    // The level replaces the earlier one and does not build on it: after 0.25 for ambient, the
    // second case gives 0.5 * 0.75 = 0.375.
    EXPECT_FLOAT_EQ(driver.GetSample(handle).volume, 0.5f * c.level) << "kind " << c.kind;
  }
}

// The driver's own memory comes from the manager's heap "Miles" while the
// manager runs, and from malloc before and after.
TEST_F(Manager, DriverMemoryComesFromTheManagersHeap) {
  EXPECT_FALSE(manager.GetDriverHeap().IsCreated());
  Start(2);
  TEDLHeap& heap = manager.GetDriverHeap();
  ASSERT_TRUE(heap.IsCreated());
  EXPECT_STREQ(heap.GetName(), "Miles");
  // The running driver may already hold blocks, so only the change against this count is checked.
  const int32_t before = heap.GetLiveBlockCount();
  {
    // The block is given back at the closing brace, which brings the count to its old value before
    // Shutdown ends the heap.
    plat::audio::MemoryBlock block(1000);
    ASSERT_NE(block.data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data) % 16, 0u);
    EXPECT_EQ(heap.GetLiveBlockCount(), before + 1);
    EXPECT_GE(heap.GetUsableSize(block.data), 1000u);
  }
  EXPECT_EQ(heap.GetLiveBlockCount(), before);
  manager.Shutdown();
  EXPECT_FALSE(manager.GetDriverHeap().IsCreated());
  plat::audio::MemoryBlock after(1000);
  EXPECT_NE(after.data, nullptr) << "back to malloc";
}

// The distance low-pass of positional voices: between its start and end
// distances (or, for a start of 0, the voice's distances times the configured
// factors) the cut falls from 1 to 0; a negative start or a voice without a
// place has none.
// A quality outside 1-3 turns sound off: nothing is set up, and that is no
// failure.
TEST_F(Manager, QualityZeroSetsNothingUp) {
  TSEManagerConfig off;
  off.quality = 0;
  // The result is 0 just as for a working setup, so a caller that needs to know whether sound is
  // up has to ask IsInitialized.
  EXPECT_EQ(manager.Initialize(off), 0);
  EXPECT_FALSE(manager.IsInitialized());
  EXPECT_TRUE(manager.FreeVoices().empty());
}

TEST_F(Manager, DistanceLowPassFollowsTheListener) {
  Start(8);
  struct Case {
    const char* what;
    uint8_t positional;
    float start, end, minimum, maximum;
    float cut;  // -1: no low-pass set
  } cases[] = {
      {"between its distances", 1, 10.0f, 30.0f, 1.0f, 80.0f, 0.5f},
      {"start 0: the voice's distances", 1, 0.0f, 0.0f, 10.0f, 30.0f, 0.5f},
      {"negative start: none", 1, -1.0f, 0.0f, 1.0f, 80.0f, -1.0f},
      {"no place: none", 0, 10.0f, 30.0f, 1.0f, 80.0f, -1.0f},
  };
  int32_t id = 1;
  for (const Case& c : cases) {
    manager.StopAllSamples();
    TSESamplePlayInfo record = At(id++, 20.0f);
    record.positional = c.positional;
    record.lowPassStart = c.start;
    record.lowPassEnd = c.end;
    record.minimumDistance = c.minimum;
    record.maximumDistance = c.maximum;
    ASSERT_TRUE(manager.TryPlaySample(record)) << c.what;
    // Drops the calls made by starting the voice, so that only what Update sends is examined.
    driver.ClearCalls();
    manager.Update(1000);
    std::string cut;
    // Keeps the text after the last space of the last matching call, which is the cut. It stays
    // empty if no low-pass was set.
    for (const std::string& call : driver.Calls())
      if (call.rfind("SetSampleLowPass", 0) == 0) cut = call.substr(call.rfind(' ') + 1);
    if (c.cut < 0.0f)
      EXPECT_EQ(cut, "") << c.what;
    else
      EXPECT_EQ(cut, "0.5") << c.what;
  }
}

TEST(SoundFalloff, LinearAndDefault) {
  EXPECT_FLOAT_EQ(LinearFalloff(5.0f, 10.0f, 20.0f), 1.0f);
  // Halfway between the two distances: (20 - 15) / (20 - 10) = 0.5. Closer than the minimum the
  // level stays at 1, and at the maximum it is 0.
  EXPECT_FLOAT_EQ(LinearFalloff(15.0f, 10.0f, 20.0f), 0.5f);
  EXPECT_FLOAT_EQ(LinearFalloff(20.0f, 10.0f, 20.0f), 0.0f);
  EXPECT_FLOAT_EQ(DefaultFalloff(20.0f, 10.0f, 100.0f), 0.5f);
  EXPECT_FLOAT_EQ(DefaultFalloff(300.0f, 10.0f, 1000.0f), 0.0f) << "the maximum is capped at 300";
  // Shows that the cap shapes the whole curve and not just its end: a maximum of 1000 gives the
  // same level at 200 as one of 300.
  EXPECT_FLOAT_EQ(DefaultFalloff(200.0f, 10.0f, 1000.0f), DefaultFalloff(200.0f, 10.0f, 300.0f));
}

}  // namespace managertest
