// The follow behaviour: a called-back minion keeps to its slot behind its
// player's leading character, walking, path walking or running there, and
// gives up at a lost gathering point when it cannot get through.
#include <algorithm>
#include <cmath>

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionInternal.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Minions/MinionBehaviorResources.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Settings/System/MinionSettings.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kFollowPlayerGroupClassId = 0x46001f;  // TPlayerE
constexpr uint32_t kFollowFollowingStateFlag = 0x100;
constexpr float kFollowWorldExtent = 512.0f;
constexpr float kFollowMoveAcceleration = 75.0f;
constexpr float kFollowLeaderSpeedShare = 0.9f;
constexpr int32_t kFollowDirectMoveKind = 2;
constexpr int32_t kFollowIdleAnimationKind = 3;
constexpr float kFollowDefaultStealthMinDelay = 2.0f;
constexpr float kFollowDefaultStealthMaxDelay = 2.3f;

TMinionE* FollowFollowMinion(TCharacterE* character) {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

TEObject* FollowPlayerOf(TCharacterE* character) {
  TEObject* group = character ? character->group.Get() : nullptr;
  return group && group->IsKindOf(kFollowPlayerGroupClassId) ? group : nullptr;
}

TCharacterE* FollowLeadingCharacter(TCharacterE* character) {
  TEObject* player = FollowPlayerOf(character);
  const auto leading = GetMinionPlayerCalls().leadingCharacter;
  return player && leading ? leading(player) : nullptr;
}

// A character with a movement track but no speed yet already counts as moving.
bool FollowIsMoving(const TCharacterE* character) {
  return character && (character->moveTrack.Count() > 0 || character->motion.currentSpeed != 0.0f);
}

float FollowSquared(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// Seconds from a pack to microseconds: NaN, negative and sub-microsecond
// values give 0, huge ones the longest span the clock holds.
int64_t FollowSecondsToMicroseconds(float seconds) {
  // The negated test also catches NaN, for which every comparison is false.
  if (!(seconds > 0.0f)) return 0;
  const double us = static_cast<double>(seconds) * 1000000.0;
  // Checked before the cast, since converting a double beyond the int64 range is undefined. In an
  // ordinary case 2.3f is stored slightly below 2.3 and truncates to 2299999.
  if (!(us < 9.0e18)) return INT64_MAX / 2;
  return static_cast<int64_t>(us);
}

int64_t FollowAddSaturated(int64_t a, int64_t b) { return b > 0 && a > INT64_MAX - b ? INT64_MAX : a + b; }

}  // namespace

// Tells CheckSlot how far the slot must have moved, and how long after the last order, before the
// move is ordered anew. A slot 1.5 away from the planned one re-orders a direct move (2.25 against
// 0.0025) but not the path walk of a minion that does not lead (2.25 against 4). A leading
// minion's path walk keeps the tight default.
void TFollowMB::CheckTolerance(int32_t step, bool leadMinion, float* tolerance, int64_t* delay) {
  *tolerance = 0.05f;
  *delay = 0;
  if (step == kPath && !leadMinion) {
    *tolerance = 2.0f;
    *delay = 1000000;
  } else if (step == kRun) {
    *tolerance = 3.0f;
    *delay = 3000000;
  } else if (step == kRunIdle) {
    *delay = 1000000;
  }
}

// The draw is seeded from the slot number and checkTime alone, so repeated calls from Update give
// the same due time until checkTime changes. The span grows with the slot number: slot 10 is due
// at most 0.3 s after checkTime.
int64_t TFollowMB::NextCheckTime(int64_t checkTime, int32_t slotNumber) {
  // A generator of its own: the simulation's sequence is not touched.
  uint32_t state = static_cast<uint32_t>(slotNumber) + static_cast<uint32_t>(checkTime & 0xffffffff);
  const float drawn = RandomUnitFromState(&state);
  // Quantised to thousandths; min covers a draw of exactly 1, which would give 1001. A draw of 0.5
  // gives 500 and u = 0.5, so slot 10 waits 0.5 * 0.3 s = 150000 microseconds.
  const double u = std::min(1000.0, std::floor(static_cast<double>(drawn) * 1001.0)) / 1000.0;
  const double span = u * (0.2 + 0.01 * slotNumber) * 1000000.0;
  return FollowAddSaturated(checkTime, static_cast<int64_t>(std::max(0.0, span)));
}

bool TFollowMB::IsApplicable() {
  TMinionE* minion = FollowFollowMinion(character);
  return minion && !minion->IsDead() && minion->commandState == TMinionE::kCommandFollow;
}

// 81 is for a minion far from its slot while the leading character moves, 32 for one far away
// otherwise, and 16 for one near its slot, one with a remembered target but no task, or one not
// called back.
void TFollowMB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  TMinionE* minion = FollowFollowMinion(character);
  if (!minion || minion->commandState != TMinionE::kCommandFollow) {
    priority = 16;
    return;
  }
  priority = minion->IsDead() ? 16 : 32;
  TEObject* player = FollowPlayerOf(minion);
  const auto memberSlot = GetMinionPlayerCalls().memberSlot;
  TEVector3 slot;
  if (!player || !memberSlot || memberSlot(player, minion, &slot) < 0) return;
  if (minion->HasRememberedTarget() && !minion->task.Get()) {
    priority = 16;
    return;
  }
  const TEVector3 own = minion->GetLayerTransform().position;
  const float dx = slot.x - own.x, dz = slot.z - own.z;
  if (dx * dx + dz * dz > kHurryDistanceSquared) {
    TCharacterE* leading = FollowLeadingCharacter(minion);
    priority = minion->behaviorManager.IsCurrentMode("DEFAULT") && FollowIsMoving(leading) ? 81 : 32;
    return;
  }
  priority = 16;
}

// Fields are reset before the checks, so a refused start leaves no old step or action behind. If
// no slot can be found, the follow command is withdrawn again and the start fails.
int32_t TFollowMB::Start(TCharacterE* owner) {
  const int32_t result = TMinionBehavior::Start(owner);
  step = kIdle;
  actionId = -1;
  planTime = checkTime = cloakTime = 0;
  slotNode = TKZNode{-1, -1, -1};
  slotPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  plannedSlotPosition = {0.0f, 0.0f, 0.0f};
  priority = 16;
  retryAnimation = 0;
  TMinionE* minion = FollowFollowMinion(owner);
  if (result < 0 || !minion || minion->IsDead() || !FollowPlayerOf(minion)) return -1;
  ArmCloakTime();
  // Set before CheckSlot, which takes its tolerance and delay from the step: with kDirect and
  // planTime 0 nothing holds the first search back.
  step = kDirect;
  minion->SetCommandState(TMinionE::kCommandFollow);
  CheckSlot(minion->localTime);
  if (slotNode.layer == -1) {
    minion->SetCommandState(TMinionE::kCommandNone);
    return -1;
  }
  actionId = OrderDirectMove();
  if (actionId < 0) {
    step = kPath;
    actionId = OrderPathWalk();
  }
  minion->stateFlags |= kFollowFollowingStateFlag;
  return result;
}

// A moving minion has its movement reset. An idle one is interrupted only if an action of this
// behaviour is still noted, and that id is dropped so its end event is ignored.
void TFollowMB::StopMoving() {
  if (!character) return;
  if (!character->IsMovementIdle()) {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  } else if (actionId != -1) {
    actionId = -1;
    character->QueueInterruptAction();
  }
}

void TFollowMB::Stop() {
  if (stopping) return;
  stopping = 1;
  StopMoving();
  actionId = -1;
  TMinionBehavior::Stop();
  if (character) character->stateFlags |= kFollowFollowingStateFlag;
  stopping = 0;
}

// Finishes at once instead of letting the current move end; Update does no more work after the
// flag is set.
void TFollowMB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  flags |= kFlagFinished;
}

// The query writes to locals, so a failed one leaves the last known slot in place for orders that
// go on using it.
bool TFollowMB::FindSlot(bool replan) {
  TMinionE* minion = FollowFollowMinion(character);
  TKZNode node{-1, -1, -1};
  TEVector3 point;
  if (!minion || minion->FindFollowDestination(&node, &point, replan) < 0) return false;
  slotNode = node;
  slotPosition = point;
  return true;
}

// Slots on layers from 128 up are held in their layer's frame and converted here; lower layers are
// taken as they are. x and z are then held to the world extent, so 515 becomes 512, while the
// height is left alone.
TEVector3 TFollowMB::SlotWorldPosition() const {
  TEVector3 world = slotPosition;
  TKZWorld* kzWorld = character ? character->GetEntityWorld() : nullptr;
  if (kzWorld && slotNode.layer >= 128)
    (void)kzWorld->GetNodeManagerObject().PlaneLocalToWorld(slotNode.layer, &world, slotPosition);
  world.x = std::clamp(world.x, 0.0f, kFollowWorldExtent);
  world.z = std::clamp(world.z, 0.0f, kFollowWorldExtent);
  return world;
}

// Looks the slot up again and re-orders the move if the slot has drifted. Giving up because the
// delay has not passed or no slot is found leaves checkTime as it was, so the check stays due.
void TFollowMB::CheckSlot(int64_t now) {
  TMinionE* minion = FollowFollowMinion(character);
  if (!minion) return;
  TEObject* player = FollowPlayerOf(minion);
  TMinionSweepState sweep;
  const auto sweepState = GetMinionPlayerCalls().sweepState;
  const bool lead = player && sweepState && sweepState(player, &sweep) && sweep.leader == minion;
  float tolerance = 0.0f;
  int64_t delay = 0;
  CheckTolerance(step, lead, &tolerance, &delay);
  if (now < FollowAddSaturated(planTime, delay)) return;
  if (!FindSlot(step == kRun || step == kRunIdle)) return;
  // Measured from the slot of the last accepted order, not of the last check, so small shifts add
  // up: two of 0.03 in one direction pass the 0.05 tolerance.
  if (FollowSquared(slotPosition, plannedSlotPosition) > tolerance * tolerance) {
    if (step == kRun) {
      OrderRun();
    } else {
      // Every step but kRun starts again from the straight move, so an idle minion sets off by
      // itself when its slot moves.
      step = kDirect;
      actionId = OrderDirectMove();
      if (actionId < 0) {
        // A straight move that cannot start goes the way a failed one does.
        step = kPath;
        actionId = OrderPathWalk();
        if (actionId < 0) OrderRun();
      }
    }
  }
  checkTime = now;
}

int32_t TFollowMB::OrderDirectMove() {
  TMinionE* minion = FollowFollowMinion(character);
  if (!minion) return -1;
  TCDirectMoveDescription request;
  request.moveKind = kFollowDirectMoveKind;
  request.destination = SlotWorldPosition();
  request.acceleration = kFollowMoveAcceleration;
  TCharacterE* leader = nullptr;
  if (auto* group = dynamic_cast<TGroupE*>(FollowPlayerOf(minion))) leader = group->GetLeader();
  const TCharacterR* leaderResource = leader ? leader->GetCharacterResource() : nullptr;
  // Without a finite leader speed 4.5 is used, which gives a request of 0.9 * 4.5 = 4.05.
  const float runSpeed = leaderResource && std::isfinite(leaderResource->runSpeed) ? leaderResource->runSpeed : 4.5f;
  request.speed = kFollowLeaderSpeedShare * runSpeed;
  request.turnSpeed = -1.0f;
  const int32_t id = minion->StartDirectMove(request);
  if (id < 0) return -1;
  // Recorded only for an accepted order; after a refusal CheckSlot still compares with the older
  // plan.
  plannedSlotPosition = slotPosition;
  planTime = minion->localTime;
  return id;
}

int32_t TFollowMB::OrderPathWalk() {
  TMinionE* minion = FollowFollowMinion(character);
  if (!minion) return -1;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  // Configured for the minion, then the follow's own search limits.
  ConfigureMoveTargetList(&search, minion);
  search.search.nodeBudget = 256;
  search.search.otherGoalLimit = 64;
  search.actionSet = const_cast<TCActionSelection*>(GetActionSelection());
  TKZMoveTargetPoint point;
  InitMoveTargetPoint(&point);
  SetMoveTargetPointLocation(SlotWorldPosition(), slotNode, &point);
  search.targets.Add(point);
  const int32_t id = minion->StartMoveAction(search);
  if (id < 0) return -1;
  plannedSlotPosition = slotPosition;
  planTime = minion->localTime;
  return id;
}

// The last resort after the two moves above. It drives the movement controller and yields no
// action id, so Update watches for its end instead of HandleEvent.
void TFollowMB::OrderRun() {
  TMinionE* minion = FollowFollowMinion(character);
  TMovementController* controller = minion ? minion->GetMovementController() : nullptr;
  // Set before the early returns: if no movement gets ordered, Update finds the minion idle in
  // kRun and either settles it at the slot or calls GoLost.
  step = kRun;
  if (!controller) return;
  (void)FindSlot(true);
  InitMovementController(controller);
  const TEVector3 world = SlotWorldPosition();
  controller->direct.acceleration = kFollowMoveAcceleration;
  controller->search.actionSet = const_cast<TCActionSelection*>(GetActionSelection());
  if (SetMovementDestination(slotNode, controller, {world.x, world.y, world.z}) < 0) return;
  // The node path first, then the goal graph: a map without a graph still
  // gets its run, and a minion already at the slot arrives.
  SetMovementFlags(controller, kMoveMethodPath | kMoveMethodGoalGraph,
                   kMoveMethodJumps | kMoveMethodMoveActions | kMoveMethodTunnels);
  plannedSlotPosition = slotPosition;
  planTime = minion->localTime;
}

bool TFollowMB::AtSlot() const {
  if (!character || !std::isfinite(slotPosition.x)) return false;
  const TEVector3 own = character->GetLayerTransform().position;
  const float dx = own.x - slotPosition.x, dz = own.z - slotPosition.z;
  return dx * dx + dz * dz <= kArrivedSquared;
}

// An id of 0 counts as a failure here, where the move orders fail only below 0. The old actionId
// is then kept and Update tries again.
void TFollowMB::PlayIdle() {
  if (!character) return;
  const int32_t id = character->PlayAnimationAction(kFollowIdleAnimationKind, GetActionSelection());
  retryAnimation = id <= 0 ? 1 : 0;
  if (id > 0) actionId = id;
}

// Draws a new moment from which a waiting minion may cloak. It is armed at the start, on arrival
// and after cloaking fails or ends, so each stay has its own wait.
void TFollowMB::ArmCloakTime() {
  TMinionE* minion = FollowFollowMinion(character);
  if (!minion) return;
  float low = kFollowDefaultStealthMinDelay, high = kFollowDefaultStealthMaxDelay;
  if (const TMinionRS* settings = MinionSettingsOfResource(minion->GetCharacterResource()))
    if (const TMinionStealthRS* stealth = settings->GetStealthGroup(minion->GetMinionLevel())) {
      low = stealth->minDelay;
      high = stealth->maxDelay;
    }
  if (!(low <= high)) high = low;
  cloakTime = FollowAddSaturated(minion->localTime, FollowSecondsToMicroseconds(RandomRangeFloat(low, high)));
}

bool TFollowMB::ShouldCloak() {
  TMinionE* minion = FollowFollowMinion(character);
  if (!minion || !(minion->GetMinionKind() & TMinionE::kGreen)) return false;
  auto* group = dynamic_cast<TGroupE*>(FollowPlayerOf(minion));
  TCharacterE* leader = group ? group->GetLeader() : nullptr;
  if (!leader || !leader->IsKindOf(TMinionE::kClassId) || !(leader->stateFlags & TCharacterE::kStateControlled))
    return false;
  const auto* own = dynamic_cast<const TFollowMBR*>(resource);
  // With syncing on, a cloaked leader lets the minion follow suit without waiting for cloakTime.
  if (own && own->syncCloakingWithLeader && leader->stealthCount > 0) return minion->CanEnterStealth();
  return minion->localTime >= cloakTime && minion->CanEnterStealth();
}

// Returns 0 only once the minion has been handed to a lost task, which also ends the follow.
// Otherwise the run is ordered again, so step stays kRun and Update can come back here when that
// run ends short of the slot.
int32_t TFollowMB::GoLost() {
  TMinionE* minion = FollowFollowMinion(character);
  if (!minion) return -1;
  if (TMovementController* controller = minion->GetMovementController(); controller && !minion->IsMovementIdle()) {
    ResetMovementToIdle(controller);
    minion->QueueInterruptAction();
  } else {
    minion->QueueInterruptAction();
  }
  const TMinionPlayerCalls& calls = GetMinionPlayerCalls();
  TEObject* player = FollowPlayerOf(minion);
  TEObject* task = player && calls.lostTask
                       ? calls.lostTask(player, minion->GetNode(), minion->GetLayerTransform().position)
                       : nullptr;
  if (!task || !calls.addToTask) {
    OrderRun();
    return -1;
  }
  // The old task is left before the new one is joined; if the new one refuses, the minion runs on
  // with its old task already cleared.
  minion->ClearPlayerTask();
  if (calls.addToTask(task, minion) < 0) {
    OrderRun();
    return -1;
  }
  RequestStop(nullptr);
  return 0;
}

int32_t TFollowMB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  if (event.actionId != actionId || actionId == -1) return event.kind;
  // A move that ends failed at the slot has still brought the minion there.
  const bool arrived = event.kind == TCBehaviorEvent::kActionSucceeded ||
                       (event.kind == TCBehaviorEvent::kActionFailed && (step == kDirect || step == kPath) && AtSlot());
  // The order of fallbacks: a failed straight move becomes a path walk, and a failed or refused
  // path walk becomes a run.
  if (event.kind == TCBehaviorEvent::kActionFailed && !arrived) {
    if (step == kDirect) {
      step = kPath;
      actionId = OrderPathWalk();
      if (actionId < 0) OrderRun();
    } else if (step == kPath) {
      actionId = -1;
      OrderRun();
    }
  } else if (arrived) {
    // The idle animation has ended and is started again, which makes it loop.
    if (step == kIdle || step == kRunIdle) {
      PlayIdle();
    } else if (step == kDirect || step == kPath) {
      step = kIdle;
      PlayIdle();
      ArmCloakTime();
    }
  }
  return event.kind;
}

// The direct and path steps have no case of their own because HandleEvent moves them on; the idle,
// run and cloaked steps are polled here.
void TFollowMB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  TMinionBehavior::Update(now, elapsed);
  if ((flags & kFlagFinished) || !character) return;
  TMinionE* minion = FollowFollowMinion(character);
  if (!minion) return;
  // Following only while called back: a task or a send that took the
  // minion ends the follow before it can move it or hand it elsewhere.
  if (minion->commandState != TMinionE::kCommandFollow) {
    RequestStop(nullptr);
    return;
  }
  switch (step) {
    case kIdle:
    case kRunIdle:
      if (ShouldCloak()) {
        StopMoving();
        if (minion->StartStealth() >= 0) {
          step = kCloaked;
        } else {
          step = kIdle;
          PlayIdle();
          ArmCloakTime();
        }
      } else if (retryAnimation) {
        PlayIdle();
      }
      break;
    case kRun:
      if (minion->IsMovementIdle()) {
        TMovementController* controller = minion->GetMovementController();
        if ((controller && controller->arrived) || AtSlot()) {
          step = kRunIdle;
          PlayIdle();
          ArmCloakTime();
        } else if (GoLost() == 0) {
          step = kLost;
        }
      }
      break;
    case kCloaked:
      if (!minion->CanEnterStealth()) {
        step = kIdle;
        PlayIdle();
        ArmCloakTime();
      }
      break;
    default:
      break;
  }
  // GoLost may have ended the follow in the switch; a slot check now could order a move for a
  // minion already handed over.
  if (flags & kFlagFinished) return;
  const int64_t clock = minion->localTime;
  // The slot number is read as a signed byte, so 255 counts as -1 and gives a span of up to 0.19
  // s.
  if (clock >= NextCheckTime(checkTime, static_cast<int8_t>(minion->formationSlot))) CheckSlot(clock);
}
