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
class TCHealingEffectR : public TCEffectR {
  TE_CLASS_INFO(TCHealingEffectR, TCEffectR, 0x46b015)
};
class TCLifeStolenEffectR : public TCEffectR {
  TE_CLASS_INFO(TCLifeStolenEffectR, TCEffectR, 0x46b05b)
};
class TCManaStolenEffectR : public TCEffectR {
  TE_CLASS_INFO(TCManaStolenEffectR, TCEffectR, 0x46b078)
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
class TCImmobilizedEffectR : public TCEffectR {
  TE_CLASS_INFO(TCImmobilizedEffectR, TCEffectR, 0x46b013)
};
class TCAbstractBonusEffectR : public TCEffectR {
  TE_CLASS_INFO(TCAbstractBonusEffectR, TCEffectR, 0x46b039)
};
class TCNPCBonusEffectR : public TCAbstractBonusEffectR {
  TE_CLASS_INFO(TCNPCBonusEffectR, TCAbstractBonusEffectR, 0x46b03b)
};
class TCMinionBonusEffectR : public TCAbstractBonusEffectR {
  TE_CLASS_INFO(TCMinionBonusEffectR, TCAbstractBonusEffectR, 0x46b03c)
};
class TCHaloSpellBonusEffectR : public TCAbstractBonusEffectR {
  TE_CLASS_INFO(TCHaloSpellBonusEffectR, TCAbstractBonusEffectR, 0x46b07a)
};
class TCMinionSpellBonusEffectR : public TCAbstractBonusEffectR {
  TE_CLASS_INFO(TCMinionSpellBonusEffectR, TCAbstractBonusEffectR, 0x46b07f)
};
class TCEnchantedEffectR : public TCEffectR {
  TE_CLASS_INFO(TCEnchantedEffectR, TCEffectR, 0x46b042)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b041; }
  const char* GetDisplayName() const override { return "Enchanted"; }
};
class TCHealthPitAbsorbR : public TCHealingEffectR {
  TE_CLASS_INFO(TCHealthPitAbsorbR, TCHealingEffectR, 0x46b043)
};
class TCManaPitAbsorbR : public TCEffectR {
  TE_CLASS_INFO(TCManaPitAbsorbR, TCEffectR, 0x46b046)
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
