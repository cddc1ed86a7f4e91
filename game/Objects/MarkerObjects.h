// Markers: placed objects that mark a point (and in their subclasses a
// direction, path, area or sound source) for level scripts, AI and the
// editor without being part of the physical world. Unless a subclass gives
// it a physical presence a marker has no collision and no bounding sphere,
// is never scheduled by entering the world and, when hidden, gets no view
// until something queues one; its image draws only while the scene shows
// markers.
#pragma once
#include <cstdint>

#include "game/Objects/CustomObject.h"

class TMarkerObjectR : public TCustomOR {
  TE_CLASS_INFO(TMarkerObjectR, TCustomOR, 0x464603)

 public:
  // A TMarkerObjectE.
  HRESULT CreateEntity(TERef& out) override;
  // The editor's name of the kind; each marker kind gives its own.
  virtual const char* GetDisplayName() const { return ""; }
};

class TMarkerObjectE : public TCustomOE {
  TE_CLASS_INFO(TMarkerObjectE, TCustomOE, 0x464600)

 public:
  void CreateView(TERef& out) override;
  // 1 (placed) for a hidden marker, else 3 (placed, with a view).
  uint32_t GetPresenceFlags() override;
  // The "Visibility Range" value, 3 while it is unset (127).
  int32_t GetSizeClass() override;
  // Without physical presence: no parts, no sphere (zeroed, -1), no
  // intersection, not "not paused", and visibility mode 2.
  int32_t ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) override;
  int32_t GetBoundingSphere(TRESphere* out) override;
  bool IntersectsSphere(const TRESphere& sphere, int32_t* error) override;
  int32_t IsNotPaused(uint32_t filter) override;
  int32_t GetPlayerVisibilityMode() override;
  // Markers need no model.
  bool RequiresModel() override { return false; }

  virtual bool HasPhysicalPresence() { return false; }
  virtual bool IsHiddenMarker() { return true; }
};

// Where a player enters the map: the player's default entry point names
// one, and a location's entry-point name finds one by its alias.
class TEntryPointMarkerOE : public TMarkerObjectE {
  TE_CLASS_INFO(TEntryPointMarkerOE, TMarkerObjectE, 0x464646)
};

class TMarkerObjectV : public TCustomOV {
  TE_CLASS_INFO(TMarkerObjectV, TCustomOV, 0x464602)

 public:
  void CreateImage(TERef& out) override;
  // The base's, then whether the entity's world has flag 8.
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  uint8_t worldFlag = 0;
};

class TMarkerObjectI : public TCustomOI {
  TE_CLASS_INFO(TMarkerObjectI, TCustomOI, 0x464601)

 public:
  static constexpr uint32_t kMarkerDisplayFlags = 0x4 | 0x10;

  // Draws only while the scene shows markers.
  void Render(void* argument) override;
  // Whether the scene's display flags hold both 4 and 0x10.
  virtual bool AreMarkersShown();

  uint8_t worldFlag = 0;
};

void RegisterMarkerObjectClasses();

// A guard spot placed in the map: a guard task on it gives it the player
// whose minions guard there, and takes that player back when it ends.
class TGuardMarkerOE : public TMarkerObjectE {
  TE_CLASS_INFO(TGuardMarkerOE, TMarkerObjectE, 0x46bcf1)

 public:
  TERef player;  // the guarding player's entity, or none
};
