// The host of a quick match leaves while the joiner is still loading, before
// any tick closed: the joiner's driven run ends by itself as a failure (its
// match never ran), saying so once, even when it polls only after its network
// went back to "Idle".
// Runs in a process of its own: the quick join publishes its players once per
// process.
#include "kz/Network/KZNetworkThread.h"
#include "kz/Network/tests/NetQuickMatch.h"

namespace {

class NetQuickMatchEarlyLeave : public nettest::NetQuickMatch {};

TEST_F(NetQuickMatchEarlyLeave, AJoinerWhoseHostLeftBeforeTheFirstTickEndsItsRunAsAFailure) {
  testsupport::DebugCapture log;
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
  // Searching and preparing are no reason to quit.
  ASSERT_TRUE(StepUntil([&] {
    hostDriver.Poll();
    guestDriver.Poll();
    EXPECT_FALSE(guestDriver.ShouldQuit());
    return guest_.InState("LoadingGame");
  }));
  EXPECT_LT(guestDriver.GetNewestClosedTick(), 0);

  // The host shuts down. The joiner's game answers the failed match by
  // stopping, and its network is back in "Idle" (which clears the abort
  // text) before its main thread gets to poll the driver.
  ASSERT_TRUE(host_.thread.PostCommand(kNetworkCommandReset, nullptr, 0));
  bool stopped = false;
  ASSERT_TRUE(StepUntil([&] {
    hostDriver.Poll();
    if (!stopped && guest_.notes.Count(kNetNotifyJoinFailed) > 0) {
      stopped = true;
      EXPECT_TRUE(guest_.thread.PostCommand(kNetworkCommandStopTicking, nullptr, 0));
    }
    return stopped && guest_.InState("Idle") && !guest_.thread.IsNetworked();
  }))
      << "the joiner's match fails";
  EXPECT_EQ("", guest_.Text("AbortGameMessage"));
  guestDriver.Poll();
  EXPECT_TRUE(guestDriver.ShouldQuit()) << "the joiner waits for a match whose host is gone";
  EXPECT_TRUE(guestDriver.HasPeerLeftBeforeFirstTick());
  EXPECT_FALSE(guestDriver.HasMatchEnded());
  EXPECT_LT(guestDriver.GetNewestClosedTick(), 0);
  // The host's own leave took its network offline: not a peer that left.
  EXPECT_FALSE(hostDriver.HasPeerLeftBeforeFirstTick());
  EXPECT_FALSE(hostDriver.ShouldQuit());
  // Said once, however often the driver polls afterwards.
  for (int32_t i = 0; i < 3; ++i) guestDriver.Poll();
  int32_t lines = 0;
  for (const std::string& m : log.Messages())
    lines += m.find("left before the match's first tick") != std::string::npos ? 1 : 0;
  EXPECT_EQ(1, lines);
}

}  // namespace
