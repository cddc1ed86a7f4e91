/*
 * Moves the cameras that players or tools steer directly. The manual camera borrows pose, zoom and
 * tilt from the follow camera on activation, then each Update eases its look point to the focus,
 * turns input into a heading and zoom, builds a goal behind the look point, resolves collision and
 * eases the pose there; deactivation gives the zoom back. The free camera either flies, with
 * ReadKeys and MouseMove storing inputs that Fly turns into motion, or is dragged about a picked
 * pivot. The fixed camera just takes a pose.
 */
#include "game/Camera/ManualCameras.h"

#include <cmath>

#include "game/Camera/CameraManager.h"
#include "game/Camera/CameraMath.h"
#include "game/Camera/FollowCamera.h"
#include "game/Settings/Records/CameraProfiles.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZScenePicker.h"

using namespace cam;

namespace {

// The origin doubles as the unset marker and is compared exactly.
bool IsUnsetPoint(const TEVector3& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }
// The second component of these 2D vectors is world z, so the angle runs from +x toward +z.
float Heading(const TEVector2& d) { return std::atan2(d.y, d.x); }
TEVector2 FromHeading(float angle) { return {std::cos(angle), std::sin(angle)}; }
// Brings an angle difference into -pi..pi, so headings on both sides of the seam compare
// correctly: 3.0 - (-3.0) = 6.0 becomes about -0.28.
float WrapPi(float a) {
  while (a > kPi) a -= kTwoPi;
  while (a < -kPi) a += kTwoPi;
  return a;
}

}  // namespace

// --- Manual camera --------------------------------------------------------------------------

void TManualCamera::Activate() {
  active = 1;
  running = 1;
  TFollowCamera* follow = manager ? manager->GetFollowCamera() : nullptr;
  if (follow) {
    SetPose(follow->GetPosition(), follow->GetDirection(), follow->GetUp());
    s = follow->s;
    t = follow->t;
    terrainTilt = follow->terrainTilt;
  }
  goal = GetPosition();
  // Zero direction and look point are unset markers: the next Update puts the look point straight
  // on the focus and derives the direction from it and goal.
  direction = {0.0f, 0.0f};
  lookPoint = {0.0f, 0.0f, 0.0f};
  time = 0.0f;
}

void TManualCamera::Deactivate() {
  active = 0;
  running = 0;
  TFollowCamera* follow = manager ? manager->GetFollowCamera() : nullptr;
  if (!follow) return;
  follow->s = s;
  follow->t = t;
  // The target is raised to at least 1: t 0.6 gives 1, while t 1.4 stays 1.4.
  follow->targetT = t < 1.0f ? 1.0f : t;
  follow->viewIndex = TFollowCamera::kViewHigh;
  follow->tiltSnap = 1;
}

void TManualCamera::GetViewOffset(TEVector3* out) {
  *out = manager ? manager->GetCurrentProfile().CameraOffset(t) : V(0.0f, 0.0f, 0.0f);
}

// Stores only the wish; the pose itself follows in Update. A non-zero heading also keeps Update
// from reloading s and t from the follow camera.
void TManualCamera::PlaceAt(const TEVector3& position, const TEVector2& heading) {
  goal = position;
  direction = Unit2(heading);
}

void TManualCamera::Update(const TCameraFrameInfo& frame) {
  if (!running || !manager) return;
  const TCameraProfile& profile = manager->GetCurrentProfile();
  const TCameraRS* settings = manager->GetCameraSettings();
  TFollowCamera* follow = manager->GetFollowCamera();
  const float dt = CameraFrameSeconds(frame);
  const TEVector3 position = GetPosition();
  // 1.-2. The look point catches up with the focus, faster when the camera
  // is close to it.
  const TEVector3 look = {frame.focus.x, frame.focus.y + profile.LookAtHeight(t), frame.focus.z};
  time += dt;
  if (look.x != lookPoint.x || look.y != lookPoint.y || look.z != lookPoint.z) {
    if (IsUnsetPoint(lookPoint)) {
      lookPoint = look;
    } else {
      // With followRate 5 and dt 0.016 the base blend is 0.08. The second term takes over near the
      // camera: at 0.5 m it gives 0.5, and from 0.25 m inward the look point jumps fully.
      const float b = std::fmin(std::fmax(followRate * dt, (0.75f - Len(Sub(look, position))) * 2.0f), 1.0f);
      lookPoint = Mad(lookPoint, Sub(look, lookPoint), b);
    }
    lookPointMoved = 1;
  } else {
    lookPointMoved = 0;
  }
  // 3. A direction and zoom to start from.
  if (IsZero2(direction)) {
    direction = Unit2(H(Sub(lookPoint, goal)));
    s = follow->s;
    t = follow->t;
  }
  // 4. Input.
  if (rotationInput != 0.0f || zoomInput != 0.0f) {
    const float speed = settings ? settings->manualRotationSpeed : 0.0f;
    float heading = Heading(direction) + Clamp(rotationInput * speed * dt, -kHalfPi, kHalfPi);
    // The limit is measured from the camera's real position, which lags behind the goal, so the
    // wanted heading can lead by at most a quarter turn. With reference 0, a heading of 2.0 is cut
    // to about 1.57.
    const TEVector2 toLook = Unit2(H(Sub(lookPoint, position)));
    if (!IsZero2(toLook)) {
      const float reference = Heading(toLook);
      const float away = WrapPi(heading - reference);
      if (away > kHalfPi) heading = reference + kHalfPi;
      if (away < -kHalfPi) heading = reference - kHalfPi;
    }
    direction = FromHeading(heading);
    if (zoomInputEnabled && settings) {
      // Zoom input moves along the length of the profile's path rather than changing t directly,
      // so manualMoveSpeed is a distance per second; s stays fixed.
      const float length = profile.PathLength(s, t) + dt * settings->manualMoveSpeed * zoomInput;
      t = profile.ViewPositionAtLength(s, length);
    }
  }
  // 5. Goal with the terrain tilt.
  const float h = profile.HorizontalDistance(s, t);
  TCameraGoal wanted;
  wanted.position = {lookPoint.x - h * direction.x, lookPoint.y + profile.VerticalDistance(t),
                     lookPoint.z - h * direction.y};
  wanted.lookAt = lookPoint;
  if (settings) {
    // The probes use the goal before any tilt is added; feeding the tilted height back in would
    // make the tilt depend on itself.
    const float tilt = WantedTerrainTilt(GetBoundScene(), profile, *settings, s, t, wanted, nullptr);
    terrainTilt = FollowTilt(terrainTilt, tilt, dt);
  }
  goal = wanted.position;
  goal.y += TerrainTiltHeight(profile, s, t, terrainTilt);
  // 6. Collision.
  TEVector3 reachable;
  ResolveCollision(dt, goal, lookPoint, &reachable);
  // 7. Position.
  const float ramp = std::fmin(4.0f * time, 1.0f);
  float a = std::fmin(followRate * dt, 1.0f);
  if (positionRamp || oneShotRamp) a = std::fmax(a, ramp);
  oneShotRamp = 0;
  // A non-finite collision result leaves the camera where it is.
  const TEVector3 moved = Finite(reachable) ? Mad(position, Sub(reachable, position), a) : position;
  // 8. Orientation.
  const TEVector3 from = (positionRamp || !orientationRamp) ? reachable : moved;
  TEVector3 view = Unit(Sub(lookPoint, from));
  // Covers a camera standing on its look point and a non-finite start point: the current direction
  // is kept.
  if (Len(view) == 0.0f || !Finite(view)) view = GetDirection();
  TEQuaternion current, target, mixed;
  GetOrientation(&current);
  TEVector3 up = V(0.0f, 1.0f, 0.0f);
  QuaternionFromForwardUp(&up, view, &target);
  float b = std::fmin(followRate * dt, 1.0f);
  if (orientationRamp) b = std::fmax(b, ramp);
  QuaternionSlerp(current, target, &mixed, b);
  NormalizeQuaternion(mixed, &target);
  // Position and orientation change under one lock, and UpdateView runs once both are set.
  LockView();
  SetPosition(moved);
  SetOrientation(target);
  UnlockView();
  UpdateView();
  // 9. Field of view.
  const float fov = profile.FieldOfView(t);
  if (fov != GetFieldOfView()) SetFieldOfView(fov);
}

// --- Free camera ----------------------------------------------------------------------------

TFreeCamera::TFreeCamera() { picker_.Adopt(new TKZScenePicker); }
TFreeCamera::~TFreeCamera() = default;

void TFreeCamera::Activate() {
  active = 1;
  prepared = 1;
  const TCamera* output = manager ? manager->GetOutputCamera() : nullptr;
  if (output) {
    TEVector3 position = output->GetPosition();
    if (mode == kModeFlight) position.y += 1.0f;
    SetPose(position, output->GetDirection(), output->GetUp());
  }
  const TEVector3 d = GetDirection();
  // The angles are recovered from the direction so that Fly continues from the current view. The
  // inner clamp keeps rounding just past 1 from making asin return NaN.
  pitch = Clamp(std::asin(Clamp(d.y, -1.0f, 1.0f)), kPitchDown, kPitchUp);
  // Yaw 0 faces +z, matching the sine and cosine order in Fly, and is kept in 0..2 pi.
  yaw = std::atan2(d.x, d.z);
  if (yaw < 0.0f) yaw += kTwoPi;
}

void TFreeCamera::Deactivate() {
  active = 0;
  prepared = 0;
}

void TFreeCamera::BeginDrag(int32_t modeBits, int32_t, float x, float y) {
  dragBits |= modeBits;
  lastX = x;
  lastY = y;
}

// An end mode of 0 keeps an orbit drag going and drops the other bits; other values clear
// everything.
void TFreeCamera::EndDrag(int32_t endMode, int32_t, float, float) { dragBits = endMode == 0 ? (dragBits & kDragOrbit) : 0; }

TEVector3 TFreeCamera::PickPivot(float* distance) {
  const TEVector3 origin = GetPosition();
  const TEVector3 view = GetDirection();
  float nearest = kInf;
  if (TKZScene* scene = GetBoundScene()) {
    auto* picker = picker_.As<TKZScenePicker>();
    picker->origin = origin;
    picker->direction = view;
    picker->Pick(scene);
    // A negative distance means no hit, so the nearer of the valid hits wins; with neither, the
    // pivot lies 25 units ahead.
    if (picker->nodeDistance >= 0.0f) nearest = picker->nodeDistance;
    if (picker->firstHit.distance >= 0.0f) nearest = std::fmin(nearest, picker->firstHit.distance);
  }
  if (!std::isfinite(nearest)) nearest = 25.0f;
  *distance = nearest;
  return Mad(origin, view, nearest);
}

void TFreeCamera::Drag(int32_t buttons, float x, float y) {
  if (mode == kModeFlight || !(buttons & 0x10)) return;
  float distance = 0.0f;
  // The pivot is picked anew on each call, before the camera moves.
  const TEVector3 pivot = PickPivot(&distance);
  const float dx = x - lastX, dy = y - lastY;
  // Orbit wins over dolly and dolly over pan when several bits are set.
  if (dragBits & kDragOrbit) {
    RotateAboutPoint(V(0.0f, 1.0f, 0.0f), pivot, dx * 8.0f);
    RotateAboutPoint(GetSide(), pivot, dy * 8.0f);
  } else if (dragBits & kDragDolly) {
    // The step scales with the pivot distance, slowing the approach: dx 0.1 at distance 10 moves 8
    // units, at distance 1 only 0.8.
    MoveAlongDirection(distance * dx * 8.0f);
  } else if (dragBits & kDragPan) {
    // The near distance is a floor, so panning still moves when the pivot is very close.
    const float reach = std::fmax(distance, GetNear());
    MoveAlongSide(reach * dx);
    MoveAlongUp(reach * dy);
  }
  lastX = x;
  lastY = y;
}

void TFreeCamera::MouseMove(int32_t buttons, float dx, float dy) {
  if (!(buttons & 1)) return;
  // The deltas replace earlier ones, and Fly clears them after use.
  look[0] = 0.025f * dx;
  look[1] = 0.025f * dy;
}

void TFreeCamera::ReadKeys(ICameraKeyboard* keyboard) {
  if (!keyboard) return;
  const int32_t keys[3][2] = {{kKeyForward, kKeyBack}, {kKeyLeft, kKeyRight}, {kKeyUp, kKeyDown}};
  float scale = 2.5f;
  // Modifiers multiply: Ctrl with Space gives 2.5 x 5 x 10 = 125 units per second, and Shift
  // halves that.
  if (keyboard->IsKeyDown(kKeySlow)) scale *= 0.5f;
  if (keyboard->IsKeyDown(kKeyFast)) scale *= 5.0f;
  if (keyboard->IsKeyDown(kKeyFaster)) scale *= 10.0f;
  for (int32_t axis = 0; axis < 3; ++axis) {
    const float plus = keyboard->IsKeyDown(keys[axis][0]) ? 1.0f : 0.0f;
    const float minus = keyboard->IsKeyDown(keys[axis][1]) ? 1.0f : 0.0f;
    move[axis] = (plus - minus) * scale;
  }
}

void TFreeCamera::Fly(int64_t elapsed) {
  float dt = static_cast<float>(elapsed) * 0.000001f;
  // Elapsed time is in microseconds. The cap keeps a long stall from becoming a leap: 2 s counts
  // as 0.5 s.
  dt = Clamp(dt, 0.0f, 0.5f);
  pitch = Clamp(pitch + look[1], kPitchDown, kPitchUp);
  yaw -= look[0];
  // fmod keeps the sign, hence the extra turn for negative results.
  yaw = std::fmod(yaw, kTwoPi);
  if (yaw < 0.0f) yaw += kTwoPi;
  look[0] = look[1] = 0.0f;
  const float cp = std::cos(pitch);
  const TEVector3 view = {std::sin(yaw) * cp, std::sin(pitch), std::cos(yaw) * cp};
  // The pitch limits keep the view off the vertical (the cosine stays above 0.07), so this cross
  // product does not vanish.
  const TEVector3 flatSide = Unit(Cross(V(0.0f, 1.0f, 0.0f), view));
  const TEVector3 up = Unit(Cross(view, flatSide));
  LockView();
  SetDirection(view, up);
  TEVector3 position = GetPosition();
  position = Mad(position, view, move[0] * dt);
  // move[1] is positive for the left key, hence the minus. The side is read after SetDirection and
  // so belongs to the new view.
  position = Mad(position, GetSide(), -move[1] * dt);
  // Up and down follow world y whatever the pitch.
  position.y += move[2] * dt;
  SetPosition(position);
  UnlockView();
  UpdateView();
}

// --- Fixed camera ---------------------------------------------------------------------------

void TFixedCamera::Apply(const TFixedCameraSetup& setup) {
  LockView();
  SetOrientation(setup.rotation);
  SetPosition(setup.position);
  UnlockView();
  UpdateView();
}
