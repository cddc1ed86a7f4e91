/*
 * Walks a minion to a target entity and either triggers it there or, under the player's focus,
 * picks it up, carries it and walks back. HandleEvent moves the state on when the action in
 * actionId ends, and retries a failed step at once. Update reacts to focus, task changes and
 * death, and ends the behaviour when it finds a failed or done state. actionId and state describe
 * the same step and have to be changed together.
 */
#include "game/Behaviors/Tasks/MoveCharacterTaskBehavior.h"

#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Items/Explosives.h"
#include "game/Items/Item.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr float kWalkRadius = 1.5f;

// Only characters can count as dead here; any other entity is gone only when it is null or
// inactive.
bool IsGoneOrDead(TKZEntity* entity) {
  if (!entity || !entity->IsActive()) return true;
  if (entity->IsKindOf(TCharacterE::kClassId)) return static_cast<TCharacterE*>(entity)->IsDead();
  return false;
}

}  // namespace

TKZEntity* TMoveCharacterPB::Target() const { return target.entity.As<TKZEntity>(); }

void TMoveCharacterPB::Walk() {
  actionId = -1;
  // Failure is assumed first, so each early return leaves kWalkFailed, and only a started move
  // action overwrites it.
  state = kWalkFailed;
  TKZEntity* entity = Target();
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!entity || !world || !entity->IsKindOf(TKZLocalEntity::kClassId)) return;
  const TEVector3 at = static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  search.moveKind = kMoveMode;
  TKZMoveTargetQuery query;
  query.point = at;
  query.outerRadius = kWalkRadius;
  if (world->GetNodeManagerObject().CollectMoveTargets(query, &search.targets) < 0 || search.targets.GetCount() == 0)
    return;
  search.lookAt = at;
  const int32_t id = character->StartMoveAction(search);
  if (id < 0) return;
  actionId = id;
  state = kWalking;
}

void TMoveCharacterPB::Turn() {
  TKZEntity* entity = Target();
  auto* item = entity && entity->IsKindOf(TItemE::kClassId) ? static_cast<TItemE*>(entity) : nullptr;
  if (!item || item->carrier) {
    state = kTurnFailed;
    return;
  }
  const TEVector3 here = character->GetWorldTransform().position;
  const TEVector3 there = item->GetWorldTransform().position;
  TEVector3 direction = {there.x - here.x, there.y - here.y, there.z - here.z};
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  // An offset of (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8), squared length 1. With the item
  // at the minion's own position the vector stays zero and fails the test below, so the pick-up
  // starts without a turn.
  if (length > 0.0f) direction = {direction.x / length, direction.y / length, direction.z / length};
  const float squared = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
  if (std::fabs(squared - 1.0f) <= 0.001f) {
    TCStrikeTurnRequest request;
    InitStrikeTurnRequest(&request);
    request.direction = direction;
    request.speedFactor = 1.0f;
    const int32_t id = character->QueueTurnAction(request);
    if (id >= 0) {
      actionId = id;
      state = kTurning;
      return;
    }
  }
  PickUp();
}

void TMoveCharacterPB::PickUp() {
  TKZEntity* entity = Target();
  auto* item = entity && entity->IsKindOf(TItemE::kClassId) ? static_cast<TItemE*>(entity) : nullptr;
  // Retry does not handle kNothingToPickUp, so an item that is no longer placed ends the behaviour
  // at the next Update.
  if (!item || item->state != kItemPlaced) {
    state = kNothingToPickUp;
    return;
  }
  TCLocation location;
  location.entity = item;
  const int32_t id = character->StartPickup(nullptr, GetActionSelection(), location, 0);
  actionId = id < 0 ? -1 : id;
  state = id < 0 ? kPickUpFailed : kPickingUp;
}

// Runs on an unfocused arrival and after a completed pick-up; an entity that has gone by then is
// skipped.
void TMoveCharacterPB::Trigger() {
  TKZEntity* entity = Target();
  if (!entity) return;
  if (entity->IsKindOf(TExplosiveIE::kClassId)) {
    auto* bomb = static_cast<TExplosiveIE*>(entity);
    if (!bomb->lit) LightFuse(bomb, TFuseLighting::kDirect, character);
    OnCarried(bomb, character);
    return;
  }
  entity->RaiseEvent(character);
}

void TMoveCharacterPB::ClearCarrySlot() {
  if (character && character->items.GetEquipped(TCItems::kSlotCarried))
    character->items.SetEquipSlot(TCItems::kSlotCarried, -1, true);
}

void TMoveCharacterPB::DropAndReturn() {
  bool burning = false;
  if (TKZEntity* carried = character->items.GetEquipped(TCItems::kSlotCarried)) {
    // Read before the drop, as it decides the mode of the walk back; the reference below holds the
    // item through DropItem.
    burning = carried->IsKindOf(TExplosiveIE::kClassId) && static_cast<TExplosiveIE*>(carried)->lit;
    TERef keep(carried);
    character->DropItem(carried->id);
  }
  if (character->IsDead()) return;
  returnMode = burning ? kBurningReturnMode : kMoveMode;
  const int32_t id = MoveToAvatar(returnMode);
  actionId = id < 0 ? -1 : id;
  state = id < 0 ? kReturnFailed : kReturning;
}

void TMoveCharacterPB::PlayCarryAnimation() {
  const int32_t id = character->PlayAnimationAction(kCarryAnimation, GetActionSelection());
  actionId = id < 0 ? -1 : id;
}

int32_t TMoveCharacterPB::Start(TCharacterE* owner) {
  TPlayerTaskB::Start(owner);
  retries = 0;
  Walk();
  // Only this one bit is saved and cleared, and Stop puts just that bit back: 0x105 becomes 0x005,
  // and if it has turned into 0x007 meanwhile, Stop leaves 0x107.
  savedFlag = character->stateFlags & kSavedStateFlag;
  character->stateFlags &= ~kSavedStateFlag;
  release = 1;
  return 0;
}

void TMoveCharacterPB::Stop() {
  TPlayerTaskB::Stop();
  if (character) character->stateFlags = (character->stateFlags & ~kSavedStateFlag) | savedFlag;
  actionId = -1;
}

void TMoveCharacterPB::Retry() {
  // The counter is shared by all steps and starts again at 0 only in Start. Values 0, 1 and 2
  // pass, so a run gets up to three retries, and a fourth failure is left for Update to end.
  if (retries > kMaxRetries) return;
  ++retries;
  if (state == kWalkFailed || state == kTurnFailed)
    Walk();
  else if (state == kPickUpFailed)
    PickUp();
  else if (state == kReturnFailed) {
    const int32_t id = MoveToAvatar(kMoveMode);
    actionId = id < 0 ? -1 : id;
    if (id >= 0) state = kReturning;
  }
}

void TMoveCharacterPB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character) return;
  TMinionE* minion = KindCast<TMinionE>(character);
  const int32_t current = minion ? minion->GetPlayerTaskId() : -1;
  // The behaviour stops itself once the minion's current task is no longer its own; a character
  // that is not a minion reads as -1 and stops too.
  if ((taskId == -1 || current != taskId) && !(flags & kFlagStopRequested)) NoteStopRequest();
  if (flags & kFlagFinished) return;
  if (character->IsDead() || IsGoneOrDead(Target())) {
    ClearCarrySlot();
    if (!(flags & kFlagStopRequested)) NoteStopRequest();
  }
  if (flags & kFlagStopRequested) {
    // Once: the drop and the walk back, then done.
    if (!character->IsDead()) DropAndReturn();
    // The walk back is only started: the finished flag is set in the same call, so its end is not
    // waited for.
    flags |= kFlagFinished;
    return;
  }
  if (state == kWaiting && focused)
    Turn();
  else if (state == kCarrying && !focused)
    DropAndReturn();
  // A step that fails to start inside this call, such as Turn, is ended right here without a
  // retry; retries come only from HandleEvent.
  switch (state) {
    case kWalkFailed:
    case kTurnFailed:
    case kPickUpFailed:
    case kReturnFailed:
    case kNothingToPickUp:
    case kDone:
      ClearCarrySlot();
      flags |= kFlagFinished;
      break;
    default:
      break;
  }
}

int32_t TMoveCharacterPB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    if (!(flags & kFlagStopRequested)) NoteStopRequest();
    return event.kind;
  }
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    // Cleared before the switch, because a step started there stores its own new id.
    actionId = -1;
    switch (state) {
      case kWalking:
        if (focused) {
          state = kWaiting;
        } else {
          Trigger();
          state = kDone;
        }
        break;
      case kTurning: PickUp(); break;
      case kPickingUp:
        Trigger();
        state = kCarrying;
        PlayCarryAnimation();
        break;
      case kCarrying:
        if (character->IsMovementIdle()) PlayCarryAnimation();
        break;
      case kReturning: state = kDone; break;
      default: break;
    }
  } else if (event.kind == TCBehaviorEvent::kActionFailed) {
    actionId = -1;
    switch (state) {
      case kWalking: state = kWalkFailed; break;
      case kTurning: state = kTurnFailed; break;
      case kPickingUp: state = kPickUpFailed; break;
      case kReturning: state = kReturnFailed; break;
      case kCarrying: PlayCarryAnimation(); break;
      default: break;
    }
    // Has to happen here: left in a failed state, the behaviour would be finished by the next
    // Update.
    if (state == kWalkFailed || state == kTurnFailed || state == kPickUpFailed || state == kReturnFailed) Retry();
  }
  return event.kind;
}

void RegisterMoveCharacterBehaviorClasses() { RegisterObjectClass<TMoveCharacterPB>(); }
