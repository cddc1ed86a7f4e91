// A tower window's choice reaches the tower object it serves as a client
// command carried out in the simulation tick.
#include <gtest/gtest.h>

#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Commands/ClientCommands.h"
#include "game/Objects/ObjectServices.h"
#include "game/Objects/Objects.h"
#include "game/Objects/States/TowerObject.h"
#include "render/Models/REModelResource.h"
#include "game/Player/Player.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveIO.h"

namespace {

// Records the window events it is handed.
class RecordingTowerObject : public TLocalEntity {
 public:
  int32_t HandleTowerEvent(int32_t type, const int32_t* data) override {
    events.push_back({type, data[0], data[1], data[2]});
    return 0;
  }
  std::vector<std::vector<int32_t>> events;
};

class TowerEventCommandWorld : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    StartupBaseLibrary();
    RegisterClientCommandClasses();
    RegisterCharacterClasses();
    Start();
    TECreateObject<TCharacterE>(avatarHeld);
    avatarHeld.As<TCharacterE>()->lifeTracker.life = 10.0f;
    player.control.Attach(&world);
    player.control.SetAvatar(avatarHeld.As<TCharacterE>());
    object.Adopt(new RecordingTowerObject);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(object.As<RecordingTowerObject>()), 0);
  }
  void TearDown() override {
    world.GetEntityManager().GetRoot().RemoveEntity(object.As<RecordingTowerObject>());
    player.control.Detach();
    map.Deactivate();
    WorldFixture::TearDown();
  }

  TERef avatarHeld, object;
  TPlayerE player;
};

TEST_F(TowerEventCommandWorld, TheCommandCallsTheObjectsHandlerWithItsTypeAndThreeWords) {
  auto* tower = object.As<RecordingTowerObject>();
  TERef held;
  auto* command = NewClientCommand<TTowerEventCommand>(held);
  EXPECT_EQ(command->typeId, 58);
  command->entity = tower->id;
  command->event = 2;
  command->data[0] = 4;
  command->data[1] = 1;
  command->data[2] = 9;
  // As the tick's command stream carries it.
  TERef sentHeld;
  TTowerEventCommand& sent = *NewClientCommand<TTowerEventCommand>(sentHeld);
  ASSERT_TRUE(testsupport::ReadArchive(sent, testsupport::WriteArchive(*command)));
  EXPECT_TRUE(player.control.ExecuteCommand(&sent));
  EXPECT_EQ(tower->events, (std::vector<std::vector<int32_t>>{{2, 4, 1, 9}}));
  // An id that names no entity reaches nothing.
  sent.entity = tower->id + 1000;
  EXPECT_TRUE(player.control.ExecuteCommand(&sent));
  EXPECT_EQ(tower->events.size(), 1u);
}

// A tower object with a camera sequence: the use plays the sequence first
// and the object opens when the player's sequence completes.
TEST_F(TowerEventCommandWorld, AUseWithACameraSequenceOpensWhenTheSequenceCompletes) {
  RegisterObjectClasses();
  InstallPlayerCharacterServices();
  TREModelResource model;
  TTowerOR forge;
  forge.model = &model;
  forge.kind = 5;
  TERef towerHeld, sequenceHeld;
  towerHeld.Adopt(new TTowerOE);
  auto* tower = towerHeld.As<TTowerOE>();
  ASSERT_EQ(tower->BindResource(&forge), 0);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(tower), 0);
  sequenceHeld.Adopt(new TLocalEntity);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(sequenceHeld.As<TLocalEntity>()), 0);
  tower->cameraSequence.target = sequenceHeld;
  tower->cameraSequence.targetId = sequenceHeld.As<TLocalEntity>()->id;
  auto* avatar = avatarHeld.As<TCharacterE>();
  player.id = 900;  // as the world numbers it
  player.AddMember(avatar);
  ASSERT_EQ(GetObjectServices().playerOf(avatar), &player);
  EXPECT_EQ(tower->OnUsed(avatar), 0);
  EXPECT_EQ(tower->open, 0) << "the sequence plays first";
  ASSERT_EQ(player.pendingActions.size(), 1u);
  EXPECT_EQ(player.pendingActions[0].action, TTowerOE::kPendingActionOpen);
  TERef done;
  NewClientCommand<TCameraSequenceCompleteCommand>(done);
  EXPECT_TRUE(player.control.ExecuteCommand(done.As<TKZClientCommand>()));
  EXPECT_EQ(tower->open, 1);
  EXPECT_TRUE(player.pendingActions.empty());
  player.RemoveMember(avatar);
  world.GetEntityManager().GetRoot().RemoveEntity(sequenceHeld.As<TLocalEntity>());
  world.GetEntityManager().GetRoot().RemoveEntity(tower);
  tower->UnbindResource();
}

}  // namespace

namespace {

// The graveyard's choice as the tick's command stream carries it: the tower
// checks the index again, so a choice the window made from a stale list
// revives nothing.
TEST_F(TowerEventCommandWorld, TheGraveyardCommandRevivesOnlyAMinionTheTowerStillHolds) {
  TTower& tower = player.GetTower().tower;
  TERef dead;
  dead.Adopt(new TMinionData);
  tower.deadMinions.Add(dead.As<TMinionData>());
  auto send = [&](int32_t entry) {
    TERef held;
    NewClientCommand<TGraveyardCommand>(held)->entry = entry;
    TERef sentHeld;
    TGraveyardCommand& sent = *NewClientCommand<TGraveyardCommand>(sentHeld);
    EXPECT_TRUE(testsupport::ReadArchive(sent, testsupport::WriteArchive(*held.As<TGraveyardCommand>())));
    EXPECT_TRUE(player.control.ExecuteCommand(&sent));
  };
  for (int32_t stale : {1, -1}) send(stale);
  EXPECT_EQ(tower.deadMinions.GetCount(), 1);
  EXPECT_EQ(tower.minions.GetCount(), 0);
  send(0);
  EXPECT_EQ(tower.deadMinions.GetCount(), 0);
  EXPECT_EQ(tower.minions.GetCount(), 1);
  send(0);
  EXPECT_EQ(tower.minions.GetCount(), 1) << "the same index again finds the graveyard empty";
}

// The shop's purchase as the tick's command stream carries it: the tower
// checks the offer and the price again, so a buy the tower cannot pay for,
// or of a buyable not on offer, changes nothing on any station.
TEST_F(TowerEventCommandWorld, ABuyableCommandBuysOnlyWhatIsOnOfferAndPaidFor) {
  campaigntest::RegisterCampaignClasses();
  TGameplayRS gameplay;
  campaigntest::RecordingWorld campaign;
  campaign.gameplay = &gameplay;
  player.GetTower().world = &campaign;
  TERef held;
  held.Adopt(new TBuyableSettings);
  auto* buyable = held.As<TBuyableSettings>();
  buyable->gold = 70;
  buyable->browns = 1;
  campaigntest::SetScript(buyable->onBought, "Bought");
  gameplay.buyables.AddItem(buyable);
  TTower& tower = player.GetTower().tower;
  auto buy = [&] {
    TERef made;
    auto* command = NewClientCommand<TBuyableCommand>(made);
    command->operation = 1;
    command->item = buyable->id;
    EXPECT_TRUE(player.control.ExecuteCommand(command));
  };
  tower.gold = 100;
  buy();  // not unlocked: not on offer
  player.GetTower().SetBuyableUnlocked(buyable, true);
  buy();  // short of a brown minion
  TERef minion;
  minion.Adopt(new TMinionData);
  minion.As<TMinionData>()->minionType = TMinionData::kBrown;
  tower.minions.Add(minion.As<TMinionData>());
  tower.gold = 69;
  buy();  // short of gold
  EXPECT_EQ(tower.gold, 69);
  EXPECT_EQ(tower.minions.GetCount(), 1);
  EXPECT_TRUE(campaign.Take().empty());
  tower.gold = 100;
  buy();
  EXPECT_EQ(tower.gold, 30);
  EXPECT_EQ(tower.minions.GetCount(), 0);
  EXPECT_EQ(campaign.Take().back(), "script Bought");
  player.GetTower().world = nullptr;
}

}  // namespace
