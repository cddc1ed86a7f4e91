// The settings of an online match as the host writes them and every station
// reads them back: a fixed record of eight signed 32-bit values, 32 bytes
// little-endian, stored under "GameSettings" and sent to each joining peer.
// The back end's searches use the same values, so the layout never changes.
// Reading it is reading peer data: every value is checked against what the
// creation can write before any of it is used.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct MapListEntry;
struct MultiplayerMapList;

// The build number the record carries; another build's record is refused.
constexpr int32_t kMatchSettingsBuild = 2607;
constexpr size_t kMatchSettingsSize = 32;

struct TMatchSettings {
  int32_t mode = 0;   // the map's game mode, 1-4
  int32_t mapId = 0;  // the map's name checksum
  int32_t ranked = 0;
  int32_t publicSlots = 0;   // 2, or 0 for a friends-only match
  int32_t privateSlots = 0;  // 0, or 2 for a friends-only match
  int32_t scoreLimit = 0;    // 0: none
  int32_t minutes = 0;
  int32_t build = kMatchSettingsBuild;
};

void EncodeMatchSettings(const TMatchSettings& settings, uint8_t out[kMatchSettingsSize]);

enum class TMatchSettingsCheck : uint8_t {
  kOk,
  kWrongSize,    // not exactly 32 bytes (none stored included)
  kOtherBuild,   // another build's record
  kMissingMap,   // a map id this station does not have
  kBadValues,    // a mode, limit or slot count the creation never writes
};

// Reads and checks a record; *settings is written only for kOk, and *entry
// (when given) then names the map.
TMatchSettingsCheck DecodeMatchSettings(const uint8_t* bytes, size_t size, MultiplayerMapList* list,
                                        TMatchSettings* settings, MapListEntry** entry = nullptr);

// The duration options of the creation, in minutes: 5 to 30 by 5.
std::vector<int32_t> MatchDurationOptions();
// The score options of a versus mode: 0 (no limit), then the mode's range
// from its minimum to its maximum by its step; empty for other modes.
std::vector<int32_t> MatchScoreOptions(const MultiplayerMapList& list, int32_t mode);

// The map's slot among the 60 of the list's group tables (ten per pack
// number), or -1 when it is in none.
int32_t MapSlotOf(const MultiplayerMapList& list, int32_t mapId);
