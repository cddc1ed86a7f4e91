/*
 * Binds the multiplayer menu screens to named interface components and turns button and list
 * events into calls on the owning window. The screens build on one frame window, whose outer
 * panel, status panel and legend they share, and each adds an inner panel below that root. Binding
 * goes from frame to inner panel to the controls inside it; a lookup may find nothing, so later
 * code tests the pointers. Several screens keep texts, selections or rows in members beside the
 * components, so they can be filled or asked while unbound. Events reach static functions that get
 * the window as an untyped pointer, and presses count only while that window is shown.
 */
#include "game/Menus/FrontEnd/MultiplayerWindows.h"

#include <cstdio>

#include "base/System/ETypes.h"
#include "game/Menus/Core/TextHelpers.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "game/Settings/Multiplayer/MatchSettings.h"
#include "render/Resources/REImage.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"
#include "ui/Widgets/TabControl.h"

namespace {

// Cleared by the family's first bind.
bool gMultiplayerFirstBind = true;

// Reads the event as a block that begins with a pointer to the sending component, so an event
// passed here must have that layout. A null event gives a null sender, which the callers treat as
// no press.
TintComponent* SenderOfMultiplayerEvent(void* event) {
  return event ? *static_cast<TintComponent* const*>(event) : nullptr;
}

// The inner panel's focused button, or null.
TintComponent* FocusedInnerButton(TintComponent* inner) {
  // The inner panel is held as a plain component, so its kind is tested before the cast to
  // TintPanel.
  if (!inner || !inner->IsKindOf(TintPanel::kClassId)) return nullptr;
  TintComponent* focused = static_cast<TintPanel*>(inner)->GetFocusedChild();
  // Focus on something other than a button gives null, and the accept handlers built on this then
  // do nothing.
  return focused && focused->IsKindOf(TintButton::kClassId) ? focused : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The frame.

TMultiplayerUberMenuWindow::~TMultiplayerUberMenuWindow() {
  // Inside a destructor this call reaches the frame's own UnbindComponents, not a derived
  // override. A derived window with listeners to remove must therefore unbind in its own
  // destructor, as the map choice does.
  if (IsBound()) UnbindComponents();
}

// The flag belongs to the whole family, not to one window: after this, the next successful frame
// bind of whichever window comes first hides the outer panel again.
void TMultiplayerUberMenuWindow::ResetFirstBind() { gMultiplayerFirstBind = true; }

// Only forgets the pointers; it hides nothing and removes no listener.
void TMultiplayerUberMenuWindow::ClearFrame() {
  inner_ = statusPanel_ = legend_ = nullptr;
  title_ = statusTitle_ = statusMessage_ = selectLabel_ = changeLabel_ = nullptr;
  statusBack_ = back_ = accept_ = repeatSearch_ = gamerCard_ = nullptr;
}

// Fails only when there is no manager or no outer panel. A missing status panel, legend or button
// leaves its pointer null and the bind still succeeds.
int32_t TMultiplayerUberMenuWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  // Cleared before the root lookup, so that a failed bind leaves nulls and not components of an
  // earlier bind.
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
    // The status panel and the legend each have a "BackBtn"; the parent given to the search tells
    // them apart. Both presses end in OnBackPressed.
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
    // Windows that bind later find the flag cleared and leave the root's visibility alone. Without
    // it, binding one screen could hide the frame while another is showing it.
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

// A name that is not found sets the inner panel to null, and FindComponent then falls back to the
// root.
TintComponent* TMultiplayerUberMenuWindow::BindInnerPanel(const char* name) {
  inner_ = TWindow::FindComponent(name, GetRootComponent());
  return inner_;
}

// The search starts at the given parent, else the inner panel, else the root. Names such as
// "TitleLbl" occur in more than one panel, so a search without a parent favours the screen's own
// panel over the status panel.
TintComponent* TMultiplayerUberMenuWindow::FindComponent(const char* name, TintComponent* parent) {
  return TWindow::FindComponent(name, parent ? parent : (inner_ ? inner_ : GetRootComponent()));
}

// The rebind comes first because it can replace the inner panel pointer that ShowInnerPanel uses.
// Ending with ShowInnerPanel also drops a status message left from the last time the window was
// up.
void TMultiplayerUberMenuWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
  ShowInnerPanel();
}

void TMultiplayerUberMenuWindow::Hide() {
  TWindow::Hide();
  // The outer panel is shared, so this screen's inner panel is hidden by itself; left visible, it
  // would appear beside the next screen's panel.
  SetComponentEnabledVisible(inner_, false);
}

// Senders are matched by pointer. The sender is known not to be null by then, so a button that was
// not found at bind, and is null, cannot match.
void TMultiplayerUberMenuWindow::OnFrameButton(void* self, void* event) {
  auto* window = static_cast<TMultiplayerUberMenuWindow*>(self);
  TintComponent* sender = SenderOfMultiplayerEvent(event);
  // The family shares the frame: only the shown window answers.
  if (!sender || !window->IsShown()) return;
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

// Puts the status panel in place of the inner panel. With withBack the legend goes to mode 3,
// which has the back button alone; without it mode 0 hides the legend entirely. A null textKey
// hides the message.
void TMultiplayerUberMenuWindow::ShowStatus(const char* textKey, bool withBack) {
  SetComponentEnabledVisible(statusPanel_, true);
  SetComponentEnabledVisible(inner_, false);
  // The status panel's own back button stays hidden even when withBack is set, since the legend's
  // button does that work.
  SetComponentEnabledVisible(statusBack_, false);
  SetLegendMode(withBack ? 3 : 0);
  SetComponentEnabledVisible(statusTitle_, false);
  if (textKey) {
    SetComponentEnabledVisible(statusMessage_, true);
    if (statusMessage_) statusMessage_->SetTextKey(textKey);
  } else {
    SetComponentEnabledVisible(statusMessage_, false);
  }
}

// Undoes only the panel swap of ShowStatus. The legend keeps the mode ShowStatus gave it, so a
// screen that needs its buttons back must call SetLegendMode as well.
void TMultiplayerUberMenuWindow::ShowInnerPanel() {
  SetComponentEnabledVisible(statusPanel_, false);
  SetComponentEnabledVisible(inner_, true);
}

// Each mode picks a set out of accept, back and repeat search: mode 2 shows accept alone, mode 6
// all three. A number without a case, such as 14, shows the legend with none of them.
void TMultiplayerUberMenuWindow::SetLegendMode(int32_t mode) {
  // Everything is hidden before the mode is looked at. The select and change labels and the gamer
  // card are not shown again by any mode.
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
  // The usual text is put back on each call, because modes 9 and 11 relabel this button. Without
  // it, going from mode 9 to mode 7 would keep the invitation text.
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
    case 11:
      back = search = true;
      // Only the label changes: a press still arrives as OnRepeatSearchPressed, so a window using
      // this mode has to take that call as an invitation.
      if (repeatSearch_) repeatSearch_->SetTextKey("SYSTEM_RPK@PS3MULTIPLAYER@INVITE_FRIEND");
      break;
    default:
      break;
  }
  SetComponentEnabledVisible(accept_, accept);
  SetComponentEnabledVisible(back_, back);
  SetComponentEnabledVisible(repeatSearch_, search);
}

// ---------------------------------------------------------------------------
// The screens.

int32_t TNewMatchSearchWindow::BindComponents(TintManager* interfaceManager) {
  if (TMultiplayerUberMenuWindow::BindComponents(interfaceManager) != 0) return E_FAIL;
  // The result is not checked: a missing inner panel does not fail the bind, and the frame works
  // without it.
  BindInnerPanel("CustomMatchInnerPanel");
  return 0;
}

int32_t TMultiplayerMenuWindow::BindComponents(TintManager* interfaceManager) {
  if (TMultiplayerUberMenuWindow::BindComponents(interfaceManager) != 0) return E_FAIL;
  BindInnerPanel("VersusCoopMenu");
  return 0;
}

int32_t TMatchMenuWindow::BindComponents(TintManager* interfaceManager) {
  // Cleared ahead of the frame's bind, so the early returns below leave no button from an earlier
  // bind for Press to match.
  for (TintButton*& button : buttons_) button = nullptr;
  innerTitle_ = nullptr;
  if (TMultiplayerUberMenuWindow::BindComponents(interfaceManager) != 0) return 0;
  TintComponent* inner = BindInnerPanel("LiveMatchMenuInnerPanel");
  if (!inner) return 0;
  static const char* const kNames[4] = {"CustomMatchBtn", "QuickMatchBtn", "CreateMatchBtn", "InvitesBtn"};
  // The order of kNames is a contract with Press, which reads index 0 as custom match, 1 as quick
  // match, 2 as create match and 3 as invites.
  for (int32_t i = 0; i < 4; ++i) buttons_[i] = SubscribeButton(inner, kNames[i], &OnMenuButton);
  innerTitle_ = static_cast<TintLabel*>(FindComponentOfKind("TitleLbl", TintLabel::kClassId, inner));
  // The invites button is hidden after being subscribed, so Press can serve it as soon as
  // something shows it again.
  SetComponentEnabledVisible(buttons_[3], false);
  return 0;
}

void TMatchMenuWindow::UnbindComponents() {
  TMultiplayerUberMenuWindow::UnbindComponents();
  for (TintButton*& button : buttons_) button = nullptr;
  innerTitle_ = nullptr;
}

// Serves both a click and the legend's accept. The null test matters: a button missing from the
// panel is null in buttons_ and would otherwise match a null sender.
void TMatchMenuWindow::Press(TintComponent* button) {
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

// Accept counts as a press of the focused button; with no button in focus, Press gets null and
// returns.
void TMatchMenuWindow::OnAcceptPressed() { Press(FocusedInnerButton(GetInnerPanel())); }

int32_t TRankedMenuWindow::BindComponents(TintManager* interfaceManager) {
  ranked_ = nonRanked_ = splitScreen_ = leaderboards_ = nullptr;
  if (TMultiplayerUberMenuWindow::BindComponents(interfaceManager) != 0) return E_FAIL;
  TintComponent* inner = BindInnerPanel("VersusMenuInnerPanel");
  if (!inner) return 0;
  ranked_ = SubscribeButton(inner, "LiveRankedBtn", &OnChoice);
  nonRanked_ = SubscribeButton(inner, "LiveNonRankedBtn", &OnChoice);
  // These two get no handler and are hidden below; Press has no branch for them either.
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

// Both choices end in the same owner call, with true for ranked and false for non-ranked. Hidden
// windows and windows without an owner ignore the press.
void TRankedMenuWindow::Press(TintComponent* button) {
  if (!button || !rankedOwner_ || !IsShown()) return;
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
  // The list's listeners hold this window's address, so they must go before the window does. The
  // frame's destructor would not run Unsubscribe, because this class's part is already destroyed
  // by then.
  if (IsBound()) UnbindComponents();
}

int32_t TChooseMapMenuWindow::BindComponents(TintManager* interfaceManager) {
  // Runs before list_ is overwritten; otherwise the old list would keep calling this window, or
  // the same list would hold its listeners twice.
  Unsubscribe();
  if (TMultiplayerUberMenuWindow::BindComponents(interfaceManager) != 0) return E_FAIL;
  TintComponent* inner = BindInnerPanel("MapSelection");
  if (!inner) return 0;
  // This "StatusLbl" is a list box holding the map names. The friends and invites panels use the
  // same component name, so the search must start at this inner panel.
  list_ = static_cast<TintListBox*>(FindComponentOfKind("StatusLbl", TintListBox::kClassId, inner));
  memo_ = static_cast<TintMemo*>(FindComponentOfKind("PrivateInstructionsMemo", TintMemo::kClassId, inner));
  if (list_) {
    list_->changeListeners.Add(this, &OnListChanged);
    list_->activateListeners.Add(this, &OnListActivated);
  }
  return 0;
}

// Each Remove must name the same window and function as its Add. With list_ set to null
// afterwards, a second call does nothing.
void TChooseMapMenuWindow::Unsubscribe() {
  if (list_) {
    list_->changeListeners.Remove(this, &OnListChanged);
    list_->activateListeners.Remove(this, &OnListActivated);
  }
  list_ = nullptr;
  memo_ = nullptr;
}

void TChooseMapMenuWindow::UnbindComponents() {
  // Comes before the frame's unbind, while list_ still points at the bound component.
  Unsubscribe();
  TMultiplayerUberMenuWindow::UnbindComponents();
}

void TChooseMapMenuWindow::OnListChanged(void* self, void*) {
  static_cast<TChooseMapMenuWindow*>(self)->ShowMapDescription();
}

void TChooseMapMenuWindow::OnListActivated(void* self, void*) {
  auto* window = static_cast<TChooseMapMenuWindow*>(self);
  // Activation acts like accept and so needs the window shown; a mere change of selection only
  // refreshes the description and has no such test.
  if (window->IsShown()) window->OnAcceptPressed();
}

// Item i of the list and descriptionKeys_[i] describe the same map. A null key becomes an empty
// string instead of being skipped, so the two stay in step.
void TChooseMapMenuWindow::FillMapList(const TMapChoiceRow* rows, int32_t count) {
  // Keys and description go first: should clearing the list raise a change event,
  // ShowMapDescription finds no key of the old maps, and Update has no old text to put back.
  descriptionKeys_.clear();
  description_ = TELocalizedString();
  if (list_) {
    list_->ClearItems();
    list_->Select(-1);
  }
  if (memo_) memo_->ClearItems();
  for (int32_t i = 0; i < count; ++i) {
    descriptionKeys_.emplace_back(rows[i].descriptionKey ? rows[i].descriptionKey : "");
    if (list_) list_->AddItem(TELocalizedString::FromKey(rows[i].nameKey ? rows[i].nameKey : ""));
  }
  if (count > 0 && list_) {
    list_->Select(0);
    // Called directly, so the first description appears whether or not Select raises the change
    // event.
    ShowMapDescription();
  }
}

int32_t TChooseMapMenuWindow::GetSelectedIndex() const { return list_ ? list_->GetSelected() : -1; }

void TChooseMapMenuWindow::ShowMapDescription() {
  if (memo_) memo_->ClearItems();
  const int32_t index = GetSelectedIndex();
  // The index comes from the list and the keys from FillMapList. The test covers -1, for no list
  // or no selection, and a list with more items than keys.
  if (index < 0 || index >= static_cast<int32_t>(descriptionKeys_.size())) return;
  // The text is built into a member and not a local, so that Update can add it again later.
  MakeLocalisedText(descriptionKeys_[static_cast<size_t>(index)].c_str(), &description_);
  if (memo_) {
    memo_->AddItem(description_);
    memo_->Relayout();
  }
}

// Puts the kept description back when the memo has no lines, as after a bind that found a fresh
// memo. A memo with text is left alone, so repeated calls add nothing.
void TChooseMapMenuWindow::Update(int64_t, int64_t) {
  if (!memo_ || description_.IsEmpty() || memo_->text.GetCount() > 0) return;
  memo_->AddItem(description_);
  memo_->Relayout();
}

// ---------------------------------------------------------------------------
// The match settings.

namespace {

// Tells the two buttons apart by component name, so these strings must stay equal to the names
// subscribed in BindComponents.
void OnCreateMatchButton(void* self, void* event) {
  auto* window = static_cast<TCreateMatchWindow*>(self);
  TintComponent* sender = SenderOfMultiplayerEvent(event);
  if (!sender || !window->IsShown()) return;
  const TEString& name = sender->GetName();
  if (name == "AcceptBtn")
    window->OnAcceptPressed();
  else if (name == "BackBtn")
    window->OnBackPressed();
}

// A change needs no action here, because GetSelected asks the control itself when the choice is
// wanted.
void OnTabChanged(void*, void*) {}

}  // namespace

int32_t TCreateMatchWindow::BindComponents(TintManager* interfaceManager) {
  // Only the pointers are reset. The values, selection and shown state of a tab outlive the bind.
  for (TabState& tab : tabs_) tab.control = nullptr, tab.label = nullptr;
  titleLabel_ = controllerLabel_ = nullptr;
  backButton_ = acceptButton_ = nullptr;
  if (TMultiplayerUberMenuWindow::BindComponents(interfaceManager) != 0) return E_FAIL;
  TintComponent* inner = BindInnerPanel("CreateMatchInnerPanel");
  if (!inner) return 0;
  // Both arrays run in the order of the Tab enumeration, since the loop index is used as a Tab.
  // Reordering one alone would pair a tab with the wrong label or options.
  static const char* const kTabs[kTabCount] = {"DurationTab", "ScoreLimitTab", "FriendsOnlyTab", "NumPlayersTab"};
  static const char* const kLabels[kTabCount] = {"TimeLimitLbl", "ScoreLimitLbl", "FriendsOnlyLbl", "NumPlayersLbl"};
  for (int32_t i = 0; i < kTabCount; ++i) {
    tabs_[i].control = static_cast<TintTabControl*>(FindComponentOfKind(kTabs[i], TintTabControl::kClassId, inner));
    if (tabs_[i].control) tabs_[i].control->changeListeners.Add(this, &OnTabChanged);
    tabs_[i].label = static_cast<TintLabel*>(FindComponentOfKind(kLabels[i], TintLabel::kClassId, inner));
  }
  backButton_ = SubscribeButton(inner, "BackBtn", &OnCreateMatchButton);
  acceptButton_ = SubscribeButton(inner, "AcceptBtn", &OnCreateMatchButton);
  titleLabel_ = static_cast<TintLabel*>(FindComponentOfKind("TitleLbl", TintLabel::kClassId, inner));
  controllerLabel_ = static_cast<TintLabel*>(FindComponentOfKind("ControllerMessageLbl", TintLabel::kClassId, inner));
  // The legend's buttons serve in place of the panel's own.
  ShowTab(kPlayersTab, false);
  ShowTab(kFriendsTab, false);
  SetComponentEnabledVisible(backButton_, false);
  SetComponentEnabledVisible(acceptButton_, false);
  // Selections set while there were no controls are passed to the ones just found.
  for (int32_t i = 0; i < kTabCount; ++i) SetSelected(static_cast<Tab>(i), tabs_[i].selected);
  // A title chosen before the bind had no label to go to; its key was kept for this moment.
  if (!titleKey_.empty()) SetTitle(titleKey_.c_str());
  return 0;
}

void TCreateMatchWindow::UnbindComponents() {
  for (TabState& tab : tabs_) {
    // The listener is removed while the control's pointer is still held, and the frame is unbound
    // last.
    if (tab.control) tab.control->changeListeners.Remove(this, &OnTabChanged);
    tab.control = nullptr;
    tab.label = nullptr;
  }
  titleLabel_ = controllerLabel_ = nullptr;
  backButton_ = acceptButton_ = nullptr;
  TMultiplayerUberMenuWindow::UnbindComponents();
}

// While bound, the control decides: the player can move it without the stored index following. The
// stored index answers only when there is no control.
int32_t TCreateMatchWindow::GetSelected(Tab tab) const {
  const TabState& t = tabs_[tab];
  return t.control ? t.control->GetSelected() : t.selected;
}

void TCreateMatchWindow::SetSelected(Tab tab, int32_t index) {
  tabs_[tab].selected = index;
  if (tabs_[tab].control) tabs_[tab].control->SetSelected(index);
}

// Translates the selected position into the option's number. With duration values 5, 10, 15, 20,
// 25 and 30, index 2 gives 15; index -1 or 6 gives the fallback.
int32_t TCreateMatchWindow::SelectedValue(Tab tab, int32_t fallback) const {
  const int32_t index = GetSelected(tab);
  const std::vector<int32_t>& values = tabs_[tab].values;
  return index >= 0 && index < static_cast<int32_t>(values.size()) ? values[static_cast<size_t>(index)] : fallback;
}

void TCreateMatchWindow::ShowTab(Tab tab, bool shown) {
  tabs_[tab].shown = shown;
  SetComponentEnabledVisible(tabs_[tab].control, shown);
  SetComponentEnabledVisible(tabs_[tab].label, shown);
}

// Values and control items are emptied together, as both are read by the same index. The selected
// index is left as it was, so callers set it anew after filling.
void TCreateMatchWindow::ClearTab(Tab tab) {
  tabs_[tab].values.clear();
  if (tabs_[tab].control) tabs_[tab].control->ClearItems();
}

// The value's position in the vector must equal the text's position in the control, so options are
// added through here and not to one side alone.
void TCreateMatchWindow::AddOption(Tab tab, const TELocalizedString& text, int32_t value) {
  tabs_[tab].values.push_back(value);
  if (tabs_[tab].control) tabs_[tab].control->text.AddCopy(text);
}

// Adds start, start + step and so on, with end included when it is hit: 0 to 10 by 4 gives 0, 4
// and 8. A step of 0 or less adds just the start, and an end below the start adds nothing. The
// 64-bit counter keeps v + step from overflowing near the top of the 32-bit range.
void TCreateMatchWindow::AddOptions(Tab tab, const char* key, int32_t start, int32_t end, int32_t step) {
  for (int64_t v = start; v <= end; v += step > 0 ? step : 1) {
    TELocalizedString text = TELocalizedString::FromKey(key);
    text.Format(static_cast<int32_t>(v));
    AddOption(tab, text, static_cast<int32_t>(v));
    if (step <= 0) break;
  }
}

// The key must not be null, as it is copied into a string. It is kept so that a later bind can set
// the title again.
void TCreateMatchWindow::SetTitle(const char* key) {
  titleKey_ = key;
  if (titleLabel_) titleLabel_->SetTextKey(key);
}

void TCreateMatchWindow::FillDurationTab() {
  ClearTab(kDurationTab);
  // Gives six options, 5 to 30 minutes; index 0, the one ResetTabSelections picks, means 5
  // minutes.
  AddOptions(kDurationTab, "SYSTEM_RPK@CREATE_MATCH_MENU@MINUTES", 5, 30, 5);
  if (tabs_[kDurationTab].control) tabs_[kDurationTab].control->Relayout();
}

void TCreateMatchWindow::FillPlayerAndScoreTabs(const MapListEntry& map, const MultiplayerMapList& list) {
  ClearTab(kPlayersTab);
  AddOptions(kPlayersTab, "SYSTEM_RPK@CREATE_MATCH_MENU@PLAYERS", map.minPlayers, map.maxPlayers, 1);
  // Picks the last option, the map's largest player count: 2 to 4 players gives values 2, 3 and 4,
  // and index 2 is selected. An empty range gives -1, no selection.
  SetSelected(kPlayersTab, static_cast<int32_t>(tabs_[kPlayersTab].values.size()) - 1);
  const bool versus = map.gameMode == kGameModePlunder || map.gameMode == kGameModeDeathMatch;
  ShowTab(kDurationTab, versus);
  ShowTab(kScoreTab, versus);
  ClearTab(kScoreTab);
  // Other modes leave the score tab hidden and without values, so SelectedValue returns its
  // fallback for it.
  if (!versus) return;
  const bool gold = map.gameMode == kGameModePlunder;
  scoreLabelKey_ = gold ? "SYSTEM_RPK@CREATE_MATCH_MENU@GOLD_LIMIT" : "SYSTEM_RPK@CREATE_MATCH_MENU@SCORE_LIMIT";
  scoreTextKey_ = gold ? "SYSTEM_RPK@CREATE_MATCH_MENU@GOLD" : "SYSTEM_RPK@CREATE_MATCH_MENU@POINTS";
  // The unlimited choice comes first with value 0, the number the lobby's SetScoreLimitText also
  // reads as no limit.
  AddOption(kScoreTab,
            TELocalizedString::FromKey(gold ? "SYSTEM_RPK@CREATE_MATCH_MENU@NO_GOLD_LIMIT"
                                            : "SYSTEM_RPK@CREATE_MATCH_MENU@NO_SCORE_LIMIT"),
            0);
  const ScoreLimitRange& range = gold ? list.plunderLimits : list.deathMatchLimits;
  AddOptions(kScoreTab, scoreTextKey_.c_str(), range.minimum, range.maximum, range.step);
  // Finds the option equal to the map's own limit. With a range of 500 to 1500 by 500 the values
  // are 0, 500, 1000 and 1500, so a limit of 1000 selects index 2. A limit that is not among them
  // leaves -1, no selection.
  int32_t selected = -1;
  const std::vector<int32_t>& values = tabs_[kScoreTab].values;
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] == map.scoreLimit) selected = static_cast<int32_t>(i);
  SetSelected(kScoreTab, selected);
  if (tabs_[kScoreTab].label) tabs_[kScoreTab].label->SetTextKey(scoreLabelKey_.c_str());
  if (tabs_[kScoreTab].control) tabs_[kScoreTab].control->Relayout();
}

// Index 0 is the first option of each tab, which for players is the smallest count. Run after
// FillPlayerAndScoreTabs, it replaces the choices made there, so a layout belongs before that
// fill.
void TCreateMatchWindow::ResetTabSelections() {
  for (int32_t i = 0; i < kTabCount; ++i) SetSelected(static_cast<Tab>(i), 0);
}

void TCreateMatchWindow::ApplyVersusLayout() {
  ShowInnerPanel();
  // The options are filled before ResetTabSelections, so that index 0 refers to an item that
  // exists. The score options are not filled here; they depend on the map and come from
  // FillPlayerAndScoreTabs.
  FillDurationTab();
  ShowTab(kDurationTab, true);
  ShowTab(kScoreTab, true);
  ShowTab(kFriendsTab, false);
  ResetTabSelections();
  SetTitle("SYSTEM_RPK@MULTIPLAYER_PC@CREATE_VERSUS");
}

void TCreateMatchWindow::ApplyCoopLayout() {
  ShowInnerPanel();
  FillDurationTab();
  ShowTab(kDurationTab, false);
  ShowTab(kScoreTab, false);
  ShowTab(kFriendsTab, false);
  SetTitle("SYSTEM_RPK@CREATE_MATCH_MENU@COOP_LIVE_TITLE");
  ResetTabSelections();
  // Cooperative play leaves the duration, score and friends tabs hidden, so the screen accepts by
  // itself. This stays last, since the accept handler may read the selections or leave the screen.
  OnAcceptPressed();
}

// Differs from the versus layout in its title and in not touching the friends tab, which
// BindComponents has hidden.
void TCreateMatchWindow::ApplySplitscreenLayout() {
  ShowInnerPanel();
  FillDurationTab();
  ShowTab(kDurationTab, true);
  ShowTab(kScoreTab, true);
  ResetTabSelections();
  SetTitle("SYSTEM_RPK@SPLITSCREEN@CREATE_MATCH");
}

// ---------------------------------------------------------------------------
// The match lobby.

int32_t TNewMatchLobbyWindow::BindComponents(TintManager* interfaceManager) {
  // Drops the old pointers first, so an early return leaves none behind. Names, pictures and shown
  // flags of the slots are kept and applied again below.
  UnbindComponents();
  if (TMultiplayerUberMenuWindow::BindComponents(interfaceManager) != 0) return E_FAIL;
  TintComponent* inner = BindInnerPanel("MultiplayerLobbyInnerPanel");
  if (!inner) return 0;
  char name[32];
  for (int32_t i = 0; i < kSlots; ++i) {
    Slot& slot = slots_[i];
    // Component names count from 1 while slots count from 0: slot 0 is "UserButton1".
    std::snprintf(name, sizeof name, "UserButton%d", i + 1);
    slot.button = SubscribeButton(inner, name, &OnLobbyButton);
    std::snprintf(name, sizeof name, "ColorImage%d", i + 1);
    slot.colour = TWindow::FindComponent(name, inner);
    std::snprintf(name, sizeof name, "StatusImage%d", i + 1);
    slot.status = TWindow::FindComponent(name, inner);
    // Writes the slot number and then a 2, so slot 0 looks for "StatusImage12" and slot 1 for
    // "StatusImage22".
    std::snprintf(name, sizeof name, "StatusImage%d%d", i + 1, 2);
    slot.ready = TWindow::FindComponent(name, inner);
  }
  auto label = [&](const char* n) { return static_cast<TintLabel*>(FindComponentOfKind(n, TintLabel::kClassId, inner)); };
  titleLabel_ = label("TitleLbl");
  timerLabel_ = label("TimerLabel");
  durationLabel_ = label("DurationLabel");
  durationTitle_ = label("DurationTitleLabel");
  scoreLabel_ = label("ScoreLimitLabel");
  scoreTitle_ = label("ScoreLimitTitleLabel");
  modeLabel_ = label("GameModeLabel");
  mapLabel_ = label("MapNameLabel");
  backButton_ = SubscribeButton(inner, "BackBtn", &OnLobbyButton);
  connectionLabel_ = TWindow::FindComponent("ConnectionLbl", inner);
  for (int32_t i = 0; i < 3; ++i) {
    // Unlike the slot names these count from 0, so the index equals the quality that
    // ShowConnectionQuality compares it with.
    std::snprintf(name, sizeof name, "Connection%d", i);
    connection_[i] = TWindow::FindComponent(name, inner);
  }
  // What was shown before the bind goes to the new components.
  for (int32_t i = 0; i < kSlots; ++i) {
    SetPlayerSlot(i, slots_[i].shown, slots_[i].colourShown);
    // Needed here because SetSlotColour skips a reference it already holds and would not load the
    // picture into the new component.
    ShowSlotPicture(slots_[i]);
    if (slots_[i].button && !slots_[i].text.empty()) SetControlTextUtf8(slots_[i].button, slots_[i].text.c_str());
  }
  if (!mapKey_.empty() && mapLabel_) mapLabel_->SetTextKey(mapKey_.c_str());
  return 0;
}

void TNewMatchLobbyWindow::UnbindComponents() {
  for (Slot& slot : slots_) slot.button = nullptr, slot.colour = slot.status = slot.ready = nullptr;
  timerLabel_ = durationLabel_ = durationTitle_ = scoreLabel_ = scoreTitle_ = modeLabel_ = mapLabel_ = titleLabel_ =
      nullptr;
  backButton_ = nullptr;
  connectionLabel_ = nullptr;
  for (TintComponent*& c : connection_) c = nullptr;
  // BindComponents also calls this on a window that was not bound yet, so the frame is unbound
  // only when there is a bind to undo.
  if (IsBound()) TMultiplayerUberMenuWindow::UnbindComponents();
}

void TNewMatchLobbyWindow::OnLobbyButton(void* self, void* event) {
  auto* window = static_cast<TNewMatchLobbyWindow*>(self);
  TintComponent* sender = SenderOfMultiplayerEvent(event);
  if (!sender || !window->IsShown()) return;
  if (sender == window->backButton_) window->OnBackPressed();
  // A player's button shows nothing more.
}

void TNewMatchLobbyWindow::OnRepeatSearchPressed() {}

void TNewMatchLobbyWindow::SetPlayerSlot(int32_t slot, bool buttonShown, bool colourShown) {
  // The mask brings any number to 0 or 1, so slot 2 means slot 0 and no index leaves the pair.
  Slot& s = slots_[slot & 1];
  s.shown = buttonShown;
  s.colourShown = colourShown;
  SetComponentEnabledVisible(s.button, buttonShown);
  SetComponentEnabledVisible(s.colour, colourShown);
  // Each call also hides the status and ready images, so ShowSlotReady has to come after it.
  SetComponentEnabledVisible(s.status, false);
  SetComponentEnabledVisible(s.ready, false);
}

void TNewMatchLobbyWindow::SetSlotName(int32_t slot, const char* utf8) {
  Slot& s = slots_[slot & 1];
  const std::string text = utf8 ? utf8 : "";
  // An unchanged name leaves the button alone, so this can be called repeatedly without setting
  // the text each time.
  if (s.text == text) return;
  s.text = text;
  if (s.button) SetControlTextUtf8(s.button, text.c_str());
}

void TNewMatchLobbyWindow::SetSlotNameKey(int32_t slot, const char* key) {
  Slot& s = slots_[slot & 1];
  s.text = key ? key : "";
  if (s.button) s.button->SetTextKey(s.text.c_str());
}

void TNewMatchLobbyWindow::ShowSlotReady(int32_t slot, bool ready) {
  SetComponentEnabledVisible(slots_[slot & 1].ready, ready);
}

void TNewMatchLobbyWindow::SetSlotColour(int32_t slot, int32_t picture, const std::string& reference) {
  Slot& s = slots_[slot & 1];
  s.picture = picture;
  // The number is stored either way, but the image is loaded only when the reference differs from
  // the last one.
  if (s.pictureName == reference) return;
  s.pictureName = reference;
  ShowSlotPicture(s);
}

TintImage* TNewMatchLobbyWindow::ColourImage(const Slot& slot) {
  return slot.colour && slot.colour->IsKindOf(TintImage::kClassId) ? static_cast<TintImage*>(slot.colour) : nullptr;
}

// The texture's target is set before LoadImages, which loads from it. An empty reference returns
// early and leaves the image showing what it had.
void TNewMatchLobbyWindow::ShowSlotPicture(Slot& slot) {
  TintImage* image = ColourImage(slot);
  if (!image || slot.pictureName.empty()) return;
  image->texture.SetTargetByName(slot.pictureName.c_str());
  image->LoadImages();
}

// Reports the picture the image component really holds, not the reference asked for. The result is
// empty when the component, its picture or the picture's name is missing.
std::string TNewMatchLobbyWindow::GetSlotColourImage(int32_t slot) const {
  const TintImage* image = ColourImage(slots_[slot & 1]);
  const TREImage* picture = image ? image->GetImage(0) : nullptr;
  return picture && picture->GetName().CStr() ? picture->GetName().CStr() : "";
}

// Exactly one of the three marks shows for 0, 1 or 2; another number leaves just the label.
void TNewMatchLobbyWindow::ShowConnectionQuality(int32_t quality) {
  quality_ = quality;
  SetComponentEnabledVisible(connectionLabel_, true);
  for (int32_t i = 0; i < 3; ++i) SetComponentEnabledVisible(connection_[i], quality == i);
}

void TNewMatchLobbyWindow::HideConnectionQuality() {
  quality_ = -1;
  SetComponentEnabledVisible(connectionLabel_, false);
  for (TintComponent* c : connection_) SetComponentEnabledVisible(c, false);
}

void TNewMatchLobbyWindow::SetTimerText(int32_t seconds) {
  // Formats the text only when the number of seconds changes.
  if (seconds == timer_) return;
  timer_ = seconds;
  TELocalizedString text = TELocalizedString::FromKey("SYSTEM_RPK@MATCH_LOBBY@TIMER_TEXT");
  text.Format(seconds);
  SetLabelTextIfChanged(timerLabel_, text);
}

void TNewMatchLobbyWindow::ShowWaitingText() {
  // Replaces the remembered seconds, so that a countdown resuming at the same number, say 10,
  // waiting text, then 10 again, is not taken for unchanged. The mark must therefore lie outside
  // the seconds passed to SetTimerText.
  timer_ = kTimerWaiting;
  if (timerLabel_) timerLabel_->SetTextKey("SYSTEM_RPK@MATCH_LOBBY@WAIT_ON_PLAYERS");
}

void TNewMatchLobbyWindow::SetDurationText(int32_t minutes) {
  TELocalizedString text = TELocalizedString::FromKey("SYSTEM_RPK@MATCH_LOBBY@MINUTES");
  text.Format(minutes);
  SetLabelTextIfChanged(durationLabel_, text);
  // Setting the text also shows the labels, so a caller that wants them hidden must call
  // ShowDurationLabels(false) afterwards; the score limit works the same way.
  ShowDurationLabels(true);
}

void TNewMatchLobbyWindow::SetScoreLimitText(int32_t limit) {
  if (scoreTitle_) scoreTitle_->SetTextKey("SYSTEM_RPK@MATCH_LOBBY@SCORE_LIMIT");
  if (limit == 0) {
    if (scoreLabel_) scoreLabel_->SetTextKey("SYSTEM_RPK@MATCH_LOBBY@NO_SCORE_LIMIT");
  } else {
    TELocalizedString text = TELocalizedString::FromKey("SYSTEM_RPK@MATCH_LOBBY@SCORE");
    text.Format(limit);
    SetLabelTextIfChanged(scoreLabel_, text);
  }
  ShowScoreLabels(true);
}

void TNewMatchLobbyWindow::ShowDurationLabels(bool shown) {
  durationShown_ = shown;
  SetComponentEnabledVisible(durationLabel_, shown);
  SetComponentEnabledVisible(durationTitle_, shown);
}

void TNewMatchLobbyWindow::ShowScoreLabels(bool shown) {
  scoreShown_ = shown;
  SetComponentEnabledVisible(scoreLabel_, shown);
  SetComponentEnabledVisible(scoreTitle_, shown);
}

void TNewMatchLobbyWindow::SetRankedText(bool ranked) {
  if (modeLabel_)
    modeLabel_->SetTextKey(ranked ? "SYSTEM_RPK@VERSUS_MENU@RANKED" : "SYSTEM_RPK@VERSUS_MENU@NON_RANKED");
}

void TNewMatchLobbyWindow::SetMapName(const char* key) {
  // Kept even without a label, for BindComponents to apply; a null key is stored as empty.
  mapKey_ = key ? key : "";
  if (mapLabel_) mapLabel_->SetTextKey(mapKey_.c_str());
}

// ---------------------------------------------------------------------------
// Friends and invitations.

TInviteFriendWindow::~TInviteFriendWindow() {
  // Needed here for the same reason as in the map choice: the names list would otherwise keep
  // listeners pointing at a destroyed window.
  if (IsBound()) UnbindComponents();
}

int32_t TInviteFriendWindow::BindComponents(TintManager* interfaceManager) {
  Unsubscribe();
  if (TMultiplayerUberMenuWindow::BindComponents(interfaceManager) != 0) return E_FAIL;
  TintComponent* inner = BindInnerPanel("FriendsPanel");
  if (!inner) return 0;
  namesList_ = static_cast<TintListBox*>(FindComponentOfKind("NamesLbl", TintListBox::kClassId, inner));
  // Row i of both lists belongs to the same friend. Only the names list gets listeners; the status
  // list merely follows it.
  statusList_ = static_cast<TintListBox*>(FindComponentOfKind("StatusLbl", TintListBox::kClassId, inner));
  if (namesList_) {
    namesList_->changeListeners.Add(this, &OnNamesChanged);
    namesList_->activateListeners.Add(this, &OnNamesActivated);
  }
  return 0;
}

void TInviteFriendWindow::Unsubscribe() {
  if (namesList_) {
    namesList_->changeListeners.Remove(this, &OnNamesChanged);
    namesList_->activateListeners.Remove(this, &OnNamesActivated);
  }
  namesList_ = statusList_ = nullptr;
}

void TInviteFriendWindow::UnbindComponents() {
  Unsubscribe();
  TMultiplayerUberMenuWindow::UnbindComponents();
}

void TInviteFriendWindow::Show() {
  TMultiplayerUberMenuWindow::Show();
  // The panel is read after the base Show, which may have bound the window again and found another
  // one.
  if (TintComponent* inner = GetInnerPanel()) inner->Relayout();
}

void TInviteFriendWindow::OnNamesChanged(void* self, void*) {
  auto* window = static_cast<TInviteFriendWindow*>(self);
  // Copies the list's selection into selected_, so GetSelectedIndex still has an answer once the
  // list is gone, and then moves the status list to the same row.
  window->selected_ = window->namesList_ ? window->namesList_->GetSelected() : window->selected_;
  if (window->statusList_) {
    window->statusList_->Select(window->selected_);
    window->statusList_->Relayout();
  }
}

void TInviteFriendWindow::OnNamesActivated(void* self, void*) {
  auto* window = static_cast<TInviteFriendWindow*>(self);
  if (window->IsShown()) window->OnAcceptPressed();
}

void TInviteFriendWindow::ClearFriendsList() {
  names_.clear();
  selected_ = -1;
  if (namesList_) namesList_->ClearItems(), namesList_->Select(-1);
  if (statusList_) statusList_->ClearItems(), statusList_->Select(-1);
}

// Adds one row to the names, the names list and the status list alike, so that an index means the
// same friend in all three. A null name becomes an empty row and keeps its place.
void TInviteFriendWindow::AddFriendRow(const char* name, bool online) {
  names_.emplace_back(name ? name : "");
  if (namesList_) namesList_->AddItemUtf8(names_.back().c_str());
  if (statusList_)
    statusList_->AddItem(TELocalizedString::FromKey(online ? "SYSTEM_RPK@MULTIPLAYER_MISC@FRIEND_ONLINE"
                                                           : "SYSTEM_RPK@MULTIPLAYER_MISC@FRIEND_OFFLINE"));
}

int32_t TInviteFriendWindow::GetSelectedIndex() const { return namesList_ ? namesList_->GetSelected() : selected_; }

void TInviteFriendWindow::Select(int32_t index) {
  selected_ = index;
  if (namesList_) namesList_->Select(index);
  // Set directly as well, so both lists agree even if the names list raises no change event for a
  // selection made by code.
  if (statusList_) statusList_->Select(index);
}

int32_t TInvitesWindow::BindComponents(TintManager* interfaceManager) {
  list_ = nullptr;
  if (TMultiplayerUberMenuWindow::BindComponents(interfaceManager) != 0) return E_FAIL;
  TintComponent* inner = BindInnerPanel("InvitesPanel");
  if (!inner) return 0;
  list_ = static_cast<TintListBox*>(FindComponentOfKind("StatusLbl", TintListBox::kClassId, inner));
  return 0;
}

void TInvitesWindow::UnbindComponents() {
  list_ = nullptr;
  TMultiplayerUberMenuWindow::UnbindComponents();
}

void TInvitesWindow::ClearInvitesList() {
  lines_.clear();
  selected_ = -1;
  if (list_) list_->ClearItems(), list_->Select(-1);
}

void TInvitesWindow::AddInvite(const char* utf8) {
  lines_.emplace_back(utf8 ? utf8 : "");
  if (list_) list_->AddItemUtf8(lines_.back().c_str());
  // The first invite selects row 0; later ones find selected_ at 0 or more and leave the choice
  // alone.
  if (selected_ < 0) Select(0);
}

// Stores the key itself and shows its localised text. Unlike AddInvite it selects nothing, so a
// list holding just such a line keeps the selection at -1.
void TInvitesWindow::AddInviteKey(const char* key) {
  lines_.emplace_back(key ? key : "");
  if (list_) list_->AddItem(TELocalizedString::FromKey(lines_.back().c_str()));
}

// The list answers while bound, since selected_ records only selections made by code and does not
// follow the player.
int32_t TInvitesWindow::GetSelectedIndex() const { return list_ ? list_->GetSelected() : selected_; }

void TInvitesWindow::Select(int32_t index) {
  selected_ = index;
  if (list_) list_->Select(index);
}
