/*
 * Picks a target for a character and walks it there, planning again at intervals while the target
 * moves. FindTarget chooses from the forced target or the perceived entities, and PlanMove turns
 * the choice into a destination on the movement controller. CanStart only tests that there is
 * something to walk to; Start and then Update call PlanMove, and Update also notices when the
 * movement has gone idle. Entities that could not be reached go into the character's failure list,
 * which FindTarget reads to pass over them. The stop ranges decide both when a target is near
 * enough and how far it must drift before a new move is worthwhile.
 */
#include "game/Behaviors/Core/TargetBehavior.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Blocks/Blocks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Items/Explosives.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZAnnouncement.h"

namespace {

float NonNegative(float value) { return value <= 0.0f ? 0.0f : value; }

}  // namespace

// ---------------------------------------------------------------------------
// Stop ranges.

void TTBRStopRanges::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The field number is 40 plus the kind's index, so changing the order of the kinds would load
  // stored ranges into the wrong ones.
  for (int32_t i = 0; i < kKindCount; ++i) stream->SerializeFloatDefault(ranges[i], 1.0f, 40 + i);
}

void TTBRStopRanges::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The rows must stay in the order of the range kinds, since the loop pairs row i with ranges[i].
  static const char* const kNames[kKindCount][2] = {
      {"Default Range",
       "The default stop range (will be used if we could not match a target to any of the specified ranges)."},
      {"Character Range", "Stop range for characters."},
      {"Damage Block Range", "Stop range for damage blocks."},
      {"Damage Object Range", "Stop range for damage objects."},
  };
  for (int32_t i = 0; i < kKindCount; ++i) {
    if (!answer.Declare(kNames[i][0], kNames[i][1], kPropertyTypeFloat)) continue;
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(ranges[i]));
    else
      ranges[i] = NonNegative(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
}

void TTBRStopRanges::SetAll(float value) {
  for (float& range : ranges) range = NonNegative(value);
}

// An entity that is neither a character nor one of the two damage classes gets the default range,
// as does null.
float GetStopRangeFor(const TTBRStopRanges& ranges, TKZEntity* entity) {
  if (!entity) return ranges.ranges[TTBRStopRanges::kDefault];
  if (entity->IsCharacter()) return ranges.ranges[TTBRStopRanges::kCharacter];
  if (entity->IsKindOf(TDamageBE::kClassId)) return ranges.ranges[TTBRStopRanges::kDamageBlock];
  if (entity->IsKindOf(TDamageOE::kClassId)) return ranges.ranges[TTBRStopRanges::kDamageObject];
  return ranges.ranges[TTBRStopRanges::kDefault];
}

// ---------------------------------------------------------------------------
// The resource.

void TTargetBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeFloatDefault(maxRange, 64.0f, 30);
  stream->SerializeFloatDefault(maxRangeSpread, 5.0f, 31);
  stream->SerializeEmbedded(&targetPriorities, this, 32);
  stream->SerializeFloatDefault(legacyStopRange, 0.0f, 33);
  stream->SerializeByteDefault(attackImmuneTargets, 1, 34);
  stream->SerializeEmbedded(&stopRanges, this, 35);
  stream->SerializeIntDefault(stopRangesConverted, 0, 36);
  // Data without field 36 reads as 0 and has a single stop range in field 33. That value is copied
  // to every kind, so a stored 3 gives 3 for each, and the flag is set so that a later save and
  // load keeps the separate ranges. This has to follow the reads above, or field 35 would
  // overwrite the copy.
  if (stream->HasMode(kStorageModeRead) && stopRangesConverted == 0) {
    stopRanges.SetAll(legacyStopRange);
    stopRangesConverted = 1;
  }
}

void TTargetBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("MaxRange (m)",
               "How close the target must be for the Behavior to be picked. In Home behaviors, the behavior is "
               "picked more often outside this range",
               &maxRange);
  answer.Float("dMaxRange (+-)", "Random +- to add to MaxRange", &maxRangeSpread);
  answer.Member("Stop Ranges", "How far from a target to stop moving", kPropertyTypeObject, &stopRanges);
  answer.Member("Target Priorities", "Target priorities to use when picking targets", kPropertyTypeSettingsLink,
                &targetPriorities);
  answer.Bool("Attack Immune Targets",
              "If set to true then candidates that are actually immune to the damage that will be inflicted will "
              "still be targeted.",
              &attackImmuneTargets);
}

void TTargetBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TCBehaviorResource::ResolveLinks(table, kind);
  ResolveBehaviorPriorities(&targetPriorities, kind);
}

// Each step may come up empty, through a null kind, a manager of another class or no system pack;
// the result is then null.
TBehaviorRS* FindBehaviorSettings(const TCharacterR* kind) {
  auto* manager = kind ? dynamic_cast<TResourceManager*>(kind->GetResourceManager()) : nullptr;
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  return pack ? &pack->GetBehaviorSettings() : nullptr;
}

// Without settings the link is left as it was, and the target searches use a weight of 1 when it
// yields no set.
void ResolveBehaviorPriorities(TTargetPriorityLink* link, const TCharacterR* kind) {
  if (TBehaviorRS* settings = FindBehaviorSettings(kind)) link->Resolve(&settings->targetPriorities);
}

void TTargetBR::ReleaseLinks() {
  targetPriorities.Unresolve();
  TCBehaviorResource::ReleaseLinks();
}

// ---------------------------------------------------------------------------
// Seekers.

void BuildSeekerQuery(TCharacterE* seeker, bool physicalOnly, DamageQuery* query) {
  // Builds the question "could this character hurt you?" that candidates answer in
  // CanBeTargetedBy. A null seeker gets the initialised query with no side and no damage set here.
  InitDamageQuery(query);
  query->asker = seeker;
  if (!seeker) return;
  // A parent character's side takes precedence over the group's; with neither, the side stays as
  // initialised.
  if (seeker->parentCharacter) {
    query->askerSide = seeker->parentCharacter->GetSide();
  } else if (auto* group = static_cast<TGroupE*>(seeker->group.Get())) {
    query->askerSide = group->side.As<TKZEntity>();
  }
  // All channels are zeroed so that exactly one carries damage. A minion of kind 2 asks with 1 on
  // fire and 0 elsewhere, unless physicalOnly keeps it on the physical channel.
  for (float& channel : query->damage.channels) channel = 0.0f;
  int32_t channel = kChannelPhysical;
  if (!physicalOnly && seeker->IsKindOf(TMinionE::kClassId)) {
    const int32_t kind = static_cast<TMinionE*>(seeker)->GetMinionKind();
    if (kind == 2) channel = kChannelFire;
    if (kind == 8) channel = kChannelMagic;
  }
  query->damage.channels[channel] = 1.0f;
}

bool CarriesExplosive(TCharacterE* character) {
  TKZEntity* carried = character ? character->GetCarriedItem() : nullptr;
  return carried && carried->IsKindOf(TExplosiveIE::kClassId);
}

// ---------------------------------------------------------------------------
// The behaviour.

namespace {

TEVector3 Unset() { return {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset}; }

// The perceived entity at the index, or null for an empty entry.
TKZEntity* PerceivedAt(TCharacterE* character, size_t index) {
  return character->interactionManager.partners[index].entity.As<TKZEntity>();
}

// Two targets are the same only if entity, grid node and coordinates all match, so a target with
// no entity is told apart by its place.
bool SameMoveTarget(const TMoveTarget& a, const TMoveTarget& b) {
  if (a.entity.Get() != b.entity.Get()) return false;
  if (a.node.x != b.node.x || a.node.z != b.node.z || a.node.layer != b.node.layer) return false;
  // Unset coordinates (+infinity) compare equal.
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

float SquaredDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// Both links are initialised here and destroyed in the destructor; Stop only clears them, so they
// can be used again by the next start.
TTargetB::TTargetB() {
  InitHostilityLink(&moveHostility);
  InitHostilityLink(&targetHostility);
}

TTargetB::~TTargetB() {
  DestroyHostilityLink(&moveHostility);
  DestroyHostilityLink(&targetHostility);
}

TTargetBR* TTargetB::GetTargetResource() const {
  return resource && resource->IsKindOf(TTargetBR::kClassId) ? static_cast<TTargetBR*>(resource) : nullptr;
}

void TTargetB::Reset(TCharacterE* owner) {
  TCBehavior::Reset(owner);
  // The spread is the full width around the range, not the amount on each side. With 64 and 5 a
  // draw of 0 gives 61.5 and a draw of 1 gives 66.5. The draw holds until the next reset.
  if (const TTargetBR* own = GetTargetResource())
    effectiveMaxRange = own->maxRange - own->maxRangeSpread * 0.5f + RandomUnit() * own->maxRangeSpread;
}

void TTargetB::ArmActivateDelay() {
  TCBehavior::ArmActivateDelay();
  // Takes back kIdlePriorityNothingToDo, which a failed CanStart or Start leaves behind.
  idlePriority = kIdlePriority;
}

void TTargetB::OnAttacked(TEObject* attacker) {
  (void)attacker;
  // Being attacked restores the normal idle priority even if the last search found nothing to do.
  idlePriority = kIdlePriority;
}

void TTargetB::Stop() {
  ClearHostilityLink(&moveHostility);
  ClearHostilityLink(&targetHostility);
  TCBehavior::Stop();
}

void TTargetB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  flags |= kFlagFinished;
}

// The two move handlers here return at once when given an event. The end of a walk is acted on
// from Update, which calls them with null.
int32_t TTargetB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) RequestStop(nullptr);
  if (event.kind == TCBehaviorEvent::kActionFailed) OnMoveFailed(&event);
  if (event.kind == TCBehaviorEvent::kActionSucceeded) OnMoveCompleted(&event);
  return event.kind;
}

uint32_t TTargetB::GetTargetClassId() { return TCharacterE::kClassId; }

float TTargetB::GetStopRange(TKZEntity* entity) {
  const TTargetBR* own = GetTargetResource();
  // Without a resource of the right class, a default-constructed set of ranges answers.
  return own ? GetStopRangeFor(own->stopRanges, entity) : GetStopRangeFor(TTBRStopRanges(), entity);
}

// Tests run from general to specific: the class, the candidate's own answer to the damage query,
// then the rules for characters only. Other entities are accepted as soon as the query passes.
bool TTargetB::IsValidTarget(TKZEntity* entity) {
  if (!entity || !character || !entity->IsKindOf(TLocalEntity::kClassId)) return false;
  DamageQuery query;
  BuildSeekerQuery(character, false, &query);
  const TTargetBR* own = GetTargetResource();
  // With no resource, immune candidates are accepted, the same as when the property is set.
  query.ignoreImmunity = own ? own->attackImmuneTargets : 1;
  if (!static_cast<TLocalEntity*>(entity)->CanBeTargetedBy(&query)) return false;
  if (!entity->IsCharacter()) return true;
  auto* candidate = static_cast<TCharacterE*>(entity);
  if (!AllowsExplosiveCarrier() && CarriesExplosive(candidate)) return false;
  if (!candidate->IsEntityActive()) return false;
  // Just one of the two hooks is asked, chosen by whether the candidate has the controlled flag.
  return candidate->stateFlags & TCharacterE::kStateControlled ? AcceptsFlaggedTarget() : AcceptsUnflaggedTarget();
}

float TTargetB::ScoreTarget(TKZEntity* entity) {
  if (!entity || !character || !entity->IsKindOf(TKZLocalEntity::kClassId)) return 0.0f;
  const float stop = GetStopRange(entity);
  const TCharacterR* kind = character->GetCharacterResource();
  // Reach adds up weapon range, scaled strike range and the range drawn in Reset. With 2, 1 and 64
  // it is 67.
  const float reach = character->GetWeaponRange() + character->GetScale() * (kind ? kind->strikeRange : 0.0f) +
                      effectiveMaxRange;
  const float squared =
      SquaredDistance(character->GetWorldTransform().position,
                      static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position);
  const float distance = squared > 0.0f ? std::sqrt(squared) : 0.0f;
  // A target closer than its stop range scores 0 too, since there is no need to walk to it.
  if (distance > reach || distance < stop) return 0.0f;
  // Nearer scores higher: with a reach of 67, a target at 10 scores 58. The extra 1 keeps a target
  // exactly at the reach above 0, which FindTarget would otherwise drop.
  return reach + 1.0f - distance;
}

void TTargetB::FindTarget(TMoveTarget* out) {
  if (!character) {
    ClearMoveTarget(out);
    return;
  }
  TBEntityFailureList* failures = &character->behaviorManager.failures;
  const TMoveTarget& forced = character->forcedTarget;
  // A forced target excludes every other candidate. If it does not resolve, is on the failure list
  // or is not valid, the result is no target at all, not a perceived one. Its score and priority
  // are not asked.
  if (IsMoveTargetSet(forced) || forced.entity.Get()) {
    TKZMoveDestination resolved;
    InitMoveDestination(&resolved);
    TKZEntity* entity = nullptr;
    if (ResolveMoveTarget(&resolved, forced, character->GetEntityWorld()) >= 0 && resolved.entity &&
        resolved.entity->IsKindOf(TLocalEntity::kClassId))
      entity = resolved.entity;
    if (entity && (IgnoresFailedTargets() || FindFailure(failures, entity) < 0) && IsValidTarget(entity))
      SetMoveTargetEntity(entity, out);
    else
      ClearMoveTarget(out);
    return;
  }
  const uint32_t classId = GetTargetClassId();
  const TTargetBR* own = GetTargetResource();
  const TTargetPrioritySet* priorities = own ? own->targetPriorities.GetSet() : nullptr;
  TKZEntity* best = nullptr;
  float bestScore = 0.0f;
  for (size_t i = 0; i < character->interactionManager.partners.size(); ++i) {
    TKZEntity* entity = PerceivedAt(character, i);
    if (!entity || !entity->IsKindOf(classId)) continue;
    if (!IgnoresFailedTargets() && FindFailure(failures, entity) >= 0) continue;
    if (!IsValidTarget(entity)) continue;
    const float weight = priorities ? priorities->GetPriority(entity) : 1.0f;
    // The weight can outrank distance: a score of 20 with weight 2 beats a score of 30 with weight
    // 1.
    const float score = ScoreTarget(entity) * weight;
    // Only scores above 0 can win, and of equal scores the first perceived entity stays.
    if (score > bestScore) {
      bestScore = score;
      best = entity;
    }
  }
  if (best)
    SetMoveTargetEntity(best, out);
  else
    ClearMoveTarget(out);
}

bool TTargetB::InStopRange(const TMoveTarget& target) {
  if (!character) return false;
  auto* entity = target.entity.As<TKZEntity>();
  const bool activeEntity = entity && entity->IsActive();
  // With no active entity the target needs a position of its own; it is then measured with the
  // default range.
  if (!activeEntity && target.x == kMoveTargetUnset) return false;
  const float range = GetStopRange(activeEntity ? entity : nullptr);
  // A range of 0 is never "in range", so such a walk is not ended by distance here.
  if (!StopsWhenInRange() || !(range > 0.0f)) return false;
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  if (ResolveMoveTarget(&resolved, target, character->GetEntityWorld()) < 0) return false;
  // The edge counts as inside: a range of 3 at a distance of 3 compares 9 with 9 and is true.
  return range * range >= SquaredDistance(resolved.worldPosition, character->GetWorldTransform().position);
}

// Measures how far the target has moved from the spot last aimed at, not how far the character
// still has to go. The stop range is the tolerance, raised to kMinimumReplanDistance so that small
// movements near a short range do not restart the walk.
bool TTargetB::NeedsNewMove(const TMoveTarget& target, const TEVector3& position) {
  if (!SameMoveTarget(target, moveTarget)) return true;
  float range = GetStopRange(target.entity.As<TKZEntity>());
  if (!(range > kMinimumReplanDistance)) range = kMinimumReplanDistance;
  return SquaredDistance(position, aimPosition) > range * range;
}

bool TTargetB::CanStart() {
  if (!TestCondition()) {
    delay = kFailedStartDelay;
    return false;
  }
  TMoveTarget found;
  FindTarget(&found);
  // Having no target and already standing close enough are treated alike: the idle priority
  // changes and the next try waits.
  if (!IsMoveTargetSet(found) || InStopRange(found)) {
    idlePriority = kIdlePriorityNothingToDo;
    delay = kFailedStartDelay;
    ClearMoveTarget(&found);
    return false;
  }
  // The find is thrown away on purpose of the test alone; PlanMove searches again when the
  // behaviour starts.
  ClearMoveTarget(&found);
  phase = kPhaseReady;
  return true;
}

int32_t TTargetB::Start(TCharacterE* owner) {
  const int32_t started = TCBehavior::Start(owner);
  if (started < 0) return started;
  SetHostilityLinkOwner(&moveHostility, character);
  SetHostilityLinkOwner(&targetHostility, character);
  replanTimer = 0;
  // Clearing the old targets makes NeedsNewMove true, so the first plan sets up a real move
  // instead of keeping one from an earlier run. The zero replanTimer also lets the first Update
  // plan again.
  ClearMoveTarget(&currentTarget);
  ClearMoveTarget(&moveTarget);
  aimPosition = Unset();
  if (PlanMove() < 0) {
    // A refused start keeps no hostility registered.
    ClearHostilityLink(&moveHostility);
    ClearHostilityLink(&targetHostility);
    idlePriority = kIdlePriorityNothingToDo;
    delay = kFailedStartDelay;
    return -1;
  }
  // The links can be pointed only after PlanMove, which fills in both targets.
  if (TracksTargetLinks()) {
    SetHostilityLinkTarget(moveTarget.entity.As<TKZEntity>(), &moveHostility);
    SetHostilityLinkTarget(currentTarget.entity.As<TKZEntity>(), &targetHostility);
  }
  idlePriority = GetActiveIdlePriority();
  return 0;
}

int32_t TTargetB::MoveToTarget(const TMoveTarget& target, TMovementController* controller) {
  auto* entity = target.entity.As<TKZEntity>();
  if (!controller || !entity || !entity->IsKindOf(TLocalEntity::kClassId)) return -1;
  return SetMovementDestinationEntity(controller, static_cast<TLocalEntity*>(entity));
}

// Returns -5 when there is no target, -1 when the target cannot be resolved or reached, and 0 when
// a move was set up or the current one still serves. Callers treat any negative result as the end
// of the walk.
int32_t TTargetB::PlanMove() {
  if (!character) return -1;
  TMoveTarget target;
  FindTarget(&target);
  if (!IsMoveTargetSet(target)) return -5;
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  if (ResolveMoveTarget(&resolved, target, character->GetEntityWorld()) < 0) {
    ClearMoveTarget(&target);
    return -1;
  }
  uint32_t moveFlags = UsesWideMoveFlags() ? kWideMoveFlags : kMoveFlags;
  // Returning here leaves the controller untouched, so a walk in progress goes on without
  // interruption.
  if (!NeedsNewMove(target, resolved.worldPosition)) {
    ClearMoveTarget(&target);
    return 0;
  }
  TMovementController* controller = character->GetMovementController();
  // The old movement is put to idle before the controller is initialised again for the new one.
  if (!character->IsMovementIdle()) character->ResetMovementToIdle();
  moveActionId = -1;
  InitMovementController(controller);
  auto* selection = const_cast<TCActionSelection*>(GetActionSelection());
  controller->search.actionSet = selection;
  // Both targets start out equal, but the end of a move clears only moveTarget, while
  // currentTarget keeps the last choice.
  AssignMoveTarget(&currentTarget, target);
  AssignMoveTarget(&moveTarget, target);
  ClearMoveTarget(&target);
  aimPosition = resolved.worldPosition;
  controller->search.moveKind = 2;
  auto* entity = moveTarget.entity.As<TKZEntity>();
  if (entity) {
    // With the move skipped, the targets and the aim are already recorded and the controller gets
    // no destination.
    if (SkipsMove()) return 0;
    // An accepted destination with no target nodes counts as a failure as well. Recording the
    // entity makes later searches pass over it, unless IgnoresFailedTargets says otherwise.
    if (MoveToTarget(moveTarget, controller) < 0 || controller->search.targets.GetCount() == 0) {
      RecordEntityFailure(resolved.entity ? static_cast<TEObject*>(resolved.entity) : entity,
                          &character->behaviorManager.failures);
      return -1;
    }
  } else {
    const TKZNode node{resolved.nodeX, resolved.nodeZ, resolved.nodeLayer};
    // A layer of -1 means there is no grid node to pass. A refused position does not fail the
    // plan; it only changes the movement flags.
    if (SetMovementDestinationByPosition(controller, aimPosition, GetArrivalRadius(),
                                         node.layer == -1 ? nullptr : &node) < 0)
      moveFlags = 2;
    controller->search.lookAt = aimPosition;
  }
  controller->destination = aimPosition;
  controller->search.actionSet = selection;
  // The stop range is applied to entities only; a bare position was given its arrival radius
  // above.
  if (entity) {
    const float stop = GetStopRange(entity);
    controller->search.stopDistance = stop;
    controller->arrivalDistance = stop;
  }
  SetMovementFlags(controller, moveFlags, kOptionalMoveFlags);
  return 0;
}

// Interrupts the current action only if the character was still moving, but marks the behaviour
// failed and finished in both cases.
void TTargetB::EndWalk() {
  if (character && !character->IsMovementIdle()) {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
  moveActionId = -1;
  phase = kPhaseFailed;
  RequestStop(nullptr);
}

void TTargetB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  if (flags & kFlagFinished) return;
  // Counts down by adding the negated time. The smallest 64-bit value has no positive counterpart,
  // so it is replaced by the largest one before it could overflow.
  replanTimer = AddMicrosecondsSaturated(replanTimer, elapsed == INT64_MIN ? INT64_MAX : -elapsed);
  if (replanTimer <= 0) {
    replanTimer = kReplanInterval;
    // A failed plan and an arrival within the stop range both end the walk, so arrival is noticed
    // only at a replan.
    if (PlanMove() < 0 || InStopRange(moveTarget)) {
      EndWalk();
      return;
    }
  }
  if (phase == kPhaseFailed || !character) return;
  if (character->IsMovementIdle()) {
    // Movement has stopped by itself; status 2 is taken as arrival and anything else as failure.
    if (GetMovementStatus(character->GetMovementController()) == 2)
      OnMoveCompleted(nullptr);
    else
      OnMoveFailed(nullptr);
  }
}

void TTargetB::OnMoveCompleted(const TCBehaviorEvent* event) {
  if (event) return;
  // Does not finish the behaviour. With moveTarget empty, the next replan no longer matches it and
  // sets up a new move if a target is found out of stop range.
  ClearMoveTarget(&moveTarget);
  aimPosition = Unset();
}

void TTargetB::OnMoveFailed(const TCBehaviorEvent* event) {
  if (event) return;
  if (character) {
    TKZMoveDestination resolved;
    InitMoveDestination(&resolved);
    // The target has to be resolved before it is cleared below, or there would be no entity to
    // record.
    if (ResolveMoveTarget(&resolved, moveTarget, character->GetEntityWorld()) >= 0 && resolved.entity)
      RecordEntityFailure(resolved.entity, &character->behaviorManager.failures);
    // A minion gives up its forced target, because FindTarget would go on considering that one
    // alone and never turn to the perceived entities.
    if (character->IsKindOf(TMinionE::kClassId)) ClearMoveTarget(&character->forcedTarget);
  }
  ClearMoveTarget(&moveTarget);
  EndWalk();
}
