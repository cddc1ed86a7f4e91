// Network-thread plumbing that the larger suites pass by: the number of the
// first tick fed to the core, the match-aborted notification's payload, and
// the simulation-connect state while the kit's link call is still running
// or has failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kz/Network/KZNetStates.h"
#include "kz/Network/tests/NetTestThread.h"
#include "platform/Network/NetworkKitMemory.h"
#include "testsupport/DebugCapture.h"

namespace {

using namespace nettest;

bool Logged(testsupport::DebugCapture& log, const std::string& text) {
  for (const std::string& m : log.Messages())
    if (m.find(text) != std::string::npos) return true;
  return false;
}

class NetPlumbing : public NetLocalPlayerTest {
 protected:
  template <class Done>
  bool PumpUntil(Done done, int64_t step, int32_t limit = 100000) {
    for (int32_t i = 0; i < limit && !done(); ++i) Pump(1, step);
    return done();
  }
};

TEST_F(NetPlumbing, TheFirstTickFedToTheCoreIsTickZeroAgainAfterAReset) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    sink_.ticks.clear();
    Post(kNetworkCommandMapStarts);
    Pump(1, 1000);
    ASSERT_TRUE(InState("OfflineRunningGame"));
    ASSERT_TRUE(PumpUntil([&] { return sink_.WorldSteps() >= 3; }, 1000));
    std::vector<int32_t> numbers;
    for (const ReleasedTick& tick : sink_.ticks)
      if (tick.runWorldStep) numbers.push_back(tick.tickNumber);
    ASSERT_GE(numbers.size(), 3u);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), std::vector<int32_t>(numbers.begin(), numbers.begin() + 3));
    Post(kNetworkCommandReset);
    Pump(2, 1000);
    ASSERT_TRUE(InState("Idle"));
  }
}

// A kit that makes a simulation and answers the link call as scripted.
class LinkKit : public ScriptedKit {
 public:
  plat::NetSyncSim* CreateSimulation(plat::NetKitInstance*, int32_t) override { return Simulation(); }
  plat::NetSyncSim* JoinSimulation(plat::NetKitInstance*, int32_t, uint32_t) override { return Simulation(); }
  bool InitializeSimulation(plat::NetSyncSim*, plat::NetCallContext*, int32_t, int32_t, int32_t) override {
    return true;
  }
  int32_t GetCallState(const plat::NetCallContext*) override { return callState; }
  int32_t GetSimulationState(const plat::NetSyncSim*) override { return simulationState; }

  int32_t callState = plat::kNetCallInProgress;
  int32_t simulationState = 0;

 private:
  plat::NetSyncSim* Simulation() { return reinterpret_cast<plat::NetSyncSim*>(&storage_); }
  int storage_ = 0;
};

TEST_F(NetPlumbing, ConnectingWaitsWhileTheLinkCallRunsAndFailsWhenItFails) {
  testsupport::DebugCapture log;
  LinkKit kit;
  ASSERT_TRUE(System().GoOnline(true));
  ASSERT_NE(nullptr, Players().CreateRemotePlayer(nullptr));
  notes_ = NotificationLog{};
  thread_.GetStateMachine()->ChangeState("ConnectSyncSim");
  Pump(1, 1000);
  auto* connect = static_cast<TKZNetConnectSyncSimState*>(thread_.GetStateMachine()->GetCurrentState());
  ASSERT_TRUE(InState("ConnectSyncSim"));
  Pump(2, 1000);  // create, then the link set-up
  ASSERT_EQ(TKZNetConnectSyncSimState::kWaitForLinks, connect->GetPhase());

  // Still running, even with the simulation already initialised: wait.
  Pump(20, 1000);
  kit.simulationState = plat::kSyncSimInitialized;
  Pump(20, 1000);
  EXPECT_EQ(TKZNetConnectSyncSimState::kWaitForLinks, connect->GetPhase());
  EXPECT_TRUE(notes_.codes.empty());
  EXPECT_FALSE(Store().GetBool(TKZPropertyStore::KeyOf("AllPlayersReady")));

  // Failed: the connection fails once, with the other-player-left text.
  kit.callState = plat::kNetCallFailed;
  Pump(1, 1000);
  EXPECT_EQ(TKZNetConnectSyncSimState::kFailedPhase, connect->GetPhase());
  EXPECT_EQ(std::vector<int32_t>{kNetNotifyJoinFailed}, notes_.codes);
  TEString text;
  Store().GetString(TKZPropertyStore::KeyOf("AbortGameMessage"), text);
  EXPECT_STREQ(kAbortOtherPlayerLeft, text.CStr());
  EXPECT_TRUE(Logged(log, "SyncSim session connection failed! (did all players connect properly?)"));
  EXPECT_TRUE(System().IsDisconnecting());
  Pump(5, 1000);
  EXPECT_EQ(1u, notes_.codes.size()) << "a failed connect stays failed";
}

// Online: divergence aborts the match with notification 22 and no payload.
TEST_F(NetPlumbing, TheMatchAbortedNotificationCarriesNoData) {
  ScriptedKit kit;
  FakeCommandSync sync;
  ASSERT_TRUE(System().GoOnline(false));
  sync.loopback = true;
  player_->SetCommandSync(&sync);
  player_->SetLinkHandle(1);
  player_->SetClientId(0);
  thread_.GetStateMachine()->ChangeState("OnlineRunningGame");
  Pump(1, 1000);
  ASSERT_TRUE(InState("OnlineRunningGame"));
  notes_ = NotificationLog{};
  kit.steps = {3};
  Pump(1, 10000);
  ASSERT_EQ(1, notes_.Count(kNetNotifyMatchAborted));
  for (size_t i = 0; i < notes_.codes.size(); ++i) {
    if (notes_.codes[i] == kNetNotifyMatchAborted) {
      EXPECT_EQ(std::to_string(kNetNotifyMatchAborted) + ":", notes_.received[i]);
    }
  }
  player_->SetCommandSync(nullptr);
}

}  // namespace

namespace {

using namespace nettest;

// Online the start-up send covers ticks 0 and 1; messages then go out on
// every second step with ticks 2, 4, ... and none repeats tick 0.
TEST_F(NetPlumbing, TheStartUpMessageAdvancesTheTickNumberLikeEveryLaterSend) {
  ScriptedKit kit;
  FakeCommandSync sync;
  ASSERT_TRUE(System().GoOnline(true));
  player_->SetCommandSync(&sync);
  player_->SetLinkHandle(1);
  player_->SetClientId(0);
  thread_.GetStateMachine()->ChangeState("OnlineRunningGame");
  Pump(1, 1000);
  ASSERT_TRUE(InState("OnlineRunningGame"));
  ASSERT_EQ(1u, sync.published.size());
  kit.steps = {0, 0, 0, 0};
  Pump(4, 40000);
  std::vector<int32_t> ticks;
  for (const TERef& message : sync.published) ticks.push_back(message.As<TKZNetCommandMessage>()->tickNumber);
  EXPECT_EQ((std::vector<int32_t>{0, 2, 4}), ticks);
  player_->SetCommandSync(nullptr);
}

}  // namespace

namespace {

using namespace nettest;

// A station whose peer's data was refused stays failed; the match is aborted
// once, not on every later step.
TEST_F(NetPlumbing, AFailedStationAbortsTheMatchOnce) {
  ScriptedKit kit;
  FakeCommandSync sync;
  ASSERT_TRUE(System().GoOnline(false));
  player_->SetCommandSync(&sync);
  player_->SetLinkHandle(1);
  player_->SetClientId(0);
  thread_.GetStateMachine()->ChangeState("OnlineRunningGame");
  Pump(1, 1000);
  notes_ = NotificationLog{};
  testsupport::DebugCapture log;
  kit.steps = {4, 4, 4, 4};
  Pump(4, 40000);
  EXPECT_EQ(1, notes_.Count(kNetNotifyMatchAborted));
  EXPECT_TRUE(Logged(log, "Divergence detected by SyncSim, aborting..."));
  player_->SetCommandSync(nullptr);
}

}  // namespace

namespace {

using namespace nettest;

int64_t ReadKitClock(void* context) { return *static_cast<int64_t*>(context); }

// The net system's session and simulation paths on the in-memory kit: both
// stations derive the same simulation id from the host's session number, the
// links initialise, and going offline tears the simulation down.
TEST_F(NetPlumbing, TheSimulationIdComesFromTheSessionNumberOnBothStations) {
  int64_t now = 1000000;
  plat::NetMemoryKit kit(&ReadKitClock, &now);
  plat::SetNetKit(&kit);
  struct Uninstall {
    ~Uninstall() { plat::SetNetKit(nullptr); }
  } uninstall;
  struct Case {
    uint32_t number;
    int32_t id;
  };
  for (const Case& c : {Case{0, 1}, Case{29, 30}, Case{0xFFFFFFFFu, 16}}) {
    SCOPED_TRACE(c.number);
    testsupport::DebugCapture log;
    ASSERT_TRUE(System().GoOnline(true));
    kit.SetNextSessionNumber(c.number);
    ASSERT_TRUE(kit.CreateSession(System().GetInstance(), "Match"));
    plat::NetKitInstance* client = plat::CreateNetKitInstance();
    ASSERT_TRUE(kit.JoinSession(client, kit.GetSessionUrl(System().GetInstance())));
    EXPECT_EQ(c.id, System().GetSimulationId());
    ASSERT_TRUE(System().CreateSimulation());
    EXPECT_NE(nullptr, kit.JoinSimulation(client, static_cast<int32_t>(kit.GetSessionNumber(client) % 30) + 1, 1000));
    player_->SetClientId(0);
    plat::NetCallContext* context = plat::CreateNetCallContext();
    EXPECT_TRUE(System().SetupSyncSimLinks(context));
    System().GoOffline();
    EXPECT_TRUE(Logged(log, "GoOffline: SyncSim terminated."));
    plat::DeleteNetCallContext(context);
    plat::DeleteNetKitInstance(client);
  }
}

}  // namespace
