/*
 * Takes a character off the ground while it hangs at an attach point and puts it back on a
 * walkable node afterwards. Start registers a detach callback with the behaviour itself as its
 * data, so Stop has to remove it before the behaviour goes away. Both Stop and a shake-off lead to
 * PutDown, which acts once per Start.
 */
#include "game/Characters/Combat/ImpaleBehavior.h"

#include "game/Characters/Core/Character.h"
#include "game/Entity/AttachTracker.h"
#include "kz/World/KZWorld.h"

bool TImpaleAttachedB::CanAttach() const {
  if (!character || !character->IsAlive() || (character->stateFlags & TCharacterE::kStateNoAttachPoint)) return false;
  const TCharacterR* kind = character->GetCharacterResource();
  if (!kind || !kind->liftable) return false;
  // A character without a child tracker passes.
  const TAttachTrackerChildE* child = GetChildTracker(character);
  return !child || child->state != 2;
}

void TImpaleAttachedB::Start() {
  if (!character) return;
  character->stateFlags &= ~kStateOnGround;
  if (TAttachTrackerChildE* child = GetChildTracker(character))
    child->SetDetachCallback(attachPoint, &TImpaleAttachedB::OnDetached, this);
  character->LeaveNode();
  putDown = 0;
}

void TImpaleAttachedB::Stop() {
  if (!character) return;
  character->stateFlags |= kStateOnGround;
  if (TAttachTrackerChildE* child = GetChildTracker(character)) child->ClearDetachCallback(attachPoint);
  PutDown();
}

void TImpaleAttachedB::PutDown() {
  if (putDown || !character) return;
  // Set before the search, so a search that finds no node is not repeated when Stop follows a
  // shake-off.
  putDown = 1;
  TKZWorld* world = character->GetEntityWorld();
  if (!world) return;
  TKZNodeSphereQuery query;
  query.point = character->GetWorldTransform().position;
  query.radius = kPutDownRadius;
  query.character = character;
  TKZNode node;
  if (world->GetNodeManagerObject().SearchNearestNode(query, &node) < 0) return;
  character->MoveToNodeDeferred(node);
  character->SnapToNode(false);
}

void TImpaleAttachedB::OnDetached(TAttachTrackerParentE*, TAttachTrackerChildE*, int32_t, const TAttachDetachInfo* info,
                                  void* data) {
  if (!info || info->reason != 1 || !data) return;
  static_cast<TImpaleAttachedB*>(data)->PutDown();
}
