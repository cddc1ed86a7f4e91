// The test game code hands to area queries and attach volumes. It has no
// criteria yet, so every entity passes.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TKZEntity;

class TEntityFilter : public TEObject {
  TE_CLASS_INFO(TEntityFilter, TEObject, 0x463039)

 public:
  TEntityFilter() = default;
  // Any entity; never null.
  virtual bool Accepts(TKZEntity* entity) const { return entity && (acceptEverything || HasNoCriteria()); }
  void Clear() { acceptEverything = 1; }
  bool HasNoCriteria() const { return true; }
  // Drops what it looked up and sets the shortcut from HasNoCriteria.
  void ResetCache() { acceptEverything = HasNoCriteria() ? 1 : 0; }

  uint8_t acceptEverything = 1;
};
