/*
 * Keeps the skill target a formation's members share until it expires, and gives groups and
 * characters null-tolerant access to their formation.
 */
#include "game/Characters/Core/TroopFormation.h"

#include "game/Characters/Core/Character.h"

bool TTroopFormation::GetSharedSkillTarget(int64_t now, TMoveTarget* out) const {
  // The expiry moment itself is already too late: with expiry 4000000, a call at 3999999 succeeds
  // and one at 4000000 fails.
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

// -1 lies outside the morale values 0 to 2, so having no formation differs from normal morale.
int32_t TGroupE::GetFormationState() const { return troopFormation ? troopFormation->GetMoraleState() : -1; }

bool TGroupE::CountFormationEngagement(TCharacterE* member) {
  (void)member;
  if (!troopFormation) return false;
  // The member is not passed on, so repeated calls for one member each add to the count.
  troopFormation->AddEngagedMember();
  return true;
}

TTroopFormation* GetTroopFormationOf(TCharacterE* character) {
  TGroupE* group = character ? character->GetGroup() : nullptr;
  return group ? group->GetTroopFormation() : nullptr;
}
