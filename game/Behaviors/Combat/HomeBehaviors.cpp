/*
 * Fills in what the inherited target and skill behaviours ask for: which entity or place to go
 * for, how it scores and when the character has arrived. The home-bound behaviours resolve the
 * character's home position again each time they need it, and offer no target or score from a home
 * that does not resolve. Healing and resurrecting score a candidate 0 outside the skill's ranges.
 * Resurrecting also keeps a counter on the body, raised at the start and given back on stop or
 * destruction.
 */
#include "game/Behaviors/Combat/HomeBehaviors.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/BehaviorSkills.h"
#include "game/Characters/Skills/Effects.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZWorld.h"

namespace homebehaviors {

float HomeDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float HomeSquaredDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The cast is unchecked, so callers first establish that the entity is a local one:
// WithinSkillRanges through IsCharacter, TGuardB::ScoreTarget through IsKindOf.
TEVector3 HomePositionOf(TKZEntity* entity) {
  return static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
}

// The candidate's distance lies within the skill's ranges.
bool WithinSkillRanges(TCharacterE* character, const TCSkill* skill, TKZEntity* candidate) {
  if (!character || !skill || !candidate || !candidate->IsCharacter()) return false;
  const float d = HomeDistance(character->GetWorldTransform().position, HomePositionOf(candidate));
  // Both ends are inclusive: with ranges 2 to 10, distances of exactly 2 and 10 pass.
  return d >= skill->minimumRange && d <= skill->maximumRange;
}

constexpr uint32_t kFlagControlled = TCharacterE::kStateControlled;
constexpr uint8_t kHostile = 2;

}  // namespace homebehaviors
using namespace homebehaviors;

bool IsCorpseTarget(TCharacterE* asker, TKZEntity* candidate) {
  if (!asker || !candidate || !candidate->IsCharacter()) return false;
  auto* body = static_cast<TCharacterE*>(candidate);
  if (body->stateFlags & (kFlagControlled | TCharacterE::kStateDeathFade)) return false;
  if (!body->IsDead() || body->IsBeingResurrected()) return false;
  // The body is asked about the asker, not the other way round, and every answer except hostile
  // passes.
  return body->GetHostility(asker) != kHostile;
}

// ---------------------------------------------------------------------------
// Going home.

void TGoHomeBR::CreateBehavior(TERef& out) { TECreateObject<TGoHomeB>(out); }

// Both outputs are written only on success, so callers must check the answer before using them.
bool TGoHomeB::MeasureHome(float* distance, float* stopRange) {
  if (!character) return false;
  const TMoveTarget& home = character->GetHomePosition();
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  if (ResolveMoveTarget(&resolved, home, character->GetEntityWorld()) < 0) return false;
  *distance = HomeDistance(character->GetWorldTransform().position, resolved.worldPosition);
  *stopRange = GetStopRange(home.entity.As<TKZEntity>());
  return true;
}

void TGoHomeB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  float d = 0.0f, s = 0.0f;
  // A home that does not resolve leaves the previous priority standing.
  if (!MeasureHome(&d, &s)) return;
  // The stop range is tested first, so it wins even where it exceeds the maximum range. With a
  // stop range of 1 and a maximum of 20, a distance of 0.5 gives 16, 10 gives 32, exactly 20 still
  // 32, and 25 gives 80.
  if (s >= d)
    homePriority = kAtHome;
  else
    homePriority = d > effectiveMaxRange ? kStrayed : kAway;
}

void TGoHomeB::FindTarget(TMoveTarget* out) {
  float d = 0.0f, s = 0.0f;
  // Uses the same comparison as UpdatePriority, so a character that rates as at home is also given
  // nowhere to walk.
  if (!MeasureHome(&d, &s) || s >= d) {
    ClearMoveTarget(out);
    return;
  }
  AssignMoveTarget(out, character->GetHomePosition());
}

int32_t TGoHomeB::MoveToTarget(const TMoveTarget& target, TMovementController* controller) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!controller || !world) return 0;
  TKZMoveTargetQuery query;
  query.point = aimPosition;
  // An inner radius of 0 leaves no hole around the aim, so nodes right beside it are collected
  // too.
  query.innerRadius = 0.0f;
  query.outerRadius = GetStopRange(target.entity.As<TKZEntity>());
  world->GetNodeManagerObject().CollectMoveTargets(query, &controller->search.targets);
  return 0;
}

// ---------------------------------------------------------------------------
// Walking to a body.

void TTargetCorpseBR::CreateBehavior(TERef& out) { TECreateObject<TTargetCorpseB>(out); }

int32_t TTargetCorpseB::MoveToTarget(const TMoveTarget& target, TMovementController* controller) {
  auto* entity = target.entity.As<TKZEntity>();
  if (!character || !controller || !entity) return -1;
  return character->PlanMoveToReach(entity, &controller->search.targets);
}

float TTargetCorpseB::GetArrivalRadius() { return character ? character->GetTouchRange() : 0.0f; }

// ---------------------------------------------------------------------------
// Healing.

void THealBR::CreateBehavior(TERef& out) { TECreateObject<THealB>(out); }

uint32_t THealB::GetSkillClassId() { return TCHealS::kClassId; }

int32_t THealB::GetHealAmount() const {
  const auto* heal = skill.As<TCSkill>();
  return heal && heal->IsKindOf(TCHealS::kClassId) ? static_cast<const TCHealS*>(heal)->healAmount : 0;
}

bool THealB::IsValidSkillTarget(TKZEntity* entity) {
  if (!character || !entity || !entity->IsCharacter()) return false;
  auto* candidate = static_cast<TCharacterE*>(entity);
  if (candidate->GetHostility(character) == kHostile) return false;
  if ((candidate->stateFlags & kFlagControlled) || !candidate->IsAlive()) return false;
  if (candidate->effects.FindExact(TCBeingHealedEffect::kClassId)) return false;
  // Integer division drops the remainder: a heal of 50 gives 12, so with a maximum of 100 a life
  // of 88 is accepted and 89 is refused.
  const float quarter = static_cast<float>(GetHealAmount() / 4);
  return candidate->lifeTracker.life + quarter <= candidate->lifeTracker.maximumLife;
}

float THealB::ScoreSkillTarget(TKZEntity* entity) {
  // Besides the range, this establishes that the character exists and the entity is a character,
  // which the cast below relies on.
  if (!WithinSkillRanges(character, skill.As<TCSkill>(), entity)) return 0.0f;
  auto* candidate = static_cast<TCharacterE*>(entity);
  const int32_t amount = GetHealAmount();
  // The group must be non-null, or two characters without a group would compare as friends. With a
  // heal of 40 and a maximum of 100, a life of 30 scores 100 / 30, about 3.3; if that candidate is
  // itself healing, 70 is projected and it scores about 1.4.
  float projected = candidate->lifeTracker.life;
  // A healer at work on itself or a friend counts its own heal.
  if (candidate->GetGroup() && candidate->GetGroup() == character->GetGroup() &&
      candidate->IsCurrentBehavior(THealB::kClassId))
    projected += static_cast<float>(amount);
  const float maximum = candidate->lifeTracker.maximumLife;
  // The quarter test is made again because the projection may have raised the life that the
  // validity test saw.
  if (projected + static_cast<float>(amount / 4) > maximum) return 0.0f;
  // A body at 0 with a heal of 0 to come: the most damaged of all.
  return projected > 0.0f ? maximum / projected : maximum;
}

// ---------------------------------------------------------------------------
// Resurrecting.

void TResurrectBR::CreateBehavior(TERef& out) { TECreateObject<TResurrectB>(out); }

TResurrectB::~TResurrectB() { ReleaseBody(); }

uint32_t TResurrectB::GetSkillClassId() { return TCResurrectS::kClassId; }

float TResurrectB::ScoreSkillTarget(TKZEntity* entity) {
  // The score is flat, so a nearer body gains no preference here.
  return WithinSkillRanges(character, skill.As<TCSkill>(), entity) ? kInRangeScore : 0.0f;
}

int32_t TResurrectB::Start(TCharacterE* owner) {
  const int32_t started = TSkillB::Start(owner);
  if (started < 0) return started;
  auto* body = target.entity.As<TKZEntity>();
  // The empty claim is required so that a second start without a stop between does not raise the
  // count twice.
  if (body && body->IsCharacter() && !claimedBody.Get()) {
    claimedBody = body;
    ++static_cast<TCharacterE*>(body)->resurrectorCount;
  }
  return started;
}

void TResurrectB::ReleaseBody() {
  // The claim is held apart from the target, so the count returns to the body that was raised even
  // if the target has changed since. Clearing it makes a repeated call harmless, as when the
  // destructor follows Stop.
  if (auto* body = claimedBody.As<TCharacterE>())
    if (body->resurrectorCount > 0) --body->resurrectorCount;
  claimedBody = nullptr;
}

void TResurrectB::Stop() {
  ReleaseBody();
  TSkillB::Stop();
}

// ---------------------------------------------------------------------------
// Guarding the home.

void TGuardBR::SerializeFields(TEStorageStream* stream) {
  TTargetBR::SerializeFields(stream);
  // The default of 5.0 also stands in the field's initialiser and in GetHomeRadius's fallback; the
  // three must change together.
  stream->SerializeFloatDefault(homeRadius, 5.0f, 40);
}

void TGuardBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TTargetBR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("HomeRadius (m)", "How close to home the character tries to stay", &homeRadius);
}

void TGuardBR::CreateBehavior(TERef& out) { TECreateObject<TGuardB>(out); }
void TGuardNonBomberBR::CreateBehavior(TERef& out) { TECreateObject<TGuardNonBomberB>(out); }

float TGuardB::GetHomeRadius() const {
  return resource && resource->IsKindOf(TGuardBR::kClassId) ? static_cast<const TGuardBR*>(resource)->homeRadius
                                                            : 5.0f;
}

void TGuardB::FindTarget(TMoveTarget* out) {
  TTargetB::FindTarget(out);
  auto* entity = out->entity.As<TKZEntity>();
  // An active entity stands, and so does a bare position; an inactive entity is dropped and the
  // walk home considered instead.
  if ((entity && entity->IsActive()) || (!entity && out->x != kMoveTargetUnset)) return;
  ClearMoveTarget(out);
  if (!character) return;
  TKZMoveDestination home;
  InitMoveDestination(&home);
  if (ResolveMoveTarget(&home, character->GetHomePosition(), character->GetEntityWorld()) < 0) return;
  if (HomeDistance(character->GetWorldTransform().position, home.worldPosition) > GetHomeRadius())
    SetMoveTargetPosition(home.worldPosition, TKZNode{home.nodeX, home.nodeZ, home.nodeLayer}, out);
}

float TGuardB::ScoreTarget(TKZEntity* entity) {
  if (!character || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return 0.0f;
  TKZMoveDestination home;
  InitMoveDestination(&home);
  if (ResolveMoveTarget(&home, character->GetHomePosition(), character->GetEntityWorld()) < 0) return 0.0f;
  const TCharacterR* kind = character->GetCharacterResource();
  const float reach = (kind ? kind->strikeRange : 0.0f) * character->GetScale() + character->GetWeaponRange() +
                      effectiveMaxRange;
  const float reach2 = reach * reach;
  const float d2 = HomeSquaredDistance(HomePositionOf(entity), home.worldPosition);
  // The added 1 keeps a target at the very edge above 0. With a reach of 10, a target 6 from home
  // scores 101 - 36 = 65, one at 10 scores 1 and one at 11 scores 0.
  return reach2 < d2 ? 0.0f : reach2 + 1.0f - d2;
}
