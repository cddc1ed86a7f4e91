// Bonuses and what they add, the minion-spell bonus and its mask, the
// endless buffs, the group auras and the balance factors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/Object/EProperty.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/tests/EffectFixture.h"
#include "game/Characters/States/ComponentCharacterServices.h"
#include "sound/Multimedia.h"

namespace {

constexpr int64_t kBonusSecond = effecttest::kEffectSecond;

class BonusEffects : public effecttest::EffectFixture {
 protected:
  void TearDown() override {
    for (TERef& ref : groups) {
      auto* group = ref.As<TGroupE>();
      while (group->members.members.GetCount() > 0)
        group->RemoveMember(static_cast<TCharacterE*>(group->members.members.GetEntity(0)));
    }
    EffectFixture::TearDown();
  }
  TGroupE* Group(std::initializer_list<TCharacterE*> members) {
    groups.emplace_back();
    groups.back().Adopt(new TGroupE);
    auto* group = groups.back().As<TGroupE>();
    group->id = 900 + static_cast<int32_t>(groups.size());
    for (TCharacterE* member : members) group->AddMember(member);
    return group;
  }
  template <class T = TCBonusEffect>
  T* Bonus(TCharacterE* character, int32_t count, float hitpoints, float physicalResist = 0.0f) {
    TCBonusSetup setup;
    setup.count = count;
    setup.damage = 0.1f;
    setup.hitpointsBonus = hitpoints;
    setup.resists.values[kChannelPhysical] = physicalResist;
    return Add<T, TCBonusSetup>(character, setup, &TCAbstractBonusEffect::SetupBonus);
  }
  TCDefenseGroupEffect* Aura(TCharacterE* owner, float cost) {
    TCGroupEffectSetup setup;
    setup.count = -1;
    setup.damage = cost;
    setup.damageBonus = 0.2f;
    setup.hitpointsBonus = 0.5f;
    return Add<TCDefenseGroupEffect, TCGroupEffectSetup>(owner, setup, &TCAbstractGroupEffect::SetupGroup);
  }

  std::vector<TERef> groups;
};

// "HitpointsBonus (0-1)" 0.5 at a maximum of 100: the maximum is
// recomputed to 150 and the added 50 healed at once; the end takes it back.
TEST_F(BonusEffects, AHitpointsBonusRaisesTheMaximumAndHealsTheAddedShare) {
  TCharacterE* soldier = Make(10, 10, 100.0f, 100.0f);
  TCNPCBonusEffectR potion;
  potion.duration = 5;
  potion.hitpointsBonus = 0.5f;
  soldier->effects.AddEffectFromResource(&potion, nullptr);
  ASSERT_NE(Newest<TCBonusEffect>(soldier), nullptr);
  EXPECT_FLOAT_EQ(soldier->lifeTracker.maximumLife, 150.0f);
  EXPECT_FLOAT_EQ(soldier->lifeTracker.life, 150.0f);
  Advance(soldier, 5 * kBonusSecond);
  EXPECT_EQ(Newest<TCBonusEffect>(soldier), nullptr);
  EXPECT_FLOAT_EQ(soldier->lifeTracker.maximumLife, 100.0f);
  EXPECT_FLOAT_EQ(soldier->lifeTracker.life, 100.0f);
}

// Who takes which: the NPC bonus everybody but minions, the minion bonus
// minions only.
TEST_F(BonusEffects, TheNpcAndMinionBonusesChooseTheirTargets) {
  TERef minion;
  minion.Adopt(new TMinionE);
  TERef villager;
  villager.Adopt(new TCharacterE);
  TCNPCBonusEffectR npc;
  TCMinionBonusEffectR forMinions;
  EXPECT_TRUE(npc.AcceptsTarget(villager.As<TKZEntity>()));
  EXPECT_FALSE(npc.AcceptsTarget(minion.As<TKZEntity>()));
  EXPECT_FALSE(forMinions.AcceptsTarget(villager.As<TKZEntity>()));
  EXPECT_TRUE(forMinions.AcceptsTarget(minion.As<TKZEntity>()));
  EXPECT_FALSE(npc.AcceptsTarget(nullptr));
}

// Timed bonuses of a class run side by side and both count; endless ones
// merge into one, each resist capped at 1, and end together.
TEST_F(BonusEffects, TimedBonusesRunSideBySideAndEndlessOnesMerge) {
  TCharacterE* soldier = Make(10, 10, 100.0f, 100.0f);
  Bonus(soldier, 3, 0.2f);
  Bonus(soldier, 3, 0.2f);
  EXPECT_FLOAT_EQ(soldier->lifeTracker.maximumLife, 140.0f);
  EXPECT_FLOAT_EQ(soldier->effects.GetDamageBonusFactor(), 1.2f);

  TCharacterE* guard = Make(12, 10, 100.0f, 100.0f);
  auto* first = Bonus<TCScriptBonusEffect>(guard, -1, 0.1f, 0.7f);
  auto* second = Bonus<TCScriptBonusEffect>(guard, -1, 0.1f, 0.7f);
  EXPECT_EQ(Newest<TCScriptBonusEffect>(guard), first);
  EXPECT_EQ(second->owner, nullptr) << "merged, never listed";
  EXPECT_FLOAT_EQ(first->resistMod.values[kChannelPhysical], 1.0f);
  EXPECT_FLOAT_EQ(first->hitpointsBonus, 0.2f);
  EXPECT_FLOAT_EQ(guard->lifeTracker.maximumLife, 120.0f);
  guard->effects.EndEffectsOfClass(TCScriptBonusEffect::kClassId);
  EXPECT_FLOAT_EQ(guard->lifeTracker.maximumLife, 100.0f);
  EXPECT_FLOAT_EQ(guard->effects.GetDamageBonusFactor(), 1.0f) << "an ended bonus adds no damage";
}

// A second minion-spell bonus replaces the first's numbers, count and
// mask; "Conditional Value" is kept within 0..32 (40 gives bit 31, 0 none).
TEST_F(BonusEffects, ASecondMinionSpellBonusReplacesTheFirst) {
  TCMinionSpellBonusEffectR spell;
  ASSERT_TRUE(SetObjectProperty(&spell, "Conditional Value", 40));
  EXPECT_EQ(spell.conditionalValue, 32);
  EXPECT_EQ(spell.GetConditionalMask(), 1u << 31);
  spell.conditionalValue = 0;
  EXPECT_EQ(spell.GetConditionalMask(), 0u);

  TCharacterE* minion = Make(10, 10, 100.0f, 100.0f);
  spell.duration = 10;
  spell.conditionalValue = 3;
  spell.damageBonus = 0.5f;
  minion->effects.AddEffectFromResource(&spell, nullptr);
  auto* running = Newest<TCMinionSpellBonusEffect>(minion);
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->conditionalMask, 4u);
  Advance(minion, 3 * kBonusSecond + 500000);
  spell.duration = 4;
  spell.conditionalValue = 1;
  spell.damageBonus = 0.25f;
  minion->effects.AddEffectFromResource(&spell, nullptr);
  EXPECT_EQ(Newest<TCMinionSpellBonusEffect>(minion), running) << "one bonus";
  EXPECT_EQ(running->conditionalMask, 1u);
  EXPECT_FLOAT_EQ(running->damageBonus, 0.25f) << "replaced, not added";
  EXPECT_EQ(running->remainingCount, 3);
  EXPECT_EQ(running->timeToNextTick, kBonusSecond);
  Advance(minion, 4 * kBonusSecond);
  EXPECT_EQ(Newest<TCMinionSpellBonusEffect>(minion), nullptr) << "the newcomer's count";
}

// "Minion Spell Active" (81) as the program installs it: value 0 holds with
// any running minion-spell bonus, a whole 1 to 32 when a bonus's mask has
// bit value - 1, anything else never; an ended bonus waiting for the sweep
// no longer counts.
TEST_F(BonusEffects, MinionSpellActiveMultimediaFollowsTheBonusBit) {
  InstallComponentCharacterServices();
  ASSERT_NE(TCMultimediaE::valueConditionOf, nullptr);
  TCharacterE* minion = Make(10, 10);
  const auto active = [minion](float value) {
    bool result = true;
    EXPECT_TRUE(TCMultimediaE::valueConditionOf(minion, 81, value, &result)) << value;
    return result;
  };
  EXPECT_FALSE(active(0.0f)) << "no bonus";
  TCMinionSpellBonusEffectR spell;
  spell.conditionalValue = 5;
  minion->effects.AddEffectFromResource(&spell, nullptr);
  EXPECT_TRUE(active(0.0f));
  EXPECT_TRUE(active(5.0f));
  for (float other : {4.0f, 6.0f, 5.5f, -5.0f, 33.0f, 37.0f, std::numeric_limits<float>::quiet_NaN()})
    EXPECT_FALSE(active(other)) << other;
  bool ignored = false;
  EXPECT_FALSE(TCMultimediaE::valueConditionOf(minion, 80, 5.0f, &ignored)) << "no answer for other conditions";
  minion->effects.EndEffectsOfClass(TCMinionSpellBonusEffect::kClassId);
  ASSERT_EQ(minion->effects.GetCount(), 1) << "ended, not yet swept";
  EXPECT_FALSE(active(0.0f));
  EXPECT_FALSE(active(5.0f));
}

// The control-zone buff and the balance effect never run out.
TEST_F(BonusEffects, TheZoneAndBalanceBuffsAreEndless) {
  TCharacterE* soldier = Make(10, 10, 100.0f, 100.0f);
  TCMPControlZoneBuffEffectR zone;
  zone.duration = 1;
  zone.hitpointsBonus = 0.1f;
  TCMultiplayerBalanceBuffEffectR balance;
  soldier->effects.AddEffectFromResource(&zone, nullptr);
  soldier->effects.AddEffectFromResource(&balance, nullptr);
  Advance(soldier, 100 * kBonusSecond);
  EXPECT_NE(Newest<TCMPControlZoneBuffEffect>(soldier), nullptr);
  EXPECT_NE(Newest<TCMultiplayerBalanceBuffEffect>(soldier), nullptr);
  EXPECT_FLOAT_EQ(soldier->lifeTracker.maximumLife, 110.0f);
  soldier->effects.EndEffectsOfClass(TCMPControlZoneBuffEffect::kClassId);
  EXPECT_FLOAT_EQ(soldier->lifeTracker.maximumLife, 100.0f);
}

// The aura hands its bonus to the other members (a newcomer at the next
// paid tick), pays each tick, and short of mana ends, taking the bonus
// from every member.
TEST_F(BonusEffects, AnAuraSpreadsToTheGroupWhileItsOwnerPays) {
  TCharacterE* vorthane = Make(10, 10, 100.0f, 100.0f, 25.0f);
  TCharacterE* a = Make(12, 10, 100.0f, 100.0f);
  TCharacterE* b = Make(14, 10, 100.0f, 100.0f);
  TGroupE* group = Group({vorthane, a});
  auto* aura = Aura(vorthane, 10.0f);
  EXPECT_EQ(Newest<TCDefenseBonusEffect>(vorthane), nullptr) << "not the owner";
  ASSERT_NE(Newest<TCDefenseBonusEffect>(a), nullptr);
  EXPECT_FLOAT_EQ(a->lifeTracker.maximumLife, 150.0f);
  EXPECT_FLOAT_EQ(a->effects.GetDamageBonusFactor(), 1.2f);
  group->AddMember(b);
  Advance(vorthane, kBonusSecond);
  EXPECT_FLOAT_EQ(vorthane->GetMana(), 15.0f);
  ASSERT_NE(Newest<TCDefenseBonusEffect>(b), nullptr) << "joined since";
  EXPECT_EQ(a->effects.GetCount(), 2) << "one bonus (and its heal marker), not a second";
  Advance(vorthane, kBonusSecond);
  EXPECT_FLOAT_EQ(vorthane->GetMana(), 5.0f);
  Advance(vorthane, kBonusSecond);
  EXPECT_TRUE(aura->ended) << "10 is not covered by 5";
  EXPECT_FLOAT_EQ(vorthane->GetMana(), 5.0f);
  EXPECT_TRUE(Newest<TCDefenseBonusEffect>(a)->ended);
  EXPECT_TRUE(Newest<TCDefenseBonusEffect>(b)->ended);
  EXPECT_FLOAT_EQ(b->lifeTracker.maximumLife, 100.0f);
}

// A cost that is no number (a pack's) is never covered: the aura ends at
// its first tick and spends nothing.
TEST_F(BonusEffects, ANaNAuraCostIsNeverCovered) {
  TCharacterE* vorthane = Make(10, 10, 100.0f, 100.0f, 50.0f);
  TCharacterE* a = Make(12, 10, 100.0f, 100.0f);
  Group({vorthane, a});
  auto* aura = Aura(vorthane, std::numeric_limits<float>::quiet_NaN());
  Advance(vorthane, kBonusSecond);
  EXPECT_TRUE(aura->ended);
  EXPECT_FLOAT_EQ(vorthane->GetMana(), 50.0f);
  EXPECT_TRUE(Newest<TCDefenseBonusEffect>(a)->ended);
}

// Against a green minion the green factor, an avatar the avatar factor,
// anybody else 1.
TEST_F(BonusEffects, TheBalanceFactorFollowsTheTargetsKindAndColour) {
  TCMultiplayerBalanceBuffEffectR factors;
  factors.avatarBonus = 1.5f;
  factors.greenBonus = 2.0f;
  factors.redBonus = 3.0f;
  TCharacterE* attacker = Make(10, 10);
  attacker->effects.AddEffectFromResource(&factors, nullptr);
  TMinionR green;
  green.minionColour = 4;
  TMinionR neutral;
  neutral.minionColour = 3;
  TERef minion;
  minion.Adopt(new TMinionE);
  minion.As<TMinionE>()->resource = &green;
  TERef other;
  other.Adopt(new TMinionE);
  other.As<TMinionE>()->resource = &neutral;
  TERef avatar;
  avatar.Adopt(new TAvatarE);
  TERef villager;
  villager.Adopt(new TCharacterE);
  EXPECT_FLOAT_EQ(MatchDamageFactor(attacker, minion.As<TKZEntity>()), 2.0f);
  EXPECT_FLOAT_EQ(MatchDamageFactor(attacker, other.As<TKZEntity>()), 1.0f) << "no colour of the four";
  EXPECT_FLOAT_EQ(MatchDamageFactor(attacker, avatar.As<TKZEntity>()), 1.5f);
  EXPECT_FLOAT_EQ(MatchDamageFactor(attacker, villager.As<TKZEntity>()), 1.0f);
  EXPECT_FLOAT_EQ(MatchDamageFactor(villager.As<TKZEntity>(), minion.As<TKZEntity>()), 1.0f) << "no balance effect";
  minion.As<TMinionE>()->resource = nullptr;
  other.As<TMinionE>()->resource = nullptr;
}

}  // namespace
