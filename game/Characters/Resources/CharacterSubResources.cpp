// The character resource's small records: their stored fields and editor
// properties.
#include "game/Characters/Resources/CharacterSubResources.h"

#include <array>
#include <cstring>
#include <cmath>
#include <cstdio>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Resources/PropertyRules.h"

using charprops::ClampedFloat;
using charprops::kNoBound;

namespace {

// Each id tells the editor side what kind of value a property holds: the methods below pass one to
// Enum, Member or Declare beside the member's address. The id has to fit the member it is paired
// with, because the address alone says nothing about its type.
constexpr uint32_t kPropertyTypeSearchSpace = 0x466027;
constexpr uint32_t kCharacterSubResourcesPropertyTypeBone = 0x460079;
constexpr uint32_t kPropertyTypeActivationRule = 0x460143;
constexpr uint32_t kPropertyTypeCheapLookMode = 0x460144;
constexpr uint32_t kPropertyTypeLookDirectionMode = 0x4600b2;
constexpr uint32_t kPropertyTypeBoneAxis = 0x4600b4;
constexpr uint32_t kPropertyTypeOmniscientMode = 0x4600b5;
constexpr uint32_t kPropertyTypeLineOfSightMode = 0x4600b6;
constexpr uint32_t kPropertyTypeVisibilityMode = 0x4600b3;
constexpr uint32_t kPropertyTypeCoreMode = 0x4600b7;

const char kOverrideEnabled[] = "If set to true then the multiplayer attribute override is enabled.";
const char kSlipperyOverride[] = "The slippery detach override information.";

}  // namespace

// --- Slippery surface and multiplayer -----------------------------------------

void TCSlipperyDetachInfo::SerializeFields(TEStorageStream* stream) {
  // The base class goes first here and in the other SerializeFields methods, so its fields come
  // ahead of the class's own. The number in last place is the field's id. Ids repeat between
  // classes (30 is slipDelay here and scoreValue in TCMultiPlayerStats), but two fields of one
  // class must not share one.
  TEObject::SerializeFields(stream);
  // Going by the property texts, the defaults describe a 3 s delay, then a 10 % chance that grows
  // by 10 every second and reaches the 50 % ceiling after four increments.
  stream->SerializeFloatDefault(slipDelay, 3.0f, 30);
  stream->SerializeFloatDefault(initialSlipChance, 10.0f, 31);
  stream->SerializeFloatDefault(maximumSlipChance, 50.0f, 32);
  stream->SerializeFloatDefault(slipChanceIncrement, 10.0f, 33);
  stream->SerializeFloatDefault(incrementInterval, 1.0f, 34);
  stream->SerializeByteDefault(slowedDownByAttachers, 0, 35);
}

// The same request passes through the base class and then through one answer object, which is
// offered the properties one after another. Each is recognised by its name string, so a label is
// also a key: changing its text changes what a request has to ask for. The other AccessProperty
// methods work the same way.
void TCSlipperyDetachInfo::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  ClampedFloat(answer, "Slippery Delay Time (s)", "How much time passes before slip stats are applied.",
               &slipDelay, 0.0f, kNoBound);
  // The three chances are percentages and get the bounds 0 to 100, while the two times in seconds
  // only have a floor of 0.
  ClampedFloat(
      answer, "Initial Slip Chance (%)",
      "The slip chance that the attached characters have on this character when the stats are activated.",
      &initialSlipChance, 0.0f, 100.0f);
  ClampedFloat(answer, "Maximum Slip Chance (%)",
               "The maximum slip chance that attached characters can have on this character.",
               &maximumSlipChance, 0.0f, 100.0f);
  ClampedFloat(answer, "Slip Chance Increment (%)", "With how much the chance increases.",
               &slipChanceIncrement, 0.0f, 100.0f);
  ClampedFloat(answer, "Increment Interval (s))", "How many seconds is between the increments.",
               &incrementInterval, 0.0f, kNoBound);
  answer.Bool("Slowed Down By Attachers",
              "If true then the character will be slowed down when other characters are attached to it.",
              &slowedDownByAttachers);
}

void TCMultiplayerLifeTrackerOverrides::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeByteDefault(enabled, 0, 40);
  stream->SerializeFloatDefault(maximumHitPoints, 0.0f, 41);
  // Id 42 is not used in this record: the ids go from 41 to 43. Renumbering to close the gap would
  // change where the mana points and the resist modifiers are filed.
  stream->SerializeFloatDefault(maximumManaPoints, 0.0f, 43);
  stream->SerializeEmbedded(&resistModifiers, this, 44);
}

void TCMultiplayerLifeTrackerOverrides::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The flag is offered as a property of its own and does not gate the others: the maximums can be
  // edited and stored while the override is off.
  answer.Bool("Enabled", kOverrideEnabled, &enabled);
  ClampedFloat(answer, "Maximum Hit Points", "The maximum amount of hit points the entity can have.",
               &maximumHitPoints, 0.0f, kNoBound);
  answer.Object("Resist Mod", "", &resistModifiers);
  ClampedFloat(answer, "Maximum Mana Points", "The maximum amount of mana points the entity can have.",
               &maximumManaPoints, 0.0f, kNoBound);
}

void TCMultiplayerSlipperyDetachOverrides::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeByteDefault(enabled, 0, 40);
  // The embedded record is filed as a unit under id 41, so the ids 30 to 35 inside
  // TCSlipperyDetachInfo do not need to avoid the ids used here.
  stream->SerializeEmbedded(&info, this, 41);
}

void TCMultiplayerSlipperyDetachOverrides::AccessProperty(TEPropertyRequest* request,
                                                          TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Enabled", kOverrideEnabled, &enabled);
  answer.Object("Info", kSlipperyOverride, &info);
}

// Middle level of the multiplayer tree: TCMultiPlayerStats embeds this record, which embeds the
// life and slippery detach overrides, and the latter embeds its own TCSlipperyDetachInfo. No level
// touches the fields of the one below; it only passes on the address of the embedded object.
void TCMultiplayerAttrOverrides::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&life, this, 40);
  stream->SerializeEmbedded(&slipperyDetach, this, 41);
}

void TCMultiplayerAttrOverrides::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Life", kSlipperyOverride, &life);
  answer.Object("Slippery Detach", kSlipperyOverride, &slipperyDetach);
}

void TCMultiPlayerStats::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(scoreValue, 0, 30);
  stream->SerializeEmbedded(&overrides, this, 31);
}

void TCMultiPlayerStats::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // No bounds are passed for the score, unlike the clamped floats, so nothing in this method keeps
  // a negative number out.
  answer.Int("Score Value", "Points awared to the player when he kills the character", &scoreValue);
  answer.Object("Overrides", "Character attribute overrides.", &overrides);
}

// --- Boss -----------------------------------------------------------------------

namespace {

// Row i names and describes immune[i], which TBossCRSpellImmunities files under id 40 + i.
// Submission, for example, is row 3 and has id 43. Reordering the rows would attach the labels to
// other stored flags, so the order here must follow the order of the array. A row left out would
// leave null strings at the end.
const struct {
  const char* name;
  const char* description;
} kImmunities[TBossCRSpellImmunities::kCount] = {
    {"Confusion", "If set to true then the character is immune to confusion spells."},
    {"Betrayal", "If set to true then the character is immune to betrayal spells."},
    {"Slow", "If set to true then the character is immune to slow spells."},
    {"Submission", "If set to true then the character is immune to submission spells."},
    {"Legion of Terror", "If set to true then the character is immune to Legion of Terror spells."},
    {"Legion of Honor", "If set to true then the character is immune to Legion of Honor spells."},
};

// Only the help text for bigBadBoss, and a joke: the methods of TBossCharacterResource store and
// show the flag as a plain byte and do none of what is listed here.
const char kBossSwitchDescription[] =
    "Let's see if you dare to set this variable to true! Because if you do then you will unleash the mighty "
    "powers of "
    "the boss character! These powers were never ment for mere mortals and should be used with great care. "
    "They will "
    "unlock special secret skills and spells such as: Quickend Mind (slow-down), Alzheimer (out-of-memory) "
    "and even "
    "the Full Dimensional Failure (blue screens of death)! So be warned!!";

}  // namespace

void TBossCRSpellImmunities::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The ids follow the array index, so growing kCount claims further ids from 40 upwards, and
  // inserting an immunity in the middle would shift the id of each one after it.
  for (int32_t i = 0; i < kCount; ++i) stream->SerializeByteDefault(immune[i], 0, 40 + i);
}

void TBossCRSpellImmunities::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (int32_t i = 0; i < kCount; ++i)
    answer.Bool(kImmunities[i].name, kImmunities[i].description, &immune[i]);
}

void TBossCRExtraCameraCollider::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&bone, this, 40);
  stream->SerializeFloatDefault(sphereRadius, 1.0f, 41);
}

void TBossCRExtraCameraCollider::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The bone is a record with its own fields, so it goes through Member with the bone type id
  // instead of being offered as a plain value.
  answer.Member("Bone", "The bone.", kCharacterSubResourcesPropertyTypeBone, &bone);
  ClampedFloat(answer, "Sphere Radius (>= 0.0) (m)", "The sphere radius.", &sphereRadius, 0.0f, kNoBound);
}

void TBossCRExtraCameraColliders::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // All slots are filed, used or not, under 40 + i, so a collider keeps its slot number when
  // others are empty. Slot 19 has id 59.
  for (int32_t i = 0; i < kCount; ++i) stream->SerializeEmbedded(&colliders[i], this, 40 + i);
}

void TBossCRExtraCameraColliders::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The labels are written out so that each is a constant string that outlives the call. There
  // must be one for each slot: a larger kCount would still compile and leave null names at the
  // end.
  static constexpr const char* kNames[kCount] = {
      "Collider 00", "Collider 01", "Collider 02", "Collider 03", "Collider 04", "Collider 05", "Collider 06",
      "Collider 07", "Collider 08", "Collider 09", "Collider 10", "Collider 11", "Collider 12", "Collider 13",
      "Collider 14", "Collider 15", "Collider 16", "Collider 17", "Collider 18", "Collider 19"};
  for (int32_t i = 0; i < kCount; ++i) answer.Object(kNames[i], "", &colliders[i]);
}

// Recounts from zero, so it can be called any number of times. A slot counts as used when its bone
// name is not empty; the radius plays no part. Neither SerializeFields nor AccessProperty updates
// colliderCount, so call this after loading or editing. Used slots need not be adjacent: with
// bones in slots 0, 3 and 7 the count is 3, yet slot 7 is in use, so the count must not serve as
// the end of a loop over the slots.
void TBossCRExtraCameraColliders::CountColliders() {
  colliderCount = 0;
  for (TBossCRExtraCameraCollider& collider : colliders)
    if (collider.bone.boneName.CStr()[0] != '\0') ++colliderCount;
}

// Empties each slot by clearing its bone name, which is what CountColliders tests, and puts the
// radius back to 1, the default that SerializeFields uses for it. colliderCount keeps its old
// value until CountColliders runs again and finds 0.
void TBossCRExtraCameraColliders::ResetColliders() {
  for (TBossCRExtraCameraCollider& collider : colliders) {
    collider.bone.boneName.Clear();
    collider.sphereRadius = 1.0f;
  }
}

void TBossCharacterResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeByteDefault(bigBadBoss, 0, 40);
  stream->SerializeEnumDefault(&searchSpace, 4, 0, 41);
  stream->SerializeEmbedded(&spellImmunities, this, 42);
  stream->SerializeEmbedded(&taskCancelSphere, this, 43);
  stream->SerializeByteDefault(allowLargeContactRadius, 0, 44);
  stream->SerializeEmbedded(&extraCameraColliders, this, 45);
}

void TBossCharacterResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Is Big Bad Boss!", kBossSwitchDescription, &bigBadBoss);
  answer.Enum("Path-Finder Search-Space",
              "The area that the path-finder searches through in order to reach a target.",
              kPropertyTypeSearchSpace, &searchSpace);
  answer.Object("Spell Immunities", "Spell immunities.", &spellImmunities);
  answer.Object(
      "Task Cancel Sphere",
      "All characters in this sphere will have their tasks cancelled (controlled through scripting also).",
      &taskCancelSphere);
  // This method only records the choice. The 50 m and 100 m limits in the text are not applied
  // here.
  answer.Bool(
      "Allow large Contact Radius",
      "If true then the character is allowed to have a much larger maximum contact radius (100 m instead of "
      "50 m).",
      &allowLargeContactRadius);
  answer.Object("Extra Camera Colliders", "Extra camera colliders if you need them.", &extraCameraColliders);
}

// --- Effect defences --------------------------------------------------------------

namespace {

// The rows below share these texts, so a change of wording shows up under several effects at once.
// Keep them free of anything that holds for just one effect.
const char kPoolText[] =
    "Health pool for this Effect, the Effect activates when the incoming effect damage exceeds this total";
const char kRegenText[] = "Regen rate for this Effect";
const char kActiveRegenText[] =
    "Regen rate for this Effect after it activates, also inflicts health damage at the same rate";
const char kBonusText[] = "Bonus Effect damage inflicted when the Effect activates";
const char kDurationText[] = "Length of time the Effect lasts when activated";
const char kDeltaText[] = "Delta for the duration of the Effect";

// One row describes one float of TCEffectDefenses completely: the constructor, the storage, the
// editor and the lookup by name all read it, so a value is added or changed here and not in four
// methods.
struct EffectDefenseRow {
  const char* name;
  // What a newly constructed object holds. It is separate from readDefault, which is what the
  // stream is given, and the two must not be merged: BurnPoints starts at 100 in a new object but
  // has 1000 as its storage default. They agree in rows such as the durations and distances.
  float newValue;
  // Must be unique and lie between 20 and 55, the range that SerializeFields searches. It is
  // independent of the row's position: BurnPoints is row 1 with id 20, BurnDamageOnBurning row 0
  // with id 21.
  int32_t id;
  float readDefault;
  const char* description;
};

// In member order.
const EffectDefenseRow kEffectDefenses[TCEffectDefenses::kCount] = {
    {"BurnDamageOnBurning", 30, 21, 300, kBonusText},
    {"BurnPoints", 100, 20, 1000, kPoolText},
    {"BurnRegen (pts/s)", 1, 22, 10, kRegenText},
    {"BurnRegenWhileBurning (pts/s)", 10, 23, 100, kActiveRegenText},
    {"PoisonDamageOnPoisoned", 30, 42, 300, kBonusText},
    {"PoisonPoints", 100, 41, 1000, kPoolText},
    {"PoisonRegen (pts/s)", 1, 43, 10, kRegenText},
    {"PoisonRegenWhilePoisoned (pts/s)", 10, 44, 100, kActiveRegenText},
    {"KnockbackPoints", 100, 24, 1000, kPoolText},
    {"KnockbackRegen (pts/s)", 1, 25, 10, kRegenText},
    {"KnockbackDuration (s)", 2, 26, 2, kDurationText},
    {"dKnockbackDuration (s)", 1, 27, 1, kDeltaText},
    {"KnockbackTumbleChance (0-1)", 0.5f, 36, 0.5f, "Odds that the character tumbles from a knockback"},
    {"KnockbackMaxFallDistance (m)", 1, 37, 1,
     "Furthest the character can be moved when falling from a knockback"},
    {"KnockbackMaxTumbleDistance (m)", 3, 38, 3,
     "Furthest the character can be moved when tumbling from a knockback"},
    {"StunPoints", 100, 28, 1000, kPoolText},
    {"StunRegen (pts/s)", 1, 29, 10, kRegenText},
    {"StunDuration (s)", 2, 30, 2, kDurationText},
    {"dStunDuration (s)", 1, 31, 1, kDeltaText},
    {"WebPoints", 100, 32, 1000, kPoolText},
    {"WebRegen (pts/s)", 1, 33, 10, kRegenText},
    {"WebDuration (s)", 2, 34, 2, kDurationText},
    {"dWebDuration (s)", 1, 35, 1, kDeltaText},
    {"GibPoints", 100, 39, 1000, kPoolText},
    {"GibRegen (pts/s)", 1, 40, 10, kRegenText},
    {"SubduePoints", 100, 45, 1000, kPoolText},
    {"SubdueRegen (pts/s)", 1, 46, 10, kRegenText},
    {"SubdueDuration (s)", 2, 47, 2, kDurationText},
    {"dSubdueDuration (s)", 1, 48, 1, kDeltaText},
    {"Target Spell Slowdown", 0.4f, 49, 0.4f,
     "Amount that the  character is slowed down [0..1]. 0.0 is no slowdown, 1.0 for total freeze."},
    {"Target Spell Execute Resistance", -1, 55, -1,
     "If defined (>=0), the target spell treshold (defined in the target spell settings) can not exceed this "
     "value "
     "[-1,0...] and the character will not be executed with more than this amount of hitpoints left."},
    {"HitHardThreshold (0-1)", -1, 50, -1,
     "Health % damage required in 1 hit to cause a stumble (0 = immune, <0 = use global default)"},
    {"HitHardRepeatDelay (s)", -1, 51, -1, "Minimum time between stumbles (<0 = use global default)"},
    {"HitHardRepeatDelayDelta (+-s)", -1, 52, -1,
     "+- delta for HitHardRepeatDelay (<0 = use global default)"},
    {"HitHardMinDistance", 1, 53, 1, "Minimum distance the chracter will stumble"},
    {"HitHardMaxDistance", 3, 54, 3, "Maximum distance the chracter will stumble"},
};

// Member indices in the editor's order.
constexpr int32_t kEffectDefenseEditorOrder[TCEffectDefenses::kCount] = {
    1,  2,  3,  0, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 5, 6, 7, 4,  25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};

}  // namespace

// Turns a property name into an index for values, or -1 for a null or unknown name, so check the
// result before indexing. The match is exact, including case and unit suffix: "BurnPoints" gives 1
// and "BurnRegen (pts/s)" gives 2, but "BurnRegen" gives -1. Renaming a row therefore also breaks
// callers that look it up by the old text.
int32_t TCEffectDefenses::IndexOf(const char* property) {
  if (!property) return -1;
  for (int32_t i = 0; i < kCount; ++i)
    if (std::strcmp(kEffectDefenses[i].name, property) == 0) return i;
  return -1;
}

// Fills each member from its row, so a value that nobody sets later still has a defined number.
TCEffectDefenses::TCEffectDefenses() {
  for (int32_t i = 0; i < kCount; ++i) values[i] = kEffectDefenses[i].newValue;
}

void TCEffectDefenses::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Member indices in id order, worked out once: the values are filed by id.
  static const std::array<int32_t, kCount> kIdOrder = [] {
    // Starts out zeroed, so a slot that the search below does not fill would point at member 0.
    // That is why each row needs an id within the loop's range: with a 37th row of id 56 the last
    // slot would stay 0, member 0 would be filed twice and the new member not at all.
    std::array<int32_t, kCount> order{};
    int32_t n = 0;
    // Goes through the ids in rising order and looks for the row that has each one. The result
    // begins 1, 0, 2, 3, 8, since ids 20 to 24 belong to BurnPoints, BurnDamageOnBurning, the two
    // burn regen rows and KnockbackPoints. The nested search runs once, as the array is a
    // function-local static.
    for (int32_t id = 20; id <= 55; ++id)
      for (int32_t i = 0; i < kCount; ++i)
        if (kEffectDefenses[i].id == id) order[n++] = i;
    return order;
  }();
  for (int32_t i : kIdOrder)
    stream->SerializeFloatDefault(values[i], kEffectDefenses[i].readDefault, kEffectDefenses[i].id);
}

// Walks the rows in the editor's order but indexes both the table and values by member index, so
// the listing can be rearranged without moving any value. The order array must hold each index
// exactly once: a repeated one would offer a property twice and leave another out.
void TCEffectDefenses::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (int32_t index : kEffectDefenseEditorOrder) {
    const EffectDefenseRow& row = kEffectDefenses[index];
    float v = 0.0f;
    // A true result means that v holds a new number to store. In the other cases the member has to
    // stay as it is, since v would still be the placeholder 0.
    if (!charprops::FloatSet(answer, row.name, row.description, &values[index], &v)) continue;
    // The case names are member indices, so they must match the row positions in kEffectDefenses.
    // Moving a row without its constant would apply these limits to a different value.
    switch (index) {
      case kTargetSpellSlowdown:
        v = charprops::Clamp(v, 0.0f, 1.0f);
        break;
      case kTargetSpellExecuteResistance:
      case kHitHardMinDistance:
        // Two different floors share this branch. Any negative resistance becomes -1, its single
        // "not defined" value, so -0.3 turns into -1 while 0 stays 0 and counts as defined. A
        // negative minimum distance becomes 0.
        if (v < 0.0f) v = index == kHitHardMinDistance ? 0.0f : -1.0f;
        break;
      case kHitHardMaxDistance:
        // The maximum is held at or above the minimum currently stored: with a minimum of 1, a
        // given 0.4 is stored as 1.
        if (v < values[kHitHardMinDistance]) v = values[kHitHardMinDistance];
        break;
      // Other values are stored as given. HitHardThreshold and the two repeat delay values depend
      // on this, because a negative number there means "use global default" and a floor of 0 would
      // wipe it out.
      default:
        break;
    }
    values[index] = v;
  }
}

// --- Perception and detection ---------------------------------------------------

void TCCheapPerceptionInfoR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The default is passed by address, hence a named object. It is the same direction that
  // SetManualLookDirection falls back to, so keep the two equal.
  static const TEVector3 kForward{0.0f, 0.0f, 1.0f};
  stream->SerializeEnumDefault(&activationRule, 4, 1, 40);
  stream->SerializeEnumDefault(&lookDirectionMode, 4, 1, 41);
  stream->SerializeVector3Default(manualLookDirection, &kForward, 42);
  stream->SerializeVector3(manualEyePoint, 43);
  // The two model vectors are filed with the record but not offered in AccessProperty, so they
  // cannot be changed through the properties of this class.
  stream->SerializeVector3(modelLookDirection, 44);
  stream->SerializeVector3(modelEyePoint, 45);
}

void TCCheapPerceptionInfoR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Activation Rule", "This rule defines when we will run in the cheap perception mode.",
              kPropertyTypeActivationRule, &activationRule);
  answer.Enum("Look Direction Mode",
              "How to obtain the look forward direction and eye-position when in cheap mode.",
              kPropertyTypeCheapLookMode, &lookDirectionMode);
  // Written out by hand, unlike the eye-point below, so that a new direction passes through
  // SetManualLookDirection and its check instead of being written straight into the member.
  if (answer.Declare("Manual Look Direction", "The manual fixed look direction.", kPropertyTypeVector3)) {
    // A get hands out the address of the member itself, so the reader sees later changes and must
    // not outlive this object. A set carries the address of a vector in the same word; a null one
    // leaves the direction as it was.
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromPointer(&manualLookDirection));
    else if (const auto* given = reinterpret_cast<const TEVector3*>(answer.Word()))
      SetManualLookDirection(*given);
    // Reached for a get, a set and a set with a null address alike, so the request counts as
    // answered even when nothing changed.
    answer.Answered();
  }
  answer.Vector3("Manual Eye-Point", "The manual fixed eye-point.", &manualEyePoint);
}

// Stores the direction, or forward (0, 0, 1) when its squared length is unusable. The test is
// written as !(x > 0) because a comparison with NaN is false, so NaN is caught together with zero.
// Extremes count too: a component of 1e20 squares to infinity in a float and one of 1e-30 to 0,
// and both end as forward. Passing the member itself is fine, since it is measured before it is
// replaced.
void TCCheapPerceptionInfoR::SetManualLookDirection(const TEVector3& direction) {
  manualLookDirection = direction;
  const float lengthSquared =
      direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
  // A normalised vector of a finite non-zero length is a unit vector.
  if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared)) manualLookDirection = {0.0f, 0.0f, 1.0f};
}

void TCPerceptionSeeThroughR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // By default the observer looks past friendly and neutral characters, while hostile ones, damage
  // blocks and other entities block the view.
  stream->SerializeByteDefault(friendly, 1, 20);
  stream->SerializeByteDefault(neutral, 1, 21);
  stream->SerializeByteDefault(hostile, 0, 22);
  stream->SerializeByteDefault(damageBlocks, 0, 23);
  stream->SerializeByteDefault(other, 0, 24);
}

void TCPerceptionSeeThroughR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Characters: Friendly", "The observer can see through friendly characters.", &friendly);
  answer.Bool("Characters: Neutral", "The observer can see through neutral characters.", &neutral);
  answer.Bool("Characters: Hostile", "The observer can see through hostile characters.", &hostile);
  answer.Bool("Damage Blocks", "The observer can see through damage blocks.", &damageBlocks);
  answer.Bool("Other", "The observer can see through other entities.", &other);
}

void TCPerceptionKnowledgeSphereR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // A radius of 0 means disabled, and it is the default along with four cleared flags. Knowing
  // about a kind of item therefore takes both a radius above 0 and the flag for that kind.
  stream->SerializeFloatDefault(radius, 0.0f, 20);
  stream->SerializeByteDefault(beerItems, 0, 21);
  stream->SerializeByteDefault(foodItems, 0, 22);
  stream->SerializeByteDefault(potionItems, 0, 23);
  stream->SerializeByteDefault(friendlyCharacters, 0, 24);
}

void TCPerceptionKnowledgeSphereR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  ClampedFloat(answer, "Radius (0.0f = disabled) (m)", "The radius of the knowledge sphere.", &radius, 0.0f,
               kNoBound);
  answer.Bool("Knowledge: Beer Items",
              "If set to true then the character knows about the location of beer items.", &beerItems);
  answer.Bool("Knowledge: Food Items",
              "If set to true then the character knows about the location of food items.", &foodItems);
  answer.Bool("Knowledge: Potion Items",
              "If set to true then the character knows about the location of potion items.", &potionItems);
  answer.Bool("Knowledge: Friendly Characters",
              "If set to true then the character knows about the location of friendly characters.",
              &friendlyCharacters);
}

// The vectors written with SerializeVector3 carry no default of their own, unlike the floats,
// flags and enums. The three embedded records come under their own ids, 31, 33 and 34, and handle
// their fields themselves.
void TCPerceptionR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(fieldOfView, 90.0f, 20);
  stream->SerializeFloatDefault(omniscientRadius, 0.5f, 21);
  stream->SerializeVector3(omniscientCentre, 22);
  stream->SerializeEnumDefault(&lookDirectionMode, 4, 1, 23);
  stream->SerializeVector3(fixedLookDirection, 24);
  stream->SerializeVector3(fixedEyePoint, 25);
  stream->SerializeByteDefault(detectCharactersOnly, 1, 26);
  stream->SerializeEnumDefault(&lookDirectionBoneAxis, 4, 6, 27);
  stream->SerializeEnumDefault(&omniscientVolumeMode, 4, 0, 28);
  stream->SerializeEnumDefault(&lineOfSightMode, 4, 2, 29);
  stream->SerializeFloatDefault(forgetDelay, 5.0f, 30);
  stream->SerializeEmbedded(&seeThrough, this, 31);
  stream->SerializeVector3(lookDirectionBoneVector, 32);
  stream->SerializeEmbedded(&knowledgeSphere, this, 33);
  stream->SerializeEmbedded(&cheapPerception, this, 34);
}

void TCPerceptionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The angle is the complete opening, so 90 means 45 degrees to either side of the look
  // direction. 360 is the upper bound because it already covers the full circle, and 0 is a valid
  // setting that switches the field of view off.
  ClampedFloat(
      answer, "Field of View (>= 0.0) (degrees)",
      "The complete field of view angle (e.g.: 90 degrees would be normal for humanoids). 0.0 will disable "
      "the field of view.",
      &fieldOfView, 0.0f, 360.0f);
  answer.Enum("Omniscient Volume Mode", "How the omniscient volume is defined.", kPropertyTypeOmniscientMode,
              &omniscientVolumeMode);
  ClampedFloat(answer, "Fixed Omniscient Sphere Radius (>= 0.0f) (m)",
               "The radius of the sphere in which the character will notice everything.", &omniscientRadius,
               0.0f, kNoBound);
  answer.Vector3("Fixed Omniscient Sphere Center", "The center of the omniscient sphere.", &omniscientCentre);
  answer.Enum("Look Direction Mode", "How to obtain the look forward direction and eye-position.",
              kPropertyTypeLookDirectionMode, &lookDirectionMode);
  answer.Vector3("Fixed Look Direction", "The fixed look direction.", &fixedLookDirection);
  answer.Vector3("Fixed Eye-Point", "The fixed eye-point", &fixedEyePoint);
  answer.Enum("Look Direction Bone Axis", "Which bone axis represents the look forward direction.",
              kPropertyTypeBoneAxis, &lookDirectionBoneAxis);
  // The vector is offered whatever the bone axis is set to, although its text says that it only
  // counts when the axis is undefined. The same goes for the fixed direction and eye-point: this
  // method does not check the mode.
  answer.Vector3(
      "Look Direction Bone Vector",
      "The look direction bone vector (only used if the 'Look Direction Bone Axis' has been set to "
      "undefined.",
      &lookDirectionBoneVector);
  answer.Bool("Detect Characters Only",
              "If enabled then all other object will simply be ignored (performance).",
              &detectCharactersOnly);
  answer.Enum("Line-Of-Sight Mode", "How to perform line-of-sight tests.", kPropertyTypeLineOfSightMode,
              &lineOfSightMode);
  ClampedFloat(answer, "Forget Delay (>= 0.0) (s)",
               "How long it takes for the character (and its group!) to forget the target after it has been "
               "sighted.",
               &forgetDelay, 0.0f, kNoBound);
  answer.Object("See Through", "Which entities the observer can look through.", &seeThrough);
  answer.Object(
      "Knowledge Sphere",
      "The 'knowledge sphere' attributes. The knowledge sphere acts the same way as the omniscient sphere "
      "and allows the character to 'see' objects even if they are behind walls because the character "
      "'knows' that they are there.",
      &knowledgeSphere);
  answer.Object(
      "Cheap Perception",
      "Various properties that will be used when the perception module is running in a cheap mode (e.g.: "
      "when the character is far away from any players).",
      &cheapPerception);
}

// Counterpart of TCPerceptionR: that record describes how a character sees, this one what others
// can see of it, as a visibility volume and the cores at which line-of-sight rays are aimed.
void TCDetectionR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEnumDefault(&visibilityVolumeMode, 4, 0, 20);
  stream->SerializeFloatDefault(fixedSphereRadius, 1.0f, 21);
  stream->SerializeVector3(fixedSphereCentre, 22);
  stream->SerializeEnumDefault(&coreGenerationMode, 4, 0, 23);
  stream->SerializeVector3(primaryFixedCore, 24);
}

void TCDetectionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Visibility Volume Mode", "How to obtain the visibility volume.", kPropertyTypeVisibilityMode,
              &visibilityVolumeMode);
  // Radius and centre describe the fixed sphere and are edited and stored under any volume mode,
  // so switching the mode back and forth does not lose them.
  ClampedFloat(answer, "Volume: Fixed Sphere Radius (>= 0.0f) (m)",
               "The radius of the fixed visibility volume sphere.", &fixedSphereRadius, 0.0f, kNoBound);
  answer.Vector3("Volume: Fixed Sphere Center", "The center of the fixed visibility volume sphere.",
                 &fixedSphereCentre);
  answer.Enum(
      "Line-Of-Sight Core Generation Mode",
      "The detection module will cast rays on line-of-sight 'cores' on the detection module. This setting "
      "specified how these 'cores' are defined/generated.",
      kPropertyTypeCoreMode, &coreGenerationMode);
  answer.Vector3(
      "Primary Fixed Line-Of-Sight Core",
      "The position of the primary fixed line-of-sight core (ray-cast will be fired at this position).",
      &primaryFixedCore);
}

