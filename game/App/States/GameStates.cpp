/*
 * Runs the game from its title through loading and play and back out to the outer screens. TGameSS
 * is one screen of an outer state machine and owns an inner machine with the title, load, play and
 * multiplayer menu states. On each update it runs the inner machine, replays messages held back
 * during loading, updates the current inner state and then acts on its own phase_. A map change
 * fills the shared load request first, then asks a running play state to leave or switches to
 * Load. The inner states keep phases of their own and call back into TGameSS for starting,
 * continuing and leaving.
 */
#include "game/App/States/GameStates.h"
#include "game/App/States/MultiplayerStates.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Storage/EFileName.h"
#include "base/Storage/EObjectCopy.h"
#include "base/System/EDebug.h"
#include "base/Text/ETextFile.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/Engine/GameServices.h"
#include "game/App/States/LoadState.h"
#include "game/App/States/PlayState.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/Display/Splash.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/Multiplayer/Expansions.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "game/World/WorldMinimap.h"
#include "input/InputManager.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Core/KZResourcePackLoader.h"
#include "kz/Network/KZGameSettings.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceScript.h"
#include "kz/World/KZWorld.h"
#include "sound/SoundModule.h"

namespace {
// Two separate number spaces follow: the codes up to kLeaveGame are core messages read by
// OnCoreMessage, while kMapAnnounced and kQuitRequest are message numbers compared in
// HandleMessage.
constexpr int32_t kScriptCredits = 37;
constexpr int32_t kGoToLocation = 65540;
constexpr int32_t kToggleGameInfo = 65542;
constexpr int32_t kCloseGameInfo = 65543;
constexpr int32_t kLeaveGame = 65544;
constexpr int32_t kMapAnnounced = 14;
constexpr int32_t kQuitRequest = 19;
constexpr int32_t kKeyEscape = 27;
constexpr float kFadeSeconds = 0.5f;
constexpr float kPlaylistSeconds = 10.0f;
// In microseconds, like the elapsed time it is counted down by: half a second between two tries at
// reading the preview script.
constexpr int64_t kPreviewPause = 500000;

// The fade time of the game settings.
constexpr float kSettingsFadeSeconds = 1.0f;

// Precondition: a machine that is not null is a TGameStateMachine, because the cast does not check
// it.
TGameSS* GameScreenOf(TKZStateMachine* machine) {
  return machine ? static_cast<TGameStateMachine*>(machine)->GetGameScreen() : nullptr;
}

}  // namespace

// The window works on a separate TGame filled by CopyGame, so the game in play can be replaced
// while the window is open. The local reference owns the clone until the window takes its own;
// without a game the window gets an empty reference.
void OpenSaveWindow(TAutoSaveSaveGameWindow& window, const TGame* game, TClient* client) {
  TERef copy;
  if (game) {
    auto* clone = new TGame;
    copy.Adopt(clone);
    clone->CopyGame(*game);
  }
  window.game = copy;
  window.Open(client);
}

// Puts the fade at its end state without running it: inactive, at level 1. A later Start with
// target 0 then begins from full cover.
void SetFullyFaded(TScreenFade& fade) {
  fade.active = false;
  fade.remaining = 0.0f;
  fade.level = 1.0f;
  fade.colour = 0;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid
// between calls.
TGameFlowGlobals& TGameFlowGlobals::Get() {
  static TGameFlowGlobals globals;
  return globals;
}

// ---------------------------------------------------------------------------
// Game-state base.

TGameState::~TGameState() = default;

TGameSS* TGameState::GetGameScreen() const { return GameScreenOf(owner_); }

// Caches display, client and core from the owning game screen. The core comes from the first
// client when there is one, otherwise from the screen itself. The save window is created once and
// only attached again on later calls; without a machine the cached pointers become null.
void TGameState::SetOwner(TKZStateMachine* machine) {
  TKZBaseState::SetOwner(machine);
  listening_ = 0;
  TGameSS* game = GameScreenOf(machine);
  display_ = game ? game->GetDisplay() : nullptr;
  client_ = game ? game->GetFirstClient() : nullptr;
  core_ = client_ ? client_->GetCore() : (game ? game->GetCore() : nullptr);
  if (!autoSave_) CreateWindowInto(autoSave_);
  autoSave_->SetBackPointer(this);
  autoSave_->AttachTo(display_ ? display_->GetWindowManager() : nullptr);
}

// The client is fetched again because it can differ from the one seen in SetOwner: TGameSS sets
// and clears its first client as the game starts and stops. The listening_ flag keeps the handler
// from being registered twice, and a failed registration leaves it 0, so the next Enter tries
// again.
void TGameState::Enter(uint32_t) {
  DebugPrintf("Game state %s", kDebugProgress, name_);
  if (TGameSS* game = GetGameScreen()) client_ = game->GetFirstClient();
  if (!core_ && client_) core_ = client_->GetCore();
  if (!listening_ && core_ && core_->AddMessageHandler(&TGameState::CoreMessageThunk, this) >= 0) listening_ = 1;
}

// Undoes the registration made in Enter. With listening_ already 0 the removal is skipped, so a
// repeated Exit does no harm to the handler list.
void TGameState::Exit(uint32_t) {
  if (listening_) {
    listening_ = 0;
    if (core_) core_->RemoveMessageHandler(&TGameState::CoreMessageThunk, this);
  }
  if (autoSave_) autoSave_->RequestClose();
}

// The base state has nothing of its own to wind down, so a leave request goes straight on to
// FinishGame.
void TGameState::RequestLeave() {
  if (TGameSS* game = GetGameScreen()) game->FinishGame();
}

// The handler list stores a plain void pointer. It must be the TGameState pointer that Enter
// registered, since it is cast straight back.
void TGameState::CoreMessageThunk(TKZCoreMessage* message, void* state) {
  static_cast<TGameState*>(state)->OnCoreMessage(message);
}

void TMenuGS::Enter(uint32_t previousId) {
  TGameState::Enter(previousId);
  ++enterCount_;
}

// ---------------------------------------------------------------------------
// Title.

void TTitleGS::SetOwner(TKZStateMachine* machine) {
  TGameState::SetOwner(machine);
  selectedSlot_ = -1;
  TWindowManager* manager = display_ ? display_->GetWindowManager() : nullptr;
  // Windows are created on the first call only; a later SetOwner reuses them and renews their
  // links to this state and to the window manager.
  if (!window_) CreateWindowInto(window_);
  window_->SetBackPointer(this);
  window_->SetOwnerState(this);
  window_->AttachTo(manager);
  phase_ = 0;
  difficulty_ = 0;
  optionsStep_ = 0;
  if (!credits_) CreateWindowInto(credits_);
  if (!load_) CreateWindowInto(load_);
  if (!newGame_) CreateWindowInto(newGame_);
  credits_->AttachTo(manager);
  load_->AttachTo(manager);
  newGame_->AttachTo(manager);
  optionsDisplay_.Bind(display_, client_);
  options_.Init(&optionsDisplay_, manager);
}

void TTitleGS::Enter(uint32_t previousId) {
  difficulty_ = 0;
  TGameState::Enter(previousId);
  if (display_) {
    TScreenFade& fade = display_->GetDisplayFade();
    // Forces full cover before the fade starts, so the title fades in from level 1 whatever level
    // the last screen left behind.
    fade.level = 1.0f;
    fade.Start(kSettingsFadeSeconds, 0, 0.0f);
  }
  TMatchRecord::Get().Reset();
  TMatchRecord::Get().lastResult = -1;
  const TKZSaveGameIndex* summary = nullptr;
  // Stays -1 unless a save is loaded, the client has a current slot and the save index holds an
  // entry for that slot.
  lastPlayed_ = -1.0f;
  TGameSS* game = GetGameScreen();
  if (game && game->IsSaveLoaded() && client_ && client_->CurrentSaveSlot() >= 0 && core_) {
    if (TKZSaveGameIndexList* index = core_->GetSaveIndex()) {
      summary = FindIndexEntry(index, client_->CurrentSaveSlot());
      if (summary) lastPlayed_ = summary->gameFloat;
    }
  }
  ShowMainMenu(summary);
}

// Also the way back to the menu from phase 1 and from a refused exit box, so it sets up the whole
// menu again: the continue entry, the cursor, the hidden HUD and chat, and the fade-in.
void TTitleGS::ShowMainMenu(const TKZSaveGameIndex* summary) {
  (void)summary;
  TGameSS* game = GetGameScreen();
  window_->EnableContinueAndLoad();
  window_->SetContinueShown(game && game->IsSaveLoaded());
  window_->Show();
  window_->SetRootActive(true);
  if (display_) display_->ShowMenuCursor();
  if (core_) {
    for (int32_t i = 0; i < 4; ++i) core_->SetPresenceContext("MAIN_STRING", 8);
    core_->SetPresenceContext("MAIN_STRING", 7);
  }
  if (client_) {
    client_->hudShown = false;
    client_->chatShown = false;
  }
  if (display_) {
    TScreenFade& fade = display_->GetDisplayFade();
    fade.Start(kSettingsFadeSeconds, 0, 0.0f);
  }
  // Phase 2 is the open main menu. LoadGame, OpenMultiplayer, OpenOptions, OpenExtras, Exit,
  // ConfirmExitWindows and StartSplitScreen return at once in other phases, so a second command
  // during a fade is ignored.
  phase_ = 2;
}

// Without a display there is nothing to wait for; answering true keeps the phases that wait on a
// fade from hanging.
bool TTitleGS::FadeDone() const { return !display_ || !display_->GetDisplayFade().active; }

void TTitleGS::StartFadeOut() {
  if (display_) display_->GetDisplayFade().Start(kFadeSeconds, 0, 1.0f);
}

// Polls what the current phase waits for. Phase 1 waits for the client, 2 is the open menu, 4 to 9
// wait for a fade-out and then start something, 10 and 11 wait for the load and new-game windows,
// 12 and 13 for a message box answer, and 17 for the credits. Phase 0 does nothing.
void TTitleGS::OnUpdate(int64_t) {
  TGameSS* game = GetGameScreen();
  if (options_.IsOpen()) options_.PollSaveSlots();
  switch (phase_) {
    case 1:
      if (client_ && client_->IsReady()) ShowMainMenu(nullptr);
      break;
    case 4:
      if (FadeDone() && game) {
        // The phase is cleared before the call, here and in the other fade phases, so the action
        // starts once even if the title is updated again before the state changes.
        phase_ = 0;
        game->LeaveGame(false, false);
      }
      break;
    case 5:
      if (FadeDone() && game) {
        // Phase 5 ends the new-game path: the difficulty was stored by NewGame before the fade
        // began.
        phase_ = 0;
        game->StartCampaign(difficulty_);
      }
      break;
    case 6:
      if (FadeDone() && game) {
        phase_ = 0;
        // The load window's choice arrives through the client's current save slot, not through a
        // value kept here; -1 stands for no client.
        game->StartFromSave(client_ ? client_->CurrentSaveSlot() : -1);
      }
      break;
    case 7:
      if (FadeDone() && game) {
        phase_ = 0;
        game->RestartFromSave();
      }
      break;
    case 8:
      if (FadeDone() && game) {
        phase_ = 0;
        game->GoToMultiplayer(nullptr);
      }
      break;
    case 9:
      if (FadeDone() && game) {
        phase_ = 0;
        game->StopPlay();
        ChangeState("SplitscreenChooseMap");
      }
      break;
    case 10:
      if (load_->IsFinished()) {
        // The answer is read before the window is closed, so the result does not depend on what
        // closing resets. An answer of 0 means go on and load; other answers return to the menu.
        const int32_t answer = load_->answer;
        load_->CloseSaveWindow();
        if (answer != 0) {
          phase_ = 2;
          window_->Show();
        } else {
          if (display_) display_->StopSong();
          phase_ = 6;
          StartFadeOut();
        }
      }
      break;
    case 11:
      if (newGame_->IsFinished()) {
        const int32_t answer = newGame_->answer;
        newGame_->CloseSaveWindow();
        // Answers 0 and 3 both go ahead. NewGame accepts the call because phase_ is still 11, and
        // with ask false it moves on to the fade instead of opening the window again.
        if (answer == 0 || answer == 3) {
          NewGame(difficulty_, false);
        } else {
          phase_ = 2;
          window_->Show();
        }
      }
      break;
    case 12:
      // Answer 1 switches the outer machine to its Exit screen, answer 2 returns to the menu. With
      // another answer the phase stays 12 and the box is looked at again on the next update.
      if (client_ && !client_->messageBox.IsWaiting()) {
        const int32_t answer = client_->messageBox.GetAnswer();
        if (answer == 1) {
          client_->messagePanelShown = false;
          if (game && game->GetOwner()) game->GetOwner()->ChangeState("Exit");
        } else if (answer == 2) {
          client_->messageBox.Hide();
          ShowMainMenu(nullptr);
        }
      }
      break;
    case 17:
      // The extras' credits end with their roll.
      if (credits_->IsRollDone()) ReturnFromCredits();
      break;
    case 13:
      if (client_ && !client_->messageBox.IsWaiting()) {
        const int32_t answer = client_->messageBox.GetAnswer();
        if (answer == 1) {
          client_->ClearCurrentSaveSlot();
          NewGame(difficulty_, false);
        } else if (answer == 2) {
          window_->Show();
          phase_ = 2;
        }
      }
      break;
    default:
      break;
  }
}

void TTitleGS::Continue() {
  if (phase_ != 2 && phase_ != 18 && phase_ != 19) return;
  // Continuing needs save state 2 and a slot of 0 or more. StartContinue then fades out in phase
  // 7, which ends in RestartFromSave.
  if (client_ && client_->SaveState() == 2 && client_->CurrentSaveSlot() >= 0) {
    StartContinue();
    return;
  }
  // Without a save to continue the command acts as the load command (which
  // the menu accepts only at the main menu).
  if (phase_ != 2) phase_ = 2;
  LoadGame();
}

void TTitleGS::StartContinue() {
  phase_ = 7;
  StartFadeOut();
}

void TTitleGS::LoadGame() {
  if (phase_ != 2) return;
  window_->Hide();
  phase_ = 10;
  // The slot is preselected in the load window; -1 when there is no client.
  selectedSlot_ = client_ ? client_->CurrentSaveSlot() : -1;
  const uint8_t modes[5] = {0, 0, 0, 1, 0};
  std::memcpy(load_->modes, modes, sizeof(modes));
  load_->currentSave = selectedSlot_;
  load_->Open(client_);
}

// Works in two passes. With ask true it stores the difficulty and opens the window in phase 11;
// the accepted answer calls it again with ask false, which fades out in phase 5 and ends in
// StartCampaign. Calls from phases other than the listed ones are dropped.
void TTitleGS::NewGame(int32_t difficulty, bool ask) {
  if (phase_ != 2 && phase_ != 11 && phase_ != 13 && phase_ != 18 && phase_ != 19) return;
  difficulty_ = difficulty;
  if (ask) {
    phase_ = 11;
    window_->Hide();
    newGame_->Open(client_);
  } else {
    phase_ = 5;
    StartFadeOut();
  }
}

void TTitleGS::OpenMultiplayer() {
  if (phase_ != 2) return;
  window_->SetRootActive(false);
  phase_ = 8;
  StartFadeOut();
}

// phase_ stays 2 while the options are open; optionsStep_ marks them instead. The display is bound
// again because the client may have changed since SetOwner.
void TTitleGS::OpenOptions() {
  if (phase_ != 2) return;
  window_->Hide();
  optionsStep_ = 6;
  optionsDisplay_.Bind(display_, client_);
  options_.Open(false, &OnOptionsDone, this);
}

// Plain callback for the options menu, with the title passed as the void pointer. The main menu
// comes back only if the title is still in phase 2, so options closed while the title is being
// left do not show it.
void TTitleGS::OnOptionsDone(void* title) {
  auto* self = static_cast<TTitleGS*>(title);
  self->optionsStep_ = 0;
  if (self->phase_ == 2) self->window_->Show();
}

// Phase 17 ends in three ways: the roll finishes, Escape is released, or a pad button is pressed.
// ReturnFromCredits handles them alike and brings the title song back.
void TTitleGS::OpenExtras() {
  if (phase_ != 2) return;
  phase_ = 17;
  window_->Hide();
  credits_->Show();
  if (display_) display_->PlayStreamedSong("Credits.mp3");
}

// The menu command, not the state exit that takes a state id. It leads through phase 4 to
// LeaveGame with both flags false, so FinishLeave goes to ChooseProfile and not to the desktop.
void TTitleGS::Exit() {
  if (phase_ != 2) return;
  phase_ = 4;
  StartFadeOut();
}

// Opens the question box that phase 12 polls; this is the path that can end the program, unlike
// Exit().
void TTitleGS::ConfirmExitWindows() {
  if (phase_ != 2) return;
  if (display_) display_->HideMenuCursor();
  window_->Hide();
  if (client_) client_->ShowMessageBox("SYSTEM_RPK@MAINMENU@CONFIRM_EXIT_WINDOWS", 2);
  phase_ = 12;
}

void TTitleGS::StartSplitScreen() {
  if (phase_ != 2) return;
  window_->SetRootActive(false);
  phase_ = 9;
  if (display_) display_->StopSong();
  StartFadeOut();
}

bool TTitleGS::IsMouseExclusive() {
  TInputManager* input = display_ ? display_->GetInputManager() : nullptr;
  return input && input->IsMouseExclusive();
}

bool TTitleGS::HasExpansionContent() { return IsMapPack1Present(); }

void TTitleGS::ReturnFromCredits() {
  phase_ = 2;
  window_->Show();
  credits_->Hide();
  if (display_) display_->RequestSong("Vorthane_Title.mp3");
}

// Kind 2 carries the game mode. CaptureGameProgress later copies it into the game record when it
// is not zero.
void TTitleGS::OnStatusEvent(int32_t kind, int32_t value) {
  if (kind == 2 && client_) client_->gameMode = value;
}

// Escape steps back in the options on the press but leaves the credits on the release. The press
// returns early, so it is handled by the options alone.
void TTitleGS::OnKeyEvent(const TInputEvent& event, TEObject*) {
  if (event.kind == kInputPressed && event.code == kKeyEscape && options_.IsOpen()) {
    options_.Back();
    return;
  }
  if (event.kind == kInputReleased && event.code == kKeyEscape && phase_ == 17) ReturnFromCredits();
}

void TTitleGS::OnPadEvent(const TInputEvent& event, TEObject*) {
  if (event.kind != kInputPressed) return;
  // While the credits roll, a pad press of whatever code ends them and is used up here, before the
  // options are considered.
  if (phase_ == 17) {
    ReturnFromCredits();
    return;
  }
  // The pad's back goes to an open options menu.
  if (event.code == 257 && options_.IsOpen()) options_.Back();
}

void TTitleGS::OnPadButtonEvent(const TInputEvent& event, TEObject*) {
  if (event.kind == kInputPressed || event.kind == kInputReleased) PlayPreviewScript(event.kind == kInputPressed, event.code);
}

void TTitleGS::PlayPreviewScript(bool pressed, int32_t code) {
  // Latches: 252-259 the direction pad and A, B, X, Y; 268, 269 the shoulders.
  int32_t latch = -1;
  // Turns a button code into an index of latches_: 256 gives 256 - 252 = 4, the A entry in kOrder,
  // and the right-hand shoulder code 269 gives 269 - 268 + 8 = 9. Other codes keep -1 and are
  // ignored.
  if (code >= 252 && code <= 259) latch = code - 252;
  else if (code == 268 || code == 269) latch = code - 268 + 8;
  if (latch < 0) return;
  latches_[latch] = pressed ? 1 : 0;
  // Both shoulders must be held. The latches are updated before this test, so the buttons may go
  // down in either order.
  if (!latches_[8] || !latches_[9]) return;
  static const struct {
    int32_t latch;
    const char* file;
  } kOrder[] = {{4, "A_Pressed.txt"},     {5, "B_Pressed.txt"},      {6, "X_Pressed.txt"},   {7, "Y_Pressed.txt"},
                {0, "DLeft_Pressed.txt"}, {1, "DRight_Pressed.txt"}, {2, "DUp_Pressed.txt"}, {3, "DDown_Pressed.txt"}};
  const char* file = nullptr;
  // With several buttons held the first entry in kOrder wins: the four letter buttons come before
  // the directions, so A together with left picks A_Pressed.txt.
  for (const auto& entry : kOrder) {
    if (latches_[entry.latch]) {
      file = entry.file;
      break;
    }
  }
  if (!file || !display_) return;
  const TEString path = TEString(display_->GetBasePath()).AppendCString("PREVIEWSCRIPTS\\").AppendCString(file);
  // A missing script ends here, before the game record is touched.
  if (!FileExists(path.CStr())) return;
  TGameSS* game = GetGameScreen();
  TGame* record = game ? game->GetGame() : nullptr;
  // Resets the record to start at map type 1. RestartFromSave tests that value and then enters
  // Play in the world already open behind the title instead of loading another map.
  if (record) {
    TLocationData location;
    location.kind = 1;
    location.domain = record->nextLocation.domain;
    location.map = record->nextLocation.map;
    location.name = record->nextLocation.name;
    location.index = record->nextLocation.index;
    record->SetNextLocation(location);
    record->tower.startMapType = 1;
  }
  // The path is stored only; UpdatePlay reads and runs the file once the Play state is current.
  if (game) game->SetPreviewScript(path.CStr());
  Continue();
}

// Runs on every way out of the title, so it closes each window whatever the phase was. Setting
// phase_ to 0 also drops a fade step that has not fired yet.
void TTitleGS::Exit(uint32_t nextId) {
  TGameState::Exit(nextId);
  if (display_) display_->HideMenuCursor();
  window_->Hide();
  phase_ = 0;
  newGame_->RequestClose();
  load_->RequestClose();
  options_.Close();
  optionsStep_ = 0;
  window_->Hide();
  window_->HideDifficulty();
  credits_->Hide();
}

void TReturnToTitleState::Enter(uint32_t previousId) {
  TGameState::Enter(previousId);
  if (display_) {
    TScreenFade& fade = display_->GetDisplayFade();
    // Fades to full cover in the colour the fade already has, so a screen that is partly covered
    // does not change colour on the way.
    fade.Start(kFadeSeconds, fade.colour, 1.0f);
  }
  if (TGameSS* game = GetGameScreen()) game->ReturnToFrontEnd();
}

// World and windows go before the new load is requested. StartNewGame(true) then loads the title
// map and asks for a save choice first.
void TGameSS::ReturnToFrontEnd() {
  StopPlay();
  if (TWindowManager* windows = display_ ? display_->GetWindowManager() : nullptr) {
    windows->HideBackgrounds();
    windows->CloseAllWindows();
  }
  if (display_) display_->StopSong();
  StartNewGame(true);
}

// ---------------------------------------------------------------------------
// The game screen state.

TGameSS::TGameSS() : TSystemState("Game"), machine_(std::make_unique<TGameStateMachine>(this)) {}

// The game states go first: their exits still use the shared menu windows.
TGameSS::~TGameSS() {
  // The global pointer is cleared only if it names this screen's game, so another current campaign
  // game is left alone. It has to happen while game_ still holds the object.
  if (GetCurrentCampaignGame() == GetGame()) SetCurrentCampaignGame(nullptr);
  machine_.reset();
}

TGame* TGameSS::GetGame() const { return game_.As<TGame>(); }

// The reference in game_ owns the new object, and the global campaign pointer follows it. Pointers
// taken from GetGame() before this call no longer name the current game. The kind lands in
// values[0], where PublishProgress looks for 6.
TGame* TGameSS::NewGame(int32_t kind, int32_t value) {
  auto* game = new TGame;
  game_.Adopt(game);
  SetCurrentCampaignGame(game);
  game->value = value;
  game->values[0] = kind;
  return game;
}

// Either settings pointer may be null when no resource manager or system pack is there;
// InitNewGame is called all the same.
void TGameSS::InitNewGameFromPack(TGame* game, int32_t difficulty) {
  TResourceManager* manager = TResourceManager::From(core_ ? core_->GetResourceManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  game->InitNewGame(pack ? &pack->GetGameplaySettings() : nullptr,
                    pack ? &pack->GetInterfaceSettings().loadingWindow : nullptr, difficulty);
}

TGameState* TGameSS::GetCurrentGameState() const { return static_cast<TGameState*>(machine_->GetCurrentState()); }

// Precondition: BuildGameStates has run, since loadState_ is used without a test.
TLoadRequest& TGameSS::GetLoadRequest() { return loadState_->GetRequest(); }

void TGameSS::SetOwner(TKZStateMachine* machine) {
  TSystemState::SetOwner(machine);
  phase_ = kIdle;
  progressCaptured_ = 1;
  saveOnLeave_ = 0;
  quitToDesktop_ = 0;
  TWindowManager* manager = display_ ? display_->GetWindowManager() : nullptr;
  if (!loadWindow_) CreateWindowInto(loadWindow_);
  if (!autoSaveWindow_) CreateWindowInto(autoSaveWindow_);
  loadWindow_->AttachTo(manager);
  autoSaveWindow_->AttachTo(manager);
}

// Client and core are set before the states are built, because TGameState::SetOwner reads both
// from this screen. A client of another class leaves firstClient_ null.
void TGameSS::OnGameStarted(TEObject*) {
  firstClient_ = nullptr;
  if (display_ && display_->GetClientCount() > 0) {
    TKZClient* client = display_->GetClient(0);
    if (client && client->IsKindOf(TClient::kClassId)) firstClient_ = static_cast<TClient*>(client);
  }
  if (!core_ && display_) core_ = reinterpret_cast<TKZCore*>(display_->GetCore());
  BuildGameStates();
}

void TGameSS::OnGameStopped() { firstClient_ = nullptr; }

namespace {

// The state registered under a multiplayer menu name.
TKZBaseState* MakeMenuState(const char* name) {
  // Copied into a string so that the comparisons below test the text and not the pointer.
  const std::string key = name;
  if (key == "ShowMessageAndGoBackState") return new TShowMessageAndGoBackState;
  if (key == "MultiplayerMenu") return new TMultiplayerMenuState;
  if (key == "RankedMenu") return new TRankedMenuState;
  if (key == "MatchMenu") return new TMatchMenuState;
  if (key == "ReturnToTitle") return new TReturnToTitleState;
  if (key == "Login") return new TLoginState;
  if (key == "CreateMatchChooseMap") return new TCreateMatchChooseMapState;
  if (key == "SplitscreenChooseMap") return new TSplitscreenChooseMapState;
  if (key == "CreateSplitscreenMatch") return new TCreateSplitscreenMatchState;
  if (key == "CreateMatch") return new TCreateMatchState;
  if (key == "CreateMatchBusy") return new TCreateMatchBusyState;
  if (key == "CustomMatch") return new TCustomMatchState;
  if (key == "CustomMatchBusy") return new TCustomMatchBusyState;
  if (key == "QuickMatchBusy") return new TQuickMatchBusyState;
  if (key == "MatchLobby") return new TMatchLobbyState;
  if (key == "StartGameBusy") return new TStartGameBusyState;
  if (key == "InviteFriend") return new TInviteFriendState;
  if (key == "Invites") return new TInvitesState;
  if (key == "JoinFromInvite") return new TJoinFromInviteState;
  // A name without a class of its own still gives a state that can be entered, so a new entry in
  // kMenuStates works before its class exists.
  return new TMenuGS(name);
}

}  // namespace

void TGameSS::BuildGameStates() {
  // The states are built once; a later game start finds the machine running and returns, which
  // keeps loadState_ and playState_ valid.
  if (machine_->IsStarted()) return;
  // The multiplayer menus in their registration order; the names without a
  // state of their own yet are placeholders.
  static const char* const kMenuStates[] = {
      "ShowMessageAndGoBackState", "MultiplayerMenu", "RankedMenu", "MatchMenu", "CreateMatch",
      "CreateMatchBusy", "MatchLobby", "QuickMatchBusy", "CustomMatch", "CustomMatchBusy", "StartGameBusy",
      "CreateSplitscreenMatch", "InviteFriend", "Invites", "ReturnToTitle", "Login", "JoinFromInvite",
      "CreateMatchChooseMap", "SplitscreenChooseMap"};
  auto add = [this](TKZBaseState* state) {
    // The machine keeps a state it accepts; a refused one still belongs to this function and is
    // deleted here.
    if (machine_->AddState(state) < 0) delete state;
  };
  add(new TTitleGS);
  loadState_ = new TLoadGS;
  add(loadState_);
  playState_ = new TPlayGS;
  add(playState_);
  for (const char* name : kMenuStates) add(MakeMenuState(name));
  machine_->CreateMessageRing(kGameRingEntries, kGameRingBytes, kGameRingLimit);
  machine_->Start();
  machine_->SetChangePolicy(kStateChangeFirstWins);
  machine_->Update();
}

void TGameSS::Enter(uint32_t previousId) {
  TSystemState::Enter(previousId);
  saveOnLeave_ = 0;
  quitToDesktop_ = 0;
  saveLoaded_ = 0;
  // The old inner state exits before the machine is cleared, so it can take its core message
  // handler off and close its windows.
  if (TKZBaseState* current = machine_->GetCurrentState()) current->Exit(kKZNoStateId);
  machine_->ClearStates();
  if (TKZSPContentPackManager* packs = GetContentPackManager()) packs->ActivateAll();
  // Nothing is loaded yet: OnUpdate calls CheckContentPacks until the activated packs are ready,
  // and that starts the first map.
  phase_ = kCheckingPacks;
  ResetClients(false);
}

// With onlyWithoutPlayer set, clients that already have a local player keep their state; split
// screen uses this to reset just the others. The client's index on the display is passed to
// ResetForGame.
void TGameSS::ResetClients(bool onlyWithoutPlayer) {
  for (int32_t i = 0; display_ && i < display_->GetClientCount(); ++i) {
    TKZClient* client = display_->GetClient(i);
    if (!client || !client->IsKindOf(TClient::kClassId)) continue;
    if (onlyWithoutPlayer && client->GetLocalPlayerHandle() != nullptr) continue;
    static_cast<TClient*>(client)->ResetForGame(i);
  }
}

// phase_ is read last, so a phase set by the inner state in this update is acted on in the same
// update. Phases without a case, such as kWaitingForMatch or kMultiplayerMenus, wait for a
// message, a key or a menu instead.
void TGameSS::OnUpdate(int64_t elapsed) {
  machine_->Update();
  ReplayLoadMessages();
  if (TKZBaseState* current = machine_->GetCurrentState()) current->Update(ElapsedLow(elapsed), ElapsedHigh(elapsed));
  switch (phase_) {
    case kWaitingToStart:
      if (!IsPackLoaderBusy()) StartFromPendingMap();
      break;
    case kLoadWindow:
    case kLoadWindowFromTitle:
      CheckLoadWindow();
      break;
    case kGoingToLocation:
      EnsureLoadState();
      break;
    case kPlaying:
      UpdatePlay(elapsed);
      break;
    case kMatchPending:
      StartPendingMatch();
      break;
    case kAutoSave:
      CheckAutoSaveWindow();
      break;
    case kConfirmLeave:
      CheckLeaveAnswer();
      break;
    case kCheckingPacks:
      CheckContentPacks();
      break;
    case kUnmounting:
      FinishLeave();
      break;
    case kWaitingForLoader:
      WaitForLoader();
      break;
    default:
      break;
  }
}

// Messages held back during loading are delivered once Load is no longer current and no change is
// pending, so they reach the state that follows it. An empty message is passed as a null pointer
// with length 0.
void TGameSS::ReplayLoadMessages() {
  if (!loadState_ || !loadState_->HasQueuedMessages() || machine_->HasPendingChange()) return;
  if (machine_->GetCurrentState() == loadState_) return;
  for (const TLoadGS::QueuedMessage& message : loadState_->TakeQueuedMessages())
    machine_->HandleMessage(message.type, message.data.empty() ? nullptr : message.data.data(),
                            static_cast<int32_t>(message.data.size()));
}

void TGameSS::Exit(uint32_t nextId) {
  if (display_) {
    for (int32_t i = 0; i < display_->GetClientCount(); ++i)
      if (TKZClient* client = display_->GetClient(i)) client->Deactivate();
    if (display_->GetClientCount() > 1) display_->EndSplitScreen();
  }
  StopPlay();
  // Has to come before ReleaseRef: afterwards GetGame() no longer returns the object and the
  // comparison would miss it.
  if (GetCurrentCampaignGame() == GetGame()) SetCurrentCampaignGame(nullptr);
  game_.ReleaseRef();
  if (TKZBaseState* current = machine_->GetCurrentState()) current->Exit(kKZNoStateId);
  machine_->ClearStates();
  loadWindow_->RequestClose();
  autoSaveWindow_->RequestClose();
  phase_ = kIdle;
  TSystemState::Exit(nextId);
}

void TGameSS::OnCoreMessage(TKZCoreMessage* message) {
  if (!message) return;
  switch (message->code) {
    case kCoreStatusInstallFileUnreadable:
      ChangeState("DirtyDisc");
      break;
    case kScriptCredits:
      if (playState_ && IsCurrentGameState("Play")) playState_->ShowCredits();
      break;
    case kGoToLocation:
      // The class is checked before the cast, so a message with an empty or foreign payload is
      // ignored.
      if (TEObject* payload = message->payload.Get(); payload && payload->IsKindOf(TGameTransitionInfo::kClassId))
        GoToLocationFromMessage(*static_cast<TGameTransitionInfo*>(payload));
      break;
    case kToggleGameInfo:
      if (playState_ && IsCurrentGameState("Play")) playState_->ToggleGameInfo();
      break;
    case kCloseGameInfo:
      if (playState_ && IsCurrentGameState("Play")) playState_->CloseGameInfo();
      break;
    case kLeaveGame:
      LeaveGame(false, false);
      break;
    default:
      break;
  }
}

bool TGameSS::HandleMessage(int32_t message, const void* data, int32_t length) {
  if (message == kMapAnnounced && SetSessionPlayerNamesFromLoadingRecord(data, length)) {
    // The online match's players by their network id, which is their
    // player index in the world: the score rows and the avatars' names.
    const TEStringList& names = SessionPlayerNames();
    std::string listed;
    for (int32_t i = 0; i < names.GetCount(); ++i)
      listed.append(i ? ", " : "").append(names.GetItem(i)->CStr() ? names.GetItem(i)->CStr() : "");
    DebugPrintf("Match players %s", kDebugProgress, listed.c_str());
  }
  // A map announcement goes to the base state whatever the phase, and the inner machine does not
  // see it.
  if (message == kMapAnnounced) return TSystemState::HandleMessage(message, data, length);
  // While waiting for a quick match, message 9 or 50 starts the map. In other phases the same
  // numbers go on to the inner machine.
  if (phase_ == kWaitingForMatch && (message == 9 || message == 50)) {
    StartSessionMatch();
    return true;
  }
  if (machine_->HandleMessage(message, data, length)) return true;
  // Reached only if the inner machine did not take the message. A state may refuse through
  // CanLeaveGame; the message still counts as handled.
  if (message == kQuitRequest) {
    TGameState* current = GetCurrentGameState();
    if (!current || current->CanLeaveGame()) LeaveGame(false, false);
    return true;
  }
  return false;
}

void TGameSS::StartSessionMatch() {
  // The session's game settings: {match type, map id, ranked, public,
  // private, score limit, minutes, ...}. Without them the match keeps the
  // map the game holds, mode 0 and no time limit.
  TKZGameSettingsRecord settings;
  const bool read = ReadSessionGameSettings(&settings);
  const int32_t type = read ? settings.values[0] : 0;
  const int32_t minutes = read ? settings.values[6] : 0;
  MapListEntry* entry = read ? FindMapEntry(GetMultiplayerMapList(), settings.values[1]) : nullptr;
  // With no list entry for the map id, the map chosen earlier by name is used.
  TEString mapName = entry ? entry->mapFile : multiplayerMap_;
  MatchRecord& globals = GetMatchRecord();
  globals.active = 1;
  globals.map = entry;
  globals.timeLimit = minutes;
  globals.scoreLimit = read ? settings.values[5] : 0;
  {
    // The guard covers the two writes only and is released before the map start below, which can
    // take long because it closes the old world.
    TMatchRecord::Guard guard;
    TMatchRecord::Get().mode = type;
    TMatchRecord::Get().active = true;
  }
  // Types 1 and 4 become load mode 2, types 2 and 3 become mode 1, the rest mode 0.
  const int32_t mode = (type == 1 || type == 4) ? 2 : (type == 2 || type == 3) ? 1 : 0;
  // The settings give minutes and the load request takes seconds: 10 becomes 600.
  StartMultiplayerMap(mapName.CStr(), mode, static_cast<float>(minutes) * 60.0f);
}

void TGameSS::OnKeyEvent(const TInputEvent& event, TKeyboard* keyboard) {
  // Keys for a screen waiting on a quick match: S hosts, C joins, N gives up waiting and starts
  // the pending map or a new game. The key still goes on to the current inner state below.
  if (phase_ == kWaitingForMatch && event.kind == kInputPressed) {
    if (event.code == 'S') PostNetworkThreadCommand(kNetworkCommandQuickHost, nullptr, 0);
    else if (event.code == 'C') PostNetworkThreadCommand(kNetworkCommandQuickJoin, nullptr, 0);
    else if (event.code == 'N') {
      if (IsPackLoaderBusy()) phase_ = kWaitingToStart;
      else StartFromPendingMap();
    }
  }
  if (TGameState* current = GetCurrentGameState()) current->OnKeyEvent(event, reinterpret_cast<TEObject*>(keyboard));
}

void TGameSS::OnPadEvent(const TInputEvent& event, TEObject* device) {
  if (TGameState* current = GetCurrentGameState()) current->OnPadEvent(event, device);
}
void TGameSS::OnPadButtonEvent(const TInputEvent& event, TEObject* device) {
  if (TGameState* current = GetCurrentGameState()) current->OnPadButtonEvent(event, device);
}
void TGameSS::OnSecondPadEvent(const TInputEvent& event, TEObject* device) {
  if (TGameState* current = GetCurrentGameState()) current->OnSecondPadEvent(event, device);
}
void TGameSS::OnPointerEvent(const TInputEvent& event, TEObject* device) {
  if (TGameState* current = GetCurrentGameState()) current->OnPointerEvent(event, device);
}
void TGameSS::OnInputAction(const TInputEvent& event) {
  if (TGameState* current = GetCurrentGameState()) current->OnInputAction(event);
}

bool TGameSS::CanTakeMessages() { return !machine_->HasPendingChange(); }

bool TGameSS::IsPackLoaderBusy() const {
  TKZResourcePackLoader* loader = display_ ? display_->GetResourcePackLoader() : nullptr;
  return loader && loader->GetStatus() == TKZResourcePackLoader::kStatusRunning;
}

void TGameSS::ShowMessageAndGoBack(const char* key, const char* stateName) {
  auto* state = dynamic_cast<TShowMessageAndGoBackState*>(machine_->FindState(KZStateNameHash("ShowMessageAndGoBackState")));
  if (!state) return;
  // The text and the state to return to must be set before the change, since the state is entered
  // with what it holds then.
  state->SetMessage(key, KZStateNameHash(stateName ? stateName : ""));
  machine_->ChangeState("ShowMessageAndGoBackState");
}

// May be called with nothing running: clients, core and world are each tested first, so callers
// use it freely before a load. Clients are deactivated before the world is closed, and the close
// waits no longer than the given timeout.
void TGameSS::StopPlay() {
  if (display_) {
    for (int32_t i = 0; i < display_->GetClientCount(); ++i) {
      TKZClient* client = display_->GetClient(i);
      if (client && client->IsActive()) client->Deactivate();
    }
  }
  QueueStopMusicCommand(0);
  if (!core_) return;
  core_->GetTickDoneEvent().Reset();
  if (core_->HasWorld()) core_->CloseWorldAndWait(kWorldCloseTimeoutMs);
}

void TGameSS::GoToTitle() {
  phase_ = kAtTitle;
  machine_->ChangeState("Title");
}

void TGameSS::RewriteForContentPack(TEString& path) {
  if (TKZSPContentPackManager* packs = GetContentPackManager()) packs->ResolvePath(path);
}

void TGameSS::StartNewGame(bool chooseSaveFirst) {
  phase_ = kLoadingNewGame;
  TLoadRequest& request = GetLoadRequest();
  // The request is shared by all loads, so it is reset whole; otherwise a flag such as splitScreen
  // from an earlier match would carry over.
  request = TLoadRequest();
  request.titleMap = 1;
  request.chooseSaveFirst = chooseSaveFirst ? 1 : 0;
  TCampaignSettings& campaign = TCampaignSettings::Get();
  // The list is filled from the maps folder before it is asked for the first map of type 1.
  if (display_) campaign.FillFromMapsFolder(display_->GetBasePath().CStr());
  campaign.FirstMapOfType(1, &request.mapPath);
  RewriteForContentPack(request.mapPath);
  machine_->ChangeState("Load");
}

void TGameSS::EnterPlay() {
  PublishProgress();
  phase_ = kPlaying;
  machine_->ChangeState("Play");
}

// Published for an offline game of kind 6 only; networked games and other kinds leave the presence
// values as they are.
void TGameSS::PublishProgress() {
  TGame* game = GetGame();
  if (!game || IsNetworked() || game->values[0] != 6 || !core_) return;
  core_->SetPresenceContext("MAIN_STRING", 6);
  core_->SetPresenceContext("ProgressionEvents", game->progressionEvents.GetCount());
  core_->SetPresenceContext("ProgressionEventsB", game->progressionEvents.GetCount());
}

// A location without a map changes nothing, not even the phase. Otherwise the request is filled
// first, and then either Play is asked to leave, with EnsureLoadState switching to Load once it
// has gone, or Load is entered at once.
void TGameSS::GoToLocation(const TLocationData& location) {
  TCampaignSettings& campaign = TCampaignSettings::Get();
  TEString path;
  if (!campaign.ResolveMapPath(location, &path)) {
    DebugPrintf("Location %d/%d has no map", kDebugWarning, location.domain, location.map);
    return;
  }
  phase_ = kGoingToLocation;
  // Despite its name, 1 asks OnPlayExited to capture the progress when Play is left in this phase;
  // StartFromSave sets 0 to skip that.
  progressCaptured_ = 1;
  TGame* game = GetGame();
  if (!game) game = NewGame(6, 0);
  game->SetNextLocation(location);
  TLoadRequest& request = GetLoadRequest();
  request = TLoadRequest();
  request.mapPath = path;
  // Set only for the campaign's starting location, and only while the game's own newGame field is
  // still 0.
  request.newGame = campaign.IsStartingLocation(location) && game->newGame == 0 ? 1 : 0;
  RewriteForContentPack(request.mapPath);
  if (IsCurrentGameState("Play"))
    playState_->RequestLeave();
  else
    machine_->ChangeState("Load");
}

void TGameSS::GoToLocationFromMessage(const TGameTransitionInfo& message) {
  if (!IsCurrentGameState("Play") && !IsCurrentGameState("Title")) return;
  transition_.SetLocation(message.location);
  transition_.flag = message.flag;
  // An index of -1 means no destination: Play is just asked to leave. If phase_ is still kPlaying
  // then, OnPlayExited goes back to the title map.
  if (message.location.index != -1)
    GoToLocation(message.location);
  else if (playState_)
    playState_->RequestLeave();
}

void TGameSS::LoadMapByName(const char* fileName) {
  // Counted for NextPlaylistMap, which uses it to step through a looping playlist.
  ++mapsLoaded_;
  phase_ = kGoingToLocation;
  progressCaptured_ = 1;
  TGame* game = NewGame(6, 0);
  InitNewGameFromPack(game, 0);
  game->newGame = 1;
  TLocationData location;
  // A file the campaign does not know still loads by its path; the location then only gets kind 1
  // and index -1.
  if (!TCampaignSettings::Get().LocateFileName(fileName, &location)) {
    location.kind = 1;
    location.index = -1;
  }
  game->SetNextLocation(location);
  TLoadRequest& request = GetLoadRequest();
  request = TLoadRequest();
  request.mapPath = fileName ? fileName : "";
  // A mounted content pack that holds the map from "MAPS\" on gives its path.
  TEString upper;
  upper.AssignUpper(request.mapPath.CStr());
  // The search runs on the upper-case copy and the tail is cut from it: "D:\Game\Maps\A.map" gives
  // "MAPS\A.MAP". The request keeps the original path unless a pack resolves the tail.
  const int32_t maps = upper.FindNoCase("MAPS\\");
  if (maps >= 0) {
    TEString tail(upper.CStr() + maps);
    if (TKZSPContentPackManager* packs = GetContentPackManager(); packs && packs->ResolvePath(tail))
      request.mapPath = tail;
  }
  if (IsCurrentGameState("Play")) {
    playState_->RequestLeave();
  } else {
    // From the title the open world is closed here; from Play that is left to OnPlayExited, after
    // the state has wound down.
    if (IsCurrentGameState("Title")) StopPlay();
    machine_->ChangeState("Load");
  }
}

// Common part of network and split-screen starts. It replaces the whole load request, so callers
// must set their multiplayer or splitScreen flag after it.
void TGameSS::PrepareMatchStart(const char* mapName, int32_t mode, float timeLimit) {
  phase_ = kGoingToLocation;
  multiplayerMap_ = mapName ? mapName : "";
  TGame* game = NewGame(6, 0);
  InitNewGameFromPack(game, 0);
  game->nextLocation.kind = 0;
  game->nextLocation.index = -1;
  TLoadRequest& request = GetLoadRequest();
  request = TLoadRequest();
  request.mapPath = TRenderDisplay::MapPathForName(display_ ? display_->GetBasePath() : TEString(), mapName);
  request.matchMode = mode;
  request.timeLimit = timeLimit;
  game->nextLocation.kind = 2;
}

void TGameSS::StartMultiplayerMap(const char* mapName, int32_t mode, float timeLimit) {
  PrepareMatchStart(mapName, mode, timeLimit);
  TLoadRequest& request = GetLoadRequest();
  request.multiplayer = 1;
  RewriteForContentPack(request.mapPath);
  StopPlay();
  // A change already asked for is left to stand; the filled request stays in the load state.
  if (!machine_->HasPendingChange()) machine_->ChangeState("Load");
}

bool TGameSS::StartSplitScreenMap(const char* mapName, bool isFile, int32_t mode, float timeLimit) {
  PrepareMatchStart(mapName, mode, timeLimit);
  TLoadRequest& request = GetLoadRequest();
  request.splitScreen = 1;
  // With isFile the name is a full path and replaces the one that PrepareMatchStart built from the
  // base folder.
  if (isFile) request.mapPath = mapName ? mapName : "";
  RewriteForContentPack(request.mapPath);
  StopPlay();
  ResetClients(true);
  // The network thread makes the match ready; a set-up that never finishes
  // gives the start up instead of hanging the frame.
  if (!WaitForNetworkSetup(setupTimeoutMs_)) {
    DebugWrite(kDebugError, "The split-screen match could not start: the network set-up did not finish");
    // The phase goes back to idle so that OnUpdate does not force the Load state over the message
    // screen.
    phase_ = kIdle;
    ShowMessageAndGoBack("SYSTEM_RPK@MP_ERROR_MESSAGES@CREATE_FAILED", "SplitscreenChooseMap");
    return false;
  }
  machine_->ChangeState("Load");
  return true;
}

// Does nothing while Play is still current; the phase stays kMatchPending, so it is tried again on
// the next update. The map then starts with mode 0 and no time limit.
void TGameSS::StartPendingMatch() {
  if (!IsCurrentGameState("Play")) StartMultiplayerMap(multiplayerMap_.CStr(), 0, 0.0f);
}

// Takes the first name found: the one set for the quick match, then the current profile's, then
// the local player label. May be empty.
TEString TGameSS::QuickMatchPlayerName() const {
  if (!quickMatchPlayerName_.IsEmpty()) return quickMatchPlayerName_;
  if (TKZOptionsStorePC* profiles = display_ ? display_->GetProfileStore() : nullptr) {
    TEString name = profiles->GetCurrentProfileName();
    if (!name.IsEmpty()) return name;
  }
  TEStringList label;
  AddLocalPlayerName(label, 0);
  return label.GetCount() > 0 && label.GetItem(0)->CStr() ? TEString(label.GetItem(0)->CStr()) : TEString();
}

// Picks the first start that applies: a quick match command, then a pending map, then a new game
// from the title map.
void TGameSS::StartFromPendingMap() {
  if (quickMatchCommand_ != 0) {
    multiplayerMap_ = quickMatchMap_;
    phase_ = kWaitingForMatch;
    // The match's players are the network layer's local players: each local
    // client binds one (in client order) before the host or join publishes
    // them.
    for (int32_t i = 0; display_ && i < display_->GetClientCount(); ++i)
      if (TKZClient* client = display_->GetClient(i)) client->BindLocalPlayer(i);
    // Its name goes out with it when the host or join publishes it.
    const TEString name = QuickMatchPlayerName();
    SetLocalPlayerName(name.CStr());
    DebugPrintf("Quick match player \"%s\"", kDebugInfo, name.CStr());
    DebugPrintf("Waiting for the match on %s (network command %d)", kDebugInfo, multiplayerMap_.CStr(),
                quickMatchCommand_);
    PostNetworkThreadCommand(quickMatchCommand_, nullptr, 0);
    // Cleared after posting, so a later call, as from the N key, moves on to the pending map
    // instead of posting again.
    quickMatchCommand_ = 0;
    return;
  }
  if (pendingMap_.Length() == 0) {
    StartNewGame(true);
    return;
  }
  // Copied because the member is cleared before the load; a later start then does not load the
  // same map again.
  const TEString name = pendingMap_;
  pendingMap_.Clear();
  LoadMapByName(name.CStr());
}

// Runs on each update in kGoingToLocation. While Play is still current it waits, which gives
// OnPlayExited time to capture progress and close the world.
void TGameSS::EnsureLoadState() {
  if (!IsCurrentGameState("Play") && !IsCurrentGameState("Load")) machine_->ChangeState("Load");
}

void TGameSS::LeaveGame(bool saveFirst, bool quitToDesktop) {
  // A leave under way is not restarted, so its save and desktop choices cannot be changed by a
  // second request.
  if (phase_ == kLeaving || phase_ == kUnmounting) return;
  saveOnLeave_ = saveFirst ? 1 : 0;
  quitToDesktop_ = quitToDesktop ? 1 : 0;
  phase_ = kLeaving;
  // During loading the wish to save is only recorded in phase_ and saveOnLeave_; ContinueLeave
  // picks it up from there.
  if (IsCurrentGameState("Load") && saveFirst) return;
  if (TGameState* current = GetCurrentGameState())
    current->RequestLeave();
  else
    FinishGame();
}

// Resumes a leave recorded by LeaveGame; outside the leaving phase it starts a plain one without
// saving.
void TGameSS::ContinueLeave() {
  if (phase_ != kLeaving) {
    LeaveGame(false, false);
    return;
  }
  if (saveOnLeave_)
    SaveBeforeLeave();
  else
    FinishGame();
}

void TGameSS::RequestLeaveFromMenu() {
  TGameState* current = GetCurrentGameState();
  if (!current || current->CanLeaveGame()) LeaveGame(false, false);
}

// First step of a chain spread over updates: wait for the splash loader, deactivate the packs in
// kUnmounting, and once they report ready let FinishLeave close the world and change the outer
// screen.
void TGameSS::FinishGame() {
  if (display_ && display_->GetWindowManager()) display_->GetWindowManager()->CloseAllWindows();
  phase_ = kWaitingForLoader;
  WaitForLoader();
}

void TGameSS::WaitForLoader() {
  if (display_ && display_->GetSplashLoader().IsRunning()) return;
  phase_ = kUnmounting;
  TKZSPContentPackManager* packs = GetContentPackManager();
  if (packs && packs->ActiveCount() > 0) packs->DeactivateAll();
}

void TGameSS::FinishLeave() {
  TKZSPContentPackManager* packs = GetContentPackManager();
  if (packs && !packs->CheckContentReady()) return;
  StopPlay();
  phase_ = kIdle;
  ChangeState(quitToDesktop_ ? "Exit" : "ChooseProfile");
}

void TGameSS::CheckContentPacks() {
  TKZSPContentPackManager* packs = GetContentPackManager();
  bool changed = false;
  // The comma runs the change check first for its output and yields the result of the ready check.
  // Without a pack manager the packs count as ready.
  const bool ready = !packs || (packs->CheckContentChanged(&changed), packs->CheckContentReady());
  if (ready) {
    if (IsPackLoaderBusy())
      phase_ = kWaitingToStart;
    else
      StartFromPendingMap();
  }
  // A content change overrides the phase set just above: the game is finished instead of started.
  if (changed) FinishGame();
}

void TGameSS::SaveBeforeLeave() {
  phase_ = kAutoSave;
  OpenSaveWindow(*autoSaveWindow_, GetGame(), firstClient_);
}

void TGameSS::CheckAutoSaveWindow() {
  if (!autoSaveWindow_->IsFinished()) return;
  // Read before the window closes. A refused save leads to the really-sure question; otherwise the
  // leave goes on.
  const bool refused = autoSaveWindow_->refused;
  autoSaveWindow_->CloseSaveWindow();
  if (refused) {
    phase_ = kConfirmLeave;
    if (firstClient_) firstClient_->ShowMessageBox("SYSTEM_RPK@SAVE_MESSAGE_BOX@REALLY_SURE", 2);
    return;
  }
  phase_ = kIdle;
  FinishGame();
}

void TGameSS::CheckLeaveAnswer() {
  if (!firstClient_ || firstClient_->messageBox.IsWaiting()) return;
  const int32_t answer = firstClient_->messageBox.GetAnswer();
  // Answer 1 leaves without saving, answer 2 opens the save window again; with another answer the
  // phase stays and the box is polled again.
  if (answer == 1) {
    phase_ = kIdle;
    FinishGame();
  } else if (answer == 2) {
    SaveBeforeLeave();
  }
}

void TGameSS::OpenLoadWindow() {
  phase_ = kLoadWindow;
  // On the display's first client: the newest save is loaded without the
  // list; with none the window ends without a slot, which starts a fresh
  // game.
  const uint8_t modes[6] = {0, 1, 1, 0, 0, 0};
  std::memcpy(loadWindow_->modes, modes, sizeof(modes));
  loadWindow_->Open(display_ && display_->GetClientCount() > 0 ? display_->GetClient(0) : nullptr);
}

void TGameSS::CheckLoadWindow() {
  if (!loadWindow_->IsFinished()) return;
  // Having no slot counts as a fresh game only for the window opened during loading. From the
  // title the same answer goes to ContinueFromSave. Both tests come before the window closes.
  const bool fresh = loadWindow_->freshGame ||
                     (phase_ == kLoadWindow && loadWindow_->answer == TSaveWindow::kResultNoSlot);
  loadWindow_->CloseSaveWindow();
  if (fresh)
    ContinueAsNewGame();
  else
    ContinueFromSave();
}

void TGameSS::ContinueAsNewGame() {
  TGame* game = NewGame(6, 0);
  InitNewGameFromPack(game, 0);
  game->nextLocation.kind = 1;
  // In kLoadWindow the Load state is already running, so it only gets the start signal. Otherwise
  // the title map is loaded again, without a save choice.
  if (phase_ == kLoadWindow) {
    phase_ = kLoadingNewGame;
    loadState_->SetStartRequested();
  } else {
    StartNewGame(false);
  }
}

void TGameSS::ContinueFromSave() {
  TGame* game = NewGame(6, 0);
  // The loaded save is copied into the new record; if the core holds none, the record stays as
  // NewGame made it.
  if (core_ && core_->GetSavedGame() && core_->GetSavedGame()->IsKindOf(TGame::kClassId))
    game->CopyGame(*static_cast<TGame*>(core_->GetSavedGame()));
  saveLoaded_ = 1;
  if (phase_ == kLoadWindow) {
    game->nextLocation.kind = 1;
    phase_ = kLoadingNewGame;
    loadState_->SetStartRequested();
  } else if (phase_ == kLoadWindowFromTitle) {
    GoToSavedLocation(game);
  }
}

void TGameSS::StartCampaign(int32_t difficulty) {
  StopPlay();
  TGame* game = NewGame(6, 0);
  InitNewGameFromPack(game, difficulty);
  // Taken by value because GoToLocation sets the game's next location, the very field it was read
  // from.
  const TLocationData location = game->nextLocation;
  GoToLocation(location);
}

void TGameSS::RestartFromSave() {
  TGame* game = GetGame();
  // Map type 1 is also the type StartNewGame loads for the title, so play goes on in the open
  // world. Other types close it and load their own map.
  if (game && game->tower.startMapType == 1) {
    if (core_) core_->PostCommand(kGameCommandEndTitleWindow, nullptr);
    if (display_) display_->StopSong();
    EnterPlay();
    return;
  }
  if (display_) display_->StopSong();
  StopPlay();
  if (!game) game = NewGame(6, 0);
  GoToSavedLocation(game);
}

void TGameSS::GoToSavedLocation(TGame* game) {
  TLocationData location;
  // With no map of the saved type the location is just kind 1. Otherwise it gets the map name that
  // CaptureGameProgress stored in savedText29.
  if (!TCampaignSettings::Get().LocateMapType(game->tower.startMapType, &location))
    location.kind = 1;
  else
    location.name = game->savedText29;
  game->SetNextLocation(location);
  GoToLocation(location);
}

void TGameSS::StartFromSave(int32_t saveId) {
  if (IsCurrentGameState("Play")) {
    // Reloading the slot already in use repeats the last load request. progressCaptured_ is 0 here
    // so that leaving Play does not write its progress into the game record.
    if (firstClient_ && firstClient_->SaveState() == 2 && firstClient_->CurrentSaveSlot() == saveId && saveId >= 0) {
      phase_ = kGoingToLocation;
      progressCaptured_ = 0;
      loadState_->SetLoadRequest(loadState_->GetRequest());
      playState_->RequestLeave();
      return;
    }
  }
  if (IsCurrentGameState("Title") || IsCurrentGameState("Play")) {
    phase_ = kLoadWindowFromTitle;
    saveId_ = saveId;
    StopPlay();
    loadWindow_->currentSave = saveId;
    // Loading mode: the window loads the slot the manager holds current (the
    // one the title's window chose) without showing the list.
    const uint8_t modes[5] = {0, 1, 0, 1, 0};
    std::memcpy(loadWindow_->modes, modes, sizeof(modes));
    loadWindow_->Open(firstClient_);
    return;
  }
  if (IsCurrentGameState("Load")) OpenLoadWindow();
}

void TGameSS::GoToMultiplayer(const char* stateName) {
  if (display_) display_->StopSong();
  phase_ = kMultiplayerMenus;
  StopPlay();
  const char* name = stateName;
  // Without a target the login comes first, and it is told where to go afterwards and where to
  // return to.
  if (!name) {
    if (auto* login = dynamic_cast<TLoginState*>(machine_->FindState(KZStateNameHash("Login"))))
      login->SetLoginTargets("MultiplayerMenu", "ReturnToTitle", true);
    name = "Login";
  }
  machine_->ChangeState(name);
}

void TGameSS::NewGameFromMenu() {
  StopPlay();
  if (display_ && display_->GetWindowManager()) display_->GetWindowManager()->CloseAllWindows();
  if (display_) display_->StopSong();
  StartNewGame(true);
}

// Called once Play has ended; phase_ says why. kPlaying goes back to the title map, kLeaving saves
// or finishes, and for kGoingToLocation the next update enters Load.
void TGameSS::OnPlayExited() {
  DebugPrintf("Play left after %d simulation ticks", kDebugInfo, GetNetworkSubmittedTickCount());
  // The capture must come before StopPlay, because it reads the world that StopPlay closes.
  if ((phase_ == kGoingToLocation && progressCaptured_) || (phase_ == kLeaving && saveOnLeave_)) {
    progressCaptured_ = 1;
    CaptureGameProgress(transition_.flag);
  }
  StopPlay();
  if (phase_ == kPlaying) {
    if (TGame* game = GetGame()) game->nextLocation.kind = 1;
    StartNewGame(false);
  } else if (phase_ == kLeaving) {
    if (saveOnLeave_)
      SaveBeforeLeave();
    else
      FinishGame();
  }
}

void TGameSS::CaptureGameProgress(int32_t flags) {
  TGame* game = GetGame();
  if (!game || !core_ || !core_->HasWorld()) return;
  // Updates are paused and the core lock is held while world and record are read, so the values
  // belong to one moment. The early return sits above this line, so each suspend meets its resume
  // below.
  core_->SuspendUpdates();
  {
    TECriticalSectionGuard guard(core_->GetCoreLock());
    const int64_t now = core_->GetSimulatedTime();
    const int64_t since = now - lastCaptureTime_;
    lastCaptureTime_ = now;
    // Simulated time is in microseconds: 2500000 adds 2.5 seconds. If the clock stands lower than
    // at the last capture, nothing is added.
    if (since > 0) game->playTime += static_cast<float>(static_cast<double>(since) * 0.000001);
    if (firstClient_) game->savedMode26 = firstClient_->gameMode ? firstClient_->gameMode : game->savedMode26;
    // Flag 4 keeps the map name stored earlier: flags 5 leaves savedText29 alone, flags 3 replaces
    // it.
    if ((flags & 4) == 0 && core_->GetLoadedMapName().Length() > 0) game->savedText29 = core_->GetLoadedMapName();
    // The world's progression events, re-created from their saved fields.
    if (TKZWorld* world = core_->GetWorld()) {
      game->progressionEvents.SetCapacity(0);
      CopyObject(&game->progressionEvents, &world->GetProgressionEvents());
      CaptureWorldMinimaps(world, game);
    }
  }
  core_->ResumeUpdates();
}

void TGameSS::UpdatePlay(int64_t elapsed) {
  if (previewScript_.Length() > 0 && IsCurrentGameState("Play")) {
    if (previewCountdown_ > 0) {
      previewCountdown_ -= elapsed;
    } else {
      TEStringList lines;
      if (LoadTextFileLines(previewScript_.CStr(), lines) >= 0) {
        // The path is cleared once the file has been read, so the script runs a single time. After
        // a failed read it stays and is tried again after the pause.
        previewScript_.Clear();
        TEString text;
        for (int32_t i = 0; i < lines.GetCount(); ++i) text.AppendCString(lines.GetItem(i)->CStr()).AppendCString("\n");
        TERef script;
        auto* data = new TKZScriptData;
        script.Adopt(data);
        data->name = "Preview Code cheat script";
        data->SetChunk(text.CStr(), text.Length());
        TKZScriptOrigin origin;
        origin.kind = TKZScriptOrigin::kGame;
        origin.name = "Preview Code cheat script";
        if (core_ && core_->GetScriptManager()) {
          // The script runs under the core lock, the one CaptureGameProgress takes as well.
          TECriticalSectionGuard guard(core_->GetCoreLock());
          core_->GetScriptManager()->ExecuteScript(nullptr, data, nullptr, nullptr, &origin);
        }
      }
      previewCountdown_ = kPreviewPause;
    }
  }
  if (!playlist_.empty()) {
    playlistTimer_ -= static_cast<float>(static_cast<double>(elapsed) * 0.000001);
    if (playlistTimer_ < 0.0f) NextPlaylistMap();
  }
}

void TGameSS::SetPlaylist(const std::vector<TEString>& paths) {
  playlist_ = paths;
  // A timer of 0 makes the first update in kPlaying with time elapsed move on to the first map.
  playlistTimer_ = 0.0f;
}

void TGameSS::NextPlaylistMap() {
  if (playlist_.empty()) return;
  const int32_t count = static_cast<int32_t>(playlist_.size());
  TEString chosen;
  bool have = false;
  // The first entry can be a marker instead of a map. With \RANDOM and 4 entries, 1 + rand % 3
  // picks index 1 to 3. With \LOOP and 4 entries, mapsLoaded_ = 4 gives 4 % 3 + 1 = 2. A marker
  // with no maps after it chooses nothing.
  if (playlist_[0].FindNoCase("\\RANDOM") >= 0) {
    if (count > 1) {
      chosen = playlist_[1 + std::rand() % (count - 1)];
      have = true;
    }
  } else if (playlist_[0].FindNoCase("\\LOOP") >= 0) {
    if (count > 1) {
      chosen = playlist_[mapsLoaded_ % (count - 1) + 1];
      have = true;
    }
  } else {
    chosen = playlist_[0];
    // In a plain playlist each map is removed as it is taken, so the list runs out after the last
    // one.
    playlist_.erase(playlist_.begin());
    have = true;
  }
  playlistTimer_ = kPlaylistSeconds;
  if (have) {
    TKZStateMachine* screens = GetOwner();
    // Loads at once only while this is the current outer screen; otherwise the name waits in
    // pendingMap_ for StartFromPendingMap.
    if (screens && screens->GetCurrentState() == this)
      LoadMapByName(chosen.CStr());
    else
      pendingMap_ = chosen;
  }
  if (display_) display_->StopSong();
  if (IsCurrentGameState("Play") && playState_) playState_->RequestLeave();
}
