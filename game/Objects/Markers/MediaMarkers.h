// Media markers: a marker with one "Sound" link whose sound settings are
// resolved against the world while the marker is active and released when
// it is deactivated. Unlike most markers it is not hidden (its view comes
// as it enters the world), and pausing never takes a scheduled one out of
// the update schedule.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Objects/MarkerObjects.h"
#include "kz/Effects/KZEffectLinks.h"

class TMediaMarkerOR : public TMarkerObjectR {
  TE_CLASS_INFO(TMediaMarkerOR, TMarkerObjectR, 0x464661)

 public:
  HRESULT CreateEntity(TERef& out) override;
  const char* GetDisplayName() const override { return "Media Marker"; }
};

class TMediaMarkerOE : public TMarkerObjectE {
  TE_CLASS_INFO(TMediaMarkerOE, TMarkerObjectE, 0x46465e)

 public:
  TMediaMarkerOE();
  // 50 the sound link.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Clears the paused byte.
  void CreateView(TERef& out) override;
  // Resolves the sound settings; a scheduled, paused marker stays linked.
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // Keep an active, scheduled marker linked in the schedule (once).
  void Pause() override;
  void Unpause() override;
  bool IsHiddenMarker() override { return false; }

  TKZSFXLink sound;  // "Sound"
  uint8_t paused = 0;
};

class TMediaMarkerOV : public TMarkerObjectV {
  TE_CLASS_INFO(TMediaMarkerOV, TMarkerObjectV, 0x464660)

 public:
  void CreateImage(TERef& out) override;
};

class TMediaMarkerOI : public TMarkerObjectI {
  TE_CLASS_INFO(TMediaMarkerOI, TMarkerObjectI, 0x46465f)
};

// The table's classes; then the view and image.
void RegisterMediaMarkerClasses();
void RegisterMediaMarkerSupportClasses();
