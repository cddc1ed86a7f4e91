/*
 * Carries out the scripted turning and path travel of entities. Most commands only store a mode
 * with its parameters, and Step applies that mode tick by tick through the entity's layer rotation
 * and layer position; the snap commands write at once. Rotation and path travel have separate
 * modes and separate finish scripts, so one can end while the other runs on. The table makes a
 * mover on first use, steps the movers and erases one whose Step returns false.
 */
#include "game/CutScene/ObjectMover.h"

#include <strings.h>

#include <cmath>

#include "game/Machines/WorkObjects.h"
#include "game/Settings/Maps/Map.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr float kMoverTwoPi = 6.2831855f;

// The map script of the name (any case); none for an empty name.
void ResolveScript(TKZWorld* world, const char* name, TERef& out) {
  // The old script goes first, so an empty name or a world without a map leaves no script of an
  // earlier command waiting.
  out.ReleaseRef();
  TKZMap* map = world ? world->GetMap() : nullptr;
  if (!map || !name || !*name) return;
  if (TKZScript* script = map->FindScriptByName(name)) out = script;
}

// The fraction of its full turn the wheel stands at.
float WheelFraction(const TERef& wheel) {
  const auto* axle = wheel.As<TWheelAxleOE>();
  // The negated comparison turns away zero, negative and NaN amounts before the division. A wheel
  // at 90 of 360 gives 0.25.
  if (!axle || !(axle->turnAmount > 0.0f)) return 0.0f;
  return axle->turnPosition / axle->turnAmount;
}

// Quaternions take half the angle, and the axis must have length 1 or the result is no unit
// quaternion. Half a turn about y gives roughly (0, 1, 0, 0).
TEQuaternion AboutAxis(const TEVector3& axis, float angle) {
  const float s = std::sin(angle * 0.5f);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

// The arc cosine of the orientations' dot product (half the turn between
// them), 0 to pi. Products within a float's rounding of 1 are no turn: a
// unit quaternion's own dot product is not exactly 1 in floats.
float AngleBetween(const TEQuaternion& a, const TEQuaternion& b) {
  double dot = static_cast<double>(a.w) * b.w + static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
               static_cast<double>(a.z) * b.z;
  // q and -q are the same orientation. {0, 0, 0, 1} against {0, 0, 0, -1} gives -1, which becomes
  // 1 and so no turn.
  if (a.w * b.w < 0.0f) dot = -dot;
  if (dot >= 1.0 - 1.0e-6) return 0.0f;
  // Rounding can push the product just below -1, where acos would return NaN.
  if (dot < -1.0) return 3.14159265f;
  return static_cast<float>(std::fabs(std::acos(dot)));
}

void NotifyMoving(TKZEntity* entity, int32_t code) {
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = code;
  entity->Notify(&message);
}

}  // namespace

ObjectMover::ObjectMover(TKZWorld* ownWorld, TKZLocalEntity* ownEntity) : world(ownWorld), entity(ownEntity) {
  // Taken once, here: later turns are measured from this orientation, wherever the entity has
  // turned to since. Without an entity it stays the identity.
  if (ownEntity) base = ownEntity->layerTransform.rotation;
}

ObjectMover::~ObjectMover() = default;

TKZLocalEntity* ObjectMover::GetEntity() const { return entity.As<TKZLocalEntity>(); }

TMovePath* ObjectMover::FindPath(const char* alias) const {
  TKZMap* map = world ? world->GetMap() : nullptr;
  // Only a TMap has move paths, so the kind is checked before the cast.
  if (!map || !map->IsKindOf(TMap::kClassId)) return nullptr;
  return static_cast<TMap*>(map)->movePaths.FindPath(alias);
}

TMovePath* ObjectMover::GetPath() const { return currentPath.As<TMovePath>(); }

void ObjectMover::SetRotation(const TEQuaternion& q) {
  if (TKZLocalEntity* own = GetEntity()) own->SetLayerRotation(q);
}

void ObjectMover::PlaceOnPath() {
  TKZLocalEntity* own = GetEntity();
  const TMovePath* onPath = GetPath();
  if (own && onPath) own->SetLayerPosition(onPath->GetPosition(position));
}

void ObjectMover::RunFinishScript(TERef& script) {
  // Taken before the run: a script that commands the mover again sets a
  // new one.
  TERef running = std::move(script);
  script.ReleaseRef();
  auto* held = running.As<TKZScript>();
  TKZScriptManager* manager = world ? world->GetScriptManager() : nullptr;
  if (!held || !manager) return;
  TKZScriptOrigin origin;
  origin.kind = TKZScriptOrigin::kAnotherScript;
  origin.name = "Object Mover";
  manager->ExecuteScript(GetEntity(), &held->data, nullptr, nullptr, &origin);
}

void ObjectMover::RotateTo(const char* script, const TEQuaternion& q, float angularSpeed) {
  ResolveScript(world, script, rotationScript);
  TKZLocalEntity* own = GetEntity();
  start = own ? own->layerTransform.rotation : base;
  // The target is built from base and not from start, so giving the same turn twice does not add
  // up: 90 degrees asked again while standing at 90 is no turn.
  target = base;
  QuaternionMultiply(&target, q);
  const float between = AngleBetween(start, target);
  if (between > 0.0f) {
    rotation = kRotationTimed;
    // Progress runs from 0 to 1 and rate is its share per second: a speed of 1 over a distance of
    // 0.5 gives 2, so arrival takes half a second. The branch keeps the divisor above zero.
    rate = angularSpeed / between;
    progress = 0.0f;
  } else {
    rotation = kRotationNone;
    progress = 1.0f;
    RunFinishScript(rotationScript);
  }
}

void ObjectMover::SnapRotation(const TEQuaternion& q) {
  TEQuaternion turned = base;
  QuaternionMultiply(&turned, q);
  SetRotation(turned);
  rotation = kRotationNone;
  rotationScript.ReleaseRef();
}

void ObjectMover::LinkRotationToWheel(const TEVector3& unitAxis, TWheelAxleOE* wheel, float low, float high) {
  axis = unitAxis;
  minimum = low;
  maximum = high;
  rotation = kRotationWheel;
  rotationWheel = wheel;
  if (!wheel) rotationWheel.ReleaseRef();
  // Step clamps the wheel's fraction to 0 to 1, so -1 never matches and the first Step sets the
  // rotation even if the wheel stands still.
  lastRotationFraction = -1.0f;
}

void ObjectMover::RotateContinuously(const TEVector3& unitAxis, float radiansPerSecond) {
  TKZLocalEntity* own = GetEntity();
  rotation = kRotationEndless;
  // Turns on from the present orientation, not from base, so the entity does not jump when the
  // turning begins.
  start = own ? own->layerTransform.rotation : base;
  angle = 0.0f;
  angularSpeed = radiansPerSecond;
  axis = unitAxis;
}

void ObjectMover::SnapToPathPoint(const char* pathAlias, const char* pointAlias) {
  TMovePath* found = FindPath(pathAlias);
  const int32_t index = found ? found->FindPointByAlias(pointAlias) : -1;
  if (index < 0) return;
  currentPath = found;
  position = {index, 0.0f};
  PlaceOnPath();
  path = kPathNone;
  pathScript.ReleaseRef();
}

void ObjectMover::MoveToPathPoint(const char* script, const char* pathAlias, const char* pointAlias,
                                  float pathSpeed, bool forward) {
  ResolveScript(world, script, pathScript);
  TMovePath* found = FindPath(pathAlias);
  const int32_t index = found ? found->FindPointByAlias(pointAlias) : -1;
  if (index < 0) return;
  // Changing paths puts the entity on the new path's first point; on the same path it travels on
  // from where it stands.
  if (found != GetPath()) {
    currentPath = found;
    position = {0, 0.0f};
    PlaceOnPath();
  }
  if (position.index == index && position.distance == 0.0f) {
    RunFinishScript(pathScript);
    return;
  }
  targetIndex = index;
  // Going backward accepts an equal index because the mover may stand past that point: from index
  // 2, distance 0.5, point 2 lies behind. Going forward, the same index is already passed.
  if (found->circular || (forward && position.index < index) || (!forward && position.index >= index)) {
    speed = pathSpeed;
    path = forward ? kPathForward : kPathBackward;
  }
}

void ObjectMover::MoveAlongPath(const char* pathAlias, float pathSpeed, bool forward) {
  TMovePath* found = FindPath(pathAlias);
  if (!found || !found->circular) return;
  if (found != GetPath()) position = {0, 0.0f};
  speed = pathSpeed;
  // No point has the index -1, so the travel has no destination.
  targetIndex = -1;
  currentPath = found;
  path = forward ? kPathEndlessForward : kPathEndlessBackward;
}

void ObjectMover::LinkPathToWheel(const char* pathAlias, TWheelAxleOE* wheel) {
  TMovePath* found = FindPath(pathAlias);
  if (!found) return;
  currentPath = found;
  pathWheel = wheel;
  if (!wheel) pathWheel.ReleaseRef();
  path = kPathWheel;
  lastPathFraction = -1.0f;
}

void ObjectMover::StopRotating() {
  if (rotation == kRotationNone) return;
  // The mode ends before the script runs; the other order would wipe out a rotation that the
  // script starts.
  rotation = kRotationNone;
  RunFinishScript(rotationScript);
}

void ObjectMover::StopOnPath() {
  if (path == kPathNone) return;
  path = kPathNone;
  RunFinishScript(pathScript);
}

bool ObjectMover::Step(float dt) {
  TKZLocalEntity* own = GetEntity();
  // Tested before IsActive, so a paused entity keeps its mover even while it is not active.
  if (own && (own->flags & TKZEntity::kFlagPaused)) return true;
  if (!own || !own->IsActive()) return false;
  bool moved = false;
  if (rotation == kRotationTimed) {
    progress += rate * dt;
    if (progress >= 1.0f) {
      rotation = kRotationNone;
      // Sets the exact target, since progress may have gone past 1 in the last step.
      SetRotation(target);
      RunFinishScript(rotationScript);
    } else {
      TEQuaternion q;
      QuaternionSlerp(start, target, &q, progress);
      SetRotation(q);
    }
    moved = true;
  } else if (rotation == kRotationWheel) {
    float fraction = WheelFraction(rotationWheel);
    fraction = fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
    // An unchanged fraction writes nothing and does not count as movement, so a resting wheel
    // leads to the stop notice.
    if (fraction != lastRotationFraction) {
      lastRotationFraction = fraction;
      TEQuaternion q = AboutAxis(axis, fraction * (maximum - minimum) + minimum);
      QuaternionPreMultiply(&q, base);
      SetRotation(q);
      moved = true;
    }
  } else if (rotation == kRotationEndless) {
    angle += angularSpeed * dt;
    // Keeps the angle between 0 and two pi, where a float stays fine enough for small steps: 6.2
    // plus 0.3 becomes about 0.217. One correction covers a step shorter than a full turn.
    if (angle > kMoverTwoPi) angle -= kMoverTwoPi;
    if (angle < 0.0f) angle += kMoverTwoPi;
    TEQuaternion q = AboutAxis(axis, angle);
    QuaternionPreMultiply(&q, start);
    SetRotation(q);
    moved = true;
  }
  // Read after the rotation part, because its finish script may have put the mover on another
  // path.
  const TMovePath* onPath = GetPath();
  if (onPath && (path == kPathForward || path == kPathBackward || path == kPathEndlessForward ||
                 path == kPathEndlessBackward)) {
    float d = speed * dt;
    // The sign of d chooses between Advance and Retreat, so a negative speed travels against the
    // asked direction.
    if (path == kPathBackward || path == kPathEndlessBackward) d = -d;
    bool reached = false;
    if (d > 0.0f)
      reached = onPath->Advance(&position, d, targetIndex);
    else if (d < 0.0f)
      reached = onPath->Retreat(&position, d, targetIndex);
    PlaceOnPath();
    if (reached) {
      // Cleared before the script, which may start the next movement.
      path = kPathNone;
      RunFinishScript(pathScript);
    }
    moved = true;
  } else if (onPath && path == kPathWheel && !moved) {
    // Reached only when the rotation changed nothing this tick. A change passed over stays
    // pending, because lastPathFraction still holds the old value.
    const float fraction = WheelFraction(pathWheel);
    if (fraction != lastPathFraction) {
      lastPathFraction = fraction;
      onPath->PositionAtFraction(&position, fraction);
      PlaceOnPath();
      moved = true;
    }
  }
  // Only a change of state is told. The tick of arrival still counts as moved, so the stop notice
  // follows one tick later.
  if (moved != (moving != 0)) {
    moving = moved ? 1 : 0;
    NotifyMoving(own, moved ? kMessageStartedMoving : kMessageStoppedMoving);
  }
  return true;
}

ObjectMover* TObjectMoverTable::Get(TKZWorld* world, TKZLocalEntity* entity) {
  if (!entity) return nullptr;
  auto found = movers_.find(entity->id);
  // An id can come to belong to another entity. The stored mover is reused only if it still refers
  // to this one; otherwise a new mover with a fresh base replaces it.
  if (found != movers_.end() && found->second->GetEntity() == entity) return found->second.get();
  auto made = std::make_unique<ObjectMover>(world, entity);
  ObjectMover* mover = made.get();
  movers_[entity->id] = std::move(made);
  return mover;
}

ObjectMover* TObjectMoverTable::Find(int32_t entityId) const {
  auto found = movers_.find(entityId);
  return found == movers_.end() ? nullptr : found->second.get();
}

void TObjectMoverTable::Update(int64_t elapsed) {
  // Microseconds to seconds: 50000 gives 0.05.
  const float dt = static_cast<float>(static_cast<double>(elapsed) * 0.000001);
  // A finish script may add movers: the next id is looked up after each
  // step.
  for (auto at = movers_.begin(); at != movers_.end();) {
    const int32_t id = at->first;
    if (at->second->Step(dt)) {
      at = movers_.upper_bound(id);
      continue;
    }
    ObjectMover* gone = at->second.get();
    // Step returned before its own notice, so a mover cut off in motion is told here.
    if (gone->moving) {
      gone->moving = 0;
      if (TKZLocalEntity* own = gone->GetEntity()) NotifyMoving(own, ObjectMover::kMessageStoppedMoving);
    }
    movers_.erase(id);
    at = movers_.upper_bound(id);
  }
}
