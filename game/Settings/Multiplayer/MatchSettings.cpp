/*
 * Turns match settings into their 32-byte record and a received record back into settings, and
 * supplies the duration and score choices. Encoding copies the values unchecked. Decoding tests
 * the size, the build, the map and then the values, so the first failure decides the result. It
 * judges limits by the option lists built here, so changing a list also changes which records are
 * accepted. The caller's outputs are written after the last check.
 */
#include "game/Settings/Multiplayer/MatchSettings.h"

#include <algorithm>

#include "base/Storage/EByteOrder.h"
#include "game/Settings/Multiplayer/MapList.h"

void EncodeMatchSettings(const TMatchSettings& s, uint8_t out[kMatchSettingsSize]) {
  // This order is the record's layout and must match v[0] to v[7] in DecodeMatchSettings.
  const int32_t values[8] = {s.mode, s.mapId, s.ranked, s.publicSlots, s.privateSlots, s.scoreLimit, s.minutes, s.build};
  for (int32_t i = 0; i < 8; ++i) StoreLE32(out + 4 * i, static_cast<uint32_t>(values[i]));
}

std::vector<int32_t> MatchDurationOptions() { return {5, 10, 15, 20, 25, 30}; }

std::vector<int32_t> MatchScoreOptions(const MultiplayerMapList& list, int32_t mode) {
  const ScoreLimitRange* range = mode == kGameModePlunder      ? &list.plunderLimits
                                 : mode == kGameModeDeathMatch ? &list.deathMatchLimits
                                                               : nullptr;
  if (!range) return {};
  // The 1000-entry cap counts this 0. A 64-bit v can step past a maximum near INT32_MAX without
  // overflow. Limits of 100 to 1000 by 300 give 0, 100, 400, 700, 1000.
  std::vector<int32_t> options = {0};
  // A range whose step does not advance lists its minimum once.
  for (int64_t v = range->minimum; v <= range->maximum && options.size() < 1000; v += std::max(range->step, 1)) {
    options.push_back(static_cast<int32_t>(v));
    if (range->step <= 0) break;
  }
  return options;
}

// Slots run table by table, so index 3 of table 1 is slot 13. Id 0 stands for an empty place and
// is not found.
int32_t MapSlotOf(const MultiplayerMapList& list, int32_t mapId) {
  for (int32_t i = 0; i < kMapGroupCount * kMapGroupSize; ++i)
    if (list.groupTables[i / kMapGroupSize][i % kMapGroupSize] == mapId && mapId != 0) return i;
  return -1;
}

namespace {

bool Contains(const std::vector<int32_t>& values, int32_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

TMatchSettingsCheck DecodeMatchSettings(const uint8_t* bytes, size_t size, MultiplayerMapList* list,
                                        TMatchSettings* settings, MapListEntry** entry) {
  if (!bytes || size != kMatchSettingsSize) return TMatchSettingsCheck::kWrongSize;
  int32_t v[8];
  for (int32_t i = 0; i < 8; ++i) v[i] = static_cast<int32_t>(LoadLE32(bytes + 4 * i));
  TMatchSettings read;
  read.mode = v[0];
  read.mapId = v[1];
  read.ranked = v[2];
  read.publicSlots = v[3];
  read.privateSlots = v[4];
  read.scoreLimit = v[5];
  read.minutes = v[6];
  read.build = v[7];
  if (read.build != kMatchSettingsBuild) return TMatchSettingsCheck::kOtherBuild;
  MapListEntry* map = list ? FindMapEntry(list, read.mapId) : nullptr;
  if (!map) return TMatchSettingsCheck::kMissingMap;
  const bool slots = (read.publicSlots == 2 && read.privateSlots == 0) || (read.publicSlots == 0 && read.privateSlots == 2);
  const bool minutes = Contains(MatchDurationOptions(), read.minutes) || read.minutes == map->timeLimit;
  // A map's own limit can lie off the list: with 100 to 1000 by 300, ClampScoreLimit turns 950
  // into 900, which MatchScoreOptions does not offer.
  const bool score = read.scoreLimit == 0 || read.scoreLimit == map->scoreLimit ||
                     Contains(MatchScoreOptions(*list, read.mode), read.scoreLimit);
  if (read.mode < 1 || read.mode > 4 || read.mode != map->gameMode || (read.ranked != 0 && read.ranked != 1) ||
      !slots || !minutes || !score)
    return TMatchSettingsCheck::kBadValues;
  if (settings) *settings = read;
  if (entry) *entry = map;
  return TMatchSettingsCheck::kOk;
}
