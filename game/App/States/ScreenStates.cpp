/*
 * Runs the game's front-end screens as states of one state machine, from boot through videos,
 * profile choice and the start screen to credits and exit. A state sets itself up in Enter, moves
 * a phase or countdown on in OnUpdate without blocking, and names its successor to ChangeState.
 * Input handlers and window callbacks mostly just change that phase, so the next update does the
 * waiting work. The states share the display's fade, song, video player, message box and pack
 * list, so what one leaves there is what the next finds. AddScreenStates must have registered the
 * states before ChangeState can find them by name.
 */
#include "game/App/States/ScreenStates.h"
#include "game/App/Client/SaveGameManager.h"

#include <cmath>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "base/Text/EStrings.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/Engine/GameServices.h"
#include "game/App/Client/Client.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/Display/Splash.h"
#include "game/App/Display/VideoPlayer.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "input/InputManager.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackLoader.h"
#include "kz/Core/KZResourcePackManager.h"
#include "kz/Core/KZSaveGameManager.h"
#include "kz/Network/KZNetworkThread.h"
#include "platform/File.h"
#include "sound/SoundModule.h"

namespace {

constexpr const char* kTitleSongFile = "Vorthane_Title.mp3";
constexpr int32_t kKeyEnter = 13;
constexpr int32_t kScreenStatesKeyEscape = 27;
constexpr int32_t kKeySpace = 32;
constexpr int32_t kNetEndSession = 209;
constexpr int32_t kMessageSessionEnded = 2;
constexpr int32_t kMessageQuit = 19;
constexpr float kScreenStatesFadeSeconds = 0.5f;

// Set while the start screen's pack reload runs.
bool g_startPending = false;

// The text of a key in the current language; the key itself without one.
TEString Translate(const char* key) {
  TELocalizedString text;
  if (TEDictionaryManager::GetInstance()->Lookup(key, text)) return text.GetText();
  return TEString(key);
}

bool LoaderBusy(TRenderDisplay* display) {
  // A missing display or loader counts as not busy, so phases that wait for the packs pass on
  // instead of waiting for ever.
  TKZResourcePackLoader* loader = display ? display->GetResourcePackLoader() : nullptr;
  return loader && loader->GetStatus() == TKZResourcePackLoader::kStatusRunning;
}

TMessageBoxWindow* FirstMessageBox(TRenderDisplay* display) { return display ? display->GetMessageBox() : nullptr; }

// Asks through the first local client's message box (nothing without one).
void AskFirstClient(TRenderDisplay* display, const char* text, int32_t buttons) {
  TKZClient* client = display && display->GetClientCount() > 0 ? display->GetClient(0) : nullptr;
  // The client is cast only after its class id is checked. The answer is not returned here:
  // callers set an asking phase and poll the message box in their OnUpdate.
  if (client && client->IsKindOf(TClient::kClassId)) static_cast<TClient*>(client)->ShowMessageBox(text, buttons);
}

bool IsPress(const TInputEvent& event) { return event.kind == kInputPressed; }

// Whether the core's resource manager holds the game's system pack (a
// resource manager of another kind is not asked).
bool HasGameSystemPack(TRenderDisplay* display) {
  TCore* core = display->GetCore();
  if (!core) return false;
  // The lock is held across both the manager lookup and the pack test, so the answer describes a
  // single moment. A missing core gives false, which Bootup treats like a wrong pack.
  TECriticalSectionGuard guard(core->GetCoreLock());
  TResourceManager* manager = TResourceManager::From(core->GetResourceManager());
  return !manager || manager->GetSystemPack() != nullptr;
}

// A state's window: made once, pointing back at the state, attached to the
// display's window manager.
template <class Window>
void OwnWindow(TWindowPtr<Window>& window, TSystemState* state) {
  if (!window) CreateWindowInto(window);
  window->SetBackPointer(state);
  window->AttachTo(state->GetDisplay() ? state->GetDisplay()->GetWindowManager() : nullptr);
}

}  // namespace

HRESULT AddScreenStates(TKZStateMachine* machine) {
  // The states are made in one go and handed over one by one. Those the machine accepts are left
  // to it; the loop below deletes the rest.
  TSystemState* states[] = {new TChooseProfileSS, new TStartSS,  new TStartDebugSS, new TIntroSS,
                            new TBootupSS,        new TLegalSS,  new TAttractSS,    new TGameSS,
                            new TExitSS,          new TChooseMapSS, new TDirtyDiscSS, new TCreditsSS};
  HRESULT result = 0;
  for (TSystemState* state : states) {
    // After the first failure no further state is offered, and each remaining one is deleted. If
    // the fourth of the twelve fails, the first three stay in the machine, nine are deleted and
    // the result is E_FAIL.
    if (result >= 0 && machine->AddState(state) >= 0) continue;
    result = E_FAIL;
    delete state;
  }
  return result;
}

void StartGameWithMapName(TSystemState* from, const char* mapName) {
  TKZStateMachine* machine = from->GetOwner();
  auto* game = machine ? static_cast<TGameSS*>(machine->FindState(KZStateNameHash("Game"))) : nullptr;
  if (game) {
    // A running Game state loads the map at once. Otherwise the name is left with it as pending,
    // so the caller still has to change to "Game". When there is no such state, only the song is
    // stopped.
    if (machine->GetCurrentState() == game)
      game->LoadMapByName(mapName);
    else
      game->SetPendingMapName(mapName);
  }
  if (from->GetDisplay()) from->GetDisplay()->StopSong();
}

// ---------------------------------------------------------------------------
// Bootup.

void TBootupSS::PictureNames(const char* language, std::string* legal, std::string* loading) {
  // The word names the pictures' files: one that is no plain word (a path,
  // say) counts as no language.
  const std::string word = language && IsSafeLanguageWord(language) ? language : "";
  // A word that passes the check but is not listed below is used whole as the suffix. The
  // comparison is case-sensitive: "FRENCH" gives Vorthane_Legal_FRE.dds, and an empty word falls
  // back to ENG.
  std::string suffix = word;
  if (word == "FRENCH") suffix = "FRE";
  else if (word == "GERMAN") suffix = "GER";
  else if (word == "ITALIAN") suffix = "ITA";
  else if (word == "SPANISH") suffix = "SPA";
  else if (word == "ENGLISH" || word.empty()) suffix = "ENG";
  *legal = "Vorthane_Legal_" + suffix + ".dds";
  *loading = "Vorthane_Loading_" + suffix + ".dds";
}

void TBootupSS::SetOwner(TKZStateMachine* machine) {
  TSystemState::SetOwner(machine);
  // Attaching resets the phase, and without a display Enter leaves it at kNew, for which OnUpdate
  // has no work.
  phase_ = kNew;
  countdown_ = 0;
}

void TBootupSS::Enter(uint32_t previousId) {
  AchievementStartHook();
  TSystemState::Enter(previousId);
  if (!display_) return;
  std::string legal, loading;
  PictureNames(display_->GetLanguage().CStr(), &legal, &loading);
  // Both pictures are queued before StartLoading, so one batch covers them and OnUpdate has a
  // single event to wait for.
  AddSplashTexture(display_, legal.c_str());
  AddSplashVideo(display_, loading.c_str());
  display_->GetSplashLoader().StartLoading();
  phase_ = kWaitingSplash;
}

void TBootupSS::OnUpdate(int64_t elapsed) {
  if (!display_) return;
  // Updates come every frame, so the phase is logged only when it differs from the last one
  // logged.
  if (phase_ != loggedPhase_) {
    DebugPrintf("Bootup phase %d", kDebugInfo, phase_);
    loggedPhase_ = phase_;
  }
  switch (phase_) {
    case kWaitingSplash:
      // Wait(0) polls the event and returns at once. Blocking here would hold up the thread that
      // runs the updates.
      if (display_->GetSplashLoader().GetBatchLoadedEvent().Wait(0)) {
        CollectLoadedSplashItems(display_);
        display_->RequestSong(kTitleSongFile);
        phase_ = kWaitingSong;
      }
      break;
    case kWaitingSong:
      if (display_->GetSongState() == 2) phase_ = kLoadingPacks;
      break;
    case kLoadingPacks:
      if (display_->GetSplashLoader().GetBatchLoadedEvent().Wait(0)) {
        TEStringList& packs = display_->GetPackList();
        // The list is emptied, then gets four fixed packs and the voice pack of the dictionary's
        // language; ENGLISH, for one, gives MinionVoiceData_ENGLISH.vpk. It stays in the display
        // afterwards: the start screen reloads from this same list, and the exit screen empties
        // it.
        packs.SetCount(0);
        const TEString voice = TEString("MinionVoiceData_")
                                   .AppendCString(TEDictionaryManager::GetInstance()->GetLanguage().CStr())
                                   .AppendCString(".vpk");
        for (const char* name : {"System.spk", "Interface.rpk", "TutorialMessages.rpk", "PC Pack.rpk"})
          packs.Add(name, 0);
        packs.Add(voice.CStr(), 0);
        if (TKZResourcePackLoader* loader = display_->GetResourcePackLoader()) loader->Start(packs, false);
        phase_ = kWaitingPacks;
      }
      break;
    case kWaitingPacks:
      if (!LoaderBusy(display_)) {
        IsAchievementSignInComplete();
        display_->SetSplashFade(kScreenStatesFadeSeconds, kScreenStatesFadeSeconds);
        phase_ = kWaitingSystemPack;
      }
      break;
    case kWaitingSystemPack: {
      // The order matters from here: the pack is activated, then its kind is checked, and only
      // then is the game started on it. While nothing can be activated the phase stays, so the
      // next update tries again.
      if (!display_->ActivateLoadedSystemPack()) break;  // none yet: wait
      // A file of another kind under the system pack's name (another pack
      // copied over it) is refused as a damaged one.
      if (!HasGameSystemPack(display_)) {
        DebugPrintf("Resource pack %sSystem.spk is not a system pack", kDebugError,
                    display_->GetResourcesPath().CStr());
        ChangeState("DirtyDisc");
        break;
      }
      if (display_->StartGame() < 0) {
        ChangeState("DirtyDisc");
        break;
      }
      // Reached only once the game has started. BeginResolutionCheck moves the phase on, so this
      // block does not run a second time.
      RegisterExpansionPacks();
      BeginResolutionCheck(false);
      break;
    }
    case kResolutionCheck:
      UpdateResolutionCheck(elapsed);
      break;
    default:
      break;
  }
}

void TBootupSS::ToIntro() {
  phase_ = kToIntro;
  ChangeState("Intro");
}

void TBootupSS::BeginResolutionCheck(bool force) {
  // The phase is set first because ToIntro may replace it below. A question is needed only in full
  // screen, when no good mode is remembered (a width or height of -1) or when the current refresh,
  // width or height differs from it. With 1920 by 1080 remembered, running at 1280 by 720 asks.
  phase_ = kResolutionCheck;
  bool needed = false;
  if (display_->IsFullScreenDisplay()) {
    TDisplayModeRecord good = display_->GetLastKnownGoodDisplay();
    if (good.width == -1 || good.height == -1) {
      good.windowed = true;
      needed = true;
    } else {
      const TDisplayModeRecord now = display_->GetCurrentDisplayMode();
      needed = now.refresh != good.refresh || now.width != good.width || now.height != good.height;
    }
  }
  // Nobody could answer the check on a headless display: it would only
  // hold the boot up until its time-out.
  TMessageBoxWindow* box = FirstMessageBox(display_);
  if ((!needed && !force) || !box || display_->IsHeadless()) {
    ToIntro();
    return;
  }
  AskFirstClient(display_, Translate("SYSTEM_RPK@MESSAGES@PC_RESOLUTIONCHECK").CStr(), 2);
  // The text goes up with its placeholder still in it; the first update after this writes the
  // remaining seconds into it.
  countdown_ = kCheckCountdown;
}

void TBootupSS::UpdateResolutionCheck(int64_t elapsed) {
  TMessageBoxWindow* box = FirstMessageBox(display_);
  if (!box) {
    ToIntro();
    return;
  }
  countdown_ -= elapsed;
  // The countdown is in microseconds and is rounded to the nearest second: 9,600,000 shows 10 and
  // 9,400,000 shows 9.
  const long seconds = std::lround(static_cast<double>(countdown_) * 0.000001);
  box->SetText(TELocalizedString::FromKey(
      FormatCountdownText(Translate("SYSTEM_RPK@MESSAGES@PC_RESOLUTIONCHECK").CStr(), static_cast<int32_t>(seconds))
          .c_str()));
  if (box->IsWaiting() && countdown_ > 0) return;
  // Running out of time counts as a refusal, so a mode that leaves the player with an unreadable
  // picture is undone without any input. This holds even if an answer arrives in the same update.
  const int32_t answer = countdown_ <= 0 ? 2 : box->GetAnswer();
  box->Hide();
  const TDisplayModeRecord none;
  if (answer == 1) {
    if (display_->IsFullScreenDisplay()) {
      TDisplayModeRecord now = display_->GetCurrentDisplayMode();
      // The accepted mode is stored as the known good one with its windowed mark cleared, which is
      // what lets the next boot skip the question. Outside full screen a blank record is stored
      // instead.
      now.windowed = false;
      display_->SaveLastKnownGoodDisplayMode(now);
    } else {
      display_->SaveLastKnownGoodDisplayMode(none);
    }
    display_->SaveProfile(0);
    ToIntro();
  } else if (answer == 2) {
    const TDisplayModeRecord good = display_->GetLastKnownGoodDisplay();
    if (good.width != -1 && good.height != -1) {
      // A refusal first goes back to the remembered mode. The record is then blanked and the
      // question asked again with force, so the restored mode needs its own confirmation and gets
      // a fresh countdown.
      display_->ApplyDisplayMode(good.refresh, good.width, good.height, false);
      display_->EnterFullScreenDisplay();
      display_->SaveLastKnownGoodDisplayMode(none);
      BeginResolutionCheck(true);
    } else if (display_->IsFullScreenDisplay()) {
      // With no good mode to return to, full screen itself is given up, and the windowed choice is
      // saved to the profile so that it outlasts this run.
      display_->SetWindowedOption(true);
      display_->LeaveFullScreenDisplay();
      display_->SaveLastKnownGoodDisplayMode(none);
      display_->SaveProfile(0);
      ToIntro();
    } else {
      ToIntro();
    }
  }
}

std::string FormatCountdownText(const char* text, int32_t seconds) {
  // The translated text is data: its first "%d" (or "%i") takes the number;
  // nothing in it is used as a format.
  std::string out = text ? text : "";
  const std::string number = std::to_string(seconds);
  // "%d" is looked for first and "%i" only when there is none; just one placeholder is replaced.
  // With 15 seconds, "Keep? %d" becomes "Keep? 15", and "Keep?" without a placeholder also becomes
  // "Keep? 15".
  size_t at = out.find("%d");
  if (at == std::string::npos) at = out.find("%i");
  if (at != std::string::npos) out.replace(at, 2, number);
  else out += " " + number;
  return out;
}

// ---------------------------------------------------------------------------
// Legal.

void TLegalSS::SetOwner(TKZStateMachine* machine) {
  TSystemState::SetOwner(machine);
  OwnWindow(window_, this);
}

void TLegalSS::Enter(uint32_t previousId) {
  TSystemState::Enter(previousId);
  window_->Show();
  countdown_ = kShowTime;
}

void TLegalSS::OnUpdate(int64_t elapsed) {
  // A long stall (loading) does not eat the legal screen's time.
  if (elapsed >= 1000000) return;
  countdown_ -= elapsed;
  // The screen leaves once the countdown is below zero. Updates of 999,999 microseconds count in
  // full, while one of 1,000,000 is dropped whole by the test above.
  if (countdown_ < 0) ChangeState("Intro");
}

void TLegalSS::Exit(uint32_t nextId) {
  TSystemState::Exit(nextId);
  window_->Hide();
}

// ---------------------------------------------------------------------------
// Intro.

void TIntroSS::Enter(uint32_t previousId) {
  TSystemState::Enter(previousId);
  // A start map given at startup skips the videos; ChooseProfile, which Finish then goes to, is
  // the state that loads it.
  if (display_ && display_->GetStartMapText().Length() > 0) {
    Finish();
    return;
  }
  step_ = 0;
  if (!PlayStateVideo("Title_Publisher.bik", false)) AdvanceIntro();
}

void TIntroSS::Finish() {
  // Step 4 has no case in AdvanceIntro, so an update or key press that comes in before the state
  // is left cannot ask for the change again.
  step_ = 4;
  const bool developer = display_ && display_->IsDeveloperStart() && display_->GetStartMapText().Length() == 0;
  ChangeState(developer ? "StartDebug" : "ChooseProfile");
}

void TIntroSS::AdvanceIntro() {
  // step_ is the video now playing, and it is set before the next one is tried. A video that
  // cannot be played is passed over: if the developer title fails, the step goes straight from 0
  // to 3, and if that video fails too the intro finishes.
  switch (step_) {
    case 0:
      step_ = 1;
      if (PlayStateVideo("Title_Developer.bik", false)) break;
      step_ = 3;
      if (!PlayStateVideo("Title_amBX.bik", false)) Finish();
      break;
    case 1:
      step_ = 3;
      if (!PlayStateVideo("Title_amBX.bik", false)) Finish();
      break;
    case 3:
    case 2:
      Finish();
      break;
    default:
      break;
  }
}

void TIntroSS::OnUpdate(int64_t) {
  TVideoPlayer* player = display_ ? display_->GetVideoPlayer() : nullptr;
  // The end of a video and a key or mouse press take the same way through AdvanceIntro, so
  // skipping moves on by one video, not to the end of the intro.
  if (!player || player->GetState() == TVideoPlayer::kStopped) AdvanceIntro();
}

void TIntroSS::OnKeyEvent(const TInputEvent& event, TKeyboard*) {
  if (IsPress(event) && (event.code == kKeyEnter || event.code == kScreenStatesKeyEscape || event.code == kKeySpace))
    AdvanceIntro();
}

void TIntroSS::OnPointerEvent(const TInputEvent& event, TEObject*) {
  if (IsPress(event)) AdvanceIntro();
}

// ---------------------------------------------------------------------------
// ChooseProfile.

void TChooseProfileSS::SetOwner(TKZStateMachine* machine) {
  TSystemState::SetOwner(machine);
  // The title video plays on the first visit after attaching; later visits fade straight to the
  // profile list.
  firstTime_ = 1;
  OwnWindow(window_, this);
  window_->SetOwnerState(this);
}

void TChooseProfileSS::Enter(uint32_t previousId) {
  TSystemState::Enter(previousId);
  if (!display_) return;
  // Back here while the run's start map loads: its load failed.
  if (display_->IsStartMapLoading()) display_->NoteBootFailure(kBootFailureStartMap);
  display_->RequestSong(kTitleSongFile);
  selected_ = -1;
  if (display_->StartMapFromStartupText()) {
    // The start map passes over the profile choice, whose hand-off reads the
    // save index: the game's save windows need it all the same.
    RequestSaveIndex();
    return;
  }
  if (firstTime_) {
    PlayStateVideo("Title_Game.bik", false);
    phase_ = kTitleVideo;
    firstTime_ = 0;
    return;
  }
  TScreenFade& fade = display_->GetDisplayFade();
  // OnProfileReady took the fade to 1 when the screen was last left, so it has to be brought back
  // to 0 or the list would stay covered.
  fade.Start(kScreenStatesFadeSeconds, fade.colour, 0.0f);
  ShowProfileWindow();
}

void TChooseProfileSS::ShowProfileWindow() {
  window_->Show();
  FillProfileNames();
  display_->ShowMenuCursor();
  phase_ = kChoosing;
  // The title video may still be open when a key press skips it, so it is closed before the
  // looping background starts.
  CloseStateVideo();
  PlayStateVideo("Start_Loop.bik", true);
}

void TChooseProfileSS::FillProfileNames() {
  TKZOptionsStorePC* store = display_->GetProfileStore();
  std::vector<std::string> names;
  int32_t current = -1;
  if (store) {
    TEStringList list;
    store->ListProfileNames(list);
    for (int32_t i = 0; i < list.GetCount(); ++i) names.emplace_back(list.GetItem(i)->CStr());
    // Without a store the current index stays -1 and the window gets an empty list.
    current = store->GetCurrentProfile();
  }
  window_->SetProfileNames(names);
  window_->ShowProfileList(current);
}

void TChooseProfileSS::SkipTitleVideo(const TInputEvent& event) {
  if (IsPress(event) && phase_ == kTitleVideo) ShowProfileWindow();
}

void TChooseProfileSS::OnUpdate(int64_t) {
  if (!display_) return;
  TMessageBoxWindow* box = FirstMessageBox(display_);
  // Without a box the answer is 0, which no case acts on, so the cases below can use the box
  // unchecked once they see 1 or 2.
  const int32_t answer = box ? box->GetAnswer() : 0;
  switch (phase_) {
    case kTitleVideo: {
      TVideoPlayer* player = display_->GetVideoPlayer();
      if (!player || player->GetState() != TVideoPlayer::kPlaying) ShowProfileWindow();
      break;
    }
    case kReadingIndex: {
      // The save index read ends the hand-off once the manager is idle.
      TKZClient* client = display_->GetClient(0);
      auto* manager = client ? static_cast<TKZSaveGameManager*>(client->GetSaveGameManager()) : nullptr;
      // No client or no save manager means there is nothing to wait for, and the hand-off goes on
      // at once.
      if (!manager || !manager->IsBusy()) OnProfileReady();
      break;
    }
    case kLeaving:
      // The change waits until the fade started by OnProfileReady has ended, so the profile screen
      // is not cut off in view.
      if (!display_->GetDisplayFade().active) ChangeState("Game");
      break;
    case kAskingExit:
      if (answer == 1) {
        box->Hide();
        ChangeState("Exit");
      } else if (answer == 2) {
        box->Hide();
        phase_ = kChoosing;
        // HidePanels ran when the question was asked, so each way back to choosing must show the
        // list again; -1 preselects no profile.
        window_->ShowProfileList(-1);
      }
      break;
    case kErrorShown:
      if (answer == 1) {
        box->Hide();
        phase_ = kChoosing;
        window_->ShowProfileList(-1);
      }
      break;
    case kAskingDelete:
      if (answer == 1) {
        // The box is hidden before the deletion because a failure puts its error message into the
        // same box.
        box->Hide();
        if (display_->DeleteProfile(selected_) < 0) {
          ShowProfileError("SYSTEM_RPK@PROFILE_WINDOW@FILE_ERROR");
        } else {
          phase_ = kChoosing;
          // The names are read afresh after a deletion. The phase also returns to kChoosing, so
          // the next click selects a profile and does not delete another.
          FillProfileNames();
        }
      } else if (answer == 2) {
        box->Hide();
        phase_ = kChoosing;
        window_->ShowProfileList(-1);
      }
      break;
    default:
      break;
  }
}

void TChooseProfileSS::CreateProfile(const char* name) {
  // Requests in any other phase are dropped, for example while a question is open or the save
  // index is being read.
  if (phase_ != kChoosing && phase_ != kDeleteMode) return;
  TKZOptionsStorePC* store = display_ ? display_->GetProfileStore() : nullptr;
  if (!store) return;
  if (store->ProfileNameExists(name)) {
    ShowProfileError("SYSTEM_RPK@PROFILE_WINDOW@NAME_EXISTS");
    return;
  }
  int32_t index = -1;
  // CreateProfile reports the new profile's index, which is then selected directly. A failure of
  // either step shows the same file error, and only success goes on to the save index.
  if (store->CreateProfile(name, &index) < 0 || display_->SelectProfile(index) < 0) {
    ShowProfileError("SYSTEM_RPK@PROFILE_WINDOW@FILE_ERROR");
    return;
  }
  ProceedWithProfile();
}

void TChooseProfileSS::SelectProfile(int32_t index) {
  // The same click means two things: in kChoosing it loads the profile, in kDeleteMode it asks
  // before deleting. The index is kept in selected_ because the answer comes in a later update.
  if (phase_ == kChoosing) {
    if (display_->SelectProfile(index) < 0)
      ShowProfileError("SYSTEM_RPK@PROFILE_WINDOW@FILE_ERROR");
    else
      ProceedWithProfile();
  } else if (phase_ == kDeleteMode) {
    phase_ = kAskingDelete;
    selected_ = index;
    window_->HidePanels();
    AskFirstClient(display_, Translate("SYSTEM_RPK@PROFILE_WINDOW@REALLY_DELETE").CStr(), 2);
  }
}

void TChooseProfileSS::Exit() {
  // This is the window's exit choice; the overload taking a state id is the machine's call on
  // leaving. From delete mode it only steps back to choosing, and the question about leaving the
  // game comes from kChoosing alone.
  if (phase_ == kChoosing) {
    window_->HidePanels();
    AskFirstClient(display_, Translate("SYSTEM_RPK@MAINMENU@CONFIRM_EXIT_WINDOWS").CStr(), 2);
    phase_ = kAskingExit;
  } else if (phase_ == kDeleteMode) {
    phase_ = kChoosing;
    window_->ShowProfileList(-1);
  }
}

void TChooseProfileSS::ShowProfileError(const char* key) {
  AskFirstClient(display_, Translate(key).CStr(), 1);
  phase_ = kErrorShown;
  window_->HidePanels();
}

void TChooseProfileSS::ProceedWithProfile() {
  // The phase is set before the read is requested, and OnUpdate then waits for the manager to be
  // idle before the screen fades.
  phase_ = kReadingIndex;
  RequestSaveIndex();
}

void TChooseProfileSS::RequestSaveIndex() {
  TKZClient* client = display_->GetClient(0);
  auto* manager = client ? static_cast<TKZSaveGameManager*>(client->GetSaveGameManager()) : nullptr;
  if (!manager) return;
  // Saves made with content packs live in a folder of their own.
  if (manager->IsKindOf(TSaveGameManager::kClassId)) static_cast<TSaveGameManager*>(manager)->UseExpansionFolder();
  // This has to follow UseExpansionFolder, which settles the folder the saves are in; an index
  // read before it could describe the wrong set of saves.
  manager->LoadSaveIndex("SaveInfo.vsi");
}

void TChooseProfileSS::OnProfileReady() {
  phase_ = kLeaving;
  TScreenFade& fade = display_->GetDisplayFade();
  fade.Start(kScreenStatesFadeSeconds, fade.colour, 1.0f);
}

void TChooseProfileSS::Exit(uint32_t nextId) {
  TSystemState::Exit(nextId);
  window_->Hide();
  if (display_) display_->HideMenuCursor();
  // Enter's start-map path sets no phase, so a kLeaving left over from this visit would make the
  // next one ask for "Game" straight away.
  phase_ = kChoosing;
}

// ---------------------------------------------------------------------------
// Start.

void TStartSS::SetOwner(TKZStateMachine* machine) {
  TSystemState::SetOwner(machine);
  firstTime_ = 1;
  OwnWindow(window_, this);
  window_->SetOwnerState(this);
}

void TStartSS::Enter(uint32_t previousId) {
  TSystemState::Enter(previousId);
  if (!display_) return;
  if (TWindowManager* windows = display_->GetWindowManager()) {
    // Windows and backgrounds left by the state before are cleared first, so only this screen's
    // own window shows over the video.
    windows->CloseAllWindows();
    windows->HideBackgrounds();
  }
  QueueSetMutedCommand(false);
  if (TKZResourcePackLoader* loader = display_->GetResourcePackLoader()) {
    // The packs are reloaded from the list that Bootup filled. A loader that is still running is
    // left to finish.
    if (loader->GetStatus() != TKZResourcePackLoader::kStatusRunning) loader->Start(display_->GetPackList(), false);
  }
  g_startPending = true;
  if (firstTime_) {
    PlayStateVideo("Title_Game.bik", false);
    phase_ = kTitleVideo;
    firstTime_ = 0;
  } else {
    TScreenFade& fade = display_->GetDisplayFade();
    fade.Start(kScreenStatesFadeSeconds, fade.colour, 0.0f);
    phase_ = kShow;
  }
}

void TStartSS::OnUpdate(int64_t elapsed) {
  if (!display_) return;
  // The flag is cleared before the switch, so a start that waits only for the packs can go ahead
  // in this same update.
  if (!LoaderBusy(display_)) g_startPending = false;
  switch (phase_) {
    case kWaiting:
      if (countdown_ != 0) {
        countdown_ -= elapsed;
        if (countdown_ < 0) {
          phase_ = kToAttract;
          countdown_ = 0;
          ChangeState("Attract");
        }
      }
      break;
    case kShow:
      // The idle time is set here but runs down only in kWaiting, so waiting for the title song
      // takes nothing from it.
      countdown_ = kIdleTimeout;
      window_->Show();
      ResetMatchSettings();
      phase_ = kTitleSong;
      break;
    case kTitleSong:
      // State 2 moves on to the looping video and state 1 is left alone; any other state requests
      // the song again, which covers a song stopped by an earlier screen.
      if (display_->GetSongState() == 2)
        phase_ = kStartLoop;
      else if (display_->GetSongState() != 1)
        display_->RequestSong(kTitleSongFile);
      break;
    case kStartLoop:
      CloseStateVideo();
      PlayStateVideo("Start_Loop.bik", true);
      phase_ = kWaiting;
      break;
    case kTitleVideo: {
      TVideoPlayer* player = display_->GetVideoPlayer();
      if (!player || player->GetState() != TVideoPlayer::kPlaying) phase_ = kShow;
      break;
    }
    case kStarting:
      // Both conditions are needed: the fade hides the change, and the Game state must not be
      // entered while its packs are still being reloaded.
      if (!display_->GetDisplayFade().active && !g_startPending) {
        phase_ = kToGame;
        ChangeState("Game");
      }
      break;
    case kWaitingToLeave:
      if (!display_->GetDisplayFade().active) {
        phase_ = kLeavingToExit;
        window_->DeactivatePrompt();
        ChangeState("Exit");
      }
      break;
    default:
      break;
  }
}

void TStartSS::StartGame() {
  phase_ = kStarting;
  TScreenFade& fade = display_->GetDisplayFade();
  // The fade takes a full second while the packs are still loading and half a second otherwise,
  // which covers part of that wait.
  fade.Start(g_startPending ? 1.0f : kScreenStatesFadeSeconds, fade.colour, 1.0f);
}

void TStartSS::OnInputAction(const TInputEvent& event) {
  if (!IsPress(event)) return;
  if (phase_ == kTitleVideo) {
    // A press that skips the title video does nothing else; starting the game takes another press
    // once the phase is kWaiting.
    phase_ = kShow;
  } else if (phase_ == kWaiting && (event.code == kPadCentre2 || event.code == kPadA)) {
    StartGame();
  }
}

void TStartSS::OnKeyEvent(const TInputEvent& event, TKeyboard*) {
  if (IsPress(event) && phase_ == kTitleVideo) phase_ = kShow;
}

void TStartSS::Proceed() {
  if (phase_ == kWaiting) StartGame();
}

void TStartSS::StartGameWithMap(const char* mapName) {
  StartGameWithMapName(this, mapName);
  StartGame();
}

void TStartSS::Exit(uint32_t nextId) {
  TSystemState::Exit(nextId);
  window_->Hide();
}

// ---------------------------------------------------------------------------
// StartDebug and ChooseMap.

void TDeveloperSS::SetOwner(TKZStateMachine* machine) {
  TSystemState::SetOwner(machine);
  OwnWindow(window_, this);
}

void TDeveloperSS::Enter(uint32_t previousId) {
  TSystemState::Enter(previousId);
  window_->Show();
  if (display_) display_->SetActiveController(0);
}

void TDeveloperSS::Exit(uint32_t nextId) {
  TSystemState::Exit(nextId);
  window_->Hide();
}

void TDeveloperSS::ResetPlayerInputMode() {
  if (display_) display_->SetActiveController(-1);
}

TEString TDeveloperSS::GetGameFolder() const { return display_ ? display_->GetBasePath() : TEString(); }

void TStartDebugSS::Enter(uint32_t previousId) {
  TDeveloperSS::Enter(previousId);
  TResourceManager* manager = TResourceManager::From(core_ ? core_->GetResourceManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  // The window is set up even without a system pack and then gets null for the gameplay settings.
  GetWindow().SetupDomains(pack ? &pack->GetGameplaySettings() : nullptr);
}

void TStartDebugSS::OnKeyEvent(const TInputEvent& event, TKeyboard*) {
  // Escape acts here on its release, unlike in the intro, and only while busy_ is zero.
  if (event.kind == kInputReleased && event.code == kScreenStatesKeyEscape && busy_ == 0) ChangeState("Start");
}

void TStartDebugSS::StartGameWithMap(const char* mapName) {
  StartGameWithMapName(this, mapName);
  ChangeState("Game");
}

void TChooseMapSS::StartGameOnMap(const char* mapName) {
  // The change is asked for before the map is named. StartGameWithMapName handles both outcomes:
  // if Game is already current it loads the map, otherwise the name is left pending.
  ChangeState("Game");
  StartGameWithMapName(this, mapName);
}

// ---------------------------------------------------------------------------
// Attract.

void TAttractSS::Enter(uint32_t previousId) {
  TSystemState::Enter(previousId);
  PlayVideoPath("Video\\Attract.bik", false);
}

void TAttractSS::OnUpdate(int64_t) {
  TVideoPlayer* player = display_ ? display_->GetVideoPlayer() : nullptr;
  if (!player || player->GetState() == TVideoPlayer::kStopped) ChangeState("Start");
}

void TAttractSS::Exit(uint32_t nextId) {
  TVideoPlayer* player = display_ ? display_->GetVideoPlayer() : nullptr;
  // The video is still open when the state is left early, as by the quit message. The flag is set
  // before CloseVideo so that it is in place when the video closes.
  if (player && player->IsOpen()) {
    player->SetFlags(TVideoPlayer::kFlagReleasePending);
    player->CloseVideo();
  }
  TSystemState::Exit(nextId);
}

bool TAttractSS::HandleMessage(int32_t message, const void* data, int32_t length) {
  // A quit request only ends the demo video and returns to the start screen; it is reported as
  // handled and does not reach the base class.
  if (message == kMessageQuit) {
    ChangeState("Start");
    return true;
  }
  return TSystemState::HandleMessage(message, data, length);
}

// ---------------------------------------------------------------------------
// Credits.

void TCreditsSS::SetOwner(TKZStateMachine* machine) {
  TSystemState::SetOwner(machine);
  OwnWindow(window_, this);
}

void TCreditsSS::Enter(uint32_t previousId) {
  TSystemState::Enter(previousId);
  window_->Show();
  if (display_) display_->PlayStreamedSong("EndCredits.mp3");
}

void TCreditsSS::OnUpdate(int64_t) {
  if (window_->IsRollDone()) ChangeState("ChooseProfile");
}

void TCreditsSS::Exit(uint32_t nextId) {
  TSystemState::Exit(nextId);
  window_->Hide();
  QueueStopMusicCommand(0);
  if (display_) {
    TScreenFade& fade = display_->GetDisplayFade();
    // The target is the level the fade already has, so this changes its colour without moving the
    // level. Later fades that pass on fade.colour then use the new colour.
    fade.Start(fade.defaultFadeOut, 0xFFFFFF, fade.level);
  }
}

// ---------------------------------------------------------------------------
// DirtyDisc.

TDirtyDiscSS::~TDirtyDiscSS() {
  if (thread_) {
    // The thread must have ended before its object is released, or it would go on running on freed
    // memory.
    thread_->StopAndWait();
    thread_->Release();
    thread_ = nullptr;
  }
}

void TDirtyDiscSS::SetOwner(TKZStateMachine* machine) {
  TSystemState::SetOwner(machine);
  if (!thread_) thread_ = new TDirtyDiscThread;
  word_ = 0;
  value_ = 0.0f;
}

void TDirtyDiscSS::Enter(uint32_t previousId) {
  TSystemState::Enter(previousId);
  // The thread is made once in SetOwner and started here only if it is not already running, so
  // entering again does not start it twice. Shutdown stops it but keeps the object for the
  // destructor to release.
  if (thread_ && !thread_->IsRunning()) thread_->Start(0);
  if (display_) display_->NoteBootFailure(kBootFailureInstallFile);
}

void TDirtyDiscSS::Shutdown() {
  if (thread_) thread_->StopAndWait();
}

// ---------------------------------------------------------------------------
// Exit.

void TExitSS::BeginSignOut() {
  // Without an online back end there is nothing to sign out of.
  signOut_.done = 1;
}

void TExitSS::Enter(uint32_t previousId) {
  TSystemState::Enter(previousId);
  QueueStopMusicCommand(0);
  QueueKillAllSoundsCommand(nullptr, 0, false, false);
  if (!display_) return;
  display_->StopVideoAndSplash();
  phase_ = kStoppingVideos;
  display_->GetOnlineSignIn().SetAtRest();
  signOut_.display = display_;
  // done is cleared before the branch because BeginSignOut sets it at once; clearing it afterwards
  // would leave OnUpdate waiting for ever.
  signOut_.done = 0;
  if (!GetNetworkedFlag()) {
    signOut_.mode = 0;
    BeginSignOut();
  } else {
    signOut_.mode = 1;
    // In a network game the session has to end first. done stays 0 until HandleMessage receives
    // the session-ended message and calls BeginSignOut.
    PostNetworkThreadCommand(kNetEndSession, nullptr, 0);
  }
}

void TExitSS::OnUpdate(int64_t) {
  if (!display_) return;
  switch (phase_) {
    case kStoppingVideos:
      if (display_->IsVideoIdle()) phase_ = kUnloadingPacks;
      break;
    case kUnloadingPacks:
      if (!LoaderBusy(display_)) {
        // Starting the loader with an empty list replaces the packs in use with none. This waits
        // until an earlier load has finished, since the loader works through one list at a time.
        display_->GetPackList().SetCount(0);
        if (TKZResourcePackLoader* loader = display_->GetResourcePackLoader())
          loader->Start(display_->GetPackList(), false);
        phase_ = kWaiting;
      }
      break;
    case kWaiting:
      // The program is told to exit only when the loader is idle and the sign-out is done, in
      // whichever order they finish. kDone then keeps the request from being repeated.
      if (!LoaderBusy(display_) && signOut_.done) {
        display_->RequestExitFlag();
        phase_ = kDone;
      }
      break;
    default:
      break;
  }
}

bool TExitSS::HandleMessage(int32_t message, const void* data, int32_t length) {
  // signOut_.display is set in Enter, so a session that ends before this screen is entered goes to
  // the base class and does not count as a sign-out.
  if (message == kMessageSessionEnded && signOut_.display) {
    signOut_.mode = 0;
    BeginSignOut();
    return true;
  }
  return TSystemState::HandleMessage(message, data, length);
}
