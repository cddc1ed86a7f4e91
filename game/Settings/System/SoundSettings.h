// The game's global sound tuning (TSoundFXRS, "SoundFX"): sound channels, how
// speech ducks other sound, speech volumes and distances, map-transition
// fades, and one sound-effect link for every piece of feedback game code
// plays directly.
#pragma once
#include <cstdint>

#include "game/Settings/System/ResourceSettings.h"
#include "kz/Effects/KZEffectLinks.h"

class TSoundFXRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TSoundFXRS, TResourceSettings, 0x460092)

 public:
  static constexpr int32_t kLinkCount = 75;
  // Positions in `links` (editor order; the link stored under id 78, which
  // has no property, follows "Stop Minion Sweep SFX").
  enum Link : int32_t {
    kSendMinion = 0,
    kCallBackMinion = 1,
    kCallBackMinionWoosh = 2,
    kTargetLock = 3,
    kTargetSwitch = 4,
    kSelectMinionButton = 17,
    kMinionButtonBrown = 18,  // then red, green, blue
    kStartMinionSweep = 42,
    kStopMinionSweep = 44,
    kOutOfMana = 49,
    kOutOfMinions = 50,
    kButtonPress = 51,
    kHealthWarning = 60,
    kMinionFailedDamageBrown = 63,  // then red, green, blue
    kMountedMinionButtonBrown = 67,
    kNonMountedMinionButtonBrown = 71,
  };

  // Every link notifies the settings object; the scalars take their
  // defaults, but the sound channels stay 0 until read.
  TSoundFXRS();

  // Resolves every link's sound settings against the manager.
  int32_t ResolveLinks(TResourceManager* manager) override;
  // Releases every link's sound settings.
  int32_t ReleaseLinks() override;

  // Between 0 and 1.
  void SetSpeechVolumeModifier(float value);
  // The link stored under the archive id, or null.
  TKZSFXLink* FindLinkById(int32_t id);

  int32_t soundChannels = 0;
  float speechVolumeModifier = 1.0f;
  float minimumSpeechDistance = 10.0f;
  float mapTransitionFadeTime = 1.0f;
  float speechModifierFadeTime = 0.5f;
  bool speech3DEnabled = true;
  float speechVolume2D = 0.6f;
  float speechVolume3D = 1.0f;
  float volumeMinDistance = 1.0f;
  float volumeMaxDistance = 1.0f;
  bool loopMinionSweep = false;
  TKZSFXLink links[kLinkCount];
};

void RegisterSoundSettingsClasses();
