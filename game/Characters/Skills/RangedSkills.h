// Ranged skills: at the trigger moment something leaves a trigger point on
// the character toward a target at a distance. The ranged pair carries the
// trigger line, level, attached model and range limits; the custom pair
// fixed ranges; the projectile pair launches a projectile, aimed with
// target anticipation or sprayed in the target's general direction (lure
// and corrupt are projectile skills of their own identity). Bolts keep a
// refire delay on their owner; multi-bolts fire a burst within one action,
// the twin from a second pair of trigger points as well.
//
// Projectile entities belong to the items above: they spawn through the
// services the items install.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Entity/Values/Damage.h"
#include "game/Skills/Skill.h"
#include "game/Skills/SkillActionRequest.h"
#include "kz/Core/KZResourceLink.h"
#include "kz/Grid/KZMoveTarget.h"
#include "render/Models/REModelLinks.h"

class TKZWorld;

// The skill action classes the ranged skills queue.
constexpr uint32_t kRangedSkillActionClassId = 0x464419;
constexpr uint32_t kMultiBoltSkillActionClassId = 0x464461;
constexpr float kSkillGravity = 9.81f;

// What a projectile resource tells the launching skill.
struct TSkillProjectileFacts {
  float speed = 0.0f;
  bool gravity = false;
  float overshoot = 0.0f;
  float minRange = 0.0f;
  float maxRange = 0.0f;
};

// The launch a projectile skill builds: where from, toward which point (an
// aimed launch) or with which velocity (a spray), the gravity, the ranges
// about the owner's range origin, and the target with its flag byte.
struct TSkillLaunchRecord {
  bool aimed = true;
  TEVector3 source = {0.0f, 0.0f, 0.0f};
  TEVector3 aimPoint = {0.0f, 0.0f, 0.0f};
  TEVector3 velocity = {0.0f, 0.0f, 0.0f};
  float speed = 0.0f;
  float gravity = 0.0f;
  TEVector3 rangeOrigin = {0.0f, 0.0f, 0.0f};
  float minRange = 0.0f;
  float maxRange = 0.0f;
  TMoveTarget target;
  uint8_t flag = 0;
};

// What the projectile skills ask of the items, installed by them.
struct TSkillProjectileServices {
  // False when the object is no projectile resource.
  bool (*describe)(TEObject* resource, TSkillProjectileFacts* out) = nullptr;
  // Spawns and launches a projectile of the resource for the owner (its
  // side, the launch, the pass-through value) into the owner's world: 0,
  // -2 when nothing spawned, else the launch's negative result.
  int32_t (*launch)(TEObject* resource, TCharacterE* owner, const TSkillLaunchRecord& launch,
                    int32_t passThrough) = nullptr;
};
void SetSkillProjectileServices(const TSkillProjectileServices& services);
const TSkillProjectileServices& GetSkillProjectileServices();

// What a ranged skill's trigger hands its Apply: the record, the resolved
// destination and a projectile that replaces the skill's own (none: its own).
struct TRangedTriggerData {
  const TSkillTriggerRecord* record = nullptr;
  TKZMoveDestination destination;
  TEObject* projectileOverride = nullptr;  // not counted
  int32_t passThrough = 0;
};

// The ranged skill's range limits: 40 minimum, 41 maximum (-1: defaults).
class TCRangedSExtendedR : public TEObject {
  TE_CLASS_INFO(TCRangedSExtendedR, TEObject, 0x464769)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // A negative value stores -1; a minimum above a non-negative maximum
  // raises the maximum, a maximum below a non-negative minimum lowers the
  // minimum.
  void SetMinRange(float value);
  void SetMaxRange(float value);

  float minRange = -1.0f;
  float maxRange = -1.0f;
};

class TCRangedSR : public TCSkillResource {
  TE_CLASS_INFO(TCRangedSR, TCSkillResource, 0x464701)

 public:
  // The skill's fields, then 64 "TriggerSrc", 65 "TriggerDst", 66
  // "UseWeapon", 67 "Level", 68 "Attached Model", 60 and 61 its start and
  // end (%), 62 its bone, 63 its offset, 69 the range record.
  void SerializeFields(TEStorageStream* stream) override;
  int32_t GetLevel() const override { return level; }
  void CreateSkill(TERef& out) override;
  int32_t ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  // Clamped to [0, 100]; the start raises the end to itself, the end lowers
  // the start to itself.
  void SetAttachedStart(float value);
  void SetAttachedEnd(float value);

  TEVector3 triggerSource = {0.0f, 0.0f, 0.0f};
  TEVector3 triggerDestination = {0.0f, 0.0f, 0.0f};
  bool useWeapon = true;
  int32_t level = 0;
  TREModelLink attachedModel;
  float attachedStart = 0.0f;   // percent of the animation
  float attachedEnd = 100.0f;
  int32_t attachedBone = -1;
  TEVector3 attachedOffset = {0.0f, 0.0f, 0.0f};
  TCRangedSExtendedR ranges;
};

class TCRangedS : public TCSkill {
  TE_CLASS_INFO(TCRangedS, TCSkill, 0x464700)

 public:
  // Binds, and takes the range limits the behaviours read from the
  // resource (kept without one).
  void SetOwner(TCharacterE* character) override;
  // Queues the ranged action with the filled request (values 1 and 9);
  // AfterQueued when it is queued. The action id, or negative.
  int32_t Use(const TSkillUseRequest& request, const char** message) override;
  // Resolves the target, applies, and spends the mana cost when that did
  // not fail.
  void OnTrigger(const TSkillTriggerRecord& record) override;
  // 0 or negative; 0 here.
  virtual int32_t Apply(const TRangedTriggerData& data);
  virtual void AfterQueued() {}
  // Fails (-1) unless the target is an entity the reference may attack;
  // else minus the reference's facing dot the way to the target.
  virtual int32_t RateTarget(TCharacterE* reference, const TMoveTarget& target, float* out);
  // The range record's values.
  virtual float GetMaxRange() const;
  virtual float GetMinRange() const;
  // The shot from `from` at the aim point: its squared distance and the
  // maximum range (0 or less: none); true when the aim lies within the
  // range limits.
  virtual bool TestShot(const TEVector3& from, const TEVector3& aim, float* squaredDistance, float* range) const;
  // The ranged request: skill id, the use, animation and its speed and
  // fades, moments, ranges, trigger points, the attached model, media.
  void FillRangedRequest(const TSkillUseRequest& request, SkillActionRecord* out) const;
  // Queues the filled request with the action of the class; AfterQueued on
  // success.
  int32_t QueueFilled(uint32_t actionClassId, const SkillActionRecord& request);
};

class TCCustomRangedSR : public TCRangedSR {
  TE_CLASS_INFO(TCCustomRangedSR, TCRangedSR, 0x46472f)

 public:
  // The ranged fields, then 70 "RangeMin" (0), 71 "RangeMax" (15).
  void SerializeFields(TEStorageStream* stream) override;
  void CreateSkill(TERef& out) override;

  float rangeMin = 0.0f;
  float rangeMax = 15.0f;
};
class TCCustomRangedS : public TCRangedS {
  TE_CLASS_INFO(TCCustomRangedS, TCRangedS, 0x46472e)

 public:
  float GetMaxRange() const override;
  float GetMinRange() const override;
};

// 30 the longest anticipation (2.5 m; 0 off), 31 the forward offset scale
// (1.0); either set to 0 or less stores 0.
class TCPSTargetAnticipationR : public TEObject {
  TE_CLASS_INFO(TCPSTargetAnticipationR, TEObject, 0x46475c)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void SetMaxDistance(float value);
  void SetOffsetScale(float value);

  float maxDistance = 2.5f;
  float offsetScale = 1.0f;
};

// 40 enabled, 41 and 42 the vertical and horizontal deviation (degrees),
// 43-46 their radians and tangents (saved too).
class TCPSprayModeR : public TEObject {
  TE_CLASS_INFO(TCPSprayModeR, TEObject, 0x46476b)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // Clamped to [0, 180]; the radians and the tangent follow.
  void SetVerticalAngle(float degrees);
  void SetHorizontalAngle(float degrees);

  bool enabled = false;
  float verticalDegrees = 0.0f;
  float horizontalDegrees = 0.0f;
  float verticalRadians = 0.0f;
  float verticalTangent = 0.0f;
  float horizontalRadians = 0.0f;
  float horizontalTangent = 0.0f;
};

class TCProjectileSR : public TCRangedSR {
  TE_CLASS_INFO(TCProjectileSR, TCRangedSR, 0x46472d)

 public:
  // The ranged fields, then 70 "Projectile", 71 the anticipation, 72 the
  // spray mode.
  void SerializeFields(TEStorageStream* stream) override;
  void CreateSkill(TERef& out) override;
  int32_t ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  // The linked resource, or null.
  TEObject* GetProjectile();

  TKZResourceLink projectile;
  TCPSTargetAnticipationR anticipation;
  TCPSprayModeR spray;
};

class TCProjectileS : public TCRangedS {
  TE_CLASS_INFO(TCProjectileS, TCRangedS, 0x46472c)

 public:
  // Builds the launch (aimed, or sprayed when the spray mode is on) and
  // spawns the projectile: 0; -1 without a projectile resource or launch;
  // -2 when nothing spawned.
  int32_t Apply(const TRangedTriggerData& data) override;
  // The range record's values when not negative, else the projectile's.
  float GetMaxRange() const override;
  float GetMinRange() const override;
  // The aimed and the sprayed launch; false when there is no launch.
  bool BuildAimedLaunch(const TRangedTriggerData& data, const TSkillProjectileFacts& facts,
                        TSkillLaunchRecord* out) const;
  bool BuildSprayLaunch(const TRangedTriggerData& data, const TSkillProjectileFacts& facts,
                        TSkillLaunchRecord* out) const;
  TCProjectileSR* GetProjectileResource() const { return resource.As<TCProjectileSR>(); }
  // The damage values of what it launches, which the behaviours that aim it
  // test their candidates with; null without a damage record.
  const TDamageValues* GetDamageValues() const { return hasDamage ? &damage : nullptr; }
  void SetDamageValues(const TDamageValues& values) {
    damage = values;
    hasDamage = 1;
  }

  TDamageValues damage;
  uint8_t hasDamage = 0;
};

class TCLureSR : public TCProjectileSR {
  TE_CLASS_INFO(TCLureSR, TCProjectileSR, 0x464755)

 public:
  const char* GetDisplayName() const override { return "Lure"; }
  void CreateSkill(TERef& out) override;
};
class TCLureS : public TCProjectileS {
  TE_CLASS_INFO(TCLureS, TCProjectileS, 0x464754)
};

class TCCorruptSR : public TCProjectileSR {
  TE_CLASS_INFO(TCCorruptSR, TCProjectileSR, 0x464757)

 public:
  const char* GetDisplayName() const override { return "Corrupt"; }
  void CreateSkill(TERef& out) override;
};
class TCCorruptS : public TCProjectileS {
  TE_CLASS_INFO(TCCorruptS, TCProjectileS, 0x464756)
};

// ---- Bolts ------------------------------------------------------------------------

class TCBoltSR : public TCProjectileSR {
  TE_CLASS_INFO(TCBoltSR, TCProjectileSR, 0x464703)

 public:
  // The projectile fields, then 83 the refire delay override.
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Bolt"; }
  void CreateSkill(TERef& out) override;
  // A negative value stores -1.
  void SetRefireDelay(float seconds);

  float refireDelay = -1.0f;  // seconds; -1 the animation's duration
};

class TCBoltS : public TCProjectileS {
  TE_CLASS_INFO(TCBoltS, TCProjectileS, 0x464702)

 public:
  // The refire delay (the override, else the animation's duration) raises
  // the owner's held one; it never lowers it.
  void AfterQueued() override;
  // The delay this skill holds its owner for; negative: none.
  int64_t GetRefireDelay() const;
};

class TCAbstractMultiBoltSR : public TCBoltSR {
  TE_CLASS_INFO(TCAbstractMultiBoltSR, TCBoltSR, 0x464725)

 public:
  // The bolt's fields (83 once), then 90 "TotalShots", 91 "RepeatDelay
  // (s)", 92 and 93 the middle and end animations, 94-96 the start, middle
  // and end media.
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return ""; }
  void CreateSkill(TERef& out) override;
  int32_t ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;

  int32_t totalShots = 10;
  float repeatDelay = 0.1f;
  TKZAnimationLink middleAnimation;
  TKZAnimationLink endAnimation;
  TMultimediaR startMedia;
  TMultimediaR middleMedia;
  TMultimediaR endMedia;
};
class TCAbstractMultiBoltS : public TCBoltS {
  TE_CLASS_INFO(TCAbstractMultiBoltS, TCBoltS, 0x464724)

 public:
  // The ranged request with the burst data; the single multi-bolt adds the
  // request's burst modifier, the twin ignores it.
  void FillBurstRequest(const TSkillUseRequest& request, SkillActionRecord* out) const;
};

class TCMultiBoltSR : public TCAbstractMultiBoltSR {
  TE_CLASS_INFO(TCMultiBoltSR, TCAbstractMultiBoltSR, 0x464721)

 public:
  const char* GetDisplayName() const override { return "MultiBolt"; }
  void CreateSkill(TERef& out) override;
};
class TCMultiBoltS : public TCAbstractMultiBoltS {
  TE_CLASS_INFO(TCMultiBoltS, TCAbstractMultiBoltS, 0x464720)

 public:
  int32_t Use(const TSkillUseRequest& request, const char** message) override;
};

class TCTwinMultiBoltSR : public TCAbstractMultiBoltSR {
  TE_CLASS_INFO(TCTwinMultiBoltSR, TCAbstractMultiBoltSR, 0x464723)

 public:
  // The multi-bolt's fields, then 100 "TriggerSrc2", 101 "TriggerDst2".
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "MultiBolt (Twin)"; }
  void CreateSkill(TERef& out) override;

  TEVector3 triggerSource2 = {0.0f, 0.0f, 0.0f};
  TEVector3 triggerDestination2 = {0.0f, 0.0f, 0.0f};
};
class TCTwinMultiBoltS : public TCAbstractMultiBoltS {
  TE_CLASS_INFO(TCTwinMultiBoltS, TCAbstractMultiBoltS, 0x464722)

 public:
  int32_t Use(const TSkillUseRequest& request, const char** message) override;
};

// The character's bolt skill: at its appearance's level, else at level 0.
TCBoltS* FindBoltSkill(TCharacterE* character);

// The ranged, projectile and bolt families, each live skill after its
// resource, then the two projectile records and the range record.
// The owner services the skill base asks (mana, its spending).
void InstallCharacterSkillServices();
