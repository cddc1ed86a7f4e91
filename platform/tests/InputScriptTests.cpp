/*
 * Turns script text into entries, then plays entries into a test window and its input devices. The
 * parser tests look at the entry list alone, while the player tests call Feed with a frame number
 * and read back what reached the keyboard and mouse buffers, the message queue, the pad state and
 * the cursor. Windowing and input are state shared by the tests, so the fixture resets both before
 * and after each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/InputScript.h"
#include "platform/Window.h"

namespace {

using namespace plat;

TEST(InputScriptTest, LinesNameAFrameADeviceAControlAndAValue) {
  const std::string text =
      "# a comment line\n"
      "\n"
      "5 key Enter 1   # pressed after five frames\n"
      "6 KEY enter 0\r\n"
      "0 key 0x2a 1\n"
      "7 key 57 1\n"
      "7 key F12 1\n"
      "7 key q 1\n"
      "8 mouse x -40\n"
      "8 mouse left 1\n"
      "9 pad a 1\n"
      "9 pad3 lx -32768\n"
      "9 pad1 rt 255\n"
      "10 pad2 connect 0\n"
      "11 Cursor 100000 0";
  std::vector<InputScriptEntry> entries;
  int32_t bad = 0;
  ASSERT_TRUE(ParseInputScript(text, &entries, &bad));
  // Fifteen lines less the comment and the blank one give 13 entries. They stay in text order, so
  // the frame 0 line is still third.
  ASSERT_EQ(entries.size(), 13u);
  EXPECT_EQ(entries[0].frame, 5);
  EXPECT_EQ(entries[0].device, InputScriptEntry::kKey);
  EXPECT_EQ(entries[0].control, 0x1Cu);
  // This line ends in \r\n and writes KEY and enter in other cases, so neither the carriage return
  // nor the case may matter.
  EXPECT_EQ(entries[1].value, 0);
  // A key can be given as hex, decimal or a name: 0x2a, 57 and F12 all end up as a code in
  // control.
  EXPECT_EQ(entries[2].control, 0x2Au);
  EXPECT_EQ(entries[3].control, 57u);
  EXPECT_EQ(entries[4].control, 0x58u);
  EXPECT_EQ(entries[5].control, 0x10u);
  EXPECT_EQ(entries[6].device, InputScriptEntry::kMouse);
  EXPECT_EQ(entries[6].value, -40);
  EXPECT_EQ(entries[7].control, kDiMouseButton0);
  EXPECT_EQ(entries[8].control, 0x1000u);
  // The digit after pad is the user index itself, counted from 0, so pad3 is user 3 and pad4 is
  // refused below.
  EXPECT_EQ(entries[9].user, 3);
  EXPECT_EQ(entries[9].control, kPadLeftX);
  EXPECT_EQ(entries[10].user, 1);
  EXPECT_EQ(entries[11].control, kPadConnect);
  EXPECT_EQ(entries[12].device, InputScriptEntry::kCursor);
  // A cursor entry has no named control: x goes in control and y in value.
  EXPECT_EQ(entries[12].control, 100000u);
  EXPECT_EQ(entries[12].value, 0);

  // The first line not understood is named; nothing is kept.
  const struct {
    const char* text;
    // Lines count from 1 and blank ones are included, so two newlines before the bad text give 3.
    // In the key 0 and key 256 case the first line passes and the second is named, as codes end at
    // 0xFF.
    int32_t line;
  } bad_lines[] = {
      {"1 key Enter", 1},
      {"1 key Enter 1 2", 1},
      {"x key Enter 1", 1},
      {"-1 key Enter 1", 1},
      {"1000000001 key Enter 1", 1},
      {"1 keys Enter 1", 1},
      {"1 key Return 1", 1},
      {"1 key Enter 2", 1},
      {"1 key 0x100 1", 1},
      {"1 key 0 1\n2 key 256 1", 2},
      {"1 key 0x 1", 1},
      {"1 mouse up 0", 1},
      {"1 mouse left -1", 1},
      {"1 pad4 a 1", 1},
      {"1 pad a 2", 1},
      {"1 pad lx 32768", 1},
      {"1 pad lt -1", 1},
      {"1 key F13 1", 1},
      {"\n\n1 key Enter 1.5", 3},
      {"1 key Enter 99999999999", 1},
      {"1 key Enter -", 1},
      {"1 cursor -1 10", 1},
      {"1 cursor 10 100001", 1},
      {"1 cursor x 10", 1},
  };
  for (const auto& c : bad_lines) {
    // One marker entry goes in first: a size still at 1 shows that a failed parse leaves the
    // caller's list alone.
    entries.assign(1, InputScriptEntry{});
    bad = 0;
    EXPECT_FALSE(ParseInputScript(c.text, &entries, &bad)) << c.text;
    EXPECT_EQ(bad, c.line) << c.text;
    EXPECT_EQ(entries.size(), 1u) << c.text;
  }
  // The marker from the last case is still in the list, so this also shows that a successful parse
  // replaces old contents.
  ASSERT_TRUE(ParseInputScript("", &entries, &bad));
  EXPECT_TRUE(entries.empty());
}

LResult NullProc(WindowHandle window, uint32_t message, WParam w, LParam l) {
  return DefWindowProc(window, message, w, l);
}

// Gives each test a focused window plus an acquired keyboard and mouse, the places where played
// events can be observed.
class InputScriptPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    ResetInput();
    ASSERT_TRUE(RegisterWindowClass("Script Test", 0, &NullProc, 0));
    window_ = CreateWindow(0, "Script Test", "Test", kWsOverlappedWindow, 0, 0, 640, 480, nullptr);
    ASSERT_NE(window_, nullptr);
    SetFocus(window_);
    ASSERT_EQ(DiCreate(0x0800, &di_), kDiOk);
    keyboard_ = Device(kGuidSysKeyboard, kDiFormatKeyboard);
    mouse_ = Device(kGuidSysMouse, kDiFormatMouse);
    // Empties the queue, so that later calls return only what the player caused.
    Messages();
  }
  void TearDown() override {
    DiReleaseDevice(keyboard_);
    DiReleaseDevice(mouse_);
    DiReleaseInterface(di_);
    ResetInput();
    ResetWindowing();
  }
  DiDevice Device(const Guid& guid, int32_t format) {
    DiDevice device = 0;
    EXPECT_EQ(DiCreateDevice(di_, guid, &device), kDiOk);
    EXPECT_EQ(DiSetDataFormat(device, format), kDiOk);
    // Buffered events need a buffer size, set before the device is acquired. 16 matches the array
    // in Items().
    DiSetBufferSize(device, 16);
    EXPECT_EQ(DiAcquire(device), kDiOk);
    return device;
  }
  static std::vector<DiItem> Items(DiDevice device) {
    DiItem items[16];
    // Count goes in as the room in the array and comes back as the number of items read. Reading
    // takes them out of the buffer, so each call shows just the events since the last.
    uint32_t count = 16;
    EXPECT_EQ(DiGetDeviceData(device, items, &count), kDiOk);
    return std::vector<DiItem>(items, items + count);
  }
  // The key messages queued for the window, as (message, key).
  std::vector<std::pair<uint32_t, WParam>> Messages() {
    std::vector<std::pair<uint32_t, WParam>> keys;
    Message message;
    // The peek leaves the message queued and GetMessage then removes it; peeking first avoids
    // waiting on an empty queue.
    while (PeekMessage(&message, false)) {
      GetMessage(&message);
      if (message.message == kWmKeyDown || message.message == kWmKeyUp || message.message == kWmSysKeyDown)
        keys.emplace_back(message.message, message.wParam);
    }
    return keys;
  }

  WindowHandle window_ = nullptr;
  DiInterface di_ = 0;
  DiDevice keyboard_ = 0, mouse_ = 0;
};

TEST_F(InputScriptPlayerTest, EventsAreFedOnceTheirFrameWasShownAsTheDesktopFeedsThem) {
  std::vector<InputScriptEntry> entries;
  int32_t bad = 0;
  ASSERT_TRUE(
      ParseInputScript("3 key enter 0\n2 key Enter 1\n2 key LeftShift 1\n2 mouse y 12\n2 mouse right 1\n"
                       "4 pad1 b 1\n4 pad1 ly 100\n5 pad1 connect 0\n",
                       &entries, &bad));
  // The player takes over the list; entries is not used after the move.
  InputScriptPlayer player(std::move(entries));
  player.Feed(1);
  EXPECT_TRUE(Items(keyboard_).empty());
  EXPECT_TRUE(Messages().empty());

  // The four frame 2 lines are due now. The Enter release for frame 3 is held back, although it
  // stands first in the text.
  player.Feed(2);
  const std::vector<DiItem> keys = Items(keyboard_);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].offset, 0x1Cu);
  // A script value of 1 arrives as 0x80, the pressed bit of a device item, while mouse motion
  // keeps its number.
  EXPECT_EQ(keys[0].value, 0x80u);
  EXPECT_EQ(keys[1].offset, 0x2Au);
  // The focus window hears the virtual keys, Shift without its side.
  const std::vector<std::pair<uint32_t, WParam>> expected = {{kWmKeyDown, 0x0D}, {kWmKeyDown, 0x10}};
  EXPECT_EQ(Messages(), expected);
  const std::vector<DiItem> mouse = Items(mouse_);
  ASSERT_EQ(mouse.size(), 2u);
  EXPECT_EQ(mouse[0].offset, kDiMouseY);
  EXPECT_EQ(mouse[0].value, 12u);
  EXPECT_EQ(mouse[1].offset, kDiMouseButton0 + 1);
  EXPECT_EQ(mouse[1].value, 0x80u);
  XInputState state;
  // Pad 1 has no event until frame 4, so it still counts as unplugged.
  EXPECT_EQ(XInputGetState(1, &state), kXInputNotConnected);

  // Frames skipped: everything due comes at once, in frame order.
  player.Feed(4);
  // The single item is the release from frame 3, a frame that was never fed by itself.
  ASSERT_EQ(Items(keyboard_).size(), 1u);
  // No line says connect 1: the pad's first button or stick event is enough to plug it in.
  ASSERT_EQ(XInputGetState(1, &state), kXInputOk);
  EXPECT_EQ(state.gamepad.buttons, 0x2000);
  EXPECT_EQ(state.gamepad.thumbLY, 100);
  // The disconnect at frame 5 is still waiting.
  EXPECT_FALSE(player.Finished());
  player.Feed(5);
  EXPECT_EQ(XInputGetState(1, &state), kXInputNotConnected);
  EXPECT_TRUE(player.Finished());
}

// The cursor lines place the pointer in the focus window's client pixels,
// where the input manager reads it back for the menus' clicks.
TEST_F(InputScriptPlayerTest, CursorLinesPointIntoTheFocusWindow) {
  // Moving the window off the screen origin makes client and screen coordinates differ, so mixing
  // them up would fail the checks.
  ASSERT_TRUE(MoveWindow(window_, 30, 40, 640, 480, false));
  Rect outer;
  ASSERT_TRUE(GetWindowRect(window_, &outer));
  std::vector<InputScriptEntry> entries;
  int32_t bad = 0;
  ASSERT_TRUE(ParseInputScript("1 cursor 200 150\n2 cursor 0 0\n", &entries, &bad));
  InputScriptPlayer player(std::move(entries));
  player.Feed(1);
  Point point;
  ASSERT_TRUE(GetCursorPos(&point));
  // GetCursorPos answers in screen pixels, so the point is converted before it is compared with
  // the script's 200, 150.
  ScreenToClient(window_, &point);
  EXPECT_EQ(point.x, 200);
  EXPECT_EQ(point.y, 150);
  player.Feed(2);
  ASSERT_TRUE(GetCursorPos(&point));
  // Client 0, 0 is expected at the corner of the window rectangle itself, with no allowance for a
  // border or caption.
  EXPECT_EQ(point.x, outer.left);
  EXPECT_EQ(point.y, outer.top);
  EXPECT_TRUE(Items(mouse_).empty()) << "no mouse motion";
}

}  // namespace
