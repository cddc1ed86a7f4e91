/*
 * Provides a scrolling list of text rows in two layers. TintListControl owns the rows, the font,
 * the counted link to a scroll bar and the timing of held keys; TintListBox adds selection, hover,
 * the colour pulse and drawing. Input changes selected_, EnsureSelectionVisible turns that into
 * topRow_, and SyncScrollBar clamps topRow_ and pushes it to the bar, while OnBarMoved carries a
 * move of the bar back the same way. Relayout must have set rowHeight_ before any row arithmetic
 * gives a result, and LoadImages must have placed the font last in images_.
 */
#include "ui/Widgets/ListBox.h"

#include <algorithm>
#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REResourceManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ScrollBar.h"

namespace list_box {
constexpr uint32_t kScrollBarReference = 0x710018;

TintComponent* FindListBarById(TintComponent* root, int32_t id) {
  if (!root) return nullptr;
  if (root->GetId() == id) return root;
  return root->FindById(id);
}
}  // namespace list_box
using namespace list_box;

TintListControl::TintListControl() {
  fontLink.AddRef();
  fontLink.control = this;
  fontData.AddRef();
  fontData.owner = this;
  text.AddRef();
  ilSelected.AddRef();
  ilSelected.control = this;
}

TintListControl::~TintListControl() {
  // Dropping the bar first ends its attachment to this list and gives back the count taken in
  // SetScrollBar.
  SetScrollBar(nullptr);
  changeListeners.Clear();
  ilSelected.control = nullptr;
  ilSelected.Detach();
  fontLink.control = nullptr;
  fontLink.Detach();
}

void TintListControl::SerializeFields(TEStorageStream* stream) {
  TintFramedControl::SerializeFields(stream);
  stream->SerializeEmbedded(&fontLink, this, 60);
  stream->SerializeIntDefault(itemSpacing, 2, 61);
  stream->SerializeEmbedded(&fontData, this, 62);
  stream->SerializeByte(textAlignment, 63);
  stream->SerializeIntDefault(scrollBarId, -1, 64);
  stream->SerializeInt(textBorderWidth, 65);
  stream->SerializeInt(textBorderHeight, 66);
  stream->SerializeEmbedded(&ilSelected, this, 67);
  stream->SerializeEmbedded(&text, this, 68);
  // The default of -1 means no limit, as TrimToMaxEntries does nothing for zero or less.
  stream->SerializeIntDefault(maxEntries, -1, 69);
}

void TintListControl::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintFramedControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Int("TabOrder", "", &tabOrder_);
  answer.Member("ILTextureSelected", "", control_types::kImageLink, &ilSelected);
  answer.Member("ILFont", "", control_types::kImageLink, &fontLink);
  answer.Member("ILFontData", "", kPropertyTypeObject, &fontData);
  answer.Member("Text", "", kPropertyTypeLocalizedTexts, &text);
  // Serves fields of different widths through one int conversion. Item spacing passes layout =
  // true because Relayout builds rowHeight_ from it; the other fields ask for a redraw.
  const auto stored = [&](const char* name, uint32_t type, auto* field, bool layout) {
    if (!answer.Declare(name, "", type)) return;
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromInt(static_cast<int32_t>(*field)));
    } else {
      *field = static_cast<std::remove_pointer_t<decltype(field)>>(IntFromPropertyWord(answer.Word()));
      if (layout) InvalidateLayout();
      else Redraw();
    }
    answer.Answered();
  };
  stored("TextAlignment", control_types::kAlignment, &textAlignment, false);
  stored("ItemSpacing", kPropertyTypeInt, &itemSpacing, true);
  stored("TextBorderWidth", kPropertyTypeInt, &textBorderWidth, false);
  stored("TextBorderHeight", kPropertyTypeInt, &textBorderHeight, false);
  if (answer.Declare("ScrollBar", "", kScrollBarReference)) {
    if (answer.IsGet()) {
      answer.SetWord(reinterpret_cast<uintptr_t>(bar_));
    } else {
      auto* object = reinterpret_cast<TEObject*>(answer.Word());
      // An object of another class is treated as null, which unbinds the present bar.
      SetScrollBar(object && object->IsKindOf(TintScrollControl::kClassId) ? static_cast<TintScrollControl*>(object)
                                                                            : nullptr);
    }
    answer.Answered();
  }
  answer.Int("MaxEntries", "Max entries that can exist in the list at once", &maxEntries);
}

void TintListControl::ForEachLink(void (*visit)(TintFramedControl* self, TEResourceLink* link)) {
  TintFramedControl::ForEachLink(visit);
  visit(this, &ilSelected);
  visit(this, &fontLink);
}

// --- Rows -------------------------------------------------------------------------------------------

void TintListControl::SetItems(const TELocalizedStrings& items) {
  // The rows are emptied before the copy, so items must not be this list's own text. Null entries
  // are skipped, and later rows then move up to close the gap.
  text.SetCount(0);
  for (int32_t i = 0; i < items.GetCount(); ++i)
    if (TELocalizedString* item = items.GetString(i)) text.AddCopy(*item);
  InvalidateLayout();
}

void TintListControl::SetItem(int32_t index, const TELocalizedString& item) {
  if (index < 0 || index >= text.GetCount()) return;
  TELocalizedString copy(item);
  text.SetItem(index, &copy);
  InvalidateLayout();
}

void TintListControl::ClearItems() {
  text.SetCount(0);
  InvalidateLayout();
}

void TintListControl::AddItem(const TELocalizedString& item) {
  text.AddCopy(item);
  InvalidateLayout();
  TrimToMaxEntries();
}

void TintListControl::AddItemUtf8(const char* utf8) {
  TELocalizedString item = TELocalizedString::FromUtf8(utf8 ? utf8 : "");
  AddItem(item);
}

// Drops the oldest rows first: with a limit of 3 and 4 rows, row 0 goes and the former row 1
// becomes row 0.
void TintListControl::TrimToMaxEntries() {
  if (maxEntries <= 0) return;
  while (text.GetCount() > maxEntries) text.RemoveAt(0);
}

void TintListControl::TranslateAll(TELocalizedStrings& strings) {
  for (int32_t i = 0; i < strings.GetCount(); ++i)
    if (TELocalizedString* s = strings.GetString(i)) s->Translate();
}

TREFont* TintListControl::GetFont() const {
  // The font is the last image, not the first, because the frame and selection images are loaded
  // ahead of it.
  TEObject* item = images_.GetCount() > 0 ? images_.GetItem(images_.GetCount() - 1) : nullptr;
  return item && item->IsKindOf(TREFont::kClassId) ? static_cast<TREFont*>(item) : nullptr;
}

// Counts whole rows only: content from 4 to 104 with a border of 2 and rows of 16 gives (104 - 4 -
// 4) / 16 = 6. Returns 0 until Relayout has set a row height, which also avoids dividing by zero.
int32_t TintListControl::VisibleRows() const {
  if (rowHeight_ <= 0) return 0;
  return std::max((GetContentBottom() - 2 * textBorderHeight - GetContentTop()) / rowHeight_, 0);
}

// Pushes one width for each row, 0 where text or font is missing, so that an index into rowWidths_
// is also a row index.
void TintListControl::MeasureItems() {
  rowWidths_.clear();
  TREFont* font = GetFont();
  TELocalizedStrings& rows = GetRows();
  for (int32_t i = 0; i < rows.GetCount(); ++i) {
    TELocalizedString* row = rows.GetString(i);
    const char16_t* wide = row ? row->GetWideText() : nullptr;
    rowWidths_.push_back(font && wide ? MeasureText(font, reinterpret_cast<const uint16_t*>(wide), fontData.height)
                                      : 0);
  }
}

// --- Scroll bar -------------------------------------------------------------------------------------

void TintListControl::SetScrollBar(TintScrollControl* bar) {
  if (bar == bar_) return;
  if (bar_) {
    TintScrollControl* old = bar_;
    // bar_ is cleared before the old bar is told, so a call back into ReleaseBar returns at its
    // first test. The count is given up last, which keeps the old bar alive through these calls.
    bar_ = nullptr;
    if (old->GetAttachedList() == this) old->SetAttachedList(nullptr);
    old->Release();
  }
  if (bar) {
    bar->AddRef();
    bar_ = bar;
    bar->SetAttachedList(this);
  }
  // The id follows the bound bar and becomes -1 when a bar is dropped; DetachAll has to save it
  // for that reason.
  scrollBarId = bar ? bar->GetId() : -1;
  InvalidateLayout();
}

// Lets go of the bar from the bar's side. A bar other than the bound one is ignored, and unlike
// SetScrollBar this leaves scrollBarId as it was.
void TintListControl::ReleaseBar(TintScrollControl* bar) {
  if (bar != bar_) return;
  bar_ = nullptr;
  bar->SetAttachedList(nullptr);
  bar->Release();
}

void TintListControl::SyncScrollBar() {
  const int32_t r = VisibleRows(), n = GetRowCount();
  // Keeps the last page full: with 10 rows, 4 visible and topRow_ 8, the top becomes 6. With 3
  // rows the result is -1, which the next line raises to 0.
  if (n < topRow_ + r) topRow_ = n - r;
  if (topRow_ < 0) topRow_ = 0;
  if (TintScrollControl* bar = bar_) {
    bool changed = false;
    const auto set = [&](int32_t& field, int32_t value) {
      if (field == value) return;
      field = value;
      changed = true;
    };
    set(bar->alignWidth, 1);
    set(bar->alignHeight, 1);
    set(bar->alLeftOffset, left_ + width_ - bar->GetWidth());
    set(bar->alTopOffset, top_);
    if (bar->GetHeight() != height_) {
      bar->SetHeight(height_);
      changed = true;
    }
    set(bar->min, 0);
    set(bar->max, n - 1);
    if (bar->position != topRow_) {
      bar->SetPositionValue(topRow_);
      changed = true;
    }
    set(bar->tabSize, r);
    // The bar is laid out again only after a real change. The list box's own Relayout ends up
    // here, so an unconditional call would request new layout work on each pass.
    if (changed) bar->InvalidateLayout();
    // The bar shows only when there is something to scroll: with 4 visible rows, 4 entries hide it
    // and 5 show it.
    if (bar->IsVisible() != (r < n)) bar->SetVisible(r < n);
    if (bar->GetPriority() != priority_ + 1) {
      bar->SetPriority(priority_ + 1);
      if (TintComponent* parent = bar->GetParent()) parent->AddChild(bar);
    }
  }
  Redraw();
}

// Listeners receive the address of a local variable holding the sender, so they must not keep that
// address after the call.
void TintListControl::CallListeners(TECallbackList& listeners, TintComponent* sender) {
  TintComponent* record = sender;
  listeners.CallAll(&record);
}

void TintListControl::OnBarMoved(TintScrollControl* bar, int32_t position) {
  // The position is taken as given and then clamped in SyncScrollBar, which writes the result back
  // to the bar: 9 with 10 rows and 4 visible becomes 6 on both sides. Listeners get the bar as
  // sender here, but the list itself when the selection changes.
  topRow_ = position;
  SyncScrollBar();
  CallListeners(changeListeners, bar);
}

// --- Stepping ---------------------------------------------------------------------------------------

void TintListControl::StepUp() {
  if (upHeld_) {
    repeat_ = manager_ ? manager_->GetRepeatInterval() : 250000;
  } else {
    if (manager_) manager_->PlayInterfaceSound(manager_->GetSound(2));
    repeat_ = manager_ ? manager_->GetRepeatDelay() : 1000000;
    Redraw();
  }
  upHeld_ = 1;
  downHeld_ = 0;
}

void TintListControl::StepDown() {
  if (downHeld_) {
    repeat_ = manager_ ? manager_->GetRepeatInterval() : 250000;
  } else {
    if (manager_) manager_->PlayInterfaceSound(manager_->GetSound(2));
    repeat_ = manager_ ? manager_->GetRepeatDelay() : 1000000;
    Redraw();
  }
  downHeld_ = 1;
  upHeld_ = 0;
}

void TintListControl::OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) {
  TintFramedControl::OnKeyDown(claim, key, modifiers);
  // An event claimed by another control is left alone, while one already claimed by this list is
  // still handled.
  if ((*claim && *claim != this) || !key || !focused_ || !IsVisibleInTree() || !IsEnabledInTree()) return;
  if (*key == 0x26) {
    *claim = this;
    StepUp();
  } else if (*key == 0x28) {
    *claim = this;
    StepDown();
  }
}

void TintListControl::OnKeyUp(TintComponent** claim, int32_t* key, int32_t modifiers) {
  TintFramedControl::OnKeyUp(claim, key, modifiers);
  // Either key ends both directions. Claim and focus are not checked, so a release still stops the
  // repeat after the list has lost focus.
  if (key && (*key == 0x26 || *key == 0x28)) {
    upHeld_ = downHeld_ = 0;
    repeat_ = 0;
  }
}

void TintListControl::OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent* event) {
  TintFramedControl::OnPadDirection(claim, dx, dy, event);
  if ((!*claim || *claim == this) && parent_ && focused_ && IsVisibleInTree() && IsEnabledInTree()) {
    if (dy == -1) {
      *claim = this;
      StepUp();
      return;
    }
    if (dy == 1) {
      *claim = this;
      StepDown();
      return;
    }
  }
  // Reached by any pad event that did not step, including dy 0, and ends the repeat. The returns
  // above keep a fresh step from being cancelled here.
  upHeld_ = downHeld_ = 0;
  repeat_ = 0;
}

void TintListControl::Update(const int64_t* now, int64_t elapsed) {
  TintFramedControl::Update(now, elapsed);
  if (!resourcesResolved_ || !IsVisible() || repeat_ <= 0) return;
  // At most one step is made per update, and the overshoot is dropped: 100000 left with 400000
  // elapsed gives one step and then a full new interval.
  repeat_ -= elapsed;
  if (repeat_ > 0) return;
  if (upHeld_) StepUp();
  else if (downHeld_) StepDown();
}

void TintListControl::ResetInput() {
  upHeld_ = downHeld_ = 0;
  repeat_ = 0;
}

// --- Tree -------------------------------------------------------------------------------------------

void TintListControl::Relayout() {
  // In frame mode 4 the height comes from image 1, and it is set before Layout so that the
  // placement already uses it.
  if (frameMode_ == 4)
    if (TREImage* image = GetImage(1)) height_ = image->height;
  Layout(0, 0);
  TintFramedControl::Relayout();
  rowHeight_ = itemSpacing + fontData.height;
}

void TintListControl::SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) {
  TintFramedControl::SetParent(resourceSource, parent, manager);
  fontLink.control = this;
  ilSelected.control = this;
  if (fontLink.GetReference().IsEmpty() || !fontLink.GetResource())
    if (resourceSource && resourceSource->IsKindOf(TREResourceManager::kClassId))
      if (TREFont* font = static_cast<TREResourceManager*>(resourceSource)->GetDefaultFont()) fontLink.SetTarget(font);
  if (scrollBarId >= 0) {
    // Only a scroll control is taken as the bar; any other component of that
    // id counts as not found.
    TintComponent* found = FindListBarById(parent_, scrollBarId);
    if (found && found != this && found->IsKindOf(TintScrollControl::kClassId)) {
      SetScrollBar(static_cast<TintScrollControl*>(found));
    } else {
      SetScrollBar(nullptr);
      // Needed as well as the call above, because SetScrollBar returns early when no bar was bound
      // and would leave the id in place.
      scrollBarId = -1;
    }
  }
  TranslateAll(text);
}

void TintListControl::DetachAll() {
  // The bar goes with the tree; its id stays for the next attachment.
  const int32_t id = scrollBarId;
  // Dropping a bar resets scrollBarId to -1, hence the copy taken before and restored after.
  SetScrollBar(nullptr);
  scrollBarId = id;
  TintFramedControl::DetachAll();
}

// --- List box ---------------------------------------------------------------------------------------

TintListBox::~TintListBox() {
  activateListeners.Clear();
  reselectListeners.Clear();
}

// Any ordinary invalidation cancels the text-only mark; Update therefore sets the mark after
// calling this.
void TintListBox::Invalidate(bool valid, bool opaque) {
  TintListControl::Invalidate(valid, opaque);
  textOnly_ = 0;
}

void TintListBox::ResetInput() {
  TintListControl::ResetInput();
  pulse_ = 0;
  hovered_ = -1;
}

int32_t TintListBox::StepSize() const { return bar_ ? bar_->smallChange : 1; }

void TintListBox::StepUp() {
  TintListControl::StepUp();
  const int32_t rows = GetRowCount();
  if (rows <= 0) return;
  int32_t s = selected_;
  // From row 0, or with nothing selected, the step counts back from the end: with 10 rows a step
  // of 1 gives 9 and a step of 3 gives 7. Elsewhere it stops at 0, so row 2 with a step of 3 goes
  // to 0 before any wrap.
  if (s < 1) s = rows;
  s = std::max(s - StepSize(), 0);
  if (s == selected_) return;
  selected_ = s;
  EnsureSelectionVisible();
  CallListeners(changeListeners, this);
}

void TintListBox::StepDown() {
  TintListControl::StepDown();
  const int32_t rows = GetRowCount();
  if (rows <= 0) return;
  int32_t s = selected_;
  // From the last row the count restarts at -1, so a step of 1 lands on row 0, as it does with no
  // selection. A larger step stops at the last row first: row 8 of 10 with a step of 3 gives 9.
  if (s >= rows - 1) s = -1;
  s = std::min(s + StepSize(), rows - 1);
  if (s == selected_) return;
  selected_ = s;
  EnsureSelectionVisible();
  CallListeners(changeListeners, this);
}

// Scrolls by the least amount needed: with topRow_ 0, 4 visible rows and row 6 selected, the top
// becomes 6 - 4 + 1 = 3. With no selection topRow_ is left to the clamp in SyncScrollBar.
void TintListBox::EnsureSelectionVisible() {
  if (selected_ >= 0 && selected_ < topRow_) topRow_ = selected_;
  else if (selected_ > topRow_ + VisibleRows() - 1) topRow_ = selected_ - VisibleRows() + 1;
  SyncScrollBar();
  Redraw();
}

// Turns a screen point into a row index, or -1 outside the content. With content top 4, border 2,
// rows of 16 and topRow_ 3, a point 40 below the list's top gives 34 / 16 = 2, plus 3, so row 5.
// The index may lie past the last row, so callers that use the row must check it.
int32_t TintListBox::RowAt(int32_t x, int32_t y) const {
  const int32_t X = GetScreenLeft(), Y = GetScreenTop();
  if (rowHeight_ <= 0) return -1;
  if (!(GetContentLeft() < x - X && x - X < GetContentRight())) return -1;
  if (!(GetContentTop() + textBorderHeight < y - Y && y - Y < GetContentBottom() - textBorderHeight)) return -1;
  return (y - Y - GetContentTop() - textBorderHeight) / rowHeight_ + topRow_;
}

void TintListBox::OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  TintListControl::OnPointerDown(claim, button, extra, x, y);
  if (*claim != this || button != 1 || !IsEnabledInTree()) return;
  const int32_t d = RowAt(x, y);
  if (d < 0 || d >= GetRowCount()) return;
  // Pressing the selected row reports a reselection and nothing else. A new row is stored and
  // scrolled into view first, so the change and then the activate listeners see the final state.
  if (d == selected_) {
    CallListeners(reselectListeners, this);
    return;
  }
  selected_ = d;
  EnsureSelectionVisible();
  CallListeners(changeListeners, this);
  CallListeners(activateListeners, this);
}

void TintListBox::SetHoverRow(int32_t row) {
  if (row == hovered_) return;
  hovered_ = row;
  Redraw();
}

void TintListBox::OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) {
  TintListControl::OnPointerMove(claim, extra, x, y);
  SetHoverRow(*claim == this ? RowAt(x, y) : -1);
}

void TintListBox::OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) {
  TintListControl::OnKeyDown(claim, key, modifiers);
  if ((*claim && *claim != this) || !key || *key != 0x0D || !focused_ || !IsVisibleInTree() || !IsEnabledInTree())
    return;
  *claim = this;
  if (manager_) manager_->PlayInterfaceSound(manager_->GetSound(0));
  // Nothing here tests selected_, so activate listeners must be ready for -1.
  CallListeners(activateListeners, this);
}

void TintListBox::OnPadButtonDown(TintComponent** claim, int32_t code, TintPadEvent* event) {
  TintListControl::OnPadButtonDown(claim, code, event);
  // Stricter than the key handler: a claim already made, even by this list, ends the handling.
  if (*claim || code != 256 || !focused_ || !IsVisibleInTree() || !IsEnabledInTree()) return;
  *claim = this;
  if (manager_) manager_->PlayInterfaceSound(manager_->GetSound(0));
  CallListeners(activateListeners, this);
}

void TintListBox::SetFocused(bool focused) {
  TintListControl::SetFocused(focused);
  // Time 0 is the peak of the pulse, so a list gaining focus starts at the full selected colour.
  if (focused) pulse_ = 0;
}

void TintListBox::Relayout() {
  // The base call comes first because it sets rowHeight_, which the scrolling below divides by.
  TintListControl::Relayout();
  EnsureSelectionVisible();
  MeasureItems();
}

void TintListBox::LoadImages() {
  images_.SetCount(0);
  selectionPresent_ = 0;
  selectionIndex_ = -1;
  TEResource* font = fontLink.GetResource();
  // Without a font neither the frame nor the selection image is loaded, and images_ stays empty.
  if (font && font->IsKindOf(TREFont::kClassId)) {
    LoadFrameImages();
    // The count before the run is the selection image's index: after 9 frame images it is 9, and
    // the font then follows at 10.
    const int32_t at = images_.GetCount();
    if (LoadImageRun(&ilSelected, 1)) {
      selectionPresent_ = 1;
      selectionIndex_ = at;
    }
    images_.Add(font);
    resourcesResolved_ = 1;
  }
  TintComponent::LoadImages();
}

void TintListBox::Update(const int64_t* now, int64_t elapsed) {
  TintListControl::Update(now, elapsed);
  if (!resourcesResolved_ || !IsVisible() || selected_ < 0 || !(focused_ || hovered_ != 0)) return;
  const int64_t period = manager_ ? manager_->GetHighlightPeriod() : 1000000;
  // The remainder keeps pulse_ inside the range PulseStep expects: 900000 plus 200000 in a period
  // of 1000000 wraps to 100000.
  pulse_ = period > 0 ? (pulse_ + elapsed) % period : 0;
  // A list that is already invalid is left alone, so a pending full redraw is not reduced to a
  // text-only one.
  if (valid_) {
    Invalidate(false, true);
    textOnly_ = 1;
  }
}

uint32_t TintListBox::SelectedColour() const {
  const int64_t period = manager_ ? manager_->GetHighlightPeriod() : 1000000;
  return BlendChannels(static_cast<uint32_t>(fontData.color), static_cast<uint32_t>(fontData.colorSelected),
                       PulseStep(pulse_, period));
}

void TintListBox::Render(int32_t left, int32_t top, int32_t right, int32_t, int32_t) {
  // The batcher draws the whole tree every frame, so a text-only redraw
  // still draws the frame and every row.
  DrawFrame(0, frameMode_, &textureData);
  TREFont* font = GetFont();
  if (!font) return;
  TranslateAll(text);
  TELocalizedStrings& rows = GetRows();
  const int32_t visible = VisibleRows();
  // Stops at the page or at the last row, whichever comes first, so a short list leaves the rest
  // of the page empty.
  for (int32_t h = 0; h < visible && topRow_ + h < rows.GetCount(); ++h) {
    const int32_t i = topRow_ + h;
    TELocalizedString* row = rows.GetString(i);
    if (!row || !row->GetWideText()) continue;
    uint32_t colour = static_cast<uint32_t>(fontData.color), shadow = static_cast<uint32_t>(fontData.colorShadow);
    // Selection is tested before hover, so a row that is both keeps the selected colours.
    if (i == selected_) {
      if (selectionPresent_)
        FillTexture(selectionIndex_, left, top + h * rowHeight_, left + width_, top + (h + 1) * rowHeight_,
                    &textureData, true, 0xFFFFFFFFu, -1, -1);
      colour = SelectedColour();
      shadow = static_cast<uint32_t>(fontData.colorSelectedShadow);
    } else if (i == hovered_) {
      colour = static_cast<uint32_t>(fontData.colorHighlighted);
      shadow = static_cast<uint32_t>(fontData.colorHighlightedShadow);
    }
    // Widths date from the last MeasureItems; a row beyond that array is drawn with width 0 until
    // the next layout.
    const int32_t width = i < static_cast<int32_t>(rowWidths_.size()) ? rowWidths_[static_cast<size_t>(i)] : 0;
    DrawAlignedText(font, fontData, row->GetWideText(), colour, shadow, textAlignment, width, left, right, top,
                    h * rowHeight_ + itemSpacing / 2);
  }
}
