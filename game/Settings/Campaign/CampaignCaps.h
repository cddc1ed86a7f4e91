// The game-wide switches that lift the caps of the scripts' campaign adds:
// while a cap holds, the gold that AddCappedGold leaves stays at most 1000
// and the maximum minions that SetCappedMaxMinions stores at most 15. The
// full campaign plays with both caps lifted (its default gold and minion cap
// lie above them); a build or a test that wants them clears the switches.
// Process-wide and set before play starts, so every station of a match holds
// the same values.
#pragma once
#include <cstdint>

class TPlayerTower;

constexpr int32_t kCappedGold = 1000;
constexpr int32_t kCappedMaxMinions = 15;

bool IsGoldCapLifted();
void SetGoldCapLifted(bool lifted);
bool IsMinionCapLifted();
void SetMinionCapLifted(bool lifted);

// Under the tower's write section: gold plus the amount (saturated), not
// below 0 and, while the gold cap holds, not above 1000, the gold balance
// following the change; then the multiplayer goal check. Nothing while the
// match timer is below -1.
void AddCappedGold(TPlayerTower& tower, int32_t amount);
// Under the write section: the value, not below 0 and, while the minion cap
// holds, not above 15.
void SetCappedMaxMinions(TPlayerTower& tower, int32_t value);
