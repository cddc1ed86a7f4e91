// What behaviours ask of players, as the player module fills it at start-up.
#include <gtest/gtest.h>

#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Player/Player.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"

namespace {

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
  world.SetMinionLevel(minionHeld.Get(), 2);
  services.reportDeadMinion(player, minionHeld.As<TCharacterE>(), 4, nullptr);
  ASSERT_EQ(player->GetTower().tower.deadMinions.GetCount(), 1);
  const auto* record = static_cast<const TMinionData*>(player->GetTower().tower.deadMinions.GetItem(0));
  EXPECT_EQ(record->level, 2);
  EXPECT_EQ(record->deathCauseId, 40) << "the cause of death kind 4";
  services.reportDeadMinion(groupHeld.As<TGroupE>(), minionHeld.As<TCharacterE>(), 4, nullptr);
  services.reportDeadMinion(nullptr, minionHeld.As<TCharacterE>(), 4, nullptr);
  EXPECT_EQ(player->GetTower().tower.deadMinions.GetCount(), 1) << "a group that is no player keeps none";
  player->GetTower().world = nullptr;
}

}  // namespace
