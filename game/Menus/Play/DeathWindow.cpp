/*
 * Offers the choices after a death and passes the button presses to the owning state. One handler
 * serves the four buttons and tells them apart by comparing the sender with the pointers stored at
 * binding. Show binds again if the root is missing, then sets the load button from the client's
 * save slots.
 */
#include "game/Menus/Play/DeathWindow.h"

#include "game/Menus/FrontEnd/SaveWindows.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"

TDeathWindow::~TDeathWindow() {
  if (IsBound()) UnbindComponents();
}

int32_t TDeathWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  ClearComponents();
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("DeathPnl") : nullptr;
  if (!root) return -1;
  SetRootComponent(root);
  continue_ = SubscribeButton(nullptr, "ContinueBtn", &OnButton);
  load_ = SubscribeButton(nullptr, "LoadBtn", &OnButton);
  quit_ = SubscribeButton(nullptr, "QuitBtn", &OnButton);
  restart_ = SubscribeButton(nullptr, "RestartBtn", &OnButton);
  if (!continue_ || !load_ || !quit_ || !restart_) return -1;
  SetComponentEnabledVisible(continue_, false);
  return 0;
}

void TDeathWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  ClearComponents();
}

void TDeathWindow::ClearComponents() { continue_ = load_ = quit_ = restart_ = nullptr; }

void TDeathWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
  int32_t saves = 0;
  // Only slots with an entry count; without a host the count stays 0 and loading is disabled.
  if (TSaveSlotHost* host = FindSaveSlotHost(client_))
    for (int32_t i = 0; i < TSaveWindow::kSlotCount; ++i)
      if (host->SlotEntry(i)) ++saves;
  const bool canLoad = saves >= 2;
  if (load_ && load_->IsEnabled() != canLoad) load_->SetEnabled(canLoad);
}

void TDeathWindow::OnButton(void* self, void* event) {
  auto* window = static_cast<TDeathWindow*>(self);
  // The event data begins with a pointer to the component that sent it.
  const auto* sender = event ? *static_cast<TintComponent* const*>(event) : nullptr;
  TDeathWindowOwner* owner = window->owner_;
  if (!sender || !owner) return;
  if (sender == window->continue_) {
    owner->Continue();
  } else if (sender == window->load_) {
    owner->LoadGame();
  } else if (sender == window->quit_) {
    // Quit is the one choice that hides the window here, before the owner asks its question; for
    // the others that is left to the owner.
    window->Hide();
    owner->ReallyQuit();
  } else if (sender == window->restart_) {
    owner->Restart();
  }
}
