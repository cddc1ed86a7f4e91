// The run-and-gun tracker: a character whose skills hold a run-and-gun skill
// shoots at enemies while it goes on with whatever else it does. The tracker
// chooses a target among the interaction partners (or takes the character's
// own attack target), bends the upper body towards it with an aim-at
// deformation, decides when a volley may go and fires it through the
// character's appearance skill.
//
// Simulation thread only; owned and updated by its character.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Resources/CharacterSkills.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Core/Hostility.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "kz/Core/KZResourceLink.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/World/KZHookUp.h"

class TCharacterE;
class TKZEntity;

// What a skill's use is handed: the target, the launch point, a projectile
// that replaces the skill's own (none: its own).
struct TCSkillUseRequest {
  TMoveTarget target;
  int32_t values[3] = {0, 0, 0};
  uint8_t flag = 0;
  int32_t value = 0;
  TEVector3 launchPoint = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TERef projectile;
  float factor = 1.0f;
};
void InitSkillUseRequest(TCSkillUseRequest* request);

// Whom an owner may target: its five flags (friendly, inanimate, immune,
// player characters, other characters) and the damage it would deal.
struct TCTargetTest {
  enum Flag : int32_t { kFriendly = 0, kInanimate, kImmune, kPlayerCharacter, kOtherCharacter, kFlagCount };
  TERef owner;  // TCharacterE
  uint8_t ownerIsMinion = 0;
  uint8_t canTarget[kFlagCount] = {};
  TDamageValues damage;
};
void InitTargetTest(TCTargetTest* test);
void SetTargetTestOwner(TCharacterE* owner, TCTargetTest* test);
// Hostile characters always; friendly or neutral ones with the friendly
// flag; player characters (of a player's group) with their flag, other
// characters with theirs; anything else with the inanimate flag.
bool TargetTestAccepts(const TCTargetTest& test, TKZEntity* candidate);

// The stored records of the run-and-gun settings. They read and write the
// fields of the resource they are bound to (the links and hook-up too).
class TCRunAndGunSR;
class TCRAGSTargetingR : public TEObject {
  TE_CLASS_INFO(TCRAGSTargetingR, TEObject, 0x464765)

 public:
  // 80-84 the five target flags, 85 "Target Priorities", 86 and 87 the yaw
  // and pitch angular velocities (deg/s; 0 or less stores 0).
  void SerializeFields(TEStorageStream* stream) override;
  TCRunAndGunSR* bound = nullptr;  // not counted
};
class TCRAGSMinionSpecificR : public TEObject {
  TE_CLASS_INFO(TCRAGSMinionSpecificR, TEObject, 0x464766)
};
class TCRAGSUseRestrictionsR : public TEObject {
  TE_CLASS_INFO(TCRAGSUseRestrictionsR, TEObject, 0x46476a)

 public:
  // 40-43 allowed while stationary, moving, turning, skidding.
  void SerializeFields(TEStorageStream* stream) override;
  TCRunAndGunSR* bound = nullptr;  // not counted
};
class TCRAGSFiringRestrictionsR : public TEObject {
  TE_CLASS_INFO(TCRAGSFiringRestrictionsR, TEObject, 0x46476f)

 public:
  // 40 "Enabled", 41 "Aim Direction Hook-Up", 42 the deviation angle (the
  // cosine follows it).
  void SerializeFields(TEStorageStream* stream) override;
  TCRunAndGunSR* bound = nullptr;  // not counted
};

// The run-and-gun skill's settings.
class TCRunAndGunSR : public TCSkillResource {
  TE_CLASS_INFO(TCRunAndGunSR, TCSkillResource, 0x464763)

 public:
  // The skill's fields, then 80 "Targeting", 81 "Minion Specific", 82
  // "Projectile", 83 "OnlyWhenBoosted", 84 "Use Restrictions", 85 the burst
  // count, 86 "Deformation", 87 "Firing Restrictions".
  void SerializeFields(TEStorageStream* stream) override;
  void CreateSkill(TERef& out) override;
  int32_t ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  // 0 or less stores 0.
  void SetYawVelocity(float degreesPerSecond);
  void SetPitchVelocity(float degreesPerSecond);
  // Clamped to [0, 180]; the cosine follows.
  void SetMaxDeviationAngle(float degrees);

  const char* GetDisplayName() const override { return "Run & Gun"; }
  TTargetPrioritySet* GetPrioritySet() const { return targetPriorities.GetSet(); }

  // "Targeting".
  uint8_t canTarget[TCTargetTest::kFlagCount] = {0, 0, 0, 1, 1};
  TTargetPriorityLink targetPriorities;
  TERef projectile;  // replaces the appearance skill's own; none: its own
  TKZResourceLink projectileLink;  // "Projectile"; resolved into `projectile`
  uint8_t onlyWhenBoosted = 0;
  int32_t burstCount = 1;  // "Multi-Bolt Burst Count (>= 1)"
  TAimAtDeformationLink deformation;
  // "Firing Restrictions".
  uint8_t restrictionsEnabled = 0;
  TKZHookUpR aimHookUp;
  float maxDeviationAngle = 10.0f;  // degrees
  float restrictionCosine = 0.98480775f;
  // "Targeting"'s angular velocities (deg/s) and "Use Restrictions",
  // indexed by the movement restrictions below.
  float yawVelocity = 90.0f;
  float pitchVelocity = 90.0f;
  uint8_t allowedWhile[4] = {0, 1, 1, 1};
};

// The movement states "Use Restrictions" tell apart, as indices of its flags.
enum : int32_t {
  kAllowedWhileStationary = 0,
  kAllowedWhileMoving = 1,
  kAllowedWhileTurning = 2,
  kAllowedWhileSkidding = 3,
};
// A character's movement state: skidding (its motion or its skid
// animation), turning (a turn or turn animation playing), moving (along a
// heading or a track, or its move animation), else stationary.
int32_t MovementRestrictionOf(const TCharacterE* character);

class TCRunAndGunS : public TCSkill {
  TE_CLASS_INFO(TCRunAndGunS, TCSkill, 0x464764)

 public:
  // The one given, else the one the skill was made from.
  TCRunAndGunSR* GetResource() const { return (skillResource.Get() ? skillResource : resource).As<TCRunAndGunSR>(); }
  // Refused (-1) while the block lock is held; the lock's count never goes
  // below 0.
  int32_t TestUsable() const { return blockLockCount > 0 ? -1 : 0; }
  bool IsUsable() const { return blockLockCount <= 0; }
  int32_t Use(const TSkillUseRequest& request, const char** message) override {
    return IsUsable() ? TCSkill::Use(request, message) : -1;
  }
  // Whether the owner may fire now (0) or not (-1): the mana cost ("Out of
  // mana!"), the block lock, a dead or attached owner (state 0x4000), an
  // interrupt, jump or tunnel action running, then the use restriction of
  // the owner's movement state.
  int32_t CanFire(const TSkillUseRequest& request, const char** message) const;

  TERef skillResource;  // TCRunAndGunSR
  int32_t blockLockCount = 0;
};

// What the tracker asks of the skills and minions; each answer is installed
// by the subsystem that has it. Without one, the default is stated beside it.
struct TCRunAndGunServices {
  // The appearance skill's use with the request. None: the skill's plain use.
  int32_t (*useSkill)(TCSkill* skill, const TCSkillUseRequest& request) = nullptr;
  // After a volley (a bolt skill raises the owner's bolt hold). None: nothing.
  void (*afterUse)(TCSkill* skill, TCharacterE* owner) = nullptr;
  // The damage values of the skill's resource; false when it has none.
  // None: zero damage.
  bool (*skillDamage)(TCSkill* skill, TDamageValues* out) = nullptr;
  // Whether a minion is boosted. None: never.
  bool (*isBoosted)(TCharacterE* minion) = nullptr;
};
void SetRunAndGunServices(const TCRunAndGunServices& services);

class TCRunAndGunTracker : public TEObject {
  TE_CLASS_INFO(TCRunAndGunTracker, TEObject, 0x463097)

 public:
  enum State : int32_t {
    kUnbound = 0,
    kSearching = 1,
    kPassing = 2,
    kAiming = 3,
    kFired = 4,
    kSwitchedOff = 5,
  };

  TCRunAndGunTracker();
  ~TCRunAndGunTracker() override;

  // Every field but the hostility link back to its first value.
  void Reset();
  // Bound, the hostility link owned by `owner`, then searching.
  void Bind();
  void SetRunAndGunSkill(TCRunAndGunS* skill);
  void Update(int64_t elapsed);
  void SetState(int32_t newState);
  // False without an output, or while the target names no entity and has
  // no position.
  bool GetAimPoint(TEVector3* out) const;

  // The steps of the state machine.
  void UpdateTarget();
  int32_t FindBestTarget(TMoveTarget* outTarget, TEVector3* outAim);
  float ScoreCandidate(const TCSkillRangeResult& range, TKZEntity* candidate, bool* excluded) const;
  int32_t BuildTargetTest(TCTargetTest* test) const;
  bool CanFire() const;
  bool IsAimWithinRestriction();
  void StartAim();
  void StopAim();
  int32_t Fire();
  TCRunAndGunSR* GetSettings() const;

  TCharacterE* owner = nullptr;  // not counted
  uint8_t bound = 0;
  int32_t state = kUnbound;
  int32_t enableCount = 0;
  TMoveTarget target;
  TEVector3 aimPoint = {0.0f, 0.0f, 0.0f};
  THostilityLink hostilityLink;
  TERef appearanceSkill;  // TCSkill
  TERef runAndGunSkill;   // TCRunAndGunS
  TERef aimDeformation;   // TAimAtDeformation
  uint8_t useAimHookUp = 0;
  TKZHookUpInstance aimHookUp;
  uint8_t firing = 0;
};

// Whether an aim point lies inside the firing cone of a hook-up's pose: the
// cosine of its deviation from the pose's forward axis at least `cosine`.
bool IsWithinFiringCone(const TKZHookUpPose& pose, const TEVector3& aim, float cosine);

void RegisterRunAndGunClasses();
