/*
 * Binds Lua command names to handlers that pass orders to the object movers kept by the script's
 * world. The handlers read and check the Lua arguments, then fetch a mover: movement commands
 * through MoverOf, which can create one, stop commands through ExistingMover, which cannot. Angles
 * and turning speeds arrive in degrees and reach the mover in radians. Each handler returns 0, the
 * count of Lua results, so a script gets no value back to tell a refused command from an accepted
 * one.
 */
#include "game/Script/MoverCommands.h"

#include <lua5.1/lua.h>

#include <cmath>

#include "base/Math/EMatrix.h"
#include "game/CutScene/ObjectMover.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Machines/WorkObjects.h"
#include "game/World/World.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace mover_commands {

constexpr uint8_t kThawing = kLookupReport | kLookupLiveInstance;
constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

// The object (argument 1); null after the lookup's report.
TKZLocalEntity* Object(lua_State* state) {
  return static_cast<TKZLocalEntity*>(ScriptFindEntityOfClass(
      ScriptArgText(state, 1), TKZScriptManager::FromState(state), TLocalEntity::kClassId, kThawing));
}

// The object's mover, made on first use: only once the arguments hold a
// movement, so that the base orientation is the one the first real command
// found.
ObjectMover* MoverOf(lua_State* state, TKZLocalEntity* object) {
  TKZWorld* world = ScriptWorld(TKZScriptManager::FromState(state));
  // The movers are a member of TWorld, so the class test has to come before the cast below. A null
  // object is accepted here, which lets callers pass the result of Object straight in.
  if (!object || !world || !world->IsKindOf(TWorld::kClassId)) return nullptr;
  return static_cast<TWorld*>(world)->movers.Get(world, object);
}

// The object's mover when it has one already (the stop commands).
ObjectMover* ExistingMover(lua_State* state) {
  TKZLocalEntity* object = Object(state);
  TKZWorld* world = ScriptWorld(TKZScriptManager::FromState(state));
  if (!object || !world || !world->IsKindOf(TWorld::kClassId)) return nullptr;
  ObjectMover* mover = static_cast<TWorld*>(world)->movers.Find(object->id);
  // Find goes by id alone, so the mover's entity is also compared with the object just looked up;
  // a mover held for another entity under that id is treated as none.
  return mover && mover->GetEntity() == object ? mover : nullptr;
}

TWheelAxleOE* Wheel(lua_State* state, int index) {
  return static_cast<TWheelAxleOE*>(ScriptFindEntityOfClass(
      ScriptArgText(state, index), TKZScriptManager::FromState(state), TWheelAxleOE::kClassId, kThawing));
}

// A number as a float; false for one that is not finite (NaN, infinite
// or beyond a float's range), which commands take as no movement.
bool Finite(lua_State* state, int index, float* out) {
  *out = static_cast<float>(ScriptArgNumber(state, index));
  return std::isfinite(*out);
}

// The unit axis of arguments first..first+2; false for a zero or
// non-finite axis.
bool UnitAxis(lua_State* state, int first, TEVector3* out) {
  if (!Finite(state, first, &out->x) || !Finite(state, first + 1, &out->y) ||
      !Finite(state, first + 2, &out->z))
    return false;
  // Squared and summed in double: a component of 1e30 squares to 1e60, which would overflow a
  // float. For example (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
  const double length =
      std::sqrt(static_cast<double>(out->x) * out->x + static_cast<double>(out->y) * out->y +
                static_cast<double>(out->z) * out->z);
  // Written as a negated comparison so that a NaN length is refused together with zero.
  if (!(length > 0.0) || !std::isfinite(length)) return false;
  out->x = static_cast<float>(out->x / length);
  out->y = static_cast<float>(out->y / length);
  out->z = static_cast<float>(out->z / length);
  return true;
}

// Needs a unit axis, or the quaternion is not of unit length. It stores the sine and cosine of
// half the angle: 90 degrees about y gives s = sin(45 degrees), so about (0, 0.707, 0, 0.707).
TEQuaternion AxisAngle(const TEVector3& axis, float radians) {
  const float s = std::sin(radians * 0.5f);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f)};
}

int RotateObject(lua_State* state) {
  TKZLocalEntity* object = Object(state);
  TEVector3 axis;
  float degrees = 0.0f, speed = 0.0f;
  // Every argument is checked before MoverOf runs, so a refused call creates no mover and fixes no
  // base orientation. The axis takes arguments 2 to 4, the angle 5 and the speed 6. An angle of 90
  // with speed 45 reaches the mover as about 1.571 and 0.785.
  if (!object || !UnitAxis(state, 2, &axis) || !Finite(state, 5, &degrees) || !Finite(state, 6, &speed) ||
      !(speed > 0.0f))
    return 0;
  ObjectMover* mover = MoverOf(state, object);
  if (!mover) return 0;
  TEQuaternion q;
  QuaternionFromAxisAngle(&q, axis, degrees * kRadiansPerDegree);
  mover->RotateTo(ScriptArgText(state, 7), q, speed * kRadiansPerDegree);
  return 0;
}

int SnapRotateObject(lua_State* state) {
  TKZLocalEntity* object = Object(state);
  TEVector3 axis;
  float degrees = 0.0f;
  if (!object || !UnitAxis(state, 2, &axis) || !Finite(state, 5, &degrees)) return 0;
  if (ObjectMover* mover = MoverOf(state, object))
    mover->SnapRotation(AxisAngle(axis, degrees * kRadiansPerDegree));
  return 0;
}

int LinkObjectRotationToWheel(lua_State* state) {
  TKZLocalEntity* object = Object(state);
  // The wheel is looked up only once the object is found, so a missing object does not lead to a
  // second lookup report.
  TWheelAxleOE* wheel = object ? Wheel(state, 2) : nullptr;
  TEVector3 axis;
  float low = 0.0f, high = 0.0f;
  if (!wheel || !UnitAxis(state, 3, &axis) || !Finite(state, 6, &low) || !Finite(state, 7, &high)) return 0;
  if (ObjectMover* mover = MoverOf(state, object))
    mover->LinkRotationToWheel(axis, wheel, low * kRadiansPerDegree, high * kRadiansPerDegree);
  return 0;
}

int ContinuouslyRotateObject(lua_State* state) {
  TKZLocalEntity* object = Object(state);
  TEVector3 axis;
  float speed = 0.0f;
  // Unlike RotateObject, the speed's sign is not tested here: zero and negative values go on to
  // the mover.
  if (!object || !UnitAxis(state, 2, &axis) || !Finite(state, 5, &speed)) return 0;
  if (ObjectMover* mover = MoverOf(state, object)) mover->RotateContinuously(axis, speed * kRadiansPerDegree);
  return 0;
}

int StopMovingObjectRotating(lua_State* state) {
  // An object that was never moved has no mover, and stopping it must not make one, since that
  // would fix its base orientation early.
  if (ObjectMover* mover = ExistingMover(state)) mover->StopRotating();
  return 0;
}

int SnapToPathPoint(lua_State* state) {
  if (ObjectMover* mover = MoverOf(state, Object(state)))
    mover->SnapToPathPoint(ScriptArgText(state, 2), ScriptArgText(state, 3));
  return 0;
}

// The speed is tested before the object is looked up.
int MoveToPathPoint(lua_State* state) {
  float speed = 0.0f;
  // A zero, negative or non-finite speed therefore ends the command without a lookup report and
  // without creating a mover.
  if (!Finite(state, 4, &speed) || !(speed > 0.0f)) return 0;
  if (ObjectMover* mover = MoverOf(state, Object(state)))
    mover->MoveToPathPoint(ScriptArgText(state, 6), ScriptArgText(state, 2), ScriptArgText(state, 3), speed,
                           ScriptArgStrictBool(state, 5));
  return 0;
}

int ContinuouslyMoveAlongPath(lua_State* state) {
  float speed = 0.0f;
  if (!Finite(state, 3, &speed) || !(speed > 0.0f)) return 0;
  if (ObjectMover* mover = MoverOf(state, Object(state)))
    mover->MoveAlongPath(ScriptArgText(state, 2), speed, ScriptArgStrictBool(state, 4));
  return 0;
}

int LinkObjectToWheelAndMovePath(lua_State* state) {
  TKZLocalEntity* object = Object(state);
  TWheelAxleOE* wheel = object ? Wheel(state, 2) : nullptr;
  // Both lookups must succeed before the mover is requested, so a wrong wheel name leaves the
  // object without a new one.
  if (ObjectMover* mover = wheel ? MoverOf(state, object) : nullptr)
    mover->LinkPathToWheel(ScriptArgText(state, 3), wheel);
  return 0;
}

int StopMovingObjectOnPath(lua_State* state) {
  if (ObjectMover* mover = ExistingMover(state)) mover->StopOnPath();
  return 0;
}

}  // namespace mover_commands

// The strings are the names level scripts call, so changing one breaks the scripts that use it;
// the C++ function names are free to differ.
void RegisterMoverScriptCommands(lua_State* state) {
  using namespace mover_commands;
  SetScriptFunction(state, "RotateObject", &RotateObject);
  SetScriptFunction(state, "SnapRotateObject", &SnapRotateObject);
  SetScriptFunction(state, "LinkObjectRotationToWheel", &LinkObjectRotationToWheel);
  SetScriptFunction(state, "ContinuouslyRotateObject", &ContinuouslyRotateObject);
  SetScriptFunction(state, "StopMovingObjectRotating", &StopMovingObjectRotating);
  SetScriptFunction(state, "SnapToPathPoint", &SnapToPathPoint);
  SetScriptFunction(state, "MoveToPathPoint", &MoveToPathPoint);
  SetScriptFunction(state, "ContinuouslyMoveAlongPath", &ContinuouslyMoveAlongPath);
  SetScriptFunction(state, "LinkObjectToWheelAndMovePath", &LinkObjectToWheelAndMovePath);
  SetScriptFunction(state, "StopMovingObjectOnPath", &StopMovingObjectOnPath);
}
