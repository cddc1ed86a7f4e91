// Headless, through the core's own threads and folders: a generated map file
// loads into a new world with the game's progression events, registers and
// activates; the game's load sequence lets it run, and the network thread's
// tick queue steps the world, each tick advancing simulated time by its
// clamped duration; then the map deactivates and the world closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZModule.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/TempGameFolder.h"

namespace {

// What the two threads saw, read by the test thread.
struct TickRecord {
  std::mutex lock;
  std::vector<int64_t> durations;  // network thread: each world tick's duration as submitted
  std::vector<int64_t> steps;      // simulation thread: the clamped duration of each tick
  std::vector<int64_t> times;      // and the world's time after it
  void Clear() {
    std::lock_guard<std::mutex> guard(lock);
    durations.clear();
    steps.clear();
    times.clear();
  }
  size_t StepCount() {
    std::lock_guard<std::mutex> guard(lock);
    return steps.size();
  }
};
TickRecord g_ticks;

class RecordingWorld : public TKZWorld {
  TE_CLASS_INFO(RecordingWorld, TKZWorld, 0x7F3010)

 public:
  void SimulateTick(int64_t newTime) override {
    TKZWorld::SimulateTick(newTime);
    std::lock_guard<std::mutex> guard(g_ticks.lock);
    g_ticks.steps.push_back(GetTickDuration());
    g_ticks.times.push_back(GetCurrentTime());
  }
};

class WorldCore : public coretest::TestCore {
 public:
  // The threads end before this class's part goes.
  ~WorldCore() override { Shutdown(); }
  HRESULT CreateWorld(TERef& out) override {
    out.Adopt(new RecordingWorld);
    return S_OK;
  }
  HRESULT CreateMap(TERef& out) override {
    out.Adopt(new TKZMap);
    return S_OK;
  }
};

// The tick queue's road into the core, noting the duration of every world
// tick the core takes.
std::atomic<TKZCore*> g_sinkCore{nullptr};
bool SinkAccepts(void*) {
  TKZCore* core = g_sinkCore.load(std::memory_order_acquire);
  return core && core->AcceptsTickData();
}
int32_t SinkSubmit(void*, TKZSimulationData* data) {
  TKZCore* core = g_sinkCore.load(std::memory_order_acquire);
  // Noted before the submission: once submitted, the simulation thread may
  // step the world before this thread runs on. Taken back when refused.
  if (data->runWorldStep) {
    std::lock_guard<std::mutex> guard(g_ticks.lock);
    g_ticks.durations.push_back(data->tickDuration);
  }
  const int32_t result = core ? core->SubmitTickData(data) : -1;
  if (result < 0 && data->runWorldStep) {
    std::lock_guard<std::mutex> guard(g_ticks.lock);
    g_ticks.durations.pop_back();
  }
  return result;
}

class ThreadedWorldEndToEnd : public coretest::CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_GE(StartupEngineCore(), 0);
    worldtest::RegisterWorldTestClasses();
    g_ticks.Clear();
    // Set while no network thread runs.
    TKZNetTickSink sink;
    sink.accepts = &SinkAccepts;
    sink.submit = &SinkSubmit;
    GetNetworkControlThread().SetTickSink(sink);
  }
  void TearDown() override {
    core_.reset();
    g_sinkCore.store(nullptr, std::memory_order_release);
    GetNetworkControlThread().SetTickSink(TKZNetTickSink{});
    EXPECT_EQ(0, ShutdownEngineCore());
    CoreFixture::TearDown();
  }
};

}  // namespace

TEST_F(ThreadedWorldEndToEnd, AGeneratedMapLoadsTicksFromTheTickQueueAndCloses) {
  testsupport::TempGameFolder folder;
  folder.MakeFolder("Game/Maps");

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

  coretest::TestCore& core = MakeCore(0xF, 1, 0, std::make_unique<WorldCore>());
  g_sinkCore.store(&core, std::memory_order_release);

  // Load with the game's progression events, register, activate.
  TERef command;
  TECreateObject<TKZLoadMapTCD>(command);
  auto* load = command.As<TKZLoadMapTCD>();
  load->fileName = "C:\\Game\\Maps\\Generated.vmp";
  TERef event;
  TECreateObject<TKZBooleanEventPE>(event);
  event.As<TKZProgressionEvent>()->id = (2 << 16) | 5;
  event.As<TKZProgressionEvent>()->triggered = 1;
  load->progressionEvents.Add(event.Get());
  core.ResetCompletion(kCompletionMapLoaded);
  ASSERT_TRUE(core.Run(kCoreCommandLoadMap, load));
  ASSERT_EQ(0, core.GetCompletionResult(kCompletionMapLoaded));
  ASSERT_EQ(S_OK, core.RequestRegisterMap(nullptr, nullptr));
  ASSERT_TRUE(PumpUntil([&] { return statuses_.Has(kCoreStatusMapRegistered); }));
  TERef activate;
  TECreateObject<TKZActivateMapTCD>(activate);
  ASSERT_TRUE(core.Run(kCoreCommandActivateMap, activate.Get()));
  EXPECT_EQ(0u, g_ticks.StepCount()) << "no tick before the map starts";

  // The game's load sequence lets the map run: ticks at real-time pace, then
  // at ten times the speed, so that the world clamps them.
  PostNetworkThreadCommand(kNetworkCommandMapStarts, nullptr, 0);
  ASSERT_TRUE(PumpUntil([] { return g_ticks.StepCount() >= 20; }));
  SetNetworkGameSpeed(10.0f);
  const size_t atSpeed = g_ticks.StepCount();
  ASSERT_TRUE(PumpUntil([&] { return g_ticks.StepCount() >= atSpeed + 20; }));

  {
    TECriticalSectionGuard guard(core.GetCoreLock());
    TKZWorld* world = core.GetWorld();
    ASSERT_NE(nullptr, world);
    EXPECT_TRUE(world->IsActive());
    EXPECT_EQ(256, world->GetMapWidth());
    TKZMap* map = core.GetMap();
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

    // Every tick the queue handed over advanced time by its clamped duration,
    // in order; some were taken as they came, the fast ones were clamped.
    std::lock_guard<std::mutex> ticks(g_ticks.lock);
    const size_t n = g_ticks.steps.size();
    ASSERT_LE(n, g_ticks.durations.size());
    int64_t time = 0;
    bool taken = false, clamped = false;
    for (size_t i = 0; i < n; ++i) {
      const int64_t duration = g_ticks.durations[i];
      EXPECT_EQ(std::min(duration, TKZWorld::kMaxTickDuration), g_ticks.steps[i]) << i;
      taken = taken || duration < TKZWorld::kMaxTickDuration;
      clamped = clamped || duration > TKZWorld::kMaxTickDuration;
      time += g_ticks.steps[i];
      EXPECT_EQ(time, g_ticks.times[i]) << i;
    }
    EXPECT_TRUE(taken);
    EXPECT_TRUE(clamped);
    EXPECT_EQ(static_cast<int32_t>(n) - 1, world->GetTickCount()) << "the first tick is number 0";
  }

  ASSERT_EQ(S_OK, core.PostCommand(kCoreCommandDeactivateMap, nullptr));
  ASSERT_TRUE(PumpUntil([&] { return statuses_.Has(kCoreStatusMapDeactivated); }));
  {
    TECriticalSectionGuard guard(core.GetCoreLock());
    EXPECT_FALSE(core.GetWorld()->IsActive());
    EXPECT_FALSE(core.GetMap()->GetDefaultMapState()->IsEnabled());
  }
  // The tick queue stops with the map.
  ASSERT_TRUE(PumpUntil([] { return IsNetworkIdle(); }));
  const size_t ticksWhenDeactivated = g_ticks.StepCount();
  core.ResetCompletion(kCompletionWorldClosed);
  ASSERT_EQ(S_OK, core.PostCommand(kCoreCommandCloseWorld, nullptr));
  ASSERT_TRUE(core.GetCompletionEvent(kCompletionWorldClosed).Wait(20000));
  EXPECT_FALSE(core.HasWorld());
  EXPECT_EQ(ticksWhenDeactivated, g_ticks.StepCount()) << "no tick after deactivation";
}
