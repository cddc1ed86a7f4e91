// The concrete weapon kinds: eight strike kinds and the bow, each a strike
// or ranged weapon in every respect but its identity, type tag and weapon
// kind number (the forge variants of the double weapons are with the forge
// items). Also the rules character code reads the kind numbers by: the
// action "Weapons" masks and the weapons that exclude a shield.
#pragma once
#include <cstdint>

#include "game/Items/Weapons.h"

#define VT_WEAPON_KIND(Resource, ResourceBase, resourceId, Entity, EntityBase, entityId, tag, kind) \
  class Entity : public EntityBase {                                                            \
    TE_CLASS_INFO(Entity, EntityBase, entityId)                                                 \
  };                                                                                            \
  class Resource : public ResourceBase {                                                        \
    TE_CLASS_INFO(Resource, ResourceBase, resourceId)                                           \
                                                                                                \
   public:                                                                                      \
    HRESULT CreateEntity(TERef& out) override { return CreateItemObject<Entity>(out); }        \
    const char* GetTypeTag() override { return tag; }                                           \
    int32_t GetWeaponKind() const override { return kind; }                                     \
  };
VT_WEAPON_KIND(TSwordIR, TStrikeIR, 0x462011, TSwordIE, TStrikeIE, 0x462010, "Sword", 1)
VT_WEAPON_KIND(TSwordDoubleIR, TStrikeIR, 0x462013, TSwordDoubleIE, TStrikeIE, 0x462012, "Sword Double", 2)
VT_WEAPON_KIND(TAxeIR, TStrikeIR, 0x462017, TAxeIE, TStrikeIE, 0x462016, "Axe", 3)
VT_WEAPON_KIND(TAxeDoubleIR, TStrikeIR, 0x462019, TAxeDoubleIE, TStrikeIE, 0x462018, "Axe Double", 4)
VT_WEAPON_KIND(TSpearIR, TStrikeIR, 0x462021, TSpearIE, TStrikeIE, 0x462020, "Spear", 5)
VT_WEAPON_KIND(TBowIR, TRangedIR, 0x46201f, TBowIE, TRangedIE, 0x46201e, "Bow", 6)
VT_WEAPON_KIND(TBludgeonIR, TStrikeIR, 0x46201b, TBludgeonIE, TStrikeIE, 0x46201a, "Bludgeon", 7)
VT_WEAPON_KIND(TBludgeonDoubleIR, TStrikeIR, 0x46201d, TBludgeonDoubleIE, TStrikeIE, 0x46201c, "Bludgeon Double", 8)
VT_WEAPON_KIND(TDaggerIR, TStrikeIR, 0x462015, TDaggerIE, TStrikeIE, 0x462014, "Dagger", 9)
#undef VT_WEAPON_KIND

// Weapon kinds 2, 4, 5, 6 and 8 (and the unused 11) cannot share the
// character with an item in the shield slot.
constexpr uint32_t kShieldExcludingWeaponKinds = 0x974;
// Whether a weapon of the kind in the weapon slot excludes a shield.
inline bool WeaponKindExcludesShield(int32_t kind) {
  return kind >= 0 && kind < 32 && (kShieldExcludingWeaponKinds & (1u << kind)) != 0;
}
