// The score windows of a multiplayer match's end: up to four rows of a
// player's name, the mode's result columns and place, a chat memo, and the
// leave, restart and review buttons. The base holds the rows and buttons;
// each mode binds its own panel and fills its own columns. What a row shows
// is kept beside its components, so the owner reads it alike with or
// without the panel. Main thread only.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/Menus/Core/Window.h"

class TintComponent;
class TintManager;
class TintMemo;

// What the score window asks of the state that shows it.
class IMatchScoreOwner {
 public:
  virtual ~IMatchScoreOwner() = default;
  virtual void LeaveScoreScreen() = 0;
  // Leaving, restarting or ending already.
  virtual bool IsScoreScreenBusy() const = 0;
};

class TMultiplayerMatchScoreWindow : public TWindow {
  TE_CLASS_INFO(TMultiplayerMatchScoreWindow, TWindow, 0x500016)

 public:
  static constexpr int32_t kRows = 4;
  enum Button : int32_t { kOkButton, kRestartButton, kAcceptButton, kReviewButton, kNameButton };

  struct Row {
    TintComponent* name = nullptr;  // components: not counted
    TintComponent* panel = nullptr;
    TintComponent* model = nullptr;
    std::map<std::string, TintComponent*> columns;
    std::string nameText;
    std::map<std::string, std::string> texts;  // column name -> text shown
    bool shown = false;
    int32_t key = -1;
  };

  TMultiplayerMatchScoreWindow() = default;
  TMultiplayerMatchScoreWindow(const char* titleName, const char* innerName)
      : titleName_(titleName), innerName_(innerName) {}
  ~TMultiplayerMatchScoreWindow() override;

  // The base alone has no panel of its own: nothing is bound.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Show() override;
  // A press of the button; ignored while locked. True when handled.
  virtual bool OnButton(Button button);

  void ShowRow(int32_t row, bool shown);
  void HideRows();
  void DisableRowButtons();
  void SetRestartEnabled(bool enabled);
  // The player key of the selected row's name button; -1 without one.
  int32_t GetSelectedPlayer() const;
  void SelectRow(int32_t row) { selectedRow_ = row; }
  // The score column's label of every row ("ScoreLbl", "GoldLbl" in
  // pillage).
  void SetScoreLabels(const std::string& text);
  void AddChatLine(const char* name, const char* text);
  void SaveModelRotations();
  void RestoreModelRotation(int32_t row, int32_t place);

  void SetScoreOwner(IMatchScoreOwner* owner) { owner_ = owner; }
  bool IsLocked() const { return locked_ != 0; }
  void SetLocked(bool locked) { locked_ = locked ? 1 : 0; }
  const Row& GetRow(int32_t row) const { return rows_[row & 3]; }
  bool IsRestartEnabled() const { return restartEnabled_; }
  const std::string& GetScoreLabel() const { return scoreLabel_; }
  int32_t GetLeaveRequests() const { return leaveRequests_; }

  // The results screen's own marks (its base state sets them).
  void ActivateComponent(int32_t panel) {
    if (panel >= 0 && panel < 2) ++panelActivations[panel];
  }
  int32_t playerCount = 0;
  bool opponentGone = false;
  bool scoreActive = false;
  int32_t panelActivations[2] = {};
  std::vector<std::string> chatLines;

 protected:
  // Binds the mode's panel as the root, the base's buttons, then the four
  // rows with the mode's columns (at or below each result panel).
  int32_t BindModePanel(TintManager* interfaceManager, const char* panelName, const std::vector<const char*>& columns);
  void SetRowName(int32_t row, const char* name, int32_t key);
  void SetColumn(int32_t row, const char* column, const std::string& text);
  // The score column's label name of the mode.
  virtual const char* ScoreLabelName() const { return "ScoreLbl"; }

  std::string titleName_, innerName_;
  Row rows_[kRows];

 private:
  static void OnButtonEvent(void* window, void* event);

  IMatchScoreOwner* owner_ = nullptr;  // not counted
  TintComponent* buttons_[4] = {};
  TintComponent* title_ = nullptr;
  TintComponent* inner_ = nullptr;
  TintMemo* chat_ = nullptr;
  uint8_t locked_ = 0;
  bool restartEnabled_ = true;
  int32_t selectedRow_ = -1;
  int32_t leaveRequests_ = 0;
  std::string scoreLabel_;
  std::vector<float> rotations_;  // five values per row
};

class TDeathMatchScoreWindow : public TMultiplayerMatchScoreWindow {
  TE_CLASS_INFO(TDeathMatchScoreWindow, TMultiplayerMatchScoreWindow, 0x500011)

 public:
  TDeathMatchScoreWindow() : TMultiplayerMatchScoreWindow("DeathMatchScoreTitle", "DeathMatchScoreInnerPanel") {}
  int32_t BindComponents(TintManager* interfaceManager) override;
  // A negative score shows 0; the place as given.
  void SetRow(int32_t row, const char* name, int32_t vorthanes, int32_t creatures, int32_t deaths, int32_t score,
              int32_t key, int32_t place);
};

class TPillageScoreWindow : public TMultiplayerMatchScoreWindow {
  TE_CLASS_INFO(TPillageScoreWindow, TMultiplayerMatchScoreWindow, 0x500017)

 public:
  TPillageScoreWindow() : TMultiplayerMatchScoreWindow("PillageScoreTitle", "PillageScoreInnerPanel") {}
  int32_t BindComponents(TintManager* interfaceManager) override;
  // The pillage row {value 3, value 2, value 1, value 1, value 4, player,
  // place}: gold of 0 or less shows 0, the place shows one more.
  void SetRow(int32_t row, const char* name, const int32_t values[7]);

 protected:
  const char* ScoreLabelName() const override { return "GoldLbl"; }
};

class TSurvivalScoreWindow : public TMultiplayerMatchScoreWindow {
  TE_CLASS_INFO(TSurvivalScoreWindow, TMultiplayerMatchScoreWindow, 0x500018)

 public:
  TSurvivalScoreWindow() : TMultiplayerMatchScoreWindow("SurvivalScoreTitle", "SurvivalScoreInnerPanel") {}
  int32_t BindComponents(TintManager* interfaceManager) override;
  void Hide() override;
  void SetRow(int32_t row, const char* name, int32_t creatures, int32_t key);
  void SetSurvivalTime(int32_t seconds);
  void MarkPlayer(int32_t key);
  const std::string& GetSurvivalTimeText() const { return timeText_; }
  int32_t GetMarkedPlayer() const { return marked_; }

 private:
  TintComponent* timeLabel_ = nullptr;
  std::string timeText_;
  int32_t marked_ = -1;
};

// "M:SS", or "H:MM:SS" from the first whole hour.
std::string SurvivalTimeText(int32_t seconds);
