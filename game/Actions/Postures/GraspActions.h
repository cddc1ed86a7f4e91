// The grasp: a reach-and-seize move. Four reach animations blend by how far
// and how high the target is; at the trigger moment the hand closes on the
// characters around a bone: liftable ones are seized, the others damaged
// once. During a window of the animation the grasper's attach tracker is
// opened so that seized characters can be attached.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Settings/Records/AttachPoints.h"
#include "render/Models/REModelLinks.h"

class TAttachTrackerParentE;

class TCGraspAR : public TCActionR {
  TE_CLASS_INFO(TCGraspAR, TCActionR, 0x464097)

 public:
  // Reach animations in the order the running grasp keeps its tracks.
  enum { kNearLow, kNearHigh, kFarLow, kFarHigh, kReachCount };

  TCGraspAR() { significance = 3; }
  // The action resource's fields, then 30-49.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Grasp"; }
  void CreateActionEntity(TERef& out) override;
  // The multimedia, then the four links (near low, near high, far low, far
  // high).
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  // Low <= height <= High and Near - radius < distance < Far + radius.
  bool IsInGraspZone(const TEVector3& target, const TEVector3& character) const;
  bool IsInHoldReach(const TEVector3& target, const TEVector3& from) const override {
    return IsInGraspZone(target, from);
  }
  // "Far".
  float GetHoldRange() const override { return farDistance; }
  // The four weights (near low, near high, far low, far high) for a target
  // at the horizontal distance and height above the character, `sinceStart`
  // microseconds into an action of `duration`.
  void ComputeWeights(float distance, float height, int64_t sinceStart, int64_t duration, float out[4]) const;
  TREAnimationResource* GetReachAnimation(int32_t which) const;
  TREAnimationLink* Reach(int32_t which);

  TREAnimationLink nearLow, farLow, nearHigh, farHigh;  // 30-33
  float nearDistance = 1.0f;        // 34 "Near"
  float farDistance = 5.0f;         // 35 "Far"
  float lowHeight = 0.0f;           // 36 "Low"
  float highHeight = 5.0f;          // 37 "High"
  float triggerMoment = 0.5f;       // 38 "Trigger Moment"
  bool triggerAim = false;          // 44 "Trigger Aim"
  float graspRadius = 1.0f;         // 45 "Grasp Radius"
  TBoneSelection graspBone;         // 46 "Grasp Bone"
  TDamageValues graspDamage;       // 47 "Grasp Damage"
  float turnSpeedMul = 2.0f;        // 48 "TurnSpeed Mul"
  float speed = 1.0f;               // 39 "Speed"
  float fadeIn = 0.1f;              // 40 "Fade In Time"
  float fadeOut = 0.1f;             // 41 "Fade Out Time"
  float attachStart = 0.2f;         // 43 "Attach Moment Start"
  float attachEnd = 0.5f;           // 42 "Attach Moment End"
  bool targetedOnly = false;        // 49 "Targeted Character Only"
};

class TCGraspAE : public TCActionE {
  TE_CLASS_INFO(TCGraspAE, TCActionE, 0x464096)

 public:
  // The four tracks on the mixer's layer 3; -1 when an animation is missing
  // or the target cannot be resolved (or is held already).
  int32_t Start(const int64_t* now) override;
  void Stop(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // The primary multimedia runs on the time since the start against the
  // near-low reach's length.
  void UpdateTime(const int64_t* now, const int64_t* elapsed) override;
  // The character's grasp record: the target's entity, else its resolved
  // position (-1 when it names neither); the value as the seize limit, the
  // flag as the targeting flag. -1 for another kind of request.
  int32_t FillRequest(const TCActionRequest& request) override;
  TEObject* GetTarget() override { return target.Get(); }
  static constexpr int32_t kSeizePoint = 5;
  static constexpr uint32_t kHangingUsage = 0x200;
  static constexpr int32_t kSeizedEvent = 43;
  // Opens the tracker when the fraction enters the attach window, closes it
  // when it leaves.
  virtual void UpdateAttachWindow(float fraction);
  // Closes the grasp once, on the first fraction above the trigger moment.
  virtual void UpdateTrigger(float fraction);
  // Lifts a liftable candidate: an attach point of the grasper reserved
  // through the candidate's child tracker, a bone-attached behaviour made
  // with that key (and the candidate's hanging animation) and queued on it,
  // script event 43 raised for the grasper. False, with the reservation
  // withdrawn, when the behaviour does not accept the candidate.
  virtual bool Seize(TCharacterE* candidate);

  // The grasper's attach tracker (the character's own), or null.
  TAttachTrackerParentE* GetTracker() const;
  TCGraspAR* GetGrasp() const { return static_cast<TCGraspAR*>(resource); }

  TERef target;                   // TLocalEntity; null: the position
  TEVector3 targetPoint = {0.0f, 0.0f, 0.0f};
  TERef tracks[TCGraspAR::kReachCount];  // TRETrackAM
  TEObjectList hitList;           // characters damaged by this grasp
  bool inAttachWindow = false;
  TEVector3 targetPosition = {0.0f, 0.0f, 0.0f};
  bool triggered = false;
  int32_t seizeLimit = -1;        // -1: no limit
  uint8_t targetingFlag = 0;

 private:
  int32_t RefreshTarget();
  void OpenTracker();
  void CloseTracker();
  void CloseHand();
  void Blend(int64_t now);
};
