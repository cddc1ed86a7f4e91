// The game's move finder: the engine's grid path search over the move system
// of the world's node manager, created by the game world.
#pragma once
#include "kz/Grid/KZMoveSearch.h"

class TKZNodeManager;

struct TKZMoveSearchRecord;

class TCMoveFinder : public TKZMoveFinder {
  TE_CLASS_INFO(TCMoveFinder, TKZMoveFinder, 0x464037)

 public:
  using TKZMoveFinder::FindPath;
  // The path toward the record's targets: the path emptied, the search run,
  // the best reached target copied whole into `out` and the path built to
  // it. Negative when the search fails or reaches nothing (`out` untouched).
  int32_t FindPath(const TKZMoverInfo& mover, const TKZMoveSearchSettings& settings,
                   const TKZMoveSearchRecord& search, TKZMovePath* path, TKZMoveTargetPoint* out);
};

// A new TCMoveFinder over the node manager's move system into `out`; 0, or -1
// when memory runs out.
int32_t CreateMoveFinder(TKZNodeManager* nodes, TERef& out);
