// Effect resources as the game's settings hold them so far: the base of the
// effect resources (their kinds and behaviour come with the skills and
// effects) and the owning list of them that settings archive and offer to the
// editor.
#pragma once

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"

// The root of the effect resource classes, reached directly or through another class here.
// TCEffectRList serializes with this class's kClassId as the wanted kind, so a new effect resource
// has to descend from it to be kept. The ids given to TE_CLASS_INFO don't follow the order of
// declaration; look through all of them before choosing a new one.
class TCEffectR : public TEObject {
  TE_CLASS_INFO(TCEffectR, TEObject, 0x46b002)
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
};
class TCFedEffectR : public TCEffectR {
  TE_CLASS_INFO(TCFedEffectR, TCEffectR, 0x46b036)
};
class TCConsumedEffectR : public TCEffectR {
  TE_CLASS_INFO(TCConsumedEffectR, TCEffectR, 0x46b009)
};
class TCAbsorbingEffectR : public TCEffectR {
  TE_CLASS_INFO(TCAbsorbingEffectR, TCEffectR, 0x46b00d)
};
class TCHealedEffectR : public TCEffectR {
  TE_CLASS_INFO(TCHealedEffectR, TCEffectR, 0x46b00f)
};
class TCSelfDestructEffectR : public TCEffectR {
  TE_CLASS_INFO(TCSelfDestructEffectR, TCEffectR, 0x46b011)
};
class TCImmobilizedEffectR : public TCEffectR {
  TE_CLASS_INFO(TCImmobilizedEffectR, TCEffectR, 0x46b013)
};
// Shared parent of the four bonus classes that follow. A kind test against it takes in those four
// and leaves out the other effects, TCEnchantedEffectR among them.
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
};
// Derives from TCHealingEffectR, so code that accepts a healing effect accepts this one too.
// TCManaPitAbsorbR below descends straight from TCEffectR and isn't covered by such a test.
class TCHealthPitAbsorbR : public TCHealingEffectR {
  TE_CLASS_INFO(TCHealthPitAbsorbR, TCHealingEffectR, 0x46b043)
};
class TCManaPitAbsorbR : public TCEffectR {
  TE_CLASS_INFO(TCManaPitAbsorbR, TCEffectR, 0x46b046)
};
// Parent of the six DER classes below. They line up with six of the seven effect channels in
// Damage.h; kChannelSubdue has no class of its own here.
class TCDamageEffectR : public TCEffectR {
  TE_CLASS_INFO(TCDamageEffectR, TCEffectR, 0x46b063)
};
class TCBurningDER : public TCDamageEffectR {
  TE_CLASS_INFO(TCBurningDER, TCDamageEffectR, 0x46b005)
};
class TCKnockbackDER : public TCDamageEffectR {
  TE_CLASS_INFO(TCKnockbackDER, TCDamageEffectR, 0x46b065)
};
class TCStunnedDER : public TCDamageEffectR {
  TE_CLASS_INFO(TCStunnedDER, TCDamageEffectR, 0x46b067)
};
class TCWebbedDER : public TCDamageEffectR {
  TE_CLASS_INFO(TCWebbedDER, TCDamageEffectR, 0x46b069)
};
class TCGibDER : public TCDamageEffectR {
  TE_CLASS_INFO(TCGibDER, TCDamageEffectR, 0x46b06b)
};
class TCPoisonedDER : public TCDamageEffectR {
  TE_CLASS_INFO(TCPoisonedDER, TCDamageEffectR, 0x46b075)
};
// The four warning classes share no parent below TCEffectR, so code that wants to treat them alike
// has to name each one.
class TCFireWarningEffectR : public TCEffectR {
  TE_CLASS_INFO(TCFireWarningEffectR, TCEffectR, 0x46b06d)
};
class TCPoisonWarningEffectR : public TCEffectR {
  TE_CLASS_INFO(TCPoisonWarningEffectR, TCEffectR, 0x46b071)
};
class TCMagicWarningEffectR : public TCEffectR {
  TE_CLASS_INFO(TCMagicWarningEffectR, TCEffectR, 0x46b06f)
};
class TCWaterWarningEffectR : public TCEffectR {
  TE_CLASS_INFO(TCWaterWarningEffectR, TCEffectR, 0x46b073)
};
class TCAttachbleImmunityEffectR : public TCEffectR {
  TE_CLASS_INFO(TCAttachbleImmunityEffectR, TCEffectR, 0x46b082)
};

// Reading keeps effect resources only.
class TCEffectRList : public TEObjectList {
  TE_CLASS_INFO(TCEffectRList, TEObjectList, 0x46b003)

 public:
  // Passes TCEffectR::kClassId to the stream as the kind of object the list holds, with the list
  // itself as the owner of the call's items.
  void SerializeItems(TEStorageStream* stream) override;
};
