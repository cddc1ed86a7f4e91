// The multiplayer menu windows: one frame on screen shared by every online
// and split-screen menu ("MultiplayerOuterPanel": a title, the inner panel
// each screen binds, a status panel that replaces the inner panel while the
// game waits or reports, and the legend bar with Accept, Back and Search
// Again). Each screen's window derives from the frame and binds only its
// inner panel's controls; the frame forwards its buttons to the state that
// owns the window now. The family shares the frame's components, so a window
// ignores every press while it is not shown. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Text/ELocalizedString.h"
#include "game/Menus/Core/Window.h"

class TintButton;
class TintComponent;
class TintImage;
class TintLabel;
class TintListBox;
class TintManager;
class TintMemo;
class TintTabControl;
struct MapListEntry;
struct MultiplayerMapList;

// What the frame asks of the state that owns it.
class IMultiplayerWindowOwner {
 public:
  virtual ~IMultiplayerWindowOwner() = default;
  virtual void OnAccept() = 0;
  virtual void OnBack() = 0;
};

class TMultiplayerUberMenuWindow : public TWindow {
  TE_CLASS_INFO(TMultiplayerUberMenuWindow, TWindow, 0x500022)

 public:
  TMultiplayerUberMenuWindow() = default;
  ~TMultiplayerUberMenuWindow() override;

  // Root "MultiplayerOuterPanel" (E_FAIL without it); the title, status and
  // legend components under it; the first bind of the family hides the
  // frame.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // A null parent means the inner panel (else the root).
  TintComponent* FindComponent(const char* name, TintComponent* parent = nullptr) override;
  // The base show, then the inner panel's view.
  void Show() override;
  // The base hide, then the inner panel hidden.
  void Hide() override;

  virtual void OnAcceptPressed() {}
  virtual void OnBackPressed() {}
  virtual void OnRepeatSearchPressed() {}
  virtual void OnGamerCardPressed() {}

  // The status panel in place of the inner panel: the key's translation in
  // the message label (hidden without a key), the legend's Back only with
  // the back flag (legend mode 3, else 0).
  void ShowStatus(const char* textKey, bool withBack);
  void ShowInnerPanel();
  // Mode 0 hides the legend; others show it with the mode's buttons.
  void SetLegendMode(int32_t mode);

  void SetOwner(IMultiplayerWindowOwner* owner) { owner_ = owner; }
  IMultiplayerWindowOwner* GetOwner() const { return owner_; }
  TintComponent* GetInnerPanel() const { return inner_; }
  TintComponent* GetStatusPanel() const { return statusPanel_; }
  TintLabel* GetStatusMessage() const { return statusMessage_; }
  TintComponent* GetLegend() const { return legend_; }
  TintButton* GetAcceptButton() const { return accept_; }
  TintButton* GetBackButton() const { return back_; }
  TintButton* GetRepeatSearchButton() const { return repeatSearch_; }
  TintButton* GetStatusBackButton() const { return statusBack_; }
  TintLabel* GetTitleLabel() const { return title_; }

  // The family's first bind hides the other top-level panels once per
  // interface; tests that build a new interface start again.
  static void ResetFirstBind();

 protected:
  // Binds the inner panel of that name under the root (a subclass's bind).
  TintComponent* BindInnerPanel(const char* name);
  static void OnFrameButton(void* window, void* event);

  IMultiplayerWindowOwner* owner_ = nullptr;  // not counted

 private:
  void ClearFrame();

  TintComponent* inner_ = nullptr;  // components: not counted, the root holds them
  TintLabel* title_ = nullptr;
  TintComponent* statusPanel_ = nullptr;
  TintLabel* statusTitle_ = nullptr;
  TintLabel* statusMessage_ = nullptr;
  TintButton* statusBack_ = nullptr;
  TintComponent* legend_ = nullptr;
  TintButton* back_ = nullptr;
  TintButton* accept_ = nullptr;
  TintButton* repeatSearch_ = nullptr;
  TintButton* gamerCard_ = nullptr;
  TintLabel* selectLabel_ = nullptr;
  TintLabel* changeLabel_ = nullptr;
};

// A frame whose legend Accept and Back go to the owner state.
class TOwnedMultiplayerWindow : public TMultiplayerUberMenuWindow {
 public:
  void OnAcceptPressed() override {
    if (owner_) owner_->OnAccept();
  }
  void OnBackPressed() override {
    if (owner_) owner_->OnBack();
  }
};

// The status window of the waiting states ("CustomMatchInnerPanel").
class TNewMatchSearchWindow : public TOwnedMultiplayerWindow {
  TE_CLASS_INFO(TNewMatchSearchWindow, TMultiplayerUberMenuWindow, 0x50001D)

 public:
  int32_t BindComponents(TintManager* interfaceManager) override;
};

// The hub's window ("VersusCoopMenu"), shown in status mode only: Accept
// has no effect in it.
class TMultiplayerMenuWindow : public TMultiplayerUberMenuWindow {
  TE_CLASS_INFO(TMultiplayerMenuWindow, TMultiplayerUberMenuWindow, 0x500024)

 public:
  int32_t BindComponents(TintManager* interfaceManager) override;
  void OnBackPressed() override {
    if (owner_) owner_->OnBack();
  }
};

// What the match menu's buttons ask of its state.
class IMatchMenuOwner : public IMultiplayerWindowOwner {
 public:
  virtual void OpenInvites() = 0;
  virtual void OpenCustomMatch() = 0;
  virtual void OpenCreateMatch() = 0;
  virtual void OpenQuickMatch() = 0;
};

// The match menu ("LiveMatchMenuInnerPanel"): custom, quick and create
// match and the invitations (hidden at bind). Accept acts on the inner
// panel's focused button.
class TMatchMenuWindow : public TMultiplayerUberMenuWindow {
  TE_CLASS_INFO(TMatchMenuWindow, TMultiplayerUberMenuWindow, 0x50001A)

 public:
  // 0 even when the frame is missing (nothing bound then).
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void OnAcceptPressed() override;
  void OnBackPressed() override {
    if (matchOwner_) matchOwner_->OnBack();
  }
  void SetMatchOwner(IMatchMenuOwner* owner) {
    matchOwner_ = owner;
    SetOwner(owner);
  }
  TintButton* GetButton(int32_t index) const { return buttons_[index & 3]; }
  TintLabel* GetInnerTitle() const { return innerTitle_; }

 private:
  static void OnMenuButton(void* window, void* event);
  void Press(TintComponent* button);

  IMatchMenuOwner* matchOwner_ = nullptr;  // not counted
  TintButton* buttons_[4] = {};            // custom, quick, create, invites
  TintLabel* innerTitle_ = nullptr;
};

// What the ranked choice asks of its state.
class IRankedMenuOwner {
 public:
  virtual ~IRankedMenuOwner() = default;
  virtual void ChooseRanked(bool ranked) = 0;
  virtual void LeaveRankedMenu() = 0;
};

// The ranked choice ("VersusMenuInnerPanel"): ranked and non-ranked play;
// split screen and leaderboards are hidden at bind.
class TRankedMenuWindow : public TMultiplayerUberMenuWindow {
  TE_CLASS_INFO(TRankedMenuWindow, TMultiplayerUberMenuWindow, 0x500020)

 public:
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void OnAcceptPressed() override;
  void OnBackPressed() override {
    if (rankedOwner_) rankedOwner_->LeaveRankedMenu();
  }
  void SetRankedOwner(IRankedMenuOwner* owner) { rankedOwner_ = owner; }
  TintButton* GetRankedButton() const { return ranked_; }
  TintButton* GetNonRankedButton() const { return nonRanked_; }

 private:
  static void OnChoice(void* window, void* event);
  void Press(TintComponent* button);

  IRankedMenuOwner* rankedOwner_ = nullptr;  // not counted
  TintButton* ranked_ = nullptr;
  TintButton* nonRanked_ = nullptr;
  TintButton* splitScreen_ = nullptr;
  TintButton* leaderboards_ = nullptr;
};

// One row of the map choice: the name and description keys of a map.
struct TMapChoiceRow {
  const char* nameKey = "";
  const char* descriptionKey = "";
};

// The map choice ("MapSelection"): the list "StatusLbl" of the multiplayer
// maps and the description memo "PrivateInstructionsMemo".
class TChooseMapMenuWindow : public TOwnedMultiplayerWindow {
  TE_CLASS_INFO(TChooseMapMenuWindow, TMultiplayerUberMenuWindow, 0x50003A)

 public:
  ~TChooseMapMenuWindow() override;
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // Refills the memo with the description every frame while there is one.
  void Update(int64_t now, int64_t elapsed) override;

  // The list emptied and filled with the rows' names; with rows, row 0 is
  // selected and described.
  void FillMapList(const TMapChoiceRow* rows, int32_t count);
  void ShowMapDescription();
  // -1 without a selection.
  int32_t GetSelectedIndex() const;
  TintListBox* GetList() const { return list_; }
  TintMemo* GetMemo() const { return memo_; }
  const TELocalizedString& GetDescription() const { return description_; }

 private:
  static void OnListChanged(void* window, void* event);
  static void OnListActivated(void* window, void* event);
  void Unsubscribe();

  TintListBox* list_ = nullptr;  // components: not counted
  TintMemo* memo_ = nullptr;
  TELocalizedString description_;
  std::vector<std::string> descriptionKeys_;
};

// The match settings of a new online or split-screen match
// ("CreateMatchInnerPanel"): the duration, score-limit, friends-only and
// player-count tabs, each with the values of its options. The values and
// the selections live in the window too, so a state reads them alike with
// or without the panel.
class TCreateMatchWindow : public TOwnedMultiplayerWindow {
  TE_CLASS_INFO(TCreateMatchWindow, TMultiplayerUberMenuWindow, 0x50001B)

 public:
  enum Tab : int32_t { kDurationTab, kScoreTab, kFriendsTab, kPlayersTab, kTabCount };

  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;

  void ApplyVersusLayout();
  // Co-operative matches are created without their settings shown: the
  // layout presses Accept at once.
  void ApplyCoopLayout();
  void ApplySplitscreenLayout();
  void FillDurationTab();
  // The map's player counts (the last selected); for the versus modes the
  // score options of the mode with the map's default selected (none when
  // no option equals it), for the others the score tab hidden.
  void FillPlayerAndScoreTabs(const MapListEntry& map, const MultiplayerMapList& list);
  void ResetTabSelections();

  const std::vector<int32_t>& GetValues(Tab tab) const { return tabs_[tab].values; }
  int32_t GetSelected(Tab tab) const;
  void SetSelected(Tab tab, int32_t index);
  // The selected option's value; the fallback without a selection.
  int32_t SelectedValue(Tab tab, int32_t fallback) const;
  bool IsTabShown(Tab tab) const { return tabs_[tab].shown; }
  // The key the score options' texts are made of ("...@POINTS", "...@GOLD").
  const std::string& GetScoreTextKey() const { return scoreTextKey_; }
  const std::string& GetScoreLabelKey() const { return scoreLabelKey_; }
  TintTabControl* GetTabControl(Tab tab) const { return tabs_[tab].control; }

 private:
  struct TabState {
    TintTabControl* control = nullptr;  // not counted
    TintLabel* label = nullptr;
    std::vector<int32_t> values;
    int32_t selected = -1;
    bool shown = false;
  };
  void ShowTab(Tab tab, bool shown);
  // Options from start to end by step, each the key's text formatted with
  // its value, appended to the tab and its values.
  void AddOptions(Tab tab, const char* key, int32_t start, int32_t end, int32_t step);
  void AddOption(Tab tab, const TELocalizedString& text, int32_t value);
  void ClearTab(Tab tab);
  void SetTitle(const char* key);

  TabState tabs_[kTabCount];
  TintLabel* titleLabel_ = nullptr;
  TintButton* backButton_ = nullptr;
  TintButton* acceptButton_ = nullptr;
  TintLabel* controllerLabel_ = nullptr;
  std::string scoreTextKey_, scoreLabelKey_, titleKey_;
};

// The match lobby ("MultiplayerLobbyInnerPanel"): two player slots (name
// button, colour picture, two status pictures), the map, mode and limits,
// the connection quality and the countdown. What it shows is kept beside
// the components, so a state reads it alike with or without the panel.
class TNewMatchLobbyWindow : public TOwnedMultiplayerWindow {
  TE_CLASS_INFO(TNewMatchLobbyWindow, TMultiplayerUberMenuWindow, 0x50001C)

 public:
  static constexpr int32_t kSlots = 2;
  static constexpr int32_t kTimerWaiting = -1;

  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void OnRepeatSearchPressed() override;

  void SetPlayerSlot(int32_t slot, bool buttonShown, bool colourShown);
  // The slot's name: plain UTF-8 text, or a text key.
  void SetSlotName(int32_t slot, const char* utf8);
  void SetSlotNameKey(int32_t slot, const char* key);
  void ShowSlotReady(int32_t slot, bool ready);
  // Which of the two colour pictures of the settings the slot's shows, and
  // that picture's resource name (empty: the layout's own picture stays).
  void SetSlotColour(int32_t slot, int32_t picture, const std::string& reference);
  void ShowConnectionQuality(int32_t quality);
  void HideConnectionQuality();
  // The countdown's seconds, written only when they change.
  void SetTimerText(int32_t seconds);
  // The waiting text in place of the countdown.
  void ShowWaitingText();
  void SetDurationText(int32_t minutes);
  void SetScoreLimitText(int32_t limit);
  void ShowDurationLabels(bool shown);
  void ShowScoreLabels(bool shown);
  void SetRankedText(bool ranked);
  void SetMapName(const char* key);

  int32_t GetTimerValue() const { return timer_; }
  const std::string& GetSlotText(int32_t slot) const { return slots_[slot & 1].text; }
  bool IsSlotShown(int32_t slot) const { return slots_[slot & 1].shown; }
  bool IsSlotColourShown(int32_t slot) const { return slots_[slot & 1].colourShown; }
  int32_t GetSlotColour(int32_t slot) const { return slots_[slot & 1].picture; }
  // The name of the picture the slot's colour image shows; empty when none
  // is loaded.
  std::string GetSlotColourImage(int32_t slot) const;
  int32_t GetConnectionQuality() const { return quality_; }
  bool AreScoreLabelsShown() const { return scoreShown_; }
  bool AreDurationLabelsShown() const { return durationShown_; }
  const std::string& GetMapNameKey() const { return mapKey_; }

 private:
  struct Slot {
    TintButton* button = nullptr;  // components: not counted
    TintComponent* colour = nullptr;
    TintComponent* status = nullptr;
    TintComponent* ready = nullptr;
    std::string text;
    bool shown = false, colourShown = false;
    int32_t picture = -1;
    std::string pictureName;
  };
  static TintImage* ColourImage(const Slot& slot);
  void ShowSlotPicture(Slot& slot);
  static void OnLobbyButton(void* window, void* event);

  Slot slots_[kSlots];
  TintLabel* timerLabel_ = nullptr;
  TintLabel* durationLabel_ = nullptr;
  TintLabel* durationTitle_ = nullptr;
  TintLabel* scoreLabel_ = nullptr;
  TintLabel* scoreTitle_ = nullptr;
  TintLabel* modeLabel_ = nullptr;
  TintLabel* mapLabel_ = nullptr;
  TintLabel* titleLabel_ = nullptr;
  TintButton* backButton_ = nullptr;
  TintComponent* connectionLabel_ = nullptr;
  TintComponent* connection_[3] = {};
  int32_t timer_ = 1000;
  int32_t quality_ = -1;
  bool scoreShown_ = false, durationShown_ = false;
  std::string mapKey_;
};

// The friends list ("FriendsPanel"): the names list "NamesLbl" and the
// online status list "StatusLbl" beside it; activating a name accepts.
class TInviteFriendWindow : public TOwnedMultiplayerWindow {
  TE_CLASS_INFO(TInviteFriendWindow, TMultiplayerUberMenuWindow, 0x500038)

 public:
  ~TInviteFriendWindow() override;
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Show() override;
  void ClearFriendsList();
  void AddFriendRow(const char* name, bool online);
  // -1 without a selection.
  int32_t GetSelectedIndex() const;
  void Select(int32_t index);
  const std::vector<std::string>& GetNames() const { return names_; }

 private:
  static void OnNamesChanged(void* window, void* event);
  static void OnNamesActivated(void* window, void* event);
  void Unsubscribe();

  TintListBox* namesList_ = nullptr;  // components: not counted
  TintListBox* statusList_ = nullptr;
  std::vector<std::string> names_;
  int32_t selected_ = -1;
};

// The received invitations ("InvitesPanel"): the list "StatusLbl".
class TInvitesWindow : public TOwnedMultiplayerWindow {
  TE_CLASS_INFO(TInvitesWindow, TMultiplayerUberMenuWindow, 0x500039)

 public:
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void ClearInvitesList();
  // A line of the list: plain UTF-8 text, or a text key.
  void AddInvite(const char* utf8);
  void AddInviteKey(const char* key);
  int32_t GetSelectedIndex() const;
  void Select(int32_t index);
  const std::vector<std::string>& GetLines() const { return lines_; }

 private:
  TintListBox* list_ = nullptr;
  std::vector<std::string> lines_;
  int32_t selected_ = -1;
};
