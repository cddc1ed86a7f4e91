// The target behaviours: their resource (how far a target may be, which
// priority set scores candidates, whether immune targets count, and how far
// from each kind of target the walk stops) and their base behaviour.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Combat/RunAndGun.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "kz/Grid/KZMoveTarget.h"

class TKZEntity;
struct TMovementController;

// The stop distance per kind of target, metres (40-43). A set of 0 or less
// stores 0.0.
class TTBRStopRanges : public TEObject {
  TE_CLASS_INFO(TTBRStopRanges, TEObject, 0x464135)

 public:
  enum Kind : int32_t { kDefault = 0, kCharacter, kDamageBlock, kDamageObject, kKindCount };

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Every range at once (0.0 for a value of 0 or less).
  void SetAll(float value);

  float ranges[kKindCount] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// The stop range for the entity: the character, damage block or damage
// object range by its kind, the default one for anything else or none.
float GetStopRangeFor(const TTBRStopRanges& ranges, TKZEntity* entity);

class TBehaviorRS;

// The game's behaviour settings of the character kind's pack; null when the
// kind has none.
TBehaviorRS* FindBehaviorSettings(const TCharacterR* kind);
// The link resolved against those settings' "Target Priorities" sets.
void ResolveBehaviorPriorities(TTargetPriorityLink* link, const TCharacterR* kind);

// 30-36. Older archives keep one stop range (33) that reading copies into
// every range of 35 once (36 records it).
class TTargetBR : public TCBehaviorResource {
  TE_CLASS_INFO(TTargetBR, TCBehaviorResource, 0x464043)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The base's, then the priority set from the game's behaviour settings.
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;
  const char* GetDisplayName() override { return ""; }

  float maxRange = 25.0f;
  float maxRangeSpread = 5.0f;
  TTargetPriorityLink targetPriorities;
  float legacyStopRange = 0.0f;
  uint8_t attackImmuneTargets = 1;
  TTBRStopRanges stopRanges;
  int32_t stopRangesConverted = 0;
};

// The base of the behaviours that choose a target near the character (or
// the forced one it was given) and walk to it: candidates scored by distance
// within a drawn maximum range and by the resource's priority set, stopped
// short by the kind of target, the walk re-planned every 10 ms, unreachable
// targets remembered in the manager's failure list.
class TTargetB : public TCBehavior {
  TE_CLASS_INFO(TTargetB, TCBehavior, 0x464042)

 public:
  static constexpr int32_t kIdlePriority = 64;
  static constexpr int32_t kIdlePriorityNothingToDo = 48;
  static constexpr int64_t kReplanInterval = 10000;
  static constexpr float kMinimumReplanDistance = 0.25f;
  static constexpr uint32_t kMoveFlags = 6;
  static constexpr uint32_t kWideMoveFlags = 14;
  static constexpr uint32_t kOptionalMoveFlags = 0x70;

  TTargetB();
  ~TTargetB() override;
  TTargetB(const TTargetB&) = delete;
  TTargetB& operator=(const TTargetB&) = delete;

  int32_t Start(TCharacterE* owner) override;
  // Both hostility links unbound, then the base's.
  void Stop() override;
  // Ends at once: the manager stops it in the same step.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  // 4 a stop request, 2 a failed walk, 3 a completed one.
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override { return idlePriority; }
  int32_t GetRunningPriority() override { return kIdlePriority; }
  void ArmActivateDelay() override;
  // The base's, then the maximum range drawn within ± half its spread.
  void Reset(TCharacterE* owner) override;
  bool CanStart() override;
  void OnAttacked(TEObject* attacker) override;

  // The operations the subclasses change, in slot order.
  virtual void FindTarget(TMoveTarget* out);
  virtual uint32_t GetTargetClassId();
  virtual bool IsValidTarget(TKZEntity* entity);
  virtual bool AllowsExplosiveCarrier() { return true; }
  virtual float ScoreTarget(TKZEntity* entity);
  virtual bool UsesWideMoveFlags() { return false; }
  virtual int32_t GetActiveIdlePriority() { return kIdlePriority; }
  virtual int32_t MoveToTarget(const TMoveTarget& target, TMovementController* controller);
  // With none the walk's target is forgotten; an event changes nothing.
  virtual void OnMoveCompleted(const TCBehaviorEvent* event);
  virtual void OnMoveFailed(const TCBehaviorEvent* event);
  virtual float GetStopRange(TKZEntity* entity);
  virtual float GetArrivalRadius() { return 1.0f; }
  virtual bool SkipsMove() { return false; }
  virtual bool NeedsNewMove(const TMoveTarget& target, const TEVector3& position);
  virtual bool StopsWhenInRange() { return true; }
  virtual bool IgnoresFailedTargets() { return false; }
  virtual bool SpareTargetHook() { return false; }
  virtual bool TracksTargetLinks() { return false; }
  virtual int32_t PlanMove();

  bool InStopRange(const TMoveTarget& target);
  // The resource as the target behaviours' one; null for another kind.
  TTargetBR* GetTargetResource() const;

  THostilityLink moveHostility;
  THostilityLink targetHostility;
  int64_t replanTimer = 0;
  TMoveTarget currentTarget;
  TMoveTarget moveTarget;
  TEVector3 aimPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  float effectiveMaxRange = 0.0f;
  int32_t moveActionId = -1;
  int32_t idlePriority = kIdlePriority;

 private:
  // Movement idle (with an interrupt queued), no walk, phase 3, and the
  // stop request.
  void EndWalk();
};

// The targeting query of a seeker: its parent character's side, else its
// group's; the one damage channel of its kind (Fire for a red minion, Magic
// for a blue one, Physical otherwise, or always Physical when asked).
void BuildSeekerQuery(TCharacterE* seeker, bool physicalOnly, DamageQuery* query);
// Whether the character holds an explosive in its carry slot.
bool CarriesExplosive(TCharacterE* character);
