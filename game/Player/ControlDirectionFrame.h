// The control direction frame: turns the stick's 2-D input into a direction
// on the ground the player's character stands on, relative to the camera, so
// that pushing up moves away from the camera, also on tilted moving walk
// planes and when the camera looks almost straight down. It projects the
// camera's up vector onto the ground (up projection) or its forward vector
// (forward projection), switching between them at the transition angles of
// the control settings' walk-plane steering.
//
// Embedded in the guard task and the sweep manager; simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "render/Geometry/REGeometry.h"

class TKZDynamicWalkPlane;
class TKZEntity;
class TKZLocalEntity;
class TPlayerControl;

class ControlDirectionFrame {
 public:
  enum Mode : int32_t { kNone = 0, kUpProjection = 1, kForwardProjection = 2 };

  ControlDirectionFrame();

  // Releases the control and the ground entity, initialises the state and
  // clears the outputs.
  void Reset();
  // Reset; then holds the control. -1 without a control, or (keeping the
  // control and the 90-degree transition angles) when it has no control
  // settings; else the transition angles come from its walk-plane steering.
  int32_t SetControl(TPlayerControl* control);
  // The entity whose ground is steered over (held; only local entities
  // stand on a ground).
  void SetGroundEntity(TKZEntity* entity);
  // Turns the stick into the outputs: 0, or -1 for a missing stick, a zero
  // ground normal, no control or an invalid camera state, or when an axis
  // cannot be built. A zero stick leaves the outputs zero and answers 0.
  int32_t Update(const TEVector2* stick);

  // The direction in the ground entity's layer frame as (x, z): the world's
  // below layer 128, the moving walk plane's local frame above. False without
  // a node or a walk plane.
  bool GetGroundPlaneCoordinates(const TEVector3& direction, float* x, float* z) const;
  // (v . T2) T2 + (v . T1) T1 with the ground basis T1, T2.
  TEVector3 ProjectOntoGroundPlane(const TEVector3& v) const;

  // --- State --------------------------------------------------------------------
  struct State {
    TEVector2 stickDirection;
    float stickLength = 0.0f;
    TEVector3 cameraForward;
    TEVector3 cameraUp;
    TREPlane ground = {{0.0f, 0.0f, 0.0f}, 0.0f};
    float minAngle = 1.5707964f;  // radians
    float maxAngle = 1.5707964f;
    Mode mode = kNone;
    TEVector3 cameraCross;  // normalise(F x U)
    TEVector3 tangent1 = {0.0f, 0.0f, 0.0f};
    TEVector3 normal = {0.0f, 0.0f, 0.0f};
    TEVector3 tangent2 = {0.0f, 0.0f, 0.0f};
  };
  // --- Outputs ------------------------------------------------------------------
  struct Outputs {
    TEVector3 moveDirection = {0.0f, 0.0f, 0.0f};
    TEVector3 axisA = {0.0f, 0.0f, 0.0f};
    TEVector3 axisB = {0.0f, 0.0f, 0.0f};
    TEVector3 axisCross = {0.0f, 0.0f, 0.0f};  // normalise(A x B)
    TEVector2 groundMove = {0.0f, 0.0f};
    TEVector2 groundA = {0.0f, 0.0f};
    TEVector2 groundB = {0.0f, 0.0f};
  };

  struct StickAxes;

  const State& GetState() const { return state_; }
  const Outputs& GetOutputs() const { return outputs_; }
  TPlayerControl* GetControl() const;

 private:
  void InitState();
  void ClearOutputs() { outputs_ = Outputs(); }
  // The ground entity's layer frame: true with the walk plane (null for
  // block fields and the terrain); false without a node or a walk plane.
  bool GroundFrame(const TKZDynamicWalkPlane** plane) const;
  static void ToGround(const TKZDynamicWalkPlane* plane, const TEVector3& direction, TEVector2* out);

  TERef control_;       // TPlayerControl
  TERef groundEntity_;  // TKZEntity
  TKZLocalEntity* groundLocal_ = nullptr;  // the same when it is a local entity
  State state_;
  Outputs outputs_;
};
