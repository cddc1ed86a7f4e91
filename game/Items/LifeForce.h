// Life force and treasure: the orb of one minion colour that creatures
// leave behind and that becomes a minion in the collecting player's tower,
// and the treasure that carries gold, fairy gems and dark crystals. Each is
// received at most once; on 0 the collecting code takes it out of the world.
//
// Entities run on the simulation thread.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Items/Item.h"
#include "game/Items/ItemView.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/World/KZResourceScript.h"

class TLifeForceIR : public TItemR {
  TE_CLASS_INFO(TLifeForceIR, TItemR, 0x462037)

 public:
  static constexpr float kMaxHeight = 10.0f;

  // The item's fields, then 37 minion type (enumeration, no default), 38
  // height (default 0.5), 39 receive script.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Life Force"; }
  int32_t GetDefaultSignificance() const override { return 3; }
  // Clamped into 0 .. 10 m.
  void SetHeightAboveGround(float value);

  int32_t minionType = 1;          // 37 "Minion Type"
  float heightAboveGround = 0.0f;  // 38 (read default 0.5)
  TKZScriptData onReceive;         // 39 "Global Script OnReceive"
};

class TTreasureIR : public TItemR {
  TE_CLASS_INFO(TTreasureIR, TItemR, 0x462039)

 public:
  static constexpr uint32_t kEffectResourceClassId = 0x730034;

  // The item's fields, then 40 effect, 41 three gold minima ("iii"), 42
  // large gold maximum, 43 receive script.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The item's; then the effect link is cleared when its target is not an
  // effect resource.
  HRESULT ResolveLinks() override;
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Treasure"; }
  int32_t GetDefaultSignificance() const override { return 3; }

  TKZFXLink treasureEffect;     // 40 "Treasure FX"
  int32_t goldMin[3] = {};      // 41 small, medium, large minimum (>= 0)
  int32_t largeGoldMax = 0;     // 42 (>= 0)
  TKZScriptData onReceive;      // 43 "Global Script OnReceive"
};

class TLifeForceII : public TItemI {
  TE_CLASS_INFO(TLifeForceII, TItemI, 0x46203a)
};

class TLifeForceIV : public TItemV {
  TE_CLASS_INFO(TLifeForceIV, TItemV, 0x46203b)

 public:
  void CreateImage(TERef& out) override { CreateItemObject<TLifeForceII>(out); }
  // While Placed the height gains sin(t) x 0.05 + the resource's height (t
  // the world's time in seconds, taken from its microseconds modulo 2^32).
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
};

// Shared by life force and equipment pick-ups: scheduled at once on
// activation and on every update, the view refreshed each update.
class TLifeForceIE : public TItemE {
  TE_CLASS_INFO(TLifeForceIE, TItemE, 0x462036)

 public:
  uint32_t GetResourceClassId() override { return TLifeForceIR::kClassId; }
  void CreateView(TERef& out) override { CreateItemObject<TLifeForceIV>(out); }
  void Activate(TKZWorld* world) override;
  void Update(int64_t time, int64_t elapsed) override;

  uint8_t received = 0;
};

class TTreasureIE : public TItemE {
  TE_CLASS_INFO(TTreasureIE, TItemE, 0x462038)

 public:
  uint32_t GetResourceClassId() override { return TTreasureIR::kClassId; }

  int32_t gold = 0;
  int32_t fairyGems = 0;
  int32_t darkCrystals = 0;
  uint8_t received = 0;
};

// The effects a character carries while it absorbs life force of a colour:
// plain timed effects; a fresh one ticks twice, first after 1 s, then every
// second.
#define VT_ABSORBING_EFFECT(Class, id)   \
  class Class : public TCEffect {        \
    TE_CLASS_INFO(Class, TCEffect, id)   \
  };
VT_ABSORBING_EFFECT(TCAbsorbingBrownEffect, 0x46b00c)
VT_ABSORBING_EFFECT(TCAbsorbingRedEffect, 0x46b04d)
VT_ABSORBING_EFFECT(TCAbsorbingBlueEffect, 0x46b04e)
VT_ABSORBING_EFFECT(TCAbsorbingGreenEffect, 0x46b04c)
#undef VT_ABSORBING_EFFECT

// Image command of the ambient effect record.
constexpr int32_t kImageCommandAmbientEffect = 8288;

// 0, or -1 when already received (the item stays received), when the
// character belongs to no player, or when no minion was added. The minion
// count is 2 with a worn helmet's bonus chance, and a receive that added
// one minion before the second failed still answers 0.
int32_t ReceiveLifeForce(TItemE* item, TKZEntity* character);
// 0, or -1 when already received.
int32_t OnTreasureReceive(TKZEntity* player, TItemE* treasure);
// The colour word of the ambient path ("BROWN", "RED", "GREEN", "BLUE");
// null for another type.
const char* LifeForceColourWord(int32_t minionType);
