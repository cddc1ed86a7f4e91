/*
 * Drives the lobby's page flow against an in-memory back end and checks which page, rows, messages
 * and stored accounts or matches result. A test makes a kit, picks menu items or fills fields on
 * the current page, fires an action and lets the flow carry it out. In single-threaded kits the
 * test's own Step call does that work; in the others a worker does, and the test touches the flow
 * only while holding LobbyLock. Several kits on one back end stand for several players, who see
 * each other only through it. Selections and fields must be set before the action that uses them
 * is fired.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/CallLog.h"
#include "platform/LobbyBackEnd.h"
#include "platform/LobbyFlow.h"

namespace {

using namespace plat;

// Single-threaded by default, so nothing moves between two Step calls and page checks need neither
// a lock nor a wait. Passing false hands the work to a worker thread.
LobbySetup LobbyTestSetup(bool singleThreaded = true) {
  LobbySetup setup;
  setup.fields = LobbyGameFields();
  setup.singleThreaded = singleThreaded;
  return setup;
}

// Fires an action and steps (single-threaded) until the flow is idle again.
uint32_t FireAndSettle(LobbyKit& kit, uint32_t action) {
  LobbyFlow& flow = kit.Flow();
  // A refused action is reported but does not stop the helper, because gtest's fatal ASSERT macros
  // cannot be used in a function that returns a value. Callers compare the returned page to decide
  // whether to go on.
  EXPECT_TRUE(flow.FireAction(action)) << "action " << action << " on page " << flow.CurrentPage()->Id();
  EXPECT_TRUE(flow.IsBusy());
  // One step is enough for the action and the back-end call behind it, so the flow has to be idle
  // right after it.
  flow.Step();
  EXPECT_FALSE(flow.IsBusy());
  return flow.CurrentPage()->Id();
}

// Insists only on the name and password being accepted. The results of the other fields are
// ignored, which lets the same helper fill the login page and the account creation page.
void FillAccount(LobbyPage& page, const std::string& name, const std::string& password, const std::string& verify) {
  EXPECT_TRUE(page.SetField(kLobbyFieldUsername, name));
  EXPECT_TRUE(page.SetField(kLobbyFieldPassword, password));
  page.SetField(kLobbyFieldVerifyPassword, verify);
  page.SetField(kLobbyFieldEmail, "player@localhost");
  page.SetField(kLobbyFieldQuestion, "q?");
  page.SetField(kLobbyFieldAnswer, "a");
}

// Creates the account and signs in: Play Online, Create Account, Multiplayer.
void CreateAndSignIn(LobbyKit& kit, const std::string& name) {
  // A failed ASSERT here leaves this helper but not the test that called it, so later failures in
  // a test may stem from this sign-in.
  LobbyFlow& flow = kit.Flow();
  ASSERT_EQ(flow.CurrentPage()->Id(), kLobbyPagePlayOnline);
  ASSERT_TRUE(flow.CurrentPage()->SelectMenuItem(kLobbyItemCreateAccount));
  ASSERT_EQ(FireAndSettle(kit, kLobbySelect), kLobbyPageCreateAccount);
  FillAccount(*flow.CurrentPage(), name, "pw", "pw");
  ASSERT_EQ(FireAndSettle(kit, kLobbyCreate), kLobbyPageMultiplayer);
}

TEST(LobbyFlowTest, CreatesAccountThenSignsInAgainWithTheName) {
  LobbyBackEndMemory backEnd;
  auto kit = CreateLobbyKit(LobbyTestSetup(), backEnd);
  ASSERT_TRUE(kit);
  EXPECT_FALSE(kit->Flow().Step());  // no move yet
  CreateAndSignIn(*kit, "abc123");
  // Creating the account has signed the player in as well: the name is set and the multiplayer
  // page is reached without a separate login.
  EXPECT_EQ(kit->Binding().PlayerName(), "abc123");
  EXPECT_TRUE(backEnd.HasAccount("abc123"));

  // Logout, then the stored name's login.
  LobbyFlow& flow = kit->Flow();
  ASSERT_TRUE(flow.CurrentPage()->SelectMenuItem(kLobbyItemLogout));
  EXPECT_EQ(FireAndSettle(*kit, kLobbySelect), kLobbyPagePlayOnline);
  // Logging out forgets the player's name in the binding, but the account stays in the back end,
  // so the login below can succeed.
  EXPECT_EQ(kit->Binding().PlayerName(), "");
  ASSERT_TRUE(flow.CurrentPage()->SelectMenuItem(kLobbyItemLogin));
  EXPECT_EQ(FireAndSettle(*kit, kLobbySelect), kLobbyPageLogin);
  FillAccount(*flow.CurrentPage(), "abc123", "pw", "");
  EXPECT_EQ(FireAndSettle(*kit, kLobbyLogin), kLobbyPageMultiplayer);
}

TEST(LobbyFlowTest, LoginOutcomesLeadToTheirPages) {
  struct Case {
    const char* what;
    const char* name;
    const char* password;
    // kOk stands for "inject nothing" here, as the loop queues only other results.
    LobbyResult injected;
    bool reachable;
    uint32_t page;
  };
  const Case cases[] = {
      {"no such account: the login goes nowhere", "nobody", "pw", LobbyResult::kOk, true, kLobbyPageLoggingIn},
      {"wrong password", "known", "bad", LobbyResult::kOk, true, kLobbyPageError},
      {"transient back-end error", "known", "pw", LobbyResult::kError, true, kLobbyPageError},
      {"back end gone", "known", "pw", LobbyResult::kOk, false, kLobbyPageConnectionError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LobbyBackEndMemory backEnd;
    ASSERT_EQ(backEnd.CreateAccount("known", "pw", "e", "q", "a"), LobbyResult::kOk);
    auto kit = CreateLobbyKit(LobbyTestSetup(), backEnd);
    ASSERT_TRUE(kit);
    kit->Flow().CurrentPage()->SelectMenuItem(kLobbyItemLogin);
    ASSERT_EQ(FireAndSettle(*kit, kLobbySelect), kLobbyPageLogin);
    FillAccount(*kit->Flow().CurrentPage(), c.name, c.password, "");
    // Switched off only now, since a kit cannot be created while the back end is unreachable.
    backEnd.reachable = c.reachable;
    if (c.injected != LobbyResult::kOk) backEnd.failNext.push_back(c.injected);
    EXPECT_EQ(FireAndSettle(*kit, kLobbyLogin), c.page);
    // None of these outcomes may leave a player name behind, including the login that stays on the
    // "logging in" page.
    EXPECT_EQ(kit->Binding().PlayerName(), "");
    // Every error page leads back to Play Online.
    const uint32_t back = kit->Flow().CurrentPage()->HasAction(kLobbyBack) ? kLobbyBack : kLobbyOk;
    EXPECT_EQ(FireAndSettle(*kit, back), kLobbyPagePlayOnline);
  }
}

TEST(LobbyFlowTest, AccountCreationFailureAsksForAnotherName) {
  LobbyBackEndMemory backEnd;
  ASSERT_EQ(backEnd.CreateAccount("taken", "pw", "e", "q", "a"), LobbyResult::kOk);
  auto kit = CreateLobbyKit(LobbyTestSetup(), backEnd);
  LobbyFlow& flow = kit->Flow();
  flow.CurrentPage()->SelectMenuItem(kLobbyItemCreateAccount);
  FireAndSettle(*kit, kLobbySelect);
  FillAccount(*flow.CurrentPage(), "taken", "pw", "pw");
  EXPECT_EQ(FireAndSettle(*kit, kLobbyCreate), kLobbyPageAccountFailure);
  EXPECT_EQ(FireAndSettle(*kit, kLobbyChangeName), kLobbyPageCreateAccount);
  // The fields start empty again; passwords that differ are refused too.
  FillAccount(*flow.CurrentPage(), "fresh", "pw", "other");
  // Differing passwords lead to the same page as a taken name, so the back end is asked as well,
  // to show that no account was made.
  EXPECT_EQ(FireAndSettle(*kit, kLobbyCreate), kLobbyPageAccountFailure);
  EXPECT_FALSE(backEnd.HasAccount("fresh"));
}

TEST(LobbyFlowTest, RefusesWhatThePageDoesNotOffer) {
  LobbyBackEndMemory backEnd;
  auto kit = CreateLobbyKit(LobbyTestSetup(), backEnd);
  LobbyFlow& flow = kit->Flow();
  LobbyPage& page = *flow.CurrentPage();
  EXPECT_FALSE(flow.FireAction(kLobbyLogin));            // not on Play Online
  EXPECT_FALSE(page.SelectMenuItem(kLobbyItemLogout));   // not on Play Online
  EXPECT_FALSE(page.SelectRow(1));                       // no rows handed out
  // The limit is inclusive: kLobbyMaxText characters are accepted and one more is refused.
  EXPECT_TRUE(page.SetField(1000, std::string(kLobbyMaxText, 'x')));
  EXPECT_FALSE(page.SetField(1000, std::string(kLobbyMaxText + 1, 'x')));
  // Reading a cell or row that does not exist gives an empty string or a null pointer, so callers
  // can probe without checking RowCount first.
  EXPECT_EQ(page.Cell(0, 0), "");
  EXPECT_EQ(page.Row(0), nullptr);
  // One action at a time.
  page.SelectMenuItem(kLobbyItemLogin);
  EXPECT_TRUE(flow.FireAction(kLobbySelect));
  // The select is still pending because no step has run, so a second action is turned away and
  // does not replace it.
  EXPECT_FALSE(flow.FireAction(kLobbyBack));
  EXPECT_TRUE(flow.Step());
  EXPECT_EQ(flow.CurrentPage()->Id(), kLobbyPageLogin);
  // Step reports whether something moved: true for the pending select, false once there is nothing
  // left to do.
  EXPECT_FALSE(flow.Step());  // moved once
}

TEST(LobbyFlowTest, CreationNeedsABackEndAndAKnownFirstPage) {
  LobbyBackEndMemory backEnd;
  LobbySetup setup = LobbyTestSetup();
  // 1 is not the id of a known page, so creation yields null instead of a kit without a current
  // page.
  setup.firstPage = 1;
  EXPECT_EQ(CreateLobbyKit(setup, backEnd), nullptr);
  backEnd.reachable = false;
  EXPECT_EQ(CreateLobbyKit(LobbyTestSetup(), backEnd), nullptr);
}

TEST(LobbyFlowTest, HostedMatchIsFoundFilteredAndJoined) {
  LobbyBackEndMemory backEnd;
  LobbySetup hostSetup = LobbyTestSetup();
  // Supplies the host's session addresses. The guest's setup has none, so the addresses it shows
  // later can only have come from the match.
  hostSetup.stationUrls = [] { return std::vector<std::string>{"vt2://127.0.0.1:4000"}; };
  auto host = CreateLobbyKit(hostSetup, backEnd);
  auto guest = CreateLobbyKit(LobbyTestSetup(), backEnd);
  CreateAndSignIn(*host, "host");
  CreateAndSignIn(*guest, "guest");

  host->Flow().CurrentPage()->SelectMenuItem(kLobbyItemCreateMatch);
  ASSERT_EQ(FireAndSettle(*host, kLobbySelect), kLobbyPageCreateMatch);
  host->Flow().CurrentPage()->SetField(1020, "2");
  host->Flow().CurrentPage()->SetField(1107, "7");
  ASSERT_EQ(FireAndSettle(*host, kLobbyCreate), kLobbyPageCreatingGame);
  // Create only leads to the "creating" page. The match is stored when kLobbySuccess tells the
  // flow that the session is open, so nobody can find it earlier.
  EXPECT_TRUE(backEnd.FindMatches({}).empty()) << "registered only once the session is open";
  ASSERT_EQ(FireAndSettle(*host, kLobbySuccess), kLobbyPageWaitingForPlayers);
  const auto hostUrls = host->Binding().GetHostURLs();
  ASSERT_EQ(hostUrls, std::vector<std::string>{"vt2://127.0.0.1:4000"}) << "the session's station, not the back end";

  LobbyFlow& flow = guest->Flow();
  flow.CurrentPage()->SelectMenuItem(kLobbyItemBrowseMatches);
  ASSERT_EQ(FireAndSettle(*guest, kLobbySelect), kLobbyPageBrowseMatches);
  // A filter the match does not meet, then a wildcard.
  flow.CurrentPage()->SetField(1020, "3");
  ASSERT_EQ(FireAndSettle(*guest, kLobbyBrowse), kLobbyPageBrowseResult);
  EXPECT_EQ(flow.CurrentPage()->RowCount(), 0u);
  FireAndSettle(*guest, kLobbyCancel);
  flow.CurrentPage()->SetField(1020, "ANY");
  flow.CurrentPage()->SetField(1107, "7");
  ASSERT_EQ(FireAndSettle(*guest, kLobbyBrowse), kLobbyPageBrowseResult);
  ASSERT_EQ(flow.CurrentPage()->RowCount(), 1u);
  EXPECT_EQ(flow.CurrentPage()->Cell(0, 0), "host");
  // Kept for the second browse further down: the row's id stays the same for the same match, even
  // on a new result page.
  const uint32_t rowId = flow.CurrentPage()->Row(0)->id;
  EXPECT_FALSE(flow.CurrentPage()->SelectRow(rowId + 100));
  ASSERT_TRUE(flow.CurrentPage()->SelectRow(rowId));
  ASSERT_EQ(FireAndSettle(*guest, kLobbyJoin), kLobbyPageJoiningGame);
  EXPECT_EQ(guest->Binding().GetHostURLs(), hostUrls);
  ASSERT_EQ(FireAndSettle(*guest, kLobbySuccess), kLobbyPageWaitingForPlayers);
  // Cancelling in the waiting room takes a guest back to the multiplayer page, and the match
  // itself stays listed for others.
  ASSERT_EQ(FireAndSettle(*guest, kLobbyCancel), kLobbyPageMultiplayer) << "a guest leaves no match deleted";
  EXPECT_EQ(backEnd.FindMatches({}).size(), 1u);
  flow.CurrentPage()->SelectMenuItem(kLobbyItemBrowseMatches);
  FireAndSettle(*guest, kLobbySelect);
  ASSERT_EQ(FireAndSettle(*guest, kLobbyBrowse), kLobbyPageBrowseResult);
  ASSERT_TRUE(flow.CurrentPage()->SelectRow(rowId));
  ASSERT_EQ(FireAndSettle(*guest, kLobbyJoin), kLobbyPageJoiningGame);

  // A closed match is no longer offered.
  EXPECT_TRUE(host->Binding().CloseParticipation());
  EXPECT_FALSE(guest->Binding().OpenParticipation());  // not its match
  EXPECT_EQ(FireAndSettle(*guest, kLobbyError), kLobbyPageMultiplayer);
  flow.CurrentPage()->SelectMenuItem(kLobbyItemBrowseMatches);
  FireAndSettle(*guest, kLobbySelect);
  ASSERT_EQ(FireAndSettle(*guest, kLobbyBrowse), kLobbyPageBrowseResult);
  EXPECT_EQ(flow.CurrentPage()->RowCount(), 0u);

  EXPECT_TRUE(guest->Binding().ReportPlayTime(90));
  EXPECT_EQ(backEnd.reportedSeconds, 90u);
}

TEST(LobbyFlowTest, InvitationsNotifyAndFillABoundedTable) {
  LobbyBackEndMemory backEnd;
  auto kit = CreateLobbyKit(LobbyTestSetup(), backEnd);
  CreateAndSignIn(*kit, "me");
  LobbyFlow& flow = kit->Flow();
  uint32_t note = 0;
  EXPECT_FALSE(flow.PendingNotification(&note));
  // Six invitations more than the table has rows. The senders and match numbers are made up, as
  // listing an invitation needs neither a real account nor a real match.
  for (uint32_t i = 0; i < kLobbyMaxRows + 6; ++i) backEnd.Invite("friend" + std::to_string(i), "me", 100 + i);
  flow.Step();
  // Asking for the note does not use it up; RemoveNotification does. A single removal is enough
  // for the whole batch of invitations.
  ASSERT_TRUE(flow.PendingNotification(&note));
  EXPECT_EQ(note, kLobbyNoteInvitation);
  flow.RemoveNotification();
  EXPECT_FALSE(flow.PendingNotification(&note));

  flow.CurrentPage()->SelectMenuItem(kLobbyItemShowInvitations);
  ASSERT_EQ(FireAndSettle(*kit, kLobbySelect), kLobbyPageInvitations);
  ASSERT_EQ(flow.CurrentPage()->RowCount(), kLobbyMaxRows);
  // Row 0 is the first invitation sent, so a full table still begins with the oldest one.
  EXPECT_EQ(flow.CurrentPage()->Cell(0, 2), "friend0");
}

// The friends page lists every other account (online while signed in); a
// friend picked there and invited from the lobby finds the invitation on
// "Invitations" and takes the match's seat by accepting it.
TEST(LobbyFlowTest, FriendInvitedFromTheLobbyAcceptsTheInvitation) {
  LobbyBackEndMemory backEnd;
  LobbySetup hostSetup = LobbyTestSetup();
  hostSetup.stationUrls = [] { return std::vector<std::string>{"vt2://127.0.0.1:4000"}; };
  auto host = CreateLobbyKit(hostSetup, backEnd);
  auto guest = CreateLobbyKit(LobbyTestSetup(), backEnd);
  auto away = CreateLobbyKit(LobbyTestSetup(), backEnd);
  // Signed in and out again, so that the account exists but counts as offline in the friends list.
  CreateAndSignIn(*away, "away");
  away->Flow().CurrentPage()->SelectMenuItem(kLobbyItemLogout);
  ASSERT_EQ(FireAndSettle(*away, kLobbySelect), kLobbyPagePlayOnline);
  CreateAndSignIn(*host, "host");
  CreateAndSignIn(*guest, "guest");

  LobbyFlow& flow = host->Flow();
  flow.CurrentPage()->SelectMenuItem(kLobbyItemCreateMatch);
  ASSERT_EQ(FireAndSettle(*host, kLobbySelect), kLobbyPageCreateMatch);
  ASSERT_EQ(FireAndSettle(*host, kLobbyCreate), kLobbyPageCreatingGame);
  ASSERT_EQ(FireAndSettle(*host, kLobbySuccess), kLobbyPageWaitingForPlayers);
  const uint32_t match = backEnd.FindMatches({}).at(0).id;

  ASSERT_EQ(FireAndSettle(*host, kLobbyFriends), kLobbyPageFriends);
  LobbyPage& friends = *flow.CurrentPage();
  ASSERT_EQ(friends.RowCount(), 2u) << "everyone but the player";
  EXPECT_EQ(friends.Cell(0, 0), "away");
  // Bit 0 of a row's flags tells whether the friend is signed in: clear for "away", set for
  // "guest".
  EXPECT_EQ(friends.Row(0)->flags & 1, 0u);
  EXPECT_EQ(friends.Cell(1, 0), "guest");
  EXPECT_EQ(friends.Row(1)->flags & 1, 1u);
  EXPECT_EQ(FireAndSettle(*host, kLobbySelect), kLobbyPageFriends) << "no row chosen";
  ASSERT_TRUE(flow.CurrentPage()->SelectRow(flow.CurrentPage()->Row(1)->id));
  ASSERT_EQ(FireAndSettle(*host, kLobbySelect), kLobbyPagePlayerActions);
  ASSERT_TRUE(flow.CurrentPage()->SelectMenuItem(kLobbyItemInviteToGame));
  ASSERT_EQ(FireAndSettle(*host, kLobbySelect), kLobbyPageInviteToGame);
  // The friends pages were entered from the waiting room, and this action returns there without
  // leaving the match.
  ASSERT_EQ(FireAndSettle(*host, kLobbyBackToGame), kLobbyPageWaitingForPlayers);
  EXPECT_TRUE(backEnd.Invitations("away").empty());

  LobbyFlow& guestFlow = guest->Flow();
  // The step fetches what the back end holds for this player. Until then the guest's kit knows
  // nothing of the invitation.
  guestFlow.Step();
  uint32_t note = 0;
  ASSERT_TRUE(guestFlow.PendingNotification(&note));
  EXPECT_EQ(note, kLobbyNoteInvitation);
  guestFlow.CurrentPage()->SelectMenuItem(kLobbyItemShowInvitations);
  ASSERT_EQ(FireAndSettle(*guest, kLobbySelect), kLobbyPageInvitations);
  ASSERT_EQ(guestFlow.CurrentPage()->RowCount(), 1u);
  EXPECT_EQ(guestFlow.CurrentPage()->Cell(0, 2), "host");
  ASSERT_TRUE(guestFlow.CurrentPage()->SelectRow(guestFlow.CurrentPage()->Row(0)->id));
  ASSERT_EQ(FireAndSettle(*guest, kLobbyAccept), kLobbyPageJoiningGame);
  EXPECT_EQ(guest->Binding().GetHostURLs(), std::vector<std::string>{"vt2://127.0.0.1:4000"});
  // Accepting only brings the guest to the joining page with the host's addresses. This further
  // step adds it to the match's players.
  guestFlow.Step();
  EXPECT_EQ(backEnd.FindMatches({}).at(0).players, (std::vector<std::string>{"host", "guest"}));

  // The joined guest invites from its lobby into the same match.
  ASSERT_EQ(FireAndSettle(*guest, kLobbySuccess), kLobbyPageWaitingForPlayers);
  ASSERT_EQ(FireAndSettle(*guest, kLobbyFriends), kLobbyPageFriends);
  ASSERT_TRUE(guestFlow.CurrentPage()->SelectRow(guestFlow.CurrentPage()->Row(0)->id));  // away
  ASSERT_EQ(FireAndSettle(*guest, kLobbySelect), kLobbyPagePlayerActions);
  guestFlow.CurrentPage()->SelectMenuItem(kLobbyItemInviteToGame);
  ASSERT_EQ(FireAndSettle(*guest, kLobbySelect), kLobbyPageInviteToGame);
  // The invitation carries the host's match id with the guest's name as sender, so a player who
  // joined can invite into a match it did not create.
  EXPECT_EQ(backEnd.Invitations("away"), (std::vector<std::pair<uint32_t, std::string>>{{match, "guest"}}));
}

// Friends reached from the multiplayer page lead back there; with no match
// to invite into, the invitation fails on the error page and reaches nobody.
TEST(LobbyFlowTest, FriendsOutsideAMatchInviteNobody) {
  LobbyBackEndMemory backEnd;
  auto kit = CreateLobbyKit(LobbyTestSetup(), backEnd);
  auto other = CreateLobbyKit(LobbyTestSetup(), backEnd);
  CreateAndSignIn(*other, "other");
  CreateAndSignIn(*kit, "me");
  LobbyFlow& flow = kit->Flow();
  ASSERT_EQ(FireAndSettle(*kit, kLobbyFriends), kLobbyPageFriends);
  ASSERT_EQ(FireAndSettle(*kit, kLobbyBack), kLobbyPageMultiplayer);

  ASSERT_EQ(FireAndSettle(*kit, kLobbyFriends), kLobbyPageFriends);
  ASSERT_EQ(flow.CurrentPage()->RowCount(), 1u);
  // A refresh sees the friend leave.
  other->Flow().CurrentPage()->SelectMenuItem(kLobbyItemLogout);
  FireAndSettle(*other, kLobbySelect);
  // The friend has already logged out, yet the row still shows it online: the page keeps the list
  // it was built with until a refresh asks the back end again.
  EXPECT_EQ(flow.CurrentPage()->Row(0)->flags & 1, 1u);
  ASSERT_EQ(FireAndSettle(*kit, kLobbyRefresh), kLobbyPageFriends);
  EXPECT_EQ(flow.CurrentPage()->Row(0)->flags & 1, 0u);
  ASSERT_TRUE(flow.CurrentPage()->SelectRow(flow.CurrentPage()->Row(0)->id));
  ASSERT_EQ(FireAndSettle(*kit, kLobbySelect), kLobbyPagePlayerActions);
  // A menu item that belongs to another page is refused and leaves nothing chosen, so the select
  // that follows stays on this page.
  EXPECT_FALSE(flow.CurrentPage()->SelectMenuItem(kLobbyItemShowInvitations));
  EXPECT_EQ(FireAndSettle(*kit, kLobbySelect), kLobbyPagePlayerActions) << "no action chosen";
  flow.CurrentPage()->SelectMenuItem(kLobbyItemInviteToGame);
  EXPECT_EQ(FireAndSettle(*kit, kLobbySelect), kLobbyPageError);
  EXPECT_TRUE(backEnd.Invitations("other").empty());
  // For a signed-in player OK leads from the error page to the multiplayer page, whereas after the
  // failed logins above the way back was Play Online.
  EXPECT_EQ(FireAndSettle(*kit, kLobbyOk), kLobbyPageMultiplayer);
}

// An accepted invitation reaches "Joining Game" with the host's URLs and
// takes its seat at the next step; a join that fails on the back end leads
// to the error page with its reason's message id, none for other errors.
TEST(LobbyFlowTest, AnAcceptedInvitationsFailedSeatSaysWhy) {
  struct Case {
    const char* what;
    int meanwhile;  // 0 nothing, 1 the host closes the match, 2 deletes it, 3 a back-end error, 4 gone before Accept
    uint32_t page;
    // Message ids expected on the final page; an empty list means the page gives no reason.
    std::vector<uint32_t> messages;
  };
  const Case cases[] = {
      {"the seat is taken", 0, kLobbyPageJoiningGame, {}},
      {"the match filled", 1, kLobbyPageError, {kLobbyMessageMatchFull}},
      {"the match went", 2, kLobbyPageError, {kLobbyMessageMatchGone}},
      {"the back end failed", 3, kLobbyPageError, {}},
      {"gone before the Accept", 4, kLobbyPageError, {kLobbyMessageMatchGone}},
  };
  for (const Case& c : cases) {
    LobbyBackEndMemory backEnd;
    uint32_t match = 0;
    // Stored directly in the back end, as the host needs no kit of its own for this test.
    ASSERT_EQ(backEnd.CreateMatch("host", {}, {"vt2://127.0.0.1:4000"}, &match), LobbyResult::kOk);
    auto kit = CreateLobbyKit(LobbyTestSetup(), backEnd);
    CreateAndSignIn(*kit, "me");
    backEnd.Invite("host", "me", match);
    LobbyFlow& flow = kit->Flow();
    flow.CurrentPage()->SelectMenuItem(kLobbyItemShowInvitations);
    ASSERT_EQ(FireAndSettle(*kit, kLobbySelect), kLobbyPageInvitations);
    // Rows of the invitations page carry the match's id, so the id from CreateMatch selects the
    // row.
    ASSERT_TRUE(flow.CurrentPage()->SelectRow(match));
    if (c.meanwhile == 4) backEnd.DeleteMatch(match);
    // With the match already deleted, the Accept itself ends on the error page. In the other cases
    // it reaches the joining page, and trouble shows at the step after it.
    const uint32_t accepted = FireAndSettle(*kit, kLobbyAccept);
    if (c.meanwhile != 4) {
      ASSERT_EQ(accepted, kLobbyPageJoiningGame) << c.what;
      EXPECT_EQ(kit->Binding().GetHostURLs(), std::vector<std::string>{"vt2://127.0.0.1:4000"}) << c.what;
      // The host closing its match is reported to the guest with the same message as a full one.
      if (c.meanwhile == 1) backEnd.SetParticipation(match, false);
      if (c.meanwhile == 2) backEnd.DeleteMatch(match);
      // Queued only after the Accept has settled, so that the step below meets the error, not the
      // Accept.
      if (c.meanwhile == 3) backEnd.failNext.push_back(LobbyResult::kError);
      flow.Step();
    }
    EXPECT_FALSE(flow.IsBusy()) << c.what;
    EXPECT_EQ(flow.CurrentPage()->Id(), c.page) << c.what;
    EXPECT_EQ(flow.CurrentPage()->MessageIds(), c.messages) << c.what;
    // One more step must change nothing: a second attempt at the seat could turn a finished join
    // into an error or replace the page's message.
    flow.Step();
    EXPECT_EQ(flow.CurrentPage()->Id(), c.page) << c.what << ": the seat is taken once";
  }
}

TEST(LobbyFlowTest, WorkerThreadCompletesActionsUnderTheLock) {
  LobbyBackEndMemory backEnd;
  auto kit = CreateLobbyKit(LobbyTestSetup(false), backEnd);
  ASSERT_TRUE(kit);
  EXPECT_FALSE(kit->SingleThreaded());
  // Cleared after the kit exists, so the log positions compared at the end come from this test's
  // own action.
  CallLogClear();
  {
    LobbyLock hold(*kit);
    kit->Flow().CurrentPage()->SelectMenuItem(kLobbyItemLogin);
    ASSERT_TRUE(kit->Flow().FireAction(kLobbySelect));
    // The worker cannot get in while the lock is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Half of the proof: after 30 ms the action is still pending and the page unchanged, because
    // the worker has to take the same lock to move the flow.
    EXPECT_TRUE(kit->Flow().IsBusy());
    EXPECT_EQ(kit->Flow().CurrentPage()->Id(), kLobbyPagePlayOnline);
  }
  bool busy = true;
  // Waits up to 2500 rounds of 2 ms, about five seconds of sleep. The sleep comes before the lock
  // is taken, which leaves the worker room to get in.
  for (int i = 0; i < 2500 && busy; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    LobbyLock hold(*kit);
    busy = kit->Flow().IsBusy();
  }
  // Declared after the kit, so the lock is released before the kit is destroyed at the end of the
  // test.
  LobbyLock hold(*kit);
  EXPECT_FALSE(busy);
  EXPECT_EQ(kit->Flow().CurrentPage()->Id(), kLobbyPageLogin);
  // The worker has done the work already; here Step only tells the program's side that the page
  // has moved.
  EXPECT_TRUE(kit->Flow().Step());
  EXPECT_GE(CallLogFind("LobbyFlow.Fire 2000"), 0);
  // The page change must be logged after the action that caused it. A page entry that is absent
  // gives -1 and fails as well.
  EXPECT_GT(CallLogFind("LobbyFlow.Page 4002"), CallLogFind("LobbyFlow.Fire 2000"));
}

}  // namespace

namespace {

// A back end whose logins take their time.
struct SlowLobbyBackEnd : plat::LobbyBackEndMemory {
  // Sleeps a full second before passing the login on, which leaves a wide window in which the
  // worker is inside a back-end call.
  plat::LobbyResult Login(const std::string& name, const std::string& password) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return LobbyBackEndMemory::Login(name, password);
  }
};

TEST(LobbyFlowTest, SlowBackEndNeverHoldsTheLock) {
  // Declared before the kit and so destroyed after it, as the worker may still be inside Login
  // when the test's checks are done.
  SlowLobbyBackEnd backEnd;
  auto kit = plat::CreateLobbyKit(LobbyTestSetup(false), backEnd);
  {
    plat::LobbyLock hold(*kit);
    kit->Flow().CurrentPage()->SelectMenuItem(plat::kLobbyItemLogin);
    kit->Flow().FireAction(plat::kLobbySelect);
  }
  // The worker's move to the login page: half a minute at most, as a
  // loaded machine may hold the worker's thread back for seconds.
  const auto moving = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - moving < std::chrono::seconds(30)) {
    plat::LobbyLock hold(*kit);
    if (kit->Flow().CurrentPage()->Id() == plat::kLobbyPageLogin) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  {
    plat::LobbyLock hold(*kit);
    ASSERT_EQ(kit->Flow().CurrentPage()->Id(), plat::kLobbyPageLogin);
    // No name or password is filled in: only the length of the call matters, not its outcome.
    ASSERT_TRUE(kit->Flow().FireAction(plat::kLobbyLogin));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the worker is in the login now
  const auto before = std::chrono::steady_clock::now();
  {
    plat::LobbyLock hold(*kit);
    // The login is still running, so the flow is busy and no name is set, yet both can be read
    // right away.
    EXPECT_TRUE(kit->Flow().IsBusy());
    EXPECT_EQ(kit->Binding().PlayerName(), "");
  }
  // If the worker held the lock during the login, the wait here would be about 950 ms, the second
  // less the 50 ms already slept. The limit of 500 ms lies well between that and an immediate
  // entry.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
}

}  // namespace
