// The sample map's leaping creature and its two enemies in the running
// program, headless at a fixed step. The leaper's attack move runs from the
// resource's behaviours: it takes off with a burst of area damage at once
// (the take-off lasts no time) that reaches both enemies, flies by jump to
// a spot 2 to 4 m away, lands with a second burst, and gives its
// invulnerability back whenever it is not running. A morph asked for the
// named enemy (by the level script's "Morph") replaces it after the kind's morph
// time by a beast that keeps its name, group and leadership; an
// enchantment laid on the other enemy runs its enchanted behaviour with the
// enchanted counter raised, and lowers it again when it ends.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "game/Behaviors/Charges/AttackMoveBehavior.h"
#include "game/Behaviors/Reactions/EnchantedBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/States/TakeoverEffects.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "platform/Window.h"
#include "testsupport/SampleLeaper.h"

#ifdef VT_VTPACK_PROGRAM
namespace sampleleaper {

struct Step {
  int32_t running = -1;  // the leaper's running behaviour's class
  int32_t state = -2;    // the attack move's state, -2 when it does not run
  float lives[2] = {0.0f, 0.0f};
  TEVector3 at = {0.0f, 0.0f, 0.0f};
  int32_t protection = 0;
  // The morph: the named enemy's id, appearance, whether it leads its
  // group; the enchanted enemy's running behaviour and counter.
  int32_t namedId = -1;
  int32_t namedAppearance = -1;
  bool namedLeads = false;
  bool namedInGroup = false;
  int32_t mateRunning = -1;
  int32_t mateEnchantment = 0;
};

struct LeaperSeen {
  std::mutex lock;
  std::vector<Step> ticks;
  int32_t morphAsked = -1;
  bool enchanted = false;
};

constexpr int32_t kTicks = 300;
constexpr size_t kAskTick = 30;

TCharacterE* FindCharacter(TKZWorld* world, int32_t id) {
  return dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(id));
}

void SeeLeaper(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<LeaperSeen*>(context);
  TCharacterE* leaper = FindCharacter(world, sample::kLeaperId);
  TCharacterE* mate = FindCharacter(world, sample::kEnchantedPreyId);
  TGroupE* group = dynamic_cast<TGroupE*>(world->GetEntityManager().FindEntityById(sample::kLeaperEnemyGroupId));
  // The named enemy by its name: the morph replaces it by another entity.
  TCharacterE* named = nullptr;
  for (int32_t i = 0; group && i < group->GetMemberCount(); ++i)
    if (TCharacterE* member = group->GetMember(i);
        member && member->alias && std::strcmp(member->alias, sample::kMorphlingName) == 0)
      named = member;
  TCharacterE* enemies[2] = {mate, named};
  if (!leaper || !mate || !named) return;
  std::lock_guard<std::mutex> guard(seen->lock);
  if (seen->ticks.size() >= static_cast<size_t>(kTicks)) return;
  if (seen->ticks.size() == kAskTick) {
    // The level script's morph, as a map's script calls it, and an
    // enchanter's spell.
    const std::string morph = std::string("Morph('") + sample::kMorphlingName + "', " +
                              std::to_string(named->GetCharacterResource()->GetId()) + ", " +
                              std::to_string(sample::kMorphBeastAppearance) + ")";
    TKZScriptManager* scripts = world->GetScriptManager();
    if (scripts && scripts->ExecuteScriptText(nullptr, morph.c_str(), nullptr, nullptr) == 0)
      seen->morphAsked = named->behaviorManager.GetQueueCount();
    TERef made(new TCEnchantedEffect);
    made->Release();
    made.As<TCEnchantedEffect>()->Setup(TCEffectSetup{});
    mate->effects.AddEffect(made.As<TCEnchantedEffect>());
    seen->enchanted = true;
  }
  Step one;
  one.running = leaper->GetBehaviorClassId();
  if (auto* move = dynamic_cast<const TAttackMoveB*>(leaper->behaviorManager.GetRunning())) one.state = move->state;
  for (int i = 0; i < 2; ++i) one.lives[i] = enemies[i]->lifeTracker.life;
  one.at = leaper->GetWorldTransform().position;
  one.protection = leaper->lifeTracker.protectionCount;
  one.namedId = named->id;
  one.namedAppearance = named->appearanceId;
  one.namedLeads = group->GetLeader() == named;
  one.namedInGroup = named->GetGroup() == group;
  one.mateRunning = mate->GetBehaviorClassId();
  one.mateEnchantment = mate->enchantmentCount;
  seen->ticks.push_back(one);
  if (seen->ticks.size() == static_cast<size_t>(kTicks)) plat::SetCloseAfterFrames(1);
}

class SampleLeaperRunTest : public programtest::SampleGameTest {};

float HorizontalDistance(const TEVector3& a, const TEVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// 300 ticks at 33 ms a frame (10 s of the simulation's time).
TEST_F(SampleLeaperRunTest, TheLeaperFliesAndLandsWithAreaDamageAndTheVillagerMorphsKeepingNameAndGroup) {
  LeaperSeen seen;
  WriteSettings(true);
  WriteSample();
  SetWorldTickHook(&SeeLeaper, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr, "--map Sample.vmp --headless --fixed-frame-step 33 --close-after-frames 2000", 0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_EQ(seen.ticks.size(), static_cast<size_t>(kTicks));
  const int32_t attackMove = static_cast<int32_t>(TAttackMoveB::kClassId);
  int32_t bursts[2] = {0, 0}, runs = 0, flights = 0, landings = 0;
  TEVector3 tookOffAt = seen.ticks.front().at;
  for (size_t t = 1; t < seen.ticks.size(); ++t) {
    const Step& before = seen.ticks[t - 1];
    const Step& now = seen.ticks[t];
    if (now.running == attackMove && before.running != attackMove) {
      ++runs;
      tookOffAt = before.at;
    }
    if (now.state == TAttackMoveB::kFlight && before.state != TAttackMoveB::kFlight) ++flights;
    if (before.state == TAttackMoveB::kFlight && now.state != TAttackMoveB::kFlight) {
      ++landings;
      const float leapt = HorizontalDistance(now.at, tookOffAt);
      EXPECT_GE(leapt, 1.5f) << "a landing at " << t;
      EXPECT_LE(leapt, 4.5f) << "a landing at " << t;
    }
    for (int i = 0; i < 2; ++i)
      if (now.lives[i] < before.lives[i]) ++bursts[i];
    if (now.running != attackMove) {
      EXPECT_EQ(now.protection, 0) << "given back at " << t;
    }
  }
  EXPECT_GE(runs, 1) << "the attack move never ran";
  EXPECT_GE(flights, 1) << "the leaper never flew";
  EXPECT_GE(landings, 1) << "the leaper never landed";
  // A burst at each take-off and one at each landing, on both enemies (the
  // morphed one misses those of the tick it is replaced in).
  EXPECT_GE(bursts[0], runs + landings - 1);
  EXPECT_LE(bursts[0], runs + landings);
  EXPECT_GE(bursts[1], runs + landings - 3);
  EXPECT_LE(bursts[1], runs + landings);
  EXPECT_LT(seen.ticks.back().lives[0], seen.ticks.front().lives[0]);

  // The morph: asked at tick 30, the named enemy is replaced once, by a
  // beast of its name, in its group and leading it.
  EXPECT_EQ(seen.morphAsked, 1) << "the script's morph is queued";
  const Step& first = seen.ticks.front();
  EXPECT_EQ(first.namedId, sample::kMorphlingId);
  EXPECT_EQ(first.namedAppearance, 1);
  EXPECT_TRUE(first.namedLeads);
  size_t replaced = 0;
  for (size_t t = 1; t < seen.ticks.size(); ++t)
    if (seen.ticks[t].namedId != seen.ticks[t - 1].namedId) {
      EXPECT_EQ(replaced, 0u) << "replaced once";
      replaced = t;
    }
  ASSERT_GT(replaced, kAskTick) << "never replaced";
  EXPECT_GE(replaced, kAskTick + 15) << "after the half-second morph time";
  const Step& last = seen.ticks.back();
  EXPECT_NE(last.namedId, sample::kMorphlingId);
  EXPECT_EQ(last.namedAppearance, sample::kMorphBeastAppearance);
  EXPECT_TRUE(last.namedLeads);
  EXPECT_TRUE(last.namedInGroup);

  // The enchantment: the enchanted behaviour runs with the counter at 2
  // (the effect's and the behaviour's; the effect's own is gone in the tick
  // it ends, before the behaviour it cancels stops) and both are back to 0
  // at the end.
  ASSERT_TRUE(seen.enchanted);
  int32_t enchantedTicks = 0, bothRaised = 0;
  for (const Step& step : seen.ticks)
    if (step.mateRunning == static_cast<int32_t>(TEnchantedB::kClassId)) {
      ++enchantedTicks;
      bothRaised += step.mateEnchantment == 2;
      EXPECT_GE(step.mateEnchantment, 1);
      EXPECT_LE(step.mateEnchantment, 2);
    }
  EXPECT_GT(enchantedTicks, 0) << "the enchanted behaviour never ran";
  EXPECT_GE(bothRaised, enchantedTicks - 1);
  EXPECT_EQ(last.mateEnchantment, 0);
  EXPECT_NE(last.mateRunning, static_cast<int32_t>(TEnchantedB::kClassId));
  ExpectEveryModuleDown();
}

}  // namespace sampleleaper
#endif
