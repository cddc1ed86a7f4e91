// The sample map's pursuit in the running program, headless at a fixed
// step: the chaser runs after the strolling villager until it stands within
// its strike reach and strikes it; the guard runs after the chaser while the
// chaser is within its reach of home, then walks back within its home
// radius.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "game/Behaviors/Combat/AttackBehavior.h"
#include "game/Behaviors/Combat/ChaseBehaviors.h"
#include "game/Behaviors/Combat/HomeBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "game/Behaviors/Creatures/HoldBehaviors.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Skills/HoldEffects.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "platform/Window.h"
#include "testsupport/SamplePursuit.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplepursuit {

// One character at the start of a tick (its state after the tick before).
struct Step {
  TEVector3 at = {0.0f, 0.0f, 0.0f};
  int32_t running = -1;   // the running behaviour's class
  int32_t action = -1;    // the current action's id
  int32_t target = -1;    // a target behaviour's target entity, -1 none
  bool atPosition = false;  // the target behaviour walks to a place
  bool inReach = false;   // the villager within the character's strike reach
  float life = 0.0f;
  bool immobilized = false;  // an immobilising effect runs on it
};

struct PursuitSeen {
  std::mutex lock;
  std::vector<std::map<int32_t, Step>> ticks;
  // At the first tick, the behaviours' own target tests: the chaser's chase
  // and attack of the guard and of the villager, the guard's of the chaser.
  bool asked = false;
  bool chaseGuard = true, attackGuard = true, chaseVillager = false, attackVillager = false, guardChaser = false;
};

constexpr int32_t kTicks = 900;
constexpr int32_t kTraced[] = {sample::kPursuitGuardId, sample::kChaserId, sample::kChasedVillagerId};

void SeePursuit(void* context, TKZWorld* world, TKZSimulationData*) {
  std::map<int32_t, Step> tick;
  auto* villager = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kChasedVillagerId));
  for (const int32_t id : kTraced) {
    auto* character = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(id));
    if (!character || !villager) continue;
    Step& one = tick[id];
    one.at = character->GetWorldTransform().position;
    one.running = character->GetBehaviorClassId();
    const TActionEntity* action = character->actionControl.GetCurrentAction();
    if (action && action->resource) one.action = action->resource->actionId;
    if (auto* target = dynamic_cast<const TTargetB*>(character->behaviorManager.GetRunning())) {
      if (auto* entity = target->currentTarget.entity.As<TKZEntity>()) one.target = entity->id;
      one.atPosition = !target->currentTarget.entity.Get() && IsMoveTargetSet(target->currentTarget);
    }
    TMoveTarget reach;
    SetMoveTargetEntity(villager, &reach);
    one.inReach = character != villager && character->IsInStrikeRange(reach, nullptr, 0.0f);
    ClearMoveTarget(&reach);
    one.life = character->lifeTracker.life;
    if (TCEffect* hold = character->effects.FindExact(TCImmobilizedEffect::kClassId)) one.immobilized = !hold->ended;
  }
  auto* seen = static_cast<PursuitSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  auto* chaser = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kChaserId));
  auto* keeper = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kPursuitGuardId));
  if (!seen->asked && chaser && keeper && villager) {
    seen->asked = true;
    if (auto* chase = static_cast<TTargetB*>(chaser->behaviorManager.FindLastBehavior(TChaseB::kClassId))) {
      seen->chaseGuard = chase->IsValidTarget(keeper);
      seen->chaseVillager = chase->IsValidTarget(villager);
    }
    if (auto* attack = static_cast<TAttackB*>(chaser->behaviorManager.FindLastBehavior(TAttackB::kClassId))) {
      seen->attackGuard = attack->CanAttack(keeper);
      seen->attackVillager = attack->CanAttack(villager);
    }
    if (auto* guarding = static_cast<TTargetB*>(keeper->behaviorManager.FindLastBehavior(TGuardB::kClassId)))
      seen->guardChaser = guarding->IsValidTarget(chaser);
  }
  if (tick.size() != std::size(kTraced) || seen->ticks.size() >= static_cast<size_t>(kTicks)) return;
  seen->ticks.push_back(std::move(tick));
  // Enough seen: the window closes at the next frame.
  if (seen->ticks.size() == static_cast<size_t>(kTicks)) plat::SetCloseAfterFrames(1);
}

float Distance(const TEVector3& a, const TEVector3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class ThreadedSamplePursuitTest : public programtest::SampleGameTest {};

// 900 ticks of the map at 33 ms a frame. The chaser runs its chase at the
// villager alone (its chase and attack refuse the guard, immune to them, as
// their own target tests say at the first tick) until the villager is
// within its strike reach; there its attack takes over with the strike, and
// a strike takes the villager's life down. The guard runs its guard-home
// behaviour at the chaser beyond its home radius, then, the chaser gone
// beyond its reach of home, walks back to a place and stays within the
// radius to the end.
TEST_F(ThreadedSamplePursuitTest, TheChaserStrikesTheVillagerAndTheGuardSeesItOffThenGoesHome) {
  PursuitSeen seen;
  WriteSettings(true);
  WriteSample();
  SetWorldTickHook(&SeePursuit, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr, "--map Sample.vmp --headless --fixed-frame-step 33 --close-after-frames 4000", 0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_EQ(seen.ticks.size(), static_cast<size_t>(kTicks)) << "every one of them from the first tick";
  const auto at = [&](size_t t, int32_t id) -> const Step& { return seen.ticks[t].at(id); };
  // The guard is immune and the chaser leaves immune characters alone; the
  // guard goes for the chaser.
  ASSERT_TRUE(seen.asked);
  EXPECT_FALSE(seen.chaseGuard);
  EXPECT_FALSE(seen.attackGuard);
  EXPECT_TRUE(seen.chaseVillager);
  EXPECT_TRUE(seen.attackVillager);
  EXPECT_TRUE(seen.guardChaser);
  // The chaser: a chase, then an attack with its strike from within the
  // reach, which the villager's life shows.
  const int32_t chase = static_cast<int32_t>(TChaseB::kClassId), attack = static_cast<int32_t>(TAttackB::kClassId);
  size_t chased = kTicks, struck = kTicks, hurt = kTicks;
  for (size_t t = 0; t < seen.ticks.size(); ++t) {
    const Step& chaser = at(t, sample::kChaserId);
    if (chaser.running == chase) {
      EXPECT_EQ(chaser.target, sample::kChasedVillagerId) << "at " << t;
      chased = std::min(chased, t);
    }
    // An attack on the villager starts within the reach (the guard that
    // sees it off may draw an attack of its own).
    if (chaser.running == attack && (t == 0 || at(t - 1, sample::kChaserId).running != attack) &&
        chaser.target == sample::kChasedVillagerId) {
      EXPECT_TRUE(chaser.inReach) << "an attack started beyond the reach at " << t;
      EXPECT_GT(t, chased) << "the chase came first";
    }
    if (chaser.running == attack && chaser.action == sample::kChaserStrikeActionId) struck = std::min(struck, t);
    if (at(t, sample::kChasedVillagerId).life < at(0, sample::kChasedVillagerId).life) hurt = std::min(hurt, t);
  }
  ASSERT_LT(chased, static_cast<size_t>(kTicks)) << "the chaser never chased";
  EXPECT_LT(chased, 60u) << "it sees the villager from where it stands";
  ASSERT_LT(struck, static_cast<size_t>(kTicks)) << "the chaser never struck";
  ASSERT_LT(hurt, static_cast<size_t>(kTicks)) << "no strike hurt the villager";
  EXPECT_GT(hurt, struck);
  // The strolling villager may step out of the reach while the swing runs;
  // the blow that hurts it lands from within the reach.
  bool reachedWhileStriking = false;
  for (size_t t = struck; t <= hurt; ++t) reachedWhileStriking = reachedWhileStriking || at(t, sample::kChaserId).inReach;
  EXPECT_TRUE(reachedWhileStriking) << "struck at " << struck << ", hurt at " << hurt;
  EXPECT_NEAR(at(0, sample::kChasedVillagerId).life - at(hurt, sample::kChasedVillagerId).life,
              sample::kChaserStrikeDamage, 0.5f);
  // The blow holds the villager: from the tick it hurts, a hold runs and the
  // villager (its stroll's step over once the hold has begun) stands still
  // until the effect ends 2 s (60 ticks) later, unless a second blow lands
  // before.
  EXPECT_TRUE(at(hurt, sample::kChasedVillagerId).immobilized) << "the blow carries its hold";
  size_t released = hurt;
  while (released < seen.ticks.size() && at(released, sample::kChasedVillagerId).immobilized) ++released;
  bool struckAgain = false, held = false;
  constexpr size_t kHoldBegun = 10;
  const TEVector3 heldAt = at(std::min(hurt + kHoldBegun, released - 1), sample::kChasedVillagerId).at;
  for (size_t t = hurt + 1; t < released; ++t) {
    const Step& villagerNow = at(t, sample::kChasedVillagerId);
    struckAgain = struckAgain || villagerNow.life < at(t - 1, sample::kChasedVillagerId).life;
    held = held || villagerNow.running == static_cast<int32_t>(THoldB::kClassId);
    if (t > hurt + kHoldBegun) {
      EXPECT_LT(Distance(villagerNow.at, heldAt), 0.05f) << "held still at " << t;
    }
  }
  EXPECT_TRUE(held) << "a hold ran while the effect did";
  if (!struckAgain && released < seen.ticks.size()) {
    EXPECT_NEAR(static_cast<double>(released - hurt), sample::kChaserHoldSeconds * 1000.0 / 33.0, 3.0);
    EXPECT_NE(at(std::min(released + 3, seen.ticks.size() - 1), sample::kChasedVillagerId).running,
              static_cast<int32_t>(THoldB::kClassId))
        << "let go when it ends";
  }
  // The guard: out beyond its home radius after the chaser, then back.
  const TEVector3 home = at(0, sample::kPursuitGuardId).at;
  const int32_t guarding = static_cast<int32_t>(TGuardB::kClassId);
  size_t farthest = 0, walkedHome = kTicks;
  for (size_t t = 0; t < seen.ticks.size(); ++t) {
    const Step& one = at(t, sample::kPursuitGuardId);
    const float away = Distance(one.at, home);
    if (away > Distance(at(farthest, sample::kPursuitGuardId).at, home)) farthest = t;
    if (away > sample::kGuardHomeRadius) {
      EXPECT_EQ(one.running, guarding) << "only guarding takes it away, at " << t;
    }
    if (one.running == guarding && one.target >= 0) {
      EXPECT_EQ(one.target, sample::kChaserId) << "at " << t;
    }
    if (one.running == guarding && one.atPosition && walkedHome == kTicks) walkedHome = t;
  }
  EXPECT_GT(Distance(at(farthest, sample::kPursuitGuardId).at, home), sample::kGuardHomeRadius + 1.0f)
      << "the guard went after the chaser";
  ASSERT_LT(walkedHome, static_cast<size_t>(kTicks)) << "the guard never walked home";
  EXPECT_GT(walkedHome, farthest - 1) << "home from the farthest point";
  EXPECT_GT(Distance(at(walkedHome, sample::kChaserId).at, home),
            sample::kGuardMaxRange + sample::kChaserStrikeReach) << "the chaser had gone beyond its reach of home";
  size_t back = kTicks;
  for (size_t t = walkedHome; t < seen.ticks.size() && back == kTicks; ++t)
    if (Distance(at(t, sample::kPursuitGuardId).at, home) <= sample::kGuardHomeRadius) back = t;
  ASSERT_LT(back, static_cast<size_t>(kTicks)) << "the guard never came back within its home radius";
  for (size_t t = back; t < seen.ticks.size(); ++t)
    EXPECT_LE(Distance(at(t, sample::kPursuitGuardId).at, home), sample::kGuardHomeRadius) << "at " << t;
  ExpectEveryModuleDown();
}

}  // namespace samplepursuit
#endif
