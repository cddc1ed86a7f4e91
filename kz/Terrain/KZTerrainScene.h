// The scene's terrain-side objects as far as the scene, the environment and
// the engine renderer drive them: the terrain scene, the water scene (sky,
// water reflection, thunder lightning), the sun glare, the soil cover and the
// water ripple layer. Each keeps the values it is given and counts the passes
// it is asked for; drawing them comes with the terrain subsystem.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"

class TKZTerrain;
class TRECamera;
class TRERenderer;
class TREDevice;

// What the environment hands the terrain scene.
struct TKZTerrainLighting {
  float color1[3] = {0.75f, 0.75f, 0.75f};  // Terrain Color 1, bytes / 256
  float values[14] = {};                      // Terrain Value 1 to 14
  uint32_t color2 = 0xFFFFFFFF;
};

// The device objects of one terrain-side object.
class TKZTerrainDeviceObjects {
 public:
  HRESULT CreateDeviceObjects(TREDevice* device) {
    device_ = device;
    return 0;
  }
  void ReleaseDeviceObjects() { device_ = nullptr; }
  bool HasDevice() const { return device_ != nullptr; }

 private:
  TREDevice* device_ = nullptr;
};

class TKZWaterScene : public TKZTerrainDeviceObjects {
 public:
  // Binds to the terrain and recomputes the thunder-range total (the sum of
  // the absolute widths of the terrain's thunder ranges; none so far).
  void Bind(TKZTerrain* terrain);
  // Releases the lightning and horizon when bound, then forgets the terrain.
  void Unbind();
  void Update(int64_t currentTime, const int32_t viewport[2]) { lastUpdateTime = currentTime, (void)viewport; }
  // The reflection passes before the main pass.
  HRESULT RenderReflections(TRERenderer*) {
    ++reflectionPasses;
    return 0;
  }
  // A thunder lightning of the strength.
  void TriggerThunder(TEObject* scene, float strength);

  TKZTerrain* terrain = nullptr;
  uint8_t active = 0;
  float thunderRangeTotal = 0.0f;
  int64_t lastUpdateTime = 0;
  // Sky values from the environment.
  uint32_t skyColorTable[40] = {};
  float skyIntensity[5] = {};
  float skyColor[5][3] = {};
  float skyValueA[5] = {};
  float skyValueB[5] = {};
  float windDirection[2] = {};
  int32_t thunderCount = 0;
  float lastThunderStrength = 0.0f;
  int32_t reflectionPasses = 0;
};

class TKZSunGlare : public TKZTerrainDeviceObjects {
 public:
  // Loads "Sun" and "SunGlare"; each missing one is logged ("Sun missing!",
  // "SunGlare missing!").
  void LoadTextures();
  void ReleaseTextures() { texturesLoaded = 0; }
  void Update(const int32_t viewport[2]) { (void)viewport, ++updates; }
  // The sun into the glare's own target.
  HRESULT RenderFirstPass(TRERenderer*) {
    ++firstPasses;
    return 0;
  }
  HRESULT RenderComposite(TRERenderer*) {
    ++compositePasses;
    return 0;
  }

  TRECamera* camera = nullptr;
  TKZTerrain* terrain = nullptr;
  uint8_t active = 0;
  uint8_t texturesLoaded = 0;
  TEObject* sunTexture = nullptr;    // not counted; null: missing
  TEObject* glareTexture = nullptr;  // not counted; null: missing
  float additive[3] = {};
  uint8_t additiveOn = 0;
  float sunSize = 1.0f;
  float glareSize = 1.0f;
  uint8_t glareAdditive[3] = {2, 2, 2};
  TEVector3 direction = {0.0f, 1.0f, 0.0f};
  float light0DX = 0.0f;
  float light0DZ = 0.0f;
  int32_t updates = 0;
  int32_t firstPasses = 0;
  int32_t compositePasses = 0;
};

class TKZTerrainScene : public TEObject, public TKZTerrainDeviceObjects {
  TE_CLASS_INFO(TKZTerrainScene, TEObject, 0x4000050)

 public:
  // 0.
  HRESULT Initialize(int32_t mapWidth, int32_t mapDepth, float cellSize, TEObject* core, TEObject* scene,
                     TKZWaterScene* water, TRECamera* camera);
  void Bind(TKZTerrain* bound) { terrain = bound; }
  void Unbind() { terrain = nullptr; }
  // Builds part of its data while the flag is 1, frees it while 0.
  void Update(int64_t currentTime, const int32_t viewport[2], TRECamera* camera, uint8_t updateFlag);
  HRESULT PrepareFrame(TRERenderer*) {
    ++preparedFrames;
    return prepareResult;
  }
  HRESULT RenderOpaque(TRERenderer*) {
    ++opaquePasses;
    return opaqueResult;
  }
  HRESULT RenderLate(TRERenderer*) {
    ++latePasses;
    return 0;
  }
  void ResetRenderFlags() { ++renderFlagResets; }

  int32_t mapWidth = 0;
  int32_t mapDepth = 0;
  float cellSize = 0.0f;
  TKZTerrain* terrain = nullptr;
  TKZWaterScene* water = nullptr;
  TKZTerrainLighting lighting;
  uint8_t dataBuilt = 0;
  int32_t preparedFrames = 0;
  int32_t opaquePasses = 0;
  int32_t latePasses = 0;
  int32_t renderFlagResets = 0;
  HRESULT prepareResult = 0;  // what PrepareFrame answers
  HRESULT opaqueResult = 0;   // what RenderOpaque answers
};

class TKZSoilCoverManager : public TEObject, public TKZTerrainDeviceObjects {
  TE_CLASS_INFO(TKZSoilCoverManager, TEObject, 0x400007D)

 public:
  void Initialize(TEObject* boundCore, TEObject* boundScene) { core = boundCore, scene = boundScene; }
  void Bind(TKZTerrain* bound) { terrain = bound; }
  void Unbind() { terrain = nullptr; }
  void Update(TRECamera*) {}
  HRESULT Draw(TRERenderer*, float range) {
    lastRange = range;
    ++draws;
    return drawResult;
  }

  TEObject* core = nullptr;
  TEObject* scene = nullptr;
  TKZTerrain* terrain = nullptr;
  float lastRange = 0.0f;
  int32_t draws = 0;
  HRESULT drawResult = 0;
};

class TKZWaterRippleLayer : public TKZTerrainDeviceObjects {
 public:
  // A ripple on the water surface at (x, z).
  struct Ripple {
    float x, z, size;
  };
  static constexpr size_t kMaxRipples = 256;

  void LoadTexture() { textureLoaded = 1; }
  void ReleaseTexture() { textureLoaded = 0; }
  void Update(int64_t, const int32_t*) {}
  // Adds a ripple; the oldest goes when the layer holds the most it keeps.
  void AddRipple(float x, float z, float size) {
    if (ripples.size() >= kMaxRipples) ripples.erase(ripples.begin());
    ripples.push_back({x, z, size});
  }

  TKZTerrain* terrain = nullptr;
  uint8_t active = 0;
  uint8_t textureLoaded = 0;
  // The water surface's height; -infinity without water.
  float waterLevel = -__builtin_huge_valf();
  std::vector<Ripple> ripples;
};
