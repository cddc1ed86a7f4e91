// Placed triggers that raise level-script events from simple geometric
// tests: the two-zone trigger (a box cut by a vertical plane: "Red To Blue"
// and "Blue To Red" as a detected entity crosses it), the ooze trigger (a
// state object with a sphere: "On First Enters" and "On Last Leaves", and
// message 0x7009D to its own components while characters are inside) and
// the visibility trigger ("Comes Into View" and "Goes Out Of View" per
// player, from the view frustum that player last sent). Each event runs the
// instance control's trigger and the resource's scripts for it.
//
// Simulation thread only: the region manager's reports and the updates
// arrive there.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Entity/Values/EntityFilter.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Objects/States/StateObject.h"
#include "kz/Entity/KZRegion.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZResourceScript.h"
#include "render/Geometry/REOrientedBox.h"

struct TREFrustumRecord;

// An instance control of two triggers, saved as 30 and 31.
class TPairedTriggerSC : public TKZScriptControl {
 public:
  TPairedTriggerSC(const char* firstName, const char* secondName);
  ~TPairedTriggerSC() override;
  void SerializeFields(TEStorageStream* stream) override;

  TKZScriptTrigger first;
  TKZScriptTrigger second;
};

// A resource control of two triggers, saved as 30 and 31.
class TPairedTriggerRSC : public TKZResourceScriptControl {
 public:
  TPairedTriggerRSC(const char* firstName, const char* secondName);
  void SerializeFields(TEStorageStream* stream) override;
  TKZResourceScriptTrigger* GetTrigger(int32_t which) const { return triggers.GetTrigger(which); }
};

class TTwoZoneTriggerSC : public TPairedTriggerSC {
  TE_CLASS_INFO(TTwoZoneTriggerSC, TPairedTriggerSC, 0x46bdfb)

 public:
  TTwoZoneTriggerSC() : TPairedTriggerSC("Red To Blue", "Blue To Red") {}
  void CreateInstance(TERef& out) override;
};

class TTwoZoneTriggerRSC : public TPairedTriggerRSC {
  TE_CLASS_INFO(TTwoZoneTriggerRSC, TPairedTriggerRSC, 0x46bdfc)

 public:
  TTwoZoneTriggerRSC() : TPairedTriggerRSC("Red To Blue", "Blue To Red") {}
};

class TOozeTriggerSC : public TPairedTriggerSC {
  TE_CLASS_INFO(TOozeTriggerSC, TPairedTriggerSC, 0x46be0a)

 public:
  TOozeTriggerSC() : TPairedTriggerSC("On First Enters", "On Last Leaves") {}
  void CreateInstance(TERef& out) override;
};

class TOozeTriggerRSC : public TPairedTriggerRSC {
  TE_CLASS_INFO(TOozeTriggerRSC, TPairedTriggerRSC, 0x46be0b)

 public:
  TOozeTriggerRSC() : TPairedTriggerRSC("On First Enters", "On Last Leaves") {}
};

class TVisibilityTriggerOSC : public TPairedTriggerSC {
  TE_CLASS_INFO(TVisibilityTriggerOSC, TPairedTriggerSC, 0x46be0e)

 public:
  TVisibilityTriggerOSC() : TPairedTriggerSC("Comes Into View", "Goes Out Of View") {}
  void CreateInstance(TERef& out) override;
};

class TVisibilityTriggerORSC : public TPairedTriggerRSC {
  TE_CLASS_INFO(TVisibilityTriggerORSC, TPairedTriggerRSC, 0x46be0f)

 public:
  TVisibilityTriggerORSC() : TPairedTriggerRSC("Comes Into View", "Goes Out Of View") {}
};

// --- Two-zone trigger -------------------------------------------------------------------

class TTwoZoneTriggerOE;

class TTwoZoneTriggerRegion : public TKZERegion {
  TE_CLASS_INFO(TTwoZoneTriggerRegion, TKZERegion, 0x46bdfd)

 public:
  // The entity's feet (the query point lowered by its sphere centre's
  // height over its position) inside the box, for entities the filter
  // accepts.
  bool Overlaps(const TKZERegionSphere& sphere) override;
  void OnEnter(TKZEntity* entity) override;
  void OnLeave(TKZEntity* entity) override;

  TREOrientedBox box = {};
  TTwoZoneTriggerOE* trigger = nullptr;
};

// Scripts shared by the two-zone and visibility trigger resources.
class TScriptedMarkerR : public TMarkerObjectR {
 public:
  // The custom object's fields, then 80 the resource control.
  void SerializeFields(TEStorageStream* stream) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  virtual TPairedTriggerRSC* GetScripts() = 0;
};

class TTwoZoneTriggerOR : public TScriptedMarkerR {
  TE_CLASS_INFO(TTwoZoneTriggerOR, TMarkerObjectR, 0x46bdfa)

 public:
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeTag() override { return "Two Zone Area Marker"; }
  const char* GetDisplayName() const override { return "Two Zone Area Marker"; }
  HRESULT CreateEntity(TERef& out) override;
  TPairedTriggerRSC* GetScripts() override { return &scripts; }

  TTwoZoneTriggerRSC scripts;
};

class TTwoZoneTriggerOE : public TMarkerObjectE {
  TE_CLASS_INFO(TTwoZoneTriggerOE, TMarkerObjectE, 0x46bdf9)

 public:
  struct Tracked {
    TERef entity;
    uint8_t front = 0;  // last seen in front of the plane
  };

  TTwoZoneTriggerOE();
  ~TTwoZoneTriggerOE() override;

  // The custom object's fields, then 70 control, 71 width, 72 height, 73
  // filter.
  void SerializeFields(TEStorageStream* stream) override;
  // "Scripts", "Width" and "Height" (at least 1), "Entity Filter".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  uint32_t GetResourceClassId() override { return TTwoZoneTriggerOR::kClassId; }
  TEObject* GetScriptControl() override { return &control; }
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // While enabled, each tracked entity in entry order that changed sides
  // fires its event.
  void Update(int64_t time, int64_t elapsed) override;

  // 0 "Red To Blue", 1 "Blue To Red": the instance trigger, then the
  // resource's scripts, with the crossing entity.
  virtual void FireEvent(int32_t which, TKZEntity* other);
  void TrackEnter(TKZEntity* entity);
  void TrackLeave(TKZEntity* entity);
  bool InFront(TKZEntity* entity) const;
  // The plane box from the world transform.
  void ComputePlane();

  TTwoZoneTriggerSC control;
  float width = 10.0f;
  float height = 3.0f;
  TEntityFilter filter;
  std::vector<Tracked> tracked;
  TREOrientedBox plane = {};
  TTwoZoneTriggerRegion region;
  int32_t events = 0;  // raised since construction: the out-of-sync check's state
};

// --- Ooze trigger -----------------------------------------------------------------------

class TOozeTriggerOE;

// Answers the ooze resource control's class id.
class TOozeTriggerRegion : public TKZESphereRegion {
  TE_CLASS_INFO(TOozeTriggerRegion, TKZESphereRegion, 0x46be0b)

 public:
  bool Overlaps(const TKZERegionSphere& sphere) override;
  void OnEnter(TKZEntity* entity) override;
  void OnLeave(TKZEntity* entity) override;

  TOozeTriggerOE* trigger = nullptr;
};

class TOozeTriggerOR : public TStateOR {
  TE_CLASS_INFO(TOozeTriggerOR, TStateOR, 0x46be08)

 public:
  static constexpr uint32_t kMessageCharactersInside = 0x7009d;

  TOozeTriggerOR();
  // The state object's fields, then 90 control, 91 radius, 92 filter.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The state object's links (a failure answered), then the scripts and the
  // filter's cache.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  const char* GetTypeTag() override { return "Ooze Trigger"; }
  HRESULT CreateEntity(TERef& out) override;

  TOozeTriggerRSC scripts;
  float radius = 2.0f;
  TEntityFilter filter;
};

class TOozeTriggerOE : public TStateOE {
  TE_CLASS_INFO(TOozeTriggerOE, TStateOE, 0x46be09)

 public:
  TOozeTriggerOE();
  ~TOozeTriggerOE() override;

  // The state object's fields, then 60 control.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  uint32_t GetResourceClassId() override { return TOozeTriggerOR::kClassId; }
  TEObject* GetScriptControl() override { return &control; }
  void Activate(TKZWorld* world) override;
  void Deactivate() override;

  // 0 "On First Enters", 1 "On Last Leaves".
  virtual void FireEvent(int32_t which);
  void OozeEnter(TKZEntity* entity);
  void OozeLeave(TKZEntity* entity);
  // The resource filter accepts the entity.
  bool Detects(TKZEntity* entity) const;
  TOozeTriggerOR* GetOozeResource() const;

  TOozeTriggerSC control;
  TOozeTriggerRegion region;
  int32_t detected = 0;
  int32_t characters = 0;
  int32_t events = 0;

 protected:
  // Message 0x7009D to the object itself (its components), word 2 the flag.
  virtual void TellComponents(bool inside);
};

// --- Visibility trigger -----------------------------------------------------------------

class TVisibilityTriggerOR : public TScriptedMarkerR {
  TE_CLASS_INFO(TVisibilityTriggerOR, TMarkerObjectR, 0x46be0c)

 public:
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeTag() override { return "Visibility Trigger"; }
  const char* GetDisplayName() const override { return "Visibility Trigger"; }
  HRESULT CreateEntity(TERef& out) override;
  TPairedTriggerRSC* GetScripts() override { return &scripts; }

  TVisibilityTriggerORSC scripts;
};

class TVisibilityTriggerOE : public TMarkerObjectE {
  TE_CLASS_INFO(TVisibilityTriggerOE, TMarkerObjectE, 0x46be0d)

 public:
  ~TVisibilityTriggerOE() override;
  // The custom object's fields, then 70 control.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  uint32_t GetResourceClassId() override { return TVisibilityTriggerOR::kClassId; }
  TEObject* GetScriptControl() override { return &control; }
  // One flag per player of the world now, all not visible.
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // Every tick; while enabled each player whose view the position entered
  // or left fires the event (players beyond the flags activation sized are
  // not tested).
  void Update(int64_t time, int64_t elapsed) override;
  // 0 "Comes Into View", 1 "Goes Out Of View", with the player.
  virtual void FireEvent(int32_t which, TKZEntity* player);

  TVisibilityTriggerOSC control;
  std::vector<uint8_t> visible;
  int32_t events = 0;
};

// Whether the point lies inside all six planes of the frustum.
bool FrustumContainsPoint(const TREFrustumRecord& frustum, const TEVector3& point);

void RegisterTriggerMarkerSupportClasses();
void RegisterTriggerMarkerClasses();
