/*
 * Lets a character carry attached things and hang on a parent itself. The parent tracker refreshes
 * the attach point transforms before it reserves a point, and keeps kStateNoAttachPoint in step
 * with what CanTakeAttachment answers. The child tracker turns parent events into the character's
 * attached state and computes where the character must stand to hang on its point. Both sides work
 * on the stateFlags of one character, so a change of kStateAttached has to be followed by
 * RefreshCapacity. BindAttachTrackers prepares both sides for a world, and UnbindAttachTrackers
 * lets them go again.
 */
#include "game/Characters/Core/CharacterAttachTrackers.h"

#include "base/Math/EMatrix.h"
#include "game/Characters/Core/Character.h"
#include "kz/World/KZWorld.h"

// ---------------------------------------------------------------------------
// Parent side

int32_t TCAttachTrackerParentE::ReserveAttachPoint(int32_t type, int32_t strategy, TLocalEntity* child, int32_t key,
                                                   const uint8_t* bypass, const TAttachReserveOptions* options,
                                                   const int32_t* requested) {
  // The cached flag refuses only types the tracker does not accept anyway; an accepted type goes
  // on to the base class even while the flag is set.
  if (character && !AcceptsType(type) && (character->stateFlags & TCharacterE::kStateNoAttachPoint)) return -1;
  // The transforms are renewed before the base call, which would otherwise work with those of the
  // last refresh.
  if (character) character->UpdateAttachedTransforms();
  return TAttachTrackerParentE::ReserveAttachPoint(type, strategy, child, key, bypass, options, requested);
}

void TCAttachTrackerParentE::UpdateAttachPointsAt(int64_t) {
  if (character) character->UpdateAttachedTransforms();
}

// The flag is a cached answer and goes stale whenever something CanTakeAttachment reads changes,
// so whoever changes it calls this again.
bool TCAttachTrackerParentE::RefreshCapacity() {
  if (!character) return false;
  const bool can = character->CanTakeAttachment();
  if (can)
    character->stateFlags &= ~TCharacterE::kStateNoAttachPoint;
  else
    character->stateFlags |= TCharacterE::kStateNoAttachPoint;
  return can;
}

// ---------------------------------------------------------------------------
// Child side

TCAttachTrackerChildE::TCAttachTrackerChildE(TCharacterE* owningCharacter, TCAttachChildState* stateRecord)
    : character(owningCharacter), childState(stateRecord) {
  entity = owningCharacter;
}

void TCAttachTrackerChildE::OnParentEvent(int32_t event, TLocalEntity* parentEntity, int32_t key, int32_t index,
                                          TAttachPoint* point, const TAttachDetachInfo* info) {
  TAttachTrackerChildE::OnParentEvent(event, parentEntity, key, index, point, info);
  // A detached child goes back to the values of a fresh binding: no weight, index -1 and state 1.
  if (event == TAttachTrackerParentE::kEventDetached && childState) {
    childState->weight = 0.0f;
    childState->index = -1;
    childState->state = 1;
  }
  // The test relies on the numeric order of the event constants: everything from reserved up to
  // and including detached passes.
  if (!character || event < TAttachTrackerParentE::kEventReserved || event > TAttachTrackerParentE::kEventDetached)
    return;
  // The parent the character hangs on while attached: the update remembers
  // its position, strikes and grasps leave the character to it.
  if (event == TAttachTrackerParentE::kEventAttached)
    character->parentCharacter =
        parentEntity && parentEntity->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(parentEntity) : nullptr;
  // SetSuspendState also remembers the parent's position, so parentCharacter is set before this
  // call on attaching and cleared only after it on detaching.
  character->SetSuspendState(event);
  if (event == TAttachTrackerParentE::kEventDetached) character->parentCharacter = nullptr;
}

bool TCAttachTrackerChildE::ComputeAttachedPose(const TCAttachPoseRequest& request, TEVector3* position,
                                                TEQuaternion* rotation) {
  *position = {0.0f, 0.0f, 0.0f};
  *rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  // Both outputs already hold the zero position and identity rotation here, so a refusal leaves
  // defined values behind.
  if (!character || request.mode < 1 || request.mode > 3) return false;
  // A point given in the request wins; otherwise the point of the current attachment is looked up
  // by its key.
  const TAttachPoint* point = request.point ? request.point : GetAttachPoint(attachedKey);
  if (!point) return false;
  if (request.mode == 1) {
    *position = point->position;
    *rotation = point->rotation;
    return true;
  }
  // Modes 2 and 3 read the bone of the slot; a model without that bone
  // gives no pose rather than a transform built from nothing.
  const float scale = character->GetScale();
  TEMatrix4x4 bone;
  // Mode 2 inverts the whole bone matrix and needs the scale inside it. Mode 3 takes the unscaled
  // bone and applies the scale to the offset below.
  const float boneScale = request.mode == 2 ? scale : 1.0f;
  if (character->mixer.CopyBoneMatrixScaled(request.boneSlot, boneScale, &bone, true) < 0) return false;
  // The character is placed so that its bone lands on the point, which is the inverse bone
  // transform combined with the point's. Without rotations, a point at (10, 0, 0) and a bone at
  // (0, 2, 0) put the character at (10, -2, 0).
  if (request.mode == 2) {
    TEMatrix4x4 inverse;
    MatrixInverseRigid(bone, &inverse);
    TEMatrix4x4 pointMatrix;
    MatrixFromQuaternionTranslation(point->rotation, point->position, &pointMatrix);
    TEMatrix4x4 placed;
    MatrixMultiply(inverse, pointMatrix, &placed);
    *position = {placed.m[3][0], placed.m[3][1], placed.m[3][2]};
    QuaternionFromMatrix(rotation, placed);
    if (request.angle != 0.0f) QuaternionRotateY(rotation, request.angle);
    return true;
  }
  // Mode 3 takes its rotation from the reference entity, or from the character itself, and uses
  // only the position of the point and the bone.
  TLocalEntity* reference = request.reference ? request.reference : character;
  *rotation = reference->GetWorldTransform().rotation;
  // The angle goes in before the offset is turned, so the bone still meets the point. Bone (0,
  // 1.5, 0) at scale 2 gives the offset (0, -3, 0); with a turn about Y only, a point at (4, 5, 0)
  // puts the character at (4, 2, 0).
  if (request.angle != 0.0f) QuaternionRotateY(rotation, request.angle);
  const TEVector3 offset = {bone.m[3][0] * -scale, bone.m[3][1] * -scale, bone.m[3][2] * -scale};
  TEVector3 turned;
  QuaternionRotateVector(*rotation, offset, &turned);
  *position = {point->position.x + turned.x, point->position.y + turned.y, point->position.z + turned.z};
  return true;
}

bool TCAttachTrackerChildE::UpdateAttachedPose(const TCAttachPoseRequest& request) {
  TKZTransform transform;
  // A refused pose leaves the character where it is, since the transform is applied only after
  // success.
  if (!ComputeAttachedPose(request, &transform.position, &transform.rotation)) return false;
  character->SetWorldTransform(transform, true);
  return true;
}

// ---------------------------------------------------------------------------
// The character's side

bool TCharacterE::CanTakeAttachment() {
  TCharacterR* own = GetCharacterResource();
  if (!own || !own->GetAttachTrackerResource()) return false;
  // A character that hangs on a parent itself takes no attachment, and neither does a dead or
  // inactive one.
  if (IsDead() || !(flags & kFlagActive) || (stateFlags & kStateAttached)) return false;
  if (!attachParent.HasFreeAttachPoint(nullptr, 254, nullptr)) return false;
  // With nothing attached yet a free point is enough; once something is attached, the tracker must
  // accept type 254 as well.
  return attachParent.attachedCount == 0 || attachParent.AcceptsType(254);
}

bool TCharacterE::CanBeAttachedFrom(const TEVector3* direction) {
  if (!direction) return false;
  // A zero direction is accepted before any flag or volume is asked, while a null pointer is
  // refused.
  if (direction->x == 0.0f && direction->y == 0.0f && direction->z == 0.0f) return true;
  if (stateFlags & kStateNoAttachPoint) return false;
  if (attachParent.attachedCount != 0 && !attachParent.AcceptsType(254)) return false;
  return attachParent.HasVolumeFacing(direction);
}

void TCharacterE::SetSuspendState(int32_t event) {
  if (event == TAttachTrackerParentE::kEventAttached || event == TAttachTrackerParentE::kEventDetached) {
    if (event == TAttachTrackerParentE::kEventAttached)
      stateFlags |= kStateAttached;
    else
      stateFlags &= ~kStateAttached;
    // This must follow the flag change, because CanTakeAttachment reads kStateAttached.
    attachParent.RefreshCapacity();
  }
  RememberParentPosition();
}

void TCharacterE::RememberParentPosition() { UpdateParentPositionMemory(GetEntityWorldTime()); }

void TCharacterE::PlaceAttachedThings() {
  TEMatrix4x4 world;
  const TKZTransform& transform = GetWorldTransform();
  // The matrix carries rotation and position only; the scale travels separately in the placement.
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, &world);
  TAttachPlacement placement;
  placement.model = GetModelResource();
  // The mixer's pose once it has the model; the model's rest pose before.
  placement.mixer = placement.model && mixer.model == placement.model ? &mixer.animationMixer : nullptr;
  placement.scale = GetScale();
  // The placement points at a local matrix, so it is valid only during the call below.
  placement.world = &world;
  attachParent.UpdateAttachedTransforms(&placement);
}

void TCharacterE::BindAttachTrackers(TKZWorld* world) {
  stateFlags &= ~kStateAttached;
  attachParent.RefreshCapacity();

  TCharacterR* own = GetCharacterResource();
  TEMatrix4x4 matrix;
  const TKZTransform& transform = GetWorldTransform();
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, &matrix);
  TAttachPlacement placement;
  placement.model = GetModelResource();
  placement.scale = GetScale();
  placement.world = &matrix;
  attachParent.Bind(this, own ? own->GetAttachTrackerResource() : nullptr, &placement);
  attachParent.owner = this;
  if (world) TKZScriptControl::Attach(world->GetScriptManager(), &attachParent.scriptControl, world);

  attachChild.entity = this;
  attachChildState = TCAttachChildState{};
  attachChildState.state = 1;
  // Infinity lies away from every real position, so the memory cannot be mistaken for a place
  // where a parent was seen.
  parentPosition = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  parentSeenTime = 0;
  // The binding lifted every lock: an unlock still due from before would
  // take the count below zero.
  if (attachParent.delayedUnlocks.GetCount() > 0) {
    attachParent.delayedUnlocks.SetCapacity(0);
    attachParent.OnLockChanged();
  }
  // The refresh at the top answered for the trackers as they were before Bind, so the flag is
  // worked out again for the new resource.
  attachParent.RefreshCapacity();
}

void TCharacterE::UnbindAttachTrackers() {
  // Children and parents hold each other counted while attached: both sides
  // let go here, or the pair would outlive the map.
  attachParent.Unbind();
  // Leaving the world, its own requests' detach callbacks (its behaviours'
  // follow-ups: a drop, a knock-back) must not run into the old world.
  for (int32_t i = 0; i < attachChild.requests.GetCount(); ++i)
    attachChild.ClearDetachCallback(attachChild.requests.GetInfo(i)->key);
  attachChild.DetachAll();
  attachChild.Reset();
  // The entity is named again after Reset, so the tracker refers to its character whichever fields
  // Reset clears.
  attachChild.entity = this;
}
