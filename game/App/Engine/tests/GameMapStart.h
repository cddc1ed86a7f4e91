// A game map of the given edge attached to a game world, registered and
// activated, as the core's map load leaves them.
#pragma once
#include <gtest/gtest.h>

#include "game/Settings/Maps/Map.h"
#include "game/World/World.h"

inline void StartGameMap(TWorld& world, TMap& map, int32_t edge) {
  map.Create(edge, edge);
  TKZWorldAttachRecord record;
  record.map = &map;
  ASSERT_EQ(world.AttachMap(record), 0);
  map.SetMapWorld(&world);
  ASSERT_EQ(map.Register(nullptr, nullptr, 1), 0);
  ASSERT_EQ(map.Activate(), 0);
}
