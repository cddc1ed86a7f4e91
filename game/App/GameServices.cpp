#include "game/App/GameServices.h"

#include "platform/CallLog.h"

HRESULT ScanExpansionPacks() {
  plat::CallLogAdd("ScanExpansionPacks");
  return 0;
}

const TGameSettingsValues& GetGameSettingsValues() {
  static const TGameSettingsValues values;
  return values;
}

void ReleaseCampaignCache() { plat::CallLogAdd("ReleaseCampaignCache"); }
void CreateMultiplayerMapList() { plat::CallLogAdd("CreateMultiplayerMapList"); }
void ShutdownFaceAnimationKit() { plat::CallLogAdd("ShutdownFaceAnimationKit"); }
void ShutdownNetworkLayer() { plat::CallLogAdd("ShutdownNetworkLayer"); }
