// The first-person camera and its settings; the cut-scene camera.
#include <cmath>

#include "base/System/EDebug.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/CameraMath.h"
#include "game/Camera/ScriptedCameras.h"
#include "game/Camera/FollowCamera.h"
#include "kz/Entity/KZImage.h"
#include "render/Models/REPose.h"

using namespace cam;

namespace {

constexpr float kTiltLimit = 3.1415927f;
constexpr uint32_t kPropertyTypeBone = 0x466030;
// Character images place a bone by its index in their pose.
constexpr uint32_t kCharacterImageClassId = 0x464017;

// Null without a manager. Callers test this pointer and then the single hook before calling it.
const TCameraClientHooks* HooksOf(const TCamera* camera) {
  return camera->manager ? &camera->manager->GetClientHooks() : nullptr;
}

}  // namespace

// --- Settings ------------------------------------------------------------------------------

void TFPCameraSettings::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  const TEVector3 zero = {0.0f, 0.0f, 0.0f};
  stream->SerializeIntDefault(bone, -1, 10);
  stream->SerializeVector3Default(offset, &zero, 11);
  stream->SerializeFloatDefault(transitionTime, 0.0f, 12);
  stream->SerializeFloatDefault(field13, 0.0f, 13);
  stream->SerializeVector3Default(tilt, &zero, 14);
}

// A NaN also fails the comparison and becomes 0.
void TFPCameraSettings::SetTransitionTime(float value) { transitionTime = value > 0.0f ? value : 0.0f; }

void TFPCameraSettings::SetTilt(const TEVector3& value) {
  tilt = {Clamp(value.x, -kTiltLimit, kTiltLimit), Clamp(value.y, -kTiltLimit, kTiltLimit), Clamp(value.z, -kTiltLimit, kTiltLimit)};
}

// Copies the five setting values and leaves the base object's state alone.
void TFPCameraSettings::CopyFrom(const TFPCameraSettings& other) {
  bone = other.bone;
  offset = other.offset;
  transitionTime = other.transitionTime;
  field13 = other.field13;
  tilt = other.tilt;
}

void TFPCameraSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Bone", "Bone to attach to. If undefined the pivot is used. If the bone is not found an error will be logged",
              kPropertyTypeBone, &bone);
  answer.Vector3("Offset", "Offset from the bone or pivot", &offset);
  const char* transition = "Time (in seconds [0...]) to move from the previous camera's position to the FP camera";
  const char* tiltText =
      "Extra rotation (radians [-PI..PI])of the camera from orientation of the entity. X+/-=Up/Down, "
      "Y+/-=Left/Right, Z+/-=Clockwise/CCW";
  // Reading can answer straight from the fields. Setting goes through SetTransitionTime and
  // SetTilt below, so that their limits apply to edited values too.
  if (!answer.IsSet()) {
    answer.Float("Tranistion Time", transition, &transitionTime);
    answer.Vector3("Camera Tilt", tiltText, &tilt);
    return;
  }
  // The name has to match the one in the reading branch letter for letter, or reading and setting
  // would no longer address the same property.
  if (answer.Declare("Tranistion Time", transition, kPropertyTypeFloat)) {
    SetTransitionTime(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  if (answer.Declare("Camera Tilt", tiltText, kPropertyTypeVector3)) {
    // A null vector leaves the tilt unchanged and the request unanswered.
    if (const auto* given = reinterpret_cast<const TEVector3*>(answer.Word())) {
      SetTilt(*given);
      answer.Answered();
    }
  }
}

// --- First-person camera -----------------------------------------------------------------------

void TFirstPersonCamera::Seat(const TFPCameraSettings* values, TEObject* target, int32_t bone) {
  // The transition starts from the pose of the active camera. If there is none, or it is this
  // camera, the start is this camera's own pose.
  const TCamera* from = manager && manager->GetActiveCamera() ? manager->GetActiveCamera() : this;
  startPosition = from->GetPosition();
  from->GetOrientation(&startRotation);
  image = target;
  if (values)
    settings.CopyFrom(*values);
  else
    settings.CopyFrom(TFPCameraSettings());
  // Update places the seat by this index and does not read settings.bone.
  boneIndex = bone;
  // Restarts the transition and lets a missing bone be logged once more.
  clock = 0;
  missingBones = 0;
}

void TFirstPersonCamera::Unbind() {
  image = nullptr;
  TCamera::Unbind();
}

void TFirstPersonCamera::Update(const TCameraFrameInfo& frame) {
  // Counts before the early returns below, so the transition time also runs out while the
  // first-person mode is off or the image is missing.
  clock += static_cast<uint32_t>(frame.elapsed);
  if (!manager || !(manager->GetModeFlags() & TCameraManager::kModeFirstPerson)) return;
  TEObject* object = image.Get();
  // The class check is what makes the cast on the next line valid.
  if (!object || !object->IsKindOf(TKZLocalImage::kClassId)) return;
  auto* seatImage = static_cast<TKZLocalImage*>(object);

  // Without a bone index this offset is taken from the image's pivot.
  TEVector3 local = settings.offset;
  if (boneIndex >= 0 && seatImage->IsKindOf(kCharacterImageClassId)) {
    // A character image places the seat at its bone; a bone its pose does
    // not have leaves the pivot (logged once per seat).
    auto* bones = dynamic_cast<ICameraBonePose*>(seatImage);
    TEVector3 bone;
    // An image without the pose interface gives a null pointer here and ends up in the same branch
    // as a missing bone.
    if (bones && bones->GetBonePosition(boneIndex, &bone)) {
      // Bone and offset are both in the image's space and must be added before the world
      // transform. The offset turns with the image, not with the bone.
      local = Add(local, bone);
    } else {
      if (missingBones == 0)
        DebugWrite(kDebugError, "First-person camera: the image has no bone of that index; the pivot is used.\n");
      ++missingBones;
    }
  }
  TREPositionRotation world;
  world.position = seatImage->transform.position;
  world.rotation = seatImage->transform.rotation;
  TEVector3 seat;
  TransformPointByPositionRotation(&world, &seat, &local);

  // The tilt turns the entity's frame: y to the left, then x up, then z
  // clockwise as seen along the view.
  TEVector3 direction, up, right;
  QuaternionToAxes(&direction, &up, &right, world.rotation);
  const TEVector3& t = settings.tilt;
  // With t.y at a quarter turn the view becomes minus right, which is to the left, and the new
  // right axis becomes the old view.
  const TEVector3 yawed = Sub(Mul(direction, std::cos(t.y)), Mul(right, std::sin(t.y)));
  const TEVector3 yawedRight = Add(Mul(right, std::cos(t.y)), Mul(direction, std::sin(t.y)));
  // Works on the yawed view, so the order of the turns matters. A positive t.x lifts the view
  // toward up.
  const TEVector3 pitched = Add(Mul(yawed, std::cos(t.x)), Mul(up, std::sin(t.x)));
  const TEVector3 pitchedUp = Sub(Mul(up, std::cos(t.x)), Mul(yawed, std::sin(t.x)));
  // The roll mixes only up and right, so the view direction stays as the pitch left it. Each turn
  // is a plain rotation, which keeps the three axes perpendicular for the quaternion.
  const TEVector3 rolledUp = Add(Mul(pitchedUp, std::cos(t.z)), Mul(yawedRight, std::sin(t.z)));
  const TEVector3 rolledRight = Sub(Mul(yawedRight, std::cos(t.z)), Mul(pitchedUp, std::sin(t.z)));
  TEQuaternion seatRotation;
  QuaternionFromAxes(pitched, rolledUp, &seatRotation, rolledRight);

  const float seconds = static_cast<float>(clock) * 0.000001f;
  TEVector3 position = seat;
  TEQuaternion rotation = seatRotation;
  // A time of 0 skips the division and shows the seat at once. With a time of 2 s and 0.5 s
  // elapsed, f is 0.25 and the position is three quarters start and one quarter seat.
  if (settings.transitionTime > 0.0f && settings.transitionTime > seconds) {
    const float f = seconds / settings.transitionTime;
    TEQuaternion mixed;
    // The far end of the blend is this frame's seat, so the camera joins a moving entity without a
    // jump when f nears 1.
    QuaternionSlerp(startRotation, seatRotation, &mixed, f);
    NormalizeQuaternion(mixed, &rotation);
    position = Add(Mul(startPosition, 1.0f - f), Mul(seat, f));
  }
  LockView();
  SetOrientation(rotation);
  SetPosition(position);
  UnlockView();
  UpdateView();
}

// --- Cut-scene camera --------------------------------------------------------------------------

void TCutSceneCamera::Activate() {
  TCamera::Activate();
  const TCameraClientHooks* hooks = HooksOf(this);
  if (hooks && hooks->beginCutSceneInput) hooks->beginCutSceneInput(hooks->user);
  // Blend 0 makes Update show the base camera's pose until the first key arrives.
  key.blend = 0.0f;
  key.position = {0.0f, 0.0f, 0.0f};
  key.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
}

void TCutSceneCamera::Deactivate() {
  const TCameraClientHooks* hooks = HooksOf(this);
  // Counterpart of the hook in Activate; it runs before the base class deactivates, in the reverse
  // of the activation order.
  if (hooks && hooks->restoreInputControl) hooks->restoreInputControl(hooks->user);
  TCamera::Deactivate();
}

// Stores the key for the next Update, which applies position, rotation and blend. The field of
// view is the exception and takes effect here.
void TCutSceneCamera::ApplyKey(const TCutSceneCameraKey& value) {
  key.position = value.position;
  key.rotation = value.rotation;
  key.blend = value.blend;
  key.fieldOfView = value.fieldOfView;
  key.focusDistance = value.focusDistance;
  key.frontLength = value.frontLength;
  key.depthOfField = value.depthOfField;
  key.absolute = value.absolute;
  key.text = value.text;
  key.gridType = value.gridType;
  // -1 (any value not above 0) keeps the camera's field of view.
  const float fov = value.fieldOfView * 3.1415927f / 180.0f;
  // A key of 60 degrees sets 1.0472 radians; an unchanged value is not set again.
  if (value.fieldOfView > 0.0f && fov != GetFieldOfView()) SetFieldOfView(fov);
}

void TCutSceneCamera::Update(const TCameraFrameInfo&) {
  if (!active) return;
  const TCamera* base = nullptr;
  if (manager) {
    const uint8_t modes = manager->GetModeFlags();
    // The rail camera wins if both mode flags are set, and the follow camera is the fallback.
    if (modes & TCameraManager::kModeRail)
      base = manager->GetRailCamera();
    else if (modes & TCameraManager::kModeTrail)
      base = manager->GetTrailCamera();
    else
      base = manager->GetFollowCamera();
  }
  TEVector3 position = key.position;
  TEQuaternion rotation = key.rotation;
  // From blend 1 on, or without a base camera, the key's pose is used alone.
  if (key.blend < 1.0f && base) {
    TEVector3 basePosition;
    TEQuaternion baseRotation;
    // Read anew each frame, so a base camera that keeps moving carries the blended pose along.
    // With blend 0.25 the position is three quarters base and one quarter key.
    base->GetPose(&basePosition, &baseRotation);
    position = Add(Mul(basePosition, 1.0f - key.blend), Mul(key.position, key.blend));
    QuaternionSlerp(baseRotation, key.rotation, &rotation, key.blend);
  }
  TEQuaternion normal;
  // Needed on both paths, since a key's rotation is taken as given and need not have unit length.
  NormalizeQuaternion(rotation, &normal);
  LockView();
  SetOrientation(normal);
  SetPosition(position);
  UnlockView();
  UpdateView();
}
