// Terrain-export markers: a box of the map whose terrain is cut out and the
// point the cut is related to ("Local extraction" puts the cut vertices in
// the marker's frame). Cut-scenes also take such a marker as their reference
// point. Nothing here cuts terrain: the marker holds, saves and shows the
// box and the flag. Created edit-locked, in an editor colour of its own.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Objects/MarkerObjects.h"
#include "render/Geometry/REOrientedBox.h"

class TTerrainExportMarkerOR : public TMarkerObjectR {
  TE_CLASS_INFO(TTerrainExportMarkerOR, TMarkerObjectR, 0x4646ad)

 public:
  HRESULT CreateEntity(TERef& out) override;
  const char* GetDisplayName() const override { return "Terrain Export Marker"; }
};

class TTerrainExportMarkerOE : public TMarkerObjectE {
  TE_CLASS_INFO(TTerrainExportMarkerOE, TMarkerObjectE, 0x4646ac)

 public:
  static constexpr float kDefaultSize = 5.0f;

  // Edit-locked, its colour drawn from the simulation's generator.
  TTerrainExportMarkerOE();
  // 70-72 the sizes, 73 local extraction.
  void SerializeFields(TEStorageStream* stream) override;
  // Sizes clamp at 0 and wait for the next move or activation to reshape
  // the box.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  void Activate(TKZWorld* world) override;
  void OnTransformChanged() override;
  // The box from the world transform: its rotation's rows as axes, half the
  // sizes as extents, the marker's position as centre.
  virtual void RefreshBox();

  float sizes[3] = {kDefaultSize, kDefaultSize, kDefaultSize};  // "Box Size X/Y/Z", metres
  bool localExtraction = true;
  TREOBBox box;
  uint32_t colour = 0;  // 0x00BBGGRR: red 221-238, green 0, blue 238-255
};

class TTerrainExportMarkerOV : public TMarkerObjectV {
  TE_CLASS_INFO(TTerrainExportMarkerOV, TMarkerObjectV, 0x4646ae)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TREOrientedBox box{};
  uint32_t colour = 0;
};

class TTerrainExportMarkerOI : public TMarkerObjectI {
  TE_CLASS_INFO(TTerrainExportMarkerOI, TMarkerObjectI, 0x4646af)

 public:
  TREOBBox box;
  uint32_t colour = 0;
};

// The table's classes; then the view and image.
void RegisterTerrainExportMarkerClasses();
void RegisterTerrainExportMarkerSupportClasses();
