/*
 * Lets the player pick a destination and carries out the choice from Update rather than inside the
 * click. Fill reads the campaign into maps_ and quests_, OpenPage and the refresh methods narrow
 * the selected row and the bar position down to target_, and AcceptSelection copies that into the
 * chosen fields. At a gate the next Update acts on it; in the tower the stone object is told
 * first, and another Show in the waiting page completes the accept. Update hides before it
 * travels, so whatever the target getters return must survive Hide. List rows index maps_ and
 * quests_ directly, so each list and its vector must be filled together.
 */
#include "game/Menus/Tower/TeleportWindows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/Commands/ClientCommands.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Campaign/Tower.h"
#include "kz/Core/KZClient.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/ScrollBar.h"

// --- Teleport base ---------------------------------------------------------------------

void TTeleportWindow::Show() {
  TClientWindow::Show();
  // Without a host the window still shows, but it neither holds the input nor becomes modal.
  if (!host_) return;
  host_->SuspendPlayerInput();
  host_->SetModalWindow(this);
}

void TTeleportWindow::Hide() {
  // A repeated hide must stop here, or it would give back the HUD and input while some other
  // window is holding them.
  if (!IsShown()) return;
  TClientWindow::Hide();
  if (!host_) return;
  host_->RestoreHud();
  host_->ResumePlayerInput();
  // Another window may have become modal since Show; its registration is left alone.
  if (host_->GetModalWindow() == this) host_->SetModalWindow(nullptr);
}

// Polled state machine: cancel is tested first and so wins over an accept that arrived before the
// same update.
void TTeleportWindow::Update(int64_t /*now*/, int64_t /*elapsed*/) {
  if (!IsShown()) return;
  if (IsCancelRequested()) {
    Hide();
    return;
  }
  if (!IsAccepted()) {
    // Checked on every update, since other code can resume the input while the window is still
    // open.
    if (host_ && host_->IsPlayerInputActive()) host_->SuspendPlayerInput();
    return;
  }
  // Hiding first gives the input and HUD back before the move starts, and makes later updates
  // return at the top, so one accept travels once.
  Hide();
  Travel();
}

// Picks one of four outcomes: a named place, the tower (domain -1), a gate of the current map, or
// a gate elsewhere. All but the third leave as a transition command.
void TTeleportWindow::Travel() {
  const int32_t domain = GetTargetDomain();
  const int32_t gate = GetTargetGate();
  const int32_t map = GetTargetMap();
  TGameTransitionInfo info;
  info.flag = kTransitionType;
  ClearLocationData(info.location);
  if (IsNamedTarget()) {
    info.location.kind = kLocationNamed;
    info.location.domain = 0;
    info.location.name = GetTargetName();
  } else if (domain == -1) {
    info.location.kind = kLocationTower;
  } else {
    // A gate on the map the player already stands on needs no map change. Standing in domain 2,
    // map 1 and choosing gate 3 there calls TeleportToGate(3) and returns, and the info filled so
    // far is discarded.
    if (host_ && host_->LocationKind() != kLocationTower && gate != -1) {
      const TLocationData here = host_->CurrentLocation();
      if (here.domain == domain && here.map == map) {
        host_->TeleportToGate(gate);
        return;
      }
    }
    info.location.kind = kLocationDomain;
    info.location.domain = domain;
    info.location.map = map;
    info.location.index = gate;
    info.location.name = GetTargetName();
  }
  TERef held;
  if (TMapTransitionCommand* command = NewClientCommand<TMapTransitionCommand>(held)) {
    command->SetTransition(info);
    Submit(held);
  }
}

// An object that is no client command, or a window without an owner client, ends here silently;
// callers get no result to test.
void TTeleportWindow::Submit(TERef& command) {
  auto* sent = command.As<TKZClientCommand>();
  if (TKZClient* client = GetOwnerClient(); client && sent) client->QueueClientCommand(sent);
}

// The test for a negative entity lets callers send without asking whether there is an object: at a
// gate the world stone's id is -1 and its events simply vanish.
void TTeleportWindow::SendTowerEvent(int32_t entity, int32_t event, int32_t a, int32_t b, int32_t c) {
  if (entity < 0) return;
  TERef held;
  if (TTowerEventCommand* command = NewClientCommand<TTowerEventCommand>(held)) {
    command->entity = entity;
    command->event = event;
    command->data[0] = a;
    command->data[1] = b;
    command->data[2] = c;
    Submit(held);
  }
}

// --- World stone -------------------------------------------------------------------------

namespace worldstonewindow {

TintComponent* ChildNamed(TintComponent* parent, const char* name) {
  return parent ? parent->FindChild(name) : nullptr;
}

// Null for a missing parent, a missing child or a child of another class, so one absent panel
// makes all lookups below it null. The class test has to come first because static_cast checks
// nothing itself.
template <class T>
T* ChildAs(TintComponent* parent, const char* name) {
  TintComponent* found = ChildNamed(parent, name);
  return found && found->IsKindOf(T::kClassId) ? static_cast<T*>(found) : nullptr;
}

void SetLines(TintListControl* list, const std::vector<std::string>& lines) {
  if (!list) return;
  list->ClearItems();
  for (const std::string& line : lines) list->AddItemUtf8(line.c_str());
}

void Clear(TintListControl* list) {
  if (list) list->ClearItems();
}

void SetKey(TintLabel* label, const char* key) {
  if (label) label->SetTextKey(key);
}

void SetKey(TintButton* button, const char* key) {
  if (button) button->SetTextKey(key);
}

// A missing list reads as -1, the same as no selection, so the callers' range checks cover both.
int32_t Selected(TintListBox* list) { return list ? list->GetSelected() : -1; }

}  // namespace worldstonewindow
using namespace worldstonewindow;

// The lists' listeners hold this window's address, so they must be removed before it is gone.
TWorldStoneWindow::~TWorldStoneWindow() { UnbindComponents(); }

// Keeps the list and callback as a pair because UnbindComponents needs exactly both to remove the
// listener again.
void TWorldStoneWindow::SubscribeList(TECallbackList& listeners, TECallbackFn callback) {
  listeners.Add(this, callback);
  listSubscriptions_.emplace_back(&listeners, callback);
}

int32_t TWorldStoneWindow::BindComponents(TintManager* interfaceManager) {
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("WorldStonePnl") : nullptr;
  // Fails before anything is changed, so an earlier binding stays as it was.
  if (!root) return -1;
  TWindow::BindComponents(interfaceManager);
  ClearComponents();
  SetRootComponent(root);
  header_ = ChildAs<TintLabel>(root, "HeaderLbl");
  TintComponent* top = ChildNamed(root, "TopPnl");
  current_ = ChildAs<TintLabel>(top, "CurrentLbl");
  // The typed lookup comes first so that SubscribeButton is called only for a child that exists
  // and is a button.
  if (ChildAs<TintButton>(top, "NextBtn")) next_ = SubscribeButton(top, "NextBtn", &OnPageButton);
  if (ChildAs<TintButton>(top, "PrevBtn")) prev_ = SubscribeButton(top, "PrevBtn", &OnPageButton);
  TintComponent* teleport = ChildNamed(root, "TeleportPnl");
  subLabel_ = ChildAs<TintLabel>(teleport, "SubLbl");
  if (TintComponent* bar = ChildNamed(teleport, "SubBar")) subBar_ = SubscribeHScrollBar(bar, &OnBar);
  subMemo_ = ChildAs<TintMemo>(teleport, "SubMemo");
  linkMemo_ = ChildAs<TintMemo>(teleport, "LinkMemo");
  mapsPanel_ = ChildNamed(teleport, "MapsPnl");
  questCountsList_ = ChildAs<TintListBox>(mapsPanel_, "QuestCountsLB");
  mapsList_ = ChildAs<TintListBox>(mapsPanel_, "MapsLB");
  questsPanel_ = ChildNamed(teleport, "QuestsPnl");
  questsList_ = ChildAs<TintListBox>(questsPanel_, "QuestsLB");
  if (mapsList_) {
    SubscribeList(mapsList_->changeListeners, &OnMapsChanged);
    // Activating a row does the same as pressing the accept button.
    SubscribeList(mapsList_->activateListeners, &OnAccept);
  }
  if (questsList_) {
    SubscribeList(questsList_->changeListeners, &OnQuestsChanged);
    SubscribeList(questsList_->activateListeners, &OnAccept);
  }
  TintComponent* bottom = ChildNamed(root, "BackPnl");
  back_ = ChildAs<TintButton>(bottom, "BackBtn");
  if (ChildAs<TintButton>(bottom, "AcceptBtn")) accept_ = SubscribeButton(bottom, "AcceptBtn", &OnAccept);
  if (ChildAs<TintButton>(bottom, "SaveBtn")) save_ = SubscribeButton(bottom, "SaveBtn", &OnSave);
  return 0;
}

void TWorldStoneWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  // The stored pointers lead into the list components themselves, so this has to run while those
  // components still exist.
  for (auto& [listeners, callback] : listSubscriptions_) listeners->Remove(this, callback);
  listSubscriptions_.clear();
  ClearComponents();
}

void TWorldStoneWindow::ClearComponents() {
  header_ = current_ = subLabel_ = nullptr;
  next_ = prev_ = back_ = accept_ = save_ = nullptr;
  subBar_ = nullptr;
  subMemo_ = linkMemo_ = nullptr;
  mapsPanel_ = questsPanel_ = nullptr;
  questCountsList_ = mapsList_ = questsList_ = nullptr;
}

// Decided by the object given to SetMode, not by where the player is; Show asks LocationKind
// separately for the save button.
bool TWorldStoneWindow::InTower() const { return stoneObject_ >= 0; }

void TWorldStoneWindow::Show() {
  if (!GetRootComponent()) BindAgainIfRootMissing();
  TTravelHost* host = GetClient();
  const bool atTower = host && host->LocationKind() == kLocationTower;
  SetComponentEnabledVisible(save_, atTower);
  // Away from the tower the save button starts hidden, and Update brings it in once the location
  // becomes the tower.
  savePending_ = !atTower;
  // Second half of an accept in the tower. Returning before Fill keeps the chosen fields that
  // AcceptSelection set, and the next Update of the still shown window travels with them.
  if (page_ == kPageWaiting) {
    accepted_ = true;
    return;
  }
  TTeleportWindow::Show();
  ShowRoot();
  if (host) host->HideHud();
  accepted_ = false;
  audience_ = false;
  Fill();
}

// Rebuilds everything the pages show. Maps come first because the quest filter tests tasks against
// the filtered maps_, and the rows are written only after both vectors are final.
void TWorldStoneWindow::Fill() {
  TTravelHost* host = GetClient();
  TTravelCampaign campaign;
  if (!host || !host->ReadCampaign(InTower(), &campaign)) return;
  chosenDomain_ = chosenMap_ = chosenGate_ = -1;
  maps_.clear();
  quests_.clear();
  questCounts_.clear();
  SetKey(header_, InTower() ? "SYSTEM_RPK@STATE_OVERVIEW@TOWER_TELEPORT" : "SYSTEM_RPK@WORLDSTONE_WINDOW@TELEPORTATIONGATE");

  // Maps: at a gate, the gate stood on is no destination; a map left
  // without gates is none.
  const TLocationData here = host->CurrentLocation();
  for (TTravelMap& map : campaign.maps) {
    if (!map.unlocked) continue;
    // With gates 0, 2 and 5 and the player on gate 2, gates 0 and 5 remain; a map whose only gate
    // is 2 is left out below.
    if (!InTower() && map.domain == here.domain && map.map == here.map)
      map.gates.erase(std::remove(map.gates.begin(), map.gates.end(), here.index), map.gates.end());
    if (!map.gates.empty()) maps_.push_back(std::move(map));
  }

  // Quests: a task stays only at an unlocked gate of a listed map; a quest
  // without tasks stays only as an audience.
  auto reachable = [&](const TTravelTask& task) {
    if (task.state == 0 || task.state == 2 || task.state == 3 || task.state == 4) return false;
    if (task.domain < 1 || task.map < 0) return false;
    for (const TTravelMap& map : maps_)
      if (map.domain == task.domain && map.map == task.map && map.unlocked)
        return std::find(map.gates.begin(), map.gates.end(), task.gate) != map.gates.end();
    return false;
  };
  for (TTravelQuest& quest : campaign.quests) {
    // A quest in state 1 whose tasks all lie at unreachable gates disappears; one in state 5 stays
    // even with no tasks, since accepting it opens an audience instead of travelling.
    std::erase_if(quest.tasks, [&](const TTravelTask& task) { return !reachable(task); });
    if (!quest.tasks.empty() || quest.state == TTravelQuest::kAudience) quests_.push_back(std::move(quest));
  }
  currentQuest_ = host->CurrentQuestId();

  // The initial target.
  ClearLocationData(target_);
  // At a gate the tower becomes row 0. Its default domain and map of -1 match the target set here,
  // so OpenPage selects it. It is added after the quest filter, which therefore never sees it.
  if (!InTower()) {
    maps_.insert(maps_.begin(), TTravelMap{});
    maps_.front().name = campaign.towerName;
    maps_.front().questCount = campaign.towerQuestCount;
    target_.kind = kLocationTower;
    target_.domain = target_.map = target_.index = -1;
  } else {
    const TTravelTask* lead = nullptr;
    // Takes the task of highest priority from the current quest. The strict comparison keeps the
    // first of equals: priorities 2, 5, 5 give the second task. Without such a task the last
    // location is used.
    if (currentQuest_ >= 0)
      for (const TTravelQuest& quest : quests_) {
        if (quest.id != currentQuest_) continue;
        for (const TTravelTask& task : quest.tasks)
          if (task.state != 0 && task.state != 3 && (!lead || task.priority > lead->priority)) lead = &task;
        break;
      }
    if (lead) {
      target_.kind = kLocationDomain;
      target_.domain = lead->domain;
      target_.map = lead->map;
      target_.index = lead->gate;
    } else {
      const TLocationData last = host->LastLocation();
      target_.kind = last.kind;
      target_.domain = last.domain;
      target_.map = last.map;
      target_.index = last.index;
      target_.name = last.name;
    }
  }

  std::vector<std::string> names, counts, lines;
  // A count line is added even for a map without quests, so row i means maps_[i] in both lists.
  for (const TTravelMap& map : maps_) {
    names.push_back(map.name);
    counts.push_back(map.questCount > 0 ? "<I=17>" + std::to_string(map.questCount) : std::string());
    questCounts_.push_back(map.questCount);
  }
  for (const TTravelQuest& quest : quests_) lines.push_back(quest.line);
  SetLines(mapsList_, names);
  SetLines(questCountsList_, counts);
  SetLines(questsList_, lines);

  // With no quests there is nothing to switch to, so the page buttons go and only maps are
  // offered.
  if (!quests_.empty()) {
    SetShown(next_, true);
    SetShown(prev_, true);
    OpenPage(InTower() ? kPageQuests : kPageMaps);
  } else {
    SetShown(next_, false);
    SetShown(prev_, false);
    OpenPage(kPageMaps);
  }
}

// The maps page selects the row matching target_, which the quests page also moves: returning from
// a task in domain 3, map 1 lands on that map if it is listed. Without a match the first row is
// taken, or -1 for an empty list.
void TWorldStoneWindow::OpenPage(int32_t page) {
  page_ = page;
  if (page == kPageMaps) {
    SetShown(mapsPanel_, true);
    SetShown(questsPanel_, false);
    SetKey(current_, "SYSTEM_RPK@WORLDSTONE_WINDOW@REGIONS");
    SetKey(prev_, "SYSTEM_RPK@BACK_MENU@PREV_QUESTS");
    SetKey(next_, "SYSTEM_RPK@BACK_MENU@NEXT_QUESTS");
    SetKey(subLabel_, "SYSTEM_RPK@WORLDSTONE_WINDOW@GATES");
    int32_t row = maps_.empty() ? -1 : 0;
    for (size_t i = 0; i < maps_.size(); ++i)
      if (maps_[i].domain == target_.domain && maps_[i].map == target_.map) row = static_cast<int32_t>(i);
    if (mapsList_) mapsList_->Select(row);
    RefreshMaps();
  } else if (page == kPageQuests) {
    SetShown(questsPanel_, true);
    SetShown(mapsPanel_, false);
    SetKey(current_, "SYSTEM_RPK@WORLDSTONE_WINDOW@QUESTS_LBL");
    SetKey(prev_, "SYSTEM_RPK@WORLDSTONE_WINDOW@PREV_REGIONS");
    SetKey(next_, "SYSTEM_RPK@WORLDSTONE_WINDOW@NEXT_REGIONS");
    SetKey(subLabel_, "SYSTEM_RPK@QUESTS@TASKS");
    int32_t row = quests_.empty() ? -1 : 0;
    for (size_t i = 0; i < quests_.size(); ++i)
      if (quests_[i].id == currentQuest_) row = static_cast<int32_t>(i);
    if (questsList_) questsList_->Select(row);
    RefreshQuests();
  }
}

// There are two pages, so next and previous both do this; the waiting page does not react.
void TWorldStoneWindow::SwitchPage() {
  if (page_ == kPageMaps) OpenPage(kPageQuests);
  else if (page_ == kPageQuests) OpenPage(kPageMaps);
}

void TWorldStoneWindow::RefreshMaps() {
  const int32_t row = Selected(mapsList_);
  // The counts are a separate list and must be scrolled along, or they would stand beside the
  // wrong maps.
  if (questCountsList_ && mapsList_) questCountsList_->SetTopRow(mapsList_->GetTopRow());
  int32_t maximum = 0, position = 0;
  // Hide empties maps_ but not the list control, so the row is checked against the vector.
  if (row >= 0 && row < static_cast<int32_t>(maps_.size())) {
    const TTravelMap& map = maps_[row];
    // The bar holds a position in the gate list, not a gate number. Gates 0, 2, 5 with target gate
    // 5 give maximum 2 and position 2. The tower row has no gates, and the lower bound keeps its
    // maximum at 0 instead of -1.
    maximum = std::max(0, static_cast<int32_t>(map.gates.size()) - 1);
    if (map.domain == target_.domain && map.map == target_.map) {
      auto at = std::find(map.gates.begin(), map.gates.end(), target_.index);
      if (at != map.gates.end()) position = static_cast<int32_t>(at - map.gates.begin());
    }
  }
  if (subBar_) {
    subBar_->max = maximum;
    subBar_->position = position;
  }
  RefreshDetails();
}

void TWorldStoneWindow::RefreshQuests() {
  const int32_t row = Selected(questsList_);
  int32_t maximum = 0;
  if (row >= 0 && row < static_cast<int32_t>(quests_.size())) {
    // Remembered for RefreshDetails and AcceptSelection, which choose between travelling and an
    // audience by it.
    audience_ = quests_[row].state == TTravelQuest::kAudience;
    maximum = std::max(0, static_cast<int32_t>(quests_[row].tasks.size()) - 1);
  }
  if (subBar_) {
    subBar_->max = maximum;
    subBar_->position = 0;
  }
  RefreshDetails();
}

// Every selection or bar change ends here: it turns row and position into target_, and shows the
// accept button only when that succeeded.
void TWorldStoneWindow::RefreshDetails() {
  bool valid = false;
  Clear(subMemo_);
  Clear(linkMemo_);
  const int32_t position = subBar_ ? subBar_->position : 0;
  auto aim = [&](int32_t domain, int32_t map, int32_t gate) {
    target_.kind = domain < 0 ? kLocationTower : kLocationDomain;
    target_.domain = domain;
    target_.map = map;
    target_.index = gate;
    valid = true;
  };
  if (page_ == kPageMaps) {
    SetKey(accept_, "SYSTEM_RPK@GENERIC_MENU@TELEPORT");
    const int32_t row = Selected(mapsList_);
    if (row >= 0 && row < static_cast<int32_t>(maps_.size())) {
      const TTravelMap& map = maps_[row];
      // Only the tower row has no gates and a negative domain; it needs no bar position.
      if (map.gates.empty() && map.domain < 0) {
        aim(map.domain, map.map, -1);
      } else if (position >= 0 && position < static_cast<int32_t>(map.gates.size())) {
        // Names are stored by gate number and not by position: with gates 0 and 5, position 1
        // shows gateNames[5].
        const int32_t gate = map.gates[position];
        if (subMemo_ && gate >= 0 && gate < static_cast<int32_t>(map.gateNames.size()))
          subMemo_->AddItemUtf8(map.gateNames[gate].c_str());
        aim(map.domain, map.map, gate);
      }
    }
  } else if (page_ == kPageQuests) {
    const int32_t row = Selected(questsList_);
    const bool inList = row >= 0 && row < static_cast<int32_t>(quests_.size());
    if (!audience_) {
      SetKey(accept_, "SYSTEM_RPK@GENERIC_MENU@TELEPORT");
      if (inList && position >= 0 && position < static_cast<int32_t>(quests_[row].tasks.size())) {
        const TTravelTask& task = quests_[row].tasks[position];
        if (subMemo_) subMemo_->AddItemUtf8(task.line.c_str());
        aim(task.domain, task.map, task.gate);
      }
    } else {
      SetKey(accept_, "SYSTEM_RPK@WORLDSTONE_WINDOW@VIEW_AUDIENCE");
      if (inList) aim(quests_[row].domain, quests_[row].map, quests_[row].gate);
    }
  }
  SetShown(accept_, valid);
  // A single choice needs no bar, so it appears from two gates or tasks upwards.
  SetShown(subBar_, valid && subBar_ && subBar_->max > 0);
  // The stone object follows each change; -1 in all three values tells it that nothing is
  // selected.
  if (InTower()) {
    if (valid) SendTowerEvent(stoneObject_, kEventLocation, target_.domain, target_.map, target_.index);
    else SendTowerEvent(stoneObject_, kEventLocation, -1, -1, -1);
  }
}

void TWorldStoneWindow::AcceptSelection() {
  if (!IsShown() || page_ == kPageWaiting) return;
  // The page is tested too, because audience_ keeps its value after a switch to the maps page.
  if (page_ == kPageQuests && audience_) {
    const int32_t row = Selected(questsList_);
    if (row < 0 || row >= static_cast<int32_t>(quests_.size())) return;
    TERef held;
    if (TAudienceCommand* command = NewClientCommand<TAudienceCommand>(held)) {
      command->operation = 1;
      command->entry = quests_[row].id;
      Submit(held);
    }
    // accepted_ stays false and the window hides at once, so Update starts no journey for an
    // audience.
    Hide();
    return;
  }
  // Fixes the choice: later list or bar events change target_ only, while Travel reads these
  // copies.
  chosenDomain_ = target_.domain;
  chosenMap_ = target_.map;
  chosenGate_ = target_.index;
  if (!InTower()) {
    // Only the panel disappears; the window must count as shown until Update has seen the accept.
    accepted_ = true;
    SetShown(GetRootComponent(), false);
    return;
  }
  // In the tower accepted_ is not set yet. The stone object gets the use event, and travel waits
  // for the next Show in this page.
  page_ = kPageWaiting;
  SetShown(GetRootComponent(), false);
  SendTowerEvent(stoneObject_, kEventUse);
}

void TWorldStoneWindow::Save() {
  SetShown(GetRootComponent(), false);
  if (TTravelHost* host = GetClient()) host->RequestSave(this);
}

// Clears the lists but leaves the chosen fields, which Travel reads right after this call.
void TWorldStoneWindow::Hide() {
  if (!IsShown()) return;
  TTeleportWindow::Hide();
  maps_.clear();
  quests_.clear();
  questCounts_.clear();
  if (TTravelHost* host = GetClient()) {
    host->RestoreCamera();
    host->ResumePlayerInput();
    host->RestoreHud();
  }
  if (InTower() && IsCancelRequested()) SendTowerEvent(stoneObject_, kEventClosed);
  // Sent on each hide of a shown window, whether cancelled, accepted or left for an audience; the
  // closed event above marks a cancel alone.
  SendTowerEvent(stoneObject_, kEventReset);
}

void TWorldStoneWindow::RequestCancel() {
  TintComponent* root = GetRootComponent();
  // A hidden panel means an accept or a save is already under way, so a cancel is ignored. Without
  // a root the request still goes through.
  if (root && !root->IsVisible()) return;
  TTeleportWindow::RequestCancel();
  SetShown(root, false);
}

void TWorldStoneWindow::Update(int64_t now, int64_t elapsed) {
  TTeleportWindow::Update(now, elapsed);
  TTravelHost* host = GetClient();
  // Runs after the base update and does not depend on the window being shown, so an arrival in the
  // tower is noticed either way.
  if (savePending_ && host && host->LocationKind() == kLocationTower) {
    savePending_ = false;
    SetComponentEnabledVisible(save_, true);
  }
}

// Keeps the panel down in the waiting page, whichever caller asks for the root.
void TWorldStoneWindow::ShowRoot() {
  if (page_ != kPageWaiting) TWindow::ShowRoot();
}

void TWorldStoneWindow::OnPageButton(void* window, void*) { static_cast<TWorldStoneWindow*>(window)->SwitchPage(); }

void TWorldStoneWindow::OnBar(void* window, void*) { static_cast<TWorldStoneWindow*>(window)->RefreshDetails(); }

void TWorldStoneWindow::OnMapsChanged(void* window, void*) { static_cast<TWorldStoneWindow*>(window)->RefreshMaps(); }

void TWorldStoneWindow::OnQuestsChanged(void* window, void*) {
  static_cast<TWorldStoneWindow*>(window)->RefreshQuests();
}

void TWorldStoneWindow::OnAccept(void* window, void*) { static_cast<TWorldStoneWindow*>(window)->AcceptSelection(); }

void TWorldStoneWindow::OnSave(void* window, void*) { static_cast<TWorldStoneWindow*>(window)->Save(); }
