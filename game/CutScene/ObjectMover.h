// Object movers: one record per entity that level scripts turn or move
// along the map's move paths without a model animation. A mover keeps the
// entity's base orientation (its orientation when the mover was made), a
// rotation and a path movement that run independently, and a finish script
// for each; the world steps every mover once per tick, in entity id order.
//
// Simulation thread only: movers change entities only in the script run
// that commands them and in the world's tick.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "game/Settings/Maps/MapResources.h"

class TKZLocalEntity;
class TKZWorld;
class TWheelAxleOE;

class ObjectMover {
 public:
  enum Rotation : int32_t { kRotationNone = 0, kRotationTimed = 1, kRotationWheel = 2, kRotationEndless = 3 };
  enum Path : int32_t {
    kPathNone = 0,
    kPathForward = 1,
    kPathBackward = 2,
    kPathWheel = 3,
    kPathEndlessForward = 4,
    kPathEndlessBackward = 5,
  };
  // The notices an entity hears when it starts and stops moving.
  static constexpr int32_t kMessageStartedMoving = 0x7009a;
  static constexpr int32_t kMessageStoppedMoving = 0x7009b;

  ObjectMover(TKZWorld* world, TKZLocalEntity* entity);
  ~ObjectMover();
  ObjectMover(const ObjectMover&) = delete;
  ObjectMover& operator=(const ObjectMover&) = delete;

  // Turns from the current orientation to the base orientation turned by
  // `q` at the angular speed (radians per second); the script (a map script
  // by name, none for an empty name) runs on arrival, at once when there is
  // nothing to turn.
  void RotateTo(const char* script, const TEQuaternion& q, float speed);
  // The base orientation turned by `q` at once; a rotation ends without
  // its script.
  void SnapRotation(const TEQuaternion& q);
  // The base orientation turned about the unit axis by min + t (max - min),
  // t the wheel's turn fraction.
  void LinkRotationToWheel(const TEVector3& axis, TWheelAxleOE* wheel, float minimum, float maximum);
  // Turns endlessly from the current orientation (any sign of speed).
  void RotateContinuously(const TEVector3& axis, float speed);
  // Stands on the path's point at once; a path movement ends without its
  // script. Unknown names do nothing.
  void SnapToPathPoint(const char* pathAlias, const char* pointAlias);
  // Travels along the path to the point at the speed; the script runs on
  // arrival (at once when already there). An open path refuses a point
  // behind the mover in the asked direction.
  void MoveToPathPoint(const char* script, const char* pathAlias, const char* pointAlias, float speed,
                       bool forward);
  // Travels around a circular path without end; an open path is refused.
  void MoveAlongPath(const char* pathAlias, float speed, bool forward);
  // The place on the path follows the wheel's turn fraction.
  void LinkPathToWheel(const char* pathAlias, TWheelAxleOE* wheel);
  // Ends the rotation (path movement) and runs its finish script once;
  // nothing while there is none.
  void StopRotating();
  void StopOnPath();

  // One tick of dt seconds: false when the entity has left the world (the
  // mover goes), else true. A paused entity keeps still.
  bool Step(float dt);

  TKZLocalEntity* GetEntity() const;

  TKZWorld* world = nullptr;
  TERef entity;  // TKZLocalEntity
  TEQuaternion base = {0.0f, 0.0f, 0.0f, 1.0f};
  int32_t rotation = kRotationNone;
  int32_t path = kPathNone;
  TERef rotationScript;  // TKZScript
  TERef pathScript;      // TKZScript
  // Timed rotation.
  TEQuaternion start = {0.0f, 0.0f, 0.0f, 1.0f};
  TEQuaternion target = {0.0f, 0.0f, 0.0f, 1.0f};
  float progress = 0.0f;
  float rate = 0.0f;
  // Endless and wheel rotation.
  TEVector3 axis = {0.0f, 1.0f, 0.0f};
  float angle = 0.0f;
  float angularSpeed = 0.0f;
  float minimum = 0.0f;
  float maximum = 0.0f;
  TERef rotationWheel;  // TWheelAxleOE
  float lastRotationFraction = -1.0f;
  // Path movement.
  TERef currentPath;  // TMovePath
  TMovePathPosition position;
  int32_t targetIndex = 0;
  float speed = 0.0f;
  TERef pathWheel;  // TWheelAxleOE
  float lastPathFraction = -1.0f;
  uint8_t moving = 0;

 private:
  TMovePath* FindPath(const char* alias) const;
  TMovePath* GetPath() const;
  void RunFinishScript(TERef& script);
  void PlaceOnPath();
  void SetRotation(const TEQuaternion& q);
};

// The world's movers by entity id.
class TObjectMoverTable {
 public:
  // The entity's mover, made on first use (base orientation = the entity's
  // current one).
  ObjectMover* Get(TKZWorld* world, TKZLocalEntity* entity);
  ObjectMover* Find(int32_t entityId) const;
  // Steps every mover by the elapsed microseconds in id order; a mover
  // whose entity left the world goes (a moving one with the stop notice).
  void Update(int64_t elapsed);
  void Clear() { movers_.clear(); }
  int32_t GetCount() const { return static_cast<int32_t>(movers_.size()); }

 private:
  std::map<int32_t, std::unique_ptr<ObjectMover>> movers_;
};
