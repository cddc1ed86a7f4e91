// Who a projectile may hurt, what its hit tells the victim, deflection,
// area damage, the fade after touching a character it did not hurt, and
// the suction and bolt kinds' own hits.
#include <gtest/gtest.h>

#include <vector>

#include "base/Math/ERandom.h"
#include "base/Resource/EResourceManager.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ProjectileKinds.h"
#include "game/Items/ProjectileResources.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "testsupport/MakeObject.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"

namespace {

// Stands in for the sucked-into behaviour, which the behaviours build.
class SuckedIntoStandIn : public TCBehavior {
  TE_CLASS_INFO(SuckedIntoStandIn, TCBehavior, kSuckedIntoBehaviorClassId)
};


// A level block: the kind projectiles always deflect from.
class TCustomBE : public TLocalEntity {
  TE_CLASS_INFO(TCustomBE, TLocalEntity, 0x7F3B01)
};

// A suckable prop resource.
class PropR : public TKZEntityResource {
  TE_CLASS_INFO(PropR, TKZEntityResource, 0x4646c5)
};

// A minion for the kinds that ask a victim's minion colour.
class TestMinion : public TCharacterE {
  TE_CLASS_INFO(TestMinion, TCharacterE, 0x464026)
};

// An entity with a life tracker that takes the hit message.
class Victim : public TLocalEntity {
 public:
  // The maximum is set before Bind, so the tracker starts from 20 life, the value the hit test
  // compares against.
  Victim() {
    values.maximumLife = 20.0f;
    tracker.Bind(&values);
    tracker.owner = this;
  }
  TLifeTrackerE* GetLifeTracker() override { return &tracker; }
  // Counts the hit, then hands the message to the tracker, which takes off the life. Without that
  // second step a hit would be counted but cost nothing.
  void Notify(TENotifyMessage* message) override {
    if (message && message->code == TProjectileE::kMessageHit) ++hits;
    tracker.Notify(message);
  }
  // Declared before the tracker that is bound to it, so it is destroyed after the tracker.
  TLifeTrackerR values;
  TLifeTrackerE tracker;
  int32_t hits = 0;
};

template <class T>
T* As(TERef& ref) {
  return ref.As<T>();
}

class ProjectileHitTest : public ::testing::Test {
 protected:
  // Makes two sides that are hostile to each other, looked up by their ids 1 and 2, and gives each
  // a group. A character's allegiance in these tests therefore follows from the group it is
  // created with. The arrow starts with a resource but without owner, side or target.
  void SetUp() override {
    mine.id = 1;
    theirs.id = 2;
    mine.relations.SetRelation(2, TSideRelationList::kHostile);
    theirs.relations.SetRelation(1, TSideRelationList::kHostile);
    As<TGroupE>(myGroup)->side = &mine;
    As<TGroupE>(theirGroup)->side = &theirs;
    As<TProjectileE>(arrowRef)->resource = &resource;
    arrow = As<TProjectileE>(arrowRef);
  }
  // The resources are fixture members or locals of a test body, not objects the entities own, so
  // the links are cut before the entities are released.
  void TearDown() override {
    arrow->resource = nullptr;
    for (TERef& made : characters) made.As<TCharacterE>()->resource = nullptr;
  }
  // Creates a character of the given kind in a group; a life of 0 makes a dead one. The reference
  // stays in the list until the fixture goes. The returned pointer survives growth of the list,
  // because growing moves the references and not the characters.
  template <class T = TCharacterE>
  T* Character(TERef group, float life = 10.0f) {
    characters.push_back(testsupport::Make<T>());
    auto* character = characters.back().template As<T>();
    character->group = group;
    character->lifeTracker.life = life;
    return character;
  }

  TSideE mine, theirs;
  TERef myGroup = testsupport::Make<TGroupE>();
  TERef theirGroup = testsupport::Make<TGroupE>();
  TArrowPR resource;
  TERef arrowRef = testsupport::Make<TArrowPE>();
  TProjectileE* arrow = nullptr;
  std::vector<TERef> characters;
};

}  // namespace

TEST_F(ProjectileHitTest, FriendlyFireSidesAndTargetsDecideWhoMayBeHurt) {
  TCharacterE* shooter = Character(myGroup);
  TCharacterE* ally = Character(myGroup);
  TCharacterE* enemy = Character(theirGroup);
  arrow->owner = shooter;
  arrow->side = &mine;
  EXPECT_FALSE(TProjectileE::CanDamageEntity(arrow, ally));
  EXPECT_TRUE(TProjectileE::CanDamageEntity(arrow, enemy));
  // The ally was refused a moment ago, so the flag alone opens the way to the projectile's own
  // side. It is cleared again, or the target check below would pass without the target.
  resource.friendlyFire = 1;
  EXPECT_TRUE(TProjectileE::CanDamageEntity(arrow, ally));
  resource.friendlyFire = 0;
  // Its own target is hit even on its side.
  arrow->targetGiven = 1;
  arrow->target.entity = ally;
  EXPECT_TRUE(TProjectileE::CanDamageEntity(arrow, ally));
  arrow->targetGiven = 0;
  arrow->target.entity.ReleaseRef();
  // Not itself, not the dead, not one held on another's bone.
  EXPECT_FALSE(TProjectileE::CanDamageEntity(arrow, arrow));
  TCharacterE* dead = Character(theirGroup, 0.0f);
  EXPECT_FALSE(TProjectileE::CanDamageEntity(arrow, dead));
  enemy->stateFlags |= TCharacterE::kStateNotTargetable;  // what the bone hold sets
  EXPECT_FALSE(TProjectileE::CanDamageEntity(arrow, enemy));
  enemy->stateFlags &= ~TCharacterE::kStateNotTargetable;
  enemy->stateFlags |= TCharacterE::kStateAttached;  // riding a mount, say
  EXPECT_TRUE(TProjectileE::CanDamageEntity(arrow, enemy)) << "attached but not held on a bone";
  enemy->stateFlags &= ~TCharacterE::kStateAttached;
  // Suckable props always.
  TERef prop = testsupport::Make<TSuckablePropOE>();
  EXPECT_TRUE(TProjectileE::CanDamageEntity(arrow, prop.As<TKZEntity>()));
}

TEST_F(ProjectileHitTest, WithoutASideEveryCharacterButOnlySomeObjects) {
  arrow->side.ReleaseRef();
  TCharacterE* ally = Character(myGroup);
  EXPECT_TRUE(TProjectileE::CanDamageEntity(arrow, ally));
  // With a side and no character owner: other objects only when they are
  // damage objects, damage blocks or explosives (each needs life).
  arrow->side = &mine;
  // It has 20 life but is none of the object kinds named above, so the two checks on it differ
  // only in whether the projectile has a side.
  Victim plain;
  EXPECT_FALSE(TProjectileE::CanDamageEntity(arrow, &plain));
  arrow->side.ReleaseRef();
  EXPECT_TRUE(TProjectileE::CanDamageEntity(arrow, &plain)) << "no side: every living entity";
  // A character of a side that regards the projectile's side as friendly.
  arrow->side = &mine;
  TCharacterE* enemy = Character(theirGroup);
  EXPECT_TRUE(TProjectileE::CanDamageEntity(arrow, enemy));
  // Only the projectile's side changes its view, from hostile to friendly. Side 2 still lists side
  // 1 as hostile, and the hit is refused all the same, so the relation that counts is the one held
  // by the projectile's side.
  mine.relations.SetRelation(2, TSideRelationList::kFriendly);
  EXPECT_FALSE(TProjectileE::CanDamageEntity(arrow, enemy));
  EXPECT_FALSE(TProjectileE::CanDamageEntity(arrow, ally)) << "its own side";
}

TEST_F(ProjectileHitTest, TheHitTellsTheVictimAndReadsBackTheResult) {
  TERef victimRef = testsupport::Make<Victim>();
  auto* victim = victimRef.As<Victim>();
  arrow->currentDamage.channels[kChannelPhysical] = 5.0f;
  // Both start at 9, a value the checks do not expect, so reading 0 afterwards proves that
  // HitEntity wrote them.
  uint8_t flags[2] = {9, 9};
  arrow->HitEntity(victim, flags);
  EXPECT_EQ(victim->hits, 1);
  EXPECT_LT(victim->tracker.life, 20.0f);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], 0);
  EXPECT_EQ(arrow->lastHit.Get(), victim);
  // Far more than the life left after the first hit, so this one must be reported as a kill.
  arrow->currentDamage.channels[kChannelPhysical] = 1000.0f;
  arrow->HitEntity(victim, flags);
  EXPECT_EQ(flags[1], 1) << "killed";
}

// A green minion that records the damage each hit hands it.
class HitGreenMinion : public TestMinion {
 public:
  // The first message word holds the address of the hit record, which is read during the call and
  // of which only the physical amount is kept. The message is not passed on to the base class, so
  // this override costs the minion no life and the two hits can be compared directly.
  void Notify(TENotifyMessage* message) override {
    if (message && message->code == TProjectileE::kMessageHit && message->words[0])
      physical.push_back(reinterpret_cast<const TProjectileHitRecord*>(message->words[0])->values.channels[kChannelPhysical]);
  }
  std::vector<float> physical;
};

// A shooter carrying a match's balance effect hits a green minion with the
// green factor; without the effect the arrow's own damage.
TEST_F(ProjectileHitTest, TheShootersBalanceFactorScalesTheHit) {
  RegisterCharacterClasses();
  TCharacterR green;
  green.minionColour = 4;
  HitGreenMinion* minion = Character<HitGreenMinion>(theirGroup);
  minion->resource = &green;
  TCharacterE* shooter = Character(myGroup);
  arrow->owner = shooter;
  arrow->currentDamage.channels[kChannelPhysical] = 4.0f;
  uint8_t flags[2] = {0, 0};
  // This hit lands before the effect exists and records the plain 4. The second, with the effect
  // on the shooter, records 4 times 1.5, which is 6.
  arrow->HitEntity(minion, flags);
  TCMultiplayerBalanceBuffEffectR factors;
  factors.greenBonus = 1.5f;
  shooter->effects.AddEffectFromResource(&factors, nullptr);
  ASSERT_EQ(shooter->effects.GetCount(), 1);
  arrow->HitEntity(minion, flags);
  EXPECT_EQ(minion->physical, (std::vector<float>{4.0f, 6.0f}));
  // The effect was made from a resource local to this test, while the shooter lives on in the
  // fixture, so the effect is removed before the resource goes.
  shooter->effects.RemoveAllEffects();
  arrow->owner = nullptr;
}

TEST_F(ProjectileHitTest, TwoDeflectionsOffABlockThenTheFlightEnds) {
  TERef blockRef = testsupport::Make<TCustomBE>();
  auto* block = blockRef.As<TCustomBE>();
  // The sphere reaches from z = 4 to z = 6, so the hit point at z = 4 lies on its near side, where
  // the surface faces along -z. A velocity of +10 along z is therefore mirrored to -10.
  block->boundingSphere = {{0.0f, 0.0f, 5.0f}, 1.0f};
  block->worldTransform.position = {0.0f, 0.0f, 5.0f};
  block->resource = &resource;  // a bound block
  resource.deflection.maxDeflections = 2;
  resource.deflection.alwaysDeflectFromBlocks = 1;
  // The arrow was not launched in this test, so its remaining count is set by hand to match the
  // resource's limit.
  arrow->deflectionsLeft = 2;
  TKZLocalEntityList hits;
  ProjectileFlightState state;
  state.velocity = {0.0f, 0.0f, 10.0f};
  state.direction = {0.0f, 0.0f, 1.0f};
  const TEVector3 hitPoint = {0.0f, 0.0f, 4.0f};
  bool stopped = false;
  hits.Add(block);
  // A result of 2 means the projectile was deflected and flies on; 1, as in the third call, means
  // its flight ended at the hit.
  EXPECT_EQ(arrow->ResolveHits(&state, hitPoint, &hits, &stopped), 2);
  EXPECT_EQ(arrow->deflectionsLeft, 1);
  EXPECT_FLOAT_EQ(state.velocity.z, -10.0f) << "reflected off the surface";
  EXPECT_EQ(arrow->lastDeflecting.Get(), block);
  EXPECT_FALSE(arrow->fading);
  // The first call turned the state around. Resetting it sends the arrow into the block again, so
  // the second deflection is a real reflection as well.
  state.velocity = {0.0f, 0.0f, 10.0f};
  state.direction = {0.0f, 0.0f, 1.0f};
  // Takes the count from 1 to 0. The arrow still deflects this time, but the fade begins with it.
  EXPECT_EQ(arrow->ResolveHits(&state, hitPoint, &hits, &stopped), 2);
  EXPECT_TRUE(arrow->fading) << "the last deflection starts its fade";
  EXPECT_EQ(arrow->ResolveHits(&state, hitPoint, &hits, &stopped), 1) << "no deflection left";
  block->resource = nullptr;
}

TEST_F(ProjectileHitTest, ADirectionAlongTheNormalKeepsItsVelocity) {
  TERef blockRef = testsupport::Make<TCustomBE>();
  auto* block = blockRef.As<TCustomBE>();
  block->boundingSphere = {{0.0f, 0.0f, 5.0f}, 1.0f};
  block->resource = &resource;
  resource.deflection.alwaysDeflectFromBlocks = 1;
  arrow->deflectionsLeft = 3;
  TKZLocalEntityList hits;
  hits.Add(block);
  ProjectileFlightState state;
  // The surface at the hit point faces -z and the projectile already moves that way. Mirroring it
  // would send it back into the block, so the velocity is kept.
  state.velocity = {0.0f, 0.0f, -7.0f};
  state.direction = {0.0f, 0.0f, -1.0f};  // leaving the surface
  bool stopped = false;
  EXPECT_EQ(arrow->ResolveHits(&state, {0.0f, 0.0f, 4.0f}, &hits, &stopped), 2);
  EXPECT_FLOAT_EQ(state.velocity.z, -7.0f);
  // Keeping the velocity still uses up a deflection: 3 becomes 2.
  EXPECT_EQ(arrow->deflectionsLeft, 2);
  block->resource = nullptr;
}

TEST_F(ProjectileHitTest, TouchingACharacterWithoutHurtingItStartsAHalfSecondFade) {
  // With no life left the character cannot be damaged, but it still counts as touched.
  TCharacterE* lifeless = Character(theirGroup, 0.0f);
  TKZLocalEntityList hits;
  hits.Add(lifeless);
  ProjectileFlightState state;
  // Starts as true, so the false below shows that the call writes it.
  bool stopped = true;
  EXPECT_EQ(arrow->ResolveHits(&state, {0.0f, 0.0f, 0.0f}, &hits, &stopped), 1);
  EXPECT_FALSE(stopped);
  EXPECT_TRUE(arrow->fading);
  // Times are in microseconds, so 500000 is the half second.
  EXPECT_EQ(arrow->fadeEnd - arrow->fadeStart, 500000);
}

// --- Suction ------------------------------------------------------------------------

TEST_F(ProjectileHitTest, SuctionDamageComesFromTheVictimsKind) {
  TSuctionPR suction;
  suction.minionDamage.channels[kChannelPhysical] = 1.0f;
  suction.avatarDamage.channels[kChannelPhysical] = 2.0f;
  suction.otherCharacterDamage.channels[kChannelPhysical] = 3.0f;
  suction.damageObjectDamage.channels[kChannelPhysical] = 4.0f;
  TERef shotRef = testsupport::Make<TSuctionPE>();
  auto* shot = shotRef.As<TSuctionPE>();
  shot->resource = &suction;
  // The projectile's own damage is the fallback for a victim of none of the four kinds, here the
  // plain entity expecting 5.
  shot->currentDamage.channels[kChannelPhysical] = 5.0f;
  TCharacterR red;
  red.minionColour = 2;
  TestMinion* minion = Character<TestMinion>(theirGroup);
  minion->resource = &red;
  TAvatarE* avatar = Character<TAvatarE>(theirGroup);
  TCharacterE* other = Character(theirGroup);
  TERef object = testsupport::Make<TDamageOE>();
  TERef plain = testsupport::Make<TLocalEntity>();
  // Each kind has its own amount, so the number that comes back tells which branch was taken. The
  // minion is recognised by the colour in its resource, which is why that is set first.
  const std::pair<TKZEntity*, float> cases[] = {{minion, 1.0f},
                                                {avatar, 2.0f},
                                                {other, 3.0f},
                                                {object.As<TKZEntity>(), 4.0f},
                                                {plain.As<TKZEntity>(), 5.0f}};
  for (const auto& [victim, expected] : cases) {
    TDamageValues out;
    shot->FillDamageValues(victim, &out);
    EXPECT_EQ(out.channels[kChannelPhysical], expected) << victim->GetClassName();
  }
  EXPECT_EQ(TSuctionPE::PropKindOf(minion), 2);
  EXPECT_EQ(TSuctionPE::PropKindOf(avatar), 5);
  EXPECT_EQ(TSuctionPE::PropKindOf(other), 6);
  EXPECT_EQ(TSuctionPE::PropKindOf(object.As<TKZEntity>()), -1);
  // The minion points at this resource, so changing it here changes the answer for the same minion
  // at once.
  red.minionColour = 16;
  EXPECT_EQ(TSuctionPE::PropKindOf(minion), -1) << "a type outside 1, 2, 4, 8";
  // A character being sucked in takes nothing.
  TERef sucked = testsupport::Make<SuckedIntoStandIn>();
  // The same character gave 3 above; the added behaviour is the only difference behind the 0
  // below.
  other->behaviorManager.behaviors.Add(sucked.Get());
  TDamageValues out;
  shot->FillDamageValues(other, &out);
  EXPECT_EQ(out.channels[kChannelPhysical], 0.0f);
  // The character outlives this test's reference to the behaviour, so the list is emptied by hand.
  other->behaviorManager.behaviors.SetCount(0);
  shot->resource = nullptr;
}

TEST_F(ProjectileHitTest, OnDestroyPropsAreDrawnAmongTheResolvedLinksOnly) {
  TEResourceManager manager;
  TERef two = testsupport::Make<PropR>();
  TERef five = testsupport::Make<PropR>();
  ASSERT_EQ(manager.RegisterResource(two.As<TEResource>(), "Prop Two", 102), S_OK);
  ASSERT_EQ(manager.RegisterResource(five.As<TEResource>(), "Prop Five", 105), S_OK);
  AllocRandomSlot();
  // A fixed seed makes the 1000 draws repeatable. Each of the two props is expected about 500
  // times, so the bound of 400 leaves room for chance.
  SeedRandom(4711);
  TSuctionPR suction;
  suction.onDestroy[2].SetResourceId(102);
  suction.onDestroy[5].SetResourceId(105);
  // Setting an id only names the resource; this resolves it through the manager. Only slots 2 and
  // 5 are resolved, and the other slots must not be drawn.
  suction.onDestroy[2].AttachById(&suction, &manager);
  suction.onDestroy[5].AttachById(&suction, &manager);
  TERef shotRef = testsupport::Make<TSuctionPE>();
  auto* shot = shotRef.As<TSuctionPE>();
  shot->resource = &suction;
  int32_t counts[2] = {0, 0};
  for (int32_t i = 0; i < 1000; ++i) {
    // Argument 0 draws from the on-destroy links, whereas 3 and 9 below have nothing to give and
    // yield null.
    TEResource* chosen = shot->ChooseSuckableProp(0);
    ASSERT_TRUE(chosen == two.Get() || chosen == five.Get());
    ++counts[chosen == two.Get() ? 0 : 1];
  }
  EXPECT_GT(counts[0], 400);
  EXPECT_GT(counts[1], 400);
  EXPECT_EQ(shot->ChooseSuckableProp(3), nullptr) << "on-hit green: unresolved";
  EXPECT_EQ(shot->ChooseSuckableProp(9), nullptr);
  // Without an owner nothing spawns.
  EXPECT_EQ(shot->SpawnSuckableProp(0), nullptr);
  // The links are released while the manager and the two props, all local to this test, still
  // exist.
  for (TSuckablePropOLinkR& link : suction.onDestroy) link.Detach();
  shot->resource = nullptr;
}

// --- Bolts ------------------------------------------------------------------------------

TEST_F(ProjectileHitTest, ABoltPutsItsEffectOnTheShooterOnlyForANonBlueMinion) {
  TCharacterE* shooter = Character(myGroup);
  TERef boltRef = testsupport::Make<TLurePE>();
  auto* bolt = boltRef.As<TLurePE>();
  bolt->owner = shooter;
  TCharacterR blue, red;
  blue.minionColour = 8;
  red.minionColour = 2;
  TestMinion* blueMinion = Character<TestMinion>(theirGroup);
  blueMinion->resource = &blue;
  TestMinion* redMinion = Character<TestMinion>(theirGroup);
  redMinion->resource = &red;
  TCharacterE* plain = Character(theirGroup);
  uint8_t flags[2] = {7, 7};
  // Neither a minion of colour 8 nor a character that is no minion puts the effect on the shooter,
  // yet both calls still reset the flags from 7 to 0.
  bolt->HitEntity(blueMinion, flags);
  bolt->HitEntity(plain, flags);
  EXPECT_EQ(shooter->effects.FindExact(TCLurerEffect::kClassId), nullptr);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], 0);
  bolt->HitEntity(redMinion, flags);
  // The lookup is by exact class id, so the cast matches what it returns whenever it is not null.
  auto* effect = static_cast<TCLurerEffect*>(shooter->effects.FindExact(TCLurerEffect::kClassId));
  ASSERT_NE(effect, nullptr);
  // The effect sits on the shooter but lists the minion that was hit as its entity and the shooter
  // as its source.
  EXPECT_EQ(effect->entities.GetCount(), 1);
  EXPECT_EQ(effect->entities.GetItem(0), redMinion);
  EXPECT_EQ(effect->source.Get(), shooter);
  // A friendly minion without friendly fire is never tested for a hit.
  TestMinion* friendlyMinion = Character<TestMinion>(myGroup);
  friendlyMinion->resource = &red;
  // The sphere lies right on the capsule, so geometry alone would report a contact. The 0 must
  // come from the minion being on the shooter's side.
  friendlyMinion->boundingSphere = {{0.0f, 0.0f, 0.0f}, 1.0f};
  bolt->resource = &resource;
  EXPECT_EQ(bolt->TestEntity(friendlyMinion, TRECapsule{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.5f}, nullptr), 0);
  bolt->resource = nullptr;
  shooter->effects.EndEffectsOfClass(TCLurerEffect::kClassId);
  shooter->effects.RemoveAllEffects();  // ended effects stay until the next advance
}

// --- The massive projectile's multi-kill achievement ------------------------------------

namespace {

class FakePlayer : public TKZEntity {
  TE_CLASS_INFO(FakePlayer, TKZEntity, 0x46001F)

 public:
  TPlayerTower tower;
};

// The cast is unchecked. It holds because the players this lookup is given in these tests are made
// as FakePlayer.
TPlayerTower* TowerOf(TEObject* player) { return &static_cast<FakePlayer*>(player)->tower; }

}  // namespace

TEST_F(ProjectileHitTest, FifteenKillsWithTheAvatarOperatingGrantAchievementTwentyFiveOnce) {
  campaigntest::RecordingWorld campaign;
  TERef playerRef = testsupport::Make<FakePlayer>();
  auto* player = playerRef.As<FakePlayer>();
  player->tower.world = &campaign;
  // The avatar's group is the player itself; that is the way from the avatar to the player, and
  // through the lookup to the tower and its world.
  TAvatarE* avatar = Character<TAvatarE>(playerRef);
  TMassivePE::SetPlayerTowerLookup(&TowerOf);
  TMassivePE stone;
  stone.ownerExtra = avatar;
  stone.killCount = 14;
  stone.GrantMultiKill();
  EXPECT_TRUE(campaign.log.empty()) << "14 kills";
  stone.killCount = 15;
  // Now the count is sufficient but the avatar is only the owner, which must not be enough: the
  // extra owner is what decides.
  stone.ownerExtra.ReleaseRef();
  stone.owner = avatar;
  stone.GrantMultiKill();
  EXPECT_TRUE(campaign.log.empty()) << "the avatar as owner, no owner extra";
  stone.ownerExtra = avatar;
  stone.GrantMultiKill();
  // Called twice with 15 kills while the log must hold one entry, so a second grant is suppressed.
  stone.GrantMultiKill();
  ASSERT_EQ(campaign.log.size(), 1u);
  EXPECT_EQ(campaign.log[0], "scene 4107 25");
  // The lookup is set on the class and would carry over into later tests if it were left in place.
  TMassivePE::SetPlayerTowerLookup(nullptr);
  avatar->group.ReleaseRef();
}

TEST_F(ProjectileHitTest, ProjectilesNeverMeetEachOther) {
  TERef otherRef = testsupport::Make<TArrowPE>();
  auto* other = otherRef.As<TArrowPE>();
  // Resource and sphere are the same as those of the plain entity below. The different results can
  // therefore come only from the other one being a projectile.
  other->resource = &resource;
  other->boundingSphere = {{0.0f, 0.0f, 0.0f}, 1.0f};
  TERef plainRef = testsupport::Make<TLocalEntity>();
  auto* plain = plainRef.As<TLocalEntity>();
  plain->resource = &resource;
  plain->boundingSphere = {{0.0f, 0.0f, 0.0f}, 1.0f};
  const TRECapsule capsule = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.5f};
  EXPECT_EQ(arrow->TestEntity(other, capsule, nullptr), 0);
  EXPECT_EQ(arrow->TestEntity(plain, capsule, nullptr), 1) << "a bound entity without parts: its sphere";
  other->resource = nullptr;
  plain->resource = nullptr;
}

// A raised shield whose sphere meets the capsule stops the projectile
// (touched, not hit); a shield that is down or elsewhere leaves the body's
// own test.
TEST_F(ProjectileHitTest, ARaisedShieldTouchesButIsNoHit) {
  TCharacterE* knight = Character(theirGroup);
  knight->resource = &resource;
  // A capsule is given by its centre, half axis and radius, so the one below reaches up to z =
  // 0.7, far short of this sphere's near side at z = 9.5.
  knight->boundingSphere = {{0.0f, 0.0f, 10.0f}, 0.5f};  // the body is out of reach
  TERef shieldRef = testsupport::Make<TCAbstractShieldEffect>();
  auto* shield = shieldRef.As<TCAbstractShieldEffect>();
  shield->radius = 1.0f;
  shield->blocksProjectiles = 1;
  knight->effects.AddEffect(shield);
  ASSERT_EQ(knight->effects.GetCount(), 1);
  // With radius 1 the shield covers z = 0 to 2 and overlaps the capsule. Moved to z = 5 it begins
  // at 4, out of reach.
  shield->centre = {0.0f, 0.0f, 1.0f};
  const TRECapsule capsule = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, 0.2f};
  // TestEntity answers 0 for no contact, 1 for a hit and 2 for a touch that stops the projectile
  // without being a hit.
  EXPECT_EQ(arrow->TestEntity(knight, capsule, nullptr), 2);
  shield->active = 0;
  EXPECT_EQ(arrow->TestEntity(knight, capsule, nullptr), 0) << "down: the body's own test";
  shield->active = 1;
  shield->centre = {0.0f, 0.0f, 5.0f};
  EXPECT_EQ(arrow->TestEntity(knight, capsule, nullptr), 0) << "elsewhere";
  knight->effects.RemoveAllEffects();
}
