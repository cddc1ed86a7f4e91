// A sacrificial altar as the sacrifice task uses it: whether one more
// minion of a kind would still give its player's avatar anything, and the
// queue of sacrifices it has received. Its bonuses take effect later, by
// the altar's own update.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Objects/Objects.h"

class TSacrificialAltarOE : public TCustomOE {
  TE_CLASS_INFO(TSacrificialAltarOE, TCustomOE, 0x464680)

 public:
  struct Sacrifice {
    int32_t kind = 0;  // the minion's type bit
    TERef avatar;      // its player's avatar
    int64_t time = 0;  // world time received
  };
  // What the avatar stands at: its health and mana and their maximums.
  struct Avatar {
    float health = 0.0f;
    float maximumHealth = 0.0f;
    float mana = 0.0f;
    float maximumMana = 0.0f;
  };

  // With n = count plus the sacrifices queued: accepted when the kind's
  // health bonus is not 0 and the maximum health exceeds the health plus
  // the bonus times n, or the same for mana. Kinds other than 1, 2, 4, 8
  // give nothing.
  bool AcceptsSacrifice(int32_t kind, int32_t count, const Avatar& avatar) const;
  // A record queued; the first of an empty queue starts "Sacrificing
  // Multimedia".
  void ReceiveSacrifice(int32_t kind, TKZEntity* avatar, int64_t time);

  float healthBonus[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // "Health Bonus Brown (>=0)" .. Blue
  float manaBonus[4] = {0.0f, 0.0f, 0.0f, 0.0f};    // "Mana Bonus Brown (>=0)" .. Blue
  float jumpInHeightMin = 0.0f;                      // "Jump In Height Min"
  float jumpInHeightMax = 0.0f;                      // "Jump In Height Max"
  float landHeight = 0.0f;                           // "Land Height"
  std::vector<Sacrifice> queue;
  int32_t sacrificingPlays = 0;
};

// The bonus slot of a minion type bit (1, 2, 4, 8 give 0-3), else -1.
int32_t MinionKindSlot(int32_t kind);
