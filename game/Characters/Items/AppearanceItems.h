// The default items an appearance gives the character that wears it.
#pragma once
#include <cstdint>

class TCAppearance;
class TCharacterE;

// Gives the character the appearance's default weapon, shield, helmet and
// armour, in that order, each spawned from the appearance's resolved item
// link into an empty equip slot and equipped with force. The character's
// items go first, except for a minion or the avatar while the world is not
// passive: those keep what they carry. A carried object (slot 4) is put
// back and the weapon shown again. The owner is refreshed once, at the end.
// Answers 0.
int32_t EquipAppearanceItems(TCAppearance* appearance, TCharacterE* character);
