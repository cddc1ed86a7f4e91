// The entity base as far as the engine core uses it: a map object that can be
// activated in the running map and deactivated again.
#pragma once
#include <cstdint>

#include "base/EObject.h"

class TKZEntity : public TEObject {
  TE_CLASS_INFO(TKZEntity, TEObject, 0x4000003)

 public:
  // Flag bit set while the entity is active in the running map.
  static constexpr uint32_t kFlagActive = 0x2;

  TKZEntity() = default;
  ~TKZEntity() override = default;

  // Makes the entity active in the running map; `context` is the activation
  // context (the map's script manager for the classes that attach scripts).
  virtual void Activate(TEObject* context);
  // Releases the member list and clears the active bit.
  virtual void Deactivate();

  bool IsActive() const { return (flags & kFlagActive) != 0; }

  uint32_t flags = 0;
  // Members of a grouping entity; null for most entities.
  TERef members;
};

// Registers the entity classes that exist (a class registered before keeps
// its first registration).
void RegisterEntityClasses();
