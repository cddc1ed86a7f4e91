// Armour, helmets and shields: the items worn in the armour, helmet and
// shield slots, with the defensive modifiers their wearer folds into its
// resists, life, regeneration and mana, the armour's effects that strike
// back at attackers, and the helmet's champion mark and minion title. The
// armour entity keeps its own model (found through the resource's link
// when the resource has none cached), which its view and image draw.
//
// Entities run on the simulation thread.
#pragma once
#include <cstdint>

#include "base/Text/ELocalizedString.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Items/Item.h"
#include "game/Items/ItemView.h"

struct TWornItemModifiers;

class TArmorIR : public TItemR {
  TE_CLASS_INFO(TArmorIR, TItemR, 0x46200f)

 public:
  // The item's fields, then 81 effects, 82 resist mod, 83 max hit points,
  // 84 regeneration, 85 max mana (floats default 0.0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Armor"; }
  int32_t GetDefaultSignificance() const override { return 2; }
  TCEffectRList* GetEffects() override { return &effects; }
  // 0 here; the forge armour answers its "Type".
  virtual int32_t GetArmourType() const { return 0; }

  TCEffectRList effects;        // 81 "Effects"
  TDamageResists resistMod;     // 82 "Resist Mod"
  float maxHitPointsMod = 0.0f; // 83 "MaxHitPoints (mod)"
  float regenRateMod = 0.0f;    // 84 "RegenRate (mod)"
  float maxManaMod = 0.0f;      // 85 "MaxMana (mod)"
};

class THelmetIR : public TItemR {
  TE_CLASS_INFO(THelmetIR, TItemR, 0x46200b)

 public:
  // The item's fields, then 81 effects, 84 resist mod, 85 minion title, 86
  // champion byte, 87 max hit points (default 0.0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Helmet"; }
  int32_t GetDefaultSignificance() const override { return 2; }
  TCEffectRList* GetEffects() override { return &effects; }
  bool IsChampionItem() const override { return championItem != 0; }
  // On raises the power level to 10 when it was below; off leaves it.
  void SetChampionItem(int32_t value);
  // 0.0 and 0 here; the forge helmets answer their own values.
  virtual float GetBonusLifeForceChance() const { return 0.0f; }
  virtual int32_t GetMaxMinionsBonus() const { return 0; }

  TCEffectRList effects;        // 81 "Effects"
  TDamageResists resistMod;     // 84 "Resist Mod"
  TELocalizedString minionTitle;  // 85 "Minion Title"
  uint8_t championItem = 0;     // 86 "Champion Item"
  float maxHitPointsMod = 0.0f; // 87 "MaxHitPoints (mod)"
};

class TShieldIR : public TItemR {
  TE_CLASS_INFO(TShieldIR, TItemR, 0x46200d)

 public:
  // The item's fields, then 81 resist mod.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Shield"; }
  int32_t GetDefaultSignificance() const override { return 2; }

  TDamageResists resistMod;     // 81 "Resist Mod"
};

class TArmorII : public TItemI {
  TE_CLASS_INFO(TArmorII, TItemI, 0x462046)

 public:
  // The item image's frame; a model other than last frame's recomputes the
  // bounding sphere.
  void UpdateFrame(const TKZImageFrameRecord& frame) override;
  TREModelResource* GetArmourModel() const { return model; }

  TREModelResource* model = nullptr;          // not counted
  TREModelResource* previousModel = nullptr;  // not counted
};

class TArmorIV : public TItemV {
  TE_CLASS_INFO(TArmorIV, TItemV, 0x462045)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TREModelResource* model = nullptr;  // not counted
};

class TArmorIE : public TItemE {
  TE_CLASS_INFO(TArmorIE, TItemE, 0x46200e)

 public:
  uint32_t GetResourceClassId() override { return TArmorIR::kClassId; }
  void CreateView(TERef& out) override;
  int32_t GetItemType() override { return kItemTypeArmour; }
  bool RequiresNoModel() override { return true; }
  // The item's binding, then the model: the resource's cached one, else the
  // target of its "Model" link (looked up by reference while the link has
  // no target yet); -1 without a model.
  HRESULT BindResource(TKZEntityResource* newResource) override;
  // The item's deactivation with the model cleared.
  void Deactivate() override;
  TREModelResource* GetModel() override { return armourModel; }

  TREModelResource* armourModel = nullptr;  // not counted
};

class THelmetIE : public TItemE {
  TE_CLASS_INFO(THelmetIE, TItemE, 0x46200a)

 public:
  uint32_t GetResourceClassId() override { return THelmetIR::kClassId; }
  int32_t GetItemType() override { return kItemTypeHelmet; }
};

class TShieldIE : public TItemE {
  TE_CLASS_INFO(TShieldIE, TItemE, 0x46200c)

 public:
  uint32_t GetResourceClassId() override { return TShieldIR::kClassId; }
};

// The worn-item answers of an equipped shield, armour or helmet entity;
// false for other entities.
bool ArmourModifiersOf(TKZEntity* item, TWornItemModifiers* out);
// The armour entity's "Effects" onto the attacker (a character), the
// wearer as source; the count added.
int32_t GiveArmourEffects(TKZEntity* armour, TKZEntity* wearer, TKZEntity* attacker);
