/*
 * Fills a window of fifteen buttons from a longer list of cheat entries and runs the entry behind
 * a pressed button. Show rebuilds the list, while topRow_ ties the two together: row r displays
 * entry topRow_ + r, for drawing and for choosing alike. Scroll buttons and page keys only move
 * topRow_ and call FillRows, which also keeps keyboard focus on a row that can be chosen. A press
 * goes through OnRow, ChooseRow and RunCheat, which may toggle a bit in the shared QA state and
 * then queues a command. Update polls that state's changed flag to redraw the highlights.
 */
#include "game/Menus/Play/QAWindow.h"

#include <cstdio>

#include "base/Storage/EObjectCopy.h"
#include "game/Commands/ClientCommands.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Records/QACheats.h"
#include "game/Settings/System/GameplaySettings.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZCore.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Panel.h"

bool IsLocalDisplayCheat(int32_t id) { return id == 23 || id == 30 || id == 31 || id == 32; }

// The root panel's listener list holds a pointer to this window, so a bound window must unbind
// before it dies.
TQAWindow::~TQAWindow() {
  if (IsBound()) UnbindComponents();
}

int32_t TQAWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  interfaceManager_ = interfaceManager;
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("QAMenu") : nullptr;
  if (!root) return -1;
  // The listener is taken off the panel of an earlier bind first. Otherwise a repeated bind would
  // leave the old panel calling this window, or register it twice on the same one.
  if (keyPanel_) static_cast<TintPanel*>(keyPanel_)->padButtonDownListeners.Remove(this, &OnPadButton);
  keyPanel_ = nullptr;
  if (root->IsKindOf(TintPanel::kClassId)) {
    // The menu opens over the play: its panel draws in the pass with the
    // scene.
    static_cast<TintPanel*>(root)->withScene = 1;
    static_cast<TintPanel*>(root)->padButtonDownListeners.Add(this, &OnPadButton);
    keyPanel_ = root;
  }
  SetRootComponent(root);
  back_ = SubscribeButton(nullptr, "BackBtn", &OnBack);
  scrollUp_ = SubscribeButton(nullptr, "ScrollUpBtn", &OnScrollUp);
  scrollDown_ = SubscribeButton(nullptr, "ScrollDownBtn", &OnScrollDown);
  // Tab order runs from the up button (1) through the rows (10 to 24, set in FillRows) to the down
  // button (100).
  if (scrollUp_) scrollUp_->SetTabOrder(1);
  if (scrollDown_) scrollDown_->SetTabOrder(100);
  char name[32];
  for (int32_t n = 1; n <= kRows; ++n) {
    std::snprintf(name, sizeof name, "CheatBtn%d", n);
    buttons_[n - 1] = SubscribeButton(nullptr, name, &OnRow);
    std::snprintf(name, sizeof name, "CheatBtnBackground%d", n);
    backgrounds_[n - 1] = FindComponent(name);
  }
  return 0;
}

void TQAWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  if (keyPanel_) static_cast<TintPanel*>(keyPanel_)->padButtonDownListeners.Remove(this, &OnPadButton);
  ClearComponents();
}

void TQAWindow::ClearComponents() {
  keyPanel_ = nullptr;
  back_ = scrollUp_ = scrollDown_ = nullptr;
  for (int32_t r = 0; r < kRows; ++r) {
    buttons_[r] = nullptr;
    backgrounds_[r] = nullptr;
  }
}

// The entries are rebuilt even when the menu is already open, but the rows are then left as they
// are. topRow_ is not reset, so the menu reopens where it was last scrolled to.
void TQAWindow::Show() {
  const TResourceCheatScriptList* scripts = cheatScripts;
  if (!scripts) {
    TKZCore* core = GetCore();
    if (const TGameplayRS* settings = GetGameplaySettings(core ? core->GetResourceManager() : nullptr))
      scripts = settings->GetCheatScripts();
  }
  BuildQACheatMenu(&entries, scripts);
  if (IsShown()) return;
  // The interface pack's trees can arrive after the manager bound its
  // windows: the menu is looked for again when it opens.
  BindAgainIfRootMissing();
  FillRows();
  TClientWindow::Show();
}

void TQAWindow::Update(int64_t, int64_t) {
  if (!qaState || !qaState->changed) return;
  FillRows();
  // Cleared only after the refill, so one refill covers all the toggles made since the last look.
  qaState->changed = false;
}

const TQACheatData* TQAWindow::GetEntry(int32_t index) const {
  TEObject* item = entries.GetItem(index);
  return item && item->IsKindOf(TQACheatData::kClassId) ? static_cast<const TQACheatData*>(item) : nullptr;
}

int32_t TQAWindow::EntryId(int32_t index) const {
  const TQACheatData* entry = GetEntry(index);
  return entry ? entry->code : 0;
}

// The command gets its own copy of the entry because Show rebuilds the list, possibly before the
// command is used. Releasing `out` first, and again when the copy fails, means a caller only has
// to test it for empty.
void TQAWindow::MakeCommand(int32_t index, TERef& out) const {
  out.ReleaseRef();
  const TQACheatData* item = GetEntry(index);
  if (!item) return;
  TECreateObject<TQACheatCommand>(out);
  TQACheatCommand* command = out.As<TQACheatCommand>();
  if (command && CopyObject(&command->cheatData, const_cast<TQACheatData*>(item)) < 0) out.ReleaseRef();
}

void TQAWindow::RunCheat(int32_t index) {
  const TQACheatData* entry = GetEntry(index);
  if (!entry || entry->code == kQACheatSectionTitle || !qaState) return;
  // The local toggle comes before the command is built, so a display switch takes effect here even
  // if no command results. For other cheats this window changes no bit.
  if (IsLocalDisplayCheat(entry->code)) qaState->Toggle(entry->code);
  TERef command;
  MakeCommand(index, command);
  if (!command) return;
  if (queueCommand) {
    queueCommand(GetOwnerClient(), command.Get());
  } else if (TKZClient* client = GetOwnerClient()) {
    client->QueueClientCommand(command.As<TKZClientCommand>());
  }
}

void TQAWindow::ChooseRow(int32_t row) {
  if (row < 0 || row >= kRows) return;
  const int32_t index = topRow_ + row;
  if (index >= EntryCount()) return;
  RunCheat(index);
}

// With 40 entries the last top row is 25, which puts entry 39 in the bottom row. With 15 entries
// or fewer it is 0 and the list stays put. An unchanged position skips the refill.
void TQAWindow::Scroll(int32_t delta) {
  const int32_t last = EntryCount() - kRows > 0 ? EntryCount() - kRows : 0;
  int32_t top = topRow_ + delta;
  if (top > last) top = last;
  if (top < 0) top = 0;
  if (top == topRow_) return;
  topRow_ = top;
  FillRows();
}

// Paging may go further than Scroll allows. With 40 entries page down gives 0, 15, 30 and then
// stops, since 45 is past the end; at 30 the last five rows are empty.
void TQAWindow::PageKey(int32_t code) {
  if (code == kPageUp) {
    topRow_ = topRow_ - kRows <= 0 ? 0 : topRow_ - kRows;
  } else if (code == kPageDown) {
    if (topRow_ + kRows < EntryCount()) topRow_ += kRows;
  } else {
    return;
  }
  // The order of the two clamps matters for an empty list: the first gives -1 and the second
  // brings it back to 0.
  if (topRow_ > EntryCount() - 1) topRow_ = EntryCount() - 1;
  if (topRow_ < 0) topRow_ = 0;
  FillRows();
}

// Writes the visible entries into the buttons, then repairs the focus. Headers are visible but
// disabled and out of the tab order; rows past the end are cleared and hidden. It must run after
// every change of topRow_, the entries or the QA state.
void TQAWindow::FillRows() {
  int32_t lostFocus = -1;
  for (int32_t r = 0; r < kRows; ++r) {
    TintButton* button = buttons_[r];
    const int32_t e = topRow_ + r;
    const TQACheatData* entry = e < EntryCount() ? GetEntry(e) : nullptr;
    const bool choosable = entry && entry->code != kQACheatSectionTitle;
    if (button) {
      if (entry) {
        button->text = entry->text;
        button->Invalidate(false, false);
        button->SetVisible(true);
        button->SetTabOrder(choosable ? r + 10 : 0);
        button->SetEnabled(choosable);
        button->SetTag(e);
      } else {
        button->text.Clear();
        button->Invalidate(false, false);
        button->SetVisible(false);
        button->SetEnabled(false);
        button->SetTabOrder(0);
        button->SetTag(-1);
      }
      // A focused row can turn into a header or an empty row when the list moves under it. The
      // first such row is where the search for a new focus begins.
      if (!choosable && button->IsFocused() && lostFocus < 0) lostFocus = r;
    }
    SetShown(backgrounds_[r], entry && qaState && qaState->IsOn(entry->code));
  }
  if (lostFocus < 0) return;
  const auto choosableRow = [&](int32_t r) {
    const int32_t e = topRow_ + r;
    return buttons_[r] && e < EntryCount() && EntryId(e) != kQACheatSectionTitle;
  };
  int32_t target = -1;
  // The nearest choosable row below is preferred, then the nearest above. If row 4 lost the focus
  // and rows 4 and 5 are headers, row 6 is tried next; only when rows 4 to 14 all fail are rows 3
  // down to 0 tried.
  for (int32_t r = lostFocus; r < kRows && target < 0; ++r)
    if (choosableRow(r)) target = r;
  for (int32_t r = lostFocus - 1; r >= 0 && target < 0; --r)
    if (choosableRow(r)) target = r;
  // The focus is cleared on every row before one is chosen, so two rows are never left marked, and
  // none is when nothing can be chosen.
  for (TintButton* button : buttons_)
    if (button) button->SetFocused(false);
  if (target < 0) return;
  buttons_[target]->SetFocused(true);
  if (interfaceManager_) interfaceManager_->FocusChild(buttons_[target]);
}

void TQAWindow::OnBack(void* window, void*) { static_cast<TQAWindow*>(window)->Hide(); }
void TQAWindow::OnScrollUp(void* window, void*) { static_cast<TQAWindow*>(window)->Scroll(-1); }
void TQAWindow::OnScrollDown(void* window, void*) { static_cast<TQAWindow*>(window)->Scroll(1); }

// The event pointer is the pressed button itself, so comparing addresses finds the row.
void TQAWindow::OnRow(void* window, void* event) {
  auto* self = static_cast<TQAWindow*>(window);
  for (int32_t r = 0; r < kRows; ++r)
    if (self->buttons_[r] && self->buttons_[r] == event) return self->ChooseRow(r);
}

void TQAWindow::OnPadButton(void* window, void* event) {
  if (event) static_cast<TQAWindow*>(window)->PageKey(static_cast<TintPadEvent*>(event)->code);
}
