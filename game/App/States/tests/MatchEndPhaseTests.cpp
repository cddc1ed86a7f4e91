// How the play state ends a match on the network notifications of a lost
// connection (3, 23) and of the other player leaving (13).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/System/EBaseLibrary.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/PlayState.h"
#include "game/Settings/Campaign/Game.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"

namespace {

constexpr const char* kConnectionLost = "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@CONNECTION_LOST_PC";
constexpr const char* kOtherPlayerLeft = "SYSTEM_RPK@MP_ERROR_MESSAGES@OTHER_PLAYER_LEFT";

class MatchEndPhases : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    TCampaignSettings::Get().Clear();
    game_ = std::make_unique<TGameSS>();
    game_->BuildGameStates();
    TMatchRecord::Get().Reset();
    SetAbortGameMessage("");
  }
  void TearDown() override {
    TPlayStateMachine& machine = game_->GetPlayState()->GetMachine();
    if (machine.GetCurrentState()) machine.GetCurrentState()->Exit(kKZNoStateId);
    machine.ClearStates();
    TMatchRecord::Get().Reset();
    SetAbortGameMessage("");
    game_.reset();
    ShutdownBaseLibrary();
  }
  static std::string AbortText() {
    TEString text;
    GetEnginePropertyStore()->GetString(TKZPropertyStore::KeyOf("AbortGameMessage"), text);
    return text.CStr();
  }
  std::string Pending() {
    TKZBaseState* pending = game_->GetPlayState()->GetMachine().GetPendingState();
    return pending ? static_cast<TPlayState*>(pending)->GetName() : "";
  }
  std::unique_ptr<TGameSS> game_;
};

TEST_F(MatchEndPhases, ALostConnectionEndsAnActiveMatchOnly) {
  for (const int32_t message : {3, 23}) {
    SCOPED_TRACE(message);
    TPlayGS* play = game_->GetPlayState();
    TMatchRecord& match = TMatchRecord::Get();
    match.Reset();
    SetAbortGameMessage("");
    // Not in a match: answered, nothing else.
    const int32_t before = play->GetPhase();
    EXPECT_TRUE(play->HandleMessage(message, nullptr, 0));
    EXPECT_EQ(before, play->GetPhase());
    EXPECT_FALSE(match.hasResult);
    EXPECT_EQ("", AbortText());

    match.active = true;
    match.mode = 2;
    EXPECT_TRUE(play->HandleMessage(message, nullptr, 0));
    EXPECT_EQ(TPlayGS::kConnectionLost, play->GetPhase());
    EXPECT_TRUE(match.hasResult);
    EXPECT_EQ(0, match.result) << "offline and not split: no winner";
    EXPECT_EQ(kConnectionLost, AbortText());
    EXPECT_EQ("PillageResults", Pending());
    play->GetMachine().ClearStates();
  }
}

TEST_F(MatchEndPhases, TheOtherPlayerLeavingEndsThePlayOrMarksTheMatch) {
  TPlayGS* play = game_->GetPlayState();
  TMatchRecord& match = TMatchRecord::Get();
  // No play state yet: the match is marked and ends once play begins.
  const uint8_t player[4] = {1, 0, 0, 0};
  EXPECT_TRUE(play->HandleMessage(13, player, 4));
  EXPECT_EQ(TPlayGS::kMatchEnding, play->GetPhase());
  EXPECT_TRUE(match.peerLeft);
  EXPECT_FALSE(match.hasResult);
  EXPECT_EQ(kOtherPlayerLeft, AbortText());

  // During play: the match ends through EndMatch with the leaving player's
  // value as its reason (not the connection-lost one).
  match.Reset();
  SetAbortGameMessage("");
  TPlayStateMachine& machine = play->GetMachine();
  machine.ChangeState("Default");
  machine.Update();
  ASSERT_NE(nullptr, play->GetCurrentPlayState());
  EXPECT_TRUE(play->HandleMessage(13, player, 4));
  EXPECT_EQ(TPlayGS::kMatchEnding, play->GetPhase());
  EXPECT_TRUE(match.hasResult);
  EXPECT_FALSE(match.peerLeft);
  EXPECT_EQ(kOtherPlayerLeft, AbortText());
  EXPECT_EQ("Exit", Pending()) << "no results screen outside an active match";
}

}  // namespace

namespace {

// In a network game the play state polls the kit's connection status each
// update: a change to 4004 ends the match as a lost connection; 4005 is
// ignored, and an unchanged status is not acted on twice.
TEST_F(MatchEndPhases, ALostPeerLinkTheKitReportsEndsTheMatch) {
  TPlayGS* play = game_->GetPlayState();
  game_->GetMachine().ChangeState("Play");
  game_->GetMachine().Update();
  ASSERT_TRUE(game_->IsCurrentGameState("Play"));
  TMatchRecord& match = TMatchRecord::Get();
  match.active = true;
  match.mode = 2;
  TKZNetworkControlThread& thread = GetNetworkControlThread();
  SetNetworkGameFlags(true, false);
  thread.SetConnectionStatus(4005);
  play->OnUpdate(0);
  EXPECT_NE(TPlayGS::kConnectionLost, play->GetPhase());
  EXPECT_EQ("", AbortText());
  thread.SetConnectionStatus(4004);
  play->OnUpdate(0);
  EXPECT_EQ(TPlayGS::kConnectionLost, play->GetPhase());
  EXPECT_EQ(kConnectionLost, AbortText());
  EXPECT_EQ("PillageResults", Pending());
  thread.SetConnectionStatus(0);
  SetNetworkGameFlags(false, false);
}

// A results screen entered during a session waits for its connection to end:
// the kit's 4004, or going offline.
TEST_F(MatchEndPhases, AResultsScreenWaitsForTheSessionsConnectionToEnd) {
  TPlayGS* play = game_->GetPlayState();
  TPlayStateMachine& machine = play->GetMachine();
  TMatchRecord::Get().mode = 3;
  TKZNetworkControlThread& thread = GetNetworkControlThread();
  for (const bool byStatus : {true, false}) {
    SCOPED_TRACE(byStatus);
    SetNetworkGameFlags(true, false);
    machine.ChangeState("DominateResults");
    machine.Update();
    auto* results = static_cast<TMultiplayerMatchScoreState*>(play->GetCurrentPlayState());
    ASSERT_NE(nullptr, results);
    results->OnUpdate(0);
    EXPECT_FALSE(results->IsConnectionDone());
    if (byStatus)
      thread.SetConnectionStatus(4004);
    else
      SetNetworkGameFlags(false, false);
    results->OnUpdate(0);
    EXPECT_TRUE(results->IsConnectionDone());
    thread.SetConnectionStatus(0);
    SetNetworkGameFlags(false, false);
    machine.GetCurrentState()->Exit(kKZNoStateId);
    machine.ClearStates();
  }
  // Outside a session there is no connection to wait for.
  machine.ChangeState("DominateResults");
  machine.Update();
  EXPECT_TRUE(static_cast<TMultiplayerMatchScoreState*>(play->GetCurrentPlayState())->IsConnectionDone());
}

}  // namespace
