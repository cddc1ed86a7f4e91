// Immobilising, slowing and the mana-paid hold of the slow spell.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/Characters/Combat/tests/BehaviorDoubles.h"
#include "game/Characters/Skills/HoldEffects.h"
#include "game/Characters/Skills/tests/EffectFixture.h"
#include "game/Settings/Maps/Sides.h"

namespace {

constexpr int64_t kHoldSecond = effecttest::kEffectSecond;

class HoldEffects : public effecttest::EffectFixture {
 protected:
  void TearDown() override {
    for (TERef& group : groups) group.As<TGroupE>()->side.ReleaseRef();
    EffectFixture::TearDown();
  }
  // A caster with the mana on a side of its own, and its holder set up
  // for the target.
  TCharacterE* Caster(float mana) {
    TCharacterE* caster = Make(10, 10, 100.0f, 100.0f, mana);
    Join(caster);
    return caster;
  }
  void Join(TCharacterE* character) {
    if (groups.empty()) {
      groups.emplace_back();
      groups.back().Adopt(new TGroupE);
      groups.back().As<TGroupE>()->side = &side;
    }
    character->group = groups.back();
  }
  TCSlowHolderEffect* Hold(TCharacterE* caster, TCharacterE* target, float costPerHealth, float radius = 0.0f) {
    TCHolderSetup setup;
    setup.count = -1;
    setup.target = target;
    setup.costPerHealth = costPerHealth;
    setup.radius = radius;
    setup.slowValue = 0.5f;
    setup.damage = 0.0f;  // no base cost
    return Add<TCSlowHolderEffect>(caster, setup, &TCSlowHolderEffect::SetupHolder);
  }
  static bool IsHeld(TCharacterE* character) { return character->behaviorManager.HasBehaviorOfClass(0x4640c6); }

  behaviordoubles::BehaviorDoublesScope doubles;
  TSideE side;
  std::vector<TERef> groups;
};

// The player's character is held only by an effect that may affect the
// Vorthane; anybody else is held for the duration and then let go.
TEST_F(HoldEffects, ImmobilisingHoldsForItsDurationAndSparesTheVorthaneUnlessAllowed) {
  TCImmobilizedEffectR blow;
  blow.duration = 2;
  TCharacterE* villager = Make(10, 10);
  villager->effects.AddEffectFromResource(&blow, nullptr);
  ASSERT_NE(Newest<TCImmobilizedEffect>(villager), nullptr);
  EXPECT_TRUE(IsHeld(villager));
  Advance(villager, kHoldSecond);
  EXPECT_TRUE(IsHeld(villager));
  Advance(villager, kHoldSecond);
  EXPECT_EQ(Newest<TCImmobilizedEffect>(villager), nullptr);
  EXPECT_FALSE(IsHeld(villager)) << "released when it ends";

  // Two blows a second apart: the first one's end leaves the second's hold.
  villager->effects.AddEffectFromResource(&blow, nullptr);
  Advance(villager, kHoldSecond);
  villager->effects.AddEffectFromResource(&blow, nullptr);
  Advance(villager, kHoldSecond);
  EXPECT_TRUE(IsHeld(villager)) << "the second blow still holds";
  Advance(villager, kHoldSecond);
  EXPECT_FALSE(IsHeld(villager));

  TCharacterE* vorthane = Make(12, 10);
  vorthane->stateFlags |= TCharacterE::kStateControlled;
  vorthane->effects.AddEffectFromResource(&blow, nullptr);
  EXPECT_EQ(vorthane->effects.GetCount(), 0);
  EXPECT_FALSE(IsHeld(vorthane));
  blow.affectVorthane = 1;
  vorthane->effects.AddEffectFromResource(&blow, nullptr);
  EXPECT_NE(Newest<TCImmobilizedEffect>(vorthane), nullptr);
  EXPECT_TRUE(IsHeld(vorthane));
}

// The mixer averages what it holds: a slow of 0.5 beside a stun's 0 gives
// 0.25, and the slow's end takes its value out again.
TEST_F(HoldEffects, ASlowJoinsTheSpeedMixerWhileItRuns) {
  TCharacterE* runner = Make(10, 10);
  TKZFloatSource stun;
  stun.value = 0.0f;
  ASSERT_TRUE(runner->timeScaleMixer.AddFloatSource(&stun));
  TCEffectSetup setup;
  setup.count = 2;
  setup.damage = 0.5f;
  Add<TCSlowEffect>(runner, setup);
  EXPECT_FLOAT_EQ(runner->timeScaleMixer.GetMixedValue(), 0.25f);
  Advance(runner, 2 * kHoldSecond);
  EXPECT_EQ(runner->timeScaleMixer.GetCount(), 1);
  EXPECT_FLOAT_EQ(runner->timeScaleMixer.GetMixedValue(), 0.0f);
  runner->timeScaleMixer.RemoveFloatSource(&stun);
}

// A target dearer than the caster's mana (or a cost that is no number) is
// not held and the holder finishes at its next advance; a held target is
// slowed and paid for each period until the mana runs short, and the
// holder's end lifts the slow.
TEST_F(HoldEffects, TheHolderHoldsWhatItCanPayForAndLetsGoWhenItCannot) {
  TCharacterE* target = Make(12, 10, 40.0f, 40.0f);
  for (float cost : {2.0f, std::numeric_limits<float>::quiet_NaN()}) {
    TCharacterE* caster = Caster(50.0f);
    auto* holder = Hold(caster, target, cost);
    EXPECT_TRUE(holder->held.empty()) << cost;
    EXPECT_EQ(Newest<TCSlowEffect>(target), nullptr);
    EXPECT_FLOAT_EQ(caster->GetMana(), 50.0f) << "nothing spent";
    Advance(caster, 1);
    EXPECT_TRUE(holder->ended);
  }

  TCharacterE* caster = Caster(90.0f);
  auto* holder = Hold(caster, target, 1.0f);
  ASSERT_EQ(holder->held.size(), 1u);
  EXPECT_FLOAT_EQ(caster->GetMana(), 50.0f) << "the first cost at once";
  auto* slow = Newest<TCSlowEffect>(target);
  ASSERT_NE(slow, nullptr);
  EXPECT_EQ(slow->source.Get(), caster);
  EXPECT_FLOAT_EQ(target->timeScaleMixer.GetMixedValue(), 0.5f);
  Advance(caster, kHoldSecond);
  EXPECT_FLOAT_EQ(caster->GetMana(), 10.0f);
  EXPECT_FALSE(holder->ended);
  Advance(caster, kHoldSecond);
  EXPECT_TRUE(holder->ended) << "40 more is not covered by 10";
  EXPECT_FLOAT_EQ(caster->GetMana(), 10.0f);
  EXPECT_TRUE(slow->ended) << "its end ends the slow";
  EXPECT_EQ(target->timeScaleMixer.GetCount(), 0);
}

// A held character that dies is dropped at the next tick, the last one
// finishing the holder; an immune target (invulnerable, or a boss immune to
// slowing) is never held.
TEST_F(HoldEffects, TheDeadAreDroppedAndTheImmuneNeverHeld) {
  TCharacterE* caster = Caster(100.0f);
  TCharacterE* target = Make(12, 10, 10.0f, 10.0f);
  auto* holder = Hold(caster, target, 0.5f);
  ASSERT_EQ(holder->held.size(), 1u);
  MakeDead(target);
  Advance(caster, kHoldSecond);
  EXPECT_TRUE(holder->held.empty());
  EXPECT_TRUE(holder->ended);

  TCharacterE* guarded = Make(14, 10, 10.0f, 10.0f);
  guarded->lifeTracker.invulnerable = 1;
  auto* refused = Hold(caster, guarded, 0.5f);
  EXPECT_TRUE(refused->held.empty());
  EXPECT_EQ(Newest<TCSlowEffect>(guarded), nullptr);

  // A boss whose resource makes it immune to slowing, and paying nothing
  // for it.
  TCharacterE* boss = Make(16, 10, 10.0f, 10.0f);
  kind.bossProperties.bigBadBoss = 1;
  kind.bossProperties.spellImmunities.immune[2] = 1;
  const float before = caster->GetMana();
  auto* unheld = Hold(caster, boss, 0.5f);
  kind.bossProperties.bigBadBoss = 0;
  kind.bossProperties.spellImmunities.immune[2] = 0;
  EXPECT_TRUE(unheld->held.empty());
  EXPECT_EQ(Newest<TCSlowEffect>(boss), nullptr);
  EXPECT_FLOAT_EQ(caster->GetMana(), before);
}

// With a radius the hostile characters around the target are held too,
// each once, in id order; friends of the caster are not.
TEST_F(HoldEffects, ARadiusHoldsTheHostileAroundTheTargetOnceEach) {
  TCharacterE* caster = Caster(1000.0f);
  TCharacterE* target = Make(20, 20, 10.0f, 10.0f);
  TCharacterE* near = Make(21, 20, 10.0f, 10.0f);
  TCharacterE* friendly = Make(20, 21, 10.0f, 10.0f);
  Join(friendly);
  TCharacterE* far = Make(40, 40, 10.0f, 10.0f);
  auto* holder = Hold(caster, target, 1.0f, 5.0f);
  ASSERT_EQ(holder->held.size(), 2u);
  EXPECT_EQ(holder->held[0].Get(), target->id < near->id ? target : near);
  EXPECT_FLOAT_EQ(caster->GetMana(), 980.0f);
  EXPECT_NE(Newest<TCSlowEffect>(near), nullptr);
  EXPECT_EQ(Newest<TCSlowEffect>(friendly), nullptr);
  EXPECT_EQ(Newest<TCSlowEffect>(far), nullptr);
  // A second holder passes over those already slowed.
  auto* second = Hold(caster, target, 1.0f, 5.0f);
  EXPECT_TRUE(second->held.empty());
  EXPECT_FLOAT_EQ(caster->GetMana(), 980.0f);
}

}  // namespace
