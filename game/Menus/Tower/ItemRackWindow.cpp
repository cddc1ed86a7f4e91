/*
 * Shows the pieces of one kind at a time, weapons, armour or helmets, and reports each step to the
 * rack object as an event with a packed byte record. RefreshList is the centre: it reads the
 * pieces for itemType_, adds the worn one, fills the list widget and selects the worn row. List
 * rows and pieces_ share their indices, so both must be rebuilt together. Opening and switching
 * kinds go through it, while a new selection only updates the details and sends its own event.
 * Equipping submits a client command, then tells the rack and hides the window.
 */
#include "game/Menus/Tower/ItemRackWindow.h"

#include <cstring>

#include "base/System/EDebug.h"
#include "game/Commands/ClientCommands.h"
#include "game/Menus/Core/TextHelpers.h"
#include "kz/Core/KZClient.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"

namespace itemrackwindow {

struct KindTexts {
  int32_t type;
  const char* title;
  const char* previous;
  const char* next;
};
// The button captions follow the ring that NextKind and PreviousKind walk. From weapons, next is
// armour and previous is helmets; a change to the ring needs a change here.
constexpr KindTexts kKinds[3] = {
    {1, "SYSTEM_RPK@ITEMRACK_WINDOW@WEAPONS", "SYSTEM_RPK@ITEMRACK_WINDOW@PREVBTN_HELMETS",
     "SYSTEM_RPK@ITEMRACK_WINDOW@NEXTBTN_ARMOR"},
    {16, "SYSTEM_RPK@ITEMRACK_WINDOW@ARMOR", "SYSTEM_RPK@ITEMRACK_WINDOW@PREVBTN_WEAPONS",
     "SYSTEM_RPK@ITEMRACK_WINDOW@NEXTBTN_HELMETS"},
    {32, "SYSTEM_RPK@ITEMRACK_WINDOW@HELMETS", "SYSTEM_RPK@ITEMRACK_WINDOW@PREVBTN_ARMOR",
     "SYSTEM_RPK@ITEMRACK_WINDOW@NEXTBTN_WEAPONS"},
};
// The row order matches the four bonuses of a piece, which ShowItemDetails reads by the same
// index.
constexpr const char* kRows[4][3] = {{"BrownSLbl", "BrownVLbl", "BrownSG"},
                                     {"RedSLbl", "RedVLbl", "RedSG"},
                                     {"GreenSLbl", "GreenVLbl", "GreenSG"},
                                     {"BlueSLbl", "BlueVLbl", "BlueSG"}};

// A type other than 1 or 32 gets the armour texts, so the result is always a valid entry.
const KindTexts& KindOf(int32_t type) { return type == 1 ? kKinds[0] : type == 32 ? kKinds[2] : kKinds[1]; }

TintComponent* RackChild(TintComponent* parent, const char* name) { return parent ? parent->FindChild(name) : nullptr; }

template <class T>
T* RackChildAs(TintComponent* parent, const char* name) {
  TintComponent* found = RackChild(parent, name);
  // A widget of another class under this name is treated as missing, which keeps the cast valid.
  return found && found->IsKindOf(T::kClassId) ? static_cast<T*>(found) : nullptr;
}

// The piece as the rack object reads it: 8 header bytes, the id and the
// four counts, little-endian.
void PutPiece(uint8_t* out, const TRackPiece& piece) {
  // The whole piece takes 28 bytes: the zeroed header in 0 to 7, the id in 8 to 11 and the counts
  // in 12 to 27. Callers must leave that much room.
  std::memset(out, 0, 8);
  const int32_t words[5] = {piece.id, piece.minions[0], piece.minions[1], piece.minions[2], piece.minions[3]};
  for (int32_t i = 0; i < 5; ++i)
    for (int32_t b = 0; b < 4; ++b) out[8 + i * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(words[i]) >> (8 * b));
}

void PutWord(uint8_t* out, int32_t value) {
  // Shifting the unsigned value gives the same bytes on any host. 258 is written as 2, 1, 0, 0,
  // and -1 as four bytes of 255.
  for (int32_t b = 0; b < 4; ++b) out[b] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * b));
}

}  // namespace itemrackwindow
using namespace itemrackwindow;

// Two pieces are the same when the id and all four minion counts agree; the name and the bonuses
// are not compared.
bool TRackPiece::SamePiece(const TRackPiece& other) const {
  return id == other.id && std::memcmp(minions, other.minions, sizeof minions) == 0;
}

// The list's listeners point at this window and have to be removed while it still exists.
TItemRackWindow::~TItemRackWindow() { UnbindComponents(); }

int32_t TItemRackWindow::BindComponents(TintManager* interfaceManager) {
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("ItemRackPnl") : nullptr;
  // A missing root ends the call before earlier bindings are changed.
  if (!root) return -1;
  TWindow::BindComponents(interfaceManager);
  ClearComponents();
  SetRootComponent(root);
  name_ = RackChildAs<TintLabel>(root, "NameLbl");
  confirm_ = RackChild(root, "ConfirmPnl");
  listPanel_ = RackChild(root, "ListPnl");
  list_ = RackChildAs<TintListBox>(listPanel_, "ItemsLB");
  if (list_) {
    for (auto [listeners, callback] :
         {std::pair{&list_->changeListeners, &OnSelection}, std::pair{&list_->activateListeners, &OnEquip}}) {
      // The pair is stored with the subscription so that UnbindComponents can undo it without
      // searching for the widget again.
      listeners->Add(this, callback);
      listSubscriptions_.emplace_back(listeners, callback);
    }
  }
  TintComponent* bottom = RackChild(root, "BottomPnl");
  // The typed lookup comes first, so a button that is absent or of another class is not subscribed
  // and its pointer stays null.
  if (RackChildAs<TintButton>(bottom, "BackBtn")) back_ = SubscribeButton(bottom, "BackBtn", &OnBack);
  if (RackChildAs<TintButton>(bottom, "EquipBtn")) equip_ = SubscribeButton(bottom, "EquipBtn", &OnEquip);
  TintComponent* top = RackChild(root, "TopPnl");
  if (RackChildAs<TintButton>(top, "PreviousTypeBtn")) previous_ = SubscribeButton(top, "PreviousTypeBtn", &OnPrevious);
  if (RackChildAs<TintButton>(top, "NextTypeBtn")) next_ = SubscribeButton(top, "NextTypeBtn", &OnNext);
  stats_ = RackChild(root, "StatsPnl");
  for (int32_t r = 0; r < 4; ++r) {
    rowNames_[r] = RackChildAs<TintLabel>(stats_, kRows[r][0]);
    rowValues_[r] = RackChildAs<TintLabel>(stats_, kRows[r][1]);
    rowGauges_[r] = RackChildAs<TintGuage>(stats_, kRows[r][2]);
  }
  plan_ = RackChild(root, "PlanPnl");
  special_ = RackChildAs<TintMemo>(plan_, "SpecialMemo");
  return 0;
}

void TItemRackWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  // The stored pointers refer to members of the list widget, so they are used and dropped before
  // the component pointers are cleared.
  for (auto& [listeners, callback] : listSubscriptions_) listeners->Remove(this, callback);
  listSubscriptions_.clear();
  ClearComponents();
}

void TItemRackWindow::ClearComponents() {
  name_ = nullptr;
  confirm_ = listPanel_ = stats_ = plan_ = nullptr;
  list_ = nullptr;
  back_ = equip_ = previous_ = next_ = nullptr;
  for (int32_t r = 0; r < 4; ++r) {
    rowNames_[r] = rowValues_[r] = nullptr;
    rowGauges_[r] = nullptr;
  }
  special_ = nullptr;
}

void TItemRackWindow::SendRackEvent(int32_t event, const void* data, int32_t size) {
  // A negative id means no rack is attached, and the event is dropped; so it is without a client.
  if (rackObject_ < 0) return;
  if (TKZClient* client = GetClient()) client->SubmitEntityEvent(rackObject_, event, data, size);
}

// Uses the layout of the selection event with a default piece and row -1, so only the type carries
// news. The piece starts at byte 8 and takes 28 bytes, which puts the row at byte 36.
void TItemRackWindow::SendKind() {
  uint8_t record[kSelectionBytes] = {};
  PutWord(record, itemType_);
  PutPiece(record + 8, TRackPiece());
  PutWord(record + 36, -1);
  SendRackEvent(kEventKind, record, kSelectionBytes);
}

void TItemRackWindow::Open(TKZClient* client, TTravelHost* host, TRackSource* source, int32_t rackObject,
                           bool keepInput) {
  ++opens;
  SetTowerObject(client, host, -1, keepInput);
  source_ = source;
  rackObject_ = rackObject;
  // Tries the kinds in turn and stops at the first with a piece to show. Each try is a full
  // RefreshList and sends its own listed event. If none has any, itemType_ ends at weapons.
  for (int32_t type : {kArmour, kHelmets, kWeapons}) {
    itemType_ = type;
    RefreshList();
    if (!pieces_.empty()) break;
  }
  SendKind();
  // An empty rack is never shown. The camera is given back here because Hide, which returns early
  // for a window that is not shown, would not do it.
  if (pieces_.empty()) {
    DebugWrite(kDebugInfo, "(This rack is empty)");
    if (host) host->RestoreCamera();
    return;
  }
  Show();
}

void TItemRackWindow::Show() {
  TTowerObjectWindow::Show();
  if (TTravelHost* host = GetHost()) host->HideHud();
  SendRackEvent(kEventShown);
}

void TItemRackWindow::Hide() {
  // Keeps a repeated call from restoring the HUD twice.
  if (!IsShown()) return;
  TTowerObjectWindow::Hide();
  pieces_.clear();
  if (TTravelHost* host = GetHost()) host->RestoreHud();
}

void TItemRackWindow::RefreshList() {
  SetShown(listPanel_, true);
  SetShown(equip_, true);
  SetShown(confirm_, false);
  pieces_.clear();
  // The worn piece is reset before the read, so a failed read reports none and not that of the
  // previous kind.
  worn_ = TRackPiece();
  TRackCampaign campaign;
  if (source_ && source_->ReadRack(itemType_, &campaign)) {
    pieces_ = std::move(campaign.pieces);
    worn_ = campaign.worn;
    // The worn piece is appended to those read from the source, so it can be selected like the
    // others. An id of -1 means nothing is worn.
    if (worn_.id != -1) pieces_.push_back(worn_);
  }
  // A piece whose resource is gone shows no line and is no choice.
  std::erase_if(pieces_, [](const TRackPiece& piece) { return piece.name.empty(); });
  // The nameless pieces are already gone at this point, so row i of the widget is pieces_[i].
  if (list_) {
    list_->ClearItems();
    for (const TRackPiece& piece : pieces_) list_->AddItemUtf8(piece.name.c_str());
    list_->Select(0);
  }
  previousSelection_ = 0;
  const KindTexts& texts = KindOf(itemType_);
  if (name_) name_->SetTextKey(texts.title);
  if (previous_) previous_->SetTextKey(texts.previous);
  if (next_) next_->SetTextKey(texts.next);
  // Looks for the worn piece from the top, so an equal piece earlier in the list is selected
  // instead of the appended one. Without a match row 0 stays selected.
  for (size_t i = 0; i < pieces_.size(); ++i)
    if (worn_.id != -1 && pieces_[i].SamePiece(worn_)) {
      if (list_) list_->Select(static_cast<int32_t>(i));
      previousSelection_ = static_cast<int32_t>(i);
      break;
    }
  ShowItemDetails(SelectedPiece());
  uint8_t record[kEquippedBytes] = {};
  PutWord(record, itemType_);
  // The type fills bytes 0 to 3 and the worn piece the 28 after it, 32 in all.
  PutPiece(record + 4, worn_);
  SendRackEvent(kEventListed, record, kEquippedBytes);
}

// The pointer leads into pieces_ and lasts only until the next refresh or Hide. A row outside the
// vector gives null, so an empty list has no selected piece.
const TRackPiece* TItemRackWindow::SelectedPiece() const {
  const int32_t row = list_ ? list_->GetSelected() : -1;
  return row >= 0 && row < static_cast<int32_t>(pieces_.size()) ? &pieces_[row] : nullptr;
}

void TItemRackWindow::ShowItemDetails(const TRackPiece* piece) {
  if (special_) special_->ClearItems();
  if (piece && !piece->special.empty() && special_) special_->AddItemUtf8(piece->special.c_str());
  // Decided by what the memo holds after filling: with text the plan panel replaces the stats.
  // Without a memo widget the stats stay, even if the piece has a special text.
  const bool special = special_ && special_->text.GetCount() > 0;
  SetShown(stats_, !special);
  SetShown(plan_, special);
  for (int32_t r = 0; r < 4; ++r) {
    const TRackBonus* bonus = piece ? &piece->bonuses[r] : nullptr;
    // A null piece hides all four rows, which clears the details of an empty list.
    const bool shown = bonus && bonus->shown;
    SetShown(rowNames_[r], shown);
    SetShown(rowValues_[r], shown);
    SetShown(rowGauges_[r], shown);
    if (!shown) continue;
    if (rowNames_[r]) rowNames_[r]->SetTextKey(bonus->nameKey.c_str());
    if (rowValues_[r]) SetLabelTextIfChanged(rowValues_[r], TELocalizedString::FromUtf8(bonus->value.c_str()));
    if (rowGauges_[r]) {
      // The maximum is set first so that the position is given against this bonus's range and not
      // the previous one's.
      rowGauges_[r]->SetMax(bonus->gaugeMax);
      rowGauges_[r]->SetPosition(bonus->gaugePosition);
    }
  }
}

void TItemRackWindow::OnSelectionChanged() {
  const int32_t row = list_ ? list_->GetSelected() : -1;
  const int32_t count = static_cast<int32_t>(pieces_.size());
  // A step up is one row less, or the wrap from the first row to the last: with five pieces, from
  // row 0 to row 4. Requiring more than one piece keeps a single row, both first and last, from
  // counting as a wrap.
  const bool up = row == previousSelection_ - 1 || (previousSelection_ == 0 && row == count - 1 && count > 1);
  // Updated only after the direction is worked out, which needs the old row.
  previousSelection_ = row;
  const TRackPiece* piece = SelectedPiece();
  ShowItemDetails(piece);
  uint8_t record[kSelectionBytes] = {};
  PutWord(record, itemType_);
  record[4] = up ? 1 : 0;
  // With no piece selected a default one is sent, so the record keeps its size and offsets.
  PutPiece(record + 8, piece ? *piece : TRackPiece());
  PutWord(record + 36, row);
  SendRackEvent(kEventSelection, record, kSelectionBytes);
}

// Does nothing while windowInput is off. The command copies the id and counts before Hide clears
// pieces_, which `piece` points into.
void TItemRackWindow::Equip() {
  if (!windowInput) return;
  const TRackPiece* piece = SelectedPiece();
  if (!piece) return;
  TERef held;
  if (TItemRackCommand* command = NewClientCommand<TItemRackCommand>(held)) {
    command->operation = 1;
    command->item.resourceId = piece->id;
    for (int32_t i = 0; i < 4; ++i) command->item.values[i] = piece->minions[i];
    Submit(held);
  }
  SendRackEvent(kEventEquipped);
  Hide();
}

void TItemRackWindow::Back() {
  if (!windowInput) return;
  SendRackEvent(kEventBack);
  // The rack hears of the step back in either case. A visible or missing list panel means there is
  // no earlier page, so the window closes; otherwise the list comes back in place of the
  // confirmation panel.
  if (!listPanel_ || listPanel_->IsVisible()) {
    Hide();
    return;
  }
  SetShown(listPanel_, true);
  SetShown(equip_, true);
  SetShown(confirm_, false);
}

// Goes weapons, armour, helmets and round again. The new kind is announced before RefreshList
// sends the listed event for it.
void TItemRackWindow::NextKind() {
  itemType_ = itemType_ == kWeapons ? kArmour : itemType_ == kArmour ? kHelmets : kWeapons;
  SendKind();
  RefreshList();
}

// Walks the same ring the other way, so PreviousKind undoes NextKind.
void TItemRackWindow::PreviousKind() {
  itemType_ = itemType_ == kWeapons ? kHelmets : itemType_ == kHelmets ? kArmour : kWeapons;
  SendKind();
  RefreshList();
}

// The static callbacks get the window back as the untyped pointer it registered, and pass on to
// the member that does the work.
void TItemRackWindow::OnSelection(void* window, void*) { static_cast<TItemRackWindow*>(window)->OnSelectionChanged(); }

void TItemRackWindow::OnEquip(void* window, void*) { static_cast<TItemRackWindow*>(window)->Equip(); }

void TItemRackWindow::OnBack(void* window, void*) { static_cast<TItemRackWindow*>(window)->Back(); }

void TItemRackWindow::OnNext(void* window, void*) { static_cast<TItemRackWindow*>(window)->NextKind(); }

void TItemRackWindow::OnPrevious(void* window, void*) { static_cast<TItemRackWindow*>(window)->PreviousKind(); }
