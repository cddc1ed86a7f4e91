// The multiplayer map list: one entry per multiplayer map with the match
// values of its map header, clamped to what the game supports, built once at
// start-up from "maps\mpmaps\mpmaps.txt" (or the system pack's copy of it)
// and extended by the expansions' map packs. Also the process-wide record of
// the running match and the small helpers of the multiplayer score screen.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Object/EList.h"
#include "base/Text/ELocalizedString.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"

class TKZCore;
class TKZWorld;
class TPlayerTower;
class TintComponent;

constexpr int32_t kMapGroupCount = 6;
constexpr int32_t kMapGroupSize = 10;

// Game modes of a multiplayer map.
enum : int32_t {
  kGameModeNone = 0,
  kGameModeSurvival = 1,
  kGameModePlunder = 2,  // scored in gold
  kGameModeDeathMatch = 3,
  kGameModeSurvival2 = 4,
};

struct MapListEntry {
  TEString displayKey;  // text key of the map's name
  TEString secondText;  // empty when the header has none
  TEString mapFile;     // the line of the list, relative to the map folder
  int32_t timeLimit = 0;
  int32_t minPlayers = 0;
  int32_t maxPlayers = 0;
  int32_t gameMode = 0;
  int32_t scoreLimit = 0;
  int32_t value39 = 0;
  int32_t value38 = 0;
  int32_t nameChecksum = 0;  // CRC-32 of mapFile
  int32_t expansion = 0;     // checksum of the supplying expansion, 0 for the game's own
  int32_t group = 0;         // 0, or the map pack's universal id
};

// Score-limit range of a game mode: a chosen limit lies in [minimum,
// maximum] and is a multiple of step.
struct ScoreLimitRange {
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t step = 0;
};

struct MultiplayerMapList {
  // For each map group, the name checksums of its maps in ascending order,
  // 0 after the last (written by BuildGroupTables).
  int32_t groupTables[kMapGroupCount][kMapGroupSize] = {};
  std::vector<std::unique_ptr<MapListEntry>> entries;  // in load order
  TKZCore* core = nullptr;
  // Plunder and death-match limits, from the system pack's multiplayer
  // settings (their archive defaults until those are read).
  ScoreLimitRange plunderLimits{500, 5000, 500};
  ScoreLimitRange deathMatchLimits{500, 5000, 500};
};

// The list made by CreateMultiplayerMapList, or null.
MultiplayerMapList* GetMultiplayerMapList();
// Makes the process-wide list for the core and runs LoadMapList; a list made
// before is replaced.
MultiplayerMapList* CreateMultiplayerMapList(TKZCore* core);
void DestroyMultiplayerMapList();

// Reads the list text (the system pack's block when it is not empty, else
// "maps\mpmaps\mpmaps.txt" under the working folder) and adds an entry for
// every non-blank line. Without either the core's disc-read error is posted
// and the list stays as it was.
void LoadMapList(MultiplayerMapList* list, TKZCore* core);
// The line-by-line part of LoadMapList over a text in memory.
void AddMapEntriesFromText(MultiplayerMapList* list, const char* text, int32_t length);
// Reads the map's header from "maps\" (expansion 0) or the expansion's
// folder and appends an entry with the clamped values. A name that could
// leave its folder (a drive, a leading separator, a ".." part) is refused and
// logged. An unreadable map of the game's own posts the disc-read error;
// one of an expansion and a header without display name add nothing.
// True when an entry was appended.
bool AddMapEntry(int32_t expansionChecksum, MultiplayerMapList* list, const char* mapFile, int32_t group);
// The clamps AddMapEntry applies to a header's values (exposed for the
// menus that change them).
int32_t ClampTimeLimit(int32_t minutes);
int32_t ClampScoreLimit(const MultiplayerMapList& list, int32_t gameMode, int32_t value);
MapListEntry* FindMapEntry(MultiplayerMapList* list, int32_t nameChecksum);
bool HasMapGroup(const MultiplayerMapList* list, int32_t group);
// Writes the six group tables; a group of more than ten maps keeps its first
// ten (in load order) and logs the others.
void BuildGroupTables(MultiplayerMapList* list);
// Whether a map file name stays inside the folder it is joined to.
bool IsContainedMapPath(const char* name);

// ---------------------------------------------------------------------------
// The running match.

struct MatchRecord {
  uint8_t active = 0;
  float value1 = 0.0f;
  int32_t timeLimit = 0;
  int32_t scoreLimit = 0;
  MapListEntry* map = nullptr;
  uint8_t byte1 = 0;
  uint8_t byte2 = 0;
  int32_t value2 = -1;
  TEIntList gameOverCodes;  // keeps the first game-over code only
  uint8_t byte3 = 0;
  float value3 = 0.0f;
  uint8_t byte4 = 0;
  int32_t value4 = -1;
  // Per player: score, gold, other kills, kills of the Vorthane, deaths.
  int32_t scores[4][5] = {};
  uint8_t byte5 = 0;
  int32_t value5 = -1;
};

enum : int32_t { kScoreColumnScore, kScoreColumnGold, kScoreColumnKills, kScoreColumnVorthaneKills, kScoreColumnDeaths };

MatchRecord& GetMatchRecord();
void ResetMatchRecord(MatchRecord* record);
// Appends the value only while the list is empty.
void AddMatchInt(MatchRecord* record, int32_t value);
void ClearMatchInts(MatchRecord* record);

// The names of the match's players; their count bounds the score screen's
// rows. A split screen fills it with its players' display names, an online
// match from the network's loading record.
TEStringList& SessionPlayerNames();
// Fills the list from a loading record (the players' count, their ids 0-3,
// then the name of the player with id 0, 1, 2, 3, "" where none): entry i is
// the player with id i, the world's player i, up to the last one named. A
// record of another size changes nothing (false).
bool SetSessionPlayerNamesFromLoadingRecord(const void* data, int32_t size);
// Appends the translated display name of a split screen's player 0 or 1
// ("PLAYER1", "PLAYER2" of the score screen), at most 128 characters.
void AddLocalPlayerName(TEStringList& list, int32_t player);

// The tower of the world's player at the index, or null: the game's world
// installs it (it sits above this library).
using PlayerTowerLookup = TPlayerTower* (*)(TKZWorld* world, int32_t index);
void SetPlayerTowerLookup(PlayerTowerLookup lookup);
// Zeroes the score table, then for every session player (at most four) that
// the core's world has, once the world's players are ready, fills its row
// from the player's tower under the tower's read lock.
void GatherScoreScreenStats(MatchRecord* record, TKZCore* core);
// The same over a world.
void GatherScoreScreenStatsOf(MatchRecord* record, TKZWorld* world);

// ---------------------------------------------------------------------------
// Score-screen helpers.

// Index below 0 asks the widget (a selector) for its selected entry; 0 and 1
// show the translated "PLAYER1" and "PLAYER2" labels, any other an empty
// one, as the text of a label or a button. A label longer than 128
// characters leaves the widget's text empty.
void SetPlayerLabel(TintComponent* widget, int32_t index);
// Empties the selector's entries and adds each of the count 32-byte names
// as plain text (other kinds of widget are left alone).
void FillWidgetList(TintComponent* widget, const char (*names)[32], int32_t count);
// "GOLD" for plunder, "SCORE" for modes 0, 1, 3 and 4, empty otherwise.
TELocalizedString ScoreUnitLabel(int32_t gameMode);
// "SurvivalResults", "PillageResults", "DominateResults", or null.
const char* ResultsWindowName(int32_t gameMode);
