/*
 * Decides when a big creature may shake off its riders, send out a shockwave or consume a victim,
 * adding its own conditions to those of the skill base. The shake and shockwave resources store
 * one number each, which the behaviour reads after a class check, with the stored default as
 * fallback. Shockwave and consume share one targeting test and then score what passes it. A
 * consume without a free mouth, too few shockwave targets or a shockwave skill that does not start
 * sets a short delay before the next try.
 */
#include "game/Behaviors/Creatures/BigCreatureSkillBehaviors.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Skills/Skill.h"
#include "game/Skills/SkillResources.h"
#include "kz/World/KZAnnouncement.h"

namespace {

// In microseconds, so 0.1 s.
constexpr int64_t kBigCreatureRetryDelay = 100000;

// The skill's "Attack Immune Targets"; true without a skill.
bool BigCreatureIgnoresImmunity(const TSkillB* behavior) {
  const auto* skill = behavior->skill.As<TCSkill>();
  const TCSkillResource* kind = skill ? skill->GetResource() : nullptr;
  return kind ? kind->attackImmuneTargets : true;
}

// The class check has to precede the cast, since CanTarget takes a TLocalEntity. A missing
// character or entity is simply no target.
bool BigCreatureCanTarget(TSkillB* behavior, TKZEntity* entity) {
  return behavior->character && entity && entity->IsKindOf(TLocalEntity::kClassId) &&
         behavior->character->CanTarget(static_cast<TLocalEntity*>(entity), BigCreatureIgnoresImmunity(behavior));
}

}  // namespace

// ---------------------------------------------------------------------------
// Shake.

void TShakeBR::SerializeFields(TEStorageStream* stream) {
  TSkillBR::SerializeFields(stream);
  // The same 1 second stands in the header and in IsApplicable's fallback. The three must agree,
  // or an absent field would mean something different from a missing resource.
  stream->SerializeFloatDefault(shakeDelay, 1.0f, 40);
}

void TShakeBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TSkillBR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Shake Delay (s)", "", &shakeDelay);
}

void TShakeBR::CreateBehavior(TERef& out) { TECreateObject<TShakeB>(out); }

uint32_t TShakeB::GetSkillClassId() { return TCShakeS::kClassId; }

// The attach time is read only when somebody rides, so an old time from riders long gone cannot
// trigger a shake.
bool TShakeB::IsApplicable() {
  if (!TSkillB::IsApplicable() || !character) return false;
  const TAttachTrackerParentE& riders = character->attachParent;
  if (riders.attachedCount <= 0) return false;
  const auto* own = resource && resource->IsKindOf(TShakeBR::kClassId) ? static_cast<const TShakeBR*>(resource) : nullptr;
  const int64_t wait = MicrosecondsFromSeconds(own ? own->shakeDelay : 1.0f);
  const int64_t now = character->GetEntityWorldTime();
  // The delay must be exceeded, not just reached: with 1 s and a first rider at 5000000, the shake
  // applies from 6000001 on.
  return now - riders.firstAttachTime > wait;
}

// ---------------------------------------------------------------------------
// Shockwave.

void TShockwaveBR::SerializeFields(TEStorageStream* stream) {
  TSkillBR::SerializeFields(stream);
  stream->SerializeIntDefault(minTargets, 2, 40);
}

void TShockwaveBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TSkillBR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Int("Min Targets", "", &minTargets);
}

void TShockwaveBR::CreateBehavior(TERef& out) { TECreateObject<TShockwaveB>(out); }

uint32_t TShockwaveB::GetSkillClassId() { return TCShockwaveS::kClassId; }

bool TShockwaveB::IsValidSkillTarget(TKZEntity* entity) { return BigCreatureCanTarget(this, entity); }

// Expects an entity that has passed IsValidSkillTarget, because the cast to TLocalEntity is not
// checked here. Without a skill of the shockwave's class there is no radius, and the score is 0.
float TShockwaveB::ScoreSkillTarget(TKZEntity* entity) {
  const auto* skill = this->skill.As<TCSkill>();
  const TCSkillResource* kind = skill ? skill->GetResource() : nullptr;
  if (!character || !entity || !kind || !kind->IsKindOf(TCShockwaveSR::kClassId)) return 0.0f;
  const float radius = static_cast<const TCShockwaveSR*>(kind)->damageRadius;
  const TEVector3 a = character->GetWorldTransform().position;
  const TEVector3 b = static_cast<TLocalEntity*>(entity)->GetWorldTransform().position;
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  // Squares are compared, which spares the root. A target exactly on the edge counts: with radius
  // 5 and an offset of 3, 0, 4, 25 is not greater than 25.
  if (dx * dx + dy * dy + dz * dz > radius * radius) return 0.0f;
  const TSkillBR* own = GetSkillResource();
  const TTargetPrioritySet* priorities = own ? own->targetPriorities.GetSet() : nullptr;
  // Without a priority set everything within the radius scores 1. With one, a priority of 0 takes
  // the target out of the count.
  return priorities ? priorities->GetPriority(entity) : 1.0f;
}

int32_t TShockwaveB::CountTargets() {
  if (!character) return 0;
  int32_t count = 0;
  for (size_t i = 0; i < character->interactionManager.partners.size(); ++i) {
    auto* entity = character->interactionManager.partners[i].entity.As<TKZEntity>();
    // The validity test runs before the score, which relies on its class check. Objects may be
    // valid targets too, but only characters count towards the minimum.
    if (entity && entity->IsCharacter() && IsValidSkillTarget(entity) && ScoreSkillTarget(entity) > 0.0f) ++count;
  }
  return count;
}

bool TShockwaveB::CanStart() {
  if (!TSkillB::CanStart()) return false;
  const auto* own =
      resource && resource->IsKindOf(TShockwaveBR::kClassId) ? static_cast<const TShockwaveBR*>(resource) : nullptr;
  // With the default of 2, a single target in the radius refuses the start and sets the delay.
  if (CountTargets() >= (own ? own->minTargets : 2)) return true;
  delay = kBigCreatureRetryDelay;
  return false;
}

// Uses the skill as part of the start, with no separate approach to a target. If the skill
// refuses, the base has already started, so its result is returned and the failure is left in the
// phase and the delay.
int32_t TShockwaveB::Start(TCharacterE* owner) {
  const int32_t started = TSkillB::Start(owner);
  if (started < 0) return started;
  skillActionId = UseSkill();
  phase = kPhaseUsing;
  if (skillActionId < 0) {
    delay = kBigCreatureRetryDelay;
    phase = kPhaseFailed;
    return started;
  }
  // Set only after the skill has been accepted. A failed use therefore raises neither event 8 here
  // nor event 9 in Stop.
  shockwaveActive = 1;
  if (character) character->FireScriptEvent(kEventActivate, nullptr);
  return started;
}

void TShockwaveB::Stop() {
  if (shockwaveActive) {
    // The mark is cleared before the event goes out, so a second Stop, even one reached from a
    // script answering the event, raises no second event 9.
    shockwaveActive = 0;
    if (character) character->FireScriptEvent(kEventDeactivate, nullptr);
  }
  TSkillB::Stop();
}

// ---------------------------------------------------------------------------
// Consume.

void TConsumeBR::CreateBehavior(TERef& out) { TECreateObject<TConsumeB>(out); }

uint32_t TConsumeB::GetSkillClassId() { return TCConsumeS::kClassId; }

// The mouth is an attach point of colour 3. While it is taken no victim could be held, so the
// behaviour waits before asking again.
bool TConsumeB::IsApplicable() {
  if (!TSkillB::IsApplicable()) return false;
  if (character && character->attachParent.HasFreeAttachPoint(nullptr, kMouthColour, nullptr)) return true;
  delay = kBigCreatureRetryDelay;
  return false;
}

bool TConsumeB::IsValidSkillTarget(TKZEntity* entity) {
  if (!BigCreatureCanTarget(this, entity)) return false;
  // Targets that are not characters need no more than the shared test; the rules below concern
  // lifting a character.
  if (!entity->IsCharacter()) return true;
  auto* victim = static_cast<TCharacterE*>(entity);
  const TCharacterR* kind = victim->GetCharacterResource();
  if (!kind || !kind->liftable) return false;
  if (victim->stateFlags & TCharacterE::kStateAttached) return false;
  if (victim->attachParent.attachedCount > 0) return false;
  // TConsumeB answers false for flagged targets, so a controlled character is refused; any other
  // is left to the base's answer.
  return (victim->stateFlags & TCharacterE::kStateControlled) ? AcceptsFlaggedTarget() : AcceptsUnflaggedTarget();
}

// Nearness is all or nothing, so two victims in strike range score the same. The move target
// exists only for this test and is cleared before the result is returned; the distance is not
// used.
float TConsumeB::ScoreSkillTarget(TKZEntity* entity) {
  if (!character || !entity) return 0.0f;
  TMoveTarget at;
  SetMoveTargetEntity(entity, &at);
  float distance = 0.0f;
  const bool near = character->IsInStrikeRange(at, &distance, 0.0f);
  ClearMoveTarget(&at);
  return near ? 1.0f : 0.0f;
}
