// What behaviours ask of players, as the player module fills it at start-up.
#include <gtest/gtest.h>

#include "game/Behaviors/BehaviorPlayerServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Player/Player.h"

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

}  // namespace
