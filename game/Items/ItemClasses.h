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

#include "game/Items/Armour.h"
#include "game/Items/ForgeItems.h"
#include "game/Items/Item.h"
#include "game/Items/ItemView.h"
#include "game/Items/WeaponKinds.h"
#include "game/Items/Weapons.h"
#include "render/Resources/REResourceLink.h"

// --- Images ----------------------------------------------------------------------
#define VT_ITEM_IMAGE(Class, Base, id) \
  class Class : public Base {          \
    TE_CLASS_INFO(Class, Base, id)     \
  };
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

// --- Other classes of the family ---------------------------------------------------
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
// Registers the rows in order, then installs the weapons' and the carried
// items' answers to the characters.
void RegisterItemClassTable();
void RegisterCarriedItemServices();
