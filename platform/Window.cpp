/*
 * Keeps windows, their classes, one message queue, focus, cursor, keyboard hook and several system
 * settings in a single in-memory state, so a program can run with or without a real window system
 * beneath it. PostMessage, DeliverKey and FrameTick fill the queue; PeekMessage and GetMessage let
 * the backend pump and then take from it; DispatchMessage hands a message to SendMessage, which
 * calls the window's procedure directly. One non-recursive mutex guards the state. Functions
 * therefore change the state under the lock, release it, and only then call procedures, hooks,
 * observers or the backend, since these may call back in.
 */
#include "platform/Window.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/WindowBackend.h"

namespace plat {
namespace {

// Lies below the first window handle, and window handles only count upwards, so the desktop is
// never mistaken for a created window.
constexpr uintptr_t kDesktopHandle = 0x10;
constexpr uintptr_t kFirstWindowHandle = 0x10000;

WindowHandle HandleOf(uintptr_t value) { return reinterpret_cast<WindowHandle>(value); }
constexpr CursorHandle kArrowCursor = 0x20;
constexpr HookHandle kHookHandle = 0x30;
constexpr int64_t kMaxFrameCount = 1000000000;
constexpr uint32_t kDefaultAccessibilityFlags = 0x7E;  // available, hot key active and confirmed, off

// `name` keeps the spelling given at registration, while the map that holds the class is keyed by
// the lower-case form.
struct WindowClassData {
  std::string name;
  uint32_t style = 0;
  WindowProc proc = nullptr;
  int32_t icon = 0;
};

// Holds its own copy of the class name and procedure, so a window goes on working after its class
// is unregistered.
struct WindowData {
  std::string className;
  std::string title;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  Rect rect;
  WindowPlacement placement;
  // The live topmost state. `exStyle` keeps the bits given at creation, and GetWindowExStyle
  // merges the two.
  bool topmost = false;
  // Set once DestroyWindow has begun. The entry stays in the map until the farewell messages are
  // delivered, and this flag stops a second destruction meanwhile.
  bool destroying = false;
  WindowProc proc = nullptr;
};

// Every other member is read and written with `lock` held. The mutex is not recursive, so a
// function that holds it must not call another that takes it.
struct WindowState {
  std::mutex lock;
  std::map<std::string, WindowClassData> classes;  // by lower-case name
  std::map<WindowHandle, WindowData> windows;
  // Only ever incremented, even across ResetWindowing, so an old handle does not come to mean a
  // new window.
  uintptr_t nextHandle = kFirstWindowHandle;
  std::deque<Message> queue;
  WindowHandle focus = nullptr;
  WindowHandle active = nullptr;
  CursorHandle cursor = 0;
  int32_t cursorX = 0;
  int32_t cursorY = 0;
  KeyboardHookProc hook = nullptr;
  int32_t desktopWidth = 1920;
  int32_t desktopHeight = 1080;
  int32_t menuOpenCount = 0;
  MessageBoxObserver boxObserver = nullptr;
  void* boxObserverData = nullptr;
  int32_t boxCount = 0;
  // Below zero means ask the system; 0 and 1 force the answer of IsDebuggerPresent.
  int32_t debuggerOverride = -1;
  uint32_t accessibility[3] = {kDefaultAccessibilityFlags, kDefaultAccessibilityFlags, kDefaultAccessibilityFlags};
  bool power[3] = {true, true, true};
  std::vector<DisplayMode> displayModes;  // empty: the default list
  // Zero switches the frame limit off.
  int64_t closeAfterFrames = 0;
  int64_t frameCount = 0;
  // Keeps FrameTick from posting the close again on each later frame, as its condition stays true
  // once met.
  bool closePosted = false;
  WindowBackend* backend = nullptr;  // a real window system beneath, if any
};

// Set by the signal handler; read by FrameTick.
std::atomic<bool> g_closeSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

// Does no more than set a flag on the first signal, because taking the mutex or touching the queue
// is not allowed in a signal handler. FrameTick turns the flag into close messages.
void OnCloseSignal(int signal) {
  if (g_closeSignalled.exchange(true)) {
    // A second signal: the default action.
    std::signal(signal, SIG_DFL);
    // The default action must be restored first, or the raised signal would come back to this
    // handler instead of ending the process.
    std::raise(signal);
  }
}

WindowState& GetState() {
  static WindowState* state = new WindowState;  // never destroyed: used until the process ends
  return *state;
}

// Copies the pointer and drops the lock, so the caller can call into the backend without holding
// it.
WindowBackend* Backend() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.backend;
}

// Folds only A to Z, independent of the locale; other bytes pass unchanged. Null becomes the empty
// string, which no class can be registered under.
std::string LowerCase(const char* text) {
  std::string lower(text ? text : "");
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// Returns a copy of the pointer so that the procedure runs without the lock. Null stands for an
// unknown window, which SendMessage answers with 0.
WindowProc ProcOf(WindowHandle window) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.windows.find(window);
  return it == s.windows.end() ? nullptr : it->second.proc;
}

// Sets the rectangle under the lock; true when the size changed.
bool SetRectLocked(WindowData& data, const Rect& rect) {
  // Must be worked out before the old rectangle is overwritten. A pure move, such as 0,0,10,10 to
  // 5,5,15,15, keeps both spans and yields false.
  bool sizeChanged = data.rect.Width() != rect.Width() || data.rect.Height() != rect.Height();
  data.rect = rect;
  return sizeChanged;
}

void SendSize(WindowHandle window, const Rect& rect) {
  SendMessage(window, kWmSize, 0,
              MakeSizeParam(static_cast<uint32_t>(rect.Width()), static_cast<uint32_t>(rect.Height())));
}

// Moves the window to `rect` and tells it when its size changed.
bool ApplyRect(WindowHandle window, const Rect& rect, bool updateNormal) {
  // The results are carried out of the locked block because the calls below must run unlocked: a
  // size handler may well move the window again.
  bool changed, moved;
  WindowBackend* backend;
  {
    WindowState& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return false;
    moved = !(it->second.rect == rect);
    changed = SetRectLocked(it->second, rect);
    // Moves and drags pass true and so set the rectangle to restore to. Showing and placement pass
    // false, so maximizing does not overwrite it with the desktop's.
    if (updateNormal) it->second.placement.normal = rect;
    backend = s.backend;
  }
  // The backend hears of any change of rectangle, the window procedure only of a change of size.
  if (backend && moved) backend->Moved(window, rect);
  if (changed) SendSize(window, rect);
  return true;
}

Rect DesktopRect() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return Rect{0, 0, s.desktopWidth, s.desktopHeight};
}

// The character a key types without modifiers; 0 for none.
// Whether a Shift key is down, as the translation has seen the key messages
// (a held Shift types capitals).
std::atomic<bool> g_shiftHeld{false};

// The virtual-key code after left Shift is right Shift; the generic code and both sided ones count
// alike.
bool IsShiftKey(WParam key) { return key == kVkShift || key == kVkLShift || key == kVkLShift + 1; }

uint32_t KeyCharacter(WParam key) {
  // Virtual-key codes of letters equal the capitals, so without Shift 'A' (0x41) becomes 'a'
  // (0x61). Digits below ignore Shift.
  if (key >= 'A' && key <= 'Z') return static_cast<uint32_t>(g_shiftHeld ? key : key - 'A' + 'a');
  if (key >= '0' && key <= '9') return static_cast<uint32_t>(key);
  switch (key) {
    case 0x08: return 0x08;
    case kVkTab: return '\t';
    case kVkReturn: return '\r';
    case kVkEscape: return 0x1B;
    case kVkSpace: return ' ';
    default: return 0;
  }
}

}  // namespace

// Splits a command line into arguments: blanks separate them, double quotes
// group blanks into one (an unclosed quote runs to the end).
std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  std::string current;
  bool inQuotes = false;
  // Tells an empty quoted argument from no argument at all. The line `a "b c"d ""` gives three
  // arguments: `a`, `b cd` and an empty one. Runs of blanks add none.
  bool started = false;
  for (char c : line) {
    if (c == '"') {
      inQuotes = !inQuotes;
      started = true;
    } else if (!inQuotes && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      if (started) arguments.push_back(current);
      current.clear();
      started = false;
    } else {
      current.push_back(c);
      started = true;
    }
  }
  // The last argument has no blank after it to push it, so it is added here; this also covers an
  // unclosed quote.
  if (started) arguments.push_back(current);
  return arguments;
}

// --- Classes and windows ---------------------------------------------------

bool RegisterWindowClass(const char* name, uint32_t classStyle, WindowProc proc, int32_t iconResource) {
  if (name == nullptr || *name == '\0' || proc == nullptr) return false;
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  std::string key = LowerCase(name);
  // A name already taken, in whatever letter case, is refused and the first registration stays as
  // it was.
  if (s.classes.count(key)) return false;
  s.classes[key] = WindowClassData{name, classStyle, proc, iconResource};
  return true;
}

bool UnregisterWindowClass(const char* name) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.classes.erase(LowerCase(name)) > 0;
}

bool IsWindowClassRegistered(const char* name) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.classes.count(LowerCase(name)) > 0;
}

// Fails with null on an unregistered class, a negative size or an edge out of range. The new
// window starts hidden, and its procedure receives no message from here.
WindowHandle CreateWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                          int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle /*parent*/) {
  if (className == nullptr || width < 0 || height < 0) return nullptr;
  WindowState& s = GetState();
  std::unique_lock<std::mutex> guard(s.lock);
  auto cls = s.classes.find(LowerCase(className));
  if (cls == s.classes.end()) return nullptr;
  WindowData data;
  data.className = cls->second.name;
  data.title = title ? title : "";
  data.style = style;
  data.exStyle = exStyle;
  data.topmost = (exStyle & kWsExTopmost) != 0;
  // Sums in 64 bits: a far position must not overflow.
  int64_t right = static_cast<int64_t>(x) + width;
  int64_t bottom = static_cast<int64_t>(y) + height;
  // Such a window is refused, not clipped: x 2147483000 with width 1000 gives 2147484000, above
  // the limit of 2147483647.
  if (right > INT32_MAX || bottom > INT32_MAX) return nullptr;
  data.rect = Rect{x, y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
  data.placement.normal = data.rect;
  data.placement.showCommand = kSwHide;
  data.proc = cls->second.proc;
  WindowHandle handle = HandleOf(s.nextHandle++);
  s.windows[handle] = data;
  WindowBackend* backend = s.backend;
  // From here on only local copies are used, because another thread may change or erase the map
  // entry once the lock is gone.
  guard.unlock();
  if (backend) backend->Created(handle, data.title.c_str(), data.rect, style);
  return handle;
}

// Runs in three stages: mark the window and take its focus, send the farewell messages unlocked,
// then erase it. It must stay in the map during the second stage, or SendMessage would not find
// its procedure.
bool DestroyWindow(WindowHandle window) {
  WindowState& s = GetState();
  bool hadFocus;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.windows.find(window);
    // A handler that calls DestroyWindow again on the same window gets false here instead of
    // recursing without end.
    if (it == s.windows.end() || it->second.destroying) return false;
    it->second.destroying = true;
    hadFocus = s.focus == window;
    // Cleared before the messages go out, so a handler that asks for the focus no longer sees the
    // dying window.
    if (hadFocus) s.focus = nullptr;
    if (s.active == window) s.active = nullptr;
  }
  if (hadFocus) SendMessage(window, kWmKillFocus, 0, 0);
  SendMessage(window, kWmDestroy, 0, 0);
  if (WindowBackend* backend = Backend()) backend->Destroyed(window);
  std::lock_guard<std::mutex> guard(s.lock);
  // Erases by handle, not by the earlier iterator, which may have gone stale while the lock was
  // released.
  s.windows.erase(window);
  // Drops what is still queued for the window, so no later PeekMessage returns a message for a
  // handle that is gone.
  for (auto it = s.queue.begin(); it != s.queue.end();) it = it->window == window ? s.queue.erase(it) : it + 1;
  return true;
}

bool IsWindow(WindowHandle window) {
  // The desktop is a window, as on Windows.
  if (window != nullptr && window == GetDesktopWindow()) return true;
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.windows.count(window) > 0;
}

int32_t WindowCount() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return static_cast<int32_t>(s.windows.size());
}

// An unknown window and a window with an empty title give the same answer.
std::string GetWindowTitle(WindowHandle window) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.windows.find(window);
  return it == s.windows.end() ? std::string() : it->second.title;
}

WindowHandle GetDesktopWindow() { return HandleOf(kDesktopHandle); }

void SetDesktopSize(int32_t width, int32_t height) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  // Pinned to at least 1, so that a maximized window never gets an empty or negative size.
  s.desktopWidth = width > 0 ? width : 1;
  s.desktopHeight = height > 0 ? height : 1;
}

bool GetWindowRect(WindowHandle window, Rect* rect) {
  if (rect == nullptr) return false;
  // Answered before the lock is taken, since DesktopRect takes it itself.
  if (window == GetDesktopWindow()) {
    *rect = DesktopRect();
    return true;
  }
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.windows.find(window);
  if (it == s.windows.end()) return false;
  *rect = it->second.rect;
  return true;
}

// There is no border or title bar in this model: the client area is the whole window shifted to
// the origin. It works for the desktop too.
bool GetClientRect(WindowHandle window, Rect* rect) {
  Rect outer;
  if (rect == nullptr || !GetWindowRect(window, &outer)) return false;
  *rect = Rect{0, 0, outer.Width(), outer.Height()};
  return true;
}

uint32_t GetWindowStyle(WindowHandle window) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.windows.find(window);
  return it == s.windows.end() ? 0 : it->second.style;
}

uint32_t GetWindowExStyle(WindowHandle window) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.windows.find(window);
  if (it == s.windows.end()) return 0;
  // Takes the topmost bit from the live flag, not from the creation bits, so SetWindowTopmost
  // shows up here in both directions.
  return (it->second.exStyle & ~static_cast<uint32_t>(kWsExTopmost)) | (it->second.topmost ? static_cast<uint32_t>(kWsExTopmost) : 0u);
}

bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool /*repaint*/) {
  if (width < 0 || height < 0) return false;
  int64_t right = static_cast<int64_t>(x) + width;
  int64_t bottom = static_cast<int64_t>(y) + height;
  if (right > INT32_MAX || bottom > INT32_MAX) return false;
  return ApplyRect(window, Rect{x, y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)}, true);
}

bool SetWindowTopmost(WindowHandle window, bool topmost) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.windows.find(window);
  if (it == s.windows.end()) return false;
  it->second.topmost = topmost;
  return true;
}

bool GetWindowPlacement(WindowHandle window, WindowPlacement* placement) {
  if (placement == nullptr) return false;
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.windows.find(window);
  if (it == s.windows.end()) return false;
  *placement = it->second.placement;
  return true;
}

bool SetWindowPlacement(WindowHandle window, const WindowPlacement& placement) {
  // Worked out before the lock below, since DesktopRect locks as well. For a maximized window,
  // `placement.normal` is stored untouched as the rectangle to restore to.
  Rect target = placement.showCommand == kSwShowMaximized ? DesktopRect() : placement.normal;
  if (target.Width() < 0 || target.Height() < 0) return false;
  {
    WindowState& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return false;
    it->second.placement = placement;
  }
  return ApplyRect(window, target, false);
}

// Maximizing takes the desktop's rectangle, and showing a maximized window in another way brings
// back the normal one. Hiding, or a change between other states, leaves the rectangle alone. For
// example, a window at 100,100,740,580 goes to 0,0,1920,1080 and back.
bool ShowWindow(WindowHandle window, int32_t command) {
  if (!IsWindow(window)) return false;
  if (WindowBackend* backend = Backend()) backend->Shown(window, command);
  Rect target;
  {
    WindowState& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.windows.find(window);
    // Looked up again because the backend was called without the lock, and the window may have
    // gone in the meantime.
    if (it == s.windows.end()) return false;
    int32_t previous = it->second.placement.showCommand;
    it->second.placement.showCommand = command;
    if (command == kSwShowMaximized) {
      target = Rect{0, 0, s.desktopWidth, s.desktopHeight};
    } else if (previous == kSwShowMaximized && command != kSwHide) {
      target = it->second.placement.normal;
    } else {
      return true;
    }
  }
  return ApplyRect(window, target, false);
}

int32_t GetShowCommand(WindowHandle window) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.windows.find(window);
  return it == s.windows.end() ? kSwHide : it->second.placement.showCommand;
}

bool UpdateWindow(WindowHandle window) { return IsWindow(window); }

// Returns the window that had the focus. Null means either that none had it or that `window` is
// unknown, in which case nothing changes.
WindowHandle SetFocus(WindowHandle window) {
  WindowState& s = GetState();
  WindowHandle previous;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (window != nullptr && !s.windows.count(window)) return nullptr;
    previous = s.focus;
    if (previous == window) return previous;
    // Stored before any message is sent, so handlers of both messages already see the new focus.
    // The old window is told first.
    s.focus = window;
  }
  if (previous != nullptr) SendMessage(previous, kWmKillFocus, reinterpret_cast<WParam>(window), 0);
  if (window != nullptr) SendMessage(window, kWmSetFocus, reinterpret_cast<WParam>(previous), 0);
  return previous;
}

WindowHandle GetFocus() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.focus;
}

// Besides the two windows, this tells of the whole program gaining or losing activity. From none
// to A sends A the application message and then the activation; from A to B only the two
// activations are sent; from B to none B is deactivated and then gets the application message with
// 0.
WindowHandle SetActiveWindow(WindowHandle window) {
  WindowState& s = GetState();
  WindowHandle previous;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (window != nullptr && !s.windows.count(window)) return nullptr;
    previous = s.active;
    if (previous == window) return previous;
    s.active = window;
  }
  if (previous != nullptr) {
    SendMessage(previous, kWmActivate, kWaInactive, reinterpret_cast<LParam>(window));
    if (window == nullptr) SendMessage(previous, kWmActivateApp, 0, 0);
  }
  if (window != nullptr) {
    if (previous == nullptr) SendMessage(window, kWmActivateApp, 1, 0);
    SendMessage(window, kWmActivate, kWaActive, reinterpret_cast<LParam>(previous));
  }
  return previous;
}

WindowHandle GetActiveWindow() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.active;
}

// --- Messages --------------------------------------------------------------

bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  // A null window is accepted, for messages such as quit that belong to no window; any other
  // handle must exist.
  if (window != nullptr && !s.windows.count(window)) return false;
  s.queue.push_back(Message{window, message, wParam, lParam});
  return true;
}

// Quit waits its turn in the queue, so messages posted before it are still handled.
void PostQuitMessage(int32_t exitCode) { PostMessage(nullptr, kWmQuit, static_cast<WParam>(exitCode), 0); }

bool PeekMessage(Message* message, bool remove) {
  // Comes before the lock and before the check for an empty queue, so messages the backend posts
  // while pumping can be returned by this same call.
  if (WindowBackend* backend = Backend()) backend->Pump();
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.queue.empty()) return false;
  if (message) *message = s.queue.front();
  // Without `remove` the message stays in front, and the next call returns it again.
  if (remove) s.queue.pop_front();
  return true;
}

// Never waits. The result is -1 for an empty queue, 0 for quit and 1 for other messages, so a loop
// must test for -1 separately; as a condition it would count as true.
int32_t GetMessage(Message* message) {
  Message taken;
  if (!PeekMessage(&taken, true)) return -1;
  if (message) *message = taken;
  return taken.message == kWmQuit ? 0 : 1;
}

bool TranslateMessage(const Message& message) {
  // Shift is known only from messages passed through here. A loop that skips some key messages
  // would leave the wrong letter case behind.
  if ((message.message == kWmKeyDown || message.message == kWmKeyUp) && IsShiftKey(message.wParam))
    g_shiftHeld = message.message == kWmKeyDown;
  if (message.message != kWmKeyDown) return false;
  uint32_t character = KeyCharacter(message.wParam);
  if (character == 0) return false;
  // The character goes to the end of the queue, behind whatever is already waiting, and not
  // directly to the window.
  return PostMessage(message.window, kWmChar, character, message.lParam);
}

LResult DispatchMessage(const Message& message) {
  if (message.window == nullptr) return 0;
  return SendMessage(message.window, message.message, message.wParam, message.lParam);
}

// Bypasses the queue and runs the procedure on the calling thread before returning. No lock is
// held during the call, so the procedure may use all functions here.
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  WindowProc proc = ProcOf(window);
  return proc ? proc(window, message, wParam, lParam) : 0;
}

size_t QueuedMessageCount() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.queue.size();
}

void ClearMessageQueue() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.queue.clear();
}

LResult DefWindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam /*lParam*/) {
  switch (message) {
    case kWmClose:
      // This is how a posted close ends a window whose procedure leaves the message to the
      // default. A procedure that wants to stay open must handle it itself.
      DestroyWindow(window);
      return 0;
    case kWmSysKeyDown:
    case kWmSysKeyUp:
      if (wParam == kVkMenu || wParam == kVkF10) {
        WindowState& s = GetState();
        std::lock_guard<std::mutex> guard(s.lock);
        ++s.menuOpenCount;
      }
      return 0;
    case kWmSysCommand:
      // The low four bits of a system command are reserved for the system, so they are masked off
      // before comparing.
      if ((wParam & 0xFFF0u) == kScKeyMenu) {
        WindowState& s = GetState();
        std::lock_guard<std::mutex> guard(s.lock);
        ++s.menuOpenCount;
      }
      return 0;
    default:
      return 0;
  }
}

int32_t WindowMenuOpenCount() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.menuOpenCount;
}

// Plays one step of a user dragging a window edge: enter, sizing, the move itself, exit. The exit
// message follows even when the move is refused, so the pair stays matched.
bool DragWindowEdge(WindowHandle window, uint32_t edge, Rect* rect) {
  if (rect == nullptr || !IsWindow(window)) return false;
  SendMessage(window, kWmEnterSizeMove, 0, 0);
  Rect dragged = *rect;
  // The procedure gets a pointer to the local copy and may adjust it, for example to hold an
  // aspect ratio. This relies on SendMessage returning only after the handler is done.
  SendMessage(window, kWmSizing, edge, reinterpret_cast<LParam>(&dragged));
  bool moved = dragged.Width() >= 0 && dragged.Height() >= 0 && ApplyRect(window, dragged, true);
  SendMessage(window, kWmExitSizeMove, 0, 0);
  // Reports where the window really ended up, which differs from the request if the handler
  // changed it or the move was refused.
  GetWindowRect(window, rect);
  return moved;
}

// --- Display modes -----------------------------------------------------------

std::vector<DisplayMode> GetDisplayModes() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.displayModes.empty()) return s.displayModes;
  static constexpr int32_t kSizes[][2] = {{800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1600, 900}};
  std::vector<DisplayMode> modes;
  for (int32_t format : {5, 4}) {
    // The desktop's own size is added once per format unless the list has it. At 1920 by 1080 that
    // makes six modes per format, twelve in all; at 1280 by 720 it makes ten.
    bool desktopListed = false;
    for (const auto& size : kSizes) {
      modes.push_back(DisplayMode{size[0], size[1], 60, format});
      desktopListed |= size[0] == s.desktopWidth && size[1] == s.desktopHeight;
    }
    if (!desktopListed) modes.push_back(DisplayMode{s.desktopWidth, s.desktopHeight, 60, format});
  }
  return modes;
}

void SetDisplayModes(const std::vector<DisplayMode>& modes) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  // An empty list brings the default modes back.
  s.displayModes = modes;
}

// --- Cursor ----------------------------------------------------------------

CursorHandle LoadArrowCursor() { return kArrowCursor; }

CursorHandle SetCursor(CursorHandle cursor) {
  WindowState& s = GetState();
  std::unique_lock<std::mutex> guard(s.lock);
  CursorHandle previous = s.cursor;
  s.cursor = cursor;
  WindowBackend* backend = s.backend;
  guard.unlock();
  // The backend learns only whether a cursor is shown, not which one.
  if (backend) backend->CursorShown(cursor != 0);
  return previous;
}

CursorHandle GetCursor() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.cursor;
}

bool GetCursorPos(Point* point) {
  if (point == nullptr) return false;
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  *point = Point{s.cursorX, s.cursorY};
  return true;
}

void SetCursorPos(int32_t x, int32_t y) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.cursorX = x;
  s.cursorY = y;
}

// Subtracts the window's top left corner, which is also the client origin here. On failure the
// point is left unchanged.
bool ScreenToClient(WindowHandle window, Point* point) {
  Rect outer;
  if (point == nullptr || !GetWindowRect(window, &outer)) return false;
  // Wide, then pinned: a far cursor and a far window must not overflow.
  point->x = static_cast<int32_t>(Rect::Span(outer.left, point->x));
  point->y = static_cast<int32_t>(Rect::Span(outer.top, point->y));
  return true;
}

// --- Low-level keyboard hook -----------------------------------------------

HookHandle SetKeyboardHook(KeyboardHookProc proc) {
  if (proc == nullptr) return 0;
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  // There is room for one hook. A second is refused with 0 rather than chained, until the first is
  // removed.
  if (s.hook != nullptr) return 0;
  s.hook = proc;
  return kHookHandle;
}

bool UnhookKeyboardHook(HookHandle hook) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  if (hook != kHookHandle || s.hook == nullptr) return false;
  s.hook = nullptr;
  return true;
}

bool IsKeyboardHookInstalled() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.hook != nullptr;
}

// With a single hook there is no next one. The 0 lets the key pass when a hook returns this result
// to DeliverKey.
LResult CallNextHook(HookHandle /*hook*/, int32_t /*code*/, WParam /*wParam*/, LParam /*lParam*/) { return 0; }

// The bits above the low byte hold the prefix: 0xE01C splits into prefix 0xE0 and code 0x1C, which
// gives 0x0D. Codes without a mapping give 0.
uint32_t MapScanCodeToVirtualKey(uint32_t scanCode) {
  // Codes 0x00 to 0x58 of set 1.
  static constexpr uint8_t kPlain[0x59] = {
      0,    0x1B, '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  '0',  0xBD, 0xBB, 0x08, 0x09,  // 0x00
      'Q',  'W',  'E',  'R',  'T',  'Y',  'U',  'I',  'O',  'P',  0xDB, 0xDD, 0x0D, 0xA2, 'A',  'S',   // 0x10
      'D',  'F',  'G',  'H',  'J',  'K',  'L',  0xBA, 0xDE, 0xC0, 0xA0, 0xDC, 'Z',  'X',  'C',  'V',   // 0x20
      'B',  'N',  'M',  0xBC, 0xBE, 0xBF, 0xA1, 0x6A, 0xA4, 0x20, 0x14, 0x70, 0x71, 0x72, 0x73, 0x74,  // 0x30
      0x75, 0x76, 0x77, 0x78, 0x79, 0x90, 0x91, 0x24, 0x26, 0x21, 0x6D, 0x25, 0x0C, 0x27, 0x6B, 0x23,  // 0x40
      0x28, 0x22, 0x2D, 0x2E, 0,    0,    0xE2, 0x7A, 0x7B};                                           // 0x50
  const uint32_t prefix = scanCode >> 8;
  const uint32_t code = scanCode & 0xFF;
  if (prefix == 0) {
    if (code < sizeof kPlain) return kPlain[code];
    // Both ranges run in step: 0x64 gives 0x7C and 0x6E gives 0x86.
    if (code >= 0x64 && code <= 0x6E) return 0x7C + (code - 0x64);  // F13 to F23
    if (code == 0x76) return 0x87;                                  // F24
    return 0;
  }
  // Extended keys reuse low bytes of plain ones, so they need the separate table below. Other
  // prefixes are unknown.
  if (prefix != 0xE0) return 0;
  switch (code) {
    case 0x1C:
      return 0x0D;  // numeric-pad Enter
    case 0x1D:
      return 0xA3;  // right Control
    case 0x35:
      return 0x6F;  // numeric-pad divide
    case 0x38:
      return 0xA5;  // right Alt
    case 0x47:
      return 0x24;
    case 0x48:
      return 0x26;
    case 0x49:
      return 0x21;
    case 0x4B:
      return 0x25;
    case 0x4D:
      return 0x27;
    case 0x4F:
      return 0x23;
    case 0x50:
      return 0x28;
    case 0x51:
      return 0x22;
    case 0x52:
      return 0x2D;
    case 0x53:
      return 0x2E;
    case 0x5B:
      return 0x5B;  // left Windows key
    case 0x5C:
      return 0x5C;  // right Windows key
    case 0x5D:
      return 0x5D;  // application key
    default:
      return 0;
  }
}

// Offers the key to the hook first and then queues it for the focused window. False means that the
// hook swallowed it, that nothing has the focus, or that the focused window vanished before
// posting.
bool DeliverKey(uint32_t virtualKey, bool down) {
  KeyboardHookProc hook;
  {
    WindowState& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    hook = s.hook;
  }
  // Lives on this stack frame, so a hook may use the pointer only during its call.
  KeyboardHookData data;
  data.virtualKey = virtualKey;
  data.flags = down ? 0 : 0x80;
  // Alt and F10 travel as system key messages. TranslateMessage makes no characters from those,
  // and DefWindowProc treats them separately.
  bool system = virtualKey == kVkMenu || virtualKey == kVkLMenu || virtualKey == kVkRMenu || virtualKey == kVkF10;
  uint32_t message = system ? (down ? kWmSysKeyDown : kWmSysKeyUp) : (down ? kWmKeyDown : kWmKeyUp);
  if (hook != nullptr && hook(kHcAction, message, reinterpret_cast<LParam>(&data)) != 0) return false;
  WindowHandle focus = GetFocus();
  return focus != nullptr && PostMessage(focus, message, virtualKey, 0);
}

// --- Message boxes -----------------------------------------------------------

int32_t MessageBox(WindowHandle /*owner*/, const char* text, const char* caption, uint32_t /*type*/) {
  const char* body = text ? text : "";
  const char* title = caption ? caption : "";
  std::fprintf(stderr, "%s: %s\n", title, body);
  MessageBoxObserver observer;
  void* userData;
  {
    WindowState& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.boxCount;
    observer = s.boxObserver;
    userData = s.boxObserverData;
  }
  if (observer) observer(userData, body, title);
  return kIdOk;
}

void SetMessageBoxObserver(MessageBoxObserver observer, void* userData) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.boxObserver = observer;
  // Without an observer the data pointer is dropped too, so no stale pointer is kept.
  s.boxObserverData = observer ? userData : nullptr;
}

int32_t MessageBoxCount() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.boxCount;
}

void ResetMessageBoxCount() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.boxCount = 0;
}

// --- Debugger --------------------------------------------------------------

bool IsDebuggerPresent() {
  {
    WindowState& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    // A forced answer wins and spares reading the file.
    if (s.debuggerOverride >= 0) return s.debuggerOverride != 0;
  }
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return false;
  char line[256];
  bool traced = false;
  while (std::fgets(line, sizeof line, status)) {
    // Linux reports the tracing process on this line, with 0 for none. If the file cannot be
    // opened, the answer is no debugger.
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      traced = std::strtol(line + 10, nullptr, 10) != 0;
      break;
    }
  }
  std::fclose(status);
  return traced;
}

void SetDebuggerPresentOverride(int32_t present) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  // Folds the input to three states: -7 becomes -1, 0 stays 0 and 5 becomes 1.
  s.debuggerOverride = present < 0 ? -1 : (present != 0);
}

// --- Accessibility and power switches ----------------------------------------

uint32_t GetAccessibilityFlags(uint32_t feature) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return feature < 3 ? s.accessibility[feature] : 0;
}

bool SetAccessibilityFlags(uint32_t feature, uint32_t flags) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  if (feature >= 3) return false;
  s.accessibility[feature] = flags;
  return true;
}

bool GetPowerSwitch(uint32_t which) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  // The range test comes first, so an unknown switch reads as off without touching the array.
  return which < 3 && s.power[which];
}

bool SetPowerSwitch(uint32_t which, bool on) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  if (which >= 3) return false;
  s.power[which] = on;
  return true;
}

// --- Unattended runs -----------------------------------------------------------

void SetCloseAfterFrames(int64_t frames) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.closeAfterFrames = frames > 0 ? frames : 0;
  s.frameCount = 0;
  s.closePosted = false;
}

int64_t GetCloseAfterFrames() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.closeAfterFrames;
}

void InstallCloseOnSignals() {
  std::signal(SIGINT, &OnCloseSignal);
  std::signal(SIGTERM, &OnCloseSignal);
}

// Meant to be called once per frame. With a limit of 3, the third call posts the close messages.
void FrameTick() {
  // Stepped before the lock is taken and on every call, including those that return early below.
  StepFixedClock();
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.frameCount < INT64_MAX) ++s.frameCount;
  bool due = s.closeAfterFrames > 0 && s.frameCount >= s.closeAfterFrames;
  if (s.closePosted || !(due || g_closeSignalled.load())) return;
  for (const auto& [handle, data] : s.windows) {
    if (data.destroying) continue;
    // Pushed straight into the queue because PostMessage would take the held lock again and
    // deadlock.
    s.queue.push_back(Message{handle, kWmClose, 0, 0});
    // Set only when some window got the message. With no window open yet, the next tick tries
    // again.
    s.closePosted = true;
  }
}

int64_t FrameCount() {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.frameCount;
}

bool ParseFrameCount(std::string_view text, int64_t* frames) {
  // Ten digits at most keep the sum below within 64 bits, and the limit of 1,000,000,000 has
  // exactly ten. Leading zeros count towards the length.
  if (text.empty() || text.size() > 10) return false;
  int64_t value = 0;
  for (char c : text) {
    // Signs and blanks are refused as well, so "+5" and " 5" both fail.
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxFrameCount) return false;
  if (frames) *frames = value;
  return true;
}

// The command line comes first and the environment variable is the fallback. Returns true only
// when a limit was set.
bool ConfigureCloseAfterFrames(std::string_view commandLine) {
  static constexpr std::string_view kSwitch = "--close-after-frames";
  std::vector<std::string> arguments = SplitCommandLine(commandLine);
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    std::string_view value;
    if (argument == kSwitch) {
      // The switch stands last without a value; the search ends and the environment is asked.
      if (i + 1 >= arguments.size()) break;
      value = arguments[i + 1];
    } else if (argument.size() > kSwitch.size() && argument.substr(0, kSwitch.size()) == kSwitch &&
               argument[kSwitch.size()] == '=') {
      value = argument.substr(kSwitch.size() + 1);
    } else {
      continue;
    }
    int64_t frames;
    if (ParseFrameCount(value, &frames)) {
      SetCloseAfterFrames(frames);
      return true;
    }
    DebugOutput("Ignoring a malformed --close-after-frames value\n");
    // Only the first use of the switch counts. After a malformed value, later ones are not tried,
    // but the environment still is.
    break;
  }
  const char* variable = std::getenv("VT_CLOSE_AFTER_FRAMES");
  if (variable == nullptr || *variable == '\0') return false;
  int64_t frames;
  if (!ParseFrameCount(variable, &frames)) {
    DebugOutput("Ignoring a malformed VT_CLOSE_AFTER_FRAMES value\n");
    return false;
  }
  SetCloseAfterFrames(frames);
  return true;
}

// The pointer is borrowed and never deleted here. As calls into it run after the lock is released,
// the backend must outlive any call still under way, even once it has been replaced.
void SetWindowBackend(WindowBackend* backend) {
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.backend = backend;
}

// Puts the state back to its defaults without telling anyone: windows get no destroy message and
// the backend no call. The backend pointer, the handle counter and installed signal handlers stay
// as they are.
void ResetWindowing() {
  g_shiftHeld = false;
  WindowState& s = GetState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.classes.clear();
  s.windows.clear();
  s.queue.clear();
  s.focus = nullptr;
  s.active = nullptr;
  s.cursor = 0;
  s.cursorX = 0;
  s.cursorY = 0;
  s.hook = nullptr;
  s.desktopWidth = 1920;
  s.desktopHeight = 1080;
  s.menuOpenCount = 0;
  s.boxObserver = nullptr;
  s.boxObserverData = nullptr;
  s.boxCount = 0;
  s.debuggerOverride = -1;
  for (uint32_t& flags : s.accessibility) flags = kDefaultAccessibilityFlags;
  for (bool& on : s.power) on = true;
  s.displayModes.clear();
  s.closeAfterFrames = 0;
  s.frameCount = 0;
  s.closePosted = false;
  g_closeSignalled = false;
}

}  // namespace plat
