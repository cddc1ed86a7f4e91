// What the player posts to its image: the codes and payloads of the posting
// operations, the state changes that happen with or without an image, and
// the texts cut to what the command queue takes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerMessages.h"
#include "game/Player/tests/ImageCapture.h"

namespace player_message_tests {

using behaviorworld::BehaviorWorldFixture;

// A player seen neither through an image nor through its view.
class UnseenPlayer : public TPlayerE {
 public:
  uint32_t GetPresenceFlags() override { return 0; }
};

class PlayerMessages : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterPlayerClasses();
    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->id = 930;
  }
  void TearDown() override {
    playerHeld = nullptr;
    BehaviorWorldFixture::TearDown();
  }

  TERef playerHeld;
  TPlayerE* player = nullptr;
};

TEST_F(PlayerMessages, EachOperationPostsItsCodeWithItsPayload) {
  playertest::ImageCapture images;
  player->GetTower().tower.gold = 10;
  player_messages::IncreaseGold(*player, 5);
  EXPECT_EQ(player->GetGold(), 15);
  player_messages::IncreaseValue2(*player, 1);
  player_messages::IncreaseValue3(*player, 1);
  player_messages::PostDungeonPortal(*player, 6);
  player_messages::PostMaxMinions(*player);  // no leader: 0
  player_messages::PostControlFeedback(*player);
  player_messages::PostPlaced(*player);
  player_messages::PostTaskFeedback(*player);
  player_messages::DisableVorthaneSkill(*player, "Blast", 1);
  player_messages::DisableVorthaneSkill(*player, nullptr, 1);
  const uint8_t event[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
  player_messages::PostImageEvent(*player, event);
  EXPECT_EQ(images.Lines(player), (std::vector<std::string>{"image 8242",
                                                            "image 8311", "image 8312", "image 8243 6", "image 8260 0",
                                                            "image 8202", "image 8204", "image 8250", "image 8221",
                                                            "image 8194 1 2 3"}));
}

TEST_F(PlayerMessages, ATextPostsItsLengthAndItsZero) {
  std::vector<int32_t> sizes;
  std::vector<char> lasts;
  static std::vector<int32_t>* sizesSeen = nullptr;
  static std::vector<char>* lastsSeen = nullptr;
  sizesSeen = &sizes;
  lastsSeen = &lasts;
  const TKZWorldClockHooks saved = GetWorldClockHooks();
  TKZWorldClockHooks hooks = saved;
  hooks.postEntityCommand = [](TKZEntity*, int32_t command, const void* data, int32_t size) {
    if (command != player_messages::kShowMessage) return 0;
    sizesSeen->push_back(size);
    lastsSeen->push_back(size > 0 ? static_cast<const char*>(data)[size - 1] : '?');
    return 0;
  };
  SetWorldClockHooks(&hooks);
  player_messages::ShowPlayerMessage(*player, "0123456789");
  player_messages::ShowPlayerMessage(*player, nullptr);
  // Longer than the queue takes: cut to its limit, the zero kept.
  const std::string endless(static_cast<size_t>(player_messages::MaxMessageBytes()) + 10, 'x');
  player_messages::ShowPlayerMessage(*player, endless.c_str());
  SetWorldClockHooks(&saved);
  EXPECT_EQ(sizes, (std::vector<int32_t>{11, 1, player_messages::MaxMessageBytes()}));
  EXPECT_EQ(lasts, (std::vector<char>{'\0', '\0', '\0'}));
}

// Without an image and not seen through its view the player posts
// nothing, but the tower still changes.
TEST_F(PlayerMessages, AnUnseenPlayerPostsNothingButItsStateChanges) {
  TERef unseenHeld;
  unseenHeld.Adopt(new UnseenPlayer);
  auto* unseen = unseenHeld.As<TPlayerE>();
  playertest::ImageCapture images;
  unseen->GetTower().tower.gold = 10;
  player_messages::IncreaseGold(*unseen, 7);
  EXPECT_EQ(unseen->GetGold(), 17);
  EXPECT_EQ(player_messages::ShowPlayerMessage(*unseen, "hello"), -1);
  EXPECT_EQ(player_messages::PostPlaced(*unseen), -1);
  EXPECT_TRUE(images.Lines(unseen).empty());
}

// The entry camera carries no entry-point links yet (-1), the player's
// rail, and the leader's place and facing; it sets the third spawn flag.
TEST_F(PlayerMessages, TheEntryCameraCarriesTheRailAndTheLeadersPose) {
  TCharacterR kind;
  TAvatarE* avatar = PlaceKind<TAvatarE>(&kind, 20, 20);
  player->control.SetAvatar(avatar);
  player->cameraRailId = 12;
  player->cameraRailTargetId = 13;
  std::vector<uint8_t> posted;
  static std::vector<uint8_t>* seen = nullptr;
  seen = &posted;
  const TKZWorldClockHooks saved = GetWorldClockHooks();
  TKZWorldClockHooks hooks = saved;
  hooks.postEntityCommand = [](TKZEntity*, int32_t command, const void* data, int32_t size) {
    if (command == player_messages::kEntryCamera)
      seen->assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return 0;
  };
  SetWorldClockHooks(&hooks);
  player_messages::PostEntryCamera(*player);
  SetWorldClockHooks(&saved);
  player->control.SetAvatar(nullptr);
  ASSERT_EQ(posted.size(), static_cast<size_t>(player_messages::kEntryCameraBytes));
  int32_t ids[4];
  float pose[5];
  std::memcpy(ids, posted.data(), sizeof ids);
  std::memcpy(pose, posted.data() + 24, sizeof pose);
  EXPECT_EQ(ids[0], -1);
  EXPECT_EQ(ids[1], -1);
  EXPECT_EQ(ids[2], 12);
  EXPECT_EQ(ids[3], 13);
  const TEVector3 at = avatar->GetWorldTransform().position;
  EXPECT_EQ(pose[0], at.x);
  EXPECT_EQ(pose[2], at.z);
  EXPECT_EQ(player->spawnFlags[2], 1);
  ReleaseCharacters();
}

}  // namespace player_message_tests
