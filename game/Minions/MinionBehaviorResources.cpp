/*
 * Carries the tuning of minion behaviours between member fields, a storage stream and property
 * requests, and makes the behaviours themselves. SerializeFields and AccessProperty run the base
 * class's version first and then add their own fields, so one call on the most derived class walks
 * the whole chain. Two of the resources also hold a target priority link, which ResolveLinks binds
 * after the base's links and ReleaseLinks drops before them. CreateBehavior stands apart from
 * this: it puts a new behaviour in the caller's reference and passes it nothing from the resource.
 */
#include "game/Minions/MinionBehaviorResources.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Minions/GreenGuardBehaviors.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Minions/MinionCommandBehaviors.h"

namespace {

// A "(>= 0.0)" float: a set at or below 0 stores 0.0 (a NaN stays).
void NonNegativeFloat(TEPropertyAnswer& answer, const char* name, const char* description, float* field) {
  // Float runs first because the check below reads the field after the set has landed: a set of
  // -2.5 leaves -2.5 there for a moment, then 0.0.
  answer.Float(name, description, field);
  // Only a set of this very name clamps, so a read, or a set of another property, leaves the field
  // alone. The <= also turns -0.0 into 0.0. Values that come through SerializeFields do not pass
  // here.
  if (answer.IsSetOf(name) && *field <= 0.0f) *field = 0.0f;
}

// "Skill Level": a negative set stores 0.
void SkillLevel(TEPropertyAnswer& answer, const char* description, int32_t* field) {
  answer.Int("Skill Level", description, field);
  // Same order as in NonNegativeFloat: the set lands first, then -3 becomes 0, while 0 and 4 stay
  // as they are.
  if (answer.IsSetOf("Skill Level") && *field < 0) *field = 0;
}

// Shared by TGuardMBR and TGreenGuardMBR, which each hold a flag of their own because the green
// guard resource does not derive from TGuardMBR.
constexpr const char* kAttackImmuneText =
    "If set to true then candidates that are actually immune to the damage that will be inflicted will still be "
    "targeted.";

}  // namespace

void TMinionBehaviorR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  // The arguments are the field, its default and its field id. The default repeats the member
  // initialiser in the header, here 1. Change both together, or a newly built resource and one
  // that takes the stream's default will differ.
  stream->SerializeByteDefault(blinkAllowed, 1, 55);
}

void TMinionBehaviorR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  // The answer works on the same request and value the base has just seen, so a name the base does
  // not know is still matched here.
  TEPropertyAnswer answer(request, value);
  answer.Bool("Blink Allowed", "Are blue minions allowed to blink in this behavior?", &blinkAllowed);
}

bool TMinionBehaviorR::AcceptsCharacterResource(TCharacterR* kind) {
  // A null kind is refused before IsKindOf is called on it. The test goes by class id, so this
  // code needs no definition of the minion resource class.
  return kind && kind->IsKindOf(kMinionResourceClassId);
}

void TFollowMBR::SerializeFields(TEStorageStream* stream) {
  TMinionBehaviorR::SerializeFields(stream);
  // TGuardMBR and TGreenAttackMBR use id 100 too. None of the three derives from another, so no
  // object gets the id from two of them.
  stream->SerializeByteDefault(syncCloakingWithLeader, 1, 100);
}

void TFollowMBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMinionBehaviorR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Sync Cloaking With Leader",
              "If enabled then the minion is allowed to cloak immediately when the leader can (otherwise normal "
              "cloaking delays will be applied.",
              &syncCloakingWithLeader);
}

// The behaviour is named by type and not by class id. TSweepMB, TSearchMB and TDrownMB, for
// instance, have no row in the minion class table, yet their resources make them here.
void TFollowMBR::CreateBehavior(TERef& out) { TECreateObject<TFollowMB>(out); }
void TDefendMBR::CreateBehavior(TERef& out) { TECreateObject<TDefendMB>(out); }
void TBullyMBR::CreateBehavior(TERef& out) { TECreateObject<TBullyMB>(out); }
void TSweepMBR::CreateBehavior(TERef& out) { TECreateObject<TSweepMB>(out); }
void TSearchMBR::CreateBehavior(TERef& out) { TECreateObject<TSearchMB>(out); }
void TDrownMBR::CreateBehavior(TERef& out) { TECreateObject<TDrownMB>(out); }
void TStandOnPossessionObeliskMBR::CreateBehavior(TERef& out) { TECreateObject<TStandOnPossessionObeliskMB>(out); }
void TDanceRoundPossessionObeliskMBR::CreateBehavior(TERef& out) {
  TECreateObject<TDanceRoundPossessionObeliskMB>(out);
}

void TGuardMBR::SerializeFields(TEStorageStream* stream) {
  TMinionBehaviorR::SerializeFields(stream);
  stream->SerializeByteDefault(attackImmuneTargets, 1, 100);
}

void TGuardMBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMinionBehaviorR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Attack Immune Targets", kAttackImmuneText, &attackImmuneTargets);
}

void TGuardMBR::CreateBehavior(TERef& out) { TECreateObject<TGuardMB>(out); }
void TBrownGuardMBR::CreateBehavior(TERef& out) { TECreateObject<TBrownGuardMB>(out); }
// TBlueGuardMBR derives from TBrownGuardMBR, so without this override a blue guard resource would
// make a TBrownGuardMB.
void TBlueGuardMBR::CreateBehavior(TERef& out) { TECreateObject<TBlueGuardMB>(out); }

void TRedGuardMBR::SerializeFields(TEStorageStream* stream) {
  // Brings in 55 from TMinionBehaviorR and 100 from TGuardMBR; this class's ids start at 200 and
  // so stay clear of both.
  TGuardMBR::SerializeFields(stream);
  stream->SerializeByteDefault(canTargetFriendly, 0, 200);
  stream->SerializeByteDefault(canTargetInanimate, 0, 201);
  stream->SerializeByteDefault(canTargetImmune, 1, 202);
  stream->SerializeByteDefault(canTargetPlayerControlled, 1, 203);
  stream->SerializeByteDefault(canTargetNonPlayerControlled, 1, 204);
  // The link is a record held by value, so it is passed by address, together with the resource
  // that contains it.
  stream->SerializeEmbedded(&targetPriorities, this, 207);
  stream->SerializeByteDefault(canTargetBoltableInanimate, 0, 209);
}

void TRedGuardMBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TGuardMBR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Can Target Friendly",
              "If true then the character is allowed to target friendly entities (not part of his own group).",
              &canTargetFriendly);
  answer.Bool("Can Target Inanimate",
              "If true then the character is allowed to target inanimate (= non-character) entities.",
              &canTargetInanimate);
  // Listed beside the other inanimate flag for the order of the properties only; in the stream it
  // comes last, as 209.
  answer.Bool("Can Target Boltable Inanimate",
              "Can the skill target Damage Objects with \"Boltable\" set to true", &canTargetBoltableInanimate);
  answer.Bool("Can Target Immune", "If true then the character is allowed to target immune entities.",
              &canTargetImmune);
  answer.Bool("Can Target PC", "If true then the character is allowed to target player controlled characters.",
              &canTargetPlayerControlled);
  answer.Bool("Can Target NPC", "If true then the character is allowed to target non-player controlled characters.",
              &canTargetNonPlayerControlled);
  answer.Member("Target Priorities", "Target priorities to use when picking targets", kPropertyTypeSettingsLink,
                &targetPriorities);
}

void TRedGuardMBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  // TGuardMBR has no override of its own, so this reaches the inherited version. Naming the direct
  // base keeps the chain whole if TGuardMBR gains one later.
  TGuardMBR::ResolveLinks(table, kind);
  // The priorities are looked up through the character resource alone; the table serves only the
  // base call.
  ResolveBehaviorPriorities(&targetPriorities, kind);
}

void TRedGuardMBR::ReleaseLinks() {
  // Undoes ResolveLinks in reverse: this class's link goes first, while the base's links are still
  // in place.
  targetPriorities.Unresolve();
  TGuardMBR::ReleaseLinks();
}

void TRedGuardMBR::CreateBehavior(TERef& out) { TECreateObject<TRedGuardMB>(out); }

void TGreenGuardStealthMBR::SerializeFields(TEStorageStream* stream) {
  TGuardMBR::SerializeFields(stream);
  // In the sibling TRedGuardMBR id 200 is the friendly target flag, so an id has a meaning only
  // together with its class.
  stream->SerializeIntDefault(skillLevel, 0, 200);
}

void TGreenGuardStealthMBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TGuardMBR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  SkillLevel(answer, "If >0, links directly to the skills with the matching Level", &skillLevel);
}

void TGreenGuardStealthMBR::CreateBehavior(TERef& out) { TECreateObject<TGreenGuardStealthMB>(out); }

void TGreenGuardMBR::SerializeFields(TEStorageStream* stream) {
  // Calls TMinionBehaviorR directly, so the guard's id 100 is not in this chain and the immune
  // target flag is stored as 210 instead.
  TMinionBehaviorR::SerializeFields(stream);
  // The priority link is 200 here but 207 in TRedGuardMBR. The ids run up to 210 with 205 left
  // out.
  stream->SerializeEmbedded(&targetPriorities, this, 200);
  stream->SerializeFloatDefault(stealthedFirstAttackDelay, 1.0f, 201);
  stream->SerializeFloatDefault(stealthedTargetingRetryDelay, 0.5f, 202);
  stream->SerializeFloatDefault(assistAttachRangeDeviation, 3.0f, 203);
  // AccessProperty below has no entry for this flag, so a property request cannot reach it through
  // this class.
  stream->SerializeByteDefault(attackFriendlyTargets, 0, 204);
  stream->SerializeFloatDefault(jumpBackIntoStealthDistance, 10.0f, 206);
  stream->SerializeByteDefault(allowSneakAttack, 1, 207);
  // 0 is both the default and the lowest value a property set can leave; by the property's text,
  // only a level above 0 links to skills.
  stream->SerializeIntDefault(skillLevel, 0, 208);
  stream->SerializeFloatDefault(attachedStrikeRecoveryIdleDuration, 3.0f, 209);
  stream->SerializeByteDefault(attackImmuneTargets, 1, 210);
}

void TGreenGuardMBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMinionBehaviorR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  SkillLevel(answer, "If >0, links directly to the skills with the matching Level", &skillLevel);
  answer.Member("Target Priorities", "Target priorities to use when picking targets.", kPropertyTypeSettingsLink,
                &targetPriorities);
  // The five floats of this class all go through NonNegativeFloat. The whole label, with its limit
  // and unit, is the name a set has to match, so rewording a label also changes the property's
  // name.
  NonNegativeFloat(answer, "Stealthed First Attack Delay (>= 0.0) (s)",
                   "How long to delay before the character is allowed to perform its first attack after going into "
                   "stealth mode.",
                   &stealthedFirstAttackDelay);
  NonNegativeFloat(answer, "Stealthed Targeting Retry Delay (>= 0.0) (s)",
                   "How long to delay before retrying to acquire a target while stealthed.",
                   &stealthedTargetingRetryDelay);
  NonNegativeFloat(answer, "Assist Attach Range Deviation (>= 0.0) (m)",
                   "If comrade minions are already attacking/attaching the victim then all other minions will be "
                   "allowed to attach from a bit further away also (so even from outside an attach volume), this "
                   "will make all minions attack at once.We don't want them to be attach from insane distances "
                   "though, so this value is used as a safe-guard (touch distance between characters).",
                   &assistAttachRangeDeviation);
  NonNegativeFloat(answer, "Jump Back Into Stealth (>= 0.0) (m)",
                   "If the minion is close enough to the center of the formation it will jump back into stealth "
                   "immediatelt (otherwise it will jump off and walk back).",
                   &jumpBackIntoStealthDistance);
  answer.Bool("Allow Sneak Attack",
              "Set to true if the minion is allowed to perform sneak attacks which will inflict heavy damage on "
              "non-aware targets.",
              &allowSneakAttack);
  NonNegativeFloat(answer, "Attached Strike Recovery Idle Duration (>= 0.0) (s)",
                   "How long to idle after executing the attached striking sequence.",
                   &attachedStrikeRecoveryIdleDuration);
  answer.Bool("Attack Immune Targets", kAttackImmuneText, &attackImmuneTargets);
}

void TGreenGuardMBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  // The same order as in TRedGuardMBR, repeated because the two classes share no base that holds
  // the link.
  TMinionBehaviorR::ResolveLinks(table, kind);
  ResolveBehaviorPriorities(&targetPriorities, kind);
}

void TGreenGuardMBR::ReleaseLinks() {
  targetPriorities.Unresolve();
  TMinionBehaviorR::ReleaseLinks();
}

void TGreenGuardMBR::CreateBehavior(TERef& out) { TECreateObject<TGreenGuardMB>(out); }

void TFlagMBR::SerializeFields(TEStorageStream* stream) {
  TMinionBehaviorR::SerializeFields(stream);
  // The enum call takes a pointer and one number more than the byte calls; its last two arguments
  // are again the default, 1, and the id, 92.
  stream->SerializeEnumDefault(&moveMode, 4, 1, 92);
}

void TFlagMBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMinionBehaviorR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Move Mode", "Move mode used", kMoveModePropertyType, &moveMode);
}

// The coloured flag resources all inherit from TFlagMBR, the blue one by way of the brown. Each
// needs its own line here, or it would make its parent's behaviour.
void TFlagMBR::CreateBehavior(TERef& out) { TECreateObject<TFlagMB>(out); }
void TBrownFlagMBR::CreateBehavior(TERef& out) { TECreateObject<TBrownFlagMB>(out); }
void TBlueFlagMBR::CreateBehavior(TERef& out) { TECreateObject<TBlueFlagMB>(out); }
void TRedFlagMBR::CreateBehavior(TERef& out) { TECreateObject<TRedFlagMB>(out); }
void TGreenFlagMBR::CreateBehavior(TERef& out) { TECreateObject<TGreenFlagMB>(out); }

void TAttackMBR::CreateBehavior(TERef& out) { TECreateObject<TAttackMB>(out); }
void TBrownAttackMBR::CreateBehavior(TERef& out) { TECreateObject<TBrownAttackMB>(out); }
void TBlueAttackMBR::CreateBehavior(TERef& out) { TECreateObject<TBlueAttackMB>(out); }
// TRedAttackMBR derives from TBlueAttackMBR, so without this override a red attack resource would
// make the blue behaviour.
void TRedAttackMBR::CreateBehavior(TERef& out) { TECreateObject<TRedAttackMB>(out); }

void TGreenAttackMBR::SerializeFields(TEStorageStream* stream) {
  // TAttackMBR adds no fields, so this call ends in TMinionBehaviorR's version: 55 is handled
  // first, then 100.
  TAttackMBR::SerializeFields(stream);
  stream->SerializeFloatDefault(encirclementAttachDelay, 0.0f, 100);
}

void TGreenAttackMBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TAttackMBR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // A set of 1.5 stays 1.5 and a set of -1 becomes 0.0, the same value as the default.
  NonNegativeFloat(answer, "Encirclement Attach Delay (>= 0.0) (s)",
                   "How long the green minion is not allowed to attach while encircling in R1.",
                   &encirclementAttachDelay);
}

void TGreenAttackMBR::CreateBehavior(TERef& out) { TECreateObject<TGreenAttackMB>(out); }
