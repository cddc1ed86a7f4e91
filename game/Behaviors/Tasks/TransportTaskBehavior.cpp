/*
 * Lets a minion take an attach point of a transportable, walk to it, hold on and carry. Start
 * requests the point and begins the walk; from then on Update watches deadlines, water and the
 * transportable's movement, while HandleEvent reacts to the end of the action named by actionId.
 * Walking leads to approaching, then to holding, which alternates with carrying as the
 * transportable is lifted or set down. Nearly all endings pass through Conclude, which may first
 * jump the minion clear. attachKey stands for the claim on the point, and GiveBack is the way to
 * drop it.
 */
#include "game/Behaviors/Tasks/TransportTaskBehavior.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "game/Behaviors/Core/DeadBehavior.h"
#include "game/Behaviors/Tasks/PushTaskBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Objects/Transportables.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAttachPoint.h"

namespace {

float TransportHorizontalSquared(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

float TransportSquared(const TEVector3& a, const TEVector3& b) {
  const float dy = a.y - b.y;
  return TransportHorizontalSquared(a, b) + dy * dy;
}

}  // namespace

TTransportPB::~TTransportPB() {
  // The callback was registered with this object as its data, so a later detach would otherwise
  // call into freed memory.
  if (TAttachTrackerChildE* child = GetChild(); child && attachKey != -1) child->ClearDetachCallback(attachKey);
}

void TTransportPB::ClearFields() {
  state = kIdle;
  ClearMoveTarget(&target);
  actionId = -1;
  deadline = 0;
  attachKey = -1;
  failed = 0;
  drownDeadline = -1;
  detached = 0;
  // Infinity marks that no sample has been taken; Walk and PointMovedSinceSample test for it with
  // isfinite.
  sampledPosition = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  moved = 0;
  replanTime = 0;
  transportAction = nullptr;
  attachOffset = 0.0f;
  rewalkRequested = 0;
  liftAnimationRunning = 0;
  rememberedIndex = -1;
}

void TTransportPB::Reset(TCharacterE* owner) {
  // Must come before the base Reset and ClearFields, while the old character and key can still be
  // used to find the callback.
  if (TAttachTrackerChildE* child = GetChild(); child && attachKey != -1) child->ClearDetachCallback(attachKey);
  TPlayerTaskB::Reset(owner);
  ClearFields();
}

TMinionE* TTransportPB::GetMinion() const {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

TAttachTrackerChildE* TTransportPB::GetChild() const { return character ? GetChildTracker(character) : nullptr; }

TTransportableOE* TTransportPB::GetTransportable() const {
  TEObject* entity = target.entity.Get();
  return entity && entity->IsKindOf(TTransportableOE::kClassId) ? static_cast<TTransportableOE*>(entity) : nullptr;
}

// True only while the held key still has a request, that request belongs to the target, and the
// target is a transportable. Attach and Update use the tracker and the transportable without null
// checks once this has passed.
bool TTransportPB::IsRequestValid() const {
  TAttachTrackerChildE* child = GetChild();
  TATCELockInfo* request = child && attachKey != -1 ? child->FindRequest(attachKey) : nullptr;
  return request && request->parent.Get() == target.entity.Get() && GetTransportable();
}

bool TTransportPB::GetAttachPosition(TEVector3* out) {
  TAttachTrackerChildE* child = GetChild();
  TAttachPoint* point = child && attachKey != -1 ? child->GetAttachPoint(attachKey) : nullptr;
  if (!point || !out) return false;
  *out = {point->position.x + point->direction.x * attachOffset, point->position.y + point->direction.y * attachOffset,
          point->position.z + point->direction.z * attachOffset};
  return true;
}

bool TTransportPB::IsNearAttachPosition() {
  TEVector3 at;
  if (!character || !GetAttachPosition(&at)) return false;
  return TransportHorizontalSquared(character->GetWorldTransform().position, at) <= kNearSquared;
}

void TTransportPB::SetPushState(int32_t a, int32_t b, int32_t c) {
  if (TMinionE* minion = GetMinion()) {
    minion->pushState[0] = a;
    minion->pushState[1] = b;
    minion->pushState[2] = c;
  }
}

int32_t TTransportPB::RequestPoint(const int32_t* preferred) {
  TAttachTrackerChildE* child = GetChild();
  TTransportableOE* transportable = GetTransportable();
  if (!child || !transportable) return -1;
  const int32_t key = child->RequestAttach(kColour, 0, transportable, nullptr, nullptr, preferred);
  if (key != -1) child->SetDetachCallback(key, &TTransportPB::OnDetached, this);
  return key;
}

void TTransportPB::OnDetached(TAttachTrackerParentE*, TAttachTrackerChildE*, int32_t key, const TAttachDetachInfo*,
                              void* data) {
  auto* self = static_cast<TTransportPB*>(data);
  // A key that is no longer the current one is ignored, so a late call for a point already given
  // back changes nothing. Otherwise the request becomes invalid, which Update notices, and
  // detached makes Stop set release rather than remember a point.
  if (!self || key != self->attachKey) return;
  self->attachKey = -1;
  self->detached = 1;
}

void TTransportPB::GiveBack() {
  TAttachTrackerChildE* child = GetChild();
  const int32_t key = attachKey;
  // Forgotten before the tracker is called, so OnDetached would ignore this key, and a second
  // GiveBack does nothing. If Detach refuses the key, the request is removed instead.
  attachKey = -1;
  if (!child || key == -1) return;
  child->ClearDetachCallback(key);
  if (!child->Detach(key)) child->RemoveRequest(key);
}

void TTransportPB::StopAction() {
  if (character && actionId != -1) character->QueueInterruptAction();
  // With no id held, HandleEvent ignores whatever event the interrupted action still sends.
  actionId = -1;
  liftAnimationRunning = 0;
}

void TTransportPB::Sample() {
  TEVector3 at;
  if (!GetAttachPosition(&at)) return;
  // Aims a quarter of a second ahead of a moving transportable: a velocity of 4 along x shifts the
  // sample by 1. Height is not predicted.
  if (TTransportableOE* transportable = GetTransportable(); transportable && transportable->IsMoving()) {
    at.x += 0.25f * transportable->velocity.x;
    at.z += 0.25f * transportable->velocity.z;
  }
  sampledPosition = at;
  moved = 0;
}

bool TTransportPB::PointMovedSinceSample() {
  TEVector3 at;
  if (!GetAttachPosition(&at) || !std::isfinite(sampledPosition.x)) return false;
  // Compares the point's real position with the sample, which may include the lead. For a moving
  // transportable the distance therefore starts at the lead and shrinks as the point catches up.
  return TransportSquared(at, sampledPosition) > kMovedSquared;
}

// Starts a walk to the nodes around a fresh sample of the attach position. The action id is stored
// and the re-walk request cleared only on success; on -1 the old action is usually already
// stopped, and the caller decides how to end.
int32_t TTransportPB::Walk() {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!world || attachKey == -1) return -1;
  if (!character->IsMovementIdle()) character->ResetMovementToIdle();
  StopAction();
  replanTime = GetCurrentTime() + kReplanTime;
  Sample();
  if (!std::isfinite(sampledPosition.x)) return -1;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  TKZMoveTargetQuery query;
  query.point = sampledPosition;
  query.outerRadius = kWalkRadius;
  if (world->GetNodeManagerObject().CollectMoveTargets(query, &search.targets) < 0 || search.targets.GetCount() == 0)
    return -1;
  search.lookAt = sampledPosition;
  const int32_t id = character->StartMoveAction(search);
  if (id < 0) return -1;
  actionId = id;
  rewalkRequested = 0;
  return 0;
}

void TTransportPB::StartLift() {
  if (!character->IsMovementIdle()) character->ResetMovementToIdle();
  StopAction();
  const int32_t id = character->PlayAnimationAction(kLiftKind, GetActionSelection());
  liftAnimationRunning = id >= 0 ? 1 : 0;
  if (id >= 0) actionId = id;
}

int32_t TTransportPB::StartCarry() {
  StopAction();
  if (!transportAction) return -1;
  TCLocation location;
  location.entity = target.entity.Get();
  const int32_t id = character->StartTargetedAction(transportAction, location, attachKey);
  if (id < 0) return -1;
  actionId = id;
  // Changes only once the action runs, so after a failure the callers conclude from the state they
  // were in.
  state = kCarrying;
  return 0;
}

void TTransportPB::Attach(bool checkMovement) {
  if (!IsRequestValid()) {
    Conclude(kOutcomeFailed, true);
    return;
  }
  state = kHolding;
  replanTime = 0;
  if (checkMovement && PointMovedSinceSample() &&
      TransportHorizontalSquared(character->GetWorldTransform().position, sampledPosition) > kNearSquared) {
    rewalkRequested = 1;
    return;
  }
  TAttachTrackerChildE* child = GetChild();
  if (child->state == 2) {
    EndWithoutSuccess();
    return;
  }
  child->AttachRequest(attachKey, false);
  TTransportableOE* transportable = GetTransportable();
  // At rest and not yet carried, the transportable needs lifting first; if it is already moving or
  // carried, the minion joins the carry at once.
  if (!transportable->IsMoving() && transportable->IsNotCarried()) {
    StopAction();
    SetPushState(0, -1, 0);
    StartLift();
    return;
  }
  if (StartCarry() < 0) Conclude(kOutcomeFailed, true);
}

void TTransportPB::EndWithoutSuccess() {
  if (!(flags & kFlagFinished)) StopAction();
  GiveBack();
  failed = 1;
  flags |= kFlagFinished;
  state = kFailed;
}

void TTransportPB::End() {
  GiveBack();
  flags |= kFlagFinished;
  state = kEnded;
}

void TTransportPB::JumpClear() {
  state = kJumpingClear;
  GiveBack();
  TKZWorld* world = character->GetEntityWorld();
  TTransportableOE* transportable = GetTransportable();
  // The target is separate from the attach key, so the transportable can still be found after
  // GiveBack. The search is centred on it and widens from 2 to 4 to 6, stopping at the first free
  // node.
  const TEVector3 from =
      transportable ? transportable->GetWorldTransform().position : character->GetWorldTransform().position;
  TKZNode free;
  bool found = false;
  for (float radius : {2.0f, 4.0f, 6.0f}) {
    if (!world || found) break;
    TKZNodeSphereQuery query;
    query.point = from;
    query.radius = radius;
    query.character = character;
    found = world->GetNodeManagerObject().SearchNearestNode(query, &free) >= 0;
  }
  if (!found) {
    EndWithoutSuccess();
    return;
  }
  TCMoveRequest jump;
  InitMoveRequest(&jump);
  jump.targetKind = kMoveTargetKindNode;
  jump.targetNode = free;
  const int32_t id = character->StartJumpAction(jump, nullptr);
  if (id < 0)
    EndWithoutSuccess();
  else
    actionId = id;
}

// The single decision on how the task ends. A walking or approaching minion stops where it is; a
// holding or carrying one jumps clear if mayJump is set and it cannot stand on its node. An idle
// task ends without success whatever the outcome. In the remaining states only the failed flag is
// noted, which a jump in progress reads when it lands.
void TTransportPB::Conclude(int32_t outcome, bool mayJump) {
  if (flags & kFlagStopRequested) return;
  NoteStopRequest();
  const bool failing = outcome != kOutcomeEnded;
  if (failing) failed = 1;
  switch (state) {
    case kWalking:
    case kApproaching:
      StopAction();
      if (failing)
        EndWithoutSuccess();
      else
        End();
      break;
    case kHolding:
    case kCarrying:
      StopAction();
      if (mayJump && !character->CanStandAt(character->GetNode()))
        JumpClear();
      else if (failing)
        EndWithoutSuccess();
      else
        End();
      break;
    case kIdle:
      StopAction();
      EndWithoutSuccess();
      break;
    default:
      break;
  }
}

int32_t TTransportPB::Start(TCharacterE* owner) {
  const int32_t result = TPlayerTaskB::Start(owner);
  if (result < 0) return result;
  TMinionE* minion = GetMinion();
  const int64_t now = GetCurrentTime();
  int32_t preferred = -1;
  // The remembered point counts only until its expiry and only for the same task; otherwise any
  // point may be given.
  if (minion && minion->task.Get() && minion->preferredAttach.expiry != -1 && now <= minion->preferredAttach.expiry &&
      minion->preferredAttach.task.Get() == minion->task.Get())
    preferred = minion->preferredAttach.index;
  attachKey = RequestPoint(preferred >= 0 ? &preferred : nullptr);
  if (attachKey == -1) {
    release = 1;
    return -1;
  }
  // A key other than -1 proves there is a character, since RequestPoint needs its tracker, so it
  // is used unchecked from here on.
  character->QueueInterruptAction();
  const TCharacterR* own = character->GetCharacterResource();
  transportAction = own ? static_cast<TCActionR*>(own->FindTransportAction()) : nullptr;
  if (!transportAction) {
    GiveBack();
    release = 1;
    return -1;
  }
  attachOffset = 0.0f;
  uintptr_t word = 0;
  if (GetObjectProperty(transportAction, "Attach Offset", &word)) {
    // An offset that is not finite would spoil every attach position computed from it, so it
    // becomes 0. It must be read before the nearness test below.
    const float read = FloatFromPropertyWord(word);
    attachOffset = std::isfinite(read) ? read : 0.0f;
  }
  if (!character->IsMovementIdle()) {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
  deadline = now + kReachTime;
  // A minion taking its former point again while still beside it skips the walk and attaches
  // directly, without the movement check.
  if (preferred >= 0 && IsNearAttachPosition()) {
    state = kApproaching;
    Sample();
    Attach(false);
  } else {
    state = kWalking;
    if (Walk() < 0) {
      GiveBack();
      return -1;
    }
  }
  SetPushState(0, -1, 0);
  if (minion) minion->transportHoldOff = now + kHoldOff;
  return 0;
}

void TTransportPB::RequestStop(TCBehavior* next) {
  TMinionE* minion = GetMinion();
  int32_t outcome = kOutcomeEnded;
  if ((minion && minion->IsDead()) ||
      (next && (next->IsKindOf(TDeadB::kClassId) || next->IsKindOf(TMinionE::kDrownBehaviorClassId))))
    outcome = kOutcomeFailed;
  // The index must be read before Conclude, which may give the request back. Stop then passes it
  // to the minion, so that the next transport behaviour can ask for the same point.
  if (next && next->IsKindOf(TTransportPB::kClassId) && rememberedIndex == -1) {
    TAttachTrackerChildE* child = GetChild();
    if (TATCELockInfo* request = child && attachKey != -1 ? child->FindRequest(attachKey) : nullptr)
      rememberedIndex = request->pointIndex;
  }
  Conclude(outcome, outcome == kOutcomeEnded);
  // After death or drowning no point is remembered: Stop tests detached first and sets release
  // instead.
  if (outcome == kOutcomeFailed) detached = 1;
}

void TTransportPB::Update(int64_t now, int64_t elapsed) {
  (void)elapsed;
  if (!character) return;
  TMinionE* minion = GetMinion();
  const int32_t current = minion ? minion->GetPlayerTaskId() : -1;
  if (taskId == -1 || current != taskId) RequestStop(nullptr);
  if (flags & kFlagFinished) {
    GiveBack();
    state = failed ? kFailed : kEnded;
    return;
  }
  if (!IsRequestValid()) {
    Conclude(kOutcomeEnded, true);
    return;
  }
  TTransportableOE* transportable = GetTransportable();
  if (StandsInDrowningWater(character)) {
    // The first update in the water only sets the deadline: a drownDelay of 1.5 at time 10000000
    // gives 11500000. Even a delay of 0 therefore lasts until the next update, and leaving the
    // water starts the delay afresh.
    if (drownDeadline == -1) {
      drownDeadline = now + PushDelayMicroseconds(transportable->drownDelay);
    } else if (now >= drownDeadline) {
      Conclude(kOutcomeEnded, true);
      return;
    }
  } else {
    drownDeadline = -1;
  }
  if (liftAnimationRunning && actionId == 0) StartLift();
  switch (state) {
    case kWalking:
    case kApproaching:
      if (now >= deadline) {
        Conclude(kOutcomeEnded, true);
        break;
      }
      if (!rewalkRequested && PointMovedSinceSample()) rewalkRequested = 1;
      // A requested walk waits for replanTime, so a transportable that keeps moving does not
      // restart the walk on every update.
      if (rewalkRequested && now >= replanTime && Walk() < 0) Conclude(kOutcomeFailed, true);
      break;
    case kHolding:
      if (attachKey == -1) {
        Conclude(kOutcomeFailed, true);
        break;
      }
      if (!transportable->IsMoving() && transportable->IsNotCarried()) break;
      if (StartCarry() < 0) Conclude(kOutcomeFailed, true);
      break;
    case kCarrying:
      if (attachKey == -1) {
        StopAction();
        Conclude(kOutcomeFailed, true);
        break;
      }
      // Set down again, the transportable sends the minion back to holding, from where the next
      // lift or movement starts a new carry.
      if (transportable->IsNotCarried()) {
        StopAction();
        SetPushState(0, -1, 0);
        StartLift();
        state = kHolding;
      }
      break;
    default:
      break;
  }
}

int32_t TTransportPB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    Conclude(kOutcomeEnded, true);
    RequestStop(nullptr);
    return event.kind;
  }
  if (event.kind != TCBehaviorEvent::kActionSucceeded && event.kind != TCBehaviorEvent::kActionFailed)
    return event.kind;
  if (actionId == -1 || event.actionId != actionId || (flags & kFlagFinished)) return event.kind;
  // Cleared before the switch, because the cases below may start a new action and store its id.
  actionId = -1;
  const bool lifting = liftAnimationRunning != 0;
  const int64_t now = GetCurrentTime();
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    switch (state) {
      case kWalking:
        if (now >= deadline) {
          Conclude(kOutcomeFailed, true);
          break;
        }
        // The walk failed: another point, walked to at the next re-plan.
        if (TAttachTrackerChildE* child = GetChild()) {
          TATCELockInfo* request = attachKey != -1 ? child->FindRequest(attachKey) : nullptr;
          // The parent and the point's index come from the request, so the point is marked before
          // GiveBack drops it.
          TAttachTrackerParentE* parent =
              request ? GetParentTracker(static_cast<TKZEntity*>(request->parent.Get())) : nullptr;
          if (parent) parent->HateAttachPoint(request->pointIndex);
        }
        GiveBack();
        attachKey = RequestPoint(nullptr);
        if (attachKey == -1)
          Conclude(kOutcomeFailed, true);
        else
          rewalkRequested = 1;
        break;
      // Unlike a failed walk, a failed approach keeps its point and only tries again until the
      // deadline.
      case kApproaching:
        if (now >= deadline)
          Conclude(kOutcomeFailed, true);
        else
          rewalkRequested = 1;
        break;
      case kHolding:
        if (!lifting) Conclude(kOutcomeFailed, true);
        break;
      case kCarrying:
        Conclude(kOutcomeFailed, true);
        break;
      case kJumpingClear:
        EndWithoutSuccess();
        break;
      default:
        break;
    }
    return event.kind;
  }
  switch (state) {
    // Only the first arrival sets the shorter deadline. Further arrivals while approaching leave
    // it alone, so a minion that keeps missing the point cannot retry forever.
    case kWalking:
    case kApproaching:
      // The walk arrived.
      if (state == kWalking) deadline = now + kRetryTime;
      state = kApproaching;
      if (IsNearAttachPosition())
        Attach(true);
      else if (Walk() < 0)
        Conclude(kOutcomeFailed, true);
      break;
    case kHolding:
      // The end of the lift animation leaves the minion holding; the end of another action ends
      // the task.
      if (!lifting) Conclude(kOutcomeEnded, true);
      break;
    case kCarrying:
      Conclude(kOutcomeEnded, true);
      break;
    case kJumpingClear:
      if (failed)
        EndWithoutSuccess();
      else
        End();
      break;
    default:
      break;
  }
  return event.kind;
}

int32_t TTransportPB::GetPriority() { return StandsInDrowningWater(character) ? 0 : kPriority; }

bool TTransportPB::IsApplicable() {
  TMinionE* minion = GetMinion();
  // Start sets the hold-off itself, so without this test the running behaviour would at once count
  // as not applicable.
  if (minion && minion->behaviorManager.GetRunning() == this) return true;
  return minion && GetCurrentTime() >= minion->transportHoldOff;
}

void TTransportPB::Stop() {
  TMinionE* minion = GetMinion();
  // The target, the key and the remembered index are all used here, so ClearFields has to come
  // last.
  if (TTransportableOE* transportable = GetTransportable()) transportable->NoteLetGo(character);
  if (minion) ClearMoveTarget(&minion->attackTarget);
  if (character && !character->IsMovementIdle()) character->ResetMovementToIdle();
  StopAction();
  GiveBack();
  SetPushState(1, -1, 0);
  if (detached) {
    release = 1;
  } else if (rememberedIndex != -1 && minion) {
    minion->preferredAttach.expiry = GetCurrentTime() + kPreferredLife;
    minion->preferredAttach.index = rememberedIndex;
    minion->preferredAttach.task = minion->task.Get();
  }
  TPlayerTaskB::Stop();
  TCharacterE* owner = character;
  ClearFields();
  character = owner;
}

void TTransportPBR::CreateBehavior(TERef& out) { out.Adopt(new TTransportPB); }

void RegisterTransportBehaviorClasses() { RegisterObjectClass<TTransportPB>(); }
