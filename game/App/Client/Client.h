// The game's client: the main-thread side of one local player. It owns the
// in-game windows, the HUD state and the save-game manager, switches input
// controls (the cut-scene control while a cut-scene plays), and once a frame
// hands the camera frustum to the simulation as client commands.
//
// Main thread only: the fade, the request and teleport countdowns, the HUD
// and the frustum throttle are this station's state; only the commands they
// end in reach the simulation.
#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/Text/EString.h"
#include "game/App/Client/ClientSaveSlots.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Client/ClientTravel.h"
#include "game/Menus/Play/FrameRateWindow.h"
#include "game/Menus/Play/GameWindows.h"
#include "game/Menus/Play/HudWindows.h"
#include "game/Menus/Core/MessageBoxWindow.h"
#include "game/Menus/Play/QAWindow.h"
#include "game/Menus/Core/WindowManager.h"
#include "game/Player/PlayerImage.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "kz/Core/KZClient.h"
#include "render/Device/REFrustumRecord.h"

class TCameraManager;
class TDungeonEnemySettingsList;
class TKZSFXLink;
class TInputControl;
struct TCameraRailRequest;
struct TCameraSequenceRequest;
class TRenderDisplay;
class TSaveGameManager;
class TVideoPlayer;

class TClient : public TKZClient, public TTutorialWindowHost {
  TE_CLASS_INFO(TClient, TKZClient, 0x46000b)

 public:
  // Makes the client's own camera manager (the cameras it renders with) and
  // installs its hooks: a cut-scene camera takes and gives back the input,
  // a finished sequence is reported to the simulation.
  TClient();
  ~TClient() override;
  TClient(const TClient&) = delete;
  TClient& operator=(const TClient&) = delete;

  // Game flags.
  static constexpr int32_t kGameInfoAllowed = 0x1;
  static constexpr int32_t kInputBlocked = 0x2;
  // Ready for play (flag 2) once the core reports the players ready.
  void HandleCoreMessage(TKZCoreMessage* message) override;
  // In order: the end-game fade, the image's avatar and character, the
  // request countdown, the tutorial, the message box, the cameras, the base
  // update (scene, control, frustum, saves), the player image binding, the
  // teleport countdown, the frustum throttle (network games only); the
  // screen fade runs on by the frame's duration.
  void Update(const TKZClientFrameRecord& record) override;
  // The frame's frustum step after the control's update.
  void UpdateDisplay() override { UpdateFrustum(); }
  // The active control's continuous commands, then the camera frustum: a
  // full TFrustumCommand until core status 27 (and after Deactivate), later
  // position and direction updates; an aspect change as a full frustum and a
  // field-of-view change as its own update, each held back while the
  // network game's 500,000-microsecond throttle runs.
  virtual void UpdateFrustum();
  // The scene with the camera manager's output camera, a 512 x 512 map and
  // the distances 100 and 80.
  HRESULT CreateScene() override;
  // The controlled character's position as the last frame copied it from
  // the player image; false before one was copied.
  bool GetFocusPoint(TEVector3* out) const override;
  // The terrain's height at the point's x and z (the point's own height
  // without a terrain).
  float GroundHeightUnder(const TEVector3& point);
  // The camera of its scene (the display's listener of this view), so that
  // a sample the view plays keeps its place; the origin without one.
  TEVector3 GetListenerPosition() override;
  // Clears the frustum state (what was sent, pending changes, throttle).
  void Activate(const int32_t* record = nullptr) override;
  // Every frame sends a full frustum again; the pending requests go.
  void Deactivate() override;

  // --- Frustum state -------------------------------------------------------------------
  static constexpr int64_t kFrustumThrottle = 500000;  // microseconds
  // The scene camera's frustum as the simulation gets it; invalid without a
  // camera or with an empty projection.
  bool GetCameraFrustum(TREFrustumRecord* out) const;
  TREFrustumRecord lastFrustum;
  bool lastFrustumValid = false;
  bool aspectPending = false;
  bool fieldOfViewPending = false;
  bool forceFullFrustum = true;
  int64_t frustumThrottle = 0;

  // --- Play-state requests ----------------------------------------------------------
  // 0 "Death", 1 reset the global reverb, 2 "EndDemo", 3 take the input (and
  // pause outside network games), 4 give it back (and resume).
  enum PlayRequest : int32_t {
    kRequestDeath = 0,
    kRequestResetReverb = 1,
    kRequestEndDemo = 2,
    kRequestTakeInput = 3,
    kRequestGiveInput = 4,
  };
  // The play state takes them with TakePlayEvents.
  void AddPlayRequest(int32_t request) { playEvents.push_back(request); }
  // Arms the request countdown: when it runs out, "Death" is requested.
  void ArmDeathCountdown(float seconds) {
    requestCountdown = seconds;
    requestCountdownArmed = true;
  }
  float requestCountdown = 0.0f;
  bool requestCountdownArmed = false;

  // --- Teleport and the end-game fade ------------------------------------------------
  static constexpr int64_t kFadeDuration = 500000;  // microseconds
  static constexpr int64_t kEndGameDelay = 600000;  // microseconds
  // Nothing while a prompt shows; else input off, a fade to white, and one
  // second later TTeleportToGateCommand with the gate and input on.
  void StartTeleport(int32_t gate);
  float teleportCountdown = 0.0f;  // seconds
  int32_t teleportGate = -1;
  bool promptShown = false;        // the scene shows a prompt
  float transitionFade = 0.0f;     // the transition fader's level (white)
  // The end-game fade: 0 not started, else its start (microseconds of the
  // performance counter); its progress 0..1; the window it opens.
  int64_t fadeStartTime = 0;
  float fadeProgress = 0.0f;
  // The current time of the fade; the performance counter unless set.
  int64_t (*fadeClock)() = nullptr;

  bool hudHidden = false;

  // Core messages of the game: 65537 shows the HUD, 65540 carries a map
  // transition (a TGameTransitionInfo) to the main thread.
  static constexpr int32_t kCoreMessageShowHud = 65537;
  static constexpr int32_t kCoreMessageTransition = 65540;
  // --- HUD and windows ----------------------------------------------------------------
  // Nothing while the scene suppresses the HUD, the interface is hidden or
  // the world stone window shows; else the HUD group shows.
  void ShowHud(float seconds, bool force = false);
  // The group hides (keeping `hold`) and fades out; the chat output hides.
  void HideHud(uint8_t hold, float seconds);
  void EnterTowerWindow();
  void LeaveTowerWindow();
  void HideInterface();
  void RestoreInterface();
  // Quest message states: 0 nothing, 1 quest text, 2 quest text with a
  // tutorial message waiting, 3 tutorial message, 4 minion information.
  void QuestShow(const char* text);
  void QuestHide();
  void TutorialShow();
  void TutorialHide();
  // The tutorial manager's calls.
  void ShowTutorialWindow() override { TutorialShow(); }
  void HideTutorialWindow() override { TutorialHide(); }
  // The reaction to a tower object of the kind (its resource's); -1 for an
  // object that is no tower object.
  void UseTowerObjectKind(int32_t kind, TEObject* object, int32_t number);
  // A and B while a prompt window is set and shown.
  void AcceptPrompt();
  void CancelPrompt();
  // Nothing at a location of kind 1, 5 or 6, before the camera was placed or
  // while a prompt shows; else the current location takes the index and the
  // world stone window shows.
  void OpenWorldStone(int32_t locationIndex);
  void OpenItemRack(TEObject* rack);
  // The world's dungeon enemy kinds (the window takes the interface's
  // highlight delay on the way); null without a world.
  const TDungeonEnemySettingsList* ReadDungeonSettings();
  // The dungeon window's lines from the player's record (a TPlayerE; any
  // other record gives none).
  void FillDungeonWindow(TEObject* record, const TDungeonEnemySettingsList* kinds);
  void AcceptBuyable();
  // Fades the transition text in from its current opacity over
  // (1 - opacity) seconds, unless it is already fading in.
  void ShowTransitionText(const char* text);
  // The end-game fade and the hidden interface on the scene: its screen
  // effect at the progress, its fade record (100000, 100001, the progress
  // twice, mode 2) and fade flag; clearing switches both off.
  void ApplySceneFade(float progress);
  void ClearSceneFade();
  // A player image's event (1-20); other numbers are ignored.
  using ImageEvent = TPlayerImageEvent;
  void OnPlayerImageEvent(int32_t event, const ImageEvent& data);
  static constexpr int32_t kFlagPlaced = 0x2;  // game flags: the camera was placed
  int32_t placedFlags = 0;
  int32_t questState = 0;
  uint8_t announceFlag = 0;
  bool hudSuppressed = false;  // the scene suppresses the HUD
  TGameWindow* promptWindow = nullptr;
  TAnnounceWindow announceWindow;
  // What the announcement strip reads of the client's announcements.
  TAnnounceOwnerState announceState;
  TDungeonWindow dungeonWindow;
  TItemRackWindow itemRackWindow;
  TSpawningPitWindow spawningPitWindow;
  TSpellUpgradeWindow spellUpgradeWindow;
  TWorldStoneWindow worldStoneWindow;
  // What the travel windows ask of this client.
  TClientTravel travel{this};
  TBuyableWindow buyableWindow;
  TQuestMessageWindow questMessageWindow;
  TTutMessageWindow tutorialMessageWindow;
  TTransitionMessageWindow transitionWindow;
  // Shown while the QA state's "Show FPS" (23) is on.
  TFrameRateWindow frameRateWindow;
  TMinionInfoWindow minionInfoWindow;
  TQAWindow qaWindow;
  // Timed every frame while the tutorial message window is shown; takes
  // the client at Activate, lets it go at Deactivate.
  TTutorialManager tutorialManager;
  // The player image's tutorial requests (events 7 and 8), raised on the
  // thread that updates the images, for the main thread's next update: the
  // windows and their memos belong to the main thread.
  struct TutorialRequest {
    int32_t event = 0;  // 7 show, 8 close
    int32_t itemId = 0;
    float seconds = 0.0f;
    bool completed = false;
  };
  std::mutex tutorialRequestLock;
  std::vector<TutorialRequest> tutorialRequests;
  // Hands the queued requests to the tutorial manager, in their order.
  void ApplyTutorialRequests();
  // Reset at Activate, cleared at Deactivate; its device objects follow the
  // client's.
  TCompassMinimapDisplay compassMinimap;
  // The game information window's map of the quest's place: a fixed display
  // over the scene's minimap image and markers, drawn while its page shows.
  class TInfoMinimap : public IGameInfoMinimap {
   public:
    explicit TInfoMinimap(TClient* owner) : owner_(owner) {}
    // The window forgets this map when the client goes first.
    ~TInfoMinimap() override;
    TInfoMinimap(const TInfoMinimap&) = delete;
    TInfoMinimap& operator=(const TInfoMinimap&) = delete;
    // The window draws this map on its quests page from now on.
    void Attach(TGameInfoWindow* window);
    void LoadTextures() override;
    void ReleaseTextures() override {}
    void SetRect(int32_t left, int32_t top, int32_t width, int32_t height) override {
      display.SetRect(left, top, left + width, top + height);
    }
    void SetIconScale(float scale) override { display.SetIconScale(scale); }
    void SetOpacity(float opacity) override { display.SetOpacity(opacity); }
    void SetCenter(float x, float z) override { display.SetCenter(x, z); }
    void SetZoom(float zoom) override { display.SetZoom(zoom); }
    void Draw(int64_t now) override;

    TFixedMinimapDisplay display;

   private:
    TClient* owner_;
    TERef window_;  // TGameInfoWindow
  };
  TInfoMinimap infoMinimap{this};
  HRESULT RestoreDeviceObjects(void* device) override;
  // The scene's pass after the frame, then the compass over it.
  HRESULT RenderExtra(const TKZClientRenderRecord& record) override;
  // While the HUD shows: lays the compass out on a new viewport, loads its
  // textures once a map is in, fades it out while the minion information
  // shows, centres it on the avatar, turns it with the camera and draws it.
  void DrawCompass(int64_t now);
  // The frame a minimap display draws with on this client's scene: the
  // device (null without one), the scene's first minimap image as the
  // source, its fog, markers, letterbox and camera.
  const IMinimapSource* FillMinimapFrame(TMinimapFrame* frame);
  // The HUD's opacity for the compass (1 unless the HUD sets another).
  float compassOpacity = 1.0f;
  // The client's window list: dungeon, item rack, spawning pit, spell
  // upgrade, world stone, buyable, QA, announce, tutorial message, quest
  // message and minion info. Deactivate hides them all.
  static constexpr int32_t kWindowListSize = 11;
  void GetWindowList(TGameWindow* (&out)[kWindowListSize]);
  // The window option every window of the list takes at construction.
  static constexpr int32_t kListWindowOption = 1;
  // The client's windows (the list and the transition text) attach to the
  // display's window manager, which updates them every frame; null
  // detaches them. The client's destruction detaches them first.
  void AttachWindows(TWindowManager* manager);
  // The modal windows of the list (their owner client is this one).
  std::array<TClientWindow*, 3> ClientWindows();

  // --- Cameras ------------------------------------------------------------------------
  // The scene binds the cameras to the running world when it activates: the
  // lens from the world's camera settings (far plane and near plane when
  // they give one), the field of view in degrees.
  void BindCameras(TEObject* world, float fieldOfViewDegrees);
  // A cut-scene shows through the cut-scene camera; its end returns to the
  // gameplay camera (nothing when the cut-scene camera is not shown).
  void EnterCutSceneCamera();
  void LeaveCutSceneCamera();
  // Stops a sound the client played: nothing for -1; in split-screen play
  // the shared sound scene collects it for the sound thread, else it stops
  // at once.
  void StopSound(int32_t handle);
  // Plays the link's sound once or looped: its handle, -1 without a link.
  int32_t PlayInterfaceSound(const TKZSFXLink* link);
  int32_t PlayInterfaceSoundLooped(const TKZSFXLink* link);
  // TCameraSequenceCompleteCommand with the sequence entity's id (-1 for
  // none).
  void SendCameraSequenceComplete(TEObject* sequence);
  // Where the player image places the player's camera: the follow camera's
  // look-at point and heading; a sequence to start unless skipped, and a rail
  // to follow (each null for none).
  struct CameraPlacement {
    TEVector3 point = {0.0f, 0.0f, 0.0f};
    TEVector2 direction = {0.0f, 1.0f};
    bool skipSequence = false;
    const TCameraSequenceRequest* sequence = nullptr;
    const TCameraRailRequest* rail = nullptr;
  };
  // The camera and control commands the player image kept (TPlayerI):
  // sequences and rails of the world's map by their ids, camera profiles by
  // their index in the game's profile list, the input controls on and off;
  // the first-person, trail and fixed cameras on the scene's images by
  // their entity ids; the tower object (0x2005: {kind, entity, number}),
  // gate (0x201B: {gate id}) and item rack (0x203E: {entity}) windows; the
  // scene's speech line (0x2009 a packed TSpeechRecord, 0x202F {id,
  // optional stop-its-voice byte}, 0x205E) and fade in (0x2029). Data too
  // short for its command is dropped.
  void HandlePlayerCameraCommand(int32_t command, const uint8_t* data, int32_t length);
  // 0x2025: {old camera sequence id, entry cut-scene id, rail id, rail
  // target, two rail numbers, leader position, leader facing (x, z)}; the
  // ids -1 for none.
  static constexpr int32_t kEntryCameraBytes = 44;
  // 0x2069: {entity id; the trail block: distance, transition speed,
  // overshoot factor, zoom out duration, speed and acceleration, max zoom
  // out distance, lag factor; its shake as a shake item's 40-byte record};
  // with the id alone the trail camera's default block.
  static constexpr int32_t kTrailCameraBytes = 76;
  // 0x206C and 0x206E: {position, orientation quaternion (x, y, z, w),
  // field of view in radians}; a zero quaternion and a field of view not
  // above 0 keep the setup's defaults.
  static constexpr int32_t kFixedCameraBytes = 32;
  int32_t loopedSound_ = -1;  // the player's interface loop (0x202A), -1 none
  // The image of the entity in the client's scene; null for -1, without a
  // scene or an image.
  TKZImage* FindSceneImage(int32_t entityId) const;
  // Back from the fixed camera to the follow camera, its look-at point
  // cleared.
  void StopFixedCamera();
  // The map's camera sequence or rail of the id and class; null for none.
  TEObject* FindMapCameraResource(int32_t id, uint32_t classId) const;
  // Sets the placed flag (the quest and world-stone prompts wait for it),
  // places the follow camera, starts the sequence and the rail, and clears
  // the scene's screen effect.
  void PlacePlayerCamera(const CameraPlacement& placement);
  // Nothing when the index is the stored one and force is off; else the
  // camera manager's far plane becomes the render distance of that profile of
  // the client's render profiles and the simulation gets the radius of the
  // view's far corners (TChangeViewRadiusCommand). An index without a
  // profile is stored only.
  void SetViewDistance(int32_t index, bool force);
  // Selecting a render profile (the client's activation, forced, and the
  // player's image, not forced) also sets the view distance.
  void SelectRenderProfile(int32_t index, int32_t flag) override;
  int32_t viewDistanceIndex = -1;

  // A path below the game's maps folder, or an expansion's, relative to the
  // maps folder and lower-cased.
  TEString NormalizeMapPath(const char* path) const;
  // The same below the given game folder (ending in "\").
  static TEString NormalizeMapPathIn(const char* gameFolder, const char* path);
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

  // The HUD group; the names the controls and states use are its windows.
  THudWindows hud;
  TMinionWindow& minionWindow = hud.minion;
  TConsoleActionsWindow& consoleActions = hud.consoleActions;
  TEndGameWindow& endGameWindow = hud.endGame;
  bool& hudShown = hud.shown;
  int32_t gameFlags = kGameInfoAllowed;
  int32_t playerIndex = 0;
  int32_t gameMode = 0;
  std::vector<int32_t> playEvents;
  // --- What the input controls read and steer --------------------------------------
  // The active control as the game's input control, or null.
  TInputControl* GetInputControl() const;
  // Enter: only in a network game, a shown chat input sends its text (when
  // not empty) to the network chat and hides; a hidden one shows.
  void ToggleChatInput();
  // The QA key: the QA menu opens only while cheats are allowed (the
  // setting "QACheats") and never in a network game.
  void OpenQAWindow();
  static int32_t OnQAWindowClosed(TWindow* window, void* userData);
  static int32_t OnQAWindowClosedShowHud(TWindow* window, void* userData);
  // Which QA switches are on, as the QA menu highlights them.
  TQAState qaState;
  TERef playerImage;                        // the local player's TPlayerI, or none
  // The images of the player's avatar and of the character it controls, as
  // the image names them; null without an image or without those images.
  TERef avatarImage;
  TERef controlledImage;
  // The controlled character's position and facing, copied each frame from
  // the player image while active; valid once copied.
  TEVector3 controlledPosition = {0.0f, 0.0f, 0.0f};
  TEVector2 controlledFacing = {0.0f, 0.0f};
  bool controlledValid = false;
  // The client's cameras: its own manager unless a test hands it another.
  TCameraManager* cameraManager = nullptr;
  TERef controlledCharacter;                // the character the player controls, when known
  int32_t locationKind = 0;                 // the kind of the current location
  TLocationData currentLocation;            // where the player is (index -1, no name)
  int32_t chatToggles = 0;                  // ToggleChatInput calls
  // A cut-scene takes the input: the cut-scene control becomes active with
  // the active control's input state, until ApplyRequestedControl.
  void BeginCutSceneInput();
  TERef cutSceneControl;  // the TCutSceneInputControl the display gave
  // Switches to the kept (cut-scene) control.
  int32_t keptControlSwitches = 0;
  bool chatShown = false;  // the chat input shows
  bool menuMode = false;
  bool waitingView = false;
  bool messagePanelShown = false;
  float screenFadeRemaining = 0.0f;
  int64_t idleTimeStamp = 0;
  std::vector<std::string> chatLines;
  // The save-game manager's current slot (-1 none, and without a manager)
  // and its state (0 index not read, 3 busy, 2 ready).
  int32_t CurrentSaveSlot() const;
  int32_t SaveState() const;
  // The manager's current slot becomes its previous one; no slot is current.
  void ClearCurrentSaveSlot();
  // The player's message box, subtitle and invert-Y switches.
  TMessageBoxWindow messageBox;
  // What the save windows ask of the client.
  TClientSaveSlots saveSlots{this};
  // What runs when the message box is answered (with the answer word): the
  // box's completion callback, set by whoever opened it.
  using PendingCallback = TMessageBoxWindow::AnswerCallback;
  void SetPendingCallback(PendingCallback callback, void* datum) { messageBox.SetCallback(callback, datum); }
  bool HasPendingCallback() const { return messageBox.HasCallback(); }
  // Drops the pending callback when it was set with this datum.
  void ForgetPendingCallback(const void* datum) {
    if (messageBox.GetUserData() == datum) messageBox.SetCallback(nullptr, nullptr);
  }
  // Every frame: a shown box with an answer is hidden, then its callback
  // (taken out first) runs once with the answer; false when no answer was
  // delivered.
  bool PollMessageBox();
  // The options of ShowMessageBox, any together.
  static constexpr uint32_t kBoxIgnoresFade = 0x1;  // the box stays clear of the screen fade
  static constexpr uint32_t kBoxCancellable = 0x2;  // answers 3 when replaced unanswered
  static constexpr uint32_t kBoxCheer = 0x4;        // the cheering minion beside the text
  static constexpr uint32_t kBoxKept = 0x8;         // kept for the opener, no effect on the box
  // Opens the box with the text (a text key, or a text that shows itself)
  // and the button set (0 none, 1 OK, 2 Yes and No, 3 Yes, No and Cancel),
  // the callback pending for its answer, and shows it. A box still shown
  // with a callback first ends it: with its answer, or unanswered with 3
  // when it was cancellable (else the callback is dropped).
  void ShowMessageBox(const char* text, int32_t buttons, PendingCallback callback = nullptr, void* datum = nullptr,
                      uint32_t options = 0);
  uint32_t messageBoxOptions = 0;  // the options of the box's last opening
  // Runs a pending callback with 1 (cleared first): its result, or 0 when
  // none is pending.
  int32_t RunPendingCallback();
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

 private:
  bool compassTexturesLoaded_ = false;
  int32_t compassViewport_[4] = {-1, -1, -1, -1};  // the viewport the compass was laid out on
  // The client's scene as the game's scene, or as the engine's; null when it
  // is none or not of that kind.
  TScene* GetGameScene() const;
  TKZScene* GetEngineScene() const;
  // While active: the player image with the client's player number (the
  // scene's player images searched from last to first) is held and the
  // client listens to it; the HUD group binds to it.
  void BindPlayerImage();
  // The old image's listener goes, the image is let go, the HUD unbound.
  void UnbindPlayerImage();
  static void ImageEventThunk(void* user, int32_t event, const TPlayerImageEvent& data);

  TERef ownedCameras_;  // the TCameraManager the client made
  std::vector<TPlayerI::CameraCommand> cameraCommands_;  // taken from the player image each frame
  // A TFrustumUpdateCommand unless it repeats the last one exactly.
  void SendFrustumUpdate(const TREFrustumRecord& frustum);
  bool updateSent_ = false;
  TEVector3 updatePosition_ = {0.0f, 0.0f, 0.0f};
  TEVector3 updateDirection_ = {0.0f, 0.0f, 0.0f};
};

// Fills the window client services with what the game client answers
// (start-up).
void InstallClientWindowServices();
// The pad rumble of the multimedia rumble items.
void InstallClientFeedbackServices();
