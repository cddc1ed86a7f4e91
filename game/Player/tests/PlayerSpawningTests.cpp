// The player's avatar and carried minions put into the world: a new avatar
// at an entry point in place of the old (or the old kept when the world
// refuses the new), the stored minions over the maximum given back, and the
// minion cheat.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerSpawning.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "kz/Entity/KZEntityAlias.h"
#include "testsupport/DebugCapture.h"

namespace player_spawning_tests {

using behaviorworld::BehaviorWorldFixture;

class SpawnEntryMarker : public TLocalEntity {
  TE_CLASS_INFO(SpawnEntryMarker, TLocalEntity, 0x464646)
};

// Makes real characters of the test's kinds: the avatar's kind under
// "Vorthane", a minion kind under every other name and for every stored
// record but those of resource 99.
class SpawnWorld : public campaigntest::RecordingWorld {
 public:
  int32_t SpawnCharacterByName(const char* resource, const char* appearance, TERef& out) override {
    spawned.push_back(std::string(resource) + " / " + appearance);
    const bool avatar = std::string(resource) == "Vorthane";
    TCharacterR* kind = avatar ? avatarKind : minionKind;
    if (!kind) return -1;
    if (avatar)
      out.Adopt(new TAvatarE);
    else
      out.Adopt(new TMinionE);
    Bind(out, kind);
    return 0;
  }
  int32_t SpawnMinion(const TMinionData& record, bool, TERef& out) override {
    if (record.resourceId == 99) return -1;
    out.Adopt(new TMinionE);
    Bind(out, minionKind);
    out.As<TMinionE>()->nameIndex = record.nameIndex;
    return 0;
  }
  void SetMinionNameIndex(TEObject* minion, int32_t index) override { static_cast<TMinionE*>(minion)->nameIndex = index; }
  bool GetCurrentLocation(TLocationData* out) override {
    RecordingWorld::GetCurrentLocation(out);
    out->name = location.name;
    return true;
  }
  static void Bind(TERef& made, TCharacterR* kind) {
    auto* character = made.As<TCharacterE>();
    character->BindResource(kind);
    character->lifeTracker.Bind(&kind->lifeValues);
    character->lifeTracker.life = 10.0f;
  }

  TCharacterR* avatarKind = nullptr;
  TCharacterR* minionKind = nullptr;
  std::vector<std::string> spawned;
};

class PlayerSpawning : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterPlayerClasses();
    campaigntest::RegisterCampaignClasses();
    minionKind.minionColour = TMinionE::kRed;
    campaign.avatarKind = &avatarKind;
    campaign.minionKind = &minionKind;
    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->id = 950;
    player->GetTower().world = &campaign;
    player->GetTower().tower.maxMinions = 4;
    old = PlaceKind<TAvatarE>(&avatarKind, 20, 20);
    SetAliasText(old->alias, "HERO");
    player->AddMember(old);
    player->SetLeader(old);
    for (int32_t i = 0; i < 2; ++i) {
      minions.push_back(PlaceKind<TMinionE>(&minionKind, 40 + i, 40));
      player->AddMember(minions.back());
    }
    player->control.Attach(&world);
    player->control.SetAvatar(old);
    markerHeld.Adopt(new SpawnEntryMarker);
    marker = markerHeld.As<SpawnEntryMarker>();
    SetAliasText(marker->alias, "GATEWAY");
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(marker), 0);
    marker->nodeX = 10;
    marker->nodeZ = 12;
    marker->nodeLayer = locomotiontest::kTerrain;
    ASSERT_GE(Nodes().GetNodePosition(marker->GetNode(), &marker->worldTransform.position), 0);
  }
  void TearDown() override {
    player->control.Detach();
    world.GetEntityManager().GetRoot().RemoveEntity(marker);
    for (int32_t i = player->GetMemberCount() - 1; i >= 0; --i) {
      TCharacterE* member = player->GetMember(i);
      player->RemoveMember(member);
      world.GetEntityManager().GetRoot().RemoveEntity(member);
    }
    ReleaseCharacters();
    playerHeld = nullptr;
    BehaviorWorldFixture::TearDown();
  }
  static int32_t Steps(const TKZNode& a, const TKZNode& b) { return std::abs(a.x - b.x) + std::abs(a.z - b.z); }
  void AddStored(int32_t strength, int32_t resourceId = 5) {
    TERef record;
    record.Adopt(new TMinionData);
    record.As<TMinionData>()->minionType = TMinionE::kRed;
    record.As<TMinionData>()->strength = strength;
    record.As<TMinionData>()->resourceId = resourceId;
    player->storedMinions.Add(record.Get());
  }

  TCharacterR avatarKind;
  TCharacterR minionKind;
  SpawnWorld campaign;
  TERef playerHeld;
  TPlayerE* player = nullptr;
  TAvatarE* old = nullptr;
  std::vector<TMinionE*> minions;
  TERef markerHeld;
  SpawnEntryMarker* marker = nullptr;
};

TEST_F(PlayerSpawning, ANewAvatarAtTheEntryPointLeadsWithTheOldAliasAndTheMembersAround) {
  TERef heldOld(old);
  ASSERT_EQ(player_spawning::SpawnAvatarAt(*player, marker), 0);
  TCharacterE* fresh = player->GetLeader();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  EXPECT_TRUE(fresh->IsKindOf(TAvatarE::kClassId));
  EXPECT_EQ(player->control.GetAvatar(), fresh);
  EXPECT_STREQ(fresh->alias, "HERO");
  EXPECT_TRUE(old->alias == nullptr || old->alias[0] == '\0');
  EXPECT_FALSE(old->IsActive()) << "the old avatar left the world";
  EXPECT_EQ(player->GetMemberCount(), 3);
  EXPECT_EQ(fresh->GetNode(), marker->GetNode());
  for (TMinionE* minion : minions)
    EXPECT_LE(Steps(minion->GetNode(), marker->GetNode()), 2 * player_spawning::kMemberReach);
}

// The world refuses the new avatar (no entity id left): the old one stays
// leader, named, in the world, and nobody moved.
TEST_F(PlayerSpawning, ARefusedNewAvatarKeepsTheOld) {
  world.GetEntityManager().SetIdRange(old->id, old->id, old->id);
  const TKZNode minionNode = minions[0]->GetNode();
  EXPECT_EQ(player_spawning::SpawnAvatarAt(*player, marker), -1);
  EXPECT_EQ(player->GetLeader(), old);
  EXPECT_EQ(player->control.GetAvatar(), old);
  EXPECT_STREQ(old->alias, "HERO");
  EXPECT_TRUE(old->IsActive());
  EXPECT_EQ(player->GetMemberCount(), 3);
  EXPECT_EQ(minions[0]->GetNode(), minionNode);
}

// Six stored minions and a maximum of four: the first two go back to the
// tower, four stand around the leader; a record that names no minion
// resource is skipped with a level-4 line.
TEST_F(PlayerSpawning, StoredMinionsOverTheMaximumGoBackFirstOnesFirst) {
  campaign.location.name = TEString("NOWHERE");
  for (int32_t i = 0; i < 6; ++i) AddStored(10 + i);
  {
    testsupport::DebugCapture capture;
    EXPECT_EQ(player_spawning::SpawnPlayer(*player, 0), 0);
    EXPECT_TRUE(capture.Contains(4, "Trying to spawn at entry point NOWHERE, which does not exist"));
  }
  EXPECT_EQ(player->GetLeader(), old) << "no entry point: the avatar stays";
  ASSERT_EQ(player->GetTower().tower.minions.GetCount(), 2);
  EXPECT_EQ(player->GetTower().tower.minions.GetMinion(0)->strength + player->GetTower().tower.minions.GetMinion(1)->strength,
            21);
  EXPECT_EQ(player->GetMemberCount(), 3 + 4);
  for (int32_t i = 3; i < player->GetMemberCount(); ++i)
    EXPECT_LE(Steps(player->GetMember(i)->GetNode(), old->GetNode()), 2 * player_spawning::kMemberReach);
  EXPECT_EQ(player->storedMinions.GetCount(), 0);

  AddStored(30, 99);
  testsupport::DebugCapture capture;
  player_spawning::SpawnPlayer(*player, 0);
  EXPECT_TRUE(capture.Contains(4, "names no minion resource"));
  EXPECT_EQ(player->GetMemberCount(), 7);
}

// The location's entry point by name, else the default link's target; at
// map start the avatar spawns there.
TEST_F(PlayerSpawning, TheNamedEntryPointIsWhereThePlayerSpawns) {
  campaign.location.name = TEString("GATEWAY");
  bool respawn = true;
  EXPECT_EQ(player_spawning::FindEntryPoint(*player, &respawn), marker);
  EXPECT_FALSE(respawn);
  EXPECT_EQ(player_spawning::SpawnPlayer(*player, 0), 0);
  EXPECT_NE(player->GetLeader(), old);
  EXPECT_EQ(player->GetLeader()->GetNode(), marker->GetNode());
  EXPECT_EQ(player->currentEntryPoint.Get(), marker);
}

TEST_F(PlayerSpawning, TheMinionCheatMakesOneColourOnlyWhileCheatsAreAllowed) {
  struct Case {
    bool allowed;
    int32_t colour;
    int32_t made;
  };
  const Case cases[] = {{false, 2, 0}, {true, 3, 0}, {true, 0, 0}, {true, 16, 0}, {true, 2, 1}};
  for (const Case& c : cases) {
    SetConsoleScriptsAllowed(c.allowed);
    const int32_t before = player->GetMemberCount();
    campaign.spawned.clear();
    player_spawning::SpawnMinionOfColour(*player, c.colour);
    EXPECT_EQ(player->GetMemberCount() - before, c.made) << c.allowed << " " << c.colour;
    if (c.made) {
      ASSERT_EQ(campaign.spawned.size(), 1u);
      EXPECT_EQ(campaign.spawned[0], "Red Minion / Red Minion - Lvl1");
    }
  }
  SetConsoleScriptsAllowed(false);
}

}  // namespace player_spawning_tests
