/*
 * Binds one set of frame widgets (title, status panel, button legend) for a family of screens,
 * each of which adds its own inner panel. A screen's bind runs the base bind first, because that
 * clears the frame pointers and sets the root that BindInnerPanel then searches. Button events
 * arrive at static callbacks with the window as self; frame buttons go on to the On...Pressed
 * handlers, the menus' own buttons to Press, which hands the choice to an owner object. The status
 * panel and the inner panel take turns on screen. The map screen also keeps description keys in
 * step with its list rows.
 */
#include "game/Menus/MultiplayerWindows.h"

#include "base/System/ETypes.h"
#include "game/Menus/TextHelpers.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"

namespace {

// Cleared by the family's first bind.
bool gMultiplayerFirstBind = true;

// The event is read as a record whose first field is the sending component's pointer; a null event
// gives a null sender, which the callers check for.
TintComponent* SenderOfMultiplayerEvent(void* event) {
  return event ? *static_cast<TintComponent* const*>(event) : nullptr;
}

// The inner panel's focused button, or null.
TintComponent* FocusedInnerButton(TintComponent* inner) {
  // The kind is tested before each cast or return, since the cast itself checks nothing; a focused
  // child that is not a button counts as no choice.
  if (!inner || !inner->IsKindOf(TintPanel::kClassId)) return nullptr;
  TintComponent* focused = static_cast<TintPanel*>(inner)->GetFocusedChild();
  return focused && focused->IsKindOf(TintButton::kClassId) ? focused : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The frame.

TMultiplayerUberMenuWindow::~TMultiplayerUberMenuWindow() {
  if (IsBound()) UnbindComponents();
}

// The flag is shared by the whole family, so after this the next bind that finds the outer panel
// hides it once more.
void TMultiplayerUberMenuWindow::ResetFirstBind() { gMultiplayerFirstBind = true; }

// Only forgets the pointers; the widgets themselves are not touched.
void TMultiplayerUberMenuWindow::ClearFrame() {
  inner_ = statusPanel_ = legend_ = nullptr;
  title_ = statusTitle_ = statusMessage_ = selectLabel_ = changeLabel_ = nullptr;
  statusBack_ = back_ = accept_ = repeatSearch_ = gamerCard_ = nullptr;
}

int32_t TMultiplayerUberMenuWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  // Cleared before the lookup, so a failed bind leaves no pointer to widgets of an earlier tree.
  // Derived binds test for a nonzero result and stop there.
  ClearFrame();
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("MultiplayerOuterPanel") : nullptr;
  if (!root) return E_FAIL;
  SetRootComponent(root);
  title_ = static_cast<TintLabel*>(FindComponentOfKind("MultiTitleLbl", TintLabel::kClassId, root));
  statusPanel_ = TWindow::FindComponent("StatusInnerPanel", root);
  legend_ = TWindow::FindComponent("MultiLegend", root);
  if (statusPanel_) {
    statusTitle_ =
        static_cast<TintLabel*>(FindComponentOfKind("TitleLbl", TintLabel::kClassId, statusPanel_));
    statusMessage_ =
        static_cast<TintLabel*>(FindComponentOfKind("StatusMessageLbl", TintLabel::kClassId, statusPanel_));
    // The status panel and the legend each have a "BackBtn"; the parent passed here tells them
    // apart, and OnFrameButton treats both as back.
    statusBack_ = SubscribeButton(statusPanel_, "BackBtn", &OnFrameButton);
  }
  if (legend_) {
    back_ = SubscribeButton(legend_, "BackBtn", &OnFrameButton);
    accept_ = SubscribeButton(legend_, "AcceptBtn", &OnFrameButton);
    repeatSearch_ = SubscribeButton(legend_, "RepeatSearchBtn", &OnFrameButton);
    gamerCard_ = SubscribeButton(legend_, "GamerCard", &OnFrameButton);
    selectLabel_ = static_cast<TintLabel*>(FindComponentOfKind("SelectLbl", TintLabel::kClassId, legend_));
    changeLabel_ = static_cast<TintLabel*>(FindComponentOfKind("ChangeLbl", TintLabel::kClassId, legend_));
  }
  // The frame starts hidden; the other screens' panels belong to their own
  // windows, which show and hide them.
  if (gMultiplayerFirstBind) {
    // Only the first window of the family to bind hides the root. A later bind must leave it
    // alone, or it would hide a frame that another screen may be showing.
    gMultiplayerFirstBind = false;
    if (root->IsVisible()) root->SetVisible(false);
  }
  if (title_) title_->SetTextKey("SYSTEM_RPK@MAINMENU@MULTIPLAYER");
  return 0;
}

void TMultiplayerUberMenuWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  ClearFrame();
}

TintComponent* TMultiplayerUberMenuWindow::BindInnerPanel(const char* name) {
  // Searches from the root, not from the present inner panel, so a second call can swap one panel
  // for another. When the name is not found, inner_ becomes null and FindComponent falls back to
  // the root.
  inner_ = TWindow::FindComponent(name, GetRootComponent());
  return inner_;
}

TintComponent* TMultiplayerUberMenuWindow::FindComponent(const char* name, TintComponent* parent) {
  // Search order: the given parent, then the inner panel, then the root. Names that recur in
  // several screens, such as "TitleLbl", thus resolve inside this screen's panel first.
  return TWindow::FindComponent(name, parent ? parent : (inner_ ? inner_ : GetRootComponent()));
}

void TMultiplayerUberMenuWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
  // Opening a screen returns it to its inner panel, even if it was last left on a status message.
  // The legend is not touched here and keeps its last mode.
  ShowInnerPanel();
}

void TMultiplayerUberMenuWindow::Hide() {
  TWindow::Hide();
  // The inner panel is hidden on its own because the other screens use the same root: left
  // visible, it would appear again beneath the next screen that opens.
  SetComponentEnabledVisible(inner_, false);
}

void TMultiplayerUberMenuWindow::OnFrameButton(void* self, void* event) {
  auto* window = static_cast<TMultiplayerUberMenuWindow*>(self);
  TintComponent* sender = SenderOfMultiplayerEvent(event);
  // The family shares the frame: only the shown window answers.
  if (!sender || !window->IsShown()) return;
  // Senders are matched by pointer. The sender is known to be non-null here, so a button that was
  // not found at bind time can't match.
  if (sender == window->accept_) {
    window->OnAcceptPressed();
  } else if (sender == window->back_ || sender == window->statusBack_) {
    window->OnBackPressed();
  } else if (sender == window->repeatSearch_) {
    window->OnRepeatSearchPressed();
  } else if (sender == window->gamerCard_) {
    window->OnGamerCardPressed();
  }
}

void TMultiplayerUberMenuWindow::ShowStatus(const char* textKey, bool withBack) {
  SetComponentEnabledVisible(statusPanel_, true);
  SetComponentEnabledVisible(inner_, false);
  // The status panel's own back button stays hidden in both cases; withBack is served by the
  // legend, where mode 3 shows back alone and mode 0 hides the legend.
  SetComponentEnabledVisible(statusBack_, false);
  SetLegendMode(withBack ? 3 : 0);
  SetComponentEnabledVisible(statusTitle_, false);
  // A null key hides the message label, so a text from an earlier status does not linger.
  if (textKey) {
    SetComponentEnabledVisible(statusMessage_, true);
    if (statusMessage_) statusMessage_->SetTextKey(textKey);
  } else {
    SetComponentEnabledVisible(statusMessage_, false);
  }
}

void TMultiplayerUberMenuWindow::ShowInnerPanel() {
  SetComponentEnabledVisible(statusPanel_, false);
  SetComponentEnabledVisible(inner_, true);
}

void TMultiplayerUberMenuWindow::SetLegendMode(int32_t mode) {
  // Starts from everything hidden, so a mode needs to name only what it shows. No mode turns the
  // two labels or the gamer card on again.
  for (TintComponent* c :
       {static_cast<TintComponent*>(accept_), static_cast<TintComponent*>(back_),
        static_cast<TintComponent*>(selectLabel_), static_cast<TintComponent*>(changeLabel_),
        static_cast<TintComponent*>(repeatSearch_), static_cast<TintComponent*>(gamerCard_)})
    SetComponentEnabledVisible(c, false);
  if (mode == 0) {
    SetComponentEnabledVisible(legend_, false);
    return;
  }
  SetComponentEnabledVisible(legend_, true);
  // The caption is set back on each call, since modes 9 and 11 put an invitation text on the same
  // button. Going from 9 to 6, for example, must bring "search again" back.
  if (repeatSearch_) repeatSearch_->SetTextKey("SYSTEM_RPK@MULTIPLAYER_PC@SEARCH_AGAIN");
  bool accept = false, back = false, search = false;
  switch (mode) {
    case 1:
    case 4:
    case 8:
    case 10:
    case 13:
      accept = back = true;
      break;
    case 2:
      accept = true;
      break;
    case 3:
    case 5:
    case 12:
      back = true;
      break;
    case 6:
      accept = back = search = true;
      break;
    case 7:
      back = search = true;
      break;
    case 9:
    // These two modes use the repeat-search button for inviting; a press still arrives at
    // OnRepeatSearchPressed, so the handler has to know the mode.
    case 11:
      back = search = true;
      if (repeatSearch_) repeatSearch_->SetTextKey("SYSTEM_RPK@PS3MULTIPLAYER@INVITE_FRIEND");
      break;
    default:
      // An unlisted mode shows the legend with no buttons in it.
      break;
  }
  SetComponentEnabledVisible(accept_, accept);
  SetComponentEnabledVisible(back_, back);
  SetComponentEnabledVisible(repeatSearch_, search);
}

// ---------------------------------------------------------------------------
// The screens.

int32_t TNewMatchSearchWindow::BindComponents(TintManager* interfaceManager) {
  // A missing frame is a failure; a missing inner panel is not, and the bind still returns 0.
  if (TMultiplayerUberMenuWindow::BindComponents(interfaceManager) != 0) return E_FAIL;
  BindInnerPanel("CustomMatchInnerPanel");
  return 0;
}

int32_t TMultiplayerMenuWindow::BindComponents(TintManager* interfaceManager) {
  if (TMultiplayerUberMenuWindow::BindComponents(interfaceManager) != 0) return E_FAIL;
  BindInnerPanel("VersusCoopMenu");
  return 0;
}

int32_t TMatchMenuWindow::BindComponents(TintManager* interfaceManager) {
  // Cleared before the base bind, so either early return leaves no button from an earlier tree for
  // Press to compare with.
  for (TintButton*& button : buttons_) button = nullptr;
  innerTitle_ = nullptr;
  if (TMultiplayerUberMenuWindow::BindComponents(interfaceManager) != 0) return 0;
  TintComponent* inner = BindInnerPanel("LiveMatchMenuInnerPanel");
  if (!inner) return 0;
  static const char* const kNames[4] = {"CustomMatchBtn", "QuickMatchBtn", "CreateMatchBtn", "InvitesBtn"};
  // The order of kNames fixes the meaning of each index: Press maps 0 to custom, 1 to quick, 2 to
  // create and 3 to invites. Change both together.
  for (int32_t i = 0; i < 4; ++i) buttons_[i] = SubscribeButton(inner, kNames[i], &OnMenuButton);
  innerTitle_ = static_cast<TintLabel*>(FindComponentOfKind("TitleLbl", TintLabel::kClassId, inner));
  // The invites button is subscribed and handled in Press but starts hidden.
  SetComponentEnabledVisible(buttons_[3], false);
  return 0;
}

void TMatchMenuWindow::UnbindComponents() {
  TMultiplayerUberMenuWindow::UnbindComponents();
  for (TintButton*& button : buttons_) button = nullptr;
  innerTitle_ = nullptr;
}

void TMatchMenuWindow::Press(TintComponent* button) {
  // Clicks and the accept button both come through here, so this one test covers both: no button,
  // no owner or a hidden window means nothing happens.
  if (!button || !matchOwner_ || !IsShown()) return;
  if (button == buttons_[0])
    matchOwner_->OpenCustomMatch();
  else if (button == buttons_[1])
    matchOwner_->OpenQuickMatch();
  else if (button == buttons_[2])
    matchOwner_->OpenCreateMatch();
  else if (button == buttons_[3])
    matchOwner_->OpenInvites();
}

void TMatchMenuWindow::OnMenuButton(void* self, void* event) {
  static_cast<TMatchMenuWindow*>(self)->Press(SenderOfMultiplayerEvent(event));
}

// Accept stands for a click on the focused button; with no button focused, Press gets null and
// returns.
void TMatchMenuWindow::OnAcceptPressed() { Press(FocusedInnerButton(GetInnerPanel())); }

int32_t TRankedMenuWindow::BindComponents(TintManager* interfaceManager) {
  // As in the match menu, cleared first so that a failed bind leaves nothing stale.
  ranked_ = nonRanked_ = splitScreen_ = leaderboards_ = nullptr;
  if (TMultiplayerUberMenuWindow::BindComponents(interfaceManager) != 0) return E_FAIL;
  TintComponent* inner = BindInnerPanel("VersusMenuInnerPanel");
  if (!inner) return 0;
  ranked_ = SubscribeButton(inner, "LiveRankedBtn", &OnChoice);
  nonRanked_ = SubscribeButton(inner, "LiveNonRankedBtn", &OnChoice);
  // These two are bound without a callback and hidden just below; Press has no case for them.
  splitScreen_ = SubscribeButton(inner, "SplitScreenBtn", nullptr);
  leaderboards_ = SubscribeButton(inner, "LeaderboardsBtn", nullptr);
  SetComponentEnabledVisible(splitScreen_, false);
  SetComponentEnabledVisible(leaderboards_, false);
  return 0;
}

void TRankedMenuWindow::UnbindComponents() {
  TMultiplayerUberMenuWindow::UnbindComponents();
  ranked_ = nonRanked_ = splitScreen_ = leaderboards_ = nullptr;
}

void TRankedMenuWindow::Press(TintComponent* button) {
  if (!button || !rankedOwner_ || !IsShown()) return;
  // Both choices call the same owner method; the flag alone tells ranked from non-ranked.
  if (button == ranked_)
    rankedOwner_->ChooseRanked(true);
  else if (button == nonRanked_)
    rankedOwner_->ChooseRanked(false);
}

void TRankedMenuWindow::OnChoice(void* self, void* event) {
  static_cast<TRankedMenuWindow*>(self)->Press(SenderOfMultiplayerEvent(event));
}

void TRankedMenuWindow::OnAcceptPressed() { Press(FocusedInnerButton(GetInnerPanel())); }

// ---------------------------------------------------------------------------
// The map choice.

TChooseMapMenuWindow::~TChooseMapMenuWindow() {
  // Needed beside the base destructor: once that one runs, this class's part is gone and a virtual
  // call no longer reaches the override that removes the list's listeners.
  if (IsBound()) UnbindComponents();
}

int32_t TChooseMapMenuWindow::BindComponents(TintManager* interfaceManager) {
  // Must come before list_ is overwritten, or the old list would keep calling this window. It also
  // nulls both pointers, so a failed bind leaves them empty.
  Unsubscribe();
  if (TMultiplayerUberMenuWindow::BindComponents(interfaceManager) != 0) return E_FAIL;
  TintComponent* inner = BindInnerPanel("MapSelection");
  if (!inner) return 0;
  // The name reads like a label, but the component is looked up as a list box and holds the map
  // rows.
  list_ = static_cast<TintListBox*>(FindComponentOfKind("StatusLbl", TintListBox::kClassId, inner));
  memo_ = static_cast<TintMemo*>(FindComponentOfKind("PrivateInstructionsMemo", TintMemo::kClassId, inner));
  if (list_) {
    list_->changeListeners.Add(this, &OnListChanged);
    list_->activateListeners.Add(this, &OnListActivated);
  }
  return 0;
}

void TChooseMapMenuWindow::Unsubscribe() {
  // With no list there is nothing to remove, so calling this twice, or before any bind, does no
  // harm.
  if (list_) {
    list_->changeListeners.Remove(this, &OnListChanged);
    list_->activateListeners.Remove(this, &OnListActivated);
  }
  list_ = nullptr;
  memo_ = nullptr;
}

void TChooseMapMenuWindow::UnbindComponents() {
  // The listeners go first, while the list pointer is still held; the base unbind follows.
  Unsubscribe();
  TMultiplayerUberMenuWindow::UnbindComponents();
}

void TChooseMapMenuWindow::OnListChanged(void* self, void*) {
  static_cast<TChooseMapMenuWindow*>(self)->ShowMapDescription();
}

void TChooseMapMenuWindow::OnListActivated(void* self, void*) {
  auto* window = static_cast<TChooseMapMenuWindow*>(self);
  // Activating a row counts as pressing accept, but only on the shown window.
  if (window->IsShown()) window->OnAcceptPressed();
}

void TChooseMapMenuWindow::FillMapList(const TMapChoiceRow* rows, int32_t count) {
  // Everything from the former list goes first, the description included, because Update would
  // otherwise write the old text back into the emptied memo.
  descriptionKeys_.clear();
  description_ = TELocalizedString();
  if (list_) {
    list_->ClearItems();
    list_->Select(-1);
  }
  if (memo_) memo_->ClearItems();
  for (int32_t i = 0; i < count; ++i) {
    // A null key is stored as an empty string, not skipped, so that entry i always belongs to list
    // row i.
    descriptionKeys_.emplace_back(rows[i].descriptionKey ? rows[i].descriptionKey : "");
    if (list_) list_->AddItem(TELocalizedString::FromKey(rows[i].nameKey ? rows[i].nameKey : ""));
  }
  if (count > 0 && list_) {
    list_->Select(0);
    // The first map's text is shown by a direct call. Should the selection also raise the change
    // event, the second pass merely clears and refills the memo.
    ShowMapDescription();
  }
}

int32_t TChooseMapMenuWindow::GetSelectedIndex() const { return list_ ? list_->GetSelected() : -1; }

void TChooseMapMenuWindow::ShowMapDescription() {
  if (memo_) memo_->ClearItems();
  const int32_t index = GetSelectedIndex();
  // Covers -1 (no list or no selection) and a row without a stored key; the memo then stays empty.
  if (index < 0 || index >= static_cast<int32_t>(descriptionKeys_.size())) return;
  MakeLocalisedText(descriptionKeys_[static_cast<size_t>(index)].c_str(), &description_);
  if (memo_) {
    memo_->AddItem(description_);
    memo_->Relayout();
  }
}

void TChooseMapMenuWindow::Update(int64_t, int64_t) {
  // Writes the description again when the memo is empty though a text is known, as after a bind to
  // a new memo. Once the memo has an item this returns early, so the text is not added on every
  // update.
  if (!memo_ || description_.IsEmpty() || memo_->text.GetCount() > 0) return;
  memo_->AddItem(description_);
  memo_->Relayout();
}
