/*
 * Runs a one-line text field: characters and keys edit a UTF-16 string, an accepted edit asks for
 * a redraw, and Render draws the string from scrollStart_ on. The caret's place in the whole text
 * is scrollStart_ + caret_, both counted in UTF-16 units, so code that moves one must adjust the
 * other. Edits set measuredWidth to 0, which makes Render measure again. Typing needs the
 * manager's focus, while the caret's drawing needs focused_; SetFocused changes both. Text can be
 * measured or drawn only after LoadImages has put the font last in images_.
 */
#include "ui/Widgets/Edit.h"

#include <algorithm>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REResourceManager.h"
#include "ui/WidgetManager.h"

namespace {
constexpr int64_t kBlinkPeriod = 1000000;
// The caret is drawn while blinkTime_ is below this half and left out for the rest of the period.
constexpr int64_t kBlinkHalf = 500000;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The characters file and folder names cannot hold.
bool IsDirectoryRefused(char16_t c) {
  for (char16_t refused : {u'"', u'*', u'/', u':', u'<', u'>', u'?', u'\\', u'|'})
    if (c == refused) return true;
  return false;
}
}  // namespace

TintEdit::TintEdit() {
  // The control takes a reference of its own on each embedded object, so a borrower that takes and
  // drops one does not drop the last.
  fontLink.AddRef();
  fontLink.control = this;
  fontData.AddRef();
  fontData.owner = this;
  text.AddRef();
  cursorString.AddRef();
  cursorString.SetWideText(u"|");
}

TintEdit::~TintEdit() {
  enterListeners.Clear();
  // The back pointer goes first, so nothing that Detach sets off can reach the dying control
  // through the link.
  fontLink.control = nullptr;
  fontLink.Detach();
}

void TintEdit::SerializeFields(TEStorageStream* stream) {
  TintFramedControl::SerializeFields(stream);
  stream->SerializeEmbedded(&fontLink, this, 60);
  stream->SerializeEmbedded(&fontData, this, 62);
  stream->SerializeByte(textAlignment, 63);
  stream->SerializeInt(textBorderWidth, 64);
  stream->SerializeInt(textBorderHeight, 65);
  stream->SerializeByte(passwordDisplay, 68);
  stream->SerializeByte(passwordDisplay, 69);
  stream->SerializeEmbedded(&text, this, 70);
  stream->SerializeEmbedded(&cursorString, this, 71);
  // After a read the old caret and scroll could lie beyond the new text, so both return to its
  // start.
  if (stream->TestMode(5, kStorageModeRead)) {
    scrollStart_ = 0;
    caret_ = 0;
  }
}

void TintEdit::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintFramedControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("ILFont", "", control_types::kImageLink, &fontLink);
  answer.Member("ILFontData", "", kPropertyTypeObject, &fontData);
  answer.Member("Text", "", kPropertyTypeLocalizedText, &text);
  // Shared path for plain fields that alter the look: a get converts the field to a property word,
  // a set converts the word back to the field's own type and asks for a redraw.
  const auto redrawn = [&](const char* name, uint32_t type, auto* field) {
    if (!answer.Declare(name, "", type)) return;
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromInt(static_cast<int32_t>(*field)));
    } else {
      *field = static_cast<std::remove_pointer_t<decltype(field)>>(IntFromPropertyWord(answer.Word()));
      Redraw();
    }
    answer.Answered();
  };
  redrawn("TextAlignment", control_types::kAlignment, &textAlignment);
  redrawn("TextBorderWidth", kPropertyTypeInt, &textBorderWidth);
  redrawn("TextBorderHeight", kPropertyTypeInt, &textBorderHeight);
  answer.Member("CursorString", "", kPropertyTypeLocalizedText, &cursorString);
  answer.Int("TabOrder", "", &tabOrder_);
  redrawn("PasswordDisplay", kPropertyTypeBool, &passwordDisplay);
  if (answer.Declare("DirectoryChars", "", kPropertyTypeBool)) {
    if (answer.IsGet()) answer.SetWord(directoryChars);
    else SetDirectoryChars(answer.Word() != 0);
    answer.Answered();
  }
}

void TintEdit::SetDirectoryChars(bool refuse) {
  directoryChars = refuse ? 1 : 0;
  Redraw();
}

TREFont* TintEdit::GetFont() const {
  // LoadImages appends the font after the frame images, hence the last item. Before loading, or
  // without a font, this gives null, and callers then measure 0 or draw no text.
  TEObject* item = images_.GetCount() > 0 ? images_.GetItem(images_.GetCount() - 1) : nullptr;
  return item && item->IsKindOf(TREFont::kClassId) ? static_cast<TREFont*>(item) : nullptr;
}

bool TintEdit::IsTextTarget() const { return manager_ && manager_->GetFocus() == this; }

// Size of the character that ends at position: 2 for a surrogate pair, 1 otherwise, 0 at the
// start. For "a" followed by a pair, position 3 gives 2 and position 1 gives 1. The position must
// not exceed the text's length.
int32_t TintEdit::UnitsBefore(int32_t position) const {
  const char16_t* t = text.GetWideText();
  if (!t || position <= 0) return 0;
  if (position >= 2 && IsLowSurrogate(t[position - 1]) && IsHighSurrogate(t[position - 2])) return 2;
  return 1;
}

// Size of the character that starts at position, 0 at or past the end. Loops that step by it take
// at least 1, so they cannot stall. An unpaired half counts as 1.
int32_t TintEdit::UnitsAt(int32_t position) const {
  const char16_t* t = text.GetWideText();
  const int32_t length = Length();
  if (!t || position >= length) return 0;
  if (position + 1 < length && IsHighSurrogate(t[position]) && IsLowSurrogate(t[position + 1])) return 2;
  return 1;
}

int32_t TintEdit::MeasureRange(const char16_t* from, int32_t first, int32_t count) {
  TREFont* font = GetFont();
  if (!font || !from || count <= 0) return 0;
  // The range is copied because the measuring call gets a zero-terminated string, while the range
  // may end inside the text. The caller must keep first + count within it.
  std::vector<uint16_t> units(from + first, from + first + count);
  units.push_back(0);
  return MeasureText(font, units.data(), fontData.height);
}

void TintEdit::BuildDisplay(TELocalizedString* out) {
  const char16_t* t = text.GetWideText();
  const int32_t length = Length();
  if (!t || scrollStart_ >= length) {
    out->SetWideText(u"");
    return;
  }
  if (!passwordDisplay) {
    out->SetWideText(t + scrollStart_);
    return;
  }
  std::u16string stars;
  // One asterisk per character, not per unit: a letter and a surrogate pair are three units but
  // give two asterisks. Render has to convert the caret index for the same reason.
  for (int32_t at = scrollStart_; at < length; at += std::max(UnitsAt(at), 1)) stars.push_back(u'*');
  out->SetWideText(stars.c_str());
}

void TintEdit::KeepCaretInView() {
  const char16_t* t = text.GetWideText();
  const int32_t length = Length();
  if (!t || MeasureRange(t, 0, length) <= InnerWidth()) return;
  // Drops whole characters from the left until the rest fits. Lowering caret_ by the same step
  // keeps its place in the text: start 0 and caret 10 become 2 and 8 after two single units. A
  // caret left of the new start is moved to it.
  while (scrollStart_ < length && MeasureRange(t, scrollStart_, length - scrollStart_) > InnerWidth()) {
    const int32_t step = std::max(UnitsAt(scrollStart_), 1);
    scrollStart_ += step;
    caret_ = std::max(caret_ - step, 0);
  }
}

void TintEdit::SetText(const char16_t* value) {
  text.Clear();
  text.SetWideText(value);
  pendingHigh_ = 0;
  scrollStart_ = 0;
  // With the scroll at 0 this is the end of the text; KeepCaretInView then splits it between
  // scroll and caret. If 8 of 12 single units fit, they become 4 and 8.
  caret_ = Length();
  KeepCaretInView();
  measuredWidth = 0;
  Redraw();
}

void TintEdit::OnChar(TintComponent** claim, uint16_t* character) {
  TintFramedControl::OnChar(claim, character);
  if (!character || !IsTextTarget() || *character == 0) return;
  const char16_t c = static_cast<char16_t>(*character);
  // A pair is taken whole: its first half waits for the second.
  char16_t units[3] = {c, 0, 0};
  if (IsHighSurrogate(c)) {
    // Nothing is inserted or claimed yet. Another first half replaces this one, and an ordinary
    // character discards it.
    pendingHigh_ = c;
    return;
  }
  if (IsLowSurrogate(c)) {
    if (!pendingHigh_) return;
    units[0] = pendingHigh_;
    units[1] = c;
  }
  pendingHigh_ = 0;
  const int32_t count = units[1] ? 2 : 1;
  // The limit counts units, and 0 or less means none. With a limit of 10 and 9 units present, a
  // letter fits but a pair is refused whole.
  if (maxLength > 0 && Length() + count > maxLength) return;
  if (directoryChars && IsDirectoryRefused(c)) return;
  text.Translate();
  if (text.IsEmpty()) text.SetWideText(units);
  else text.InsertWide(std::min(scrollStart_ + caret_, Length()), units);
  caret_ += count;
  measuredWidth = 0;
  KeepCaretInView();
  Redraw();
  if (!*claim) *claim = this;
}

void TintEdit::OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) {
  TintFramedControl::OnKeyDown(claim, key, modifiers);
  if (*claim || !key || !IsTextTarget()) return;
  const int32_t position = scrollStart_ + caret_;
  switch (*key) {
    case 0x26:
    case 0x28:
      // Up and down leave the claim empty, so other handlers can still take them; the remaining
      // keys are claimed below even when they change nothing.
      return;
    case 0x08:
      if (position > 0) {
        const int32_t n = UnitsBefore(position);
        text.Erase(position - n, n);
        if (caret_ >= n) {
          caret_ -= n;
        } else {
          // The erased character began before the visible part, so the scroll moves back instead:
          // start 5, caret 0 and one unit erased give start 4, caret 0.
          scrollStart_ = std::max(scrollStart_ - (n - caret_), 0);
          caret_ = 0;
        }
      }
      break;
    case 0x0D: {
      *claim = this;
      // Focus is given up before the listeners run, so a listener that moves the focus elsewhere
      // is not overruled afterwards.
      SetFocused(false);
      TintComponent* record[1] = {this};
      TERef hold(this);
      enterListeners.CallAll(record);
      break;
    }
    case 0x25:
      // At the left edge the caret stays at 0 and the text scrolls back by one character.
      if (caret_ > 0) caret_ = std::max(caret_ - UnitsBefore(position), 0);
      else if (scrollStart_ > 0) scrollStart_ -= UnitsBefore(scrollStart_);
      break;
    case 0x27:
      if (position < Length()) {
        caret_ += UnitsAt(position);
        KeepCaretInView();
      }
      break;
    case 0x2E:
      // The caret needs no change, since the following text moves up to it.
      if (position < Length()) text.Erase(position, UnitsAt(position));
      break;
    default:
      break;
  }
  *claim = this;
  caretShown_ = 1;
  blinkTime_ = 0;
  measuredWidth = 0;
  Redraw();
}

void TintEdit::OnKeyUp(TintComponent** claim, int32_t* key, int32_t modifiers) {
  TintFramedControl::OnKeyUp(claim, key, modifiers);
  if (focused_ && !*claim) *claim = this;
}

void TintEdit::OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  TintFramedControl::OnPointerDown(claim, button, extra, x, y);
  // Goes on only when the base handler claimed the press for this control.
  if (*claim != this || button != 1) return;
  if (parent_) parent_->FocusChild(this);
  if (!focused_) SetFocused(true);
  text.Translate();
  const char16_t* t = text.GetWideText();
  const int32_t length = Length();
  TELocalizedString display;
  BuildDisplay(&display);
  const int32_t X = GetScreenLeft(), C = GetContentLeft();
  const int32_t w = MeasureRange(display.GetWideText(), 0, display.Length());
  // A press right of the shown text puts the caret at the end, with the scroll rebuilt from 0 so
  // that the tail fits.
  if (C + w + X + textBorderWidth < x) {
    scrollStart_ = 0;
    while (t && scrollStart_ < length && MeasureRange(t, scrollStart_, length - scrollStart_) > InnerWidth())
      scrollStart_ += std::max(UnitsAt(scrollStart_), 1);
    caret_ = length - scrollStart_;
  } else {
    const int32_t a = x - (X + textBorderWidth + C);
    int32_t k = 0;
    const int32_t first = UnitsAt(scrollStart_);
    // Finds the last character boundary whose width stays below a, measuring from the scroll
    // start. With characters 10 wide and a = 25, widths 10 and 20 pass and 30 stops the walk, so
    // the caret goes before the third character.
    if (t && first > 0 && MeasureRange(t, scrollStart_, first) < a) {
      k = first;
      while (scrollStart_ + k < length) {
        const int32_t next = k + UnitsAt(scrollStart_ + k);
        if (MeasureRange(t, scrollStart_, next) >= a) break;
        k = next;
      }
    }
    caret_ = k;
  }
  caretShown_ = 1;
  blinkTime_ = 0;
  Redraw();
}

void TintEdit::SetFocused(bool focused) {
  // The flag is set before the manager is told, so if the manager calls back with the same state,
  // the call ends here.
  if ((focused_ != 0) == focused) return;
  focused_ = focused ? 1 : 0;
  caretShown_ = focused_;
  blinkTime_ = 0;
  if (manager_) {
    if (focused) manager_->FocusChild(this);
    else if (manager_->GetFocus() == this) manager_->FocusChild(nullptr);
  }
  Redraw();
}

void TintEdit::OnHide() {
  TintFramedControl::OnHide();
  SetFocused(false);
}

void TintEdit::Update(const int64_t* now, int64_t elapsed) {
  TintFramedControl::Update(now, elapsed);
  if (!resourcesResolved_ || !visible_ || !focused_ || !caretShown_) return;
  const int64_t before = blinkTime_;
  blinkTime_ = (blinkTime_ + elapsed) % kBlinkPeriod;
  // Redraws only when the caret appears or disappears: 480000 plus 30000 crosses the half, and
  // 990000 plus 20000 wraps to 10000 and crosses back.
  if ((before < kBlinkHalf) != (blinkTime_ < kBlinkHalf)) Redraw();
}

void TintEdit::Relayout() {
  TintFramedControl::Relayout();
  measuredWidth = 0;
}

void TintEdit::Render(int32_t left, int32_t top, int32_t right, int32_t, int32_t) {
  DrawFrame(0, frameMode_, &textureData);
  TREFont* font = GetFont();
  if (!font) return;
  text.Translate();
  // Centres the line vertically: a height of 30 with a font height of 12 gives 9.
  const int32_t offset = (height_ - fontData.height) / 2;
  const uint32_t colour = static_cast<uint32_t>(fontData.color), shadow = static_cast<uint32_t>(fontData.colorShadow);
  TELocalizedString display;
  if (!text.IsEmpty()) {
    BuildDisplay(&display);
    if (measuredWidth <= 0) measuredWidth = MeasureRange(display.GetWideText(), 0, display.Length());
    DrawAlignedText(font, fontData, display.GetWideText(), colour, shadow, textAlignment, measuredWidth, left, right,
                    top, offset);
  }
  if (!caretShown_ || !focused_ || blinkTime_ >= kBlinkHalf) return;
  // The caret follows the drawn text: after its first caret-index
  // characters, wherever the alignment put the text.
  const int32_t shown = text.IsEmpty() ? 0 : measuredWidth;
  int32_t x = left;
  // Start of centred text: between 0 and 100 with 40 shown, x is 30. The width of the part before
  // the caret is added below.
  if (textAlignment == 1) x = left + (right - left - shown) / 2;
  else if (textAlignment == 2) x = right - shown;
  else if (textAlignment != 0) return;
  if (!text.IsEmpty()) {
    // The caret's place in what is drawn: one asterisk a character when
    // masked.
    int32_t units = caret_;
    if (passwordDisplay) {
      units = 0;
      for (int32_t at = scrollStart_; at < scrollStart_ + caret_ && at < Length(); at += std::max(UnitsAt(at), 1))
        ++units;
    }
    x += MeasureRange(display.GetWideText(), 0, std::min(units, display.Length()));
  }
  cursorString.Translate();
  // x is already final, so the caret string is drawn left-aligned from it, whatever the text's own
  // alignment.
  DrawAlignedText(font, fontData, cursorString.GetWideText(), colour, shadow, 0, 0, x, right, top, offset);
}

void TintEdit::LoadImages() {
  // Emptied first so that a repeated load does not append twice. The frame images must precede the
  // font, because DrawFrame starts at index 0 and GetFont takes the last item.
  images_.SetCount(0);
  TEResource* font = fontLink.GetResource();
  if (font && font->IsKindOf(TREFont::kClassId)) {
    LoadFrameImages();
    images_.Add(font);
    resourcesResolved_ = 1;
  }
  TintComponent::LoadImages();
}

void TintEdit::ForEachLink(void (*visit)(TintFramedControl* self, TEResourceLink* link)) {
  TintFramedControl::ForEachLink(visit);
  // Adds the font to the frame's links, so a visitor run over the control's links reaches it too.
  visit(this, &fontLink);
}

void TintEdit::SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) {
  TintFramedControl::SetParent(resourceSource, parent, manager);
  // The default font steps in when the link names no font or its reference does not resolve,
  // provided the source is a resource manager that has one.
  if (fontLink.GetReference().IsEmpty() || !fontLink.GetResource())
    if (resourceSource && resourceSource->IsKindOf(TREResourceManager::kClassId))
      if (TREFont* font = static_cast<TREResourceManager*>(resourceSource)->GetDefaultFont()) fontLink.SetTarget(font);
}

void TintEdit::DetachAll() {
  fontLink.Detach();
  TintFramedControl::DetachAll();
}
