// The sample's progression events in the running program: the map's timer
// script sets the gate and counts the counter to its threshold, the
// counter's "OnTriggered" resource script runs, the dependency event follows;
// the game captures the events and a save written and read back keeps every
// state.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string>

#include "base/Storage/EStream.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/States/GameStates.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Settings/Campaign/Game.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Script/KZProgressionEvent.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleProgression.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

using namespace sampleprogression;

struct EventsSeen {
  std::mutex lock;
  bool gate = false, counter = false, both = false, mapSeen = false, scriptRan = false;
  int32_t count = 0;
  int32_t eventCount = 0;
};

void SeeEvents(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<EventsSeen*>(context);
  TKZProgressionEventList& events = world->GetProgressionEvents();
  const auto triggered = [&](int32_t id) {
    const TKZProgressionEvent* event = events.FindById(id);
    return event && event->triggered;
  };
  TKZMap* map = world->GetMap();
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->eventCount = events.GetCount();
  seen->gate = triggered(kGateId);
  seen->counter = triggered(kCounterId);
  seen->both = triggered(kBothId);
  seen->mapSeen = triggered(kMapSeenId);
  if (auto* counter = dynamic_cast<TKZCounterEventPE*>(events.FindById(kCounterId))) seen->count = counter->counter;
  if (map) {
    TKZPropertyList& globals = map->GetGlobals();
    seen->scriptRan = globals.GetType(kCounterTriggered) >= 0 && globals.GetBool(kCounterTriggered, false);
  }
}

class ThreadedSampleProgressionTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleProgressionTest, TheCounterTriggersItsScriptAndTheDependencyAndASaveKeepsThem) {
  EventsSeen seen;
  WriteSample();
  WriteSettings(true);
  SetWorldTickHook(&SeeEvents, &seen);
  TERef loaded;  // the saved game read back
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    if (!HasFatalFailure()) {
      EXPECT_TRUE(FramesUntil(display, [&] {
        std::lock_guard<std::mutex> guard(seen.lock);
        return seen.both && seen.scriptRan;
      }));
      // The program's capture of the game's state, then its save image.
      TGameSS* screen = display.GetGameScreenState();
      ASSERT_NE(screen, nullptr);
      if (!screen->GetGame()) screen->NewGame(0, 0);
      screen->CaptureGameProgress(4);
      TEMemoryStream bytes;
      EXPECT_EQ(0, BuildSaveGameImage(screen->GetGame(), &bytes));
      EXPECT_EQ(0, ParseSaveGameImage(bytes.GetBuffer(), bytes.GetSize(), loaded));
      CloseAndShutDown(display);
    }
  }
  SetWorldTickHook(nullptr, nullptr);
  {
    std::lock_guard<std::mutex> guard(seen.lock);
    EXPECT_TRUE(seen.gate);
    EXPECT_TRUE(seen.counter);
    EXPECT_TRUE(seen.both) << "the dependency event follows its two events";
    EXPECT_TRUE(seen.mapSeen) << "the map's own group is active";
    EXPECT_TRUE(seen.scriptRan) << "the counter's \"OnTriggered\" script";
    EXPECT_EQ(kThreshold, seen.count);
    EXPECT_EQ(4, seen.eventCount);
  }

  auto* game = loaded.As<TGame>();
  ASSERT_NE(game, nullptr);
  TKZProgressionEventList& events = game->progressionEvents;
  ASSERT_EQ(4, events.GetCount());
  for (const int32_t id : {kGateId, kCounterId, kBothId, kMapSeenId}) {
    ASSERT_NE(events.FindById(id), nullptr) << id;
    EXPECT_EQ(1, events.FindById(id)->triggered) << id;
  }
  auto* counter = dynamic_cast<TKZCounterEventPE*>(events.FindById(kCounterId));
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(kThreshold, counter->counter);
  auto* gate = dynamic_cast<TKZBooleanEventPE*>(events.FindById(kGateId));
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(1, gate->set);
}

// The program as run unattended: headless, at a fixed frame step, with an
// input script; the map's scripts bring the events to their states.
TEST_F(ThreadedSampleProgressionTest, AnUnattendedHeadlessRunTriggersTheSampleEvents) {
  EventsSeen seen;
  WriteSample();
  WriteSettings(true);
  std::ofstream(folder_.Host("keys.txt")) << "2 pad1 connect 1\n";
  SetWorldTickHook(&SeeEvents, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map Sample.vmp --headless --fixed-frame-step 50 --input-script keys.txt "
                    "--close-after-frames 600",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  EXPECT_TRUE(seen.gate);
  EXPECT_TRUE(seen.counter);
  EXPECT_TRUE(seen.both);
  EXPECT_TRUE(seen.scriptRan);
  EXPECT_EQ(kThreshold, seen.count);
  ExpectEveryModuleDown();
}

}  // namespace
#endif
