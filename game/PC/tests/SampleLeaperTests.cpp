// The sample map's leaping creature in the running program, headless at a
// fixed step: its attack move runs from the resource's behaviours, takes off
// with a burst of area damage at once (the take-off lasts no time) that
// reaches both enemies, and gives its invulnerability back whenever it is
// not running. Its jump targeting finds no landing spot on this ground yet,
// so its flight fails and it takes off again two seconds later.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "game/Behaviors/Charges/AttackMoveBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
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
};

struct LeaperSeen {
  std::mutex lock;
  std::vector<Step> ticks;
};

constexpr int32_t kTicks = 300;

void SeeLeaper(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* leaper = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kLeaperId));
  TCharacterE* enemies[2] = {};
  for (int i = 0; i < 2; ++i)
    enemies[i] = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kLeaperEnemyIds[i]));
  if (!leaper || !enemies[0] || !enemies[1]) return;
  Step one;
  one.running = leaper->GetBehaviorClassId();
  if (auto* move = dynamic_cast<const TAttackMoveB*>(leaper->behaviorManager.GetRunning())) one.state = move->state;
  for (int i = 0; i < 2; ++i) one.lives[i] = enemies[i]->lifeTracker.life;
  one.at = leaper->GetWorldTransform().position;
  one.protection = leaper->lifeTracker.protectionCount;
  auto* seen = static_cast<LeaperSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  if (seen->ticks.size() >= static_cast<size_t>(kTicks)) return;
  seen->ticks.push_back(one);
  if (seen->ticks.size() == static_cast<size_t>(kTicks)) plat::SetCloseAfterFrames(1);
}

class SampleLeaperRunTest : public programtest::SampleGameTest {};

// 300 ticks at 33 ms a frame (10 s of the simulation's time).
TEST_F(SampleLeaperRunTest, TheLeaperTakesOffWithItsAreaDamageOnBothEnemies) {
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
  int32_t bursts[2] = {0, 0}, runs = 0;
  for (size_t t = 1; t < seen.ticks.size(); ++t) {
    const Step& before = seen.ticks[t - 1];
    const Step& now = seen.ticks[t];
    if (now.running == attackMove && before.running != attackMove) ++runs;
    for (int i = 0; i < 2; ++i)
      if (now.lives[i] < before.lives[i]) ++bursts[i];
    if (now.running != attackMove) {
      EXPECT_EQ(now.protection, 0) << "given back at " << t;
    }
  }
  EXPECT_GE(runs, 1) << "the attack move never ran";
  // The take-off bursts reach both, one a run; each failed flight holds
  // the next run back 2 s: four or five runs in ten seconds.
  EXPECT_GE(runs, 3);
  EXPECT_LE(runs, 6);
  EXPECT_EQ(bursts[0], runs);
  EXPECT_EQ(bursts[1], runs);
  EXPECT_LT(seen.ticks.back().lives[0], seen.ticks.front().lives[0]);
  ExpectEveryModuleDown();
}

}  // namespace sampleleaper
#endif
