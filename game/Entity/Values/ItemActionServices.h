// What the item actions (pickup, give, equip, drink and eat) ask of the
// items they handle. The items sit above the actions, so the item family
// installs these operations with its classes; without them no item has a
// power level, none is busy and nothing is consumed.
//
// Simulation thread only.
#pragma once
#include <cstdint>

class TEResource;
class TKZEntity;
class TKZEntityResource;

struct TItemActionOperations {
  // The slot the item is equipped in: 0 shield, 1 weapon, 2 armour, 3
  // helmet, 4 the carried object (every other item); 5 and above are not
  // kept among a character's items.
  int32_t (*equipSlot)(TKZEntity* item) = nullptr;
  // Busy: used up or about to leave the world; no pickup takes it.
  bool (*isBusy)(TKZEntity* item) = nullptr;
  // The resource's "Power Level (1-10 or 0)" (0 without an item resource).
  int32_t (*powerLevel)(TKZEntity* item) = nullptr;
  // Only helmets can be champion items.
  bool (*isChampion)(TKZEntity* item) = nullptr;
  // The resource a fresh item is made from: the one the item resource's
  // "Minion Pickup Variant" names when set, else the resource itself; null
  // for anything but an item resource.
  TKZEntityResource* (*spawnResourceOf)(TEResource* itemResource) = nullptr;
  // The item's tint to colour (1, 1, 1) with the alpha and its fade rate,
  // posted to its image.
  void (*setTint)(TKZEntity* item, float alpha, float rate) = nullptr;
  // The beer (food) in the character's hand, when not consumed yet, gives
  // its effects and is consumed: whether it was.
  bool (*drinkHeld)(TKZEntity* character) = nullptr;
  bool (*eatHeld)(TKZEntity* character) = nullptr;
  // A given item the receiver's player takes itself (treasure, and for an
  // avatar its life force, equipment pick-ups and potions): true when the
  // player's handling took it; false leaves it to the receiver's items.
  bool (*giveToPlayer)(TKZEntity* item, TKZEntity* receiver) = nullptr;
};
void SetItemActionOperations(const TItemActionOperations& operations);
const TItemActionOperations& GetItemActionOperations();
