/*
 * Resolves resource links by id through the resource manager's id table and adjusts the activation
 * counts of render resources. Only the id, name and kind are serialized, so a link that was read
 * has no target until AttachById looks one up. Listing candidates walks the manager's name map
 * instead and leaves the link's own target alone.
 */
#include "kz/Core/KZResourceLink.h"

#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "render/Resources/REResource.h"
#include "render/Resources/REResourceManager.h"

namespace {

struct CollectContext {
  TEResourceList* list;
  uint32_t classId;
  int32_t count;
};

void CollectOfKind(TEObject* object, void* context) {
  auto* collect = static_cast<CollectContext*>(context);
  TEResource* resource = AsResource(object);
  // The map may hold objects of other classes; they are passed over and not counted.
  if (!resource || !resource->IsKindOf(collect->classId)) return;
  collect->list->Add(resource);
  ++collect->count;
}

}  // namespace

void ChangeRenderNeedCount(TEResource* resource, int32_t delta) {
  if (!resource || !resource->IsKindOf(TREResource::kClassId)) return;
  auto* render = static_cast<TREResource*>(resource);
  render->ChangeActivationCount(delta);
  // The count changes first, so that the manager decides from the new value.
  TEObject* owner = render->GetOwner();
  if (owner && owner->IsKindOf(TREResourceManager::kClassId))
    static_cast<TREResourceManager*>(owner)->ApplyDevicePolicy(render);
}

// ---------------------------------------------------------------------------

TKZResourceLink::~TKZResourceLink() = default;

void TKZResourceLink::SerializeFields(TEStorageStream* stream) {
  stream->SerializeIntDefault(resourceId_, -1, 19);
  stream->SerializeString(name_, 20);
  stream->SerializeIntDefault(kind_, 0, 21);
}

void TKZResourceLink::NotifyChanged() {
  TEObject* target = GetNotifyTarget();
  if (!target) return;
  TENotifyMessage message;
  message.sender = this;
  message.code = kChangedCode;
  target->Notify(&message);
}

uint32_t TKZResourceLink::GetTargetHash() {
  TEResource* target = GetTarget();
  if (!target) return 0;
  TEString text(target->GetName());
  text.AppendCString(target->GetClassName());
  text.AppendInt(target->GetId());
  return HashStringDjb2(text.CStr());
}

int32_t TKZResourceLink::CollectCandidates(TEResourceList* list) {
  // The manager remembered by AttachById wins over the inherited one.
  TEResourceManager* manager = idManager_ ? idManager_ : GetManager();
  if (!list || !manager) return 0;
  CollectContext context{list, GetTargetClassId(), 0};
  manager->GetNameMap().ForEach(&CollectOfKind, &context);
  return context.count;
}

int32_t TKZResourceLink::ForEachCandidate(TEStrings* visitor) {
  TEResourceList candidates;
  CollectCandidates(&candidates);
  if (!visitor) return 0;
  for (int32_t i = 0; i < candidates.GetCount(); ++i)
    if (TEResource* candidate = candidates.GetResource(i)) visitor->Add(candidate->GetName().CStr(), 0);
  return visitor->GetCount();
}

HRESULT TKZResourceLink::Detach() {
  target_.ReleaseRef();
  // Left in the manager's chain, the link would be refreshed by a manager it
  // no longer belongs to.
  if (IsAttached()) TEResourceLink::Detach();
  return S_OK;
}

HRESULT TKZResourceLink::AttachById(TEObject* owner, TEResourceManager* manager) {
  SetOwner(owner);
  idManager_ = manager;
  if (resourceId_ == -1) return S_OK;
  // Assigned even when nothing is found, so a target held from an earlier attach is dropped.
  target_ = manager ? AsResource(manager->GetIdMap().Find(resourceId_)) : nullptr;
  TEResource* target = GetTarget();
  if (!target) return S_OK;
  const bool accepted = target->IsKindOf(GetTargetClassId());
  if (accepted && target->IsKindOf(TKZResource::kClassId)) {
    const int32_t targetKind = static_cast<TKZResource*>(target)->kind;
    // Link kind 0 and target kind 5 give 5, and 5 against 0 gives 0; 5 against 7 leaves the link
    // at 5 and still holds the target.
    if (kind_ == 0 || targetKind == 0 || kind_ == targetKind) kind_ = targetKind;
  }
  if (!accepted) target_.ReleaseRef();
  return S_OK;
}

void TKZResourceLink::Clear() {
  // Without a target the id, name and kind stay as they are and no message is sent, so an
  // unresolved link keeps its id for a later AttachById.
  if (!target_) return;
  target_.ReleaseRef();
  resourceId_ = -1;
  name_ = "";
  kind_ = 0;
  NotifyChanged();
}
