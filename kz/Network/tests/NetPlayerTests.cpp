/*
 * Drives one station's players with a settable clock and a fake link in place of the network.
 * Commands are submitted to a player, gathered in its queue, moved into a message and filed as
 * frames by tick number, from which the tests take them again. Offline a built message is filed at
 * once; online it goes to the command sync and has to be read back from there. The remaining tests
 * cover ping quality, the records given to the game, the binding and leaving of local players, and
 * the host's answers to join requests. They share the fixture's thread, player store and
 * notification log, so earlier steps of a test affect later ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Storage/EByteOrder.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetMessage.h"
#include "kz/Network/tests/NetTestThread.h"
#include "platform/Network/NetworkKitMemory.h"
#include "testsupport/DebugCapture.h"

namespace {

using namespace nettest;

// A player link that records the calls made through it.
class FakeLink : public IKZNetPlayerLink {
 public:
  void GetName(TEString& out) override { out = name.c_str(); }
  int32_t GetClientId() override { return clientId; }
  void SetClientId(int32_t id) override { clientId = id; }
  void SetPlayer(TKZNetPlayer* p) override { player = p; }
  // Keeps the name alone; the identity and the host flag are dropped.
  void SetInformation(const TEString& n, const uint8_t*, bool) override { calls.push_back("info " + std::string(n.CStr())); }
  bool Publish() override { return published = true; }
  bool IsPublished() override { return published; }
  void Refresh(uint32_t clock) override {
    calls.push_back("refresh");
    refreshClocks.push_back(clock);
  }
  void Delete() override { calls.push_back("delete"); }
  void ProcessClientId(uint8_t id, plat::NetCallContext* c) override { Call("client id " + std::to_string(id), c); }
  void IndicateReady(plat::NetCallContext* c) override { Call("ready", c); }
  void BeginLoading(plat::NetCallContext* c) override { Call("begin loading", c); }
  // The text comes with a length and is copied by it, so it needs no closing zero.
  void ChatMessage(const uint8_t* text, int32_t length, plat::NetCallContext* c) override {
    Call("chat " + std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length)), c);
  }
  void NotifyLeaving(plat::NetCallContext* c) override { Call("leaving", c); }
  void ShowOutOfSync(TEObject*, plat::NetCallContext* c) override { Call("out of sync", c); }
  void PingRequest(int64_t, plat::NetCallContext* c) override { Call("ping", c); }

  // The end point of the calls that carry a context. The link owns the context it is given, so the
  // flags are copied before it is deleted. A null context is recorded as 0.
  void Call(const std::string& what, plat::NetCallContext* context) {
    calls.push_back(what);
    contextFlags.push_back(context ? context->flags : 0);
    plat::DeleteNetCallContext(context);
  }
  std::string name = "Remote";
  int32_t clientId = -1;
  bool published = false;
  // A plain pointer to the player that was attached, not owned by the link.
  TKZNetPlayer* player = nullptr;
  std::vector<std::string> calls;
  // Filled by Call alone, while refresh, delete and info add to calls without adding here. The two
  // lists therefore share their indices just as long as none of those three has been recorded.
  std::vector<uint32_t> contextFlags;
  std::vector<uint32_t> refreshClocks;
};

// T needs a default constructor and a member named value. The reference returned owns the new
// command.
template <class T>
TERef Make(int32_t value) {
  TERef made;
  made.Adopt(new T);
  made.As<T>()->value = value;
  return made;
}

// WireCommand keeps its content in number and not in value, so Make cannot build it.
TERef Wire(int32_t number) {
  TERef made;
  made.Adopt(new WireCommand);
  made.As<WireCommand>()->number = number;
  return made;
}

// "class:value" of every command of a list.
std::vector<std::string> Describe(const TKZClientCommandList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEObject* item = list.GetItem(i);
    // The casts are tried in turn and the first match decides the text. A command of another class
    // appears under its class name and an empty entry as "null", so an unexpected item shows in
    // the comparison.
    if (auto* s = dynamic_cast<StateCommand*>(item)) out.push_back("state:" + std::to_string(s->value));
    else if (auto* k = dynamic_cast<KindCommand*>(item)) out.push_back("kind:" + std::to_string(k->value));
    else if (auto* w = dynamic_cast<WireCommand*>(item)) out.push_back("wire:" + std::to_string(w->number));
    else if (auto* l = dynamic_cast<LocalCommand*>(item)) out.push_back("local:" + std::to_string(l->value));
    else out.push_back(item ? item->GetClassName() : "null");
  }
  return out;
}

class NetPlayerTest : public NetLocalPlayerTest {
 protected:
  // S_OK is expected for a command that is not queued as well: an unchanged state counts as
  // accepted.
  void Submit(const TERef& command) {
    EXPECT_EQ(S_OK, Players().SubmitClientCommand(player_, static_cast<TKZClientCommand*>(command.Get())));
  }
  // The commands of the player's frame for the tick, taken out.
  std::vector<std::string> TakeFrame(int32_t tick, TKZNetPlayer* player = nullptr) {
    TKZClientCommandList commands;
    // A frame that does not exist fails here, while a frame without commands passes and gives an
    // empty list. Passing no player means the fixture's local one.
    EXPECT_TRUE((player ? player : player_)->TakeFrame(tick, &commands, nullptr)) << tick;
    return Describe(commands);
  }
};

using Strings = std::vector<std::string>;

TEST_F(NetPlayerTest, TheCollectorQueuesCommandsByTheirFlagBits) {
  Submit(Make<StateCommand>(1));
  Submit(Wire(1));
  Submit(Make<StateCommand>(1));  // unchanged state: not queued again
  Submit(Make<KindCommand>(1));
  Submit(Wire(2));                // queued: every instance, in order
  Submit(Make<KindCommand>(2));   // replaces the queued one of its kind
  Submit(Make<StateCommand>(2));  // changed state: replaces the queued one
  Submit(Make<LocalCommand>(9));  // local only
  // The queue grows to state:1, wire:1, kind:1, wire:2. Then kind:2 and state:2 each take the
  // place of the entry they replace, not a new one at the end, which leaves four entries. The
  // local command is kept apart and is not counted.
  EXPECT_EQ(4, player_->GetQueuedCommandCount());

  TERef held;
  held.Adopt(new TKZNetCommandMessage);
  auto* message = held.As<TKZNetCommandMessage>();
  // Filling the message empties the queue into it, so these commands cannot be sent a second time
  // by the next message.
  player_->FillMessage(message);
  EXPECT_EQ(TKZNetCommandMessage::kHasCommands, message->flags);
  EXPECT_EQ((Strings{"state:2", "wire:1", "kind:2", "wire:2"}), Describe(message->commands))
      << "the local-only command never enters a message";
  EXPECT_EQ(4, player_->GetCommandsSent());

  // Offline the message is filed at once: the local-only command joins its
  // own player's frame.
  player_->ReceiveCommandMessage(message);
  EXPECT_EQ((Strings{"state:2", "wire:1", "kind:2", "wire:2", "local:9"}), TakeFrame(0));

  // The last state of its kind is remembered across frames.
  Submit(Make<StateCommand>(2));
  Submit(Make<LocalCommand>(10));
  // The message above was filled by hand and did not advance the tick number, so this build uses
  // tick 0 again. That works because frame 0 has been taken already. The unchanged state:2 was not
  // queued, which leaves local:10 for tick 0 and state:3 for tick 1.
  Players().BuildAndSendMessages(true);
  Submit(Make<StateCommand>(3));
  Players().BuildAndSendMessages(true);
  EXPECT_EQ(2, Players().GetNextTickNumber());
  EXPECT_EQ((Strings{"local:10"}), TakeFrame(0)) << "a message without commands still carries the local ones";
  EXPECT_EQ((Strings{"state:3"}), TakeFrame(1));
  EXPECT_EQ(0, player_->GetFrameCount());
}

TEST_F(NetPlayerTest, AMessageCarriesAtMost63CommandsAndTheRestWaitInOrder) {
  // One command more than a message holds: 0 to 62 go out with the first build and 63 with the
  // second.
  for (int32_t i = 0; i < 64; ++i) Submit(Wire(i));
  Players().BuildAndSendMessages(true);
  Players().BuildAndSendMessages(true);
  Strings first;
  for (int32_t i = 0; i < 63; ++i) first.push_back("wire:" + std::to_string(i));
  EXPECT_EQ(first, TakeFrame(0));
  EXPECT_EQ((Strings{"wire:63"}), TakeFrame(1));

  // What was taken travels: the message encodes.
  for (int32_t i = 0; i < 64; ++i) Submit(Wire(i));
  TERef held;
  held.Adopt(new TKZNetCommandMessage);
  auto* message = held.As<TKZNetCommandMessage>();
  player_->FillMessage(message);
  TKZNetBitBuffer buffer;
  // A message filled to its limit of 63 must still encode. If the limit in the collector were
  // raised beyond what the encoder takes, this check would fail.
  EXPECT_EQ(S_OK, message->WriteToBitBuffer(&buffer));
}

TEST_F(NetPlayerTest, OnlineAMessageCoversTwoTicksAndTheHostSeedsBoth) {
  FakeCommandSync sync;
  player_->SetCommandSync(&sync);
  ASSERT_TRUE(System().GoOnline(true));
  Players().SetNextTickNumber(10);
  clock_.now = 0x30000;  // low 16 bits 0: the seed becomes 5
  Submit(Wire(7));
  Players().BuildAndSendMessages(true);
  // Starting at 10, the message covers ticks 10 and 11, so the next number is 10 + 2 = 12.
  EXPECT_EQ(12, Players().GetNextTickNumber());
  ASSERT_EQ(1u, sync.published.size());
  auto* sent = sync.published[0].As<TKZNetCommandMessage>();
  EXPECT_EQ(10, sent->tickNumber);
  EXPECT_EQ(TKZNetCommandMessage::kHasCommands | TKZNetCommandMessage::kHasSeed | TKZNetCommandMessage::kHasDuration,
            sent->flags);
  EXPECT_EQ(5, sent->seed);
  // No tick has been measured yet, so the estimate is the default duration.
  EXPECT_EQ(TKZNetTickTiming::kDefaultTickDuration, sent->durationEstimate);
  EXPECT_EQ(0, player_->GetFrameCount()) << "online the message comes back through the command sync";

  // Read back from the command sync: frames 10 and 11, each seeded.
  player_->SetLinkHandle(1);
  sync.incoming.push_back(sync.published[0]);
  Players().ReceiveNewestMessages();
  // The last applied number is the message's own number and not the last tick it covers. The next
  // message, number 12, is still above it.
  EXPECT_EQ(10, Players().GetLastAppliedNumber());
  EXPECT_EQ(2, player_->GetFrameCount());
  EXPECT_EQ(2, Queue().GetSeedCount());
  // A message not above the last applied number is ignored.
  sync.incoming.push_back(sync.published[0]);
  Players().ReceiveNewestMessages();
  EXPECT_EQ(2, player_->GetFrameCount());
  EXPECT_EQ((Strings{"wire:7"}), TakeFrame(10));
  // The commands run in the first of the two ticks. Frame 11 exists all the same, so the second
  // tick can be taken without waiting for another message.
  EXPECT_EQ(Strings{}, TakeFrame(11));

}

TEST_F(NetPlayerTest, ConnectionQualityIsTheWorseOfRoundTripAndLoss) {
  struct Case {
    int32_t sent, replies, grade;
  };
  // Grades run from 2 for good to 0 for bad. Of 21 pings, 19 replies give 2, 18 give 1 and 17 give
  // 0. A single ping without a reply is still 2, as its reply may be on the way, but three without
  // a reply give 0.
  for (const Case& c : {Case{0, 0, 2}, Case{1, 0, 2}, Case{21, 18, 1}, Case{21, 17, 0}, Case{21, 19, 2},
                        Case{21, 21, 2}, Case{3, 0, 0}})
    EXPECT_EQ(c.grade, TKZNetPlayer::LossGrade(c.sent, c.replies)) << c.sent << "/" << c.replies;
  // Both limits belong to the better grade: 160000 microseconds is still 2 and 300000 is still 1.
  for (auto [roundTrip, grade] : {std::pair{160000u, 2}, {160001u, 1}, {300000u, 1}, {300001u, 0}})
    EXPECT_EQ(grade, TKZNetPlayer::RoundTripGrade(roundTrip)) << roundTrip;

  EXPECT_EQ(2, player_->GetConnectionQuality()) << "offline";
  // Online, while the link is active: a ping every 400 ms and the quality
  // stored.
  FakeLink link;
  player_->AttachLink(&link);
  ASSERT_TRUE(System().GoOnline(false));
  // The pass that removes lost players also sends the pings and stores the quality, so it is
  // called here for that effect.
  Players().RemoveLostPlayers(clock_.now);
  EXPECT_EQ(0, player_->GetPingsSent()) << "no pings while the link is not active";
  player_->SetLinkActive(true);
  // Ten steps of 100000 microseconds make one second, which holds two full intervals of 400 ms.
  for (int32_t i = 0; i < 10; ++i) {
    clock_.now += 100000;
    Players().RemoveLostPlayers(clock_.now);
  }
  EXPECT_EQ(2, player_->GetPingsSent()) << "one ping per 400 ms";
  EXPECT_EQ((Strings{"ping", "ping"}), link.calls);
  EXPECT_EQ(0x100Eu, link.contextFlags.back()) << "pings go with a, b and c clear";
  EXPECT_EQ(0, Store().GetInt(TKZPropertyStore::KeyOf("ConnectionQuality"))) << "2 pings, no reply";

  player_->SetPingCounts(21, 18);
  // The reply brings the count to 19 of 21, which is loss grade 2, while 170000 lies above 160000
  // and is round trip grade 1. The worse of the two, 1, is stored.
  player_->AddReply(170000);  // 19 replies; a fair round trip
  Players().RemoveLostPlayers(clock_.now);
  EXPECT_EQ(1, Store().GetInt(TKZPropertyStore::KeyOf("ConnectionQuality")));
}

TEST_F(NetPlayerTest, RecordsForTheGameCutTheirTexts) {
  // A chat line from a sender with a 20-character name.
  player_->SetName("ABCDEFGHIJKLMNOPQRST");
  player_->ShowChat(std::string(300, 'x').c_str());
  ASSERT_EQ(1u, notes_.received.size());
  const std::string& chat = notes_.received[0];
  ASSERT_EQ(3u + kChatRecordSize, chat.size());
  EXPECT_EQ("24:", chat.substr(0, 3));
  // The name field of a chat record holds 16 characters and a zero, so the 20-character name loses
  // its last four. The text follows 17 bytes into the record and is cut to 256 characters and a
  // zero.
  EXPECT_EQ(std::string("ABCDEFGHIJKLMNOP") + '\0', chat.substr(3, 17));
  EXPECT_EQ(std::string(256, 'x') + '\0', chat.substr(3 + 17));

  // The session players array and the loading record of two players.
  FakeLink link;
  TKZNetPlayer* remote = Players().CreateRemotePlayer(&link);
  ASSERT_NE(nullptr, remote);
  remote->SetIdentity(0x11223344);
  Players().AssignClientIds();
  uint8_t records[4 * kSessionPlayerRecordSize];
  ASSERT_EQ(2 * kSessionPlayerRecordSize, Players().WriteSessionPlayers(records, sizeof records));
  // A session record has room for the whole 20-character name, unlike the chat record. The
  // comparison of 21 bytes includes the closing zero.
  EXPECT_EQ(0, std::memcmp(records, "ABCDEFGHIJKLMNOPQRST\0", 21));
  // The remote player is the second record. Its identity lies 36 bytes in, low byte first, and the
  // four bytes after it are zero.
  EXPECT_EQ(0x11223344u, LoadLE32(records + kSessionPlayerRecordSize + 36));
  for (int32_t at = 40; at < 44; ++at) EXPECT_EQ(0, records[kSessionPlayerRecordSize + at]) << at;
  // Space for one record and three bytes yields one record. The return value is the size written,
  // so a caller can divide it by the record size to get the count.
  EXPECT_EQ(kSessionPlayerRecordSize, Players().WriteSessionPlayers(records, kSessionPlayerRecordSize + 3))
      << "only whole records";

  uint8_t loading[kLoadingRecordSize];
  // Filled with a value other than zero, so that the zero checks below prove the writer clears the
  // unused parts itself.
  std::memset(loading, 0xAA, sizeof loading);
  Players().WriteLoadingRecord(loading);
  EXPECT_EQ(2u, LoadLE32(loading));
  // After the count come four numbers of four bytes each, at offsets 4 to 16. The four names start
  // at 20 and stand 32 bytes apart: 20, 52, 84 and 116. With two players the last two names are
  // empty.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(i, LoadLE32(loading + 4 + 4 * i));
  EXPECT_EQ(std::string("ABCDEFGHIJKLMNOPQRST"), reinterpret_cast<const char*>(loading + 20));
  EXPECT_EQ(std::string("Remote"), reinterpret_cast<const char*>(loading + 52));
  EXPECT_EQ(0, loading[84]);
  EXPECT_EQ(0, loading[116]);
  EXPECT_EQ(0, loading[kLoadingRecordSize - 1]);
}

TEST_F(NetPlayerTest, ClientsBindLocalPlayersAndLeaveThem) {
  testsupport::DebugCapture log;
  TKZClient* first = client_.As<TKZClient>();
  // Binding a client a second time returns the player it has, and takes no further slot.
  EXPECT_EQ(player_, BindLocal(first)) << "bound to the client already";
  TERef second, third;
  second.Adopt(new TKZClient);
  third.Adopt(new TKZClient);
  TKZNetLocalPlayer* other = BindLocal(second.As<TKZClient>());
  ASSERT_NE(nullptr, other);
  EXPECT_NE(player_, other);
  EXPECT_EQ(other, Players().GetSessionPlayer(1)) << "local slot 1 is session slot 1";
  EXPECT_TRUE(log.Contains(kDebugInfo, "Created local player"));
  EXPECT_EQ(nullptr, BindLocal(third.As<TKZClient>()));
  EXPECT_TRUE(log.Contains(kDebugError, "both local slots are taken"));

  // Client ids given to the players reach their clients.
  Players().AssignClientIds();
  EXPECT_EQ(0, first->GetLocalPlayerIndex());
  EXPECT_EQ(1, second.As<TKZClient>()->GetLocalPlayerIndex());
  // The thread holds a single local client id. With two local players it ends up as 1, the id of
  // the second.
  EXPECT_EQ(1, thread_.GetLocalClientId());
  EXPECT_TRUE(Players().SetFirstPlayerName("Vorthane", 8));
  TEString name;
  EXPECT_TRUE(Players().GetFirstPlayerName(name));
  EXPECT_STREQ("Vorthane", name.CStr());

  // The second client leaves: its player is gone at the next pass, and its
  // handle no longer takes commands.
  Players().LeavePlayer(second.As<TKZClient>(), 1);
  // Leaving happens in two steps. The player is first marked as not present, and its slots are
  // cleared in the next pass. Between the two the pointer can still be used, but commands for it
  // return E_FAIL.
  EXPECT_FALSE(other->IsPresent());
  EXPECT_EQ(E_FAIL, Players().SubmitClientCommand(other, static_cast<TKZClientCommand*>(Wire(1).Get())));
  Players().RemoveLostPlayers(clock_.now);
  EXPECT_EQ(nullptr, Players().GetSessionPlayer(1));
  EXPECT_EQ(nullptr, Players().GetLocalPlayer(1));
  EXPECT_EQ(1, Players().CountSessionPlayers());
  // The same client was refused above while both slots were taken, so this shows that the pass
  // gave the slot back.
  EXPECT_NE(nullptr, BindLocal(third.As<TKZClient>())) << "the slot is free again";
}

TEST_F(NetPlayerTest, PlayersFollowTheirLinksAndStartLoading) {
  FakeLink link;
  link.clientId = 1;
  link.name = "Mira";
  TKZNetPlayer* remote = Players().CreateRemotePlayer(&link);
  ASSERT_NE(nullptr, remote);
  EXPECT_EQ(remote, link.player);
  // The remote player takes its id and name from the link when it is created, so the link must
  // have both by then.
  EXPECT_EQ(1, remote->GetClientId());
  EXPECT_STREQ("Mira", remote->GetName().CStr());

  // A local player without an id gives its id to the link.
  FakeLink own;
  player_->SetClientId(0);
  player_->AttachLink(&own);
  // The fake link starts at -1, so 0 can have come from nowhere but the player. For the remote
  // player above the id went the other way.
  EXPECT_EQ(0, own.clientId);

  // Online, ids and readiness go to the other stations; unchanged readiness
  // does not.
  ASSERT_TRUE(System().GoOnline(true));
  player_->AssignClientId(0);
  player_->SetReadiness(TKZNetPlayer::kPrepared);
  player_->SetReadiness(TKZNetPlayer::kPrepared);
  // The exact list also shows that setting the id before going online sent nothing, and that two
  // equal readiness values made one call.
  EXPECT_EQ((Strings{"client id 0", "ready"}), own.calls);
  // The two flag words differ in 0x2000 alone, which is set for readiness and clear for the client
  // id.
  EXPECT_EQ(0x1026u, own.contextFlags[0]);
  EXPECT_EQ(0x3026u, own.contextFlags[1]);

  // The host's begin-loading call: notification 14 with the loading record,
  // then "LoadingGame".
  player_->BeginLoading();
  ASSERT_EQ(1, notes_.Count(kNetNotifyLoadMatch));
  // The notification is there at once, but the change of state needs a pass of the thread.
  Pump(1, 1000);
  EXPECT_TRUE(InState("LoadingGame"));

  // A lost player forgets its id and frames.
  remote->MarkLost();
  EXPECT_EQ(-1, remote->GetClientId());
  EXPECT_FALSE(remote->IsPresent());
  EXPECT_EQ(nullptr, Players().FindByClientId(1));
}

}  // namespace

namespace {

using namespace nettest;

// Republishing stamps the refresh with the kit's session clock.
TEST_F(NetPlayerTest, PublishingRefreshesWithTheSessionClock) {
  ScriptedKit kit;
  kit.sessionTimeMs = 1234;
  ASSERT_TRUE(System().GoOnline(true));
  FakeLink own;
  player_->SetClientId(0);
  player_->AttachLink(&own);
  Players().PublishLocalPlayers();
  // Exactly one refresh is expected, so publishing must not refresh the same link twice.
  ASSERT_EQ(1u, own.refreshClocks.size());
  EXPECT_EQ(1234u, own.refreshClocks[0]);
  // The link is a local of this test, while the player belongs to the fixture and lives on, so the
  // player must let go of it first.
  player_->AttachLink(nullptr);
}

}  // namespace

namespace {

using namespace nettest;

// The context points to the test's own time variable, which has to outlive the kit that reads it.
int64_t ReadJoinClock(void* context) { return *static_cast<int64_t*>(context); }

// The host's join handler on the in-memory kit: a second station joins, a
// third finds the session full, and any is refused while the match aborts.
TEST_F(NetPlayerTest, JoinRequestsBeyondTwoPlayersOrWhileAbortingAreRefused) {
  int64_t now = 1000000;
  plat::NetMemoryKit kit(&ReadJoinClock, &now);
  plat::SetNetKit(&kit);
  // Takes the kit out again on each way out of the test, including an early return from a failed
  // ASSERT. It is declared after the kit and so destroyed before it, which keeps the global
  // pointer from outliving the kit.
  struct Uninstall {
    ~Uninstall() { plat::SetNetKit(nullptr); }
  } uninstall;
  ASSERT_TRUE(System().GoOnline(true));
  ASSERT_TRUE(kit.CreateSession(System().GetInstance(), "Match"));
  const std::string url = kit.GetSessionUrl(System().GetInstance());
  plat::NetKitInstance* second = plat::CreateNetKitInstance();
  plat::NetKitInstance* third = plat::CreateNetKitInstance();
  testsupport::DebugCapture log;
  EXPECT_TRUE(kit.JoinSession(second, url.c_str()));

  // Joining the kit's session does not make a player by itself. Creating the remote player by hand
  // gives the session its second player, and the handler then finds it full for the third station.
  FakeLink link;
  link.clientId = 1;
  TKZNetPlayer* remote = Players().CreateRemotePlayer(&link);
  ASSERT_NE(nullptr, remote);
  EXPECT_FALSE(kit.JoinSession(third, url.c_str()));
  EXPECT_EQ(0x8006000Cu, kit.GetLastJoinRefusal());
  bool full = false;
  for (const std::string& m : log.Messages()) full = full || m.find("Join request DENIED: Session is full.") != std::string::npos;
  EXPECT_TRUE(full);

  // The session is still full here, so both grounds for refusal hold, and the log must name the
  // abort.
  System().SetDisconnecting(true);
  EXPECT_FALSE(kit.JoinSession(third, url.c_str()));
  bool aborting = false;
  for (const std::string& m : log.Messages())
    aborting = aborting || m.find("Join request DENIED: Game is aborting the match.") != std::string::npos;
  EXPECT_TRUE(aborting);
  System().SetDisconnecting(false);

  // The player gives up the local link before going offline, and the two extra instances are
  // deleted while the kit that knows them is still installed.
  remote->MarkLost();
  remote->AttachLink(nullptr);
  System().GoOffline();
  plat::DeleteNetKitInstance(second);
  plat::DeleteNetKitInstance(third);
}

}  // namespace
