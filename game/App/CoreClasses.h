// The classes the game core creates for the engine core (world, scene,
// client, script manager) and the game's subclasses of engine data classes
// that objects created by class id carry (simulation data, layers, the map
// header).
#pragma once
#include "game/App/WindowManager.h"
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"

class TVideoPlayer;

class TCutScenePreviewTCD;
class TPlayerTower;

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

// One record of the world's player table: a player id, the lock that keeps the
// simulation from changing the record while the main thread reads it, and the
// player's simulation data. Never archived: it keeps TEObject's class answers.
class TPlayerTableEntry : public TEObject {
 public:
  int32_t playerId = -1;
  TEShareReadLock lock;
  TERef simulationData;
};

// The game's world: the engine world plus the player table, the quest-marker
// list and the previewed cut-scene.
class TWorld : public TKZWorld {
  TE_CLASS_INFO(TWorld, TKZWorld, 0x460002)

 public:
  // Flag of the engine world that marks the player table ready.
  static constexpr uint32_t kFlagPlayersReady = 0x4;

  TWorld();
  ~TWorld() override;

  // The last record with the player id, or null.
  TPlayerTableEntry* FindEntryByOwnerId(int32_t playerId) const;
  // The first player's tower; null before players exist.
  TPlayerTower* GetFirstPlayerTower() const { return firstPlayerTower_; }
  void SetFirstPlayerTower(TPlayerTower* tower) { firstPlayerTower_ = tower; }

  // Keeps the entity that the alias names as the previewed cut-scene, with
  // the command's start index and value; nothing while a preview is held or
  // when the alias names no entity.
  void StartCutScenePreview(const TCutScenePreviewTCD& command);
  // Forgets the previewed cut-scene; false when none was held.
  bool StopCutScenePreview();
  TKZEntity* GetPreviewedCutScene() const;
  int32_t GetPreviewStartIndex() const { return previewStartIndex_; }
  int32_t GetPreviewValue() const { return previewValue_; }

  TEObjectList playerTable;    // TPlayerTableEntry only
  TEObjectList questMarkers;   // the markers of the quest the player follows
  bool collectingQuestMarkers = false;

 private:
  TPlayerTower* firstPlayerTower_ = nullptr;  // not owned
  TERef previewedCutScene_;
  int32_t previewStartIndex_ = -1;
  int32_t previewValue_ = -1;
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
