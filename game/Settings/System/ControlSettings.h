// The camera settings of the system pack ("Camera": clip planes, manual
// camera speeds, tilting limits, three camera shakes and the default camera
// profile) and the control settings ("Controls": timings, ranges and speeds
// of focusing, sending, sweeping, calling back, flags and strikes, the stick
// zones, and the groups for sweep boosting, the three formations, the PC
// keyboard and walk-plane steering).
#pragma once
#include <cstdint>

#include "game/Settings/Records/CameraProfiles.h"
#include "game/Settings/System/ResourceSettings.h"

class TCameraRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TCameraRS, TResourceSettings, 0x46001e)

 public:
  // The default profile's views start as the game's three views.
  TCameraRS();

  float farPlane = 0.0f;
  float nearPlane = 0.0f;
  float manualMoveSpeed = 0.0f;      // m/s
  float manualRotationSpeed = 0.0f;  // rad/s
  float tiltingBaseAngleMin = 0.0f;  // rad
  float tiltingBaseAngleMax = 0.0f;  // rad
  TCameraShakeLink shakeTumble;
  TCameraShakeLink shakeCollide;
  TCameraShakeLink shakeExplosion;
  TCameraProfile defaultProfile;
};

class TControlsSweepBoostRS : public TSettingsGroup {
  VT_SETTINGS_CLASS(TControlsSweepBoostRS, TSettingsGroup, 0x4600f5)

 public:
  TControlsSweepBoostRS() { InitSettingsFields(this, kFields); }

  float boostSweepSpeed = 0.0f;
  float boostDuration = 0.0f;
  float coolDownDelay = 0.0f;
  float maintainMaxAngleAdjust = 0.0f;
};

class TControlsSweepFormationRS : public TSettingsGroup {
  VT_SETTINGS_CLASS(TControlsSweepFormationRS, TSettingsGroup, 0x4600f6)

 public:
  TControlsSweepFormationRS() { InitSettingsFields(this, kFields); }

  float primarySpacingRadius = 0.0f;
  float secondarySpacingRadius = 0.0f;
  float boostGroupSpacing = 0.0f;
};

class TControlsFollowFormationRS : public TSettingsGroup {
  VT_SETTINGS_CLASS(TControlsFollowFormationRS, TSettingsGroup, 0x46010d)

 public:
  TControlsFollowFormationRS() { InitSettingsFields(this, kFields); }

  float mountedSpacingRadius = 0.0f;
  float nonMountedSpacingRadius = 0.0f;
  float moveSyncThreshold = 0.0f;
};

class TControlsGuardFormationRS : public TSettingsGroup {
  VT_SETTINGS_CLASS(TControlsGuardFormationRS, TSettingsGroup, 0x46010e)

 public:
  static constexpr uint32_t kPropertyTypeAlignMode = 0x460112;
  static constexpr uint32_t kPropertyTypeMixingMode = 0x460113;

  TControlsGuardFormationRS() { InitSettingsFields(this, kFields); }

  float mountedSpacingRadius = 0.0f;
  float nonMountedSpacingRadius = 0.0f;
  int32_t normalRingAlignMode = 0;
  int32_t outerRingAlignMode = 0;
  int32_t mixingMode = 0;
  float pathFinderUpdateDelay = 0.0f;
};

class TPCKeyBoardRS : public TSettingsGroup {
  VT_SETTINGS_CLASS(TPCKeyBoardRS, TSettingsGroup, 0x4600fc)

 public:
  TPCKeyBoardRS() { InitSettingsFields(this, kFields); }

  float selectionResetDelay = 0.0f;
};

// The transition, while steering over a walk plane, to the forward steering
// projection: minimum <= maximum, both 0-90 degrees.
class TControlWalkPlaneSteeringRS : public TSettingsGroup {
  VT_SETTINGS_CLASS(TControlWalkPlaneSteeringRS, TSettingsGroup, 0x460116)

 public:
  TControlWalkPlaneSteeringRS() { InitSettingsFields(this, kFields); }

  float transitionMinAngle = 0.0f;  // degrees
  float transitionMaxAngle = 0.0f;  // degrees

 protected:
  void OnSettingSet(int32_t row) override;
};

class TControlRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TControlRS, TResourceSettings, 0x460033)

 public:
  TControlRS();

  float strikeCorrectionTime = 0.0f;
  float autoSpawnRepeatTime = 0.0f;
  float focusRange = 0.0f;
  float focusAngle = 0.0f;  // degrees
  // Shown also as the "Mouse Focus ..." properties.
  float focusDistancePriority = 0.0f;
  float focusDistancePriorityMin = 0.0f;
  float focusAnglePriority = 0.0f;
  float defaultAutoFocusRange = 0.0f;
  float lifeForcePullRange = 0.0f;
  float stickDeadZone = 0.0f;
  float stickTurnZone = 0.0f;
  float stickWalkZone = 0.0f;
  float stickRunZone = 0.0f;
  float sweepRange = 0.0f;
  float sweepSpeed = 0.0f;     // saved under 50 and 55
  float sweepHoldTime = 0.0f;  // saved under 49 and 56
  float sendResolveRadius = 0.0f;
  float sendRange = 0.0f;
  float sendAngle = 0.0f;  // rad
  float sendMinionSpeed = 0.0f;
  float sendMountedMinionSpeed = 0.0f;
  float sendMinionFreqMin = 0.0f;
  float sendMinionFreqMax = 0.0f;
  float sendMinionReachFreqMaxTime = 0.0f;
  float callbackMinorDelay = 0.0f;
  float focusedControlPulseTime = 0.0f;
  float callBackAngle = 0.0f;  // rad
  float sendSweepInterval = 0.0f;
  float callbackMajorDelay = 0.0f;
  float flagSpawnDistance = 0.0f;
  float flagRemoveTime = 0.0f;
  float flagFadeTime = 0.0f;
  float flagSpeed = 0.0f;
  float flagGuardRange = 0.0f;
  float strikeQueueTime = 0.0f;
  float strikeSequenceTime = 0.0f;
  float targetCycleTime = 0.0f;
  TControlsSweepBoostRS sweepBoosting;
  TControlsSweepFormationRS sweepFormation;
  TControlsFollowFormationRS followFormation;
  TControlsGuardFormationRS guardFormation;
  TPCKeyBoardRS keyboard;
  bool relaxEnhancedSelection = false;
  float relaxEnhancedSelectionDuration = 0.0f;
  bool smartEnhancedSelection = false;
  TControlWalkPlaneSteeringRS walkPlaneSteering;
  float savedValue58 = 0.0f;   // saved without a property
  float savedValue127 = 0.0f;  // saved without a property
};

// Registers the camera and control settings, their groups and the camera
// records they hold.
void RegisterControlSettingsClasses();
