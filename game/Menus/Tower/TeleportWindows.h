// The travel windows: TTeleportWindow holds the player's input while it shows
// and, once its subclass reports an accepted target, hides and turns the
// target into an in-map teleport or a map transition for the simulation.
// TWorldStoneWindow lists the reachable maps with their gates and the quests
// whose tasks lie at a reachable gate.
//
// What the windows ask of the game client goes through TTravelHost (the
// client implements it); commands leave through the owner client's queue,
// which keeps the submit gate. The windows' own checks only decide what they
// show: the simulation checks every index again. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Text/EString.h"
#include "game/Menus/Core/Window.h"
#include "game/Settings/Records/CampaignRecords.h"

class TERef;
class TintButton;
class TintHScrollBar;
class TintLabel;
class TintListBox;
class TintManager;
class TintMemo;

// One map the player can travel to: its unlocked gates, in the campaign's
// order, with their names, and the quests located there.
struct TTravelMap {
  int32_t domain = -1;
  int32_t map = -1;
  bool unlocked = true;
  std::vector<int32_t> gates;
  std::vector<std::string> gateNames;  // by gate index of the map
  std::string name;
  int32_t questCount = 0;  // shown, enabled quests located in this map
};

// A task of a listed quest where its settings place it.
struct TTravelTask {
  int32_t id = -1;
  int32_t state = 0;
  int32_t domain = -1, map = -1, gate = -1;
  int32_t priority = 0;
  std::string line;
};

// A listed quest: state 1 enabled, 5 audience.
struct TTravelQuest {
  static constexpr int32_t kAudience = 5;
  int32_t id = -1;
  int32_t state = 0;
  int32_t domain = -1, map = -1, gate = -1;  // the quest settings' place
  std::string line;
  std::vector<TTravelTask> tasks;
};

// What the world stone reads of the player's campaign.
struct TTravelCampaign {
  std::vector<TTravelMap> maps;      // unlocked maps of travel kinds
  std::vector<TTravelQuest> quests;  // shown quests in list order
  std::string towerName;             // the tower map's name
  int32_t towerQuestCount = 0;
};

class TTravelHost {
 public:
  virtual ~TTravelHost() = default;
  virtual bool IsPlayerInputActive() = 0;
  virtual void SuspendPlayerInput() = 0;
  virtual void ResumePlayerInput() = 0;
  virtual void HideHud() {}
  virtual void RestoreHud() {}
  virtual void RestoreCamera() {}
  // The window whose cancel requests the client forwards; null clears.
  virtual void SetModalWindow(TWindow* /*window*/) {}
  virtual TWindow* GetModalWindow() { return nullptr; }
  // Where the player is: kind 1 the tower, 2 a gate of a domain's map.
  virtual int32_t LocationKind() = 0;
  virtual TLocationData CurrentLocation() = 0;
  virtual TLocationData LastLocation() { return CurrentLocation(); }
  virtual int32_t CurrentQuestId() { return -1; }
  // Fades out and moves the avatar to the gate of the current map.
  virtual void TeleportToGate(int32_t gate) = 0;
  // False when the campaign cannot be read. `inTower` lists audiences.
  virtual bool ReadCampaign(bool /*inTower*/, TTravelCampaign* /*out*/) { return false; }
  // The save button's hand-over to the save screen.
  virtual void RequestSave(TWindow* /*window*/) {}
  // The dungeon window hid.
  virtual void DungeonClosed() {}
};

class TTeleportWindow : public TClientWindow {
  TE_CLASS_INFO(TTeleportWindow, TClientWindow, 0x468019)

 public:
  static constexpr int32_t kTransitionType = 8;
  static constexpr int32_t kLocationTower = 1;
  static constexpr int32_t kLocationDomain = 2;
  static constexpr int32_t kLocationNamed = 4;

  using TClientWindow::TClientWindow;
  virtual void SetClient(TTravelHost* host) { host_ = host; }
  TTravelHost* GetClient() const { return host_; }
  virtual bool IsAccepted() { return false; }
  virtual int32_t GetTargetDomain() { return -1; }  // -1: the tower
  virtual int32_t GetTargetGate() { return -1; }
  virtual int32_t GetTargetMap() { return -1; }
  virtual int32_t GetTargetExtra() { return -1; }
  virtual TEString GetTargetName() { return TEString(); }
  virtual bool IsNamedTarget() { return false; }

  // The client window's show, then the input held and the window modal.
  void Show() override;
  // Only when shown: hidden, the HUD back, the input back, not modal.
  void Hide() override;
  // Cancel hides; before an accept the input is held again; after one the
  // window hides and travels.
  void Update(int64_t now, int64_t elapsed) override;

 protected:
  // Through the owner client's queue (dropped while it does not submit).
  void Submit(TERef& command);
  // The tower window event to the object; nothing for an id below 0.
  void SendTowerEvent(int32_t entity, int32_t event, int32_t a = 0, int32_t b = 0, int32_t c = 0);

 private:
  void Travel();
  TTravelHost* host_ = nullptr;  // not counted
};

class TWorldStoneWindow : public TTeleportWindow {
  TE_CLASS_INFO(TWorldStoneWindow, TTeleportWindow, 0x468010)

 public:
  static constexpr int32_t kPageMaps = 0;
  static constexpr int32_t kPageQuests = 1;
  static constexpr int32_t kPageWaiting = 2;
  // The stone object's events.
  static constexpr int32_t kEventClosed = 0;
  static constexpr int32_t kEventLocation = 1;
  static constexpr int32_t kEventUse = 4;
  static constexpr int32_t kEventReset = 8;

  TWorldStoneWindow() : TTeleportWindow("World Stone") {}
  ~TWorldStoneWindow() override;

  // "WorldStonePnl" as root (-1 without it) and its components.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // The client's mode: the stone's entity id (-1 at a gate) and the page.
  void SetMode(int32_t stoneObject, int32_t page) {
    stoneObject_ = stoneObject;
    page_ = page;
  }
  void Show() override;
  void Hide() override;
  void RequestCancel() override;
  void Update(int64_t now, int64_t elapsed) override;
  void ShowRoot() override;

  bool IsAccepted() override { return accepted_; }
  int32_t GetTargetDomain() override { return chosenDomain_; }
  int32_t GetTargetGate() override { return chosenGate_; }
  int32_t GetTargetMap() override { return chosenMap_; }

  // The page buttons, accept and save (the panel's buttons call these).
  void SwitchPage();
  void AcceptSelection();
  void Save();

  int32_t GetPage() const { return page_; }
  int32_t GetStoneObject() const { return stoneObject_; }
  const std::vector<TTravelMap>& GetMaps() const { return maps_; }
  const std::vector<TTravelQuest>& GetQuests() const { return quests_; }
  const TLocationData& GetTarget() const { return target_; }
  TintListBox* GetMapsList() const { return mapsList_; }
  TintListBox* GetQuestsList() const { return questsList_; }

 private:
  static void OnPageButton(void* window, void* event);
  static void OnBar(void* window, void* event);
  static void OnMapsChanged(void* window, void* event);
  static void OnQuestsChanged(void* window, void* event);
  static void OnAccept(void* window, void* event);
  static void OnSave(void* window, void* event);
  void SubscribeList(TECallbackList& listeners, TECallbackFn callback);
  void ClearComponents();
  bool InTower() const;
  void Fill();
  void OpenPage(int32_t page);
  void RefreshMaps();
  void RefreshQuests();
  void RefreshDetails();

  int32_t page_ = kPageMaps;
  int32_t stoneObject_ = -1;
  TintLabel* header_ = nullptr;  // components: the root holds them
  TintLabel* current_ = nullptr;
  TintButton* next_ = nullptr;
  TintButton* prev_ = nullptr;
  TintLabel* subLabel_ = nullptr;
  TintHScrollBar* subBar_ = nullptr;
  TintMemo* subMemo_ = nullptr;
  TintMemo* linkMemo_ = nullptr;
  TintComponent* mapsPanel_ = nullptr;
  TintListBox* questCountsList_ = nullptr;
  TintListBox* mapsList_ = nullptr;
  TintComponent* questsPanel_ = nullptr;
  TintListBox* questsList_ = nullptr;
  TintButton* back_ = nullptr;
  TintButton* accept_ = nullptr;
  TintButton* save_ = nullptr;
  std::vector<std::pair<TECallbackList*, TECallbackFn>> listSubscriptions_;
  bool accepted_ = false;
  int32_t chosenDomain_ = -1, chosenMap_ = -1, chosenGate_ = -1;
  TLocationData target_;
  std::vector<TTravelMap> maps_;
  std::vector<TTravelQuest> quests_;
  std::vector<int32_t> questCounts_;
  int32_t currentQuest_ = -1;
  bool audience_ = false;
  bool savePending_ = false;
};
