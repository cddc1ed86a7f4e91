// What the behaviour families above the characters give the characters and
// actions that make their behaviours: one record, installed by the behaviour
// class registration at start-up.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TCharacterE;
struct TCKnockBackRecord;
struct TDriveBackInfo;

struct TBehaviorServices {
  // Makes a new behaviour (or behaviour data object) of the class into
  // `out`: the registered classes and those their users make directly
  // (bone-attached, drive-back, knock-back, ...). `out` stays as it was for
  // a class the families do not know.
  void (*makeBehavior)(uint32_t classId, TERef& out) = nullptr;
  // Hands a script skill behaviour made by its class the skill it uses.
  void (*bindScriptSkill)(TEObject* behavior, TEObject* skill) = nullptr;
  // Hands a dismount follow-up behaviour (a jump off, a jump into a gate)
  // the rider's dismount context.
  void (*bindDismountContext)(TEObject* behavior, TEObject* context) = nullptr;
  // A parked-mount behaviour takes the rider that left the mount and the
  // parking time (microseconds); negative when it refuses.
  int32_t (*setParking)(TEObject* behavior, TCharacterE* rider, int64_t time) = nullptr;
  // A player task asks a parked mount to unpark early.
  void (*requestUnpark)(TEObject* behavior) = nullptr;
  // Whether the behaviour is a formation behaviour whose member stands in
  // its slot (the formation counts its members in place).
  bool (*isInFormationPosition)(TEObject* behavior) = nullptr;
  // A knock-back behaviour made by its class takes the character's record
  // whole; the running one answers whether its character is knocked back.
  void (*setKnockBack)(TEObject* behavior, const TCKnockBackRecord& record) = nullptr;
  bool (*answersKnockedBack)(const TEObject* behavior) = nullptr;
  // A death behaviour made by its class takes the character's death set-up.
  void (*setDeathSetup)(TEObject* behavior, TEObject* setup) = nullptr;
  // A drive-back behaviour made by its class takes the push whole.
  void (*setDriveBack)(TEObject* behavior, const TDriveBackInfo& info) = nullptr;
  // A hold behaviour made by its class takes its time (microseconds,
  // negative until stopped).
  void (*setHoldTime)(TEObject* behavior, int64_t holdTime) = nullptr;
  // An enchanted or hurting-toe behaviour made by its class keeps the
  // entity it was enchanted or hurt by (counted).
  void (*setBehaviorSource)(TEObject* behavior, TEObject* source) = nullptr;
};

void SetBehaviorServices(const TBehaviorServices& services);
const TBehaviorServices& GetBehaviorServices();

// The installed maker's behaviour of the class into `out`; `out` unchanged
// without one.
void MakeBehaviorById(uint32_t classId, TERef& out);
// The installed answer; false without one.
bool IsBehaviorInFormationPosition(TEObject* behavior);

// The four formation behaviours a member gets when it joins a formation
// (move, attack, lock-step move, panic), made by class id unless its manager
// lists a move one already; each joins the manager's always-candidates, is
// bound to the character, and the candidates are rebuilt.
void GiveFormationBehaviors(TCharacterE* character);
