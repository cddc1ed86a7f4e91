// Effect resources as the game's settings hold them so far: the base of the
// effect resources (their kinds and behaviour come with the skills and
// effects) and the owning list of them that settings archive and offer to the
// editor.
#pragma once
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/Text/EString.h"

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "game/Entity/Values/Damage.h"

class TKZEntity;

// The designer data of one effect kind. Its effect is made by class id, so
// the effect classes can live above the resources.
class TCEffectR : public TEObject {
  TE_CLASS_INFO(TCEffectR, TEObject, 0x46b002)

 public:
  static constexpr int32_t kDefaultDuration = 3;

  // 20 "Duration (s)", no archive default.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The live effect of this kind into `out` (nothing when the class is not
  // registered).
  void CreateEffect(TERef& out);
  // The class of the effect this kind makes: here the bare abstract effect,
  // which no list takes.
  virtual uint32_t GetEffectClassId() const { return 0x46b00a; }
  virtual bool AcceptsTarget(TKZEntity* character) { (void)character; return true; }
  // The name in the editor's list of effect kinds; empty keeps it out.
  virtual const char* GetDisplayName() const { return ""; }
  // One tick a second: the remaining count is this minus 1, saturating.
  int32_t GetRemainingCount() const { return duration == INT32_MIN ? INT32_MIN : duration - 1; }

  int32_t duration = kDefaultDuration;  // "Duration (s)"
};

// The effect resource kinds the character classes register; their settings
// and the effects they make come with the effects.
// A heal at once and one a second: "Heal/Tick" 30 (no archive default).
class TCHealingEffectR : public TCEffectR {
  TE_CLASS_INFO(TCHealingEffectR, TCEffectR, 0x46b015)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  uint32_t GetEffectClassId() const override { return 0x46b014; }
  const char* GetDisplayName() const override { return "Healing"; }

  float healPerTick = 25.0f;  // "Heal/Tick"
};
// What a killer draws from its fresh victim: "Hitpoints" 30 (no archive
// default).
class TCLifeStolenEffectR : public TCEffectR {
  TE_CLASS_INFO(TCLifeStolenEffectR, TCEffectR, 0x46b05b)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  uint32_t GetEffectClassId() const override { return 0x46b05a; }
  const char* GetDisplayName() const override { return "LifeStealing"; }

  float hitpoints = 1.0f;  // "Hitpoints"
};
// "Mana" 30 (no archive default).
class TCManaStolenEffectR : public TCEffectR {
  TE_CLASS_INFO(TCManaStolenEffectR, TCEffectR, 0x46b078)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  uint32_t GetEffectClassId() const override { return 0x46b077; }
  const char* GetDisplayName() const override { return "ManaStealing"; }

  float mana = 1.0f;  // "Mana"
};
class TCDrunkEffectR : public TCEffectR {
  TE_CLASS_INFO(TCDrunkEffectR, TCEffectR, 0x46b007)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b006; }
  const char* GetDisplayName() const override { return "Drunk"; }
};
class TCFedEffectR : public TCEffectR {
  TE_CLASS_INFO(TCFedEffectR, TCEffectR, 0x46b036)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b035; }
  const char* GetDisplayName() const override { return "Fed"; }
};
class TCConsumedEffectR : public TCEffectR {
  TE_CLASS_INFO(TCConsumedEffectR, TCEffectR, 0x46b009)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b008; }
  const char* GetDisplayName() const override { return "Consumed"; }
};
class TCAbsorbingEffectR : public TCEffectR {
  TE_CLASS_INFO(TCAbsorbingEffectR, TCEffectR, 0x46b00d)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b00c; }
  const char* GetDisplayName() const override { return "Absorbing"; }
};
class TCHealedEffectR : public TCEffectR {
  TE_CLASS_INFO(TCHealedEffectR, TCEffectR, 0x46b00f)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b00e; }
  const char* GetDisplayName() const override { return "Healed"; }
};
// The explosion's area damage (30), radius (31, archive default 5) and
// whether the blast may collapse what it hits (33, a byte).
class TCSelfDestructEffectR : public TCEffectR {
  TE_CLASS_INFO(TCSelfDestructEffectR, TCEffectR, 0x46b011)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  uint32_t GetEffectClassId() const override { return 0x46b010; }
  const char* GetDisplayName() const override { return "Self Destruct"; }

  TDamageValues damage;  // "Damage"
  float radius = 5.0f;   // "Radius"
  uint8_t canCollapse = 0;  // "CanCollapse"
};
// Holds its character in place; "AffectVorthane" 30 (a byte, archive
// default 0) lets it hold the player's character too.
class TCImmobilizedEffectR : public TCEffectR {
  TE_CLASS_INFO(TCImmobilizedEffectR, TCEffectR, 0x46b013)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  uint32_t GetEffectClassId() const override { return 0x46b012; }
  const char* GetDisplayName() const override { return "Immobilized"; }

  uint8_t affectVorthane = 0;  // "AffectVorthane"
};
// What a bonus adds: "DamageBonus (0-1)" 30, "Resist Mod" 33,
// "HitpointsBonus (0-1)" 32, "RegenRateMod" 34 (floats without archive
// defaults).
class TCAbstractBonusEffectR : public TCEffectR {
  TE_CLASS_INFO(TCAbstractBonusEffectR, TCEffectR, 0x46b039)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float damageBonus = 0.0f;     // "DamageBonus (0-1)"
  TDamageResists resistMod;     // "Resist Mod"
  float hitpointsBonus = 0.0f;  // "HitpointsBonus (0-1)"
  float regenRateMod = 0.0f;    // "RegenRateMod"
};
// Characters that are not minions.
class TCNPCBonusEffectR : public TCAbstractBonusEffectR {
  TE_CLASS_INFO(TCNPCBonusEffectR, TCAbstractBonusEffectR, 0x46b03b)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b03a; }
  bool AcceptsTarget(TKZEntity* character) override;
  const char* GetDisplayName() const override { return "Bonus (NPC)"; }
};
// Minions only.
class TCMinionBonusEffectR : public TCAbstractBonusEffectR {
  TE_CLASS_INFO(TCMinionBonusEffectR, TCAbstractBonusEffectR, 0x46b03c)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b03a; }
  bool AcceptsTarget(TKZEntity* character) override;
  const char* GetDisplayName() const override { return "Bonus (Minion)"; }
};
class TCHaloSpellBonusEffectR : public TCAbstractBonusEffectR {
  TE_CLASS_INFO(TCHaloSpellBonusEffectR, TCAbstractBonusEffectR, 0x46b07a)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b079; }
  const char* GetDisplayName() const override { return "Bonus (Halo Spell)"; }
};
// "Conditional Value" 50 (archive default 0), 0 to 32: the bit the
// "Minion Spell Active" multimedia condition asks for, plus one.
class TCMinionSpellBonusEffectR : public TCAbstractBonusEffectR {
  TE_CLASS_INFO(TCMinionSpellBonusEffectR, TCAbstractBonusEffectR, 0x46b07f)

 public:
  static constexpr int32_t kMaxConditionalValue = 32;
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  uint32_t GetEffectClassId() const override { return 0x46b07e; }
  const char* GetDisplayName() const override { return "Bonus (Minion Spell)"; }
  // The mask bit of the value (0 for none); a value read out of range
  // counts as its nearest bound.
  uint32_t GetConditionalMask() const;

  int32_t conditionalValue = 0;  // "Conditional Value"
};
// The endless buff of the side holding a multiplayer control zone.
class TCMPControlZoneBuffEffectR : public TCAbstractBonusEffectR {
  TE_CLASS_INFO(TCMPControlZoneBuffEffectR, TCAbstractBonusEffectR, 0x46bdf7)

 public:
  uint32_t GetEffectClassId() const override { return 0x46bdf6; }
  const char* GetDisplayName() const override { return "Multiplayer Control Zone Effect"; }
};
class TCEnchantedEffectR : public TCEffectR {
  TE_CLASS_INFO(TCEnchantedEffectR, TCEffectR, 0x46b042)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b041; }
  const char* GetDisplayName() const override { return "Enchanted"; }
};
// Markers of a transfer: their "Heal/Tick" is kept but not used.
class TCHealthPitAbsorbR : public TCHealingEffectR {
  TE_CLASS_INFO(TCHealthPitAbsorbR, TCHealingEffectR, 0x46b043)

 public:
  TCHealthPitAbsorbR() { healPerTick = 0.0f; }
  uint32_t GetEffectClassId() const override { return 0x46b044; }
  const char* GetDisplayName() const override { return "Health Pit Absorb"; }
};
class TCManaPitAbsorbR : public TCEffectR {
  TE_CLASS_INFO(TCManaPitAbsorbR, TCEffectR, 0x46b046)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b045; }
  const char* GetDisplayName() const override { return "Mana Pit Absorb"; }
};
// Effect damage that fills the counter of the character's damage effect.
class TCDamageEffectR : public TCEffectR {
  TE_CLASS_INFO(TCDamageEffectR, TCEffectR, 0x46b063)

 public:
  // 30 "Damage", no archive default.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  uint32_t GetEffectClassId() const override { return 0x46b062; }

  float damage = 5.0f;  // "Damage"
};
class TCBurningDER : public TCDamageEffectR {
  TE_CLASS_INFO(TCBurningDER, TCDamageEffectR, 0x46b005)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b004; }
};
class TCKnockbackDER : public TCDamageEffectR {
  TE_CLASS_INFO(TCKnockbackDER, TCDamageEffectR, 0x46b065)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b064; }
};
class TCStunnedDER : public TCDamageEffectR {
  TE_CLASS_INFO(TCStunnedDER, TCDamageEffectR, 0x46b067)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b066; }
};
class TCWebbedDER : public TCDamageEffectR {
  TE_CLASS_INFO(TCWebbedDER, TCDamageEffectR, 0x46b069)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b068; }
};
class TCGibDER : public TCDamageEffectR {
  TE_CLASS_INFO(TCGibDER, TCDamageEffectR, 0x46b06b)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b06a; }
};
class TCPoisonedDER : public TCDamageEffectR {
  TE_CLASS_INFO(TCPoisonedDER, TCDamageEffectR, 0x46b075)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b074; }
};
class TCFireWarningEffectR : public TCEffectR {
  TE_CLASS_INFO(TCFireWarningEffectR, TCEffectR, 0x46b06d)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b06c; }
  const char* GetDisplayName() const override { return "Warning (Fire)"; }
};
class TCPoisonWarningEffectR : public TCEffectR {
  TE_CLASS_INFO(TCPoisonWarningEffectR, TCEffectR, 0x46b071)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b070; }
  const char* GetDisplayName() const override { return "Warning (Poison)"; }
};
class TCMagicWarningEffectR : public TCEffectR {
  TE_CLASS_INFO(TCMagicWarningEffectR, TCEffectR, 0x46b06f)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b06e; }
  const char* GetDisplayName() const override { return "Warning (Magic)"; }
};
class TCWaterWarningEffectR : public TCEffectR {
  TE_CLASS_INFO(TCWaterWarningEffectR, TCEffectR, 0x46b073)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b072; }
  const char* GetDisplayName() const override { return "Warning (Water)"; }
};
class TCAttachbleImmunityEffectR : public TCEffectR {
  TE_CLASS_INFO(TCAttachbleImmunityEffectR, TCEffectR, 0x46b082)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b081; }
  const char* GetDisplayName() const override { return "Attachable Immunity"; }
};

// Reading keeps effect resources only.
class TCEffectRList : public TEObjectList {
  TE_CLASS_INFO(TCEffectRList, TEObjectList, 0x46b003)

 public:
  void SerializeItems(TEStorageStream* stream) override;
  // (display name, class id) of every registered effect resource class
  // whose display name is not empty.
  static void ListEffectClasses(std::vector<std::pair<TEString, uint32_t>>* out);
};
