/*
 * Builds a level pyramid from the viewer's place and facing, gathers what the engine's scanner
 * finds in it and ranks that. Setup has to succeed first, since Scan and Prioritise answer -1
 * while valid is 0. Scan notes each entity's position at that moment and Prioritise works from
 * those notes, so it follows Scan and ignores later movement. IsValidSpellTarget needs no scan and
 * is not applied by one; users of the entries call it themselves.
 */
#include "game/Player/Spells/SpellTargetScan.h"

#include "render/Geometry/REViewPyramid.h"

#include <algorithm>
#include <cmath>

#include "base/Object/EObjectList.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Player/Spells/PlayerSpells.h"

namespace {

constexpr uint32_t kPlayerClassId = 0x46001f;
constexpr float kNearPlaneBack = 0.01f;
constexpr float kScanHalfTurn = 3.14159265f;  // the apex lies inside the volume

// The facing of a rotation: (0, 0, 1) turned by the quaternion.
TEVector3 ForwardOf(const TEQuaternion& q) {
  // Holds for a unit quaternion only. The identity gives (0, 0, 1); a quarter turn about y (y = w
  // = 0.7071) gives (1, 0, 0).
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  return {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)};
}

}  // namespace

void TSpellTargetScan::Reset() {
  valid = 0;
  viewer = nullptr;
  library = nullptr;
  apex = {0.0f, 0.0f, 0.0f};
  forward = {0.0f, 0.0f, 1.0f};
  volume = TREViewFrustum{};
}

int32_t TSpellTargetScan::Setup(TCharacterE* newViewer, const TPlayerSpellSettingsLibrary* newLibrary) {
  Reset();
  if (!newViewer || !newLibrary) return -1;
  viewer = newViewer;
  library = newLibrary;
  // BuildPyramid reads viewer and library without testing them, so both are set first; a refusal
  // clears them again.
  const int32_t built = BuildPyramid();
  if (built < 0) {
    Reset();
    return built;
  }
  valid = 1;
  return 0;
}

int32_t TSpellTargetScan::BuildPyramid() {
  const TKZTransform& place = viewer->GetWorldTransform();
  TEVector3 top = place.position;
  top.y += library->targetConeYOffset;
  const TEVector3 up = {0.0f, 1.0f, 0.0f};
  TEVector3 axis = ForwardOf(place.rotation);
  // Only the heading counts, so a viewer looking up or down still gets a level pyramid. A facing
  // straight up or down leaves no heading and is refused before the division.
  axis.y = 0.0f;
  const float length = std::sqrt(axis.x * axis.x + axis.z * axis.z);
  if (!(length > 0.0f)) return -1;
  axis.x /= length;
  axis.z /= length;
  const float depth = library->targetMaxRange;
  // A stored cone of pi or more has no finite, positive extent (rounding
  // leaves a tiny one at 2 pi: refused alike).
  const float angle = library->targetConeAngle;
  // With a range of 10 and a cone of 90 degrees half is 10, so the far face is 20 by 20. The tests
  // below are negated so that a NaN fails them too.
  const float half = depth * std::tan(angle / 2.0f);
  if (!(angle > 0.0f && angle < kScanHalfTurn) || !std::isfinite(depth) || !(depth > 0.0f) || !std::isfinite(half) || !(half > 0.0f)) {
    return -1;
  }
  // The builder takes the full width and height of the far face.
  ViewPyramid pyramid{};
  const int32_t result = ViewPyramidBuild(up, top, &pyramid, axis, depth, 2.0f * half, 2.0f * half);
  if (result < 0) return result;
  apex = top;
  forward = axis;
  volume = TREViewFrustum{};
  volume.eye = apex;
  volume.direction = forward;
  volume.up = up;
  volume.side = pyramid.side;
  volume.nearDistance = 0.0f;
  volume.farDistance = depth;
  volume.nearCentre = apex;
  volume.farCentre = {apex.x + forward.x * depth, apex.y, apex.z + forward.z * depth};
  for (int32_t i = 0; i < 4; ++i) {
    volume.nearCorners[i] = apex;
    volume.farCorners[i] = pyramid.farCorners[i];
  }
  volume.farWidth = 2.0f * half;
  volume.farHeight = 2.0f * half;
  for (int32_t i = 0; i < 5; ++i) volume.planes[i] = pyramid.planes[i];
  // The sixth plane closes the volume just behind the apex.
  const TEVector3 back = {apex.x - forward.x * kNearPlaneBack, apex.y, apex.z - forward.z * kNearPlaneBack};
  // The normal points backwards, out of the volume, and normal dot p plus d is 0 at back. Facing
  // along z with the apex at z = 5, d is 4.99 and the apex gives -0.01, just inside.
  volume.planes[5].normal = {-forward.x, -forward.y, -forward.z};
  volume.planes[5].d = forward.x * back.x + forward.y * back.y + forward.z * back.z;
  return 0;
}

int32_t TSpellTargetScan::Scan() {
  // Cleared before any test, so a failed scan leaves no entries of an earlier one.
  results.clear();
  if (!valid || !viewer) return -1;
  const int32_t setup = scanner.Setup(&volume, viewer->GetEntityWorld(), viewer);
  if (setup < 0) {
    scanner.volume = TREViewFrustum{};
    return setup;
  }
  TEObjectList found;
  const int32_t scanned = scanner.Scan(&found);
  if (scanned < 0) {
    found.SetCount(0);
    return scanned;
  }
  results.resize(static_cast<size_t>(found.GetCount()));
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    auto* entity = static_cast<TKZLocalEntity*>(found.GetItem(i));
    TSpellScanEntry& entry = results[static_cast<size_t>(i)];
    entry.entity = entity;
    // A null item still gets an entry, placed at the origin, so users of the entries have to test
    // the entity.
    const TEVector3 at = entity ? entity->worldTransform.position : TEVector3{0.0f, 0.0f, 0.0f};
    entry.x = at.x;
    entry.y = at.y;
    entry.z = at.z;
  }
  return 0;
}

int32_t TSpellTargetScan::Prioritise() {
  if (!valid || !library) return -1;
  for (TSpellScanEntry& entry : results) {
    const float dx = entry.x - apex.x, dy = entry.y - apex.y, dz = entry.z - apex.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    float alignment = 0.0f;
    if (distance > 0.0f)
      alignment = (dx * forward.x + dy * forward.y + dz * forward.z) / distance;
    // Far corners lie beyond the range (17.3 away for range 10 and 90 degrees), hence the clamp to
    // 0. With range 10 and weights 1 and 5, an entity 4 straight ahead scores 6 + 5 = 11; one 2
    // away and 60 degrees off the axis scores 8 + 2.5 = 10.5.
    const float nearness = std::max(0.0f, library->targetMaxRange - distance);
    entry.score = nearness * library->targetPriorityDistanceWeight + library->targetPriorityAngleWeight * alignment;
  }
  std::stable_sort(results.begin(), results.end(),
                   [](const TSpellScanEntry& a, const TSpellScanEntry& b) { return a.score > b.score; });
  return 0;
}

bool TSpellTargetScan::IsInsidePyramid(TKZEntity* entity) const {
  if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return false;
  return static_cast<TKZLocalEntity*>(entity)->IntersectsFrustum(volume);
}

bool TSpellTargetScan::IsValidSpellTarget(TKZEntity* entity, const TTargetSpellSettings* settings,
                                          TCharacterE* viewer) {
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) return false;
  auto* local = static_cast<TLocalEntity*>(entity);
  TLifeTrackerE* tracker = local->GetLifeTracker();
  if (!tracker || !(tracker->life > 0.0f) || !(entity->flags & TKZEntity::kFlagActive)) return false;
  if (entity->IsKindOf(TCharacterE::kClassId)) {
    auto* character = static_cast<TCharacterE*>(entity);
    TCBehavior* running = character->behaviorManager.GetRunning();
    if (IsHeldBySubduedBehavior(running))
      return false;
    // Only a group of exactly this class leads to the hostility test; a character in another group
    // or in none is accepted. Without a viewer the test is skipped and the character accepted.
    TGroupE* group = character->GetGroup();
    if (group && group->GetClassId() == kPlayerClassId)
      return viewer ? viewer->GetHostility(character) != 1 : true;
    return true;
  }
  TLifeTrackerE* own = local->GetOwnLifeTracker();
  if (!own || own->invulnerable || own->protectionCount > 0) return false;
  return !settings || !settings->inanimateDamage.IsFullyResistedBy(own->resists);
}
