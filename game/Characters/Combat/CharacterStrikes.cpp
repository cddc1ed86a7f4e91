// Strikes, attacks and grasps: the strike request and its copy, the turn a
// striker queues when it does not face its target, the strike and grasp
// actions picked from the resource and filled, the strike damage of base,
// appearance, weapon and bonus effects, and the attack range band the attack
// behaviours test.
#include <cmath>

#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr float kCharacterStrikesInfinity = __builtin_huge_valf();
// Horizontal distance below which the target counts as directly above or below, where a direction
// would be mostly rounding noise.
constexpr float kMinTurnVector = 0.0078125f;
// In radians, about 5.7 degrees. Smaller errors are accepted without a turn.
constexpr float kMaxFacingError = 0.1f;
constexpr uint32_t kGraspActionClassId = 0x464097;  // TCGraspAR
constexpr uint32_t kTurnOldActionClassId = 0x464410;      // TCTurnOldAE
constexpr uint32_t kSpecialTurnActionClassId = 0x46445c;  // TCSpecialTurnAE
constexpr uint8_t kModeStrike = 9;
constexpr uint8_t kModeAfterTurn = 8;

// The angle between the character's horizontal facing and a normalised
// horizontal direction.
float FacingError(const TCharacterE& character, float x, float z) {
  // A facing without a horizontal part stays zero and gives a dot product of 0, which reads as a
  // quarter turn of error and so leads to a turn.
  float fx = character.motion.worldFacing.x;
  float fz = character.motion.worldFacing.z;
  const float length = std::sqrt(fx * fx + fz * fz);
  if (length > 0.0f) {
    fx /= length;
    fz /= length;
  }
  const float dot = fx * x + fz * z;
  // Rounding can push the dot product of two unit vectors slightly past 1, for example to
  // 1.0000001, where acos would return NaN. The limits are answered directly instead.
  if (dot > 1.0f) return 0.0f;
  if (dot < -1.0f) return 3.14159265f;
  return std::acos(dot);
}

// The horizontal unit vector from the character to the resolved target and
// its former length; false when the target does not resolve.
bool HorizontalToTarget(TCharacterE* character, const TMoveTarget& target, TEVector3* out, float* length) {
  TKZMoveDestination destination;
  InitMoveDestination(&destination);
  if (ResolveMoveTarget(&destination, target, character->GetEntityWorld()) < 0) return false;
  const TEVector3& position = character->worldTransform.position;
  *out = {destination.worldPosition.x - position.x, 0.0f, destination.worldPosition.z - position.z};
  *length = std::sqrt(out->x * out->x + out->z * out->z);
  // A target exactly above or below keeps a zero vector and length 0, which TurnTowardTarget
  // rejects through its minimum length.
  if (*length > 0.0f) {
    out->x /= *length;
    out->z /= *length;
  }
  return true;
}

// Queues a turn toward the target when the character is off by more than
// 0.1 rad; true when one was queued.
bool TurnTowardTarget(TCharacterE* character, const TMoveTarget& target) {
  TEVector3 direction;
  float length = 0.0f;
  if (!HorizontalToTarget(character, target, &direction, &length) || !(length > kMinTurnVector)) return false;
  // A target 5 degrees off (0.087 rad) needs no turn; one 10 degrees off (0.175 rad) does. Written
  // as a negated test so that a NaN error also means no turn.
  if (!(FacingError(*character, direction.x, direction.z) > kMaxFacingError)) return false;
  TCStrikeTurnRequest turn;
  InitStrikeTurnRequest(&turn);
  turn.direction = direction;
  character->QueueTurnAction(turn);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records.

void InitStrikeRequest(TStrikeRequest* request) {
  if (request) *request = TStrikeRequest{};
}

void CopyStrikeInfo(TStrikeRequest* destination, const TStrikeRequest& source) {
  // Copying a request onto itself stops here, before the target is assigned from itself.
  if (!destination || destination == &source) return;
  // The target goes through AssignMoveTarget, and DestroyStrikeInfo clears it again; the rest is
  // copied field by field. A field added to TStrikeRequest must be added here too, or Strike would
  // pass on its default value.
  AssignMoveTarget(&destination->target, source.target);
  destination->direction = source.direction;
  destination->kind = source.kind;
  destination->damage = source.damage;
  destination->secondDamage = source.secondDamage;
  destination->callerValue = source.callerValue;
  destination->flags[0] = source.flags[0];
  destination->flags[1] = source.flags[1];
  destination->lastWord = source.lastWord;
  destination->multimedia = source.multimedia;
}

void DestroyStrikeInfo(TStrikeRequest* request) {
  // Clears just the target; the other fields keep their values. InitStrikeRequest is what puts a
  // request back to its defaults.
  if (request) ClearMoveTarget(&request->target);
}

void InitStrikeTurnRequest(TCStrikeTurnRequest* request) {
  if (request) *request = TCStrikeTurnRequest{};
}

int32_t ResolveStarterTargetPosition(const TMoveTarget& target, TCharacterE* character, TEVector3* out) {
  TKZMoveDestination destination;
  InitMoveDestination(&destination);
  TMoveTarget place;
  // Only the node and the coordinates are taken over, so an entity in the target plays no part and
  // the result is a place.
  place.node = target.node;
  place.x = target.x;
  place.y = target.y;
  place.z = target.z;
  if (ResolveMoveTarget(&destination, place, character ? character->GetEntityWorld() : nullptr) >= 0) {
    if (out) *out = destination.worldPosition;
    return 0;
  }
  // When the place does not resolve, the raw coordinates serve as the position, provided all three
  // are set. One unset coordinate makes the whole target fail.
  if (target.x == kMoveTargetUnset || target.y == kMoveTargetUnset || target.z == kMoveTargetUnset) return -1;
  if (out) *out = {target.x, target.y, target.z};
  return 0;
}

void InitAttackRangeQuery(TCAttackRangeQuery* query) {
  if (query) *query = TCAttackRangeQuery{};
}

// ---------------------------------------------------------------------------
// Starters.

int32_t TCharacterE::QueueTurnAction(const TCStrikeTurnRequest& request) {
  TERef made;
  MakeDirectAction(request.oldStyle ? kSpecialTurnActionClassId : kTurnOldActionClassId, made);
  auto* action = made.As<TActionEntity>();
  if (!action) return -1;
  // Holds pointers to the caller's request and to this character, not copies, so it is good only
  // for the FillRequest call that follows.
  const TCTurnStart start{&request, this};
  // A negative result goes back unchanged, and the action is dropped before it reaches the queue.
  if (const int32_t filled = action->FillRequest(MakeActionRequest(kActionRequestTurn, start)); filled < 0)
    return filled;
  return actionControl.QueueAction(action, 1, kModeStrike);
}

int32_t TCharacterE::Strike(const TStrikeRequest& request, const float* eventTime) {
  const TCharacterR* own = GetCharacterResource();
  auto* resource = own ? static_cast<TCActionR*>(own->PickRandomAction(TCStrikeAR::kClassId)) : nullptr;
  if (!resource) return -1;
  const TEVector3& asked = request.direction;
  // An explicit direction overrides facing the target, and an attached character does not turn at
  // all.
  const bool faceFirst = asked.x == 0.0f && asked.y == 0.0f && asked.z == 0.0f && !(stateFlags & kStateAttached);
  const bool turned = faceFirst && TurnTowardTarget(this, request.target);

  TERef made;
  const int32_t created = resource->CreateAction(made);
  auto* action = made.As<TActionEntity>();
  // A negative creation code is passed on as it is; a creation that reports success but yields no
  // action entity becomes -1.
  if (created < 0 || !action) return created < 0 ? created : -1;
  TStrikeRequest local;
  InitStrikeRequest(&local);
  CopyStrikeInfo(&local, request);
  // Replaces whatever damage the caller put in, including what AttackTarget computed; secondDamage
  // goes on as copied. It works on the local copy because the request is const.
  ComputeStrikeDamage(&local.damage);
  // In a match the striker's balance factor against the target's kind.
  if (const float balance = MatchDamageFactor(this, local.target.entity.As<TKZEntity>()); balance != 1.0f)
    local.damage.Scale(balance);
  const TCStrikeStart start{&local, eventTime, this};
  const int32_t filled = action->FillRequest(MakeActionRequest(kActionRequestStrike, start));
  // Only after FillRequest, since start points into local, and before the result is tested, so
  // that the target is cleared on success and failure alike.
  DestroyStrikeInfo(&local);
  if (filled < 0) return filled;
  // The mode tells the queue whether a turn was put in front of this strike.
  return actionControl.QueueAction(action, 1, turned ? kModeAfterTurn : kModeStrike);
}

int32_t TCharacterE::AttackTarget(const TMoveTarget& target, const float direction[2], const float* eventTime,
                                  uint32_t callerValue) {
  const TCharacterR* own = GetCharacterResource();
  // This pick is only a test that some strike exists, made before any turn is queued. Strike picks
  // again at random and may choose another one.
  if (!own || !own->PickRandomAction(TCStrikeAR::kClassId)) return -1;
  // The pair holds x and z. A null pointer means the same as two zeros: no direction is asked for
  // and the target is faced instead.
  const float x = direction ? direction[0] : 0.0f;
  const float z = direction ? direction[1] : 0.0f;
  if (x == 0.0f && z == 0.0f) TurnTowardTarget(this, target);
  TStrikeRequest request;
  InitStrikeRequest(&request);
  AssignMoveTarget(&request.target, target);
  request.direction = {x, 0.0f, z};
  request.callerValue = callerValue;
  ComputeStrikeDamage(&request.damage);
  const int32_t result = Strike(request, eventTime);
  DestroyStrikeInfo(&request);
  return result;
}

int32_t TCharacterE::StartGrasp(const TMoveTarget& target, uint8_t flag, TCActionR* graspResource, int32_t value) {
  TCActionR* resource = graspResource;
  // A resource given by the caller takes precedence; otherwise one of the character's own grasps
  // is picked at random. Unlike Strike, no turn is queued first.
  if (!resource) {
    const TCharacterR* own = GetCharacterResource();
    resource = own ? static_cast<TCActionR*>(own->PickRandomAction(kGraspActionClassId)) : nullptr;
  }
  if (!resource) return -1;
  TERef made;
  const int32_t created = resource->CreateAction(made);
  auto* action = made.As<TActionEntity>();
  if (created < 0 || !action) return created < 0 ? created : -1;
  const TCGraspStart start{&target, value, flag, this};
  if (const int32_t filled = action->FillRequest(MakeActionRequest(kActionRequestGrasp, start)); filled < 0)
    return filled;
  return actionControl.QueueAction(action, 1, kModeStrike);
}

void TCharacterE::ComputeStrikeDamage(TDamageValues* damage) {
  if (!damage) return;
  *damage = TDamageValues{};
  // The parts are summed first and the bonus factor scales the total: base 10, appearance 2 and
  // weapon 8 with a factor of 1.5 give 30. A character without a resource, appearance or weapon
  // simply lacks that part.
  if (const TCharacterR* own = GetCharacterResource()) damage->Add(own->baseDamage);
  if (const auto* worn = appearance.As<TCAppearance>()) damage->Add(worn->damageBonus);
  TDamageValues weapon;
  if (GetWeaponDamage(&weapon)) damage->Add(weapon);
  const float factor = effects.GetDamageBonusFactor();
  if (factor != 1.0f) damage->Scale(factor);
}

// ---------------------------------------------------------------------------
// Attack range.

TCSkill* TCharacterE::FindAppearanceSkill() {
  return FindBoltSkill(this);
}

int32_t TCharacterE::GetRangeOrigin(TCharacterE* character, const TKZMoveDestination* target, TCRangeOrigin* out,
                                    bool fromStanding) {
  if (!out) return -1;
  if (!character) return -1;
  // From standing, the origin is the standing position and the reach may be extended; otherwise it
  // is the plain world position with no extra reach.
  if (fromStanding) {
    out->extraReach = character->GetExtraReach(target);
    out->position = character->GetStandingPosition();
  } else {
    out->extraReach = 0.0f;
    out->position = character->worldTransform.position;
  }
  // An infinite coordinate would put every target out of range, so the world position replaces the
  // whole point. The extra reach is kept.
  if (std::isinf(out->position.x) || std::isinf(out->position.y) || std::isinf(out->position.z))
    out->position = character->worldTransform.position;
  return 0;
}

int32_t TCharacterE::BuildRangeBand(TCRangeBand* band, TCharacterE* character, const TMoveTarget* target,
                                    const TCAttackRangeQuery* query) {
  if (!band) return -1;
  *band = TCRangeBand{};
  if (!character) return -1;
  TCSkill* skill = query ? query->skill.As<TCSkill>() : nullptr;
  // A skill is needed when there is no query, or when the query leaves an end open with a negative
  // value and names no skill. With both ends given the skill may stay null; the reads of its
  // ranges below happen only under those same conditions, which must be kept in step.
  if (!query || ((query->minimum < 0.0f || query->maximum < 0.0f) && !skill)) {
    skill = character->FindAppearanceSkill();
    if (!skill) return -1;
  }
  TKZMoveDestination destination;
  InitMoveDestination(&destination);
  const TKZMoveDestination* resolved = nullptr;
  // The target is optional here and only influences the extra reach. One that is given but does
  // not resolve fails the whole band.
  if (target) {
    const int32_t result = ResolveMoveTarget(&destination, *target, character->GetEntityWorld());
    if (result < 0) return result;
    resolved = &destination;
  }
  int32_t flag = 1;
  if (query) {
    // The squares are copied, not computed, so whoever fills a query must keep each square
    // matching its range.
    band->minimum = query->minimum;
    band->minimumSquared = query->minimumSquared;
    // Each end is settled separately: a query of 2 and -1 with a skill range of 1 to 10 gives a
    // band of 2 to 10.
    if (query->minimum < 0.0f) {
      band->minimum = skill->minimumRange;
      band->minimumSquared = skill->minimumRange * skill->minimumRange;
    }
    band->maximum = query->maximum;
    band->maximumSquared = query->maximumSquared;
    if (query->maximum < 0.0f) {
      band->maximum = skill->maximumRange;
      band->maximumSquared = skill->maximumRange * skill->maximumRange;
    }
    flag = query->flag;
  } else {
    band->minimum = skill->minimumRange;
    band->minimumSquared = skill->minimumRange * skill->minimumRange;
    band->maximum = skill->maximumRange;
    band->maximumSquared = skill->maximumRange * skill->maximumRange;
  }
  if (auto* ranged = skill && skill->GetResource() && skill->IsKindOf(TCRangedS::kClassId) ? static_cast<TCRangedS*>(skill) : nullptr) {
    // A skill made from its resource answers its own ranges.
    if (!query || query->minimum < 0.0f) {
      band->minimum = ranged->GetMinRange();
      band->minimumSquared = band->minimum * band->minimum;
    }
    if (!query || query->maximum < 0.0f) {
      band->maximum = ranged->GetMaxRange();
      band->maximumSquared = band->maximum * band->maximum;
    }
  }
  TCRangeOrigin origin;
  // The result needs no test: character and origin are both non-null at this point, and those are
  // the only failures.
  GetRangeOrigin(character, resolved, &origin, flag != 0);
  band->origin = origin.position;
  // Extra reach widens only the far end, even one set by the query, and the square must follow: 3
  // plus 1.5 gives 4.5 and 20.25.
  if (origin.extraReach > 0.0f) {
    band->maximum += origin.extraReach;
    band->maximumSquared = band->maximum * band->maximum;
  }
  return 0;
}

bool TCharacterE::IsTargetInBand(const TMoveTarget& target, TCBandHit* out, TCharacterE* character,
                                 const TCRangeBand& band) {
  TKZMoveDestination destination;
  InitMoveDestination(&destination);
  if (ResolveMoveTarget(&destination, target, character ? character->GetEntityWorld() : nullptr) < 0) return false;
  // Measured in three dimensions from the band's origin, which may be the standing position.
  // Comparing squares avoids a square root.
  const float distanceSquared = DistanceSquared3(destination.worldPosition, band.origin);
  // Filled in even when the target turns out to lie outside the band, so a caller can read the
  // distance after a false; it stays untouched only when the target does not resolve.
  if (out) {
    out->position = destination.worldPosition;
    out->distanceSquared = distanceSquared;
  }
  // Both ends are inclusive: a band of 2 to 5 accepts squared distances from 4 to 25.
  return distanceSquared >= band.minimumSquared && distanceSquared <= band.maximumSquared;
}

bool TCharacterE::TestSkillRange(const TMoveTarget& target, TCharacterE* character, const TCAttackRangeQuery* query,
                                 TCSkillRangeResult* out) {
  // Reset before anything can fail, so a false result leaves defaults rather than values from an
  // earlier test.
  if (out) *out = TCSkillRangeResult{};
  TCRangeBand band;
  if (BuildRangeBand(&band, character, &target, query) < 0) return false;
  TCBandHit hit;
  if (!IsTargetInBand(target, &hit, character, band)) return false;
  if (out) {
    out->position = hit.position;
    out->distanceSquared = hit.distanceSquared;
    out->minimum = band.minimum;
    out->minimumSquared = band.minimumSquared;
    out->maximum = band.maximum;
    out->maximumSquared = band.maximumSquared;
  }
  return true;
}
