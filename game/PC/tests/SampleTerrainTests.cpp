// The sample map's terrain in the running program: the world's terrain is
// the map's relief, each placed character stands at the terrain's height
// under it on dry, walkable ground, and the client's terrain scene cuts the
// map into patches, activates those around the start camera, takes the
// map's terrain set and cliff data, generates the low-detail terrain and
// reaches as far as the detail level's terrain range.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>

#include "game/Characters/Core/Character.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Terrain/KZCliffData.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "render/Scene/RECamera.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleTerrain.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

// Per placed character: its position and the terrain's height there, read
// on the simulation thread.
struct GroundSeen {
  std::mutex lock;
  int32_t ticks = 0;
  int32_t width = 0, depth = 0;
  std::map<int32_t, std::pair<TEVector3, float>> characters;
  std::map<int32_t, bool> walkable;
  float waterLevel = 0.0f;
};

void SeeGround(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<GroundSeen*>(context);
  const TKZTerrainData* data = world->GetTerrainObject().GetData();
  std::lock_guard<std::mutex> guard(seen->lock);
  ++seen->ticks;
  if (!data) return;
  seen->width = data->GetWidth();
  seen->depth = data->GetDepth();
  seen->waterLevel = data->waterLevel;
  for (int32_t id = sample::kFirstCharacterId; id < sample::kFirstCharacterId + sample::kPlacedCharacterCount;
       ++id) {
    // The avatar: the one the player's spawn made in place of the placed one.
    auto* character = id == sample::kAvatarId ? programtest::SampleAvatar(world)
                                              : dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(id));
    if (!character) continue;
    const TEVector3 at = character->worldTransform.position;
    seen->characters[id] = {at, data->GetHeight(at.x, at.z)};
    seen->walkable[id] = data->IsSampleWalkable(static_cast<int32_t>(at.x), static_cast<int32_t>(at.z));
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
        EXPECT_EQ(sample::kMapSize, seen.width);
        EXPECT_EQ(sample::kMapSize, seen.depth);
        EXPECT_EQ(terrain->GetPatchCount(), (seen.width / 16) * (seen.depth / 16));
        for (const auto& [id, ground] : seen.characters) {
          EXPECT_NEAR(ground.first.y, ground.second, 0.05f) << "character " << id << " at " << ground.first.x << ","
                                                           << ground.first.z;
          EXPECT_GT(ground.second, seen.waterLevel) << "character " << id << " stands on dry ground";
          EXPECT_TRUE(seen.walkable[id]) << "character " << id;
        }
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

      // The map's terrain set with its eight types, its cliff data bound to
      // the steep patches (the cliff slope's, the hill's and the basin's,
      // none on the stage), and the low-detail terrain generated from the
      // heights.
      ASSERT_NE(terrain->terrainSet, nullptr);
      EXPECT_EQ(sample::kTerrainTypeCount, terrain->terrainSet->types.GetCount());
      ASSERT_NE(terrain->terrainSet->GetTerrainType(2), nullptr);
      EXPECT_STREQ("Rock", terrain->terrainSet->GetTerrainType(2)->name.CStr());
      // Its textures reach the set: the ground's, both cliff materials' and
      // the low-detail ones.
      for (const auto slot : {TKZTerrainSet::kTerrainDiffuse, TKZTerrainSet::kTerrainNormalMap,
                              TKZTerrainSet::kTerrainSpecular, TKZTerrainSet::kCliffDiffuse1,
                              TKZTerrainSet::kCliffNormalMap2, TKZTerrainSet::kLowDetailGround,
                              TKZTerrainSet::kLowDetailCliff})
        EXPECT_NE(terrain->terrainSet->textures[slot].GetResource(), nullptr) << "texture " << slot;
      ASSERT_NE(terrain->GetCliffData(), nullptr);
      int32_t slopePatches = 0;
      for (int32_t n = 0; n < terrain->GetPatchCount(); ++n) {
        const TKZTerrainPatch* patch = terrain->GetPatch(n);
        const int32_t triangles = patch->cliffTriangleCounts[0] + patch->cliffTriangleCounts[2] +
                                  patch->cliffTriangleCounts[1] + patch->cliffTriangleCounts[3];
        if (!patch->cliffPatch || triangles == 0) continue;
        EXPECT_FALSE(patch->xOrigin < 48 && patch->zOrigin < 48) << "patch " << n << " lies on the stage";
        slopePatches += patch->zOrigin >= 64 && patch->xOrigin >= 48 ? 1 : 0;
      }
      EXPECT_GT(slopePatches, 0) << "the cliff slope's patches";
      EXPECT_TRUE(terrain->GetLowTerrain().IsPresent());
      EXPECT_GT(terrain->GetLowTerrain().GetTriangleCount(), 0);
      // The set's sky: every layer's mesh and texture on the device, and the
      // plane the lightnings flash on found among the map's resources.
      TKZSkydome& sky = scene->GetSkydome();
      EXPECT_TRUE(FramesUntil(display, [&] { return sky.HasLayerMesh(TKZSkydome::kFarClouds); }));
      for (int32_t layer = 0; layer < TKZSkydome::kLayerCount; ++layer) {
        EXPECT_TRUE(sky.HasLayerMesh(layer)) << "layer " << layer;
        EXPECT_NE(sky.GetLayerTexture(layer), nullptr) << "layer " << layer;
      }
      EXPECT_TRUE(sky.HasLightningPlane());
      // With the low-detail terrain the patches reach as far as the detail
      // level's high-detail terrain range (80 m), written by the game's scene.
      EXPECT_TRUE(FramesUntil(display, [&] { return terrain->detailDistance == 80.0f; }))
          << terrain->detailDistance;
      EXPECT_EQ(80.0f, terrain->terrainDetailRange);
      EXPECT_EQ(68.0f, terrain->transitionStart);
      EXPECT_EQ(20.0f, terrain->quarterRange);
      EXPECT_EQ(40.0f, terrain->halfRange);
      EXPECT_EQ(196, terrain->GetPoolSize());
      CloseAndShutDown(display);
    }
  }
  SetWorldTickHook(nullptr, nullptr);
}

}  // namespace
#endif
