// The online and split-screen multiplayer menu states: each screen is one
// game state that owns nothing but flags and a counted reference to a window
// of the multiplayer family, shown on Enter and hidden on Exit. The online
// states follow the lobby kit's page flow: they watch which kit page is
// current (only under the kit's lock), select its items and fire its
// actions, and treat an unexpected page or a lost connection as the end of
// the online session ("ReturnToTitle" after a message). Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/App/States/GameStates.h"
#include "game/Settings/Multiplayer/MatchSettings.h"
#include "game/Menus/FrontEnd/MultiplayerWindows.h"

namespace plat {
class LobbyKit;
class LobbyPage;
}

// The text every lost connection shows.
inline constexpr const char* kMenuConnectionLostText =
    "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@CONNECTION_LOST_PC";
inline constexpr const char* kMenuPleaseWaitText = "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@PLEASE_WAIT";
inline constexpr const char* kMenuSongFile = "Vovadeva_Arctic.mp3";

// The multiplayer menus' routines of the game screen.
void ShowMessageAndGoBack(TGameSS* game, const char* textKey, const char* backState);
// Back to the title screen: the backgrounds hidden, the front end reloaded.
void ReturnToTitleScreen(TGameSS* game);
// The running views stopped, the backgrounds hidden, the front-end map
// loaded again through "Load".
void ReturnToFrontEnd(TGameSS* game);

// A menu state with the committed flag: once it has started a transition,
// Accept and Back do nothing until it is entered again. Menu commands 256
// (accept) and 257 (back) pressed reach OnAccept and OnBack.
class TMenuGameState : public TGameState, public IMultiplayerWindowOwner {
 public:
  using TGameState::TGameState;
  void Enter(uint32_t previousId) override;
  void OnInputAction(const TInputEvent& event) override;
  void OnAccept() override {}
  void OnBack() override {}
  // 2, 3, 22: the connection is lost; 11: to the title; others unhandled.
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  bool IsCommitted() const { return committed_ != 0; }

 protected:
  // The message and "ReturnToTitle".
  void ConnectionLost();
  plat::LobbyKit* Kit() const;
  // No kit, or its flow stands idle on a page other than `page`: the
  // connection is gone.
  bool KitLeftPage(uint32_t page) const;
  bool FadeRuns() const;
  // The display's fade towards the level (0.5 s, its colour kept).
  void FadeTo(float level);
  TMultiplayerMenuSettings* Settings() const;
  // The game screen's shared window of the class, created and attached to
  // the window manager on first use.
  template <class T>
  T* SharedWindow(int32_t slot);

  uint8_t committed_ = 0;
};

// A state that mirrors a kit page: it expects its own page (0: none, so
// every page reaches OnPageChanged) and watches the flow each frame.
class TVexilPageState : public TMenuGameState {
 public:
  TVexilPageState(const char* name, uint32_t ownPage) : TMenuGameState(name), ownPage_(ownPage) {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  // The current page differs from the own page (or there is none); false:
  // not handled.
  virtual bool OnPageChanged(uint32_t page) = 0;
  uint32_t GetOwnPage() const { return ownPage_; }
  uint32_t GetCurrentPage() const { return currentPage_; }

 protected:
  uint32_t ownPage_;
  uint32_t currentPage_ = 0;
};

// A state shown in the shared status window.
class TNewMatchSearchWindowState : public TMenuGameState {
 public:
  using TMenuGameState::TMenuGameState;
  void SetOwner(TKZStateMachine* machine) override;
  void Exit(uint32_t nextId) override;
  TNewMatchSearchWindow* GetWindow() const { return window_; }

 protected:
  // Owns and shows the window and shows the status.
  void ShowStatus(const char* textKey, bool withBack);
  TNewMatchSearchWindow* window_ = nullptr;  // the game screen holds it
};

// "ShowMessageAndGoBackState": the text in the status window with Back;
// Accept or Back returns to the stored state (or the one it came from).
class TShowMessageAndGoBackState : public TNewMatchSearchWindowState {
 public:
  TShowMessageAndGoBackState() : TNewMatchSearchWindowState("ShowMessageAndGoBackState") {}
  void SetMessage(const char* key, uint32_t backId) {
    text_ = key ? key : "";
    backId_ = backId;
  }
  void Enter(uint32_t previousId) override;
  void OnAccept() override { OnBack(); }
  void OnBack() override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  const std::string& GetText() const { return text_; }
  uint32_t GetBackId() const { return backId_; }

 private:
  std::string text_;
  uint32_t backId_ = 0;
};

// "Login": waits for the display's sign-in flow, then goes on to the state
// its caller named (or, failed, shows the text and falls back).
class TLoginState : public TNewMatchSearchWindowState {
 public:
  TLoginState() : TNewMatchSearchWindowState("Login") {}
  void SetLoginTargets(const char* next, const char* back, bool showError) {
    next_ = next ? next : "";
    back_ = back ? back : "";
    showError_ = showError ? 1 : 0;
  }
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  // Every message but the player lists waits for the next state.
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  int32_t GetStep() const { return step_; }
  const std::string& GetNext() const { return next_; }
  const std::string& GetBack() const { return back_; }

 private:
  int32_t step_ = 0;
  std::string next_, back_;
  uint8_t showError_ = 0;
};

// "MultiplayerMenu", the hub: a please-wait status, a network reset and a
// fresh sign-in, then the match menu on page 4005 or back to the title.
class TMultiplayerMenuState : public TMenuGameState {
 public:
  TMultiplayerMenuState() : TMenuGameState("MultiplayerMenu") {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  bool IsWaiting() const { return waiting_ != 0; }

 private:
  TMultiplayerMenuWindow* window_ = nullptr;
  uint8_t waiting_ = 0;
};

// "MatchMenu": the kit's "Multiplayer" page (4005) with custom, quick and
// create match and the invitations.
class TMatchMenuState : public TVexilPageState, public IMatchMenuOwner {
 public:
  TMatchMenuState() : TVexilPageState("MatchMenu", 4005) {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  bool OnPageChanged(uint32_t page) override;
  void OnAccept() override {}
  void OnBack() override;
  void OpenInvites() override;
  void OpenCustomMatch() override;
  void OpenCreateMatch() override;
  void OpenQuickMatch() override;
  TMatchMenuWindow* GetWindow() const { return window_; }

 private:
  // Once: selects the kit's menu item, fires "Select" and waits, changes.
  void OpenThroughItem(uint32_t item, const char* next);
  TMatchMenuWindow* window_ = nullptr;
  uint32_t previous_ = 0;
};

// "RankedMenu": ranked or non-ranked play, then the match menu.
class TRankedMenuState : public TGameState, public IRankedMenuOwner {
 public:
  TRankedMenuState() : TGameState("RankedMenu") {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void Exit(uint32_t nextId) override;
  void OnInputAction(const TInputEvent& event) override;
  void ChooseRanked(bool ranked) override;
  void LeaveRankedMenu() override { ChangeState("MultiplayerMenu"); }
  TRankedMenuWindow* GetWindow() const { return window_.get(); }

 private:
  TWindowPtr<TRankedMenuWindow> window_;
  uint32_t previous_ = 0;
};

// The map-choice states over the shared map list window.
class TChooseMapMenuState : public TMenuGameState {
 public:
  using TMenuGameState::TMenuGameState;
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void Exit(uint32_t nextId) override;
  TChooseMapMenuWindow* GetWindow() const { return window_; }

 protected:
  TChooseMapMenuWindow* window_ = nullptr;
};

// "CreateMatchChooseMap": the map of a new online match (kit page 4008).
class TCreateMatchChooseMapState : public TChooseMapMenuState {
 public:
  TCreateMatchChooseMapState() : TChooseMapMenuState("CreateMatchChooseMap") {}
  void OnUpdate(int64_t elapsed) override;
  void OnAccept() override;
  void OnBack() override;
};

// "SplitscreenChooseMap": the map of a split-screen match.
class TSplitscreenChooseMapState : public TChooseMapMenuState {
 public:
  TSplitscreenChooseMapState() : TChooseMapMenuState("SplitscreenChooseMap") {}
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void OnAccept() override;
  void OnBack() override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  bool IsAccepted() const { return accepted_ != 0; }

 private:
  uint8_t accepted_ = 0;
};

// "CreateSplitscreenMatch": the chosen map's match for two players on this
// machine; the second player's pad is asked for when none is known or the
// known one is not there or goes away (the prompt does not hold the start). Accept fades
// out and starts the map as a split-screen match in two stacked views; Back
// returns to the map choice (leaving a split screen only where one is on).
class TCreateSplitscreenMatchState : public TMenuGameState {
 public:
  TCreateSplitscreenMatchState() : TMenuGameState("CreateSplitscreenMatch") {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  void OnAccept() override;
  void OnBack() override { CancelSplitscreen(); }
  // The second pad's accept answers the prompt.
  void OnSecondPadEvent(const TInputEvent& event, TEObject* device) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  void PromptSecondPlayer();
  void CancelSplitscreen();
  bool IsWaitingForController() const { return waiting_ != 0; }
  bool IsStarting() const { return starting_ != 0; }
  TNewMatchSearchWindow* GetWindow() const { return window_; }

  // The match kind of a map mode and its minutes: 2 for the co-operative
  // modes 1 and 4, else 1 with a time limit, else 0.
  static int32_t MatchKind(int32_t mapMode, int32_t minutes);

 private:
  void StartMatch();
  TNewMatchSearchWindow* window_ = nullptr;
  uint8_t waiting_ = 0;
  int32_t device_ = -1;
  uint8_t starting_ = 0;
  uint8_t cancelling_ = 0;
};

// The shared "GameSettings" record of the engine's store: written by the
// creation, emptied by the searches, read back by the lobby.
void StoreMatchSettingsRecord(const TMatchSettings* settings);
// The stored bytes (at most the record's size plus one, so that a longer
// entry reads as one of a wrong size).
std::vector<uint8_t> ReadMatchSettingsBytes();

// "CreateMatch": the settings of a new online match on the kit's "Create
// Match" page; Accept writes the page's fields and the record and creates
// the match. Ranked and co-operative matches accept at once.
class TCreateMatchState : public TVexilPageState {
 public:
  TCreateMatchState() : TVexilPageState("CreateMatch", 4008) {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void Exit(uint32_t nextId) override;
  bool OnPageChanged(uint32_t page) override;
  void OnAccept() override;
  void OnBack() override;
  TCreateMatchWindow* GetCreateMatchWindow();

 private:
  TCreateMatchWindow* window_ = nullptr;
};

// "CreateMatchBusy": please wait while the network layer opens the session
// and the kit registers the match; then the lobby.
class TCreateMatchBusyState : public TNewMatchSearchWindowState {
 public:
  TCreateMatchBusyState() : TNewMatchSearchWindowState("CreateMatchBusy") {}
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
};

// The menus' own generator (one seed for the whole program, never the
// simulation's): the linear congruential rule, x in [0, 1).
void SetMenuRandomSeed(uint32_t seed);
double MenuRandom();

// One row of the kit's match search result: the host's name (a bounded
// text) and the row id it is selected by.
struct TSearchResultRow {
  uint32_t id = 0;
  std::string host;
};
// The result table's rows, at most the kit's row count, each name cut to
// the kit's text bound; the caller holds the kit's lock.
std::vector<TSearchResultRow> ReadSearchResults(const plat::LobbyPage& page);
// The first row not hosted by the player, or null.
const TSearchResultRow* FirstJoinableRow(const std::vector<TSearchResultRow>& rows, const std::string& player);

// "CustomMatch": the map to search for, over the shared map choice.
class TCustomMatchState : public TChooseMapMenuState {
 public:
  TCustomMatchState() : TChooseMapMenuState("CustomMatch") {}
  void OnUpdate(int64_t elapsed) override;
  void OnAccept() override;
  void OnBack() override;
};

// The searching states: browse, pick the first match that is not the
// player's own, join it, and hand the host's URLs to the network layer once
// per entry to the kit's "Joining Game" page.
class TSearchMatchBusyState : public TNewMatchSearchWindowState {
 public:
  using TNewMatchSearchWindowState::TNewMatchSearchWindowState;
  void OnUpdate(int64_t elapsed) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  void OnAccept() override {}
  void OnBack() override { cancel_ = 1; }
  int32_t GetAttempts() const { return attempts_; }
  bool IsJoinRequested() const { return joinRequested_ != 0; }

 protected:
  // Another search; false when the page is not one to search from.
  virtual bool RetrySearch() = 0;
  // The common start: the status, the counters, the record emptied.
  void StartSearch(int32_t limit);
  void ScanSearchResults();
  void RequestJoin();

  int32_t limit_ = 5;
  int32_t attempts_ = 0;
  uint8_t joinRequested_ = 0;
  uint8_t cancel_ = 0;
  uint32_t lastPage_ = 0;
};

// "CustomMatchBusy": the chosen map's matches, refreshed up to five times.
class TCustomMatchBusyState : public TSearchMatchBusyState {
 public:
  TCustomMatchBusyState() : TSearchMatchBusyState("CustomMatchBusy") {}
  void Enter(uint32_t previousId) override;

 protected:
  bool RetrySearch() override;
};

// "QuickMatchBusy": any match of a random mode, then of the next modes in
// the order 1, 4, 2, 3, up to sixteen searches.
class TQuickMatchBusyState : public TSearchMatchBusyState {
 public:
  TQuickMatchBusyState() : TSearchMatchBusyState("QuickMatchBusy") {}
  void Enter(uint32_t previousId) override;
  int32_t GetMode() const { return mode_; }
  static int32_t NextMode(int32_t mode);

 protected:
  bool RetrySearch() override;

 private:
  int32_t mode_ = 1;
};

// "MatchLobby": the created or joined match with its two players, the
// settings from the record and an 11-second countdown once both players are
// there and the settings shown; the kit's "Playing" page starts the game.
class TMatchLobbyState : public TVexilPageState {
 public:
  static constexpr int64_t kCountdown = 11000000;  // microseconds

  TMatchLobbyState() : TVexilPageState("MatchLobby", 4022) {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  void OnInputAction(const TInputEvent& event) override;
  bool OnPageChanged(uint32_t page) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  void OnAccept() override {}
  void OnBack() override;
  void OnSecondaryAction() {}
  void ShowLobbySettings();
  void UpdatePlayerList(const void* data, int32_t size);
  TNewMatchLobbyWindow* GetLobbyWindow();
  int32_t GetPlayers() const { return players_; }
  bool AreSettingsShown() const { return settingsShown_ != 0; }
  int64_t GetDeadline() const { return deadline_; }

 private:
  TNewMatchLobbyWindow* window_ = nullptr;
  int32_t players_ = 0;
  uint8_t settingsShown_ = 0;
  std::vector<uint8_t> records_;  // the last player list
  int64_t now_ = 0;               // the lobby's own clock
  int64_t deadline_ = 0;          // 0: none
  uint8_t leaving_ = 0;
};

// "StartGameBusy": the players prepared, the loading's fade, then the map
// as an online match.
class TStartGameBusyState : public TNewMatchSearchWindowState {
 public:
  TStartGameBusyState() : TNewMatchSearchWindowState("StartGameBusy") {}
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  void OnBack() override { ChangeState("MultiplayerMenu"); }
  bool IsLoading() const { return loading_ != 0; }

 private:
  uint8_t loading_ = 0;
};

// The first row of the page's table whose cell in the column equals the
// name, letter case aside; -1 when none. The caller holds the kit's lock.
int32_t FindRowByName(const plat::LobbyPage& page, size_t column, const std::string& name);

// "InviteFriend": the player's friends; Accept invites the chosen one to
// the own match, then back to the lobby.
class TInviteFriendState : public TVexilPageState {
 public:
  TInviteFriendState() : TVexilPageState("InviteFriend", 0) {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  bool OnPageChanged(uint32_t page) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  void OnAccept() override;
  void OnBack() override;
  TInviteFriendWindow* GetWindow() const { return window_; }

 private:
  TInviteFriendWindow* window_ = nullptr;
};

// "Invites": the received invitations; Accept joins the chosen one's match.
class TInvitesState : public TVexilPageState {
 public:
  TInvitesState() : TVexilPageState("Invites", 0) {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  bool OnPageChanged(uint32_t page) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  void OnAccept() override;
  void OnBack() override;
  bool IsListed() const { return listed_ != 0; }
  TInvitesWindow* GetWindow() const { return window_; }

 private:
  TInvitesWindow* window_ = nullptr;
  uint8_t listed_ = 0;
};

// "JoinFromInvite": joins the invited match as a search joins, once.
class TJoinFromInviteState : public TNewMatchSearchWindowState {
 public:
  static constexpr int32_t kStepJoin = 3;
  static constexpr int32_t kStepFinished = 4;

  TJoinFromInviteState() : TNewMatchSearchWindowState("JoinFromInvite") {}
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  int32_t GetStep() const { return step_; }
  bool IsJoinRequested() const { return joinRequested_ != 0; }

 private:
  void JoinInvitedMatch();
  void FailInviteJoin(const char* text);
  int32_t step_ = kStepFinished;
  uint8_t joinRequested_ = 0;
};
