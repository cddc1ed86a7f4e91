// Test doubles for the engine core: a world, a map and a core that record what
// the simulation thread did, a debug-log capture, a fake clock and a fixture
// that starts and stops the base library around a core.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/System/EDebug.h"
#include "base/Math/ERandom.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZCore.h"
#include "kz/Entity/KZViewManager.h"
#include "kz/World/KZWorld.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "platform/Thread.h"

namespace coretest {

// Per-thread fake time: each thread's clock advances only when that thread
// (or a double running on it) advances it.
inline thread_local int64_t t_now = 1000000;
inline int64_t FakeClock() { return t_now; }

// Debug messages posted while it lives, as "level:text".
class LogCapture {
 public:
  LogCapture() {
    DrainDebugMessages();
    AddDebugHandler(this, &Handler);
  }
  ~LogCapture() { RemoveDebugHandler(this, &Handler); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Contains(int32_t level, const std::string& part) {
    DrainDebugMessages();
    for (const std::string& m : messages_)
      if (m.rfind(std::to_string(level) + ":", 0) == 0 && m.find(part) != std::string::npos) return true;
    return false;
  }
  int32_t Count(const std::string& part) {
    DrainDebugMessages();
    int32_t n = 0;
    for (const std::string& m : messages_) n += m.find(part) != std::string::npos ? 1 : 0;
    return n;
  }

 private:
  static void Handler(const TEDebugMessage* message, void* userData) {
    static_cast<LogCapture*>(userData)->messages_.push_back(std::to_string(message->level) + ":" + message->text);
  }
  std::vector<std::string> messages_;
};

// Knobs and counters of the doubles (process-wide: one core at a time).
struct DoubleState {
  std::atomic<int32_t> activateResult{0};
  std::atomic<int32_t> deactivateResult{0};
  std::atomic<int32_t> steps{0};
  std::atomic<int64_t> stepCost{0};  // microseconds a step adds to the simulation thread's clock
  std::atomic<int32_t> playersReady{0};
  std::atomic<uint32_t> startState{0};  // generator state seen by StartSimulation
  std::atomic<uint32_t> stepState{0};   // and by the last step
  std::atomic<bool> stepPostsEntityCommand{false};  // each step posts one to its images
  void Reset() {
    activateResult = 0;
    deactivateResult = 0;
    steps = 0;
    stepCost = 0;
    playersReady = 0;
    startState = 0;
    stepState = 0;
    stepPostsEntityCommand = false;
  }
};
inline DoubleState g_doubles;

class TestWorld : public TKZWorld {
  TE_CLASS_INFO(TestWorld, TKZWorld, 0x7F0C01)

 public:
  void SimulateTick(int64_t newTime) override {
    t_now += g_doubles.stepCost.load();
    g_doubles.stepState = GetRandomState();
    g_doubles.steps.fetch_add(1);
    if (g_doubles.stepPostsEntityCommand.load())
      if (TKZSimulationViewManager* views = GetSimulationViews()) views->GetShared()->PostEntityCommand(1, 7, nullptr, 0);
    TKZWorld::SimulateTick(newTime);
  }
  int32_t SetOptions(TKZStartSimulationTCD* command) override {
    g_doubles.startState = GetRandomState();
    return TKZWorld::SetOptions(command);
  }
  int32_t StartPlayers() override {
    g_doubles.playersReady.fetch_add(1);
    return 0;
  }
};

class TestMap : public TKZMap {
  TE_CLASS_INFO(TestMap, TKZMap, 0x7F0C02)

 public:
  int32_t Activate() override {
    const int32_t result = g_doubles.activateResult.load();
    return result < 0 ? result : TKZMap::Activate();
  }
  int32_t Deactivate() override {
    const int32_t result = g_doubles.deactivateResult.load();
    return result < 0 ? result : TKZMap::Deactivate();
  }
};

class TestClient : public TKZClient {
  TE_CLASS_INFO(TestClient, TKZClient, 0x7F0C03)

 public:
  void Update(const TKZClientFrameRecord& record) override {
    ++updates;
    last = record;
  }
  int32_t updates = 0;
  TKZClientFrameRecord last;
};

// A core whose simulation thread records what it executed.
class TestCore : public TKZCore {
 public:
  ~TestCore() override { Shutdown(); }

  void DiscardViewMessage(int32_t type, const void*, int32_t) override { discardedViewMessages.push_back(type); }
  // Written by the thread that empties the view ring.
  std::vector<int32_t> discardedViewMessages;

  HRESULT CreateMap(TERef& out) override {
    out.Adopt(new TestMap);
    return S_OK;
  }
  HRESULT CreateWorld(TERef& out) override {
    out.Adopt(new TestWorld);
    return S_OK;
  }
  HRESULT CreateClient(TERef& out) override {
    out.Adopt(new TestClient);
    return S_OK;
  }
  int32_t ExecuteCommand(int32_t number, TEObject* data, bool& exit) override {
    const int32_t result = TKZCore::ExecuteCommand(number, data, exit);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      executed_.push_back(number);
    }
    changed_.notify_all();
    return result;
  }

  // Operations reached, in order (simulation thread).
#define VT_RECORD(name) Record(#name)
  int32_t NewMap(TKZNewMapTCD* c) override { return VT_RECORD(NewMap), TKZCore::NewMap(c); }
  int32_t LoadMap(TKZLoadMapTCD* c) override { return VT_RECORD(LoadMap), TKZCore::LoadMap(c); }
  int32_t SaveMap(TKZSaveMapTCD* c) override { return VT_RECORD(SaveMap), TKZCore::SaveMap(c); }
  int32_t CloseWorld() override { return VT_RECORD(CloseWorld), TKZCore::CloseWorld(); }
  int32_t RegisterMap(TKZRegisterMapTCD* c) override { return VT_RECORD(RegisterMap), TKZCore::RegisterMap(c); }
  int32_t ActivateMap(TKZActivateMapTCD* c) override { return VT_RECORD(ActivateMap), TKZCore::ActivateMap(c); }
  int32_t ProcessTick(TKZProcessSimulationTCD* c) override {
    return VT_RECORD(ProcessTick), TKZCore::ProcessTick(c);
  }
  int32_t StartSimulation(TKZStartSimulationTCD* c) override {
    return VT_RECORD(StartSimulation), TKZCore::StartSimulation(c);
  }
  int32_t PlayersReady() override { return VT_RECORD(PlayersReady), TKZCore::PlayersReady(); }
  int32_t DeactivateMap() override { return VT_RECORD(DeactivateMap), TKZCore::DeactivateMap(); }
  int32_t LoadCoreResources() override { return VT_RECORD(LoadCoreResources), TKZCore::LoadCoreResources(); }
  int32_t RegisterResourcePack(TKZRegisterResourcePackTCD* c) override {
    return VT_RECORD(RegisterResourcePack), TKZCore::RegisterResourcePack(c);
  }
  int32_t UnloadResourcePack(TKZUnloadResourcePackTCD* c) override {
    return VT_RECORD(UnloadResourcePack), TKZCore::UnloadResourcePack(c);
  }
  int32_t DecompressResourcePack(TKZDecompressResourcePackTCD* c) override {
    return VT_RECORD(DecompressResourcePack), TKZCore::DecompressResourcePack(c);
  }
  int32_t DecompressResourcePackPart(TKZDecompressResourcePackPartTCD* c) override {
    return VT_RECORD(DecompressResourcePackPart), TKZCore::DecompressResourcePackPart(c);
  }
#undef VT_RECORD

  // Waits until `count` commands have run in all; false after 20 s.
  bool WaitExecuted(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return executed_.size() >= count; });
  }
  // Posts the command and waits until it has run.
  bool Run(int32_t number, TEObject* data = nullptr) {
    size_t target;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      target = executed_.size() + 1;
    }
    if (Failed(PostCommand(number, data))) return false;
    return WaitExecuted(target);
  }
  std::vector<std::string> Operations() {
    std::lock_guard<std::mutex> lock(mutex_);
    return operations_;
  }
  void ClearOperations() {
    std::lock_guard<std::mutex> lock(mutex_);
    operations_.clear();
  }

 private:
  int Record(const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    operations_.emplace_back(name);
    return 0;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int32_t> executed_;
  std::vector<std::string> operations_;
};

// Threads of this process now (joined threads may linger for a moment).
inline int32_t CountThreads() {
  int32_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Records the core messages handed to it.
struct StatusRecorder {
  std::vector<int32_t> codes;
  std::vector<int32_t> values;
  static void Handler(TKZCoreMessage* message, void* context) {
    static_cast<StatusRecorder*>(context)->codes.push_back(message->code);
    static_cast<StatusRecorder*>(context)->values.push_back(message->value);
  }
  bool Has(int32_t code) const {
    for (int32_t c : codes)
      if (c == code) return true;
    return false;
  }
};

// Base library, classes, a fake processor mask and the network feed state
// around each test; the core is built by the test.
class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    RegisterCoreClasses();
    g_doubles.Reset();
    SetNetworkTickFeedEnabled(true);
    SetNetworkGameSpeed(1.0f);
    SetNetworkGameFlags(false, false);
  }
  void TearDown() override {
    core_.reset();
    SetNetworkTickFeedEnabled(true);
    SetNetworkGameSpeed(1.0f);
    plat::SetFakeProcessAffinityMask(0);
    TKZCore::SetClock(nullptr);
    DrainDebugMessages();
    ShutdownBaseLibrary();
  }

  // Builds and initialises a test core (or the one given) on the given
  // processor mask.
  TestCore& MakeCore(uint64_t mask = 0xF, int32_t multiCore = 1, int32_t coreMode = 0,
                     std::unique_ptr<TestCore> core = nullptr) {
    plat::SetFakeProcessAffinityMask(mask);
    core_ = core ? std::move(core) : std::make_unique<TestCore>();
    TKZCoreSettings settings;
    settings.multiCore = multiCore;
    settings.coreMode = coreMode;
    settings.basePath = "C:\\Game\\";
    core_->Initialize(settings);
    core_->AddMessageHandler(&StatusRecorder::Handler, &statuses_);
    WaitForNetworkReset();
    return *core_;
  }

  // The network thread's first iteration enters "Idle", whose reset sets the
  // match values and flags and posts the speed and pause refresh: tests
  // change them once that has run.
  static void WaitForNetworkReset() {
    TKZNetworkControlThread& network = GetNetworkControlThread();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (network.IsRunning() && !(IsNetworkIdle() && network.GetQueuedCommandCount() == 0) &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // Runs Update with the given frame until `done` holds; false after 20 s.
  bool PumpUntil(const std::function<bool()>& done, int64_t frame = 16666) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    TKZFrameRecord record;
    record.duration = frame;
    while (std::chrono::steady_clock::now() < end) {
      core_->Update(record);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Drains the messages the simulation thread posted so far.
  void Drain() {
    TKZFrameRecord record;
    core_->Update(record);
  }

  std::unique_ptr<TestCore> core_;
  StatusRecorder statuses_;
};

}  // namespace coretest
