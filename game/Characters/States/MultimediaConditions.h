// What a character answers to the state and value conditions of its
// multimedia's triggered items. Installed at start-up as the character
// multimedia's owner answers; simulation thread only.
#pragma once
#include <cstdint>

class TEObject;
class TKZEntity;

// What the value conditions ask of an avatar's owning player, which lives
// above this layer; the player fills them at start-up. Without them the
// conditions answer false.
struct TMultimediaPlayerCalls {
  // The charge state of the player's spell manager (0 idle, 1 tapped, 2
  // priming, the running spell's above), -1 when the manager is not bound.
  int32_t (*spellChargeState)(TEObject* player) = nullptr;
  // The minion type the player selected (1, 2, 4 or 8), 0xFFFF for none.
  int32_t (*selectedMinionType)(TEObject* player) = nullptr;
};
void SetMultimediaPlayerCalls(const TMultimediaPlayerCalls& calls);

// The state condition `id` of a character owner; false (no answer) for
// other owners. Ids without a test answer false.
bool CharacterStateCondition(TKZEntity* owner, int32_t id, bool* value);
// The value condition `id` against the item's condition value; false (no
// answer) for other owners and for ids outside the twelve.
bool CharacterValueCondition(TKZEntity* owner, int32_t id, float value, bool* result);
