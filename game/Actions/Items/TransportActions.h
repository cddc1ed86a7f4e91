// The transport: a carrier holds on to a transportable object at one of its
// attach points and walks along with it. Every update places the carrier at
// its point facing along it, blends a low and a high pick-up pose by the
// height of the grip, plays a forward or sideways leg animation matched to
// how the carrier moved and plays the multimedia of the object's stage. The
// object moves itself; the carriers follow.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Core/CharacterServices.h"
#include "render/Models/REModelLinks.h"

class TAttachPoint;
class TATCELockInfo;
class TTransportableOE;

// The transport resource's fields and behaviour, registered under the
// transport resource's class id (the character's lookups know the base).
class TCTransportActionR : public TCTransportAR {
 public:
  // Phases of the editor's preview.
  enum { kPhaseForward, kPhaseRightward, kPhaseLowest, kPhaseHighest, kPhasePickUpMedia, kPhaseCarryMedia,
         kPhasePutDownMedia, kPhaseCount };

  TCTransportActionR() { significance = 1; }
  uint32_t GetInstanceSize() const override { return static_cast<uint32_t>(sizeof(TCTransportActionR)); }
  // The custom action's fields, then 50-65.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  void EditorPreview(TEObject* preview) override;

  // Stores max(value, 0); a value that is not a number stores 0.
  void SetSpeed(float value);
  void SetWalkChangeDelay(float value);

  // The pose blend b for hands at `hands` holding at `grip`: 0 (all low)
  // when the hands are at or above the grip, else by the distance between
  // them from the lowest to the highest hands height, clamped to [0, 1]; 0
  // when both heights are equal.
  float GetPoseBlend(const TEVector3& hands, const TEVector3& grip) const;
  // The multimedia of a stage: picking up 2, carrying 3, lowering 4; null
  // for any other.
  TMultimediaR* GetStageMultimedia(int32_t stage);
  TREAnimationResource* GetLinkedAnimation(TREAnimationLink& link) const;

  float speed = 1.0f;                  // 50 "Speed (m/period)"
  TREAnimationLink forwardLeg;         // 51 "Forward Leg Animation"
  TREAnimationLink rightwardLeg;       // 53 "Rightward Leg Animation"
  TREAnimationLink pickUpLowest;       // 55 "Pick-up (Lowest) Animation"
  TREAnimationLink pickUpHighest;      // 56 "Pick-up (Highest) Animation"
  float lowestHands = 0.1f;            // 57 "Pick-up Lowest Hands Height"
  float highestHands = 1.5f;           // 58 "Pick-up Highest Hands Height"
  float forwardHandOffset = 0.5f;      // 59 "Pick-up Forward Hand Offset"
  float walkChangeDelay = 0.0f;        // 60 "Walk Animation Change Delay (>= 0.0) (s)" (stored default 0.4)
  TMultimediaR pickingUpMedia;         // 61 "Multi-Media: Picking Up"
  TMultimediaR carryingMedia;          // 62 "Multi-Media: Carrying"
  TMultimediaR loweringMedia;          // 63 "Multi-Media: Lowering"
  float attachOffset = 0.0f;           // 64 "Attach Offset"
  bool fixedAnimationSpeed = false;    // 65 "Fixed Animation Speed"
  int32_t previewPhase = 0;            // the editor's chosen phase
};

class TCTransportAE : public TCCustomAE {
  TE_CLASS_INFO(TCTransportAE, TCCustomAE, 0x464464)

 public:
  enum : int32_t { kWalkNone = 0, kWalkForward = 1, kWalkRight = 2, kWalkBackward = 3, kWalkLeft = 4 };
  static constexpr int64_t kTrackFade = 200000;
  static constexpr int64_t kLegFade = 100000;
  static constexpr int64_t kLegStopFade = 500000;
  static constexpr int32_t kLegTrack = 1;

  TCTransportAE() { Reset(); }
  ~TCTransportAE() override;

  // Always; the action is marked stopped and ends at its next update.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  // -1 when the carrier has no attach point under the attach index.
  int32_t Start(const int64_t* now) override;
  void Stop(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // The starter's target and value record: the transportable and the
  // attach index (the carrier's attach request key). -1 for another kind.
  int32_t FillRequest(const TCActionRequest& request) override;
  TEObject* GetTarget() override { return target.entity.Get(); }

  // Back to a new action's state: no target, index -1, both pose tracks
  // released.
  void Reset();
  // The transportable the target names while it is in a world, else null.
  TTransportableOE* GetTransportable() const;
  // The attach point and the carrier's request record under the attach
  // index; null when either is missing.
  TAttachPoint* FindAttachPoint(TATCELockInfo** record) const;
  // Chooses and plays the leg animation for the movement from `before` to
  // `now` over `seconds`; -1 when the animation cannot be played.
  int32_t StepLegs(const TEVector3& at, const TEVector3& before, float seconds);
  void SetStage(int32_t stage);

  TCLocation target;
  int32_t attachIndex = -1;
  TEVector3 attachDirection = {0.0f, 0.0f, 0.0f};
  int32_t walkDirection = kWalkNone;
  TERef lowPose;   // TRETrackAM
  TERef highPose;  // TRETrackAM
  float walkDelay = 0.0f;
  int32_t lastStage = 0;
  float legPhase = 0.0f;
  bool firstUpdate = true;

 private:
  TCTransportActionR* GetTransport() const { return static_cast<TCTransportActionR*>(resource); }
  void MarkStopped();
  void ReleasePoseTracks(int64_t fade);
};
