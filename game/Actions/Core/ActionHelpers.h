// Small helpers the action sources share: making a running action by type,
// matching a property answer by name, and the animation a link resolves to.
#pragma once
#include <cstring>

#include "base/Object/EObject.h"
#include "base/Object/EProperty.h"
#include "kz/World/KZHookUp.h"
#include "render/Models/REAnimation.h"

// A new T in `out` (counted by `out` alone).
template <class T>
void MakeAction(TERef& out) {
  T* object = new T;
  if (!object) return;
  out = object;
  object->Release();
}

// A property answer that was set for the property named `name`.
inline bool IsSettingNamed(const TEPropertyAnswer& answer, const TEPropertyRequest* request, const char* name) {
  return answer.IsSet() && request->name && std::strcmp(request->name, name) == 0;
}

// The animation resource the link resolved to, or null.
inline TREAnimationResource* AnimationOfLink(TKZAnimationLink& link) {
  TEResource* target = link.GetAnimationResourceLink()->GetResource();
  return target && target->IsKindOf(TREAnimationResource::kClassId) ? static_cast<TREAnimationResource*>(target)
                                                                    : nullptr;
}
