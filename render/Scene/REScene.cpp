#include "render/Scene/REScene.h"

TRESceneGlobals& GetRenderSceneGlobals() {
  static TRESceneGlobals globals;
  return globals;
}

HRESULT TREScene::InitializeScene(const TRESceneSettings& settings) {
  camera = settings.camera;
  gridMinimum = settings.gridMinimum;
  gridMaximum = settings.gridMaximum;
  return 0;
}

void TREScene::UpdateScene(int64_t currentTime, int64_t elapsedTime) {
  lastUpdateTime = currentTime;
  elapsed = elapsedTime;
  windClock += static_cast<float>(elapsedTime) * 0.000001f * GetRenderSceneGlobals().windSpeed;
}

void TREScene::PrepareRender(TRERenderer*) {
  TRESceneGlobals& globals = GetRenderSceneGlobals();
  globals.windSpeed = windSpeed;
  globals.windDirection[0] = windDirection[0];
  globals.windDirection[1] = windDirection[1];
}
