// The sample map's static collision on the main thread: when the map
// activates, the game world hands its terrain tiles to the core as one
// clone buffer (message 20, after the world's creation, 22), and the core's
// scene debris world makes one detached body per tile in its own world.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/Math/EMatrix.h"
#include "game/App/Engine/Core.h"
#include "game/Entity/Values/Damage.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/PC/tests/SampleWallBlow.h"
#include "game/Physics/PhysicsDamageObject.h"
#include "game/World/AreaDamage.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorldTickHook.h"
#include "physics/PhysicsActor.h"
#include "physics/XWorld.h"
#include "testsupport/SampleTerrain.h"
#include "testsupport/SampleWall.h"

namespace {

#ifdef VT_VTPACK_PROGRAM
class ThreadedSamplePhysicsTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSamplePhysicsTest, TheMainThreadsPhysicsWorldHoldsOneDetachedBodyPerTerrainTile) {
  WriteSettings(true);
  WriteSample();
  TPCRenderDisplay display;
  StartSampleMap(display);
  if (HasFatalFailure()) return;
  SceneDebrisWorld& scene = display.GetCore()->GetSceneDebrisWorld();
  auto detached = [&]() -> size_t {
    const auto* world = static_cast<TXWorld*>(scene.GetWorld());
    return world ? world->GetActorManager()->GetDetachedBodies().size() : 0;
  };
  // 512 by 512 cells in tiles of 64.
  EXPECT_TRUE(FramesUntil(display, [&] { return detached() >= 64; }));
  EXPECT_EQ(detached(), 64u);
  const TXActorManager& actors = *static_cast<TXWorld*>(scene.GetWorld())->GetActorManager();
  EXPECT_TRUE(actors.GetPending().empty()) << "the tiles' actors went after their step";
  EXPECT_TRUE(actors.GetStatic().empty());
  CloseAndShutDown(display);
}

#endif
}  // namespace
