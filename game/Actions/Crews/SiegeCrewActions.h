// Catapult and ballista crews: minions at their positions play an idle on
// the base track (a random speed each, so a crew does not move in step)
// and, when the machine starts shooting (state 5) or reloading (6), the
// position's one-shot on the action track; the Vorthane's steering idles on
// the action track and plays its shot. None of them ends by itself.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"

class TEStrings;
class TBaseCatapultOE;

// Ballista positions 5 left, 6 right, 7 reload point; catapult 8 left, 9
// right.
enum TCSiegeCrewPosition : int32_t {
  kBallistaLeft = 5,
  kBallistaRight = 6,
  kBallistaReloadPoint = 7,
  kCatapultLeft = 8,
  kCatapultRight = 9,
};

// The crew animations of one minion resource, in phase order: left idle,
// reload, shoot, right idle, reload, shoot (and for the ballista the
// reload point's idle and reload).
class TCMinionCatapultAR : public TCActionR {
  TE_CLASS_INFO(TCMinionCatapultAR, TCActionR, 0x46be20)

 public:
  static constexpr int32_t kAnimationCount = 6;
  // The action resource's fields, 15 "Multimedia", then 30-35.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Minion Catapult"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  void EditorPreview(TEObject* preview) override;

  TKZAnimationLink animations[kAnimationCount];
  int32_t previewPhase = 0;  // the editor's chosen phase
};

class TCMinionBallistaAR : public TCActionR {
  TE_CLASS_INFO(TCMinionBallistaAR, TCActionR, 0x46be1e)

 public:
  static constexpr int32_t kAnimationCount = 8;
  // The action resource's fields, 15 "Multimedia", then 30-37.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Minion Ballista"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  void EditorPreview(TEObject* preview) override;

  TKZAnimationLink animations[kAnimationCount];
  int32_t previewPhase = 0;
};

// What a minion crew action keeps of its post.
struct TCSiegeCrewPost {
  TERef machine;            // the catapult or ballista
  int32_t position = -1;
  int64_t oneShotLeft = -1;  // microseconds; -1 none
  int32_t lastState = 0;     // the machine state seen last
};

class TCMinionCatapultAE : public TCActionE {
  TE_CLASS_INFO(TCMinionCatapultAE, TCActionE, 0x46be21)

 public:
  // TCMachineRequest (kActionRequestMachine): the machine and the seat.
  int32_t FillRequest(const TCActionRequest& request) override;
  void SetMachine(int32_t position, TEObject* machine);
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  TCSiegeCrewPost post;
};

class TCMinionBallistaAE : public TCActionE {
  TE_CLASS_INFO(TCMinionBallistaAE, TCActionE, 0x46be1f)

 public:
  int32_t FillRequest(const TCActionRequest& request) override;
  void SetMachine(int32_t position, TEObject* machine);
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  TCSiegeCrewPost post;
};

// The Vorthane's steering of a catapult (and of a ballista: the same
// fields, the same running action).
class TCAvatarCatapultAR : public TCActionR {
  TE_CLASS_INFO(TCAvatarCatapultAR, TCActionR, 0x46be22)

 public:
  // The action resource's fields, 15 "Multimedia", 30 idle, 31 shoot.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Avatar Catapult Steering"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  void EditorPreview(TEObject* preview) override;

  TKZAnimationLink idleAnimation;
  TKZAnimationLink shootAnimation;
  int32_t previewPhase = 0;
};

class TCAvatarBallistaAR : public TCAvatarCatapultAR {
  TE_CLASS_INFO(TCAvatarBallistaAR, TCAvatarCatapultAR, 0x46be24)

 public:
  const char* GetDisplayName() const override { return "Avatar Ballista Steering"; }
};

class TCAvatarCatapultAE : public TCActionE {
  TE_CLASS_INFO(TCAvatarCatapultAE, TCActionE, 0x46be23)

 public:
  // TCMachineRequest (kActionRequestMachine): the machine.
  int32_t FillRequest(const TCActionRequest& request) override;
  void SetMachine(TEObject* machine);
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  TERef machine;
  int64_t oneShotLeft = -1;
  int32_t lastState = 0;
};
