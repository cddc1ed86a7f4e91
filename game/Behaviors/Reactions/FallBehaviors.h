// The fall's resource ("Plummet"): no fields of its own; the fall (TFallB,
// made by the character when it starts to fall, or by this resource) is
// always a candidate and offers no stumble interrupt.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

class TFallBR : public TCBehaviorResource {
  TE_CLASS_INFO(TFallBR, TCBehaviorResource, 0x46405d)

 public:
  void CreateBehavior(TERef& out) override { TECreateObject<TFallB>(out); }
  const char* GetDisplayName() override { return "Plummet"; }
  bool SupportsStumbleInterrupt() override { return false; }
  int32_t GetCandidateKind() override { return kCandidateAlways; }
};
