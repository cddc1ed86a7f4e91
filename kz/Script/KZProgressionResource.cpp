#include "kz/Script/KZProgressionResource.h"

#include "base/Storage/EStorageStream.h"

void TKZProgressionEventResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(id, -1, 21);
  stream->SerializeEmbedded(&dependencies, this, 25);
  stream->SerializeString(alias, 26);
}

void TKZProgressionEventResource::Attach(TKZProgressionResourceData* data) {
  data_ = data;
  attached_ = true;
}

void TKZProgressionEventResource::Detach() {
  data_ = nullptr;
  attached_ = false;
}

void TKZProgressionGroupResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&resources, this, 20);
  stream->SerializeString(name, 21);
  stream->SerializeIntDefault(id, -1, 22);
  stream->SerializeByteDefault(activeAtStart, 0, 23);
}

void TKZProgressionGroupResource::Attach(TKZProgressionResourceData* data) {
  data_ = data;
  attached_ = true;
  for (int32_t i = 0; i < resources.GetCount(); ++i) {
    if (TKZProgressionEventResource* resource = resources.GetResource(i)) {
      resource->SetGroup(this);
      resource->Attach(data);
    }
  }
}

void TKZProgressionGroupResource::Detach() {
  data_ = nullptr;
  attached_ = false;
  for (int32_t i = 0; i < resources.GetCount(); ++i) {
    if (TKZProgressionEventResource* resource = resources.GetResource(i)) {
      resource->ClearGroup();
      resource->Detach();
    }
  }
}

void TKZProgressionResourceData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&groups, this, 31);
  stream->SerializeEmbedded(&scripts, this, 32);
}

int32_t TKZProgressionResourceData::Attach(TEObject* owner) {
  owner_ = owner;
  attached_ = true;
  for (int32_t i = 0; i < groups.GetCount(); ++i)
    if (TKZProgressionGroupResource* group = groups.GetGroup(i)) group->Attach(this);
  return 0;
}

int32_t TKZProgressionResourceData::Detach() {
  for (int32_t i = 0; i < groups.GetCount(); ++i)
    if (TKZProgressionGroupResource* group = groups.GetGroup(i)) group->Detach();
  attached_ = false;
  owner_ = nullptr;
  return 0;
}
