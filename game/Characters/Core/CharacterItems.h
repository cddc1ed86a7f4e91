// The character's items: the entity container that holds what a character
// carries, with its five equip slots (0 shield, 1 weapon, 2 armour, 3
// helmet, 4 carried object). Every equipment change refreshes the owner's
// life and defences. The items sit above the characters, so their state
// word, type and weapon kind are asked through the carried-item operations
// the item family installs (game/Entity/WornItems.h); their classes are
// tested by class id.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "kz/Entity/KZEntityContainer.h"
#include "kz/Entity/KZEntityList.h"

class TCharacterE;

// Item classes the items component tells apart.
constexpr uint32_t kItemEntityClassId = 0x462000;    // TItemE
constexpr uint32_t kWeaponItemClassId = 0x462026;    // TWeaponIE and derived
constexpr uint32_t kShieldItemClassId = 0x46200c;    // TShieldIE
constexpr uint32_t kArmourItemClassId = 0x46200e;    // TArmorIE
constexpr uint32_t kHelmetItemClassId = 0x46200a;    // THelmetIE
constexpr uint32_t kFlagItemClassId = 0x462047;      // TFlagIE
constexpr uint32_t kLifeForceItemClassId = 0x462036;  // TLifeForceIE
constexpr uint32_t kTreasureItemClassId = 0x462038;  // TTreasureIE
constexpr uint32_t kPotionItemClassId = 0x462126;    // TPotionIE

// Item state words as the items component sets them.
constexpr int32_t kCarriedItemEquipped = 0;
constexpr int32_t kCarriedItemLyingReady = 1;
constexpr int32_t kCarriedItemCarried = 2;
constexpr int32_t kCarriedItemDropped = 3;

// The equipped item per slot (counted).
class TCItemSlots : public TKZEntityList {
  TE_CLASS_INFO(TCItemSlots, TKZEntityList, 0x464007)

 public:
  static constexpr int32_t kSlotCount = 5;
  TCItemSlots() { SetCount(kSlotCount); }
};

class TCItems : public TKZEntityContainer {
  TE_CLASS_INFO(TCItems, TKZEntityContainer, 0x464006)

 public:
  static constexpr int32_t kSlotShield = 0;
  static constexpr int32_t kSlotWeapon = 1;
  static constexpr int32_t kSlotArmour = 2;
  static constexpr int32_t kSlotHelmet = 3;
  static constexpr int32_t kSlotCarried = 4;
  // Weapon kinds held in both hands: 2, 4, 5, 6, 8 and 11.
  static constexpr uint32_t kTwoHandedMask = 0x974;

  TCItems() = default;
  ~TCItems() override;

  // The old entity at the index leaves every slot and loses its carrier;
  // then the container's store; the new entity's carrier is the owner.
  void SetEntityAt(int32_t index, TKZEntity* entity) override;
  // Refreshes the owner unless a refresh runs.
  virtual void OnItemsChanged();

  // Appends the item and marks it carried (2) unless it is already; the
  // container's index.
  int32_t AddItem(TKZEntity* item);
  // The item is marked dropped (3) whether listed or not; a listed one
  // leaves the list (and its slot): 0, else -1. The carried object's
  // removal shows a put-away weapon again.
  int32_t RemoveItem(TKZEntity* item);
  // Weapons to slot 1, shields 0, armour 2, helmets 3; any other item and
  // an index outside the list: -1.
  int32_t EquipItem(int32_t index);
  // -1 for an index outside the list; 0 otherwise, also when the slot
  // refuses the item. Asking for slot 0 over a two-handed weapon empties the
  // weapon slot; a two-handed weapon in slot 1 empties the shield slot.
  int32_t EquipItemInSlot(int32_t index, int32_t slot);
  // A negative index empties the slot. Unforced, the item's type must equal
  // the slot (-1 otherwise, nothing changed).
  int32_t SetEquipSlot(int32_t slot, int32_t index, bool force);
  // Empties the list and every slot.
  void ClearAll();

  TKZEntity* GetEquipped(int32_t slot) const;
  // The listed item whose entity id is the key; null when none.
  TKZEntity* FindItemById(int32_t key) const;
  int32_t IndexOfItem(const TKZEntity* item) const;

  TCItemSlots equipSlots;
  TCharacterE* owner = nullptr;  // not counted
  int32_t refreshDepth = 0;      // non-zero while the owner is refreshed

 private:
  void RefreshOwner();
  bool WeaponIsTwoHanded() const;
};

// Installs the items component's answer to the equipped-item question
// (GetWornItem); the character classes' registration calls it.
void InstallCharacterItemLookup();
