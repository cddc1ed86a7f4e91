// Two stations in one process play one online match from the quick host and
// quick join through the net states: links, client ids, readiness, loading,
// the lock-step link, equal ticks, and the out-of-sync check ending the match.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kz/Network/KZNetMatchDriver.h"
#include "kz/Network/KZNetSyncChecker.h"
#include "kz/Network/tests/NetStationPair.h"

namespace nettest {

class NetQuickMatch : public NetStationPair {
 protected:
  using Record = TKZNetSyncChecker::Record;

  // linkDelayUs: (in memory) the time every message takes once the match runs.
  explicit NetQuickMatch(bool udp = false, int64_t linkDelayUs = 0)
      : NetStationPair(udp), linkDelayUs_(linkDelayUs) {}

  // One loop iteration of both stations, with the game's part: the match map
  // starts once loading began, and each released tick's entity reports.
  void Step() {
    Pump(1, 10000);
    for (Station* s : {&host_, &guest_}) {
      const bool loading = s->notes.Count(kNetNotifyLoadingStarted) > 0;
      bool& started = s == &host_ ? hostStarted_ : guestStarted_;
      if (loading && !started) {
        started = true;
        ASSERT_TRUE(s->thread.PostCommand(kNetworkCommandMapStarts, nullptr, 0));
      }
      size_t& seen = s == &host_ ? hostSeen_ : guestSeen_;
      while (seen < s->sink.ticks.size()) Report(*s, s->sink.ticks[seen++]);
    }
  }
  // The entity of the match moves by the tick's seed; the client's copy can
  // be perturbed from one tick on (host checksums cover odd ticks only).
  void Report(Station& s, const ReleasedTick& tick) {
    // Idle ticks (a stalled link) run no world step, so nothing reports.
    if (!tick.runWorldStep) return;
    Record r;
    r.entityId = 42;
    r.transform[0] = static_cast<float>(tick.seed % 1000) * 0.5f;
    r.transform[1] = static_cast<float>(tick.tickNumber);
    r.transform[6] = 1.0f;
    r.classId = 0x4000100;
    if (&s == &guest_ && perturbAt_ >= 0 && tick.tickNumber >= perturbAt_) {
      uint32_t bits;
      std::memcpy(&bits, &r.transform[0], 4);
      bits ^= 1u;
      std::memcpy(&r.transform[0], &bits, 4);
    }
    s.System().GetSyncChecker().RegisterState(r);
  }
  template <class Done>
  bool StepUntil(Done done, int32_t limit = 40000) {
    for (int32_t i = 0; i < limit && !done(); ++i) Step();
    return done();
  }
  void Submit(Station& s, TKZClientCommand* command) {
    TKZNetHeapScope heap(s.thread);
    ASSERT_EQ(S_OK, s.local->SubmitClientCommand(command));
  }
  // Ticks with the world step (those of the match) in the order released.
  static std::vector<std::string> Played(const Station& s) {
    std::vector<std::string> out;
    for (const ReleasedTick& t : s.sink.ticks) {
      if (!t.runWorldStep) continue;
      std::string line = std::to_string(t.tickNumber) + "/" + std::to_string(t.seed);
      // A station's local-only commands run in its own frames only.
      for (const auto& [id, classes] : t.clients) {
        line += " " + std::to_string(id) + ":";
        for (uint32_t c : classes)
          if (c != LocalCommand::kClassId) line += std::to_string(c) + ",";
      }
      out.push_back(line);
    }
    return out;
  }

  // Quick host and quick join play one match: links, client ids, readiness,
  // loading, equal ticks and checksum logs, then a divergence ends it on
  // both. The quick join publishes its players once per process, so each
  // process plays this once.
  void PlayOneMatch() {
    testsupport::DebugCapture log;
    std::vector<std::string> messages;
    auto drain = [&] { messages = log.Messages(); };
    auto logged = [&](const std::string& text) {
      drain();
      int32_t n = 0;
      for (const std::string& m : messages) n += m.find(text) != std::string::npos ? 1 : 0;
      return n;
    };
    // Each station's driver: its role, the same script, the quit tick.
    std::vector<TKZNetScriptEntry> script;
    const std::string scriptText = "# tick entity event\n30 42 5\n30 42 6\n55 7 1\n";
    int32_t bad = 0;
    ASSERT_TRUE(ParseNetScript(scriptText.data(), scriptText.size(), &script, &bad));
    TKZNetMatchOptions hostOptions;
    std::string error;
    ASSERT_TRUE(ParseNetMatchOptions("--quick-host --quit-tick 150", &hostOptions, &error));
    TKZNetMatchOptions guestOptions;
    ASSERT_TRUE(ParseNetMatchOptions("--quick-join --quit-tick 150", &guestOptions, &error));
    TKZNetMatchDriver hostDriver(host_.thread, hostOptions, script);
    TKZNetMatchDriver guestDriver(guest_.thread, guestOptions, script);
    ASSERT_TRUE(hostDriver.PostRole());
    Step();
    ASSERT_TRUE(guestDriver.PostRole());
    ASSERT_TRUE(StepUntil([&] {
      drain();
      return host_.InState("OnlineRunningGame") && guest_.InState("OnlineRunningGame");
    }));
    if (linkDelayUs_ > 0) kit_.SetLinkDelayUs(linkDelayUs_);
    EXPECT_EQ(0, host_.local->GetClientId());
    EXPECT_EQ(1, guest_.local->GetClientId());
    EXPECT_EQ(1, guest_.Remote()->GetClientId() + 1);
    EXPECT_EQ(1, host_.Remote()->GetClientId());
    for (Station* s : {&host_, &guest_}) {
      EXPECT_EQ(1, s->notes.Count(kNetNotifyLoadingStarted));
      EXPECT_EQ(1, s->notes.Count(kNetNotifySimulationStarted));
    }
    // The host saw the guest through readiness 1, 2 and 3, and the reverse.
    EXPECT_EQ(2, logged("is ready (prepared)"));
    EXPECT_EQ(2, logged("is ready (loading)"));
    EXPECT_EQ(2, logged("is ready (sync sim)"));
    EXPECT_EQ(1, logged("Game settings received from host"));

    // Commands: one networked from each station, a local-only one on the
    // guest; the checksums stay equal.
    ASSERT_TRUE(StepUntil([&] { return host_.sink.WorldSteps() >= 20 && guest_.sink.WorldSteps() >= 20; }));
    EXPECT_FALSE(hostDriver.ShouldQuit());
    EXPECT_FALSE(hostDriver.HasMatchEnded());
    WireCommand wire;
    wire.number = 7;
    Submit(guest_, &wire);
    LocalCommand local;
    Submit(guest_, &local);
    WireCommand hostWire;
    Submit(host_, &hostWire);
    ASSERT_TRUE(StepUntil([&] {
      hostDriver.Poll();
      guestDriver.Poll();
      return hostDriver.ShouldQuit() && guestDriver.ShouldQuit();
    }));
    EXPECT_EQ(0, logged("out of sync"));
    EXPECT_EQ(3, hostDriver.GetSubmittedCount());
    EXPECT_EQ(3, guestDriver.GetSubmittedCount());
    // The two logs agree tick by tick, every tick from 0 to the quit tick.
    const auto hostLog = hostDriver.GetLog();
    const auto guestLog = guestDriver.GetLog();
    ASSERT_GE(hostLog.size(), 151u);
    ASSERT_GE(guestLog.size(), 151u);
    for (int32_t t = 0; t <= 150; ++t) {
      EXPECT_EQ(t, hostLog[t].tick);
      EXPECT_EQ(hostLog[t].total, guestLog[t].total) << t;
      EXPECT_EQ(hostLog[t].records, guestLog[t].records) << t;
    }
    std::vector<std::string> hostPlayed = Played(host_);
    std::vector<std::string> guestPlayed = Played(guest_);
    const size_t common = std::min(hostPlayed.size(), guestPlayed.size());
    ASSERT_GE(common, 120u);
    hostPlayed.resize(common);
    guestPlayed.resize(common);
    EXPECT_EQ(hostPlayed, guestPlayed);
    bool sawWire = false;
    for (const std::string& line : hostPlayed)
      sawWire = sawWire || line.find(std::to_string(WireCommand::kClassId)) != std::string::npos;
    EXPECT_TRUE(sawWire);
    // The client compared the host's checksums all along.
    EXPECT_FALSE(guest_.System().GetSyncChecker().HasReported());

    // One bit of the client's entity at tick k.
    perturbAt_ = guest_.sink.ticks.back().tickNumber + 3;
    const uint32_t ends = TKZGameEndsCommand::kClassId;
    auto endTick = [&](const Station& s) {
      for (const ReleasedTick& t : s.sink.ticks)
        for (const auto& [id, classes] : t.clients)
          for (uint32_t c : classes)
            if (c == ends) return t.tickNumber;
      return -1;
    };
    // The host's checksum of the first odd perturbed tick t comes in its
    // message for t + 7, which the guest files and compares with the ticks
    // it releases then (one more while the link stalls), whatever the link's
    // delay: the kit's input delay is a fixed number of steps.
    ASSERT_TRUE(StepUntil([&] { return guest_.System().GetSyncChecker().HasReported(); }, 3000));
    EXPECT_LE(guest_.sink.ticks.back().tickNumber, perturbAt_ + 1 + 7 + 1);
    const bool ended = StepUntil([&] { return endTick(host_) >= 0 && endTick(guest_) >= 0; }, 3000);
    EXPECT_TRUE(guest_.System().GetSyncChecker().HasReported());
    ASSERT_TRUE(ended) << host_.Text("LastError") << " " << guest_.sink.ticks.back().tickNumber << " "
                       << perturbAt_;
    EXPECT_EQ(2, logged("2:Host/Peer out of sync! Aborting game..."));
    EXPECT_EQ("Game States Went Out Of Sync!", host_.Text("LastError"));
    EXPECT_EQ(1, host_.notes.Count(kNetNotifyFinalPhase));
    EXPECT_EQ(endTick(host_), endTick(guest_));
    int32_t endsRun = 0;
    for (const ReleasedTick& t : guest_.sink.ticks)
      for (const auto& [id, classes] : t.clients)
        for (uint32_t c : classes) endsRun += c == ends ? 1 : 0;
    EXPECT_EQ(1, endsRun);
    // The drivers see the match end through the game-ends command.
    StepUntil([&] { return false; }, 40);
    EXPECT_TRUE(hostDriver.HasMatchEnded());
    EXPECT_TRUE(guestDriver.HasMatchEnded());

    // Leaving the match (the game's exit posts the reset): the simulation
    // stops, and once the kit reads it terminated both go back to "Idle".
    for (Station* s : {&host_, &guest_}) ASSERT_TRUE(s->thread.PostCommand(kNetworkCommandReset, nullptr, 0));
    EXPECT_TRUE(StepUntil([&] { return host_.InState("Idle") && guest_.InState("Idle"); }, 200))
        << "host in GameOver: " << host_.InState("GameOver") << ", guest: " << guest_.InState("GameOver");
  }

  bool hostStarted_ = false;
  bool guestStarted_ = false;
  size_t hostSeen_ = 0;
  size_t guestSeen_ = 0;
  int32_t perturbAt_ = -1;
  int64_t linkDelayUs_ = 0;
};

}  // namespace nettest
