// The death window: shown by the death state when the player's character has
// died, it offers restart, load and quit; its continue button is never
// offered. Each button goes to the owning state.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "game/Menus/Core/Window.h"

class TKZClient;
class TintButton;
class TintManager;

// What the death window asks of its owning state.
class TDeathWindowOwner {
 public:
  virtual ~TDeathWindowOwner() = default;
  // Back to the game (a transition of kind 1 first).
  virtual void Continue() = 0;
  // The load window over the death window.
  virtual void LoadGame() = 0;
  // The game again from the last save.
  virtual void Restart() = 0;
  // The quit question ("ReallyQuit").
  virtual void ReallyQuit() = 0;
};

class TDeathWindow : public TWindow {
  TE_CLASS_INFO(TDeathWindow, TWindow, 0x500008)

 public:
  ~TDeathWindow() override;
  // Root "DeathPnl"; "ContinueBtn", "LoadBtn", "QuitBtn" and "RestartBtn"
  // subscribed with one handler; -1 unless all four exist. "ContinueBtn" is
  // then disabled and hidden.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // The base show; "LoadBtn" enabled exactly when the client's save index
  // lists two saves or more.
  void Show() override;

  void SetOwner(TDeathWindowOwner* owner) { owner_ = owner; }
  void SetClient(TKZClient* client) { client_ = client; }
  TintButton* GetContinueButton() const { return continue_; }
  TintButton* GetLoadButton() const { return load_; }
  TintButton* GetQuitButton() const { return quit_; }
  TintButton* GetRestartButton() const { return restart_; }

 private:
  static void OnButton(void* self, void* event);
  void ClearComponents();

  TDeathWindowOwner* owner_ = nullptr;  // not counted
  TKZClient* client_ = nullptr;         // not counted
  TintButton* continue_ = nullptr;      // components: not counted
  TintButton* load_ = nullptr;
  TintButton* quit_ = nullptr;
  TintButton* restart_ = nullptr;
};
