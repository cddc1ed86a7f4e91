/*
 * Turns the SDK's reports, which speak of bodies and SDK joints, into calls on the wrapper's
 * receivers. The link back is the userData pointer: a body's leads to its record with owner and
 * entity, a joint's to its TXJoint. Contacts are delivered at the detail each receiver's level
 * asks for, triggers as plain contacts, and a broken joint is released if its reporter says so.
 * Overlap reports only gather actors for a later reader.
 */
#include "physics/PhysicsReporters.h"

#include <algorithm>

#include "physics/PhysicsActor.h"
#include "physics/PhysicsJoint.h"
#include "physics/XWorld.h"

namespace pp = plat::physics;

namespace {

// The side of a reported pair: its actor (null when detached or released),
// entity and receiver.
struct ReportSide {
  TXActor* actor = nullptr;
  void* entity = nullptr;
  TPXCContactReporter* receiver = nullptr;
  int32_t level = 0;
};

// The level stays 0 whenever there is no receiver, so callers may test the level alone before
// using the receiver pointer. A released owner leaves actor null, but the entity is still passed
// on.
ReportSide SideOf(pp::Body* body) {
  ReportSide side;
  const auto* record = body ? static_cast<const ActorUserRecord*>(body->userData) : nullptr;
  if (!record) return side;
  side.entity = record->entity;
  if (record->owner && record->owner->GetState() != TPXCActor::kReleased) {
    side.actor = record->owner;
    side.receiver = record->owner->GetContactReporter();
    if (side.receiver) side.level = side.receiver->reportLevel;
  }
  return side;
}

}  // namespace

void TXContactReporter::OnContactNotify(pp::Body* a, pp::Body* b, uint32_t events, const pp::ContactPoint* points,
                                        uint32_t count) const {
  // Both sides are looked up once, before the first callback, and `1 - s` picks the other side:
  // each receiver is told about what it touched, not about itself.
  const ReportSide side[2] = {SideOf(a), SideOf(b)};
  if (side[0].level <= 0 && side[1].level <= 0) return;
  for (int s = 0; s < 2; ++s)
    if (side[s].level == 1) side[s].receiver->OnContact(side[1 - s].actor, side[1 - s].entity, events);
  // Points are converted only if a side wants patches or points; level-1 receivers have already
  // been served.
  if (side[0].level <= 1 && side[1].level <= 1) return;
  for (uint32_t i = 0; i < count; ++i) {
    const TEVector3 normal = FromSdk(points[i].normal);
    // A patch starts where the patch number differs from the previous point's, so points of one
    // patch must be adjacent. Points with patches 5, 5, 7 give two OnContactPatch calls, at i = 0
    // and i = 2. Both sides get the same normal, not flipped for side b.
    if (i == 0 || points[i].patch != points[i - 1].patch) {
      for (int s = 0; s < 2; ++s)
        if (side[s].level == 2)
          side[s].receiver->OnContactPatch(side[1 - s].actor, side[1 - s].entity, events, normal);
    }
    const TEVector3 position = FromSdk(points[i].position);
    for (int s = 0; s < 2; ++s)
      if (side[s].level == 3)
        side[s].receiver->OnContactPoint(side[1 - s].actor, side[1 - s].entity, events, normal, position);
  }
}

void TXTriggerReporter::OnTrigger(pp::Body* trigger, pp::Body* other, uint32_t status) const {
  const auto* record = trigger ? static_cast<const ActorUserRecord*>(trigger->userData) : nullptr;
  TXActor* owner = record ? record->owner : nullptr;
  TPXCContactReporter* receiver = owner ? owner->GetContactReporter() : nullptr;
  if (!receiver) return;
  const auto* otherRecord = other ? static_cast<const ActorUserRecord*>(other->userData) : nullptr;
  // The two status bits are mapped separately, so a status with both set reports both touch flags
  // in one call.
  const uint32_t events = ((status & pp::kTriggerEnter) ? pp::kNotifyStartTouch : 0u) |
                          ((status & pp::kTriggerLeave) ? pp::kNotifyEndTouch : 0u);
  receiver->OnContact(otherRecord ? otherRecord->owner : nullptr, otherRecord ? otherRecord->entity : nullptr, events);
}

bool TXUserNotify::OnJointBreak(float impulse, pp::Joint* sdkJoint) {
  if (!reporter_ || !sdkJoint) return false;
  auto* joint = static_cast<TXJoint*>(sdkJoint->userData);
  if (!joint || joint->GetState() == TPXCJoint::kReleased) return false;
  // A true answer from the reporter makes the world release the joint. The SDK is still told
  // false, because the wrapper frees the SDK joint itself at a later step.
  if (reporter_->OnJointBreak(joint, FromSdk(sdkJoint->GetGlobalAnchor()), impulse)) world_->ReleaseJoint(joint);
  return false;
}

bool TXExplosionEffectNotify::OnEntityReport(pp::Body* const* bodies, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const auto* record = bodies[i] ? static_cast<const ActorUserRecord*>(bodies[i]->userData) : nullptr;
    TXActor* owner = record ? record->owner : nullptr;
    if (!owner || owner->GetState() != TPXCActor::kActive) continue;
    // The list is kept across calls, so an actor reported through several bodies or in several
    // batches is still added once.
    if (std::find(actors.begin(), actors.end(), owner) == actors.end()) actors.push_back(owner);
  }
  return true;
}
