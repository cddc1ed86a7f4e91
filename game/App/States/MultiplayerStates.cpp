/*
 * Drives the multiplayer menus from login and hub through map choice, split-screen start, match
 * creation, search, lobby and invitations. A state shows its window, reacts to input, messages and
 * updates, and names the next state by string. Online states poll the lobby kit under its lock and
 * change state after releasing it. Flags such as committed_ and leaving_ let one outcome win when
 * input, page changes and messages compete. Choices travel between states in the menu settings,
 * and the match settings record in the engine property store.
 */
#include "game/App/States/MultiplayerStates.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/System/EDebug.h"
#include "game/App/Display/OnlineSignIn.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/Display/ScreenFade.h"
#include "game/Menus/Core/MessageBoxWindow.h"
#include "game/Menus/Core/WindowManager.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "input/InputManager.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Core/KZStateMachine.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "platform/LobbyFlow.h"
#include "ui/Widgets/Label.h"

namespace {

constexpr float kMenuFadeSeconds = 0.5f;
constexpr int32_t kMenuAccept = 256;
constexpr int32_t kMenuBack = 257;

// The kit's current page id, 0 without one; the caller holds the lock.
uint32_t CurrentKitPage(plat::LobbyKit& kit) {
  plat::LobbyPage* page = kit.Flow().CurrentPage();
  return page ? page->Id() : 0;
}

TWindowManager* MenuWindowManager(TRenderDisplay* display) {
  return display ? display->GetWindowManager() : nullptr;
}

void ShowMenuBackgrounds(TRenderDisplay* display) {
  if (TWindowManager* manager = MenuWindowManager(display)) manager->ShowBackgrounds();
}

}  // namespace

// ---------------------------------------------------------------------------
// Routines of the game screen.

void ShowMessageAndGoBack(TGameSS* game, const char* textKey, const char* backState) {
  if (game) game->ShowMessageAndGoBack(textKey, backState);
}

void ReturnToFrontEnd(TGameSS* game) {
  if (game) game->ReturnToFrontEnd();
}

void ReturnToTitleScreen(TGameSS* game) {
  if (!game) return;
  if (TWindowManager* manager = MenuWindowManager(game->GetDisplay())) manager->HideBackgrounds();
  // The menus closed the title map's world: "ReturnToTitle" loads it again.
  game->GetMachine().ChangeState("ReturnToTitle");
}

// ---------------------------------------------------------------------------
// The bases.

template <class T>
T* TMenuGameState::SharedWindow(int32_t slot) {
  // The first caller for a slot creates the window and attaches it to the display's window
  // manager; later callers get the same object. The class check gives null when the slot already
  // holds a window of another type, so a caller must check its pointer before use.
  TGameSS* game = GetGameScreen();
  if (!game) return nullptr;
  TERef& shared = game->GetSharedMenuWindow(slot);
  if (!shared.Get()) {
    auto* window = new T;
    shared.Adopt(window);
    window->AttachTo(MenuWindowManager(display_));
  }
  return shared.Get()->IsKindOf(T::kClassId) ? static_cast<T*>(shared.Get()) : nullptr;
}

void TMenuGameState::Enter(uint32_t previousId) {
  TGameState::Enter(previousId);
  // The same state object can be entered again, so the flag that blocks a second answer has to be
  // cleared on entry. Otherwise the state would ignore its buttons the next time round.
  committed_ = 0;
}

void TMenuGameState::OnInputAction(const TInputEvent& event) {
  if (event.kind != kInputPressed) return;
  if (event.code == kMenuAccept)
    OnAccept();
  else if (event.code == kMenuBack)
    OnBack();
}

bool TMenuGameState::HandleMessage(int32_t message, const void*, int32_t) {
  // The default answers: 2, 3 and 22 are treated as a lost connection, 11 leads to the title
  // screen, and the rest is reported as not handled. A state for which message 2 is normal filters
  // it out before it calls this, as the hub and the match menu do.
  switch (message) {
    case 2:
    case 3:
    case 22:
      ConnectionLost();
      return true;
    case 11:
      ReturnToTitleScreen(GetGameScreen());
      return true;
    default:
      return false;
  }
}

void TMenuGameState::ConnectionLost() {
  ShowMessageAndGoBack(GetGameScreen(), kMenuConnectionLostText, "ReturnToTitle");
}

plat::LobbyKit* TMenuGameState::Kit() const { return display_ ? display_->GetLobbyKit() : nullptr; }

// False without a display, so a state that waits for a fade to end goes on instead of waiting for
// good.
bool TMenuGameState::FadeRuns() const { return display_ && display_->GetDisplayFade().active; }

void TMenuGameState::FadeTo(float level) {
  if (!display_) return;
  // Keeps the colour the fade already has and changes only the target level. The states here go to
  // 0 when a menu appears and to 1 before they leave for the front end or a split-screen match.
  TScreenFade& fade = display_->GetDisplayFade();
  fade.Start(kMenuFadeSeconds, fade.colour, level);
}

bool TMenuGameState::KitLeftPage(uint32_t page) const {
  plat::LobbyKit* kit = Kit();
  // A missing kit counts as having left the page, so callers treat it like a lost connection.
  // While the flow is busy the answer is false, because the page may still change; only a settled
  // page that differs from the expected one counts.
  if (!kit) return true;
  plat::LobbyLock hold(*kit);
  return !kit->Flow().IsBusy() && CurrentKitPage(*kit) != page;
}

TMultiplayerMenuSettings* TMenuGameState::Settings() const {
  TGameSS* game = GetGameScreen();
  return game ? &game->GetMenuSettings() : nullptr;
}

void TVexilPageState::SetOwner(TKZStateMachine* machine) {
  TMenuGameState::SetOwner(machine);
  committed_ = 0;
}

void TVexilPageState::Enter(uint32_t previousId) {
  TMenuGameState::Enter(previousId);
  // The page at entry is read here because OnUpdate reads it again only when the flow moves.
  // Without this, a flow that stands still would be reported as page 0.
  currentPage_ = 0;
  if (plat::LobbyKit* kit = Kit()) {
    plat::LobbyLock hold(*kit);
    currentPage_ = CurrentKitPage(*kit);
  }
}

void TVexilPageState::OnUpdate(int64_t) {
  plat::LobbyKit* kit = Kit();
  if (!kit) return;
  uint32_t page = 0;
  {
    plat::LobbyLock hold(*kit);
    // Step tells whether the flow moved. Between moves the id read earlier is used, and the local
    // copy carries it out of the locked block.
    if (kit->Flow().Step()) currentPage_ = CurrentKitPage(*kit);
    page = currentPage_;
  }
  // Outside the lock: the answer may fire actions or change state.
  if (page != ownPage_ || ownPage_ == 0) OnPageChanged(page);
}

void TNewMatchSearchWindowState::SetOwner(TKZStateMachine* machine) {
  TMenuGameState::SetOwner(machine);
  window_ = SharedWindow<TNewMatchSearchWindow>(kMenuWindowStatus);
}

void TNewMatchSearchWindowState::ShowStatus(const char* textKey, bool withBack) {
  if (!window_) return;
  // The status window is shared between states, so it is pointed at this one each time it is
  // shown; otherwise its callbacks could still go to the state that used it before.
  window_->SetOwner(this);
  window_->Show();
  window_->ShowStatus(textKey, withBack);
}

void TNewMatchSearchWindowState::Exit(uint32_t nextId) {
  TMenuGameState::Exit(nextId);
  if (!window_) return;
  // The owner is cleared only while it is still this state, so that a state which has already
  // taken the shared window does not lose it.
  if (window_->GetOwner() == this) window_->SetOwner(nullptr);
  window_->Hide();
}

// ---------------------------------------------------------------------------
// Show a message and go back; the login.

void TShowMessageAndGoBackState::Enter(uint32_t previousId) {
  TMenuGameState::Enter(previousId);
  // A target set beforehand wins. With 0 the player goes back to the state the message was raised
  // from.
  if (backId_ == 0) backId_ = previousId;
  if (display_) {
    TScreenFade& fade = display_->GetDisplayFade();
    // Lifts a fade the last screen left up, which would otherwise cover the message. A level at or
    // near 0 needs no new fade.
    if (fade.level > 0.0001f) fade.Start(kMenuFadeSeconds, fade.colour, 0.0f);
  }
  ShowStatus(text_.c_str(), true);
}

void TShowMessageAndGoBackState::OnBack() {
  if (committed_ || !owner_) return;
  auto* back = static_cast<TGameState*>(owner_->FindState(backId_));
  // An unknown target leaves the press without effect and the flags untouched. Once a target is
  // found, backId_ goes back to 0, so the next message without a target of its own returns to its
  // own previous state and not to this one's.
  if (!back) return;
  committed_ = 1;
  backId_ = 0;
  ChangeState(back->GetName());
}

bool TShowMessageAndGoBackState::HandleMessage(int32_t message, const void*, int32_t) {
  // Only the title request is handled. The connection messages the base class answers are left
  // alone, so they cannot replace the text being shown with a second message.
  if (message != 11) return false;
  ReturnToTitleScreen(GetGameScreen());
  return true;
}

void TLoginState::Enter(uint32_t previousId) {
  TMenuGameState::Enter(previousId);
  ShowMenuBackgrounds(display_);
  ShowStatus(kMenuPleaseWaitText, false);
  FadeTo(0.0f);
  // The sign-in is restarted before step 1 begins, as that step polls its outcome from the next
  // update on.
  if (display_) display_->GetOnlineSignIn().Restart(true);
  step_ = 1;
}

void TLoginState::OnUpdate(int64_t) {
  // Step 1 polls the sign-in. Steps 3 and 5 leave one update later, to next_ after a success or to
  // back_ after a failure that is not to be shown. Step 0 does nothing, which keeps a shown
  // failure from being raised again while the message state takes over.
  switch (step_) {
    case 1: {
      const TOnlineSignIn* flow = display_ ? &display_->GetOnlineSignIn() : nullptr;
      // No display counts as a failed sign-in, so the login always has a way out.
      const int32_t state = flow ? flow->GetState() : TOnlineSignIn::kFailed;
      if (state == TOnlineSignIn::kSignedIn) {
        step_ = 3;
      } else if (state == TOnlineSignIn::kFailed) {
        if (showError_) {
          step_ = 0;
          // The flow's own failure text is preferred; the general connection text stands in when
          // it is empty or there is no flow.
          const char* text = flow && !flow->GetFailureText().empty() ? flow->GetFailureText().c_str()
                                                                     : kMenuConnectionLostText;
          ShowMessageAndGoBack(GetGameScreen(), text, back_.c_str());
        } else {
          step_ = 5;
        }
      }
      break;
    }
    case 3:
      ChangeState(next_.c_str());
      break;
    case 5:
      ChangeState(back_.c_str());
      break;
    default:
      break;
  }
}

void TLoginState::Exit(uint32_t nextId) {
  if (display_)
    if (TMessageBoxWindow* box = display_->GetMessageBox()) box->Hide();
  TNewMatchSearchWindowState::Exit(nextId);
}

bool TLoginState::HandleMessage(int32_t message, const void* data, int32_t length) {
  // Messages outside 16 to 18 are deferred and those three are swallowed; either way the answer is
  // handled. The base class is not called, so a message 2 that arrives during the login does not
  // raise the connection-lost text.
  if (message < 16 || message > 18) DeferMessage(message, data, length);
  return true;
}

// ---------------------------------------------------------------------------
// The hub and the match menus.

void TMultiplayerMenuState::SetOwner(TKZStateMachine* machine) {
  TMenuGameState::SetOwner(machine);
  window_ = SharedWindow<TMultiplayerMenuWindow>(kMenuWindowHub);
  if (window_) window_->SetOwner(this);
  waiting_ = 0;
}

void TMultiplayerMenuState::Enter(uint32_t previousId) {
  TMenuGameState::Enter(previousId);
  ShowMenuBackgrounds(display_);
  if (window_) {
    window_->SetOwner(this);
    window_->Show();
    window_->ShowStatus(kMenuPleaseWaitText, false);
    window_->SetLegendMode(0);
  }
  FadeTo(0.0f);
  waiting_ = 1;
  // Clears what the last match left behind before the player can set up another.
  TMatchRecord::Get().Reset();
  if (display_) {
    display_->GetOnlineSignIn().PostNetworkReset();
    display_->RequestSong(kMenuSongFile);
  }
  // A flow still running is left alone: it settles and the hub goes on.
  if (display_) display_->GetOnlineSignIn().Restart(true);
}

void TMultiplayerMenuState::OnUpdate(int64_t) {
  const int32_t state = display_ ? display_->GetOnlineSignIn().GetState() : TOnlineSignIn::kFailed;
  // Success and failure both end the wait. Where the hub goes next is decided by the kit's page
  // further down, not by the sign-in's outcome.
  waiting_ = (state == TOnlineSignIn::kSignedIn || state == TOnlineSignIn::kFailed) ? 0 : 1;
  if (waiting_ || committed_) return;
  plat::LobbyKit* kit = Kit();
  bool busy = false;
  uint32_t page = 0;
  if (kit) {
    plat::LobbyLock hold(*kit);
    busy = kit->Flow().IsBusy();
    page = CurrentKitPage(*kit);
  }
  // committed_ is still 0 here, so a busy flow just makes the hub look again on the next update.
  // It is set only when the flow has settled, and from then on the decision is not repeated.
  if (kit && busy) return;
  committed_ = 1;
  // The match menu opens only from the kit's multiplayer page; any other page, or no kit, leads to
  // the title. Clearing ranked makes a choice from an earlier visit lapse.
  if (kit && page == plat::kLobbyPageMultiplayer) {
    if (TMultiplayerMenuSettings* settings = Settings()) settings->ranked = 0;
    ChangeState("MatchMenu");
  } else {
    ChangeState("ReturnToTitle");
  }
}

void TMultiplayerMenuState::Exit(uint32_t nextId) {
  TMenuGameState::Exit(nextId);
  if (window_) window_->Hide();
}

bool TMultiplayerMenuState::HandleMessage(int32_t message, const void* data, int32_t length) {
  // The hub's own reset answers with message 2: not a lost connection here.
  if (message == 2) return false;
  return TMenuGameState::HandleMessage(message, data, length);
}

void TMatchMenuState::SetOwner(TKZStateMachine* machine) {
  TVexilPageState::SetOwner(machine);
  window_ = SharedWindow<TMatchMenuWindow>(kMenuWindowMatch);
}

void TMatchMenuState::Enter(uint32_t previousId) {
  previous_ = previousId;
  TVexilPageState::Enter(previousId);
  if (window_) {
    window_->SetMatchOwner(this);
    window_->Show();
    window_->SetLegendMode(1);
    const TMultiplayerMenuSettings* settings = Settings();
    if (TintLabel* title = window_->GetInnerTitle())
      title->SetTextKey(settings && settings->ranked ? "SYSTEM_RPK@LIVE_MATCH_TYPE@RANKED_TITLE"
                                                     : "SYSTEM_RPK@LIVE_MATCH_TYPE@NON_RANKED_TITLE");
  }
  committed_ = 0;
}

void TMatchMenuState::OnUpdate(int64_t elapsed) {
  TVexilPageState::OnUpdate(elapsed);
  // After OnBack this flag means the menu is on its way out: the page check below is skipped, and
  // the front end returns only when the fade has run its course, so the switch happens behind a
  // covered screen.
  if (committed_) {
    if (!FadeRuns()) {
      committed_ = 0;
      ReturnToFrontEnd(GetGameScreen());
    }
    return;
  }
  const bool lost = KitLeftPage(plat::kLobbyPageMultiplayer);
  if (lost) ConnectionLost();
}

bool TMatchMenuState::OnPageChanged(uint32_t page) {
  if (!committed_ && page != plat::kLobbyPageMultiplayer) ConnectionLost();
  return true;
}

void TMatchMenuState::OnBack() {
  if (committed_) return;
  committed_ = 1;
  FadeTo(1.0f);
}

void TMatchMenuState::OpenThroughItem(uint32_t item, const char* next) {
  // Shared by the three entries that go through a menu item of the kit. The item is selected under
  // the lock, which ends before the action runs, because the action's wait needs the kit's worker
  // to get in.
  if (committed_) return;
  committed_ = 1;
  if (plat::LobbyKit* kit = Kit()) {
    plat::LobbyLock hold(*kit);
    if (plat::LobbyPage* page = kit->Flow().CurrentPage()) page->SelectMenuItem(item);
  }
  if (display_) display_->RunOnlineAction(2000, true);
  ChangeState(next);
}

// Custom and quick match select the same item of the kit and differ only in the state that
// follows: the first lets the player pick a map, the second starts searching at once.
void TMatchMenuState::OpenCustomMatch() { OpenThroughItem(5004, "CustomMatch"); }
void TMatchMenuState::OpenQuickMatch() { OpenThroughItem(5004, "QuickMatchBusy"); }
void TMatchMenuState::OpenCreateMatch() { OpenThroughItem(5005, "CreateMatchChooseMap"); }

// No kit item is selected here, unlike the other entries: the invitations state does that itself
// when it is entered.
void TMatchMenuState::OpenInvites() {
  if (committed_) return;
  committed_ = 1;
  ChangeState("Invites");
}

void TMatchMenuState::Exit(uint32_t nextId) {
  currentPage_ = 0;
  TVexilPageState::Exit(nextId);
  if (!window_) return;
  window_->Hide();
  window_->SetMatchOwner(nullptr);
}

bool TMatchMenuState::HandleMessage(int32_t message, const void* data, int32_t length) {
  if (message == 2) return false;
  return TMenuGameState::HandleMessage(message, data, length);
}

void TRankedMenuState::SetOwner(TKZStateMachine* machine) {
  TGameState::SetOwner(machine);
  // This window belongs to the state and does not come from a shared slot. It is created once and
  // attached again on later calls. The other methods use it without a null check, so SetOwner has
  // to run before Enter.
  if (!window_) CreateWindowInto(window_);
  window_->SetRankedOwner(this);
  window_->AttachTo(MenuWindowManager(display_));
}

void TRankedMenuState::Enter(uint32_t previousId) {
  previous_ = previousId;
  TGameState::Enter(previousId);
  window_->Show();
  window_->SetLegendMode(1);
  if (display_) {
    TScreenFade& fade = display_->GetDisplayFade();
    fade.Start(kMenuFadeSeconds, fade.colour, 0.0f);
  }
}

void TRankedMenuState::Exit(uint32_t nextId) {
  TGameState::Exit(nextId);
  window_->Hide();
}

void TRankedMenuState::OnInputAction(const TInputEvent& event) {
  if (event.kind == kInputPressed && event.code == kMenuBack) ChangeState("MultiplayerMenu");
}

// The choice is kept in the menu settings, where the match menu reads it for its title and the
// create and search states for their fields.
void TRankedMenuState::ChooseRanked(bool ranked) {
  if (TGameSS* game = GetGameScreen()) game->GetMenuSettings().ranked = ranked ? 1 : 0;
  ChangeState("MatchMenu");
}

// ---------------------------------------------------------------------------
// Map choice.

void TChooseMapMenuState::SetOwner(TKZStateMachine* machine) {
  TMenuGameState::SetOwner(machine);
  window_ = SharedWindow<TChooseMapMenuWindow>(kMenuWindowMapChoice);
}

void TChooseMapMenuState::Enter(uint32_t previousId) {
  TMenuGameState::Enter(previousId);
  if (!window_) return;
  window_->SetOwner(this);
  window_->Show();
  window_->SetLegendMode(1);
  // Rows are added in the order of the map list, so the index the window reports later can be used
  // directly as an index into that list. Filtering or sorting here would make the chosen map
  // wrong. Without a list the window is filled with no rows.
  std::vector<TMapChoiceRow> rows;
  if (const MultiplayerMapList* list = GetMultiplayerMapList())
    for (const auto& entry : list->entries)
      rows.push_back({entry->displayKey.CStr(), entry->secondText.CStr()});
  window_->FillMapList(rows.data(), static_cast<int32_t>(rows.size()));
  committed_ = 0;
}

void TChooseMapMenuState::Exit(uint32_t nextId) {
  TMenuGameState::Exit(nextId);
  if (!window_) return;
  if (window_->GetOwner() == this) window_->SetOwner(nullptr);
  window_->Hide();
}

void TCreateMatchChooseMapState::OnUpdate(int64_t) {
  const bool lost = KitLeftPage(plat::kLobbyPageCreateMatch);
  // committed_ keeps a loss from being reported again on later updates, and keeps this check quiet
  // once the player has chosen a map or gone back.
  if (lost && !committed_) {
    committed_ = 1;
    ConnectionLost();
  }
}

void TCreateMatchChooseMapState::OnAccept() {
  if (committed_) return;
  committed_ = 1;
  // -1 is stored when there is no window. The map lookup later rejects it, so the create state
  // reports an error instead of creating a match on some other map.
  if (TMultiplayerMenuSettings* settings = Settings())
    settings->chosenMap = window_ ? window_->GetSelectedIndex() : -1;
  ChangeState("CreateMatch");
}

void TCreateMatchChooseMapState::OnBack() {
  if (committed_) return;
  committed_ = 1;
  if (display_) display_->RunOnlineAction(2002, true);
  ChangeState("MatchMenu");
}

void TSplitscreenChooseMapState::Enter(uint32_t previousId) {
  TChooseMapMenuState::Enter(previousId);
  ShowMenuBackgrounds(display_);
  FadeTo(0.0f);
  committed_ = 0;
  accepted_ = 0;
  if (display_) display_->RequestSong(kMenuSongFile);
}

void TSplitscreenChooseMapState::OnAccept() {
  if (accepted_) return;
  accepted_ = 1;
  if (TMultiplayerMenuSettings* settings = Settings())
    settings->chosenMap = window_ ? window_->GetSelectedIndex() : -1;
  ChangeState("CreateSplitscreenMatch");
}

// accepted_ blocks a second answer on both routes, while committed_ marks only this one: OnUpdate
// sees it, waits for the fade and returns to the front end. Accepting a map changes state at once,
// with no fade.
void TSplitscreenChooseMapState::OnBack() {
  if (accepted_) return;
  accepted_ = 1;
  FadeTo(1.0f);
  committed_ = 1;
}

void TSplitscreenChooseMapState::OnUpdate(int64_t) {
  if (committed_ && !FadeRuns()) {
    committed_ = 0;
    ReturnToFrontEnd(GetGameScreen());
  }
}

// Handles only the title request. The connection messages the base class would answer are passed
// over, so a dropped connection does not throw the players out of the split-screen setup.
bool TSplitscreenChooseMapState::HandleMessage(int32_t message, const void*, int32_t) {
  if (message == 11) ReturnToTitleScreen(GetGameScreen());
  return message == 11;
}

// ---------------------------------------------------------------------------
// The split-screen match.

namespace {

MapListEntry* ChosenMapEntry(const TMultiplayerMenuSettings* settings) {
  const MultiplayerMapList* list = GetMultiplayerMapList();
  // A missing settings record or list, a choice of -1 and an index past the end all give null. A
  // non-null result therefore also proves that the settings and the list exist, which callers rely
  // on.
  if (!settings || !list || settings->chosenMap < 0 ||
      settings->chosenMap >= static_cast<int32_t>(list->entries.size()))
    return nullptr;
  return list->entries[static_cast<size_t>(settings->chosenMap)].get();
}

}  // namespace

// The mode is tested before the time, so a limit on a survival map makes no difference and gives
// 2. Any other mode gives 1 with a limit, such as 10 minutes, and 0 when minutes is 0.
int32_t TCreateSplitscreenMatchState::MatchKind(int32_t mapMode, int32_t minutes) {
  if (mapMode == kGameModeSurvival || mapMode == kGameModeSurvival2) return 2;
  return minutes > 0 ? 1 : 0;
}

void TCreateSplitscreenMatchState::SetOwner(TKZStateMachine* machine) {
  TMenuGameState::SetOwner(machine);
  window_ = SharedWindow<TNewMatchSearchWindow>(kMenuWindowStatus);
}

void TCreateSplitscreenMatchState::Enter(uint32_t previousId) {
  TMenuGameState::Enter(previousId);
  TMultiplayerMenuSettings* settings = Settings();
  const MapListEntry* entry = ChosenMapEntry(settings);
  const bool versus =
      entry && (entry->gameMode == kGameModePlunder || entry->gameMode == kGameModeDeathMatch);
  if (window_) {
    window_->SetOwner(this);
    window_->Show();
    window_->ShowStatus(entry ? entry->displayKey.CStr() : nullptr, false);
    window_->SetLegendMode(versus ? 4 : 8);
  }
  // The started flag is dropped only when the player comes from one of these two states. On any
  // other way in, such as from the map choice, it keeps its value.
  if (settings && (previousId == KZStateNameHash("Title") ||
                   previousId == KZStateNameHash("CheckSplitscreenContentPacks")))
    settings->splitScreenStarted = 0;
  cancelling_ = starting_ = waiting_ = 0;
  device_ = settings ? settings->secondDevice : -1;
  if (display_) {
    // Set directly instead of through Start: the screen is uncovered at once. White stays as the
    // colour for the fade in OnAccept, since FadeTo keeps whatever colour is set.
    TScreenFade& fade = display_->GetDisplayFade();
    fade.level = 0.0f;
    fade.colour = 0xFFFFFF;
  }
  if (window_) window_->SetLegendMode(4);
  // No second pad known, or the known one is not there: ask for it.
  if (device_ < 0 || !display_ || !display_->IsInputDeviceActive(device_)) PromptSecondPlayer();
}

void TCreateSplitscreenMatchState::PromptSecondPlayer() {
  if (window_) {
    window_->ShowStatus("SYSTEM_RPK@SPLITSCREEN@PRESS_A_ALT", false);
    window_->SetLegendMode(5);
  }
  // waiting_ lets OnSecondPadEvent react. With device_ at -1 the check for a lost pad in OnUpdate
  // stays quiet, so the prompt is not raised again on each update.
  waiting_ = 1;
  device_ = -1;
  if (display_) display_->AskForSecondPad(true);
}

void TCreateSplitscreenMatchState::OnSecondPadEvent(const TInputEvent& event, TEObject*) {
  // Only an accept press while the prompt is up counts; anything else the second pad sends is
  // ignored.
  if (!waiting_ || event.kind != kInputPressed || event.code != kMenuAccept) return;
  waiting_ = 0;
  if (display_) display_->AskForSecondPad(false);
  if (window_) {
    const MapListEntry* entry = ChosenMapEntry(Settings());
    window_->ShowStatus(entry ? entry->displayKey.CStr() : nullptr, false);
    window_->SetLegendMode(4);
  }
  device_ = 1;
  // Enter reads this value when the state is entered again, and skips the prompt if that device is
  // active.
  if (TMultiplayerMenuSettings* settings = Settings()) settings->secondDevice = device_;
}

// Only begins the fade; OnUpdate starts the match when the screen is covered. From here on
// starting_ also shuts out a cancel, which would otherwise end the split screen under a match
// about to load.
void TCreateSplitscreenMatchState::OnAccept() {
  if (committed_ || cancelling_) return;
  committed_ = 1;
  FadeTo(1.0f);
  starting_ = 1;
}

void TCreateSplitscreenMatchState::CancelSplitscreen() {
  if (cancelling_ || starting_) return;
  // The views split only as the match starts: a known pad alone is no split
  // screen to end.
  if (device_ >= 0 && display_ && display_->GetSplitScreenMode() != 0) display_->EndSplitScreen();
  cancelling_ = 1;
}

// A cancel comes first, then a start, and the pad is checked only when neither is pending. A pad
// lost during the fade to the match therefore does not bring the prompt back.
void TCreateSplitscreenMatchState::OnUpdate(int64_t) {
  if (cancelling_) {
    cancelling_ = 0;
    ChangeState("SplitscreenChooseMap");
  } else if (starting_) {
    if (FadeRuns()) return;
    starting_ = 0;
    StartMatch();
  } else if (device_ >= 0 && display_ && !display_->IsInputDeviceActive(device_)) {
    // The known pad went away: ask again.
    PromptSecondPlayer();
    if (TMultiplayerMenuSettings* settings = Settings()) settings->secondDevice = -1;
  }
}

void TCreateSplitscreenMatchState::StartMatch() {
  TGameSS* game = GetGameScreen();
  TMultiplayerMenuSettings* settings = Settings();
  MapListEntry* entry = ChosenMapEntry(settings);
  // A found entry implies that the settings exist, so they are used below without a check of their
  // own. A failure returns the player to the map choice instead of the title.
  if (!game || !entry) {
    ShowMessageAndGoBack(game, "SYSTEM_RPK@MP_ERROR_MESSAGES@CREATE_FAILED", "SplitscreenChooseMap");
    return;
  }
  // A negative limit is taken as none, so the time passed on is never below zero.
  const int32_t minutes = entry->timeLimit > 0 ? entry->timeLimit : 0;
  const int32_t kind = MatchKind(entry->gameMode, minutes);
  // The current match: the map's own limits, never ranked. Its mode is the
  // map's, which picks the score window the match ends in.
  MatchRecord& info = GetMatchRecord();
  info.active = 1;
  info.timeLimit = minutes;
  info.scoreLimit = entry->scoreLimit;
  info.map = entry;
  info.byte1 = 0;
  {
    // The shared match record is written under its guard, in a block of its own so that the guard
    // is released before the display and the map loader are called.
    TMatchRecord::Guard guard;
    TMatchRecord::Get().mode = entry->gameMode;
    TMatchRecord::Get().active = true;
    TMatchRecord::Get().scoreLimit = entry->scoreLimit;
  }
  settings->secondDevice = 0;
  // Two views, stacked: the second player's client and pad.
  if (display_) display_->BeginSplitScreen(0, 2);
  // The limit is passed on in seconds: 10 minutes become 600. The views are split before the map
  // starts, so if it fails to start the split is undone again and splitScreenStarted keeps its old
  // value.
  if (game->StartSplitScreenMap(entry->mapFile.CStr(), false, kind, static_cast<float>(minutes) * 60.0f))
    settings->splitScreenStarted = 1;
  else if (display_)
    display_->EndSplitScreen();
}

void TCreateSplitscreenMatchState::Exit(uint32_t nextId) {
  TMenuGameState::Exit(nextId);
  // The request for a second pad is withdrawn on the way out whatever the route, as the player may
  // leave while the prompt is still up.
  waiting_ = 0;
  if (display_) display_->AskForSecondPad(false);
  if (!window_) return;
  if (window_->GetOwner() == this) window_->SetOwner(nullptr);
  window_->Hide();
}

bool TCreateSplitscreenMatchState::HandleMessage(int32_t message, const void*, int32_t) {
  if (message == 11) ReturnToTitleScreen(GetGameScreen());
  return message == 11;
}

// ---------------------------------------------------------------------------
// The match settings record.

void StoreMatchSettingsRecord(const TMatchSettings* settings) {
  // Null clears the record by storing zero bytes, which ReadMatchSettingsBytes returns as an empty
  // vector. The settings are encoded before the store is locked, so the lock is held only for the
  // write.
  TKZPropertyStore* store = GetEnginePropertyStore();
  if (!store) return;
  uint8_t bytes[kMatchSettingsSize] = {};
  if (settings) EncodeMatchSettings(*settings, bytes);
  store->Lock();
  store->SetData(bytes, settings ? static_cast<int32_t>(kMatchSettingsSize) : 0, TKZPropertyStore::KeyOf("GameSettings"));
  store->Unlock();
}

std::vector<uint8_t> ReadMatchSettingsBytes() {
  TKZPropertyStore* store = GetEnginePropertyStore();
  if (!store) return {};
  const uint32_t key = TKZPropertyStore::KeyOf("GameSettings");
  store->Lock();
  // A value of another type under this key counts as no record, the same as a length of 0.
  const uint32_t size = store->GetType(key) == TKZPropertyStore::kTypeData ? store->GetLength(key) : 0;
  // A record longer than expected is not read. It comes back as one zero byte more than the right
  // size, which is enough for the decoder to turn it down, and the stored length never decides how
  // much memory is taken.
  std::vector<uint8_t> bytes(size > kMatchSettingsSize ? kMatchSettingsSize + 1 : size);
  if (size > 0 && size <= kMatchSettingsSize) {
    int32_t length = static_cast<int32_t>(size);
    store->GetData(bytes.data(), &length, key);
    // GetData may report fewer bytes than asked for. The vector follows the real length, so a
    // short read is seen as a wrong size and not as settings padded with zeros.
    bytes.resize(length > 0 ? static_cast<size_t>(length) : 0);
  }
  store->Unlock();
  return bytes;
}

// ---------------------------------------------------------------------------
// Creating a match.

namespace {

const MapListEntry* ChosenMap(const TMultiplayerMenuSettings* settings);

void SetPageField(plat::LobbyPage* page, uint32_t field, const std::string& text) {
  if (page) page->SetField(field, text);
}

}  // namespace

TCreateMatchWindow* TCreateMatchState::GetCreateMatchWindow() {
  if (!window_) window_ = SharedWindow<TCreateMatchWindow>(kMenuWindowCreateMatch);
  return window_;
}

void TCreateMatchState::SetOwner(TKZStateMachine* machine) {
  TVexilPageState::SetOwner(machine);
  GetCreateMatchWindow();
  committed_ = 0;
}

void TCreateMatchState::Enter(uint32_t previousId) {
  TVexilPageState::Enter(previousId);
  committed_ = 0;
  const TMultiplayerMenuSettings* settings = Settings();
  const MapListEntry* map = ChosenMap(settings);
  // OnAccept runs from inside Enter here, and again below when there is no window. That works only
  // because committed_ is 0 by now; with the flag set it would return at once and the state would
  // stay without a window and without a way on.
  if (settings && settings->ranked) {
    // Ranked matches take the map's defaults, unseen.
    OnAccept();
    return;
  }
  if (!window_) {
    OnAccept();
    return;
  }
  window_->Show();
  window_->SetOwner(this);
  const bool versus = map && (map->gameMode == kGameModePlunder || map->gameMode == kGameModeDeathMatch);
  const MultiplayerMapList* list = GetMultiplayerMapList();
  // A versus map came out of the map list, so the list exists and can be used here unchecked. The
  // other branch may have no map at all and tests both.
  if (versus) {
    window_->ApplyVersusLayout();
    window_->FillPlayerAndScoreTabs(*map, *list);
    window_->SetLegendMode(4);
  } else {
    window_->ApplyCoopLayout();
    if (map && list) window_->FillPlayerAndScoreTabs(*map, *list);
    window_->SetLegendMode(13);
  }
}

bool TCreateMatchState::OnPageChanged(uint32_t page) {
  if (page == plat::kLobbyPageConnectionError && !committed_) {
    committed_ = 1;
    ConnectionLost();
  }
  return true;
}

// Builds the match settings from the chosen map and the window's tabs, then writes them to the
// menu settings, to fields of the kit's current page and to the property store. All three are
// filled before the create action runs, and the network session is asked for only by the busy
// state that follows.
void TCreateMatchState::OnAccept() {
  if (committed_) return;
  committed_ = 1;
  TMultiplayerMenuSettings* settings = Settings();
  MultiplayerMapList* list = GetMultiplayerMapList();
  const MapListEntry* map = ChosenMap(settings);
  plat::LobbyKit* kit = Kit();
  // Any missing piece ends in the connection-lost message. committed_ is already set, so a further
  // press does not raise it twice.
  if (!settings || !list || !map || !kit) {
    ConnectionLost();
    return;
  }
  BuildGroupTables(list);
  const bool ranked = settings->ranked != 0;
  TMatchSettings record;
  record.mode = map->gameMode;
  record.mapId = map->nameChecksum;
  record.ranked = ranked ? 1 : 0;
  // Three sources: a ranked match takes the map's own limits, an unranked one without a window
  // gets no score limit and the first duration option, and otherwise the tabs decide, with those
  // same values as fallback.
  if (ranked || !window_) {
    record.scoreLimit = ranked ? map->scoreLimit : 0;
    record.minutes = ranked ? map->timeLimit : MatchDurationOptions().front();
  } else {
    // No score option selected (the map's default is none of them): no limit.
    record.scoreLimit = window_->SelectedValue(TCreateMatchWindow::kScoreTab, 0);
    record.minutes = window_->SelectedValue(TCreateMatchWindow::kDurationTab, MatchDurationOptions().front());
  }
  // The first entry of the friends tab, or none selected, means an open match with 2 public and 0
  // private slots; a later entry turns that round to 0 and 2. The page fields 1013 and 1014 follow
  // the same choice as "1" and "0", or "0" and "1".
  const bool open = ranked || !window_ || window_->GetSelected(TCreateMatchWindow::kFriendsTab) <= 0;
  record.publicSlots = open ? 2 : 0;
  record.privateSlots = open ? 0 : 2;
  settings->scoreLimit = record.scoreLimit;
  settings->timeLimit = record.minutes;
  settings->publicSlots = record.publicSlots;
  settings->privateSlots = record.privateSlots;
  settings->mapId = record.mapId;
  {
    plat::LobbyLock hold(*kit);
    plat::LobbyPage* page = kit->Flow().CurrentPage();
    SetPageField(page, 1015, ranked ? "Yes" : "No");
    SetPageField(page, 1020, std::to_string(record.mode));
    SetPageField(page, 1013, open ? "1" : "0");
    SetPageField(page, 1014, open ? "0" : "1");
    SetPageField(page, 1100, "0");
    SetPageField(page, 1101, "0");
    // Fields 1102 to 1106 belong to packs 1 to 5. A map of group 3 writes "2" to field 1104 and
    // "1" to the other four; a map outside these groups writes "1" to all five.
    for (int32_t pack = 1; pack <= 5; ++pack)
      SetPageField(page, static_cast<uint32_t>(1101 + pack), map->group == pack ? "2" : "1");
    // The slot is written counting from one, so slot 0 becomes "1". The custom search writes field
    // 1107 in the same form, and the two have to stay alike for a search to find the match.
    SetPageField(page, 1107, std::to_string(MapSlotOf(*list, record.mapId) + 1));
    SetPageField(page, 1108, "8");
  }
  StoreMatchSettingsRecord(&record);
  // Outside the lock: the wait lets the kit's worker answer.
  if (display_) display_->RunOnlineAction(plat::kLobbyCreate, true);
  ChangeState("CreateMatchBusy");
}

void TCreateMatchState::OnBack() {
  if (committed_) return;
  committed_ = 1;
  ChangeState("MultiplayerMenu");
}

void TCreateMatchState::Exit(uint32_t nextId) {
  currentPage_ = 0;
  TVexilPageState::Exit(nextId);
  if (!window_) return;
  if (window_->GetOwner() == this) window_->SetOwner(nullptr);
  window_->Hide();
}

void TCreateMatchBusyState::Enter(uint32_t previousId) {
  TNewMatchSearchWindowState::Enter(previousId);
  ShowStatus(kMenuPleaseWaitText, false);
  if (display_) {
    // The players are bound and the name is set before the command that creates the session, which
    // carries no data of its own. The name is copied out under the kit's lock so that the display
    // is called without it.
    display_->BindNetworkPlayers();
    if (plat::LobbyKit* kit = Kit()) {
      std::string name;
      {
        plat::LobbyLock hold(*kit);
        name = kit->Binding().PlayerName();
      }
      display_->SetNetworkPlayerName(name.c_str());
    }
    display_->PostNetworkCommand(kNetworkCommandCreateSession, nullptr, 0);
  }
}

void TCreateMatchBusyState::OnUpdate(int64_t) {
  plat::LobbyKit* kit = Kit();
  if (!kit || committed_) return;
  uint32_t page = 0;
  bool moved = false;
  {
    plat::LobbyLock hold(*kit);
    moved = kit->Flow().Step();
    page = CurrentKitPage(*kit);
  }
  // Pages count only on an update in which the flow moved, so the page the state was entered on is
  // not taken for an answer.
  if (!moved) return;
  // A failure page is answered with the kit's OK before the loss is reported. The waiting page is
  // the good outcome and opens the lobby.
  if (page == plat::kLobbyPageConnectionError || page == plat::kLobbyPageDeletingGame ||
      page == plat::kLobbyPageError) {
    committed_ = 1;
    if (display_) display_->RunOnlineAction(plat::kLobbyOk, false);
    ConnectionLost();
  } else if (page == plat::kLobbyPageWaitingForPlayers) {
    committed_ = 1;
    ChangeState("MatchLobby");
  }
}

bool TCreateMatchBusyState::HandleMessage(int32_t message, const void* data, int32_t length) {
  switch (message) {
    case kNetNotifySessionCreated:
      // The session exists on the network side: participation is opened first, then the kit is
      // told of the success. The state does not change here; OnUpdate does that when the kit
      // reaches its waiting page.
      if (plat::LobbyKit* kit = Kit()) {
        plat::LobbyLock hold(*kit);
        kit->Binding().OpenParticipation();
      }
      if (display_) display_->RunOnlineAction(plat::kLobbySuccess, false);
      DeferMessage(message, data, length);
      break;
    case 2:
    case 3:
    case 22:
    case kNetNotifyCreateFailed:
      // A failure can arrive both as a message and as a page of the kit. Whichever comes first
      // sets the flag, and the other is dropped.
      if (!committed_) {
        committed_ = 1;
        ConnectionLost();
      }
      break;
    default:
      // Deferred instead of dropped, because the lobby may have use for messages that arrive
      // before it has been entered, such as a player list.
      DeferMessage(message, data, length);
      break;
  }
  return true;
}

namespace {

const MapListEntry* ChosenMap(const TMultiplayerMenuSettings* settings) {
  const MultiplayerMapList* list = GetMultiplayerMapList();
  if (!settings || !list || settings->chosenMap < 0 ||
      settings->chosenMap >= static_cast<int32_t>(list->entries.size()))
    return nullptr;
  return list->entries[static_cast<size_t>(settings->chosenMap)].get();
}

}  // namespace

// ---------------------------------------------------------------------------
// Searching and joining.

namespace {

uint32_t g_menuSeed = 1;

constexpr const char* kSearchFailedText = "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@MATCH_SEARCH_FAILED";
constexpr const char* kFailedJoinText = "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@FAILED_JOIN";

// The search fields both searches write; the caller holds the kit's lock.
void WriteSearchFields(plat::LobbyPage* page, bool ranked, int32_t mode, const std::string& map) {
  if (!page) return;
  page->SetField(1015, ranked ? "Yes" : "No");
  page->SetField(1020, std::to_string(mode));
  page->SetField(1100, "ANY");
  page->SetField(1101, "ANY");
  const MultiplayerMapList* list = GetMultiplayerMapList();
  // A pack the player lacks is searched as "not needed".
  for (int32_t pack = 1; pack <= 5; ++pack)
    page->SetField(static_cast<uint32_t>(1101 + pack), HasMapGroup(list, pack) ? "ANY" : "1");
  // The caller passes either a slot number counted from one or "ANY", which the quick search uses
  // to leave the map open.
  page->SetField(1107, map);
  page->SetField(1108, "8");
}

}  // namespace

// Cut to 31 bits, the range MenuRandom keeps its state in.
void SetMenuRandomSeed(uint32_t seed) { g_menuSeed = seed & 0x7FFFFFFFu; }

double MenuRandom() {
  // A linear congruential step: the unsigned arithmetic wraps, and the mask keeps the low 31 bits.
  // Dividing by 2 to the power 31 gives a value from 0 up to but not including 1. A state of 0
  // becomes 12345 and returns about 0.00000575. The same seed gives the same sequence, so this is
  // for menu choices only.
  g_menuSeed = (12345u - g_menuSeed * 1043968403u) & 0x7FFFFFFFu;
  return static_cast<double>(g_menuSeed) * (1.0 / 2147483648.0);
}

std::vector<TSearchResultRow> ReadSearchResults(const plat::LobbyPage& page) {
  std::vector<TSearchResultRow> rows;
  const size_t count = std::min(page.RowCount(), plat::kLobbyMaxRows);
  for (size_t i = 0; i < count; ++i) {
    const plat::LobbyRow* row = page.Row(i);
    // Missing rows are skipped, so a position in the result need not match the row's position on
    // the page. That is why each result carries the row's id, which is what a later selection
    // uses.
    if (!row) continue;
    std::string host = page.Cell(i, 0);
    if (host.size() > plat::kLobbyMaxText) host.resize(plat::kLobbyMaxText);
    rows.push_back({row->id, std::move(host)});
  }
  return rows;
}

// Passes over matches whose host has the player's own name, so that a player does not join
// himself. The comparison is exact, upper and lower case included. The pointer leads into the
// given vector, which has to outlive its use.
const TSearchResultRow* FirstJoinableRow(const std::vector<TSearchResultRow>& rows, const std::string& player) {
  for (const TSearchResultRow& row : rows)
    if (row.host != player) return &row;
  return nullptr;
}

void TCustomMatchState::OnUpdate(int64_t) {
  const bool lost = KitLeftPage(plat::kLobbyPageBrowseMatches);
  if (lost && !committed_) {
    committed_ = 1;
    ConnectionLost();
  }
}

void TCustomMatchState::OnAccept() {
  if (committed_) return;
  committed_ = 1;
  TMultiplayerMenuSettings* settings = Settings();
  // An unbound list has no selection: the map chosen before stays.
  const int32_t selected = window_ ? window_->GetSelectedIndex() : -1;
  if (settings && selected >= 0) settings->chosenMap = selected;
  MultiplayerMapList* list = GetMultiplayerMapList();
  const MapListEntry* map = ChosenMap(settings);
  plat::LobbyKit* kit = Kit();
  if (!list || !map || !kit) {
    ConnectionLost();
    return;
  }
  BuildGroupTables(list);
  {
    plat::LobbyLock hold(*kit);
    // The settings are used unchecked from here on, because ChosenMap returns a map only when they
    // exist.
    WriteSearchFields(kit->Flow().CurrentPage(), settings->ranked != 0, map->gameMode,
                      std::to_string(MapSlotOf(*list, map->nameChecksum) + 1));
  }
  settings->mapId = map->nameChecksum;
  ChangeState("CustomMatchBusy");
}

void TCustomMatchState::OnBack() {
  if (committed_) return;
  committed_ = 1;
  // The kit goes back before the state changes, because the match menu reports a lost connection
  // when it finds the kit settled on any page but the multiplayer one.
  if (display_) display_->RunOnlineAction(plat::kLobbyBack, true);
  ChangeState("MatchMenu");
}

void TSearchMatchBusyState::StartSearch(int32_t limit) {
  ShowStatus("SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@DOING_SEARCH", true);
  cancel_ = 0;
  attempts_ = 0;
  limit_ = limit;
  joinRequested_ = 0;
  // Clears the record of an earlier match, so that the lobby cannot show old settings as those of
  // the match about to be joined.
  StoreMatchSettingsRecord(nullptr);
}

// Each update steps the flow and then acts on the page it has settled on. A result page is scanned
// for a match to join, a joining page leads to the network join, and an error page ends the search
// or gives up one join. The join itself completes through HandleMessage, not here.
void TSearchMatchBusyState::OnUpdate(int64_t) {
  plat::LobbyKit* kit = Kit();
  if (!kit || committed_) return;
  uint32_t page = 0;
  bool moved = false, busy = false;
  {
    plat::LobbyLock hold(*kit);
    moved = kit->Flow().Step();
    busy = kit->Flow().IsBusy();
    page = CurrentKitPage(*kit);
  }
  // These two pages are acted on at once, even while the flow is busy, but only in the update that
  // brought them up. The multiplayer page means the kit has left the search altogether.
  if (moved && page == plat::kLobbyPageConnectionError) {
    committed_ = 1;
    ConnectionLost();
    return;
  }
  if (moved && page == plat::kLobbyPageMultiplayer) {
    committed_ = 1;
    ChangeState("MultiplayerMenu");
    return;
  }
  // From here on only settled pages count, so an action is not fired into a flow that is still
  // moving. A cancel is likewise held back until a result or joining page comes up.
  if (busy) return;
  if (page == plat::kLobbyPageError) {
    // joinRequested_ tells what the error is about. Without a request the search itself failed and
    // the state ends with a message. After one it concerns that join: the kit is moved on and the
    // flag cleared, so another match can be tried.
    if (!joinRequested_) {
      committed_ = 1;
      if (display_) {
        display_->RunOnlineAction(plat::kLobbyCancel, false);
        display_->GetOnlineSignIn().Restart(false);
      }
      ShowMessageAndGoBack(GetGameScreen(), kSearchFailedText, "MultiplayerMenu");
    } else {
      if (display_) display_->RunOnlineAction(plat::kLobbyNext, false);
      joinRequested_ = 0;
    }
  } else if (page == plat::kLobbyPageBrowseResult) {
    if (cancel_) {
      committed_ = 1;
      if (display_) display_->RunOnlineAction(plat::kLobbyCancel, false);
      ChangeState("MultiplayerMenu");
    } else {
      ScanSearchResults();
    }
  } else if (page == plat::kLobbyPageJoiningGame) {
    if (cancel_) {
      committed_ = 1;
      if (display_) display_->RunOnlineAction(plat::kLobbyError, false);
      ChangeState("MultiplayerMenu");
    } else {
      RequestJoin();
    }
  }
}

void TSearchMatchBusyState::ScanSearchResults() {
  plat::LobbyKit* kit = Kit();
  if (!kit) return;
  bool joined = false;
  {
    plat::LobbyLock hold(*kit);
    plat::LobbyPage* page = kit->Flow().CurrentPage();
    const std::vector<TSearchResultRow> rows = page ? ReadSearchResults(*page) : std::vector<TSearchResultRow>();
    // The row found points into rows, so both have to live until the selection is done. joined is
    // true only when the kit took the selection and the join action; a refusal counts as a failed
    // attempt like an empty list.
    if (const TSearchResultRow* row = FirstJoinableRow(rows, kit->Binding().PlayerName())) {
      joined = page->SelectRow(row->id) && kit->Flow().FireAction(plat::kLobbyJoin);
      joinRequested_ = 0;
    }
  }
  if (joined) return;
  // Counts scans that led to no join. With a limit of 5 the first four are followed by a new
  // search, and the fifth ends with the search-failed text.
  if (++attempts_ >= limit_) {
    committed_ = 1;
    ShowMessageAndGoBack(GetGameScreen(), kSearchFailedText, "MultiplayerMenu");
  } else if (!RetrySearch()) {
    committed_ = 1;
    ConnectionLost();
  }
}

namespace {

// The host's URLs under "SessionURL", one per line and cut to the network
// layer's bound; the player's name; the join command.
void PostJoinCommand(TRenderDisplay* display, plat::LobbyKit& kit) {
  std::string urls, name;
  {
    // URLs and name are copied under the kit's lock in one go; the property store and the display
    // are used only after it is released, so the two locks are not held together.
    plat::LobbyLock hold(kit);
    for (const std::string& url : kit.Binding().GetHostURLs()) urls += url + "\n";
    name = kit.Binding().PlayerName();
  }
  if (!urls.empty()) {
    if (urls.size() > plat::kLobbyMaxText) urls.resize(plat::kLobbyMaxText);
    if (TKZPropertyStore* store = GetEnginePropertyStore()) {
      store->Lock();
      // The length takes in the closing zero, so the stored bytes can be read back as a C string.
      store->SetData(urls.c_str(), static_cast<int32_t>(urls.size() + 1), TKZPropertyStore::KeyOf("SessionURL"));
      store->Unlock();
    }
  }
  display->BindNetworkPlayers();
  display->SetNetworkPlayerName(name.c_str());
  // Posted last, as the command carries no data: the URLs and the player's name have to be in
  // place before it.
  display->PostNetworkCommand(kNetworkCommandJoinSession, nullptr, 0);
}

}  // namespace

void TSearchMatchBusyState::RequestJoin() {
  // The kit can stay on its joining page for many updates. The flag limits this to one join
  // command until an error page or a newly chosen row clears it.
  if (joinRequested_) return;
  plat::LobbyKit* kit = Kit();
  if (!kit || !display_) return;
  PostJoinCommand(display_, *kit);
  joinRequested_ = 1;
}

bool TSearchMatchBusyState::HandleMessage(int32_t message, const void* data, int32_t length) {
  switch (message) {
    case kNetNotifySettingsArrived:
      // The host's settings have come in, which completes the join. A result that arrives after
      // the state has already decided is swallowed, so a late success cannot undo a failure or the
      // reverse. The lobby reads the settings from the store when it is entered.
      if (committed_) return true;
      committed_ = 1;
      if (display_) display_->RunOnlineAction(plat::kLobbySuccess, true);
      ChangeState("MatchLobby");
      return true;
    case kNetNotifyJoinFailed:
      if (committed_) return true;
      committed_ = 1;
      if (display_) {
        display_->RunOnlineAction(plat::kLobbyError, true);
        display_->GetOnlineSignIn().Restart(true);
      }
      ShowMessageAndGoBack(GetGameScreen(), kFailedJoinText, "MultiplayerMenu");
      return true;
    default:
      return TMenuGameState::HandleMessage(message, data, length);
  }
}

void TCustomMatchBusyState::Enter(uint32_t previousId) {
  TNewMatchSearchWindowState::Enter(previousId);
  StartSearch(5);
  plat::LobbyKit* kit = Kit();
  bool onPage = false;
  if (kit) {
    plat::LobbyLock hold(*kit);
    // The custom match menu has written the search fields on this page. If the kit is no longer
    // there, those fields are gone from view and the search is not started.
    onPage = CurrentKitPage(*kit) == plat::kLobbyPageBrowseMatches;
  }
  if (onPage && display_)
    display_->RunOnlineAction(plat::kLobbyBrowse, false);
  else
    ConnectionLost();
}

// Repeats the search by refreshing the result page, with the fields as they were first written. A
// false answer makes the scan report a lost connection.
bool TCustomMatchBusyState::RetrySearch() {
  plat::LobbyKit* kit = Kit();
  if (!kit || !display_) return false;
  {
    plat::LobbyLock hold(*kit);
    if (CurrentKitPage(*kit) != plat::kLobbyPageBrowseResult) return false;
  }
  display_->RunOnlineAction(plat::kLobbyRefresh, false);
  return true;
}

// Runs through the modes as 1, 4, 2, 3 and back to 1, so four searches in a row cover all four
// whichever came first. Any other value starts the round at 1.
int32_t TQuickMatchBusyState::NextMode(int32_t mode) {
  switch (mode) {
    case 1: return 4;
    case 4: return 2;
    case 2: return 3;
    default: return 1;
  }
}

void TQuickMatchBusyState::Enter(uint32_t previousId) {
  TNewMatchSearchWindowState::Enter(previousId);
  StartSearch(16);
  plat::LobbyKit* kit = Kit();
  bool onPage = false;
  if (kit) {
    plat::LobbyLock hold(*kit);
    onPage = CurrentKitPage(*kit) == plat::kLobbyPageBrowseMatches;
    if (onPage) {
      const double x = MenuRandom();
      // Each mode gets a quarter of the range: 0.1 gives 1, 0.3 gives 3, 0.6 gives 2 and 0.9 gives
      // 4.
      mode_ = x < 0.25 ? 1 : x < 0.5 ? 3 : x < 0.75 ? 2 : 4;
      const TMultiplayerMenuSettings* settings = Settings();
      WriteSearchFields(kit->Flow().CurrentPage(), settings && settings->ranked, mode_, "ANY");
    }
  }
  if (onPage && display_)
    display_->RunOnlineAction(plat::kLobbyBrowse, false);
  else
    ConnectionLost();
}

// Tries the next mode. The kit has to return to its search page first, since the mode field is
// rewritten on the page that is current after that; the browse action then starts the new search.
// The lock is taken only for the field, never across the two actions.
bool TQuickMatchBusyState::RetrySearch() {
  plat::LobbyKit* kit = Kit();
  if (!kit || !display_) return false;
  mode_ = NextMode(mode_);
  display_->RunOnlineAction(plat::kLobbyBack, true);
  {
    plat::LobbyLock hold(*kit);
    if (plat::LobbyPage* page = kit->Flow().CurrentPage()) page->SetField(1020, std::to_string(mode_));
  }
  display_->RunOnlineAction(plat::kLobbyBrowse, false);
  return true;
}

// ---------------------------------------------------------------------------
// The match lobby and the game's start.

namespace {

constexpr const char* kLobbyWaitingText = "SYSTEM_RPK@MATCH_LOBBY@WAIT_ON_PLAYERS";

// The name of the system pack's player-colour picture `index` (0 the host's,
// 1 the guest's); empty without one.
std::string PlayerColourPicture(TKZCore* core, int32_t index) {
  TResourceManager* manager = TResourceManager::From(core ? core->GetResourceManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  if (!pack) return std::string();
  TEString reference;
  pack->GetMultiplayerSettings().playerColours.icons[index].GetFullReference(reference);
  // A reference without text becomes an empty string, as a std::string must not be built from
  // null.
  return reference.CStr() ? reference.CStr() : "";
}

}  // namespace

TNewMatchLobbyWindow* TMatchLobbyState::GetLobbyWindow() {
  if (!window_) window_ = SharedWindow<TNewMatchLobbyWindow>(kMenuWindowLobby);
  return window_;
}

void TMatchLobbyState::SetOwner(TKZStateMachine* machine) {
  TVexilPageState::SetOwner(machine);
  GetLobbyWindow();
  committed_ = 0;
}

void TMatchLobbyState::Enter(uint32_t previousId) {
  TVexilPageState::Enter(previousId);
  records_.clear();
  committed_ = 0;
  leaving_ = 0;
  if (window_) {
    window_->Show();
    window_->SetOwner(this);
    window_->ShowInnerPanel();
    window_->SetLegendMode(12);
    if (window_->GetTimerValue() >= 0) window_->ShowWaitingText();
    window_->HideConnectionQuality();
    window_->SetPlayerSlot(0, false, false);
    window_->SetPlayerSlot(1, false, false);
  }
  players_ = 0;
  deadline_ = 0;
  now_ = 0;
  // Has to be cleared before the call below, which sets it when a valid record is already in the
  // store.
  settingsShown_ = 0;
  ShowLobbySettings();
  if (core_) core_->SetCoreSwitch("MAIN_STRING", true);
  // Asks the network side for the players. Until a list arrives both slots stay hidden and
  // players_ stays 0, so no countdown can start.
  if (display_) display_->PostNetworkCommand(kNetworkCommandSessionPlayers, nullptr, 0);
}

void TMatchLobbyState::ShowLobbySettings() {
  if (leaving_) return;
  // Runs on entry and again whenever settings are stored. An empty record returns quietly, as it
  // may still be on its way to a guest. Records that cannot be used set leaving_ before the
  // message is shown, so later calls and updates do nothing more.
  const std::vector<uint8_t> bytes = ReadMatchSettingsBytes();
  TMatchSettings settings;
  MapListEntry* map = nullptr;
  switch (DecodeMatchSettings(bytes.data(), bytes.size(), GetMultiplayerMapList(), &settings, &map)) {
    case TMatchSettingsCheck::kWrongSize:
      return;  // none yet: message 6 brings it
    case TMatchSettingsCheck::kOtherBuild:
    case TMatchSettingsCheck::kBadValues:
      // Values no build of ours writes are another build's record.
      leaving_ = 1;
      ShowMessageAndGoBack(GetGameScreen(), "Build version mismatch!", "MultiplayerMenu");
      return;
    case TMatchSettingsCheck::kMissingMap:
      leaving_ = 1;
      ShowMessageAndGoBack(GetGameScreen(), "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@MISSING_MAP", "MultiplayerMenu");
      return;
    case TMatchSettingsCheck::kOk:
      break;
  }
  if (window_) {
    // Survival matches show neither limit, so the labels are hidden instead of filled.
    if (settings.mode == kGameModeSurvival || settings.mode == kGameModeSurvival2) {
      window_->ShowScoreLabels(false);
      window_->ShowDurationLabels(false);
    } else {
      window_->SetScoreLimitText(settings.scoreLimit);
      window_->SetDurationText(settings.minutes);
    }
    window_->SetMapName(map->displayKey.CStr());
    window_->SetRankedText(settings.ranked != 0);
  }
  // Opens the way for the countdown: with two players present, OnUpdate still waits for this flag.
  settingsShown_ = 1;
}

void TMatchLobbyState::UpdatePlayerList(const void* data, int32_t size) {
  TKZSessionPlayerRecord records[TKZNetPlayerTable::kSessionSlots];
  int32_t count = 0;
  // A list that is not whole records is not a list: the last one stays.
  if (!ReadSessionPlayerRecords(data, size, records, TKZNetPlayerTable::kSessionSlots, &count)) return;
  records_.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  players_ = count;
  const bool host = IsNetworkHost();
  if (host) {
    if (plat::LobbyKit* kit = Kit()) {
      plat::LobbyLock hold(*kit);
      // The host closes the match to newcomers when a second player is listed, and opens it again
      // when the list falls back to one, so that the free place can be filled.
      if (count > 1)
        kit->Binding().CloseParticipation();
      else
        kit->Binding().OpenParticipation();
    }
  }
  const uint32_t own = display_ ? display_->GetNetworkPlayerIdentity() : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (i < TNewMatchLobbyWindow::kSlots) {
      if (!window_) continue;
      window_->SetPlayerSlot(i, true, true);
      window_->SetSlotName(i, records[i].name);
      window_->ShowSlotReady(i, records[i].ready != 0);
      continue;
    }
    // Listed past the two slots: the match is full for this player. The
    // identity decides, as a peer may take the same name.
    if (records[i].identity == own && own != 0) {
      leaving_ = 1;
      if (display_) display_->RunOnlineAction(plat::kLobbyDebriefQuit, false);
      ShowMessageAndGoBack(GetGameScreen(), "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@SERVER_FULL", "MultiplayerMenu");
      return;
    }
  }
  if (window_) {
    // The host's colour picture is the settings' first, the guest's the
    // second; each station lists itself first.
    const std::string pictures[2] = {PlayerColourPicture(core_, 0), PlayerColourPicture(core_, 1)};
    // On the host, slot 0 takes picture 0 and slot 1 picture 1. On a guest it is the other way
    // round: slot 0, the guest itself, takes picture 1.
    window_->SetSlotColour(0, host ? 0 : 1, pictures[host ? 0 : 1]);
    window_->SetSlotColour(1, host ? 1 : 0, pictures[host ? 1 : 0]);
    // With one player listed, slot 1 is shown as an empty place, which also wipes the name of a
    // player who has left.
    for (int32_t slot = count; slot < TNewMatchLobbyWindow::kSlots; ++slot) {
      window_->SetPlayerSlot(slot, true, false);
      window_->SetSlotNameKey(slot, "SYSTEM_RPK@MATCH_LOBBY@EMPTY_PLAYER");
    }
    if (count < 2) window_->HideConnectionQuality();
    window_->SetLegendMode(12);
  }
}

void TMatchLobbyState::OnUpdate(int64_t elapsed) {
  // The lobby keeps its own clock from the update times, starting at 0 on entry. Negative steps
  // are ignored, so the countdown cannot run backwards.
  now_ += elapsed > 0 ? elapsed : 0;
  TVexilPageState::OnUpdate(elapsed);
  if (leaving_) return;
  if (players_ >= 2) {
    if (window_) {
      TKZPropertyStore* store = GetEnginePropertyStore();
      int32_t quality = 0;
      if (store) {
        store->Lock();
        quality = store->GetInt(TKZPropertyStore::KeyOf("ConnectionQuality"));
        store->Unlock();
      }
      window_->ShowConnectionQuality(quality);
    }
    // A deadline of 0 means no countdown is running. It is set once, when both players and the
    // settings are there, so later updates do not push it back.
    if (deadline_ == 0 && settingsShown_) deadline_ = now_ + kCountdown;
  } else if (deadline_ != 0) {
    // A player leaving stops the countdown. When someone joins again it starts over at its full
    // length.
    deadline_ = 0;
    if (window_ && window_->GetTimerValue() >= 0) window_->ShowWaitingText();
  }
  if (deadline_ == 0) return;
  const int64_t remaining = deadline_ - now_;
  // Rounded up for display: 2,500,000 left shows 3, and 999,999 shows 1. An exact 10,000,000 would
  // give 11, which the cap turns into 10. Zero appears only when the time is over.
  const int32_t seconds = remaining > 0 ? static_cast<int32_t>(std::min<int64_t>(remaining / 1000000 + 1, 10)) : 0;
  if (window_) window_->SetTimerText(seconds);
  if (remaining > 0) return;
  plat::LobbyKit* kit = Kit();
  // Starts out true, so without a kit nothing is started. A busy flow leaves the deadline in
  // place, and the next update tries again.
  bool busy = true;
  if (kit) {
    plat::LobbyLock hold(*kit);
    busy = kit->Flow().IsBusy();
  }
  if (!busy) {
    // Blocks OnBack from now on. The state itself changes only when the kit reports its playing
    // page, which OnPageChanged handles.
    committed_ = 1;
    if (display_) display_->RunOnlineAction(plat::kLobbyStartGame, false);
  }
}

bool TMatchLobbyState::OnPageChanged(uint32_t page) {
  // The same page can be reported on many updates; once the lobby has decided to leave, repeats
  // are ignored.
  if (leaving_) return true;
  switch (page) {
    case plat::kLobbyPageConnectionError:
    case plat::kLobbyPageDeletingGame:
    case plat::kLobbyPageError:
      leaving_ = 1;
      if (display_) display_->RunOnlineAction(plat::kLobbyOk, false);
      ConnectionLost();
      break;
    case plat::kLobbyPagePlaying:
      leaving_ = 1;
      ChangeState("StartGameBusy");
      break;
    default:
      break;
  }
  return true;
}

void TMatchLobbyState::OnInputAction(const TInputEvent& event) {
  // The lobby has a third button of its own. The base class then handles accept and back from the
  // same event.
  if (event.kind == kInputPressed && event.code == 258) OnSecondaryAction();
  TVexilPageState::OnInputAction(event);
}

void TMatchLobbyState::OnBack() {
  if (committed_ || leaving_) return;
  leaving_ = 1;
  ChangeState("MultiplayerMenu");
}

bool TMatchLobbyState::HandleMessage(int32_t message, const void* data, int32_t length) {
  switch (message) {
    case 2:
    case 3:
    case 22:
      // A lost connection can follow a departure that is already under way. The flag keeps the
      // first reason on screen.
      if (!leaving_) {
        leaving_ = 1;
        ConnectionLost();
        if (display_) display_->GetOnlineSignIn().Restart(true);
      }
      return true;
    case kNetNotifySettingsStored:
      // Shows the new settings but reports the message as not handled, so this does not use it up.
      ShowLobbySettings();
      return false;
    case kNetNotifyJoinFailed:
      if (!leaving_) {
        leaving_ = 1;
        ShowMessageAndGoBack(GetGameScreen(), "SYSTEM_RPK@MP_ERROR_MESSAGES@OTHER_PLAYER_LEFT", "MultiplayerMenu");
      }
      return true;
    case kNetNotifyPlayerRemoved:
      if (!leaving_) {
        leaving_ = 1;
        ShowMessageAndGoBack(GetGameScreen(), "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@HOST_DISCONNECTED", "MultiplayerMenu");
      }
      return true;
    case 11:
      ReturnToTitleScreen(GetGameScreen());
      return true;
    case kNetNotifyPlayerList:
    case kNetNotifyPlayerJoined:
    case kNetNotifyPlayerLeft:
      // All three messages are taken to carry the whole list, so the slots are built anew from it
      // instead of being changed one at a time.
      UpdatePlayerList(data, length);
      return true;
    default:
      return false;
  }
}

void TMatchLobbyState::Exit(uint32_t nextId) {
  currentPage_ = 0;
  TVexilPageState::Exit(nextId);
  records_.clear();
  // Undoes the switch made on entry, whatever the way out.
  if (core_) core_->SetCoreSwitch("MAIN_STRING", false);
  if (!window_) return;
  if (window_->GetOwner() == this) window_->SetOwner(nullptr);
  window_->Hide();
}

void TStartGameBusyState::Enter(uint32_t previousId) {
  TNewMatchSearchWindowState::Enter(previousId);
  ShowStatus(kMenuPleaseWaitText, true);
  loading_ = 0;
  // Nothing is loaded yet: the state asks for the players to be made ready and waits for the
  // message that loading has started.
  if (display_) display_->PostNetworkCommand(kNetworkCommandPreparePlayers, nullptr, 0);
}

bool TStartGameBusyState::HandleMessage(int32_t message, const void* data, int32_t length) {
  switch (message) {
    case kNetNotifyLoadingStarted:
      // The fade to black starts here, but the map is loaded by OnUpdate when the fade is over, so
      // the players do not see the menu freeze.
      if (display_) {
        TScreenFade& fade = display_->GetDisplayFade();
        fade.Start(kMenuFadeSeconds, 0x000000, 1.0f);
      }
      loading_ = 1;
      return true;
    case kNetNotifyJoinFailed:
    case kNetNotifyPlayerLeft:
      // Once the map is being started, or a failure has been shown, the other player's leaving is
      // no longer this state's business. The two messages differ only in their text.
      if (!committed_) {
        committed_ = 1;
        ShowMessageAndGoBack(GetGameScreen(),
                             message == kNetNotifyJoinFailed ? "SYSTEM_RPK@MP_ERROR_MESSAGES@OTHER_PLAYER_LEFT"
                                                             : "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@OTHER_PLAYER_LEFT",
                             "MultiplayerMenu");
      }
      return true;
    case 11:
      ReturnToTitleScreen(GetGameScreen());
      return true;
    default:
      (void)data;
      (void)length;
      return false;
  }
}

void TStartGameBusyState::OnUpdate(int64_t) {
  // Needs the loading message, a finished fade and no earlier outcome. loading_ is cleared at
  // once, so the start is attempted a single time.
  if (!loading_ || FadeRuns() || committed_) return;
  loading_ = 0;
  TGameSS* game = GetGameScreen();
  const std::vector<uint8_t> bytes = ReadMatchSettingsBytes();
  TMatchSettings settings;
  MapListEntry* map = nullptr;
  // The record is read from the store and decoded again, as the lobby keeps no decoded copy.
  // Anything but a valid record with a known map ends in the missing-map message.
  if (!game || DecodeMatchSettings(bytes.data(), bytes.size(), GetMultiplayerMapList(), &settings, &map) !=
                   TMatchSettingsCheck::kOk) {
    committed_ = 1;
    ShowMessageAndGoBack(game, "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@MISSING_MAP", "MultiplayerMenu");
    return;
  }
  committed_ = 1;
  MatchRecord& info = GetMatchRecord();
  info.active = 1;
  info.value1 = 0.0f;
  info.timeLimit = settings.minutes;
  info.byte1 = static_cast<uint8_t>(settings.ranked);
  info.scoreLimit = settings.scoreLimit;
  info.map = map;
  {
    // Written under the guard, which is released before the map is started.
    TMatchRecord::Guard guard;
    TMatchRecord::Get().mode = settings.mode;
    TMatchRecord::Get().active = true;
    TMatchRecord::Get().scoreLimit = settings.scoreLimit;
  }
  // Modes 2 and 3 give kind 1, others 2. Unlike the split-screen start, the time limit plays no
  // part in this; it is passed on separately in seconds, so 5 minutes become 300.
  const int32_t kind = settings.mode == 2 || settings.mode == 3 ? 1 : 2;
  game->StartMultiplayerMap(map->mapFile.CStr(), kind, static_cast<float>(settings.minutes) * 60.0f);
}

// ---------------------------------------------------------------------------
// Friends and invitations.

int32_t FindRowByName(const plat::LobbyPage& page, size_t column, const std::string& name) {
  // Works on a copy, so the caller's text stays as it is. The cast to unsigned char is needed
  // because std::tolower is undefined for negative values, which a plain char can hold for letters
  // outside ASCII.
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string wanted = lower(name);
  // Looks at no more rows than the windows list. Whole cells are compared with case ignored, the
  // first match wins, and -1 means none.
  const size_t count = std::min(page.RowCount(), plat::kLobbyMaxRows);
  for (size_t i = 0; i < count; ++i)
    if (lower(page.Cell(i, column)) == wanted) return static_cast<int32_t>(i);
  return -1;
}

void TInviteFriendState::SetOwner(TKZStateMachine* machine) {
  TVexilPageState::SetOwner(machine);
  window_ = SharedWindow<TInviteFriendWindow>(kMenuWindowFriends);
}

void TInviteFriendState::Enter(uint32_t previousId) {
  // Has to come before the base class's Enter, which reads the kit's current page; in the other
  // order it would remember the page that was left.
  if (display_) display_->RunOnlineAction(2019, true);
  TVexilPageState::Enter(previousId);
  if (window_) window_->ClearFriendsList();
  if (plat::LobbyKit* kit = Kit()) {
    plat::LobbyLock hold(*kit);
    if (plat::LobbyPage* page = kit->Flow().CurrentPage())
      for (size_t i = 0; window_ && i < std::min(page->RowCount(), plat::kLobbyMaxRows); ++i)
        if (const plat::LobbyRow* row = page->Row(i)) window_->AddFriendRow(page->Cell(i, 0).c_str(), row->flags & 1);
  }
  committed_ = 0;
  if (window_) {
    window_->SetOwner(this);
    window_->SetLegendMode(8);
    window_->Show();
  }
}

void TInviteFriendState::OnUpdate(int64_t elapsed) {
  TVexilPageState::OnUpdate(elapsed);
  plat::LobbyKit* kit = Kit();
  if (!kit) return;
  uint32_t page = 0;
  {
    plat::LobbyLock hold(*kit);
    // Two pages are answered without the player. 4029 is answered inside the lock, since it only
    // touches the kit. 4032 is dealt with after the lock is released, because it runs an online
    // action and changes state.
    if (kit->Flow().IsBusy()) return;
    page = CurrentKitPage(*kit);
    if (page == 4029) {
      if (plat::LobbyPage* current = kit->Flow().CurrentPage()) current->SelectMenuItem(5011);
      kit->Flow().FireAction(plat::kLobbySelect);
      return;
    }
  }
  if (page == 4032) {
    if (display_) display_->RunOnlineAction(plat::kLobbyBackToGame, false);
    ChangeState("MatchLobby");
  }
}

void TInviteFriendState::OnAccept() {
  if (committed_ || !window_) return;
  const int32_t index = window_->GetSelectedIndex();
  if (index < 0 || index >= static_cast<int32_t>(window_->GetNames().size())) return;
  plat::LobbyKit* kit = Kit();
  if (!kit) return;
  plat::LobbyLock hold(*kit);
  plat::LobbyPage* page = kit->Flow().CurrentPage();
  // The row is looked up again by name, as the window was filled on entry and the kit's rows may
  // have moved since. The list index is used only to get the name.
  const int32_t row = page ? FindRowByName(*page, 0, window_->GetNames()[static_cast<size_t>(index)]) : -1;
  if (row < 0) return;
  page->SelectRow(page->Row(static_cast<size_t>(row))->id);
  kit->Flow().FireAction(plat::kLobbySelect);
  // Set only after a row was found and selected, so a press that led to nothing can be repeated.
  // Afterwards OnBack is blocked, and the state leaves through OnUpdate.
  committed_ = 1;
}

void TInviteFriendState::OnBack() {
  if (committed_) return;
  committed_ = 1;
  if (display_) display_->RunOnlineAction(plat::kLobbyBack, true);
  ChangeState("MatchLobby");
}

bool TInviteFriendState::OnPageChanged(uint32_t page) {
  switch (page) {
    case plat::kLobbyPageDeletingGame:
      // This page is acknowledged before the loss is reported; the connection error page is not.
      if (display_) display_->RunOnlineAction(plat::kLobbyOk, true);
      ConnectionLost();
      return true;
    case plat::kLobbyPageConnectionError:
      ConnectionLost();
      return true;
    case plat::kLobbyPagePlaying:
    case 4029:
    case 4031:
    case 4032:
      return true;
    default:
      return false;
  }
}

bool TInviteFriendState::HandleMessage(int32_t message, const void* data, int32_t length) {
  // Someone joined while the friends list was open. The message is deferred before the state
  // changes, so that the lobby can fill its slots from the list it carries.
  if (message == kNetNotifyPlayerJoined && !committed_) {
    DeferMessage(message, data, length);
    committed_ = 1;
    if (display_) display_->RunOnlineAction(plat::kLobbyBack, true);
    ChangeState("MatchLobby");
    return true;
  }
  return TMenuGameState::HandleMessage(message, data, length);
}

void TInviteFriendState::Exit(uint32_t nextId) {
  currentPage_ = 0;
  TVexilPageState::Exit(nextId);
  if (!window_) return;
  if (window_->GetOwner() == this) window_->SetOwner(nullptr);
  window_->Hide();
}

void TInvitesState::SetOwner(TKZStateMachine* machine) {
  TVexilPageState::SetOwner(machine);
  window_ = SharedWindow<TInvitesWindow>(kMenuWindowInvites);
}

void TInvitesState::Enter(uint32_t previousId) {
  if (plat::LobbyKit* kit = Kit()) {
    plat::LobbyLock hold(*kit);
    // The item is selected and the action fired before the base class reads the current page. The
    // action does not wait for its answer, so the invitations are usually not there yet when Enter
    // ends.
    if (plat::LobbyPage* page = kit->Flow().CurrentPage()) page->SelectMenuItem(plat::kLobbyItemShowInvitations);
  }
  if (display_) display_->RunOnlineAction(plat::kLobbySelect, false);
  listed_ = 0;
  committed_ = 0;
  TVexilPageState::Enter(previousId);
  committed_ = 0;
  if (!window_) return;
  window_->ClearInvitesList();
  // Stands in as the only row until OnUpdate finds the invitations page settled and fills the
  // list.
  window_->AddInviteKey("SYSTEM_RPK@MULTIPLAYER_MISC@LOOKUP_INVITES");
  window_->SetOwner(this);
  window_->Show();
}

void TInvitesState::OnUpdate(int64_t elapsed) {
  TVexilPageState::OnUpdate(elapsed);
  plat::LobbyKit* kit = Kit();
  // committed_ has two levels here. 1 means the player has answered and the kit is at work, so the
  // page must still be watched; 2 means the state is on its way out and the polling stops.
  if (!kit || committed_ == 2) return;
  uint32_t page = 0;
  {
    plat::LobbyLock hold(*kit);
    if (kit->Flow().IsBusy()) return;
    page = CurrentKitPage(*kit);
    // Filled once per visit, unless message 60 clears listed_. Rows are added without gaps and in
    // page order, since OnAccept uses the window's index as the page's row index.
    if (page == plat::kLobbyPageInvitations && !listed_ && window_) {
      window_->ClearInvitesList();
      plat::LobbyPage* current = kit->Flow().CurrentPage();
      for (size_t i = 0; i < std::min(current->RowCount(), plat::kLobbyMaxRows); ++i) {
        std::string name = current->Cell(i, 2);
        if (name.size() > plat::kLobbyMaxText) name.resize(plat::kLobbyMaxText);
        window_->AddInvite(name.c_str());
      }
      listed_ = 1;
    }
  }
  if (page == plat::kLobbyPageJoiningGame) {
    committed_ = 2;
    ChangeState("JoinFromInvite");
  }
}

void TInvitesState::OnAccept() {
  if (committed_ || !window_) return;
  plat::LobbyKit* kit = Kit();
  if (!kit) return;
  plat::LobbyLock hold(*kit);
  plat::LobbyPage* page = kit->Flow().CurrentPage();
  const int32_t index = window_->GetSelectedIndex();
  // The placeholder row can be selected too. The page and range checks turn such a press down
  // while the invitations are not up.
  if (!page || page->Id() != plat::kLobbyPageInvitations || index < 0 ||
      static_cast<size_t>(index) >= std::min(page->RowCount(), plat::kLobbyMaxRows))
    return;
  page->SelectRow(page->Row(static_cast<size_t>(index))->id);
  // A refused action leaves the flag at 0, so the player can try again.
  if (kit->Flow().FireAction(plat::kLobbyAccept)) committed_ = 1;
}

void TInvitesState::OnBack() {
  if (committed_) return;
  committed_ = 1;
  if (display_) display_->RunOnlineAction(plat::kLobbyBack, true);
  ChangeState("MatchMenu");
}

bool TInvitesState::OnPageChanged(uint32_t page) {
  switch (page) {
    case plat::kLobbyPageConnectionError:
      ConnectionLost();
      return true;
    case plat::kLobbyPageInvitations:
    case plat::kLobbyPageJoiningGame:
      return true;
    case plat::kLobbyPageError:
      // The error page can be reported on several updates, and the second level of the flag lets
      // the message through once.
      if (committed_ != 2) {
        committed_ = 2;
        ShowMessageAndGoBack(GetGameScreen(), "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@FAILED_INVITE", "MultiplayerMenu");
      }
      return true;
    default:
      return false;
  }
}

bool TInvitesState::HandleMessage(int32_t message, const void* data, int32_t length) {
  if (message == 60) {
    listed_ = 0;  // the list is made again at the next idle frame
    return false;
  }
  return TMenuGameState::HandleMessage(message, data, length);
}

void TInvitesState::Exit(uint32_t nextId) {
  currentPage_ = 0;
  TVexilPageState::Exit(nextId);
  if (!window_) return;
  if (window_->GetOwner() == this) window_->SetOwner(nullptr);
  window_->Hide();
}

void TJoinFromInviteState::Enter(uint32_t previousId) {
  TMenuGameState::Enter(previousId);
  if (display_) {
    TScreenFade& fade = display_->GetDisplayFade();
    fade.Start(kMenuFadeSeconds, fade.colour, 0.0f);
  }
  // Removes the settings of an earlier match before joining, so the lobby cannot take them for
  // those of the invited one.
  StoreMatchSettingsRecord(nullptr);
  joinRequested_ = 0;
  if (display_)
    if (TMessageBoxWindow* box = display_->GetMessageBox())
      box->Open(TMessageBoxWindow::kNoButton,
                TELocalizedString::FromKey("SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@JOIN_INVITE"), nullptr, nullptr,
                false, false);
  step_ = kStepJoin;
}

void TJoinFromInviteState::OnUpdate(int64_t) {
  if (step_ == kStepJoin) JoinInvitedMatch();
}

// Runs on each update until the state is finished, stepping the flow and answering the page it
// settles on. From outside the online pages it asks to play online and looks again later; on the
// joining page it posts the network join once; on an error page it gives up. Other pages are
// simply waited out.
void TJoinFromInviteState::JoinInvitedMatch() {
  plat::LobbyKit* kit = Kit();
  if (!kit) return;
  uint32_t page = 0;
  uint32_t firstMessage = 0;
  {
    plat::LobbyLock hold(*kit);
    kit->Flow().Step();
    if (kit->Flow().IsBusy()) return;
    page = CurrentKitPage(*kit);
    if (page == plat::kLobbyPageError)
      if (const std::vector<uint32_t> ids = kit->Flow().CurrentPage()->MessageIds(); !ids.empty())
        firstMessage = ids.front();
  }
  switch (page) {
    case plat::kLobbyPageConnectionError:
      FailInviteJoin("SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@NEED_ONLINE_PROFILE_PC");
      return;
    case plat::kLobbyPageOutside:
      if (display_) display_->RunOnlineAction(plat::kLobbyPlayOnline, true);
      return;
    case plat::kLobbyPageError:
      // The error page's first message says why the join failed.
      FailInviteJoin(firstMessage == plat::kLobbyMessageMatchFull   ? "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@SERVER_FULL"
                     : firstMessage == plat::kLobbyMessageMatchGone ? "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@FAILED_INVITE"
                                                                    : "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@NOT_ALL_JOINED");
      return;
    default:
      break;
  }
  if (page == plat::kLobbyPageJoiningGame && !joinRequested_ && display_) {
    PostJoinCommand(display_, *kit);
    joinRequested_ = 1;
  }
}

void TJoinFromInviteState::FailInviteJoin(const char* text) {
  // Stops the polling in OnUpdate and makes HandleMessage swallow a late join result, so the
  // player sees one message only.
  step_ = kStepFinished;
  ShowMessageAndGoBack(GetGameScreen(), text, "MultiplayerMenu");
}

bool TJoinFromInviteState::HandleMessage(int32_t message, const void*, int32_t) {
  switch (message) {
    case kNetNotifySettingsArrived:
      // After a failure has been shown, settings that still arrive must not pull the player into
      // the lobby.
      if (step_ == kStepFinished) return true;
      step_ = kStepFinished;
      if (display_) display_->RunOnlineAction(plat::kLobbySuccess, true);
      ChangeState("MatchLobby");
      return true;
    case kNetNotifyJoinFailed:
      if (step_ == kStepFinished) return true;
      FailInviteJoin(kFailedJoinText);
      return true;
    case 11:
      ReturnToTitleScreen(GetGameScreen());
      return true;
    default:
      return false;
  }
}

void TJoinFromInviteState::Exit(uint32_t nextId) {
  TNewMatchSearchWindowState::Exit(nextId);
  // The box opened on entry has no button, so the player cannot close it and it has to be hidden
  // here on every way out.
  if (display_)
    if (TMessageBoxWindow* box = display_->GetMessageBox()) box->Hide();
}
