// Actions of mountable creatures: the being-mounted loop a mount plays
// while a rider climbs on, and parking a mount in three states (becoming
// parked, being parked, becoming unparked) that fade its opacity toward
// the parked transparency and back. Parking follows the phase actions'
// request, duration modes and fade-out flag.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Creatures/PhaseActions.h"

class TEStrings;

class TCBeingMountedAR : public TCActionR {
  TE_CLASS_INFO(TCBeingMountedAR, TCActionR, 0x4644a6)

 public:
  TCBeingMountedAR() { significance = 2; }
  // The action resource's fields, 15 "Multimedia", 20 "Animation".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Being Mounted"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink animation;  // "Animation"
};

// Loops the animation until replaced; a missing animation is logged and
// the action still runs.
class TCBeingMountedAE : public TCActionE {
  TE_CLASS_INFO(TCBeingMountedAE, TCActionE, 0x4644a5)

 public:
  static constexpr int64_t kTrackFade = 100000;

  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
};

// One state of parking: its animation, multimedia and minimum duration.
class TCParkMountAStateR : public TEObject {
  TE_CLASS_INFO(TCParkMountAStateR, TEObject, 0x4644b1)

 public:
  // 30 "Animation", 31 "Multimedia", 32 "Min. Duration Time (>= 0.0) (s)".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table);
  void ReleaseLinks();

  TKZAnimationLink animation;
  TMultimediaR multimedia;
  float minimumDuration = 1.0f;  // seconds
};

class TCParkMountAR : public TCActionR {
  TE_CLASS_INFO(TCParkMountAR, TCActionR, 0x4644b0)

 public:
  static constexpr int32_t kStateCount = 3;

  TCParkMountAR() { significance = 2; }
  // The action resource's fields, 15 "Multimedia", 30-32 the percentages,
  // 33-35 the states.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Park Mount"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  float parkedTransparency = 100.0f;  // "Parked Transparency (%)"
  float fadeOutStart = 50.0f;         // "Become Parked Fade-out Start (%)"
  float fadeInStart = 50.0f;          // "Become Unparked Fade-in Start (%)"
  TCParkMountAStateR states[kStateCount];  // become parked, being parked, become unparked
};

class TCParkMountAE : public TCPhaseActionE {
  TE_CLASS_INFO(TCParkMountAE, TCActionE, 0x4644b2)

 public:
  // A bare TCPhaseRequest.
  int32_t FillRequest(const TCActionRequest& request) override;
  // -1 for a phase outside 0-2 or a duration mode outside 0-3.
  int32_t Init(const TCPhaseRequest& phase);
  // Plays the state (none: only its minimum duration) and schedules the
  // opacity fade of states 0 and 2.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  int64_t baseLength = 0;  // the larger of the animation's length and the minimum
  int64_t fadeMoment = -1;  // -1: no fade pending
  // The last opacity fade asked of the character: its target and seconds.
  float fadeTarget = -1.0f;
  float fadeSeconds = 0.0f;
};
