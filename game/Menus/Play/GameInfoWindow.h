// TGameInfoWindow: the report screen ("MinionReportScreen") over the paused
// game. Two pages: the status page (minions in the field and in the tower,
// the horde, the treasury, the spell levels and tyranny) and the quests page
// (a list of one of three views, the selected quest's name, tasks and travel
// warning, a minimap of its place, and a button that tracks the quest).
// Tracking takes effect when the window hides: one quest-selection command
// through the client.
//
// What the window shows comes through IGameInfoSource (the game fills it from
// the player's records); its owning state answers IGameInfoOwner. The minimap
// is drawn by an IGameInfoMinimap the window lays out in "MiniMap"; without
// one only the layout is kept. Main thread only.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "base/Text/ELocalizedString.h"
#include "game/Menus/Core/Window.h"

class TintButton;
class TintComponent;
class TintGuage;
class TintLabel;
class TintListBox;
class TintManager;
class TintMemo;
class TintScrollControl;
class TKZClient;

// One quest as the list shows it.
struct TGameInfoQuest {
  int32_t id = -1;
  int32_t state = 0;        // the quest record's state (2-4: done or failed)
  TELocalizedString line;   // the list line: icon, text, counter
  TELocalizedString name;
  std::vector<TELocalizedString> tasks;
  bool otherMap = false;    // its place is not the current map
  float placeX = 256.0f;    // its place on the minimap's 512 m plane
  float placeZ = 256.0f;
};

// The status page's numbers.
struct TGameInfoStatus {
  int32_t minionsBefore[4] = {};  // in the field: brown, red, green, blue
  int32_t minionsAfter[4] = {};   // in the tower's roster
  int32_t hordeMax = 0;
  int32_t hordePower = 0;         // percent
  int32_t gold[3] = {};           // gold, fairy gems, dark crystals
  int32_t spellLevels[3] = {};    // target, minion, halo
  float tyrannyPercent = 0.0f;    // of the settings' bound of its sign
  int32_t trackedQuest = -1;      // the quest the player follows now
};

class IGameInfoSource {
 public:
  // The quest views.
  static constexpr int32_t kViewAll = 1;
  static constexpr int32_t kViewJournal = 2;
  static constexpr int32_t kViewTownControl = 3;

  virtual ~IGameInfoSource() = default;
  // False (out untouched) when the player's records cannot be read.
  virtual bool ReadStatus(TKZClient* client, TGameInfoStatus* out) = 0;
  // The view's quests in list order (out emptied first).
  virtual void ReadQuests(TKZClient* client, int32_t view, std::vector<TGameInfoQuest>* out) = 0;
};

class IGameInfoOwner {
 public:
  virtual ~IGameInfoOwner() = default;
  // "BackBtn": leave the screen.
  virtual void ResumeGame() = 0;
  // The player's view in screen pixels; false: the interface's own size.
  virtual bool GetViewSize(int32_t* /*width*/, int32_t* /*height*/) { return false; }
};

// What the window asks of the minimap display it lays out in "MiniMap".
class IGameInfoMinimap {
 public:
  virtual ~IGameInfoMinimap() = default;
  virtual void LoadTextures() = 0;
  virtual void ReleaseTextures() = 0;
  virtual void SetRect(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  virtual void SetIconScale(float scale) = 0;
  virtual void SetOpacity(float opacity) = 0;
  virtual void SetCenter(float x, float z) = 0;
  virtual void SetZoom(float zoom) = 0;
  // Once a frame while the quests page shows.
  virtual void Draw(int64_t now) = 0;
};

// The minimap's layout as the window last made it.
struct TGameInfoMinimapLayout {
  int32_t rect[4] = {};  // left, top, width, height in view pixels
  float iconScale = 0.0f;
  float opacity = 0.0f;
  float centerX = 0.0f, centerZ = 0.0f;
  float zoom = 0.0f;
  int32_t layouts = 0;
};

class TGameInfoWindow : public TWindow {
  TE_CLASS_INFO(TGameInfoWindow, TWindow, 0x500003)

 public:
  static constexpr int32_t kStatusPage = 0;
  static constexpr int32_t kQuestsPage = 1;
  static constexpr uint32_t kTaskColour = 0xFFFFFF;
  static constexpr uint32_t kDoneTaskColour = 0xA2A2A2;
  static constexpr float kIconScale = 0.15f;
  static constexpr float kZoom = 0.155f;

  TGameInfoWindow();
  ~TGameInfoWindow() override;

  // "MinionReportScreen" becomes the root; without it the window stays
  // unbound and still answers 0.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // The base's show, then the page and the minimap's layout.
  void Show() override;
  // The base's hide; the lists emptied; a tracked quest goes to the client
  // as one selection command.
  void Hide() override;
  void Update(int64_t now, int64_t elapsed) override;
  void Activate() override;
  void Deactivate() override;

  // Before the owner shows the window: the status page from the source, then
  // the quests of the all-quests view.
  void Fill(TKZClient* client, IGameInfoOwner* owner, IGameInfoSource* source);
  void ShowPage(int32_t page);
  void RefreshQuests(int32_t view);
  // The list's selected row shown in the quest panel.
  void ShowSelectedQuest();

  // What the buttons do.
  void TogglePage() { ShowPage(page_ == kStatusPage ? kQuestsPage : kStatusPage); }
  void CycleView();
  void TrackSelected();

  void SetMinimap(IGameInfoMinimap* minimap) { minimap_ = minimap; }
  IGameInfoMinimap* GetMinimap() const { return minimap_; }
  int32_t GetPage() const { return page_; }
  int32_t GetView() const { return view_; }
  int32_t GetTrackedQuest() const { return trackedQuest_; }
  bool IsTrackRequested() const { return trackRequested_; }
  const std::vector<TGameInfoQuest>& GetQuests() const { return quests_; }
  const TGameInfoStatus& GetStatus() const { return status_; }
  const TGameInfoMinimapLayout& GetMinimapLayout() const { return layout_; }
  // The selected quest's row, -1 when none.
  int32_t GetSelectedRow() const;
  // The list's selection moved to the row (what a click in the list does).
  void SelectRow(int32_t row);
  bool IsWarningShown() const { return warningShown_; }

 private:
  static void OnPageButton(void* window, void* event);
  static void OnViewButton(void* window, void* event);
  static void OnTrackButton(void* window, void* event);
  static void OnBackButton(void* window, void* event);
  static void OnListChanged(void* window, void* event);
  void ClearComponents();
  void ShowStatus();
  void LayOutMinimap();
  void PlaceActiveMarker();
  void SubscribeList(TECallbackList& listeners, TECallbackFn callback);

  TKZClient* client_ = nullptr;  // not counted
  IGameInfoOwner* owner_ = nullptr;
  IGameInfoSource* source_ = nullptr;
  IGameInfoMinimap* minimap_ = nullptr;
  TintManager* interface_ = nullptr;

  // Status page.
  TintLabel* nameLabel_ = nullptr;
  TintComponent* statsPanel_ = nullptr;
  TintLabel* before_[4] = {};
  TintLabel* after_[4] = {};
  TintLabel* hordeMax_ = nullptr;
  TintLabel* hordePower_ = nullptr;
  TintLabel* gold_[3] = {};
  TintGuage* spells_[3] = {};
  TintGuage* tyranny_ = nullptr;
  // Quests page.
  TintComponent* questPanel_ = nullptr;
  TintComponent* activeQuest_ = nullptr;
  TintListBox* questList_ = nullptr;
  TintLabel* questLabel_ = nullptr;
  TintLabel* questName_ = nullptr;
  TintMemo* warning_ = nullptr;
  TintMemo* tasks_ = nullptr;
  TintScrollControl* taskBar_ = nullptr;
  TintComponent* miniMap_ = nullptr;
  TintButton* nextButton_ = nullptr;
  TintButton* prevButton_ = nullptr;
  TintButton* viewButton_ = nullptr;
  // Subscriptions on list-control listeners (the base records buttons only).
  std::vector<std::pair<TECallbackList*, TECallbackFn>> listSubscriptions_;

  TGameInfoStatus status_;
  std::vector<TGameInfoQuest> quests_;
  TGameInfoMinimapLayout layout_;
  int32_t page_ = kStatusPage;
  int32_t view_ = IGameInfoSource::kViewAll;
  int32_t trackedQuest_ = -1;
  int32_t trackedRow_ = -1;
  int32_t selected_ = -1;
  bool trackRequested_ = false;
  bool warningShown_ = false;
  int32_t viewWidth_ = 0, viewHeight_ = 0;
};
