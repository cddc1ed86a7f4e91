// A network thread of the test's own, pumped by hand on a clock the test
// moves, with a tick sink that records every tick the tick queue releases
// and the notifications the thread sends.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/System/EDebug.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetStates.h"
#include "kz/Network/KZNetSystem.h"
#include "kz/Network/KZNetTickQueue.h"
#include "kz/Network/KZNetMessage.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/tests/NetTestCommands.h"

namespace nettest {

// A clock the test moves by hand; sleeping records the milliseconds.
struct ManualClock {
  int64_t now = 1000;
  std::vector<uint32_t> sleeps;
  static int64_t Now(void* self) { return static_cast<ManualClock*>(self)->now; }
  static void Sleep(void* self, uint32_t ms) { static_cast<ManualClock*>(self)->sleeps.push_back(ms); }
  TKZNetClock Make() { return TKZNetClock{&Now, &Sleep, this}; }
};

// The notifications sent to the game, as "code:data".
struct NotificationLog {
  std::vector<std::string> received;
  std::vector<int32_t> codes;
  HRESULT answer = S_OK;
  TEHeap* heapDuringCall = reinterpret_cast<TEHeap*>(1);
  static HRESULT Callback(void* self, int32_t code, const void* data, int32_t length) {
    auto* log = static_cast<NotificationLog*>(self);
    log->heapDuringCall = GetThreadHeap();
    log->codes.push_back(code);
    log->received.push_back(std::to_string(code) + ":" +
                            std::string(static_cast<const char*>(data ? data : ""), static_cast<size_t>(length)));
    return log->answer;
  }
  int32_t Count(int32_t code) const {
    int32_t n = 0;
    for (int32_t c : codes) n += c == code ? 1 : 0;
    return n;
  }
};

// One released tick as the core would have taken it.
struct ReleasedTick {
  int64_t clock = 0;  // when it was released
  int64_t duration = 0;
  int32_t tickNumber = 0;
  int32_t seed = 0;
  uint8_t runWorldStep = 0;
  // Per client: its id and the class ids of its commands.
  std::vector<std::pair<int32_t, std::vector<uint32_t>>> clients;
};

// Takes every tick while accepting; refuses the ones the test marks. Ends
// each tick at once unless told to hold it.
struct RecordingSink {
  TKZNetworkControlThread* thread = nullptr;
  ManualClock* clock = nullptr;
  bool accepting = true;
  bool endTicks = true;
  int32_t refuseNext = 0;
  std::vector<ReleasedTick> ticks;

  static bool Accepts(void* self) { return static_cast<RecordingSink*>(self)->accepting; }
  static int32_t Submit(void* self, TKZSimulationData* data) {
    auto* sink = static_cast<RecordingSink*>(self);
    if (sink->refuseNext > 0) {
      --sink->refuseNext;
      return -1;
    }
    ReleasedTick tick;
    tick.clock = sink->clock->now;
    tick.duration = data->tickDuration;
    tick.tickNumber = data->tickNumber;
    tick.seed = data->randomSeed;
    tick.runWorldStep = data->runWorldStep;
    for (int32_t i = 0; i < data->clientData.GetCount(); ++i) {
      auto* client = static_cast<TKZClientSimulationData*>(data->clientData.GetItem(i));
      std::vector<uint32_t> classes;
      for (int32_t c = 0; c < client->commands.GetCount(); ++c)
        classes.push_back(client->commands.GetItem(c)->GetClassId());
      tick.clients.emplace_back(client->clientId, classes);
    }
    sink->ticks.push_back(tick);
    if (sink->endTicks) sink->thread->GetTickDoneEvent().Set();
    return 0;
  }
  TKZNetTickSink Make() { return TKZNetTickSink{&Accepts, &Submit, this}; }
  int32_t WorldSteps() const {
    int32_t n = 0;
    for (const ReleasedTick& t : ticks) n += t.runWorldStep;
    return n;
  }
};

// A command sync whose published messages the test reads, and whose receive
// queue it fills; with loopback each published message comes back, as the
// kit delivers a station's own messages to it.
class FakeCommandSync : public IKZNetCommandSync {
 public:
  void PublishCommandMessage(TKZNetCommandMessage* message) override {
    published.push_back(TERef(message));
    if (loopback) incoming.push_back(TERef(message));
  }
  bool HasData() override { return !incoming.empty(); }
  void ReceiveCommandMessage(TERef& out) override {
    out = incoming.front();
    incoming.erase(incoming.begin());
  }
  bool loopback = false;
  std::vector<TERef> published;
  std::vector<TERef> incoming;
};

// A kit whose answers the test scripts, installed while it lives: sessions
// joined by the URLs the test lets through, kit steps from a list (then "too
// early"), a session time the test moves.
class ScriptedKit : public plat::NetKit {
 public:
  ScriptedKit() { plat::SetNetKit(this); }
  ~ScriptedKit() override { plat::SetNetKit(nullptr); }
  ScriptedKit(const ScriptedKit&) = delete;
  ScriptedKit& operator=(const ScriptedKit&) = delete;

  bool CreateSession(plat::NetKitInstance*, const char* name) override {
    sessions.push_back(name);
    return createSucceeds;
  }
  bool JoinSession(plat::NetKitInstance*, const char* url) override {
    urls.push_back(url);
    return url == acceptedUrl;
  }
  uint32_t GetSessionNumber(const plat::NetKitInstance*) override { return sessionNumber; }
  int64_t GetSessionTimeMs(const plat::NetKitInstance*) override { return sessionTimeMs; }
  int32_t StepSimulation(plat::NetSyncSim*, int64_t) override {
    if (steps.empty()) return 1;
    const int32_t result = steps.front();
    steps.erase(steps.begin());
    return result;
  }
  int32_t GetStepFrequency(const plat::NetSyncSim*) override { return stepFrequency; }
  int32_t GetInputDelayMs(const plat::NetSyncSim*) override { return inputDelay; }

  bool createSucceeds = false;
  std::string acceptedUrl;
  std::vector<std::string> sessions;
  std::vector<std::string> urls;
  uint32_t sessionNumber = 0;
  int64_t sessionTimeMs = 0;
  std::vector<int32_t> steps;
  int32_t stepFrequency = 30;
  int32_t inputDelay = 0;
};

// The thread set up, its "Idle" entered and the reset's commands run.
class NetThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    RegisterWireClasses();
    AddDebugChannel("Network", true, kDebugNoFastSlot);
    sink_.thread = &thread_;
    sink_.clock = &clock_;
    thread_.SetClock(clock_.Make());
    thread_.SetTickSink(sink_.Make());
    thread_.SetNotificationCallback(&NotificationLog::Callback, &notes_);
    thread_.SetUp(nullptr);
    thread_.BeginRun();
    Pump(2, 1000);
    notes_ = NotificationLog{};
  }
  void TearDown() override {
    thread_.EndRun();
    ShutdownBaseLibrary();
  }

  // Runs `iterations` loop iterations, moving the clock on by `step`
  // microseconds before each.
  void Pump(int32_t iterations, int64_t step) {
    for (int32_t i = 0; i < iterations; ++i) {
      clock_.now += step;
      thread_.RunIteration();
    }
  }
  void Post(int32_t number, const void* data = nullptr, int32_t length = 0) {
    ASSERT_TRUE(thread_.PostCommand(number, data, length));
  }
  // A local player bound to a client of the test's own.
  TKZNetLocalPlayer* BindLocal(TKZClient* client) {
    TKZNetHeapScope heap(thread_);
    int32_t index = -2;
    return static_cast<TKZNetLocalPlayer*>(Players().BindPlayer(client, nullptr, index));
  }
  bool InState(const char* name) { return thread_.GetStateMachine()->IsCurrentState(name); }
  TKZNetPlayerTable& Players() { return thread_.GetPlayers(); }
  TKZNetSystem& System() { return *thread_.GetNetSystem(); }
  TKZNetTickQueue& Queue() { return *thread_.GetTickQueue(); }
  TKZPropertyStore& Store() { return thread_.GetPropertyStore(); }

  TKZNetworkControlThread thread_;
  ManualClock clock_;
  RecordingSink sink_;
  NotificationLog notes_;
};

// The same with a local player bound to a client of the test's own.
class NetLocalPlayerTest : public NetThreadTest {
 protected:
  void SetUp() override {
    NetThreadTest::SetUp();
    client_.Adopt(new TKZClient);
    player_ = BindLocal(client_.As<TKZClient>());
    ASSERT_NE(nullptr, player_);
  }
  void TearDown() override {
    client_.ReleaseRef();
    NetThreadTest::TearDown();
  }

  TERef client_;
  TKZNetLocalPlayer* player_ = nullptr;
};

}  // namespace nettest
