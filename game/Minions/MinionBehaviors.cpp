/*
 * Runs minion melee and waiting on the ring as small state machines ticked by an owning behaviour,
 * and adds the geometry tests for a bolt. A part starts by resolving a live target, fetching its
 * surround record and claiming a slot; the slot gives the movement controller a destination, and
 * the controller's status steers the later ticks. Melee then queues strikes, whose events come
 * back matched by a stored action id. Slots are released while the record is still held, because
 * the release call takes the record. Each entry of the surround call table is tested for null
 * before it is called.
 */
#include "game/Minions/MinionBehaviors.h"

#include <algorithm>
#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZAnnouncement.h"
#include "render/Models/REModelResource.h"

int32_t TMinionBehavior::Start(TCharacterE* owner) {
  const int32_t started = TCBehavior::Start(owner);
  // Tested after the base start and on the character member, not on the argument; with no
  // character the base's answer passes through.
  if (character && character->IsDead()) return -1;
  return started;
}

TMeleeMBC::~TMeleeMBC() = default;

// Overwrites the slot index and the record without telling the record, so a held slot must first
// be given back through EndAttack. The owner pointer is kept as well.
void TMeleeMBC::Reset() {
  state = kIdle;
  engaged = 0;
  ClearMoveTarget(&target);
  slotIndex = -1;
  lastTargetPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  surroundRecord = nullptr;
  strikeActionId = -1;
  giveUpDeadline = -1;
  mode = kModePlain;
  approachMoveMode = 2;
  approachActionSet = nullptr;
}

TCharacterE* TMeleeMBC::Minion() const { return owner ? owner->character : nullptr; }

// EndAttack leaves the state at idle, so the failed state has to be written after it.
void TMeleeMBC::Fail() {
  EndAttack();
  state = kFailed;
}

namespace {

// The approach move stopped: a moving controller back to idle.
void StopMoving(TCharacterE* minion) {
  if (minion && !minion->IsMovementIdle()) minion->ResetMovementToIdle();
}

// Following a move track or turning toward a final facing.
bool IsMovingCharacter(TEObject* entity) {
  if (!entity || !entity->IsKindOf(TCharacterE::kClassId)) return false;
  auto* character = static_cast<TCharacterE*>(entity);
  const TEVector3& facing = character->motion.finalFacing;
  return character->moveTrack.Count() > 0 || facing.x != 0.0f || facing.y != 0.0f || facing.z != 0.0f;
}

// The position may be null and is written only on success. Death is tested only when the target
// holds a local entity; any other target passes once it resolves.
bool ResolvesAlive(const TMoveTarget& target, TCharacterE* minion, TEVector3* position) {
  TKZMoveDestination resolved;
  if (ResolveMoveTarget(&resolved, target, minion ? minion->GetEntityWorld() : nullptr) < 0) return false;
  if (TEObject* entity = target.entity.Get();
      entity && entity->IsKindOf(TLocalEntity::kClassId) && static_cast<TLocalEntity*>(entity)->IsDead())
    return false;
  if (position) *position = resolved.worldPosition;
  return true;
}

}  // namespace

// The false passed here releases the slot without marking it failed. strikeActionId keeps its
// value, but a late event for it does nothing, because OnActionEvent acts only in the striking and
// leaping states.
void TMeleeMBC::EndAttack() {
  const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
  if (slotIndex >= 0 && surroundRecord && calls.leaveMeleeSlot) calls.leaveMeleeSlot(surroundRecord.Get(), &slotIndex, false);
  // An unengaged part leaves the controller alone, so clearing an idle part does not halt a move
  // ordered by something else.
  if (engaged) StopMoving(Minion());
  surroundRecord = nullptr;
  slotIndex = -1;
  ClearMoveTarget(&target);
  state = kIdle;
  engaged = 0;
}

// newTarget must not be this part's own target member, because EndAttack clears that member before
// newTarget is read.
int32_t TMeleeMBC::BeginAttack(const TMoveTarget& newTarget) {
  EndAttack();
  giveUpDeadline = -1;
  AssignMoveTarget(&target, newTarget);
  TCharacterE* minion = Minion();
  const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
  TERef record;
  if (!minion || !ResolvesAlive(target, minion, nullptr) || !calls.getRecord ||
      calls.getRecord(minion, target, record) < 0 || !record) {
    ClearMoveTarget(&target);
    return -1;
  }
  surroundRecord = record.Get();
  // Passed in each mode, so plain and chase attacks hand in false instead of leaving an earlier
  // exclusive setting in place.
  if (calls.setExclusive) calls.setExclusive(record.Get(), mode == kModeSelectedAction);
  if (const int32_t claimed = ClaimSlot(); claimed < 0) {
    ClearMoveTarget(&target);
    surroundRecord = nullptr;
    return claimed;
  }
  // ClaimSlot does not set a state on success, so each caller chooses one. engaged comes last,
  // which leaves it 0 on the refusals above.
  state = mode == kModeChase ? kChasing : kApproaching;
  engaged = 1;
  return 0;
}

// Also called with a slot held: the first pass then only plans a new move to that slot. For
// example, with slot 3 held and its plan failing, slot 3 is left as failed, the second pass claims
// another, and a successful plan there returns 0.
int32_t TMeleeMBC::ClaimSlot() {
  TCharacterE* minion = Minion();
  const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
  TEObject* record = surroundRecord.Get();
  if (!minion || !record || !calls.claimMeleeSlot || !calls.leaveMeleeSlot) return -1;
  // A failed slot is skipped for a while, so the tries end; the bound holds
  // even when the world's clock has not moved past its failure time.
  for (int32_t tries = 0; slotIndex < 0 || tries == 0; ++tries) {
    if (slotIndex < 0) {
      // Starting without a slot, tries 0 to 256 allow 257 claims before the loop gives up.
      if (tries > 256 || calls.claimMeleeSlot(record, minion, &slotIndex) < 0) {
        slotIndex = -1;
        StopMoving(minion);
        // A striking or leaping state is left as it is, for the caller to settle.
        if (state == kApproaching || state == kChasing) state = kIdle;
        return -1;
      }
    }
    if (PlanSlotMove() >= 0) {
      TEVector3 at;
      // Remembers where the target stood when this move was planned; Update plans again once the
      // target's place differs from it.
      if (ResolvesAlive(target, minion, &at)) lastTargetPosition = at;
      return 0;
    }
    // The release has to hand back a negative index through the pointer, since the loop goes on
    // only then.
    calls.leaveMeleeSlot(record, &slotIndex, true);
  }
  return 0;
}

// Called on arrival and again after each successful strike, so strikes chain until the range test
// or the queueing refuses; that ends the whole attack, not just this strike.
int32_t TMeleeMBC::Strike() {
  TCharacterE* minion = Minion();
  float distance = 0.0f;
  if (minion && minion->IsInStrikeRange(target, &distance, 0.1f)) {
    const int32_t id = minion->AttackTarget(target, nullptr, nullptr, 0);
    if (id >= 0) {
      strikeActionId = id;
      state = kStriking;
      return 0;
    }
  }
  EndAttack();
  state = kFailed;
  return -1;
}

void TMeleeMBC::Update() {
  if (!engaged) return;
  TCharacterE* minion = Minion();
  if (!minion || minion->IsDead()) {
    EndAttack();
    state = kFailed;
    return;
  }
  TEVector3 at;
  if (!ResolvesAlive(target, minion, &at)) {
    EndAttack();
    state = kTargetLost;
    return;
  }
  const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
  const int32_t reclaimState = mode == kModeChase ? kChasing : kApproaching;
  if (slotIndex >= 0 && calls.meleeSlotOccupant && calls.meleeSlotOccupant(surroundRecord.Get(), slotIndex) != minion) {
    // Put out by a lower colour: the slot is no longer ours to leave.
    slotIndex = -1;
    // A minion that was striking or leaping drops back to the approach, and the event of its
    // earlier strike is then ignored because the state no longer matches.
    if (ClaimSlot() < 0) Fail();
    else state = reclaimState;
    return;
  }
  if (state == kStriking && slotIndex >= 0) {
    // The place follows the target; a minion left outside it goes back.
    if (calls.refreshMeleeSlot) calls.refreshMeleeSlot(surroundRecord.Get(), slotIndex);
    // Tested after the refresh, so against the slot's new place. The slot stays held, and
    // ClaimSlot first tries to walk back to it.
    if (calls.isInMeleeSlot && !calls.isInMeleeSlot(surroundRecord.Get(), slotIndex, minion->GetWorldTransform().position)) {
      if (ClaimSlot() < 0) Fail();
      else state = reclaimState;
    }
    return;
  }
  // A leap is waited out here; its action event moves the state on.
  if (state != kApproaching && state != kChasing) return;
  TMovementController* controller = minion->GetMovementController();
  // A minion without a controller is treated like a move that ended short of its slot.
  const int32_t status = controller ? GetMovementStatus(controller) : 1;
  if (status == 2) {
    // Arriving disarms the deadline, so only failures with no arrival between them count toward
    // giving up.
    giveUpDeadline = -1;
    Strike();
    return;
  }
  if (status == 1) {
    // Released with the failed mark before the give-up test; EndAttack would otherwise release it
    // unmarked.
    if (calls.leaveMeleeSlot) calls.leaveMeleeSlot(surroundRecord.Get(), &slotIndex, true);
    if (GiveUpAfterFailedMove(minion->GetEntityWorldTime())) return;
    if (ClaimSlot() < 0) Fail();
    return;
  }
  // Still on the way. In chase mode a target that moves is chased, and a
  // chased one within leaping reach is struck on the way.
  if (mode == kModeChase) {
    // An attack begins in the chasing state, but a finished leap returns to approaching. Another
    // leap is then tried only once the target is seen moving.
    if (state == kApproaching && IsMovingCharacter(target.entity.Get())) state = kChasing;
    // Returns at once, because the code below could plan a new move over the leap just queued.
    if (state == kChasing && LeapStrike() >= 0) return;
  }
  // An exact comparison without tolerance: any change of place plans the move again, while a still
  // target leaves the running move undisturbed.
  if (at.x != lastTargetPosition.x || at.y != lastTargetPosition.y || at.z != lastTargetPosition.z)
    if (ClaimSlot() < 0) Fail();
}

// Nothing is changed until the reach test has passed, so Update can try this on each tick of a
// chase.
int32_t TMeleeMBC::LeapStrike() {
  TCharacterE* minion = Minion();
  TEVector3 at;
  if (!minion || !ResolvesAlive(target, minion, &at)) return -1;
  const TCharacterR* own = minion->GetCharacterResource();
  const auto* kind = own && own->IsKindOf(TMinionR::kClassId) ? static_cast<const TMinionR*>(own) : nullptr;
  const float duration = kind ? kind->leapStrikeDuration : kDefaultLeapDuration;
  const float range = kind ? kind->leapStrikeRange : kDefaultLeapRange;
  TEObject* entity = target.entity.Get();
  auto* victim = entity && entity->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(entity) : nullptr;
  float halfExtent = 0.0f;
  if (victim) {
    // Where a moving victim will be when the leap lands.
    if (IsMovingCharacter(victim)) {
      float fx = victim->motion.worldFacing.x, fz = victim->motion.worldFacing.z;
      // Normalised over x and z only, so a tilted facing does not shorten the lead. At speed 5 and
      // a duration of 0.4 s the aim point moves 2 ahead; a facing with no horizontal part gets no
      // lead.
      const float length = std::sqrt(fx * fx + fz * fz);
      if (length > 0.0f) {
        fx /= length;
        fz /= length;
        const float ahead = victim->motion.currentSpeed * duration;
        at.x += fx * ahead;
        at.z += fz * ahead;
      }
    }
    if (TREModelResource* model = victim->GetModelResource()) {
      TEVector3 centre;
      // A failed or non-finite radius counts as zero; an infinite one would put any target within
      // reach.
      if (model->GetBoundingSphere(&centre, &halfExtent) < 0 || !std::isfinite(halfExtent)) halfExtent = 0.0f;
    }
  }
  const TEVector3 own3 = minion->GetWorldTransform().position;
  const float dx = at.x - own3.x, dy = at.y - own3.y, dz = at.z - own3.z;
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Written as a negation so that a NaN distance is refused. With the default range of 3.5 and a
  // half extent of 0.6, a distance of 4.0 leaps and 4.2 does not.
  if (!(distance <= range + halfExtent)) return -1;
  if (!minion->IsMovementIdle()) minion->ResetMovementToIdle();
  const int32_t id = minion->AttackTarget(target, nullptr, nullptr, kLeapStrikeFlags);
  if (id < 0) return -1;
  strikeActionId = id;
  state = kLeaping;
  return 0;
}

void TMeleeMBC::OnActionEvent(const TCBehaviorEvent& event) {
  // The sign test keeps an event that carries -1 from matching when no strike has been queued.
  if (event.actionId != strikeActionId || strikeActionId < 0) return;
  if (state == kStriking) {
    if (event.kind == TCBehaviorEvent::kActionSucceeded) Strike();
    return;
  }
  if (state != kLeaping) return;
  // The slot was kept during the leap, so this normally just plans the walk back to it.
  if (ClaimSlot() < 0) Fail();
  else state = kApproaching;
}

int32_t TMeleeMBC::PlanSlotMove() {
  TCharacterE* minion = Minion();
  TMovementController* controller = minion ? minion->GetMovementController() : nullptr;
  const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
  TKZNode node{-1, -1, -1};
  TEVector3 position;
  if (!controller || !calls.getMeleeSlotDestination ||
      calls.getMeleeSlotDestination(surroundRecord.Get(), slotIndex, minion, &node, &position) < 0) {
    // The old move would lead to a place that no longer counts, so it is stopped before the
    // failure is reported.
    if (minion && !minion->IsMovementIdle()) {
      minion->ResetMovementToIdle();
      minion->QueueInterruptAction();
    }
    return -1;
  }
  InitMovementController(controller);
  // Settings go in after the controller is initialised and before the flags start it.
  controller->direct.moveKind = approachMoveMode;
  if (SetMovementDestination(node, controller, position) < 0) return -1;
  // The direct walk, the node path and the goal graph, with the optional
  // jumps, move actions and tunnels; a running controller starts over.
  SetMovementFlags(controller, 14u, 112u);
  return 0;
}

// The first failure never gives up by itself. With 2.5 s, a failure at 1000000 arms 3500000;
// another at 3400000 tries on, and one at 3500000 ends the attack. The negated comparison also
// catches NaN.
bool TMeleeMBC::GiveUpAfterFailedMove(int64_t now) {
  if (!(blockedGiveUpTime >= 0.0f)) return false;
  if (giveUpDeadline < 0) {
    giveUpDeadline = AddMicrosecondsSaturated(now, MicrosecondsFromSeconds(blockedGiveUpTime));
    return false;
  }
  if (now < giveUpDeadline) return false;
  EndAttack();
  giveUpDeadline = -1;
  return true;
}

TEncircleMBC::~TEncircleMBC() = default;

void TEncircleMBC::Reset() {
  state = kIdle;
  ClearMoveTarget(&target);
  slotIndex = -1;
  lastTargetPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  idleActionSet = nullptr;
  currentActionId = -1;
  engaged = 0;
  suspended = 0;
}

// newTarget must not be this part's own target, which Stop clears first.
int32_t TEncircleMBC::Begin(const TMoveTarget& newTarget) {
  Stop();
  TCharacterE* minion = Minion();
  const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
  AssignMoveTarget(&target, newTarget);
  TERef record;
  if (!minion || !calls.getRecord || !ResolvesAlive(target, minion, nullptr) ||
      calls.getRecord(minion, target, record) < 0 || !record) {
    ClearMoveTarget(&target);
    return -1;
  }
  surroundRecord = record.Get();
  engaged = 1;
  // A failed move leaves the state at stopped, and the Stop below turns that into idle; a failed
  // begin is therefore told by the return value, not by the state.
  if (const int32_t moved = MoveToRingSlot(); moved < 0) {
    // A refused claim leaves nothing held; a failed move has stopped.
    Stop();
    return moved;
  }
  return 0;
}

TCharacterE* TEncircleMBC::Minion() const { return owner ? owner->character : nullptr; }

void TEncircleMBC::Fail() {
  Stop();
  state = kStopped;
}

// A held slot is kept and only its destination is asked again, so callers wanting a different slot
// must clear slotIndex first.
int32_t TEncircleMBC::MoveToRingSlot() {
  TCharacterE* minion = Minion();
  TMovementController* controller = minion ? minion->GetMovementController() : nullptr;
  const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
  if (!minion || !surroundRecord) return -1;
  if (slotIndex < 0) {
    if (!calls.claimRingSlot) return -1;
    if (const int32_t claimed = calls.claimRingSlot(surroundRecord.Get(), minion, &slotIndex); claimed < 0) {
      slotIndex = -1;
      return claimed;
    }
  }
  TKZNode node{-1, -1, -1};
  // Starts at a non-finite value, so a call that succeeds without writing a place is caught by the
  // finite tests.
  TEVector3 position = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  if (!controller || !calls.getRingSlotDestination ||
      calls.getRingSlotDestination(surroundRecord.Get(), slotIndex, minion, &node, &position) < 0 ||
      !std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
    Fail();
    return -1;
  }
  InitMovementController(controller);
  // At half the run speed: the ring is a wait, not a charge.
  const TCharacterR* own = minion->GetCharacterResource();
  const float speed = (own ? own->runSpeed : 0.0f) * 0.5f;
  controller->direct.moveKind = 1;
  // To the node under the slot's place (the slot's own node may be the
  // target's).
  if (SetMovementDestinationAtPoint(controller, position) < 0) {
    Fail();
    return -1;
  }
  // Both the direct move and the path search get the speed. Without a character resource it is 0,
  // and the controller keeps the speed it has.
  if (speed > 0.0f && std::isfinite(speed)) controller->direct.speed = controller->search.speed = speed;
  // A short search: the ring slot lies near the fight.
  controller->search.search.maximumCost = kSearchCostLimit;
  controller->search.search.otherGoalLimit = kSearchOtherNodeLimit;
  SetMovementFlags(controller, 14u, 112u);
  state = kMoving;
  TEVector3 at;
  if (ResolvesAlive(target, minion, &at)) lastTargetPosition = at;
  return 0;
}

void TEncircleMBC::ContinueIdle() {
  // Set first, so that a target which does not resolve still leaves the part standing, and the
  // next Update deals with the loss.
  state = kStanding;
  TCharacterE* minion = Minion();
  TEVector3 at;
  if (!minion || !ResolvesAlive(target, minion, &at)) return;
  const TEVector3 own = minion->GetWorldTransform().position;
  const float dx = at.x - own.x, dz = at.z - own.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // Closer than a centimetre the direction means little, and dividing by the length would blow up.
  if (length > 0.01f) {
    float fx = minion->motion.worldFacing.x, fz = minion->motion.worldFacing.z;
    const float facing = std::sqrt(fx * fx + fz * fz);
    // With no horizontal facing the cosine is -1, which forces a turn. For an offset of (3, 4) and
    // a facing of (0, 1) it is 0.8, about 0.64 rad, so the minion turns.
    const float cosine = facing > 0.0f ? (dx * fx + dz * fz) / (length * facing) : -1.0f;
    // Rounding can push the cosine slightly past 1, where acos gives NaN and the comparison would
    // be false.
    if (std::acos(std::clamp(cosine, -1.0f, 1.0f)) > kFacingTolerance) {
      TCStrikeTurnRequest turn;
      InitStrikeTurnRequest(&turn);
      turn.direction = {dx / length, 0.0f, dz / length};
      currentActionId = minion->QueueTurnAction(turn);
      return;
    }
  }
  // GetActionSelection relies on a non-null owner, which a non-null minion implies.
  const TCActionSelection* actions =
      idleActionSet ? static_cast<const TCActionSelection*>(idleActionSet) : owner->GetActionSelection();
  currentActionId = minion->PlayAnimationAction(kIdleAnimationKind, actions);
}

void TEncircleMBC::Update() {
  if (!engaged || suspended) return;
  TCharacterE* minion = Minion();
  TEVector3 at;
  if (!minion || minion->IsDead()) {
    Fail();
    return;
  }
  if (!ResolvesAlive(target, minion, &at)) {
    Stop();
    state = kTargetLost;
    return;
  }
  const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
  TMovementController* controller = minion->GetMovementController();
  const int32_t status = controller ? GetMovementStatus(controller) : 1;
  if (state == kMoving) {
    if (status == 2) {
      ContinueIdle();
      return;
    }
    if (status == 1) {
      // An unreachable ring slot is left (skipped for a while) for another.
      if (calls.leaveRingSlot) calls.leaveRingSlot(surroundRecord.Get(), &slotIndex);
      // Cleared so that MoveToRingSlot claims another slot instead of heading for the same one.
      slotIndex = -1;
      if (MoveToRingSlot() < 0) Fail();
      return;
    }
    if (at.x != lastTargetPosition.x || at.y != lastTargetPosition.y || at.z != lastTargetPosition.z)
      if (MoveToRingSlot() < 0) Fail();
    return;
  }
  if (state != kStanding) return;
  // Standing: the slot refreshed from the target; the minion stays while it
  // is still within half a metre of it.
  TKZNode node{-1, -1, -1};
  TEVector3 slot = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  const TEVector3 own = minion->GetWorldTransform().position;
  if (calls.getRingSlotDestination &&
      calls.getRingSlotDestination(surroundRecord.Get(), slotIndex, minion, &node, &slot) >= 0) {
    const float dx = slot.x - own.x, dz = slot.z - own.z;
    // Height is ignored. Offsets of 0.3 and 0.3 give 0.18, under 0.25, and the minion stays; 0.4
    // and 0.4 give 0.32 and it moves.
    if (dx * dx + dz * dz <= kSlotTolerance * kSlotTolerance) return;
  }
  if (MoveToRingSlot() < 0) Fail();
}

void TEncircleMBC::Resume() {
  suspended = 0;
  if (!engaged) return;
  // End puts the state to idle even where the failed move had set stopped, so a failed resume does
  // not look like a failure.
  if (MoveToRingSlot() < 0) End(true);
}

void TEncircleMBC::End(bool stopMoving) {
  const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
  if (slotIndex >= 0 && surroundRecord && calls.leaveRingSlot) calls.leaveRingSlot(surroundRecord.Get(), &slotIndex);
  if (stopMoving) StopMoving(Minion());
  slotIndex = -1;
  surroundRecord = nullptr;
  ClearMoveTarget(&target);
  engaged = 0;
  suspended = 0;
  state = kIdle;
}

// A part that is not engaged leaves the minion's movement alone.
void TEncircleMBC::Stop() { End(engaged != 0); }

TBoltMBC::~TBoltMBC() = default;

// The facing must have unit length for the result to be metres. A target 2 m away and 60 degrees
// off lies 1.0 ahead and passes; one 0.5 m straight ahead does not.
bool TBoltMBC::FacesTarget(const TEVector3& position, const TEVector3& facing, const TEVector3& target) {
  const float ahead = (target.x - position.x) * facing.x + (target.z - position.z) * facing.z;
  return ahead >= kFacingAhead;
}

bool TBoltMBC::IsInReach(const TBoltMBCSettings& settings, const TEVector3& target, float* squaredDistance) {
  const float dx = target.x - settings.origin.x;
  const float dy = target.y - settings.origin.y;
  const float dz = target.z - settings.origin.z;
  const float squared = dx * dx + dy * dy + dz * dz;
  // Written even when the target is out of reach, so a caller can use the distance after a
  // refusal.
  if (squaredDistance) *squaredDistance = squared;
  // An unread reach (its origin at infinity) or a NaN distance is in no band.
  return std::isfinite(squared) && squared >= settings.minDistanceSquared && squared <= settings.maxDistanceSquared;
}

// Nearer targets score higher: with a maximum of 10, a distance of 4 gives 0.6 and one at the edge
// gives 0. The score may be null to ask only about reach.
int32_t TBoltMBC::ScoreReach(const TBoltMBCSettings& settings, const TEVector3& target, float* score) {
  float squared = 0.0f;
  if (!IsInReach(settings, target, &squared)) return -1;
  const float distance = squared > 0.0f ? std::sqrt(squared) : 0.0f;
  if (score)
    *score = settings.maxDistance > 0.0f ? (settings.maxDistance - distance) / settings.maxDistance : 1.0f;
  return 0;
}

bool IsUnitDirection(float x, float z) { return std::fabs(x * x + z * z - 1.0f) < 0.000001f; }

// Members go in reverse order of construction: the held reference (declared
// last) first, then the parts, then the behaviour.

TBullyMB::TBullyMB() {
  // Both parts find their minion through this pointer; without it they refuse to begin.
  melee.owner = this;
  encircle.owner = this;
}
TBullyMB::~TBullyMB() = default;


// Bound once here, since the melee part's Reset leaves its owner untouched.
TGreenAttackMB::TGreenAttackMB() { melee.owner = this; }
TGreenAttackMB::~TGreenAttackMB() = default;
