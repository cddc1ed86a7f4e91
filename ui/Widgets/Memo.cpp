/*
 * Wraps a list control's entries into display lines and draws a window of them, either standing at
 * the top row or rolling upwards. Relayout does the main work: it translates the entries, refills
 * lines_, then brings the bar, the roll span and the row widths into line with it. Update advances
 * scrollOffset_ by the elapsed time; Render turns that offset into lines through RollWindow, or
 * starts from topRow_ when not rolling. The base class sees the wrapped lines through GetRows and
 * GetRowCount, so lines_ has to be rebuilt when the entries, the font height or the width change.
 */
#include "ui/Widgets/Memo.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Resources/REFont.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/ScrollBar.h"

namespace memo_wrap {
int32_t Measure(TREFont* font, const std::u16string& text, int32_t height) {
  if (text.empty()) return 0;
  return MeasureText(font, reinterpret_cast<const uint16_t*>(text.c_str()), height);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The words of an entry: a new word starts at every space that does not
// follow a space, and keeps that space.
std::vector<std::u16string> SplitWords(const char16_t* text) {
  // The list starts with one empty word, so null or empty text still gives a word. "a  b c" splits
  // into "a", "  b" and " c"; a leading space leaves the first word empty, and WrapLines skips it.
  std::vector<std::u16string> words(1);
  for (const char16_t* c = text; c && *c; ++c) {
    if (*c == u' ' && c != text && c[-1] != u' ') words.emplace_back();
    else if (*c == u' ' && c == text) words.emplace_back();
    words.back().push_back(*c);
  }
  return words;
}
}  // namespace memo_wrap
using namespace memo_wrap;

TintMemo::TintMemo() { lines_.AddRef(); }

TintMemo::~TintMemo() { lines_.SetCount(0); }

void TintMemo::SerializeFields(TEStorageStream* stream) {
  TintListControl::SerializeFields(stream);
  stream->SerializeByte(multiLineIndent, 80);
  stream->SerializeByte(autoScroll, 81);
  stream->SerializeFloatDefault(scrollTime, 15.0f, 82);
}

void TintMemo::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintListControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (auto [name, field] : {std::pair{"MultiLineIndent", &multiLineIndent}, std::pair{"AutoScroll", &autoScroll}}) {
    if (!answer.Declare(name, "", kPropertyTypeBool)) continue;
    if (answer.IsGet()) {
      answer.SetWord(*field);
    } else {
      *field = answer.Word() != 0 ? 1 : 0;
      // Both flags shape the layout: the indent changes where lines break, and Relayout computes
      // scrollSpan_ only while autoScroll is set. ScrollTime is read afresh in each Update and
      // needs no new layout.
      InvalidateLayout();
    }
    answer.Answered();
  }
  answer.Float("ScrollTime", "Time for a line to scroll completely across the screen", &scrollTime);
}

void TintMemo::OnShow() {
  TintListControl::OnShow();
  InvalidateLayout();
}

void TintMemo::ResetInput() {
  TintListControl::ResetInput();
  scrollOffset_ = 0;
  rolledThrough_ = 0;
}

int32_t TintMemo::IndentFor(int32_t height) {
  // Truncation works towards zero on the negative product, so height 16 gives -17.6, then -17,
  // then an indent of 18.
  return 1 - static_cast<int32_t>(std::trunc(-1.1 * static_cast<double>(height)));
}

bool TintMemo::WrapLines(bool reserveBar) {
  lines_.SetCount(0);
  const int32_t r = VisibleRows();
  const int32_t full = GetContentRight() - 2 * textBorderWidth - GetContentLeft();
  int32_t A = full;
  bool alwaysFits = true;
  if (bar_) {
    // Each entry makes at least one line, so more entries than visible rows are bound to overflow
    // and the bar's room is taken at once. Otherwise the full width is tried, with alwaysFits
    // cleared so that an overflow gets reported.
    if (reserveBar || r < text.GetCount()) A = full - bar_->GetWidth() - 5;
    else alwaysFits = false;
  }
  wrapWidth_ = A;
  TREFont* font = GetFont();
  // Without a font nothing can be measured; true with no lines keeps Relayout from trying a second
  // pass.
  if (!font) return true;
  const int32_t height = fontData.height;
  const int32_t s = Measure(font, u" ", height);
  const int32_t indent = IndentFor(height);
  // The tag is part of the line's text, while current starts at the same indent, so the width
  // check counts the advance without measuring the tag.
  const std::u16string indentTag = u"<T=" + [&] {
    std::u16string digits;
    for (char c : std::to_string(indent)) digits.push_back(static_cast<char16_t>(c));
    return digits;
  }() + u">";

  std::u16string line;
  int32_t current = 0;
  const auto emit = [&] {
    TELocalizedString out = TELocalizedString::FromWideText(line.c_str());
    lines_.AddCopy(out);
  };
  const auto fresh = [&] {
    if (multiLineIndent) {
      line = indentTag;
      current = indent;
    } else {
      line.clear();
      current = 0;
    }
  };
  for (int32_t e = 0; e < text.GetCount(); ++e) {
    TELocalizedString* entry = text.GetString(e);
    if (!entry) continue;
    entry->Translate();
    line.clear();
    current = 0;
    for (std::u16string word : SplitWords(entry->GetWideText())) {
      if (word.empty()) continue;
      int32_t w = Measure(font, word, height);
      if (current + w < A) {
        line += word;
        current += w;
        continue;
      }
      if (current > 0) {
        // A word met with current > 0 is not the entry's first, so it begins with a space. That
        // space is dropped at the break, and its width comes off w without measuring the word
        // again.
        word.erase(0, 1);
        w -= s;
        emit();
      }
      fresh();
      // A continuation line counts its indent, so an indented line never
      // runs past the width either.
      if (current + w <= A) {
        line += word;
        current += w;
        continue;
      }
      // Too wide for a line: cut at characters, the longest beginning that
      // fits each time (found by doubling, then halving).
      while (!word.empty()) {
        const auto fits = [&](size_t n) { return current + Measure(font, word.substr(0, n), height) <= A; };
        // good is a length known to fit, bad the next one to test. With 10 characters of which 6
        // fit, bad runs 1, 2, 4, 8 and stops with good at 4; halving then tries 6 (fits) and 7
        // (does not), leaving good at 6. This relies on a longer beginning never being narrower.
        size_t good = 0, bad = 1;
        while (bad < word.size() && fits(bad)) {
          good = bad;
          bad = std::min(bad * 2, word.size());
        }
        if (bad >= word.size() && fits(word.size())) good = word.size();
        else
          while (bad - good > 1) {
            const size_t mid = good + (bad - good) / 2;
            (fits(mid) ? good : bad) = mid;
          }
        // A cut between the two halves of a surrogate pair would leave broken text on both lines,
        // so the whole pair moves to the next line.
        if (good > 0 && good < word.size() && IsHighSurrogate(word[good - 1])) --good;
        if (good == 0) break;  // not even one character fits: the rest goes
        line += word.substr(0, good);
        word.erase(0, good);
        if (word.empty()) {
          current = Measure(font, line, height);
          break;
        }
        emit();
        fresh();
        // Once the remainder fits, it stays on the open line with current set, so the entry's next
        // word can follow it there. Otherwise the loop cuts again.
        w = Measure(font, word, height);
        if (current + w <= A) {
          line += word;
          current += w;
          break;
        }
      }
    }
    // The flush after each entry keeps entries from sharing a line and gives an empty entry a
    // blank line of its own.
    emit();
    if (!alwaysFits && lines_.GetCount() > r) return false;
  }
  return true;
}

void TintMemo::Relayout() {
  TintListControl::Relayout();
  TranslateAll(text);
  rowHeight_ = itemSpacing + fontData.height;
  // The second pass narrows the lines for the bar. It clears lines_ first and cannot return false,
  // so two passes are the most there are.
  if (!WrapLines(false)) WrapLines(true);
  SyncScrollBar();
  // The text enters at the foot and has left the top after one memo height plus all its lines; the
  // second height is a blank pause. Ten rows of 20 in a memo 100 high give 400, with the last line
  // gone at 300.
  if (autoScroll) scrollSpan_ = lines_.GetCount() * rowHeight_ + 2 * height_;
  MeasureItems();
}

void TintMemo::LoadImages() {
  images_.SetCount(0);
  TEResource* font = fontLink.GetResource();
  if (font && font->IsKindOf(TREFont::kClassId)) {
    LoadFrameImages();
    images_.Add(font);
    // Set only when the link yields a font, and Update does not roll the text before that.
    resourcesResolved_ = 1;
  }
  TintComponent::LoadImages();
}

void TintMemo::Update(const int64_t* now, int64_t elapsed) {
  TintListControl::Update(now, elapsed);
  if (!resourcesResolved_ || !IsVisible() || !autoScroll) return;
  // Elapsed time is in microseconds and scrollTime in seconds per memo height: at height 300 and
  // 15 seconds, 50000 microseconds move the text by 1 pixel. A time of zero or less holds the text
  // still.
  if (scrollTime > 0)
    scrollOffset_ += static_cast<float>(static_cast<double>(elapsed) / (scrollTime * 1000000.0) * height_);
  if (scrollSpan_ > 0 && scrollOffset_ > static_cast<float>(scrollSpan_)) {
    // Subtracting the span instead of resetting to zero keeps the overshoot, so the roll does not
    // jerk as it starts again.
    scrollOffset_ -= static_cast<float>(scrollSpan_);
    rolledThrough_ = 1;
  }
  Redraw();
}

// Up to an offset of H the first line is still on its way up from the foot; after that, whole rows
// are skipped. With H 100, rows of 20 and an offset of 150, first is 2, offset is -10 and last is
// at most 7. Past the end of the text first exceeds last, and nothing is drawn.
void TintMemo::RollWindow(int32_t* first, int32_t* last, int32_t* offset) const {
  const int32_t g = static_cast<int32_t>(std::trunc(scrollOffset_)), H = height_, h = std::max(rowHeight_, 1);
  int32_t i = 0, b = H - g;
  if (H < g) {
    i = (g - H) / h;
    b = -((g - H) % h);
  }
  *first = i;
  *last = std::min(i + (H - b) / h, lines_.GetCount() - 1);
  *offset = b;
}

void TintMemo::Render(int32_t left, int32_t top, int32_t right, int32_t, int32_t) {
  DrawFrame(0, frameMode_, &textureData);
  TREFont* font = GetFont();
  if (!font) return;
  const uint32_t colour = static_cast<uint32_t>(fontData.color), shadow = static_cast<uint32_t>(fontData.colorShadow);
  const auto draw = [&](int32_t i, int32_t y) {
    TELocalizedString* line = lines_.GetString(i);
    if (!line || !line->GetWideText()) return;
    const int32_t width = i < static_cast<int32_t>(rowWidths_.size()) ? rowWidths_[static_cast<size_t>(i)] : 0;
    DrawAlignedText(font, fontData, line->GetWideText(), colour, shadow, textAlignment, width, left, right, top, y);
  };
  if (autoScroll) {
    int32_t first = 0, last = -1, b = 0;
    RollWindow(&first, &last, &b);
    // Text is clipped across only: a line partly past the top or bottom
    // edge is left out rather than drawn over the neighbours.
    for (int32_t i = first, k = 0; i <= last; ++i, ++k) {
      const int32_t y = b + k * rowHeight_ + itemSpacing / 2;
      if (y >= 0 && y + fontData.height <= height_) draw(i, y);
    }
    return;
  }
  const int32_t visible = VisibleRows();
  for (int32_t j = 0; j < visible && topRow_ + j < lines_.GetCount(); ++j)
    draw(topRow_ + j, j * rowHeight_ + itemSpacing / 2);
}

// A memo has no selected row, so a step moves the window itself, by the bar's smallChange or by
// one line without a bar.
void TintMemo::StepUp() {
  TintListControl::StepUp();
  if (lines_.GetCount() < 1) return;
  const int32_t step = bar_ ? bar_->smallChange : 1;
  const int32_t row = std::max(topRow_ - step, 0);
  if (row == topRow_) return;
  topRow_ = row;
  SyncScrollBar();
}

void TintMemo::StepDown() {
  TintListControl::StepDown();
  if (lines_.GetCount() < 1) return;
  const int32_t step = bar_ ? bar_->smallChange : 1;
  // This only stops at the last line; SyncScrollBar then settles the top row and passes it to the
  // bar.
  const int32_t row = std::min(topRow_ + step, lines_.GetCount() - 1);
  if (row == topRow_) return;
  topRow_ = row;
  SyncScrollBar();
}
