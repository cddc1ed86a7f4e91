// The sample map's terrain in the running program: the world's terrain is
// the map's, each placed character stands at the terrain's height under it,
// and the client's terrain scene cuts the map into patches and activates
// those around the start camera.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>

#include "game/Characters/Core/Character.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "render/Scene/RECamera.h"
#include "testsupport/SampleCharacters.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

// Per placed character: its position and the terrain's height there, read
// on the simulation thread.
struct GroundSeen {
  std::mutex lock;
  int32_t ticks = 0;
  int32_t width = 0, depth = 0;
  std::map<int32_t, std::pair<TEVector3, float>> characters;
};

void SeeGround(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<GroundSeen*>(context);
  const TKZTerrainData* data = world->GetTerrainObject().GetData();
  std::lock_guard<std::mutex> guard(seen->lock);
  ++seen->ticks;
  if (!data) return;
  seen->width = data->GetWidth();
  seen->depth = data->GetDepth();
  for (int32_t id = sample::kFirstCharacterId; id < sample::kFirstCharacterId + sample::kPlacedCharacterCount;
       ++id) {
    auto* character = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(id));
    if (!character) continue;
    const TEVector3 at = character->worldTransform.position;
    seen->characters[id] = {at, data->GetHeight(at.x, at.z)};
  }
}

class ThreadedSampleTerrainTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleTerrainTest, CharactersStandOnTheTerrainAndPatchesNearTheCameraAreActive) {
  WriteSettings(true);
  WriteSample();
  GroundSeen seen;
  SetWorldTickHook(&SeeGround, &seen);
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    if (!HasFatalFailure()) {
      EXPECT_TRUE(FramesUntil(display, [&] {
        std::lock_guard<std::mutex> guard(seen.lock);
        return seen.ticks > 30 && static_cast<int32_t>(seen.characters.size()) == sample::kPlacedCharacterCount;
      }));
      auto* scene = dynamic_cast<TKZScene*>(display.GetClient(0)->GetScene());
      ASSERT_NE(scene, nullptr);
      TKZTerrainScene* terrain = scene->GetTerrainScene();
      ASSERT_NE(terrain, nullptr);
      EXPECT_TRUE(FramesUntil(display, [&] { return terrain->GetActivePatchCount() > 0; }));
      {
        std::lock_guard<std::mutex> guard(seen.lock);
        EXPECT_EQ(terrain->GetPatchCount(), (seen.width / 16) * (seen.depth / 16));
        for (const auto& [id, ground] : seen.characters)
          EXPECT_NEAR(ground.first.y, ground.second, 0.05f) << "character " << id << " at " << ground.first.x << ","
                                                           << ground.first.z;
      }
      // The active patches are those whose centres lie within the detail
      // distance + 16 m of the camera at the last scan.
      const TEVector3 camera = terrain->lastCameraPosition;
      const float reach = terrain->detailDistance + 16.0f;
      int32_t near = 0;
      for (int32_t n = 0; n < terrain->GetPatchCount(); ++n) {
        const TKZTerrainPatch* patch = terrain->GetPatch(n);
        const bool within = std::hypot(patch->centre.x - camera.x, patch->centre.z - camera.z) < reach;
        near += within ? 1 : 0;
        EXPECT_EQ(within, patch->active != 0) << "patch " << n;
      }
      EXPECT_EQ(near, terrain->GetActivePatchCount());
      CloseAndShutDown(display);
    }
  }
  SetWorldTickHook(nullptr, nullptr);
}

}  // namespace
#endif
