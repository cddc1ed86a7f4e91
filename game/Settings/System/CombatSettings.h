// The system pack's settings that tune fights, behaviours, the task icons
// and the tower dungeon: combat (damage noise, regeneration, hard-mode
// multipliers, stumble defaults, the source infos that name death types and
// the firing deviation of clipped projectiles), behaviour (the behaviours'
// target priority sets, block avoidance, the announce range, a status
// delay), the task icons' pie colours, and the dungeon enemy types the
// gameplay settings list.
#pragma once
#include <cstdint>

#include "base/Object/ESettings.h"
#include "base/Text/ELocalizedString.h"
#include "game/Settings/System/ResourceSettings.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "kz/World/KZResourceScript.h"

class TKZResourceManager;

// The firing deviation of projectiles whose distance is clipped in the XZ
// plane: 40 the angle in degrees, 41 the same in radians, 42 the distance
// deviation per metre of shot distance.
class TCombatRSFloorProjectionBallistics : public TSettingsGroup {
  VT_SETTINGS_CLASS(TCombatRSFloorProjectionBallistics, TSettingsGroup, 0x460146)

 public:
  static constexpr float kRadiansPerDegree = 0.017453292f;

  TCombatRSFloorProjectionBallistics() { InitSettingsFields(this, kFields); }

  // Clamps to 0..180 and stores the degrees and the radians.
  void SetMaxDeviationAngle(float degrees);

  float maxDeviationAngle = 20.0f;         // degrees
  float maxDeviationRadians = 0.34906584f;
  float maxDeviationDistance = 0.05f;      // m per m

 protected:
  void OnSettingSet(int32_t row) override;
};

class TCombatRS : public TResourceSettings {
  TE_CLASS_INFO(TCombatRS, TResourceSettings, 0x46007e)

 public:
  static const TSettingsField kFieldRows[];
  static const TSettingsTable kFields;

  TCombatRS();

  // In id order: 41, 51, 60-72.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Translates the source infos in list order, then finds the unknown,
  // drowned and sacrificed source infos in the own list by id.
  int32_t ResolveLinks(TResourceManager* manager) override;
  // Forgets the three source infos.
  int32_t ReleaseLinks() override;

  TSourceInfoList sourceInfos;
  TSourceInfoLink unknownSourceInfo;
  TSourceInfoLink drownedSourceInfo;
  TSourceInfoLink sacrificedSourceInfo;
  float damageNoise = 10.0f;  // %
  float healthRegenDelay = 3.0f;
  float hardModeDamageTaken = 1.75f;
  float hardModeDamageDealt = 0.25f;
  TCombatRSFloorProjectionBallistics ballistics;
  float gateRegenDelay = 5.0f;
  float gateHealthRegenRate = 50.0f;
  float gateManaRegenRate = 50.0f;
  float hitHardThreshold = 0.25f;
  float hitHardRepeatDelay = 4.0f;
  float hitHardRepeatDelayDelta = 1.0f;
};

// The announce behaviour's range: 20 "ActiveRange (m)".
class TAnnounceBProperties : public TSettingsGroup {
  VT_SETTINGS_CLASS(TAnnounceBProperties, TSettingsGroup, 0x46006e)

 public:
  TAnnounceBProperties() { InitSettingsFields(this, kFields); }

  float activeRange = 25.0f;
};

class TBehaviorRS : public TResourceSettings {
  TE_CLASS_INFO(TBehaviorRS, TResourceSettings, 0x46006d)

 public:
  static const TSettingsField kFieldRows[];
  static const TSettingsTable kFields;

  TBehaviorRS();

  // 40, 43, 45, 46.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TTargetPrioritySetList targetPriorities;
  float npcAvoidBlockDistance = 2.0f;
  TAnnounceBProperties announce;
  float enemyBurnedStatusDelay = 5.0f;
};

class TTaskColorsRS : public TResourceSettings {
  TE_CLASS_INFO(TTaskColorsRS, TResourceSettings, 0x46007a)

 public:
  static const TSettingsField kFieldRows[];
  static const TSettingsTable kFields;
  static constexpr int32_t kColourCount = 22;
  // Colour slots (archive id - 40).
  enum Slot : int32_t {
    kTrigger = 0,
    kAttack,
    kFriendly,
    kRetrieve,
    kAbsorb,
    kTransform,
    kTeleportToTower,
    kGuard,
    kPushLacking,
    kPush,
    kExplosiveIdle,
    kExplosiveBurning,
    kTurnWheelLacking,
    kTurnWheel,
    kRally,
    kTalk,
    kHealingStone,
    kResurrect,
    kSacrifice,
    kCircle,
    kNeutral,
    kUnnamed,  // 61: stored, no property
  };

  TTaskColorsRS();

  // Ids 40 to 61 in order.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint32_t colours[kColourCount] = {};
};

// One enemy type the player may choose in the tower dungeon.
class TDungeonEnemySettings : public TESettings {
  TE_CLASS_INFO(TDungeonEnemySettings, TESettings, 0x4600a7)

 public:
  // 1 id, 2 name, 22, 25, 26, 27, 28, 29.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Translates the screen name (through the process-wide dictionaries when
  // it has none of its own). The context is passed through by the list.
  virtual void Localize(TEObject* context);

  TELocalizedString screenName;
  uint8_t enabledAtStartup = 0;
  uint8_t hideWhenDefeated = 0;
  TEString entryPointAlias;
  TKZScriptData onSelected;
  TKZScriptData onSelectedDelay;
};

// The gameplay settings' "Dungeon Enemy Types".
class TDungeonEnemySettingsList : public TESettingsList {
  TE_CLASS_INFO(TDungeonEnemySettingsList, TESettingsList, 0x4600a8)

 public:
  const char* GetNamePrefix() const override { return "Dungeon Enemy"; }
  uint32_t GetItemClassId() const override { return TDungeonEnemySettings::kClassId; }
  // Localize of every record, in list order.
  virtual void Localize(TEObject* context);
  // What the gameplay settings call when they are resolved: Localize.
  void ResolveAll(TKZResourceManager* manager);
  // Detaches every record, first to last.
  void ReleaseAll();
};

// The dungeon enemy types and their list are registered with the game's own
// classes.
void RegisterCombatSettingsClasses();
