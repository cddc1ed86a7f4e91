#include "game/App/Display/RenderDisplay.h"
#include "game/Camera/CameraManager.h"

#include "game/App/Client/CutSceneInputControl.h"
#include "game/App/Client/SceneEffects.h"
#include "game/App/Client/GamepadInputControl.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/PlayState.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <strings.h>
#include <thread>

#include "base/Resource/EResource.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "base/Text/ELanguageFile.h"
#include "base/System/ETime.h"
#include "game/App/Display/AmbientEffects.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/Client/GameRenderer.h"
#include "game/App/Engine/GameServices.h"
#include "game/App/States/ScreenStates.h"
#include "game/App/Display/Songs.h"
#include "game/App/Display/Splash.h"
#include "game/App/States/SystemState.h"
#include "game/App/Display/VideoPlayer.h"
#include "game/Menus/Play/CommandWindows.h"
#include "game/Menus/Core/WindowManager.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "render/Device/REImmediate.h"
#include "game/Player/PlayerControl.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackManager.h"
#include "kz/Sound/KZSoundRecords.h"
#include "input/InputManager.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZCommandRing.h"
#include "kz/Core/KZModule.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZResourcePackLoader.h"
#include "kz/Core/KZStateMachine.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "physics/PhysicsWorld.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "kz/World/KZRenderer.h"
#include "render/Device/REDevice.h"
#include "render/Module/RenderModule.h"
#include "effects/FXResource.h"
#include "sound/SoundModule.h"
#include "game/App/Program/InterfaceSetup.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/TabControl.h"

namespace {

// Module start-ups a display made (TRenderDisplay::startedModules_).
constexpr uint32_t kStartedBaseLibrary = 0x01;
constexpr uint32_t kStartedEngineCore = 0x02;
constexpr uint32_t kStartedGameClasses = 0x04;
constexpr uint32_t kStartedDeviceClasses = 0x08;
constexpr uint32_t kStartedSoundAndInput = 0x10;
constexpr uint32_t kStartedWidgetClasses = 0x20;

// Display message ring: 10 entries over 27,680 bytes, messages shorter than
// 2,768 bytes.
constexpr int32_t kDisplayRingEntries = 10;
constexpr int32_t kDisplayRingBytes = 27680;
constexpr int32_t kDisplayRingLimit = 2768;

constexpr int32_t kLanguageWordMax = 32;

// Deletes the display's video player after the game clients drop their
// pointer to it, so that no scene reaches it while it is deactivated.
void DeleteVideoPlayer(const std::vector<TKZClient*>& clients, TVideoPlayer*& player) {
  for (TKZClient* client : clients)
    if (client->IsKindOf(TClient::kClassId)) static_cast<TClient*>(client)->videoPlayer = nullptr;
  delete player;
  player = nullptr;
}

// The sound and input module: counted; the first start-up starts the render
// module, the sound module and the input module; the last shut-down takes the
// render module, the base library, sound and input down.
int32_t g_soundAndInputCount = 0;

HRESULT StartSoundAndInputModule() {
  if (g_soundAndInputCount != 0) {
    ++g_soundAndInputCount;
    return 0;
  }
  HRESULT result = InitRenderEngineModule();
  if (result < 0) return result;
  result = StartSoundModule();
  if (result >= 0) result = StartInputModule();
  if (result < 0) {
    ShutdownRenderEngineModule();
    return result;
  }
  g_soundAndInputCount = 1;
  return result;
}

void ShutdownSoundAndInputModule() {
  if (g_soundAndInputCount <= 0) return;
  if (--g_soundAndInputCount != 0) return;
  ShutdownRenderEngineModule();
  ShutdownBaseLibrary();
  ShutdownSoundModule();
  ShutdownInputModule();
}


void EmptyCoreListener(TKZCoreMessage*, void*) {}

void KeyEventThunk(void* display, TInputEvent* event) {
  static_cast<TRenderDisplay*>(display)->OnKeyEvent(*event);
}
void MouseEventThunk(void* display, TInputEvent* event) {
  static_cast<TRenderDisplay*>(display)->OnMouseEvent(*event);
}
void ControllerEventThunk(void* display, TInputEvent* event) {
  static_cast<TRenderDisplay*>(display)->OnControllerEvent(*event);
}
void SecondPlayerEventThunk(void* display, TInputEvent* event) {
  static_cast<TRenderDisplay*>(display)->OnSecondPlayerEvent(*event);
}
// The asked-for second pad's presses: straight to the state that asks, not
// to the widgets (its accept answers the question, not the focused button).
void SecondPadAskThunk(void* display, TInputEvent* event) {
  static_cast<TRenderDisplay*>(display)->OnAskedSecondPadEvent(*event);
}

bool FromDevices(const TInputEvent& event, uint8_t mask) {
  return event.device && event.device->IsInDeviceMask(mask);
}

template <class T>
void ReleaseObject(T*& object) {
  if (object) {
    object->Release();
    object = nullptr;
  }
}

int64_t Now() { return static_cast<int64_t>(GetMicroseconds()); }

// The client's scene when it is the game's.
TScene* SceneOf(const TKZClient* client) {
  TEObject* scene = client ? client->GetScene() : nullptr;
  return scene && scene->IsKindOf(TScene::kClassId) ? static_cast<TScene*>(scene) : nullptr;
}

TClient* GameClientOf(TKZClient* client) {
  return client && client->IsKindOf(TClient::kClassId) ? static_cast<TClient*>(client) : nullptr;
}

TRenderDisplay* g_processDisplay = nullptr;

// The splash shaders: positions and texture coordinates pass through; the
// picture is multiplied by the fade of register c30.
const char kSplashVertexShader[] =
    "struct VS_OUT { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
    "VS_OUT main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
    "  VS_OUT o; o.position = position; o.uv = uv; return o;\n"
    "}\n";
const char kSplashPixelShader[] =
    "sampler2D picture : register(s0);\n"
    "float Fade : register(c30);\n"
    "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(picture, uv) * Fade; }\n";

// Waits at most `milliseconds` for the thread's last worker to end; true
// when it has (or none was started).
bool WaitForThreadEnd(TEThread* thread, int32_t milliseconds) {
  plat::ThreadHandle* handle = thread ? thread->GetHandle() : nullptr;
  return handle == nullptr || plat::WaitThread(handle, milliseconds);
}

// The lower-case parts of a path ("\" and "/" separate them), "." and ".."
// resolved; *escaped is set when ".." climbs above the first part (the drive).
std::vector<std::string> PathParts(const char* path, bool* escaped) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      if (parts.size() <= 1) *escaped = true;
      else parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (const char* c = path ? path : ""; *c; ++c) {
    if (*c == '\\' || *c == '/') flush();
    else part.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
  }
  flush();
  return parts;
}

bool ContainsNoCase(const char* text, const char* part) {
  std::string a = text ? text : "", b = part ? part : "";
  for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return !b.empty() && a.find(b) != std::string::npos;
}

// Why the start map at `path` cannot be loaded before its load is tried;
// empty when nothing speaks against it.
std::string StartMapProblem(const char* folder, const char* path) {
  if (!IsPathInsideFolder(folder, path)) return "it lies outside the game folder";
  std::string host;
  plat::ResolveHostPath(path, &host);
  const uint32_t attributes = plat::GetFileAttributes(path);
  if (attributes == plat::kInvalidFileAttributes) return "no such file (" + host + ")";
  if (attributes & plat::kAttributeDirectory) return "it is a folder (" + host + ")";
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, path, true))) return "the file cannot be read (" + host + ")";
  return std::string();
}

void ReleaseInterfaceEffectsOfPack(TKZResourcePack* pack, void* context) {
  if (TintManager* widgets = static_cast<TRenderDisplay*>(context)->GetWidgetManager())
    widgets->ReleaseEffectsOf(pack->GetRegisteredResources());
}

}  // namespace

bool IsPathInsideFolder(const char* folder, const char* path) {
  bool escaped = false;
  const std::vector<std::string> base = PathParts(folder, &escaped);
  const std::vector<std::string> parts = PathParts(path, &escaped);
  if (escaped || base.empty() || parts.size() <= base.size()) return false;
  for (size_t i = 0; i < base.size(); ++i)
    if (parts[i] != base[i]) return false;
  return true;
}

bool IsSafeLanguageWord(const char* word) {
  if (!word || !*word) return false;
  int32_t length = 0;
  for (const char* c = word; *c; ++c) {
    const bool letter = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z');
    if (!letter && *c != '_') return false;
    if (++length > kLanguageWordMax) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Construction.

TRenderDisplay::TRenderDisplay()
    : splashLoader_(new TSplashLoader),
      songLoader_(new TThreadLoadSong),
      renderer_(new TRenderer),
      packLoader_(new TKZResourcePackLoader),
      commandWindow_(new TCommandWindow),
      packList_(new TEStringList) {}

TRenderDisplay::~TRenderDisplay() {
  // A display dropped without its shut-down (an early return, a failed test)
  // still closes its world and counts its module start-ups down.
  if (startedModules_ != 0) Shutdown();
  StopVideo();
  DeleteVideoPlayer(clients_, videoPlayer_);
  ClearSplashItems(this);
  ReleaseSplashShaders();
  splashLoader_->Release();
  splashLoader_ = nullptr;
  // The song goes into its heap before the heap goes; the sound thread
  // stops it first.
  if (songSound_ != -1) {
    QueueStopSoundCommand(songSound_);
    WaitForSoundCommands();
  }
  delete songPlayInfo_;
  songPlayInfo_ = nullptr;
  songLoader_->Release();
  songLoader_ = nullptr;
  delete songHeap_;
  songHeap_ = nullptr;
  ShutDownScreenStates();
  delete screenStates_;
  screenStates_ = nullptr;
  for (TKZClient* client : clients_) client->Release();
  clients_.clear();
  ReleaseCore();
  ReleaseObject(packLoader_);
  ReleaseObject(windowManager_);
  delete widgetManager_;
  widgetManager_ = nullptr;
  AskForSecondPad(false);
  ReleaseObject(inputManager_);
  ReleaseObject(swapChain_);
  ReleaseObject(device_);
  delete renderer_;
  renderer_ = nullptr;
  ReleaseObject(settings_);
  delete commandWindow_;
  delete packList_;
}

TRenderDisplay* TRenderDisplay::GetProcessDisplay() { return g_processDisplay; }

HRESULT TRenderDisplay::PostToProcessDisplay(void* context, int32_t code, const void* data, int32_t length) {
  auto* display = static_cast<TRenderDisplay*>(context);
  return display ? display->PostDisplayMessage(code, data, length) : E_FAIL;
}

TKZStateMachine* TRenderDisplay::GetScreenStates() const { return screenStates_; }

void TRenderDisplay::SetWindowedOption(bool windowed) {
  if (settings_) settings_->SetBool("DisplayWindowed", windowed);
}

void TRenderDisplay::SetSettings(TKZPropertyList* settings) {
  if (settings) settings->AddRef();
  ReleaseObject(settings_);
  settings_ = settings;
}

void TRenderDisplay::SetPausedBit(bool paused) {
  stateBits_ = paused ? (stateBits_ | kStatePaused) : (stateBits_ & ~kStatePaused);
  // A paused game's network thread submits no ticks: the core must not wait
  // for one at every frame.
  if (core_) core_->SetTickHold(paused);
}

// ---------------------------------------------------------------------------
// Initialisation chain.

HRESULT TRenderDisplay::Initialize(uint32_t deviceClassId, uint32_t inputClassId, const char* basePath,
                                   const char* logName) {
  // 1. Paths and the frame clock.
  basePath_ = basePath ? basePath : "";
  lastFrameTime_ = Now();
  resourcesPath_ = basePath_.Concat("Resources\\");

  // 2-8. Module start-ups and class registrations.
  HRESULT result = StartupBaseLibrary();
  if (result < 0) return result;
  startedModules_ |= kStartedBaseLibrary;

  InstallEngineModuleHooks();
  result = StartupEngineCore();
  if (result < 0) return result;
  startedModules_ |= kStartedEngineCore;

  result = RegisterGameClasses();
  if (result < 0) return result;
  startedModules_ |= kStartedGameClasses;

  result = RegisterDirect3DDeviceClasses();
  if (result < 0) return result;
  startedModules_ |= kStartedDeviceClasses;

  RegisterInputClasses();  // its result does not stop the chain

  result = StartSoundAndInputModule();
  if (result < 0) return result;
  startedModules_ |= kStartedSoundAndInput;

  result = RegisterWidgetClasses();
  if (result < 0) return result;
  startedModules_ |= kStartedWidgetClasses;

  // 9. The physics SDK.
  if (!PXCSystem::IsInitialized()) {
    result = PXCSystem::InitializePXC();
    if (result < 0) return result;
  }

  // 10. The log file.
  if (logName && *logName) InstallFileDebugStream();

  // 11. The game core. The console's script text runs only with the setting
  // "QACheats" on (read without adding the key).
  result = StartApplication();
  if (result < 0) return result;
  SetConsoleScriptsAllowed(settings_ && settings_->GetType("QACheats") >= 0 && settings_->GetBool("QACheats", false));

  // 12-14. Input manager and device, by class id.
  {
    TERef object;
    result = CreateObjectByClassId(inputClassId, object);
    if (result < 0) return result;
    TInputManager* manager = object.As<TInputManager>();
    if (!manager) return E_FAIL;
    manager->AddRef();
    ReleaseObject(inputManager_);
    inputManager_ = manager;
  }
  {
    TERef object;
    result = CreateObjectByClassId(deviceClassId, object);
    if (result < 0) return result;
    TREDevice* device = object.As<TREDevice>();
    if (!device) return E_FAIL;
    device->AddRef();
    ReleaseObject(device_);
    device_ = device;
  }
  result = device_->InitializeAdapter();
  if (result < 0) return result;
  result = device_->CreateDevice(window_);
  if (result < 0) return result;

  // 15-17. Interface managers, debug channels, expansion packs.
  if (!widgetManager_) widgetManager_ = new TintManager;
  widgetManager_->Activate();
  if (core_) widgetManager_->SetResourceLock(&core_->GetCoreLock());
  if (!windowManager_) {
    TERef manager;
    CreateWindowManager(manager);
    windowManager_ = manager.As<TWindowManager>();
    if (windowManager_) windowManager_->AddRef();
  }
  RegisterDebugChannels();
  ScanExpansionPacks();

  // 18-19. Display mode and input.
  result = SetDisplayMode();
  if (result < 0) return result;
  result = SetUpInput();
  if (result < 0) return result;

  // 20. Video player and splash shaders: a failure only leaves the splashes
  // undrawn.
  if (!videoPlayer_) {
    auto* player = new TBinkVideoPlayer;
    player->SetBasePath(basePath_.CStr());
    videoPlayer_ = player;
  }
  if (CreateSplashShaders() < 0) ReleaseSplash(this);

  // 21-22. Screen states and ambient effects.
  result = CreateScreenStates();
  if (result < 0) return result;
  CreateAmbientEffects();

  // 23-24.
  StartSound();
  currentSongName_ = "0";
  return 0;
}

HRESULT TRenderDisplay::CreateGameCore(TCore** out) {
  *out = new TCore;
  return 0;
}

HRESULT TRenderDisplay::StartApplication() {
  TEThread::SetThreadName("Application thread");

  if (!core_) {
    TCore* core = nullptr;
    HRESULT result = CreateGameCore(&core);
    if (result < 0 || !core) return result < 0 ? result : E_FAIL;
    core_ = core;
  }

  TKZCoreSettings settings;
  settings.multiCore = 1;
  settings.heapSize = 0x100000;
  settings.coreMode = 0;
  settings.openNow = 1;
  settings.optionByte = 0;
  settings.deviceByte = IsMouseControl() ? 1 : 0;
  settings.basePath = basePath_;
  HRESULT result = core_->Initialize(settings);
  if (result < 0) return result;

  if (!baseHandlerAdded_) {
    AddDebugHandler(this, &TRenderDisplay::BaseMessageThunk);
    baseHandlerAdded_ = true;
  }
  if (!coreListenerAdded_) {
    core_->AddMessageHandler(&EmptyCoreListener, this);
    coreListenerAdded_ = true;
  }

  // The language word names folders: anything but a plain word falls back to
  // "ENGLISH".
  TEString language = GetLanguage();
  if (!IsSafeLanguageWord(language.CStr())) language = "ENGLISH";
  TEDictionaryManager::GetInstance()->SetLanguage(language);
  if (TERegionalManager* regional = GetRegionalManager()) regional->Load(core_->GetBasePath().CStr(), language);

  // The resource-pack loader works with the core from now on. The
  // interface's effects keep plain pointers into effect settings: they let go
  // of a pack's before it deactivates (and unloads on the simulation thread).
  packLoader_->SetDeactivateHandler(&ReleaseInterfaceEffectsOfPack, this);
  return packLoader_->SetCore(core_);
}

HRESULT TRenderDisplay::RegisterDebugChannels() {
  int32_t count = 0;
  const TEDebugChannelDef* channels = GetDefaultDebugChannels(&count);
  ConfigureDebugChannels(channels, count);
  return 0;
}

HRESULT TRenderDisplay::SetDisplayMode() {
  if (!device_) return E_FAIL;
  HRESULT result = device_->SetWindowedMode();
  if (result < 0) return result;
  if (!device_->TestDeviceLost()) {
    RestoreDeviceObjects();
    result = RebuildSwapChain(window_);
    if (result < 0) return result;
  }
  const int32_t width = swapChain_ ? swapChain_->width : 0;
  const int32_t height = swapChain_ ? swapChain_->height : 0;
  if (width <= 0 || height <= 0) return E_FAIL;
  result = renderer_->SetPostEffectTargetSize(width, height);
  if (result < 0) return result;
  HandRendererToClients();
  return 0;
}

HRESULT TRenderDisplay::RebuildSwapChain(TPlatformWindow* window) {
  if (!device_) return E_FAIL;
  ReleaseObject(swapChain_);
  TREDisplaySurfaceRequest request;
  // The current display mode: the full screen's, else the desktop's.
  const TREDisplayMode* mode = device_->GetFullScreenMode();
  if (!mode) mode = device_->FindDesktopDisplayMode();
  request.format = mode && mode->format >= 0 ? mode->format : 5;
  request.refreshRate = -1;
  request.window = window;
  request.backBufferCount = 1;
  request.value = 1;
  request.vsync = vsync_ & 1;
  TERef surface;
  HRESULT result = device_->CreateDisplaySurface(surface, request);
  if (result < 0) return result;
  auto* created = surface.As<TREDisplaySurface>();
  if (!created) return E_FAIL;
  swapChain_ = created;
  swapChain_->AddRef();
  return device_->SetDisplaySurface(swapChain_);
}

HRESULT TRenderDisplay::SetUpInput() {
  if (!inputManager_) return E_FAIL;
  inputManager_->ClearListeners();
  secondPadAsk_ = -1;
  LoadGamePadConfig();
  HRESULT result = inputManager_->Initialize(window_, true, true);
  if (result < 0) return result;
  inputManager_->AddListener(this, &KeyEventThunk, kCodeAnyControl, kInputMaskKeyboard, kListenAll);
  inputManager_->AddListener(this, &MouseEventThunk, kCodeAnyControl, kInputMaskMouse, kListenAll);
  inputManager_->SetRumbleEnabled(true);
  return 0;
}

HRESULT TRenderDisplay::CreateScreenStates() {
  const bool fresh = screenStates_ == nullptr;
  if (fresh) {
    screenStates_ = new TSystemStateMachine(this);
    if (!screenStates_) return E_OUTOFMEMORY;
    screenStates_->SetChangePolicy(kStateChangeLastWinsToo);
    HRESULT result = AddScreenStates(screenStates_);
    if (result < 0) return result;
    screenStates_->Start();
    screenStates_->ChangeState("Bootup");
  }
  if (!displayMessages_) {
    TKZCommandRing* ring = new TKZCommandRing;
    HRESULT result = ring->SetUp(kDisplayRingEntries, kDisplayRingBytes, kDisplayRingLimit);
    if (result < 0) {
      delete ring;
      return result;
    }
    TECriticalSectionGuard guard(displayLock_);
    displayMessages_ = ring;
  }
  if (!screenStates_->GetMessageRing()) {
    HRESULT result = screenStates_->CreateMessageRing(kDisplayRingEntries, kDisplayRingBytes, kDisplayRingLimit);
    if (result < 0) return result;
  }
  if (fresh) {
    screenStates_->Update();
    if (TKZBaseState* state = screenStates_->GetCurrentState()) state->Update(0, 0);
  }
  // Other threads (the network thread's notifications) post through the
  // process-wide hook.
  g_processDisplay = this;
  SetNetworkNotificationCallback(&TRenderDisplay::PostToProcessDisplay, this);
  return 0;
}

void TRenderDisplay::ShutDownScreenStates() {
  if (g_processDisplay == this) {
    SetNetworkNotificationCallback(nullptr, nullptr);
    g_processDisplay = nullptr;
  }
  if (screenStates_) screenStates_->Shutdown();
  TKZCommandRing* ring = nullptr;
  {
    TECriticalSectionGuard guard(displayLock_);
    ring = displayMessages_;
    displayMessages_ = nullptr;
  }
  delete ring;
}

HRESULT TRenderDisplay::CreateAmbientEffects() {
  // The option is copied into the factory before the manager is made.
  bool enabled = GetAmbientFactory()->enabled != 0;
  if (!ambientManager_ && settings_) enabled = settings_->GetBool("amBX", true);
  StartAmbientEffects(basePath_.CStr(), enabled, &ambientManager_);
  return 0;
}

void TRenderDisplay::StartSound() {
  const TSEManagerConfigRecord record = MakeDisplaySoundConfig(basePath_.CStr(), 0, 2);
  QueueInitManagerCommand(&record);
  QueueSetSFXVolume(1.0f);
  QueueSetSpeechVolume(1.0f);
  QueueSetMusicVolume(1.0f);
  if (record.config.quality == 0 && videoPlayer_) videoPlayer_->SetSoundOn(false);
}

void TRenderDisplay::ApplyVolumes() {
  const TGameSettingsValues& values = GetGameSettingsValues();
  QueueUpdateSoundConfigCommand(static_cast<float>(values.soundConfig[0]), static_cast<float>(values.soundConfig[1]),
                                static_cast<float>(values.soundConfig[2]));
}

// ---------------------------------------------------------------------------
// Shut-down.

void TRenderDisplay::Shutdown() {
  // The loader threads end before the modules they use go down. The waits
  // are bounded: a load stuck on its file must not hang the process at exit.
  if (!WaitForThreadEnd(splashLoader_, loaderThreadWaitMs_))
    DebugPrintf("Shutdown: the splash loader did not end within %d ms; shutting down without it",
                kDebugWarning, loaderThreadWaitMs_);
  if (!WaitForThreadEnd(songLoader_, loaderThreadWaitMs_))
    DebugPrintf("Shutdown: the song loader did not end within %d ms; shutting down without it",
                kDebugWarning, loaderThreadWaitMs_);
  if (baseHandlerAdded_) {
    RemoveDebugHandler(this, &TRenderDisplay::BaseMessageThunk);
    baseHandlerAdded_ = false;
  }

  // A display shut down in play: its active clients let go of what they
  // hold of the map (a running flight's camera moves, a rail) before the
  // world that owns it closes.
  for (TKZClient* client : clients_)
    if (client->IsActive()) client->Deactivate();

  // Close the world. The wait is bounded: a world that never reports closed
  // must not hang the process at exit.
  if (core_) {
    core_->GetLoadedMapName().Clear();
    if (!core_->CloseWorldAndWait(worldCloseTimeoutMs_))
      DebugWrite(kDebugWarning, "Shutdown: the world did not close in time; shutting down anyway");
  }

  for (TKZClient* client : clients_) client->Release();
  clients_.clear();
  ReleaseCore();

  ReleaseObject(windowManager_);
  delete widgetManager_;
  widgetManager_ = nullptr;

  // Count the module start-ups down, each shutting its module down at 0.
  if (startedModules_ & kStartedWidgetClasses) ShutdownWidgetClasses();
  if (startedModules_ & kStartedGameClasses) ShutdownGameClasses();
  if (startedModules_ & kStartedEngineCore) ShutdownEngineCore();
  if (startedModules_ & kStartedDeviceClasses) ReleaseDirect3DDeviceClasses();
  if (startedModules_ & kStartedSoundAndInput) {
    ShutdownSoundAndInputModule();
  } else if (startedModules_ & kStartedBaseLibrary) {
    // The sound and input module's shut-down ends the chain's own base
    // library start-up; without it, end it here.
    ShutdownBaseLibrary();
  }
  startedModules_ = 0;

  if (FindAmbientFactory()) ShutdownAmbientEffects(&ambientManager_);
  PXCSystem::ShutdownPXC();
}

void TRenderDisplay::ReleaseCore() {
  if (!core_) return;
  // The screen states listen to the core: they are done before it goes.
  ShutDownScreenStates();
  if (coreListenerAdded_) {
    core_->RemoveMessageHandler(&EmptyCoreListener, this);
    coreListenerAdded_ = false;
  }
  if (packLoader_) packLoader_->SetCore(nullptr);
  if (widgetManager_) widgetManager_->SetResourceLock(nullptr);
  TCore* core = core_;
  core_ = nullptr;
  // Its threads stop (and are waited for) while the whole core still stands:
  // a simulation thread still closing the world must not outlive what it
  // uses, whoever else holds the core.
  core->Shutdown();
  core->Release();
}

// ---------------------------------------------------------------------------
// Game start and stop.

void FillRenderSettings(const TGraphicsDetailValues& detail, TRERenderSettings* settings) {
  *settings = TRERenderSettings();
  TREShadowSettings& shadows = settings->shadows;
  shadows.nearSliceFar = 15.0f;
  shadows.farSliceNear = 13.5f;
  shadows.farSliceFar = 80.0f;
  shadows.farBlend = 4.0f;
  shadows.strength = 1.0f;
  shadows.nearWidth = shadows.nearHeight = 1024;
  shadows.farWidth = shadows.farHeight = 512;
  shadows.colour = 0x323232;
  const float axis = 0.70710677f;  // (0, -1, -1) normalised
  shadows.lightDirection[0] = 0.0f;
  shadows.lightDirection[1] = -axis;
  shadows.lightDirection[2] = -axis;
  settings->bloom = detail.bloom;
  settings->effectByte3 = detail.normalMapping;
  settings->effectByte4 = detail.distortion;
  settings->effectByte1 = detail.depthOfField;
  settings->effectByte2 = detail.edgeBlur;
  settings->byteA = detail.motionBlur;
  // Enable bits: detail 0 the near map, 2 both, otherwise the far map.
  shadows.enableBits = 2;
  if (!detail.shadowsEnabled) {
    shadows.enableBits = 0;
  } else {
    if (detail.shadowDetail == 2) shadows.enableBits = 3;
    else if (detail.shadowDetail == 0) shadows.enableBits = 1;
    if (detail.shadowDetail != 2) {
      shadows.nearWidth = shadows.nearHeight = 512;
      shadows.farWidth = shadows.farHeight = 256;
    }
  }
  settings->wordC = static_cast<uint32_t>(detail.shadowDetail);  // carried
}

HRESULT TRenderDisplay::StartGame() {
  engineStarted_ = true;
  ClearSplashItems(this);
  ApplyGraphicsDetail();
  RestartAmbientEffects(&ambientManager_);

  TRERenderSettings settings;
  FillRenderSettings(graphicsDetail_, &settings);
  renderer_->SetRenderSettings(settings);

  TKZClient* client = nullptr;
  if (AddLocalClient(&client, 0, 1) >= 0 && client) {
    clients_.push_back(client);
    commandWindow_->SetClient(client);
  }
  NotifyScreenStatesGameStarted(core_ ? reinterpret_cast<TEObject*>(core_->GetResourceManager()) : nullptr);

  if (device_ && core_ && !device_->TestDeviceLost()) {
    renderer_->Initialize(reinterpret_cast<TEObject*>(core_->GetResourceManager()), device_);
    if (widgetManager_) widgetManager_->SetRenderContext(device_, core_->GetResourceManager());
    ApplyInterfaceSettings(widgetManager_, core_->GetResourceManager());
    if (widgetManager_) widgetManager_->CreateDeviceObjects();
  }
  CreateMultiplayerMapList();
  RegisterProfileOptions();
  SetUpInterface();
  HandRendererToClients();
  ApplyVolumes();
  return 0;
}

void TRenderDisplay::StopGame() {
  ClearSplashItems(this);
  StopVideo();
  DeleteVideoPlayer(clients_, videoPlayer_);
  ShutDownScreenStates();
  NotifyScreenStatesGameStopped();
  ReleaseDeviceObjects();
  if (packLoader_) packLoader_->SetCore(nullptr);
  ReleaseObject(swapChain_);
  if (device_) device_->ReleaseDevice();
  StopAmbientEffects(&ambientManager_);
  ShutdownNetworkLayer();
}

HRESULT TRenderDisplay::SetUpInterface() {
  // The interface fonts of the language; a font file that cannot be opened
  // or read is an unreadable installation.
  if (core_) {
    int32_t fonts = 0;
    {
      TECriticalSectionGuard guard(core_->GetCoreLock());
      if (TKZResourceManager* manager = core_->GetResourceManager()) fonts = manager->LoadFonts();
    }
    if (fonts == 1 || fonts == 2) core_->PostStatus(kCoreStatusInstallFileUnreadable);
  }
  // Every window listed so far binds to the interface and activates; the
  // console attaches last, bound and activated at once.
  commandWindow_->SetWindowManager(windowManager_);
  if (windowManager_ && !windowManager_->IsActive()) {
    windowManager_->BindAll(widgetManager_, core_ ? core_->GetWorld() : nullptr);
    windowManager_->ActivateAll();
    if (!commandWindow_->GetManager()) commandWindow_->AttachToManager(windowManager_);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Device objects.

HRESULT TRenderDisplay::ReleaseDeviceObjects() {
  if (core_) core_->ReleaseDeviceObjects();
  if (engineStarted_) {
    renderer_->Shutdown();
    ReleaseObject(swapChain_);
  }
  if (videoPlayer_) {
    videoPlayer_->ClearFlags(TVideoPlayer::kFlagDeviceAvailable | TVideoPlayer::kFlagReleasePending);
    videoPlayer_->ReleaseDeviceObjects();
  }
  if (widgetManager_) widgetManager_->ReleaseDeviceObjects();
  for (TSplashItem* item : splashItems_) item->ReleaseDeviceObjects();
  ReleaseSplashShaders();
  return 0;
}

HRESULT TRenderDisplay::RestoreDeviceObjects() {
  if (!core_) return 0;
  core_->RestoreDeviceObjects(device_);
  if (engineStarted_) renderer_->Initialize(reinterpret_cast<TEObject*>(core_->GetResourceManager()), device_);
  for (TSplashItem* item : splashItems_) item->RestoreDeviceObjects();
  if (CreateSplashShaders() < 0) return -1;
  if (videoPlayer_) videoPlayer_->RestoreDevice();
  if (widgetManager_) widgetManager_->SetRenderContext(device_, core_->GetResourceManager());
  if (widgetManager_) widgetManager_->CreateDeviceObjects();
  return 0;
}

HRESULT TRenderDisplay::CreateSplashShaders() {
  if (splashPixelShader_) return 0;
  if (!device_) return E_FAIL;
  TEResourceList noIncludes;
  TERef vertex;
  HRESULT result = device_->CompileVertexShader(vertex, kSplashVertexShader, &noIncludes, nullptr);
  if (result < 0) return result;
  TERef pixel;
  result = device_->CompilePixelShader(pixel, kSplashPixelShader, &noIncludes, nullptr);
  if (result < 0) return result;
  auto* vertexShader = vertex.As<TREVertexShader>();
  auto* pixelShader = pixel.As<TREPixelShader>();
  if (!vertexShader || !pixelShader) return E_FAIL;
  ReleaseSplashShaders();
  vertexShader->AddRef();
  pixelShader->AddRef();
  splashVertexShader_ = vertexShader;
  splashPixelShader_ = pixelShader;
  return 0;
}

void TRenderDisplay::ReleaseSplashShaders() {
  ReleaseObject(splashPixelShader_);
  ReleaseObject(splashVertexShader_);
}

// ---------------------------------------------------------------------------
// Clients.

namespace {

// A view's aspect in a split layout: the device's, halved side by side (1),
// doubled stacked (2); the four quarters (3) keep it.
float SplitViewAspect(float deviceAspect, int32_t layout) {
  return deviceAspect * (layout == 1 ? 0.5f : layout == 2 ? 2.0f : 1.0f);
}

}  // namespace

HRESULT TRenderDisplay::AddLocalClient(TKZClient** out, int32_t splitPosition, int32_t firstClient) {
  *out = nullptr;
  if (!core_) return E_FAIL;
  TKZClientSettings descriptor;
  descriptor.words[0] = splitPosition;
  descriptor.words[1] = firstClient;
  descriptor.fadeRecord = &displayFade_;
  TERef created;
  HRESULT result = core_->AddClient(created, descriptor);
  TKZClient* client = created.As<TKZClient>();
  if (result < 0 || !client) return result < 0 ? result : E_FAIL;
  if (TScene* scene = SceneOf(client)) {
    TSceneDetailValues detail;
    detail.waterReflection = graphicsDetail_.waterReflection;
    detail.sunGlare = graphicsDetail_.sunGlare;
    detail.terrainDetailRange = graphicsDetail_.terrainDetailRange;
    detail.particleDetail = graphicsDetail_.particleDetail;
    detail.normalMapping = graphicsDetail_.normalMapping;
    scene->ApplyMapSceneSettings(nullptr, detailLevel_, detail);
    scene->videoFolder = basePath_;
  }
  if (TClient* game = GameClientOf(client)) {
    game->videoPlayer = videoPlayer_;
    game->pauseCallback = &OnClientPauseRequest;
    game->pauseOwner = this;
    game->AttachWindows(windowManager_);
    if (game->cameraManager && device_)
      game->cameraManager->SetAspectRatio(SplitViewAspect(device_->aspect, renderer_ ? renderer_->requestedSplitLayout : 0));
  }
  if (device_ && !device_->TestDeviceLost()) client->RestoreDeviceObjects(device_);
  client->AddRef();  // the caller's reference
  *out = client;
  return 0;
}

TKZClient* TRenderDisplay::GetClient(int32_t index) const {
  if (index < 0 || index >= GetClientCount()) return nullptr;
  return clients_[static_cast<size_t>(index)];
}

void TRenderDisplay::HandRendererToClients() {
  // Clients draw through the renderer handed to them at render time.
}

void TRenderDisplay::SetActiveController(int32_t index) {
  if (index == activeController_) return;
  activeController_ = index;
  if (inputManager_) {
    for (int32_t handle : inputRegistrations_) inputManager_->RemoveListener(handle);
  }
  inputRegistrations_.clear();
  if (index == -1) {
    for (TKZClient* client : clients_) client->SetActiveControl(nullptr);
    return;
  }
  SendKeyBindings();
  if (inputManager_ && index >= 0 && index <= 3) {
    inputRegistrations_.push_back(inputManager_->AddListener(
        this, &ControllerEventThunk, kCodeAnyControl, static_cast<uint8_t>(kInputMaskController0 << index), kListenAll));
  }
  // The first player's options for that controller (once they are declared).
  TKZOptionsStorePC* profiles = optionStores_[0];
  if (profiles && profiles->IsUserReady(0)) ApplyProfileOptions(nullptr, nullptr, 0);
}

void TRenderDisplay::SendKeyBindings() {
  // Each client plays with the pad of its own index.
  for (size_t i = 0; i < clients_.size(); ++i) {
    TERef control;
    TECreateObject<TGamepadInputControl>(control);
    auto* pad = control.As<TGamepadInputControl>();
    if (!pad) continue;
    pad->pad = inputManager_ ? inputManager_->GetGamepad(static_cast<int32_t>(i)) : nullptr;
    // The client's cut-scene control reads the same pad.
    if (TClient* game = GameClientOf(clients_[i])) {
      TECreateObject<TCutSceneInputControl>(game->cutSceneControl);
      if (auto* cutScene = game->cutSceneControl.As<TCutSceneInputControl>()) cutScene->pad = pad->pad;
    }
    clients_[i]->SetActiveControl(pad);
  }
}

void TRenderDisplay::BeginSplitScreen(int32_t, int32_t mode) {
  splitScreenMode_ = mode;
  if (clients_.size() == 1) {
    TKZClient* client = nullptr;
    if (AddLocalClient(&client, 1, 0) >= 0 && client) clients_.push_back(client);
  }
  // The match's players are the screen's: their names head the score rows.
  TEStringList& names = SessionPlayerNames();
  names.SetCount(0);
  for (size_t i = 0; i < clients_.size(); ++i) AddLocalPlayerName(names, static_cast<int32_t>(i));
  if (inputManager_) {
    inputRegistrations_.push_back(inputManager_->AddListener(
        this, &SecondPlayerEventThunk, kCodeAnyControl, static_cast<uint8_t>(kInputMaskController0 << 1), kListenAll));
  }
  SendKeyBindings();
  for (TKZClient* client : clients_) {
    if (TClient* game = GameClientOf(client); game && game->cameraManager) game->cameraManager->SetFovScale(0.6f);
    if (TScene* scene = SceneOf(client)) {
      scene->EnterSplitScreen();
      SetSceneEffectsDetail(scene, 0.3f, 2);
    }
  }
}

void TRenderDisplay::EndSplitScreen() {
  if (clients_.size() >= 2) {
    TKZClient* client = clients_.back();
    if (client->IsActive()) client->Deactivate();
    if (TScene* scene = SceneOf(client); scene && scene->HasLoadedMap()) scene->CloseLoadedMap();
    clients_.pop_back();
    // The core lets go of it as well: it is no player any more, and must not
    // be updated, drawn or handed device objects again.
    if (core_) core_->RemoveClient(client);
    client->Release();
    if (!inputRegistrations_.empty()) {
      if (inputManager_) inputManager_->RemoveListener(inputRegistrations_.back());
      inputRegistrations_.pop_back();
    }
  }
  splitScreenMode_ = 0;
  renderer_->SetRenderSettings(renderer_->settings);
  for (TKZClient* client : clients_) {
    if (TClient* game = GameClientOf(client); game && game->cameraManager) game->cameraManager->SetFovScale(1.0f);
    if (TScene* scene = SceneOf(client)) {
      scene->LeaveSplitScreen();
      SetSceneEffectsDetail(scene, 1.0f, 1);
    }
  }
}

void TRenderDisplay::AskForSecondPad(bool asking) {
  if (asking == IsAskingForSecondPad() || !inputManager_) return;
  if (asking) {
    // Every pad's presses: which pad is the second player's depends on
    // whether the first plays with the mouse (then it is the first pad).
    secondPadAsk_ = inputManager_->AddListener(this, &SecondPadAskThunk, kCodeAnyControl, kInputMaskAnyPad,
                                               kListenPresses);
  } else {
    inputManager_->RemoveListener(secondPadAsk_);
    secondPadAsk_ = -1;
  }
}

void TRenderDisplay::OnAskedSecondPadEvent(const TInputEvent& event) {
  TGamepad* pad = inputManager_ ? inputManager_->GetGamepad(1) : nullptr;
  if (pad == nullptr || event.device != pad) return;
  if (TSystemState* state = GetCurrentSystemState()) state->OnSecondPadEvent(event, GetControllerDevice(1));
}

TEObject* TRenderDisplay::GetControllerDevice(int32_t index) const {
  if (index == -1) index = activeController_;
  if (index == -1 || !inputManager_) return nullptr;
  // Devices travel to the screen states as opaque pointers.
  return reinterpret_cast<TEObject*>(inputManager_->GetGamepad(index));
}

TEObject* TRenderDisplay::GetMouse() const {
  return inputManager_ ? reinterpret_cast<TEObject*>(inputManager_->GetMouse()) : nullptr;
}

// ---------------------------------------------------------------------------
// Maps and screen-state requests.

namespace {

// False for an empty name or one beginning with "\"; true when it begins
// with ".." or ".\" or carries no drive.
bool IsBareFileName(const char* name) {
  if (!name || !*name || name[0] == '\\') return false;
  if (name[0] == '.' && (name[1] == '.' || name[1] == '\\')) return true;
  return name[1] != ':';
}

}  // namespace

TEString TRenderDisplay::MapPathForName(const TEString& basePath, const char* name) {
  if (!IsBareFileName(name)) return TEString(name);
  TEString path = basePath;
  path.AppendCString("Maps\\");
  path.AppendCString(name);
  return path;
}

void TRenderDisplay::LoadMaps(const char* const* names, int32_t count) {
  TGameSS* game = GetGameScreenState();
  if (game && count > 0) {
    std::vector<TEString> paths;
    for (int32_t i = 0; i < count; ++i) {
      if (names[i] && *names[i]) paths.push_back(MapPathForName(basePath_, names[i]));
    }
    DebugPrintf("Loading map: %s", kDebugProgress, names[0] ? names[0] : "");
    game->SetPlaylist(paths);
    game->NextPlaylistMap();
    if (!screenStates_->IsCurrentState("Game")) {
      if (activeController_ == -1) SetActiveController(0);
      screenStates_->ChangeState("Game");
    }
  }
  ResetMusicRequest();
}

bool TRenderDisplay::StartMapFromStartupText() {
  if (startMapText_.Length() < 6) return false;
  StopSong();
  // Used once: a map that fails to load brings the game back to the profile
  // choice, which must not start it again and again.
  const TEString name = startMapText_;
  startMapText_.Clear();
  const char* text = name.CStr();
  // A start map comes from outside: one outside the game folder is never
  // opened, and one that is missing or unreadable stops the game as a
  // missing map file does, with the reason said.
  const TEString path = MapPathForName(basePath_, text);
  const std::string problem = StartMapProblem(basePath_.CStr(), path.CStr());
  if (!problem.empty()) {
    const std::string line = "Start map \"" + std::string(text) + "\" not loaded: " + problem;
    DebugPrintf("%s", kDebugError, line.c_str());
    ReportBootFailure(kBootFailureStartMap, line.c_str());
    RequestDirtyDisc();
    return true;
  }
  if (quickMatchCommand_ != 0) {
    if (TGameSS* game = GetGameScreenState()) {
      game->SetQuickMatch(text, quickMatchCommand_, quickMatchPlayerName_.CStr());
      if (activeController_ == -1) SetActiveController(0);
      if (!screenStates_->IsCurrentState("Game")) screenStates_->ChangeState("Game");
    }
    return true;
  }
  startMapLoading_ = true;
  LoadMaps(&text, 1);
  return true;
}

void TRenderDisplay::RequestExit() {
  StopSong();
  if (!screenStates_) return;
  if (screenStates_->IsCurrentState("Game")) {
    if (TGameSS* game = GetGameScreenState()) game->LeaveGame(false, true);
    return;
  }
  if (screenStates_->IsCurrentState("Exit")) return;
  screenStates_->ChangeState("Exit");
}

TGameSS* TRenderDisplay::GetGameScreenState() const {
  return screenStates_ ? dynamic_cast<TGameSS*>(screenStates_->FindState(KZStateNameHash("Game"))) : nullptr;
}

TPlayGS* TRenderDisplay::GetCurrentPlay() const {
  if (!screenStates_ || !screenStates_->IsCurrentState("Game")) return nullptr;
  TGameSS* game = GetGameScreenState();
  return game && game->IsCurrentGameState("Play") ? game->GetPlayState() : nullptr;
}

void TRenderDisplay::ResumeFromPause() {
  TPlayGS* play = GetCurrentPlay();
  if (play && play->IsCurrentPlayState("Pause")) static_cast<TPausePS*>(play->GetCurrentPlayState())->Resume();
}

TKZBaseState* TRenderDisplay::RequestDirtyDisc() {
  if (!screenStates_) return nullptr;
  screenStates_->ChangeState("DirtyDisc");
  return screenStates_->FindState(KZStateNameHash("DirtyDisc"));
}

void TRenderDisplay::ReportBootFailure(int32_t code, const char* text) {
  if (bootFailureCode_ != kBootFailureNone || code == kBootFailureNone) return;
  bootFailureCode_ = code;
  bootFailureText_ = text && *text ? text : "a file of the installation could not be read";
  if (headless_) RequestExitFlag();
}

void TRenderDisplay::NoteBootFailure(int32_t code) {
  // The failure was logged (on this thread or the core's) before it was
  // seen here: the log is taken in first, so its last error is the failure's.
  DrainDebugMessages();
  const char* text = lastErrorText_.CStr();
  // A read failure names its file: the system pack and the start map have
  // codes of their own.
  if (code == kBootFailureInstallFile && ContainsNoCase(text, "System.spk")) code = kBootFailureSystemPack;
  else if (code == kBootFailureInstallFile && startMapLoading_) code = kBootFailureStartMap;
  startMapLoading_ = false;
  ReportBootFailure(code, text);
}

// ---------------------------------------------------------------------------
// Input routing.

bool IsDeviceKey(uint32_t key) {
  switch (key) {
    case plat::kVkTab:
    case plat::kVkReturn:
    case plat::kVkEscape:
    case plat::kVkSpace:
    case plat::kVkPrior:
    case plat::kVkNext:
    case plat::kVkEnd:
    case plat::kVkHome:
    case plat::kVkInsert:
    case plat::kVkDelete:
      return true;
    default:
      return key >= plat::kVkF1 && key <= plat::kVkF24;
  }
}

TSystemState* TRenderDisplay::GetCurrentSystemState() const {
  return screenStates_ ? dynamic_cast<TSystemState*>(screenStates_->GetCurrentState()) : nullptr;
}

// The shown panel's buttons say in the log when they are clicked: until the
// menus land, that is what a click of the test panel does.
static void LogButtonClicks(TintComponent* panel) {
  TEObjectList buttons;
  panel->CollectByKind(TintButton::kClassId, &buttons);
  for (int32_t i = 0; i < buttons.GetCount(); ++i)
    static_cast<TintButton*>(buttons.GetItem(i))->clickListeners.Add(nullptr, [](void*, void* record) {
      DebugPrintf("Interface button %s clicked", kDebugInfo, (*static_cast<TintComponent**>(record))->GetName().CStr());
    });
}

// Likewise its option selectors say which entry they show after a step.
static void LogSelectorSteps(TintComponent* panel) {
  TEObjectList selectors;
  panel->CollectByKind(TintTabControl::kClassId, &selectors);
  for (int32_t i = 0; i < selectors.GetCount(); ++i)
    static_cast<TintTabControl*>(selectors.GetItem(i))->changeListeners.Add(nullptr, [](void*, void* record) {
      const auto* selector = *static_cast<TintTabControl**>(record);
      DebugPrintf("Interface selector %s shows entry %d", kDebugInfo, selector->GetName().CStr(),
                  selector->GetSelected());
    });
}

bool TRenderDisplay::OfferKeyToWidgets(int32_t key, int32_t kind, int32_t modifiers) {
  if (!widgetManager_) return false;
  if (kind == kInputPressed) return widgetManager_->KeyDown(key, modifiers);
  if (kind == kInputReleased) return widgetManager_->KeyUp(key, modifiers);
  return false;
}

bool TRenderDisplay::OfferPadToWidgets(int32_t code, int32_t kind) {
  return widgetManager_ && widgetManager_->PadInput(code, kind) != nullptr;
}

void TRenderDisplay::OnKeyEvent(const TInputEvent& event) {
  if (!engineStarted_ || !inputManager_) return;
  TKeyboard* keyboard = inputManager_->GetKeyboard();
  if (!keyboard) return;
  // Keys arrive as virtual keys, their DirectInput code in the extra word.
  const TInputEvent& key = event;
  // The window's key messages bring every other key to the widget manager;
  // only the keys they leave out come this way.
  if (IsDeviceKey(static_cast<uint32_t>(key.code)) &&
      OfferKeyToWidgets(key.code, key.kind, GetModifierMask(keyboard)))
    return;
  if (TSystemState* state = GetCurrentSystemState()) state->OnKeyEvent(key, keyboard);
}

void TRenderDisplay::OnMouseEvent(const TInputEvent& event) {
  if (widgetManager_ && widgetManager_->WantsCursor() && event.code >= 271 && event.code <= 275 &&
      (event.kind == kInputPressed || event.kind == kInputReleased) &&
      widgetManager_->MouseEvent(event.code, event.kind, static_cast<int32_t>(lastMouseX_),
                                 static_cast<int32_t>(lastMouseY_)))
    return;
  if (TSystemState* state = GetCurrentSystemState()) state->OnPointerEvent(event, GetMouse());
}

void TRenderDisplay::OnControllerEvent(const TInputEvent& event) {
  TSystemState* state = GetCurrentSystemState();
  bool offered = false;
  if (!IsMouseControl()) {
    TEObject* pad = GetControllerDevice(-1);
    if (state) state->OnPadEvent(event, pad);
    offered = true;
    // The screen state's answer is not asked: the widget manager sees the
    // event either way.
    const bool consumed = OfferPadToWidgets(event.code, event.kind);
    if (!consumed && FromDevices(event, kInputMaskController0) && state) state->OnPadButtonEvent(event, pad);
  }
  if (splitScreenMode_ != 0) {
    if (!offered) OfferPadToWidgets(event.code, event.kind);
    if (FromDevices(event, kInputMaskController0 << 1) && state)
      state->OnSecondPadEvent(event, GetControllerDevice(1));
  }
}

void TRenderDisplay::OnSecondPlayerEvent(const TInputEvent& event) {
  if (IsMouseControl()) return;
  if (OfferPadToWidgets(event.code, event.kind)) return;
  if (TSystemState* state = GetCurrentSystemState()) state->OnSecondPadEvent(event, GetControllerDevice(1));
}

// ---------------------------------------------------------------------------
// Pause, songs, video, online.

void TRenderDisplay::PauseGame(bool mark, int32_t value) {
  TPlayGS* play = GetCurrentPlay();
  if (!play || !play->IsCurrentPlayState("Default")) return;
  play->GetMachine().ChangeState("Pause");
  if (mark) {
    auto* pause = static_cast<TPausePS*>(play->GetMachine().FindState(KZStateNameHash("Pause")));
    if (pause) pause->MarkOpenedFromOutside(value);
  }
}

void TRenderDisplay::UnpauseGame() {
  if (IsNetworked()) return;
  SetPausedBit(false);
  SetGamePaused(false);
}

void TRenderDisplay::StopSong() {
  if (songState_ == 1) {
    // A song still loading is given up, or it would start once loaded, after
    // whatever stopped it (the start map, a game) had begun.
    songLoader_->GiveUpSong();
  } else if (songState_ == 2) {
    // The sound thread stops the song before the song and its heap go.
    if (songSound_ != -1) {
      QueueStopSoundCommand(songSound_);
      WaitForSoundCommands();
    }
    songSound_ = -1;
    delete songPlayInfo_;
    songPlayInfo_ = nullptr;
    songLoader_->ReleaseSong();
  } else {
    return;
  }
  // A load still running keeps its heap until the display goes.
  if (!songLoader_->IsRunning()) {
    delete songHeap_;
    songHeap_ = nullptr;
  }
  songState_ = 3;
}

void TRenderDisplay::RequestSong(const char* name) {
  if (!name || std::strcmp(name, currentSongName_.CStr()) != 0) StopSong();
  if (!name || songSound_ != -1 || songState_ == 1 || songState_ == 2) return;
  // The last song's thread has ended (its load finished) before a new one.
  // The wait is bounded: a load that is still stuck keeps its heap and the
  // new song is not started (a later request tries again).
  // Once given up, later requests only look (a stuck load would otherwise
  // cost every frame that asks for a song the whole wait).
  if (!WaitForThreadEnd(songLoader_, songLoadGivenUp_ ? 0 : loaderThreadWaitMs_)) {
    if (!songLoadGivenUp_)
      DebugPrintf("Song \"%s\" not started: the last song's load did not end within %d ms",
                  kDebugWarning, name, loaderThreadWaitMs_);
    songLoadGivenUp_ = true;
    return;
  }
  songLoadGivenUp_ = false;
  delete songHeap_;
  auto* heap = new TEThreadSafeDLHeap;
  heap->SetName("Song");
  heap->CreateDefault();
  songHeap_ = heap;
  currentSongName_ = name;
  const TEString path = TEString(basePath_).AppendCString("Resources\\Songs\\").AppendCString(name);
  songLoader_->PrepareSong(songHeap_, path.CStr());
  if (!songLoader_->IsRunning()) songLoader_->Start(0);
  songState_ = 1;
}

void TRenderDisplay::PlayStreamedSong(const char* name) {
  if (!name) return;
  TSEStreamPlayInfo info;
  info.SetName(TEString("Resources\\Songs\\").AppendCString(name).CStr());
  info.songFlag = 1;
  info.channel = TSEStreamPlayInfo::kMusic;
  QueuePlayStreamCommand(0, info);
}

void TRenderDisplay::StartLoadedSong() {
  if (songSound_ != -1 || songState_ != 1 || !songLoader_->GetLoadedEvent().IsSignalled()) return;
  delete songPlayInfo_;
  songPlayInfo_ = new TSESamplePlayInfo;
  songPlayInfo_->sample = songLoader_->GetLoadedSong();
  songPlayInfo_->SetLooping(true);
  songSound_ = QueuePlaySongNonInterruptableCommand(*songPlayInfo_);
  songState_ = 2;
}

void TRenderDisplay::StopVideo() {
  if (!videoPlayer_) return;
  const int32_t state = videoPlayer_->GetState();
  if (state == TVideoPlayer::kPlaying || state == TVideoPlayer::kPaused) videoPlayer_->Stop();
  if (state != TVideoPlayer::kClosed) {
    videoPlayer_->CloseVideo();
    videoPlayer_->SetState(TVideoPlayer::kClosed);
  }
}

bool TRenderDisplay::IsVideoIdle() { return !videoPlayer_ || videoPlayer_->GetState() == TVideoPlayer::kClosed; }

void TRenderDisplay::StopVideoAndSplash() {
  ClearSplashItems(this);
  StopVideo();
  if (widgetManager_) widgetManager_->StopAll();
}

TMessageBoxWindow* TRenderDisplay::GetMessageBox() const {
  if (clients_.empty() || !clients_[0]->IsKindOf(TClient::kClassId)) return nullptr;
  return &static_cast<TClient*>(clients_[0])->messageBox;
}

bool TRenderDisplay::ActivateLoadedSystemPack() {
  if (!core_ || !packLoader_) return false;
  TECriticalSectionGuard guard(core_->GetCoreLock());
  // The loader names its records with the resource folder in front.
  TKZResourcePackRPL* record = nullptr;
  for (int32_t i = 0; i < packLoader_->GetRecordCount() && !record; ++i) {
    TKZResourcePackRPL* candidate = packLoader_->GetRecord(i);
    const char* name = candidate ? candidate->name.CStr() : "";
    const char* slash = std::strrchr(name, '\\');
    if (strcasecmp(slash ? slash + 1 : name, "System.spk") == 0) record = candidate;
  }
  TKZCResourcePackManager* manager = GetResourcePackManager(core_);
  if (!record || !manager || !record->loaded || record->packHandle < 0) return false;
  if (!record->active) manager->ActivatePack(record->packHandle);
  return record->active != 0;
}

void TRenderDisplay::NotifyScreenStatesGameStarted(TEObject* viewData) {
  if (!screenStates_) return;
  for (int32_t i = 0; i < screenStates_->GetStateCount(); ++i)
    if (auto* state = dynamic_cast<TSystemState*>(screenStates_->GetState(i))) state->OnGameStarted(viewData);
}

void TRenderDisplay::NotifyScreenStatesGameStopped() {
  if (!screenStates_) return;
  for (int32_t i = 0; i < screenStates_->GetStateCount(); ++i)
    if (auto* state = dynamic_cast<TSystemState*>(screenStates_->GetState(i))) state->OnGameStopped();
}

bool TRenderDisplay::RunOnlineAction(int32_t, bool) { return false; }

void TRenderDisplay::PostNetworkCommand(int32_t number, const void* data, int32_t length) {
  PostNetworkThreadCommand(number, data, length);
}

void TRenderDisplay::SetNetworkPlayerName(const char* name) { SetLocalPlayerName(name); }

void TRenderDisplay::BindNetworkPlayers() {
  for (int32_t i = 0; i < GetClientCount(); ++i)
    if (TKZClient* client = GetClient(i); client && !client->GetLocalPlayerHandle()) client->BindLocalPlayer(i);
}

uint32_t TRenderDisplay::GetNetworkPlayerIdentity() { return GetLocalPlayerIdentity(); }

// ---------------------------------------------------------------------------
// Frame.

HRESULT TRenderDisplay::RunFrame(bool skipRender) {
  // A texture set a closed video left behind goes now, unless a video opened
  // since took it over.
  if (videoPlayer_ && (videoPlayer_->GetFlags() & TVideoPlayer::kFlagReleasePending) &&
      (videoPlayer_->GetFlags() & TVideoPlayer::kFlagDeviceAvailable)) {
    videoPlayer_->ClearFlags(TVideoPlayer::kFlagReleasePending);
    videoPlayer_->ReleaseDeviceObjects();
  }
  int64_t now = Now();
  int64_t elapsed = now - lastFrameTime_;
  if (now < 0) {
    DebugWrite(kDebugInfo, "Timer overflow - NULL simulation step");
  } else {
    // Menus and loading screens: at most one update per 33,333 microseconds.
    // No wait while a map is active, nor without a clock to wait on.
    while (!(core_ && (core_->GetCoreFlags() & kCoreFlagMapActive)) && elapsed < kMinFrameStep) {
      if (frameYield_) frameYield_(frameYieldContext_);
      else plat::SleepMs(0);
      now = Now();
      if (now < 0) break;
      elapsed = now - lastFrameTime_;
    }
  }
  lastFrameTime_ = now;

  // The views' cameras are the frame's listeners, the first view's first;
  // each view's scene plays through the set with its own callback key.
  listenerSet_.ClearListeners();
  for (size_t i = 0; i < clients_.size(); ++i) {
    TScene* scene = SceneOf(clients_[i]);
    const TRECamera* camera = scene ? scene->GetCamera() : nullptr;
    listenerSet_.AddListener(camera ? camera->GetPosition() : TEVector3{0.0f, 0.0f, 0.0f});
    if (!scene) continue;
    scene->listenerSet = &listenerSet_;
    if (scene->soundListener == 0) scene->soundListener = static_cast<uint32_t>(i + 1);
  }

  HRESULT result = Update(now, elapsed);
  if (result < 0) return result;
  if (!skipRender) {
    result = Render(now, elapsed);
    if (result < 0) return result;
  }

  if (!clients_.empty() && clients_[0]->IsActive()) listenerSet_.Flush();
  else listenerSet_.Discard();
  return 0;
}

namespace {

// Waits (ten seconds at most) for a condition another thread makes true;
// whether it came.
template <class Condition>
bool WaitAWhileFor(Condition condition) {
  const auto start = std::chrono::steady_clock::now();
  while (!condition()) {
    if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(10)) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

}  // namespace

bool TRenderDisplay::HoldTheFrameToItsTick() {
  if (!plat::FixedClockRunning()) {
    GetNetworkControlThread().UseFrameWindows(false);
    plat::FrameTick();
    return true;
  }
  bool tickEnded = WaitAWhileFor([&] {
    return !core_ || !core_->IsTickInFlight() || core_->GetTickDoneEvent().IsSignalled();
  });
  // Offline, the tick ends only once the frame's share of it ends too, which
  // would otherwise wait for the next frame's start: the network thread would
  // then release the next tick, and build the local players' next frame of
  // commands, while that frame gives its commands. A match's ticks follow
  // its steps, which the frames do not hold.
  TKZNetworkControlThread& network = GetNetworkControlThread();
  if (core_ && !network.IsNetworked() && core_->EndFrameShareOfTick())
    tickEnded = WaitAWhileFor([&] { return !core_->IsTickInFlight() || !core_->IsTickingEnabled(); }) && tickEnded;
  const uint64_t passes = network.GetPassCount();
  network.OpenFrameWindow();
  plat::FrameTick();
  // A pass under way at the step may have read the old clock; the second
  // reads the new one, the third releases the tick on it and the fourth
  // builds the local players' next frame of commands. Were that last pass
  // left to run beside the next frame, a command that frame gives would go
  // into one tick or the next as the threads happen to be timed.
  const bool passed = WaitAWhileFor([&] { return !network.IsRunning() || network.GetPassCount() >= passes + 4; });
  network.CloseFrameWindow();
  return tickEnded && passed;
}

HRESULT TRenderDisplay::Update(int64_t now, int64_t elapsed) {
  for (TKZOptionsStorePC* store : {optionStores_[0], optionStores_[2]})
    if (store) store->Update();
  // The pack loader reads files only while no video plays.
  if (packLoader_) {
    if (!videoPlayer_ || videoPlayer_->GetState() != TVideoPlayer::kPlaying) packLoader_->SetFlags(TKZResourcePackLoader::kFlagMayReadFiles);
    else packLoader_->ClearFlags(TKZResourcePackLoader::kFlagMayReadFiles);
    if (packLoader_->GetStatus() == TKZResourcePackLoader::kStatusRunning) {
      packLoader_->Step();
      // The run is over: the packs that went are gone, and the interface's
      // effects look theirs up again.
      if (packLoader_->GetStatus() != TKZResourcePackLoader::kStatusRunning && widgetManager_)
        widgetManager_->ResumeEffects();
    }
  }
  UpdateScreenStates(elapsed);

  const float scale = IsPaused() ? 0.0f : GetNetworkGameSpeed();
  const int64_t scaled = static_cast<int64_t>(static_cast<double>(elapsed) * static_cast<double>(scale));
  displayFade_.Advance(static_cast<float>(static_cast<double>(scaled) * 0.000001));
  if (widgetManager_) widgetManager_->SetFade(displayFade_.colour, EffectiveFadeLevel());

  if (core_) {
    // The core applies the game speed to its step itself while a world
    // exists; scaling here as well would apply it twice (half speed would
    // run at a quarter). The pause still stops the core's time.
    TKZFrameRecord frame;
    frame.duration = IsPaused() ? 0 : elapsed;
    core_->Update(frame);
  }
  if (inputManager_) inputManager_->Update(elapsed, HasFocus());

  if (engineStarted_) {
    if (widgetManager_) {
      if (!IsMouseControl()) {
        for (size_t i = 0; i < clients_.size(); ++i) widgetManager_->SetPlayerDevice(static_cast<int32_t>(i), nullptr);
        // Each view's left stick navigates the interface (sent on a change).
        for (int32_t i = 0; i < static_cast<int32_t>(clients_.size()) && i < 4; ++i)
          if (TGamepad* pad = inputManager_ ? inputManager_->GetGamepad(i) : nullptr)
            widgetManager_->StickDirection(i, pad->LeftStick().x, pad->LeftStick().y);
      }
      BindInterfaceResources(widgetManager_, core_);
      if (!panelShown_ && !shownPanel_.IsEmpty()) {
        if (TintComponent* panel = widgetManager_->FindChild(shownPanel_.CStr())) {
          panel->SetVisible(true);
          panelShown_ = true;
          DebugPrintf("Showing the interface panel %s", kDebugInfo, shownPanel_.CStr());
          LogButtonClicks(panel);
          LogSelectorSteps(panel);
        }
      }
      widgetManager_->Update(now, elapsed);
      // The cursor (window pixels) goes to the widgets when it moved; the
      // pointer's presses and releases go with the position kept here.
      if (TIMouse* mouse = inputManager_ ? inputManager_->GetMouse() : nullptr) {
        const TInputStick& cursor = mouse->Cursor();
        if (cursor.x != lastMouseX_ || cursor.y != lastMouseY_) {
          lastMouseX_ = cursor.x;
          lastMouseY_ = cursor.y;
          widgetManager_->PointerMove(static_cast<int32_t>(cursor.x), static_cast<int32_t>(cursor.y));
        }
      }
    }
    if (windowManager_ && windowManager_->IsActive()) windowManager_->UpdateAll(now, elapsed);
  }

  StartLoadedSong();
  DrainDebugMessages();
  if (startMapLoading_ && GetCurrentPlay()) startMapLoading_ = false;
  return 0;
}

void TRenderDisplay::UpdateScreenStates(int64_t elapsed) {
  std::vector<uint8_t> copy;
  displayLock_.Enter();
  while (screenStates_ && displayMessages_ && !screenStates_->HasPendingChange() &&
         screenStates_->GetCurrentState() && !displayMessages_->IsEmpty()) {
    if (TSystemState* state = GetCurrentSystemState(); state && !state->CanTakeMessages()) break;
    int32_t code = 0;
    const uint8_t* payload = nullptr;
    int32_t length = 0;
    const bool valid = displayMessages_->Front(&code, &payload, &length);
    if (valid) copy.assign(payload, payload + length);
    displayMessages_->Pop();
    if (!valid) continue;
    displayLock_.Leave();
    if (code == 2 && signIn_.OnNetworkReset()) {
      // The sign-in flow's reset is done: it goes on with its check.
    } else {
      screenStates_->HandleMessage(code, copy.empty() ? nullptr : copy.data(), length);
    }
    displayLock_.Enter();
  }
  displayLock_.Leave();
  if (screenStates_) {
    const uint64_t words = static_cast<uint64_t>(elapsed);
    screenStates_->Step(static_cast<uint32_t>(words), static_cast<uint32_t>(words >> 32));
  }
}

HRESULT TRenderDisplay::PostDisplayMessage(int32_t code, const void* data, int32_t length) {
  TECriticalSectionGuard guard(displayLock_);
  if (!displayMessages_) return E_FAIL;
  TEHeap* heap = GetThreadHeap();
  SetThreadHeap(nullptr);
  HRESULT result = displayMessages_->Push(code, data, length);
  SetThreadHeap(heap);
  return result;
}

float TRenderDisplay::EffectiveFadeLevel() const {
  const TScene* scene = clients_.empty() ? nullptr : SceneOf(clients_.front());
  if (scene && scene->cutSceneFade.level > displayFade_.level) return scene->cutSceneFade.level;
  return displayFade_.level;
}

bool TRenderDisplay::InterfaceHidden() const {
  const TScene* scene = clients_.empty() ? nullptr : SceneOf(clients_.front());
  return scene && scene->HidesInterface();
}

void TRenderDisplay::ApplySplitLayout() {
  const size_t count = clients_.size();
  float values[2] = {1.0f, 0.0f};
  if (count == 1) {
    renderer_->SetSplitLayout(0);  // lets the second view's particle pool go
  } else if (count == 2) {
    renderer_->SetSplitLayout(splitScreenMode_);
    values[0] = splitScreenMode_ == 2 ? splitLayout_[0] : splitLayout_[1];
    values[1] = splitScreenMode_ == 2 ? splitLayout_[2] : splitLayout_[3];
  } else if (count == 3 || count == 4) {
    renderer_->SetSplitLayout(3);
  }
  splitValues_[0] = values[0];
  splitValues_[1] = values[1];
  if (windowManager_) windowManager_->SetSplitScreenMode(renderer_->requestedSplitLayout);
  // Each view's camera takes the view's shape: a client added before the
  // split (the first) or while it was being asked for (the second) had the
  // whole screen's.
  if (device_) {
    const float aspect = SplitViewAspect(device_->aspect, renderer_->requestedSplitLayout);
    for (TKZClient* client : clients_)
      if (TClient* game = GameClientOf(client); game && game->cameraManager) game->cameraManager->SetAspectRatio(aspect);
  }
}

HRESULT TRenderDisplay::Render(int64_t now, int64_t elapsed) {
  if (!device_) return 0;
  if (swapChain_) device_->SetDisplaySurface(swapChain_);
  const float aspect = device_->aspect;
  if (aspect != lastDeviceAspect_) {
    HandRendererToClients();
    lastDeviceAspect_ = aspect;
  }
  if (device_->BeginScene() >= 0) {
    if (engineStarted_) RenderFull(now, elapsed);
    else RenderSplashOnly(now, elapsed);
    device_->EndScene();
  }
  TSEControlThread::Instance().Kick();
  return device_->Present();
}

void TRenderDisplay::RenderFull(int64_t now, int64_t elapsed) {
  bool withScene = false;
  if (!IsVideoIdle()) {
    RenderVideoFrame(now);
  } else {
    RenderClients(now, elapsed);
    withScene = !clients_.empty();
    if (!splashItems_.empty()) {
      device_->Clear(TREDevice::kClearAll, 0, 1.0f, 0);
      AdvanceSplash(this, static_cast<float>(static_cast<double>(elapsed) * 0.000001));
    }
  }
  RenderInterface(withScene);
  if (IsVideoIdle()) renderer_->SetSplitLayout(0);
}

void TRenderDisplay::RenderSplashOnly(int64_t, int64_t elapsed) {
  // The device shows its back-buffer target at the present (copied over
  // the window's back buffer): the splash is drawn there.
  if (TRERenderTarget* back = device_->GetBackBufferTarget())
    device_->BeginRenderTarget(back, TREBindingRecord());
  device_->Clear(TREDevice::kClearAll, 0, 1.0f, 0);
  AdvanceSplash(this, static_cast<float>(static_cast<double>(elapsed) * 0.000001));
  device_->FlushDebugGeometry();
}

void TRenderDisplay::RenderVideoFrame(int64_t now) {
  const int32_t state = videoPlayer_->GetState();
  if (state == TVideoPlayer::kPaused && !IsPaused()) videoPlayer_->Play((videoPlayer_->GetFlags() & TVideoPlayer::kFlagLoop) != 0);
  else if (state == TVideoPlayer::kPlaying && IsPaused()) videoPlayer_->Pause();
  if (ambientManager_) {
    TAmbientFrame frame;
    frame.now = now;
    frame.video = true;
    ambientManager_->UpdateAmbientFrame(frame);
  }
  videoPlayer_->AdvanceAndRender(TVideoDrawRecord());
  device_->FlushDebugGeometry();
}

void TRenderDisplay::RenderInterface(bool withScene) {
  if (!widgetManager_ || InterfaceHidden()) return;
  // The interface covers the whole screen: a split screen's views leave the
  // last one's viewport set.
  if (device_) SetSplitViewport(device_, 0, 0);
  widgetManager_->SetFade(displayFade_.colour, EffectiveFadeLevel());
  widgetManager_->Render(renderer_, withScene);
  device_->FlushDebugGeometry();
}

void TRenderDisplay::RenderClients(int64_t now, int64_t elapsed) {
  ApplySplitLayout();
  const size_t count = renderer_->requestedSplitLayout == 0 ? (clients_.empty() ? 0 : 1) : clients_.size();
  for (size_t i = 0; i < count; ++i) {
    TKZClientRenderRecord record;
    record.target = renderer_;
    record.currentTime = now;
    record.value = elapsed;
    renderer_->viewIndex = static_cast<int32_t>(i);
    clients_[i]->RenderView(record);
  }
}

// ---------------------------------------------------------------------------
// Base-library messages.

void TRenderDisplay::BaseMessageThunk(const TEDebugMessage* message, void* display) {
  static_cast<TRenderDisplay*>(display)->OnBaseMessage(message->level, message->text);
}

void TRenderDisplay::OnBaseMessage(int32_t kind, const char* text) {
  if (kind == kDebugError && text) lastErrorText_ = text;
  // A player message (kind 6) is a text key shown on the first client's
  // message line; every text goes to the command window and the current
  // screen state.
  if (kind == kPlayerMessageKind && text)
    if (TClient* game = clients_.empty() ? nullptr : GameClientOf(clients_.front())) {
      TELocalizedString translated;
      TEDictionaryManager* dictionary = TEDictionaryManager::GetInstance();
      game->messageLine = dictionary && dictionary->Lookup(text, translated) ? translated.GetText() : TEString(text);
      game->messageLineSeconds = kPlayerMessageSeconds;
    }
  commandWindow_->Print(text);
  if (TSystemState* state = GetCurrentSystemState()) state->OnBaseMessage(kind, text);
}
