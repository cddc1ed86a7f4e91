/*
 * Stores the jump's settings and runs one leap per start. CanStart searches for a landing spot and
 * keeps it in landing; Start builds the leap request from that stored spot without searching
 * again, so it relies on a successful CanStart before it. After that the action sets the pace:
 * HandleEvent marks the behaviour finished when the event with the stored action id reports
 * success or failure. Stop forgets both the id and the spot, so another run needs a new search.
 */
#include "game/Behaviors/Charges/JumpBehavior.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Charges/AttackMoveBehavior.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/MoveRequests.h"

void TJumpBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeEmbedded(&targeting, this, 70);
  stream->SerializeByteDefault(showHorizontalAnticipation, 1, 71);
  stream->SerializeByteDefault(showVerticalAnticipation, 1, 72);
}

void TJumpBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Jump Targeting", "How the jump target should be computed.", &targeting);
  answer.Bool("Show Horizontal Anticipation Animation",
              "Enable/disable the showing of the horizontal anticipation animation (if any). This feature can be "
              "used to create fast 'hopping' entities for example.",
              &showHorizontalAnticipation);
  answer.Bool("Show Vertical Anticipation Animation",
              "Enable/disable the showing of the vertical anticipation animation (if any). This feature can be used "
              "to create fast 'hopping' entities for example.",
              &showVerticalAnticipation);
}

void TJumpBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TCBehaviorResource::ResolveLinks(table, kind);
  ResolveBehaviorPriorities(&targeting.targetPriorities, kind);
}

void TJumpBR::ReleaseLinks() {
  targeting.ReleaseLinks();
  TCBehaviorResource::ReleaseLinks();
}

void TJumpBR::CreateBehavior(TERef& out) { TECreateObject<TJumpB>(out); }

bool TJumpB::ChooseLandingSpot() {
  const TJumpBR* own =
      resource && resource->IsKindOf(TJumpBR::kClassId) ? static_cast<const TJumpBR*>(resource) : nullptr;
  landing.Reset();
  TCJumpTargetingE targeting;
  // The chain stops at the first refusal, so a resource of another class, no character, a non-zero
  // Init, a negative search result and a spot not marked valid all end as "not found".
  const bool found = own && character && targeting.Init(character->GetEntityWorld(), character) == 0 &&
                     targeting.GenerateJumpDestination(own->targeting, &landing) >= 0 && landing.valid;
  // A refused search keeps no spot.
  if (!found) landing.Reset();
  return found;
}

bool TJumpB::CanStart() {
  if (ChooseLandingSpot()) return true;
  delay = kNoSpotDelay;
  return false;
}

int32_t TJumpB::Start(TCharacterE* owner) {
  const int32_t started = TCBehavior::Start(owner);
  if (started < 0) return started;
  if (!character) return -1;
  // An action left from an earlier run is interrupted before its id is dropped, because
  // HandleEvent can match it only by that id.
  if (actionId != -1) character->QueueInterruptAction();
  actionId = -1;
  const TJumpBR* own =
      resource && resource->IsKindOf(TJumpBR::kClassId) ? static_cast<const TJumpBR*>(resource) : nullptr;
  TCMoveRequest request;
  FillLeapRequest(&request, landing, character->GetWorldTransform().position,
                  own ? own->showHorizontalAnticipation : 1, own ? own->showVerticalAnticipation : 1);
  // Without a valid spot no action is requested. Any negative id is folded into -1, the one value
  // that means "no action" here, and Start then reports failure.
  const int32_t id = landing.valid ? character->StartJumpAction(request, nullptr) : -1;
  actionId = id < 0 ? -1 : id;
  return actionId == -1 ? -1 : 0;
}

void TJumpB::Stop() {
  TCBehavior::Stop();
  actionId = -1;
  landing.Reset();
}

int32_t TJumpB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  if ((event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded) &&
      actionId != -1 && event.actionId == actionId) {
    // Clearing the id below makes a repeated event for the same action fall through and return 0.
    flags |= kFlagFinished;
    actionId = -1;
    return event.kind;
  }
  return 0;
}
