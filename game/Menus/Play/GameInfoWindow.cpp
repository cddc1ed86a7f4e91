/*
 * Finds the report screen's widgets, copies status numbers and quest rows from the source into
 * them, and turns button and list events into page, view and tracking changes. Fill comes before
 * Show: it reads the status, which also names the tracked quest, then builds the quest list that
 * looks for that quest. Changes of selection end in ShowSelectedQuest, and Update keeps the
 * tracked quest's mark and the minimap current while the quests page shows. State is held in the
 * window itself, because a widget the interface tree lacks stays null.
 */
#include "game/Menus/Play/GameInfoWindow.h"

#include <cmath>

#include "game/Commands/ClientCommands.h"
#include "game/Menus/Core/TextHelpers.h"
#include "game/Menus/Core/WindowManager.h"
#include "kz/Core/KZClient.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/ScrollBar.h"

namespace {

constexpr const char* kInfoRootName = "MinionReportScreen";

// A view, the view its button leads to, the caption of the view itself and the button's caption,
// which names the next view.
struct QuestViewTexts {
  int32_t view;
  int32_t next;
  const char* label;
  const char* button;
};
// The next fields form a ring, 1 to 3 to 2 and back to 1, so the button reaches each view. A row's
// button text has to agree with its next field.
constexpr QuestViewTexts kQuestViews[] = {
    {IGameInfoSource::kViewAll, IGameInfoSource::kViewTownControl, "SYSTEM_RPK@STATE_OVERVIEW@QUEST_ALL",
     "SYSTEM_RPK@STATE_OVERVIEW@QUEST_VIEWTOWNCONTROL"},
    {IGameInfoSource::kViewTownControl, IGameInfoSource::kViewJournal, "SYSTEM_RPK@STATE_OVERVIEW@QUEST_TOWNCONTROL",
     "SYSTEM_RPK@STATE_OVERVIEW@QUEST_VIEWJOURNAL"},
    {IGameInfoSource::kViewJournal, IGameInfoSource::kViewAll, "SYSTEM_RPK@STATE_OVERVIEW@QUEST_JOURNAL",
     "SYSTEM_RPK@STATE_OVERVIEW@QUEST_VIEWALL"},
};

const QuestViewTexts& QuestViewTextsOf(int32_t view) {
  for (const QuestViewTexts& texts : kQuestViews)
    if (texts.view == view) return texts;
  // An unknown view gets the all-quests row, so the reference is valid and RefreshQuests stores
  // that row's view instead of the number it was given.
  return kQuestViews[0];
}

// Touches the component only when its visibility really changes, and accepts null so callers can
// pass widgets that were not found.
void ShowComponent(TintComponent* component, bool shown) {
  if (component && component->IsVisible() != shown) component->SetVisible(shown);
}

void SetNumberText(TintLabel* label, int32_t value) { SetLabelTextIfChanged(label, TELocalizedString::FromInteger(value)); }

void SetKeyText(TintLabel* label, const char* key) { SetLabelTextIfChanged(label, TELocalizedString::FromKey(key)); }

void SetKeyCaption(TintButton* button, const char* key) { SetControlText(button, TELocalizedString::FromKey(key)); }

// Gauges show 0..100.
void SetGaugePercent(TintGuage* gauge, int32_t value) {
  if (!gauge) return;
  // The maximum is set first so that the position is taken on the 0..100 scale.
  if (gauge->GetMax() != 100) gauge->SetMax(100);
  gauge->SetPosition(value);
}

bool IsQuestFinished(int32_t state) { return state >= 2 && state <= 4; }

}  // namespace

TGameInfoWindow::TGameInfoWindow() { SetName("GameInfo"); }

TGameInfoWindow::~TGameInfoWindow() {
  // The subscriptions name this window: they go before it does.
  if (IsBound()) UnbindComponents();
}

// Records the pair so that UnbindComponents can remove exactly what was added. The list is kept by
// address and must outlive the subscription.
void TGameInfoWindow::SubscribeList(TECallbackList& listeners, TECallbackFn callback) {
  listeners.Add(this, callback);
  listSubscriptions_.emplace_back(&listeners, callback);
}

// The root is looked up before anything changes, so a manager without the screen leaves the window
// as it was and Fill can try again later.
int32_t TGameInfoWindow::BindComponents(TintManager* interfaceManager) {
  TintComponent* root = interfaceManager ? interfaceManager->FindChild(kInfoRootName) : nullptr;
  if (!root) return 0;
  TWindow::BindComponents(interfaceManager);
  interface_ = interfaceManager;
  SetRootComponent(root);

  nameLabel_ = FindComponentAs<TintLabel>("NameLbl");
  statsPanel_ = FindComponent("StatsPnl");
  if (TintComponent* minions = FindComponent("MinionsPnl")) {
    // These name tables fix the array order that ShowStatus relies on: it pairs label i with
    // number i of TGameInfoStatus, so a reordering here must be made there too. A missing panel
    // leaves its pointers null and binding goes on.
    static const char* const kBefore[4] = {"BBrownLbl", "BRedLbl", "BGreenLbl", "BBlueLbl"};
    static const char* const kAfter[4] = {"ABrownLbl", "ARedLbl", "AGreenLbl", "ABlueLbl"};
    TintComponent* before = FindComponent("BeforePnl", minions);
    TintComponent* after = FindComponent("AfterPnl", minions);
    for (int32_t i = 0; i < 4; ++i) {
      before_[i] = before ? FindComponentAs<TintLabel>(kBefore[i], before) : nullptr;
      after_[i] = after ? FindComponentAs<TintLabel>(kAfter[i], after) : nullptr;
    }
    if (TintComponent* size = FindComponent("HordeSizePnl", minions)) hordeMax_ = FindComponentAs<TintLabel>("MinionsMax", size);
    if (TintComponent* power = FindComponent("HordePowerPnl", minions))
      hordePower_ = FindComponentAs<TintLabel>("MinionGear", power);
  }
  if (TintComponent* vt = FindComponent("VTPnl")) {
    if (TintComponent* treasury = FindComponent("TreasuryPnl", vt)) {
      static const char* const kGold[3] = {"Gold1Lbl", "Gold2Lbl", "Gold3Lbl"};
      for (int32_t i = 0; i < 3; ++i) gold_[i] = FindComponentAs<TintLabel>(kGold[i], treasury);
    }
    if (TintComponent* spells = FindComponent("SpellsPnl", vt)) {
      static const char* const kSpells[3] = {"TargetSG", "MinionSG", "HaloSG"};
      for (int32_t i = 0; i < 3; ++i) spells_[i] = FindComponentAs<TintGuage>(kSpells[i], spells);
    }
    if (TintComponent* tyranny = FindComponent("TyrannyPnl", vt)) tyranny_ = FindComponentAs<TintGuage>("TyrannySB", tyranny);
  }

  questPanel_ = FindComponent("QuestPnl");
  if (questPanel_) {
    activeQuest_ = FindComponent("ActiveQuest", questPanel_);
    questList_ = FindComponentAs<TintListBox>("QuestsList", questPanel_);
    questLabel_ = FindComponentAs<TintLabel>("QuestLbl", questPanel_);
    questName_ = FindComponentAs<TintLabel>("QuestNameLbl", questPanel_);
    warning_ = FindComponentAs<TintMemo>("WarningMemo", questPanel_);
    if (TintComponent* tasks = FindComponent("TasksPnl", questPanel_)) {
      tasks_ = FindComponentAs<TintMemo>("TasksMemo", tasks);
      taskBar_ = FindComponentAs<TintScrollControl>("TaskBar", tasks);
      if (tasks_ && taskBar_) tasks_->SetScrollBar(taskBar_);
    }
    if (TintComponent* map = FindComponent("MiniMapPnl", questPanel_)) miniMap_ = FindComponent("MiniMap", map);
    if (questList_) SubscribeList(questList_->changeListeners, &OnListChanged);
  }
  if (TintComponent* top = FindComponent("TopPnl")) {
    // Both buttons share one callback: with two pages, next and previous lead to the same other
    // page.
    nextButton_ = SubscribeButton(top, "NextBtn", &OnPageButton);
    prevButton_ = SubscribeButton(top, "PrevBtn", &OnPageButton);
  }
  if (TintComponent* back = FindComponent("BackPnl")) SubscribeButton(back, "BackBtn", &OnBackButton);
  if (TintComponent* bottom = FindComponent("QuestBottomPnl")) {
    viewButton_ = SubscribeButton(bottom, "ViewBtn", &OnViewButton);
    SubscribeButton(bottom, "TrackBtn", &OnTrackButton);
  }
  return 0;
}

// The list listeners go first, through their stored addresses, and the widget pointers are cleared
// last, after the base has unbound.
void TGameInfoWindow::UnbindComponents() {
  for (auto& [listeners, callback] : listSubscriptions_) listeners->Remove(this, callback);
  listSubscriptions_.clear();
  TWindow::UnbindComponents();
  ClearComponents();
}

// Drops the widget and interface pointers only. The status, page, client, owner, source and
// minimap display survive an unbind.
void TGameInfoWindow::ClearComponents() {
  nameLabel_ = nullptr;
  statsPanel_ = questPanel_ = activeQuest_ = miniMap_ = nullptr;
  for (int32_t i = 0; i < 4; ++i) before_[i] = after_[i] = nullptr;
  for (int32_t i = 0; i < 3; ++i) {
    gold_[i] = nullptr;
    spells_[i] = nullptr;
  }
  hordeMax_ = hordePower_ = nullptr;
  tyranny_ = nullptr;
  questList_ = nullptr;
  questLabel_ = questName_ = nullptr;
  warning_ = tasks_ = nullptr;
  taskBar_ = nullptr;
  nextButton_ = prevButton_ = viewButton_ = nullptr;
  interface_ = nullptr;
}

// The three pointers are kept and used after this call, by the view button, the back button,
// Update and Hide, so they must stay valid for as long as those can run.
void TGameInfoWindow::Fill(TKZClient* client, IGameInfoOwner* owner, IGameInfoSource* source) {
  // The interface pack's trees can arrive after the manager bound its
  // windows: a window without its screen looks for it again (it made no
  // subscription without it).
  TWindowManager* manager = GetManager();
  if (!GetRootComponent() && manager && manager->GetInterfaceManager())
    BindComponents(manager->GetInterfaceManager());
  client_ = client;
  owner_ = owner;
  source_ = source;
  // Reset first, because a failed ReadStatus leaves the struct untouched: the page then shows the
  // defaults, not the numbers of an earlier Fill.
  status_ = TGameInfoStatus{};
  if (source_) source_->ReadStatus(client_, &status_);
  // Must precede RefreshQuests, as it sets trackedQuest_, which the refresh searches for among the
  // rows.
  ShowStatus();
  RefreshQuests(IGameInfoSource::kViewAll);
}

// Gauge values are cut, not rounded. A spell level of 5 gives 500 / 6 = 83, with the
// multiplication first so the integer division does not lose the fraction early. A tyranny
// percentage of 30.5 gives 69.5, shown as 69.
void TGameInfoWindow::ShowStatus() {
  for (int32_t i = 0; i < 4; ++i) {
    SetNumberText(before_[i], status_.minionsBefore[i]);
    SetNumberText(after_[i], status_.minionsAfter[i]);
  }
  SetNumberText(hordeMax_, status_.hordeMax);
  SetLabelTextIfChanged(hordePower_, AppendPercent(TELocalizedString::FromInteger(status_.hordePower)));
  for (int32_t i = 0; i < 3; ++i) SetNumberText(gold_[i], status_.gold[i]);
  // Spell levels run 0..6; the gauges show percent of the top level.
  for (int32_t i = 0; i < 3; ++i) SetGaugePercent(spells_[i], status_.spellLevels[i] * 100 / 6);
  // 100 minus the signed percentage, cut toward zero: 0 fully tyrannical,
  // 200 fully benevolent, shown within the gauge's 0..100.
  SetGaugePercent(tyranny_, static_cast<int32_t>(std::trunc(100.0f - status_.tyrannyPercent)));
  trackedQuest_ = status_.trackedQuest;
}

// Any value other than kQuestsPage selects the status page. The button captions name the page they
// lead to, not the one on show.
void TGameInfoWindow::ShowPage(int32_t page) {
  page_ = page == kQuestsPage ? kQuestsPage : kStatusPage;
  const bool quests = page_ == kQuestsPage;
  ShowComponent(statsPanel_, !quests);
  ShowComponent(questPanel_, quests);
  if (TintComponent* bottom = GetRootComponent() ? GetRootComponent()->FindChild("QuestBottomPnl") : nullptr)
    ShowComponent(bottom, quests);
  TintLabel* title = nameLabel_;
  if (quests) {
    SetKeyText(title, "SYSTEM_RPK@WORLDSTONE_WINDOW@QUESTS_LBL");
    SetKeyCaption(nextButton_, "SYSTEM_RPK@BACK_MENU@NEXT_STATUS");
    SetKeyCaption(prevButton_, "SYSTEM_RPK@BACK_MENU@PREV_STATUS");
  } else {
    SetKeyText(title, "SYSTEM_RPK@BACK_MENU@STATUS");
    SetKeyCaption(nextButton_, "SYSTEM_RPK@BACK_MENU@NEXT_QUESTS");
    SetKeyCaption(prevButton_, "SYSTEM_RPK@BACK_MENU@PREV_QUESTS");
  }
}

// Selects the tracked quest's row when the view holds it, else row 0, or -1 when the view is
// empty. With ids 7, 9 and 12 and quest 9 tracked, select and trackedRow_ are both 1; with quest 5
// tracked, select is 0 and trackedRow_ stays -1, which hides the mark.
void TGameInfoWindow::RefreshQuests(int32_t view) {
  const QuestViewTexts& texts = QuestViewTextsOf(view);
  view_ = texts.view;
  // Cleared here as well, so without a source the list comes out empty instead of keeping the
  // former view's rows.
  quests_.clear();
  if (source_) source_->ReadQuests(client_, view_, &quests_);
  SetKeyText(questLabel_, texts.label);
  SetKeyCaption(viewButton_, texts.button);
  trackedRow_ = -1;
  int32_t select = quests_.empty() ? -1 : 0;
  for (size_t i = 0; i < quests_.size(); ++i) {
    if (quests_[i].id == trackedQuest_) {
      select = static_cast<int32_t>(i);
      trackedRow_ = select;
    }
  }
  if (questList_) {
    TELocalizedStrings lines;
    for (const TGameInfoQuest& quest : quests_) lines.AddCopy(quest.line);
    questList_->SetItems(lines);
    questList_->Select(select);
    questList_->SetTopRow(0);
  }
  selected_ = select;
  ShowSelectedQuest();
}

void TGameInfoWindow::CycleView() { RefreshQuests(QuestViewTextsOf(view_).next); }

// The list widget decides when there is one; selected_ is the fallback without it and does not
// follow clicks. A row outside quests_ reads as -1, for example row 3 of three quests, so callers
// may index with a result of 0 or more.
int32_t TGameInfoWindow::GetSelectedRow() const {
  const int32_t row = questList_ ? questList_->GetSelected() : selected_;
  return row >= 0 && row < static_cast<int32_t>(quests_.size()) ? row : -1;
}

// The row is not checked here, since GetSelectedRow turns a bad one into -1. The panel is
// refreshed directly, so it follows even without a list widget.
void TGameInfoWindow::SelectRow(int32_t row) {
  selected_ = row;
  if (questList_) questList_->Select(row);
  ShowSelectedQuest();
}

// Without a selected row the name, tasks and warning are emptied, while the minimap keeps its last
// centre.
void TGameInfoWindow::ShowSelectedQuest() {
  const int32_t row = GetSelectedRow();
  const TGameInfoQuest* quest = row >= 0 ? &quests_[static_cast<size_t>(row)] : nullptr;
  SetLabelTextIfChanged(questName_, quest ? quest->name : TELocalizedString());
  if (tasks_) {
    tasks_->ClearItems();
    if (quest) {
      tasks_->fontData.SetColor(static_cast<int32_t>(IsQuestFinished(quest->state) ? kDoneTaskColour : kTaskColour));
      for (const TELocalizedString& task : quest->tasks) tasks_->AddItem(task);
    }
  }
  // Kept apart from the memo so that IsWarningShown answers even when the widget is missing.
  warningShown_ = quest && quest->otherMap;
  if (warning_) {
    warning_->ClearItems();
    if (warningShown_) warning_->AddItem(TELocalizedString::FromKey("SYSTEM_RPK@BACK_MENU@TRAVEL_WARNING"));
  }
  if (quest) {
    // The layout is updated even without a minimap display, so GetMinimapLayout still follows the
    // selection.
    layout_.centerX = quest->placeX;
    layout_.centerZ = quest->placeZ;
    if (minimap_) minimap_->SetCenter(quest->placeX, quest->placeZ);
  }
  PlaceActiveMarker();
}

// Only records the choice and moves the mark; the command waits for Hide. Tracking several quests
// before hiding therefore sends just the last one.
void TGameInfoWindow::TrackSelected() {
  const int32_t row = GetSelectedRow();
  if (row < 0) return;
  trackedQuest_ = quests_[static_cast<size_t>(row)].id;
  trackedRow_ = row;
  trackRequested_ = true;
  PlaceActiveMarker();
}

// The mark shows only while the tracked row is among the list's visible rows. With the list at top
// 40, rows 20 high, first row 2 and five visible lines, row 4 puts the mark at 40 + 2 * 20 = 80,
// while row 7 lies outside 2..6 and hides it.
void TGameInfoWindow::PlaceActiveMarker() {
  if (!activeQuest_) return;
  bool inView = false;
  if (questList_ && trackedRow_ >= 0) {
    const int32_t first = questList_->GetTopRow();
    const int32_t visible = ListBoxVisibleLines(questList_);
    inView = trackedRow_ >= first && trackedRow_ < first + visible;
    if (inView) activeQuest_->SetTop(questList_->GetTop() + (trackedRow_ - first) * questList_->GetRowHeight());
  }
  ShowComponent(activeQuest_, inView);
}

// Hide leaves page_ alone, so the screen reopens on the page it was left on.
void TGameInfoWindow::Show() {
  TWindow::Show();
  ShowPage(page_);
  LayOutMinimap();
}

void TGameInfoWindow::LayOutMinimap() {
  int32_t rect[4] = {};
  if (miniMap_) {
    rect[0] = miniMap_->GetScreenLeft();
    rect[1] = miniMap_->GetScreenTop();
    rect[2] = miniMap_->GetWidth();
    rect[3] = miniMap_->GetHeight();
  }
  // Interface pixels to the player's view.
  const int32_t uiWidth = interface_ ? interface_->GetScreenWidth() : 0;
  const int32_t uiHeight = interface_ ? interface_->GetScreenHeight() : 0;
  // Preset to the interface's size, so an owner that leaves them untouched gives a scale of one.
  int32_t width = uiWidth, height = uiHeight;
  if (owner_) owner_->GetViewSize(&width, &height);
  viewWidth_ = width;
  viewHeight_ = height;
  // Guards the divisions below. Left and width scale horizontally, top and height vertically: a
  // left of 100 on an interface 800 wide becomes 100 * 1920 / 800 = 240 in a view 1920 wide.
  if (uiWidth > 0 && uiHeight > 0) {
    rect[0] = rect[0] * width / uiWidth;
    rect[2] = rect[2] * width / uiWidth;
    rect[1] = rect[1] * height / uiHeight;
    rect[3] = rect[3] * height / uiHeight;
  }
  for (int32_t i = 0; i < 4; ++i) layout_.rect[i] = rect[i];
  layout_.iconScale = kIconScale;
  layout_.opacity = 1.0f;
  layout_.zoom = kZoom;
  // The middle of the 512 m plane stands unless a selected quest's place replaces it just below.
  layout_.centerX = 256.0f;
  layout_.centerZ = 256.0f;
  if (const int32_t row = GetSelectedRow(); row >= 0) {
    layout_.centerX = quests_[static_cast<size_t>(row)].placeX;
    layout_.centerZ = quests_[static_cast<size_t>(row)].placeZ;
  }
  // Rises by one with each layout, so a reader of the struct can tell a new layout from an
  // unchanged one.
  ++layout_.layouts;
  if (minimap_) {
    minimap_->SetRect(rect[0], rect[1], rect[2], rect[3]);
    minimap_->SetIconScale(layout_.iconScale);
    minimap_->SetOpacity(layout_.opacity);
    minimap_->SetCenter(layout_.centerX, layout_.centerZ);
    minimap_->SetZoom(layout_.zoom);
  }
}

void TGameInfoWindow::Update(int64_t now, int64_t) {
  if (!IsShown() || page_ != kQuestsPage) return;
  // Preset to the size of the last layout, so only a real change of view size lays the minimap out
  // again.
  int32_t width = viewWidth_, height = viewHeight_;
  if (owner_ && owner_->GetViewSize(&width, &height) && (width != viewWidth_ || height != viewHeight_))
    LayOutMinimap();
  // The list scrolls under the tracked quest's mark.
  PlaceActiveMarker();
  if (minimap_) minimap_->Draw(now);
}

void TGameInfoWindow::Hide() {
  // Read before the base hides the window. A repeated Hide then stops early and neither empties
  // the lists nor sends anything.
  const bool wasShown = IsShown();
  TWindow::Hide();
  if (!wasShown) return;
  quests_.clear();
  if (questList_) questList_->ClearItems();
  if (tasks_) tasks_->ClearItems();
  if (trackRequested_) {
    // Cleared before the client is checked, so a request that finds no active client is dropped
    // and not sent by a later Hide.
    trackRequested_ = false;
    if (client_ && client_->IsActive()) {
      TERef held;
      if (TSelectQuestCommand* command = NewClientCommand<TSelectQuestCommand>(held)) {
        command->quest = trackedQuest_;
        client_->QueueClientCommand(command);
      }
    }
  }
}

// Textures load after the base activates and are released before it deactivates. A display must be
// set before this call to have its textures loaded here.
void TGameInfoWindow::Activate() {
  TWindow::Activate();
  if (minimap_) minimap_->LoadTextures();
}

void TGameInfoWindow::Deactivate() {
  if (minimap_) minimap_->ReleaseTextures();
  TWindow::Deactivate();
}

// The callbacks get the window back as an untyped pointer and cast it unchecked, so they may be
// subscribed only with a TGameInfoWindow.
void TGameInfoWindow::OnPageButton(void* window, void*) { static_cast<TGameInfoWindow*>(window)->TogglePage(); }
void TGameInfoWindow::OnViewButton(void* window, void*) { static_cast<TGameInfoWindow*>(window)->CycleView(); }
void TGameInfoWindow::OnTrackButton(void* window, void*) { static_cast<TGameInfoWindow*>(window)->TrackSelected(); }
void TGameInfoWindow::OnBackButton(void* window, void*) {
  auto* self = static_cast<TGameInfoWindow*>(window);
  if (self->owner_) self->owner_->ResumeGame();
}
void TGameInfoWindow::OnListChanged(void* window, void*) {
  static_cast<TGameInfoWindow*>(window)->ShowSelectedQuest();
}
