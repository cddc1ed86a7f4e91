// The player's avatar and carried minions put into the world: a new avatar
// at an entry point in place of the old (or the old kept when the world
// refuses the new), the stored minions over the maximum given back, and the
// minion cheat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/PlayerGates.h"
#include "game/Player/PlayerSpawning.h"
#include "kz/Network/KZNetworkThread.h"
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

  TAvatarR avatarKind;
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

// A member placed around the new avatar covers the cells of its new node,
// no longer those of the place it left.
TEST_F(PlayerSpawning, AMemberPlacedAroundTheAvatarCoversItsNewPlace) {
  auto covered = [](TMinionE* minion) {
    TKZNodeList nodes;
    minion->footprint.CollectNodes(&nodes, 0);
    std::vector<TKZNode> out;
    for (int32_t i = 0; i < nodes.GetCount(); ++i) out.push_back(nodes[i]);
    return out;
  };
  const TKZNode before = minions[0]->GetNode();
  minions[0]->LeaveFootprint();  // its step in the world
  ASSERT_NE(covered(minions[0]), std::vector<TKZNode>{}) << "the placed minion covers its node";
  ASSERT_EQ(player_spawning::SpawnAvatarAt(*player, marker), 0);
  ASSERT_NE(minions[0]->GetNode(), before);
  const std::vector<TKZNode> after = covered(minions[0]);
  EXPECT_NE(std::find(after.begin(), after.end(), minions[0]->GetNode()), after.end());
  EXPECT_EQ(std::find(after.begin(), after.end(), before), after.end());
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
  {
    // An alias of another class is a missing entry point.
    campaign.location.name = TEString("HERO");
    testsupport::DebugCapture capture;
    EXPECT_EQ(player_spawning::FindEntryPoint(*player, nullptr), nullptr);
    EXPECT_TRUE(capture.Contains(4, "Trying to spawn at entry point HERO, which does not exist"));
  }
  campaign.location.name = TEString("GATEWAY");
  bool respawn = true;
  EXPECT_EQ(player_spawning::FindEntryPoint(*player, &respawn), marker);
  EXPECT_FALSE(respawn);
  EXPECT_EQ(player_spawning::SpawnPlayer(*player, 0), 0);
  EXPECT_NE(player->GetLeader(), old);
  EXPECT_EQ(player->GetLeader()->GetNode(), marker->GetNode());
  EXPECT_EQ(player->currentEntryPoint.Get(), marker);
  EXPECT_EQ(static_cast<TAvatarE*>(player->GetLeader())->invulnerabilityTime, 0) << "no spawn protection offline";
  EXPECT_EQ(player->GetLeader()->lifeTracker.invulnerable, 0);
}

// The refill (mode 1): the new avatar takes its full health and the
// avatar's maximum mana (the tower's, which its resource's mana does not
// hold back); the stored minions are not made.
TEST_F(PlayerSpawning, TheRefillSpawnGivesFullHealthAndTheAvatarsMaximumMana) {
  campaign.location.name = TEString("GATEWAY");
  avatarKind.lifeValues.maximumLife = 60.0f;
  avatarKind.mana = 10.0f;
  player->GetTower().tower.maxMana = 80.0f;
  player->avatarData.hitPoints = 5.0f;
  player->avatarData.mana = 1.0f;
  AddStored(10);
  ASSERT_EQ(player_spawning::SpawnPlayer(*player, 1), 0);
  ASSERT_NE(player->GetLeader(), old);
  auto* fresh = static_cast<TAvatarE*>(player->GetLeader());
  EXPECT_EQ(fresh->lifeTracker.life, 60.0f);
  EXPECT_EQ(fresh->mana, 80.0f);
  EXPECT_EQ(player->GetMemberCount(), 3) << "no stored minion made";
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

// A Vorthane gate of the test: its entry id, block cell, linked entry point
// and arrival mark.
class SpawnBlock : public TLocalEntity {
  TE_CLASS_INFO(SpawnBlock, TLocalEntity, 0x461030)
};
class SpawnGate : public SpawnBlock {
  TE_CLASS_INFO(SpawnGate, SpawnBlock, 0x46501B)

 public:
  int32_t entryId = -1;
  TKZNode cell;
  TKZEntity* linked = nullptr;
  bool mark = false;
  int32_t marks = 0;  // times marked
  bool holdsAvatar = false;
  bool hasCell = true;
};

std::vector<TKZEntity*> g_entries;
TKZEntity* g_chosen = nullptr;
int32_t g_matchPlayers = 0;
int32_t g_notified = -1;
TSharedReserveRecord* g_reserve = nullptr;

// The world's entries and the gates' workings, as the world and the level
// blocks install them.
class PlayerGateSpawning : public PlayerSpawning {
 protected:
  void SetUp() override {
    PlayerSpawning::SetUp();
    TPlayerGateCalls gates;
    gates.entryId = [](TKZEntity* gate) { return static_cast<SpawnGate*>(gate)->entryId; };
    gates.gateCell = [](TKZEntity* gate, TKZNode* cell) {
      *cell = static_cast<SpawnGate*>(gate)->cell;
      return static_cast<SpawnGate*>(gate)->hasCell;
    };
    gates.linkedEntryPoint = [](TKZEntity* gate) { return static_cast<SpawnGate*>(gate)->linked; };
    gates.setArrivalMark = [](TKZEntity* gate, bool marked) {
      static_cast<SpawnGate*>(gate)->mark = marked;
      static_cast<SpawnGate*>(gate)->marks += marked ? 1 : 0;
    };
    gates.containsAvatar = [](TKZEntity* gate, TKZEntity*) { return static_cast<SpawnGate*>(gate)->holdsAvatar; };
    SetPlayerGateCalls(gates);
    TPlayerWorldCalls calls;
    calls.entryCount = [](TKZWorld*) { return static_cast<int32_t>(g_entries.size()); };
    calls.entryAt = [](TKZWorld*, int32_t i) { return g_entries[static_cast<size_t>(i)]; };
    calls.chooseSpawnGate = [](TKZWorld*, TPlayerE*) { return g_chosen; };
    calls.matchPlayerCount = [](TKZWorld*) { return g_matchPlayers; };
    calls.notifyPlayerCount = [](TKZWorld*, int32_t count) { g_notified = count; };
    calls.sharedReserve = [](TKZWorld*) { return g_reserve; };
    SetPlayerWorldCalls(calls);
    for (int32_t i = 0; i < 3; ++i) {
      gatesHeld[i].Adopt(new SpawnGate);
      gate[i] = gatesHeld[i].As<SpawnGate>();
      gate[i]->entryId = 5 + i;
      gate[i]->cell = {1 + i, 1, locomotiontest::kTerrain};
      ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(gate[i]), 0);
      g_entries.push_back(gate[i]);
    }
  }
  void TearDown() override {
    for (SpawnGate* g : gate) world.GetEntityManager().GetRoot().RemoveEntity(g);
    g_entries.clear();
    g_chosen = nullptr;
    g_reserve = nullptr;
    g_notified = -1;
    SetPlayerGateCalls(TPlayerGateCalls());
    SetPlayerWorldCalls(TPlayerWorldCalls());
    SetNetworkGameFlags(false, false);
    PlayerSpawning::TearDown();
  }
  static TKZNode Centre(const SpawnGate* g) { return {g->cell.x * 8 + 4, g->cell.z * 8 + 4, g->cell.layer}; }
  int32_t LastEntry() { return player->GetTower().tower.lastGateAccessed; }

  TERef gatesHeld[3];
  SpawnGate* gate[3] = {};
};

// An unknown id moves nothing; a gate's id spawns in the gate, one whose
// linked entry point is active at that entry point; the id becomes the
// tower's last entry.
TEST_F(PlayerGateSpawning, AnEntryIdSpawnsAtItsGateOrItsLinkedEntryPointAndAnUnknownOneMovesNothing) {
  const TKZNode oldNode = old->GetNode(), minionNode = minions[0]->GetNode();
  EXPECT_EQ(player_spawning::SpawnAtEntryId(*player, 99), -1);
  EXPECT_EQ(player->GetLeader(), old);
  EXPECT_EQ(old->GetNode(), oldNode);
  EXPECT_EQ(minions[0]->GetNode(), minionNode);
  EXPECT_EQ(LastEntry(), -1);
  gate[1]->hasCell = false;
  EXPECT_EQ(player_spawning::SpawnAtEntryId(*player, 6), -1) << "a gate without a cell places nobody";
  EXPECT_EQ(player->GetLeader(), old);
  EXPECT_TRUE(old->IsActive());
  gate[1]->hasCell = true;

  ASSERT_EQ(player_spawning::SpawnAtEntryId(*player, 6), 0);
  TCharacterE* fresh = player->GetLeader();
  EXPECT_NE(fresh, old);
  EXPECT_LE(Steps(fresh->GetNode(), Centre(gate[1])), 2 * player_spawning::kGateReach);
  EXPECT_EQ(LastEntry(), 6);

  gate[2]->linked = marker;
  ASSERT_EQ(player_spawning::SpawnAtEntryId(*player, 7), 0);
  EXPECT_EQ(player->GetLeader()->GetNode(), marker->GetNode());
  EXPECT_EQ(LastEntry(), 7);
}

// Gate travel: every gate up to the destination is marked, the
// destination's mark cleared again, the leader in it; an unknown id marks
// every gate and moves nobody. The occupied gate is the one holding the
// avatar.
TEST_F(PlayerGateSpawning, EnteringAGateMarksTheGatesBeforeItAndPlacesTheLeaderInIt) {
  ASSERT_EQ(player_spawning::EnterGate(*player, 6), 0);
  EXPECT_TRUE(gate[0]->mark);
  EXPECT_FALSE(gate[1]->mark);
  EXPECT_EQ(gate[1]->marks, 1) << "marked, then cleared";
  EXPECT_EQ(gate[2]->marks, 0) << "the walk ends at the destination";
  EXPECT_LE(Steps(old->GetNode(), Centre(gate[1])), 2 * player_spawning::kGateReach);
  for (TMinionE* minion : minions)
    EXPECT_LE(Steps(minion->GetNode(), old->GetNode()), 2 * player_spawning::kMemberReach);

  const TKZNode at = old->GetNode();
  EXPECT_EQ(player_spawning::EnterGate(*player, 42), -1);
  EXPECT_EQ(old->GetNode(), at);
  EXPECT_TRUE(gate[2]->mark);

  for (SpawnGate* g : gate) g->mark = false;
  gate[1]->holdsAvatar = gate[2]->holdsAvatar = true;
  player_spawning::MarkOccupiedGate(*player);
  EXPECT_FALSE(gate[0]->mark);
  EXPECT_TRUE(gate[1]->mark);
  EXPECT_FALSE(gate[2]->mark) << "only the first";
}

// An online match: an inactive multiplayer gate is let go and the world's
// choice is used; the new avatar is protected for its resource's respawn
// time; the world hears the match's player count, and a player not below
// it spawns no minions. No minion cheat online.
TEST_F(PlayerGateSpawning, AnOnlinePlayerSpawnsAtTheWorldsGateWhenItsOwnIsInactive) {
  SetNetworkGameFlags(false, true);
  avatarKind.respawnInvulnerability = 2.5f;
  TERef gone;
  gone.Adopt(new SpawnGate);
  player->multiplayerGate.SetTarget(gone.As<SpawnGate>());
  g_chosen = gate[2];
  g_matchPlayers = 1;
  for (int32_t i = 0; i < 2; ++i) AddStored(10 + i);
  ASSERT_EQ(player_spawning::SpawnPlayer(*player, 0), 0);
  EXPECT_EQ(player->multiplayerGate.target.Get(), nullptr) << "the inactive gate is let go";
  EXPECT_EQ(LastEntry(), 7);
  EXPECT_NE(player->GetLeader(), old);
  EXPECT_LE(Steps(player->GetLeader()->GetNode(), Centre(gate[2])), 2 * player_spawning::kGateReach);
  auto* fresh = static_cast<TAvatarE*>(player->GetLeader());
  EXPECT_EQ(fresh->invulnerabilityTime, 2500000);
  EXPECT_EQ(fresh->lifeTracker.invulnerable, 1);
  fresh->UpdateInvulnerabilityAt(2500000, false, 0.0f);
  EXPECT_EQ(fresh->lifeTracker.invulnerable, 0) << "the protection runs out with its time";
  EXPECT_EQ(g_notified, 1);
  EXPECT_EQ(player->GetMemberCount(), 3 + 2) << "player 0 of 1 spawns its minions";

  player->playerNumber = 1;
  AddStored(12);
  player_spawning::SpawnPlayer(*player, 0);
  EXPECT_EQ(player->GetMemberCount(), 5) << "player 1 of 1 spawns no more";
  EXPECT_EQ(player->storedMinions.GetCount(), 1);

  SetConsoleScriptsAllowed(true);
  campaign.spawned.clear();
  EXPECT_EQ(player_spawning::SpawnMinionOfColour(*player, 2), -1);
  EXPECT_TRUE(campaign.spawned.empty());
  SetConsoleScriptsAllowed(false);
}

// The shared reserve's positive counts join the tower; none, nothing.
TEST_F(PlayerGateSpawning, TheSharedReservesCountsJoinTheTower) {
  player_spawning::TakeReserveFromLead(*player);
  EXPECT_EQ(player->GetTower().tower.minions.GetCount(), 0);
  TSharedReserveRecord reserve;
  reserve.counts[0] = 2;
  reserve.counts[1] = -1;
  reserve.counts[3] = 1;
  g_reserve = &reserve;
  player_spawning::TakeReserveFromLead(*player);
  ASSERT_EQ(player->GetTower().tower.minions.GetCount(), 3);
  EXPECT_EQ(player->GetTower().tower.minions.GetMinion(0)->minionType, TMinionE::kBrown);
  EXPECT_EQ(player->GetTower().tower.minions.GetMinion(2)->minionType, TMinionE::kBlue);
  EXPECT_EQ(reserve.users, 0);
}

// The strongest cocoon comes back as a minion on the node nearest the
// location; without a cocoon nothing is made.
TEST_F(PlayerSpawning, ACocoonedMinionRespawnsAtTheLocation) {
  TERef held;
  TKZTransform at = marker->GetWorldTransform();
  EXPECT_EQ(player_spawning::RespawnCocoonedMinion(*player, held, at), 0);
  EXPECT_EQ(held.Get(), nullptr) << "no cocoon";
  TERef record;
  record.Adopt(new TMinionData);
  record.As<TMinionData>()->minionType = TMinionE::kRed;
  player->GetTower().tower.cocoonedMinions.Add(record.Get());
  ASSERT_EQ(player_spawning::RespawnCocoonedMinion(*player, held, at), 0);
  auto* minion = held.As<TMinionE>();
  ASSERT_NE(minion, nullptr);
  EXPECT_EQ(minion->GetNode(), marker->GetNode());
  EXPECT_TRUE(minion->IsActive());
  EXPECT_EQ(player->GetMember(player->GetMemberCount() - 1), minion);
  EXPECT_EQ(player->GetTower().tower.cocoonedMinions.GetCount(), 0);
}

}  // namespace player_spawning_tests
