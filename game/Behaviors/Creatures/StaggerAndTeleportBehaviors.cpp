/*
 * Implements a stop, a confused stagger and a teleport as behaviours that need no resource. The
 * stop and the teleport have nothing left to do after Start, while the stagger keeps itself going:
 * the end event of each walk starts the next one through HandleEvent. RequestCharacterTeleport is
 * the outside entry to the teleport; it fills in the node and transform before queueing, because
 * Start reads both.
 */
#include "game/Behaviors/Creatures/StaggerAndTeleportBehaviors.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Items/Item.h"
#include "game/Items/Weapons.h"

namespace staggerteleport {

constexpr uint32_t kPlayerClassId = 0x46001f;  // TPlayerE
constexpr int32_t kTeleportViewCommand = 8204;
constexpr float kTwoPi = 6.28318530718f;

}  // namespace staggerteleport


// ---------------------------------------------------------------------------
// Stop.

int32_t TStopB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  phase = kPhaseFailed;
  return 0;
}

void TStopB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  flags |= kFlagFinished;
}

// ---------------------------------------------------------------------------
// Confused.

int32_t TConfusedB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  Stagger();
  return 0;
}

// Finishes at once, without waiting for the walk in progress to end.
void TConfusedB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  flags |= kFlagFinished;
}

int32_t TConfusedB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Events of other actions are ignored, so a single chain of walks runs at a time.
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded) Stagger();
  return event.kind;
}

void TConfusedB::Stagger() {
  actionId = -1;
  if (!character) return;
  const float angle = RandomUnit() * staggerteleport::kTwoPi;
  // A draw close to 1 can round up to the full turn, which is the same direction as 0. A draw of
  // 0.25 gives about 1.57, a walk along +z; y stays 0, so the direction is always horizontal.
  const float angleInRange = angle < staggerteleport::kTwoPi ? angle : 0.0f;
  TCDirectionMoveDescription walk;
  walk.moveKind = kStaggerMoveKind;
  walk.direction = {std::cos(angleInRange), 0.0f, std::sin(angleInRange)};
  walk.distance = RandomRangeFloat(minDistance, maxDistance);
  walk.pointAllowed = 0;
  actionId = character->StartDirectionMove(walk);
  if (actionId < 0) actionId = character->PlayStateAnimation(kStaggerAnimation, false);
  // Folds every negative result into -1, the one value HandleEvent tests for no action.
  if (actionId < 0) actionId = -1;
}

// ---------------------------------------------------------------------------
// Teleport.

int32_t TTeleportB::Start(TCharacterE* owner) {
  const int32_t started = TCBehavior::Start(owner);
  if (started < 0 || !character) return started;
  // Set only after a successful start with a character, so stopping a teleport that never took
  // place raises no end event.
  endPending = 1;
  StopMoving(character, true);
  character->SetNode(node);
  character->SetWorldTransform(transform, true);
  character->motionReset = 1;
  for (int32_t i = 0; i < character->items.GetEntityCount(); ++i) {
    TKZEntity* entity = character->items.GetEntity(i);
    if (!entity || !entity->IsKindOf(TWeaponIE::kClassId)) continue;
    auto* weapon = static_cast<TWeaponIE*>(entity);
    // Only equipped weapons are moved along to the new node and transform; other items are left as
    // they are.
    if (weapon->state != kItemEquipped) continue;
    weapon->SetNode(node);
    weapon->SetWorldTransform(transform, true);
  }
  // For a controlled character whose group is a player, the player's view is told as well; the
  // command carries no data.
  if (character->stateFlags & TCharacterE::kStateControlled) {
    TKZEntity* group = character->GetGroup();
    if (group && group->IsKindOf(staggerteleport::kPlayerClassId)) group->SendImageCommand(staggerteleport::kTeleportViewCommand, nullptr, 0);
  }
  return started;
}

void TTeleportB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  // Start has already done the whole move, so the first update ends the behaviour.
  flags |= kFlagFinished;
}

void TTeleportB::Stop() {
  // Once per start: a stop reached again from the event's script is quiet.
  if (endPending && character) {
    // The event goes out before the base Stop, while the behaviour still holds its character.
    endPending = 0;
    character->FireScriptEvent(kTeleportEndedEvent, nullptr);
  }
  TCBehavior::Stop();
}

int32_t RequestCharacterTeleport(TCharacterE* character, TKZEntity* destination) {
  // The destination has to be a TKZLocalEntity, since its node and world transform are read below.
  if (!character || !destination || !destination->IsKindOf(TKZLocalEntity::kClassId)) return -1;
  auto* at = static_cast<TKZLocalEntity*>(destination);
  TERef made;
  TECreateObject<TTeleportB>(made);
  auto* teleport = made.As<TTeleportB>();
  if (!teleport) return -1;
  // Place and transform are taken at request time; a destination that moves while the teleport is
  // queued is not followed.
  teleport->node = at->GetNode();
  teleport->transform = at->GetWorldTransform();
  if (!teleport->CanRunOn(character)) return -1;
  TCBehaviorQueueRequest request;
  request.priority = TTeleportB::kScriptPriority;
  request.timeToLive = -1;
  // Any non-negative queue result is reported as 0.
  return character->behaviorManager.QueueBehaviorWithPriority(teleport, request) < 0 ? -1 : 0;
}
