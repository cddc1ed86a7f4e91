// A troop formation as its members' behaviours see it: the block a group
// marches in, with a slot per member, a morale state, a state that may march
// in lock-step, an engaged-member count with its charge-collision window,
// and the skill target its members share for a while. The formation entity
// (game/Minions) fills the interface and hands itself to its group; the
// group forgets it when it leaves the map.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/Grid/KZNodeManager.h"

class TCharacterE;
class TGroupE;

// Where a member stands: world position, node and facing.
struct TFormationSlotPlacement {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TKZNode node = {-1, -1, -1};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
};

// The state's move parameters for a member: speed (m/s), speed factor and
// turn rate (-1: the character's own).
struct TFormationMoveParams {
  float speed = 0.0f;
  float speedFactor = 1.5f;
  float turnRate = -1.0f;
};

class TTroopFormation {
 public:
  static constexpr int32_t kMoraleNormal = 0;
  static constexpr int32_t kMoraleLow = 1;
  static constexpr int32_t kMoraleBroken = 2;
  // GetMemberShieldMode answers.
  static constexpr int32_t kStanceOpen = 0;
  static constexpr int32_t kStanceShielded = 1;
  static constexpr int32_t kStanceCharging = 2;
  // How long members share a found skill target, and how long until they
  // search again together after none was found (microseconds).
  static constexpr int64_t kSharedTargetFound = 3000000;
  static constexpr int64_t kSharedTargetNone = 1000000;

  TTroopFormation() { ClearMoveTarget(&sharedSkillTarget); }
  virtual ~TTroopFormation() { ClearMoveTarget(&sharedSkillTarget); }
  TTroopFormation(const TTroopFormation&) = delete;
  TTroopFormation& operator=(const TTroopFormation&) = delete;

  // The bound group; null while unbound.
  virtual TGroupE* GetMemberGroup() = 0;
  // The formation's centre.
  virtual TEVector3 GetPosition() = 0;
  virtual int32_t GetMoraleState() = 0;
  // Raised whenever slot positions change (every tick the formation moves).
  virtual int32_t GetRevision() = 0;
  // Set for one tick when the shape family changes or the formation
  // teleports: slots must be re-assigned at once.
  virtual bool HasFamilyChanged() = 0;
  // Morale normal, family unchanged and the state marching as a block.
  virtual bool IsMarching() = 0;
  // 2 charging, 1 the member's slot is shielded, else 0.
  virtual int32_t GetMemberShieldMode(TCharacterE* member) = 0;
  // The member's index in the group, -1 when absent.
  virtual int32_t GetMemberIndex(TCharacterE* member) = 0;
  // The slot of the index from the current transform (when asked) or the
  // lead transform; negative when no node is found there.
  virtual int32_t ComputeSlotPlacement(int32_t index, TFormationSlotPlacement* out, bool useCurrentTransform) = 0;
  virtual TFormationMoveParams GetMoveParams(TCharacterE* member) = 0;
  // The state's attack range ("Charge Attack Range" while charging).
  virtual float GetAttackRange() = 0;
  // The resource's "Attack Range" whatever the state.
  virtual float GetResourceAttackRange() = 0;
  // The resource's "Charge Collision Knockback Threshold" and "... Tumble
  // Threshold".
  virtual float GetChargeKnockbackThreshold() = 0;
  virtual float GetChargeTumbleThreshold() = 0;
  // Seconds left of the charge-collision window (above 0: open).
  virtual float GetChargeCollisionWindow() = 0;
  // Metres the formation has moved in all.
  virtual float GetDistanceTravelled() = 0;
  // One more engaged member (the first opens the charge-collision window).
  virtual void AddEngagedMember() = 0;
  // One engaged member fewer; the count never goes below 0.
  virtual void RemoveEngagedMember() = 0;
  virtual int32_t GetEngagedCount() = 0;

  // The shared skill target while its expiry (world time) lies ahead; false
  // (out untouched) otherwise.
  bool GetSharedSkillTarget(int64_t now, TMoveTarget* out) const;
  void ShareSkillTarget(const TMoveTarget& target, int64_t expiry);
  // Forgets the shared target: a formation leaving the map calls it, so
  // nothing of one run's world reaches the next.
  void ForgetRun();
  // The group the formation drives leaves the map (before it forgets the
  // formation).
  virtual void OnGroupLeaving(TGroupE* group) { (void)group; }
  // A character joined the group (it is listed already).
  virtual void OnMemberAdded(TCharacterE* member) { (void)member; }
  // A character is about to leave the group (still listed).
  virtual void OnMemberRemoving(TCharacterE* member) { (void)member; }

  TMoveTarget sharedSkillTarget;
  int64_t sharedSkillTargetExpiry = -1;  // -1: none
};

// The formation of the character's group, or null.
TTroopFormation* GetTroopFormationOf(TCharacterE* character);

// A group's character (a player is a group): its leader, else its first
// member; null for anything else.
class TEObject;
class TKZEntity;
TKZEntity* CharacterOfGroup(TEObject* object);
