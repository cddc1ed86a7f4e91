// The sample level script's moves in the running program: on the sample
// "OnTick"'s fourth tick the patrol group walks the path loop, waypoint after
// open waypoint in the loop's order, the rally movers walk to the path rally
// point and stand within the order's arrival distance, and the troop
// formation holds the break point the script gave it.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Minions/FormationEntity.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleFormation.h"
#include "testsupport/SamplePaths.h"
#include "testsupport/SampleScriptMoves.h"

#ifdef VT_VTPACK_PROGRAM
namespace sample_script_move_tests {

struct ScriptMovesSeen {
  std::mutex lock;
  int64_t ticks = 0;
  // Per patroller, the targets of its order as they changed.
  std::vector<int32_t> patrolTargets[sample::kScriptWalkerCount];
  // Per rally mover: whether it had its order, whether the order ended and
  // its distance to the rally point on the ground.
  bool ordered[sample::kScriptWalkerCount] = {};
  bool ended[sample::kScriptWalkerCount] = {};
  float rallyDistance[sample::kScriptWalkerCount] = {1e9f, 1e9f};
  float peakBreakPoints = 0.0f;  // they fall off after the script's one
};

TCharacterE* ScriptWalker(TKZEntityManager& entities, int32_t id) {
  return dynamic_cast<TCharacterE*>(entities.FindEntityById(id));
}

void SeeScriptMoves(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<ScriptMovesSeen*>(context);
  TKZEntityManager& entities = world->GetEntityManager();
  std::lock_guard<std::mutex> guard(seen->lock);
  ++seen->ticks;
  for (int32_t i = 0; i < sample::kScriptWalkerCount; ++i) {
    if (TCharacterE* walker = ScriptWalker(entities, sample::kFirstScriptPatrollerId + i); walker && walker->scriptedMove) {
      auto* target = walker->scriptedMove->target.As<TKZEntity>();
      std::vector<int32_t>& targets = seen->patrolTargets[i];
      if (target && (targets.empty() || targets.back() != target->id)) targets.push_back(target->id);
    }
    if (TCharacterE* walker = ScriptWalker(entities, sample::kFirstScriptRallierId + i)) {
      if (walker->scriptedMove) seen->ordered[i] = true;
      if (seen->ordered[i] && !walker->scriptedMove) seen->ended[i] = true;
      const TEVector3& p = walker->worldTransform.position;
      seen->rallyDistance[i] =
          std::hypot(p.x - sample::kRallyPointPosition[0], p.z - sample::kRallyPointPosition[1]);
    }
  }
  if (auto* formation = dynamic_cast<TFormationE*>(entities.FindEntityById(sample::kFormationId))) {
    seen->peakBreakPoints = std::fmax(seen->peakBreakPoints, formation->breakPoints);
  }
}

class SampleScriptMoveRunTest : public programtest::SampleGameTest {};

TEST_F(SampleScriptMoveRunTest, ThePatrolWalksTheLoopAndTheRallyMoversReachTheRallyPoint) {
  ScriptMovesSeen seen;
  PlayWithTickHook(&SeeScriptMoves, &seen, seen.lock, [&] {
    for (int32_t i = 0; i < sample::kScriptWalkerCount; ++i)
      if (seen.patrolTargets[i].size() < 5 || !seen.ended[i]) return false;
    return true;
  });
  std::lock_guard<std::mutex> guard(seen.lock);
  // The loop's open order: the fork (4502) leads to 4504 while its index 1
  // is open, so 4503 is never a target.
  const int32_t loop[] = {sample::kFirstPatrolId, sample::kPatrolForkId, sample::kPatrolForkOpenId};
  for (int32_t i = 0; i < sample::kScriptWalkerCount; ++i) {
    const std::vector<int32_t>& targets = seen.patrolTargets[i];
    ASSERT_GE(targets.size(), 5u) << "patroller " << i << " walks past every waypoint of the loop";
    int32_t at = -1;
    for (int32_t k = 0; k < 3; ++k)
      if (loop[k] == targets[0]) at = k;
    ASSERT_NE(at, -1) << "starts at a waypoint of the loop: " << targets[0];
    for (size_t k = 1; k < targets.size(); ++k)
      EXPECT_EQ(targets[k], loop[(at + k) % 3]) << "patroller " << i << " step " << k;
  }
  for (int32_t i = 0; i < sample::kScriptWalkerCount; ++i) {
    EXPECT_TRUE(seen.ordered[i]) << "rally mover " << i << " found the path rally point";
    EXPECT_TRUE(seen.ended[i]) << "rally mover " << i << " arrived";
    EXPECT_LT(seen.rallyDistance[i], sample::kScriptMoveArrival + 0.25f) << "rally mover " << i;
  }
  EXPECT_GT(seen.peakBreakPoints, 0.9f * sample::kScriptMoveBreakPoints) << "the script's break point";
  EXPECT_LE(seen.peakBreakPoints, sample::kScriptMoveBreakPoints);
}

}  // namespace sample_script_move_tests
#endif
