// The item family's classes: every item kind as a resource (IR), an entity
// (IE), a view (IV) and an image (II), each with its class id, base, type
// tag, the class each factory makes and the numbers other subsystems read
// (item type, weapon kind, forge kind, default significance). What the
// kinds store and do beyond the common item comes with their own files;
// here they are the identities and factories. Also the small classes of the
// family: the strike settings of forge weapons, the three absorbing effects
// and the custom-object link.
#pragma once
#include <cstdint>

#include "game/Items/Item.h"
#include "game/Items/ItemView.h"
#include "game/Entity/ItemValues.h"
#include "render/Resources/REResourceLink.h"

// --- Images ----------------------------------------------------------------------
#define VT_ITEM_IMAGE(Class, Base, id) \
  class Class : public Base {          \
    TE_CLASS_INFO(Class, Base, id)     \
  };
VT_ITEM_IMAGE(TWeaponII, TItemI, 0x462040)
VT_ITEM_IMAGE(TStrikeII, TWeaponII, 0x462031)
VT_ITEM_IMAGE(TArmorII, TItemI, 0x462046)
VT_ITEM_IMAGE(TLifeForceII, TItemI, 0x46203a)
VT_ITEM_IMAGE(TExplosiveII, TItemI, 0x46203c)
VT_ITEM_IMAGE(TEquipmentPickupII, TItemI, 0x462121)
VT_ITEM_IMAGE(TPotionII, TItemI, 0x462128)
VT_ITEM_IMAGE(TFlagII, TItemI, 0x462049)
#undef VT_ITEM_IMAGE

// --- Views -----------------------------------------------------------------------
#define VT_ITEM_VIEW(Class, Base, id, Image)                                \
  class Class : public Base {                                               \
    TE_CLASS_INFO(Class, Base, id)                                          \
                                                                            \
   public:                                                                  \
    void CreateImage(TERef& out) override { CreateItemObject<Image>(out); } \
  };
VT_ITEM_VIEW(TWeaponIV, TItemV, 0x462041, TItemI)
VT_ITEM_VIEW(TStrikeIV, TWeaponIV, 0x462030, TStrikeII)
VT_ITEM_VIEW(TArmorIV, TItemV, 0x462045, TArmorII)
VT_ITEM_VIEW(TLifeForceIV, TItemV, 0x46203b, TLifeForceII)
VT_ITEM_VIEW(TExplosiveIV, TItemV, 0x46203d, TExplosiveII)
VT_ITEM_VIEW(TEquipmentPickupIV, TItemV, 0x462122, TEquipmentPickupII)
VT_ITEM_VIEW(TPotionIV, TItemV, 0x462129, TPotionII)
VT_ITEM_VIEW(TFlagIV, TItemV, 0x46204a, TFlagII)
#undef VT_ITEM_VIEW

// --- Entities --------------------------------------------------------------------
#define VT_ITEM_ENTITY(Class, Base, id, View, itemType)                    \
  class Class : public Base {                                              \
    TE_CLASS_INFO(Class, Base, id)                                         \
                                                                           \
   public:                                                                 \
    void CreateView(TERef& out) override { CreateItemObject<View>(out); } \
    int32_t GetItemType() override { return itemType; }                    \
  };
VT_ITEM_ENTITY(TWeaponIE, TItemE, 0x462026, TWeaponIV, 1)
VT_ITEM_ENTITY(TStrikeIE, TWeaponIE, 0x462028, TStrikeIV, 1)
VT_ITEM_ENTITY(TSwordIE, TStrikeIE, 0x462010, TStrikeIV, 1)
VT_ITEM_ENTITY(TSwordDoubleIE, TStrikeIE, 0x462012, TStrikeIV, 1)
VT_ITEM_ENTITY(TForgeSwordDoubleIE, TSwordDoubleIE, 0x46210c, TStrikeIV, 1)
VT_ITEM_ENTITY(TAxeIE, TStrikeIE, 0x462016, TStrikeIV, 1)
VT_ITEM_ENTITY(TAxeDoubleIE, TStrikeIE, 0x462018, TStrikeIV, 1)
VT_ITEM_ENTITY(TForgeAxeDoubleIE, TAxeDoubleIE, 0x46210e, TStrikeIV, 1)
VT_ITEM_ENTITY(TSpearIE, TStrikeIE, 0x462020, TStrikeIV, 1)
VT_ITEM_ENTITY(TBludgeonIE, TStrikeIE, 0x46201a, TStrikeIV, 1)
VT_ITEM_ENTITY(TBludgeonDoubleIE, TStrikeIE, 0x46201c, TStrikeIV, 1)
VT_ITEM_ENTITY(TForgeBludgeonDoubleIE, TBludgeonDoubleIE, 0x462110, TStrikeIV, 1)
VT_ITEM_ENTITY(TDaggerIE, TStrikeIE, 0x462014, TStrikeIV, 1)
VT_ITEM_ENTITY(TRangedIE, TWeaponIE, 0x462006, TWeaponIV, 1)
VT_ITEM_ENTITY(TBowIE, TRangedIE, 0x46201e, TWeaponIV, 1)
VT_ITEM_ENTITY(TArmorIE, TItemE, 0x46200e, TArmorIV, 2)
VT_ITEM_ENTITY(TForgeArmorIE, TArmorIE, 0x462114, TArmorIV, 2)
VT_ITEM_ENTITY(THelmetIE, TItemE, 0x46200a, TItemV, 3)
VT_ITEM_ENTITY(TForgeHelmetIE, THelmetIE, 0x462112, TItemV, 3)
VT_ITEM_ENTITY(TForgeLegendaryHelmetIE, TForgeHelmetIE, 0x462124, TItemV, 3)
VT_ITEM_ENTITY(TShieldIE, TItemE, 0x46200c, TItemV, 4)
VT_ITEM_ENTITY(TUseIE, TItemE, 0x462032, TItemV, 4)
VT_ITEM_ENTITY(TBeerIE, TUseIE, 0x462042, TItemV, 4)
VT_ITEM_ENTITY(TFoodIE, TUseIE, 0x462116, TItemV, 4)
VT_ITEM_ENTITY(TLifeForceIE, TItemE, 0x462036, TLifeForceIV, 4)
VT_ITEM_ENTITY(TTreasureIE, TItemE, 0x462038, TItemV, 4)
VT_ITEM_ENTITY(TExplosiveIE, TItemE, 0x46203e, TExplosiveIV, 4)
VT_ITEM_ENTITY(TEquipmentPickupIE, TItemE, 0x46211f, TEquipmentPickupIV, 4)
VT_ITEM_ENTITY(TPotionIE, TItemE, 0x462126, TPotionIV, 4)
VT_ITEM_ENTITY(TFlagIE, TItemE, 0x462047, TFlagIV, 4)
#undef VT_ITEM_ENTITY

// --- Resources -------------------------------------------------------------------
// weapon < 0 keeps the base's weapon kind.
#define VT_ITEM_RESOURCE(Class, Base, id, tag, Entity, significance, forge, weapon)         \
  class Class : public Base {                                                               \
    TE_CLASS_INFO(Class, Base, id)                                                          \
                                                                                            \
   public:                                                                                  \
    HRESULT CreateEntity(TERef& out) override { return CreateItemObject<Entity>(out); }    \
    const char* GetTypeTag() override { return tag; }                                       \
    int32_t GetDefaultSignificance() const override { return significance; }                \
    int32_t GetForgeKind() const override { return forge; }                                 \
    int32_t GetWeaponKind() const override { return (weapon) >= 0 ? (weapon) : Base::GetWeaponKind(); } \
  };
// --- Worn-item values (least form) ---
// Shield, armour and helmet resources answer what their wearer's life and
// defences read ("Resist Mod", "MaxHitPoints (mod)", "RegenRate (mod)",
// "MaxMana (mod)", the kind value); their stored fields and editor
// properties come with the armour items.
#define VT_WORN_ITEM_RESOURCE(Class, Base, id, tag, Entity, significance, forge)               \
  class Class : public Base {                                                               \
    TE_CLASS_INFO(Class, Base, id)                                                          \
                                                                                            \
   public:                                                                                  \
    HRESULT CreateEntity(TERef& out) override { return CreateItemObject<Entity>(out); }    \
    const char* GetTypeTag() override { return tag; }                                       \
    int32_t GetDefaultSignificance() const override { return significance; }                \
    int32_t GetForgeKind() const override { return forge; }                                 \
    const TWornItemValues* GetWornItemValues() const override { return &worn; }             \
    TWornItemValues worn;                                                                   \
  };
// --- End of the worn-item values ---

VT_ITEM_RESOURCE(TWeaponIR, TItemR, 0x462027, "", TWeaponIE, 2, 0, 0)
VT_ITEM_RESOURCE(TStrikeIR, TWeaponIR, 0x462029, "", TStrikeIE, 2, 0, 0)
VT_ITEM_RESOURCE(TSwordIR, TStrikeIR, 0x462011, "Sword", TSwordIE, 2, 0, 1)
VT_ITEM_RESOURCE(TSwordDoubleIR, TStrikeIR, 0x462013, "Sword Double", TSwordDoubleIE, 2, 0, 2)
VT_ITEM_RESOURCE(TForgeSwordDoubleIR, TSwordDoubleIR, 0x46210d, "Sword (Forge)", TForgeSwordDoubleIE, 2, 1, 2)
VT_ITEM_RESOURCE(TAxeIR, TStrikeIR, 0x462017, "Axe", TAxeIE, 2, 0, 3)
VT_ITEM_RESOURCE(TAxeDoubleIR, TStrikeIR, 0x462019, "Axe Double", TAxeDoubleIE, 2, 0, 4)
VT_ITEM_RESOURCE(TForgeAxeDoubleIR, TAxeDoubleIR, 0x46210f, "Axe (Forge)", TForgeAxeDoubleIE, 2, 2, 4)
VT_ITEM_RESOURCE(TSpearIR, TStrikeIR, 0x462021, "Spear", TSpearIE, 2, 0, 5)
VT_ITEM_RESOURCE(TBludgeonIR, TStrikeIR, 0x46201b, "Bludgeon", TBludgeonIE, 2, 0, 7)
VT_ITEM_RESOURCE(TBludgeonDoubleIR, TStrikeIR, 0x46201d, "Bludgeon Double", TBludgeonDoubleIE, 2, 0, 8)
VT_ITEM_RESOURCE(TForgeBludgeonDoubleIR, TBludgeonDoubleIR, 0x462111, "Bludgeon (Forge)", TForgeBludgeonDoubleIE, 2,
                 3, 8)
VT_ITEM_RESOURCE(TDaggerIR, TStrikeIR, 0x462015, "Dagger", TDaggerIE, 2, 0, 9)
VT_ITEM_RESOURCE(TRangedIR, TWeaponIR, 0x462007, "", TRangedIE, 2, 0, 0)
VT_ITEM_RESOURCE(TBowIR, TRangedIR, 0x46201f, "Bow", TBowIE, 2, 0, 6)
VT_WORN_ITEM_RESOURCE(TArmorIR, TItemR, 0x46200f, "Armor", TArmorIE, 2, 0)
VT_ITEM_RESOURCE(TForgeArmorIR, TArmorIR, 0x462115, "Armor (Forge)", TForgeArmorIE, 2, 4, -1)
VT_WORN_ITEM_RESOURCE(THelmetIR, TItemR, 0x46200b, "Helmet", THelmetIE, 2, 0)
VT_ITEM_RESOURCE(TForgeHelmetIR, THelmetIR, 0x462113, "Helmet (Forge)", TForgeHelmetIE, 2, 5, -1)
VT_ITEM_RESOURCE(TForgeLegendaryHelmetIR, TForgeHelmetIR, 0x462125, "Legendary Helmet (Forge)",
                 TForgeLegendaryHelmetIE, 2, 5, -1)
VT_WORN_ITEM_RESOURCE(TShieldIR, TItemR, 0x46200d, "Shield", TShieldIE, 2, 0)
VT_ITEM_RESOURCE(TUseIR, TItemR, 0x462033, "", TUseIE, 2, 0, -1)
VT_ITEM_RESOURCE(TBeerIR, TUseIR, 0x462043, "Beer", TBeerIE, 2, 0, -1)
VT_ITEM_RESOURCE(TFoodIR, TUseIR, 0x462117, "Food", TFoodIE, 2, 0, -1)
VT_ITEM_RESOURCE(TLifeForceIR, TItemR, 0x462037, "Life Force", TLifeForceIE, 3, 0, -1)
VT_ITEM_RESOURCE(TTreasureIR, TItemR, 0x462039, "Treasure", TTreasureIE, 3, 0, -1)
VT_ITEM_RESOURCE(TExplosiveIR, TItemR, 0x46203f, "Explosive", TExplosiveIE, 3, 0, -1)
VT_ITEM_RESOURCE(TEquipmentPickupIR, TItemR, 0x462120, "Equipment Pickup", TEquipmentPickupIE, 2, 0, -1)
VT_ITEM_RESOURCE(TPotionIR, TItemR, 0x462127, "Potion", TPotionIE, 2, 0, -1)
VT_ITEM_RESOURCE(TFlagIR, TItemR, 0x462048, "Flag", TFlagIE, 0, 0, -1)
#undef VT_ITEM_RESOURCE
#undef VT_WORN_ITEM_RESOURCE

// --- Other classes of the family ---------------------------------------------------
// The strike settings of a group of attack types and of an area strike of
// a forge weapon (their values come with the forge items).
class TStrikeSettings : public TEObject {
  TE_CLASS_INFO(TStrikeSettings, TEObject, 0x46212e)
};
class TStrikeAreaSettings : public TEObject {
  TE_CLASS_INFO(TStrikeAreaSettings, TEObject, 0x46212f)
};

// The effects a character carries while it absorbs red, blue or green life
// force: identities on the character effect (0x46b000), which arrives with
// the skills and effects.
constexpr uint32_t kCharacterEffectClassId = 0x46b000;
class TCAbsorbingRedEffect : public TEObject {
  TE_CLASS_INFO_WITH_BASE_ID(TCAbsorbingRedEffect, TEObject, 0x46b04d, kCharacterEffectClassId)
};
class TCAbsorbingBlueEffect : public TEObject {
  TE_CLASS_INFO_WITH_BASE_ID(TCAbsorbingBlueEffect, TEObject, 0x46b04e, kCharacterEffectClassId)
};
class TCAbsorbingGreenEffect : public TEObject {
  TE_CLASS_INFO_WITH_BASE_ID(TCAbsorbingGreenEffect, TEObject, 0x46b04c, kCharacterEffectClassId)
};

// A resource link that accepts only custom object resources.
class TCustomeORLink : public TREResourceLink {
  TE_CLASS_INFO(TCustomeORLink, TREResourceLink, 0x46bc67)

 public:
  static constexpr uint32_t kCustomObjectResourceClassId = 0x46461d;  // TCustomOR
  bool AcceptsResource(TEResource* resource) override {
    return resource && resource->IsKindOf(kCustomObjectResourceClassId);
  }
};

// The registered classes of the family with their bases and creators, in
// registration order (each entity directly before its resource).
struct TItemClassRow {
  uint32_t classId;
  uint32_t baseClassId;
  TECreatorFn creator;
};
const TItemClassRow* GetItemClassRows(int32_t* count);
// Registers the rows in order.
void RegisterItemClassTable();
