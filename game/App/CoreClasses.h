// The classes the game core creates for the engine core (world, scene,
// client, script manager) and the game's subclasses of engine data classes
// that objects created by class id carry (simulation data, layers, the map
// header).
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "game/App/WindowManager.h"
#include "game/World/World.h"
#include "kz/World/KZWorld.h"

class TVideoPlayer;

class TSimulationData : public TKZSimulationData {
  TE_CLASS_INFO(TSimulationData, TKZSimulationData, 0x460027)
};

class TClientSimulationData : public TKZClientSimulationData {
  TE_CLASS_INFO(TClientSimulationData, TKZClientSimulationData, 0x460026)
};

class TLayer : public TKZLayer {
  TE_CLASS_INFO(TLayer, TKZLayer, 0x460009)
};

class TCoreScriptManager : public TKZWorldScriptManager {
  TE_CLASS_INFO(TCoreScriptManager, TKZWorldScriptManager, 0x46000d)
};

// The first archived object of a game map file: the engine's header and the
// game's fields 30-40, which the multiplayer map list reads.
class TMapHeader : public TKZMapHeader {
  TE_CLASS_INFO(TMapHeader, TKZMapHeader, 0x460011)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // Every field of the engine's header and of the game's; the count stays.
  void Assign(const TKZMapHeader& other);

  TEString text30;
  int32_t value31 = 0;  // read default -1
  bool flag32 = false;  // read default true
  bool flag33 = false;  // read default true
  int32_t value36 = 0;
  int32_t value37 = 0;
  int32_t value38 = -1;
  int32_t value39 = -1;
  TEString text40;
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

class TScene : public TKZScene {
  TE_CLASS_INFO(TScene, TKZScene, 0x460004)
};

class TClient : public TKZClient {
  TE_CLASS_INFO(TClient, TKZClient, 0x46000b)

 public:
  // The player's message box, subtitle and invert-Y switches.
  TMessageBox messageBox;
  // The display's video player (not owned).
  TVideoPlayer* videoPlayer = nullptr;
  bool subtitles = false;
  bool invertY = false;
};
