#include "render/Models/REModelLinks.h"

#include <cstdint>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"

TREAnimationResource::~TREAnimationResource() { animations.SetCount(0); }

void TREAnimationResource::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  stream->SerializeFloat(keyRate, 30);
  uint64_t duration = static_cast<uint64_t>(longestDuration);
  stream->Serialize8Bytes(duration, 31);
  longestDuration = static_cast<int64_t>(duration);
  stream->SerializeBytes(&compression, 4, 32, "i");
}

void TREAnimationResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  if (!answer.Declare("Compression", "Enable / disable compression for this animation", 0x410116)) return;
  if (answer.IsGet())
    answer.SetWord(static_cast<uintptr_t>(compression));
  else
    compression = static_cast<uint32_t>(answer.Word());
  answer.Answered();
}

HRESULT TREAnimationResource::ResolveLinks() {
  const HRESULT result = TREResource::ResolveLinks();
  if (keyRate == 0.0f) Summarise();
  return result;
}

void TREAnimationResource::SerializeData(TEStorageStream* stream) {
  TREResource::SerializeData(stream);
  stream->SerializeObjectList(&animations, this, 10);
}

void TREAnimationResource::Summarise() {
  AddUse();
  keyRate = 0.0f;
  longestDuration = 0;
  for (int32_t i = 0; i < animations.GetCount(); ++i) {
    TEObject* object = animations.GetItem(i);
    if (!object || !object->IsKindOf(TREAnimation::kClassId)) continue;
    const auto* animation = static_cast<TREAnimation*>(object);
    int32_t keys = animation->keyCounts[0];
    for (int32_t k = 1; k < 3; ++k)
      if (animation->keyCounts[k] > keys) keys = animation->keyCounts[k];
    const int64_t duration = animation->duration;
    const float rate = keys <= 0 || duration <= 0
                           ? -1.0f
                           : static_cast<float>(static_cast<double>(keys - 1) * 1000000.0 / static_cast<double>(duration));
    if (rate > keyRate) keyRate = rate;
    if (duration > longestDuration) longestDuration = duration;
  }
  ReleaseUse();
}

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
  RegisterObjectClass<TREAnimation>();
  RegisterObjectClass<TREAnimationResource>();
  RegisterObjectClass<TREModelMatrixMap>();
  RegisterObjectClass<TREModelMatrixMapSet>();
  RegisterObjectClass<TREColliderResourceLink>();
  RegisterObjectClass<TREModelLink>();
  RegisterObjectClass<TREAnimationLink>();
}
