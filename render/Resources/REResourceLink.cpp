/*
 * Collects a typed link's candidates from the manager's first list of the matching class, and
 * registers the concrete link classes.
 */
#include "render/Resources/REResourceLink.h"

#include "base/Resource/EResourceManager.h"

int32_t TRETypedRenderLink::CollectCandidates(TEResourceList* list) {
  TEResourceManager* manager = GetManager();
  if (!manager) return 0;
  TEResourceSelectionList& lists = manager->GetSelectionSet();
  for (int32_t l = 0; l < lists.GetCount(); ++l) {
    TEResourceList* candidates = lists.GetList(l);
    if (!candidates || !candidates->IsKindOf(GetListClassId())) continue;
    // A null list skips the copying but still yields the count, so the number alone can be asked
    // for.
    if (list)
      for (int32_t i = 0; i < candidates->GetCount(); ++i) list->Add(candidates->GetItem(i));
    return candidates->GetCount();
  }
  return 0;
}

void RegisterResourceLinkClasses() {
  RegisterObjectClass<TREResourceLink>();
  RegisterObjectClass<TRETextureLink>();
  RegisterObjectClass<TREMeshLink>();
}
