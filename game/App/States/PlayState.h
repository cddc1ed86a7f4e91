// The play state "Play" and its play-state machine: normal play, the game
// information screen, pause, death, the quit question, leaving the map, the
// end credits and the multiplayer end-of-match screens. Main thread only.
#pragma once
#include <cstdint>
#include <memory>

#include "game/Menus/FrontEnd/MatchScoreWindows.h"
#include "game/Menus/Core/WindowClasses.h"
#include "game/App/States/GameInfoSource.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/MatchScoreTable.h"

class TPlayGS;

// The play-state machine, with its play state as owner.
class TPlayStateMachine : public TKZStateMachine {
 public:
  explicit TPlayStateMachine(TPlayGS* owner) : owner_(owner) {}
  TPlayGS* GetPlay() const { return owner_; }

 private:
  TPlayGS* owner_;
};

class TPlayState : public TKZBaseState {
 public:
  explicit TPlayState(const char* name) : TKZBaseState(name), name_(name) {}
  void SetOwner(TKZStateMachine* machine) override;
  void Update(uint32_t word0, uint32_t word1) final { OnUpdate(ElapsedOf(word0, word1)); }
  virtual void OnUpdate(int64_t) {}
  virtual void OnPadEvent(const TInputEvent&, TEObject*) {}
  virtual void OnSecondPadEvent(const TInputEvent&, TEObject*) {}
  virtual void OnKeyEvent(const TInputEvent&, TEObject*) {}
  virtual void OnPointerEvent(const TInputEvent&, TEObject*) {}
  virtual void Close() {}

  const char* GetName() const { return name_; }
  TPlayGS* GetPlay() const;

 protected:
  const char* name_;
  TClient* client_ = nullptr;
  TRenderDisplay* display_ = nullptr;
};

// The screens that show a window over the paused game.
class TMenuPS : public TPlayState {
 public:
  explicit TMenuPS(const char* name) : TPlayState(name) {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void Exit(uint32_t nextId) override;
  void OnUpdate(int64_t elapsed) override;
  void ReportDisconnectedPad(int32_t pad) { disconnectedPad_ = pad; }
  TGameWindow* GetWindow() const { return window_; }
  bool IsLeavingByQuit() const { return leavingByQuit_ != 0; }

 protected:
  TGameWindow* window_ = nullptr;  // owned by the subclass
  uint8_t leavingByQuit_ = 0;
  uint8_t controlWasActive_ = 1;
  int32_t disconnectedPad_ = -1;
  int32_t reportedPads_ = 0;
};

class TDefaultPS : public TPlayState {
 public:
  TDefaultPS() : TPlayState("Default") {}
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  void OnPadEvent(const TInputEvent& event, TEObject* device) override;
  void OnSecondPadEvent(const TInputEvent& event, TEObject* device) override;
  void OnKeyEvent(const TInputEvent& event, TEObject* keyboard) override;
  void OnPointerEvent(const TInputEvent& event, TEObject* device) override;

 private:
  void PadEvent(TClient* client, const TInputEvent& event);
  float pollTimer_ = 0.0f;
};

class TGameInfoPS : public TMenuPS, public IGameInfoOwner {
 public:
  TGameInfoPS();
  // The window filled from the player's records, then shown.
  void Enter(uint32_t previousId) override;
  void Exit(uint32_t nextId) override;
  void Close() override { ChangeState("Default"); }
  void OnPadEvent(const TInputEvent& event, TEObject*) override;
  void OnSecondPadEvent(const TInputEvent& event, TEObject* device) override { OnPadEvent(event, device); }
  void OnKeyEvent(const TInputEvent& event, TEObject*) override;
  // The window's "BackBtn".
  void Resume() { Close(); }
  void ResumeGame() override { Resume(); }
  TGameInfoWindow& GetInfoWindow() { return *info_; }
  // Where the window reads the player's data (null: the game's records).
  void SetSource(IGameInfoSource* source) { source_ = source ? source : &gameSource_; }

 private:
  TWindowPtr<TGameInfoWindow> info_;
  TGameInfoSource gameSource_;
  IGameInfoSource* source_ = &gameSource_;
};

class TPausePS : public TMenuPS, public TPauseWindowOwner {
 public:
  TPausePS();
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  void Close() override;
  void OnPadEvent(const TInputEvent& event, TEObject*) override;
  void OnSecondPadEvent(const TInputEvent& event, TEObject*) override;
  void OnKeyEvent(const TInputEvent& event, TEObject*) override;
  void AskReturnToTower();
  void OnReturnToTowerAnswer(int32_t answer);
  // Flagged as opened from outside (a client scene's request) with a value.
  void MarkOpenedFromOutside(int32_t value) {
    openedFromOutside_ = true;
    outsideValue_ = value;
  }
  // The window's resume: an open options menu takes it as its back first.
  void Resume() override;
  void ConfirmReturnToTower() override { AskReturnToTower(); }
  void OpenOptions() override;
  void Quit() override;
  bool IsMouseExclusive() override;
  TOptionsWindowSet& GetOptions() { return options_; }
  bool IsOpenedFromOutside() const { return openedFromOutside_; }
  int32_t GetOutsideValue() const { return outsideValue_; }
  TPauseWindow& GetPauseWindow() { return *pause_; }

 private:
  static void OnOptionsDone(void* pause);
  static int32_t ReturnToTowerAnswer(void* pause, int32_t answer);
  TWindowPtr<TPauseWindow> pause_;
  TGameOptionsDisplay optionsDisplay_;
  TOptionsWindowSet options_;
  uint8_t quitBlocked_ = 0;
  uint8_t closing_ = 0;
  uint8_t reopen_ = 0;
  uint8_t goingToQuit_ = 0;
  int32_t optionsPage_ = 0;
  bool openedFromOutside_ = false;
  int32_t outsideValue_ = 0;
};

class TDeathPS : public TMenuPS, public TDeathWindowOwner {
 public:
  TDeathPS();
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Retry();
  // The death window's choices.
  void Continue() override { Close(); }
  void LoadGame() override;
  void Restart() override { Retry(); }
  void ReallyQuit() override { ChangeState("ReallyQuit"); }
  TDeathWindow& GetDeathWindow() { return *death_; }
  void OnPadEvent(const TInputEvent& event, TEObject*) override;
  void OnSecondPadEvent(const TInputEvent& event, TEObject* device) override { OnPadEvent(event, device); }
  void OnKeyEvent(const TInputEvent& event, TEObject*) override;
  TLoadGameSaveWindow& GetLoadWindow() { return *load_; }

 private:
  TWindowPtr<TDeathWindow> death_;
  TWindowPtr<TLoadGameSaveWindow> load_;
  int32_t phase_ = 0;
};

class TExitPS : public TPlayState {
 public:
  TExitPS() : TPlayState("Exit") {}
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;

 private:
  int32_t phase_ = 0;
};

class TReallyQuitPS : public TMenuPS {
 public:
  TReallyQuitPS();
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  bool HandleMessage(int32_t message, const void*, int32_t) override { return message == 19; }
  void Close() override;
  uint32_t GetReturnId() const { return returnId_; }

 private:
  // The player's save-blocked byte: -1 when the record cannot be read.
  int32_t ReadSaveBlocked();
  TWindowPtr<TGameWindow> box_;
  uint32_t returnId_ = 0;
  int32_t phase_ = 0;
};

class TCreditsPS : public TPlayState {
 public:
  TCreditsPS() : TPlayState("Credits") {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  TCreditsWindow& GetWindow() { return *credits_; }

 private:
  TWindowPtr<TCreditsWindow> credits_;
  int32_t phase_ = 0;
};

// Split-screen matches close the map here before the results.
class TMultiplayerCloseMapState : public TPlayState {
 public:
  TMultiplayerCloseMapState() : TPlayState("MultiplayerCloseMap") {}
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
};

// The common base of the three results screens.
class TMultiplayerMatchScoreState : public TPlayState, public IMatchScoreOwner {
 public:
  // Entry to the wait notice.
  static constexpr int64_t kWaitNoticeDelay = 600000;
  explicit TMultiplayerMatchScoreState(const char* name) : TPlayState(name) {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  void OnPadEvent(const TInputEvent& event, TEObject*) override;
  // Called by the results window each update.
  void ShowWaitNotice();
  virtual const char* GetReturnMenuName() const = 0;
  // IMatchScoreOwner: OK leaves; busy once the screen leaves.
  void LeaveScoreScreen() override;
  bool IsScoreScreenBusy() const override { return leaving_ != 0; }
  // The players' results of the match: its names and their records.
  const TMatchScoreTable& GetScoreTable() const { return table_; }
  const std::vector<int32_t>& GetReportedAchievements() const { return achievements_; }

  TMultiplayerMatchScoreWindow& GetResultsWindow() { return *results_; }
  bool IsWaitingShown() const { return waitingShown_ != 0; }
  bool IsLeaving() const { return leaving_ != 0; }
  bool IsMessageShown() const { return messageShown_ != 0; }
  bool IsNetworkDone() const { return networkDone_ != 0; }
  bool IsConnectionDone() const { return connectionDone_ != 0; }

 protected:
  // The mode's window, made once when the state is attached.
  virtual void CreateScoreWindow() { CreateWindowInto(results_); }
  // The mode's table into the window, then the statistics (Enter's end).
  virtual void BuildScoreTable() {}
  // Fills the window's rows from the table.
  virtual void FillRows() {}
  // The profile's statistics of the mode's table; null keys record none.
  void RecordMatchStatistics(const TMatchStatisticKeys* keys);
  // The results through the lobby binding of an online match.
  void ReportMatchResults(bool survival);

  TWindowPtr<TMultiplayerMatchScoreWindow> results_;
  TMatchScoreTable table_;
  std::vector<int32_t> achievements_;

 private:
  bool AllDone() const { return networkDone_ && connectionDone_ && worldClosed_; }
  void FinishResults();
  // While the session's connection lasts: whether the kit reports it ended.
  void PollConnection();

  uint8_t peerGoneMarked_ = 0;
  uint8_t worldClosed_ = 0;
  uint8_t connectionDone_ = 0;
  uint8_t networkDone_ = 0;
  uint8_t quitWanted_ = 0;
  uint8_t matchRecorded_ = 0;
  uint8_t leaving_ = 0;
  uint8_t messageShown_ = 0;
  uint8_t waitingShown_ = 0;
  int64_t enteredAt_ = 0;
};

class TDeathMatchScoreState : public TMultiplayerMatchScoreState {
 public:
  TDeathMatchScoreState() : TMultiplayerMatchScoreState("DominateResults") {}
  const char* GetReturnMenuName() const override { return "VersusMenu"; }

 protected:
  void CreateScoreWindow() override;
  void BuildScoreTable() override;
};
class TPillageScoreState : public TMultiplayerMatchScoreState {
 public:
  TPillageScoreState() : TMultiplayerMatchScoreState("PillageResults") {}
  const char* GetReturnMenuName() const override { return "VersusMenu"; }

 protected:
  void CreateScoreWindow() override;
  void BuildScoreTable() override;
};
class TSurvivalScoreState : public TMultiplayerMatchScoreState {
 public:
  TSurvivalScoreState() : TMultiplayerMatchScoreState("SurvivalResults") {}
  const char* GetReturnMenuName() const override { return "CoopMatchMenu"; }

 protected:
  void CreateScoreWindow() override;
  void BuildScoreTable() override;
};

// The results screen of a match mode: 1 and 4 "SurvivalResults", 2
// "PillageResults", 3 "DominateResults"; null for other modes.
const char* ResultsStateOfMode(int32_t mode);

class TPlayGS : public TGameState {
 public:
  enum Phase : int32_t { kBuilt = 0, kWaitingReady = 1, kSettling = 2, kPlaying = 3, kMatchClosing = 4,
                         kMatchEnding = 5, kConnectionLost = 6 };
  TPlayGS();
  ~TPlayGS() override;

  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  void OnCoreMessage(TKZCoreMessage* message) override;
  void OnKeyEvent(const TInputEvent& event, TEObject* device) override;
  void OnPadEvent(const TInputEvent& event, TEObject* device) override;
  void OnSecondPadEvent(const TInputEvent& event, TEObject* device) override;
  void OnPointerEvent(const TInputEvent& event, TEObject* device) override;
  void RequestLeave() override;

  void ToggleGameInfo();
  void CloseGameInfo();
  void ShowCredits() { machine_->ChangeState("Credits"); }
  void OpenReallyQuit();
  void RequestQuit();
  void EndMatch(int32_t reason);
  void CloseMatch();

  TPlayStateMachine& GetMachine() { return *machine_; }
  TPlayState* GetCurrentPlayState() const;
  bool IsCurrentPlayState(const char* name) const { return machine_->IsCurrentState(name); }
  bool IsResultsScreenCurrent() const;
  int32_t GetPhase() const { return phase_; }
  int64_t GetSettleCountdown() const { return settle_; }
  bool IsQuitPending() const { return quitPending_ != 0; }
  bool IsSaveWindowOpen() const { return saveWindowOpen_ != 0; }
  TAutoSaveSaveGameWindow& GetSaveWindow() { return *saveWindow_; }
  // How many times the current play state's Update ran in the last frame.
  int32_t GetLastPlayUpdates() const { return lastPlayUpdates_; }

 private:
  void BeginOrEnd();
  void RequestWithPolicyOne(const char* name);
  // In a network game: a changed kit connection status that means the link
  // was lost ends the match.
  void PollConnection();

  std::unique_ptr<TPlayStateMachine> machine_;
  int32_t phase_ = kBuilt;
  int64_t settle_ = 0;
  uint8_t quitPending_ = 0;
  TWindowPtr<TAutoSaveSaveGameWindow> saveWindow_;
  int32_t saveWindowOpen_ = 0;
  int32_t lastPlayUpdates_ = 0;
  int32_t connectionStatus_ = 0;  // the status last seen
};
