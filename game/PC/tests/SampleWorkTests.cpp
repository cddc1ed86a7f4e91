// The sample map's work objects in the running program: the pushable and
// the wheel axle load as their classes, lay their pusher and turner points
// as they enter the world, and the first player's task manager makes a push
// task and a turn-wheel task on them that hold their targets.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <mutex>

#include "game/Entity/AttachTracker.h"
#include "game/Machines/WorkObjects.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/Player.h"
#include "game/Player/PushTask.h"
#include "game/Player/TurnWheelTask.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleWork.h"

#ifdef VT_VTPACK_PROGRAM
namespace sampleworktests {

struct WorkSeen {
  std::mutex lock;
  bool pushable = false, axle = false;
  int32_t pusherPoints = 0, turnerPoints = 0;
  int32_t pushKind = -1, turnKind = -1;
  bool pushValid = false, pushFull = true, turnValid = false;
  int32_t ticks = 0;
  bool done = false;
};

int32_t CountFreePoints(TAttachTrackerParentE& tracker, int32_t colour) {
  int32_t count = 0;
  for (int32_t i = 0; i < tracker.GetPointCount(); ++i) {
    const TATRAttachPointProp* prop = tracker.resource ? tracker.resource->GetAttachPointProp(i) : nullptr;
    if (prop && prop->type == colour && tracker.GetState(i)->state == TAttachTrackerParentE::kStateFree) ++count;
  }
  return count;
}

void SeeWork(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<WorkSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  if (seen->done) return;
  if (++seen->ticks > 120) seen->done = true;
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  TKZEntityManager& entities = world->GetEntityManager();
  TKZEntity* pushEntity = entities.FindEntityById(sample::kPushableId);
  TKZEntity* axleEntity = entities.FindEntityById(sample::kWheelAxleId);
  if (!player || !pushEntity || !axleEntity || !pushEntity->IsActive() || !axleEntity->IsActive()) return;
  seen->pushable = pushEntity->IsKindOf(TPushableOE::kClassId);
  seen->axle = axleEntity->IsKindOf(TWheelAxleOE::kClassId);
  seen->done = true;
  if (!seen->pushable || !seen->axle) return;
  auto* pushable = static_cast<TPushableOE*>(pushEntity);
  auto* axle = static_cast<TWheelAxleOE*>(axleEntity);
  seen->pusherPoints = CountFreePoints(pushable->tracker, TPushableOE::kPusherColour);
  seen->turnerPoints = CountFreePoints(axle->tracker, 2);
  TMoveTarget onPushable, onAxle;
  SetMoveTargetEntity(pushable, &onPushable);
  SetMoveTargetEntity(axle, &onAxle);
  if (TPlayerTask* task = player->taskManager.FindOrCreateTask(TPushPT::kKind, onPushable)) {
    seen->pushKind = task->GetKind();
    seen->pushValid = task->IsTargetValid();
    seen->pushFull = task->IsFull();
  }
  if (TPlayerTask* task = player->taskManager.FindOrCreateTask(TTurnWheelPT::kKind, onAxle)) {
    seen->turnKind = task->GetKind();
    seen->turnValid = task->IsTargetValid();
  }
  ClearMoveTarget(&onPushable);
  ClearMoveTarget(&onAxle);
}

class ThreadedSampleWorkTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleWorkTest, ThePushableAndTheAxleLayTheirPointsAndTakeTheirTasks) {
  WorkSeen seen;
  PlayWithTickHook(&SeeWork, &seen, seen.lock, [&] { return seen.done; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_TRUE(seen.pushable) << "the pushable is in the played map as its class";
  ASSERT_TRUE(seen.axle);
  EXPECT_EQ(seen.pusherPoints, 4);
  EXPECT_EQ(seen.turnerPoints, 2);
  EXPECT_EQ(seen.pushKind, TPushPT::kKind);
  EXPECT_TRUE(seen.pushValid);
  EXPECT_FALSE(seen.pushFull);
  EXPECT_EQ(seen.turnKind, TTurnWheelPT::kKind);
  EXPECT_TRUE(seen.turnValid);
}

}  // namespace sampleworktests
#endif
