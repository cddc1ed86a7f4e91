// The first windows a player meets: the press-start screen, the player
// profile choice and the title menu. Each only forwards its buttons to the
// state that owns it (through the owner interfaces below, which the states
// implement) or switches its own panels. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Text/EStrings.h"
#include "game/Menus/Core/Window.h"

class TintButton;
class TintComponent;
class TintEdit;
class TintLabel;
class TintManager;

// --- Owner interfaces ---------------------------------------------------------------------

class IStartWindowOwner {
 public:
  virtual ~IStartWindowOwner() = default;
  // Whether the screen waits for the player to press start.
  virtual bool IsWaitingForPlayer() const = 0;
  // The player pressed start.
  virtual void Proceed() = 0;
};

class ITitleWindowOwner {
 public:
  virtual ~ITitleWindowOwner() = default;
  // The title menu takes commands (the state's ready phase).
  virtual bool IsAtMainMenu() = 0;
  virtual void Continue() = 0;
  virtual void LoadGame() = 0;
  // difficulty 0 normal, 1 hard; chooseSlot lets the player pick a save slot
  // first.
  virtual void NewGame(int32_t difficulty, bool chooseSlot) = 0;
  virtual void OpenOptions() = 0;
  virtual void OpenExtras() = 0;
  virtual void OpenMultiplayer() = 0;
  virtual void Exit() = 0;
  virtual void ConfirmExitWindows() = 0;
  virtual void StartSplitScreen() = 0;
  // The input manager keeps the pointer to itself (no free cursor).
  virtual bool IsMouseExclusive() = 0;
  // The content flag of the expansion map pack.
  virtual bool HasExpansionContent() = 0;
};

class IChooseProfileWindowOwner {
 public:
  // The owner's profile flow, which the window reads.
  static constexpr int32_t kFlowChoosing = 1;
  static constexpr int32_t kFlowDeleteMode = 7;
  static constexpr int32_t kFlowAskingDelete = 8;

  virtual ~IChooseProfileWindowOwner() = default;
  virtual int32_t GetProfileFlow() const = 0;
  // From choosing to delete mode (the next row pressed is deleted).
  virtual void EnterDeleteMode() = 0;
  virtual void SelectProfile(int32_t index) = 0;
  virtual void CreateProfile(const char* name) = 0;
  virtual void Exit() = 0;
};

// --- Windows ------------------------------------------------------------------------------

class TStartWindow : public TWindow {
  TE_CLASS_INFO(TStartWindow, TWindow, 0x500027)

 public:
  ~TStartWindow() override;
  void SetOwnerState(IStartWindowOwner* owner) { owner_ = owner; }
  // "StartScreen" as root; -1 without it.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Show() override;
  // The press-start panel stops taking pointer presses (the state leaves).
  void DeactivatePrompt();
  bool IsPromptActive() const { return promptActive_; }

  TintComponent* GetPressStartPanel() const { return panel_; }
  TintButton* GetStartButton() const { return startButton_; }
  TintButton* GetSecondStartButton() const { return secondStartButton_; }
  TintLabel* GetVersionLabel() const { return versionLabel_; }

 private:
  static void OnPanelPress(void* window, void* event);
  static void OnStartClicked(void* window, void* event);

  TintComponent* panel_ = nullptr;  // components: the root holds them
  TintButton* startButton_ = nullptr;
  TintButton* secondStartButton_ = nullptr;
  TintLabel* versionLabel_ = nullptr;
  TintLabel* legal_ = nullptr;
  IStartWindowOwner* owner_ = nullptr;
  bool promptActive_ = true;
};

class TTitleWindow : public TWindow {
  TE_CLASS_INFO(TTitleWindow, TWindow, 0x50000f)

 public:
  ~TTitleWindow() override;
  void SetOwnerState(ITitleWindowOwner* owner) { owner_ = owner; }
  // "ThroneTitleWin" as root; -1 without it. "DifficultyWin" is a panel of
  // its own under the interface manager.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Show() override;
  // "ContinueBtn" and "LoadBtn" enabled and shown.
  void EnableContinueAndLoad();
  // "ContinueBtn" enabled and shown exactly with the flag.
  void SetContinueShown(bool shown);
  void HideDifficulty();
  bool IsDifficultyShown() const;
  // The menu stops (or starts again) taking presses while the state fades.
  void SetRootActive(bool active);
  bool IsRootActive() const { return rootActive_; }

  // The buttons' actions (what a press does).
  void PressNewGame();
  void PressDifficulty(int32_t difficulty);
  void PressDifficultyBack();

  TintButton* GetButton(const char* name) const;
  TintComponent* GetDifficultyPanel() const { return difficulty_; }
  TintLabel* GetAcceptLabel() const { return acceptLabel_; }
  TintLabel* GetVersionLabel() const { return versionLabel_; }

 private:
  static void OnButton(void* window, void* event);

  struct Named {
    const char* name;
    TintButton* button;
  };
  enum : int32_t {
    kContinue, kLoad, kNewGame, kOptions, kExtras, kExit, kExitWindows, kMultiplayer, kContent, kSplitScreen,
    kNormal, kHard, kBack, kButtonCount
  };
  Named buttons_[kButtonCount] = {
      {"ContinueBtn", nullptr}, {"LoadBtn", nullptr},        {"NewGameBtn", nullptr},     {"OptionsBtn", nullptr},
      {"ExtrasBtn", nullptr},   {"ExitBtn", nullptr},        {"ExitWindowsBtn", nullptr}, {"MultiplayerBtn", nullptr},
      {"ContentBtn", nullptr},  {"SplitScreenBtn", nullptr}, {"NormalBtn", nullptr},      {"HardBtn", nullptr},
      {"BackBtn", nullptr}};
  void ClearComponents();
  void Select(int32_t which);

  TintComponent* difficulty_ = nullptr;
  TintLabel* legal_ = nullptr;
  TintLabel* versionLabel_ = nullptr;
  TintLabel* acceptLabel_ = nullptr;
  ITitleWindowOwner* owner_ = nullptr;
  bool rootActive_ = true;
};

class TChooseProfileWindow : public TWindow {
  TE_CLASS_INFO(TChooseProfileWindow, TWindow, 0x50000e)

 public:
  static constexpr int32_t kRows = 5;
  // Bytes of a stored profile name.
  static constexpr int32_t kMaxNameBytes = 15;
  // Characters the edit takes.
  static constexpr int32_t kMaxNameLength = 15;

  ~TChooseProfileWindow() override;
  void SetOwnerState(IChooseProfileWindowOwner* owner) { owner_ = owner; }
  // "ChooseProfilePage" as root; E_FAIL without it. Sets no bound flag.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // A window bound before its page existed binds again first.
  void Show() override;
  // In create mode: "CreateOkButton" follows the name's validity.
  void Update(int64_t now, int64_t elapsed) override;

  // The owner fills the names (profile order) before ShowProfileList.
  void SetProfileNames(const std::vector<std::string>& names);
  std::vector<std::string> GetProfileNames() const;
  // The list with that profile selected (-1 none).
  void ShowProfileList(int32_t index);
  void ShowCreateProfile();
  void ShowDeleteMode();
  void HidePanels();

  // Whether the edit's name may become a profile: not empty once its
  // trailing white space is gone, and at most 15 bytes of UTF-8.
  bool IsProfileNameValid() const;
  // The name as it is stored: trailing white space removed, cut to 15 bytes
  // at the last whole character.
  static std::string StoredProfileName(const std::string& utf8);
  // The rule alone, on a UTF-8 text.
  static bool IsValidProfileName(const std::string& utf8);

  // What a press of that component does (a button or the edit's Enter).
  void Press(TintComponent* component);

  int32_t GetScrollOffset() const { return offset_; }
  bool IsCreateMode() const { return createMode_; }
  bool IsListShown() const { return listShown_; }
  int32_t GetSelectedRow() const { return selectedRow_; }
  TintButton* GetRow(int32_t row) const { return row >= 0 && row < kRows ? rows_[row] : nullptr; }
  TintEdit* GetNameEdit() const { return edit_; }
  TintButton* GetButton(const char* name) const;
  TintComponent* GetListPanel() const { return listPanel_; }
  TintComponent* GetCreatePanel() const { return createPanel_; }
  TintComponent* GetErrorPanel() const { return errorPanel_; }

 private:
  static void OnButton(void* window, void* event);
  static void OnEditEnter(void* window, void* event);
  void RefreshProfileList();
  void SelectRow(int32_t row);
  void CreateFromEdit();
  void ClearComponents();
  int32_t Flow() const { return owner_ ? owner_->GetProfileFlow() : 0; }

  TintComponent* listPanel_ = nullptr;  // components: the root holds them
  TintButton* create_ = nullptr;
  TintButton* scrollUp_ = nullptr;
  TintButton* scrollDown_ = nullptr;
  TintButton* exit_ = nullptr;
  TintButton* delete_ = nullptr;
  TintLabel* title_ = nullptr;
  TintButton* rows_[kRows] = {};
  TintComponent* createPanel_ = nullptr;
  TintButton* createOk_ = nullptr;
  TintButton* createCancel_ = nullptr;
  TintEdit* edit_ = nullptr;
  TintComponent* errorPanel_ = nullptr;
  TintButton* errorOk_ = nullptr;

  int32_t offset_ = 0;
  TEStringList names_;
  bool createMode_ = false;
  bool createAccept_ = false;
  bool listShown_ = false;
  int32_t selectedRow_ = -1;
  IChooseProfileWindowOwner* owner_ = nullptr;
};
