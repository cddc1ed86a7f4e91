/*
 * Runs the network side of a match as a chain of states on the network thread. Commands reach the
 * current state through HandleMessage, Update polls whatever takes time, and both move on by
 * naming the next state in ChangeState. An online game passes from creating or joining a session
 * through preparing players and loading to connecting the simulation, then runs until a stop or
 * reset leads it through GameOver to Idle. The states meet only in the thread's player table,
 * property store and net system. Outcomes leave as notifications and as properties such as
 * AllPlayersReady and AbortGameMessage.
 */
#include "kz/Network/KZNetStates.h"

#include <atomic>
#include <cstring>

#include "base/Storage/EByteOrder.h"
#include "base/Text/EString.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetSystem.h"
#include "kz/Network/KZNetTickQueue.h"
#include "kz/Network/KZNetTools.h"
#include "kz/Network/KZNetworkControlThread.h"

namespace {

// The game settings the quick host stores.
constexpr int32_t kQuickHostSettings[8] = {3, 1, 0, 2, 0, 1000, 1000, 0};

// Published once per process by the quick join.
std::atomic<bool> g_quickJoinPublished{false};

// Both commands end the current activity, so a state that has to wind down tests them together.
// Where they differ is the return value of HandleMessage: some states report only the reset as
// handled.
bool IsStopOrReset(int32_t message) {
  return message == kNetworkCommandStopTicking || message == kNetworkCommandReset;
}

}  // namespace

// ---------------------------------------------------------------------------
// The machine

void TKZNetStateMachine::AddNetStates(TKZNetworkControlThread* thread) {
  // Each state keeps the thread pointer and goes through it for all shared data, so the thread has
  // to outlive the states.
  TKZNetState* states[] = {
      new TKZNetIdleState(thread),           new TKZNetOfflineRunningGameState(thread),
      new TKZNetOnlineRunningGameState(thread), new TKZNetCreateMatchState(thread),
      new TKZNetJoinMatchState(thread),      new TKZNet360QuickHostGameState(thread),
      new TKZNet360QuickJoinGameState(thread), new TKZNetPreparePlayersState(thread),
      new TKZNetLoadingGameState(thread),    new TKZNetConnectSyncSimState(thread),
      new TKZNetGameOverState(thread),
  };
  // A state that the machine refuses has no other holder and is deleted here; an accepted one is
  // left to the machine.
  for (TKZNetState* state : states)
    if (Failed(AddState(state))) delete state;
}

bool TKZNetStateMachine::IsIdle() const {
  const TKZBaseState* current = GetCurrentState();
  // A requested change already counts as not idle: after a create command the current state can
  // still be Idle while CreateMatch is pending.
  return current && current->GetId() == KZStateNameHash("Idle") && !HasPendingChange();
}

// ---------------------------------------------------------------------------
// The base of every net state

void TKZNetState::SetOwner(TKZStateMachine* machine) {
  // The flags get their constructor values on binding and not on each Enter. A state that changes
  // them while it runs, as GameOver does, must set them again itself when it is entered.
  TKZBaseState::SetOwner(machine);
  keepLinkRunning_ = initialKeep_;
  releaseTicks_ = initialRelease_;
}

// The result is a reference, so the thread must have its net system before a state runs.
TKZNetSystem& TKZNetState::System() const { return *thread_->GetNetSystem(); }
TKZNetPlayerTable& TKZNetState::Players() const { return thread_->GetPlayers(); }
TKZPropertyStore& TKZNetState::Store() const { return thread_->GetPropertyStore(); }

void TKZNetState::Notify(int32_t code) { thread_->SendNotification(code, nullptr, 0); }

void TKZNetState::DisconnectSession() {
  NetTrace("Disconnecting session...");
  // Raised before the players are dropped, so that whatever DisconnectAll runs already sees the
  // flag.
  System().SetDisconnecting(true);
  Players().DisconnectAll();
}

void TKZNetState::ClearAbortText() {
  TEString text;
  // The old text is read before it is overwritten, because the thread is told of a cleared abort
  // only when there was a text to clear.
  Store().GetString(TKZPropertyStore::KeyOf("AbortGameMessage"), text);
  if (!text.IsEmpty()) thread_->NoteAbortCleared();
  Store().SetStringByName("AbortGameMessage", "");
}

// An id of -1 stands for "not given yet": PreparePlayers reports the local player as prepared only
// once the id is above -1. Without a local player nothing happens.
void TKZNetState::SetFirstLocalClientId(int32_t id) {
  if (TKZNetLocalPlayer* player = Players().GetFirstLocalPlayer()) player->SetClientId(id);
}

namespace {

// Notification 16 with the session players array.
void SendPlayerList(TKZNetworkControlThread* thread) {
  // The buffer has room for every session slot, while the notification carries only the length
  // that was really written.
  uint8_t records[TKZNetPlayerTable::kSessionSlots * kSessionPlayerRecordSize];
  const int32_t length = thread->GetPlayers().WriteSessionPlayers(records, static_cast<int32_t>(sizeof records));
  thread->SendNotification(kNetNotifyPlayerList, records, length);
}

}  // namespace

// ---------------------------------------------------------------------------
// Idle

void TKZNetIdleState::Enter(uint32_t) {
  NetTrace("Network state: IDLE (RESET)");
  // Matches end in this state, so what the last one left behind is cleared before the net system
  // itself is reset: the ready flag, the abort text, the players' readiness and the mark of a tick
  // in flight.
  Store().SetBoolByName("AllPlayersReady", false);
  ClearAbortText();
  Players().SetAllReadiness(TKZNetPlayer::kNotReady);
  thread_->SetTickInFlight(false);
  System().Reset();
}

bool TKZNetIdleState::HandleMessage(int32_t message, const void*, int32_t) {
  // Sessions start only from here; no other state answers the create, join, quick host and quick
  // join commands.
  switch (message) {
    case kNetworkCommandMapStarts:
      ChangeState("OfflineRunningGame");
      return true;
    case kNetworkCommandCreateSession:
      ChangeState("CreateMatch");
      return true;
    case kNetworkCommandJoinSession:
      ChangeState("JoinMatch");
      return true;
    case kNetworkCommandReset:
      // Nothing has to change, but the notification still goes out so that the request gets its
      // answer.
      NetTrace("Network system was already reset.");
      Notify(kNetNotifyReset);
      return true;
    case kNetworkCommandSetUp:
      thread_->SetSetupDone(true);
      Players().AssignClientIds();
      // Cleared last, so whoever sees the flag fall finds the setup marked as done and the client
      // ids assigned.
      Store().SetBoolByName("WaitingOnSetup", false);
      return true;
    case kNetworkCommandQuickHost:
      ChangeState("QuickHostGame");
      return true;
    case kNetworkCommandQuickJoin:
      ChangeState("QuickJoinGame");
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Running offline and online

void TKZNetOfflineRunningGameState::Enter(uint32_t) {
  NetTrace("Network state: OFFLINE RUNNING");
  Players().AssignClientIds();
  Store().SetBoolByName("AllPlayersReady", true);
}

void TKZNetOfflineRunningGameState::Update(uint32_t, uint32_t) {
  TKZNetTickQueue* queue = thread_->GetTickQueue();
  if (!queue || thread_->IsGamePaused() || !thread_->MayStepOfflineTicks()) return;
  // Limits how far the built ticks may run ahead of the released ones. With next tick 12 and last
  // released tick 10 the distance is 2, so a lead count of 2 lets a message be built; at next tick
  // 13 the distance is 3 and nothing is sent until another tick is released.
  const int32_t ahead = Players().GetNextTickNumber() - queue->GetLastReleasedTick();
  if (thread_->GetTickTiming().GetLeadCount() >= ahead) Players().BuildAndSendMessages(true);
}

bool TKZNetOfflineRunningGameState::HandleMessage(int32_t message, const void*, int32_t) {
  if (IsStopOrReset(message)) ChangeState("Idle");
  return false;
}

void TKZNetOnlineRunningGameState::Enter(uint32_t) {
  NetTrace("Network state: ONLINE RUNNING");
  System().StartSyncSimulation();
}

bool TKZNetOnlineRunningGameState::HandleMessage(int32_t message, const void*, int32_t) {
  if (!IsStopOrReset(message)) return false;
  // The way to Idle leads through GameOver, because a running simulation has to be stopped and
  // seen as terminated before the session is disconnected.
  ChangeState("GameOver");
  return message == kNetworkCommandReset;
}

// ---------------------------------------------------------------------------
// Creating and joining a session

void TKZNetCreateMatchState::Enter(uint32_t) {
  NetTrace("Network state: CREATE MATCH");
  ClearAbortText();
  // The argument is true in the two states that host a session and false in the two that join one.
  const bool online = System().GoOnline(true);
  Players().SetAllReadiness(TKZNetPlayer::kNotReady);
  SetFirstLocalClientId(-1);
  TEString name;
  if (TKZNetLocalPlayer* player = Players().GetFirstLocalPlayer()) name = player->GetName();
  // Failing to go online and failing to create the session end alike, in the abort text and
  // notification below. The state then stays current until a command moves it on.
  if (online && plat::GetNetKit().CreateSession(System().GetInstance(), name.CStr())) {
    Players().PublishLocalPlayers();
    Notify(kNetNotifySessionCreated);
    return;
  }
  NetTrace("Session::CreateSession failed. Session Name: %s", name.CStr());
  Store().SetStringByName("AbortGameMessage", kAbortNoConnect);
  Notify(kNetNotifyCreateFailed);
}

bool TKZNetCreateMatchState::HandleMessage(int32_t message, const void*, int32_t) {
  if (IsStopOrReset(message)) {
    // The session may already exist at this point, so it is disconnected before the change to
    // Idle.
    DisconnectSession();
    ChangeState("Idle");
    return message == kNetworkCommandReset;
  }
  if (message == kNetworkCommandPreparePlayers) {
    ChangeState("PreparePlayers");
    return true;
  }
  if (message == kNetworkCommandSessionPlayers) {
    SendPlayerList(thread_);
    return true;
  }
  return false;
}

void TKZNetJoinMatchState::Enter(uint32_t) {
  NetTrace("Network state: JOIN MATCH");
  ClearAbortText();
  status_ = kJoining;
  const bool online = System().GoOnline(false);
  Players().SetAllReadiness(TKZNetPlayer::kNotReady);
  SetFirstLocalClientId(-1);

  char urls[kMaxUrlText + 1] = {};
  int32_t size = kMaxUrlText;
  Store().GetData(urls, &size, TKZPropertyStore::KeyOf("SessionURL"));
  // The buffer is one byte longer than the longest text, so a size of 256 still leaves room for
  // the terminator. A size outside 0 to 256 gives an empty text, and the join then fails like one
  // without any URL.
  urls[size >= 0 && size <= kMaxUrlText ? size : 0] = '\0';
  // One URL per line; empty lines name nothing.
  for (char* url = urls; online && *url;) {
    // Cuts the text in place and tries the URLs in order until one join is accepted. For "a\n\nb",
    // "a" is tried first, the empty line is skipped and "b" follows; the last line needs no line
    // break.
    char* end = std::strchr(url, '\n');
    if (end) *end = '\0';
    if (*url) {
      NetTrace("Joining session using URL: %s", url);
      if (plat::GetNetKit().JoinSession(System().GetInstance(), url)) {
        Players().PublishLocalPlayers();
        NetTrace("Waiting for game settings...");
        status_ = kWaitingForSettings;
        // An accepted join is only half the way: the wait for the host's settings is timed from
        // here by Update.
        joinStart_ = thread_->ReadClock();
        return;
      }
      NetTrace("Session::JoinSession failed. Session URL: %s", url);
    }
    if (!end) break;
    url = end + 1;
  }
  NetTrace("Joining failed!");
  status_ = kFailed;
  Notify(kNetNotifyJoinFailed);
}

void TKZNetJoinMatchState::Update(uint32_t, uint32_t) {
  // Only a wait for settings can time out, and setting the status to failed keeps the notification
  // from being repeated on the next update.
  if (status_ != kWaitingForSettings || thread_->ReadClock() <= joinStart_ + kJoinTimeout) return;
  NetTrace("Joining timed out!");
  status_ = kFailed;
  Notify(kNetNotifyJoinFailed);
}

bool TKZNetJoinMatchState::HandleMessage(int32_t message, const void*, int32_t) {
  switch (message) {
    case kNetworkCommandSettingsReceived:
      // Settings that come after a timeout, or a second time, are taken off the ring without
      // effect, so the notification goes out once per join.
      if (status_ == kWaitingForSettings) {
        status_ = kSettingsReceived;
        Notify(kNetNotifySettingsArrived);
      }
      return true;
    case kNetworkCommandStopTicking:
    case kNetworkCommandReset:
      status_ = kFailed;
      DisconnectSession();
      ChangeState("Idle");
      return message == kNetworkCommandReset;
    case kNetworkCommandPreparePlayers:
      ChangeState("PreparePlayers");
      return true;
    case kNetworkCommandSessionPlayers:
      SendPlayerList(thread_);
      return true;
    default:
      return false;
  }
}

void TKZNet360QuickHostGameState::Enter(uint32_t) {
  NetTrace("Network state: QUICK HOST");
  const bool online = System().GoOnline(true);
  uint8_t settings[sizeof kQuickHostSettings];
  // Stored byte by byte in little-endian order, so the 32 bytes are the same on any processor:
  // 1000 becomes E8 03 00 00.
  for (int32_t i = 0; i < 8; ++i) StoreLE32(settings + 4 * i, static_cast<uint32_t>(kQuickHostSettings[i]));
  Store().SetData(settings, static_cast<int32_t>(sizeof settings), TKZPropertyStore::KeyOf("GameSettings"));
  const char* name = "Quick Game";
  NetTrace("Session::CreateSession(%s)", name);
  if (online && plat::GetNetKit().CreateSession(System().GetInstance(), name))
    Players().PublishLocalPlayers();
  else
    NetTrace("Session::CreateSession(%s) failed%s", name, online ? "" : ": not online");
}

void TKZNet360QuickHostGameState::Update(uint32_t, uint32_t) {
  // The host itself is not enough; preparing starts once a second player is in the session.
  if (Players().CountSessionPlayers() >= 2) ChangeState("PreparePlayers");
}

void TKZNet360QuickJoinGameState::Enter(uint32_t) {
  NetTrace("Network state: QUICK JOIN");
  System().GoOnline(false);
}

void TKZNet360QuickJoinGameState::Update(uint32_t, uint32_t) {
  plat::NetKit& kit = plat::GetNetKit();
  plat::NetKitInstance* instance = System().GetInstance();
  if (!instance) return;
  // The search is repeated on each update until the instance has a session. Joining takes time as
  // well, so the session state below decides when to go on, not the join call.
  if (!kit.HasSession(instance)) {
    uint32_t found = 0;
    if (kit.SearchSessions(instance, &found, 1, 1000) >= 1) {
      NetTrace("Session::JoinSession(%i)", static_cast<int32_t>(found));
      kit.JoinSessionById(instance, found);
    }
  }
  if (kit.GetSessionState(instance) != plat::kNetSessionJoined) return;
  if (!g_quickJoinPublished.exchange(true)) Players().PublishLocalPlayers();
  ChangeState("PreparePlayers");
}

// ---------------------------------------------------------------------------
// Preparing and loading

void TKZNetPreparePlayersState::Enter(uint32_t) {
  NetTrace("Network state: PREPARING PLAYERS");
  Store().SetBoolByName("AllPlayersReady", false);
  Players().ClearLinkActive();
  // Only the host hands out client ids; a joining player waits in Update until its own has
  // arrived.
  if (System().IsHost()) Players().AssignClientIds();
}

void TKZNetPreparePlayersState::Update(uint32_t, uint32_t) {
  if (!thread_->IsNetworked()) return;
  TKZNetLocalPlayer* local = Players().GetFirstLocalPlayer();
  if (local && local->GetClientId() > -1) local->SetReadiness(TKZNetPlayer::kPrepared);
  // The host alone decides that loading begins, and only when all players have reported themselves
  // prepared. No state change is requested here directly.
  if (System().IsHost() && Players().AllAtReadiness(TKZNetPlayer::kPrepared)) Players().BeginLoadingAll();
}

bool TKZNetPreparePlayersState::HandleMessage(int32_t message, const void*, int32_t) {
  if (!IsStopOrReset(message)) return false;
  NetTrace("Disconnecting...");
  DisconnectSession();
  System().GoOffline();
  ChangeState("Idle");
  return false;
}

void TKZNetLoadingGameState::Enter(uint32_t) {
  NetTrace("Network state: LOADING GAME");
  Players().ClearLinkActive();
  Notify(kNetNotifyLoadingStarted);
}

void TKZNetLoadingGameState::Update(uint32_t, uint32_t) {
  // Each player's readiness is raised when its own map starts, so this waits for the slowest one
  // before the simulation is connected.
  if (!thread_->IsNetworked() || !Players().AllAtReadiness(TKZNetPlayer::kLoadingDone)) return;
  NetTrace("All players are done loading. (%i)", Players().CountSessionPlayers());
  ChangeState("ConnectSyncSim");
}

bool TKZNetLoadingGameState::HandleMessage(int32_t message, const void*, int32_t) {
  if (message == kNetworkCommandMapStarts) {
    // The same command ends loading in both kinds of game: online it only marks the local player
    // as done, offline there is nobody to wait for and the game runs at once.
    if (thread_->IsNetworked()) {
      if (TKZNetLocalPlayer* local = Players().GetFirstLocalPlayer()) local->SetReadiness(TKZNetPlayer::kLoadingDone);
    } else {
      Store().SetBoolByName("AllPlayersReady", true);
      ChangeState("OfflineRunningGame");
    }
    return true;
  }
  if (IsStopOrReset(message)) ChangeState("Idle");
  return false;
}

// ---------------------------------------------------------------------------
// Connecting the lock-step simulation

TKZNetConnectSyncSimState::~TKZNetConnectSyncSimState() { plat::DeleteNetCallContext(context_); }

void TKZNetConnectSyncSimState::Enter(uint32_t) {
  NetTrace("Network state: CONNECTING SIMULATION");
  abortRequested_ = false;
  const int32_t count = Players().CountSessionPlayers();
  // The simulation is built for exactly two players. The host creates it and the other joins it;
  // any other count fails before a phase begins.
  if (count == 2) {
    phase_ = System().IsHost() ? kCreate : kJoin;
    return;
  }
  TEString text;
  Store().GetString(TKZPropertyStore::KeyOf("AbortGameMessage"), text);
  NetTrace("Fail! Only %i players are connected!", count);
  // A reason that is already stored is kept, as it was noted closer to the cause.
  if (text.IsEmpty()) Store().SetStringByName("AbortGameMessage", kAbortOtherPlayerLeft);
  Fail();
  Store().SetBoolByName("AllPlayersReady", true);
}

void TKZNetConnectSyncSimState::FailWithText(const char* trace) {
  Store().SetStringByName("AbortGameMessage", kAbortOtherPlayerLeft);
  NetTrace("%s", trace);
  Fail();
}

void TKZNetConnectSyncSimState::Fail() {
  // Leaves the state in a phase in which Update does nothing. It moves to Idle by itself only if a
  // stop or reset came earlier; otherwise it waits for one.
  phase_ = kFailedPhase;
  NetTrace("Disconnecting...");
  DisconnectSession();
  Notify(kNetNotifyJoinFailed);
  if (abortRequested_) ChangeState("Idle");
}

void TKZNetConnectSyncSimState::Update(uint32_t, uint32_t) {
  plat::NetKit& kit = plat::GetNetKit();
  switch (phase_) {
    case kCreate:
      if (System().CreateSimulation())
        phase_ = kInitialize;
      else
        FailWithText("CreateSimulation: Failed to create the SyncSim simulation!");
      break;
    case kJoin:
      // A join that does not succeed yet leaves the phase unchanged and is tried again on the next
      // update.
      if (System().JoinSimulation()) phase_ = kInitialize;
      break;
    case kInitialize:
      // The context is created once, reused for later matches and freed by the destructor. The
      // timeout has to be set before the setup call that uses the context.
      if (!context_) context_ = plat::CreateNetCallContext();
      KZNetTools::SetTimeout(context_, kInitializeTimeoutMs);
      if (System().SetupSyncSimLinks(context_))
        phase_ = kWaitForLinks;
      else
        FailWithText("SyncSim initialization failed!");
      break;
    case kWaitForLinks: {
      // Carries out a stop or reset that arrived during creation and was only noted then.
      if (abortRequested_) {
        Fail();
        break;
      }
      const int32_t call = kit.GetCallState(context_);
      const bool initialized = kit.GetSimulationState(System().GetSyncSim()) == plat::kSyncSimInitialized;
      // Both conditions are needed: a call that has succeeded while the simulation is not yet
      // initialized just means waiting for another update.
      if (call == plat::kNetCallSucceeded && initialized) {
        if (Players().LinkAllCommandSyncs()) {
          TKZNetLocalPlayer* local = Players().GetFirstLocalPlayer();
          if (local && local->GetReadiness() != TKZNetPlayer::kInSyncSimulation)
            local->SetReadiness(TKZNetPlayer::kInSyncSimulation);
        }
        // Counted again, because a player may have left since Enter.
        const int32_t count = Players().CountSessionPlayers();
        if (count != 2) {
          Store().SetStringByName("AbortGameMessage", kAbortOtherPlayerLeft);
          NetTrace("Fail! Only %i players are connected!", count);
          Fail();
        } else if (Players().AllAtReadiness(TKZNetPlayer::kInSyncSimulation)) {
          Store().SetBoolByName("AllPlayersReady", true);
          NetTrace("All players are ready! Starting simulation.");
          ChangeState("OnlineRunningGame");
        }
      } else if (call != plat::kNetCallInProgress && call != plat::kNetCallSucceeded) {
        // Reached when the call is neither in progress nor successful, which includes running into
        // the timeout.
        FailWithText("SyncSim session connection failed! (did all players connect properly?)");
      }
      break;
    }
    default:
      break;
  }
}

bool TKZNetConnectSyncSimState::HandleMessage(int32_t message, const void*, int32_t) {
  if (!IsStopOrReset(message)) return false;
  // During creation the request is only remembered. It takes effect in Fail if creation or setup
  // goes wrong, or else at the start of the wait for the links.
  if (phase_ == kCreate) {
    abortRequested_ = true;
  } else {
    Fail();
    ChangeState("Idle");
  }
  return false;
}

// ---------------------------------------------------------------------------
// The end of a match

void TKZNetGameOverState::Disconnect() {
  NetTrace("Disconnecting...");
  // Also keeps Update from disconnecting a second time.
  keepLinkRunning_ = false;
  DisconnectSession();
  System().GoOffline();
  SetFirstLocalClientId(0);
  Notify(kNetNotifyDisconnected);
}

void TKZNetGameOverState::Enter(uint32_t) {
  NetTrace("Network state: GAME OVER");
  // The state object is reused for later matches, and Disconnect cleared this flag in the previous
  // one.
  keepLinkRunning_ = true;
  releaseTicks_ = false;
  exitRequested_ = false;
  plat::NetKit& kit = plat::GetNetKit();
  plat::NetSyncSim* simulation = System().GetSyncSim();
  if (thread_->IsNetworked() && simulation && kit.GetSimulationState(simulation) == plat::kSyncSimRunning) {
    NetTrace("Stopping SyncSim simulation...");
    NetTrace("StartSyncSimulation: Stopping SyncSim simulation...");
    kit.StopSimulation(simulation);
    // The link must still be stepped, since the stop is complete only when Update sees the
    // simulation terminated.
    keepLinkRunning_ = true;
    return;
  }
  Disconnect();
}

void TKZNetGameOverState::Update(uint32_t, uint32_t) {
  // Once offline, the state is left only after a reset received while it was current.
  if (!thread_->IsNetworked()) {
    if (exitRequested_) ChangeState("Idle");
    return;
  }
  plat::NetSyncSim* simulation = System().GetSyncSim();
  // A missing simulation counts as terminated, so the wait also ends when it is already gone.
  if (keepLinkRunning_ &&
      (!simulation || plat::GetNetKit().GetSimulationState(simulation) == plat::kSyncSimTerminated)) {
    Disconnect();
    ChangeState("Idle");
  }
}

bool TKZNetGameOverState::HandleMessage(int32_t message, const void*, int32_t) {
  if (message != kNetworkCommandReset) return false;
  exitRequested_ = true;
  return true;
}
