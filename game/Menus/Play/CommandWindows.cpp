/*
 * Binds four in-game windows to named components of the interface tree and drives them from
 * events, Update and calls by their owners. The component pointers are borrowed: binding fills
 * them and unbinding clears them, so the code tests for null before using a memo, edit or label. A
 * console line goes from the edit's enter event through OnEnter to SubmitLine, which sends and
 * echoes it. For an announcement, SetAnnouncement sets the times in microseconds, FitLines picks
 * the rows to show, and Update moves to the second half and takes the strip down. The action
 * buttons read availability bytes that the caller keeps, while the clock polls a network property.
 */
#include "game/Menus/Play/CommandWindows.h"

#include <cstdio>

#include "base/System/EDebug.h"
#include "base/Text/ELocalizedString.h"
#include "game/Menus/Core/TextHelpers.h"
#include "game/Menus/Core/WindowClient.h"
#include "game/Player/PlayerControl.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Control.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Memo.h"

namespace {

TintControl* AsControl(TintComponent* component) {
  // The class is checked before the cast because lookups return plain components; one that is not
  // a control gives null, which callers treat as nothing to do.
  return component && component->IsKindOf(TintControl::kClassId) ? static_cast<TintControl*>(component) : nullptr;
}

// Writes an alignment value; the layout is redone only on a change.
void SetAlignment(TintComponent* root, float TintControl::*field, float value) {
  // The member pointer lets one helper write the left, top, right or bottom alignment. Exact float
  // comparison is enough here, as the values written are fixed constants.
  TintControl* control = AsControl(root);
  if (!control || control->*field == value) return;
  control->*field = value;
  control->InvalidateLayout();
}

}  // namespace

// ---------------------------------------------------------------------------
// TCommandWindow

TCommandWindow::~TCommandWindow() {
  if (edit_) edit_->enterListeners.Remove(this, &OnEnter);
}

int32_t TCommandWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  // The listener comes off the previously bound edit first; binding the same edit twice would
  // otherwise register OnEnter twice and submit a line two times.
  if (edit_) edit_->enterListeners.Remove(this, &OnEnter);
  memo_ = nullptr;
  edit_ = nullptr;
  TintComponent* panel = interfaceManager ? interfaceManager->FindChild("CmdPnl") : nullptr;
  if (!panel) return -1;
  SetRootComponent(panel);
  memo_ = FindComponentAs<TintMemo>("CmdMemo");
  edit_ = FindComponentAs<TintEdit>("CmdEdit");
  if (edit_) {
    edit_->SetText(u"");
    edit_->enterListeners.Add(this, &OnEnter);
  }
  // A memo that sets its own entry limit keeps it; 0 is replaced by the default of 8.
  if (memo_ && memo_->maxEntries == 0) memo_->maxEntries = kDefaultMaxEntries;
  return 0;
}

void TCommandWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  if (edit_) edit_->enterListeners.Remove(this, &OnEnter);
  memo_ = nullptr;
  edit_ = nullptr;
}

bool TCommandWindow::InputAllowed() {
  // Tested both when taking the focus and when submitting, since the answer can change while the
  // window is open.
  return AreConsoleScriptsAllowed() && !IsNetworkGame() && !IsNetworkedOrSetUp();
}

void TCommandWindow::Update(int64_t /*now*/, int64_t /*elapsed*/) {
  if (IsShown() && edit_ && !edit_->IsFocused() && InputAllowed()) edit_->SetFocused(true);
}

void TCommandWindow::AddLine(const char* text) {
  // At 256 lines the oldest goes before the new one joins. The line is kept even without a memo,
  // but binding a memo later does not replay the kept lines into it.
  if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin());
  lines_.emplace_back(text ? text : "");
  if (!memo_) return;
  memo_->AddItem(TELocalizedString::FromUtf8(text ? text : ""));
  memo_->InvalidateLayout();
}

void TCommandWindow::SubmitLine(const char* utf8) {
  // Without a client, or for an empty line, nothing is sent, echoed or logged; the edit is still
  // emptied below.
  if (client_ && utf8 && *utf8) {
    if (!InputAllowed()) {
      DebugPrintf("Console command refused: %s.", kDebugWarning,
                  AreConsoleScriptsAllowed() ? "cheats are off in a network match" : "the setting \"QACheats\" is off");
    } else {
      // The send service may be unset; the line is then only echoed.
      if (const auto send = GetWindowClientServices().sendConsoleText) send(client_, utf8);
      AddLine(utf8);
    }
  }
  if (edit_) edit_->SetText(u"");
}

void TCommandWindow::OnEnter(void* window, void*) {
  auto* self = static_cast<TCommandWindow*>(window);
  if (!self->edit_) return;
  // The text is converted into a zeroed 1,024-byte buffer, so that size bounds the command handed
  // to SubmitLine.
  TELocalizedString text(self->edit_->GetText());
  char buffer[1024] = {};
  text.ToUtf8(buffer, sizeof buffer);
  self->SubmitLine(buffer);
}

// ---------------------------------------------------------------------------
// TAnnounceWindow

int32_t TAnnounceWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  memo_ = nullptr;
  TintComponent* panel = LoadPanel("AnnouncePnl", interfaceManager);
  // The root is set before the null check, so a missing panel is passed on as a null root.
  SetRootComponent(panel);
  if (!panel) return -1;
  memo_ = FindComponentAs<TintMemo>("AnnounceMemo");
  return 0;
}

void TAnnounceWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  memo_ = nullptr;
}

void TAnnounceWindow::SetAnnouncement(const char* textKey, float displaySeconds) {
  // The split state of the previous announcement is cleared first; a leftover splitLines_ would
  // make FitLines open the new text at its second half.
  timeShown_ = 0;
  splitLines_ = 0;
  split_ = 0;
  expansionChanged_ = 0;
  // The split of a long text ends half-way through its display time.
  totalDisplayTime_ = displaySeconds > 0.0f ? static_cast<int64_t>(static_cast<double>(displaySeconds) * 1000000.0) : 0;
  // For 4 seconds the total is 4,000,000 and the countdown 5,000,000. Without a positive time the
  // countdown is 0, which means not running: the strip then stays until Update finds no
  // announcement current or pending.
  countdown_ = displaySeconds > 0.0f ? totalDisplayTime_ + kLinger : 0;
  if (!memo_) return;
  TELocalizedString text;
  MakeLocalisedText(textKey ? textKey : "", &text);
  memo_->ClearItems();
  memo_->SetTopRow(0);
  memo_->AddItem(text);
  memo_->InvalidateLayout();
}

void TAnnounceWindow::SetExpanded(bool expanded) {
  if (expanded == (expanded_ != 0)) return;
  expanded_ = expanded ? 1 : 0;
  expansionChanged_ = 1;
  ApplyLayout();
}

void TAnnounceWindow::ApplyLayout() {
  TintComponent* root = GetRootComponent();
  SetAlignment(root, &TintControl::alLeftPct, expanded_ ? 58.0f : 25.7f);
  // While hidden, expansionChanged_ stays set, so the row rescaling waits for the first
  // ApplyLayout call made with the window shown.
  if (!IsShown()) return;
  if (expansionChanged_) {
    // The split row is scaled with the change of width: 3 becomes 6 on expanding and 3 again on
    // collapsing. It matters once the second half shows; during the first half FitLines computes
    // it afresh.
    splitLines_ = expanded_ ? splitLines_ * 2 : splitLines_ / 2;
    expansionChanged_ = 0;
  }
  if (root) root->Relayout();
  FitLines();
}

void TAnnounceWindow::FitLines() {
  TintComponent* root = GetRootComponent();
  if (!memo_ || !root) return;
  // The memo is laid out before its rows are counted, so that the count fits the current width.
  memo_->Relayout();
  const int32_t lines = memo_->GetRowCount();
  int32_t visible = lines;
  // This branch shows the second half: the first half has ended but its row count is remembered.
  // With 5 rows the first half took 2, so the top row is 2 and 3 rows are visible. At least one
  // row stays visible, even if rescaling moved the split past the end.
  if (!split_ && splitLines_ > 0) {
    memo_->SetTopRow(splitLines_);
    visible = lines - splitLines_ > 1 ? lines - splitLines_ : 1;
  } else {
    memo_->SetTopRow(0);
    // Texts of one or two rows are shown whole. The time test keeps a text from being split again
    // after half its display time, for instance when collapsing halved a split of 1 to 0.
    if (lines > 2 && timeShown_ <= totalDisplayTime_ / 2) {
      visible = lines / 2;
      splitLines_ = visible;
      split_ = 1;
    } else {
      split_ = 0;
    }
  }
  // The space above the rows is counted twice to leave the same below: 3 rows of 16 with a content
  // top of 2 and a memo top of 4 give 48 + 12 = 60.
  const int32_t height = visible * memo_->GetRowHeight() + 2 * (memo_->GetContentTop() + memo_->GetTop());
  if (height != root->GetHeight()) {
    root->SetHeight(height);
    root->InvalidateLayout();
  }
  root->Relayout();
}

void TAnnounceWindow::ClearMemo() {
  if (!memo_) return;
  memo_->ClearItems();
  memo_->SetTopRow(0);
  memo_->InvalidateLayout();
}

void TAnnounceWindow::Update(int64_t /*now*/, int64_t elapsed) {
  // Cancelling sets 1 rather than 0, because 0 means no countdown; any positive elapsed time then
  // takes the strip down in this same call.
  if (owner_ && owner_->cancel) countdown_ = 1;
  if (split_) {
    timeShown_ += elapsed;
    // Time is counted only during the first half. split_ must be cleared before FitLines, which
    // would otherwise show the first rows again.
    if (totalDisplayTime_ > 0 && timeShown_ > totalDisplayTime_ / 2) {
      split_ = 0;
      FitLines();
    }
  }
  if (countdown_ > 0) {
    countdown_ -= elapsed;
    if (countdown_ <= 0) {
      Hide();
      if (owner_) owner_->announcementShown = 0;
      if (memo_) {
        memo_->ClearItems();
        memo_->SetTopRow(0);
      }
      countdown_ = 0;
    }
  }
  const bool noAnnouncement = !owner_ || (owner_->currentAnnouncement == -1 && owner_->pending == 0);
  // A strip without a running countdown gets one last second once its owner has nothing current or
  // pending, or when there is no owner.
  if (countdown_ == 0 && IsShown() && noAnnouncement) countdown_ = kLinger;
}

// ---------------------------------------------------------------------------
// TConsoleActionsWindow

void TConsoleActionsWindow::ClearComponents() {
  counterPanel_ = counterLabel_ = nullptr;
  for (auto& direction : slots_)
    for (TintComponent*& slot : direction) slot = nullptr;
  for (TintComponent*& extra : extras_) extra = nullptr;
}

int32_t TConsoleActionsWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  // Cleared before the panel is looked up, so a failed bind leaves no pointers into the earlier
  // tree.
  ClearComponents();
  TintComponent* panel = LoadPanel("ConsoleActionsPnl", interfaceManager);
  SetRootComponent(panel);
  if (!panel) return -1;
  counterPanel_ = FindComponent("CounterPnl");
  counterLabel_ = FindComponent("CounterLbl");
  // Both name tables must keep the order of the Direction and Variant enums, which index slots_: d
  // = 2 and v = 3 look up "ActionSlotRightBNonMounted".
  static const char* const kDirections[4] = {"Top", "Bottom", "Right", "Left"};
  static const char* const kVariants[4] = {"", "B", "BMounted", "BNonMounted"};
  for (int32_t d = 0; d < 4; ++d)
    for (int32_t v = 0; v < 4; ++v)
      slots_[d][v] = FindComponent((std::string("ActionSlot") + kDirections[d] + kVariants[v]).c_str());
  static const char* const kExtras[4] = {"NextSlotUpLeft", "NextSlotDown1", "NextSlotRight", "MinionSubCounter2r"};
  for (int32_t i = 0; i < 4; ++i) extras_[i] = FindComponent(kExtras[i]);
  Layout();
  return 0;
}

void TConsoleActionsWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  ClearComponents();
}

void TConsoleActionsWindow::Activate() {
  TWindow::Activate();
  // The test keeps the unsigned byte from wrapping from 0 to 255.
  if (activations) --activations;
  for (TintComponent* c : {extras_[0], extras_[1], extras_[2], counterPanel_, counterLabel_, extras_[3]})
    SetShown(c, false);
}

void TConsoleActionsWindow::SetPlayerIndex(int32_t index) {
  THUDWindow::SetPlayerIndex(index);
  // Layout reads the index back through GetPlayerIndex, so the base has to store it first.
  Layout();
}

void TConsoleActionsWindow::SetSplitScreenMode(int32_t mode) {
  TWindow::SetSplitScreenMode(mode);
  Layout();
}

void TConsoleActionsWindow::Layout() {
  TintComponent* root = GetRootComponent();
  if (!root) return;
  const int32_t mode = GetSplitScreenMode();
  const bool second = GetPlayerIndex() == 1;
  float bottom = 0.0f;
  float right = 8.0f;
  // Mode 2 moves the first player's buttons up (bottom 50, right 8); mode 1 moves them left
  // (bottom 0, right 50). The second player keeps the full-screen values, 0 and 8.
  if (mode == 2) bottom = second ? 0.0f : 50.0f;
  if (mode == 1) right = second ? 8.0f : 50.0f;
  SetAlignment(root, &TintControl::alBottomPct, bottom);
  SetAlignment(root, &TintControl::alRightPct, right);
}

bool TConsoleActionsWindow::Available(int32_t direction) const {
  // The source lists top, right, bottom, left.
  static const int32_t kSourceIndex[4] = {0, 2, 1, 3};
  return available_ && available_[kSourceIndex[direction]] != 0;
}

void TConsoleActionsWindow::SetActionSource(const uint8_t* available, const uint8_t* showCondition) {
  // The pointers are kept, not the bytes: both sources must outlive their use here, and later
  // changes to them are seen at the next show call.
  available_ = available;
  showCondition_ = showCondition;
  for (auto& direction : slots_) SetShown(direction[kPlain], false);
}

void TConsoleActionsWindow::HideAllSlots() {
  for (auto& direction : slots_)
    for (TintComponent* slot : direction) SetShown(slot, false);
}

void TConsoleActionsWindow::ShowActions() {
  HideAllSlots();
  for (int32_t d : {kTop, kRight, kBottom, kLeft}) SetShown(slots_[d][kB], Available(d));
  // A condition that is null or 0 leaves the window's visibility as it was; the slots are updated
  // either way.
  if (showCondition_ && *showCondition_) {
    if (TintControl* root = AsControl(GetRootComponent())) root->SetAlpha(1.0f);
    Show();
  }
}

void TConsoleActionsWindow::ShowAction(int32_t button, int32_t mode) {
  if (!available_) return;
  int32_t direction = -1;
  switch (button) {
    case 1: direction = kTop; break;
    case 2: direction = kRight; break;
    case 4: direction = kBottom; break;
    case 8: direction = kLeft; break;
    default: break;
  }
  // An unavailable button returns before anything is hidden, so the current display stands. An
  // unknown button keeps direction at -1 and shows just the available "B" slots.
  if (direction >= 0 && !Available(direction)) return;
  HideAllSlots();
  if (direction >= 0) {
    SetShown(slots_[direction][kPlain], true);
    // Button 4 with mode 1 shows the bottom plain and "BMounted" slots, while the other directions
    // fall back to "B" where available.
    SetShown(slots_[direction][mode == 1 ? kBMounted : mode == 2 ? kBNonMounted : kB], true);
  }
  for (int32_t d = 0; d < 4; ++d)
    if (d != direction) SetShown(slots_[d][kB], Available(d));
}

// ---------------------------------------------------------------------------
// TInGameTimerWindow

int32_t TInGameTimerWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  label_ = nullptr;
  TintComponent* panel = interfaceManager ? interfaceManager->FindChild("MainTimerPanel") : nullptr;
  if (!panel) return -1;
  panel->SetTransparent(true);
  SetRootComponent(panel);
  TintComponent* found = panel->FindDescendant("Label6");
  if (found && found->IsKindOf(TintLabel::kClassId)) {
    label_ = static_cast<TintLabel*>(found);
    label_->SetTransparent(true);
  }
  return 0;
}

void TInGameTimerWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  label_ = nullptr;
}

void TInGameTimerWindow::Update(int64_t /*now*/, int64_t /*elapsed*/) {
  if (!IsShown()) return;
  const float seconds = GetNetworkControlThread().GetPropertyStore().GetFloat(TKZPropertyStore::KeyOf("SessionTimer"));
  // The cast drops the fraction, so 59.9 shows as 0:59.
  SetSeconds(static_cast<int32_t>(seconds));
}

void TInGameTimerWindow::SetSeconds(int32_t seconds) {
  if (!label_) return;
  char text[32] = "";
  if (seconds >= 0) {
    // 3725 seconds give 1 hour, 125 / 60 = 2 minutes and 5 seconds: "1:02:05".
    const int32_t hours = seconds / 3600;
    const int32_t minutes = seconds % 3600 / 60;
    const int32_t secs = seconds % 60;
    if (hours > 0)
      std::snprintf(text, sizeof text, "%d:%.2d:%.2d", hours, minutes, secs);
    else
      std::snprintf(text, sizeof text, "%d:%.2d", minutes, secs);
  }
  SetLabelText(label_, text);
}

void TInGameTimerWindow::SetSplitScreenMode(int32_t mode) {
  TWindow::SetSplitScreenMode(mode);
  SetAlignment(GetRootComponent(), &TintControl::alTopPct, mode == 2 ? 47.0f : 9.0f);
}
