#include "kz/Network/KZNetSystem.h"

#include "base/Memory/EHeap.h"
#include "kz/Network/KZNetTools.h"
#include "kz/Network/KZNetworkControlThread.h"

void* TKZNetSystem::operator new(size_t size) { return ThreadHeapAlloc(size); }
void TKZNetSystem::operator delete(void* block) { ThreadHeapFree(block); }

void TKZNetSystem::HandleCommand(int32_t number, const uint8_t*, int32_t) {
  TKZPropertyStore& store = thread_->GetPropertyStore();
  switch (number) {
    case kNetworkCommandGameSpeedChanged:
      thread_->SetGameSpeed(store.GetFloat(TKZPropertyStore::KeyOf("GameSpeed")));
      break;
    case kNetworkCommandPauseChanged:
      thread_->SetGamePaused(store.GetBool(TKZPropertyStore::KeyOf("GameIsPaused")));
      break;
    case kNetworkCommandStopTicking:
      // Every session player also drops its stored command frames.
      thread_->StopTickFeed();
      break;
    case kNetworkCommandSetUp:
      // Stand-in until the "Idle" state answers it.
      thread_->SetSetupDone(true);
      store.SetBoolByName("WaitingOnSetup", false);
      break;
    case kNetworkCommandChat:
    case kNetworkCommandLeaveMatch:
    case kNetworkCommandReset:
    case kNetworkCommandTimerSetUp:
    case kNetworkCommandTimerCountUp:
    case kNetworkCommandTimeUp:
      break;
    default:
      NetTrace("WARNING: Network message with index %d was ignored!", number);
      break;
  }
}
