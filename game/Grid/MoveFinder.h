// The game's move finder: the engine's grid path search over the move system
// of the world's node manager, created by the game world.
#pragma once
#include "kz/Grid/KZMoveSearch.h"

class TKZNodeManager;

class TCMoveFinder : public TKZMoveFinder {
  TE_CLASS_INFO(TCMoveFinder, TKZMoveFinder, 0x464037)
};

// A new TCMoveFinder over the node manager's move system into `out`; 0, or -1
// when memory runs out.
int32_t CreateMoveFinder(TKZNodeManager* nodes, TERef& out);
