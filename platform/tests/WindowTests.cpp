/*
 * Drives the windowing layer without a real desktop user and checks return values and the messages
 * that reach a window. For each WindowTest the fixture resets the layer, empties g_seen and
 * registers a class whose procedure logs every message and then runs the default handling. Calls
 * such as MoveWindow, SetFocus and DragWindowEdge reach the procedure at once, while PostMessage
 * and DeliverKey only queue, so their effects show after Pump. The scan code test at the end needs
 * no window.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Window.h"

namespace {

using namespace plat;

// A handle that is not null but belongs to no window created here, for checking that unknown
// handles are refused. It must not be dereferenced.
WindowHandle Bogus() { return reinterpret_cast<WindowHandle>(uintptr_t{0x999}); }

struct Seen {
  WindowHandle window;
  uint32_t message;
  WParam wParam;
  LParam lParam;
};
// Global because the window procedure has no argument through which a test could pass its own
// list.
std::vector<Seen> g_seen;

// Logging comes before the default handling, so messages which that handling sends in turn appear
// later in the list. Without the default call a close would not destroy the window and system keys
// would not open the menu.
LResult RecordingProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  g_seen.push_back({window, message, wParam, lParam});
  return DefWindowProc(window, message, wParam, lParam);
}

// Returning 1 keeps the key from being delivered; everything else is passed along. lParam is read
// as key data only when code is kHcAction.
LResult SwallowWindowsKeys(int32_t code, WParam wParam, LParam lParam) {
  const auto* data = reinterpret_cast<const KeyboardHookData*>(lParam);
  if (code == kHcAction && data && (data->virtualKey == kVkLWin || data->virtualKey == kVkRWin)) return 1;
  return CallNextHook(0, code, wParam, lParam);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    // Cleared after the reset, so that anything the reset itself might send is dropped too.
    g_seen.clear();
    ASSERT_TRUE(RegisterWindowClass("Test Class", kCsClassDc, &RecordingProc, 101));
  }
  void TearDown() override {
    ResetWindowing();
    // The environment belongs to the whole process and would carry over into later tests.
    unsetenv("VT_CLOSE_AFTER_FRAMES");
  }
  // The class name is spelled in lower case although it was registered as "Test Class", so every
  // window made here also relies on names ignoring case.
  WindowHandle Make(int32_t width = 800, int32_t height = 600) {
    return CreateWindow(0, "test class", "Title", kWsOverlappedWindow, 0, 0, width, height, GetDesktopWindow());
  }
  size_t Count(uint32_t message) {
    size_t n = 0;
    for (const Seen& s : g_seen) n += s.message == message;
    return n;
  }
  // Peeking with false leaves the message queued for GetMessage to take, and guards against its -1
  // on an empty queue. A quit message makes GetMessage return 0 and is dropped. TranslateMessage
  // may queue a character, which the same loop then delivers.
  void Pump() {
    Message m;
    while (PeekMessage(&m, false)) {
      if (GetMessage(&m) > 0) {
        TranslateMessage(m);
        DispatchMessage(m);
      }
    }
  }
};

TEST_F(WindowTest, ClassesAndWindows) {
  EXPECT_FALSE(RegisterWindowClass("TEST CLASS", 0, &RecordingProc, 0)) << "names ignore case";
  EXPECT_FALSE(RegisterWindowClass("Other", 0, nullptr, 0));
  EXPECT_FALSE(RegisterWindowClass("", 0, &RecordingProc, 0));
  EXPECT_EQ(CreateWindow(0, "Missing", "", 0, 0, 0, 10, 10, nullptr), nullptr);
  EXPECT_EQ(CreateWindow(0, "Test Class", "", 0, 0, 0, -1, 10, nullptr), nullptr);
  EXPECT_EQ(CreateWindow(0, "Test Class", "", 0, INT32_MAX, 0, 10, 10, nullptr), nullptr) << "right edge overflows";
  WindowHandle w = Make();
  ASSERT_NE(w, nullptr);
  // Creating a window sends nothing to its procedure, so the counts below start from zero.
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(GetWindowTitle(w), "Title");
  Rect client;
  ASSERT_TRUE(GetClientRect(w, &client));
  EXPECT_EQ(client, (Rect{0, 0, 800, 600}));
  EXPECT_EQ(WindowCount(), 1);

  // Only a size change is reported.
  EXPECT_TRUE(MoveWindow(w, 10, 10, 800, 600, false));
  EXPECT_EQ(Count(kWmSize), 0u);
  EXPECT_TRUE(MoveWindow(w, 0, 0, 1024, 768, false));
  ASSERT_EQ(Count(kWmSize), 1u);
  // The new client size travels in one value, width in the low word and height in the high word.
  EXPECT_EQ(LowWord(g_seen.back().lParam), 1024u);
  EXPECT_EQ(HighWord(g_seen.back().lParam), 768u);

  // Maximising fills the desktop; restoring brings the normal rectangle back.
  SetDesktopSize(1600, 900);
  EXPECT_TRUE(ShowWindow(w, kSwShowMaximized));
  Rect r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (Rect{0, 0, 1600, 900}));
  EXPECT_TRUE(ShowWindow(w, kSwRestore));
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (Rect{0, 0, 1024, 768}));
  WindowPlacement placement;
  ASSERT_TRUE(GetWindowPlacement(w, &placement));
  EXPECT_EQ(placement.normal, (Rect{0, 0, 1024, 768}));

  // Queued and left unpumped, so that destroying the window has something to remove.
  PostMessage(w, kWmKeyDown, 'A', 0);
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_EQ(Count(kWmDestroy), 1u);
  EXPECT_EQ(QueuedMessageCount(), 0u) << "its queued messages go with it";
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_FALSE(PostMessage(w, kWmClose, 0, 0));
  EXPECT_FALSE(MoveWindow(w, 0, 0, 1, 1, false));
  // Sending to a destroyed window gives 0 and does not reach the procedure.
  EXPECT_EQ(SendMessage(w, kWmClose, 0, 0), 0);
}

TEST_F(WindowTest, QueueNeverBlocksAndCloseDestroys) {
  WindowHandle w = Make();
  Message m;
  EXPECT_FALSE(PeekMessage(&m, false));
  // An empty queue is reported as -1 instead of waiting, which a test would never come back from.
  EXPECT_EQ(GetMessage(&m), -1);
  PostQuitMessage(3);
  // The quit message is marked by the return value 0 and carries the exit code in wParam.
  EXPECT_EQ(GetMessage(&m), 0);
  EXPECT_EQ(m.wParam, 3u);

  // A typed key gains its character; control characters come through as such.
  PostMessage(w, kWmKeyDown, 'Q', 0);
  PostMessage(w, kWmKeyDown, kVkReturn, 0);
  PostMessage(w, kWmKeyDown, kVkLeft, 0);
  Pump();
  std::vector<WParam> chars;
  for (const Seen& s : g_seen)
    if (s.message == kWmChar) chars.push_back(s.wParam);
  // Three keys give two characters: Q without Shift is a small q, Return is a carriage return, and
  // the left arrow has none.
  EXPECT_EQ(chars, (std::vector<WParam>{'q', '\r'}));
  // While a Shift key is down letters are capitals (either Shift code).
  for (WParam shift : {static_cast<WParam>(kVkShift), static_cast<WParam>(kVkLShift)}) {
    g_seen.clear();
    PostMessage(w, kWmKeyDown, shift, 0);
    PostMessage(w, kWmKeyDown, 'A', 0);
    // Shift is released between the two letters, so A comes out as a capital and N does not.
    PostMessage(w, kWmKeyUp, shift, 0);
    PostMessage(w, kWmKeyDown, 'N', 0);
    Pump();
    chars.clear();
    for (const Seen& s : g_seen)
      if (s.message == kWmChar) chars.push_back(s.wParam);
    EXPECT_EQ(chars, (std::vector<WParam>{'A', 'n'})) << shift;
  }

  // The close is only queued here; the default handling destroys the window once Pump delivers it.
  PostMessage(w, kWmClose, 0, 0);
  Pump();
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowTest, FocusMessages) {
  WindowHandle a = Make();
  WindowHandle b = Make();
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(Count(kWmKillFocus), 1u);
  // The result is null although b has the focus, and b keeps it. Null alone therefore does not
  // tell a refusal from no earlier focus.
  EXPECT_EQ(SetFocus(Bogus()), nullptr) << "no such window";
  EXPECT_EQ(GetFocus(), b);
  SetFocus(nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(Count(kWmKillFocus), 2u);
  SetFocus(a);
  DestroyWindow(a);
  EXPECT_EQ(GetFocus(), nullptr);
  // Destroying the focused window also tells it that the focus is lost, the third such message
  // after the move to b and the move to none.
  EXPECT_EQ(Count(kWmKillFocus), 3u);
}

// Activation moving between windows tells both (each with the other's
// handle); the program's own activation changes only to and from none.
TEST_F(WindowTest, ActivationMessages) {
  WindowHandle a = Make();
  WindowHandle b = Make();
  // Empties the log as it copies it, so each comparison covers only what happened since the one
  // before. Tuples are used because they can be compared as they are.
  const auto take = [] {
    std::vector<std::tuple<WindowHandle, uint32_t, WParam, LParam>> seen;
    for (const Seen& s : g_seen) seen.emplace_back(s.window, s.message, s.wParam, s.lParam);
    g_seen.clear();
    return seen;
  };
  using Seq = std::vector<std::tuple<WindowHandle, uint32_t, WParam, LParam>>;
  const auto handle = [](WindowHandle w) { return reinterpret_cast<LParam>(w); };
  EXPECT_EQ(SetActiveWindow(a), nullptr);
  // Coming from no active window, the program is told first and the window second; leaving to
  // none, further down, runs in the reverse order.
  EXPECT_EQ(take(), (Seq{{a, kWmActivateApp, 1, 0}, {a, kWmActivate, kWaActive, 0}}));
  EXPECT_EQ(SetActiveWindow(a), a);
  EXPECT_TRUE(take().empty()) << "already active";
  EXPECT_EQ(SetActiveWindow(b), a);
  // Between two windows of the program only the windows are told, the one losing activation first.
  EXPECT_EQ(take(), (Seq{{a, kWmActivate, kWaInactive, handle(b)}, {b, kWmActivate, kWaActive, handle(a)}}));
  EXPECT_EQ(SetActiveWindow(Bogus()), nullptr);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_TRUE(take().empty()) << "no such window";
  EXPECT_EQ(SetActiveWindow(nullptr), b);
  EXPECT_EQ(take(), (Seq{{b, kWmActivate, kWaInactive, 0}, {b, kWmActivateApp, 0, 0}}));
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WindowTest, EdgeDragIsOneSizeMoveLoop) {
  WindowHandle w = Make();
  Rect r{0, 0, 900, 700};
  ASSERT_TRUE(DragWindowEdge(w, kSizeRight, &r));
  std::vector<uint32_t> order;
  for (const Seen& s : g_seen) order.push_back(s.message);
  // No Pump is needed, since the whole sequence is sent during the call.
  EXPECT_EQ(order, (std::vector<uint32_t>{kWmEnterSizeMove, kWmSizing, kWmSize, kWmExitSizeMove}));
  EXPECT_EQ(r, (Rect{0, 0, 900, 700}));
  EXPECT_FALSE(DragWindowEdge(w, kSizeRight, nullptr));
  EXPECT_FALSE(DragWindowEdge(Bogus(), kSizeRight, &r));
}

TEST_F(WindowTest, SizesOfRectanglesWiderThanTheIntRangeArePinned) {
  const Rect wide{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  // The true width is 4294967295, which does not fit, so the largest int is returned.
  EXPECT_EQ(wide.Width(), INT32_MAX);
  EXPECT_EQ(wide.Height(), INT32_MAX);
  const Rect backwards{INT32_MAX, INT32_MAX, INT32_MIN, -2};
  EXPECT_EQ(backwards.Width(), INT32_MIN);
  // From 2147483647 to -2 is -2147483649, one below the smallest int, so the result is pinned
  // there.
  EXPECT_EQ(backwards.Height(), INT32_MIN);
  // A drag that hands such a rectangle around overflows nothing.
  WindowHandle w = Make();
  // The third rectangle has only its left edge at the limit; its width would be 2147548288. No
  // result is compared, as the point is that the arithmetic holds.
  for (Rect r : {wide, backwards, Rect{INT32_MIN, 0, 64640, 600}}) DragWindowEdge(w, kSizeRight, &r);
}

TEST_F(WindowTest, SystemKeysOpenTheMenuByDefault) {
  WindowHandle w = Make();
  // Keys go to the focused window, so without this DeliverKey would have no receiver.
  SetFocus(w);
  EXPECT_TRUE(DeliverKey(kVkMenu, true));
  EXPECT_TRUE(DeliverKey(kVkF10, true));
  PostMessage(w, kWmSysCommand, kScKeyMenu, ' ');
  Pump();
  EXPECT_EQ(Count(kWmSysKeyDown), 2u);
  // Two openings come from the delivered keys and the third from the posted menu command, which is
  // not a key message.
  EXPECT_EQ(WindowMenuOpenCount(), 3);
}

TEST_F(WindowTest, KeyboardHookSeesKeysFirst) {
  WindowHandle w = Make();
  SetFocus(w);
  HookHandle hook = SetKeyboardHook(&SwallowWindowsKeys);
  ASSERT_NE(hook, 0u);
  EXPECT_EQ(SetKeyboardHook(&SwallowWindowsKeys), 0u) << "one hook at a time";
  EXPECT_FALSE(DeliverKey(kVkLWin, true));
  EXPECT_TRUE(DeliverKey('W', true));
  // The hook kept the Windows key out of the queue altogether, so W is the only entry.
  EXPECT_EQ(QueuedMessageCount(), 1u);
  EXPECT_TRUE(UnhookKeyboardHook(hook));
  EXPECT_FALSE(UnhookKeyboardHook(hook));
  EXPECT_TRUE(DeliverKey(kVkLWin, true));
  SetFocus(nullptr);
  EXPECT_FALSE(DeliverKey('W', true)) << "nobody to receive it";
}

TEST_F(WindowTest, MessageBoxesReachTheObserver) {
  std::vector<std::string> boxes;
  SetMessageBoxObserver(
      [](void* user, const char* text, const char* caption) {
        // The observer is a plain function pointer and cannot capture, so the list comes in
        // through the user pointer.
        static_cast<std::vector<std::string>*>(user)->push_back(std::string(caption) + "|" + text);
      },
      &boxes);
  EXPECT_EQ(MessageBox(nullptr, "Display error", "Error", 0), kIdOk);
  // Null text and caption must reach the observer as empty strings, because it builds a
  // std::string from each.
  EXPECT_EQ(MessageBox(nullptr, nullptr, nullptr, 0), kIdOk);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Error|Display error", "|"}));
  EXPECT_EQ(MessageBoxCount(), 2);
}

TEST_F(WindowTest, CloseAfterFrames) {
  WindowHandle w = Make();
  SetCloseAfterFrames(3);
  FrameTick();
  FrameTick();
  EXPECT_EQ(QueuedMessageCount(), 0u);
  // The count runs down on ticks one and two without effect, and the third posts the close.
  FrameTick();
  Message m;
  ASSERT_TRUE(PeekMessage(&m, true));
  EXPECT_EQ(m.window, w);
  EXPECT_EQ(m.message, kWmClose);
  FrameTick();
  EXPECT_EQ(QueuedMessageCount(), 0u) << "posted once";

  // Without a window the close waits for one.
  DestroyWindow(w);
  SetCloseAfterFrames(1);
  FrameTick();
  // The close is due but has no window to go to. It stays pending, and the first tick after a
  // window exists posts it.
  EXPECT_EQ(QueuedMessageCount(), 0u);
  WindowHandle later = Make();
  FrameTick();
  ASSERT_TRUE(PeekMessage(&m, true));
  EXPECT_EQ(m.window, later);
}

TEST_F(WindowTest, ASignalClosesAtTheNextFrame) {
  WindowHandle w = Make();
  InstallCloseOnSignals();
  FrameTick();
  EXPECT_EQ(QueuedMessageCount(), 0u);
  // Without the installed handler this would end the test program. The handler's effect becomes
  // visible only at the following FrameTick.
  std::raise(SIGTERM);
  FrameTick();
  Message m;
  ASSERT_TRUE(PeekMessage(&m, true));
  EXPECT_EQ(m.window, w);
  EXPECT_EQ(m.message, kWmClose);
  // Signal handling is shared by the process, so the defaults are put back for the tests that
  // follow.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

TEST_F(WindowTest, CloseAfterFramesSwitchIsStrict) {
  struct Case {
    const char* commandLine;
    // Null means the variable is not set, which is distinct from set but empty.
    const char* environment;
    bool taken;
    int64_t frames;
  };
  // A valid switch wins over the environment: 8 beats 41. A malformed one is ignored as if absent,
  // so "bad" falls back to 41. Zero, signs, trailing characters and 1000000001 are all refused.
  const Case cases[] = {
      {"--close-after-frames 300", nullptr, true, 300},
      {"-x \"a b\" --close-after-frames=25", nullptr, true, 25},
      {"\"--close-after-frames\" \"7\"", nullptr, true, 7},
      {"--close-after-frames", nullptr, false, 0},
      {"--close-after-frames 0", nullptr, false, 0},
      {"--close-after-frames -5", nullptr, false, 0},
      {"--close-after-frames 12x", nullptr, false, 0},
      {"--close-after-frames 99999999999999999999", nullptr, false, 0},
      {"--close-after-frames 1000000001", nullptr, false, 0},
      {"--close-after-frames= 5", nullptr, false, 0},
      {"--close-after-framesX 5", nullptr, false, 0},
      {"--close-after-frames \"unterminated", nullptr, false, 0},
      {"", "40", true, 40},
      {"--close-after-frames bad", "41", true, 41},
      {"--close-after-frames 8", "41", true, 8},
      {"", "4 0", false, 0},
      {"", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    // Puts the count back to 0, so a refused case cannot pass on the value left by the one before.
    SetCloseAfterFrames(0);
    if (c.environment)
      setenv("VT_CLOSE_AFTER_FRAMES", c.environment, 1);
    else
      unsetenv("VT_CLOSE_AFTER_FRAMES");
    EXPECT_EQ(ConfigureCloseAfterFrames(c.commandLine), c.taken);
    EXPECT_EQ(GetCloseAfterFrames(), c.frames);
  }
  // The explicit length keeps the zero byte after the 5. Built from the bare literal, the string
  // would end there and be a valid switch.
  std::string withNul("--close-after-frames 5\0 7", 24);
  unsetenv("VT_CLOSE_AFTER_FRAMES");
  SetCloseAfterFrames(0);
  EXPECT_FALSE(ConfigureCloseAfterFrames(withNul));
}

TEST_F(WindowTest, SwitchesAndCursor) {
  EXPECT_EQ(GetAccessibilityFlags(kStickyKeys) & kAccessHotKeyActive, kAccessHotKeyActive);
  EXPECT_TRUE(SetAccessibilityFlags(kFilterKeys, 1));
  EXPECT_EQ(GetAccessibilityFlags(kFilterKeys), 1u);
  // 7 names no known switch: setting it is refused and reading it gives 0.
  EXPECT_FALSE(SetAccessibilityFlags(7, 1));
  EXPECT_EQ(GetAccessibilityFlags(7), 0u);
  EXPECT_TRUE(SetPowerSwitch(kScreenSaver, false));
  EXPECT_FALSE(GetPowerSwitch(kScreenSaver));
  EXPECT_FALSE(SetPowerSwitch(3, false));
  SetDebuggerPresentOverride(1);
  EXPECT_TRUE(IsDebuggerPresent());
  SetDebuggerPresentOverride(0);
  EXPECT_FALSE(IsDebuggerPresent());
  CursorHandle arrow = LoadArrowCursor();
  EXPECT_NE(arrow, 0u);
  // SetCursor returns the cursor it replaces, and 0 stands for none.
  EXPECT_EQ(SetCursor(arrow), 0u);
  EXPECT_EQ(SetCursor(0), arrow);
  EXPECT_EQ(GetCursor(), 0u);
}

TEST(ScanCodes, MapToTheirVirtualKeys) {
  // The 0xE0 prefix separates keys that share a code: 0x1D is the left Ctrl key (0xA2) and 0xE01D
  // the right one (0xA3). The prefix 0xE1 on the same code must not match either.
  const struct {
    uint32_t scanCode;
    uint32_t key;
  } cases[] = {
      {0x01, 0x1B},
      {0x02, '1'},
      {0x0B, '0'},
      {0x1C, 0x0D},
      {0x1E, 'A'},
      {0x2C, 'Z'},
      {0x2A, 0xA0},
      {0x36, 0xA1},
      {0x1D, 0xA2},
      {0x38, 0xA4},
      {0x39, 0x20},
      {0x3B, 0x70},
      {0x44, 0x79},
      {0x57, 0x7A},
      {0x58, 0x7B},
      {0x64, 0x7C},
      {0x76, 0x87},
      {0x47, 0x24},
      {0xE01C, 0x0D},
      {0xE01D, 0xA3},
      {0xE038, 0xA5},
      {0xE048, 0x26},
      {0xE053, 0x2E},
      {0xE05B, 0x5B},
      // No key: unused codes, codes past the table, other prefixes.
      {0x00, 0},
      {0x54, 0},
      {0x59, 0},
      {0xFF, 0},
      {0xE001, 0},
      {0xE11D, 0},
      {0xFFFFFFFF, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plat::MapScanCodeToVirtualKey(c.scanCode), c.key) << std::hex << c.scanCode;
}

}  // namespace
