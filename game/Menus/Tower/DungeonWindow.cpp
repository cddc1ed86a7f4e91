/*
 * Fills two lists that scroll together, names and marks, and reports the player's choice by row.
 * FillEnemyTypes builds entries_, aliases_ and both widgets in step, so one row number serves all
 * four. A new highlight sends its command at once and starts a countdown that Update runs down to
 * send the delayed one; Accept sends the final choice and keeps its kind and alias for the
 * getters. Each command looks up the current row again, so none is sent once the entries are gone.
 */
#include "game/Menus/Tower/DungeonWindow.h"

#include "game/Commands/ClientCommands.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/CombatSettings.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/ListBox.h"

// The widgets hold this window's address in their listener lists, so it is taken out before the
// object goes.
TDungeonWindow::~TDungeonWindow() { UnbindComponents(); }

int32_t TDungeonWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("DungeonSelectPnl") : nullptr;
  if (!root) return -1;
  SetRootComponent(root);
  auto list = [&](const char* name) -> TintListBox* {
    TintComponent* found = root->FindChild(name);
    return found && found->IsKindOf(TintListBox::kClassId) ? static_cast<TintListBox*>(found) : nullptr;
  };
  enemies_ = list("EnemyTypeLB");
  icons_ = list("EnemyIconLB");
  if (enemies_) {
    enemies_->changeListeners.Add(this, &OnChanged);
    enemies_->activateListeners.Add(this, &OnAccept);
  }
  TintComponent* closing = root->FindChild("DungeontConcPnl");
  if (root->FindDescendant("AcceptBtn")) accept_ = SubscribeButton(nullptr, "AcceptBtn", &OnAccept);
  TintComponent* back = closing ? closing->FindChild("BackBtn") : nullptr;
  if (back && back->IsKindOf(TintButton::kClassId)) {
    // The back button is subscribed directly on its own listener list, so UnbindComponents has to
    // remove that callback itself.
    back_ = static_cast<TintButton*>(back);
    back_->clickListeners.Add(this, &OnBack);
  }
  return 0;
}

void TDungeonWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  // The callbacks are removed through these pointers, so the pointers are cleared only afterwards.
  if (enemies_) {
    enemies_->changeListeners.Remove(this, &OnChanged);
    enemies_->activateListeners.Remove(this, &OnAccept);
  }
  if (back_) back_->clickListeners.Remove(this, &OnBack);
  back_ = accept_ = nullptr;
  enemies_ = icons_ = nullptr;
}

void TDungeonWindow::Show() {
  TTeleportWindow::Show();
  accepted_ = false;
}

void TDungeonWindow::Hide() {
  if (!IsShown()) return;
  TTeleportWindow::Hide();
  // A countdown still running after this does no harm: Send finds no entry and returns.
  entries_.SetCapacity(0);
  if (TTravelHost* host = GetClient()) host->DungeonClosed();
}

void TDungeonWindow::Update(int64_t now, int64_t elapsed) {
  TTeleportWindow::Update(now, elapsed);
  if (delay_ <= 0) return;
  // The countdown is in the same unit as `elapsed`. With 10000 left and 16000 elapsed it passes
  // zero, is set to 0 and sends once; the check above then ends later updates until a new
  // highlight.
  delay_ -= elapsed;
  if (delay_ <= 0) {
    delay_ = 0;
    Send(kModeDelayed);
  }
}

void TDungeonWindow::FillEnemyTypes(const TDungeonEnemyDataList& records, const TDungeonEnemySettingsList* kinds) {
  chosenKind_ = -1;
  for (TintListBox* list : {enemies_, icons_})
    if (list) {
      list->ClearItems();
      list->SetTopRow(0);
    }
  entries_.SetCapacity(0);
  aliases_.SetCount(0);
  for (int32_t i = 0; i < records.GetCount(); ++i) {
    TEObject* item = records.GetItem(i);
    // Every reason to skip a record comes before the first Add, so a skipped record leaves no gap.
    // If the second of three is disabled, the third becomes row 1 everywhere.
    if (!item || !item->IsKindOf(TDungeonEnemyData::kClassId)) continue;
    const auto* record = static_cast<const TDungeonEnemyData*>(item);
    if (!record->enabled) continue;
    TESettings* found = kinds ? kinds->FindById(record->typeId) : nullptr;
    if (!found || !found->IsKindOf(TDungeonEnemySettings::kClassId)) continue;
    const auto* kind = static_cast<const TDungeonEnemySettings*>(found);
    if (record->defeated && kind->hideWhenDefeated) continue;
    TERef copy;
    // The window keeps its own copy of the three fields, so its rows do not depend on the caller's
    // records staying alive.
    copy.Adopt(new TDungeonEnemyData);
    auto* entry = copy.As<TDungeonEnemyData>();
    entry->typeId = record->typeId;
    entry->enabled = record->enabled;
    entry->defeated = record->defeated;
    entries_.Add(entry);
    if (enemies_) enemies_->AddItem(kind->screenName);
    // An undefeated kind still adds an empty line, which keeps the marks level with the names.
    if (icons_) icons_->AddItemUtf8(record->defeated ? "<I=17>" : "");
    aliases_.Add(kind->entryPointAlias.CStr(), 0);
  }
  if (enemies_ && enemies_->GetSelected() != 0) enemies_->Select(0);
  // Called directly so that the first row is reported even when it was already selected.
  OnSelectionChanged();
}

int32_t TDungeonWindow::SelectedEntry() const {
  const int32_t row = enemies_ ? enemies_->GetSelected() : -1;
  return row >= 0 && row < entries_.GetCount() && entries_.GetItem(row) ? row : -1;
}

void TDungeonWindow::OnSelectionChanged() {
  // The icon list follows the scroll position of the names, so each mark stays beside its kind.
  if (icons_ && enemies_) icons_->SetTopRow(enemies_->GetTopRow());
  if (SelectedEntry() < 0) return;
  Send(kModeHighlighted);
  // Seconds become microseconds: 1.0 gives 1000000. Each new highlight restarts the count, and a
  // setting of 0 leaves nothing to count, so the delayed command is not sent.
  delay_ = static_cast<int64_t>(selectionDelaySeconds * 1000000.0f);
}

// The kind is stored before the command goes out. accepted_ is not changed here; it is set through
// SetAccepted.
void TDungeonWindow::Accept() {
  if (!GetOwnerClient()) return;
  const int32_t row = SelectedEntry();
  if (row < 0) return;
  chosenKind_ = static_cast<TDungeonEnemyData*>(entries_.GetItem(row))->typeId;
  Send(kModeAccepted);
  const TEString* alias = aliases_.GetItem(row);
  chosenAlias_.Assign(alias ? alias->CStr() : "");
}

void TDungeonWindow::Send(int32_t mode) {
  const int32_t row = SelectedEntry();
  if (row < 0) return;
  TERef held;
  if (TSelectDungeonEnemyTypeCommand* command = NewClientCommand<TSelectDungeonEnemyTypeCommand>(held)) {
    command->enemy = static_cast<TDungeonEnemyData*>(entries_.GetItem(row))->typeId;
    command->kind = mode;
    Submit(held);
  }
}

void TDungeonWindow::OnChanged(void* window, void*) { static_cast<TDungeonWindow*>(window)->OnSelectionChanged(); }

void TDungeonWindow::OnAccept(void* window, void*) { static_cast<TDungeonWindow*>(window)->Accept(); }

void TDungeonWindow::OnBack(void* window, void*) { static_cast<TDungeonWindow*>(window)->Hide(); }
