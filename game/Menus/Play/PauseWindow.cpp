/*
 * Finds two alternative panels under one root, the ordinary pause panel and the tower's, and turns
 * their button presses into calls on the owner. Both panels use the same button names, so lookups
 * are confined to one panel and presses are told apart by component pointer. Show binds again when
 * the components are gone; ShowTowerPanel and SetTexts then choose the panel and its wording.
 */
#include "game/Menus/Play/PauseWindow.h"

#include <cstring>

#include "base/System/ETypes.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"

namespace pausewindow {
// The component's name, compared exactly in PauseChildNamed; it is not the text shown.
constexpr const char* kBannerName = "Game Paused";

// Sets the visibility only when it changes and accepts a missing component.
void PauseShown(TintComponent* component, bool shown) {
  if (component && component->IsVisible() != shown) component->SetVisible(shown);
}

// The banner directly under the panel (the root's own is not the pause
// panel's).
TintComponent* PauseChildNamed(TintComponent* parent, const char* name) {
  // Lets the banner lookup run even when the pause panel was not found.
  if (!parent) return nullptr;
  for (int32_t i = 0; i < parent->GetChildCount(); ++i)
    if (TintComponent* child = parent->GetChild(i); child && std::strcmp(child->GetName().CStr(), name) == 0)
      return child;
  return nullptr;
}
}  // namespace pausewindow
using namespace pausewindow;

TPauseWindow::~TPauseWindow() = default;

int32_t TPauseWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  ClearComponents();
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("PauseBasePnl") : nullptr;
  if (!root) return E_FAIL;
  SetRootComponent(root);
  pausePanel_ = root->FindDescendant("PausePnl") ? FindComponent("PausePnl") : nullptr;
  towerPanel_ = root->FindDescendant("PauseTowerPnl") ? FindComponent("PauseTowerPnl") : nullptr;
  // A missing panel or button gives null and no subscription, leaving it to the check at the end
  // to decide which ones are required.
  auto button = [&](TintComponent* panel, const char* name) -> TintButton* {
    return panel && panel->FindDescendant(name) ? SubscribeButton(panel, name, &OnButton) : nullptr;
  };
  resume_ = button(pausePanel_, "ResumeBtn");
  returnToTower_ = button(pausePanel_, "ReturnToTowerBtn");
  options_ = button(pausePanel_, "OptionsBtn");
  quit_ = button(pausePanel_, "QuitBtn");
  banner_ = PauseChildNamed(pausePanel_, kBannerName);
  towerResume_ = button(towerPanel_, "ResumeBtn");
  towerOptions_ = button(towerPanel_, "OptionsBtn");
  towerQuit_ = button(towerPanel_, "QuitBtn");
  header_ = towerPanel_ && towerPanel_->FindDescendant("HeaderLbl") ? FindComponentAs<TintLabel>("HeaderLbl", towerPanel_)
                                                                    : nullptr;
  // Only a direct child of the root counts, so a "BackBtn" deeper in a panel is not taken.
  back_ = PauseChildNamed(root, "BackBtn") ? SubscribeButton(root, "BackBtn", &OnBack) : nullptr;
  acceptLabel_ = root->FindDescendant("AcceptLbl") ? FindComponentAs<TintLabel>("AcceptLbl") : nullptr;
  logo_ = root->FindDescendant("VorthaneLogo") ? FindComponentAs<TintImage>("VorthaneLogo") : nullptr;
  rootBanner_ = PauseChildNamed(root, kBannerName);
  // The required parts are three buttons of the pause panel and the tower panel's header, so both
  // panels must exist. The rest may stay null. A failure unbinds again, so no half-bound window is
  // left.
  if (!resume_ || !options_ || !quit_ || !header_) {
    UnbindComponents();
    return E_FAIL;
  }
  return 0;
}

void TPauseWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  ClearComponents();
}

void TPauseWindow::ClearComponents() {
  pausePanel_ = towerPanel_ = banner_ = rootBanner_ = nullptr;
  resume_ = returnToTower_ = options_ = quit_ = towerResume_ = towerOptions_ = towerQuit_ = back_ = nullptr;
  header_ = acceptLabel_ = nullptr;
  logo_ = nullptr;
}

// The tower panel has no button for returning to the tower; that name, an unknown one or null
// gives null.
TintButton* TPauseWindow::GetButton(bool tower, const char* name) const {
  const std::string which = name ? name : "";
  if (which == "ResumeBtn") return tower ? towerResume_ : resume_;
  if (which == "OptionsBtn") return tower ? towerOptions_ : options_;
  if (which == "QuitBtn") return tower ? towerQuit_ : quit_;
  if (which == "ReturnToTowerBtn") return tower ? nullptr : returnToTower_;
  return nullptr;
}

void TPauseWindow::Show() {
  // header_ is null after ClearComponents and set after a successful bind, so it tells whether the
  // components are still held.
  if (!IsBound() || !header_) BindAgainIfRootMissing();
  TWindow::Show();
  // Hidden only while an owner reports exclusive mouse use; without an owner the label shows.
  PauseShown(acceptLabel_, !(owner_ && owner_->IsMouseExclusive()));
  if (logo_) {
    logo_->texture.SetTargetByName("[INTERFACE]OBJ\\5");
    logo_->LoadImages();
  }
}

void TPauseWindow::ShowTowerPanel(bool tower) {
  PauseShown(pausePanel_, !tower);
  PauseShown(towerPanel_, tower);
}

// hideBanners counts only with optionsOnly. The other branch sets the same texts and banners back,
// so the window can switch between both uses. The pause panel's own resume button keeps its text.
void TPauseWindow::SetTexts(bool optionsOnly, bool hideBanners) {
  if (optionsOnly) {
    if (header_) header_->SetTextKey("SYSTEM_RPK@PAUSEMENU@OPTIONS_TITLE");
    if (towerResume_) towerResume_->SetTextKey("SYSTEM_RPK@PAUSEMENU@BACK_TO_GAME");
    PauseShown(banner_, !hideBanners);
    PauseShown(rootBanner_, !hideBanners);
  } else {
    if (header_) header_->SetTextKey("SYSTEM_RPK@PAUSEMENU@PAUSE_TITLE");
    if (towerResume_) towerResume_->SetTextKey("SYSTEM_RPK@PAUSEMENU@RESUME");
    PauseShown(banner_, true);
    PauseShown(rootBanner_, true);
  }
}

void TPauseWindow::Press(TintComponent* button) {
  // The null test matters for the comparisons below: an optional button that was not found is null
  // too, and a null press would match back_ and resume the game.
  if (!owner_ || !button) return;
  if (button == resume_ || button == towerResume_ || button == back_) owner_->Resume();
  else if (button == returnToTower_) owner_->ConfirmReturnToTower();
  else if (button == options_ || button == towerOptions_) owner_->OpenOptions();
  else if (button == quit_ || button == towerQuit_) owner_->Quit();
}

void TPauseWindow::OnButton(void* window, void* event) {
  // The event's data begins with the pointer to the pressed component; without an event Press gets
  // null and does nothing.
  static_cast<TPauseWindow*>(window)->Press(event ? *static_cast<TintComponent**>(event) : nullptr);
}

// Subscribed to the back button alone, so it needs no look at the event.
void TPauseWindow::OnBack(void* window, void*) {
  auto* self = static_cast<TPauseWindow*>(window);
  if (self->owner_) self->owner_->Resume();
}
