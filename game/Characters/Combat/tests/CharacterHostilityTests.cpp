// The character's relations, who may target whom, reach and directions, the
// cached hostile-nearby answer and bone positions.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"

namespace {

// Two groups on two sides: a and b belong to red (id 1), enemy to blue (id 2). There is no world
// here, so these tests rest only on fields set by hand.
class Hostility : public ::testing::Test {
 protected:
  // The groups must be filled before Make runs, because Make copies a group link out of the array
  // into the new character.
  void SetUp() override {
    RegisterCharacterClasses();
    RegisterSideClasses();
    red.id = 1;
    blue.id = 2;
    for (int32_t i = 0; i < 2; ++i) {
      groups[i].Adopt(new TGroupE);
      Group(i)->side = i == 0 ? &red : &blue;
    }
    a = Make(0);
    b = Make(0);
    enemy = Make(1);
  }
  // The links are counted references, and characters may target each other: with a on b and b on
  // a, each would keep the other alive. Dropping the targets here breaks such a ring. Only side
  // and target links are dropped, so a test that sets a leader clears it itself.
  void TearDown() override {
    for (TERef& group : groups) static_cast<TGroupE*>(group.Get())->side.ReleaseRef();
    for (TERef& ref : held) ref.As<TCharacterE>()->currentTarget.ReleaseRef();
  }
  TGroupE* Group(int32_t i) { return static_cast<TGroupE*>(groups[i].Get()); }
  // The held list takes its own reference and Release gives back the one from new, so the list is
  // the sole owner and the returned pointer is borrowed. A negative group leaves the character
  // without one. Life starts full, at 10 of 10.
  TCharacterE* Make(int32_t group) {
    auto* character = new TCharacterE;
    held.emplace_back(character);
    character->Release();
    if (group >= 0) character->group = groups[group];
    character->lifeTracker.maximumLife = character->lifeTracker.life = 10.0f;
    return character;
  }

  TSideE red;
  TSideE blue;
  TERef groups[2];
  // Declared after the sides and groups, so it is destroyed before them: the characters let go of
  // their groups first.
  std::vector<TERef> held;
  TCharacterE* a = nullptr;
  TCharacterE* b = nullptr;
  TCharacterE* enemy = nullptr;
};

// The steps build on each other. Each one adds a rule that outranks the state left by the step
// before, so their order matters.
TEST_F(Hostility, RelationTable) {
  EXPECT_EQ(a->GetHostility(b), TCharacterE::kFriendly) << "same side, empty lists";
  EXPECT_EQ(a->GetHostility(enemy), TCharacterE::kHostile) << "no stored relation";
  // The relation goes into red's list under blue's id, since a asks the list of its own side.
  red.relations.SetRelation(2, TSideRelationList::kNeutral);
  EXPECT_EQ(a->GetHostility(enemy), TCharacterE::kNeutral);
  red.relations.SetRelation(2, TSideRelationList::kFriendly);
  EXPECT_EQ(a->GetHostility(enemy), TCharacterE::kFriendly);
  a->currentTarget = enemy;
  EXPECT_EQ(a->GetHostility(enemy), TCharacterE::kHostile) << "own attack target, though friends";
  // With the target gone, the stored relation would make the enemy friendly again, so the next
  // answer can only come from the enemy's personal list.
  a->currentTarget.ReleaseRef();
  enemy->AddHostileSide(&red);
  EXPECT_EQ(a->GetHostility(enemy), TCharacterE::kHostile) << "the other's personal list";

  // Without a group there is no side to look up, and that counts as hostile whichever of the two
  // asks.
  TCharacterE* loner = Make(-1);
  EXPECT_EQ(loner->GetHostility(a), TCharacterE::kHostile) << "no group, no leader";
  EXPECT_EQ(a->GetHostility(loner), TCharacterE::kHostile);
  // A follower without a group takes its leader's side; its leader's
  // attack target is its own.
  loner->leader = b;
  EXPECT_EQ(loner->GetHostility(a), TCharacterE::kFriendly);
  EXPECT_EQ(a->GetHostility(loner), TCharacterE::kFriendly);
  // The target is a, on b's own side. The loner has no target of its own and still turns hostile,
  // because the question goes on to its leader.
  b->currentTarget = a;
  EXPECT_EQ(loner->GetHostility(a), TCharacterE::kHostile);
  loner->leader.ReleaseRef();
}

// The leader link leads from a mount to its rider, here lowerMount to mount to a. Both mounts sit
// in the blue group, so an answer of red can only come from the top of the chain.
TEST_F(Hostility, ARiddenChainAnswersTheTopmostRidersSideAndTheGroupGoesByItsId) {
  TCharacterE* mount = Make(1);
  TCharacterE* lowerMount = Make(1);
  mount->leader = a;
  lowerMount->leader = mount;
  EXPECT_EQ(enemy->GetSide(), &blue);
  EXPECT_EQ(mount->GetSide(), &red) << "its rider's side, not its own group's";
  EXPECT_EQ(lowerMount->GetSide(), &red) << "up to the topmost rider";
  // A topmost rider without a group gives no side at all: there is no falling back to the blue
  // group of the mounts below it.
  TCharacterE* loner = Make(-1);
  mount->leader = loner;
  EXPECT_EQ(lowerMount->GetSide(), nullptr) << "the topmost has no group";
  lowerMount->leader.ReleaseRef();
  mount->leader.ReleaseRef();

  EXPECT_EQ(loner->GetGroup(), nullptr);
  // Make sets only the group link. GetGroup also needs the character's group id, so both ids get
  // the same number here, and resetting the character's id to -1 hides the group although the link
  // still stands.
  Group(1)->id = 7;
  mount->groupId = 7;
  EXPECT_EQ(mount->GetGroup(), Group(1));
  mount->groupId = -1;
  EXPECT_EQ(mount->GetGroup(), nullptr) << "no group id, whatever the link holds";
}

// One query is reused with a single field changed at a time, so each new answer is owed to that
// field. The later steps depend on what the earlier ones left set.
TEST_F(Hostility, TargetQueriesThroughTheLocalEntity) {
  TLocalEntity* asBase = enemy;
  DamageQuery query;
  InitDamageQuery(&query);
  query.asker = a;
  query.askerSide = a->GetSide();
  EXPECT_TRUE(asBase->CanBeTargetedBy(&query)) << "the base's virtual reaches the character";
  // A new query allows neutral and hostile targets only.
  query.asker = a;
  EXPECT_FALSE(static_cast<TLocalEntity*>(b)->CanBeTargetedBy(&query)) << "friendly";
  red.relations.SetRelation(2, TSideRelationList::kNeutral);
  EXPECT_TRUE(asBase->CanBeTargetedBy(&query)) << "neutral";
  // The relation is still neutral from the step above. Taking away this permission is enough to
  // refuse the target.
  query.neutralAllowed = 0;
  EXPECT_FALSE(asBase->CanBeTargetedBy(&query));
  query.isAttackTarget = 1;
  EXPECT_TRUE(asBase->CanBeTargetedBy(&query)) << "the attack target skips the relation";
  query.isAttackTarget = 0;
  // Neutral targets are still not allowed here, so the target is accepted only because there is no
  // side to compare.
  query.askerSide = nullptr;
  EXPECT_TRUE(asBase->CanBeTargetedBy(&query)) << "a query without side skips the relation";

  // Starting again drops the settings made above. From here on each obstacle is set, checked and
  // undone, and the last expectation shows that nothing else was refusing the target.
  InitDamageQuery(&query);
  query.asker = enemy;
  EXPECT_FALSE(asBase->CanBeTargetedBy(&query)) << "the asker itself";
  query.asker = nullptr;
  enemy->flags |= TKZEntity::kFlagPaused;
  EXPECT_FALSE(asBase->CanBeTargetedBy(&query)) << "a paused target";
  enemy->flags &= ~TKZEntity::kFlagPaused;
  enemy->stateFlags |= TCharacterE::kStateNotTargetable;
  EXPECT_FALSE(asBase->CanBeTargetedBy(&query));
  enemy->stateFlags &= ~TCharacterE::kStateNotTargetable;
  enemy->dead = 1;
  EXPECT_FALSE(asBase->CanBeTargetedBy(&query)) << "dead";
  enemy->dead = 0;
  EXPECT_TRUE(asBase->CanBeTargetedBy(&query));
}

TEST_F(Hostility, CanTargetIgnoresImmunityOnlyWhenAsked) {
  TCharacterR resisting;
  // A resist of 1 takes away the whole damage of its channel. With every channel at 1, the 10
  // physical points of the query below count for nothing, and the enemy is immune.
  for (float& resist : resisting.lifeValues.resists.values) resist = 1.0f;
  ASSERT_EQ(enemy->BindResource(&resisting), 0);
  TCharacterR plain;
  plain.baseDamage.channels[kChannelPhysical] = 10.0f;
  ASSERT_EQ(a->BindResource(&plain), 0);
  // CanTarget asks with no damage: give the query some through a direct one.
  DamageQuery query;
  InitDamageQuery(&query);
  query.damage.channels[kChannelPhysical] = 10.0f;
  EXPECT_FALSE(enemy->CanBeTargetedBy(&query)) << "fully resisted";
  // Everything else in the query stays the same, so the changed answer comes from the immunity
  // rule alone.
  query.ignoreImmunity = 1;
  EXPECT_TRUE(enemy->CanBeTargetedBy(&query));
  EXPECT_TRUE(a->CanTarget(enemy, true));
  EXPECT_FALSE(a->CanTarget(b, false)) << "a friend is not a target";
  // The same rule as in the relation table: an own attack target counts as hostile, even on the
  // same side.
  a->currentTarget = b;
  EXPECT_TRUE(a->CanTarget(b, false)) << "unless it is the attack target";
  EXPECT_FALSE(a->CanTarget(nullptr, false));
}

// Times are in microseconds. Each recheck sets the next due time from the current one: a second
// later if the answer stayed, three if it changed. The first check, at time 0, stays at false and
// is due again at 1000000.
TEST_F(Hostility, HostileNearbyIsRecheckedAfterOneOrThreeSeconds) {
  a->interactionPartners.Add(b);
  EXPECT_FALSE(a->IsHostileNearby());
  EXPECT_EQ(a->hostileNearbyRecheckTime, 1000000) << "unchanged: a second";
  // The enemy is already a partner here, but one microsecond before the due time the old answer
  // still holds. At exactly 1000000 the list is read again, and the next check is due at 1000000 +
  // 3000000.
  a->interactionPartners.Add(enemy);
  a->localTime = 999999;
  EXPECT_FALSE(a->IsHostileNearby()) << "cached until due";
  a->localTime = 1000000;
  EXPECT_TRUE(a->IsHostileNearby());
  EXPECT_EQ(a->hostileNearbyRecheckTime, 4000000) << "changed: three seconds";
  // No partners are left and the due time of 4000000 has passed, so a recheck would answer false.
  // The freeze count keeps it from happening.
  a->interactionPartners.SetCount(0);
  a->freezeCount = 1;
  a->localTime = 5000000;
  EXPECT_TRUE(a->IsHostileNearby()) << "held: the cached answer";
}

TEST_F(Hostility, BonePositionsAndDistance) {
  a->worldTransform.position = {10.0f, 0.0f, 0.0f};
  // A half turn about the vertical axis.
  a->worldTransform.rotation = {0.0f, 1.0f, 0.0f, 0.0f};
  a->mixer.poseMatrices.SetCount(2);
  TEMatrix4x4* pose = a->mixer.poseMatrices.GetMatrices();
  // The translation of a pose matrix is in its last row, so bone 1 sits at (1, 0, 2) in the
  // character's space. The half turn makes that (-1, 0, -2), and adding the position gives (9, 0,
  // -2).
  pose[1].m[3][0] = 1.0f;
  pose[1].m[3][2] = 2.0f;
  TEVector3 out = {7.0f, 7.0f, 7.0f};
  // The bit 0x8000 marks the rest of the number as a direct index into the pose matrices. Two
  // matrices allow 0 and 1, so 2 fails. Without the bit the number is a slot of the bone table,
  // which is still empty here.
  EXPECT_EQ(a->GetBonePosition(0x8000 | 2, &out), -1) << "index at the pose size";
  EXPECT_EQ(out.x, 7.0f) << "output untouched";
  ASSERT_EQ(a->GetBonePosition(0x8000 | 1, &out), 0);
  EXPECT_NEAR(out.x, 9.0f, 1e-5f);
  EXPECT_NEAR(out.z, -2.0f, 1e-5f);
  EXPECT_EQ(a->GetBonePosition(3, &out), -1) << "a slot outside the bone table";

  // Twenty slots: no root bone, the position counts.
  for (int32_t i = 0; i < 20; ++i) a->mixer.boneTable.Add(1);
  // Measured from the position (10, 0, 0): 3 along x and 4 along z give 5.
  EXPECT_FLOAT_EQ(a->DistanceTo({13.0f, 0.0f, 4.0f}), 5.0f);
  a->mixer.boneTable.Add(1);  // slot 20: the root bone at (9, 0, -2)
  EXPECT_FLOAT_EQ(a->DistanceTo({9.0f, 0.0f, -2.0f}), 0.0f);
}

TEST_F(Hostility, LockoutGroupAndCombatState) {
  // Starts at a value that is not red's id, so the 1 below must have been written by the call.
  int32_t group = 0;
  EXPECT_TRUE(a->GetLockoutSideGroup(&group));
  EXPECT_EQ(group, 1);
  EXPECT_FALSE(Make(-1)->GetLockoutSideGroup(&group));
  a->SetStance(2);
  EXPECT_EQ(static_cast<TLocalEntity*>(a)->GetCombatState(), 2);
}

TEST_F(Hostility, RangeReachAndDirection) {
  TCharacterR kind;
  kind.touchRange = 2.0f;
  kind.strikeRange = 1.0f;
  kind.defaultWeaponRange = 0.5f;
  ASSERT_EQ(a->BindResource(&kind), 0);
  a->scale = 2.0f;
  // Without a range record the reach is the touch range times the scale: 2 x 2 = 4.
  EXPECT_FLOAT_EQ(a->GetRangeReach(nullptr), 4.0f);
  struct Case {
    TCRangeRecord range;
    float expected;
  };
  // A negative range is replaced by the scaled touch range, 4. The third field says whether the
  // record's own numbers are scaled too, and the last is added unscaled. So the third case is (3 +
  // 1) x 2 + 0.5 = 8.5, and the fourth 4 + 1 x 2 = 6, with the touch range not scaled twice.
  const Case cases[] = {
      {{-1.0f, -1.0f, 0, 0.5f}, 4.5f},  // touch range + added
      {{3.0f, 1.0f, 0, 0.0f}, 4.0f},
      {{3.0f, 1.0f, 1, 0.5f}, 8.5f},   // both scaled
      {{-1.0f, 1.0f, 1, 0.0f}, 6.0f},  // touch range already scaled
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(a->GetRangeReach(&c.range), c.expected) << c.range.range;
  EXPECT_FLOAT_EQ(a->GetStrikeReach(), 2.0f + 1.0f);

  // A location without position or entity: the facing.
  a->worldTransform.position = {0.0f, 0.0f, 0.0f};
  a->motion.worldFacing = {1.0f, 0.0f, 0.0f};
  TMoveTarget none;
  TEVector3 direction;
  ASSERT_EQ(a->DirectionToLocation(none, &direction), 0);
  EXPECT_EQ(direction.x, 1.0f);
  TMoveTarget point;
  SetMoveTargetPosition({0.0f, 0.0f, -3.0f}, &point);
  ASSERT_EQ(a->DirectionToLocation(point, &direction), 0);
  EXPECT_FLOAT_EQ(direction.z, -1.0f);
  // A facing of length zero gives no direction, so the call fails instead of handing out a zero
  // vector.
  a->motion.worldFacing = {0.0f, 0.0f, 0.0f};
  EXPECT_EQ(a->DirectionToLocation(none, &direction), -1) << "not a unit vector";
}

// In a world: the entity grid's search and distances to entities.
class HostilityInWorld : public locomotiontest::LocomotionFixture {};

TEST_F(HostilityInWorld, CollectTargetableCharactersAndStrikeRange) {
  RegisterSideClasses();
  TERef red;
  red.Adopt(new TSideE);
  red.As<TSideE>()->id = 1;
  TERef group;
  group.Adopt(new TGroupE);
  static_cast<TGroupE*>(group.Get())->side = red;
  // Nodes are half a metre apart, so friendly stands 2 m from the asker, hostile 4 m, held 2 m and
  // attached about 2.8 m: all within the 6 m searched.
  TCharacterE* asker = Place(10, 10);
  TCharacterE* friendly = Place(14, 10);
  TCharacterE* hostile = Place(18, 10);
  TCharacterE* held = Place(10, 14);
  TCharacterE* attached = Place(14, 14);
  Place(40, 40);  // outside the sphere
  for (TCharacterE* c : {asker, friendly}) c->group = group;
  // Held and attached have no group, which alone would make them hostile. Only the freeze count
  // and the attached flag keep them out of the results.
  held->freezeCount = 1;
  attached->stateFlags |= TCharacterE::kStateAttached;

  TKZEntityList found;
  const TEVector3 centre = asker->worldTransform.position;
  // The first byte admits friends. The second stays 0 in both searches.
  const uint8_t hostileOnly[2] = {0, 0};
  EXPECT_EQ(TCharacterE::CollectTargetableCharacters(centre, asker, 6.0f, &found, hostileOnly), 0);
  ASSERT_EQ(found.GetCount(), 1);
  EXPECT_EQ(found.GetEntity(0), hostile);
  found.SetCount(0);
  const uint8_t withFriends[2] = {1, 0};
  TCharacterE::CollectTargetableCharacters(centre, asker, 6.0f, &found, withFriends);
  // The friendly and the hostile one. The asker is at the centre and on the friendly side, yet is
  // not counted.
  EXPECT_EQ(found.GetCount(), 2);
  found.SetCount(0);
  TCharacterE::CollectTargetableCharacters(centre, asker, -3.0f, &found, withFriends);
  EXPECT_EQ(found.GetCount(), 0) << "a negative radius is 0";

  // A negative extra distance counts as 0.
  TMoveTarget target;
  SetMoveTargetEntity(friendly, &target);
  float distance = 0.0f;
  const float apart = Distance3(asker->worldTransform.position, friendly->worldTransform.position);
  const float reach = asker->GetStrikeReach();
  // The distance is written even when the answer is no. The friend is out of reach without extra
  // distance.
  EXPECT_FALSE(asker->IsInStrikeRange(target, &distance, -100.0f));
  EXPECT_FLOAT_EQ(distance, apart);
  // The extra distance fills the gap between reach and target with a centimetre to spare.
  EXPECT_TRUE(asker->IsInStrikeRange(target, &distance, apart - reach + 0.01f));
  ClearMoveTarget(&target);
}

TEST_F(HostilityInWorld, HomeStandingPositionFacingAndNearestPoint) {
  TCharacterE* c = Place(10, 10);
  TCharacterE* other = Place(14, 10);
  const TEVector3 start = c->worldTransform.position;
  // The home is filled once, from where the character stands then.
  const TMoveTarget& home = c->GetHomePosition();
  EXPECT_EQ(home.node, (TKZNode{10, 10, c->nodeLayer}));
  EXPECT_EQ(home.x, start.x);
  // The home is a reference to the character's own record, so a refill after the move would show
  // up as node 12.
  MoveTo(c, 12, 12);
  EXPECT_EQ(c->GetHomePosition().node.x, 10) << "not refilled";
  EXPECT_EQ(c->GetStandingPosition().x, c->worldTransform.position.x) << "home mode 0: the position";
  c->homeMode = 1;
  EXPECT_EQ(c->GetStandingPosition().x, start.x) << "home mode 1: the home";
  // A home can also be an entity; then the standing position is wherever that entity is.
  SetMoveTargetEntity(other, &c->homeLocation);
  EXPECT_EQ(c->GetStandingPosition().x, other->worldTransform.position.x);
  ClearMoveTarget(&c->homeLocation);
  EXPECT_EQ(c->GetStandingPosition().x, c->worldTransform.position.x) << "an empty home: the position";

  // Facing: a turn about the vertical axis by the direction's angle.
  c->SetFacingDirection(1.0f, 0.0f);
  // The direction (1, 0) is a quarter turn from +z. A quaternion holds half the angle, so y and w
  // are the sine and cosine of 45 degrees.
  EXPECT_NEAR(c->GetLayerTransform().rotation.y, std::sin(0.7853982f), 1e-6f);
  EXPECT_NEAR(c->GetLayerTransform().rotation.w, std::cos(0.7853982f), 1e-6f);
  EXPECT_NEAR(c->motion.worldFacing.x, 1.0f, 1e-5f);
  EXPECT_NEAR(c->motion.facingX, 1.0f, 1e-5f);
  c->SetFacingDirection(0.0f, -1.0f);
  EXPECT_NEAR(c->motion.worldFacing.z, -1.0f, 1e-5f);

  // The nearest point of a located entity; nothing for a position.
  TMoveTarget at;
  SetMoveTargetEntity(other, &at);
  TEVector3 point;
  ASSERT_EQ(c->NearestPointOfLocation(at, &point), 0);
  // Only that the point lies nearer to the other character than this one does; the exact spot is
  // left open.
  EXPECT_LT(Distance3(point, other->worldTransform.position), Distance3(c->worldTransform.position, other->worldTransform.position));
  SetMoveTargetPosition({1.0f, 0.0f, 1.0f}, &at);
  EXPECT_EQ(c->NearestPointOfLocation(at, &point), -1);
  // On failure the output is overwritten with infinity, unlike GetBonePosition, which leaves it
  // alone.
  EXPECT_EQ(point.x, __builtin_huge_valf());
}

}  // namespace

// The stance from the interaction partners: the first hostile one makes it
// enemy contact; a friendly player character (state flag 0x80) of another
// group friendly contact; anything else no contact. Empty partners and ones
// that are not characters count for nothing.
TEST_F(Hostility, TheStanceFollowsTheInteractionPartners) {
  TERef thing;
  thing.Adopt(new TKZEntity);
  constexpr uint32_t kPlayerCharacter = 0x80;
  // The ids 3 and 4 decide only whether the group is the same. The group links are untouched, so a
  // and b stay on one side and are friends in each case.
  a->groupId = 3;
  // Runs one pass over a fresh list and returns the stance it left. The empty partner and the
  // plain entity come first each time, so each case also shows that they do not stop the pass.
  const auto stanceWith = [&](std::vector<TCharacterE*> partners, uint32_t bFlags, int32_t bGroup) {
    a->interactionManager.partners.clear();
    a->interactionManager.partners.push_back({TERef(), 0});
    a->interactionManager.partners.push_back({thing, 0});
    for (TCharacterE* partner : partners) a->interactionManager.partners.push_back({TERef(partner), 0});
    b->stateFlags = bFlags;
    b->groupId = bGroup;
    a->UpdateEnemySpotted();
    const int32_t stance = a->stance;
    a->interactionManager.partners.clear();
    return stance;
  };
  EXPECT_EQ(stanceWith({b}, 0, 4), 0) << "a friend, not a player character";
  EXPECT_EQ(stanceWith({b}, kPlayerCharacter, 4), 1);
  EXPECT_EQ(stanceWith({b}, kPlayerCharacter, 3), 0) << "same group";
  // Friendly contact is found first, but the pass must go on, since a later hostile partner
  // outranks it.
  EXPECT_EQ(stanceWith({b, enemy}, kPlayerCharacter, 4), 2);
  EXPECT_EQ(stanceWith({enemy, b}, kPlayerCharacter, 4), 2) << "the first hostile ends the pass";
  // The stance was 2 after the last case: it is worked out anew each time and drops back without
  // partners.
  EXPECT_EQ(stanceWith({}, 0, 4), 0);
}
