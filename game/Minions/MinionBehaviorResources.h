// The minion behaviour resources: the designer's tuning of each minion
// behaviour, read from the character resource's behaviour list. Every class
// writes the whole field chain of its bases before its own fields; a minion
// behaviour resource is accepted by minion character resources only.
#pragma once
#include <cstdint>

#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Settings/Records/TargetPriorities.h"

// 55 "Blink Allowed" (1). Abstract: makes no behaviour.
class TMinionBehaviorR : public TCBehaviorResource {
  // The macro takes the class, its direct C++ base and the class id. VT_ROW takes its ids from the
  // class, so the base named here has to follow the real inheritance.
  TE_CLASS_INFO(TMinionBehaviorR, TCBehaviorResource, 0x46402d)

 public:
  // Compared by id in AcceptsCharacterResource, which spares this header an include of the minion
  // resource class.
  static constexpr uint32_t kMinionResourceClassId = 0x464028;  // TMinionR

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // A minion resource (a mounted minion's too); nothing else.
  bool AcceptsCharacterResource(TCharacterR* kind) override;

  // Every minion resource inherits this flag, whatever its colour. It is a byte because the
  // stream's byte call and the Bool property both work on it directly.
  uint8_t blinkAllowed = 1;
};

// 100 "Sync Cloaking With Leader" (1).
class TFollowMBR : public TMinionBehaviorR {
  // Adds one flag to the base and overrides both field methods to carry it; a field missing from
  // either would not be stored, or not be editable.
  TE_CLASS_INFO(TFollowMBR, TMinionBehaviorR, 0x464905)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return "Follow (minion)"; }
  void CreateBehavior(TERef& out) override;

  // By its property text, 1 lets the minion cloak as soon as the leader can, and 0 leaves the
  // normal cloaking delays in force.
  uint8_t syncCloakingWithLeader = 1;
};

// Has no fields of its own, so the inherited field methods suffice and blinkAllowed is the only
// minion tuning it carries.
class TDefendMBR : public TMinionBehaviorR {
  TE_CLASS_INFO(TDefendMBR, TMinionBehaviorR, 0x464910)

 public:
  const char* GetDisplayName() override { return "Minion Defend"; }
  void CreateBehavior(TERef& out) override;
};

// Differs from TDefendMBR only in its id, its display name and the behaviour it makes.
class TBullyMBR : public TMinionBehaviorR {
  TE_CLASS_INFO(TBullyMBR, TMinionBehaviorR, 0x46bdff)

 public:
  const char* GetDisplayName() override { return "Minion Bully"; }
  void CreateBehavior(TERef& out) override;
};

// The send behaviour is made by the minion when the player sends it, never
// by its resource; the resource is a candidate of every mode.
class TSendMBR : public TMinionBehaviorR {
  TE_CLASS_INFO(TSendMBR, TMinionBehaviorR, 0x469028)

 public:
  const char* GetDisplayName() override { return "Send (minion)"; }
  // There is no CreateBehavior override here, so a call on this resource gets the inherited one.
  int32_t GetCandidateKind() override { return kCandidateAlways; }
};

// Like the search and drown resources, it is a candidate of every mode, but unlike the send
// resource it makes its own behaviour.
class TSweepMBR : public TMinionBehaviorR {
  TE_CLASS_INFO(TSweepMBR, TMinionBehaviorR, 0x469029)

 public:
  const char* GetDisplayName() override { return "Sweep (minion)"; }
  int32_t GetCandidateKind() override { return kCandidateAlways; }
  void CreateBehavior(TERef& out) override;
};

// Carries the same settings as TSweepMBR; the separate class exists to the code as another id,
// name and created behaviour.
class TSearchMBR : public TMinionBehaviorR {
  TE_CLASS_INFO(TSearchMBR, TMinionBehaviorR, 0x46902a)

 public:
  const char* GetDisplayName() override { return "Search (minion)"; }
  int32_t GetCandidateKind() override { return kCandidateAlways; }
  void CreateBehavior(TERef& out) override;
};

class TDrownMBR : public TMinionBehaviorR {
  TE_CLASS_INFO(TDrownMBR, TMinionBehaviorR, 0x46902c)

 public:
  const char* GetDisplayName() override { return "Drown (minion)"; }
  int32_t GetCandidateKind() override { return kCandidateAlways; }
  // The only resource here that overrides this answer; the others keep the inherited one.
  bool SupportsStumbleInterrupt() override { return false; }
  void CreateBehavior(TERef& out) override;
};

// The obelisk behaviours are entered by their task, never by a mode.
class TStandOnPossessionObeliskMBR : public TMinionBehaviorR {
  TE_CLASS_INFO(TStandOnPossessionObeliskMBR, TMinionBehaviorR, 0x46bc85)

 public:
  const char* GetDisplayName() override { return "Stand On Possession Obelisk (minion)"; }
  // 0 takes the resource out of the choice by mode, in contrast to the kCandidateAlways of the
  // four resources above. CreateBehavior is still overridden, because the behaviour has to be made
  // once it is asked for.
  int32_t GetCandidateKind() override { return 0; }
  void CreateBehavior(TERef& out) override;
};

// A sibling of the stand resource and not a subclass, so a kind check for one does not match the
// other.
class TDanceRoundPossessionObeliskMBR : public TMinionBehaviorR {
  TE_CLASS_INFO(TDanceRoundPossessionObeliskMBR, TMinionBehaviorR, 0x46bc86)

 public:
  const char* GetDisplayName() override { return "Dance Round Possession Obelisk (minion)"; }
  int32_t GetCandidateKind() override { return 0; }
  void CreateBehavior(TERef& out) override;
};

// 100 "Attack Immune Targets" (1).
class TGuardMBR : public TMinionBehaviorR {
  // Base of the brown, blue, red and stealth green guards, which all inherit the immune target
  // flag. A field added here reaches the four of them, but not TGreenGuardMBR.
  TE_CLASS_INFO(TGuardMBR, TMinionBehaviorR, 0x46a00d)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return "Guard(Minion)"; }
  void CreateBehavior(TERef& out) override;

  // With 1, candidates immune to the damage are still picked as targets. TRedGuardMBR has
  // canTargetImmune besides this one; the two are stored separately, as 100 and 202.
  uint8_t attackImmuneTargets = 1;
};

class TBrownGuardMBR : public TGuardMBR {
  TE_CLASS_INFO(TBrownGuardMBR, TGuardMBR, 0x46a019)

 public:
  const char* GetDisplayName() override { return "Brown Guard"; }
  void CreateBehavior(TERef& out) override;
};

// Derives from the brown guard, not from TGuardMBR, so whatever is added to TBrownGuardMBR also
// applies to blue.
class TBlueGuardMBR : public TBrownGuardMBR {
  TE_CLASS_INFO(TBlueGuardMBR, TBrownGuardMBR, 0x46a038)

 public:
  const char* GetDisplayName() override { return "Blue Guard"; }
  void CreateBehavior(TERef& out) override;
};

// 200-204 the target permissions, 207 the target priority link, 209
// boltable inanimate targets.
class TRedGuardMBR : public TGuardMBR {
  // The red guard chooses targets by its own permissions and priorities, which is why it alone
  // among the TGuardMBR subclasses overrides the link methods.
  TE_CLASS_INFO(TRedGuardMBR, TGuardMBR, 0x46a01b)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The base's, then the priority set among the game data's.
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  // Has to mirror ResolveLinks: a link added to one needs its counterpart in the other.
  void ReleaseLinks() override;
  const char* GetDisplayName() override { return "Red Guard"; }
  void CreateBehavior(TERef& out) override;

  // By default friendly and inanimate targets are off, while immune, player controlled and
  // non-player controlled ones are on. These values repeat the defaults passed in SerializeFields.
  uint8_t canTargetFriendly = 0;
  uint8_t canTargetInanimate = 0;
  uint8_t canTargetImmune = 1;
  uint8_t canTargetPlayerControlled = 1;
  uint8_t canTargetNonPlayerControlled = 1;
  // Held by value, so it lives exactly as long as the resource. ResolveLinks fills it in and
  // ReleaseLinks unresolves it.
  TTargetPriorityLink targetPriorities;
  uint8_t canTargetBoltableInanimate = 0;
};

// 200 "Skill Level" (0; a negative set stores 0).
class TGreenGuardStealthMBR : public TGuardMBR {
  // Needs no link methods: a skill level is a plain number, and the class holds no priority link.
  TE_CLASS_INFO(TGreenGuardStealthMBR, TGuardMBR, 0x46a03a)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return "Green Guard (Stealth, Non-Flag)"; }
  void CreateBehavior(TERef& out) override;

  // A set of -1 ends as 0. The field is signed, so the negative value can land before it is
  // clamped.
  int32_t skillLevel = 0;
};

// Not a guard resource: 200 the priority link, 201-203, 204 friendly
// targets (stored only), 206-210.
class TGreenGuardMBR : public TMinionBehaviorR {
  // Because it does not derive from TGuardMBR, code that tests for or casts to that class will not
  // accept it, and it repeats the immune target flag as a field of its own.
  TE_CLASS_INFO(TGreenGuardMBR, TMinionBehaviorR, 0x46a034)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;
  const char* GetDisplayName() override { return "Green Guard"; }
  void CreateBehavior(TERef& out) override;

  TTargetPriorityLink targetPriorities;
  // The floats here are in seconds, except assistAttachRangeDeviation and
  // jumpBackIntoStealthDistance, which are in metres. Property sets keep them all at 0.0 or above.
  float stealthedFirstAttackDelay = 1.0f;
  float stealthedTargetingRetryDelay = 0.5f;
  // Measured as touch distance between characters. It caps how far outside the attach volume a
  // minion may join others already on the victim: 3.0 allows up to three metres.
  float assistAttachRangeDeviation = 3.0f;
  uint8_t attackFriendlyTargets = 0;
  // The distance to the formation's centre: with 10.0, a minion 8 metres away jumps straight back
  // into stealth, while one 12 metres away jumps off and walks.
  float jumpBackIntoStealthDistance = 10.0f;
  uint8_t allowSneakAttack = 1;
  int32_t skillLevel = 0;
  float attachedStrikeRecoveryIdleDuration = 3.0f;
  uint8_t attackImmuneTargets = 1;
};

// 92 "Move Mode" (1), the walk towards the flag.
class TFlagMBR : public TMinionBehaviorR {
  // Base of the four coloured flag resources, which inherit the move mode and its field methods
  // and change only the name and the behaviour made.
  TE_CLASS_INFO(TFlagMBR, TMinionBehaviorR, 0x46a013)

 public:
  // Tells the property system which enumeration moveMode belongs to; the field itself is a plain
  // int32_t.
  static constexpr uint32_t kMoveModePropertyType = 0x464303;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;

  int32_t moveMode = 1;
};

class TBrownFlagMBR : public TFlagMBR {
  TE_CLASS_INFO(TBrownFlagMBR, TFlagMBR, 0x46a015)

 public:
  const char* GetDisplayName() override { return "Brown Flag"; }
  void CreateBehavior(TERef& out) override;
};

// Follows the guards' pattern: blue sits below brown, while red and green derive from the common
// base.
class TBlueFlagMBR : public TBrownFlagMBR {
  TE_CLASS_INFO(TBlueFlagMBR, TBrownFlagMBR, 0x46a036)

 public:
  const char* GetDisplayName() override { return "Blue Flag"; }
  void CreateBehavior(TERef& out) override;
};

class TRedFlagMBR : public TFlagMBR {
  TE_CLASS_INFO(TRedFlagMBR, TFlagMBR, 0x46a017)

 public:
  const char* GetDisplayName() override { return "Red Flag"; }
  void CreateBehavior(TERef& out) override;
};

class TGreenFlagMBR : public TFlagMBR {
  TE_CLASS_INFO(TGreenFlagMBR, TFlagMBR, 0x46a030)

 public:
  const char* GetDisplayName() override { return "Green Flag"; }
  void CreateBehavior(TERef& out) override;
};

// Adds no fields. It has no display name override either, so it shows the inherited name; each
// coloured attack supplies its own.
class TAttackMBR : public TMinionBehaviorR {
  TE_CLASS_INFO(TAttackMBR, TMinionBehaviorR, 0x46a021)

 public:
  void CreateBehavior(TERef& out) override;
};

class TBrownAttackMBR : public TAttackMBR {
  TE_CLASS_INFO(TBrownAttackMBR, TAttackMBR, 0x46a01d)

 public:
  const char* GetDisplayName() override { return "Brown Attack"; }
  void CreateBehavior(TERef& out) override;
};

class TBlueAttackMBR : public TAttackMBR {
  TE_CLASS_INFO(TBlueAttackMBR, TAttackMBR, 0x46a02c)

 public:
  const char* GetDisplayName() override { return "Blue Attack"; }
  void CreateBehavior(TERef& out) override;
};

// Sits below blue, unlike the red guard and red flag, which derive from the plain class. A change
// to TBlueAttackMBR therefore reaches the red attack too.
class TRedAttackMBR : public TBlueAttackMBR {
  TE_CLASS_INFO(TRedAttackMBR, TBlueAttackMBR, 0x46a01f)

 public:
  const char* GetDisplayName() override { return "Red Attack"; }
  void CreateBehavior(TERef& out) override;
};

// 100 "Encirclement Attach Delay (>= 0.0) (s)" (0.0).
class TGreenAttackMBR : public TAttackMBR {
  // The only attack resource with a field of its own, and so the only one that overrides the two
  // field methods.
  TE_CLASS_INFO(TGreenAttackMBR, TAttackMBR, 0x46a02e)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return "Green Attack (slot-based)"; }
  void CreateBehavior(TERef& out) override;

  // Seconds during which an encircling green minion may not attach; the default of 0.0 imposes no
  // wait.
  float encirclementAttachDelay = 0.0f;
};
