// The timer, enumerator and character interaction components the
// component-resource fuzz target makes, by the record's class byte (a byte
// whose remainder by ten is 4); null for the other bytes.
#pragma once
#include <cstdint>

#include "base/Object/EProperty.h"
#include "game/Components/EntityEnumerator.h"
#include "game/Components/InteractionResource.h"
#include "game/Components/Timer.h"

inline TKZEComponentR* MakeInteractionComponent(uint8_t kind) {
  if (kind % 10 != 4 || ((kind >> 3) & 0x7) >= 4) return nullptr;
  switch ((kind / 10) % 3) {
    case 0:
      return new TTimerCR;
    case 1:
      return new TEntityEnumeratorCR;
    default:
      return new TCharacterInteractionCR;
  }
}

// The components' own operations on the bound entity.
inline void RunInteractionComponentPasses(TKZEntity* entity) {
  // The resource's own derived values from whatever was read.
  for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext())
    if (c->resource && c->resource->IsKindOf(TCharacterInteractionCR::kClassId)) {
      auto* interaction = static_cast<TCharacterInteractionCR*>(c->resource);
      interaction->ResolveLinks(nullptr, interaction->ownerResource);
      interaction->UpdateBait();
      TEPropertyInfoList properties;
      EnumerateObjectProperties(interaction, &properties);
    }
  for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext()) {
    if (c->IsKindOf(TTimerCE::kClassId)) {
      auto* timer = static_cast<TTimerCE*>(c);
      timer->Advance(250000);
      timer->Advance(0x7fffffffffffffffll);
    }
    if (c->IsKindOf(TEntityEnumeratorCE::kClassId)) {
      auto* enumerator = static_cast<TEntityEnumeratorCE*>(c);
      TERef got;
      enumerator->Refresh();
      enumerator->GetEntity(0, got);
      enumerator->GetRandomEntity(got);
      enumerator->RemoveEntity(nullptr);
      enumerator->ClearCache();
    }
  }
}
