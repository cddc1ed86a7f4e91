// The attack move: a character leaps to a landing spot in three timed
// states (take-off, flight, land) and deals area damage at scheduled moments
// in each. The flight is a jump, a warp or a hover; the spot is an entity set
// from outside (a level script's way-point) or one found by jump targeting.
// The take-off and land play the character's attack-move action; the flight
// plays the flight action of the move mode.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Movement/JumpTargeting.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Entity/Values/Damage.h"

class TCActionR;
class TMultimediaR;

// What the behaviour reads of one state (1 take-off, 2 flight, 3 land) of
// the character's attack-move action, and the action starters it calls.
// The character actions fill them at start-up (they lie above the
// behaviours); without them a character has no attack-move states and every
// flight fails.
struct TAttackMoveStateInfo {
  TMultimediaR* startMedia = nullptr;
  TMultimediaR* endMedia = nullptr;
  TMultimediaR* attackMedia = nullptr;
  float fadeStart = 0.0f;
  float fadeEnd = 100.0f;
  float fadeAlpha = 100.0f;
};
struct TAttackMoveActionHooks {
  // Whether the resource is an attack-move action with that state.
  bool (*readState)(TCActionR* action, int32_t phase, TAttackMoveStateInfo* out) = nullptr;
  // The attack-move action in that phase; its id, the phase's length.
  int32_t (*startPhase)(TCharacterE* character, TCActionR* action, int32_t phase, int64_t* length) = nullptr;
  // A warp to the spot (a way-point target faced), the given warp time.
  int32_t (*startWarp)(TCharacterE* character, const TCJumpDestination& spot, int64_t warpTime,
                       int64_t* duration) = nullptr;
  // A hover between the raised points over the duration, landing on the
  // spot's node.
  int32_t (*startHover)(TCharacterE* character, const TEVector3& from, const TEVector3& to, int64_t hoverTime,
                        const TCJumpDestination& spot, int64_t* duration) = nullptr;
};
void SetAttackMoveActionHooks(const TAttackMoveActionHooks& hooks);
const TAttackMoveActionHooks& GetAttackMoveActionHooks();

// One state's attacks: 20, 21, 23-27, 31.
class TAMBStateAttributes : public TEObject {
  TE_CLASS_INFO(TAMBStateAttributes, TEObject, 0x4640a2)

 public:
  static constexpr int32_t kAttackNone = 0;
  static constexpr int32_t kAttackAreaSphere = 1;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Each end clamped to 0-100; a value inside moves the other end so that
  // start <= end, a clamped one does not.
  void SetAttackStart(float value);
  void SetAttackEnd(float value);

  int32_t attackType = kAttackNone;
  TDamageValues damage;
  float attackStart = 0.0f;
  float attackEnd = 100.0f;
  int32_t attacksAmount = 1;
  TEVector3 sphereOffset = {0.0f, 0.0f, 0.0f};
  float sphereRadius = 0.0f;
  uint8_t invulnerable = 1;
};

// 70-79.
class TAttackMoveBR : public TCBehaviorResource {
  TE_CLASS_INFO(TAttackMoveBR, TCBehaviorResource, 0x46409c)

 public:
  enum : int32_t { kMoveJump = 1, kMoveWarp = 2, kMoveHover = 3 };

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;
  const char* GetDisplayName() override { return "Attack Move"; }
  void CreateBehavior(TERef& out) override;

  TCJumpTargetingR targeting;
  TAMBStateAttributes takeOff;
  TAMBStateAttributes flight;
  TAMBStateAttributes landing;
  int32_t moveMode = kMoveJump;
  uint8_t showHorizontalAnticipation = 1;
  uint8_t showVerticalAnticipation = 1;
  float warpDuration = 1.0f;
  float hoverVelocity = 1.0f;
  float hoverHeight = 1.0f;
};

class TAttackMoveB : public TCBehavior {
  TE_CLASS_INFO(TAttackMoveB, TCBehavior, 0x46409d)

 public:
  enum : int32_t { kNone = -1, kTakeOff = 0, kFlight = 1, kLand = 2, kDone = 3 };
  static constexpr int32_t kPriority = 80;
  static constexpr int32_t kEventActivate = 6;
  static constexpr int32_t kEventDeactivate = 7;
  static constexpr int64_t kStopFade = 250000;
  static constexpr int64_t kFailureDelay = 2000000;
  // The most area damages one state deals at once when it lasts no time.
  static constexpr int32_t kMaxBurst = 1000;

  TAttackMoveB();
  ~TAttackMoveB() override;
  TAttackMoveB(const TAttackMoveB&) = delete;
  TAttackMoveB& operator=(const TAttackMoveB&) = delete;

  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  // The resource's repeat delay, at least the failed flight's 2 s.
  void ArmRepeatDelay() override;
  bool IsApplicable() override;
  void OnDequeued(int32_t reason) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  // Point and radius of the entity (null: the destination is cleared only).
  void SetDestinationEntity(TKZEntity* entity, float radius);
  void ClearDestination();
  bool HasDestination() const;
  void SetState(int32_t next, int64_t now);

  int32_t state = kNone;
  int32_t actionId = -1;
  int32_t attacksLeft = 0;
  int64_t nextAttackTime = 0;
  int64_t attackInterval = 0;
  int64_t remaining = 0;
  int64_t stateDuration = 0;
  TCJumpDestination landing;
  TEVector3 destination = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  float destinationRadius = 1.0f;
  TERef destinationEntity;  // TKZEntity
  TCActionR* moveAction = nullptr;  // the character's attack-move action; not owned
  // The current state's attributes of that action (hasStateAttributes 0:
  // none).
  TAttackMoveStateInfo stateAttributes;
  uint8_t hasStateAttributes = 0;
  int64_t fadeStart = 0;
  int64_t fadeEnd = 0;
  float fadeTarget = 1.0f;
  uint8_t fadeDone = 1;
  uint8_t eventRaised = 0;
  uint8_t holdsInvulnerability = 0;
  uint8_t restoreOpacity = 0;
  uint8_t burstNoted = 0;  // the bounded burst was logged
  uint8_t flightFailed = 0;  // this run's flight failed: held back at Stop

 private:
  const TAttackMoveBR* Own() const;
  void Finish();
  // Enters a state: false when it ended at once (a zero-length state).
  bool EnterTimed(int32_t which, const TAMBStateAttributes& own, int32_t phase, int64_t now);
  bool EnterFlight(int64_t now);
  void FailFlight();
  void ExitState(int32_t which);
  // Schedules the state's attacks over d; a state of no length fires them at
  // once and answers false.
  bool Schedule(const TAMBStateAttributes& own, int64_t now, int64_t d, bool byType);
  void RunStateEffects(const TAMBStateAttributes& own, int64_t now);
  void ExecuteAttack(const TAMBStateAttributes& own);
  void TakeInvulnerability(const TAMBStateAttributes& own);
  void ReleaseInvulnerability();
  void PlayMedia(TMultimediaR* media);
  bool ReadState(int32_t phase);
  int32_t StartPhase(int32_t phase, int64_t* length);
  const TAMBStateAttributes* OwnState() const;
  int32_t StartFlightAction(int64_t* duration);
};

// A jump request toward the landing spot as the leaping behaviours make it:
// kind 2 at the spot's node, the direction class by the 45° rule and the
// anticipation switch of that class.
struct TCMoveRequest;
void FillLeapRequest(TCMoveRequest* request, const TCJumpDestination& spot, const TEVector3& from,
                     uint8_t horizontalSwitch, uint8_t verticalSwitch);
// 1 horizontal when the line's elevation lies within ±45°, else 2.
int32_t ClassifyJumpDirection(const TEVector3& landing, const TEVector3& from);
