// The title song: loaded on its own thread into its own heap and played by
// the frame as a looping sample; streamed songs go to the sound engine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "testsupport/SoundProbe.h"
#include "base/Memory/EHeap.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/Display/Songs.h"
#include "game/App/Display/tests/BootFixture.h"
#include "kz/Sound/KZSoundRecords.h"
#include "platform/Thread.h"
#include "sound/SoundModule.h"
#include "testsupport/DebugCapture.h"

namespace {

class ThreadedSongs : public bootfixture::BootFixture {
 protected:
  // Frames until the loaded song plays (song state 2).
  void UntilPlaying() {
    FramesUntil([&] { return display_->GetSongState() == 2; });
    ASSERT_EQ(display_->GetSongState(), 2);
  }
};

TEST_F(ThreadedSongs, TheSongLoadingOrPlayingIsLeftAloneAnotherFollowsTheStop) {
  folder_.MakeFile("Resources/Songs/A.mp3", "first song");
  folder_.MakeFile("Resources/Songs/B.mp3", "second song");
  TRenderDisplay& display = Boot();
  // Away from the boot, which asks for the title song itself; a title song
  // it asked for already ends first.
  Enter("Legal");
  FramesUntil([&] { return display.GetSongState() != 1; });
  display.StopSong();
  display.RequestSong("A.mp3");
  EXPECT_EQ(display.GetSongState(), 1);
  EXPECT_STREQ(display.GetSongLoader().GetPath().CStr(), "C:\\Resources\\Songs\\A.mp3");
  display.RequestSong("A.mp3");
  EXPECT_EQ(display.GetSongState(), 1);
  UntilPlaying();
  const int32_t sound = display.GetSongSound();
  const soundtest::Snapshot playing = soundtest::Settle();
  ASSERT_TRUE(playing.songPlaying);
  EXPECT_EQ(playing.songId, sound);
  auto* song = static_cast<TSESFXResource*>(const_cast<void*>(playing.songSample));
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(song->GetDataSize(), 10);
  display.RequestSong("A.mp3");
  EXPECT_EQ(display.GetSongSound(), sound);

  // Another song: the playing one stops first.
  display.RequestSong("B.mp3");
  EXPECT_FALSE(soundtest::Settle().songPlaying);
  EXPECT_EQ(display.GetSongState(), 1);
  EXPECT_STREQ(display.GetCurrentSongName().CStr(), "B.mp3");
  UntilPlaying();
  EXPECT_NE(display.GetSongSound(), sound);
  display.StopSong();
  EXPECT_EQ(display.GetSongState(), 3);
  EXPECT_EQ(display.GetSongSound(), -1);
  EXPECT_TRUE(display.GetSongLoader().IsReleased());
}

// A stop while the song still loads gives the load up: the song does not
// start once loaded, and a later request loads and plays it again.
TEST_F(ThreadedSongs, AStopWhileTheSongLoadsKeepsItFromStarting) {
  folder_.MakeFile("Resources/Songs/A.mp3", "first song");
  TRenderDisplay& display = Boot();
  Enter("Legal");
  FramesUntil([&] { return display.GetSongState() != 1; });
  display.StopSong();
  display.RequestSong("A.mp3");
  ASSERT_EQ(display.GetSongState(), 1);
  display.StopSong();
  EXPECT_EQ(display.GetSongState(), 3);
  ASSERT_TRUE(display.GetSongLoader().GetLoadedEvent().Wait(5000));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(display.GetSongState(), 3);
  EXPECT_EQ(display.GetSongSound(), -1);
  EXPECT_FALSE(soundtest::Settle().songPlaying);
  EXPECT_EQ(display.GetSongLoader().GetLoadedSong(), nullptr) << "the loaded song was let go";

  display.RequestSong("A.mp3");
  UntilPlaying();
  EXPECT_TRUE(soundtest::Settle().songPlaying);
}

// Threads whose worker, once its body has returned, stays until the gate
// opens: a load that "does not end" for whoever waits on the thread.
std::atomic<bool> g_gateOpen{true};
struct GatedStart {
  plat::ThreadEntry entry;
  void* argument;
};
uint32_t GatedEntry(void* start) {
  std::unique_ptr<GatedStart> owned(static_cast<GatedStart*>(start));
  const uint32_t result = owned->entry(owned->argument);
  while (!g_gateOpen.load()) plat::SleepMs(1);
  return result;
}
plat::ThreadHandle* GatedCreator(plat::ThreadEntry entry, void* argument, uint32_t stackSize) {
  return plat::CreateThread(&GatedEntry, new GatedStart{entry, argument}, stackSize);
}

TEST_F(ThreadedSongs, WaitsForALoadThatDoesNotEndAreGivenUpAndLogged) {
  folder_.MakeFile("Resources/Songs/A.mp3", "first song");
  folder_.MakeFile("Resources/Songs/B.mp3", "second song");
  TRenderDisplay& display = Boot();
  Enter("Legal");
  FramesUntil([&] { return display.GetSongState() != 1; });
  display.StopSong();
  display.SetLoaderThreadWait(50);
  testsupport::DebugCapture log;
  // A watchdog opens the gate after a while, so that an unbounded wait shows
  // as a slow call rather than a hung test.
  std::atomic<bool> finished{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 3000 && !finished.load(); ++i) plat::SleepMs(1);
    g_gateOpen = true;
  });
  g_gateOpen = false;
  TEThread::SetThreadCreator(&GatedCreator);
  display.RequestSong("A.mp3");
  UntilPlaying();
  display.StopSong();

  // Another song while the last load's thread has not ended: not started.
  auto start = std::chrono::steady_clock::now();
  display.RequestSong("B.mp3");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(display.GetSongState(), 3);
  EXPECT_TRUE(log.Contains(kDebugWarning, "Song \"B.mp3\" not started"));
  // Asked again each frame: no further wait.
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) display.RequestSong("B.mp3");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));

  // The shut-down gives the thread up as well, and says so.
  start = std::chrono::steady_clock::now();
  display.Shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_TRUE(log.Contains(kDebugWarning, "the song loader did not end"));
  finished = true;
  watchdog.join();
  TEThread::SetThreadCreator(nullptr);
  display_.reset();
}

TEST_F(ThreadedSongs, AnUnreadableSongStillSignalsLoaded) {
  TEThreadSafeDLHeap heap;
  heap.CreateDefault();
  {
    TThreadLoadSong loader;
    loader.PrepareSong(&heap, "C:\\Resources\\Songs\\Missing.mp3");
    loader.Start(0);
    ASSERT_TRUE(loader.GetLoadedEvent().Wait(5000));
    TSESFXResource* song = loader.GetLoadedSong();
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->GetDataSize(), 0);
    loader.ReleaseSong();
    EXPECT_EQ(loader.GetLoadedSong(), nullptr);
  }
  EXPECT_EQ(heap.GetLiveBlockCount(), 0) << "the song went back into its heap";
}

TEST_F(ThreadedSongs, StoppingWaitsForARunningLoadOnlySoLong) {
  EXPECT_EQ(TThreadLoadSong::kReleaseWaitMs, 5000);
  TEThreadSafeDLHeap heap;
  heap.CreateDefault();
  TThreadLoadSong loader;
  loader.PrepareSong(&heap, "C:\\Resources\\Songs\\Never.mp3");
  loader.SetReleaseWait(50);
  // The load never started: the event stays clear and the release gives up.
  const auto start = std::chrono::steady_clock::now();
  loader.ReleaseSong();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(loader.LastReleaseWaited());
  EXPECT_GE(waited, std::chrono::milliseconds(50));
  EXPECT_LT(waited, std::chrono::milliseconds(2000));
  EXPECT_TRUE(loader.IsReleased());
}

TEST_F(ThreadedSongs, StreamedSongsComeFromTheSongsFolder) {
  TRenderDisplay& display = Boot();
  display.PlayStreamedSong(nullptr);
  display.PlayStreamedSong("EndCredits.mp3");
  EXPECT_EQ(soundtest::Settle().musicName, "Resources\\Songs\\EndCredits.mp3");
}

}  // namespace
