/*
 * Steers one minion by way of the behaviour it forces onto it. AddMinion hands that behaviour the
 * target and the focus and keeps a reference to it, which the other methods reach through
 * GetBehavior. Focus is held in both the task and the behaviour, so each change is written to
 * both.
 */
#include "game/Player/MoveCharacterTask.h"

#include "game/Behaviors/Tasks/MoveCharacterTaskBehavior.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Player/Player.h"
#include "game/Settings/System/ControlSettings.h"

TMoveCharacterPB* TMoveCharacterPT::GetBehavior() const {
  TEObject* own = behavior.Get();
  return own && own->IsKindOf(TMoveCharacterPB::kClassId) ? static_cast<TMoveCharacterPB*>(own) : nullptr;
}

int32_t TMoveCharacterPT::AddMinion(TMinionE* minion) {
  if (!minion) return -1;
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  // Let go first, so that if no new behaviour is made the task does not keep pointing at an
  // earlier one.
  behavior = nullptr;
  if (TCBehavior* made = ForceNewBehavior(minion, TMoveCharacterPB::kClassId);
      made && made->IsKindOf(TMoveCharacterPB::kClassId)) {
    auto* own = static_cast<TMoveCharacterPB*>(made);
    AssignMoveTarget(&own->target, target);
    own->focused = focused;
    behavior = own;
  }
  return 0;
}

void TMoveCharacterPT::RemoveMinion(TMinionE* minion) {
  if (!minion) return;
  // Keeps the minion alive past the base removal, as its forced list is still read below.
  TERef keep(minion);
  TPlayerTask::RemoveMinion(minion);
  behavior = nullptr;
  if (minion->behaviorManager.forced.GetCount() > 0) minion->behaviorManager.ClearForced();
}

void TMoveCharacterPT::SetFocused() {
  focused = 1;
  if (TMoveCharacterPB* own = GetBehavior(); own && GetMinion(0)) own->focused = 1;
}

void TMoveCharacterPT::ClearFocused() {
  focused = 0;
  if (TMoveCharacterPB* own = GetBehavior(); own && GetMinion(0)) own->focused = 0;
}

bool TMoveCharacterPT::IsSteerable() {
  TMoveCharacterPB* own = GetBehavior();
  return GetMinion(0) && own && focused && own->state == TMoveCharacterPB::kCarrying;
}

void TMoveCharacterPT::Steer(const TEVector3& direction, const TEVector3& stick, float strength, bool* handled) {
  (void)stick;
  TMinionE* minion = GetMinion(0);
  if (!minion || minion->IsDead()) return;
  auto* running = minion->behaviorManager.running.As<TCBehavior>();
  // Tests what the minion is running now, not the task's own reference: a forced behaviour need
  // not be the running one.
  if (!running || !running->IsKindOf(TMoveCharacterPB::kClassId)) return;
  if (direction.x != 0.0f || direction.z != 0.0f) {
    TPlayerE* player = GetPlayer();
    const TControlRS* settings = player ? player->control.controlSettings : nullptr;
    const float walkLimit = settings ? settings->stickTurnZone + settings->stickWalkZone : kDefaultWalkLimit;
    // The limit itself still walks: with the default of 0.8, a strength of 0.8 walks and 0.9 runs.
    const bool walk = strength <= walkLimit;
    const TCharacterR* own = minion->GetCharacterResource();
    TCDirectionMoveDescription description;
    description.direction = {direction.x, 0.0f, direction.z};
    description.moveKind = walk ? 1 : 2;
    // Without a resource the description keeps its initial speed.
    if (own) description.speed = walk ? own->walkSpeed : own->runSpeed;
    minion->StartDirectionMove(description);
  } else if (!minion->IsMovementIdle()) {
    // A centred stick interrupts only a minion that is moving.
    minion->QueueInterruptAction();
  }
  // The early returns above leave the flag untouched, so input counts as handled only when the
  // minion could take it.
  if (handled) *handled = true;
}

void RegisterMoveCharacterTaskClasses() {
  RegisterObjectClass<TMoveCharacterPT>();
  RegisterMoveCharacterBehaviorClasses();
}
