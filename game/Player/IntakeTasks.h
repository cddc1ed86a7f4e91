// The tasks that send each minion into an object that takes it in: the
// transform task (a minion converter turns it into minions of another
// kind), the absorb task (it absorbs an absorbable object) and the
// sacrifice task (it jumps onto a sacrificial altar and dies for its
// avatar's health or mana). Each forces one behaviour of its own onto the
// minion.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Player/PlayerTasks.h"
#include "kz/Grid/KZMoveTarget.h"

class TMinionConverterOE;
class TSacrificialAltarOE;

// ---- Transform ---------------------------------------------------------------

class TTransformPT : public TPlayerTask {
  TE_CLASS_INFO(TTransformPT, TPlayerTask, 0x469013)

 public:
  static constexpr int32_t kKind = 10;
  // The converter is still in the world: a removed one ends the task.
  bool IsTargetValid() override;
  // -1 unless the target is a converter with a free charge (the charge
  // then reserved for the minion); minion and converter are left as they
  // were on every refusal.
  int32_t AddMinion(TMinionE* minion) override;
  void RemoveMinion(TMinionE* minion) override;
  int32_t GetKind() override { return kKind; }
};

class TTransformPB : public TPlayerTaskB {
  TE_CLASS_INFO(TTransformPB, TPlayerTaskB, 0x469016)

 public:
  enum State : int32_t {
    kWalking = 0,
    kWalkEnded = 1,
    kJumpingIn = 2,
    kInside = 3,
    kGaveUp = 4,
    kDone = 5,
  };
  static constexpr int32_t kRetries = 3;
  static constexpr float kWalkRadius = 5.0f;
  static constexpr float kSpawnRadius = 7.5f;
  static constexpr float kSpawnClearance = 3.0f;

  TTransformPB() = default;
  TTransformPB(const TTransformPB&) = delete;
  TTransformPB& operator=(const TTransformPB&) = delete;
  ~TTransformPB() override;

  // The target must be a converter with a free charge, which is then
  // reserved; the target copied and the minion's kind taken. False leaves
  // the converter as it was.
  bool Bind(const TMoveTarget& taskTarget);
  int32_t Start(TCharacterE* owner) override;
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void Reset(TCharacterE* owner) override;

  TMinionConverterOE* GetConverter() const;
  // One minion of the converter's kind out of the converter, jumping to a
  // node 3 m to 7.5 m away drawn from the simulation's generator: 0, or -1
  // when there is no such node, the kind is none of 1, 2, 4, 8 or the
  // minion cannot be made.
  int32_t SpawnOne();

  TMoveTarget target;
  TERef converter;  // TMinionConverterOE
  int32_t kind = 0;
  uint8_t slotReserved = 0;
  int32_t state = kWalking;
  int32_t retries = 0;
  int32_t actionId = -1;
  int64_t readyTime = 0;
  int32_t reportedKind = 0xffff;

 private:
  int32_t WalkIn();
  void GiveChargeBack();
  void ClearFields();
};

// Makes a minion of a type bit for the player's world (the resource
// manager's first-level minion of the colour); tests replace it. 0 with the
// minion in `out`, else -1.
using TConvertedMinionMaker = int32_t (*)(TKZWorld* world, int32_t type, TERef& out);
void SetConvertedMinionMaker(TConvertedMinionMaker maker);
TConvertedMinionMaker GetConvertedMinionMaker();

// ---- Absorb ------------------------------------------------------------------

class TAbsorbPT : public TPlayerTask {
  TE_CLASS_INFO(TAbsorbPT, TPlayerTask, 0x46900c)

 public:
  static constexpr int32_t kKind = 23;
  // The target still offers the absorb task's kind.
  bool IsTargetValid() override;
  int32_t AddMinion(TMinionE* minion) override;
  void RemoveMinion(TMinionE* minion) override;
  int32_t GetKind() override { return kKind; }
};

class TAbsorbPB : public TPlayerTaskB {
  TE_CLASS_INFO(TAbsorbPB, TPlayerTaskB, 0x469014)

 public:
  enum State : int32_t {
    kNone = 0,
    kWalking = 1,
    kWalkFailed = 2,
    kAbsorbing = 3,
    kAbsorbFailed = 4,
    kDone = 6,
  };
  static constexpr int32_t kRetries = 3;
  static constexpr float kReach = 1.5f;

  int32_t Start(TCharacterE* owner) override;
  // The finished and the completed flag together.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void Reset(TCharacterE* owner) override;

  TMoveTarget target;
  int32_t state = kNone;
  int32_t actionId = -1;
  int32_t retries = 0;

 private:
  void Walk();
};

// ---- Sacrifice ---------------------------------------------------------------

class TSacrificePT : public TPlayerTask {
  TE_CLASS_INFO(TSacrificePT, TPlayerTask, 0x46a00b)

 public:
  static constexpr int32_t kKind = 31;
  // The altar is still in the world: a removed one ends the task.
  bool IsTargetValid() override;
  // -1 unless the altar accepts one more minion of the kind with the
  // minions already on the task.
  int32_t AddMinion(TMinionE* minion) override;
  void RemoveMinion(TMinionE* minion) override;
  int32_t GetKind() override { return kKind; }

  TSacrificialAltarOE* GetAltar() const;
};

class TSacrificePB : public TPlayerTaskB {
  TE_CLASS_INFO(TSacrificePB, TPlayerTaskB, 0x46a00a)

 public:
  enum State : int32_t {
    kWalking = 0,
    kWalkFailed = 1,
    kJumpingIn = 2,
    kGaveUp = 3,
    kSacrificed = 4,
    kCancelled = 5,
  };
  static constexpr int32_t kRetries = 3;
  static constexpr float kReach = 1.5f;

  TSacrificePB() = default;
  TSacrificePB(const TSacrificePB&) = delete;
  TSacrificePB& operator=(const TSacrificePB&) = delete;

  int32_t Start(TCharacterE* owner) override;
  // Only while walking does a stop save the minion; in the air it carries
  // on.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void Reset(TCharacterE* owner) override;

  TSacrificialAltarOE* GetAltar() const;

  TMoveTarget target;
  TERef altar;  // TSacrificialAltarOE
  int32_t retries = 0;
  int32_t state = kWalking;
  int32_t actionId = -1;

 private:
  int32_t Walk();
};

void RegisterIntakeTaskClasses();
