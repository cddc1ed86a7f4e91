#include "game/Characters/Core/TroopFormation.h"

#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"

namespace {

// The formation behaviours a joining member gets, in this order.
constexpr uint32_t kFormationMoveClassId = 0x46bc28;
constexpr uint32_t kFormationBehaviorClassIds[] = {kFormationMoveClassId, 0x46bc29, 0x46bc2f, 0x46bc31};

}  // namespace

bool TTroopFormation::GetSharedSkillTarget(int64_t now, TMoveTarget* out) const {
  if (sharedSkillTargetExpiry < 0 || !(sharedSkillTargetExpiry > now)) return false;
  AssignMoveTarget(out, sharedSkillTarget);
  return true;
}

void TTroopFormation::ShareSkillTarget(const TMoveTarget& target, int64_t expiry) {
  AssignMoveTarget(&sharedSkillTarget, target);
  sharedSkillTargetExpiry = expiry;
}

void TTroopFormation::ForgetRun() {
  ClearMoveTarget(&sharedSkillTarget);
  sharedSkillTargetExpiry = -1;
}

int32_t TGroupE::GetFormationState() const { return troopFormation ? troopFormation->GetMoraleState() : -1; }

bool TGroupE::CountFormationEngagement(TCharacterE* member) {
  (void)member;
  if (!troopFormation) return false;
  troopFormation->AddEngagedMember();
  return true;
}

TTroopFormation* GetTroopFormationOf(TCharacterE* character) {
  TGroupE* group = character ? character->GetGroup() : nullptr;
  return group ? group->GetTroopFormation() : nullptr;
}

void GiveFormationBehaviors(TCharacterE* character) {
  if (!character) return;
  TCBehaviorManager& manager = character->behaviorManager;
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
