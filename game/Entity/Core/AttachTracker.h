// The attach tracker: how one entity (the child, mostly a minion) attaches
// itself to a point of another (the parent). TAttachTrackerR is the part a
// parent's resource embeds: the attach points taken from the model, one
// designer property record per point, the global scripts, the hate time and
// the attach volumes. TAttachTrackerParentE keeps the live state of every
// point of a parent and hands points out; TAttachTrackerChildE asks for
// points and follows its attachments. Attach volumes narrow down from where
// a child may take a point.
//
// Everything here runs on the simulation thread.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EStrings.h"
#include "base/Text/EString.h"
#include "game/Entity/Values/EntityFilter.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZResourceScript.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REAttachPoint.h"

class TAttachTrackerChildE;
class TAttachTrackerParentE;
class TAttachTrackerR;
class TKZEntity;
class TLocalEntity;
class TREModelResource;

// ---------------------------------------------------------------------------
// Entity filter: no criteria yet, so it accepts every entity; the attach
// volumes reset its shortcut.

// What the minions' subsystem tells the attach tracker: a minion's type from
// its resource (1 brown, 2 red, 4 green, 8 blue) and its reaction to being
// knocked off. Unset until that subsystem registers them.
constexpr uint32_t kMinionClassId = 0x464026;
struct TAttachMinionServices {
  int32_t (*minionType)(TKZEntity* minion) = nullptr;
  void (*knockedOff)(TKZEntity* minion) = nullptr;
};
void SetAttachMinionServices(const TAttachMinionServices& services);

// ---------------------------------------------------------------------------
// Designer settings of one attach point.

class TATRAttachPointProp : public TEObject {
  TE_CLASS_INFO(TATRAttachPointProp, TEObject, 0x463055)

 public:
  TATRAttachPointProp() = default;
  // 10 type, 11 priority, 12 terrain damage, 14 invulnerable, 15 name, 16
  // ship sub type.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  virtual const char* GetTitle() const { return "Attach Point Properties"; }

  void Reset();
  // Refused (logged at level 4) for null, empty or a taken name.
  void SetName(const char* text);
  // True for the own name or a name no property of the current tracker has.
  bool IsNameAvailable(const char* text) const;
  bool MatchesType(int32_t asked) const;

  int32_t type = 0;
  float priority = 0.0f;
  uint8_t takeDamageViaTerrain = 1;
  uint8_t invulnerableWhileAttached = 0;
  TEString name;
  TEIntList linkedVolumes;  // not saved
  int32_t shipSubType = 0;
};

class TATRAttachPointPropList : public TEObjectList {
  TE_CLASS_INFO(TATRAttachPointPropList, TEObjectList, 0x463056)

 public:
  TATRAttachPointProp* GetProp(int32_t index) const { return static_cast<TATRAttachPointProp*>(GetItem(index)); }
  // The first property of that name (case-sensitive), -1 when none.
  int32_t FindByName(const char* text) const;
};

// ---------------------------------------------------------------------------
// Attach volumes.

class TATVolumeDefinitionR;

class TATVCapsuleVolumeR : public TEObject {
  TE_CLASS_INFO(TATVCapsuleVolumeR, TEObject, 0x463107)

 public:
  TATVCapsuleVolumeR() = default;
  // 30 offset, 31 cylinder height, 32 radius.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Stores max(value, 0); an inner radius above the outer raises the outer,
  // an outer radius below the inner lowers the inner.
  void SetRadius(float value);

  TEVector3 offset = {0.0f, 0.0f, 0.0f};
  float height = 2.0f;
  float radius = 2.0f;
  TATVolumeDefinitionR* definition = nullptr;  // the definition it belongs to
};

class TATVolumeWeakSpotR : public TEObject {
  TE_CLASS_INFO(TATVolumeWeakSpotR, TEObject, 0x46310d)

 public:
  TATVolumeWeakSpotR() = default;
  // 30 range angle, 31 offset angle.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void SetRange(float degrees);   // clamped to [0, 360]
  void SetOffset(float degrees);  // fmod(|v|, 360) with the sign of v

  float range = 360.0f;
  float offset = 0.0f;
};

class TATVolumeDefinitionR : public TEObject {
  TE_CLASS_INFO(TATVolumeDefinitionR, TEObject, 0x463108)

 public:
  TATVolumeDefinitionR();
  // 30 outer capsule, 31 inner enabled, 32 inner capsule, 33 weak spot.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void Reset();

  TATVCapsuleVolumeR outer;
  uint8_t innerEnabled = 0;
  TATVCapsuleVolumeR inner;
  TATVolumeWeakSpotR weakSpot;
};

class TATVHookUpR : public TEObject {
  TE_CLASS_INFO(TATVHookUpR, TEObject, 0x463109)

 public:
  TATVHookUpR() = default;
  // 30 mode, 31 attach point name, 32 flag.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t mode = 0;  // 0 fixed to the owner, 1 to the named attach point
  TEString pointName;
  uint8_t flag = 1;
};

class TATRAttachVolumeAllowFilter : public TEObject {
  TE_CLASS_INFO(TATRAttachVolumeAllowFilter, TEObject, 0x46310e)

 public:
  // The entity filter starts without criteria, accepting everything.
  TATRAttachVolumeAllowFilter() { filter.SetAcceptAll(); }
  // 40-43 brown, red, green, blue, 44 others, 45 entity filter.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  virtual const char* GetTitle() const { return "Allow Filter"; }
  // Mode 1 of the entity's kind refuses; else the entity filter decides.
  bool Accepts(TKZEntity* entity) const;

  static constexpr int32_t kModeRefuse = 1;
  int32_t brownMode = 0;
  int32_t redMode = 0;
  int32_t greenMode = 0;
  int32_t blueMode = 0;
  int32_t othersMode = 0;
  TEntityFilter filter;
};

class TAttachTrackerVolumeR : public TEObject {
  TE_CLASS_INFO(TAttachTrackerVolumeR, TEObject, 0x46310a)

 public:
  TAttachTrackerVolumeR() = default;
  // 30 name, 31 volume, 32 hook-up, 33 linked attach point names, 34 allow
  // filter.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void Reset();

  TEString name;
  TATVolumeDefinitionR volume;
  TATVHookUpR hookUp;
  TEStringList linkedPointNames;
  TATRAttachVolumeAllowFilter allowFilter;
};

class TAttachTrackerVolumeListR : public TEObjectList {
  TE_CLASS_INFO(TAttachTrackerVolumeListR, TEObjectList, 0x46310b)

 public:
  TAttachTrackerVolumeR* GetVolume(int32_t i) const { return static_cast<TAttachTrackerVolumeR*>(GetItem(i)); }
};

class TAttachTrackerVolumesInfoR : public TEObject {
  TE_CLASS_INFO(TAttachTrackerVolumesInfoR, TEObject, 0x46310c)

 public:
  TAttachTrackerVolumesInfoR() = default;
  // 30 the volumes.
  void SerializeFields(TEStorageStream* stream) override;
  void ResetFilterCaches();

  TAttachTrackerVolumeListR volumes;
};

// One volume placed in world space.
struct TAttachVolumeInstance {
  TREPositionRotation placement;
  TRECapsule outer = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f};
  uint8_t innerEnabled = 0;
  TRECapsule inner = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f};
  int32_t hookUpIndex = -1;
  TEVector3 direction = {0.0f, 0.0f, 1.0f};
  float range = 0.0f;         // radians
  float cosHalfRange = 1.0f;
  float offset = 0.0f;        // radians
};

void BuildVolumeInstance(const TREPositionRotation& placement, const TAttachTrackerVolumeR& volume, float scale,
                         TAttachVolumeInstance* out);

// The volume verdicts of one request: each volume is evaluated at most once.
class TAttachVolumeTest {
 public:
  static constexpr int32_t kInlineVerdicts = 64;
  TAttachVolumeTest() = default;
  TAttachVolumeTest(const TAttachVolumeTest&) = delete;
  TAttachVolumeTest& operator=(const TAttachVolumeTest&) = delete;

  // 0, or -1 without a parent tracker.
  int32_t Bind(TAttachTrackerParentE* parent, TKZEntity* child, const uint8_t* bypass);
  bool Passes(int32_t volumeIndex);
  void Reset();
  bool UsesInlineCache() const { return count_ > 0 && count_ <= kInlineVerdicts; }

 private:
  bool Evaluate(int32_t volumeIndex);
  int32_t* Verdicts();

  TAttachTrackerParentE* parent_ = nullptr;
  const uint8_t* bypass_ = nullptr;
  TERef child_;
  int32_t count_ = 0;  // 0 until first use
  int32_t inline_[kInlineVerdicts] = {};
  std::vector<int32_t> array_;
};

// Debug drawing record of one placed volume.
struct TAttachVolumePreview {
  TRECapsule outer;
  uint8_t innerEnabled = 0;
  TRECapsule inner;
  TEVector3 direction;
  TEVector3 arcCentre;
  TEVector3 tip;
  std::vector<std::pair<TEVector3, TEVector3>> arc;
  std::vector<std::pair<int32_t, TEVector3>> linkedPoints;
};

// ---------------------------------------------------------------------------
// The resource part.

class TAttachTrackerR : public TEObject {
  TE_CLASS_INFO(TAttachTrackerR, TEObject, 0x463051)

 public:
  TAttachTrackerR() = default;
  // 10 points, 11 centre index, 12 properties, 13 and 14 the global
  // scripts, 15 hate time maximum, 16 flag, 17 volumes.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  virtual const char* GetTitle() const { return "Attach Tracker"; }
  // Checks and repairs the tracker against the model (logged); 0.
  virtual int32_t Validate(const char* ownerName, const TREModelResource* model);
  virtual TEObject* GetExtra() { return nullptr; }

  void ExtractAttachPoints(const TREModelResource* model);
  void RebuildAttachPointProps();
  void AssignDefaultAttachPointNames();
  int32_t LinkVolumesToAttachPoints(const char* ownerName);
  void GeneratePriorities();
  void GeneratePrioritiesByDistance();
  void ClearPriorities();
  TATRAttachPointProp* GetAttachPointProp(int32_t index) const { return props.GetProp(index); }
  bool UpdateSelectionBlink(int64_t now);
  void SetHateTimeMaximum(float seconds) { hateTimeMaximum = seconds > 0.0f ? seconds : 0.0f; }
  // The preview of every volume (or the selected one) placed with the
  // points and the owner placement; -1 without them.
  int32_t BuildVolumePreview(const TAttachPointList* points, const TREPositionRotation* owner, float scale,
                             std::vector<TAttachVolumePreview>* out);

  // The tracker whose property names the name checks read (per thread).
  static TAttachTrackerR* GetCurrent();
  static TAttachTrackerR* SetCurrent(TAttachTrackerR* tracker);  // answers the previous one

  TAttachPointList points;
  int32_t centreIndex = 0;
  TATRAttachPointPropList props;
  float hateTimeMaximum = 3.0f;
  uint8_t flag = 0;
  TKZScriptData onAttachScript;
  TKZScriptData onDetachScript;
  TAttachTrackerVolumesInfoR volumes;

  // Display state of editors and debug drawing; not saved.
  int32_t selectedPoint = -1;
  uint8_t blinkState = 1;
  float blinkTimer = 0.0f;
  int64_t lastBlinkTime = 0;
  int32_t selectedVolume = -1;

 private:
  void GeneratePrioritiesWith(bool byDistance);
};

// ---------------------------------------------------------------------------
// The parent side.

class TAttachTrackerParentESC : public TKZScriptControl {
  TE_CLASS_INFO(TAttachTrackerParentESC, TKZScriptControl, 0x463057)

 public:
  TAttachTrackerParentESC();
  ~TAttachTrackerParentESC() override;
  // "OnAttach" 30, "OnDetach" 31.
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;

  TKZScriptTrigger onAttach;
  TKZScriptTrigger onDetach;
};

class TATDelayedUnlockInfo : public TEObject {
  TE_CLASS_INFO(TATDelayedUnlockInfo, TEObject, 0x463060)

 public:
  int64_t unlockTime = 0;
  TERef requester;
};

class TATDelayedUnlockInfoList : public TEObjectList {
  TE_CLASS_INFO(TATDelayedUnlockInfoList, TEObjectList, 0x463061)

 public:
  TATDelayedUnlockInfo* GetInfo(int32_t i) const { return static_cast<TATDelayedUnlockInfo*>(GetItem(i)); }
};

struct TAttachPointState {
  int32_t state = 0;  // 0 free, 1 reserved, 2 attached
  TERef child;
  float hateTime = 0.0f;
  int32_t requestKey = -1;
};

struct TAttachReserveOptions {
  bool allowFallback = true;
  int32_t excludedIndex = -1;
  std::vector<int32_t> excludedIndices;
};

struct TAttachDetachInfo {
  int32_t firstWord = 0;
  int32_t knockOff = 0;
  int32_t reason = 0;
};

// How the owner stands: its model with its mixer or none, a prepared pose or
// none, its scale and world matrix (null for identity).
struct TAttachPlacement {
  const TREModelResource* model = nullptr;
  TREAnimationMixer* mixer = nullptr;
  const TREModelPose* pose = nullptr;
  float scale = 1.0f;
  const TEMatrix4x4* world = nullptr;
};

struct TAttacherRecord {
  TERef child;
  int32_t pointIndex = -1;
};

class TAttachTrackerParentE : public TEObject {
  TE_CLASS_INFO(TAttachTrackerParentE, TEObject, 0x463052)

 public:
  static constexpr int32_t kStateFree = 0;
  static constexpr int32_t kStateReserved = 1;
  static constexpr int32_t kStateAttached = 2;
  static constexpr int32_t kEventReserved = 0;
  static constexpr int32_t kEventAttached = 1;
  static constexpr int32_t kEventDetached = 2;

  TAttachTrackerParentE() = default;
  ~TAttachTrackerParentE() override;
  // 10 the script control.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Index or -1.
  virtual int32_t ReserveAttachPoint(int32_t type, int32_t strategy, TLocalEntity* child, int32_t key,
                                     const uint8_t* bypass, const TAttachReserveOptions* options,
                                     const int32_t* requested);
  virtual bool Attach(int32_t index, TLocalEntity* child, int32_t key);
  virtual bool Detach(int32_t index, TLocalEntity* child, int32_t key, const TAttachDetachInfo* info);
  virtual void UpdateAttachPointsAt(int64_t) {}
  virtual bool IgnoresLock(int32_t type) { return type == 3 || type == 6 || type == 7 || type == 8; }
  virtual void OnLockChanged() {}

  int32_t Bind(TLocalEntity* owner, TAttachTrackerR* resource, const TAttachPlacement* placement);
  void Unbind();
  void Update(int64_t now, int64_t elapsed);
  int32_t UpdateAttachedTransforms(const TAttachPlacement* placement);
  void UpdateAttachPointTransform(const TAttachPlacement* placement, int32_t index);

  int32_t DetachAttachPoint(int32_t index, const TAttachDetachInfo* info, uint32_t low, int32_t high);
  void ForEachAttachPoint(int32_t type, const TAttachDetachInfo* info, uint32_t low, int32_t high);
  void DetachAllOfType(int32_t type, const TAttachDetachInfo* info) { ForEachAttachPoint(type, info, 0, 0); }
  void HateAttachPoint(int32_t index);

  // Callers lock by raising the lock count (Lock does that and reports it).
  void Lock();
  void AddDelayedUnlock(float delaySeconds, TEObject* requester);
  void ProcessDelayedUnlocks(int64_t now);
  bool IsLockedFor(int32_t type) { return !IgnoresLock(type) && lockCount > 0; }

  bool CanReserve(TLocalEntity* child, int32_t type, const uint8_t* bypass);
  bool HasFreeAttachPoint(TLocalEntity* child, int32_t type, const uint8_t* bypass);
  int32_t CountAttached(int32_t type) const;
  bool IsAnyTakenByType(int32_t type) const;
  bool HasAttachedOfType(int32_t type) const;
  bool IsAttached(const TKZEntity* child) const;
  int64_t GetWorldTime() const;

  // Volumes.
  int32_t SetupVolumeInstances();
  int32_t PlaceVolumeInstances(const TAttachPlacement* placement);
  int32_t PlaceAllVolumeInstances(const TREPositionRotation& owner, float scale);
  int32_t PlaceVolumeInstance(int32_t index, const TREPositionRotation& owner, float scale);
  int32_t PlaceVolumesOfPoint(const TAttachPlacement* placement, int32_t pointIndex);
  bool AnyVolumeFacing(const TEVector3& direction) const;
  int32_t PickVolumeFacing(const TEVector3& direction) const;
  bool HasVolumeFacing(const TEVector3* direction);
  const TAttachVolumeInstance* GetVolumeInstance(int32_t index) const;
  int32_t GetVolumeInstanceCount() const { return static_cast<int32_t>(volumeInstances.size()); }

  int32_t GetPointCount() const { return points.GetCount(); }
  const TAttachPointState* GetState(int32_t index) const;

  TLocalEntity* owner = nullptr;
  TAttachTrackerR* resource = nullptr;
  TAttachPointList points;
  std::vector<TAttachPointState> states;
  int32_t attachedCount = 0;
  int64_t firstAttachTime = 0;
  int32_t lockCount = 0;
  int32_t takenCount = 0;
  TAttachTrackerParentESC scriptControl;
  TAttacherRecord* currentAttacher = nullptr;
  TAttacherRecord* currentDetacher = nullptr;
  TATDelayedUnlockInfoList delayedUnlocks;
  std::vector<TAttachVolumeInstance> volumeInstances;

 private:
  friend class TAttachVolumeTest;
  bool PointMatches(int32_t index, int32_t type, TAttachVolumeTest* test, const TAttachReserveOptions* options,
                    bool ignoreHate) const;
  bool PointValid(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(states.size()); }
  void ResetStates();
  void SendEvent(TLocalEntity* child, int32_t event, int32_t key, int32_t index, const TAttachDetachInfo* info);
  void RaiseScriptEvent(bool attach, TLocalEntity* child, int32_t index);
  void SetProtection(TLocalEntity* child, int32_t index, int32_t delta);
};

// The attach points of a host that may die: none is reserved while the host
// is not alive; an attach wakes the host for its next tick, which carries
// the attached children along. Detaching is the base's.
class TLiveHostAttachTrackerParentE : public TAttachTrackerParentE {
 public:
  int32_t ReserveAttachPoint(int32_t type, int32_t strategy, TLocalEntity* child, int32_t key, const uint8_t* bypass,
                             const TAttachReserveOptions* options, const int32_t* requested) override;
  bool Attach(int32_t index, TLocalEntity* child, int32_t key) override;

 protected:
  // Whether the host stands alive; the entity woken by an attach.
  virtual bool IsHostAlive() = 0;
  virtual TKZEntity* GetHost() = 0;
};

// ---------------------------------------------------------------------------
// The child side.

using TAttachDetachCallback = void (*)(TAttachTrackerParentE* parent, TAttachTrackerChildE* child, int32_t key,
                                       const TAttachDetachInfo* info, void* data);

class TATCELockInfo : public TEObject {
  TE_CLASS_INFO(TATCELockInfo, TEObject, 0x46305e)

 public:
  TERef parent;  // the parent entity
  int32_t pointIndex = -1;
  int32_t key = -1;
  TAttachDetachCallback callback = nullptr;
  void* callbackData = nullptr;  // not counted
};

class TATCELockInfoList : public TEObjectList {
  TE_CLASS_INFO(TATCELockInfoList, TEObjectList, 0x46305f)

 public:
  TATCELockInfo* GetInfo(int32_t i) const { return static_cast<TATCELockInfo*>(GetItem(i)); }
};

class TAttachTrackerChildE : public TEObject {
  TE_CLASS_INFO(TAttachTrackerChildE, TEObject, 0x463053)

 public:
  TAttachTrackerChildE() = default;

  virtual void OnParentEvent(int32_t event, TLocalEntity* parent, int32_t key, int32_t index, TAttachPoint* point,
                             const TAttachDetachInfo* info);
  virtual int32_t MoveToAttachPoint(const TAttachPoint* point);

  int32_t RequestAttach(int32_t type, int32_t strategy, TLocalEntity* target, const uint8_t* bypass,
                        const TAttachReserveOptions* options, const int32_t* requested);
  bool AttachRequest(int32_t key, bool detachCurrentFirst);
  bool Detach(int32_t key);
  void DetachAll();
  bool CanAttachTo(TLocalEntity* target, const uint8_t* bypass);
  bool IsDeadlinePassed() const;
  void ExtendDeadline(uint32_t low, int32_t high);
  int32_t NextRequestKey();
  TATCELockInfo* FindRequest(int32_t key) const;
  void AddRequest(TLocalEntity* parent, int32_t key, int32_t index);
  void RemoveRequest(int32_t key);
  void SetDetachCallback(int32_t key, TAttachDetachCallback callback, void* data);
  void ClearDetachCallback(int32_t key);
  bool HasRequestWithCallback(TAttachDetachCallback callback) const;
  TAttachPoint* GetAttachPoint(int32_t key);
  TATRAttachPointProp* GetAttachPointProp(int32_t key);
  void Reset();
  int64_t GetWorldTime() const;

  int32_t state = 0;  // 0 idle, 1 holding requests, 2 attached
  TLocalEntity* entity = nullptr;
  TERef parent;
  int32_t pointIndex = -1;
  int32_t attachedKey = -1;
  int64_t deadline = 0;
  TATCELockInfoList requests;
  int32_t lastKey = -1;

 private:
  void UpdateState();
};

// The trackers an entity answers, or null.
TAttachTrackerParentE* GetParentTracker(TKZEntity* entity);
TAttachTrackerChildE* GetChildTracker(TKZEntity* entity);

// The volume weak spot and the lock records; the points, trackers, volumes
// and the entity filter are registered with the game's own classes.
void RegisterAttachTrackerClasses();
