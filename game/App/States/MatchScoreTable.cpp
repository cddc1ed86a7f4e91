/*
 * Turns the raw result records of a finished match into a sorted table and updates the profile
 * counters a match leaves behind. The death-match and pillage builders push one row per player,
 * rank the rows, then take leader and winner from the top two, so ranking must come first.
 * Survival rows are only sorted. The entry indices passed along have to agree with the row each
 * builder pushes.
 */
#include "game/App/States/MatchScoreTable.h"

#include <algorithm>

#include "kz/Core/KZPropertyStore.h"

const TMatchStatisticKeys kDeathMatchStatistics = {"PlayedSlaughterMatch", "NumSlaughterMatchesWon",
                                                   "NumExtendedSlaughterMatchesWon", 30, 31};
const TMatchStatisticKeys kPillageStatistics = {"PlayedPillageMatch", "NumPillageMatchesWon",
                                                "NumExtendedPillageMatchesWon", 28, 29};

namespace {

// Sorted by the sort entry, highest first; places into `placeEntry`.
void RankRows(TMatchScoreTable& table, int32_t sortEntry, int32_t placeEntry) {
  // Stable, so players with equal scores keep the order of their player index.
  std::stable_sort(table.rows.begin(), table.rows.end(),
                   [sortEntry](const auto& a, const auto& b) { return a[sortEntry] > b[sortEntry]; });
  for (size_t i = 0; i < table.rows.size(); ++i) {
    // Scores 50, 50, 30 get places 0, 0, 2: a tied row copies the place above it, and the next
    // lower one takes its own index.
    const bool tied = i > 0 && table.rows[i][sortEntry] == table.rows[i - 1][sortEntry];
    table.rows[i][placeEntry] = tied ? table.rows[i - 1][placeEntry] : static_cast<int32_t>(i);
  }
}

void FindLeaderAndWinner(TMatchScoreTable& table, int32_t playerEntry, int32_t placeEntry, int32_t valueEntry) {
  const auto& rows = table.rows;
  if (rows.empty()) return;
  // A tie for first leaves the leader at -1. A lone row leads, but without a second row there is
  // no winner.
  if (rows.size() == 1 || rows[0][placeEntry] != rows[1][placeEntry]) table.leader = rows[0][playerEntry];
  if (rows.size() >= 2 && rows[0][valueEntry] != rows[1][valueEntry])
    table.winner = rows[0][valueEntry] > rows[1][valueEntry] ? rows[0][playerEntry] : rows[1][playerEntry];
}

// A negative count gives an empty table, and no more than four records are read.
int32_t Bounded(int32_t players) { return std::clamp(players, 0, 4); }

}  // namespace

TMatchScoreTable BuildDeathMatchTable(const int32_t (*r)[5], int32_t players) {
  TMatchScoreTable table;
  for (int32_t p = 0; p < Bounded(players); ++p) table.rows.push_back({r[p][3], r[p][2], r[p][0], r[p][4], p, 0, r[p][0]});
  RankRows(table, kScoreSortEntry, 5);
  FindLeaderAndWinner(table, kDeathMatchPlayerEntry, 5, 6);
  return table;
}

TMatchScoreTable BuildPillageTable(const int32_t (*r)[5], int32_t players) {
  TMatchScoreTable table;
  for (int32_t p = 0; p < Bounded(players); ++p) table.rows.push_back({r[p][3], r[p][2], r[p][1], r[p][1], r[p][4], p, 0});
  RankRows(table, kScoreSortEntry, 6);
  FindLeaderAndWinner(table, kPillagePlayerEntry, 6, 3);
  return table;
}

TMatchScoreTable BuildSurvivalTable(const int32_t (*r)[5], int32_t players) {
  TMatchScoreTable table;
  for (int32_t p = 0; p < Bounded(players); ++p) table.rows.push_back({r[p][2], r[p][0], p, 0, 0, 0, 0});
  std::stable_sort(table.rows.begin(), table.rows.end(), [](const auto& a, const auto& b) { return a[1] > b[1]; });
  return table;
}

TMatchStatisticsResult RecordMatchStatistics(TKZPropertyStore& profile, const TMatchStatisticKeys& keys,
                                             const TMatchStatisticsInput& input) {
  TMatchStatisticsResult result;
  if (input.leftPlayer == input.localPlayer || (input.departureRecorded && input.leftPlayer == -1)) return result;
  const uint32_t played = TKZPropertyStore::KeyOf(keys.played);
  if (!profile.GetBool(played)) {
    profile.SetBool(true, played);
    result.save = true;
  }
  // The last test keeps a winner of -1 from matching a local player of -1.
  if (!input.splitScreen && input.winner == input.localPlayer && input.winner >= 0) {
    const uint32_t won = TKZPropertyStore::KeyOf(keys.won);
    const int32_t count = profile.GetInt(won) + 1;
    profile.SetInt(count, won);
    if (count > 0) result.achievements.push_back(keys.firstAchievement);
    // A stored count of 9 becomes 10 here and yields both achievements.
    if (count >= 10) result.achievements.push_back(keys.tenthAchievement);
    if (input.extended) {
      const uint32_t extended = TKZPropertyStore::KeyOf(keys.extendedWon);
      profile.SetInt(profile.GetInt(extended) + 1, extended);
    }
    result.save = true;
  }
  return result;
}
