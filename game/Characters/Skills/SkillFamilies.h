// The skill families beyond the ranged ones: area attacks, heals and
// resurrections; the data-only skills minion behaviours read; the passive
// strike modifiers and reactions, shake and force field; consume; and the
// player's toggle spells. Each resource reads its fields in archive order,
// answers its display name and level and creates its own live skill.
//
// What each does at its trigger beyond queueing its action (area damage,
// attaching, the effects it places) comes with the effects and actions it
// drives; here the live skills carry the queueing, the checks that need no
// effect and the values their behaviours read.
//
// Simulation thread only; no locks.
#pragma once
#include <array>
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Characters/Skills/BehaviorSkills.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Entity/Values/EntityFilter.h"
#include "game/Settings/Records/AttachPoints.h"
#include "game/Skills/SkillResources.h"
#include "kz/Core/KZResourceLink.h"
#include "render/Geometry/REGeometry.h"
#include "sound/Multimedia.h"

// The area action's class.
constexpr uint32_t kRangedAreaSkillActionClassId = 0x464465;
constexpr uint32_t kHealSkillActionClassId = 0x464444;
constexpr uint32_t kResurrectSkillActionClassId = 0x464467;
// The behaviour a corpse being resurrected waits in.
constexpr uint32_t kResurrectedBehaviorClassId = 0x46407f;

// ---- Area, heal and resurrect -------------------------------------------------------

class TCRangedAreaSR : public TCCustomRangedSR {
  TE_CLASS_INFO(TCRangedAreaSR, TCCustomRangedSR, 0x464727)

 public:
  // The custom ranged fields, then 80 "Damage" (embedded), 81
  // "DamageRadius", 82 "CanCollapse", 83 "TotalShots", 84 "RepeatDelay
  // (s)", 85 "Effects", 86 "CenterMM", 87 and 88 the middle and end
  // animations, 89-91 the start, middle and end media, 92 "GMajorMM", 93
  // "GMinorMM", 94-97 their delays and radii (97 is 6 when absent), 98
  // "InitialDelay (s)", 99 "ImpactMM".
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Area Attack"; }
  void CreateSkill(TERef& out) override;
  // The base links, both animations and the seven media.
  int32_t ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  // The centre, start, middle, end, major, minor and impact media.
  std::array<TMultimediaR*, 7> Media();
  virtual int32_t GetTotalShots() const { return totalShots; }
  virtual void SetTotalShots(int32_t count) { totalShots = count; }

  TDamageValues damage;
  float damageRadius = 5.0f;
  bool canCollapse = true;
  int32_t totalShots = 5;
  float repeatDelay = 1.0f;  // seconds
  TCEffectRList effects;
  TMultimediaR centerMedia;
  TKZAnimationLink middleAnimation;
  TKZAnimationLink endAnimation;
  TMultimediaR startMedia;
  TMultimediaR middleMedia;
  TMultimediaR endMedia;
  TMultimediaR majorMedia;
  TMultimediaR minorMedia;
  float majorDelay = 1.0f;  // seconds
  float minorDelay = 0.1f;
  float majorRadius = 1.0f;  // metres
  float minorRadius = 5.0f;
  float initialDelay = 0.0f;  // seconds
  TMultimediaR impactMedia;
};
class TCRangedAreaS : public TCCustomRangedS {
  TE_CLASS_INFO(TCRangedAreaS, TCCustomRangedS, 0x464726)

 public:
  // Queues the area action with the ranged request and the area's media,
  // delays, ticks and animations.
  int32_t Use(const TSkillUseRequest& request, const char** message) override;
  // The area request Use queues.
  void FillAreaRequest(const TSkillUseRequest& request, SkillActionRecord* out) const;
  // One tick at the resolved point: the resource's damage, effects and
  // impact media inside "DamageRadius", dealt in the owner's world; the
  // owner's side is spared unless the skill hits friends or the request's
  // flag byte is set; the fire pillar spares everything but characters. 0
  // (a negative or NaN radius deals nothing); -1 without an owner or
  // resource.
  int32_t Apply(const TRangedTriggerData& data) override;
  virtual bool HitsFriendlies() const { return false; }
  virtual bool AffectsObjects() const { return true; }
  // The ignite notice (0x70019, values 75 and 3, from the source) to every
  // flammable object inside the sphere; a physical tick of a skill that
  // affects objects sends it.
  static void NoticeFlammables(TCharacterE* source, const TRESphere& sphere);
};

// The fire storm hits friends too; it keeps no tick count of its own.
class TCFireStormSR : public TCRangedAreaSR {
  TE_CLASS_INFO(TCFireStormSR, TCRangedAreaSR, 0x464729)

 public:
  const char* GetDisplayName() const override { return "Fire Storm"; }
  void CreateSkill(TERef& out) override;
  int32_t GetTotalShots() const override { return -1; }
  void SetTotalShots(int32_t) override {}
};
class TCFireStormS : public TCRangedAreaS {
  TE_CLASS_INFO(TCFireStormS, TCRangedAreaS, 0x464728)

 public:
  bool HitsFriendlies() const override { return true; }
};

// The fire pillar leaves objects alone.
class TCFirePillarSR : public TCRangedAreaSR {
  TE_CLASS_INFO(TCFirePillarSR, TCRangedAreaSR, 0x46472b)

 public:
  const char* GetDisplayName() const override { return "Fire Pillar"; }
  void CreateSkill(TERef& out) override;
  int32_t GetTotalShots() const override { return -1; }
  void SetTotalShots(int32_t) override {}
};
class TCFirePillarS : public TCRangedAreaS {
  TE_CLASS_INFO(TCFirePillarS, TCRangedAreaS, 0x46472a)

 public:
  bool AffectsObjects() const override { return false; }
};

class TCHealSR : public TCCustomRangedSR {
  TE_CLASS_INFO(TCHealSR, TCCustomRangedSR, 0x46470b)

 public:
  // The custom ranged fields, then 90 "HitPoints" (10).
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Heal"; }
  void CreateSkill(TERef& out) override;

  int32_t hitPoints = 10;
};

class TCResurrectSR : public TCCustomRangedSR {
  TE_CLASS_INFO(TCResurrectSR, TCCustomRangedSR, 0x46470d)

 public:
  // The custom ranged fields, then 90 "On-the-spot" (false).
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Resurrect"; }
  void CreateSkill(TERef& out) override;

  bool onTheSpot = false;
};

class TCBlueMinionResurrectSR : public TCSkillResource {
  TE_CLASS_INFO(TCBlueMinionResurrectSR, TCSkillResource, 0x46475b)

 public:
  // The skill's fields, then 80 the default search radius, 81 "Level", 82
  // the radius while guarding the flag, 83 "Restored Life (%)", 84 the
  // regeneration bonus during pick-up.
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Blue Minion Resurrect"; }
  int32_t GetLevel() const override { return level; }
  void CreateSkill(TERef& out) override;
  // Clamped to [0, 100].
  void SetRestoredLife(float percent);

  float searchRadius = 1.0f;
  int32_t level = 0;
  float guardingSearchRadius = 20.0f;
  float restoredLife = 50.0f;  // percent
  float pickUpRegenBonus = 0.0f;  // HP/s
};
class TCBlueMinionResurrectS : public TCSkill {
  TE_CLASS_INFO(TCBlueMinionResurrectS, TCSkill, 0x46475a)
};

class TCRedChampionFlamePillarSR : public TCSkillResource {
  TE_CLASS_INFO(TCRedChampionFlamePillarSR, TCSkillResource, 0x46475d)

 public:
  // The skill's fields, then 80 "Champion Level", 82 the summed minion DPS
  // scale, 83 "Bonus Damage Values" (embedded), 84 the charge-up, 85 the
  // repeat delay, 86 "Flame Pillar", 87 and 88 the attack range overrides.
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Red Champion Flame Pillar"; }
  int32_t GetLevel() const override { return championLevel; }
  void CreateSkill(TERef& out) override;
  int32_t ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  // As the range record's: negative stores -1; a minimum above a
  // non-negative maximum raises it, a maximum below a non-negative minimum
  // lowers it.
  void SetOverrideMinRange(float value);
  void SetOverrideMaxRange(float value);

  int32_t championLevel = 0;
  float dpsScale = 1.0f;
  TDamageValues bonusDamage;
  float chargeUpDuration = 1.0f;  // seconds
  float repeatDelay = 4.0f;       // seconds
  TKZResourceLink flamePillar;
  float overrideMinRange = -1.0f;
  float overrideMaxRange = -1.0f;
};
class TCRedChampionFlamePillarS : public TCSkill {
  TE_CLASS_INFO(TCRedChampionFlamePillarS, TCSkill, 0x46475e)
};

// ---- Global: strike modifiers, reactions, shake and force field ---------------------

class TCCriticalStrikeSR : public TCGlobalSR {
  TE_CLASS_INFO(TCCriticalStrikeSR, TCGlobalSR, 0x464715)

 public:
  // The skill's fields, then 31 "Damage Bonus" (embedded), 32 "Level".
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Critical Strike"; }
  bool IsPassive() const override { return true; }
  int32_t GetLevel() const override { return level; }
  void CreateSkill(TERef& out) override;

  TDamageValues damageBonus;
  int32_t level = 0;
};
class TCCriticalStrikeS : public TCGlobalS {
  TE_CLASS_INFO(TCCriticalStrikeS, TCGlobalS, 0x464714)
};

class TCSneakAttackStrikeSR : public TCGlobalSR {
  TE_CLASS_INFO(TCSneakAttackStrikeSR, TCGlobalSR, 0x46475f)

 public:
  // The skill's fields, then 101 "Damage Bonus" (embedded), 102 "Level".
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Sneak Attack Strike"; }
  bool IsPassive() const override { return true; }
  int32_t GetLevel() const override { return level; }
  void CreateSkill(TERef& out) override;

  TDamageValues damageBonus;
  int32_t level = 0;
};
class TCSneakAttackStrikeS : public TCGlobalS {
  TE_CLASS_INFO(TCSneakAttackStrikeS, TCGlobalS, 0x464760)
};

class TCKnockbackSR : public TCGlobalSR {
  TE_CLASS_INFO(TCKnockbackSR, TCGlobalSR, 0x464717)

 public:
  // The skill's fields, then 50 "Damage Threshold (0-1)", 51 "Duration (s)".
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Knockback (OLD - REMOVE)"; }
  bool IsPassive() const override { return true; }
  void CreateSkill(TERef& out) override;

  float damageThreshold = 0.9f;
  float duration = 1.0f;
};
class TCKnockbackS : public TCGlobalS {
  TE_CLASS_INFO(TCKnockbackS, TCGlobalS, 0x464716)
};

class TCPowerStrikeSR : public TCGlobalSR {
  TE_CLASS_INFO(TCPowerStrikeSR, TCGlobalSR, 0x464719)

 public:
  // The skill's fields, then 50 "Knockback Bonus (0-1)", 51 "Damage
  // Multiplier".
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Power Strike"; }
  bool IsPassive() const override { return true; }
  void CreateSkill(TERef& out) override;

  float knockbackBonus = 0.25f;
  float damageMultiplier = 1.5f;
};
class TCPowerStrikeS : public TCGlobalS {
  TE_CLASS_INFO(TCPowerStrikeS, TCGlobalS, 0x464718)
};

// Creates the character's hurt reaction (its threshold copied into it).
class TCHurtReactionSR : public TCGlobalSR {
  TE_CLASS_INFO(TCHurtReactionSR, TCGlobalSR, 0x46471f)

 public:
  // The skill's fields, then 50 "Health Threshhold (0-1)", 51 "Effects".
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Hurt Reaction"; }
  bool IsPassive() const override { return true; }
  void CreateSkill(TERef& out) override;

  float healthThreshold = 0.0f;
  TCEffectRList effects;
};

class TCShakeSR : public TCGlobalSR {
  TE_CLASS_INFO(TCShakeSR, TCGlobalSR, 0x46470f)

 public:
  // The skill's fields, then 100 "Attach Immunity Duration (s)", 101
  // "Prefer Water".
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Shake"; }
  void CreateSkill(TERef& out) override;
  // 0 or less stores 0.
  void SetAttachImmunity(float seconds);

  float attachImmunity = 3.0f;  // seconds
  bool preferWater = false;
};
class TCShakeS : public TCGlobalS {
  TE_CLASS_INFO(TCShakeS, TCGlobalS, 0x46470e)

 public:
  static constexpr int32_t kStartScriptEvent = 21;
  static constexpr int32_t kEndScriptEvent = 22;
  bool NeedsTarget() override { return false; }
  // Blocks attaching to the owner (not for the Eradicator, whose kind only
  // raises the event) and raises the start event.
  void OnActionStart() override;
  // Throws off everything attached to the owner and blocks attaching. 0;
  // -1 without an owner.
  int32_t Apply(const TSkillTriggerRecord& record, const TKZMoveDestination& destination) override;
  // The end event after a start event; a block this skill holds is lifted
  // after "Attach Immunity Duration (s)".
  void OnActionEnd() override;

  bool blockedAttach = false;
  bool startEventSent = false;

 private:
  void BlockAttaching();
};

class TCForceFieldSR : public TCGlobalSR {
  TE_CLASS_INFO(TCForceFieldSR, TCGlobalSR, 0x464758)

 public:
  // The skill's fields, then 50 "Damage" (embedded), 51 "Radius", 52
  // "TargetMM", 53 "Duration", 54 "Anti Projectile Collider", 55 "Knock
  // back Airborne Entities", 56 "Tick Start Delay", 57 "Tick Duration", 58
  // "Damage Entity Filter" (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Force Field"; }
  void CreateSkill(TERef& out) override;
  // 0 or less stores 0.
  void SetTickStartDelay(float seconds);
  // 0.001 or less stores 0.001.
  void SetTickDuration(float seconds);
  // The field's period count: the whole seconds of the duration
  // (saturating), -1 (until switched off) below 0.00001; 0 for a negative
  // or NaN duration, which makes no field.
  int32_t GetPeriodCount() const;

  TDamageValues damage;
  float radius = 1.0f;
  TMultimediaR targetMedia;
  float duration = 0.0f;  // seconds
  bool antiProjectileCollider = false;
  bool knockBackAirborne = false;
  float tickStartDelay = 1.0f;
  float tickDuration = 1.0f;
  TEntityFilter damageFilter;
};
class TCForceFieldS : public TCGlobalS {
  TE_CLASS_INFO(TCForceFieldS, TCGlobalS, 0x464759)

 public:
  bool NeedsTarget() override { return false; }
  // Switches the owner's field: a running one ends (and when it was this
  // script index's, that is all); else a new field of the resource starts.
  // -1, changing nothing, for a negative or NaN radius or duration.
  int32_t Apply(const TSkillTriggerRecord& record, const TKZMoveDestination& destination) override;
};

// ---- Consume -------------------------------------------------------------------------

class TCConsumeSR : public TCTouchSR {
  TE_CLASS_INFO(TCConsumeSR, TCTouchSR, 0x46471d)

 public:
  // The touch fields, then 70 "Effects", 71 "Duration (s)" (3).
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Consume"; }
  void CreateSkill(TERef& out) override;
  // 0 or less stores 0.
  void SetDuration(float seconds);

  TCEffectRList effects;
  float duration = 3.0f;
};
// Makes the consumed behaviour for a victim reserved at a consumer's mouth
// (the behaviours above install it at start-up): into `out`, bound to the
// victim with the request key, the held movement mode and the consume time
// (seconds); false, `out` empty, when the behaviour refuses the victim;
// true with `out` empty when no behaviour could be made.
using TConsumedHoldMaker = bool (*)(TCharacterE* victim, int32_t key, int32_t holdMode, float consumeSeconds,
                                    TERef& out);
void SetConsumedHoldMaker(TConsumedHoldMaker maker);

class TCConsumeS : public TCTouchS {
  TE_CLASS_INFO(TCConsumeS, TCTouchS, 0x46471c)

 public:
  static constexpr int32_t kMouthPointType = 3;
  static constexpr int32_t kHeldMovementMode = 20;
  // The touched victim, when the owner may attack it, is held at a mouth
  // point of the owner for "Duration (s)" (a consumed behaviour forced on
  // it); a victim the behaviour refuses gets its reserved point back. A
  // touch that holds nothing still counts as done (0, the mana charged);
  // -2, the point given back, when no behaviour can be made; -1 without an
  // owner.
  int32_t Apply(const TSkillTriggerRecord& record, const TKZMoveDestination& destination) override;
};

// The shockwave's blast: a damage event from the owner at its position plus
// "OffsetXYZ" turned by its orientation, "DamageRadius (m)" round, with the
// resource's damage, effects and airborne knock-back, sparing the owner's
// side unless it hits friends, dealt in the owner's world. 0; -1 without an
// owner.
int32_t BlastShockwave(TCharacterE* owner, const TCShockwaveSR& kind);
// The blast's push: every living character the owner perceives within
// "DamageRadius (m)" of the centre (the owner's side spared unless it hits
// friends) is driven back from the centre over the radius, tumbling by the
// damage's "TumbleChance (0-1)".
void DriveBackFromShockwave(TCharacterE* owner, const TCShockwaveSR& kind, const TEVector3& centre);

// The swing of a touch skill's use: the resource's rotation and angles, its
// distances and heights times the character's scale, from the origin (the
// character's position when an infinite coordinate leaves it unset) along
// the horizontal direction (the character's facing when zero). 0; -1
// without a resource, character or record.
int32_t BuildTouchSwing(const TCTouchSR* resource, TCharacterE* character, const TEVector3& origin,
                        const TEVector2& direction, TSwing* out);

// ---- The player's toggle spells ------------------------------------------------------

// Whether a match of several players runs (its mana rule): a network game
// unless another answer is installed; null restores that.
void SetToggleSkillMultiplayerTest(bool (*test)());

class TVorthaneToggleSR : public TCGlobalSR {
  TE_CLASS_INFO(TVorthaneToggleSR, TCGlobalSR, 0x464731)

 public:
  void CreateSkill(TERef& out) override;
  // "Mana" here; the shields their "Mana (MP)".
  virtual int32_t GetMultiplayerManaCost() const { return mana; }
  // The mana a trigger spends: the multiplayer cost in a match of several
  // players, else "Mana".
  int32_t GetTriggerManaCost() const;
};
class TVorthaneToggleS : public TCGlobalS {
  TE_CLASS_INFO(TVorthaneToggleS, TCGlobalS, 0x464730)

 public:
  // The family's effect class; -1 for none.
  virtual uint32_t GetEffectClassId() const { return static_cast<uint32_t>(-1); }
  // The family's effect, made by its class id when that class is known;
  // nothing otherwise.
  virtual void CreateEffect(TERef& out) const;
  // Spends the trigger's mana cost (a shortfall spends nothing and the spell
  // goes on), makes the family's effect and applies it.
  void OnTrigger(const TSkillTriggerRecord& record) override;
  // Sets the effect up from the resource and adds it to the owner's
  // effects: 0; -1 without an effect or owner.
  virtual int32_t ApplyEffect(const TSkillTriggerRecord& record, TEObject* effect);

 protected:
  // The set-up every toggle effect shares: the resource's name, until
  // ended, a tick a second.
  void FillSetup(TCEffectSetup* setup) const;
};

class TOAbstractShieldSR : public TVorthaneToggleSR {
  TE_CLASS_INFO(TOAbstractShieldSR, TVorthaneToggleSR, 0x464733)

 public:
  // The skill's fields, then 80 "Damage" (embedded), 81 "Radius", 83
  // "TargetMM", 84 "Mana/MaxHP" (0.1 when absent), 85 "Anti Projectile
  // Collider", 86 "Knock back Airborne Entities", 87 "Tick Start Delay",
  // 88 "Tick Duration", 89 "Mana (MP)".
  void SerializeFields(TEStorageStream* stream) override;
  void CreateSkill(TERef& out) override;
  int32_t GetMultiplayerManaCost() const override { return multiplayerMana; }
  // 0 or less stores 0.
  void SetTickStartDelay(float seconds);
  // 0.001 or less stores 0.001.
  void SetTickDuration(float seconds);

  TDamageValues damage;
  float radius = 1.0f;
  TMultimediaR targetMedia;
  float manaPerMaxHealth = 0.0f;
  bool antiProjectileCollider = false;
  bool knockBackAirborne = false;
  float tickStartDelay = 1.0f;
  float tickDuration = 1.0f;
  int32_t multiplayerMana = 5;  // per second
};
class TOAbstractShieldS : public TVorthaneToggleS {
  TE_CLASS_INFO(TOAbstractShieldS, TVorthaneToggleS, 0x464732)

 public:
  // The shield's ticks and radius into the effect.
  int32_t ApplyEffect(const TSkillTriggerRecord& record, TEObject* effect) override;
};

#define VT_SHIELD_PAIR(Name, ResourceId, SkillId, Display, EffectId)                          \
  class Name##SR : public TOAbstractShieldSR {                                                \
    TE_CLASS_INFO(Name##SR, TOAbstractShieldSR, ResourceId)                                   \
                                                                                              \
   public:                                                                                    \
    const char* GetDisplayName() const override { return Display; }                           \
    void CreateSkill(TERef& out) override;                                                    \
  };                                                                                          \
  class Name##S : public TOAbstractShieldS {                                                  \
    TE_CLASS_INFO(Name##S, TOAbstractShieldS, SkillId)                                        \
                                                                                              \
   public:                                                                                    \
    uint32_t GetEffectClassId() const override { return EffectId; }                           \
  };

VT_SHIELD_PAIR(TOShield, 0x464735, 0x464734, "Shield", 0x46b01d)
VT_SHIELD_PAIR(TOForceShield, 0x464737, 0x464736, "Force Shield", 0x46b01e)
VT_SHIELD_PAIR(TOInfernalShield, 0x464739, 0x464738, "Infernal Shield", 0x46b01f)
VT_SHIELD_PAIR(TOHeavenlyShield, 0x46473b, 0x46473a, "Heavenly Shield", 0x46b020)
#undef VT_SHIELD_PAIR

class TOAbstractMinionSR : public TVorthaneToggleSR {
  TE_CLASS_INFO(TOAbstractMinionSR, TVorthaneToggleSR, 0x46473d)

 public:
  // The skill's fields, then 80 "DamageBonus% (0-1)", 82 "HPBonus%
  // (0-1)", 83 "Resist Mod" (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  void CreateSkill(TERef& out) override;

  float damageBonus = 0.0f;
  float healthBonus = 0.0f;
  TDamageResists resistMod;
};
class TOAbstractMinionS : public TVorthaneToggleS {
  TE_CLASS_INFO(TOAbstractMinionS, TVorthaneToggleS, 0x46473c)

 public:
  // The cost check, then -1 when the owner is immune to the aura's effect.
  int32_t CanUse(const TSkillUseRequest& request, const char** message) override;
  // The bonuses and resistances into a bonus effect.
  int32_t ApplyEffect(const TSkillTriggerRecord& record, TEObject* effect) override;
};

#define VT_MINION_PAIR(Name, ResourceId, SkillId, Display, EffectId)                          \
  class Name##SR : public TOAbstractMinionSR {                                                \
    TE_CLASS_INFO(Name##SR, TOAbstractMinionSR, ResourceId)                                   \
                                                                                              \
   public:                                                                                    \
    const char* GetDisplayName() const override { return Display; }                           \
    void CreateSkill(TERef& out) override;                                                    \
  };                                                                                          \
  class Name##S : public TOAbstractMinionS {                                                  \
    TE_CLASS_INFO(Name##S, TOAbstractMinionS, SkillId)                                        \
                                                                                              \
   public:                                                                                    \
    uint32_t GetEffectClassId() const override { return EffectId; }                           \
  };

VT_MINION_PAIR(TODefenseMinion, 0x46473f, 0x46473e, "Defensive Minions", 0x46b027)
VT_MINION_PAIR(TOBerzerkMinion, 0x464741, 0x464740, "Berzerk Minions", 0x46b028)
VT_MINION_PAIR(TOTerrorMinion, 0x464743, 0x464742, "Legion of Terror", 0x46b029)
VT_MINION_PAIR(TOHonorMinion, 0x464745, 0x464744, "Legion of Honor", 0x46b02a)
#undef VT_MINION_PAIR

class TOAbstractHoldSR : public TVorthaneToggleSR {
  TE_CLASS_INFO(TOAbstractHoldSR, TVorthaneToggleSR, 0x464747)

 public:
  // The skill's fields, then 81 "Radius (m)", 83 "Mana/MaxHP" (0.1 when
  // absent).
  void SerializeFields(TEStorageStream* stream) override;
  void CreateSkill(TERef& out) override;

  float radius = 5.0f;
  float manaPerMaxHealth = 0.0f;
};
class TOAbstractHoldS : public TVorthaneToggleS {
  TE_CLASS_INFO(TOAbstractHoldS, TVorthaneToggleS, 0x464746)

 public:
  // The cost check; then the target must be a character of another side
  // that is not immune to the hold's effect (no message).
  int32_t CanUse(const TSkillUseRequest& request, const char** message) override;
  // A holder is set up with the spell's cost, its cost per health, the
  // trigger's target, the radius and (the slow spell) its value.
  int32_t ApplyEffect(const TSkillTriggerRecord& record, TEObject* effect) override;
  // As the ranged skills' rating, for characters only: minus the distance
  // of the target's resolved position along the reference's facing (the
  // one ahead rates best). 0; -1 for anything else or a target that does
  // not resolve.
  int32_t RateHoldTarget(TCharacterE* reference, const TMoveTarget& target, float* out) const;
};

class TOSlowSR : public TOAbstractHoldSR {
  TE_CLASS_INFO(TOSlowSR, TOAbstractHoldSR, 0x464749)

 public:
  // The hold fields, then 100 "Slow down scalar" (0.5).
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Slow"; }
  void CreateSkill(TERef& out) override;

  float slowScalar = 0.5f;
};
class TOSlowS : public TOAbstractHoldS {
  TE_CLASS_INFO(TOSlowS, TOAbstractHoldS, 0x464748)

 public:
  uint32_t GetEffectClassId() const override { return 0x46b02c; }
};

class TOEvilPresenceSR : public TVorthaneToggleSR {
  TE_CLASS_INFO(TOEvilPresenceSR, TVorthaneToggleSR, 0x464762)

 public:
  const char* GetDisplayName() const override { return "Evil Presence"; }
  void CreateSkill(TERef& out) override;
};
// Hands the owner's player its first unflagged possession obelisk task
// (the player's folder installs it); called once the spell's effect runs.
using TEvilPresenceClaim = void (*)(TCharacterE* owner);
void SetEvilPresenceClaim(TEvilPresenceClaim claim);

class TOEvilPresenceS : public TVorthaneToggleS {
  TE_CLASS_INFO(TOEvilPresenceS, TVorthaneToggleS, 0x464761)

 public:
  static constexpr int32_t kObeliskPrepared = 2;
  uint32_t GetEffectClassId() const override { return 0x46b05d; }
  // The cost check; then the target must be a possession obelisk prepared
  // for possession (no message).
  int32_t CanUse(const TSkillUseRequest& request, const char** message) override;
  // The source effect (until ended, a tick a second) on the owner, then the
  // claim.
  int32_t ApplyEffect(const TSkillTriggerRecord& record, TEObject* effect) override;
};
