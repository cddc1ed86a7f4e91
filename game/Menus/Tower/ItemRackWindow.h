// The armoury's item rack: the pieces the player keeps of one kind (weapons,
// armour, helmets) with the worn one selected, their bonuses and imbued
// minions. Each selection, kind change, equip and back is told to the rack
// object as an entity event; equipping leaves as one TItemRackCommand. The
// list is rebuilt from the player's state on every open and kind change, so
// the piece sent is the one the player saw; the simulation looks it up again.
// Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/Menus/Tower/TowerObjectWindows.h"

class TintButton;
class TintGuage;
class TintLabel;
class TintListBox;
class TintManager;
class TintMemo;

// One bonus row of a piece: its name key and value text, and the gauge of
// its imbued minions.
struct TRackBonus {
  bool shown = false;
  std::string nameKey;
  std::string value;
  int32_t gaugeMax = 0;
  int32_t gaugePosition = 0;
};

// One piece: the item resource id (-1 none) and its imbued brown, red,
// green and blue minions; what the list shows of it.
struct TRackPiece {
  int32_t id = -1;
  int32_t minions[4] = {};
  std::string name;  // empty: its resource is not found, no line
  std::string special;
  TRackBonus bonuses[4];
  bool SamePiece(const TRackPiece& other) const;
};

struct TRackCampaign {
  std::vector<TRackPiece> pieces;  // the stored pieces of the kind
  TRackPiece worn;                 // id -1: nothing worn of the kind
};

class TRackSource {
 public:
  virtual ~TRackSource() = default;
  // Item type 1 weapons, 16 armour, 32 helmets. False when the campaign
  // cannot be read.
  virtual bool ReadRack(int32_t itemType, TRackCampaign* out) = 0;
};

class TItemRackWindow : public TTowerObjectWindow {
  TE_CLASS_INFO(TItemRackWindow, TTowerObjectWindow, 0x46800c)

 public:
  static constexpr int32_t kWeapons = 1;
  static constexpr int32_t kArmour = 16;
  static constexpr int32_t kHelmets = 32;
  static constexpr int32_t kEventSelection = 0;
  static constexpr int32_t kEventKind = 1;
  static constexpr int32_t kEventEquipped = 2;
  static constexpr int32_t kEventBack = 3;
  static constexpr int32_t kEventShown = 4;
  static constexpr int32_t kEventListed = 5;
  static constexpr int32_t kSelectionBytes = 40;
  static constexpr int32_t kEquippedBytes = 32;

  TItemRackWindow() : TTowerObjectWindow("Item Rack") {}
  ~TItemRackWindow() override;

  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // Armour first, else helmets, else weapons; shown when the kind lists
  // anything, else the camera back and nothing shown.
  void Open(TKZClient* client, TTravelHost* host, TRackSource* source, int32_t rackObject, bool keepInput = false);
  void Show() override;
  void Hide() override;
  void RefreshList();
  void ShowItemDetails(const TRackPiece* piece);
  // One TItemRackCommand (mode 1) with the selected piece, event 2, hidden.
  void Equip();
  void Back();
  void NextKind();
  void PreviousKind();
  void OnSelectionChanged();

  int32_t GetItemType() const { return itemType_; }
  int32_t GetRackObject() const { return rackObject_; }
  const std::vector<TRackPiece>& GetPieces() const { return pieces_; }
  TintListBox* GetList() const { return list_; }

  // The client accepts window input (back and equip act only then).
  bool windowInput = true;

 private:
  static void OnSelection(void* window, void* event);
  static void OnEquip(void* window, void* event);
  static void OnBack(void* window, void* event);
  static void OnNext(void* window, void* event);
  static void OnPrevious(void* window, void* event);
  void SendRackEvent(int32_t event, const void* data = nullptr, int32_t size = 0);
  void SendKind();
  void ClearComponents();
  const TRackPiece* SelectedPiece() const;

  TRackSource* source_ = nullptr;
  std::vector<TRackPiece> pieces_;
  TRackPiece worn_;
  int32_t itemType_ = kArmour;
  int32_t previousSelection_ = 0;
  int32_t rackObject_ = -1;
  TintLabel* name_ = nullptr;  // components: the root holds them
  TintComponent* confirm_ = nullptr;
  TintComponent* listPanel_ = nullptr;
  TintListBox* list_ = nullptr;
  TintButton* back_ = nullptr;
  TintButton* equip_ = nullptr;
  TintButton* previous_ = nullptr;
  TintButton* next_ = nullptr;
  TintComponent* stats_ = nullptr;
  TintLabel* rowNames_[4] = {};
  TintLabel* rowValues_[4] = {};
  TintGuage* rowGauges_[4] = {};
  TintComponent* plan_ = nullptr;
  TintMemo* special_ = nullptr;
  std::vector<std::pair<TECallbackList*, TECallbackFn>> listSubscriptions_;
};
