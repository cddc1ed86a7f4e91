// The player's sweep: the minions a sweep caught move as one group in a
// circle formation in the direction the player pushes. The manager holds
// the swept minions in joining order, picks the leader the group follows,
// keeps the sweep's centre, radius and direction, the speeds of the swept
// minions, the formation slots, and answers where each minion goes.
//
// Embedded in the player entity, which updates it every tick and hands it
// the player's sweep state. Simulation thread only; every choice walks the
// joining order and times are world times.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "game/Minions/Formation.h"
#include "kz/Grid/KZMoveTarget.h"

class TMinionE;
class TPlayerE;
class TCharacterE;

class TPlayerSweepManager : public TEObject {
  TE_CLASS_INFO(TPlayerSweepManager, TEObject, 0x464067)

 public:
  static constexpr float kLookAhead = 7.0f;
  // Without a leader a swept minion leads only well ahead of the acting
  // character along the camera heading (the cosine of 50 degrees).
  static constexpr float kLeaderAheadCosine = 0.6427876f;
  static constexpr float kMountedSlotBonus = 10000.0f;

  TPlayerSweepManager();

  // Every field back to its first value: the minions leave (their sweep
  // data cleared), the leader is released and the anchor unset.
  void Reset();
  // A new sweep: the mover's target is unset.
  void BeginSweep();
  // Joins the minion (nothing when it is in already): stamped with the
  // world time, the next slot, state bit 0x100 cleared. Without a leader the
  // leader that left this tick leads again, and the direction, centre and
  // anchor follow at once.
  void AddMinion(TMinionE* minion);
  // Nothing for a minion that is not in. Its sweep data cleared, bit 0x100
  // set, the player's selection marked changed; a leading minion leaves the
  // lead (remembered for this tick).
  void RemoveMinion(TMinionE* minion);
  // The strength and the swept minions' speeds: factor min(0.8 s + 0.2, a),
  // a = 1 without a leader, else by how far the leader is ahead of the
  // avatar along the camera heading.
  void SetStrength(float strength);
  // The tick: dead and invalid minions leave, centre, direction, leader,
  // anchor, slots.
  void Update(int64_t elapsed);
  // Where the minion goes: its slot around the anchor moved 7 m ahead (0
  // while coasting, or for a minion ahead of the circle that is no leader).
  // 0 with the node, the point and the world point; -1 when the slot
  // cannot be placed (outputs untouched).
  int32_t GetMinionTarget(TMinionE* minion, TKZNode* node, TEVector3* position, TEVector3* worldPosition,
                          bool withFootprint);
  // 0 with the anchor's world position; -1 with +infinity when the anchor
  // has no node.
  int32_t GetAnchorWorldPosition(TEVector3* out) const;

  int32_t GetSweptCount() const { return static_cast<int32_t>(sweptMinions.size()); }
  TMinionE* GetSwept(int32_t index) const;
  bool Contains(const TMinionE* minion) const;
  TMinionE* GetLeader() const;

  TPlayerE* owner = nullptr;
  std::vector<TERef> sweptMinions;  // TMinionE, in joining order
  TSweepCircleFormation formation;
  uint8_t slotsDirty = 0;
  TERef leader;                          // TMinionE
  TMinionE* lastRemovedLeader = nullptr;  // identity only, never dereferenced
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  uint8_t coasting = 0;
  TEVector2 direction = {0.0f, 1.0f};
  TEVector3 direction3 = {0.0f, 0.0f, 1.0f};
  TEVector3 anchorPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TKZNode anchorNode;
  float strength = 0.0f;
  float freeRadius = kMoveTargetUnset;
  TEVector2 input = {0.0f, 0.0f};
  TMoveTarget sweepMoveTarget;
  TERef mover;  // TCharacterE
  TEVector2 desiredDirection = {0.0f, 0.0f};
  TEVector3 desiredDirection3 = {0.0f, 0.0f, 0.0f};
  float leaderSpeed = 0.0f;
  float boostSpeed = 0.0f;

 private:
  int64_t Now() const;
  TCharacterE* ActingCharacter() const;
  TEVector2 CameraHeading() const;
  void UpdateCentre();
  void UpdateDirection();
  void UpdateLeader();
  void UpdateAnchor();
  void AssignSlots();
  void RefreshGroupSizes();
  TFormationFrame AnchorFrame(float ahead) const;
  bool InsideCircle(const TEVector3& p) const;
};

// Registers the sweep manager's class.
void RegisterPlayerSweepClasses();
