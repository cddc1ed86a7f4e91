#include "game/Characters/Resources/CharacterBehaviors.h"

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStorageStream.h"

void TCBehaviorResourceManager::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&resources, this, 20);
  if (IsReadingStorage(stream)) resources.RemoveNulls();
  stream->SerializeInt(keptValue, 22);
  stream->SerializeEmbedded(&modes, this, 24);
}

void TCBehaviorModeLink::SerializeFields(TEStorageStream* stream) {
  TELink::SerializeFields(stream);
  stream->SerializeString(modeName, 30);
}

void TCBehaviorModeLink::Reset() {
  resourceManager = nullptr;
  mode = nullptr;
}

void TCBehaviorModeLink::Resolve() {
  mode = nullptr;
  if (!resourceManager) return;
  const TCBehaviorModeList& modes = resourceManager->modes;
  if (!modeName.IsEmpty())
    for (int32_t i = modes.GetCount() - 1; i >= 0 && !mode; --i) {
      auto* candidate = static_cast<TCBehaviorMode*>(modes.GetItem(i));
      if (candidate && std::strcmp(candidate->name.CStr(), modeName.CStr()) == 0) mode = candidate;
    }
  for (int32_t i = 0; i < modes.GetCount() && !mode; ++i) {
    auto* candidate = static_cast<TCBehaviorMode*>(modes.GetItem(i));
    if (candidate && candidate->isDefault) mode = candidate;
  }
}

void TMorphInfo::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(morphTime, 0.0f, 20);
  stream->SerializeEmbedded(&multimedia, this, 21);
}

void TMorphInfo::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Morph Time", "", &morphTime);
  answer.Member("Multimedia", "", kPropertyTypeMultimedia, &multimedia);
}

void RegisterCharacterBehaviorClasses() {
  RegisterObjectClass<TCBehaviorResource>();
  RegisterObjectClass<TCBehaviorResourceList>();
  RegisterObjectClass<TCBehaviorModeList>();
  RegisterObjectClass<TCBehaviorResourceManager>();
  RegisterObjectClass<TMorphInfo>();
}
