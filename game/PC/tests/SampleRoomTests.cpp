// The sample map's changing room and mount gate in the running program:
// both load as their classes, and the first player's task manager makes a
// change-outfit task and a teleport-to-tower task on them that hold their
// targets (the gate is a minion gate for the task and the gate counts).
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <mutex>

#include "game/Machines/MinionGate.h"
#include "game/Machines/WorkObjects.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/GateTasks.h"
#include "game/Player/Player.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleRooms.h"

#ifdef VT_VTPACK_PROGRAM
namespace sampleroomtests {

struct RoomsSeen {
  std::mutex lock;
  bool room = false, gate = false;
  int32_t outfitKind = -1, teleportKind = -1;
  bool outfitValid = false, teleportValid = false;
  int32_t ticks = 0;
  bool done = false;
};

void SeeRooms(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<RoomsSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  if (seen->done) return;
  if (++seen->ticks > 120) seen->done = true;
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  TKZEntityManager& entities = world->GetEntityManager();
  TKZEntity* roomEntity = entities.FindEntityById(sample::kChangingRoomId);
  TKZEntity* gateEntity = entities.FindEntityById(sample::kMountGateId);
  if (!player || !roomEntity || !gateEntity || !roomEntity->IsActive() || !gateEntity->IsActive()) return;
  seen->room = roomEntity->IsKindOf(TMinionChangingRoomOE::kClassId);
  seen->gate = gateEntity->IsKindOf(TMountGateOE::kClassId);
  seen->done = true;
  if (!seen->room || !seen->gate) return;
  TMoveTarget onRoom, onGate;
  SetMoveTargetEntity(roomEntity, &onRoom);
  SetMoveTargetEntity(gateEntity, &onGate);
  if (TPlayerTask* task = player->taskManager.FindOrCreateTask(TChangeOutfitPT::kKind, onRoom)) {
    seen->outfitKind = task->GetKind();
    seen->outfitValid = task->IsTargetValid();
  }
  if (TPlayerTask* task = player->taskManager.FindOrCreateTask(TTeleportToTowerPT::kKind, onGate)) {
    seen->teleportKind = task->GetKind();
    seen->teleportValid = task->IsTargetValid();
  }
  ClearMoveTarget(&onRoom);
  ClearMoveTarget(&onGate);
}

class ThreadedSampleRoomTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleRoomTest, TheChangingRoomAndTheMountGateTakeTheirTasks) {
  RoomsSeen seen;
  PlayWithTickHook(&SeeRooms, &seen, seen.lock, [&] { return seen.done; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_TRUE(seen.room) << "the changing room is in the played map as its class";
  ASSERT_TRUE(seen.gate) << "the mount gate too";
  EXPECT_EQ(seen.outfitKind, TChangeOutfitPT::kKind);
  EXPECT_TRUE(seen.outfitValid);
  EXPECT_EQ(seen.teleportKind, TTeleportToTowerPT::kKind);
  EXPECT_TRUE(seen.teleportValid);
}

}  // namespace sampleroomtests
#endif
