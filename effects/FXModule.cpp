/*
 * Counts the users of the effects module so that the render engine module beneath it is started
 * once and shut down once. The class registration has its own flag, which shut-down leaves set, so
 * a later restart brings the render engine up again but skips the registration.
 */
#include "effects/FXModule.h"

#include "effects/FXBeams.h"
#include "effects/FXEvents.h"
#include "effects/FXManager.h"
#include "effects/FXResource.h"
#include "effects/FXSoundResource.h"
#include "render/Module/RenderModule.h"

namespace {

int32_t g_effectsModuleCount = 0;
bool g_effectsClassesRegistered = false;

}  // namespace

void RegisterEffectsClasses() {
  if (g_effectsClassesRegistered) return;
  // Set before the first registration, so a nested call would return at once.
  g_effectsClassesRegistered = true;
  RegisterObjectClass<TFXAbstractSettings>();
  RegisterObjectClass<TFXParticleSettings>();
  RegisterObjectClass<TFXParticleSettingsList>();
  RegisterObjectClass<TFXLightningSettings>();
  RegisterObjectClass<TFXLightningSettingsList>();
  RegisterObjectClass<TFXSwordTrailSettings>();
  RegisterObjectClass<TFXSwordTrailSettingsList>();
  RegisterObjectClass<TFXEventSettings>();
  RegisterObjectClass<TFXEventSettingsList>();
  RegisterObjectClass<TFXEventSettingsLink>();
  RegisterObjectClass<TFXEffect>();
  RegisterObjectClass<TFXManager>();
  RegisterObjectClass<TFXResource>();
  RegisterObjectClass<TSFXResource>();
  RegisterObjectClass<TFXEventsItem>();
  RegisterObjectClass<TFXEventsItemList>();
  RegisterObjectClass<TFXEffectList>();
  RegisterObjectClass<TFXGroup>();
  RegisterObjectClass<TFXGroupList>();
  RegisterBeamClasses();
  // An engine-core class the core cannot name: it lives above the core.
  RegisterObjectClass<TKZSFXSettings>();
}

int32_t StartupEffectsModule() {
  if (g_effectsModuleCount != 0) {
    ++g_effectsModuleCount;
    return 0;
  }
  const int32_t result = InitRenderEngineModule();
  // A failed start leaves the count at 0 with no classes registered, so the next call tries again.
  if (result < 0) return result;
  RegisterEffectsClasses();
  g_effectsModuleCount = 1;
  return result;
}

int32_t ShutdownEffectsModule() {
  // A surplus shut-down stops here and the count never goes negative.
  if (g_effectsModuleCount <= 0) return 0;
  if (--g_effectsModuleCount != 0) return 0;
  return ShutdownRenderEngineModule();
}

int32_t GetEffectsModuleCount() { return g_effectsModuleCount; }
