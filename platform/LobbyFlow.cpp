/*
 * Drives the lobby menus as a state machine: a caller fires an action on the current page, and
 * Work later turns it into back-end calls and a next page. Resolve picks that page; MoveTo enters
 * it and fills its table. Work runs on a worker thread, or inside Step in single-threaded mode.
 * With a worker, callers hold Lock while they use the flow, the page or the binding, because the
 * worker changes the same data.
 */
#include "platform/LobbyFlow.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/CallLog.h"
#include "platform/LobbyBackEnd.h"

namespace plat {

std::vector<LobbyFieldDecl> LobbyGameFields() {
  std::vector<LobbyFieldDecl> fields = {
      {1020, "Game Mode", 1, 4}, {1100, "Scorelimit", 0, 16}, {1101, "Timelimit", 0, 6},
  };
  // Ids 1102 to 1106 become "MapPack1" to "MapPack5", so "Map" follows at 1107 without a gap.
  for (uint32_t i = 0; i < 5; ++i) fields.push_back({1102 + i, "MapPack" + std::to_string(i + 1), 1, 2});
  fields.push_back({1107, "Map", 1, 60});
  fields.push_back({1108, "Version", 1, 100});
  return fields;
}

namespace {

void LobbyLogPage(const char* what, uint32_t id) {
  const std::string entry = std::string("LobbyFlow.") + what + " " + std::to_string(id);
  CallLogAdd(entry.c_str());
}

// The actions each page offers and its menu items.
struct LobbyPageShape {
  uint32_t id;
  std::vector<uint32_t> actions;
  std::vector<uint32_t> items;
};

// Null for an unknown page. FireAction accepts only what this table lists, so a new page or action
// needs an entry here as well as a case in Resolve. The table is built once and never changed, so
// the pointer stays good.
const LobbyPageShape* LobbyShapeOf(uint32_t id) {
  static const std::vector<LobbyPageShape> shapes = {
      {kLobbyPageOutside, {kLobbyPlayOnline}, {}},
      {kLobbyPagePlayOnline, {kLobbySelect, kLobbyBack, kLobbyExitOnline}, {kLobbyItemLogin, kLobbyItemCreateAccount}},
      {kLobbyPageLogin, {kLobbyLogin, kLobbyBack}, {}},
      {kLobbyPageLoggingIn, {kLobbyBack}, {}},
      {kLobbyPageConnectionError, {kLobbyOk}, {}},
      {kLobbyPageMultiplayer,
       {kLobbySelect, kLobbyBack, kLobbyFriends},
       {kLobbyItemBrowseMatches, kLobbyItemCreateMatch, kLobbyItemShowInvitations, kLobbyItemLogout}},
      {kLobbyPageInvitations, {kLobbySelect, kLobbyAccept, kLobbyBack}, {}},
      {kLobbyPageCreateMatch, {kLobbyCreate, kLobbyBack, kLobbyCancel}, {}},
      {kLobbyPageBrowseMatches, {kLobbyBrowse, kLobbyBack}, {}},
      {kLobbyPageBrowseResult, {kLobbyJoin, kLobbyRefresh, kLobbyCancel, kLobbyBack}, {}},
      {kLobbyPageCreateAccount, {kLobbyCreate, kLobbyBack}, {}},
      {kLobbyPageAccountFailure, {kLobbyChangeName, kLobbyBack}, {}},
      {kLobbyPageCreatingGame, {kLobbySuccess, kLobbyError, kLobbyCancel}, {}},
      {kLobbyPageJoiningGame, {kLobbySuccess, kLobbyError, kLobbyCancel}, {}},
      {kLobbyPageDeletingGame, {kLobbyOk}, {}},
      {kLobbyPageWaitingForPlayers, {kLobbyCancel, kLobbyStartGame, kLobbyDebriefQuit, kLobbyFriends}, {}},
      {kLobbyPageFriends, {kLobbySelect, kLobbyRefresh, kLobbyBack}, {}},
      {kLobbyPagePlayerActions, {kLobbySelect, kLobbyBack}, {kLobbyItemInviteToGame}},
      {kLobbyPageInviteToGame, {kLobbyBackToGame, kLobbyBack}, {}},
      {kLobbyPagePlaying, {kLobbyQuit}, {}},
      {kLobbyPageDebriefing, {kLobbyDebriefQuit}, {}},
      {kLobbyPageError, {kLobbyBack, kLobbyOk}, {}},
  };
  for (const auto& shape : shapes)
    if (shape.id == id) return &shape;
  return nullptr;
}

// Cuts text that comes from the back end or the setup; text set by the caller is refused instead
// when too long (SetField).
std::string LobbyBounded(std::string text) {
  if (text.size() > kLobbyMaxText) text.resize(kLobbyMaxText);
  return text;
}

// One object stands for every page in turn. The pointer from CurrentPage therefore stays the same
// across moves, while the id, rows and fields behind it change.
class LobbyPageImpl : public LobbyPage {
 public:
  uint32_t Id() const override { return id; }
  bool HasAction(uint32_t action) const override {
    const LobbyPageShape* shape = LobbyShapeOf(id);
    return shape && std::find(shape->actions.begin(), shape->actions.end(), action) != shape->actions.end();
  }
  bool SelectMenuItem(uint32_t item) override {
    const LobbyPageShape* shape = LobbyShapeOf(id);
    if (!shape || std::find(shape->items.begin(), shape->items.end(), item) == shape->items.end()) return false;
    // Only notes the choice; nothing happens until an action is fired. A refused item leaves the
    // earlier choice standing.
    selectedItem = item;
    return true;
  }
  bool SelectRow(uint32_t rowId) override {
    // Only ids this page handed out.
    for (const auto& row : rows)
      if (row.id == rowId) {
        selectedRow = rowId;
        return true;
      }
    return false;
  }
  bool SetField(uint32_t field, std::string_view text) override {
    // The length and the page are checked, but not whether the page uses this field.
    if (text.size() > kLobbyMaxText || !LobbyShapeOf(id)) return false;
    fields[field] = std::string(text);
    return true;
  }
  size_t RowCount() const override { return rows.size(); }
  // Points into the row table, so it is good only until the page is entered or filled again.
  const LobbyRow* Row(size_t index) const override { return index < rows.size() ? &rows[index] : nullptr; }
  std::string Cell(size_t row, size_t column) const override {
    if (row >= rows.size() || column >= rows[row].cells.size()) return {};
    return rows[row].cells[column];
  }
  std::vector<uint32_t> MessageIds() const override { return messages; }

  void Enter(uint32_t page) {
    id = page;
    fields.clear();
    rows.clear();
    messages.clear();
    // Choices must not outlive their page: row 3 picked among friends would otherwise be taken for
    // match 3 on a browse result.
    selectedItem = 0;
    selectedRow = 0;
  }
  void AddRow(uint32_t rowId, uint32_t flags, std::vector<std::string> cells) {
    // Rows past the limit are dropped without notice.
    if (rows.size() >= kLobbyMaxRows) return;
    for (auto& cell : cells) cell = LobbyBounded(std::move(cell));
    rows.push_back({rowId, flags, std::move(cells)});
  }
  std::string Field(uint32_t field) const {
    auto it = fields.find(field);
    return it == fields.end() ? std::string() : it->second;
  }

  uint32_t id = 0;
  std::map<uint32_t, std::string> fields;
  std::vector<LobbyRow> rows;
  std::vector<uint32_t> messages;
  uint32_t selectedItem = 0;
  uint32_t selectedRow = 0;
};

class LobbyKitImpl;

// Reads the kit's shared members directly. Its methods are defined below LobbyKitImpl because they
// need the complete class.
class LobbyBindingImpl : public LobbyBinding {
 public:
  explicit LobbyBindingImpl(LobbyKitImpl& kit) : kit_(kit) {}
  std::string PlayerName() const override;
  std::vector<std::string> GetHostURLs() const override;
  bool ReportStats(const std::vector<int32_t>& values) override;
  bool ReportPlayTime(uint32_t seconds) override;
  bool OpenParticipation() override;
  bool CloseParticipation() override;

 private:
  LobbyKitImpl& kit_;
};

class LobbyKitImpl : public LobbyKit, public LobbyFlow {
 public:
  LobbyKitImpl(const LobbySetup& setup, LobbyBackEnd& backEnd) : setup_(setup), backEnd_(backEnd), binding_(*this) {
    page_.Enter(setup.firstPage);
    // Starting from the first page keeps the first Step from reporting a move that did not happen.
    lastStepPage_ = setup.firstPage;
    // Started last, when the page is set up and the members the loop uses exist.
    if (!setup_.singleThreaded) worker_ = std::thread([this] { WorkerLoop(); });
  }
  ~LobbyKitImpl() override {
    if (worker_.joinable()) {
      {
        // The lock is given back before join, since the worker needs it to leave its wait. For the
        // same reason the destroying thread must not hold Lock.
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        stopping_ = true;
      }
      wake_.notify_all();
      worker_.join();
    }
  }

  // LobbyKit
  void Lock() override {
    if (!setup_.singleThreaded) mutex_.lock();
  }
  void Unlock() override {
    if (!setup_.singleThreaded) mutex_.unlock();
  }
  bool SingleThreaded() const override { return setup_.singleThreaded; }
  LobbyFlow& Flow() override { return *this; }
  LobbyBinding& Binding() override { return binding_; }

  // LobbyFlow
  bool Step() override {
    if (setup_.singleThreaded) Work();
    // Compares with the page at the last Step, so several moves in between count as one, and a
    // table refreshed on the same page reports false.
    const bool moved = page_.id != lastStepPage_;
    lastStepPage_ = page_.id;
    return moved;
  }
  // pending_ stays set until Resolve returns, so this holds for the whole of the action's back-end
  // work. A seat still to be claimed does not count.
  bool IsBusy() const override { return pending_ != 0; }
  LobbyPage* CurrentPage() override { return &page_; }
  bool FireAction(uint32_t action) override {
    // One action at a time. As Resolve lets go of the lock during back-end calls, this refusal
    // keeps a second action from overwriting the one in progress.
    if (pending_ != 0 || !page_.HasAction(action)) return false;
    LobbyLogPage("Fire", action);
    pending_ = action;
    wake_.notify_all();
    return true;
  }
  bool PendingNotification(uint32_t* id) const override {
    // Only looks at the oldest note; it comes back on each call until RemoveNotification drops it.
    if (notes_.empty()) return false;
    if (id) *id = notes_.front();
    return true;
  }
  void RemoveNotification() override {
    if (!notes_.empty()) notes_.erase(notes_.begin());
  }

  // A back-end call. The worker lets go of the scheduler lock meanwhile, so
  // the menus never wait on the back end; the back end's own lock keeps its
  // calls one at a time (the binding's from the main thread among them).
  template <class Call>
  auto BackEndCall(Call call) {
    // Without a worker, or on another thread, only the back-end lock is taken. A Lock held by the
    // caller stays held, so the shared state cannot change during the call.
    if (!worker_.joinable() || std::this_thread::get_id() != worker_.get_id()) {
      std::lock_guard<std::mutex> calls(backEndMutex_);
      return call(backEnd_);
    }
    // WorkerLoop holds the mutex exactly once, so one unlock really frees it.
    mutex_.unlock();
    struct Relock {
      std::recursive_mutex& m;
      ~Relock() { m.lock(); }
    } relock{mutex_};
    // Declared after relock and so released before it: the worker never waits for mutex_ while
    // holding backEndMutex_. A main thread that holds mutex_ and waits for backEndMutex_ would
    // otherwise deadlock with it.
    std::lock_guard<std::mutex> calls(backEndMutex_);
    return call(backEnd_);
  }

  // Shared with the binding (called inside a locked block).
  std::string player;
  std::vector<std::string> hostUrls;
  uint32_t ownMatch = 0;

 private:
  void WorkerLoop() {
    std::unique_lock<std::recursive_mutex> hold(mutex_);
    while (!stopping_) {
      Work();
      // The wait frees the mutex for the menus. The timeout is needed because new invitations wake
      // nobody; they are found only by asking again.
      wake_.wait_for(hold, std::chrono::milliseconds(20));
    }
  }

  // The back-end work of one step: an accepted invitation's seat, the
  // pending action, then the invitations.
  void Work() {
    if (claim_ != 0) {
      const uint32_t match = claim_;
      // Cleared before the call, so a failed seat is tried once and not again at each step.
      claim_ = 0;
      if (page_.id == kLobbyPageJoiningGame) {
        // Copied because the call runs with the mutex released on the worker, when shared members
        // must not be read. The other back-end calls copy their arguments for the same reason.
        const std::string who = player;
        const LobbyResult result = BackEndCall([&](LobbyBackEnd& b) { return b.JoinMatch(match, who, nullptr); });
        if (result != LobbyResult::kOk) MoveTo(AfterFailure(result));
      }
    }
    if (pending_ != 0) {
      const uint32_t action = pending_;
      const uint32_t next = Resolve(action);
      pending_ = 0;
      // Resolve returns 0 to stay on the page, for example when "select" is fired with no item
      // chosen.
      if (next != 0) {
        MoveTo(next);
      }
    }
    if (!player.empty()) {
      const std::string who = player;
      const size_t count = BackEndCall([&](LobbyBackEnd& b) { return b.Invitations(who).size(); });
      // Compares counts, not contents: going from 1 invitation to 3 between two steps gives a
      // single note.
      if (count > invitationsSeen_) {
        notes_.push_back(kLobbyNoteInvitation);
        // The shown table takes the new invitation in.
        if (page_.id == kLobbyPageInvitations && pending_ == 0) FillInvitations();
      }
      invitationsSeen_ = count;
    }
  }

  void MoveTo(uint32_t next) {
    // Must be worked out before Enter overwrites page_.id, as must the two lobbyMatch_ lines
    // below.
    const bool backFromResult = page_.id == kLobbyPageBrowseResult && next == kLobbyPageBrowseMatches;
    // The match "Waiting for players" stands for: the created or the joined one.
    if (next == kLobbyPageWaitingForPlayers && page_.id == kLobbyPageCreatingGame) lobbyMatch_ = ownMatch;
    if (next == kLobbyPageWaitingForPlayers && page_.id == kLobbyPageJoiningGame) lobbyMatch_ = joining_;
    page_.Enter(next);
    if (next == kLobbyPageError && failureMessage_ != 0) page_.messages.push_back(failureMessage_);
    // Cleared on each move, so a reason is shown on the next error page or not at all.
    failureMessage_ = 0;
    // Back from the result keeps the search's fields for the next browse.
    if (backFromResult) page_.fields = filter_;
    LobbyLogPage("Page", next);
    // The page is already entered when its table is fetched, and the fetch frees the lock on the
    // worker, so a caller may briefly see the page without rows.
    if (next == kLobbyPageInvitations) FillInvitations();
    if (next == kLobbyPageFriends) FillFriends();
    if (next == kLobbyPageBrowseResult) {
      for (const auto& match : found_) page_.AddRow(match.id, 0, {match.name, std::to_string(match.players.size())});
    }
  }

  void FillInvitations() {
    const std::string who = player;
    const auto invitations = BackEndCall([&](LobbyBackEnd& b) { return b.Invitations(who); });
    // Also called while the page is on show, where the old rows would otherwise be listed twice.
    page_.rows.clear();
    // The row id is the match id, which AcceptInvitation takes as it is. Two players inviting into
    // one match give two rows with the same id, and either leads to the same match.
    for (size_t i = 0; i < invitations.size(); ++i)
      page_.AddRow(invitations[i].first, 0, {"Invitation", std::to_string(invitations[i].first), invitations[i].second});
  }

  // One row per friend: id its place + 1, flag bit 0 online, column 0 the
  // name.
  void FillFriends() {
    const std::string who = player;
    friends_ = BackEndCall([&](LobbyBackEnd& b) { return b.Friends(who); });
    // Cut to the limit AddRow keeps, so each row has its friend: row 3 is friends_[2]. Ids start
    // at 1 because a selectedRow of 0 means none.
    if (friends_.size() > kLobbyMaxRows) friends_.resize(kLobbyMaxRows);
    for (auto& buddy : friends_) buddy.name = LobbyBounded(std::move(buddy.name));
    page_.rows.clear();
    for (size_t i = 0; i < friends_.size(); ++i)
      page_.AddRow(static_cast<uint32_t>(i + 1), friends_[i].online ? 1u : 0u, {friends_[i].name});
  }

  // The chosen friend invited into the lobby's match: "Invite to Game" once
  // the back end has it. Only from "Waiting for players".
  uint32_t InviteChosenFriend() {
    // Friends reached from the multiplayer page have no lobby to be invited into; this ends on the
    // error page without a message.
    if (friendsFrom_ != kLobbyPageWaitingForPlayers || lobbyMatch_ == 0 || chosenFriend_.empty())
      return AfterFailure(LobbyResult::kRefused);
    const std::string from = player, to = chosenFriend_;
    const uint32_t match = lobbyMatch_;
    const LobbyResult result = BackEndCall([&](LobbyBackEnd& b) { return b.Invite(from, to, match); });
    return result == LobbyResult::kOk ? kLobbyPageInviteToGame : AfterFailure(result);
  }

  // Where a failed call leads; a join's error page says why.
  uint32_t AfterFailure(LobbyResult result) {
    // Lost connections have a page of their own. Of the other failures only a full or gone match
    // leaves a message, which MoveTo puts on the error page.
    if (result == LobbyResult::kUnreachable) return kLobbyPageConnectionError;
    failureMessage_ = 0;
    if (result == LobbyResult::kMatchFull) failureMessage_ = kLobbyMessageMatchFull;
    if (result == LobbyResult::kMatchGone) failureMessage_ = kLobbyMessageMatchGone;
    return kLobbyPageError;
  }
  // An empty player name means signed out, here and in Work.
  uint32_t Home() const { return player.empty() ? kLobbyPagePlayOnline : kLobbyPageMultiplayer; }

  // Carries out the action for the page it was fired on and returns the next page, or 0 to stay.
  // FireAction has already checked the action against the page's table, so many cases name one or
  // two actions and let the rest share the last return.
  uint32_t Resolve(uint32_t action) {
    switch (page_.id) {
      case kLobbyPageOutside:
        return kLobbyPagePlayOnline;
      case kLobbyPagePlayOnline:
        if (action != kLobbySelect) return kLobbyPageOutside;
        if (page_.selectedItem == kLobbyItemLogin) return kLobbyPageLogin;
        if (page_.selectedItem == kLobbyItemCreateAccount) return kLobbyPageCreateAccount;
        return 0;
      case kLobbyPageLogin: {
        if (action == kLobbyBack) return kLobbyPagePlayOnline;
        const std::string name = page_.Field(kLobbyFieldUsername);
        const std::string password = page_.Field(kLobbyFieldPassword);
        // Connect and Login share one call, so no other back-end call can come between them.
        const LobbyResult result = BackEndCall([&](LobbyBackEnd& b) {
          return b.Connect() ? b.Login(name, password) : LobbyResult::kUnreachable;
        });
        if (result == LobbyResult::kOk) return SignedIn(name);
        if (result == LobbyResult::kNoAccount) return kLobbyPageLoggingIn;  // went nowhere; idle there
        return AfterFailure(result);
      }
      case kLobbyPageLoggingIn:
      case kLobbyPageConnectionError:
        return kLobbyPagePlayOnline;
      case kLobbyPageError:
        return Home();
      case kLobbyPageCreateAccount: {
        if (action == kLobbyBack) return kLobbyPagePlayOnline;
        const std::string name = page_.Field(kLobbyFieldUsername);
        const std::string password = page_.Field(kLobbyFieldPassword);
        // Passwords that differ never reach the back end, but lead to the same page as a name it
        // refuses.
        if (name.empty() || password != page_.Field(kLobbyFieldVerifyPassword)) return kLobbyPageAccountFailure;
        const std::string email = page_.Field(kLobbyFieldEmail);
        const std::string question = page_.Field(kLobbyFieldQuestion);
        const std::string answer = page_.Field(kLobbyFieldAnswer);
        LobbyResult result = BackEndCall([&](LobbyBackEnd& b) {
          return b.Connect() ? b.CreateAccount(name, password, email, question, answer) : LobbyResult::kUnreachable;
        });
        if (result == LobbyResult::kRefused) return kLobbyPageAccountFailure;
        // A new account is signed in at once. If only this login fails, the account exists all the
        // same.
        if (result == LobbyResult::kOk) result = BackEndCall([&](LobbyBackEnd& b) { return b.Login(name, password); });
        if (result == LobbyResult::kOk) return SignedIn(name);
        return AfterFailure(result);
      }
      case kLobbyPageAccountFailure:
        return action == kLobbyChangeName ? kLobbyPageCreateAccount : kLobbyPagePlayOnline;
      case kLobbyPageMultiplayer:
        if (action == kLobbyFriends) return Friends();
        // Back signs out just as the Logout item does. Friends is tested first, so it works
        // whichever item is selected.
        if (action == kLobbyBack || page_.selectedItem == kLobbyItemLogout) return SignedOut();
        if (page_.selectedItem == kLobbyItemBrowseMatches) return kLobbyPageBrowseMatches;
        if (page_.selectedItem == kLobbyItemCreateMatch) return kLobbyPageCreateMatch;
        if (page_.selectedItem == kLobbyItemShowInvitations) return kLobbyPageInvitations;
        return 0;
      case kLobbyPageInvitations:
        if (action == kLobbyBack) return kLobbyPageMultiplayer;
        return page_.selectedRow ? AcceptInvitation(page_.selectedRow) : 0;
      case kLobbyPageCreateMatch:
        if (action != kLobbyCreate) return kLobbyPageMultiplayer;
        // The fields wait on "Creating Game" until the network layer has
        // opened the session the match offers.
        creating_ = page_.fields;
        // Each declared field gets an entry, empty if the player left it unset. With only 1107
        // filled in, 1100 is stored as "" and a search for a given score limit passes the match
        // by.
        for (const auto& decl : setup_.fields) creating_[decl.id] = page_.Field(decl.id);
        return kLobbyPageCreatingGame;
      case kLobbyPageCreatingGame: {
        // No match exists yet at this point, so an error or a cancel has nothing to delete.
        if (action != kLobbySuccess) return action == kLobbyError ? kLobbyPageError : kLobbyPageMultiplayer;
        uint32_t id = 0;
        std::vector<std::string> urls;
        // The callback may be unset. With a worker it runs there under the kit's lock, so it must
        // not wait for a thread that holds Lock.
        if (setup_.stationUrls) urls = setup_.stationUrls();
        if (urls.empty()) urls = {"udp://" + setup_.server + ":" + std::to_string(setup_.port)};
        if (urls.size() > kLobbyMaxRows) urls.resize(kLobbyMaxRows);
        for (auto& url : urls) url = LobbyBounded(std::move(url));
        const std::string host = player;
        const std::map<uint32_t, std::string> fields = creating_;
        const LobbyResult result = BackEndCall([&](LobbyBackEnd& b) { return b.CreateMatch(host, fields, urls, &id); });
        if (result != LobbyResult::kOk) return AfterFailure(result);
        // Set only once the back end has the match. From here on the binding can open and close
        // it, and leaving the lobby deletes it.
        ownMatch = id;
        hostUrls = urls;
        return kLobbyPageWaitingForPlayers;
      }
      case kLobbyPageBrowseMatches:
      case kLobbyPageBrowseResult:
        if (action == kLobbyBack) return page_.id == kLobbyPageBrowseMatches ? kLobbyPageMultiplayer : kLobbyPageBrowseMatches;
        if (action == kLobbyCancel) return kLobbyPageBrowseMatches;
        if (action == kLobbyJoin) return page_.selectedRow ? Join(page_.selectedRow) : 0;
        // Only a new browse takes the page's fields. A refresh searches again with the kept
        // filter, as entering the result page emptied its fields.
        if (action == kLobbyBrowse) filter_ = page_.fields;
        {
          const std::map<uint32_t, std::string> filter = filter_;
          found_ = BackEndCall([&](LobbyBackEnd& b) { return b.FindMatches(filter); });
        }
        if (page_.id == kLobbyPageBrowseResult) {
          // Enters the page anew, which also drops the selected row; the 0 then tells Work not to
          // move a second time.
          MoveTo(kLobbyPageBrowseResult);  // the refreshed table
          return 0;
        }
        return kLobbyPageBrowseResult;
      case kLobbyPageJoiningGame:
        return action == kLobbySuccess ? kLobbyPageWaitingForPlayers : kLobbyPageMultiplayer;
      case kLobbyPageWaitingForPlayers:
        if (action == kLobbyFriends) return Friends();
        if (action == kLobbyStartGame) return kLobbyPagePlaying;
        if (!ownMatch) return kLobbyPageMultiplayer;  // a guest leaves
        {
          const uint32_t match = ownMatch;
          // The result is not looked at: the flow goes on to the deleting page whether or not the
          // match was still there.
          BackEndCall([&](LobbyBackEnd& b) { return b.DeleteMatch(match); });
        }
        ownMatch = 0;
        return kLobbyPageDeletingGame;
      case kLobbyPageDeletingGame:
        return kLobbyPageMultiplayer;
      case kLobbyPageFriends:
        if (action == kLobbyBack) return friendsFrom_;
        if (action == kLobbyRefresh) return kLobbyPageFriends;  // the table filled again
        // Guards the index below: with two friends, row 2 gives friends_[1], while 0 or 3 stays on
        // the page.
        if (page_.selectedRow == 0 || page_.selectedRow > friends_.size()) return 0;
        chosenFriend_ = friends_[page_.selectedRow - 1].name;
        return kLobbyPagePlayerActions;
      case kLobbyPagePlayerActions:
        if (action == kLobbyBack) return kLobbyPageFriends;
        return page_.selectedItem == kLobbyItemInviteToGame ? InviteChosenFriend() : 0;
      case kLobbyPageInviteToGame:
        return friendsFrom_;
      case kLobbyPagePlaying:
        return kLobbyPageDebriefing;
      case kLobbyPageDebriefing:
        return kLobbyPageMultiplayer;
      default:
        return 0;
    }
  }

  uint32_t SignedIn(const std::string& name) {
    player = name;
    // Invitations already waiting at sign-in are counted as seen, so only later ones raise a note.
    invitationsSeen_ = BackEndCall([&](LobbyBackEnd& b) { return b.Invitations(name).size(); });
    return kLobbyPageMultiplayer;
  }
  // The friends page, left again for the page it was reached from.
  uint32_t Friends() {
    // Read while page_ is still the page being left. It decides where Back leads and whether
    // InviteChosenFriend may invite.
    friendsFrom_ = page_.id;
    chosenFriend_.clear();
    return kLobbyPageFriends;
  }
  uint32_t SignedOut() {
    const std::string who = player;
    BackEndCall([&](LobbyBackEnd& b) {
      b.Logout(who);
      return 0;
    });
    // Emptying the name also stops Work from asking for invitations.
    player.clear();
    hostUrls.clear();
    ownMatch = 0;
    lobbyMatch_ = 0;
    return kLobbyPagePlayOnline;
  }
  // An invitation's match, looked up among the open ones: "Joining Game"
  // with its host's URLs, the seat taken at the next step (the match may
  // fill or go meanwhile: then the error page).
  uint32_t AcceptInvitation(uint32_t matchId) {
    const auto open = BackEndCall([&](LobbyBackEnd& b) { return b.FindMatches({}); });
    const auto match = std::find_if(open.begin(), open.end(), [&](const LobbyMatch& m) { return m.id == matchId; });
    // The search lists open matches only, so a closed match is reported as gone here. If it closes
    // after this check, the claim in Work reports it as full.
    if (match == open.end()) return AfterFailure(LobbyResult::kMatchGone);
    KeepHostUrls(match->hostUrls);
    claim_ = matchId;
    joining_ = matchId;
    return kLobbyPageJoiningGame;
  }
  uint32_t Join(uint32_t matchId) {
    LobbyMatch joined;
    const std::string who = player;
    const LobbyResult result = BackEndCall([&](LobbyBackEnd& b) { return b.JoinMatch(matchId, who, &joined); });
    if (result != LobbyResult::kOk) return AfterFailure(result);
    KeepHostUrls(joined.hostUrls);
    // The seat is already taken by the call above, so claim_ stays unset and Work does not join a
    // second time.
    joining_ = matchId;
    return kLobbyPageJoiningGame;
  }
  // The joined match's host URLs, bounded as every table is.
  void KeepHostUrls(std::vector<std::string> urls) {
    if (urls.size() > kLobbyMaxRows) urls.resize(kLobbyMaxRows);
    for (auto& url : urls) url = LobbyBounded(std::move(url));
    hostUrls = std::move(urls);
  }

  LobbySetup setup_;
  // Not owned; it must outlive the kit, whose worker may use it until the destructor has joined.
  LobbyBackEnd& backEnd_;
  LobbyBindingImpl binding_;
  LobbyPageImpl page_;
  uint32_t lastStepPage_ = 0;
  uint32_t pending_ = 0;
  uint32_t claim_ = 0;           // the accepted invitation's match, its seat not taken yet
  uint32_t failureMessage_ = 0;  // the next error page's message
  std::vector<uint32_t> notes_;
  size_t invitationsSeen_ = 0;
  std::map<uint32_t, std::string> filter_;
  std::map<uint32_t, std::string> creating_;
  // The last search's matches, kept because Resolve fetches them before MoveTo turns them into
  // rows.
  std::vector<LobbyMatch> found_;
  std::vector<LobbyFriend> friends_;  // the friends page's rows
  std::string chosenFriend_;          // the row picked on it
  uint32_t friendsFrom_ = kLobbyPageMultiplayer;
  uint32_t joining_ = 0;              // the match of the last join
  uint32_t lobbyMatch_ = 0;           // the match of "Waiting for players"
  std::recursive_mutex mutex_;
  // Not recursive: a function passed to BackEndCall must not use BackEndCall itself.
  std::mutex backEndMutex_;
  // The _any kind is needed because std::condition_variable waits only on a std::mutex, not on a
  // recursive one.
  std::condition_variable_any wake_;
  bool stopping_ = false;
  std::thread worker_;
};

std::string LobbyBindingImpl::PlayerName() const { return kit_.player; }
std::vector<std::string> LobbyBindingImpl::GetHostURLs() const { return kit_.hostUrls; }
bool LobbyBindingImpl::ReportStats(const std::vector<int32_t>& values) {
  const std::string who = kit_.player;
  // Zero seconds leave the play time total as it is; ReportPlayTime in turn sends no stats. Signed
  // out, both return false without a call.
  return !who.empty() && kit_.BackEndCall([&](LobbyBackEnd& b) { return b.Report(who, values, 0); }) == LobbyResult::kOk;
}
bool LobbyBindingImpl::ReportPlayTime(uint32_t seconds) {
  const std::string who = kit_.player;
  return !who.empty() && kit_.BackEndCall([&](LobbyBackEnd& b) { return b.Report(who, {}, seconds); }) == LobbyResult::kOk;
}
bool LobbyBindingImpl::OpenParticipation() {
  const uint32_t match = kit_.ownMatch;
  // Works only on the player's own match; without one it returns false and the back end is not
  // asked.
  return match != 0 && kit_.BackEndCall([&](LobbyBackEnd& b) { return b.SetParticipation(match, true); }) == LobbyResult::kOk;
}
bool LobbyBindingImpl::CloseParticipation() {
  const uint32_t match = kit_.ownMatch;
  return match != 0 && kit_.BackEndCall([&](LobbyBackEnd& b) { return b.SetParticipation(match, false); }) == LobbyResult::kOk;
}

}  // namespace

std::unique_ptr<LobbyKit> CreateLobbyKit(const LobbySetup& setup, LobbyBackEnd& backEnd) {
  // Both checks come before the kit is built, so a null result means no worker was started.
  if (!LobbyShapeOf(setup.firstPage) || !backEnd.Connect()) return nullptr;
  return std::make_unique<LobbyKitImpl>(setup, backEnd);
}

}  // namespace plat
