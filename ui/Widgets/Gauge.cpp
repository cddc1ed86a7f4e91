/*
 * Draws a horizontal bar filled in proportion to position_ over max_, and keeps a partner label
 * and up to three effects in step with it. LoadImages fixes the image order that Render relies on:
 * 0 to 2 empty, 3 to 5 filled, 6 to 8 highlighted. SetPosition is the path for a new value: it
 * clamps, redraws, writes the label's text and shows the end effect. SetParent finds the label by
 * id and the effects by name, and DetachAll lets them go again. Render also moves the effects, so
 * they follow the bar between changes of value.
 */
#include "ui/Widgets/Gauge.h"

#include <algorithm>
#include <cstdio>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Resources/REImage.h"
#include "ui/Widgets/FX.h"
#include "ui/Widgets/Label.h"

namespace gauge_detail {
constexpr int32_t kNoClip = -1;

int32_t ImageWidth(const TintControl* control, int32_t index) {
  const TREImage* image = control->GetImage(index);
  return image ? image->width : 0;
}

// The tree the component belongs to: the ancestor right below the manager
// (or the topmost one).
TintComponent* WindowOf(TintComponent* component) {
  TintComponent* window = component;
  while (window->GetParent() && window->GetParent()->GetParent()) window = window->GetParent();
  return window;
}

// Builds the effect's name from the gauge's: a gauge named Mana with the format "%sBarFX" looks
// for ManaBarFX. Longer results are cut to the buffer. A missing window, no match or a component
// of another kind gives null.
TintFX* FindFX(TintComponent* window, const TEString& name, const char* format) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, name.CStr());
  TintComponent* found = window ? window->FindComponent(buffer) : nullptr;
  return found && found->IsKindOf(TintFX::kClassId) ? static_cast<TintFX*>(found) : nullptr;
}
}  // namespace gauge_detail

TintGuage::TintGuage() {
  for (TintILLink* link : {&ilLineEmpty, &ilLineFilled, &ilLineHighlighted}) {
    link->AddRef();
    link->control = this;
  }
}

TintGuage::~TintGuage() {
  for (TintILLink* link : {&ilLineEmpty, &ilLineFilled, &ilLineHighlighted}) {
    link->control = nullptr;
    link->Detach();
  }
  label_.ReleaseRef();
}

void TintGuage::SerializeFields(TEStorageStream* stream) {
  TintControl::SerializeFields(stream);
  stream->SerializeIntDefault(max_, 100, 62);
  stream->SerializeInt(position_, 63);
  stream->SerializeInt(guageType, 64);
  stream->SerializeEmbedded(&ilLineEmpty, this, 65);
  stream->SerializeEmbedded(&ilLineFilled, this, 66);
  stream->SerializeEmbedded(&ilLineHighlighted, this, 67);
  stream->SerializeIntDefault(labelId_, -1, 68);
  // Archived data may hold a Position outside the range: the fill never
  // runs past the bar nor backwards.
  if (stream->TestMode(5, kStorageModeRead)) position_ = std::max(std::min(position_, max_), 0);
}

void TintGuage::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("ILLineEmpty", "The background of the guage (3 images)", control_types::kImageLink, &ilLineEmpty);
  answer.Member("ILLineFilled", "The filled portion of the guage (3 images)", control_types::kImageLink,
                &ilLineFilled);
  answer.Member("ILLineHighlighted", "", control_types::kImageLink, &ilLineHighlighted);
  // Writing goes through the given setter rather than the field, so a value set as a property gets
  // the same clamping, redraw and label update as one set from code.
  const auto integer = [&](const char* name, uint32_t type, int32_t current, auto set) {
    if (!answer.Declare(name, "", type)) return;
    if (answer.IsGet()) answer.SetWord(PropertyWordFromInt(current));
    else set(IntFromPropertyWord(answer.Word()));
    answer.Answered();
  };
  integer("Max", kPropertyTypeInt, max_, [this](int32_t v) { SetMax(v); });
  integer("Position", kPropertyTypeInt, position_, [this](int32_t v) { SetPosition(v); });
  integer("GuageType", gauge_types::kGuageType, guageType, [this](int32_t v) {
    guageType = v;
    Redraw();
  });
  if (answer.Declare("Label", "", gauge_types::kComponent)) {
    if (answer.IsGet()) {
      answer.SetWord(reinterpret_cast<uintptr_t>(label_.Get()));
    } else {
      auto* object = reinterpret_cast<TEObject*>(answer.Word());
      // An object that is no label clears the link, just as null does.
      SetLabel(object && object->IsKindOf(TintLabel::kClassId) ? static_cast<TintLabel*>(object) : nullptr);
    }
    answer.Answered();
  }
}

TintLabel* TintGuage::GetLabel() const { return label_.As<TintLabel>(); }

void TintGuage::SetMax(int32_t max) {
  if (max != max_) {
    max_ = max;
    Redraw();
  }
  // Lowering Max from 100 to 50 with the position at 80 brings the position down to 50, through
  // SetPosition so that label and effects follow.
  if (position_ > max_) SetPosition(max_);
}

void TintGuage::SetPosition(int32_t position) {
  // The lower bound is applied last, so a negative Max still gives position 0.
  position = std::max(std::min(position, max_), 0);
  if (position == position_) {
    // Setting the same value again counts as no movement, so the end effect fades out instead of
    // being shown.
    UpdateFX(FXMode::kFadeOut);
    return;
  }
  position_ = position;
  Redraw();
  ShowPositionInLabel();
  UpdateFX(FXMode::kShow);
}

void TintGuage::ShowPositionInLabel() {
  TintLabel* label = GetLabel();
  if (!label) return;
  label->text.SetInteger(position_);
  label->measuredWidth = 0;
  label->Invalidate(false, false);
}

// Both sides record each other. The id is kept as well, because SetParent finds the label by it
// after loading or attaching again. The label must not be null.
void TintGuage::BindLabel(TintLabel* label) {
  label_ = label;
  label->BindPartner(this);
  labelId_ = label->GetId();
  ShowPositionInLabel();
}

void TintGuage::SetLabel(TintLabel* label) {
  if (label == GetLabel()) return;
  if (TintLabel* old = GetLabel()) {
    // Unbinding can drop references to the label, so this one keeps it alive until the block is
    // done.
    TERef hold(old);
    old->UnbindPartner(this);
    label_.ReleaseRef();
  }
  if (label) BindLabel(label);
  else labelId_ = -1;
}

void TintGuage::UnbindPartner(TintControl*) {
  label_.ReleaseRef();
  layoutValid_ = 0;
  // Without an id SetParent does not look for the label again.
  labelId_ = -1;
}

void TintGuage::ReleasePartner() {
  if (TintLabel* label = GetLabel()) label->UnbindPartner(this);
}

void TintGuage::SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) {
  TintControl::SetParent(resourceSource, parent, manager);
  for (TintILLink* link : {&ilLineEmpty, &ilLineFilled, &ilLineHighlighted}) {
    link->control = this;
    AttachControlLink(this, link);
  }
  if (labelId_ >= 0 && parent_) {
    // The label may be the parent itself or a component found through it.
    TintComponent* found = parent_->GetId() == labelId_ ? parent_ : parent_->FindById(labelId_);
    // An id naming another kind of component is no label.
    if (found && found->IsKindOf(TintLabel::kClassId)) {
      // A label that is already bound only has its text refreshed.
      if (found != label_.Get()) BindLabel(static_cast<TintLabel*>(found));
      else ShowPositionInLabel();
    } else {
      labelId_ = -1;
    }
  }
  // The effects may sit anywhere FindComponent reaches from the window, not just beside the gauge.
  // They are looked up again at each attach.
  TintComponent* window = gauge_detail::WindowOf(this);
  endFX_ = gauge_detail::FindFX(window, name_, "%sFX");
  secondFX_ = gauge_detail::FindFX(window, name_, "%sFX2");
  barFX_ = gauge_detail::FindFX(window, name_, "%sBarFX");
}

void TintGuage::DetachAll() {
  for (TintILLink* link : {&ilLineEmpty, &ilLineFilled, &ilLineHighlighted}) link->Detach();
  // The label and the gauge hold each other: a detached tree lets both go.
  // The label id stays, so attaching again binds the label again.
  if (TintLabel* label = GetLabel()) {
    TERef hold(label);
    label->UnbindPartner(this);
    label_.ReleaseRef();
  }
  endFX_ = secondFX_ = barFX_ = nullptr;
  TintControl::DetachAll();
}

void TintGuage::LoadImages() {
  // Starting from an empty list makes the fixed image indices hold.
  images_.SetCount(0);
  if (LoadImageRun(&ilLineEmpty, 3) && LoadImageRun(&ilLineFilled, 3)) {
    if (!LoadImageRun(&ilLineHighlighted, 3)) {
      // A highlight without loadable images of its own takes the empty line's target, so that
      // places 6 to 8 can still be filled.
      ilLineHighlighted.SetTarget(ilLineEmpty.GetResource());
      LoadImageRun(&ilLineHighlighted, 3);
    }
    // Set after SetTarget, because pointing a link elsewhere marks the control unresolved.
    resourcesResolved_ = 1;
  }
  TintComponent::LoadImages();
}

void TintGuage::UpdateFX(FXMode mode) {
  // The end effect is the anchor: without it the second and bar effects are not moved either.
  if (!endFX_ || images_.GetCount() == 0) return;
  // A Max of 0 or less shows the bar empty rather than dividing by it.
  const double ratio = max_ > 0 ? static_cast<double>(position_) / static_cast<double>(max_) : 0.0;
  const int32_t w0 = gauge_detail::ImageWidth(this, 0), w2 = gauge_detail::ImageWidth(this, 2);
  // With a width of 200, end pieces of 10 and position 25 of 100, fill is 0.25 * 180 = 45 and x is
  // the screen left + 10 + 45 - 7. The parent's left is then taken off, as SetLeft expects a
  // position within the parent.
  const double fill = ratio * static_cast<double>(width_ - w2 - w0);
  int32_t x = GetScreenLeft() + w0 + static_cast<int32_t>(fill) - 7;
  if (TintComponent* parent = endFX_->GetParent()) x -= parent->GetScreenLeft();
  endFX_->SetLeft(x);
  if (secondFX_) {
    secondFX_->SetLeft(x);
    // On a full bar the strength of 0 makes the second effect remove its running effect; a later
    // drop below full starts it again.
    secondFX_->SetStrength(ratio >= 1.0 ? 0.0f : 1.0f);
  }
  if (barFX_) {
    barFX_->clipRight = x;
    barFX_->ApplyClip();
  }
  if (mode == FXMode::kShow) {
    endFX_->FadeIn(0.0f, 0);
  } else if (mode == FXMode::kFadeOut && endFX_->IsVisible() && !endFX_->IsFadingOut()) {
    endFX_->FadeOut(0.0f, 1.0f, kFadeDuration, kFadeDelay);
  }
  for (TintFX* fx : {endFX_, secondFX_, barFX_})
    if (fx) fx->UpdateStrength();
}

void TintGuage::Update(const int64_t* now, int64_t elapsed) {
  TintControl::Update(now, elapsed);
  // The highlight runs down only while the gauge is visible with its images loaded. One redraw at
  // its end brings back the normal fill.
  if (resourcesResolved_ && visible_ && highlightTime > 0) {
    highlightTime -= elapsed;
    if (highlightTime <= 0) Redraw();
  }
  // The end effect is only hidden here, because showing it is left to the fade in that follows a
  // changed position. The other two simply follow the gauge's visibility.
  if (endFX_ && !visible_) endFX_->SetVisible(false);
  if (secondFX_) secondFX_->SetVisible(visible_ != 0);
  if (barFX_) barFX_->SetVisible(visible_ != 0);
}

void TintGuage::SetAlpha(float alpha) {
  TintControl::SetAlpha(alpha);
  for (TintFX* fx : {endFX_, secondFX_, barFX_})
    if (fx) {
      fx->SetAlpha(alpha);
      fx->UpdateStrength();
    }
}

void TintGuage::Render(int32_t, int32_t, int32_t, int32_t, int32_t) {
  // Comes before the type test, so the effects are placed even for a type that draws no bar.
  UpdateFX(FXMode::kFadeOut);
  if (guageType != 0) return;
  const int32_t L = GetScreenLeft(), T = GetScreenTop();
  int32_t rect[4];
  GetPlacementRect(rect);
  const int32_t R = L + (rect[2] - rect[0]), B = T + (rect[3] - rect[1]);
  DrawLineH(0, L, R);
  // Leaves just the empty bar and keeps the division below from a zero divisor.
  if (max_ <= 0) return;
  const int32_t S = L + gauge_detail::ImageWidth(this, 0);
  // The fill runs between the end pieces. With L 0, R 200 and pieces of 10, S is 10 and position
  // 25 of 100 gives E = 10 + 180 * 25 / 100 = 55. The product is taken in 64 bits because width
  // times position can exceed 32.
  const int32_t E =
      S + static_cast<int32_t>(static_cast<int64_t>(R - gauge_detail::ImageWidth(this, 2) - S) * position_ / max_);
  const bool lit = highlightTime > 0;
  const int32_t first = lit ? 6 : 3;
  int32_t gap = lit ? 6 : softEdge;
  // A full bar ends in its right piece, so it needs no faded edge.
  if (position_ == max_) gap = 0;
  constexpr uint32_t white = 0xFFFFFFFFu;
  if (position_ > 0) FillTexture(first, L, T, S, B, nullptr, true, white, gauge_detail::kNoClip, 0);
  FillTexture(first + 1, S, T, E - gap, B, nullptr, true, white, gauge_detail::kNoClip, 0);
  for (int32_t k = gap; k >= 1; --k) {
    // The edge fades the fill's own end: nothing left of its start.
    if (E - k < S) continue;
    // Opacity falls towards the tip, one pixel column at a time: with a gap of 6, the column at E
    // - 6 gets 255 * 6 / 7 = 218 and the one at E - 1 gets 36.
    const int32_t a = std::clamp(255 * k / (gap + 1), 0, 255);
    FillTexture(first + 1, E - k, T, E - k + 1, B, nullptr, true, 0x00FFFFFFu | (static_cast<uint32_t>(a) << 24),
                gauge_detail::kNoClip, E - k + 1);
  }
  // Only a full bar gets the right end piece. E is then R less the empty line's right piece, so it
  // covers that piece.
  if (position_ == max_)
    FillTexture(first + 2, E, T, E + gauge_detail::ImageWidth(this, first + 2), B, nullptr, true, white,
                gauge_detail::kNoClip, 0);
}
