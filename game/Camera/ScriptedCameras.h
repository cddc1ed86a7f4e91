// The cameras that scripted play drives: sequences, rails, cut-scenes,
// trails and the first-person view. So far each is a camera with its class
// id that keeps what the camera manager hands it and counts the manager's
// calls; their flights come with the scripted cameras.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Camera/Camera.h"

// A sequence to play: the sequence resource, a flag callers set to 0, the
// input-control flag (1 from the client), the keep flag; and, when the
// resource names a valid follow-camera position, that pose.
struct TCameraSequenceRequest {
  TEObject* resource = nullptr;  // not counted
  uint8_t first = 0;
  uint8_t inputControl = 1;
  uint8_t keep = 0;
  uint8_t hasFollowPose = 0;
  TEVector3 followPosition = {0.0f, 0.0f, 0.0f};
  TEVector3 followDirection = {0.0f, 0.0f, 1.0f};
  TEVector3 followUp = {0.0f, 1.0f, 0.0f};
};

// A rail to follow and the rate of the switch to it.
struct TCameraRailRequest {
  TEObject* rail = nullptr;  // not counted
  float transitionRate = 0.0f;
};

// A trail to run behind a target.
struct TCameraTrailParameters {
  float transitionRate = 0.0f;
  float distance = 0.0f;
  float height = 0.0f;
};

// What the manager reaches its owner client through: the sequence and
// cut-scene cameras switch the client's input control and report finished
// sequences. Any hook may be null.
struct TCameraClientHooks {
  void* user = nullptr;
  void (*beginCutSceneInput)(void* user) = nullptr;
  void (*restoreInputControl)(void* user) = nullptr;
  void (*sequenceCompleted)(void* user, TEObject* resource) = nullptr;
};

// A cut-scene as the manager sees it: the character it names, if any.
class ICameraCutScene {
 public:
  virtual ~ICameraCutScene() = default;
  // True with the character's look-at point and horizontal facing when the
  // cut-scene names a valid character.
  virtual bool GetCharacterPlacement(TEVector3* lookAt, TEVector2* facing) = 0;
};

class TSequenceCamera : public TCamera {
  TE_CLASS_INFO(TSequenceCamera, TCamera, 0x460095)

 public:
  // Takes the request and starts running.
  void Setup(const TCameraSequenceRequest& request);
  // Switches the client to its cut-scene input control when the flag is set.
  void Activate() override;
  // Restores the client's input control when the flag is set.
  void Deactivate() override;
  void ResetPlayer() { ++playerResets; running = 0; }

  TCameraSequenceRequest request;
  uint8_t inputControl = 1;
  uint8_t running = 0;
  int32_t setups = 0;
  int32_t playerResets = 0;
};

class TRailCamera : public TCamera {
  TE_CLASS_INFO(TRailCamera, TCamera, 0x46009a)

 public:
  // Jumps to its place on the rail at the next update.
  virtual void Snap() { ++snaps; }
  void TakeRail(const TCameraRailRequest& request) { rail = request; ++rails; }
  void ReleaseRail() { rail = TCameraRailRequest{}; ++releases; }

  TCameraRailRequest rail;
  int32_t snaps = 0;
  int32_t rails = 0;
  int32_t releases = 0;
};

class TCutSceneCamera : public TCamera {
  TE_CLASS_INFO(TCutSceneCamera, TCamera, 0x46066c)

 public:
  // The client switches to its cut-scene input control.
  void Activate() override;
  // The client restores its previous input control.
  void Deactivate() override;
};

class TTrailCamera : public TCamera {
  TE_CLASS_INFO(TTrailCamera, TCamera, 0x460109)

 public:
  void TakeTarget(TEObject* target, const TCameraTrailParameters& parameters);
  void DropTarget() { target = nullptr; ++drops; }
  float GetTransitionRate() const { return parameters.transitionRate; }

  TEObject* target = nullptr;  // not counted
  TCameraTrailParameters parameters;
  int32_t drops = 0;
};

class TFirstPersonCamera : public TCamera {
  TE_CLASS_INFO(TFirstPersonCamera, TCamera, 0x46016e)

 public:
  void TakeSettings(TEObject* settings, TEObject* entity, uint8_t flag);

  TEObject* settings = nullptr;  // not counted
  TEObject* entity = nullptr;    // not counted
  uint8_t flag = 0;
  int32_t takes = 0;
};
