/*
 * Puts move requests and their attach targets into a known starting state, and sets or reads an
 * attach target's world pose. Resetting a target releases both references, so it needs constructed
 * slots; InitAttachTarget builds them first for raw memory. Setting a pose resets the target, then
 * shares one counted pose object between target and caller.
 */
#include "game/Characters/Movement/MoveRequests.h"

#include <new>

namespace {

constexpr float kIdentityPose[7] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

void ResetMoveRequestTarget(TCAttachTarget* target) {
  target->kind = 0;
  target->entity.ReleaseRef();
  target->attachPointIndex = -1;
  target->attached = 1;
  target->worldPose.ReleaseRef();
}

void InitAttachTarget(TCAttachTarget* target) {
  // Fresh memory holds no references: build the two slots empty in place.
  new (&target->entity) TERef();
  // Placement new runs no destructor, so on a live target this would overwrite its references
  // without releasing them.
  new (&target->worldPose) TERef();
  ResetMoveRequestTarget(target);
}

void ResetMoveRequestFields(TCMoveRequest* request) {
  request->actionSelection = nullptr;
  request->context = 0;
  request->targetKind = kMoveTargetKindNone;
  request->targetPosition = {0.0f, 0.0f, 0.0f};
  request->targetNode = TKZNode();
  request->nodeOffset = 0.0f;
  request->arcMode = 0;
  request->minimumHeight = 0.0f;
  request->maximumHeight = 0.0f;
  request->animationKind = 1;
  request->orientationMode = 1;
  request->anticipate = 1;
  request->land = 1;
  request->jumpKind = 0;
  request->tumble = 0;
}

void InitMoveRequest(TCMoveRequest* request) {
  ResetMoveRequestTarget(&request->attachTarget);
  ResetMoveRequestFields(request);
}

void SetWorldPoseValues(TCJDynamicTargetWorldPose* pose, const float values[7]) {
  for (int32_t i = 0; i < 7; ++i) pose->values[i] = values[i];
}

void SetAttachTargetWorldPose(TCAttachTarget* target, const float values[7], TERef* out) {
  ResetMoveRequestTarget(target);
  target->kind = 2;
  TERef pose;
  pose.Adopt(new TCJDynamicTargetWorldPose);
  auto* made = pose.As<TCJDynamicTargetWorldPose>();
  if (!made) return;
  SetWorldPoseValues(made, values);
  target->worldPose = made;
  // Both slots hold the same object, so writing new values through the out slot moves the target
  // as well.
  if (out) *out = made;
}

bool GetAttachTargetWorldPose(float out[7], const TCAttachTarget& target) {
  const auto* pose = target.worldPose.As<TCJDynamicTargetWorldPose>();
  const float* values = pose ? pose->values : kIdentityPose;
  for (int32_t i = 0; i < 7; ++i) out[i] = values[i];
  return pose != nullptr;
}
