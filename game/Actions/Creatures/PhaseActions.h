// Phase actions: one running action plays one phase of a scene (an
// animation with a multimedia list picked by the phase index) for a
// duration derived from the request's duration mode. The blue minion's
// resurrection of a fallen minion and the patient's side of it, and the
// red champion's attack and the red guard's assist. Consecutive phases of
// one class hand the action track over without a fade when the requests
// clear the fade-out flag.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Characters/Movement/CharacterStartersMore.h"

class TEStrings;


// What the blue minion's initialise hands back to its caller: the action's
// duration and counted references to the resource (for its timing values)
// and to the action.
struct TCActionStartInfo {
  int64_t duration = 0;
  TERef resource;
  TERef action;
  void Clear() {
    duration = 0;
    resource.ReleaseRef();
    action.ReleaseRef();
  }
};

// A phase request with the start info to fill (may be null) and the
// character the action is for (names it in the debug log; may be null).
struct TCPhaseFill {
  TCPhaseRequest request;
  TCActionStartInfo* startInfo = nullptr;
  TCharacterE* character = nullptr;
};

// The behaviour the four phase actions share.
class TCPhaseActionE : public TCActionE {
 public:
  static constexpr int64_t kEndless = -1;  // all ones
  static constexpr int64_t kTrackFade = 200000;

  // Fails (-1) without a phase animation: nothing selected the phase.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  // A follower of another class makes the track fade out at Stop.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;

  // Whole loops of `length` covering `wanted` (at least one; 0 for a
  // length of 0), held at the largest count that fits.
  static int64_t WholeLoops(int64_t wanted, int64_t length);
  // now + duration, or all ones for no end; held at the largest time.
  static int64_t EndAfter(int64_t now, int64_t duration);

  TCPhaseRequest request;
  int64_t actionDuration = 0;
  int64_t endTime = 0;
  TKZAnimationLink* phaseAnimation = nullptr;  // the resource's; not owned
  TMultimediaR* phaseMultimedia = nullptr;     // the resource's; not owned
  uint8_t fadeOut = 1;

 protected:
  enum DurationRule : int32_t { kAnimationLength, kNoEnd, kRequested, kWholeLoops, kKept };
  // The rule of each duration mode, and whether the mode loops the
  // animation (else it plays once, holding its end).
  virtual DurationRule RuleOf(int32_t mode) const;
  virtual bool LoopsIn(int32_t mode) const { return mode >= 1 && mode <= 3; }
  virtual float StartFraction() const { return 0.0f; }
  // The phase's links and the duration by the rule, then the request
  // copied. -1 without an animation (the message is the caller's).
  int32_t Prepare(const TCPhaseRequest& phase, TKZAnimationLink* animation, TMultimediaR* list);
};

class TCBlueMinionResurrectAR : public TCActionR {
  TE_CLASS_INFO(TCBlueMinionResurrectAR, TCActionR, 0x46449b)

 public:
  static constexpr int32_t kPhaseCount = 6;

  TCBlueMinionResurrectAR() { significance = 2; }
  // The action resource's fields, 15 "Multimedia", 20-31 each phase's
  // animation and multimedia, 32-37 the timing values.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Blue Minion Resurrection Set"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink animations[kPhaseCount];
  TMultimediaR phaseMultimedia[kPhaseCount];
  float attachMoment = 0.0f;    // "Pick-up Animation Attach Moment (%)"
  float attachDuration = 0.5f;  // "Pick-up Animation Attach Duration (s)"
  float dropOffset = 0.0f;      // "Drop Offset (m)"
  float dropVelocity = 1.0f;    // "Drop Velocity (> 0.0) (m/s)"
  bool rotateByHead = false;    // "Rotate Patient When Picked-up By Head"
  bool rotateByFeet = false;    // "Rotate Patient When Picked-up By Feet"
};

class TCBlueMinionResurrectAE : public TCPhaseActionE {
  TE_CLASS_INFO(TCBlueMinionResurrectAE, TCActionE, 0x46449a)

 public:
  // TCPhaseFill or a bare TCPhaseRequest.
  int32_t FillRequest(const TCActionRequest& request) override;
  // -1 for a phase outside 0-5 or one without an animation (logged, but
  // for the lead-in). The start info is cleared first and filled on
  // success.
  int32_t Init(const TCPhaseRequest& phase, TCActionStartInfo* startInfo, TCharacterE* named = nullptr);
};

class TCMinionResurrectedAR : public TCActionR {
  TE_CLASS_INFO(TCMinionResurrectedAR, TCActionR, 0x46449d)

 public:
  static constexpr int32_t kPhaseCount = 10;

  TCMinionResurrectedAR() { significance = 2; }
  // The action resource's fields, 15 "Multimedia", 20-29 the animations.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Minion Resurrected"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink animations[kPhaseCount];  // head-first, feet-first by turns
};

class TCMinionResurrectedAE : public TCPhaseActionE {
  TE_CLASS_INFO(TCMinionResurrectedAE, TCActionE, 0x46449c)

 public:
  // TCPhaseFill or a bare TCPhaseRequest.
  int32_t FillRequest(const TCActionRequest& request) override;
  // -1 for a phase outside 0-9 or one without an animation (logged).
  int32_t Init(const TCPhaseRequest& phase, TCharacterE* named = nullptr);

 protected:
  // Modes 1 and 2 have no end, 3 the requested duration, 4 whole loops;
  // modes 2-4 loop.
  DurationRule RuleOf(int32_t mode) const override;
  bool LoopsIn(int32_t mode) const override { return mode >= 2 && mode <= 4; }
};

// The red champion's attack and the red guard's assist: four phases each.
class TCRedAttackPhasesR : public TCActionR {
 public:
  static constexpr int32_t kPhaseCount = 4;

  // The action resource's fields, 15 "Multimedia", 20-27 each phase's
  // animation and multimedia.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink animations[kPhaseCount];
  TMultimediaR phaseMultimedia[kPhaseCount];

 protected:
  virtual const char* TargetingText() const = 0;
};

// Selects the phase of a red resource: -1 outside 0-3 or without an
// animation; the duration modes are the blue minion's.
class TCRedPhaseActionE : public TCPhaseActionE {
 public:
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Init(const TCPhaseRequest& phase);
};

class TCRedChampionAttackAR : public TCRedAttackPhasesR {
  TE_CLASS_INFO(TCRedChampionAttackAR, TCActionR, 0x4644aa)

 public:
  TCRedChampionAttackAR() { significance = 2; }
  const char* GetDisplayName() const override { return "Red Champion Attack"; }
  void CreateActionEntity(TERef& out) override;

 protected:
  const char* TargetingText() const override { return "The animation that is played when targeting"; }
};

class TCRedChampionAttackAE : public TCRedPhaseActionE {
  TE_CLASS_INFO(TCRedChampionAttackAE, TCActionE, 0x4644a9)
};

class TCRedGuardAssistAR : public TCRedAttackPhasesR {
  TE_CLASS_INFO(TCRedGuardAssistAR, TCActionR, 0x4644ac)

 public:
  TCRedGuardAssistAR() { significance = 1; }
  const char* GetDisplayName() const override { return "Red Guard Assist"; }
  void CreateActionEntity(TERef& out) override;

 protected:
  const char* TargetingText() const override { return "The animation that is played when targeting."; }
};

class TCRedGuardAssistAE : public TCRedPhaseActionE {
  TE_CLASS_INFO(TCRedGuardAssistAE, TCActionE, 0x4644ab)

 public:
  float startFraction = 0.0f;  // both ends of the play's start range

 protected:
  float StartFraction() const override { return startFraction; }
};
