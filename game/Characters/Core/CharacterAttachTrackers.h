// The character's attach trackers: the entity-model trackers (same class ids)
// bound to the character that holds them. The parent side refuses
// reservations while the character takes no attachments and refreshes the
// attach points before it hands one out; the child side keeps the
// character's attached state and places the character on its attach point.
//
// Everything here runs on the simulation thread.
#pragma once
#include <cstdint>

#include "game/Entity/Core/AttachTracker.h"

class TCharacterE;
class TLocalEntity;

// What the child tracker reports of the character's attachment.
struct TCAttachChildState {
  int32_t state = 0;  // activation sets 1
  int32_t index = -1;
  float weight = 0.0f;
  int32_t words[2] = {0, 0};
};

class TCAttachTrackerParentE : public TAttachTrackerParentE {
 public:
  explicit TCAttachTrackerParentE(TCharacterE* owningCharacter) : character(owningCharacter) {}

  // -1 while the character takes no attachments (stateFlags 0x1000) and the
  // tracker is locked for the type; else the points are refreshed and the
  // entity model's reservation runs.
  int32_t ReserveAttachPoint(int32_t type, int32_t strategy, TLocalEntity* child, int32_t key, const uint8_t* bypass,
                             const TAttachReserveOptions* options, const int32_t* requested) override;
  // The attach change hook: the character places its attached things.
  void UpdateAttachPointsAt(int64_t now) override;
  // The lock change hook.
  void OnLockChanged() override { RefreshCapacity(); }
  // Re-evaluates the character's 0x1000 with CanTakeAttachment and answers it.
  bool RefreshCapacity();
  // The colour test: whether a reservation of the type gets past the lock.
  bool AcceptsType(int32_t type) { return !IsLockedFor(type); }

  TCharacterE* character;  // not counted: the character holds the tracker
};

// How the attached character is posed on its attach point. Mode 1 the
// point's own transform; 2 the bone of the slot put on the point; 3 the
// reference's rotation with the bone's offset. angle turns about the
// vertical axis (0 none).
struct TCAttachPoseRequest {
  int32_t mode = 0;
  int32_t boneSlot = 0;
  float angle = 0.0f;
  const TAttachPoint* point = nullptr;  // null: the point the character is attached to
  TLocalEntity* reference = nullptr;    // mode 3's rotation; null: the character
};

class TCAttachTrackerChildE : public TAttachTrackerChildE {
 public:
  TCAttachTrackerChildE(TCharacterE* owningCharacter, TCAttachChildState* stateRecord);

  // The entity model's handling, then a detach resets the state record
  // (weight 0, index -1, state 1), and every event goes to the character's
  // SetSuspendState.
  void OnParentEvent(int32_t event, TLocalEntity* parentEntity, int32_t key, int32_t index, TAttachPoint* point,
                     const TAttachDetachInfo* info) override;
  // Computes the pose and sets the character's world transform; false (the
  // character left where it is) for another mode, without a point, or for
  // modes 2 and 3 when the character's model lacks the bone of the slot.
  bool UpdateAttachedPose(const TCAttachPoseRequest& request);
  // The pose alone; false as above.
  bool ComputeAttachedPose(const TCAttachPoseRequest& request, TEVector3* position, TEQuaternion* rotation);

  TCharacterE* character;           // not counted
  TCAttachChildState* childState;   // the character's record
};
