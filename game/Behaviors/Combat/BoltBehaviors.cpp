/*
 * Decides which entities the bolt, lure, corrupt and multi-bolt skills may be aimed at, and stores
 * the settings behind those decisions. The behaviours build on the skill behaviour and override
 * parts of it: the skill class, when they are applicable, which targets are valid and, for the
 * multi-bolt, how the skill is used. The plain bolt has the longest filter, a follow-group
 * restraint for minions followed by a damage query shaped by its resource. Lure and corrupt take
 * only minions free of their own effect. The bolt and multi-bolt behaviours stay inapplicable
 * while the character's refire delay runs.
 */
#include "game/Behaviors/Combat/BoltBehaviors.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Skills/BehaviorSkills.h"
#include "game/Characters/States/TakeoverEffects.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Objects/Objects.h"
#include "kz/Entity/KZEntity.h"

namespace boltbehaviors {

constexpr uint8_t kFriendly = 1;
constexpr int32_t kBlue = 8;

// The cast is unchecked, so callers must first make sure the entity is a TKZLocalEntity. The
// result is squared: compare it with a squared range or take its root.
float BoltSquaredDistance(TCharacterE* character, TKZEntity* entity) {
  const TEVector3 a = character->GetWorldTransform().position;
  const TEVector3 b = static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The candidate rides the character: attached through its child tracker to
// the character.
bool RidesOn(TKZEntity* candidate, TCharacterE* character) {
  TAttachTrackerChildE* child = candidate ? GetChildTracker(candidate) : nullptr;
  if (!child || child->state != 2) return false;
  TEObject* parent = child->parent.Get();
  // The parent link may name the character itself or the character's parent tracker, so both are
  // compared.
  return parent && (parent == character || parent == GetParentTracker(character));
}

// A living minion of a colour other than blue without the effect.
bool IsFreeMinion(TKZEntity* entity, uint32_t effectClassId) {
  if (!entity || !entity->IsKindOf(TMinionE::kClassId)) return false;
  auto* minion = static_cast<TMinionE*>(entity);
  // Only the one effect asked for disqualifies; a minion under a different effect still counts as
  // free.
  return minion->IsAlive() && minion->GetMinionKind() != kBlue && !minion->effects.FindExact(effectClassId);
}

// The refire delay its bolt skills set is still running down.
bool WaitsOutRefireDelay(const TCharacterE* character) { return character && character->IsBoltHoldActive(); }

}  // namespace boltbehaviors

// ---------------------------------------------------------------------------
// The resources.

void TBoltBMinionSpecificR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeByteDefault(followGroupRestrained, 1, 30);
  stream->SerializeFloatDefault(overrideRange, 0.0f, 31);
}

void TBoltBMinionSpecificR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Follow Group Restrained",
              "If enabled then minions that are in a follow group will only be allowed to engage entities that are "
              "actually showing hostility.",
              &followGroupRestrained);
  if (answer.Declare("Follow Group Restrained Override Range (>= 0.0) (m)",
                     "When a minion is in a follow group then they will override the hostility restrain if the "
                     "target is within this range. 0.0 will disable this feature.This setting can be used to prevent "
                     "minions from being 'suckered' so to speak.",
                     kPropertyTypeFloat)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromFloat(overrideRange));
    } else {
      const float given = FloatFromPropertyWord(answer.Word());
      // Negative input and NaN both fail the comparison and are stored as 0, which switches the
      // override off. A given -2 becomes 0, a given 5 stays 5.
      overrideRange = given > 0.0f ? given : 0.0f;
    }
    answer.Answered();
  }
}

void TBoltBR::SerializeFields(TEStorageStream* stream) {
  TSkillBR::SerializeFields(stream);
  // The numbering differs from TAttackBR's although many settings share names: 42 is the immunity
  // flag here and the priorities there, so data of one kind cannot be read as the other.
  stream->SerializeByteDefault(attackFriendly, 0, 40);
  stream->SerializeByteDefault(attackInanimate, 0, 41);
  stream->SerializeByteDefault(attackImmuneTargets, 1, 42);
  stream->SerializeEmbedded(&minionSpecific, this, 43);
  stream->SerializeByteDefault(scriptEvents, 0, 44);
  stream->SerializeByteDefault(attackBoltableInanimate, 1, 45);
  stream->SerializeByteDefault(attackPlayerGroup, 1, 46);
  stream->SerializeByteDefault(attackNPCs, 1, 47);
}

void TBoltBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TSkillBR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Attack Friendly", "Sets whether the Character will attack friendly targets", &attackFriendly);
  answer.Bool("Attack Inanimate", "Sets whether the Character will attack objects", &attackInanimate);
  answer.Bool("Attack Player Group", "Sets whether the character will attack player characters (vorthane/minions)",
              &attackPlayerGroup);
  answer.Bool("Attack NPCs", "Sets whether the character will attack NPCs (i.e. Everyone except the vorthane/minions)",
              &attackNPCs);
  answer.Bool("Attack Immune Targets",
              "If set to true then candidates that are actually immune to the damage that will be inflicted will "
              "still be targeted.",
              &attackImmuneTargets);
  answer.Object("Minion Specific", "Specific settings for minions.", &minionSpecific);
  answer.Bool("(De)activation Scrip Event",
              "If true then script events will be generated upon activation and deactivation of the behavior.",
              &scriptEvents);
  answer.Bool("Attack Boltable Inanimate", "Can the skill target Damage Objects with \"Boltable\" set to true",
              &attackBoltableInanimate);
}

void TMultiBoltBR::SerializeFields(TEStorageStream* stream) {
  TSkillBR::SerializeFields(stream);
  // All three are additions to the skill's own values, so the zero defaults leave the skill as it
  // is.
  stream->SerializeFloatDefault(turnSpeedBonus, 0.0f, 40);
  stream->SerializeIntDefault(shotBonus, 0, 41);
  stream->SerializeFloatDefault(repeatDelayBonus, 0.0f, 42);
}

void TMultiBoltBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  // The skill resource's own properties are stored but not offered.
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("TurnSpeedMult (mod)", "Value added to the skill's TurnSpeed multiplier (0.1 = +10% turn speed)",
               &turnSpeedBonus);
  answer.Int("TotalShots (mod)", "Value added to the skill's TotalShots", &shotBonus);
  answer.Float("RepeatDelay (mod)", "Value added to the skill's RepeatDelay", &repeatDelayBonus);
}

// Each use ties a resource to the behaviour it creates. A new pair belongs before the undef below.
#define VT_CREATES(Resource, Behavior) \
  void Resource::CreateBehavior(TERef& out) { TECreateObject<Behavior>(out); }
VT_CREATES(TBoltBR, TBoltB)
VT_CREATES(TLureBR, TLureB)
VT_CREATES(TCorruptBR, TCorruptB)
VT_CREATES(TMultiBoltBR, TMultiBoltB)
VT_CREATES(TTwinMultiBoltBR, TTwinMultiBoltB)
#undef VT_CREATES

// ---------------------------------------------------------------------------
// Scores and filters.

float ScoreSkillHit(TCharacterE* character, const TCSkill* skill, TKZEntity* entity) {
  // Nothing to measure scores 0, the same as a target out of range.
  if (!character || !skill || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return 0.0f;
  const float d = std::sqrt(boltbehaviors::BoltSquaredDistance(character, entity));
  const float r = skill->maximumRange;
  // The skill's aim: the target within its ranges.
  if (d < skill->minimumRange || (r > 0.0f && d > r)) return 0.0f;
  // The score falls evenly with distance: with a maximum of 20, a target at 5 scores 0.75 and one
  // at exactly 20 scores 0. A maximum of 0 or less means no upper limit, and each target beyond
  // the minimum range then scores 1.
  return r <= 0.0f ? 1.0f : (r - d) / r;
}

uint32_t TBoltB::GetSkillClassId() { return TCBoltS::kClassId; }

const TBoltBR* TBoltB::GetBoltResource() const {
  return resource && resource->IsKindOf(TBoltBR::kClassId) ? static_cast<const TBoltBR*>(resource) : nullptr;
}

// PassesBoltFilter uses this answer to choose between its two ways of building the damage query.
bool TBoltB::ForcesTarget() {
  const TBoltBR* own = GetBoltResource();
  return own && own->attackFriendly;
}

bool TBoltB::IsApplicable() {
  // Without a character neither the refire delay nor the busy countdown can refuse, and the base's
  // answer stands.
  return TSkillB::IsApplicable() && !boltbehaviors::WaitsOutRefireDelay(character) && (!character || character->busyCountdown <= 0);
}

// The restraint binds only a minion whose group has groupMode 1 and whose resource asks for it;
// for any other seeker each non-null entity passes. A bound minion needs the target to be close
// enough or known to the group as hostile.
bool TBoltB::PassesFollowGroupRestraint(TKZEntity* entity) {
  if (!entity) return false;
  if (!character || !character->IsKindOf(TMinionE::kClassId)) return true;
  TGroupE* group = character->GetGroup();
  if (!group || group->groupMode != 1) return true;
  const TBoltBR* own = GetBoltResource();
  if (!own || !own->minionSpecific.followGroupRestrained) return true;
  const float range = own->minionSpecific.overrideRange;
  // Both sides are squared: with a range of 5, an entity 4 away passes as 16 against 25, while one
  // 6 away gives 36 and needs the group's hostility. The test for above 0 keeps a disabled
  // override from admitting an entity at the very same spot.
  if (range > 0.0f && entity->IsKindOf(TKZLocalEntity::kClassId) &&
      boltbehaviors::BoltSquaredDistance(character, entity) <= range * range)
    return true;
  return group->HasHostile(entity);
}

// Objects are sorted out first, then a damage query is built and put to the target, and last come
// the tests that concern characters only. Without a bolt resource nothing passes.
bool TBoltB::PassesBoltFilter(TKZEntity* entity) {
  const TBoltBR* own = GetBoltResource();
  if (!character || !own || !entity || !entity->IsKindOf(TLocalEntity::kClassId) || !entity->IsActive()) return false;
  const bool seekerIsMinion = character->IsKindOf(TMinionE::kClassId);
  const bool friendly = ForcesTarget();
  if (!entity->IsCharacter()) {
    bool boltable = false;
    if (own->attackBoltableInanimate && entity->IsKindOf(TDamageOE::kClassId)) {
      auto* object = static_cast<TDamageOE*>(entity);
      // A minion needs the object to allow bolts in general and bolts by minions; other seekers
      // need only the first.
      boltable = object->boltable && (!seekerIsMinion || object->boltableByMinions);
    }
    if (!boltable && !own->attackInanimate) return false;
    // A boltable object is accepted outright, without the damage query, so its immunities play no
    // part. Other objects need attackInanimate and must still pass the query.
    if (boltable) return true;
  }
  DamageQuery query;
  InitDamageQuery(&query);
  query.asker = character;
  query.ignoreImmunity = own->attackImmuneTargets;
  if (entity->IsCharacter() && friendly) {
    // The friendly case asks with Physical damage alone and no side, whatever the skill would
    // inflict.
    for (float& channel : query.damage.channels) channel = 0.0f;
    query.damage.channels[kChannelPhysical] = 1.0f;
    query.askerSide = nullptr;
    query.friendlyAllowed = 1;
  } else {
    BuildSeekerQuery(character, false, &query);
    // Set again because BuildSeekerQuery has just filled the same query.
    query.ignoreImmunity = own->attackImmuneTargets;
    // The seeker's own damage is wiped so that the skill's counts instead. A skill that is not a
    // projectile leaves all channels at 0.
    for (float& channel : query.damage.channels) channel = 0.0f;
    if (const auto* projectile = skill.As<TCSkill>();
        projectile && projectile->IsKindOf(TCProjectileS::kClassId))
      query.damage = static_cast<const TCProjectileS*>(projectile)->damage;
    // Outside the friendly case only the character's forced target may be a friend.
    query.friendlyAllowed = character->forcedTarget.entity.Get() == entity ? 1 : 0;
  }
  if (!static_cast<TLocalEntity*>(entity)->CanBeTargetedBy(&query)) return false;
  if (!entity->IsCharacter()) return true;
  auto* candidate = static_cast<TCharacterE*>(entity);
  // A character hanging on to the seeker is no target for its bolts.
  if (boltbehaviors::RidesOn(candidate, character)) return false;
  if (friendly && candidate->GetHostility(character) == boltbehaviors::kFriendly) return false;
  // Controlled characters and minions answer to attackPlayerGroup, all others to attackNPCs.
  // Objects have returned by now, so neither setting affects them.
  const bool playerGroup =
      (candidate->stateFlags & TCharacterE::kStateControlled) || candidate->IsKindOf(TMinionE::kClassId);
  return playerGroup ? own->attackPlayerGroup != 0 : own->attackNPCs != 0;
}

bool TBoltB::IsValidSkillTarget(TKZEntity* entity) {
  return PassesFollowGroupRestraint(entity) && PassesBoltFilter(entity);
}

int32_t TBoltB::Start(TCharacterE* owner) {
  const int32_t started = TSkillB::Start(owner);
  if (started < 0) return started;
  // Set only after the base has started, so that a Stop following a failed start reports no
  // deactivation.
  scriptEventsSent = 1;
  const TBoltBR* own = GetBoltResource();
  if (own && own->scriptEvents && character) character->FireScriptEvent(kScriptEventActivated, nullptr);
  return started;
}

void TBoltB::Stop() {
  const TBoltBR* own = GetBoltResource();
  // The event goes out before the base stops. The flag is reset at the end, which keeps a second
  // Stop from sending it again.
  if (scriptEventsSent && own && own->scriptEvents && character)
    character->FireScriptEvent(kScriptEventDeactivated, nullptr);
  TSkillB::Stop();
  scriptEventsSent = 0;
}

uint32_t TLureB::GetSkillClassId() { return TCLureS::kClassId; }
// Only the lured effect is looked for, so a corrupted minion can still be lured; the corrupt
// filter below works the other way round.
bool TLureB::IsValidSkillTarget(TKZEntity* entity) {
  return boltbehaviors::IsFreeMinion(entity, TCLuredEffect::kClassId);
}

uint32_t TCorruptB::GetSkillClassId() { return TCCorruptS::kClassId; }
bool TCorruptB::IsValidSkillTarget(TKZEntity* entity) {
  return boltbehaviors::IsFreeMinion(entity, TCCorruptedEffect::kClassId);
}

bool IsMultiBoltTarget(TSkillB* behavior, TKZEntity* entity) {
  TCharacterE* character = behavior->character;
  if (!character || !entity || !entity->IsKindOf(TLocalEntity::kClassId)) return false;
  // Immune targets count: the skill resources here carry no "Attack Immune
  // Targets" of their own, as a behaviour without a skill.
  if (!character->CanTarget(static_cast<TLocalEntity*>(entity), true)) return false;
  // Riders are refused as in the bolt filter, but no player-group, NPC or object setting is
  // consulted here.
  return !(entity->IsCharacter() && boltbehaviors::RidesOn(entity, character));
}

// Unlike the plain bolt, the busy countdown is not tested by either multi-bolt behaviour.
bool TMultiBoltB::IsApplicable() { return TSkillB::IsApplicable() && !boltbehaviors::WaitsOutRefireDelay(character); }
bool TTwinMultiBoltB::IsApplicable() { return TSkillB::IsApplicable() && !boltbehaviors::WaitsOutRefireDelay(character); }

uint32_t TMultiBoltB::GetSkillClassId() { return TCMultiBoltS::kClassId; }
uint32_t TTwinMultiBoltB::GetSkillClassId() { return TCTwinMultiBoltS::kClassId; }

int32_t TMultiBoltB::UseSkill() {
  auto* current = skill.As<TCSkill>();
  // Returns before the request is set up, so there is nothing to clear on this path.
  if (!current || !character) return -1;
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  AssignMoveTarget(&request.target, target);
  // The behaviour's additions ride with the use; the skill adds them to its
  // burst (the twin ignores them).
  TSkillBurstModifier burst;
  // The burst is declared outside this block because the request keeps a pointer to it, which must
  // stay valid through CanUse and Use. With any other resource the request goes out without one.
  if (resource && resource->IsKindOf(TMultiBoltBR::kClassId)) {
    const auto* own = static_cast<const TMultiBoltBR*>(resource);
    burst.extraFactor = own->turnSpeedBonus;
    burst.extraShots = own->shotBonus;
    burst.extraDelay = own->repeatDelayBonus;
    request.use.burst = &burst;
  }
  int32_t result = current->CanUse(request, nullptr);
  // Use runs only if CanUse agreed; otherwise its negative code is returned unchanged. Both ways
  // go through the clear below.
  if (result >= 0) result = current->Use(request, nullptr);
  ClearSkillUseRequest(&request);
  return result;
}
