// Entry-point markers: where a player enters the map. The player's spawning
// finds one by the alias the location names (or the player's default entry
// point); level scripts name one for the autosave's resume position. The
// marker carries the entry's cut-scene and, for older maps, a camera
// sequence played when no cut-scene is given: it keeps both links resolved
// while active; playing them belongs to the player's entry.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Entity/Values/SceneLinks.h"
#include "game/Objects/MarkerObjects.h"

class TEntryPointMarkerOR : public TMarkerObjectR {
  TE_CLASS_INFO(TEntryPointMarkerOR, TMarkerObjectR, 0x464643)

 public:
  const char* GetDisplayName() const override { return "EntryPoint Marker"; }
  HRESULT CreateEntity(TERef& out) override;
};

class TEntryPointMarkerOE : public TMarkerObjectE {
  TE_CLASS_INFO(TEntryPointMarkerOE, TMarkerObjectE, 0x464646)

 public:
  // The custom object's fields, then 70 the camera sequence and 71 the
  // cut-scene links.
  void SerializeFields(TEStorageStream* stream) override;
  // "(old) Camera sequence" and "Entry CutScene" (get only: the links).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  // Both links resolved against the world (links to other classes resolve
  // to nothing).
  void Activate(TKZWorld* world) override;
  // Both targets released.
  void Deactivate() override;

  TCameraSequenceELink cameraSequence;  // 70, used when no cut-scene is given
  TCutsceneMRLink cutScene;             // 71
};

class TEntryPointMarkerOV : public TMarkerObjectV {
  TE_CLASS_INFO(TEntryPointMarkerOV, TMarkerObjectV, 0x464645)

 public:
  void CreateImage(TERef& out) override;
};

// Draws as markers do: only while the scene shows markers.
class TEntryPointMarkerOI : public TMarkerObjectI {
  TE_CLASS_INFO(TEntryPointMarkerOI, TMarkerObjectI, 0x464644)
};

// The table's classes; then the view and image.
void RegisterEntryPointMarkerClasses();
void RegisterEntryPointMarkerSupportClasses();
