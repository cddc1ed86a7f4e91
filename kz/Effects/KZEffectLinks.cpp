/*
 * Supplies the sound and effect links with their candidates, archive fields and editor properties.
 * The typed resource links look up the engine's resource manager and append the list that matches
 * their kind. The two composite links embed such a typed link, make themselves its owner on
 * construction, and archive it under id 20 ahead of their own values.
 */
#include "kz/Effects/KZEffectLinks.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/World/KZResourceManager.h"

namespace {

// Appends every entry of the manager's list; the list's count.
int32_t AppendAll(TEResourceList* out, const TEResourceList& from) {
  // Without a list the entries are just counted. With one they are added after what it already
  // holds.
  if (out)
    for (int32_t i = 0; i < from.GetCount(); ++i) out->Add(from.GetItem(i));
  return from.GetCount();
}

TKZResourceManager* EngineManagerOf(TKZResourceLink* link) {
  // The attached manager wins over the general one. A manager of another class yields null, which
  // the callers turn into a count of 0.
  TEResourceManager* manager = link->GetAttachedManager() ? link->GetAttachedManager() : link->GetManager();
  return manager && manager->IsKindOf(TKZResourceManager::kClassId) ? static_cast<TKZResourceManager*>(manager)
                                                                    : nullptr;
}

}  // namespace

int32_t TKZSFXSettingsLink::CollectCandidates(TEResourceList* list) {
  TKZResourceManager* manager = EngineManagerOf(this);
  return manager ? AppendAll(list, manager->GetSFXSettings()) : 0;
}

int32_t TKZFXResourceLink::CollectCandidates(TEResourceList* list) {
  TKZResourceManager* manager = EngineManagerOf(this);
  return manager ? AppendAll(list, manager->GetEffectResources()) : 0;
}

bool TKZFXResourceLink::AcceptsResource(TEResource* resource) {
  // Null is refused, and the class is asked from the link so that this test and GetTargetClassId
  // cannot drift apart.
  return resource && resource->IsKindOf(GetTargetClassId());
}

TKZSFXLink::TKZSFXLink() { settings.SetOwner(this); }

void TKZSFXLink::SerializeFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(&settings, this, 20);
  stream->SerializeFloat(delay, 21);
}

void TKZSFXLink::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Member("Resource", "", kPropertyTypeLinkGroup, &settings);
  answer.Float("Delay [0.0 - 1.0]", "", &delay);
}

TKZFXLink::TKZFXLink() { effect.SetOwner(this); }

void TKZFXLink::SerializeFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(&effect, this, 20);
  stream->SerializeVector3(offset, 21);
  stream->SerializeInt(index, 22);
  // The default equals the member's initial value, so the two must be changed together.
  stream->SerializeFloatDefault(factor, 1.0f, 23);
}

void TKZFXLink::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Member("FX Resource", "", kPropertyTypeLinkGroup, &effect);
  answer.Int("Index", "", &index);
  answer.Vector3("Offset", "", &offset);
}

void RegisterEffectLinkClasses() {
  RegisterObjectClass<TKZSFXSettingsLink>();
  RegisterObjectClass<TKZFXResourceLink>();
  RegisterObjectClass<TKZSFXLink>();
  RegisterObjectClass<TKZFXLink>();
}
