// The tower dungeon's enemy choice: the enabled enemy kinds of the campaign
// with a mark on the defeated ones. Highlighting a kind, keeping it
// highlighted for the interface's delay and accepting it each send a
// TSelectDungeonEnemyTypeCommand (modes 1, 2 and 0) through the owner
// client; the simulation runs the kind's scripts. Main thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "game/Menus/Tower/TeleportWindows.h"

class TDungeonEnemyDataList;
class TDungeonEnemySettingsList;
class TintButton;
class TintListBox;
class TintManager;

class TDungeonWindow : public TTeleportWindow {
  TE_CLASS_INFO(TDungeonWindow, TTeleportWindow, 0x46800b)

 public:
  static constexpr int32_t kModeAccepted = 0;
  static constexpr int32_t kModeHighlighted = 1;
  static constexpr int32_t kModeDelayed = 2;

  TDungeonWindow() : TTeleportWindow("Dungeon") {}
  ~TDungeonWindow() override;

  // "DungeonSelectPnl" as root (-1 without it), its two lists and buttons.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // The teleport base's show; not accepted.
  void Show() override;
  // The teleport base's hide, the entries emptied, the client told.
  void Hide() override;
  // The teleport base's update, then the highlight delay.
  void Update(int64_t now, int64_t elapsed) override;
  // The enabled records whose kind the settings know (the later of equal
  // ids), less the defeated ones that hide; the first line selected.
  void FillEnemyTypes(const TDungeonEnemyDataList& records, const TDungeonEnemySettingsList* kinds);
  // The highlighted line: mode 1 now, mode 2 after the delay.
  void OnSelectionChanged();
  // The selected line's kind with mode 0; the alias kept.
  void Accept() override;

  bool IsAccepted() override { return accepted_; }
  void SetAccepted(bool accepted) { accepted_ = accepted; }
  int32_t GetTargetMap() override { return chosenKind_; }
  const TEString& GetChosenAlias() const { return chosenAlias_; }
  int32_t GetChosenKind() const { return chosenKind_; }
  const TEObjectList& GetEntries() const { return entries_; }
  TintListBox* GetEnemyList() const { return enemies_; }
  TintListBox* GetIconList() const { return icons_; }
  int64_t GetDelayCountdown() const { return delay_; }

  // "DungeonSelectedDelay (s)" of the interface settings.
  float selectionDelaySeconds = 1.0f;

 private:
  static void OnChanged(void* window, void* event);
  static void OnAccept(void* window, void* event);
  static void OnBack(void* window, void* event);
  void Send(int32_t mode);
  int32_t SelectedEntry() const;

  TintButton* back_ = nullptr;  // components: the root holds them
  TintButton* accept_ = nullptr;
  TintListBox* enemies_ = nullptr;
  TintListBox* icons_ = nullptr;
  TEObjectList entries_;
  bool accepted_ = false;
  TEString chosenAlias_;
  TEStringList aliases_;
  int64_t delay_ = 0;
  int32_t chosenKind_ = -1;
};
