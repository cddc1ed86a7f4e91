// Two stations in one process: each its own network thread (pumped by hand on
// one shared clock), both on one kit, in memory or over UDP on 127.0.0.1.
// Each binds one local player.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kz/Network/KZNetPlayerLink.h"
#include "kz/Network/tests/NetTestThread.h"
#include "platform/Network/NetworkKitLoopback.h"
#include "platform/Network/NetworkTransport.h"
#include "testsupport/DebugCapture.h"

namespace nettest {

// Everything one station owns. SetUp stores pointers to the thread, clock and notes in the sink
// and the thread, so a Station must stay at one address while it runs. The client reference is
// taken in Bind and released in TearDown; local is a plain pointer and null until Bind.
struct Station {
  TKZNetworkControlThread thread;
  ManualClock clock;
  RecordingSink sink;
  NotificationLog notes;
  TERef client;
  TKZNetLocalPlayer* local = nullptr;

  TKZNetSystem& System() { return *thread.GetNetSystem(); }
  TKZNetPlayerTable& Players() { return thread.GetPlayers(); }
  TKZPropertyStore& Store() { return thread.GetPropertyStore(); }
  // The text is copied into a std::string before the local TEString is destroyed, so the result
  // outlives the call.
  std::string Text(const char* key) {
    TEString out;
    Store().GetString(TKZPropertyStore::KeyOf(key), out);
    return out.CStr();
  }
  bool InState(const char* name) { return thread.GetStateMachine()->IsCurrentState(name); }
  // The session player that is not local, or null.
  TKZNetPlayer* Remote() {
    // A lost player is skipped even while it still holds a slot, so a peer that dropped out reads
    // as null.
    for (int32_t i = 0; i < TKZNetPlayerTable::kSessionSlots; ++i) {
      TKZNetPlayer* p = Players().GetSessionPlayer(i);
      if (p && !p->IsLocal() && !p->IsLost()) return p;
    }
    return nullptr;
  }
  // Also null when the player has no link or a link of another type, since dynamic_cast yields
  // null for both.
  TKZNetPlayerLink* RemoteLink() {
    TKZNetPlayer* p = Remote();
    return p ? dynamic_cast<TKZNetPlayerLink*>(p->GetLink()) : nullptr;
  }
  TKZNetPlayerLink* LocalLink() {
    return local ? dynamic_cast<TKZNetPlayerLink*>(local->GetLink()) : nullptr;
  }
  uint32_t KitStation() { return plat::GetNetKit().GetLocalStation(System().GetInstance()); }
};

// The context must point to the int64_t the fixture advances; the kit and the memory transport
// both read time through it.
inline int64_t ReadSharedClock(void* context) { return *static_cast<int64_t*>(context); }

// The kit with a search that finds the last session created and a join by
// its number (the quick join's road), whatever port the session took.
class SearchableKit : public plat::NetLoopbackKit {
 public:
  SearchableKit(bool udp, int64_t* now)
      : NetLoopbackKit(
            udp ? plat::MakeUdpTransport()
                : std::unique_ptr<plat::NetTransport>(new plat::NetMemoryTransport(&ReadSharedClock, now)),
            &ReadSharedClock, now) {
    // Port 0 lets the system choose a free UDP port, so a join has to ask for the session's URL
    // and cannot assume a port.
    SetListenPort(0);
  }
  bool CreateSession(plat::NetKitInstance* instance, const char* name) override {
    const bool made = NetLoopbackKit::CreateSession(instance, name);
    if (made) host_ = instance;
    return made;
  }
  int32_t SearchSessions(plat::NetKitInstance*, uint32_t* ids, int32_t wanted, uint32_t) override {
    // ids[0] is written only when the caller has room for one result and the remembered host still
    // has a session.
    if (!host_ || wanted < 1 || !HasSession(host_)) return 0;
    ids[0] = GetSessionNumber(host_);
    return 1;
  }
  bool JoinSessionById(plat::NetKitInstance* instance, uint32_t id) override {
    return host_ && HasSession(host_) && GetSessionNumber(host_) == id &&
           JoinSession(instance, GetSessionUrl(host_));
  }
  // In memory only: every message takes this long from now on.
  void SetLinkDelayUs(int64_t delayUs) {
    Lock lock(*this);
    // Over UDP the cast gives null and the call changes nothing.
    if (auto* memory = dynamic_cast<plat::NetMemoryTransport*>(&Transport())) memory->SetDelayUs(delayUs);
  }
  void ForgetInstance(plat::NetKitInstance* instance) override {
    // Drop the remembered host first, or a later search would pass a forgotten instance to
    // HasSession.
    if (instance == host_) host_ = nullptr;
    NetLoopbackKit::ForgetInstance(instance);
  }

 private:
  plat::NetKitInstance* host_ = nullptr;
};

class NetStationPair : public ::testing::Test {
 protected:
  explicit NetStationPair(bool udp = false) : kit_(udp, &now_) {}

  void SetUp() override {
    StartupBaseLibrary();
    RegisterWireClasses();
    AddDebugChannel("Network", true, kDebugNoFastSlot);
    plat::SetNetKit(&kit_);
    for (Station* s : {&host_, &guest_}) {
      s->sink.thread = &s->thread;
      s->sink.clock = &s->clock;
      s->thread.SetClock(s->clock.Make());
      s->thread.SetTickSink(s->sink.Make());
      s->thread.SetNotificationCallback(&NotificationLog::Callback, &s->notes);
      s->thread.SetUp(nullptr);
      s->thread.BeginRun();
    }
    Pump(2, 1000);
    Bind(host_, "Ann");
    Bind(guest_, "Bob");
  }
  void TearDown() override {
    for (Station* s : {&host_, &guest_}) {
      s->thread.GetNetSystem()->GoOffline();
      s->thread.EndRun();
      s->client.ReleaseRef();
    }
    // The kit is a member of this fixture, so the global pointer must be cleared before the
    // fixture is destroyed.
    plat::SetNetKit(nullptr);
    ShutdownBaseLibrary();
  }

  // Each round moves the clock once, then runs host before guest at that same time: from 1000000,
  // Pump(2, 1000) gives rounds at 1001000 and 1002000.
  void Pump(int32_t iterations, int64_t step = 1000) {
    for (int32_t i = 0; i < iterations; ++i) {
      now_ += step;
      for (Station* s : {&host_, &guest_}) {
        s->clock.now = now_;
        s->thread.RunIteration();
      }
    }
  }
  // The condition is tested before each round, so one that already holds costs no time. After
  // limit rounds it is tested once more and that answer is returned, so a timeout shows as false.
  template <class Done>
  bool PumpUntil(Done done, int64_t step = 1000, int32_t limit = 20000) {
    for (int32_t i = 0; i < limit && !done(); ++i) Pump(1, step);
    return done();
  }

  void Bind(Station& s, const char* name) {
    // The client and the player binding are made inside this station's own heap scope, so the two
    // stations' allocations stay apart.
    TKZNetHeapScope heap(s.thread);
    s.client.Adopt(new TKZClient);
    int32_t index = -2;
    s.local =
        static_cast<TKZNetLocalPlayer*>(s.Players().BindPlayer(s.client.As<TKZClient>(), nullptr, index));
    ASSERT_NE(nullptr, s.local);
    s.local->SetName(name);
  }

  // Both online in one session, each publishing its player link; returns
  // once each station holds the other's link.
  void ConnectLinks() {
    // The session must exist before its URL can be read for the join. An ASSERT here leaves only
    // this helper, so the calling test carries on after a failure.
    ASSERT_TRUE(host_.System().GoOnline(true));
    ASSERT_TRUE(guest_.System().GoOnline(false));
    ASSERT_TRUE(kit_.CreateSession(host_.System().GetInstance(), "Match"));
    {
      TKZNetHeapScope heap(host_.thread);
      host_.Players().PublishLocalPlayers();
    }
    ASSERT_TRUE(
        kit_.JoinSession(guest_.System().GetInstance(), kit_.GetSessionUrl(host_.System().GetInstance())));
    {
      TKZNetHeapScope heap(guest_.thread);
      guest_.Players().PublishLocalPlayers();
    }
    ASSERT_TRUE(PumpUntil([&] { return host_.Remote() && guest_.Remote(); }));
  }

  // Declared before kit_ because members are initialised in this order and the kit's constructor
  // receives the address of now_.
  int64_t now_ = 1000000;
  SearchableKit kit_;
  Station host_;
  Station guest_;
};

// Matches a part of a message, so callers need not know the whole line.
inline bool Logged(testsupport::DebugCapture& log, const std::string& text) {
  for (const std::string& m : log.Messages())
    if (m.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace nettest
