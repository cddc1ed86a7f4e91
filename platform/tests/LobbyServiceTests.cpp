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
  for (size_t cut = 0; cut < good.size(); ++cut) EXPECT_FALSE(DecodeLobbyMessage(good.data(), cut, &read)) << cut;
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  EXPECT_FALSE(DecodeLobbyMessage(trailing.data(), trailing.size(), &read));
  // A text longer than the bound, and too many numbers.
  std::vector<uint8_t> longText = {1, 0, 0, 1, 0, 1, 1};
  longText.resize(longText.size() + 257, 'x');
  EXPECT_FALSE(DecodeLobbyMessage(longText.data(), longText.size(), &read));
  const std::vector<uint8_t> manyNumbers = {1, 0x01, 0x08};
  EXPECT_FALSE(DecodeLobbyMessage(manyNumbers.data(), manyNumbers.size(), &read));
  // Writing never exceeds the bounds either.
  const std::vector<uint8_t> clipped = EncodeLobbyMessage({1, {}, {std::string(300, 'y')}});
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
  PutLobbyMatches(std::vector<LobbyMatch>(kLobbyMaxRows + 5, match), &message);
  std::vector<LobbyMatch> read;
  ASSERT_TRUE(GetLobbyMatches(message, 0, 0, &read));
  ASSERT_EQ(read.size(), kLobbyMaxRows);
  EXPECT_EQ(read[3].fields.at(1020), "2");
  EXPECT_EQ(read[3].hostUrls, match.hostUrls);
  // A count that overruns the lists, and one past the row bound.
  message.numbers[0] = kLobbyMaxRows + 1;
  EXPECT_FALSE(GetLobbyMatches(message, 0, 0, &read));
  message.numbers[0] = kLobbyMaxRows;
  message.numbers[3] = 1000;  // field count of the first match
  EXPECT_FALSE(GetLobbyMatches(message, 0, 0, &read));
}

TEST(LobbyWireTest, ServiceRefusesIdsItDidNotHandOut) {
  LobbyBackEndMemory backEnd;
  auto resultOf = [&](LobbyMessage request) { return AnswerLobbyRequest(backEnd, request).numbers.at(0); };
  const uint32_t refused = static_cast<uint32_t>(LobbyResult::kRefused);
  EXPECT_EQ(resultOf({static_cast<uint8_t>(LobbyOp::kJoinMatch), {77}, {"p"}}), static_cast<uint32_t>(LobbyResult::kMatchGone));
  EXPECT_EQ(resultOf({static_cast<uint8_t>(LobbyOp::kDeleteMatch), {77}, {}}), refused);
  EXPECT_EQ(resultOf({static_cast<uint8_t>(LobbyOp::kInvite), {77}, {"a", "b"}}), refused);
  EXPECT_TRUE(backEnd.Invitations("b").empty());
  EXPECT_EQ(resultOf({200, {}, {}}), refused);
  EXPECT_EQ(resultOf({static_cast<uint8_t>(LobbyOp::kCreateMatch), {1, 2, 3}, {"host"}}), refused);  // values missing
}

// A service on a free localhost port, served on a thread of its own.
struct LobbyServiceRunner {
  LobbyService service{0};
  std::atomic<bool> stop{false};
  std::thread thread;
  LobbyServiceRunner() {
    thread = std::thread([this] {
      while (!stop) service.Serve(5);
    });
  }
  ~LobbyServiceRunner() {
    stop = true;
    thread.join();
  }
};

TEST(LobbyServiceTest, KitSignsInAndHostsOverTheService) {
  LobbyServiceRunner runner;
  ASSERT_TRUE(runner.service.Listening());
  LobbyBackEndRemote remote("127.0.0.1", runner.service.Port());
  LobbySetup setup;
  setup.fields = LobbyGameFields();
  setup.singleThreaded = true;
  auto kit = CreateLobbyKit(setup, remote);
  ASSERT_TRUE(kit);
  LobbyFlow& flow = kit->Flow();
  auto settle = [&](uint32_t action) {
    EXPECT_TRUE(flow.FireAction(action));
    flow.Step();
    return flow.CurrentPage()->Id();
  };
  flow.CurrentPage()->SelectMenuItem(kLobbyItemCreateAccount);
  ASSERT_EQ(settle(kLobbySelect), kLobbyPageCreateAccount);
  for (uint32_t field = kLobbyFieldUsername; field <= kLobbyFieldAnswer; ++field)
    flow.CurrentPage()->SetField(field, field == kLobbyFieldUsername ? "net1" : "same");
  ASSERT_EQ(settle(kLobbyCreate), kLobbyPageMultiplayer);
  flow.CurrentPage()->SelectMenuItem(kLobbyItemCreateMatch);
  ASSERT_EQ(settle(kLobbySelect), kLobbyPageCreateMatch);
  flow.CurrentPage()->SetField(1020, "4");
  ASSERT_EQ(settle(kLobbyCreate), kLobbyPageCreatingGame);
  ASSERT_EQ(settle(kLobbySuccess), kLobbyPageWaitingForPlayers);

  LobbyBackEndRemote other("127.0.0.1", runner.service.Port());
  const auto found = other.FindMatches({{1020, "4"}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "net1");
  EXPECT_EQ(other.JoinMatch(found[0].id + 1, "x", nullptr), LobbyResult::kMatchGone) << "the reason crosses the wire";
  EXPECT_TRUE(kit->Binding().CloseParticipation());
  EXPECT_TRUE(other.FindMatches({}).empty());
  EXPECT_EQ(other.JoinMatch(found[0].id, "x", nullptr), LobbyResult::kMatchFull);
}

TEST(LobbyServiceTest, NoServiceIsUnreachable) {
  uint16_t port = 0;
  {
    LobbyService probe(0);  // a free port, nobody serves once the probe is gone
    port = probe.Port();
  }
  ASSERT_NE(port, 0);
  LobbyBackEndRemote remote("127.0.0.1", port, 200);
  EXPECT_FALSE(remote.Connect());
  EXPECT_EQ(remote.Login("a", "b"), LobbyResult::kUnreachable);
  LobbySetup setup;
  EXPECT_EQ(CreateLobbyKit(setup, remote), nullptr);
}

}  // namespace
