/*
 * Checks the command-line options, the script format and the driver that watches a match and
 * decides when a run is over. The driver tests close ticks on the system's sync checker, which
 * reports them to the driver alive at that moment, and the driver turns them into its log and its
 * newest tick. Abort text in the property store and the connection status on the thread reach the
 * driver through Poll. The fixture's store and thread outlive a single driver, so loops over
 * several cases put them back before the next one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kz/Network/KZNetMatchDriver.h"
#include "kz/Network/KZNetSyncChecker.h"
#include "kz/Network/tests/NetTestThread.h"
#include "testsupport/TempGameFolder.h"

namespace {

TEST(NetMatchOptions, RolesNumbersAndPathsAreReadAndBadValuesRefused) {
  TKZNetMatchOptions options;
  std::string error;
  ASSERT_TRUE(ParseNetMatchOptions(
      "--map Sample.vmp --quick-join --net-script \"my script.txt\" --checksum-log log.txt "
      "--quit-tick 10000 --flip-bit-at 5000 --net-port 40001 --net-time-scale 20 "
      "--player-name \"Mira Vale\"",
      &options, &error));
  EXPECT_EQ(TKZNetMatchOptions::kJoin, options.role);
  EXPECT_EQ("my script.txt", options.scriptPath);
  EXPECT_EQ("log.txt", options.logPath);
  EXPECT_EQ(10000, options.quitTick);
  EXPECT_EQ(5000, options.flipBitAt);
  EXPECT_EQ(-1, options.flipEntity) << "the test entity";
  EXPECT_EQ(40001, options.port);
  EXPECT_EQ(20, options.timeScale);
  EXPECT_EQ("Mira Vale", options.playerName);
  // The same options object is parsed into again: an empty command line succeeds and puts the
  // defaults back, so quitTick goes from 10000 to -1 instead of keeping its old value.
  ASSERT_TRUE(ParseNetMatchOptions("", &options, &error));
  EXPECT_EQ(TKZNetMatchOptions::kNone, options.role);
  EXPECT_EQ(-1, options.quitTick);
  EXPECT_EQ(0, options.port);
  EXPECT_EQ(1, options.timeScale);
  EXPECT_EQ("", options.playerName);
  ASSERT_TRUE(ParseNetMatchOptions("--flip-bit-at 60:1005", &options, &error));
  EXPECT_EQ(60, options.flipBitAt);
  EXPECT_EQ(1005, options.flipEntity);
  EXPECT_FALSE(ParseNetMatchOptions("--flip-bit-at 60:x", &options, &error));
  EXPECT_EQ("--flip-bit-at needs a tick, or a tick, \":\" and an entity id, each from 0 to 2147483647",
            error);
  // Missing values, trailing characters and numbers just outside a range are all refused:
  // 2147483648 is one more than an int32_t holds, and 65536 one more than a 16-bit port.
  for (const char* bad :
       {"--quick-host --quick-join", "--quit-tick", "--quit-tick -1", "--quit-tick 2147483648",
        "--quit-tick 12x", "--flip-bit-at", "--flip-bit-at 5:", "--flip-bit-at :5", "--flip-bit-at 5:x",
        "--flip-bit-at 5:-1", "--flip-bit-at 5:1:2", "--net-script", "--checksum-log \"\"", "--player-name",
        "--net-port 0", "--net-port 65536", "--net-time-scale 0", "--net-time-scale 1001"}) {
    TKZNetMatchOptions kept;
    // The mark 77 differs from the default of -1, so it shows that a failed parse neither writes
    // to the caller's options nor resets them.
    kept.quitTick = 77;
    EXPECT_FALSE(ParseNetMatchOptions(bad, &kept, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
    EXPECT_EQ(77, kept.quitTick) << bad;
  }
}

TEST(NetMatchScript, LinesOfThreeNumbersInTickOrder) {
  std::vector<TKZNetScriptEntry> entries;
  int32_t bad = 0;
  // One text mixes comments, a blank line, a CRLF ending, tabs, negative numbers and a last line
  // without a newline. Two entries share tick 10, so equal ticks are in order.
  const std::string good = "# comment\n\n10 42 1\r\n10\t-1  -7 # trailing\n2000 3 4";
  ASSERT_TRUE(ParseNetScript(good.data(), good.size(), &entries, &bad));
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ(10, entries[1].tick);
  EXPECT_EQ(-1, entries[1].entityId);
  EXPECT_EQ(-7, entries[1].eventNumber);
  EXPECT_EQ(2000, entries[2].tick);
  struct Case {
    const char* text;
    int32_t line;
  };
  for (const Case& c : {Case{"1 2", 1}, Case{"1 2 3 4", 1}, Case{"5 1 1\n4 1 1", 2}, Case{"-1 2 3", 1},
                        Case{"1 2 x", 1}, Case{"1 2 99999999999", 1}, Case{"0 0 0\n1 2 --3", 2}}) {
    std::vector<TKZNetScriptEntry> kept(1);
    const std::string text(c.text);
    EXPECT_FALSE(ParseNetScript(text.data(), text.size(), &kept, &bad)) << c.text;
    EXPECT_EQ(c.line, bad) << c.text;
    EXPECT_EQ(1u, kept.size());
  }
  // The explicit length carries the zero byte into the string; built from the pointer alone, the
  // text would end after "1 " on its second line.
  std::string zero("1 2 3\n1 \0 3", 12);
  EXPECT_FALSE(ParseNetScript(zero.data(), zero.size(), &entries, &bad));
  EXPECT_EQ(2, bad);
}

class NetMatchDriverTest : public nettest::NetThreadTest {};

TEST_F(NetMatchDriverTest, TheLogHoldsEveryClosedTickAndIsWrittenWhole) {
  TKZNetMatchOptions options;
  options.quitTick = 2;
  TKZNetMatchDriver driver(thread_, options, {});
  EXPECT_FALSE(driver.PostRole());  // no role
  TKZNetSyncChecker& checker = System().GetSyncChecker();
  // With quitTick 2 the driver must still say no before tick 2 closes, and yes only once it has
  // closed.
  for (int32_t t = 0; t < 3; ++t) {
    EXPECT_FALSE(driver.ShouldQuit());
    if (t == 1) {
      // Two records before tick 1 closes give that tick the count 2 in the log. Tick 2 shows 0
      // again, so a close starts the count over.
      TKZNetSyncChecker::Record record;
      record.entityId = 5;
      checker.RegisterState(record);
      record.entityId = 6;
      checker.RegisterState(record);
    }
    checker.CloseTick(t);
  }
  EXPECT_TRUE(driver.ShouldQuit());
  const auto log = driver.GetLog();
  ASSERT_EQ(3u, log.size());
  testsupport::TempGameFolder folder;
  ASSERT_TRUE(driver.WriteLog("C:\\checksums.txt"));
  char expected[64];
  // The totals come from the log itself, so this fixes the file's layout (tick, eight hex digits,
  // record count) and not the checksum's value.
  std::snprintf(expected, sizeof expected, "0 %08X 0\n1 %08X 2\n2 %08X 0\n", log[0].total, log[1].total,
                log[2].total);
  EXPECT_EQ(expected, folder.HostBytes("checksums.txt"));
  EXPECT_FALSE(driver.WriteLog("C:\\missing\\checksums.txt"));
}

// The title's offline world closes ticks before the menus' match starts
// again at tick 0: the log holds the match's ticks alone.
TEST_F(NetMatchDriverTest, ANewSessionsTicksStartTheLogOver) {
  TKZNetMatchDriver driver(thread_, TKZNetMatchOptions{}, {});
  TKZNetSyncChecker& checker = System().GetSyncChecker();
  for (int32_t t = 0; t < 5; ++t) checker.CloseTick(t);
  // Tick 0 after tick 4 marks the new session. The log then has 2 entries, not 7, and the newest
  // tick is 1, not 4.
  for (int32_t t = 0; t < 2; ++t) checker.CloseTick(t);
  const auto log = driver.GetLog();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ(0, log[0].tick);
  EXPECT_EQ(1, log[1].tick);
  EXPECT_EQ(1, driver.GetNewestClosedTick());
}

// A run without a role (a match the menus start, only logged) sees the end
// too but goes on to the match's score window.
TEST_F(NetMatchDriverTest, AMatchAbortedAfterItRanEndsTheDrivenRun) {
  for (const auto role : {TKZNetMatchOptions::kHost, TKZNetMatchOptions::kNone}) {
    SCOPED_TRACE(role);
    TKZNetMatchOptions options;
    options.role = role;
    TKZNetMatchDriver driver(thread_, options, {});
    TKZPropertyStore& store = thread_.GetPropertyStore();
    // An abort text before the match ran (a failed search) is not a match end.
    store.SetStringByName("AbortGameMessage", "SYSTEM_RPK@MP_ERROR_MESSAGES@OTHER_PLAYER_LEFT");
    driver.Poll();
    EXPECT_FALSE(driver.ShouldQuit());
    store.SetStringByName("AbortGameMessage", "");
    // One closed tick is what makes the match count as having run; the same abort text, ignored
    // above, now ends it.
    System().GetSyncChecker().CloseTick(0);
    driver.Poll();
    EXPECT_FALSE(driver.ShouldQuit());
    store.SetStringByName("AbortGameMessage", "SYSTEM_RPK@MP_ERROR_MESSAGES@OTHER_PLAYER_LEFT");
    driver.Poll();
    // Both roles see the end, but only the host's run quits on it.
    EXPECT_EQ(driver.ShouldQuit(), role != TKZNetMatchOptions::kNone);
    EXPECT_TRUE(driver.HasMatchEnded());
    store.SetStringByName("AbortGameMessage", "");
  }
}

TEST_F(NetMatchDriverTest, ADrivenRunWhosePeerLeftBeforeTheFirstTickEndsAsAFailure) {
  TKZPropertyStore& store = thread_.GetPropertyStore();
  // A peer counts as having left early when the run has a role, the network went online and is
  // still online, and either an abort text or a lost link shows up. The last three rows each take
  // away one of these conditions.
  struct Case {
    const char* what;
    TKZNetMatchOptions::Role role;
    bool online;       // the network went online (a match was sought)
    bool offlineAgain;  // and went offline again
    const char* abort;
    int32_t status;
    bool leftEarly;
  } cases[] = {
      {"abort text", TKZNetMatchOptions::kJoin, true, false, "SYSTEM_RPK@MP_ERROR_MESSAGES@OTHER_PLAYER_LEFT", 0, true},
      {"lost link", TKZNetMatchOptions::kHost, true, false, "", 4004, true},
      {"own leave: offline, no abort", TKZNetMatchOptions::kJoin, true, true, "", 0, false},
      {"never online", TKZNetMatchOptions::kJoin, false, false, "SYSTEM_RPK@MP_ERROR_MESSAGES@OTHER_PLAYER_LEFT", 0,
       false},
      {"no role", TKZNetMatchOptions::kNone, true, false, "SYSTEM_RPK@MP_ERROR_MESSAGES@OTHER_PLAYER_LEFT", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKZNetMatchOptions options;
    options.role = c.role;
    TKZNetMatchDriver driver(thread_, options, {});
    thread_.SetNetworked(c.online);
    // This poll sees the network online with no trouble yet; the ending is set up afterwards, for
    // the second poll to find.
    driver.Poll();
    if (c.offlineAgain) thread_.SetNetworked(false);
    store.SetStringByName("AbortGameMessage", c.abort);
    thread_.SetConnectionStatus(c.status);
    driver.Poll();
    EXPECT_EQ(c.leftEarly, driver.HasPeerLeftBeforeFirstTick());
    EXPECT_EQ(c.leftEarly, driver.ShouldQuit());
    // No tick closes in this test, so the match never ran: the run quits, but not as a finished
    // match.
    EXPECT_FALSE(driver.HasMatchEnded());
    store.SetStringByName("AbortGameMessage", "");
    thread_.SetConnectionStatus(0);
    thread_.SetNetworked(false);
  }
}
// The network thread closes ticks while the main thread makes and drops
// match drivers: the observer is set and cleared under the checker's lock,
// so a dropped driver is never told of a tick.
class ThreadedNetMatchDriver : public nettest::NetThreadTest {};

TEST_F(ThreadedNetMatchDriver, DriversMadeAndDroppedWhileTicksCloseAreNeverToldAfterwards) {
  TKZNetSyncChecker& checker = System().GetSyncChecker();
  std::atomic<bool> stop{false};
  std::atomic<int32_t> closed{0};
  std::thread network([&] {
    // The upper limit ends the thread even if stop is never set.
    for (int32_t t = 0; !stop.load() && t < 1000000; ++t) {
      checker.CloseTick(t);
      // Stored after the close returns, so a value of n means ticks 0 to n - 1 are completely
      // closed.
      closed.store(t + 1);
    }
  });
  int32_t told = 0;
  for (int32_t i = 0; i < 300; ++i) {
    auto driver = std::make_unique<TKZNetMatchDriver>(thread_, TKZNetMatchOptions{}, std::vector<TKZNetScriptEntry>{});
    // Waiting for two more ticks makes sure that one began after the driver was made. If from is
    // 10, tick 10 may already have been under way, but tick 11 starts later. The limit in the wait
    // keeps it from hanging once the thread has run out of ticks.
    const int32_t from = closed.load();
    while (closed.load() < from + 2 && closed.load() < 1000000) std::this_thread::yield();
    told += driver->GetNewestClosedTick() >= 0 ? 1 : 0;
  }
  stop.store(true);
  // The thread uses locals by reference, and destroying a std::thread that is still joinable ends
  // the process, so the join comes before the check.
  network.join();
  // Not all 300 drivers need to be told: those made after the thread reached its limit see no
  // tick.
  EXPECT_GT(told, 0);
}

}  // namespace
