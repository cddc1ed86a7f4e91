/*
 * Each window looks up its panel when bound, keeps uncounted pointers to the parts it changes, and
 * drops them on unbinding. The message and saving windows are timed in Update, one by adding up
 * frame time and the other by reading a clock. The score and end-game windows share TMatchPlayers:
 * the player list is rebuilt when its size differs from the client's, and Value decides what is
 * compared. The score line is written anew on each update, while the match's result is worked out
 * once per opening.
 */
#include "game/Menus/Play/NoticeWindows.h"

#include <algorithm>
#include <cwchar>

#include "base/System/ETime.h"
#include "game/Menus/Play/HudPanels.h"
#include "game/Menus/Core/TextHelpers.h"
#include "game/Player/PlayerImage.h"
#include "kz/Entity/KZImage.h"
#include "ui/Effect.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Control.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Memo.h"

namespace {

// The kind is tested because the end-game results are held as plain components, and textScale
// exists only on a label. An unchanged scale returns early and spares a new layout.
void SetTextScale(TintComponent* component, float scale) {
  if (!component || !component->IsKindOf(TintLabel::kClassId)) return;
  auto* label = static_cast<TintLabel*>(component);
  if (label->textScale == scale) return;
  label->textScale = scale;
  label->InvalidateLayout();
}

// The buffer holds 256 bytes with its terminator, which bounds the length of the result.
std::string Utf8(TELocalizedString text) {
  char buffer[256] = {};
  text.ToUtf8(buffer, sizeof buffer);
  return buffer;
}

}  // namespace

// ---------------------------------------------------------------------------
// TMessageWindow

int32_t TMessageWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  memo_ = nullptr;
  TintComponent* panel = interfaceManager ? interfaceManager->FindChild("MsgPnl") : nullptr;
  SetRootComponent(panel);
  if (panel) memo_ = FindComponentAs<TintMemo>("MsgMemo");
  return 0;
}

void TMessageWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  memo_ = nullptr;
}

void TMessageWindow::ShowText(const TELocalizedString& text, float seconds) {
  // Microseconds: 2.5 seconds become 2500000.
  remaining_ = seconds > 0.0f ? static_cast<int64_t>(static_cast<double>(seconds) * 1000000.0) : kDefaultTime;
  if (!IsShown()) Show();
  TintComponent* root = GetRootComponent();
  if (memo_) {
    memo_->ClearItems();
    memo_->AddItem(text);
    memo_->InvalidateLayout();
  }
  if (!root) return;
  // The layout must run before the rows are counted, since the memo's width decides how the new
  // text wraps.
  root->Relayout();
  if (memo_) {
    memo_->Relayout();
    // The top margin is counted twice to leave the same space below. Three rows of 20 with a memo
    // top of 8 and a content top of 2 give 60 + 20 = 80.
    const int32_t height = memo_->GetRowCount() * memo_->GetRowHeight() + 2 * (memo_->GetTop() + memo_->GetContentTop());
    if (height != root->GetHeight()) {
      root->SetHeight(height);
      root->InvalidateLayout();
    }
    root->Relayout();
  }
  // Fades of an earlier message are removed before the opacity is restored, or they would go on
  // dimming the new text.
  if (TintControl* panel = hud_panels::AsControl(root)) {
    if (TintManager* manager = panel->GetManager()) {
      manager->RemoveEffects(panel, TintEffect::kFadeIn);
      manager->RemoveEffects(panel, TintEffect::kFadeOut);
    }
    panel->SetOpacity(1.0f);
    // A 3 s message waits 2 s and fades for 1 s. Below 1 s the wait is 0, and Update hides the
    // window before the fade has finished.
    if (panel->GetManager()) panel->FadeOut(0.0f, 1.0f, kFadeTime, std::max<int64_t>(remaining_ - kFadeTime, 0));
  }
}

void TMessageWindow::Update(int64_t /*now*/, int64_t elapsed) {
  // Below zero means that no time is running, which is also the state before the first text.
  if (!IsShown() || remaining_ < 0) return;
  remaining_ -= elapsed;
  if (remaining_ < 0) Hide();
}

// ---------------------------------------------------------------------------
// TSaveMessageWindow

int64_t TSaveMessageWindow::Now() const { return clock_ ? clock_() : static_cast<int64_t>(GetMicroseconds()); }

int32_t TSaveMessageWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  memo_ = nullptr;
  TintComponent* panel = interfaceManager ? interfaceManager->FindChild("SaveMessagePnl") : nullptr;
  SetRootComponent(panel);
  if (!panel) return -1;
  memo_ = FindComponentAs<TintMemo>("SaveMemo");
  FillMemo();
  return 0;
}

void TSaveMessageWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  memo_ = nullptr;
}

void TSaveMessageWindow::Setup(const char* key, float seconds) {
  textKey = key ? key : "";
  displaySeconds = seconds;
  FillMemo();
}

// Called from both Setup and BindComponents, so the key may be set before or after binding. An
// empty key leaves the memo as it is.
void TSaveMessageWindow::FillMemo() {
  if (!memo_ || textKey.empty()) return;
  TELocalizedString text;
  MakeLocalisedText(textKey.c_str(), &text);
  memo_->ClearItems();
  memo_->AddItem(text);
  memo_->InvalidateLayout();
}

// Showing again while the notice is up restarts the minimum time.
void TSaveMessageWindow::Show() {
  TWindow::Show();
  ++shows;
  shownAt_ = Now();
  hideRequested_ = 0;
}

// Only sets the flag; Update closes the window through TWindow::Hide, as calling this override
// there would just ask again.
void TSaveMessageWindow::Hide() { hideRequested_ = 1; }

void TSaveMessageWindow::Update(int64_t /*now*/, int64_t /*elapsed*/) {
  if (!IsShown() || !hideRequested_) return;
  // The clock of the show time, not the frame's.
  if (static_cast<double>(Now() - shownAt_) * 0.000001 >= static_cast<double>(displaySeconds)) TWindow::Hide();
}

// ---------------------------------------------------------------------------
// The match's players

void TMatchPlayers::Rebuild() {
  players.clear();
  if (!list) return;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TKZImage* image = list->GetImage(i);
    if (image && image->IsKindOf(TPlayerI::kClassId)) players.push_back(static_cast<TPlayerI*>(image));
  }
}

int32_t TMatchPlayers::Value(const TPlayerI* player, int32_t mode) {
  return mode == 2 ? player->hud.gold : player->hud.matchScore;
}

// ---------------------------------------------------------------------------
// TMultiplayerScoreWindow

int32_t TMultiplayerScoreWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  label_ = nullptr;
  TintComponent* panel = LoadPanel("MultiPlayerScorePanel", interfaceManager);
  if (!panel) {
    Hide();
    return -1;
  }
  SetRootComponent(panel);
  label_ = hud_panels::ChildOfKind<TintLabel>(panel, "ScoreLabel");
  if (label_) label_->InvalidateLayout();
  // Bound but hidden: Update does nothing until the window is shown.
  Hide();
  return 0;
}

void TMultiplayerScoreWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  label_ = nullptr;
}

void TMultiplayerScoreWindow::SetSplitScreenMode(int32_t mode) {
  TWindow::SetSplitScreenMode(mode);
  SetTextScale(label_, mode != 0 ? 0.75f : 1.0f);
}

void TMultiplayerScoreWindow::Update(int64_t /*now*/, int64_t /*elapsed*/) {
  if (!IsShown() || !local) return;
  if (list && static_cast<int32_t>(players.size()) != list->GetCount()) Rebuild();
  if (players.empty()) return;
  // These modes have no value to compare, so the label is taken down.
  if (gameMode == 1 || gameMode == 4) {
    if (label_) {
      label_->SetEnabled(false);
      SetShown(label_, false);
    }
    return;
  }
  // Mode 0 also gets the score text; modes above 4 have no key and leave the name empty.
  const char* key = gameMode == 2 ? "SYSTEM_RPK@GENERIC_STRINGS@GOLD"
                    : gameMode <= 4 ? "SYSTEM_RPK@GENERIC_STRINGS@SCORE"
                                    : nullptr;
  std::string name;
  if (key) {
    TELocalizedString text;
    MakeLocalisedText(key, &text);
    name = Utf8(text);
  }
  const int32_t mode = gameMode;
  // Highest first. The sort is stable, so tied players keep their order from one update to the
  // next. Other modes keep the order of the list.
  if (mode == 2 || mode == 3)
    std::stable_sort(players.begin(), players.end(),
                     [mode](const TPlayerI* a, const TPlayerI* b) { return Value(a, mode) > Value(b, mode); });
  const int32_t value = Value(local, mode);
  // The leader, or the runner-up when the local player leads. With 150, 120 (local) and 90 the
  // line ends in "120 (-30)"; a player alone gets "(+0)".
  const TPlayerI* rival = players[0] != local ? players[0] : players.size() > 1 ? players[1] : nullptr;
  const int32_t difference = rival ? value - Value(rival, mode) : 0;
  char line[256];
  // Only the plus needs adding, as %d writes the minus itself.
  std::snprintf(line, sizeof line, "%s: %d (%s%d)", name.c_str(), value, difference >= 0 ? "+" : "", difference);
  if (label_) {
    SetLabelText(label_, line);
    label_->SetEnabled(true);
    SetShown(label_, true);
  }
}

// ---------------------------------------------------------------------------
// TEndGameWindow

int32_t TEndGameWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  victory_ = defeat_ = nullptr;
  TintComponent* panel = LoadPanel("VictoryDefeatPanel", interfaceManager);
  SetRootComponent(panel);
  if (!panel) return -1;
  panel->InvalidateLayout();
  victory_ = panel->FindChild("Victory");
  defeat_ = panel->FindChild("Defeat");
  for (TintComponent* result : {victory_, defeat_})
    if (result) {
      result->InvalidateLayout();
      // Neither result may show before ShowResult has chosen one.
      result->SetVisible(false);
    }
  return 0;
}

void TEndGameWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  victory_ = defeat_ = nullptr;
}

void TEndGameWindow::SetSplitScreenMode(int32_t mode) {
  TWindow::SetSplitScreenMode(mode);
  SetTextScale(victory_, mode != 0 ? 0.75f : 1.0f);
  SetTextScale(defeat_, mode != 0 ? 0.75f : 1.0f);
}

// Reads players as they stand, so the list must be filled first, as Open does. An empty list is no
// victory in modes 2 and 3.
bool TEndGameWindow::IsVictory() const {
  if (gameMode == 1 || gameMode == 4) return matchEndedByScript;
  if (gameMode != 2 && gameMode != 3) return false;
  const TPlayerI* best = nullptr;
  for (const TPlayerI* player : players) {
    if (!best) {
      best = player;
      continue;
    }
    const int32_t value = Value(player, gameMode);
    const int32_t bestValue = Value(best, gameMode);
    // On equal values the local player replaces the best so far, and nobody else does: with 50
    // against 50 he wins wherever he stands in the list.
    if (value > bestValue || (value == bestValue && player == local)) best = player;
  }
  return best && best == local;
}

void TEndGameWindow::ShowResult() {
  const bool won = IsVictory();
  SetShown(victory_, false);
  SetShown(defeat_, false);
  SetShown(won ? victory_ : defeat_, true);
}

bool TEndGameWindow::IsResultShown() const {
  return (victory_ && victory_->IsVisible()) || (defeat_ && defeat_->IsVisible());
}

void TEndGameWindow::Open() {
  // Repeated calls during one match end are ignored, so opens counts once and the result is not
  // worked out again until Hide clears the latch.
  if (opened_) return;
  opened_ = true;
  ++opens;
  if (list && static_cast<int32_t>(players.size()) != list->GetCount()) Rebuild();
  Show();
  ShowResult();
}

void TEndGameWindow::Hide() {
  TWindow::Hide();
  opened_ = false;
}
