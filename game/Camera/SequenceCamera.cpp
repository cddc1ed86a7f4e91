// Camera sequences: the player, the simple move and the sequence camera.
#include <cmath>

#include "base/Math/EMatrix.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/CameraMath.h"
#include "game/Camera/CameraResources.h"
#include "game/Camera/FollowCamera.h"
#include "game/Camera/ScriptedCameras.h"

using namespace cam;

namespace {

const TCameraClientHooks* SequenceCameraHooksOf(const TCamera* camera) {
  // A camera that belongs to no manager has no hooks, so callers test the pointer before they look
  // at a hook.
  return camera->manager ? &camera->manager->GetClientHooks() : nullptr;
}

// Position, view direction and up of a camera.
void CameraFrame(const TCamera* camera, TEVector3* position, TEVector3* direction, TEVector3* up) {
  *position = camera->GetPosition();
  *direction = camera->GetDirection();
  *up = camera->GetUp();
}

void FrameRotation(const TEVector3& direction, const TEVector3& up, TEQuaternion* out) {
  // The order of the cross product sets the sign of the third axis; with the operands swapped it
  // would point to the other side.
  QuaternionFromAxes(direction, up, out, Cross(up, direction));
}

}  // namespace

// --- Player ------------------------------------------------------------------------

TCameraSequenceI::TCameraSequenceI() : startPosition(Unset()), startDirection(Unset()), startUp(Unset()) {}

// The class is checked on each call because SetSequence takes any object. A resource of another
// class gives null, just like none at all, and then plays as an empty sequence.
TCameraSequenceMR* TCameraSequenceI::GetSequence() const {
  TEObject* object = resource.Get();
  return object && object->IsKindOf(TCameraSequenceMR::kClassId) ? static_cast<TCameraSequenceMR*>(object)
                                                                  : nullptr;
}

void TCameraSequenceI::SetSequence(TEObject* value) { resource = value; }

// Clears the progress but leaves the resource alone. The start pose is the one on screen, taken
// from the manager's output camera if there is one, so a move from the original position starts
// without a jump even during a transition. Without a camera the old start pose stays.
void TCameraSequenceI::Reset() {
  itemStart = 0;
  itemStarted = 0;
  instance = nullptr;
  index = -1;
  finished = 0;
  keep = 0;
  if (!camera) return;
  const TCamera* shown = camera->manager ? static_cast<const TCamera*>(camera->manager->GetOutputCamera()) : camera;
  CameraFrame(shown, &startPosition, &startDirection, &startUp);
}

void TCameraSequenceI::StartNextItem() {
  instance = nullptr;
  // Reset leaves -1 here, so the first start after it takes entry 0. Later calls come from Update,
  // which has already stepped the index on.
  if (index < 0) index = 0;
  TCameraSequenceMR* sequence = GetSequence();
  const int32_t count = sequence ? sequence->items.GetCount() : 0;
  // An entry that makes no run-time item is passed over; past the last
  // entry (at once for an empty sequence) the player is finished.
  for (; index < count; ++index) {
    TCameraItemMR* item = sequence->items.GetCameraItem(index);
    TERef made;
    if (!item || item->CreateRunItem(made) < 0 || !made.Get() || !made.Get()->IsKindOf(TCamSequenceItemI::kClassId))
      continue;
    auto* run = made.As<TCamSequenceItemI>();
    run->SetResource(item);
    // Start copies the start pose out of the player, so Reset has to come before the first
    // StartNextItem.
    run->Start(this);
    instance = made;
    // The time is not known here. The next Update stamps it, so each item begins at zero elapsed
    // time and the excess of the item before is not carried over.
    itemStart = 0;
    itemStarted = 0;
    return;
  }
  finished = 1;
}

void TCameraSequenceI::Update(int64_t now) {
  if (finished) return;
  if (!itemStarted) {
    itemStart = now;
    itemStarted = 1;
  }
  auto* run = instance.As<TCamSequenceItemI>();
  if (!run) return;
  run->Update(now, itemStart);
  if (!run->done) return;
  ++index;
  // The replacement is made in the same update but first moves in the next one. If no entry is
  // left, finished is already set when this update returns.
  StartNextItem();
}

// --- Simple move -------------------------------------------------------------------------

float CameraEase(float f, float easeIn, float easeOut) {
  // Written so that a value that is not a number fails the first comparison and becomes 0.
  float h = easeIn >= 0.0f ? (easeIn <= 1.0f ? easeIn : 1.0f) : 0.0f;
  float g = easeOut >= 0.0f ? (easeOut <= 1.0f ? easeOut : 1.0f) : 0.0f;
  // Shares of 0.8 and 0.8 are scaled by 0.625 to 0.5 each, which leaves no middle part.
  if (h + g > 1.0f) {
    // Both shares shrink together so that the middle never runs backwards.
    const float scale = 1.0f / (h + g);
    h *= scale;
    g *= scale;
  }
  constexpr float kHalfPi = 1.5707963f;
  const float m = 1.0f - g;
  // The factor is 2 / pi. It makes the slope of each sine part equal to that of the straight
  // middle where they meet, so the speed has no step. With both shares 0.2, l is 0.127 and t is
  // 0.855: f = 0.2 gives 0.149 and f = 0.5 gives 0.5.
  const float l = h * 0.63661975f;
  const float gg = g * 0.63661975f;
  const float t = l + (m - h) + gg;
  float e;
  // With an ease-in of 0 this range is empty, so f / h never divides by zero. The ease-out range
  // is empty in the same way when m is 1.
  if (f >= 0.0f && f < h)
    e = (std::sin(f / h * kHalfPi - kHalfPi) + 1.0f) * l / t;
  else if (f >= h && f <= m)
    e = (l + f - h) / t;
  else if (f > m && f <= 1.0f)
    e = (std::sin((f - m) / (1.0f - m) * kHalfPi) * gg + l + (m - h)) / t;
  else
    e = f;
  // Progress outside 0 to 1 comes through unchanged and is cut here, so a late frame gives exactly
  // 1.
  return Clamp(e, 0.0f, 1.0f);
}

TSimpleCameraMoveI::TSimpleCameraMoveI() : startPosition(Unset()), startDirection(Unset()), startUp(Unset()) {}

void TSimpleCameraMoveI::SetResource(TCameraItemMR* value) { item = value; }

// The pose is that of the player's last Reset, not the end of the previous item. Every item of one
// sequence that uses the original position therefore starts from the same place.
void TSimpleCameraMoveI::Start(TCameraSequenceI* value) {
  player = value;
  if (!player) return;
  startPosition = player->startPosition;
  startDirection = player->startDirection;
  startUp = player->startUp;
}

void TSimpleCameraMoveI::Update(int64_t now, int64_t itemStart) {
  TEObject* object = item.Get();
  auto* move = object && object->IsKindOf(TSimpleCameraMoveMR::kClassId) ? static_cast<TSimpleCameraMoveMR*>(object)
                                                                         : nullptr;
  TCamera* camera = player ? player->camera : nullptr;
  if (!move || !camera) {
    // An item that cannot run reports itself done without touching the camera, and the player goes
    // on to the next entry in the same update.
    done = 1;
    return;
  }
  const TCameraSetting* begin = move->begin.GetSetting();
  const TCameraSetting* end = move->end.GetSetting();
  // The negated comparison also rejects a duration that is not a number. A missing begin or end
  // setting is accepted only if its flag supplies the pose instead, which is what allows begin and
  // end to be read below without another test.
  if (!(move->duration > 0.0f) || (!begin && !move->useOriginalPosition) || (!end && !move->snapBack)) {
    done = 1;
    return;
  }
  // The home pose: the follow camera's current one under a manager.
  TEVector3 homePosition = startPosition, homeDirection = startDirection, homeUp = startUp;
  // Read again on every update, so a snap back heads for where the follow camera is now, not where
  // it was at the start.
  if (camera->manager) CameraFrame(camera->manager->GetFollowCamera(), &homePosition, &homeDirection, &homeUp);
  TEVector3 fromPosition, fromDirection, fromUp, toPosition, toDirection, toUp;
  if (move->useOriginalPosition) {
    fromPosition = startPosition, fromDirection = startDirection, fromUp = startUp;
  } else {
    fromPosition = begin->position, fromDirection = begin->direction, fromUp = begin->up;
  }
  if (move->snapBack) {
    toPosition = homePosition, toDirection = homeDirection, toUp = homeUp;
  } else {
    toPosition = end->position, toDirection = end->direction, toUp = end->up;
  }
  // Times are in microseconds and the duration in seconds: 500000 elapsed with a duration of 2
  // gives 0.25. The subtraction is done on the integers, before float could lose the small
  // difference between two large times.
  const float f = static_cast<float>(now - itemStart) * 0.000001f / move->duration;
  const float e = CameraEase(f, move->easeIn, move->easeOut);
  TEQuaternion from, to, mixed, rotation;
  FrameRotation(fromDirection, fromUp, &from);
  FrameRotation(toDirection, toUp, &to);
  QuaternionSlerp(from, to, &mixed, e);
  NormalizeQuaternion(mixed, &rotation);
  camera->LockView();
  camera->SetOrientation(rotation);
  camera->SetPosition(Add(Mul(fromPosition, 1.0f - e), Mul(toPosition, e)));
  camera->UnlockView();
  camera->UpdateView();
  // Tested after the pose is set, so the last frame still puts the camera on the end pose.
  if (f >= 1.0f) done = 1;
}

// --- Sequence camera -----------------------------------------------------------------------

TSequenceCamera::TSequenceCamera() { player.camera = this; }

// Reset clears keep and takes the start pose, so it precedes both the new keep value and the first
// item. The camera is kept at the end if either the sequence or the request asks for it. Activate
// reads inputControl, so the request's flag counts only if Setup has run before.
void TSequenceCamera::Setup(const TCameraSequenceRequest& request) {
  running = 1;
  player.camera = this;
  player.Reset();
  player.SetSequence(request.resource);
  const TCameraSequenceMR* sequence = player.GetSequence();
  player.keep = sequence && sequence->keepCameraSticked ? 1 : 0;
  player.StartNextItem();
  if (!player.keep) player.keep = request.keep;
  inputControl = request.inputControl;
}

void TSequenceCamera::Activate() {
  TCamera::Activate();
  const TCameraClientHooks* hooks = SequenceCameraHooksOf(this);
  if (inputControl && hooks && hooks->beginCutSceneInput) hooks->beginCutSceneInput(hooks->user);
}

void TSequenceCamera::Deactivate() {
  TCamera::Deactivate();
  const TCameraClientHooks* hooks = SequenceCameraHooksOf(this);
  if (inputControl && hooks && hooks->restoreInputControl) hooks->restoreInputControl(hooks->user);
}

void TSequenceCamera::ResetPlayer() {
  player.Reset();
  running = 0;
}

// ResetPlayer leaves the resource held, so it is released separately here.
void TSequenceCamera::Unbind() {
  ResetPlayer();
  player.SetSequence(nullptr);
  TCamera::Unbind();
}

void TSequenceCamera::Update(const TCameraFrameInfo& frame) {
  if (!running) return;
  player.Update(frame.time);
  if (!player.finished) return;
  // The manager's end of the sequence resets the player: the resource is
  // held for the report.
  TERef completed = player.resource;
  // With keep set the sequence camera is not ended and holds its last pose. Clearing running below
  // then stops further updates, so the completion is reported once.
  if (!player.keep && manager) manager->EndSequence();
  const TCameraClientHooks* hooks = SequenceCameraHooksOf(this);
  if (hooks && hooks->sequenceCompleted) hooks->sequenceCompleted(hooks->user, completed.Get());
  running = 0;
}

// Returns -1 before any event is raised if the sequence or the poster is missing. The start event
// comes before the request is posted. A keep of 0 leaves the choice to the sequence's own setting,
// see TSequenceCamera::Setup.
int32_t StartCameraSequenceCommand(TCameraSequenceMR* sequence, uint8_t inputControl, TCameraSequencePoster post,
                                   void* user) {
  if (!sequence || !post) return -1;
  sequence->RaiseOnStart();
  TCameraSequenceRequest request;
  request.resource = sequence;
  request.first = 0;
  request.inputControl = inputControl;
  request.keep = 0;
  post(user, request);
  return 0;
}
