// Usable items and equipment pick-ups. Beer and food are consumed once by a
// minion holding them in its hand: their effects go onto the minion. An
// equipment pick-up stands for another item, created and equipped on the
// character that receives the pick-up.
//
// Entities run on the simulation thread.
#pragma once
#include <cstdint>

#include "game/Entity/Values/EffectResources.h"
#include "game/Entity/Values/ItemLink.h"
#include "game/Items/Item.h"
#include "game/Items/ItemView.h"

class TUseIR : public TItemR {
  TE_CLASS_INFO(TUseIR, TItemR, 0x462033)

 public:
  // The item's fields, then 40 effects.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateEntity(TERef& out) override;
  int32_t GetDefaultSignificance() const override { return 2; }
  TCEffectRList* GetEffects() override { return &effects; }

  TCEffectRList effects;  // 40 "Effects"
};

class TBeerIR : public TUseIR {
  TE_CLASS_INFO(TBeerIR, TUseIR, 0x462043)

 public:
  // The usable item's fields, then 50 "Drunken Time" (3.0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Beer"; }

  float drunkenTime = 3.0f;
};

class TFoodIR : public TUseIR {
  TE_CLASS_INFO(TFoodIR, TUseIR, 0x462117)

 public:
  // The usable item's fields, then 50 "Fed Time" (3.0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Food"; }

  float fedTime = 3.0f;
};

class TUseIE : public TItemE {
  TE_CLASS_INFO(TUseIE, TItemE, 0x462032)

 public:
  uint32_t GetResourceClassId() override { return TUseIR::kClassId; }
  // The interaction a beer or food offers (20, 30); 0 for neither.
  virtual int32_t GetUseInteraction() const { return 0; }
  // Refused (-1) by the lock-out test, or when not visible, not Placed or
  // in use; else the use interaction in place of the pick-up's.
  int32_t ListInteractions(TEIntList* list) override;
  // Refused by the lock-out test; visible, Placed and not in use: the use
  // interaction with the task settings; otherwise the components'.
  int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) override;

  uint8_t inUse = 0;
};

class TBeerIE : public TUseIE {
  TE_CLASS_INFO(TBeerIE, TUseIE, 0x462042)

 public:
  static constexpr int32_t kInteractionDrink = 20;
  uint32_t GetResourceClassId() override { return TBeerIR::kClassId; }
  int32_t GetUseInteraction() const override { return kInteractionDrink; }
};

class TFoodIE : public TUseIE {
  TE_CLASS_INFO(TFoodIE, TUseIE, 0x462116)

 public:
  static constexpr int32_t kInteractionEat = 30;
  uint32_t GetResourceClassId() override { return TFoodIR::kClassId; }
  int32_t GetUseInteraction() const override { return kInteractionEat; }
};

// The drink and eat actions taking effect: the beer (food) in the minion's
// hand slot, when not in use, gives its effects to the minion (no source)
// and is in use from then on. Whether an item was used.
bool DrinkHeldBeer(TKZEntity* minion);
bool EatHeldFood(TKZEntity* minion);

class TEquipmentPickupIR : public TItemR {
  TE_CLASS_INFO(TEquipmentPickupIR, TItemR, 0x462120)

 public:
  TEquipmentPickupIR();
  // The item's fields, then 70 the linked item resource.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Equipment Pickup"; }
  int32_t GetDefaultSignificance() const override { return 2; }

  TItemLinkR equipment;  // 70 "Equipment"
};

class TEquipmentPickupII : public TItemI {
  TE_CLASS_INFO(TEquipmentPickupII, TItemI, 0x462121)
};

class TEquipmentPickupIV : public TItemV {
  TE_CLASS_INFO(TEquipmentPickupIV, TItemV, 0x462122)

 public:
  void CreateImage(TERef& out) override { CreateItemObject<TEquipmentPickupII>(out); }
};

class TEquipmentPickupIE : public TItemE {
  TE_CLASS_INFO(TEquipmentPickupIE, TItemE, 0x46211f)

 public:
  uint32_t GetResourceClassId() override { return TEquipmentPickupIR::kClassId; }
  void CreateView(TERef& out) override { CreateItemObject<TEquipmentPickupIV>(out); }
  // Scheduled at once on activation and each update; the view refreshed
  // each update.
  void Activate(TKZWorld* world) override;
  void Update(int64_t time, int64_t elapsed) override;

  uint8_t received = 0;
};

// 0, or -1: already received, no linked item resource, or no entity made.
// The new item joins the character's items and is equipped; an old weapon
// leaves them only when a new weapon was equipped.
int32_t ReceiveEquipment(TKZEntity* character, TItemE* pickup);
