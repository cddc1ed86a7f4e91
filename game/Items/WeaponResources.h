// Item resources as far as the character actions read them so far: the
// weapon kind a weapon's resource answers (0 none or another kind, 1 sword,
// 2 double sword, 3 axe, 4 double axe, 5 spear, 6 bow, 7 bludgeon, 8 double
// bludgeon, 9 dagger). Their settings come with the items.
#pragma once
#include <cstdint>

#include "game/Entity/LocalEntity.h"

class TItemR : public TLocalEntityResource {
  TE_CLASS_INFO(TItemR, TLocalEntityResource, 0x462003)

 public:
  // The weapon kind of the resource; 0 for every item that is not one of
  // the nine weapons.
  virtual int32_t GetWeaponKind() const { return 0; }
};

class TWeaponIR : public TItemR {
  TE_CLASS_INFO(TWeaponIR, TItemR, 0x462027)
};
class TStrikeIR : public TWeaponIR {
  TE_CLASS_INFO(TStrikeIR, TWeaponIR, 0x462029)
};
class TRangedIR : public TWeaponIR {
  TE_CLASS_INFO(TRangedIR, TWeaponIR, 0x462007)
};

#define VT_WEAPON_RESOURCE(Class, Base, id, kind)                  \
  class Class : public Base {                                      \
    TE_CLASS_INFO(Class, Base, id)                                 \
                                                                   \
   public:                                                         \
    int32_t GetWeaponKind() const override { return kind; }        \
  };
VT_WEAPON_RESOURCE(TSwordIR, TStrikeIR, 0x462011, 1)
VT_WEAPON_RESOURCE(TSwordDoubleIR, TStrikeIR, 0x462013, 2)
VT_WEAPON_RESOURCE(TAxeIR, TStrikeIR, 0x462017, 3)
VT_WEAPON_RESOURCE(TAxeDoubleIR, TStrikeIR, 0x462019, 4)
VT_WEAPON_RESOURCE(TSpearIR, TStrikeIR, 0x462021, 5)
VT_WEAPON_RESOURCE(TBowIR, TRangedIR, 0x46201f, 6)
VT_WEAPON_RESOURCE(TBludgeonIR, TStrikeIR, 0x46201b, 7)
VT_WEAPON_RESOURCE(TBludgeonDoubleIR, TStrikeIR, 0x46201d, 8)
VT_WEAPON_RESOURCE(TDaggerIR, TStrikeIR, 0x462015, 9)
#undef VT_WEAPON_RESOURCE

// The weapon kind of the item resource in a weapon slot; 0 for none.
int32_t WeaponKindOf(const TEObject* itemResource);
