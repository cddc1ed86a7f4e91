// A character's side of an encounter: one state (lead-in, loop or
// lead-out) of an animated interaction chosen by its interaction type and
// lasting a number of loops, open-ended, a fixed time or a time rounded up
// to whole loops; a minion turning to face its victim and bullying it once;
// and a minion's reaction when its formation runs into something.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Settings/Records/SettingsRecords.h"

class TEStrings;

// Request kinds of the interaction's fill.
constexpr int32_t kActionRequestInteraction = 401;       // TCInteractionRequest
constexpr int32_t kActionRequestInteractionSetup = 402;  // TCInteractionSetup

// What the caller of an interaction fills: the type, the state (0 lead-in,
// 1 loop, 2 lead-out), the duration mode (0 loop count, 1 open-ended, 2
// fixed time, 3 time rounded up to whole loops), the duration for modes 2
// and 3, the loop count for mode 0, whether the animation fades out when
// the action stops, and where the resource comes from.
struct TCInteractionRequest {
  int32_t interactionType = 0;
  int32_t state = -1;
  int32_t durationMode = 0;
  int32_t alignment = 0;
  int64_t duration = 0;
  int32_t loopCount = 1;
  int32_t fadeOut = 1;
  TEObject* actionSet = nullptr;    // not counted; searched first, may be null
  TCActionR* resource = nullptr;    // not counted; used directly, may be null
};

// What SetupState hands back: the state's duration and the resource.
struct TCInteractionOutput {
  int64_t stateDuration = 0;
  TCActionR* resource = nullptr;  // not counted
};

// A request with an output to fill.
struct TCInteractionSetup {
  TCInteractionRequest request;
  TCInteractionOutput* output = nullptr;
};

// One state of an interaction: 30 "Animation", 31 "Multimedia".
class TCInteractionAStateR : public TEObject {
  TE_CLASS_INFO(TCInteractionAStateR, TEObject, 0x46be11)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* owner, TEResourceManager* table);
  void ReleaseLinks();

  TKZAnimationLink animation;  // "Animation"
  TMultimediaR multimedia;     // "Multimedia"
};

class TCInteractionAR : public TCActionR {
  TE_CLASS_INFO(TCInteractionAR, TCActionR, 0x46be12)

 public:
  static constexpr uint32_t kPropertyTypeInteractionTypeLink = 0x400213;

  TCInteractionAR() { significance = 2; }
  // The action resource's fields, 15 "Multimedia", then 30-32 the three
  // states, 33 the interaction type link, 34 "Motion Bone".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Interaction"; }
  void CreateActionEntity(TERef& out) override;
  // The three states, then the type link against the game settings'
  // interaction types.
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  // "Lead-In", "Loop", "Lead-Out".
  void GetPhaseNames(TEStrings* names) override;
  // The base test, and the query's interaction type (its direction word)
  // must be the resolved type's id.
  bool MatchesQuery(const TCActionQuery& query) const override;
  // The id of the type the link resolved to; -1 when it does not.
  int32_t GetInteractionTypeId() const;
  // The state of the index, null outside 0-2.
  TCInteractionAStateR* GetState(int32_t state);

  TCInteractionAStateR leadIn;        // "Lead-In State"
  TCInteractionAStateR loop;          // "Loop State"
  TCInteractionAStateR leadOut;       // "Lead-Out State"
  TInteractionTypeLink interactionType;  // "Interaction Type"
  uint8_t motionBone = 1;             // "Motion Bone"
};

class TCInteractionAE : public TCActionE {
  TE_CLASS_INFO(TCInteractionAE, TCActionE, 0x46be13)

 public:
  static constexpr int64_t kTrackFade = 200000;

  // The state's animation and multimedia and its duration by mode; the
  // request copied. -1 for a state or mode outside the listed values.
  int32_t SetupState(const TCInteractionRequest& request, TCInteractionOutput* output);
  // A TCInteractionRequest or TCInteractionSetup set up by SetupState.
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Another kind of action next makes the track fade; always true.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  void Stop(const int64_t* now) override;

  TCInteractionRequest request;
  int64_t stateDuration = 0;
  int64_t endTime = -1;
  int64_t animationLength = 0;
  TKZAnimationLink* stateAnimation = nullptr;  // not counted
  TMultimediaR* stateMultimedia = nullptr;     // not counted
  int32_t fadeOut = 1;

 private:
  void ResetOwnFields();
};

class TCBullyAR : public TCCustomAR {
  TE_CLASS_INFO(TCBullyAR, TCCustomAR, 0x46be01)

 public:
  const char* GetDisplayName() const override { return "Bully"; }
  void CreateActionEntity(TERef& out) override;
};

class TCBullyAE : public TCCustomAE {
  TE_CLASS_INFO(TCBullyAE, TCCustomAE, 0x46be02)

 public:
  // The victim's move target (kActionRequestMoveTarget, a TCLocation).
  int32_t FillRequest(const TCActionRequest& request) override;
  // Turns toward the victim; -1 when it cannot be resolved.
  int32_t Start(const int64_t* now) override;
  // Once the turn is complete the animation plays once; true until it has.
  bool Update(const int64_t* now, const int64_t* elapsed) override;

  TCLocation target;
  uint8_t turning = 0;
  int64_t animationStart = 0;
};

class TCFormationCollisionAR : public TCCustomAR {
  TE_CLASS_INFO(TCFormationCollisionAR, TCCustomAR, 0x46be28)

 public:
  const char* GetDisplayName() const override { return "Formation Collision"; }
  void CreateActionEntity(TERef& out) override;
};

class TCFormationCollisionAE : public TCCustomAE {
  TE_CLASS_INFO(TCFormationCollisionAE, TCCustomAE, 0x46be27)

 public:
  // The animation once on the action track; -1 when it fails.
  int32_t Start(const int64_t* now) override;
};
