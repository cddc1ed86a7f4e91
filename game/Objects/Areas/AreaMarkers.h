// Area markers: invisible placed objects that watch a sphere or a box of the
// map through a region of the world's region manager. An area marker runs
// its resource's global script and then its own "OnEnter" / "OnLeave"
// trigger when an entity its filter accepts comes in or goes out; a
// non-rendering area marker, once a level script switches it on, hides the
// entities inside it instead. The shape, filter, pulse limits and region are
// the shared TAreaWatch, which other area kinds (ambient markers) embed.
//
// Simulation thread only: the region manager's reports and the script
// commands both arrive there.
#pragma once
#include <cstdint>

#include "game/Entity/Values/EntityFilter.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Objects/OwnedFactories.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZRegion.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZResourceScript.h"
#include "render/Geometry/REOrientedBox.h"

class TKZGroupE;

// Whoever owns an area region: answers its tests and hears its reports.
class TAreaWatcher {
 public:
  virtual ~TAreaWatcher() = default;
  virtual bool AreaContains(const TKZERegionSphere& sphere) = 0;
  virtual void AreaEnter(TKZEntity* entity) = 0;
  virtual void AreaLeave(TKZEntity* entity) = 0;
};

// The region an area embeds; it answers TKZERegion's class id and is never
// archived.
class TAreaRegion : public TKZERegion {
 public:
  bool Overlaps(const TKZERegionSphere& sphere) override;
  void OnEnter(TKZEntity* entity) override;
  void OnLeave(TKZEntity* entity) override;

  TAreaWatcher* watcher = nullptr;  // the owning marker
};

// The shape, filter and counters of a watched area.
struct TAreaWatch {
  static constexpr int32_t kSphere = 0;
  static constexpr int32_t kBoxTurnedByAngle = 1;
  static constexpr int32_t kBoxTurnedWithMarker = 2;
  static constexpr int32_t kAnchorCentre = 0;
  static constexpr int32_t kAnchorBottom = 1;
  static constexpr int32_t kAnchorTop = 2;

  TAreaWatch();

  // The area centre and shape from the world transform; the region's
  // bounding sphere follows and moves in its tree. `ambient`: the ambient
  // markers' form (sphere and kind-1 box always built).
  void Rebuild(const TKZTransform& at, bool ambient = false);
  // The detection record against the area (touching counts for the sphere,
  // a box needs strictly less than the radius).
  bool Contains(const TKZERegionSphere& sphere) const;
  bool PassesFilter(TKZEntity* entity) const { return filter.Accepts(entity); }
  // -1 unlimited; 0 spent (false); else one pulse used.
  static bool UsePulse(int32_t& counter);
  // Activation: the filter's alias texts go, its accept-all flag is
  // recomputed, the leave pulses restart from the enter pulses, then the area
  // is rebuilt and the region joins the manager.
  void Start(const TKZTransform& at, TKZERegionManager* manager, bool ambient = false);
  // Out of the manager and its tree.
  void Stop();
  // Below 0 becomes 0.
  static float NonNegative(float value) { return value < 0.0f ? 0.0f : value; }

  int32_t kind = kSphere;
  TRESphere sphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
  float radius = 10.0f;
  TREOrientedBox box = {};
  int32_t anchor = kAnchorCentre;
  float sizeX = 5.0f, sizeY = 5.0f, sizeZ = 5.0f;
  float angle = 0.0f;
  uint32_t colour = 0;
  int32_t enterPulses = -1;
  int32_t leavePulses = -1;
  TAreaRegion region;
  TEntityFilter filter;
  TEVector3 offset = {0.0f, 0.0f, 0.0f};
  uint8_t usePivot = 0;
};

class TNonRenderingAreaMarkerSC : public TAreaMarkerSC {
  TE_CLASS_INFO_WITH_BASE_ID(TNonRenderingAreaMarkerSC, TAreaMarkerSC, 0x4646c0, 0x4000098)

 public:
  void CreateInstance(TERef& out) override;
};

// The resource's template of the area (the shape an entity spawned at run
// time copies) and its two global scripts.
class TAreaMarkerOR : public TMarkerObjectR {
  TE_CLASS_INFO(TAreaMarkerOR, TMarkerObjectR, 0x464629)

 public:
  static constexpr uint32_t kTypeEnum = 0x46462c;

  // The custom object's fields, then 80 and 81 the scripts, 82 kind, 83
  // radius, 84-86 box sizes, 87 box angle, 88 centre offset.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeTag() override { return "Area Marker"; }
  const char* GetDisplayName() const override { return "Area Marker"; }
  HRESULT CreateEntity(TERef& out) override;
  virtual uint32_t GetTypeEnum() const { return kTypeEnum; }

  TKZScriptData enterScript;
  TKZScriptData leaveScript;
  int32_t kind = 0;
  float radius = 10.0f;
  float sizeX = 5.0f, sizeY = 5.0f, sizeZ = 5.0f;
  float angle = 0.0f;
  TEVector3 offset = {0.0f, 0.0f, 0.0f};
};

class TNonRenderingAreaMarkerOR : public TAreaMarkerOR {
  TE_CLASS_INFO_WITH_BASE_ID(TNonRenderingAreaMarkerOR, TAreaMarkerOR, 0x4646bf, 0x464603)

 public:
  const char* GetTypeTag() override { return "Non Rendering Area Marker"; }
  const char* GetDisplayName() const override { return "Non Rendering Area Marker"; }
  HRESULT CreateEntity(TERef& out) override;
  uint32_t GetTypeEnum() const override { return 0x46462d; }
};

class TAreaMarkerOE : public TMarkerObjectE, public TAreaWatcher {
  TE_CLASS_INFO(TAreaMarkerOE, TMarkerObjectE, 0x464626)

 public:
  TAreaMarkerOE();
  ~TAreaMarkerOE() override;

  // The custom object's fields, then 70 radius, 71 control, 72 filter, 73
  // pulse limit, 74 kind, 75-77 box sizes, 78 box angle, 86 anchor (1 when
  // absent), 84 centre offset, 85 use pivot.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TAreaMarkerOR::kClassId; }
  // Copies the resource's kind, radius, box sizes, angle and offset.
  void OnSpawned() override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  TEObject* GetScriptControl() override { return control; }
  void OnTransformChanged() override;

  virtual void UpdateArea();
  virtual void RemoveArea();
  // The global script, then the control's trigger.
  virtual void OnEntityEnter(TKZEntity* entity);
  virtual void OnEntityLeave(TKZEntity* entity);

  bool AreaContains(const TKZERegionSphere& sphere) override;
  // Accepted entities: HandleEnter / HandleLeave.
  void AreaEnter(TKZEntity* entity) override;
  void AreaLeave(TKZEntity* entity) override;
  // Nothing in a passive world, while disabled or paused, or once the
  // pulses are spent.
  void HandleEnter(TKZEntity* entity);
  void HandleLeave(TKZEntity* entity);
  // Living characters of the group inside a sphere area (0 for boxes).
  int32_t CountLivingGroupMembers(TKZEntity* group);

  TAreaMarkerOR* GetAreaResource() const;
  // The ambient markers' shape rules (TAreaWatch::Rebuild), type and anchor
  // editor codes.
  virtual bool IsAmbientForm() const { return false; }
  virtual uint32_t GetTypeEnum() const;
  virtual uint32_t GetAnchorEnum() const;
  TAreaMarkerSC* GetAreaControl() const { return control; }

  TAreaWatch area;
  // Events raised since construction (not saved): the marker's state for
  // the out-of-sync check, reported with each event.
  int32_t events = 0;

 protected:
  void ReportEvent();
  // Subclasses give their own control class.
  explicit TAreaMarkerOE(TAreaMarkerSC* ownControl);
  void RunEvent(TKZScriptData* script, TKZScriptTrigger* trigger, const char* label, TKZEntity* entity);
  void AttachControl(TKZScriptControl* which);

  TAreaMarkerSC* control;  // owned
};

// Hides the entities inside while switched on; raises no events.
class TNonRenderingAreaMarkerOE : public TAreaMarkerOE {
  TE_CLASS_INFO_WITH_BASE_ID(TNonRenderingAreaMarkerOE, TAreaMarkerOE, 0x4646bc, 0x464600)

 public:
  TNonRenderingAreaMarkerOE();

  // As the area marker's, without the anchor; 79 centre offset, 80 use
  // pivot.
  void SerializeFields(TEStorageStream* stream) override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TNonRenderingAreaMarkerOR::kClassId; }
  void AreaEnter(TKZEntity* entity) override;
  void AreaLeave(TKZEntity* entity) override;

  // The level script's switch: on hides every local entity wholly inside
  // (the filter not applied); off shows the hidden ones again.
  void SetEnabled(bool on);
  // Measured from the marker's position, without offset or anchor.
  bool ContainsWholly(const TRESphere& sphere) const;
  void HideEntity(TKZEntity* entity);
  void ShowEntity(TKZEntity* entity);

  uint8_t on = 0;
  TKZLocalEntityList inside;
};

class TAreaMarkerOV : public TMarkerObjectV {
  TE_CLASS_INFO(TAreaMarkerOV, TMarkerObjectV, 0x464628)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TRESphere sphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
  uint32_t colour = 0;
  int32_t kind = 0;
  TREOrientedBox box = {};
};

class TAreaMarkerOI : public TMarkerObjectI {
  TE_CLASS_INFO(TAreaMarkerOI, TMarkerObjectI, 0x464627)

 public:
  void EnterScene(TKZScene* scene) override;
  // The editor's drawing phase turns by pi a second while markers show a
  // sphere area (the first frame after entering the scene by nothing).
  void AdvancePhase(int64_t now);

  TRESphere sphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
  uint32_t colour = 0;
  int32_t kind = 0;
  TREOrientedBox box = {};
  float phase = 0.0f;
  int64_t lastFrame = 0;
};

class TNonRenderingAreaMarkerOV : public TAreaMarkerOV {
  TE_CLASS_INFO_WITH_BASE_ID(TNonRenderingAreaMarkerOV, TAreaMarkerOV, 0x4646be, 0x464602)

 public:
  void CreateImage(TERef& out) override;
};

class TNonRenderingAreaMarkerOI : public TAreaMarkerOI {
  TE_CLASS_INFO_WITH_BASE_ID(TNonRenderingAreaMarkerOI, TAreaMarkerOI, 0x4646bd, 0x464601)
};

// The level-script commands: the marker by alias (class checked), nothing
// or 0 when it is missing.
void SetNonRenderingMarkerEnabled(TKZEntity* marker, bool on);
int32_t GetLivingMembersInAreaAmount(TKZEntity* marker, TKZEntity* group);

// The marker classes' own (views, images, controls).
void RegisterAreaMarkerSupportClasses();
// The table's classes too, for tests and tools without the game's table.
void RegisterAreaMarkerClasses();
