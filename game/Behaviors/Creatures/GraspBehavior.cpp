/*
 * Runs a creature's grasp as a chain of actions: seize a hostile character within reach, then turn
 * and throw it at another one, or devour it. CanStart picks the victim and Start queues the grasp.
 * Each success event for the current action makes NextStage try the next one, while a failure, or
 * nothing more to queue, finishes the behaviour. The action id ties events to the action in
 * progress, and the stage records how far the chain has come. Stop lets go of the targets and sets
 * the time before which no new grasp may begin.
 */
#include "game/Behaviors/Creatures/GraspBehavior.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/World/KZAnnouncement.h"

namespace {

constexpr uint32_t kGraspBehaviorActionClassId = 0x464097;  // TCGraspAR

// Written as a negated test so that a value that is not a number also becomes 0, which a plain
// "less than 0" would let through.
void GraspStorePositive(float* field) {
  if (!(*field > 0.0f)) *field = 0.0f;
}

TEVector3 GraspWorldPosition(TKZLocalEntity* entity) { return entity->GetWorldTransform().position; }

// The grasper's side regards the other's side, a different one, as hostile.
bool GraspSidesHostile(TCharacterE* grasper, TCharacterE* other) {
  TSideE* own = grasper->GetSide();
  TSideE* theirs = other->GetSide();
  if (!theirs || theirs == own || !own) return false;
  return own->relations.GetRelation(theirs->id) == TSideRelationList::kHostile;
}

}  // namespace

// ---------------------------------------------------------------------------
// The resource.

void TGraspBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeByteDefault(throwEnabled, 0, 71);
  stream->SerializeFloatDefault(throwMinRange, 5.0f, 72);
  stream->SerializeFloatDefault(throwMaxRange, 20.0f, 73);
  stream->SerializeFloatDefault(postSuccessSleep, 5.0f, 76);
  // The priorities are stored as a nested part of this resource, which is passed along as their
  // owner.
  stream->SerializeEmbedded(&targetPriorities, this, 77);
  stream->SerializeByteDefault(forceDevour, 0, 78);
}

void TGraspBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Throw Enabled", "Can we try and throw the grasped target?", &throwEnabled);
  answer.Float("Throw Max Range", "Maximum range to choose targets when throwing", &throwMaxRange);
  // The clamp runs only when this very property was set; merely reading it leaves the field
  // untouched.
  if (answer.IsSetOf("Throw Max Range")) GraspStorePositive(&throwMaxRange);
  answer.Float("Throw Min Range", "Minimum range to choose targets when throwing", &throwMinRange);
  if (answer.IsSetOf("Throw Min Range")) GraspStorePositive(&throwMinRange);
  answer.Float("Post Success Sleep Time", "Time to wait after success before the behavior may run again",
               &postSuccessSleep);
  if (answer.IsSetOf("Post Success Sleep Time")) GraspStorePositive(&postSuccessSleep);
  answer.Member("Target Priorities", "Target priorities to use when picking targets", kPropertyTypeSettingsLink,
                &targetPriorities);
  answer.Bool("Force Devour", "Should the character still do a devour even if the target is dead?", &forceDevour);
}

void TGraspBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  // The base resolves first, and ReleaseLinks goes the other way round, so the priorities are let
  // go before the base's links.
  TCBehaviorResource::ResolveLinks(table, kind);
  ResolveBehaviorPriorities(&targetPriorities, kind);
}

void TGraspBR::ReleaseLinks() {
  targetPriorities.Unresolve();
  TCBehaviorResource::ReleaseLinks();
}

void TGraspBR::CreateBehavior(TERef& out) { TECreateObject<TGraspB>(out); }

// ---------------------------------------------------------------------------
// The behaviour.

const TGraspBR* TGraspB::Own() const {
  return resource && resource->IsKindOf(TGraspBR::kClassId) ? static_cast<const TGraspBR*>(resource) : nullptr;
}

// Clears the action first, so a lookup that finds nothing leaves null and IsApplicable stays
// false. The result depends on the current action selection, so it is looked up again on reset,
// mode change and stop.
void TGraspB::LookUpGraspAction() {
  graspAction = nullptr;
  if (!character) return;
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = kGraspBehaviorActionClassId;
  graspAction = character->FindActionResource(GetActionSelection(), query);
}

void TGraspB::Reset(TCharacterE* owner) {
  TCBehavior::Reset(owner);
  LookUpGraspAction();
}

void TGraspB::OnModeChanged(TCBehaviorMode* mode) {
  (void)mode;
  LookUpGraspAction();
}

bool TGraspB::IsApplicable() {
  // The rest must be over, not just reached: after a stop at 10 s with 5 s of rest, the grasp
  // applies again only past 15 s.
  return graspAction && character && character->GetEntityWorldTime() > restUntil;
}

bool TGraspB::CanStart() {
  if (!TestCondition()) {
    delay = kFailedStartDelay;
    return false;
  }
  // A running grasp keeps its targets. Searching again here would drop the throw target and could
  // swap the victim in the middle of the chain.
  if (flags & kFlagRunning) return true;
  return FindGraspTarget();
}

// Picks the first partner that passes all the tests, in the order the character holds them, not
// the nearest. A throw target from an earlier chain is dropped first.
bool TGraspB::FindGraspTarget() {
  throwTarget.ReleaseRef();
  if (!character || !graspAction) {
    graspTarget.ReleaseRef();
    return false;
  }
  const TGraspBR* own = Own();
  const TTargetPrioritySet* priorities = own ? own->targetPriorities.GetSet() : nullptr;
  const TEVector3 from = GraspWorldPosition(character);
  // A forced target is taken without regard to group, side or liftable, but must still be in reach
  // and have a priority above 0. If it fails, no other victim is looked for.
  if (auto* forced = character->forcedTarget.entity.As<TKZEntity>()) {
    if (!forced->IsCharacter()) return false;
    auto* victim = static_cast<TCharacterE*>(forced);
    if (!graspAction->IsInHoldReach(GraspWorldPosition(victim), from)) return false;
    if (priorities && !(priorities->GetPriorityInt(victim) > 0)) return false;
    graspTarget = victim;
    return true;
  }
  // Without a group only a forced target can be grasped.
  if (character->GetGroup()) {
    for (const auto& partner : character->interactionManager.partners) {
      auto* entity = partner.entity.As<TKZEntity>();
      if (!entity || !entity->IsCharacter() || entity == character) continue;
      auto* candidate = static_cast<TCharacterE*>(entity);
      const TCharacterR* kind = candidate->GetCharacterResource();
      if (!kind || !kind->liftable) continue;
      if (!GraspSidesHostile(character, candidate)) continue;
      // Without a priority set any hostile, liftable partner will do; with one, a priority of 0 or
      // less rules the partner out.
      if (priorities && priorities->GetPriorityInt(candidate) < 1) continue;
      if (!graspAction->IsInHoldReach(GraspWorldPosition(candidate), from)) continue;
      graspTarget = candidate;
      return true;
    }
  }
  graspTarget.ReleaseRef();
  return false;
}

// Finds the nearest hostile character to throw at. Unlike the victim, it needs to be neither
// liftable nor listed in the priorities.
bool TGraspB::FindThrowTarget() {
  throwTarget.ReleaseRef();
  const TGraspBR* own = Own();
  if (!character || !own || !character->GetGroup()) return false;
  const TEVector3 from = GraspWorldPosition(character);
  // The limits are squared to match the squared distance below. With 5 and 20 they are 25 and 400,
  // so a character 10 away (100) fits, while one at exactly 5 or 20 does not.
  const float minimum = own->throwMinRange * own->throwMinRange;
  const float maximum = own->throwMaxRange * own->throwMaxRange;
  TCharacterE* best = nullptr;
  float bestDistance = 0.0f;
  for (const auto& partner : character->interactionManager.partners) {
    auto* entity = partner.entity.As<TKZEntity>();
    // The victim already held must not be chosen as the target it is thrown at.
    if (!entity || !entity->IsCharacter() || entity == character || entity == graspTarget.Get()) continue;
    auto* candidate = static_cast<TCharacterE*>(entity);
    if (!GraspSidesHostile(character, candidate)) continue;
    const TEVector3 at = GraspWorldPosition(candidate);
    const float dx = at.x - from.x, dy = at.y - from.y, dz = at.z - from.z;
    const float distance = dx * dx + dy * dy + dz * dz;
    if (!(distance > minimum) || !(distance < maximum)) continue;
    // At equal distance the earlier partner stays.
    if (!best || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  if (best) throwTarget = best;
  return best != nullptr;
}

int32_t TGraspB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  if (!character) return -1;
  character->FireScriptEvent(kScriptEventGraspStarts, nullptr);
  const TGraspBR* own = Own();
  TMoveTarget at;
  if (auto* victim = graspTarget.As<TCharacterE>()) SetMoveTargetEntity(victim, &at);
  const int32_t queued = character->StartGrasp(at, 1, graspAction, own && own->throwEnabled ? 1 : -1);
  // Cleared before the result is looked at, so the refused and the accepted path both release the
  // move target.
  ClearMoveTarget(&at);
  // When refused, the stage is not advanced, so a fresh behaviour has no grasp for Stop to undo.
  if (queued < 0) {
    actionId = -1;
    return -1;
  }
  actionId = queued;
  graspStage = kStageGrasping;
  return 0;
}

// Runs after a chain that failed as well as after one that succeeded, and sets the rest in both
// cases as long as there is a character.
void TGraspB::Stop() {
  TCBehavior::Stop();
  if (!character) return;
  character->FireScriptEvent(kScriptEventGraspEnds, nullptr);
  LookUpGraspAction();
  graspTarget.ReleaseRef();
  throwTarget.ReleaseRef();
  // A stage other than none means a grasp was queued and something may still be attached, so the
  // grasp attachments are undone.
  if (graspStage != kStageNone) {
    TEObject* tracker = character->GetAttachTrackerParent();
    if (tracker && tracker->IsKindOf(TAttachTrackerParentE::kClassId))
      static_cast<TAttachTrackerParentE*>(tracker)->DetachAllOfType(kGraspAttachPointType, nullptr);
    graspStage = kStageNone;
  }
  actionId = -1;
  const TGraspBR* own = Own();
  // The sum stops at the largest time. A wrapped sum would lie in the past and cancel the rest.
  restUntil = AddMicrosecondsSaturated(character->GetEntityWorldTime(),
                                       MicrosecondsFromSeconds(own ? own->postSuccessSleep : 5.0f));
}

// Finishes at once, whoever asks; the action in progress is not waited for.
void TGraspB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  flags |= kFlagFinished;
}

void TGraspB::EndChain() {
  RequestStop(nullptr);
  flags |= kFlagFinished;
}

int32_t TGraspB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Events of other actions pass without effect. The test for -1 keeps an event that carries no
  // action id from matching a behaviour that has no action.
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    actionId = -1;
    EndChain();
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    // The id has to be cleared before NextStage, which stores the id of the action it queues.
    // Cleared afterwards, the new action's end would go unnoticed.
    actionId = -1;
    NextStage();
  }
  return event.kind;
}

void TGraspB::NextStage() {
  switch (graspStage) {
    case kStageGrasping:
      // The order is the preference, and each call returns true only once its action is queued and
      // the id and stage are set. So a refused turn still leaves a throw from where the creature
      // stands, and a refused throw a devour.
      if (TurnToThrow() || Throw() || Devour()) return;
      EndChain();
      return;
    case kStageTurning:
      // The turn is done, so it is not tried again.
      if (Throw() || Devour()) return;
      EndChain();
      return;
    default:
      // A finished throw or devour is the end of the chain. With the stage back at none, Stop
      // leaves the grasp attachments alone.
      graspStage = kStageNone;
      EndChain();
      return;
  }
}

// Searches for a target even if one is already known. When the turn is refused, the target found
// stays set, and Throw uses it without another search.
bool TGraspB::TurnToThrow() {
  const TGraspBR* own = Own();
  if (!character || !own || !own->throwEnabled || !FindThrowTarget()) return false;
  auto* target = throwTarget.As<TCharacterE>();
  const TEVector3 from = GraspWorldPosition(character);
  const TEVector3 to = GraspWorldPosition(target);
  // Height is left out, so the turn stays level. An offset of 3 and 4 has length 5 and gives the
  // direction 0.6, 0.8.
  float dx = to.x - from.x, dz = to.z - from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // A target straight above or below has length 0; the division is skipped and the direction stays
  // zero instead of becoming invalid.
  if (length > 0.0f) {
    dx /= length;
    dz /= length;
  }
  TCStrikeTurnRequest turn;
  InitStrikeTurnRequest(&turn);
  turn.direction = {dx, 0.0f, dz};
  turn.speedFactor = 1.0f;
  const int32_t queued = character->QueueTurnAction(turn);
  if (queued < 0) return false;
  actionId = queued;
  graspStage = kStageTurning;
  return true;
}

bool TGraspB::Throw() {
  const TGraspBR* own = Own();
  if (!character || !own || !own->throwEnabled) return false;
  // Keeps the target the creature has turned to. Only when there is none is a new one looked for.
  if (!throwTarget.Get() && !FindThrowTarget()) return false;
  TCLocation at;
  at.entity = throwTarget;
  const int32_t started = character->StartThrow(GetActionSelection(), at);
  if (started < 0) return false;
  actionId = started;
  graspStage = kStageThrowing;
  return true;
}

bool TGraspB::Devour() {
  const TGraspBR* own = Own();
  if (!character) return false;
  // Normally something must still hang in the grasp. Forcing the devour skips that test, so the
  // action may start with nothing attached.
  if (!(own && own->forceDevour) && !character->HasGraspAttachment()) return false;
  const int32_t started = character->StartDevour(GetActionSelection());
  if (started < 0) return false;
  actionId = started;
  graspStage = kStageDevouring;
  return true;
}
