/*
 * Carries the three settings lists of an effect resource through storing, linking and releasing.
 * Linking prepares only the particle records; releasing detaches those and empties the other two
 * lists. ParticleAt filters records by class, and both linking and the memory count go through it.
 */
#include "effects/FXResource.h"

#include <algorithm>
#include <climits>

#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "effects/FXEvents.h"

void TFXResource::SerializeData(TEStorageStream* stream) {
  TREResource::SerializeData(stream);
  stream->SerializeEmbedded(&particles, this, 30);
  stream->SerializeEmbedded(&lightnings, this, 31);
  stream->SerializeEmbedded(&trails, this, 32);
}

HRESULT TFXResource::ResolveLinks() {
  TEResource::ResolveLinks();
  TEObject* owner = GetOwner();
  auto* table = owner && owner->IsKindOf(TEResourceManager::kClassId) ? static_cast<TEResourceManager*>(owner) : nullptr;
  for (int32_t i = 0; i < particles.GetCount(); ++i) {
    TFXParticleSettings* item = ParticleAt(i);
    if (!item) continue;
    item->PrepareLinks(table, &particles);
    // Keeps the next id above those in use: a record with id 7 in a list at 5 raises it to 8.
    // INT32_MAX is left out, as adding 1 would overflow.
    if (item->id >= particles.GetNextId() && item->id < INT32_MAX) particles.SetNextId(item->id + 1);
  }
  return 0;
}

HRESULT TFXResource::ReleaseLinks() {
  for (int32_t i = 0; i < particles.GetCount(); ++i)
    if (TESettings* item = particles.GetSettings(i)) item->Detach();
  lightnings.SetCount(0);
  trails.SetCount(0);
  return TEResource::ReleaseLinks();
}

int32_t TFXResource::GetMemoryUsage() {
  int64_t total = 4;
  for (int32_t i = 0; i < particles.GetCount(); ++i)
    if (const TFXParticleSettings* item = ParticleAt(i)) total += 4 + 360 * static_cast<int64_t>(item->GetEventCount());
  // The sum is kept in 64 bits and clamped, so a large event count cannot turn the result
  // negative.
  return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

TFXParticleSettings* TFXResource::ParticleAt(int32_t index) const {
  TEObject* item = particles.GetItem(index);
  return item && item->IsKindOf(TFXParticleSettings::kClassId) ? static_cast<TFXParticleSettings*>(item) : nullptr;
}

int32_t TFXResource::GetEffectCount() const {
  return std::max({particles.GetCount(), lightnings.GetCount(), trails.GetCount()});
}
