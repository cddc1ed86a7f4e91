/*
 * Answers queries on a model made of several placed resources and builds the map that lets an
 * attached model follow another model's skeleton. TREModel gives the empty answers;
 * TREComposedModel looks items up in its list, where a bad index or a foreign object comes back as
 * null. The mapping stands apart from both classes and works from two frame sets alone.
 */
#include "render/Models/REComposedModel.h"

#include "base/System/EDebug.h"
#include "render/Models/REModelResource.h"

TREModel::TREModel() { matrices.Add(IdentityMatrix()); }

TREModelResource* TREModel::GetItemResource(int32_t) const { return nullptr; }
const TEMatrix4x4* TREModel::GetItemPlacement(int32_t) const { return nullptr; }
int32_t TREModel::GetItemCount() const { return 0; }
const TREOrientedBox* TREModel::GetBounds() const { return nullptr; }
const TREModelFrameSet* TREModel::GetFrameSet() const { return nullptr; }

TREComposedModelItem* TREComposedModelItemList::GetModelItem(int32_t index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return dynamic_cast<TREComposedModelItem*>(GetItem(index));
}

TREModelResource* TREComposedModel::GetItemResource(int32_t index) const {
  const TREComposedModelItem* item = items.GetModelItem(index);
  return item ? item->model.As<TREModelResource>() : nullptr;
}

const TEMatrix4x4* TREComposedModel::GetItemPlacement(int32_t index) const {
  const TREComposedModelItem* item = items.GetModelItem(index);
  return item ? &item->placement : nullptr;
}

int32_t EConstructModelFrameSetMapping(TEIntList* map, const TREModelFrameSet* skeleton,
                                       const TREModelFrameSet* attached) {
  if (!map) return -1;
  map->SetCount(0);
  if (!skeleton || !attached) return -1;
  // The map is as long as the highest matrix index needs: indices 0 and 2 give three entries, and
  // entry 1 stays -1.
  int32_t largest = -1;
  for (int32_t f = 0; f < attached->GetCount(); ++f)
    if (attached->GetFrame(f).matrixIndex > largest) largest = attached->GetFrame(f).matrixIndex;
  if (largest < 0) return 0;
  for (int32_t i = 0; i <= largest; ++i) map->Add(-1);
  if (map->GetCount() != largest + 1) return -1;  // no memory
  for (int32_t f = 0; f < attached->GetCount(); ++f) {
    const TREModelFrame& frame = attached->GetFrame(f);
    const int32_t g = frame.matrixIndex;
    if (g < 0) continue;
    const int32_t found = skeleton->FindFrame(frame.name);
    const int32_t d = found >= 0 && found < skeleton->GetCount() ? skeleton->GetFrame(found).matrixIndex : -1;
    const int32_t current = map->GetAt(g);
    // -1 also stands for an entry not yet filled, so a frame found later may still set it. A
    // second frame that leads to the same skeleton matrix changes nothing.
    if (current == -1) {
      map->SetAt(g, d);
    } else if (current != d) {
      DebugPrintf("EConstructModelFrameSetMapping(): ambiguous mapping for frame '%s'!\n", 1, frame.name);
      return -1;
    }
  }
  return 0;
}

void RegisterComposedModelClasses() {
  RegisterObjectClass<TREModel>();
  RegisterObjectClass<TREComposedModelItemList>();
  RegisterObjectClass<TREComposedModel>();
}
