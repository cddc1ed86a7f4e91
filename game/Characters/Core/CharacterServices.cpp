/*
 * Resets small records to their starting values and offers stateless helpers for comparing points,
 * reading edge flags, splitting matrix rows and easing a value toward 0 or 1. The resets write
 * through the pointer unchecked, so a caller must hand in an existing record. Infinity marks a
 * position not known yet, whereas a spawn request starts at the origin with the identity rotation.
 * Records with a TCLocation reset it through Clear, which also gives up the counted entity.
 * PlaceEntityInWorld alone changes state beyond the records it is given.
 */
#include "game/Characters/Core/CharacterServices.h"

#include <cmath>

#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZWorld.h"

namespace {
constexpr float kInf = TCLocation::kUnsetCoordinate;
}

void TCLocation::Clear() {
  entity.ReleaseRef();
  node = TKZNode{};
  position = {kInf, kInf, kInf};
}

void InitSpawnRequest(TCSpawnRequest* request) {
  request->position = {0.0f, 0.0f, 0.0f};
  request->node = TKZNode{};
  request->rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  request->reserved = 0;
}

void InitSmartMoveRequest(TCSmartMoveRequest* request) {
  request->moveKind = 2;
  request->target.Clear();
  request->approachMode = 0;
  // In microseconds: 30 seconds for the whole move and 1 second of failed planning.
  request->timeLimit = 30000000;
  request->retryLimit = 1000000;
  request->acceleration = request->speed = request->turnSpeed = -1.0f;
  request->factor = 1.0f;
  request->startMode = 1;
  request->turnInPlace = 0;
  request->actionSelection = nullptr;
}

void InitMoveDescription(TCMoveDescription* request) {
  request->moveKind = 2;
  request->position = {kInf, kInf, kInf};
  request->flag = 0;
  for (float& v : request->values) v = -1.0f;
  request->factors[0] = request->factors[1] = 1.0f;
  request->range = 8.0f;
  request->secondFlag = 0;
  request->index = -1;
  request->reserved = nullptr;
  request->lastFlag = 1;
}

void InitMotionDefaults(TCMotionDefaults* record) {
  record->bytes[0] = record->bytes[1] = 0;
  record->value = 0.0f;
  for (float& f : record->factors) f = 1.0f;
  record->range = 8.0f;
  record->flag = 0;
  record->limits[0] = record->limits[1] = kInf;
  for (uint8_t& b : record->switches) b = 0;
  record->lastSwitch = 1;
}

void InitLocationWithVector(TCLocationWithVector* record) {
  record->location.Clear();
  record->vector = {0.0f, 0.0f, 0.0f};
  record->flag = 0;
  record->value = 0;
}

void InitUnsetPose(TCUnsetPose* record) {
  record->position = {kInf, kInf, kInf};
  for (float& f : record->orientation) f = kInf;
  record->weight = 0.0f;
}

void InitTimingRecord(TCTimingRecord* record) {
  record->kind = 0;
  // 0.1 seconds each, in microseconds.
  record->times[0] = record->times[1] = 100000;
  record->value = 0;
  record->factor = 1.0f;
  for (uint8_t& b : record->flags) b = 0;
  record->values[0] = record->values[1] = 0.0f;
}

void InitDeathDamageRecord(TCDeathDamageRecord* record) {
  record->words[0] = 0;
  record->words[1] = 0;
  record->words[2] = 3;
  record->factors[0] = record->factors[1] = 1.0f;
  record->kind = 0;
  record->damage = TDamageValues{};
  record->duration = 5.0f;
  record->enabled = 1;
  record->index = -1;
  record->flag = 0;
}

// Two unset positions do not match: infinity minus infinity is not a number, and its comparison
// with 0.1 is false.
bool PointsNearlyEqual(const TEVector3& a, const TEVector3& b) {
  return std::fabs(a.x - b.x) < 0.1f && std::fabs(a.y - b.y) < 0.1f && std::fabs(a.z - b.z) < 0.1f;
}

int32_t GetGoalEdgeKind(uint32_t edgeFlags) {
  if (edgeFlags & 0x1000u) return 1;
  if (edgeFlags & 0x8000u) return 2;
  return 0;
}

void GetMatrixAxes(const TEMatrix4x4& transform, TEVector3* first, TEVector3* second, TEVector3* third) {
  TEVector3* axes[3] = {first, second, third};
  for (int r = 0; r < 3; ++r) *axes[r] = {transform.m[r][0], transform.m[r][1], transform.m[r][2]};
}

void ApproachOne(float* value, float step, float* copy) {
  // From 0.5, a step of 0.2 gives 0.5 + 0.2 * 0.5 = 0.6, and a step of -0.2 gives 0.5 * 0.8 = 0.4.
  // Nothing is clamped, so a value from 0 to 1 is sure to stay there only for steps from -1 to 1.
  if (step >= 0.0f) {
    *value = *value + step * (1.0f - *value);
  } else {
    *value = *value * (1.0f + step);
  }
  if (copy) *copy = *value;
}

int32_t PlaceEntityInWorld(TKZWorld* world, const TCSpawnRequest* request, TKZLocalEntity* entity) {
  if (!world || !request || !entity || !world->IsActive()) return -1;
  TKZPlacement placement;
  placement.position = request->position;
  placement.rotation = request->rotation;
  placement.node = request->node;
  const int32_t placed = entity->PlaceAt(world, placement);
  // A negative result means the entity was not placed, so it joins the manager only after PlaceAt
  // has succeeded.
  if (placed >= 0) world->GetEntityManager().GetRoot().AddEntity(entity);
  return placed;
}
