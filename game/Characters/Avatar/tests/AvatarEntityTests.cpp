// The avatar entity: its saved armour set, corruption and banner answers,
// respawn invulnerability and the session-timer hold, the pillage drop, the
// death's ambient file and the stored data it keeps between maps.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Resource/EResourceManager.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Characters/Animation/LookAtTargets.h"
#include "game/Characters/Resources/tests/ChunkFields.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Scene/AmbientEffectRequest.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using chunkfields::TopFields;
using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A player as the avatar sees it.
class TestPlayer : public TGroupE {
 public:
  bool IsPlayerGroup() const override { return true; }
  float GetCorruptionPercent() override { return corruptionPercent; }
  int32_t GetGold() override { return gold; }
  void SetGold(int32_t value) override { gold = value; }
  float GetPlayerMaxMana() override { return maxMana; }
  TAvatarData* GetAvatarData() override { return &data; }
  int32_t PrepareRespawn(TCharacterE*) override {
    ++prepared;
    return -5;  // refused: the test stops at the player's answer
  }
  bool GetPlayerMaxHitPoints(float* out) override {
    // Without a record the out value is left unwritten, so a caller has to go by the answer alone.
    if (maxHitPoints < 0.0f) return false;
    *out = maxHitPoints;
    return true;
  }

  float corruptionPercent = 0.0f;
  int32_t gold = 0;
  float maxMana = 0.0f;
  float maxHitPoints = -1.0f;  // negative: the player keeps no record of it
  TAvatarData data;
  int32_t prepared = 0;
};

// What the stub item services were asked to do, kept in call order so that tests can compare whole
// sequences.
struct ItemCalls {
  std::vector<int32_t> spawned;
  std::vector<std::vector<int32_t>> values;
  std::vector<int32_t> drops;
};
// The services are plain functions with no context argument, so the stubs reach the running test's
// record through this pointer. It is set only between SetUp and TearDown.
ItemCalls* g_calls = nullptr;

// Notes the id and refuses without filling the reference, so tests see which items were requested
// while no item ever exists.
int32_t SpawnNothing(TEResourceManager*, int32_t id, TERef&) {
  g_calls->spawned.push_back(id);
  return -1;
}
void RecordDrop(TAvatarE*, int32_t value) { g_calls->drops.push_back(value); }

// An avatar bound to a resource with 40 maximum life and owned by a test player, with the item
// services replaced by recording stubs. The player, resource and avatar are plain members, so the
// links between them are undone in TearDown rather than left to destruction.
class AvatarEntity : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    resource.lifeValues.maximumLife = 40.0f;
    ASSERT_EQ(avatar.BindResource(&resource), 0);
    avatar.lifeTracker.Bind(&resource.lifeValues);
    avatar.lifeTracker.maximumLife = 40.0f;
    // The player's id and the avatar's groupId must agree, as the avatar names its player both by
    // number and by reference.
    player.id = 77;
    avatar.groupId = 77;
    avatar.group = &player;
    g_calls = &calls;
    TAvatarItemServices services;
    services.spawn = &SpawnNothing;
    services.dropPlunder = &RecordDrop;
    SetAvatarItemServices(services);
  }
  void TearDown() override {
    SetAvatarItemServices(TAvatarItemServices{});
    g_calls = nullptr;
    // The pillage test points this shared record at a map on its own stack. Clearing it here also
    // covers a test that stops early at a failed assertion.
    GetMatchRecord().map = nullptr;
    avatar.group.ReleaseRef();
    avatar.UnbindResource();
  }

  ItemCalls calls;
  TestPlayer player;
  TAvatarR resource;
  TAvatarE avatar;
};

}  // namespace

TEST_F(AvatarEntity, ArmourSetIsSavedUnder500AndZeroReadsAsOne) {
  // Gives the raw bytes of field 500, or an empty vector when the field is absent, so a missing
  // field cannot pass for a stored zero.
  const auto find500 = [](const std::vector<uint8_t>& form) {
    for (const auto& field : TopFields(form))
      if (field.first == 500) return field.second;
    return std::vector<uint8_t>{};
  };
  TAvatarE fresh;
  EXPECT_EQ(find500(WriteArchive(fresh)), (std::vector<uint8_t>{1, 0, 0, 0})) << "an enumeration is always written";
  fresh.armorSetIndex = 3;
  // The value is stored as four bytes, lowest first, so 3 reads 03 00 00 00.
  EXPECT_EQ(find500(WriteArchive(fresh)), (std::vector<uint8_t>{3, 0, 0, 0}));

  for (int32_t stored : {0, 4}) {
    TAvatarE read;
    // Starts at 2, a value neither case expects, so the result has to come from the archive: a
    // stored 0 reads as 1 and a stored 4 stays 4.
    read.armorSetIndex = 2;
    ASSERT_TRUE(ReadArchive(read, ArchiveChunk().Int(500, stored).Bytes()));
    EXPECT_EQ(read.GetArmorKind(), stored == 0 ? 1 : stored);
  }
  // The local entity's bits with 0x20 (3 becomes 35), and the character's
  // scheduling bit: an avatar that entered a world is updated.
  EXPECT_EQ(fresh.GetPresenceFlags() & 0x23u, 35u);
  EXPECT_TRUE(fresh.GetPresenceFlags() & TKZEntity::kPresenceScheduled);
}

TEST_F(AvatarEntity, CorruptionOverrideAndThePlayersPercentage) {
  player.corruptionPercent = 40.0f;
  EXPECT_FLOAT_EQ(avatar.GetCorruption(), 0.4f) << "the player's percentage as a fraction";
  // An override takes precedence over the player's 40 percent and is clamped to -1..1, so 2.0
  // gives 1.0 and -3.0 gives -1.0.
  avatar.SetCorruptionOverride(2.0f);
  EXPECT_EQ(avatar.GetCorruption(), 1.0f);
  avatar.SetCorruptionOverride(-3.0f);
  EXPECT_EQ(avatar.GetCorruption(), -1.0f);
  // Infinity is not clamped to 1.0 like other large values: it means no override, and the player's
  // 0.4 shows through again.
  avatar.SetCorruptionOverride(kInfinity);
  EXPECT_FLOAT_EQ(avatar.GetCorruption(), 0.4f);

  // With no player there is nobody to ask, so each query falls back to a neutral answer. The
  // banner answer 8 is the same one an unknown banner name gets.
  TAvatarE alone;
  EXPECT_EQ(alone.GetCorruption(), 0.0f);
  EXPECT_EQ(alone.GetBannerIndex(), 8);
  EXPECT_EQ(alone.GetAvatarMaxMana(), 0.0f);
}

TEST_F(AvatarEntity, BannerNamesGiveTheirIndex) {
  struct Case {
    const char* name;
    int32_t index;
  };
  // Case is ignored but the spelling must match in full: the number in the name less one is the
  // index, so "BANNER 07 V 03" gives 6. A missing space, a trailing space, an empty name and null
  // all give 8.
  for (const Case& c : {Case{"Banner 01 broken", 0}, Case{"banner 03 r 02", 2}, Case{"BANNER 07 V 03", 6},
                        Case{"Banner 03 R02", 8}, Case{"Banner 03 R 02 ", 8}, Case{"", 8}, Case{nullptr, 8}})
    EXPECT_EQ(BannerIndexFromName(c.name), c.index) << (c.name ? c.name : "(null)");
}

TEST_F(AvatarEntity, RespawnInvulnerabilityLastsItsSeconds) {
  resource.respawnInvulnerability = 8.0f;
  avatar.StartRespawnInvulnerability();
  // The resource states seconds and the avatar counts microseconds: 8.0 becomes 8,000,000.
  EXPECT_EQ(avatar.invulnerabilityTime, 8000000);
  EXPECT_EQ(avatar.lifeTracker.invulnerable, 1);
  // Leaves exactly 1 microsecond, so the flag must still stand; the next update of 1 takes the
  // time to 0 and clears it.
  avatar.UpdateInvulnerabilityAt(7999999, false, 0.0f);
  EXPECT_EQ(avatar.lifeTracker.invulnerable, 1);
  avatar.UpdateInvulnerabilityAt(1, false, 0.0f);
  EXPECT_EQ(avatar.lifeTracker.invulnerable, 0) << "the update reaching 0 clears it";
  // Sets the flag by hand while the time is already 0. Only the update that reaches 0 clears the
  // flag, so one raised by something else survives.
  avatar.lifeTracker.invulnerable = 1;
  avatar.UpdateInvulnerabilityAt(1000, false, 0.0f);
  EXPECT_EQ(avatar.lifeTracker.invulnerable, 1) << "nothing happens once the time is spent";
}

// A "Respawn Invulnerability" of no time (0, below 0, not a number) is no
// invulnerability: the flag, never counted down, would last for ever. Far
// too long saturates.
TEST_F(AvatarEntity, RespawnInvulnerabilityOfNoTimeLeavesTheAvatarVulnerable) {
  for (const float seconds : {0.0f, -1.0f, -1e30f, std::numeric_limits<float>::quiet_NaN()}) {
    resource.respawnInvulnerability = seconds;
    // Cleared for each value so that a flag left by an earlier one cannot affect the result.
    avatar.lifeTracker.invulnerable = 0;
    avatar.StartRespawnInvulnerability();
    EXPECT_EQ(avatar.invulnerabilityTime, 0) << seconds;
    EXPECT_EQ(avatar.lifeTracker.invulnerable, 0) << seconds;
    // An ordinary frame's update afterwards must not raise the flag either.
    avatar.UpdateInvulnerabilityAt(33333, false, 0.0f);
    EXPECT_EQ(avatar.lifeTracker.invulnerable, 0) << seconds;
  }
  resource.respawnInvulnerability = 1e30f;
  avatar.StartRespawnInvulnerability();
  // 1e30 seconds would be 1e36 microseconds, far above the 64-bit limit of about 9.2e18, so the
  // time stops at that limit instead of overflowing.
  EXPECT_EQ(avatar.invulnerabilityTime, INT64_MAX);
  // One microsecond is left after this huge step, so the avatar is still invulnerable.
  avatar.UpdateInvulnerabilityAt(INT64_MAX - 1, false, 0.0f);
  EXPECT_EQ(avatar.lifeTracker.invulnerable, 1);
}

// While the match's timer is below -1.0 the avatar holds one protection
// count, given back when the timer rises; a count per update would never be
// taken back and leave it invulnerable all match.
TEST_F(AvatarEntity, TheSessionTimerHoldsOneProtectionCount) {
  // Five updates with the timer held must add up to one count, not five; the avatar has to
  // remember that it already holds it.
  for (int32_t i = 0; i < 5; ++i) avatar.UpdateInvulnerabilityAt(33333, true, -2.0f);
  EXPECT_EQ(avatar.lifeTracker.protectionCount, 1);
  // Once the timer is above the limit the single count is given back, which brings the total to 0
  // and not below.
  avatar.UpdateInvulnerabilityAt(33333, true, 30.0f);
  EXPECT_EQ(avatar.lifeTracker.protectionCount, 0);
  avatar.UpdateInvulnerabilityAt(33333, true, -1.0f);
  EXPECT_EQ(avatar.lifeTracker.protectionCount, 0) << "-1.0 itself does not hold";
  avatar.UpdateInvulnerabilityAt(33333, false, -2.0f);
  EXPECT_EQ(avatar.lifeTracker.protectionCount, 0) << "outside matches the timer means nothing";
}

// While the match's timer holds the players, a resurrection does nothing
// and answers 0; the player is not even asked.
TEST_F(AvatarEntity, AResurrectionWaitsWhileTheSessionTimerHolds) {
  struct Case {
    bool match;
    float timer;
    int32_t answer;
    int32_t prepared;
  };
  // An answer of -5 comes from the test player's refusal and proves it was asked; 0 with no
  // preparation means the call stopped earlier. The timer -1.0 is the boundary and already lets
  // the resurrection through, and outside a match -2.0 holds nothing.
  for (const Case& c : {Case{true, -2.0f, 0, 0}, Case{true, -1.0f, -5, 1}, Case{true, 10.0f, -5, 1},
                        Case{false, -2.0f, -5, 1}}) {
    player.prepared = 0;
    SetNetworkGameFlags(c.match, false);
    EXPECT_EQ(avatar.ResurrectAt(nullptr, avatar.GetNode(), c.timer), c.answer) << c.match << " " << c.timer;
    EXPECT_EQ(player.prepared, c.prepared) << c.match << " " << c.timer;
  }
  // The network flags are shared by the whole process and TearDown does not reset them, so each
  // test that sets them puts them back.
  SetNetworkGameFlags(false, false);
}

TEST_F(AvatarEntity, APillageDeathDropsATenthOfTheGold) {
  MapListEntry map;
  map.gameMode = kGameModePlunder;
  GetMatchRecord().map = &map;
  struct Case {
    int32_t gold;
    int32_t left;
    std::vector<int32_t> drops;
  };
  // The tenth is rounded down: 25 gives 2 and leaves 23. With 5 the share is 0, yet the drop
  // service is still called with 0; with no gold at all it is not called.
  for (const Case& c : {Case{25, 23, {2}}, Case{5, 5, {0}}, Case{0, 0, {}}}) {
    calls.drops.clear();
    player.gold = c.gold;
    avatar.DropPlunderGold();
    EXPECT_EQ(player.gold, c.left) << c.gold;
    EXPECT_EQ(calls.drops, c.drops) << c.gold;
  }
  // Changes the map the match record already points at, so the same death now happens under
  // another game mode.
  map.gameMode = kGameModeDeathMatch;
  player.gold = 25;
  avatar.DropPlunderGold();
  EXPECT_EQ(player.gold, 25) << "only the pillage match drops gold";
}

TEST_F(AvatarEntity, DeathAmbientFileNamesTheKindOfDeath) {
  TAmbientEffectRequest request;
  ASSERT_TRUE(BuildDeathAmbientEffect("C:\\Game\\", true, &request));
  EXPECT_STREQ(request.scriptPath, "C:\\Game\\amBXData\\Effects\\VorthaneDeath_Gibbed.xml");
  EXPECT_EQ(request.kind, TAmbientEffectRequest::kKindPlayScript);
  EXPECT_EQ(request.first, kInfinity);
  // The base path is put in front as it stands, with no separator added, so it must end in its
  // own; an empty base gives a relative path.
  ASSERT_TRUE(BuildDeathAmbientEffect("", false, &request));
  EXPECT_STREQ(request.scriptPath, "amBXData\\Effects\\VorthaneDeath_Normal.xml");

  // A base path that leaves no room: nothing, never a cut name.
  const std::string longBase(250, 'x');
  EXPECT_FALSE(BuildDeathAmbientEffect(longBase.c_str(), false, &request));
  // The request still held the path of the earlier successful call, so an empty string here shows
  // that a failure clears it. The full name would have needed 291 characters.
  EXPECT_EQ(request.scriptPath[0], '\0');
}

TEST_F(AvatarEntity, StoreAndRestoreHealthManaAndArmourSet) {
  player.maxMana = 5.0f;
  avatar.lifeTracker.life = 12.0f;
  avatar.mana = 3.0f;
  avatar.armorSetIndex = 2;
  TAvatarData stored;
  // Filled in beforehand so the test can tell that storing overwrites old contents: the shield
  // slot becomes -1 and the item list is emptied.
  stored.shield = 9;
  stored.items.Add(4);
  StoreAvatar(&stored, &avatar);
  EXPECT_EQ(stored.shield, -1) << "no shield worn";
  EXPECT_EQ(stored.weapon, -1);
  EXPECT_EQ(stored.items.GetCount(), 0);
  EXPECT_EQ(stored.hitPoints, 12.0f);
  EXPECT_EQ(stored.mana, 3.0f);
  EXPECT_EQ(stored.armourSet, 2);

  struct Case {
    float health;
    float mana;
    float life;
    float manaAfter;
  };
  // Reset (nothing stored): full; stored above the maxima: the maxima; a
  // health of 0 or less restores both in full, whatever the mana.
  for (const Case& c : {Case{-1.0f, -1.0f, 40.0f, 5.0f}, Case{50.0f, 10.0f, 40.0f, 5.0f},
                        Case{30.0f, 2.0f, 30.0f, 2.0f}, Case{0.0f, 1.0f, 40.0f, 5.0f}}) {
    TAvatarData data;
    data.hitPoints = c.health;
    data.mana = c.mana;
    // Life and mana start at values no case expects, so each result must come from the restore.
    avatar.lifeTracker.life = 1.0f;
    avatar.mana = 0.0f;
    // The armour set is part of the record as well, so the 3 worn before the restore has to give
    // way to the record's default of 1.
    avatar.armorSetIndex = 3;
    RestoreAvatar(&data, &avatar);
    EXPECT_EQ(avatar.lifeTracker.life, c.life) << c.health;
    EXPECT_EQ(avatar.mana, c.manaAfter) << c.health;
    EXPECT_EQ(avatar.GetArmorKind(), 1) << "a reset record gives armour set 1";
  }
  EXPECT_TRUE(calls.spawned.empty()) << "a reset record re-creates no item";

  // Stored ids are re-created from their resources, equipped ones first.
  TAvatarData items;
  items.weapon = 12;
  // 0 is a valid resource id; an empty slot is -1. The helmet must therefore be requested like the
  // weapon.
  items.helmet = 0;
  items.items.Add(5);
  items.items.Add(5);
  RestoreAvatar(&items, &avatar);
  // Both copies of 5 are requested, and the stub's refusal of each item does not stop the ones
  // after it.
  EXPECT_EQ(calls.spawned, (std::vector<int32_t>{12, 0, 5, 5}));
}

TEST_F(AvatarEntity, LookAtFollowsTheIdleAndCombatConfigurations) {
  TERef idle, combat, behaviour;
  idle.Adopt(new TLookAtConfiguration);
  combat.Adopt(new TLookAtConfiguration);
  resource.lookAtIdle.configuration = idle;
  resource.lookAtCombat.configuration = combat;
  // Null stands for no look-at deformation on the avatar, which lets the checks below compare one
  // pointer for both absence and choice.
  const auto shown = [this]() -> TEObject* {
    TLookAtDeformation* deformation = TLookAtDeformation::FindOn(&avatar);
    return deformation ? deformation->GetLookAtConfiguration() : nullptr;
  };

  UpdateAvatarLookAt(&avatar);
  ASSERT_EQ(shown(), idle.Get());
  TLookAtDeformation* first = TLookAtDeformation::FindOn(&avatar);
  EXPECT_EQ(first->GetCharacter(), &avatar) << "bound to the avatar";
  UpdateAvatarLookAt(&avatar);
  // Compared by address: an update that replaced the deformation with an equal one would fail
  // here.
  EXPECT_EQ(TLookAtDeformation::FindOn(&avatar), first) << "the same configuration keeps its deformation";

  // A hostile nearby switches the choice to the combat configuration, and it stays set for the
  // rest of the test.
  avatar.hostileNearby = 1;
  UpdateAvatarLookAt(&avatar);
  EXPECT_EQ(shown(), combat.Get());
  EXPECT_EQ(avatar.mixer.deformations.GetCount(), 1) << "the idle one went";

  // A running behaviour leaves it; moving removes it.
  behaviour.Adopt(new TCBehavior);
  // The behaviour is tested together with a moving avatar to show which rule comes first: while it
  // runs the look-at is left alone despite the movement, and once it is gone the same movement
  // removes the look-at.
  avatar.behaviorManager.running = behaviour;
  // Any non-zero final facing counts as moving here; it is set back to 0 below so that the world
  // checks start from a standing avatar.
  avatar.motion.finalFacing.x = 1.0f;
  UpdateAvatarLookAt(&avatar);
  EXPECT_EQ(shown(), combat.Get());
  avatar.behaviorManager.running = nullptr;
  UpdateAvatarLookAt(&avatar);
  EXPECT_EQ(TLookAtDeformation::FindOn(&avatar), nullptr);
  avatar.motion.finalFacing.x = 0.0f;

  // A world that is not running normally removes it; back at 0 it returns.
  TKZWorld world;
  ASSERT_EQ(world.GetEntityManager().Open(&world), 0);  // the entities' world
  // The avatar finds its world through its entity manager, so this link is what makes the run
  // state count.
  avatar.manager = &world.GetEntityManager();
  ASSERT_EQ(avatar.GetEntityWorld(), &world);
  UpdateAvatarLookAt(&avatar);
  ASSERT_EQ(shown(), combat.Get()) << "a fresh world runs normally";
  world.SetRunState(2);
  UpdateAvatarLookAt(&avatar);
  EXPECT_EQ(TLookAtDeformation::FindOn(&avatar), nullptr);
  world.SetRunState(0);
  UpdateAvatarLookAt(&avatar);
  EXPECT_EQ(shown(), combat.Get());
  // The world is a local and the fixture's avatar outlives it, so the pointer to its manager must
  // not stay behind.
  avatar.manager = nullptr;

  // A link to no look-at configuration removes it too.
  UpdateAvatarLookAt(&avatar);
  ASSERT_EQ(shown(), combat.Get());
  // The idle configuration is still linked, but with a hostile nearby there is no falling back to
  // it: an empty combat link means no look-at.
  resource.lookAtCombat.configuration = nullptr;
  UpdateAvatarLookAt(&avatar);
  EXPECT_EQ(TLookAtDeformation::FindOn(&avatar), nullptr);
  resource.lookAtIdle.configuration = nullptr;
}

TEST_F(AvatarEntity, ScreenNameFromTheSessionNamesTheAppearanceOrTheResource) {
  // Adds a player index to the test player, since the session's name list is looked up by it.
  struct IndexedPlayer : TestPlayer {
    int32_t GetPlayerIndex() const override { return index; }
    int32_t index = 1;
  };
  IndexedPlayer indexed;
  indexed.id = 77;
  avatar.group = &indexed;
  resource.screenName = "Vorthane";
  // The names are tried in rising order of precedence: the resource's alone, then the worn
  // appearance's over it, then the session's over both.
  EXPECT_STREQ(avatar.GetScreenName(), "Vorthane");
  TERef worn;
  worn.Adopt(new TCAppearance);
  worn.As<TCAppearance>()->screenName = "Dark Lord";
  avatar.appearance = worn;
  EXPECT_STREQ(avatar.GetScreenName(), "Dark Lord");

  TEStringList& names = SessionPlayerNames();
  names.Add("Ann", 0);
  names.Add("Bob", 0);
  SetNetworkGameFlags(false, true);  // a set-up match
  // The index counts from 0, so player 1 gets the second name.
  EXPECT_STREQ(avatar.GetScreenName(), "Bob");
  // Two names leave 0 and 1 as valid indexes; 2 falls back to the name used without a session.
  indexed.index = 2;  // outside the list
  EXPECT_STREQ(avatar.GetScreenName(), "Dark Lord");
  SetNetworkGameFlags(false, false);
  names.SetCount(0);
  avatar.appearance.ReleaseRef();
  // The indexed player is a local, so the avatar goes back to the fixture's player before it is
  // destroyed.
  avatar.group = &player;
}

TEST_F(AvatarEntity, TheModelIsTheResourcesBodyWhateverItWears) {
  TEResourceManager manager;
  TERef models[2];
  const char* names[2] = {"[SYSTEM]BODY", "[SYSTEM]WORN"};
  for (int32_t i = 0; i < 2; ++i) {
    models[i].Adopt(new TREModelResource);
    ASSERT_EQ(manager.RegisterResource(static_cast<TEResource*>(models[i].Get()), names[i], i + 1), S_OK);
  }
  // The link is given its target's name first and attached afterwards, with the model already
  // registered under that name in the manager.
  resource.body.SetTargetByName(names[0]);
  resource.body.Attach(&resource, &manager, nullptr);
  TERef worn;
  worn.Adopt(new TCAppearance);
  auto* look = worn.As<TCAppearance>();
  look->id = 3;
  look->body.SetTargetByName(names[1]);
  look->body.Attach(&resource, &manager, nullptr);
  resource.appearances.list.Add(look);
  avatar.appearance = look;
  avatar.appearanceId = 3;
  avatar.armorSetIndex = 2;
  // The character's choice asks the avatar resource, which goes by the armour
  // kind alone: level 2 has no legacy model, so the body.
  EXPECT_EQ(avatar.TCharacterE::GetModelResource(), models[0].Get()) << "the appearance's model is not taken";
  // Checked through the avatar's own method as well as the character's version, so both routes
  // must agree on the body.
  EXPECT_EQ(avatar.GetModelResource(), models[0].Get());
  // The worn reference keeps the appearance alive after the avatar and the list let go, so its
  // body link can still be detached. Both links are detached before the local manager they were
  // attached to is destroyed.
  avatar.appearance.ReleaseRef();
  resource.appearances.list.SetCount(0);
  look->body.Detach();
  resource.body.Detach();
}

TEST_F(AvatarEntity, MaximumHealthOutsideMatchesComesFromThePlayersRecord) {
  resource.multiPlayerInfo.overrides.life.enabled = 1;
  resource.multiPlayerInfo.overrides.life.maximumHitPoints = 300.0f;
  struct Case {
    bool match;
    float recorded;  // negative: no record
    float maximum;
  };
  // Outside a match the player's 75 is used, or the resource's 40 when there is no record. In a
  // match the multiplayer override of 300 wins even though a record exists.
  const Case cases[] = {{false, 75.0f, 75.0f}, {false, -1.0f, 40.0f}, {true, 75.0f, 300.0f}};
  for (const Case& c : cases) {
    SetNetworkGameFlags(c.match, false);
    player.maxHitPoints = c.recorded;
    avatar.UpdateLifeAndDefenses();
    EXPECT_FLOAT_EQ(avatar.lifeTracker.maximumLife, c.maximum) << c.match << " " << c.recorded;
  }
  SetNetworkGameFlags(false, false);
  player.maxHitPoints = -1.0f;
  avatar.group.ReleaseRef();
  avatar.UpdateLifeAndDefenses();
  // The last case left 300 in the tracker, so 40 shows that the update starts again from the
  // resource's value.
  EXPECT_FLOAT_EQ(avatar.lifeTracker.maximumLife, 40.0f) << "without a player the value stays";
  avatar.group = &player;
}

// A self-destruct with a least count ticks a random m + 1 .. N times, its
// first tick within the first second; without one exactly N, after a second.
TEST(SelfDestructEffect, TheLeastCountStaggersTheTicks) {
  // The thread's generator as the base library sets it up at start.
  const bool ownSlot = GetRandomSlotIndex() < 0 && AllocRandomSlot();
  // The generator's state is kept and put back at the end, so the fixed seed below does not
  // influence other tests.
  const uint32_t kept = GetRandomState();
  TCSelfDestructSetup setup;
  EXPECT_EQ(setup.count, 3);
  EXPECT_EQ(setup.radius, 5.0f);
  EXPECT_EQ(setup.minimumCount, -1);
  setup.count = 10;
  setup.minimumCount = 5;
  setup.radius = 2.0f;
  setup.gibbed = 1;
  // Indexed by the remaining count. The bounds are checked with ASSERT, which ends the test before
  // an index outside 0..9 could be used.
  bool seen[10] = {};
  SeedRandom(1);
  for (int32_t i = 0; i < 400; ++i) {
    TCSelfDestructEffect effect;
    effect.SetupSelfDestruct(setup);
    // The remaining count leaves out the tick already scheduled, so a total of 6 to 10 ticks for a
    // least count of 5 and a count of 10 appears as 5 to 9.
    ASSERT_GE(effect.remainingCount, 5);
    ASSERT_LE(effect.remainingCount, 9);
    seen[effect.remainingCount] = true;
    ASSERT_GE(effect.timeToNextTick, 0);
    // The first tick falls at a random microsecond below one full second, so effects started
    // together do not tick together.
    ASSERT_LE(effect.timeToNextTick, 999999);
    EXPECT_EQ(effect.radius, 2.0f);
    EXPECT_EQ(effect.gibbed, 1);
  }
  EXPECT_TRUE(seen[5] && seen[9]) << "both ends are drawn";

  setup.minimumCount = -1;
  TCSelfDestructEffect exact;
  exact.SetupSelfDestruct(setup);
  // Without a least count nothing is drawn: 10 ticks are the scheduled one and 9 remaining, the
  // first after exactly one second.
  EXPECT_EQ(exact.remainingCount, 9) << "ten ticks";
  EXPECT_EQ(exact.timeToNextTick, 1000000);
  // A least count above the count draws nothing beyond it.
  setup.minimumCount = 12;
  exact.SetupSelfDestruct(setup);
  // With a least count of 12 over a count of 10 the range has no room, and the result is the least
  // count itself.
  EXPECT_EQ(exact.remainingCount, 12);
  SeedRandom(kept);
  // Only a slot this test allocated is given back; one the thread already had stays in place.
  if (ownSlot) FreeRandomSlot();
}
