// Strikes, attacks and grasps: the turn before a strike, the queue pairs,
// what the actions are filled with, the strike damage and the attack range
// band.
#include <gtest/gtest.h>

#include "game/Characters/Skills/RangedSkills.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Combat/tests/CombatTestActions.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"

namespace {


// Creates the test's GraspAction in place of a real grasp, so the queue can be checked for its
// class and the values it was filled with.
class GraspActionR : public TCActionR {
  TE_CLASS_INFO(GraspActionR, TCActionR, 0x464097)

 public:
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(combattest::GraspAction::kClassId, out); }
};

// A character with a weapon of the given damage.
class Armed : public TCharacterE {
 public:
  // Without a weapon the output is left untouched, so a caller must go by the result and not read
  // the values after false.
  bool GetWeaponDamage(TDamageValues* out) override {
    if (!hasWeapon) return false;
    *out = weapon;
    return true;
  }
  bool hasWeapon = false;
  TDamageValues weapon;
};

// The character stands at the origin and faces +z, so a target at -z lies behind it and one at +x
// is 90 degrees to its side. The kind and the strike resource are declared before the character
// and so outlive it.
class Strikes : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCharacterClasses();
    RegisterCombatTestActions();
    strike.Adopt(new TCStrikeAR);
    // A strike takes its action from the kind's list; tests that empty the list get -1 instead.
    kind.actionList.Add(strike.Get());
    character.Adopt(new Armed);
    ASSERT_EQ(C()->BindResource(&kind), 0);
    C()->worldTransform.position = {0.0f, 0.0f, 0.0f};
    C()->motion.worldFacing = {0.0f, 0.0f, 1.0f};
  }
  // Queued actions go first, while the character and the resources they came from still exist.
  void TearDown() override { C()->actionControl.Reset(); }
  Armed* C() { return static_cast<Armed*>(character.Get()); }
  // The queued actions' classes and modes, in queue order.
  std::vector<std::pair<uint32_t, int32_t>> Queue() {
    std::vector<std::pair<uint32_t, int32_t>> out;
    for (int32_t i = 0; i < C()->actionControl.GetQueueCount(); ++i) {
      // Checks the priority along the way, so a test that compares the queue also asserts priority
      // 1 for what is in it.
      TActionEntity* a = C()->actionControl.GetQueuedAction(i);
      out.emplace_back(a->GetClassId(), a->queueFlags);
      EXPECT_EQ(a->priority, 1);
    }
    return out;
  }
  static TMoveTarget At(float x, float z) {
    TMoveTarget target;
    SetMoveTargetPosition({x, 0.0f, z}, &target);
    return target;
  }

  TCharacterR kind;
  TERef strike;
  TERef character;
};

using Pairs = std::vector<std::pair<uint32_t, int32_t>>;

TEST_F(Strikes, FacingDecidesTheTurnAndTheMode) {
  TStrikeRequest request;
  InitStrikeRequest(&request);
  // A zero direction asks Strike to work out the facing from the target. The unset default and any
  // other direction skip that test, and with it the turn.
  request.direction = {0.0f, 0.0f, 0.0f};
  request.target = At(0.0f, -2.0f);  // straight behind
  EXPECT_GE(C()->Strike(request, nullptr), 0);
  // The turn comes first with mode 9 and the strike behind it has 8; a strike that stands alone in
  // the queue carries 9 itself.
  EXPECT_EQ(Queue(), (Pairs{{combattest::TurnAction::kClassId, 9}, {combattest::StrikeAction::kClassId, 8}}));
  auto* turn = static_cast<combattest::TurnAction*>(C()->actionControl.GetQueuedAction(0));
  EXPECT_EQ(turn->turning, C());
  // The offset of -2 comes out as a unit direction, z = -1.
  EXPECT_FLOAT_EQ(turn->request.direction.z, -1.0f);
  EXPECT_EQ(turn->request.further[0], kMoveTargetUnset) << "no plane direction: the world direction is converted";
  // Strike adds to the queue, so without a reset the next case would also see this one's actions.
  C()->actionControl.Reset();

  request.target = At(0.005f, 0.0f);  // too near to turn
  C()->Strike(request, nullptr);
  EXPECT_EQ(Queue(), (Pairs{{combattest::StrikeAction::kClassId, 9}}));
  C()->actionControl.Reset();

  request.target = At(0.0f, -2.0f);
  request.direction = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};  // the default
  C()->Strike(request, nullptr);
  EXPECT_EQ(Queue(), (Pairs{{combattest::StrikeAction::kClassId, 9}}));
  C()->actionControl.Reset();

  request.direction = {0.0f, 0.0f, 0.0f};
  // The target is still straight behind and the direction is zero, which made a turn in the first
  // case, so the flag alone prevents it here.
  C()->stateFlags |= TCharacterE::kStateAttached;
  C()->Strike(request, nullptr);
  EXPECT_EQ(Queue(), (Pairs{{combattest::StrikeAction::kClassId, 9}})) << "an attached character never turns";
  C()->stateFlags &= ~TCharacterE::kStateAttached;
  C()->actionControl.Reset();

  ClearMoveTarget(&request.target);
  C()->Strike(request, nullptr);
  EXPECT_EQ(Queue(), (Pairs{{combattest::StrikeAction::kClassId, 9}})) << "an unresolved target: no facing test";
  C()->actionControl.Reset();

  // With no strike action to be found, the call must fail before it queues the turn; otherwise the
  // character would turn round and then do nothing.
  kind.actionList.SetCount(0);
  request.target = At(0.0f, -2.0f);
  EXPECT_EQ(C()->Strike(request, nullptr), -1);
  EXPECT_EQ(C()->actionControl.GetQueueCount(), 0) << "no turn either";
  const float straight[2] = {0.0f, 0.0f};
  EXPECT_EQ(C()->AttackTarget(request.target, straight, nullptr, 0), -1);
  EXPECT_EQ(C()->actionControl.GetQueueCount(), 0);
  DestroyStrikeInfo(&request);
}

// AttackTarget queues a turn of its own and then goes through Strike, which tests the facing
// again. The first turn is only queued and has not moved the character, so Strike still finds it
// 90 degrees off and adds a second one.
TEST_F(Strikes, AttackTargetToTheSideTurnsTwiceAndFillsTheStrike) {
  const TMoveTarget target = At(3.0f, 0.0f);  // 90 degrees
  const float toward[2] = {0.0f, 0.0f};
  const float eventTime = 0.25f;
  EXPECT_GE(C()->AttackTarget(target, toward, &eventTime, 77), 0);
  EXPECT_EQ(Queue(), (Pairs{{combattest::TurnAction::kClassId, 9}, {combattest::TurnAction::kClassId, 9}, {combattest::StrikeAction::kClassId, 8}}));
  auto* fill = static_cast<combattest::StrikeAction*>(C()->actionControl.GetQueuedAction(2));
  EXPECT_EQ(fill->fills, 1);
  EXPECT_EQ(fill->request.callerValue, 77u);
  EXPECT_EQ(fill->hasEventTime, 1);
  EXPECT_EQ(fill->eventTime, 0.25f);
  EXPECT_EQ(fill->request.target.x, 3.0f);
  EXPECT_EQ(fill->request.lastWord, 6);
  EXPECT_EQ(fill->request.flags[0], 1);
  C()->actionControl.Reset();

  // A given direction: only Strike's test, which it skips (not zero).
  const float given[2] = {1.0f, 0.0f};
  // A null event time leaves the action without one, so the pointer is optional.
  C()->AttackTarget(target, given, nullptr, 0);
  EXPECT_EQ(Queue(), (Pairs{{combattest::StrikeAction::kClassId, 9}}));
  EXPECT_FALSE(static_cast<combattest::StrikeAction*>(C()->actionControl.GetQueuedAction(0))->hasEventTime);
}

// Base, appearance and weapon damage are added up channel by channel and clamped to the range 0 to
// 1000000, then scaled by 1 plus the sum of the bonuses and clamped again.
TEST_F(Strikes, StrikeDamageSumsClampsAndScales) {
  kind.baseDamage.channels[kChannelPhysical] = 200000.0f;
  kind.baseDamage.channels[kChannelFire] = 100.0f;
  TDamageValues damage;
  C()->ComputeStrikeDamage(&damage);
  EXPECT_EQ(damage.channels[kChannelPhysical], 200000.0f) << "no weapon, no bonus: unscaled";
  EXPECT_EQ(damage.channels[kChannelFire], 100.0f);

  TERef look;
  look.Adopt(new TCAppearance);
  look.As<TCAppearance>()->damageBonus.channels[kChannelFire] = 50.0f;
  C()->appearance = look;
  C()->hasWeapon = true;
  C()->weapon.channels[kChannelPhysical] = 900000.0f;
  C()->ComputeStrikeDamage(&damage);
  // 200000 + 900000 would be 1100000; the fire channel gets 100 + 50 from the appearance.
  EXPECT_EQ(damage.channels[kChannelPhysical], 1000000.0f) << "clamped";
  EXPECT_EQ(damage.channels[kChannelFire], 150.0f);

  // Makes an effect without a resource behind it, to be pushed straight into the effect list. The
  // reference returned owns it.
  auto bonus = [](float value) {
    auto* effect = new TCAbstractBonusEffect;
    effect->damageBonus = value;
    TERef ref;
    ref.Adopt(effect);
    return ref;
  };
  C()->effects.effects.push_back(bonus(0.5f));
  C()->ComputeStrikeDamage(&damage);
  EXPECT_EQ(damage.channels[kChannelPhysical], 1000000.0f) << "x 1.5 stays clamped";
  // The 0.5 has to go first, or it would be added to the two bonuses of 0.25 below.
  C()->effects.RemoveAllEffects();
  C()->hasWeapon = false;
  C()->effects.effects.push_back(bonus(0.25f));
  C()->effects.effects.push_back(bonus(0.25f));
  C()->ComputeStrikeDamage(&damage);
  // Bonuses are added before they scale: 1 + 0.25 + 0.25 = 1.5. Multiplying 1.25 by 1.25 would
  // give 1.5625 and so 312500.
  EXPECT_EQ(damage.channels[kChannelPhysical], 300000.0f) << "two bonuses of 0.25: x 1.5";
  EXPECT_EQ(damage.channels[kChannelFire], 225.0f);

  // The strike carries the computed damage, not the caller's.
  TStrikeRequest request;
  InitStrikeRequest(&request);
  // The character deals no magic damage, so a 0 in the queued strike proves that the caller's 5
  // was replaced, not added to.
  request.damage.channels[kChannelMagic] = 5.0f;
  request.secondDamage.channels[kChannelMagic] = 6.0f;
  request.kind = 3;
  C()->Strike(request, nullptr);
  // The request keeps its default direction, so no turn is queued and the strike is the first
  // entry.
  auto* fill = static_cast<combattest::StrikeAction*>(C()->actionControl.GetQueuedAction(0));
  EXPECT_EQ(fill->request.damage.channels[kChannelMagic], 0.0f);
  EXPECT_EQ(fill->request.damage.channels[kChannelPhysical], 300000.0f);
  EXPECT_EQ(fill->request.secondDamage.channels[kChannelMagic], 6.0f) << "copied along";
  EXPECT_EQ(fill->request.kind, 3);
}

// A striker carrying a match's balance effect strikes an avatar with the
// avatar factor; anybody else takes the plain damage.
TEST_F(Strikes, TheBalanceFactorScalesAStrikeAtItsTarget) {
  kind.baseDamage.channels[kChannelPhysical] = 10.0f;
  // The effect is made from this local resource, so it is removed at the end of the test while the
  // resource still exists.
  TCMultiplayerBalanceBuffEffectR factors;
  factors.avatarBonus = 1.5f;
  C()->effects.AddEffectFromResource(&factors, nullptr);
  ASSERT_EQ(C()->effects.GetCount(), 1);
  TERef avatar;
  avatar.Adopt(new TAvatarE);
  TERef villager;
  villager.Adopt(new TCharacterE);
  // The two strikes differ only in the target: the avatar takes 10 x 1.5 = 15, the villager the
  // plain 10.
  for (const auto& [target, expected] : {std::pair{avatar.Get(), 15.0f}, std::pair{villager.Get(), 10.0f}}) {
    TStrikeRequest request;
    InitStrikeRequest(&request);
    request.target.entity = target;
    // A direction that is not zero skips the facing test, so entry 0 is the strike and not a turn.
    request.direction = {0.0f, 0.0f, 1.0f};
    C()->Strike(request, nullptr);
    DestroyStrikeInfo(&request);
    auto* fill = static_cast<combattest::StrikeAction*>(C()->actionControl.GetQueuedAction(0));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->request.damage.channels[kChannelPhysical], expected);
    // Without this the second pass would read the avatar's strike again at index 0.
    C()->actionControl.Reset();
  }
  C()->effects.RemoveAllEffects();
}

// Add clamps each operand as well as the sum: 600000 twice gives 1000000, not 1200000, and -30
// counts as 0, so fire stays at 10 and does not fall to -20.
TEST_F(Strikes, DamageValuesAddAndScaleClampEachChannel) {
  TDamageValues a;
  TDamageValues b;
  a.channels[kChannelPhysical] = 600000.0f;
  b.channels[kChannelPhysical] = 600000.0f;
  a.channels[kChannelFire] = 10.0f;
  b.channels[kChannelFire] = -30.0f;
  a.Add(b);
  EXPECT_EQ(a.channels[kChannelPhysical], 1000000.0f);
  EXPECT_EQ(a.channels[kChannelFire], 10.0f) << "an out-of-range channel counts as clamped (0)";
  a.channels[kChannelMagic] = 4.0f;
  a.Scale(-1.0f);
  EXPECT_EQ(a.channels[kChannelMagic], 0.0f);
  // The scaling by -1 has left 0, so the channel is set again; otherwise the NaN check would start
  // from 0.
  a.channels[kChannelMagic] = 4.0f;
  // NaN fails both comparisons of an ordinary clamp and could pass through it, so it has to be
  // caught on its own.
  a.Scale(__builtin_nanf(""));
  EXPECT_EQ(a.channels[kChannelMagic], 0.0f) << "NaN gives 0";
}

TEST_F(Strikes, GraspPicksItsActionAndFillsIt) {
  const TMoveTarget target = At(1.0f, 1.0f);
  // Only the strike is in the list at this point, and it must not be taken for a grasp.
  EXPECT_EQ(C()->StartGrasp(target, 1, nullptr, 5), -1) << "no grasp action";
  TERef grasp;
  grasp.Adopt(new GraspActionR);
  kind.actionList.Add(grasp.Get());
  EXPECT_GE(C()->StartGrasp(target, 1, nullptr, 5), 0);
  EXPECT_EQ(Queue(), (Pairs{{combattest::GraspAction::kClassId, 9}}));
  auto* fill = static_cast<combattest::GraspAction*>(C()->actionControl.GetQueuedAction(0));
  EXPECT_EQ(fill->value, 5);
  EXPECT_EQ(fill->flag, 1);
  EXPECT_EQ(fill->target.z, 1.0f);
  // With the list empty, the resource passed in is the only place the action can come from.
  kind.actionList.SetCount(0);
  EXPECT_GE(C()->StartGrasp(target, 0, grasp.As<TCActionR>(), 2), 0) << "a given resource";
}

TEST_F(Strikes, AttackRangeBandAndTheAppearanceSkill) {
  auto bolt = [](int32_t level, float minimum, float maximum) {
    auto* skill = new TCBoltS;
    skill->level = level;
    skill->minimumRange = minimum;
    skill->maximumRange = maximum;
    TERef ref;
    ref.Adopt(skill);
    return ref;
  };
  TCRangeBand band;
  EXPECT_EQ(TCharacterE::BuildRangeBand(&band, C(), nullptr, nullptr), -1) << "no skill";
  // Level 2 and range 1 to 4: passed over while there is no appearance, and picked once the
  // appearance asks for level 2. The range cases below rest on it.
  C()->skillManager.list.Add(TERef(bolt(2, 1.0f, 4.0f)).Get());
  EXPECT_EQ(C()->FindAppearanceSkill(), nullptr) << "without appearance only level 0";
  C()->skillManager.list.Add(TERef(bolt(0, 2.0f, 3.0f)).Get());
  EXPECT_EQ(C()->FindAppearanceSkill(), TERef(C()->skillManager.list.GetItem(1)).Get());
  TERef look;
  look.Adopt(new TCAppearance);
  look.As<TCAppearance>()->minionLevel = 2;
  C()->appearance = look;
  // The level 2 skill at index 0 wins now, although the level 0 skill found before is still in the
  // list.
  EXPECT_EQ(C()->FindAppearanceSkill(), TERef(C()->skillManager.list.GetItem(0)).Get());

  struct Case {
    float x;
    bool inside;
  };
  // Band 1..4 from the character's standing position, both ends included.
  const Case cases[] = {{0.5f, false}, {1.0f, true}, {4.0f, true}, {4.01f, false}};
  for (const Case& k : cases) {
    TCSkillRangeResult result;
    EXPECT_EQ(TCharacterE::TestSkillRange(At(k.x, 0.0f), C(), nullptr, &result), k.inside) << k.x;
    // The result is filled in only when the target lies inside the band; outside, the maximum
    // stays 0.
    EXPECT_EQ(result.maximum, k.inside ? 4.0f : 0.0f);
  }
  // A query's own ranges; negative ones fall back to the skill's.
  TCAttackRangeQuery query;
  // Leaves the ranges negative, so the minimum, which is not set below, comes from the skill as 1.
  InitAttackRangeQuery(&query);
  query.maximum = 10.0f;
  // The square is taken over as given, so it has to be set together with the maximum: 10 and 100.
  query.maximumSquared = 100.0f;
  query.flag = 0;
  ASSERT_EQ(TCharacterE::BuildRangeBand(&band, C(), nullptr, &query), 0);
  EXPECT_EQ(band.minimum, 1.0f);
  EXPECT_EQ(band.maximumSquared, 100.0f);
  // 9 lies beyond the skill's 4 but within the query's 10, so the query's maximum is the one that
  // counts.
  EXPECT_TRUE(TCharacterE::TestSkillRange(At(9.0f, 0.0f), C(), &query, nullptr));
  TMoveTarget nowhere;
  // A null target is accepted, as the call above shows; a target that is given but unresolved is
  // an error.
  EXPECT_EQ(TCharacterE::BuildRangeBand(&band, C(), &nowhere, &query), -1) << "an unresolved target";
  EXPECT_EQ(TCharacterE::BuildRangeBand(nullptr, C(), nullptr, &query), -1);
}

}  // namespace
