/*
 * Describes the tunable data of the player's spells and ties it to game resources. Tables of rows
 * give fields their editor names, archive ids, defaults and clamps, and the constructors and
 * serialization work from them. Settings come in two layers: global ones per spell, with
 * animations, key frames and freezes, and level ones with costs, damage and effects, whose
 * CreateSpell makes the live spell object. The library owns both layers, fills its level lists
 * when constructed and hands out one level by spell kind, tyranny class and level. Its
 * ResolveLinks attaches resources throughout and ReleaseLinks undoes that; class registration has
 * to come before a library is built.
 */
#include "game/Player/Spells/PlayerSpells.h"

#include <cmath>
#include <limits>

#include "base/Storage/EStorageStream.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Player/Spells/HaloSpell.h"
#include "game/Player/Spells/MinionSpell.h"
#include "game/Player/Spells/PlayerSpell.h"
#include "game/Player/Spells/PossessionSpell.h"
#include "game/Player/Spells/TargetSpell.h"
#include "game/Settings/System/ResourceManager.h"

namespace {

// Upper bound of the target cone angle: one full turn in radians.
constexpr double kSpellTwoPi = 6.283185307179586;
// As microseconds this is 10,000,000,000,000, far below the int64 limit, so a stage clock can
// count past it without overflow.
constexpr int64_t kMaxSettingMicroseconds = 10000000LL * 1000000LL;  // ten million seconds

// A float without an archive default: always written; an absent value
// keeps what the field holds.
void SerializeKept(TEStorageStream* stream, float& field, int32_t id) {
  // Reading offers the field's own value as the default, so a missing entry changes nothing.
  // Writing offers NaN, which compares equal to no float, not even another NaN, so the value is
  // not mistaken for its default and left out.
  if (stream->HasMode(kStorageModeRead))
    stream->SerializeFloatDefault(field, field, id);
  else
    stream->SerializeFloatDefault(field, std::numeric_limits<float>::quiet_NaN(), id);
}

void SerializeKept(TEStorageStream* stream, uint8_t& field, int32_t id) {
  // A byte has no NaN, so writing offers the value with its lowest bit flipped, which always
  // differs: 0 is written against 1, and 1 against 0.
  if (stream->HasMode(kStorageModeRead))
    stream->SerializeByteDefault(field, field, id);
  else
    stream->SerializeByteDefault(field, static_cast<uint8_t>(field ^ 1u), id);
}

// Rows that name a field of the base class for the editor (no archive id).
constexpr TSettingsField EditFloat(const char* name, const char* description, TSettingsField::Access at,
                                   TSettingsClamp clamp) {
  // The id of -1 keeps the row out of the archive. The field is stored by its owner instead, in
  // SerializeOwnFields or in a row of the base class, so giving this row an id as well would store
  // it twice.
  return SettingRow(name, description, kPropertyTypeFloat, -1, TSettingsFieldKind::Float, 4, false, 0, 0, clamp, at);
}
// The editor shows a bool while the field is one byte, the type the freeze flags are serialized
// with.
constexpr TSettingsField EditBoolByte(const char* name, const char* description, TSettingsField::Access at) {
  return SettingRow(name, description, kPropertyTypeBool, -1, TSettingsFieldKind::Byte, 1, false, 0, 0, NoClamp(), at);
}
// Objects carry no number, so size, default, start and clamp stay empty; the type tells which kind
// of object or link the row edits.
constexpr TSettingsField EditObject(const char* name, const char* description, uint32_t type,
                                    TSettingsField::Access at) {
  return SettingRow(name, description, type, -1, TSettingsFieldKind::Object, 0, false, 0, 0, NoClamp(), at);
}
// A float kept apart from the constructor: archive default `def`, start `start`.
constexpr TSettingsField SavedFloat(const char* name, const char* description, int32_t id, double def, double start,
                                    TSettingsClamp clamp, TSettingsField::Access at) {
  // The default and the start may differ. The start is what a new object holds; the default is
  // what an archive without the entry stands for.
  return SettingRow(name, description, kPropertyTypeFloat, id, TSettingsFieldKind::Float, 4, true, def, start, clamp,
                    at);
}

// These texts are shared because several tables describe the same field: the whip and possession
// use the cast texts, and the target spell shares the charge and Destruction texts with the staged
// spells.
constexpr const char* kCastAnimationText = "Animation that is blended over the avatar during spell triggering";
constexpr const char* kCastKeyFrameText =
    "Time during the cast animation when the effect fires, in fraction of the total duration [0..1]";
constexpr const char* kChargeAnimationText = "Animation that is blended over the avatar during spell charging";
constexpr const char* kDominationAnimationText =
    "Animation that is blended over the avatar during domination spell triggering";
// The key frames are fractions of the animation, not seconds: 0.5 of a cast lasting 2 s fires
// after 1 s. Their rows clamp them to 0 to 1.
constexpr const char* kDominationKeyText =
    "Time during the domination animation when the domination effect fires, in fraction of the total duration "
    "[0..1]";
constexpr const char* kDestructionAnimationText =
    "Animation that is blended over the avatar during destruction spell triggering";
constexpr const char* kDestructionKeyText =
    "Time during the destruction animation when the destruction effect fires, in fraction of the total duration "
    "[0..1]";
constexpr const char* kFreezeChargeText = "Freeze movement for the vorthane while charging";
constexpr const char* kFreezeDominationText = "Freeze movement for the vorthane while casting domination";
constexpr const char* kFreezeDestructionText = "Freeze movement for the vorthane while casting destruction";

// Any failure becomes -1. The callers in this file ignore the answer, so one animation that cannot
// be attached does not keep the others from being resolved.
int32_t AttachLink(TKZAnimationLink& link, TEObject* owner, TResourceManager* manager) {
  if (!manager) return -1;
  return link.AttachAnimation(owner, manager) < 0 ? -1 : 0;
}

}  // namespace

// Turns a setting in seconds into the spell clock's microseconds, so 0.5 gives 500,000. Negative
// input gives 0, which BeginDominationCharge relies on when it subtracts the flatline from stage
// two.
int64_t SpellSecondsToMicroseconds(float seconds) {
  if (!(seconds > 0.0f)) return 0;  // NaN too
  // Widened to double before the multiplication and then rounded, so the error of the float does
  // not cost a microsecond: 0.2f is slightly more than 0.2 and still gives exactly 200,000.
  const double micros = std::round(static_cast<double>(seconds) * 1000000.0);
  // The negated test also catches infinity. Capping before the cast matters, since converting a
  // double outside the int64 range is undefined behaviour.
  if (!(micros < static_cast<double>(kMaxSettingMicroseconds))) return kMaxSettingMicroseconds;
  return static_cast<int64_t>(micros);
}

// ---- TSpellGlobalSettings ----------------------------------------------------------

const TSettingsField TSpellGlobalSettings::kFieldRows[] = {
    EditObject("Cast At", "Deformation during this spell, used to face the spell targets",
               kPropertyTypeDeformationLink, VT_SETTING_AT(TSpellGlobalSettings, castAt)),
};
// Only the cast-at deformation has a row here. The tables of the derived classes name the
// animations, key frames and freeze flags their spell uses, each with labels that suit it.
VT_SETTINGS_TABLE(TSpellGlobalSettings);

TSpellGlobalSettings::TSpellGlobalSettings() { InitSettingsFields(this, kFields); }

// Stores the fields common to the global settings under ids 11 to 19; the derived tables number
// theirs from 20 up. Keep an id with its field, since stored settings are found by it.
void TSpellGlobalSettings::SerializeOwnFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(&chargeAnimation, this, 11);
  stream->SerializeEmbedded(&dominationAnimation, this, 12);
  stream->SerializeEmbedded(&destructionAnimation, this, 13);
  // These five have no archive default and are written each time. Where an entry is missing on
  // reading, the field keeps what it held before.
  SerializeKept(stream, dominationKeyFrame, 14);
  SerializeKept(stream, destructionKeyFrame, 15);
  SerializeKept(stream, freezeCharge, 16);
  SerializeKept(stream, freezeDomination, 17);
  SerializeKept(stream, freezeDestruction, 18);
  stream->SerializeEmbedded(&castAt, this, 19);
}

// Resolving on its own knows no character, so the animations are attached and the cast-at
// deformation is left without an owner. The library calls ResolveSpellLinks itself to hand its
// character in.
int32_t TSpellGlobalSettings::ResolveLinks(TResourceManager* manager) { return ResolveSpellLinks(manager, nullptr); }

int32_t TSpellGlobalSettings::ResolveSpellLinks(TResourceManager* manager, TCharacterR* character) {
  AttachLink(chargeAnimation, this, manager);
  AttachLink(dominationAnimation, this, manager);
  AttachLink(destructionAnimation, this, manager);
  // Clearing matters as much as setting: when the character is not found, an owner from an earlier
  // resolve must not stay behind.
  if (character)
    castAt.SetOwner(character);
  else
    castAt.ClearOwner();
  return 0;
}

// The counterpart of ResolveSpellLinks: it detaches the three animations and drops the owner of
// the cast-at deformation. The settings themselves stay and can be resolved again.
int32_t TSpellGlobalSettings::ReleaseLinks() {
  chargeAnimation.DetachAnimation();
  dominationAnimation.DetachAnimation();
  destructionAnimation.DetachAnimation();
  castAt.ClearOwner();
  return 0;
}

// ---- The global settings of each spell ------------------------------------------------

const TSettingsField TWhipSpellGlobalSettings::kFieldRows[] = {
    EditObject("Cast Animation", kCastAnimationText, kPropertyTypeObject,
               VT_SETTING_AT(TWhipSpellGlobalSettings, destructionAnimation)),
    EditFloat("Cast Key Frame", kCastKeyFrameText, VT_SETTING_AT(TWhipSpellGlobalSettings, destructionKeyFrame),
              Between(0, 1)),
    VT_SETTING_FLOAT(TWhipSpellGlobalSettings, missManaCost, "Miss Mana Cost",
                     "Amount on mana used if the player misses with a whip", 21, 10.0, AtLeast(0)),
};
// The whip has a single cast and borrows the Destruction animation and key frame for it, which
// TWhipSpell reads for its length and key time. The miss cost is charged in TWhipSpell::Start when
// no target is found; the cost of a hit comes from the whip's level settings.
VT_SETTINGS_TABLE(TWhipSpellGlobalSettings);
TWhipSpellGlobalSettings::TWhipSpellGlobalSettings() { InitSettingsFields(this, kFields); }

const TSettingsField TTargetSpellGlobalSettings::kFieldRows[] = {
    EditObject("Animation Charge", kChargeAnimationText, kPropertyTypeObject,
               VT_SETTING_AT(TTargetSpellGlobalSettings, chargeAnimation)),
    EditBoolByte("Freeze Charge", kFreezeChargeText, VT_SETTING_AT(TTargetSpellGlobalSettings, freezeCharge)),
    EditObject("Animation Destruction", kDestructionAnimationText, kPropertyTypeObject,
               VT_SETTING_AT(TTargetSpellGlobalSettings, destructionAnimation)),
    EditFloat("Key Frame Destruction", kDestructionKeyText,
              VT_SETTING_AT(TTargetSpellGlobalSettings, destructionKeyFrame), Between(0, 1)),
    EditBoolByte("Freeze Destruction", kFreezeDestructionText,
                 VT_SETTING_AT(TTargetSpellGlobalSettings, freezeDestruction)),
    VT_SETTING_FLOAT(TTargetSpellGlobalSettings, disconnectRange, "Disconnect Range",
                     "If a target goes outside this range then it will cease to be a target", 20, 5.0, AtLeast(1)),
};
// There are no Domination rows because the table offers only a charge and a Destruction phase. The
// disconnect range starts at 5 and cannot be set below 1, so a target does not drop out at
// distance 0.
VT_SETTINGS_TABLE(TTargetSpellGlobalSettings);
TTargetSpellGlobalSettings::TTargetSpellGlobalSettings() { InitSettingsFields(this, kFields); }

// The eight rows that the halo and the minion spell have in common. The macro ends without a
// comma, so the table that uses it writes one before its own rows. The Class argument is needed
// because each row's access is bound to the class whose table it stands in.
#define VT_STAGED_GLOBAL_ROWS(Class)                                                                              \
  EditObject("Animation Charge", kChargeAnimationText, kPropertyTypeObject, VT_SETTING_AT(Class, chargeAnimation)), \
      EditObject("Animation Domination", kDominationAnimationText, kPropertyTypeObject,                          \
                 VT_SETTING_AT(Class, dominationAnimation)),                                                      \
      EditFloat("Key Frame Domination", kDominationKeyText, VT_SETTING_AT(Class, dominationKeyFrame),            \
                Between(0, 1)),                                                                                   \
      EditObject("Animation Destruction", kDestructionAnimationText, kPropertyTypeObject,                        \
                 VT_SETTING_AT(Class, destructionAnimation)),                                                     \
      EditFloat("Key Frame Destruction", kDestructionKeyText, VT_SETTING_AT(Class, destructionKeyFrame),         \
                Between(0, 1)),                                                                                   \
      EditBoolByte("Freeze Charge", kFreezeChargeText, VT_SETTING_AT(Class, freezeCharge)),                     \
      EditBoolByte("Freeze Domination", kFreezeDominationText, VT_SETTING_AT(Class, freezeDomination)),         \
      EditBoolByte("Freeze Destruction", kFreezeDestructionText, VT_SETTING_AT(Class, freezeDestruction))

const TSettingsField THaloSpellGlobalSettings::kFieldRows[] = {
    VT_STAGED_GLOBAL_ROWS(THaloSpellGlobalSettings),
    VT_SETTING_FLOAT(THaloSpellGlobalSettings, flatlineTime, "Flatline Time",
                     "Time to play the flat line SFX for before the shockwave fires", 20, 0.5, AtLeast(0)),
};
// The halo adds one value to the shared rows, the flatline time of 0.5 s. It may be 0 but not
// negative; BeginFlatline skips the flatline stage when the time it gets is 0.
VT_SETTINGS_TABLE(THaloSpellGlobalSettings);
THaloSpellGlobalSettings::THaloSpellGlobalSettings() { InitSettingsFields(this, kFields); }

const TSettingsField TMinionSpellGlobalSettings::kFieldRows[] = {
    VT_STAGED_GLOBAL_ROWS(TMinionSpellGlobalSettings),
    VT_SETTING_FLOAT(TMinionSpellGlobalSettings, flatlineTime, "Flatline Time",
                     "Time to play the flat line SFX for before the minion dies", 20, 0.5, AtLeast(0)),
    VT_SETTING_OBJECT(TMinionSpellGlobalSettings, sendSound, "Send Sound", "Sound to play when sending the minion",
                      kPropertyTypeSoundSettingsLink, 21),
    VT_SETTING_OBJECT(TMinionSpellGlobalSettings, grabSound, "Grab Sound", "Sound to play when grabbing the minion",
                      kPropertyTypeSoundSettingsLink, 22),
    VT_SETTING_OBJECT(TMinionSpellGlobalSettings, cameraSettings, "Camera Settings",
                      "First Person View Camera settings during the casting of the spell", kPropertyTypeObject, 23),
    VT_SETTING_FLOAT(TMinionSpellGlobalSettings, aimTurnSpeed, "Aim Turn Speed",
                     "Speed in Radians/Second the player can turn to aim with", 24, 3.1415927, AtLeast(0)),
};
// The two sounds are links and need ResolveSpellLinks before they can play, while the camera
// settings and the turn speed are plain data. The default turn speed is pi, so half a turn takes
// one second.
VT_SETTINGS_TABLE(TMinionSpellGlobalSettings);
TMinionSpellGlobalSettings::TMinionSpellGlobalSettings() { InitSettingsFields(this, kFields); }

// The base attaches the animations first, then the sounds follow. Without a manager the sounds are
// left as they are, and the result is 0 either way.
int32_t TMinionSpellGlobalSettings::ResolveSpellLinks(TResourceManager* manager, TCharacterR* character) {
  TSpellGlobalSettings::ResolveSpellLinks(manager, character);
  if (manager) {
    sendSound.Attach(this, manager, nullptr);
    grabSound.Attach(this, manager, nullptr);
  }
  return 0;
}

// Has to detach the two sounds that this class adds, because the base release knows only the
// animations and the cast-at owner.
int32_t TMinionSpellGlobalSettings::ReleaseLinks() {
  sendSound.Detach();
  grabSound.Detach();
  return TSpellGlobalSettings::ReleaseLinks();
}

// ---- Level settings ---------------------------------------------------------------------

const TSettingsField TPreviewableSpellSettings::kFieldRows[] = {
    VT_SETTING_OBJECT(TPreviewableSpellSettings, defaultMultimedia, "MM Default",
                      "General multimedia that plays on the avatar while the spell is active",
                      kPropertyTypeMultimediaList, 10),
    VT_SETTING_OBJECT(TPreviewableSpellSettings, upgradeDescription, "Upgrade Description", "",
                      kPropertyTypeLocalizedText, 11),
};
// The default multimedia is the list that TPlayerSpell starts on the avatar and stops again, and
// that the Update methods drive by time and by progress. Being at this level, it is there for
// every spell whose settings derive from this class.
VT_SETTINGS_TABLE(TPreviewableSpellSettings);
TPreviewableSpellSettings::TPreviewableSpellSettings() { InitSettingsFields(this, kFields); }

// The base holds nothing that these two have to attach or detach, so both just succeed. They give
// ForEachLevel something to call on every level, and classes with links of their own replace them.
int32_t TPreviewableSpellSettings::ResolveSpellLinks(TResourceManager*, TCharacterR*) { return 0; }
int32_t TPreviewableSpellSettings::ReleaseLinks() { return 0; }
// Plain settings belong to no spell, so the caller gets an empty reference. It is emptied on
// purpose: a spell left in it from before must not be taken for a new one.
void TPreviewableSpellSettings::CreateSpell(TERef& out) { out.ReleaseRef(); }

const TSettingsField TPlayerSpellSettings::kFieldRows[] = {
    SavedFloat(nullptr, "", 20, 1.0, 0.0, NoClamp(), VT_SETTING_AT(TPlayerSpellSettings, stageOneDuration)),
    SavedFloat(nullptr, "", 21, 1.0, 0.0, NoClamp(), VT_SETTING_AT(TPlayerSpellSettings, stageTwoDuration)),
    SavedFloat(nullptr, "", 22, 0.0, 0.0, NoClamp(), VT_SETTING_AT(TPlayerSpellSettings, dominationManaCost)),
    SavedFloat(nullptr, "", 23, 0.0, 0.0, NoClamp(), VT_SETTING_AT(TPlayerSpellSettings, destructionManaCost)),
};
// The rows have no name here; the derived tables name the fields they offer for editing. The
// durations start at 0 in a new object, but an archive without the entry stands for 1 second. The
// costs use 0 for both.
VT_SETTINGS_TABLE(TPlayerSpellSettings);
TPlayerSpellSettings::TPlayerSpellSettings() { InitSettingsFields(this, kFields); }

const TSettingsField TWhipSpellSettings::kFieldRows[] = {
    VT_SETTING_FLOAT(TWhipSpellSettings, manaCost, "Mana Cost", "Cost of using the whip in mana points", 23, 25.0,
                     AtLeast(0)),
    VT_SETTING_OBJECT(TWhipSpellSettings, inanimateDamage, "Inanimate Damage",
                      "Damage done by the whip to inanimate objects", kPropertyTypeObject, 20),
    VT_SETTING_OBJECT(TWhipSpellSettings, friendlyDamage, "Friendly Damage",
                      "Damage done by the whip to friendly characters", kPropertyTypeObject, 21),
    VT_SETTING_OBJECT(TWhipSpellSettings, enemyDamage, "Enemy Damage", "Damage done by the whip to enemy characters",
                      kPropertyTypeObject, 22),
};
// The rows stand in an order for reading, not by id: 23 comes before 20 to 22. In this file the
// tables whose ids do not rise use the BY_ID form and the others the plain one, so check this when
// adding or moving a row.
VT_SETTINGS_TABLE_BY_ID(TWhipSpellSettings);
TWhipSpellSettings::TWhipSpellSettings() { InitSettingsFields(this, kFields); }
// Makes the bare spell object only. Its settings, global settings and manager pointers are still
// null and must be set before Start, since without a manager the whip cannot pay its mana and
// fails.
void TWhipSpellSettings::CreateSpell(TERef& out) { TECreateObject<TWhipSpell>(out); }

const TSettingsField TTargetSpellSettings::kFieldRows[] = {
    VT_SETTING_FLOAT(TTargetSpellSettings, stageThreeThreshold, "S3 Hitpoint Threshold",
                     "Number of hit points enemies need to drop below before the target enters stage three", 44, 500.0,
                     AtLeast(0)),
    VT_SETTING_INT(TTargetSpellSettings, maxTargets, "Max Targets",
                   "Maximum number of targets the spell can hit at once", 40, 1, AtLeast(1)),
    VT_SETTING_OBJECT(TTargetSpellSettings, stageOneDamage, "S1 Damage",
                      "Damage done to characters during stage one of the spell", kPropertyTypeObject, 41),
    VT_SETTING_OBJECT(TTargetSpellSettings, stageTwoDamage, "S2 Damage",
                      "Damage done to characters during stage two of the spell", kPropertyTypeObject, 42),
    VT_SETTING_OBJECT(TTargetSpellSettings, inanimateDamage, "Inanimate Damage", "Damage done to inanimate objects",
                      kPropertyTypeObject, 43),
    VT_SETTING_FLOAT(TTargetSpellSettings, manaPerSecond, "Mana Per Second", "Mana use of the spell per second", 45,
                     25.0, AtLeast(0)),
    VT_SETTING_FLOAT(TTargetSpellSettings, stageThreeDuration, "Stage Three Duration",
                     "Duration of stage three of the spell", 47, 0.5, AtLeast(0)),
    SettingRow("Stage Three Retargetting",
               "The spell will ignore stage three targets when counting how many new targets we can acquire",
               kPropertyTypeBool, 46, TSettingsFieldKind::Byte, 1, true, 0, 0, NoClamp(),
               VT_SETTING_AT(TTargetSpellSettings, stageThreeRetargeting)),
};
// The retargeting switch is written out with SettingRow because it is archived, under id 46 and
// off by default; EditBoolByte would give it no id. The target count cannot go below 1, and the
// hit point threshold starts at 500.
VT_SETTINGS_TABLE_BY_ID(TTargetSpellSettings);
TTargetSpellSettings::TTargetSpellSettings() { InitSettingsFields(this, kFields); }
void TTargetSpellSettings::CreateSpell(TERef& out) { TECreateObject<TTargetSpell>(out); }

// Gives editor names to the two costs that the base class archives under ids 22 and 23, which is
// why these rows carry no id. Cast takes the matching amount when a staged spell leaves its
// charge. As with the other row macro, the comma after it belongs to the table.
#define VT_COST_ROWS(Class)                                                                                       \
  EditFloat("ManaCost (Domination)", "Mana Cost of the Domination spell", VT_SETTING_AT(Class, dominationManaCost), \
            NoClamp()),                                                                                           \
      EditFloat("ManaCost (Destruction)", "Mana Cost of the Destruction spell",                                  \
                VT_SETTING_AT(Class, destructionManaCost), NoClamp())

const TSettingsField THaloSpellSettings::kFieldRows[] = {
    VT_COST_ROWS(THaloSpellSettings),
    VT_SETTING_FLOAT(THaloSpellSettings, ownStageOneDuration, "Duration (Stage 1)", "Duration of Stage 1 (Charging)",
                     52, 1.0, NoClamp()),
    VT_SETTING_FLOAT(THaloSpellSettings, ownStageTwoDuration, "Duration (Stage 2)",
                     "Duration of Stage 2 (Domination Charging)", 53, 1.0, NoClamp()),
    VT_SETTING_OBJECT(THaloSpellSettings, dominationEffects, "Effects (Domination)",
                      "Effects placed on the Minions (Domination)", kPropertyTypeEffectList, 40),
    VT_SETTING_OBJECT(THaloSpellSettings, destructionEffects, "Effects (Destruction)",
                      "Effects placed on the enemies (Destruction)", kPropertyTypeEffectList, 43),
    VT_SETTING_OBJECT(THaloSpellSettings, shockwaveDamage, "Damage", "Damage for the Destruction shockwave",
                      kPropertyTypeObject, 41),
    VT_SETTING_FLOAT(THaloSpellSettings, shockwaveRadius, "DamageRadius (m)",
                     "Damage Radius for the Destruction shockwave", 42, 0.0, NoClamp()),
    VT_SETTING_FLOAT(THaloSpellSettings, shockwaveDuration, "DamageDuration (s)",
                     "Damage Duration for the Destruction shockwave", 49, 1.0, NoClamp()),
    VT_SETTING_OBJECT(THaloSpellSettings, shockwaveMultimedia, "MM Shockwave",
                      "Multimedia that plays when the Destruction Shockwave begins", kPropertyTypeMultimediaList, 48),
};
// The two stage durations here are fields of the halo's own, archived under 52 and 53 and starting
// at 1 second, apart from the base pair under 20 and 21. The shockwave's radius starts at 0 and
// its duration at 1 second, so a usable halo level needs a radius set in its data.
VT_SETTINGS_TABLE_BY_ID(THaloSpellSettings);
THaloSpellSettings::THaloSpellSettings() { InitSettingsFields(this, kFields); }
void THaloSpellSettings::CreateSpell(TERef& out) { TECreateObject<THaloSpell>(out); }

// Joins two string literals at compile time, so the argument must itself be a literal: with "Red"
// the text ends in "when sacrificing a Red". A variable would not compile.
#define VT_SACRIFICE_TEXT(colour) "Effects placed on the Vorthane (Destruction) when sacrificing a " colour
const TSettingsField TMinionSpellSettings::kFieldRows[] = {
    VT_COST_ROWS(TMinionSpellSettings),
    EditFloat("Duration (Stage 1)", "Duration of Stage 1 (Charging)",
              VT_SETTING_AT(TMinionSpellSettings, stageOneDuration), NoClamp()),
    EditFloat("Duration (Stage 2)", "Duration of Stage 2 (Domination Charging)",
              VT_SETTING_AT(TMinionSpellSettings, stageTwoDuration), NoClamp()),
    VT_SETTING_OBJECT(TMinionSpellSettings, dominationEffects, "Effects (Domination)",
                      "Effects placed on the Minions (Domination)", kPropertyTypeEffectList, 40),
    VT_SETTING_OBJECT(TMinionSpellSettings, brownSacrificeEffects, "Effects Brown (Destruction)",
                      VT_SACRIFICE_TEXT("Brown"), kPropertyTypeEffectList, 45),
    VT_SETTING_OBJECT(TMinionSpellSettings, blueSacrificeEffects, "Effects Blue (Destruction)",
                      VT_SACRIFICE_TEXT("Blue"), kPropertyTypeEffectList, 61),
    VT_SETTING_OBJECT(TMinionSpellSettings, redSacrificeEffects, "Effects Red (Destruction)",
                      VT_SACRIFICE_TEXT("Red"), kPropertyTypeEffectList, 62),
    VT_SETTING_OBJECT(TMinionSpellSettings, greenSacrificeEffects, "Effects Green (Destruction)",
                      VT_SACRIFICE_TEXT("Green"), kPropertyTypeEffectList, 63),
    VT_SETTING_OBJECT(TMinionSpellSettings, brownMissileDamage, "Damage Brown",
                      "Damage for the Domination brown minion missile", kPropertyTypeObject, 41),
    VT_SETTING_OBJECT(TMinionSpellSettings, redMissileDamage, "Damage Red",
                      "Damage for the Domination red minion missile", kPropertyTypeObject, 58),
    VT_SETTING_OBJECT(TMinionSpellSettings, greenMissileDamage, "Damage Green",
                      "Damage for the Domination green minion missile", kPropertyTypeObject, 59),
    VT_SETTING_OBJECT(TMinionSpellSettings, blueMissileDamage, "Damage Blue",
                      "Damage for the Domination blue minion missile", kPropertyTypeObject, 60),
    VT_SETTING_FLOAT(TMinionSpellSettings, missileDamageRadius, "DamageRadius",
                     "DamageRadius for the Domination minion missile", 43, 0.0, NoClamp()),
    VT_SETTING_FLOAT(TMinionSpellSettings, brownHitPoints, "HitPoints Brown",
                     "HitPoints healed by the Destruction sacrifice", 42, 0.0, NoClamp()),
    VT_SETTING_FLOAT(TMinionSpellSettings, redHitPoints, "HitPoints Red",
                     "HitPoints healed by the Destruction sacrifice", 51, 0.0, NoClamp()),
    VT_SETTING_FLOAT(TMinionSpellSettings, greenHitPoints, "HitPoints Green",
                     "HitPoints healed by the Destruction sacrifice", 53, 0.0, NoClamp()),
    VT_SETTING_FLOAT(TMinionSpellSettings, blueHitPoints, "HitPoints Blue",
                     "HitPoints healed by the Destruction sacrifice", 55, 0.0, NoClamp()),
    VT_SETTING_FLOAT(TMinionSpellSettings, brownMana, "Mana Brown", "Mana healed by the Destruction sacrifice", 44,
                     0.0, NoClamp()),
    VT_SETTING_FLOAT(TMinionSpellSettings, redMana, "Mana Red", "Mana healed by the Destruction sacrifice", 52, 0.0,
                     NoClamp()),
    VT_SETTING_FLOAT(TMinionSpellSettings, greenMana, "Mana Green", "Mana healed by the Destruction sacrifice", 54,
                     0.0, NoClamp()),
    VT_SETTING_FLOAT(TMinionSpellSettings, blueMana, "Mana Blue", "Mana healed by the Destruction sacrifice", 56, 0.0,
                     NoClamp()),
    VT_SETTING_FLOAT(TMinionSpellSettings, sendSpeedMultiplier, "Send Speed Multiplier",
                     "Multiplier of the speed of the minion missile's next Send Task", 57, 1.0, NoClamp()),
};
// Damage, hit points, mana and sacrifice effects exist once per minion colour, and their ids are
// scattered: mana is 44 for brown but 52, 54 and 56 for red, green and blue. Take an id that is
// free in the whole table when adding a value. The durations and costs are fields of the base and
// appear here only to be edited.
VT_SETTINGS_TABLE_BY_ID(TMinionSpellSettings);
TMinionSpellSettings::TMinionSpellSettings() { InitSettingsFields(this, kFields); }
// The library's minion levels are of this class, so a spell made from one of them is a
// TMinionSpell. As with the other spells, the caller still has to connect it to its settings and
// manager.
void TMinionSpellSettings::CreateSpell(TERef& out) { TECreateObject<TMinionSpell>(out); }

const TSettingsField TPossessionSpellSettings::kFieldRows[] = {
    EditObject("Cast Animation", kCastAnimationText, kPropertyTypeObject,
               VT_SETTING_AT(TPossessionSpellSettings, castAnimation)),
    EditFloat("Cast Key Frame", kCastKeyFrameText, VT_SETTING_AT(TPossessionSpellSettings, castKeyFrame),
              Between(0, 1)),
    EditFloat("Cancel Time", "Time ([0..] sec) the cast key has to be pressed to cancel possession.",
              VT_SETTING_AT(TPossessionSpellSettings, cancelTime), AtLeast(0)),
};
// The rows serve the editor alone, none having an archive id; SerializeOwnFields stores the three
// fields. A new field therefore needs a line in both places.
VT_SETTINGS_TABLE(TPossessionSpellSettings);
// The starts are set by hand because the edit rows pass 0 as their start, which would be wrong for
// the cancel time of 1 second. They also stand in for entries an archive lacks.
TPossessionSpellSettings::TPossessionSpellSettings() {
  castKeyFrame = 0.0f;
  cancelTime = 1.0f;
}

void TPossessionSpellSettings::CreateSpell(TERef& out) { TECreateObject<TPossessionSpell>(out); }

// Ids 20 to 22 follow on those of the base table, 10 and 11. The two floats go through
// SerializeKept, so settings stored without them keep the constructor's 0 and 1.
void TPossessionSpellSettings::SerializeOwnFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(&castAnimation, this, 20);
  SerializeKept(stream, castKeyFrame, 21);
  SerializeKept(stream, cancelTime, 22);
}

// Possession has just its cast animation to attach. The character goes to the base and is
// otherwise unused, as there is no cast-at deformation here.
int32_t TPossessionSpellSettings::ResolveSpellLinks(TResourceManager* manager, TCharacterR* character) {
  TPreviewableSpellSettings::ResolveSpellLinks(manager, character);
  AttachLink(castAnimation, this, manager);
  return 0;
}

int32_t TPossessionSpellSettings::ReleaseLinks() {
  castAnimation.DetachAnimation();
  return TPreviewableSpellSettings::ReleaseLinks();
}

// ---- The library ------------------------------------------------------------------------

namespace {

// One text per entry of stageSounds, in the same order; the library table pairs them by index.
constexpr const char* kStageSoundText[3] = {"SFX that plays when a spell is at stage one",
                                            "SFX that plays when a spell is at stage two",
                                            "SFX that plays when a spell is at stage three"};
// The delays go with the sounds by index too. Their rows allow values down to -1, so that the
// looping setting can be entered; stage three starts with it.
constexpr const char* kStageDelayText[3] = {"Time between sample plays for stage one SFX (<=0 is looping)",
                                            "Time between sample plays for stage two SFX (<=0 is looping)",
                                            "Time between sample plays for stage three SFX (<=0 is looping)"};

// Empties the list, sizes it to the count and fills it with new objects of
// the class.
void FillList(TEObjectList& list, int32_t count, uint32_t classId) {
  // Emptied first, so filling a list again replaces its objects instead of adding to them.
  list.SetCount(0);
  list.SetCapacity(count);
  for (int32_t i = 0; i < count; ++i) {
    TERef item;
    // Made through the class registry, so the class must have been registered by
    // RegisterPlayerSpellClasses before.
    CreateObjectByClassId(classId, item);
    list.Add(item.Get());
  }
}

// Builds a table of two dimensions: the outer list has one entry per tyranny class, and each entry
// is a list with one settings object per spell level. GetLevelSettings reads it in the same order.
void FillArchive(TPlayerSpellSettingsArchive& archive, uint32_t levelClassId) {
  archive.SetCount(0);
  archive.SetCapacity(TPlayerSpellSettingsLibrary::kTyrannyClassCount);
  for (int32_t i = 0; i < TPlayerSpellSettingsLibrary::kTyrannyClassCount; ++i) {
    TERef list;
    CreateObjectByClassId(TPreviewableSpellSettingsList::kClassId, list);
    // The cast checks what the registry returned before the list is filled.
    if (auto* levels = list.As<TEObjectList>())
      FillList(*levels, TPlayerSpellSettingsLibrary::kLevelCount, levelClassId);
    archive.Add(list.Get());
  }
}

// Level settings of a list, whatever the stored form put there: items of
// another class are passed over.
void ForEachLevel(const TEObjectList& list, TResourceManager* manager, TCharacterR* character, bool resolve) {
  // One walk serves both directions, so resolving and releasing reach the same levels. The manager
  // and the character matter only when resolving; ReleaseLinks passes null for both.
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEObject* item = list.GetItem(i);
    // The list can come from an archive, so the class is checked before the cast. Null entries are
    // passed over as well.
    auto* level = item && item->IsKindOf(TPreviewableSpellSettings::kClassId)
                      ? static_cast<TPreviewableSpellSettings*>(item)
                      : nullptr;
    if (!level) continue;
    if (resolve)
      level->ResolveSpellLinks(manager, character);
    else
      level->ReleaseLinks();
  }
}

void ForEachArchivedLevel(const TPlayerSpellSettingsArchive& archive, TResourceManager* manager,
                          TCharacterR* character, bool resolve) {
  // The same walk one layer up, over the lists of the tyranny classes. An entry that is no list is
  // passed over and the rest still get their turn.
  for (int32_t i = 0; i < archive.GetCount(); ++i) {
    TEObject* item = archive.GetItem(i);
    if (item && item->IsKindOf(TEObjectList::kClassId))
      ForEachLevel(*static_cast<TEObjectList*>(item), manager, character, resolve);
  }
}

// Indexed by spell kind, so the order has to follow the values of kTargetSpell, kHaloSpell and
// kMinionSpell. The constructor creates levels by this table and GetLevelSettings checks them
// against it; a wrong order would fill an archive with another spell's settings.
constexpr uint32_t kArchiveLevelClass[3] = {TTargetSpellSettings::kClassId, THaloSpellSettings::kClassId,
                                            TMinionSpellSettings::kClassId};

}  // namespace

const TSettingsField TPlayerSpellSettingsLibrary::kFieldRows[] = {
    VT_SETTING_FLOAT(TPlayerSpellSettingsLibrary, noTargetManaCost, "NoTarget Mana Cost",
                     "Mana cost per second that no target is active when using magic", 51, 5.0, AtLeast(0)),
    VT_SETTING_INT(TPlayerSpellSettingsLibrary, upgradeCost[0], "Level 2 Upgrade Cost", "Token cost to upgrade spells",
                   63, 1, NoClamp()),
    VT_SETTING_INT(TPlayerSpellSettingsLibrary, upgradeCost[1], "Level 3 Upgrade Cost", "Token cost to upgrade spells",
                   64, 2, NoClamp()),
    VT_SETTING_INT(TPlayerSpellSettingsLibrary, upgradeCost[2], "Level 4 Upgrade Cost", "Token cost to upgrade spells",
                   65, 3, NoClamp()),
    VT_SETTING_INT(TPlayerSpellSettingsLibrary, upgradeCost[3], "Level 5 Upgrade Cost", "Token cost to upgrade spells",
                   66, 4, NoClamp()),
    VT_SETTING_FLOAT(TPlayerSpellSettingsLibrary, tyrannyNeutralMin, "TyrannyNeutralMin (%)",
                     "Minimum value of Tyranny to stay Neutral", 67, -25.0, NoClamp()),
    VT_SETTING_FLOAT(TPlayerSpellSettingsLibrary, tyrannyNeutralMax, "TyrannyNeutralMax (%)",
                     "Maximum value of Tyranny to stay Neutral", 68, 25.0, NoClamp()),
    VT_SETTING_FLOAT(TPlayerSpellSettingsLibrary, holdTimeThreshold, "Hold Time Threshold (sec)",
                     "Minimum amount of time the player has to hold the spell button for it to be considered "
                     "\"Held\"",
                     40, 0.2, AtLeast(0)),
    VT_SETTING_FLOAT(TPlayerSpellSettingsLibrary, targetMaxRange, "Target Max Range (meters)",
                     "Range for acquiring a target for a spell", 41, 4.0, AtLeast(0)),
    VT_SETTING_FLOAT(TPlayerSpellSettingsLibrary, targetConeAngle, "Target Cone Angle (radians)",
                     "Angle of the code in radians we use for target acquisition", 42, 1.5707964, Between(0, kSpellTwoPi)),
    VT_SETTING_FLOAT(TPlayerSpellSettingsLibrary, targetConeYOffset, "Target Cone Y Offset)",
                     "Y offset of the cone we use for target acquisition.", 69, 1.0, NoClamp()),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, magicSustainAnimation, "Magic Sustain Animation",
                      "Animation that is blended over the avatar while sustaining magic(loops)", kPropertyTypeObject,
                      61),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, magicMultimedia, "Magic Multimedia",
                      "Multimedia attached to the vorthane while priming magic", kPropertyTypeMultimediaList, 62),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, whipGlobal, "Global Whip Settings",
                      "Global settings for the whip spell", kPropertyTypeObject, 43),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, kidWhipGlobal, "Global Kid Settings",
                      "Global settings for the whip spell as used by the kid vorthane", kPropertyTypeObject, 72),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, targetGlobal, "Global Target Settings",
                      "Global settings for the target spell", kPropertyTypeObject, 45),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, haloGlobal, "Global Halo Settings",
                      "Global settings for the halo spell", kPropertyTypeObject, 47),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, minionGlobal, "Global Minion Settings",
                      "Global settings for the minion spell", kPropertyTypeObject, 49),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, possession, "Global Possession Settings",
                      "Global settings for the possession spell", kPropertyTypeObject, 52),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, stageSounds[0], "Stage 1 SFX", kStageSoundText[0],
                      kPropertyTypeSoundResourceLink, 56),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, stageSounds[1], "Stage 2 SFX", kStageSoundText[1],
                      kPropertyTypeSoundResourceLink, 57),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, stageSounds[2], "Stage 3 SFX", kStageSoundText[2],
                      kPropertyTypeSoundResourceLink, 58),
    VT_SETTING_FLOAT(TPlayerSpellSettingsLibrary, stageSoundDelays[0], "Stage 1 SFX Delay", kStageDelayText[0], 53,
                     1.0, AtLeast(-1)),
    VT_SETTING_FLOAT(TPlayerSpellSettingsLibrary, stageSoundDelays[1], "Stage 2 SFX Delay", kStageDelayText[1], 54,
                     0.5, AtLeast(-1)),
    VT_SETTING_FLOAT(TPlayerSpellSettingsLibrary, stageSoundDelays[2], "Stage 3 SFX Delay", kStageDelayText[2], 55,
                     -1.0, AtLeast(-1)),
    VT_SETTING_FLOAT(TPlayerSpellSettingsLibrary, stageSoundVolume, "Stage SFX Volume(0-1)",
                     "Volume scalar to play the stage SFX at", 59, 0.8, Between(0, 1)),
    VT_SETTING_FLOAT(TPlayerSpellSettingsLibrary, targetPriorityAngleWeight, "Target Priority Angle Weight",
                     "The weight that is applied to the angle towards a potential target when constructing a "
                     "priority value (the larger the weight, the more important the target). ",
                     70, 0.5, NoClamp()),
    VT_SETTING_FLOAT(TPlayerSpellSettingsLibrary, targetPriorityDistanceWeight, "Target Priority Distance Weight",
                     "The weight that is applied to the inverse distance towards a potential target when "
                     "constructing a priority value (the larger the weight, the more important the target). ",
                     71, 2.0, NoClamp()),
    // Archived only.
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, whipLevels, nullptr, "", kPropertyTypeObjectList, 44),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, targetLevels, nullptr, "", kPropertyTypeObjectList, 46),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, haloLevels, nullptr, "", kPropertyTypeObjectList, 48),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, minionLevels, nullptr, "", kPropertyTypeObjectList, 50),
    VT_SETTING_OBJECT(TPlayerSpellSettingsLibrary, kidWhipLevel, nullptr, "", kPropertyTypeObject, 73),
};
// The upgrade costs are stored from level 2 on, so upgradeCost[0] is the price of level 2. The
// cone angle starts at 1.5707964, a quarter turn. The rows without a name at the end hold the
// level settings: the whip's is a list by level, the other three are archives by tyranny class and
// level, and the kid's whip has one object of its own.
VT_SETTINGS_TABLE_BY_ID(TPlayerSpellSettingsLibrary);

// The table's starts are set first, then the lists are filled, so a new library already answers
// for each level with default settings. The kid's whip level is a direct member and needs no
// filling.
TPlayerSpellSettingsLibrary::TPlayerSpellSettingsLibrary() {
  InitSettingsFields(this, kFields);
  FillList(whipLevels, kLevelCount, TWhipSpellSettings::kClassId);
  FillArchive(targetLevels, kArchiveLevelClass[kTargetSpell]);
  FillArchive(haloLevels, kArchiveLevelClass[kHaloSpell]);
  FillArchive(minionLevels, kArchiveLevelClass[kMinionSpell]);
}

int32_t TPlayerSpellSettingsLibrary::ResolveLinks(TResourceManager* manager) {
  // Released first, so resolving again, perhaps with another manager, starts from a clean state
  // and does not attach anything on top of old links.
  ReleaseLinks();
  int32_t found = -1;
  // Looks up the player's own character and appearance and keeps both in the library. Without a
  // manager, found stays -1.
  if (manager) found = manager->FindCharacterAppearance(kOwnCharacter, kOwnCharacter, ownCharacter, ownAppearance);
  // Either missing: the levels resolve without a character.
  TCharacterR* character = found >= 0 ? ownCharacter.As<TCharacterR>() : nullptr;
  // The casts bring the five classes to one pointer type, which a braced list in a range-for
  // needs. A new global settings member has to be added here and in ReleaseLinks.
  for (TSpellGlobalSettings* global : {static_cast<TSpellGlobalSettings*>(&whipGlobal),
                                       static_cast<TSpellGlobalSettings*>(&kidWhipGlobal),
                                       static_cast<TSpellGlobalSettings*>(&targetGlobal),
                                       static_cast<TSpellGlobalSettings*>(&haloGlobal),
                                       static_cast<TSpellGlobalSettings*>(&minionGlobal)})
    global->ResolveSpellLinks(manager, character);
  ForEachLevel(whipLevels, manager, character, true);
  kidWhipLevel.ResolveSpellLinks(manager, character);
  ForEachArchivedLevel(targetLevels, manager, character, true);
  ForEachArchivedLevel(haloLevels, manager, character, true);
  ForEachArchivedLevel(minionLevels, manager, character, true);
  possession.ResolveSpellLinks(manager, character);
  if (manager)
    for (TSESFXResourceLink& sound : stageSounds) sound.Attach(this, manager, nullptr);
  AttachLink(magicSustainAnimation, this, manager);
  // The result tells only whether the character was found. Everything else has been resolved by
  // then, so a negative answer does not mean that the library is unusable.
  return found;
}

// Mirrors ResolveLinks member by member; what is attached there has to be let go here. It can be
// called when nothing was resolved, as ResolveLinks does on its first run.
int32_t TPlayerSpellSettingsLibrary::ReleaseLinks() {
  whipGlobal.ReleaseLinks();
  kidWhipGlobal.ReleaseLinks();
  targetGlobal.ReleaseLinks();
  haloGlobal.ReleaseLinks();
  minionGlobal.ReleaseLinks();
  ForEachLevel(whipLevels, nullptr, nullptr, false);
  kidWhipLevel.ReleaseLinks();
  ForEachArchivedLevel(targetLevels, nullptr, nullptr, false);
  ForEachArchivedLevel(haloLevels, nullptr, nullptr, false);
  ForEachArchivedLevel(minionLevels, nullptr, nullptr, false);
  possession.ReleaseLinks();
  for (TSESFXResourceLink& sound : stageSounds) sound.Detach();
  magicSustainAnimation.DetachAnimation();
  // Dropped last, after the global settings have cleared their cast-at owner, so none of them
  // still names the character when the library lets it go.
  ownCharacter.ReleaseRef();
  ownAppearance.ReleaseRef();
  return 0;
}

// Level 3 reads upgradeCost[1], which starts at 2 tokens. Level 1 and levels above 5 have no price
// and give 0, so a result of 0 does not prove that an upgrade exists.
int32_t TPlayerSpellSettingsLibrary::GetUpgradeCost(int32_t level) const {
  return level >= 2 && level <= 5 ? upgradeCost[level - 2] : 0;
}

// The whip has no archive and is not reachable here; use GetWhipLevel for it. Other kinds give
// null.
TPlayerSpellSettingsArchive* TPlayerSpellSettingsLibrary::GetArchive(int32_t kind) {
  switch (kind) {
    case kTargetSpell: return &targetLevels;
    case kHaloSpell: return &haloLevels;
    case kMinionSpell: return &minionLevels;
    default: return nullptr;
  }
}

// Levels count from 1 while the lists count from 0: the halo at tyranny class 1 and level 3 is
// entry 2 of list 1 in haloLevels. Null means that there is nothing of the right class at that
// place, so the caller has to check.
TPlayerSpellSettings* TPlayerSpellSettingsLibrary::GetLevelSettings(int32_t kind, int32_t tyrannyClass,
                                                                     int32_t level) const {
  // The kind is checked before it picks the archive and indexes kArchiveLevelClass; a kind past 2
  // would otherwise be taken for the minion spell and read beyond that table.
  if (kind < 0 || kind >= 3 || level < 1 || level > kLevelCount) return nullptr;
  const TPlayerSpellSettingsArchive& archive = kind == kTargetSpell ? targetLevels
                                               : kind == kHaloSpell ? haloLevels
                                                                    : minionLevels;
  TEObject* list = archive.GetItem(tyrannyClass);
  if (!list || !list->IsKindOf(TEObjectList::kClassId)) return nullptr;
  TEObject* item = static_cast<TEObjectList*>(list)->GetItem(level - 1);
  // Checked against the class of this very spell, not just the common base, so a caller may cast
  // the result on to that spell's settings.
  if (!item || !item->IsKindOf(kArchiveLevelClass[kind])) return nullptr;
  return static_cast<TPlayerSpellSettings*>(item);
}

// The whip does not vary with the tyranny class, so the level alone picks its settings. Null for a
// level out of range or an entry of another class.
TWhipSpellSettings* TPlayerSpellSettingsLibrary::GetWhipLevel(int32_t level) const {
  if (level < 1 || level > kLevelCount) return nullptr;
  TEObject* item = whipLevels.GetItem(level - 1);
  return item && item->IsKindOf(TWhipSpellSettings::kClassId) ? static_cast<TWhipSpellSettings*>(item) : nullptr;
}

// Has to run before the first library is constructed, since FillList and FillArchive create their
// lists and levels by class id.
void RegisterPlayerSpellClasses() {
  RegisterObjectClass<TPlayerSpellSettingsLibrary>();
  RegisterObjectClass<TWhipSpellGlobalSettings>();
  RegisterObjectClass<TTargetSpellGlobalSettings>();
  RegisterObjectClass<THaloSpellGlobalSettings>();
  RegisterObjectClass<TMinionSpellGlobalSettings>();
  RegisterObjectClass<TPreviewableSpellSettings>();
  RegisterObjectClass<TPlayerSpellSettings>();
  RegisterObjectClass<TWhipSpellSettings>();
  RegisterObjectClass<TTargetSpellSettings>();
  RegisterObjectClass<THaloSpellSettings>();
  RegisterObjectClass<TMinionSpellSettings>();
  RegisterObjectClass<TPreviewableSpellSettingsList>();
  RegisterObjectClass<TPlayerSpellSettingsArchive>();
  // Brings in the whip and the staged spells that register themselves elsewhere. The minion spell
  // is not among the ones named there and is registered on its own below.
  RegisterPlayerSpellObjectClasses();
  RegisterObjectClass<TMinionSpell>();
}
