/*
 * Weighs whether another sacrifice would still fit under the avatar's maximums, and queues those
 * received.
 */
#include "game/Machines/SacrificialAltar.h"

int32_t MinionKindSlot(int32_t kind) {
  switch (kind) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
  }
}

bool TSacrificialAltarOE::AcceptsSacrifice(int32_t kind, int32_t count, const Avatar& avatar) const {
  const int32_t slot = MinionKindSlot(kind);
  if (slot < 0) return false;
  const float n = static_cast<float>(count) + static_cast<float>(queue.size());
  const float health = healthBonus[slot], mana = manaBonus[slot];
  // With health 60 of 100, a bonus of 10, count 1 and two queued, n is 3 and 90 is accepted; a
  // third queued gives exactly 100, which is refused.
  if (health != 0.0f && avatar.maximumHealth > avatar.health + health * n) return true;
  return mana != 0.0f && avatar.maximumMana > avatar.mana + mana * n;
}

void TSacrificialAltarOE::ReceiveSacrifice(int32_t kind, TKZEntity* avatar, int64_t time) {
  // Tested before push_back, which ends the empty state.
  if (queue.empty()) ++sacrificingPlays;
  Sacrifice record;
  record.kind = kind;
  record.avatar = avatar;
  record.time = time;
  queue.push_back(std::move(record));
}
