// The first player's tower of a running game world, read from the main
// thread.
#pragma once

#include "base/System/EThread.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Campaign/Tower.h"
#include "game/World/World.h"
#include "kz/Core/KZCore.h"

// Runs `read` (the world and the tower) under the core's lock and the
// tower's read lock; false without a core, a game world or a tower.
template <class Read>
bool ReadFirstPlayerTower(TKZCore* core, Read&& read) {
  if (!core) return false;
  TECriticalSectionGuard guard(core->GetCoreLock());
  TKZWorld* engineWorld = core->GetWorld();
  if (!engineWorld || !engineWorld->IsKindOf(TWorld::kClassId)) return false;
  auto* world = static_cast<TWorld*>(engineWorld);
  TPlayerTower* tower = world->GetFirstPlayerTower();
  if (!tower) return false;
  tower->GetLock().BeginRead();
  read(*world, tower->tower);
  tower->EndRead();
  return true;
}
