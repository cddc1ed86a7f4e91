// The transition (a one-shot animation linking two states of a character
// that moves it by a fixed offset from its facing) and the side step (a
// step to the left or right beside the facing, around a target or along a
// ground vector). Both move in equal shares of the distance per elapsed
// time over the grid; a step the grid stops short withholds success.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Actions/Core/CreatureActionRequests.h"

class TEStrings;

// The transition resource the registry makes under the transition
// resource's id (the character resource picks by its states and weight).
class TCTransitionActionR : public TCTransitionAR {
 public:
  TCTransitionActionR() { selectionWeight = 1.0f; }
  uint32_t GetInstanceSize() const override { return static_cast<uint32_t>(sizeof(TCTransitionActionR)); }
  // The action resource's fields, 15 "Multimedia", then 20 animation, 22
  // from state, 23 into state, 24 weight, 25 longitude, 26 strafe, 27
  // terminate while fading out.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink animation;     // "Animation"
  float longitudeDistance = 0.0f;  // "Longitude Movement Distance (m)"
  float strafeDistance = 0.0f;     // "Strafe Movement Distance (m)"
  bool terminateWhileFading = true;  // "Terminate While Fading-out Animation"
};

class TCTransitionAE : public TCActionE {
  TE_CLASS_INFO(TCTransitionAE, TCActionE, 0x46448e)

 public:
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;

  int64_t playTime = 0;
  int64_t endTime = 0;
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  float remaining = 0.0f;
  float speed = 0.0f;  // metres per microsecond
  uint8_t blocked = 0;
};

class TCSideStepAR : public TCActionR {
  TE_CLASS_INFO(TCSideStepAR, TCActionR, 0x464491)

 public:
  // The action resource's fields, 15 "Multimedia", then 20-23 the two
  // animations and multimedia, 24 minimum, 25 maximum.
  void SerializeFields(TEStorageStream* stream) override;
  // Distances of 0 or less as 0; the minimum raises the maximum and the
  // maximum lowers the minimum.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Side-Step"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink leftAnimation;   // "Animation Leftwards"
  TKZAnimationLink rightAnimation;  // "Animation Rightwards"
  TMultimediaR leftMultimedia;      // "Multimedia Leftwards"
  TMultimediaR rightMultimedia;     // "Multimedia Rightwards"
  float minimumDistance = 1.0f;     // "Min. Step Distance (>= 0.0) (m)"
  float maximumDistance = 2.0f;     // "Max. Step Distance (>= 0.0) (m)"
};

class TCSideStepAE : public TCActionE {
  TE_CLASS_INFO(TCSideStepAE, TCActionE, 0x464490)

 public:
  // A TCSideStepRequest (kActionRequestSideStep), copied.
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;

  TCSideStepRequest request;
  uint8_t right = 0;
  float stepX = 0.0f;
  float stepZ = 0.0f;
  float speed = 0.0f;  // metres per microsecond
  float remaining = 0.0f;
  int64_t length = 0;
  int64_t stepStart = 0;
  int64_t endTime = 0;
  TEQuaternion startRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  uint8_t blocked = 0;

 private:
  void Reset();
};
