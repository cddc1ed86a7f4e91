// The sample's fire started through the client scene's effects manager as
// the program starts its effects: ten metres ahead of the scene's camera,
// on the ground.
#pragma once
#include <cstring>

#include "effects/FXManager.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Client/SceneEffects.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/Engine/Core.h"
#include "kz/Core/KZCore.h"
#include "kz/World/KZResourceManager.h"
#include "render/Scene/RECamera.h"
#include "testsupport/SampleEffects.h"
#include "testsupport/SampleTerrain.h"

namespace programtest {

// The effects pack's effect resource among the loaded ones; null when absent.
inline TFXResource* SampleEffectResource(TRenderDisplay& display) {
  const TEResourceList& list = display.GetCore()->GetResourceManager()->GetEffectResources();
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEResource* resource = list.GetResource(i);
    if (resource && std::strstr(resource->GetName().CStr(), sample::kEffectsName))
      return resource->IsKindOf(TFXResource::kClassId) ? static_cast<TFXResource*>(resource) : nullptr;
  }
  return nullptr;
}

// The started fire; null without a camera or the effects.
inline TFXEffect* StartSampleFireAhead(TRenderDisplay& display, TScene* scene) {
  TFXResource* effects = SampleEffectResource(display);
  const TRECamera* camera = scene ? scene->GetCamera() : nullptr;
  if (!effects || !camera) return nullptr;
  const TEVector3 eye = camera->GetPosition(), ahead = camera->GetDirection();
  const float x = eye.x + ahead.x * 10.0f, z = eye.z + ahead.z * 10.0f;
  const float at[3] = {x, sample::ReliefHeight(x, z), z};
  TMultimediaPlayRecord record;
  std::memcpy(record.words, at, sizeof(at));
  return StartSceneEffect(scene, effects, sample::kFireIndex, record);
}

}  // namespace programtest
