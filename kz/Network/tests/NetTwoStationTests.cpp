// Two network threads in one process, host and client, linked through the
// loopback kit (in memory, and over UDP on 127.0.0.1): session, simulation,
// links and start take their success paths, and a client's command reaches
// the same tick on both stations.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kz/Network/KZNetMessage.h"
#include "kz/Network/tests/NetTestThread.h"
#include "platform/CallLog.h"
#include "platform/Network/NetworkKitMemory.h"

namespace {

using namespace nettest;

// The player link of the other station's player (the link objects come with
// their own work; here they only name the player).
class StubLink : public IKZNetPlayerLink {
 public:
  explicit StubLink(int32_t id) : clientId(id) {}
  void GetName(TEString& out) override { out = "Remote"; }
  int32_t GetClientId() override { return clientId; }
  void SetClientId(int32_t id) override { clientId = id; }
  void SetPlayer(TKZNetPlayer*) override {}
  void SetInformation(const TEString&, const uint8_t*, bool) override {}
  bool Publish() override { return true; }
  bool IsPublished() override { return true; }
  void Refresh(uint32_t) override {}
  void Delete() override {}
  void ProcessClientId(uint8_t, plat::NetCallContext* c) override { plat::DeleteNetCallContext(c); }
  void IndicateReady(plat::NetCallContext* c) override { plat::DeleteNetCallContext(c); }
  void BeginLoading(plat::NetCallContext* c) override { plat::DeleteNetCallContext(c); }
  void ChatMessage(const uint8_t*, int32_t, plat::NetCallContext* c) override { plat::DeleteNetCallContext(c); }
  void NotifyLeaving(plat::NetCallContext* c) override { plat::DeleteNetCallContext(c); }
  void ShowOutOfSync(TEObject*, plat::NetCallContext* c) override { plat::DeleteNetCallContext(c); }
  void PingRequest(int64_t, plat::NetCallContext* c) override { plat::DeleteNetCallContext(c); }
  int32_t clientId;
};

struct Side {
  TKZNetworkControlThread thread;
  ManualClock clock;
  RecordingSink sink;
  NotificationLog notes;
  TERef client;
  TKZNetLocalPlayer* local = nullptr;
  TKZNetPlayer* remote = nullptr;
  plat::NetCallContext* context = nullptr;
};

int64_t ReadShared(void* context) { return *static_cast<int64_t*>(context); }

class NetTwoStations : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    RegisterWireClasses();
    AddDebugChannel("Network", true, kDebugNoFastSlot);
    plat::SetNetKit(&Kit());
    for (Side* s : {&host_, &guest_}) {
      s->sink.thread = &s->thread;
      s->sink.clock = &s->clock;
      s->thread.SetClock(s->clock.Make());
      s->thread.SetTickSink(s->sink.Make());
      s->thread.SetNotificationCallback(&NotificationLog::Callback, &s->notes);
      s->thread.SetUp(nullptr);
      s->thread.BeginRun();
    }
    Pump(2, 1000);
  }
  void TearDown() override {
    for (Side* s : {&host_, &guest_}) {
      if (s->remote) {
        s->remote->MarkLost();
        s->remote->AttachLink(nullptr);
      }
      if (s->local) s->local->SetCommandSync(nullptr);
      s->thread.GetNetSystem()->GoOffline();
      s->thread.EndRun();
      s->client.ReleaseRef();
      plat::DeleteNetCallContext(s->context);
    }
    plat::SetNetKit(nullptr);
    ShutdownBaseLibrary();
  }

  // The kit the stations use.
  virtual plat::NetLoopbackKit& Kit() { return kit_; }
  // Over UDP each iteration leaves the loopback a moment to deliver.
  virtual void Breathe() {}

  void Pump(int32_t iterations, int64_t step) {
    for (int32_t i = 0; i < iterations; ++i) {
      Breathe();
      now_ += step;
      for (Side* s : {&host_, &guest_}) {
        s->clock.now = now_;
        s->thread.RunIteration();
      }
    }
  }

  void Bind(Side& s, int32_t id) {
    TKZNetHeapScope heap(s.thread);
    s.client.Adopt(new TKZClient);
    int32_t index = -2;
    s.local = static_cast<TKZNetLocalPlayer*>(
        s.thread.GetPlayers().BindPlayer(s.client.As<TKZClient>(), nullptr, index));
    ASSERT_NE(nullptr, s.local);
    s.local->SetClientId(id);
  }

  // Host and guest online, in one session and simulation, linked and running.
  void Connect() {
    Bind(host_, 0);
    Bind(guest_, 1);
    TKZNetSystem& hostSystem = *host_.thread.GetNetSystem();
    TKZNetSystem& guestSystem = *guest_.thread.GetNetSystem();
    ASSERT_TRUE(hostSystem.GoOnline(true));
    ASSERT_TRUE(guestSystem.GoOnline(false));
    ASSERT_TRUE(Kit().CreateSession(hostSystem.GetInstance(), "Match"));
    ASSERT_TRUE(Kit().JoinSession(guestSystem.GetInstance(), Kit().GetSessionUrl(hostSystem.GetInstance())));
    {
      TKZNetHeapScope heap(host_.thread);
      host_.remote = host_.thread.GetPlayers().CreateRemotePlayer(&hostSeesGuest_);
    }
    {
      TKZNetHeapScope heap(guest_.thread);
      guest_.remote = guest_.thread.GetPlayers().CreateRemotePlayer(&guestSeesHost_);
    }
    ASSERT_NE(nullptr, host_.remote);
    ASSERT_NE(nullptr, guest_.remote);
    ASSERT_TRUE(hostSystem.CreateSimulation());
    ASSERT_TRUE(guestSystem.JoinSimulation());
    for (Side* s : {&host_, &guest_}) {
      s->context = plat::CreateNetCallContext();
      ASSERT_TRUE(s->thread.GetNetSystem()->SetupSyncSimLinks(s->context));
    }
    for (int32_t i = 0; i < 3000 && Kit().GetCallState(host_.context) != plat::kNetCallSucceeded; ++i) Breathe();
    EXPECT_EQ(plat::kNetCallSucceeded, Kit().GetCallState(host_.context));
    for (Side* s : {&host_, &guest_}) {
      ASSERT_TRUE(s->thread.GetPlayers().LinkAllCommandSyncs());
      s->thread.GetStateMachine()->ChangeState("OnlineRunningGame");
    }
    Pump(1, 1000);
    ASSERT_TRUE(host_.thread.GetStateMachine()->IsCurrentState("OnlineRunningGame"));
    ASSERT_TRUE(guest_.thread.GetStateMachine()->IsCurrentState("OnlineRunningGame"));
  }

  void CheckAClientsCommandRunsOnBothStationsInTheSameTick();
  void CheckAStalledPeerIsReportedThenTheMatchTimesOut();

  int64_t now_ = 1000000;
  plat::NetMemoryKit kit_{&ReadShared, &now_};
  Side host_;
  Side guest_;
  StubLink hostSeesGuest_{1};
  StubLink guestSeesHost_{0};
};

// A guest's command submitted while running is released in the same tick on
// both stations, and both release the same ticks.
void NetTwoStations::CheckAClientsCommandRunsOnBothStationsInTheSameTick() {
  Connect();
  Pump(100, 5000);
  TERef command;
  command.Adopt(new WireCommand);
  command.As<WireCommand>()->number = 77;
  EXPECT_EQ(S_OK, guest_.thread.GetPlayers().SubmitClientCommand(guest_.local,
                                                                   static_cast<TKZClientCommand*>(command.Get())));
  Pump(200, 5000);

  auto tickOf = [](const Side& s) {
    for (const ReleasedTick& t : s.sink.ticks)
      for (const auto& [client, classes] : t.clients)
        if (client == 1 && std::find(classes.begin(), classes.end(), WireCommand::kClassId) != classes.end())
          return t.tickNumber;
    return -1;
  };
  const int32_t hostTick = tickOf(host_);
  EXPECT_GE(hostTick, 0);
  EXPECT_EQ(hostTick, tickOf(guest_));
  EXPECT_EQ(0, host_.notes.Count(kNetNotifyMatchAborted));
  EXPECT_EQ(0, guest_.notes.Count(kNetNotifyMatchAborted));
  // Both stations released the same ticks.
  const size_t common = std::min(host_.sink.ticks.size(), guest_.sink.ticks.size());
  EXPECT_GT(common, 40u);
  for (size_t i = 0; i < common; ++i) EXPECT_EQ(host_.sink.ticks[i].tickNumber, guest_.sink.ticks[i].tickNumber);
}

TEST_F(NetTwoStations, AClientsCommandRunsOnBothStationsInTheSameTick) {
  CheckAClientsCommandRunsOnBothStationsInTheSameTick();
}

// Quick join searches the kit's default port, finds the host's session and
// joins it by its id, then prepares the players.
TEST_F(NetTwoStations, QuickJoinFindsTheHostsSessionByItsIdAndJoinsIt) {
  Bind(host_, 0);
  Bind(guest_, 1);
  TKZNetSystem& hostSystem = *host_.thread.GetNetSystem();
  ASSERT_TRUE(hostSystem.GoOnline(true));
  ASSERT_TRUE(Kit().CreateSession(hostSystem.GetInstance(), "Quick Game"));
  plat::CallLogClear();
  guest_.thread.GetStateMachine()->ChangeState("QuickJoinGame");
  Pump(4, 1000);
  const int search = plat::CallLogFind("NetKit::SearchSessions");
  EXPECT_GE(search, 0);
  EXPECT_GT(plat::CallLogFind("NetKit::JoinSessionById", search), search);
  TKZNetSystem& guestSystem = *guest_.thread.GetNetSystem();
  EXPECT_EQ(plat::kNetSessionJoined, Kit().GetSessionState(guestSystem.GetInstance()));
  EXPECT_EQ(Kit().GetSessionNumber(hostSystem.GetInstance()), Kit().GetSessionNumber(guestSystem.GetInstance()));
  EXPECT_TRUE(guest_.thread.GetStateMachine()->IsCurrentState("PreparePlayers"));
}

// The same over UDP on 127.0.0.1: two ENet hosts in one process.
class NetTwoStationsOverUdp : public NetTwoStations {
 protected:
  NetTwoStationsOverUdp() { udp_.SetListenPort(0); }
  plat::NetLoopbackKit& Kit() override { return udp_; }
  void Breathe() override { std::this_thread::sleep_for(std::chrono::microseconds(200)); }
  plat::NetUdpKit udp_{&ReadShared, &now_};
};

TEST_F(NetTwoStationsOverUdp, AClientsCommandRunsOnBothStationsInTheSameTick) {
  CheckAClientsCommandRunsOnBothStationsInTheSameTick();
}

}  // namespace

namespace {

// A station that stops stepping stalls the other: notification 26 after
// 0.4 s, 27 when steps come again, and the match is aborted (22) after 4 s.
void NetTwoStations::CheckAStalledPeerIsReportedThenTheMatchTimesOut() {
  Connect();
  Pump(30, 5000);
  auto pumpHost = [&](int32_t iterations) {
    for (int32_t i = 0; i < iterations; ++i) {
      now_ += 5000;
      host_.clock.now = now_;
      host_.thread.RunIteration();
    }
  };
  pumpHost(70);  // 0.35 s
  EXPECT_EQ(0, host_.notes.Count(kNetNotifyLinkStalls));
  pumpHost(40);  // past 0.4 s after the two steps whose data the host holds
  EXPECT_EQ(1, host_.notes.Count(kNetNotifyLinkStalls));
  Pump(20, 5000);
  EXPECT_EQ(1, host_.notes.Count(kNetNotifyLinkSteps));
  EXPECT_EQ(0, host_.notes.Count(kNetNotifyMatchAborted));
  pumpHost(840);  // past 4 s after the last step
  EXPECT_EQ(1, host_.notes.Count(kNetNotifyMatchAborted));
}

TEST_F(NetTwoStations, AStalledPeerIsReportedThenTheMatchTimesOut) {
  CheckAStalledPeerIsReportedThenTheMatchTimesOut();
}

TEST_F(NetTwoStationsOverUdp, AStalledPeerIsReportedThenTheMatchTimesOut) {
  CheckAStalledPeerIsReportedThenTheMatchTimesOut();
}

// With 30 ms on the link the stations wait for each other's data and still
// run the same ticks.
TEST_F(NetTwoStations, ADelayedLinkKeepsBothStationsOnTheSameTicks) {
  Connect();
  kit_.SetDelayUs(30000);
  Pump(300, 5000);
  const size_t common = std::min(host_.sink.ticks.size(), guest_.sink.ticks.size());
  EXPECT_GT(common, 30u);
  for (size_t i = 0; i < common; ++i) EXPECT_EQ(host_.sink.ticks[i].tickNumber, guest_.sink.ticks[i].tickNumber);
  EXPECT_EQ(0, host_.notes.Count(kNetNotifyMatchAborted));
}

}  // namespace
