#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/App/Display/OnlineSignIn.h"
#include "platform/CallLog.h"
#include "platform/LobbyBackEnd.h"
#include "platform/LobbyFlow.h"

namespace {

// A display stand-in: an online connection over the in-memory back end,
// three name stores.
struct SignInTestHost : TOnlineSignInHost {
  // Declared before the kit, which is built over it, so that the kit is destroyed first.
  plat::LobbyBackEndMemory backEnd;
  std::unique_ptr<plat::LobbyKit> kit;
  std::string stores[3];
  int resets = 0;
  int saves = 0;
  int connects = 0;

  plat::LobbyKit* SignInKit() override { return kit.get(); }
  bool ConnectOnline() override {
    ++connects;
    plat::LobbySetup setup;
    setup.singleThreaded = true;
    setup.fields = plat::LobbyGameFields();
    kit = plat::CreateLobbyKit(setup, backEnd);
    return kit != nullptr;
  }
  void DisconnectOnline() override { kit.reset(); }
  void PostNetworkReset() override { ++resets; }
  std::string ReadLoginName() override { return stores[2]; }
  // Writes all three stores, while ReadLoginName reads only the last; tests therefore plant a
  // known name in stores[2].
  void WriteLoginName(const std::string& name, bool save) override {
    for (auto& store : stores) store = name;
    saves += save ? 1 : 0;
  }
  std::string AccountValue(const char*, const char* defaultValue) override { return defaultValue; }
};

// The frame limit turns a flow that never settles into a failed state check instead of an endless
// loop.
void StepSignIn(TOnlineSignIn& flow, int frames = 20) {
  for (int i = 0; i < frames && flow.GetState() == TOnlineSignIn::kSigningIn; ++i) flow.Step();
}

TEST(OnlineSignInTest, FirstStartCreatesAnAccountAndStoresTheName) {
  SignInTestHost host;
  TOnlineSignIn flow(&host);
  plat::CallLogClear();
  flow.Restart(true);
  EXPECT_EQ(flow.GetState(), TOnlineSignIn::kWaitingForReset);
  EXPECT_EQ(host.resets, 1);
  flow.Restart(true);  // not settled: nothing
  EXPECT_EQ(host.resets, 1);
  // The reset is accepted only while the flow waits for it, so a second notice is refused.
  ASSERT_TRUE(flow.OnNetworkReset());
  EXPECT_FALSE(flow.OnNetworkReset());
  ASSERT_EQ(flow.GetState(), TOnlineSignIn::kSigningIn);
  flow.Restart(false);  // signing in: nothing
  StepSignIn(flow);
  ASSERT_EQ(flow.GetState(), TOnlineSignIn::kSignedIn);
  const std::string name = flow.GetUserName();
  EXPECT_FALSE(name.empty());
  EXPECT_TRUE(host.backEnd.HasAccount(name));
  for (const auto& store : host.stores) EXPECT_EQ(store, name);
  EXPECT_EQ(host.saves, 1);
  // The search gives the entry's index, or a negative number when there is none.
  EXPECT_GE(plat::CallLogFind("LobbyFlow.Fire 2008"), 0);  // Create
  // The trace never carries the account's secrets.
  for (const std::string& entry : plat::CallLogEntries()) {
    EXPECT_EQ(entry.find("K7mQW2xRt5yN3p8L"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("Grimhall"), std::string::npos) << entry;
  }

  // A second start signs in with the stored name.
  SignInTestHost again;
  // This host has a back end of its own, so the account must be made there before the stored name
  // can log in.
  again.backEnd.CreateAccount(name, "K7mQW2xRt5yN3p8L", "e", "q", "a");
  again.stores[2] = name;
  TOnlineSignIn second(&again);
  // Without this the first flow's account creation would still be in the log and break the last
  // check.
  plat::CallLogClear();
  second.Restart(false);
  StepSignIn(second);
  EXPECT_EQ(second.GetState(), TOnlineSignIn::kSignedIn);
  EXPECT_EQ(second.GetUserName(), name);
  EXPECT_GE(plat::CallLogFind("LobbyFlow.Fire 2003"), 0);  // Login
  EXPECT_LT(plat::CallLogFind("LobbyFlow.Fire 2008"), 0);
}

TEST(OnlineSignInTest, ErrorsUseTheOneRetryThenFail) {
  struct Case {
    const char* what;
    bool reachable;
    int failures;  // back-end errors injected
    int32_t state;
    const char* text;
  };
  const Case cases[] = {
      {"one error page, then success", true, 1, TOnlineSignIn::kSignedIn, ""},
      {"two error pages", true, 2, TOnlineSignIn::kFailed, "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@CONNECTION_LOST_PC"},
      {"two connection errors", false, 0, TOnlineSignIn::kFailed, "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@NO_CONNECT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignInTestHost host;
    host.backEnd.CreateAccount("kept", "K7mQW2xRt5yN3p8L", "e", "q", "a");
    host.stores[2] = "kept";
    TOnlineSignIn flow(&host);
    flow.Restart(false);
    ASSERT_EQ(flow.GetState(), TOnlineSignIn::kSigningIn);
    // Changed only after the restart has connected: an unreachable back end at that point would
    // fail at once with a different text.
    host.backEnd.reachable = c.reachable;
    // A single queued error is absorbed by the retry; a second one ends the flow as failed.
    for (int i = 0; i < c.failures; ++i) host.backEnd.failNext.push_back(plat::LobbyResult::kError);
    StepSignIn(flow, 40);
    EXPECT_EQ(flow.GetState(), c.state);
    EXPECT_EQ(flow.GetFailureText(), c.text);
    // A transient error keeps the player's online identity.
    EXPECT_EQ(host.stores[2], "kept");
    if (c.state == TOnlineSignIn::kFailed) {
      EXPECT_EQ(host.kit, nullptr);  // disconnected
    }
  }
}

TEST(OnlineSignInTest, ALoginThatGoesNowhereForgetsTheName) {
  SignInTestHost host;
  host.stores[2] = "vanished";  // no such account any more
  TOnlineSignIn flow(&host);
  flow.Restart(false);
  StepSignIn(flow, 40);
  ASSERT_EQ(flow.GetState(), TOnlineSignIn::kSignedIn);
  // The unknown login is replaced by a newly made name, which also overwrites the stores.
  EXPECT_NE(flow.GetUserName(), "vanished");
  EXPECT_EQ(host.stores[0], flow.GetUserName());
}

TEST(OnlineSignInTest, NoConnectionFailsWithTheProfileText) {
  SignInTestHost host;
  // Set before the restart, so the flow fails inside that call without a single step.
  host.backEnd.reachable = false;
  TOnlineSignIn flow(&host);
  flow.Restart(false);
  EXPECT_EQ(flow.GetState(), TOnlineSignIn::kFailed);
  EXPECT_EQ(flow.GetFailureText(), "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@NEED_ONLINE_PROFILE_PC");
}

TEST(OnlineSignInTest, NameAndTraceForms) {
  // Four fields in lower-case hex without leading zeros; bytes 6-7 (the third
  // 16-bit field) never appear.
  const uint8_t id[16] = {0x01, 0, 0, 0, 0x0a, 0, 0xEE, 0xEE, 0x02, 0, 0, 0, 0xff, 0, 0, 0x10};
  // Read low byte first, bytes 0-3 give 1, bytes 8-11 give 2, bytes 4-5 give a and bytes 12-15
  // give 100000ff, joined in that order.
  EXPECT_EQ(TOnlineSignIn::MakeLoginName(id), "12a100000ff");
  EXPECT_EQ(TOnlineSignIn::TraceField(1000, "me"), "SignIn.Field 1000 me");
  // Field 1000 is traced in clear, while the values of 1001 to 1005 are masked.
  for (uint32_t field = 1001; field <= 1005; ++field) EXPECT_EQ(TOnlineSignIn::TraceField(field, "x"), "SignIn.Field " + std::to_string(field) + " ***");
}

}  // namespace
