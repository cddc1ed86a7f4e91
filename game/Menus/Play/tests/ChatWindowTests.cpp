// The chat windows on interface trees: the edit's send and close, the output
// window's nine lines, their five seconds and the window's showing, the
// memo's scroll to the newest line, and peer records that are malformed,
// unterminated, not UTF-8 or full of tag characters.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/Menus/Play/ChatWindows.h"
#include "game/Menus/Core/tests/MessageWindowFixture.h"
#include "kz/Network/KZNetworkThread.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/Panel.h"

namespace chatwindowtests {

// Builds a small widget tree for each test, binds one input and one output chat window to it, and
// checks them through their methods and the widgets they drive. Sent text leaves through Post,
// which collects it in g_posted; received text enters as fixed-size byte records and is read back
// from GetLines or from the memo's rows. g_posted is global, so SetUp clears it, or sends would
// carry over from one test to the next. Tests that look at the memo call Update after adding their
// lines.
std::vector<std::string> g_posted;
void Post(int32_t number, const void* data, int32_t length) {
  EXPECT_EQ(number, kNetworkCommandChat);
  g_posted.emplace_back(static_cast<const char*>(data), static_cast<size_t>(length));
}

// A record as the network layer writes it: both fields zero-padded.
std::vector<uint8_t> Record(const std::string& sender, const std::string& text) {
  // The buffer starts as zeros and the copies stop at 16 and 256 bytes, so a zero stays behind
  // each field however long the input is. The sender takes bytes 0 to 16 and the text starts at
  // 17.
  std::vector<uint8_t> record(TGameChatOutputWindow::kRecordSize, 0);
  std::memcpy(record.data(), sender.data(), std::min<size_t>(sender.size(), 16));
  std::memcpy(record.data() + 17, text.data(), std::min<size_t>(text.size(), 256));
  return record;
}

class ChatWindows : public menustest::FontWindowTest {
 protected:
  void SetUp() override {
    FontWindowTest::SetUp();
    g_posted.clear();
    auto* group = Make<TintPanel>("HUD");
    auto* input = Make<TintPanel>("TextChatInputPanel", group);
    // Set to 1 so that the check for 0 further down shows that binding cleared it.
    input->needsMouse = 1;
    edit = Make<TintEdit>("InputEdit", input);
    auto* output = Make<TintPanel>("TextChatOutputPanel", group, 600, 300);
    memo = MakeMemo("MessageMemo", output, 0, 300);
    // Three rows fit in view, which is why the scroll checks expect the top row at GetRowCount() -
    // 3.
    memo->SetHeight(3 * 32);
    BindTrees();
    in = std::make_unique<TGameChatInputWindow>();
    out = std::make_unique<TGameChatOutputWindow>();
    ASSERT_EQ(in->BindComponents(&manager), 0) << "found below the top level";
    ASSERT_EQ(out->BindComponents(&manager), 0);
    EXPECT_EQ(input->needsMouse, 0);
    // Sends now end in Post and its list instead of the network.
    in->SetPostCommand(&Post);
    // A window that is not enabled drops incoming lines, so the tests need this before their first
    // Add.
    out->SetEnabled(true);
  }
  void Unbind() override {
    in.reset();
    out.reset();
  }
  void Add(const std::string& sender, const std::string& text) {
    const std::vector<uint8_t> record = Record(sender, text);
    out->AddLine(record.data(), static_cast<int32_t>(record.size()));
  }
  std::u16string MemoLine(int32_t i) {
    // A row can return null for its text; it reads as an empty string here, because building a
    // std::u16string from null is undefined.
    const char16_t* text = memo->GetRows().GetString(i)->GetWideText();
    return text ? text : u"";
  }

  TintEdit* edit = nullptr;
  TintMemo* memo = nullptr;
  std::unique_ptr<TGameChatInputWindow> in;
  std::unique_ptr<TGameChatOutputWindow> out;
};

TEST_F(ChatWindows, EnterSendsTheTextAndAnEmptyEditOnlyCloses) {
  in->Show();
  edit->SetText(u"hello");
  // Runs the edit's Enter handlers directly, without focus or a keyboard; the next test takes the
  // full way through the manager.
  edit->enterListeners.CallAll(edit);
  EXPECT_EQ(g_posted, std::vector<std::string>{"hello"});
  EXPECT_FALSE(in->IsShown());
  in->Show();
  EXPECT_TRUE(edit->GetText().IsEmpty()) << "emptied on show";
  in->Send();
  EXPECT_EQ(g_posted.size(), 1u);
  EXPECT_FALSE(in->IsShown());
  TGameChatInputWindow missing;
  TintManager empty;
  EXPECT_EQ(missing.BindComponents(&empty), -1);
}

// The typed characters reach the edit as the keyboard's do, through the
// widget manager: the shown input holds its focus, and Enter sends.
TEST_F(ChatWindows, TheShownInputTakesTheTypedText) {
  in->Show();
  EXPECT_TRUE(edit->IsTextTarget());
  // The characters go to the manager, not to the edit, so they arrive only if Show gave the edit
  // the focus.
  for (char16_t c : std::u16string(u"hello")) manager.CharInput(c);
  manager.KeyDown(0x0D, 0);
  EXPECT_EQ(g_posted, std::vector<std::string>{"hello"});
  EXPECT_FALSE(in->IsShown());
  EXPECT_FALSE(edit->IsTextTarget()) << "the hidden edit lets the focus go";
  manager.CharInput(u'x');
  in->Show();
  EXPECT_TRUE(edit->GetText().IsEmpty());
}

TEST_F(ChatWindows, NineLinesEachForFiveSeconds) {
  for (int32_t i = 0; i < 10; ++i) Add("p", "line " + std::to_string(i));
  ASSERT_EQ(out->GetLines().size(), 9u) << "the tenth dropped the oldest";
  EXPECT_EQ(out->GetLines().front().text, "line 1");
  out->Update(0, 33000);
  EXPECT_TRUE(out->IsShown());
  EXPECT_EQ(memo->GetTopRow(), memo->GetRowCount() - 3) << "the newest lines in view";
  // Together with the 33000 above this makes the age exactly kLineLife, which still counts as
  // alive. One more microsecond ends all nine lines at once, since they were added before the
  // first update.
  out->Update(0, TGameChatOutputWindow::kLineLife - 33000);
  EXPECT_EQ(out->GetLines().size(), 9u) << "five seconds exactly: still there";
  out->Update(0, 1);
  EXPECT_TRUE(out->GetLines().empty());
  EXPECT_FALSE(out->IsShown()) << "hidden in the same update";
  out->SetEnabled(false);
  Add("p", "ignored");
  EXPECT_TRUE(out->GetLines().empty());
}

TEST_F(ChatWindows, ALongLineWrapsAndItsLastLineShows) {
  Add("host", std::string(200, 'w'));
  out->Update(0, 1);
  // With three rows or fewer there would be nothing to scroll, and the next check would prove
  // nothing.
  ASSERT_GT(memo->GetRowCount(), 3);
  EXPECT_EQ(memo->GetTopRow(), memo->GetRowCount() - 3);
}

TEST_F(ChatWindows, PeerFieldsAreReadSafely) {
  // "<" is drawn, never taken as a tag: the drawn text measures as its
  // characters do.
  Add("peer", "<I=5>x");
  out->Update(0, 1);
  const std::u16string shown = MemoLine(0);
  std::u16string visible;
  for (char16_t c : shown)
    if (c != 0x200B) visible.push_back(c);
  // Zero-width spaces were dropped above, since the row may hold them to break up a tag without
  // changing what is seen.
  EXPECT_EQ(visible, u"peer: <I=5>x");
  auto* face = font.As<TREFont>();
  int32_t sum = 0;
  for (char16_t c : visible) {
    const uint16_t one[2] = {c, 0};
    sum += MeasureText(face, one, 30);
  }
  // The whole row must be as wide as its characters measured one by one. Were "<I=5>" taken as a
  // tag, its five characters would not be drawn and the widths would differ.
  EXPECT_EQ(MeasureText(face, reinterpret_cast<const uint16_t*>(shown.c_str()), 30), sum);
  // Unterminated fields stop at their size; a short record reads as padded.
  std::vector<uint8_t> full(TGameChatOutputWindow::kRecordSize, 'A');
  // No byte is zero, so only the field sizes can end the strings: 17 for the sender, 257 for the
  // text.
  out->AddLine(full.data(), static_cast<int32_t>(full.size()));
  EXPECT_EQ(out->GetLines().back().sender, std::string(17, 'A'));
  EXPECT_EQ(out->GetLines().back().text, std::string(257, 'A'));
  // Seventeen bytes of sender, then three of text with no terminator and the rest of the record
  // absent.
  const uint8_t shortRecord[20] = {'b', 'o', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'h', 'i', '!'};
  out->AddLine(shortRecord, 20);
  EXPECT_EQ(out->GetLines().back().sender, "bob");
  EXPECT_EQ(out->GetLines().back().text, "hi!");
  // Invalid UTF-8 becomes replacement characters; valid forms survive.
  const struct {
    // Each bad byte gives one U+FFFD, not each bad sequence: an impossible lead byte, an overlong
    // form, a cut three-byte form, a surrogate, and a value above U+10FFFF. The last case holds
    // valid two-, three- and four-byte forms; the four-byte one becomes a surrogate pair.
    std::string bytes;
    std::u16string shown;
  } cases[] = {{"\xff", u"\xFFFD"},
               {"\xc0\xaf", u"\xFFFD\xFFFD"},
               {"\xe2\x82", u"\xFFFD\xFFFD"},
               {"\xed\xa0\x80", u"\xFFFD\xFFFD\xFFFD"},
               {"\xf4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
               {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", u"\u00E9\u20AC\U0001F600"}};
  for (const auto& c : cases) {
    TGameChatOutputWindow::Line line;
    line.sender = "s";
    line.text = c.bytes;
    EXPECT_EQ(TGameChatOutputWindow::FormatLine(line), u"s: " + c.shown);
  }
}

}  // namespace chatwindowtests
