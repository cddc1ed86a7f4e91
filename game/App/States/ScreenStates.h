// The twelve screen states (see SystemState.h), in the order the machine
// creates them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "game/App/States/GameStates.h"
#include "game/App/States/SystemState.h"
#include "game/Menus/FrontEnd/StartDebugWindows.h"
#include "game/Menus/Core/WindowManager.h"
#include "game/Menus/FrontEnd/TitleWindows.h"
#include "game/Menus/Core/WindowClasses.h"

class TChooseProfileSS : public TSystemState, public IChooseProfileWindowOwner {
 public:
  enum Phase : int32_t {
    kChoosing = 1,
    kTitleVideo = 2,
    kReadingIndex = 3,
    kLeaving = 4,
    kAskingExit = 5,
    kErrorShown = 6,
    kDeleteMode = 7,
    kAskingDelete = 8,
  };
  TChooseProfileSS() : TSystemState("ChooseProfile") {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  void OnKeyEvent(const TInputEvent& event, TKeyboard*) override { SkipTitleVideo(event); }
  void OnPadEvent(const TInputEvent& event, TEObject*) override { SkipTitleVideo(event); }
  void OnPointerEvent(const TInputEvent& event, TEObject*) override { SkipTitleVideo(event); }

  // Called by the profile window.
  void CreateProfile(const char* name) override;
  void SelectProfile(int32_t index) override;
  // In choosing: asks to leave the game; in delete mode: back to choosing.
  void Exit() override;
  void EnterDeleteMode() override { if (phase_ == kChoosing) phase_ = kDeleteMode; }
  int32_t GetProfileFlow() const override { return phase_; }
  // The completion of the save index read.
  void OnProfileReady();

  int32_t GetPhase() const { return phase_; }
  TChooseProfileWindow& GetWindow() { return *window_; }

 private:
  void SkipTitleVideo(const TInputEvent& event);
  void ShowProfileWindow();
  void FillProfileNames();
  void ShowProfileError(const char* key);
  void ProceedWithProfile();
  // Asks the first client's save-game manager to read the save index.
  void RequestSaveIndex();

  uint8_t firstTime_ = 1;
  int32_t phase_ = kChoosing;
  TWindowPtr<TChooseProfileWindow> window_;
  int32_t selected_ = -1;
};

class TStartSS : public TSystemState, public IStartWindowOwner {
 public:
  static constexpr int64_t kIdleTimeout = 30000000;
  enum Phase : int32_t {
    kNew = 0, kWaiting = 1, kShow = 2, kTitleSong = 3, kStartLoop = 4, kTitleVideo = 5,
    kStarting = 6, kWaitingToLeave = 7, kLeavingToExit = 8, kToGame = 9, kToAttract = 10,
  };
  TStartSS() : TSystemState("Start") {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  void OnInputAction(const TInputEvent& event) override;
  void OnKeyEvent(const TInputEvent& event, TKeyboard*) override;
  virtual void StartGameWithMap(const char* mapName);
  // Set by the start window when the player chooses to leave.
  void RequestLeave() { phase_ = kWaitingToLeave; }
  // The start window's press: the game starts when the screen waits.
  bool IsWaitingForPlayer() const override { return phase_ == kWaiting; }
  void Proceed() override;

  int32_t GetPhase() const { return phase_; }
  int64_t GetIdleCountdown() const { return countdown_; }
  TStartWindow& GetWindow() { return *window_; }

 private:
  void StartGame();
  TWindowPtr<TStartWindow> window_;
  int32_t phase_ = kNew;
  int64_t countdown_ = 0;
  uint8_t firstTime_ = 1;
};

// The developer screens: a window shown while current, and the first
// controller made active on entry. They own their windows' choices.
class TDeveloperSS : public TSystemState, public TDeveloperScreenOwner {
 public:
  TDeveloperSS(const char* name, TWindowPtr<TGameWindow> window) : TSystemState(name), window_(std::move(window)) {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void Exit(uint32_t nextId) override;

  void ChangeScreen(const char* stateName) override { ChangeState(stateName); }
  void ResetPlayerInputMode() override;
  TEString GetGameFolder() const override;

 protected:
  TWindowPtr<TGameWindow> window_;
};

class TStartDebugSS : public TDeveloperSS {
 public:
  TStartDebugSS() : TDeveloperSS("StartDebug", MakeWindow<TStartDebugWindow>()) { GetWindow().SetOwner(this); }
  // Also gives the window the campaign's domains.
  void Enter(uint32_t previousId) override;
  void OnKeyEvent(const TInputEvent& event, TKeyboard*) override;
  virtual void StartGameWithMap(const char* mapName);
  void StartMap(const char* mapPath) override { StartGameWithMap(mapPath); }
  TStartDebugWindow& GetWindow() { return static_cast<TStartDebugWindow&>(*window_); }

 private:
  int32_t busy_ = 0;
};

class TIntroSS : public TSystemState {
 public:
  TIntroSS() : TSystemState("Intro") {}
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void OnInputAction(const TInputEvent&) override { AdvanceIntro(); }
  void OnKeyEvent(const TInputEvent& event, TKeyboard*) override;
  void OnPointerEvent(const TInputEvent& event, TEObject*) override;
  // The next company video; after the last, "ChooseProfile".
  void AdvanceIntro();
  int32_t GetStep() const { return step_; }

 private:
  void Finish();
  int32_t step_ = 0;
};

class TBootupSS : public TSystemState {
 public:
  static constexpr int64_t kCheckCountdown = 35000000;
  enum Phase : int32_t {
    kNew = 0, kWaitingSplash = 1, kWaitingSong = 2, kLoadingPacks = 3, kWaitingPacks = 4,
    kWaitingSystemPack = 7, kToIntro = 9, kResolutionCheck = 11,
  };
  TBootupSS() : TSystemState("Bootup") {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void BeginResolutionCheck(bool force);

  int32_t GetPhase() const { return phase_; }
  int64_t GetCountdown() const { return countdown_; }
  // The legal and loading pictures for a language word.
  static void PictureNames(const char* language, std::string* legal, std::string* loading);

 private:
  void UpdateResolutionCheck(int64_t elapsed);
  void ToIntro();
  int32_t phase_ = kNew;
  int32_t loggedPhase_ = kNew;
  int64_t countdown_ = 0;
};

class TLegalSS : public TSystemState {
 public:
  static constexpr int64_t kShowTime = 5000000;
  TLegalSS() : TSystemState("Legal") {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  int64_t GetCountdown() const { return countdown_; }
  TLegalWindow& GetWindow() { return *window_; }

 private:
  TWindowPtr<TLegalWindow> window_;
  int64_t countdown_ = 0;
};

class TAttractSS : public TSystemState {
 public:
  TAttractSS() : TSystemState("Attract") {}
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  void OnInputAction(const TInputEvent&) override { ChangeState("Start"); }
  void OnKeyEvent(const TInputEvent&, TKeyboard*) override { ChangeState("Start"); }
  void OnPointerEvent(const TInputEvent&, TEObject*) override { ChangeState("Start"); }
};

class TExitSS : public TSystemState {
 public:
  enum Phase : int32_t { kStoppingVideos = 1, kUnloadingPacks = 2, kWaiting = 3, kDone = 5 };
  TExitSS() : TSystemState("Exit") {}
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  int32_t GetPhase() const { return phase_; }

 private:
  // The online sign-out: mode 0 signs out (done at once without an online
  // back end), mode 1 waits for the network session to end (message 2).
  struct SignOut {
    TRenderDisplay* display = nullptr;
    uint8_t mode = 0;
    uint8_t done = 0;
  };
  void BeginSignOut();
  int32_t phase_ = 0;
  SignOut signOut_;
};

class TChooseMapSS : public TDeveloperSS {
 public:
  TChooseMapSS() : TDeveloperSS("ChooseMap", MakeWindow<TChooseMapWindow>()) { GetWindow().SetOwner(this); }
  // Called by the map window.
  void StartGameOnMap(const char* mapName);
  void StartMap(const char* mapPath) override { StartGameOnMap(mapPath); }
  TChooseMapWindow& GetWindow() { return static_cast<TChooseMapWindow&>(*window_); }
};

class TDirtyDiscSS : public TSystemState {
 public:
  TDirtyDiscSS() : TSystemState("DirtyDisc") {}
  ~TDirtyDiscSS() override;
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void Shutdown() override;
  TDirtyDiscThread* GetThread() const { return thread_; }

 private:
  TDirtyDiscThread* thread_ = nullptr;  // counted
  int32_t word_ = 0;
  float value_ = 0.0f;
};

class TCreditsSS : public TSystemState {
 public:
  TCreditsSS() : TSystemState("Credits") {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  TCreditsWindow& GetWindow() { return *window_; }

 private:
  TWindowPtr<TCreditsWindow> window_;
};

// The resolution check's text with the remaining seconds in place of its
// first "%d" (or "%i"), or after it; the text is never used as a format.
std::string FormatCountdownText(const char* text, int32_t seconds);
// Creates the twelve states into the machine (in order) and starts it; E_FAIL
// when a state cannot be added.
HRESULT AddScreenStates(TKZStateMachine* machine);
// Starts a map from a state that chose it: loads it at once when "Game" is
// current, else leaves it as the game state's pending map; stops the song.
void StartGameWithMapName(TSystemState* from, const char* mapName);
