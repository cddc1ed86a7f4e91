/*
 * Lets level scripts push entities through their physics driver component and set how long it
 * ignores contacts. A command finds the entity by argument 1, gets its driver, converts the
 * remaining arguments and calls the driver once. The kicks also pass their force through
 * ReportNotFinite first. A negative result from the driver is reported as an inactive component.
 * Failures go only to the debug output: the handlers return no Lua values.
 */
#include "game/Script/PhysicsDriverCommands.h"

#include <lua5.1/lua.h>

#include <cmath>

#include "base/Math/EMath.h"
#include "base/System/EDebug.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Physics/PhysicsComponents.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace {

constexpr uint8_t kPlainLookup = kLookupReport | kLookupAcceptFrozen;

TLocalEntity* FindLocalEntity(lua_State* state, int index) {
  return static_cast<TLocalEntity*>(ScriptFindEntityOfClass(ScriptArgText(state, index),
                                                            TKZScriptManager::FromState(state),
                                                            TLocalEntity::kClassId, kPlainLookup));
}

const char* AliasText(lua_State* state, int index) {
  const char* alias = ScriptArgText(state, index);
  // The text goes to a %s in the debug messages, where a null pointer would be undefined
  // behaviour.
  return alias ? alias : "";
}

// The entity's driver, or null with the command's report.
TPhysicsDriverComponentE* Driver(lua_State* state, const char* command, TLocalEntity* entity) {
  TPhysicsDriverComponentE* driver = FindPhysicsDriver(entity);
  if (!driver)
    DebugPrintf("%s failed for %s, object has no physics driver component", kDebugError, command,
                AliasText(state, 1));
  return driver;
}

void ReportInactive(lua_State* state, const char* command) {
  // DebugPrintf takes the message level between the format and its values, so kDebugError does not
  // fill the first %s.
  DebugPrintf("%s failed for %s, component isn't active", kDebugError, command, AliasText(state, 1));
}

// Refused before the driver sees it: a script's numbers must not put a
// force that is not finite into the physics world.
bool ReportNotFinite(lua_State* state, const char* command, const TEVector3& force) {
  if (std::isfinite(force.x) && std::isfinite(force.y) && std::isfinite(force.z)) return false;
  DebugPrintf("%s failed for %s, force is not finite", kDebugError, command, AliasText(state, 1));
  return true;
}

int KickPhysicsDriverForwards(lua_State* state) {
  static constexpr const char* kName = "KickPhysicsDriverForwards";
  TLocalEntity* entity = FindLocalEntity(state, 1);
  TPhysicsDriverComponentE* driver = entity ? Driver(state, kName, entity) : nullptr;
  if (!driver) return 0;
  const float strength = ScriptArgFloat(state, 2);
  // The single strength is placed in a vector so that the same finite test serves it; the zeros
  // always pass.
  if (ReportNotFinite(state, kName, {strength, 0.0f, 0.0f})) return 0;
  if (driver->KickForwards(strength, ScriptArgStrictBool(state, 3)) < 0) ReportInactive(state, kName);
  return 0;
}

int KickPhysicsDriver(lua_State* state) {
  static constexpr const char* kName = "KickPhysicsDriver";
  TLocalEntity* entity = FindLocalEntity(state, 1);
  TPhysicsDriverComponentE* driver = entity ? Driver(state, kName, entity) : nullptr;
  if (!driver) return 0;
  const TEVector3 force = {ScriptArgFloat(state, 2), ScriptArgFloat(state, 3), ScriptArgFloat(state, 4)};
  if (ReportNotFinite(state, kName, force)) return 0;
  if (driver->ApplyForce(force.x, force.y, force.z) < 0) ReportInactive(state, kName);
  return 0;
}

int KickPhysicsDriverTowards(lua_State* state) {
  static constexpr const char* kName = "KickPhysicsDriverTowards";
  TLocalEntity* entity = FindLocalEntity(state, 1);
  TLocalEntity* target = FindLocalEntity(state, 2);
  // Tested only after both lookups have run, so one call can report a missing entity and a missing
  // target together.
  if (!entity || !target) return 0;
  TPhysicsDriverComponentE* driver = Driver(state, kName, entity);
  if (!driver) return 0;
  const TEVector3& from = entity->GetWorldTransform().position;
  const TEVector3& to = target->GetWorldTransform().position;
  TEVector3 force = {to.x - from.x, to.y - from.y, to.z - from.z};
  // Flattened before the length is taken, so the whole strength goes into the horizontal push. For
  // an offset of (3, 12, 4) and strength 10, the length is then 5, the scale 2 and the force (6,
  // 0, 8).
  if (ScriptArgStrictBool(state, 4)) force.y = 0.0f;
  const double length = std::sqrt(static_cast<double>(force.x) * force.x + static_cast<double>(force.y) * force.y +
                                  static_cast<double>(force.z) * force.z);
  const float strength = ScriptArgFloat(state, 3);
  if (length > 0.0) {
    // The scale carries the sign of the strength, so a negative strength pushes the entity away
    // from the target.
    const double scale = strength / length;
    force = {static_cast<float>(force.x * scale), static_cast<float>(force.y * scale),
             static_cast<float>(force.z * scale)};
  } else {
    // Reached when both positions coincide, or when the target is straight above or below and the
    // height was dropped. There is no direction to normalise, and the division would be by zero.
    // The zero force still goes to the driver, so an inactive component is reported all the same.
    force = {0.0f, 0.0f, 0.0f};
  }
  if (ReportNotFinite(state, kName, force)) return 0;
  if (driver->ApplyForce(force.x, force.y, force.z) < 0) ReportInactive(state, kName);
  return 0;
}

int SetPhysicsDriverContactIgnoreTime(lua_State* state) {
  static constexpr const char* kName = "SetPhysicsDriverContactIgnoreTime";
  TLocalEntity* entity = FindLocalEntity(state, 1);
  TPhysicsDriverComponentE* driver = entity ? Driver(state, kName, entity) : nullptr;
  if (!driver) return 0;
  const double micro = ScriptArgNumber(state, 2) * 1000000.0;
  // Truncated to whole microseconds; beyond the 64-bit range (or NaN) it
  // saturates rather than being undefined.
  int64_t microseconds = 0;
  // The limit of 9.2e18 lies just under 2^63, about 9.223e18, which keeps the cast below within
  // range. NaN fails all three tests, as it is not equal to itself, and leaves the 0 set above. An
  // argument of 0.25 gives 250000, and 0.0000019 gives 1.
  if (micro >= 9.2e18) microseconds = INT64_MAX;
  else if (micro <= -9.2e18) microseconds = INT64_MIN;
  else if (micro == micro) microseconds = static_cast<int64_t>(micro);
  if (driver->SetContactIgnoreTime(microseconds) < 0) ReportInactive(state, kName);
  return 0;
}

}  // namespace

// Binds the names scripts use; each handler repeats its own name in kName for its messages, so a
// renamed command needs both changed.
void RegisterPhysicsDriverScriptCommands(lua_State* state) {
  SetScriptFunction(state, "KickPhysicsDriverForwards", &KickPhysicsDriverForwards);
  SetScriptFunction(state, "KickPhysicsDriver", &KickPhysicsDriver);
  SetScriptFunction(state, "KickPhysicsDriverTowards", &KickPhysicsDriverTowards);
  SetScriptFunction(state, "SetPhysicsDriverContactIgnoreTime", &SetPhysicsDriverContactIgnoreTime);
}
