// From a client's command to the simulation: the core and its threads run, a
// generated map is loaded and activated, the game's load sequence lets it
// run, and a command the client queues on the main thread travels through
// its local player, a command frame and the tick queue to the world's step.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "kz/Core/KZMapFile.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/tests/NetTestCommands.h"
#include "testsupport/TempGameFolder.h"

namespace {

using namespace coretest;

constexpr int32_t kMarker = 4242;

// Where the marker command was seen: (tick number, client id).
struct Sightings {
  std::mutex mutex;
  std::vector<std::pair<int32_t, int32_t>> seen;
  void Add(int32_t tick, int32_t client) {
    std::lock_guard<std::mutex> lock(mutex);
    seen.emplace_back(tick, client);
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    seen.clear();
  }
  std::vector<std::pair<int32_t, int32_t>> Get() {
    std::lock_guard<std::mutex> lock(mutex);
    return seen;
  }
};
Sightings g_sightings;

class SightingWorld : public TestWorld {
  TE_CLASS_INFO(SightingWorld, TestWorld, 0x7F0E21)

 public:
  // The world's step hands each client's data here (tick number: the
  // world's own, from 0).
  void ExecuteClientCommands(TKZClientSimulationData* client) override {
    for (int32_t c = 0; c < client->commands.GetCount(); ++c) {
      auto* command = dynamic_cast<nettest::WireCommand*>(client->commands.GetItem(c));
      if (command && command->number == kMarker) g_sightings.Add(GetTickCount(), client->clientId);
    }
    TestWorld::ExecuteClientCommands(client);
  }
};

class SightingCore : public TestCore {
 public:
  // The threads end before this class's part goes.
  ~SightingCore() override { Shutdown(); }
  HRESULT CreateWorld(TERef& out) override {
    out.Adopt(new SightingWorld);
    return S_OK;
  }
};

using ThreadedNetworkEndToEnd = CoreFixture;

TEST_F(ThreadedNetworkEndToEnd, AQueuedCommandReachesTheSimulationInExactlyOneTick) {
  testsupport::TempGameFolder folder;
  g_sightings.Clear();
  nettest::RegisterWireClasses();
  RegisterObjectClass<TestMap>();
  {
    TERef map;
    map.Adopt(new TestMap);
    map.As<TestMap>()->Create(32, 32);
    ASSERT_EQ(0, SaveMapFile(map.As<TKZMap>(), "C:\\Play.vmp"));
  }
  // A sanitizer starts a helper thread of its own with the first thread.
  std::thread([] {}).join();
  const int32_t threadsBefore = CountThreads();
  TestCore& core = MakeCore(0xF, 1, 0, std::make_unique<SightingCore>());
  ASSERT_EQ(&GetNetworkControlThread().GetPlayers(), GetLocalPlayers());

  // The client and its local player.
  TERef client;
  ASSERT_EQ(S_OK, core.AddClient(client, TKZClientSettings{}));
  TKZClient* c = client.As<TKZClient>();
  c->BindLocalPlayer(0);
  ASSERT_NE(nullptr, c->GetLocalPlayerHandle());
  c->Activate();

  // The map loads, registers and activates; the load sequence lets it run.
  TERef load;
  TECreateObject<TKZLoadMapTCD>(load);
  load.As<TKZLoadMapTCD>()->fileName = "C:\\Play.vmp";
  core.ResetCompletion(kCompletionMapLoaded);
  ASSERT_TRUE(core.Run(kCoreCommandLoadMap, load.Get()));
  ASSERT_EQ(0, core.GetCompletionResult(kCompletionMapLoaded));
  TERef registration;
  TECreateObject<TKZRegisterMapTCD>(registration);
  ASSERT_TRUE(core.Run(kCoreCommandRegisterMap, registration.Get()));
  TERef activate;
  TECreateObject<TKZActivateMapTCD>(activate);
  ASSERT_TRUE(core.Run(kCoreCommandActivateMap, activate.Get()));
  GetNetworkControlThread().SetIdleTicksEnabled(true);
  PostNetworkThreadCommand(kNetworkCommandMapStarts, nullptr, 0);
  ASSERT_TRUE(PumpUntil([] { return g_doubles.steps.load() >= 5; }));
  EXPECT_EQ(0, c->GetLocalPlayerIndex()) << "the client has its player's id";
  EXPECT_EQ(0, GetNetworkLocalClientId());

  // The command, queued on the main thread, arrives once, as client 0's.
  nettest::WireCommand command;
  command.number = kMarker;
  ASSERT_EQ(S_OK, c->QueueClientCommand(&command));
  ASSERT_TRUE(PumpUntil([] { return !g_sightings.Get().empty(); }));
  const int32_t steps = g_doubles.steps.load();
  ASSERT_TRUE(PumpUntil([&] { return g_doubles.steps.load() >= steps + 20; }));
  const auto seen = g_sightings.Get();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(0, seen[0].second);
  EXPECT_GE(seen[0].first, 0);

  // The map stops: the tick queue stops with it; then everything shuts down.
  ASSERT_EQ(S_OK, core.PostCommand(kCoreCommandDeactivateMap, nullptr));
  ASSERT_TRUE(PumpUntil([&] { return statuses_.Has(kCoreStatusMapDeactivated); }));
  ASSERT_TRUE(PumpUntil([] { return IsNetworkIdle(); }));
  EXPECT_FALSE(GetNetworkControlThread().AreIdleTicksEnabled());
  c->Deactivate();
  client.ReleaseRef();
  core_.reset();
  EXPECT_FALSE(GetNetworkControlThread().IsRunning());
  for (int i = 0; i < 200 && CountThreads() != threadsBefore; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(threadsBefore, CountThreads());
}

}  // namespace
