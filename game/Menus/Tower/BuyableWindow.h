// The tower's shop and forge: the buyables of one category the tower offers
// (or its recipes at the forge) with their costs in three currencies and four
// minion colours against what the player has. A purchase or forge order
// leaves as a client command after a confirmation; one the player cannot
// afford is reported to the tower object as its event 5. The list is rebuilt
// from the player's state on every open and on every change, so an index sent
// names the row the player saw; the simulation checks it again. Main thread
// only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/Menus/Tower/TowerObjectWindows.h"

class Tint3DModelControl;
class TintButton;
class TintLabel;
class TintListBox;
class TintManager;
class TintMemo;

// One line of the shop or the forge.
struct TBuyableEntry {
  int32_t id = -1;  // the buyable's id, or the recipe's item resource id
  int32_t type = 0;  // shop: 2 a one-time purchase
  int32_t itemKind = 0;  // forge: the item's kind
  std::string title;
  std::string description;
  std::string model;
  int32_t costs[3] = {};        // gold, second and third value
  int32_t minionCosts[4] = {};  // brown, red, green, blue
};

// What the player has, and the list type's lines.
struct TBuyableCampaign {
  int32_t owned[3] = {};
  int32_t minionsOwned[4] = {};
  std::vector<TBuyableEntry> entries;
};

class TBuyableSource {
 public:
  virtual ~TBuyableSource() = default;
  // List type 0-4 a shop category, 5 the forge. False when the campaign
  // cannot be read.
  virtual bool ReadBuyables(int32_t listType, TBuyableCampaign* out) = 0;
};

class TBuyableWindow : public TTowerObjectWindow {
  TE_CLASS_INFO(TBuyableWindow, TTowerObjectWindow, 0x468021)

 public:
  static constexpr int32_t kListForge = 5;
  static constexpr int32_t kTypeOneTime = 2;
  static constexpr int32_t kEventFailure = 5;
  static constexpr int32_t kFailureCurrency = 1;
  static constexpr int32_t kFailureMinions = 2;

  TBuyableWindow() : TTowerObjectWindow("Buyables Rack") {}
  ~TBuyableWindow() override;

  // "BuyablePnl" as root (-1 without it) and its components.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // The list type as the client set it (`mode`); the list page, the list
  // rebuilt, shown.
  void Open(TKZClient* client, TTravelHost* host, TBuyableSource* source, int32_t objectId, int32_t listType,
            const char* screenName = nullptr);
  void Show() override;
  void Hide() override;
  // The lines afresh from the player's state, then the details.
  void RefreshList();
  // The owned amounts afresh and the selected line's costs.
  void RefreshDetails();
  // The buy button and the list's activation. The list page: short of
  // currency event 5 (1), of minions event 5 (2), else the confirmation; on
  // the confirmation page: Confirm.
  void AcceptSelection();
  // The client's call when the player's bought state changed: the list is
  // rebuilt from the player's state (on the list page), so the next index
  // sent names a row the player sees.
  void Accept() override;
  void Confirm();
  // The confirmation page returns to the list; the list page hides.
  void Back();
  void SetPage(int32_t page);

  int32_t GetPage() const { return page_; }
  const std::vector<TBuyableEntry>& GetEntries() const { return entries_; }
  TintListBox* GetList() const { return list_; }
  float GetPreviewScale() const { return previewScale_; }

 private:
  static void OnSelection(void* window, void* event);
  static void OnAccept(void* window, void* event);
  static void OnBack(void* window, void* event);
  const TBuyableEntry* Selected() const;
  void Preview();
  void ClearComponents();

  TBuyableSource* source_ = nullptr;
  std::vector<TBuyableEntry> entries_;
  int32_t owned_[3] = {};
  int32_t minionsOwned_[4] = {};
  int32_t page_ = 0;
  float previewScale_ = 0.0f;
  TintLabel* name_ = nullptr;  // components: the root holds them
  TintComponent* confirm_ = nullptr;
  TintComponent* item_ = nullptr;
  TintLabel* itemName_ = nullptr;
  TintMemo* itemMemo_ = nullptr;
  TintMemo* warning_ = nullptr;
  TintLabel* costLabels_[7] = {};
  TintComponent* costIcons_[7] = {};
  TintComponent* listPanel_ = nullptr;
  Tint3DModelControl* preview_ = nullptr;
  TintListBox* list_ = nullptr;
  TintButton* back_ = nullptr;
  TintButton* equip_ = nullptr;
  std::vector<std::pair<TECallbackList*, TECallbackFn>> listSubscriptions_;
};
