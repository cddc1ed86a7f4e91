/*
 * Checks the sound command queue, the control thread that empties it and the callback manager. In
 * the fixture tests the thread is not started: the Queue functions append commands and RunCycle
 * carries them out on the test's own thread, so results can be read straight after it. The
 * ThreadedSound tests start the real thread and poll with a time limit instead. They share one
 * process-wide control thread, so each test installs its own driver and winds the thread down
 * before that driver goes away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "base/Math/EHash.h"
#include "platform/Audio/Audio.h"
#include "sound/SoundCommands.h"
#include "sound/SoundThread.h"
#include "testsupport/SoundWave.h"

namespace threadtest {

std::vector<uint8_t> Wave(int32_t frames) { return soundtest::Wave(22050, frames); }

// 2205 frames at 22050 Hz last 0.1 s. The data is static because Lookup hands out bare pointers
// into it, which must stay valid while sounds play.
const std::vector<uint8_t>& Tenth() {
  static const std::vector<uint8_t> data = Wave(2205);  // 100 ms
  return data;
}
// Answers the same wave for every non-null resource without reading through the pointer; null
// means there is no data.
bool Lookup(const void* resource, TSESoundData* out) {
  if (!resource) return false;
  out->data = Tenth().data();
  out->size = static_cast<int64_t>(Tenth().size());
  return true;
}
// Only its address is used, as a non-null resource to look up.
int g_resource = 0;

// The process-wide sound thread driven cycle by cycle on the test's thread.
struct SoundThread : ::testing::Test {
  void SetUp() override {
    TSESoundManager::SetSoundDataLookup(&Lookup);
    thread.SetDriver(&driver);
    ASSERT_EQ(thread.Initialize(), 0);
    thread.RunCycle(0);  // nothing left from an earlier test
    thread.Begin();
  }
  // Runs before the fixture's members are destroyed, so the thread is finished while its driver
  // still exists.
  void TearDown() override { thread.Finish(); }
  // Initialisation is itself a queued command, so a cycle has to run before the manager can be
  // used.
  void InitManager(int32_t quality = 1) {
    TSEManagerConfigRecord record;
    std::strcpy(record.baseFolder, "/nonexistent/");
    record.config.quality = quality;
    QueueInitManagerCommand(&record);
    thread.RunCycle(0);
    ASSERT_TRUE(thread.GetManager()->IsInitialized());
  }

  TSEControlThread& thread = TSEControlThread::Instance();
  plat::audio::NullDriver driver;
};

TEST_F(SoundThread, PlayIdsAreFreshAndLaterCommandsCarryThem) {
  InitManager();
  TSESamplePlayInfo info;
  info.sample = &g_resource;
  info.positional = 1;
  info.position[0] = info.position[1] = info.position[2] = 1.0f;
  // Looping keeps the sound from ending by itself and gives the later stop-looping command
  // something to change.
  info.SetLooping(true);
  // The id is handed out at queueing time, before the sound exists, so that later commands can
  // name it.
  const int32_t id = QueuePlaySampleCommand(info);
  EXPECT_NE(id, 0);
  info.playId = 77;
  EXPECT_EQ(QueuePlaySampleCommand(info), 77) << "a caller's own id is kept";
  const float moved[3] = {2.0f, 3.0f, 4.0f};
  // Queued before any cycle has run: the play and the move are carried out in one cycle, in order,
  // or the move would find no sound.
  QueueSetSoundPositionCommand(id, moved);
  thread.RunCycle(0);
  TSEBaseSound* sound = thread.GetManager()->FindSound(id);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->position[2], 4.0f);
  QueueStopLoopingCommand(id);
  QueueStopSoundCommand(77);
  thread.RunCycle(0);
  // Stopping the loop leaves the sound in place with one pass to play, so the pointer found
  // earlier is still good. Sound 77 was stopped outright and is gone.
  EXPECT_EQ(sound->loopCount, 1);
  EXPECT_EQ(thread.GetManager()->FindSound(77), nullptr);
  // A queued stop fades a sound out over its own fade time.
  TSESamplePlayInfo faded;
  faded.sample = &g_resource;
  faded.SetLooping(true);
  faded.fadeTime = 200000;
  const int32_t fading = QueuePlaySampleCommand(faded);
  thread.RunCycle(0);
  ASSERT_NE(thread.GetManager()->FindSound(fading), nullptr);
  // The cycles here pass an elapsed time of 0, so the fade cannot finish and the sound must still
  // be found. Sound 77, given no fade time, vanished in a single cycle.
  QueueStopSoundCommand(fading);
  thread.RunCycle(0);
  EXPECT_NE(thread.GetManager()->FindSound(fading), nullptr) << "fading out, not cut";

  // The next step gives 0xFFFFFFFF, which is -1 as a signed id; the one after wraps to 0, which is
  // skipped in favour of 1.
  SetSoundPlayIdCounter(0xFFFFFFFEu);
  EXPECT_EQ(NewSoundPlayId(), -1);
  EXPECT_EQ(NewSoundPlayId(), 1) << "the counter wrapping to 0 gives 1";
}

TEST_F(SoundThread, BurstGrowsTheBufferWhichKeepsItsCapacity) {
  InitManager();
  EXPECT_EQ(thread.FrontCapacity(), 4096u);
  // No cycle runs in between, so all 400 commands pile up in the front buffer.
  for (int32_t i = 0; i < 400; ++i) QueueSetSFXVolume(0.5f);
  const uint32_t grown = thread.FrontCapacity();
  EXPECT_GT(grown, 4096u);
  thread.RunCycle(0);
  // The cycle swaps the buffers, so the grown one is now at the back, its capacity unchanged.
  EXPECT_EQ(thread.BackCapacity(), grown);
  EXPECT_FLOAT_EQ(thread.GetManager()->effectsVolume, 0.4f) << "x 0.8";
  // Values out of range are clamped to 0..1: 5 becomes 1 and -1 becomes 0.
  QueueSetMusicVolume(5.0f);
  QueueSetSpeechVolume(-1.0f);
  thread.RunCycle(0);
  EXPECT_FLOAT_EQ(thread.GetManager()->musicVolume, 1.0f);
  EXPECT_FLOAT_EQ(thread.GetManager()->speechVolume, 0.0f);
}

TEST_F(SoundThread, ElapsedRulesAndIdleCyclesUpdate) {
  EXPECT_EQ(TSEControlThread::Elapsed(1500, 1000, 1 << 20), 500);
  // 100 - 1000 = -900, and adding the wrap length 1048576 gives 1047676.
  EXPECT_EQ(TSEControlThread::Elapsed(100, 1000, 1 << 20), (1 << 20) - 900) << "the counter wrapped";
  EXPECT_EQ(TSEControlThread::Elapsed(100, 1000, 0), 20000) << "still negative: 20 ms";
  InitManager();
  // Called on the manager directly, so the queue stays empty. The cycle's 500000 microseconds are
  // half of the one-second fade, which brings the level from 1 to 0.5.
  thread.GetManager()->FadeGlobalLevel(0.0f, 1.0f);
  thread.RunCycle(500000);  // no commands
  EXPECT_FLOAT_EQ(thread.GetManager()->globalLevel, 0.5f);
}

TEST_F(SoundThread, CommandsBeforeInitialisationAreDiscarded) {
  // The queued preload keeps a pointer to this array and sets its third element when the cycle
  // runs, so the array must outlive the cycle.
  int32_t completion[3] = {0, 0, 0};
  TSEStreamPlayInfo stream;
  stream.SetName("Wind.ogg");
  QueuePreloadStreamCommand(3, stream, completion);
  QueueSetMutedCommand(true);
  thread.RunCycle(0);
  EXPECT_EQ(completion[2], 1) << "a preload before start completes";
  EXPECT_FALSE(thread.GetManager()->muted);
  EXPECT_EQ(std::string(TSEPlaySampleCommand().GetName()), "TSEPlaySampleCommand");
  // The type id is a hash of the class name, so renaming a command class changes its id.
  EXPECT_EQ(TSEStopSoundCommand().GetTypeId(), Crc32OfString(0xFFFFFFFFu, "TSEStopSoundCommand"));
}

// A callback that waits for another thread's post: with the records called
// under the manager's lock the other thread could never post.
TEST_F(SoundThread, CallbacksRunOutsideTheLock) {
  // The callback is a lambda without captures, so what it shares with the test has to be static.
  static std::atomic<bool> posted{false};
  static std::atomic<bool> postedDuringCallback{false};
  static TSECallbackManager* callbacks = nullptr;
  static std::thread other;
  callbacks = GetSoundCallbackManager();
  ASSERT_NE(callbacks, nullptr);
  // Statics keep their values if the test is run again in the same process.
  posted = false;
  postedDuringCallback = false;
  TSECallbackRecord record;
  record.key = 5;
  record.function = [](uintptr_t, uintptr_t, uintptr_t) {
    other = std::thread([] {
      TSECallbackRecord more;
      more.key = 6;
      callbacks->Post(more);
      posted = true;
    });
    // Waits at most 200 * 5 ms, about one second. If the lock were held, the post would block and
    // the wait would run out, so the test would fail rather than hang.
    for (int i = 0; i < 200 && !posted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    postedDuringCallback = posted.load();
  };
  callbacks->Post(record);
  callbacks->RunCallbacks(5);
  // Joined only after RunCallbacks has returned; by then the second record is certainly posted and
  // can be counted.
  other.join();
  EXPECT_TRUE(postedDuringCallback.load());
  EXPECT_EQ(callbacks->Count(), 1) << "only the other key's record is left";
  callbacks->Clear();
}

TEST(ThreadedSound, LengthQueriesAndKillAllWithTheThreadRunning) {
  TSEControlThread& thread = TSEControlThread::Instance();
  KillAllSoundsAndWait(9);  // no manager: returns at once
  int64_t length = 0;
  EXPECT_LT(GetStreamFileLength("x.wav", &length), 0) << "no manager";

  // The process id in the name keeps test runs going on at the same time apart.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vt_st_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // 11025 frames at 22050 Hz are half a second, reported below as 500000 microseconds; no frames
  // give a header without sound.
  for (auto [name, frames] : {std::pair{"Empty.wav", 0}, std::pair{"Half.wav", 11025}}) {
    std::ofstream out(folder / name, std::ios::binary);
    const std::vector<uint8_t> data = Wave(frames);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  plat::audio::NullDriver driver(true);
  thread.SetDriver(&driver);
  ASSERT_EQ(thread.Initialize(), 0);
  thread.StartThread();
  TSEManagerConfigRecord record;
  std::strcpy(record.baseFolder, (folder.string() + "/").c_str());
  QueueInitManagerCommand(&record);
  // The thread now carries out the initialisation in its own time, so this polls for up to about a
  // second.
  for (int i = 0; i < 200 && IsSoundManagerInactive(); ++i) {
    thread.Kick();
    thread.ClearKicked();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(IsSoundManagerInactive());
  EXPECT_EQ(GetStreamFileLength("Half.wav", &length), 0);
  EXPECT_EQ(length, 500000);
  EXPECT_LT(GetStreamFileLength("Empty.wav", &length), 0) << "0 ms";
  EXPECT_LT(GetStreamFileLength("Missing.wav", &length), 0) << "cannot be opened: -1 ends the wait";
  KillAllSoundsAndWait(9);
  thread.StopAndWait();
  // The thread is joined before the driver is taken away and the folder removed, so it can no
  // longer use either.
  thread.Join();
  EXPECT_TRUE(IsSoundManagerInactive());
  thread.SetDriver(nullptr);
  std::filesystem::remove_all(folder);
}

// Three producers append while the null driver's end callbacks append stops.
TEST(ThreadedSound, ProducersAndEndCallbacksAppendTogether) {
  TSESoundManager::SetSoundDataLookup(&Lookup);
  TSEControlThread& thread = TSEControlThread::Instance();
  plat::audio::NullDriver driver(true);
  thread.SetDriver(&driver);
  ASSERT_EQ(thread.Initialize(), 0);
  thread.StartThread();
  TSEManagerConfigRecord record;
  std::strcpy(record.baseFolder, "/nonexistent/");
  QueueInitManagerCommand(&record);
  std::vector<std::thread> producers;
  for (int p = 0; p < 3; ++p)
    producers.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        TSESamplePlayInfo info;
        info.sample = &g_resource;
        // Together the three producers queue 600 plays, each without an id of its own, so they
        // also draw on the play id counter at the same time.
        QueuePlaySampleCommand(info);
        QueueSetSFXVolume(0.5f);
        TSEControlThread::Instance().Kick();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  for (std::thread& t : producers) t.join();
  // Gives the last 100 ms samples up to about a second to end, kicking the thread so that the
  // queued stops are carried out.
  for (int i = 0; i < 100 && driver.PlayingCount() > 0; ++i) {
    thread.Kick();
    thread.ClearKicked();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  thread.StopAndWait();
  thread.Join();
  thread.SetDriver(nullptr);
  EXPECT_EQ(driver.PlayingCount(), 0) << "every 100 ms sample ended and was stopped";
}

}  // namespace threadtest
