/*
 * Answers geometric questions about a character (overlap, ray hit, nearest point, bounds, aim
 * point) from a small set of collision parts derived on demand from its resource settings, pose,
 * scale and transform. ForEachPart is the centre: it emits the bone spheres first, then a capsule
 * or the model's boxes depending on the mode, and the overlap, ray, distance, box and aim queries
 * each run a visitor over it in world space. GetBoundingSphere walks the bone spheres directly
 * instead. A visitor answering false ends the walk, which is how the overlap tests stop at their
 * first hit. The character's own methods at the end forward to these queries or build on them.
 */
#include "game/Characters/Core/CharacterCollider.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterFootprint.h"
#include "game/Characters/Core/CharacterQueries.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "render/Device/REBoxTests.h"
#include "render/Models/REModelResource.h"

namespace {

// Stands for "no hit" or "nothing found yet" in the searches below: real distances compare
// smaller, and std::isfinite tells at the end whether one was found.
constexpr float kInfinity = __builtin_huge_valf();

TEVector3 Add(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TEVector3 Sub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float CharacterColliderDot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Tolerates a null character and a character without a resource, so callers need only one null
// check on the result.
const TCColliderR* SettingsOf(TCharacterE* character) {
  const TCharacterR* resource = character ? character->GetCharacterResource() : nullptr;
  return resource ? &resource->colliderSettings : nullptr;
}

// The link's target is checked for its class before the cast; a link to nothing or to another kind
// of resource gives null and the character then has no boxes.
TREModelResource* ColliderModel(const TCColliderR& settings) {
  TEResource* target = const_cast<TREModelLink&>(settings.model).GetResource();
  return target && target->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(target) : nullptr;
}

TKZCollisionPart SpherePart(const TRESphere& sphere) {
  TKZCollisionPart part;
  InitPlacementRecord(&part);
  part.type = TKZCollisionPart::kSphere;
  part.sphere = sphere;
  return part;
}

TKZCollisionPart CapsulePart(const TRECapsule& capsule) {
  TKZCollisionPart part;
  InitPlacementRecord(&part);
  part.type = TKZCollisionPart::kCapsule;
  part.capsule = capsule;
  return part;
}

// The spheres on the collider bones in model space, in list order: the
// bone's pose position plus the offset, scaled. The walk stops when the
// callable answers false; false then.
template <typename Visit>
bool ForEachBoneSphere(TCharacterE* owner, const TCColliderR& settings, float scale, Visit&& visit) {
  // This list runs parallel to the dynamic colliders, not to the raw item list: its n-th entry
  // belongs to the n-th item that passes the class check below.
  const TEIntList& bones = owner->mixer.colliderBoneIndices;
  const TCDynamicColliderListR& list = settings.dynamicColliders;
  int32_t index = 0;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEObject* item = list.GetItem(i);
    if (!item || !item->IsKindOf(TCDynamicColliderR::kClassId)) continue;
    const int32_t frame = index < bones.GetCount() ? bones.GetAt(index) : -1;
    // Counted before the bone is checked, so a collider without a bone still uses up its entry.
    // With bone indices 4, -1, 7 the second collider is skipped and the third still gets bone 7.
    ++index;
    // Has to come before the raw-index bit is merged in, since -1 combined with any bit stays -1
    // and is no bone.
    if (frame < 0) continue;
    const TEMatrix4x4* bone = owner->mixer.GetBoneMatrix(frame | TCharacterMixer::kRawIndexBit);
    if (!bone) continue;
    const auto* sphere = static_cast<TCDynamicColliderR*>(item);
    // The offset is added along the model's axes; the bone's rotation does not turn it. A bone at
    // height 1.0 with offset 0.2, radius 0.3 and scale 2 gives a sphere at height 2.4 with radius
    // 0.6.
    const TRESphere placed = {{(bone->m[3][0] + sphere->offset.x) * scale, (bone->m[3][1] + sphere->offset.y) * scale,
                               (bone->m[3][2] + sphere->offset.z) * scale},
                              sphere->radius * scale};
    if (!visit(placed)) return false;
  }
  return true;
}

// Walks the world parts with a callable; the walk stops when it answers false.
template <typename Visit>
int32_t WalkWorldParts(TCCollider* collider, Visit& visit) {
  // The lambda captures nothing so that it can become a plain callback; the visitor itself travels
  // through the user pointer. It lives in the caller's frame, which is enough because it is only
  // used during the walk.
  return collider->ForEachPart(
      [](const TKZCollisionPart& part, void* user) { return (*static_cast<Visit*>(user))(part); }, 1, &visit);
}

// The capsule's core segment: start and vector.
void CapsuleCore(const TRECapsule& capsule, TEVector3* start, TEVector3* vector) {
  *start = Sub(capsule.centre, capsule.halfAxis);
  *vector = {capsule.halfAxis.x * 2.0f, capsule.halfAxis.y * 2.0f, capsule.halfAxis.z * 2.0f};
}

// Positive on the side the normal points to, which the plane tests below treat as outside. It is a
// true distance only if the normal has unit length, and the comparisons with a radius rely on
// that.
float SignedDistance(const TREPlane& plane, const TEVector3& point) { return CharacterColliderDot(plane.normal, point) + plane.d; }

// Wholly outside one of the planes.
bool OutsidePlanes(const TKZCollisionPart& part, const TREPlane* planes, int32_t count) {
  // One plane must have the entire part on its outer side. A part that lies outside only by the
  // combination of two planes, as near an edge of the volume, is not rejected and counts as
  // touching.
  for (int32_t i = 0; i < count; ++i) {
    const TREPlane& plane = planes[i];
    switch (part.type) {
      case TKZCollisionPart::kSphere: {
        const TRESphere& sphere = part.GetSphere();
        if (SignedDistance(plane, sphere.centre) > sphere.radius) return true;
        break;
      }
      case TKZCollisionPart::kCapsule: {
        const TRECapsule& capsule = part.GetCapsule();
        TEVector3 start, vector;
        CapsuleCore(capsule, &start, &vector);
        // Distance to a plane changes linearly along the core, so if both ends are farther out
        // than the radius, everything between them is too.
        if (SignedDistance(plane, start) > capsule.radius && SignedDistance(plane, Add(start, vector)) > capsule.radius)
          return true;
        break;
      }
      case TKZCollisionPart::kOrientedBox: {
        TEVector3 corners[8];
        OrientedBoxGetCorners(part.GetBox(), corners);
        // A box is convex: with all eight corners beyond the plane no other point of it can reach
        // back across.
        bool allOut = true;
        for (const TEVector3& corner : corners) allOut = allOut && SignedDistance(plane, corner) > 0.0f;
        if (allOut) return true;
        break;
      }
      default:
        // An unknown part type counts as outside, so it can never produce a hit.
        return true;
    }
  }
  return false;
}

// Picks the test for the part's own shape against a fixed box; an unknown type never overlaps.
bool OverlapsOrientedBox(const TKZCollisionPart& part, const TREOrientedBox& box) {
  switch (part.type) {
    case TKZCollisionPart::kSphere:
      return OrientedBoxIntersectsSphere(box, part.GetSphere());
    case TKZCollisionPart::kCapsule:
      return CapsuleIntersectsOrientedBox(part.GetCapsule(), box);
    case TKZCollisionPart::kOrientedBox:
      return OrientedBoxOverlap(part.GetBox(), box);
    default:
      return false;
  }
}

// Same dispatch as OverlapsOrientedBox, with the capsule as the fixed shape. The argument order
// changes between the cases because the helpers expect the capsule first.
bool OverlapsCapsule(const TKZCollisionPart& part, const TRECapsule& capsule) {
  switch (part.type) {
    case TKZCollisionPart::kSphere:
      return CapsuleIntersectsSphere(capsule, part.GetSphere().centre, part.GetSphere().radius);
    case TKZCollisionPart::kCapsule:
      return CapsulesOverlap(part.GetCapsule(), capsule);
    case TKZCollisionPart::kOrientedBox:
      return CapsuleIntersectsOrientedBox(capsule, part.GetBox());
    default:
      return false;
  }
}

// Distance along the unit direction to where the ray enters the capsule (0
// from inside); +infinity on a miss.
float RayCapsuleDistance(const TRECapsule& capsule, const TEVector3& origin, const TEVector3& direction) {
  TEVector3 start, vector;
  CapsuleCore(capsule, &start, &vector);
  float t = 0.0f;
  // Handled first because the code after it looks for an entry from outside and takes only the
  // nearer root.
  if (SegmentPointDistanceSquared(origin, vector, start, &t) <= capsule.radius * capsule.radius) return 0.0f;
  const TRESphere first = {start, capsule.radius}, last = {Add(start, vector), capsule.radius};
  // The capsule is the union of two end spheres and a cylinder, so the earliest entry into any of
  // the three is the entry into the capsule.
  float best = std::min(RaySphereDistance(first, origin, direction), RaySphereDistance(last, origin, direction));
  const float length = Vector3Length(vector);
  // Without a core length the capsule is just a sphere, already tested above, and the axis could
  // not be normalised.
  if (length <= 0.0f) return best;
  const TEVector3 axis = {vector.x / length, vector.y / length, vector.z / length};
  // The side of the cylinder: |(m + t d) - ((m + t d) . a) a| = r.
  const TEVector3 m = Sub(origin, start);
  // md is how far along the axis the origin lies and dd how fast the ray moves along it. Removing
  // these shares leaves the perpendicular parts, which turn the cylinder into a circle problem.
  const float md = CharacterColliderDot(m, axis), dd = CharacterColliderDot(direction, axis);
  const TEVector3 mPerp = Sub(m, {axis.x * md, axis.y * md, axis.z * md});
  const TEVector3 dPerp = Sub(direction, {axis.x * dd, axis.y * dd, axis.z * dd});
  // Example: core from (0,0,0) to (0,2,0), radius 0.5, ray from (-3,1,0) towards +x. Then a = 1, b
  // = -6, c = 8.75, the discriminant is 1 and the entry is (6 - 1) / 2 = 2.5, at height 1 on the
  // core.
  const float a = CharacterColliderDot(dPerp, dPerp), b = 2.0f * CharacterColliderDot(mPerp, dPerp), c = CharacterColliderDot(mPerp, mPerp) - capsule.radius * capsule.radius;
  // Zero for a ray parallel to the axis, which can enter from outside only through an end sphere;
  // the check also avoids the division by zero.
  if (a > 0.0f) {
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant >= 0.0f) {
      const float entry = (-b - std::sqrt(discriminant)) / (2.0f * a);
      const float along = md + entry * dd;
      // The quadratic describes an endless cylinder. An entry beyond the core's ends is not on the
      // capsule's side, and the end spheres have already covered that region.
      if (entry >= 0.0f && along >= 0.0f && along <= length) best = std::min(best, entry);
    }
  }
  return best;
}

// The point on the part nearest to the point and its gap (0 inside).
float NearestOnPart(const TKZCollisionPart& part, const TEVector3& point, TEVector3* nearest) {
  switch (part.type) {
    case TKZCollisionPart::kSphere:
    case TKZCollisionPart::kCapsule: {
      TRECapsule capsule;
      // A sphere is handled as a capsule with a zero half axis, so both share the code below.
      if (part.type == TKZCollisionPart::kSphere) {
        capsule = {part.GetSphere().centre, {0.0f, 0.0f, 0.0f}, part.GetSphere().radius};
      } else {
        capsule = part.GetCapsule();
      }
      TEVector3 start, vector;
      CapsuleCore(capsule, &start, &vector);
      float t = 0.0f;
      const float distance = std::sqrt(SegmentPointDistanceSquared(point, vector, start, &t));
      const TEVector3 core = {start.x + vector.x * t, start.y + vector.y * t, start.z + vector.z * t};
      // Returning here also protects the division that follows: past this point the distance is
      // larger than the radius and thus not zero.
      if (distance <= capsule.radius) {
        *nearest = point;
        return 0.0f;
      }
      // Moves from the core point towards the query point by exactly one radius. At distance 5
      // with radius 2, k is 0.4, the surface point lies 2 from the core and the gap is 3.
      const float k = capsule.radius / distance;
      *nearest = {core.x + (point.x - core.x) * k, core.y + (point.y - core.y) * k, core.z + (point.z - core.z) * k};
      return distance - capsule.radius;
    }
    case TKZCollisionPart::kOrientedBox: {
      const TREOrientedBox& box = part.GetBox();
      const TEVector3 d = Sub(point, box.centre);
      TEVector3 at = box.centre;
      for (int32_t i = 0; i < 3; ++i) {
        // Projects the point on each box axis and limits it to the box: with extent 1 a projection
        // of 3 becomes 1, while 0.4 stays. The axes must have unit length and the extents must not
        // be negative, as std::clamp needs its bounds in order.
        const float along = std::clamp(CharacterColliderDot(d, box.axes[i]), -box.extents[i], box.extents[i]);
        at = Add(at, {box.axes[i].x * along, box.axes[i].y * along, box.axes[i].z * along});
      }
      *nearest = at;
      return std::sqrt(OrientedBoxDistanceSquared(box, point));
    }
    default:
      // The nearest point stays unwritten here; the infinite gap keeps callers from choosing this
      // part and reading it.
      return kInfinity;
  }
}

// Grows the box to hold the part and leaves it unchanged for an unknown type. The box must have
// been reset or filled before.
void ExtendByPart(TREAABox* box, const TKZCollisionPart& part) {
  switch (part.type) {
    case TKZCollisionPart::kSphere:
      AABoxExtendSphere(box, part.GetSphere().centre, part.GetSphere().radius);
      break;
    case TKZCollisionPart::kCapsule: {
      TEVector3 maximum, minimum;
      // The maximum comes first in this call; swapped arguments would still compile.
      CapsuleGetBounds(part.GetCapsule(), &maximum, &minimum);
      AABoxExtendPoint(box, minimum);
      AABoxExtendPoint(box, maximum);
      break;
    }
    case TKZCollisionPart::kOrientedBox: {
      TEVector3 corners[8];
      OrientedBoxGetCorners(part.GetBox(), corners);
      for (const TEVector3& corner : corners) AABoxExtendPoint(box, corner);
      break;
    }
    default:
      break;
  }
}

}  // namespace

// A frozen character takes no part in the overlap, ray and distance queries. ForEachPart, the
// bounds and the aim point do not ask this, so they still answer while it is held.
bool TCCollider::Held() const { return owner && owner->freezeCount > 0; }

// Space 0 gives parts in model space with the scale applied, space 1 in world space. The result is
// -1 for a missing callback, an unknown space or a mode outside 0 to 2, and 0 otherwise, so a walk
// cut short or one without settings looks the same as a full one.
int32_t TCCollider::ForEachPart(TKZCollisionPartCallback callback, int32_t space, void* user) {
  if (!callback || (space != 0 && space != 1)) return -1;
  const TCColliderR* settings = SettingsOf(owner);
  if (!settings) return 0;
  if (settings->mode < 0 || settings->mode > 2) return -1;
  const float scale = owner->GetScale();
  const TKZTransform& transform = owner->GetWorldTransform();
  TEMatrix4x4 world;
  // Holds only rotation and position. The bone spheres arrive already scaled, and a scale in this
  // matrix would apply it twice.
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, &world);

  // The sphere is taken by value because the world case moves its centre in place; its radius
  // needs no change under rotation and translation.
  const bool whole = ForEachBoneSphere(owner, *settings, scale, [&](TRESphere placed) {
    if (space == 1) {
      const TEVector3 local = placed.centre;
      TransformPoint(world, local, &placed.centre);
    }
    return callback(SpherePart(placed), user);
  });
  // A visitor that stopped during the spheres must not be called again with the capsule or a box.
  if (!whole) return 0;

  if (settings->mode == 0) {
    // The capsule is the last part in this mode, so the visitor's answer has nothing left to stop.
    callback(CapsulePart(GetColliderCapsule(*settings, space == 1 ? &transform : nullptr, scale)), user);
    return 0;
  }
  // Mode 1 takes its boxes from the linked model's collider resource. Mode 2 falls through with
  // the bone spheres alone.
  if (settings->mode == 1) {
    TREModelResource* model = ColliderModel(*settings);
    if (model) VisitResourceBoxes(model->GetColliderResource(), callback, space, user, &world, 1.0f, nullptr);
  }
  return 0;
}

bool TCCollider::IntersectsSphere(const TRESphere& sphere) {
  if (!owner || Held()) return false;
  bool hit = false;
  // The assignment inside the condition is intended: it records the hit and, negated, tells the
  // walk to stop. Later parts thus cannot overwrite a hit with false.
  auto visit = [&](const TKZCollisionPart& part) { return !(hit = CollisionPartIntersectsSphere(part, sphere)); };
  WalkWorldParts(this, visit);
  return hit;
}

bool TCCollider::IntersectsOrientedBox(const TREOrientedBox& box) {
  if (!owner || Held()) return false;
  bool hit = false;
  auto visit = [&](const TKZCollisionPart& part) { return !(hit = OverlapsOrientedBox(part, box)); };
  WalkWorldParts(this, visit);
  return hit;
}

// The box is turned into an oriented one so that a single set of part tests serves both; the
// checks for owner and freeze happen in IntersectsOrientedBox.
bool TCCollider::IntersectsAlignedBox(const TREAABox& box) {
  TREOrientedBox oriented;
  OrientedBoxFromAABox(box, &oriented);
  return IntersectsOrientedBox(oriented);
}

// Takes half sizes: centre y 1 with half extent 0.5 covers 0.5 to 1.5.
bool TCCollider::IntersectsBox(const TEVector3& centre, const TEVector3& halfExtents) {
  const TREAABox box = {Sub(centre, halfExtents), Add(centre, halfExtents)};
  return IntersectsAlignedBox(box);
}

bool TCCollider::IntersectsPyramid(const TREPlane planes[5]) {
  if (!owner || Held()) return false;
  const TCColliderR* settings = SettingsOf(owner);
  if (settings && (settings->mode < 0 || settings->mode > 2)) return false;
  bool hit = false;
  // A part hits when no single plane excludes it. The array parameter is only a pointer here, so
  // the count of five has to be passed along.
  auto visit = [&](const TKZCollisionPart& part) { return !(hit = !OutsidePlanes(part, planes, 5)); };
  WalkWorldParts(this, visit);
  return hit;
}

bool TCCollider::IntersectsFrustum(const TREViewFrustum& frustum) {
  if (!owner || Held()) return false;
  bool hit = false;
  auto visit = [&](const TKZCollisionPart& part) {
    // The plane count comes from the frustum's own array and follows it if that array changes
    // size.
    return !(hit = !OutsidePlanes(part, frustum.planes, static_cast<int32_t>(std::size(frustum.planes))));
  };
  WalkWorldParts(this, visit);
  return hit;
}

bool TCCollider::IntersectsCapsule(const TRECapsule& capsule) {
  if (!owner || Held()) return false;
  bool hit = false;
  auto visit = [&](const TKZCollisionPart& part) { return !(hit = OverlapsCapsule(part, capsule)); };
  WalkWorldParts(this, visit);
  return hit;
}

// Finds the nearest part along the probe and optionally reports point, distance and normal. The
// output is written only on a hit.
bool TCCollider::RayTest(const TKZPickProbe& probe, TCRayHit* out) {
  if (!owner || Held()) return false;
  const float length = Vector3Length(probe.direction);
  // Written as a negated comparison so that a NaN length is refused together with zero.
  if (!(length > 0.0f)) return false;
  // With a unit direction the distances from all part tests are in world units and can be compared
  // with each other and with the probe's length.
  const TEVector3 direction = {probe.direction.x / length, probe.direction.y / length, probe.direction.z / length};
  float best = kInfinity;
  TKZCollisionPart nearest;
  InitPlacementRecord(&nearest);
  auto visit = [&](const TKZCollisionPart& part) {
    float t = kInfinity;
    switch (part.type) {
      case TKZCollisionPart::kSphere:
        t = RaySphereDistance(part.GetSphere(), probe.origin, direction);
        break;
      case TKZCollisionPart::kCapsule:
        t = RayCapsuleDistance(part.GetCapsule(), probe.origin, direction);
        break;
      case TKZCollisionPart::kOrientedBox:
        // An origin inside the box counts as a hit at distance 0, as it does for a capsule.
        if (OrientedBoxContainsPoint(part.GetBox(), probe.origin)) t = 0.0f;
        else if (!OrientedBoxRayDistance(part.GetBox(), probe.origin, direction, &t)) t = kInfinity;
        break;
      default:
        break;
    }
    // Parts come in list order, not by distance, so the walk has to see them all. The strict
    // comparison lets the first of two equal hits win and keeps an infinite distance out even when
    // the probe's length is infinite.
    if (t >= 0.0f && t <= probe.length && t < best) {
      best = t;
      nearest = part;
    }
    return true;
  };
  WalkWorldParts(this, visit);
  if (best == kInfinity) return false;
  if (out) {
    const TEVector3 point = {probe.origin.x + direction.x * best, probe.origin.y + direction.y * best,
                             probe.origin.z + direction.z * best};
    *out = TCRayHit{};
    out->values[0] = point.x;
    out->values[1] = point.y;
    out->values[2] = point.z;
    out->values[TCRayHit::kDistance] = best;
    // Filled for spheres and capsules only, so a box hit starts and remains without a direction.
    TEVector3 normal = {0.0f, 0.0f, 0.0f};
    if (nearest.type == TKZCollisionPart::kSphere) {
      normal = Sub(point, nearest.GetSphere().centre);
    } else if (nearest.type == TKZCollisionPart::kCapsule) {
      TEVector3 start, vector;
      CapsuleCore(nearest.GetCapsule(), &start, &vector);
      float t = 0.0f;
      // The normal of a capsule points from the closest core point to the hit: sideways on the
      // cylinder, radially on the rounded ends.
      SegmentPointDistanceSquared(point, vector, start, &t);
      normal = Sub(point, {start.x + vector.x * t, start.y + vector.y * t, start.z + vector.z * t});
    }
    NormalizeVector3(&normal);
    out->values[4] = normal.x;
    out->values[5] = normal.y;
    out->values[6] = normal.z;
  }
  return true;
}

bool TCCollider::DistanceFromPoint(const TEVector3& point, ClosestPointResult* out) {
  // Written before any early return, so a caller that ignores the result still reads an infinite
  // distance, not old data.
  if (out) *out = {point, {kInfinity, kInfinity, kInfinity}, kInfinity};
  if (!owner || Held()) return false;
  ClosestPointResult best = {point, {kInfinity, kInfinity, kInfinity}, kInfinity};
  auto visit = [&](const TKZCollisionPart& part) {
    TEVector3 at{};
    const float gap = NearestOnPart(part, point, &at);
    // The point may lie inside a part, which gives gap 0; after that no later part can be strictly
    // closer and the first one is kept.
    if (gap < best.distance) best = {point, at, gap};
    return true;
  };
  WalkWorldParts(this, visit);
  if (out) *out = best;
  return std::isfinite(best.distance);
}

// The best answer so far is kept in the output itself, so that pointer is required here, unlike in
// DistanceFromPoint.
bool TCCollider::DistanceFromSphere(const TRESphere& sphere, ClosestPointResult* out) {
  if (out) *out = {sphere.centre, {kInfinity, kInfinity, kInfinity}, kInfinity};
  if (!owner || Held() || !out) return false;
  auto visit = [&](const TKZCollisionPart& part) {
    TEVector3 at;
    // A capsule is measured as a sphere of its radius around its centre; its length along the axis
    // does not enter this distance.
    const float gap = part.type == TKZCollisionPart::kCapsule
                          ? NearestOnPart(SpherePart({part.GetCapsule().centre, part.GetCapsule().radius}),
                                          sphere.centre, &at)
                          : NearestOnPart(part, sphere.centre, &at);
    // The gap is measured from the sphere's centre, so its radius comes off: gap 5 with radius 2
    // leaves 3, and gap 1 means overlap and becomes 0.
    const float between = std::max(0.0f, gap - sphere.radius);
    if (between < out->distance) {
      TEVector3 toward = Sub(at, sphere.centre);
      NormalizeVector3(&toward);
      out->first = {sphere.centre.x + toward.x * sphere.radius, sphere.centre.y + toward.y * sphere.radius,
                    sphere.centre.z + toward.z * sphere.radius};
      out->second = at;
      out->distance = between;
    }
    return true;
  };
  WalkWorldParts(this, visit);
  return false;
}

// Leaves the output untouched when there are no parts, so the caller must check the result before
// using the box.
bool TCCollider::GetBoundingBox(TREAABox* out) {
  TREAABox box;
  // The reset must precede the walk, because each part only widens what is already there.
  AABoxReset(&box);
  bool any = false;
  auto visit = [&](const TKZCollisionPart& part) {
    ExtendByPart(&box, part);
    any = true;
    return true;
  };
  if (owner) WalkWorldParts(this, visit);
  if (any && out) *out = box;
  return any;
}

// With grow set, the sphere passed in is enlarged and must already hold a valid one; otherwise the
// first bone sphere replaces it and the rest are enclosed. A null sphere just asks whether there
// are any bone spheres.
bool TCCollider::GetBoundingSphere(TRESphere* sphere, int32_t space, bool grow) {
  // The bone spheres only (the capsule and the boxes are not spheres): they
  // are walked directly, the world matrix built only for world space.
  if (!owner || (space != 0 && space != 1)) return false;
  const TCColliderR* settings = SettingsOf(owner);
  if (!settings || settings->mode < 0 || settings->mode > 2) return false;
  const float scale = owner->GetScale();
  TEMatrix4x4 world;
  if (space == 1) {
    const TKZTransform& transform = owner->GetWorldTransform();
    MatrixFromQuaternionTranslation(transform.rotation, transform.position, &world);
  }
  bool any = false;
  ForEachBoneSphere(owner, *settings, scale, [&](TRESphere placed) {
    if (space == 1) {
      const TEVector3 local = placed.centre;
      TransformPoint(world, local, &placed.centre);
    }
    if (sphere) {
      if (grow || any) SphereEnclose(sphere, placed);
      else *sphere = placed;
    }
    any = true;
    return true;
  });
  return any;
}

// Aims at the capsule's centre or the highest box centre, but prefers the highest bone sphere when
// it lies above. With a capsule centre at height 0.9 and a sphere at 1.7, the aim is at 1.7.
bool TCCollider::GetAimPoint(TEVector3* out) {
  TEVector3 aim = {kInfinity, kInfinity, kInfinity};
  const TCColliderR* settings = SettingsOf(owner);
  if (settings) {
    // Kept apart from aim because spheres are visited first: the capsule or first box would
    // otherwise overwrite the sphere's result.
    TEVector3 highestSphere = aim;
    bool boxSeen = false;
    auto visit = [&](const TKZCollisionPart& part) {
      if (part.type == TKZCollisionPart::kCapsule) {
        aim = part.GetCapsule().centre;
      } else if (part.type == TKZCollisionPart::kOrientedBox) {
        const TEVector3& centre = part.GetBox().centre;
        // The first box must be taken without comparison, since no height is greater than the
        // infinite start value.
        if (!boxSeen || centre.y > aim.y) aim = centre;
        boxSeen = true;
      } else if (part.type == TKZCollisionPart::kSphere) {
        const TEVector3& centre = part.GetSphere().centre;
        if (!std::isfinite(highestSphere.y) || centre.y > highestSphere.y) highestSphere = centre;
      }
      return true;
    };
    WalkWorldParts(this, visit);
    // A character in box mode whose model yields no boxes falls back to its own position, so it
    // can still be aimed at.
    if (settings->mode == 1 && !boxSeen) aim = owner->GetWorldTransform().position;
    // Without a capsule or box, as in mode 2, aim is still infinite and the sphere is taken
    // whatever its height.
    if (std::isfinite(highestSphere.y) && (!std::isfinite(aim.y) || highestSphere.y > aim.y)) aim = highestSphere;
  }
  if (out) *out = aim;
  return std::isfinite(aim.x) && std::isfinite(aim.y) && std::isfinite(aim.z);
}

// ---- The character's shape queries ------------------------------------------

bool TCharacterE::RayTestCollider(const TKZPickProbe& ray, TCRayHit* out) { return collider.RayTest(ray, out); }

// The frame argument is ForEachPart's space: 0 for model space, 1 for world space.
int32_t TCharacterE::ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) {
  return collider.ForEachPart(callback, frame, user);
}

bool TCharacterE::GetBoundingBox(TREAABox* box) { return collider.GetBoundingBox(box); }

// Despite the wording, this and the next four test the collision parts and not the visible meshes,
// and they answer false while the character is frozen.
bool TCharacterE::ModelsIntersectFrustum(const TREViewFrustum& frustum) { return collider.IntersectsFrustum(frustum); }
bool TCharacterE::ModelsIntersectBox(const TREAABox& box) { return collider.IntersectsAlignedBox(box); }
bool TCharacterE::ModelsIntersectOrientedBox(const TREOrientedBox& box) { return collider.IntersectsOrientedBox(box); }
bool TCharacterE::ModelsIntersectCapsule(const TRECapsule& capsule) { return collider.IntersectsCapsule(capsule); }
bool TCharacterE::ModelsIntersectSphere(const TRESphere& sphere) { return collider.IntersectsSphere(sphere); }

// Combines the detection settings with the bone spheres and places the result in the world.
// Returns 0 on success and a negative value otherwise, in which case the output is not written.
int32_t TCharacterE::GetVisibleAreaSphere(TRESphere* out) {
  TCharacterR* own = GetCharacterResource();
  if (!own || !out) return -1;
  const float scale = GetScale();
  // The bone spheres in model space at scale 1: the detection settings scale.
  TRESphere bones{};
  bool any = collider.GetBoundingSphere(&bones, 0, false);
  if (any && scale != 1.0f) {
    if (scale > 0.0f) {
      // The collider returned these with the scale applied. Dividing it out avoids applying it
      // twice: height 2.4 and radius 0.6 at scale 2 become 1.2 and 0.3.
      bones.centre = {bones.centre.x / scale, bones.centre.y / scale, bones.centre.z / scale};
      bones.radius /= scale;
    } else {
      // A zero or negative scale cannot be divided out, so the settings are evaluated without bone
      // spheres.
      any = false;
    }
  }
  TRESphere local{};
  const int32_t result = own->detection.GetVisibilitySphere(own, any ? &bones : nullptr, scale, &local);
  if (result < 0) return result;
  const TKZTransform& transform = GetWorldTransform();
  TEVector3 turned;
  // Rotation first, then translation: the centre is an offset from the character's origin. Scale
  // was already given to the detection settings.
  QuaternionRotateVector(transform.rotation, local.centre, &turned);
  *out = {Add(turned, transform.position), local.radius};
  return 0;
}

// Takes part only in probes of mode 4. The result is shared between candidates, so it is replaced
// only by a strictly nearer hit.
void TCharacterE::PickTest(const TKZPickProbe& probe, TKZPickResult* result) {
  if (!result || probe.mode != 4) return;
  TRESphere sphere;
  if (GetVisibleAreaSphere(&sphere) == 0) {
    TEVector3 direction = probe.direction;
    if (NormalizeVector3(&direction) > 0.0f) {
      const float distance = RaySphereDistance(sphere, probe.origin, direction);
      if (std::isfinite(distance) && distance < result->distance) {
        result->distance = distance;
        result->object = this;
      }
    }
  }
  // Runs whether or not the visibility sphere was hit; the visitor gets the parts in world space
  // and judges them itself.
  if (probe.partVisitor) ForEachCollisionPart(probe.partVisitor, 1, probe.partUser);
}

