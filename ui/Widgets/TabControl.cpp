/*
 * Steps a selection through a list of text entries with an arrow at each end of a horizontal
 * strip, and draws the selected entry between them. The pointer, the Left and Right keys and the
 * pad all end in StepBack or StepForward, which arm the repeat that Update later fires, move the
 * selection and then call the change listeners. Changing the selection or the entries just marks
 * the layout invalid; Relayout then drops an index past the end and measures the texts. LoadImages
 * sets the order of images_ on which GetFont, Relayout, Render and the hit tests rely. While
 * focused, Update also advances a highlight phase and passes it to a partner label, which is bound
 * to this control in both directions.
 */
#include "ui/Widgets/TabControl.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REImage.h"
#include "render/Resources/REResourceManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Label.h"

namespace tab_control_detail {
constexpr int32_t kNoClip = -1;
// Windows virtual-key codes for the arrow keys.
constexpr int32_t kKeyLeft = 0x25;
constexpr int32_t kKeyRight = 0x27;
constexpr uint32_t kTextList = 0x400216;

// A missing image counts as width 0, so an arrow without an image takes no room and can't be hit.
int32_t ImageWidth(const TintControl* control, int32_t index) {
  const TREImage* image = control->GetImage(index);
  return image ? image->width : 0;
}

// A partner of another control type is left alone. Callers pass a phase from 0 up to the highlight
// period, or -1 when this control stops highlighting.
void SetPartnerHighlight(TintControl* partner, int64_t time) {
  if (partner && partner->IsKindOf(TintLabel::kClassId)) static_cast<TintLabel*>(partner)->highlightTime = time;
}
}  // namespace tab_control_detail

// The links, font data and text list are members, not heap objects, so each gets a reference here;
// balanced AddRef and release calls made elsewhere then can't bring its count to zero. The back
// pointers tie each link to this control.
TintTabControl::TintTabControl() {
  for (TintILLink* link : {&ilLineBack, &ilLineBackHighlighted, &ilIconInc, &ilIconDec}) {
    link->AddRef();
    link->control = this;
  }
  ilFont.AddRef();
  ilFont.control = this;
  ilFontData.AddRef();
  ilFontData.owner = this;
  text.AddRef();
}

// The back pointers are cleared before Detach, so the links no longer refer to a control that is
// being destroyed.
TintTabControl::~TintTabControl() {
  label_.ReleaseRef();
  changeListeners.Clear();
  for (TintILLink* link : {&ilLineBack, &ilLineBackHighlighted, &ilIconInc, &ilIconDec}) {
    link->control = nullptr;
    link->Detach();
  }
  ilFont.control = nullptr;
  ilFont.Detach();
  ilFontData.owner = nullptr;
}

// The numbers are the stored field ids, so changing one breaks data already saved. A missing
// selection or label id reads as -1 (none) and a missing wrapAround as 1.
void TintTabControl::SerializeFields(TEStorageStream* stream) {
  TintControl::SerializeFields(stream);
  stream->SerializeEmbedded(&ilLineBack, this, 50);
  stream->SerializeEmbedded(&ilIconInc, this, 51);
  stream->SerializeEmbedded(&ilIconDec, this, 52);
  stream->SerializeIntDefault(selected_, -1, 53);
  stream->SerializeEmbedded(&ilFont, this, 54);
  stream->SerializeEmbedded(&ilFontData, this, 56);
  stream->SerializeByte(textAlignment, 57);
  stream->SerializeInt(textBorderWidth, 58);
  stream->SerializeInt(textBorderHeight, 59);
  stream->SerializeEmbedded(&ilLineBackHighlighted, this, 60);
  stream->SerializeEmbedded(&text, this, 61);
  stream->SerializeByteDefault(wrapAround, 1, 62);
  stream->SerializeIntDefault(labelId_, -1, 63);
  // A stored index below -1 means none, like -1; one past the entries is
  // dropped at the next Relayout.
  if (stream->TestMode(5, kStorageModeRead) && selected_ < -1) selected_ = -1;
}

void TintTabControl::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("ILIconDec", "Decrease icon (2 images)", control_types::kImageLink, &ilIconDec);
  answer.Member("ILIconInc", "Increase icon (2 images)", control_types::kImageLink, &ilIconInc);
  answer.Member("ILLineBack", "The text background (3 images)", control_types::kImageLink, &ilLineBack);
  answer.Member("ILLineBackHighlighted", "The text background when highlighted (3 images)",
                control_types::kImageLink, &ilLineBackHighlighted);
  answer.Member("ILFont", "", control_types::kImageLink, &ilFont);
  answer.Member("ILFontData", "", kPropertyTypeObject, &ilFontData);
  answer.Member("Text", "", tab_control_detail::kTextList, &text);
  // Shared get and set path for the integer properties: a request for another name leaves at
  // Declare, a get answers with the current value, and anything else passes the converted word to
  // the setter given.
  const auto integer = [&](const char* name, uint32_t type, int32_t current, auto set) {
    if (!answer.Declare(name, "", type)) return;
    if (answer.IsGet()) answer.SetWord(PropertyWordFromInt(current));
    else set(IntFromPropertyWord(answer.Word()));
    answer.Answered();
  };
  integer("TextAlignment", control_types::kAlignment, textAlignment, [this](int32_t v) {
    textAlignment = static_cast<uint8_t>(v);
    Redraw();
  });
  integer("TextBorderWidth", kPropertyTypeInt, textBorderWidth, [this](int32_t v) {
    textBorderWidth = v;
    Redraw();
  });
  integer("TextBorderHeight", kPropertyTypeInt, textBorderHeight, [this](int32_t v) {
    textBorderHeight = v;
    Redraw();
  });
  integer("Selected", kPropertyTypeInt, selected_, [this](int32_t v) { SetSelected(v); });
  integer("TabOrder", kPropertyTypeInt, tabOrder_, [this](int32_t v) { tabOrder_ = v; });
  if (answer.Declare("WrapAround",
                     "Should the control wrap from one end of the value list to the other as the user navigates it",
                     kPropertyTypeBool)) {
    if (answer.IsGet()) answer.SetWord(wrapAround);
    else wrapAround = answer.Word() != 0 ? 1 : 0;
    answer.Answered();
  }
  if (answer.Declare("Label", "", 0x71002c)) {
    if (answer.IsGet()) {
      answer.SetWord(reinterpret_cast<uintptr_t>(label_.Get()));
    } else {
      auto* object = reinterpret_cast<TEObject*>(answer.Word());
      SetLabel(object && object->IsKindOf(TintControl::kClassId) ? static_cast<TintControl*>(object) : nullptr);
    }
    answer.Answered();
  }
}

// Takes any index without a range check and calls no listeners; the step methods do that
// themselves. Because the check waits for Relayout, an index can be set before its entries are
// added.
void TintTabControl::SetSelected(int32_t index) {
  if (index == selected_) return;
  selected_ = index;
  layoutValid_ = 0;
}

void TintTabControl::AddItemUtf8(const char* value) {
  TELocalizedString entry;
  entry.Clear();
  // 65001 is the Windows code page number for UTF-8. A null value is added as an empty entry, so
  // later indexes still count it.
  entry.SetFromMultiByte(value ? value : "", 65001);
  text.AddCopy(entry);
  layoutValid_ = 0;
}

// The selection is left as it is here; with no entries, the next Relayout turns an index of 0 or
// more into -1.
void TintTabControl::ClearItems() {
  text.SetCount(0);
  layoutValid_ = 0;
}

// LoadImages adds the font after the images, so it is the last item however many images were
// loaded. The class check gives null if the last item is something else.
TREFont* TintTabControl::GetFont() const {
  TEObject* item = images_.GetCount() > 0 ? images_.GetItem(images_.GetCount() - 1) : nullptr;
  return item && item->IsKindOf(TREFont::kClassId) ? static_cast<TREFont*>(item) : nullptr;
}

// --- Partner ------------------------------------------------------------------------------

void TintTabControl::BindLabel(TintControl* partner) {
  label_ = partner;
  partner->BindPartner(this);
  labelId_ = partner->GetId();
}

void TintTabControl::SetLabel(TintControl* partner) {
  if (partner == GetLabel()) return;
  if (TintControl* old = GetLabel()) {
    // The old partner may lose its last other reference while unbinding, so this hold keeps it
    // alive until both sides have let go.
    TERef hold(old);
    old->UnbindPartner(this);
    label_.ReleaseRef();
  }
  if (partner) BindLabel(partner);
  else labelId_ = -1;
}

// Called from the partner's side; the argument is ignored because there is a single partner. It
// also forgets the id, so a later SetParent won't bind again, unlike after DetachAll.
void TintTabControl::UnbindPartner(TintControl*) {
  label_.ReleaseRef();
  layoutValid_ = 0;
  labelId_ = -1;
}

void TintTabControl::ReleasePartner() {
  if (TintControl* partner = GetLabel()) partner->UnbindPartner(this);
}

void TintTabControl::SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) {
  TintControl::SetParent(resourceSource, parent, manager);
  for (TintILLink* link : {&ilLineBack, &ilLineBackHighlighted, &ilIconInc, &ilIconDec}) {
    link->control = this;
    AttachControlLink(this, link);
  }
  ilFont.control = this;
  AttachControlLink(this, &ilFont);
  // With no font reference, or one that doesn't resolve, the resource manager's default font is
  // used, since LoadImages marks the resources resolved only when it has a font.
  if (ilFont.GetReference().IsEmpty() || !ilFont.GetResource())
    if (resourceSource && resourceSource->IsKindOf(TREResourceManager::kClassId))
      if (TREFont* font = static_cast<TREResourceManager*>(resourceSource)->GetDefaultFont()) ilFont.SetTarget(font);
  ilFontData.owner = this;
  for (int32_t i = 0; i < text.GetCount(); ++i)
    if (TELocalizedString* entry = text.GetString(i)) entry->Translate();
  // The stored id may name the parent itself or something below it. A partner already held is not
  // bound a second time, and an id that leads to no control is reset to -1.
  if (labelId_ >= 0 && parent_) {
    TintComponent* found = parent_->GetId() == labelId_ ? parent_ : parent_->FindById(labelId_);
    if (found && found->IsKindOf(TintControl::kClassId)) {
      if (found != label_.Get()) {
        label_ = found;
        static_cast<TintControl*>(found)->BindPartner(this);
      }
    } else {
      labelId_ = -1;
    }
  }
}

void TintTabControl::DetachAll() {
  for (TintILLink* link : {&ilLineBack, &ilLineBackHighlighted, &ilIconInc, &ilIconDec}) link->Detach();
  ilFont.Detach();
  // The partner and the selector hold each other: a detached tree lets both
  // go. The label id stays, so attaching again binds the partner again.
  if (TintControl* partner = GetLabel()) {
    TERef hold(partner);
    partner->UnbindPartner(this);
    label_.ReleaseRef();
  }
  TintControl::DetachAll();
}

// --- State --------------------------------------------------------------------------------

void TintTabControl::Invalidate(bool valid, bool opaque) {
  // Any invalidation asks for a full draw. Update sets textOnly_ again after its own call, so that
  // order must stay.
  TintControl::Invalidate(valid, opaque);
  textOnly_ = 0;
}

void TintTabControl::SetFocused(bool focused) {
  // Both changes are worked out before the base call, which may alter focused_. Gaining focus
  // restarts the highlight phase at 0; losing it switches the partner's highlight off and has it
  // redrawn.
  const bool gained = focused && !focused_, lost = !focused && focused_;
  TintControl::SetFocused(focused);
  if (gained) highlightTime_ = 0;
  if (lost)
    if (TintControl* partner = GetLabel()) {
      tab_control_detail::SetPartnerHighlight(partner, -1);
      partner->Invalidate(false, true);
    }
}

void TintTabControl::ResetInput() {
  highlightTime_ = 0;
  repeatCountdown_ = 0;
  backHeld_ = backPressed_ = forwardHeld_ = forwardPressed_ = 0;
  if (TintControl* partner = GetLabel()) {
    tab_control_detail::SetPartnerHighlight(partner, -1);
    partner->Invalidate(false, true);
  }
}

void TintTabControl::PlaySound(int32_t index) {
  if (manager_) manager_->PlayInterfaceSound(manager_->GetSound(index));
}

void TintTabControl::CallChangeListeners() {
  TintComponent* record[1] = {this};
  // A listener may release this control, so the reference keeps it alive until all listeners have
  // run.
  TERef hold(this);
  changeListeners.CallAll(record);
}

// A new press plays the sound and redraws; a repeat, seen by forwardPressed_ being set already,
// just arms the countdown again. Both happen even when the selection can't move. Without a manager
// the delay is 0, so nothing repeats.
void TintTabControl::StepForward() {
  const int64_t delay = manager_ ? manager_->GetRepeatDelay() : 0;
  if (forwardPressed_) {
    repeatCountdown_ = delay;
  } else {
    PlaySound(kScrollForwardSound);
    repeatCountdown_ = delay;
    Redraw();
  }
  backHeld_ = backPressed_ = 0;
  forwardHeld_ = forwardPressed_ = 1;
  const int32_t count = text.GetCount();
  // Without entries there is nothing to select: no step, no listener.
  if (count > 0 && (selected_ < count - 1 || wrapAround)) {
    // With 3 entries and index 2, next becomes 3 and wraps to 0; without wrapAround the index
    // stays 2 and no listener is called. From -1 the step selects entry 0. With a single entry and
    // wrapAround the index stays 0, yet the listeners are still called.
    int32_t next = selected_ + 1;
    if (next >= count) next = 0;
    SetSelected(next);
    CallChangeListeners();
  }
}

// Mirror of StepForward. With 3 entries, index 0 wraps to 2, and so does -1, since next is then
// -2. Without wrapAround, 0 and -1 both stay put.
void TintTabControl::StepBack() {
  const int64_t delay = manager_ ? manager_->GetRepeatDelay() : 0;
  if (backPressed_) {
    repeatCountdown_ = delay;
  } else {
    PlaySound(kScrollBackSound);
    repeatCountdown_ = delay;
    Redraw();
  }
  forwardHeld_ = forwardPressed_ = 0;
  backHeld_ = backPressed_ = 1;
  const int32_t count = text.GetCount();
  if (count > 0 && (selected_ > 0 || wrapAround)) {
    int32_t next = selected_ - 1;
    if (next < 0) next = count - 1;
    SetSelected(next);
    CallChangeListeners();
  }
}

void TintTabControl::Update(const int64_t* now, int64_t elapsed) {
  TintComponent::Update(now, elapsed);
  if (!resourcesResolved_ || !visible_ || !focused_) return;
  const int64_t period = manager_ ? manager_->GetHighlightPeriod() : 0;
  // The phase runs from 0 up to, but not including, the period; the check avoids a division by
  // zero when there is no manager or period.
  if (period > 0) highlightTime_ = (highlightTime_ + elapsed) % period;
  tab_control_detail::SetPartnerHighlight(GetLabel(), highlightTime_);
  // An animation frame needs just the text redrawn. If the control is already invalid, a full draw
  // may be waiting, so textOnly_ is left alone and the arrows and background aren't skipped.
  if (valid_) {
    Invalidate(false, true);
    textOnly_ = 1;
  }
  if (selected_ >= 0 && repeatCountdown_ > 0) {
    // The step arms the countdown with a full delay again, so one update makes at most one step
    // however long elapsed is. If neither arrow is pressed when the countdown ends, nothing arms
    // it again.
    repeatCountdown_ -= elapsed;
    if (repeatCountdown_ <= 0) {
      if (backPressed_) StepBack();
      else if (forwardPressed_) StepForward();
    }
  }
}

// When every run loads, the indexes are 0-1 decrease arrow, 2-3 increase arrow, 4-6 background,
// 7-9 highlighted background, then the font. Without a font the list stays empty and
// resourcesResolved_ isn't set here.
void TintTabControl::LoadImages() {
  images_.SetCount(0);
  TEResource* font = ilFont.GetResource();
  if (font && font->IsKindOf(TREFont::kClassId)) {
    if (LoadImageRun(&ilIconDec, 2) && LoadImageRun(&ilIconInc, 2) && LoadImageRun(&ilLineBack, 3)) {
      if (!LoadImageRun(&ilLineBackHighlighted, 3)) {
        // The normal background stands in for a missing highlighted one, so that Render can draw
        // from index 7 when focused.
        ilLineBackHighlighted.SetTarget(ilLineBack.GetResource());
        LoadImageRun(&ilLineBackHighlighted, 3);
      }
      backgroundResolved_ = 1;
    } else {
      backgroundResolved_ = 0;
    }
    images_.Add(font);
    resourcesResolved_ = 1;
  }
  TintComponent::LoadImages();
}

void TintTabControl::Relayout() {
  TintControl::Layout(0, 0);
  TintComponent::Relayout();
  if (TREImage* arrow = GetImage(0)) height_ = arrow->height;
  // Drops a selection past the end: with 3 entries an index of 3 becomes -1, and nothing is drawn
  // as selected.
  if (selected_ >= text.GetCount()) selected_ = -1;
  widths_.clear();
  TREFont* font = GetFont();
  for (int32_t i = 0; i < text.GetCount(); ++i) {
    TELocalizedString* entry = text.GetString(i);
    int32_t width = 0;
    if (entry && font) {
      entry->Translate();
      if (const char16_t* wide = entry->GetWideText())
        width = MeasureText(font, reinterpret_cast<const uint16_t*>(wide), ilFontData.height);
    }
    // Every entry adds a width, 0 if it has no text or there is no font, so that widths_ and text
    // keep the same indexes.
    widths_.push_back(width);
  }
}

void TintTabControl::Render(int32_t, int32_t, int32_t, int32_t, int32_t) {
  using tab_control_detail::kNoClip;
  const int32_t L = GetScreenLeft(), T = GetScreenTop(), W = width_;
  const int32_t a = tab_control_detail::ImageWidth(this, 0), b = tab_control_detail::ImageWidth(this, 2);
  // On a text-only frame the arrows and background keep what was drawn before. In each arrow's
  // pair of images the second is the pressed one.
  if (!textOnly_) {
    DrawImageAt(backPressed_ ? 1 : 0, 0xFFFFFFFFu, L, T, kNoClip, kNoClip, kNoClip, kNoClip, 1, 1);
    DrawImageAt(forwardPressed_ ? 3 : 2, 0xFFFFFFFFu, L + W - b, T, kNoClip, kNoClip, kNoClip, kNoClip, 1, 1);
    if (backgroundResolved_) DrawLineH(focused_ ? 7 : 4, L + a, L + W - b);
  }
  TREFont* font = GetFont();
  TELocalizedString* entry = selected_ >= 0 ? text.GetString(selected_) : nullptr;
  if (!entry || !font) return;
  entry->Translate();
  const char16_t* wide = entry->GetWideText();
  if (!wide || !wide[0]) return;
  uint32_t colour = static_cast<uint32_t>(ilFontData.color);
  uint32_t shadow = static_cast<uint32_t>(ilFontData.colorShadow);
  if (focused_) {
    const int64_t period = manager_ ? manager_->GetHighlightPeriod() : 0;
    // The phase becomes a blend weight that rises from 0 to 255 and falls back over one period. A
    // quarter of the way through it is 127, at half 255, and at three quarters 382, which folds to
    // 128. The shadow colour isn't blended; it switches at once.
    int32_t e = period > 0 ? static_cast<int32_t>(static_cast<double>(highlightTime_) / static_cast<double>(period) *
                                                  510.0)
                           : 0;
    if (e > 255) e = 510 - e;
    colour = BlendChannels(static_cast<uint32_t>(ilFontData.colorHighlighted), colour, e);
    shadow = static_cast<uint32_t>(ilFontData.colorHighlightedShadow);
  }
  // The text gets the space between the arrows, less the border on both sides. The last argument
  // is half the height left over by the font, which centres the line.
  DrawAlignedText(font, ilFontData, wide, colour, shadow, textAlignment, GetTextWidth(selected_),
                  L + a + textBorderWidth, L + W - b - textBorderWidth, T + textBorderHeight,
                  (height_ - ilFontData.height) / 2);
}

// --- Input --------------------------------------------------------------------------------

bool TintTabControl::CanTakeInput() const {
  return parent_ && focused_ && visible_ && IsVisibleInTree() && IsEnabledInTree();
}

void TintTabControl::ClearArrows(bool redraw) {
  // The test must come before the flags are cleared, or the redraw would be missed. The hover
  // flags and the repeat countdown are not touched.
  if (redraw && (backPressed_ || forwardPressed_)) Redraw();
  backHeld_ = backPressed_ = forwardHeld_ = forwardPressed_ = 0;
}

void TintTabControl::OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  TintControl::OnPointerDown(claim, button, extra, x, y);
  // The base handler decides the claim, so the arrows react only if this control got the press, it
  // and its parent tree are enabled, and the button is 1.
  if (*claim != this || !enabled_ || !parent_ || !parent_->IsEnabledInTree() || button != 1) return;
  const int32_t L = GetScreenLeft(), W = width_;
  const int32_t a = tab_control_detail::ImageWidth(this, 0), b = tab_control_detail::ImageWidth(this, 2);
  // With the left edge at 100, a width of 200 and arrows 20 wide, x below 120 steps back, x from
  // 280 steps forward, and a press between them does neither.
  if (x < L + a) StepBack();
  else if (x >= L + W - b) StepForward();
}

void TintTabControl::OnPointerUp(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  TintControl::OnPointerUp(claim, button, extra, x, y);
  ClearArrows(true);
}

void TintTabControl::OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) {
  TintControl::OnPointerMove(claim, extra, x, y);
  const int32_t L = GetScreenLeft(), W = width_;
  const int32_t a = tab_control_detail::ImageWidth(this, 0), b = tab_control_detail::ImageWidth(this, 2);
  const bool mine = *claim == this && enabled_ && parent_ && parent_->IsEnabledInTree();
  if (mine) {
    // Hovering moves the focus here, provided the control has a positive tab order.
    if (tabOrder_ > 0) parent_->FocusChild(this);
    if (x < L + a) {
      if (backPressed_ != backHeld_ || !backHover_) Redraw();
      // The pressed state follows the held state while the pointer is on the arrow, so dragging
      // back onto an arrow that is still held shows it pressed again without making a step.
      backPressed_ = backHeld_;
      if (!backHeld_) {
        forwardPressed_ = forwardHover_ = 0;
        backHover_ = 1;
      }
      return;
    }
    if (x >= L + W - b) {
      if (forwardPressed_ != forwardHeld_ || !forwardHover_) Redraw();
      forwardPressed_ = forwardHeld_;
      if (!forwardHeld_) {
        backPressed_ = backHover_ = 0;
        forwardHover_ = 1;
      }
      return;
    }
  }
  if (backPressed_ || forwardPressed_ || backHover_ || forwardHover_) Redraw();
  // Off the arrows, the pressed and hover flags go but the held flags stay, which lets a held
  // arrow become pressed again on return. With no arrow pressed, Update makes no repeat step.
  backPressed_ = forwardPressed_ = backHover_ = forwardHover_ = 0;
}

void TintTabControl::OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) {
  TintControl::OnKeyDown(claim, key, modifiers);
  // A key already claimed by another component is left alone. Further key-down events for a held
  // key each move one more step, but without the sound, as the arrow is already pressed.
  if (*claim || !key || !CanTakeInput()) return;
  if (*key == tab_control_detail::kKeyLeft) {
    *claim = this;
    StepBack();
  } else if (*key == tab_control_detail::kKeyRight) {
    *claim = this;
    StepForward();
  }
}

void TintTabControl::OnKeyUp(TintComponent** claim, int32_t* key, int32_t modifiers) {
  TintControl::OnKeyUp(claim, key, modifiers);
  // Any key's release ends a key repeat.
  ClearArrows(true);
  // ClearArrows leaves the countdown running, so it is stopped here.
  repeatCountdown_ = 0;
}

void TintTabControl::OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent* event) {
  TintControl::OnPadDirection(claim, dx, dy, event);
  if (!*claim && CanTakeInput()) {
    if (dx == -1) {
      *claim = this;
      StepBack();
    } else if (dx == 1) {
      *claim = this;
      StepForward();
    } else {
      // A direction with no horizontal step, such as the pad returning to centre or moving up or
      // down, lets go of the arrows and leaves the event unclaimed for others.
      ClearArrows(true);
    }
    return;
  }
  // Reached when another component has claimed the event or this control can't take input. The
  // arrows then drop their pressed and hover state.
  if (backPressed_ || forwardPressed_ || backHover_ || forwardHover_) Redraw();
  backPressed_ = forwardPressed_ = backHover_ = forwardHover_ = 0;
}
