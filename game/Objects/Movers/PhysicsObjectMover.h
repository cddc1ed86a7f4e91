// The kinematic mover of objects that minions push or carry: drive inputs
// become forward, sideways and turning speeds; the object moves in
// sub-steps, keeps to the ground and stops at what blocks it, or runs along a
// smooth-waypoint path instead of free driving. Not the physics engine.
// Pushable and transportable objects subclass it with the nodes their pose
// covers.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Objects/Movers/SmoothWaypointTraveler.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZNodeManager.h"

// One axis of motion: speeds in m/s (rad/s when turning).
struct MotionController {
  float maximum = 0.0f;
  float decay = 0.0f;      // per second
  float threshold = 0.0f;  // a decayed speed at most this stops
  float velocity = 0.0f;
  float output = 0.0f;  // velocity x (1 - damping)
  float drive = 0.0f;   // signed acceleration
  float damping = 0.0f;  // 0..1

  void SetMaximum(float v);
  // Only while not driven: the speed falls by decay x dt of itself, to 0
  // when it would change sign or ends at most the threshold.
  void Decay(float dt);
  // A push of `s` in the drive's direction, held to the maximum.
  void Impulse(float s);
  void Accelerate(float dt);
  void Stop() { velocity = output = drive = 0.0f; }
  void Clear() { velocity = output = drive = damping = 0.0f; }
  void Refresh() { output = velocity * (1.0f - damping); }
};

// The three speeds a motion is set from or combined into.
struct TMotionParameters {
  MotionController forward;
};

class TPOMStrictSmoothWaypointTraveler : public TStrictSmoothWaypointTraveler {
 public:
  std::vector<TSmoothWaypointMarkerOE*>* reached = nullptr;  // the current step's list

 protected:
  void OnMarkerReached(TSmoothWaypointMarkerOE* marker, bool forward) override;
};

// What a step did: the traveller's answer while travelling, the markers it
// reached (not counted: markers outlive the step) and the blocking code.
struct TMoverStepResult {
  int32_t travel = 0;
  std::vector<TSmoothWaypointMarkerOE*> reached;
  int32_t blocked = 0;
  void Clear() {
    travel = 0;
    reached.clear();
    blocked = 0;
  }
};

class TPhysicsObjectMover {
 public:
  // Test answers.
  static constexpr int32_t kFree = 0;
  static constexpr int32_t kNoTarget = 1;
  static constexpr int32_t kNoGround = 2;
  static constexpr int32_t kBlockedByGrid = 3;
  static constexpr int32_t kBlockedByEntities = 4;
  static constexpr int32_t kLeashed = 5;
  // A step runs at most this many sub-steps; the rest of its motion is
  // dropped, so that a wild speed cannot stall a tick.
  static constexpr int32_t kMaxSubSteps = 64;
  static constexpr float kScanHeight = 2.0f;
  static constexpr float kBisectDistance = 0.1f;
  static constexpr float kBisectTurn = 0.03926991f;  // pi / 80

  TPhysicsObjectMover();
  virtual ~TPhysicsObjectMover() = default;
  TPhysicsObjectMover(const TPhysicsObjectMover&) = delete;
  TPhysicsObjectMover& operator=(const TPhysicsObjectMover&) = delete;

  // -1: it never shoves entities aside.
  virtual float GetPushStrength(float /*speed*/) { return -1.0f; }
  // The rotation applied to (0, 0, 1) and (1, 0, 0).
  virtual void GetAxes(const TEQuaternion& rotation, TEVector3* forward, TEVector3* right);
  // The nodes the object would cover at the pose (each subclass's own).
  virtual void CollectPoseNodes(std::vector<TKZNode>* out, float resolution, const TKZTransform& pose) = 0;
  // 0 free; 2 no ground; 3 blocked by the grid; 4 by entities. Always free
  // without a collision resource.
  virtual int32_t TestPose(int32_t mode, const TKZTransform& pose);

  void Init(TKZLocalEntity* owner);
  void Shutdown();
  // Moves by the elapsed microseconds; the result is cleared first.
  void Step(int64_t elapsed, TMoverStepResult* result);
  void SetDriveDirection(const TEVector3* direction);
  void SetDamping(float d);
  void SetMotion(const TMotionParameters* parameters, const TEVector3* direction);
  int32_t CombineMotion(TMotionParameters* out, const TEVector3* direction) const;
  void StartTravel(TSmoothWaypointMarkerOE* start);
  bool IsTravelling() const { return traveler.IsActive(); }
  bool IsTravelStoppedForward() const;
  bool IsTravelStoppedBackward() const;
  void ApplyPose(const TKZTransform& pose);
  const TKZTransform& GetPose() const;

  MotionController forward, side, turn;
  MotionController snapshot[3];  // the controllers at the last contact
  float stepSize = 1.0f;         // metres, forward and side
  float turnStepSize = 1.0f;     // radians
  TEVector3 anchor;
  float anchorDistance = 0.0f;
  float forwardDistance = 0.0f;
  bool leash = false;
  float leashRadius = 0.0f;
  bool impulseEnabled = true;
  float impulseSpeedLimit = 0.0f;
  float impulseFactor = 0.0f;
  const void* collisionResource = nullptr;  // none: every pose is free
  bool groundFollowing = true;
  int32_t defaultMode = 0;
  int32_t currentMode = 0;
  bool fallback = false;
  float stepTurn = 0.0f;  // the last step's turn, radians
  TPOMStrictSmoothWaypointTraveler traveler;
  bool ownPose = true;
  TKZTransform pose;
  TEVector3 forwardAxis = {0.0f, 0.0f, 1.0f};
  TEVector3 rightAxis = {1.0f, 0.0f, 0.0f};
  bool droppedMotionLogged = false;

 protected:
  TKZLocalEntity* owner_ = nullptr;  // not counted

 private:
  int32_t Move(float dt, TMoverStepResult* result);
  // The pose moved by (a, b, c), leashed; false when there is none (the
  // travel ended). `clamped` tells whether the leash pulled it back.
  bool TargetPose(const TKZTransform& from, float a, float b, float c, TKZTransform* out, bool* clamped);
  int32_t TryMove(float a, float b, float c, bool* foundFree);
  void FollowGround(TKZTransform* target);
  TMoverStepResult* stepResult_ = nullptr;
};
