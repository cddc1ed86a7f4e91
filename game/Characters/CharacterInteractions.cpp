// What a character offers the entities that would interact with it, and the
// stance its interaction partners give it.
#include "base/Object/EList.h"
#include "game/Characters/Character.h"
#include "game/Entity/AttachTracker.h"

namespace {

constexpr int32_t kAnyColour = 254;
constexpr uint32_t kStatePlayerCharacter = 0x80;
constexpr uint32_t kStateOffersGrab = 0x200;

}  // namespace

// Death is not tested here, so a corpse can pass and ListInteractionsFor goes on to decide what it
// offers.
bool TCharacterE::IsInteractable() {
  if (freezeCount > 0 || (flags & kFlagPaused) || !IsEntityActive()) return false;
  TCBehavior* running = behaviorManager.GetRunning();
  if (running && running->IsKindOf(TSubduedB::kClassId) && static_cast<TSubduedB*>(running)->subdueWord != 0)
    return false;
  return true;
}

// Returns -1 when the request is refused and 0 when it was answered, even if nothing was added.
// Codes are appended and the list is not cleared first.
int32_t TCharacterE::ListInteractionsFor(TLocalEntity* actor, TEIntList* list) {
  if (!list) return -1;
  if (actor) {
    int32_t group = 0;
    const bool hasGroup = actor->GetLockoutSideGroup(&group);
    if (!IsLockoutGroupAllowed(hasGroup ? &group : nullptr, this)) return -1;
  }
  if (!IsInteractable()) return -1;
  if (IsDead()) {
    // A corpse that cannot be used now still answers 0, with no code added.
    if ((stateFlags & kStatePlayerCharacter) || !IsUsableCorpse() || snapState != 0 || resurrectClaimCount > 0)
      return 0;
    // Under rule 0 the asker must be a character in a group with this character's group id. Under
    // other rules it must have exactly the same class id and a relation of 0 or 1.
    if (GetResurrectOfferRule() == 0) {
      TCharacterE* asking = actor && actor->IsCharacter() ? static_cast<TCharacterE*>(actor) : nullptr;
      TGroupE* group = asking ? asking->GetGroup() : nullptr;
      if (group && group->groupId == groupId) list->Add(28);
    } else if (actor && actor->GetClassId() == GetClassId()) {
      const uint8_t relation = GetHostility(actor);
      if (relation == 0 || relation == 1) list->Add(28);
    }
    return 0;
  }
  if (GetHostility(actor) != 2) {
    list->Add(9);
    return 0;
  }
  // This offer stands alone: the early return keeps 4 and 24 out of the list.
  if (stateFlags & kStateOffersGrab) {
    list->Add(41);
    return 0;
  }
  list->Add(4);
  TEObject* tracker = GetAttachTrackerParent();
  // 24 joins 4 rather than replacing it, and only while an attach point is free for this actor.
  if (tracker && tracker->IsKindOf(TAttachTrackerParentE::kClassId) &&
      static_cast<TAttachTrackerParentE*>(tracker)->HasFreeAttachPoint(actor, kAnyColour, nullptr))
    list->Add(24);
  return 0;
}

// Relation 2 outranks 1 whatever the partner order, so the loop can stop at the first 2. Without a
// qualifying partner the stance falls back to 0.
void TCharacterE::UpdateEnemySpotted() {
  int32_t result = 0;
  for (const TCInteractionManager::Partner& partner : interactionManager.partners) {
    TEObject* entity = partner.entity.Get();
    if (!entity || !entity->IsKindOf(TCharacterE::kClassId)) continue;
    auto* other = static_cast<TCharacterE*>(entity);
    const uint8_t relation = GetHostility(other);
    if (relation == 2) {
      result = 2;
      break;
    }
    if (relation == 1 && (other->stateFlags & kStatePlayerCharacter) && other->groupId != groupId) result = 1;
  }
  // SetStance ignores an unchanged value, so calling this repeatedly fires no repeated script
  // events.
  SetStance(result);
}
