// The sample map's converter and altar in the running program: both load
// as their classes, and the first player's task manager makes a transform
// task and a sacrifice task on them whose targets stay valid.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <mutex>

#include "game/Machines/SacrificialAltar.h"
#include "game/Machines/WorkObjects.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/IntakeTasks.h"
#include "game/Player/Player.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleIntake.h"

#ifdef VT_VTPACK_PROGRAM
namespace sampleintaketests {

// The tick hook fills one shared record under its mutex, and the test reads it after the play call
// returns. Ticks pass without effect until the player and both active objects are found; then a
// single attempt checks the classes and asks for the tasks. Setting done both ends the run's wait
// and turns later ticks away.
struct IntakeSeen {
  std::mutex lock;
  bool converter = false, altar = false;
  int32_t transformKind = -1, sacrificeKind = -1;
  bool transformValid = false, sacrificeValid = false;
  int32_t ticks = 0;
  bool done = false;
};

void SeeIntake(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<IntakeSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  if (seen->done) return;
  // The 121st tick sets done even if nothing was found, so the wait cannot go on forever; that
  // tick still goes on and may make the attempt.
  if (++seen->ticks > 120) seen->done = true;
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  TKZEntityManager& entities = world->GetEntityManager();
  TKZEntity* converter = entities.FindEntityById(sample::kConverterId);
  TKZEntity* altar = entities.FindEntityById(sample::kAltarId);
  if (!player || !converter || !altar || !converter->IsActive() || !altar->IsActive()) return;
  seen->converter = converter->IsKindOf(TMinionConverterOE::kClassId);
  seen->altar = altar->IsKindOf(TSacrificialAltarOE::kClassId);
  // Set before the class check, so a wrong class is final and not retried on the next tick.
  seen->done = true;
  if (!seen->converter || !seen->altar) return;
  TMoveTarget onConverter, onAltar;
  SetMoveTargetEntity(converter, &onConverter);
  SetMoveTargetEntity(altar, &onAltar);
  // A null task leaves the kind at -1 and the valid flag false, which the test's expectations then
  // report.
  if (TPlayerTask* task = player->taskManager.FindOrCreateTask(TTransformPT::kKind, onConverter)) {
    seen->transformKind = task->GetKind();
    seen->transformValid = task->IsTargetValid();
  }
  if (TPlayerTask* task = player->taskManager.FindOrCreateTask(TSacrificePT::kKind, onAltar)) {
    seen->sacrificeKind = task->GetKind();
    seen->sacrificeValid = task->IsTargetValid();
  }
  ClearMoveTarget(&onConverter);
  ClearMoveTarget(&onAltar);
}

class ThreadedSampleIntakeTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleIntakeTest, TheConverterAndTheAltarLoadAsTheirClassesAndTakeTheirTasks) {
  IntakeSeen seen;
  PlayWithTickHook(&SeeIntake, &seen, seen.lock, [&] { return seen.done; });
  std::lock_guard<std::mutex> guard(seen.lock);
  // Asserted first because the hook asks for no task unless both classes matched.
  ASSERT_TRUE(seen.converter) << "the converter is in the played map as its class";
  ASSERT_TRUE(seen.altar);
  EXPECT_EQ(seen.transformKind, TTransformPT::kKind);
  EXPECT_TRUE(seen.transformValid);
  EXPECT_EQ(seen.sacrificeKind, TSacrificePT::kKind);
  EXPECT_TRUE(seen.sacrificeValid);
}

}  // namespace sampleintaketests
#endif
