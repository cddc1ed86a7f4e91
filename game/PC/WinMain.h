// The process entry, the main loop, the game window's procedure and the
// low-level keyboard hook.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Window.h"

class TKZNetMatchDriver;
class TRenderDisplay;

// Name of the single-instance lock: one running copy per user.
inline constexpr const char* kSingleInstanceName = "VORTHANE2";
inline constexpr uint32_t kPCDXDeviceClassId = 0x411301;
inline constexpr uint32_t kPCInputManagerClassId = 0x728004;
inline constexpr const char* kLogFileName = "log.txt";

// Builds the display, refuses a second copy (0 before any initialisation),
// initialises, runs frames until the display asks to exit, shuts everything
// down. 0 after a run or for a second copy; -1 when initialisation failed
// (a missing settings file, said on stderr; any other failure shows the
// localised display error first); a kBootFailure code (game/App/Display/RenderDisplay.h)
// when the boot could not go on, said on stderr with the file and the reason.
// The command line may carry "--close-after-frames N" (see platform/Window.h),
// "--map NAME" and the match driver's options (kz/Network/KZNetMatchDriver.h):
// with "--quick-host" or "--quick-join" the game waits for a match on the
// "--map" map, played over UDP on 127.0.0.1 (the host listens on "--net-port"
// or the kit's default port, the joiner searches the same); bad driver options or script end the run (-1 for the options),
// said on stderr. The exit codes are listed in README.md.
int32_t WinMain(void* instance, void* previousInstance, const char* commandLine, int32_t showCommand);

// A line for whoever started the program, always on stderr (not only with
// VT_DEBUG_OUTPUT): "vorthane2: " + text.
void ProgramMessage(const char* text);

// Frames alternated with the dispatch of every pending window message until
// the display's exit bit is set; never waits on the message queue. On the
// fixed clock each frame is held to its tick (TRenderDisplay::
// HoldTheFrameToItsTick; a warning when it could not be).
void RunFrameLoop(TRenderDisplay* display);
// The same with the match driver polled after every frame; the display exits
// when the driver says so. The frames are not held to the match's ticks, and
// the input script is fed by the match's closed ticks.
void RunFrameLoop(TRenderDisplay* display, TKZNetMatchDriver* driver);
// Translates and dispatches every pending window message; never waits.
void DispatchWindowMessages();

plat::LResult MainWindowProc(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam);

// Swallows the Windows keys while the game is in full screen with the focus;
// everything else goes down the hook chain.
plat::LResult LowLevelKeyboardProc(int32_t code, plat::WParam wParam, plat::LParam lParam);

// Limits a dragged window rectangle (WM_SIZING): at least 800 x 600, at most
// 4:3 tall (cut at the bottom). `edge` is the dragged edge.
void LimitSizingRect(uint32_t edge, plat::Rect* rect);

// The command line of this run (empty outside WinMain).
const char* GetCommandLineText();
// The map "--map <name>" or "--map=<name>" names on a command line; empty
// when none.
std::string StartMapOfCommandLine(const std::string& line);
// Whether the command line asks for the developer's start ("--developer-start").
bool DeveloperStartOfCommandLine(const std::string& line);

// The frame harness, for runs that are compared picture by picture:
// "--screenshot-after-frames N NAME" (repeatable) saves the device's
// screenshot ("NAME 0000.bmp", see TPCDXDevice::SaveScreenshot) once N
// frames were presented, and the run goes on; "--screenshot-after-chat N
// NAME" (repeatable) likewise N frames after the one that first showed a
// chat line from the match's network in the first client's chat output
// (a station cannot tell the frame a peer's line arrives on before the run);
// "--fixed-frame-step MS" steps
// every clock the program reads by MS milliseconds per frame (the menus and
// loading screens, which wait for 1/30 s between updates, step it again while
// they wait; outside a match each frame is held to its tick);
// "--input-script FILE" feeds the file's keyboard, mouse and pad
// events (platform/InputScript.h) as the frames go by; "--behavior-trace
// FILE" writes the characters' behaviour trace (game/PC/BehaviorTrace.h) once
// the frames end.
struct TFrameHarnessOptions {
  int64_t fixedStepMs = 0;
  std::string inputScript;
  std::string behaviorTrace;
  std::vector<std::pair<int64_t, std::string>> screenshots;
  std::vector<std::pair<int64_t, std::string>> chatScreenshots;
  // "--physics-debug": the first client's scene draws the physics worlds'
  // debug lines in every frame.
  bool physicsDebug = false;
  // "--show-panel NAME": the interface tree of that name is shown once bound.
  std::string showPanel;
};
// False with the reason for a switch without its values or with a count not
// 1 to 1000000000 (a step not 1 to 10000, an empty name or file); a bad one
// ends the run with -1, said on stderr.
bool ParseFrameHarnessOptions(const std::string& line, TFrameHarnessOptions* out, std::string* error);
// Before the start-up: the screenshots to take, and the fixed clock started
// with the display's waits stepping it too. StopFrameHarness ends both and
// forgets the input script.
void StartFrameHarness(const TFrameHarnessOptions& options, TRenderDisplay* display);
void StopFrameHarness();

// The keyboard hook's handle; 0 when none is installed.
plat::HookHandle GetKeyboardHookHandle();
void InstallKeyboardHook();
void RemoveKeyboardHook();
