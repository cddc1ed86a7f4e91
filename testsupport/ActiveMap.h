// A map of the given size attached to a world, registered and activated: the
// set-up that benchmarks and world tests share before they place entities.
#pragma once
#include <cstdint>

#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"

namespace testsupport {

// Answers 0, or the first non-zero result of the attach, register and
// activate steps (the later steps are skipped then).
inline int32_t AttachActiveMap(TKZWorld& world, TKZMap& map, int32_t width, int32_t depth,
                               TKZWorldAttachRecord record = {}) {
  if (int32_t error = map.Create(width, depth)) return error;
  record.map = &map;
  if (int32_t error = world.AttachMap(record)) return error;
  map.SetMapWorld(&world);
  if (int32_t error = map.Register(nullptr, nullptr, 1)) return error;
  return map.Activate();
}

}  // namespace testsupport
