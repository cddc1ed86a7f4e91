// The cameras that scripted play drives, all owned by the camera manager:
// - the sequence camera plays a map's camera sequence move by move and hands
//   back to the gameplay camera (or stays at the end);
// - the rail camera keeps to a map's camera rail, looking at the focus;
// - the cut-scene camera blends from the gameplay camera to the cut-scene's
//   camera track;
// - the trail camera chases a thrown object, overshoots and zooms out;
// - the first-person camera sits on an entity's image.
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "game/Camera/Camera.h"
#include "game/Settings/Records/CameraProfiles.h"
#include "render/Scene/RELineList.h"

class TCameraItemMR;
class TCameraRailMR;
class TCameraSequenceMR;

// A sequence to play: the sequence resource, a flag callers set to 0, the
// input-control flag (1 from the client), the keep flag (used when the
// resource's own flag is clear). A follow pose given here is taken in place
// of the resource's "Follow Cam Position".
struct TCameraSequenceRequest {
  TEObject* resource = nullptr;  // TCameraSequenceMR; counted by the camera while it plays
  uint8_t first = 0;
  uint8_t inputControl = 1;
  uint8_t keep = 0;
  uint8_t hasFollowPose = 0;
  TEVector3 followPosition = {0.0f, 0.0f, 0.0f};
  TEVector3 followDirection = {0.0f, 0.0f, 1.0f};
  TEVector3 followUp = {0.0f, 1.0f, 0.0f};
};

// A rail to follow: the rail resource, the image to keep in front of the
// focus (-1: follow the path), the rate of the switch to the rail and the
// height offset of the target image.
struct TCameraRailRequest {
  TEObject* rail = nullptr;  // TCameraRailMR; counted by the camera while it follows it
  int32_t targetImageId = -1;
  float transitionRate = 0.0f;
  float heightOffset = 0.0f;
};

// The trail parameter block: what the player image sends and the trail
// camera keeps.
struct TCameraTrailParameters {
  float distance = 5.0f;
  float transitionSpeed = 2.0f;
  float overshootFactor = 0.2f;
  float zoomOutDuration = 3.5f;
  float zoomOutSpeed = 0.0f;
  float zoomOutAcceleration = 60.0f;
  float maxZoomOutDistance = 20.0f;
  float lagFactor = 5.0f;
  TCameraShakeRequest shake;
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

// --- Sequences -------------------------------------------------------------------

// Plays the items of a camera sequence one after another on a camera.
class TCameraSequenceI : public TEObject {
  TE_CLASS_INFO(TCameraSequenceI, TEObject, 0x460732)

 public:
  TCameraSequenceI();
  TCameraSequenceI(const TCameraSequenceI&) = delete;
  TCameraSequenceI& operator=(const TCameraSequenceI&) = delete;

  // Back before the first item; the start pose is the one the camera's
  // manager shows (the camera's own without a manager).
  void Reset();
  // Starts the item after the current one; an item that makes no run-time
  // item is skipped, and past the last item the player is finished.
  void StartNextItem();
  // Plays the current item; its clock starts at its first update.
  void Update(int64_t now);
  // The resource played (TCameraSequenceMR) or null.
  TCameraSequenceMR* GetSequence() const;
  void SetSequence(TEObject* resource);

  int64_t itemStart = 0;
  uint8_t itemStarted = 0;
  uint8_t finished = 0;
  uint8_t keep = 0;
  TEVector3 startPosition;
  TEVector3 startDirection;
  TEVector3 startUp;
  TCamera* camera = nullptr;  // not counted
  TERef resource;
  int32_t index = -1;
  TERef instance;  // TCamSequenceItemI
};

// The move curve of a simple move at f (0..1) with ease in h and ease out g:
// a sine ease-in over h, linear, a sine ease-out over g, continuous in speed.
// Both are clamped to [0, 1] and scaled down together when their sum exceeds
// 1.
float CameraEase(float f, float easeIn, float easeOut);

class TSequenceCamera : public TCamera {
  TE_CLASS_INFO(TSequenceCamera, TCamera, 0x460095)

 public:
  TSequenceCamera();

  // Starts playing the request's sequence on this camera.
  void Setup(const TCameraSequenceRequest& request);
  // Switches the client to its cut-scene input control when the flag is set.
  void Activate() override;
  // Restores the client's input control when the flag is set.
  void Deactivate() override;
  // Plays; at the end returns to the gameplay camera unless kept, and
  // reports the completed sequence to the client.
  void Update(const TCameraFrameInfo& frame) override;
  // Puts the player back (the manager's end of a sequence); stops running.
  void ResetPlayer();
  // Also lets the sequence go: map entities do not outlive their map.
  void Unbind() override;

  TCameraSequenceI player;
  uint8_t inputControl = 1;
  uint8_t running = 0;
};

// The camera part of the start-camera-sequence script command: raises the
// sequence's "OnStart", then posts the player image's start command (the
// request with the sequence, the input-control flag and the other two flags
// 0). -1, with nothing raised or posted, without a sequence or poster.
using TCameraSequencePoster = void (*)(void* user, const TCameraSequenceRequest& request);
int32_t StartCameraSequenceCommand(TCameraSequenceMR* sequence, uint8_t inputControl, TCameraSequencePoster post,
                                   void* user);

// --- Rails -------------------------------------------------------------------------

class TRailCamera : public TCamera {
  TE_CLASS_INFO(TRailCamera, TCamera, 0x46009a)

 public:
  TRailCamera();
  ~TRailCamera() override;

  // The render camera's reset, then the rail camera's values.
  void Reset() override;
  // Stores both and sets the snap flag; -1 (flag also set) when either is
  // missing.
  int32_t Bind(TEObject* owner, TEObject* scene) override;
  // Only while valid: moves along the path (or to where the target image is
  // seen in front of the focus) and looks at the focus.
  void Update(const TCameraFrameInfo& frame) override;
  // Jumps to its place on the rail at the next update.
  virtual void Snap() { snap = 1; }
  // Also lets the rail go: map entities do not outlive their map.
  void Unbind() override;

  // Takes a new rail request (the same request again changes nothing).
  void TakeRail(const TCameraRailRequest& request);
  // The manager's stop: invalid, no target, the request's values reset.
  void ReleaseRail();
  // The path points from the rail's items: each resolved, valid camera
  // setting's position, in order.
  void RebuildPoints();
  TCameraRailMR* GetRail() const;

  TERef rail;  // TCameraRailMR
  int32_t targetImageId = -1;
  float transitionRate = 0.0f;
  float heightOffset = 0.0f;
  uint8_t valid = 0;
  TRELineList points;
  uint8_t snap = 0;
  float parameter = -1.0f;
  uint8_t focusMoved = 0;
  TEVector3 focus;
  TEVector3 goal;
  float followRate = 5.0f;

 private:
  // The goal seen from F with the target image at T: where the line from T
  // through F, continued past F, meets the path; false when it meets none
  // and no path point lies ahead.
  bool TargetGoal(const TEVector3& f, const TEVector3& t, TEVector3* out) const;
};

// --- Cut-scenes ----------------------------------------------------------------------

// The cut-scene's camera key: target pose, blend (below 1 blends from the
// gameplay camera, 1 or more shows the target), field of view in degrees
// (-1 keeps the camera's), focus distance, front length, depth-of-field
// value, the absolute flag, a text and the grid type.
struct TCutSceneCameraKey {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  float blend = 0.0f;
  float fieldOfView = -1.0f;
  float focusDistance = -1.0f;
  float frontLength = -1.0f;
  float depthOfField = 1.0f;
  uint8_t absolute = 0;
  TEString text;
  int32_t gridType = 0;
};

class TCutSceneCamera : public TCamera {
  TE_CLASS_INFO(TCutSceneCamera, TCamera, 0x46066c)

 public:
  // The client switches to its cut-scene input control; the target is
  // cleared and the blend is 0.
  void Activate() override;
  // The client restores its previous input control.
  void Deactivate() override;
  // Only while active: the pose blended from the gameplay camera's to the
  // key's.
  void Update(const TCameraFrameInfo& frame) override;
  // Takes the key (the text copied) and its field of view when it gives one.
  void ApplyKey(const TCutSceneCameraKey& key);

  TCutSceneCameraKey key;
};

// --- Trails --------------------------------------------------------------------------

// The trail parameters a launching resource carries: 10 distance, 11
// transition speed, 12 overshoot factor, 13 zoom out duration, 18 zoom out
// speed, 14 zoom out acceleration, 15 max zoom out distance, 16 lag factor,
// 17 the shake parameters.
class TTrailCameraParamsO : public TEObject {
  TE_CLASS_INFO(TTrailCameraParamsO, TEObject, 0x46010a)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Clamped to [0, 1].
  void SetOvershootFactor(float value);
  // Raised to at least the distance.
  void SetMaxZoomOutDistance(float value);
  // The block the camera keeps.
  TCameraTrailParameters MakeParameters() const;

  float distance = 5.0f;
  float transitionSpeed = 2.0f;
  float overshootFactor = 0.2f;
  float zoomOutDuration = 3.5f;
  float zoomOutSpeed = 0.0f;
  float zoomOutAcceleration = 15.0f;
  float maxZoomOutDistance = 20.0f;
  float lagFactor = 5.0f;
  TCameraShakeLink shake;
};

class TTrailCamera : public TCamera {
  TE_CLASS_INFO(TTrailCamera, TCamera, 0x460109)

 public:
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kChasing = 1;
  static constexpr int32_t kOvershooting = 2;
  static constexpr int32_t kZoomingOut = 3;

  TTrailCamera();

  // Copies the block, holds the image (a local image) and starts chasing.
  void StartChase(const TCameraTrailParameters& parameters, TEObject* image);
  // Starts the shake, the overshoot and the zoom-out; lets the image go.
  void EndChase();
  // Idle, the image let go (the manager's stop and the unbinding).
  void DropTarget();
  void Unbind() override;
  // Only while the manager is in trail mode.
  void Update(const TCameraFrameInfo& frame) override;
  float GetTransitionRate() const { return parameters.transitionSpeed; }

  TCameraTrailParameters parameters;
  int32_t state = kIdle;
  TEVector3 goal = {0.0f, 0.0f, 0.0f};
  TEQuaternion wanted = {0.0f, 0.0f, 0.0f, 1.0f};
  TERef image;  // TKZLocalImage
  TEVector3 lastPosition = {0.0f, 0.0f, 0.0f};
  TEVector3 travelDirection = {0.0f, 0.0f, 0.0f};  // back along the motion
  float speed = 0.0f;                              // m/s; the zoom speed after the chase
  float zoomTimer = 0.0f;

 private:
  // True when the distance hits a limit.
  bool OvershootStep(float dt, float f);
};

// What a character image answers the first-person camera: the position of a
// bone in the image's pose (image space); false when the pose has no such
// bone.
class ICameraBonePose {
 public:
  virtual ~ICameraBonePose() = default;
  virtual bool GetBonePosition(int32_t bone, TEVector3* out) = 0;
};

// --- First person ----------------------------------------------------------------------

// Where a first-person view sits: 10 bone (-1 the pivot), 11 offset, 12
// transition time, 13 a float kept as read, 14 camera tilt.
class TFPCameraSettings : public TEObject {
  TE_CLASS_INFO(TFPCameraSettings, TEObject, 0x46016f)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CopyFrom(const TFPCameraSettings& other);

  // max(value, 0).
  void SetTransitionTime(float value);
  // Each component clamped to [-pi, pi].
  void SetTilt(const TEVector3& value);

  int32_t bone = -1;
  TEVector3 offset = {0.0f, 0.0f, 0.0f};
  float transitionTime = 0.0f;
  float field13 = 0.0f;
  TEVector3 tilt = {0.0f, 0.0f, 0.0f};
};

class TFirstPersonCamera : public TCamera {
  TE_CLASS_INFO(TFirstPersonCamera, TCamera, 0x46016e)

 public:
  // Starts from the active camera's pose; holds the image, copies the
  // settings (defaults without), keeps the bone index and zeroes the clock.
  void Seat(const TFPCameraSettings* settings, TEObject* image, int32_t boneIndex);
  // The clock always runs; the seat is taken only in first-person mode.
  void Update(const TCameraFrameInfo& frame) override;
  void Unbind() override;

  TERef image;  // TKZLocalImage
  TFPCameraSettings settings;
  int32_t boneIndex = -1;
  uint64_t clock = 0;
  TEVector3 startPosition = {0.0f, 0.0f, 0.0f};
  TEQuaternion startRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  // Bones asked for that the image could not place (logged once each).
  int32_t missingBones = 0;
};
