/*
 * Turns a text with one map file per line into a list of entries whose match values come from the
 * map headers, and keeps the running match's record and the players' names for the score screen.
 * LoadMapList takes the score limits from the system pack before it adds entries, because
 * AddMapEntry clamps with them. Expansion maps enter through the same AddMapEntry, with a checksum
 * and a group. BuildGroupTables works on the entries present when it is called, so it has to run
 * again after more are added. GatherScoreScreenStats relies on the session names for its row count
 * and on an installed tower lookup.
 */
#include "game/Settings/Multiplayer/MapList.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/Math/EHash.h"
#include "base/Storage/EStream.h"
#include "base/System/EDebug.h"
#include "base/System/EHooks.h"
#include "base/Text/ETextFile.h"
#include "game/Settings/Multiplayer/Expansions.h"
#include "game/Settings/Maps/MapHeader.h"
#include "game/Settings/System/MultiplayerSettings.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Core/KZCore.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/World/KZWorld.h"
#include "platform/Text.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/TabControl.h"

namespace {

constexpr const char* kMapFolder = "maps\\";
constexpr const char* kMapListFile = "maps\\mpmaps\\mpmaps.txt";
constexpr const char* kTextKeyArea = "SYSTEM_RPK@";
constexpr int32_t kLabelBufferSize = 128;
constexpr size_t kLocalPlayerNameLimit = 128;

std::unique_ptr<MultiplayerMapList> g_mapList;
// Null until the game's world installs it; until then the score table is only zeroed.
PlayerTowerLookup g_towerLookup = nullptr;

constexpr uint32_t kWorldPlayersReady = 0x4;
constexpr const char* kVorthaneName = "Vorthane";

void PostDiscReadError(TKZCore* core) {
  if (core) core->PostDiscReadError();
}

int32_t CountChar(const char* text, char wanted) {
  int32_t count = 0;
  for (const char* c = text; c && *c; ++c) count += *c == wanted;
  return count;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : (value > high ? high : value); }

// The map-list block of the system pack the core's resource manager holds.
TEDataBuffer* SystemMapListBlock(TKZCore* core) {
  TResourceManager* manager = TResourceManager::From(core ? core->GetResourceManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  return pack ? &pack->GetMapListData() : nullptr;
}

}  // namespace

MultiplayerMapList* GetMultiplayerMapList() { return g_mapList.get(); }

MultiplayerMapList* CreateMultiplayerMapList(TKZCore* core) {
  g_mapList = std::make_unique<MultiplayerMapList>();
  // Set before loading, because AddMapEntry posts its read errors through the list's own core.
  g_mapList->core = core;
  // The result is not checked: when nothing could be read, the list still exists and is returned
  // without entries.
  LoadMapList(g_mapList.get(), core);
  return g_mapList.get();
}

// The entries are freed with the list, so pointers obtained from FindMapEntry must not be used
// after this.
void DestroyMultiplayerMapList() { g_mapList.reset(); }

void LoadMapList(MultiplayerMapList* list, TKZCore* core) {
  if (!list) return;
  TResourceManager* manager = TResourceManager::From(core ? core->GetResourceManager() : nullptr);
  // Without a pack the ranges keep their defaults of 500 to 5000 in steps of 500. This has to come
  // before the entries, whose score limits are clamped once, when they are added.
  if (TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr) {
    const TMultiplayerRS& settings = pack->GetMultiplayerSettings();
    list->plunderLimits = {settings.minPlunderScoreLimit, settings.maxPlunderScoreLimit, settings.plunderScoreLimitStep};
    list->deathMatchLimits = {settings.minDeathMatchScoreLimit, settings.maxDeathMatchScoreLimit,
                              settings.deathMatchScoreLimitStep};
  }
  TEDataBuffer* block = SystemMapListBlock(core);
  // A block with content replaces the file completely: even if none of its lines yields an entry,
  // the file is not tried.
  if (block && block->GetSize() > 0) {
    AddMapEntriesFromText(list, reinterpret_cast<const char*>(block->GetData()), block->GetSize());
    return;
  }
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, kMapListFile, true))) {
    PostDiscReadError(core);
    return;
  }
  TETextLineReader reader;
  if (Failed(reader.Load(&file))) {
    PostDiscReadError(core);
    return;
  }
  TEString line;
  // A line that AddMapEntry turns down does not stop the loop. Maps from this text belong to no
  // expansion and go into group 0.
  while (reader.ReadLine(line))
    if (!line.IsBlank()) AddMapEntry(0, list, line.CStr(), 0);
}

// Unlike the file path in LoadMapList, a text that cannot be loaded here adds nothing and posts no
// error.
void AddMapEntriesFromText(MultiplayerMapList* list, const char* text, int32_t length) {
  if (!list || !text || length <= 0) return;
  TEDataReadStream stream(text, length);
  TETextLineReader reader;
  if (Failed(reader.Load(&stream))) return;
  TEString line;
  while (reader.ReadLine(line))
    if (!line.IsBlank()) AddMapEntry(0, list, line.CStr(), 0);
}

bool IsContainedMapPath(const char* name) {
  if (!name) return false;
  // A colon is refused anywhere in the name, not just after a first letter.
  if (name[0] == '\\' || name[0] == '/' || std::strchr(name, ':')) return false;
  const char* part = name;
  while (true) {
    const char* end = part;
    while (*end && *end != '\\' && *end != '/') ++end;
    // Only a part of exactly two dots counts: "a/../b" is refused while "a..b" passes. The test
    // comes before the check for the end of the text, so a last part of ".." is caught too.
    if (end - part == 2 && part[0] == '.' && part[1] == '.') return false;
    if (!*end) return true;
    part = end + 1;
  }
}

int32_t ClampTimeLimit(int32_t minutes) {
  if (minutes < 5) return 5;
  if (minutes > 30) return 30;
  // Rounds up to a multiple of 5: 12 gives 16 / 5 * 5 = 15, and 10 stays 10. Since the value is
  // between 5 and 30 here, the result is as well.
  return (minutes + 4) / 5 * 5;
}

// The survival modes return the value untouched; the other known modes are held to their range.
int32_t ClampScoreLimit(const MultiplayerMapList& list, int32_t gameMode, int32_t value) {
  ScoreLimitRange range;  // mode 0: every limit 0, so any value becomes 0
  if (gameMode == kGameModePlunder)
    range = list.plunderLimits;
  else if (gameMode == kGameModeDeathMatch)
    range = list.deathMatchLimits;
  else if (gameMode != kGameModeNone)
    return value;
  if (value > range.maximum) return range.maximum;
  // Zero is let through although it lies below the minimum. With the default range, 300 becomes
  // 500 but 0 stays 0.
  if (value != 0 && value < range.minimum) return range.minimum;
  // Without a step there is nothing to round to: the value stays.
  if (range.step <= 0) return value;
  // Rounds down, unlike ClampTimeLimit: 1750 with a step of 500 gives 1500. The return above also
  // keeps a zero step out of this division.
  return value / range.step * range.step;
}

bool AddMapEntry(int32_t expansionChecksum, MultiplayerMapList* list, const char* mapFile, int32_t group) {
  if (!list || !mapFile) return false;
  // The name is checked before it is joined to a folder, so a refused name never reaches the file
  // system.
  if (!IsContainedMapPath(mapFile)) {
    DebugPrintf("Refused map file name \"%s\": it leaves its folder.", kDebugError, mapFile);
    return false;
  }
  TEString path;
  if (expansionChecksum == 0) {
    path = kMapFolder;
  } else if (const ExpansionRecord* expansion = FindExpansion(GetExpansionList(), expansionChecksum)) {
    path = expansion->folderPath;
  }
  path.AppendCString(mapFile);

  TMapHeader header;
  if (ReadMapHeaderFile(path.CStr(), &header) < 0) {
    if (expansionChecksum == 0) PostDiscReadError(list->core);
    return false;
  }
  if (header.displayName.IsEmpty()) return false;

  auto entry = std::make_unique<MapListEntry>();
  entry->mapFile = mapFile;
  // Taken over the name as it was passed in, without its folder and without changing case, so a
  // lookup has to use the same spelling.
  entry->nameChecksum = static_cast<int32_t>(Crc32OfString(0xFFFFFFFFu, mapFile));
  entry->expansion = expansionChecksum;
  entry->group = group;
  entry->secondText = header.secondText;
  // A single '@' marks a key that lacks its area: "MAPS@ISLE" becomes "SYSTEM_RPK@MAPS@ISLE". A
  // name with none, or with two or more, is kept as it is.
  if (CountChar(header.displayName.CStr(), '@') == 1) entry->displayKey = kTextKeyArea;
  entry->displayKey.AppendCString(header.displayName.CStr());
  entry->value39 = header.value39 < 1 ? 0 : header.value39;
  entry->value38 = header.value38;
  // A mode outside 0 to 4 is treated as plunder. This has to be settled before the score limit
  // below, which is clamped by the entry's mode and not by the header's.
  entry->gameMode = header.gameMode < 0 || header.gameMode > 4 ? kGameModePlunder : header.gameMode;
  entry->timeLimit = ClampTimeLimit(header.timeLimit);
  int32_t minPlayers = header.minPlayers;
  int32_t maxPlayers = header.maxPlayers;
  // Swapping first keeps the pair in order through the clamps: a header with 8 and 1 becomes 1 and
  // 8, then 2 and 4.
  if (maxPlayers < minPlayers) std::swap(minPlayers, maxPlayers);
  entry->minPlayers = Clamp(minPlayers, 2, 4);
  entry->maxPlayers = Clamp(maxPlayers, 2, 4);
  entry->scoreLimit = ClampScoreLimit(*list, entry->gameMode, header.scoreLimit);
  // The vector holds pointers, so an entry keeps its address when later maps make the vector grow.
  list->entries.push_back(std::move(entry));
  return true;
}

MapListEntry* FindMapEntry(MultiplayerMapList* list, int32_t nameChecksum) {
  if (!list) return nullptr;
  // The first match in load order is returned, and the list keeps ownership of it.
  for (auto& entry : list->entries)
    if (entry->nameChecksum == nameChecksum) return entry.get();
  return nullptr;
}

bool HasMapGroup(const MultiplayerMapList* list, int32_t group) {
  if (!list) return false;
  for (const auto& entry : list->entries)
    if (entry->group == group) return true;
  return false;
}

void BuildGroupTables(MultiplayerMapList* list) {
  if (!list) return;
  // Clearing every table first gives the zeros that mark the end of a group and removes checksums
  // from an earlier build.
  std::memset(list->groupTables, 0, sizeof(list->groupTables));
  // Entries whose group lies outside 0 to 5 stay in the list but appear in no table.
  for (int32_t g = 0; g < kMapGroupCount; ++g) {
    int32_t* table = list->groupTables[g];
    int32_t count = 0;
    for (const auto& entry : list->entries) {
      if (entry->group != g) continue;
      if (count == kMapGroupSize) {
        DebugPrintf("Map group %d holds more than %d maps; \"%s\" is left out.", kDebugError, g, kMapGroupSize,
                    entry->mapFile.CStr());
        continue;
      }
      table[count++] = entry->nameChecksum;
    }
    // Only the filled part is sorted. The checksums are signed, so including the unused zeros
    // would place them between negative and positive values instead of at the end.
    std::sort(table, table + count);
  }
}

// ---------------------------------------------------------------------------

MatchRecord& GetMatchRecord() {
  static MatchRecord record;
  return record;
}

// Brings back the values a new record starts with. Note that value2, value4 and value5 go to -1,
// not 0. The map pointer is dropped without freeing the entry, which the record does not own.
void ResetMatchRecord(MatchRecord* record) {
  if (!record) return;
  record->active = 0;
  record->value1 = 0.0f;
  record->timeLimit = 0;
  record->scoreLimit = 0;
  record->map = nullptr;
  record->byte1 = 0;
  record->byte2 = 0;
  record->value2 = -1;
  record->gameOverCodes.SetCount(0);
  record->byte3 = 0;
  record->value3 = 0.0f;
  record->byte4 = 0;
  record->value4 = -1;
  std::memset(record->scores, 0, sizeof(record->scores));
  record->byte5 = 0;
  record->value5 = -1;
}

void AddMatchInt(MatchRecord* record, int32_t value) {
  if (record && record->gameOverCodes.GetCount() == 0) record->gameOverCodes.Add(value);
}

// After this, AddMatchInt accepts a value again.
void ClearMatchInts(MatchRecord* record) {
  if (record) record->gameOverCodes.SetCount(0);
}

TEStringList& SessionPlayerNames() {
  static TEStringList names;
  return names;
}

bool SetSessionPlayerNamesFromLoadingRecord(const void* data, int32_t size) {
  // The exact size is required because the reads below use fixed offsets with no further bounds
  // checks.
  if (!data || size != kLoadingRecordSize) return false;
  // The names start at byte 20, after a 4-byte count and four 4-byte ids.
  const auto* names = static_cast<const uint8_t*>(data) + 4 + 4 * 4;
  std::string read[4];
  int32_t count = 0;
  for (int32_t id = 0; id < 4; ++id) {
    const auto* field = reinterpret_cast<const char*>(names + id * kLoadingNameField);
    // A name may fill its whole field without a terminator, so the length is bounded by the field.
    read[id].assign(field, strnlen(field, kLoadingNameField));
    // The count is the highest named id plus one, not the number of names. With ids 0 and 2 named
    // it becomes 3, and entry 1 is kept empty so that each index still equals its player's id.
    if (!read[id].empty()) count = id + 1;
  }
  TEStringList& list = SessionPlayerNames();
  list.SetCount(0);
  for (int32_t id = 0; id < count; ++id) list.Add(read[id].c_str(), 0);
  return true;
}

// Player 0 gets the first label; any other value gets the second.
void AddLocalPlayerName(TEStringList& list, int32_t player) {
  TELocalizedString name =
      TELocalizedString::FromKey(player == 0 ? "SYSTEM_RPK@MP_SCORE_SCREEN@PLAYER1" : "SYSTEM_RPK@MP_SCORE_SCREEN@PLAYER2");
  TEString text = name.GetText();
  std::string bounded = text.CStr() ? text.CStr() : "";
  if (bounded.size() > kLocalPlayerNameLimit) {
    // Cut at a character's start, not inside one.
    size_t end = kLocalPlayerNameLimit;
    while (end > 0 && (static_cast<unsigned char>(bounded[end]) & 0xC0) == 0x80) --end;
    // Bytes after the first of a UTF-8 character have the form 10xxxxxx. If a two-byte character
    // fills bytes 127 and 128, end moves from 128 to 127 and the whole character is dropped.
    bounded.resize(end);
  }
  list.Add(bounded.c_str(), 0);
}

void SetPlayerTowerLookup(PlayerTowerLookup lookup) { g_towerLookup = lookup; }
VT_HOOK("SetPlayerTowerLookup", g_towerLookup != nullptr)

void GatherScoreScreenStats(MatchRecord* record, TKZCore* core) {
  GatherScoreScreenStatsOf(record, core ? core->GetWorld() : nullptr);
}

void GatherScoreScreenStatsOf(MatchRecord* record, TKZWorld* world) {
  if (!record) return;
  // Done before the early return, so a world that is not ready shows zeros and not the scores of
  // an earlier call.
  std::memset(record->scores, 0, sizeof(record->scores));
  if (!world || !g_towerLookup || !(world->GetFlags() & kWorldPlayersReady)) return;
  // The table has four rows, whatever the number of names.
  const int32_t count = std::min(SessionPlayerNames().GetCount(), 4);
  for (int32_t i = 0; i < count; ++i) {
    TPlayerTower* playerTower = g_towerLookup(world, i);
    // A player without a tower keeps a row of zeros; the rows after it do not move up, since a
    // row's index is the player's index.
    if (!playerTower) continue;
    // Everything copied from the tower is read under this lock. No path leaves the loop body
    // before EndRead, and a return added in between would keep the lock held.
    playerTower->GetLock().BeginRead();
    const TTower& tower = playerTower->tower;
    const TGameStatistics& statistics = tower.statistics;
    int32_t* row = record->scores[i];
    row[kScoreColumnScore] = statistics.playerScore;
    row[kScoreColumnGold] = tower.gold;
    // This column is filled before the next line, which subtracts it from the total: 10 kills in
    // all, 3 of them Vorthane, leave 7 in the kills column.
    row[kScoreColumnVorthaneKills] = statistics.kills.GetKillCount(kVorthaneName);
    row[kScoreColumnKills] = statistics.kills.GetKillCount(nullptr) - row[kScoreColumnVorthaneKills];
    row[kScoreColumnDeaths] = statistics.deaths;
    playerTower->EndRead();
  }
}

// ---------------------------------------------------------------------------

void SetPlayerLabel(TintComponent* widget, int32_t index) {
  if (!widget) return;
  // A negative index on a widget that is not a tab control stays -1 and so leads to the empty
  // label.
  if (index < 0)
    index = widget->IsKindOf(TintTabControl::kClassId) ? static_cast<TintTabControl*>(widget)->GetSelected() : -1;
  const char* key = index == 0 ? "SYSTEM_RPK@MP_SCORE_SCREEN@PLAYER1"
                    : index == 1 ? "SYSTEM_RPK@MP_SCORE_SCREEN@PLAYER2"
                                 : "";
  TELocalizedString label = TELocalizedString::FromKey(key);
  label.Translate();
  // Zeroed at the start, so a label too long to convert ends up as an empty text and not as stray
  // bytes.
  char buffer[kLabelBufferSize] = {};
  const int32_t length = label.Length();
  if (length > 0 && length <= kLabelBufferSize) {
    // One byte less than the buffer is offered, which leaves room for the terminator written below
    // at index 127 at the latest.
    const int32_t written = plat::WideCharToMultiByte(plat::kCodePageAnsi, 0, label.GetWideText(), length, buffer,
                                                      kLabelBufferSize - 1, nullptr, nullptr);
    buffer[written > 0 ? written : 0] = 0;
  }
  if (widget->IsKindOf(TintLabel::kClassId)) static_cast<TintLabel*>(widget)->SetTextKey(buffer);
  else if (widget->IsKindOf(TintAbstractButton::kClassId)) static_cast<TintAbstractButton*>(widget)->SetTextKey(buffer);
}

void FillWidgetList(TintComponent* widget, const char (*names)[32], int32_t count) {
  if (!widget || !widget->IsKindOf(TintTabControl::kClassId)) return;
  auto* selector = static_cast<TintTabControl*>(widget);
  // The selector is emptied even when names is null or count is 0.
  selector->ClearItems();
  for (int32_t i = 0; names && i < count; ++i) {
    // One byte more than a field, because a name of 32 characters has no terminator of its own.
    char name[33];
    std::memcpy(name, names[i], 32);
    name[32] = 0;
    selector->AddItemUtf8(name);
  }
}

TELocalizedString ScoreUnitLabel(int32_t gameMode) {
  if (gameMode == kGameModePlunder) return TELocalizedString::FromKey("SYSTEM_RPK@GENERIC_STRINGS@GOLD");
  if (gameMode >= 0 && gameMode <= 4) return TELocalizedString::FromKey("SYSTEM_RPK@GENERIC_STRINGS@SCORE");
  return TELocalizedString();
}

const char* ResultsWindowName(int32_t gameMode) {
  switch (gameMode) {
    case kGameModeSurvival:
    case kGameModeSurvival2:
      return "SurvivalResults";
    case kGameModePlunder:
      return "PillageResults";
    case kGameModeDeathMatch:
      return "DominateResults";
    // Mode 0 and unknown modes have no results window, so the caller has to expect null.
    default:
      return nullptr;
  }
}
