// Barriers: area markers that are also drawn, animated objects. A barrier
// plays its state animation ("Disabled" 0, "Enabled" 1, "Warning" 2: the
// warning state while entities its area filter accepts stand in the
// warning sphere around it) and blocks the entities its blocking filter
// accepts by marking its area's cells in their path searches. The mount
// barrier dismounts riders entering it and blocks mounted minions; the
// possess barrier ends the possession of the possessed minion entering it
// and blocks the members of possessed groups.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Entity/Values/AnimationState.h"
#include "game/Objects/Areas/AreaMarkers.h"

class TBarrierAreaMarkerOE;

// The warning sphere's region (answers TKZERegion's class id; never
// archived).
class TBarrierAreaMarkerRegion : public TKZERegion {
 public:
  // Touching counts; no pivot option.
  bool Overlaps(const TKZERegionSphere& sphere) override;
  void OnEnter(TKZEntity* entity) override;
  void OnLeave(TKZEntity* entity) override;

  TBarrierAreaMarkerOE* barrier = nullptr;
};

// The barrier's animation state: its default model is the resource's.
class TBarrierAreaMarkerOEAnimationState : public TAnimationStateE {
 public:
  TREModelResource* GetDefaultModel() override;

  TBarrierAreaMarkerOE* barrier = nullptr;
};

class TBarrierAreaMarkerOR : public TAreaMarkerOR {
  TE_CLASS_INFO(TBarrierAreaMarkerOR, TAreaMarkerOR, 0x4646a5)

 public:
  static constexpr int32_t kStateDisabled = 0;
  static constexpr int32_t kStateEnabled = 1;
  static constexpr int32_t kStateWarning = 2;

  // The area marker's fields, then 90 state animations and 91 warning
  // radius.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  const char* GetTypeTag() override { return ""; }
  const char* GetDisplayName() const override { return "Barrier Area Marker"; }
  HRESULT CreateEntity(TERef& out) override;

  TAnimationStateR stateAnimations;
  float warningRadius = 20.0f;
};

class TMountBarrierOR : public TBarrierAreaMarkerOR {
  TE_CLASS_INFO(TMountBarrierOR, TBarrierAreaMarkerOR, 0x4646a7)

 public:
  const char* GetTypeTag() override { return "Mount Barrier"; }
  const char* GetDisplayName() const override { return "Mount Barrier"; }
  HRESULT CreateEntity(TERef& out) override;
};

class TPossessBarrierOR : public TBarrierAreaMarkerOR {
  TE_CLASS_INFO(TPossessBarrierOR, TBarrierAreaMarkerOR, 0x4646a9)

 public:
  const char* GetTypeTag() override { return "Possess Barrier"; }
  const char* GetDisplayName() const override { return "Possess Barrier"; }
  HRESULT CreateEntity(TERef& out) override;
};

class TBarrierAreaMarkerOE : public TAreaMarkerOE {
  TE_CLASS_INFO(TBarrierAreaMarkerOE, TAreaMarkerOE, 0x4646a4)

 public:
  TBarrierAreaMarkerOE();
  ~TBarrierAreaMarkerOE() override;

  // The area marker's fields, then 90 warning radius.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TBarrierAreaMarkerOR::kClassId; }
  void OnSpawned() override;
  HRESULT BindResource(TKZEntityResource* newResource) override;
  void UnbindResource() override;
  void Update(int64_t time, int64_t elapsed) override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // The simulation's start: the resource's default state and warning
  // radius (the sphere follows at the next UpdateArea).
  void MarkInitialised() override;
  // While enabled the object's own footprint blocks; for a mover the
  // blocking filter accepts, the barrier's area (the second mark for a
  // mount barrier's mover that does not avoid hazards).
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) override;
  void OnEnabled() override;
  void OnDisabled() override;
  int32_t GetSignificance(int32_t* out) override;
  // The object's footprint, then the area as the barrier footprint (the
  // radius for a sphere, the box for the box kinds) in one update.
  void RefreshModel() override;
  bool HasPhysicalPresence() override { return true; }
  bool IsHiddenMarker() override { return false; }
  // The area, then the warning sphere (the area centre without the box
  // anchor, the warning radius).
  void UpdateArea() override;
  void RemoveArea() override;

  virtual bool IsEnabledForWarning() { return enabled != 0; }
  virtual void EnterWarningState();
  virtual void LeaveWarningState();
  virtual bool IsMountBarrier() { return false; }
  virtual void RefreshEnabledState();

  // The warning region's reports (accepted entities, not in a passive
  // world).
  void WarningEnter(TKZEntity* entity);
  void WarningLeave(TKZEntity* entity);
  int32_t GetStateIndex() const { return animationState.currentIndex; }
  TBarrierAreaMarkerOR* GetBarrierResource() const;

  TEntityFilter blockingFilter;  // not saved; empty: blocks nobody
  TOFootprint barrierFootprint;
  TRESphere warningSphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
  float warningRadius = 20.0f;
  TBarrierAreaMarkerRegion warningRegion;
  int32_t warningCount = 0;  // not saved
  TBarrierAreaMarkerOEAnimationState animationState;

 private:
  void SetState(int32_t index);
};

class TMountBarrierOE : public TBarrierAreaMarkerOE {
  TE_CLASS_INFO(TMountBarrierOE, TBarrierAreaMarkerOE, 0x4646a6)

 public:
  uint32_t GetResourceClassId() override { return TMountBarrierOR::kClassId; }
  // Both filters take the one kind "Mounted Character".
  void Activate(TKZWorld* world) override;
  // A mounted minion dismounts before the events.
  void OnEntityEnter(TKZEntity* entity) override;
  bool IsMountBarrier() override { return true; }
};

class TPossessBarrierOE : public TBarrierAreaMarkerOE {
  TE_CLASS_INFO(TPossessBarrierOE, TBarrierAreaMarkerOE, 0x4646a8)

 public:
  uint32_t GetResourceClassId() override { return TPossessBarrierOR::kClassId; }
  // The area filter takes "Possessed", the blocking filter "Possess Group".
  void Activate(TKZWorld* world) override;
  // The possessed minion's possession ends before the events.
  void OnEntityEnter(TKZEntity* entity) override;
};

class TBarrierAreaMarkerOV : public TAreaMarkerOV {
  TE_CLASS_INFO(TBarrierAreaMarkerOV, TAreaMarkerOV, 0x4646aa)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TAnimationStateV animationState;
  TRESphere warningSphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
};

class TBarrierAreaMarkerOI : public TAreaMarkerOI {
  TE_CLASS_INFO(TBarrierAreaMarkerOI, TAreaMarkerOI, 0x4646ab)

 public:
  // Drawn in play (the model, under the ghost-model rule).
  void Render(void* argument) override;
  bool AreMarkersShown() override { return true; }

  TAnimationStateI animationState;
  TRESphere warningSphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
};

void RegisterBarrierMarkerSupportClasses();
void RegisterBarrierMarkerClasses();
