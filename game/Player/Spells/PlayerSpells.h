// The player's spell tuning as the system pack holds it: the library with
// the values all spells share, one global settings object per spell kind
// and the level settings (five whip levels; for the target, halo and minion
// spells three lists, one per tyranny class, of five levels each).
//
// Each class declares its fields once in a settings table (archive id,
// default, editor name, clamp). Editor names that a subclass gives to a
// field of its base are rows without an archive id in the subclass's
// table. Values read from an archive are kept as stored: whoever selects
// level settings checks list sizes and item classes (SelectSpellSettings).
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "base/Text/ELocalizedString.h"
#include "game/Camera/ScriptedCameras.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Settings/System/ResourceSettings.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/World/KZHookUp.h"
#include "sound/Multimedia.h"
#include "sound/SoundResources.h"

class TResourceManager;

// Editor type codes of the spell settings beyond the common ones.
constexpr uint32_t kPropertyTypeDeformationLink = 0x46415c;
constexpr uint32_t kPropertyTypeMultimediaList = 0x460753;
constexpr uint32_t kPropertyTypeEffectList = 0x46b00b;
constexpr uint32_t kPropertyTypeSoundSettingsLink = 0x400a002;
constexpr uint32_t kPropertyTypeSoundResourceLink = 0x410801;

// Seconds of a setting as microseconds, rounded: a value that is no number
// or not above 0 gives 0, one beyond ten million seconds saturates there,
// so that a pack's value never overflows a tick's arithmetic.
int64_t SpellSecondsToMicroseconds(float seconds);

// As VT_SETTINGS_CLASS, for a class whose archived fields have no archive
// default: its own SerializeOwnFields writes them after the base's.
#define VT_SPELL_SETTINGS_CLASS(Class, Base, classId)                                       \
  TE_CLASS_INFO(Class, Base, classId)                                                     \
                                                                                          \
 public:                                                                                  \
  static const TSettingsField kFieldRows[];                                               \
  static const TSettingsTable kFields;                                                    \
  void SerializeFields(TEStorageStream* stream) override {                                \
    Base::SerializeFields(stream);                                                        \
    SerializeOwnFields(stream);                                                           \
  }                                                                                       \
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override {      \
    Base::AccessProperty(request, value);                                                 \
    OnSettingSet(AccessSettingsProperties(this, kFields, request, value));                \
  }

// ---- Global settings ----------------------------------------------------------

class TSpellGlobalSettings : public TSettingsGroup {
  VT_SPELL_SETTINGS_CLASS(TSpellGlobalSettings, TSettingsGroup, 0x46bcd7)

 public:
  TSpellGlobalSettings();
  // Ids 11-19 have no archive default: an absent value keeps what the
  // object holds.
  void SerializeOwnFields(TEStorageStream* stream);

  // The three animations against the pack; the cast-at deformation against
  // the Vorthane's character resource (null: left unbound).
  int32_t ResolveLinks(TResourceManager* manager) override;
  virtual int32_t ResolveSpellLinks(TResourceManager* manager, TCharacterR* character);
  int32_t ReleaseLinks() override;
  // Seconds of the flatline before Destruction; 0 for spells without one.
  virtual float GetFlatlineTime() const { return 0.0f; }

  TKZAnimationLink chargeAnimation;
  TKZAnimationLink dominationAnimation;
  TKZAnimationLink destructionAnimation;  // the whip's and possession's cast animation
  float dominationKeyFrame = 0.0f;        // fraction of the animation, [0, 1]
  float destructionKeyFrame = 0.0f;
  uint8_t freezeCharge = 0;
  uint8_t freezeDomination = 0;
  uint8_t freezeDestruction = 0;
  TAimAtDeformationLink castAt;
};

class TWhipSpellGlobalSettings : public TSpellGlobalSettings {
  VT_SETTINGS_CLASS(TWhipSpellGlobalSettings, TSpellGlobalSettings, 0x46bcc0)

 public:
  TWhipSpellGlobalSettings();
  float missManaCost = 10.0f;
};

class TTargetSpellGlobalSettings : public TSpellGlobalSettings {
  VT_SETTINGS_CLASS(TTargetSpellGlobalSettings, TSpellGlobalSettings, 0x46bcc4)

 public:
  TTargetSpellGlobalSettings();
  float disconnectRange = 5.0f;
};

class THaloSpellGlobalSettings : public TSpellGlobalSettings {
  VT_SETTINGS_CLASS(THaloSpellGlobalSettings, TSpellGlobalSettings, 0x46bcc6)

 public:
  THaloSpellGlobalSettings();
  float GetFlatlineTime() const override { return flatlineTime; }
  float flatlineTime = 0.5f;
};

class TMinionSpellGlobalSettings : public TSpellGlobalSettings {
  VT_SETTINGS_CLASS(TMinionSpellGlobalSettings, TSpellGlobalSettings, 0x46bcc8)

 public:
  TMinionSpellGlobalSettings();
  float GetFlatlineTime() const override { return flatlineTime; }
  int32_t ResolveSpellLinks(TResourceManager* manager, TCharacterR* character) override;
  int32_t ReleaseLinks() override;

  float flatlineTime = 0.5f;
  TKZSFXSettingsLink sendSound;
  TKZSFXSettingsLink grabSound;
  TFPCameraSettings cameraSettings;
  float aimTurnSpeed = 3.1415927f;
};

// ---- Level settings --------------------------------------------------------------

class TPreviewableSpellSettings : public TSettingsGroup {
  VT_SETTINGS_CLASS(TPreviewableSpellSettings, TSettingsGroup, 0x46bcbe)

 public:
  TPreviewableSpellSettings();

  int32_t ResolveLinks(TResourceManager* manager) override { return ResolveSpellLinks(manager, nullptr); }
  virtual int32_t ResolveSpellLinks(TResourceManager* manager, TCharacterR* character);
  int32_t ReleaseLinks() override;
  // Makes this level's spell (reference count 1) into the slot, releasing
  // what it held; none here.
  virtual void CreateSpell(TERef& out);

  TMultimediaR defaultMultimedia;  // "MM Default"
  TELocalizedString upgradeDescription;
};

// The staged spells' level settings: two stage durations and the two cast
// costs (archive defaults 1, 1, 0, 0; a new object holds 0).
class TPlayerSpellSettings : public TPreviewableSpellSettings {
  VT_SETTINGS_CLASS(TPlayerSpellSettings, TPreviewableSpellSettings, 0x46bcc9)

 public:
  TPlayerSpellSettings();

  float stageOneDuration = 0.0f;  // seconds
  float stageTwoDuration = 0.0f;
  float dominationManaCost = 0.0f;
  float destructionManaCost = 0.0f;
};

class TWhipSpellSettings : public TPreviewableSpellSettings {
  VT_SETTINGS_CLASS(TWhipSpellSettings, TPreviewableSpellSettings, 0x46bcbd)

 public:
  TWhipSpellSettings();
  void CreateSpell(TERef& out) override;

  TDamageValues inanimateDamage;
  TDamageValues friendlyDamage;
  TDamageValues enemyDamage;
  float manaCost = 25.0f;
};

class TTargetSpellSettings : public TPlayerSpellSettings {
  VT_SETTINGS_CLASS(TTargetSpellSettings, TPlayerSpellSettings, 0x46bcc3)

 public:
  TTargetSpellSettings();
  void CreateSpell(TERef& out) override;

  int32_t maxTargets = 1;
  TDamageValues stageOneDamage;
  TDamageValues stageTwoDamage;
  TDamageValues inanimateDamage;
  float stageThreeThreshold = 500.0f;
  float manaPerSecond = 25.0f;
  uint8_t stageThreeRetargeting = 0;
  float stageThreeDuration = 0.5f;
};

class THaloSpellSettings : public TPlayerSpellSettings {
  VT_SETTINGS_CLASS(THaloSpellSettings, TPlayerSpellSettings, 0x46bcc5)

 public:
  THaloSpellSettings();
  void CreateSpell(TERef& out) override;

  TMultimediaR shockwaveMultimedia;
  TCEffectRList dominationEffects;
  TCEffectRList destructionEffects;
  TDamageValues shockwaveDamage;
  float shockwaveRadius = 0.0f;
  float shockwaveDuration = 1.0f;
  // Stored and edited only: the stages run on the base's durations.
  float ownStageOneDuration = 1.0f;
  float ownStageTwoDuration = 1.0f;
};

class TMinionSpellSettings : public TPlayerSpellSettings {
  VT_SETTINGS_CLASS(TMinionSpellSettings, TPlayerSpellSettings, 0x46bcc7)

 public:
  TMinionSpellSettings();
  void CreateSpell(TERef& out) override;

  TCEffectRList dominationEffects;
  TCEffectRList brownSacrificeEffects;
  TCEffectRList blueSacrificeEffects;
  TCEffectRList redSacrificeEffects;
  TCEffectRList greenSacrificeEffects;
  TDamageValues brownMissileDamage;
  TDamageValues redMissileDamage;
  TDamageValues greenMissileDamage;
  TDamageValues blueMissileDamage;
  float missileDamageRadius = 0.0f;
  float sendSpeedMultiplier = 1.0f;
  float brownHitPoints = 0.0f;
  float brownMana = 0.0f;
  float redHitPoints = 0.0f;
  float redMana = 0.0f;
  float greenHitPoints = 0.0f;
  float greenMana = 0.0f;
  float blueHitPoints = 0.0f;
  float blueMana = 0.0f;
};

class TPossessionSpellSettings : public TPreviewableSpellSettings {
  VT_SPELL_SETTINGS_CLASS(TPossessionSpellSettings, TPreviewableSpellSettings, 0x46bcd0)

 public:
  TPossessionSpellSettings();
  // 20 the cast animation; 21 and 22 without archive defaults (an absent
  // value keeps what the object holds).
  void SerializeOwnFields(TEStorageStream* stream);
  int32_t ResolveSpellLinks(TResourceManager* manager, TCharacterR* character) override;
  int32_t ReleaseLinks() override;
  void CreateSpell(TERef& out) override;

  TKZAnimationLink castAnimation;
  float castKeyFrame = 0.0f;  // [0, 1]
  float cancelTime = 1.0f;    // seconds
};

// ---- Lists -----------------------------------------------------------------------

class TPreviewableSpellSettingsList : public TEObjectList {
  TE_CLASS_INFO(TPreviewableSpellSettingsList, TEObjectList, 0x46bcc1)
};

class TPlayerSpellSettingsArchive : public TEObjectList {
  TE_CLASS_INFO(TPlayerSpellSettingsArchive, TEObjectList, 0x46bcc2)
};

// ---- The library -----------------------------------------------------------------

class TPlayerSpellSettingsLibrary : public TSettingsGroup {
  VT_SETTINGS_CLASS(TPlayerSpellSettingsLibrary, TSettingsGroup, 0x46bcbc)

 public:
  static constexpr const char* kOwnCharacter = "Vorthane";
  static constexpr int32_t kLevelCount = 5;
  static constexpr int32_t kTyrannyClassCount = 3;
  // The staged spell kinds of the archives.
  enum SpellKind : int32_t { kTargetSpell = 0, kHaloSpell = 1, kMinionSpell = 2 };

  // Every member with its defaults; five whip levels and, per staged spell,
  // three lists of five levels made by class id.
  TPlayerSpellSettingsLibrary();

  // In order: the five global settings; then, with the Vorthane's own
  // character ("Vorthane" as second name and appearance name, or none),
  // the whip levels, the kid whip level, every archived level, the
  // possession settings, the stage sounds, the sustain animation.
  int32_t ResolveLinks(TResourceManager* manager) override;
  int32_t ReleaseLinks() override;

  // The token cost of upgrading to the level (2-5); 0 for any other.
  int32_t GetUpgradeCost(int32_t level) const;
  // The archive of a staged spell kind, or null.
  TPlayerSpellSettingsArchive* GetArchive(int32_t kind);
  // Entry level - 1 of list `tyrannyClass` of the kind's archive when that
  // entry exists and is of the kind's settings class; null for a level
  // outside 1-5, a short list or archive, or an item of another class.
  TPlayerSpellSettings* GetLevelSettings(int32_t kind, int32_t tyrannyClass, int32_t level) const;
  // The whip level entry (1-5) when it exists and is whip settings.
  TWhipSpellSettings* GetWhipLevel(int32_t level) const;

  float tyrannyNeutralMin = -25.0f;  // percent
  float tyrannyNeutralMax = 25.0f;
  int32_t upgradeCost[4] = {1, 2, 3, 4};  // levels 2 to 5
  float holdTimeThreshold = 0.2f;         // seconds
  float targetMaxRange = 4.0f;            // metres
  float targetConeAngle = 1.5707964f;     // radians
  float noTargetManaCost = 5.0f;          // per second
  float targetConeYOffset = 1.0f;
  TWhipSpellGlobalSettings whipGlobal;
  TPreviewableSpellSettingsList whipLevels;
  TWhipSpellGlobalSettings kidWhipGlobal;
  TWhipSpellSettings kidWhipLevel;
  TTargetSpellGlobalSettings targetGlobal;
  TPlayerSpellSettingsArchive targetLevels;
  THaloSpellGlobalSettings haloGlobal;
  TPlayerSpellSettingsArchive haloLevels;
  TMinionSpellGlobalSettings minionGlobal;
  TPlayerSpellSettingsArchive minionLevels;
  TPossessionSpellSettings possession;
  TSESFXResourceLink stageSounds[3];
  float stageSoundDelays[3] = {1.0f, 0.5f, -1.0f};  // seconds; <= 0 loops
  float stageSoundVolume = 0.8f;
  TKZAnimationLink magicSustainAnimation;
  TMultimediaR magicMultimedia;
  float targetPriorityAngleWeight = 0.5f;
  float targetPriorityDistanceWeight = 2.0f;

  TERef ownCharacter;   // TCharacterR, while resolved
  TERef ownAppearance;  // its "Vorthane" appearance
};

void RegisterPlayerSpellClasses();
