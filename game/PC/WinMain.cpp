#include "game/PC/WinMain.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "render/Resources/RETextureResource.h"
#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "base/Text/ELocalizedString.h"
#include "base/System/ETypes.h"
#include "game/App/Client/Client.h"
#include "game/PC/BehaviorTrace.h"
#include "game/PC/PCRenderDisplay.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZStateMachine.h"
#include "kz/Network/KZNetMatchDriver.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZScene.h"
#include "render/D3D9/PCDXDevice.h"
#include "platform/Debug.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/InputScript.h"
#include "platform/Network/NetworkKitLoopback.h"
#include "platform/Path.h"
#include "platform/SingleInstance.h"
#include "platform/Thread.h"
#include "sound/SoundModule.h"
#include "ui/WidgetManager.h"

namespace {

// The window procedure's two flags: inside a size/move loop, and the size
// changed since the loop began.
bool g_inSizeMove = false;
bool g_sizeChanged = false;
plat::HookHandle g_keyboardHook = 0;
// The process-wide settings record: the command line of this run.
std::string* g_commandLine = nullptr;

// The program's log: every debug message as a line of debugger output
// (stderr when VT_DEBUG_OUTPUT is set).
void LogToDebugOutput(const TEDebugMessage* message, void*) {
  static const char* const kLevels[] = {"", "ERROR", "WARNING", "INFO"};
  const char* level = message->level >= 1 && message->level <= 3 ? kLevels[message->level] : "LOG";
  std::string line = std::string("[") + level + "] " + (message->text ? message->text : "") + "\n";
  plat::DebugOutput(line.c_str());
}

// Width of a translated error text, terminator included.
constexpr int32_t kErrorTextSize = 100;

int32_t ClampToInt32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The working folder with "\" appended: the root of every relative game file.
std::string BuildBasePath() {
  std::string path = plat::GetCurrentDirectory();
  if (path.empty() || path.back() != '\\') path.push_back('\\');
  return path;
}

// A translated text in a buffer of kErrorTextSize; a longer translation is
// shown shortened, never in the middle of a character.
void TranslateInto(const char* key, char* buffer) {
  TELocalizedString text = TELocalizedString::FromKey(key);
  const TEString utf8 = text.GetText();
  const char* source = utf8.CStr();
  size_t length = std::strlen(source);
  if (length >= static_cast<size_t>(kErrorTextSize)) {
    length = kErrorTextSize - 1;
    while (length > 0 && (static_cast<unsigned char>(source[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(buffer, source, length);
  buffer[length] = 0;
}

void ShowDisplayError(TPCRenderDisplay& display) {
  TEDictionaryManager* dictionaries = TEDictionaryManager::GetInstance();
  dictionaries->SetLanguage(display.GetLanguage());
  dictionaries->LoadConfigDictionary();
  char message[kErrorTextSize] = "";
  char caption[kErrorTextSize] = "";
  TranslateInto("CONFIG@ERROR@DISPLAYERROR", message);
  TranslateInto("CONFIG@ERROR@ERRORTITLE", caption);
  DebugPrintf("%s: %s", kDebugError, caption, message);
  plat::MessageBox(nullptr, message, caption, 0);
}

// Hands a key of a window message to the interface, unless the input devices
// deliver it.
void ForwardKey(TPCRenderDisplay* display, uint32_t message, plat::WParam key) {
  // Virtual keys are 1 to 254; anything else is not a key.
  if (key == 0 || key > 0xFE || IsDeviceKey(static_cast<uint32_t>(key))) return;
  TintManager* widgets = display->GetWidgetManager();
  if (widgets == nullptr) return;
  if (message == plat::kWmKeyDown)
    widgets->KeyDown(static_cast<int32_t>(key), 0);
  else
    widgets->KeyUp(static_cast<int32_t>(key), 0);
}

// A character of a window message: only a Unicode scalar value that is not a
// control character reaches the interface.
bool IsTypedCharacter(plat::WParam character) {
  if (character == 0 || character > 0x10FFFF) return false;
  if (character >= 0xD800 && character <= 0xDFFF) return false;
  return !std::iswcntrl(static_cast<wint_t>(character));
}

// The window's close: the display's exit request, which the "Exit" screen
// state carries out. Without an "Exit" state to take it the request would be
// lost and the program would never end, so the exit bit is set at once.
void RequestExitFromWindow(TPCRenderDisplay* display) {
  display->RequestExit();
  TKZStateMachine* states = display->GetScreenStates();
  if (states == nullptr || states->FindState(KZStateNameHash("Exit")) == nullptr) display->RequestExitFlag();
}

}  // namespace

void ProgramMessage(const char* text) {
  std::fprintf(stderr, "vorthane2: %s\n", text ? text : "");
  std::fflush(stderr);
}

const char* GetCommandLineText() { return g_commandLine ? g_commandLine->c_str() : ""; }

plat::HookHandle GetKeyboardHookHandle() { return g_keyboardHook; }

void InstallKeyboardHook() {
  if (g_keyboardHook == 0) g_keyboardHook = plat::SetKeyboardHook(&LowLevelKeyboardProc);
}

void RemoveKeyboardHook() {
  if (g_keyboardHook != 0) plat::UnhookKeyboardHook(g_keyboardHook);
  g_keyboardHook = 0;
}

void LimitSizingRect(uint32_t edge, plat::Rect* rect) {
  if (rect == nullptr) return;
  // 64-bit sums: a rectangle from outside may sit anywhere.
  int64_t left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
  if (right - left < kWindowedWidth) {
    if (edge == plat::kSizeLeft || edge == plat::kSizeTopLeft || edge == plat::kSizeBottomLeft)
      left = right - kWindowedWidth;
    else
      right = left + kWindowedWidth;
  }
  if (bottom - top < kWindowedHeight) {
    if (edge == plat::kSizeTop || edge == plat::kSizeTopLeft || edge == plat::kSizeTopRight)
      top = bottom - kWindowedHeight;
    else
      bottom = top + kWindowedHeight;
  }
  float width = static_cast<float>(right - left);
  float height = static_cast<float>(bottom - top);
  if (width / height < 1.3333334f) bottom = top + static_cast<int64_t>(width * 0.75f);
  rect->left = ClampToInt32(left);
  rect->top = ClampToInt32(top);
  rect->right = ClampToInt32(right);
  rect->bottom = ClampToInt32(bottom);
}

plat::LResult MainWindowProc(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                             plat::LParam lParam) {
  TPCRenderDisplay* display = GetPCDisplay();
  if (display == nullptr) return plat::DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case plat::kWmSize:
      // Headless: there is no client area to paint black.
      if (plat::LowWord(lParam) != 0 && plat::HighWord(lParam) != 0) {
        g_sizeChanged = true;
        if (!g_inSizeMove) display->OnWindowSizeChanged();
      }
      break;
    case plat::kWmKillFocus:
      if (!plat::IsDebuggerPresent()) display->PauseGame(false, 0);
      break;
    case plat::kWmClose:
    case plat::kWmQuit:
      RequestExitFromWindow(display);
      break;
    case plat::kWmSetCursor:
      plat::SetCursor(display->GetCurrentCursor());
      break;
    case plat::kWmKeyDown:
    case plat::kWmKeyUp:
      ForwardKey(display, message, wParam);
      break;
    case plat::kWmChar:
    case plat::kWmImeChar:
      if (IsTypedCharacter(wParam)) display->OnCharacter(static_cast<uint32_t>(wParam));
      break;
    case plat::kWmSysKeyDown:
    case plat::kWmSysKeyUp:
      // Alt alone and F10 would open the window menu.
      if (wParam == plat::kVkMenu || wParam == plat::kVkF10) return 0;
      break;
    case plat::kWmSysCommand:
      if ((wParam & 0xFFF0u) == plat::kScKeyMenu) return 0;
      break;
    case plat::kWmSizing:
      LimitSizingRect(static_cast<uint32_t>(wParam), reinterpret_cast<plat::Rect*>(lParam));
      break;
    case plat::kWmEnterSizeMove:
      g_inSizeMove = true;
      g_sizeChanged = false;
      break;
    case plat::kWmExitSizeMove:
      g_inSizeMove = false;
      if (g_sizeChanged) {
        display->OnWindowSizeChanged();
        g_sizeChanged = false;
      }
      break;
    default:
      break;
  }
  return plat::DefWindowProc(window, message, wParam, lParam);
}

plat::LResult LowLevelKeyboardProc(int32_t code, plat::WParam wParam, plat::LParam lParam) {
  TPCRenderDisplay* display = GetPCDisplay();
  const auto* key = reinterpret_cast<const plat::KeyboardHookData*>(lParam);
  if (code == plat::kHcAction && (wParam == plat::kWmKeyDown || wParam == plat::kWmKeyUp) && key != nullptr &&
      display != nullptr && display->IsFullScreen() && display->HasFocus() &&
      (key->virtualKey == plat::kVkLWin || key->virtualKey == plat::kVkRWin))
    return 1;
  return plat::CallNextHook(g_keyboardHook, code, wParam, lParam);
}

namespace {

// The screenshots the command line asks for: after how many presented
// frames, the file's base name, and whether it was taken.
struct PendingScreenshot {
  int64_t frames = 0;
  std::string name;
  bool taken = false;
  bool afterChat = false;  // counted from the frame the first chat line showed on
};
std::vector<PendingScreenshot> g_screenshots;
// The presented frames when the first client's chat output first held a
// line (-1 before).
int64_t g_chatShownAt = -1;
bool g_physicsDebug = false;
// The "--input-script" events, fed as the frames go by (none without one).
std::unique_ptr<plat::InputScriptPlayer> g_inputScript;

void TakeScreenshotsWhenDue(TRenderDisplay* display) {
  auto* device = dynamic_cast<TPCDXDevice*>(display->GetDevice());
  if (device && g_chatShownAt < 0) {
    auto* client = dynamic_cast<TClient*>(display->GetClient(0));
    if (client && !client->hud.chatOutput.GetLines().empty()) g_chatShownAt = device->GetPresentedFrames();
  }
  for (PendingScreenshot& shot : g_screenshots) {
    if (shot.taken || device == nullptr) continue;
    if (shot.afterChat && (g_chatShownAt < 0 || device->GetPresentedFrames() < g_chatShownAt + shot.frames)) continue;
    if (!shot.afterChat && device->GetPresentedFrames() < shot.frames) continue;
    shot.taken = true;
    const HRESULT result = device->SaveScreenshot(shot.name.c_str());
    if (result < 0)
      DebugPrintf("The screenshot \"%s\" could not be saved (0x%08X)", kDebugError, shot.name.c_str(),
                  static_cast<uint32_t>(result));
    else if (shot.afterChat)
      DebugPrintf("Screenshot \"%s\" saved %lld frames after the first chat line", kDebugInfo, shot.name.c_str(),
                  static_cast<long long>(shot.frames));
    else
      DebugPrintf("Screenshot \"%s\" saved after %lld frames", kDebugInfo, shot.name.c_str(),
                  static_cast<long long>(shot.frames));
  }
}

// The first client's scene asks its debug render selection for physics.
void ShowPhysicsDebug(TRenderDisplay* display) {
  TKZClient* client = display->GetClient(0);
  if (auto* scene = client ? dynamic_cast<TKZScene*>(client->GetScene()) : nullptr)
    scene->GetDebugRenderSelection().showPhysics = 1;
}

// The fixed clock's step while the menus and loading screens wait for their
// next update.
void StepFixedClockWhileWaiting(void*) { plat::StepFixedClock(); }

// The input script's events, read from a file of the game folder; false,
// said on stderr, when it cannot be read or a line is not understood.
bool LoadInputScript(const std::string& path) {
  g_inputScript.reset();
  if (path.empty()) return true;
  TEFileStream file;
  std::string text;
  if (Failed(file.Open(TEFileStream::kModeRead, path.c_str(), true))) {
    ProgramMessage(("the input script cannot be read: " + path).c_str());
    return false;
  }
  char chunk[4096];
  for (int32_t got; (got = file.Read(chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(got));
  std::vector<plat::InputScriptEntry> entries;
  int32_t badLine = 0;
  if (!plat::ParseInputScript(text, &entries, &badLine)) {
    ProgramMessage(
        ("the input script " + path + " is not understood at line " + std::to_string(badLine)).c_str());
    return false;
  }
  g_inputScript = std::make_unique<plat::InputScriptPlayer>(std::move(entries));
  return true;
}

// The match kit's clock: microseconds since the kit was made, times the
// "--net-time-scale" factor.
struct MatchClock {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  int64_t scale = 1;
};

int64_t ReadMatchClock(void* context) {
  const auto* clock = static_cast<const MatchClock*>(context);
  const auto elapsed = std::chrono::steady_clock::now() - clock->start;
  return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * clock->scale;
}

// The networking kit a quick match plays over: UDP on 127.0.0.1, the host
// listening on the match's port, the joiner searching it. Installed for the
// whole run (the network thread and the kit instances use it until the
// display is shut down); uninstalled when it goes.
class MatchKit {
 public:
  explicit MatchKit(const TKZNetMatchOptions& options) {
    clock_.scale = options.timeScale;
    kit_ = std::make_unique<plat::NetUdpKit>(&ReadMatchClock, &clock_);
    const auto port = static_cast<uint16_t>(options.port != 0 ? options.port : plat::kNetDefaultPort);
    kit_->SetListenPort(port);
    kit_->SetSearchPorts({port});
    plat::SetNetKit(kit_.get());
  }
  ~MatchKit() { plat::SetNetKit(nullptr); }
  MatchKit(const MatchKit&) = delete;
  MatchKit& operator=(const MatchKit&) = delete;

 private:
  MatchClock clock_;
  std::unique_ptr<plat::NetUdpKit> kit_;
};

}  // namespace

void RunFrameLoop(TRenderDisplay* display) { RunFrameLoop(display, nullptr); }

void RunFrameLoop(TRenderDisplay* display, TKZNetMatchDriver* driver) {
  while (!display->IsExitRequested()) {
    // In a driven match the script's numbers are the match's closed ticks:
    // how many frames a tick takes there follows the machine's load.
    const bool driven = driver && driver->IsDriven();
    if (g_inputScript) g_inputScript->Feed(driven ? driver->GetNewestClosedTick() : plat::FrameCount());
    if (g_physicsDebug) ShowPhysicsDebug(display);
    display->RunFrame(false);
    TakeScreenshotsWhenDue(display);
    if (driver) {
      driver->Poll();
      if (driver->ShouldQuit()) display->RequestExitFlag();
    }
    if (driven) {
      // A match's ticks follow the session's clock, not the frames.
      plat::FrameTick();
    } else if (!display->HoldTheFrameToItsTick()) {
      DebugWrite(kDebugWarning, "The frame's tick did not end within ten seconds: the frame goes on");
    }
    DispatchWindowMessages();
    plat::SleepMs(0);
  }
}

void DispatchWindowMessages() {
  plat::Message message;
  while (plat::PeekMessage(&message, false)) {
    const int32_t got = plat::GetMessage(&message);
    if (got < 0) break;
    if (got > 0) {
      plat::TranslateMessage(message);
      plat::DispatchMessage(message);
    }
  }
}

void StartFrameHarness(const TFrameHarnessOptions& options, TRenderDisplay* display) {
  g_screenshots.clear();
  g_chatShownAt = -1;
  for (const auto& [frames, name] : options.screenshots) g_screenshots.push_back({frames, name, false, false});
  for (const auto& [frames, name] : options.chatScreenshots) g_screenshots.push_back({frames, name, false, true});
  g_physicsDebug = options.physicsDebug;
  display->SetShownPanel(options.showPanel.c_str());
  if (options.fixedStepMs > 0) {
    plat::StartFixedClock(options.fixedStepMs * 1000);
    display->SetFrameYield(&StepFixedClockWhileWaiting, nullptr);
  }
}

void StopFrameHarness() {
  g_screenshots.clear();
  g_physicsDebug = false;
  g_inputScript.reset();
  plat::StopFixedClock();
}

bool ParseFrameHarnessOptions(const std::string& line, TFrameHarnessOptions* out, std::string* error) {
  const std::vector<std::string> arguments = plat::SplitCommandLine(line);
  TFrameHarnessOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--screenshot-after-frames" || argument == "--screenshot-after-chat") {
      int64_t count = 0;
      if (i + 2 >= arguments.size() || !plat::ParseFrameCount(arguments[i + 1], &count) ||
          arguments[i + 2].empty()) {
        *error = argument + " needs a count of 1 to 1000000000 and a name";
        return false;
      }
      (argument == "--screenshot-after-chat" ? options.chatScreenshots : options.screenshots)
          .emplace_back(count, arguments[i + 2]);
      i += 2;
    } else if (argument == "--fixed-frame-step") {
      int64_t milliseconds = 0;
      if (i + 1 >= arguments.size() || !plat::ParseFrameCount(arguments[i + 1], &milliseconds) ||
          milliseconds > 10000) {
        *error = "--fixed-frame-step needs a step of 1 to 10000 milliseconds";
        return false;
      }
      options.fixedStepMs = milliseconds;
      ++i;
    } else if (argument == "--input-script") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        *error = "--input-script needs a file";
        return false;
      }
      options.inputScript = arguments[++i];
    } else if (argument == "--behavior-trace") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        *error = "--behavior-trace needs a file";
        return false;
      }
      options.behaviorTrace = arguments[++i];
    } else if (argument == "--physics-debug") {
      options.physicsDebug = true;
    } else if (argument == "--show-panel") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        *error = "--show-panel needs the name of an interface tree";
        return false;
      }
      options.showPanel = arguments[++i];
    }
  }
  *out = std::move(options);
  return true;
}

// The map named by "--map <name>" (or "--map=<name>") on the command line:
// the game starts on it at once, past the videos and the profile choice.
std::string StartMapOfCommandLine(const std::string& line) {
  const std::vector<std::string> arguments = plat::SplitCommandLine(line);
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--map" && i + 1 < arguments.size()) return arguments[i + 1];
    if (arguments[i].rfind("--map=", 0) == 0) return arguments[i].substr(6);
  }
  return std::string();
}

// "--developer-start": the start-debug screen follows the company videos.
bool DeveloperStartOfCommandLine(const std::string& line) {
  for (const std::string& argument : plat::SplitCommandLine(line))
    if (argument == "--developer-start") return true;
  return false;
}

// The match driver's script (none without a path); false, said on stderr,
// when the file cannot be read or a line is not understood.
bool LoadMatchScript(const std::string& path, std::vector<TKZNetScriptEntry>* out) {
  if (path.empty()) return true;
  TEFileStream file;
  std::string text;
  if (Succeeded(file.Open(TEFileStream::kModeRead, path.c_str(), true))) {
    char chunk[4096];
    for (int32_t got; (got = file.Read(chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(got));
  } else {
    ProgramMessage(("the match script cannot be read: " + path).c_str());
    return false;
  }
  int32_t badLine = 0;
  if (!ParseNetScript(text.data(), text.size(), out, &badLine)) {
    ProgramMessage(("the match script " + path + " is not understood at line " + std::to_string(badLine)).c_str());
    return false;
  }
  return true;
}

int32_t WinMain(void* /*instance*/, void* /*previousInstance*/, const char* commandLine, int32_t /*showCommand*/) {
  TPCRenderDisplay display;
  if (plat::AcquireSingleInstance(kSingleInstanceName) == plat::InstanceCheck::kRunning) return 0;
  SetTextureDetail(2);
  std::string basePath = BuildBasePath();
  plat::SetCurrentThreadAffinity(1);
  std::string commandLineCopy(commandLine ? commandLine : "");
  g_commandLine = &commandLineCopy;
  plat::ConfigureCloseAfterFrames(commandLineCopy);
  TFrameHarnessOptions harness;
  std::string harnessError;
  if (!ParseFrameHarnessOptions(commandLineCopy, &harness, &harnessError)) {
    ProgramMessage(harnessError.c_str());
    g_commandLine = nullptr;
    return -1;
  }
  // Before the start-up: every time it reads is the fixed clock's.
  StartFrameHarness(harness, &display);
  // A real window, input and pictures when a display is there and
  // "--headless" is not given; headless otherwise.
  const bool desktop =
      !plat::HeadlessRequested(commandLineCopy) && plat::DisplayPresent() && plat::StartDesktop();
  SetSoundHeadless(plat::HeadlessRequested(commandLineCopy));
  if (desktop) {
    plat::gfx::AdapterConfig config = plat::gfx::GetAdapterConfig();
    config.executor = plat::gfx::kExecutorGl;
    plat::gfx::SetAdapterConfig(config);
  }
  display.SetStartMapText(StartMapOfCommandLine(commandLineCopy).c_str());
  display.SetDeveloperStart(DeveloperStartOfCommandLine(commandLineCopy));
  TKZNetMatchOptions matchOptions;
  std::string optionError;
  if (!ParseNetMatchOptions(commandLineCopy, &matchOptions, &optionError)) {
    ProgramMessage(optionError.c_str());
    g_commandLine = nullptr;
    return -1;
  }
  SetOnlineClockScale(matchOptions.timeScale);
  GetNetworkControlThread().SetSessionClockScale(matchOptions.timeScale);
  std::unique_ptr<MatchKit> matchKit;
  if (matchOptions.role != TKZNetMatchOptions::kNone) matchKit = std::make_unique<MatchKit>(matchOptions);
  if (matchOptions.role != TKZNetMatchOptions::kNone)
    display.SetQuickMatchCommand(matchOptions.role == TKZNetMatchOptions::kHost ? kNetworkCommandQuickHost
                                                                                : kNetworkCommandQuickJoin);
  display.SetQuickMatchPlayerName(matchOptions.playerName.c_str());
  g_inSizeMove = false;
  g_sizeChanged = false;

  AddDebugHandler(nullptr, &LogToDebugOutput);
  HRESULT result = display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, basePath.c_str(), kLogFileName);
  int32_t exitCode = 0;
  if (result == E_FAIL) {
    // No settings file (said by the display's settings step) or a step that
    // failed without a code of its own: ended without a message box, after
    // whatever the chain started.
    DebugWrite(kDebugInfo, "Initialisation ended with E_FAIL: ending without a message");
    if (!display.IsSettingsFileMissing()) ProgramMessage("initialisation failed");
    display.TRenderDisplay::Shutdown();
    exitCode = -1;
  } else if (result >= 0) {
    DebugPrintf("Initialised in %s; running frames", kDebugInfo, basePath.c_str());
    std::unique_ptr<TKZNetMatchDriver> driver;
    const bool scriptRead = LoadInputScript(harness.inputScript);
    if (!scriptRead) display.RequestExitFlag();
    // A match the menus start is logged too when "--checksum-log" asks.
    if (matchOptions.role != TKZNetMatchOptions::kNone || !matchOptions.logPath.empty()) {
      std::vector<TKZNetScriptEntry> script;
      if (LoadMatchScript(matchOptions.scriptPath, &script)) {
        driver = std::make_unique<TKZNetMatchDriver>(GetNetworkControlThread(), matchOptions, std::move(script));
      } else {
        display.RequestExitFlag();
        exitCode = kNetScriptFailedExitCode;
      }
    }
    TBehaviorTrace trace;
    if (!harness.behaviorTrace.empty()) trace.Start();
    RunFrameLoop(&display, driver.get());
    trace.Stop();
    if (!harness.behaviorTrace.empty() && !trace.Write(harness.behaviorTrace))
      ProgramMessage(("the behaviour trace could not be written: " + harness.behaviorTrace).c_str());
    if (driver && !matchOptions.logPath.empty() && !driver->WriteLog(matchOptions.logPath))
      ProgramMessage(("the checksum log could not be written: " + matchOptions.logPath).c_str());
    if (driver && driver->HasPeerLeftBeforeFirstTick()) {
      ProgramMessage("the other player left before the match's first tick; no match was played");
      exitCode = kNetMatchNotPlayedExitCode;
    }
    DebugPrintf("Exit requested after %lld frames; shutting down", kDebugInfo,
                static_cast<long long>(plat::FrameCount()));
    DrainDebugMessages();
    display.TRenderDisplay::StopGame();
    // The match's ticks stop closing with the game; the driver goes after.
    driver.reset();
    RemoveKeyboardHook();
    display.TRenderDisplay::Shutdown();
    // A boot that could not go on ended the run: its code, and which file
    // failed and why.
    if (display.GetBootFailureCode() != kBootFailureNone) {
      ProgramMessage(("cannot go on: " + std::string(display.GetBootFailureText().CStr())).c_str());
      exitCode = display.GetBootFailureCode();
    }
    if (!scriptRead) exitCode = -1;
  } else {
    DebugPrintf("Initialisation failed (0x%08X)", kDebugError, static_cast<uint32_t>(result));
    char line[64];
    std::snprintf(line, sizeof line, "the display could not be initialised (0x%08X)",
                  static_cast<uint32_t>(result));
    ProgramMessage(line);
    ShowDisplayError(display);
    // The chain may have started modules and the core's threads before it
    // stopped: they are shut down before the display goes.
    display.TRenderDisplay::Shutdown();
    exitCode = -1;
  }
  DrainDebugMessages();
  RemoveDebugHandler(nullptr, &LogToDebugOutput);
  g_commandLine = nullptr;
  StopFrameHarness();
  if (desktop) {
    plat::StopDesktop();
    plat::gfx::ResetAdapterConfig();
  }
  return exitCode;
}
