#include "game/Minions/MinionBehaviorClasses.h"

TECreatorFn FindMinionBehaviorCreator(uint32_t classId) {
  (void)classId;
  return nullptr;
}
