/*
 * Steps the network thread by hand and checks the state machine's state, the notifications sent,
 * the property store and the traces. Commands are posted first and take effect only when a later
 * Pump runs iterations on a manual clock, so each expectation depends on how many iterations have
 * passed. Without a ScriptedKit, session calls fail and the online states take their error paths.
 * A test that declares one decides itself which URL is accepted and which session number is
 * reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kz/Network/tests/NetTestThread.h"
#include "testsupport/DebugCapture.h"

namespace {

using namespace nettest;
using Strings = std::vector<std::string>;

// The network traces among the captured messages, in order.
Strings Traces(testsupport::DebugCapture& log, const std::string& part = "") {
  Strings out;
  // Searching backwards from position 0 makes this a prefix test for "3:", and substr(2) then
  // drops that prefix: "3:Joining failed!" comes out as "Joining failed!".
  for (const std::string& m : log.Messages())
    if (m.rfind("3:", 0) == 0 && m.find(part) != std::string::npos) out.push_back(m.substr(2));
  return out;
}

// Compares whole lines, unlike the part filter of Traces, so the expected text must be complete
// and without its "3:" prefix.
bool Contains(const Strings& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

class NetStateTest : public NetLocalPlayerTest {
 protected:
  void SetUp() override {
    NetLocalPlayerTest::SetUp();
    // The name shows up in the session name and in the publishing trace, which the tests compare
    // literally.
    player_->SetName("Vorthane");
  }
  void TearDown() override {
    // Members are destroyed only after TearDown returns, so the second client is let go here,
    // ahead of the base class's own teardown.
    second_.ReleaseRef();
    NetLocalPlayerTest::TearDown();
  }
  // Returns a copy, so a CStr() taken straight from the call is valid only within that full
  // expression.
  TEString Text(const char* key) {
    TEString text;
    Store().GetString(TKZPropertyStore::KeyOf(key), text);
    return text;
  }
  bool Flag(const char* key) { return Store().GetBool(TKZPropertyStore::KeyOf(key)); }

  TERef second_;
};

// Builds its own thread instead of using the fixture, so that the time before the very first
// iteration can be observed.
TEST(NetStateMachine, TheFirstUpdateEntersIdleAndResetsTheNetwork) {
  StartupBaseLibrary();
  AddDebugChannel("Network", true, kDebugNoFastSlot);
  {
    // The inner block destroys the capture, the thread and its store before ShutdownBaseLibrary
    // runs.
    testsupport::DebugCapture log;
    TKZNetworkControlThread thread;
    ManualClock clock;
    NotificationLog notes;
    thread.SetClock(clock.Make());
    thread.SetNotificationCallback(&NotificationLog::Callback, &notes);
    thread.SetUp(nullptr);
    TKZPropertyStore& store = thread.GetPropertyStore();
    // Leftovers that differ from the reset values, so each check below proves a write. GameSpeed
    // isn't set here, yet must read 1.0 afterwards.
    store.SetFloat(5.0f, TKZPropertyStore::KeyOf("SessionTimer"));
    store.SetBoolByName("GameIsPaused", true);
    store.SetBoolByName("WaitingOnSetup", true);
    store.SetIntByName("ConnectionQuality", 2);
    store.SetBoolByName("AllPlayersReady", true);
    store.SetStringByName("AbortGameMessage", "old");
    // All states are registered by now but none is entered, hence not idle yet.
    EXPECT_EQ(11, thread.GetStateMachine()->GetStateCount());
    EXPECT_FALSE(thread.IsIdle());

    thread.BeginRun();
    thread.RunIteration();
    EXPECT_TRUE(thread.IsIdle());
    // Compares the full list: the state is entered first, the reset finishes second, and nothing
    // else is traced.
    EXPECT_EQ((Strings{"Network state: IDLE (RESET)", "Network system reset!"}), Traces(log));
    EXPECT_EQ(1.0f, store.GetFloat(TKZPropertyStore::KeyOf("GameSpeed")));
    EXPECT_FALSE(store.GetBool(TKZPropertyStore::KeyOf("GameIsPaused")));
    EXPECT_EQ(0.0f, store.GetFloat(TKZPropertyStore::KeyOf("SessionTimer")));
    EXPECT_EQ(0, store.GetInt(TKZPropertyStore::KeyOf("ConnectionQuality")));
    EXPECT_FALSE(store.GetBool(TKZPropertyStore::KeyOf("WaitingOnSetup")));
    EXPECT_FALSE(store.GetBool(TKZPropertyStore::KeyOf("AllPlayersReady")));
    EXPECT_EQ(0u, store.GetLength(TKZPropertyStore::KeyOf("AbortGameMessage")));
    EXPECT_EQ(std::vector<int32_t>{kNetNotifyReset}, notes.codes);
    // The thread's copies follow at the next iteration.
    thread.SetGameSpeed(3.0f);
    thread.SetGamePaused(true);
    thread.RunIteration();
    // The store still holds the 1.0 and false from the reset, and the iteration copies them over
    // the 3.0 and true set on the thread.
    EXPECT_EQ(1.0f, thread.GetGameSpeed());
    EXPECT_FALSE(thread.IsGamePaused());
    thread.EndRun();
  }
  ShutdownBaseLibrary();
}

TEST_F(NetStateTest, AnOfflineGameRunsFromIdleAndBack) {
  testsupport::DebugCapture log;
  second_.Adopt(new TKZClient);
  TKZNetLocalPlayer* other = BindLocal(second_.As<TKZClient>());
  ASSERT_NE(nullptr, other);

  Post(kNetworkCommandMapStarts);
  Pump(1, 1000);
  EXPECT_TRUE(InState("OfflineRunningGame"));
  EXPECT_FALSE(thread_.IsIdle());
  // Client ids follow the order of the local players, and the second one's id also becomes its
  // client's local player index.
  EXPECT_EQ(0, player_->GetClientId());
  EXPECT_EQ(1, other->GetClientId());
  EXPECT_EQ(1, second_.As<TKZClient>()->GetLocalPlayerIndex());
  EXPECT_TRUE(Flag("AllPlayersReady"));
  EXPECT_TRUE(Contains(Traces(log), "Network state: OFFLINE RUNNING"));

  // 10 returns to "Idle" and reaches the default handler too.
  thread_.SetIdleTicksEnabled(true);
  Pump(3, 1000);
  Post(kNetworkCommandStopTicking);
  Pump(1, 1000);
  EXPECT_FALSE(thread_.AreIdleTicksEnabled());
  EXPECT_EQ(0, player_->GetFrameCount());
  // Entering the game showed after one iteration; leaving it is given a second one, while the idle
  // ticks are already off after the first.
  Pump(1, 1000);
  EXPECT_TRUE(InState("Idle"));
  EXPECT_TRUE(thread_.IsIdle());

  // A command posted after a state-changing one meets the new state: 209
  // reaches "OfflineRunningGame", not "Idle".
  Post(kNetworkCommandMapStarts);
  Post(kNetworkCommandReset);
  Pump(1, 1000);
  EXPECT_TRUE(InState("OfflineRunningGame"));
  Pump(2, 1000);
  EXPECT_TRUE(InState("Idle"));
  // "Idle" answers 209 with this trace, so its absence proves that the running game received the
  // command.
  EXPECT_FALSE(Contains(Traces(log), "Network system was already reset."));

  // 209 in "Idle".
  const size_t resets = static_cast<size_t>(notes_.Count(kNetNotifyReset));
  Post(kNetworkCommandReset);
  Pump(1, 1000);
  EXPECT_TRUE(Contains(Traces(log), "Network system was already reset."));
  // Compared with a count taken beforehand because earlier resets notified too; a redundant reset
  // still sends exactly one notification.
  EXPECT_EQ(resets + 1, static_cast<size_t>(notes_.Count(kNetNotifyReset)));

  // 222: a split-screen match.
  Store().SetBoolByName("WaitingOnSetup", true);
  Post(kNetworkCommandSetUp);
  Pump(1, 1000);
  EXPECT_TRUE(thread_.IsSetupDone());
  EXPECT_TRUE(thread_.IsNetworkGame());
  EXPECT_FALSE(Flag("WaitingOnSetup"));
  EXPECT_TRUE(InState("Idle"));
  Post(kNetworkCommandReset);
  Pump(1, 1000);
  EXPECT_TRUE(thread_.IsSetupDone()) << "already reset: the match stays";
  Post(kNetworkCommandMapStarts);
  // Leaving "Idle" and coming back runs the full reset, which the already-reset path above skips.
  Post(kNetworkCommandStopTicking);
  Pump(3, 1000);
  EXPECT_FALSE(thread_.IsSetupDone()) << "cleared by the next reset";
}

TEST_F(NetStateTest, WithoutSessionsTheOnlineStatesTakeTheirFailurePaths) {
  testsupport::DebugCapture log;
  // A baseline, so the test checks only the one instance that going online adds and going offline
  // removes.
  const int32_t instances = plat::GetNetKitInstanceCount();
  Post(kNetworkCommandCreateSession);
  Pump(1, 1000);
  EXPECT_TRUE(InState("CreateMatch"));
  EXPECT_TRUE(thread_.IsNetworked());
  EXPECT_EQ(instances + 1, plat::GetNetKitInstanceCount());
  EXPECT_EQ(-1, player_->GetClientId());
  EXPECT_TRUE(Contains(Traces(log), "Session::CreateSession failed. Session Name: Vorthane"));
  EXPECT_STREQ(kAbortNoConnect, Text("AbortGameMessage").CStr());
  EXPECT_EQ(std::vector<int32_t>{kNetNotifyCreateFailed}, notes_.codes);

  // 209 disconnects and resets: offline again.
  Post(kNetworkCommandReset);
  Pump(2, 1000);
  EXPECT_TRUE(InState("Idle"));
  EXPECT_FALSE(thread_.IsNetworked());
  EXPECT_EQ(instances, plat::GetNetKitInstanceCount());
  const Strings traces = Traces(log);
  // Stops the test here if there are fewer than five traces, since end() - 5 would then point
  // before the beginning.
  ASSERT_GE(traces.size(), 5u);
  // The disconnect comes before "Idle" is entered, while going offline is part of the reset that
  // "Idle" performs.
  EXPECT_EQ((Strings{"Disconnecting session...", "Network state: IDLE (RESET)",
                     "GoOffline: No instance of SyncSim to terminate.", "GoOffline: NetZ terminated.",
                     "Network system reset!"}),
            Strings(traces.end() - 5, traces.end()));

  // Joining with three URLs tries each in order.
  const char urls[] = "url-a\nurl-b\nurl-c";
  // sizeof counts the terminating zero as well: 17 characters make 18 bytes.
  Store().SetData(urls, sizeof urls, TKZPropertyStore::KeyOf("SessionURL"));
  notes_ = NotificationLog{};
  Post(kNetworkCommandJoinSession);
  Pump(1, 1000);
  EXPECT_TRUE(InState("JoinMatch"));
  auto* join = static_cast<TKZNetJoinMatchState*>(thread_.GetStateMachine()->GetCurrentState());
  EXPECT_EQ(TKZNetJoinMatchState::kFailed, join->GetStatus());
  EXPECT_EQ((Strings{"Joining session using URL: url-a", "Joining session using URL: url-b",
                     "Joining session using URL: url-c"}),
            Traces(log, "Joining session using URL"));
  EXPECT_EQ("Joining failed!", Traces(log).back());
  EXPECT_EQ(std::vector<int32_t>{kNetNotifyJoinFailed}, notes_.codes);

  // Going offline twice does not fail.
  const size_t offline = Traces(log, "GoOffline: No instance of SyncSim to terminate.").size();
  System().GoOffline();
  System().GoOffline();
  // Each call traces the missing simulation even when already offline, so two calls add two lines.
  EXPECT_EQ(offline + 2, Traces(log, "GoOffline: No instance of SyncSim to terminate.").size());
  EXPECT_FALSE(thread_.IsNetworked());
  Post(kNetworkCommandStopTicking);
  Pump(2, 1000);
  EXPECT_TRUE(InState("Idle"));
}

TEST_F(NetStateTest, JoiningStopsAtTheFirstUrlThatTakesAndWaitsForTheSettings) {
  ScriptedKit kit;
  kit.acceptedUrl = "second";
  testsupport::DebugCapture log;
  const char urls[] = "first\n\nsecond\nthird";
  Store().SetData(urls, sizeof urls, TKZPropertyStore::KeyOf("SessionURL"));
  Post(kNetworkCommandJoinSession);
  Pump(1, 1000);
  auto* join = static_cast<TKZNetJoinMatchState*>(thread_.GetStateMachine()->GetCurrentState());
  EXPECT_EQ((Strings{"first", "second"}), kit.urls) << "an empty line names nothing";
  EXPECT_EQ(1u, Traces(log, "Publishing local player \"Vorthane\"").size());
  EXPECT_EQ(TKZNetJoinMatchState::kWaitingForSettings, join->GetStatus());

  // The host's settings arrive: status 2, notification 5.
  Post(kNetworkCommandSettingsReceived);
  Pump(1, 1000);
  EXPECT_EQ(TKZNetJoinMatchState::kSettingsReceived, join->GetStatus());
  EXPECT_EQ(1, notes_.Count(kNetNotifySettingsArrived));
  Post(kNetworkCommandSessionPlayers);
  Pump(1, 1000);
  ASSERT_EQ(kNetNotifyPlayerList, notes_.codes.back());
  // A received entry is the code, a colon and the payload: three characters for a two-digit code,
  // then one record for the only player.
  EXPECT_EQ(3u + kSessionPlayerRecordSize, notes_.received.back().size());

  // Again, but no settings within 3 seconds: it times out and stays.
  Post(kNetworkCommandReset);
  Pump(2, 1000);
  Post(kNetworkCommandJoinSession);
  Pump(1, 1000);
  join = static_cast<TKZNetJoinMatchState*>(thread_.GetStateMachine()->GetCurrentState());
  // 3000 iterations of 1000 microseconds make exactly 3 seconds, which still counts as waiting;
  // the next two go past the limit.
  Pump(3000, 1000);
  EXPECT_EQ(TKZNetJoinMatchState::kWaitingForSettings, join->GetStatus());
  Pump(2, 1000);
  EXPECT_EQ(TKZNetJoinMatchState::kFailed, join->GetStatus());
  EXPECT_TRUE(Contains(Traces(log), "Joining timed out!"));
  EXPECT_EQ(1, notes_.Count(kNetNotifyJoinFailed));
  EXPECT_TRUE(InState("JoinMatch"));

  // 208 goes on to the player preparation, which on reset goes offline.
  Post(kNetworkCommandPreparePlayers);
  Pump(1, 1000);
  EXPECT_TRUE(InState("PreparePlayers"));
  Post(kNetworkCommandReset);
  Pump(2, 1000);
  EXPECT_TRUE(InState("Idle"));
  EXPECT_FALSE(thread_.IsNetworked());
}

TEST_F(NetStateTest, ConnectingWithOnePlayerFailsAtOnceKeepingTheAbortText) {
  testsupport::DebugCapture log;
  Store().SetStringByName("AbortGameMessage", "SYSTEM_RPK@EARLIER");
  // Jumps straight to the state, bypassing session and preparation, so the local player is the
  // only one.
  thread_.GetStateMachine()->ChangeState("ConnectSyncSim");
  Pump(1, 1000);
  auto* connect = static_cast<TKZNetConnectSyncSimState*>(thread_.GetStateMachine()->GetCurrentState());
  EXPECT_EQ(TKZNetConnectSyncSimState::kFailedPhase, connect->GetPhase());
  EXPECT_TRUE(Contains(Traces(log), "Fail! Only 1 players are connected!"));
  EXPECT_STREQ("SYSTEM_RPK@EARLIER", Text("AbortGameMessage").CStr());
  // The flag is raised although the connect failed, so it doesn't by itself mean success.
  EXPECT_TRUE(Flag("AllPlayersReady"));
  EXPECT_EQ(std::vector<int32_t>{kNetNotifyJoinFailed}, notes_.codes);
  EXPECT_TRUE(System().IsDisconnecting());

  // Without an earlier text, the other player left.
  Post(kNetworkCommandReset);
  // This reset also clears the abort text, which lets the second attempt fall back to the default
  // one.
  Pump(2, 1000);
  EXPECT_TRUE(InState("Idle"));
  thread_.GetStateMachine()->ChangeState("ConnectSyncSim");
  Pump(1, 1000);
  EXPECT_STREQ(kAbortOtherPlayerLeft, Text("AbortGameMessage").CStr());
}

TEST_F(NetStateTest, AnOfflineGameOverDisconnectsAndWaitsForTheReset) {
  thread_.GetStateMachine()->ChangeState("GameOver");
  Pump(1, 1000);
  auto* over = static_cast<TKZNetGameOverState*>(thread_.GetStateMachine()->GetCurrentState());
  EXPECT_FALSE(over->KeepsLinkRunning());
  EXPECT_FALSE(over->ReleasesTicks());
  EXPECT_EQ(0, player_->GetClientId());
  EXPECT_EQ(std::vector<int32_t>{kNetNotifyDisconnected}, notes_.codes);
  // Unlike in a running offline game, this command doesn't lead back to "Idle"; only the reset
  // does.
  Post(kNetworkCommandStopTicking);
  Pump(5, 1000);
  EXPECT_TRUE(InState("GameOver"));
  Post(kNetworkCommandReset);
  Pump(2, 1000);
  EXPECT_TRUE(InState("Idle"));
}

TEST_F(NetStateTest, JoinRequestsAreApprovedUntilTheSessionIsFull) {
  testsupport::DebugCapture log;
  uint32_t code = 0;
  EXPECT_TRUE(TKZNetSystem::HandleJoinRequest(&System(), &code));
  EXPECT_EQ(0u, code);
  // One remote player beside the local one already fills the session.
  ASSERT_NE(nullptr, Players().CreateRemotePlayer(nullptr));
  EXPECT_FALSE(TKZNetSystem::HandleJoinRequest(&System(), &code));
  EXPECT_EQ(TKZNetSystem::kJoinRefused, code);
  // The session is still full, yet the trace names the abort: disconnecting is the reason that
  // gets reported.
  System().SetDisconnecting(true);
  EXPECT_FALSE(TKZNetSystem::HandleJoinRequest(&System(), &code));
  EXPECT_EQ((Strings{"Join request APPROVED.", "Join request DENIED: Session is full.",
                     "Join request DENIED: Game is aborting the match."}),
            Traces(log, "Join request"));

  // Every member derives the same simulation id, 1 to 30.
  ScriptedKit kit;
  // The id is number % 30 + 1, so 29 gives 30 and 30 wraps to 1. 0xFFFFFFFF leaves 15 and gives 16
  // only if taken as unsigned; as -1 it would give 0, outside the range.
  for (auto [number, id] : {std::pair{0u, 1}, {29u, 30}, {30u, 1}, {0xFFFFFFFFu, 16}}) {
    kit.sessionNumber = number;
    EXPECT_EQ(id, System().GetSimulationId()) << number;
  }
}

}  // namespace
