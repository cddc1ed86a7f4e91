// The host of a running quick match leaves: the joiner's match is aborted and
// its driver ends the run, even when the main thread polls the driver only
// after the network has already gone back to "Idle" (which clears the abort
// text). Its own source, so ctest runs it in a process of its own: the quick
// join publishes its players once per process.
#include "kz/Network/KZNetworkThread.h"
#include "kz/Network/tests/NetQuickMatch.h"

namespace {

class NetQuickMatchLeave : public nettest::NetQuickMatch {};

TEST_F(NetQuickMatchLeave, AJoinerWhoseHostLeftEndsItsRunThoughItPollsLate) {
  TKZNetMatchOptions hostOptions;
  TKZNetMatchOptions guestOptions;
  std::string error;
  ASSERT_TRUE(ParseNetMatchOptions("--quick-host --quit-tick 100000", &hostOptions, &error));
  ASSERT_TRUE(ParseNetMatchOptions("--quick-join --quit-tick 100000", &guestOptions, &error));
  TKZNetMatchDriver hostDriver(host_.thread, hostOptions, {});
  TKZNetMatchDriver guestDriver(guest_.thread, guestOptions, {});
  ASSERT_TRUE(hostDriver.PostRole());
  Step();
  ASSERT_TRUE(guestDriver.PostRole());
  ASSERT_TRUE(StepUntil([&] { return host_.InState("OnlineRunningGame") && guest_.InState("OnlineRunningGame"); }));
  ASSERT_TRUE(StepUntil([&] { return guest_.sink.WorldSteps() >= 20; }));
  guestDriver.Poll();
  ASSERT_GE(guestDriver.GetNewestClosedTick(), 0);
  ASSERT_FALSE(guestDriver.ShouldQuit());

  // The host shuts down (its exit posts the reset). On the joiner the game
  // answers the aborted match by stopping the ticks, as its results screen
  // does; its main thread does not get to poll the driver meanwhile.
  ASSERT_TRUE(host_.thread.PostCommand(kNetworkCommandReset, nullptr, 0));
  bool stopped = false;
  ASSERT_TRUE(StepUntil([&] {
    if (!stopped && guest_.notes.Count(kNetNotifyMatchAborted) > 0) {
      stopped = true;
      EXPECT_TRUE(guest_.thread.PostCommand(kNetworkCommandStopTicking, nullptr, 0));
    }
    return stopped && guest_.InState("Idle") && host_.InState("Idle");
  }));
  EXPECT_EQ("", guest_.Text("AbortGameMessage"));
  guestDriver.Poll();
  EXPECT_TRUE(guestDriver.ShouldQuit());
  EXPECT_TRUE(guestDriver.HasMatchEnded());
}

}  // namespace
