// The sweep behaviour: a swept minion walks where the player pushes as the
// sweep's leader, or keeps to its slot of the sweep's formation, holding
// still while the player holds the sweep.
#include <algorithm>
#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Settings/System/SoundSettings.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"

namespace {

constexpr uint32_t kSweepPlayerGroupClassId = 0x46001f;  // TPlayerE
constexpr uint32_t kSweepOutOfSweepFlag = 0x100;
// Compared with a squared distance, so a leader goal within about 0.32 units counts as reached:
// 0.3 away gives 0.09 and no move, 0.4 gives 0.16 and a move.
constexpr float kSweepTooCloseSquared = 0.1f;
constexpr float kSweepSlotReach = 2.0f;
constexpr int32_t kSweepSweepMoveMode = 2;
constexpr int32_t kSweepBoostedMoveMode = 3;
// Method sets: straight (direct, then path), path finding, and the optional
// link kinds on one plane and across planes.
constexpr uint32_t kSweepStraight = kMoveMethodDirect | kMoveMethodPath;
// Direct movement is left out here, because this set is for the retry after a straight move has
// ended short of the slot.
constexpr uint32_t kSweepPathFinding = kMoveMethodPath | kMoveMethodGoalGraph;
constexpr uint32_t kSweepAcrossStraight = kMoveMethodDirect | kMoveMethodGoalGraph;
constexpr uint32_t kSweepSamePlaneLinks = kMoveMethodJumps | kMoveMethodMoveActions | kMoveMethodTunnels;
constexpr uint32_t kSweepAcrossLinks = kSweepSamePlaneLinks | kMoveMethodLinksWhileDirect;

TMinionE* SweepSweptMinion(TCharacterE* character) {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

// Cuts a vector to the given length and keeps its direction: {3, 0, 4} cut to 2 has length 5, so k
// is 0.4 and the result {1.2, 0, 1.6}. The negated test also lets NaN through unchanged, and an
// infinite length is returned as it came instead of being scaled to zero or NaN.
TEVector3 SweepShortened(const TEVector3& v, float most) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > most) || !std::isfinite(length)) return v;
  const float k = most / length;
  return {v.x * k, v.y * k, v.z * k};
}

// One non-finite component is enough to make the whole position count as unset.
bool SweepIsUnset(const TEVector3& v) { return !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z); }

// World time, used for lastSweptTime. The order and failure timers run on the character's
// localTime instead, so the two must not be mixed.
int64_t SweepWorldNow(TCharacterE* character) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  return world ? world->GetCurrentTime() : 0;
}

}  // namespace

// Aims kLookAhead beyond the leader along the push, then pulls the goal back onto the sphere round
// the centre if it lies outside. With radius 6 and a goal 10 units from the centre, k is 0.6 and
// the goal ends 6 units out in the same direction.
TEVector3 TSweepMB::LeaderGoal(const TEVector3& leader, const TEVector3& direction, const TEVector3& centre,
                               float radius) {
  TEVector3 goal = {leader.x + kLookAhead * direction.x, leader.y + kLookAhead * direction.y,
                    leader.z + kLookAhead * direction.z};
  const float dx = goal.x - centre.x, dy = goal.y - centre.y, dz = goal.z - centre.z;
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  // A negative, NaN or infinite radius becomes 0, which puts the goal on the centre itself.
  if (!(radius >= 0.0f) || !std::isfinite(radius)) radius = 0.0f;
  if (distance > radius && distance > 0.0f && std::isfinite(distance)) {
    const float k = radius / distance;
    goal = {centre.x + dx * k, centre.y + dy * k, centre.z + dz * k};
  } else if (!std::isfinite(distance)) {
    goal = centre;
  }
  return goal;
}

// Tells whether the slot has shifted enough, as seen from the minion, to need a new order. Both
// offsets are cut to kSweepSlotReach first, so a far slot matters by its direction: from the
// origin, {10, 0, 0} and {20, 0, 0} both become {2, 0, 0} and differ by nothing, while {10, 0, 0}
// and {0, 0, 10} differ by 8 squared.
bool TSweepMB::SlotMoved(const TEVector3& own, const TEVector3& last, const TEVector3& slot) {
  if (SweepIsUnset(last)) return true;
  const TEVector3 a = SweepShortened({last.x - own.x, last.y - own.y, last.z - own.z}, kSweepSlotReach);
  const TEVector3 b = SweepShortened({slot.x - own.x, slot.y - own.y, slot.z - own.z}, kSweepSlotReach);
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz > kReplanDriftSquared;
}

TEObject* TSweepMB::Player() const {
  TEObject* group = character ? character->group.Get() : nullptr;
  return group && group->IsKindOf(kSweepPlayerGroupClassId) ? group : nullptr;
}

// Returns false without a player group or a registered reader, or when the reader itself refuses.
// Callers must not use the state in that case.
bool TSweepMB::ReadSweep(TMinionSweepState* out) const {
  TEObject* player = Player();
  const auto read = GetMinionPlayerCalls().sweepState;
  return player && read && read(player, out);
}

bool TSweepMB::IsApplicable() {
  TMinionE* minion = SweepSweptMinion(character);
  return minion && minion->commandState == TMinionE::kCommandSweep &&
         minion->behaviorManager.IsCurrentMode("DEFAULT");
}

// Priority is 16 once the minion has lost the sweep command, 64 while the sweep is held, inactive
// or unreadable, and 81 while it is moving. The unreadable case is tested first, so the fields of
// an unread state are not looked at.
void TSweepMB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  TMinionE* minion = SweepSweptMinion(character);
  if (!minion || minion->commandState != TMinionE::kCommandSweep) {
    priority = 16;
    return;
  }
  TMinionSweepState sweep;
  const bool known = ReadSweep(&sweep);
  priority = !known || !sweep.sweeping || sweep.held ? 64 : 81;
}

TEString TSweepMB::GetDebugStateName() {
  // Indexed by state, so the names must keep the order of the state values up to kHold.
  static const char* const kNames[] = {"UNDEFINED!",          "Idle",    "Move Leader", "Move Formation",
                                       "Move Formation Path Find", "Formation Move Failed", "Hold"};
  return TEString(state >= 0 && state <= kHold ? kNames[state] : kNames[0]);
}

// Fails with -1 if the base start fails, the owner is no minion or its group is not a player's. On
// success the minion has joined the sweep and waits in kHold; the first Update that finds the
// sweep not held picks leading or formation.
int32_t TSweepMB::Start(TCharacterE* owner) {
  const int32_t result = TMinionBehavior::Start(owner);
  if (result < 0) return -1;
  state = kUndefined;
  orderTime = 0;
  // An unset last destination makes SlotMoved report a move, whatever the slot.
  lastDestination = slotPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  slotNode = TKZNode{-1, -1, -1};
  slotFailureTime = -1;
  // No layer has been seen yet, so the first formation update takes the layer-change branch and
  // orders a move without waiting for the replan interval.
  lastLayer = -1;
  priority = 16;
  boosted = 0;
  TMinionE* minion = SweepSweptMinion(owner);
  TEObject* player = Player();
  if (!minion || !player) return -1;
  if (const auto join = GetMinionPlayerCalls().joinSweep) {
    join(player, minion);
    // Remembers that the join was made, so that Stop leaves the sweep once and not without a join.
    joined = 1;
  }
  if (state != kHold) EnterState(kHold);
  if (minion->GetMinionKind() == TMinionE::kBlue) minion->blinkWanted = 1;
  UpdateBoost();
  minion->lastSweptTime = SweepWorldNow(minion);
  return result;
}

void TSweepMB::Stop() {
  // Leaving the sweep and clearing the command call out of this class; a nested Stop during that
  // time returns here.
  if (stopping) return;
  stopping = 1;
  TMinionBehavior::Stop();
  if (TMinionE* minion = SweepSweptMinion(character)) {
    if (joined) {
      joined = 0;
      if (const auto leave = GetMinionPlayerCalls().leaveSweep; leave && Player()) leave(Player(), minion);
    }
    // Must run before state is reset, since the clean-up is chosen by the state being left.
    LeaveState();
    state = kUndefined;
    // No move of the sweep outlives it.
    if (!minion->IsMovementIdle()) minion->ResetMovementToIdle();
    // A command that has already replaced the sweep is left alone.
    if (minion->commandState == TMinionE::kCommandSweep) minion->ClearCommandState();
    minion->lastSweptTime = SweepWorldNow(minion);
    if (minion->GetMinionKind() == TMinionE::kBlue) minion->blinkWanted = 0;
    EndBoost();
  }
  stopping = 0;
}

// Marks the behaviour finished at once, without waiting for the move to end; Stop does the
// clean-up. The flag is read before the request is noted, so repeated requests do not post the
// stop sound again.
void TSweepMB::RequestStop(TCBehavior* next) {
  (void)next;
  const bool first = !(flags & kFlagStopRequested);
  NoteStopRequest();
  flags |= kFlagFinished;
  if (!first) return;
  if (auto* player = dynamic_cast<TKZEntity*>(Player())) {
    const int32_t sound = TSoundFXRS::kStopMinionSweep;
    (void)PostEntityCommand(player, kSweepStopCommand, &sound, static_cast<int32_t>(sizeof sound));
  }
}

// Undoes what the current state set up. It leaves state itself unchanged, so the caller has to
// assign the next one.
void TSweepMB::LeaveState() {
  TMovementController* controller = character ? character->GetMovementController() : nullptr;
  switch (state) {
    case kMoveLeader:
      if (controller) ResetMovementToIdle(controller);
      character->stateFlags |= kSweepOutOfSweepFlag;
      break;
    case kMoveFormation:
    case kMoveFormationPathFind:
      if (controller) ResetMovementToIdle(controller);
      // Forgets the old goal so that the next formation update sees the slot as moved.
      lastDestination = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
      slotFailureTime = -1;
      break;
    case kFormationMoveFailed:
      slotFailureTime = -1;
      break;
    default:
      break;
  }
}

// Cleans up after the old state, then switches and gives the new state's first order. Entering the
// current state again therefore restarts it.
void TSweepMB::EnterState(int32_t next) {
  LeaveState();
  state = next;
  if (!character) return;
  switch (next) {
    case kMoveLeader:
      // The flag is down while the minion leads; LeaveState raises it again.
      character->stateFlags &= ~kSweepOutOfSweepFlag;
      OrderLeaderMove();
      break;
    case kMoveFormation:
      OrderFormationMove(false);
      break;
    case kMoveFormationPathFind: {
      TEObject* player = Player();
      const auto slot = GetMinionPlayerCalls().sweepSlot;
      TKZNode node{-1, -1, -1};
      TEVector3 at;
      // Asks for the slot again in path-finding form before the order is given. If that fails, the
      // slot from the last Update is kept.
      if (player && slot && slot(player, character, &node, &at, true) >= 0) {
        slotNode = node;
        slotPosition = at;
      }
      OrderFormationMove(true);
      break;
    }
    case kFormationMoveFailed:
      slotFailureTime = character->localTime;
      break;
    case kHold:
      character->QueueInterruptAction();
      break;
    default:
      break;
  }
}

// Runs on entering kMoveLeader and again on each Update that stays there, so the goal keeps moving
// ahead of the leader as it walks.
void TSweepMB::OrderLeaderMove() {
  TMinionE* minion = SweepSweptMinion(character);
  TMovementController* controller = minion ? minion->GetMovementController() : nullptr;
  TMinionSweepState sweep;
  if (!controller || !ReadSweep(&sweep)) return;
  InitMovementController(controller);
  const bool boost = minion->sweepBoostCount > 0;
  controller->direct.moveKind = boost ? kSweepBoostedMoveMode : kSweepSweepMoveMode;
  controller->direct.speed = boost ? sweep.boostSpeed : sweep.speed;
  controller->search.actionSet = const_cast<TCActionSelection*>(GetActionSelection());
  const TEVector3 own = minion->GetWorldTransform().position;
  const TEVector3 goal = LeaderGoal(own, sweep.direction, sweep.centre, sweep.radius);
  const float dx = goal.x - own.x, dy = goal.y - own.y, dz = goal.z - own.z;
  if (dx * dx + dy * dy + dz * dz <= kSweepTooCloseSquared) return;
  controller->direct.destination = goal;
  if (SetMovementDestinationAtPoint(controller, goal) < 0) return;
  SetMovementFlags(controller, kMoveMethodDirect, kSweepAcrossLinks);
}

// Orders a move to the current slot. The methods depend on whether the slot is on the minion's
// plane and whether a straight move has already failed.
void TSweepMB::OrderFormationMove(bool pathFinding) {
  TMinionE* minion = SweepSweptMinion(character);
  TMovementController* controller = minion ? minion->GetMovementController() : nullptr;
  TMinionSweepState sweep;
  if (!controller || !ReadSweep(&sweep) || SweepIsUnset(slotPosition)) return;
  const int32_t layer = minion->GetNode().layer;
  // Layers below 128 count as one plane, and higher ones match only themselves: 0 and 3 are the
  // same plane, as are 130 and 130, but 130 and 3 are not.
  const bool samePlane = (slotNode.layer < 128 && layer < 128) || slotNode.layer == layer;
  // A goal-graph stage already under way is left to run; initialising the controller again here
  // would disturb it.
  if (!samePlane && controller->stage == kMoveStageGoalGraph) return;
  InitMovementController(controller);
  const bool boost = minion->sweepBoostCount > 0;
  controller->direct.moveKind = boost ? kSweepBoostedMoveMode : kSweepSweepMoveMode;
  controller->direct.speed = boost ? sweep.boostSpeed : sweep.speed;
  controller->search.actionSet = const_cast<TCActionSelection*>(GetActionSelection());
  controller->direct.destination = slotPosition;
  // If the slot's node is refused, the minion still heads directly for the position stored in
  // direct.destination.
  if (SetMovementDestination(slotNode, controller, slotPosition) < 0) {
    SetMovementFlags(controller, kMoveMethodDirect, samePlane ? 112u : kSweepAcrossLinks);
  } else if (samePlane) {
    SetMovementFlags(controller, pathFinding ? kSweepPathFinding : kSweepStraight, kSweepSamePlaneLinks);
  } else {
    SetMovementFlags(controller, pathFinding ? kMoveMethodGoalGraph : kSweepAcrossStraight, kSweepAcrossLinks);
  }
  // Starts the replan interval that UpdateFormation measures.
  orderTime = minion->localTime;
}

// Handles both formation states. A move that ends short of its slot goes from straight to path
// finding, then to kFormationMoveFailed, which tries straight again after kFailedWait.
void TSweepMB::UpdateFormation(int64_t now, const TMinionSweepState& sweep) {
  TMinionE* minion = SweepSweptMinion(character);
  if (!minion) return;
  // Leadership is tested before the hold, so a new leader in a held sweep enters kMoveLeader first
  // and goes to kHold on the next Update.
  if (sweep.leader == minion) {
    EnterState(kMoveLeader);
    return;
  }
  if (sweep.held) {
    EnterState(kHold);
    return;
  }
  TMovementController* controller = minion->GetMovementController();
  if (controller && minion->IsMovementIdle()) {
    if (!controller->arrived) {
      if (state == kMoveFormation) {
        EnterState(kMoveFormationPathFind);
        return;
      }
      if (state == kMoveFormationPathFind) {
        EnterState(kFormationMoveFailed);
        return;
      }
    } else if (state == kMoveFormationPathFind) {
      // Path finding has arrived, so later moves may go straight again. The state is set without
      // EnterState, which would reset the movement and order a new one.
      state = kMoveFormation;
    }
  }
  const TEVector3 own = minion->GetWorldTransform().position;
  const bool moved = SlotMoved(own, lastDestination, slotPosition);
  const int32_t layer = minion->GetNode().layer;
  if (layer == lastLayer) {
    // boosted holds the value from the last UpdateBoost, so a boost gained or lost since then
    // brings a new order at the new speed without waiting for the interval.
    const bool boostChanged = (boosted != 0) != (minion->sweepBoostCount > 0);
    if (!boostChanged && !(moved && now - orderTime >= kReplanInterval)) return;
  } else {
    // On a new layer the old route no longer fits, so the move is dropped and ordered afresh
    // whatever the slot or the interval.
    if (controller) ResetMovementToIdle(controller);
    lastLayer = layer;
  }
  OrderFormationMove(state == kMoveFormationPathFind);
  lastDestination = slotPosition;
}

void TSweepMB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  TMinionBehavior::Update(now, elapsed);
  if ((flags & kFlagFinished) || !character) return;
  TMinionE* minion = SweepSweptMinion(character);
  if (!minion) return;
  if (minion->commandState != TMinionE::kCommandSweep) {
    flags |= kFlagFinished;
    return;
  }
  TEObject* player = Player();
  const auto slot = GetMinionPlayerCalls().sweepSlot;
  TKZNode node{-1, -1, -1};
  TEVector3 at;
  // Without a slot the state, the current move and the boost all stay as they are until a later
  // Update.
  if (!player || !slot || slot(player, minion, &node, &at, state == kMoveFormationPathFind) < 0) return;
  slotNode = node;
  slotPosition = at;
  TMinionSweepState sweep;
  if (!ReadSweep(&sweep)) return;
  // The timers are stamped with localTime, so they must be compared with it and not with the now
  // argument.
  const int64_t clock = minion->localTime;
  switch (state) {
    case kMoveLeader:
      if (sweep.leader != minion)
        EnterState(kMoveFormation);
      else if (sweep.held)
        EnterState(kHold);
      else {
        OrderLeaderMove();
        lastDestination = slotPosition;
      }
      break;
    case kFormationMoveFailed:
      if (sweep.leader == minion)
        EnterState(kMoveLeader);
      else if (clock - slotFailureTime > kFailedWait)
        EnterState(kMoveFormation);
      break;
    case kHold:
      if (!sweep.held) EnterState(sweep.leader == minion ? kMoveLeader : kMoveFormation);
      break;
    default:
      UpdateFormation(clock, sweep);
      break;
  }
  UpdateBoost();
}

// Adds a mounted minion's boost once when it is out of kHold and takes it back on hold. counted
// pairs each SetSweepBoost(true) with one false, so repeated calls do not add up.
void TSweepMB::UpdateBoost() {
  TMinionE* minion = SweepSweptMinion(character);
  if (!minion) return;
  boosted = minion->sweepBoostCount > 0 ? 1 : 0;
  if (state != kHold && !counted && minion->IsMounted()) {
    counted = 1;
    minion->SetSweepBoost(true);
  } else if (state == kHold && counted) {
    EndBoost();
  }
}

void TSweepMB::EndBoost() {
  TMinionE* minion = SweepSweptMinion(character);
  if (!minion || !counted) return;
  // Cleared before the call, so a second EndBoost does nothing.
  counted = 0;
  minion->SetSweepBoost(false);
}
