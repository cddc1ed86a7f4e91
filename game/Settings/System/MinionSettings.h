// The minion settings of the system pack ("Minion"): respawn range and carry
// speed, nine morale levels and the morale rules, the target priority sets,
// the search distance and radii, the colours a map allows by default,
// drowning, champions, attack-task spawn radii per colour, ten stealth
// levels, physics properties, the magnet radius, the surround circles, the
// green minions' specials and the effects a dying blue minion puts on its
// killer.
#pragma once
#include <cstdint>

#include "game/Entity/Values/Damage.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "game/Settings/System/ResourceSettings.h"
#include "game/Settings/Records/TargetPriorities.h"

// One morale level.
class TMinionMoraleLink : public TSettingsGroup {
  VT_SETTINGS_CLASS(TMinionMoraleLink, TSettingsGroup, 0x46001a)

 public:
  TMinionMoraleLink() { InitSettingsFields(this, kFields); }

  int32_t requiredPoints = 0;
  uint8_t moveSpeedBonus = 0;    // percent, 0-100
  uint8_t attackSpeedBonus = 0;  // percent, 0-100
  int32_t damageBonus = 0;
};

class TMinionDrownRS : public TSettingsGroup {
  VT_SETTINGS_CLASS(TMinionDrownRS, TSettingsGroup, 0x46009d)

 public:
  TMinionDrownRS() { InitSettingsFields(this, kFields); }

  float damageFraction = 0.0f;  // of the maximum hit points per interval
  float damageInterval = 0.0f;
  float moveSpeed = 0.0f;
  float holdTime = 0.0f;
};

class TChampionRS : public TSettingsGroup {
  VT_SETTINGS_CLASS(TChampionRS, TSettingsGroup, 0x4600fe)

 public:
  TChampionRS() { InitSettingsFields(this, kFields); }

  int32_t levelMinions[3] = {};           // minions needed for levels 1-3
  TDamageResists brownResistMods[3];      // a brown champion's at levels 1-3
};

// One stealth level; its two delays keep minimum <= maximum.
class TMinionStealthRS : public TSettingsGroup {
  VT_SETTINGS_CLASS(TMinionStealthRS, TSettingsGroup, 0x4600b1)

 public:
  TMinionStealthRS() { InitSettingsFields(this, kFields); }

  float friendlyAlpha = 0.0f;
  float neutralAlpha = 0.0f;
  float hostileAlpha = 0.0f;
  float minDelay = 0.0f;
  float maxDelay = 0.0f;

 protected:
  void OnSettingSet(int32_t row) override;
};

class TGreenMinionSpecialsRS : public TSettingsGroup {
  VT_SETTINGS_CLASS(TGreenMinionSpecialsRS, TSettingsGroup, 0x46010b)

 public:
  TGreenMinionSpecialsRS() { InitSettingsFields(this, kFields); }

  float omniscientSphereReduction = 0.0f;
};

class TMinionRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TMinionRS, TResourceSettings, 0x46001b)

 public:
  static constexpr int32_t kMoraleLevels = 9;
  static constexpr int32_t kStealthLevels = 10;
  static constexpr uint32_t kPropertyTypeEffectList = 0x46b00b;

  TMinionRS();

  // The stealth group of a minion level: levels 1-10 have one, others none.
  const TMinionStealthRS* GetStealthGroup(int32_t level) const {
    return level >= 1 && level <= kStealthLevels ? &stealthLevels[level - 1] : nullptr;
  }
  // Morale level 1-9, or null.
  const TMinionMoraleLink* GetMoraleLevel(int32_t level) const {
    return level >= 1 && level <= kMoraleLevels ? &moraleLevels[level - 1] : nullptr;
  }

  int32_t respawnRange = 0;
  float carrySpeed = 0.0f;
  TMinionMoraleLink moraleLevels[kMoraleLevels];
  int32_t maxMoralePoints = 0;
  float sustainMoraleTime = 0.0f;
  int32_t moraleReductionAtMinionDeath = 0;
  int32_t moraleReductionAtAvatarDown = 0;
  float moraleMultiplierAtDismemberment = 0.0f;
  float moraleMultiplierAtCollapse = 0.0f;
  int32_t moraleIncreaseAtBeverage = 0;
  TTargetPrioritySetList targetPriorities;
  float searchDistance = 0.0f;
  float savedValue55 = 0.0f;
  float savedValue56 = 0.0f;
  float searchRadiusMin = 0.0f;
  float searchRadiusMax = 0.0f;
  bool redAllowed = false;
  bool blueAllowed = false;
  bool greenAllowed = false;
  TMinionDrownRS drown;
  float attackTaskSpawnRadius[4] = {};  // brown, red, green, blue
  TMinionStealthRS stealthLevels[kStealthLevels];
  float followFailGuardTime = 0.0f;
  TMinionPhysicsR physics;
  float magnetRadius = 0.0f;
  TChampionRS champion;
  float surroundSlotSpacing = 0.0f;
  float surroundQueueSlotSpacing = 0.0f;
  TGreenMinionSpecialsRS greenSpecials;
  TCEffectRList blueKillerEffects;
  bool bluesBlinkInMixedSweepGroup = false;
};

// Registers the minion settings and their groups.
void RegisterMinionSettingsClasses();
