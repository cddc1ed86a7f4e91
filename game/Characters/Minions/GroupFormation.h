// What a group does when its troop formation changes. The troop formation
// and its behaviours live higher up (game/Minions); they fill these calls at
// start-up. Unset, a formation is let go of and joined without them.
#pragma once

class TEObject;
class TCharacterE;
class TGroupE;

struct TGroupFormationCalls {
  // The formation lets go of the group's members.
  void (*releaseMembers)(TEObject* formation, TGroupE* group) = nullptr;
  // The member's behaviour manager takes the formation behaviours, unless it
  // holds them already.
  void (*addFormationBehaviors)(TEObject* formation, TCharacterE* member) = nullptr;
};
void SetGroupFormationCalls(const TGroupFormationCalls& calls);

// The group's troop formation changes from `previous` to `next` (either may
// be null): the previous one lets go of the members; with a next one every
// member takes the formation behaviours, without one every member's combat
// stats are reset and its life and defences computed again.
void ChangeGroupFormation(TGroupE* group, TEObject* previous, TEObject* next);
