// The ranked tables of a match's end and the profile's statistics.
#include <gtest/gtest.h>

#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/App/States/MatchScoreTable.h"
#include "kz/Core/KZPropertyStore.h"

namespace matchscoretabletests {

// Equal scores share place 0 with no leader or winner; the next different
// row takes its own position (2); the rows are highest first.
TEST(MatchScoreTable, TiesSharePlacesAndDecideNoWinner) {
  const int32_t results[3][5] = {{50, 0, 0, 0, 0}, {90, 0, 0, 0, 0}, {90, 0, 0, 0, 0}};
  const TMatchScoreTable table = BuildDeathMatchTable(results, 3);
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0][5], 0);
  EXPECT_EQ(table.rows[1][5], 0);
  EXPECT_EQ(table.rows[2][5], 2);
  EXPECT_EQ(table.rows[2][4], 0) << "the lowest score last";
  EXPECT_EQ(table.leader, -1);
  EXPECT_EQ(table.winner, -1);

  const int32_t gold[2][5] = {{0, 10, 1, 2, 3}, {0, 40, 4, 5, 6}};
  const TMatchScoreTable pillage = BuildPillageTable(gold, 2);
  EXPECT_EQ(pillage.rows[0][5], 1);
  EXPECT_EQ(pillage.rows[0][6], 0);
  EXPECT_EQ(pillage.rows[1][6], 1);
  EXPECT_EQ(pillage.leader, 1);
  EXPECT_EQ(pillage.winner, 1);
  EXPECT_EQ((std::vector<int32_t>(pillage.rows[0].begin(), pillage.rows[0].end())),
            (std::vector<int32_t>{5, 4, 40, 40, 6, 1, 0}));
}

class MatchStatistics : public ::testing::Test {
 protected:
  void SetUp() override { StartupBaseLibrary(); }
  void TearDown() override {
    profile.Clear();
    ShutdownBaseLibrary();
  }
  int32_t Won() { return profile.GetInt(TKZPropertyStore::KeyOf("NumSlaughterMatchesWon")); }
  bool Played() { return profile.GetBool(TKZPropertyStore::KeyOf("PlayedSlaughterMatch")); }
  TKZPropertyStore profile;
};

// A single player leads but does not win: the played flag only.
TEST_F(MatchStatistics, ASinglePlayerLeadsButDoesNotWin) {
  const int32_t results[1][5] = {{30, 0, 0, 0, 0}};
  const TMatchScoreTable table = BuildDeathMatchTable(results, 1);
  EXPECT_EQ(table.leader, 0);
  EXPECT_EQ(table.winner, -1);
  TMatchStatisticsInput input;
  input.winner = table.winner;
  const TMatchStatisticsResult result = RecordMatchStatistics(profile, kDeathMatchStatistics, input);
  EXPECT_TRUE(Played());
  EXPECT_EQ(Won(), 0);
  EXPECT_TRUE(result.save);
  EXPECT_TRUE(result.achievements.empty());
  // Nothing changes the second time: no save.
  EXPECT_FALSE(RecordMatchStatistics(profile, kDeathMatchStatistics, input).save);
}

// Split screen records the played flag but never a win; a match the local
// player left records nothing.
TEST_F(MatchStatistics, SplitScreenAndLeavingRecordNoWin) {
  TMatchStatisticsInput input;
  input.winner = 0;
  input.splitScreen = true;
  RecordMatchStatistics(profile, kDeathMatchStatistics, input);
  EXPECT_TRUE(Played());
  EXPECT_EQ(Won(), 0);

  profile.Clear();
  input.splitScreen = false;
  input.leftPlayer = 0;
  EXPECT_FALSE(RecordMatchStatistics(profile, kDeathMatchStatistics, input).save);
  EXPECT_FALSE(Played());
  input.leftPlayer = -1;
  input.departureRecorded = true;
  EXPECT_FALSE(RecordMatchStatistics(profile, kDeathMatchStatistics, input).save);
}

// Every win reports the first achievement; the tenth also the second; an
// extended match counts its own wins too.
TEST_F(MatchStatistics, TheTenthWinReportsBothAchievements) {
  TMatchStatisticsInput input;
  input.winner = 0;
  input.extended = true;
  for (int32_t win = 1; win <= 9; ++win)
    EXPECT_EQ(RecordMatchStatistics(profile, kPillageStatistics, input).achievements, (std::vector<int32_t>{28}));
  EXPECT_EQ(RecordMatchStatistics(profile, kPillageStatistics, input).achievements, (std::vector<int32_t>{28, 29}));
  EXPECT_EQ(profile.GetInt(TKZPropertyStore::KeyOf("NumPillageMatchesWon")), 10);
  EXPECT_EQ(profile.GetInt(TKZPropertyStore::KeyOf("NumExtendedPillageMatchesWon")), 10);
  input.winner = 1;  // another player's win
  EXPECT_TRUE(RecordMatchStatistics(profile, kPillageStatistics, input).achievements.empty());
}

}  // namespace matchscoretabletests
