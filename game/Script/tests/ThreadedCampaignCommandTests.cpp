// A tower window on the main thread reads the player's tower between
// BeginRead and EndRead while the simulation's scripts change it: every
// write is whole under the write section, so the reader sees the gold and
// its balance agree and the maximum within its cap.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "game/Script/tests/CampaignCommandFixture.h"

namespace threaded_campaign_command_tests {

class ThreadedCampaignCommands : public campaign_command_fixture::CampaignCommandTest {};

TEST_F(ThreadedCampaignCommands, AWindowReadsWhileScriptsWrite) {
  TERef buyable;
  buyable.Adopt(new TBuyableSettings);
  buyable.As<TBuyableSettings>()->name = "Statue";
  gameplay.buyables.AddItem(buyable.As<TBuyableSettings>());
  SetMinionCapLifted(false);
  State().maxMinions = 0;
  std::atomic<bool> done{false};
  std::atomic<int32_t> reads{0};
  std::thread window([&] {
    while (!done) {
      Tower().GetLock().BeginRead();
      const int32_t gold = State().gold;
      const int32_t balance = State().statistics.goldBalance;
      const int32_t maximum = State().maxMinions;
      const int32_t records = State().buyables.GetCount();
      Tower().EndRead();
      EXPECT_EQ(gold, balance);
      EXPECT_LE(maximum, 15);
      EXPECT_LE(records, 1);
      ++reads;
    }
  });
  for (int32_t i = 0; i < 200; ++i) {
    Run("IncreaseGold('PLAYER1', 3) IncreaseMaxMinions('PLAYER1', 1) SetDungeonLocked('PLAYER1', " +
        std::string(i % 2 ? "true" : "false") +
        ") SetBuyableUnlocked('Statue', true) AdjustTyranny('PLAYER1', 1)");
  }
  while (reads.load() == 0) std::this_thread::yield();
  done = true;
  window.join();
  EXPECT_EQ(600, State().gold);
  EXPECT_EQ(15, State().maxMinions);
  EXPECT_EQ(200, State().tyranny);
}

}  // namespace threaded_campaign_command_tests
