// The bolt part of the minion behaviours: the reach and filter a minion
// bolts with, the scoring of a candidate, the turn toward the target and the
// casts while it stays valid.
#include <cmath>

#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Values/Damage.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Skills/Skill.h"
#include "kz/Grid/KZMoveTarget.h"

namespace {

// True when the candidate's attach record is in state 2 and its parent is the seeker, or is what
// GetParentTracker gives for the seeker. PassesBoltFilter uses this to keep a minion from bolting
// something attached to itself or sharing its own parent.
bool BoltRidesOnSeeker(TKZEntity* candidate, TKZEntity* seeker) {
  TAttachTrackerChildE* child = candidate ? GetChildTracker(candidate) : nullptr;
  if (!child || child->state != 2) return false;
  TEObject* parent = child->parent.Get();
  return parent && (parent == seeker || parent == GetParentTracker(seeker));
}

// Rotates the +Z axis by the quaternion and drops the height. A quarter turn about Y, q = (0,
// 0.707, 0, 0.707), gives x = 1 and z = 0, so facing +X. With pitch the result is shorter than
// unit length.
TEVector3 BoltFacingOf(const TEQuaternion& q) {
  return {2.0f * (q.x * q.z + q.w * q.y), 0.0f, 1.0f - 2.0f * (q.x * q.x + q.y * q.y)};
}

}  // namespace

bool ResolveMinionTargetPlace(const TMoveTarget& target, TCharacterE* minion, TEVector3* out) {
  if (!minion) return false;
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  if (ResolveMoveTarget(&resolved, target, minion->GetEntityWorld()) < 0) return false;
  // Height is not tested here, which is why QueueTurn checks its length for finiteness again. The
  // output is written only on success.
  if (!std::isfinite(resolved.worldPosition.x) || !std::isfinite(resolved.worldPosition.z)) return false;
  *out = resolved.worldPosition;
  return true;
}

bool PassesBoltFilter(const TBoltMBCSettings& with, const TDamageValues* damage, TKZEntity* candidate) {
  auto* seeker = dynamic_cast<TCharacterE*>(with.seeker);
  if (!seeker || !candidate || candidate == seeker || !candidate->IsKindOf(TLocalEntity::kClassId) ||
      !candidate->IsActive())
    return false;
  // A boltable object is accepted at once, without the damage query below. Other inanimate things
  // need targetInanimate and must still pass that query. InitBoltSettings clears both flags, so
  // with its defaults only characters get through.
  if (!candidate->IsCharacter()) {
    bool boltable = false;
    if (with.targetBoltable && candidate->IsKindOf(TDamageOE::kClassId)) {
      auto* object = static_cast<TDamageOE*>(candidate);
      boltable = object->boltable && (!with.seekerIsMinion || object->boltableByMinions);
    }
    if (boltable) return true;
    if (!with.targetInanimate) return false;
  }
  DamageQuery query;
  InitDamageQuery(&query);
  BuildSeekerQuery(seeker, false, &query);
  query.ignoreImmunity = with.targetImmune;
  // Without real damage, as when scoring, the query carries only the fire and physical amounts
  // from the settings, 1 each by default.
  if (damage) {
    query.damage = *damage;
  } else {
    for (float& channel : query.damage.channels) channel = 0.0f;
    query.damage.channels[kChannelFire] = with.fireDamage;
    query.damage.channels[kChannelPhysical] = with.physicalDamage;
  }
  query.friendlyAllowed = with.targetFriendly;
  if (!static_cast<TLocalEntity*>(candidate)->CanBeTargetedBy(&query)) return false;
  if (!candidate->IsCharacter()) return true;
  auto* character = static_cast<TCharacterE*>(candidate);
  if (BoltRidesOnSeeker(character, seeker)) return false;
  // Controlled characters and minions form one group, gated by targetPlayerGroup; every other
  // character falls under targetNPC.
  const bool playerGroup =
      (character->stateFlags & TCharacterE::kStateControlled) || character->IsKindOf(TMinionE::kClassId);
  return playerGroup ? with.targetPlayerGroup != 0 : with.targetNPC != 0;
}

TCharacterE* TBoltMBC::Minion() const { return owner ? owner->character : nullptr; }

int32_t TBoltMBC::InitBoltSettings(TBoltMBCSettings* out) {
  TCharacterE* minion = Minion();
  if (!out || !minion || !minion->FindAppearanceSkill()) return -1;
  TCRangeBand band;
  // Both failure exits come before the first write, so a failed call leaves the caller's settings
  // as they were.
  if (TCharacterE::BuildRangeBand(&band, minion, nullptr, nullptr) < 0) return -1;
  out->origin = band.origin;
  out->minDistance = band.minimum;
  out->minDistanceSquared = band.minimumSquared;
  out->maxDistance = band.maximum;
  out->maxDistanceSquared = band.maximumSquared;
  out->seeker = minion;
  out->seekerIsMinion = minion->IsKindOf(TMinionE::kClassId) ? 1 : 0;
  out->targetFriendly = 0;
  out->targetInanimate = 0;
  out->targetImmune = 0;
  out->targetBoltable = 0;
  out->targetPlayerGroup = 1;
  out->targetNPC = 1;
  out->fireDamage = 1.0f;
  out->physicalDamage = 1.0f;
  out->prioritySet = nullptr;
  return 0;
}

int32_t TBoltMBC::ScoreBoltTarget(const TMoveTarget& candidate, const TBoltMBCSettings& with, float* score) {
  TEVector3 at;
  if (!ResolveMinionTargetPlace(candidate, Minion(), &at)) return -1;
  float reach = 0.0f;
  if (ScoreReach(with, at, &reach) < 0) return -1;
  auto* entity = dynamic_cast<TKZEntity*>(candidate.entity.Get());
  if (entity && !PassesBoltFilter(with, nullptr, entity)) return -1;
  if (with.prioritySet && entity) reach *= static_cast<float>(with.prioritySet->GetPriorityInt(entity));
  if (score) *score = reach;
  return 0;
}

bool TBoltMBC::IsBoltTargetValid(const TMoveTarget& candidate, const TBoltMBCSettings& with) {
  return ScoreBoltTarget(candidate, with, nullptr) >= 0;
}

// The result must be set to running before EnterState, because a target already faced is cast at
// inside this call and may fail there. Begin still returns 0 in that case; the failure shows in
// result.
int32_t TBoltMBC::Begin(const TMoveTarget& newTarget, const TBoltMBCSettings& with) {
  state = kIdle;
  actionId = -1;
  result = kResultRunning;
  AssignMoveTarget(&target, newTarget);
  settings = with;
  EnterState(kTurning);
  return 0;
}

bool TBoltMBC::QueueTurn() {
  TCharacterE* minion = Minion();
  TEVector3 at;
  if (!minion || !ResolveMinionTargetPlace(target, minion, &at)) return false;
  const TEVector3 own = minion->GetWorldTransform().position;
  TEVector3 toward = {at.x - own.x, at.y - own.y, at.z - own.z};
  const float length = std::sqrt(toward.x * toward.x + toward.y * toward.y + toward.z * toward.z);
  // The negated comparison catches NaN as well as zero, which occurs when the target is at the
  // minion's own position and would divide by zero below. An offset of (3, 0, 4) has length 5 and
  // becomes (0.6, 0, 0.8).
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  TCStrikeTurnRequest turn;
  InitStrikeTurnRequest(&turn);
  turn.direction = {toward.x / length, toward.y / length, toward.z / length};
  actionId = minion->QueueTurnAction(turn);
  return actionId >= 0;
}

void TBoltMBC::Cast() {
  TCharacterE* minion = Minion();
  TCSkill* skill = minion ? minion->FindAppearanceSkill() : nullptr;
  if (!skill) {
    EnterState(kFailed);
    return;
  }
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  AssignMoveTarget(&request.target, target);
  request.use.flag = 1;  // the target is forced: no search of its own
  // A refusal from CanUse skips Use and becomes the id itself, so the one negative test below
  // covers both calls. A valid id is what OnActionEvent later matches.
  int32_t id = skill->CanUse(request, nullptr);
  if (id >= 0) id = skill->Use(request, nullptr);
  ClearSkillUseRequest(&request);
  actionId = id;
  if (id < 0) EnterState(kFailed);
}

void TBoltMBC::EnterState(int32_t next) {
  // Dropping the old id makes late events of the previous action go unmatched. It has to happen
  // before the switch, where QueueTurn or Cast stores a new one.
  if (state == kTurning || state == kCasting) actionId = -1;
  state = next;
  switch (next) {
    case kTurning: {
      TCharacterE* minion = Minion();
      TEVector3 at;
      // With nothing to turn toward, or the target already faced, casting starts immediately.
      // EnterState can thus nest: turning, casting and failed may all be passed in one call.
      if (!minion || !ResolveMinionTargetPlace(target, minion, &at) ||
          FacesTarget(minion->GetWorldTransform().position, BoltFacingOf(minion->GetWorldTransform().rotation), at)) {
        EnterState(kCasting);
        return;
      }
      // A turn that cannot be queued now is tried again by the next update.
      (void)QueueTurn();
      return;
    }
    case kCasting: Cast(); return;
    case kFailed: result = kResultFailed; return;
    case kDone: result = kResultFinished; return;
    default: return;
  }
}

// Runs only when no turn is pending. After a turn succeeds the facing is measured again, and
// another turn is queued if it still falls short. Unlike in EnterState, a turn that cannot be
// queued here fails the part.
void TBoltMBC::UpdateTurning() {
  if (state != kTurning || actionId >= 0) return;
  TCharacterE* minion = Minion();
  TEVector3 at;
  if (!minion || !ResolveMinionTargetPlace(target, minion, &at) ||
      FacesTarget(minion->GetWorldTransform().position, BoltFacingOf(minion->GetWorldTransform().rotation), at)) {
    EnterState(kCasting);
    return;
  }
  if (!QueueTurn()) EnterState(kFailed);
}

// Repeats the cast each time the previous one has ended, until the target leaves the reach or no
// longer passes the filter. That is the normal end and counts as finished, not failed.
void TBoltMBC::UpdateCasting() {
  if (state != kCasting || actionId >= 0) return;
  if (!IsBoltTargetValid(target, settings)) {
    EnterState(kDone);
    return;
  }
  TCharacterE* minion = Minion();
  TCSkill* skill = minion ? minion->FindAppearanceSkill() : nullptr;
  const TCSkillResource* own = skill ? skill->GetResource() : nullptr;
  // Without the mana the part waits.
  if (!skill || (own && static_cast<float>(own->mana) > minion->GetMana())) return;
  Cast();
}

// Success only clears the id; the next UpdateTurning or UpdateCasting decides what follows.
// Failure ends the part at once. Events for other actions, or after a result is set, are ignored.
void TBoltMBC::OnActionEvent(const TCBehaviorEvent& event) {
  if (result != kResultRunning || actionId < 0 || event.actionId != actionId) return;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    actionId = -1;
    if (state == kTurning || state == kCasting) EnterState(kFailed);
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    actionId = -1;
  }
}

void TBoltMBC::End() {
  // The interrupt is queued only while an action is outstanding, so this test must precede the
  // reset of the id.
  if (actionId >= 0)
    if (TCharacterE* minion = Minion()) minion->QueueInterruptAction();
  ClearMoveTarget(&target);
  actionId = -1;
  result = kResultIdle;
  state = kIdle;
}
