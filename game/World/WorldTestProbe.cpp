#include "game/World/World.h"

#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZNodeManager.h"

void TWorld::RunTest(int32_t mode) {
  if (mode != 0 && mode != 1) return;
  // A probe straight down through the whole height of the map.
  const TEVector3 point = {244.0f, 0.0f, 128.0f + static_cast<float>(mode)};
  TKZNode nearest;
  TKZNodeList found;
  GetNodeManagerObject().FindNodesInCylinder(point, 0.5f, 1.0e6f, &nearest, &found);
}
