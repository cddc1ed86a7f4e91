/*
 * Binds two front-end windows to panels found by name and fills the credits memo from the
 * dictionaries. The credits window looks up its memo under the root, but its backdrop among the
 * manager's children, so it holds a counted reference to the backdrop and shows and hides it
 * itself. Each Show binds again if the root is missing and then rebuilds the whole text. The legal
 * window keeps one press listener on its root and moves it when the root changes.
 */
#include "game/Menus/FrontEnd/CreditsWindows.h"

#include <string>

#include "base/Text/EDictionary.h"
#include "base/Text/ELocalizedString.h"
#include "game/Menus/Core/WindowManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Memo.h"

// ---------------------------------------------------------------------------
// TCreditsWindow

TCreditsWindow::~TCreditsWindow() {
  // The base's destructor would only run the base's unbinding.
  if (IsBound()) UnbindComponents();
  // Unbinding has already released the backdrop and set it to null, so this only acts for a window
  // that holds one while not bound.
  if (background_) {
    background_->Release();
    background_ = nullptr;
  }
}

int32_t TCreditsWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("CreditsWin") : nullptr;
  if (!root) return E_FAIL;
  SetRootComponent(root);
  memo_ = FindComponentAs<TintMemo>("CreditsMemo");
  TintComponent* background = interfaceManager->FindChild("CreditsBGWin");
  // Binding again to the same backdrop keeps the single reference. For a new one the reference is
  // taken before the old one is released.
  if (background != background_) {
    if (background) background->AddRef();
    if (background_) background_->Release();
    background_ = background;
  }
  return 0;
}

void TCreditsWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  memo_ = nullptr;
  if (background_) {
    background_->Release();
    background_ = nullptr;
  }
}

void TCreditsWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
  if (background_) background_->SetVisible(true);
  if (!memo_) return;
  // The text is rebuilt at each show; without emptying the memo first, a second show would append
  // the credits again.
  memo_->ClearItems();
  memo_->SetTopRow(0);
  memo_->ResetInput();
  AddCreditLines(memo_, dictionaries_);
}

void TCreditsWindow::Hide() {
  TWindow::Hide();
  if (background_) background_->SetVisible(false);
}

bool TCreditsWindow::IsRollDone() const { return !memo_ || !memo_->IsRolling() || memo_->HasRolledThrough(); }

int32_t TCreditsWindow::AddCreditLines(TintMemo* memo, TEDictionaryManager* dictionaries) {
  if (!memo) return 0;
  int32_t added = 0;
  int32_t missing = 0;
  // A found key resets the run of missing ones. With keys 0, 1 and 3 present, key 2 adds an empty
  // line, 4 and 5 add two more, and 6 ends the loop: six lines added.
  for (int32_t n = 0; missing < kMissingKeysToEnd; ++n) {
    const std::string key = kKeyPrefix + std::to_string(n);
    TELocalizedString line = TELocalizedString::FromKey(key.c_str());
    // The manager has to be set before Translate, which does the lookup that IsFound reports on.
    if (dictionaries) line.SetManager(dictionaries);
    line.Translate();
    if (line.IsFound()) {
      missing = 0;
      memo->AddItem(line);
      ++added;
    } else if (++missing < kMissingKeysToEnd) {
      memo->AddItem(TELocalizedString::FromWideText(u""));
      ++added;
    }
  }
  return added;
}

// ---------------------------------------------------------------------------
// TLegalWindow

TLegalWindow::~TLegalWindow() {
  if (IsBound()) UnbindComponents();
}

int32_t TLegalWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("LegalScreen") : nullptr;
  if (!root) return -1;
  // A new root: the listener leaves the old one while the window still
  // holds it.
  if (listened_ && listened_ != root) {
    listened_->pressListeners.Remove(this, &OnPress);
    listened_ = nullptr;
  }
  SetRootComponent(root);
  // Binding again to the same root must not add a second pair, because unbinding removes the
  // listener just once.
  if (!listened_) {
    root->pressListeners.Add(this, &OnPress);
    listened_ = root;
  }
  return 0;
}

void TLegalWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  // The root is still held by the window, so the tree and its list are there.
  if (listened_ && listened_ == GetRootComponent()) listened_->pressListeners.Remove(this, &OnPress);
  listened_ = nullptr;
}

void TLegalWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
}

void TLegalWindow::OnPress(void* /*window*/, void* /*event*/) {}
