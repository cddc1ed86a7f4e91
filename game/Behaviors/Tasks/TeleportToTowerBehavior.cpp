/*
 * Sends a strayed minion through a nearby gate as a small state machine kept in step. CanStart
 * chooses the gate and leaves it in the gate field, Start takes a user count on it and begins the
 * walk, and HandleEvent only records a failed walk. Update does the rest, one step per call:
 * arrival, jump or dismount, entry, then the finished flag. The user count must leave this object
 * exactly once, so each path that hands it on or releases it also clears holdsGateCount.
 */
#include "game/Behaviors/Tasks/TeleportToTowerBehavior.h"

#include "game/Behaviors/Core/MinionGates.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZWorld.h"

namespace {

TMinionE* TowardMinion(TCharacterE* character) {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

}  // namespace

void TTeleportToTowerBR::CreateBehavior(TERef& out) { TECreateObject<TTeleportToTowerB>(out); }

TTeleportToTowerB::~TTeleportToTowerB() {
  GiveBackGateCount();
  ClearMoveTarget(&gate);
}

TKZEntity* TTeleportToTowerB::Gate() const { return gate.entity.As<TKZEntity>(); }

// The flag is cleared before the release, so the calls from Update, Stop and the destructor
// release the count once between them. The gate field must still name the gate here, which is why
// Stop and the destructor clear it only afterwards.
void TTeleportToTowerB::GiveBackGateCount() {
  if (!holdsGateCount) return;
  holdsGateCount = 0;
  ReleaseMinionGateUser(Gate());
}

bool TTeleportToTowerB::CanStart() {
  if (!TCBehavior::CanStart()) {
    delay = kFailedStartDelay;
    return false;
  }
  TCharacterE* leader = character ? character->GetGroupLeader() : nullptr;
  if (!leader) {
    delay = kNoLeaderDelay;
    return false;
  }
  const TEVector3 here = character->GetWorldTransform().position;
  // Distances are compared squared: 63 m from the leader gives 3969, below 64 * 64 = 4096, so the
  // minion counts as near and is refused.
  if (DistanceSquared3(here, leader->GetWorldTransform().position) < kStrayDistance * kStrayDistance) {
    delay = kNearLeaderDelay;
    return false;
  }
  const TBEntityFailureList* failures = &character->behaviorManager.failures;
  TKZEntity* best = nullptr;
  float bestSquared = kGateRange * kGateRange;
  for (const auto& partner : character->interactionManager.partners) {
    auto* entity = partner.entity.As<TKZEntity>();
    if (!entity || !IsMinionGate(entity) || !entity->IsKindOf(TKZLocalEntity::kClassId)) continue;
    if (FindFailure(failures, entity) >= 0) continue;
    const float squared = DistanceSquared3(here, static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position);
    // Starting from 10 * 10 = 100, a gate 3 m away on x and 8 m on z at the same height (73) is
    // taken, while one exactly 10 m away is not. Of two equally distant gates the first found
    // stays.
    if (squared < bestSquared) {
      bestSquared = squared;
      best = entity;
    }
  }
  if (!best || SetMoveTargetEntity(best, &gate) < 0) {
    delay = kNoGateDelay;
    return false;
  }
  return true;
}

int32_t TTeleportToTowerB::Start(TCharacterE* owner) {
  TCBehavior::Start(owner);
  step = kWalking;
  actionId = -1;
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  // The resolved destination is not used further; the call only checks that the gate can still be
  // resolved. Both refusals come before the user count is taken, so they leave nothing to give
  // back.
  if (!world || ResolveMoveTarget(&resolved, gate, world) < 0) return -1;
  TKZEntity* target = Gate();
  if (!target || !GetMinionGateArrival(target, &arrivalPoint, &arrivalRadius)) return -1;
  if (!holdsGateCount) {
    AddMinionGateUser(target);
    holdsGateCount = 1;
  }
  // The places around the gate the minion can reach it from; without any,
  // the nodes around its arrival point.
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  if (target->IsKindOf(TLocalEntity::kClassId)) {
    TApproachRequest request;
    request.asker = character;
    request.goal = arrivalPoint;
    static_cast<TLocalEntity*>(target)->CollectApproachNodes(request, &search.targets);
  }
  if (search.targets.GetCount() == 0) {
    TKZMoveTargetQuery query;
    query.point = arrivalPoint;
    query.outerRadius = arrivalRadius;
    world->GetNodeManagerObject().CollectMoveTargets(query, &search.targets);
  }
  search.lookAt = arrivalPoint;
  actionId = character->StartMoveAction(search);
  // A walk that cannot start has failed: the next update goes through the
  // gate from here.
  if (actionId < 0) {
    actionId = -1;
    step = kWalkFailed;
  }
  return 0;
}

void TTeleportToTowerB::Stop() {
  GiveBackGateCount();
  TCBehavior::Stop();
  ClearMoveTarget(&gate);
  actionId = -1;
  // Start leaves retries alone, so this is where the failure count begins again for the next run.
  retries = 0;
}

void TTeleportToTowerB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  // Only a walk is cut short. A jump or entry already under way runs on through its own steps, and
  // Update sets the finished flag when it reaches the default case.
  if (step == kWalking) step = kDone;
}

int32_t TTeleportToTowerB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest)
    RequestStop(nullptr);
  else if (event.kind == TCBehaviorEvent::kActionFailed && step == kWalking && actionId != -1 &&
           event.actionId == actionId)
    step = kWalkFailed;
  return event.kind;
}

int32_t TTeleportToTowerB::EnterTower() {
  TMinionE* minion = TowardMinion(character);
  // The extra reference keeps the gate alive through the entry, since it is needed again
  // afterwards. If the entry is refused the count stays held, for GiveBackGateCount to release
  // later.
  TERef keep(Gate());
  if (!minion || minion->EnterTower(keep.As<TKZEntity>()) < 0) return -1;
  if (holdsGateCount) {
    holdsGateCount = 0;
    MinionGateEntered(keep.As<TKZEntity>());
  }
  return 0;
}

void DismountIntoGate(TCharacterE* character, TKZEntity* gate, int32_t* actionId, uint8_t* holdsGateCount) {
  if (*actionId != -1) character->QueueInterruptAction();
  *actionId = -1;
  TERef made;
  made.Adopt(new TDismountBehaviorContext);
  auto* parameters = made.As<TDismountBehaviorContext>();
  parameters->kind = 2;
  parameters->to.entity = gate;
  parameters->carriesGateCount = *holdsGateCount;
  character->Dismount(0.0f, parameters);
  // Cleared on the local context so that it no longer claims the count. The test below therefore
  // passes only for a context on the character that carries its own flag.
  parameters->carriesGateCount = 0;
  // The count went with the rider's context; a refused dismount leaves it
  // with the caller.
  auto* taken = character->dismountContext.As<TDismountBehaviorContext>();
  if (taken && taken->carriesGateCount && taken->to.entity.Get() == gate) *holdsGateCount = 0;
}

void TTeleportToTowerB::DismountIntoGate() {
  ::DismountIntoGate(character, Gate(), &actionId, &holdsGateCount);
  // The behaviour finishes even when the dismount was refused; a count still held then is given
  // back in Stop.
  flags |= kFlagFinished;
  step = kDone;
}

void TTeleportToTowerB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character) return;
  // A gate gone from the world ends the return before the entry; the
  // count is given back.
  const TKZEntity* target = Gate();
  // Relies on the order of the step values: 0 to 2 come before the entry and need the gate, while
  // later steps no longer do.
  if (step <= kJumping && (!target || !target->IsActive())) {
    GiveBackGateCount();
    actionId = -1;
    step = kFailed;
    return;
  }
  switch (step) {
    case kWalking: {
      const TEVector3 here = character->GetWorldTransform().position;
      const float dx = arrivalPoint.x - here.x, dz = arrivalPoint.z - here.z;
      // Height is ignored. The negated comparison also keeps waiting when a coordinate is NaN,
      // instead of treating it as an arrival.
      if (!(dx * dx + dz * dz < arrivalRadius * arrivalRadius)) return;
      if (character->IsMounted()) {
        DismountIntoGate();
        return;
      }
      // A jump that cannot start goes straight on to the entry.
      TMinionE* minion = TowardMinion(character);
      const int32_t jump = minion ? minion->JumpIntoGate(Gate()) : -1;
      actionId = jump < 0 ? -1 : jump;
      step = kJumping;
      return;
    }
    case kWalkFailed:
      if (retries > kMaxRetries) {
        step = kFailed;
        GiveBackGateCount();
        return;
      }
      ++retries;
      step = kWalking;
      if (EnterTower() < 0) step = kFailed;
      return;
    case kJumping:
      // The entry waits until the jump is no longer pending, however it ended; without a jump it
      // follows on the next update.
      if (actionId != -1 && character->actionControl.IsActionPending(actionId)) return;
      actionId = -1;
      step = EnterTower() < 0 ? kFailed : kTeleported;
      return;
    case kTeleported:
      step = kDone;
      return;
    default:
      flags |= kFlagFinished;
      return;
  }
}
