/*
 * Connects effect requests to the effects manager of the scene they belong to. PlaySceneEffect
 * turns a resource id into an effect resource, and StartSceneEffect works out the position and
 * starts it. Both reach the manager through SceneEffectsOf, which makes it on demand, so no set-up
 * per scene is needed. InstallSceneEffects registers the entry points.
 */
#include "game/App/Client/SceneEffects.h"

#include <cstring>

#include "base/Resource/EResourceManager.h"
#include "effects/FXManager.h"
#include "effects/FXSoundPlay.h"
#include "game/Components/Triggerable.h"
#include "kz/Effects/KZSoundEvents.h"
#include "game/App/Client/ClientScene.h"
#include "kz/Core/KZCore.h"
#include "kz/World/KZResourceManager.h"

TFXManager* SceneEffectsOf(TScene* scene) {
  if (!scene) return nullptr;
  // A scene whose effects object is of another class is treated like one without: a new manager
  // takes its place, with the scene's own particle detail.
  if (auto* manager = dynamic_cast<TFXManager*>(scene->GetEffects())) return manager;
  TERef made;
  made.Adopt(new TFXManager);
  auto* manager = made.As<TFXManager>();
  manager->Initialize(1);
  manager->detailScale = scene->detail.particleDetail;
  scene->SetEffectsManager(manager);
  return manager;
}

void PlaySceneEffect(TScene* scene, int32_t effectReference, int32_t index, const TMultimediaPlayRecord& record,
                     int32_t, int32_t) {
  TKZCore* core = scene ? scene->GetCore() : nullptr;
  TEResourceManager* resources = core ? core->GetResourceManager() : nullptr;
  TEResource* resource = resources ? resources->FindResourceById(effectReference) : nullptr;
  // A missing scene, core, manager or resource ends here silently, as does an id naming another
  // kind of resource, which the cast below could not take.
  if (!resource || !resource->IsKindOf(TFXResource::kClassId)) return;
  StartSceneEffect(scene, static_cast<TFXResource*>(resource), index, record);
}

TFXEffect* StartSceneEffect(TScene* scene, TFXResource* resource, int32_t index, const TMultimediaPlayRecord& record) {
  TEVector3 at;
  // The words hold the bits of floats, so they are copied rather than converted: 0x3F800000 gives
  // 1.0.
  std::memcpy(&at.x, &record.words[0], 4);
  std::memcpy(&at.y, &record.words[1], 4);
  std::memcpy(&at.z, &record.words[2], 4);
  if (const TMultimediaPlayDescription* description = record.description) {
    at.x += description->offset[0];
    at.y += description->offset[1];
    at.z += description->offset[2];
  }
  TFXManager* manager = SceneEffectsOf(scene);
  return manager ? manager->StartEffect(resource, index, at, 127, -1) : nullptr;
}

void SetSceneEffectsDetail(TScene* scene, float scale, int32_t level) {
  // This also makes the manager if the scene has none, so the detail is kept for effects started
  // later.
  if (TFXManager* manager = SceneEffectsOf(scene)) {
    manager->SetDetailLevel(level);
    manager->detailScale = scale;
  }
}

void InstallSceneEffects() {
  SetSceneEffectsPlayer(&PlaySceneEffect);
  SetSoundEventPlayer(&PlaySettingsSoundEvent);
  SetSoundEventFill(&FillSettingsSoundEvent);
  InstallMultimediaSoundPlayer();
}
