// The ship dock: while its entity is active, a docking zone in the world's
// list, a circle on the water about a point of the owner with a preferred
// direction and an angle tolerance. Ships look the zones up to dock; on a
// "Steady" zone minions may leave a boat.
//
// Simulation thread only. The world's list is reached through the hooks
// the world installs.
#pragma once
#include <cstdint>

#include "game/Entity/Core/LocalEntity.h"

class TKZWorld;

// One zone, owner-local; the owner is not counted (the zone goes with it).
struct TDockingZone {
  TKZEntity* owner = nullptr;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  float radius = 3.0f;
  TEVector3 direction = {0.0f, 0.0f, 1.0f};
  float angleThreshold = 0.4f;  // radians
  uint8_t steady = 1;

  // The centre through the owner's world transform and the direction
  // turned by its rotation; the stored values without an owner.
  void GetWorldPlacement(TEVector3* centreOut, TEVector3* directionOut) const;
};

// The world's list of docking zones; unset hooks keep no list.
struct TDockingZoneServices {
  void (*add)(TKZWorld* world, TDockingZone* zone) = nullptr;
  // The first entry that is the zone.
  void (*remove)(TKZWorld* world, TDockingZone* zone) = nullptr;
};
void SetDockingZoneServices(const TDockingZoneServices& services);

class TShipDockComponentCR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TShipDockComponentCR, TLocalEntityComponentR, 0x46bc91)

 public:
  static constexpr uint32_t kPreviewColour = 0xffff00ff;

  // The component fields, then 40 radius, 41 orientation (radians), 42
  // angle threshold (radians), 43 centre, 44 steady.
  void SerializeFields(TEStorageStream* stream) override;
  // "Radius" (below 0 sets 0), "Orientation" and "Angle Threshold" in
  // degrees, "Zone Center", "Steady".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Machine Docking Zone".
  void GetTypeText(TEString& out) override;
  // The zone without an owner: direction (sin, 0, cos) of the orientation.
  void BuildDockingZone(TDockingZone* out) const;

  float radius = 3.0f;
  float orientation = 0.0f;
  float angleThreshold = 0.4f;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  uint8_t steady = 1;
};

class TShipDockComponentCE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TShipDockComponentCE, TLocalEntityComponentE, 0x46bc92)

 public:
  // The zone built, owned by the entity and in the world's list.
  void EnterWorld() override;
  // Out of the world's list.
  void LeaveWorld() override;

  TDockingZone zone;
  TKZWorld* listedIn = nullptr;  // the world whose list holds the zone
};

void RegisterShipDockClasses();
