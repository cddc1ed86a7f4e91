// The host of a quick match leaves while the joiner is still loading, before
// any tick closed: the joiner's driven run ends by itself as a failure (its
// match never ran), saying so once.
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
    guestDriver.Poll();
    EXPECT_FALSE(guestDriver.ShouldQuit());
    return guest_.InState("LoadingGame");
  }));
  EXPECT_LT(guestDriver.GetNewestClosedTick(), 0);

  ASSERT_TRUE(host_.thread.PostCommand(kNetworkCommandReset, nullptr, 0));
  ASSERT_TRUE(StepUntil(
      [&] {
        guestDriver.Poll();
        return guestDriver.ShouldQuit();
      },
      20000))
      << "the joiner waits for a match whose host is gone";
  EXPECT_TRUE(guestDriver.HasPeerLeftBeforeFirstTick());
  EXPECT_FALSE(guestDriver.HasMatchEnded());
  EXPECT_LT(guestDriver.GetNewestClosedTick(), 0);
  EXPECT_FALSE(hostDriver.HasPeerLeftBeforeFirstTick()) << "the host left by itself and never polled";
  // Said once, however often the driver polls afterwards.
  for (int32_t i = 0; i < 3; ++i) guestDriver.Poll();
  int32_t lines = 0;
  for (const std::string& m : log.Messages())
    lines += m.find("left before the match's first tick") != std::string::npos ? 1 : 0;
  EXPECT_EQ(1, lines);
}

}  // namespace
