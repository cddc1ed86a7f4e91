/*
 * Resolves item links and lists their candidates through the base link, then passes what the base
 * found through one filter, AcceptsResource. That filter combines the acceptedKinds mask with a
 * table of kind bits and class ids.
 */
#include "game/Entity/Values/ItemLink.h"

#include "base/Resource/EResource.h"

namespace {

struct KindClass {
  uint32_t bit;
  uint32_t classId;
};
constexpr KindClass kKindClasses[] = {
    {TItemLinkR::kWeapons, 0x462027},  {TItemLinkR::kBows, 0x46201f},    {TItemLinkR::kShields, 0x46200d},
    {TItemLinkR::kArmour, 0x46200f},   {TItemLinkR::kHelmets, 0x46200b}, {TItemLinkR::kTreasure, 0x462039},
};

}  // namespace

bool TItemLinkR::AcceptsResource(TEResource* resource) {
  if (!resource || !resource->IsKindOf(kItemResourceClassId)) return false;
  // Only the exact full mask takes items without a row in the table. A mask of 0x05 takes weapons
  // and shields and refuses armour, whose bit is 0x10.
  if (acceptedKinds == kAnyItem) return true;
  for (const KindClass& kind : kKindClasses)
    if ((acceptedKinds & kind.bit) && resource->IsKindOf(kind.classId)) return true;
  return false;
}

HRESULT TItemLinkR::AttachById(TEObject* owner, TEResourceManager* manager) {
  const HRESULT result = TKZResourceLink::AttachById(owner, manager);
  if (GetTarget() && !AcceptsResource(GetTarget())) {
    // Drops the target but keeps what the link stores.
    const int32_t id = GetResourceId();
    const int32_t kind = GetKind();
    const TEString name = GetTargetName();
    Clear();
    SetResourceId(id);
    SetKind(kind);
    SetTargetName(name.CStr());
  }
  // The base's result stands even when the target was dropped, so success alone does not prove a
  // target.
  return result;
}

int32_t TItemLinkR::CollectCandidates(TEResourceList* list) {
  if (!list) return 0;
  // Collected aside so that refused resources do not reach the caller's list.
  TEResourceList items;
  TKZResourceLink::CollectCandidates(&items);
  int32_t count = 0;
  for (int32_t i = 0; i < items.GetCount(); ++i) {
    TEResource* resource = items.GetResource(i);
    if (!AcceptsResource(resource)) continue;
    list->Add(resource);
    ++count;
  }
  return count;
}

void RegisterItemLinkClass() { RegisterObjectClass<TItemLinkR>(); }
