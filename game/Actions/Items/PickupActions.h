// Actions that move items between characters and the world, or keep a
// character still: the pickup reaches for an item within touch range and
// takes it at its trigger moment; the give walks to a receiver, blending a
// lift animation in as it comes close, and hands an item over at the
// handover moment; the hold freezes the character's current animation.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Actions/Movement/MoveActions.h"
#include "game/Characters/Movement/ItemActionRequests.h"

class TEStrings;
class TKZEntity;

// The pickup resource the registry makes under the pickup resource's id
// (its "Type" is the base's pickupType, which the character's lookups read).
class TCPickupActionR : public TCPickupAR {
 public:
  TCPickupActionR() { significance = 1; }
  uint32_t GetInstanceSize() const override { return static_cast<uint32_t>(sizeof(TCPickupActionR)); }
  // The custom action's fields, then 30 "Trigger Moment" (0.5 when absent),
  // 31 "Type", 32 the touch distance override (-1.0).
  void SerializeFields(TEStorageStream* stream) override;
  // The custom action's properties, then the three; a negative override is
  // stored as -1.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateActionEntity(TERef& out) override;
  // The base test and "Type" equal to the query's item variant.
  bool MatchesQuery(const TCActionQuery& query) const override;

  float triggerMoment = 0.0f;   // "Trigger Moment"
  float touchOverride = -1.0f;  // "Override Touch Distance (< 0.0 will disable)"
};

class TCPickupAE : public TCCustomAE {
  TE_CLASS_INFO(TCPickupAE, TCCustomAE, 0x464423)

 public:
  // A TCPickupRequest: the item's id and the force-to-carry-slot flag.
  int32_t FillRequest(const TCActionRequest& request) override;
  // -1 when the item fails the touch test or the animation does not play.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  // Always yes, with a stop request.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;

  // The item of the id in the character's world; null when gone.
  TKZEntity* FindItem() const;
  // The item is there, not busy and within the character's touch range (or
  // the resource's override when it is not negative).
  bool PassesTouchTest() const;
  // Into the character's items and slot (the carried item dropped first
  // for slot 4), out of the world; success.
  void TakeItem(TKZEntity* item);

  int32_t itemId = -1;
  int64_t triggerTime = 0;
  uint8_t done = 0;
  uint8_t forceCarrySlot = 0;
};

// The hold: no fields of its own.
class TCHoldAR : public TCCustomAR {
  TE_CLASS_INFO(TCHoldAR, TCCustomAR, 0x46442b)

 public:
  const char* GetDisplayName() const override { return "Hold"; }
  void CreateActionEntity(TERef& out) override;
};

class TCHoldAE : public TCCustomAE {
  TE_CLASS_INFO(TCHoldAE, TCCustomAE, 0x46442c)

 public:
  // The first playing track of the character's mixer is held at now.
  int32_t Start(const int64_t* now) override;
  // The held track released at now (faded first under a stop request).
  void Stop(const int64_t* now) override;
  // False once the character is dead; true for a negative hold time, else
  // while now is before start + hold time.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // The hold's release: the hold ends at its next update.
  int32_t FillRequest(const TCActionRequest& request) override;

  int64_t holdTime = 0;  // microseconds; negative: until stopped
};

// The give: a custom move toward a receiver.
class TCGiveAR : public TCCustomMoveAR {
  TE_CLASS_INFO(TCGiveAR, TCCustomMoveAR, 0x464493)

 public:
  // The custom move's fields (15 and 19 among them), then 50-56.
  void SerializeFields(TEStorageStream* stream) override;
  // "Name", then the give's own properties only.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Give"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  // "Handover", "Lift".
  void GetPhaseNames(TEStrings* names) override;
  // The lift track's weight at the distance to the receiver.
  float LiftWeight(float distance) const;

  TKZAnimationLink handoverAnimation;  // 50 "Handover Animation"
  TKZAnimationLink liftAnimation;      // 51 "Lift Animation"
  float giveDistance = 1.5f;           // 52 "Give Distance"
  float liftDistanceEnd = 2.0f;        // 53 "Lift Distance End"
  float liftDistanceStart = 7.0f;      // 54 "Lift Distance Start"
  float handoverMoment = 1.0f;         // 55 "Handover Moment [0..1]"
  TMultimediaR handoverMultimedia;     // 56 "Handover MultiMedia"
};

class TCGiveAE : public TCCustomMoveAE {
  TE_CLASS_INFO(TCGiveAE, TCCustomMoveAE, 0x464492)

 public:
  enum Phase : int32_t { kNotStarted = 0, kApproaching = 1, kHandingOver = 2, kDone = 3 };
  static constexpr int64_t kReplanInterval = 100000;
  static constexpr float kReplanMovedSquared = 0.010000001f;
  static constexpr int64_t kLiftFadeOut = 500000;

  ~TCGiveAE() override;
  // A TCGiveRequest (kActionRequestGive), copied.
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  TCGiveAR* Give() const;
  // The point "Give Distance" from the receiver toward the giver (the
  // giver's own place when it stands on the receiver's); -1 when the
  // receiver does not resolve.
  int32_t ComputeHandoverPoint(TEVector3* point, TKZNode* node);
  // A path to the handover point and the move along it; false without one.
  virtual bool PlanToHandover(int64_t now);
  // The item out of the giver's items to the receiver.
  void PassItem();

  int32_t phase = kNotStarted;
  int64_t phaseStart = 0;
  TCGiveRequest request;
  int64_t lastPlanTime = 0;
  int64_t failingSince = 0;
  TEVector3 handoverPoint = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TKZNode handoverNode;
  TERef liftTrack;  // TRETrackAM on the character's mixer
  uint8_t given = 0;
  TCMoveAR* carryMove = nullptr;  // not counted
};
