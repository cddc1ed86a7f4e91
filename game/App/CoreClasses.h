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
#include "game/App/ClientScene.h"
#include "game/App/GameWindows.h"
#include "game/App/WindowManager.h"
#include "game/Settings/CampaignData.h"
#include "game/Settings/Map.h"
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


class TClient : public TKZClient {
  TE_CLASS_INFO(TClient, TKZClient, 0x46000b)

 public:
  // Game flags.
  static constexpr int32_t kGameInfoAllowed = 0x1;
  static constexpr int32_t kInputBlocked = 0x2;
  // Ready for play (flag 2) once the core reports the players ready.
  void HandleCoreMessage(TKZCoreMessage* message) override;
  // The base update, then the screen fade runs on by the frame's duration.
  void Update(const TKZClientFrameRecord& record) override;
  // The frame's frustum step after the control's update: the active
  // control's continuous commands (the frustum itself is the game client's).
  void UpdateDisplay() override;
  // The game's save-game manager (TSaveGameManager).
  HRESULT CreateSaveGameManager(TERef& out) override;
  TSaveGameManager* GetSaveGames() const;
  // Shows the text key's translation on the message line for some seconds.
  void ShowTimedMessage(const char* key, float seconds);
  bool IsViewReady() const { return IsActive(); }
  bool IsReady() const { return (GetFlags() & kFlagInPlay) != 0; }
  // Swaps the play-event queue out for an empty one.
  std::vector<int32_t> TakePlayEvents() {
    std::vector<int32_t> events;
    events.swap(playEvents);
    return events;
  }
  void StartScreenFade(float seconds) { screenFadeRemaining = seconds; }
  // A new game or match begins for the player of that index: the play events,
  // the menus' and the waiting view's marks and the chat go.
  void ResetForGame(int32_t index) {
    playerIndex = index;
    playEvents.clear();
    menuMode = false;
    waitingView = false;
    messagePanelShown = false;
    chatLines.clear();
  }
  bool IsScreenFadeFinished() const { return screenFadeRemaining <= 0.0f; }

  int32_t gameFlags = kGameInfoAllowed;
  int32_t playerIndex = 0;
  int32_t gameMode = 0;
  std::vector<int32_t> playEvents;
  // --- What the input controls read and steer --------------------------------------
  // The active control as the game's input control, or null.
  TInputControl* GetInputControl() const;
  // Shows or hides the chat input (Enter).
  void ToggleChatInput() {
    chatShown = !chatShown;
    ++chatToggles;
  }
  TERef playerImage;                        // the local player's TPlayerI, or none
  TCameraManager* cameraManager = nullptr;  // the client's cameras; not owned
  TERef controlledCharacter;                // the character the player controls, when known
  int32_t locationKind = 0;                 // the kind of the current location
  TLocationData currentLocation;            // where the player is (index -1, no name)
  TMinionWindow minionWindow;               // the HUD's minion windows
  TConsoleActionsWindow consoleActions;
  int32_t chatToggles = 0;
  // A cut-scene takes the input: the cut-scene control becomes active with
  // the active control's input state, until ApplyRequestedControl.
  void BeginCutSceneInput();
  TERef cutSceneControl;  // the TCutSceneInputControl the display gave
  // Switches to the kept (cut-scene) control.
  int32_t keptControlSwitches = 0;
  bool hudShown = false;
  bool chatShown = false;
  bool menuMode = false;
  bool waitingView = false;
  bool messagePanelShown = false;
  float screenFadeRemaining = 0.0f;
  int64_t idleTimeStamp = 0;
  std::vector<std::string> chatLines;
  // The save slot the player plays from (-1 none) and the save-game state
  // (0 index not read, 3 busy, 2 ready).
  int32_t currentSaveSlot = -1;
  int32_t saveState = 2;
  // The player's message box, subtitle and invert-Y switches.
  TMessageBox messageBox;
  // The display's video player (not owned).
  TVideoPlayer* videoPlayer = nullptr;
  bool subtitles = false;
  bool invertY = false;

  // --- What the client scene drives --------------------------------------------------
  // Asks the display's pause callback (set by the display) to pause.
  void RequestPause(int32_t value) {
    if (pauseCallback) pauseCallback(pauseOwner, value);
  }
  void (*pauseCallback)(TRenderDisplay* owner, int32_t value) = nullptr;
  TRenderDisplay* pauseOwner = nullptr;
  // The HUD: timed subtitles, the speech line shown, the banner text and how
  // often its main window was refreshed.
  bool timedSubtitles = true;
  bool speechLineShown = false;
  int32_t speechLinesEnded = 0;
  int64_t subtitleTime = 0;  // microseconds
  TEString bannerText;
  int32_t mainWindowRefreshes = 0;
  int32_t multiplayerMatchMode = 0;
  // The message line: a text shown for some seconds.
  TEString messageLine;
  TEString messageKey;
  float messageLineSeconds = 0.0f;
  // The camera's split factor and the cut-scene binding.
  float cameraFactor = 1.0f;
  bool cameraOnCutScene = false;
  TCutSceneCameraValues camera;
};
