// The small settings of the system pack that game code reads directly: the
// interface (health warning, input repeat, widget lighting sets, the loading
// window), the environment (fade times, water offsets), occlusion fading,
// the player's combat-assist hints, the minimap's fog clearing, formation
// morale and the end-game songs.
#pragma once
#include <cstdint>

#include "game/Entity/Values/OcclusionFading.h"
#include "game/Settings/System/ResourceSettings.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "ui/Widgets/LightingSet.h"

class TInterfaceRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TInterfaceRS, TResourceSettings, 0x4600c6)

 public:
  static constexpr int32_t kLightingSetCount = 12;

  TInterfaceRS();

  TintLightingSet lightingSets[kLightingSetCount];
  int32_t healthWarningThresholdStart = 50;
  int32_t healthWarningThresholdPeak = 25;
  float healthWarningPulseDelayStart = 2.0f;
  float healthWarningPulseDelayPeak = 0.5f;
  float inputRepeatDelay = 0.5f;
  float inputRepeatTick = 0.1f;
  int32_t healthPerBar = 100;
  TLoadingWindowSettings loadingWindow;
  float dungeonSelectedDelay = 1.0f;
  float possessedWarningRepeatDelay = 10.0f;
  float possessedWarningThreshold = 1000.0f;
};

class TEnvironmentRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TEnvironmentRS, TResourceSettings, 0x46009c)

 public:
  TEnvironmentRS();

  float collapsedObjectsFadeTime = 60.0f;
  float droppedItemsFadeTime = 4.0f;
  float thunderFadeOutTime = 5.0f;
  float deepWaterOffset = 2.0f;
  float shallowWaterOffset = 0.6f;

 protected:
  // The deep offset never below the shallow one: a deep offset set below it
  // becomes it, a shallow one set above it becomes it.
  void OnSettingSet(int32_t row) override;
};

class TOcclusionFadeRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TOcclusionFadeRS, TResourceSettings, 0x4600d6)

 public:
  TOcclusionFadeRS();

  float scanLineStep = 1.0f;  // metres, at least 0.1
  TOcclusionFadingGradientR defaultGradient;
};

// When to hint that minions fail to do damage.
class TPCARSMinionDamageFailed : public TSettingsGroup {
  VT_SETTINGS_CLASS(TPCARSMinionDamageFailed, TSettingsGroup, 0x4600dc)

 public:
  TPCARSMinionDamageFailed() { InitSettingsFields(this, kFields); }

  float alertedDuration = 1.0f;
  float hintThresholdDuration = 2.0f;
  float nextHintDelay = 2.0f;
};

class TPlayerCombatAssistRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TPlayerCombatAssistRS, TResourceSettings, 0x4600db)

 public:
  TPlayerCombatAssistRS();

  TPCARSMinionDamageFailed minionDamageFailed;
};

class TMinimapRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TMinimapRS, TResourceSettings, 0x4600ea)

 public:
  TMinimapRS();

  float vorthaneViewRadius = 0.0f;
  float minionViewRadius = 0.0f;
  bool scalingMarkers = false;
};

class TFormationRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TFormationRS, TResourceSettings, 0x46bc30)

 public:
  TFormationRS();

  float breakPointsOnPanic = 0.5f;
  float breakPointsOnKnockback = 0.2f;
  float breakPointsOnDeath = 1.0f;
  float lowMoraleBreakpointProportion = 0.7f;
  float highMoraleRecoveryProportion = 0.2f;
};

class TEndGameRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TEndGameRS, TResourceSettings, 0x46c024)

 public:
  TEndGameRS() { SetDisplayName("End Game"); }

  TEString victorySong;
  TEString defeatSong;
};

void RegisterInterfaceSettingsClasses();
