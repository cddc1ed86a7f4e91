// The sample map's two potions in the running program: the player's
// character, hurt and put beside the healing potion, takes it through the
// player control's pick-ups and is healed 25 at once and once a second
// after (four heals); the potion is gone for good. Put beside the vigour
// potion it takes that one too, and its maximum life is half as much again
// for 5 s. The program's ticks follow the wall clock: times are the
// simulation's own.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/HealingEffects.h"
#include "game/Entity/Values/SharedOperations.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleHealer.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplepotiontest {

struct PotionTick {
  int64_t time = 0;  // world time, microseconds
  int32_t phase = 0;
  float life = 0.0f;
  float maximum = 0.0f;
  bool healingPotion = false;  // still in the world
  bool vigourPotion = false;
  bool healing = false;        // a healing effect runs on the character
  bool bonus = false;          // a bonus effect runs on it
};

struct PotionsSeen {
  std::mutex lock;
  std::vector<PotionTick> ticks;
  int32_t phase = 0;
  int64_t phaseStart = 0;
  bool done = false;
  float settingsHitPoints = -1.0f;  // the gameplay settings' default for the avatar
};

// Ticks before the character is hurt and moved; the wait after the heals
// before the vigour potion; how long the vigour potion is watched.
constexpr int32_t kSettleTicks = 10;
constexpr int64_t kAfterHeals = 500000;
constexpr int64_t kWatchVigour = 8000000;
constexpr float kHurtLife = 10.0f;

bool Runs(TCharacterE* character, uint32_t classId) {
  for (const TERef& ref : character->effects.effects)
    if (auto* effect = ref.As<TCEffect>(); effect && !effect->ended && effect->IsKindOf(classId)) return true;
  return false;
}

void SeePotions(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& entities = world->GetEntityManager();
  TCharacterE* avatar = programtest::SampleAvatar(world);
  if (!avatar || !avatar->IsActive()) return;
  auto* healingPotion = dynamic_cast<TKZLocalEntity*>(entities.FindEntityById(sample::kHealingPotionId));
  auto* vigourPotion = dynamic_cast<TKZLocalEntity*>(entities.FindEntityById(sample::kVigourPotionId));
  auto* seen = static_cast<PotionsSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  if (seen->done) return;
  if (seen->settingsHitPoints < 0.0f) {
    TGameplayRS* settings = dynamic_cast<TWorld*>(world) ? static_cast<TWorld*>(world)->GetGameplaySettings() : nullptr;
    seen->settingsHitPoints = settings ? settings->defaultHitPoints : 0.0f;
  }
  PotionTick one;
  one.time = avatar->GetEntityWorldTime();
  const bool healing = Runs(avatar, TCHealingEffect::kClassId);
  if (seen->phase == 0 && seen->ticks.size() >= static_cast<size_t>(kSettleTicks) && healingPotion) {
    avatar->lifeTracker.life = kHurtLife;
    SetEntityWorldPosition(avatar, healingPotion->GetWorldTransform().position);
    seen->phase = 1;
  } else if (seen->phase == 1 && !healingPotion && !healing) {
    seen->phase = 2;
    seen->phaseStart = one.time;
  } else if (seen->phase == 2 && one.time - seen->phaseStart >= kAfterHeals && vigourPotion) {
    SetEntityWorldPosition(avatar, vigourPotion->GetWorldTransform().position);
    seen->phase = 3;
    seen->phaseStart = one.time;
  } else if (seen->phase == 3 && one.time - seen->phaseStart >= kWatchVigour) {
    seen->done = true;
  }
  one.phase = seen->phase;
  one.life = avatar->lifeTracker.life;
  one.maximum = avatar->lifeTracker.maximumLife;
  one.healingPotion = healingPotion != nullptr;
  one.vigourPotion = vigourPotion != nullptr;
  one.healing = healing;
  one.bonus = Runs(avatar, TCAbstractBonusEffect::kClassId);
  seen->ticks.push_back(one);
}

class ThreadedSamplePotionTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSamplePotionTest, ThePlayersCharacterTakesBothPotionsAndFeelsThem) {
  PotionsSeen seen;
  PlayWithTickHook(&SeePotions, &seen, seen.lock, [&] { return seen.done; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_TRUE(seen.done) << "reached phase " << seen.phase;
  ASSERT_FALSE(seen.ticks.empty());
  EXPECT_TRUE(seen.ticks.front().healingPotion);
  EXPECT_TRUE(seen.ticks.front().vigourPotion);
  // A new game gives the avatar the gameplay settings' hit points.
  const float base = seen.settingsHitPoints;
  ASSERT_GT(base, kHurtLife + 4.0f * sample::kHealingPotionPerTick) << "room for the four heals";
  EXPECT_FLOAT_EQ(seen.ticks.front().maximum, base) << "the avatar's maximum life at the start";

  // The heals: rises of the potion's 25 (beside the character's own slow
  // regeneration), four of them, a second apart; the potion gone for good.
  std::vector<int64_t> heals;
  bool taken = false;
  for (size_t t = 1; t < seen.ticks.size(); ++t) {
    const PotionTick& before = seen.ticks[t - 1];
    const PotionTick& now = seen.ticks[t];
    if (before.phase < 1) continue;
    if (!now.healingPotion) taken = true;
    if (taken) {
      EXPECT_FALSE(now.healingPotion) << "taken, it never comes back: tick " << t;
    }
    const float rise = now.life - before.life;
    if (now.phase <= 2 && rise > sample::kHealingPotionPerTick - 1.0f) {
      EXPECT_LT(rise, sample::kHealingPotionPerTick + 1.0f) << "tick " << t;
      heals.push_back(now.time);
    }
  }
  EXPECT_TRUE(taken);
  ASSERT_EQ(heals.size(), 4u);
  for (size_t i = 1; i < heals.size(); ++i)
    EXPECT_NEAR(static_cast<double>(heals[i] - heals[i - 1]), 1000000.0, 70000.0) << "heal " << i;

  // The vigour potion: the maximum half as much again while the bonus runs
  // (about 5 s), then back; the potion gone.
  int64_t bonusStart = -1, bonusEnd = -1;
  for (const PotionTick& tick : seen.ticks) {
    if (tick.phase < 1) continue;
    if (tick.phase < 3) {
      EXPECT_FLOAT_EQ(tick.maximum, base) << "before the vigour potion";
      continue;
    }
    if (tick.bonus) {
      if (bonusStart < 0) bonusStart = tick.time;
      EXPECT_FLOAT_EQ(tick.maximum, base * (1.0f + sample::kVigourPotionLifeBonus));
    } else if (bonusStart >= 0) {
      if (bonusEnd < 0) bonusEnd = tick.time;
      EXPECT_FLOAT_EQ(tick.maximum, base);
    }
  }
  ASSERT_GE(bonusStart, 0) << "the vigour potion's bonus never ran";
  ASSERT_GE(bonusEnd, 0);
  EXPECT_NEAR(static_cast<double>(bonusEnd - bonusStart), sample::kVigourPotionSeconds * 1000000.0, 100000.0);
  EXPECT_FALSE(seen.ticks.back().vigourPotion);
}

}  // namespace samplepotiontest
#endif
