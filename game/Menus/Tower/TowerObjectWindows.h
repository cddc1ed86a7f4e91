// The tower-object windows: each serves one tower object (its entity id) and
// reports the player's choices to it as tower events and to the simulation
// as client commands through the owner client, which keeps the submit gate.
// TSpawningPitWindow shows a minion pit's counts and living minions, or the
// graveyard's fallen minions with a two-step resurrection. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/Menus/Tower/TeleportWindows.h"
#include "game/Menus/Core/Window.h"

class TERef;
class TintButton;
class TintHScrollBar;
class TintGuage;
class TintLabel;
class TintManager;
class TintMemo;

class TTowerObjectWindow : public TWindow {
  TE_CLASS_INFO(TTowerObjectWindow, TWindow, 0x46801b)

 public:
  static constexpr int32_t kEventClosed = 0;

  using TWindow::TWindow;
  // What the client asks of the windows not built past this: the object
  // and the mode, then shown.
  void OpenFor(TEObject* target, int32_t openMode) {
    object = target;
    mode = openMode;
    Show();
    ++opens;
  }
  void Accept() override { ++accepts; }
  // The client, the object's entity id (-1 none) and whether the window
  // leaves the player's input alone.
  void SetTowerObject(TKZClient* client, TTravelHost* host, int32_t objectId, bool keepInput) {
    client_ = client;
    host_ = host;
    objectId_ = objectId;
    keepInput_ = keepInput;
  }
  // Shown; the input held unless kept.
  void Show() override;
  // Only when shown: the camera back, the input back unless kept, event 0
  // to the object, then hidden.
  void Hide() override;
  int32_t GetObjectId() const { return objectId_; }
  TTravelHost* GetHost() const { return host_; }
  TKZClient* GetClient() const { return client_; }

  TEObject* object = nullptr;
  int32_t mode = 0;
  int32_t opens = 0;
  int32_t accepts = 0;

 protected:
  void Submit(TERef& command);
  // The event with up to three data words to the object; nothing without one.
  void SendEvent(int32_t event, int32_t a = 0, int32_t b = 0, int32_t c = 0);

 private:
  TKZClient* client_ = nullptr;  // not counted
  TTravelHost* host_ = nullptr;
  int32_t objectId_ = -1;
  bool keepInput_ = false;
};

// One minion as the pit or graveyard lists it.
struct TPitMinion {
  int32_t colour = 1;      // 1 brown, 2 red, 4 green, 8 blue
  int32_t nameNumber = 0;  // appended to the colour's name key
  int32_t level = 0;
  std::string title;
  std::string cause;  // the cause of death's text
};

// What the pit window reads of the campaign (by colour: brown, red, green,
// blue).
struct TPitCampaign {
  std::vector<TPitMinion> minions;  // the colour's living, or every fallen one
  int32_t alive[4] = {};
  int32_t lost[4] = {};
  int32_t baseLevel[4] = {};
  bool graveyardUsable = false;
  int32_t resurrectFactor = 0;
  int32_t resurrectBase = 0;
};

// The pit and graveyard data of the campaign, for the window's host.
class TPitSource {
 public:
  virtual ~TPitSource() = default;
  // False when the campaign cannot be read. `colourMask` 0xFFFF: the graveyard.
  virtual bool ReadPit(int32_t colourMask, TPitCampaign* out) = 0;
};

class TSpawningPitWindow : public TTowerObjectWindow {
  TE_CLASS_INFO(TSpawningPitWindow, TTowerObjectWindow, 0x46800f)

 public:
  static constexpr int32_t kAllColours = 0xFFFF;
  static constexpr int32_t kEventPit = 2;
  static constexpr int32_t kEventGraveyard = 3;
  static constexpr int32_t kEventResurrect = 4;
  static constexpr int32_t kEventFailure = 5;
  static constexpr int32_t kFailureShort = 2;
  static constexpr uint32_t kShortColour = 255;
  static constexpr uint32_t kCostColour = 0xFFFFFF;

  TSpawningPitWindow() : TTowerObjectWindow("Spawning Pit") {}
  ~TSpawningPitWindow() override;

  // "PitPnl" as root (-1 without it) and its components.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // Tower object kinds 8-11 the brown, red, green and blue pits, 16 the
  // graveyard; shown.
  void Open(TKZClient* client, TTravelHost* host, TPitSource* source, int32_t objectId, int32_t kind,
            bool keepInput = false, const char* screenName = nullptr);
  void Show() override;
  void Hide() override;
  // The minion at the index (clamped), and the event telling the object.
  void Select(int32_t index);
  void Resurrect();
  // BackBtn: the confirmation closes first, then the window.
  void Back();

  bool IsGraveyard() const { return graveyard_; }
  int32_t GetColourMask() const { return colourMask_; }
  int32_t GetSelected() const { return selected_; }
  int32_t GetCost() const { return cost_; }
  int32_t GetAvailable() const { return available_; }
  const std::vector<TPitMinion>& GetMinions() const { return minions_; }

 private:
  static void OnBack(void* window, void* event);
  static void OnResurrect(void* window, void* event);
  static void OnBar(void* window, void* event);
  void ClearComponents();
  static int32_t ColourSlot(int32_t colour);

  TPitSource* source_ = nullptr;
  int32_t selected_ = 0;
  int32_t cost_ = 0;
  int32_t available_ = 0;
  int32_t availablePerColour_[4] = {};
  std::vector<TPitMinion> minions_;
  int32_t colourMask_ = kAllColours;
  int32_t baseLevel_[4] = {};
  int32_t resurrectFactor_ = 0, resurrectBase_ = 0;
  bool graveyardUsable_ = false;
  bool graveyard_ = false;
  TintLabel* name_ = nullptr;  // components: the root holds them
  TintComponent* confirm_ = nullptr;
  TintButton* back_ = nullptr;
  TintButton* resurrect_ = nullptr;
  TintComponent* minionPanel_ = nullptr;
  TintLabel* minionName_ = nullptr;
  TintLabel* minionTitle_ = nullptr;
  TintLabel* minionLevel_ = nullptr;
  TintLabel* cause_ = nullptr;
  TintHScrollBar* bar_ = nullptr;
  TintComponent* info_ = nullptr;
  TintLabel* alive_ = nullptr;
  TintLabel* spawned_ = nullptr;
  TintLabel* lost_ = nullptr;
  TintComponent* graveyardPanel_ = nullptr;
  TintLabel* costLabel_ = nullptr;
  TintComponent* icons_[4] = {};
};

// What the spell window reads of the campaign: by category (0 target, 1
// halo, 2 minion).
struct TSpellCampaign {
  int32_t alignment = 2;  // 0 order, 1 chaos, 2 neutral
  int32_t levels[3] = {};
  int32_t tokens = 0;
  int32_t tyranny = 0;
  int32_t tyrannyMin = -32000, tyrannyMax = 32000;
  // The player's alignment's path of each category: entry L describes level L + 1.
  std::vector<std::string> paths[3];
  int32_t costs[4] = {};  // reaching level 2, 3, 4, 5
};

class TSpellSource {
 public:
  virtual ~TSpellSource() = default;
  // False when the campaign cannot be read.
  virtual bool ReadSpells(TSpellCampaign* out) = 0;
};

// No class information of its own: it answers as a tower-object window.
class TSpellUpgradeWindow : public TTowerObjectWindow {
 public:
  static constexpr int32_t kCategoryCount = 3;
  static constexpr int32_t kMaxLevel = 5;
  static constexpr int32_t kEventBought = 4;
  static constexpr int32_t kEventFailure = 5;
  static constexpr int32_t kFailureTokens = 3;

  TSpellUpgradeWindow() : TTowerObjectWindow("Spell Upgrade") {}
  ~TSpellUpgradeWindow() override;

  // "SpellUpgradePnl" as root (-1 without it) and its components.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // The campaign read, the gauge, category 0, shown.
  void Open(TKZClient* client, TTravelHost* host, TSpellSource* source, int32_t objectId, bool keepInput = false);
  void Hide() override;
  void ShowCategory(int32_t category);
  void Next();
  void Prev();
  // Short of tokens: event 5; else the confirmation; confirming: bought.
  void Buy();
  // Leaves the confirmation, else hides.
  void Back();

  int32_t GetCategory() const { return category_; }
  bool IsConfirming() const { return confirming_ != 0; }
  int32_t GetLevel(int32_t category) const { return category >= 0 && category < 3 ? campaign_.levels[category] : 0; }
  int32_t GetTokens() const { return campaign_.tokens; }
  int32_t GetCost() const { return cost_; }

 private:
  static void OnBuy(void* window, void* event);
  static void OnBack(void* window, void* event);
  static void OnNext(void* window, void* event);
  static void OnPrev(void* window, void* event);
  void LeaveConfirmation();
  void ClearComponents();

  TintLabel* name_ = nullptr;  // components: the root holds them
  TintButton* accept_ = nullptr;
  TintButton* back_ = nullptr;
  TintLabel* spell_ = nullptr;
  TintButton* next_ = nullptr;
  TintButton* prev_ = nullptr;
  TintLabel* level_ = nullptr;
  TintLabel* tokens_ = nullptr;
  TintLabel* align_ = nullptr;
  TintGuage* tyranny_ = nullptr;
  TintComponent* info_ = nullptr;
  TintMemo* desc_ = nullptr;
  TintMemo* warning_ = nullptr;
  TintLabel* costLabel_ = nullptr;
  TintComponent* confirm_ = nullptr;
  TSpellCampaign campaign_;
  int32_t confirming_ = 0;
  int32_t category_ = 0;
  int32_t cost_ = 0;
};
