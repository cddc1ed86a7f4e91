#include "render/Resources/REResource.h"

#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"

void TREResource::SerializeData(TEStorageStream* stream) { stream->SerializeObject(dataObject, this, 9); }

bool TREResourceList::Accepts(TEResource* resource) {
  return resource && resource->IsKindOf(GetItemClassId());
}

bool TREResourceList::AcceptsClass(uint32_t classId) {
  return classId == GetItemClassId() || IsClassDerivedFrom(classId, GetItemClassId());
}

TREResourceList* FindRenderResourceList(uint32_t listClassId) {
  TEResourceManager* manager = GetProcessResourceManager();
  if (!manager) return nullptr;
  TEResourceSelectionList& lists = manager->GetSelectionSet();
  for (int32_t i = 0; i < lists.GetCount(); ++i) {
    TEObject* list = lists.GetItem(i);
    if (list && list->IsKindOf(listClassId)) return static_cast<TREResourceList*>(list);
  }
  return nullptr;
}
