/*
 * Lets a character use one of its own skills as a behaviour. Reset and Start settle which skill is
 * held, IsApplicable checks it against the character's mana, and CanStart stores the target that
 * Update turns towards and UseSkill hands to the skill. Update then moves the phase from ready,
 * through turning when there is a target, to using; a refused use and a finished skill action both
 * end in kPhaseFailed. One field, skillActionId, holds the turn's id first and the skill's id
 * afterwards. The script skill has no phases: it uses its bound skill in Start and waits for the
 * action's event.
 */
#include "game/Behaviors/Core/SkillBehavior.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Skills/Skill.h"
#include "kz/Entity/KZEntityList.h"

namespace {

// The level in the skill's resource wins; the skill's own field counts only when it has no
// resource.
int32_t SkillLevelOf(const TCSkill* skill) {
  const TCSkillResource* own = skill->GetResource();
  return own ? own->GetLevel() : skill->level;
}

}  // namespace

// ---------------------------------------------------------------------------
// The resource.

void TSkillBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeEmbedded(&targetPriorities, this, 30);
  stream->SerializeIntDefault(skillLevel, 0, 31);
}

void TSkillBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Target Priorities", "Target priorities to use when picking targets", kPropertyTypeSettingsLink,
                &targetPriorities);
  answer.Int("Skill Level", "If >0, links directly to the skill with the matching Level", &skillLevel);
}

void TSkillBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TCBehaviorResource::ResolveLinks(table, kind);
  ResolveBehaviorPriorities(&targetPriorities, kind);
}

void TSkillBR::ReleaseLinks() {
  targetPriorities.Unresolve();
  TCBehaviorResource::ReleaseLinks();
}

// ---------------------------------------------------------------------------
// The behaviour.

TSkillB::~TSkillB() { ClearMoveTarget(&target); }

const TSkillBR* TSkillB::GetSkillResource() const {
  return resource && resource->IsKindOf(TSkillBR::kClassId) ? static_cast<const TSkillBR*>(resource) : nullptr;
}

int32_t TSkillB::GetCharacterLevel() const {
  return character && character->IsKindOf(TMinionE::kClassId)
             ? static_cast<const TMinionE*>(character)->GetAppearanceLevel()
             : 0;
}

void TSkillB::Reset(TCharacterE* owner) {
  TCBehavior::Reset(owner);
  // A skill already held survives a reset, so the lookup below runs only while none is known.
  if (skill.Get() || !character) return;
  const TSkillBR* own = GetSkillResource();
  const uint32_t classId = GetSkillClassId();
  // A fixed level is exact: when this lookup finds nothing, the first-of-class search below is not
  // tried instead.
  if (own && own->skillLevel > 0) {
    skill = FindSkillOfClass(character->skillManager.list, classId, own->skillLevel);
    return;
  }
  for (const TERef& entry : character->skillManager.list)
    if (entry.Get() && entry.Get()->GetClassId() == classId) {
      skill = entry.Get();
      return;
    }
}

int32_t TSkillB::Start(TCharacterE* owner) {
  TCBehavior::Start(owner);
  const TSkillBR* own = GetSkillResource();
  const int32_t level = GetCharacterLevel();
  // Needs a resource without a fixed level and a minion whose appearance level is not 0. A held
  // skill of level 1 is replaced when the minion's level is 3, while a skill of level 0 fits any
  // level and stays.
  if (character && own && own->skillLevel <= 0 && level != 0) {
    auto* current = skill.As<TCSkill>();
    if (!current || (SkillLevelOf(current) > 0 && SkillLevelOf(current) != level))
      skill = FindSkillOfClass(character->skillManager.list, GetSkillClassId(), level);
  }
  return skill.Get() ? 0 : -1;
}

void TSkillB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  flags |= kFlagFinished;
}

bool TSkillB::IsApplicable() {
  auto* current = skill.As<TCSkill>();
  if (!current) {
    delay = kNoSkillDelay;
    phase = kPhaseNoSkill;
    return false;
  }
  const TCSkillResource* own = current->GetResource();
  // The comparison is strict, so mana exactly equal to the cost is enough.
  if (own && character && static_cast<float>(own->mana) > character->mana) {
    delay = kFailedStartDelay;
    return false;
  }
  return true;
}

bool TSkillB::CanStart() {
  if (TestCondition()) {
    if (!NeedsTarget()) {
      phase = kPhaseReady;
      return true;
    }
    FindSkillTarget(&target);
    auto* entity = target.entity.As<TKZEntity>();
    // An entity must still be active. A target without an entity passes if it has a position,
    // which an override of FindSkillTarget may supply.
    if ((entity && entity->IsActive()) || (!entity && target.x != kMoveTargetUnset)) {
      phase = kPhaseReady;
      return true;
    }
  }
  delay = kFailedStartDelay;
  return false;
}

// Draws on one source only: the group for an ally skill, else the forced target if there is one,
// else the perceived entities. A source that yields nothing clears the target; the next one is not
// tried.
void TSkillB::FindSkillTarget(TMoveTarget* out) {
  if (!character) {
    ClearMoveTarget(out);
    return;
  }
  const TSkillBR* own = GetSkillResource();
  const TTargetPrioritySet* priorities = own ? own->targetPriorities.GetSet() : nullptr;
  TKZEntity* best = nullptr;
  float bestScore = 0.0f;
  auto consider = [&](TKZEntity* entity) {
    if (!entity || !IsValidSkillTarget(entity)) return;
    const float score = ScoreSkillTarget(entity) * (priorities ? priorities->GetPriority(entity) : 1.0f);
    // Starting from 0 with a strict comparison means a score of 0 is no target, and the first of
    // equal scores stays. The base ScoreSkillTarget returns 0, so a class that needs a target must
    // override it or FindSkillTarget.
    if (score > bestScore) {
      bestScore = score;
      best = entity;
    }
  };
  if (TargetsAllies()) {
    if (TGroupE* group = character->GetGroup())
      for (int32_t i = 0; i < group->GetMemberCount(); ++i) consider(group->members.members.GetEntity(i));
  } else if (IsMoveTargetSet(character->forcedTarget) || character->forcedTarget.entity.Get()) {
    TKZMoveDestination resolved;
    InitMoveDestination(&resolved);
    TKZEntity* entity = nullptr;
    if (ResolveMoveTarget(&resolved, character->forcedTarget, character->GetEntityWorld()) >= 0 && resolved.entity &&
        resolved.entity->IsKindOf(TLocalEntity::kClassId))
      entity = resolved.entity;
    // A forced target passes the same validity and score tests, but its priority weight is not
    // asked.
    if (entity && IsValidSkillTarget(entity) && ScoreSkillTarget(entity) > 0.0f) best = entity;
  } else {
    for (size_t i = 0; i < character->interactionManager.partners.size(); ++i) {
      auto* entity = character->interactionManager.partners[i].entity.As<TKZEntity>();
      if (entity && entity->IsKindOf(TLocalEntity::kClassId)) consider(entity);
    }
  }
  if (best)
    SetMoveTargetEntity(best, out);
  else
    ClearMoveTarget(out);
}

int32_t TSkillB::UseSkill() {
  auto* current = skill.As<TCSkill>();
  if (!current || !character) return -1;
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  AssignMoveTarget(&request.target, target);
  // A negative answer from the check becomes the result and Use is not called; the request is
  // cleared either way.
  int32_t result = current->CanUse(request, nullptr);
  if (result >= 0) result = current->Use(request, nullptr);
  ClearSkillUseRequest(&request);
  return result;
}

void TSkillB::UseNow() {
  skillActionId = UseSkill();
  phase = skillActionId < 0 ? kPhaseFailed : kPhaseUsing;
}

bool QueueTurnToTarget(TCharacterE* character, const TMoveTarget& target, int32_t* actionId) {
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  if (ResolveMoveTarget(&resolved, target, character->GetEntityWorld()) < 0) return false;
  const TEVector3 at = character->GetWorldTransform().position;
  const float dx = resolved.worldPosition.x - at.x, dz = resolved.worldPosition.z - at.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // Height is ignored and a zero length is never divided by. With dx 3 and dz 4 the length is 5
  // and the direction (0.6, 0, 0.8).
  if (length > 0.0f) {
    TCStrikeTurnRequest turn;
    InitStrikeTurnRequest(&turn);
    turn.direction = {dx / length, 0.0f, dz / length};
    turn.speedFactor = 1.0f;
    *actionId = character->QueueTurnAction(turn);
  }
  return true;
}

void TSkillB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if ((flags & kFlagFinished) || !character) return;
  if (phase == kPhaseReady) {
    skillActionId = -1;
    if (NeedsTarget()) {
      if (!QueueTurnToTarget(character, target, &skillActionId)) {
        phase = kPhaseFailed;
        return;
      }
      phase = kPhaseTurning;
    } else {
      ClearMoveTarget(&target);
    }
    // Without a turn to wait for, because no target is needed, the character stands on the spot or
    // the turn's id is negative, the skill is used in this same update.
    if (skillActionId < 0) UseNow();
    return;
  }
  if (phase == kPhaseTurning) {
    // Only the turn's leaving is awaited, not its success; the skill is used either way.
    if (character->actionControl.IsActionPending(skillActionId)) return;
    UseNow();
    return;
  }
  if (phase == kPhaseUsing && !character->actionControl.IsActionPending(skillActionId)) phase = kPhaseFailed;
}

// ---------------------------------------------------------------------------
// The script skill.

int32_t TScriptSkillB::Start(TCharacterE* owner) {
  TCBehavior::Start(owner);
  auto* own = skill.As<TCSkill>();
  skillActionId = -1;
  if (own && character) {
    TSkillUseRequest none;
    InitSkillUseRequest(&none);
    // The request stays as initialised, with no target assigned. A refusal leaves the id at -1,
    // which makes the start fail.
    if (own->CanUse(none, nullptr) >= 0) skillActionId = own->Use(none, nullptr);
  }
  return skillActionId != -1 ? 0 : -1;
}

int32_t TScriptSkillB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
  } else if ((event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded) &&
             event.actionId == skillActionId) {
    // Success and failure both finish the behaviour; events of other actions are ignored by the id
    // test.
    flags |= kFlagFinished;
  }
  return event.kind;
}

void BindScriptSkill(TEObject* behavior, TEObject* skill) {
  if (!behavior || !behavior->IsKindOf(TScriptSkillB::kClassId)) return;
  // An object that is not a skill clears the binding, and Start then returns -1.
  static_cast<TScriptSkillB*>(behavior)->skill = skill && skill->IsKindOf(TCSkill::kClassId) ? skill : nullptr;
}
