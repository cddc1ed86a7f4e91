// Small records the character code and its neighbours fill before spawning,
// placing and moving characters, with the routines that reset them, and a
// few geometric helpers.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Values/DebugLineList.h"
#include "kz/Grid/KZNodeManager.h"

// Where something is: an entity (counted), a node address and a world
// position. Empty: no entity, node (-1, -1, -1), position +infinity.
struct TCLocation {
  TERef entity;
  TKZNode node;
  TEVector3 position = {kUnsetCoordinate, kUnsetCoordinate, kUnsetCoordinate};

  static constexpr float kUnsetCoordinate = __builtin_inff();
  // Back to empty (the entity released).
  void Clear();
};

// What a spawner hands to the placement: position, node, rotation.
struct TCSpawnRequest {
  TEVector3 position;
  TKZNode node;
  TEQuaternion rotation;
  int32_t reserved;
};

// What a smart move follows and how it moves (InitSmartMoveRequest).
struct TCSmartMoveRequest {
  int32_t moveKind;      // 1 walk, 2 run, 3 sprint, 4 step
  TCLocation target;
  int32_t approachMode;  // 0 steer at the target first, 1 plan along its approaches
  int64_t timeLimit;     // microseconds from the start; -1 none
  int64_t retryLimit;    // microseconds of failed planning; -1 none
  float acceleration;    // -1: the character resource's
  float speed;
  float turnSpeed;
  float factor;
  int32_t startMode;
  uint8_t turnInPlace;
  const TEObject* actionSelection;  // searched first for the move resource; not counted
};

struct TCMoveDescription {
  int32_t moveKind;
  TEVector3 position;
  uint8_t flag;
  float values[3];
  float factors[2];
  float range;
  uint8_t secondFlag;
  int32_t index;
  void* reserved;
  int32_t lastFlag;
};

// The movement record of a character's motion block.
struct TCMotionDefaults {
  uint8_t bytes[2];
  float value;
  float factors[4];
  float range;
  uint8_t flag;
  float limits[2];
  uint8_t switches[3];
  uint8_t lastSwitch;
};

struct TCLocationWithVector {
  TCLocation location;
  TEVector3 vector;
  uint8_t flag;
  int32_t value;
};

struct TCUnsetPose {
  TEVector3 position;
  float orientation[4];
  float weight;
};

struct TCTimingRecord {
  int32_t kind;
  int32_t unwritten;  // left alone by the reset
  int64_t times[2];   // microseconds
  int64_t value;
  float factor;
  uint8_t flags[3];
  float values[2];
};

struct TCDeathDamageRecord {
  int32_t words[3];
  float factors[2];
  int32_t kind;
  TDamageValues damage;
  float duration;
  uint8_t enabled;
  int32_t index;
  uint8_t flag;
};

// Each writes the reset values of its record and nothing else.
void InitSpawnRequest(TCSpawnRequest* request);
void InitSmartMoveRequest(TCSmartMoveRequest* request);
void InitMoveDescription(TCMoveDescription* request);
void InitMotionDefaults(TCMotionDefaults* record);
void InitLocationWithVector(TCLocationWithVector* record);
void InitUnsetPose(TCUnsetPose* record);
void InitTimingRecord(TCTimingRecord* record);
void InitDeathDamageRecord(TCDeathDamageRecord* record);
// InitDebugPoint: game/Entity/DebugLineList.h.

class TKZLocalEntity;
class TKZWorld;

// Places a new entity into a running world: -1 (nothing touched) when the
// world is not running; else the entity's PlaceAt from the request, and on
// success the entity joins the entity manager's root. PlaceAt's result is
// answered either way.
int32_t PlaceEntityInWorld(TKZWorld* world, const TCSpawnRequest* request, TKZLocalEntity* entity);

// True when each coordinate differs by less than 0.1.
bool PointsNearlyEqual(const TEVector3& a, const TEVector3& b);
// Goal-graph edge flags: 1 with bit 0x1000 (it wins), else 2 with 0x8000,
// else 0.
int32_t GetGoalEdgeKind(uint32_t edgeFlags);
// The first three rows of a row-major 4x4 transform, without the fourth
// column.
void GetMatrixAxes(const TEMatrix4x4& transform, TEVector3* first, TEVector3* second, TEVector3* third);
// A step of 0 or more moves the value toward 1 by that fraction of what is
// left; a negative step scales it toward 0. The result is also written to
// `copy` when given.
void ApproachOne(float* value, float step, float* copy);
