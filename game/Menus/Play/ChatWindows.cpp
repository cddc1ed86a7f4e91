/*
 * Runs the in-game chat: one window sends a typed line to the network thread, the other shows
 * received lines until their time runs out. Enter in the edit leads to Send, which posts the text
 * and hides the window. Received records go through AddLine into a bounded queue; Update ages the
 * queue, rebuilds the memo when dirty_ is set, and shows or hides the window according to whether
 * lines remain. Text from the network is decoded and its tags broken in FormatLine before it is
 * drawn.
 */
#include "game/Menus/Play/ChatWindows.h"

#include <cstring>

#include "base/System/EDebug.h"
#include "kz/Network/KZNetworkThread.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"

namespace {

// Breaks what would start a text tag: a zero-width space after "<" keeps
// the tag reader from taking "<X=" while the "<" itself is drawn.
constexpr char16_t kTagBreak = 0x200B;
constexpr char16_t kReplacement = 0xFFFD;

// UTF-8 to UTF-16; every ill-formed sequence (a stray continuation byte, a
// truncated, overlong or surrogate form, a value past U+10FFFF) becomes one
// replacement character and reading goes on at the next byte.
void AppendUtf8(std::u16string& out, const std::string& text) {
  // Read as unsigned, since plain char may be signed and bytes from 0x80 up would then compare as
  // negative.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  for (size_t i = 0; i < size;) {
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int32_t extra = 0;
    uint32_t value = 0, minimum = 0;
    // The lead byte gives the number of continuation bytes and the smallest value that length may
    // encode. C0 80 decodes to 0, below 0x80, and is rejected as overlong.
    if ((lead & 0xE0) == 0xC0) {
      extra = 1, value = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, value = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, value = lead & 0x07u, minimum = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // The last continuation byte, at i + extra, must lie inside the text; this is tested before
    // any of them is read.
    bool good = i + static_cast<size_t>(extra) < size;
    for (int32_t k = 1; good && k <= extra; ++k) {
      const uint8_t next = bytes[i + static_cast<size_t>(k)];
      if ((next & 0xC0) != 0x80) good = false;
      else value = (value << 6) | (next & 0x3Fu);
    }
    if (!good || value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      out.push_back(kReplacement);
      // Steps one byte, not the whole sequence, so a valid character after a broken one survives:
      // E2 82 41 gives two replacement characters and then "A".
      ++i;
      continue;
    }
    if (value >= 0x10000) {
      // Splits the value into a surrogate pair. U+1F600 leaves 0xF600; its upper bits 0x3D give
      // D83D and its low ten bits 0x200 give DE00.
      value -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(value));
    }
    i += static_cast<size_t>(extra) + 1;
  }
}

// A field of the record: up to its zero within its size, never past the
// record's end.
std::string Field(const uint8_t* record, int32_t length, int32_t offset, int32_t size) {
  if (!record || length <= offset) return std::string();
  // The field is cut at the record's end: with length 10, offset 8 and size 4, only 2 bytes are
  // searched and copied.
  const int32_t available = length - offset < size ? length - offset : size;
  const auto* start = reinterpret_cast<const char*>(record + offset);
  const void* zero = std::memchr(start, 0, static_cast<size_t>(available));
  return std::string(start, zero ? static_cast<size_t>(static_cast<const char*>(zero) - start)
                                 : static_cast<size_t>(available));
}

TintComponent* FindAnywhere(TintManager* interfaceManager, const char* name) {
  return interfaceManager ? interfaceManager->FindDescendant(name) : nullptr;
}

void ClearNeedsMouse(TintComponent* panel) {
  if (panel && panel->IsKindOf(TintPanel::kClassId)) static_cast<TintPanel*>(panel)->needsMouse = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// TGameChatInputWindow

TGameChatInputWindow::~TGameChatInputWindow() {
  // The listener holds this window's address, so it has to go before the window does.
  if (edit_) edit_->enterListeners.Remove(this, &OnEnter);
}

int32_t TGameChatInputWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* panel = FindAnywhere(interfaceManager, "TextChatInputPanel");
  if (!panel) return -1;
  SetRootComponent(panel);
  ClearNeedsMouse(panel);
  // On a second bind the old edit lets go of this window before the pointer is replaced; otherwise
  // it would still call Send.
  if (edit_) edit_->enterListeners.Remove(this, &OnEnter);
  edit_ = FindComponentAs<TintEdit>("InputEdit");
  if (edit_) edit_->enterListeners.Add(this, &OnEnter);
  return 0;
}

void TGameChatInputWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  if (edit_) edit_->enterListeners.Remove(this, &OnEnter);
  edit_ = nullptr;
}

void TGameChatInputWindow::Show() {
  // The interface pack's trees can arrive after the manager bound its
  // windows: the panels are looked for again when they open.
  BindAgainIfRootMissing();
  TWindow::Show();
  text.clear();
  if (!edit_) return;
  edit_->SetText(u"");
  // The keyboard's typed characters go to the focused edit.
  edit_->SetFocused(true);
}

std::string TGameChatInputWindow::TypedText() const {
  // With no edit bound, the plain text member stands in for the typed line.
  if (!edit_) return text;
  char buffer[1024] = {};
  TELocalizedString typed(edit_->GetText());
  typed.Translate();
  typed.ToUtf8(buffer, sizeof buffer);
  return buffer;
}

void TGameChatInputWindow::Send() {
  const std::string typed = TypedText();
  // An empty line is not sent but still closes the window. A set post_ takes the place of the
  // network thread's function and gets the same arguments.
  if (!typed.empty()) (post_ ? post_ : &PostNetworkThreadCommand)(kNetworkCommandChat, typed.data(),
                                                                  static_cast<int32_t>(typed.size()));
  Hide();
}

void TGameChatInputWindow::OnEnter(void* window, void*) { static_cast<TGameChatInputWindow*>(window)->Send(); }

// ---------------------------------------------------------------------------
// TGameChatOutputWindow

int32_t TGameChatOutputWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* panel = FindAnywhere(interfaceManager, "TextChatOutputPanel");
  if (!panel) return -1;
  SetRootComponent(panel);
  ClearNeedsMouse(panel);
  memo_ = FindComponentAs<TintMemo>("MessageMemo");
  // A new memo starts without the queued lines, so the next Update has to fill it.
  dirty_ = true;
  return 0;
}

void TGameChatOutputWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  // The queue is kept, so the lines still alive return after the next bind.
  memo_ = nullptr;
}

void TGameChatOutputWindow::AddLine(const void* record, int32_t length) {
  if (!enabled_ || !record || length <= 0) return;
  const auto* bytes = static_cast<const uint8_t*>(record);
  while (lines_.size() > static_cast<size_t>(kMaxLines - 1)) lines_.pop_front();
  // The oldest lines were dropped down to kMaxLines - 1, so with this one the queue holds at most
  // kMaxLines.
  Line line;
  line.sender = Field(bytes, length, 0, kNameField);
  // The text starts right after the fixed-size name field; a record that ends before it gives an
  // empty text.
  line.text = Field(bytes, length, kNameField, kTextField);
  lines_.push_back(std::move(line));
  dirty_ = true;
  DebugPrintf("Chat line added (%d shown)", kDebugInfo, static_cast<int32_t>(lines_.size()));
}

std::u16string TGameChatOutputWindow::FormatLine(const Line& line) {
  std::u16string decoded;
  AppendUtf8(decoded, line.sender);
  decoded += u": ";
  AppendUtf8(decoded, line.text);
  // The limit counts the sender and the ": " as well, and applies before the tag breaks go in, so
  // the result can be longer than kMaxLineLength.
  if (decoded.size() > static_cast<size_t>(kMaxLineLength)) decoded.resize(kMaxLineLength);
  std::u16string out;
  out.reserve(decoded.size());
  for (char16_t c : decoded) {
    out.push_back(c);
    if (c == u'<') out.push_back(kTagBreak);
  }
  return out;
}

void TGameChatOutputWindow::Rebuild() {
  // Cleared even when there is no memo; binding one sets the flag again.
  dirty_ = false;
  if (!memo_) return;
  memo_->ClearItems();
  for (const Line& line : lines_) memo_->AddItem(TELocalizedString::FromWideText(FormatLine(line).c_str()));
  memo_->Relayout();
  const int32_t rowHeight = memo_->GetRowHeight();
  // Scrolls to the newest rows. A height of 110 with content top 3 and border 2 leaves 100; at 20
  // per row 5 fit, so 8 rows put row 3 on top. If all rows fit, the top row is 0.
  const int32_t inner = memo_->GetHeight() - 2 * (memo_->GetContentTop() + memo_->textBorderHeight);
  const int32_t fit = rowHeight > 0 ? inner / rowHeight : 0;
  const int32_t count = memo_->GetRowCount();
  memo_->SetTopRow(fit < count ? count - fit : 0);
}

void TGameChatOutputWindow::Update(int64_t /*now*/, int64_t elapsed) {
  // While disabled, lines neither age nor redraw, and AddLine takes no new ones.
  if (!enabled_) return;
  for (auto it = lines_.begin(); it != lines_.end();) {
    it->timeLeft -= elapsed;
    // A line goes only once its time is below zero; at exactly zero it stays until a later update.
    if (it->timeLeft < 0) {
      it = lines_.erase(it);
      dirty_ = true;
    } else {
      ++it;
    }
  }
  if (!lines_.empty()) BindAgainIfRootMissing();
  // Comes after the bind attempt, because a bind marks the memo dirty, and before the show below,
  // so the window opens with its lines in place.
  if (dirty_) Rebuild();
  if (IsShown() && lines_.empty()) {
    Hide();
    DebugWrite(kDebugInfo, "Chat lines all gone: the chat output hides");
  } else if (!IsShown() && !lines_.empty()) Show();
}
