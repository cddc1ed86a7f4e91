/*
 * Holds one character fixed to a reserved point of another entity, and builds two variants on that
 * hold: a timed one that ends in a kill, and one that ends in a drop and a knock-back. attachKey
 * ties the steps together: Start and Holder() resolve the request through it, and it goes to -1
 * once the request is given up. Update, RequestStop and Stop let go through the virtual Detach,
 * which acts once and marks the behaviour finished. A behaviour dequeued before it starts gives
 * its reservation back in OnDequeued instead.
 */
#include "game/Behaviors/Core/BoneAttachedBehavior.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"

#include "game/Behaviors/Core/ThrownBehavior.h"
#include "base/System/EDebug.h"
#include "game/Behaviors/Core/KnockBackBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

// CanBeAttached tests kStateNotTargetable, so this equality is what makes it refuse a character
// that is already held.
static_assert(TBoneAttachedB::kStateHeld == TCharacterE::kStateNotTargetable);

TKZEntity* TBoneAttachedB::Holder() const {
  TATCELockInfo* request = character ? character->attachChild.FindRequest(attachKey) : nullptr;
  return request ? request->parent.As<TKZEntity>() : nullptr;
}

void TBoneAttachedB::GiveBackTaskHold() {
  if (!taskHoldAdded) return;
  taskHoldAdded = 0;
  if (character && character->IsKindOf(TMinionE::kClassId)) static_cast<TMinionE*>(character)->ReleaseTaskHold();
}

int32_t TBoneAttachedB::Start(TCharacterE* owner) {
  // A null owner falls back on the character already bound to the behaviour. taskHoldAdded keeps a
  // repeated Start from raising a second hold.
  TCharacterE* held = owner ? owner : character;
  if (held && held->IsKindOf(TMinionE::kClassId) && !taskHoldAdded) {
    static_cast<TMinionE*>(held)->AddTaskHold();
    taskHoldAdded = 1;
  }
  detached = 0;
  if (TCBehavior::Start(held) < 0 || !character) {
    GiveBackTaskHold();
    return -1;
  }
  character->QueueInterruptAction();
  TAttachTrackerChildE& child = character->attachChild;
  // Attached elsewhere: that attachment goes first. A refused attachment
  // leaves the character as it was.
  if (!child.FindRequest(attachKey) || !child.AttachRequest(attachKey, true)) {
    attachKey = -1;
    GiveBackTaskHold();
    return -1;
  }
  // Set only after the attach succeeded, so a refused start does not leave the character
  // untargetable.
  character->stateFlags |= kStateHeld;
  if (holdAnimation) character->StartActionFromResource(holdAnimation);
  return 0;
}

void TBoneAttachedB::Detach() {
  if (detached) return;
  detached = 1;
  if (character) {
    character->stateFlags &= ~kStateHeld;
    character->attachChild.Detach(attachKey);
  }
  flags |= kFlagFinished;
}

void TBoneAttachedB::Stop() {
  // Detach needs the key, so it runs before the request is removed and the key forgotten. For a
  // TConsumedB that has not let go yet, this virtual call also leads to the kill.
  Detach();
  if (character && attachKey != -1) character->attachChild.RemoveRequest(attachKey);
  attachKey = -1;
  TCBehavior::Stop();
  GiveBackTaskHold();
}

void TBoneAttachedB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  stopRequested = 1;
  if (next && next->IsKindOf(TThrownB::kClassId)) Detach();
}

void TBoneAttachedB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character || detached) return;
  TKZEntity* holder = Holder();
  TLifeTrackerE* life = holder && holder->IsKindOf(TLocalEntity::kClassId)
                            ? static_cast<TLocalEntity*>(holder)->GetLifeTracker()
                            : nullptr;
  // A holder that is not a TLocalEntity has no life tracker to ask, so only its presence and
  // IsActive count. A tracked life of exactly 0 counts as gone.
  const bool holderGone = !holder || !holder->IsActive() || (life && life->life <= 0.0f);
  if (holderGone || character->IsDead()) Detach();
}

void TBoneAttachedB::OnDequeued(int32_t reason) {
  if (reason == kDequeuedStarted || attachKey == -1 || !character) return;
  character->attachChild.Detach(attachKey);
  character->attachChild.RemoveRequest(attachKey);
  attachKey = -1;
  character->stateFlags &= ~kStateHeld;
}

bool TBoneAttachedB::CanBeAttached(TKZEntity* entity) {
  if (!entity || !entity->IsKindOf(TCharacterE::kClassId)) return false;
  auto* candidate = static_cast<TCharacterE*>(entity);
  if (candidate->lifeTracker.life <= 0.0f) return false;
  if (candidate->stateFlags & TCharacterE::kStateNotTargetable) return false;
  return !candidate->attachParent.HasAttachedOfType(0);
}

// ---------------------------------------------------------------------------
// Consumed.

int32_t TConsumedB::Start(TCharacterE* owner) {
  const int32_t started = TBoneAttachedB::Start(owner);
  if (started < 0 || !character) return started;
  character->stateFlags &= ~kStateTargetable;
  // The sum saturates, so a huge duration does not wrap into the past and end the hold at once. A
  // duration of 2.5 at world time 10,000,000 ends at 12,500,000.
  consumeEnd = AddMicrosecondsSaturated(character->GetEntityWorldTime(), MicrosecondsFromSeconds(consumeDuration));
  StopCharacterSpeaking(character);
  const TCharacterR* kind = character->GetCharacterResource();
  // The name is an argument, never the format.
  DebugChannelPrintf("Damage", "%s is being consumed! Yumm yumm!", 3,
                     kind ? kind->GetName().GetCharacters() : "");
  return started;
}

void TConsumedB::Update(int64_t now, int64_t elapsed) {
  // The base update may release the victim itself, and its Detach call lands in the override
  // below, so a lost holder leads to the kill just as the elapsed time does.
  TBoneAttachedB::Update(now, elapsed);
  if (character && !detached && character->GetEntityWorldTime() >= consumeEnd) Detach();
}

void TConsumedB::RequestStop(TCBehavior* next) {
  if (character && attachKey != -1) character->attachChild.RemoveRequest(attachKey);
  TBoneAttachedB::RequestStop(next);
}

void TConsumedB::Detach() {
  // The base has the same guard but reports nothing back, so without this test a second call would
  // reach the kill again.
  if (detached) return;
  TBoneAttachedB::Detach();
  if (character) {
    TERef keep(character);
    character->KillUnlessProtected();
  }
}

void TConsumedB::Stop() {
  if (character) character->stateFlags |= kStateTargetable;
  TBoneAttachedB::Stop();
}

bool TConsumedB::CanBeAttached(TKZEntity* entity) {
  if (!TBoneAttachedB::CanBeAttached(entity)) return false;
  const TCharacterR* kind = static_cast<TCharacterE*>(entity)->GetCharacterResource();
  return kind && kind->liftable;
}

// ---------------------------------------------------------------------------
// Impaled.

int32_t TImpaleAttachedB::Start(TCharacterE* owner) {
  const int32_t started = TBoneAttachedB::Start(owner);
  if (started < 0 || !character) return started;
  character->stateFlags &= ~kStateOnGround;
  character->attachChild.SetDetachCallback(attachKey, &TImpaleAttachedB::OnDetached, this);
  character->LeaveNode();
  // dropped is 1 by default, so a Stop after a refused start moves nothing; a completed start arms
  // the drop.
  dropped = 0;
  return started;
}

void TImpaleAttachedB::Stop() {
  if (character) {
    character->stateFlags |= kStateOnGround;
    // The tracker holds a plain pointer to this behaviour, so the callback goes while the key is
    // still known. Clearing it before the base Stop detaches also keeps an ordinary stop from
    // running OnDetached and its knock-back.
    if (attachKey != -1) character->attachChild.ClearDetachCallback(attachKey);
  }
  DropImpaled();
  TBoneAttachedB::Stop();
}

bool TImpaleAttachedB::CanBeAttached(TKZEntity* entity) {
  if (!TBoneAttachedB::CanBeAttached(entity)) return false;
  auto* victim = static_cast<TCharacterE*>(entity);
  const TCharacterR* kind = victim->GetCharacterResource();
  return kind && kind->liftable && !(victim->stateFlags & TCharacterE::kStateNoAttachPoint) &&
         victim->attachChild.state != 2;
}

void TImpaleAttachedB::DropImpaled() {
  if (dropped || !character) return;
  // Set before the lookups, so a missing world or a failed search is not retried and the character
  // stays where it is.
  dropped = 1;
  TKZWorld* world = character->GetEntityWorld();
  if (!world) return;
  TKZNodeSphereQuery query;
  query.point = character->GetWorldTransform().position;
  query.radius = kDropRadius;
  query.character = character;
  TKZNode node;
  if (world->GetNodeManagerObject().SearchNearestNode(query, &node) < 0) return;
  character->MoveToNodeDeferred(node);
  character->SnapToNode(false);
}

void TImpaleAttachedB::OnDetached(TAttachTrackerParentE* parent, TAttachTrackerChildE*, int32_t,
                                  const TAttachDetachInfo* info, void* data) {
  if (!info || info->reason != 1 || !data) return;
  auto* self = static_cast<TImpaleAttachedB*>(data);
  self->DropImpaled();
  if (!self->character) return;
  TLocalEntity* holder = parent ? parent->owner : nullptr;
  const TEVector3 facing = holder ? QuaternionAxisZ(holder->GetWorldTransform().rotation) : TEVector3{0.0f, 0.0f, 1.0f};
  constexpr float kPi = 3.14159265f;
  // A holder facing +Z gives atan2(0, 1) = 0, so the angle lies between 3/4 pi and 5/4 pi; a draw
  // of 0 gives the direction (0, 0, -1), straight behind the holder.
  const float angle = std::atan2(facing.x, facing.z) + kPi + RandomRangeFloat(-kPi * 0.25f, kPi * 0.25f);
  TCKnockBackImpulse impulse;
  impulse.entity = holder;
  impulse.direction = {std::sin(angle), 0.0f, std::cos(angle)};
  impulse.valueA = self->damageFraction;
  impulse.valueB = self->knockBackDistance;
  self->character->KnockBackInDirection(impulse);
}

bool MakeConsumedHold(TCharacterE* victim, int32_t key, int32_t holdMode, float consumeSeconds, TERef& out) {
  TERef made;
  TECreateObject<TConsumedB>(made);
  auto* consumed = made.As<TConsumedB>();
  // True therefore does not prove that a behaviour was made: out is left untouched here, and false
  // is kept for a victim that CanBeAttached refuses.
  if (!victim || !consumed) return true;  // none made: the consumer undoes its part
  if (!consumed->CanBeAttached(victim)) return false;
  consumed->Reset(victim);
  consumed->consumeDuration = consumeSeconds;
  consumed->attachKey = key;
  consumed->holdMode = holdMode;
  out = made;
  return true;
}
