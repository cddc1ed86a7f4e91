// The sync attack: an attacker jumps onto a victim and both play matching
// actions. The attacker chooses the nearest willing candidate, jumps, waits
// on landing for the victim's behaviour (giving up 2 s after its start), then
// links the pair and strikes; the victim waits at most 6 s for it. A reset
// behaviour on either side cancels the pairing.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

class TSyncAttackBR : public TCBehaviorResource {
  TE_CLASS_INFO(TSyncAttackBR, TCBehaviorResource, 0x464169)

 public:
  void CreateBehavior(TERef& out) override;
  bool SupportsStumbleInterrupt() override { return false; }
  int32_t GetCandidateKind() override { return kCandidateAlways; }
  const char* GetDisplayName() override { return "(Work In Progress) Sync Attack"; }
};

class TSyncAttackVictimBR : public TCBehaviorResource {
  TE_CLASS_INFO(TSyncAttackVictimBR, TCBehaviorResource, 0x46416b)

 public:
  void CreateBehavior(TERef& out) override;
  bool SupportsStumbleInterrupt() override { return false; }
  int32_t GetCandidateKind() override { return kCandidateAlways; }
  const char* GetDisplayName() override { return "(Work In Progress) Sync Attack Victim"; }
};

class TSyncAttackVictimB;

class TSyncAttackB : public TCBehavior {
  TE_CLASS_INFO(TSyncAttackB, TCBehavior, 0x46416a)

 public:
  static constexpr int32_t kNone = -1;
  static constexpr int32_t kJump = 0;
  static constexpr int32_t kLand = 1;
  static constexpr int32_t kStrike = 2;
  static constexpr int32_t kDone = 3;
  static constexpr int64_t kGiveUpTime = 2000000;
  static constexpr int64_t kRefusedDelay = 10000;
  static constexpr uint32_t kStateNoSyncAttack = 0x4000;
  static constexpr uint32_t kSyncAttackActionClass = 0x4644ca;  // TCSyncAttackAR
  static constexpr uint32_t kResetBehaviorClass = 0x469018;      // TResetMB

  TSyncAttackB() = default;
  TSyncAttackB(const TSyncAttackB&) = delete;
  TSyncAttackB& operator=(const TSyncAttackB&) = delete;
  ~TSyncAttackB() override;

  int32_t GetIdlePriority() override { return 96; }
  int32_t GetRunningPriority() override { return 96; }
  bool AllowsStumbleInterrupt() override { return false; }
  bool IsApplicable() override;
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  void OnDequeued(int32_t reason) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  void Abort();
  void SetState(int32_t newState);
  // Links the pair: the victim joins the attacker's member list and both
  // interaction counters rise; Unlink undoes it once.
  void Link();
  void Unlink();

  int32_t state = kNone;
  int32_t actionId = -1;
  uint8_t aborted = 0;
  uint8_t resetSeen = 0;
  int64_t giveUpTime = -1;
  TERef victim;  // TCharacterE
  TCMoveRequest jump;
  uint8_t linked = 0;
  TERef victimBehavior;  // TSyncAttackVictimB
  int32_t attackKey = 0;

 private:
  TCharacterE* Victim() const;
  TSyncAttackVictimB* VictimBehavior() const;
  bool DeadOrWebbed() const;
  void TryEngage(int64_t now);
  void ExitState(int32_t oldState);
  void EnterState(int32_t newState);
  void ReleaseVictim();
  void ResetFields();
};

class TSyncAttackVictimB : public TCBehavior {
  TE_CLASS_INFO(TSyncAttackVictimB, TCBehavior, 0x46416c)

 public:
  static constexpr int32_t kNone = -1;
  static constexpr int32_t kWait = 0;
  static constexpr int32_t kEngaged = 1;
  static constexpr int32_t kStrike = 2;
  static constexpr int32_t kDone = 3;
  static constexpr int64_t kGiveUpTime = 6000000;

  int32_t GetIdlePriority() override { return 97; }
  int32_t GetRunningPriority() override { return 97; }
  bool AllowsStumbleInterrupt() override { return false; }
  bool CanStart() override { return true; }
  bool IsApplicable() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  void SetState(int32_t newState);
  // Finished, the failure flag, state 3.
  void EndWithFailure();
  // The attacker's order: strike with the key.
  void Strike(int32_t key);

  int32_t state = kNone;
  int32_t actionId = -1;
  uint8_t aborted = 0;
  uint8_t resetSeen = 0;
  int64_t giveUpTime = -1;
  int32_t attackKey = 0;

 private:
  void ExitState(int32_t oldState);
};

// Whether the character is held by a web (an active web effect with its
// hold flag).
bool IsHeldByWeb(TCharacterE* character);
// Whether the character accepts a sync attack with the key: it accepts sync
// attacks and has a victim action for the key.
bool AcceptsSyncAttack(TCharacterE* character, int32_t key);
