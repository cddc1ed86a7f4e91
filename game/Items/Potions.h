// Potions: items that heal the collecting player's controlled character,
// restore its mana and give it effects, with amounts by the player's
// difficulty. A potion a player could not use now is refused by the
// collecting code and drawn half transparent on that player's screen.
//
// Entities run on the simulation thread; the image on the render side.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Entity/Values/EffectResources.h"
#include "game/Items/Item.h"
#include "game/Items/ItemView.h"

class TPotionIR : public TItemR {
  TE_CLASS_INFO(TPotionIR, TItemR, 0x462127)

 public:
  static constexpr float kMaxHeight = 10.0f;

  // The item's fields, then 70 height (0.5), 71 float animation (0), 72
  // mana, 73 health, 74 effects, 75 hard mana, 76 hard health (0.0 each).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Potion"; }
  int32_t GetDefaultSignificance() const override { return 2; }
  TCEffectRList* GetEffects() override { return &effects; }

  // Only the height is clamped (0 .. 10 m).
  void SetHeightAboveGround(float value);
  void SetHealthValue(float value) { healthValue = value; }
  void SetManaValue(float value) { manaValue = value; }
  void SetHealthValueHard(float value) { healthValueHard = value; }
  void SetManaValueHard(float value) { manaValueHard = value; }

  float heightAboveGround = 0.0f;  // 70 (read default 0.5)
  uint8_t floatAnimation = 0;      // 71
  float manaValue = 0.0f;          // 72
  float healthValue = 0.0f;        // 73
  TCEffectRList effects;           // 74 "Character Buffs/Effects"
  float manaValueHard = 0.0f;      // 75
  float healthValueHard = 0.0f;    // 76
};

class TPotionII : public TItemI {
  TE_CLASS_INFO(TPotionII, TItemI, 0x462128)

 public:
  // 0.5 when the local player cannot receive the potion, else the item's.
  float GetOpacity() override;

  uint8_t localPlayerCanReceive = 0;
};

class TPotionIV : public TItemV {
  TE_CLASS_INFO(TPotionIV, TItemV, 0x462129)

 public:
  void CreateImage(TERef& out) override { CreateItemObject<TPotionII>(out); }
  // While Placed the height rises by the resource's height (and, with the
  // float animation, by sin(t) x 0.05); the cannot-receive list is copied
  // whatever the state.
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  // The item's transfer; then, when the image is attached to its manager,
  // whether the local player is absent from the list.
  void ApplyToImage(int32_t update, TKZImage* image) override;

  std::vector<int32_t> cannotReceive;
};

class TPotionIE : public TItemE {
  TE_CLASS_INFO(TPotionIE, TItemE, 0x462126)

 public:
  uint32_t GetResourceClassId() override { return TPotionIR::kClassId; }
  void CreateView(TERef& out) override { CreateItemObject<TPotionIV>(out); }
  // The item's update, scheduled again at once; while Placed the list is
  // refilled with every player of the world whose avatar cannot receive it.
  void Update(int64_t time, int64_t elapsed) override;
  void Activate(TKZWorld* world) override;
  // The item's answer only for an asking player whose avatar can receive
  // the potion; else -1.
  int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) override;

  uint8_t received = 0;
  std::vector<int32_t> cannotReceive;  // player ids
};

// With difficulty 1 (hard) the hard values count. A potion with health is
// refused at full life, one with mana at full mana; one with neither is
// always accepted.
bool CanReceivePotion(TItemE* potion, TKZEntity* avatar);
// 0, or -1: no character or player, already received, or no controlled
// character (the potion stays received).
int32_t ReceivePotion(TItemE* potion, TKZEntity* character);
