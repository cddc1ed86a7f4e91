/*
 * Sends a character to the nearest item lying on the ground among its interaction partners and has
 * it pick the item up. CanStart chooses the item, Start gives it to the movement controller as
 * destination, Update polls the movement and calls PickUp on arrival, and HandleEvent ends the
 * behaviour with the pickup action. The chosen item is shared by all these steps and can be taken
 * by others meanwhile, so it is tested again along the way. An actionId of -1 means the pickup has
 * not begun.
 */
#include "game/Behaviors/Creatures/StealFromGroundBehavior.h"

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Items/Item.h"

void TStealFromGroundBR::CreateBehavior(TERef& out) { TECreateObject<TStealFromGroundB>(out); }

bool TStealFromGroundB::IsApplicable() { return character && !character->GetCarriedItem(); }

bool TStealFromGroundB::LiesOnGround() const {
  const auto* held = item.As<TItemE>();
  return held && (held->flags & TKZEntity::kFlagActive) && held->state == kItemPlaced;
}

bool TStealFromGroundB::CanStart() {
  if (!TestCondition()) {
    // Only a failed condition sets this delay; a search that finds no item leaves it unchanged.
    delay = kFailedStartDelay;
    return false;
  }
  // Past the condition, a false result leaves no item from an earlier search behind.
  item.ReleaseRef();
  if (!character) return false;
  const TEVector3 from = character->GetWorldTransform().position;
  TItemE* best = nullptr;
  float bestDistance = 0.0f;
  for (const auto& partner : character->interactionManager.partners) {
    auto* entity = partner.entity.As<TKZEntity>();
    if (!entity || !entity->IsKindOf(TItemE::kClassId)) continue;
    auto* candidate = static_cast<TItemE*>(entity);
    if (!(candidate->flags & TKZEntity::kFlagActive) || candidate->state != kItemPlaced) continue;
    const TEVector3 at = candidate->GetWorldTransform().position;
    const float dx = at.x - from.x, dy = at.y - from.y, dz = at.z - from.z;
    // Squared distances are enough for comparing: an offset of (3, 0, 4) gives 25 and beats (0, 6,
    // 0) with 36. On a tie the earlier partner stays chosen.
    const float distance = dx * dx + dy * dy + dz * dz;
    if (!best || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  item = best;
  return best != nullptr;
}

int32_t TStealFromGroundB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  // The item may have been taken between CanStart and this call.
  if (!LiesOnGround()) return -1;
  TMovementController* controller = character->GetMovementController();
  if (!controller) return -1;
  InitMovementController(controller);
  if (SetMovementDestinationEntity(controller, item.As<TItemE>()) < 0) return -1;
  SetMovementFlags(controller, 14, 0x70);
  return 0;
}

void TStealFromGroundB::Stop() {
  TCBehavior::Stop();
  // Gives up the reference and the action id, so nothing of this run carries over into another
  // start.
  item.ReleaseRef();
  actionId = -1;
}

void TStealFromGroundB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  flags |= kFlagFinished;
}

void TStealFromGroundB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  // Once the pickup runs, its end event decides, and the movement status no longer matters.
  if (actionId != -1 || !character) return;
  TMovementController* controller = character->movementController.get();
  // A missing controller is given status 1, which falls into the last branch and ends the
  // behaviour. Status 0 keeps waiting and 2 leads to the pickup.
  const int32_t status = controller ? GetMovementStatus(controller) : 1;
  if (status == 0) {
    if (!LiesOnGround()) RequestStop(nullptr);  // taken by someone else on the way
  } else if (status == 2) {
    PickUp();
  } else {
    RequestStop(nullptr);
  }
}

int32_t TStealFromGroundB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Success and failure both end the behaviour; a failed pickup is not tried again.
  if (actionId != -1 && event.actionId == actionId &&
      (event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded))
    RequestStop(nullptr);
  return event.kind;
}

void TStealFromGroundB::PickUp() {
  // Tested once more because the item can change hands between the last update and the arrival.
  if (LiesOnGround()) {
    TCLocation target;
    target.entity = item;
    TCActionQuery query;
    query.classId = kPickupActionClassId;
    const TCActionSelection* selection = GetActionSelection();
    TCActionR* pickup = selection ? TCActionSelection::BuildChanceList(selection, query) : nullptr;
    actionId = character->StartPickup(pickup, selection, target, 0);
  }
  // Reached with a negative id both when the item is gone and when the pickup could not start, so
  // no end event will come and the stop is requested here.
  if (actionId < 0) {
    actionId = -1;
    RequestStop(nullptr);
  }
}
