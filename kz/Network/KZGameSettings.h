// Two small services the multiplayer code uses across threads: reading the
// match's game settings, a fixed 32-byte record that the match set-up stores
// in the engine's property store under "GameSettings", and the hook through
// which the network layer hands a message to the application.
#pragma once
#include <cstdint>

// Eight signed 32-bit values, little-endian in the store; their meaning is
// the match set-up's.
struct TKZGameSettingsRecord {
  static constexpr int32_t kValues = 8;
  static constexpr int32_t kSize = 32;
  int32_t values[kValues] = {};
};

// Under the engine store's lock: true when "GameSettings" holds exactly 32
// bytes; then a given record receives them and the network trace the line
// "Reading settings: %i, ..." with the eight values. Any other size (none
// stored included) answers false and leaves the record untouched.
bool ReadSessionGameSettings(TKZGameSettingsRecord* record);

// The application's routine for network messages (message, data, size).
using TKZNetworkCallback = void (*)(int32_t message, const void* data, int32_t size);
// Registers the routine (null removes it).
void SetNetworkCallback(TKZNetworkCallback callback);
// Calls the registered routine with the arguments and answers true; false
// when none is registered.
bool InvokeNetworkCallback(int32_t message, const void* data, int32_t size);
