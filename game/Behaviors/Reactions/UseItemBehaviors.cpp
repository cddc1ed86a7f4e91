/*
 * Takes a character to an item, picks it up and uses it, as a state machine held in useState. The
 * target base does the walking; once the item is within pickupReach, Update or a completed move
 * hands over to ApproachItem. From then on each step stores its action's id in moveActionId, and
 * that action's success event starts the next: turn, pick up, use. The drink and eat classes
 * supply just the item class and the final action. A step that cannot start goes to EndUse.
 */
#include "game/Behaviors/Reactions/UseItemBehaviors.h"

#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Items/Item.h"
#include "game/Items/Usables.h"

namespace {

constexpr uint32_t kPickupAction = 0x464422;  // TCPickupAR
constexpr uint32_t kDrinkAction = 0x464454;   // TCDrinkAR
constexpr uint32_t kEatAction = 0x46446a;     // TCEatAR
constexpr int32_t kWeaponSlot = 1;

// The variant travels in the query's direction field; callers without variants pass 0.
TCActionR* FindAction(TCharacterE* character, const TCActionSelection* selection, uint32_t classId,
                      int32_t variant) {
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = classId;
  query.direction = variant;
  return character->FindActionResource(selection, query);
}

}  // namespace

void TDrinkBeerBR::CreateBehavior(TERef& out) { TECreateObject<TDrinkBeerB>(out); }
void TEatFoodBR::CreateBehavior(TERef& out) { TECreateObject<TEatFoodB>(out); }

TKZEntity* TUseItemB::GetItem() const { return currentTarget.entity.As<TKZEntity>(); }

// False also for a missing target or one that is not an item, so callers must test for those
// themselves.
bool TUseItemB::ItemTaken() const {
  const TKZEntity* entity = GetItem();
  return entity && entity->IsKindOf(TItemE::kClassId) && static_cast<const TItemE*>(entity)->carrier != nullptr;
}

bool TUseItemB::IsValidTarget(TKZEntity* entity) {
  return entity && entity->IsKindOf(GetTargetClassId());
}

int32_t TUseItemB::Start(TCharacterE* owner) {
  const int32_t started = TTargetB::Start(owner);
  // A refused start returns before useState changes, so Update stays inactive.
  if (started < 0) return started;
  useState = kUseWalking;
  phase = 2;
  pickupAction = FindAction(character, GetActionSelection(), kPickupAction, TCharacterE::PickupVariantOf(GetItem()));
  // The pickup actions carry no range of their own: the touch range.
  pickupReach = character->GetTouchRange();
  return started;
}

int32_t TUseItemB::MoveToTarget(const TMoveTarget& target, TMovementController* controller) {
  auto* item = dynamic_cast<TKZLocalEntity*>(target.entity.As<TKZEntity>());
  if (!controller || !item) return -1;
  const TKZNode node = item->GetNode();
  // pickupReach is 0 until Start has set it and again after Stop; a move asked for then uses the
  // touch range.
  const float reach = pickupReach > 0.0f ? pickupReach : character->GetTouchRange();
  return SetMovementDestinationByPosition(controller, item->GetWorldTransform().position, reach,
                                          node.layer == -1 ? nullptr : &node);
}

void TUseItemB::Stop() {
  TTargetB::Stop();
  pickupReach = 0.0f;
  useState = kUseIdle;
  pickupAction = nullptr;
}

// A completed use and a failed step both end here, so kPhaseFailed alone does not show that the
// use failed.
void TUseItemB::EndUse() {
  phase = kPhaseFailed;
  RequestStop(nullptr);
}

void TUseItemB::Update(int64_t now, int64_t elapsed) {
  if (useState != kUseWalking) return;
  TTargetB::Update(now, elapsed);
  // The base update may have ended the walk or moved the state on, so both are tested again before
  // the distance.
  if (useState != kUseWalking || (flags & kFlagFinished) || !character) return;
  auto* item = dynamic_cast<TKZLocalEntity*>(GetItem());
  if (!item) return;
  const TEVector3 a = character->GetWorldTransform().position, b = item->GetWorldTransform().position;
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  // Squares are compared, sparing the root: with a reach of 1.5, offsets (1, 1, 0) give 2 <= 2.25
  // and the approach begins, while (1, 1, 1) give 3 and the walk goes on. The negated test also
  // rejects a NaN distance.
  if (!(dx * dx + dy * dy + dz * dz <= pickupReach * pickupReach)) return;
  ApproachItem();
}

void TUseItemB::ApproachItem() {
  if (!character->IsMovementIdle()) {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
  // Forgets the walk's id, so its late events cannot pass for the turn's or the pickup's.
  moveActionId = -1;
  auto* item = dynamic_cast<TKZLocalEntity*>(GetItem());
  if (!item || !item->IsKindOf(TItemE::kClassId) || ItemTaken()) {
    useState = kUseNothingToDo;
    EndUse();
    return;
  }
  const TEVector3 a = character->GetWorldTransform().position, b = item->GetWorldTransform().position;
  TEVector3 d = {b.x - a.x, b.y - a.y, b.z - a.z};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // At zero distance there is no direction to divide out, and the pickup follows without a turn.
  // Otherwise (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
  if (length > 0.0f && std::isfinite(length)) {
    TCStrikeTurnRequest turn;
    InitStrikeTurnRequest(&turn);
    turn.direction = {d.x / length, d.y / length, d.z / length};
    turn.speedFactor = 1.0f;
    const int32_t id = character->QueueTurnAction(turn);
    if (id >= 0) {
      moveActionId = id;
      useState = kUseTurning;
      return;
    }
  }
  PickUpItem();
}

void TUseItemB::PickUpItem() {
  // Tested again because the item can be taken or vanish while the character turns.
  if (ItemTaken() || !GetItem()) {
    useState = kUseNothingToDo;
    EndUse();
    return;
  }
  TCLocation item;
  item.entity = GetItem();
  const int32_t id = character->StartPickup(pickupAction, GetActionSelection(), item, 0);
  moveActionId = id;
  if (id < 0) {
    EndUse();
    return;
  }
  useState = kUsePickingUp;
}

void TUseItemB::OnMoveCompleted(const TCBehaviorEvent* event) {
  // Without an event there is no action id to match, so the call counts just as arrival, and only
  // while walking.
  if (!event) {
    if (useState == kUseWalking) ApproachItem();
    return;
  }
  switch (useState) {
    case kUseWalking:
      ApproachItem();
      break;
    case kUseTurning:
      PickUpItem();
      break;
    case kUsePickingUp:
      UseHeldItem();
      break;
    case kUseUsing:
      // Drops the item only if it is still the one in the weapon slot.
      if (TKZEntity* item = GetItem(); item && character->GetEquippedItem(kWeaponSlot) == item)
        character->DropItem(item->id);
      EndUse();
      break;
    default:
      break;
  }
}

void TUseItemB::OnMoveFailed(const TCBehaviorEvent* event) {
  // A failed walk is left to the base; a failure in a later step ends the behaviour.
  if (useState == kUseWalking) {
    TTargetB::OnMoveFailed(event);
    return;
  }
  if (!event) return;
  if (useState == kUseUsing) {
    if (TKZEntity* item = GetItem(); item && character->GetEquippedItem(kWeaponSlot) == item)
      character->DropItem(item->id);
  }
  EndUse();
}

// Returns the event's kind whether or not it was acted on. If the turn got id 12, an event for
// action 9 is ignored until the state changes.
int32_t TUseItemB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Other actions' events count only while walking.
  if (useState != kUseWalking && event.actionId != moveActionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionSucceeded) OnMoveCompleted(&event);
  if (event.kind == TCBehaviorEvent::kActionFailed) OnMoveFailed(&event);
  return event.kind;
}

uint32_t TDrinkBeerB::GetTargetClassId() { return TBeerIE::kClassId; }
uint32_t TEatFoodB::GetTargetClassId() { return TFoodIE::kClassId; }

void TDrinkBeerB::UseHeldItem() {
  // Only the resource's own selection offers the drink.
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = kDrinkAction;
  const TCActionSelection* selection = GetActionSelection();
  TCActionR* drink = selection ? TCActionSelection::BuildChanceList(selection, query) : nullptr;
  moveActionId = drink ? character->StartActionFromResource(drink) : -1;
  if (moveActionId < 0) {
    EndUse();
    return;
  }
  useState = kUseUsing;
}

void TEatFoodB::UseHeldItem() {
  // The null selection keeps the resource's own selection out of this lookup, unlike the drink's.
  TCActionR* eat = FindAction(character, nullptr, kEatAction, 0);
  moveActionId = eat ? character->StartActionFromResource(eat) : -1;
  if (moveActionId < 0) {
    EndUse();
    return;
  }
  useState = kUseUsing;
}
