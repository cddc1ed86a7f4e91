// The classes the game core creates for the engine core (world, scene,
// client, script manager) and the game's subclasses of engine data classes
// that objects created by class id carry (simulation data, layers, the map
// header).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Object/EObjectList.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "game/App/Client/Client.h"
#include "game/App/Client/ClientScene.h"
#include "game/Menus/Play/GameWindows.h"
#include "game/Menus/Core/WindowManager.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Maps/Map.h"
#include "game/World/World.h"
#include "kz/World/KZWorld.h"

class TCameraManager;
class TInputControl;
class TRenderDisplay;
class TSaveGameManager;
class TVideoPlayer;

class TSimulationData : public TKZSimulationData {
  TE_CLASS_INFO(TSimulationData, TKZSimulationData, 0x460027)
};

class TClientSimulationData : public TKZClientSimulationData {
  TE_CLASS_INFO(TClientSimulationData, TKZClientSimulationData, 0x460026)
};

class TCoreScriptManager : public TKZWorldScriptManager {
  TE_CLASS_INFO(TCoreScriptManager, TKZWorldScriptManager, 0x46000d)
};

// A walk plane record of a level block: 20 its node address (written with
// the byte-swap layout "3i"), 21 a 128-byte block written raw (zero when
// new).
class TBlockWalkPlane : public TEObject {
  TE_CLASS_INFO(TBlockWalkPlane, TEObject, 0x461036)

 public:
  static constexpr int32_t kBlockSize = 128;

  void SerializeFields(TEStorageStream* stream) override;

  TKZNode node;
  uint8_t block[kBlockSize] = {};
};


