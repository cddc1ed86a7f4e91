// Environment sets as far as maps and map states hold them: the typed link
// to an environment set resource. The sets, their resources and blending
// follow with the scene.
#pragma once
#include <cstdint>

#include "kz/Core/KZResourceLink.h"

// Class id of the environment set resource.
constexpr uint32_t kEnvironmentSetResourceClassId = 0x4000083;

class TKZEnvironmentSetResourceLink : public TKZResourceLink {
  TE_CLASS_INFO(TKZEnvironmentSetResourceLink, TKZResourceLink, 0x4000086)

 public:
  uint32_t GetTargetClassId() override { return kEnvironmentSetResourceClassId; }
  // Environment set resources and classes derived from them.
  bool AcceptsResource(TEResource* resource) override;
};
