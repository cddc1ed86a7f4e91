/*
 * Keeps a rider's mount parked for a set time by running the park action phase by phase.
 * SetParking comes first, with the rider and the time, and raises the mount's parked count; Start
 * then links the mount to its rider and begins the first phase. ParkActionEnded moves on as each
 * action ends, while Update counts the time down. The count and the rider's link are given back on
 * Stop, on leaving the queue unstarted and on destruction.
 */
#include "game/Behaviors/Tasks/ParkedMountBehavior.h"

#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/CharacterStarters.h"

namespace {

// How each phase of the park action runs: parking and unparking for the
// resource's length, the parked loop until it is ended.
constexpr int32_t kPhaseDurationMode[3] = {0, 1, 0};

}  // namespace

void TParkedMountBR::CreateBehavior(TERef& out) { TECreateObject<TParkedMountB>(out); }

TParkedMountB::~TParkedMountB() {
  // The manager of a mount that is itself going unbinds its behaviours
  // first, so character is then null.
  if (!character) return;
  GiveBackParkedLock();
  ForgetOwnersMount();
}

void TParkedMountB::DropAction() {
  if (actionId != -1 && character) character->QueueInterruptAction();
  actionId = -1;
}

void TParkedMountB::GiveBackParkedLock() {
  // The flag stands for one raise of the count, so repeated calls lower it once.
  if (!parkedLock) return;
  parkedLock = 0;
  if (character) character->LowerParkedCount();
}

void TParkedMountB::ForgetOwnersMount() {
  auto* rider = owner.As<TCharacterE>();
  // A rider that has since been linked to another mount keeps that link.
  if (rider && rider->parkedMount.Get() == character) rider->parkedMount.ReleaseRef();
}

int32_t TParkedMountB::SetParking(TCharacterE* rider, int64_t time) {
  // A negative time is refused because Update takes a value below 0 as already run out.
  if (!rider || time < 0) return -1;
  DropAction();
  parkState = -1;
  failed = 0;
  unparkRequested = 0;
  owner = rider;
  parkTime = time;
  if (!parkedLock && character) {
    character->RaiseParkedCount();
    parkedLock = 1;
  }
  return 0;
}

void TParkedMountB::RequestUnpark() {
  if (parkState != kStartParking && parkState != kParked) return;
  SetParkState(kUnparking);
}

void TParkedMountB::End() {
  flags |= kFlagFinished;
  if (parkState >= kStartParking && parkState <= kUnparking) DropAction();
  parkState = kEnded;
}

void TParkedMountB::Abort() {
  flags |= kFlagFinished;
  failed = 1;
  End();
  if (character) character->Kill();
}

void TParkedMountB::SetParkState(int32_t state) {
  if (state == parkState) return;
  if (parkState >= kStartParking && parkState <= kUnparking) DropAction();
  if (state < kStartParking || state > kEnded) {
    flags |= kFlagFinished;
    failed = 1;
    End();
    return;
  }
  parkState = state;
  if (state <= kUnparking) {
    TCPhaseRequest phase;
    phase.phase = state;
    // The range check above and the kUnparking limit keep this index inside the three-entry table.
    phase.durationMode = kPhaseDurationMode[state];
    const int32_t started =
        character ? character->StartParkMount(MakeActionRequest(kActionRequestPhase, phase), GetActionSelection()) : -1;
    if (started < 0) {
      Abort();
      return;
    }
    actionId = started;
    return;
  }
  // If the time has run out, the behaviour ends as soon as the mount has unparked; after
  // RequestUnpark alone it stays in kUnparked until a stop is requested.
  if (state == kEnded || unparkRequested) End();
}

int32_t TParkedMountB::Start(TCharacterE* mount) {
  const int32_t started = TCBehavior::Start(mount);
  if (started < 0) {
    GiveBackParkedLock();
    return started;
  }
  if (!character) return 0;
  if (auto* rider = owner.As<TCharacterE>()) rider->parkedMount = character;
  if (!character->IsMovementIdle()) character->ResetMovementToIdle();
  // Queued before the park action is started, so that it is aimed at what the mount was doing
  // until then.
  character->QueueInterruptAction();
  SetParkState(kStartParking);
  return 0;
}

void TParkedMountB::Stop() {
  DropAction();
  // Needs owner, which is released further down.
  ForgetOwnersMount();
  GiveBackParkedLock();
  if (character && character->behaviorManager.forced.GetCount() != 0) character->behaviorManager.ClearForced();
  TCBehavior::Stop();
  parkState = -1;
  failed = 0;
  owner.ReleaseRef();
  parkTime = 0;
  unparkRequested = 0;
}

void TParkedMountB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  if (parkTime >= 0) {
    parkTime -= elapsed;
    // From 5000, two updates of 3000 leave 2000 and then -1000, and the second starts the
    // unparking. Exactly 0 has not run out yet, and once the time is negative this block is not
    // entered again.
    if (parkTime < 0) {
      if (parkState == kStartParking || parkState == kParked) SetParkState(kUnparking);
      // Tested again because a refused unpark action aborts and leaves kEnded.
      if (parkState >= kStartParking && parkState <= kUnparked) unparkRequested = 1;
    }
  }
  if (parkState == kEnded) End();
}

void TParkedMountB::ParkActionEnded(bool completed) {
  // Cleared first, so SetParkState does not interrupt an action that has already ended.
  actionId = -1;
  if (completed && (flags & kFlagStopRequested)) {
    flags |= kFlagFinished;
    failed = 1;
    End();
    return;
  }
  switch (parkState) {
    case kStartParking:
      // A failed start of parking aborts; a done one parks.
      if (completed)
        SetParkState(kParked);
      else
        Abort();
      return;
    case kParked:
      // The parked and unparking phases move on whether their action succeeded or failed; only a
      // failed start of parking kills the mount.
      SetParkState(kUnparking);
      return;
    case kUnparking:
      SetParkState(kUnparked);
      return;
    case kUnparked:
    case kEnded:
      return;
    default:
      failed = 1;
      End();
  }
}

int32_t TParkedMountB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
  } else if (actionId != -1 && event.actionId == actionId) {
    if (event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded)
      ParkActionEnded(event.kind == TCBehaviorEvent::kActionSucceeded);
  }
  return event.kind;
}

void TParkedMountB::OnDequeued(int32_t reason) {
  if (reason == kDequeuedStarted) return;
  ForgetOwnersMount();
  GiveBackParkedLock();
}

void TParkedMountB::RequestStop(TCBehavior* next) {
  if ((flags & kFlagStopRequested) || (flags & kFlagFinished)) return;
  // A stop asked for while the mount is parking, parked or unparking is dropped, not remembered,
  // so it has to be asked for again once the mount has unparked.
  if (parkState == kUnparked) {
    End();
    TCBehavior::RequestStop(next);
  } else if (parkState == kEnded) {
    TCBehavior::RequestStop(next);
  }
}

int32_t SetParkedMount(TEObject* behavior, TCharacterE* rider, int64_t time) {
  auto* parked = behavior && behavior->IsKindOf(TParkedMountB::kClassId) ? static_cast<TParkedMountB*>(behavior) : nullptr;
  return parked ? parked->SetParking(rider, time) : -1;
}

void RequestParkedMountUnpark(TEObject* behavior) {
  if (behavior && behavior->IsKindOf(TParkedMountB::kClassId)) static_cast<TParkedMountB*>(behavior)->RequestUnpark();
}
