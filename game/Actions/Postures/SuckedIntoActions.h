// The sucked-into action carries a character caught by a suction weapon into
// the weapon's source along the suction motion, playing its struggle, and
// then disintegrates it once: the disintegrate multimedia plays where it is
// and it is killed, with gibs through its life tracker or at once. The send
// action is the gesture with which a leader sends minions: the send
// animation plays while a point-at deformation aims the arm at the send
// destination; a repeated order retargets the running gesture.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "game/Actions/Core/ActionEntity.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/Deformations.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZHookUp.h"

class TCActionSelection;
class TKZLocalEntity;
class TPointAtDeformation;

// The request kind with which the sucked-into starter's caller hands the
// suction parameters (numbered apart from the other request kinds).
enum TCSuctionRequestKind : int32_t { kActionRequestSuction = 640 };

// What a suction hands its victim: the source it pulls towards, the
// motion's speeds (metres a second; the start speed may be 0, acceleration
// and top speed must be positive) and the action set the sucked-into
// resource is looked up in.
struct TCSuctionParameters {
  TERef source;  // TKZLocalEntity
  float initialSpeed = 0.0f;
  float acceleration = 0.0f;
  float maxSpeed = 0.0f;
  const TCActionSelection* selection = nullptr;  // not counted
};

// The suction motion: a straight pull from the entity's transform towards
// the source's current position, accelerating up to the top speed; the
// entity keeps the rotation it had at the start.
struct TCSuctionState {
  TERef entity;  // TKZLocalEntity
  TKZTransform start;
  float initialDistance = 0.0f;
  float remaining = 0.0f;
  float speed = 0.0f;
};

// -1 (refused, the parameters and the state left empty) when the start
// speed is negative or the acceleration or top speed is not positive.
int32_t InitSuctionMotion(TCSuctionState* state, const TCSuctionParameters& parameters);
// Starts from the entity's world transform with the distance to the source;
// -1 without an entity or a source in a world.
int32_t StartSuctionMotion(TCSuctionState* state, const TCSuctionParameters& parameters, TKZLocalEntity* entity);
// Moves on by the elapsed seconds: the new transform and the remaining
// distance; -1 when the entity or the source is gone.
int32_t AdvanceSuctionMotion(TCSuctionState* state, const TCSuctionParameters& parameters, float seconds,
                             TKZTransform* out);
void ResetSuctionMotion(TCSuctionState* state);

class TCSuckedIntoAR : public TCActionR {
  TE_CLASS_INFO(TCSuckedIntoAR, TCActionR, 0x4644c6)

 public:
  // The action resource's fields, then 30 "Animation", 31 "Gib", 32
  // "Disintegrate Multimedia".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Sucked Into"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;

  TKZAnimationLink animation;       // 30 "Animation"
  bool gib = true;                  // 31 "Gib"
  TMultimediaR disintegrateMedia;   // 32 "Disintegrate Multimedia"
};

class TCSuckedIntoAE : public TCActionE {
  TE_CLASS_INFO(TCSuckedIntoAE, TCActionE, 0x4644c7)

 public:
  // Never: a queued action waits until the suction has ended.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  int32_t Start(const int64_t* now) override;
  // Disintegrates the character when that has not happened yet.
  void Stop(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // The suction parameters of kActionRequestSuction; -1 for another kind.
  int32_t FillRequest(const TCActionRequest& request) override;
  TEObject* GetTarget() override { return parameters.source.Get(); }

  // Copies the parameters once the motion accepts them; always 0.
  int32_t SetupSuction(TCharacterE* victim, const TCSuctionParameters& values);
  // At most once per action.
  void Disintegrate();

  TCSuctionParameters parameters;
  TCSuctionState motion;
  bool disintegrated = false;

 private:
  TCSuckedIntoAR* GetSuckedInto() const { return static_cast<TCSuckedIntoAR*>(resource); }
};

// The send gesture's resource: the custom action's "Animation" and the
// deformation that points at the destination.
class TCSendAR : public TCCustomAR {
  TE_CLASS_INFO(TCSendAR, TCCustomAR, 0x4644c8)

 public:
  // The custom action's fields, then 41 "Point At".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Send"; }
  void CreateActionEntity(TERef& out) override;
  // After the base's links, the deformation link takes the character
  // resource as its owner.
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;

  TPointAtDeformationLink pointAt;  // 41 "Point At"
};

class TCSendAE : public TCCustomAE {
  TE_CLASS_INFO(TCSendAE, TCCustomAE, 0x4644c9)

 public:
  ~TCSendAE() override;
  // Fades the gesture out and answers true.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  int32_t Start(const int64_t* now) override;
  void Stop(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // The starter's send record through SetTarget.
  int32_t FillRequest(const TCActionRequest& request) override;
  TEObject* GetTarget() override { return sendEntity.Get(); }

  // -1 for a record without an entity or with an infinite coordinate; else
  // the record is copied and the gesture's finished mark cleared.
  int32_t SetTarget(const TERef& entity, const TEVector3& position);
  // Aims the deformation at the destination, or fades it out without one.
  void UpdatePointAt();
  // The gesture has played to its end since it started or was retargeted.
  bool IsGestureFinished() const;

  TERef sendEntity;  // TKZEntity
  TEVector3 sendPosition = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  TERef pointAt;     // TPointAtDeformation
  int64_t gestureStart = 0;  // the character's time the finished mark was last cleared

 private:
  TCSendAR* GetSend() const { return static_cast<TCSendAR*>(resource); }
  void FadeGesture(int64_t fade);
};
