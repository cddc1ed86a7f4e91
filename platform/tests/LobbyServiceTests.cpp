/*
 * Tests the lobby at three levels: the message bytes and list helpers alone, AnswerLobbyRequest
 * against an in-memory back end, and remote clients and kits talking to a LobbyService over local
 * connections. In the tests that need a running service, a LobbyServiceRunner answers on its own
 * thread while the test thread acts as the clients. Kits are driven by hand: choose an item or
 * fill fields, fire an action, call Step, then read the current page. Accounts, matches and
 * invitations live in the service and are shared by its connections, so each such test starts its
 * own service.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/LobbyFlow.h"
#include "platform/LobbyService.h"
#include "platform/LobbyWire.h"

namespace {

using namespace plat;

TEST(LobbyWireTest, MessageRoundTripsAndPinsItsBytes) {
  const LobbyMessage message{3, {0x01020304u}, {"ab"}};
  const std::vector<uint8_t> bytes = EncodeLobbyMessage(message);
  // Values are little-endian: op 3 in one byte, a two-byte number count 1, 0x01020304 as 4, 3, 2,
  // 1, a two-byte text count 1, then the text length 2 and its bytes. Spelling them out catches a
  // change made to encoder and decoder alike, which a round trip would pass.
  const std::vector<uint8_t> expected = {3, 1, 0, 4, 3, 2, 1, 1, 0, 2, 0, 'a', 'b'};
  EXPECT_EQ(bytes, expected);
  LobbyMessage read;
  ASSERT_TRUE(DecodeLobbyMessage(bytes.data(), bytes.size(), &read));
  EXPECT_EQ(read.op, 3);
  EXPECT_EQ(read.numbers, message.numbers);
  EXPECT_EQ(read.texts, message.texts);
}

TEST(LobbyWireTest, RefusesMalformedMessages) {
  const std::vector<uint8_t> good = EncodeLobbyMessage({3, {7}, {"ab"}});
  LobbyMessage read;
  // The good message has 13 bytes, so the cuts run from 0 to 12; each count and length has to be
  // checked against the bytes still left.
  for (size_t cut = 0; cut < good.size(); ++cut) EXPECT_FALSE(DecodeLobbyMessage(good.data(), cut, &read)) << cut;
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  EXPECT_FALSE(DecodeLobbyMessage(trailing.data(), trailing.size(), &read));
  // A text longer than the bound, and too many numbers.
  std::vector<uint8_t> longText = {1, 0, 0, 1, 0, 1, 1};
  // The header announces one text of length 0x0101, which is 257, and all 257 bytes follow, so the
  // refusal comes from the text bound and not from a short buffer.
  longText.resize(longText.size() + 257, 'x');
  EXPECT_FALSE(DecodeLobbyMessage(longText.data(), longText.size(), &read));
  // The count bytes 0x01, 0x08 read as 0x0801, that is 2049 numbers, with none of them present.
  const std::vector<uint8_t> manyNumbers = {1, 0x01, 0x08};
  EXPECT_FALSE(DecodeLobbyMessage(manyNumbers.data(), manyNumbers.size(), &read));
  // Writing never exceeds the bounds either.
  const std::vector<uint8_t> clipped = EncodeLobbyMessage({1, {}, {std::string(300, 'y')}});
  // The encoder shortens the 300 characters instead of failing, so the decoder accepts its output.
  ASSERT_TRUE(DecodeLobbyMessage(clipped.data(), clipped.size(), &read));
  EXPECT_EQ(read.texts[0].size(), kLobbyMaxText);
}

TEST(LobbyWireTest, MatchListsAreBoundedAndCounted) {
  LobbyMatch match;
  match.id = 9;
  match.name = "host";
  match.fields = {{1020, "2"}};
  match.hostUrls = {"udp://127.0.0.1:1"};
  match.players = {"host"};
  LobbyMessage message;
  // The writer drops the five surplus rows and stores the reduced count as the first number.
  PutLobbyMatches(std::vector<LobbyMatch>(kLobbyMaxRows + 5, match), &message);
  std::vector<LobbyMatch> read;
  ASSERT_TRUE(GetLobbyMatches(message, 0, 0, &read));
  ASSERT_EQ(read.size(), kLobbyMaxRows);
  EXPECT_EQ(read[3].fields.at(1020), "2");
  EXPECT_EQ(read[3].hostUrls, match.hostUrls);
  // A count that overruns the lists, and one past the row bound.
  message.numbers[0] = kLobbyMaxRows + 1;
  EXPECT_FALSE(GetLobbyMatches(message, 0, 0, &read));
  // The row count is put back to a valid value first, so the next refusal can only come from the
  // field count.
  message.numbers[0] = kLobbyMaxRows;
  message.numbers[3] = 1000;  // field count of the first match
  EXPECT_FALSE(GetLobbyMatches(message, 0, 0, &read));
}

TEST(LobbyWireTest, ServiceRefusesIdsItDidNotHandOut) {
  LobbyBackEndMemory backEnd;
  // The first number of an answer is its result code; at(0) throws if an answer carries none,
  // which fails the test.
  auto resultOf = [&](LobbyMessage request) { return AnswerLobbyRequest(backEnd, request).numbers.at(0); };
  const uint32_t refused = static_cast<uint32_t>(LobbyResult::kRefused);
  // Joining an unknown match reports kMatchGone, while deleting it or inviting to it is plainly
  // refused.
  EXPECT_EQ(resultOf({static_cast<uint8_t>(LobbyOp::kJoinMatch), {77}, {"p"}}), static_cast<uint32_t>(LobbyResult::kMatchGone));
  EXPECT_EQ(resultOf({static_cast<uint8_t>(LobbyOp::kDeleteMatch), {77}, {}}), refused);
  EXPECT_EQ(resultOf({static_cast<uint8_t>(LobbyOp::kInvite), {77}, {"a", "b"}}), refused);
  EXPECT_TRUE(backEnd.Invitations("b").empty());
  EXPECT_EQ(resultOf({200, {}, {}}), refused);
  EXPECT_EQ(resultOf({static_cast<uint8_t>(LobbyOp::kCreateMatch), {1, 2, 3}, {"host"}}), refused);  // values missing
}

TEST(LobbyWireTest, FriendsRequestsAndListsAreChecked) {
  LobbyBackEndMemory backEnd;
  backEnd.CreateAccount("a", "pw", "e", "q", "x");
  backEnd.CreateAccount("b", "pw", "e", "q", "x");
  backEnd.Login("b", "pw");
  uint32_t match = 0;
  backEnd.CreateMatch("a", {}, {}, &match);
  const uint8_t friendsOp = static_cast<uint8_t>(LobbyOp::kFriends);
  const uint8_t inviteOp = static_cast<uint8_t>(LobbyOp::kInvite);
  const uint32_t ok = 0, refused = static_cast<uint32_t>(LobbyResult::kRefused);
  struct Case {
    LobbyMessage request;
    uint32_t result;
  };
  // A friends request takes no numbers and exactly one name. An invitation takes the match id, the
  // inviter and an invited name that has an account. Just the last case passes, so b ends with a
  // single invitation.
  const Case cases[] = {
      {{friendsOp, {}, {}}, refused},
      {{friendsOp, {}, {"a", "b"}}, refused},
      {{friendsOp, {1}, {"a"}}, refused},
      {{inviteOp, {match}, {"a", "nobody"}}, refused},
      {{inviteOp, {match}, {"a"}}, refused},
      {{inviteOp, {match}, {"a", "b"}}, ok},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AnswerLobbyRequest(backEnd, c.request).numbers.at(0), c.result) << c.request.texts.size();
  EXPECT_EQ(backEnd.Invitations("b").size(), 1u);

  // The answer round-trips the wire and reads back: b online, a not.
  const LobbyMessage reply = AnswerLobbyRequest(backEnd, {friendsOp, {}, {"c"}});
  const std::vector<uint8_t> bytes = EncodeLobbyMessage(reply);
  LobbyMessage read;
  ASSERT_TRUE(DecodeLobbyMessage(bytes.data(), bytes.size(), &read));
  std::vector<LobbyFriend> friends;
  // Number 0 is the result code, so the online flags start at offset 1 and the names at text 0;
  // flag and name pair up by position. The asker "c" has no account, and both existing accounts
  // are listed for it.
  ASSERT_TRUE(GetLobbyFriends(read, 1, 0, &friends));
  ASSERT_EQ(friends.size(), 2u);
  EXPECT_EQ(friends[0].name, "a");
  EXPECT_FALSE(friends[0].online);
  EXPECT_EQ(friends[1].name, "b");
  EXPECT_TRUE(friends[1].online);

  // Lists that do not read: counts that differ, an empty name, offsets past
  // the lists, more rows than the bound.
  const LobbyMessage bad[] = {
      {friendsOp, {0, 1, 1}, {"a"}},
      {friendsOp, {0, 1}, {"a", "b"}},
      {friendsOp, {0, 1}, {""}},
      {friendsOp, {}, {}},
      {friendsOp, std::vector<uint32_t>(kLobbyMaxRows + 2, 1), std::vector<std::string>(kLobbyMaxRows + 1, "f")},
  };
  for (const LobbyMessage& message : bad) {
    // The list is refilled before each case, so a failed read that cleared or partly filled it
    // would show in the size check.
    friends = {{"kept", true}};
    EXPECT_FALSE(GetLobbyFriends(message, 1, 0, &friends)) << message.numbers.size() << " " << message.texts.size();
    EXPECT_EQ(friends.size(), 1u) << "left as it was";
  }
  // Writing keeps to the bound.
  LobbyMessage many;
  PutLobbyFriends(std::vector<LobbyFriend>(kLobbyMaxRows + 3, {"f", true}), &many);
  ASSERT_TRUE(GetLobbyFriends(many, 0, 0, &friends));
  EXPECT_EQ(friends.size(), kLobbyMaxRows);
}

// A service on a free localhost port, served on a thread of its own.
struct LobbyServiceRunner {
  LobbyService service{0};
  std::atomic<bool> stop{false};
  std::thread thread;
  LobbyServiceRunner() {
    // The thread starts in the constructor body, when service and stop are already initialized,
    // because it uses both at once.
    thread = std::thread([this] {
      while (!stop) service.Serve(5);
    });
  }
  ~LobbyServiceRunner() {
    // The flag goes up before the join, or the loop would not end. The join has to finish before
    // the members are destroyed: the thread still uses the service, and destroying a joinable
    // std::thread terminates the program.
    stop = true;
    thread.join();
  }
};

TEST(LobbyServiceTest, KitSignsInAndHostsOverTheService) {
  LobbyServiceRunner runner;
  ASSERT_TRUE(runner.service.Listening());
  // Port 0 was asked for, so the real port has to be read back from the service. The test makes no
  // Connect call; the remote connects when it is first needed.
  LobbyBackEndRemote remote("127.0.0.1", runner.service.Port());
  LobbySetup setup;
  setup.fields = LobbyGameFields();
  setup.singleThreaded = true;
  auto kit = CreateLobbyKit(setup, remote);
  ASSERT_TRUE(kit);
  LobbyFlow& flow = kit->Flow();
  // One Step after the action must be enough to reach the next page, whose id is returned. The
  // checks are EXPECT because ASSERT cannot be used in a lambda that returns a value.
  auto settle = [&](uint32_t action) {
    EXPECT_TRUE(flow.FireAction(action));
    flow.Step();
    return flow.CurrentPage()->Id();
  };
  flow.CurrentPage()->SelectMenuItem(kLobbyItemCreateAccount);
  ASSERT_EQ(settle(kLobbySelect), kLobbyPageCreateAccount);
  // The field ids are consecutive from username to answer. Everything but the username gets the
  // same text, so fields that have to agree with each other do.
  for (uint32_t field = kLobbyFieldUsername; field <= kLobbyFieldAnswer; ++field)
    flow.CurrentPage()->SetField(field, field == kLobbyFieldUsername ? "net1" : "same");
  ASSERT_EQ(settle(kLobbyCreate), kLobbyPageMultiplayer);
  flow.CurrentPage()->SelectMenuItem(kLobbyItemCreateMatch);
  ASSERT_EQ(settle(kLobbySelect), kLobbyPageCreateMatch);
  flow.CurrentPage()->SetField(1020, "4");
  ASSERT_EQ(settle(kLobbyCreate), kLobbyPageCreatingGame);
  ASSERT_EQ(settle(kLobbySuccess), kLobbyPageWaitingForPlayers);

  LobbyBackEndRemote other("127.0.0.1", runner.service.Port());
  ASSERT_EQ(other.CreateAccount("x", "p", "e", "q", "a"), LobbyResult::kOk);
  ASSERT_EQ(other.Login("x", "p"), LobbyResult::kOk);
  // The search value equals the one typed into field 1020 on the host's page, which shows that the
  // kit sent its page fields to the service.
  const auto found = other.FindMatches({{1020, "4"}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "net1");
  // Just one match exists, so the next id is sure to be unknown.
  EXPECT_EQ(other.JoinMatch(found[0].id + 1, "x", nullptr), LobbyResult::kMatchGone) << "the reason crosses the wire";
  // Closing participation hides the match from searches but keeps it in the service: joining it
  // now reports kMatchFull, not kMatchGone.
  EXPECT_TRUE(kit->Binding().CloseParticipation());
  EXPECT_TRUE(other.FindMatches({}).empty());
  EXPECT_EQ(other.JoinMatch(found[0].id, "x", nullptr), LobbyResult::kMatchFull);
}

// Two programs' kits over the service: the host sees the guest among its
// friends, online, and one that went away signed in as offline; its
// invitation reaches the guest, who joins the match by accepting it.
TEST(LobbyServiceTest, InvitationCrossesTheServiceAndIsAccepted) {
  LobbyServiceRunner runner;
  ASSERT_TRUE(runner.service.Listening());
  auto signIn = [&](LobbyKit& kit, const std::string& name) {
    LobbyFlow& flow = kit.Flow();
    flow.CurrentPage()->SelectMenuItem(kLobbyItemCreateAccount);
    ASSERT_TRUE(flow.FireAction(kLobbySelect));
    flow.Step();
    for (uint32_t field = kLobbyFieldUsername; field <= kLobbyFieldAnswer; ++field)
      flow.CurrentPage()->SetField(field, field == kLobbyFieldUsername ? name : "same");
    ASSERT_TRUE(flow.FireAction(kLobbyCreate));
    flow.Step();
    ASSERT_EQ(flow.CurrentPage()->Id(), kLobbyPageMultiplayer) << name;
  };
  auto settle = [](LobbyKit& kit, uint32_t action) {
    EXPECT_TRUE(kit.Flow().FireAction(action)) << action;
    kit.Flow().Step();
    return kit.Flow().CurrentPage()->Id();
  };
  LobbySetup setup;
  setup.fields = LobbyGameFields();
  setup.singleThreaded = true;
  LobbyBackEndRemote hostRemote("127.0.0.1", runner.service.Port());
  LobbyBackEndRemote guestRemote("127.0.0.1", runner.service.Port());
  auto host = CreateLobbyKit(setup, hostRemote);
  auto guest = CreateLobbyKit(setup, guestRemote);
  ASSERT_TRUE(host && guest);
  signIn(*host, "net1");
  signIn(*guest, "net2");
  {
    // Signed in, then gone without signing out.
    LobbyBackEndRemote remote("127.0.0.1", runner.service.Port());
    // The kit is declared after its remote and so is destroyed before it. Both go at the end of
    // this block, and losing the connection is what makes the service count "gone" as offline.
    auto kit = CreateLobbyKit(setup, remote);
    ASSERT_TRUE(kit);
    signIn(*kit, "gone");
  }
  host->Flow().CurrentPage()->SelectMenuItem(kLobbyItemCreateMatch);
  ASSERT_EQ(settle(*host, kLobbySelect), kLobbyPageCreateMatch);
  ASSERT_EQ(settle(*host, kLobbyCreate), kLobbyPageCreatingGame);
  ASSERT_EQ(settle(*host, kLobbySuccess), kLobbyPageWaitingForPlayers);

  ASSERT_EQ(settle(*host, kLobbyFriends), kLobbyPageFriends);
  LobbyPage* page = host->Flow().CurrentPage();
  // The host itself is not listed. "gone" signed up last yet comes first, so rows do not follow
  // the order of sign-up.
  ASSERT_EQ(page->RowCount(), 2u);
  EXPECT_EQ(page->Cell(0, 0), "gone");
  EXPECT_EQ(page->Row(0)->flags & 1, 0u) << "a client that went away is offline";
  EXPECT_EQ(page->Cell(1, 0), "net2");
  EXPECT_EQ(page->Row(1)->flags & 1, 1u);
  // Rows are selected by their id, not by their index.
  page->SelectRow(page->Row(1)->id);
  ASSERT_EQ(settle(*host, kLobbySelect), kLobbyPagePlayerActions);
  host->Flow().CurrentPage()->SelectMenuItem(kLobbyItemInviteToGame);
  ASSERT_EQ(settle(*host, kLobbySelect), kLobbyPageInviteToGame);
  ASSERT_EQ(settle(*host, kLobbyBackToGame), kLobbyPageWaitingForPlayers);

  // The guest learns of the invitation during a Step; before that it has no reason to show a
  // notification.
  guest->Flow().Step();
  uint32_t note = 0;
  ASSERT_TRUE(guest->Flow().PendingNotification(&note));
  EXPECT_EQ(note, kLobbyNoteInvitation);
  guest->Flow().CurrentPage()->SelectMenuItem(kLobbyItemShowInvitations);
  ASSERT_EQ(settle(*guest, kLobbySelect), kLobbyPageInvitations);
  page = guest->Flow().CurrentPage();
  ASSERT_EQ(page->RowCount(), 1u);
  EXPECT_EQ(page->Cell(0, 2), "net1");
  page->SelectRow(page->Row(0)->id);
  ASSERT_EQ(settle(*guest, kLobbyAccept), kLobbyPageJoiningGame);
  // Accepting hands the guest the host's addresses from the match, which its game needs to
  // connect.
  EXPECT_EQ(guest->Binding().GetHostURLs(), host->Binding().GetHostURLs());
  guest->Flow().Step();
  EXPECT_EQ(guest->Flow().CurrentPage()->Id(), kLobbyPageJoiningGame) << "the seat is taken";
  // The service is asked directly, since the page alone would not prove that the join was recorded
  // there.
  const auto found = guestRemote.FindMatches({});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].players, (std::vector<std::string>{"net1", "net2"}));
}

// A connection acts and reads only in the name it signed in as: another
// player's name is refused, and that player stays as it was.
TEST(LobbyServiceTest, AConnectionActsOnlyForTheAccountItSignedInAs) {
  LobbyServiceRunner runner;
  ASSERT_TRUE(runner.service.Listening());
  LobbyBackEndRemote a("127.0.0.1", runner.service.Port());
  LobbyBackEndRemote b("127.0.0.1", runner.service.Port());
  ASSERT_EQ(a.CreateAccount("a", "p", "e", "q", "x"), LobbyResult::kOk);
  ASSERT_EQ(b.CreateAccount("b", "p", "e", "q", "x"), LobbyResult::kOk);
  uint32_t matchId = 0;
  // Creating an account does not sign the connection in; Login does that.
  EXPECT_EQ(a.CreateMatch("a", {}, {"url"}, &matchId), LobbyResult::kRefused) << "not signed in yet";
  ASSERT_EQ(a.Login("a", "p"), LobbyResult::kOk);
  ASSERT_EQ(b.Login("b", "p"), LobbyResult::kOk);
  EXPECT_EQ(a.CreateMatch("b", {}, {"url"}, &matchId), LobbyResult::kRefused);
  ASSERT_EQ(a.CreateMatch("a", {}, {"url"}, &matchId), LobbyResult::kOk);
  EXPECT_EQ(b.JoinMatch(matchId, "a", nullptr), LobbyResult::kRefused);
  EXPECT_EQ(b.Invite("a", "b", matchId), LobbyResult::kRefused);
  EXPECT_TRUE(b.Invitations("b").empty());
  ASSERT_EQ(a.Invite("a", "b", matchId), LobbyResult::kOk);
  EXPECT_TRUE(a.Invitations("b").empty()) << "another player's invitations are not read";
  EXPECT_EQ(a.Friends("b").size(), 0u);
  // This must have no effect: b's online flag is read just below through a's own friends list.
  a.Logout("b");
  const auto friends = a.Friends("a");
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_TRUE(friends[0].online) << "b is still signed in";
  // Only the invitation that a sent under its own name arrived; the forged one from b left nothing
  // behind.
  const auto mine = b.Invitations("b");
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].second, "a");
  EXPECT_EQ(b.JoinMatch(matchId, "b", nullptr), LobbyResult::kOk);
}

TEST(LobbyServiceTest, NoServiceIsUnreachable) {
  uint16_t port = 0;
  {
    // The probe is destroyed before the remote is made, which frees a port number that was valid a
    // moment ago.
    LobbyService probe(0);  // a free port, nobody serves once the probe is gone
    port = probe.Port();
  }
  ASSERT_NE(port, 0);
  LobbyBackEndRemote remote("127.0.0.1", port, 200);
  EXPECT_FALSE(remote.Connect());
  EXPECT_EQ(remote.Login("a", "b"), LobbyResult::kUnreachable);
  LobbySetup setup;
  // A kit is not created at all when its back end cannot be reached, so callers have to check for
  // null.
  EXPECT_EQ(CreateLobbyKit(setup, remote), nullptr);
}

}  // namespace
