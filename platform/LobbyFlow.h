// The lobby kit the online menus are written against: a page flow (pages with
// menu items, fields and a table, moved between by actions), its scheduler
// lock, and the lobby binding (signed-in player, the match's host URLs,
// statistics, participation). The pages stand on a lobby back end
// (platform/LobbyBackEnd.h): in memory for tests, or the localhost service.
//
// Every call is made inside a locked block (Lock/Unlock); in single-threaded
// mode the lock is a no-op and Step does the back-end work that the kit's
// worker thread does otherwise. Fired actions and back-end replies are logged
// (platform/CallLog.h) as "LobbyFlow.Fire <id>" and "LobbyFlow.Page <id>".
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class LobbyBackEnd;

// Bounds on everything that crosses the kit (texts from the back end and from
// callers alike).
inline constexpr size_t kLobbyMaxText = 256;
inline constexpr size_t kLobbyMaxRows = 64;

// Page ids of the flow.
enum LobbyPageId : uint32_t {
  kLobbyPagePlayOnline = 4000,
  kLobbyPageLogin = 4002,
  kLobbyPageLoggingIn = 4003,
  kLobbyPageConnectionError = 4004,
  kLobbyPageMultiplayer = 4005,
  kLobbyPageInvitations = 4006,
  kLobbyPageInvitedGame = 4007,
  kLobbyPageCreateMatch = 4008,
  kLobbyPageBrowseMatches = 4009,
  kLobbyPageBrowseResult = 4010,
  kLobbyPageCreateAccount = 4011,
  kLobbyPageCreatingAccount = 4012,
  kLobbyPageAccountFailure = 4013,
  kLobbyPageCreatingGame = 4019,
  kLobbyPageJoiningGame = 4020,
  kLobbyPageDeletingGame = 4021,
  kLobbyPageWaitingForPlayers = 4022,
  kLobbyPagePlaying = 4024,
  kLobbyPageDebriefing = 4025,
  kLobbyPageSearching = 4027,
  kLobbyPagePlayerActions = 4029,
  kLobbyPageFriends = 4031,
  kLobbyPageInviteToGame = 4032,
  kLobbyPageOutside = 4039,
  kLobbyPageError = 4040,
};

// Action ids.
enum LobbyActionId : uint32_t {
  kLobbySelect = 2000,
  kLobbyNext = 2001,
  kLobbyBack = 2002,
  kLobbyLogin = 2003,
  kLobbyCancel = 2004,
  kLobbyOk = 2005,
  kLobbyChangeName = 2007,
  kLobbyCreate = 2008,
  kLobbyJoin = 2013,
  kLobbyBrowse = 2014,
  kLobbyAccept = 2015,
  kLobbyFriends = 2019,
  kLobbyQuit = 2021,
  kLobbyExitOnline = 2022,
  kLobbyPlayOnline = 2023,
  kLobbyRefresh = 2029,
  kLobbyDebriefQuit = 2030,
  kLobbyBackToGame = 2037,
  kLobbySuccess = 2039,
  kLobbyError = 2040,
  kLobbyStartGame = 2042,
};

// Menu items.
enum LobbyMenuItemId : uint32_t {
  kLobbyItemLogin = 5000,
  kLobbyItemCreateAccount = 5001,
  kLobbyItemBrowseMatches = 5004,
  kLobbyItemCreateMatch = 5005,
  kLobbyItemShowInvitations = 5006,
  kLobbyItemLogout = 5008,
  kLobbyItemInviteToGame = 5011,
};

// Field ids of the account pages.
enum LobbyFieldId : uint32_t {
  kLobbyFieldUsername = 1000,
  kLobbyFieldPassword = 1001,
  kLobbyFieldVerifyPassword = 1002,
  kLobbyFieldEmail = 1003,
  kLobbyFieldQuestion = 1004,
  kLobbyFieldAnswer = 1005,
};

// Ids of the messages an error page carries: why a join failed.
enum LobbyMessageId : uint32_t {
  kLobbyMessageMatchFull = 6027,
  kLobbyMessageMatchGone = 6028,
};

// Notification: an invitation was received.
inline constexpr uint32_t kLobbyNoteInvitation = 3000;

// One table row: the id it is selected by, a flag word, its cells.
struct LobbyRow {
  uint32_t id = 0;
  uint32_t flags = 0;
  std::vector<std::string> cells;
};

class LobbyPage {
 public:
  virtual ~LobbyPage() = default;
  virtual uint32_t Id() const = 0;
  // Whether the page offers the action.
  virtual bool HasAction(uint32_t action) const = 0;
  // False when the page has no such item, row or field, or the text is longer
  // than kLobbyMaxText.
  virtual bool SelectMenuItem(uint32_t item) = 0;
  virtual bool SelectRow(uint32_t rowId) = 0;
  virtual bool SetField(uint32_t field, std::string_view text) = 0;
  // The table, at most kLobbyMaxRows rows.
  virtual size_t RowCount() const = 0;
  virtual const LobbyRow* Row(size_t index) const = 0;
  // Cell text; empty past the row's cells or the table.
  virtual std::string Cell(size_t row, size_t column) const = 0;
  // The ids of the page's messages (an error page's reason), first first.
  virtual std::vector<uint32_t> MessageIds() const { return {}; }
};

class LobbyFlow {
 public:
  virtual ~LobbyFlow() = default;
  // Runs the flow one step; true when it moved to another page since the
  // last step.
  virtual bool Step() = 0;
  // True while an action of the current page waits for the back end.
  virtual bool IsBusy() const = 0;
  virtual LobbyPage* CurrentPage() = 0;
  // Fires an action of the current page; false when the page has none such
  // or the flow is busy.
  virtual bool FireAction(uint32_t action) = 0;
  // The oldest pending notification's id; false when none.
  virtual bool PendingNotification(uint32_t* id) const = 0;
  virtual void RemoveNotification() = 0;
};

class LobbyBinding {
 public:
  virtual ~LobbyBinding() = default;
  // The signed-in player's name; empty when nobody is signed in.
  virtual std::string PlayerName() const = 0;
  // The station URLs of the selected (joined) match's host.
  virtual std::vector<std::string> GetHostURLs() const = 0;
  virtual bool ReportStats(const std::vector<int32_t>& values) = 0;
  virtual bool ReportPlayTime(uint32_t seconds) = 0;
  // Lets further players join the own match, or not.
  virtual bool OpenParticipation() = 0;
  virtual bool CloseParticipation() = 0;
};

// A declared match field: its id, name and the range of its values.
struct LobbyFieldDecl {
  uint32_t id = 0;
  std::string name;
  int32_t first = 0;
  int32_t count = 0;
};

struct LobbySetup {
  std::string server = "127.0.0.1";
  uint16_t port = 30930;
  std::string access;   // access values of the back end
  std::string access2;
  uint32_t firstPage = kLobbyPagePlayOnline;
  std::vector<LobbyFieldDecl> fields;
  // The station URLs a created match offers its joiners, asked for when the
  // match is registered (its "Success" on "Creating Game"): the network
  // layer's session by then. Without one, the back end's own address.
  std::function<std::vector<std::string>()> stationUrls;
  // No scheduler lock and no worker thread: Step does the back-end work.
  bool singleThreaded = false;
};

// The match fields the game declares (game mode 1020, 1100-1108).
std::vector<LobbyFieldDecl> LobbyGameFields();

class LobbyKit {
 public:
  virtual ~LobbyKit() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual bool SingleThreaded() const = 0;
  virtual LobbyFlow& Flow() = 0;
  virtual LobbyBinding& Binding() = 0;
};

// A kit over the back end (which outlives it). Null when the back end cannot
// be reached or the set-up is unusable (no first page).
std::unique_ptr<LobbyKit> CreateLobbyKit(const LobbySetup& setup, LobbyBackEnd& backEnd);

// A locked block: takes the kit's lock for its scope.
class LobbyLock {
 public:
  explicit LobbyLock(LobbyKit& kit) : kit_(kit) { kit_.Lock(); }
  ~LobbyLock() { kit_.Unlock(); }
  LobbyLock(const LobbyLock&) = delete;
  LobbyLock& operator=(const LobbyLock&) = delete;

 private:
  LobbyKit& kit_;
};

}  // namespace plat
