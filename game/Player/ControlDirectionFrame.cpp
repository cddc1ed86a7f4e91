/*
 * Turns a stick position into a world direction along the ground, plus the same direction in the
 * ground's own x and z. SetControl supplies the camera source and the transition angles,
 * SetGroundEntity the ground, and Update then does the work: it refreshes the plane and its basis,
 * picks a projection by the camera's tilt, builds two axes and combines them with the stick. The
 * last ground plane and basis stay in the state between updates, while the outputs are cleared at
 * the start of each.
 */
#include "game/Player/ControlDirectionFrame.h"

#include <cmath>
#include <limits>

#include "game/Player/PlayerControl.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"

namespace {

// Marks camera and stick values that no Update has filled in yet.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kHalfTurn = 3.1415927f;

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEVector3 Cross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TEVector3 Scale(const TEVector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// Normalises in place; false (v untouched) for a zero vector.
bool Normalise(TEVector3* v) {
  const float length = std::sqrt(Dot(*v, *v));
  // Written as a negated comparison so that a NaN length is refused as well as zero.
  if (!(length > 0.0f)) return false;
  *v = Scale(*v, 1.0f / length);
  return true;
}

// (v . t2) t2 + (v . t1) t1.
TEVector3 Project(const TEVector3& v, const TEVector3& t1, const TEVector3& t2) {
  // With t1 and t2 at right angles in the plane, this removes the part of v along the normal: on
  // level ground (0.6, -0.8, 0) becomes (0.6, 0, 0). The result is shorter than v, so callers
  // normalise it.
  const float a = Dot(v, t2);
  const float c = Dot(v, t1);
  return {a * t2.x + c * t1.x, a * t2.y + c * t1.y, a * t2.z + c * t1.z};
}

}  // namespace

// What the projections work from: the camera's forward, up and their
// normalised cross product, the ground normal and basis, the stick.
struct ControlDirectionFrame::StickAxes {
  TEVector3 f, u, c, n, t1, t2;
  TEVector2 d;
  float length = 0.0f;
};

namespace {

using StickAxes = ControlDirectionFrame::StickAxes;
using Outputs = ControlDirectionFrame::Outputs;

// Up projection: A from the camera's up vector, B from its cross vector made
// perpendicular to A; A flips for a camera above flat ground that looks up.
int32_t BuildUpProjectionAxes(const StickAxes& in, Outputs* out) {
  TEVector3 A = Project(in.u, in.t1, in.t2);
  TEVector3 B = Project(in.c, in.t1, in.t2);
  if (!Normalise(&A) || !Normalise(&B)) return -1;
  // Two projected vectors are in general no longer at right angles. Crossing twice keeps A as it
  // is and turns B within the plane until it is perpendicular, still on the side of the camera's
  // cross vector.
  TEVector3 P = Cross(A, B);
  if (!Normalise(&P)) return -1;
  B = Cross(P, A);
  if (!Normalise(&B)) return -1;
  // When the camera looks upward its up vector leans back, so its projection points towards the
  // viewer. Forward (0, 0.8, 0.6) with up (0, 0.6, -0.8) gives A = (0, 0, -1), and the flip makes
  // it (0, 0, 1), ahead again. B needs no flip, as the cross vector does not change sides. The
  // limit on n.y admits slopes up to about 48 degrees.
  if (in.n.y > 0.667457f && Dot(in.f, in.n) > 0.001f && Dot(in.u, in.n) > 0.001f) A = Scale(A, -1.0f);
  out->axisA = A;
  out->axisB = B;
  return 0;
}

// Forward projection: A from the camera's forward vector, B = A x N, flipped
// for a camera upside down over the ground.
int32_t BuildForwardProjectionAxes(const StickAxes& in, Outputs* out) {
  TEVector3 A = Project(in.f, in.t1, in.t2);
  if (!Normalise(&A)) return -1;
  TEVector3 B = Cross(A, in.n);
  if (!Normalise(&B)) return -1;
  // A x N assumes that the camera's up is roughly along the normal. Upside down, left and right
  // swap on the screen, so B has to swap too.
  if (Dot(in.u, in.n) < -0.7f) B = Scale(B, -1.0f);
  out->axisA = A;
  out->axisB = B;
  return 0;
}

// Chooses the projection by the angle between the camera's forward vector
// and the ground normal (folded into 0..pi/2), builds its axes and the move
// direction L (x B - y A).
int32_t ComputeStickAxesCore(const StickAxes& in, float minAngle, float maxAngle, ControlDirectionFrame::Mode* mode,
                             Outputs* out) {
  const float t = Dot(in.f, in.n);
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; such
  // a value counts as angle 0.
  float b = (t > 1.0f || t < -1.0f) ? 0.0f : std::fabs(std::acos(t));
  // Looking against the normal or along it is the same tilt: 150 degrees folds to 30.
  if (b > kHalfTurn * 0.5f) b = kHalfTurn - b;
  // Near the normal the forward vector has almost no length left on the ground, so the up vector
  // is used there. Between the limits the midpoint decides: with 30 and 60 degrees, 40 takes the
  // up projection and 50 the forward one. With both limits at 90 degrees the folded angle cannot
  // exceed them, so up is used throughout.
  if (b <= minAngle)
    *mode = ControlDirectionFrame::kUpProjection;
  else if (b >= maxAngle)
    *mode = ControlDirectionFrame::kForwardProjection;
  else
    *mode = b <= (minAngle + maxAngle) * 0.5f ? ControlDirectionFrame::kUpProjection
                                              : ControlDirectionFrame::kForwardProjection;
  const int32_t result = *mode == ControlDirectionFrame::kUpProjection ? BuildUpProjectionAxes(in, out)
                                                                       : BuildForwardProjectionAxes(in, out);
  if (result < 0) return result;
  const TEVector3& A = out->axisA;
  const TEVector3& B = out->axisB;
  const float L = in.length;
  // The y term is subtracted, so a stick of (0, -1) moves along +A, away from the camera. The axes
  // have unit length, so the result keeps the stick's length and a half push gives a half-length
  // direction.
  out->moveDirection = {L * (in.d.x * B.x - in.d.y * A.x), L * (in.d.x * B.y - in.d.y * A.y),
                        L * (in.d.x * B.z - in.d.y * A.z)};
  return 0;
}

}  // namespace

ControlDirectionFrame::ControlDirectionFrame() {
  InitState();
  ClearOutputs();
  Reset();
}

void ControlDirectionFrame::InitState() {
  // This also puts both transition angles back to 90 degrees and zeroes the ground normal, so
  // Update answers -1 until a plane has been read.
  state_ = State();
  state_.stickDirection = {kInfinity, kInfinity};
  state_.cameraForward = {kInfinity, kInfinity, kInfinity};
  state_.cameraUp = {kInfinity, kInfinity, kInfinity};
  state_.cameraCross = {kInfinity, kInfinity, kInfinity};
}

void ControlDirectionFrame::Reset() {
  control_.ReleaseRef();
  groundEntity_.ReleaseRef();
  groundLocal_ = nullptr;
  InitState();
  ClearOutputs();
}

// The cast needs no class check because SetControl is the only place that stores an object here.
TPlayerControl* ControlDirectionFrame::GetControl() const { return static_cast<TPlayerControl*>(control_.Get()); }

int32_t ControlDirectionFrame::SetControl(TPlayerControl* control) {
  Reset();
  if (!control) return -1;
  control_ = control;
  if (!control->controlSettings) return -1;
  InitState();
  const TControlWalkPlaneSteeringRS& steering = control->controlSettings->walkPlaneSteering;
  // The settings hold degrees while the comparison uses radians: 45 becomes about 0.785.
  state_.minAngle = steering.transitionMinAngle * kDegreesToRadians;
  state_.maxAngle = steering.transitionMaxAngle * kDegreesToRadians;
  return 0;
}

void ControlDirectionFrame::SetGroundEntity(TKZEntity* entity) {
  groundEntity_ = entity;
  // The plain pointer refers to the object held by the reference above, so the two must change
  // together.
  groundLocal_ = entity && entity->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(entity) : nullptr;
}

int32_t ControlDirectionFrame::Update(const TEVector2* stick) {
  ClearOutputs();
  if (!stick) return -1;

  // The ground plane (GetEntityGroundPlane of the local entity kept).
  TREPlane ground;
  // If the entity gives no plane this time, the last one stays in use and steering continues over
  // it.
  if (groundLocal_ && groundLocal_->GetLayerPlane(&ground) >= 0) {
    state_.ground = ground;
    // The basis follows the normal; the same normal gives the same basis.
    const TEVector3& n = ground.normal;
    // The stored normal starts at zero, so the first real plane always builds a basis.
    if (n.x != state_.normal.x || n.y != state_.normal.y || n.z != state_.normal.z) {
      TEVector3 normalCopy;
      OrthonormalBasisFromDirection(n, &normalCopy, &state_.tangent1, &state_.tangent2);
      state_.normal = normalCopy;
      // Recomputed from the normal and the first tangent, which fixes the handedness of the basis.
      state_.tangent2 = Cross(state_.normal, state_.tangent1);
      Normalise(&state_.tangent2);
    }
  }
  const TEVector3& n = state_.ground.normal;
  TPlayerControl* control = GetControl();
  if ((n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) || !control || !control->camera.valid) return -1;

  // The camera's axes and the stick, kept in registers for the projections
  // and stored for inspection.
  StickAxes in;
  in.f = control->camera.forward;
  in.u = control->camera.up;
  in.c = Cross(in.f, in.u);
  Normalise(&in.c);
  in.length = std::sqrt(stick->x * stick->x + stick->y * stick->y);
  // A stick of (0.3, 0.4) splits into length 0.5 and direction (0.6, 0.8); a centred stick would
  // divide by zero.
  in.d = in.length != 0.0f ? TEVector2{stick->x / in.length, stick->y / in.length} : TEVector2{0.0f, 0.0f};
  state_.cameraForward = in.f;
  state_.cameraUp = in.u;
  state_.cameraCross = in.c;
  state_.stickLength = in.length;
  state_.stickDirection = in.d;

  // Placed after the state is stored, so the camera values are current even with a centred stick;
  // the mode keeps its last value.
  if (!(in.length > 0.0f)) return 0;
  in.n = state_.normal;
  in.t1 = state_.tangent1;
  in.t2 = state_.tangent2;
  Outputs& out = outputs_;
  if (ComputeStickAxesCore(in, state_.minAngle, state_.maxAngle, &state_.mode, &out) < 0) {
    out.moveDirection = out.axisA = out.axisB = {0.0f, 0.0f, 0.0f};
    return -1;
  }
  out.axisCross = Cross(out.axisA, out.axisB);
  Normalise(&out.axisCross);
  const TKZDynamicWalkPlane* plane = nullptr;
  // Without a layer frame the 2-D outputs stay zero, yet the update still succeeds with its world
  // directions.
  if (GroundFrame(&plane)) {
    ToGround(plane, out.moveDirection, &out.groundMove);
    ToGround(plane, out.axisA, &out.groundA);
    ToGround(plane, out.axisB, &out.groundB);
  }
  return 0;
}

// Uses the basis of the last plane read by Update; before that the tangents are zero and so is the
// result.
TEVector3 ControlDirectionFrame::ProjectOntoGroundPlane(const TEVector3& v) const {
  return Project(v, state_.tangent1, state_.tangent2);
}

bool ControlDirectionFrame::GroundFrame(const TKZDynamicWalkPlane** plane) const {
  *plane = nullptr;
  if (!groundLocal_) return false;
  const int32_t layer = groundLocal_->nodeLayer;
  if (layer == -1) return false;
  // Success with a null plane tells ToGround that the world axes already are the layer's axes.
  if (layer < TKZNodeManager::kFirstWalkPlaneLayer) return true;
  TKZWorld* world = groundLocal_->GetEntityWorld();
  TEObject* found = world ? world->GetDynamicWalkPlanes().FindPlane(layer) : nullptr;
  // The layer number is looked up afresh on each call instead of keeping the plane, so a number
  // with no walk plane behind it ends here.
  if (!found || !found->IsKindOf(TKZDynamicWalkPlane::kClassId)) return false;
  *plane = static_cast<TKZDynamicWalkPlane*>(found);
  return true;
}

void ControlDirectionFrame::ToGround(const TKZDynamicWalkPlane* plane, const TEVector3& direction, TEVector2* out) {
  if (!plane) {
    *out = {direction.x, direction.z};
    return;
  }
  TEVector3 local;
  plane->RotateToLocal(direction, &local);
  *out = {local.x, local.z};
}

// On failure x and z are left untouched. The second component of the 2-D vector carries z, not
// height.
bool ControlDirectionFrame::GetGroundPlaneCoordinates(const TEVector3& direction, float* x, float* z) const {
  const TKZDynamicWalkPlane* plane = nullptr;
  if (!GroundFrame(&plane)) return false;
  TEVector2 ground;
  ToGround(plane, direction, &ground);
  *x = ground.x;
  *z = ground.y;
  return true;
}
