// Pressure plates: an oriented box on a custom object or a block that counts
// the living entities standing in it. Enough of them for long enough sink
// the plate ("On Sink", then "On Down"); too few for long enough raise it
// again ("On Rise", then "On Up"); every change of the count runs "On
// Changed". Each event runs the plate's scripts and raises the owner's
// numbered script event. A one-shot plate goes down once and is disabled.
//
// Simulation thread only: the region manager's enter and leave calls, the
// scheduler's passes and the script runs all happen there.
#pragma once
#include <cstdint>

#include "game/Entity/Values/EntityFilter.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZRegion.h"
#include "kz/World/KZResourceScript.h"
#include "render/Geometry/REOrientedBox.h"

class TPressurePlateCE;

// The plate's five script triggers, saved under 30 to 34.
class TPressurePlateCRSC : public TKZResourceScriptControl {
  TE_CLASS_INFO(TPressurePlateCRSC, TKZResourceScriptControl, 0x46bcb6)

 public:
  static constexpr int32_t kOnChanged = 0;
  static constexpr int32_t kOnSink = 1;
  static constexpr int32_t kOnDown = 2;
  static constexpr int32_t kOnRise = 3;
  static constexpr int32_t kOnUp = 4;
  static constexpr int32_t kTriggerCount = 5;
  // The owner's script event of each trigger (68 to 72).
  static constexpr int32_t kFirstOwnerEvent = 68;

  TPressurePlateCRSC();
  // 30 to 34: the triggers, each embedded.
  void SerializeFields(TEStorageStream* stream) override;

  TKZResourceScriptTrigger* GetTrigger(int32_t which) const { return triggers.GetTrigger(which); }
};

class TPressurePlateCR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TPressurePlateCR, TLocalEntityComponentR, 0x46bcb3)

 public:
  static constexpr uint32_t kPropertyTypeType = 0x46bcb5;
  static constexpr int32_t kTypeOneShot = 0;
  static constexpr uint32_t kBlockResourceClassId = 0x461033;  // TBlockR

  TPressurePlateCR();
  // The component fields, then 45 the box (one 60-byte block under its id
  // 20), 46 rotation, 47 type, 48 down time, 49 up time, 50 stay-down time,
  // 51 scripts, 52 entity filter, 53 entities needed, 54 starts down, 55
  // stay-up time.
  void SerializeFields(TEStorageStream* stream) override;
  // "Box Offset", "Box Half Width", "Box Half Length", "Box Rotation"
  // (degrees; rebuilds the axes), "Type", the four times, "Scripts",
  // "Entity Filter", "Num Entities Needed", "Starts Down".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Pressure Plate".
  void GetTypeText(TEString& out) override;
  // Stores the owner and binds the triggers to its scripts.
  HRESULT ResolveLinks(TELibrary* library, TKZEntityResource* owner) override;
  HRESULT ReleaseLinks() override;
  // A custom object or block resource only.
  bool AcceptsResource(TKZEntityResource* resource) override;
  // At most one plate per owner.
  bool AcceptsComponentList(TEObject* list) override;

  // Axes for the angle t about Y: X (-cos t, 0, sin t), Y up, Z (sin t, 0,
  // cos t).
  void SetRotation(float radians);
  // The needed count as the plate uses it: at least 1 (the stored value
  // stays as read).
  int32_t GetNeeded() const { return entitiesNeeded < 1 ? 1 : entitiesNeeded; }
  bool IsOneShot() const { return type == kTypeOneShot; }

  TREOBBox box;
  float rotation = 0.0f;  // radians
  int32_t type = 1;
  float downTime = 1.0f;
  float upTime = 1.0f;
  float stayDownTime = 1.0f;
  TPressurePlateCRSC scripts;
  TEntityFilter filter;
  int32_t entitiesNeeded = 1;
  uint8_t startsDown = 0;
  float stayUpTime = 1.0f;
};

// The plate's box in the world's region manager: an entity's feet (a 0.1 m
// sphere under its bounding-sphere centre by that centre's height above the
// entity's position) against the box.
class TPressurePlateRegion : public TKZEOBBoxRegion {
  TE_CLASS_INFO(TPressurePlateRegion, TKZEOBBoxRegion, 0x46bcb7)

 public:
  static constexpr float kFeetRadius = 0.1f;

  bool Overlaps(const TKZERegionSphere& sphere) override;
  // An entity the filter accepts joins the occupants once.
  void OnEnter(TKZEntity* entity) override;
  // An entity the filter accepts leaves them.
  void OnLeave(TKZEntity* entity) override;

  TPressurePlateCE* plate = nullptr;  // the component holding it
};

class TPressurePlateCE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TPressurePlateCE, TLocalEntityComponentE, 0x46bcb4)

 public:
  enum State : int32_t {
    kInactive = 0,
    kUp = 1,
    kUpLoaded = 2,  // counting the stay-up time
    kSinking = 3,
    kDown = 4,
    kDownUnloaded = 5,  // counting the stay-down time
    kRising = 6,
  };
  static constexpr float kBarHeight = 2.0f;
  static constexpr int32_t kStatusKind = 2;

  TPressurePlateCE();
  ~TPressurePlateCE() override;

  // Activation: the first state, the box placed, the region in the world's
  // manager, the occupants collected, the scheduled passes started.
  void EnterWorld() override;
  // Deactivation: region, occupants and state go; the count stays.
  void LeaveWorld() override;
  // While active: the box follows the owner and the occupants are collected
  // again.
  void OnTransformChanged() override;
  // One pass: count, status report, state table.
  void ScheduledTick(int64_t time) override;
  // While active: how many of the needed entities stand on it.
  int32_t GetStatusBarInfo(StatusBarRecord* record, TEObject* player) override;

  TPressurePlateCR* GetPlateResource() const;
  bool IsActivated() const { return activated != 0; }
  // Whether the occupant presses the plate: a non-game entity always; a
  // game entity with a living life tracker and no pending node move.
  static bool Presses(TKZEntity* occupant);
  bool Accepts(TKZEntity* entity) const;
  // Runs the trigger's scripts and raises the owner's event.
  void Fire(int32_t which);
  // The seconds of a pass: the unsigned 32-bit microseconds since the last.
  double TakeElapsed(int64_t time);

  TPressurePlateRegion region;
  TKZLocalEntityList occupants;
  int32_t state = kInactive;
  float timer = 0.0f;
  int32_t count = 0;
  uint8_t activated = 0;
  int64_t lastPass = 0;
  int32_t fired[TPressurePlateCRSC::kTriggerCount] = {};  // events fired so far

 private:
  void PlaceBox();
  void AdvanceState(double dt);
};

void RegisterPressurePlateClasses();
