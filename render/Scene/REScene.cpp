/*
 * Runs the scene's frame work over its octree, wind field and camera. Initialize sets up both
 * grids, Update advances time and gusts, and PrepareRender publishes this scene's wind. Update
 * reads the speed back from the published values, so the phase follows the last published speed
 * rather than windSpeed itself.
 */
#include "render/Scene/REScene.h"

#include <cstring>

#include "render/Scene/REScenePointLight.h"

TREScene::TREScene() {
  windField.sceneWindSetting = &windSetting;
  windField.sceneWindStrength = &windStrength;
}

void TREScene::PrepareRender(TRERenderer*) {
  TREPublishedWind& wind = PublishedWind();
  wind.speed = windSpeed;
  wind.setting = windSetting;
  wind.strength = windStrength;
  wind.directionX = windDirectionX;
  wind.directionZ = windDirectionZ;
}

int32_t TREScene::Initialize(const TRESceneSettings& settings) {
  if (!settings.camera) return -1;
  TREOctreeSettings grid;
  grid.rootSize = kOctreeRootSize;
  grid.minimumNodeSize = kOctreeMinimumNodeSize;
  grid.minimum = settings.gridMinimum;
  grid.maximum = settings.gridMaximum;
  // With y from 0 to 100 the octree spans -32 to 132, which gives truncate(227 / 64) = 3 layers
  // instead of 2.
  grid.minimum.y -= kOctreeVerticalMargin;
  grid.maximum.y += kOctreeVerticalMargin;
  octree.Initialize(grid);
  windField.Setup(this, settings.gridMinimum, settings.gridMaximum);
  if (camera.Get() != settings.camera) camera = settings.camera;
  return 0;
}

void TREScene::Update(int64_t now) {
  elapsed = 0;
  if (lastUpdateTime != 0) {
    elapsed = now - lastUpdateTime;
    if (elapsed < 0) elapsed = 0;
  }
  lastUpdateTime = now;
  TREPublishedWind& wind = PublishedWind();
  if (windField.gustsEnabled) {
    // At speed 0.5, 16,000 microseconds add 0.008.
    windPhase += static_cast<float>(elapsed) * 0.000001f * wind.speed;
    wind.phase = windPhase;
    windField.AdvanceGusts(elapsed);
  }
  windField.Age(elapsed);
  std::memcpy(wind.gusts, windField.gustTable, sizeof wind.gusts);
}

void TREScene::CollectVisibleLights() {
  const TRECamera* view = GetCamera();
  if (!view) return;
  TREOctreeObjectList& found = TREOctree::SharedObjectList();
  found.Empty();
  octree.CollectVisible(view->GetFrustum());
  TREPointLightList& lights = PointLightList();
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    const OctreeEntry* entry = found.GetEntry(i);
    // The list's reader casts owners back to ScenePointLight, so entries of other kinds must stay
    // out.
    if (entry->kind == kOctreeEntryImageLight || entry->kind == kOctreeEntryEffectLight) lights.Add(entry->owner);
  }
}
