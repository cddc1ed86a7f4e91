/*
 * Runs melee strikes: picks a strike resource from the character's action list, plays its
 * animation and deals damage while the swing passes through its damage window. Setup or
 * FillRequest stores the request, Start settles target, facing, combo state and strike, Update
 * turns the striker and looks for hits by swept boxes or by one sphere, and Stop moves the combo
 * on. Both hit tests and the late fallback in EndDamageWindow end in HitTarget, which keeps the
 * list of ids already hit and lowers the damage left for the next target. The combo state is
 * copied from the character in Start and written back in Stop, so a strike's effect on the combo
 * shows only after its Stop.
 */
#include "game/Actions/Strikes/StrikeActions.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Movement/MoveActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/PropertyRules.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Records/AttachPoints.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZAnnouncement.h"
#include "render/Device/REBoxTests.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

using charprops::ClampedFloat;
using charprops::kNoBound;

namespace {

// Positive infinity marks a position or direction that was not given. Zero could not serve, since
// it is a valid position.
constexpr float kStrikeActionsInfinity = std::numeric_limits<float>::infinity();

// Keeps a damage channel within 0 to 1,000,000.
float ClampDamage(float value) { return value <= 0.0f ? 0.0f : (value >= 1000000.0f ? 1000000.0f : value); }

// Clamps after each addition, so a negative modifier can empty a channel but not push it below
// zero: 5 plus -8 leaves 0. The order of several additions can therefore matter.
void AddValues(TDamageValues* to, const TDamageValues& from) {
  for (int32_t i = 0; i < kDamageChannelCount; ++i) to->channels[i] = ClampDamage(to->channels[i] + from.channels[i]);
}

// The character's horizontal facing (x, z), normalised; +z without a turn.
TEVector2 FacingOf(TKZLocalEntity* entity) {
  // The result packs world x and z into a two-component vector, so its y member holds z wherever
  // it is used below.
  TEVector3 forward;
  QuaternionRotateVector(entity->GetWorldTransform().rotation, {0.0f, 0.0f, 1.0f}, &forward);
  const float length = FloatSqrt(forward.x * forward.x + forward.z * forward.z);
  // A character facing straight up or down has no horizontal part to normalise. The negated
  // comparison also sends a NaN length to the fallback.
  if (!(length > 1e-6f)) return {0.0f, 1.0f};
  return {forward.x / length, forward.z / length};
}

// One infinite component is enough to make the whole vector count as not given.
bool IsSet(const TEVector3& v) { return v.x != kStrikeActionsInfinity && v.y != kStrikeActionsInfinity && v.z != kStrikeActionsInfinity; }

// A box of the sweep touches the entity: its bounding sphere meets the box,
// then its own models do.
bool IntersectsSweepBox(TKZLocalEntity* entity, const TREOrientedBox& box) {
  const TRESphere& sphere = entity->GetEntityBoundingSphere();
  if (OrientedBoxDistanceSquared(box, sphere.centre) > sphere.radius * sphere.radius) return false;
  return entity->ModelsIntersectOrientedBox(box);
}

// Alive and not paused (a character must also be alive).
bool IsHittable(TKZLocalEntity* entity) {
  if (entity->IsNotPaused(0) == 0) return false;
  if (entity->IsKindOf(TCharacterE::kClassId) && !static_cast<TCharacterE*>(entity)->IsAlive()) return false;
  return true;
}

// Answers null for a missing character, a missing resource or one of another kind, so callers test
// a single pointer before reading strike ranges.
TCharacterR* CharacterResourceOf(TCharacterE* character) {
  if (!character || !character->resource || !character->resource->IsKindOf(TCharacterR::kClassId)) return nullptr;
  return static_cast<TCharacterR*>(character->resource);
}

}  // namespace

// ---------------------------------------------------------------------------
// Damage multiplier.


// ---------------------------------------------------------------------------
// Strike resource.

TCStrikeActionR::TCStrikeActionR() { significance = 2; }

// The base's fields go first. The last argument is the field's number, running from 40 to 71 with
// 48 and 52 left out, and a new field needs one that is not taken.
void TCStrikeActionR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(startAngle, 0.0f, 40);
  stream->SerializeFloatDefault(endAngle, 0.0f, 41);
  stream->SerializeFloatDefault(rotation, 0.0f, 42);
  stream->SerializeFloatDefault(heightMin, 0.0f, 43);
  stream->SerializeFloatDefault(heightMax, 0.0f, 44);
  stream->SerializeFloatDefault(damageStart, 0.0f, 45);
  stream->SerializeFloatDefault(damageEnd, 0.0f, 46);
  stream->SerializeUIntDefault(weapons, 0, 47);
  stream->SerializeIntDefault(kind, 0, 49);
  stream->SerializeFloatDefault(interruptMoment, 0.75f, 50);
  stream->SerializeFloatDefault(moveDistance, 3.0f, 51);
  const TEVector3 slapDefault = {-1.0f, 0.0f, 0.0f};
  stream->SerializeVector3Default(slapDirection, &slapDefault, 53);
  stream->SerializeFloatDefault(slapKnockBack, 3.0f, 54);
  stream->SerializeFloatDefault(slapVariation, 0.1f, 55);
  stream->SerializeFloatDefault(slapMinimumEnemyDistance, 7.5f, 56);
  stream->SerializeBoolDefault(accurateHitsOnly, true, 57);
  stream->SerializeObjectList(&damageEffects, this, 58);
  stream->SerializeIntDefault(level, 0, 59);
  stream->SerializeEmbedded(&damageMultiplier, this, 60);
  stream->SerializeBoolDefault(noWeaponImpactOverride, false, 61);
  stream->SerializeFloatDefault(driveBackStrength, 0.0f, 62);
  stream->SerializeFloatDefault(eventTime, -1.0f, 63);
  stream->SerializeBoolDefault(optimizedEnabled, false, 64);
  stream->SerializeBoolDefault(optimizedComputed, false, 65);
  stream->SerializeFloatDefault(optimizedRadius, 1.0f, 66);
  const TEVector3 zero = {0.0f, 0.0f, 0.0f};
  stream->SerializeVector3Default(optimizedOffset, &zero, 67);
  stream->SerializeFloatDefault(optimizedTime, 0.0f, 68);
  stream->SerializeObject(startPose, this, 69);
  stream->SerializeObject(endPose, this, 70);
  stream->SerializeBoolDefault(ignoreFlammables, true, 71);
}

void TCStrikeActionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Start (rad/m)", "", &startAngle);
  answer.Float("End (rad/m)", "", &endAngle);
  answer.Float("Rotation", "", &rotation);
  answer.Float("HeightMin", "", &heightMin);
  answer.Float("HeightMax", "", &heightMax);
  // Start and end bound each other, which keeps the damage window in order while it is edited.
  // With a start of 0.3 and an end of 0.6, the start may range over 0 to 0.6 and the end over 0.3
  // to 1.
  ClampedFloat(answer, "  Start", "", &damageStart, 0.0f, damageEnd);
  ClampedFloat(answer, "Damage End", "", &damageEnd, damageStart, 1.0f);
  answer.Enum("Weapons", "", 0x466002, reinterpret_cast<int32_t*>(&weapons));
  answer.Enum("Type", "", 0x464302, &kind);
  ClampedFloat(answer, "Interrupt Moment", "", &interruptMoment, 0.0f, 1.0f);
  answer.Float("Move Distance(m)", "", &moveDistance);
  answer.Member("Damage Multiplier", "multiplies apply on cha", 0x400203, &damageMultiplier);
  answer.Vector3("HappySlap KnockBack Direction",
                 "HappySlap DAMAGE TYPE ONLY. Knock back direction of the slap relative to the striker.",
                 &slapDirection);
  answer.Float("HappySlap KnockBack Direction Variation",
               "HappySlap DAMAGE TYPE ONLY. Random variation of the knock back direction in radians.",
               &slapVariation);
  answer.Float("HappySlap Minimum Enemy Distance",
               "HappySlap DAMAGE TYPE ONLY. Minimum enemy distance required to start happyslapping minions.",
               &slapMinimumEnemyDistance);
  answer.Bool("Accurate Hits Only", "When true only hits that have an actual collision will be processed.",
              &accurateHitsOnly);
  answer.Member("Damage Effects", "Damage effects applied on target on strike.", 0x46b00b, &damageEffects);
  answer.Int("Level", "", &level);
  answer.Bool("No weapon MM Override",
              "When set to true the Impact Multimedia of the character will be used instead of the impact "
              "multimedia of the weapon.",
              &noWeaponImpactOverride);
  ClampedFloat(answer, "Drive Back Strength (0-1)", "Drive back strength of the blow, can cause targets to stumble",
               &driveBackStrength, 0.0f, 1.0f);
  // Counted in seconds from the start of the action, unlike the damage window and the optimized
  // time, which are fractions of the strike's duration.
  answer.Float("Event Time",
               "If >=0 then a script event CHARACTER_EVENT_STRIKE_EVENT will fire this many seconds into the action",
               &eventTime);
  answer.Bool("Optimized Strike Enabled",
              "Should we use cheap calculations for doing strikes? Most things should use this", &optimizedEnabled);
  answer.Float("Optimized Sphere Radius", "Radius of the sphere used for high speed collision checks",
               &optimizedRadius);
  // Update compares this value with the elapsed fraction of the duration, so 0.5 means halfway
  // through the strike at any play speed.
  ClampedFloat(answer, "Optimized Strike Time", "Time into the strike that we do our optimized collision check",
               &optimizedTime, 0.0f, 1.0f);
  answer.Vector3("Optimized Sphere Offset", "Offset of the collision sphere from the character root",
                 &optimizedOffset);
  answer.Member("Start Pose", "Pose that the strike begins with (only relevent for the Vorthane)", 0x46be19,
                &startPose);
  answer.Member("End Pose", "Pose that the strike ends with (only relevent for the Vorthane)", 0x46be19, &endPose);
  answer.Bool("Hack: Ingore Flammables If Not Fire Damage",
              "If the strike does not do any fire damage then it will ignore all flammable entities (such as trees "
              "and vegetations) so that there will be no damage reduction on those entties.",
              &ignoreFlammables);
}

void TCStrikeActionR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCCustomAR::ResolveLinks(newOwner, table);
  // The defaults need the owner's scale and ranges, so they are computed only when the owner is a
  // character resource.
  if (newOwner && newOwner->IsKindOf(TCharacterR::kClassId))
    ComputeOptimizedDefaults(static_cast<const TCharacterR*>(newOwner));
}

void TCStrikeActionR::ReleaseLinks() { TCCustomAR::ReleaseLinks(); }

// Derives the single-sphere check from the swing's own numbers and switches the strike to it. The
// flag, which is serialized too, makes this happen once, so later edits of the sphere are kept.
// Without a character nothing is marked, and a later call can still do the work.
void TCStrikeActionR::ComputeOptimizedDefaults(const TCharacterR* character) {
  if (optimizedComputed || !character) return;
  optimizedEnabled = true;
  // Heights of 0 and 2 give a radius of 1.4 and, below, a centre at height 1. A damage window of
  // 0.3 to 0.5 puts the check at 0.4.
  optimizedRadius = (heightMax - heightMin) * 0.7f;
  optimizedTime = (damageStart + damageEnd) * 0.5f;
  // The sphere sits ahead of the character by the strike range at its mean scale plus half the
  // weapon range. Scales of 1 and 1.2, a strike range of 1 and a weapon range of 1 give 1.1 + 0.5
  // = 1.6.
  optimizedOffset = {0.0f, (heightMin + heightMax) * 0.5f,
                     (character->scaleMin + character->scaleMax) * 0.5f * character->strikeRange +
                         character->defaultWeaponRange * 0.5f};
  optimizedComputed = true;
}

// Places the swing at the character's present position and facing, so it must be rebuilt for each
// test while the striker moves or turns.
void TCStrikeActionR::BuildSwing(TCharacterE* character, TSwing* out) const {
  const float scale = character->GetScale();
  const TCharacterR* kind = CharacterResourceOf(character);
  // The strike range and the heights grow with the character, the weapon range does not: a strike
  // range of 1.5 at scale 2 with a weapon range of 1 reaches 4. Without a character resource the
  // scale itself is the reach.
  const float reach = kind ? kind->strikeRange * scale + kind->defaultWeaponRange : scale;
  out->Setup(rotation, startAngle, endAngle, reach, 0.0f, heightMin * scale, heightMax * scale);
  out->origin = character->GetWorldTransform().position;
  out->direction = FacingOf(character);
}

// Tries every segment of the swing from where the character stands now, not only those of one time
// step. It answers whether the strike could touch the target at all.
bool TCStrikeActionR::ReachesTarget(TCharacterE* character, TKZLocalEntity* target) const {
  TSwing swing;
  BuildSwing(character, &swing);
  for (int32_t i = 0; i < swing.segmentCount; ++i) {
    TREOrientedBox box;
    swing.GetSegmentBox(i, &box);
    if (IntersectsSweepBox(target, box)) return true;
  }
  return false;
}

// Filters from cheap to costly: the base's test, the weapon, the kind bit and the pose come before
// the geometry, which builds a swing and tests boxes.
bool TCStrikeActionR::MatchesQuery(const TCActionQuery& query) const {
  if (!TCActionR::MatchesQuery(query)) return false;
  if (!WeaponMaskFits(weapons, query.weaponKind)) return false;
  // The context is a TStrikeQuery that ChooseStrike passed under an object pointer type. It is no
  // TEObject, so it must only be cast back and not used as one.
  const auto* strike = static_cast<const TStrikeQuery*>(static_cast<const void*>(query.context));
  if (!strike) return false;
  if (!(strike->kindMask & (1u << (static_cast<uint32_t>(kind) & 31u)))) return false;
  // A null pose filters nothing. kNoPose admits only strikes without a start pose, and a real pose
  // admits strikes that start from it or have no start pose.
  if (strike->pose) {
    if (strike->pose == kNoPose) {
      if (startPose) return false;
    } else if (startPose && startPose.Get() != strike->pose) {
      return false;
    }
  }
  // Reach is tested only for swept strikes with both a striker and a target. An optimized strike
  // matches at any distance, so a match is no proof that it will land.
  if (!strike->target || optimizedEnabled || !strike->striker) return true;
  return ReachesTarget(strike->striker, strike->target);
}

// ---------------------------------------------------------------------------
// Running strike.

void InitStrikeRequest(StrikeRequest* request) {
  *request = StrikeRequest();
  request->targetPosition = {kStrikeActionsInfinity, kStrikeActionsInfinity, kStrikeActionsInfinity};
  request->direction = {kStrikeActionsInfinity, kStrikeActionsInfinity, kStrikeActionsInfinity};
}

// A negative kind leaves the choice to Start, while any other is turned into a one-bit mask that
// outranks the request's own kind. The mask with 31 keeps the shift within the word.
void TCStrikeAE::Setup(const StrikeRequest& value, int32_t kindValue) {
  request = value;
  if (kindValue >= 0) {
    explicitKind = true;
    explicitMask = 1u << (static_cast<uint32_t>(kindValue) & 31u);
  }
  if (request.multimedia) SetPrimaryMultimedia(request.multimedia, 0);
}

// Translates a starter's record into this action's request. Answers -1, with nothing changed, when
// the record or its request is missing.
int32_t TCStrikeAE::FillRequest(const TCActionRequest& given) {
  const auto* start = RequestRecord<TCStrikeStart>(given, kActionRequestStrike);
  if (!start || !start->request) return -1;
  const TStrikeRequest& from = *start->request;
  StrikeRequest to;
  InitStrikeRequest(&to);
  // An entity wins over a position, so the target position stays unset beside one and Start can
  // follow the entity itself.
  if (from.target.entity.Get())
    to.target = from.target.entity;
  else
    ResolveStarterTargetPosition(from.target, start->character, &to.targetPosition);
  to.direction = from.direction;
  to.damage = from.damage;
  to.additionalDamage = from.secondDamage;
  to.approach = from.flags[0];
  to.directional = from.flags[1];
  // The kind that Start later tests comes from lastWord. The record's own kind goes to startKind
  // below.
  to.kind = from.lastWord;
  to.multimedia = from.multimedia;
  // With -1 no explicit kind is set, so Start still looks at the request's kind and direction.
  Setup(to, -1);
  startKind = from.kind;
  callerValue = from.callerValue;
  if (start->eventTime) eventTime = *start->eventTime;
  return 0;
}

// The binary search relies on the ids being sorted, which HitTarget ensures by inserting each one
// at its place.
bool TCStrikeAE::HasHit(int32_t entityId) const {
  return std::binary_search(hitIds.begin(), hitIds.end(), entityId);
}

// Reports only the share of the strike up to the interrupt moment: at 0.75 a strike of 1,200,000
// µs answers 900,000. A moment of -1 means the whole length. Update works with the full duration,
// so the damage window does not shrink with it.
int64_t TCStrikeAE::GetDuration() {
  TCStrikeActionR* strike = GetStrike();
  if (!strike || strike->interruptMoment == -1.0f) return duration;
  return ShareOfTime(duration, strike->interruptMoment);
}

// The answer and the stop request are separate. No next action, or a custom move, requests the
// stop yet answers false; a next action with queue flag 0x04 gets both. The flag matters later, as
// Stop marks the action succeeded only without it.
bool TCStrikeAE::CanBeInterruptedBy(TActionEntity* next, const int64_t*) {
  if (!next) {
    runningFlags |= kActionStopRequested;
    return false;
  }
  if (next->queueFlags & 0x04) {
    runningFlags |= kActionStopRequested;
    return true;
  }
  if (next->IsKindOf(TCStrikeAE::kClassId)) {
    auto* strike = static_cast<TCStrikeAE*>(next);
    // Only a strike of a definite kind cuts short an automatic one. Two automatic strikes do not
    // interrupt each other, and the refusal leaves no stop request behind.
    if (strike->request.kind != kAutomatic && request.kind == kAutomatic) {
      runningFlags |= kActionStopRequested;
      return true;
    }
    return false;
  }
  if (next->IsKindOf(TCCustomMoveAE::kClassId)) runningFlags |= kActionStopRequested;
  return false;
}

// Collects the strikes in the character's list that fit the kind mask, weapon, pose and, when
// given, the target, then picks one at random. Null means that nothing fits, which callers use to
// try the next kind.
TCStrikeActionR* TCStrikeAE::ChooseStrike(uint32_t mask, TKZLocalEntity* target) {
  TCharacterR* kind = CharacterResourceOf(character);
  if (!kind) return nullptr;
  TStrikeQuery strike;
  strike.striker = character;
  strike.kindMask = mask;
  strike.target = target;
  // This is the action's working copy of the sequence. Start sets it to kNoPose once the sequence
  // has lapsed, so a fresh strike cannot begin from a pose left over from an old one.
  strike.pose = sequence.pose;
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = TCStrikeAR::kClassId;
  query.weaponKind = character->GetWeaponKind();
  // The query lives on this stack frame, so its address is good only for the matching loop below.
  query.context = reinterpret_cast<TEObject*>(&strike);
  std::vector<TCStrikeActionR*> found;
  for (int32_t i = 0; i < kind->actionList.GetCount(); ++i) {
    TEObject* item = kind->actionList.GetItem(i);
    if (!item || !item->IsKindOf(TCStrikeAR::kClassId)) continue;
    auto* candidate = static_cast<TCStrikeActionR*>(item);
    // The size check makes the cast usable: an object that passes the class test but is of another
    // size lacks the fields that MatchesQuery reads.
    if (candidate->GetInstanceSize() != sizeof(TCStrikeActionR)) continue;  // a bare shell
    if (candidate->MatchesQuery(query)) found.push_back(candidate);
  }
  if (found.empty()) return nullptr;
  if (found.size() == 1) return found[0];
  // The upper bound is the last index, hence the minus one. Zero or one match returns earlier
  // without drawing a random number.
  return found[static_cast<size_t>(RandomRange(0, static_cast<int32_t>(found.size()) - 1))];
}

// Looks for the nearest entity inside the cone around a unit direction and falls back to the
// nearest one outside it. The cone is a half angle in radians.
TKZLocalEntity* TCStrikeAE::FindTarget(const TEVector2& direction, float cone) {
  TKZEntityManager* manager = character->manager;
  const TCharacterR* kind = CharacterResourceOf(character);
  if (!manager || !kind) return nullptr;
  const float reach = kind->strikeRange * character->GetScale() + kind->defaultWeaponRange;
  const TEVector3& at = character->GetWorldTransform().position;
  TKZEntityQuery query;
  query.excluded = character;
  TEObjectList candidates;
  manager->CollectEntitiesInSphere(at, 3.0f * reach + 2.0f, query, &candidates);
  TKZLocalEntity* best = nullptr;
  bool bestInside = false;
  float bestDistance = 0.0f;
  const float cosCone = FloatCos(cone);
  for (int32_t i = 0; i < candidates.GetCount(); ++i) {
    auto* entity = static_cast<TKZLocalEntity*>(candidates.GetItem(i));
    if (!entity || IsExcludedTarget(entity) || !IsHittable(entity)) continue;
    const TEVector3& to = entity->GetWorldTransform().position;
    const float dx = to.x - at.x, dz = to.z - at.z;
    const float distance = FloatSqrt(dx * dx + dz * dz);
    // The dot product over the distance is the cosine of the angle to the entity. One standing on
    // the striker has no direction and counts as inside, which also avoids dividing by zero.
    const bool inside = distance > 1e-6f ? (dx * direction.x + dz * direction.y) / distance >= cosCone : true;
    // Being inside the cone beats being near: an entity inside at 3 m replaces one outside at 1 m,
    // and not the other way round. Distance decides only between two of the same sort.
    if (best && (bestInside && !inside)) continue;
    if (best && bestInside == inside && distance >= bestDistance) continue;
    // Left to the end because it walks the whole action list for each candidate. A matching
    // optimized strike lets a candidate through without a reach test.
    if (!ChooseStrike(0xffffffffu, entity)) continue;  // no strike reaches it
    best = entity;
    bestInside = inside;
    bestDistance = distance;
  }
  return best;
}

// Chooses a strike by the angle between the requested direction and the facing. Null tells Start
// to choose by situation instead.
TCStrikeActionR* TCStrikeAE::ChooseStrikeByDirection() {
  const TEVector2 facing = FacingOf(character);
  float a = ArcTan2(request.direction.x, request.direction.z) - ArcTan2(facing.x, facing.y);
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  const float degrees = a * 180.0f / kPi;
  int32_t chosen = 16;
  // Facing +z, a direction of +x gives 90 degrees and kind 13, -x gives -90 and kind 12, and
  // straight back gives 180 and kind 15. Exactly 45 or -45 still counts as ahead and stays 16.
  if (degrees < -135.0f)
    chosen = 14;
  else if (degrees < -45.0f)
    chosen = 12;
  else if (degrees > 135.0f)
    chosen = 15;
  else if (degrees > 45.0f)
    chosen = 13;
  // A ready power strike takes the blows ahead: the situation chooses it.
  if (PowerStrikeReady() && degrees > -90.0f && degrees < 90.0f) return nullptr;
  // The blow ahead is taken once per sequence. Start sets this mark when kind 16 is chosen and
  // clears it after kind 4 or when the sequence has lapsed.
  if (chosen == 16 && sequence.frontStrikeUsed) return nullptr;
  return ChooseStrike(1u << chosen, nullptr);
}

// The order of the attempts is their priority. A case that applies but finds no strike of its kind
// falls through to the next, down to kind 0.
TCStrikeActionR* TCStrikeAE::ChooseStrikeBySituation(TKZLocalEntity* target) {
  // Prefers a strike that reaches the target, then takes any of the kind, so a target out of reach
  // does not suppress the kind.
  auto attempt = [&](int32_t kindValue) -> TCStrikeActionR* {
    if (target)
      if (TCStrikeActionR* found = ChooseStrike(1u << kindValue, target)) return found;
    return ChooseStrike(1u << kindValue, nullptr);
  };
  TCharacterE* targetCharacter =
      target && target->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(target) : nullptr;
  if ((character->flags & 0x4000) != 0)
    if (TCStrikeActionR* found = attempt(1)) return found;
  if (targetCharacter && targetCharacter->takeFatalityLock > 0)
    if (TCStrikeActionR* found = attempt(kFatality)) return found;
  if (targetCharacter && (targetCharacter->IsKnockedBack() || targetCharacter->weakenedLock > 0))
    if (TCStrikeActionR* found = attempt(kAgainstWeakened)) return found;
  if (targetCharacter && targetCharacter->IsKnockedBack())
    if (TCStrikeActionR* found = attempt(9)) return found;
  if (IsSlapTarget(target))
    if (TCStrikeActionR* found = attempt(kHappySlap)) return found;
  if (IsFinisherTarget(target))
    if (TCStrikeActionR* found = attempt(kFinisher)) return found;
  if (PowerStrikeReady())
    if (TCStrikeActionR* found = attempt(kPowerStrike)) return found;
  if (HoldsFlag())
    if (TCStrikeActionR* found = attempt(kFlagCarrier)) return found;
  // The second step of a combo asks for kind 3 and any other step for kind 2. Stop sets step 1
  // after a kind 2, which is what links the two.
  if (TCStrikeActionR* found = attempt(inSequence && sequence.comboStep == 1 ? 3 : 2)) return found;
  return attempt(0);
}

// Needs the third step of a running sequence, so inSequence and the sequence copy must be settled
// in Start before this is asked.
bool TCStrikeAE::PowerStrikeReady() const {
  if (!character || !character->playerControlled || !inSequence || sequence.comboStep != 2) return false;
  for (const TERef& held : character->skillManager.list)
    if (held && held->IsKindOf(TCPowerStrikeS::kClassId)) return true;
  return false;
}

bool TCStrikeAE::IsSlapTarget(TKZLocalEntity* target) {
  if (!character->playerControlled || !target || !target->IsKindOf(TCharacterE::kClassId)) return false;
  // A minion as the target does not turn the strike into a slap, although IsExcludedTarget lets a
  // slap already chosen touch the player's own minions.
  if (target->IsKindOf(TMinionE::kClassId)) return false;
  if (character->GetHostility(target) != TSideRelationList::kFriendly) return false;
  const TEVector3& a = character->GetWorldTransform().position;
  const TEVector3& b = target->GetWorldTransform().position;
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return dx * dx + dy * dy + dz * dz <= kSlapDistanceSq;
}

bool TCStrikeAE::IsFinisherTarget(TKZLocalEntity* target) {
  if (!character->playerControlled || !target || !target->IsKindOf(TCharacterE::kClassId)) return false;
  auto* victim = static_cast<TCharacterE*>(target);
  TEObject* player = character->GetOwningPlayer();
  // Avatars and minions need their group's target lock on the victim. Other player-controlled
  // characters go straight to the tests below.
  if (character->IsKindOf(TAvatarE::kClassId) || character->IsKindOf(TMinionE::kClassId)) {
    auto* group = player && player->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(player) : nullptr;
    if (!group || !group->HoldsTargetLockOn(victim)) return false;
  }
  if (player && victim->GetOwningPlayer() == player) return false;
  if (!victim->IsKnockedBack()) return false;
  const TEVector3& a = character->GetWorldTransform().position;
  const TEVector3& b = victim->GetWorldTransform().position;
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  // A touch range of 1 at scale 2 allows 1 + 1.5 = 2.5. The distance includes height and is
  // compared squared.
  const float reach = character->GetTouchRange() + 0.75f * character->GetScale();
  return dx * dx + dy * dy + dz * dz <= reach * reach;
}

bool TCStrikeAE::HoldsFlag() {
  for (int32_t slot : {kEquipSlotHand, kEquipSlotWeapon}) {
    TKZEntity* held = GetWornItem(character, slot);
    if (held && held->IsKindOf(kFlagItemClassId)) return true;
  }
  return false;
}

// Each step feeds the next: the target gives the facing, the lapsed or running sequence limits the
// strikes, the strike gives weapon values and animation, and the animation's duration scales the
// damage. A negative answer means that no strike was started.
int32_t TCStrikeAE::Start(const int64_t* now) {
  TCActionE::Start(now);
  if (!character) return -1;
  accumulated = 0;
  damageDealt = false;
  wantedFacing = {0.0f, 0.0f};
  // Works on a copy from here on. The character's own state is replaced only in Stop.
  sequence = character->strikeSequence;

  // Target and direction.
  auto* target = request.target.As<TKZLocalEntity>();
  // A target without a manager is dropped, so the search below may find another in its place.
  if (target && !target->manager) {
    request.target.ReleaseRef();
    target = nullptr;
  }
  const TEVector3& position = character->GetWorldTransform().position;
  // Searches only when the request names neither an entity nor a place. A given direction narrows
  // the search to 45 degrees to either side, while the plain facing allows 63.
  if (!target && !IsSet(request.targetPosition)) {
    const bool hasDirection = IsSet(request.direction) && (request.direction.x != 0.0f || request.direction.z != 0.0f);
    if (hasDirection) {
      const float length = FloatSqrt(request.direction.x * request.direction.x + request.direction.z * request.direction.z);
      target = FindTarget({request.direction.x / length, request.direction.z / length}, 0.7853982f);
    } else {
      target = FindTarget(FacingOf(character), 1.0995574f);
    }
    if (target) request.target = target;
  }
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  if (target) {
    const TEVector3& to = target->GetWorldTransform().position;
    // Height is left out, so the striker turns level even toward a target above or below. The
    // target outranks the requested position, and that outranks the direction.
    direction = {to.x - position.x, 0.0f, to.z - position.z};
  } else if (IsSet(request.targetPosition)) {
    direction = {request.targetPosition.x - position.x, 0.0f, request.targetPosition.z - position.z};
  } else if (IsSet(request.direction)) {
    direction = {request.direction.x, 0.0f, request.direction.z};
  }
  const float length = FloatSqrt(direction.x * direction.x + direction.z * direction.z);
  wantedFacing = length > 1e-6f ? TEVector2{direction.x / length, direction.z / length} : FacingOf(character);

  // Sequence.
  inSequence = static_cast<float>(*now - sequence.lastStopTime) * 0.000001f < sequenceTime;
  // After a pause of sequenceTime or more since the last Stop the combo starts again from nothing.
  // With 0.25 a strike begun 0.2 s later still continues it.
  if (!inSequence) {
    sequence.comboStep = 0;
    sequence.pose = kNoPose;
    sequence.frontStrikeUsed = 0;
  }

  // The strike.
  TCStrikeActionR* chosen = nullptr;
  // A kind from Setup comes first, then the request's own kind, then the choice by direction and
  // situation. The first two pass no target, so they are not tested for reach.
  if (explicitKind) {
    chosen = ChooseStrike(explicitMask, nullptr);
  } else if (request.kind != kAutomatic) {
    chosen = ChooseStrike(1u << (static_cast<uint32_t>(request.kind) & 31u), nullptr);
    request.approach = 0;
  } else {
    const bool hasDirection = IsSet(request.direction) &&
                              (request.direction.x != 0.0f || request.direction.y != 0.0f || request.direction.z != 0.0f);
    if (hasDirection && request.directional) {
      chosen = ChooseStrikeByDirection();
      if (chosen && chosen->kind == 16) sequence.frontStrikeUsed = 1;
    }
    if (!chosen) {
      chosen = ChooseStrikeBySituation(request.reachable ? request.reachable : target);
      if (chosen && chosen->kind == 4) sequence.frontStrikeUsed = 0;
    }
  }
  // Leaves before the resource, the media or the weapon state change.
  if (!chosen) return -1;
  // The old perception is withdrawn while the old resource is still set, and the new one is posted
  // after the swap. The three lines must keep this order.
  WithdrawPerception();
  resource = chosen;
  PostPerception();

  // Multimedia: the held weapon's swing for this kind, else the request's
  // override, else the strike's own.
  TWeaponStrikeModifiers weapon;
  const bool armed = GetWeaponStrikeModifiers(character, chosen->kind, &weapon);
  if (armed && weapon.swingMultimedia)
    SetPrimaryMultimedia(const_cast<TMultimediaR*>(static_cast<const TMultimediaR*>(weapon.swingMultimedia)), 0);
  else if (request.multimedia)
    SetPrimaryMultimedia(request.multimedia, 0);
  else
    SetPrimaryMultimedia(&chosen->multimedia, 0);

  // Damage: the request's values, its additional ones and the weapon's for
  // this kind.
  current = request.damage;
  AddValues(&current, request.additionalDamage);
  if (armed) AddValues(&current, weapon.damageMod);
  // HitTarget deals no damage when it slaps a character, so the emptied values matter for anything
  // else the swing touches.
  if (chosen->kind == kHappySlap && character->playerControlled) current = TDamageValues();
  sequence.lastKind = chosen->kind;

  // Animation.
  if (!chosen->GetAnimation()) return -1;
  // The weapon's speed for this kind scales the link's.
  speedFactor = chosen->animation.GetSpeed() * (armed ? weapon.speedFactor : 1.0f);
  // A weapon factor of zero or less would leave the animation without a usable speed, so the
  // link's own speed is taken instead.
  if (!(speedFactor > 0.0f)) speedFactor = chosen->animation.GetSpeed();
  if (StartStrikeAnimation(speedFactor) < 0) return -1;
  // Sets the floor that Update needs, since it skips strikes without a positive duration and
  // divides by it. The duration is known only after the animation has started, so the damage is
  // scaled below and not earlier.
  if (!(duration > 0)) duration = 1;

  // The values are per second of the strike.
  current.Scale(static_cast<float>(duration) * 0.000001f);
  sequence.lastTargetId = target ? target->id : -1;
  // Taken after the scaling: 40 per second over 500,000 µs is 20, and a fall-off of 0.25 takes 5
  // away per hit, so successive targets face 20, 15 and 10.
  perTargetReduction = current;
  perTargetReduction.Scale(request.fallOff);
  turnProcedurally = true;
  // Set only once nothing can fail any more, because Stop is what clears it again.
  SetWeaponSwinging(character, true);
  return 0;
}

int32_t TCStrikeAE::StartStrikeAnimation(float speed) {
  TCStrikeActionR* strike = GetStrike();
  TREAnimationResource* animation = strike ? strike->GetAnimation() : nullptr;
  if (!animation) return -1;
  TCTrackStartParams params;
  params.animation = animation;
  params.fadeIn = MicrosecondsFromSeconds(strike->animation.GetFadeIn());
  params.fadeOut = MicrosecondsFromSeconds(strike->animation.GetFadeOut());
  params.length = -1;
  params.speed = speed;
  TREPlayTiming timing;
  // A refusal by the mixer is handed back before the duration and offset are touched.
  const int32_t result = character->GetMixer()->StartTrackAnimation(kActionTrack, params, &timing);
  if (result < 0) return result;
  // The action's length is the animation's at the chosen speed, so a faster weapon shortens the
  // damage window and, through the scaling in Start, lowers the damage of the strike.
  duration = PlayDurationAtSpeed(animation->duration, speed);
  timeOffset = timing.position;
  return result;
}

// The answer is taken first and returned last, while the work between runs either way. The step in
// which the strike ends can thus still deal damage and fire its event.
bool TCStrikeAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  TCStrikeActionR* strike = GetStrike();
  if (!strike || !character || !(duration > 0)) return running;

  if (turnProcedurally) {
    const TEVector2 facing = FacingOf(character);
    // The difference is brought into the range from -pi to pi so that the striker turns the short
    // way round.
    float a = ArcTan2(wantedFacing.x, wantedFacing.y) - ArcTan2(facing.x, facing.y);
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    // The turn is limited to 20 radians per second, which is 1 radian in a step of 50,000 µs.
    const float most = 20.0f * static_cast<float>(*elapsed) * 0.000001f;
    const float turn = a > most ? most : (a < -most ? -most : a);
    if (turn != 0.0f) {
      const float heading = ArcTan2(facing.x, facing.y) + turn;
      character->FaceDirection({FloatSin(heading), 0.0f, FloatCos(heading)});
    }
  }

  const float f = static_cast<float>(*now - startTime) / static_cast<float>(duration);
  if (strike->optimizedEnabled) {
    // The window cannot end before the sphere check has had its turn, so the late fallback sees
    // whether the sphere hit anything, even when one step passes both moments.
    const float end = std::max(strike->damageEnd, strike->optimizedTime);
    // Fires in the one step that crosses the moment, however long it is: with 0.4, a step from
    // 0.35 to 0.42 checks, and the next one starts past it.
    if (lastFraction <= strike->optimizedTime && strike->optimizedTime < f) SphereCheck();
    if (lastFraction <= end && end < f) EndDamageWindow();
    lastFraction = f;
  } else {
    const float span = strike->damageEnd - strike->damageStart;
    // Maps the strike's fraction to progress through the damage window: a window of 0.2 to 0.6 at
    // 0.4 gives 0.5. A window without length jumps from 0 to 1 at its start.
    float g = span > 0.0f ? (f - strike->damageStart) / span : (f >= strike->damageStart ? 1.0f : 0.0f);
    if (g < lastFraction) g = lastFraction;
    if (g > 1.0f) g = 1.0f;
    // Sweeps from the last progress to the present one, so a long step skips no part of the swing.
    // In this branch lastFraction holds window progress and not the strike's fraction. Once it
    // reaches 1 the condition fails for good, and the window ends a single time.
    if (g > 0.0f && g > lastFraction) {
      Sweep(lastFraction, g);
      lastFraction = g;
      if (g == 1.0f) EndDamageWindow();
    }
  }

  // A time given with the action replaces the strike's own, and a negative one means none.
  const float moment = eventTime >= 0.0f ? eventTime : strike->eventTime;
  if (moment >= 0.0f) {
    const int64_t at = MicrosecondsFromSeconds(moment);
    // The step includes its beginning and excludes its end, so an event falls into exactly one
    // step and one at 0 fires in the first.
    if (accumulated <= at && at < accumulated + *elapsed) character->FireScriptEvent(kStrikeEventNumber, nullptr);
  }
  accumulated += *elapsed;
  return running;
}

// Lists the entities touched between two points of the swing, given as fractions from 0 to 1. It
// judges geometry only; who may be hit is left to the caller.
void CollectSweepTouches(TCharacterE* character, const TCStrikeActionR& strike, float from, float to,
                         TEObjectList* out) {
  TKZEntityManager* manager = character ? character->manager : nullptr;
  if (!manager || !out) return;
  TSwing swing;
  strike.BuildSwing(character, &swing);
  if (swing.segmentCount <= 0) return;
  TKZEntityQuery query;
  query.excluded = character;
  TEObjectList candidates;
  // Reach plus both heights is a generous bound around the whole swing, so one query serves all
  // segments: a reach of 2 with heights 0 and 1.8 gives 3.8.
  manager->CollectEntitiesInSphere(swing.origin, swing.outerRadius + FloatAbs(swing.top) + FloatAbs(swing.bottom),
                                   query, &candidates);
  const int32_t first = swing.SegmentAt(from);
  const int32_t last = swing.SegmentAt(to);
  // Both end segments are included, so the one where a step stops is tested again by the next
  // step. HasHit keeps that from striking an entity twice.
  for (int32_t index = first; index <= last; ++index) {
    TREOrientedBox box;
    swing.GetSegmentBox(index, &box);
    for (int32_t i = 0; i < candidates.GetCount(); ++i) {
      auto* entity = static_cast<TKZLocalEntity*>(candidates.GetItem(i));
      // An entity spanning several segments is listed once.
      if (!entity || out->IndexOf(entity) >= 0 || !IntersectsSweepBox(entity, box)) continue;
      out->Add(entity);
    }
  }
}

void TCStrikeAE::Sweep(float from, float to) {
  if (from > 1.0f) return;
  TEObjectList touched;
  // All touches are gathered before the first blow falls, so what a blow does to the world does
  // not change who was touched. Whether each one may be hit is asked just before its own blow.
  CollectSweepTouches(character, *GetStrike(), from, to, &touched);
  for (int32_t i = 0; i < touched.GetCount(); ++i) {
    auto* entity = static_cast<TKZLocalEntity*>(touched.GetItem(i));
    if (HasHit(entity->id) || IsExcludedTarget(entity) || !IsHittable(entity)) continue;
    HitTarget(entity, entity->GetWorldTransform().position);
  }
}

void TCStrikeAE::SphereCheck() {
  TCStrikeActionR* strike = GetStrike();
  TKZEntityManager* manager = character->manager;
  if (!manager) return;
  TEMatrix4x4 matrix;
  character->GetWorldMatrix(&matrix);
  TEVector3 centre;
  // The offset is in the character's own space, so the sphere turns and moves with it.
  TransformPoint(matrix, strike->optimizedOffset, &centre);
  TKZEntityQuery query;
  query.excluded = character;
  TEObjectList candidates;
  manager->CollectEntitiesInSphere(centre, strike->optimizedRadius, query, &candidates);
  for (int32_t i = 0; i < candidates.GetCount(); ++i) {
    auto* entity = static_cast<TKZLocalEntity*>(candidates.GetItem(i));
    if (!entity || HasHit(entity->id) || IsExcludedTarget(entity) || !IsHittable(entity)) continue;
    const TRESphere& sphere = entity->GetEntityBoundingSphere();
    const float dx = sphere.centre.x - centre.x, dy = sphere.centre.y - centre.y, dz = sphere.centre.z - centre.z;
    // The check's centre must lie within the entity's bounding sphere. The optimized radius only
    // decides which candidates are collected.
    if (dx * dx + dy * dy + dz * dz > sphere.radius * sphere.radius) continue;
    HitTarget(entity, centre);
  }
}

// Gives the requested target a last chance when nothing was hit and the strike does not insist on
// accurate hits.
void TCStrikeAE::EndDamageWindow() {
  ++endWindowCount;
  TCStrikeActionR* strike = GetStrike();
  auto* target = request.target.As<TKZLocalEntity>();
  // The target is looked at again because it may have left the world since Start.
  if (strike->accurateHitsOnly || hitRegistered || !target || !target->manager) return;
  if (IsExcludedTarget(target) || !IsHittable(target)) return;
  TSwing swing;
  strike->BuildSwing(character, &swing);
  const TEVector3& at = target->GetWorldTransform().position;
  const float dx = at.x - swing.origin.x, dz = at.z - swing.origin.z;
  // Asks only for level distance, with the target's own radius added to the reach: 2 plus 0.5
  // allows 2.5. Neither the swing's angles nor its heights count here.
  const float reach = swing.outerRadius + target->GetEntityBoundingSphere().radius;
  if (dx * dx + dz * dz > reach * reach) return;
  HitTarget(target, at);
}

// Says who is left out whatever the geometry says. FindTarget calls it before a strike is chosen,
// and without a real strike resource the rules that depend on the strike are skipped.
bool TCStrikeAE::IsExcludedTarget(TKZLocalEntity* target) {
  if (!target || target == character) return true;
  // Before the strike is chosen the resource may be the registered shell.
  const TCStrikeActionR* strike =
      resource && resource->GetInstanceSize() == sizeof(TCStrikeActionR) ? GetStrike() : nullptr;
  if (target->IsKindOf(TCharacterE::kClassId)) {
    auto* other = static_cast<TCharacterE*>(target);
    // What hangs on the striker, and (but for a slap) a player's own minions.
    if ((other->stateFlags & TCharacterE::kStateAttached) && other->parentCharacter == character) return true;
    // The slap is the exception, so a player may slap minions of their own. The rule on flammables
    // below reads the fire damage still left, so a fall-off that uses it up brings that rule into
    // force within the same strike.
    if (character->playerControlled && other->IsKindOf(TMinionE::kClassId) && !(strike && strike->kind == kHappySlap))
      if (TEObject* player = character->GetOwningPlayer(); player && other->GetOwningPlayer() == player) return true;
  }
  // Trees and plants do not soak up a blow that cannot burn them.
  return strike && strike->ignoreFlammables && !(current.channels[kChannelFire] > 0.0f) &&
         target->IsKindOf(TFlammableObjectE::kClassId);
}

// Delivers one blow and records it. Callers have already tested HasHit, the exclusions and whether
// the target can be hit.
void TCStrikeAE::HitTarget(TKZLocalEntity* target, const TEVector3& point) {
  TCStrikeActionR* strike = GetStrike();
  // Recorded before any message goes out, and inserted in order for HasHit's binary search.
  hitIds.insert(std::upper_bound(hitIds.begin(), hitIds.end(), target->id), target->id);
  if (strike->kind == kHappySlap && target->IsKindOf(TCharacterE::kClassId)) {
    // A slap knocks back without damage: the direction about the striker's
    // facing, spread at random by the variation.
    const TEVector2 facing = FacingOf(character);
    const float r = static_cast<float>(RandomRange(0, 1000)) / 1000.0f;
    // With r at 0.5, a facing of +z and a slap direction of (-1, 0, 0), this is 90 - (180 - 90) =
    // 0 degrees. A variation of 0.1 spreads it by up to 0.05 radians to either side.
    const float angle = ArcTan2(facing.y, facing.x) -
                        ((r - 0.5f) * strike->slapVariation +
                         ArcTan2(strike->slapDirection.z, strike->slapDirection.x) - kPi * 0.5f);
    TKnockbackRecord knockback;
    // The origin lies one unit from the target, opposite to the wanted push. At angle 0 that is
    // one unit toward -x.
    knockback.origin = {target->GetWorldTransform().position.x - FloatCos(angle), point.y,
                        target->GetWorldTransform().position.z - FloatSin(angle)};
    knockback.amount = strike->slapKnockBack;
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.sender = character;
    message.code = TLifeTrackerE::kMessageKnockback;
    // The message carries the address of a local record, which is valid only until Notify returns.
    message.words[2] = reinterpret_cast<intptr_t>(&knockback);
    target->Notify(&message);
    hitRegistered = true;
    // Leaves before damage, weapon effects and fall-off, so a slap costs later targets nothing.
    return;
  }
  TDirectDamageRecord direct;
  direct.values = current;
  // The multiplier works on the copy, so it is not applied again to the values kept for the next
  // target.
  direct.values.MultiplyBy(strike->damageMultiplier);
  direct.hitOrigin = character->GetWorldTransform().position;
  TDamageRecord result;
  // The receiver reports back through this pointer, and the damage dealt is read from it after
  // Notify.
  direct.result = &result;
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = character;
  message.code = TLifeTrackerE::kMessageDirectDamage;
  message.words[0] = reinterpret_cast<intptr_t>(&direct);
  // Holds a reference over the notification, since the target is still used afterwards and the
  // blow may have ended its other references.
  TERef keep(target);
  target->Notify(&message);
  TCharacterE* victim =
      target->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(target) : nullptr;
  // A blow stronger than the victim's resistance drives it back.
  if (victim && strike->driveBackStrength > 0.0f)
    victim->StumbleBackFrom(character->GetWorldTransform().position, strike->driveBackStrength);
  // Damage effects, feedback and impact need damage that was really dealt. The stumble above does
  // not.
  if (result.dealt > 0.0f) {
    if (victim && strike->damageEffects.GetCount() > 0) {
      const std::vector<TEObject*> effects(strike->damageEffects.GetItems(),
                                           strike->damageEffects.GetItems() + strike->damageEffects.GetCount());
      victim->effects.AddEffectsFromResources(&effects, character);
    }
    // The striking player feels the blow land.
    if (character->playerControlled)
      if (TEObject* player = character->GetOwningPlayer()) {
        const float payload[3] = {0.75f, 0.0f, 0.2f};
        static_cast<TKZEntity*>(player)->SendImageCommand(TCharacterE::kImageEventDamageFeedback, payload,
                                                          static_cast<int32_t>(sizeof(payload)));
      }
    // The weapon plays its impact and puts its effects on the victim; without
    // a weapon, or when the strike keeps its own impact, the character's
    // impact plays. Then armour the victim wears strikes back with its
    // effects.
    if (strike->noWeaponImpactOverride || WeaponStrikeHit(character, target, strike->kind, result.dealt) < 0)
      character->TriggerMultimediaEvent(TCharacterE::kMultimediaImpact, &point);
  }
  // The first hit of an area strike tells its weapon.
  TWeaponStrikeModifiers weapon;
  // hitRegistered is still false only during the first hit, which limits the area strike to one
  // per action. It must therefore be set after this test.
  if (!hitRegistered && GetWeaponStrikeModifiers(character, strike->kind, &weapon) && weapon.hasAreaSettings &&
      weapon.areaRadius > 0.0f)
    WeaponAreaStrike(character, strike->kind);
  if (result.dealt > 0.0f) {
    GiveArmourEffectsToAttacker(target, character, result.dealt);
    damageDealt = true;
  }
  // A hit counts even when no damage came through, and it also rules out the fallback in
  // EndDamageWindow.
  hitRegistered = true;
  // Lowered after the blow, so the first target takes the full values. Clamping stops a channel at
  // zero.
  for (int32_t i = 0; i < kDamageChannelCount; ++i)
    current.channels[i] = ClampDamage(current.channels[i] - perTargetReduction.channels[i]);
}

void TCStrikeAE::Stop(const int64_t* now) {
  TCCustomAE::Stop(now);
  SetWeaponSwinging(character, false);
  // A strike that nobody asked to stop has run its course and counts as succeeded.
  if (!(runningFlags & kActionStopRequested)) runningFlags |= kActionSucceeded;
  // A strike made at step 2 closes the combo, whatever its kind.
  if (sequence.comboStep > 1) {
    sequence.comboStep = 0;
  } else {
    // A kind 2 leads to step 1, where the next Start asks for kind 3; that leads to step 2, where
    // a power strike may follow. The directional kinds move one step on, and all others reset the
    // combo.
    switch (sequence.lastKind) {
      case 2: sequence.comboStep = 1; break;
      case 3: sequence.comboStep = 2; break;
      case 12: case 13: case 14: case 15: case 16:
        sequence.comboStep = std::min(sequence.comboStep + 1, 2);
        break;
      default: sequence.comboStep = 0; break;
    }
  }
  // The next strike in the sequence is matched against this pose. A strike without an end pose
  // leaves null, which puts no condition on the next one.
  if (TCStrikeActionR* strike = GetStrike()) sequence.pose = strike->endPose.Get();
  // The next Start measures its pause from here, so the time must be in the copy before it goes
  // back to the character.
  sequence.lastStopTime = *now;
  if (character) character->strikeSequence = sequence;
}

// In seconds and shared by all strikes: the pause after a Stop within which the next Start still
// continues the combo.
float TCStrikeAE::sequenceTime = 0.25f;

void RegisterStrikeClasses() { RegisterObjectClass<TDamageMultiplier>(); }
