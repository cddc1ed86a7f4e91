/*
 * Keeps the checked state in the inherited down_ flag, so CurrentLook paints a checked box as
 * pressed without further code. User input goes through ToggleChecked, which also notifies, while
 * the property uses the silent SetChecked.
 */
#include "ui/Widgets/CheckBox.h"

#include "base/Object/EProperty.h"
#include "ui/WidgetManager.h"

TintCheckBox::~TintCheckBox() { changeListeners.Clear(); }

void TintCheckBox::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintAbstractButton::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (!answer.Declare("Checked", "", kPropertyTypeBool)) return;
  if (answer.IsGet()) answer.SetWord(down_);
  else SetChecked(answer.Word() != 0);
  answer.Answered();
}

void TintCheckBox::SetChecked(bool checked) {
  down_ = checked ? 1 : 0;
  Redraw();
}

void TintCheckBox::ToggleChecked() {
  down_ = down_ ? 0 : 1;
  Redraw();
  if (manager_) manager_->PlayInterfaceSound(manager_->GetSound(0));
  TintComponent* record[1] = {this};
  // Listeners run after the flip, so IsChecked gives them the new state; the reference keeps the
  // box alive meanwhile.
  TERef hold(this);
  changeListeners.CallAll(record);
}

void TintCheckBox::OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  TintAbstractButton::OnPointerDown(claim, button, extra, x, y);
  if (*claim == this && button == 1) ToggleChecked();
}

void TintCheckBox::OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) {
  TintAbstractButton::OnPointerMove(claim, extra, x, y);
  // Only hover_ changes here. TintButton also rewrites down_ on a move, which would lose the check
  // mark.
  const uint8_t hover = *claim == this && IsEnabledInTree() ? 1 : 0;
  if (hover != hover_) Redraw();
  hover_ = hover;
}

void TintCheckBox::OnPadButtonDown(TintComponent** claim, int32_t code, TintPadEvent* event) {
  TintAbstractButton::OnPadButtonDown(claim, code, event);
  if (*claim || !IsVisibleInTree() || !IsEnabledInTree() || !focused_ || code != 256) return;
  *claim = this;
  ToggleChecked();
}
