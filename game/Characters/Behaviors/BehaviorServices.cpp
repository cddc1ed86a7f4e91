/*
 * Keeps one record of function pointers in g_behaviorServices and makes or questions behaviours
 * through it. SetBehaviorServices replaces the record whole; until it has run, the pointers are
 * null, so MakeBehaviorById leaves its output as it was and the formation check answers false.
 * GiveFormationBehaviors builds on that maker and passes over a class it cannot get.
 */
#include "game/Characters/Behaviors/BehaviorServices.h"

#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"

namespace {

TBehaviorServices g_behaviorServices;

// The formation behaviours a joining member gets, in this order.
constexpr uint32_t kFormationMoveClassId = 0x46bc28;
constexpr uint32_t kFormationBehaviorClassIds[] = {kFormationMoveClassId, 0x46bc29, 0x46bc2f, 0x46bc31};

}  // namespace

void SetBehaviorServices(const TBehaviorServices& services) { g_behaviorServices = services; }
VT_HOOK("SetBehaviorServices", IsSetRecord(g_behaviorServices))

const TBehaviorServices& GetBehaviorServices() { return g_behaviorServices; }

void MakeBehaviorById(uint32_t classId, TERef& out) {
  if (g_behaviorServices.makeBehavior) g_behaviorServices.makeBehavior(classId, out);
}

bool IsBehaviorInFormationPosition(TEObject* behavior) {
  return g_behaviorServices.isInFormationPosition && behavior && g_behaviorServices.isInFormationPosition(behavior);
}

void GiveFormationBehaviors(TCharacterE* character) {
  if (!character) return;
  TCBehaviorManager& manager = character->behaviorManager;
  // A move behaviour in either list, also one of a derived class, ends the call with nothing
  // changed.
  for (int32_t i = 0; i < manager.behaviors.GetCount(); ++i) {
    TEObject* held = manager.behaviors.GetItem(i);
    if (held && held->IsKindOf(kFormationMoveClassId)) return;
  }
  for (int32_t i = 0; i < manager.alwaysCandidates.GetCount(); ++i) {
    TEObject* held = manager.alwaysCandidates.GetItem(i);
    if (held && held->IsKindOf(kFormationMoveClassId)) return;
  }
  for (const uint32_t classId : kFormationBehaviorClassIds) {
    TERef made;
    // A held behaviour of exactly this class is reused rather than made twice. The move class
    // never matches here, because the loops above have already returned on it.
    for (int32_t i = 0; i < manager.behaviors.GetCount() && !made.Get(); ++i) {
      TEObject* held = manager.behaviors.GetItem(i);
      if (held && held->GetClassId() == classId) made = held;
    }
    if (!made.Get()) MakeBehaviorById(classId, made);
    auto* behavior = made.As<TCBehavior>();
    if (!behavior) continue;
    if (manager.alwaysCandidates.IndexOf(behavior) < 0) manager.alwaysCandidates.Add(behavior);
    behavior->Reset(character);
  }
  manager.RebuildCandidates();
}
