// Presentation settings of the system pack: the four graphics detail levels
// (TDetailLevelRS) with their level-of-detail cross-fade distances, the
// particle icons and pies (TIconRS) and the minimap scanner's colours
// (TScannerRS); the display's choice of a detail level from the options.
#pragma once
#include <cstdint>

#include "game/Settings/System/ResourceSettings.h"

class TKZPropertyList;

// The ranges of a level-of-detail cross-fade: high detail up to the high
// range, low detail beyond the low range, blended in between at the fade
// speed (units per second; -1 disables the fade).
class TLODCrossFaderDistancesR : public TSettingsGroup {
  VT_SETTINGS_CLASS(TLODCrossFaderDistancesR, TSettingsGroup, 0x46309d)

 public:
  TLODCrossFaderDistancesR() { InitSettingsFields(this, kFields); }
  void CopyValues(const TLODCrossFaderDistancesR& other);

  float highDetailRange = 18.0f;
  float lowDetailRange = 20.0f;
  float fadeSpeed = 1.0f;

 protected:
  // The two ranges stay ordered (the one set moves the other); a negative
  // fade speed becomes -1.
  void OnSettingSet(int32_t row) override;
};

class TDetailLevelRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TDetailLevelRS, TResourceSettings, 0x46001d)

 public:
  static constexpr int32_t kLow = 0;
  static constexpr int32_t kMedium = 1;
  static constexpr int32_t kHigh = 2;
  static constexpr int32_t kX360 = 3;
  static constexpr int32_t kCustom = 4;

  TDetailLevelRS();
  // Every value, the runtime fields included (not the display name).
  void CopyValues(const TDetailLevelRS& other);

  float soilCoverRange = 36.0f;
  float shadowFadeStart = 40.0f;
  float shadowFadeRange = 20.0f;
  bool shadowsEnabled = true;
  float furFadeOutRange = 40.0f;
  bool bloomFilter = true;
  bool soilCover = true;
  bool waterReflection = true;
  bool sunGlare = true;
  bool normalMapping = true;
  bool distortionEffect = true;
  float debrisDetail = 1.0f;
  int32_t antiAlias = 0;
  float maxParticleDetail = 1.0f;
  int32_t textureDetail = 2;
  float visibilityNear = 40.0f;
  float visibilityMid = 70.0f;
  float visibilityFar = 110.0f;
  float visibilityVeryFar = 250.0f;
  int32_t viewDistance = 2;
  float highDetailTerrainRange = 80.0f;
  TLODCrossFaderDistancesR crossFaderDistances;

  // Runtime fields, filled by the display in its own copy.
  bool edgeBlurring = false;
  bool depthOfField = false;
  bool motionBlur = false;
  int32_t shadowDetail = 0;
};

// The display's detail level: "GameDetailLevel" (default 2) picks 0 Low,
// 1 Medium, 3 X360 or 4 custom, any other value High, copied into `out` with
// the runtime fields of the option value; the custom level starts from High
// and takes the custom options. Answers the option value.
int32_t ChooseDetailLevel(TKZPropertyList* options, const TDetailLevelRS levels[4], TDetailLevelRS* out);

class TIconRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TIconRS, TResourceSettings, 0x460049)

 public:
  TIconRS();

  // The pie's alpha factor at the squared camera distance: below the square
  // of the near fade start it falls towards the near fade end, never below 0;
  // 1 otherwise.
  float GetPieNearFade(float distanceSquared) const;
  // "Attach Icon" for kind 0, "Push Icon" for kind 1, -1 otherwise.
  int32_t GetAlertIcon(int32_t kind) const;

  uint8_t talkIcon = 55;
  uint8_t arrowUp[2] = {84, 86};      // particle, glow
  uint8_t arrowDown[2] = {83, 85};
  uint8_t arrowCircle[2] = {82, 1};
  int32_t attachIcon = 83;
  int32_t pushIcon = 83;
  float taskCancelDistance = 40.0f;
  float iconBaseSize = 0.14f;
  float iconDistanceScale = 0.015f;
  float pieBaseSize = 0.25f;  // not archived
  float pieSwapInterval = 0.5f;
  float pieNearFadeStart = 5.0f;
  float pieNearFadeEnd = 3.0f;
  uint8_t pieBack = 80;
  uint8_t pieBackGlow = 1;
  uint8_t pieFocused = 83;
  uint8_t pieFocusedGlow = 85;
  uint8_t pieFocusOnlyBack = 72;
  uint8_t pieFocusOnlyBackGlow = 85;
  float pieBackGlowScale = 1.7f;
  float pieFocusedOffset = 0.75f;
  float pieFocusedGlowScale = 1.5f;
  uint32_t pieFocusedColour = 0x000000FF;
};

// The minimap scanner's colours (engine colours, alpha in the high byte).
class TScannerRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TScannerRS, TResourceSettings, 0x460036)

 public:
  TScannerRS();

  uint32_t waterColour = 0xFFFACE87;
  uint32_t walkplaneColour = 0xFFB0C0CD;
  uint32_t inaccessibleTerrainColour = 0xFF000000;
  uint32_t inaccessibleWaterColour = 0xFF8B4E10;
};

void RegisterDetailSettingsClasses();
