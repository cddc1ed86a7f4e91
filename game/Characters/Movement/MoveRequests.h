// Move requests: where and how a character moves by a jump (a position, a
// ground node or a moving target), the attach target that names a moving
// target, and the world pose whose owner keeps it up to date.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "kz/Grid/KZNodeManager.h"

class TCActionSelection;

// A moving target's pose: position x, y, z and rotation x, y, z, w. Whoever
// sets it as a target keeps a reference and may overwrite it at any time;
// the jump reads the current values.
class TCJDynamicTargetWorldPose : public TEObject {
  TE_CLASS_INFO(TCJDynamicTargetWorldPose, TEObject, 0x4644a4)

 public:
  float values[7] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};

// What a move request's target kind 3 names: kind 0 none, 1 an entity's
// attach point, 2 a world pose. Owns its two references.
struct TCAttachTarget {
  int32_t kind = 0;
  TERef entity;
  int32_t attachPointIndex = -1;
  uint8_t attached = 1;
  TERef worldPose;  // TCJDynamicTargetWorldPose
};

// Target kinds of a move request.
enum : int32_t {
  kMoveTargetKindNone = 0,
  kMoveTargetKindPosition = 1,
  kMoveTargetKindNode = 2,
  kMoveTargetKindAttach = 3,
};

struct TCMoveRequest {
  const TCActionSelection* actionSelection = nullptr;  // not counted
  int32_t context = 0;
  int32_t targetKind = kMoveTargetKindNone;
  TEVector3 targetPosition = {0.0f, 0.0f, 0.0f};
  TKZNode targetNode;
  float nodeOffset = 0.0f;
  TCAttachTarget attachTarget;
  int32_t arcMode = 0;  // 1 resource arc, 2 the two heights, 3 "Jump Height"
  float minimumHeight = 0.0f;
  float maximumHeight = 0.0f;
  int32_t animationKind = 1;
  int32_t orientationMode = 1;
  uint8_t anticipate = 1;
  uint8_t land = 1;
  int32_t jumpKind = 0;  // 1 horizontal, 2 vertical, 0 by the angle
  uint8_t tumble = 0;
};

// The attach target reset (InitAttachTarget), then every other field to
// its default.
void InitMoveRequest(TCMoveRequest* request);
// Every field but the attach target back to its default.
void ResetMoveRequestFields(TCMoveRequest* request);
// Both references cleared without releasing (fresh memory), then reset.
void InitAttachTarget(TCAttachTarget* target);
// Kind 0, entity released, index -1, attached 1, world pose released.
void ResetMoveRequestTarget(TCAttachTarget* target);
// Reset, kind 2 and a new pose of the values; the out slot gets a
// reference to it too (releasing what it held).
void SetAttachTargetWorldPose(TCAttachTarget* target, const float values[7], TERef* out);
void SetWorldPoseValues(TCJDynamicTargetWorldPose* pose, const float values[7]);
// The world pose's values and true; otherwise the identity pose and false.
bool GetAttachTargetWorldPose(float out[7], const TCAttachTarget& target);
