// Three skill behaviours of big creatures: the shake throws off the riders
// that climbed onto the creature, the shockwave goes off when enough
// targets stand around, and the consume grabs a small character to eat it
// (the victim then runs the consumed behaviour).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Behaviors/Core/SkillBehavior.h"

// 40 "Shake Delay (s)" (1).
class TShakeBR : public TSkillBR {
  TE_CLASS_INFO(TShakeBR, TSkillBR, 0x464061)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return "Shake"; }
  void CreateBehavior(TERef& out) override;

  float shakeDelay = 1.0f;  // seconds
};

class TShakeB : public TSkillB {
  TE_CLASS_INFO(TShakeB, TSkillB, 0x464060)

 public:
  uint32_t GetSkillClassId() override;
  bool NeedsTarget() override { return false; }
  // The skill base's test, riders on the character, and more than "Shake
  // Delay (s)" of world time since they began to ride.
  bool IsApplicable() override;
};

// 40 "Min Targets" (2).
class TShockwaveBR : public TSkillBR {
  TE_CLASS_INFO(TShockwaveBR, TSkillBR, 0x464063)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return "Shockwave"; }
  void CreateBehavior(TERef& out) override;

  int32_t minTargets = 2;
};

class TShockwaveB : public TSkillB {
  TE_CLASS_INFO(TShockwaveB, TSkillB, 0x464062)

 public:
  static constexpr int32_t kEventActivate = 8;
  static constexpr int32_t kEventDeactivate = 9;

  uint32_t GetSkillClassId() override;
  bool NeedsTarget() override { return false; }
  bool IsValidSkillTarget(TKZEntity* entity) override;
  // Within the skill's blast radius: the target priority factor, else 0.
  float ScoreSkillTarget(TKZEntity* entity) override;
  // The skill base's test and at least "Min Targets" valid scored
  // characters perceived (else 0.1 s).
  bool CanStart() override;
  // The skill used at once; event 8.
  int32_t Start(TCharacterE* owner) override;
  // Event 9 once for an activation.
  void Stop() override;

  // The valid, scored characters the character perceives.
  int32_t CountTargets();

  uint8_t shockwaveActive = 0;  // event 8 raised, 9 owed
};

// No field; no "Allow Stumble Interrupt".
class TConsumeBR : public TSkillBR {
  TE_CLASS_INFO(TConsumeBR, TSkillBR, 0x464065)

 public:
  const char* GetDisplayName() override { return "Consume"; }
  void CreateBehavior(TERef& out) override;
  bool SupportsStumbleInterrupt() override { return false; }
};

class TConsumeB : public TSkillB {
  TE_CLASS_INFO(TConsumeB, TSkillB, 0x464064)

 public:
  static constexpr int32_t kMouthColour = 3;

  uint32_t GetSkillClassId() override;
  // The skill base's test and a free attach point of colour 3 (else 0.1 s).
  bool IsApplicable() override;
  // Targetable, liftable, unattached, riderless and not the player's.
  bool IsValidSkillTarget(TKZEntity* entity) override;
  // 1 within strike range, else 0.
  float ScoreSkillTarget(TKZEntity* entity) override;
  bool AcceptsFlaggedTarget() override { return false; }
  bool AllowsStumbleInterrupt() override { return false; }
};
