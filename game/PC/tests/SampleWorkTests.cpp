// The sample map's work objects in the running program: the pushable and
// the wheel axle load as their classes, lay their pusher and turner points
// as they enter the world, and the first player's task manager makes a push
// task and a turn-wheel task on them that hold their targets; the converter,
// the altar, the changing room and the mount gate load as their classes and
// take their transform, sacrifice, change-outfit and teleport-to-tower tasks
// (the gate is a minion gate for the task and the gate counts).
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <mutex>

#include "game/Entity/Core/AttachTracker.h"
#include "game/Machines/MinionGate.h"
#include "game/Machines/SacrificialAltar.h"
#include "game/Machines/WorkObjects.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/GateTasks.h"
#include "game/Player/IntakeTasks.h"
#include "game/Player/Player.h"
#include "game/Player/PushTask.h"
#include "game/Player/TurnWheelTask.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleIntake.h"
#include "testsupport/SampleRooms.h"
#include "testsupport/SampleWork.h"

#ifdef VT_VTPACK_PROGRAM
namespace sampleworktests {

// The objects that take minions in, each with its class and the task a
// lock on it makes.
struct IntakeObject {
  int32_t id;
  uint32_t classId;
  int32_t taskKind;
};
const IntakeObject kIntakeObjects[] = {
    {sample::kConverterId, TMinionConverterOE::kClassId, TTransformPT::kKind},
    {sample::kAltarId, TSacrificialAltarOE::kClassId, TSacrificePT::kKind},
    {sample::kChangingRoomId, TMinionChangingRoomOE::kClassId, TChangeOutfitPT::kKind},
    {sample::kMountGateId, TMountGateOE::kClassId, TTeleportToTowerPT::kKind},
};
constexpr size_t kIntakeCount = sizeof kIntakeObjects / sizeof kIntakeObjects[0];

struct WorkSeen {
  std::mutex lock;
  bool pushable = false, axle = false;
  int32_t pusherPoints = 0, turnerPoints = 0;
  int32_t pushKind = -1, turnKind = -1;
  bool pushValid = false, pushFull = true, turnValid = false;
  // Of each intake object: its class, the task's kind, the task holding it.
  bool intakeClass[kIntakeCount] = {};
  int32_t intakeKind[kIntakeCount] = {};
  bool intakeValid[kIntakeCount] = {};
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
  for (const IntakeObject& object : kIntakeObjects) {
    TKZEntity* entity = entities.FindEntityById(object.id);
    if (!entity || !entity->IsActive()) return;
  }
  for (size_t i = 0; i < kIntakeCount; ++i) {
    TKZEntity* entity = entities.FindEntityById(kIntakeObjects[i].id);
    seen->intakeKind[i] = -1;
    seen->intakeClass[i] = entity->IsKindOf(kIntakeObjects[i].classId);
    if (!seen->intakeClass[i]) continue;
    TMoveTarget onObject;
    SetMoveTargetEntity(entity, &onObject);
    if (TPlayerTask* task = player->taskManager.FindOrCreateTask(kIntakeObjects[i].taskKind, onObject)) {
      seen->intakeKind[i] = task->GetKind();
      seen->intakeValid[i] = task->IsTargetValid();
    }
    ClearMoveTarget(&onObject);
  }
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

TEST_F(ThreadedSampleWorkTest, TheWorkObjectsLoadAsTheirClassesAndTakeTheirTasks) {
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
  for (size_t i = 0; i < kIntakeCount; ++i) {
    EXPECT_TRUE(seen.intakeClass[i]) << "object " << kIntakeObjects[i].id << " is in the played map as its class";
    EXPECT_EQ(seen.intakeKind[i], kIntakeObjects[i].taskKind) << kIntakeObjects[i].id;
    EXPECT_TRUE(seen.intakeValid[i]) << kIntakeObjects[i].id;
  }
}

}  // namespace sampleworktests
#endif
