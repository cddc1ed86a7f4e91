/*
 * Lets a minion take an attach point on a pushable object, walk to it, and hold or push there
 * until the push or the task ends. Start requests the point and begins the walk; HandleEvent
 * advances the states when the current action ends, and Update watches for what no action reports,
 * such as a lost request, drowning water, a passed deadline or the object starting or stopping.
 * The shared thread is attachKey, the request held with the character's child tracker: while it is
 * -1 there is no point to walk to or push at. Endings give that request back through GiveBack
 * before Stop clears the fields.
 */
#include "game/Behaviors/Tasks/PushTaskBehavior.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Machines/WorkObjects.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAttachPoint.h"

namespace {

// The root is left out: callers compare the result with a squared limit or use it to rank points.
float PushSquared(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// Water counts as drowning when the float height is infinite or not a number. An unknown surface
// gives false.
bool StandsInDrowningWater(TCharacterE* character) {
  int32_t ground = 0;
  if (!character || !character->GetSurfaceType(&ground) || ground != TCharacterE::kFootstepWater) return false;
  return !std::isfinite(character->GetFloatHeight());
}

int64_t PushDelayMicroseconds(float seconds) {
  // Written as a negated test so that NaN gives 0 too, like zero and negative times.
  if (!(seconds > 0.0f)) return 0;
  // The cap comes before the conversion because a float too large for int64_t, infinity included,
  // has no defined result. Below the cap, 2.5 seconds gives 2500000.
  if (seconds >= static_cast<float>(TPushPB::kLongestDelay / 1000000)) return TPushPB::kLongestDelay;
  return static_cast<int64_t>(static_cast<double>(seconds) * 1000000.0);
}

TPushPB::~TPushPB() {
  // The detach callback points at this behaviour.
  if (TAttachTrackerChildE* child = GetChild(); child && attachKey != -1) child->ClearDetachCallback(attachKey);
}

// Forgets attachKey without giving the request back or clearing its callback, so callers deal with
// both first. In deadlines and keys -1 means none; drownDeadline at -1 means that no drowning time
// is running.
void TPushPB::ClearFields() {
  state = kIdle;
  ClearMoveTarget(&target);
  actionId = -1;
  deadline = 0;
  attachKey = -1;
  drownDeadline = -1;
  detached = 0;
  firstSample = 1;
  samplePosition = {0.0f, 0.0f, 0.0f};
  sampleDirection = {0.0f, 0.0f, 0.0f};
  animationType = 0;
  handOrientation = 0;
  context = 1;
  pushAction = nullptr;
  attachOffset = 0.0f;
  movingContext = 0;
  idleAnimationRunning = 0;
  rememberedIndex = -1;
}

void TPushPB::Reset(TCharacterE* owner) {
  // Done before the base reset and ClearFields, while character and attachKey still lead to the
  // request that holds the callback.
  if (TAttachTrackerChildE* child = GetChild(); child && attachKey != -1) child->ClearDetachCallback(attachKey);
  TPlayerTaskB::Reset(owner);
  ClearFields();
}

TMinionE* TPushPB::GetMinion() const {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

TAttachTrackerChildE* TPushPB::GetChild() const { return character ? GetChildTracker(character) : nullptr; }

TPushableOE* TPushPB::GetPushable() const {
  TEObject* entity = target.entity.Get();
  return entity && entity->IsKindOf(TPushableOE::kClassId) ? static_cast<TPushableOE*>(entity) : nullptr;
}

TAttachPoint* TPushPB::GetAttachPoint() const {
  TAttachTrackerChildE* child = GetChild();
  return child && attachKey != -1 ? child->GetAttachPoint(attachKey) : nullptr;
}

// True while the child still holds the request, the request is for the current target, and that
// target is a pushable. Update relies on this check when it later uses the pushable without a null
// test.
bool TPushPB::IsRequestValid() const {
  TAttachTrackerChildE* child = GetChild();
  if (!child || attachKey == -1) return false;
  TATCELockInfo* request = child->FindRequest(attachKey);
  return request && request->parent.Get() == target.entity.Get() && GetPushable();
}

// Moves the point along its direction by the push action's offset, so ChoosePushAction has to run
// first for the offset to count. With the point at x = 2, direction (1, 0, 0) and offset -0.5, the
// result has x = 1.5.
bool TPushPB::GetAttachPosition(TEVector3* out) {
  TAttachPoint* point = GetAttachPoint();
  if (!point || !out) return false;
  const float offset = pushAction ? attachOffset : 0.0f;
  *out = {point->position.x + point->direction.x * offset, point->position.y + point->direction.y * offset,
          point->position.z + point->direction.z * offset};
  return true;
}

// Also false when there is no attach position, which sends callers on to Walk, and that fails for
// the same reason.
bool TPushPB::IsNearAttachPosition() {
  TEVector3 at;
  if (!character || !GetAttachPosition(&at)) return false;
  return PushSquared(character->GetWorldTransform().position, at) <= kNearSquared;
}

void TPushPB::SetPushState(int32_t a, int32_t b, int32_t c) {
  if (TMinionE* minion = GetMinion()) {
    minion->pushState[0] = a;
    minion->pushState[1] = b;
    minion->pushState[2] = c;
  }
}

int32_t TPushPB::RequestPoint(const int32_t* preferred) {
  TAttachTrackerChildE* child = GetChild();
  TPushableOE* pushable = GetPushable();
  if (!child || !pushable) return -1;
  return child->RequestAttach(kColour, 0, pushable, nullptr, nullptr, preferred);
}

// Clearing the key makes IsRequestValid fail, so the next Update concludes the task. The detached
// mark is read later by Stop. A key other than the current one belongs to an earlier request and
// is ignored.
void TPushPB::OnDetached(TAttachTrackerParentE*, TAttachTrackerChildE*, int32_t key, const TAttachDetachInfo*,
                         void* data) {
  auto* self = static_cast<TPushPB*>(data);
  if (!self || key != self->attachKey) return;
  self->attachKey = -1;
  self->detached = 1;
}

// May be called repeatedly: once the key is -1 it does nothing. The key and the callback are
// cleared before Detach, so a detach made here is not taken by OnDetached for one that came from
// outside.
void TPushPB::GiveBack() {
  TAttachTrackerChildE* child = GetChild();
  const int32_t key = attachKey;
  attachKey = -1;
  if (!child || key == -1) return;
  child->ClearDetachCallback(key);
  // A parent that no longer answers leaves the request with the child.
  if (!child->Detach(key)) child->RemoveRequest(key);
}

void TPushPB::StopAction() {
  // QueueInterruptAction takes no id, so it is called just when this behaviour holds an action of
  // its own.
  if (character && actionId != -1) character->QueueInterruptAction();
  actionId = -1;
}

// Picks the push action that matches the object's animation type, hand orientation and motion. The
// first two are kept in members so that Update can see when the running action no longer fits.
TCActionR* TPushPB::ChoosePushAction() {
  TPushableOE* pushable = GetPushable();
  if (!character || !pushable) return nullptr;
  animationType = pushable->GetCurrentAnimationType();
  handOrientation = pushable->handOrientation;
  context = pushable->pushState == 1 || pushable->pushState == 2 ? 2 : 1;
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = kPushActionClassId;
  query.weaponKind = character->GetWeaponKind();
  query.mode = animationType;
  query.direction = handOrientation;
  // The context is a small number carried in a pointer field, not an object; it must not be
  // dereferenced.
  query.context = reinterpret_cast<TEObject*>(static_cast<intptr_t>(context));
  TCActionR* found = character->FindActionResource(GetActionSelection(), query);
  // When there is no action for a moving object, the one for context 1 serves instead.
  if (!found && context == 2) {
    query.context = reinterpret_cast<TEObject*>(static_cast<intptr_t>(1));
    found = character->FindActionResource(GetActionSelection(), query);
  }
  pushAction = found && found->IsKindOf(kPushActionClassId) ? found : nullptr;
  attachOffset = 0.0f;
  uintptr_t word = 0;
  if (pushAction && GetObjectProperty(pushAction, "Attach Offset", &word)) {
    const float read = FloatFromPropertyWord(word);
    // A non-finite offset would spread into the attach position and make each distance test fail,
    // so it becomes 0.
    attachOffset = std::isfinite(read) ? read : 0.0f;
  }
  return pushAction;
}

// The previous action is interrupted before the new one is chosen, so a failure leaves the minion
// with no action; callers then end the task.
int32_t TPushPB::StartPushAction() {
  StopAction();
  idleAnimationRunning = 0;
  TCActionR* push = ChoosePushAction();
  if (!push) return -1;
  TCLocation location;
  location.entity = target.entity.Get();
  const int32_t id = character->StartTargetedAction(push, location, attachKey);
  if (id < 0) return -1;
  actionId = id;
  return 0;
}

// Tries the moving variant first when the object is in motion and falls back to the plain idle.
// movingContext records which case was chosen for, so that Update can restart the animation when
// it changes. If neither starts, the minion still holds its point.
void TPushPB::StartIdleAnimation() {
  StopAction();
  TPushableOE* pushable = GetPushable();
  const bool moving = pushable && (pushable->pushState == 1 || pushable->pushState == 2);
  movingContext = moving ? 1 : 0;
  int32_t id = -1;
  if (moving) id = character->PlayAnimationAction(kIdleMovingKind, GetActionSelection());
  if (id < 0) id = character->PlayAnimationAction(kIdleKind, GetActionSelection());
  idleAnimationRunning = id >= 0 ? 1 : 0;
  if (id >= 0) actionId = id;
}

// Needs a live request, since the destination comes from its attach point. Returns -1 when there
// is nowhere to go or the move cannot start.
int32_t TPushPB::Walk() {
  TEVector3 at;
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!world || !GetAttachPosition(&at)) return -1;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  TKZNodeSphereQuery snap;
  snap.point = at;
  snap.radius = kSnapRadius;
  TKZNode under;
  const bool snapped = nodes.SearchNearestNode(snap, &under) >= 0;
  // The node nearest the attach position is offered with the exact position, so that the minion
  // can stop at the point itself rather than at the node's own place.
  if (snapped) {
    TKZMoveTargetPoint first;
    InitMoveTargetPoint(&first);
    SetMoveTargetPointLocation(at, under, &first);
    search.targets.Add(first);
  }
  TKZMoveTargetList around;
  TKZMoveTargetQuery query;
  query.point = at;
  query.outerRadius = kWalkRadius;
  nodes.CollectMoveTargets(query, &around);
  for (int32_t i = 0; i < around.GetCount(); ++i) {
    const TKZMoveTargetPoint& point = around.points[i];
    // This node was added above with the exact position. Without a snapped node, under holds no
    // result and is not compared.
    if (snapped && point.node == under) continue;
    TKZMoveTargetPoint scored = point;
    // Negated so that nearer points weigh more: one at distance 1 gets -1, one at distance 2 gets
    // -4.
    scored.weight = -PushSquared({point.x, point.y, point.z}, at);
    search.targets.Add(scored);
  }
  if (search.targets.GetCount() == 0) return -1;
  search.lookAt = at;
  const int32_t id = character->StartMoveAction(search);
  if (id < 0) return -1;
  actionId = id;
  return 0;
}

// Has to run before GiveBack, because the parent and the point index are read from the request
// that attachKey names.
void TPushPB::PenalisePoint() {
  TAttachTrackerChildE* child = GetChild();
  TATCELockInfo* request = child && attachKey != -1 ? child->FindRequest(attachKey) : nullptr;
  TAttachTrackerParentE* parent = request ? GetParentTracker(static_cast<TKZEntity*>(request->parent.Get())) : nullptr;
  if (parent) parent->HateAttachPoint(request->pointIndex);
}

// Turns the request into an attachment, then pushes at once if the object is already moving or
// holds the point with an idle animation if it is not.
void TPushPB::Attach() {
  TAttachTrackerChildE* child = GetChild();
  if (!child || child->state == 2) {
    EndWithoutSuccess();
    return;
  }
  child->AttachRequest(attachKey, false);
  TPushableOE* pushable = GetPushable();
  if (pushable && pushable->IsMoving()) {
    if (StartPushAction() < 0)
      EndWithoutSuccess();
    else
      state = kPushing;
    return;
  }
  SetPushState(0, -1, 0);
  StartIdleAnimation();
  state = kHolding;
}

void TPushPB::EndWithoutSuccess() {
  // On a repeated call the task is already finished, and whatever the character does by then is
  // not interrupted.
  if (!(flags & kFlagFinished)) {
    StopAction();
    idleAnimationRunning = 0;
  }
  GiveBack();
  flags |= kFlagFinished;
  state = kFailed;
}

// Leaves any running action alone; callers have stopped it or seen it end.
void TPushPB::End() {
  GiveBack();
  flags |= kFlagFinished;
  state = kEnded;
}

// For a minion that cannot stand where the object leaves it. The point is given back before the
// search. While the jump runs Update returns early, because Conclude has noted the stop, and the
// jump's own event finishes the task.
void TPushPB::JumpClear() {
  state = kJumpingClear;
  GiveBack();
  TKZWorld* world = character->GetEntityWorld();
  if (!world) {
    EndWithoutSuccess();
    return;
  }
  TKZNode free;
  bool found = false;
  // The search widens step by step, so a free node within 2 is preferred to one that turns up only
  // at 4 or 6.
  for (float radius : {2.0f, 4.0f, 6.0f}) {
    TKZNodeSphereQuery query;
    query.point = character->GetWorldTransform().position;
    query.radius = radius;
    query.character = character;
    if (world->GetNodeManagerObject().SearchNearestNode(query, &free) >= 0) {
      found = true;
      break;
    }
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
  if (id < 0) {
    EndWithoutSuccess();
    return;
  }
  actionId = id;
}

// Ends the task according to how far it got. A minion still on its way just stops; one at the
// object has to be able to stand on its node, or it jumps clear first. A second call does nothing
// once a stop is requested.
void TPushPB::Conclude() {
  if (flags & kFlagStopRequested) return;
  NoteStopRequest();
  switch (state) {
    case kWalking:
    case kApproaching:
      StopAction();
      End();
      break;
    case kHolding:
    case kPushing:
      StopAction();
      if (character->CanStandAt(character->GetNode()))
        End();
      else
        JumpClear();
      break;
    case kIdle:
      EndWithoutSuccess();
      break;
    default:
      break;
  }
}

bool TPushPB::PushingOver() {
  TPushableOE* pushable = GetPushable();
  return !pushable || pushable->IsPushFinished();
}

// Compares the attach point with the sample of the previous call, exactly and without tolerance,
// and then replaces the sample. The first call after firstSample is set reports no movement, since
// there is nothing to compare with.
bool TPushPB::SampleMoved() {
  TAttachPoint* point = GetAttachPoint();
  if (!point) return false;
  const bool first = firstSample != 0;
  const bool moved = !first && (point->position.x != samplePosition.x || point->position.y != samplePosition.y ||
                                point->position.z != samplePosition.z || point->direction.x != sampleDirection.x ||
                                point->direction.y != sampleDirection.y || point->direction.z != sampleDirection.z);
  samplePosition = point->position;
  sampleDirection = point->direction;
  firstSample = 0;
  return moved;
}

int32_t TPushPB::Start(TCharacterE* owner) {
  const int32_t result = TPlayerTaskB::Start(owner);
  if (result < 0) return result;
  TMinionE* minion = GetMinion();
  const int64_t now = GetCurrentTime();
  int32_t preferred = -1;
  // A point remembered by Stop is asked for again just while it has not expired and the minion
  // still has the same task.
  if (minion && minion->preferredAttach.expiry != -1 && now <= minion->preferredAttach.expiry &&
      minion->preferredAttach.task.Get() == minion->task.Get() && minion->task.Get())
    preferred = minion->preferredAttach.index;
  attachKey = RequestPoint(preferred >= 0 ? &preferred : nullptr);
  if (attachKey == -1) {
    release = 1;
    return -1;
  }
  deadline = now + kReachTime;
  // Chosen before any distance is measured, because the action's offset shifts the attach
  // position.
  if (!ChoosePushAction()) {
    GiveBack();
    release = 1;
    return -1;
  }
  if (!character->IsMovementIdle()) {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
  // Distance is measured to the point actually granted. A minion taking over from an earlier push
  // can so attach without walking.
  if (preferred >= 0 && IsNearAttachPosition()) {
    state = kApproaching;
    Attach();
  } else {
    state = kWalking;
    if (Walk() < 0) {
      GiveBack();
      return -1;
    }
  }
  SetPushState(0, -1, 0);
  // Attach may already have ended the task and given the request back, hence the test of the key.
  if (TAttachTrackerChildE* child = GetChild(); child && attachKey != -1)
    child->SetDetachCallback(attachKey, &TPushPB::OnDetached, this);
  firstSample = 1;
  // Takes the first sample now, so that the first Update can already notice movement.
  SampleMoved();
  if (minion) minion->pushHoldOff = now + kHoldOff;
  return 0;
}

void TPushPB::RequestStop(TCBehavior* next) {
  // The index is saved before EndWithoutSuccess gives the request back, and just when another push
  // follows; Stop then passes it on through the minion.
  if (next && next->IsKindOf(TPushPB::kClassId) && rememberedIndex == -1) {
    TAttachTrackerChildE* child = GetChild();
    if (TATCELockInfo* request = child && attachKey != -1 ? child->FindRequest(attachKey) : nullptr)
      rememberedIndex = request->pointIndex;
  }
  EndWithoutSuccess();
  if (!(flags & kFlagStopRequested)) NoteStopRequest();
}

void TPushPB::Update(int64_t now, int64_t elapsed) {
  (void)elapsed;
  if (!character) return;
  TMinionE* minion = GetMinion();
  const int32_t current = minion ? minion->GetPlayerTaskId() : -1;
  // A minion whose task has changed stops here, and the finished flag then ends this Update.
  if (taskId == -1 || current != taskId) RequestStop(nullptr);
  if (flags & kFlagFinished) return;
  if (flags & kFlagStopRequested) return;
  if (!IsRequestValid()) {
    Conclude();
    return;
  }
  if (idleAnimationRunning && actionId == 0) StartIdleAnimation();
  TPushableOE* pushable = GetPushable();
  if (StandsInDrowningWater(character)) {
    if (drownDeadline == -1) {
      // The first Update in the water sets the deadline and a later one acts on it, so even a
      // delay of 0 lasts until the next Update. Leaving the water starts the count afresh.
      drownDeadline = now + PushDelayMicroseconds(pushable->drownDelay);
    } else if (now >= drownDeadline) {
      Conclude();
      return;
    }
  } else {
    drownDeadline = -1;
  }
  // Sampled ahead of the switch, so the comparison is with the last Update whichever state is
  // current.
  const bool moved = SampleMoved();
  switch (state) {
    case kWalking:
    case kApproaching:
      if (now >= deadline || PushingOver()) EndWithoutSuccess();
      break;
    case kHolding:
      if (pushable->IsMoving() || moved) {
        if (StartPushAction() < 0)
          EndWithoutSuccess();
        else
          state = kPushing;
      } else if ((pushable->pushState == 1 || pushable->pushState == 2) != (movingContext != 0)) {
        StartIdleAnimation();
      }
      break;
    case kPushing:
      if (!pushable->IsMoving() && !pushable->IsPushFinished() && !moved) {
        SetPushState(0, -1, 0);
        StartIdleAnimation();
        state = kHolding;
      } else {
        const bool movingNow = pushable->pushState == 1 || pushable->pushState == 2;
        // The running push action stays as long as type, hands and motion match; restarting it
        // without a change would interrupt it at each Update.
        if (pushable->GetCurrentAnimationType() == animationType && pushable->handOrientation == handOrientation &&
            movingNow == (movingContext != 0))
          break;
        movingContext = movingNow ? 1 : 0;
        if (StartPushAction() < 0) EndWithoutSuccess();
      }
      break;
    default:
      break;
  }
}

int32_t TPushPB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    EndWithoutSuccess();
    return event.kind;
  }
  if (event.kind != TCBehaviorEvent::kActionSucceeded && event.kind != TCBehaviorEvent::kActionFailed)
    return event.kind;
  if (event.actionId != actionId || actionId == -1 || (flags & kFlagFinished)) return event.kind;
  // The action is over, so its id is dropped before anything below can reach StopAction and
  // interrupt on its behalf.
  actionId = -1;
  if (!IsRequestValid() || PushingOver() || (flags & kFlagStopRequested)) {
    EndWithoutSuccess();
    return event.kind;
  }
  const int64_t now = GetCurrentTime();
  if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    switch (state) {
      case kWalking:
        // From the first arrival on, the short retry time replaces the reach time. The object may
        // have moved during the walk, so the minion walks again until it is near or the time runs
        // out.
        deadline = now + kRetryTime;
        state = kApproaching;
        if (IsNearAttachPosition())
          Attach();
        else if (Walk() < 0)
          EndWithoutSuccess();
        break;
      case kApproaching:
        if (IsNearAttachPosition())
          Attach();
        else if (now >= deadline || Walk() < 0)
          EndWithoutSuccess();
        break;
      case kHolding:
        // An idle animation that ran out is started again for as long as the minion holds its
        // point.
        StartIdleAnimation();
        break;
      case kPushing:
        GiveBack();
        End();
        break;
      case kJumpingClear:
        End();
        break;
      default:
        break;
    }
    return event.kind;
  }
  switch (state) {
    case kWalking:
      if (now >= deadline) {
        EndWithoutSuccess();
        break;
      }
      // Marks the unreachable point with the parent, then trades it for another. The deadline is
      // not extended, so repeated failures still end at the original reach time.
      PenalisePoint();
      GiveBack();
      attachKey = RequestPoint(nullptr);
      if (attachKey == -1 || Walk() < 0) {
        EndWithoutSuccess();
        break;
      }
      if (TAttachTrackerChildE* child = GetChild()) child->SetDetachCallback(attachKey, &TPushPB::OnDetached, this);
      // The new point lies elsewhere; compared with the old sample it would look like movement.
      firstSample = 1;
      break;
    case kApproaching:
      if (now >= deadline) {
        EndWithoutSuccess();
        break;
      }
      state = kApproaching;
      if (!IsNearAttachPosition() && Walk() < 0) EndWithoutSuccess();
      break;
    default:
      EndWithoutSuccess();
      break;
  }
  return event.kind;
}

// The running behaviour stays applicable in spite of the hold-off that its own Start set; another
// push has to wait until that time has passed.
bool TPushPB::IsApplicable() {
  TMinionE* minion = GetMinion();
  if (minion && minion->behaviorManager.GetRunning() == this) return true;
  return minion && GetCurrentTime() >= minion->pushHoldOff;
}

void TPushPB::Stop() {
  GiveBack();
  SetPushState(1, -1, 0);
  TMinionE* minion = GetMinion();
  // Both marks are used before ClearFields wipes them. A remembered point is stored with an expiry
  // and the current task, which the next Start checks.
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

void TPushPBR::CreateBehavior(TERef& out) { out.Adopt(new TPushPB); }

void RegisterPushBehaviorClasses() { RegisterObjectClass<TPushPB>(); }
