// The sample map's stray minion in the running program: far from its
// leader beside a minion gate, it goes back to the tower through the gate,
// which counts it on its way and lets the count go when it has entered.
// (The tower is asked to store it; it keeps no record until the world fills
// the records of live minions.)
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "game/Characters/Minions/Minion.h"
#include "game/Machines/MinionGate.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/Player.h"
#include "game/World/World.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleGates.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

constexpr uint32_t kReturnToTowerClass = 0x4640CD;

// The stray, the gate and the tower, one record a tick.
struct GateTick {
  bool strayInWorld = false;
  uint32_t running = 0;  // the stray's running behaviour's class, 0 none
  int32_t gateUsers = -1;
};

struct GateSeen {
  std::mutex lock;
  std::vector<GateTick> ticks;
};

void SeeGate(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  auto* gate = dynamic_cast<TMinionGateOE*>(world->GetEntityManager().FindEntityById(sample::kMinionGateId));
  if (!player || !gate) return;
  GateTick one;
  auto* stray = dynamic_cast<TMinionE*>(world->GetEntityManager().FindEntityById(sample::kStrayMinionId));
  one.strayInWorld = stray && (stray->flags & TKZEntity::kFlagActive);
  if (TCBehavior* running = stray ? stray->behaviorManager.GetRunning() : nullptr)
    one.running = running->GetClassId();
  one.gateUsers = gate->userCount;
  auto* seen = static_cast<GateSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

class ThreadedSampleGateTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleGateTest, TheStrayMinionGoesToTheTowerThroughTheGateAndTheGatesCountEndsAtZero) {
  GateSeen seen;
  PlayWithTickHook(&SeeGate, &seen, seen.lock, [&] {
    return seen.ticks.size() > 10 && !seen.ticks.back().strayInWorld;
  });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_FALSE(seen.ticks.empty());
  EXPECT_TRUE(seen.ticks.front().strayInWorld);
  EXPECT_EQ(seen.ticks.front().gateUsers, 0);
  bool returned = false, counted = false;
  for (const GateTick& tick : seen.ticks) {
    returned = returned || tick.running == kReturnToTowerClass;
    counted = counted || (tick.running == kReturnToTowerClass && tick.gateUsers == 1);
  }
  EXPECT_TRUE(returned) << "the stray ran the return to the tower";
  EXPECT_TRUE(counted) << "the gate counted the stray on its way";
  const GateTick& last = seen.ticks.back();
  EXPECT_FALSE(last.strayInWorld) << "the stray left the world through the gate";
  EXPECT_EQ(last.gateUsers, 0);
}

}  // namespace
#endif
