/*
 * Most of these services only add their own name to the platform's call log, so the calls made can
 * be read back from there.
 */
#include "game/App/GameServices.h"

#include "platform/CallLog.h"

HRESULT ScanExpansionPacks() {
  plat::CallLogAdd("ScanExpansionPacks");
  return 0;
}

// The values are built on the first call and last until the program ends, so the reference stays
// valid.
const TGameSettingsValues& GetGameSettingsValues() {
  static const TGameSettingsValues values;
  return values;
}

void ReleaseCampaignCache() { plat::CallLogAdd("ReleaseCampaignCache"); }
void CreateMultiplayerMapList() { plat::CallLogAdd("CreateMultiplayerMapList"); }
void AddMultiplayerMapEntry(const void*, int32_t) { plat::CallLogAdd("AddMultiplayerMapEntry"); }
void RegisterExpansionPacks() { plat::CallLogAdd("RegisterExpansionPacks"); }
void ResetMatchSettings() { plat::CallLogAdd("ResetMatchSettings"); }
void AchievementStartHook() {}
bool IsAchievementSignInComplete() { return true; }
void ShutdownFaceAnimationKit() { plat::CallLogAdd("ShutdownFaceAnimationKit"); }
void ShutdownNetworkLayer() { plat::CallLogAdd("ShutdownNetworkLayer"); }
