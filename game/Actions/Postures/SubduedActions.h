// The subdued action (one stage of a character beaten into submission:
// falling onto its knees, idling there, collapsing, lying grounded, carried,
// becoming enslaved) and the stumble back (a stumble animation turned to the
// push and played only over the requested distance).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "game/Actions/Core/ActionEntity.h"
#include "game/Characters/Movement/CharacterStarters.h"

class TCSubduedAR : public TCActionR {
  TE_CLASS_INFO(TCSubduedAR, TCActionR, 0x4644b8)

 public:
  static constexpr int32_t kStageCount = 8;

  TCSubduedAR() { significance = 1; }
  // The action resource's fields, 15 "Multimedia", then 20-35: each
  // stage's animation and multimedia.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Subdued"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  // By stage 1-8 (index stage - 1).
  TKZAnimationLink animations[kStageCount];
  TMultimediaR multimedia[kStageCount];
};

class TCSubduedAE : public TCActionE {
  TE_CLASS_INFO(TCSubduedAE, TCActionE, 0x4644b7)

 public:
  // The phase of a TCSubduedPhase record; phase 0 is refused.
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  // Plays the phase's stage; -1 for phases outside 1-8 or a missing
  // animation (written to the debug log).
  int32_t StartPhase(int64_t now);
  // Phases 1, 4, 5 and 8 finish once their end time has come (4, 5 and 8
  // have none: at once).
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  // Ends as not achieved.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;

  int32_t phase = 0;
  int64_t phaseEnd = -1;

 private:
  void StopTrack();
};

class TCStumbleBackCR : public TCCustomAR {
  TE_CLASS_INFO(TCStumbleBackCR, TCCustomAR, 0x464767)

 public:
  // The custom action's fields, 30 "Animation Distance", 31 "Direction".
  void SerializeFields(TEStorageStream* stream) override;
  // "Animation Distance" below 0.1 is set as 0.1.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Stumble Back"; }
  void CreateActionEntity(TERef& out) override;
  // The class test and the query's direction: 4 (any) or "Direction".
  bool MatchesQuery(const TCActionQuery& query) const override;

  float animationDistance = 2.0f;  // "Animation Distance"
  int32_t direction = 0;           // "Direction": 0-3
};

class TCStumbleBackCE : public TCCustomAE {
  TE_CLASS_INFO(TCStumbleBackCE, TCCustomAE, 0x464768)

 public:
  int32_t FillRequest(const TCActionRequest& request) override;
  // Plays the share of the animation that covers the requested distance
  // and faces the character to the push.
  int32_t Start(const int64_t* now) override;
  void Stop(const int64_t* now) override;
  void FaceStumbleDirection();

  TEVector3 stumble = {0.0f, 0.0f, 0.0f};
  float distance = 0.0f;
};
