/*
 * Places a camera along the line from a look-at point to its goal so that images and ground do not
 * come between them. ResolveCollision drives the step: ClearDistance casts rays to see how far the
 * line is free, the collision state decides between jumping in and easing out, and
 * FindClearDistance then probes the chosen distance with a sphere that reaches the near-plane
 * corners. Ground tests read the ground model under the scene's lock and give it back afterwards.
 * Collision state and recovery progress carry over from one frame to the next.
 */
#include "game/Camera/Camera.h"

#include <cmath>

#include "game/Camera/CameraMath.h"
#include "kz/Entity/KZImageQueries.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZScene.h"

using namespace cam;

float CameraFrameSeconds(const TCameraFrameInfo& frame) {
  // The unsigned cast keeps the result from going negative: 16667 gives 0.016667 s, while a step
  // of -1 would read as about 4295 s.
  return static_cast<float>(static_cast<uint32_t>(frame.elapsed)) * 0.000001f;
}

void InitCameraRay(TCameraRay* ray, const TEVector3& origin, const TEVector3& direction) {
  ray->origin = origin;
  ray->direction = direction;
  ray->hasZeroComponent = 0;
  const float d[3] = {direction.x, direction.y, direction.z};
  float inv[3];
  for (int i = 0; i < 3; ++i) {
    // A component of -0.0 also lands here, so its inverse is +infinity and its sign stays 0.
    if (d[i] == 0.0f) {
      inv[i] = kInf;
      ray->hasZeroComponent = 1;
    } else {
      inv[i] = 1.0f / d[i];
    }
    ray->sign[i] = d[i] < 0.0f ? 1 : 0;
  }
  ray->inverse = {inv[0], inv[1], inv[2]};
}

TKZScene* TCamera::GetBoundScene() const {
  TEObject* scene = GetScene();
  return scene && scene->IsKindOf(TKZScene::kClassId) ? static_cast<TKZScene*>(scene) : nullptr;
}

void TCamera::GetPose(TEVector3* position, TEQuaternion* rotation) const {
  *position = GetPosition();
  GetOrientation(rotation);
}

void TCamera::SetPose(const TEVector3& position, const TEVector3& direction, const TEVector3& up) {
  LockView();
  SetPosition(position);
  SetDirection(direction, up);
  UnlockView();
  UpdateView();
}

float TCamera::NearPlaneCornerDistance() const {
  // Half the plane's height is n * tan(fov / 2) and half its width is that times the aspect. With
  // n = 1, a right-angle field of view and aspect 1 the corner lies at sqrt(3), giving about
  // 1.742.
  const float n = GetNear();
  const float half = n * std::tan(GetFieldOfView() * 0.5f);
  const float aspect = GetAspect();
  return std::sqrt(n * n + half * half * (1.0f + aspect * aspect)) + 0.01f;
}

void TCamera::BuildLookBasis(const TEVector3& from, const TEVector3& to, TEVector3* forward, TEVector3* up,
                             TEVector3* side) const {
  TEVector3 f = Unit(Sub(from, to));
  // Must come before the cross products, since side and up are both derived from f.
  if (Len(f) == 0.0f) f = GetDirection();
  TEVector3 s = Unit(Cross(V(0.0f, 1.0f, 0.0f), f));
  const TEVector3 u = Unit(Cross(f, s));
  *forward = f;
  *up = u;
  *side = Mul(s, -1.0f);
}

bool TCamera::IsRayBlocked(const TEVector3& from, const TEVector3& to, bool testGround, float* hit) {
  ++lastRayTests;
  float nearest = kInf;
  // Written before the early return, so a caller that passes hit reads infinity when nothing was
  // tested.
  if (hit) *hit = nearest;
  const TEVector3 span = Sub(to, from);
  const float d = Len(span);
  const TEVector3 u = d > 0.0f ? Mul(span, 1.0f / d) : V(0.0f, 0.0f, 0.0f);
  // Coinciding points leave u at zero and end here as not blocked; the negated comparison also
  // turns away NaN.
  if (!(std::fabs(Dot(u, u) - 1.0f) < 0.001f)) return false;
  TCameraRay ray;
  InitCameraRay(&ray, from, u);
  TKZScene* scene = GetBoundScene();
  if (scene)
    nearest = ImageOctreeRayDistance(scene->GetImageManager().GetOctree(), ray.origin, ray.direction, d, 2, 1);
  TKZGroundRecord ground;
  if (testGround && scene && scene->LockGroundModel(&ground) == 0) {
    TKZNodeRayQuery query;
    InitNodeRayQuery(&query, ray.origin, ray.direction, d, nullptr);
    TKZNodeRayHit nodeHit;
    if (ground.nodes->RayCastNodes(query, &nodeHit)) {
      // Ground hits count 0.2 early, and those within about 0.3 of the start are dropped: a hit at
      // 5.0 becomes 4.8, one at 0.25 becomes 0.05 and is ignored.
      const float shortened = std::fmax(nodeHit.distance - 0.2f, 0.0f);
      if (shortened > 0.1f && shortened < nearest) nearest = shortened;
    }
    ReleaseNodeRayQuery(&query);
    scene->UnlockGroundModel(&ground);
  }
  if (hit) *hit = nearest;
  return d > nearest;
}

float TCamera::ClearDistance(const TEVector3& lookAt, const TEVector3& goal) {
  const TEVector3 side = Mul(GetSide(), 0.5f);
  const struct {
    TEVector3 from;
    bool ground;
  } rays[3] = {{lookAt, true}, {Add(lookAt, side), false}, {Sub(lookAt, side), false}};
  // Keeps the farthest hit among the blocked rays, with -1 meaning none was blocked. Hits at 3 and
  // 5 with the third ray free give 5, then 4.8 after the margin.
  float a = -1.0f;
  for (const auto& r : rays) {
    float hit;
    if (IsRayBlocked(r.from, goal, r.ground, &hit) && hit > a) a = hit;
  }
  if (a == -1.0f) return -1.0f;
  if (a > 0.2f) a = std::fmax(a - 0.2f, 0.2f);
  // The side rays start half a unit off the centre line and can be longer than it, so the result
  // is capped at the centre distance.
  return std::fmin(a, Len(Sub(goal, lookAt)));
}

float TCamera::FindClearDistance(const TEVector3& direction, const TEVector3& origin, float distance) {
  const float radius = NearPlaneCornerDistance();
  const float tolerance = 0.01f * radius;
  float lo = 0.0f, hi = distance, step = distance, current = distance;
  TKZScene* scene = GetBoundScene();
  TKZGroundRecord ground;
  if (!scene || scene->LockGroundModel(&ground) < 0) return (lo + hi) * 0.5f;
  TKZIOctree& octree = scene->GetImageManager().GetOctree();
  int32_t probes = 0;
  // The first probe is at the full distance; if it is clear, lo meets hi and the search ends
  // there. From 8, a blocked probe leads to 4, and a clear one there leads to 6, with the step
  // halving each time down to 1% of the radius.
  while (hi > lo && probes < kMaxProbes && tolerance < step) {
    ++probes;
    const TRESphere sphere = {Mad(origin, direction, current), radius};
    const bool blocked = ImageOctreeSphereHit(octree, sphere, 1) ||
                         ground.nodes->SphereHitsTerrain(sphere.centre, sphere.radius);
    step *= 0.5f;
    if (blocked) {
      hi = current;
      current -= step;
    } else {
      lo = current;
      current += step;
    }
  }
  scene->UnlockGroundModel(&ground);
  lastProbes += probes;
  return (lo + hi) * 0.5f;
}

void TCamera::ResolveCollision(float dt, const TEVector3& goal, const TEVector3& lookAt, TEVector3* reachable) {
  lastRayTests = 0;
  lastProbes = 0;
  // 1. The offset goal.
  TEVector3 forward, up, side;
  BuildLookBasis(lookAt, goal, &forward, &up, &side);
  TEVector3 offset;
  GetViewOffset(&offset);
  positionOffset = offset;
  TEVector3 offsetGoal = Mad(goal, forward, offset.z);
  offsetGoal = Mad(offsetGoal, up, offset.y);
  // BuildLookBasis hands side out negated, so the minus here cancels it: looking along +z, an
  // offset x of 1 moves the goal by +1 in x.
  offsetGoal = Mad(offsetGoal, side, -offset.x);
  // 2.-3. The current and the target distance.
  const float current = Len(Sub(lookAt, GetPosition()));
  const float span = Len(Sub(offsetGoal, lookAt));
  const float free = ClearDistance(lookAt, offsetGoal);
  const float target = free != -1.0f ? free : span;
  // 4. State.
  if (free != -1.0f && collisionState != kCollisionBlocked) {
    // Entered once per obstruction, so the progress is not restarted on each blocked frame. Easing
    // out is ten times faster while still blocked (1.0) than after the obstruction has gone (0.1).
    collisionState = kCollisionBlocked;
    recoverySpeed = 1.0f;
    recoveryProgress = 0.0f;
  } else if (free == -1.0f && collisionState == kCollisionBlocked) {
    collisionState = kCollisionRecovering;
    recoverySpeed = 0.1f;
    recoveryProgress = 0.0f;
  }
  // 5. Easing out, jumping in.
  collisionSnap = 0;
  float d = target;
  if (target > current && (collisionState == kCollisionRecovering || collisionState == kCollisionBlocked)) {
    // The growing progress is added to the present distance, so the camera speeds up on its way
    // out: at speed 0.1 and dt 0.1 the successive additions are 0.01, 0.02 and 0.03. Once the
    // addition would reach the target, d stays at the target.
    const float g = recoverySpeed * dt + recoveryProgress;
    if (g < target - current) {
      recoveryProgress = g;
      d = current + g;
    }
  } else if (target < current && collisionState == kCollisionBlocked) {
    collisionSnap = 1;
  }
  // The exact comparison works because d is a copy of target unless the easing above replaced it.
  if (collisionState == kCollisionRecovering && d == target) {
    collisionState = kCollisionFree;
    recoveryProgress = 0.0f;
  }
  // 6. The probe sphere's free distance.
  d = FindClearDistance(Unit(Sub(offsetGoal, lookAt)), lookAt, d);
  // 7. An offset goal on the look-at point keeps the whole offset.
  const float n = span > 0.0f ? d / span : 1.0f;
  // With a span of 10 and 4 of it free, n is 0.4 and an offset of 0.5 shrinks to 0.2; the goal
  // distance below is scaled by the same n.
  positionOffset = Mul(positionOffset, n);
  // 8. Never nearer than kNearestGoal; a goal on the look-at point lies
  // behind it, against the view direction.
  const TEVector3 toGoal = Sub(goal, lookAt);
  const float goalDistance = Len(toGoal);
  const TEVector3 away = goalDistance > 0.0f ? Mul(toGoal, 1.0f / goalDistance) : Mul(GetDirection(), -1.0f);
  *reachable = Mad(lookAt, away, std::fmax(goalDistance * n, kNearestGoal));
}
