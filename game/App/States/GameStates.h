// The game screen state "Game" and its game-state machine: the title menu,
// map loading, play and the multiplayer menus run as game states inside it,
// and it is the switchboard for everything that leaves one map and enters
// another (new game, load, next location, a map named by its file, the
// multiplayer and split-screen starts, leaving the game). All on the main
// thread; only CaptureGameProgress takes the core's lock.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "game/Menus/FrontEnd/TitleWindows.h"
#include <vector>

#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "game/Menus/FrontEnd/CreditsWindows.h"
#include "game/Menus/Play/GameWindows.h"
#include "game/Menus/Core/WindowClasses.h"
#include "game/App/States/OptionsDisplay.h"
#include "game/App/States/SystemState.h"
#include "game/Settings/Campaign/CampaignData.h"

class TClient;
class TGame;
class TGameSS;
class TLoadGS;
class TPlayGS;
class TKZSaveGameIndex;

// Elapsed microseconds split into a state's two update words and back.
inline uint32_t ElapsedLow(int64_t elapsed) { return static_cast<uint32_t>(static_cast<uint64_t>(elapsed)); }
inline uint32_t ElapsedHigh(int64_t elapsed) { return static_cast<uint32_t>(static_cast<uint64_t>(elapsed) >> 32); }
inline int64_t ElapsedOf(uint32_t low, uint32_t high) {
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// What the load state carries out, filled by the game screen state.
struct TLoadRequest {
  int32_t titleMap = 0;
  TEString mapPath;
  uint8_t newGame = 0;
  uint8_t startFlag = 0;
  uint8_t chooseSaveFirst = 0;
  int32_t contentPack = 0;
  uint8_t multiplayer = 0;
  uint8_t splitScreen = 0;
  int32_t matchMode = 0;
  float timeLimit = 0.0f;
  int32_t multiplayerValue = 0;
};

// The match choices the multiplayer menus make (kept while the program runs).
struct TMultiplayerMenuSettings {
  uint8_t ranked = 0;
  int32_t chosenMap = -1;  // index in the multiplayer map list
  uint8_t splitScreenStarted = 0;
  int32_t secondDevice = -1;  // the second player's pad, -1 none
  // The match being created or searched for.
  int32_t scoreLimit = 0;
  int32_t timeLimit = 0;  // minutes
  int32_t mapId = 0;
  int32_t publicSlots = 0;
  int32_t privateSlots = 0;
};

// The shared windows of the multiplayer menus, one each per game screen.
enum : int32_t {
  kMenuWindowStatus = 0,
  kMenuWindowHub = 1,
  kMenuWindowMatch = 2,
  kMenuWindowMapChoice = 3,
  kMenuWindowCreateMatch = 4,
  kMenuWindowLobby = 5,
  kMenuWindowFriends = 6,
  kMenuWindowInvites = 7,
  kMenuWindowSlots = 8,
};

// The game-state and play-state machines: change policy 2, a ring of 20
// messages over 13,840 bytes, each under 2,768 bytes.
constexpr int32_t kGameRingEntries = 20;
constexpr int32_t kGameRingBytes = 13840;
constexpr int32_t kGameRingLimit = 2768;

class TGameStateMachine : public TKZStateMachine {
 public:
  explicit TGameStateMachine(TGameSS* owner) : owner_(owner) {}
  TGameSS* GetGameScreen() const { return owner_; }

 private:
  TGameSS* owner_;
};

class TGameState : public TKZBaseState {
 public:
  explicit TGameState(const char* name) : TKZBaseState(name), name_(name) {}
  ~TGameState() override;

  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void Update(uint32_t word0, uint32_t word1) final { OnUpdate(ElapsedOf(word0, word1)); }
  void Exit(uint32_t nextId) override;

  virtual void OnUpdate(int64_t) {}
  virtual void OnCoreMessage(TKZCoreMessage*) {}
  virtual bool IsAtMainMenu() { return false; }
  virtual void OnStatusEvent(int32_t, int32_t) {}
  virtual void OnKeyEvent(const TInputEvent&, TEObject*) {}
  virtual void OnPadEvent(const TInputEvent&, TEObject*) {}
  virtual void OnPadButtonEvent(const TInputEvent&, TEObject*) {}
  virtual void OnSecondPadEvent(const TInputEvent&, TEObject*) {}
  virtual void OnInputAction(const TInputEvent&) {}
  virtual void OnPointerEvent(const TInputEvent&, TEObject*) {}
  virtual bool CanLeaveGame() { return true; }
  // Asks the game screen state to finish the game.
  virtual void RequestLeave();

  const char* GetName() const { return name_; }
  TGameSS* GetGameScreen() const;
  TClient* GetClient() const { return client_; }
  TRenderDisplay* GetDisplay() const { return display_; }
  bool IsListening() const { return listening_ != 0; }
  TAutoSaveSaveGameWindow& GetAutoSaveWindow() { return *autoSave_; }

 protected:
  const char* name_;
  TKZCore* core_ = nullptr;
  TClient* client_ = nullptr;
  TRenderDisplay* display_ = nullptr;
  uint8_t listening_ = 0;
  TWindowPtr<TAutoSaveSaveGameWindow> autoSave_;

 private:
  static void CoreMessageThunk(TKZCoreMessage* message, void* state);
};

// A menu state of the multiplayer menus, as far as the game flow uses them:
// entered by name; "Login" goes on to its next state (or back) and
// "ShowMessageAndGoBackState" shows its text and returns.
class TMenuGS : public TGameState {
 public:
  explicit TMenuGS(const char* name) : TGameState(name) {}
  void Enter(uint32_t previousId) override;

  // "Login": where to go after the login and where to fall back to.
  void SetLoginTargets(const char* next, const char* back, bool flag) {
    next_ = next ? next : "";
    back_ = back ? back : "";
    flag_ = flag;
  }
  // "ShowMessageAndGoBackState".
  void SetMessage(const char* key, uint32_t returnId) {
    text_ = key ? key : "";
    returnId_ = returnId;
  }
  // "MultiplayerMenu": set by the title before the menus are entered.
  void SetEntryFlag(bool flag) { flag_ = flag; }
  bool GetFlag() const { return flag_; }
  const std::string& GetNext() const { return next_; }
  const std::string& GetBack() const { return back_; }
  const std::string& GetText() const { return text_; }
  uint32_t GetReturnId() const { return returnId_; }
  int32_t GetEnterCount() const { return enterCount_; }

 private:
  std::string next_, back_, text_;
  uint32_t returnId_ = 0;
  bool flag_ = false;
  int32_t enterCount_ = 0;
};

class TTitleGS : public TGameState, public ITitleWindowOwner {
 public:
  TTitleGS() : TGameState("Title") {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  bool IsAtMainMenu() override { return phase_ == 2; }
  void OnStatusEvent(int32_t kind, int32_t value) override;
  void OnKeyEvent(const TInputEvent& event, TEObject*) override;
  void OnPadEvent(const TInputEvent& event, TEObject*) override;
  void OnPadButtonEvent(const TInputEvent& event, TEObject*) override;

  // The title window's menu commands.
  void Continue() override;
  void LoadGame() override;
  void NewGame(int32_t difficulty, bool chooseSlot) override;
  void OpenMultiplayer() override;
  void OpenOptions() override;
  // The extras: the credits.
  void OpenExtras() override;
  void Exit() override;
  void ConfirmExitWindows() override;
  void StartSplitScreen() override;
  bool IsMouseExclusive() override;
  bool HasExpansionContent() override;
  void ShowMainMenu(const TKZSaveGameIndex* summary);
  // Records the button under its latch; with both shoulders held, the first
  // held of A, B, X, Y, left, right, up, down names the preview script.
  void PlayPreviewScript(bool pressed, int32_t code);

  int32_t GetPhase() const { return phase_; }
  void SetPhase(int32_t phase) { phase_ = phase; }
  float GetLastPlayedPosition() const { return lastPlayed_; }
  int32_t GetChosenDifficulty() const { return difficulty_; }
  TTitleWindow& GetWindow() { return *window_; }
  TCreditsWindow& GetCreditsWindow() { return *credits_; }
  TLoadGameSaveWindow& GetLoadWindow() { return *load_; }
  TNewGameSaveWindow& GetNewGameWindow() { return *newGame_; }
  TOptionsWindowSet& GetOptions() { return options_; }

 private:
  // The options menu closed: the title menu again.
  static void OnOptionsDone(void* title);
  void StartFadeOut();
  void ReturnFromCredits();
  void StartContinue();
  bool FadeDone() const;

  TWindowPtr<TTitleWindow> window_;
  int32_t optionsStep_ = 0;
  int32_t phase_ = 0;
  TWindowPtr<TCreditsWindow> credits_;
  float lastPlayed_ = -1.0f;
  int32_t selectedSlot_ = -1;
  int32_t difficulty_ = 0;
  TWindowPtr<TNewGameSaveWindow> newGame_;
  TWindowPtr<TLoadGameSaveWindow> load_;
  uint8_t latches_[10] = {};
  TGameOptionsDisplay optionsDisplay_;
  TOptionsWindowSet options_;
};

class TReturnToTitleState : public TGameState {
 public:
  TReturnToTitleState() : TGameState("ReturnToTitle") {}
  void Enter(uint32_t previousId) override;
};

class TGameSS : public TSystemState {
 public:
  enum Phase : int32_t {
    kIdle = 0, kWaitingToStart = 1, kLoadWindow = 2, kLoadingNewGame = 3, kAtTitle = 4, kGoingToLocation = 5,
    kLoadWindowFromTitle = 6, kPlaying = 7, kMultiplayerMenus = 8, kMatchPending = 9, kLeaving = 10,
    kAutoSave = 11, kConfirmLeave = 12, kCheckingPacks = 13, kUnmounting = 14, kWaitingForLoader = 16,
    kWaitingForMatch = 17,
  };
  // How long a split-screen start waits for the network thread's set-up.
  static constexpr int32_t kSetupTimeoutMs = 10000;
  void SetSetupTimeout(int32_t milliseconds) { setupTimeoutMs_ = milliseconds; }

  TGameSS();
  ~TGameSS() override;

  void SetOwner(TKZStateMachine* machine) override;
  void OnGameStarted(TEObject* viewData) override;
  void OnGameStopped() override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  void OnCoreMessage(TKZCoreMessage* message) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  void OnKeyEvent(const TInputEvent& event, TKeyboard* keyboard) override;
  void OnPadEvent(const TInputEvent& event, TEObject* device) override;
  void OnPadButtonEvent(const TInputEvent& event, TEObject* device) override;
  void OnSecondPadEvent(const TInputEvent& event, TEObject* device) override;
  void OnPointerEvent(const TInputEvent& event, TEObject* device) override;
  void OnInputAction(const TInputEvent& event) override;
  bool CanTakeMessages() override;

  // --- For the menus and the game states --------------------------------------
  void BuildGameStates();
  void ShowMessageAndGoBack(const char* key, const char* stateName);
  void StopPlay();
  void GoToTitle();
  void StartNewGame(bool chooseSaveFirst);
  void EnterPlay();
  void PublishProgress();
  void GoToLocation(const TLocationData& location);
  void GoToLocationFromMessage(const TGameTransitionInfo& message);
  void LoadMapByName(const char* fileName);
  void StartMultiplayerMap(const char* mapName, int32_t mode, float timeLimit);
  // Phase 17, network messages 9 and 50: the match of the session's game
  // settings (map by its id in the multiplayer map list, mode by the match
  // type, the time limit in seconds) starts.
  void StartSessionMatch();
  // The program's match driver: once the game could start, it waits for a
  // match on the map (phase 17) and posts the network command (the quick
  // host or join) instead. The local player goes into the match named
  // `playerName`; without one, by the current profile's name, else by the
  // first player's label (a match player is never nameless: its name heads
  // its chat lines and score row on every station).
  void SetQuickMatch(const char* mapName, int32_t networkCommand, const char* playerName = "") {
    quickMatchMap_ = mapName ? mapName : "";
    quickMatchCommand_ = networkCommand;
    quickMatchPlayerName_ = playerName ? playerName : "";
  }
  // The name the quick match gives its local player (see SetQuickMatch).
  TEString QuickMatchPlayerName() const;
  // False (logged) when the network thread's set-up did not finish in time;
  // the start is then given up.
  bool StartSplitScreenMap(const char* mapName, bool isFile, int32_t mode, float timeLimit);
  void StartPendingMatch();
  void StartFromPendingMap();
  void EnsureLoadState();
  void LeaveGame(bool saveFirst, bool quitToDesktop);
  void RequestLeaveFromMenu();
  // A state that has finished its part of a leave: starts the leave, or,
  // when one runs already, goes on with its save or its finish.
  void ContinueLeave();
  void FinishGame();
  void SaveBeforeLeave();
  void OpenLoadWindow();
  // A new campaign in the record from the system pack's gameplay settings
  // (no world is open while the shell starts one).
  void InitNewGameFromPack(TGame* game, int32_t difficulty);
  void ContinueAsNewGame();
  void ContinueFromSave();
  void StartCampaign(int32_t difficulty);
  void RestartFromSave();
  void StartFromSave(int32_t saveId);
  void GoToMultiplayer(const char* stateName);
  void NewGameFromMenu();
  void OnPlayExited();
  void CaptureGameProgress(int32_t flags);
  void NextPlaylistMap();
  // The display's map list: the paths replace the playlist.
  void SetPlaylist(const std::vector<TEString>& paths);
  // The map a state chose before "Game" was entered.
  void SetPendingMapName(const char* name) { pendingMap_ = name ? name : ""; }
  TMultiplayerMenuSettings& GetMenuSettings() { return menuSettings_; }
  // A shared multiplayer window (slot of the enum above); empty until a
  // state creates it.
  TERef& GetSharedMenuWindow(int32_t slot) {
    return menuWindows_[slot >= 0 && slot < kMenuWindowSlots ? slot : 0];
  }
  // Back to the front end: the views stopped, the windows closed and the
  // title map loaded again.
  void ReturnToFrontEnd();

  TGameStateMachine& GetMachine() { return *machine_; }
  TGameState* GetCurrentGameState() const;
  bool IsCurrentGameState(const char* name) const { return machine_->IsCurrentState(name); }
  TLoadGS* GetLoadState() const { return loadState_; }
  TPlayGS* GetPlayState() const { return playState_; }
  TGame* GetGame() const;
  // Takes a new game record (kind and value of the engine part).
  TGame* NewGame(int32_t kind, int32_t value);
  TClient* GetFirstClient() const { return firstClient_; }
  int32_t GetPhase() const { return phase_; }
  void SetPhase(int32_t phase) { phase_ = phase; }
  TLoadRequest& GetLoadRequest();
  const TGameTransitionInfo& GetTransition() const { return transition_; }
  bool IsSaveLoaded() const { return saveLoaded_ != 0; }
  bool IsProgressCaptured() const { return progressCaptured_ != 0; }
  const TEString& GetPendingMapName() const { return pendingMap_; }
  const TEString& GetMultiplayerMapName() const { return multiplayerMap_; }
  const std::vector<TEString>& GetPlaylist() const { return playlist_; }
  int32_t GetMapsLoadedByName() const { return mapsLoaded_; }
  float GetPlaylistTimer() const { return playlistTimer_; }
  void SetPreviewScript(const char* path) { previewScript_ = path ? path : ""; }
  const TEString& GetPreviewScript() const { return previewScript_; }
  int32_t GetSaveId() const { return saveId_; }
  TLoadGameSaveWindow& GetLoadWindow() { return *loadWindow_; }
  TAutoSaveSaveGameWindow& GetAutoSaveWindow() { return *autoSaveWindow_; }

 private:
  bool IsPackLoaderBusy() const;
  void CheckLoadWindow();
  void CheckAutoSaveWindow();
  void CheckLeaveAnswer();
  void CheckContentPacks();
  void WaitForLoader();
  void FinishLeave();
  void UpdatePlay(int64_t elapsed);
  // The path rewritten by the mounted content pack that holds it.
  void RewriteForContentPack(TEString& path);
  void PrepareMatchStart(const char* mapName, int32_t mode, float timeLimit);
  void ReplayLoadMessages();
  void GoToSavedLocation(TGame* game);
  void ResetClients(bool onlyWithoutPlayer);

  TGameTransitionInfo transition_;
  int32_t saveId_ = -1;
  TWindowPtr<TLoadGameSaveWindow> loadWindow_;
  TWindowPtr<TAutoSaveSaveGameWindow> autoSaveWindow_;
  TLoadGS* loadState_ = nullptr;
  TPlayGS* playState_ = nullptr;
  TERef game_;
  TClient* firstClient_ = nullptr;
  std::unique_ptr<TGameStateMachine> machine_;
  int32_t phase_ = kIdle;
  int32_t setupTimeoutMs_ = kSetupTimeoutMs;
  uint8_t progressCaptured_ = 1;
  uint8_t saveOnLeave_ = 0;
  uint8_t quitToDesktop_ = 0;
  TEString pendingMap_;
  TEString multiplayerMap_;
  TEString quickMatchMap_;
  int32_t quickMatchCommand_ = 0;
  TEString quickMatchPlayerName_;
  uint8_t saveLoaded_ = 0;
  std::vector<TEString> playlist_;
  int32_t mapsLoaded_ = 0;
  float playlistTimer_ = 0.0f;
  TEString previewScript_;
  int64_t previewCountdown_ = 0;
  int64_t lastCaptureTime_ = 0;
  TMultiplayerMenuSettings menuSettings_;
  TERef menuWindows_[kMenuWindowSlots];
};

// Gives the save window a copy of the game record (none without one) and
// opens it.
void OpenSaveWindow(TAutoSaveSaveGameWindow& window, const TGame* game, TClient* client);
// The display fade at rest, fully faded to black.
struct TScreenFade;
void SetFullyFaded(TScreenFade& fade);

// Global values the display and the menus read.
struct TGameFlowGlobals {
  static TGameFlowGlobals& Get();
  uint8_t splitScreen = 0;
  int32_t playerCount = 0;
  int32_t multiplayerValue = 0;
  bool ready = false;
  bool streamsPaused = false;
};
