/*
 * Runs the player link between two connected stations, a host named Ann and a guest named Bob, and
 * checks what arrives on the far side. The first tests need no session: they turn player
 * information into dataset bytes and back. The others make a call on one station's copy of a link,
 * pump so that the call travels and is handled, and then read the other station's player, property
 * store, notifications and debug log. The pump has to stand between call and check, because the
 * receiving station does its work there. Who makes a call matters as much as its arguments, since
 * several calls are refused from the wrong station.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/Storage/EByteOrder.h"
#include "kz/Network/KZNetPlayerLink.h"
#include "kz/Network/KZNetTickQueue.h"
#include "kz/Network/KZNetTools.h"
#include "kz/Network/tests/NetStationPair.h"

namespace {

using namespace nettest;

// The bytes are copied out because the buffer ends with this function. Its size is taken after the
// write, when the stream has filled it.
std::vector<uint8_t> DatasetBytes(TKZNetPlayerLink& link) {
  plat::NetByteBuffer buffer(64);
  plat::NetByteStream stream(&buffer);
  EXPECT_TRUE(link.WriteDataset(stream));
  return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
}

TEST(NetPlayerInfo, TheHostAnnPublishesItsFixedBytes) {
  TKZNetPlayerLink link;
  const uint8_t identity[4] = {0, 0, 0, 0};
  link.SetInformation(TEString("Ann"), identity, true);
  // Read in order: 01 is the host flag, 04 00 the name length with the low byte first and the
  // closing zero counted, then "Ann" and its zero, 04 00 the identity length, and four identity
  // bytes. That is 1 + 2 + 4 + 2 + 4 = 13 bytes. A change to this layout changes what stations
  // exchange.
  const std::vector<uint8_t> expected = {0x01, 0x04, 0x00, 0x41, 0x6E, 0x6E, 0x00,
                                         0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(expected, DatasetBytes(link));
  // A fresh link has no name and no identity bytes.
  TKZNetPlayerLink fresh;
  // Empty fields still write their two-byte lengths, so the shortest dataset is 1 + 2 + 2 = 5
  // bytes.
  EXPECT_EQ((std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00}), DatasetBytes(fresh));
}

TEST(NetPlayerInfo, MalformedAndTruncatedDatasetsAreRefusedAndNamesAreBounded) {
  const std::vector<uint8_t> good = {0x01, 0x04, 0x00, 0x41, 0x6E, 0x6E, 0x00, 0x04, 0x00, 0x07, 0x00, 0x00, 0x00};
  // Cuts the 13 good bytes at 0 to 12, so the end falls inside each field once and also between
  // fields. A refused read must leave the old name in place, which means nothing may be assigned
  // until the data has proved complete.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    TKZNetPlayerInfo info;
    info.name = TEString("kept");
    plat::NetByteStream stream(good.data(), cut);
    EXPECT_FALSE(info.Read(stream)) << cut;
    EXPECT_STREQ("kept", info.name.CStr()) << cut;
  }
  TKZNetPlayerInfo info;
  plat::NetByteStream whole(good.data(), good.size());
  ASSERT_TRUE(info.Read(whole));
  EXPECT_TRUE(info.isHost);
  EXPECT_STREQ("Ann", info.name.CStr());
  // The identity bytes 07 00 00 00 are taken low byte first, which gives 7.
  EXPECT_EQ(7u, info.GetIdentity());

  struct Case {
    std::vector<uint8_t> bytes;
    const char* name;
    uint32_t identity;
  };
  std::vector<uint8_t> longName = {0x00, 60, 0x00};
  for (int i = 0; i < 60; ++i) longName.push_back('x');
  // These two zeros are the identity length. Without them the read would fail for running short,
  // and the case would say nothing about the bound on the name.
  longName.insert(longName.end(), {0x00, 0x00});
  const Case cases[] = {
      // A name without its zero ends at its count.
      {{0x00, 0x02, 0x00, 'H', 'i', 0x00, 0x00}, "Hi", 0},
      // Text after the zero is not part of the name.
      {{0x00, 0x04, 0x00, 'A', 0x00, 'B', 'C', 0x00, 0x00}, "A", 0},
      // Fewer than 4 identity bytes: identity 0.
      {{0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x02, 0x03}, "", 0},
      {longName, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0},
  };
  for (const Case& c : cases) {
    TKZNetPlayerInfo read;
    plat::NetByteStream stream(c.bytes.data(), c.bytes.size());
    ASSERT_TRUE(read.Read(stream)) << c.name;
    EXPECT_STREQ(c.name, read.name.CStr());
    EXPECT_EQ(c.identity, read.GetIdentity());
  }
}

// Starts each test from two linked stations that have finished exchanging game settings. The notes
// are then empty, so a test counts just what it caused itself.
class NetPlayerLinkTest : public NetStationPair {
 protected:
  void SetUp() override {
    NetStationPair::SetUp();
    uint8_t settings[32];
    for (int i = 0; i < 32; ++i) settings[i] = static_cast<uint8_t>(i + 1);
    // The settings must be in the host's store before the links connect, because the arrival of
    // the guest's link is what makes the host send them. The values 1 to 32 differ from each
    // other, so a shifted or reordered copy would show.
    host_.Store().SetData(settings, 32, TKZPropertyStore::KeyOf("GameSettings"));
    ConnectLinks();
    // Waits for the guest's notification and not for a fixed number of ticks. Clearing the notes
    // earlier would let this late arrival be counted in the test.
    ASSERT_TRUE(PumpUntil([&] { return guest_.notes.Count(kNetNotifySettingsStored) > 0; }));
    host_.notes = NotificationLog{};
    guest_.notes = NotificationLog{};
  }
  std::vector<uint8_t> GameSettings(Station& s) {
    // The buffer is larger than the 32 bytes expected, so a stored block that is too long shows up
    // in the returned size. A size of zero or less gives an empty vector.
    uint8_t bytes[40] = {};
    int32_t size = sizeof bytes;
    s.Store().GetData(bytes, &size, TKZPropertyStore::KeyOf("GameSettings"));
    return std::vector<uint8_t>(bytes, bytes + (size > 0 ? size : 0));
  }
  // The host sends game settings of the length to the guest's station.
  void SendSettings(int32_t length, uint8_t fill) {
    // The call is made as the host, so the scope is opened on the host's thread and stays open
    // until the call has returned.
    TKZNetHeapScope heap(host_.thread);
    std::vector<uint8_t> bytes(static_cast<size_t>(length), fill);
    host_.RemoteLink()->ApplyGameSettings(
        bytes.data(), length, KZNetTools::MakeStationCallContext(guest_.KitStation(), true, true, 5000));
  }
};

TEST_F(NetPlayerLinkTest, ArrivalMakesTheRemotePlayerAndTheHostSendsItsGameSettings) {
  testsupport::DebugCapture log;
  EXPECT_STREQ("Bob", host_.Remote()->GetName().CStr());
  EXPECT_STREQ("Ann", guest_.Remote()->GetName().CStr());
  EXPECT_TRUE(host_.Remote()->IsLinkActive());
  EXPECT_TRUE(host_.RemoteLink()->IsDuplica());
  EXPECT_TRUE(guest_.RemoteLink()->GetInfo().isHost);
  EXPECT_FALSE(host_.RemoteLink()->GetInfo().isHost);
  // The host's settings reached the guest byte for byte.
  EXPECT_EQ(32u, GameSettings(guest_).size());
  EXPECT_EQ(GameSettings(host_), GameSettings(guest_));
  // Publishing kept each local player's own name, so both stations' player
  // records (the lobby's list) name both players.
  EXPECT_STREQ("Ann", host_.local->GetName().CStr());
  EXPECT_STREQ("Bob", guest_.local->GetName().CStr());
  for (Station* s : {&host_, &guest_}) {
    // There is room for four records, so the returned size shows that two were written because two
    // players exist, not because the space ran out.
    uint8_t records[4 * kSessionPlayerRecordSize];
    ASSERT_EQ(2 * kSessionPlayerRecordSize, s->Players().WriteSessionPlayers(records, sizeof records));
    std::vector<std::string> names;
    for (int32_t i = 0; i < 2; ++i)
      names.emplace_back(reinterpret_cast<const char*>(records + i * kSessionPlayerRecordSize));
    // Sorted because the test asks who is listed, not which slot a player has on which station.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bob"}), names);
  }
}

TEST_F(NetPlayerLinkTest, GameSettingsOfOtherLengthsAreRefused) {
  const std::vector<uint8_t> before = GameSettings(guest_);
  // One byte below and one above the accepted length of 32. The capture is made anew in each
  // round, so the error of the first length cannot satisfy the check for the second.
  for (int32_t length : {31, 33}) {
    testsupport::DebugCapture log;
    SendSettings(length, 0x5A);
    Pump(2);
    EXPECT_TRUE(Logged(log, "ERROR: Invalid game settings received from host!")) << length;
    EXPECT_EQ(before, GameSettings(guest_));
    EXPECT_EQ(0, guest_.notes.Count(kNetNotifySettingsStored));
  }
  testsupport::DebugCapture log;
  SendSettings(32, 0x5A);
  Pump(2);
  EXPECT_TRUE(Logged(log, "Game settings received from host"));
  EXPECT_EQ(std::vector<uint8_t>(32, 0x5A), GameSettings(guest_));
  // The notes were not cleared after the refused lengths, so a count of 1 also shows that those
  // added nothing.
  EXPECT_EQ(1, guest_.notes.Count(kNetNotifySettingsStored));
  // Command 6 went to the guest's own network thread.
  EXPECT_TRUE(Logged(log, "Network message with index 6"));
}

TEST_F(NetPlayerLinkTest, ReadinessStepsOncePerCallUpToThreeAndOnlyForRemotePlayers) {
  testsupport::DebugCapture log;
  TKZNetPlayer* seen = host_.Remote();
  const char* traces[] = {"is ready (prepared)", "is ready (loading)", "is ready (sync sim)"};
  for (int32_t i = 0; i < 4; ++i) {
    {
      TKZNetHeapScope heap(guest_.thread);
      guest_.LocalLink()->IndicateReady(KZNetTools::MakeCallContext(true, true, true, 5000));
    }
    Pump(2);
    // Readiness goes 1, 2, 3 for the first three calls, and the fourth leaves it at 3.
    EXPECT_EQ(i < 3 ? i + 1 : 3, seen->GetReadiness()) << i;
    if (i < 3) {
      EXPECT_TRUE(Logged(log, traces[i])) << i;
    }
  }
  // The call reached the guest too, where the player is local: unchanged.
  EXPECT_EQ(TKZNetPlayer::kNotReady, guest_.local->GetReadiness());
}

TEST_F(NetPlayerLinkTest, ClientIdsComeFromTheHostAndOnlyIdsZeroToThreeReachAPlayer) {
  testsupport::DebugCapture log;
  {
    TKZNetHeapScope heap(host_.thread);
    host_.RemoteLink()->ProcessClientId(200, KZNetTools::MakeCallContext(false, true, true, 5000));
  }
  Pump(2);
  EXPECT_TRUE(Logged(log, "Received ClientID 200"));
  // The link stores 200 as received, but the player keeps -1, because the range of 0 to 3 is
  // checked on the way from link to player. Code that needs a usable id must therefore ask the
  // player.
  EXPECT_EQ(200, guest_.LocalLink()->GetClientId());
  EXPECT_EQ(-1, guest_.local->GetClientId());
  {
    TKZNetHeapScope heap(host_.thread);
    host_.RemoteLink()->ProcessClientId(1, KZNetTools::MakeCallContext(false, true, true, 5000));
  }
  Pump(2);
  EXPECT_EQ(1, guest_.local->GetClientId());

  // The guest cannot hand out ids: the host refuses the call on its copy.
  const int32_t before = host_.Remote()->GetClientId();
  {
    TKZNetHeapScope heap(guest_.thread);
    // The id 3 is in range, so the refusal can come from nothing but the caller.
    guest_.LocalLink()->ProcessClientId(3, KZNetTools::MakeCallContext(false, true, true, 5000));
  }
  Pump(2);
  EXPECT_TRUE(Logged(log, "Refused ProcessClientID"));
  EXPECT_EQ(before, host_.Remote()->GetClientId());
}

TEST_F(NetPlayerLinkTest, OnlyTheLinksOwnerMayReportReadinessOrLeaving) {
  testsupport::DebugCapture log;
  // The host calls IndicateReady and NotifyLeaving on its copy of the
  // guest's link: the guest refuses both on its own.
  {
    TKZNetHeapScope heap(host_.thread);
    host_.RemoteLink()->IndicateReady(KZNetTools::MakeCallContext(true, true, true, 5000));
    host_.RemoteLink()->NotifyLeaving(KZNetTools::MakeCallContext(false, true, false, 5000));
  }
  Pump(2);
  EXPECT_TRUE(Logged(log, "Refused IndicateReady"));
  EXPECT_TRUE(Logged(log, "Refused NotifyLeaving"));
  // The log lines alone would not prove that the refused calls had no effect, so the leaving flag
  // and the link notification are checked too.
  EXPECT_FALSE(guest_.LocalLink()->IsLeaving());
  EXPECT_EQ(0, guest_.notes.Count(kNetNotifyPlayerLink));
}

TEST_F(NetPlayerLinkTest, AnAnnouncedDepartureGivesTheStatusTextAndTheHostsLinkNotification8) {
  testsupport::DebugCapture log;
  guest_.local->SetClientId(1);
  {
    TKZNetHeapScope heap(guest_.thread);
    guest_.LocalLink()->NotifyLeaving(KZNetTools::MakeCallContext(false, true, false, 5000));
  }
  Pump(2);
  EXPECT_TRUE(Logged(log, "is leaving."));
  // The announcement itself raises this notification, while the guest is still online. The
  // departure that follows is a separate step with its own notification.
  EXPECT_EQ(1, host_.notes.Count(kNetNotifyPlayerLink));
  guest_.System().GoOffline();
  Pump(2);
  EXPECT_EQ("SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@OTHER_PLAYER_LEFT", host_.Text("AbortGameMessage"));
  EXPECT_TRUE(host_.Store().GetBool(TKZPropertyStore::KeyOf("AllPlayersReady")));
  EXPECT_EQ(1, host_.notes.Count(kNetNotifyPlayerLeft));
  // Here the host sees an announced departure: status text and no removal notification. In the
  // next test the guest loses its host without an announcement, gets the error text and does get
  // that notification.
  EXPECT_EQ(0, host_.notes.Count(kNetNotifyPlayerRemoved));
  EXPECT_EQ(nullptr, host_.Remote());
  EXPECT_TRUE(Logged(log, "Operation::RemoveFromStore for player Bob"));
}

TEST_F(NetPlayerLinkTest, AnUnannouncedDepartureOfTheHostGivesTheErrorTextAndNotification8) {
  host_.System().GoOffline();
  Pump(2);
  EXPECT_EQ("SYSTEM_RPK@MP_ERROR_MESSAGES@OTHER_PLAYER_LEFT", guest_.Text("AbortGameMessage"));
  EXPECT_TRUE(guest_.Store().GetBool(TKZPropertyStore::KeyOf("AllPlayersReady")));
  EXPECT_EQ(1, guest_.notes.Count(kNetNotifyPlayerLeft));
  EXPECT_EQ(1, guest_.notes.Count(kNetNotifyPlayerRemoved));
  EXPECT_EQ(nullptr, guest_.Remote());
}

// The host leaving while the guest's time limit is in its final phase: the
// host's limit ran out a tick or two sooner. The guest's match ends by the
// limit (notification 12 before the departure's 18), with no abort text.
TEST_F(NetPlayerLinkTest, ADepartureInTheFinalPhaseEndsTheMatchByTheTimeLimit) {
  TKZNetTickQueue& queue = *guest_.thread.GetTickQueue();
  queue.SetUpSessionTimer(true, 300.0f);
  queue.EnterFinalPhase();
  // Cleared after the timer has been set up, so that the order checked below covers the departure
  // alone.
  guest_.notes = NotificationLog{};
  host_.System().GoOffline();
  Pump(2);
  EXPECT_EQ("", guest_.Text("AbortGameMessage"));
  EXPECT_EQ(TKZNetTickQueue::kTimerOff, queue.GetSessionTimerPhase());
  EXPECT_EQ(0.0f, guest_.Store().GetFloat(TKZPropertyStore::KeyOf("SessionTimer")));
  const std::vector<int32_t>& codes = guest_.notes.codes;
  const auto ranOut = std::find(codes.begin(), codes.end(), kNetNotifyTimeRanOut);
  ASSERT_NE(ranOut, codes.end());
  EXPECT_EQ(1, guest_.notes.Count(kNetNotifyTimeRanOut));
  // A missing departure code would make the second search return end(), and this comparison would
  // still hold. The count that follows closes that gap.
  EXPECT_LT(ranOut, std::find(codes.begin(), codes.end(), kNetNotifyPlayerLeft)) << "the limit first";
  EXPECT_EQ(1, guest_.notes.Count(kNetNotifyPlayerLeft));
}

TEST_F(NetPlayerLinkTest, APingCountsOneReplyAndItsRoundTrip) {
  TKZNetPlayer* seen = host_.Remote();
  // The ping update's own pings are out of the way: with the links inactive
  // only this request is answered.
  seen->SetLinkActive(false);
  guest_.Remote()->SetLinkActive(false);
  // Lets pings that are already under way finish before the counts are set to zero. A late reply
  // would otherwise be counted as a second one.
  Pump(3);
  seen->SetPingCounts(0, 0);
  const int64_t sent = now_;
  {
    TKZNetHeapScope heap(host_.thread);
    host_.RemoteLink()->PingRequest(sent, KZNetTools::MakeCallContext(false, false, false, 1000));
  }
  // The request is handled in the first step and its reply in the second. Each step moves the
  // clock by 2500, so the round trip is 2 x 2500 = 5000 microseconds.
  Pump(1, 2500);
  Pump(1, 2500);
  EXPECT_EQ(1, seen->GetReplies());
  EXPECT_EQ(5000u, seen->GetRoundTrip());
}

TEST_F(NetPlayerLinkTest, ChatTextIsCutToItsField) {
  std::string text(600, 'c');
  {
    TKZNetHeapScope heap(guest_.thread);
    guest_.local->SendChat(text.c_str(), static_cast<int32_t>(text.size()));
  }
  Pump(2);
  ASSERT_EQ(1, host_.notes.Count(kNetNotifyChat));
  std::string record;
  // The log keeps each notification as its code, a colon and the raw record. Dropping three
  // characters removes the two-digit code and the colon.
  for (size_t i = 0; i < host_.notes.codes.size(); ++i)
    if (host_.notes.codes[i] == kNetNotifyChat) record = host_.notes.received[i].substr(3);
  ASSERT_EQ(static_cast<size_t>(kChatRecordSize), record.size());
  EXPECT_EQ(std::string("Bob"), std::string(record.c_str()));
  // The text starts right after the name field, and one byte of its own field is kept for the
  // closing zero, so the rest of the 600 characters is lost.
  EXPECT_EQ(std::string(kChatTextField - 1, 'c'), std::string(record.c_str() + kChatNameField));
}

// Leaves the stations unconnected, so that a test can choose the moment at which the links arrive.
class NetPlayerLinkArrival : public NetStationPair {};

TEST_F(NetPlayerLinkArrival, ALinkArrivingWhileDisconnectingCreatesNothing) {
  ASSERT_TRUE(host_.System().GoOnline(true));
  ASSERT_TRUE(guest_.System().GoOnline(false));
  ASSERT_TRUE(kit_.CreateSession(host_.System().GetInstance(), "Match"));
  ASSERT_TRUE(kit_.JoinSession(guest_.System().GetInstance(), kit_.GetSessionUrl(host_.System().GetInstance())));
  // Set after the join, because a host that is disconnecting refuses join requests. Set any
  // earlier, the guest's link would not get as far as the check tested here.
  host_.System().SetDisconnecting(true);
  {
    TKZNetHeapScope heap(guest_.thread);
    guest_.Players().PublishLocalPlayers();
  }
  Pump(4);
  EXPECT_EQ(nullptr, host_.Remote());
  EXPECT_EQ(0, host_.notes.Count(kNetNotifyPlayerJoined));
}

TEST_F(NetPlayerLinkArrival, MethodArgumentsThatRunShortAreIgnored) {
  ConnectLinks();
  testsupport::DebugCapture log;
  TKZNetPlayerLink* link = guest_.RemoteLink();  // the host's link on the guest
  // The calls are given the host as their sender, the station entitled to make them on this link,
  // so that the short arguments are what stops them.
  const uint32_t hostStation = host_.KitStation();
  struct Case {
    int32_t method;
    std::vector<uint8_t> bytes;
  };
  // The first case announces 0x20 = 32 bytes of settings and brings one. The client id call brings
  // no bytes at all.
  const Case cases[] = {
      {TKZNetPlayerLink::kApplyGameSettings, {0x20, 0x00, 0x01}},
      {TKZNetPlayerLink::kProcessClientID, {}},
      {TKZNetPlayerLink::kPingResponse, {1, 2, 3}},
      {TKZNetPlayerLink::kChatMessage, {0x05}},
  };
  const std::vector<uint8_t> settings = [&] {
    uint8_t bytes[32] = {};
    int32_t size = 32;
    guest_.Store().GetData(bytes, &size, TKZPropertyStore::KeyOf("GameSettings"));
    return std::vector<uint8_t>(bytes, bytes + 32);
  }();
  for (const Case& c : cases) {
    TKZNetHeapScope heap(guest_.thread);
    plat::NetByteStream stream(c.bytes.data(), c.bytes.size());
    // Handing the bytes straight to the link skips the sending side, which would write complete
    // arguments.
    link->HandleCall(c.method, stream, hostStation);
    EXPECT_TRUE(Logged(log, std::string(TKZNetPlayerLink::GetMethodName(c.method)) + ": malformed")) << c.method;
  }
  EXPECT_EQ(-1, guest_.local->GetClientId());
  EXPECT_EQ(0, guest_.notes.Count(kNetNotifyChat));
}

}  // namespace
