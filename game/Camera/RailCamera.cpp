// The rail camera: keeps to a map's camera rail and looks at the focus.
#include <cmath>

#include "base/Math/EMatrix.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/CameraMath.h"
#include "game/Camera/CameraResources.h"
#include "game/Camera/PathMotion.h"
#include "game/Camera/ScriptedCameras.h"
#include "kz/Entity/KZImage.h"
#include "kz/World/KZScene.h"

using namespace cam;

namespace {

constexpr float kRailTwoPi = 6.2831853f;

// Exact comparison with no tolerance, so the smallest change in the focus counts as movement.
bool SamePoint(const TEVector3& a, const TEVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

TRailCamera::TRailCamera() : focus(Unset()), goal(Unset()) {}

// The rail's follower is a plain pointer back to this camera, so it must be cleared before the
// camera goes. It is cleared only while it still names this camera, because another one may have
// taken the rail since.
TRailCamera::~TRailCamera() {
  if (TCameraRailMR* current = GetRail(); current && current->follower == this) current->follower = nullptr;
}

TCameraRailMR* TRailCamera::GetRail() const {
  TEObject* object = rail.Get();
  return object && object->IsKindOf(TCameraRailMR::kClassId) ? static_cast<TCameraRailMR*>(object) : nullptr;
}

void TRailCamera::Reset() {
  TCamera::Reset();
  if (TCameraRailMR* current = GetRail(); current && current->follower == this) current->follower = nullptr;
  rail = nullptr;
  targetImageId = -1;
  transitionRate = 0.0f;
  heightOffset = 0.0f;
  valid = 0;
  points.Clear();
  snap = 0;
  parameter = -1.0f;
  focusMoved = 0;
  focus = Unset();
  goal = Unset();
  followRate = 5.0f;
}

int32_t TRailCamera::Bind(TEObject* owner, TEObject* scene) {
  snap = 1;
  return TCamera::Bind(owner, scene);
}

void TRailCamera::Unbind() {
  ReleaseRail();
  points.Clear();
  TCamera::Unbind();
}

void TRailCamera::TakeRail(const TCameraRailRequest& request) {
  if (request.rail == rail.Get() && request.targetImageId == targetImageId &&
      request.transitionRate == transitionRate && request.heightOffset == heightOffset)
    return;
  // Must run before the rail reference is replaced, since GetRail reads that reference.
  if (TCameraRailMR* current = GetRail(); current && current->follower == this) current->follower = nullptr;
  rail = request.rail;
  targetImageId = request.targetImageId;
  transitionRate = request.transitionRate;
  heightOffset = request.heightOffset;
  if (TCameraRailMR* taken = GetRail()) taken->follower = this;
  // A negative parameter means not yet placed on the path; the next update then takes the nearest
  // parameter directly instead of walking to it.
  parameter = -1.0f;
  valid = 1;
  RebuildPoints();
  const TCamera* shown = manager ? static_cast<const TCamera*>(manager->GetOutputCamera()) : this;
  TEQuaternion rotation;
  shown->GetOrientation(&rotation);
  const TEVector3 position = shown->GetPosition();
  LockView();
  SetPosition(position);
  SetOrientation(rotation);
  UnlockView();
  UpdateView();
  // Gives Update a position to hold if the target image cannot be found on the first frame.
  goal = position;
  snap = 1;
}

// The points stay in the list; clearing the valid flag is what stops Update from using them.
void TRailCamera::ReleaseRail() {
  if (TCameraRailMR* current = GetRail(); current && current->follower == this) current->follower = nullptr;
  valid = 0;
  targetImageId = -1;
  rail = nullptr;
  transitionRate = 0.0f;
  heightOffset = 0.0f;
}

// Items without a setting are skipped, so a point's index can differ from its item's index.
void TRailCamera::RebuildPoints() {
  points.Clear();
  TCameraRailMR* current = GetRail();
  if (!current) return;
  for (int32_t i = 0; i < current->items.GetCount(); ++i) {
    TCameraItemMR* item = current->items.GetCameraItem(i);
    TCameraSettingLink* link = item ? item->GetFirstLink() : nullptr;
    if (const TCameraSetting* setting = link ? link->GetSetting() : nullptr) points.Add(setting->position);
  }
}

// Needs at least one point, which Update ensures. Works in x and z only; the height comes from the
// path. With F (0, 0), T (0, -4) and a segment from (-2, 8) to (2, 8), D is (0, 4), the
// denominator -16, u = 2 and s = 0.5, giving (0, 8).
bool TRailCamera::TargetGoal(const TEVector3& f, const TEVector3& t, TEVector3* out) const {
  const int32_t count = points.GetCount();
  const TEVector3* p = points.GetItems();
  if (count < 2) {
    *out = p[0];
    return true;
  }
  // The line F + u D in the horizontal plane, D pointing away from the
  // target: the farthest crossing of a segment ahead of F.
  const float dx = f.x - t.x, dz = f.z - t.z;
  float bestU = 0.0f;
  bool found = false;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const float ex = p[i + 1].x - p[i].x, ez = p[i + 1].z - p[i].z;
    const float denominator = dx * ez - dz * ex;
    // Zero when the segment is parallel to the line or has no horizontal length, or when F lies
    // straight above or below T.
    if (denominator == 0.0f) continue;
    const float wx = p[i].x - f.x, wz = p[i].z - f.z;
    const float u = (wx * ez - wz * ex) / denominator;
    const float s = (wx * dz - wz * dx) / denominator;
    if (s < 0.0f || s > 1.0f || !(u > 0.0f) || (found && u <= bestU)) continue;
    bestU = u;
    found = true;
    *out = Mad(p[i], Sub(p[i + 1], p[i]), s);
  }
  if (found) return true;
  // Else the path point ahead of F closest to the line.
  const float lengthSq = dx * dx + dz * dz;
  // Without a horizontal direction there is no line to follow; Update then keeps the last goal.
  if (!(lengthSq > 0.0f)) return false;
  float bestDistance = kInf;
  for (int32_t i = 0; i < count; ++i) {
    const float wx = p[i].x - f.x, wz = p[i].z - f.z;
    // The projection onto D in units of D's length; what remains after removing it is the offset
    // across the line.
    const float along = (wx * dx + wz * dz) / lengthSq;
    if (!(along > 0.0f)) continue;
    const float cx = wx - dx * along, cz = wz - dz * along;
    const float distance = cx * cx + cz * cz;
    if (distance < bestDistance) {
      bestDistance = distance;
      *out = p[i];
      found = true;
    }
  }
  return found;
}

void TRailCamera::Update(const TCameraFrameInfo& frame) {
  if (!valid) return;
  const TEVector3 f = Add(frame.focus, V(0.0f, 2.0f, 0.0f));
  focusMoved = SamePoint(f, focus) ? 0 : 1;
  if (focusMoved) focus = f;
  const float dt = CameraFrameSeconds(frame);
  // A rail without points keeps the camera where it is.
  if (points.GetCount() == 0) return;

  // The last goal stands in when no new position is found.
  TEVector3 wanted = goal;
  if (targetImageId == -1) {
    float nearest = 0.0f;
    if (PolylineNearestParameter(points, f, &nearest) == 0) {
      if (parameter < 0.0f) {
        parameter = nearest;
      } else if (focusMoved) {
        TEVector3 on;
        // The step grows with the distance from the focus to the current path point: 10 units away
        // with dt 0.1 gives 10 x 6.283 x 0.1 x 0.1, about 0.63. While the focus rests, the
        // parameter rests too.
        if (PolylinePointAt(&on, points, parameter) == 0)
          PolylineAdvanceTowards(points, &parameter, parameter, nearest, Len(Sub(f, on)) * kRailTwoPi * dt * 0.1f);
      }
      PolylinePointAt(&wanted, points, parameter);
    }
  } else {
    TKZScene* scene = GetBoundScene();
    TKZImage* image = scene ? scene->GetImageManager().FindImageById(targetImageId) : nullptr;
    if (image && image->IsKindOf(TKZLocalImage::kClassId)) {
      TEVector3 t = static_cast<TKZLocalImage*>(image)->transform.position;
      t.y += heightOffset;
      TEVector3 found;
      if (TargetGoal(f, t, &found)) wanted = found;
    }
  }
  if (IsUnset(wanted)) return;
  const TCameraRailMR* current = GetRail();
  // A maximum of 0 or less means no limit. With a limit of 10 and a distance of 25, the offset is
  // scaled by 0.4.
  if (current && current->distanceMax > 0.0f) {
    const TEVector3 away = Sub(wanted, f);
    const float distance = Len(away);
    if (distance > current->distanceMax) wanted = Mad(f, away, current->distanceMax / distance);
  }
  ResolveCollision(dt, wanted, f, &goal);

  // At a follow rate of 5 and dt 0.02 the camera covers a tenth of the gap; the cap at 1 keeps a
  // long frame from overshooting.
  const float rate = snap ? 1.0f : std::fmin(followRate * dt, 1.0f);
  const TEVector3 position = Mad(GetPosition(), Sub(goal, GetPosition()), rate);
  const TEVector3 up = {0.0f, 1.0f, 0.0f};
  TEQuaternion look, current_rotation, mixed, rotation;
  GetOrientation(&current_rotation);
  // Aims from the goal, not from the position still on its way there; if no rotation can be built,
  // the current one stays.
  if (!QuaternionFromForwardUp(&up, Sub(f, goal), &look)) look = current_rotation;
  QuaternionSlerp(current_rotation, look, &mixed, rate);
  NormalizeQuaternion(mixed, &rotation);
  LockView();
  SetPosition(position);
  SetOrientation(rotation);
  UnlockView();
  UpdateView();
  // Cleared only here, so a snap requested before an early return stays pending until the camera
  // really moves.
  snap = 0;
}
