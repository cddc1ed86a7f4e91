/*
 * Takes riders off their mounts and holds a wild mount for its catcher, using small state
 * machines. Each state setter does the new state's work at once, usually by asking the character
 * for an action whose id goes into actionId. HandleEvent recognises the end of that action by its
 * id and moves the state on, clearing the id first so that the state change has nothing to
 * interrupt. BindDismountContext has to run before Start, as the jumps read their target or gate
 * from the context.
 */
#include "game/Behaviors/Tasks/MountBehaviors.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/MinionGates.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/Core/CharacterEffectList.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Machines/Machine.h"

#include <cmath>

namespace {

// Interrupts the character's action when the behaviour holds one.
void DropHeldAction(TCharacterE* character, int32_t* actionId) {
  // The id is forgotten even with no character to interrupt, so a late end event for that action
  // no longer passes IsOwnActionEnd.
  if (*actionId != -1 && character) character->QueueInterruptAction();
  *actionId = -1;
}

bool IsOwnActionEnd(const TCBehaviorEvent& event, int32_t actionId) {
  return (event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded) &&
         actionId != -1 && event.actionId == actionId;
}

bool StopRequested(const TCBehavior& behavior) { return (behavior.flags & TCBehavior::kFlagStopRequested) != 0; }
bool Finished(const TCBehavior& behavior) { return (behavior.flags & TCBehavior::kFlagFinished) != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// The catch-mount victim.

void TCatchMountVictimBR::CreateBehavior(TERef& out) { TECreateObject<TCatchMountVictimB>(out); }

void TCatchMountVictimB::SetCatcher(TEObject* catcherCharacter, TEObject* task) {
  catcher = catcherCharacter;
  catchTask = task;
}

void TCatchMountVictimB::StartBeingMounted() {
  DropHeldAction(character, &actionId);
  if (!character) return;
  // A refused start leaves the id at -1, which makes the next Update try again while the state is
  // kHeld.
  actionId = character->StartBeingMountedAction();
  if (actionId < 0) actionId = -1;
}

void TCatchMountVictimB::SetCatchState(int32_t state) {
  if (state == catchState) return;
  // Only 0 and 2 are accepted: a call with 1, say, sets the finished flag and continues as
  // kReleased.
  if (state != kHeld && state != kReleased) {
    flags |= kFlagFinished;
    state = kReleased;
  }
  if (catchState == kHeld) DropHeldAction(character, &actionId);
  catchState = state;
  if (state == kHeld)
    StartBeingMounted();
  else
    flags |= kFlagFinished;
}

void TCatchMountVictimB::ReleaseHold() {
  flags |= kFlagFinished;
  releaseRequested = 1;
  SetCatchState(kReleased);
}

int32_t TCatchMountVictimB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  SetCatchState(kHeld);
  return 0;
}

void TCatchMountVictimB::Stop() {
  DropHeldAction(character, &actionId);
  TCBehavior::Stop();
  catchState = -1;
  // A release noted in this run must not carry over, or CanStart would refuse the next start.
  releaseRequested = 0;
  catcher.ReleaseRef();
  catchTask.ReleaseRef();
}

void TCatchMountVictimB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  // HandleEvent only clears the id when the action ends; this starts it again and keeps the mount
  // in it for as long as the hold lasts.
  if (catchState == kHeld && actionId == -1)
    StartBeingMounted();
  else if (catchState == kReleased)
    flags |= kFlagFinished;
}

int32_t TCatchMountVictimB::HandleEvent(const TCBehaviorEvent& event) {
  if (IsOwnActionEnd(event, actionId)) {
    actionId = -1;
    if (event.kind == TCBehaviorEvent::kActionSucceeded && StopRequested(*this)) ReleaseHold();
  }
  return event.kind;
}

bool TCatchMountVictimB::CanStart() {
  // A release that came before the behaviour could start is honoured here: it finishes without
  // ever holding the mount.
  if (!releaseRequested) return true;
  ReleaseHold();
  delay = kReleasedDelay;
  return false;
}

// ---------------------------------------------------------------------------
// The pre-dismount step.

bool TPreDismountB::CanStart() {
  if (character && character->mountMode == 1) {
    // A rider leaving its mount breaks off what it was saying.
    StopSpeakersSpeech(character);
    return true;
  }
  // Any mount mode other than 1 ends the behaviour as failed before Start can touch the rider.
  flags |= kFlagFinished;
  failed = 1;
  delay = kFailedStartDelay;
  return false;
}

int32_t TPreDismountB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  DropHeldAction(character, &actionId);
  if (!character) return 0;
  character->mountMode = 0;
  character->RunDismountStep();
  // Read after RunDismountStep, so the pending mark is set only when the rider still has a mount
  // once the step has run.
  if (character->riddenCharacter) character->dismountPending = 1;
  return 0;
}

void TPreDismountB::Stop() {
  TCBehavior::Stop();
  actionId = -1;
  failed = 0;
}

int32_t TPreDismountB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest)
    RequestStop(nullptr);
  else if (IsOwnActionEnd(event, actionId))
    actionId = -1;
  return event.kind;
}

// ---------------------------------------------------------------------------
// The jump off.

void TDismountBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  // The defaults 5 and 1 also stand in the member initialisers and in JumpOff's fallback for a
  // missing resource, so a change has to be made in all three places.
  stream->SerializeFloatDefault(minLandDistance, 5.0f, 30);
  stream->SerializeFloatDefault(minLandDistanceToMachines, 1.0f, 31);
}

void TDismountBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Min. Jump-Off Land Distance (>= 0.0) (m)", "The preferred minimum jump-off landing distance.",
               &minLandDistance);
  answer.Float("Min. Jump-Off Land Distance (To Machines) (>= 0.0) (m)",
               "The preferred minimum jump-off landing distance when jumping towards machines. In general this "
               "distance should be relative short so that there is a much greater chance of the minions jumping "
               "onto the stair-case leading up to the machine instead of finding nodes beneath and/or behind it.",
               &minLandDistanceToMachines);
  // The negated test also turns a NaN into 0, since NaN > 0 is false, just as it does with -2.
  if (!(minLandDistance > 0.0f)) minLandDistance = 0.0f;
  if (!(minLandDistanceToMachines > 0.0f)) minLandDistanceToMachines = 0.0f;
}

void TDismountBR::CreateBehavior(TERef& out) { TECreateObject<TDismountB>(out); }

bool TDismountB::CanStart() {
  if (character && character->riddenCharacter) return true;
  flags |= kFlagFinished;
  failed = 1;
  dismountState = kDone;
  delay = kFailedStartDelay;
  return false;
}

void TDismountB::SetDismountState(int32_t state) {
  if (state == dismountState) return;
  // -1 passes as the idle state; anything else outside 0 to 1 is turned into kDone and marks the
  // behaviour failed, so 5 ends it.
  if (state < -1 || state > kDone) {
    flags |= kFlagFinished;
    failed = 1;
    state = kDone;
  }
  if (dismountState == kJumping) DropHeldAction(character, &actionId);
  // Stored before the state's work runs, because JumpOff may itself call back with kDone when no
  // jump can start.
  dismountState = state;
  if (state == kJumping)
    JumpOff();
  else if (state == kDone)
    flags |= kFlagFinished;
}

// Steers the jump by choosing the point to jump away from. If that request is refused, a plain one
// from the rider's own position follows, without the preferred distance; a rider refused twice is
// marked done and killed.
void TDismountB::JumpOff() {
  if (!character) return;
  const auto* own = resource && resource->IsKindOf(TDismountBR::kClassId) ? static_cast<TDismountBR*>(resource) : nullptr;
  const TEVector3 here = character->GetWorldTransform().position;
  TCThreatRecord request;
  request.position = here;
  request.radius = own ? own->minLandDistance : 5.0f;
  const auto* parameters = context.As<TDismountBehaviorContext>();
  if (auto* target = parameters ? parameters->reference.As<TKZLocalEntity>() : nullptr) {
    const TEVector3 there = target->GetWorldTransform().position;
    TEVector3 toward = {there.x - here.x, there.y - here.y, there.z - here.z};
    const float length = std::sqrt(toward.x * toward.x + toward.y * toward.y + toward.z * toward.z);
    // A zero length would mean dividing by zero, so the point then stays at the rider's position.
    // Otherwise it lies 0.1 on the far side from the target: with the rider at x 0 and the target
    // at x 4, scale is 0.025 and the point is at x -0.1, so jumping away from it leads toward the
    // target.
    if (length > 0.0f) {
      // Away from a point just behind the rider: toward the target.
      const float scale = 0.1f / length;
      request.position = {here.x - toward.x * scale, here.y - toward.y * scale, here.z - toward.z * scale};
    }
    if (target->IsKindOf(TMachineOE::kClassId)) request.radius = own ? own->minLandDistanceToMachines : 1.0f;
  }
  actionId = character->JumpAwayFrom(&request, 0);
  if (actionId < 0) {
    TCThreatRecord plain;
    plain.position = here;
    actionId = character->JumpAwayFrom(&plain, 0);
  }
  if (actionId >= 0) return;
  // A rider that cannot land anywhere does not survive.
  actionId = -1;
  failed = 1;
  SetDismountState(kDone);
  character->Kill();
}

int32_t TDismountB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  DropHeldAction(character, &actionId);
  if (!character) return 0;
  // Only a rider that is both dead and an inert corpse skips the jump; one that is dead but not
  // yet inert still jumps off.
  if (!character->IsDead() || !character->IsInertCorpse())
    SetDismountState(kJumping);
  else
    SetDismountState(kDone);
  return 0;
}

void TDismountB::Stop() {
  DropHeldAction(character, &actionId);
  TCBehavior::Stop();
  dismountState = -1;
  failed = 0;
  context.ReleaseRef();
}

int32_t TDismountB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
  } else if (IsOwnActionEnd(event, actionId)) {
    actionId = -1;
    if (event.kind == TCBehaviorEvent::kActionFailed) {
      // A jump that breaks off ends like one that could not start: failed, done and the rider
      // killed.
      if (dismountState == kJumping) {
        failed = 1;
        SetDismountState(kDone);
        if (character) character->Kill();
      }
    } else if (!StopRequested(*this)) {
      SetDismountState(kDone);
    }
  }
  return event.kind;
}

void TDismountB::RequestStop(TCBehavior* next) {
  // kDone comes with the finished flag, so in effect a stop request gets through only before the
  // jump has begun.
  if (StopRequested(*this) || Finished(*this) || dismountState == kJumping) return;
  TCBehavior::RequestStop(next);
}

// ---------------------------------------------------------------------------
// The jump into a gate.

TDismountIntoGateB::~TDismountIntoGateB() { GiveBackGateCount(); }

TKZEntity* TDismountIntoGateB::Gate() const {
  const auto* parameters = context.As<TDismountBehaviorContext>();
  return parameters ? parameters->to.entity.As<TKZEntity>() : nullptr;
}

void TDismountIntoGateB::GiveBackGateCount() {
  // Stop, OnDequeued and the destructor can all come here; the flag, cleared first, lets the count
  // be released once. The context must still be bound, since Gate reads it.
  if (!holdsGateCount) return;
  holdsGateCount = 0;
  ReleaseMinionGateUser(Gate());
}

bool TDismountIntoGateB::CanStart() {
  if (character && character->riddenCharacter) return true;
  flags |= kFlagFinished;
  failed = 1;
  gateState = kDone;
  delay = kFailedStartDelay;
  return false;
}

void TDismountIntoGateB::SetGateState(int32_t state) {
  if (state == gateState) return;
  if (state < -1 || state > kDone) {
    flags |= kFlagFinished;
    failed = 1;
    state = kDone;
  }
  if (gateState == kJumping) DropHeldAction(character, &actionId);
  gateState = state;
  auto* minion = character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
  const auto fail = [&]() {
    failed = 1;
    gateState = kDone;
    flags |= kFlagFinished;
    if (character) character->Kill();
  };
  switch (state) {
    case kJumping:
      // A character that is not a minion gets -1 here and takes the failure path, which kills it.
      actionId = minion ? minion->JumpIntoGate(Gate()) : -1;
      if (actionId < 0) {
        actionId = -1;
        fail();
      }
      return;
    case kEntering: {
      TERef gate(Gate());
      if (!minion || minion->EnterTower(gate.As<TKZEntity>()) < 0) {
        fail();
        return;
      }
      // The entry takes the held count back.
      if (holdsGateCount) {
        // Cleared so that the later Stop does not release the same count a second time. After a
        // failed entry the flag is still set, and Stop gives the count back.
        holdsGateCount = 0;
        MinionGateEntered(gate.As<TKZEntity>());
      }
      SetGateState(kDone);
      return;
    }
    case kDone:
      flags |= kFlagFinished;
      return;
    default:
      return;
  }
}

int32_t TDismountIntoGateB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  DropHeldAction(character, &actionId);
  SetGateState(kJumping);
  return 0;
}

void TDismountIntoGateB::Stop() {
  // Has to come before the context is released below, or Gate would have no gate to return the
  // count to.
  GiveBackGateCount();
  TCBehavior::Stop();
  gateState = -1;
  actionId = -1;
  failed = 0;
  context.ReleaseRef();
}

void TDismountIntoGateB::OnDequeued(int32_t reason) {
  // A started jump keeps its count until it enters the gate or stops; any other way out of the
  // queue gives it back at once.
  if (reason != kDequeuedStarted) GiveBackGateCount();
}

int32_t TDismountIntoGateB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
  } else if (IsOwnActionEnd(event, actionId)) {
    actionId = -1;
    if (event.kind == TCBehaviorEvent::kActionFailed) {
      if (gateState == kJumping) {
        failed = 1;
        SetGateState(kDone);
        if (character) character->Kill();
      }
    } else if (!StopRequested(*this) && gateState == kJumping) {
      SetGateState(kEntering);
    }
  }
  return event.kind;
}

void TDismountIntoGateB::RequestStop(TCBehavior* next) {
  if (StopRequested(*this) || Finished(*this) || gateState == kJumping || gateState == kEntering) return;
  TCBehavior::RequestStop(next);
}

void BindDismountContext(TEObject* behavior, TEObject* context) {
  if (!behavior) return;
  if (behavior->IsKindOf(TDismountB::kClassId)) static_cast<TDismountB*>(behavior)->context = context;
  if (behavior->IsKindOf(TDismountIntoGateB::kClassId)) {
    auto* jump = static_cast<TDismountIntoGateB*>(behavior);
    jump->context = context;
    // The walk's gate count goes over to the jump, once.
    auto* parameters = context && context->IsKindOf(TDismountBehaviorContext::kClassId)
                           ? static_cast<TDismountBehaviorContext*>(context)
                           : nullptr;
    // Clearing the context's mark as the jump takes over keeps one count with one holder: binding
    // the same context to a second jump hands over nothing. A TDismountB takes no count, so there
    // it stays with the context.
    if (parameters && parameters->carriesGateCount) {
      parameters->carriesGateCount = 0;
      jump->holdsGateCount = 1;
    }
  }
}
