/*
 * Asks the players one after another and stops at the first who passes both tests, the plain
 * distance before the frustum. A player without a view entity is skipped, and no player at all
 * means false.
 */
#include "game/World/PlayerRange.h"

#include <cmath>

#include "game/Player/Player.h"
#include "game/World/World.h"
#include "render/Device/REFrustumRecord.h"
#include "render/Geometry/REGeometry.h"

namespace {

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

bool FrustumTouchesSphere(const TREFrustumRecord& frustum, const Sphere& sphere) {
  const TEVector3 d = {sphere.centre.x - frustum.position.x, sphere.centre.y - frustum.position.y,
                       sphere.centre.z - frustum.position.z};
  const float r = sphere.radius > 0.0f ? sphere.radius : 0.0f;
  const float depth = Dot(d, frustum.forward);
  // Written as negated comparisons so that a depth that is not a number is refused as well.
  if (!(depth >= frustum.nearDistance - r) || !(depth <= frustum.farDistance + r)) return false;
  const float slope = std::tan(frustum.fieldOfView * 0.5f);
  // A sphere centred behind the eye can still reach in, so its depth counts as zero rather than
  // giving a negative extent.
  const float halfHeight = (depth > 0.0f ? depth : 0.0f) * slope;
  const float halfWidth = halfHeight * frustum.aspect;
  // The plane distances grow by the radius over the planes' cosines.
  const float upReach = r * std::sqrt(1.0f + slope * slope);
  const float sideSlope = slope * frustum.aspect;
  const float sideReach = r * std::sqrt(1.0f + sideSlope * sideSlope);
  // With a slope of 1, depth 10 and radius 1, the centre may lie up to 10 + 1.41 above or below
  // the view axis.
  return std::fabs(Dot(d, frustum.right)) <= halfWidth + sideReach &&
         std::fabs(Dot(d, frustum.up)) <= halfHeight + upReach;
}

bool IsWithinPlayerRange(TWorld* world, TKZLocalEntity* entity) {
  if (!world || !entity) return false;
  const TEVector3 at = entity->GetWorldTransform().position;
  const int32_t sizeClass = entity->GetSizeClass();
  for (int32_t i = 0; i < world->GetPlayerCount(); ++i) {
    TPlayerE* player = world->GetPlayer(i);
    TKZLocalEntity* view = player ? player->GetViewEntity() : nullptr;
    if (!view) continue;
    const float range = player->GetViewRange(sizeClass);
    const TEVector3 from = view->GetWorldTransform().position;
    const float dx = at.x - from.x, dy = at.y - from.y, dz = at.z - from.z;
    // The range itself is already too far.
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < range)) continue;
    if (player->control.HasFrustum() &&
        !FrustumTouchesSphere(player->control.GetFrustum(), entity->GetEntityBoundingSphere()))
      continue;
    return true;
  }
  return false;
}
