#include "game/Player/ControlDirectionFrame.h"

#include <cmath>
#include <limits>

#include "game/Player/PlayerControl.h"
#include "game/Settings/ControlSettings.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"

namespace {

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
  if (!(length > 0.0f)) return false;
  *v = Scale(*v, 1.0f / length);
  return true;
}

}  // namespace

ControlDirectionFrame::ControlDirectionFrame() {
  InitState();
  ClearOutputs();
  Reset();
}

void ControlDirectionFrame::InitState() {
  state_ = State();
  state_.stickDirection = {kInfinity, kInfinity};
  state_.cameraForward = {kInfinity, kInfinity, kInfinity};
  state_.cameraUp = {kInfinity, kInfinity, kInfinity};
  state_.cameraCross = {kInfinity, kInfinity, kInfinity};
}

void ControlDirectionFrame::Reset() {
  control_.ReleaseRef();
  groundEntity_.ReleaseRef();
  InitState();
  ClearOutputs();
}

TPlayerControl* ControlDirectionFrame::GetControl() const { return control_.As<TPlayerControl>(); }

int32_t ControlDirectionFrame::SetControl(TPlayerControl* control) {
  Reset();
  if (!control) return -1;
  control_ = control;
  if (!control->controlSettings) return -1;
  InitState();
  const TControlWalkPlaneSteeringRS& steering = control->controlSettings->walkPlaneSteering;
  state_.minAngle = steering.transitionMinAngle * kDegreesToRadians;
  state_.maxAngle = steering.transitionMaxAngle * kDegreesToRadians;
  return 0;
}

void ControlDirectionFrame::SetGroundEntity(TKZEntity* entity) { groundEntity_ = entity; }

int32_t ControlDirectionFrame::Update(const TEVector2* stick) {
  ClearOutputs();
  if (!stick) return -1;

  TREPlane ground;
  if (TKZEntity* entity = groundEntity_.As<TKZEntity>(); entity && GetEntityGroundPlane(entity, &ground) >= 0) {
    state_.ground = ground;
    TEVector3 normalCopy;
    OrthonormalBasisFromDirection(ground.normal, &normalCopy, &state_.tangent1, &state_.tangent2);
    state_.normal = normalCopy;
    state_.tangent2 = Cross(state_.normal, state_.tangent1);
    Normalise(&state_.tangent2);
  }
  const TEVector3& n = state_.ground.normal;
  TPlayerControl* control = GetControl();
  if ((n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) || !control || !control->camera.valid) return -1;

  // The camera's axes.
  state_.cameraForward = control->camera.forward;
  state_.cameraUp = control->camera.up;
  state_.cameraCross = Cross(state_.cameraForward, state_.cameraUp);
  Normalise(&state_.cameraCross);

  // The stick.
  const float length = std::sqrt(stick->x * stick->x + stick->y * stick->y);
  state_.stickLength = length;
  state_.stickDirection = length != 0.0f ? TEVector2{stick->x / length, stick->y / length} : TEVector2{0.0f, 0.0f};

  if (!(length > 0.0f)) return 0;
  const int32_t result = ComputeStickAxesCore();
  if (result < 0) {
    outputs_.moveDirection = outputs_.axisA = outputs_.axisB = {0.0f, 0.0f, 0.0f};
    return result;
  }
  outputs_.axisCross = Cross(outputs_.axisA, outputs_.axisB);
  Normalise(&outputs_.axisCross);
  GetGroundPlaneCoordinates(outputs_.moveDirection, &outputs_.groundMove.x, &outputs_.groundMove.y);
  GetGroundPlaneCoordinates(outputs_.axisA, &outputs_.groundA.x, &outputs_.groundA.y);
  GetGroundPlaneCoordinates(outputs_.axisB, &outputs_.groundB.x, &outputs_.groundB.y);
  return 0;
}

int32_t ControlDirectionFrame::ComputeStickAxesCore() {
  // The angle between the camera's forward vector and the ground normal,
  // folded into 0..pi/2.
  const float t = Dot(state_.cameraForward, state_.normal);
  float b = (t > 1.0f || t < -1.0f) ? 0.0f : std::fabs(std::acos(t));
  if (b > kHalfTurn * 0.5f) b = kHalfTurn - b;
  if (b <= state_.minAngle)
    state_.mode = kUpProjection;
  else if (b >= state_.maxAngle)
    state_.mode = kForwardProjection;
  else
    state_.mode = b <= (state_.minAngle + state_.maxAngle) * 0.5f ? kUpProjection : kForwardProjection;

  const int32_t result = state_.mode == kUpProjection ? BuildUpProjectionAxes() : BuildForwardProjectionAxes();
  if (result < 0) return result;
  const TEVector2& d = state_.stickDirection;
  const float L = state_.stickLength;
  const TEVector3& A = outputs_.axisA;
  const TEVector3& B = outputs_.axisB;
  outputs_.moveDirection = {L * (d.x * B.x - d.y * A.x), L * (d.x * B.y - d.y * A.y), L * (d.x * B.z - d.y * A.z)};
  return 0;
}

int32_t ControlDirectionFrame::BuildUpProjectionAxes() {
  TEVector3 A = ProjectOntoGroundPlane(state_.cameraUp);
  TEVector3 B = ProjectOntoGroundPlane(state_.cameraCross);
  if (!Normalise(&A) || !Normalise(&B)) return -1;
  TEVector3 P = Cross(A, B);
  if (!Normalise(&P)) return -1;
  B = Cross(P, A);
  if (!Normalise(&B)) return -1;
  const TEVector3& n = state_.normal;
  if (n.y > 0.667457f && Dot(state_.cameraForward, n) > 0.001f && Dot(state_.cameraUp, n) > 0.001f) A = Scale(A, -1.0f);
  outputs_.axisA = A;
  outputs_.axisB = B;
  return 0;
}

int32_t ControlDirectionFrame::BuildForwardProjectionAxes() {
  TEVector3 A = ProjectOntoGroundPlane(state_.cameraForward);
  if (!Normalise(&A)) return -1;
  TEVector3 B = Cross(A, state_.normal);
  if (!Normalise(&B)) return -1;
  if (Dot(state_.cameraUp, state_.normal) < -0.7f) B = Scale(B, -1.0f);
  outputs_.axisA = A;
  outputs_.axisB = B;
  return 0;
}

TEVector3 ControlDirectionFrame::ProjectOntoGroundPlane(const TEVector3& v) const {
  const TEVector3& t1 = state_.tangent1;
  const TEVector3& t2 = state_.tangent2;
  const float a = Dot(v, t2);
  const float c = Dot(v, t1);
  return {a * t2.x + c * t1.x, a * t2.y + c * t1.y, a * t2.z + c * t1.z};
}

bool ControlDirectionFrame::GetGroundPlaneCoordinates(const TEVector3& direction, float* x, float* z) const {
  TKZEntity* entity = groundEntity_.As<TKZEntity>();
  if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return false;
  const int32_t layer = static_cast<TKZLocalEntity*>(entity)->nodeLayer;
  if (layer == -1) return false;
  if (layer < TKZNodeManager::kFirstWalkPlaneLayer) {
    *x = direction.x;
    *z = direction.z;
    return true;
  }
  TKZWorld* world = entity->GetEntityWorld();
  TEObject* found = world ? world->GetDynamicWalkPlanes().FindPlane(layer) : nullptr;
  if (!found || !found->IsKindOf(TKZDynamicWalkPlane::kClassId)) return false;
  TEVector3 local;
  static_cast<TKZDynamicWalkPlane*>(found)->RotateToLocal(direction, &local);
  *x = local.x;
  *z = local.z;
  return true;
}
