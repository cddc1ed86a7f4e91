/*
 * Keeps an integer position between min and max, draws it as a tab on a track and moves it by
 * pointer, keys, pad or code. The horizontal and vertical bars pick the coordinate along their
 * axis and hand it to the shared PressAlong, MoveAlong and StepFromPad. These change position, let
 * ClampPosition bring it into range and call NotifyChange for the list and the listeners. A held
 * press repeats from Update through repeat_. LoadImages has to come first: it picks imageMode_,
 * which decides the image indices GetTrack and Render use.
 */
#include "ui/Widgets/ScrollBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Resources/REImage.h"
#include "ui/Effect.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/FX.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"

namespace scroll_bar {
constexpr int32_t kBarNoClip = -1;
constexpr uint32_t kBarWhite = 0xFFFFFFFFu;
constexpr uint32_t kComponentReference = 0x71002c;
constexpr uint32_t kLabelDisplayChoice = 0x71002f;
constexpr int64_t kFXFade = 500000;

// The eight named effect controls, in the order the control keeps them.
constexpr const char* kFXNames[8] = {"%sSliderDragFX",       "%sSliderActiveFX", "%sSliderInactiveFX",
                                     "%sSliderBarActiveFX",  "%sSliderBarInactiveFX", "%sBarFX",
                                     "%sBarFXRight",         "%sBarFXCenter"};
// Indices into both kFXNames and fx_, so a change of order here needs the same change in the name
// table. For a control named Volume, kDrag stands for VolumeSliderDragFX.
enum FXIndex { kDrag, kActive, kInactive, kBarActive, kBarInactive, kBarLeft, kBarRight, kBarCentre };

// A component of that name in the subtree of `root`, the root itself first.
TintComponent* FindInSubtree(TintComponent* root, const char* name) {
  if (!root) return nullptr;
  if (std::string(root->GetName().CStr()) == name) return root;
  return root->FindDescendant(name);
}

TintComponent* FindIdInSubtree(TintComponent* root, int32_t id) {
  if (!root) return nullptr;
  if (root->GetId() == id) return root;
  return root->FindById(id);
}
}  // namespace scroll_bar
using namespace scroll_bar;

TintScrollControl::TintScrollControl() {
  for (TintILLink* link : {&ilTab, &ilTabHighlighted, &ilTrack, &ilIncrement, &ilDecrement}) {
    link->AddRef();
    link->control = this;
  }
}

TintScrollControl::~TintScrollControl() {
  // The list is told first, and SetLabel undoes the binding on both sides. Each link loses its
  // back pointer before Detach, so it cannot reach a control that is being destroyed through it.
  if (list_) list_->ReleaseBar(this);
  SetLabel(nullptr);
  changeListeners.Clear();
  for (TintILLink* link : {&ilTab, &ilTabHighlighted, &ilTrack, &ilIncrement, &ilDecrement}) {
    link->control = nullptr;
    link->Detach();
  }
}

void TintScrollControl::SerializeFields(TEStorageStream* stream) {
  TintControl::SerializeFields(stream);
  stream->SerializeEmbedded(&ilTab, this, 50);
  stream->SerializeEmbedded(&ilTrack, this, 53);
  stream->SerializeEmbedded(&ilIncrement, this, 55);
  stream->SerializeEmbedded(&ilDecrement, this, 56);
  stream->SerializeIntDefault(position, 0, 57);
  stream->SerializeIntDefault(min, 0, 58);
  stream->SerializeIntDefault(max, 10, 59);
  stream->SerializeIntDefault(tabSize, 1, 60);
  stream->SerializeEmbedded(&ilTabHighlighted, this, 61);
  stream->SerializeIntDefault(smallChange, 1, 62);
  stream->SerializeIntDefault(largeChange, 10, 63);
  stream->SerializeIntDefault(labelDisplay, 0, 64);
  stream->SerializeIntDefault(labelId, -1, 70);
}

void TintScrollControl::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("ILLineTab", "The Scroll tab (3 images)", control_types::kImageLink, &ilTab);
  answer.Member("ILLineTabHighlighted", "The Scroll tab when Highlighted (3 images)", control_types::kImageLink,
                &ilTabHighlighted);
  answer.Member("ILLineBack", "The Scroll background (3 images)", control_types::kImageLink, &ilTrack);
  // Shared by the four range properties. The value is stored unclamped, and neither the list nor
  // the listeners hear of it; ClampPosition puts it in range at the next Relayout. For Position
  // the effects are shown before the store, so they stand at the old place until Update moves
  // them.
  const auto ranged = [&](const char* name, const char* description, int32_t* field, bool isPosition) {
    if (!answer.Declare(name, description, kPropertyTypeInt)) return;
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromInt(*field));
    } else {
      const int32_t v = IntFromPropertyWord(answer.Word());
      if (v != *field) {
        if (isPosition) PlaceSliderFX(true);
        *field = v;
        InvalidateLayout();
      }
    }
    answer.Answered();
  };
  ranged("Position", "", &position, true);
  ranged("Min", "", &min, false);
  ranged("Max", "", &max, false);
  ranged("TabSize (1..Max-Min)", "Size of the Tab", &tabSize, false);
  answer.Int("SmallChange", "Amount to change the Position when buttons or gamepad are used", &smallChange);
  answer.Int("LargeChange", "Amount to change the Position when the mousewheel or clicking in the bar are used",
             &largeChange);
  answer.Int("TabOrder", "", &tabOrder_);
  if (answer.Declare("Label", "", kComponentReference)) {
    if (answer.IsGet()) {
      answer.SetWord(reinterpret_cast<uintptr_t>(label_));
    } else {
      auto* object = reinterpret_cast<TEObject*>(answer.Word());
      SetLabel(object && object->IsKindOf(TintLabel::kClassId) ? static_cast<TintLabel*>(object) : nullptr);
    }
    answer.Answered();
  }
  answer.Enum("LabelDisplay", "", kLabelDisplayChoice, &labelDisplay);
}

// Setting the position from code does not call NotifyChange, so a listener can use this without
// being called back. The value is not clamped until Relayout.
void TintScrollControl::SetPositionValue(int32_t value) {
  if (value == position) return;
  PlaceSliderFX(true);
  position = value;
  InvalidateLayout();
}

// --- Label --------------------------------------------------------------------------------------

void TintScrollControl::SetLabel(TintLabel* label) {
  // Returns before touching labelId: clearing when no label is bound keeps a stored id, while
  // dropping a bound label sets it to -1.
  if (label == label_) return;
  if (label_) {
    label_->UnbindPartner(this);
    TintLabel* old = label_;
    label_ = nullptr;
    old->Release();
  }
  if (label) {
    label->AddRef();
    label_ = label;
    label->BindPartner(this);
  }
  labelId = label ? label->GetId() : -1;
}

void TintScrollControl::UnbindPartner(TintControl*) {
  if (label_) {
    TintLabel* old = label_;
    label_ = nullptr;
    old->Release();
  }
  labelId = -1;
  InvalidateLayout();
}

void TintScrollControl::ReleasePartner() {
  if (label_) label_->UnbindPartner(this);
}

// --- Invariants -----------------------------------------------------------------------------------

void TintScrollControl::ClampPosition() {
  // Each step relies on the one before: max, then tabSize within the number of positions, then
  // position. With min 0, max 10 and tabSize 4 there are eleven positions and the last one allowed
  // is 7, where the tab covers 7 to 10.
  if (max < min) max = min;
  if (tabSize > max - min + 1) tabSize = max - min + 1;
  if (position < min) position = min;
  else if (position + tabSize > max + 1) position = max + 1 - tabSize;
  Redraw();
  if (!label_ || (labelDisplay != 1 && labelDisplay != 2)) return;
  std::string text = std::to_string(position);
  if (labelDisplay == 2) text += "/" + std::to_string(max);
  label_->text.Translate();
  const TELocalizedString wanted = TELocalizedString::FromUtf8(text.c_str());
  // An unchanged text returns here, so the label is measured again only when the text differs. At
  // position 7 with max 10, display 1 shows 7 and display 2 shows 7/10.
  if (label_->text.Equals(wanted)) return;
  label_->text = wanted;
  label_->measuredWidth = 0;
  label_->Invalidate(false, false);
}

// The list hears of the move before the listeners do. step is whatever the caller passes: the
// scroll methods give the requested amount, positive in both directions and before clamping, while
// a drag gives the signed difference. The record lives on the stack, so a listener must not keep
// its address.
void TintScrollControl::NotifyChange(int32_t step) {
  if (list_) list_->OnBarMoved(this, position);
  struct {
    TintScrollControl* control;
    int32_t step;
  } record{this, step};
  changeListeners.CallAll(&record);
}

void TintScrollControl::ScrollBack(int32_t step) {
  // backPressed_ tells a repeat from a new press. A new press plays the sound and waits the repeat
  // delay; later calls are silent and use the repeat interval. Flags and timer are set even at the
  // limit, where the method returns without a change or a notification.
  if (backPressed_) {
    repeat_ = manager_ ? manager_->GetRepeatInterval() : 250000;
  } else {
    if (manager_) manager_->PlayInterfaceSound(manager_->GetSound(2));
    repeat_ = manager_ ? manager_->GetRepeatDelay() : 1000000;
    Redraw();
  }
  backHeld_ = backPressed_ = 1;
  forwardHeld_ = forwardPressed_ = 0;
  if (position <= min) return;
  position -= step;
  ClampPosition();
  NotifyChange(step);
}

void TintScrollControl::ScrollForward(int32_t step) {
  if (forwardPressed_) {
    repeat_ = manager_ ? manager_->GetRepeatInterval() : 250000;
  } else {
    if (manager_) manager_->PlayInterfaceSound(manager_->GetSound(3));
    repeat_ = manager_ ? manager_->GetRepeatDelay() : 1000000;
    Redraw();
  }
  forwardHeld_ = forwardPressed_ = 1;
  backHeld_ = backPressed_ = 0;
  if (position + tabSize >= max + 1) return;
  position += step;
  ClampPosition();
  NotifyChange(step);
}

// --- Frame ----------------------------------------------------------------------------------------

void TintScrollControl::Update(const int64_t* now, int64_t elapsed) {
  TintControl::Update(now, elapsed);
  if (!resourcesResolved_ || !IsVisible()) return;
  if (focused_) {
    const int64_t period = manager_ ? manager_->GetHighlightPeriod() : 1000000;
    labelTime_ = period > 0 ? (labelTime_ + elapsed) % period : 0;
    if (label_) {
      label_->highlightTime = labelTime_;
      label_->Invalidate(false, false);
    }
  }
  // Each scroll call arms repeat_ again, which keeps the repeat going. Outside paging it repeats
  // by largeChange, though the first step was smallChange. While paging, grab_ holds the target
  // position: from 0 to a target of 25 with largeChange 10 the steps are 10, 10 and 5. At the
  // target nothing is called, so repeat_ stays spent and the repeat ends.
  if (repeat_ > 0) {
    repeat_ -= elapsed;
    if (repeat_ <= 0) {
      if (backPressed_) {
        if (!paging_) ScrollBack(largeChange);
        else if (grab_ < position) ScrollBack(std::min(largeChange, position - grab_));
      } else if (forwardPressed_) {
        if (!paging_) ScrollForward(largeChange);
        else if (grab_ > position) ScrollForward(std::min(largeChange, grab_ - position));
      }
    }
  }
  PlaceSliderFX(false);
}

void TintScrollControl::Relayout() {
  Layout(0, 0);
  TintControl::Relayout();
  ClampPosition();
}

void TintScrollControl::ResetInput() {
  forwardPressed_ = forwardHeld_ = forwardHover_ = backPressed_ = backHeld_ = backHover_ = 0;
  trackHover_ = dragging_ = paging_ = 0;
  repeat_ = 0;
  labelTime_ = 0;
  grab_ = -1;
  if (label_) {
    label_->highlightTime = -1;
    label_->Invalidate(false, false);
  }
}

void TintScrollControl::SetFocused(bool focused) {
  const bool was = focused_ != 0;
  TintControl::SetFocused(focused);
  // With a left or right bar effect present, or while the bar is hidden, a focus change starts no
  // crossfade between the active and inactive effects.
  const bool quiet = fx_[kBarLeft] || fx_[kBarRight] || !IsVisibleInTree();
  if (focused) {
    labelTime_ = 0;
    if (was || quiet) return;
    for (int32_t i : {kActive, kBarActive})
      if (fx_[i]) fx_[i]->FadeIn(0.0f, kFXFade);
    for (int32_t i : {kInactive, kBarInactive})
      if (fx_[i]) fx_[i]->FadeOut(0.0f, 1.0f, kFXFade, 0);
  } else {
    if (label_) {
      label_->highlightTime = -1;
      label_->Invalidate(false, false);
    }
    if (!was || quiet) return;
    for (int32_t i : {kActive, kBarActive})
      if (fx_[i]) fx_[i]->FadeOut(0.0f, 1.0f, kFXFade, 0);
    for (int32_t i : {kInactive, kBarInactive})
      if (fx_[i]) fx_[i]->FadeIn(0.0f, kFXFade);
  }
}

// --- Images and geometry ------------------------------------------------------------------------

void TintScrollControl::LoadImages() {
  // GetTrack, PressAlong and Render use fixed indices, so the load order is binding: 0-1
  // increment, 2-3 decrement, 4-6 track, 7-9 tab, 10-12 highlighted tab. Without arrows the lines
  // start at 0, giving the tab 3-5 and its highlight 6-8; that is why a half-loaded pair of arrows
  // is thrown away.
  images_.SetCount(0);
  bool arrows = LoadImageRun(&ilIncrement, 2);
  if (arrows) {
    arrows = LoadImageRun(&ilDecrement, 2);
    if (!arrows) images_.SetCount(0);
  }
  bool lines = LoadImageRun(&ilTrack, 3);
  if (lines) {
    lines = LoadImageRun(&ilTab, 3);
    if (lines && !LoadImageRun(&ilTabHighlighted, 3)) {
      // Without highlighted images the link is pointed at the plain tab, so the highlighted
      // indices can be filled and a focused bar still draws a tab.
      ilTabHighlighted.SetTargetByName(ilTab.GetReference().CStr());
      LoadImageRun(&ilTabHighlighted, 3);
    }
  }
  // 0 is arrows with track and tab, 1 arrows alone, 2 no arrows. Update does no work of its own
  // until resourcesResolved_ is set, which here needs the line images.
  imageMode_ = !arrows ? 2 : (lines ? 0 : 1);
  if (lines) {
    resourcesResolved_ = 1;
    SyncFXVisibility();
  }
  TintControl::LoadImages();
}

int32_t TintScrollControl::Length(int32_t index) const {
  const TREImage* image = GetImage(index);
  if (!image) return 0;
  return IsVertical() ? image->height : image->width;
}

TintScrollControl::Track TintScrollControl::GetTrack() const {
  // s and e bound the track, a and b the tab, and g is the length of the tab's two end pieces, its
  // least length. A bar from 0 to 120 with arrows of 10 and end pieces of 5 has s 10, e 110, g 10
  // and 90 left to share out. With min 0, max 9 and tabSize 1, position 3 gives a 37 and b 56;
  // position 9 gives 91 and 110, flush with the end.
  Track t;
  const int32_t start = IsVertical() ? GetScreenTop() : GetScreenLeft();
  const int32_t extent = IsVertical() ? height_ : width_;
  const int32_t range = max - min + 1;
  // A TabSize below 1 read from data counts as 1 here (the stored value
  // stays).
  const int32_t tab = std::max(tabSize, 1);
  int32_t first = 7;
  if (imageMode_ == 0) {
    // The decrement arrow's end: image 2 on the horizontal bar, image 0
    // (drawn at the top) on the vertical one; the increment end the other.
    t.s = start + Length(IsVertical() ? 0 : 2);
    t.e = start + extent - Length(IsVertical() ? 2 : 0);
    first = 7;
  } else {
    t.s = start;
    t.e = start + extent;
    first = 3;
  }
  t.g = Length(first + 2) + Length(first);
  // Without this return a range of 0 would divide by zero below; the tab is put at the start with
  // its least length.
  if (range <= 0) {
    t.a = t.s;
    t.b = t.s + t.g;
    return t;
  }
  const int32_t free = t.e - t.s - t.g;
  t.a = t.s + (position - min) * free / range;
  t.b = t.s + (tab + position - min) * free / range + t.g;
  // A track shorter than the end pieces makes free negative, and a tabSize not yet clamped can
  // pass the end. These two steps restore the least length and then push the tab back to end at e.
  if (t.b - t.a < t.g) t.b = t.a + t.g;
  if (t.b > t.e) {
    t.a += t.e - t.b;
    t.b = t.e;
  }
  return t;
}

// --- Pointer, keys and pad along the axis ---------------------------------------------------------

void TintScrollControl::PressAlong(int32_t c) {
  const int32_t start = IsVertical() ? GetScreenTop() : GetScreenLeft();
  const int32_t extent = IsVertical() ? height_ : width_;
  const int32_t backEnd = start + Length(IsVertical() ? 0 : 2);
  const int32_t forwardStart = start + extent - Length(IsVertical() ? 2 : 0);
  if (imageMode_ == 2) return;
  if (imageMode_ == 1) {
    if (c < backEnd) ScrollBack(smallChange);
    else if (c >= forwardStart) ScrollForward(smallChange);
    return;
  }
  if (c < backEnd) {
    ScrollBack(smallChange);
    return;
  }
  if (c >= forwardStart) {
    ScrollForward(smallChange);
    return;
  }
  const Track t = GetTrack();
  if (c >= t.a && c <= t.b) {
    dragging_ = 1;
    // Keeps where inside the tab it was taken, so MoveAlong can move it without a jump to the
    // pointer. When paging, grab_ holds a target position instead; dragging_ and paging_ tell the
    // two uses apart.
    grab_ = c - t.a;
    return;
  }
  // Turns the pressed point into a position: on a track from 10 to 110 with ten positions from 0,
  // a press at 60 gives 5. With position 0 and largeChange 2 the first step goes to 2, and Update
  // goes on to 4 and 5 while forwardPressed_ stays set.
  const int32_t range = max - min + 1;
  // A track without length pages by LargeChange (no division by zero).
  const int32_t target =
      t.e == t.s ? (c < t.a ? position - largeChange : position + largeChange)
                 : static_cast<int32_t>(std::trunc(static_cast<double>(c - t.s) / (t.e - t.s) * range)) + min;
  grab_ = target;
  paging_ = 1;
  if (target < position) ScrollBack(std::min(largeChange, position - target));
  else ScrollForward(std::min(largeChange, target - position));
}

void TintScrollControl::MoveAlong(TintComponent** claim, int32_t c, bool over) {
  // Checked before the hit test, so a drag goes on when the pointer leaves the bar.
  if (dragging_ && IsEnabledInTree()) {
    if (!*claim) *claim = this;
    const Track t = GetTrack();
    // The distance the tab can travel. A tab from 37 to 56 on a track from 10 to 110 can travel
    // 81; pulled to the far end with ten positions from 0 it gives 10, which ClampPosition takes
    // back to 9. A tab with no room gives min. Listeners are called on each move, with step 0 when
    // the position is unchanged.
    const int32_t free = (t.e - t.s) - (std::min(t.e, t.b) - t.a);
    const int32_t range = max - min + 1;
    const int32_t before = position;
    position = free > 0 ? static_cast<int32_t>(std::trunc(static_cast<double>(c - grab_ - t.s) / free * range)) + min
                        : min;
    ClampPosition();
    NotifyChange(position - before);
    return;
  }
  const int32_t start = IsVertical() ? GetScreenTop() : GetScreenLeft();
  const int32_t extent = IsVertical() ? height_ : width_;
  if (over && *claim == this && IsEnabledInTree()) {
    if (tabOrder_ > 0 && parent_ && !focused_) parent_->FocusChild(this);
    // Without arrows (mode 2) the whole bar is track.
    if (imageMode_ == 2) {
      if (!trackHover_) Redraw();
      trackHover_ = 1;
    } else if (c < start + Length(IsVertical() ? 0 : 2)) {
      if (backPressed_ != backHeld_ || !backHover_) Redraw();
      // The held flag remembers the direction of the press, while the pressed flag drops when the
      // pointer leaves the arrow. Coming back sets repeat_ to 1, so the next Update scrolls at
      // once instead of waiting.
      if (!backPressed_ && backHeld_) repeat_ = 1;
      backPressed_ = backHeld_;
      if (!backHeld_) backHover_ = 1;
      forwardPressed_ = forwardHover_ = 0;
    } else if (c >= start + extent - Length(IsVertical() ? 2 : 0)) {
      if (forwardPressed_ != forwardHeld_ || !forwardHover_) Redraw();
      if (!forwardPressed_ && forwardHeld_) repeat_ = 1;
      forwardPressed_ = forwardHeld_;
      if (!forwardHeld_) forwardHover_ = 1;
      backPressed_ = backHover_ = 0;
    } else {
      if (!trackHover_ || forwardPressed_ || forwardHover_ || backPressed_ || backHover_) Redraw();
      trackHover_ = 1;
      forwardPressed_ = forwardHover_ = backPressed_ = backHover_ = 0;
    }
    return;
  }
  if (trackHover_ || forwardPressed_ || forwardHover_ || backPressed_ || backHover_) Redraw();
  trackHover_ = forwardPressed_ = forwardHover_ = backPressed_ = backHover_ = 0;
}

void TintScrollControl::EndPress() {
  if (forwardPressed_ || backPressed_) Redraw();
  forwardPressed_ = forwardHeld_ = backPressed_ = backHeld_ = 0;
  forwardHover_ = backHover_ = 0;
  dragging_ = paging_ = 0;
  repeat_ = 0;
}

void TintScrollControl::StepFromPad(TintComponent** claim, int32_t along) {
  // Bars that belong to a list do not step here. An event that makes no step, such as a centred
  // axis, ends the press and with it the repeat.
  if (!list_ && !*claim && focused_ && IsVisibleInTree() && IsEnabledInTree() && along != 0) {
    *claim = this;
    if (along < 0) ScrollBack(smallChange);
    else ScrollForward(smallChange);
    return;
  }
  EndPress();
}

// --- Tree -----------------------------------------------------------------------------------------

void TintScrollControl::SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) {
  TintControl::SetParent(resourceSource, parent, manager);
  for (TintILLink* link : {&ilTab, &ilTabHighlighted, &ilTrack, &ilIncrement, &ilDecrement}) {
    link->control = this;
    AttachControlLink(this, link);
  }
  if (labelId >= 0) {
    // The search begins at the parent, so the label may be a sibling of the bar. FindFX searches
    // the same way; both need parent_, so they follow the base call.
    TintComponent* found = FindIdInSubtree(parent_, labelId);
    if (found && found->IsKindOf(TintLabel::kClassId)) SetLabel(static_cast<TintLabel*>(found));
    else SetLabel(nullptr);
  }
  FindFX();
}

void TintScrollControl::DetachAll() {
  // The label holds this control as its partner: both references go, the
  // id stays for the next attachment.
  const int32_t id = labelId;
  SetLabel(nullptr);
  labelId = id;
  for (TintFX*& fx : fx_) fx = nullptr;
  for (TintILLink* link : {&ilTab, &ilTabHighlighted, &ilTrack, &ilIncrement, &ilDecrement}) link->Detach();
  TintControl::DetachAll();
}

void TintScrollControl::OnShow() {
  TintControl::OnShow();
  SyncFXVisibility();
}

void TintScrollControl::OnHide() {
  TintControl::OnHide();
  SyncFXVisibility();
}

// --- Effect controls ------------------------------------------------------------------------------

void TintScrollControl::FindFX() {
  for (int32_t i = 0; i < 8; ++i) {
    char name[256];
    std::snprintf(name, sizeof name, kFXNames[i], name_.CStr());
    TintComponent* found = FindInSubtree(parent_, name);
    fx_[i] = found && found->IsKindOf(TintFX::kClassId) ? static_cast<TintFX*>(found) : nullptr;
  }
}

void TintScrollControl::SyncFXVisibility() {
  const bool v = IsVisibleInTree();
  for (int32_t i : {kDrag, kBarLeft, kBarRight, kBarCentre})
    if (fx_[i]) fx_[i]->SetVisible(v);
  const auto pair = [&](std::initializer_list<int32_t> indices, bool on) {
    for (int32_t i : indices) {
      if (!fx_[i]) continue;
      if (on) {
        fx_[i]->FadeIn(1.0f, 0);
      } else {
        if (manager_) {
          // Fades still running are removed first, as they could go on changing the alpha set
          // below.
          manager_->RemoveEffects(fx_[i], TintEffect::kFadeIn);
          manager_->RemoveEffects(fx_[i], TintEffect::kFadeOut);
        }
        fx_[i]->SetAlpha(0.0f);
        fx_[i]->SetVisible(false);
      }
    }
  };
  pair({kActive, kBarActive}, v && focused_);
  pair({kInactive, kBarInactive}, v && !focused_);
}

void TintScrollControl::PlaceSliderFX(bool jump) {
  if (imageMode_ == 0 && (GetImageCount() < 10 || !GetImage(0) || !GetImage(2) || !GetImage(7) || !GetImage(9)))
    return;
  const int32_t range = max - min + 1;
  if (range == 0) return;
  TintFX* first = nullptr;
  for (int32_t i : {kActive, kInactive, kBarActive, kBarInactive, kBarLeft, kBarRight, kBarCentre, kDrag})
    if (!first && fx_[i]) first = fx_[i];
  if (!first) return;
  // The horizontal geometry serves both bar kinds.
  const int32_t L = GetScreenLeft(), W = width_;
  int32_t S = L, E = L + W, G = 8;
  const auto width = [&](int32_t index) {
    const TREImage* image = GetImage(index);
    return image ? image->width : 0;
  };
  if (imageMode_ == 0) {
    S = L + width(2);
    E = L + W - width(0);
    G = width(9) + width(7);
  }
  const int32_t tab = std::max(tabSize, 1);
  int32_t A = S + (position - min) * (E - S - G) / range;
  int32_t B = S + (tab + position - min) * (E - S - G) / range + G;
  if (B - A < G) B = A + G;
  if (B > E) {
    A += E - B;
    B = E;
  }
  // Turns the tab's centre from screen to the effects' own coordinates: an effect at left 20 and
  // screen left 120 shifts by -100, so a centre of 160 becomes 60. The first effect found supplies
  // the shift for all of them.
  const int32_t p = first->GetLeft() + (A + B) / 2 - first->GetScreenLeft();
  for (int32_t i : {kDrag, kActive, kInactive})
    if (fx_[i]) fx_[i]->SetFXLeft(p);
  for (int32_t i : {kBarActive, kBarInactive})
    if (fx_[i]) {
      fx_[i]->clipRight = p;
      if (fx_[i]->GetEffectId() >= 0) fx_[i]->ApplyClip();
    }
  if (max > min) {
    // The strengths blend along the range. With a centre effect, v 0.25 gives left 0.5, centre 0.5
    // and right 0, and v 0.75 the mirror image; without one, left and right simply share the
    // strength. Equal min and max would make the divisor 0, hence the test above.
    const float v = static_cast<float>(position - min) / static_cast<float>(max - min);
    if (fx_[kBarCentre]) {
      if (fx_[kBarLeft]) fx_[kBarLeft]->SetStrength(std::clamp(1.0f - 2.0f * v, 0.0f, 1.0f));
      fx_[kBarCentre]->SetStrength(1.0f - 2.0f * std::fabs(v - 0.5f));
      if (fx_[kBarRight]) fx_[kBarRight]->SetStrength(std::clamp(2.0f * v - 1.0f, 0.0f, 1.0f));
    } else {
      if (fx_[kBarLeft]) fx_[kBarLeft]->SetStrength(1.0f - v);
      if (fx_[kBarRight]) fx_[kBarRight]->SetStrength(v);
    }
  }
  if (TintFX* drag = fx_[kDrag]) {
    // A jump shows the effect, and a following call from Update starts its fade. The tests on
    // fading and alpha keep the fade from being started again each frame, both while it runs and
    // once it is done.
    if (jump) drag->FadeIn(1.0f, 0);
    else if (drag->IsVisible() && !drag->IsFadingOut() && drag->GetAlpha() > 0.01f)
      drag->FadeOut(0.01f, 1.0f, kFXFade, kFXFade);
  }
  for (TintFX* fx : fx_)
    if (fx) fx->UpdateStrength();
}

// --- Horizontal bar -------------------------------------------------------------------------------

void TintHScrollBar::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintScrollControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("ILIconLeft", "Left icon (2 images)", control_types::kImageLink, &ilDecrement);
  answer.Member("ILIconRight", "Right icon (2 images)", control_types::kImageLink, &ilIncrement);
}

void TintHScrollBar::Relayout() {
  TintScrollControl::Relayout();
  if (const TREImage* image = GetImage(0)) SetHeight(image->height);
}

void TintHScrollBar::Render(int32_t, int32_t top, int32_t, int32_t, int32_t) {
  const int32_t L = GetScreenLeft(), W = width_;
  const bool lit = focused_ || trackHover_;
  const auto at = [&](int32_t index, int32_t x) {
    DrawImageAt(index, kBarWhite, x, top, kBarNoClip, kBarNoClip, kBarNoClip, kBarNoClip, 1, 1);
  };
  if (imageMode_ == 0) {
    const Track t = GetTrack();
    // Paging sets the same pressed flags as the arrows do, so paging_ is tested to keep an arrow
    // from looking pressed when the track was.
    at(backPressed_ && !paging_ ? 3 : 2, L);
    at(forwardPressed_ && !paging_ ? 1 : 0, t.e);
    DrawLineH(4, t.s, t.e);
    DrawLineH(lit ? 10 : 7, t.a, t.b);
  } else if (imageMode_ == 1) {
    at(backPressed_ ? 3 : 2, L);
    at(forwardPressed_ ? 1 : 0, L + W - Length(2));
  } else {
    const Track t = GetTrack();
    DrawLineH(0, L, L + W);
    DrawLineH(lit ? 6 : 3, t.a, t.b);
  }
}

void TintHScrollBar::OnPointerUp(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  TintScrollControl::OnPointerUp(claim, button, extra, x, y);
  // Not tied to the claim, so a release outside the bar still ends a drag.
  EndPress();
}

void TintHScrollBar::OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  TintScrollControl::OnPointerDown(claim, button, extra, x, y);
  if (*claim != this || !IsEnabledInTree() || button != 1) return;
  PressAlong(x);
}

void TintHScrollBar::OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) {
  TintScrollControl::OnPointerMove(claim, extra, x, y);
  MoveAlong(claim, x, Hit(x, y));
}

void TintHScrollBar::OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) {
  TintScrollControl::OnKeyDown(claim, key, modifiers);
  if (*claim || !parent_ || !focused_ || !IsVisibleInTree() || !IsEnabledInTree() || !key) return;
  if (*key == 0x25) {
    *claim = this;
    ScrollBack(smallChange);
  } else if (*key == 0x27) {
    *claim = this;
    ScrollForward(smallChange);
  }
}

void TintHScrollBar::OnKeyUp(TintComponent** claim, int32_t* key, int32_t modifiers) {
  TintScrollControl::OnKeyUp(claim, key, modifiers);
  EndPress();
}

void TintHScrollBar::OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent* event) {
  TintScrollControl::OnPadDirection(claim, dx, dy, event);
  StepFromPad(claim, dx);
}

// --- Vertical bar ---------------------------------------------------------------------------------

void TintVScrollBar::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintScrollControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("ILIconUp", "Up icon (2 images)", control_types::kImageLink, &ilDecrement);
  answer.Member("ILIconDown", "Down icon (2 images)", control_types::kImageLink, &ilIncrement);
}

void TintVScrollBar::Relayout() {
  TintScrollControl::Relayout();
  if (const TREImage* image = GetImage(0)) SetWidth(image->width);
  if (list_) {
    // Beside a list the bar lies inside its right edge at full height: list left 100 and width 200
    // with a bar 16 wide give 284. The width is set first because the left edge depends on it.
    SetLeft(list_->GetLeft() + list_->GetWidth() - width_);
    SetTop(list_->GetTop());
    SetHeight(list_->GetHeight());
  }
}

void TintVScrollBar::Render(int32_t left, int32_t, int32_t, int32_t, int32_t) {
  const int32_t T = GetScreenTop(), H = height_;
  const bool lit = focused_ || trackHover_;
  const auto at = [&](int32_t index, int32_t y) {
    DrawImageAt(index, kBarWhite, left, y, kBarNoClip, kBarNoClip, kBarNoClip, kBarNoClip, 1, 1);
  };
  if (imageMode_ == 0) {
    const Track t = GetTrack();
    // Here the arrow at the top uses images 0 and 1, the reverse of the horizontal bar, in step
    // with GetTrack and PressAlong.
    at(backPressed_ && !paging_ ? 1 : 0, T);
    at(forwardPressed_ && !paging_ ? 3 : 2, T + H - Length(2));
    DrawLineV(4, t.s, t.e);
    DrawLineV(lit ? 10 : 7, t.a, t.b);
  } else if (imageMode_ == 1) {
    at(backPressed_ ? 1 : 0, T);
    at(forwardPressed_ ? 3 : 2, T + H - Length(2));
  } else {
    const Track t = GetTrack();
    DrawLineV(0, T, T + H);
    DrawLineV(lit ? 6 : 3, t.a, t.b);
  }
}

void TintVScrollBar::OnPointerUp(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  TintScrollControl::OnPointerUp(claim, button, extra, x, y);
  EndPress();
}

void TintVScrollBar::OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  TintScrollControl::OnPointerDown(claim, button, extra, x, y);
  if (*claim != this || !IsEnabledInTree() || button != 1) return;
  PressAlong(y);
}

void TintVScrollBar::OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) {
  TintScrollControl::OnPointerMove(claim, extra, x, y);
  MoveAlong(claim, y, Hit(x, y));
}

void TintVScrollBar::OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent* event) {
  TintScrollControl::OnPadDirection(claim, dx, dy, event);
  // Only the vertical axis steps this bar; a purely sideways push has dy 0 and ends a press.
  StepFromPad(claim, dy);
}
