/*
 * Fetches the match settings from the property store and forwards network messages to one
 * registered routine. The settings are guarded by the store's lock, the routine by an atomic
 * pointer.
 */
#include "kz/Network/KZGameSettings.h"

#include <atomic>

#include "base/Storage/EByteOrder.h"
#include "base/System/EDebug.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Network/KZNetworkControlThread.h"

namespace {

std::atomic<TKZNetworkCallback> g_networkCallback{nullptr};

}  // namespace

bool ReadSessionGameSettings(TKZGameSettingsRecord* record) {
  TKZPropertyStore* store = GetEnginePropertyStore();
  const uint32_t key = TKZPropertyStore::KeyOf("GameSettings");
  store->Lock();
  // Only a data entry has a size; asking nothing else creates no entry.
  const uint32_t size = store->GetType(key) == TKZPropertyStore::kTypeData ? store->GetLength(key) : 0;
  const bool whole = size == static_cast<uint32_t>(TKZGameSettingsRecord::kSize);
  // A null record skips the copy but still gets the answer, so a caller can just ask whether
  // settings are present.
  if (whole && record) {
    uint8_t bytes[TKZGameSettingsRecord::kSize] = {};
    int32_t length = TKZGameSettingsRecord::kSize;
    store->GetData(bytes, &length, key);
    for (int32_t i = 0; i < TKZGameSettingsRecord::kValues; ++i)
      record->values[i] = static_cast<int32_t>(LoadLE32(bytes + 4 * i));
    const int32_t* v = record->values;
    DebugChannelPrintf("Network", "Reading settings: %i, %i, %i, %i, %i, %i, %i, %i", kDebugInfo, v[0], v[1], v[2],
                       v[3], v[4], v[5], v[6], v[7]);
  }
  store->Unlock();
  return whole;
}

void SetNetworkCallback(TKZNetworkCallback callback) { g_networkCallback.store(callback, std::memory_order_release); }

bool InvokeNetworkCallback(int32_t message, const void* data, int32_t size) {
  // The pointer is loaded once and kept, because a second load for the call could find null if
  // another thread removed the routine after the test. A call already under way can therefore
  // still reach a routine that was just removed.
  const TKZNetworkCallback callback = g_networkCallback.load(std::memory_order_acquire);
  if (!callback) return false;
  callback(message, data, size);
  return true;
}
