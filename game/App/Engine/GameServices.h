// Services of the game's settings and campaign data, the network layer and
// the facial-animation kit that the display calls. Each call notes itself in
// the call log; those whose subsystem is built hand over to it.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"

// The game-wide settings values the display reads.
struct TGameSettingsValues {
  int32_t soundConfig[3] = {0, 0, 0};
  float widgetTimes[4] = {0.2f, 0.2f, 0.5f, 0.5f};  // seconds
  float widgetValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Lists the "EXPANSION\" folders with their "packdata.ini" (ScanExpansions).
HRESULT ScanExpansionPacks();
const TGameSettingsValues& GetGameSettingsValues();
void ReleaseCampaignCache();
// The multiplayer map list of the live core.
void CreateMultiplayerMapList();
void ShutdownFaceAnimationKit();
// A map announced by the network layer (message 14) for the multiplayer list.
void AddMultiplayerMapEntry(const void* data, int32_t length);
// The expansion packs are processed once the system pack is active.
void RegisterExpansionPacks();
// Resets the multiplayer match settings.
void ResetMatchSettings();
// The achievement manager: its start hook (nothing on this platform) and the
// sign-in query (always complete here).
void AchievementStartHook();
bool IsAchievementSignInComplete();
// Reports an achievement to the manager: nothing on this platform.
void ReportAchievement(int32_t id);
void ShutdownNetworkLayer();
