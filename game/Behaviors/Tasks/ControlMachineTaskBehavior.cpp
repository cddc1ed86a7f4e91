/*
 * Drives a minion through boarding, crewing and leaving a machine as a state machine. Start
 * reserves the attach point and begins the walk; from there HandleEvent moves the state forward as
 * each action succeeds, and Update deals with stop requests and with a walk that never began. Two
 * handles tie the steps together: actionId names the running action, so that events of other
 * actions are ignored, and attachKey names the reserved or held point, with -1 meaning none for
 * both. The key is registered with a detach callback holding a raw pointer to this object, so the
 * callback has to be cleared before the key is forgotten or the object goes away.
 */
#include "game/Behaviors/Tasks/ControlMachineTaskBehavior.h"

#include <vector>

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Machines/Machine.h"
#include "game/Machines/Ship.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZWorld.h"

// The tracker holds this object's address as callback data; without the clearing, a later detach
// would call into freed memory.
TControlMachinePB::~TControlMachinePB() {
  if (TAttachTrackerChildE* child = GetChild(); child && attachKey != -1) child->ClearDetachCallback(attachKey);
}

// Leaves flags, release and character alone, so clearing the fields does not wipe the outcome that
// Complete recorded.
void TControlMachinePB::ClearFields() {
  state = kIdle;
  ClearMoveTarget(&target);
  actionId = -1;
  attachKey = -1;
  releaseOnEnd = 1;
}

// The callback is cleared first, while character and attachKey still identify the registration;
// ClearFields overwrites the key.
void TControlMachinePB::Reset(TCharacterE* owner) {
  if (TAttachTrackerChildE* child = GetChild(); child && attachKey != -1) child->ClearDetachCallback(attachKey);
  TPlayerTaskB::Reset(owner);
  ClearFields();
}

TMinionE* TControlMachinePB::GetMinion() const {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

TAttachTrackerChildE* TControlMachinePB::GetChild() const { return character ? GetChildTracker(character) : nullptr; }

TMachineOE* TControlMachinePB::GetMachine() const {
  TEObject* entity = target.entity.Get();
  return entity && entity->IsKindOf(TMachineOE::kClassId) ? static_cast<TMachineOE*>(entity) : nullptr;
}

// A static function, since the tracker calls it through a plain pointer; data carries the
// behaviour. A key other than the current one belongs to an earlier reservation and is ignored.
void TControlMachinePB::OnDetached(TAttachTrackerParentE*, TAttachTrackerChildE*, int32_t key,
                                   const TAttachDetachInfo*, void* data) {
  auto* self = static_cast<TControlMachinePB*>(data);
  if (!self || key != self->attachKey) return;
  // The machine let go (it went, or gave the place away): the request is
  // gone already, so the behaviour ends once without giving it back.
  self->attachKey = -1;
  if (!(self->flags & kFlagFinished)) self->End();
}

// Can be called repeatedly: the first call takes the key and sets the field to -1, so later calls
// return early. Clearing the callback before detaching keeps this voluntary release from coming
// back through OnDetached and ending the behaviour. When Detach reports that nothing was detached,
// the reservation is removed as a request instead.
void TControlMachinePB::GiveBack() {
  TAttachTrackerChildE* child = GetChild();
  const int32_t key = attachKey;
  attachKey = -1;
  if (!child || key == -1) return;
  child->ClearDetachCallback(key);
  if (!child->Detach(key)) child->RemoveRequest(key);
}

void TControlMachinePB::StopAction() {
  if (character && actionId != -1) character->QueueInterruptAction();
  actionId = -1;
}

void TControlMachinePB::SetPushState(int32_t a, int32_t b, int32_t c) {
  if (TMinionE* minion = GetMinion()) {
    minion->pushState[0] = a;
    minion->pushState[1] = b;
    minion->pushState[2] = c;
  }
}

// Sets release only while releaseOnEnd holds. Start clears releaseOnEnd for the dismount case,
// which is how the minion keeps its task there.
void TControlMachinePB::Complete(int32_t next) {
  if (releaseOnEnd) release = 1;
  flags |= kFlagFinished;
  state = next;
}

// An action still running is interrupted only if the behaviour has not finished yet. The key goes
// back before Complete records the end.
void TControlMachinePB::End() {
  if (!(flags & kFlagFinished)) StopAction();
  actionId = -1;
  GiveBack();
  Complete(kEnded);
}

// Gathers the nodes around all the boarding targets into one search, so the move can pick among
// them. Returns -1 without touching state or actionId when the machine, the world or a reachable
// candidate is missing, or the move does not start.
int32_t TControlMachinePB::Walk() {
  TMachineOE* machine = GetMachine();
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!machine || !world) return -1;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  for (const TEVector3& at : machine->boardingTargets) {
    TKZMoveTargetQuery query;
    query.point = at;
    query.outerRadius = kBoardingRadius;
    world->GetNodeManagerObject().CollectMoveTargets(query, &search.targets);
  }
  if (search.targets.GetCount() == 0) return -1;
  search.lookAt = machine->GetWorldTransform().position;
  const int32_t id = character->StartMoveAction(search);
  if (id < 0) return -1;
  actionId = id;
  return id;
}

// Aims at the reserved attach point, passing attachKey as the point index, so it needs the
// reservation to be still in place. HandleEvent also calls it again after a failed jump.
int32_t TControlMachinePB::JumpOn() {
  TMachineOE* machine = GetMachine();
  if (!machine || attachKey == -1) return -1;
  TCMoveRequest request;
  InitMoveRequest(&request);
  request.arcMode = 3;
  request.targetKind = kMoveTargetKindAttach;
  request.attachTarget.kind = 1;
  request.attachTarget.entity = machine;
  request.attachTarget.attachPointIndex = attachKey;
  request.animationKind = 1;
  request.orientationMode = 1;
  request.anticipate = 1;
  request.land = 0;
  request.jumpKind = 0;
  const int32_t id = character->StartJumpAction(request, nullptr);
  ResetMoveRequestTarget(&request.attachTarget);
  actionId = id < 0 ? -1 : id;
  return actionId;
}

// Tries the machine's own exit nodes first, then the nearest node around the minion. It returns -1
// if neither gives a place or the jump does not start, and Update then falls back to DropDown.
int32_t TControlMachinePB::JumpOff() {
  TKZWorld* world = character->GetEntityWorld();
  TMachineOE* machine = GetMachine();
  if (!world) return -1;
  TKZNode free;
  bool found = false;
  // The machine's exit nodes in an order drawn from the simulation's
  // generator, each once.
  if (machine) {
    // Works on a copy, so erasing tried nodes leaves the machine's list whole. With three exits, a
    // blocked pick of index 1 is erased and the next draw is among the remaining two. Each try
    // uses up one draw from the generator, so changing the number of tries shifts later draws.
    std::vector<TKZNode> left = machine->exitNodes;
    while (!left.empty() && !found) {
      const size_t pick = static_cast<size_t>(RandomIndex(static_cast<int32_t>(left.size())));
      if (character->CanStandAt(left[pick])) {
        free = left[pick];
        found = true;
      }
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
    }
  }
  // While the minion rides another character, the search is centred on that character instead of
  // on the minion.
  TCharacterE* from = character->riddenCharacter.As<TCharacterE>();
  if (!from) from = character;
  // Widens in steps, so a place within 2 metres wins before one at 4 or 6 is looked for; an exit
  // node found above skips the search altogether.
  for (float radius : {2.0f, 4.0f, 6.0f}) {
    if (found) break;
    TKZNodeSphereQuery query;
    query.point = from->GetWorldTransform().position;
    query.radius = radius;
    query.character = character;
    found = world->GetNodeManagerObject().SearchNearestNode(query, &free) >= 0;
  }
  if (!found) return -1;
  TCMoveRequest jump;
  InitMoveRequest(&jump);
  jump.arcMode = 2;
  jump.targetKind = kMoveTargetKindNode;
  jump.targetNode = free;
  jump.animationKind = 1;
  jump.orientationMode = 1;
  jump.jumpKind = 2;
  jump.land = 1;
  const int32_t id = character->StartJumpAction(jump, nullptr);
  actionId = id < 0 ? -1 : id;
  return actionId;
}

// The attach point is let go before the fall starts. The machine can still be found afterwards,
// because GetMachine reads target and not the key.
int32_t TControlMachinePB::DropDown() {
  GiveBack();
  TCLaunchRecord launch;
  if (TMachineOE* machine = GetMachine()) {
    // Down and away from the machine, as a plummet of mode 2 does.
    const TEVector3 here = character->GetWorldTransform().position;
    const TEVector3 there = machine->GetWorldTransform().position;
    // The horizontal offset is used as the velocity without being normalised: a minion at x 5, z 3
    // and a machine at x 2, z 3 give (3, 0, 0). Without a machine the launch record keeps its
    // initial velocity.
    launch.velocity = {here.x - there.x, 0.0f, here.z - there.z};
  }
  launch.failOnForcedSlide = 1;
  const int32_t id = character->StartPlummet(GetActionSelection(), launch);
  actionId = id < 0 ? -1 : id;
  return actionId;
}

// Kinds 1 to 4 depend on the machine: kind 2 is oarsman side 0 on a ship, a ballista loader on a
// ballista and a catapult loader elsewhere. Kinds 5 to 7 mean the ballista and 8 and 9 the
// catapult on whatever machine; anything outside 1 to 9 gives none. The ship test has to come
// first, or its kinds would fall through to the loaders.
TControlMachinePB::CrewAction TControlMachinePB::CrewActionFor(int32_t pointKind, bool ship, bool ballista) {
  if (ship && pointKind >= 1 && pointKind <= 4) {
    if (pointKind == 1) return kCrewOarsmanSide1;
    if (pointKind == 2) return kCrewOarsmanSide0;
    return pointKind == 3 ? kCrewDrummer : kCrewLookout;
  }
  if ((pointKind >= 5 && pointKind <= 7) || (ballista && pointKind >= 1 && pointKind <= 4)) return kCrewBallista;
  if (pointKind >= 1 && pointKind <= 9) return kCrewCatapult;
  return kCrewNone;
}

// Reads the kind from the point actually held, so it needs a live key. A failure only leaves
// actionId at -1: the caller has already set kManning, and the minion stays on its point until it
// is stopped or detached.
int32_t TControlMachinePB::StartCrewAction() {
  TMachineOE* machine = GetMachine();
  TAttachTrackerChildE* child = GetChild();
  TATRAttachPointProp* prop = child && attachKey != -1 ? child->GetAttachPointProp(attachKey) : nullptr;
  if (!machine || !prop) return actionId = -1;
  const int32_t kind = prop->shipSubType;
  int32_t id = -1;
  switch (CrewActionFor(kind, machine->IsKindOf(TShipOE::kClassId), machine->IsKindOf(TBallistaOE::kClassId))) {
    case kCrewOarsmanSide0: id = character->StartShipOarsman(machine, 0); break;
    case kCrewOarsmanSide1: id = character->StartShipOarsman(machine, 1); break;
    case kCrewDrummer: id = character->StartShipDrummer(machine); break;
    case kCrewLookout: id = character->StartShipCrowsnest(machine); break;
    case kCrewBallista: id = character->StartMinionBallista(machine, kind); break;
    case kCrewCatapult: id = character->StartMinionCatapult(machine, kind); break;
    default: break;
  }
  actionId = id < 0 ? -1 : id;
  return actionId;
}

int32_t TControlMachinePB::Start(TCharacterE* owner) {
  const int32_t result = TPlayerTaskB::Start(owner);
  if (result < 0) return result;
  release = 0;
  // Finishes with release still 0 and returns -1, which tells this case apart from a failed
  // reservation, where release is set to 1.
  if (character->riddenCharacter && character->mountMode == 0) {
    // Off the mount first; the forced behaviour is tried again after it.
    releaseOnEnd = 0;
    TDismountBehaviorContext towards;
    towards.kind = 1;
    towards.to.entity = target.entity.Get();
    character->Dismount(0.0f, &towards);
    character->QueueInterruptAction();
    actionId = -1;
    GiveBack();
    flags |= kFlagFinished;
    state = kEnded;
    return -1;
  }
  TAttachTrackerChildE* child = GetChild();
  TMachineOE* machine = GetMachine();
  // The point is reserved before the walk, so the minion does not set out for a machine with no
  // place for it. On failure no callback has been registered and there is nothing to give back.
  attachKey = child && machine ? child->RequestAttach(kColour, 0, machine, nullptr, nullptr, nullptr) : -1;
  if (attachKey == -1) {
    release = 1;
    return -1;
  }
  child->SetDetachCallback(attachKey, &TControlMachinePB::OnDetached, this);
  // Earlier movement is interrupted before Walk starts its own action and stores the new id.
  if (!character->IsMovementIdle()) {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
  // A boarding area that cannot be reached ends the behaviour at the next
  // update, as a walk that ends without arriving does.
  Walk();
  state = kWalking;
  // Taken off here for the length of the behaviour; Stop sets the bit again.
  character->stateFlags &= ~TCharacterE::kStateInPlay;
  SetPushState(1, -1, 0);
  return 0;
}

void TControlMachinePB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character) return;
  // Holds a reference to this object, so that it outlives whatever the calls below set off.
  TERef keep(this);
  TMinionE* minion = GetMinion();
  const int32_t current = minion ? minion->GetPlayerTaskId() : -1;
  // A task id of -1, or a minion that now has another task, counts as a request to stop.
  if (taskId == -1 || current != taskId) NoteStopRequest();
  if (flags & kFlagFinished) return;
  // A minion on the machine has to get off first, so the behaviour goes on in kLeaving until the
  // jump or fall reports back. If neither started, no event will come, and it is completed at
  // once; DropDown has already given the key back.
  if ((flags & kFlagStopRequested) && state == kManning) {
    StopAction();
    if (JumpOff() < 0) DropDown();
    state = kLeaving;
    if (actionId == -1) Complete(kLeft);
    return;
  }
  // Before boarding is done there is nothing to climb off, so the action is interrupted and the
  // point freed. A stop during kLeaving is not handled here, which lets the jump finish.
  if ((flags & kFlagStopRequested) && (state == kWalking || state == kJumpingOn)) {
    End();
    return;
  }
  if (state == kLeft) {
    GiveBack();
    Complete(kLeft);
    return;
  }
  if (state == kWalking && actionId == -1) End();
}

int32_t TControlMachinePB::HandleEvent(const TCBehaviorEvent& event) {
  TERef keep(this);
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    NoteStopRequest();
    if (!(flags & kFlagFinished)) End();
    return event.kind;
  }
  if (actionId == -1 || event.actionId != actionId || (flags & kFlagFinished)) return event.kind;
  // Cleared before the branches: JumpOn and StartCrewAction store a new id, and End must not
  // interrupt an action that is already over.
  actionId = -1;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    if (state == kWalking) {
      End();
    } else if (state == kJumpingOn) {
      // A failed jump is started again at once, and the behaviour ends only when no new jump can
      // start.
      if (JumpOn() < 0) End();
    } else if (state == kLeaving) {
      End();
    }
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    if (state == kWalking) {
      state = kJumpingOn;
      if (JumpOn() < 0) End();
    } else if (state == kJumpingOn) {
      state = kManning;
      StartCrewAction();
    } else if (state == kLeaving) {
      // The key is kept during the jump off and returned only on landing; after DropDown it is
      // already -1 and this does nothing.
      GiveBack();
      Complete(kLeft);
    }
  }
  return event.kind;
}

// GiveBack needs character to reach the tracker, so it runs before the base stop and before the
// fields are cleared.
void TControlMachinePB::Stop() {
  if (character && !character->IsMovementIdle()) {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
  GiveBack();
  SetPushState(1, -1, 0);
  if (character) character->stateFlags |= TCharacterE::kStateInPlay;
  TPlayerTaskB::Stop();
  TCharacterE* owner = character;
  ClearFields();
  character = owner;
}

void RegisterControlMachineBehaviorClasses() { RegisterObjectClass<TControlMachinePB>(); }
