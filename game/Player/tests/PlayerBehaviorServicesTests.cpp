// What behaviours ask of players, as the player module fills it at start-up.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/States/MultimediaConditions.h"
#include "game/Player/Player.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"

namespace {

// Checks the calls that the player module installs for behaviours and avatar multimedia, using
// real player, group and character objects. InstallPlayerCharacterServices fills one shared table,
// so each test runs it first and then reaches the player code through the table or through
// CharacterValueCondition. The calls take a general group pointer and must cope with null and with
// a group that is no player. Raw links to worlds, groups and controls are cleared by hand at the
// end of a test.
TEST(PlayerBehaviorServices, APlayersAvatarIsItsAvatarLeaderAndNothingElseHasOne) {
  InstallPlayerCharacterServices();
  const TBehaviorPlayerServices& services = GetBehaviorPlayerServices();
  ASSERT_NE(services.playerAvatar, nullptr);
  TERef avatarHeld, creatureHeld, playerHeld, groupHeld;
  avatarHeld.Adopt(new TAvatarE);
  creatureHeld.Adopt(new TCharacterE);
  playerHeld.Adopt(new TPlayerE);
  groupHeld.Adopt(new TGroupE);
  auto* player = playerHeld.As<TPlayerE>();
  EXPECT_EQ(services.playerAvatar(player), nullptr) << "no avatar yet";
  player->SetLeader(creatureHeld.As<TCharacterE>());
  EXPECT_EQ(services.playerAvatar(player), nullptr) << "a leader that is no avatar";
  player->SetLeader(avatarHeld.As<TCharacterE>());
  EXPECT_EQ(services.playerAvatar(player), avatarHeld.Get());
  EXPECT_EQ(services.playerAvatar(groupHeld.As<TGroupE>()), nullptr) << "a group that is no player";
  EXPECT_EQ(services.playerAvatar(nullptr), nullptr);
  player->SetLeader(nullptr);
}

TEST(PlayerBehaviorServices, ADeadMinionsReportGoesToItsPlayersGraveyard) {
  InstallPlayerCharacterServices();
  const TBehaviorPlayerServices& services = GetBehaviorPlayerServices();
  ASSERT_NE(services.reportDeadMinion, nullptr);
  TERef playerHeld, minionHeld, groupHeld;
  playerHeld.Adopt(new TPlayerE);
  minionHeld.Adopt(new TCharacterE);
  groupHeld.Adopt(new TGroupE);
  auto* player = playerHeld.As<TPlayerE>();
  campaigntest::RecordingWorld world;
  player->GetTower().world = &world;
  // The record's level is looked up through the world, so the minion gets level 2 there before the
  // report.
  world.SetMinionLevel(minionHeld.Get(), 2);
  services.reportDeadMinion(player, minionHeld.As<TCharacterE>(), 4, nullptr);
  ASSERT_EQ(player->GetTower().tower.deadMinions.GetCount(), 1);
  const auto* record = static_cast<const TMinionData*>(player->GetTower().tower.deadMinions.GetItem(0));
  EXPECT_EQ(record->level, 2);
  EXPECT_EQ(record->deathCauseId, 40) << "the cause of death kind 4";
  services.reportDeadMinion(groupHeld.As<TGroupE>(), minionHeld.As<TCharacterE>(), 4, nullptr);
  services.reportDeadMinion(nullptr, minionHeld.As<TCharacterE>(), 4, nullptr);
  EXPECT_EQ(player->GetTower().tower.deadMinions.GetCount(), 1) << "a group that is no player keeps none";
  // The world is a local declared after the player's reference and is destroyed first, so the
  // tower must let go of it here.
  player->GetTower().world = nullptr;
}

}  // namespace

namespace {

// The avatar's multimedia asks its player for the spell manager's charge
// state (84) and the selected minion type (91), as the program's start-up
// fills the calls.
TEST(PlayerBehaviorServices, AnAvatarsMultimediaReadsItsPlayersSpellStateAndMinionSelection) {
  InstallPlayerCharacterServices();
  TERef avatarHeld, playerHeld;
  avatarHeld.Adopt(new TAvatarE);
  playerHeld.Adopt(new TPlayerE);
  auto* avatar = avatarHeld.As<TAvatarE>();
  auto* player = playerHeld.As<TPlayerE>();
  // Returns whether the condition holds, and separately expects the id to be recognised. An id
  // that nobody answers therefore fails the test instead of passing as false.
  auto value = [&](int32_t id, float v) {
    bool result = false;
    EXPECT_TRUE(CharacterValueCondition(avatar, id, v, &result)) << id;
    return result;
  };
  EXPECT_FALSE(value(91, 65535.0f)) << "no owning player";
  EXPECT_FALSE(value(84, 0.0f));
  avatar->group = player;
  EXPECT_TRUE(value(91, 65535.0f)) << "none selected";
  player->selectedColour = 4;
  // 4.9 is cut to 4, which equals the selected colour.
  EXPECT_TRUE(value(91, 4.9f)) << "truncated";
  EXPECT_FALSE(value(91, 2.0f));
  EXPECT_FALSE(value(84, 0.0f)) << "a spell manager not bound";
  player->control.spellManager.control = &player->control;
  struct Case {
    float v;
    bool holds;
  } idle[] = {{0.0f, true}, {-3.0f, true}, {1.0f, false}, {2.0f, false}, {NAN, true}, {1e30f, false}};
  // Idle is state 0. Negative values and NaN read as 0 and match it, while 1e30 must not wrap
  // round to 0.
  for (const Case& c : idle) EXPECT_EQ(value(84, c.v), c.holds) << c.v;
  // With the threshold at 0, a timer of 1 is already past it, so the state moves from 0 to 2 and
  // skips 1.
  player->control.spellManager.holdTimer = 1;
  EXPECT_TRUE(value(84, 2.0f)) << "held past the threshold (0 without a library): priming";
  EXPECT_FALSE(value(84, 1.0f));
  player->control.spellManager.holdTimer = -1;
  player->control.spellManager.control = nullptr;
  avatar->group = nullptr;
}

}  // namespace
