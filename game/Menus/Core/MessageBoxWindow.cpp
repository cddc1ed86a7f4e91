/*
 * Binds the message box to its panels, sets them up for each question and turns button clicks into
 * a stored answer. A click reaches a static handler, which gets the window back from the user data
 * and calls Answer; the owner later reads the answer and takes the callback. The panels may be
 * missing at any of these steps, so the component pointers are checked before use.
 */
#include "game/Menus/Core/MessageBoxWindow.h"

#include "game/Menus/Core/WindowManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Memo.h"

namespace {

constexpr const char* kRootName = "MessageBoxPnl";
constexpr const char* kOkPanelName = "OKPnl";
constexpr const char* kYesNoPanelName = "YesNoPnl";
constexpr const char* kYesNoCancelPanelName = "YesNoCancelPnl";

}  // namespace

// Unbinding has to start here: once the base destructor runs, the virtual call resolves to
// TWindow's version and no longer to this class's.
TMessageBoxWindow::~TMessageBoxWindow() {
  // The subscriptions name this window: they go before it does.
  if (IsBound()) UnbindComponents();
}

int32_t TMessageBoxWindow::BindComponents(TintManager* interfaceManager) {
  // The base sets the bound flag even when the panel is not found below. Open relies on that
  // state, bound but without a root, to try again.
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild(kRootName) : nullptr;
  if (!root) return 0;
  SetRootComponent(root);
  messageLabel_ = FindComponentAs<TintLabel>("MessageLbl");
  messageMemo_ = FindComponentAs<TintMemo>("MessageMemo");
  cheer_ = root->FindChild("LBrownCheer");
  okPanel_ = root->FindChild(kOkPanelName);
  yesNoPanel_ = root->FindChild(kYesNoPanelName);
  yesNoCancelPanel_ = root->FindChild(kYesNoCancelPanelName);
  // Subscribed through the base's records, which unbinding withdraws.
  okButton_ = okPanel_ ? SubscribeButton(okPanel_, "OKBtn", &OnYes) : nullptr;
  // The names YesBtn and NoBtn occur in two panels, so each search starts from its own panel and
  // not from the root.
  if (yesNoPanel_) {
    SubscribeButton(yesNoPanel_, "YesBtn", &OnYes);
    SubscribeButton(yesNoPanel_, "NoBtn", &OnNo);
  }
  if (yesNoCancelPanel_) {
    SubscribeButton(yesNoCancelPanel_, "YesBtn", &OnYes);
    SubscribeButton(yesNoCancelPanel_, "NoBtn", &OnNo);
    SubscribeButton(yesNoCancelPanel_, "CancelBtn", &OnCancel);
  }
  return 0;
}

void TMessageBoxWindow::UnbindComponents() {
  // The base withdraws the clicks from its own records and keeps holding the root; only the
  // pointers into the root's tree are dropped afterwards.
  TWindow::UnbindComponents();
  ClearComponents();
}

void TMessageBoxWindow::ClearComponents() {
  messageLabel_ = nullptr;
  messageMemo_ = nullptr;
  okPanel_ = yesNoPanel_ = yesNoCancelPanel_ = nullptr;
  okButton_ = nullptr;
  cheer_ = nullptr;
}

void TMessageBoxWindow::Open(int32_t buttonSet, const TELocalizedString& text, AnswerCallback callback,
                             void* userData, bool cancellable, bool cheer) {
  // The interface pack's trees can arrive after the manager bound its
  // windows: a box bound without its panel looks for it again (it made no
  // subscription without it).
  TWindowManager* manager = GetManager();
  if (IsBound() && !GetRootComponent() && manager && manager->GetInterfaceManager())
    BindComponents(manager->GetInterfaceManager());
  answer_ = kNoAnswer;
  // All three panels are hidden first, so the panel of an earlier question cannot stay up beside
  // the new one. An unknown set then shows none.
  SetShown(okPanel_, false);
  SetShown(yesNoPanel_, false);
  SetShown(yesNoCancelPanel_, false);
  buttonSet_ = buttonSet;
  cancellable_ = cancellable;
  switch (buttonSet) {
    case kNoButton:
    case kOkButton:
      // Without a button the OK panel still frames the text; such a box is
      // closed only by its owner.
      SetShown(okPanel_, true);
      if (okButton_) SetComponentEnabledVisible(okButton_, buttonSet == kOkButton);
      break;
    case kYesNo: SetShown(yesNoPanel_, true); break;
    case kYesNoCancel: SetShown(yesNoCancelPanel_, true); break;
    default: break;
  }
  SetText(text);
  SetShown(cheer_, cheer);
  callback_ = callback;
  userData_ = userData;
}

void TMessageBoxWindow::SetText(const TELocalizedString& text) {
  text_ = text;
  if (messageLabel_) {
    // A text with a key is handed over as the key. One without, such as a countdown's plain text,
    // is written straight into the label's field, so the redraw has to be asked for here.
    if (!text.GetKey().IsEmpty()) {
      messageLabel_->SetTextKey(text.GetKey().CStr());
    } else {
      messageLabel_->text = text;
      messageLabel_->Invalidate(false, false);
    }
  }
  if (messageMemo_) {
    // Items add up in the memo, so the old line goes before the new one is added.
    messageMemo_->ClearItems();
    messageMemo_->AddItem(text);
  }
}

bool TMessageBoxWindow::TakeCallback(AnswerCallback* callback, void** userData) {
  *callback = callback_;
  *userData = userData_;
  // The members are cleared before the caller runs the callback, so a callback that opens the box
  // again can store its successor without losing it.
  callback_ = nullptr;
  userData_ = nullptr;
  return *callback != nullptr;
}

// The user data was stored as a TWindow pointer by SubscribeButton, so this cast needs TWindow to
// stay the first base.
void TMessageBoxWindow::OnYes(void* window, void*) { static_cast<TMessageBoxWindow*>(window)->Answer(kAnswerYes); }
void TMessageBoxWindow::OnNo(void* window, void*) { static_cast<TMessageBoxWindow*>(window)->Answer(kAnswerNo); }
void TMessageBoxWindow::OnCancel(void* window, void*) {
  static_cast<TMessageBoxWindow*>(window)->Answer(kAnswerCancel);
}
