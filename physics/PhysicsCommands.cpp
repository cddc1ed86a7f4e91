/*
 * Carries out each queued command on the SDK at the moment it runs, so its checks see the state
 * left by the commands before it, not the state at queueing. Body commands get their target from
 * Live() and end quietly when it is null. Activation goes to the actor and joint managers, while
 * group and material commands go to the world or its scene.
 */
#include "physics/PhysicsCommands.h"

#include "physics/PhysicsActor.h"
#include "physics/PhysicsJoint.h"
#include "physics/XWorld.h"

namespace pp = plat::physics;

// The state is tested first because a released actor can still hold its body until it is retired.
pp::Body* TXActorCommand::Live() const {
  if (actor->GetState() == TPXCActor::kReleased) return nullptr;
  return actor->GetBody();
}

void TXActivateActorCommand::Execute() { manager->ActivateActor(actor); }

void TXActivateJointCommand::Execute() { manager->ActivateJoint(joint); }

void TXJointSetBreakableCommand::Execute() {
  // A breakable request that runs before the joint's activation finds it still pending and is
  // lost, so activation must come first in the queue.
  if (joint->GetState() == TPXCJoint::kActive && joint->GetSdkJoint())
    joint->GetSdkJoint()->SetBreakable(maxForce, maxTorque);
}

void TXActorSleepCommand::Execute() {
  if (pp::Body* body = Live()) body->PutToSleep();
}

void TXActorWakeCommand::Execute() {
  if (pp::Body* body = Live()) body->WakeUp(0.4f);
}

void TXActorSetGlobalPoseCommand::Execute() {
  pp::Body* body = Live();
  if (!body) return;
  const int32_t kind = actor->GetKind();
  // The kind is read now, so an earlier TXActorSetKinematicCommand in the queue already counts.
  if (kind != TPXCActor::kKinematic && kind != TPXCActor::kStaticTrigger) {
    PhysicsWarn("Ignoring UpdateGlobalPose command, actor %s is not kinematic!\n", actor->GetName());
    return;
  }
  // GetPose() returns this cached pose, and read-back covers dynamic actors only, so a moved
  // trigger would otherwise keep reporting its old place.
  actor->CachePose(pose);
  body->MoveGlobalPose(ToSdkPose(pose));
}

void TXActorSetKinematicCommand::Execute() {
  pp::Body* body = Live();
  if (!body) return;
  if (flag) {
    actor->SetKindFromCommand(TPXCActor::kKinematic);
    body->RaiseBodyFlag(pp::kBodyKinematic);
  } else {
    actor->SetKindFromCommand(TPXCActor::kDynamic);
    body->ClearBodyFlag(pp::kBodyKinematic);
  }
}

void TXActorApplyForceCommand::Execute() {
  if (pp::Body* body = Live()) body->AddForce(ToSdk(force));
}

void TXActorApplyForceAtWorldPosCommand::Execute() {
  if (pp::Body* body = Live()) body->AddForceAtPos(ToSdk(force), ToSdk(position));
}

void TXActorApplyTorqueCommand::Execute() {
  if (pp::Body* body = Live()) body->AddTorque(ToSdk(torque));
}

void TXActorRegisterContactInterestCommand::Execute() {
  pp::Body* body = Live();
  if (!body || !other || !other->GetBody()) return;
  actor->GetWorld()->GetScene()->SetActorPairFlags(body, other->GetBody(), flags);
}

void TXActorSetHasPhysicalPresenceCommand::Execute() {
  pp::Body* body = Live();
  if (!body) return;
  if (flag) {
    // The SDK flag is the inverse of the command's: presence on means the disable flag is off.
    body->ClearActorFlag(pp::kActorDisableResponse);
  } else {
    body->RaiseActorFlag(pp::kActorDisableResponse);
  }
}

void TXActorChangeCollisionGroupCommand::Execute() {
  if (pp::Body* body = Live()) body->SetGroup(group);
}

void TXActorSetLinearDampingCommand::Execute() {
  // Anything not above zero, NaN included, becomes 0: -0.5 gives 0, 0.3 stays 0.3.
  if (pp::Body* body = Live()) body->SetLinearDamping(damping > 0.0f ? damping : 0.0f);
}

void TXActorSetAngularDampingCommand::Execute() {
  if (pp::Body* body = Live()) body->SetAngularDamping(damping > 0.0f ? damping : 0.0f);
}

void TXSetCollisionGroupFlagCommand::Execute() {
  if (pp::Scene* scene = world->GetScene()) scene->SetGroupCollisionFlag(groupA, groupB, collide != 0);
}

void TXDefineMaterialCommand::Execute() { world->ExecuteDefineMaterial(index, desc); }

void TXRegisterActorGroupCollisionInterestCommand::Execute() {
  if (pp::Scene* scene = world->GetScene()) scene->SetActorGroupPairFlags(groupA, groupB, flags);
}
