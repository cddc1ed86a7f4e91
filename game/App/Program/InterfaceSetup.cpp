/*
 * Carries loaded interface data into the widget manager in two separate steps: one copies input
 * timing and lighting sets from the system resource pack, the other binds the component trees of
 * the interface resources. Each returns early, changing nothing, when an object it needs is
 * missing.
 */
#include "game/App/Program/InterfaceSetup.h"

#include <cmath>

#include "game/App/Engine/Core.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "render/Resources/REResource.h"
#include "ui/InterfaceResource.h"
#include "ui/WidgetManager.h"

namespace {

// Seconds from data to microseconds; values that are not finite or do not
// fit keep the fallback.
int64_t Microseconds(float seconds, int64_t fallback) {
  const double us = static_cast<double>(seconds) * 1000000.0;
  // The range is tested before the cast because converting a double that does not fit is
  // undefined. 0.25 seconds gives 250000, while -1 or NaN gives the fallback.
  if (!std::isfinite(us) || us < 0.0 || us > 9.0e15) return fallback;
  return static_cast<int64_t>(us);
}

}  // namespace

void ApplyInterfaceSettings(TintManager* widgets, TKZResourceManager* resources) {
  if (!widgets) return;
  auto* manager = dynamic_cast<TResourceManager*>(resources);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  if (!pack) return;
  const TInterfaceRS& settings = pack->GetInterfaceSettings();
  TintManagerSettings record;
  record.owner = nullptr;
  record.pressHold = 200000;
  record.highlightPeriod = widgets->GetHighlightPeriod();
  record.repeatDelay = Microseconds(settings.inputRepeatDelay, widgets->GetRepeatDelay());
  record.repeatInterval = Microseconds(settings.inputRepeatTick, widgets->GetRepeatInterval());
  widgets->ApplySettings(record);
  for (int32_t i = 0; i < TintManager::kLightingSetCount && i < TInterfaceRS::kLightingSetCount; ++i)
    widgets->GetLightingSet(i).CopyValues(settings.lightingSets[i]);
}

int32_t BindInterfaceResources(TintManager* widgets, TCore* core) {
  if (!widgets || !core) return 0;
  // Held until the function returns, so both the scan and the binding run under the core's lock.
  TECriticalSectionGuard guard(core->GetCoreLock());
  TKZResourceManager* resources = core->GetResourceManager();
  if (!resources) return 0;
  TInterfaceResourceList* all = &resources->GetInterfaceResources();
  int32_t bound = 0;
  for (int32_t i = 0; i < all->GetCount(); ++i) {
    TEObject* item = all->GetItem(i);
    if (!item || !item->IsKindOf(TInterfaceResource::kClassId)) continue;
    TintComponentList& trees = static_cast<TInterfaceResource*>(item)->components;
    TEObjectList fresh;
    // Trees whose parent is already the manager are left out, so they are neither bound again nor
    // counted in the result.
    for (int32_t t = 0; t < trees.GetCount(); ++t)
      if (TintComponent* tree = trees.At(t); tree && tree->GetParent() != widgets) fresh.Add(tree);
    if (fresh.GetCount() == 0) continue;
    widgets->Bind(&fresh, resources);
    bound += fresh.GetCount();
  }
  return bound;
}
