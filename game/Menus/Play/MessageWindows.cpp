/*
 * Finds the message panels in the interface tree, writes their memos and times the quest pop-up.
 * Each window keeps plain pointers into the tree, which its unbind step nulls, and its Show first
 * looks again for a missing panel. In the quest pop-up, AddQuestEvent and AddMessage fill the
 * queue, ShowNext moves the front entry onto the panel, and Update counts the display time down,
 * then shows the next entry, starts the fade or asks the owner to close. The other windows have no
 * queue and no timer.
 */
#include "game/Menus/Play/MessageWindows.h"

#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "kz/Core/KZCore.h"
#include "ui/Effect.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Control.h"
#include "ui/Widgets/Memo.h"

// Both layouts run first because the row count depends on how the memo wraps. With 3 rows of 16, a
// memo top of 8 and a content top of 2 the height is 48 + 2 * 10 = 68.
void FitPanelToMemo(TintComponent* panel, TintMemo* memo) {
  if (!panel || !memo) return;
  panel->Relayout();
  memo->Relayout();
  const int32_t height = memo->GetRowCount() * memo->GetRowHeight() + 2 * (memo->GetTop() + memo->GetContentTop());
  // TTutMessageWindow::Update comes here on every update while shown, so an unchanged height must
  // not mark the layout stale again.
  if (height == panel->GetHeight()) return;
  panel->SetHeight(height);
  panel->InvalidateLayout();
}

namespace {

// An empty text leaves the memo without lines (an empty entry would still
// wrap into one).
void SetMemoLine(TintMemo* memo, const TELocalizedString& line) {
  if (!memo) return;
  memo->ClearItems();
  if (!line.IsEmpty()) memo->AddItem(line);
  memo->InvalidateLayout();
}

// A direct child of the root of that name when it is a memo, else null.
TintMemo* ChildMemo(TintComponent* root, const char* name) {
  TintComponent* found = root ? root->FindChild(name) : nullptr;
  return found && found->IsKindOf(TintMemo::kClassId) ? static_cast<TintMemo*>(found) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// TQuestMessageWindow

TQuestMessageWindow::~TQuestMessageWindow() {
  if (IsBound()) UnbindComponents();
}

int32_t TQuestMessageWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("QuestMsgPnl") : nullptr;
  SetRootComponent(root);
  if (!root) return 0;
  memo_ = ChildMemo(root, "DescMemo");
  char name[8] = "Icon0";
  for (int32_t i = 0; i < 6; ++i) {
    // Only the digit at index 4 changes: icons_[0] gets Icon1 and icons_[5] gets Icon6.
    name[4] = static_cast<char>('1' + i);
    icons_[i] = root->FindChild(name);
  }
  return 0;
}

void TQuestMessageWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  ClearComponents();
}

void TQuestMessageWindow::ClearComponents() {
  memo_ = nullptr;
  for (TintComponent*& icon : icons_) icon = nullptr;
}

void TQuestMessageWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
  FitPanelToMemo(GetRootComponent(), memo_);
}

int32_t TQuestMessageWindow::QuestEventKind(int32_t event, const TAbstractQuestSettings& quest) {
  if (event == TAbstractQuestSettings::kStateDone) return quest.redemption ? 6 : (quest.type != 0 ? 5 : 3);
  if (event == TAbstractQuestSettings::kStateDoneEvil) return 4;
  return quest.type != 0 ? 2 : 1;
}

int32_t TQuestMessageWindow::IconForKind(int32_t kind) {
  if (kind >= 1 && kind <= 6) return kind;
  return kind == kPlainMessage ? 1 : 0;
}

void TQuestMessageWindow::AddQuestEvent(void* owner, int32_t event, const TAbstractQuestSettings& quest) {
  owner_ = owner;
  // kinds_ and texts_ run in parallel: entry i of one belongs to entry i of the other, so both are
  // pushed, erased and cleared together.
  kinds_.push_back(QuestEventKind(event, quest));
  TELocalizedString questText;
  quest.GetDescriptionText(&questText, event);
  texts_.push_back(questText);
  // The fade-out gives way at once: a quest queued behind it would wait
  // unseen until the panel had faded away.
  if (timeLeft_ <= 0 || closing_) ShowNext();
}

void TQuestMessageWindow::AddMessage(void* owner, const TELocalizedString& message) {
  owner_ = owner;
  // Quest kinds end at 6 and a plain message is 11, so the test drops plain messages only. Running
  // backwards keeps the indices still to visit valid after an erase. A queue of 3, 11, 5 becomes
  // 3, 5 and then 3, 5, 11, and kind 3 is shown first.
  for (size_t i = kinds_.size(); i-- > 0;) {
    if (kinds_[i] <= 9) continue;
    kinds_.erase(kinds_.begin() + static_cast<std::ptrdiff_t>(i));
    texts_.erase(texts_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // With no time left, ShowNext starts a full pop-up time for the entry it shows instead of going
  // on with the rest of the old one.
  timeLeft_ = 0;
  kinds_.push_back(kPlainMessage);
  texts_.push_back(message);
  ShowNext();
}

void TQuestMessageWindow::Clear() {
  kinds_.clear();
  kinds_.shrink_to_fit();
  texts_.clear();
  texts_.shrink_to_fit();
}

int64_t TQuestMessageWindow::PopupTime() const {
  float seconds = popupSeconds_;
  if (seconds < 0.0f) {
    TKZCore* core = GetCore();
    const TGameplayRS* settings = GetGameplaySettings(core ? core->GetResourceManager() : nullptr);
    seconds = settings ? settings->questPopupDuration : 3.0f;
  }
  // Times here are in microseconds: 3.0 seconds give 3000000.
  return static_cast<int64_t>(seconds * 1000000.0f);
}

void TQuestMessageWindow::ShowNext() {
  if (kinds_.empty()) return;
  // The interface pack's trees can arrive after the manager bound its
  // windows: the panel is looked for again before a message goes in.
  BindAgainIfRootMissing();
  const int32_t icon = IconForKind(kinds_.front());
  for (int32_t i = 0; i < 6; ++i) SetShown(icons_[i], false);
  if (icon != 0) SetShown(icons_[icon - 1], true);
  // The front entry is copied before it is erased. It counts as shown even without a panel, so the
  // queue keeps moving.
  shownKind_ = kinds_.front();
  shownText_ = texts_.front();
  SetMemoLine(memo_, shownText_);
  kinds_.erase(kinds_.begin());
  texts_.erase(texts_.begin());
  TintComponent* root = GetRootComponent();
  FitPanelToMemo(root, memo_);
  if (root && root->IsKindOf(TintControl::kClassId)) {
    auto* panel = static_cast<TintControl*>(root);
    panel->SetOpacity(1.0f);
    // A fade still running from Update would go on changing the opacity under the new message, so
    // both fade kinds are removed.
    if (TintManager* manager = panel->GetManager()) {
      manager->RemoveEffects(panel, TintEffect::kFadeIn);
      manager->RemoveEffects(panel, TintEffect::kFadeOut);
    }
    panel->SetOpacity(1.0f);
  }
  if (closing_ || timeLeft_ <= 0) {
    // With closing_ cleared, Update starts a new fade when this message runs out; left set, it
    // would send the close request without one.
    closing_ = false;
    timeLeft_ = PopupTime();
  }
}

// One countdown serves both display and fade. With a 3 second pop-up and an empty queue the fade
// starts after 3000000 and the close request goes out 1000000 later. From then on timeLeft_ stays
// at or below zero, so the request is sent once and the window idles until the next ShowNext.
void TQuestMessageWindow::Update(int64_t /*now*/, int64_t elapsed) {
  if (!owner_ || timeLeft_ <= 0) return;
  timeLeft_ -= elapsed;
  if (timeLeft_ > 0) return;
  if (!kinds_.empty()) {
    ShowNext();
  } else if (closing_) {
    if (closeRequest_) closeRequest_(owner_);
  } else {
    closing_ = true;
    timeLeft_ = kFadeTime;
    TintComponent* root = GetRootComponent();
    if (root && root->IsKindOf(TintControl::kClassId)) {
      auto* panel = static_cast<TintControl*>(root);
      if (TintManager* manager = panel->GetManager()) {
        manager->RemoveEffects(panel, TintEffect::kFadeIn);
        manager->RemoveEffects(panel, TintEffect::kFadeOut);
      }
      panel->FadeOut(0.0f, 1.0f, kFadeTime, 0);
    }
  }
}

// ---------------------------------------------------------------------------
// The one-memo panels

int32_t TTutMessageWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = LoadPanel("TutMsgPnl", interfaceManager);
  SetRootComponent(root);
  // Cleared first, so that a panel without a memo leaves no pointer into an earlier tree.
  memo_ = nullptr;
  if (root) {
    TintComponent* found = root->FindDescendant("TutMsgMemo");
    if (found && found->IsKindOf(TintMemo::kClassId)) memo_ = static_cast<TintMemo*>(found);
  }
  return 0;
}

void TTutMessageWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  memo_ = nullptr;
}

void TTutMessageWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
  FitPanelToMemo(GetRootComponent(), memo_);
}

void TTutMessageWindow::Update(int64_t, int64_t) {
  if (IsShown()) FitPanelToMemo(GetRootComponent(), memo_);
}

void TTutMessageWindow::SetText(const TELocalizedString& text) {
  // The interface pack's trees can arrive after the manager bound its
  // windows: the panel is looked for again before the first text.
  BindAgainIfRootMissing();
  text_ = text;
  ++textSets;
  SetMemoLine(memo_, text);
  TintComponent* root = GetRootComponent();
  if (root) root->Relayout();
  FitPanelToMemo(root, memo_);
  // The fit only marks the layout as stale; this second pass applies the new height at once.
  if (root) root->Relayout();
}

int32_t TTransitionMessageWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("TranstionMsgPnl") : nullptr;
  SetRootComponent(root);
  memo_ = ChildMemo(root, "DescMemo");
  return 0;
}

// Unlike the Show of the other windows here, this one does no height fit.
void TTransitionMessageWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
}

void TTransitionMessageWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  memo_ = nullptr;
}

int32_t TMinionInfoWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("MinionInfoPnl") : nullptr;
  SetRootComponent(root);
  memo_ = ChildMemo(root, "InfoMemo");
  return 0;
}

void TMinionInfoWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  memo_ = nullptr;
}

void TMinionInfoWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
  FitPanelToMemo(GetRootComponent(), memo_);
}

void TMinionInfoWindow::SetLine(const TELocalizedString& line) {
  BindAgainIfRootMissing();
  SetMemoLine(memo_, line);
}

TELocalizedString TMinionInfoWindow::MinionLine(const TMinionI& image, int32_t nameNumber) {
  const TCharacterR* resource = image.GetCharacterResource();
  const int32_t colour =
      resource && resource->IsKindOf(TMinionR::kClassId) ? static_cast<const TMinionR*>(resource)->GetMinionType() : 0;
  TELocalizedString name;
  TMinionE::GetMinionName(name, nameNumber, colour);
  const TCAppearance* appearance = resource ? resource->FindAppearance(image.appearanceId) : nullptr;
  if (!appearance) return name;
  // The appearance's name is a key and has to be translated before its wide text goes into the
  // line. With name A, screen name B and level 3 the line reads A B (3).
  TELocalizedString screenName = TELocalizedString::FromKey(appearance->GetScreenName().CStr());
  screenName.Translate();
  TELocalizedString line = TELocalizedString::FromWideText(u"%ls %ls (%d)");
  line.Format(name.GetWideText(), screenName.GetWideText(), static_cast<int32_t>(appearance->minionLevel));
  return line;
}

// The line is built once, from the appearance the image has now; a later change shows only after
// another call. A null image leaves the line and the record as they are.
void TMinionInfoWindow::SetMinion(TMinionI* image, int32_t number) {
  if (!image) return;
  minion = image;
  nameNumber = number;
  SetLine(MinionLine(*image, number));
}
