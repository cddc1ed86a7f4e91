/*
 * Stores, exposes and links the list of sound events embedded in a sound resource or in a numbered
 * settings item. Each override runs its base's step as well, before its own when loading or
 * resolving and after it when letting go.
 */
#include "effects/FXSoundResource.h"

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"

namespace {

constexpr uint32_t kTypeEventList = 0x400212;

}  // namespace

void TSFXResource::SerializeData(TEStorageStream* stream) {
  TREResource::SerializeData(stream);
  stream->SerializeEmbedded(&events, this, 40);
}

void TSFXResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TREResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("SFX", "", kTypeEventList, &events);
}

HRESULT TSFXResource::ResolveLinks() {
  // A failure of the base, as on a second call, leaves before the events are resolved again.
  if (Failed(TREResource::ResolveLinks())) return E_FAIL;
  TEObject* owner = GetOwner();
  // An owner that is not a resource manager is passed on as null.
  auto* manager = owner && owner->IsKindOf(TEResourceManager::kClassId) ? static_cast<TEResourceManager*>(owner)
                                                                         : nullptr;
  events.ResolveLinks(manager, nullptr);
  return 0;
}

HRESULT TSFXResource::ReleaseLinks() {
  // The events are detached even if the base then reports a failure.
  events.DetachContext();
  return TREResource::ReleaseLinks();
}

void TFXEventsItem::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  stream->SerializeEmbedded(&events, this, 50);
}

void TFXEventsItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("SFX", "", kTypeEventList, &events);
}

void TFXEventsItem::Detach() {
  events.DetachContext();
  TESettings::Detach();
}
