// The ranked table of a multiplayer match's end and what the player's
// profile keeps of it. Each player's result record is five values (0 the
// death-match score, 1 the pillage gold, 2 and 3 kill counts, 4 deaths);
// the modes lay a row out of them, sort by one entry (highest first), give
// equal values one place and the next different row its own position, and
// name the leader and the winner.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

class TKZPropertyStore;

struct TMatchScoreTable {
  // Death match: {v3, v2, v0, v4, player, place, v0}; pillage: {v3, v2, v1,
  // v1, v4, player, place}; survival: {v2, v0, player}.
  std::vector<std::array<int32_t, 7>> rows;
  int32_t leader = -1;  // player index, -1 none
  int32_t winner = -1;
};

TMatchScoreTable BuildDeathMatchTable(const int32_t (*results)[5], int32_t players);
TMatchScoreTable BuildPillageTable(const int32_t (*results)[5], int32_t players);
TMatchScoreTable BuildSurvivalTable(const int32_t (*results)[5], int32_t players);
// The entry each mode sorts by, and where its rows keep the player.
constexpr int32_t kScoreSortEntry = 2;
constexpr int32_t kDeathMatchPlayerEntry = 4;
constexpr int32_t kPillagePlayerEntry = 5;

// The profile keys and achievements of a mode's statistics.
struct TMatchStatisticKeys {
  const char* played;
  const char* won;
  const char* extendedWon;
  int32_t firstAchievement;  // every win
  int32_t tenthAchievement;  // from the tenth win on
};
extern const TMatchStatisticKeys kDeathMatchStatistics;
extern const TMatchStatisticKeys kPillageStatistics;

struct TMatchStatisticsInput {
  int32_t winner = -1;
  int32_t localPlayer = 0;
  bool splitScreen = false;
  bool extended = false;
  int32_t leftPlayer = -1;  // the player who left, -1 none
  bool departureRecorded = false;
};

struct TMatchStatisticsResult {
  bool save = false;  // something changed: the profile is saved
  std::vector<int32_t> achievements;
};

// Nothing for a match the local player left (or one whose departure names
// nobody); else the played flag, and for a win outside split screen the won
// counters and the achievements.
TMatchStatisticsResult RecordMatchStatistics(TKZPropertyStore& profile, const TMatchStatisticKeys& keys,
                                             const TMatchStatisticsInput& input);
