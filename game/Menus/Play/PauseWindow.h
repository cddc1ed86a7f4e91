// The in-game pause menu: resume, options, quit, and a return-to-tower choice
// on a second panel. It only forwards the player's choices to the pause state
// that owns it (through TPauseWindowOwner). Main thread only.
#pragma once
#include <cstdint>

#include "game/Menus/Core/Window.h"

class TintButton;
class TintComponent;
class TintImage;
class TintLabel;
class TintManager;

class TPauseWindowOwner {
 public:
  virtual ~TPauseWindowOwner() = default;
  // Offers the back input to the options first, then resumes play.
  virtual void Resume() = 0;
  // Hides the window and asks whether to return to the tower.
  virtual void ConfirmReturnToTower() = 0;
  // Opens the options and hides the window.
  virtual void OpenOptions() = 0;
  // To "ReallyQuit", the paused sounds kept paused.
  virtual void Quit() = 0;
  // The input manager keeps the pointer (no free cursor).
  virtual bool IsMouseExclusive() { return false; }
};

class TPauseWindow : public TWindow {
  TE_CLASS_INFO(TPauseWindow, TWindow, 0x500004)

 public:
  ~TPauseWindow() override;
  // "PauseBasePnl" as root; E_FAIL unless "PausePnl"'s "ResumeBtn",
  // "OptionsBtn" and "QuitBtn" and the tower panel's "HeaderLbl" exist.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Show() override;
  // "PausePnl" shown exactly without the flag, "PauseTowerPnl" with it.
  void ShowTowerPanel(bool tower);
  // The header, the tower panel's resume caption and the two banners.
  void SetTexts(bool optionsOnly, bool hideBanners);
  void SetOwner(TPauseWindowOwner* owner) { owner_ = owner; }
  // What a press of the component does.
  void Press(TintComponent* button);

  TintComponent* GetPausePanel() const { return pausePanel_; }
  TintComponent* GetTowerPanel() const { return towerPanel_; }
  TintLabel* GetHeaderLabel() const { return header_; }
  TintComponent* GetBanner(int32_t index) const { return index == 0 ? banner_ : index == 1 ? rootBanner_ : nullptr; }
  TintButton* GetTowerResumeButton() const { return towerResume_; }
  TintButton* GetBackButton() const { return back_; }
  TintLabel* GetAcceptLabel() const { return acceptLabel_; }
  TintButton* GetButton(bool tower, const char* name) const;

  // Set by the pause state while a network match runs: the options-only
  // form, which never pauses the simulation.
  bool networkForm = false;

 private:
  static void OnButton(void* window, void* event);
  static void OnBack(void* window, void* event);
  void ClearComponents();

  TintComponent* pausePanel_ = nullptr;  // components: the root holds them
  TintComponent* towerPanel_ = nullptr;
  TintButton* resume_ = nullptr;
  TintButton* returnToTower_ = nullptr;
  TintButton* options_ = nullptr;
  TintButton* quit_ = nullptr;
  TintComponent* banner_ = nullptr;
  TintButton* towerResume_ = nullptr;
  TintButton* towerOptions_ = nullptr;
  TintButton* towerQuit_ = nullptr;
  TintLabel* header_ = nullptr;
  TintButton* back_ = nullptr;
  TintLabel* acceptLabel_ = nullptr;
  TintImage* logo_ = nullptr;
  TintComponent* rootBanner_ = nullptr;
  TPauseWindowOwner* owner_ = nullptr;
};
