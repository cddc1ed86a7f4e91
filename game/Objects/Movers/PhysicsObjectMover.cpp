/*
 * Turns elapsed time into a new pose for one object. Step converts the time and calls Move, which
 * updates three speed controllers, cuts the motion into sub-steps and hands these to TryMove.
 * TryMove gets a destination from TargetPose, either along the traveller's path or along the
 * object's own axes, and asks TestPose whether it is free. Sub-steps write the shared pose field;
 * ApplyPose then passes the final pose to the owner and refreshes the axes that drive directions
 * are measured against. Init comes first, as it sets the owner, the anchor and the starting pose.
 */
#include "game/Objects/Movers/PhysicsObjectMover.h"

#include <algorithm>
#include <cmath>

#include "base/System/EDebug.h"
#include "base/Math/EMatrix.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr float kMicroseconds = 0.000001f;
constexpr float kImpulseScale = 0.01f;
constexpr int32_t kMaxBisections = 32;

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const TEVector3& v) { return std::sqrt(Dot(v, v)); }
float Held(float v, float limit) { return std::clamp(v, -limit, limit); }

TEVector3 Normalised(const TEVector3& v) {
  const float n = Length(v);
  return n > 0.0f ? TEVector3{v.x / n, v.y / n, v.z / n} : TEVector3{0.0f, 0.0f, 0.0f};
}

// The heading of the rotation's forward direction in the ground plane;
// false when it points straight up or down.
bool FlatForward(const TEQuaternion& rotation, TEVector3* out) {
  TEVector3 f;
  QuaternionRotateVector(rotation, {0.0f, 0.0f, 1.0f}, &f);
  f.y = 0.0f;
  if (!(Length(f) > 0.0f)) return false;
  *out = Normalised(f);
  return true;
}

}  // namespace

// ---- Controllers -------------------------------------------------------------------------

void MotionController::SetMaximum(float v) {
  maximum = std::max(v, 0.0f);
  velocity = Held(velocity, maximum);
  Refresh();
}

void MotionController::Decay(float dt) {
  if (drive != 0.0f) return;
  const float next = velocity - velocity * decay * dt;
  // A sign change means the decay overshot: from 1 m/s, decay 20 over 0.1 s would give -1, so the
  // speed becomes 0 and cannot swing back and forth.
  velocity = (next > 0.0f) != (velocity > 0.0f) || std::fabs(next) <= threshold ? 0.0f : next;
  Refresh();
}

void MotionController::Impulse(float s) {
  const float sign = drive > 0.0f ? 1.0f : (drive < 0.0f ? -1.0f : 0.0f);
  velocity = Held(velocity + s * sign, maximum);
  Refresh();
}

void MotionController::Accelerate(float dt) {
  velocity = Held(velocity + drive * dt, maximum);
  Refresh();
}

void TPOMStrictSmoothWaypointTraveler::OnMarkerReached(TSmoothWaypointMarkerOE* marker, bool) {
  // Move lends the list for the length of its sub-steps; at other times the pointer is null and
  // the marker goes unrecorded.
  if (reached && std::find(reached->begin(), reached->end(), marker) == reached->end()) reached->push_back(marker);
}

// ---- The mover -----------------------------------------------------------------------------

TPhysicsObjectMover::TPhysicsObjectMover() {
  anchor = AbsentPosition();
  pose.position = {0.0f, 0.0f, 0.0f};
  pose.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
}

void TPhysicsObjectMover::GetAxes(const TEQuaternion& rotation, TEVector3* forwardOut, TEVector3* rightOut) {
  if (forwardOut) QuaternionRotateVector(rotation, {0.0f, 0.0f, 1.0f}, forwardOut);
  if (rightOut) QuaternionRotateVector(rotation, {1.0f, 0.0f, 0.0f}, rightOut);
}

int32_t TPhysicsObjectMover::TestPose(int32_t /*mode*/, const TKZTransform& /*pose*/) {
  // The grid and entity tests read the nodes of a collision resource; an
  // object without one is free everywhere.
  return kFree;
}

void TPhysicsObjectMover::Init(TKZLocalEntity* owner) {
  owner_ = owner;
  for (MotionController* c : {&forward, &side, &turn}) c->Stop();
  if (owner_) {
    anchor = owner_->GetWorldTransform().position;
    ApplyPose(owner_->GetWorldTransform());
  }
  anchorDistance = forwardDistance = 0.0f;
  traveler.Stop();
  currentMode = defaultMode;
}

void TPhysicsObjectMover::Shutdown() { traveler.Stop(); }

const TKZTransform& TPhysicsObjectMover::GetPose() const {
  return ownPose || !owner_ ? pose : owner_->GetWorldTransform();
}

// Move calls this once after its sub-steps, so the owner and the two axes lag behind the pose
// field until then.
void TPhysicsObjectMover::ApplyPose(const TKZTransform& next) {
  if (ownPose) pose = next;
  if (owner_) owner_->SetWorldTransform(next, true);
  TEVector3 f, r;
  GetAxes(next.rotation, &f, &r);
  forwardAxis = Normalised(f);
  rightAxis = Normalised(r);
}

void TPhysicsObjectMover::Step(int64_t elapsed, TMoverStepResult* result) {
  TMoverStepResult local;
  TMoverStepResult* out = result ? result : &local;
  out->Clear();
  const float dt = static_cast<float>(elapsed) * kMicroseconds;
  const TKZTransform start = GetPose();
  if (dt > 0.0f && Move(dt, out) < 0) out->Clear();
  TEVector3 before, after;
  const TKZTransform& end = GetPose();
  stepTurn = 0.0f;
  // Signed angle between the flat headings, positive from +z towards +x. It lies within half a
  // turn either way, so a turn of 3.5 rad reads as about -2.78.
  if (FlatForward(start.rotation, &before) && FlatForward(end.rotation, &after))
    stepTurn = std::atan2(before.z * after.x - before.x * after.z, Dot(before, after));
}

int32_t TPhysicsObjectMover::Move(float dt, TMoverStepResult* result) {
  const bool travelling = IsTravelling();
  forward.Decay(dt);
  if (travelling) {
    // Clear wipes the drive and damping as well, so a side drive cannot trigger the impulse below,
    // and side damping must be set again after the travel.
    side.Clear();
    turn.Clear();
  } else {
    side.Decay(dt);
    turn.Decay(dt);
  }
  const float speed = std::hypot(forward.output, side.output);
  // A slow object that is being driven gets a push, shared out by the drives: 3 and 4 give 0.6 and
  // 0.8. The test for a drive also keeps n above 0.
  if (speed <= impulseSpeedLimit && impulseEnabled && (forward.drive != 0.0f || side.drive != 0.0f)) {
    const float n = std::hypot(forward.drive, side.drive);
    const float a = std::fabs(forward.drive) / n, b = std::fabs(side.drive) / n;
    forward.Impulse(impulseFactor * forward.maximum * a * kImpulseScale);
    if (!travelling) side.Impulse(impulseFactor * side.maximum * b * kImpulseScale);
  }
  forward.Accelerate(dt);
  if (travelling) {
    side.Clear();
    turn.Clear();
  } else {
    side.Accelerate(dt);
    turn.Accelerate(dt);
  }
  // The number of sub-steps, set by the axis that needs the most, with a fraction left in: 3 rad/s
  // for 0.5 s at 1 rad a sub-step gives 1.5.
  float k = std::max({std::fabs(forward.output * dt) / stepSize, std::fabs(side.output * dt) / stepSize,
                      std::fabs(turn.output * dt) / turnStepSize});
  if (!(k > 0.0f)) return 0;
  // Worked out before the cap, so the cap shortens the motion instead of enlarging the sub-steps.
  const float unit[3] = {forward.output * dt / k, side.output * dt / k, turn.output * dt / k};
  if (k > static_cast<float>(kMaxSubSteps)) {
    k = static_cast<float>(kMaxSubSteps);
    if (!droppedMotionLogged) {
      droppedMotionLogged = true;
      DebugPrintf("Object mover: a step of more than %d sub-steps; the rest of its motion is dropped", kDebugWarning,
                  kMaxSubSteps);
    }
  }
  std::vector<TSmoothWaypointMarkerOE*> reached;
  traveler.reached = &reached;
  bool first = true;
  while (k > 0.0f) {
    const float f = std::min(1.0f, k);
    k -= f;
    bool foundFree = true;
    const int32_t blocked = TryMove(unit[0] * f, unit[1] * f, unit[2] * f, &foundFree);
    if (blocked != kFree) {
      // Mode 1 takes over when the first sub-step found no free pose and the present pose fails in
      // mode 0 too. A sub-step that succeeds restores the default mode.
      if (first && !foundFree && fallback && currentMode != 1 && TestPose(0, GetPose()) != kFree) currentMode = 1;
      result->blocked = blocked;
      break;
    }
    currentMode = defaultMode;
    first = false;
  }
  // The list is a local, so the traveller must let go of it before Move returns.
  traveler.reached = nullptr;
  ApplyPose(pose);
  if (travelling) {
    result->travel = traveler.GetMotionState();
    result->reached = reached;
    if (result->travel != TStrictSmoothWaypointTraveler::kMoving)
      for (MotionController* c : {&forward, &side, &turn}) c->Stop();
  }
  const TEVector3& at = GetPose().position;
  const TEVector3 moved = {at.x - anchor.x, at.y - anchor.y, at.z - anchor.z};
  anchorDistance = Length(moved);
  const TEVector3 flat = Normalised({forwardAxis.x, 0.0f, forwardAxis.z});
  forwardDistance = Dot(moved, flat);
  return 0;
}

bool TPhysicsObjectMover::TargetPose(const TKZTransform& from, float a, float b, float c, TKZTransform* out,
                                     bool* clamped) {
  *clamped = false;
  *out = from;
  if (IsTravelling()) {
    // Advance moves the traveller for good, so TargetPose may run once per sub-step while
    // travelling.
    if (traveler.Advance(a) == TStrictSmoothWaypointTraveler::kInactive) return false;
    TKZTransform along;
    if (traveler.GetTransform(&along) == 0) {
      *out = along;
    } else {
      out->position = traveler.GetPosition();
    }
  } else {
    // The turn comes first, so the move follows the new heading: a quarter turn from +z with a = 1
    // moves along +x.
    QuaternionRotateY(&out->rotation, c);
    TEVector3 f, r;
    GetAxes(out->rotation, &f, &r);
    out->position = {from.position.x + r.x * b + f.x * a, from.position.y + r.y * b + f.y * a,
                     from.position.z + r.z * b + f.z * a};
  }
  if (groundFollowing) FollowGround(out);
  // Applied after the ground height, so the radius holds in three dimensions for the pose
  // returned. At 3 m from the anchor with radius 1.5, s is 0.5.
  if (leash && !IsAbsentPosition(anchor)) {
    const TEVector3 d = {out->position.x - anchor.x, out->position.y - anchor.y, out->position.z - anchor.z};
    const float distance = Length(d);
    if (distance > leashRadius) {
      const float s = distance > 0.0f ? leashRadius / distance : 0.0f;
      out->position = {anchor.x + d.x * s, anchor.y + d.y * s, anchor.z + d.z * s};
      *clamped = true;
    }
  }
  return true;
}

void TPhysicsObjectMover::FollowGround(TKZTransform* target) {
  TKZWorld* world = owner_ ? owner_->GetEntityWorld() : nullptr;
  if (!world) return;
  TKZNodeRayQuery query;
  // The ray covers 2 m above and 2 m below the target: at height 1 it starts at 3, and a hit 3 m
  // down gives height 0.
  const TEVector3 origin = {target->position.x, target->position.y + kScanHeight, target->position.z};
  InitNodeRayQuery(&query, origin, {0.0f, -1.0f, 0.0f}, 2.0f * kScanHeight, nullptr);
  TKZNodeRayHit hit;
  if (world->GetNodeManagerObject().RayCastNodes(query, &hit)) {
    target->position.y = origin.y - hit.distance;
    return;
  }
  TEString text("Failed to scan terrain height for entity ");
  TEString described;
  owner_->Describe(described);
  text.Append(described);
  DebugWrite(kDebugWarning, text.CStr());
}

int32_t TPhysicsObjectMover::TryMove(float a, float b, float c, bool* foundFree) {
  TKZTransform target;
  bool clamped = false;
  const TKZTransform from = GetPose();
  if (!TargetPose(from, a, b, c, &target, &clamped)) return kNoTarget;
  (void)GetPushStrength(std::hypot(forward.output, side.output));
  // A full target that the leash pulled back may still pass here; in the bisection below a pulled
  // candidate counts as blocked.
  int32_t result = TestPose(currentMode, target);
  if (result == kFree) {
    pose = target;
    return kFree;
  }
  // Travelling, the traveller has moved on already: no candidates between.
  bool anyFree = false;
  TKZTransform last = from;
  if (!IsTravelling()) {
    // The start counts as free untested, and tested begins at 1 because the full move has just
    // failed.
    float lo = 0.0f, hi = 1.0f, tested = 1.0f;
    for (int32_t round = 0; round < kMaxBisections; ++round) {
      const float mid = 0.5f * (lo + hi);
      const float change = mid - tested;
      // Ends once the next candidate would hardly differ: for a blocked 1 m move the tests lie
      // 0.5, 0.25 and 0.125 m apart, and the next change of 0.0625 m is within 0.1.
      if (std::fabs(change * a) <= kBisectDistance && std::fabs(change * b) <= kBisectDistance &&
          std::fabs(change * c) <= kBisectTurn)
        break;
      TKZTransform candidate;
      bool pulled = false;
      TargetPose(from, a * mid, b * mid, c * mid, &candidate, &pulled);
      tested = mid;
      const int32_t answer = TestPose(currentMode, candidate);
      if (answer == kFree && !pulled) {
        lo = mid;
        anyFree = true;
        // The object ends at the last pose that tested free, never inside
        // what blocked it.
        last = candidate;
      } else {
        hi = mid;
        result = answer == kFree ? kLeashed : answer;
      }
    }
  }
  snapshot[0] = forward;
  snapshot[1] = side;
  snapshot[2] = turn;
  // The drive is kept, so the next step accelerates again from rest. The snapshot has to be taken
  // before this.
  for (MotionController* m : {&forward, &side, &turn}) m->velocity = m->output = 0.0f;
  if (anyFree) {
    pose = last;
  } else {
    *foundFree = false;
  }
  return result;
}

void TPhysicsObjectMover::SetDriveDirection(const TEVector3* direction) {
  // The vector's length is the acceleration, and parts off both axes are lost. Null ends the
  // drive, which lets Decay act.
  forward.drive = direction ? Dot(*direction, forwardAxis) : 0.0f;
  side.drive = direction ? Dot(*direction, rightAxis) : 0.0f;
}

void TPhysicsObjectMover::SetDamping(float d) {
  const float held = std::clamp(d, 0.0f, 1.0f);
  forward.damping = side.damping = held;
  forward.Refresh();
  side.Refresh();
}

void TPhysicsObjectMover::SetMotion(const TMotionParameters* parameters, const TEVector3* direction) {
  if (!parameters || !direction) {
    for (MotionController* c : {&forward, &side, &turn}) c->Stop();
    return;
  }
  const MotionController& p = parameters->forward;
  // Limits and decay are copied whole; speed, drive and damping take the direction's share: a
  // speed of 2 with 0.5 along the axis becomes 1.
  auto scaled = [&](float k) {
    MotionController c = p;
    c.velocity *= k;
    c.output *= k;
    c.drive *= k;
    c.damping *= k;
    return c;
  };
  forward = scaled(Dot(*direction, forwardAxis));
  side = scaled(Dot(*direction, rightAxis));
  turn.Clear();
}

int32_t TPhysicsObjectMover::CombineMotion(TMotionParameters* out, const TEVector3* direction) const {
  if (!out || !direction) return -1;
  // Reads the speeds saved at the last contact, since TryMove has zeroed the live ones. Turning,
  // in the third entry, is ignored.
  const MotionController& f = snapshot[0];
  const MotionController& s = snapshot[1];
  const float kf = Dot(*direction, forwardAxis), ks = Dot(*direction, rightAxis);
  MotionController& c = out->forward;
  c.maximum = std::max(f.maximum, s.maximum);
  c.drive = std::max(f.drive, s.drive);
  c.decay = std::min(f.decay, s.decay);
  c.threshold = std::min(f.threshold, s.threshold);
  c.damping = std::min(f.damping, s.damping);
  c.velocity = f.velocity * kf + s.velocity * ks;
  c.output = f.output * kf + s.output * ks;
  return 0;
}

void TPhysicsObjectMover::StartTravel(TSmoothWaypointMarkerOE* start) {
  traveler.Stop();
  if (!start || traveler.StartAt(start) < 0) return;
  TKZTransform along;
  if (traveler.GetTransform(&along) < 0) {
    along = GetPose();
    along.position = traveler.GetPosition();
  }
  ApplyPose(along);
}

bool TPhysicsObjectMover::IsTravelStoppedForward() const {
  return IsTravelling() && traveler.GetMotionState() == TStrictSmoothWaypointTraveler::kStopped &&
         !traveler.CanGoForward();
}

bool TPhysicsObjectMover::IsTravelStoppedBackward() const {
  return IsTravelling() && traveler.GetMotionState() == TStrictSmoothWaypointTraveler::kStopped &&
         !traveler.CanGoBackward();
}
