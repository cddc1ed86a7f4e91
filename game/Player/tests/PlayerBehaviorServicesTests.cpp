// What behaviours ask of players, as the player module fills it at start-up.
#include <gtest/gtest.h>

#include "game/Behaviors/BehaviorPlayerServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Player/Player.h"

namespace {

TEST(PlayerBehaviorServices, APlayersAvatarIsItsMainCharacterAndNothingElseHasOne) {
  InstallPlayerCharacterServices();
  const TBehaviorPlayerServices& services = GetBehaviorPlayerServices();
  ASSERT_NE(services.playerAvatar, nullptr);
  TERef playerHeld, groupHeld, avatarHeld;
  playerHeld.Adopt(new TPlayerE);
  groupHeld.Adopt(new TGroupE);
  avatarHeld.Adopt(new TCharacterE);
  auto* player = playerHeld.As<TPlayerE>();
  EXPECT_EQ(services.playerAvatar(player), nullptr) << "no avatar yet";
  player->mainCharacter = avatarHeld.Get();
  EXPECT_EQ(services.playerAvatar(player), avatarHeld.Get());
  EXPECT_EQ(services.playerAvatar(groupHeld.As<TGroupE>()), nullptr) << "a group that is no player";
  EXPECT_EQ(services.playerAvatar(nullptr), nullptr);
  player->mainCharacter.ReleaseRef();
}

}  // namespace
