// Healing over time, the drains of a fresh corpse with their markers, and
// the regeneration at a gate.
#include <gtest/gtest.h>

#include "game/Characters/Skills/HealingEffects.h"
#include "game/Characters/Skills/tests/EffectFixture.h"

namespace {


class HealingEffects : public effecttest::EffectFixture {};

// Duration 3 and 25 a tick: 25 at once and after each of 1, 2 and 3 s, then
// over; a dead owner is not healed.
TEST_F(HealingEffects, AHealingResourceHealsAtOnceAndOnceASecond) {
  TCharacterE* hurt = Make(10, 10, 10.0f, 1000.0f);
  TCHealingEffectR potion;
  potion.duration = 3;
  potion.healPerTick = 25.0f;
  hurt->effects.AddEffectFromResource(&potion, nullptr);
  auto* heal = Newest<TCHealingEffect>(hurt);
  ASSERT_NE(heal, nullptr);
  EXPECT_FLOAT_EQ(hurt->lifeTracker.life, 35.0f) << "at once";
  Advance(hurt, effecttest::kEffectSecond / 2);
  EXPECT_FLOAT_EQ(hurt->lifeTracker.life, 35.0f);
  for (float expected : {60.0f, 85.0f, 110.0f}) {
    Advance(hurt, effecttest::kEffectSecond);
    EXPECT_FLOAT_EQ(hurt->lifeTracker.life, expected);
  }
  EXPECT_EQ(Newest<TCHealingEffect>(hurt), nullptr) << "three ticks, then over";
  Advance(hurt, 5 * effecttest::kEffectSecond);
  EXPECT_FLOAT_EQ(hurt->lifeTracker.life, 110.0f);

  TCharacterE* corpse = Make(12, 10, 0.0f, 100.0f);
  MakeDead(corpse);
  corpse->effects.AddEffectFromResource(&potion, nullptr);
  Advance(corpse, effecttest::kEffectSecond);
  EXPECT_FLOAT_EQ(corpse->lifeTracker.life, 0.0f);
}

// A live victim refuses the drain; a corpse gives its killer the hit points
// once, clamped to the killer's maximum, and a health-pit marker naming the
// victim for about a second. A killer that is no character gains nothing.
TEST_F(HealingEffects, LifeStealingDrawsOnceFromACorpse) {
  TCharacterE* killer = Make(10, 10, 60.0f, 100.0f);
  TCharacterE* victim = Make(12, 10, 50.0f, 100.0f);
  TCLifeStolenEffectR drain;
  drain.duration = 5;
  drain.hitpoints = 30.0f;
  victim->effects.AddEffectFromResource(&drain, killer);
  EXPECT_EQ(victim->effects.GetCount(), 0) << "refused on the living";
  EXPECT_FLOAT_EQ(killer->lifeTracker.life, 60.0f);

  MakeDead(victim);
  victim->effects.AddEffectFromResource(&drain, killer);
  EXPECT_FLOAT_EQ(killer->lifeTracker.life, 90.0f);
  victim->effects.AddEffectFromResource(&drain, killer);
  EXPECT_FLOAT_EQ(killer->lifeTracker.life, 100.0f) << "clamped to the maximum";
  auto* marker = Newest<TCHealthPitAbsorb>(killer);
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->source.Get(), victim);
  // The drain is over after one tick whatever its duration, and so is the
  // marker after its second.
  Advance(victim, effecttest::kEffectSecond);
  EXPECT_EQ(Newest<TCLifeStolenEffect>(victim), nullptr);
  Advance(killer, effecttest::kEffectSecond - 1);
  EXPECT_NE(Newest<TCHealthPitAbsorb>(killer), nullptr);
  Advance(killer, 1);
  EXPECT_EQ(Newest<TCHealthPitAbsorb>(killer), nullptr);

  TERef notACharacter;
  notACharacter.Adopt(new TGroupE);
  victim->effects.AddEffectFromResource(&drain, notACharacter.As<TKZEntity>());
  EXPECT_NE(Newest<TCLifeStolenEffect>(victim), nullptr) << "taken, but it gives nobody anything";
}

TKZEntity* g_arrowShooter = nullptr;
TKZEntity* g_arrow = nullptr;
TKZEntity* ShooterOf(TKZEntity* projectile) { return projectile == g_arrow ? g_arrowShooter : nullptr; }

// Mana drained through an arrow goes to its shooter with a mana-pit marker;
// a source that is no character and has no shooter gives nothing, and a
// dead drawer takes nothing.
TEST_F(HealingEffects, ManaStealingReachesTheShooterOfAnArrow) {
  TCharacterE* archer = Make(10, 10);
  TCharacterE* victim = Make(12, 10);
  MakeDead(victim);
  TERef arrow;
  arrow.Adopt(new TGroupE);
  g_arrow = arrow.As<TKZEntity>();
  g_arrowShooter = archer;
  const TCProjectileShooterFn saved = GetProjectileShooterLookup();
  SetProjectileShooterLookup(&ShooterOf);
  TCManaStolenEffectR drain;
  drain.mana = 15.0f;
  victim->effects.AddEffectFromResource(&drain, g_arrow);
  EXPECT_FLOAT_EQ(archer->GetMana(), 15.0f);
  ASSERT_NE(Newest<TCManaPitAbsorb>(archer), nullptr);
  EXPECT_EQ(Newest<TCManaPitAbsorb>(archer)->source.Get(), victim);

  g_arrowShooter = nullptr;
  victim->effects.AddEffectFromResource(&drain, g_arrow);
  EXPECT_FLOAT_EQ(archer->GetMana(), 15.0f) << "nobody shot it";
  g_arrowShooter = archer;
  MakeDead(archer);
  victim->effects.AddEffectFromResource(&drain, g_arrow);
  EXPECT_FLOAT_EQ(archer->GetMana(), 15.0f) << "a dead drawer";
  SetProjectileShooterLookup(saved);
  g_arrow = g_arrowShooter = nullptr;
}

// At the gate (defaults: 5 s delay, 50 a second of each): a hit suspends
// regeneration for the delay, the step in which it runs out regenerates
// only what follows it, and full health and mana regenerate nothing.
TEST_F(HealingEffects, TheGateRegeneratesAfterTheDelayOnlyWhatIsMissing) {
  TCharacterE* avatar = Make(10, 10, 20.0f, 100.0f, 0.0f);
  TCEffectSetup atGate;
  atGate.count = -1;
  auto* gate = Add<TCGateRegenEffect>(avatar, atGate);
  Advance(avatar, effecttest::kEffectSecond / 5);
  EXPECT_FLOAT_EQ(avatar->lifeTracker.life, 30.0f);
  EXPECT_FLOAT_EQ(avatar->GetMana(), 10.0f);

  avatar->effects.EndEffectsOnDamage();
  EXPECT_EQ(gate->delayLeft, 5 * effecttest::kEffectSecond);
  EXPECT_FALSE(gate->ended) << "a hit only suspends it";
  Advance(avatar, 4 * effecttest::kEffectSecond + 900000);
  EXPECT_FLOAT_EQ(avatar->lifeTracker.life, 30.0f);
  Advance(avatar, 300000);  // 0.1 s of the delay, then 0.2 s of regeneration
  EXPECT_FLOAT_EQ(avatar->lifeTracker.life, 40.0f);
  EXPECT_FLOAT_EQ(avatar->GetMana(), 20.0f);

  Advance(avatar, 10 * effecttest::kEffectSecond);
  EXPECT_FLOAT_EQ(avatar->lifeTracker.life, 100.0f);
  EXPECT_FLOAT_EQ(avatar->GetMana(), 100.0f);
  const int32_t markers = avatar->effects.GetCount();
  Advance(avatar, effecttest::kEffectSecond);
  EXPECT_LE(avatar->effects.GetCount(), markers) << "full: no heal, so no new heal marker";
  EXPECT_NE(Newest<TCGateRegenEffect>(avatar), nullptr) << "endless until the gate ends it";
  avatar->effects.EndEffectsOfClass(TCGateRegenEffect::kClassId);
  EXPECT_TRUE(gate->ended);
}

}  // namespace
