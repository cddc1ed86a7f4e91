// The rings that characters leave on the water: up to 50 ripples, each a
// textured quad at the water height that grows and fades as it ages, drawn
// into the water's normal map.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "kz/Terrain/KZTerrainDevice.h"

class TKZTerrain;
class TKZTerrainSet;

class TKZWaterRipples : public TKZTerrainDeviceObjects {
 public:
  static constexpr int32_t kCapacity = 50;
  // A slot; age 0 marks it free.
  struct Ripple {
    float x, z, age, size;
  };
  // Position, fade and texture coordinates: 24 bytes.
  struct Vertex {
    float x, y, z, fade, u, v;
  };

  // The device, then the set's ripple texture on it.
  HRESULT CreateDeviceObjects(TREDevice* device);
  void ReleaseDeviceObjects();
  // The set the ripple texture comes from (null: none); loaded at once
  // with a device.
  void SetTerrainSet(TKZTerrainSet* set);
  // The set's "Water Ripple" texture made on the device, or released.
  void LoadTexture();
  void ReleaseTexture();
  TEObject* GetTexture() const { return texture_.Get(); }
  // The first free slot becomes a ripple of age 0.1 while fewer than 50
  // live; otherwise nothing.
  void AddRipple(float x, float z, float size);
  // Ages every live ripple by the frame time (microseconds) x 0.2 a second
  // and writes the quads of those still below age 1; the others are freed.
  void Update(int64_t frameTime);
  // The last update's quads with the "WaterRipples" programs and the
  // ripple texture, blended over what is drawn; nothing without a device,
  // while disabled or without live ripples.
  HRESULT Render();
  // Every slot free.
  void Clear();
  int32_t GetLiveCount() const { return liveCount_; }
  const Ripple& GetSlot(int32_t n) const { return slots_[n]; }
  // The quads of the last update, four vertices each.
  int32_t GetQuadCount() const { return quadCount_; }
  const Vertex* GetQuad(int32_t n) const { return &quads_[n * 4]; }

  TKZTerrain* terrain = nullptr;
  uint8_t enabled = 1;
  uint8_t active = 0;
  // The water surface's height, written by the terrain scene from the map's
  // water level.
  float waterHeight = 15.0f;

 private:
  TKZTerrainSet* set_ = nullptr;  // not counted
  TERef texture_;
  Ripple slots_[kCapacity] = {};
  Vertex quads_[kCapacity * 4] = {};
  int32_t liveCount_ = 0;
  int32_t quadCount_ = 0;
};
