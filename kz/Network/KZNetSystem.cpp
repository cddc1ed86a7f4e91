/*
 * Takes the network thread's match online, through the kit's lock-step simulation and back
 * offline, and runs the commands that arrive for it. The calls build on each other: GoOnline makes
 * the instance, CreateSimulation or JoinSimulation needs it and stores the simulation,
 * SetupSyncSimLinks and StartSyncSimulation need that simulation, and StepSyncSim then drives it.
 * GoOffline undoes this in reverse order, and Reset calls it for a networked match. Players, tick
 * queue and property store belong to the thread and are reached through it.
 */
#include "kz/Network/KZNetSystem.h"

#include <cstring>
#include <new>

#include "base/Memory/EHeap.h"
#include "base/Storage/EByteOrder.h"
#include "kz/Network/DDL/KZNetZDDLDeclarations.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetSyncChecker.h"
#include "kz/Network/KZNetTickQueue.h"
#include "kz/Network/KZNetTools.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "platform/Network/NetworkKitObjects.h"

namespace {

constexpr uint32_t kStationTimeoutMs = 5000;
constexpr uint32_t kJoinSimulationWaitMs = 1000;
constexpr uint32_t kTeardownRetryMs = 100;
constexpr int32_t kSimulationCount = 30;
// Data of command 211: {byte count-down, 3 bytes, float seconds}.
constexpr int32_t kTimerSetUpLength = 8;

}  // namespace

void* TKZNetSystem::operator new(size_t size) { return ThreadHeapAlloc(size); }
void TKZNetSystem::operator delete(void* block) { ThreadHeapFree(block); }

// The checker lives on the heap the system lives on.
TKZNetSystem::TKZNetSystem(TKZNetworkControlThread* thread)
    : thread_(thread), checker_(new (ThreadHeapAlloc(sizeof(TKZNetSyncChecker))) TKZNetSyncChecker(this)) {}

// The kit instance holds this system as its join-request context, so the instance has to go before
// the system does.
TKZNetSystem::~TKZNetSystem() {
  // A system that is still online lets its kit objects go.
  if (instance_) GoOffline();
  // Placement new built the checker, so its destructor is called by hand before the block returns
  // to its heap.
  checker_->~TKZNetSyncChecker();
  ThreadHeapFree(checker_);
}

TKZNetPlayerTable& TKZNetSystem::GetPlayers() const { return thread_->GetPlayers(); }

void TKZNetSystem::HandleCommand(int32_t number, const uint8_t* data, int32_t length) {
  TKZPropertyStore& store = thread_->GetPropertyStore();
  TKZNetTickQueue* queue = thread_->GetTickQueue();
  switch (number) {
    // The speed and pause commands carry no value of their own: the property store must hold the
    // new value before the command is handled.
    case kNetworkCommandGameSpeedChanged:
      thread_->SetGameSpeed(store.GetFloat(TKZPropertyStore::KeyOf("GameSpeed")));
      break;
    case kNetworkCommandPauseChanged:
      thread_->SetGamePaused(store.GetBool(TKZPropertyStore::KeyOf("GameIsPaused")));
      break;
    case kNetworkCommandChat:
      // Null data goes out as an empty text, whatever length came with it.
      if (TKZNetLocalPlayer* player = GetPlayers().GetFirstLocalPlayer())
        player->SendChat(reinterpret_cast<const char*>(data), data ? length : 0);
      break;
    case kNetworkCommandStopTicking:
      thread_->SetIdleTicksEnabled(false);
      GetPlayers().DropAllFrames();
      break;
    case kNetworkCommandLeaveMatch:
      if (TKZNetLocalPlayer* player = GetPlayers().GetFirstLocalPlayer())
        if (IKZNetPlayerLink* link = player->GetLink())
          link->NotifyLeaving(KZNetTools::MakeCallContext(false, true, false, 5000));
      break;
    case kNetworkCommandReset:
      Reset();
      break;
    case kNetworkCommandTimerSetUp: {
      // The load below reads bytes 4 to 7, so anything shorter than 8 bytes must stop here.
      if (!data || length < kTimerSetUpLength) {
        NetTrace("Session timer set-up ignored: %d bytes of data", length);
        break;
      }
      float seconds;
      // The float travels as little-endian bits and is copied, not cast, which avoids alignment
      // and aliasing trouble. Bytes 00 00 70 42 load as 0x42700000, which is 60.0 seconds.
      const uint32_t bits = LoadLE32(data + 4);
      std::memcpy(&seconds, &bits, sizeof seconds);
      if (queue) queue->SetUpSessionTimer(data[0] != 0, seconds);
      break;
    }
    case kNetworkCommandTimerCountUp:
      if (queue) queue->CountSessionTimerUp();
      break;
    case kNetworkCommandTimeUp:
      if (queue) queue->EnterFinalPhase();
      break;
    default:
      NetTrace("WARNING: Network message with index %d was ignored!", number);
      break;
  }
}

void TKZNetSystem::Reset() {
  TKZPropertyStore& store = thread_->GetPropertyStore();
  // The store is reset before the two commands are posted, because their handlers copy speed and
  // pause out of it.
  thread_->ResetPropertyStore();
  thread_->PostCommand(kNetworkCommandGameSpeedChanged, nullptr, 0);
  thread_->PostCommand(kNetworkCommandPauseChanged, nullptr, 0);
  GetPlayers().Reset();
  store.SetIntByName("ConnectionQuality", 0);
  checker_->Clear();
  if (TKZNetTickQueue* queue = thread_->GetTickQueue()) queue->Reset();
  thread_->GetTickTiming().Reset(thread_->IsNetworked());
  if (thread_->IsNetworked()) GoOffline();
  thread_->SetSetupDone(false);
  stepCounter_ = 0;
  SetDisconnecting(false);
  NetTrace("Network system reset!");
  thread_->SendNotification(kNetNotifyReset, nullptr, 0);
  store.SetBoolByName("WaitingOnSetup", false);
}

// ---------------------------------------------------------------------------
// Online and offline

bool TKZNetSystem::GoOnline(bool host) {
  // The host and networked flags are set before the instance exists and stay set when false is
  // returned; GoOffline or Reset takes them back.
  host_ = host;
  thread_->SetNetworked(true);
  stepCounter_ = 0;
  SetDisconnecting(false);
  NetTrace("GoOnline: Initializing NetZ instance.");
  // The first product facade of the process runs the product hook, which
  // declares the program's distributed-object classes.
  KZNetInstallProductHook();
  { plat::NetProductFacade facade; }
  // An instance left from an earlier call is deleted before its replacement is made.
  plat::DeleteNetKitInstance(instance_);
  instance_ = plat::CreateNetKitInstance();
  if (!instance_) return false;
  // The kit calls a static function, so the system travels along as the context and is cast back
  // in HandleJoinRequest.
  instance_->joinRequest = &TKZNetSystem::HandleJoinRequest;
  instance_->joinRequestContext = this;
  instance_->stationTimeoutMs = kStationTimeoutMs;
  instance_->programContext = this;
  return true;
}

void TKZNetSystem::GoOffline() {
  thread_->SetNetworked(false);
  host_ = false;
  plat::NetKit& kit = plat::GetNetKit();
  if (syncSim_) {
    // A simulation past the uninitialized state has to be torn down before its pointer is dropped.
    // The kit is asked again every 100 ms until it reports success, so this call blocks its thread
    // for as long as that takes.
    if (kit.GetSimulationState(syncSim_) != plat::kSyncSimUninitialized) {
      NetTrace("GoOffline: FSyncSim::Teardown()...");
      while (!kit.TeardownSimulation(syncSim_)) thread_->Sleep(kTeardownRetryMs);
      NetTrace("GoOffline: SyncSim terminated.");
    } else {
      NetTrace("GoOffline: FSyncSim is in Uninitialized state; no need for FSyncSim::Teardown().");
    }
    syncSim_ = nullptr;
  } else {
    NetTrace("GoOffline: No instance of SyncSim to terminate.");
  }
  // The instance goes after the simulation, which was created or joined through it.
  plat::DeleteNetKitInstance(instance_);
  instance_ = nullptr;
  NetTrace("GoOffline: NetZ terminated.");
}

void TKZNetSystem::ServiceKit() {
  // Also while offline: links of a station that left still close in order.
  plat::NetKit& kit = plat::GetNetKit();
  kit.Service(instance_);
  // Without an instance the status is 0, so the thread does not keep the status of a finished
  // connection.
  thread_->SetConnectionStatus(instance_ ? kit.GetConnectionStatus(instance_) : 0);
}

// Disconnecting is tested before the player count, so it decides the traced reason when both
// apply. With one session player the request is approved, with two it is refused. The result code
// is written on refusal only, and the caller may pass null for it.
bool TKZNetSystem::HandleJoinRequest(void* context, uint32_t* resultCode) {
  auto* system = static_cast<TKZNetSystem*>(context);
  const char* refusal = nullptr;
  if (system->IsDisconnecting())
    refusal = "Join request DENIED: Game is aborting the match.";
  else if (system->GetPlayers().CountSessionPlayers() >= 2)
    refusal = "Join request DENIED: Session is full.";
  if (!refusal) {
    NetTrace("Join request APPROVED.");
    return true;
  }
  NetTrace("%s", refusal);
  if (resultCode) *resultCode = kJoinRefused;
  return false;
}

// ---------------------------------------------------------------------------
// The lock-step simulation

int32_t TKZNetSystem::GetSimulationId() const {
  // Creating and joining both derive the id here, so stations that see the same session number
  // agree on it without exchanging it. Session number 64 gives 64 % 30 + 1 = 5; the range is 1 to
  // 30.
  return static_cast<int32_t>(plat::GetNetKit().GetSessionNumber(instance_) % kSimulationCount) + 1;
}

bool TKZNetSystem::CreateSimulation() {
  const int32_t id = GetSimulationId();
  NetTrace("CreateSimulation: SyncSim::CreateSimulation(%i)", id);
  plat::NetSyncSim* simulation = plat::GetNetKit().CreateSimulation(instance_, id);
  // A failed create keeps the previous pointer; the result tells the caller whether a new
  // simulation was stored.
  if (simulation) syncSim_ = simulation;
  return simulation != nullptr;
}

bool TKZNetSystem::JoinSimulation() {
  const int32_t id = GetSimulationId();
  NetTrace("JoinSimulation: SyncSim::JoinSimulation(%i)", id);
  plat::NetSyncSim* simulation = plat::GetNetKit().JoinSimulation(instance_, id, kJoinSimulationWaitMs);
  if (simulation) syncSim_ = simulation;
  return simulation != nullptr;
}

// Needs a local player and a simulation from CreateSimulation or JoinSimulation; without either it
// returns false before the kit is called.
bool TKZNetSystem::SetupSyncSimLinks(plat::NetCallContext* context) {
  TKZNetLocalPlayer* player = GetPlayers().GetFirstLocalPlayer();
  if (!player) {
    NetTrace("SetupSyncSimLinks: We have no local player?! Where did he go?");
    return false;
  }
  if (!syncSim_) {
    NetTrace("SetupSyncSimLinks: Could not get the SyncSim instance!");
    return false;
  }
  const int32_t stations = GetPlayers().CountSessionPlayers();
  // Client ids count from 0 but the kit is given station numbers from 1: client 0 is station 1,
  // client 1 is station 2.
  const int32_t local = player->GetClientId() + 1;
  constexpr int32_t kInitializeValue = 10000;
  NetTrace("SyncSim::Initialize(%i, %i, %i)", stations, local, kInitializeValue);
  const bool initialized = plat::GetNetKit().InitializeSimulation(syncSim_, context, stations, local, kInitializeValue);
  if (!initialized) NetTrace("SetupSyncSimLinks: Failed to initialize SyncSim!");
  return initialized;
}

// The simulation pointer is used without a test, so creating or joining must have succeeded
// before.
void TKZNetSystem::StartSyncSimulation() {
  plat::NetKit& kit = plat::GetNetKit();
  plat::NetSyncSimSettings settings;
  settings.inputDelayMs = 50;
  settings.lowestInputDelayMs = 50;
  settings.highestInputDelayMs = 400;
  settings.stepFrequency = 30;
  settings.highestStepFrequency = 30;
  settings.adapt = true;
  // The settings are handed over before the start, so the first step already runs under them.
  kit.ConfigureSimulation(syncSim_, settings);
  checker_->Clear();
  kit.StartSimulation(syncSim_, kit.GetSessionTimeMs(instance_));
  // The tick queue measures stalls and time-outs from its last step time. Setting it to now keeps
  // the time spent on set-up from counting as waiting.
  if (TKZNetTickQueue* queue = thread_->GetTickQueue()) queue->SetLastStepTime(thread_->ReadClock());
  NetTrace("StartSyncSimulation: SyncSim simulation started.");
  // The start-up messages cover ticks 0 and 1 and advance the tick number
  // like every later send, so the first regular message carries tick 2 and is
  // not dropped as a repeat.
  GetPlayers().BuildAndSendMessages(true);
  thread_->SendNotification(kNetNotifySimulationStarted, nullptr, 0);
}

int32_t TKZNetSystem::StepSyncSim() {
  plat::NetKit& kit = plat::GetNetKit();
  const int32_t result = kit.StepSimulation(syncSim_, kit.GetSessionTimeMs(instance_));
  // Any other result leaves the step counter alone, so a step that did not happen cannot shift the
  // rhythm of the sends.
  if (result != plat::kSyncSimStepped) return result;
  GetPlayers().ReceiveNewestMessages();
  // A message covers two ticks: one goes out every second step.
  if (stepCounter_++ == 1) {
    GetPlayers().BuildAndSendMessages(true);
    // Counting from 0, the first step leaves 1 and sends nothing, and the second sends and starts
    // over. Steps 2 and 4 thus send ticks 2-3 and 4-5.
    stepCounter_ = 0;
  }
  return plat::kSyncSimStepped;
}
