// The damage-capsule skill: a capsule fixed to the character that strikes
// every entity it overlaps at an interval while the character lives.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Skills/SkillResources.h"

class TCDamageCapuleSR : public TCGlobalSR {
  TE_CLASS_INFO(TCDamageCapuleSR, TCGlobalSR, 0x464751)

 public:
  // The skill's fields, then 90 "Capsule vector", 91 "Capsule radius", 92
  // "Capsule offset", 93 "Damage interval", 94 "Damage values" (embedded),
  // 95 "Damage characters only".
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Damage Capsule"; }
  bool IsPassive() const override { return true; }
  void CreateSkill(TERef& out) override;
  // Negative values (and NaN) store 0.
  void SetCapsuleRadius(float metres);
  void SetDamageInterval(float seconds);

  TEVector3 capsuleVector = {0.0f, 0.0f, 0.0f};  // the axis, radius excluded (m)
  float capsuleRadius = 0.0f;
  TEVector3 capsuleOffset = {0.0f, 0.0f, 0.0f};  // in the character (m)
  float damageInterval = 1.0f;                   // seconds
  TDamageValues damage;
  bool charactersOnly = true;
};
class TCDamageCapuleS : public TCGlobalS {
  TE_CLASS_INFO(TCDamageCapuleS, TCGlobalS, 0x464750)
};

