/*
 * Carries one load from Enter to a running map or to a return through the game screen. Control
 * lives in step_: OnUpdate polls for work that finishes by itself, OnCoreMessage answers the
 * core's replies, and each moves the step on through SetStep. The usual path is 20, 19, 3, 22, 4,
 * 5, 6, 23, 7, 9, 10, 11, 13, 12, 14, 15, 16, so the numbers are names and not an order. A failure
 * goes 17 then 18, a cancel 24 then 21. SetOwner must run before Enter, because it creates the
 * window and pack list that the steps use.
 */
#include "game/App/States/LoadState.h"

#include <cstring>
#include <utility>

#include "base/Math/ERandom.h"
#include "base/System/EDebug.h"
#include "base/Text/EStrings.h"
#include "game/App/Display/AmbientEffects.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/Display/Splash.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Core/KZLanguageLoad.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/Core/KZResourcePackLoader.h"
#include "kz/Core/KZSimulation.h"
#include "sound/SoundModule.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"

namespace {
constexpr int32_t kMapStageMessage = 11;
constexpr float kLoadStateFadeSeconds = 0.5f;
constexpr float kSceneFadeSeconds = 1.0f;
constexpr const char* kDefaultPicture = "Vorthane_Legal_ENG.dds";
constexpr const char* kPleaseWaitKey = "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@PLEASE_WAIT";

// The tower map type a location kind stands for in the loading screen's
// lookup; 0 for the kinds that name a domain and a map.
int32_t MapTypeOfKind(int32_t kind) {
  switch (kind) {
    case 4: return 4;
    case 5: return 17;
    case 6: return 18;
    default: return 0;
  }
}

// The file name of a random record of a loading-screen or loading-sound list
// (the record's field chosen by `name`); empty for an empty list.
template <class Record>
std::string PickFileName(const TESettingsList& list, TEString Record::*name) {
  // An empty list returns before RandomIndex is asked for an index out of zero. An item of another
  // class also gives an empty name, since the cast below holds only for Record.
  if (list.GetCount() <= 0) return std::string();
  TEObject* item = list.GetItem(RandomIndex(list.GetCount()));
  return item && item->IsKindOf(Record::kClassId) ? std::string((static_cast<Record*>(item)->*name).CStr())
                                                   : std::string();
}
}  // namespace

const TMapSettings* TLoadGS::FindLoadingMap(const TGameplayRS& settings, const TGame* record) {
  // Without a location: the campaign's start, the tower's map of type 2.
  if (!record) return settings.GetDomainSettings(0)->FindMapByType(2);
  const TLocationData& location = record->nextLocation;
  // Kinds 1 and 3 search the whole campaign, 4 to 6 only the location's own domain. Kind 5 in
  // domain 2, for example, becomes a search of domain 2 for map type 17.
  switch (location.kind) {
    case 1:
      return settings.FindMapByType(record->tower.startMapType);
    case 3:
      return settings.FindMapByType(2);
    case 4:
    case 5:
    case 6:
      return settings.GetDomainSettings(location.domain)->FindMapByType(MapTypeOfKind(location.kind));
    default:
      return settings.GetDomainSettings(location.domain)->GetMap(location.map);
  }
}

TSystemResourcePack* TLoadGS::GetSystemPack() const {
  TResourceManager* manager = TResourceManager::From(core_ ? core_->GetResourceManager() : nullptr);
  return manager ? manager->GetSystemPack() : nullptr;
}

TLoadGS::TLoadGS() : TGameState("Load") {}

// Exit normally drops the language loader and clears the pointer, so this part acts only when the
// state dies without that. The thread is waited for before its reference goes.
TLoadGS::~TLoadGS() {
  if (language_) {
    StopLanguageLoader();
    language_->Release();
  }
  delete packSelection_;
}

int64_t TLoadGS::ScreenTimeOfText(const char* text) {
  if (!text || !*text) return kMinScreenTime;
  // Counting starts at the second character so that p[-1] always lies inside the text. A run of
  // spaces counts once and a leading space not at all, but a single trailing space adds a word.
  int64_t words = 1;
  for (const char* p = text + 1; *p; ++p)
    if (*p == ' ' && p[-1] != ' ') ++words;
  const int64_t time = words * kTimePerWord;
  // The minimum equals 50 words: a 12-word hint gives 2400000 and is raised to 10000000, while 60
  // words give 12000000 and stay as they are.
  return time < kMinScreenTime ? kMinScreenTime : time;
}

const char* TLoadGS::ArmourPack(int32_t level) {
  switch (level) {
    // Level 0, which LoadResourcePacks passes when there is no game record, falls to the null
    // default, and no armour pack is then requested.
    case 1: return "Vorthane - Armor - 01.rpk";
    case 2: return "Vorthane - Armor - 02.rpk";
    case 3: return "Vorthane - Armor - 03.rpk";
    case 4: return "Exp - Vorthane - Armor - 04.rpk";
    default: return nullptr;
  }
}

const char* TLoadGS::MountPack(int32_t kind) {
  switch (kind) {
    case 2: return "Character Mount Spider.rpk";
    case 3:
    case 4: return "Character Mount Lizard.rpk";
    // Unlike ArmourPack this never returns null, so the caller can add the result without a check.
    default: return "Character Mount Wolf.rpk";
  }
}

namespace {

// Why a load that failed in the step failed, for the log.
const char* LoadFailureReason(int32_t step) {
  switch (step) {
    case 3:
      return "the file is damaged, truncated or not a map";
    case 4:
      return "its resource packs could not be loaded";
    case 5:
    case 6:
      return "its resources could not be prepared";
    case 7:
      return "it could not be activated";
    default:
      return "the load failed";
  }
}

}  // namespace

void TLoadGS::SetStep(int32_t step) {
  // The reason is chosen from the step being left, so this must run before step_ is overwritten.
  // Going from 3 to 17 reports a bad map, from 4 to 17 the packs. Callers therefore enter the step
  // of an action before they try it. Setting 17 again logs no second reason.
  if (step == 17 && step_ != 17)
    DebugPrintf("Map \"%s\" not loaded: %s", kDebugError, request_.mapPath.CStr(), LoadFailureReason(step_));
  step_ = step;
  stepLog_.push_back(step);
  DebugPrintf("Load step %d", kDebugInfo, step);
}

// With no display there is no fade to wait for, so step 10 goes straight on.
bool TLoadGS::DisplayFadeDone() const { return !display_ || !display_->GetDisplayFade().active; }

void TLoadGS::SetOwner(TKZStateMachine* machine) {
  TGameState::SetOwner(machine);
  // The window and the pack list are made once and kept over later calls; the attachment and the
  // flags are renewed each time.
  if (!window_) CreateWindowInto(window_);
  window_->AttachTo(display_ ? display_->GetWindowManager() : nullptr);
  cancelRequested_ = startRequested_ = songHeld_ = mapStage_ = songLoading_ = mountPack_ = 0;
  minScreenTime_ = 0;
  if (!packSelection_) packSelection_ = new TEStringList;
}

void TLoadGS::SetLoadRequest(const TLoadRequest& request) {
  // The caller may pass the very object GetRequest returns, which needs no copy.
  if (&request != &request_) request_ = request;
  TKZSPContentPackManager* packs = GetContentPackManager();
  // 0 means no content pack is known, so one is looked up by the map path. If that also gives 0
  // the path stays as given; otherwise it is resolved in place, and StartMapLoad reads the result.
  if (request_.contentPack == 0) {
    request_.contentPack = packs ? packs->GetContentPackId(request_.mapPath.CStr()) : 0;
    if (request_.contentPack == 0) return;
  }
  if (packs) packs->ResolvePath(request_.mapPath);
}

std::vector<TLoadGS::QueuedMessage> TLoadGS::TakeQueuedMessages() {
  std::vector<QueuedMessage> taken;
  // The swap hands over the messages in arrival order and leaves the queue empty in one go, so
  // none is delivered twice.
  taken.swap(queued_);
  return taken;
}

bool TLoadGS::HandleMessage(int32_t message, const void* data, int32_t length) {
  // mapStage_ is cleared by SetOwner and Enter and set in step 5, so type 11 is refused until the
  // map's packs are loaded. False tells the caller that the message was not taken.
  if (message == kMapStageMessage && !mapStage_) return false;
  // Kept here rather than in the machine's ring, which holds 20: a load
  // takes long enough for more to arrive, and none may be dropped.
  QueuedMessage queued{message, {}};
  // The bytes are copied, so the caller's buffer need not outlive the call. Null data or a length
  // of 0 or less queues the type with no bytes.
  if (data && length > 0) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    queued.data.assign(bytes, bytes + length);
  }
  queued_.push_back(std::move(queued));
  return true;
}

void TLoadGS::WakeLanguageLoaderToStop() {
  if (!language_) return;
  // With the stop flag set a woken run reads and parses nothing.
  language_->SetStopFlag();
  language_->GetStartEvent().Set();
  // The thread may be waiting either to start or for leave to parse, so both events are set. This
  // only wakes it and returns at once; StopLanguageLoader also waits.
  language_->GetParseAllowedEvent().Set();
}

void TLoadGS::StopLanguageLoader() {
  if (!language_) return;
  WakeLanguageLoaderToStop();
  // Blocks the calling thread. The wake-up above must come first, or a loader still waiting for
  // one of its events would never finish.
  language_->WaitUntilFinished();
}

void TLoadGS::Enter(uint32_t previousId) {
  TGameState::Enter(previousId);
  stepLog_.clear();
  requestedPacks_.clear();
  // Exit releases the loader, so each load normally gets a new one, without the stop flag or
  // signalled events of the last.
  if (!language_) language_ = new TKZLanguageLoadThread;
  languageStarted_ = false;
  cancelRequested_ = mapStage_ = mountPack_ = songLoading_ = 0;
  if (display_ && display_->GetWindowManager()) {
    display_->GetWindowManager()->CloseAllWindows();
    display_->GetWindowManager()->HideBackgrounds();
  }

  TGameFlowGlobals& globals = TGameFlowGlobals::Get();
  globals.splitScreen = request_.splitScreen;
  // A plain offline game records 0 players here, whatever the match record holds.
  globals.playerCount = (IsNetworked() || request_.splitScreen) ? TMatchRecord::Get().playerCount : 0;
  minScreenTime_ = 0;

  // The loading screen of the map being loaded: a random picture and song of
  // its map settings, found from the game record's location through the
  // campaign's domains, and two random hints of the loading window's.
  TGameSS* game = GetGameScreen();
  TGame* record = game ? game->GetGame() : nullptr;
  bool caption = false;
  if (record) {
    const int32_t kind = record->nextLocation.kind;
    // Only kind 1 lets the current song play on into the loading screen.
    if (kind != 1 && display_) display_->StopSong();
    caption = kind == 1 || kind == 4 || kind == 5 || kind == 6;
  }
  TSystemResourcePack* pack = GetSystemPack();
  const TMapSettings* map = pack ? FindLoadingMap(pack->GetGameplaySettings(), record) : nullptr;
  std::string picture = map ? PickFileName(map->loadingScreens, &TLoadingScreenSettings::image) : std::string();
  songName_ = map ? PickFileName(map->loadingSounds, &TLoadingSoundSettings::musicFile).c_str() : "";
  mountPack_ = map && map->useCustomMounts ? 1 : 0;
  // The first hint shows at once, the second once the first has been read.
  TLoadingHintSettings* hints[2] = {};
  if (pack) PickLoadingHints(&pack->GetInterfaceSettings().loadingWindow, &hints[0], &hints[1]);
  const std::string first = hints[0] ? hints[0]->tip.GetText().CStr() : "";
  const std::string second = hints[1] ? hints[1]->tip.GetText().CStr() : "";
  // The first hint's text and model, the title with a location caption.
  window_->SetContent(hints[0] ? &hints[0]->tip : nullptr, hints[0] ? hints[0]->modelType : 0, caption);
  tipText_.Clear();
  // Only a pair of hints starts the countdown. With one hint or none minScreenTime_ stays 0, and
  // step 4 never changes the text.
  if (!first.empty() && !second.empty()) {
    tipText_ = second.c_str();
    minScreenTime_ = ScreenTimeOfText(first.c_str());
  }
  // Covers a missing pack, a missing map, an empty list and a record without a file name alike.
  if (picture.empty()) picture = kDefaultPicture;
  window_->picture = picture;
  if (display_) {
    AddSplashTexture(display_, picture.c_str());
    display_->GetSplashLoader().StartLoading();
  }
  SetStep(20);
}

void TLoadGS::OnUpdate(int64_t elapsed) {
  // Ambient effects advance on every update, whatever the step, so they keep running through the
  // long waits.
  if (client_ && display_) {
    if (TamBXManagerBase* ambient = display_->GetAmbientEffectsManager()) {
      TAmbientFrame frame;
      frame.now = display_->GetLastFrameTime();
      frame.elapsed = elapsed;
      ambient->UpdateAmbientFrame(frame);
    }
  }
  switch (step_) {
    case 0:
      // Step 0 waits for a save to be chosen. A cancel is looked at first and wins if both flags
      // are set.
      if (cancelRequested_) {
        StopLanguageLoader();
        SetStep(24);
      } else if (startRequested_) {
        StartMapLoad();
      }
      break;
    case 4: {
      TKZResourcePackLoader* loader = display_ ? display_->GetResourcePackLoader() : nullptr;
      // Without a loader there is nothing to load, which counts as done.
      const int32_t status = loader ? loader->GetStatus() : TKZResourcePackLoader::kStatusDone;
      if (status == TKZResourcePackLoader::kStatusDone || status == TKZResourcePackLoader::kStatusFailed) {
        // A cancel is acted on only once the loader has come to rest; until then RequestLeave has
        // merely told it to load nothing further.
        if (cancelRequested_) {
          StopLanguageLoader();
          SetStep(24);
        } else {
          SetStep(status == TKZResourcePackLoader::kStatusDone ? 5 : 17);
        }
        break;
      }
      // Reading time runs only while packs load and never holds the load up: when the loader
      // finishes first, the second hint is not shown. With 10000000 left and updates of 160000,
      // the text changes on the 63rd update.
      if (minScreenTime_ > 0) {
        minScreenTime_ -= elapsed;
        if (minScreenTime_ <= 0) {
          minScreenTime_ = 0;
          const TELocalizedString tip = TELocalizedString::FromUtf8(tipText_.CStr());
          window_->SetTip(&tip);
        }
      }
      break;
    }
    case 5: {
      mapStage_ = 1;
      // Step 6 is entered before the command is posted, because OnCoreMessage accepts the
      // registration replies in step 6 only and drops them otherwise.
      SetStep(6);
      TERef command;
      auto* data = new TKZRegisterMapTCD;
      command.Adopt(data);
      if (!core_ || core_->PostCommand(kCoreCommandRegisterMap, data) < 0) SetStep(17);
      break;
    }
    case 8:
      // A title map waits here until the online status reaches one of the three states below;
      // other maps pass through.
      if (request_.titleMap != 1 || !display_) {
        SetStep(9);
      } else {
        const int32_t state = display_->GetOnlineStatusState();
        if (state == 2 || state == 9 || state == 10) SetStep(9);
      }
      break;
    case 9:
      ReleaseSong();
      if (display_) display_->GetDisplayFade().Start(kSceneFadeSeconds, 0, 1.0f);
      SetStep(10);
      break;
    case 10:
      if (DisplayFadeDone()) {
        SetStep(11);
        if (display_) ClearSplashItems(display_);
        if (!core_) break;
        if (request_.titleMap == 1) core_->PostCommand(kGameCommandBeginTitleWindow, nullptr);
        // Reset before the start command goes out, so a signal left from an earlier tick cannot be
        // taken for one of the new simulation.
        core_->GetTickDoneEvent().Reset();
        TERef command;
        auto* data = new TKZStartSimulationTCD;
        command.Adopt(data);
        data->startByte = request_.startFlag;
        core_->PostCommand(kCoreCommandStartSimulation, data, kCompletionSimulationStarted);
      }
      break;
    case 13: {
      // One TClient whose view is not ready holds the step back. Empty slots and clients of other
      // classes do not count, so with no display the step passes at once.
      bool ready = true;
      for (int32_t i = 0; display_ && i < display_->GetClientCount(); ++i) {
        TKZClient* client = display_->GetClient(i);
        if (client && client->IsKindOf(TClient::kClassId) && !static_cast<TClient*>(client)->IsViewReady())
          ready = false;
      }
      if (ready) {
        SetStep(12);
        if (core_) core_->PostCommand(kCoreCommandPlayersReady, nullptr);
      }
      break;
    }
    case 14:
      // Only a new game rests in this step, while its first save is written; other loads leave 14
      // in the same call that set it.
      if (autoSave_->IsFinished()) {
        autoSave_->CloseSaveWindow();
        AnnounceReady();
      }
      break;
    case 15: {
      TGameSS* game = GetGameScreen();
      // A cancel this late is passed to the game screen, which moves to its leaving phase; the
      // phase test keeps the call from being repeated after that.
      if (cancelRequested_ && game && game->GetPhase() != TGameSS::kLeaving) game->ContinueLeave();
      if (!GetEnginePropertyStore()->GetBool(TKZPropertyStore::KeyOf("AllPlayersReady"))) break;
      SetStep(16);
      CloseWaitBox();
      if (display_) SetFullyFaded(display_->GetDisplayFade());
      if (!game) break;
      // The phase tells why the load was begun, and so where the finished load leads: to the
      // title, into play, or on with a leave asked for meanwhile.
      if (game->GetPhase() == TGameSS::kLoadingNewGame)
        game->GoToTitle();
      else if (game->GetPhase() == TGameSS::kGoingToLocation)
        game->EnterPlay();
      else if (game->GetPhase() == TGameSS::kLeaving)
        game->ContinueLeave();
      break;
    }
    case 17:
      if (request_.splitScreen && display_) display_->EndSplitScreen();
      // 18 is set before the game screen is called, since RequestLeave takes 18 to mean that
      // nothing is left to wait for. It also makes this branch run only once.
      SetStep(18);
      if (TGameSS* game = GetGameScreen()) game->ContinueLeave();
      break;
    case 19:
      LoadSong();
      break;
    case 20:
      if (!display_ || display_->GetSplashLoader().GetBatchLoadedEvent().IsSignalled()) {
        if (cancelRequested_) {
          StopLanguageLoader();
          SetStep(24);
        } else {
          ShowLoadingScreen();
        }
      }
      break;
    case 22:
      // The packs wait until the language files have been read; parsing is allowed only after the
      // pack loader has started.
      if (language_ && language_->GetFilesReadEvent().IsSignalled()) LoadResourcePacks();
      break;
    case 23:
      // Registration and language parsing run side by side, and this is where they meet:
      // activation needs both finished.
      if (!language_ || language_->GetFinishedEvent().IsSignalled()) ActivateLoadedMap();
      break;
    case 24:
      // The loader is polled until it stops running, so the wait inside StopLanguageLoader should
      // be short and the screen keeps updating.
      if (!language_ || !language_->IsRunning()) {
        StopLanguageLoader();
        PostNetworkThreadCommand(kNetworkCommandReset, nullptr, 0);
        SetStep(21);
        if (TGameSS* game = GetGameScreen()) game->ContinueLeave();
      }
      break;
    default:
      break;
  }
}

void TLoadGS::ShowLoadingScreen() {
  if (display_) {
    CollectLoadedSplashItems(display_);
    display_->GetDisplayFade().Start(kLoadStateFadeSeconds, 0, 0.0f);
    if (request_.titleMap == 1) display_->RequestSong("Vorthane_Title.mp3");
  }
  window_->Show();
  TGameFlowGlobals::Get().multiplayerValue = request_.multiplayerValue;
  SetStep(19);
  if (display_) {
    if (TamBXManagerBase* ambient = display_->GetAmbientEffectsManager()) {
      const TEString path = TEString(display_->GetBasePath()).AppendCString("amBXData\\LoadScreen.xml");
      ambient->StopEffects();
      ambient->PlayAmbientEffect(TAmbientEffectRequest::PlayScript(path.CStr()));
    }
  }
}

void TLoadGS::LoadSong() {
  TGameSS* game = GetGameScreen();
  const int32_t displaySong = display_ ? display_->GetSongState() : 0;
  // The loading-screen song plays through the game settings' song list; with
  // no song (or the display's own song loading or playing) the load goes on.
  (void)displaySong;
  songLoading_ = 0;
  if (request_.chooseSaveFirst) {
    SetStep(0);
    // Cleared before StartFromSave, so a start requested during that call is kept and step 0 sees
    // it on the next update.
    startRequested_ = 0;
    if (game) game->StartFromSave(-1);
    return;
  }
  StartMapLoad();
}

void TLoadGS::StartMapLoad() {
  // The step comes first for two reasons: the core's map-loaded reply counts only in step 3, and a
  // refusal below is logged with the reason for step 3.
  SetStep(3);
  TGameSS* game = GetGameScreen();
  TGame* record = game ? game->GetGame() : nullptr;
  // The game's progression events travel into the new world.
  if (!client_ || client_->LoadMap(request_.mapPath.CStr(), nullptr, record ? &record->progressionEvents : nullptr) < 0)
    SetStep(17);
}

void TLoadGS::OnCoreMessage(TKZCoreMessage* message) {
  if (!message) return;
  // Each reply moves the load on only from the step that waits for it, so a late or repeated one
  // cannot throw the sequence back.
  switch (message->code) {
    case kCoreStatusMapActivated: {
      TGameSS* game = GetGameScreen();
      for (int32_t i = 0; display_ && i < display_->GetClientCount(); ++i)
        if (TKZClient* client = display_->GetClient(i)) {
          // The map's render profiles, "DEFAULT" selected: the activation
          // sets the view distance from it.
          client->TakeWorldRenderProfiles();
          client->Activate(nullptr);
        }
      (void)game;
      // The clients above are activated whatever the step; only the step change depends on 7.
      if (step_ == 7) SetStep(request_.titleMap == 1 ? 8 : 9);
      break;
    }
    case kCoreStatusMapLoaded: {
      if (step_ != 3) break;
      auto* results = message->payload.As<TKZMapLoadResults>();
      TEStringList names;
      // Emptied first, so packs chosen for an earlier map are not requested again. Missing results
      // leave both lists empty and the load still goes on.
      packSelection_->SetCount(0);
      if (results) {
        for (int32_t i = 0; i < results->names.GetCount(); ++i) names.Add(results->names.GetItem(i)->CStr(), 0);
        for (int32_t i = 0; i < results->packs.GetCount(); ++i) {
          TKZResourcePackItem* item = results->packs.GetPackItem(i);
          if (!item || item->firstFlag) continue;  // marked to be skipped
          TEString name = item->fileName;
          if (item->secondFlag) {
            // A localised pack lies in the content pack's language folder.
            TKZSPContentPackManager* packs = GetContentPackManager();
            // A localised pack has no place without a content pack folder, so the whole load
            // fails. No separator is added after the folder: "Resources\" and the file name follow
            // it directly.
            const char* folder = packs && request_.contentPack ? packs->FolderOfId(request_.contentPack) : nullptr;
            if (!folder || !*folder) {
              SetStep(17);
              return;
            }
            name = TEString(folder).AppendCString("Resources\\").AppendCString(item->fileName.CStr());
          }
          packSelection_->Add(name.CStr(), 0);
        }
      }
      if (language_ && language_->RequestLoad(names) >= 0) {
        language_->Start(0);
        // Start comes before the event because the started thread waits for it; a refused request
        // starts nothing.
        language_->GetStartEvent().Set();
        languageStarted_ = true;
      }
      SetStep(22);
      break;
    }
    case kCoreStatusMapLoadFailed:
      if (step_ == 3) SetStep(17);
      break;
    case kCoreStatusMapRegistered:
      if (step_ == 6) SetStep(23);
      break;
    case kCoreStatusMapRegisterFailed:
      // The map's resources cannot be prepared: the load fails instead of
      // waiting for a registration that never comes.
      if (step_ == 6) SetStep(17);
      break;
    case kCoreStatusSimulationStarted:
      if (step_ == 11) SetStep(13);
      break;
    case kCoreStatusPlayersReady: {
      if (step_ != 12) break;
      SetStep(14);
      TGameSS* game = GetGameScreen();
      if (request_.newGame && game) {
        // Progress is captured into the game before the save window opens on that same game, so
        // the first save contains it.
        game->CaptureGameProgress(0);
        OpenSaveWindow(*autoSave_, game->GetGame(), client_);
      } else {
        AnnounceReady();
      }
      break;
    }
    default:
      break;
  }
}

void TLoadGS::LoadResourcePacks() {
  SetStep(4);
  TEStringList names;
  for (int32_t i = 0; i < packSelection_->GetCount(); ++i) names.Add(packSelection_->GetItem(i)->CStr(), 0);
  TGameSS* game = GetGameScreen();
  TGame* record = game ? game->GetGame() : nullptr;
  if (const char* armour = ArmourPack(record ? record->armourLevel : 0)) names.Add(armour, 0);
  if (mountPack_) names.Add(MountPack(record ? record->mountKind : 0), 0);
  // Noted before the display's own packs are added, so GetRequestedPacks lists only the map's,
  // armour and mount packs.
  for (int32_t i = 0; i < names.GetCount(); ++i) requestedPacks_.push_back(TEString(names.GetItem(i)->CStr()));
  // The map's packs join the display's: the packs the boot loaded (the system
  // pack with every game-wide setting among them) stay wanted, so the loader
  // does not unload them.
  if (display_) names.AddStrings(display_->GetPackList());
  TKZResourcePackLoader* loader = display_ ? display_->GetResourcePackLoader() : nullptr;
  if (loader && loader->StartWithList(names, request_.multiplayer != 0) < 0) {
    SetStep(17);
    return;
  }
  // Set only once the loader has accepted the list, so a failed start leaves the language thread
  // waiting until StopLanguageLoader wakes it.
  if (language_) language_->GetParseAllowedEvent().Set();
  packSelection_->SetCount(0);
}

void TLoadGS::ActivateLoadedMap() {
  SetStep(7);
  if (request_.matchMode == 1) {
    // The 8 bytes are a 1, three zeros, and in bytes 4 to 7 the time limit as a float in the
    // machine's own byte order. memcpy avoids writing a float through a byte pointer.
    uint8_t record[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(record + 4, &request_.timeLimit, sizeof(float));
    PostNetworkThreadCommand(kNetworkCommandTimerSetUp, record, static_cast<int32_t>(sizeof(record)));
  } else if (request_.matchMode == 2) {
    PostNetworkThreadCommand(kNetworkCommandTimerCountUp, nullptr, 0);
  }
  if (!core_) return;
  // An earlier activation may have left this completion set, so it is reset before the new command
  // is posted.
  core_->ResetCompletion(kCompletionMapActivated);
  TERef command;
  auto* data = new TKZActivateMapTCD;
  command.Adopt(data);
  if (core_->PostCommand(kCoreCommandActivateMap, data, kCompletionMapActivated) < 0) SetStep(17);
}

void TLoadGS::AnnounceReady() {
  SetStep(15);
  TGameFlowGlobals::Get().ready = true;
  // Offline the game's players are the network layer's local players too:
  // each local client not yet bound binds one (in client order) before the
  // map starts, or its commands would never reach the simulation.
  if (!IsNetworked() && display_) {
    for (int32_t i = 0; i < display_->GetClientCount(); ++i)
      if (TKZClient* client = display_->GetClient(i); client && !client->GetLocalPlayerHandle()) {
        client->BindLocalPlayer(i);
        // The activation's view radius found no player to carry it: the
        // selected profile is sent again now that one is bound.
        client->SelectRenderProfile(client->GetCurrentRenderProfile(), 1);
      }
  }
  // Sent after the loop, so the offline players are bound by the time the network thread hears
  // that the map starts.
  PostNetworkThreadCommand(kNetworkCommandMapStarts, nullptr, 0);
  if (IsNetworked() && client_) client_->ShowMessageBox(kPleaseWaitKey, 0);
}

void TLoadGS::CloseWaitBox() {
  // Only the box AnnounceReady opened: a question that replaced it stays.
  if (!client_) return;
  // The box belongs to the client and is shared, so it is recognised by four marks together:
  // shown, no button, no callback and the waiting text's key.
  TMessageBoxWindow& box = client_->messageBox;
  if (box.IsShown() && box.GetButtonSet() == TMessageBoxWindow::kNoButton && !box.HasCallback() &&
      std::strcmp(box.GetText().GetKey().CStr(), kPleaseWaitKey) == 0)
    box.Hide();
}

void TLoadGS::ReleaseSong() {
  if (!songHeld_) return;
  QueueStopMusicCommand(0);
  songHeld_ = 0;
}

bool TLoadGS::CanLeaveGame() {
  // Asking has an effect: split screen ends here, although the answer is always yes.
  if (request_.splitScreen && display_) display_->EndSplitScreen();
  return true;
}

void TLoadGS::RequestLeave() {
  // Finished, failed or cancelled: nothing is left to wait for.
  if (step_ == 16 || step_ == 18 || step_ == 21) {
    if (TGameSS* game = GetGameScreen()) game->ContinueLeave();
    return;
  }
  // Elsewhere the flag only asks; steps 0, 4, 15 and 20 read it when they reach a point where the
  // load can be broken off.
  cancelRequested_ = 1;
  WakeLanguageLoaderToStop();
  if (step_ == 4 && display_ && display_->GetResourcePackLoader())
    display_->GetResourcePackLoader()->SetFlags(TKZResourcePackLoader::kFlagNoFurtherLoads);
}

void TLoadGS::Exit(uint32_t nextId) {
  TGameState::Exit(nextId);
  if (display_) {
    TScreenFade& fade = display_->GetDisplayFade();
    fade.level = 1.0f;
    fade.colour = 0;
  }
  window_->Hide();
  CloseWaitBox();
  ReleaseSong();
  TGameFlowGlobals::Get().splitScreen = 0;
  // The state can be left while packs are still loading; the loader belongs to the display and
  // lives on, so it is told to begin no more.
  if (step_ == 4 && display_ && display_->GetResourcePackLoader())
    display_->GetResourcePackLoader()->SetFlags(TKZResourcePackLoader::kFlagNoFurtherLoads);
  if (display_) ClearSplashItems(display_);
  if (language_) {
    StopLanguageLoader();
    language_->Release();
    // Cleared so that the destructor does not release it again and the next Enter makes a new one.
    language_ = nullptr;
  }
}
