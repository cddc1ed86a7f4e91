#include "render/Models/REModelLinks.h"

#include <cstdint>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "render/Models/REMixer.h"
#include "render/Models/REModelComponent.h"

int32_t TRETypedRenderLink::CollectCandidates(TEResourceList* list) {
  TEResourceManager* manager = GetManager();
  if (!manager) return 0;
  TEResourceSelectionList& lists = manager->GetSelectionSet();
  for (int32_t l = 0; l < lists.GetCount(); ++l) {
    TEResourceList* candidates = lists.GetList(l);
    if (!candidates || !candidates->IsKindOf(GetListClassId())) continue;
    if (list)
      for (int32_t i = 0; i < candidates->GetCount(); ++i) list->Add(candidates->GetItem(i));
    return candidates->GetCount();
  }
  return 0;
}

void RegisterModelLinkClasses() {
  RegisterAnimationClasses();
  RegisterMixerClasses();
  RegisterModelComponentClasses();
  RegisterObjectClass<TREModelMatrixMap>();
  RegisterObjectClass<TREModelMatrixMapSet>();
  RegisterObjectClass<TREColliderResourceLink>();
  RegisterObjectClass<TREModelLink>();
  RegisterObjectClass<TREAnimationLink>();
}
