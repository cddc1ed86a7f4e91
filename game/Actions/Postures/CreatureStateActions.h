// Small creature actions: devour (swallows what hangs at the grasp attach
// points at a trigger moment), wake-up and hibernate (switch the
// hibernating posture half-way through their animation), gesture (one shot
// or looped for a time) and frenzy (damages every living thing in a sector
// in front at a set moment).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "game/Actions/Core/ActionEntity.h"
#include "game/Actions/Strikes/AnimationActions.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Entity/Values/Damage.h"

class TCDevourAR : public TCCustomAR {
  TE_CLASS_INFO(TCDevourAR, TCCustomAR, 0x464472)

 public:
  // The custom action's fields, 30 "Trigger Moment".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Devour"; }
  void CreateActionEntity(TERef& out) override;

  float triggerMoment = 0.5f;  // "Trigger Moment"
};

class TCDevourAE : public TCCustomAE {
  TE_CLASS_INFO(TCDevourAE, TCCustomAE, 0x464471)

 public:
  static constexpr int32_t kSwallowPoint = 5;

  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Success once swallowed.
  void Stop(const int64_t* now) override;
  // Every character held at an attach point of type 5: killed when its
  // resource has a "Gibbed Body", else dealt ten times its maximum life.
  virtual void Devour();
  // Past the trigger moment (strictly), once.
  virtual void UpdateTrigger(float fraction);

  bool triggered = false;
};

// Wake-up and hibernate: animation actions that set the posture half-way.
class TCWakeUpAE : public TCAnimationAE {
  TE_CLASS_INFO(TCWakeUpAE, TCAnimationAE, 0x46446f)

 public:
  // Past half the duration a hibernating posture (4) becomes upright.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
};

class TCHibernateAE : public TCAnimationAE {
  TE_CLASS_INFO(TCHibernateAE, TCAnimationAE, 0x464473)

 public:
  // Past half the duration the posture becomes hibernating (4).
  bool Update(const int64_t* now, const int64_t* elapsed) override;
};

// The gesture resource the registry makes under the gesture resource's id.
class TCGestureActionR : public TCGestureAR {
 public:
  uint32_t GetInstanceSize() const override { return static_cast<uint32_t>(sizeof(TCGestureActionR)); }
  // The custom action's fields, 30 "Loop Time (>=0.0 sec)", 31 "Play
  // Mode", 32 "Gesture Type".
  void SerializeFields(TEStorageStream* stream) override;
  // "Gesture Type", "Play Mode", "Loop Time (>=0.0 sec)" (negative: 0).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float loopTime = 0.0f;  // "Loop Time (>=0.0 sec)"
  int32_t playMode = 0;   // "Play Mode": 0 once, 1 looped for the loop time
};

class TCGestureAE : public TCCustomAE {
  TE_CLASS_INFO(TCGestureAE, TCCustomAE, 0x464476)

 public:
  // Once: the animation's length less its fade-out; looped: the loop time
  // less the fade-out; other modes play nothing and stay open-ended.
  int32_t Start(const int64_t* now) override;
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  void Stop(const int64_t* now) override;
};

class TCFrenzyAR : public TCCustomAR {
  TE_CLASS_INFO(TCFrenzyAR, TCCustomAR, 0x464479)

 public:
  TCFrenzyAR() { significance = 3; }
  // The custom action's fields, 31 "Damage radius", 32 "Damage angle", 33
  // "Damage", 34 "Damage moment", 35 "Damage minimum distance".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Frenzy"; }
  void CreateActionEntity(TERef& out) override;

  float damageRadius = 5.0f;           // "Damage radius"
  float damageAngle = 1.5707964f;      // "Damage angle" (whole sector, radians)
  TDamageValues damage;               // "Damage"
  float damageMoment = 0.0f;           // "Damage moment" (seconds)
  float minimumDistance = 3.0f;        // "Damage minimum distance" (compared with a squared distance)
};

class TCFrenzyAE : public TCCustomAE {
  TE_CLASS_INFO(TCFrenzyAE, TCCustomAE, 0x464478)

 public:
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Collects the sector's living targets and sends each the hit.
  void StrikeSector();

  TEObjectList targets;
  int64_t frenzyStart = 0;
  int64_t frenzyEnd = 0;
  bool struck = false;
};
