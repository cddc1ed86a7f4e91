/*
 * Moves an object along a line to a character's suction point, and stores the settings of the
 * impact buffer. A tracker is used in the order Start, Begin, then Step for each time slice; Start
 * takes the suction data, Begin measures the distance, and Step spends it. Begin and Step both ask
 * Target for the point afresh, so the pull follows a moving character. The suction data query is a
 * single global that stays null until it is installed.
 */
#include "game/Entity/Values/SuctionBuffer.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"

#include <cmath>

namespace {

TSuctionDataQuery g_suctionData = nullptr;

}  // namespace

void SetSuctionDataQuery(TSuctionDataQuery query) { g_suctionData = query; }
VT_HOOK("SetSuctionDataQuery", g_suctionData != nullptr)

int32_t GetSuctionData(TKZEntity* character, TSuctionData* out) {
  if (!g_suctionData || !character || !out) return -1;
  return g_suctionData(character, out);
}

// The hook-up instance is reset first, while data still holds it; the assignment after it
// overwrites the whole record.
void SuckIntoCharacterTracker::Reset() {
  ResetHookUpInstance(&data.hookUp);
  data = TSuctionData{};
  object.ReleaseRef();
  character.ReleaseRef();
  start = TKZTransform{};
  speed = fullDistance = remaining = 0.0f;
}

// The caller's data must not be this tracker's own data member, since Reset clears that before it
// is read.
int32_t SuckIntoCharacterTracker::Start(TKZLocalEntity* newObject, TKZEntity* newCharacter, const TSuctionData& from) {
  Reset();
  // The comparisons are negated because a comparison with NaN is false, so NaN is refused along
  // with values out of range.
  if (!newObject || !newCharacter || !(from.initialSpeed >= 0.0f) || !(from.acceleration > 0.0f) ||
      !(from.maxSpeed > 0.0f))
    return -1;
  object = newObject;
  character = newCharacter;
  data = from;
  speed = from.initialSpeed;
  return 0;
}

int32_t SuckIntoCharacterTracker::Target(TEVector3* out) {
  TKZEntity* who = character.As<TKZEntity>();
  if (!who || !out) return -1;
  TKZHookUpPose pose;
  TEVector3 point;
  // The hook-up's pose comes first; when there is none or it fails, the character's own position
  // serves, provided it is a local entity.
  if (data.hookUp.hookUp && GetHookUpInstancePose(&data.hookUp, &pose) >= 0)
    point = pose.position;
  else if (who->IsKindOf(TKZLocalEntity::kClassId))
    point = static_cast<TKZLocalEntity*>(who)->GetWorldTransform().position;
  else
    return -1;
  // A point off every finite place is no point: the object is never
  // placed there.
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return -1;
  *out = point;
  return 0;
}

int32_t SuckIntoCharacterTracker::Begin() {
  auto* moved = object.As<TKZLocalEntity>();
  TEVector3 point;
  if (!moved || Target(&point) < 0) return -1;
  start = moved->GetWorldTransform();
  const float dx = point.x - start.position.x, dy = point.y - start.position.y, dz = point.z - start.position.z;
  // The distance is measured once. Later steps only subtract from remaining, even if the point
  // moves.
  fullDistance = remaining = std::sqrt(dx * dx + dy * dy + dz * dz);
  return 0;
}

// Without a point it fails before speed or distance change. A null output still advances the
// motion.
int32_t SuckIntoCharacterTracker::Step(int64_t elapsed, TKZTransform* out) {
  TEVector3 point;
  if (Target(&point) < 0) return -1;
  // Elapsed time is in microseconds, and zero or negative time counts as no time.
  const float seconds = elapsed > 0 ? static_cast<float>(static_cast<double>(elapsed) * 0.000001) : 0.0f;
  // With acceleration 10, maximum 4, speed 0 and 10 m remaining of 10, half a second gives speed
  // 5, cut to 4; 2 m are covered, 8 remain and the share is 0.8.
  speed += data.acceleration * seconds;
  if (speed > data.maxSpeed) speed = data.maxSpeed;
  remaining -= speed * seconds;
  if (remaining < 0.0f) remaining = 0.0f;
  if (!out) return 0;
  *out = start;
  // The share still to cover, along the line from the start to where the
  // point is now.
  const float share = fullDistance > 0.0f ? remaining / fullDistance : 0.0f;
  out->position = {point.x + (start.position.x - point.x) * share, point.y + (start.position.y - point.y) * share,
                   point.z + (start.position.z - point.z) * share};
  return 0;
}

void TSuckIntoCharacterBufferTrackerR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(maxHitPoints, 1.0f, 40);
  stream->SerializeFloatDefault(regenRate, 1.0f, 41);
}

void TSuckIntoCharacterBufferTrackerR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Max Hit Points (>= 0.0)", "The maximum amount of hit points.", &maxHitPoints);
  answer.Float("Regen Rate (>= 0.0) (HP / s)", "The hit point renegenation rate.", &regenRate);
  // Limits are applied only after a set, so reading a property never alters the stored values.
  if (answer.IsSet()) {
    // NaN counts as 0 as well.
    if (!(maxHitPoints > 0.0f)) maxHitPoints = 0.0f;
    if (!(regenRate > 0.0f)) regenRate = 0.0f;
  }
}
