// Headless, through the core's own threads and folders: a generated map file
// loads into a new world with the game's progression events, registers and
// activates; the network thread's tick feed steps the world, each tick
// advancing simulated time by its clamped duration; then the map deactivates
// and the world closes.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZModule.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/TempGameFolder.h"

namespace {

// What the simulation thread's world did, read by the test thread.
struct TickRecord {
  std::mutex lock;
  std::vector<int64_t> steps;  // the clamped duration of each tick
  std::vector<int64_t> times;  // the world's time after each tick
};
TickRecord& Ticks() {
  static TickRecord record;
  return record;
}

class RecordingWorld : public TKZWorld {
  TE_CLASS_INFO(RecordingWorld, TKZWorld, 0x7F3010)

 public:
  void SimulateTick(int64_t newTime) override {
    TKZWorld::SimulateTick(newTime);
    std::lock_guard<std::mutex> guard(Ticks().lock);
    Ticks().steps.push_back(GetTickDuration());
    Ticks().times.push_back(GetCurrentTime());
  }
};

class WorldCore : public coretest::TestCore {
 public:
  HRESULT CreateWorld(TERef& out) override {
    out.Adopt(new RecordingWorld);
    return S_OK;
  }
  HRESULT CreateMap(TERef& out) override {
    out.Adopt(new TKZMap);
    return S_OK;
  }
};

size_t TickCount() {
  std::lock_guard<std::mutex> guard(Ticks().lock);
  return Ticks().steps.size();
}

}  // namespace

TEST(ThreadedWorldEndToEnd, AGeneratedMapLoadsTicksFromTheNetworkThreadAndCloses) {
  testsupport::TempGameFolder folder;
  folder.MakeFolder("Game/Maps");
  StartupBaseLibrary();
  ASSERT_GE(StartupEngineCore(), 0);
  worldtest::RegisterWorldTestClasses();
  {
    std::lock_guard<std::mutex> guard(Ticks().lock);
    Ticks().steps.clear();
    Ticks().times.clear();
  }

  // The map: a layer entity and the DEFAULT state, written as a map file.
  {
    TKZMap map;
    ASSERT_EQ(0, map.Create(256, 128));
    map.name = "Generated";
    map.progressionEventId = 2;
    TERef entity = worldtest::LoggingEntity::Make("placed");
    map.GetLayerManager().GetLayers().FindById(0)->entities.Add(entity.Get());
    TERef state;
    map.CreateMapState(state);
    state.As<TKZMapState>()->name = "DEFAULT";
    map.GetMapStates().AddState(state.As<TKZMapState>());
    ASSERT_EQ(0, SaveMapFile(&map, "C:\\Game\\Maps\\Generated.vmp"));
  }

  plat::SetFakeProcessAffinityMask(0xF);
  SetNetworkTickFeedEnabled(true);
  SetNetworkGameSpeed(1.0f);
  {
    auto core = std::make_unique<WorldCore>();
    TKZCoreSettings settings;
    settings.basePath = "C:\\Game\\";
    core->Initialize(settings);
    coretest::StatusRecorder statuses;
    core->AddMessageHandler(&coretest::StatusRecorder::Handler, &statuses);
    const auto pump = [&](const std::function<bool()>& done) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      TKZFrameRecord frame;
      frame.duration = 16666;
      while (std::chrono::steady_clock::now() < end) {
        core->Update(frame);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return false;
    };

    // Load with the game's progression events.
    TERef command;
    TECreateObject<TKZLoadMapTCD>(command);
    auto* load = command.As<TKZLoadMapTCD>();
    load->fileName = "C:\\Game\\Maps\\Generated.vmp";
    TERef event;
    TECreateObject<TKZProgressionEvent>(event);
    event.As<TKZProgressionEvent>()->id = (2 << 16) | 5;
    event.As<TKZProgressionEvent>()->triggered = 1;
    load->progressionEvents.Add(event.Get());
    ASSERT_EQ(S_OK, core->RequestLoadMap(load));
    ASSERT_TRUE(core->GetCompletionEvent(kCompletionMapLoaded).Wait(20000));
    ASSERT_EQ(0, core->GetCompletionResult(kCompletionMapLoaded));
    ASSERT_EQ(S_OK, core->RequestRegisterMap(nullptr, nullptr));
    ASSERT_TRUE(pump([&] { return statuses.Has(kCoreStatusMapRegistered); }));
    TERef activate;
    TECreateObject<TKZActivateMapTCD>(activate);
    ASSERT_EQ(S_OK, core->PostCommand(kCoreCommandActivateMap, activate.Get()));
    ASSERT_TRUE(pump([&] { return TickCount() >= 20; }));

    {
      TECriticalSectionGuard guard(core->GetCoreLock());
      TKZWorld* world = core->GetWorld();
      ASSERT_NE(nullptr, world);
      EXPECT_TRUE(world->IsActive());
      EXPECT_EQ(256, world->GetMapWidth());
      TKZMap* map = core->GetMap();
      ASSERT_NE(nullptr, map);
      EXPECT_STREQ("Generated", map->name.CStr());
      ASSERT_NE(nullptr, map->GetDefaultMapState());
      EXPECT_TRUE(map->GetDefaultMapState()->IsEnabled());
      const TKZLayer* base = map->GetLayerManager().GetLayers().FindById(0);
      ASSERT_EQ(1, base->entities.GetCount());
      EXPECT_TRUE(base->entities.GetEntity(0)->IsActive());
      // The carried event joined the new world, state and all.
      ASSERT_EQ(1, world->GetProgressionEvents().GetCount());
      TKZProgressionEvent* carried = world->GetProgressionEvents().GetEvent(0);
      EXPECT_EQ(1, carried->triggered);
      EXPECT_EQ(&world->GetProgressionEventManager(), carried->GetManager());
      EXPECT_EQ(1, world->GetProgressionEventManager().GetActiveEvents().GetCount());

      std::lock_guard<std::mutex> ticks(Ticks().lock);
      ASSERT_FALSE(Ticks().steps.empty());
      // The feed's first step is its longest, 100,000 microseconds: clamped.
      EXPECT_EQ(TKZWorld::kMaxTickDuration, Ticks().steps[0]);
      int64_t time = 0;
      for (size_t i = 0; i < Ticks().steps.size(); ++i) {
        EXPECT_GE(Ticks().steps[i], 0);
        EXPECT_LE(Ticks().steps[i], TKZWorld::kMaxTickDuration);
        time += Ticks().steps[i];
        EXPECT_EQ(time, Ticks().times[i]) << i;
      }
      EXPECT_EQ(static_cast<int32_t>(Ticks().steps.size()) - 1, world->GetTickCount());
    }

    ASSERT_EQ(S_OK, core->PostCommand(kCoreCommandDeactivateMap, nullptr));
    ASSERT_TRUE(pump([&] { return statuses.Has(kCoreStatusMapDeactivated); }));
    {
      TECriticalSectionGuard guard(core->GetCoreLock());
      EXPECT_FALSE(core->GetWorld()->IsActive());
      EXPECT_FALSE(core->GetMap()->GetDefaultMapState()->IsEnabled());
    }
    const size_t ticksWhenDeactivated = TickCount();
    core->ResetCompletion(kCompletionWorldClosed);
    ASSERT_EQ(S_OK, core->PostCommand(kCoreCommandCloseWorld, nullptr));
    ASSERT_TRUE(core->GetCompletionEvent(kCompletionWorldClosed).Wait(20000));
    EXPECT_FALSE(core->HasWorld());
    EXPECT_EQ(ticksWhenDeactivated, TickCount()) << "no tick after deactivation";
    core.reset();
  }
  SetNetworkTickFeedEnabled(true);
  plat::SetFakeProcessAffinityMask(0);
  DrainDebugMessages();
  EXPECT_EQ(0, ShutdownEngineCore());
  ShutdownBaseLibrary();
}
