// The game scene's view messages (8192 and up) and the occlusion fading
// archive over hostile bytes: the first byte picks a message type of the
// game's (or any type from 8192 on, or the archive), the rest is the block.
// Nothing may read outside the block or crash; the scene stays usable.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Storage/EObjectCopy.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/Camera/CameraManager.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Values/OcclusionFading.h"

namespace {

const int32_t kTypes[] = {kSceneStartSpeech,   kSceneCutSceneFadeOut, kSceneCutSceneFadeIn, kSceneBeginCutScene,
                          kSceneEndCutScene,   kSceneStopSpeechOf,    kSceneCutSceneCamera, kScenePlayVideo,
                          kSceneStopVideo,     kSceneShowBanner,      kSceneLetterbox,      kSceneHideBanner,
                          kSceneStopSpeech,    kSceneKeptControl,     kSceneActiveControl};
constexpr int32_t kTypeCount = static_cast<int32_t>(sizeof(kTypes) / sizeof(kTypes[0]));

bool GameSceneMessagesRegistered() {
  RegisterOcclusionFadingClasses();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = GameSceneMessagesRegistered();
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  const uint8_t selector = data[0];
  const uint8_t* payload = data + 1;
  const int32_t length = static_cast<int32_t>(size - 1);
  if (selector == 0xFF) {
    TLocalEntityGlobalResource global;
    ReadObjectFromMemory(&global, payload, length);
    const TOcclusionFadingGradientR& g = global.occlusionFading.overrideGradient;
    (void)g;
    for (int32_t i = 0; i < global.occlusionFading.volumes.GetCount(); ++i)
      if (global.occlusionFading.volumes.GetItem(i) &&
          !global.occlusionFading.volumes.GetItem(i)->IsKindOf(TOcclusionFadingVolumeR::kClassId))
        abort();
    return 0;
  }
  static TClient* client = new TClient;
  static TScene* scene = [] {
    auto* made = new TScene;
    made->Initialize(nullptr);
    made->client = client;
    return made;
  }();
  const int32_t type = selector < 0x80 ? kTypes[selector % kTypeCount] : kSceneGameMessageFirst + selector;
  scene->HandleMessage(type, length ? payload : nullptr, length);
  scene->Update(TKZSceneFrameTime{0, 16666});
  if (scene->cutSceneFade.level < 0.0f || scene->cutSceneFade.level > 1.0f) abort();
  // A cut-scene camera record is taken whole and finite, or not at all.
  const TCutSceneCameraKey& key = client->cameraManager->GetCutSceneCamera()->key;
  if (!std::isfinite(key.position.x) || !std::isfinite(key.blend) || key.blend < 0.0f || key.blend > 1.0f) abort();
  return 0;
}
