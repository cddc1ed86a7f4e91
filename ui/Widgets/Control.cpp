/*
 * Places, draws and routes input for a widget whose rectangle can be tied to its parent's edges.
 * Archived or property-set alignment values feed LayoutWith, which RenderTree calls when the split
 * mode changed or a layout in the tree is stale; DrawSubtree then renders the control before its
 * children. The drawing helpers take pictures from images_ by index, apply alpha_ and queue images
 * or glyphs on the resource manager, in canvas units with a canvas-to-screen scale. Input goes to
 * the children through the base class first, and the control claims only what they left. Fades and
 * slides are queued as effects on the widget manager, or applied at once when there is none.
 */
#include "ui/Widgets/Control.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/ELocalizedString.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REImage.h"
#include "render/Resources/REResourceManager.h"
#include "ui/Effect.h"
#include "ui/InterfaceResource.h"
#include "ui/ResourceManager.h"
#include "ui/WidgetManager.h"

namespace {
constexpr uint32_t kPropertyTypeOwner = 0x710006;
constexpr uint32_t kPropertyTypeBuffer = 0x710007;
constexpr uint32_t kPropertyTypeAlignWidth = 0x71001c;
constexpr uint32_t kPropertyTypeAlignHeight = 0x71001b;
constexpr uint32_t kPropertyTypePlatforms = 0x71002e;
// A clip side that is off.
constexpr int32_t kNoClip = -1;

// Cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. NaN gives 0 and larger values stop at the
// int32 ends, because casting a double that does not fit is undefined in C++.
int32_t Trunc(double value) {
  if (!(value == value)) return 0;
  return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Replaces the alpha byte of the colour instead of scaling it, unlike DrawImage: alpha 0.5 gives
// 127 whatever the colour carried.
uint32_t WithAlpha(uint32_t colour, float alpha) {
  const int32_t a = std::clamp(Trunc(static_cast<double>(alpha) * 255.0), 0, 255);
  return (colour & 0xFFFFFFu) | (static_cast<uint32_t>(a) << 24);
}
}  // namespace

void AttachControlLink(TintControl* control, TEResourceLink* link) {
  if (!control || !link) return;
  link->Attach(control, control->GetNames(), nullptr);
}

TintControl::~TintControl() {
  focusListeners.Clear();
  images_.SetCount(0);
}

// --- Archive and properties ------------------------------------------------------------

void TintControl::SerializeFields(TEStorageStream* stream) {
  // The base must go first: it reads visible_, which the platform test at the end may then clear.
  TintComponent::SerializeFields(stream);
  const bool reading = stream->TestMode(5, kStorageModeRead);
  // The owner id is taken afresh from the parent at each write, -1 without one. A read only stores
  // the id and leaves parent_ alone.
  if (!reading) ownerId_ = parent_ ? parent_->GetId() : -1;
  stream->SerializeInt(ownerId_, 40);
  stream->SerializeInt(alignWidth, 140);
  stream->SerializeInt(alignHeight, 141);
  stream->SerializeInt(alTopOffset, 142);
  stream->SerializeInt(alBottomOffset, 143);
  stream->SerializeInt(alLeftOffset, 144);
  stream->SerializeInt(alRightOffset, 145);
  stream->SerializeFloat(alTopPct, 146);
  stream->SerializeFloat(alBottomPct, 147);
  stream->SerializeFloat(alLeftPct, 148);
  stream->SerializeFloat(alRightPct, 149);
  stream->SerializeFloat(alWidthPct, 150);
  stream->SerializeFloat(alHeightPct, 151);
  stream->SerializeString(hint_, 152);
  stream->SerializeInt(tabOrder_, 153);
  stream->SerializeIntDefault(platformsShow_, 0, 154);
  // Controls kept off this platform (the PC) read hidden, without notice.
  if (reading && (platformsShow_ == 1 || platformsShow_ == 3 || platformsShow_ == 4)) visible_ = 0;
}

void TintControl::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintComponent::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Owner", "", kPropertyTypeOwner)) {
    if (answer.IsGet()) {
      answer.SetWord(reinterpret_cast<uintptr_t>(parent_));
    } else {
      // The word carries a plain object pointer, so its kind is checked before the cast; null or
      // an object of another kind clears the owner.
      auto* object = reinterpret_cast<TEObject*>(answer.Word());
      SetOwner(object && object->IsKindOf(TintComponent::kClassId) ? static_cast<TintComponent*>(object) : nullptr);
    }
    answer.Answered();
  }
  if (answer.Declare("Buffer", "", kPropertyTypeBuffer)) {
    if (answer.IsGet()) answer.SetWord(buffer_);
    else buffer_ = static_cast<uint8_t>(answer.Word());
    answer.Answered();
  }
  if (answer.Declare("Priority", "", kPropertyTypeInt)) {
    // Goes through the setter, not the field, since the parent keeps its children sorted by this
    // value.
    if (answer.IsGet()) answer.SetWord(PropertyWordFromInt(priority_));
    else SetPriority(IntFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  // Only a real change clears layoutValid_, so writing back the same value costs no new layout.
  // RenderTree notices the cleared flag through IsTreeLayoutValid.
  const auto alignInt = [&](const char* name, uint32_t type, int32_t* field) {
    if (!answer.Declare(name, "", type)) return;
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromInt(*field));
    } else if (const int32_t v = IntFromPropertyWord(answer.Word()); v != *field) {
      *field = v;
      layoutValid_ = 0;
    }
    answer.Answered();
  };
  // A float travels as its bit pattern in the low 32 bits of the property word (1.0 is
  // 0x3F800000), hence the memcpy both ways instead of a numeric cast.
  const auto alignFloat = [&](const char* name, float* field) {
    if (!answer.Declare(name, "", kPropertyTypeFloat)) return;
    uint32_t bits = 0;
    if (answer.IsGet()) {
      std::memcpy(&bits, field, sizeof bits);
      answer.SetWord(bits);
    } else {
      bits = static_cast<uint32_t>(answer.Word());
      float v = 0;
      std::memcpy(&v, &bits, sizeof v);
      if (v != *field) {
        *field = v;
        layoutValid_ = 0;
      }
    }
    answer.Answered();
  };
  alignInt("AlignWidth", kPropertyTypeAlignWidth, &alignWidth);
  alignInt("AlignHeight", kPropertyTypeAlignHeight, &alignHeight);
  alignInt("AlLeftOffset", kPropertyTypeInt, &alLeftOffset);
  alignFloat("AlLeftPct", &alLeftPct);
  alignInt("AlRightOffset", kPropertyTypeInt, &alRightOffset);
  alignFloat("AlRightPct", &alRightPct);
  alignInt("AlTopOffset", kPropertyTypeInt, &alTopOffset);
  alignFloat("AlTopPct", &alTopPct);
  alignInt("AlBottomOffset", kPropertyTypeInt, &alBottomOffset);
  alignFloat("AlBottomPct", &alBottomPct);
  alignFloat("AlWidthPct", &alWidthPct);
  alignFloat("AlHeightPct", &alHeightPct);
  answer.Text("Hint", "", &hint_);
  answer.Enum("PlatformsShow", "Which platforms the control can be visible on", kPropertyTypePlatforms,
              &platformsShow_);
}

// --- Layout ------------------------------------------------------------------------------

void TintControl::LayoutWith(float aspect, int32_t splitMode) {
  // Without a parent there is nothing to align to and the stored rectangle stays. Otherwise the
  // rectangle is computed in locals and compared at the end, so an unchanged result asks for no
  // redraw.
  if (!parent_) return;
  const char* name = name_.CStr();
  int32_t pane = 0;
  // Any name starting with P2, P3 or P4 picks pane 1, 2 or 3; all others, P1 included, use pane 0.
  // The second character is read only after a 'P', so an empty name is not read past its end.
  if (name[0] == 'P' && name[1] >= '2' && name[1] <= '4') pane = name[1] - '1';
  const int32_t W = parent_->GetWidth(), H = parent_->GetHeight();
  double fw = 1.0, fh = 1.0;
  int32_t dx = 0, dy = 0;
  // Mode 1 splits the parent into left and right halves, mode 2 into upper and lower, mode 3 into
  // quarters. With a 1280 by 720 parent in mode 3, P4 gets a 640 by 360 pane at offset 640, 360.
  switch (splitMode) {
    case 1:
      fw = 0.5;
      if (pane == 1) dx = W / 2;
      break;
    case 2:
      fh = 0.5;
      if (pane == 1) dy = H / 2;
      break;
    case 3:
      fw = fh = 0.5;
      if (pane == 1 || pane == 3) dx = W / 2;
      if (pane == 2 || pane == 3) dy = H / 2;
      break;
    default:
      break;
  }
  const int32_t PW = Trunc(fw * W), PH = Trunc(fh * H);
  constexpr double p = 0.01;
  int32_t top = top_, height = height_, left = left_, width = width_;
  // A percentage above 0 overrides the stored size: 50 of 720 gives 360. Zero or less keeps the
  // current size.
  const auto sized = [](float pct, int32_t whole, int32_t current) {
    return pct > 0 ? Trunc(pct * whole * p) : current;
  };
  // 1 ties the control to the top, 2 to the bottom, 3 stretches between both and 4 centres it;
  // other values leave this axis alone. The order inside a case matters: the bottom case needs the
  // height first (720 - 10 - 100 = 610), the stretch case needs the top first.
  switch (alignHeight) {
    case 1:
      top = Trunc(PH * alTopPct * p + alTopOffset);
      height = sized(alHeightPct, PH, height);
      break;
    case 2:
      height = sized(alHeightPct, PH, height);
      top = Trunc(PH - alBottomOffset - height - PH * alBottomPct * p);
      break;
    case 3:
      top = Trunc(PH * alTopPct * p + alTopOffset);
      height = Trunc(PH - alBottomOffset - top - PH * alBottomPct * p);
      break;
    case 4:
      height = sized(alHeightPct, PH, height);
      top = PH / 2 - height / 2;
      break;
    default:
      break;
  }
  const bool byAspect = aspect > 0;
  // Uses the height just computed, which is why the vertical axis is settled before the horizontal
  // one. Aspect 1.5 at height 200 gives width 300 and overrides the width percentage, and in case
  // 3 the right margin as well.
  const int32_t aspectWidth = byAspect ? Trunc(static_cast<double>(aspect) * height) : 0;
  switch (alignWidth) {
    case 1:
      left = Trunc(PW * alLeftPct * p + alLeftOffset);
      width = byAspect ? aspectWidth : sized(alWidthPct, PW, width);
      break;
    case 2:
      width = byAspect ? aspectWidth : sized(alWidthPct, PW, width);
      left = Trunc(PW - alRightOffset - width - PW * alRightPct * p);
      break;
    case 3:
      left = Trunc(PW * alLeftPct * p + alLeftOffset);
      width = byAspect ? aspectWidth : Trunc(PW - alRightOffset - left - PW * alRightPct * p);
      break;
    case 4:
      width = byAspect ? aspectWidth : sized(alWidthPct, PW, width);
      left = PW / 2 - width / 2;
      break;
    default:
      break;
  }
  // The pane offset moves only an aligned axis: an unaligned one keeps its
  // stored place, which would otherwise move again at every layout.
  if (alignWidth >= 1 && alignWidth <= 4) left += dx;
  if (alignHeight >= 1 && alignHeight <= 4) top += dy;
  // For a see-through control the second argument is false, which lets the redraw request climb to
  // the parent showing behind it.
  if (left != left_ || top != top_ || width != width_ || height != height_) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Invalidate(false, !IsSeeThrough());
  }
}

// Children align to this control's width_ and height_, so its own rectangle is settled before the
// base carries on. Split mode 0 means the whole parent is used.
void TintControl::Relayout() {
  LayoutWith(0.0f, 0);
  TintComponent::Relayout();
}

// A hidden or unresolved control does not count as stale itself, yet its children are still
// examined. Below a child that is no control the search stops after that child's own flag.
bool TintControl::IsTreeLayoutValid() const {
  if (resourcesResolved_ && visible_ && !layoutValid_) return false;
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    TintComponent* child = children_.At(i);
    if (child->IsKindOf(TintControl::kClassId)) {
      if (!static_cast<TintControl*>(child)->IsTreeLayoutValid()) return false;
    } else if (child->AreResourcesResolved() && child->IsVisible() && !child->IsLayoutValid()) {
      return false;
    }
  }
  return true;
}

// --- Drawing passes ------------------------------------------------------------------------

void TintControl::RenderTree(const TintRenderContext& context) {
  // Kept because DrawSubtree and Render receive only integers; DrawSubtree copies it on to the
  // control children.
  context_ = context;
  // The listeners before and after drawing run even for a hidden or unresolved control. The state
  // is tested after the first group, so a change they make to it counts in this same pass.
  TintComponent* self = this;
  for (int32_t i = 0; i < beforeDrawListeners.count; ++i)
    beforeDrawListeners.pairs[i].callback(beforeDrawListeners.pairs[i].userData, &self);
  if (resourcesResolved_ && visible_) {
    // Remembering the last mode makes entering or leaving split screen trigger a layout even when
    // every layout flag is still valid. LayoutWith moves this control only, not its children.
    if (context.splitMode != lastSplitMode_ || !IsTreeLayoutValid()) {
      LayoutWith(0.0f, context.splitMode);
      lastSplitMode_ = context.splitMode;
    }
    DrawSubtree(0);
  }
  for (int32_t i = 0; i < afterDrawListeners.count; ++i)
    afterDrawListeners.pairs[i].callback(afterDrawListeners.pairs[i].userData, &self);
}

void TintControl::DrawSubtree(int32_t argument) {
  // Tested again here because nested controls are reached from their parent's DrawSubtree, without
  // passing through RenderTree.
  if (!resourcesResolved_ || !visible_) return;
  // Marks the children as needing a redraw, since this control is about to paint beneath them.
  // Passing opaque as true keeps the request from climbing back to this control.
  for (int32_t i = 0; i < children_.GetCount(); ++i) children_.At(i)->Invalidate(false, true);
  const int32_t left = GetScreenLeft(), top = GetScreenTop();
  // Render gets screen edges, not a size, and runs before the children so that they land on top.
  // Later children cover earlier ones, which matches input being offered to the last child first.
  Render(left, top, left + width_, top + height_, argument);
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    TintComponent* child = children_.At(i);
    if (child->IsKindOf(TintControl::kClassId)) static_cast<TintControl*>(child)->context_ = context_;
    child->DrawSubtree(argument);
  }
  valid_ = 1;
}

// --- Input ---------------------------------------------------------------------------------

bool TintControl::Contains(int32_t x, int32_t y) const {
  // The right and bottom edges are excluded: left 100 with width 50 covers 100 to 149. Neighbours
  // that touch share no point, and a control of zero size contains none.
  const int32_t left = GetScreenLeft(), top = GetScreenTop();
  return x >= left && x < left + width_ && y >= top && y < top + height_;
}

bool TintControl::Hit(int32_t x, int32_t y) const {
  // The state of the ancestors counts too: a control inside a hidden or disabled parent is not
  // hit, even if its own flags are set.
  return IsPickable() && IsVisibleInTree() && IsEnabledInTree() && Contains(x, y);
}

void TintControl::ClaimPointer(TintComponent** claim, int32_t handler, int32_t a, int32_t b, int32_t x,
                               int32_t y) {
  // Called after the children had their turn, so a set claim means one of them took the event. A
  // hit is claimed even when the handler slot is empty, which keeps the event from passing to
  // whatever lies beneath. A negative slot claims without calling anything; a slot must stay below
  // kComponentHandlerCount.
  if (*claim || !Hit(x, y)) return;
  *claim = this;
  if (handler >= 0 && handlers[handler]) handlers[handler](this, a, b, x, y);
}

void TintControl::OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) {
  TintComponent::OnPointerMove(claim, extra, x, y);
  ClaimPointer(claim, 0, extra, 0, x, y);
}

void TintControl::OnPointerUp(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  TintComponent::OnPointerUp(claim, button, extra, x, y);
  ClaimPointer(claim, 1, button, extra, x, y);
}

// Unlike the other pointer events, a press has no handler slot: it goes to the press listeners,
// which are told neither the button nor the position.
void TintControl::OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  TintComponent::OnPointerDown(claim, button, extra, x, y);
  if (*claim || !Hit(x, y)) return;
  *claim = this;
  pressListeners.CallAll(nullptr);
}

void TintControl::OnPointerEvent(TintComponent** claim, int32_t a, int32_t b, int32_t x, int32_t y) {
  TintComponent::OnPointerEvent(claim, a, b, x, y);
  ClaimPointer(claim, 2, a, b, x, y);
}

void TintControl::OnMouseItemA(TintComponent** claim, int32_t extra, int32_t x, int32_t y) {
  TintComponent::OnMouseItemA(claim, extra, x, y);
  ClaimPointer(claim, 3, extra, 0, x, y);
}

void TintControl::OnMouseItemB(TintComponent** claim, int32_t extra, int32_t x, int32_t y) {
  TintComponent::OnMouseItemB(claim, extra, x, y);
  ClaimPointer(claim, 4, extra, 0, x, y);
}

// parent_ must not be null; both callers test it first. The parent is asked to move the focus
// because it knows the order of the siblings.
void TintControl::Navigate(TintComponent** claim, bool forward) {
  *claim = this;
  if (forward) parent_->FocusNext(true);
  else parent_->FocusPrevious(true);
}

void TintControl::OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) {
  TintComponent::OnKeyDown(claim, key, modifiers);
  // Only the focused control navigates, and only if no child took the key.
  if (*claim || !parent_ || !focused_ || !IsVisibleInTree() || !IsEnabledInTree()) return;
  const int32_t direction = parent_->GetNavigationDirection();
  // 1 means the siblings run left to right and 2 top to bottom. With any other value even Tab is
  // left unclaimed.
  if (direction != 1 && direction != 2) return;
  const int32_t k = key ? *key : 0;
  // Tab is claimed under any modifiers, but only 0 (next) and 1 (previous) move the focus.
  if (k == 0x09) {
    *claim = this;
    if (modifiers == 0) parent_->FocusNext(true);
    else if (modifiers == 1) parent_->FocusPrevious(true);
    return;
  }
  // Left and right arrows apply to a horizontal parent, up and down to a vertical one. An arrow
  // across the direction stays unclaimed, so another component can use it.
  const int32_t back = direction == 1 ? 0x25 : 0x26, ahead = direction == 1 ? 0x27 : 0x28;
  if (k == back) Navigate(claim, false);
  else if (k == ahead) Navigate(claim, true);
}

void TintControl::OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent* event) {
  TintComponent::OnPadDirection(claim, dx, dy, event);
  if (*claim || !parent_ || !focused_ || !IsVisibleInTree() || !IsEnabledInTree()) return;
  const int32_t direction = parent_->GetNavigationDirection();
  // A diagonal gives 0 and is left unclaimed: with direction 1, (1, 0) moves to the next sibling
  // while (1, 1) does nothing.
  const int32_t along = direction == 1 && dy == 0 ? dx : (direction == 2 && dx == 0 ? dy : 0);
  if (along == -1) Navigate(claim, false);
  else if (along == 1) Navigate(claim, true);
}

// --- Focus and alpha -------------------------------------------------------------------------

void TintControl::SetFocused(bool focused) {
  // Returning on no change keeps the sound and the listeners to one call for each gain of focus.
  // Losing focus only redraws.
  if ((focused_ != 0) == focused) return;
  focused_ = focused ? 1 : 0;
  Redraw();
  if (!focused) return;
  if (TEObject* sound = GetFocusSound(); sound && manager_) manager_->PlayInterfaceSound(sound);
  focusListeners.CallAll(this);
}

// The value is stored unclamped; the drawing code clamps the resulting alpha byte. Each control
// child repeats this for its own children.
void TintControl::SetAlpha(float alpha) {
  alpha_ = alpha;
  for (int32_t i = 0; i < children_.GetCount(); ++i) children_.At(i)->SetAlpha(alpha);
}

namespace {
// A control's SetAlpha passes the alpha down its chain of control children
// and stops at a component that is no control: below such a component the
// walk calls SetAlpha again (`reached`: a control parent already passed it).
void SetSubtreeAlpha(TintComponent* component, float alpha, bool reached) {
  // With control A holding plain component B holding control C, the call on A ends at B. The walk
  // then arrives at C with `reached` false, since B is no control, and sets C directly. A control
  // directly under A is skipped as already done.
  const bool control = component->IsKindOf(TintControl::kClassId);
  if (control && !reached) component->SetAlpha(alpha);
  for (int32_t i = 0; i < component->GetChildCount(); ++i)
    if (TintComponent* child = component->GetChild(i)) SetSubtreeAlpha(child, alpha, control);
}
}  // namespace

void TintControl::SetOpacity(float opacity) { SetSubtreeAlpha(this, opacity, false); }

void TintControl::SetTopOffset(int32_t offset) {
  // Takes effect at the next layout, and only with alignHeight 1 or 3, the cases that read the top
  // offset.
  alTopOffset = offset;
  layoutValid_ = 0;
}

namespace {
// The manager must not be null. This only queues the effect: neither the alpha nor the offset of
// the target is written here.
void QueueEffect(TintManager* manager, TintControl* target, int32_t kind, float start, float end,
                 int64_t duration, int64_t delay) {
  TERef made;
  TintEffect::Create(made);
  auto* effect = made.As<TintEffect>();
  effect->kind = kind;
  effect->start = start;
  effect->end = end;
  effect->duration = duration;
  effect->delay = delay;
  effect->target = target;
  manager->GetEffects().Add(effect);
}
}  // namespace

void TintControl::FadeIn(float start, int64_t duration) {
  // The opposite fade is dropped first, otherwise both effects would drive the same alpha.
  if (manager_) manager_->RemoveEffects(this, TintEffect::kFadeOut);
  if (duration == 0 || !manager_) {
    if (manager_) manager_->RemoveEffects(this, TintEffect::kFadeIn);
    SetAlpha(1.0f);
  } else {
    // A negative start means "from the current alpha", with the time cut to the part still to go:
    // at alpha 0.25 a duration of 400 becomes 300. The speed thus stays the same when a
    // half-finished fade is turned round.
    if (start < 0) {
      start = alpha_;
      duration = static_cast<int64_t>(static_cast<double>(duration) * (1.0 - alpha_));
    }
    manager_->RemoveEffects(this, TintEffect::kFadeIn);
    QueueEffect(manager_, this, TintEffect::kFadeIn, start, 1.0f, duration, 0);
  }
  // Done on both paths and last, once the alpha is set or the effect is queued.
  SetVisible(true);
}

void TintControl::FadeOut(float end, float start, int64_t duration, int64_t delay) {
  if (manager_) manager_->RemoveEffects(this, TintEffect::kFadeIn);
  // A zero duration with a delay still goes through the queue, since the change must wait.
  if ((duration == 0 && delay == 0) || !manager_) {
    if (manager_) manager_->RemoveEffects(this, TintEffect::kFadeOut);
    SetAlpha(end);
    // Only a fade to exactly 0 hides the control; one that ends at a partial alpha leaves it
    // visible and able to take input.
    if (end == 0.0f) SetVisible(false);
    return;
  }
  // As in FadeIn, but the time is scaled by the alpha left to lose: at 0.25 a duration of 400
  // becomes 100. The end value plays no part in this.
  if (start < 0) {
    start = alpha_;
    duration = static_cast<int64_t>(static_cast<double>(duration) * alpha_);
  }
  manager_->RemoveEffects(this, TintEffect::kFadeOut);
  // A fade-out effect runs from its end value back to its start value.
  QueueEffect(manager_, this, TintEffect::kFadeOut, end, start, duration, delay);
}

void TintControl::SlideTopOffset(int32_t from, int32_t to, int64_t duration) {
  // Without a manager the offset jumps to its final value and `from` is ignored. Unlike the fades,
  // a slide does not remove an earlier one queued for this control.
  if (!manager_) {
    SetTopOffset(to);
    return;
  }
  QueueEffect(manager_, this, TintEffect::kSlide, static_cast<float>(from), static_cast<float>(to), duration, 0);
}

bool TintControl::IsFadingOut() const {
  // Without a manager fades finish at once, so none can be running. Otherwise a fade-out counts
  // from the moment it is queued, its delay included.
  if (!manager_) return false;
  TintEffectList& effects = manager_->GetEffects();
  for (int32_t i = 0; i < effects.GetCount(); ++i)
    if (TintEffect* effect = effects.At(i); effect && effect->target == this && effect->kind == TintEffect::kFadeOut)
      return true;
  return false;
}

// --- Images -------------------------------------------------------------------------------------

TEResourceManager* TintControl::GetNames() const {
  // The source is held as a plain object, so its kind is checked; callers must accept null.
  return resourceSource_ && resourceSource_->IsKindOf(TEResourceManager::kClassId)
             ? static_cast<TEResourceManager*>(resourceSource_)
             : nullptr;
}

bool TintControl::LoadImageRun(TintILLink* link, int32_t n) { return ResolveImageRun(link, n, GetNames(), &images_); }

TREImage* TintControl::GetImage(int32_t index) const {
  // An index out of range, an empty slot and an object that is no image all give null, which the
  // drawing methods take as "draw nothing".
  TEObject* item = index >= 0 && index < images_.GetCount() ? images_.GetItem(index) : nullptr;
  return item && item->IsKindOf(TREImage::kClassId) ? static_cast<TREImage*>(item) : nullptr;
}

// --- Drawing --------------------------------------------------------------------------------------

void TintControl::DrawImage(uint32_t colour, TREImage* image, int32_t x, int32_t y, int32_t clipLeft,
                            int32_t clipTop, int32_t clipRight, int32_t clipBottom, float scaleX, float scaleY) {
  if (!resourceManager_ || !image) return;
  // Scales the colour's own alpha by the control's: 0x80 at alpha_ 0.5 gives 64.
  const int32_t a = std::clamp(Trunc(static_cast<double>(colour >> 24) * alpha_), 0, 255);
  float sx = 1.0f, sy = 1.0f;
  // A 1920-wide screen on a 1280-wide canvas gives 1.5. The test for positive sizes avoids a
  // division by zero; the scale is then 1.
  if (manager_ && manager_->GetCanvasWidth() > 0 && manager_->GetCanvasHeight() > 0) {
    sx = static_cast<float>(manager_->GetScreenWidth()) / static_cast<float>(manager_->GetCanvasWidth());
    sy = static_cast<float>(manager_->GetScreenHeight()) / static_cast<float>(manager_->GetCanvasHeight());
  }
  resourceManager_->QueueImage(image->GetName().CStr(), x, y, (colour & 0xFFFFFFu) | (static_cast<uint32_t>(a) << 24),
                               sx, sy, clipLeft, clipTop, clipRight, clipBottom, scaleX, scaleY);
}

void TintControl::DrawImageAt(int32_t index, uint32_t colour, int32_t x, int32_t y, int32_t clipLeft,
                              int32_t clipTop, int32_t clipRight, int32_t clipBottom, float scaleX, float scaleY) {
  DrawImage(colour, GetImage(index), x, y, clipLeft, clipTop, clipRight, clipBottom, scaleX, scaleY);
}

void TintControl::DrawFrame(int32_t first, int32_t mode, const TintILTextureData* data) {
  const int32_t L = GetScreenLeft(), T = GetScreenTop(), R = L + width_, B = T + height_;
  switch (mode) {
    case 1:
      DrawNinePart(first, L, T, R, B);
      break;
    case 2:
      FillTexture(first, L, T, R, B, data, true, 0xFFFFFFFFu, kNoClip, kNoClip);
      break;
    case 3:
      DrawNinePart(first, L, T, R, B);
      // The filling picture follows the eight border pictures, hence first + 8. It covers only the
      // content area, whose edges are relative to the control.
      FillTexture(first + 8, L + GetContentLeft(), T + GetContentTop(), L + GetContentRight(), T + GetContentBottom(),
                  data, true, 0xFFFFFFFFu, kNoClip, kNoClip);
      break;
    case 4:
      DrawLineH(first, L, R);
      break;
    default:
      break;
  }
}

void TintControl::DrawNinePart(int32_t i, int32_t L, int32_t T, int32_t R, int32_t B) {
  TREImage* parts[8];
  // The border is all or nothing: one missing picture of the eight and no part is drawn. The order
  // is top left, top, top right, left, right, bottom left, bottom, bottom right.
  for (int32_t k = 0; k < 8; ++k)
    if (!(parts[k] = GetImage(i + k))) return;
  TREImage *tl = parts[0], *top = parts[1], *tr = parts[2], *left = parts[3], *right = parts[4], *bl = parts[5],
           *bottom = parts[6], *br = parts[7];
  // Corners are clipped at the middle of the frame, so that in a small frame opposite corners do
  // not overlap.
  const int32_t mx = (L + R) / 2, my = (T + B) / 2;
  constexpr uint32_t white = 0xFFFFFFFFu;
  DrawImage(white, tl, L, T, kNoClip, kNoClip, mx, my, 1, 1);
  DrawImage(white, tr, L + width_ - tr->width, T, mx, kNoClip, R, my, 1, 1);
  DrawImage(white, bl, L, B - bl->height, kNoClip, my, mx, B, 1, 1);
  DrawImage(white, br, R - br->width, B - br->height, mx, my, R, B, 1, 1);
  if (top->width > 0 && bottom->width > 0) {
    // With a frame 100 wide, corners of 10 and a picture of 30 this is 80 / 30 = 2, so three
    // copies start at 10, 40 and 70 and the last is clipped at 90. The bottom row uses the same
    // count, so the two pictures must share one width.
    const int32_t last = (R - br->width - tl->width - L) / top->width;
    for (int32_t k = 0; k <= last; ++k) {
      DrawImage(white, top, L + tl->width + k * top->width, T, kNoClip, kNoClip, R - br->width, my, 1, 1);
      DrawImage(white, bottom, L + tl->width + k * bottom->width, B - br->height, kNoClip, my, R - br->width, B, 1, 1);
    }
  }
  if (left->height > 0 && right->height > 0) {
    // The same tiling downwards; the left picture's height sets the count for both sides.
    const int32_t last = (B - br->height - tl->height - T) / left->height;
    for (int32_t k = 0; k <= last; ++k) {
      DrawImage(white, left, L, T + tl->height + k * left->height, kNoClip, kNoClip, mx, B - br->height, 1, 1);
      DrawImage(white, right, R - br->width, T + tl->height + k * right->height, mx, kNoClip, R, B - br->height, 1, 1);
    }
  }
}

void TintControl::DrawLineH(int32_t i, int32_t L, int32_t R) {
  TREImage *first = GetImage(i), *middle = GetImage(i + 1), *last = GetImage(i + 2);
  if (!first || !middle || !last) return;
  const int32_t y = GetScreenTop();
  constexpr uint32_t white = 0xFFFFFFFFu;
  DrawImage(white, first, L, y, kNoClip, kNoClip, kNoClip, kNoClip, 1, 1);
  DrawImage(white, last, R - last->width, y, kNoClip, kNoClip, kNoClip, kNoClip, 1, 1);
  if (middle->width <= 0) return;
  // The count covers the full length, ends included, so it may exceed what is needed; the clip at
  // the start of the last picture hides the surplus.
  for (int32_t k = 0; k <= (R - L) / middle->width; ++k)
    DrawImage(white, middle, L + first->width + k * middle->width, y, kNoClip, kNoClip, R - last->width, kNoClip, 1,
              1);
}

void TintControl::DrawLineV(int32_t i, int32_t T, int32_t B) {
  TREImage *first = GetImage(i), *middle = GetImage(i + 1), *last = GetImage(i + 2);
  if (!first || !middle || !last) return;
  // DrawLineH turned by a quarter: x stays at the control's left edge and the middle picture
  // repeats downwards until the last one.
  const int32_t x = GetScreenLeft();
  constexpr uint32_t white = 0xFFFFFFFFu;
  DrawImage(white, first, x, T, kNoClip, kNoClip, kNoClip, kNoClip, 1, 1);
  DrawImage(white, last, x, B - last->height, kNoClip, kNoClip, kNoClip, kNoClip, 1, 1);
  if (middle->height <= 0) return;
  for (int32_t k = 0; k <= (B - T) / middle->height; ++k)
    DrawImage(white, middle, x, T + first->height + k * middle->height, kNoClip, kNoClip, kNoClip, B - last->height,
              1, 1);
}

void TintControl::FillTexture(int32_t index, int32_t L, int32_t T, int32_t R, int32_t B,
                              const TintILTextureData* data, bool absolute, uint32_t colour, int32_t clipLeft,
                              int32_t clipRight) {
  TREImage* image = GetImage(index);
  // The size test also protects the divisions below. A picture with a side of 1000 or more is not
  // used as a filling.
  if (R < L || B < T || !image || image->width >= 1000 || image->height >= 1000 || image->width <= 0 ||
      image->height <= 0)
    return;
  // Only the size of the given rectangle is kept and it moves to the control's corner: 10 to 110
  // on a control at 300 becomes 300 to 400.
  if (!absolute) {
    const int32_t x = GetScreenLeft(), y = GetScreenTop();
    R = x + (R - L);
    B = y + (B - T);
    L = x;
    T = y;
  }
  // R shrinks before the stretch factor is computed, so with type 1 the picture is squeezed into
  // the narrower width, not cut. Zero or less means no limit.
  if (clipRight > 0) R = std::min(R, clipRight);
  const int32_t type = data ? data->textureType : 0;
  if (type == 1) {
    DrawImage(colour, image, L, T, clipLeft, kNoClip, clipRight > 0 ? clipRight : kNoClip, kNoClip,
              static_cast<float>(R - L) / static_cast<float>(image->width),
              static_cast<float>(B - T) / static_cast<float>(image->height));
  } else if (type == 0) {
    // The comparison includes the partial tile at the end: 100 wide with a picture of 40 gives
    // columns at 0, 40 and 80, the last clipped at R. Types other than 0 and 1 draw nothing.
    for (int32_t row = 0; (B - T) / image->height >= row; ++row)
      for (int32_t column = 0; (R - L) / image->width >= column; ++column)
        DrawImage(colour, image, L + column * image->width, T + row * image->height, clipLeft, kNoClip, R, B, 1, 1);
  }
}

void TintControl::DrawImageOffscreen(int32_t index, const TintILTextureData* data, int32_t limitX, int32_t limitY,
                                     int32_t left, int32_t top, int32_t right, int32_t bottom) {
  TREImage* image = GetImage(index);
  if (!image || image->width <= 0 || image->height <= 0 || right <= left || bottom <= top) return;
  // The limits cut the picture but do not enter the stretch factor, unlike clipRight in
  // FillTexture. With type 1 from 0 to 200 and a limit of 50, the first quarter of the stretched
  // picture shows. Type 0 draws one copy at its own size, without tiling.
  limitX = std::min(limitX, right);
  limitY = std::min(limitY, bottom);
  const int32_t type = data ? data->textureType : 0;
  if (type == 0)
    DrawImage(0xFFFFFFFFu, image, left, top, kNoClip, kNoClip, limitX, limitY, 1, 1);
  else if (type == 1)
    DrawImage(0xFFFFFFFFu, image, left, top, kNoClip, kNoClip, limitX, limitY,
              static_cast<float>(right - left) / static_cast<float>(image->width),
              static_cast<float>(bottom - top) / static_cast<float>(image->height));
}

int32_t TintControl::DrawText(TREFont* font, int32_t x, int32_t y, const char16_t* text, uint32_t colour,
                              int32_t size, bool drawIcons, int32_t limit) {
  // The result is the pen position after the text, so with nothing to draw x comes back unchanged.
  if (!font || !text || !text[0] || size <= 0) return x;
  const int32_t length = WideLength(text);
  auto* names = resourceSource_ && resourceSource_->IsKindOf(TREResourceManager::kClassId)
                    ? static_cast<TREResourceManager*>(resourceSource_)
                    : nullptr;
  float sx = 1.0f, sy = 1.0f;
  int32_t screenHeight = 0;
  if (manager_ && manager_->GetCanvasWidth() > 0 && manager_->GetCanvasHeight() > 0) {
    sx = static_cast<float>(manager_->GetScreenWidth()) / static_cast<float>(manager_->GetCanvasWidth());
    sy = static_cast<float>(manager_->GetScreenHeight()) / static_cast<float>(manager_->GetCanvasHeight());
    screenHeight = manager_->GetScreenHeight();
  }
  const uint32_t glyphColour = WithAlpha(colour, alpha_);
  for (int32_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    // Line breaks are skipped without moving the pen: the text is drawn as one line.
    if (c == 0x0A || c == 0x0D) continue;
    // Tags look like <T=50> or <I=5>, five characters at least. One that is unclosed, empty or
    // unreadable falls through, and its '<' is drawn as an ordinary character.
    if (c == u'<' && length - i - 1 >= 4 && text[i + 2] == u'=') {
      const char16_t letter = text[i + 1];
      const bool icon = letter == u'I' || letter == u'L' || letter == u'i' || letter == u'l';
      // Upper case only, as the width measure takes it: text lays out as measured.
      const bool space = letter == u'T';
      int32_t close = i + 3;
      while (close < length && text[close] != u'>') ++close;
      int32_t value = 0;
      // Read as the width measure reads it (a number, or a text key whose
      // text is one), so that measured and drawn widths agree.
      const bool parsed = (icon || space) && close < length && close > i + 3 &&
                          ReadTagValue(reinterpret_cast<const uint16_t*>(text + i + 3), close - i - 3, &value);
      // An icon number outside the set is text, as the width measure has it.
      if (parsed && (space || (value >= 0 && value <= 29))) {
        if (space) {
          // Computed in 64 bits so that a huge value cannot wrap. The pen stops at the limit but
          // is not pulled back to it: x 100 plus 50 with limit 120 gives 120, while x 130 stays at
          // 130.
          const int64_t moved = static_cast<int64_t>(x) + value;
          x = static_cast<int32_t>(moved > limit ? std::max<int64_t>(x, limit) : std::max<int64_t>(moved, INT32_MIN));
        } else {
          // The alternate pictures sit 30 slots higher, so icon 5 becomes slot 35.
          const int32_t slot = value + (names && names->GetAlternateImageSet() ? 30 : 0);
          TEObject* object = font->GetIcon(slot);
          auto* image = object && object->IsKindOf(TREImage::kClassId) ? static_cast<TREImage*>(object) : nullptr;
          if (image && image->height > 0 && image->width > 0) {
            // Enlargement for icons that would be too small on the display, never below 1. At size
            // 20 a 720-line screen gives 33 / 20 = 1.65 and 1080 lines give 1.1. Under 720 lines g
            // adds more, about 2.49 in total at 576, the floor used for that term.
            double u = 1.0;
            if (image->scalesWithDisplay && screenHeight > 0) {
              const double H = screenHeight, Hc = std::max(H, 576.0);
              const double w = std::max(720.0 / Hc - 1.0, 0.0), s = 1.25 * w;
              const double g = s > 0 ? std::sqrt(1.6 * s) - 1.6 * s : s;
              u = std::max(33.0 * (g + 1.0) / (H / 720.0 * size), 1.0);
            }
            const int32_t drawn = Trunc(u * size * image->width / image->height);
            const int32_t tall = Trunc(size * u);
            // With drawIcons off the pen still advances, so the shadow pass stays in step with the
            // text. The upward shift by half the growth keeps an enlarged icon centred on the
            // line.
            if (drawIcons)
              DrawImage(0xFFFFFFFFu, image, x, y - Trunc(size * (u - 1.0) * 0.5), kNoClip, kNoClip, kNoClip, kNoClip,
                        static_cast<float>(drawn) / static_cast<float>(image->width),
                        static_cast<float>(tall) / static_cast<float>(image->height));
            // Leaves a gap of a tenth of the width plus 1: an icon 33 wide moves the pen by 37.
            x += drawn + drawn / 10 + 1;
          }
        }
        // The loop's own increment then steps past the '>'. An icon without a usable picture is
        // swallowed too, without taking any width.
        i = close;
        continue;
      }
    }
    // The measured width is thrown away; the call serves to bring the font to this size before the
    // glyph is fetched.
    if (font->GetPixelSize() != size) {
      const uint16_t probe[2] = {static_cast<uint16_t>(c), 0};
      MeasureText(font, probe, size);
    }
    void* handle = nullptr;
    const uint32_t glyph = GetGlyph(&handle, static_cast<uint16_t>(c), font);
    if (!handle) continue;
    auto face = static_cast<FT_Face>(handle);
    // FreeType gives the descender in font units, negative below the baseline. With -512 of 2048
    // at size 20 this is -320 >> 6 = -5, so the baseline lies 15 below y. A face without an EM
    // size uses 0.
    const int64_t descender =
        face->units_per_EM > 0 ? (static_cast<int64_t>(face->descender) * size * 64 / face->units_per_EM) >> 6 : 0;
    // Glyphs are placed by their top edge: the baseline minus the bearing, which FreeType keeps in
    // 64ths of a pixel, hence the shift by 6.
    const int32_t glyphY =
        y + size + static_cast<int32_t>(descender) - static_cast<int32_t>(face->glyph->metrics.horiBearingY >> 6);
    if (resourceManager_)
      resourceManager_->QueueGlyph(font->GetAtlas(), static_cast<int32_t>(glyph), size, x, glyphY, glyphColour, sx,
                                   sy);
    // Advances even when nothing could be queued, so the returned position does not depend on the
    // resource manager.
    x += static_cast<int32_t>(face->glyph->metrics.horiAdvance >> 6) + font->GetLetterSpacing();
  }
  return x;
}

void TintControl::DrawAlignedText(TREFont* font, const TintILFontData& data, const char16_t* text, uint32_t colour,
                                  uint32_t shadow, int32_t alignment, int32_t textWidth, int32_t left, int32_t right,
                                  int32_t top, int32_t yOffset) {
  if (!font) return;
  if (resourceManager_) resourceManager_->AddAtlas(font->GetAtlas());
  int32_t x = 0;
  // 0 is left, 1 centred and 2 right; any other value draws no text. Centring a width of 80
  // between 100 and 300 starts at 160, and a text wider than the space sticks out on both sides.
  switch (alignment) {
    case 0:
      x = left;
      break;
    case 1:
      x = left + (right - left - textWidth) / 2;
      break;
    case 2:
      x = right - textWidth;
      break;
    default:
      return;
  }
  const int32_t y = top + yOffset;
  // The shadow goes first so that the text lies over it, and without icons, which would otherwise
  // appear twice. Its limit moves by the same offset, so that <T=...> spaces stop at the matching
  // place.
  if (data.shadowOffsetX != 0 || data.shadowOffsetY != 0)
    DrawText(font, x + data.shadowOffsetX, y + data.shadowOffsetY, text, shadow, data.height, false,
             right + data.shadowOffsetX);
  DrawText(font, x, y, text, colour, data.height, true, right);
}
