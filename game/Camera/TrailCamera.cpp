// The trail camera and the trail parameters of launching resources.
#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/CameraMath.h"
#include "game/Camera/ScriptedCameras.h"
#include "kz/Entity/KZImage.h"

using namespace cam;

namespace {

// The position of a held local image.
bool ImagePosition(const TERef& image, TEVector3* out) {
  TEObject* object = image.Get();
  // On failure the output is left as it was. StartChase relies on this: without a usable target
  // the last position simply stays.
  if (!object || !object->IsKindOf(TKZLocalImage::kClassId)) return false;
  *out = static_cast<TKZLocalImage*>(object)->transform.position;
  return true;
}

}  // namespace

// --- Parameters ------------------------------------------------------------------------

void TTrailCameraParamsO::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(distance, 5.0f, 10);
  stream->SerializeFloatDefault(transitionSpeed, 2.0f, 11);
  stream->SerializeFloatDefault(overshootFactor, 0.2f, 12);
  stream->SerializeFloatDefault(zoomOutDuration, 3.5f, 13);
  stream->SerializeFloatDefault(zoomOutSpeed, 0.0f, 18);
  stream->SerializeFloatDefault(zoomOutAcceleration, 15.0f, 14);
  stream->SerializeFloatDefault(maxZoomOutDistance, 20.0f, 15);
  stream->SerializeFloatDefault(lagFactor, 5.0f, 16);
  stream->SerializeEmbedded(&shake, this, 17);
}

void TTrailCameraParamsO::SetOvershootFactor(float value) {
  // 1.7 becomes 1 and -0.3 becomes 0; a value that is not a number fails the first comparison and
  // also becomes 0.
  overshootFactor = value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
}

void TTrailCameraParamsO::SetMaxZoomOutDistance(float value) {
  // With a distance of 5, a value of 3 becomes 5 and 20 stays. The limit is the distance at the
  // time of the call.
  maxZoomOutDistance = value >= distance ? value : distance;
}

void TTrailCameraParamsO::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Distance", "Camera distance to the object to follow.", &distance);
  answer.Float("Transition speed",
               "Speed of transition from the follow camera to the trail camera (1 will cause the transition to last "
               "one second).",
               &transitionSpeed);
  const char* overshoot =
      "Percentage of the distance the object will overshoot after the followed object is not longer active (0.0 ... "
      "1.0).";
  // Writes take the long way so that the value passes through the setter and its limits; a plain
  // Float would store it directly. Reads need no limit and use Float.
  if (answer.IsSet()) {
    if (answer.Declare("Overshoot factor", overshoot, kPropertyTypeFloat)) {
      SetOvershootFactor(FloatFromPropertyWord(answer.Word()));
      answer.Answered();
    }
  } else {
    answer.Float("Overshoot factor", overshoot, &overshootFactor);
  }
  answer.Float("Zoom out duration",
               "Duration in which the camera zooms out after the followed object is no longer active (m).",
               &zoomOutDuration);
  answer.Float("Zoom out speed",
               "Initial speed in which the camera zooms out to the zoom out distance after the followed object is no "
               "longer active (m/s).",
               &zoomOutSpeed);
  answer.Float("Zoom out acceleration",
               "Acceleration in which the camera zooms out to the zoom out distance after the followed object is no "
               "longer active (m/s2).",
               &zoomOutAcceleration);
  const char* maximum =
      "Maximum distance the camera will zoom out after the followed object is no longer active (m, larger than the "
      "distance).";
  if (answer.IsSet()) {
    if (answer.Declare("Max zoom out distance", maximum, kPropertyTypeFloat)) {
      SetMaxZoomOutDistance(FloatFromPropertyWord(answer.Word()));
      answer.Answered();
    }
  } else {
    answer.Float("Max zoom out distance", maximum, &maxZoomOutDistance);
  }
  answer.Float("Lag factor",
               "Factor in which the camera interpolates to its desired position (higher = faster, choose some value "
               "between 1 and 10, and yes, I know this is a crap documentation line).",
               &lagFactor);
  answer.Object("Shake parameters", "Shake parameters, called when the shake zoom out starts.", &shake);
}

// Copies the numbers into a separate record. TTrailCamera keeps its own copy of that record, so
// later edits of these fields do not change a chase already running.
TCameraTrailParameters TTrailCameraParamsO::MakeParameters() const {
  TCameraTrailParameters p;
  p.distance = distance;
  p.transitionSpeed = transitionSpeed;
  p.overshootFactor = overshootFactor;
  p.zoomOutDuration = zoomOutDuration;
  p.zoomOutSpeed = zoomOutSpeed;
  p.zoomOutAcceleration = zoomOutAcceleration;
  p.maxZoomOutDistance = maxZoomOutDistance;
  p.lagFactor = lagFactor;
  p.shake = MakeShakeRequest(shake);
  return p;
}

// --- Camera ----------------------------------------------------------------------------

TTrailCamera::TTrailCamera() = default;

void TTrailCamera::StartChase(const TCameraTrailParameters& values, TEObject* target) {
  parameters = values;
  image = target;
  state = kChasing;
  // Taken at once so that the first update measures only the movement since the start, not the way
  // from an older target.
  ImagePosition(image, &lastPosition);
}

// The object is let go, and its last position, travel direction and speed carry the rest of the
// movement. The overshoot thus begins at the speed the object had.
void TTrailCamera::EndChase() {
  if (manager) manager->GetShakeManager().AddShake(parameters.shake);
  state = kOvershooting;
  image = nullptr;
  zoomTimer = 0.0f;
}

void TTrailCamera::DropTarget() {
  state = kIdle;
  image = nullptr;
}

void TTrailCamera::Unbind() {
  DropTarget();
  TCamera::Unbind();
}

// Positive speed brings the goal closer to the last position, negative speed moves it away, and
// the camera follows by the share f. At 30 m/s and 1/30 s, s is 1: a goal at 5 m moves to 4 m, and
// a camera at 5 m with f = 0.167 moves to 4.83 m.
bool TTrailCamera::OvershootStep(float dt, float f) {
  const float s = speed * dt;
  const float w = Len(Sub(lastPosition, goal)) - s;
  float c = Len(Sub(lastPosition, GetPosition()));
  c += (w - c) * f;
  bool hit = false;
  // A distance of 5 with an overshoot factor of 0.2 lets the camera come as near as 4 m.
  const float nearest = (1.0f - parameters.overshootFactor) * parameters.distance;
  if (c < nearest) {
    c = nearest;
    // Counts as a hit only while closing in. During the zoom out the speed is not positive, so the
    // near limit does not stop it.
    hit = s > 0.0f;
  }
  if (c > parameters.maxZoomOutDistance) {
    c = parameters.maxZoomOutDistance;
    hit = s < 0.0f;
  }
  // The travel direction points back along the path, so a positive length lies behind the object.
  // Goal and camera both end up on this one line, whatever side offset the camera had.
  goal = Mad(lastPosition, travelDirection, w);
  SetPosition(Mad(lastPosition, travelDirection, c));
  zoomTimer += dt;
  // Only EndChase resets the timer, so the duration covers the overshoot and the zoom out
  // together.
  if (zoomTimer > parameters.zoomOutDuration) {
    state = kIdle;
    image = nullptr;
  }
  return hit;
}

void TTrailCamera::Update(const TCameraFrameInfo& frame) {
  if (!manager || !(manager->GetModeFlags() & TCameraManager::kModeTrail)) return;
  const float dt = CameraFrameSeconds(frame);
  // With a lag factor of 5, a frame of 1/30 s covers a sixth of the remaining way. The cap at 1
  // keeps a long frame from carrying the camera past its goal.
  const float f = std::fmin(dt * parameters.lagFactor, 1.0f);
  switch (state) {
    case kChasing: {
      TEVector3 now;
      // If the image is lost the camera stands still until EndChase or DropTarget changes the
      // state.
      if (!ImagePosition(image, &now)) return;
      const TEVector3 moved = Sub(now, lastPosition);
      lastPosition = now;
      const float d = Len(moved);
      // An object at rest keeps the last direction and speed, and avoids the division by zero; the
      // camera then only turns toward it.
      if (d > 0.0f) {
        travelDirection = Mul(moved, -1.0f / d);
        // An update without elapsed time keeps the speed.
        if (dt > 0.0f) speed = d / dt;
      }
      const TEVector3 up = {0.0f, 1.0f, 0.0f};
      // If no rotation can be made from the direction, the current orientation becomes the wanted
      // one and the blend below turns nothing.
      if (!QuaternionFromForwardUp(&up, Sub(lastPosition, GetPosition()), &wanted)) GetOrientation(&wanted);
      LockView();
      if (d > 0.0f) {
        // Places the goal the full distance behind the object: for a step of (0, 0, 2) and a
        // distance of 5 the factor is -2.5 and the offset (0, 0, -5).
        goal = Mad(lastPosition, moved, -parameters.distance / d);
        SetPosition(Mad(GetPosition(), Sub(goal, GetPosition()), f));
      }
      TEQuaternion current, mixed, rotation;
      GetOrientation(&current);
      QuaternionSlerp(current, wanted, &mixed, f);
      NormalizeQuaternion(mixed, &rotation);
      SetOrientation(rotation);
      UnlockView();
      UpdateView();
      return;
    }
    case kOvershooting: {
      const bool hit = OvershootStep(dt, f);
      // The step may have run out the timer and gone idle while also reporting a hit; without the
      // state test the zoom out would start again.
      if (hit && state == kOvershooting) {
        // The goal may have run on beyond the near limit. The zoom out has to begin from where the
        // camera really is.
        goal = GetPosition();
        state = kZoomingOut;
        speed = -parameters.zoomOutSpeed;
        image = nullptr;
      }
      return;
    }
    case kZoomingOut: {
      // A hit here is the far limit, where the speed starts over from 0. Otherwise it grows more
      // negative: an acceleration of 15 adds 1.5 m/s of outward speed in 0.1 s.
      if (OvershootStep(dt, f))
        speed = 0.0f;
      else
        speed -= dt * parameters.zoomOutAcceleration;
      return;
    }
    default:
      return;
  }
}
