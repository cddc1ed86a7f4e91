// The sample map's player plants a guard spot in the running program: the
// flag key's command reaches the control, whose guard task holds the
// player's following minions in slots around the spot.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <vector>

#include "game/Characters/Minions/Minion.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/World/World.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleGroup.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

struct GuardTick {
  int32_t tasks = 0;
  int32_t kind = -1;  // the first task's
  int32_t minions = 0;
  int32_t placed = 0;  // minions given a place in the guard's ring
  float spread = 0.0f;  // the largest distance of a place from the spot
};

struct GuardSeen {
  std::mutex lock;
  std::vector<GuardTick> ticks;
};

void SeeGuard(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  if (!player) return;
  GuardTick one;
  TPlayerTaskManager& tasks = player->taskManager;
  one.tasks = tasks.GetTaskCount();
  if (TPlayerTask* task = tasks.GetTask(0)) {
    one.kind = task->GetKind();
    one.minions = task->GetMinionCount();
    TEVector3 spot;
    const bool resolved = task->GetTargetRawPosition(&spot) >= 0;
    for (int32_t i = 0; resolved && i < task->GetMinionCount(); ++i) {
      TKZNode node;
      TEVector3 at;
      if (task->GetMinionPlacement(task->GetMinion(i), &node, &at) < 0) continue;
      ++one.placed;
      one.spread = std::fmax(one.spread, std::hypot(at.x - spot.x, at.z - spot.z));
    }
  }
  auto* seen = static_cast<GuardSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

class ThreadedSampleGuardTest : public programtest::SampleGameTest {};

// Headless at a fixed step: the marker key (the flag button) pressed once
// after the load.
TEST_F(ThreadedSampleGuardTest, TheFlagKeyPutsTheFollowingMinionsOnAGuardTask) {
  GuardSeen seen;
  WriteSettings(true);
  WriteSample();
  std::ofstream(folder_.Host("keys.txt")) << "900 key Q 1\n905 key Q 0\n";
  SetWorldTickHook(&SeeGuard, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map Sample.vmp --headless --fixed-frame-step 33 --input-script keys.txt "
                    "--close-after-frames 960",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_FALSE(seen.ticks.empty());
  EXPECT_EQ(seen.ticks.front().tasks, 0) << "no task before the press";
  const GuardTick& last = seen.ticks.back();
  ASSERT_EQ(last.tasks, 1) << "the press plants one guard task";
  EXPECT_EQ(last.kind, 2);
  EXPECT_EQ(last.minions, sample::kGroupMinionCount) << "every following minion";
  EXPECT_EQ(last.placed, last.minions) << "each has a slot around the spot";
  EXPECT_GT(last.spread, 0.0f) << "the ring spreads them";
  EXPECT_LT(last.spread, 10.0f);
  ExpectEveryModuleDown();
}

}  // namespace
#endif
