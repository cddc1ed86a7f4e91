// A running world with a plain 64 by 64 map, for the fuzz targets whose
// entities join a world: attached, registered and activated as the core does,
// after the classes the target's entities need are registered.
#pragma once
#include <cstdlib>

#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"

namespace fuzzworld {

struct RunningWorld {
  explicit RunningWorld(void (*registerClasses)()) {
    registerClasses();
    map.Create(64, 64);
    TKZWorldAttachRecord record;
    record.map = &map;
    if (world.AttachMap(record) != 0) abort();
    map.SetMapWorld(&world);
    if (map.Register(nullptr, nullptr, 1) != 0 || map.Activate() != 0) abort();
  }
  TKZWorld world;
  TKZMap map;
};

}  // namespace fuzzworld
