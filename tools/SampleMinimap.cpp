#include "tools/SampleMinimap.h"

#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/ResourcePacks.h"
#include "testsupport/SampleMinimap.h"

namespace sample {

void FillSampleMinimapSettings(TSystemResourcePack& pack) {
  TMinimapRS& minimap = pack.GetMinimapSettings();
  minimap.vorthaneViewRadius = kAvatarViewRadius;
  minimap.minionViewRadius = kMinionViewRadius;
}

}  // namespace sample
