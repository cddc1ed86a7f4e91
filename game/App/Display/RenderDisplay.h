// TRenderDisplay: the application object. One per process (the PC shell
// derives TPCRenderDisplay from it). It owns the device, the input manager,
// the interface managers, the game core, the local clients and the option
// stores, fixes the start-up order of every engine module (Initialize) and
// runs the frame (RunFrame, Update, Render).
//
// Not a TEObject: a plain class with virtual operations, created and used on
// the main thread only (except PostDisplayMessage).
#pragma once
#include <cstdint>
#include <vector>

#include "base/Text/EString.h"
#include "base/System/EThread.h"
#include "base/System/ETypes.h"
#include "render/Frame/RERenderSettings.h"
#include "game/App/Display/OnlineSignIn.h"
#include "game/App/Display/ScreenFade.h"
#include "kz/Sound/KZListenerSet.h"

namespace plat {
class LobbyKit;
}

struct TPlatformWindow;  // the platform window (platform/Window.h)
struct TInputEvent;      // input/InputManager.h
struct TEDebugMessage;   // base/EDebug.h
class TamBXManagerBase;
class TCore;
class TEObject;
class TInputManager;
class TintManager;
class TKZClient;
class TKZOptionsStorePC;
class TKZPropertyList;
class TKZRenderer;
class TKZResourcePackLoader;
class TREDevice;
class TREDisplaySurface;
class TWindowManager;
struct TKZCommandRing;
class TKZStateMachine;
class TSystemState;
class TSystemStateMachine;
class TGameSS;
class TPlayGS;
class TSplashLoader;
class TSplashItem;
class TVideoPlayer;
class TThreadLoadSong;
class TMessageBoxWindow;
class TCommandWindow;
class TEStringList;
class TEDLHeap;
class TREVertexShader;
class TREPixelShader;
class TKZPropertyStore;
struct TSESamplePlayInfo;

// A display mode as the resolution check compares them: width and height -1
// mean none.
struct TDisplayModeRecord {
  int32_t width = -1;
  int32_t height = -1;
  int32_t refresh = 0;
  bool windowed = true;
};

// The graphics detail values the renderer settings are filled from (the
// active detail record's switches).
struct TGraphicsDetailValues {
  bool shadowsEnabled = false;
  int32_t shadowDetail = 0;
  bool bloom = false;
  bool normalMapping = false;
  bool distortion = false;
  bool depthOfField = false;
  bool edgeBlur = false;
  bool motionBlur = false;
  bool waterReflection = true;
  bool sunGlare = true;
  float terrainDetailRange = 80.0f;
  float particleDetail = 1.0f;  // "Max Particle Detail % (0-1)"
};

// The renderer's settings for a game start: the shadow slices and sizes,
// shadow colour and light direction, the enable bits from the shadow switch
// and detail, and the effect switches of the detail record.
void FillRenderSettings(const TGraphicsDetailValues& detail, TRERenderSettings* settings);

// Device mask bits of an input registration.
constexpr uint8_t kInputMaskController0 = 0x01;
constexpr uint8_t kInputMaskAnyPad = 0x0F;
constexpr uint8_t kInputMaskKeyboard = 0x10;
constexpr uint8_t kInputMaskMouse = 0x20;
constexpr int32_t kDisplayInputPriority = 251;

// Base-library messages of this kind are player messages, shown this long.
constexpr int32_t kPlayerMessageKind = 6;
constexpr float kPlayerMessageSeconds = 3.0f;

// Shortest step between two updates while no map is active (microseconds).
constexpr int64_t kMinFrameStep = 33333;

// Time-out of the wait for the simulation thread to close the world at
// shut-down; the shut-down goes on (logged) when it runs out.
constexpr int32_t kWorldCloseTimeoutMs = 10000;
// Longest wait for a loader thread (splash, song) to end, at a new song's
// start and at shut-down; past it the wait is given up (logged).
constexpr int32_t kLoaderThreadWaitMs = 5000;

// Why a run cannot go on past its boot; each is also the program's exit code
// for that cause (README.md).
enum TBootFailureCode : int32_t {
  kBootFailureNone = 0,
  kBootFailureSystemPack = 3,   // "System.spk" missing, damaged or not a system pack
  kBootFailureInstallFile = 4,  // another file of the installation missing or damaged
  kBootFailureStartMap = 5,     // the start map missing, unreadable, outside the game folder or not loadable
};

// Whether the path (a drive and "\"-separated parts; "/" counts as "\")
// lies inside the folder once "." and ".." are resolved; letter case is
// ignored. The folder ends with "\".
bool IsPathInsideFolder(const char* folder, const char* path);

// Keys the input devices deliver, so that window messages do not deliver them
// twice: Tab, Return, Escape, Space, Page Up/Down, End, Home, Insert, Delete,
// F1-F24.
bool IsDeviceKey(uint32_t virtualKey);

// Language words name files and folders: only letters and "_", 1 to 32 of
// them.
bool IsSafeLanguageWord(const char* word);

class TRenderDisplay {
 public:
  // State bits.
  static constexpr uint8_t kStateExit = 0x1;
  static constexpr uint8_t kStatePaused = 0x2;

  TRenderDisplay();
  virtual ~TRenderDisplay();
  TRenderDisplay(const TRenderDisplay&) = delete;
  TRenderDisplay& operator=(const TRenderDisplay&) = delete;

  // --- Virtual operations, in table order ---------------------------------------
  virtual void ApplyGraphicsDetail() {}
  // The frame update (times in microseconds).
  virtual HRESULT Update(int64_t now, int64_t elapsed);
  virtual void StartSound();
  virtual void ApplyVolumes();
  // The PC display reads "Settings.dat" here.
  virtual HRESULT LoadSettings() { return 0; }
  // Compiles the splash shaders (nothing when they exist).
  virtual HRESULT CreateSplashShaders();
  virtual HRESULT SetDisplayMode();
  virtual void ToggleMouseControl() {}
  virtual void LoadGamePadConfig() {}
  virtual void OnControllerEvent(const TInputEvent& event);
  virtual void OnSecondPlayerEvent(const TInputEvent& event);
  virtual void ShowMenuCursor() {}
  virtual void HideMenuCursor() {}
  // The initialisation chain: stops at the first negative step result and
  // returns it.
  virtual HRESULT Initialize(uint32_t deviceClassId, uint32_t inputClassId, const char* basePath,
                             const char* logName);
  virtual void Shutdown();
  virtual HRESULT StartGame();
  virtual void StopGame();
  virtual HRESULT RunFrame(bool skipRender);
  // Steps the frame count (plat::FrameTick), after RunFrame. On the fixed
  // clock the frame is held to its tick: the tick the frame started ends
  // before the clock moves on, and the network thread's passes read the new
  // clock (and release the tick it makes due) before the next frame takes
  // it. Otherwise how many ticks a frame shows, and which tick a frame's
  // input or view reaches, follow the threads' timing on the machine. False
  // when a wait gave up after ten seconds: the frame then went on unheld.
  bool HoldTheFrameToItsTick();
  virtual void OnKeyEvent(const TInputEvent& event);
  virtual void OnMouseEvent(const TInputEvent& event);
  virtual TamBXManagerBase* GetAmbientEffectsManager() { return ambientManager_; }
  // Saves the profile store's values of the slot into the first player's
  // store and writes that; false when the first player's slot is not loaded.
  virtual bool SaveProfile(int32_t slot);
  virtual bool SetUpOnline() { return false; }
  virtual void ShutDownOnline() {}
  virtual bool RunOnlineAction(int32_t action, bool wait);
  // The menus' way to the network layer: a command on its ring, and the
  // name its first local player goes by.
  virtual void PostNetworkCommand(int32_t number, const void* data, int32_t length);
  virtual void SetNetworkPlayerName(const char* name);
  // Each local client without a network player binds one (in client order):
  // a match the menus create or join publishes the bound players only, and
  // a client unbound by the last match's end has none.
  virtual void BindNetworkPlayers();
  // The identity value of that player in the session player records.
  virtual uint32_t GetNetworkPlayerIdentity();
  // The lobby kit of the online connection; null while offline.
  virtual plat::LobbyKit* GetLobbyKit() { return nullptr; }
  // The online sign-in flow, stepped every frame by the PC display; a
  // message 2 while it waits for the network reset goes on with its check.
  TOnlineSignIn& GetOnlineSignIn() { return signIn_; }
  virtual void SetActiveController(int32_t index);
  virtual TEString GetLanguage() { return TEString(); }
  virtual bool IsMouseControl() { return false; }
  virtual void SetMouseControl(bool) {}
  virtual bool HasFocus() { return true; }
  virtual void SendKeyBindings();
  virtual void BeginSplitScreen(int32_t ignored, int32_t mode);
  virtual void EndSplitScreen();
  // While asked, the second pad's presses go to the current screen state
  // (before a split screen, which listens to it on its own): the split-screen
  // start asks for the second player's pad.
  void AskForSecondPad(bool asking);
  bool IsAskingForSecondPad() const { return secondPadAsk_ != -1; }
  void OnAskedSecondPadEvent(const TInputEvent& event);
  virtual bool QueryStartFlag() { return false; }
  virtual bool QueryReady() { return true; }
  virtual void StopVideoAndSplash();
  // True without a video player or while it is closed.
  virtual bool IsVideoIdle();

  // --- The display modes the boot's resolution check works with (the PC
  // display's; a display without full-screen modes has nothing to check) ---
  virtual bool IsFullScreenDisplay() { return false; }
  // The save folder (ends with "\"); empty in the base.
  virtual TEString GetSaveFolderPath() { return TEString(); }
  virtual TDisplayModeRecord GetCurrentDisplayMode() { return TDisplayModeRecord(); }
  virtual TDisplayModeRecord GetLastKnownGoodDisplay() { return TDisplayModeRecord(); }
  virtual void SaveLastKnownGoodDisplayMode(const TDisplayModeRecord&) {}
  virtual void ApplyDisplayMode(int32_t, int32_t, int32_t, bool) {}
  virtual bool EnterFullScreenDisplay() { return false; }
  virtual void LeaveFullScreenDisplay() {}
  // Stores "DisplayWindowed" in the settings.
  void SetWindowedOption(bool windowed);

  // --- Non-virtual operations -----------------------------------------------------
  HRESULT ReleaseDeviceObjects();
  HRESULT RestoreDeviceObjects();
  HRESULT RebuildSwapChain(TPlatformWindow* window);
  HRESULT SetUpInput();
  void PauseGame(bool mark, int32_t value);
  void UnpauseGame();
  void StopSong();
  void StopVideo();
  HRESULT Render(int64_t now, int64_t elapsed);
  void UpdateScreenStates(int64_t elapsed);
  // Any thread: queues a message for the screen states. E_FAIL when there is
  // no ring or it is full.
  HRESULT PostDisplayMessage(int32_t code, const void* data, int32_t length);
  // The larger of the display's fade and the first client's scene fade.
  float EffectiveFadeLevel() const;
  // The first client's scene hides the interface (main and top layers).
  bool InterfaceHidden() const;
  void ApplySplitLayout();

  // Application start-up, clients and maps.
  HRESULT StartApplication();
  HRESULT RegisterDebugChannels();
  HRESULT SetUpInterface();
  void ReleaseCore();
  // Creates a client through the core and sets it up. The core's failure is
  // returned (nothing appended to the core's list then); the caller appends
  // the client to the display's vector.
  HRESULT AddLocalClient(TKZClient** out, int32_t splitPosition, int32_t firstClient);
  TKZClient* GetClient(int32_t index) const;
  int32_t GetClientCount() const { return static_cast<int32_t>(clients_.size()); }
  void HandRendererToClients();
  // The controller device of that index (-1: the active controller), or null.
  TEObject* GetControllerDevice(int32_t index) const;
  // Whether that player's pad is there (-1: the display's own): a pad
  // pulled out is no device.
  bool IsInputDeviceActive(int32_t index) const { return GetControllerDevice(index) != nullptr; }
  TEObject* GetMouse() const;

  // Maps by name: bare names are looked up in the game folder's "Maps\".
  void LoadMaps(const char* const* names, int32_t count);
  static TEString MapPathForName(const TEString& basePath, const char* name);
  // Starts the start-map text's map when it has at least 6 characters.
  bool StartMapFromStartupText();
  void SetStartMapText(const char* text) { startMapText_ = text; }
  // The interface tree of that name is shown as soon as its pack has bound
  // it (the harness's "--show-panel"); null or empty shows none.
  void SetShownPanel(const char* name) {
    shownPanel_ = name ? name : "";
    panelShown_ = false;
  }
  bool IsShownPanelUp() const { return panelShown_; }
  // With a network command (the quick host or join), the start map is the
  // map of a match the game waits for instead of one it plays alone.
  void SetQuickMatchCommand(int32_t command) { quickMatchCommand_ = command; }
  // The local player's name in that match; empty for the game's default.
  void SetQuickMatchPlayerName(const char* name) { quickMatchPlayerName_ = name ? name : ""; }
  // The developer's start: after the company videos the start-debug screen
  // comes in place of the profile choice (a start map still goes first).
  void SetDeveloperStart(bool on) { developerStart_ = on; }
  bool IsDeveloperStart() const { return developerStart_; }
  // Window close: the game screen state quits, any other state but "Exit"
  // gives way to "Exit".
  void RequestExit();
  // Resumes the pause play state when it is current.
  void ResumeFromPause();
  // The game screen state (null before the screen states exist), and its
  // play state while "Game" and "Play" are current.
  TGameSS* GetGameScreenState() const;
  TPlayGS* GetCurrentPlay() const;
  // Asks for the "DirtyDisc" screen state; the state found, or null.
  class TKZBaseState* RequestDirtyDisc();

  // --- Boot failures ---------------------------------------------------------------
  // A run that cannot go on (a kBootFailure code and a line saying which file
  // failed and why): the first report is kept. A headless display also ends
  // its run (the exit bit): nobody could read or close its screen.
  void ReportBootFailure(int32_t code, const char* text);
  int32_t GetBootFailureCode() const { return bootFailureCode_; }
  const TEString& GetBootFailureText() const { return bootFailureText_; }
  // The dirty-disc state was entered, or a start map failed to load: the
  // failure is reported with the last error logged (the file named in it
  // gives the code).
  void NoteBootFailure(int32_t code);
  // Whether the start map given to this run is being loaded (from its start
  // until play begins).
  bool IsStartMapLoading() const { return startMapLoading_; }
  // No player sees this display's screen (nor answers it): the resolution
  // check is skipped and a boot failure ends the run.
  bool IsHeadless() const { return headless_; }
  void SetHeadless(bool headless) { headless_ = headless; }
  // The process-wide display (the one whose screen states run), or null.
  static TRenderDisplay* GetProcessDisplay();
  // The hook other threads post screen-state messages through.
  static HRESULT PostToProcessDisplay(void* context, int32_t code, const void* data, int32_t length);

  // --- Splash items (Splash.h) ----------------------------------------------------
  TSplashLoader& GetSplashLoader() { return *splashLoader_; }
  std::vector<TSplashItem*>& GetSplashItems() { return splashItems_; }
  int32_t GetSplashIndex() const { return splashIndex_; }
  void SetSplashIndex(int32_t index) { splashIndex_ = index; }
  float GetSplashFadeDuration() const { return splashFadeDuration_; }
  float GetSplashFadeRemaining() const { return splashFadeRemaining_; }
  void SetSplashFade(float duration, float remaining) {
    splashFadeDuration_ = duration;
    splashFadeRemaining_ = remaining;
  }
  bool HasSplashShaders() const { return splashVertexShader_ && splashPixelShader_; }
  TREVertexShader* GetSplashVertexShader() const { return splashVertexShader_; }
  TREPixelShader* GetSplashPixelShader() const { return splashPixelShader_; }
  void ReleaseSplashShaders();

  // --- Video ---------------------------------------------------------------------------
  TVideoPlayer* GetVideoPlayer() const { return videoPlayer_; }

  // --- Songs ---------------------------------------------------------------------------
  // Loads the title song on its own thread unless it is loading or playing
  // (another song playing is stopped first); the frame plays it once loaded.
  void RequestSong(const char* name);
  // Streams a song of "Resources\Songs\" through the sound engine.
  void PlayStreamedSong(const char* name);
  int32_t GetSongState() const { return songState_; }
  int32_t GetSongSound() const { return songSound_; }
  TThreadLoadSong& GetSongLoader() { return *songLoader_; }
  // The frame's part: starts the loaded title song (song state 2).
  void StartLoadedSong();

  // --- Packs, windows, online status ---------------------------------------------------
  // The packs the boot loaded and the start screen reloads.
  TEStringList& GetPackList() { return *packList_; }
  TCommandWindow& GetCommandWindow() { return *commandWindow_; }
  // The first local player's message box; null without a client.
  TMessageBoxWindow* GetMessageBox() const;
  const TEString& GetStartMapText() const { return startMapText_; }
  // The online status record is the sign-in flow: its state (2, 9 and 10
  // at rest).
  int32_t GetOnlineStatusState() const { return signIn_.GetState(); }
  // Finds the system pack the pack loader loaded and activates it once;
  // false while there is none.
  bool ActivateLoadedSystemPack();
  // Tells every screen state (Part of the game start and stop).
  void NotifyScreenStatesGameStarted(TEObject* viewData);
  void NotifyScreenStatesGameStopped();

  // --- Profile options (ProfileOptions.cpp) ---------------------------------------------
  // 0 profile store, 1 second store, 2 the first player's store.
  TKZOptionsStorePC* GetOptionStore(int32_t index) const { return index >= 0 && index < 3 ? optionStores_[index] : nullptr; }
  TKZOptionsStorePC* GetProfileStore() const { return optionStores_[0]; }
  void RegisterProfileOptions();
  // Applies the options (one by name, or all) whose values differ from the
  // previous values (when given) from the profile store's slot. False when
  // the slot never became loaded within the wait (nothing applied).
  bool ApplyProfileOptions(const char* name, TKZPropertyStore* previous, int32_t slot);
  // ApplyProfileOptions of the first player's slot.
  void ApplyOptions(const char* name, TKZPropertyStore* previous) { ApplyProfileOptions(name, previous, 0); }
  // Writes the settings file and the first player's profile; false when a
  // write failed (a player without a chosen profile has none to write).
  virtual bool SaveSettingsAndProfile();
  HRESULT SelectProfile(int32_t slot);
  HRESULT DeleteProfile(int32_t slot);
  bool IsMinimapShown() const { return (minimap_ & 1) != 0; }
  // How long ApplyProfileOptions waits for the slot, polling every 20 ms.
  void SetProfileWaitLimit(int32_t milliseconds) { profileWaitMs_ = milliseconds; }

  // A client scene's pause request.
  static void OnClientPauseRequest(TRenderDisplay* display, int32_t value) { display->PauseGame(true, value); }

  // --- State -------------------------------------------------------------------------
  void RequestExitFlag() { stateBits_ |= kStateExit; }
  bool IsExitRequested() const { return (stateBits_ & kStateExit) != 0; }
  bool IsPaused() const { return (stateBits_ & kStatePaused) != 0; }
  void SetPausedBit(bool paused);
  bool IsEngineStarted() const { return engineStarted_; }
  TCore* GetCore() const { return core_; }
  TREDevice* GetDevice() const { return device_; }
  TInputManager* GetInputManager() const { return inputManager_; }
  TintManager* GetWidgetManager() const { return widgetManager_; }
  TWindowManager* GetWindowManager() const { return windowManager_; }
  TKZPropertyList* GetSettings() const { return settings_; }
  TKZResourcePackLoader* GetResourcePackLoader() const { return packLoader_; }
  TPlatformWindow* GetWindow() const { return window_; }
  void SetWindow(TPlatformWindow* window) { window_ = window; }
  const TEString& GetBasePath() const { return basePath_; }
  const TEString& GetResourcesPath() const { return resourcesPath_; }
  const TEString& GetCurrentSongName() const { return currentSongName_; }
  int64_t GetLastFrameTime() const { return lastFrameTime_; }
  int32_t GetActiveController() const { return activeController_; }
  int32_t GetSplitScreenMode() const { return splitScreenMode_; }
  TScreenFade& GetDisplayFade() { return displayFade_; }
  TKZStateMachine* GetScreenStates() const;
  TSEListenerSet& GetListenerSet() { return listenerSet_; }
  int32_t GetInputRegistrationCount() const { return static_cast<int32_t>(inputRegistrations_.size()); }
  TGraphicsDetailValues& GetGraphicsDetail() { return graphicsDetail_; }
  int32_t GetDetailLevel() const { return detailLevel_; }
  TKZRenderer* GetRenderer() const { return renderer_; }
  // Takes a reference to the settings list (null forgets it).
  void SetSettings(TKZPropertyList* settings);
  void SetWorldCloseTimeout(int32_t milliseconds) { worldCloseTimeoutMs_ = milliseconds; }
  void SetLoaderThreadWait(int32_t milliseconds) { loaderThreadWaitMs_ = milliseconds; }
  // What the frame calls while it waits for the minimum step (null: yield the
  // processor).
  using FrameYieldFn = void (*)(void* context);
  void SetFrameYield(FrameYieldFn yield, void* context) {
    frameYield_ = yield;
    frameYieldContext_ = context;
  }
  // The split scale and the second split value of the last ApplySplitLayout.
  float GetSplitValue(int32_t index) const { return splitValues_[index & 1]; }

 protected:
  // Creates the game core into `out` (one reference). The game's TCore.
  virtual HRESULT CreateGameCore(TCore** out);

  // The screen-state machine and the display message ring.
  HRESULT CreateScreenStates();
  void ShutDownScreenStates();
  HRESULT CreateAmbientEffects();
  void RenderFull(int64_t now, int64_t elapsed);
  void RenderSplashOnly(int64_t now, int64_t elapsed);
  void RenderVideoFrame(int64_t now);
  void RenderInterface(bool withScene);
  void RenderClients(int64_t now, int64_t elapsed);

  // The current screen state, when it is one (null otherwise).
  TSystemState* GetCurrentSystemState() const;
  // A press or release offered to the widget manager; true when a widget took it.
  bool OfferKeyToWidgets(int32_t key, int32_t kind, int32_t modifiers);
  // A pad button or direction (codes 252-269) to the widget manager's pad
  // route; true when a widget claimed it.
  bool OfferPadToWidgets(int32_t code, int32_t kind);

  static void BaseMessageThunk(const TEDebugMessage* message, void* display);
  void OnBaseMessage(int32_t kind, const char* text);

  // --- Members, in declaration order ------------------------------------------------
  TSplashLoader* splashLoader_ = nullptr;  // owned
  TREPixelShader* splashPixelShader_ = nullptr;  // counted
  TREVertexShader* splashVertexShader_ = nullptr;  // counted
  std::vector<TSplashItem*> splashItems_;  // owned
  int32_t splashIndex_ = -1;
  TThreadLoadSong* songLoader_ = nullptr;  // owned
  TEDLHeap* songHeap_ = nullptr;  // owned
  int32_t songState_ = 0;  // 0 none, 1 loading, 2 playing, 3 stopped
  TEString currentSongName_;
  TEString startMapText_;
  TEString shownPanel_;
  bool panelShown_ = false;
  bool startMapLoading_ = false;
  int32_t quickMatchCommand_ = 0;
  TEString quickMatchPlayerName_;
  bool developerStart_ = false;
  bool headless_ = false;
  int32_t bootFailureCode_ = kBootFailureNone;
  TEString bootFailureText_;
  TEString lastErrorText_;  // the last error-level message logged
  TKZPropertyList* settings_ = nullptr;  // counted
  float splashFadeDuration_ = -1.0f;
  float splashFadeRemaining_ = -1.0f;
  uint8_t vsync_ = 0;
  std::vector<int32_t> inputRegistrations_;
  int32_t secondPadAsk_ = -1;  // the listener while the second pad is asked for
  TKZRenderer* renderer_ = nullptr;  // owned (embedded in the full display)
  TGraphicsDetailValues graphicsDetail_;
  int32_t detailLevel_ = 2;
  TREDevice* device_ = nullptr;  // counted
  TREDisplaySurface* swapChain_ = nullptr;  // counted: the window's display surface
  int32_t activeController_ = -1;
  TInputManager* inputManager_ = nullptr;  // counted
  int32_t songSound_ = -1;
  TSESamplePlayInfo* songPlayInfo_ = nullptr;  // owned
  TScreenFade displayFade_;
  TintManager* widgetManager_ = nullptr;  // counted
  TWindowManager* windowManager_ = nullptr;  // counted
  float lastMouseX_ = -1.0f;
  float lastMouseY_ = -1.0f;
  void* onlineConnection_ = nullptr;
  TOnlineSignIn signIn_;
  uint8_t minimap_ = 0;
  TCore* core_ = nullptr;  // counted
  TKZResourcePackLoader* packLoader_ = nullptr;  // counted
  std::vector<TKZClient*> clients_;  // counted
  int64_t lastFrameTime_ = 0;
  TEString basePath_;
  TEString resourcesPath_;
  TPlatformWindow* window_ = nullptr;
  uint8_t stateBits_ = 0;
  TCommandWindow* commandWindow_ = nullptr;  // owned
  TSystemStateMachine* screenStates_ = nullptr;  // owned
  bool engineStarted_ = false;
  TKZCommandRing* displayMessages_ = nullptr;  // owned
  TECriticalSection displayLock_;
  TKZOptionsStorePC* optionStores_[3] = {nullptr, nullptr, nullptr};  // set by the PC display
  int32_t splitScreenMode_ = 0;
  float splitLayout_[4] = {0.6f, 1.3f, 4.0f, 0.0f};
  float lastDeviceAspect_ = -1.0f;
  TVideoPlayer* videoPlayer_ = nullptr;  // owned
  TSEListenerSet listenerSet_;  // the frame's sounds, heard through every view
  TamBXManagerBase* ambientManager_ = nullptr;
  bool baseHandlerAdded_ = false;
  bool coreListenerAdded_ = false;
  // Module start-ups this display made, so Shutdown counts down only those.
  uint32_t startedModules_ = 0;
  int32_t worldCloseTimeoutMs_ = kWorldCloseTimeoutMs;
  int32_t loaderThreadWaitMs_ = kLoaderThreadWaitMs;
  bool songLoadGivenUp_ = false;  // the last song's load outlived the wait
  FrameYieldFn frameYield_ = nullptr;
  void* frameYieldContext_ = nullptr;
  float splitValues_[2] = {1.0f, 0.0f};
  TEStringList* packList_ = nullptr;  // owned
  int32_t profileWaitMs_ = 2000;
};
