// What a character's body reactions hand over: the stumble behaviours (their
// own header), the sucked-into behaviour's class and
// request, the suction motion record a sucking character fills, and the
// vacuum gun skill with its resource.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Combat/StumbleBehaviors.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Resources/CharacterSkills.h"
#include "kz/World/KZHookUp.h"

// How a victim is pulled toward the one sucking it in: the gun's hook-up on
// the sucking character, acceleration (m/s²), initial and maximum speed
// (m/s), two further values its users read (0.9 and 0.5) and a word.
struct TCSuctionMotion {
  TKZHookUpInstance hookUp;
  float acceleration = 0.0f;
  float initialSpeed = 0.0f;
  float maxSpeed = 0.0f;
  float further[2] = {0.0f, 0.0f};
  int32_t word = 0;
};

// The sucked-into behaviour's class (built with the behaviours): the
// character's reactions queue it while a suction is pending.
constexpr uint32_t kSuckedIntoBehaviorClassId = 0x464166;

// The sucked-into action's request from the behaviour: the character pulling
// and the motion its vacuum gun gives (SetUpSuctionMotion).
constexpr int32_t kActionRequestSuckedInto = 641;
struct TCSuckedIntoRequest {
  TERef puller;  // TKZLocalEntity
  TCSuctionMotion motion;
};

// "Suction Force".
class TCVGSSuctionForceR : public TEObject {
  TE_CLASS_INFO(TCVGSSuctionForceR, TEObject, 0x46476c)

 public:
  // 40-44 in the order below.
  void SerializeFields(TEStorageStream* stream) override;
  // Negative stores 0; the minimum raises the maximum, the maximum lowers
  // the minimum.
  void SetMinAcceleration(float value);
  void SetMaxAcceleration(float value);
  // 0 or less stores 0; as the accelerations otherwise.
  void SetMinInitialSpeed(float value);
  void SetMaxInitialSpeed(float value);
  // At most 0.001 stores 0.001.
  void SetMaxSpeed(float value);

  float minAcceleration = 60.0f;    // "Min. Acceleration (> 0.0) (m/s/s)"
  float maxAcceleration = 80.0f;    // "Max. Acceleration (> 0.0) (m/s/s)"
  float minInitialSpeed = 10.0f;    // "Min. Initial Velocity (>= 0.0) (m/s)"
  float maxInitialSpeed = 20.0f;    // "Max. Initial Velocity (>= 0.0) (m/s)"
  float maxSpeed = 100.0f;          // "Max. Velocity (>= 0.0) (m/s)"
};

class TCVacuumGunSR : public TCSkillResource {
  TE_CLASS_INFO(TCVacuumGunSR, TCSkillResource, 0x46476d)

 public:
  // The skill's fields, then 80 "Suction Force", 81 "Gun Hook Up" (both
  // embedded).
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Vacuum Gun"; }
  void CreateSkill(TERef& out) override;

  TCVGSSuctionForceR suctionForce;  // "Suction Force"
  TKZHookUpR gunHookUp;             // "Gun Hook Up": where the gun sits
};

class TCVacuumGunS : public TCSkill {
  TE_CLASS_INFO(TCVacuumGunS, TCSkill, 0x46476e)

 public:
  // The gun's resource: the one given, else the one the skill was made from.
  const TCVacuumGunSR* GetGun() const {
    return (skillResource.Get() ? skillResource : resource).As<TCVacuumGunSR>();
  }
  // Always -1.
  virtual int32_t Suck() { return -1; }

  TERef skillResource;  // TCVacuumGunSR
};

