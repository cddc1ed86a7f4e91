/*
 * Shows a title, a tip and one model panel, and remembers what it was last given. SetContent and
 * SetTip both store the text and write it to the memo, so they also work before the panel exists.
 * When Show then finds no root, it binds again and replays the stored text, model and title flag.
 */
#include "game/Menus/FrontEnd/LoadingWindow.h"

#include <cstdio>
#include <string>

#include "game/Menus/FrontEnd/SaveWindows.h"
#include "game/Menus/Core/WindowManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Memo.h"

namespace {
constexpr const char* kLoadingRootName = "LoadingWin";
// The text a localised text shows, as UTF-8.
std::string ShownText(const TELocalizedString* text) {
  if (!text) return std::string();
  // Works on a copy, so the caller's const text stays untouched.
  TELocalizedString copy(*text);
  return copy.GetText().CStr();
}
}  // namespace

TLoadingWindow::~TLoadingWindow() {
  if (IsBound()) UnbindComponents();
}

int32_t TLoadingWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  // Cleared before the lookup, so a failed binding leaves null pointers and not components of an
  // earlier root.
  ClearComponents();
  TintComponent* root = interfaceManager ? interfaceManager->FindChild(kLoadingRootName) : nullptr;
  if (!root) return -1;
  SetRootComponent(root);
  title_ = FindComponentAs<TintLabel>("TitleLbl");
  if (TintComponent* tipPanel = FindComponent("TipPnl")) tip_ = FindComponentAs<TintMemo>("TipMemo", tipPanel);
  TintComponent* main = FindComponent("MainPnl");
  TintComponent* modelPanel = main ? FindComponent("ModelPnl", main) : nullptr;
  for (int32_t i = 0; modelPanel && i < kModelCount; ++i) {
    char name[24];
    // The names count from 1: index 0 is "Model1" and index 7 is "Model8".
    std::snprintf(name, sizeof name, "Model%d", i + 1);
    models_[i] = FindComponent(name, modelPanel);
  }
  return 0;
}

void TLoadingWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  ClearComponents();
}

void TLoadingWindow::ClearComponents() {
  title_ = nullptr;
  tip_ = nullptr;
  for (TintComponent*& model : models_) model = nullptr;
}

void TLoadingWindow::Show() {
  if (!GetRootComponent()) {
    BindAgainIfRootMissing();
    if (GetRootComponent()) {
      // Replays from the stored values; FillMemo is used instead of SetTip so that tipText is not
      // changed.
      FillMemo(hasText_ ? &lastText_ : nullptr);
      LayOut(lastModel_, locationCaption);
    }
  }
  TWindow::Show();
}

void TLoadingWindow::Hide() {
  TWindow::Hide();
  // Only the memo is emptied; the remembered text stays for a later binding.
  if (tip_) tip_->ClearItems();
}

void TLoadingWindow::SetTip(const TELocalizedString* text) {
  tipText = ShownText(text);
  Remember(text);
  FillMemo(text);
}

void TLoadingWindow::FillMemo(const TELocalizedString* text) {
  if (!tip_) return;
  tip_->ClearItems();
  tip_->SetTopRow(0);
  if (!text) return;
  tip_->AddItem(*text);
  tip_->Relayout();
  // Wrapped lines when the memo has its font; else its entries.
  const int32_t lines = tip_->GetRowCount() > 0 ? tip_->GetRowCount() : tip_->text.GetCount();
  // The border counts at top and bottom: 3 lines of 20 with a border of 4 give 3 * 20 + 2 * 4 =
  // 68.
  const int32_t height = lines * tip_->GetRowHeight() + 2 * tip_->textBorderHeight;
  if (tip_->GetHeight() != height) tip_->SetHeight(height);
}

void TLoadingWindow::Remember(const TELocalizedString* text) {
  hasText_ = text != nullptr;
  if (text) lastText_ = *text;
}

void TLoadingWindow::SetContent(const TELocalizedString* text, int32_t model, bool title) {
  FillMemo(text);
  Remember(text);
  firstText = ShownText(text);
  tipText.clear();
  textShown = text != nullptr && !firstText.empty();
  locationCaption = title;
  lastModel_ = model;
  LayOut(model, title);
}

void TLoadingWindow::LayOut(int32_t model, bool title) {
  if (title_ && title_->IsVisible() != title) title_->SetVisible(title);
  for (TintComponent* panel : models_)
    if (panel) panel->SetVisible(false);
  // All panels were hidden first, so at most one shows. Model 3 gives index 3, "Model4"; model 9
  // falls back to index 0, "Model1".
  if (TintComponent* shown = models_[ModelIndex(model)]) shown->SetVisible(true);
}
