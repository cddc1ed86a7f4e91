/*
 * Runs the client side of a game: it holds a scene, a save-game manager, a render profile list and
 * an input control, and passes frames, drawing and device changes on to them. Attach ties it to a
 * core, whose messages then drive the map hooks. The parts are reached by dynamic_cast to an
 * interface, so one that is missing or lacks the interface is skipped. Client commands pass
 * through QueueClientCommand to the shared IKZLocalPlayers and need a bound player. The free
 * functions at the end mostly set engine properties and post commands to the network thread; two
 * of them wait for an answer.
 */
#include "kz/Core/KZClient.h"

#include <atomic>
#include <cstring>

#include "base/System/EDebug.h"
#include "base/Memory/EHeap.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZSaveGameManager.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorld.h"
#include "kz/Network/KZNetCommandClassTable.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "platform/Thread.h"

namespace {
// Borrowed, not owned: nothing here deletes it. Null means that no player list is set, and the
// functions below check for that.
std::atomic<IKZLocalPlayers*> g_localPlayers{nullptr};

// Core message codes the client turns into hooks.
constexpr int32_t kMessageMapActivated = 3;
constexpr int32_t kMessageMapDeactivated = 4;
constexpr int32_t kMessageMapLoaded = 6;
constexpr int32_t kMessageWorldClosed = 8;
constexpr int32_t kMessageSimulationStarted = 27;

// The flag pattern of the engine's client commands: bits 0 and 2.
constexpr uint8_t kEngineCommandFlags = 0x5;

}  // namespace

// The release store pairs with the acquire load below, so a thread that sees the pointer also sees
// everything written to the object before it was set.
void SetLocalPlayers(IKZLocalPlayers* players) { g_localPlayers.store(players, std::memory_order_release); }
IKZLocalPlayers* GetLocalPlayers() { return g_localPlayers.load(std::memory_order_acquire); }

// ---------------------------------------------------------------------------
// TKZClient

void TKZClientRenderProfiles::ResolveProfiles(TKZResourceManager* manager) { ResolveLinks(manager); }

void TKZClientRenderProfiles::RestoreProfileDeviceObjects(void*) { AcquireTextures(); }

void TKZClientRenderProfiles::ReleaseProfileDeviceObjects() { ReleaseTextures(); }

// The links are released while the entries still exist; SetCount(0) then drops the entries. The
// list stays empty until it is filled again, as TakeWorldRenderProfiles does.
void TKZClientRenderProfiles::ReleaseProfiles() {
  ReleaseLinks();
  SetCount(0);
}

// Adopt takes over the reference that new created, so no Release follows.
TKZClient::TKZClient() { renderProfiles_.Adopt(new TKZClientRenderProfiles); }

// The message handler goes first, so that the core no longer calls into a client whose parts are
// being released. The player is left while the client is still whole, because LeavePlayer is given
// this.
TKZClient::~TKZClient() {
  if (core_) core_->RemoveMessageHandler(&TKZClient::MessageThunk, this);
  if (localPlayerHandle_) UnbindLocalPlayer();
  saveGameManager_.ReleaseRef();
  scene_.ReleaseRef();
  renderProfiles_.ReleaseRef();
  activeControl_.ReleaseRef();
  requestedControl_.ReleaseRef();
}

void TKZClient::MessageThunk(TKZCoreMessage* message, void* context) {
  static_cast<TKZClient*>(context)->HandleCoreMessage(message);
}

IKZClientScene* TKZClient::SceneOps() const { return dynamic_cast<IKZClientScene*>(scene_.Get()); }

IKZRenderProfileList* TKZClient::ProfileOps() const {
  return dynamic_cast<IKZRenderProfileList*>(renderProfiles_.Get());
}

// Settings and resource manager are taken over on each call, but the handler moves only when the
// core changes, so attaching twice to one core does not register it twice. settings_ must be set
// before CreateScene, which reads fadeRecord from it. With a null core the client is detached and
// no new scene is made.
HRESULT TKZClient::Attach(TKZCore* core, const TKZClientSettings& settings) {
  resourceManager_ = core ? core->GetResourceManager() : nullptr;
  settings_ = settings;
  if (core != core_) {
    if (core_) core_->RemoveMessageHandler(&TKZClient::MessageThunk, this);
    core_ = core;
    if (core_) core_->AddMessageHandler(&TKZClient::MessageThunk, this);
  }
  CreateScene();
  CreateSaveGameManager(saveGameManager_);
  if (IKZClientSaveGames* saves = dynamic_cast<IKZClientSaveGames*>(saveGameManager_.Get())) saves->InitializeFor(this);
  return S_OK;
}

HRESULT TKZClient::CreateScene() {
  if (!core_) return E_FAIL;
  // This record lives on the stack and is passed by address, so it is valid only during
  // CreateAndInitScene.
  TKZSceneSettings parameters;
  parameters.environmentPreview = core_->GetCoreMode();
  parameters.client = this;
  parameters.secondaryDistance = 80.0f;
  parameters.fadeRecord = settings_.fadeRecord;
  return core_->CreateAndInitScene(scene_, &parameters);
}

void TKZClient::HandleCoreMessage(TKZCoreMessage* message) {
  if (!message) return;
  switch (message->code) {
    case kMessageMapActivated: OnMapActivated(); break;
    case kMessageMapDeactivated: OnMapDeactivated(); break;
    case kMessageMapLoaded: OnMapLoaded(message->payload.Get()); break;
    case kMessageWorldClosed: OnWorldClosed(); break;
    case kMessageSimulationStarted: OnSimulationStarted(); break;
    default: break;
  }
  // The save-game manager gets each non-null message after the client's own hook has run,
  // including codes that have no hook.
  if (IKZClientSaveGames* saves = dynamic_cast<IKZClientSaveGames*>(saveGameManager_.Get()))
    saves->HandleCoreMessage(message);
}

HRESULT TKZClient::CreateSaveGameManager(TERef& out) {
  TECreateObject<TKZSaveGameManager>(out);
  return S_OK;
}

HRESULT TKZClient::RenderExtra(const TKZClientRenderRecord& record) {
  IKZClientScene* scene = SceneOps();
  // Having no scene counts as success: there is nothing extra to draw.
  return scene ? scene->RenderExtra(record) : S_OK;
}

// The wish is recorded even when it cannot be met yet. While the scene is busy with a control
// change, requestedControl_ and activeControl_ differ, and the old control stays active.
void TKZClient::SetActiveControl(TEObject* control) {
  requestedControl_ = control;
  if (control == activeControl_.Get()) return;
  if (IKZClientScene* scene = SceneOps(); scene && scene->IsControlChangeBusy()) return;
  ReplaceActiveControl(control);
}

void TKZClient::ReplaceActiveControl(TEObject* control) {
  if (control == activeControl_.Get()) return;
  // The outgoing control's state is read before it is deactivated and handed to its successor. 1
  // is the starting state when there is no earlier control to ask.
  uint8_t state = 1;
  if (IKZInputControl* active = dynamic_cast<IKZInputControl*>(activeControl_.Get())) {
    state = active->GetControlState();
    active->DeactivateControl();
  }
  // This may drop the last reference to the old control, so it has to come after
  // DeactivateControl.
  activeControl_ = control;
  if (IKZInputControl* next = dynamic_cast<IKZInputControl*>(activeControl_.Get())) {
    next->ActivateControl(state);
    next->AttachToClient(this);
  }
}

void TKZClient::BindLocalPlayer(int32_t index) {
  // The requested index stands unless BindPlayer answers with one of zero or more: asked for 1 and
  // given 0, the client ends up as player 0.
  localPlayerIndex_ = index;
  IKZLocalPlayers* players = GetLocalPlayers();
  if (!players) return;
  // Calls into the player list are made with such a scope open throughout this file; a new call
  // needs one too.
  TKZNetHeapScope heap;
  int32_t playerIndex = -1;
  void* handle = players->BindPlayer(this, localPlayerHandle_, playerIndex);
  if (playerIndex >= 0) localPlayerIndex_ = playerIndex;
  localPlayerHandle_ = handle;
}

void TKZClient::UnbindLocalPlayer() {
  if (!localPlayerHandle_) return;
  if (IKZLocalPlayers* players = GetLocalPlayers()) {
    TKZNetHeapScope heap;
    players->LeavePlayer(this, localPlayerIndex_);
  }
  // Cleared even when the player list is already gone. From here on QueueClientCommand refuses
  // commands, because it requires a handle.
  localPlayerHandle_ = nullptr;
  localPlayerIndex_ = -1;
}

void TKZClient::Activate(const int32_t* record) {
  flags_ |= kFlagActive;
  IKZClientScene* scene = SceneOps();
  if (scene) scene->ActivateScene(record ? record[0] : 0);
  // Zero makes the periodic call due at once: the first in-play RenderView with a time above 0
  // makes it, unless set-up is done.
  nextPeriodicTime_ = 0;
  if (IKZRenderProfileList* profiles = ProfileOps()) profiles->ResolveProfiles(resourceManager_);
  SelectRenderProfile(currentRenderProfile_, 1);
  // Started only in a networked game, and after ActivateScene. Deactivate stops it without asking
  // about the network, since the networked flag could have changed in between.
  if (scene && IsNetworked() && scene->HasMapMember()) scene->StartMapMember();
}

void TKZClient::Deactivate() {
  IKZClientScene* scene = SceneOps();
  if (scene && scene->HasMapMember()) scene->StopMapMember();
  if (IKZRenderProfileList* profiles = ProfileOps()) profiles->ReleaseProfiles();
  // The index pointed into the list just emptied, so it must not survive it.
  currentRenderProfile_ = -1;
  if (scene) scene->DeactivateScene();
  flags_ &= ~(kFlagActive | kFlagInPlay);
}

void TKZClient::Update(const TKZClientFrameRecord& record) {
  if (IKZClientScene* scene = SceneOps()) {
    const TKZClientFrameRecord copy = record;
    scene->UpdateScene(copy);
  }
  // Set after the scene's update, so lastFrameTime_ still holds the previous frame's time while
  // the scene runs, and the new one when the control does.
  lastFrameTime_ = record.simulatedTime;
  if (IKZInputControl* control = dynamic_cast<IKZInputControl*>(activeControl_.Get());
      control && (control->GetControlFlags() & IKZInputControl::kFlagEnabled) != 0)
    control->UpdateControl(record);
  UpdateDisplay();
  if (IKZClientSaveGames* saves = dynamic_cast<IKZClientSaveGames*>(saveGameManager_.Get())) saves->UpdateSaveGames();
}

HRESULT TKZClient::RenderView(const TKZClientRenderRecord& record) {
  IKZClientRenderTarget* target = record.target;
  if (!target) return E_FAIL;
  IKZRenderProfileList* profiles = ProfileOps();
  // An index of -1 gives a null profile, which is passed on so that the target does not keep the
  // one from an earlier frame.
  TEObject* profile = (profiles && currentRenderProfile_ >= 0) ? profiles->GetProfile(currentRenderProfile_) : nullptr;
  target->UseRenderProfile(profile);
  const HRESULT result = target->RenderScene(scene_.Get());
  // A failed scene ends the frame here: no extra drawing, no FinishClientFrame and no periodic
  // call.
  if (result < 0) return result;
  const bool inPlay = (flags_ & kFlagInPlay) != 0;
  if (inPlay) RenderExtra(record);
  target->FinishClientFrame();
  if (inPlay && !GetSetupDoneFlag() && record.currentTime > nextPeriodicTime_) {
    // Counted from this frame's time, not from the time that was due, so a long stall leads to one
    // late call instead of several in a row.
    nextPeriodicTime_ = record.currentTime + kPeriodicInterval;
    Periodic(record);
  }
  return result;
}

HRESULT TKZClient::LoadMap(const char* mapName, TKZPropertyList* userData,
                           TKZProgressionEventList* progressionEvents) {
  // Cleared first, so that RenderView makes no extra drawing or periodic calls while the map
  // changes. This and the scene's deactivation happen even when there is no core to load with.
  flags_ &= ~kFlagInPlay;
  if (IKZClientScene* scene = SceneOps()) scene->DeactivateScene();
  if (!core_) return E_FAIL;

  // Close the current world on the simulation thread and wait until it has.
  core_->GetLoadedMapName().Clear();
  core_->CloseWorldAndWait(-1);

  TERef command(new TKZLoadMapTCD);
  // The TERef constructor took its own reference, so the one from new is given up here; command
  // keeps the object alive until the function returns.
  command->Release();
  TKZLoadMapTCD* load = command.As<TKZLoadMapTCD>();
  // The lists are copied into the command, so the request does not depend on the caller's objects.
  if (userData) CopyObject(&load->mapProperties, userData);
  else load->mapProperties.Clear();
  if (progressionEvents) CopyObject(&load->progressionEvents, progressionEvents);
  load->fileName = mapName ? mapName : "";
  core_->RequestLoadMap(load);
  // Success means that the request was handed over, not that the map has loaded.
  return S_OK;
}

HRESULT TKZClient::RestoreDeviceObjects(void* device) {
  // Scene first, then profiles; ReleaseDeviceObjects goes the other way round. Only the release
  // passes the scene's result on.
  if (IKZClientScene* scene = SceneOps()) scene->RestoreSceneDeviceObjects(device);
  if (IKZRenderProfileList* profiles = ProfileOps()) profiles->RestoreProfileDeviceObjects(device);
  return S_OK;
}

HRESULT TKZClient::ReleaseDeviceObjects() {
  if (IKZRenderProfileList* profiles = ProfileOps()) profiles->ReleaseProfileDeviceObjects();
  IKZClientScene* scene = SceneOps();
  return scene ? scene->ReleaseSceneDeviceObjects() : S_OK;
}

void TKZClient::ClearRecordWords(int32_t* record) {
  // The record must hold at least three words.
  if (record) record[0] = record[1] = record[2] = 0;
}

void TKZClient::SelectRenderProfile(int32_t index, int32_t) {
  // -1 selects none; an index the client's copy does not hold (a message
  // meant for another map's list) selects nothing.
  if (index != -1) {
    IKZRenderProfileList* profiles = ProfileOps();
    // An unknown index leaves the current selection as it was, whereas -1 clears it.
    if (!profiles || !profiles->GetProfile(index)) return;
  }
  currentRenderProfile_ = index;
}

void TKZClient::TakeWorldRenderProfiles() {
  if (!core_ || !core_->HasWorld()) return;
  // HasWorld was only a quick way out. The world may go before the lock is held, so world and map
  // are fetched and checked again under it.
  TECriticalSectionGuard guard(core_->GetCoreLock());
  TKZWorld* world = core_->GetWorld();
  TKZMap* map = world ? world->GetMap() : nullptr;
  if (auto* list = dynamic_cast<TRERenderProfileList*>(renderProfiles_.Get()); list && map)
    CopyObject(list, &map->GetRenderProfiles());
  IKZRenderProfileList* profiles = ProfileOps();
  // The old index belonged to the previous list, so the selection is looked up again by name.
  if (profiles) currentRenderProfile_ = profiles->IndexOfProfile("DEFAULT");
}

HRESULT TKZClient::QueueClientCommand(TKZClientCommand* command) {
  if (!command) return E_FAIL;
  // Only this refusal is logged; a missing command, player list or handle returns E_FAIL silently.
  if (!IsSubmitting()) {
    DebugPrintf("Client command of type %d dropped: the client does not submit commands", kDebugWarning,
                command->typeId);
    return E_FAIL;
  }
  IKZLocalPlayers* players = GetLocalPlayers();
  if (!players || !localPlayerHandle_) return E_FAIL;
  TKZNetHeapScope heap;
  return players->SubmitClientCommand(localPlayerHandle_, command);
}

HRESULT TKZClient::SubmitEntityEvent(int32_t entityId, int32_t eventCode, const void* data, int32_t size) {
  // Owns the command for the length of this call and drops its reference on every return path.
  // SetPayload copies the data, so the caller's buffer is free again afterwards.
  TERef held;
  TKZClientEntityEventCommand* event = TKZClientEntityEventCommand::Create(held);
  if (!event || !event->SetPayload(data, size)) return E_FAIL;
  event->entityId = entityId;
  event->eventNumber = eventCode;
  return QueueClientCommand(event);
}

// ---------------------------------------------------------------------------
// Client commands

TKZClientEntityEventCommand::TKZClientEntityEventCommand() {
  typeId = 0xA001;
  flags = kEngineCommandFlags;
}

TKZClientEntityEventCommand::~TKZClientEntityEventCommand() { FreePayload(); }

TKZClientEntityEventCommand* TKZClientEntityEventCommand::Create(TERef& out) {
  auto* command = new TKZClientEntityEventCommand;
  if (!command) return nullptr;
  out.Adopt(command);
  return command;
}

// Leaves pointer and size cleared together, so it can be called repeatedly. The block has to come
// from ThreadHeapAlloc to match the free.
void TKZClientEntityEventCommand::FreePayload() {
  if (payload_) ThreadHeapFree(payload_);
  payload_ = nullptr;
  payloadSize_ = 0;
}

bool TKZClientEntityEventCommand::SetPayload(const void* data, int32_t size) {
  // The old block goes before the new data is checked, so a refused call leaves the command empty.
  // For the same reason data must not point into the command's own payload.
  FreePayload();
  if (size < 0 || size > kMaxPayload) {
    DebugPrintf("Entity event data of %d bytes refused: a block holds 0 to %d bytes", kDebugWarning, size,
                kMaxPayload);
    return false;
  }
  // Null data is refused only for a positive size; SetPayload(nullptr, 0) succeeds and makes an
  // event without data.
  if (size > 0 && !data) return false;
  if (size == 0) return true;
  payload_ = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(size)));
  if (!payload_) return false;
  std::memcpy(payload_, data, static_cast<size_t>(size));
  payloadSize_ = size;
  return true;
}

void TKZClientEntityEventCommand::SerializeFields(TEStorageStream* stream) {
  // The base fields come first, then 10 to 13. The size precedes the bytes because a reader needs
  // it to allocate the block. Changing this order or these numbers makes data written earlier
  // unreadable.
  TKZClientCommand::SerializeFields(stream);
  stream->SerializeInt(entityId, 10);
  stream->SerializeInt(eventNumber, 11);
  const bool reading = stream->HasMode(kStorageModeRead);
  // A local copy, so that a size read from the stream does not reach payloadSize_ before it has
  // been checked and a block exists for it.
  int32_t size = payloadSize_;
  stream->SerializeInt(size, 12);
  if (reading) {
    // A size from outside is bounded before anything is allocated for it. A
    // size beyond the limit or beyond the data left is damaged data: the
    // stream is marked failed so that its reader refuses the whole object.
    FreePayload();
    // Zero or less is read as an event without data, and the stream is not marked failed.
    if (size <= 0) return;
    if (size > kMaxPayload || size > stream->GetAvailableBytes(13)) {
      stream->SetFailed();
      return;
    }
    payload_ = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(size)));
    if (!payload_) return;
    // Zeroed first, so that a short read leaves zeros instead of old heap contents.
    std::memset(payload_, 0, static_cast<size_t>(size));
    payloadSize_ = size;
    stream->SerializeBytes(payload_, payloadSize_, 13);
  } else if (payloadSize_ > 0 && payload_) {
    stream->SerializeBytes(payload_, payloadSize_, 13);
  }
}

TKZGameEndsCommand::TKZGameEndsCommand() {
  typeId = 0xA002;
  flags = kEngineCommandFlags;
}

// ---------------------------------------------------------------------------
// Registration

void RegisterClientClasses() {
  // A client command is registered twice: with its base class and a factory, and in the table of
  // network command classes. A new command type needs both entries.
  RegisterObjectClass(TKZClientEntityEventCommand::kClassId, TKZClientCommand::kClassId,
                      &TECreateObject<TKZClientEntityEventCommand>);
  RegisterObjectClass(TKZGameEndsCommand::kClassId, TKZClientCommand::kClassId, &TECreateObject<TKZGameEndsCommand>);
  RegisterNetCommandClass(TKZClientEntityEventCommand::kClassId);
  RegisterNetCommandClass(TKZGameEndsCommand::kClassId);
}

// ---------------------------------------------------------------------------
// Game-wide requests

bool IsNetworked() { return GetNetworkedFlag(); }

bool IsNetworkedOrSetUp() { return GetNetworkedFlag() || GetSetupDoneFlag(); }

void SetGamePaused(bool paused) {
  if (IsNetworked()) {
    DebugWrite(4, "Call to set game paused ignored, game is networked");
    return;
  }
  // The property is written before the command is posted. The command carries no data, so the new
  // value has to be in the store when the network thread handles it. SetGameSpeed keeps the same
  // order.
  GetEnginePropertyStore()->SetBoolByName("GameIsPaused", paused);
  PostNetworkThreadCommand(kNetworkCommandPauseChanged, nullptr, 0);
}

void SetGameSpeed(float speed) {
  if (IsNetworked()) {
    DebugWrite(4, "Call to set game speed ignored, game is networked");
    return;
  }
  TKZPropertyStore* store = GetEnginePropertyStore();
  store->SetFloat(speed, TKZPropertyStore::KeyOf("GameSpeed"));
  PostNetworkThreadCommand(kNetworkCommandGameSpeedChanged, nullptr, 0);
}

void SetAbortGameMessage(const char* text) { GetEnginePropertyStore()->SetStringByName("AbortGameMessage", text); }

namespace {
// Polls the bool under key every periodMs until it reads false; false when
// timeoutMs (>= 0) ran out first.
bool PollUntilCleared(TKZPropertyStore* store, uint32_t key, int32_t periodMs, int32_t timeoutMs) {
  // Adds up the requested sleeps, not measured time, so the real wait can be longer. With a period
  // of 15 and a limit of 40 it sleeps three times and gives up at 45. A limit of 0 reads the flag
  // once, and a negative one waits without end.
  int32_t waited = 0;
  while (store->GetBool(key)) {
    if (timeoutMs >= 0 && waited >= timeoutMs) return false;
    plat::SleepMs(static_cast<uint32_t>(periodMs));
    waited += periodMs;
  }
  return true;
}
}  // namespace

bool WaitForNetworkSetup(int32_t timeoutMs) {
  TKZPropertyStore* store = GetEnginePropertyStore();
  const uint32_t key = TKZPropertyStore::KeyOf("WaitingOnSetup");
  // Raised before the command is posted. In the other order the network thread could clear the
  // flag first, and raising it afterwards would make this wait run into its limit.
  store->SetBool(true, key);
  PostNetworkThreadCommand(kNetworkCommandSetUp, nullptr, 0);
  if (PollUntilCleared(store, key, 15, timeoutMs)) return true;
  DebugPrintf("The network set-up did not finish within %d ms", kDebugError, timeoutMs);
  return false;
}

void ShutDownNetworkThread(int32_t timeoutMs) {
  TKZNetworkControlThread& network = GetNetworkControlThread();
  if (network.IsRunning()) {
    // This wait uses the network thread's own store, not the engine's. Here too the flag is raised
    // before the thread is told to stop.
    TKZPropertyStore& store = network.GetPropertyStore();
    const uint32_t key = TKZPropertyStore::KeyOf("WaitingOnThreadShutdown");
    store.SetBool(true, key);
    network.SetStopFlag();
    if (!PollUntilCleared(&store, key, 10, timeoutMs))
      DebugPrintf("The network thread did not confirm its end within %d ms", kDebugError, timeoutMs);
  }
  // Its loop works with the core until it has ended.
  network.WaitUntilFinished();
  network.Unbind();
}

void SetLocalPlayerName(const char* text) {
  IKZLocalPlayers* players = GetLocalPlayers();
  if (!players || !text) return;
  TKZNetHeapScope heap;
  // The length is passed without the terminating zero. Null text was turned away above, because
  // strlen cannot take it.
  players->SetFirstPlayerName(text, static_cast<int32_t>(std::strlen(text)));
}

// Without a player list the name comes back empty, so a caller cannot tell that case from a player
// with no name.
TEString GetLocalPlayerName() {
  TEString name;
  if (IKZLocalPlayers* players = GetLocalPlayers()) {
    TKZNetHeapScope heap;
    players->GetFirstPlayerName(name);
  }
  return name;
}
