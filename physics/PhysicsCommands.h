// The deferred physics commands: plain records built in place in the world's
// command buffer and run, in queue order, inside the world's next step.
// Actor commands do nothing for an actor released meanwhile (it is freed
// only after the commands ran) or one without a body.
#pragma once
#include <cstdint>

#include "base/Memory/EHeap.h"
#include "physics/PhysicsWorld.h"

class TXActor;
class TXActorManager;
class TXJoint;
class TXJointManager;
class TXWorld;

// Gives a command its own size and name. Each concrete class must use it with its own name, even
// one derived from another concrete command: TXActorApplyForceAtWorldPosCommand would otherwise
// report the smaller size of TXActorApplyForceCommand, without its position.
#define TX_COMMAND_NAME(Name)                                               \
  uint32_t GetSize() const override { return sizeof(Name); }               \
  const char* GetName() const override { return #Name; }

// Base of the commands aimed at one actor. It holds a plain pointer and owns nothing, which works
// because a released actor stays allocated until the queue has run. An Execute that touches the
// body should get it from Live() and stop on null.
class TXActorCommand : public TECommand {
 public:
  explicit TXActorCommand(TXActor* target) : actor(target) {}
  TXActor* actor;

 protected:
  // The body when the command applies: not released, activated.
  plat::physics::Body* Live() const;
};

// Base of the commands that concern a whole world. There is no counterpart to Live() here: the
// commands that need the scene test it for null themselves.
class TXWorldCommand : public TECommand {
 public:
  explicit TXWorldCommand(TXWorld* target) : world(target) {}
  TXWorld* world;
};

// Base of the joint commands. The joint's state is not checked here, so each command, or the
// manager it calls, has to do it before using the SDK joint.
class TXJointCommand : public TECommand {
 public:
  explicit TXJointCommand(TXJoint* target) : joint(target) {}
  TXJoint* joint;
};

// Pending joints only: one released meanwhile is left alone.
class TXActivateJointCommand final : public TXJointCommand {
 public:
  TXActivateJointCommand(TXJoint* target, TXJointManager* owner) : TXJointCommand(target), manager(owner) {}
  TX_COMMAND_NAME(TXActivateJointCommand)
  void Execute() override;
  TXJointManager* manager;
};

// Active joints only: a joint released or failed has no SDK joint to tell.
class TXJointSetBreakableCommand final : public TXJointCommand {
 public:
  TXJointSetBreakableCommand(TXJoint* target, float force, float torque)
      : TXJointCommand(target), maxForce(force), maxTorque(torque) {}
  TX_COMMAND_NAME(TXJointSetBreakableCommand)
  void Execute() override;
  float maxForce, maxTorque;
};

// Hands the actor to its manager without asking Live(), since a pending actor has no body yet and
// Live() would return null. Body commands queued ahead of this one find no body and have no
// effect.
class TXActivateActorCommand final : public TXActorCommand {
 public:
  TXActivateActorCommand(TXActor* target, TXActorManager* owner) : TXActorCommand(target), manager(owner) {}
  TX_COMMAND_NAME(TXActivateActorCommand)
  void Execute() override;
  TXActorManager* manager;
};

class TXActorSleepCommand final : public TXActorCommand {
 public:
  using TXActorCommand::TXActorCommand;
  TX_COMMAND_NAME(TXActorSleepCommand)
  void Execute() override;
};

class TXActorWakeCommand final : public TXActorCommand {
 public:
  using TXActorCommand::TXActorCommand;
  TX_COMMAND_NAME(TXActorWakeCommand)
  void Execute() override;
};

// Keeps its own copy of the pose, so the caller's may change or go away before the step. It takes
// effect for kinematic actors and static triggers; for other kinds it is dropped with a warning.
class TXActorSetGlobalPoseCommand final : public TXActorCommand {
 public:
  TXActorSetGlobalPoseCommand(TXActor* target, const PhysicsPose& to) : TXActorCommand(target), pose(to) {}
  TX_COMMAND_NAME(TXActorSetGlobalPoseCommand)
  void Execute() override;
  PhysicsPose pose;
};

// Changes the wrapper's kind and the body's flag together, so the two stay in agreement. Order
// matters: a pose command queued after switching a dynamic actor to kinematic is applied, one
// queued before it is refused.
class TXActorSetKinematicCommand final : public TXActorCommand {
 public:
  TXActorSetKinematicCommand(TXActor* target, bool on) : TXActorCommand(target), flag(on ? 1 : 0) {}
  TX_COMMAND_NAME(TXActorSetKinematicCommand)
  void Execute() override;
  uint8_t flag;
};

// Not final, because the variant with a position reuses its stored force.
class TXActorApplyForceCommand : public TXActorCommand {
 public:
  TXActorApplyForceCommand(TXActor* target, const TEVector3& f) : TXActorCommand(target), force(f) {}
  TX_COMMAND_NAME(TXActorApplyForceCommand)
  void Execute() override;
  TEVector3 force;
};

// Its Execute replaces the base's and does not call it, so the force is applied once, at the
// position.
class TXActorApplyForceAtWorldPosCommand final : public TXActorApplyForceCommand {
 public:
  TXActorApplyForceAtWorldPosCommand(TXActor* target, const TEVector3& f, const TEVector3& at)
      : TXActorApplyForceCommand(target, f), position(at) {}
  TX_COMMAND_NAME(TXActorApplyForceAtWorldPosCommand)
  void Execute() override;
  TEVector3 position;
};

class TXActorApplyTorqueCommand final : public TXActorCommand {
 public:
  TXActorApplyTorqueCommand(TXActor* target, const TEVector3& t) : TXActorCommand(target), torque(t) {}
  TX_COMMAND_NAME(TXActorApplyTorqueCommand)
  void Execute() override;
  TEVector3 torque;
};

// Needs a body on both sides when it runs: queue it after the activation of both actors, or it
// does nothing and gives no warning.
class TXActorRegisterContactInterestCommand final : public TXActorCommand {
 public:
  TXActorRegisterContactInterestCommand(TXActor* target, TXActor* with, uint32_t pairFlags)
      : TXActorCommand(target), other(with), flags(pairFlags) {}
  TX_COMMAND_NAME(TXActorRegisterContactInterestCommand)
  void Execute() override;
  TXActor* other;
  uint32_t flags;
};

// A flag of 1 means the actor responds to contacts; Execute turns this into clearing the SDK's
// disable flag, and 0 into raising it.
class TXActorSetHasPhysicalPresenceCommand final : public TXActorCommand {
 public:
  TXActorSetHasPhysicalPresenceCommand(TXActor* target, bool on) : TXActorCommand(target), flag(on ? 1 : 0) {}
  TX_COMMAND_NAME(TXActorSetHasPhysicalPresenceCommand)
  void Execute() override;
  uint8_t flag;
};

class TXActorChangeCollisionGroupCommand final : public TXActorCommand {
 public:
  TXActorChangeCollisionGroupCommand(TXActor* target, uint8_t to) : TXActorCommand(target), group(to) {}
  TX_COMMAND_NAME(TXActorChangeCollisionGroupCommand)
  void Execute() override;
  uint8_t group;
};

// Stores the value as given; negative damping is raised to zero only when the command runs.
class TXActorSetLinearDampingCommand final : public TXActorCommand {
 public:
  TXActorSetLinearDampingCommand(TXActor* target, float value) : TXActorCommand(target), damping(value) {}
  TX_COMMAND_NAME(TXActorSetLinearDampingCommand)
  void Execute() override;
  float damping;
};

class TXActorSetAngularDampingCommand final : public TXActorCommand {
 public:
  TXActorSetAngularDampingCommand(TXActor* target, float value) : TXActorCommand(target), damping(value) {}
  TX_COMMAND_NAME(TXActorSetAngularDampingCommand)
  void Execute() override;
  float damping;
};

// Sets whether two collision groups collide. These are the 8-bit groups that
// TXActorChangeCollisionGroupCommand gives a body, not the 16-bit actor groups used for contact
// interest.
class TXSetCollisionGroupFlagCommand final : public TXWorldCommand {
 public:
  TXSetCollisionGroupFlagCommand(TXWorld* target, uint8_t a, uint8_t b, bool on)
      : TXWorldCommand(target), groupA(a), groupB(b), collide(on ? 1 : 0) {}
  TX_COMMAND_NAME(TXSetCollisionGroupFlagCommand)
  void Execute() override;
  uint8_t groupA, groupB, collide;
};

// Carries a full copy of the material's values, so the caller need not keep the description until
// the step. The world does the defining, under the given index.
class TXDefineMaterialCommand final : public TXWorldCommand {
 public:
  TXDefineMaterialCommand(TXWorld* target, const PhysicsMaterialDesc& values, uint16_t at)
      : TXWorldCommand(target), desc(values), index(at) {}
  TX_COMMAND_NAME(TXDefineMaterialCommand)
  void Execute() override;
  PhysicsMaterialDesc desc;
  uint16_t index;
};

// Sets pair flags for two whole actor groups at scene level, so unlike
// TXActorRegisterContactInterestCommand it needs no body to exist.
class TXRegisterActorGroupCollisionInterestCommand final : public TXWorldCommand {
 public:
  TXRegisterActorGroupCollisionInterestCommand(TXWorld* target, uint16_t a, uint16_t b, uint32_t pairFlags)
      : TXWorldCommand(target), groupA(a), groupB(b), flags(pairFlags) {}
  TX_COMMAND_NAME(TXRegisterActorGroupCollisionInterestCommand)
  void Execute() override;
  uint16_t groupA, groupB;
  uint32_t flags;
};
