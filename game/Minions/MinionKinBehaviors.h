// The green minions' critter chase and bite and their attach to objects,
// which live among the behaviours of every character rather than among the
// minion behaviours, and the creators the behaviour class table takes for
// these classes and the minion resurrected behaviour.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "game/Behaviors/Combat/AttachBehavior.h"
#include "game/Behaviors/Combat/AttackBehavior.h"
#include "game/Behaviors/Combat/ChaseBehaviors.h"

class TKZEntity;

// The creator of the resurrected, critter and non-character attach classes
// (behaviours and resources); null for any other id.
TECreatorFn FindResurrectedAndCritterCreator(uint32_t classId);

// While the minion runs, queues or is forced the green minion attack, no
// candidate is taken; else a character whose resource is marked "Critter"
// is taken at once, and anything else is left to the base test.
bool GreenCritterVerdict(TCharacterE* minion, TKZEntity* candidate, bool* decided);

class TGreenMinionCritterChaseB : public TChaseB {
  TE_CLASS_INFO(TGreenMinionCritterChaseB, TChaseB, 0x4640fc)

 public:
  static constexpr uint32_t kGreenMinionAttackClassId = 0x4640c4;

  bool IsValidTarget(TKZEntity* entity) override;
};

class TGreenMinionCritterChaseBR : public TChaseBR {
  TE_CLASS_INFO(TGreenMinionCritterChaseBR, TChaseBR, 0x4640fd)

 public:
  const char* GetDisplayName() override { return "Green Minion Critter Chase"; }
  void CreateBehavior(TERef& out) override;
};

class TGreenMinionCritterAttackB : public TAttackB {
  TE_CLASS_INFO(TGreenMinionCritterAttackB, TAttackB, 0x4640fa)

 public:
  bool CanAttack(TKZEntity* entity) override;
};

class TGreenMinionCritterAttackBR : public TAttackBR {
  TE_CLASS_INFO(TGreenMinionCritterAttackBR, TAttackBR, 0x4640fb)

 public:
  const char* GetDisplayName() override { return "Green Minion Critter Attack"; }
  void CreateBehavior(TERef& out) override;
};

// The attach of a green minion sent at an object: no condition test and no
// look angle; a search that finds nothing repeats on the next pick; it
// ends once the minion's task is no attack task.
class TGreenNonCharAttachB : public TAttachB {
  TE_CLASS_INFO(TGreenNonCharAttachB, TAttachB, 0x464148)

 public:
  static constexpr int32_t kPriority = 82;

  // The attach start's failure, else 0.
  int32_t Start(TCharacterE* owner) override;
  bool CanStart() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
};

class TGreenNonCharAttachBR : public TAttachBR {
  TE_CLASS_INFO(TGreenNonCharAttachBR, TAttachBR, 0x464149)

 public:
  const char* GetDisplayName() override { return "Green Attach (Non-Char)"; }
  void CreateBehavior(TERef& out) override;
};
