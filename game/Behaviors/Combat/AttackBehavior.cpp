/*
 * Picks one target within strike range, queues a single strike at it and finishes once that strike
 * is no longer pending. The search walks what the seeker perceives and puts its questions to a
 * rules object, which here hands them to the owning behaviour and its resource. CanStart and Start
 * each run the search and nothing is kept between them, so Start can still fail after CanStart
 * agreed. The strike's action id ties the rest together: Start stores it, Update polls it and Stop
 * takes it back.
 */
#include "game/Behaviors/Combat/AttackBehavior.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterResource.h"

// ---------------------------------------------------------------------------
// The search.

int32_t FindAttackTarget(TAttackBehaviorTargeting* targeting, TMoveTarget* out) {
  TCharacterE* character = targeting ? targeting->GetSeeker() : nullptr;
  if (!character) {
    ClearMoveTarget(out);
    return 0;
  }
  // A forced target settles the search by itself, since both outcomes of this branch return. When
  // it cannot be resolved, is refused or is out of reach, the answer is no target, not the next
  // best one.
  const TMoveTarget& forced = character->forcedTarget;
  if (IsMoveTargetSet(forced) || forced.entity.Get()) {
    TKZMoveDestination resolved;
    InitMoveDestination(&resolved);
    if (ResolveMoveTarget(&resolved, forced, character->GetEntityWorld()) < 0 || !resolved.entity ||
        !resolved.entity->IsKindOf(TLocalEntity::kClassId)) {
      ClearMoveTarget(out);
      return 0;
    }
    // The kind filters and the priorities are not asked here, so a forced NPC passes this step
    // even with attackNPC at 0. Reach is tested on the forced target as given, while the caller
    // receives the resolved entity.
    if (targeting->IsValidTarget(resolved.entity) && targeting->IsReachable(forced))
      return SetMoveTargetEntity(resolved.entity, out);
    ClearMoveTarget(out);
    return 0;
  }
  const TTargetPrioritySet* priorities = targeting->GetTargetPriorities();
  TKZEntity* best = nullptr;
  // Starting at 0 with a strict comparison means a priority of 0 excludes an entity altogether.
  // With scores of 1, priorities 0, 2 and 2 pick the second entity, because the third only equals
  // it.
  float bestScore = 0.0f;
  for (size_t i = 0; i < character->interactionManager.partners.size(); ++i) {
    auto* entity = character->interactionManager.partners[i].entity.As<TKZEntity>();
    if (!entity) continue;
    if (!entity->IsCharacter()) {
      if (!targeting->AllowsInanimate()) continue;
    } else if (entity->IsKindOf(TMinionE::kClassId) || entity->IsKindOf(TAvatarE::kClassId)) {
      if (!targeting->AllowsPlayerCharacters()) continue;
    } else if (!targeting->AllowsNPCs()) {
      continue;
    }
    // The kind filters above come first, then validity, then reach, so a move target is built only
    // for entities that have passed the rest.
    if (!targeting->IsValidTarget(entity)) continue;
    TMoveTarget candidate;
    SetMoveTargetEntity(entity, &candidate);
    const bool reachable = targeting->IsReachable(candidate);
    // Cleared before the answer is looked at, so that a refused candidate gives up its move target
    // as well.
    ClearMoveTarget(&candidate);
    if (!reachable) continue;
    const float score = (priorities ? priorities->GetPriority(entity) : 1.0f) * targeting->GetTargetScore(entity);
    if (score > bestScore) {
      bestScore = score;
      best = entity;
    }
  }
  if (best) return SetMoveTargetEntity(best, out);
  ClearMoveTarget(out);
  return 0;
}

// ---------------------------------------------------------------------------
// The resources.

void TAttackBR::SerializeFields(TEStorageStream* stream) {
  // The base's fields come first, then this class's under their own numbers. The defaults passed
  // here equal the member initialisers, and the two have to be changed together.
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeByteDefault(attackFriendly, 0, 40);
  stream->SerializeByteDefault(attackInanimate, 0, 41);
  stream->SerializeEmbedded(&targetPriorities, this, 42);
  stream->SerializeByteDefault(attackImmuneTargets, 1, 43);
  stream->SerializeByteDefault(attackPlayerCharacters, 1, 44);
  stream->SerializeByteDefault(attackNPC, 1, 45);
}

void TAttackBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Attack Friendly", "Sets whether the Character will attack friendly targets", &attackFriendly);
  answer.Bool("Attack Inanimate", "Sets whether the Character will attack objects", &attackInanimate);
  answer.Bool("Attack Player Characters", "Sets whether the Character will attack theavatar and minions",
              &attackPlayerCharacters);
  answer.Bool("Attack NPC", "Sets whether the Character will attack NPCs", &attackNPC);
  answer.Member("Target Priorities", "Target priorities to use when picking targets", kPropertyTypeSettingsLink,
                &targetPriorities);
  answer.Bool("Attack Immune Targets",
              "If set to true then candidates that are actually immune to the damage that will be inflicted will "
              "still be targeted.",
              &attackImmuneTargets);
}

void TAttackBR::CreateBehavior(TERef& out) { TECreateObject<TAttackB>(out); }

// The priorities are resolved after the base's links and released before them, in mirrored order.
void TAttackBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TCBehaviorResource::ResolveLinks(table, kind);
  ResolveBehaviorPriorities(&targetPriorities, kind);
}

void TAttackBR::ReleaseLinks() {
  targetPriorities.Unresolve();
  TCBehaviorResource::ReleaseLinks();
}

void TAttackNonBomberBR::CreateBehavior(TERef& out) { TECreateObject<TAttackNonBomberB>(out); }

// ---------------------------------------------------------------------------
// The attack behaviour's rules.

bool TAttackBTargeting::IsValidTarget(TKZEntity* entity) {
  // Activity is tested here and not in CanAttack, so a direct caller of CanAttack does not get
  // that check.
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId) || !static_cast<TLocalEntity*>(entity)->IsActive())
    return false;
  return owner->CanAttack(entity);
}

bool TAttackBTargeting::IsReachable(const TMoveTarget& target) {
  TCharacterE* character = owner->character;
  // A target that is only a place, without an entity, is never in reach for a strike.
  if (!character || !target.entity.Get()) return false;
  return character->IsInStrikeRange(target, nullptr, 0.0f);
}

// Without an attack resource objects are refused while both character filters below allow; these
// are the same answers as the resource's defaults give.
bool TAttackBTargeting::AllowsInanimate() {
  const TAttackBR* own = owner->GetAttackResource();
  return own && own->attackInanimate;
}

bool TAttackBTargeting::AllowsPlayerCharacters() {
  const TAttackBR* own = owner->GetAttackResource();
  return own ? own->attackPlayerCharacters != 0 : true;
}

bool TAttackBTargeting::AllowsNPCs() {
  const TAttackBR* own = owner->GetAttackResource();
  return own ? own->attackNPC != 0 : true;
}

float TAttackBTargeting::GetTargetScore(TKZEntity* entity) { return owner->GetTargetScore(entity); }

const TTargetPrioritySet* TAttackBTargeting::GetTargetPriorities() {
  const TAttackBR* own = owner->GetAttackResource();
  // With null the search weighs each entity with a priority of 1.
  return own ? own->targetPriorities.GetSet() : nullptr;
}

TCharacterE* TAttackBTargeting::GetSeeker() { return owner->character; }

// ---------------------------------------------------------------------------
// The behaviour.

TAttackB::TAttackB() : targeting(this) { InitHostilityLink(&hostilityLink); }

TAttackB::~TAttackB() { DestroyHostilityLink(&hostilityLink); }

TAttackBR* TAttackB::GetAttackResource() const {
  return resource && resource->IsKindOf(TAttackBR::kClassId) ? static_cast<TAttackBR*>(resource) : nullptr;
}

bool TAttackB::CanAttack(TKZEntity* entity) { return CanAttackAs(entity, false); }

// Characters go through the group, explosive and controlled-state tests first; objects skip these
// and are judged by the damage query alone.
bool TAttackB::CanAttackAs(TKZEntity* entity, bool nonBomber) {
  if (!entity || !character || !entity->IsKindOf(TLocalEntity::kClassId)) return false;
  const TAttackBR* own = GetAttackResource();
  const bool friendly = own && own->attackFriendly;
  if (entity->IsCharacter()) {
    auto* candidate = static_cast<TCharacterE*>(entity);
    // Attacking friends still spares the seeker's own group. The null test keeps two characters
    // without any group from counting as group mates.
    if (friendly && candidate->group.Get() && candidate->group.Get() == character->group.Get()) return false;
    if (nonBomber && CarriesExplosive(candidate)) return false;
    const bool accepted = candidate->stateFlags & TCharacterE::kStateControlled ? AcceptsFlaggedTarget()
                                                                                : AcceptsUnflaggedTarget();
    if (!accepted) return false;
  }
  DamageQuery query;
  BuildSeekerQuery(character, nonBomber, &query);
  // These two fields are set after BuildSeekerQuery, which fills the same query. Friendly targets
  // are let through for characters only, so a friendly object gains nothing from the setting.
  query.friendlyAllowed = entity->IsCharacter() && friendly ? 1 : 0;
  query.ignoreImmunity = own ? own->attackImmuneTargets : 1;
  return static_cast<TLocalEntity*>(entity)->CanBeTargetedBy(&query);
}

// Only a refusal touches the delay: a failed condition and an empty search each set their own. The
// target found is dropped, as Start searches again.
bool TAttackB::CanStart() {
  if (!TestCondition()) {
    delay = kFailedStartDelay;
    return false;
  }
  TMoveTarget found;
  FindAttackTarget(&targeting, &found);
  const bool any = found.entity.Get() != nullptr;
  ClearMoveTarget(&found);
  if (!any) delay = kNoTargetDelay;
  return any;
}

int32_t TAttackB::Start(TCharacterE* owner) {
  const int32_t started = TCBehavior::Start(owner);
  if (started < 0) return started;
  if (!character) return -1;
  // The link gets its owner now but its target only once the strike is queued, so a failed start
  // leaves no target in it.
  SetHostilityLinkOwner(&hostilityLink, character);
  TMoveTarget target;
  FindAttackTarget(&targeting, &target);
  if (!IsMoveTargetSet(target) && !target.entity.Get()) return -1;
  const float none[2] = {0.0f, 0.0f};
  strikeActionId = character->AttackTarget(target, none, nullptr, 0);
  // A negative id is the failure code itself and is passed on to the caller.
  if (strikeActionId < 0) {
    const int32_t failed = strikeActionId;
    ClearMoveTarget(&target);
    return failed;
  }
  // The entity is read out of the move target, so this has to come before the clear below.
  SetHostilityLinkTarget(target.entity.As<TKZEntity>(), &hostilityLink);
  ClearMoveTarget(&target);
  return 0;
}

void TAttackB::Stop() {
  // Cleared first: an interrupt that ends the strike reports to a behaviour
  // that no longer holds it.
  const int32_t held = strikeActionId;
  strikeActionId = -1;
  if (held != -1 && character) character->QueueInterruptAction();
  ClearHostilityLink(&hostilityLink);
  TCBehavior::Stop();
}

// No wind-down is awaited: the finished flag is set in the same call, and interrupting a strike
// still held is left to Stop.
void TAttackB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  flags |= kFlagFinished;
}

void TAttackB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  // A missing character or strike id also falls through to the stop request, so the behaviour
  // cannot linger with nothing to wait for.
  if (character && strikeActionId != -1 && character->actionControl.IsActionPending(strikeActionId)) return;
  RequestStop(nullptr);
}
