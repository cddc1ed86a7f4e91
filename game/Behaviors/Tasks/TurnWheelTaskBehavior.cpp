/*
 * Takes a minion from reserving a wheel point to giving it back. Start requests a point on the
 * axle, looks up the turn action and begins a walk; after that HandleEvent reports how the current
 * action ended, while Update watches the axle and picks up walks that have no action. An arrival
 * leads through TakePoint to waiting or turning, and these two alternate as the axle stops and
 * starts. attachKey is the point held and actionId the action whose end counts, with -1 for none.
 * Conclude and the detach callback both set the finished flag, after which action ends are
 * ignored.
 */
#include "game/Behaviors/Tasks/TurnWheelTaskBehavior.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Machines/WorkObjects.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAttachPoint.h"

// The callback was registered with a bare pointer to this object, so it has to go before the
// object does.
TTurnWheelPB::~TTurnWheelPB() {
  if (TAttachTrackerChildE* child = GetChild(); child && attachKey != -1) child->ClearDetachCallback(attachKey);
}

void TTurnWheelPB::ClearFields() {
  state = kIdle;
  retries = 0;
  ClearMoveTarget(&target);
  actionId = -1;
  attached = 0;
  attachKey = -1;
  turnAction = nullptr;
  attachOffset = 0.0f;
  detached = 0;
}

void TTurnWheelPB::Reset(TCharacterE* owner) {
  // The tracker is found through character, so the callback is cleared before the base is handed
  // the new owner and before ClearFields forgets the key.
  if (TAttachTrackerChildE* child = GetChild(); child && attachKey != -1) child->ClearDetachCallback(attachKey);
  TPlayerTaskB::Reset(owner);
  ClearFields();
}

TMinionE* TTurnWheelPB::GetMinion() const {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

TAttachTrackerChildE* TTurnWheelPB::GetChild() const { return character ? GetChildTracker(character) : nullptr; }

TWheelAxleOE* TTurnWheelPB::GetAxle() const {
  TEObject* entity = target.entity.Get();
  return entity && entity->IsKindOf(TWheelAxleOE::kClassId) ? static_cast<TWheelAxleOE*>(entity) : nullptr;
}

bool TTurnWheelPB::IsCompleted() const {
  TWheelAxleOE* axle = GetAxle();
  return axle && axle->IsTurnCompleted();
}

bool TTurnWheelPB::IsNear() {
  TAttachTrackerChildE* child = GetChild();
  TAttachPoint* point = child && attachKey != -1 ? child->GetAttachPoint(attachKey) : nullptr;
  if (!point || !character) return false;
  const TEVector3 at = {point->position.x + point->direction.x * attachOffset,
                        point->position.y + point->direction.y * attachOffset,
                        point->position.z + point->direction.z * attachOffset};
  const TEVector3 here = character->GetWorldTransform().position;
  const float dx = here.x - at.x, dy = here.y - at.y, dz = here.z - at.z;
  return dx * dx + dy * dy + dz * dz <= kNearSquared;
}

void TTurnWheelPB::OnDetached(TAttachTrackerParentE*, TAttachTrackerChildE*, int32_t key, const TAttachDetachInfo*,
                              void* data) {
  auto* self = static_cast<TTurnWheelPB*>(data);
  if (!self || key != self->attachKey) return;
  // The axle let go: the request is gone already.
  self->attachKey = -1;
  self->attached = 0;
  self->detached = 1;
  if (!(self->flags & kFlagFinished)) self->StopAction();
  // With the flag set a later Conclude returns at once, so the state stays kTurnedOrDetached;
  // detached makes Stop set release.
  self->flags |= kFlagFinished;
  self->state = kTurnedOrDetached;
}

void TTurnWheelPB::GiveBack() {
  TAttachTrackerChildE* child = GetChild();
  // The key is copied and the fields cleared before the tracker is called, so a repeated or nested
  // call finds -1 and returns. The callback is cleared first as well: this detach is our own and
  // must not count as the axle letting go.
  const int32_t key = attachKey;
  attachKey = -1;
  attached = 0;
  if (!child || key == -1) return;
  child->ClearDetachCallback(key);
  // When Detach reports false the key is withdrawn as a request instead, which covers giving up
  // during the walk.
  if (!child->Detach(key)) child->RemoveRequest(key);
}

// Forgetting the id makes HandleEvent drop the interrupted action's end, which would otherwise
// read as a failed walk.
void TTurnWheelPB::StopAction() {
  if (character && actionId != -1) character->QueueInterruptAction();
  actionId = -1;
}

void TTurnWheelPB::Walk() {
  // Set before anything can fail: walking without an action is the pair Update looks for, so the
  // early returns below are also handled as a walk that ended early.
  actionId = -1;
  state = kWalking;
  TAttachTrackerChildE* child = GetChild();
  TAttachPoint* point = child && attachKey != -1 ? child->GetAttachPoint(attachKey) : nullptr;
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!point || !world) return;
  const TEVector3 at = {point->position.x + point->direction.x * attachOffset,
                        point->position.y + point->direction.y * attachOffset,
                        point->position.z + point->direction.z * attachOffset};
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  TKZMoveTargetQuery query;
  query.point = at;
  query.outerRadius = kWalkRadius;
  if (world->GetNodeManagerObject().CollectMoveTargets(query, &search.targets) < 0) return;
  search.lookAt = at;
  const int32_t id = character->StartMoveAction(search);
  // A walk that cannot start counts as one that ended early (next update).
  if (id >= 0) actionId = id;
}

bool TTurnWheelPB::StepForward() {
  if (IsNear()) {
    state = kNear;
    return true;
  }
  Walk();
  return false;
}

// A negative result leaves the state as it was, with the previous action already stopped; both
// callers then conclude.
int32_t TTurnWheelPB::StartTurn() {
  StopAction();
  TCLocation location;
  location.entity = target.entity.Get();
  const int32_t id = character->StartTurnWheel(location, attachKey, turnAction);
  if (id < 0) return -1;
  actionId = id;
  state = kTurning;
  return 0;
}

void TTurnWheelPB::TakePoint() {
  TAttachTrackerChildE* child = GetChild();
  if (!child || !child->AttachRequest(attachKey, false)) {
    Conclude();
    return;
  }
  attached = 1;
  TWheelAxleOE* axle = GetAxle();
  if (!axle || !axle->turning) {
    // The idle animation's id is not kept. With actionId at -1 its end passes HandleEvent
    // unnoticed, and Update starts the turn once the axle moves.
    character->PlayAnimationAction(kIdleKind, GetActionSelection());
    state = kWaiting;
    return;
  }
  if (StartTurn() < 0) Conclude();
}

// Runs when the walk or the turn succeeded. If the walk ended near enough, StepForward sets kNear
// and control falls into the next block, which takes the point within the same call.
void TTurnWheelPB::Arrived() {
  actionId = -1;
  if (IsCompleted() || (flags & kFlagStopRequested)) {
    Conclude();
    return;
  }
  if (state == kWalking) {
    retries = kRetriesAfterArrival;
    if (!StepForward()) return;
  }
  if (state == kNear) {
    if (IsNear()) {
      TakePoint();
      return;
    }
    if (--retries > 0)
      Walk();
    else
      Conclude();
    return;
  }
  if (state == kTurning) {
    // The turn action ended by itself, so there is nothing to interrupt. Conclude is bypassed
    // because it would leave kEnded instead of kTurnedOrDetached.
    GiveBack();
    flags |= kFlagFinished;
    state = kTurnedOrDetached;
  }
}

// A failed turn action comes here too and falls through to the last Conclude. A walk that broke
// off within reach still takes the point.
void TTurnWheelPB::WalkEndedEarly() {
  actionId = -1;
  if (IsCompleted() || (flags & kFlagStopRequested)) {
    Conclude();
    return;
  }
  if (state == kWalking) {
    retries = kRetriesAfterEarlyEnd;
    state = kNear;
    if (StepForward()) TakePoint();
    return;
  }
  if (state == kNear && --retries > 0) {
    if (StepForward()) TakePoint();
    return;
  }
  Conclude();
}

void TTurnWheelPB::Conclude() {
  if (flags & kFlagFinished) return;
  if (state == kWalking && character && !character->IsMovementIdle()) {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
    actionId = -1;
  } else {
    StopAction();
  }
  GiveBack();
  flags |= kFlagFinished;
  state = kEnded;
}

int32_t TTurnWheelPB::Start(TCharacterE* owner) {
  const int32_t result = TPlayerTaskB::Start(owner);
  if (result < 0) return result;
  TAttachTrackerChildE* child = GetChild();
  TWheelAxleOE* axle = GetAxle();
  attachKey = child && axle ? child->RequestAttach(kColour, 0, axle, nullptr, nullptr, nullptr) : -1;
  if (attachKey == -1) {
    release = 1;
    return -1;
  }
  const TCharacterR* own = character->GetCharacterResource();
  turnAction = own ? static_cast<TCActionR*>(own->FindTurnWheelAction()) : nullptr;
  if (!turnAction) {
    // The point is already reserved here, so it goes back before the start fails.
    GiveBack();
    release = 1;
    return -1;
  }
  attachOffset = 0.0f;
  uintptr_t word = 0;
  if (GetObjectProperty(turnAction, "Attach Offset", &word)) {
    const float read = FloatFromPropertyWord(word);
    // A missing, infinite or NaN offset becomes 0 and the walk aims at the point itself; a NaN
    // would make the comparison in IsNear false wherever the minion stands.
    attachOffset = std::isfinite(read) ? read : 0.0f;
  }
  if (!character->IsMovementIdle()) {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
  Walk();
  child->SetDetachCallback(attachKey, &TTurnWheelPB::OnDetached, this);
  return result;
}

void TTurnWheelPB::RequestStop(TCBehavior* next) {
  (void)next;
  Conclude();
  if (!(flags & kFlagStopRequested)) NoteStopRequest();
}

void TTurnWheelPB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character) return;
  TMinionE* minion = GetMinion();
  // A character that is not a minion yields -1, which cannot match a valid taskId, so the
  // behaviour ends just as it does when the minion's task changes.
  const int32_t current = minion ? minion->GetPlayerTaskId() : -1;
  if (taskId == -1 || current != taskId) RequestStop(nullptr);
  if (flags & kFlagStopRequested) {
    Conclude();
    return;
  }
  if (flags & kFlagFinished) return;
  TWheelAxleOE* axle = GetAxle();
  switch (state) {
    case kWalking:
      if (IsCompleted())
        Conclude();
      else if (actionId == -1)
        WalkEndedEarly();
      break;
    case kNear:
      if (IsCompleted()) Conclude();
      break;
    case kWaiting:
      if (!axle || !axle->turning) break;
      if (StartTurn() < 0) Conclude();
      break;
    case kTurning:
      // An axle that stops before its turns are complete sends the minion back to waiting. Once
      // they are complete the action is left running, and its end finishes the task in Arrived.
      if (!axle || axle->turning || axle->IsTurnCompleted()) break;
      character->PlayAnimationAction(kIdleKind, GetActionSelection());
      actionId = -1;
      state = kWaiting;
      break;
    default:
      break;
  }
}

int32_t TTurnWheelPB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Ends of earlier actions carry another id and are dropped here; a stop request is taken above
  // because it needs no matching action.
  if (actionId == -1 || event.actionId != actionId || (flags & kFlagFinished)) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionSucceeded)
    Arrived();
  else if (event.kind == TCBehaviorEvent::kActionFailed)
    WalkEndedEarly();
  return event.kind;
}

void TTurnWheelPB::Stop() {
  GiveBack();
  if (TMinionE* minion = GetMinion()) {
    minion->pushState[0] = 1;
    minion->pushState[1] = -1;
    minion->pushState[2] = 0;
  }
  // Has to be read before ClearFields resets it.
  if (detached) release = 1;
  TPlayerTaskB::Stop();
  TCharacterE* owner = character;
  ClearFields();
  character = owner;
}

void RegisterTurnWheelBehaviorClasses() { RegisterObjectClass<TTurnWheelPB>(); }
