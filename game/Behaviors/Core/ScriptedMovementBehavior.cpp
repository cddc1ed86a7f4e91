/*
 * Walks a character to the target of its scripted move request, optionally on through a chain of
 * waypoints and with a closing turn, and reports the outcome as a script event. The request
 * belongs to the character, and its presence makes the behaviour applicable; it also holds working
 * state such as the retries left. Start launches the movement controller, then Update polls it and
 * advances moveState. FinishScriptedMove and FailScriptedMove both free the request, so a pointer
 * to it must not be used after either.
 */
#include "game/Behaviors/Core/ScriptedMovementBehavior.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZMoveTarget.h"

namespace {

// The controller's own retries of a scripted move: two, 0.2 s apart.
constexpr int32_t kControllerRetries = 2;
constexpr float kControllerRetryDelay = 0.2f;

TKZLocalEntity* TargetOf(const TCScriptedMoveRequest* request) {
  return request ? request->target.As<TKZLocalEntity>() : nullptr;
}

bool IsFinite(const TEVector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

void TScriptedMovementBR::CreateBehavior(TERef& out) { TECreateObject<TScriptedMovementBE>(out); }

bool TScriptedMovementBE::IsApplicable() { return character && character->scriptedMove; }

void TScriptedMovementBE::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  const TCScriptedMoveRequest* request = character ? character->scriptedMove.get() : nullptr;
  // For example, a request whose fourthParameter is 1 runs at 87 until a hit makes HandleEvent set
  // it to 0; the next update gives 37.
  priority = !request ? 0 : request->fourthParameter != 0 ? 87 : 37;
}

// Launches one walk, in the normal way or, with retry, the alternative way. On -1 moveState is
// unchanged, so the caller has to end the move or the behaviour would stay in its old state.
int32_t TScriptedMovementBE::StartScriptedMove(bool retry) {
  TCScriptedMoveRequest* request = character ? character->scriptedMove.get() : nullptr;
  TMovementController* controller = character ? character->GetMovementController() : nullptr;
  if (!request || !controller) return -1;
  TKZLocalEntity* target = TargetOf(request);
  // The character's home position is handed over as the move target to set, which is why the const
  // is cast away. This happens before the checks below, so it also happens for a launch they
  // refuse.
  if (target) SetMoveTargetEntity(target, const_cast<TMoveTarget*>(&character->GetHomePosition()));
  // These retries belong to the controller and are separate from the request's thirdParameter,
  // which Update counts down.
  controller->pathRetries.retries = kControllerRetries;
  controller->pathRetries.delay = kControllerRetryDelay;
  // The character walks with the resource's actions, at the request's
  // move kind.
  controller->search.actionSet = const_cast<TCActionSelection*>(GetActionSelection());
  controller->search.moveKind = request->movementKind;
  controller->direct.moveKind = request->movementKind;
  if (!target) return -1;
  const TEVector3 position = target->GetWorldTransform().position;
  // Keeps NaN and infinite coordinates from reaching the controller.
  if (!IsFinite(position)) return -1;
  const TKZNode node = target->GetNode();
  SetMovementDestination(node, controller, position);
  if (!retry) {
    // A node on layer -1 gets flag 2 alone, another node 2 and 4 together. The alternative way
    // uses flag 8 and is refused for layer -1.
    SetMovementFlags(controller, node.layer == -1 ? 2u : 6u, 0x70u);
    moveState = kMoving;
    return 0;
  }
  if (node.layer == -1) return -1;
  SetMovementFlags(controller, 8u, 0x70u);
  moveState = kMovingAsRetry;
  return 0;
}

int32_t TScriptedMovementBE::Start(TCharacterE* owner) {
  TCBehavior::Start(owner);
  if (!character || !character->scriptedMove) return -1;
  if (TMovementController* controller = character->GetMovementController()) InitMovementController(controller);
  moveState = kIdle;
  retryTimer = 0;
  // A set flags[2] makes the first launch use the alternative way. It is cleared after a
  // successful launch, so it serves one start only.
  if (StartScriptedMove(character->scriptedMove->flags[2] != 0) < 0) {
    FailScriptedMove();
    return -1;
  }
  if (character->scriptedMove) character->scriptedMove->flags[2] = 0;
  return 0;
}

void TScriptedMovementBE::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  flags |= kFlagFinished;
}

void TScriptedMovementBE::FinishScriptedMove() {
  // Freed before the event is raised, so a new move that a script gives the character in answer is
  // not freed with the old one. FailScriptedMove keeps the same order.
  character->FreeScriptedMove();
  character->FireScriptEvent(kEventSuccess, nullptr);
  RequestStop(nullptr);
}

void TScriptedMovementBE::FailScriptedMove() {
  DebugPrintf("%s failed to reach scripted destination, canceling...", 4, character->GetClassName());
  character->FreeScriptedMove();
  character->FireScriptEvent(kEventFailure, nullptr);
  RequestStop(nullptr);
}

void TScriptedMovementBE::ArriveAtTarget() {
  TCScriptedMoveRequest* request = character->scriptedMove.get();
  TKZLocalEntity* target = TargetOf(request);
  if (request->flags[1] && target && target->IsKindOf(TWaypointMarkerOE::kClassId)) {
    TERef reached(target);
    // Read before the waypoint event, so what a script does to the marker in that event does not
    // alter this step's choice.
    TWaypointMarkerOE* next = static_cast<TWaypointMarkerOE*>(target)->GetOpenNextWaypoint();
    character->FireScriptEvent(kEventWaypoint, reached.As<TKZEntity>());
    if (next && character->scriptedMove) {
      character->scriptedMove->target = next;
      // The new leg starts with a full set of retries, whatever the last one used up.
      character->scriptedMove->thirdParameter = kWaypointRetries;
      // A next waypoint that cannot be walked to fails the move rather than
      // leaving the character standing in its state.
      if (StartScriptedMove(false) < 0) FailScriptedMove();
      return;
    }
  }
  if (request->flags[0] && target) {
    TCStrikeTurnRequest turn;
    InitStrikeTurnRequest(&turn);
    // The turn takes the target's own facing, its Z axis, and not the direction toward it. Success
    // is reported from Update once the turn is over.
    turn.direction = QuaternionAxisZ(target->GetWorldTransform().rotation);
    turn.speedFactor = 1.0f;
    character->QueueTurnAction(turn);
    moveState = kTurning;
    return;
  }
  FinishScriptedMove();
}

void TScriptedMovementBE::Update(int64_t now, int64_t elapsed) {
  (void)now;
  if (!character) return;
  TCScriptedMoveRequest* request = character->scriptedMove.get();
  // A request removed from elsewhere ends the behaviour without a success or failure event.
  if (!request) {
    RequestStop(nullptr);
    return;
  }
  TMovementController* controller = character->GetMovementController();
  switch (moveState) {
    case kMoving:
    case kMovingAsRetry: {
      // Nothing is decided while the controller is still working; an idle stage means that it
      // arrived or gave up.
      if (!controller || controller->stage != kMoveStageIdle) return;
      if (controller->arrived) {
        ArriveAtTarget();
        return;
      }
      TKZLocalEntity* target = TargetOf(request);
      if (target) {
        const TEVector3 there = target->GetWorldTransform().position;
        const TEVector3 here = character->GetWorldTransform().position;
        const float dx = there.x - here.x, dy = there.y - here.y, dz = there.z - here.z;
        // A walk that stopped short still counts as an arrival inside this radius. With
        // firstParameter 2, an offset of 1 in x and 1 in z gives 2 < 4; exactly on the radius does
        // not count.
        if (dx * dx + dy * dy + dz * dz < request->firstParameter * request->firstParameter) {
          ArriveAtTarget();
          return;
        }
      }
      // A failed normal walk is followed at once by the alternative way, without waiting and
      // without using up a retry.
      if (moveState == kMoving) {
        if (StartScriptedMove(true) < 0) FailScriptedMove();
        return;
      }
      // With one retry left the order is normal, alternative, wait, normal, alternative, then
      // failure; n retries thus give up to n + 1 rounds.
      if (request->thirdParameter < 1) {
        FailScriptedMove();
        return;
      }
      --request->thirdParameter;
      retryTimer = request->secondParameter;
      moveState = kWaitingToRetry;
      return;
    }
    case kWaitingToRetry:
      retryTimer -= elapsed;
      // The wait leads back to the normal way, so each round tries both again.
      if (retryTimer <= 0 && StartScriptedMove(false) < 0) FailScriptedMove();
      return;
    case kTurning:
      if (!character->IsTurning()) FinishScriptedMove();
      return;
    default:
      return;
  }
}

int32_t TScriptedMovementBE::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
  } else if (event.kind == TCBehaviorEvent::kHit && character && character->scriptedMove &&
             character->scriptedMove->fourthParameter == 1) {
    // Only the value 1 is changed by a hit; a request with 2 keeps its high priority.
    character->scriptedMove->fourthParameter = 0;
  }
  return event.kind;
}

TEString TScriptedMovementBE::GetDebugStateName() {
  TEString text;
  const TCScriptedMoveRequest* request = character ? character->scriptedMove.get() : nullptr;
  if (!request) return text;
  switch (moveState) {
    case kWaitingToRetry:
      // The timer counts microseconds: 1500000 prints as 1.50 seconds.
      text.Format("Retrying in %.2f seconds", static_cast<double>(retryTimer) / 1000000.0);
      break;
    case kTurning:
      text.AppendCString("Turn to face");
      break;
    case kMoving: {
      static const char* const kModes[] = {"Active mode", "Passive mode", "Zombie mode"};
      // The range test protects the three-entry table; with another value only the retry count is
      // printed.
      if (request->fourthParameter >= 0 && request->fourthParameter <= 2) text.AppendCString(kModes[request->fourthParameter]);
      break;
    }
    default:
      break;
  }
  TEString retries;
  retries.Format(" %d retries left\n", request->thirdParameter);
  text.Append(retries);
  return text;
}
