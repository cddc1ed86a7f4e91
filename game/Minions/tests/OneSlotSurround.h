// A surround record for minion behaviour tests that hands out one melee
// slot on the target's node.
#pragma once

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"

namespace minionslots {

inline TCharacterE* g_slotTarget = nullptr;
inline TMinionSurroundCalls OneSlotCalls() {
  TMinionSurroundCalls calls;
  calls.getRecord = [](TCharacterE*, const TMoveTarget& target, TERef& out) {
    g_slotTarget = target.entity.As<TCharacterE>();
    out.Adopt(new TEObject);
    return 0;
  };
  calls.claimMeleeSlot = [](TEObject*, TCharacterE*, int32_t* index) {
    *index = 0;
    return 0;
  };
  calls.leaveMeleeSlot = [](TEObject*, int32_t* index, bool) { *index = -1; };
  calls.getMeleeSlotDestination = [](TEObject*, int32_t, TCharacterE*, TKZNode* node, TEVector3* position) {
    *node = g_slotTarget->GetNode();
    *position = g_slotTarget->GetWorldTransform().position;
    return 0;
  };
  return calls;
}

}  // namespace minionslots
