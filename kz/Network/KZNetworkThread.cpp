/*
 * Chooses how the tick queue moves when the network loop reaches its link step, and forwards the
 * engine's plain functions to the control thread object. The net state machine's current state
 * picks the kind of step, with idle ticks as the fallback. The two recorder switches are the only
 * state held here, as atomics, so they are set and read without a lock. The record functions test
 * the networked flag and the net system before they hand a state to the sync checker.
 */
#include "kz/Network/KZNetworkThread.h"

#include <atomic>

#include "base/System/EHooks.h"
#include "base/System/EThread.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetStates.h"
#include "kz/Network/KZNetSyncChecker.h"
#include "kz/Network/KZNetSystem.h"
#include "kz/Network/KZNetTickQueue.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "platform/Network/NetworkKitLoopback.h"

// ---------------------------------------------------------------------------
// The link step of the loop.

void TKZNetworkControlThread::StepLink() {
  if (!tickQueue_) return;
  // A null machine, a null current state and a state of another type all give a null pointer here,
  // and all three share the idle branch below.
  const auto* state = machine_ ? dynamic_cast<const TKZNetState*>(machine_->GetCurrentState()) : nullptr;
  // The order matters when a state answers yes to both questions: releasing ticks wins. Idle ticks
  // are reached only when neither holds, so they never mix with a state's own step in one pass.
  if (state && state->ReleasesTicks())
    tickQueue_->LinkStep(elapsed_, false);
  else if (state && state->KeepsLinkRunning())
    tickQueue_->LinkStep(elapsed_, true);
  else if (AreIdleTicksEnabled())
    tickQueue_->ReleaseIdleTick(elapsed_, TKZNetTickQueue::kIdlePeriod);
}

// ---------------------------------------------------------------------------
// The process-wide thread's services

namespace {
// The release store pairs with the acquire load, so a thread that sees a new recorder also sees
// what the installing thread wrote before storing it.
std::atomic<TKZNetStateRecorder> g_stateRecorder{nullptr};
std::atomic<TKZNetValueRecorder> g_valueRecorder{nullptr};
}  // namespace

void SetNetStateRecorder(TKZNetStateRecorder recorder) { g_stateRecorder.store(recorder, std::memory_order_release); }
TKZNetStateRecorder GetNetStateRecorder() { return g_stateRecorder.load(std::memory_order_acquire); }

void RecordNetworkedEntityState(TKZEntity* entity) {
  // The class check must precede the static_cast below, which checks nothing itself.
  if (!entity || !GetNetworkedFlag() || !entity->IsKindOf(TKZLocalEntity::kClassId)) return;
  // Without a net system the state is dropped, even with the flag set.
  if (TKZNetSystem* system = GetNetworkControlThread().GetNetSystem())
    system->GetSyncChecker().RegisterEntityState(static_cast<TKZLocalEntity*>(entity));
}

void SetNetValueRecorder(TKZNetValueRecorder recorder) { g_valueRecorder.store(recorder, std::memory_order_release); }
TKZNetValueRecorder GetNetValueRecorder() { return g_valueRecorder.load(std::memory_order_acquire); }
VT_HOOK("SetNetValueRecorder", GetNetValueRecorder() != nullptr)

void RecordNetworkedValueState(int32_t id, uint32_t classId, int32_t value) {
  if (!GetNetworkedFlag()) return;
  TKZNetSystem* system = GetNetworkControlThread().GetNetSystem();
  if (!system) return;
  TKZNetSyncChecker::Record record;
  record.entityId = id;
  record.stateValue = value;
  record.classId = classId;
  system->GetSyncChecker().RegisterState(record);
}

void PostNetworkThreadCommand(int32_t number, const void* data, int32_t length) {
  GetNetworkControlThread().PostCommand(number, data, length);
}

uint32_t GetLocalPlayerIdentity() {
  TKZNetLocalPlayer* player = GetNetworkControlThread().GetPlayers().GetFirstLocalPlayer();
  return player ? player->GetIdentity() : 0;
}

std::string GetNetworkSessionUrl() {
  TKZNetSystem* system = GetNetworkControlThread().GetNetSystem();
  // The cast gives null when the installed kit is not the loopback kit. The result is then an
  // empty string, since a std::string must not be built from a null pointer.
  auto* kit = dynamic_cast<plat::NetLoopbackKit*>(&plat::GetNetKit());
  const char* url = system && kit ? kit->GetSessionUrl(system->GetInstance()) : nullptr;
  return url ? url : "";
}

bool IsNetworkHost() {
  TKZNetSystem* system = GetNetworkControlThread().GetNetSystem();
  return system && system->IsHost();
}

void SendNetworkNotification(int32_t code, const void* data, int32_t length) {
  GetNetworkControlThread().SendNotification(code, data, length);
}

void SetNetworkNotificationCallback(TKZNetNotifyFn callback, void* context) {
  GetNetworkControlThread().SetNotificationCallback(callback, context);
}

// Returns the thread's own event by reference, so waiting and setting concern the same object.
TEThreadEvent& GetTickEndedEvent() { return GetNetworkControlThread().GetTickDoneEvent(); }
bool IsNetworkGame() { return GetNetworkControlThread().IsNetworkGame(); }
void SetNetworkGameFlags(bool first, bool second) { GetNetworkControlThread().SetGameFlags(first, second); }
float GetNetworkGameSpeed() { return GetNetworkControlThread().GetGameSpeed(); }
void SetNetworkGameSpeed(float speed) { GetNetworkControlThread().SetGameSpeed(speed); }
bool IsNetworkGamePaused() { return GetNetworkControlThread().IsGamePaused(); }
bool GetNetworkedFlag() { return GetNetworkControlThread().IsNetworked(); }
bool GetSetupDoneFlag() { return GetNetworkControlThread().IsSetupDone(); }
void SetNetworkTickFeedEnabled(bool enabled) { GetNetworkControlThread().SetTickFeedEnabled(enabled); }
bool IsNetworkTickFeedEnabled() { return GetNetworkControlThread().IsTickFeedEnabled(); }
int32_t GetNetworkSubmittedTickCount() { return GetNetworkControlThread().GetSubmittedTickCount(); }
int32_t GetNetworkLocalClientId() { return GetNetworkControlThread().GetLocalClientId(); }
bool IsNetworkIdle() { return GetNetworkControlThread().IsIdle(); }
int32_t GetNetworkConnectionStatus() { return GetNetworkControlThread().GetConnectionStatus(); }
TKZCore* GetNetworkCore() { return GetNetworkControlThread().GetCore(); }
