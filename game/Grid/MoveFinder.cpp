/*
 * Creates a move finder bound to a node manager's move system and forwards searches given as a
 * record to the engine's search.
 */
#include "game/Grid/MoveFinder.h"

#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/Grid/KZNodeManager.h"

int32_t CreateMoveFinder(TKZNodeManager* nodes, TERef& out) {
  TCMoveFinder* finder = new TCMoveFinder;
  if (!finder) return -1;
  // Null nodes still give a finder, with a null move system.
  finder->moveSystem = nodes ? nodes->GetMoveSystem() : nullptr;
  out.Adopt(finder);
  return 0;
}

int32_t TCMoveFinder::FindPath(const TKZMoverInfo& mover, const TKZMoveSearchSettings& settings,
                               const TKZMoveSearchRecord& search, TKZMovePath* path, TKZMoveTargetPoint* out) {
  return TKZMoveFinder::FindPath(mover, settings, &search.targets, path, out);
}
