// A player spell: the live object of one cast, from the spell manager's
// start until its stop. It drives the avatar's spell animation, its
// multimedia, the cast-at deformation that turns the avatar toward the
// targets and the perception through which creatures notice the magic.
//
// TPlayerStagedSpell adds the stage machine of the charged spells: 3
// charging, 4 Domination charging, 5 flatline, 6 Domination cast, 7
// Destruction cast, 8 ended. TWhipSpell is the quick spell of a tap.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"

class TCharacterE;
class TKZEntity;
class TKZLocalEntity;
class TPlayerSpellManager;
class TPreviewableSpellSettings;
class TSpellGlobalSettings;
class TWhipSpellSettings;

// What GetStage reports of a running spell beyond the stages.
constexpr int32_t kChargeStateWhipHit = 9;
constexpr int32_t kChargeStateWhipMiss = 10;
constexpr int32_t kChargeStatePossession = 11;
// The multimedia condition value handed with a spell's progress.
constexpr int32_t kSpellProgressCondition = 84;

class TPlayerSpell : public TEObject {
  TE_CLASS_INFO(TPlayerSpell, TEObject, 0x46bccb)

 public:
  static constexpr float kPerceptionRadius = 30.0f;
  static constexpr int32_t kMoveKind = 15;

  TPlayerSpell() = default;
  ~TPlayerSpell() override;

  // 1-15 of the spell operations.
  virtual int32_t Start();
  virtual void Stop();
  // False: the manager stops the spell.
  virtual bool Update(int64_t now, int64_t elapsed);
  virtual void OnButtonRelease() {}
  virtual void OnButtonPress() {}
  virtual void OnKeyFrame() {}
  virtual void Interrupt() {}
  virtual void SetTarget(TKZEntity* entity);
  virtual int32_t GetSpellType() const { return 0; }
  virtual int32_t GetStage() const { return 0; }
  virtual void GetTargets(std::vector<TKZEntity*>* out) const;
  virtual int32_t GetMoveKind() const { return kMoveKind; }
  virtual void GetPerceptionKind(int32_t* out) const { *out = 0; }
  virtual void OnDestructionFired() { fired = 1; }
  virtual void OnDominationFired() { fired = 1; }

  // The owner's avatar, or null.
  TCharacterE* GetAvatar() const;
  // The perception follows GetPerceptionKind: posted, refreshed or
  // withdrawn.
  void UpdatePerception();
  // The cast-at deformation aims at the targets (2 m above each, averaged),
  // or fades out once fired or without targets.
  void UpdateCastAtDeformation();
  // SpendMana of the manager.
  int32_t SpendMana(float cost);

  TERef target;  // TKZEntity
  uint8_t fired = 0;
  TPreviewableSpellSettings* settings = nullptr;  // not counted
  TSpellGlobalSettings* globalSettings = nullptr; // not counted
  TPlayerSpellManager* manager = nullptr;         // not counted
  TERef castAtDeformation;  // TPointAtDeformation on the avatar
  TERef perception;         // TSpellPerception in the world

 protected:
  void RemovePerception();
};

class TPlayerStagedSpell : public TPlayerSpell {
  TE_CLASS_INFO_WITH_BASE_ID(TPlayerStagedSpell, TPlayerSpell, 0x46bccb, 0x46bccb)

 public:
  enum Stage : int32_t {
    kStageNone = 0,
    kStageCharge = 3,
    kStageDominationCharge = 4,
    kStageFlatline = 5,
    kStageDominationCast = 6,
    kStageDestructionCast = 7,
    kStageEnded = 8,
  };

  bool Update(int64_t now, int64_t elapsed) override;
  void OnButtonRelease() override;
  void OnKeyFrame() override;
  void Interrupt() override;
  int32_t GetStage() const override { return stage; }
  void GetPerceptionKind(int32_t* out) const override;

  // 16-24.
  virtual void BeginCharge();
  virtual void EndCharge();
  virtual void BeginDominationCharge();
  virtual void CastDomination();
  virtual void BeginFlatline();
  virtual void UpdateDomination();
  virtual void CastDestruction();
  virtual void UpdateDestruction();
  virtual bool CycleMinion(int32_t direction) {
    (void)direction;
    return false;
  }

  int32_t stage = kStageNone;
  int64_t elapsed = 0;
  int64_t stageLength = 0;

 protected:
  void SetStage(int32_t newStage);
  // The freeze count of the player's control: taking adds 1, releasing
  // takes 1 away, never below 0.
  void TakeFreeze();
  void ReleaseFreeze();
  // A cast stage (6 or 7): mana, animation with its key frame, freeze
  // hand-over. A cast animation that names no animation fires at once and
  // its stage ends with the next update, so the button never stays busy.
  void Cast(int32_t castStage, float cost, float keyFrame, bool freeze);
  // The end of a cast stage once it has fired and its length has passed.
  void UpdateCast(bool freeze);
  // The level settings of the staged spells (null for another class).
  const class TPlayerSpellSettings* StagedSettings() const;
};

// The class information of a spell of the staged family that keeps the
// plain spell's work: its base is the staged spell by id and by name.
#define VT_STAGED_FAMILY_CLASS_INFO(Class, classId)                                   \
 public:                                                                              \
  static constexpr uint32_t kClassId = (classId);                                     \
  static constexpr uint32_t kBaseClassId = TPlayerStagedSpell::kClassId;              \
  static constexpr const char* kClassName = #Class;                                   \
  uint32_t GetClassId() const override { return kClassId; }                           \
  uint32_t GetBaseClassId() const override { return kBaseClassId; }                   \
  static constexpr uint64_t kClassNameKey = TEClassNameKey(#Class);                  \
  static bool MatchesKindName(uint64_t key, const char* name) {                       \
    return (key == kClassNameKey && TEClassNameMatches(name, kClassName)) ||          \
           TPlayerStagedSpell::MatchesKindName(key, name);                            \
  }                                                                                   \
  bool IsKindOfName(const char* name) const override {                                \
    return name && MatchesKindName(TEClassNameKey(name), name);                       \
  }                                                                                   \
  bool IsKindOf(uint32_t id) const override { return id == kClassId || TPlayerSpell::IsKindOf(id); } \
  const char* GetClassName() const override { return kClassName; }                    \
  uint32_t GetInstanceSize() const override { return static_cast<uint32_t>(sizeof(Class)); } \
                                                                                      \
 private:

class TWhipSpell : public TPlayerSpell {
  VT_STAGED_FAMILY_CLASS_INFO(TWhipSpell, 0x46bcca)

 public:
  TWhipSpell() = default;

  int32_t Start() override;
  bool Update(int64_t now, int64_t elapsed) override;
  int32_t GetSpellType() const override { return 1; }
  int32_t GetStage() const override { return whipTarget.Get() ? kChargeStateWhipHit : kChargeStateWhipMiss; }
  void GetTargets(std::vector<TKZEntity*>* out) const override;
  void GetPerceptionKind(int32_t* out) const override { *out = 3; }
  void OnDestructionFired() override { Fire(); }

  // 0 with a whip target chosen; -1 without (a failed scan setup too).
  int32_t FindWhipTarget();
  // The lash at the key time: a valid target is notified (flammable) or
  // damaged (own life tracker).
  void Fire();
  // In the world, and flammable, or with an own life tracker, alive and (a
  // character) not knocked back.
  static bool IsValidWhipTarget(TKZEntity* entity);

  TERef whipTarget;  // TKZEntity
  int64_t elapsed = 0;

 private:
  const TWhipSpellSettings* WhipSettings() const;
  int64_t CastLength() const;
};

// Registers the spell classes that are created by class id.
void RegisterPlayerSpellObjectClasses();
