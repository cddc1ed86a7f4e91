/*
 * Keeps a camera behind a moving focus point. Each update settles the mode, moves the zoom values
 * s and t, and lets the mode build a goal; the goal is then tilted with the terrain and checked
 * for collision before the camera moves and turns toward it. Following drags a pivot behind the
 * focus, while the other modes turn the current view toward a point or an image. Mode changes are
 * stored as requests that the next update takes up. The steps read what earlier ones wrote, so
 * their order matters.
 */
#include "game/Camera/FollowCamera.h"

#include <cmath>

#include "game/Camera/CameraManager.h"
#include "game/Camera/CameraMath.h"
#include "game/Entity/Core/LocalImage.h"
#include "game/Settings/Records/CameraProfiles.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZScene.h"

using namespace cam;

namespace {

constexpr float kTwoOverPi = 0.63661975f;
constexpr float kWideTurn = 1.2566371f;

TEVector2 UnsetPoint2() { return {kInf, kInf}; }
// One infinite or NaN coordinate is enough to make the whole point count as unset.
bool IsUnset2(const TEVector2& p) { return !std::isfinite(p.x) || !std::isfinite(p.y); }
TEVector2 Sub2(const TEVector2& a, const TEVector2& b) { return {a.x - b.x, a.y - b.y}; }
TEVector2 Or(const TEVector2& v, const TEVector2& fallback) { return IsZero2(v) ? fallback : v; }

}  // namespace

TFollowCamera::TFollowCamera() { Reset(); }

void TFollowCamera::Reset() {
  currentMode = requestedMode = kFollow;
  modeTimer = 0.0f;
  snap = 0;
  turnConeAngle = 0.15f;
  turnPoint = Unset();
  turnSpeed = 0.0f;
  maxTurnSpeed = 8.0f;
  lookAtPoint = Unset();
  lastGoal = TCameraGoal{};
  s = 1.0f;
  t = 1.0f;
  targetT = 0.0f;
  followRate = 12.0f;
  // Unset pivots make the next FollowGoal take its direction from the camera position shown at
  // that time.
  pivot = smoothedPivot = UnsetPoint2();
  remainingSwing = 0.0f;
  forcedPending = 0;
  forcedDirection = forcedFrom = {0.0f, 0.0f};
  terrainTilt = 0.0f;
  tiltSnap = 0;
  pitchCorrection = 0.0f;
  lockOnId = -1;
  lockOnAngleLimit = 0.0f;
  lockOnTurnRate = 1.0f;
  lockOnTimeout = 0.0f;
  lockOnOverride = 0;
  viewIndex = kViewLow;
  rotationInput = 0.0f;
}

int32_t TFollowCamera::Bind(TEObject* owner, TEObject* scene) {
  if (!owner || !scene) return -1;
  TKZCamera::Bind(owner, scene);
  Reset();
  // Comes after Reset, which leaves targetT at 0. With t and targetT both 1 the camera starts
  // without a zoom movement.
  s = 0.5f;
  t = 1.0f;
  targetT = 1.0f;
  return 0;
}

// Null without a manager. The goal methods dereference it unchecked, relying on Update to return
// early in that case.
const TCameraProfile* TFollowCamera::Profile() const { return manager ? &manager->GetCurrentProfile() : nullptr; }

const TCameraViewSettings* TFollowCamera::SelectedView() const {
  const TCameraProfile* profile = Profile();
  if (!profile) return nullptr;
  switch (viewIndex) {
    case kViewHigh: return &profile->highView;
    case kViewCloseUp: return &profile->closeUpView;
    // Any index other than the high and close-up views selects the low view.
    default: return &profile->lowView;
  }
}

void TFollowCamera::GetViewOffset(TEVector3* out) {
  const TCameraProfile* profile = Profile();
  *out = profile ? profile->CameraOffset(t) : V(0.0f, 0.0f, 0.0f);
}

bool TFollowCamera::FindLockOnImage(TEVector3* position) const {
  TKZScene* scene = GetBoundScene();
  if (!scene || lockOnId == -1) return false;
  TKZImage* image = scene->GetImageManager().FindImageById(lockOnId);
  // Guards the cast below. On every false return the caller's position is left untouched.
  if (!image || !image->IsKindOf(TLocalImage::kClassId)) return false;
  *position = static_cast<TLocalImage*>(image)->transform.position;
  return true;
}

// --- Small operations ----------------------------------------------------------------------

void TFollowCamera::SetView(int32_t index) {
  if (index == viewIndex) return;
  viewIndex = index;
  // The view's index is also its zoom value. Setting t and targetT together makes the change
  // immediate instead of a glide.
  t = targetT = static_cast<float>(index);
  tiltSnap = 1;
  // Drops a collision recovery in progress, which belonged to the previous view's distance.
  if (collisionState != kCollisionFree) {
    collisionState = kCollisionFree;
    recoveryProgress = 0.0f;
  }
}

void TFollowCamera::SetZoom(float newS, float newT) {
  s = newS;
  t = newT;
  // Zoom values below 1 are only a starting point: with newT 0.4, Update raises t to 1 at 3 per
  // second, in 0.2 s.
  targetT = newT < 1.0f ? 1.0f : newT;
  viewIndex = kViewHigh;
  tiltSnap = 1;
}

void TFollowCamera::ForceDirection(const TEVector2& direction) {
  forcedDirection = direction;
  // FollowGoal uses the request up in one frame. Until it is cleared, TurnGoal keeps its
  // direction.
  forcedPending = 1;
  forcedFrom = Unit2(H(GetDirection()));
}

void TFollowCamera::SetLookAtPoint(const TEVector3& point) {
  lookAtPoint = point;
  requestedMode = kLookAtPoint;
}

void TFollowCamera::ClearLookAtPoint() {
  lookAtPoint = Unset();
  requestedMode = kFollow;
}

void TFollowCamera::ClearTurnPoint() {
  // Only a turn that is already running is ended; one merely requested stays requested.
  if (currentMode != kTurnTowardPoint) return;
  turnSpeed = 0.0f;
  turnPoint = Unset();
  requestedMode = kFollow;
}

void TFollowCamera::SetLockOn(int32_t imageId, float timeout, float angleLimit, float turnRate, uint8_t overrideFlag) {
  lockOnId = imageId;
  lockOnTimeout = timeout;
  lockOnAngleLimit = angleLimit;
  lockOnTurnRate = turnRate;
  lockOnOverride = overrideFlag;
}

void TFollowCamera::ClearLockOn() {
  lockOnTurnRate = 0.0f;
  lockOnAngleLimit = 0.0f;
  lockOnId = -1;
  lockOnTimeout = 0.0f;
  lockOnOverride = 0;
  // Asks for following only if the lock-on is running, so another mode is not disturbed.
  if (currentMode == kLockOn) requestedMode = kFollow;
}

void TFollowCamera::PlacePivot(const TCameraGoal& goal) {
  const TCameraProfile* profile = Profile();
  const TCameraViewSettings* view = SelectedView();
  if (!profile || !view) return;
  const TEVector2 direction = Unit2(H(Sub(goal.lookAt, goal.position)));
  const float reach = profile->HorizontalDistance(s, t) * (1.0f - view->rotationPointOffset);
  // Puts the pivot on the line from the look-at point back to the camera. With a distance of 10
  // and an offset of 0.25 it lies 7.5 behind the point.
  pivot = {goal.lookAt.x - reach * direction.x, goal.lookAt.z - reach * direction.y};
  // Both pivots agree, so following resumes without a swing to catch up.
  smoothedPivot = pivot;
}

// Places the camera at once, without smoothing or collision. The direction should be a horizontal
// unit vector, because its length scales the distance.
void TFollowCamera::PlaceBehind(const TEVector3& point, const TEVector2& direction) {
  const TCameraProfile* profile = Profile();
  if (!profile) return;
  const TEVector3 look = {point.x, point.y + profile->LookAtHeight(t), point.z};
  const float h = profile->HorizontalDistance(s, t);
  const TEVector3 goal = {look.x - h * direction.x, look.y + profile->VerticalDistance(t), look.z - h * direction.y};
  lastGoal = {goal, look, Unset()};
  PlacePivot(lastGoal);
  const TEVector3 view = Unit(Sub(look, goal));
  // If goal and look-at point coincide there is no view to take, and the current direction stays.
  SetPose(goal, Len(view) > 0.0f ? view : GetDirection(), V(0.0f, 1.0f, 0.0f));
}

// --- Update --------------------------------------------------------------------------------

bool TFollowCamera::LockOnTest() {
  // A lock-on may interrupt following, or a look-at when the override flag is set, but not a turn
  // toward a point.
  if (!(requestedMode == kFollow || (requestedMode == kLookAtPoint && lockOnOverride)) || lockOnId == -1) return false;
  TEVector3 image;
  if (!FindLockOnImage(&image) || snap) return false;
  const TEVector2 view = Unit2(H(GetDirection()));
  const TEVector2 toward = Unit2(H(Sub(image, GetPosition())));
  // The negated test also rejects a NaN angle. A limit of 0 never locks on.
  if (!(Angle2(view, toward) < lockOnAngleLimit)) return false;
  requestedMode = kLockOn;
  return true;
}

void TFollowCamera::ModeStep(float dt) {
  LockOnTest();
  if (requestedMode == currentMode) {
    // Seconds spent in the current mode; Update uses them to tighten the look-at and lock-on
    // movement.
    modeTimer += dt;
    return;
  }
  modeTimer = 0.0f;
  currentMode = requestedMode;
  // The pivot was not maintained in the other modes. Rebuilding it from the last goal lets
  // following continue in the present direction.
  if (currentMode == kFollow) PlacePivot(lastGoal);
}

TEVector2 TFollowCamera::RemoveOffset(const TEVector2& frame, const TEVector3& point, const TEVector3& look,
                                      const TEVector2& fallback) {
  TEVector3 o;
  GetViewOffset(&o);
  // Camera-space x is to the left of the horizontal frame, z along it.
  const TEVector2 left = {frame.y, -frame.x};
  // Turns the view offset from camera space into the ground plane: for frame (1, 0) an offset of x
  // = 2 becomes (0, -2).
  const TEVector2 turned = {o.x * left.x + o.z * frame.x, o.x * left.y + o.z * frame.y};
  // Shifting the point back by the offset gives the direction in which the offset camera has that
  // point ahead. A zero result yields the fallback.
  return Or(Unit2({point.x - turned.x - look.x, point.z - turned.y - look.z}), fallback);
}

TCameraGoal TFollowCamera::FollowGoal(const TEVector3& look, float dt) {
  const TCameraProfile& profile = *Profile();
  const TCameraViewSettings& view = *SelectedView();
  const TEVector2 l = H(look);
  TEVector2 d;
  // A forced direction comes first, then the shown camera after a snap or reset, and otherwise the
  // pivot.
  if (forcedPending) {
    d = forcedDirection;
    forcedPending = 0;
  } else if (IsUnset2(pivot) || snap) {
    const TEVector3 shown = manager ? manager->GetOutputPosition() : Unset();
    d = Finite(shown) ? Or(Unit2(Sub2(l, H(shown))), {1.0f, 0.0f}) : TEVector2{1.0f, 0.0f};
  } else {
    // The pivot acts like a trailer: a focus moving sideways turns the view, one moving straight
    // away from it does not.
    d = Unit2(Sub2(l, pivot));
    if (Finite(lastGoal.lookAt)) {
      const TEVector2 r = Or(Unit2(Sub2(H(lastGoal.lookAt), pivot)), {1.0f, 0.0f});
      // The focus has passed the pivot within one frame, which would flip the view. With the pivot
      // at 0 and the focus going from 5 to -1, the old direction stays and the smoothed pivot
      // shifts by -6 with the focus.
      if (Dot2(r, d) < 0.0f) {
        d = r;
        smoothedPivot = {smoothedPivot.x + look.x - lastGoal.lookAt.x, smoothedPivot.y + look.z - lastGoal.lookAt.z};
      }
    }
  }
  d = Or(d, {1.0f, 0.0f});
  if (rotationInput != 0.0f) {
    // No null test is needed, since Update returns early without a manager.
    const TCameraRS* settings = manager->GetCameraSettings();
    const float speed = settings ? settings->manualRotationSpeed : 0.0f;
    // At most a quarter turn per frame, however long the step is.
    d = Rotate2(d, Clamp(rotationInput * speed * dt, -kHalfPi, kHalfPi));
  }
  const float h = profile.HorizontalDistance(s, t);
  const float back = 1.0f - profile.RotationPointOffset(t);
  // Sets the pivot anew at its fixed distance behind the focus, which is what drags it along.
  pivot = {l.x - h * back * d.x, l.y - h * back * d.y};
  if (IsUnset2(smoothedPivot) || snap) {
    smoothedPivot = pivot;
    remainingSwing = 0.0f;
  } else {
    const TEVector2 p = Unit2(Sub2(smoothedPivot, l));
    const TEVector2 q = Unit2(Sub2(pivot, l));
    // The smoothed pivot turns toward the real one at a limited speed. If they are 0.5 apart with
    // speed 2 and a step of 0.1 s, it turns 0.2 and 0.3 remains for Update's position weight.
    remainingSwing = Angle2(p, q);
    float turned = 0.0f;
    const TEVector2 direction = Turn2(p, q, view.rotationSpeed * dt, &turned);
    remainingSwing -= turned;
    if (remainingSwing < 0.0f) remainingSwing = 0.0f;
    const float reach =
        back * (view.distanceHorizMin + s * (view.distanceHorizMax - view.distanceHorizMin));
    smoothedPivot = {l.x + reach * direction.x, l.y + reach * direction.y};
  }
  // The goal follows the smoothed pivot, not d, so sharp turns of the focus reach the camera
  // gradually.
  const TEVector2 e = Or(Unit2(Sub2(l, smoothedPivot)), {1.0f, 0.0f});
  TCameraGoal goal;
  goal.position = {look.x - h * e.x, look.y + profile.VerticalDistance(t), look.z - h * e.y};
  goal.lookAt = look;
  goal.secondary = Unset();
  return goal;
}

namespace {

TCameraGoal GoalAlong(const TCameraProfile& profile, float s, float t, const TEVector3& look, const TEVector2& dir) {
  const float h = profile.HorizontalDistance(s, t);
  TCameraGoal goal;
  goal.position = {look.x - h * dir.x, look.y + profile.VerticalDistance(t), look.z - h * dir.y};
  goal.lookAt = look;
  goal.secondary = Unset();
  return goal;
}

}  // namespace

TCameraGoal TFollowCamera::LookAtGoal(const TEVector3& look, float dt) {
  const TCameraProfile& profile = *Profile();
  const float speed = SelectedView()->rotationSpeed;
  const TEVector2 f = Or(Unit2(H(GetDirection())), {1.0f, 0.0f});
  TEVector2 direction = f;
  const TEVector3& p = lookAtPoint;
  if (Finite(p)) {
    const TEVector2 r = Or(Unit2(H(Sub(look, GetPosition()))), f);
    TEVector2 a = RemoveOffset(r, p, look, f);
    // Limits the turn toward the point to this frame's share of the rotation speed.
    if (Angle2(a, f) > speed * dt) a = Turn2(f, a, speed * dt);
    // The second candidate turns toward the focus at a quarter of the speed.
    const TEVector2 b = Turn2(f, Or(Unit2(H(Sub(look, GetPosition()))), f), speed * dt * 0.25f);
    // Near the focus the direction to the point swings wildly, so its weight is 0 up to 2 units
    // away, 0.5 at 4 and 1 from 6.
    const float e = Clamp((Len2(H(Sub(p, look))) - 2.0f) * 0.25f, 0.0f, 1.0f);
    direction = {(1.0f - e) * b.x + e * a.x, (1.0f - e) * b.y + e * a.y};
  }
  TCameraGoal goal = GoalAlong(profile, s, t, look, direction);
  // A set secondary point makes Orient pitch part of the way toward it.
  if (Finite(p)) goal.secondary = {p.x, p.y + profile.LookAtHeight(t), p.z};
  return goal;
}

TCameraGoal TFollowCamera::TurnGoal(const TEVector3& look, float dt) {
  const TCameraProfile& profile = *Profile();
  const TEVector2 f = Or(Unit2(H(GetDirection())), {1.0f, 0.0f});
  TEVector2 direction = f;
  const TEVector3& p = turnPoint;
  if (Finite(p) && !forcedPending) {
    const TEVector2 a = Or(Unit2(H(Sub(p, look))), f);
    const TEVector2 wanted = RemoveOffset(a, p, look, f);
    // Measures how far ahead the point lies: 0 when beside or behind, 1 from 8 units on.
    const float u = Clamp(Dot2(H(Sub(p, look)), f) * 0.125f, 0.0f, 1.0f);
    // A far point must stay in the narrow cone, a near one gets the wide one. With u at 0.5 and a
    // cone of 0.15 the allowed angle is 0.703.
    const float allowed = (1.0f - u) * kWideTurn + u * turnConeAngle;
    const float angle = Angle2(wanted, f);
    if (angle > allowed) {
      // Turns only as far as the cone's edge plus 0.01, so that the view ends just inside and does
      // not trigger again at once.
      const TEVector2 needed = Turn2(f, wanted, angle - allowed + 0.01f);
      // Gains 40 per second, so the default maximum of 8 is reached after 0.2 s.
      turnSpeed = std::fmin(turnSpeed + 40.0f * dt, maxTurnSpeed);
      float turned = 0.0f;
      direction = Turn2(f, needed, turnSpeed * dt, &turned);
      // When less turning was needed than allowed, the speed drops to what was really used and the
      // next frame builds on that. The dt test avoids a division by zero.
      if (turned < turnSpeed * dt && dt > 0.0f) turnSpeed = turned / dt;
    }
  }
  if (direction.x == f.x && direction.y == f.y) turnSpeed = 0.0f;
  TCameraGoal goal = GoalAlong(profile, s, t, look, direction);
  if (Finite(p)) goal.secondary = {p.x, p.y + profile.LookAtHeight(t), p.z};
  return goal;
}

TCameraGoal TFollowCamera::LockOnGoal(const TEVector3& look, float dt) {
  const TCameraProfile& profile = *Profile();
  const TEVector2 f = Or(Unit2(H(GetDirection())), {1.0f, 0.0f});
  TEVector3 image;
  // While the image cannot be found the view holds its direction; the lock-on itself stays set.
  if (!FindLockOnImage(&image)) return GoalAlong(profile, s, t, look, f);
  const TEVector2 a = RemoveOffset(Or(Unit2(H(Sub(image, look))), f), image, look, f);
  float turned = 0.0f;
  const TEVector2 direction = Turn2(f, a, lockOnTurnRate * dt, &turned);
  // The timeout counts down only in frames that reach the image's direction. A negative timeout
  // never expires, and 0 ends the lock on the first such frame.
  if (turned >= Angle2(f, a) && lockOnTimeout >= 0.0f) {
    lockOnTimeout -= dt;
    if (lockOnTimeout <= 0.0f) ClearLockOn();
  }
  TCameraGoal goal = GoalAlong(profile, s, t, look, direction);
  goal.secondary = {image.x, image.y + profile.LookAtHeight(t), image.z};
  return goal;
}

float TerrainTiltHeight(const TCameraProfile& profile, float s, float t, float tilt) {
  if (tilt == 0.0f) return 0.0f;
  const float h = profile.HorizontalDistance(s, t);
  const float v = profile.VerticalDistance(t);
  // Keeps the horizontal distance and changes the height until the view angle differs by the tilt.
  // With h 10, v 5 and tilt 0.1 the result is -1.19: a positive tilt lowers the camera.
  return -std::tan(std::atan2(-v, h) + tilt) * h - v;
}

float FollowTilt(float current, float wanted, float dt) {
  // The gap is first capped at 2 radians per second and then eased: a gap of 0.5 with dt 0.05 is
  // cut to 0.1 and moves by 0.03.
  return current + Clamp(wanted - current, -2.0f * dt, 2.0f * dt) * std::fmin(6.0f * dt, 1.0f);
}

float WantedTerrainTilt(TKZScene* scene, const TCameraProfile& profile, const TCameraRS& settings, float s, float t,
                        const TCameraGoal& goal, int32_t* probes) {
  (void)s;
  if (!scene) return 0.0f;
  TEVector2 g = Unit2(H(Sub(goal.lookAt, goal.position)));
  if (IsZero2(g)) g = {0.0f, 1.0f};
  const TEVector3 base = {goal.lookAt.x, goal.lookAt.y - profile.LookAtHeight(t), goal.lookAt.z};
  if (!Finite(base)) return 0.0f;
  float heights[3];
  // Probes the ground 3, 6 and 9 units ahead of the focus along the view.
  for (int32_t i = 0; i < 3; ++i) {
    const float along = 3.0f * static_cast<float>(i + 1);
    // The first lift equals the distance ahead and finds slopes up to 45 degrees either way. The
    // higher one is tried only if that misses.
    const float lifts[2] = {along, 10.0f * static_cast<float>(i + 1)};
    bool found = false;
    for (float lift : lifts) {
      TKZNodeRayQuery query;
      const TEVector3 start = {base.x + along * g.x, base.y + lift, base.z + along * g.y};
      InitNodeRayQuery(&query, start, V(0.0f, -1.0f, 0.0f), 2.0f * lift, nullptr);
      float distance = 0.0f;
      if (probes) ++*probes;
      found = scene->GroundRayTest(query, &distance);
      // Released on every pass, before the result can leave the loop.
      ReleaseNodeRayQuery(&query);
      if (found) {
        heights[i] = start.y - distance;
        break;
      }
    }
    // One probe without ground is enough to give up the tilt.
    if (!found) return 0.0f;
  }
  // Only ground that keeps rising or keeps falling tilts the camera, so single bumps and dips do
  // not. Level ground passes both tests with slope 0.
  const bool rising = heights[0] >= base.y && heights[1] >= heights[0] && heights[2] >= heights[1];
  const bool falling = heights[0] <= base.y && heights[1] <= heights[0] && heights[2] <= heights[1];
  if (!rising && !falling) return 0.0f;
  // Averages the three angles from the base: heights 1, 2 and 3 above it each give 0.322.
  const float slope = (std::atan2(heights[2] - base.y, 9.0f) + std::atan2(heights[1] - base.y, 6.0f) +
                       std::atan2(heights[0] - base.y, 3.0f)) *
                      0.33333334f;
  const float low = settings.tiltingBaseAngleMin, range = settings.tiltingBaseAngleMax - low;
  // The tilt fades in between the two base angles. If they leave no range it switches on fully
  // above the lower one, which avoids dividing by zero.
  const float k = range > 0.0f ? Clamp((std::fabs(slope) - low) / range, 0.0f, 1.0f)
                               : (std::fabs(slope) > low ? 1.0f : 0.0f);
  return slope < 0.0f ? -profile.TiltDown(t) * k : profile.TiltUp(t) * k;
}

void TFollowCamera::Orient(const TCameraGoal& goal, float dt) {
  const TCameraProfile& profile = *Profile();
  // Reads the position Update has just set, so this must run after the move.
  const TEVector3 position = GetPosition();
  TEVector3 direction = Unit(Sub(goal.lookAt, position));
  if (Len(direction) == 0.0f || !Finite(direction)) direction = GetDirection();
  float wanted = 0.0f;
  if (Finite(goal.secondary)) {
    const float e1 = std::atan2(goal.secondary.y - position.y, Len2(H(Sub(goal.secondary, position))));
    const float e0 = std::atan2(-profile.VerticalDistance(t), profile.HorizontalDistance(s, t));
    // Half the difference between the angle to the second point and the usual viewing angle: from
    // -0.4 to -0.1 the correction is 0.15. Both points thus share the picture.
    wanted = (e1 - e0) * 0.5f;
  }
  const float change = Clamp(wanted - pitchCorrection, -2.0f * dt, 2.0f * dt);
  // Eased as in FollowTilt; without a second point it runs back to 0.
  pitchCorrection += change * std::fmin(6.0f * dt, 1.0f);
  // The basis of the view, then turned about its side axis.
  const TEVector3 side = Unit(Cross(V(0.0f, 1.0f, 0.0f), direction));
  TEVector3 up = Unit(Cross(direction, side));
  // A vertical view has no side axis, so the current up vector is kept.
  if (Len(side) == 0.0f) up = GetUp();
  const float c = std::cos(pitchCorrection), sn = std::sin(pitchCorrection);
  const TEVector3 turnedDirection = Unit(Add(Mul(direction, c), Mul(up, sn)));
  const TEVector3 turnedUp = Unit(Sub(Mul(up, c), Mul(direction, sn)));
  SetDirection(turnedDirection, turnedUp);
}

void TFollowCamera::Update(const TCameraFrameInfo& frame) {
  const TCameraProfile* profile = Profile();
  const TCameraRS* settings = manager ? manager->GetCameraSettings() : nullptr;
  // Everything below, including the goal methods, relies on the manager and profile tested here.
  if (!profile || !settings) return;
  const float dt = CameraFrameSeconds(frame);
  // 1. Mode.
  ModeStep(dt);
  // 2. Look point.
  const TEVector3 look = {frame.focus.x, frame.focus.y + profile->LookAtHeight(t), frame.focus.z};
  // 3. Zoom: t toward its target; s keeps the current distance in range.
  const float tStep = 3.0f * dt;
  // Moves 3 per second and stops exactly at the target.
  t = targetT > t ? std::fmin(t + tStep, targetT) : std::fmax(t - tStep, targetT);
  const float hMin = profile->HorizontalMin(t), hMax = profile->HorizontalMax(t);
  const TEVector3 position = GetPosition();
  const float distance = std::fmax(Len2(H(Sub(position, look))), hMin);
  // Derives s from where the camera really is: in a range of 4 to 10, a distance of 7 gives 0.5.
  // An empty range keeps the old s and avoids dividing by zero.
  if (hMax > hMin) s = (std::fmin(distance, hMax) - hMin) / (hMax - hMin);
  // 4. Goal.
  TCameraGoal goal;
  switch (currentMode) {
    case kLookAtPoint: goal = LookAtGoal(look, dt); break;
    case kTurnTowardPoint: goal = TurnGoal(look, dt); break;
    case kLockOn: goal = LockOnGoal(look, dt); break;
    default: goal = FollowGoal(look, dt); break;
  }
  // 5. Terrain tilt.
  lastGroundProbes = 0;
  const float wantedTilt = WantedTerrainTilt(GetBoundScene(), *profile, *settings, s, t, goal, &lastGroundProbes);
  if (tiltSnap) {
    terrainTilt = wantedTilt;
    tiltSnap = 0;
  } else {
    terrainTilt = FollowTilt(terrainTilt, wantedTilt, dt);
  }
  // Added before the collision step, so that the tilted height is the one tested.
  goal.position.y += TerrainTiltHeight(*profile, s, t, terrainTilt);
  // 6. Collision.
  TEVector3 reachable;
  ResolveCollision(dt, goal.position, goal.lookAt, &reachable);
  // 7. Position.
  float a = std::fmin(1.0f, followRate * dt);
  // From half a second after the mode change the weight is 1 and the camera sits on its goal.
  if (currentMode == kLookAtPoint || currentMode == kLockOn) a = std::fmin(1.0f, std::fmax(a, 2.0f * modeTimer));
  if (collisionSnap || snap) a = 1.0f;
  // A large swing left over pulls the camera harder toward its goal: 0.785 gives 0.5, a quarter
  // turn or more gives 1.
  const float w = std::fmin(1.0f, remainingSwing * kTwoOverPi);
  if (Finite(reachable)) {
    const TEVector3 toward = Sub(reachable, position);
    // Within 0.02 units the camera takes the goal itself, which ends the ever smaller steps.
    SetPosition(Len(toward) > 0.02f ? Mad(position, toward, std::fmax(a, w)) : reachable);
  }
  // 8. Orientation.
  Orient(goal, dt);
  // 9. Field of view.
  const float fov = profile->FieldOfView(t);
  if (fov != GetFieldOfView()) SetFieldOfView(fov);
  // 10. Book-keeping.
  lastGoal = goal;
  // Drops a forced direction that FollowGoal did not use, once the view is within about 2.6
  // degrees of it.
  if (forcedPending && Dot2(Unit2(H(GetDirection())), forcedDirection) > 0.999f) forcedPending = 0;
  // Cleared last because the mode, goal and position steps above all read it; a snap lasts one
  // frame.
  snap = 0;
}
