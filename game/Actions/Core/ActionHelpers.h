// Small helpers the action sources share: making a running action by type,
// matching a property answer by name, the animation a link resolves to and
// the fades of a link in microseconds.
#pragma once
#include <cstring>

#include "base/Object/EObject.h"
#include "base/Object/EProperty.h"
#include "kz/World/KZAnnouncement.h"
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
  (void)request;
  return answer.IsSetOf(name);
}

// The animation resource the link resolved to, or null.
inline TREAnimationResource* AnimationOfLink(TKZAnimationLink& link) {
  TEResource* target = link.GetAnimationResourceLink()->GetResource();
  return target && target->IsKindOf(TREAnimationResource::kClassId) ? static_cast<TREAnimationResource*>(target)
                                                                    : nullptr;
}

// A fade's or a delay's seconds (from a pack) in microseconds, as the mixer
// takes a fade: saturated, and none below 0 or for not a number.
inline int64_t SpanMicroseconds(float seconds) {
  return seconds > 0.0f ? MicrosecondsFromSeconds(seconds) : 0;
}

// A time less a fade and a lead, for the actions that end before their
// animation's fade-out: saturated rather than overflowing.
inline int64_t LessFade(int64_t time, float fadeSeconds, int64_t lead = 0) {
  return AddMicrosecondsSaturated(time, -AddMicrosecondsSaturated(SpanMicroseconds(fadeSeconds), lead));
}

// A share of a time (an animation's length at a moment from a pack),
// truncated and saturated.
inline int64_t ShareOfTime(int64_t time, float share) {
  return ClampedMicroseconds(static_cast<double>(time) * static_cast<double>(share));
}
