// Forge items: what the player's forge produces from minions of the four
// colours. The three double weapons carry per-attack strike settings, an
// imbued multimedia list and a forge multimedia object on their entity;
// helmets carry a bonus life-force chance and a minion-cap bonus
// (legendary helmets also per-colour bonus settings); armour an armour
// type. Each carries its recipe (seven forge values) and a description.
// FindForgeItem picks the item a recipe produces.
//
// Entities run on the simulation thread.
#pragma once
#include <cstdint>

#include "game/Items/Armour.h"
#include "game/Items/WeaponKinds.h"

class TEObjectList;

// The members the three forge weapons share after their strike base.
struct TForgeWeaponMembers {
  // Strike settings, by group of attack types.
  enum : int32_t { kPower, kSide, kFlip, kForward, kCircular, kFinal, kStrikeCount };
  // Area settings.
  enum : int32_t { kAreaPower, kAreaForward, kAreaCount };
  // Forge values, in the order of the forge interface.
  enum : int32_t { kBrowns, kReds, kGreens, kBlues, kGold, kValue2, kValue3, kValueCount };

  // 91-94 browns to blues, 95 description, 96 imbued multimedia, 100-102
  // gold and the two further values (default 0), 104-109 the six strike
  // settings, 110-111 the two area settings.
  void Serialize(TEStorageStream* stream, TEObject* owner);
  void AccessProperties(TEPropertyRequest* request, TEPropertyValue* value);
  // The settings for the attack type; `axe` adds the forward strike for
  // types 2 and 3.
  TStrikeSettings* StrikeSettingsFor(int32_t attackType, bool axe);
  TStrikeAreaSettings* AreaSettingsFor(int32_t attackType);
  // The description translated (the game's dictionary when it has none),
  // nothing else to resolve.
  void ResolveDescription();

  TStrikeSettings strikes[kStrikeCount];
  TStrikeAreaSettings areas[kAreaCount];
  int32_t values[kValueCount] = {};
  TELocalizedString description;
  TMultimediaR imbued;  // "Imbued Multimedia"
};

// The forge interface answered from the members.
#define VT_FORGE_VALUE_ANSWERS(members)                                                  \
  int32_t GetForgeBrowns() const override { return members.values[kForgeBrowns]; }      \
  int32_t GetForgeReds() const override { return members.values[kForgeReds]; }          \
  int32_t GetForgeGreens() const override { return members.values[kForgeGreens]; }      \
  int32_t GetForgeBlues() const override { return members.values[kForgeBlues]; }        \
  int32_t GetForgeGold() const override { return members.values[kForgeGold]; }          \
  int32_t GetForgeValue2() const override { return members.values[kForgeValue2]; }      \
  int32_t GetForgeValue3() const override { return members.values[kForgeValue3]; }      \
  TELocalizedString* GetDescription() override { return &members.description; }

constexpr int32_t kForgeBrowns = 0;
constexpr int32_t kForgeReds = 1;
constexpr int32_t kForgeGreens = 2;
constexpr int32_t kForgeBlues = 3;
constexpr int32_t kForgeGold = 4;
constexpr int32_t kForgeValue2 = 5;
constexpr int32_t kForgeValue3 = 6;

// The live multimedia object a forge weapon's entity embeds for its imbued
// multimedia; its item keys start above 0x20000000.
class TForgeItemMME : public TMultimediaE {
  TE_CLASS_INFO(TForgeItemMME, TMultimediaE, 0x46076d)

 public:
  static constexpr int32_t kFirstKey = 0x20000000;
  TForgeItemMME() { keyCounter = lastKey = kFirstKey; }

  // The type of the largest amount (A 1, B 8, C 2, D 4), the earlier on a
  // tie; 0 when none is above -1.
  int32_t DominantType() const;
  // Scaled effect items stay among the triggered records; other triggered
  // items are dropped.
  int32_t ClassifyTriggered(const TMultimediaLiveRecord& record) override;
  // The scaled effects play while their minion type's amount lies in their
  // range and is the largest (or, for all types, the amounts' sum).
  void AdvanceTriggered(const TMultimediaR* list, int64_t delta) override;
  // A, C, B, D: the amounts of types 1, 2, 8 and 4.
  bool GetForgeAmounts(float out[4]) const override {
    out[0] = amounts[0], out[1] = amounts[2], out[2] = amounts[1], out[3] = amounts[3];
    return true;
  }

  int64_t advanceTime = 0;
  float amounts[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // A, B, C, D; written by the forge item
};

// The three forge weapons: resource and entity.
#define VT_FORGE_WEAPON(Resource, ResourceBase, resourceId, Entity, EntityBase, entityId, tag, forgeKind, axe, \
                        answersMultimedia)                                                                   \
  class Entity : public EntityBase {                                                                          \
    TE_CLASS_INFO(Entity, EntityBase, entityId)                                                               \
                                                                                                              \
   public:                                                                                                    \
    void Activate(TKZWorld* world) override { ActivateForgeWeapon(this, &forgeMultimedia, world); }          \
    void Deactivate() override {                                                                              \
      EntityBase::Deactivate();                                                                               \
      forgeMultimedia.StopAll();                                                                                \
    }                                                                                                         \
    TMultimediaE* GetForgeMultimedia() override { return &forgeMultimedia; }                                  \
    TEObject* GetMultimedia() override { return (answersMultimedia) ? &forgeMultimedia : nullptr; }           \
    TForgeItemMME forgeMultimedia;                                                                            \
  };                                                                                                          \
  class Resource : public ResourceBase {                                                                      \
    TE_CLASS_INFO(Resource, ResourceBase, resourceId)                                                         \
                                                                                                              \
   public:                                                                                                    \
    void SerializeFields(TEStorageStream* stream) override {                                                  \
      ResourceBase::SerializeFields(stream);                                                                  \
      forge.Serialize(stream, this);                                                                          \
    }                                                                                                         \
    void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override {                        \
      ResourceBase::AccessProperty(request, value);                                                           \
      forge.AccessProperties(request, value);                                                                 \
    }                                                                                                         \
    HRESULT ResolveLinks() override {                                                                         \
      ResourceBase::ResolveLinks();                                                                           \
      forge.ResolveDescription();                                                                             \
      return 0;                                                                                               \
    }                                                                                                         \
    HRESULT CreateEntity(TERef& out) override { return CreateItemObject<Entity>(out); }                      \
    const char* GetTypeTag() override { return tag; }                                                         \
    int32_t GetForgeKind() const override { return forgeKind; }                                               \
    VT_FORGE_VALUE_ANSWERS(forge)                                                                             \
    TStrikeSettings* GetStrikeSettings(int32_t attackType) override {                                         \
      return forge.StrikeSettingsFor(attackType, axe);                                                        \
    }                                                                                                         \
    TStrikeAreaSettings* GetStrikeAreaSettings(int32_t attackType) override {                                 \
      return forge.AreaSettingsFor(attackType);                                                               \
    }                                                                                                         \
    TMultimediaR* GetImbuedMultimedia() override { return &forge.imbued; }                                    \
    TForgeWeaponMembers forge;                                                                                \
  };

// A forge weapon entity's activation: the item's, "MM Impact", the imbued
// multimedia into the forge multimedia object, then the impact overrides
// of the six strike settings and the impacts of the two area settings.
void ActivateForgeWeapon(TStrikeIE* entity, TMultimediaE* forgeMultimedia, TKZWorld* world);

VT_FORGE_WEAPON(TForgeSwordDoubleIR, TSwordDoubleIR, 0x46210d, TForgeSwordDoubleIE, TSwordDoubleIE, 0x46210c,
                "Sword (Forge)", 1, false, true)
VT_FORGE_WEAPON(TForgeAxeDoubleIR, TAxeDoubleIR, 0x46210f, TForgeAxeDoubleIE, TAxeDoubleIE, 0x46210e, "Axe (Forge)",
                2, true, false)
VT_FORGE_WEAPON(TForgeBludgeonDoubleIR, TBludgeonDoubleIR, 0x462111, TForgeBludgeonDoubleIE, TBludgeonDoubleIE,
                0x462110, "Bludgeon (Forge)", 3, false, false)
#undef VT_FORGE_WEAPON

// Forge helmets and armour keep four item-data values on their entity.
#define VT_FORGE_WORN_ENTITY(Entity, EntityBase, entityId)                              \
  class Entity : public EntityBase {                                                    \
    TE_CLASS_INFO(Entity, EntityBase, entityId)                                         \
                                                                                        \
   public:                                                                              \
    int32_t GetItemDataValue0() override { return itemData[0]; }                        \
    int32_t GetItemDataValue1() override { return itemData[1]; }                        \
    int32_t GetItemDataValue2() override { return itemData[2]; }                        \
    int32_t GetItemDataValue3() override { return itemData[3]; }                        \
    void SetItemData(const int32_t values[4]) override {                                \
      for (int32_t i = 0; i < 4; ++i) itemData[i] = values ? values[i] : 0;             \
    }                                                                                   \
    int32_t itemData[4] = {};                                                           \
  };
VT_FORGE_WORN_ENTITY(TForgeHelmetIE, THelmetIE, 0x462112)
VT_FORGE_WORN_ENTITY(TForgeLegendaryHelmetIE, TForgeHelmetIE, 0x462124)
VT_FORGE_WORN_ENTITY(TForgeArmorIE, TArmorIE, 0x462114)
#undef VT_FORGE_WORN_ENTITY

class TForgeHelmetIR : public THelmetIR {
  TE_CLASS_INFO(TForgeHelmetIR, THelmetIR, 0x462113)

 public:
  // The helmet's fields, then 91-94 browns to blues, 95 description, 96
  // bonus chance, 97-99 gold and the further values (default 0), 100 the
  // minion bonus (default 0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The item's links, then the description translated; 0.
  HRESULT ResolveLinks() override;
  HRESULT CreateEntity(TERef& out) override { return CreateItemObject<TForgeHelmetIE>(out); }
  const char* GetTypeTag() override { return "Helmet (Forge)"; }
  int32_t GetForgeKind() const override { return 5; }
  VT_FORGE_VALUE_ANSWERS((*this))
  float GetBonusLifeForceChance() const override { return bonusLifeForceChance; }
  int32_t GetMaxMinionsBonus() const override { return maxMinions; }
  // Clamped into 0.0 .. 1.0.
  void SetBonusLifeForceChance(float value);

  int32_t values[7] = {};
  TELocalizedString description;
  float bonusLifeForceChance = 0.0f;  // 96
  int32_t maxMinions = 0;             // 100

 protected:
  virtual void SerializeMaxMinions(TEStorageStream* stream);
};

class TForgeLegendaryHelmetIR : public TForgeHelmetIR {
  TE_CLASS_INFO(TForgeLegendaryHelmetIR, TForgeHelmetIR, 0x462125)

 public:
  static constexpr int32_t kNoBonus = 12;
  // The forge helmet's fields, then 100-103 the four bonus types (default
  // 12) and 104-107 their multipliers (default 1.0). Id 100 holds two
  // entries, the minion bonus and then the brown bonus type, read back in
  // that order; both are always written, since a reader facing one entry
  // cannot tell which of the two it is.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateEntity(TERef& out) override { return CreateItemObject<TForgeLegendaryHelmetIE>(out); }
  const char* GetTypeTag() override { return "Legendary Helmet (Forge)"; }

  int32_t bonusTypes[4] = {kNoBonus, kNoBonus, kNoBonus, kNoBonus};  // brown, red, green, blue
  float bonusMultipliers[4] = {1.0f, 1.0f, 1.0f, 1.0f};

 protected:
  void SerializeMaxMinions(TEStorageStream* stream) override;
};

class TForgeArmorIR : public TArmorIR {
  TE_CLASS_INFO(TForgeArmorIR, TArmorIR, 0x462115)

 public:
  // The armour's fields, then 91-94 browns to blues, 95 description, 98-100
  // gold and the further values (default 0), 101 type (default 1).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT CreateEntity(TERef& out) override { return CreateItemObject<TForgeArmorIE>(out); }
  const char* GetTypeTag() override { return "Armor (Forge)"; }
  int32_t GetForgeKind() const override { return 4; }
  VT_FORGE_VALUE_ANSWERS((*this))
  int32_t GetArmourType() const override { return armourType; }

  int32_t values[7] = {};
  TELocalizedString description;
  int32_t armourType = 1;  // 101 "Type"
};
#undef VT_FORGE_VALUE_ANSWERS

// The resource of the list a forging of the kind with the four minion
// counts produces: the first forgeable resource of the kind whose browns,
// reds, greens and blues equal them; else the last forgeable one of the kind
// whose four are all 0; else none.
TItemR* FindForgeItem(const TEObjectList* resources, int32_t forgeKind, int32_t browns, int32_t reds, int32_t greens,
                      int32_t blues);
