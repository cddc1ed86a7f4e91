// Fixed joints: a description until the world's next step activates it, an
// SDK joint afterwards. Released joints are freed at the step after their
// release, after the actors, so queued commands never see a freed joint.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "physics/PhysicsWorld.h"

class TXActor;
class TXWorld;

// What a pending joint will be: its actors and where it holds them.
struct JointDescription {
  bool defined = false;  // DefineFixed ran
  TXActor* actorA = nullptr;
  TXActor* actorB = nullptr;
  TEVector3 globalAnchor = {0.0f, 0.0f, 0.0f};
  TEVector3 globalAxis = {0.0f, 1.0f, 0.0f};
};

class TXJoint final : public TPXCJoint {
 public:
  explicit TXJoint(TXWorld* world);
  ~TXJoint() override;

  int32_t GetState() const override { return state_; }
  void DefineFixed(TPXCActor* a, TPXCActor* b, const TEVector3& globalAnchor) override;
  void SetBreakable(float maxForce, float maxTorque) override;
  void GetActors(TPXCActor** a, TPXCActor** b) const override;
  uintptr_t GetUserValue() const override { return userValue_; }
  void SetUserValue(uintptr_t value) override { userValue_ = value; }

  // The wrapper's side.
  plat::physics::Joint* GetSdkJoint() const { return sdkJoint_; }
  TXWorld* GetWorld() const { return world_; }
  const JointDescription* GetDescription() const { return description_.get(); }

 private:
  friend class TXJointManager;
  int32_t state_ = kPending;
  std::unique_ptr<JointDescription> description_;
  TXWorld* world_;
  plat::physics::Joint* sdkJoint_ = nullptr;
  uintptr_t userValue_ = 0;
};

// A world's joints by state.
class TXJointManager {
 public:
  explicit TXJointManager(TXWorld* world) : world_(world) {}
  // Retires every joint left (the world's shut-down).
  ~TXJointManager();

  TXJoint* Create();
  // The activation command: a pending joint becomes an SDK joint and joins
  // the active list; one without both actors, or refused by the SDK, fails.
  void ActivateJoint(TXJoint* joint);
  void Release(TXJoint* joint);
  // Frees the joints released since the last step (their SDK joints too).
  // Activation takes joints off the pending list itself, so one whose
  // command was dropped stays there until the shut-down frees it.
  void Retire();

  const std::vector<TXJoint*>& GetPending() const { return pending_; }
  const std::vector<TXJoint*>& GetActive() const { return active_; }
  const std::vector<TXJoint*>& GetToFree() const { return toFree_; }

 private:
  TXWorld* world_;
  std::vector<TXJoint*> pending_;
  std::vector<TXJoint*> active_;
  std::vector<TXJoint*> toFree_;
  std::vector<TXJoint*> failed_;
};
