// The avatar's journey with the game's classes as the game registers them:
// on a generated map it starts with the items of its player's stored data,
// dies of a blow (its minions turn to "VORTHANEDEAD", the one the player
// controls keeps its mode), is resurrected with its items, leaves the map
// storing them into the game's record, and gets them back on a second map.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/Resource/ELibrary.h"
#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Items/ItemClasses.h"
#include "game/Player/Player.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/World/World.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/tests/MoveGrid.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr int32_t kTerrain = 127;
enum : int32_t { kSword = 10, kArmour = 12, kPotion = 14 };

// The player's respawn choice and its own scheduling come with the player's
// issue: here the avatar rises where it fell, and the player is ticked every
// world step, ticking its members (the avatar and its minions) with it.
class JourneyPlayer : public TPlayerE {
 public:
  uint32_t GetPresenceFlags() override { return kPresenceScheduled; }
  int64_t GetUpdateInterval() override { return 1; }
  int32_t PrepareRespawn(TCharacterE* avatar) override {
    ++respawns;
    return avatar ? 0 : -1;
  }
  int32_t respawns = 0;
};

// One generated map in a game world.
struct MapRun {
  explicit MapRun(int32_t size) {
    map.Create(size, size);
    TKZWorldAttachRecord record;
    record.map = &map;
    EXPECT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
    EXPECT_EQ(0, map.Register(nullptr, nullptr, 1));
    EXPECT_EQ(0, map.Activate());
    move_grid::Floor(*world.GetNodeManagerObject().GetMoveSystem(), 0, 0, size - 1, size - 1, kTerrain);
  }
  ~MapRun() {
    for (TERef& ref : placed) {
      auto* entity = ref.As<TKZEntity>();
      if (auto* c = ref.As<TCharacterE>(); c && entity->IsKindOf(TCharacterE::kClassId)) {
        c->actionControl.Reset();
        if (c->octreeNode) world.GetEntityManager().GetEntityOctree().RemoveEntity(c);
        c->items.ClearAll();
      }
    }
    map.Deactivate();
    for (TERef& ref : placed) world.GetEntityManager().GetRoot().RemoveEntity(ref.As<TKZEntity>());
  }
  void Remove(TKZEntity* entity) { world.GetEntityManager().GetRoot().RemoveEntity(entity); }
  void Add(TKZEntity* entity) {
    placed.emplace_back(entity);
    EXPECT_EQ(0, world.GetEntityManager().GetRoot().AddEntity(entity));
  }
  // The character at the node, in the world's octree.
  void Place(TCharacterE* c, int32_t x, int32_t z) {
    c->nodeX = x;
    c->nodeZ = z;
    c->nodeLayer = kTerrain;
    TEVector3 p;
    EXPECT_GE(world.GetNodeManagerObject().GetNodePosition({x, z, kTerrain}, &p), 0);
    c->SetWorldTransform({p, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    c->layerTransform.position = p;
    c->boundingSphere = {p, 0.5f};
    Add(c);
    TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
    if (c->octreeNode)
      octree.MoveEntity(c);
    else
      octree.InsertEntity(c);
  }
  int32_t Tick() {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = 33333;
    return world.RunWorldTick(data.As<TKZSimulationData>());
  }

  TWorld world;
  TMap map;
  std::vector<TERef> placed;
};

class AvatarJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    ASSERT_GE(RegisterGameClasses(), 0);
    managerRef.Adopt(new TResourceManager);
    manager = managerRef.As<TResourceManager>();
    library.Adopt(new TELibrary);
    ASSERT_EQ(library.As<TELibrary>()->AttachToManager(manager), S_OK);
    RegisterItem<TSwordIR>("SWORD", kSword);
    RegisterItem<TForgeArmorIR>("ARMOUR", kArmour);
    RegisterItem<TPotionIR>("POTION", kPotion);

    avatarKind.Adopt(new TAvatarR);
    auto* avatar = avatarKind.As<TAvatarR>();
    avatar->lifeValues.maximumLife = 100.0f;
    avatar->lifeValues.destroyOnDeath = 0;
    avatar->respawnInvulnerability = 2.0f;
    TERef level;
    level.Adopt(new TAvatarCorruptionLevelAttr);
    avatar->corruption.levels.Add(level.Get());
    RegisterKind(avatar, "AVATAR", 300);

    minionKind.Adopt(new TCharacterR);
    auto* minion = minionKind.As<TCharacterR>();
    minion->lifeValues.maximumLife = 10.0f;
    for (const char* name : {"FOLLOW", "VORTHANEDEAD"}) {
      TERef mode;
      mode.Adopt(new TCBehaviorMode);
      mode.As<TCBehaviorMode>()->name = name;
      minion->behaviorResources.modes.Add(mode.Get());
    }
    RegisterKind(minion, "MINION", 301);
  }
  void TearDown() override {
    for (TERef* kind : {&avatarKind, &minionKind}) kind->As<TCharacterR>()->SetLibrary(nullptr);
    ShutdownGameClasses();
    ShutdownBaseLibrary();
  }
  template <class T>
  void RegisterItem(const char* name, int32_t id) {
    TERef ref;
    ref.Adopt(new T);
    ref.As<TItemR>()->model = &model;
    ASSERT_EQ(manager->RegisterResource(ref.As<TItemR>(), name, id), S_OK);
  }
  void RegisterKind(TCharacterR* kind, const char* name, int32_t id) {
    // The life settings the entity binds when it enters the world.
    kind->lifeTracker = &kind->lifeValues;
    ASSERT_EQ(manager->RegisterResource(kind, name, id), S_OK);
    kind->SetLibrary(library.As<TELibrary>());
  }
  // A new character of the kind with its life values, as a spawn with an
  // appearance gives it.
  TCharacterE* Spawn(const TERef& kind, TERef& out) {
    EXPECT_EQ(kind.As<TCharacterR>()->SpawnEntity(out), 0);
    auto* character = out.As<TCharacterE>();
    character->lifeTracker.Bind(&kind.As<TCharacterR>()->lifeValues);
    return character;
  }
  // The player's start on a map: a new avatar in its group, restored from
  // the player's stored data as the player part does when the avatar starts.
  TAvatarE* StartAvatar(MapRun& run, JourneyPlayer* player, TERef& held) {
    auto* avatar = static_cast<TAvatarE*>(Spawn(avatarKind, held));
    avatar->groupId = player->id;
    avatar->keepAvatarData = 1;
    run.Place(avatar, 10, 10);
    player->SetLeader(avatar);
    EXPECT_EQ(run.Tick(), 0);
    EXPECT_TRUE(avatar->IsActive());
    RestoreAvatar(player->GetAvatarData(), avatar);
    return avatar;
  }
  static int32_t EquippedId(TCharacterE* c, int32_t slot) {
    TKZEntity* item = c->items.GetEquipped(slot);
    return item ? item->GetResource()->GetId() : -1;
  }
  static std::vector<int32_t> CarriedIds(TCharacterE* c) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < c->items.GetEntityCount(); ++i) {
      TKZEntity* item = c->items.GetEntity(i);
      bool equipped = false;
      for (int32_t slot = 0; slot < TCItemSlots::kSlotCount; ++slot) equipped |= c->items.GetEquipped(slot) == item;
      if (!equipped) ids.push_back(item->GetResource()->GetId());
    }
    return ids;
  }

  TREModelResource model;
  TERef managerRef;
  TResourceManager* manager = nullptr;
  TERef library;
  TERef avatarKind;
  TERef minionKind;
};

TEST_F(AvatarJourney, DeathResurrectionAndItemsOnASecondMap) {
  TGame game;
  {
    MapRun first(64);
    TERef playerHeld;
    playerHeld.Adopt(new JourneyPlayer);
    auto* player = playerHeld.As<JourneyPlayer>();
    first.Add(player);
    player->GetTower().tower.maxHitPoints = 100.0f;  // the avatar's maximum health outside matches
    TAvatarData& start = *player->GetAvatarData();
    start.weapon = kSword;
    start.armour = kArmour;
    start.itemValues[2][1] = 6;  // the forge armour's values go along
    start.items.Add(kPotion);

    TERef avatarHeld;
    TAvatarE* avatar = StartAvatar(first, player, avatarHeld);
    ASSERT_EQ(EquippedId(avatar, TCItems::kSlotWeapon), kSword);
    ASSERT_EQ(EquippedId(avatar, TCItems::kSlotArmour), kArmour);
    ASSERT_EQ(CarriedIds(avatar), std::vector<int32_t>({kPotion}));

    TERef minionHeld[2];
    TCharacterE* minions[2];
    for (int32_t i = 0; i < 2; ++i) {
      minions[i] = Spawn(minionKind, minionHeld[i]);
      minions[i]->groupId = player->id;
      first.Place(minions[i], 12 + i, 10);
      minions[i]->behaviorManager.mode =
          static_cast<TCBehaviorMode*>(minionKind.As<TCharacterR>()->behaviorResources.modes.GetItem(0));
    }
    minions[1]->stateFlags |= 0x80;  // the one the player controls now
    TERef enemyHeld;
    TCharacterE* enemy = Spawn(minionKind, enemyHeld);
    first.Place(enemy, 20, 20);
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(first.Tick(), 0);
    ASSERT_EQ(avatar->GetGroup(), player);
    ASSERT_EQ(player->members.members.GetCount(), 3);
    EXPECT_TRUE(avatar->lookValid) << "the world's update computed the look";

    // A blow beyond its life.
    TDirectDamageRecord blow;
    blow.values.channels[kChannelPhysical] = 1000.0f;
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.sender = enemy;
    message.code = TLifeTrackerE::kMessageDirectDamage;
    message.words[0] = reinterpret_cast<intptr_t>(&blow);
    avatar->Notify(&message);
    ASSERT_TRUE(avatar->IsDead());
    EXPECT_STREQ(minions[0]->behaviorManager.mode->name.CStr(), "VORTHANEDEAD");
    EXPECT_STREQ(minions[1]->behaviorManager.mode->name.CStr(), "FOLLOW");
    // The dead master's minions carry a gibbing self-destruct of one or two
    // ticks with no blast; the controlled one carries none.
    const auto* destruct =
        static_cast<const TCSelfDestructEffect*>(minions[0]->effects.FindExact(TCSelfDestructEffect::kClassId));
    ASSERT_NE(destruct, nullptr);
    EXPECT_TRUE(minions[0]->effects.IsActiveExact(TCSelfDestructEffect::kClassId));
    EXPECT_EQ(destruct->gibbed, 1);
    EXPECT_EQ(destruct->radius, 0.0f);
    EXPECT_TRUE(destruct->remainingCount == 1 || destruct->remainingCount == 2) << destruct->remainingCount;
    EXPECT_LT(destruct->timeToNextTick, 1000000);
    EXPECT_EQ(minions[1]->effects.FindExact(TCSelfDestructEffect::kClassId), nullptr);
    ASSERT_EQ(first.Tick(), 0);

    // Resurrected where it fell, full, invulnerable, with its items.
    ASSERT_EQ(avatar->Resurrect(nullptr, avatar->GetNode(), 0.5f), 0);
    EXPECT_EQ(player->respawns, 1);
    EXPECT_FALSE(avatar->IsDead());
    EXPECT_EQ(avatar->lifeTracker.life, avatar->lifeTracker.maximumLife);
    EXPECT_TRUE(avatar->lifeTracker.invulnerable);
    EXPECT_EQ(EquippedId(avatar, TCItems::kSlotWeapon), kSword);
    EXPECT_EQ(EquippedId(avatar, TCItems::kSlotArmour), kArmour);
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(first.Tick(), 0);
    EXPECT_TRUE(avatar->lifeTracker.invulnerable) << "for two seconds";

    // Leaving the map: the avatar is kept in the game's record.
    avatar->lifeTracker.life = 40.0f;
    TAvatarData leaving;
    ASSERT_TRUE(avatar->keepAvatarData);
    StoreAvatar(&leaving, avatar);
    TPlayerStoreArgs args;
    args.avatar = &leaving;
    StorePlayerIntoGame(player->GetTower(), game, nullptr, args);
    first.Remove(avatar);
  }
  {
    MapRun second(32);
    TERef playerHeld;
    playerHeld.Adopt(new JourneyPlayer);
    auto* player = playerHeld.As<JourneyPlayer>();
    second.Add(player);
    TLocationData location;
    HandGameToPlayer(game, player->GetTower(), location, nullptr);
    // The player takes the game's avatar data (the player part's step).
    TAvatarData& taken = *player->GetAvatarData();
    const TAvatarData& kept = game.avatarData;
    taken.shield = kept.shield;
    taken.weapon = kept.weapon;
    taken.armour = kept.armour;
    taken.helmet = kept.helmet;
    taken.hitPoints = kept.hitPoints;
    taken.mana = kept.mana;
    taken.armourSet = kept.armourSet;
    std::copy(&kept.itemValues[0][0], &kept.itemValues[0][0] + 16, &taken.itemValues[0][0]);
    taken.items.Copy(kept.items);

    TERef avatarHeld;
    TAvatarE* avatar = StartAvatar(second, player, avatarHeld);
    EXPECT_EQ(avatar->lifeTracker.life, 40.0f);
    EXPECT_EQ(EquippedId(avatar, TCItems::kSlotWeapon), kSword);
    ASSERT_EQ(EquippedId(avatar, TCItems::kSlotArmour), kArmour);
    int32_t values[4] = {};
    int32_t id = -1;
    ASSERT_TRUE(GetAvatarItemServices().describe(avatar->items.GetEquipped(TCItems::kSlotArmour), &id, values));
    EXPECT_EQ(values[1], 6);
    const std::vector<int32_t> carried = CarriedIds(avatar);
    ASSERT_FALSE(carried.empty());
    for (const int32_t carriedId : carried) EXPECT_EQ(carriedId, kPotion);
    ASSERT_EQ(second.Tick(), 0);
  }
}

}  // namespace
