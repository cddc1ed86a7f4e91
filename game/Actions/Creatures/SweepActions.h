// The sweep command: while the player sweeps minions across the map the
// avatar gestures at the sweep destination, with the variant of the sweep
// resources whose angle range and minimum distance fit where the
// destination lies, turning toward it while two point-at deformations aim
// the arm and the head at it.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Characters/Resources/Deformations.h"

class TKZNodeManager;

// The sweep destination the player control keeps for its avatar: a
// position anchored to a layer (-1: no position), the sweep value (above 0
// while the sweep is live) and the hold flag.
struct TCSweepDestination {
  int32_t layer = -1;
  TEVector3 local = {0.0f, 0.0f, 0.0f};
  float sweep = 0.0f;
  uint8_t hold = 0;
};

// The destination's world position (a walk-plane layer carried to the
// world): -1 and +infinity without a layer or walk plane.
int32_t GetSweepDestinationPosition(TEVector3* out, const TCSweepDestination& destination,
                                    const TKZNodeManager* nodes);

class TCSweepCommandAR : public TCCustomAR {
  TE_CLASS_INFO(TCSweepCommandAR, TCCustomAR, 0x4644b9)

 public:
  static constexpr uint32_t kPropertyTypeDeformationLink = 0x46415c;

  TCSweepCommandAR() { significance = 1; }
  // The custom action's fields, then 41 and 42 the deformation links, 43
  // minimum and 44 maximum angle, 45 turn speed, 46 minimum distance.
  void SerializeFields(TEStorageStream* stream) override;
  // The angles kept in [-pi, pi] with minimum <= maximum; turn speed and
  // minimum distance not below 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Sweeping"; }
  void CreateActionEntity(TERef& out) override;
  // The custom action's links, then the two deformation links.
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  // minimum angle <= angle <= maximum angle and minimum distance <= distance.
  bool Matches(float angle, float distance) const;

  TPointAtDeformationLink sweepAt;  // "Sweep At"
  TPointAtDeformationLink lookAt;   // "Look At"
  float minimumAngle = 0.0f;        // "Minimum Angle"
  float maximumAngle = 0.0f;        // "Maximum Angle"
  float turnSpeed = 1.0f;           // "Turn Speed"
  float minimumDistance = 0.0f;     // "Minimum Distance"
};

// Among the character's sweep resources that match, the one whose angle
// range has its centre closest to the angle (the first listed on ties);
// null for none.
TCSweepCommandAR* FindSweepCommandResource(TCharacterE* character, float angle, float distance);

class TCSweepCommandAE : public TCCustomAE {
  TE_CLASS_INFO(TCSweepCommandAE, TCCustomAE, 0x4644ba)

 public:
  // The destination record (kActionRequestSweepCommand), kept by pointer;
  // the sweep's time updates are accepted.
  int32_t FillRequest(const TCActionRequest& request) override;
  // Marks itself finished, so that its next update ends it.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Fades the action track and takes both deformations off the mixer.
  void Stop(const int64_t* now) override;
  // The relative angle of the direction in (-pi, pi] (left negative) and
  // its length; the current variant kept while it still fits, else the best
  // one with its animation and deformations. False when none fits or its
  // animation does not start.
  bool SelectVariant(const TEVector3& direction);
  static float RelativeAngle(const TEVector3& direction, const TEQuaternion& rotation);

  TERef pointAt;  // TPointAtDeformation, or none
  TERef lookAt;   // TPointAtDeformation, or none
  const TCSweepDestination* destination = nullptr;  // the player control's; not counted

 private:
  void SwapDeformation(TERef& held, TPointAtDeformationLink& link);
  void DropDeformation(TERef& held);
};
