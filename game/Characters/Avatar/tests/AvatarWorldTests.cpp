// The avatar in a world: its minimap marker, its footprint step that tells
// whoever stands on the nodes it left or entered, and the tasks it offers
// other players' groups.
#include <gtest/gtest.h>

#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Core/CharacterFootprint.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Network/KZNetworkThread.h"

namespace {

// A player as the avatar sees it: its avatar and its side.
class AvatarPlayer : public TGroupE {
 public:
  bool IsPlayerGroup() const override { return true; }
  TCharacterE* GetPlayerAvatar() override { return avatar; }
  TCharacterE* avatar = nullptr;
};

// Stands on nodes of the grid and notes the footprint notices it hears.
class Bystander : public TKZEntity {
 public:
  void Notify(TENotifyMessage* message) override {
    if (message->code == TAvatarE::kMessageFootprint) {
      ++heard;
      from = message->sender;
    }
    TKZEntity::Notify(message);
  }
  int32_t heard = 0;
  TEObject* from = nullptr;
};

class AvatarWorld : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    markerKind.Adopt(new TMinimapMarkerR);
    markerKind.As<TMinimapMarkerR>()->SetSecondName("Avatar");
    markerKind.As<TMinimapMarkerR>()->visible = 0;
    markers.Add(markerKind.As<TMinimapMarkerR>());
    SetMinimapMarkerResources(&markers);
    avatar = Place<TAvatarE>(20, 20);
    player.id = 9;
    player.avatar = avatar;
    avatar->group = &player;
    avatar->groupId = 9;
  }
  void TearDown() override {
    avatar->group.ReleaseRef();
    player.side.ReleaseRef();
    LocomotionFixture::TearDown();
    SetMinimapMarkerResources(nullptr);
  }
  // The footprint marked for placing again, as the character's message does.
  void RefreshFootprint() {
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.code = TCharacterE::kMessageRefreshFootprint;
    avatar->Notify(&message);
  }

  TEResourceList markers;
  TERef markerKind;  // TMinimapMarkerR
  AvatarPlayer player;
  TAvatarE* avatar = nullptr;
};

}  // namespace

TEST_F(AvatarWorld, EnteringTheWorldGivesAShownAvatarMarker) {
  auto* marker = avatar->minimapMarker.As<TMinimapMarkerE>();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->resource, markerKind.Get());
  EXPECT_EQ(marker->target, avatar);
  EXPECT_EQ(marker->visible, 1) << "shown though the marker resource hides its markers";
}

TEST_F(AvatarWorld, AFootprintStepTellsWhoStandsOnTheNodesItLeftOrEntered) {
  // The footprint covers the diamond of radius 1 around the avatar's node.
  Bystander bystander;
  TKZNodeList standing;
  standing.Add({23, 20, locomotiontest::kTerrain});
  ASSERT_EQ(world.GetNodeManagerObject().AddEntityFields(&bystander, standing), 1);

  RefreshFootprint();
  EXPECT_EQ(bystander.heard, 0) << "the first cells are not the bystander's";
  MoveTo(avatar, 22, 20);
  RefreshFootprint();
  EXPECT_EQ(bystander.heard, 1) << "entered its node";
  EXPECT_EQ(bystander.from, avatar);
  RefreshFootprint();
  EXPECT_EQ(bystander.heard, 1) << "no node added: nobody is told";
  MoveTo(avatar, 20, 20);
  RefreshFootprint();
  EXPECT_EQ(bystander.heard, 2) << "left its node for new ones";

  // Not the player's avatar: the footprint moves on, nobody is told.
  player.avatar = nullptr;
  MoveTo(avatar, 22, 20);
  RefreshFootprint();
  EXPECT_EQ(bystander.heard, 2);
  bool reaches = false;
  for (int32_t i = 0; i < avatar->footprint.cells.GetCount(); ++i)
    reaches |= TKZMoveSystem::NodeOfCell(avatar->footprint.cells.cells[i]).x == 23;
  EXPECT_TRUE(reaches) << "the footprint was placed again";
  world.GetNodeManagerObject().RemoveEntityFields(&bystander);
}

TEST_F(AvatarWorld, TasksAreRefusedToThePlayersOwnAndFriendlySides) {
  TSideE own, friendly, hostile;
  own.id = 1;
  friendly.id = 2;
  hostile.id = 3;
  friendly.relations.AddRelation(1, TSideRelationList::kFriendly);
  hostile.relations.AddRelation(1, TSideRelationList::kHostile);
  TGroupE asking;
  asking.id = 40;
  struct Case {
    const char* what;
    TSideE* playerSide;
    TSideE* askingSide;
    int32_t lockout;  // the avatar resource's lock-out group in a match; 0 none
    int32_t answer;
  };
  const Case cases[] = {
      {"another player's hostile side", &own, &hostile, 0, 0},
      {"a player without a side", nullptr, &hostile, 0, -1},
      {"the player's own side", &own, &own, 0, -1},
      {"a side friendly to the player's", &own, &friendly, 0, -1},
      {"a side outside the lock-out group", &own, &hostile, 5, -1},
  };
  for (const Case& c : cases) {
    player.side = c.playerSide;
    asking.side = c.askingSide;
    kind.global.multiplayer.lockoutGroup = c.lockout;
    SetNetworkGameFlags(c.lockout != 0, false);
    TCharacterE::TaskRequest request;
    request.group = &asking;
    request.flag = 1;  // asked of another group: a plain character offers its task
    TCharacterE::TaskDetail detail;
    EXPECT_EQ(avatar->QueryComponentInteraction(request, &detail), c.answer) << c.what;
    if (c.answer == 0) {
      EXPECT_EQ(detail.interaction, 4) << c.what;
    }
  }
  SetNetworkGameFlags(false, false);
  kind.global.multiplayer.lockoutGroup = 0;
  asking.side.ReleaseRef();
  player.side.ReleaseRef();
}

// In a match the avatar enters with its resource's balance effect; outside
// matches with none.
TEST_F(AvatarWorld, InAMatchTheAvatarEntersWithItsBalanceEffect) {
  for (bool match : {false, true}) {
    SetNetworkGameFlags(match, false);
    TAvatarR resource;
    TAvatarE entering;
    ASSERT_EQ(entering.BindResource(&resource), 0);
    entering.lifeTracker.Bind(&resource.lifeValues);
    entering.Activate(&world);
    EXPECT_EQ(entering.effects.GetCount(), match ? 1 : 0) << match;
    entering.Deactivate();
    world.RemovePlacedEntity(&entering);  // the stack avatar leaves before the world
    entering.effects.RemoveAllEffects();
    entering.UnbindResource();
  }
  SetNetworkGameFlags(false, false);
}
