// What a character answers to the state and value conditions of its
// multimedia's triggered items. Installed at start-up as the character
// multimedia's owner answers; simulation thread only.
#pragma once
#include <cstdint>

class TKZEntity;

// The state condition `id` of a character owner; false (no answer) for
// other owners. Ids without a test answer false.
bool CharacterStateCondition(TKZEntity* owner, int32_t id, bool* value);
// The value condition `id` against the item's condition value; false (no
// answer) for other owners and for the ids not answered yet.
bool CharacterValueCondition(TKZEntity* owner, int32_t id, float value, bool* result);
