// A member's action events reach the player it belongs to: ends and
// successes from the member's own action control pass through, a minion's
// stop request counts in the tower by the minion's colour.
#include <gtest/gtest.h>

#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"

namespace {

// An action that runs until told to end, then leaves as told.
class ToldAction : public TActionEntity {
 public:
  bool CanBeInterruptedBy(TActionEntity*, const int64_t*) override { return true; }
  int32_t Start(const int64_t*) override { return 0; }
  void Stop(const int64_t*) override {}
  bool Update(const int64_t*, const int64_t*) override {
    if (succeeds) runningFlags |= kActionSucceeded;
    return !done;
  }
  void BindToCharacter(TCharacterE* value) override { character = value; }
  void End() override {}
  bool done = false;
  bool succeeds = false;
};

// The player as built, noting what reaches its member events.
class NotingPlayer : public TPlayerE {
 public:
  void OnMemberEvent(TCharacterE* member, const TCActionEvent& event) override {
    heard.push_back({member, event.kind, event.sequenceNumber});
    TPlayerE::OnMemberEvent(member, event);
  }
  struct Heard {
    TCharacterE* member;
    int32_t kind;
    int32_t number;
    bool operator==(const Heard&) const = default;
  };
  std::vector<Heard> heard;
};

class PlayerMemberEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    playerHeld.Adopt(new NotingPlayer);
    green.minionColour = 4;
    minionHeld.Adopt(new TMinionE);
    Minion()->BindResource(&green);
    Join(Minion());
  }
  void TearDown() override {
    // The member and its group hold each other.
    for (TERef* held : {&minionHeld, &avatarHeld})
      if (auto* c = held->As<TCharacterE>()) {
        c->actionControl.Reset();
        Player()->RemoveMember(c);
        c->group = nullptr;
      }
  }
  NotingPlayer* Player() { return playerHeld.As<NotingPlayer>(); }
  TMinionE* Minion() { return minionHeld.As<TMinionE>(); }
  void Join(TCharacterE* c) {
    c->group = Player();
    Player()->AddMember(c);
  }
  const int32_t* Counted() { return Player()->GetTower().tower.statistics.savedCounters41; }

  TCharacterR green;  // outlives the members bound to it
  TERef playerHeld;
  TERef minionHeld;
  TERef avatarHeld;
};

TEST_F(PlayerMemberEvents, TheMembersEndedAndSucceededActionsReachThePlayerWithoutCounting) {
  TCActionControl& control = Minion()->actionControl;
  TERef first, second;
  first.Adopt(new ToldAction);
  second.Adopt(new ToldAction);
  const int32_t a = control.QueueAction(first.As<TActionEntity>(), 1, 0x09);
  int64_t now = 0;
  const int64_t elapsed = 33333;
  control.Update(&now, &elapsed);
  second.As<ToldAction>()->succeeds = true;
  const int32_t b = control.QueueAction(second.As<TActionEntity>(), 2, 0);  // breaks off the first
  control.Update(&now, &elapsed);
  second.As<ToldAction>()->done = true;
  control.Update(&now, &elapsed);
  using H = NotingPlayer::Heard;
  EXPECT_EQ(Player()->heard, (std::vector<H>{{Minion(), 2, a}, {Minion(), 3, b}}));
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Counted()[i], 0);
}

TEST_F(PlayerMemberEvents, OnlyAMinionsStopRequestCountsByItsColour) {
  avatarHeld.Adopt(new TCharacterE);
  auto* avatar = avatarHeld.As<TCharacterE>();
  Join(avatar);
  TCActionEvent event;
  event.kind = TCActionEvent::kStopRequest;
  Minion()->OnActionEvent(event);
  Minion()->OnActionEvent(event);
  avatar->OnActionEvent(event);
  event.kind = TCActionEvent::kFired;
  Minion()->OnActionEvent(event);
  EXPECT_EQ(Player()->heard.size(), 4u);
  EXPECT_EQ(Counted()[0], 0);
  EXPECT_EQ(Counted()[1], 0);
  EXPECT_EQ(Counted()[2], 2) << "green";
  EXPECT_EQ(Counted()[3], 0);
  // A member of a plain group tells no player.
  TERef plainHeld;
  plainHeld.Adopt(new TGroupE);
  TERef loneHeld;
  loneHeld.Adopt(new TMinionE);
  auto* lone = loneHeld.As<TMinionE>();
  lone->BindResource(&green);
  lone->group = plainHeld.Get();
  event.kind = TCActionEvent::kStopRequest;
  lone->OnActionEvent(event);
  EXPECT_EQ(Player()->heard.size(), 4u);
  EXPECT_EQ(Counted()[2], 2);
}

}  // namespace

// What a minion asks of its player: the main character's place to follow
// to and stand on, and the alert record of its colour.
TEST_F(PlayerMemberEvents, AMinionFollowsToTheMainCharacterAndAlertsByColour) {
  TEVector3 point;
  TKZNode node;
  Player()->SetLeader(nullptr);
  EXPECT_FALSE(Player()->GetFollowPoint(Minion(), &point)) << "no main character yet";
  EXPECT_FALSE(Player()->GetPlayerNode(&node, &point));
  avatarHeld.Adopt(new TCharacterE);
  auto* main = avatarHeld.As<TCharacterE>();
  main->BindResource(&green);
  Join(main);
  Player()->SetLeader(main);
  TKZTransform at = main->GetWorldTransform();
  at.position = {3.0f, 20.0f, -4.0f};
  main->SetWorldTransform(at, true);
  ASSERT_TRUE(Player()->GetFollowPoint(Minion(), &point));
  EXPECT_FLOAT_EQ(point.z, -4.0f);
  ASSERT_TRUE(Player()->GetPlayerNode(&node, &point));
  EXPECT_EQ(node, main->GetNode());
  EXPECT_FLOAT_EQ(point.x, 3.0f);

  Player()->RefreshColourAlert(2, {1.0f, 2.0f, 3.0f}, 500);
  Player()->RefreshColourAlert(4, {9.0f, 9.0f, 9.0f}, 600);  // no such colour
  EXPECT_EQ(Player()->colourAlerts[2].time, 500);
  EXPECT_FLOAT_EQ(Player()->colourAlerts[2].position.z, 3.0f);
  for (const int32_t other : {0, 1, 3}) EXPECT_EQ(Player()->colourAlerts[other].time, -1) << other;
  Player()->SetLeader(nullptr);
}
