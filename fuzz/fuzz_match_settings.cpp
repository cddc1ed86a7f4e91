// The "GameSettings" record a peer sends: whatever the bytes, the reader
// answers one of its checks, and a record it takes names a map of the list
// and values the creation can write (read back, it encodes to the same
// bytes).
//
// Input: the record's bytes as received.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "game/Settings/Multiplayer/MapList.h"
#include "game/Settings/Multiplayer/MatchSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  MultiplayerMapList list;
  const int32_t modes[] = {1, 2, 3, 4};
  for (int32_t i = 0; i < 4; ++i) {
    auto entry = std::make_unique<MapListEntry>();
    entry->gameMode = modes[i];
    entry->nameChecksum = 100 + i;
    entry->timeLimit = 7 * i;
    entry->scoreLimit = 333 * i;
    list.entries.push_back(std::move(entry));
  }
  TMatchSettings settings;
  MapListEntry* map = nullptr;
  const TMatchSettingsCheck check = DecodeMatchSettings(input, size, &list, &settings, &map);
  if (check != TMatchSettingsCheck::kOk) return 0;
  if (size != kMatchSettingsSize || !map || map->nameChecksum != settings.mapId || settings.mode != map->gameMode ||
      settings.build != kMatchSettingsBuild)
    __builtin_trap();
  uint8_t again[kMatchSettingsSize];
  EncodeMatchSettings(settings, again);
  if (std::memcmp(again, input, kMatchSettingsSize) != 0) __builtin_trap();
  return 0;
}
