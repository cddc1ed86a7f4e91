#include "kz/Grid/KZMoveTarget.h"

void ClearMoveTarget(TMoveTarget* target) {
  target->entity.ReleaseRef();
  target->node = TKZNode{};
  target->x = target->y = target->z = kMoveTargetUnset;
}
