/*
 * Runs the game proper as one outer state, "Play", which holds a state machine of its own for
 * normal play, the in-game menus, leaving, the credits and the results screens. TPlayGS passes
 * input and updates to the current play state and reacts to match messages, partly before and
 * partly after the play machine has seen them. The menu states share an Enter and Exit that pause
 * the simulation, switch the clients to menu mode and hold back the control. A match end goes
 * through EndMatch and CloseMatch into a results state or "Exit", and the shared match record
 * carries the outcome between them.
 */
#include "game/App/States/PlayState.h"
#include "kz/Sound/KZSoundEngine.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "base/System/EDebug.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/Client/InputControl.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/Display/Splash.h"
#include "game/Menus/Core/WindowManager.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "platform/LobbyFlow.h"
#include "game/App/Engine/GameServices.h"
#include "input/InputManager.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Network/KZNetPlayer.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "sound/SoundModule.h"

namespace {
// Codes below 256 are compared in key events, those from 256 up in pad events. The two analog
// codes are consecutive, which PadEvent relies on when it turns them into a stick index.
constexpr int32_t kKeyTab = 9;
constexpr int32_t kPlayStateKeyEscape = 27;
constexpr int32_t kPadA = 256;
constexpr int32_t kPadB = 257;
constexpr int32_t kPadX = 258;
constexpr int32_t kPadCentre1 = 262;
constexpr int32_t kPadCentre2 = 263;
constexpr int32_t kAnalog0 = 266;
constexpr int32_t kAnalog1 = 267;
// The one core message code that OnCoreMessage acts on; it drops the others.
constexpr int32_t kSaveRequested = 65541;
constexpr float kPlayStateFadeSeconds = 0.5f;
constexpr float kPlayStateSettingsFadeSeconds = 1.0f;
constexpr const char* kConnectionLostText = "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@CONNECTION_LOST_PC";
constexpr const char* kOtherPlayerLeftText = "SYSTEM_RPK@MP_ERROR_MESSAGES@OTHER_PLAYER_LEFT";

bool IsSplitScreenMatch() { return TGameFlowGlobals::Get().splitScreen != 0; }

// Pauses or resumes the sound streams (muting goes with it where asked).
void PauseStreams(bool paused) { TGameFlowGlobals::Get().streamsPaused = paused; }

void PauseSimulation(TRenderDisplay* display, bool paused) {
  // A networked match is not paused, so a menu opened there lies over a running game. Otherwise
  // the display's bit and the game's own flag change together.
  if (IsNetworked()) return;
  if (display) display->SetPausedBit(paused);
  SetGamePaused(paused);
}

// The first 32-bit word of a message's data, 0 when it holds fewer bytes.
int32_t ValueOf(const void* data, int32_t length) {
  int32_t value = 0;
  // Copied bytewise because message data need not be aligned for a 32-bit read. Bytes past the
  // fourth are ignored.
  if (data && length >= 4) std::memcpy(&value, data, sizeof(value));
  return value;
}

// A chat line as the network layer writes it: the sender's name field (17
// bytes), then the text field (257), each read up to its zero and never
// past the data's end.
std::string ChatLineOf(const void* data, int32_t length) {
  if (!data || length <= 0) return std::string();
  const char* bytes = static_cast<const char*>(data);
  const size_t size = static_cast<size_t>(length);
  const size_t nameField = static_cast<size_t>(kChatNameField), textField = static_cast<size_t>(kChatTextField);
  // strnlen keeps the scan inside both the field and the data. With 20 bytes of data the name may
  // use the first 17 and the text the remaining 3; data that ends within the name field gives the
  // name alone, without the colon.
  std::string line(bytes, strnlen(bytes, size < nameField ? size : nameField));
  if (size > nameField) {
    const size_t rest = size - nameField;
    line += ": ";
    line.append(bytes + nameField, strnlen(bytes + nameField, rest < textField ? rest : textField));
  }
  return line;
}

// Appends a chat line, dropping the oldest past the command window's bound:
// a peer that talks without end must not grow the list without end.
void AddChatLine(std::vector<std::string>& lines, const void* data, int32_t length) {
  lines.push_back(ChatLineOf(data, length));
  if (lines.size() <= TCommandWindow::kMaxLines) return;
  // One line over the bound gives an excess of 1, so the oldest line goes. A list that arrives
  // longer than that is cut back to the bound in the same step.
  const auto excess = static_cast<std::ptrdiff_t>(lines.size() - TCommandWindow::kMaxLines);
  lines.erase(lines.begin(), lines.begin() + excess);
}

}  // namespace

// Modes 1 and 4 share the survival results. Null means that the mode has no results screen;
// CloseMatch and the quit question test for it and take another way out.
const char* ResultsStateOfMode(int32_t mode) {
  switch (mode) {
    case 1:
    case 4: return "SurvivalResults";
    case 2: return "PillageResults";
    case 3: return "DominateResults";
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Play-state base and menu base.

TPlayGS* TPlayState::GetPlay() const { return owner_ ? static_cast<TPlayStateMachine*>(owner_)->GetPlay() : nullptr; }

void TPlayState::SetOwner(TKZStateMachine* machine) {
  // The base call comes first because GetPlay goes through owner_. The client and display are
  // cached here and stay as they are until the next SetOwner, so each may be null in every method
  // below.
  TKZBaseState::SetOwner(machine);
  TPlayGS* play = GetPlay();
  client_ = play ? play->GetClient() : nullptr;
  display_ = play ? play->GetDisplay() : nullptr;
}

void TMenuPS::SetOwner(TKZStateMachine* machine) {
  TPlayState::SetOwner(machine);
  leavingByQuit_ = 0;
  controlWasActive_ = 1;
  disconnectedPad_ = -1;
  reportedPads_ = 0;
  // A derived constructor has already pointed window_ at the window it owns, so the base can
  // attach, show and hide it without knowing its class.
  if (window_) window_->AttachTo(display_ ? display_->GetWindowManager() : nullptr);
}

void TMenuPS::Enter(uint32_t) {
  // Gives a quit request that had to wait a chance to open. The call does nothing unless "Default"
  // is current and a request is pending.
  if (TPlayGS* play = GetPlay()) play->OpenReallyQuit();
  leavingByQuit_ = 0;
  if (window_) window_->Show();
  PauseSimulation(display_, true);
  if (display_) display_->ShowMenuCursor();
  // Each view's client enters menu mode, a split screen's second one included. Clients of another
  // class are skipped, because the cast holds only after IsKindOf.
  for (int32_t i = 0; display_ && i < display_->GetClientCount(); ++i) {
    TKZClient* client = display_->GetClient(i);
    if (client && client->IsKindOf(TClient::kClassId)) static_cast<TClient*>(client)->menuMode = true;
  }
  if (TInputControl* control = client_ ? client_->GetInputControl() : nullptr) {
    // Remembered before the control is disabled, so that Exit does not enable a control that was
    // already off when the menu opened.
    controlWasActive_ = control->IsInputEnabled() ? 1 : 0;
    control->DisableInput();
  }
  reportedPads_ = 0;
}

void TMenuPS::Exit(uint32_t) {
  if (window_) window_->Hide();
  // Undoes Enter step by step: simulation, cursor, then menu mode for each client. A change to one
  // of the two methods needs its counterpart in the other.
  PauseSimulation(display_, false);
  if (display_) display_->HideMenuCursor();
  for (int32_t i = 0; display_ && i < display_->GetClientCount(); ++i) {
    TKZClient* client = display_->GetClient(i);
    if (!client || !client->IsKindOf(TClient::kClassId)) continue;
    auto* game = static_cast<TClient*>(client);
    game->menuMode = false;
    // Leaving the menu lets go of what was held.
    if (TInputControl* control = game->GetInputControl()) control->ResetInput();
  }
  TInputControl* control = client_ ? client_->GetInputControl() : nullptr;
  // Enabled again only when Enter found it enabled. Only the first client's control was disabled,
  // so only that one is restored.
  if (control && controlWasActive_) control->EnableInput();
  reportedPads_ = 0;
  disconnectedPad_ = -1;
}

void TMenuPS::OnUpdate(int64_t) {
  // A negative index means that no lost controller is waiting to be reported.
  if (disconnectedPad_ < 0 || !client_) return;
  // Each controller is reported once per visit.
  if ((reportedPads_ & (1 << disconnectedPad_)) == 0) {
    // The index counts from 0 and the text from 1, so pad 2 is shown as 3. In reportedPads_ the
    // same pad is the bit 1 << 2, that is 4.
    const std::string text =
        "SYSTEM_RPK@XBOX_GENERAL@CONTROLLER_DISCONNECT " + std::to_string(disconnectedPad_ + 1);
    if (window_) window_->Hide();
    client_->ShowMessageBox(text.c_str(), 1);
    reportedPads_ |= 1 << disconnectedPad_;
  }
  // Cleared for an already reported pad too, so the next update returns at once.
  disconnectedPad_ = -1;
}

// ---------------------------------------------------------------------------
// "Default".

void TDefaultPS::Enter(uint32_t) {
  if (TPlayGS* play = GetPlay()) play->OpenReallyQuit();
  // Drops whatever the control still held from before, so play does not start with a button down.
  if (TInputControl* control = client_ ? client_->GetInputControl() : nullptr) control->ResetInput();
  pollTimer_ = 0.1f;
}

void TDefaultPS::OnUpdate(int64_t elapsed) {
  if (client_) {
    // Events added while these are handled wait for the next update.
    for (int32_t event : client_->TakePlayEvents()) {
      switch (event) {
        case 0:
          ChangeState("Death");
          break;
        case 1:
          if (ISESoundEngine* sound = GetSoundEngine()) sound->SetGlobalReverb(0.0f, 0.0f, 0.0f);
          break;
        case 2:
          ChangeState("EndDemo");
          break;
        case 3:
          // Events 3 and 4 form a pair: the first takes the control away and pauses, the second
          // gives both back. In a networked match PauseSimulation does nothing, so there only the
          // input stops and returns.
          if (TInputControl* control = client_->GetInputControl()) control->DisableInput();
          PauseSimulation(display_, true);
          break;
        case 4:
          if (TInputControl* control = client_->GetInputControl()) control->EnableInput();
          PauseSimulation(display_, false);
          break;
        default:
          break;
      }
    }
  }
  // The elapsed time is in microseconds: an update of 16000 takes 0.016 off the timer. The pads
  // are looked at only when it falls below zero; the first look comes sooner, since Enter sets 0.1
  // instead of 0.5.
  pollTimer_ -= static_cast<float>(static_cast<double>(elapsed) * 0.000001);
  if (pollTimer_ < 0.0f) {
    // Pads plugged in or pulled out since the last look.
    if (TInputManager* input = display_ ? display_->GetInputManager() : nullptr) input->RescanPads();
    pollTimer_ = 0.5f;
  }
}

void TDefaultPS::Exit(uint32_t) {
  if (TInputControl* control = client_ ? client_->GetInputControl() : nullptr) control->ResetInput();
}

void TDefaultPS::PadEvent(TClient* client, const TInputEvent& event) {
  // Serves both pads; the client passed in decides whose control receives the event. A blocked
  // client loses the whole event, the pause button included.
  if (!client || (client->gameFlags & TClient::kInputBlocked)) return;
  TInputControl* control = client->GetInputControl();
  if (!control) return;
  if (event.kind == kInputStickChange) {
    // Code 266 becomes stick 0 and 267 stick 1. Other stick codes are dropped.
    if (event.code == kAnalog0 || event.code == kAnalog1) control->SetStick(event.code - kAnalog0, event.x, event.y);
    return;
  }
  if (event.kind == kInputPressed) {
    if (event.code == kPadCentre1 && !IsNetworked()) ChangeState("Game Info");
    if (event.code == kPadCentre2) ChangeState("Pause");
    // A and B answer an open prompt window first; the control still sees them.
    if (event.code == kPadA) client->AcceptPrompt();
    if (event.code == kPadB) client->CancelPrompt();
    control->OnButtonDown(event.code);
  } else if (event.kind == kInputReleased) {
    control->OnButtonUp(event.code);
  }
}

void TDefaultPS::OnPadEvent(const TInputEvent& event, TEObject*) { PadEvent(client_, event); }

void TDefaultPS::OnSecondPadEvent(const TInputEvent& event, TEObject*) {
  // Needs a second client, which exists only while more than one view is on. Both pads drive the
  // same play machine, so either player can open the pause.
  TKZClient* second = display_ && display_->GetClientCount() > 1 ? display_->GetClient(1) : nullptr;
  if (second && second->IsKindOf(TClient::kClassId)) PadEvent(static_cast<TClient*>(second), event);
}

void TDefaultPS::OnKeyEvent(const TInputEvent& event, TEObject* keyboard) {
  if (!client_ || (client_->gameFlags & TClient::kInputBlocked)) return;
  const int32_t mask = keyboard ? GetModifierMask(reinterpret_cast<TKeyboard*>(keyboard)) : 0;
  TInputControl* control = client_->GetInputControl();
  if (event.kind == kInputReleased) {
    if (control) control->OnKeyUp(event.code, mask);
  } else if (event.kind == kInputPressed) {
    // The control sees the key before the menu keys are tested, so Tab and Escape reach it as
    // well.
    if (control) control->OnKeyDown(event.code, mask);
    // Tab opens the info window only where the client's flag allows it, outside a networked match,
    // and with neither of the modifier bits 2 and 4 set. Escape below has none of these
    // conditions.
    if (event.code == kKeyTab && (client_->gameFlags & TClient::kGameInfoAllowed) && (mask & 6) == 0 &&
        !IsNetworked())
      ChangeState("Game Info");
    if (event.code == kPlayStateKeyEscape) ChangeState("Pause");
  }
}

void TDefaultPS::OnPointerEvent(const TInputEvent& event, TEObject*) {
  if (!client_ || (client_->gameFlags & TClient::kInputBlocked)) return;
  TInputControl* control = client_->GetInputControl();
  if (!control) return;
  // Pointer buttons go to the control through the same calls as pad buttons; other pointer events
  // are ignored here.
  if (event.kind == kInputPressed) control->OnButtonDown(event.code);
  if (event.kind == kInputReleased) control->OnButtonUp(event.code);
}

// ---------------------------------------------------------------------------
// "Game Info".

TGameInfoPS::TGameInfoPS() : TMenuPS("Game Info"), info_(MakeWindow<TGameInfoWindow>()) { window_ = info_.get(); }

void TGameInfoPS::Enter(uint32_t previousId) {
  QueueSetMutedCommand(true);
  PauseStreams(true);
  // The minimap is attached and the window filled before the base Enter shows it, so it does not
  // appear with old contents.
  if (client_) client_->infoMinimap.Attach(info_.get());
  info_->Fill(client_, this, source_);
  TMenuPS::Enter(previousId);
}

void TGameInfoPS::Exit(uint32_t nextId) {
  TMenuPS::Exit(nextId);
  // Taken off only after the base Exit has hidden the window; the next Enter attaches it again.
  info_->SetMinimap(nullptr);
  PauseStreams(false);
  QueueSetMutedCommand(false);
}

void TGameInfoPS::OnPadEvent(const TInputEvent& event, TEObject*) {
  if (event.kind == kInputPressed && (event.code == kPadB || event.code == kPadCentre1)) Close();
}

void TGameInfoPS::OnKeyEvent(const TInputEvent& event, TEObject*) {
  if (event.kind == kInputPressed && (event.code == kPlayStateKeyEscape || event.code == kKeyTab)) Close();
}

// ---------------------------------------------------------------------------
// "Pause".

TPausePS::TPausePS() : TMenuPS("Pause"), pause_(MakeWindow<TPauseWindow>()) { window_ = pause_.get(); }

void TPausePS::SetOwner(TKZStateMachine* machine) {
  // Must come first: it refreshes display_ and client_, which the options binding and the window
  // set below are given.
  TMenuPS::SetOwner(machine);
  pause_->SetBackPointer(this);
  pause_->SetOwner(this);
  optionsDisplay_.Bind(display_, client_);
  options_.Init(&optionsDisplay_, display_ ? display_->GetWindowManager() : nullptr);
  optionsPage_ = 0;
  reopen_ = 0;
}

void TPausePS::Enter(uint32_t previousId) {
  // Exit leaves closing_ set, and the callbacks of the options and of the message box test it. It
  // has to be cleared here, or they would be ignored during this visit.
  quitBlocked_ = closing_ = goingToQuit_ = 0;
  TMenuPS::Enter(previousId);
  QueueSetMutedCommand(true);
  PauseStreams(true);
  pause_->networkForm = IsNetworked();
  // A network match shows the options-only form (its play goes on).
  pause_->ShowTowerPanel(true);
  pause_->SetTexts(IsNetworked() || IsNetworkedOrSetUp(), IsNetworked());
  if (IsNetworked() && client_) {
    // A networked match runs on behind the menu, so buttons held as it opened are let go here.
    if (TInputControl* control = client_->GetInputControl()) control->ResetInput();
  }
  if (reopen_) {
    pause_->Hide();
    optionsPage_ = 6;
  }
}

void TPausePS::OnUpdate(int64_t elapsed) {
  TMenuPS::OnUpdate(elapsed);
  // The save slots are polled only while the options are open, as nothing else in the pause menu
  // shows them.
  if (options_.IsOpen()) options_.PollSaveSlots();
}

void TPausePS::Resume() {
  // The options get the first chance to step back. Only when they do not take it does the pause
  // itself end.
  if (options_.Back()) return;
  Close();
}

void TPausePS::OpenOptions() {
  // Bound again on each opening so that the options work on the present display and client. The
  // first argument of Open is true only outside a networked or prepared network match.
  optionsDisplay_.Bind(display_, client_);
  options_.Open(!(IsNetworked() || IsNetworkedOrSetUp()), &OnOptionsDone, this);
  pause_->Hide();
}

void TPausePS::OnOptionsDone(void* pause) {
  auto* self = static_cast<TPausePS*>(pause);
  // A callback that arrives after Exit must not bring the pause window up over running play.
  if (!self->closing_) self->pause_->Show();
}

void TPausePS::Quit() {
  // Tells Exit to leave the mute and the paused streams in place, because "ReallyQuit" takes them
  // over. Otherwise the sound would come back for a moment between the two menus.
  goingToQuit_ = 1;
  ChangeState("ReallyQuit");
}

bool TPausePS::IsMouseExclusive() {
  TInputManager* input = display_ ? display_->GetInputManager() : nullptr;
  return input && input->IsMouseExclusive();
}

void TPausePS::Exit(uint32_t nextId) {
  // The options close before the base Exit. Should closing them run OnOptionsDone, the pause
  // window it shows is hidden again by the next line.
  options_.Close();
  TMenuPS::Exit(nextId);
  if (goingToQuit_) {
    // "ReallyQuit" keeps the sound paused.
    goingToQuit_ = 0;
  } else {
    QueueSetMutedCommand(false);
    PauseStreams(false);
  }
  closing_ = 1;
  reopen_ = 0;
  optionsPage_ = 0;
  openedFromOutside_ = false;
  outsideValue_ = 0;
}

bool TPausePS::HandleMessage(int32_t message, const void*, int32_t) {
  // Message -1 opens the quit question unless it is blocked. The result is false either way, so
  // TPlayGS goes on with its own handling.
  if (message == -1 && !quitBlocked_) {
    ChangeState("ReallyQuit");
    goingToQuit_ = 1;
  }
  return false;
}

void TPausePS::Close() { ChangeState("Default"); }

void TPausePS::OnPadEvent(const TInputEvent& event, TEObject*) {
  if (event.kind != kInputPressed) return;
  if (event.code == kPadB || event.code == kPadCentre1) Resume();
  else if (event.code == kPadCentre2 && optionsPage_ != 6 && optionsPage_ != 7) Close();
}

void TPausePS::OnSecondPadEvent(const TInputEvent& event, TEObject*) {
  // Unlike the first pad, this ends the pause outright instead of first stepping back through the
  // options.
  if (event.kind == kInputPressed && (event.code == kPadB || event.code == kPadCentre1)) Close();
}

void TPausePS::OnKeyEvent(const TInputEvent& event, TEObject*) {
  if (event.kind == kInputPressed && event.code == kPlayStateKeyEscape) Resume();
}

void TPausePS::AskReturnToTower() {
  // The question takes the pause window's place; the answer decides whether the window comes back.
  pause_->Hide();
  if (client_)
    client_->ShowMessageBox("SYSTEM_RPK@PAUSEMENU@RETURN_TO_TOWER_WARNING", 2, &ReturnToTowerAnswer, this,
                            TClient::kBoxCancellable);
}

int32_t TPausePS::ReturnToTowerAnswer(void* pause, int32_t answer) {
  // The box passes back the pointer given to ShowMessageBox, which is this state, and a static
  // function is needed because the callback is a plain function pointer.
  static_cast<TPausePS*>(pause)->OnReturnToTowerAnswer(answer);
  return 0;
}

void TPausePS::OnReturnToTowerAnswer(int32_t answer) {
  // An answer given after the state was left is dropped, so it can neither move the game nor show
  // the window. Otherwise 1 sends the game screen to the new location and 2 returns to the pause
  // menu.
  if (closing_) return;
  if (answer == 1) {
    TPlayGS* play = GetPlay();
    if (TGameSS* game = play ? play->GetGameScreen() : nullptr) {
      TGameTransitionInfo transition;
      transition.location.kind = 1;
      transition.flag = 2;
      game->GoToLocationFromMessage(transition);
    }
    pause_->Hide();
    leavingByQuit_ = 1;
  } else if (answer == 2) {
    pause_->Show();
  }
}

// ---------------------------------------------------------------------------
// "Death".

TDeathPS::TDeathPS()
    : TMenuPS("Death"), death_(MakeWindow<TDeathWindow>()), load_(MakeWindow<TLoadGameSaveWindow>()) {
  window_ = death_.get();
}

void TDeathPS::SetOwner(TKZStateMachine* machine) {
  TMenuPS::SetOwner(machine);
  death_->SetBackPointer(this);
  death_->SetOwner(this);
  load_->AttachTo(display_ ? display_->GetWindowManager() : nullptr);
  phase_ = 0;
}

void TDeathPS::Enter(uint32_t previousId) {
  // The window's load button reads the client's saves when it shows.
  death_->SetClient(client_);
  TMenuPS::Enter(previousId);
  // Set after the base Enter, which clears this flag.
  leavingByQuit_ = 1;
}

void TDeathPS::OnUpdate(int64_t elapsed) {
  TMenuPS::OnUpdate(elapsed);
  TPlayGS* play = GetPlay();
  TGameSS* game = play ? play->GetGameScreen() : nullptr;
  // phase_ is 0 while the death window waits for a choice, 2 while the save window is open, and 1
  // while the screen fades before a load. The usual path is 0, 2, 1, 0; a refused choice goes from
  // 2 straight back to 0.
  if (phase_ == 1) {
    // The load starts only when the fade has ended, so the change of world is not seen.
    if (display_ && !display_->GetDisplayFade().active) {
      if (game) game->StartFromSave(client_ ? client_->CurrentSaveSlot() : -1);
      phase_ = 0;
    }
  } else if (phase_ == 2 && load_->IsFinished()) {
    const bool cancelled = load_->refused;
    load_->CloseSaveWindow();
    if (cancelled) {
      phase_ = 0;
      death_->Show();
    } else {
      // The pause, the cursor and menu mode end here already, ahead of the load, while phase 1
      // waits for the half-second fade started below.
      phase_ = 1;
      if (display_) {
        display_->GetDisplayFade().Start(kPlayStateFadeSeconds, 0, 1.0f);
        display_->UnpauseGame();
        display_->HideMenuCursor();
      }
      if (client_) client_->menuMode = false;
    }
  }
}

void TDeathPS::Retry() {
  TPlayGS* play = GetPlay();
  TGameSS* game = play ? play->GetGameScreen() : nullptr;
  // Only save state 2 makes the current slot usable; otherwise StartFromSave gets -1 instead of a
  // slot number.
  const int32_t save = client_ && client_->SaveState() == 2 ? client_->CurrentSaveSlot() : -1;
  if (game) game->StartFromSave(save);
  Close();
}

void TDeathPS::LoadGame() {
  death_->Hide();
  phase_ = 2;
  // The client's current slot, or -1 without a client, is given to the window before it opens.
  load_->currentSave = client_ ? client_->CurrentSaveSlot() : -1;
  // The list of the saves, asked afresh; the state loads the chosen one.
  load_->modes[0] = load_->modes[1] = load_->modes[2] = load_->modes[3] = 0;
  // Of the five mode flags set here only this one is on.
  load_->modes[4] = 1;
  load_->Open(client_);
}

void TDeathPS::OnPadEvent(const TInputEvent& event, TEObject*) {
  if (event.kind == kInputPressed && (event.code == kPadB || event.code == kPadCentre1)) Close();
}

void TDeathPS::OnKeyEvent(const TInputEvent& event, TEObject*) {
  if (event.kind == kInputPressed && event.code == kPlayStateKeyEscape) Close();
}

// ---------------------------------------------------------------------------
// "Exit".

void TExitPS::Enter(uint32_t) {
  if (TPlayGS* play = GetPlay()) play->OpenReallyQuit();
  // phase_ 1 is the fade and 2 means that the leave was carried out. Back at 0 after Exit, the
  // update does nothing.
  phase_ = 1;
  if (client_) {
    client_->StartScreenFade(kPlayStateFadeSeconds);
    if (TInputControl* control = client_->GetInputControl()) control->SetInputEnabled(false);
  }
  QueueSetMutedCommand(true);
}

void TExitPS::OnUpdate(int64_t) {
  // A client whose play has stopped (a match's score window closed the
  // world) runs no frames, so its fade would never end: nothing to wait for.
  if (phase_ != 1 || (client_ && client_->IsActive() && !client_->IsScreenFadeFinished())) return;
  // Set before the teardown, so that a further update cannot run it twice.
  phase_ = 2;
  TPlayGS* play = GetPlay();
  TGameSS* game = play ? play->GetGameScreen() : nullptr;
  if (!game) return;
  TGameStateMachine& machine = game->GetMachine();
  // The game screen's current state is normally "Play", whose Exit in turn exits the current play
  // state, this one included. That is why the game pointer is fetched beforehand. The machine is
  // emptied only after that, and OnPlayExited comes last, when no state is current any more.
  if (TKZBaseState* current = machine.GetCurrentState()) current->Exit(kKZNoStateId);
  machine.ClearStates();
  game->OnPlayExited();
}

void TExitPS::Exit(uint32_t) {
  QueueSetMutedCommand(false);
  if (TInputControl* control = client_ ? client_->GetInputControl() : nullptr) control->SetInputEnabled(true);
  phase_ = 0;
}

bool TExitPS::HandleMessage(int32_t message, const void*, int32_t) {
  // TPlayGS asks the play machine before it uses its own fallback. Taking 13 and 23 here keeps a
  // lost peer or connection from ending the match again while it is already being left.
  return message == 13 || message == 22 || message == 23;
}

// ---------------------------------------------------------------------------
// "ReallyQuit".

TReallyQuitPS::TReallyQuitPS() : TMenuPS("ReallyQuit"), box_(MakeWindow<TGameWindow>()) { window_ = box_.get(); }

void TReallyQuitPS::SetOwner(TKZStateMachine* machine) {
  TMenuPS::SetOwner(machine);
  phase_ = 0;
}

int32_t TReallyQuitPS::ReadSaveBlocked() {
  if (!client_) return -1;
  TCore* core = static_cast<TCore*>(client_->GetCore());
  TEObject* data = nullptr;
  const int32_t player = client_->GetLocalPlayerIndex() < 0 ? 0 : client_->GetLocalPlayerIndex();
  if (!core || core->LockPlayerData(player, &data) < 0) return -1;
  core->UnlockPlayerData(player);
  // The save-blocked byte comes with the player's record of the player
  // subsystem; a readable record without it allows the save.
  return 0;
}

void TReallyQuitPS::Enter(uint32_t previousId) {
  TMenuPS::Enter(previousId);
  QueueSetMutedCommand(true);
  // Kept so that declining the question returns to the state it was opened from, for instance
  // "Pause" or "Default".
  returnId_ = previousId;
  if (client_) {
    const int32_t mode = client_->gameMode;
    // These three modes ask about saving and may offer three buttons, the others two. OnUpdate
    // repeats the same test to read the answer, so the two lists of modes must stay alike.
    if (mode == 1 || mode == 5 || mode == 6) {
      if (ReadSaveBlocked() == 1)
        client_->ShowMessageBox("SYSTEM_RPK@MESSAGES@QUIT_WITHOUT_SAVE", 2);
      else
        client_->ShowMessageBox("SYSTEM_RPK@MESSAGES@QUIT_WITH_SAVE", 3);
    } else if (IsNetworked()) {
      client_->ShowMessageBox("SYSTEM_RPK@MESSAGES@QUIT_WHILE_NETWORKED", 2);
    } else {
      client_->ShowMessageBox("SYSTEM_RPK@MESSAGES@QUIT_WITHOUT_SAVE", 2);
    }
  }
  phase_ = 1;
  if (display_) {
    TScreenFade& fade = display_->GetDisplayFade();
    // Level 0 is the clear screen. A fade still running or left dark would otherwise cover the
    // question.
    fade.level = 0.0f;
    fade.colour = 0;
    fade.remaining = 0.0f;
  }
}

void TReallyQuitPS::OnUpdate(int64_t elapsed) {
  TMenuPS::OnUpdate(elapsed);
  if (phase_ != 1 || !client_ || client_->messageBox.IsWaiting()) return;
  // The answer is acted on once; later updates stop at the test above.
  phase_ = 2;
  const int32_t answer = client_->messageBox.GetAnswer();
  TPlayGS* play = GetPlay();
  TGameSS* game = play ? play->GetGameScreen() : nullptr;
  TKZBaseState* back = owner_ ? owner_->FindState(returnId_) : nullptr;
  // Returns to the state stored in Enter. The cast holds because TPlayGS fills this machine with
  // play states only.
  auto goBack = [&] {
    if (back) owner_->ChangeState(static_cast<TPlayState*>(back)->GetName());
  };
  const int32_t mode = client_->gameMode;
  // The same answer number means different things by mode. Here 1 leaves with LeaveGame's first
  // argument true, 2 leaves with it false, and any other answer goes back. In the other modes 1
  // leaves and everything else goes back.
  if (mode == 1 || mode == 5 || mode == 6) {
    const int32_t blocked = ReadSaveBlocked();
    if (answer == 1) {
      if (blocked != 1 && game) game->LeaveGame(true, false);
      leavingByQuit_ = 1;
    } else if (answer == 2) {
      if (blocked == 1)
        goBack();
      else if (game)
        game->LeaveGame(false, false);
    } else {
      goBack();
    }
  } else if (IsNetworked()) {
    if (answer == 1) {
      // The network thread is told first, then the play machine moves on: to the mode's results
      // when a match is active and has a results state, else to "MultiplayerCloseMap".
      PostNetworkThreadCommand(kNetworkCommandLeaveMatch, nullptr, 0);
      TMatchRecord& match = TMatchRecord::Get();
      const char* results = ResultsStateOfMode(match.mode);
      if (!match.active || !results)
        ChangeState("MultiplayerCloseMap");
      else
        ChangeState(results);
      // The first recorded result stands; only when there is none does leaving count as 0.
      if (!match.hasResult) {
        match.hasResult = true;
        match.result = 0;
      }
    } else {
      goBack();
    }
  } else {
    if (answer == 1) {
      if (game) game->LeaveGame(false, false);
    } else {
      goBack();
    }
  }
}

void TReallyQuitPS::Close() {
  if (client_) client_->messageBox.Hide();
  if (TKZBaseState* back = owner_ ? owner_->FindState(returnId_) : nullptr)
    owner_->ChangeState(static_cast<TPlayState*>(back)->GetName());
}

void TReallyQuitPS::Exit(uint32_t nextId) {
  TMenuPS::Exit(nextId);
  // Only a real departure kills the sounds. After a declined question they are still needed by the
  // state returned to.
  if (leavingByQuit_) QueueKillAllSoundsCommand(nullptr, 0, false, false);
  PauseStreams(false);
  phase_ = 0;
  // Back in "Pause", whose sound stays muted; elsewhere the sound returns.
  if (nextId != KZStateNameHash("Pause")) QueueSetMutedCommand(false);
}

// ---------------------------------------------------------------------------
// "Credits".

void TCreditsPS::SetOwner(TKZStateMachine* machine) {
  TPlayState::SetOwner(machine);
  // Created on the first call and kept; only the attachment is renewed each time.
  if (!credits_) CreateWindowInto(credits_);
  credits_->AttachTo(display_ ? display_->GetWindowManager() : nullptr);
}

void TCreditsPS::Enter(uint32_t) {
  if (TPlayGS* play = GetPlay()) play->OpenReallyQuit();
  phase_ = 0;
  if (client_) {
    client_->hudShown = false;
    if (TInputControl* control = client_->GetInputControl()) control->DisableInput();
  }
  credits_->Show();
}

void TCreditsPS::OnUpdate(int64_t) {
  // phase_ 0 waits for the roll to finish, 1 for the one-second fade, and 2 is the end, so
  // NewGameFromMenu is called once per visit. Without a display there is no fade to wait for.
  if (phase_ == 0) {
    if (!credits_->IsRollDone()) return;
    credits_->Hide();
    if (display_) display_->GetDisplayFade().Start(1.0f, 0, 1.0f);
    phase_ = 1;
  } else if (phase_ == 1 && (!display_ || !display_->GetDisplayFade().active)) {
    TPlayGS* play = GetPlay();
    if (TGameSS* game = play ? play->GetGameScreen() : nullptr) game->NewGameFromMenu();
    phase_ = 2;
  }
}

void TCreditsPS::Exit(uint32_t) {
  credits_->Hide();
  QueueStopMusicCommand(0);
  PauseStreams(false);
  if (TInputControl* control = client_ ? client_->GetInputControl() : nullptr) control->EnableInput();
}

// ---------------------------------------------------------------------------
// End of match.

void TMultiplayerCloseMapState::Enter(uint32_t) {
  // The screen goes dark at once instead of fading, which hides the closing of the world. Exit
  // clears it again.
  if (display_) display_->GetDisplayFade().level = 1.0f;
  // The scores are read from the players' towers while the world still runs.
  GatherScoreScreenStats(&GetMatchRecord(), display_ ? display_->GetCore() : nullptr);
  TPlayGS* play = GetPlay();
  if (TGameSS* game = play ? play->GetGameScreen() : nullptr) game->StopPlay();
}

void TMultiplayerCloseMapState::OnUpdate(int64_t) {
  // Stays here while the splash loader is running; the results state is asked for only afterwards.
  if (display_ && display_->GetSplashLoader().IsRunning()) return;
  if (const char* results = ResultsStateOfMode(TMatchRecord::Get().mode)) ChangeState(results);
}

void TMultiplayerCloseMapState::Exit(uint32_t) {
  if (display_) display_->GetDisplayFade().level = 0.0f;
}

void TMultiplayerMatchScoreState::SetOwner(TKZStateMachine* machine) {
  TPlayState::SetOwner(machine);
  peerGoneMarked_ = 0;
  // CreateScoreWindow is virtual and supplies the window of the mode. It is called here because a
  // virtual call in the base constructor would not reach the derived class.
  if (!results_) CreateScoreWindow();
  results_->SetBackPointer(this);
  results_->SetScoreOwner(this);
  results_->AttachTo(display_ ? display_->GetWindowManager() : nullptr);
}

void TMultiplayerMatchScoreState::Enter(uint32_t previousId) {
  DebugPrintf("Match results %s shown", kDebugProgress, name_);
  TEString abort;
  GetEnginePropertyStore()->GetString(TKZPropertyStore::KeyOf("AbortGameMessage"), abort);
  quitWanted_ = 0;
  waitingShown_ = 0;
  // The online connection is the session's, while one is in use.
  connectionDone_ = GetNetworkedFlag() ? 0 : 1;
  // A match outside a network game, or one whose network is already idle, starts with this part
  // done, so the screen does not wait for messages that will not come.
  networkDone_ = !IsNetworkGame() || IsNetworkIdle() ? 1 : 0;
  matchRecorded_ = TMatchRecord::Get().active ? 1 : 0;
  leaving_ = 0;
  enteredAt_ = TKZCore::Now();
  worldClosed_ = previousId == KZStateNameHash("MultiplayerCloseMap") ? 1 : 0;
  // A closed world's scores were taken as it closed.
  if (!worldClosed_) GatherScoreScreenStats(&GetMatchRecord(), display_ ? display_->GetCore() : nullptr);
  TPlayGS* play = GetPlay();
  TGameSS* game = play ? play->GetGameScreen() : nullptr;
  // Other windows are closed before the results or the abort message are shown, or this call would
  // close those too.
  if (display_ && display_->GetWindowManager()) display_->GetWindowManager()->CloseAllWindows();
  results_->playerCount = TMatchRecord::Get().playerCount;
  results_->scoreActive = true;
  if (client_) {
    client_->messagePanelShown = false;
    client_->hudShown = false;
    client_->chatShown = false;
  }
  peerGoneMarked_ = 0;
  if (display_) display_->StopSong();
  PauseStreams(true);
  if (!worldClosed_) {
    if (game) game->StopPlay();
    worldClosed_ = 1;
  }
  if (display_) {
    display_->GetDisplayFade().Start(kPlayStateFadeSeconds, 0, 0.0f);
    display_->PlayStreamedSong("Vovadeva_Arctic.mp3");
  }
  // An abort message comes before the table: the results window stays hidden until the box is
  // answered, and OnUpdate shows it then.
  if (abort.Length() > 0 && client_) {
    client_->ShowMessageBox(abort.CStr(), 1);
    messageShown_ = 1;
  } else {
    results_->Show();
    messageShown_ = 0;
  }
  // Emptied before BuildScoreTable, because recording the statistics appends to it.
  achievements_.clear();
  table_ = TMatchScoreTable();
  // The mode's own version fills the window and the table and then reports the results. It runs
  // even while the abort message hides the window.
  BuildScoreTable();
}

void TMultiplayerMatchScoreState::LeaveScoreScreen() {
  // A leave that has begun is not started again, as that would restart the fade.
  if (leaving_) return;
  FinishResults();
}

void TMultiplayerMatchScoreState::RecordMatchStatistics(const TMatchStatisticKeys* keys) {
  TKZPropertyStore* profile =
      display_ && display_->GetProfileStore() ? display_->GetProfileStore()->GetUserStore(0) : nullptr;
  if (!keys || !profile) return;
  const MatchRecord& info = GetMatchRecord();
  TMatchStatisticsInput input;
  input.winner = table_.winner;
  // A negative index in the record counts as player 0.
  input.localPlayer = info.value5 >= 0 ? info.value5 : 0;
  input.splitScreen = TGameFlowGlobals::Get().splitScreen || info.byte3 != 0;
  input.extended = info.byte4 != 0;
  input.leftPlayer = info.value4;
  input.departureRecorded = info.gameOverCodes.GetCount() > 0;
  // The leading colons call the free function; without them the name would mean this method.
  const TMatchStatisticsResult result = ::RecordMatchStatistics(*profile, *keys, input);
  for (int32_t id : result.achievements) {
    ReportAchievement(id);
    achievements_.push_back(id);
  }
  // The profile is written only when the result asks for it, not after each match.
  if (result.save && display_) display_->SaveProfile(0);
}

void TMultiplayerMatchScoreState::ReportMatchResults(bool survival) {
  plat::LobbyKit* kit = display_ ? display_->GetLobbyKit() : nullptr;
  if (!kit || !GetMatchRecord().active) return;
  const MatchRecord& info = GetMatchRecord();
  // Held until the method returns, so the play time and all rows are reported under one lock. It
  // is taken only after the tests above, when a kit and an active match are known.
  plat::LobbyLock hold(*kit);
  // A limit of 10 becomes 600. The lower bound of 0 matters because a negative limit would turn
  // into a huge unsigned number.
  kit->Binding().ReportPlayTime(static_cast<uint32_t>(std::max(info.timeLimit, 0)) * 60u);
  // A survival row reports the time, its first cell and 1; a row of the other modes reports its
  // sort entry and 1.
  for (const auto& row : table_.rows) {
    if (survival)
      kit->Binding().ReportStats({static_cast<int32_t>(info.value1), row[0], 1});
    else
      kit->Binding().ReportStats({row[kScoreSortEntry], 1});
  }
}

namespace {

// The players' names and result records of the match, at most four.
int32_t MatchPlayers(const char* names[4]) {
  TEStringList& list = SessionPlayerNames();
  const int32_t count = std::min(list.GetCount(), 4);
  // The pointers lead into the session's name list, so they hold only while that list is
  // unchanged; the callers use them at once. A missing name becomes an empty text, while slots
  // past the count stay null.
  for (int32_t i = 0; i < count; ++i) names[i] = list.GetItem(i) && list.GetItem(i)->CStr() ? list.GetItem(i)->CStr() : "";
  return count;
}

}  // namespace

void TDeathMatchScoreState::CreateScoreWindow() {
  // Built as the derived window and then moved into the base pointer. BuildScoreTable casts
  // results_ back to this class, so the two methods must name the same one.
  TWindowPtr<TDeathMatchScoreWindow> made;
  CreateWindowInto(made);
  results_ = TWindowPtr<TMultiplayerMatchScoreWindow>(std::move(made));
}

void TDeathMatchScoreState::BuildScoreTable() {
  const char* names[4] = {};
  const int32_t players = MatchPlayers(names);
  table_ = BuildDeathMatchTable(GetMatchRecord().scores, players);
  auto* window = static_cast<TDeathMatchScoreWindow*>(results_.get());
  window->HideRows();
  // A match without a map counts as mode 0. Plunder counts gold, other modes up to 4 a score, and
  // higher ones get an empty label.
  const MapListEntry* map = GetMatchRecord().map;
  const int32_t mode = map ? map->gameMode : 0;
  window->SetScoreLabels(mode == kGameModePlunder ? "SYSTEM_RPK@GENERIC_STRINGS@GOLD"
                         : mode <= 4           ? "SYSTEM_RPK@GENERIC_STRINGS@SCORE"
                                               : "");
  for (size_t i = 0; i < table_.rows.size(); ++i) {
    const auto& row = table_.rows[i];
    const int32_t index = static_cast<int32_t>(i);
    window->RestoreModelRotation(index, row[5]);
    // row[4] is the player's index, which need not equal the row's place, so the name is looked up
    // through it and not through i. The last cell counts from 0 and is passed on from 1.
    window->SetRow(index, names[row[4]], row[0], row[1], row[3], row[2], row[4], row[5] + 1);
  }
  // This and the report below read table_, so they must follow its building.
  RecordMatchStatistics(&kDeathMatchStatistics);
  ReportMatchResults(false);
  window->DisableRowButtons();
}

void TPillageScoreState::CreateScoreWindow() {
  TWindowPtr<TPillageScoreWindow> made;
  CreateWindowInto(made);
  results_ = TWindowPtr<TMultiplayerMatchScoreWindow>(std::move(made));
}

void TPillageScoreState::BuildScoreTable() {
  const char* names[4] = {};
  const int32_t players = MatchPlayers(names);
  table_ = BuildPillageTable(GetMatchRecord().scores, players);
  auto* window = static_cast<TPillageScoreWindow*>(results_.get());
  window->HideRows();
  for (size_t i = 0; i < table_.rows.size(); ++i) {
    const auto& row = table_.rows[i];
    window->RestoreModelRotation(static_cast<int32_t>(i), row[6]);
    // In this table row[5] holds the player's index; the window receives the whole row and picks
    // its cells itself.
    window->SetRow(static_cast<int32_t>(i), names[row[5]], row.data());
  }
  RecordMatchStatistics(&kPillageStatistics);
  ReportMatchResults(false);
  window->DisableRowButtons();
}

void TSurvivalScoreState::CreateScoreWindow() {
  TWindowPtr<TSurvivalScoreWindow> made;
  CreateWindowInto(made);
  results_ = TWindowPtr<TMultiplayerMatchScoreWindow>(std::move(made));
}

void TSurvivalScoreState::BuildScoreTable() {
  const char* names[4] = {};
  const int32_t players = MatchPlayers(names);
  MatchRecord& info = GetMatchRecord();
  table_ = BuildSurvivalTable(info.scores, players);
  auto* window = static_cast<TSurvivalScoreWindow*>(results_.get());
  window->HideRows();
  for (size_t i = 0; i < table_.rows.size(); ++i) {
    const auto& row = table_.rows[i];
    window->SetRow(static_cast<int32_t>(i), names[row[2]], row[0], row[2]);
  }
  window->MarkPlayer(info.value2);
  // The first time is used when it is above zero, else the second. The cast cuts the fraction, so
  // 93.7 is shown as 93.
  const float seconds = info.value1 > 0.0f ? info.value1 : info.value3;
  window->SetSurvivalTime(static_cast<int32_t>(seconds));
  // The survival form of the report is chosen here. This mode records no profile statistics in
  // this method.
  ReportMatchResults(true);
  window->DisableRowButtons();
}

void TMultiplayerMatchScoreState::OnUpdate(int64_t) {
  results_->scoreActive = true;
  // The abort box has been answered or closed, so the results it held back appear now.
  if (messageShown_ && client_ && !client_->messageBox.IsWaiting()) {
    messageShown_ = 0;
    results_->Show();
  }
  ShowWaitNotice();
  // The screen also ends by itself: once the notice delay has passed and nothing is pending, it
  // leaves without a button press.
  if (waitingShown_ && AllDone() && !leaving_) FinishResults();
  if (leaving_ && display_ && !display_->GetDisplayFade().active) {
    leaving_ = 2;  // asked once
    TPlayGS* play = GetPlay();
    if (TGameSS* game = play ? play->GetGameScreen() : nullptr)
      game->GoToMultiplayer(TGameFlowGlobals::Get().splitScreen ? "SplitscreenChooseMap" : nullptr);
  }
  if (!connectionDone_) PollConnection();
}

void TMultiplayerMatchScoreState::PollConnection() {
  // Going offline ends the session's connection as well.
  bool ended = !GetNetworkedFlag();
  // Any of these kit statuses counts as the end of the connection; others keep the poll going.
  switch (GetNetworkConnectionStatus()) {
    case 4000:
    case 4004:
    case 4005:
    case 4025:
    case 4039:
      ended = true;
      break;
    default:
      break;
  }
  if (!ended) return;
  TPlayGS* play = GetPlay();
  TGameSS* game = play ? play->GetGameScreen() : nullptr;
  // The world is stopped at most once, whether Enter or this method gets there first.
  if (!worldClosed_) {
    if (game) game->StopPlay();
    worldClosed_ = 1;
  }
  connectionDone_ = 1;
  // A quit asked for while the connection was still open is carried out now, provided that the
  // network part is done too.
  if (AllDone() && quitWanted_ && game) game->RequestLeaveFromMenu();
}

void TMultiplayerMatchScoreState::ShowWaitNotice() {
  if (leaving_ || messageShown_ || waitingShown_) return;
  if (TKZCore::Now() - enteredAt_ < kWaitNoticeDelay) return;
  // Marks that the delay has passed, even when nothing is pending and no box opens. OnUpdate needs
  // the flag before it may leave by itself.
  waitingShown_ = 1;
  if (!AllDone() && client_) client_->ShowMessageBox("SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@PLEASE_WAIT", 0);
}

void TMultiplayerMatchScoreState::FinishResults() {
  if (client_) {
    client_->messagePanelShown = false;
    // Only a box without buttons, such as the please-wait notice, is taken away. One that expects
    // an answer stays.
    if (client_->messageBox.IsShown() && client_->messageBox.GetButtonSet() == TMessageBoxWindow::kNoButton)
      client_->messageBox.Hide();
  }
  // Level 1 is the dark screen. OnUpdate waits for this fade to end before it asks the game screen
  // to move on.
  if (display_) display_->GetDisplayFade().Start(kPlayStateFadeSeconds, 0, 1.0f);
  leaving_ = 1;
}

bool TMultiplayerMatchScoreState::HandleMessage(int32_t message, const void* data, int32_t length) {
  TPlayGS* play = GetPlay();
  TGameSS* game = play ? play->GetGameScreen() : nullptr;
  switch (message) {
    case 13:
      // Marked once per visit. A repeat returns false and reaches TPlayGS, where EndMatch stops at
      // once on a results screen.
      if (peerGoneMarked_) return false;
      results_->opponentGone = true;
      peerGoneMarked_ = 1;
      return true;
    case 2:
    case 21:
    case 22:
    case 23:
      networkDone_ = 1;
      if (AllDone() && quitWanted_ && game) game->RequestLeaveFromMenu();
      return true;
    case 18:
      return true;
    case 19:
      if (AllDone()) {
        if (game) game->RequestLeaveFromMenu();
        return true;
      }
      // Remembered until the connection and the network are done; then message 2, 21, 22 or 23 or
      // the connection poll carries it out. False also lets TPlayGS handle the request.
      quitWanted_ = 1;
      return false;
    case 24:
      // The lines go to the results window's own list; TPlayGS has already added them to the
      // client's.
      if (data && length > 0) AddChatLine(results_->chatLines, data, length);
      return true;
    default:
      return false;
  }
}

void TMultiplayerMatchScoreState::OnPadEvent(const TInputEvent& event, TEObject*) {
  if (event.kind != kInputPressed) return;
  if (event.code == kPadA) results_->ActivateComponent(0);
  else if (event.code == kPadX) results_->ActivateComponent(1);
}

void TMultiplayerMatchScoreState::Exit(uint32_t) {
  results_->Hide();
  // The screen is left dark for whatever comes next, even if the state is left before its fade has
  // ended.
  if (display_) SetFullyFaded(display_->GetDisplayFade());
  // The shared record is emptied only here, since the methods above read it throughout the visit.
  // Code that runs after this exit can no longer find the match's outcome in it.
  TMatchRecord::Get().Reset();
  if (TGameFlowGlobals::Get().splitScreen && display_) display_->EndSplitScreen();
  PauseStreams(false);
}

// ---------------------------------------------------------------------------
// "Play".

TPlayGS::TPlayGS() : TGameState("Play") {}

TPlayGS::~TPlayGS() = default;

void TPlayGS::SetOwner(TKZStateMachine* machine) {
  TGameState::SetOwner(machine);
  // The play machine and its states are built on the first call only; later calls just reset the
  // flags and attach the save window again.
  if (!machine_) {
    machine_ = std::make_unique<TPlayStateMachine>(this);
    TKZBaseState* states[] = {new TDefaultPS,          new TGameInfoPS,         new TPausePS,
                              new TDeathPS,            new TExitPS,             new TReallyQuitPS,
                              new TDeathMatchScoreState, new TPillageScoreState, new TSurvivalScoreState,
                              new TMultiplayerCloseMapState, new TCreditsPS};
    // A refused state was not taken over by the machine, so it is deleted here. Accepted ones
    // belong to the machine.
    for (TKZBaseState* state : states)
      if (machine_->AddState(state) < 0) delete state;
    machine_->Start();
    // The usual policy lets a change already asked for stand. RequestWithPolicyOne lifts it
    // briefly for changes that must get through.
    machine_->SetChangePolicy(kStateChangeFirstWins);
    machine_->CreateMessageRing(kGameRingEntries, kGameRingBytes, kGameRingLimit);
  }
  phase_ = kBuilt;
  settle_ = 0;
  quitPending_ = 0;
  if (!saveWindow_) CreateWindowInto(saveWindow_);
  saveWindow_->AttachTo(display_ ? display_->GetWindowManager() : nullptr);
  saveWindowOpen_ = 0;
}

TPlayState* TPlayGS::GetCurrentPlayState() const { return static_cast<TPlayState*>(machine_->GetCurrentState()); }

bool TPlayGS::IsResultsScreenCurrent() const {
  return machine_->IsCurrentState("DominateResults") || machine_->IsCurrentState("PillageResults") ||
         machine_->IsCurrentState("SurvivalResults");
}

void TPlayGS::Enter(uint32_t previousId) {
  TGameState::Enter(previousId);
  quitPending_ = 0;
  connectionStatus_ = 0;
  for (int32_t i = 0; display_ && i < display_->GetClientCount(); ++i) {
    TKZClient* client = display_->GetClient(i);
    if (client && client->IsKindOf(TClient::kClassId)) static_cast<TClient*>(client)->hudShown = true;
  }
  // The screen stays dark while the client gets ready; BeginOrEnd fades it in.
  if (display_) display_->GetDisplayFade().level = 1.0f;
  phase_ = kWaitingReady;
}

void TPlayGS::OnUpdate(int64_t elapsed) {
  lastPlayUpdates_ = 0;
  machine_->Update();
  if (TPlayState* current = GetCurrentPlayState()) {
    current->Update(ElapsedLow(elapsed), ElapsedHigh(elapsed));
    ++lastPlayUpdates_;
  }
  TGameSS* game = GetGameScreen();
  // The update above may have left play altogether: "Exit" clears the game screen's machine from
  // inside it. Nothing further may run on this state then.
  if (!game || game->GetCurrentGameState() != this) return;
  // In a network game the kit's connection is polled; then the current play
  // state runs a second time.
  if (IsNetworkGame()) PollConnection();
  // The second update is given the same elapsed time, so a play state that adds it up counts the
  // frame twice. Running the state again also lets it act on what the connection poll has changed.
  if (TPlayState* current = GetCurrentPlayState()) {
    current->Update(ElapsedLow(elapsed), ElapsedHigh(elapsed));
    ++lastPlayUpdates_;
  }
  switch (phase_) {
    case kWaitingReady:
      if (client_ && client_->IsReady()) {
        phase_ = kSettling;
        // Three more updates pass before play begins: the counter goes 2, 1, 0, and the third
        // calls BeginOrEnd.
        settle_ = 3;
      }
      break;
    case kSettling:
    case kMatchEnding:
    case kConnectionLost:
      // Once play has begun the counter is already at 0, so a phase set to an ending is acted on
      // at the next update.
      if (--settle_ <= 0) BeginOrEnd();
      break;
    default:
      break;
  }
  if (saveWindowOpen_ && saveWindow_->IsFinished()) {
    saveWindow_->CloseSaveWindow();
    saveWindowOpen_ = 0;
  }
}

void TPlayGS::PollConnection() {
  const int32_t status = GetNetworkConnectionStatus();
  // Only a change of status is acted on, so a lasting error does not end the match again each
  // frame.
  if (status == connectionStatus_) return;
  connectionStatus_ = status;
  // 4005, 4024 and 4025 are ignored; there is no online page flow to cancel
  // for other codes on this platform.
  if (status == 4004 || status == 4040) {
    SetAbortGameMessage(kConnectionLostText);
    EndMatch(4);
  }
}

void TPlayGS::BeginOrEnd() {
  switch (phase_) {
    case kMatchEnding:
      EndMatch(2);
      return;
    case kConnectionLost:
      EndMatch(4);
      return;
    case kSettling:
      // A leave asked for while play settled has entered "Exit" already:
      // play must not replace it, or the leave never finishes.
      if (!machine_->IsCurrentState("Exit")) machine_->ChangeState("Default");
      if (display_) {
        // Clears the dark screen set in Enter over one second, starting from colour 0.
        TScreenFade& fade = display_->GetDisplayFade();
        fade.colour = 0;
        fade.Start(kPlayStateSettingsFadeSeconds, 0, 0.0f);
      }
      phase_ = kPlaying;
      return;
    default:
      return;
  }
}

void TPlayGS::RequestWithPolicyOne(const char* name) {
  // Replaces a change that is already pending, for example a pause asked for in the same frame,
  // which would otherwise keep the match from ending. The usual policy is restored at once.
  machine_->SetChangePolicy(kStateChangeLastWinsToo);
  machine_->ChangeState(name);
  machine_->SetChangePolicy(kStateChangeFirstWins);
}

void TPlayGS::EndMatch(int32_t reason) {
  // A results screen already belongs to an ended match; its result and message must not be
  // overwritten.
  if (IsResultsScreenCurrent()) return;
  TMatchRecord& match = TMatchRecord::Get();
  match.hasResult = true;
  match.result = (IsNetworked() || IsSplitScreenMatch()) ? match.playerCount : 0;
  // Reason 4 is the lost connection; each other value is treated as the other player having left.
  // The phase makes OnUpdate repeat the request until a results screen is current or play has been
  // left.
  phase_ = reason == 4 ? kConnectionLost : kMatchEnding;
  SetAbortGameMessage(reason == 4 ? kConnectionLostText : kOtherPlayerLeftText);
  CloseMatch();
}

void TPlayGS::CloseMatch() {
  const uint32_t exitId = KZStateNameHash("Exit");
  TKZBaseState* pending = machine_->GetPendingState();
  // A leave that is current or pending wins over any results screen.
  if ((pending && pending->GetId() == exitId) || machine_->IsCurrentState("Exit")) return;
  const char* results = ResultsStateOfMode(TMatchRecord::Get().mode);
  // A split screen closes its map first and reaches the results from there. An active match whose
  // mode has a results state goes to it directly, and everything else just leaves.
  if (IsSplitScreenMatch())
    RequestWithPolicyOne("MultiplayerCloseMap");
  else if (TMatchRecord::Get().active && results)
    RequestWithPolicyOne(results);
  else
    RequestWithPolicyOne("Exit");
}

void TPlayGS::RequestLeave() {
  if (machine_->IsCurrentState("Exit")) return;
  RequestWithPolicyOne("Exit");
}

void TPlayGS::ToggleGameInfo() {
  // Works only from "Default", and not in a networked or split-screen match.
  if (machine_->IsCurrentState("Default") && !IsNetworked() && !IsSplitScreenMatch())
    machine_->ChangeState("Game Info");
}

void TPlayGS::CloseGameInfo() {
  if (machine_->IsCurrentState("Game Info")) machine_->ChangeState("Default");
}

void TPlayGS::OpenReallyQuit() {
  // The second half of RequestQuit: the play states call this as they are entered, and it opens
  // the question only if a request is waiting.
  if (!machine_->IsCurrentState("Default") || !quitPending_) return;
  quitPending_ = 0;
  machine_->ChangeState("ReallyQuit");
}

void TPlayGS::RequestQuit() {
  if (phase_ == kMatchEnding) return;
  // From these three states the question opens at once. In any other the request is kept until a
  // later state's Enter calls OpenReallyQuit.
  if (machine_->IsCurrentState("Default") || machine_->IsCurrentState("Game Info") ||
      machine_->IsCurrentState("Pause"))
    machine_->ChangeState("ReallyQuit");
  else
    quitPending_ = 1;
}

bool TPlayGS::HandleMessage(int32_t message, const void* data, int32_t length) {
  // Messages 18 and 22 carry their value as a first word only when their data
  // holds one: 22 comes without data and 18 with the session's players.
  const int32_t value = ValueOf(data, length);
  TMatchRecord& match = TMatchRecord::Get();
  // The first of two passes. These cases apply whatever play state is current; 7, 12, 18 and 22
  // end here, while the rest go on to the play machine and then to the second switch.
  switch (message) {
    case 7:
    case 18:
    case 22:
      if (!IsResultsScreenCurrent()) {
        // The first result stands. Message 7 records 0, the other two the value they carry.
        if (!match.hasResult) {
          match.hasResult = true;
          match.result = message == 7 ? 0 : value;
        }
        CloseMatch();
        phase_ = kMatchEnding;
      }
      return true;
    case 12:
      if (!IsResultsScreenCurrent()) {
        CloseMatch();
        // OnUpdate has no case for this phase, so unlike kMatchEnding it does not ask for the
        // close again.
        phase_ = kMatchClosing;
      }
      return true;
    case 24:
      if (client_ && data && length > 0) {
        AddChatLine(client_->chatLines, data, length);
        client_->hud.chatOutput.AddLine(data, length);
      }
      break;
    case 25:
      for (int32_t i = 0; display_ && i < display_->GetClientCount(); ++i) {
        TKZClient* client = display_->GetClient(i);
        if (!client || !client->IsKindOf(TClient::kClassId)) continue;
        auto* game = static_cast<TClient*>(client);
        const int64_t now = TKZCore::Now();
        // Moves the stamp up to now but leaves one that lies ahead: with now at 100, a stamp of 50
        // becomes 100 and one of 200 stays.
        if (game->idleTimeStamp <= now) game->idleTimeStamp = now;
      }
      break;
    case 26:
      if (client_) client_->waitingView = true;
      break;
    case 27:
      if (client_) client_->waitingView = false;
      break;
    case 28:
      if (client_ && IsNetworked()) client_->messagePanelShown = false;
      break;
    case 29:
      match.leavingPlayer = value;
      break;
    default:
      break;
  }
  // The current play state may take the message. This is how a results screen or "Exit" keeps 13
  // and 23 from the fallback below.
  if (machine_->HandleMessage(message, data, length)) return true;
  switch (message) {
    case 3:
    case 23:
      if (match.active) EndMatch(4);
      return true;
    case 13:
      SetAbortGameMessage(kOtherPlayerLeftText);
      // With a play state the match ends at once, a value of 4 counting as a lost connection.
      // Without one, as before play has begun, only the phase and the mark are set and OnUpdate
      // ends the match.
      if (GetCurrentPlayState()) {
        EndMatch(value);
      } else {
        phase_ = kMatchEnding;
        match.peerLeft = true;
      }
      return true;
    case 19:
      RequestQuit();
      return true;
    // Already dealt with in the first pass; true reports them as handled.
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
      return true;
    default:
      return false;
  }
}

void TPlayGS::OnCoreMessage(TKZCoreMessage* message) {
  if (!message || message->code != kSaveRequested) return;
  TGameSS* game = GetGameScreen();
  TGame* record = game ? game->GetGame() : nullptr;
  if (!record) return;
  // A payload of another class is ignored, and the progress is then captured without a new next
  // location.
  if (TEObject* payload = message->payload.Get(); payload && payload->IsKindOf(TLocationData::kClassId))
    record->SetNextLocation(*static_cast<TLocationData*>(payload));
  // Captured before the window opens and also while one is open, so a second request still
  // refreshes the progress without opening a second window.
  game->CaptureGameProgress(4);
  if (saveWindowOpen_) return;
  saveWindowOpen_ = 1;
  OpenSaveWindow(*saveWindow_, record, client_);
}

void TPlayGS::Exit(uint32_t nextId) {
  if (saveWindowOpen_) {
    saveWindow_->RequestClose();
    saveWindowOpen_ = 0;
  }
  settle_ = 0;
  // The play state's own Exit has to run before the machine is emptied, because it undoes the
  // pause, the mute and the disabled input.
  if (TKZBaseState* current = machine_->GetCurrentState()) current->Exit(kKZNoStateId);
  machine_->ClearStates();
  TGameState::Exit(nextId);
}

void TPlayGS::OnKeyEvent(const TInputEvent& event, TEObject* device) {
  // Input goes to the current play state alone and is dropped while there is none, as before play
  // has begun. The three methods below do the same.
  if (TPlayState* current = GetCurrentPlayState()) current->OnKeyEvent(event, device);
}
void TPlayGS::OnPadEvent(const TInputEvent& event, TEObject* device) {
  if (TPlayState* current = GetCurrentPlayState()) current->OnPadEvent(event, device);
}
void TPlayGS::OnSecondPadEvent(const TInputEvent& event, TEObject* device) {
  if (TPlayState* current = GetCurrentPlayState()) current->OnSecondPadEvent(event, device);
}
void TPlayGS::OnPointerEvent(const TInputEvent& event, TEObject* device) {
  if (TPlayState* current = GetCurrentPlayState()) current->OnPointerEvent(event, device);
}
