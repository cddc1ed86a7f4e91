/*
 * Drives the network thread by hand and checks which simulation ticks the tick queue releases,
 * when, and with what duration. Pump moves the manual clock and runs loop iterations; released
 * ticks land in sink_.ticks, notifications in notes_, and the tests compare both with the time
 * that was pumped. Settings go through the property store followed by a posted command, and most
 * tests then start the map before they pump for ticks. The offline tests depend on elapsed clock
 * time, while the online fixture scripts the kit's step results so that ticks follow steps
 * instead. The timing estimate is tested on its own, without a thread.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Storage/EByteOrder.h"
#include "kz/Network/KZNetMessage.h"
#include "kz/Network/tests/NetTestThread.h"
#include "testsupport/DebugCapture.h"

namespace {

using namespace nettest;

class TickQueueTest : public NetLocalPlayerTest {
 protected:
  // The value is stored before the command is posted, so it is in place when the command is
  // handled. Callers pump afterwards, usually through StartMap.
  void SetSpeed(float speed) {
    Store().SetFloat(speed, TKZPropertyStore::KeyOf("GameSpeed"));
    Post(kNetworkCommandGameSpeedChanged);
  }
  // Command 4, and the iteration that enters "OfflineRunningGame".
  void StartMap() {
    Post(kNetworkCommandMapStarts);
    Pump(1, 1000);
    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // line.
    ASSERT_TRUE(InState("OfflineRunningGame"));
  }
  // Pumps until `done` holds; false after `limit` iterations.
  template <class Done>
  bool PumpUntil(Done done, int64_t step, int32_t limit = 100000) {
    // The condition is tested before each pump, so one that already holds moves no time. It is
    // evaluated once more for the result, so `done` must have no side effects.
    for (int32_t i = 0; i < limit && !done(); ++i) Pump(1, step);
    return done();
  }
  // A message for the player's frame of the tick.
  static void Feed(TKZNetPlayer* player, int32_t tick) {
    TERef held;
    held.Adopt(new TKZNetCommandMessage);
    // The tick number is the only field filled in; what the tests need is that the frame for this
    // tick has arrived.
    held.As<TKZNetCommandMessage>()->tickNumber = tick;
    player->ReceiveCommandMessage(held.As<TKZNetCommandMessage>());
  }
};

TEST_F(TickQueueTest, OfflineTicksLastTheRealTimeBetweenReleasesTimesTheSpeed) {
  SetSpeed(2.0f);
  StartMap();
  EXPECT_TRUE(Store().GetBool(TKZPropertyStore::KeyOf("AllPlayersReady")));
  EXPECT_EQ(0, player_->GetClientId());
  // The offline period is 8,333 microseconds, so at speed 2 the first tick lasts 16,666.
  ASSERT_TRUE(PumpUntil([&] { return sink_.ticks.size() == 1; }, 1000));
  // Buffering ended just before: the first tick lasts the offline period.
  EXPECT_EQ(16666, sink_.ticks[0].duration);
  EXPECT_EQ(1, sink_.ticks[0].runWorldStep);
  ASSERT_EQ(1u, sink_.ticks[0].clients.size());
  EXPECT_EQ(0, sink_.ticks[0].clients[0].first);

  // The loop steps the link with the time of the iteration before.
  Pump(1, 20000);
  // Moving the clock by zero gives the loop an iteration in which the advance before it counts:
  // 20,000 microseconds at speed 2 make 40,000, and 80,000 make the 160,000 that is cut to
  // 100,000.
  Pump(1, 0);
  Pump(1, 80000);
  Pump(1, 0);
  ASSERT_EQ(3u, sink_.ticks.size());
  EXPECT_EQ(40000, sink_.ticks[1].duration);
  EXPECT_EQ(100000, sink_.ticks[2].duration) << "160,000 is cut to the longest tick";

  // At 1 ms per iteration no two releases lie closer than 8,333 microseconds.
  Pump(300, 1000);
  // On a 1 ms grid the first time past 8,333 is 9 ms, so 300 iterations give about 33 further
  // releases.
  ASSERT_GT(sink_.ticks.size(), 30u);
  // Starts at 4 because tick 2 was released in a zero-length pump and tick 3 one iteration late,
  // so their clock gap is 1 ms longer than the time the link saw. From tick 4 on both ends lag
  // equally: a gap of 9,000 gives a duration of 18,000.
  for (size_t i = 4; i < sink_.ticks.size(); ++i) {
    EXPECT_GT(sink_.ticks[i].clock - sink_.ticks[i - 1].clock, TKZNetTickQueue::kOfflinePeriod) << i;
    EXPECT_EQ(2 * (sink_.ticks[i].clock - sink_.ticks[i - 1].clock), sink_.ticks[i].duration) << i;
    EXPECT_EQ(sink_.ticks[i - 1].tickNumber + 1, sink_.ticks[i].tickNumber);
  }

  // Nothing while the core refuses ticks or the game is paused; the held
  // ticks go afterwards.
  const size_t released = sink_.ticks.size();
  sink_.accepting = false;
  Pump(50, 1000);
  // No pump runs between accepting again and pausing, so no iteration sees both obstacles gone and
  // one count check covers both cases.
  sink_.accepting = true;
  Store().SetBoolByName("GameIsPaused", true);
  Post(kNetworkCommandPauseChanged);
  Pump(50, 1000);
  EXPECT_EQ(released, sink_.ticks.size());
  Store().SetBoolByName("GameIsPaused", false);
  Post(kNetworkCommandPauseChanged);
  Pump(20, 1000);
  EXPECT_GT(sink_.ticks.size(), released);
}

TEST_F(TickQueueTest, WithFrameWindowsInUseTheOfflineGameStepsOnlyWhileOneIsOpen) {
  StartMap();
  // Switching frame windows on leaves the window shut until OpenFrameWindow is called. The frame
  // number is read next, before any pump, as the baseline for a shut window.
  thread_.UseFrameWindows(true);
  const int32_t frames = thread_.GetPlayers().GetNextTickNumber();
  Pump(50, 1000);
  EXPECT_TRUE(sink_.ticks.empty()) << "no tick released while the window is shut";
  EXPECT_EQ(frames, thread_.GetPlayers().GetNextTickNumber()) << "no frame of commands built while the window is shut";
  thread_.OpenFrameWindow();
  ASSERT_TRUE(PumpUntil([&] { return sink_.ticks.size() == 1; }, 1000));
  Pump(2, 1000);
  EXPECT_GT(thread_.GetPlayers().GetNextTickNumber(), frames);
  thread_.CloseFrameWindow();
  // Both baselines are taken after the window is shut and before the next pump, so anything
  // released or built from here on would show.
  const size_t released = sink_.ticks.size();
  const int32_t built = thread_.GetPlayers().GetNextTickNumber();
  Pump(50, 1000);
  EXPECT_EQ(released, sink_.ticks.size());
  EXPECT_EQ(built, thread_.GetPlayers().GetNextTickNumber());
  // Given up, the game steps freely again.
  thread_.UseFrameWindows(false);
  ASSERT_TRUE(PumpUntil([&] { return sink_.ticks.size() > released; }, 1000));
}

TEST_F(TickQueueTest, RunningDryBuffersToTheLeadCount) {
  testsupport::DebugCapture log;
  // A second participant whose frames the test hands in.
  TKZNetPlayer* other = Players().CreateRemotePlayer(nullptr);
  ASSERT_NE(nullptr, other);
  SetSpeed(1.5f);
  StartMap();
  EXPECT_EQ(1, other->GetClientId());
  Pump(30, 1000);
  // Idle ticks carry runWorldStep 0, so the sum stays 0 although ticks are being released.
  EXPECT_EQ(0, sink_.WorldSteps()) << "buffering: only idle ticks";
  EXPECT_GT(sink_.ticks.size(), 0u);

  // One frame from the second participant is enough to end the buffering; the local player's
  // frames are built by the thread itself.
  Feed(other, 0);
  ASSERT_TRUE(PumpUntil([&] { return sink_.WorldSteps() == 1; }, 1000));
  // 8,333 times 1.5 is 12,499.5, cut to whole microseconds.
  EXPECT_EQ(12499, sink_.ticks.back().duration);
  ASSERT_EQ(2u, sink_.ticks.back().clients.size());
  EXPECT_EQ(1, sink_.ticks.back().clients[1].first);

  // Dry again: traced with the next tick index; the tick after buffering
  // lasts the offline period again, however long the wait.
  Pump(40, 1000);
  // By now at least 40 ms have passed; counted as real time they would give a tick of 60,000 or
  // more at speed 1.5, not 12,499.
  Feed(other, 1);
  ASSERT_TRUE(PumpUntil([&] { return sink_.WorldSteps() == 2; }, 1000));
  EXPECT_EQ(12499, sink_.ticks.back().duration);
  std::vector<std::string> buffering;
  for (const std::string& m : log.Messages())
    if (m.find("Buffering") != std::string::npos) buffering.push_back(m);
  // The buffering that the map starts with leaves no "Buffering..." line, only its completion.
  // Pumping stopped at the release of the second world step, so the list ends there.
  EXPECT_EQ((std::vector<std::string>{"3:Buffering complete.", "3:Buffering... (tick index 1)",
                                      "3:Buffering complete."}),
            buffering);
}

TEST_F(TickQueueTest, IdleTicksGoOutEvery33333MicrosecondsWhileNoStateReleasesTicks) {
  Pump(100, 1000);
  EXPECT_TRUE(sink_.ticks.empty()) << "idle ticks are off";
  thread_.SetIdleTicksEnabled(true);
  Pump(200, 1000);
  // 200 ms hold five full intervals of 34 ms. No map was started, so these ticks come from the
  // idle path alone.
  ASSERT_GE(sink_.ticks.size(), 5u);
  for (size_t i = 0; i < sink_.ticks.size(); ++i) {
    EXPECT_EQ(0, sink_.ticks[i].runWorldStep);
    EXPECT_TRUE(sink_.ticks[i].clients.empty());
    if (i > 0) {
      EXPECT_EQ(34000, sink_.ticks[i].clock - sink_.ticks[i - 1].clock) << "the first millisecond past 33,333";
    }
  }
  // Command 10 switches them off.
  const size_t released = sink_.ticks.size();
  Post(kNetworkCommandStopTicking);
  Pump(100, 1000);
  EXPECT_FALSE(thread_.AreIdleTicksEnabled());
  EXPECT_EQ(released, sink_.ticks.size());
}

TEST_F(TickQueueTest, ARefusedTickIsLoggedAndTheNextOneStillGoes) {
  testsupport::DebugCapture log;
  StartMap();
  // The sink returns -1 without recording the tick. Tick 0 is not offered again, so the first
  // recorded tick is number 1.
  sink_.refuseNext = 1;
  ASSERT_TRUE(PumpUntil([&] { return sink_.ticks.size() == 2; }, 1000, 200));
  EXPECT_TRUE(log.Contains(kDebugError, "Tick 0 lost: the engine core refused it"));
  EXPECT_EQ(1, sink_.ticks[0].tickNumber);
}

TEST_F(TickQueueTest, TheSessionTimerCountsDownToItsFinalPhaseAndEndsTheMatch) {
  Post(kNetworkCommandSetUp);  // a split-screen match
  StartMap();
  // Byte 0 is the flag that starts the timer and bytes 4 to 7 hold the seconds as the bits of a
  // little-endian float. The memcpy takes the bits without converting the value.
  uint8_t setUp[8] = {1, 0, 0, 0};
  const float seconds = 60.0f;
  uint32_t bits;
  std::memcpy(&bits, &seconds, 4);
  StoreLE32(setUp + 4, bits);
  Post(kNetworkCommandTimerSetUp, setUp, 8);
  Pump(1, 1000);
  EXPECT_EQ(60.0f, Store().GetFloat(TKZPropertyStore::KeyOf("SessionTimer")));
  const size_t start = sink_.ticks.size();

  // Sums tick durations from an index on. The timer is measured against released tick time, not
  // against the test's clock.
  auto releasedSince = [&](size_t first) {
    int64_t sum = 0;
    for (size_t i = first; i < sink_.ticks.size(); ++i) sum += sink_.ticks[i].duration;
    return sum;
  };
  ASSERT_TRUE(PumpUntil([&] { return Queue().GetSessionTimerPhase() == TKZNetTickQueue::kTimerFinal; }, 50000));
  // The tolerance is one 50,000 microsecond tick, since the phase can change only on a tick
  // boundary.
  EXPECT_NEAR(60000000.0, static_cast<double>(releasedSince(start)), 50000.0);
  EXPECT_EQ(6.0f, Queue().GetSessionTimerValue());
  // In the final phase the store shows -2 in place of a time, while the queue itself holds the 6
  // seconds still to run.
  EXPECT_EQ(-2.0f, Store().GetFloat(TKZPropertyStore::KeyOf("SessionTimer")));
  EXPECT_EQ(1, notes_.Count(kNetNotifyFinalPhase));
  // The tick that entered the final phase was released with the count-down
  // (its value is taken at the release).
  EXPECT_GE(Queue().GetTickSessionTimer(), 0.0f);
  const size_t final = sink_.ticks.size();

  // The first local player ends the game in one of the next ticks.
  Pump(3, 50000);
  // Counts the end command over all ticks of the final phase, but for client 0 only; exactly one
  // is expected, so sending it again in a later tick would fail here.
  int32_t ends = 0;
  for (size_t i = final; i < sink_.ticks.size(); ++i)
    for (const auto& client : sink_.ticks[i].clients)
      for (uint32_t id : client.second) ends += id == TKZGameEndsCommand::kClassId && client.first == 0 ? 1 : 0;
  EXPECT_EQ(1, ends);
  EXPECT_EQ(-2.0f, Queue().GetTickSessionTimer()) << "the ticks released since see the final phase";
  EXPECT_EQ(40962, TKZGameEndsCommand().typeId);

  ASSERT_TRUE(PumpUntil([&] { return notes_.Count(kNetNotifyTimeRanOut) == 1; }, 50000));
  EXPECT_NEAR(6000000.0, static_cast<double>(releasedSince(final)), 50000.0);
  EXPECT_EQ(TKZNetTickQueue::kTimerOff, Queue().GetSessionTimerPhase());
  EXPECT_EQ(0.0f, Store().GetFloat(TKZPropertyStore::KeyOf("SessionTimer")));

  // 223 enters the final phase at once; 212 counts up; 211 without its flag
  // stops the timer; short data is ignored.
  Post(kNetworkCommandTimeUp);
  Pump(1, 1000);
  EXPECT_EQ(TKZNetTickQueue::kTimerFinal, Queue().GetSessionTimerPhase());
  // The count is cumulative: one from the count-down above and one from this command.
  EXPECT_EQ(2, notes_.Count(kNetNotifyFinalPhase));
  Post(kNetworkCommandTimerCountUp);
  Pump(10, 50000);
  // Ten pumps of 50 ms are about 0.5 s; the bound of 0.3 leaves room for ticks not yet released.
  EXPECT_GT(Store().GetFloat(TKZPropertyStore::KeyOf("SessionTimer")), 0.3f);
  setUp[0] = 0;
  // The flag is already cleared, so only the length of 7 keeps this from stopping the timer. The
  // same buffer with all 8 bytes stops it below.
  Post(kNetworkCommandTimerSetUp, setUp, 7);
  Pump(1, 1000);
  EXPECT_EQ(TKZNetTickQueue::kTimerCountingUp, Queue().GetSessionTimerPhase());
  Post(kNetworkCommandTimerSetUp, setUp, 8);
  Pump(1, 1000);
  EXPECT_EQ(TKZNetTickQueue::kTimerOff, Queue().GetSessionTimerPhase());
}

// A shortened match ("--net-time-scale"): the timer counts the scale's
// seconds for each second of ticks, down and up; the ticks keep their length.
TEST_F(TickQueueTest, TheSessionClockScaleShortensTheCount) {
  thread_.SetSessionClockScale(20);
  Post(kNetworkCommandSetUp);
  StartMap();
  uint8_t setUp[8] = {1, 0, 0, 0};
  const float seconds = 60.0f;
  uint32_t bits;
  std::memcpy(&bits, &seconds, 4);
  StoreLE32(setUp + 4, bits);
  Post(kNetworkCommandTimerSetUp, setUp, 8);
  Pump(1, 1000);
  const size_t start = sink_.ticks.size();
  ASSERT_TRUE(PumpUntil([&] { return Queue().GetSessionTimerPhase() == TKZNetTickQueue::kTimerFinal; }, 50000));
  int64_t sum = 0;
  for (size_t i = start; i < sink_.ticks.size(); ++i) {
    sum += sink_.ticks[i].duration;
    // 50,000 is the pumped step, so the scale has not stretched the ticks themselves.
    EXPECT_LE(sink_.ticks[i].duration, 50000);
  }
  // 60 seconds at scale 20 take 3 seconds of ticks.
  EXPECT_NEAR(3000000.0, static_cast<double>(sum), 50000.0);
  Post(kNetworkCommandTimerCountUp);
  Pump(1, 1000);
  const size_t up = sink_.ticks.size();
  Pump(10, 50000);
  sum = 0;
  for (size_t i = up; i < sink_.ticks.size(); ++i) sum += sink_.ticks[i].duration;
  // For example, 500,000 microseconds of ticks should show as 10 seconds on the timer.
  EXPECT_NEAR(20.0 * static_cast<double>(sum) * 0.000001,
              Store().GetFloat(TKZPropertyStore::KeyOf("SessionTimer")), 0.05);
}

TEST(TickTiming, TheEstimateAndTheLeadCount) {
  TKZNetTickTiming timing;
  timing.Reset(false);
  EXPECT_EQ(1, timing.GetLeadCount());
  EXPECT_EQ(33333, timing.GetDurationEstimate()) << "no sample: the default";
  timing.AddSample(20000);
  timing.AddSample(50000);
  EXPECT_EQ(50000, timing.GetDurationEstimate()) << "the newest sample";
  // These make ten samples: one of 50,000 and nine of 20,000, with a mean of 23,000. Until the
  // samples are full the newest one is used alone, as checked above.
  for (int32_t i = 0; i < 8; ++i) timing.AddSample(20000);
  EXPECT_TRUE(timing.AreSamplesFull());
  EXPECT_EQ(33333, timing.GetDurationEstimate()) << "23,000 + 6,000 is raised to 33,333";
  for (int32_t i = 0; i < 10; ++i) timing.AddSample(40000);
  // Ten new samples have pushed out all the older ones: a mean of 40,000 plus 6,000, which is
  // above the 33,333 minimum.
  EXPECT_EQ(46000, timing.GetDurationEstimate());

  struct Case {
    int64_t duration;
    int32_t lead;
  };
  // Eight ticks of 33,333 and four of 66,666 both cover 266,664 microseconds. The other two cases
  // show the ends: long ticks still get a lead of 2, and short ones get no more than 8.
  for (const Case& c : {Case{33333, 8}, Case{66666, 4}, Case{200000, 2}, Case{10000, 8}}) {
    timing.SetDefaultDuration(c.duration);
    timing.RecomputeLeadCount(true);
    EXPECT_EQ(c.lead, timing.GetLeadCount()) << c.duration;
  }
  // Reset(true) starts with a lead of 8, where Reset(false) at the top started with 1.
  timing.Reset(true);
  EXPECT_EQ(8, timing.GetLeadCount());
  EXPECT_FALSE(timing.AreSamplesFull());
}

// ---------------------------------------------------------------------------
// Online: one tick per kit step

class OnlineTickQueueTest : public TickQueueTest {
 protected:
  // The base SetUp must come first, since it creates player_. Loopback and the command sync are
  // set before the state change because entering the state already publishes a message, which has
  // to come back for the first ticks to have commands.
  void SetUp() override {
    TickQueueTest::SetUp();
    ASSERT_TRUE(System().GoOnline(host_));
    sync_.loopback = true;
    player_->SetCommandSync(&sync_);
    player_->SetLinkHandle(1);
    player_->SetClientId(0);
    thread_.GetStateMachine()->ChangeState("OnlineRunningGame");
    Pump(1, 1000);
    ASSERT_TRUE(InState("OnlineRunningGame"));
  }
  // Its constructor installs it as the kit, so it is in place before SetUp goes online, and it
  // stays installed until after TearDown has ended the run.
  ScriptedKit kit_;
  FakeCommandSync sync_;
  // SetUp reads this, so a value assigned in a test body comes too late; a derived fixture has to
  // set it in its constructor.
  bool host_ = false;
};

TEST_F(OnlineTickQueueTest, AMessageGoesOutEverySecondStepAndEachStepReleasesATick) {
  testsupport::DebugCapture log;
  EXPECT_EQ(1u, sync_.published.size()) << "the start sends once";
  EXPECT_EQ(1, notes_.Count(kNetNotifySimulationStarted));
  std::vector<size_t> published;
  // The session time a station reads after each step comes when it comes.
  for (int32_t advance : {33, 34, 33, 50, 20, 33}) {
    // A 0 lets the kit make one step; with the list empty it answers "too early", so each pump
    // here makes exactly one step.
    kit_.steps.push_back(0);
    kit_.sessionTimeMs += advance;
    Pump(1, 10000);
    published.push_back(sync_.published.size());
  }
  EXPECT_EQ((std::vector<size_t>{1, 2, 2, 3, 3, 4}), published);
  // Four messages of two ticks each have been built, numbers 0 to 7, so the next is 8.
  EXPECT_EQ(8, Players().GetNextTickNumber());
  // The start's message covers ticks 0 and 1; the regular ones follow with
  // 2, 4, ...
  EXPECT_EQ(0, sync_.published[0].As<TKZNetCommandMessage>()->tickNumber);
  EXPECT_EQ(2, sync_.published[1].As<TKZNetCommandMessage>()->tickNumber);
  EXPECT_EQ(4, sync_.published[2].As<TKZNetCommandMessage>()->tickNumber);
  // No message is dropped: every step releases the next tick, 0 to 5.
  ASSERT_EQ(6u, sink_.ticks.size());
  for (size_t i = 0; i < sink_.ticks.size(); ++i) {
    EXPECT_EQ(static_cast<int32_t>(i), sink_.ticks[i].tickNumber);
    EXPECT_EQ(33333, sink_.ticks[i].duration) << "the kit's step period at 30 Hz, whatever the session time";
  }
  EXPECT_EQ(0, sink_.ticks[0].seed);
  EXPECT_TRUE(log.Contains(kDebugInfo, "Failed to get random seed for frame 0\n")) << "a client's own messages";

  // One second divided by 20 is 50,000 microseconds; the change applies to the very next step.
  kit_.stepFrequency = 20;
  kit_.steps.push_back(0);
  Pump(1, 10000);
  EXPECT_TRUE(log.Contains(kDebugInfo, "Stepping frequency changed to 20 Hz"));
  ASSERT_EQ(7u, sink_.ticks.size());
  EXPECT_EQ(50000, sink_.ticks.back().duration);
  // A kit that names no frequency: the default tick.
  kit_.stepFrequency = 0;
  kit_.steps.push_back(0);
  Pump(1, 10000);
  ASSERT_EQ(8u, sink_.ticks.size());
  EXPECT_EQ(33333, sink_.ticks.back().duration);
}

TEST_F(OnlineTickQueueTest, DivergenceAndLostStepsAbortStallsAreReported) {
  testsupport::DebugCapture log;
  kit_.steps = {3, 6, 6};
  Pump(3, 10000);
  // Three failing results in a row still send a single abort notification.
  EXPECT_EQ(1, notes_.Count(kNetNotifyMatchAborted));
  EXPECT_TRUE(log.Contains(kDebugInfo, "Divergence detected by SyncSim, aborting..."));
  TEString text;
  Store().GetString(TKZPropertyStore::KeyOf("AbortGameMessage"), text);
  EXPECT_STREQ(kAbortOtherPlayerLeft, text.CStr());

  // No step: stalled after 0.4 s (once), aborted after 4 s and every 4 s on.
  Pump(50, 10000);
  EXPECT_EQ(1, notes_.Count(kNetNotifyLinkStalls));
  EXPECT_EQ(1, notes_.Count(kNetNotifyMatchAborted));
  EXPECT_TRUE(Queue().IsStalled());
  Pump(360, 10000);
  EXPECT_EQ(2, notes_.Count(kNetNotifyMatchAborted));
  EXPECT_TRUE(log.Contains(kDebugInfo, "Timeout reached while waiting for the next step, aborting..."));
  Pump(400, 10000);
  EXPECT_EQ(3, notes_.Count(kNetNotifyMatchAborted));
  // A single successful step ends the stall, and the notification for it is the last one sent.
  kit_.steps.push_back(0);
  Pump(1, 10000);
  EXPECT_FALSE(Queue().IsStalled());
  EXPECT_EQ(kNetNotifyLinkSteps, notes_.codes.back());
}

}  // namespace
