// What the minion's source files share: its resource and the minion
// settings of the packs it came from.
#pragma once
#include "game/Characters/Minions/MinionResources.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"

// The resource as a minion's, or null.
inline const TMinionR* MinionResourceOf(const TCharacterR* resource) {
  return resource && resource->IsKindOf(TMinionR::kClassId) ? static_cast<const TMinionR*>(resource) : nullptr;
}

// The minion settings of the system pack of the resource's manager, or null.
inline const TMinionRS* MinionSettingsOfResource(const TCharacterR* resource) {
  TELibrary* library = resource ? resource->GetLibrary() : nullptr;
  auto* manager = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  return pack ? &pack->GetMinionSettings() : nullptr;
}
