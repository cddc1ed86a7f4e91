#include "kz/Terrain/KZTerrainScene.h"

#include "base/System/EDebug.h"

void TKZWaterScene::Bind(TKZTerrain* bound) {
  terrain = bound;
  // The terrain keeps no thunder ranges yet.
  thunderRangeTotal = 0.0f;
}

void TKZWaterScene::Unbind() {
  terrain = nullptr;
  active = 0;
}

void TKZWaterScene::TriggerThunder(TEObject*, float strength) {
  ++thunderCount;
  lastThunderStrength = strength;
}

void TKZSunGlare::LoadTextures() {
  if (!sunTexture) DebugWrite(kDebugWarning, "Sun missing!");
  if (!glareTexture) DebugWrite(kDebugWarning, "SunGlare missing!");
  texturesLoaded = 1;
}

HRESULT TKZTerrainScene::Initialize(int32_t width, int32_t depth, float cell, TEObject*, TEObject*,
                                    TKZWaterScene* waterScene, TRECamera*) {
  mapWidth = width;
  mapDepth = depth;
  cellSize = cell;
  water = waterScene;
  return 0;
}

void TKZTerrainScene::Update(int64_t, const int32_t*, TRECamera*, uint8_t updateFlag) {
  dataBuilt = updateFlag == 1 ? 1 : 0;
}
