// Headless windowing: window classes and windows without pixels, the process's
// message queue that the program pumps and tests post to, keyboard focus, the
// cursor, the desktop, the low-level keyboard hook, message boxes (written to
// stderr), the accessibility and power switches the game turns off while it
// runs, and an optional close after a number of frames so that the program can
// run unattended.
//
// Messages, styles, edges and virtual keys are numbered as Windows numbers
// them. A window's client area is its whole rectangle (there is no frame).
// Handles are numbers looked up in a table, so a stale handle is refused, never
// followed. Window procedures are called on the caller's thread without any
// lock held, so they may post, send, create and destroy freely.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A window handle; opaque, never defined: handles are looked up, not followed.
struct TPlatformWindow;

namespace plat {

using WindowHandle = TPlatformWindow*;  // null = none
using CursorHandle = uintptr_t;  // 0 = none
using HookHandle = uintptr_t;    // 0 = none
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

enum WindowMessage : uint32_t {
  kWmDestroy = 0x0002,
  kWmSize = 0x0005,
  kWmActivate = 0x0006,
  kWmSetFocus = 0x0007,
  kWmKillFocus = 0x0008,
  kWmClose = 0x0010,
  kWmQuit = 0x0012,
  kWmActivateApp = 0x001C,
  kWmSetCursor = 0x0020,
  kWmKeyDown = 0x0100,
  kWmKeyUp = 0x0101,
  kWmChar = 0x0102,
  kWmSysKeyDown = 0x0104,
  kWmSysKeyUp = 0x0105,
  kWmSysCommand = 0x0112,
  kWmSizing = 0x0214,
  kWmEnterSizeMove = 0x0231,
  kWmExitSizeMove = 0x0232,
  kWmImeChar = 0x0286,
};

// WM_SIZING's wParam: the dragged edge.
enum SizingEdge : uint32_t {
  kSizeLeft = 1,
  kSizeRight = 2,
  kSizeTop = 3,
  kSizeTopLeft = 4,
  kSizeTopRight = 5,
  kSizeBottom = 6,
  kSizeBottomLeft = 7,
  kSizeBottomRight = 8,
};

constexpr WParam kScKeyMenu = 0xF100;  // WM_SYSCOMMAND: the window menu by keyboard

enum VirtualKey : uint32_t {
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,  // Alt
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkLWin = 0x5B,
  kVkRWin = 0x5C,
  kVkF1 = 0x70,
  kVkF10 = 0x79,
  kVkF24 = 0x87,
  kVkLShift = 0xA0,
  kVkLControl = 0xA2,
  kVkLMenu = 0xA4,
  kVkRMenu = 0xA5,
};

enum WindowStyle : uint32_t {
  kWsOverlappedWindow = 0x00CF0000u,
  kWsPopup = 0x80000000u,
};
enum WindowExStyle : uint32_t {
  kWsExTopmost = 0x00000008u,
};
enum ClassStyle : uint32_t {
  kCsClassDc = 0x0040u,
};

enum ShowCommand : int32_t {
  kSwHide = 0,
  kSwShowNormal = 1,
  kSwShowMaximized = 3,
  kSwShow = 5,
  kSwRestore = 9,
  kSwShowDefault = 10,
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  // Computed wide and pinned to the int range: a rectangle from outside (a
  // drag, a placement) may span more than an int holds.
  int32_t Width() const { return Span(left, right); }
  int32_t Height() const { return Span(top, bottom); }
  static int32_t Span(int32_t from, int32_t to) {
    const int64_t span = static_cast<int64_t>(to) - from;
    return span > INT32_MAX ? INT32_MAX : span < INT32_MIN ? INT32_MIN : static_cast<int32_t>(span);
  }
  bool operator==(const Rect&) const = default;
};

// WM_SIZE's lParam: width in the low word, height in the high word.
inline LParam MakeSizeParam(uint32_t width, uint32_t height) {
  return static_cast<LParam>(((height & 0xFFFFu) << 16) | (width & 0xFFFFu));
}
inline uint32_t LowWord(LParam value) { return static_cast<uint32_t>(value) & 0xFFFFu; }
inline uint32_t HighWord(LParam value) { return (static_cast<uint32_t>(value) >> 16) & 0xFFFFu; }

struct Message {
  WindowHandle window = nullptr;  // null for a message to the thread (WM_QUIT)
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

using WindowProc = LResult (*)(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// --- Classes and windows ---------------------------------------------------

// False when the name is empty, the procedure null or the class exists.
bool RegisterWindowClass(const char* name, uint32_t classStyle, WindowProc proc, int32_t iconResource);
bool UnregisterWindowClass(const char* name);
bool IsWindowClassRegistered(const char* name);

// Creates a window of a registered class; null when the class is unknown or the
// size is negative. Nothing is sent to the procedure.
WindowHandle CreateWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                          int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent);
// Sends WM_KILLFOCUS (when it has the focus) and WM_DESTROY, drops the messages
// queued for it and forgets it.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
int32_t WindowCount();  // live windows, the desktop not counted
std::string GetWindowTitle(WindowHandle window);

WindowHandle GetDesktopWindow();
// The desktop's size; 1920 x 1080 unless a test changes it.
void SetDesktopSize(int32_t width, int32_t height);

bool GetWindowRect(WindowHandle window, Rect* rect);
bool GetClientRect(WindowHandle window, Rect* rect);  // left and top are 0
uint32_t GetWindowStyle(WindowHandle window);
uint32_t GetWindowExStyle(WindowHandle window);
// Moves and sizes; sends WM_SIZE when the size changed.
bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
bool SetWindowTopmost(WindowHandle window, bool topmost);

struct WindowPlacement {
  int32_t showCommand = kSwShowNormal;
  Rect normal;  // the rectangle when neither minimised nor maximised
};
bool GetWindowPlacement(WindowHandle window, WindowPlacement* placement);
bool SetWindowPlacement(WindowHandle window, const WindowPlacement& placement);

// SW_SHOWMAXIMIZED sizes the window to the desktop (WM_SIZE when it changed).
bool ShowWindow(WindowHandle window, int32_t command);
int32_t GetShowCommand(WindowHandle window);
bool UpdateWindow(WindowHandle window);

// Keyboard focus. SetFocus sends WM_KILLFOCUS to the window losing it and
// WM_SETFOCUS to the one gaining it; answers the previous focus window. A
// window that does not exist is refused (null, nothing changes); null removes
// the focus, as when the user switches to another program.
WindowHandle SetFocus(WindowHandle window);
WindowHandle GetFocus();
// Activation. SetActiveWindow sends WM_ACTIVATE (wParam kWaInactive, lParam
// the window gaining activation) to the window losing it and WM_ACTIVATE
// (kWaActive, lParam the previous window) to the one gaining it; when the
// program as a whole loses activation (null) or gains it (from none),
// WM_ACTIVATEAPP (wParam 0 or 1) follows the deactivation / precedes the
// activation. Answers the previous active window; a window that does not
// exist is refused (null, nothing changes).
enum : WParam { kWaInactive = 0, kWaActive = 1 };
WindowHandle SetActiveWindow(WindowHandle window);
WindowHandle GetActiveWindow();

// --- Messages --------------------------------------------------------------

// Queues a message for a window (false when it does not exist) or, with a
// null window, for the thread.
bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
void PostQuitMessage(int32_t exitCode);
// Looks at the oldest queued message; `remove` takes it off the queue.
bool PeekMessage(Message* message, bool remove);
// Takes the oldest message: >0 for a message, 0 for WM_QUIT, -1 when the queue
// is empty (a headless queue would wait for ever).
int32_t GetMessage(Message* message);
// Queues WM_CHAR after WM_KEYDOWN of a key that types a character.
bool TranslateMessage(const Message& message);
// Hands the message to its window's procedure; 0 without one.
LResult DispatchMessage(const Message& message);
// Calls the window's procedure at once; 0 when the window does not exist.
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
size_t QueuedMessageCount();
void ClearMessageQueue();

// The default handling: WM_CLOSE destroys the window; WM_SYSKEYDOWN of Alt or
// F10 and WM_SYSCOMMAND SC_KEYMENU open the window menu (counted below);
// everything else answers 0.
LResult DefWindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// How often the window menu was opened by the keyboard.
int32_t WindowMenuOpenCount();

// A user's drag of a window edge as one size/move loop: WM_ENTERSIZEMOVE,
// WM_SIZING with `rect` (which the procedure may change), the resize to the
// resulting rectangle (WM_SIZE) and WM_EXITSIZEMOVE. `rect` receives the
// rectangle the window ends with.
bool DragWindowEdge(WindowHandle window, uint32_t edge, Rect* rect);

// --- Display modes -----------------------------------------------------------

struct DisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t refresh = 0;  // Hz
  int32_t format = 0;   // pixel format number of the render device
  bool operator==(const DisplayMode&) const = default;
};
// The modes the screen offers: by default 800 x 600, 1024 x 768, 1280 x 720,
// 1280 x 1024, 1600 x 900 and the desktop's size, at 60 Hz in formats 5 and 4.
std::vector<DisplayMode> GetDisplayModes();
// Replaces the list (tests); an empty list brings the default back.
void SetDisplayModes(const std::vector<DisplayMode>& modes);

// --- Cursor ----------------------------------------------------------------

CursorHandle LoadArrowCursor();
CursorHandle SetCursor(CursorHandle cursor);  // answers the previous one
CursorHandle GetCursor();

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};
// The cursor position in screen pixels; (0, 0) until moved.
bool GetCursorPos(Point* point);
// Moves the cursor (tests, and the input back end when the pointer moves).
void SetCursorPos(int32_t x, int32_t y);
// Screen to client coordinates: the client area starts at the window's
// top-left corner. False for a window that does not exist.
bool ScreenToClient(WindowHandle window, Point* point);

// --- Low-level keyboard hook -----------------------------------------------

// What the low-level keyboard hook receives through lParam.
struct KeyboardHookData {
  uint32_t virtualKey = 0;
  uint32_t scanCode = 0;
  uint32_t flags = 0;
  uint32_t time = 0;
};
constexpr int32_t kHcAction = 0;
using KeyboardHookProc = LResult (*)(int32_t code, WParam wParam, LParam lParam);

// One hook at a time; 0 when a hook is installed already or proc is null.
HookHandle SetKeyboardHook(KeyboardHookProc proc);
bool UnhookKeyboardHook(HookHandle hook);
bool IsKeyboardHookInstalled();
// The rest of the chain: nothing follows the program's hook here.
LResult CallNextHook(HookHandle hook, int32_t code, WParam wParam, LParam lParam);
// A key from the keyboard: offered to the hook first; unless the hook swallows
// it (non-zero answer), WM_KEYDOWN / WM_KEYUP (WM_SYSKEYDOWN / WM_SYSKEYUP for
// Alt and F10) is queued for the focus window. True when the key was queued.
bool DeliverKey(uint32_t virtualKey, bool down);

// The virtual key of a keyboard scan code (set 1, the standard US layout), as
// MapVirtualKeyA(code, MAPVK_VSC_TO_VK_EX) answers it: the low byte is the
// code, a high byte of 0xE0 marks an extended key; left and right Shift,
// Control and Alt keep their own keys. 0 for a code without a key.
uint32_t MapScanCodeToVirtualKey(uint32_t scanCode);

// --- Message boxes -----------------------------------------------------------

constexpr int32_t kIdOk = 1;
// Writes "caption: text" to stderr and to the observer; answers IDOK.
int32_t MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t type);
using MessageBoxObserver = void (*)(void* userData, const char* text, const char* caption);
// One observer (the program's log); null removes it.
void SetMessageBoxObserver(MessageBoxObserver observer, void* userData);
int32_t MessageBoxCount();  // boxes shown since start (or the last reset)
void ResetMessageBoxCount();

// --- Debugger --------------------------------------------------------------

// Whether a debugger traces the process; tests may force the answer (-1 asks
// the system again).
bool IsDebuggerPresent();
void SetDebuggerPresentOverride(int32_t present);

// --- Accessibility and power switches ----------------------------------------

enum AccessibilityFeature : uint32_t { kStickyKeys = 0, kToggleKeys = 1, kFilterKeys = 2 };
// Feature flags as Windows keeps them: bit 0 on, bit 2 hot key active, bit 3
// confirm hot key.
constexpr uint32_t kAccessOn = 0x1;
constexpr uint32_t kAccessHotKeyActive = 0x4;
constexpr uint32_t kAccessConfirmHotKey = 0x8;
uint32_t GetAccessibilityFlags(uint32_t feature);
bool SetAccessibilityFlags(uint32_t feature, uint32_t flags);

enum PowerSwitch : uint32_t { kScreenSaver = 0, kLowPower = 1, kPowerOff = 2 };
bool GetPowerSwitch(uint32_t which);
bool SetPowerSwitch(uint32_t which, bool on);

// --- Unattended runs -----------------------------------------------------------

// The frame loop calls FrameTick once per frame (it also moves a running
// fixed clock on by its step, Clock.h). After `frames` frames WM_CLOSE
// is posted to every window (retried on later frames while there is none);
// 0 switches it off.
void SetCloseAfterFrames(int64_t frames);
int64_t GetCloseAfterFrames();
void FrameTick();
int64_t FrameCount();
// After SIGINT or SIGTERM the next frame posts WM_CLOSE as above, so that an
// interrupted program still shuts down cleanly (a second signal ends it at
// once). Installed by the program's entry.
void InstallCloseOnSignals();
// Splits a command line into arguments: blanks separate them, double quotes
// group blanks into one (an unclosed quote runs to the end).
std::vector<std::string> SplitCommandLine(std::string_view line);
// Reads the switch "--close-after-frames N" (or "--close-after-frames=N") from
// a command line, else the environment variable VT_CLOSE_AFTER_FRAMES. A
// count must be 1 to 1000000000 in decimal digits; anything else is ignored
// (false). True when a count was taken.
bool ConfigureCloseAfterFrames(std::string_view commandLine);
// The count in `text`; false unless it is 1 to 1000000000 in decimal digits.
bool ParseFrameCount(std::string_view text, int64_t* frames);

// Forgets every window, class, queued message, focus, cursor, hook, frame count
// and switch (tests).
void ResetWindowing();

}  // namespace plat
