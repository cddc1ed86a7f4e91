/*
 * Applies the campaign's limits to a player tower's gold and maximum minions, each under the
 * tower's write section. The two switches are read at the moment of a change, so flipping one does
 * not touch values already stored.
 */
#include "game/Settings/Campaign/CampaignCaps.h"

#include <algorithm>
#include <atomic>

#include "game/Settings/Campaign/PlayerTower.h"

namespace {
// Relaxed access suffices because no other data is published through these flags.
std::atomic<bool> g_goldCapLifted{true};
std::atomic<bool> g_minionCapLifted{true};
}  // namespace

bool IsGoldCapLifted() { return g_goldCapLifted.load(std::memory_order_relaxed); }
void SetGoldCapLifted(bool lifted) { g_goldCapLifted.store(lifted, std::memory_order_relaxed); }
bool IsMinionCapLifted() { return g_minionCapLifted.load(std::memory_order_relaxed); }
void SetMinionCapLifted(bool lifted) { g_minionCapLifted.store(lifted, std::memory_order_relaxed); }

void AddCappedGold(TPlayerTower& tower, int32_t amount) {
  // A tower without a world skips the timer test; a timer of exactly -1 still lets the gold
  // through.
  if (tower.world && tower.world->GetSessionTimer() < -1.0f) return;
  TPlayerTower::WriteSection section(tower);
  // With the cap on, 950 plus 100 ends at 1000, and 50 minus 80 ends at 0.
  int32_t gold = std::max(0, SaturatedAdd(tower.tower.gold, amount));
  if (!IsGoldCapLifted()) gold = std::min(gold, kCappedGold);
  tower.tower.SetGold(gold);
  // Runs after SetGold and inside the same section, so it sees the new gold.
  tower.CheckMatchEnd();
}

void SetCappedMaxMinions(TPlayerTower& tower, int32_t value) {
  TPlayerTower::WriteSection section(tower);
  int32_t stored = std::max(0, value);
  if (!IsMinionCapLifted()) stored = std::min(stored, kCappedMaxMinions);
  tower.tower.maxMinions = stored;
}
