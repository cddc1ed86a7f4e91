/*
 * Drives a two-page purchase dialog over rows read from a source: page 0 lists and prices them,
 * page 1 asks for confirmation. The row selected in the list widget is the index into entries_
 * that pricing, preview and purchase share, so without a bound list nothing can be bought.
 * Selecting a row refreshes the details and, in the shop, sends a preview; activating it checks
 * the amounts cached by the last refresh and turns to page 1, where a second activation submits
 * the order. Hiding empties entries_, after which no row counts as selected.
 */
#include "game/Menus/Tower/BuyableWindow.h"

#include <algorithm>
#include <cstdio>

#include "game/Commands/ClientCommands.h"
#include "game/Menus/Core/TextHelpers.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/ModelControl.h"
#include "ui/Widgets/ScrollBar.h"

namespace buyablewindow {

// RefreshDetails relies on this order: slots 0 to 2 are the currencies, 3 to 6 the minion colours.
// Slot 4, RedLbl, shows minionCosts[1], so a name moved here must move in kCostIcons as well.
constexpr const char* kCostLabels[7] = {"GoldLbl", "Gold2Lbl", "Gold3Lbl", "BrownLbl", "RedLbl", "GreenLbl", "BlueLbl"};
constexpr const char* kCostIcons[7] = {"Value1Icon", "Value2Icon", "Value3Icon", "BrownIcon",
                                       "RedIcon",    "GreenIcon",  "BlueIcon"};

// Passing a null parent on as null lets BindComponents chain its lookups: a missing panel leaves
// its children null instead of stopping the bind.
TintComponent* ShopChild(TintComponent* parent, const char* name) { return parent ? parent->FindChild(name) : nullptr; }

template <class T>
T* ShopChildAs(TintComponent* parent, const char* name) {
  // The class is checked before the cast, so a widget of another kind under the same name counts
  // as not found.
  TintComponent* found = ShopChild(parent, name);
  return found && found->IsKindOf(T::kClassId) ? static_cast<T*>(found) : nullptr;
}

float ForgeScale(int32_t kind) { return kind == 4 ? 0.3f : kind == 5 ? 0.6f : 0.2f; }

}  // namespace buyablewindow
using namespace buyablewindow;

// The list's listeners hold this window's address, so they have to be removed before the object
// goes.
TBuyableWindow::~TBuyableWindow() { UnbindComponents(); }

int32_t TBuyableWindow::BindComponents(TintManager* interfaceManager) {
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("BuyablePnl") : nullptr;
  // Without the root the call ends here, before any earlier binding is touched.
  if (!root) return -1;
  TWindow::BindComponents(interfaceManager);
  ClearComponents();
  SetRootComponent(root);
  name_ = ShopChildAs<TintLabel>(root, "NameLbl");
  confirm_ = ShopChild(root, "ConfirmPnl");
  item_ = ShopChild(root, "ItemPnl");
  itemName_ = ShopChildAs<TintLabel>(item_, "ItemNameLbl");
  itemMemo_ = ShopChildAs<TintMemo>(item_, "ItemMemo");
  warning_ = ShopChildAs<TintMemo>(item_, "WarningMemo");
  TintComponent* costs = ShopChild(item_, "CostPnl");
  for (int32_t i = 0; i < 7; ++i) {
    costLabels_[i] = ShopChildAs<TintLabel>(costs, kCostLabels[i]);
    costIcons_[i] = ShopChild(costs, kCostIcons[i]);
  }
  listPanel_ = ShopChild(root, "ListPnl");
  preview_ = ShopChildAs<Tint3DModelControl>(listPanel_, "PreviewModel");
  list_ = ShopChildAs<TintListBox>(listPanel_, "ItemsLB");
  if (list_) {
    // Each pair is remembered as it is added, so UnbindComponents removes exactly these
    // subscriptions.
    for (auto [listeners, callback] : {std::pair{&list_->changeListeners, &OnSelection},
                                       std::pair{&list_->activateListeners, &OnAccept}}) {
      listeners->Add(this, callback);
      listSubscriptions_.emplace_back(listeners, callback);
    }
  }
  TintComponent* bottom = ShopChild(root, "BottomPnl");
  if (ShopChildAs<TintButton>(bottom, "BackBtn")) back_ = SubscribeButton(bottom, "BackBtn", &OnBack);
  if (ShopChildAs<TintButton>(bottom, "EquipBtn")) equip_ = SubscribeButton(bottom, "EquipBtn", &OnAccept);
  return 0;
}

void TBuyableWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  // The stored pointers lead into the list widget itself, so this has to run while that widget
  // still exists.
  for (auto& [listeners, callback] : listSubscriptions_) listeners->Remove(this, callback);
  listSubscriptions_.clear();
  ClearComponents();
}

void TBuyableWindow::ClearComponents() {
  name_ = itemName_ = nullptr;
  confirm_ = item_ = listPanel_ = nullptr;
  itemMemo_ = warning_ = nullptr;
  for (int32_t i = 0; i < 7; ++i) {
    costLabels_[i] = nullptr;
    costIcons_[i] = nullptr;
  }
  preview_ = nullptr;
  list_ = nullptr;
  back_ = equip_ = nullptr;
}

// The source and the mode are set before RefreshList, which reads through both, and the rows are
// filled before the window appears. A null screenName leaves the title as it was.
void TBuyableWindow::Open(TKZClient* client, TTravelHost* host, TBuyableSource* source, int32_t objectId,
                          int32_t listType, const char* screenName) {
  SetTowerObject(client, host, objectId, false);
  source_ = source;
  mode = listType;
  SetPage(0);
  RefreshList();
  if (name_ && screenName) SetLabelTextIfChanged(name_, TELocalizedString::FromUtf8(screenName));
  Show();
  ++opens;
}

void TBuyableWindow::Show() {
  TTowerObjectWindow::Show();
  ShowRoot();
  if (TTravelHost* host = GetHost()) host->HideHud();
}

void TBuyableWindow::Hide() {
  // The guard keeps a second call from restoring the HUD again.
  if (!IsShown()) return;
  TTowerObjectWindow::Hide();
  entries_.clear();
  SetShown(GetRootComponent(), false);
  if (TTravelHost* host = GetHost()) host->RestoreHud();
}

void TBuyableWindow::SetPage(int32_t page) {
  page_ = page;
  const bool listing = page == 0;
  // Disabling the list and its scroll bar on page 1 holds the selection on the row AcceptSelection
  // checked, because Confirm looks the row up afresh.
  if (list_) {
    list_->SetEnabled(listing);
    if (TintScrollControl* bar = list_->GetScrollBar()) bar->SetEnabled(listing);
  }
  SetShown(item_, listing);
  SetShown(confirm_, !listing);
}

void TBuyableWindow::RefreshList() {
  SetShown(listPanel_, true);
  SetShown(item_, true);
  entries_.clear();
  if (list_) {
    list_->ClearItems();
    list_->Select(0);
    list_->SetEnabled(true);
  }
  TBuyableCampaign campaign;
  // Only the rows are taken from this read; RefreshDetails reads again for the owned amounts. A
  // failed read leaves entries_ empty, which ends in the no-items warning.
  if (source_ && source_->ReadBuyables(mode, &campaign)) entries_ = std::move(campaign.entries);
  for (const TBuyableEntry& entry : entries_)
    if (list_) list_->AddItemUtf8(entry.title.c_str());
  RefreshDetails();
  Preview();
}

// The result points into entries_ and is valid only until that vector changes. It is null without
// a list, without a selection or for a row past the end, such as row 3 of three entries.
const TBuyableEntry* TBuyableWindow::Selected() const {
  const int32_t row = list_ ? list_->GetSelected() : -1;
  return row >= 0 && row < static_cast<int32_t>(entries_.size()) ? &entries_[row] : nullptr;
}

void TBuyableWindow::RefreshDetails() {
  TBuyableCampaign campaign;
  // When the read fails, the amounts of the last successful one stay in use.
  if (source_ && source_->ReadBuyables(mode, &campaign)) {
    std::copy(std::begin(campaign.owned), std::end(campaign.owned), std::begin(owned_));
    std::copy(std::begin(campaign.minionsOwned), std::end(campaign.minionsOwned), std::begin(minionsOwned_));
  }
  if (warning_) warning_->ClearItems();
  const TBuyableEntry* entry = Selected();
  SetShown(item_, entry != nullptr);
  SetShown(preview_, entry != nullptr);
  SetShown(equip_, entry != nullptr);
  if (!entry) {
    if (warning_) warning_->AddItem(TELocalizedString::FromKey("SYSTEM_RPK@BUYABLE_MENU@WARNING_NO_ITEMS"));
    return;
  }
  if (itemName_) SetLabelTextIfChanged(itemName_, TELocalizedString::FromUtf8(entry->title.c_str()));
  bool short_ = false;
  for (int32_t i = 0; i < 7; ++i) {
    // Slot 5 reads minionsOwned_[2]. Owning 30 against a cost of 50 writes "30 / (50)" and sets
    // short_; a cost of 0 can hide its label and icon without losing the slot order.
    const int32_t have = i < 3 ? owned_[i] : minionsOwned_[i - 3];
    const int32_t cost = i < 3 ? entry->costs[i] : entry->minionCosts[i - 3];
    if (have < cost) short_ = true;
    if (costLabels_[i]) {
      char line[64];
      std::snprintf(line, sizeof line, "%d / (%d)", have, cost);
      SetLabelTextIfChanged(costLabels_[i], TELocalizedString::FromUtf8(line));
    }
    SetShown(costLabels_[i], cost > 0);
    SetShown(costIcons_[i], cost > 0);
  }
  if (short_ && warning_)
    warning_->AddItem(TELocalizedString::FromKey("SYSTEM_RPK@BUYABLE_MENU@WARNING_NEED_RESOURCES"));
  if (itemMemo_) {
    itemMemo_->ClearItems();
    itemMemo_->AddItemUtf8(entry->description.c_str());
  }
  // Only the forge scales by item kind: kind 5 gives 0.6, while a shop row gives 0.2. The value is
  // kept even without a preview widget, for GetPreviewScale.
  previewScale_ = std::max(0.0f, mode == kListForge ? ForgeScale(entry->itemKind) : 0.2f);
  if (preview_) {
    if (!entry->model.empty()) preview_->modelLink.SetTargetByName(entry->model.c_str());
    preview_->scale = previewScale_;
  }
}

// Operation 0 here and operation 1 in Confirm carry the same item id. Forge rows send nothing
// until they are confirmed.
void TBuyableWindow::Preview() {
  if (mode == kListForge) return;
  const TBuyableEntry* entry = Selected();
  if (!entry) return;
  TERef held;
  if (TBuyableCommand* command = NewClientCommand<TBuyableCommand>(held)) {
    command->operation = 0;
    command->item = entry->id;
    Submit(held);
  }
}

void TBuyableWindow::Accept() {
  ++accepts;
  // On the confirmation page the rebuild is skipped, since RefreshList selects row 0 and would
  // change what is being confirmed.
  if (IsShown() && page_ == 0) RefreshList();
}

void TBuyableWindow::AcceptSelection() {
  if (page_ == 1) {
    Confirm();
    return;
  }
  const TBuyableEntry* entry = Selected();
  if (!entry) return;
  // Currencies are tested first, so a player short of both gets the currency event alone. The test
  // is strict: 50 owned covers a cost of 50.
  for (int32_t i = 0; i < 3; ++i)
    if (owned_[i] < entry->costs[i]) {
      SendEvent(kEventFailure, kFailureCurrency);
      return;
    }
  for (int32_t i = 0; i < 4; ++i)
    if (minionsOwned_[i] < entry->minionCosts[i]) {
      SendEvent(kEventFailure, kFailureMinions);
      return;
    }
  SetPage(1);
}

void TBuyableWindow::Confirm() {
  const TBuyableEntry* entry = Selected();
  if (!entry) return;
  TERef held;
  if (mode == kListForge) {
    if (TForgeItemCommand* command = NewClientCommand<TForgeItemCommand>(held)) {
      // A forge order is described by the item's kind and its four minion costs; the resource id
      // and the currency costs are not put in the command.
      command->operation = entry->itemKind;
      for (int32_t i = 0; i < 4; ++i) command->values[i] = entry->minionCosts[i];
      command->flag = 1;
      Submit(held);
    }
    Hide();
    return;
  }
  if (TBuyableCommand* command = NewClientCommand<TBuyableCommand>(held)) {
    command->operation = 1;
    command->item = entry->id;
    Submit(held);
  }
  if (entry->type == kTypeOneTime) {
    Hide();
    return;
  }
  // The bought row is dropped at once, without another read of the rows. The erase invalidates
  // `entry`, so its type had to be tested before. Buying row 2 of three leaves two rows and
  // selects row 1; buying the only row selects -1, which means no selection.
  const int32_t row = list_ ? list_->GetSelected() : 0;
  entries_.erase(entries_.begin() + row);
  if (list_) {
    list_->ClearItems();
    for (const TBuyableEntry& e : entries_) list_->AddItemUtf8(e.title.c_str());
    if (row >= static_cast<int32_t>(entries_.size())) list_->Select(static_cast<int32_t>(entries_.size()) - 1);
    list_->SetEnabled(true);
  }
  RefreshDetails();
  SetPage(0);
}

void TBuyableWindow::Back() {
  if (page_ == 1) {
    SetPage(0);
    return;
  }
  Hide();
}

// The callbacks are static, and `window` is the pointer given when they were registered, so it
// must be this class.
void TBuyableWindow::OnSelection(void* window, void*) {
  auto* self = static_cast<TBuyableWindow*>(window);
  self->RefreshDetails();
  self->Preview();
}

void TBuyableWindow::OnAccept(void* window, void*) { static_cast<TBuyableWindow*>(window)->AcceptSelection(); }

void TBuyableWindow::OnBack(void* window, void*) { static_cast<TBuyableWindow*>(window)->Back(); }
