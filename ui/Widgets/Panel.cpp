/*
 * Moves the focus among a panel's direct children and hands pad input to listeners. focusOrder_
 * holds the TabOrder of the focused child; Move searches from it, updates it and, when a move with
 * sound has changed it, arms repeatTime_. Update counts that time down and calls Move again in the
 * last direction, until a key release or a centred pad axis clears it. The pad handlers share one
 * pattern: the framed control's handler runs first, then the panel claims the event only if
 * Captures allows it.
 */
#include "ui/Widgets/Panel.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "ui/WidgetManager.h"

namespace {
constexpr uint32_t kPropertyTypeNavigation = 0x710021;
// A forward move does not step up to a TabOrder of this value or more; a backward move can still
// land there, for instance when it wraps from the lowest order.
constexpr int32_t kPanelNoForwardOrder = 1000000;

TintControl* PanelControlOf(TintComponent* component) {
  return component && component->IsKindOf(TintControl::kClassId) ? static_cast<TintControl*>(component) : nullptr;
}
}  // namespace

TintPanel::~TintPanel() {
  padEventCaptureListeners.Clear();
  padButtonUpListeners.Clear();
  padButtonDownListeners.Clear();
  padDirectionListeners.Clear();
}

void TintPanel::SerializeFields(TEStorageStream* stream) {
  TintFramedControl::SerializeFields(stream);
  stream->SerializeByte(captureGamepad, 60);
  stream->SerializeByte(lockAspect, 61);
  stream->SerializeInt(gamepadNavigation, 62);
  stream->SerializeByteDefault(needsMouse, 0, 63);
  stream->SerializeByteDefault(doubleBuffered, 0, 64);
}

void TintPanel::SetLockAspect(bool lock) {
  // Asking for the state already held keeps the stored aspect. Turning the lock on takes it from
  // the current size, 400 by 200 giving 2.0; with no height it stays 0 and LoadImages fills it in
  // later.
  if ((lockAspect != 0) == lock) return;
  lockAspect = lock ? 1 : 0;
  aspect_ = lock && height_ != 0 ? static_cast<float>(width_) / static_cast<float>(height_) : 0.0f;
}

void TintPanel::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintFramedControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("CaptureGamepad", "", &captureGamepad);
  answer.Enum("GamepadNavigation", "", kPropertyTypeNavigation, &gamepadNavigation);
  if (answer.Declare("LockAspect", "", kPropertyTypeBool)) {
    if (answer.IsGet()) answer.SetWord(lockAspect);
    else SetLockAspect(answer.Word() != 0);
    answer.Answered();
  }
  answer.Bool("Needs Mouse", "True if this panel needs a mouse on the pc.", &needsMouse);
  answer.Bool("Double buffered",
              "If true, the panel will get a double-buffered texture - use this for small panels that get updated "
              "often.",
              &doubleBuffered);
}

void TintPanel::Move(bool forward, bool withSound) {
  const int32_t old = focusOrder_;
  for (int32_t i = 0; i < children_.GetCount(); ++i)
    if (TintControl* child = PanelControlOf(children_.At(i))) child->SetFocused(false);
  // One pass finds three choices: the nearest order in the direction, the wrap-around target, and
  // the child already at the current order. With orders 1, 2 and 5, going forward from 5 finds no
  // candidate and falls back to 1; going backward from 1 wraps to 5. Comparisons are strict, so
  // among equal orders the first child in the list wins.
  TintControl *candidate = nullptr, *fallback = nullptr, *same = nullptr;
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    TintControl* child = PanelControlOf(children_.At(i));
    if (!child || !child->IsVisible() || !child->IsEnabled() || child->GetTabOrder() <= 0) continue;
    const int32_t order = child->GetTabOrder();
    if (order == old) {
      if (!same) same = child;
    } else if (forward) {
      if (order > old && order < kPanelNoForwardOrder && (!candidate || order < candidate->GetTabOrder())) candidate = child;
      if (order < old && (!fallback || order < fallback->GetTabOrder())) fallback = child;
    } else {
      if (order < old && (!candidate || order > candidate->GetTabOrder())) candidate = child;
      if (order > old && (!fallback || order > fallback->GetTabOrder())) fallback = child;
    }
  }
  TintControl* chosen = candidate ? candidate : (fallback ? fallback : same);
  if (chosen) {
    focusOrder_ = chosen->GetTabOrder();
    chosen->SetFocused(true);
  }
  lastForward_ = forward ? 1 : 0;
  // A move that lands on the same order makes no sound and does not arm the repeat, so a panel
  // with one usable child stops repeating by itself.
  if (withSound && focusOrder_ != old) {
    if (manager_) {
      manager_->PlayInterfaceSound(manager_->GetSound(1));
      repeatTime_ = manager_->GetRepeatDelay();
    }
  }
}

void TintPanel::FocusNext(bool withSound) { Move(true, withSound); }

void TintPanel::FocusPrevious(bool withSound) { Move(false, withSound); }

void TintPanel::FocusChild(TintComponent* component) {
  TintControl* target = PanelControlOf(component);
  if (!target) return;
  if (focusOrder_ == target->GetTabOrder()) {
    if (!target->IsFocused()) target->SetFocused(true);
    return;
  }
  bool direct = false;
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    TintControl* child = PanelControlOf(children_.At(i));
    if (!child) continue;
    if (child == target) direct = true;
    else child->SetFocused(false);
  }
  target->SetFocused(true);
  focusOrder_ = target->GetTabOrder();
  if (!direct) target->SetFocused(true);
}

TintControl* TintPanel::GetFocusedChild() const {
  for (int32_t i = 0; i < children_.GetCount(); ++i)
    if (TintControl* child = PanelControlOf(children_.At(i)); child && child->GetTabOrder() == focusOrder_) return child;
  return nullptr;
}

void TintPanel::OnShow() {
  repeatTime_ = 0;
  // Order 0 lies below every usable TabOrder, so the silent move starts from the lowest one.
  focusOrder_ = 0;
  FocusNext(false);
  TintFramedControl::OnShow();
}

void TintPanel::ResetInput() {
  for (int32_t i = 0; i < children_.GetCount(); ++i) children_.At(i)->ResetInput();
}

void TintPanel::Update(const int64_t* now, int64_t elapsed) {
  TintFramedControl::Update(now, elapsed);
  if (!resourcesResolved_ || !visible_ || repeatTime_ <= 0) return;
  repeatTime_ -= elapsed;
  if (repeatTime_ <= 0) Move(lastForward_ != 0, true);
}

void TintPanel::LayoutWith(float aspect, int32_t splitMode) {
  TintFramedControl::LayoutWith(lockAspect ? aspect_ : aspect, splitMode);
}

void TintPanel::RenderTree(const TintRenderContext& context) {
  if (context.withScene != withScene) return;
  TintFramedControl::RenderTree(context);
}

void TintPanel::LoadImages() {
  images_.SetCount(0);
  LoadFrameImages();
  resourcesResolved_ = 1;
  // A lock read from the stream sets only the flag, so its aspect is taken here, once there is a
  // height.
  if (lockAspect && aspect_ == 0.0f && height_ != 0) aspect_ = static_cast<float>(width_) / static_cast<float>(height_);
  TintComponent::LoadImages();
}

void TintPanel::OnKeyUp(TintComponent** claim, int32_t* key, int32_t modifiers) {
  TintFramedControl::OnKeyUp(claim, key, modifiers);
  if (repeatTime_ <= 0 || !key) return;
  // Key 0x09 ends the repeat in every mode, the other keys only in the mode whose axis they serve;
  // releasing an unrelated key lets it run on.
  const bool navigation = *key == 0x09 || (gamepadNavigation == 1 && (*key == 0x25 || *key == 0x27)) ||
                          (gamepadNavigation == 2 && (*key == 0x26 || *key == 0x28));
  if (navigation) repeatTime_ = 0;
}

bool TintPanel::Captures(TintComponent** claim) const { return !*claim && captureGamepad && IsVisibleInTree(); }

void TintPanel::OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent* event) {
  TintFramedControl::OnPadDirection(claim, dx, dy, event);
  // Done before the capture test, so a held move ends on a centred axis even when the pad is not
  // captured.
  if (repeatTime_ > 0 && ((gamepadNavigation == 1 && dx == 0) || (gamepadNavigation == 2 && dy == 0))) repeatTime_ = 0;
  if (!Captures(claim)) return;
  *claim = this;
  TintPadEvent local;
  // Listeners receive a record even when the caller passed none; the local one lives only for this
  // call.
  TintPadEvent* record = event ? event : &local;
  record->dx = dx;
  record->dy = dy;
  padDirectionListeners.CallAll(record);
}

void TintPanel::OnPadButtonUp(TintComponent** claim, int32_t code, TintPadEvent* event) {
  TintFramedControl::OnPadButtonUp(claim, code, event);
  if (!Captures(claim)) return;
  *claim = this;
  padButtonUpListeners.CallAll(event);
}

void TintPanel::OnPadButtonDown(TintComponent** claim, int32_t code, TintPadEvent* event) {
  TintFramedControl::OnPadButtonDown(claim, code, event);
  if (!Captures(claim)) return;
  *claim = this;
  padButtonDownListeners.CallAll(event);
}

void TintPanel::OnPadEvent(TintComponent** claim, TintPadEvent* event) {
  TintFramedControl::OnPadEvent(claim, event);
  if (!Captures(claim)) return;
  *claim = this;
  padEventCaptureListeners.CallAll(event);
}
