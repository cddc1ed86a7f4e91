// Two stations in one process through the loopback kit, over the in-memory
// transport and over UDP on 127.0.0.1 (two ENet hosts): sessions, join
// requests, search, the lock-step simulation and the command syncs' step
// data.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "kz/Network/DDL/KZNetZDDLDeclarations.h"
#include "kz/Network/KZNetCommandSync.h"
#include "kz/Network/KZNetMessage.h"
#include "platform/CallLog.h"
#include "platform/Network/NetworkKit.h"
#include "platform/Network/NetworkKitLoopback.h"
#include "platform/Network/NetworkKitMemory.h"
#include "platform/Network/NetworkKitObjects.h"
#include "platform/Network/NetworkTransport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Queue = std::deque<TKZNetCommandList::Bytes>;

struct Clock {
  std::atomic<int64_t> now{5000000};
  static int64_t Read(void* context) { return static_cast<Clock*>(context)->now.load(); }
};

bool Approve(void* context, uint32_t* code) {
  auto* approvals = static_cast<int*>(context);
  if (*approvals <= 0) {
    *code = plat::NetMemoryKit::kJoinRefused;
    return false;
  }
  --*approvals;
  return true;
}

struct NetMemoryKitStation {
  plat::NetKitInstance* instance = nullptr;
  plat::NetSyncSim* sim = nullptr;
  plat::NetCallContext* context = nullptr;
  TKZNetCommandSync* syncs[3] = {};  // by station 1, 2
  int32_t local = 0;
};

enum class Transport { kMemory, kUdp };

std::unique_ptr<plat::NetLoopbackKit> MakeKit(Transport transport, Clock* clock) {
  if (transport == Transport::kMemory) return std::make_unique<plat::NetMemoryKit>(&Clock::Read, clock);
  auto kit = std::make_unique<plat::NetUdpKit>(&Clock::Read, clock);
  kit->SetListenPort(0);  // a free port: tests may run side by side
  return kit;
}

std::string TransportName(const ::testing::TestParamInfo<Transport>& info) {
  return info.param == Transport::kMemory ? "Memory" : "Udp";
}

class NetKitTest : public ::testing::TestWithParam<Transport> {
 protected:
  NetKitTest() : owned_(MakeKit(GetParam(), &clock_)), kit_(*owned_) {}

  void SetUp() override {
    KZNetInstallProductHook();
    { plat::NetProductFacade facade; }
    plat::SetNetKit(&kit_);
    host_.instance = plat::CreateNetKitInstance();
    client_.instance = plat::CreateNetKitInstance();
    host_.instance->joinRequest = &Approve;
    host_.instance->joinRequestContext = &approvals_;
  }
  void TearDown() override {
    for (NetMemoryKitStation* s : {&host_, &client_}) {
      plat::DeleteNetCallContext(s->context);
      plat::DeleteNetKitInstance(s->instance);
    }
    plat::SetNetKit(nullptr);
  }

  // Session, simulation, initialisation, links and start on both stations.
  void Connect() {
    kit_.SetNextSessionNumber(29);
    ASSERT_TRUE(kit_.CreateSession(host_.instance, "Match"));
    ASSERT_TRUE(kit_.JoinSession(client_.instance, kit_.GetSessionUrl(host_.instance)));
    const int32_t id = static_cast<int32_t>(kit_.GetSessionNumber(client_.instance) % 30) + 1;
    EXPECT_EQ(30, id);
    EXPECT_EQ(nullptr, kit_.JoinSimulation(client_.instance, id, 1000)) << "the host has not made it yet";
    host_.sim = kit_.CreateSimulation(host_.instance, id);
    client_.sim = kit_.JoinSimulation(client_.instance, id, 1000);
    ASSERT_NE(nullptr, host_.sim);
    ASSERT_NE(nullptr, client_.sim);
    host_.local = 1;
    client_.local = 2;
    for (NetMemoryKitStation* s : {&host_, &client_}) s->context = plat::CreateNetCallContext();
    ASSERT_TRUE(kit_.InitializeSimulation(host_.sim, host_.context, 2, 1, 10000));
    EXPECT_EQ(plat::kNetCallInProgress, kit_.GetCallState(host_.context));
    ASSERT_TRUE(kit_.InitializeSimulation(client_.sim, client_.context, 2, 2, 10000));
    EXPECT_TRUE(ServiceUntil([&] {
      return kit_.GetCallState(host_.context) == plat::kNetCallSucceeded &&
             kit_.GetCallState(client_.context) == plat::kNetCallSucceeded;
    }));
    for (NetMemoryKitStation* s : {&host_, &client_}) {
      for (int32_t station = 1; station <= 2; ++station) {
        const uint32_t handle = kit_.CreateSimulationLink(s->sim, station, "TKZNetCommandSync");
        ASSERT_NE(0u, handle);
        auto* sync = static_cast<IKZNetCommandSync*>(kit_.GetLinkedObject(s->sim, handle, 10));
        s->syncs[station] = dynamic_cast<TKZNetCommandSync*>(sync);
        ASSERT_NE(nullptr, s->syncs[station]);
        EXPECT_EQ(station == s->local, s->syncs[station]->IsMaster());
      }
      kit_.StartSimulation(s->sim, kit_.GetSessionTimeMs(s->instance));
      EXPECT_EQ(plat::kSyncSimRunning, kit_.GetSimulationState(s->sim));
    }
  }

  bool Udp() const { return GetParam() == Transport::kUdp; }
  plat::NetMemoryKit& Memory() { return static_cast<plat::NetMemoryKit&>(kit_); }
  uint16_t HostPort() {
    uint16_t port = 0;
    EXPECT_TRUE(plat::NetLoopbackKit::ParseUrl(kit_.GetSessionUrl(host_.instance), &port));
    return port;
  }
  // Services the kit until `done` holds (over UDP for up to 3 s of real time).
  template <typename Done>
  bool ServiceUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
      kit_.Service(host_.instance);
      if (done()) return true;
      if (!Udp() || std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Steps both stations every 5 ms until each executed `steps` steps; each
  // publishes a message on every second executed step. Returns per station
  // the received bytes of each executed step (both syncs, in station order).
  // Over UDP an iteration in which neither stepped waits 100 µs for the data.
  std::vector<std::vector<Queue>> Run(int32_t steps, int32_t* missing = nullptr) {
    std::vector<std::vector<Queue>> seen(2);
    int32_t executed[2] = {0, 0};
    const int32_t limit = steps * (Udp() ? 400 : 40);
    for (int32_t i = 0; i < limit && (executed[0] < steps || executed[1] < steps); ++i) {
      if (Udp() && i > 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
      clock_.now += 5000;
      NetMemoryKitStation* stations[2] = {&host_, &client_};
      for (int32_t k = 0; k < 2; ++k) {
        if (executed[k] >= steps) continue;
        NetMemoryKitStation& s = *stations[k];
        const int32_t result = kit_.StepSimulation(s.sim, 0);
        if (result == 2 && missing) ++*missing;
        if (result != plat::kSyncSimStepped) continue;
        Queue all;
        for (int32_t station = 1; station <= 2; ++station) {
          TKZNetMessageQueue& q = s.syncs[station]->GetCommands().ReceiveQueue();
          for (size_t i = 0; i < q.size(); ++i) all.push_back(q.Copy(i));
          q.clear();
        }
        seen[k].push_back(all);
        if (executed[k]++ % 2 == 1) {
          TERef message;
          message.Adopt(new TKZNetCommandMessage);
          auto* m = static_cast<TKZNetCommandMessage*>(message.Get());
          m->tickNumber = executed[k] * 10 + s.local;
          s.syncs[s.local]->PublishCommandMessage(m);
        }
      }
    }
    return seen;
  }

  Clock clock_;
  std::unique_ptr<plat::NetLoopbackKit> owned_;
  plat::NetLoopbackKit& kit_;
  NetMemoryKitStation host_;
  NetMemoryKitStation client_;
  int approvals_ = 1;
};

// A real-time transport that reaches nobody: every connection fails to start.
class UnreachableTransport : public plat::NetTransport {
  struct Endpoint : plat::NetEndpoint {
    bool Listen(uint16_t, uint16_t*) override { return false; }
    uint32_t Connect(uint16_t) override { return 0; }
    void Send(uint32_t, const uint8_t*, size_t) override {}
    void Disconnect(uint32_t) override {}
    bool Poll(plat::NetTransportEvent*) override { return false; }
    bool Idle() const override { return true; }
  };

 public:
  std::unique_ptr<plat::NetEndpoint> OpenEndpoint(uint32_t) override { return std::make_unique<Endpoint>(); }
  bool TakesRealTime() const override { return true; }
  bool HasPending() const override { return false; }
};

// A join whose connection cannot even start is refused at once, not after
// the station's time-out.
TEST(NetLoopbackKitJoin, AConnectionThatCannotStartIsRefusedAtOnce) {
  Clock clock;
  plat::NetLoopbackKit kit(std::make_unique<UnreachableTransport>(), &Clock::Read, &clock);
  plat::NetKitInstance* instance = plat::CreateNetKitInstance();
  instance->stationTimeoutMs = 60000;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(kit.JoinSession(instance, "vt2://127.0.0.1:27015"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(plat::kNetSessionNone, kit.GetSessionState(instance));
  plat::DeleteNetKitInstance(instance);
}

TEST(NetMemoryKitUrl, OnlyTheLoopbackFormParses) {
  struct Case {
    const char* url;
    bool ok;
    uint16_t port;
  };
  const Case cases[] = {
      {"vt2://127.0.0.1:27015", true, 27015}, {"vt2://127.0.0.1:1", true, 1},
      {"vt2://127.0.0.1:65535", true, 65535}, {"vt2://127.0.0.1:65536", false, 0},
      {"vt2://127.0.0.1:0", false, 0},        {"vt2://127.0.0.1:", false, 0},
      {"vt2://127.0.0.1:080", false, 0},      {"vt2://127.0.0.1:80x", false, 0},
      {"vt2://10.0.0.1:80", false, 0},        {"vt2://127.0.0.1:123456", false, 0},
      {"VT2://127.0.0.1:80", false, 0},       {"", false, 0},
      {nullptr, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url ? c.url : "(null)");
    uint16_t port = 0;
    EXPECT_EQ(c.ok, plat::NetMemoryKit::ParseUrl(c.url, &port));
    if (c.ok) {
      EXPECT_EQ(c.port, port);
    }
  }
}

// Over either transport.
class NetKitBoth : public NetKitTest {};
// The in-memory transport with its injection.
class NetMemoryKitTest : public NetKitTest {
 protected:
  // Runs 4 steps, lets `damage` spoil the next step data on its way and runs
  // 20 more: a station lacks that data and waits for it.
  template <typename Damage>
  void ExpectPeerStallsAfter(Damage damage) {
    Connect();
    Run(4);
    damage();
    int32_t missing = 0;
    const auto seen = Run(20, &missing);
    EXPECT_LT(std::min(seen[0].size(), seen[1].size()), 20u);
    EXPECT_GT(missing, 0);
  }
};

INSTANTIATE_TEST_SUITE_P(Transports, NetKitBoth, ::testing::Values(Transport::kMemory, Transport::kUdp),
                         TransportName);
INSTANTIATE_TEST_SUITE_P(Memory, NetMemoryKitTest, ::testing::Values(Transport::kMemory), TransportName);

TEST_P(NetKitBoth, SessionsCarryTheProductNameAndAskTheHostToJoin) {
  ASSERT_TRUE(kit_.CreateSession(host_.instance, "Match"));
  EXPECT_NE(nullptr, std::strstr(kit_.GetSessionDescription(host_.instance), "Vorthane 2"));
  client_.instance->stationTimeoutMs = 300;
  EXPECT_FALSE(kit_.JoinSession(client_.instance, "vt2://127.0.0.1:1")) << "no session there";
  EXPECT_EQ(plat::kNetSessionNone, kit_.GetSessionState(client_.instance));
  ASSERT_TRUE(kit_.JoinSession(client_.instance, kit_.GetSessionUrl(host_.instance)));
  EXPECT_EQ(plat::kNetSessionJoined, kit_.GetSessionState(client_.instance));
  EXPECT_EQ(kit_.GetSessionNumber(host_.instance), kit_.GetSessionNumber(client_.instance));
  EXPECT_STREQ(kit_.GetSessionDescription(host_.instance), kit_.GetSessionDescription(client_.instance));

  // The handler refuses the third station.
  plat::NetKitInstance* third = plat::CreateNetKitInstance();
  EXPECT_FALSE(kit_.JoinSession(third, kit_.GetSessionUrl(host_.instance)));
  EXPECT_EQ(plat::kNetSessionNone, kit_.GetSessionState(third));
  EXPECT_EQ(plat::NetLoopbackKit::kJoinRefused, kit_.GetLastJoinRefusal());
  plat::DeleteNetKitInstance(third);

  // Session time runs from the host's creation on both.
  clock_.now += 250000;
  EXPECT_EQ(250, kit_.GetSessionTimeMs(host_.instance));
  EXPECT_EQ(250, kit_.GetSessionTimeMs(client_.instance));
}

// A search asks the configured ports and finds the one session; joining by
// its id joins it. Nothing listening: no result, and no id to join.
TEST_P(NetKitBoth, ASearchFindsTheSessionAndItsIdJoinsIt) {
  kit_.SetNextSessionNumber(0xC0FFEE);
  ASSERT_TRUE(kit_.CreateSession(host_.instance, "Quick Game"));
  uint32_t ids[2] = {};
  kit_.SetSearchPorts({HostPort()});
  ASSERT_EQ(1, kit_.SearchSessions(client_.instance, ids, 1, 1000));
  EXPECT_EQ(0xC0FFEEu, ids[0]);
  EXPECT_FALSE(kit_.JoinSessionById(client_.instance, 0xC0FFEF));
  ASSERT_TRUE(kit_.JoinSessionById(client_.instance, ids[0]));
  EXPECT_EQ(plat::kNetSessionJoined, kit_.GetSessionState(client_.instance));
  EXPECT_EQ(0xC0FFEEu, kit_.GetSessionNumber(client_.instance));
  EXPECT_EQ(0, approvals_) << "the host's handler approved it";

  plat::NetKitInstance* other = plat::CreateNetKitInstance();
  kit_.SetSearchPorts({static_cast<uint16_t>(HostPort() + 1)});
  EXPECT_EQ(0, kit_.SearchSessions(other, ids, 1, 200));
  EXPECT_FALSE(kit_.JoinSessionById(other, 0xC0FFEE));
  plat::DeleteNetKitInstance(other);
}

TEST_P(NetKitBoth, BothStationsExecuteTheSameMessagesInTheSameStep) {
  plat::CallLogClear();
  Connect();
  const auto seen = Run(300);
  // The kit's calls, in the order the stations made them; those of every
  // loop iteration or step are counted.
  int at = -1;
  for (const char* call : {"NetKit::CreateSession", "NetKit::JoinSession", "NetKit::JoinSimulation",
                           "NetKit::CreateSimulation", "NetKit::JoinSimulation", "NetKit::InitializeSimulation",
                           "NetKit::InitializeSimulation", "NetKit::CreateSimulationLink", "NetKit::StartSimulation",
                           "NetKit::CreateSimulationLink", "NetKit::StartSimulation"}) {
    const int next = plat::CallLogFind(call, at + 1);
    EXPECT_GT(next, at) << call;
    at = next > at ? next : at;
  }
  EXPECT_EQ(4, plat::CallLogCountOf("NetKit::GetLinkedObject"));
  EXPECT_GE(plat::CallLogCountOf("NetKit::StepSimulation"), 600);
  EXPECT_GT(plat::CallLogCountOf("NetKit::Service"), 0);
  ASSERT_EQ(300u, seen[0].size());
  ASSERT_EQ(300u, seen[1].size());
  int32_t withMessages = 0;
  for (size_t step = 0; step < 300; ++step) {
    EXPECT_EQ(seen[0][step], seen[1][step]) << "step " << step;
    if (!seen[0][step].empty()) ++withMessages;
  }
  EXPECT_GT(withMessages, 140);
  // After step k the session time reads start + k x 1000 / 30 on both.
  EXPECT_EQ(kit_.GetSessionTimeMs(host_.instance), kit_.GetSessionTimeMs(client_.instance));
}

TEST_P(NetKitBoth, AStationLeavingFailsTheOther) {
  Connect();
  Run(2);
  EXPECT_TRUE(kit_.TeardownSimulation(client_.sim));
  client_.sim = nullptr;
  clock_.now += 40000;
  EXPECT_TRUE(ServiceUntil([&] { return kit_.StepSimulation(host_.sim, 0) == 4; }));
  EXPECT_EQ(0, kit_.GetConnectionStatus(host_.instance)) << "the link itself stays";
  EXPECT_EQ(plat::kSyncSimRunning, kit_.GetSimulationState(host_.sim));
  kit_.StopSimulation(host_.sim);
  EXPECT_EQ(plat::kSyncSimStopped, kit_.StepSimulation(host_.sim, 0));
  EXPECT_EQ(plat::kSyncSimTerminated, kit_.GetSimulationState(host_.sim));
}

// A station whose kit instance goes leaves in order: the other's steps
// answer 4 (a station is gone), but its link counts as ended, not lost.
TEST_P(NetKitBoth, AStationGoingOfflineEndsItsLinkInOrder) {
  Connect();
  Run(2);
  plat::CallLogClear();
  plat::DeleteNetKitInstance(client_.instance);
  client_.instance = nullptr;
  EXPECT_EQ(0, plat::CallLogFind("NetKit::ForgetInstance"));
  EXPECT_TRUE(ServiceUntil([&] { return plat::CallLogFind("NetKit: member link ended") >= 0; }));
  clock_.now += 40000;
  EXPECT_EQ(4, kit_.StepSimulation(host_.sim, 0));
  EXPECT_EQ(0, kit_.GetConnectionStatus(host_.instance));
}

// A distributed object of the tests' own class: its dataset is a text; every
// store operation and call is written to the log with the station's name.
class NoteObject : public plat::NetDistributedObject {
 public:
  static constexpr uint32_t kClass = 250;
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  static std::map<const plat::NetKitInstance*, std::string>& Names() {
    static std::map<const plat::NetKitInstance*, std::string> names;
    return names;
  }
  static void* Make() { return static_cast<plat::NetDistributedObject*>(new NoteObject); }
  static void Register() {
    plat::NetClassInfo info;
    info.number = kClass;
    info.name = "NoteObject";
    info.factory = &Make;
    info.methods[0] = "Say";
    info.methodCount = 1;
    ASSERT_TRUE(plat::RegisterNetClass(info));
  }

  std::string text;

  bool WriteDataset(plat::NetByteStream& stream) override {
    plat::NetByteBuffer bytes;
    return bytes.Assign(text.data(), text.size()) && stream.WriteBuffer(bytes);
  }
  bool ReadDataset(plat::NetByteStream& stream) override {
    size_t count = 0;
    const uint8_t* bytes = stream.ReadBufferView(&count);
    if (!bytes) return false;
    text.assign(reinterpret_cast<const char*>(bytes), count);
    return true;
  }
  void HandleCall(int32_t method, plat::NetByteStream& arguments, uint32_t caller) override {
    size_t count = 0;
    const uint8_t* bytes = arguments.ReadBufferView(&count);
    Add("call " + std::to_string(method) + " from " + std::to_string(caller) + " " +
        std::string(reinterpret_cast<const char*>(bytes ? bytes : reinterpret_cast<const uint8_t*>("")), count));
  }
  void OnStoreOperation(plat::NetStoreOperation operation) override {
    static const char* const kNames[] = {"added", "updated", "removing"};
    Add(std::string(kNames[static_cast<int32_t>(operation)]) + " " + text + " of " +
        std::to_string(GetOwnerStation()));
  }

 private:
  void Add(const std::string& what) { Log().push_back(Names()[GetKitInstance()] + ": " + what); }
};

// Objects published on either station reach the other and a later joiner
// with their newest dataset; updates and removals follow; a call runs on the
// stations its context picks (every other one, every one with flag 0x2000,
// or one station); a station's objects leave the others when it goes.
TEST_P(NetKitBoth, PublishedObjectsAndTheirCallsReachTheStationsTheirContextsPick) {
  NoteObject::Register();
  NoteObject::Log().clear();
  approvals_ = 2;
  plat::NetKitInstance* late = plat::CreateNetKitInstance();
  NoteObject::Names() = {{host_.instance, "host"}, {client_.instance, "client"}, {late, "late"}};
  ASSERT_TRUE(kit_.CreateSession(host_.instance, "Match"));
  auto* a = new NoteObject;
  a->text = "a1";
  ASSERT_TRUE(kit_.PublishObject(host_.instance, a, "NoteObject"));
  ASSERT_TRUE(kit_.JoinSession(client_.instance, kit_.GetSessionUrl(host_.instance)));
  EXPECT_EQ(1u, kit_.GetLocalStation(host_.instance));
  EXPECT_EQ(2u, kit_.GetLocalStation(client_.instance));
  EXPECT_EQ(1u, kit_.GetHostStation(client_.instance));
  auto* b = new NoteObject;
  b->text = "b1";
  ASSERT_TRUE(kit_.PublishObject(client_.instance, b, "NoteObject"));
  a->text = "a2";
  ASSERT_TRUE(kit_.RefreshObject(a));

  auto dispatch = [&](std::initializer_list<plat::NetKitInstance*> stations, size_t count) {
    return ServiceUntil([&] {
      for (plat::NetKitInstance* instance : stations) kit_.DispatchObjects(instance);
      return NoteObject::Log().size() >= count;
    });
  };
  auto log = [] {
    std::vector<std::string> sorted = NoteObject::Log();
    std::sort(sorted.begin(), sorted.end());
    NoteObject::Log().clear();
    return sorted;
  };
  ASSERT_TRUE(dispatch({host_.instance, client_.instance}, 3));
  EXPECT_EQ((std::vector<std::string>{"client: added a1 of 1", "client: updated a2 of 1", "host: added b1 of 2"}),
            log());

  const uint8_t hi[] = {2, 0, 'h', 'i'};
  auto call = [&](plat::NetDistributedObject* object, uint32_t flags, uint32_t station) {
    plat::NetCallContext* context = plat::CreateNetCallContext();
    context->flags = flags;
    context->station = station;
    return kit_.CallMethod(object, 0, hi, sizeof hi, context);
  };
  ASSERT_TRUE(call(a, 0, 0));
  ASSERT_TRUE(dispatch({host_.instance, client_.instance}, 1));
  EXPECT_EQ((std::vector<std::string>{"client: call 0 from 1 hi"}), log());
  ASSERT_TRUE(call(b, plat::kNetCallAllStations, 0));
  ASSERT_TRUE(dispatch({host_.instance, client_.instance}, 2));
  EXPECT_EQ((std::vector<std::string>{"client: call 0 from 2 hi", "host: call 0 from 2 hi"}), log());
  ASSERT_TRUE(call(b, 0, 1)) << "the client's call on the host's station only";
  ASSERT_TRUE(dispatch({host_.instance, client_.instance}, 1));
  EXPECT_EQ((std::vector<std::string>{"host: call 0 from 2 hi"}), log());

  // The later joiner gets both objects with their newest datasets.
  ASSERT_TRUE(kit_.JoinSession(late, kit_.GetSessionUrl(host_.instance)));
  EXPECT_EQ(3u, kit_.GetLocalStation(late));
  ASSERT_TRUE(dispatch({late}, 2));
  EXPECT_EQ((std::vector<std::string>{"late: added a2 of 1", "late: added b1 of 2"}), log());

  kit_.DeleteObject(a);
  ASSERT_TRUE(dispatch({client_.instance, late}, 2));
  EXPECT_EQ((std::vector<std::string>{"client: removing a2 of 1", "late: removing a2 of 1"}), log());
  plat::DeleteNetKitInstance(client_.instance);
  client_.instance = nullptr;
  ASSERT_TRUE(dispatch({host_.instance, late}, 2));
  EXPECT_EQ((std::vector<std::string>{"host: removing b1 of 2", "late: removing b1 of 2"}), log());
  plat::DeleteNetKitInstance(late);
}

// The in-memory kit with an endpoint of the test's own that speaks the kit's
// messages by hand, as a station with altered code would.
class RogueKit : public plat::NetMemoryKit {
 public:
  using NetMemoryKit::NetMemoryKit;
  void Open(uint16_t port) {
    Lock lock(*this);
    rogue_ = Transport().OpenEndpoint(5000);
    peer_ = rogue_->Connect(port);
  }
  void Send(const Bytes& bytes) {
    Lock lock(*this);
    rogue_->Send(peer_, bytes.data(), bytes.size());
  }
  // The message types that reached the endpoint so far.
  std::vector<int> Received() {
    Lock lock(*this);
    std::vector<int> types;
    plat::NetTransportEvent event;
    while (rogue_->Poll(&event))
      if (event.kind == plat::NetTransportEvent::kReceived && !event.bytes.empty()) types.push_back(event.bytes[0]);
    return types;
  }
  void Close() {
    Lock lock(*this);
    rogue_.reset();
  }

 private:
  std::unique_ptr<plat::NetEndpoint> rogue_;
  uint32_t peer_ = 0;
};

Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A member's word counts only for its own objects and calls: the host drops
// (and passes on none of) updates and removals of another station's object,
// an object claiming another owner or another station's id, and calls in
// another station's name; the member's own call goes through.
TEST(NetObjectRelay, TheHostTakesAMembersWordOnlyForItsOwnObjectsAndCalls) {
  NoteObject::Register();
  NoteObject::Log().clear();
  Clock clock;
  RogueKit kit(&Clock::Read, &clock);
  plat::SetNetKit(&kit);
  int approvals = 2;
  plat::NetKitInstance* host = plat::CreateNetKitInstance();
  plat::NetKitInstance* client = plat::CreateNetKitInstance();
  host->joinRequest = &Approve;
  host->joinRequestContext = &approvals;
  NoteObject::Names() = {{host, "host"}, {client, "client"}};
  ASSERT_TRUE(kit.CreateSession(host, "Match"));
  auto* a = new NoteObject;
  a->text = "a1";
  ASSERT_TRUE(kit.PublishObject(host, a, "NoteObject"));
  ASSERT_TRUE(kit.JoinSession(client, kit.GetSessionUrl(host)));
  uint16_t port = 0;
  ASSERT_TRUE(plat::NetLoopbackKit::ParseUrl(kit.GetSessionUrl(host), &port));
  kit.Open(port);
  kit.Service(host);
  kit.Send(Join({{0x01}, U32(0), U32(0)}));
  kit.Service(host);
  EXPECT_EQ((std::vector<int>{13, 2, 14}), kit.Received()) << "station, accept, the host's object";
  kit.DispatchObjects(client);
  NoteObject::Log().clear();

  const uint32_t id = a->GetObjectId();
  const int32_t before = kit.GetDroppedDatagrams();
  const Bytes forged[] = {
      Join({{0x0F}, U32(id), U32(2), {2, 0}}),                                   // update of the host's object
      Join({{0x10}, U32(id)}),                                                   // its removal
      Join({{0x0E}, U32(0x03000009), U32(1), U32(NoteObject::kClass), U32(0)}),  // owner 1
      Join({{0x0E}, U32(0x01000009), U32(3), U32(NoteObject::kClass), U32(0)}),  // the host's id range
      Join({{0x11}, U32(id), U32(0), U32(1), U32(0), {1}, U32(0)}),              // a call in the host's name
  };
  for (const Bytes& message : forged) kit.Send(message);
  kit.Send(Join({{0x11}, U32(id), U32(0), U32(3), U32(0), {1}, U32(4), {2, 0, 'o', 'k'}}));
  kit.Service(host);
  kit.DispatchObjects(host);
  kit.DispatchObjects(client);
  EXPECT_EQ(before + 5, kit.GetDroppedDatagrams());
  std::vector<std::string> log = NoteObject::Log();
  std::sort(log.begin(), log.end());
  EXPECT_EQ((std::vector<std::string>{"client: call 0 from 3 ok", "host: call 0 from 3 ok"}), log);
  EXPECT_EQ("a1", a->text);

  kit.Close();
  plat::DeleteNetKitInstance(client);
  plat::DeleteNetKitInstance(host);
  plat::SetNetKit(nullptr);
}

TEST_P(NetMemoryKitTest, ADelayedLinkWaitsForTheDataAndStaysInStep) {
  Connect();
  Memory().SetDelayUs(30000);
  int32_t missing = 0;
  const auto seen = Run(100, &missing);
  ASSERT_EQ(100u, seen[0].size());
  ASSERT_EQ(100u, seen[1].size());
  EXPECT_GT(missing, 0);
  for (size_t step = 0; step < 100; ++step) EXPECT_EQ(seen[0][step], seen[1][step]) << "step " << step;
}

// A lost message of step data leaves the other station waiting for it.
TEST_P(NetMemoryKitTest, ADroppedDatagramStallsThePeer) {
  ExpectPeerStallsAfter([&] { Memory().DropNextDatagrams(1); });
  EXPECT_EQ(1, Memory().GetLostDatagrams());
}

// Step data that cannot be parsed when it arrives is dropped and counted once,
// and leaves nothing behind: the peer waits for the data it lacks.
TEST_P(NetMemoryKitTest, StepDataDamagedOnTheWayIsDroppedAndCountedOnce) {
  ExpectPeerStallsAfter([&] { Memory().TruncateNextDatagrams(1); });
  EXPECT_EQ(1, kit_.GetDroppedDatagrams());
}

TEST_P(NetMemoryKitTest, RefusedStepDataFailsTheStationAndUnparsableDatagramsAreDropped) {
  Connect();
  Run(4);
  const Bytes garbage = {'X', 'X', 'X', 'X', 1, 2, 3};
  kit_.InjectDatagram(client_.sim, garbage.data(), garbage.size());
  Run(6);
  EXPECT_EQ(1, kit_.GetDroppedDatagrams());

  const Bytes badMarker = {'V', 'T', 'S', 'D', 1, 0, 0, 0, 40, 0, 0, 0, 40, 0, 0, 0, 1, 0,    0,    0,
                           1,   0,   0,   0,   8, 0, 0, 0, 0,  0, 0, 0, 0xEE, 0xBE, 0xAD, 0xDE};
  kit_.InjectDatagram(client_.sim, badMarker.data(), badMarker.size());
  clock_.now += 40000;
  EXPECT_EQ(4, kit_.StepSimulation(client_.sim, 0));
  EXPECT_EQ(4, kit_.StepSimulation(client_.sim, 0)) << "the station stays failed";
}

TEST_P(NetMemoryKitTest, ACutLinkAnswersFourAndReads4004) {
  Connect();
  Run(2);
  Memory().CutLinks();
  clock_.now += 40000;
  EXPECT_EQ(4, kit_.StepSimulation(host_.sim, 0));
  EXPECT_EQ(4, kit_.StepSimulation(client_.sim, 0));
  EXPECT_EQ(4004, kit_.GetConnectionStatus(client_.instance));
}

// The joiner's session clock is the host's, set at the join from the host's
// answer and half the join's round trip: with 20 ms each way both read the
// same time (a clock that moves 1 ms at each reading).
TEST(NetMemoryKitClock, TheJoinersSessionClockIsPingedAtTheJoin) {
  struct Ticking {
    int64_t now = 3000000;
    static int64_t Read(void* context) { return static_cast<Ticking*>(context)->now += 1000; }
  } clock;
  plat::NetMemoryKit kit(&Ticking::Read, &clock);
  plat::SetNetKit(&kit);
  plat::NetKitInstance* host = plat::CreateNetKitInstance();
  plat::NetKitInstance* client = plat::CreateNetKitInstance();
  ASSERT_TRUE(kit.CreateSession(host, "Match"));
  clock.now += 7000000;
  kit.SetDelayUs(20000);
  ASSERT_TRUE(kit.JoinSession(client, kit.GetSessionUrl(host)));
  const int64_t hostMs = kit.GetSessionTimeMs(host);
  const int64_t clientMs = kit.GetSessionTimeMs(client);
  EXPECT_GE(hostMs, 7000);
  EXPECT_LE(std::abs(clientMs - hostMs), 3) << hostMs << " " << clientMs;
  plat::DeleteNetKitInstance(client);
  plat::DeleteNetKitInstance(host);
  plat::SetNetKit(nullptr);
}

// Each station steps on a thread of its own, as each network thread does; the
// clock moves on by 1 ms per loop of either.
class ThreadedNetKit : public NetKitTest {};
INSTANTIATE_TEST_SUITE_P(Threaded, ThreadedNetKit, ::testing::Values(Transport::kMemory, Transport::kUdp),
                         TransportName);

TEST_P(ThreadedNetKit, TwoStationsOnTheirOwnThreadsExecuteTheSameMessages) {
  Connect();
  constexpr int32_t kSteps = 120;
  std::vector<Queue> seen[2];
  auto run = [&](NetMemoryKitStation& s, std::vector<Queue>& out) {
    int32_t executed = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (executed < kSteps && std::chrono::steady_clock::now() < end) {
      clock_.now += 1000;
      if (kit_.StepSimulation(s.sim, 0) != plat::kSyncSimStepped) {
        std::this_thread::yield();
        continue;
      }
      Queue all;
      for (int32_t station = 1; station <= 2; ++station) {
        TKZNetMessageQueue& q = s.syncs[station]->GetCommands().ReceiveQueue();
        for (size_t i = 0; i < q.size(); ++i) all.push_back(q.Copy(i));
        q.clear();
      }
      out.push_back(all);
      if (executed++ % 2 == 1) {
        TERef message;
        message.Adopt(new TKZNetCommandMessage);
        static_cast<TKZNetCommandMessage*>(message.Get())->tickNumber = executed * 10 + s.local;
        s.syncs[s.local]->PublishCommandMessage(static_cast<TKZNetCommandMessage*>(message.Get()));
      }
    }
  };
  std::thread hostThread(run, std::ref(host_), std::ref(seen[0]));
  std::thread clientThread(run, std::ref(client_), std::ref(seen[1]));
  hostThread.join();
  clientThread.join();
  ASSERT_EQ(static_cast<size_t>(kSteps), seen[0].size());
  ASSERT_EQ(static_cast<size_t>(kSteps), seen[1].size());
  for (int32_t step = 0; step < kSteps; ++step) EXPECT_EQ(seen[0][step], seen[1][step]) << "step " << step;
}

TEST(NetStepDatagram, TruncatedAndTrailingFormsAreRefused) {
  const Bytes whole = {'V', 'T', 'S', 'D', 1, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0,
                       2,   0,   0,   0,   2, 0, 0, 0, 0xAA, 0xBB};
  plat::NetStepDatagram parsed;
  ASSERT_TRUE(plat::ParseNetStepDatagram(whole.data(), whole.size(), &parsed));
  EXPECT_EQ(1u, parsed.sender);
  EXPECT_EQ(2u, parsed.stations[0]);
  EXPECT_EQ(2u, parsed.sizes[0]);
  for (size_t cut = 0; cut < whole.size(); ++cut)
    EXPECT_FALSE(plat::ParseNetStepDatagram(whole.data(), cut, &parsed)) << cut;
  Bytes longer = whole;
  longer.push_back(0);
  EXPECT_FALSE(plat::ParseNetStepDatagram(longer.data(), longer.size(), &parsed));
  Bytes many = whole;
  many[16] = 9;
  EXPECT_FALSE(plat::ParseNetStepDatagram(many.data(), many.size(), &parsed));
}

}  // namespace

namespace {

// The kit's messages from their field tables: an accept (type 2, number,
// the joiner's clock, the host's session µs, a counted description) and a
// step block wrapped in type 10; every shorter or longer form is refused.
TEST(NetKitMessage, FormsParseFromTheirFieldTablesAndDamagedOnesAreRefused) {
  const Bytes accept = {0x02, 0x1D, 0x00, 0x00, 0x00,                          // number 29
                        0x40, 0x4B, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x00,        // clock 5,000,000
                        0xD2, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,        // 1,234 µs
                        0x03, 0x00, 'V',  'T',  '2'};
  plat::NetKitMessage m;
  ASSERT_TRUE(plat::ParseNetKitMessage(accept.data(), accept.size(), &m));
  EXPECT_EQ(plat::NetKitMessageType::kAccept, m.type);
  EXPECT_EQ(29u, m.number);
  EXPECT_EQ(5000000, m.clockUs);
  EXPECT_EQ(1234, m.timeUs);
  EXPECT_EQ("VT2", std::string(reinterpret_cast<const char*>(m.text), m.textSize));
  for (size_t cut = 0; cut < accept.size(); ++cut)
    EXPECT_FALSE(plat::ParseNetKitMessage(accept.data(), cut, &m)) << cut;
  Bytes longer = accept;
  longer.push_back(0);
  EXPECT_FALSE(plat::ParseNetKitMessage(longer.data(), longer.size(), &m));

  const Bytes steps = {0x0A, 0x1E, 0x00, 0x00, 0x00,  // simulation 30
                       'V',  'T',  'S',  'D',  2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(plat::ParseNetKitMessage(steps.data(), steps.size(), &m));
  EXPECT_EQ(30, m.simulation);
  EXPECT_EQ(2u, m.steps.sender);
  EXPECT_EQ(4u, m.steps.last);
  for (size_t cut = 0; cut < steps.size(); ++cut) EXPECT_FALSE(plat::ParseNetKitMessage(steps.data(), cut, &m)) << cut;

  // A published object (type 14: id, owner station, class, counted dataset)
  // and a remote call (type 17: id, method, caller, target, all, counted
  // arguments).
  const Bytes object = {0x0E, 0x01, 0x00, 0x00, 0x02,  // id 0x02000001
                        0x02, 0x00, 0x00, 0x00,        // owner station 2
                        0x0B, 0x00, 0x00, 0x00,        // class 11
                        0x02, 0x00, 0x00, 0x00, 0xAA, 0xBB};
  ASSERT_TRUE(plat::ParseNetKitMessage(object.data(), object.size(), &m));
  EXPECT_EQ(plat::NetKitMessageType::kObject, m.type);
  EXPECT_EQ(0x02000001u, m.object);
  EXPECT_EQ(2u, m.owner);
  EXPECT_EQ(11u, m.classNumber);
  EXPECT_EQ((Bytes{0xAA, 0xBB}), Bytes(m.text, m.text + m.textSize));
  for (size_t cut = 0; cut < object.size(); ++cut)
    EXPECT_FALSE(plat::ParseNetKitMessage(object.data(), cut, &m)) << cut;
  const Bytes call = {0x11, 0x05, 0x00, 0x00, 0x01,  // id 0x01000005
                      0x03, 0x00, 0x00, 0x00,        // method 3
                      0x01, 0x00, 0x00, 0x00,        // caller station 1
                      0x00, 0x00, 0x00, 0x00,        // no target station
                      0x01,                          // the caller too
                      0x01, 0x00, 0x00, 0x00, 0x07};
  ASSERT_TRUE(plat::ParseNetKitMessage(call.data(), call.size(), &m));
  EXPECT_EQ(plat::NetKitMessageType::kObjectCall, m.type);
  EXPECT_EQ(0x01000005u, m.object);
  EXPECT_EQ(3, m.method);
  EXPECT_EQ(1u, m.caller);
  EXPECT_EQ(0u, m.target);
  EXPECT_TRUE(m.all);
  ASSERT_EQ(1u, m.textSize);
  EXPECT_EQ(7, m.text[0]);
  for (size_t cut = 0; cut < call.size(); ++cut) EXPECT_FALSE(plat::ParseNetKitMessage(call.data(), cut, &m)) << cut;
  const Bytes station = {0x0D, 0x03, 0x00, 0x00, 0x00};
  ASSERT_TRUE(plat::ParseNetKitMessage(station.data(), station.size(), &m));
  EXPECT_EQ(plat::NetKitMessageType::kStation, m.type);
  EXPECT_EQ(3u, m.number);

  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case refused[] = {
      {"type 0", {0x00}},
      {"type 18", {0x12}},
      {"remove with a byte more", {0x10, 1, 0, 0, 0, 0}},
      {"update whose count runs past its bytes", {0x0F, 1, 0, 0, 0, 2, 0, 0, 0, 0xAA}},
      {"call with all 2", {0x11, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}},
      {"dataset over 65,536 bytes", [] {
         Bytes b = {0x0F, 1, 0, 0, 0, 0x01, 0x00, 0x01, 0x00};
         b.resize(b.size() + 65537, 'x');
         return b;
       }()},
      {"query with a byte", {0x04, 0x00}},
      {"bye with a byte", {0x0C, 0x00}},
      {"present 2", {0x07, 1, 0, 0, 0, 2}},
      {"description over 1,024 bytes", [] {
         Bytes b = {0x05, 1, 0, 0, 0, 0x01, 0x04};
         b.resize(b.size() + 1025, 'x');
         return b;
       }()},
  };
  for (const Case& c : refused) EXPECT_FALSE(plat::ParseNetKitMessage(c.bytes.data(), c.bytes.size(), &m)) << c.what;
}

}  // namespace

namespace {

// Two UDP kits, as two processes have: the host's station is serviced only by
// its own loop (here a thread calling Service), the joiner's waits service
// only its own kit. Search, join by id and joining the simulation are
// answered across them. The joiner going offline ends its link in order; a
// joiner whose kit vanishes (a process gone) reads 4004 at the host.
TEST(ThreadedNetUdpKits, AHostServicedByItsOwnLoopAnswersAJoinerOfAnotherKit) {
  Clock clock;
  plat::NetUdpKit hostKit(&Clock::Read, &clock);
  auto owned = std::make_unique<plat::NetUdpKit>(&Clock::Read, &clock);
  plat::NetUdpKit& joinKit = *owned;
  hostKit.SetListenPort(0);
  plat::NetKitInstance* host = plat::CreateNetKitInstance();
  plat::NetKitInstance* joiner = plat::CreateNetKitInstance();
  int approvals = 2;
  host->joinRequest = &Approve;
  host->joinRequestContext = &approvals;
  hostKit.SetNextSessionNumber(4);
  ASSERT_TRUE(hostKit.CreateSession(host, "Match"));
  uint16_t port = 0;
  ASSERT_TRUE(plat::NetLoopbackKit::ParseUrl(hostKit.GetSessionUrl(host), &port));
  joinKit.SetSearchPorts({port});

  std::atomic<bool> stop{false};
  std::thread loop([&] {
    while (!stop.load()) {
      hostKit.Service(host);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  uint32_t id = 0;
  EXPECT_EQ(1, joinKit.SearchSessions(joiner, &id, 1, 1000));
  EXPECT_EQ(4u, id);
  EXPECT_TRUE(joinKit.JoinSessionById(joiner, id));
  EXPECT_EQ(4u, joinKit.GetSessionNumber(joiner));
  EXPECT_EQ(1, approvals);
  EXPECT_EQ(nullptr, joinKit.JoinSimulation(joiner, 5, 1000)) << "not made yet";
  ASSERT_NE(nullptr, hostKit.CreateSimulation(host, 5));
  EXPECT_NE(nullptr, joinKit.JoinSimulation(joiner, 5, 1000));

  // In order: the host's link ends, nothing is lost.
  plat::CallLogClear();
  joinKit.ForgetInstance(joiner);
  // The joiner's loop goes on servicing its kit after it left.
  auto waitFor = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done() && std::chrono::steady_clock::now() < end) {
      if (owned) owned->Service(nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  EXPECT_TRUE(waitFor([] { return plat::CallLogFind("NetKit: member link ended") >= 0; }));
  EXPECT_EQ(0, hostKit.GetConnectionStatus(host));

  // Joined again, then the joiner's kit goes without a word.
  EXPECT_TRUE(joinKit.JoinSession(joiner, hostKit.GetSessionUrl(host)));
  stop = true;
  loop.join();
  owned.reset();
  EXPECT_TRUE(waitFor([&] { return hostKit.GetConnectionStatus(host) == 4004; }));
  hostKit.ForgetInstance(host);
  plat::DeleteNetKitInstance(joiner);
  plat::DeleteNetKitInstance(host);
}

}  // namespace
