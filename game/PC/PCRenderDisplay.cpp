/*
 * Runs the PC side of the display on top of TRenderDisplay: settings, window, full-screen and
 * windowed modes, profiles and the online connection. Initialize loads the settings before it
 * makes the window and calls the base class, since the later steps read settings_. RunFrame
 * handles a lost device around the base frame, and Update steps the sign-in, the kit's notices and
 * the cursor. A change of mode releases the device objects, switches and restores them, and
 * ResizeViews then fits the views to the new size. The lobby kit's flow is shared with its worker,
 * so it is used under LobbyLock.
 */
#include "game/PC/PCRenderDisplay.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

#include "render/Resources/RETextureResource.h"
#include "base/System/EDebug.h"
#include "game/App/Client/MouseInputControl.h"
#include "game/App/Display/VideoPlayer.h"
#include "game/PC/PCSettings.h"
#include "game/PC/WinMain.h"
#include "input/PCInputManager.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Network/KZNetworkThread.h"
#include "platform/File.h"
#include "platform/LobbyBackEnd.h"
#include "platform/LobbyFlow.h"
#include "platform/LobbyService.h"
#include "platform/Network/NetworkKitLoopback.h"
#include "platform/Path.h"
#include "kz/World/KZRenderer.h"
#include "render/D3D9/PCDXDevice.h"
#include "sound/SoundModule.h"
#include "ui/WidgetManager.h"

namespace {

// The online kit's clock: microseconds since the first reading, each
// counted times the scale "--net-time-scale" sets (a test's shortened
// match). A new scale counts from the reading it was set at: the clock
// never goes back. Read on the network thread, set on the main thread.
struct OnlineClock {
  std::mutex lock;
  std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
  int64_t base = 0;  // the reading at `since`
  int32_t scale = 1;
  // The caller must hold lock, as base, since and scale have to belong together. The microsecond
  // count is 64 bits wide, so the product with scale is too.
  int64_t ReadLocked() {
    const auto elapsed = std::chrono::steady_clock::now() - since;
    return base + std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * scale;
  }
};

OnlineClock& GetOnlineClock() {
  static OnlineClock clock;
  return clock;
}

int64_t OnlineKitClock(void*) {
  OnlineClock& clock = GetOnlineClock();
  std::lock_guard<std::mutex> hold(clock.lock);
  return clock.ReadLocked();
}

// An online match plays over UDP: the session listens on a free port, which
// its URL (the one the lobby offers) names. A kit installed before (a quick
// match's) stays; this one, once made, serves the process to its end, as the
// network thread may service it while the process exits.
void InstallOnlineNetKit() {
  // The kit below is made on the first call that gets past this test, and later calls install that
  // same object again.
  if (dynamic_cast<plat::NetLoopbackKit*>(&plat::GetNetKit())) return;
  static plat::NetUdpKit* const kit = [] {
    auto* made = new plat::NetUdpKit(&OnlineKitClock, nullptr);
    made->SetListenPort(0);
    return made;
  }();
  plat::SetNetKit(kit);
}

}  // namespace

// Changes the speed without a jump. After 5 s at scale 1 the clock reads 5,000,000; with scale 10
// set then, 2 s later it reads 5,000,000 + 2,000,000 * 10 = 25,000,000. A scale below 1 counts as
// 1, so the clock cannot stop or run backwards.
void SetOnlineClockScale(int32_t scale) {
  OnlineClock& clock = GetOnlineClock();
  std::lock_guard<std::mutex> hold(clock.lock);
  // The base has to be read while since and scale still hold their old values; set after them, it
  // would lose the time counted so far.
  clock.base = clock.ReadLocked();
  clock.since = std::chrono::steady_clock::now();
  clock.scale = scale >= 1 ? scale : 1;
}

namespace {

TPCRenderDisplay* g_display = nullptr;

// The accessibility and power state found at start, put back at the end.
uint32_t g_savedAccessibility[3] = {0, 0, 0};
bool g_savedPower[3] = {true, true, true};
bool g_accessibilitySaved = false;

// Gives null for a null manager as well as for one of another kind, so callers need only one test
// before they use PC-only calls.
TPCInputManager* AsPCInputManager(TInputManager* manager) {
  return manager && manager->IsKindOf(TPCInputManager::kClassId) ? static_cast<TPCInputManager*>(manager)
                                                                  : nullptr;
}

// Copies field by field between two records that name some settings differently, such as
// edgeBlurring and edgeBlur; no value is converted.
void ToDisplayValues(const TPCGraphicsDetail& detail, TGraphicsDetailValues* values) {
  values->shadowsEnabled = detail.shadows;
  values->shadowDetail = detail.shadowDetail;
  values->bloom = detail.bloomFilter;
  values->normalMapping = detail.normalMapping;
  values->distortion = detail.distortion;
  values->depthOfField = detail.depthOfField;
  values->edgeBlur = detail.edgeBlurring;
  values->motionBlur = detail.motionBlur;
  values->waterReflection = detail.waterReflection;
  values->sunGlare = detail.sunGlare;
  values->terrainDetailRange = detail.highDetailTerrainRange;
  values->particleDetail = detail.particleDetail;
}

}  // namespace

TPCRenderDisplay* GetPCDisplay() { return g_display; }

// ---------------------------------------------------------------------------
// Construction.

TPCRenderDisplay::TPCRenderDisplay() {
  g_display = this;
  signIn_.SetHost(this);
  // The window system of this build draws to no screen: nobody reads or
  // answers what the program shows, so it must never wait for a player.
  SetHeadless(true);
  SetAccessibilityShortcuts(false);
  plat::RegisterWindowClass(kGameWindowClass, plat::kCsClassDc, &MainWindowProc, kGameIconResource);
  // The stores exist from here on, but they learn their profile folder only in Initialize, once
  // the save folder is known.
  for (TKZOptionsStorePC*& store : optionStores_) store = new TKZOptionsStorePC;
}

// Takes down in an order that keeps users ahead of what they use: the sign-in loses its host
// first, the online connection closes, and the window goes last. By then GetPCDisplay no longer
// returns this display.
TPCRenderDisplay::~TPCRenderDisplay() {
  signIn_.SetHost(nullptr);
  SetAccessibilityShortcuts(true);
  for (TKZOptionsStorePC*& store : optionStores_) {
    delete store;
    store = nullptr;
  }
  ShutDownOnline();
  // A display made later may have taken the global pointer over, and then it must stay.
  if (g_display == this) g_display = nullptr;
  RemoveKeyboardHook();
  // The window goes with its display (it would outlive it only as a dead handle).
  if (GetWindow()) plat::DestroyWindow(GetWindow());
  SetWindow(nullptr);
}

// ---------------------------------------------------------------------------
// Initialisation.

HRESULT TPCRenderDisplay::Initialize(uint32_t deviceClassId, uint32_t inputClassId, const char* basePath,
                                     const char* logName) {
  // 1. The base path and the save folder under the user's documents.
  basePath_ = basePath ? basePath : "";
  // Without a documents folder saveFolder_ keeps the value it had. A folder that cannot be made
  // gives only a warning, and start-up goes on to the settings.
  std::string documents;
  if (plat::GetDocumentsFolder(&documents)) {
    saveFolder_ = (documents + kSaveFolderSuffix).c_str();
    if (!plat::CreateDirectoryPath(saveFolder_.CStr()))
      DebugPrintf("Cannot create the save folder %s", kDebugWarning, saveFolder_.CStr());
  }
  // 2. The option stores keep their profiles there.
  for (TKZOptionsStorePC* store : optionStores_)
    if (store) store->SetProfilesFolder(saveFolder_.CStr());
  // 3. "Settings.dat".
  if (LoadSettings() < 0) return E_FAIL;
  // 4-5. The window and the texture detail level.
  CreateGameWindow(false);
  // Reads settings_, so it can only follow LoadSettings. When that fails, Initialize has already
  // returned, before any window was made.
  SetTextureDetail(GetTextureDetailLevel(settings_));
  // 6. The chain.
  HRESULT result = TRenderDisplay::Initialize(deviceClassId, inputClassId, basePath, logName);
  // 7. The input manager learns the mouse-control setting.
  if (TPCInputManager* input = AsPCInputManager(inputManager_)) input->SetMouseControl(mouseControl_);
  // 8. With "AudioQuality" 0 the video player plays without sound.
  if (result >= 0 && ReadSoundSettings(settings_).quality == 0 && GetVideoPlayer()) GetVideoPlayer()->SetSoundOn(false);
  return result;
}

// Fills settings_, the mouse control and the key bindings. A failed load returns early and leaves
// the last two as they were, while a damaged file is only reported and still counts as success.
HRESULT TPCRenderDisplay::LoadSettings() {
  TKZRegistry* registry = new TKZRegistry;
  SetSettings(registry);
  // Gives up the reference this function got from new; from here on the registry is reached
  // through settings_.
  registry->Release();
  TPCSettingsState state;
  HRESULT result = LoadPCSettings(saveFolder_.CStr(), basePath_.CStr(), settings_, &state);
  // Stands before the failure test, so a request to exit is honoured even when the load failed.
  if (state.exitRequested) RequestExitFlag();
  const TEString path = TEString(saveFolder_).AppendCString(kSettingsFileName);
  std::string host;
  // The messages should name the path as the host system knows it; when it cannot be resolved, the
  // engine path is shown instead.
  if (!plat::ResolveHostPath(path.CStr(), &host)) host = path.CStr();
  if (result < 0) {
    settingsMissing_ = true;
    ProgramMessage(("no settings file \"" + host + "\": write one with vorthane2-settings").c_str());
    return result;
  }
  if (state.damaged) {
    const std::string what = state.keptAs.Length() > 0
                                 ? "kept as \"" + host + kDamagedSettingsSuffix +
                                       "\", and a file of the defaults written in its place"
                                 : std::string("it could not be kept aside, the defaults apply");
    ProgramMessage(("the settings file \"" + host + "\" is damaged; " + what).c_str());
  }
  mouseControl_ = state.mouseControl;
  bindings_ = state.bindings;
  return 0;
}

TEString TPCRenderDisplay::GetLanguage() { return GetSettingsLanguage(settings_, basePath_.CStr()); }

void TPCRenderDisplay::ApplyGraphicsDetail() {
  // The game settings' four detail presets are not part of this build: each
  // preset is the default record.
  const TPCGraphicsDetail presets[4] = {};
  // The level goes in as 2 and may be changed through the pointer; what comes back becomes
  // detailLevel_.
  int32_t level = 2;
  graphicsValues_ = BuildGraphicsDetail(settings_, presets, &level);
  ToDisplayValues(graphicsValues_, &graphicsDetail_);
  detailLevel_ = level;
}

// Queues the sound manager's set-up ahead of the volumes, so the three volume commands follow it
// in the queue. Quality 0 also silences the video player, which is not driven by these commands.
void TPCRenderDisplay::StartSound() {
  TPCSoundSettings sound = ReadSoundSettings(settings_);
  const TSEManagerConfigRecord record = MakeDisplaySoundConfig(basePath_.CStr(), sound.output, sound.quality);
  QueueInitManagerCommand(&record);
  QueueSetSFXVolume(1.0f);
  QueueSetSpeechVolume(1.0f);
  QueueSetMusicVolume(1.0f);
  if (sound.quality == 0 && GetVideoPlayer()) GetVideoPlayer()->SetSoundOn(false);
}

void TPCRenderDisplay::LoadGamePadConfig() {
  // "GamePadConf.dat" lies in the save folder.
  const bool player1 = GetCustomGamePadSetting(settings_, 0);
  const bool player2 = GetCustomGamePadSetting(settings_, 1);
  if (TPCInputManager* input = AsPCInputManager(inputManager_))
    input->SetCustomPadConfig(saveFolder_.CStr(), player1, player2);
}

// Takes the mode from the settings, lets the base class set up, and goes to full screen unless the
// settings ask for a window. If the wanted mode cannot be entered, the desktop's size is tried
// instead.
HRESULT TPCRenderDisplay::SetDisplayMode() {
  TPCDisplaySettings display = ReadDisplaySettings(settings_);
  displayWidth_ = display.width;
  displayHeight_ = display.height;
  displayRefresh_ = display.refresh;
  lastKnownGood_ = display.lastKnownGood;
  // Replaces bit 0 alone and keeps the other bits: a value of 6 with vsync on gives (6 & ~1) | 1 =
  // 7, and with vsync off it stays 6.
  vsync_ = static_cast<uint8_t>((vsync_ & ~1u) | (display.vsync ? 1u : 0u));
  HRESULT result = TRenderDisplay::SetDisplayMode();
  if (result < 0) return result;
  if (display.windowed) return 0;
  if (!EnterFullScreen()) EnterDesktopFullScreen();
  return 0;
}

// ---------------------------------------------------------------------------
// Game start and stop, frame.

HRESULT TPCRenderDisplay::StartGame() {
  if (TRenderDisplay::StartGame() < 0) return E_FAIL;
  // "richPresence.txt" goes to the network layer's presence texts once that
  // layer exists.
  if (renderer_) ResizeViews(renderer_->postEffectWidth, renderer_->postEffectHeight);
  SetActiveController(0);
  InstallKeyboardHook();
  return 0;
}

// The keyboard hook is in place only while a game runs: StartGame installs it after the base class
// has started, and the destructor removes it too in case no stop came.
void TPCRenderDisplay::StopGame() {
  TRenderDisplay::StopGame();
  RemoveKeyboardHook();
}

// Works as a small state machine around deviceLost_. The frame that reports the loss releases the
// device objects and sets the flag; later frames skip rendering until the device answers again,
// then set the mode anew, restore the objects and clear the flag. The loss is not passed to the
// caller, which gets 0.
HRESULT TPCRenderDisplay::RunFrame(bool) {
  bool skipRender = false;
  if (deviceLost_ && device_) {
    if (device_->TestDeviceLost()) {
      skipRender = true;
    } else {
      // The mode comes back as it was before the loss, as fullScreen_ is not changed by losing the
      // device.
      if (fullScreen_)
        SetFullScreenMode();
      else
        device_->SetWindowedMode();
      RestoreDeviceObjects();
      RebuildSwapChain(GetWindow());
      deviceLost_ = false;
    }
  }
  HRESULT result = TRenderDisplay::RunFrame(skipRender);
  // Tests the flag as well, so a loss that lasts many frames releases the objects and pauses the
  // game once. A networked game is not paused, since the other stations play on.
  if (result == kDeviceLost && !deviceLost_) {
    ReleaseDeviceObjects();
    deviceLost_ = true;
    if (!IsNetworked()) PauseGame(false, 0);
  }
  return 0;
}

// The base class comes first, and its failure ends the step before the sign-in, the notices and
// the cursor are handled.
HRESULT TPCRenderDisplay::Update(int64_t now, int64_t elapsed) {
  HRESULT result = TRenderDisplay::Update(now, elapsed);
  if (result < 0) return result;
  signIn_.Step();
  // The kit's notices reach the menus as messages: each invitation as one.
  if (plat::LobbyKit* kit = GetLobbyKit()) {
    // The queue is emptied under the lock and the messages are posted after it, so no message goes
    // out while the kit is held. Two invitations and one other note remove three notes and post
    // two messages.
    int32_t invitations = 0;
    {
      plat::LobbyLock hold(*kit);
      uint32_t note = 0;
      while (kit->Flow().PendingNotification(&note)) {
        if (note == plat::kLobbyNoteInvitation) ++invitations;
        kit->Flow().RemoveNotification();
      }
    }
    for (int32_t i = 0; i < invitations; ++i) PostDisplayMessage(kOnlineInvitationMessage, nullptr, 0);
  }
  // Decided anew in each update, so the cursor follows the widgets without anyone having to report
  // a change.
  if (menuCursorForced_ || (widgetManager_ && widgetManager_->WantsCursor()))
    ShowCursor();
  else
    HideCursor();
  return 0;
}

void TPCRenderDisplay::OnMouseEvent(const TInputEvent& event) {
  TRenderDisplay::OnMouseEvent(event);
  // Button presses reach the first client's camera and scene once those take
  // pointer input.
}

// Writes the settings file first, and a failure there is only logged. The result speaks of the
// profile alone, so false can come back although the settings were written.
bool TPCRenderDisplay::SaveProfile(int32_t slot) {
  if (SaveSettingsFile(saveFolder_.CStr(), settings_) < 0)
    DebugPrintf("Cannot write the settings file in %s", kDebugError, saveFolder_.CStr());
  TKZOptionsStorePC* player = GetOptionStore(2);
  TKZOptionsStorePC* profiles = GetProfileStore();
  if (!player || !profiles || !player->IsUserReady(slot)) return false;
  // The first player's store takes the profile chosen in the profile store.
  player->CopyProfileList(*profiles);
  // The index counts in the profile store's list, so the list had to be copied before it is used
  // here. A negative index means no current profile, and the player's own choice then stays.
  if (profiles->GetCurrentProfile() >= 0) player->SelectProfile(profiles->GetCurrentProfile());
  return TRenderDisplay::SaveProfile(slot);
}

// Unlike SaveProfile, this also reports a failed settings file: the result is true only when both
// writes succeed. The profile is still saved when the settings could not be.
bool TPCRenderDisplay::SaveSettingsAndProfile() {
  const bool settingsSaved = SaveSettingsFile(saveFolder_.CStr(), settings_) >= 0;
  if (!settingsSaved) DebugPrintf("Cannot write the settings file in %s", kDebugError, saveFolder_.CStr());
  TKZOptionsStorePC* player = GetOptionStore(2);
  TKZOptionsStorePC* profiles = GetProfileStore();
  if (!player || !profiles || !player->IsUserReady(0)) return false;
  player->CopyProfileList(*profiles);
  if (profiles->GetCurrentProfile() >= 0) player->SelectProfile(profiles->GetCurrentProfile());
  const bool profileSaved = TRenderDisplay::SaveSettingsAndProfile();
  return settingsSaved && profileSaved;
}

// The size is the one kept for the display mode, not the window's, which in windowed mode can
// differ. Whether it is windowed comes from the state in force, not from the settings.
TDisplayModeRecord TPCRenderDisplay::GetCurrentDisplayMode() {
  TDisplayModeRecord mode;
  mode.width = displayWidth_;
  mode.height = displayHeight_;
  mode.refresh = displayRefresh_;
  mode.windowed = !fullScreen_;
  return mode;
}

TDisplayModeRecord TPCRenderDisplay::GetLastKnownGoodDisplay() {
  TDisplayModeRecord mode;
  mode.width = lastKnownGood_.width;
  mode.height = lastKnownGood_.height;
  mode.refresh = lastKnownGood_.refresh;
  mode.windowed = lastKnownGood_.windowed;
  return mode;
}

void TPCRenderDisplay::SaveLastKnownGoodDisplayMode(const TDisplayModeRecord& mode) {
  TPCDisplayMode good;
  good.width = mode.width;
  good.height = mode.height;
  good.refresh = mode.refresh;
  good.windowed = mode.windowed;
  SaveLastKnownGoodDisplay(good);
}

// ---------------------------------------------------------------------------
// Mouse control, cursor, focus, split screen.

void TPCRenderDisplay::SetMouseControl(bool on) {
  // An unchanged value ends here, which lets EndSplitScreen call this freely without sending the
  // bindings again.
  if (on == mouseControl_) return;
  mouseControl_ = on;
  // Changes the settings in memory; they reach the file with the next save.
  SetMouseControlSetting(settings_, on);
  if (GetClient(0)) SendKeyBindings();
  if (TPCInputManager* input = AsPCInputManager(inputManager_)) input->SetMouseControl(on);
}

// The base class sends the ordinary bindings first, and they remain in force when mouse control is
// off. SetMouseControl therefore has to change mouseControl_ before it calls this.
void TPCRenderDisplay::SendKeyBindings() {
  TRenderDisplay::SendKeyBindings();
  // With mouse control on, a mouse control with copies of the two binding
  // tables becomes the first client's control.
  TKZClient* first = GetClient(0);
  if (!mouseControl_ || !first) return;
  TERef control;
  TECreateObject<TMouseInputControl>(control);
  auto* mouse = control.As<TMouseInputControl>();
  if (!mouse) return;
  mouse->mouse = inputManager_ ? inputManager_->GetMouse() : nullptr;
  // The control has one table for both devices: keyboard entries from index 0, mouse entries from
  // kKeyEntries on. As these are copies, a later change to bindings_ needs another call to arrive.
  for (int32_t i = 0; i < kKeyboardBindingCount; ++i) mouse->bindings[i] = bindings_.keyboard[i];
  for (int32_t i = 0; i < kMouseBindingCount; ++i)
    mouse->bindings[TMouseInputControl::kKeyEntries + i] = bindings_.mouse[i];
  first->SetActiveControl(mouse);
}

// The test for null matters: with no window and no focused window both handles would be null and
// compare as equal.
bool TPCRenderDisplay::HasFocus() { return GetWindow() != nullptr && plat::GetFocus() == GetWindow(); }

// The setting is noted before the base class runs, so whatever happens to it during split screen,
// EndSplitScreen can bring back the player's choice.
void TPCRenderDisplay::BeginSplitScreen(int32_t ignored, int32_t mode) {
  savedMouseControl_ = mouseControl_;
  TRenderDisplay::BeginSplitScreen(ignored, mode);
}

void TPCRenderDisplay::EndSplitScreen() {
  TRenderDisplay::EndSplitScreen();
  SetMouseControl(savedMouseControl_);
}

void TPCRenderDisplay::ShowCursor() {
  currentCursor_ = arrowCursor_;
  plat::SetCursor(currentCursor_);
}

// The handle 0 stands for no cursor, and currentCursor_ keeps it as the present state.
void TPCRenderDisplay::HideCursor() {
  currentCursor_ = 0;
  plat::SetCursor(0);
}

// ---------------------------------------------------------------------------
// Settings.

void TPCRenderDisplay::ApplyDisplaySettings(int32_t refresh, int32_t width, int32_t height, bool windowed) {
  // Stores the choice in the settings in either case. A full-screen choice then only updates the
  // remembered mode here; a windowed one acts at once if the display is in full screen.
  WriteDisplaySettings(settings_, refresh, width, height, windowed);
  if (!windowed) {
    displayWidth_ = width;
    displayHeight_ = height;
    displayRefresh_ = refresh;
  } else if (fullScreen_) {
    // Reached only from full screen. Called in a window, the toggle would do the opposite and
    // enter it.
    ToggleFullScreen(false);
  }
}

// The leading :: is needed for the free function that writes the settings, because inside the
// class the member of the same name hides it.
void TPCRenderDisplay::SaveLastKnownGoodDisplay(const TPCDisplayMode& mode) {
  lastKnownGood_ = mode;
  ::SaveLastKnownGoodDisplay(settings_, mode);
}

// ---------------------------------------------------------------------------
// Online.

TPCOnlineConnection::TPCOnlineConnection() = default;
// The kit goes first: its worker uses the back end.
TPCOnlineConnection::~TPCOnlineConnection() { kit.reset(); }

// The usual way in: a remote back end for the configured server, with a kit that may use its
// worker. SetUpOnlineWith takes any other back end.
bool TPCRenderDisplay::SetUpOnline() {
  const TEString server = GetOnlineServer(settings_);
  const int32_t port = GetOnlinePort(settings_);
  return SetUpOnlineWith(std::make_unique<plat::LobbyBackEndRemote>(server.CStr(), static_cast<uint16_t>(port)), false);
}

// Replaces the connection as a whole. The old one is shut down before the new one is built, so
// after a failure there is none and GetLobbyKit returns null.
bool TPCRenderDisplay::SetUpOnlineWith(std::unique_ptr<plat::LobbyBackEnd> backEnd, bool singleThreaded) {
  TRenderDisplay::SetUpOnline();
  ShutDownOnline();
  // The keys are settings (with the built-in values as defaults), not code.
  auto connection = std::make_unique<TPCOnlineConnection>();
  connection->host = GetOnlineServer(settings_);
  connection->port = GetOnlinePort(settings_);
  connection->accessKey = GetOnlineAccessKey(settings_);
  connection->secretKey = GetOnlineSecretKey(settings_);
  InstallOnlineNetKit();
  plat::LobbySetup setup;
  // These texts belong to the connection, which also owns the kit. It stays at the same address
  // when release hands it over below, so the pointers taken here hold as long as it lives.
  setup.server = connection->host.CStr();
  setup.port = static_cast<uint16_t>(connection->port);
  setup.access = connection->accessKey.CStr();
  setup.access2 = connection->secretKey.CStr();
  setup.firstPage = plat::kLobbyPagePlayOnline;
  setup.fields = plat::LobbyGameFields();
  setup.singleThreaded = singleThreaded;
  // A created match offers the network layer's session to its joiners.
  setup.stationUrls = [] {
    // Asked at the time of the call, not at set-up, when there may be no session yet. Without one
    // the list is empty rather than holding an empty URL.
    const std::string url = GetNetworkSessionUrl();
    return url.empty() ? std::vector<std::string>() : std::vector<std::string>{url};
  };
  connection->backEnd = std::move(backEnd);
  if (!connection->backEnd) return false;
  connection->kit = plat::CreateLobbyKit(setup, *connection->backEnd);
  if (!connection->kit) return false;
  // Ownership moves to the member only after everything worked; on the early returns the
  // unique_ptr frees the half-built connection.
  onlineConnection_ = connection.release();
  return true;
}

// The cast gives delete the real type, so the destructor runs and ends the kit before its back
// end. Deleting null does nothing, so this can be called without a connection or twice.
void TPCRenderDisplay::ShutDownOnline() {
  delete static_cast<TPCOnlineConnection*>(onlineConnection_);
  onlineConnection_ = nullptr;
}

void TPCRenderDisplay::PostNetworkReset() { PostNetworkThreadCommand(209, nullptr, 0); }

// Reads from store 2, one of the three WriteLoginName fills. A missing store, user or value gives
// an empty name.
std::string TPCRenderDisplay::ReadLoginName() {
  TKZOptionsStorePC* store = GetOptionStore(2);
  TKZPropertyStore* values = store ? store->GetUserStore(0) : nullptr;
  if (!values) return {};
  TEString name;
  values->GetString(TKZPropertyStore::KeyOf("VexilLogin"), name);
  return name.CStr() ? name.CStr() : "";
}

// Puts the name in each store that has a user 0 and skips the others. Without save it lives in
// memory until something else saves the profile.
void TPCRenderDisplay::WriteLoginName(const std::string& name, bool save) {
  for (int32_t index = 0; index < 3; ++index) {
    TKZOptionsStorePC* store = GetOptionStore(index);
    if (TKZPropertyStore* values = store ? store->GetUserStore(0) : nullptr) values->SetStringByName("VexilLogin", name.c_str());
  }
  if (save) SaveSettingsAndProfile();
}

// Before the settings are loaded the default is the answer, so the sign-in can ask at any time.
std::string TPCRenderDisplay::AccountValue(const char* key, const char* defaultValue) {
  TEString value = settings_ ? settings_->GetString(key, defaultValue) : TEString(defaultValue);
  return value.CStr() ? value.CStr() : "";
}

plat::LobbyKit* TPCRenderDisplay::GetLobbyKit() {
  auto* connection = static_cast<TPCOnlineConnection*>(onlineConnection_);
  return connection ? connection->kit.get() : nullptr;
}

// Fires an action on the current page and, if asked, waits for the flow to come to rest. False
// means that it could not be fired or that the wait ran out; only the second posts a message.
// Without wait, true says just that it was fired.
bool TPCRenderDisplay::RunOnlineAction(int32_t action, bool wait) {
  plat::LobbyKit* kit = GetLobbyKit();
  // A negative action has to be turned away here, as the cast to uint32_t below would make it a
  // huge number.
  if (!kit || action < 0) return false;
  {
    plat::LobbyLock hold(*kit);
    plat::LobbyPage* page = kit->Flow().CurrentPage();
    if (!page || !kit->Flow().FireAction(static_cast<uint32_t>(action))) return false;
  }
  if (!wait) return true;
  // The steady clock does not follow changes of the system time, so the wait cannot be stretched
  // or cut by them.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(onlineWaitLimitMs_);
  for (;;) {
    {
      plat::LobbyLock hold(*kit);
      // Single-threaded, the flow moves only when stepped.
      if (kit->SingleThreaded()) kit->Flow().Step();
      if (!kit->Flow().IsBusy()) return true;
    }
    // Tested after the flow, so even a limit of 0 gives one look at it. The lock is already
    // released here and during the sleep, which lets the kit's worker get on.
    if (std::chrono::steady_clock::now() >= deadline) {
      // A back end that does not answer in time is a lost connection: the
      // menus hear it as the network layer's message 3.
      PostDisplayMessage(kOnlineWaitLostMessage, nullptr, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// ---------------------------------------------------------------------------
// Window.

void TPCRenderDisplay::CreateGameWindow(bool forceWindowed) {
  // An existing window is replaced. The member is cleared before the old window is destroyed, so
  // nothing that runs meanwhile gets the dying handle from GetWindow.
  if (GetWindow()) {
    plat::WindowHandle old = GetWindow();
    SetWindow(nullptr);
    plat::DestroyWindow(old);
  }
  // The force is for ToggleFullScreen, which needs a window even while the settings still ask for
  // full screen. Without settings the answer is full screen.
  bool windowed = forceWindowed || (settings_ && settings_->GetBool("DisplayWindowed", false));
  plat::WindowHandle window;
  if (windowed) {
    window = plat::CreateWindow(0, kGameWindowClass, kGameWindowTitle, plat::kWsOverlappedWindow, 0, 0,
                                kWindowedWidth, kWindowedHeight, plat::GetDesktopWindow());
  } else {
    plat::Rect desktop;
    plat::GetWindowRect(plat::GetDesktopWindow(), &desktop);
    window = plat::CreateWindow(plat::kWsExTopmost, kGameWindowClass, kGameWindowTitle, plat::kWsPopup, 0, 0,
                                desktop.Width(), desktop.Height(), plat::GetDesktopWindow());
  }
  SetWindow(window);
  if (window == nullptr) {
    DebugWrite(kDebugError, "Cannot create the game window");
    return;
  }
  // The input manager reads the window it is given: a new window replaces
  // the one it had, which is gone.
  if (TPCInputManager* input = AsPCInputManager(inputManager_)) input->SetWindow(window);
  plat::Rect client;
  plat::GetClientRect(window, &client);
  ResizeViews(client.Width(), client.Height());
  arrowCursor_ = plat::LoadArrowCursor();
  plat::ShowWindow(window, plat::kSwRestore);
  plat::UpdateWindow(window);
  plat::SetFocus(window);
  plat::SetActiveWindow(window);
}

// Puts the device into the chosen mode and fits the views. It neither releases nor restores the
// device objects; callers do that around it. With no device or no matching mode it fails before
// anything is changed.
HRESULT TPCRenderDisplay::SetFullScreenMode() {
  if (!device_) return E_FAIL;
  // The device's modes: the size asked for in format 5, else in format 4;
  // refresh -1 takes the best up to 60 Hz.
  TREDisplayMode* mode = nullptr;
  for (int32_t format : {5, 4}) {
    mode = ChooseDisplayMode(device_->displayModes, displayWidth_, displayHeight_, format, displayRefresh_);
    if (mode) break;
  }
  if (!mode) return E_FAIL;
  if (device_->IsKindOf(TPCDXDevice::kClassId)) device_->SetVSync(vsync_ & 1);
  const HRESULT result = device_->SetFullScreenMode(mode, GetWindow());
  if (result < 0) return result;
  ResizeViews(displayWidth_, displayHeight_);
  plat::ShowWindow(GetWindow(), plat::kSwShowDefault);
  plat::UpdateWindow(GetWindow());
  plat::SetFocus(GetWindow());
  return 0;
}

// Returns false when the device refuses the mode, and the caller then tries another size. The
// keyboard becomes exclusive only after success.
bool TPCRenderDisplay::EnterFullScreen() {
  fullScreen_ = true;
  plat::WindowHandle window = GetWindow();
  // The record is filled when full screen is left, so the first entry finds it invalid and leaves
  // the window where it was made.
  if (fullScreenPlacement_.valid) {
    plat::MoveWindow(window, fullScreenPlacement_.left, fullScreenPlacement_.top, fullScreenPlacement_.width,
                     fullScreenPlacement_.height, false);
    plat::SetWindowTopmost(window, false);
    plat::SetWindowPlacement(window, fullScreenPlacement_.placement);
  }
  // Direct3D 9 does not reset a device while resources in its default pool are still held, so they
  // go before the switch.
  ReleaseDeviceObjects();
  if (SetFullScreenMode() < 0) return false;
  RestoreDeviceObjects();
  if (inputManager_) inputManager_->SetKeyboardExclusive(true);
  plat::ShowWindow(window, plat::kSwShowMaximized);
  return true;
}

// The fallback for a size the device lacks. If 1234 x 700 was asked for on a 1920 x 1080 desktop,
// the remembered size becomes 1920 x 1080 and full screen is tried again with the same refresh
// rate.
void TPCRenderDisplay::EnterDesktopFullScreen() {
  plat::Rect desktop;
  plat::GetWindowRect(plat::GetDesktopWindow(), &desktop);
  displayWidth_ = desktop.Width();
  displayHeight_ = desktop.Height();
  if (!EnterFullScreen()) ToggleFullScreen(true);
  plat::Rect client;
  if (plat::GetClientRect(GetWindow(), &client)) ResizeViews(client.Width(), client.Height());
}

void TPCRenderDisplay::ToggleFullScreen(bool fromHotKey) {
  // The hot key acts only while an Alt key is held; no keyboard device
  // reports keys in this build.
  if (fromHotKey) return;
  if (!fullScreen_) {
    EnterDesktopFullScreen();
    return;
  }
  fullScreen_ = false;
  // Has to come before CreateGameWindow, which destroys the window measured here. EnterFullScreen
  // uses the record the next time.
  SaveWindowPlacement(&fullScreenPlacement_, GetWindow());
  windowedPlacement_.width = kWindowedWidth;
  windowedPlacement_.height = kWindowedHeight;
  ReleaseDeviceObjects();
  CreateGameWindow(true);
  plat::WindowHandle window = GetWindow();
  RestoreWindowPlacement(windowedPlacement_, window);
  plat::ShowWindow(window, plat::kSwShow);
  plat::SetFocus(window);
  plat::Rect client;
  if (plat::GetClientRect(window, &client)) ResizeViews(client.Width(), client.Height());
  // The device follows the new window: windowed mode first, then, if it is not lost, a swap chain
  // for that window and the objects again.
  if (device_) {
    device_->SetWindowedMode();
    if (!device_->TestDeviceLost()) {
      RebuildSwapChain(window);
      RestoreDeviceObjects();
    }
  }
  if (inputManager_) inputManager_->SetKeyboardExclusive(false);
}

// Lays out the clients' views and hands the renderer to them, so it is called after each change of
// size or window. Clients and renderer may both be missing during start-up, and each part is then
// passed over.
void TPCRenderDisplay::ResizeViews(int32_t width, int32_t height) {
  if (GetClientCount() > 0) ApplySplitLayout();
  if (renderer_) {
    // A minimised window has a client area of 0 x 0. The target then keeps its last size.
    if (width > 0 && height > 0) renderer_->SetPostEffectTargetSize(width, height);
    renderer_->SetSplitLayout(0);
  }
  // The widget manager's screen and reference sizes follow the renderer's
  // viewport once the widget toolkit lays out; the first client's camera
  // takes the aspect once cameras exist.
  HandRendererToClients();
}

// Serves windowed mode only. In full screen the mode sets the size, and while the device is lost
// RunFrame rebuilds the swap chain when it returns.
HRESULT TPCRenderDisplay::OnWindowSizeChanged() {
  if (fullScreen_ || !device_ || deviceLost_) return 0;
  HRESULT result = RebuildSwapChain(GetWindow());
  if (result < 0) return result;
  // Counts successful rebuilds only, as a failed one has already returned.
  ++sizeRebuildCount_;
  // The swap chain takes the window's client size.
  plat::Rect client;
  if (plat::GetClientRect(GetWindow(), &client)) ResizeViews(client.Width(), client.Height());
  return 0;
}

void TPCRenderDisplay::SaveWindowPlacement(TPCWindowPlacement* record, plat::WindowHandle window) {
  record->valid = true;
  record->style = plat::GetWindowStyle(window);
  plat::Rect rect;
  if (plat::GetWindowRect(window, &rect)) {
    record->left = rect.left;
    record->top = rect.top;
    record->width = rect.Width();
    record->height = rect.Height();
  }
  plat::GetWindowPlacement(window, &record->placement);
}

// A record that was never filled leaves the window untouched.
void TPCRenderDisplay::RestoreWindowPlacement(const TPCWindowPlacement& record, plat::WindowHandle window) {
  if (!record.valid) return;
  plat::MoveWindow(window, record.left, record.top, record.width, record.height, false);
  plat::SetWindowTopmost(window, false);
  plat::SetWindowPlacement(window, record.placement);
}

// Saves and changes the system-wide state when restore is false, and puts it back when true.
// Restoring also clears the saved mark, so a second restore without a save in between does
// nothing.
void TPCRenderDisplay::SetAccessibilityShortcuts(bool restore) {
  if (restore) {
    if (!g_accessibilitySaved) return;
    for (uint32_t feature = 0; feature < 3; ++feature) plat::SetAccessibilityFlags(feature, g_savedAccessibility[feature]);
    for (uint32_t which = 0; which < 3; ++which) plat::SetPowerSwitch(which, g_savedPower[which]);
    g_accessibilitySaved = false;
    return;
  }
  // A second display while the first still holds the saved state keeps it.
  if (!g_accessibilitySaved) {
    for (uint32_t feature = 0; feature < 3; ++feature) g_savedAccessibility[feature] = plat::GetAccessibilityFlags(feature);
    for (uint32_t which = 0; which < 3; ++which) g_savedPower[which] = plat::GetPowerSwitch(which);
    g_accessibilitySaved = true;
  }
  for (uint32_t feature = 0; feature < 3; ++feature) {
    // A feature the user has switched on stays as it is. For one that is off, only the hot key and
    // its confirmation are cleared, so that keys pressed in play cannot turn it on; its other
    // flags are kept.
    uint32_t flags = plat::GetAccessibilityFlags(feature);
    if ((flags & plat::kAccessOn) == 0)
      plat::SetAccessibilityFlags(feature, flags & ~(plat::kAccessHotKeyActive | plat::kAccessConfirmHotKey));
  }
  for (uint32_t which = 0; which < 3; ++which) plat::SetPowerSwitch(which, false);
}
