/*
 * Provides arc-length movement along polylines, a motion that pulls an object onto an attachment,
 * and a small random generator. Polyline parameters hold the segment index in the whole part and
 * the place within the segment in the fraction; those functions return -1 and leave the output
 * alone on bad input. A pull runs through PullIntoStart, PullIntoBegin and then repeated
 * PullIntoUpdate calls, which share the state in TPullIntoMotion. The random generator keeps one
 * process-wide state.
 */
#include "game/Camera/PathMotion.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "base/Math/EMatrix.h"
#include "base/Object/EList.h"
#include "game/Camera/CameraMath.h"
#include "game/Entity/Core/AttachTracker.h"
#include "kz/Entity/KZLocalEntity.h"
#include "render/Models/REAttachPoint.h"

using namespace cam;

// --- Polylines -------------------------------------------------------------------

namespace {

float SegmentLength(const TEVector3* points, int32_t i) { return Len(Sub(points[i + 1], points[i])); }

}  // namespace

// A t of 1.25 is a quarter of the way from point 1 to point 2. Values up to the point count are
// accepted, so with 4 points 3.5 still gives the last point; an empty list fails.
int32_t PolylinePointAt(TEVector3* out, const TEVectorList3& list, float t) {
  const int32_t count = list.GetCount();
  if (std::isnan(t) || t < 0.0f || t > static_cast<float>(count)) return -1;
  const TEVector3* points = list.GetItems();
  if (count < 2) {
    if (count != 1) return -1;
    *out = points[0];
    return 0;
  }
  const int32_t i = static_cast<int32_t>(std::floor(t));
  if (i <= count - 2)
    *out = Mad(points[i], Sub(points[i + 1], points[i]), t - static_cast<float>(i));
  else
    *out = points[count - 1];
  return 0;
}

// Walks whole segments, using up their lengths, then converts the rest into a fraction. With
// segments of length 2 and 4, t 0.5 and distance 3: the first segment uses 1, the remaining 2 is
// half of the second, giving 1.5. Running off either end stops there and still returns 0.
int32_t PolylineAdvance(const TEVectorList3& list, float t, float distance, float* out) {
  const int32_t count = list.GetCount();
  if (std::isnan(t) || t < 0.0f || t > static_cast<float>(count)) return -1;
  if (count == 0) return -1;
  if (count == 1) {
    *out = 0.0f;
    return 0;
  }
  // A zero distance returns t unchanged, even past the last point, where the other paths clamp.
  if (distance == 0.0f) {
    *out = t;
    return 0;
  }
  const TEVector3* points = list.GetItems();
  // Parameters past the last point stand at the last point.
  float current = std::fmin(t, static_cast<float>(count - 1));
  if (distance > 0.0f) {
    float remaining = distance;
    for (int32_t next = static_cast<int32_t>(std::floor(current)) + 1; next <= count - 1; ++next) {
      const float span = static_cast<float>(next) - current;
      const float part = SegmentLength(points, next - 1) * span;
      // The strict comparison also steps over zero-length segments: remaining is not negative, so
      // entering here means part is above zero and the division is valid.
      if (remaining < part) {
        *out = current + span * (remaining / part);
        return 0;
      }
      remaining -= part;
      current = static_cast<float>(next);
    }
    *out = static_cast<float>(count - 1);
    return 0;
  }
  float remaining = -distance;
  // ceil minus 1 picks the segment behind the parameter: 2.5 starts in segment 2, while exactly 2
  // starts in segment 1. At 0 the loop is skipped.
  for (int32_t next = static_cast<int32_t>(std::ceil(current)) - 1; next >= 0; --next) {
    const float span = current - static_cast<float>(next);
    const float part = SegmentLength(points, next) * span;
    if (remaining < part) {
      *out = current - span * (remaining / part);
      return 0;
    }
    remaining -= part;
    current = static_cast<float>(next);
  }
  *out = 0.0f;
  return 0;
}

// The distance is meant as positive; the side of the limit sets the direction, and the result
// stops at the limit. When t equals the limit the backward branch runs and the clamp returns the
// limit itself.
int32_t PolylineAdvanceTowards(const TEVectorList3& list, float* out, float t, float limit, float distance) {
  if (std::isnan(limit)) return -1;
  float reached = 0.0f;
  if (t < limit) {
    const int32_t result = PolylineAdvance(list, t, distance, &reached);
    if (result == 0) *out = reached > limit ? limit : reached;
    return result;
  }
  const int32_t result = PolylineAdvance(list, t, -distance, &reached);
  if (result == 0) *out = reached < limit ? limit : reached;
  return result;
}

// Projects the point onto each segment and keeps the closest. Ties go to the earlier segment.
int32_t PolylineNearestParameter(const TEVectorList3& list, const TEVector3& point, float* out) {
  const int32_t count = list.GetCount();
  if (count < 2) {
    if (count != 1) return -1;
    *out = 0.0f;
    return 0;
  }
  const TEVector3* points = list.GetItems();
  // Squared distances order the segments as the distances do.
  float best = kInf;
  float parameter = 0.0f;
  bool found = false;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const TEVector3& a = points[i];
    const TEVector3& b = points[i + 1];
    const float abx = b.x - a.x, aby = b.y - a.y, abz = b.z - a.z;
    const float apx = point.x - a.x, apy = point.y - a.y, apz = point.z - a.z;
    const float lengthSq = abx * abx + aby * aby + abz * abz;
    float s = 0.0f;
    // A segment with coinciding ends keeps s 0, avoiding a division by zero.
    if (lengthSq > 0.0f) {
      s = (apx * abx + apy * aby + apz * abz) / lengthSq;
      // Keeps the projection on the segment: for a segment from x 0 to 4 and a point at x 6, s 1.5
      // becomes 1.
      s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    }
    const float dx = apx - abx * s, dy = apy - aby * s, dz = apz - abz * s;
    const float distanceSq = dx * dx + dy * dy + dz * dz;
    if (distanceSq < best) {
      best = distanceSq;
      found = true;
      // |nearest - point i| / length = s.
      parameter = static_cast<float>(i) + s;
    }
  }
  // Reached when no distance compared below infinity, as with a NaN point.
  if (!found) return -1;
  *out = parameter;
  return 0;
}

// --- Pull-into motion ------------------------------------------------------------------

TPullIntoMotion::TPullIntoMotion() { smoothed.position = Unset(); }

void PullIntoInit(TPullIntoMotion* motion) {
  motion->object = nullptr;
  motion->parameters = TPullIntoParameters();
  motion->objectStart = TREPositionRotation();
  motion->initialDistance = motion->remaining = motion->speed = 0.0f;
  motion->smoothed = TREPositionRotation();
  // The unset position tells PullIntoUpdate that there is no smoothed pose yet.
  motion->smoothed.position = Unset();
}

int32_t PullIntoStart(TPullIntoMotion* motion, const TPullIntoParameters& parameters, TKZEntity* object) {
  PullIntoInit(motion);
  // The comparisons are negated so that NaN is rejected too. An infinite maxSpeed passes and means
  // no cap. On failure the motion stays reset, without an object.
  if (!object || !(parameters.startSpeed >= 0.0f) || !(parameters.maxSpeed > 0.0f) ||
      !(parameters.acceleration > 0.0f))
    return -1;
  motion->object = object;
  motion->parameters = parameters;
  return 0;
}

namespace {

// The entity's own world pose; false for an entity without one.
bool EntityPose(TKZEntity* entity, TREPositionRotation* out) {
  if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return false;
  const TKZTransform& transform = static_cast<TKZLocalEntity*>(entity)->GetWorldTransform();
  out->position = transform.position;
  out->rotation = transform.rotation;
  return true;
}

}  // namespace

int32_t PullIntoTargetPose(const TPullIntoMotion* motion, TREPositionRotation* out) {
  *out = TREPositionRotation();
  const TPullIntoAttachment& attachment = motion->parameters.attachment;
  TREPositionRotation base;
  // A non-negative index selects an attach point of the tracker; a negative one uses the entity's
  // own pose. The kind check must precede the cast.
  if (attachment.index >= 0) {
    TEObject* source = attachment.poseSource.Get();
    if (!source || !source->IsKindOf(TAttachTrackerParentE::kClassId)) return -1;
    const auto* tracker = static_cast<TAttachTrackerParentE*>(source);
    const TAttachPoint* point =
        attachment.index < tracker->GetPointCount() ? tracker->points.GetPoint(attachment.index) : nullptr;
    if (!point) return -1;
    GetAttachPointPose(*point, &base);
  } else if (!EntityPose(attachment.entity, &base)) {
    return -1;
  }
  TREPositionRotation target = attachment.offset;
  // The offset is scaled before the base transform, so the scale acts along the base's axes.
  target.position = Mul(target.position, attachment.scale);
  TEMatrix4x4 frame;
  MatrixFromPositionRotation(&base, &frame);
  TransformPositionRotationByMatrix(&frame, &target);
  *out = target;
  return 0;
}

// Must follow PullIntoStart and precede the updates: it measures the distance they count down.
// Without it remaining is 0 and the first update lands on the target at once.
int32_t PullIntoBegin(TPullIntoMotion* motion) {
  auto* object = motion->object.As<TKZEntity>();
  if (!object) return -1;
  // An object without a world pose is measured from the default pose.
  if (!EntityPose(object, &motion->objectStart)) motion->objectStart = TREPositionRotation();
  TREPositionRotation target;
  if (const int32_t result = PullIntoTargetPose(motion, &target)) return result;
  motion->initialDistance = motion->remaining = Len(Sub(target.position, motion->objectStart.position));
  return 0;
}

// The target is looked up on each call, so a moving attachment is followed. Both travelling and
// arrival return 0; remaining at 0 marks arrival.
int32_t PullIntoUpdate(TPullIntoMotion* motion, TREPositionRotation* out, int64_t elapsed) {
  TREPositionRotation target;
  if (const int32_t result = PullIntoTargetPose(motion, &target)) return result;
  const TPullIntoParameters& p = motion->parameters;
  const float dt = static_cast<float>(elapsed) * 0.000001f;
  // Speed grows before it is applied: from rest with acceleration 10 and dt 0.1, the first step
  // covers 0.1 and the second 0.2.
  motion->speed += p.acceleration * dt;
  if (std::isfinite(p.maxSpeed) && motion->speed > p.maxSpeed) motion->speed = p.maxSpeed;
  motion->remaining -= motion->speed * dt;
  // Arrival returns the exact target, without smoothing or start pose.
  if (motion->remaining <= 0.0f) {
    motion->remaining = 0.0f;
    *out = target;
    return 0;
  }
  if (IsUnset(motion->smoothed.position)) motion->smoothed = target;
  if (p.rotationShare != 0.0f) {
    // The smoothing fades out over the settle distance, so the pose meets the target on arrival:
    // with settleDistance 2 and 0.5 remaining, w is 0.25. The division is reached only when
    // settleDistance exceeds a positive remainder.
    const float w = p.settleDistance <= motion->remaining ? 1.0f : motion->remaining / p.settleDistance;
    // g is the share of the previous smoothed pose. Frames longer than 0.03 s reduce it slightly:
    // 0.05 s scales it by 0.98.
    const float g = Clamp(p.rotationShare * w * (1.0f - std::fmax(dt - 0.03f, 0.0f)), 0.0f, 1.0f);
    TREPositionRotation blended;
    InterpolatePositionRotation(&target, &blended, &motion->smoothed, g);
    motion->smoothed = blended;
    target = blended;
  }
  TREPositionRotation carried = target;
  // The object comes in along the target's own y axis, held off by the remaining distance.
  const TEVector3 lift = {0.0f, motion->remaining, 0.0f};
  TransformPointByPositionRotation(&target, &carried.position, &lift);
  // The start pose's share falls from 1 to 0 with the distance: 2 left of 8 gives 0.25.
  const float u = motion->initialDistance > 0.0f ? motion->remaining / motion->initialDistance : 0.0f;
  InterpolatePositionRotation(&carried, out, &p.startPose, u);
  return 0;
}

// --- Signed random numbers ---------------------------------------------------------------

namespace {

// Relaxed: concurrent callers never race on the word; one thread's sequence
// is the plain recurrence.
std::atomic<uint32_t> g_signedRandomState{4660};

}  // namespace

float SignedRandom() {
  const uint32_t state = g_signedRandomState.load(std::memory_order_relaxed) * 16807u;
  g_signedRandomState.store(state, std::memory_order_relaxed);
  // The low 23 bits become the fraction of a float in [2, 4); subtracting 3 gives [-1, 1). A
  // fraction of 0 yields -1, and 0x400000 yields 0.
  const uint32_t bits = 0x40000000u | (state & 0x7FFFFFu);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value - 3.0f;
}

// Setting the same state repeats the same sequence. State 0 stays 0 under the multiplication, so
// each value is then -1.
void ResetSignedRandom(uint32_t state) { g_signedRandomState.store(state, std::memory_order_relaxed); }
