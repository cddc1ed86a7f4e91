/*
 * Answers the display's service calls, some by a log entry or a fixed result alone, others by
 * handing over. The expansion scan and the expansion processing share the list from
 * GetExpansionList.
 */
#include "game/App/Engine/GameServices.h"

#include "game/Settings/Multiplayer/Expansions.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "kz/Core/KZCore.h"
#include "platform/CallLog.h"

HRESULT ScanExpansionPacks() {
  plat::CallLogAdd("ScanExpansionPacks");
  return ScanExpansions(GetExpansionList());
}

// One constant object, built on the first call, so the reference stays valid and shows the
// header's defaults.
const TGameSettingsValues& GetGameSettingsValues() {
  static const TGameSettingsValues values;
  return values;
}

void ReleaseCampaignCache() { plat::CallLogAdd("ReleaseCampaignCache"); }
// The call with a core picks another overload, so this does not recurse.
void CreateMultiplayerMapList() {
  plat::CallLogAdd("CreateMultiplayerMapList");
  CreateMultiplayerMapList(GetCore());
}
void AddMultiplayerMapEntry(const void*, int32_t) { plat::CallLogAdd("AddMultiplayerMapEntry"); }
void RegisterExpansionPacks() {
  plat::CallLogAdd("RegisterExpansionPacks");
  ProcessExpansions(GetExpansionList());
}
void ResetMatchSettings() {
  plat::CallLogAdd("ResetMatchSettings");
  ResetMatchRecord(&GetMatchRecord());
}
void AchievementStartHook() {}
void ReportAchievement(int32_t) {}
bool IsAchievementSignInComplete() { return true; }
void ShutdownFaceAnimationKit() { plat::CallLogAdd("ShutdownFaceAnimationKit"); }
void ShutdownNetworkLayer() { plat::CallLogAdd("ShutdownNetworkLayer"); }
