// The sky: five camera-centred layers of the terrain set, the thunder
// lightnings that flash between them and the flash that lights the
// hemisphere in their direction.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "kz/Terrain/KZTerrainDevice.h"
#include "render/Device/REStateRecord.h"

class TEResource;
class TKZTerrainResources;
class TKZTerrainSet;
class TKZThunderLightning;
class TRERenderer;

// One live flash of a thunder lightning.
class TKZSkydomeLightning : public TEObject {
  TE_CLASS_INFO(TKZSkydomeLightning, TEObject, 0x400A022)

 public:
  // The next frame's rectangle in the animation texture, row by row, and a
  // frame's duration more on the timer. Frames wide and total frames below
  // 1 count as 1.
  void AdvanceFrame();
  // 1 while the remaining life is at least the fade length, then falling to
  // 0 with it.
  float GetAlpha() const;

  uint8_t pass = 0;  // 0 behind the far landscape, 1 in front of it
  float angle = 0.0f;
  float scale = 0.0f;
  uint8_t mirrored = 0;
  int64_t remainingLife = 0;  // microseconds
  int64_t fadeLength = 0;
  TKZThunderLightning* lightning = nullptr;  // counted through `lightningRef_`
  int32_t frameIndex = 0;
  int64_t frameTimer = 0;
  float stepU = 0.0f, stepV = 0.0f, originU = 0.0f, originV = 0.0f;
  TERef texture;

  void SetLightning(TKZThunderLightning* shown);

 private:
  TERef lightningRef_;
};

class TKZSkydomeLightningList : public TEObjectList {
  TE_CLASS_INFO(TKZSkydomeLightningList, TEObjectList, 0x400A023)
};

class TKZSkydome : public TKZTerrainDeviceObjects {
 public:
  static constexpr int32_t kBands = 5;
  static constexpr int32_t kDirections = 8;

  TKZSkydome();
  // Remembers the device and fills the six state blocks: the programs
  // ("Skydome" for the far clouds, "Clouds" for the rest), blending (none
  // for the far clouds, alpha over the rest for the other layers, additive
  // for the lightning), alpha testing at 0.05 for the landscapes and the
  // landmark; fog and culling off, depth tested but not written. Meshes and
  // textures follow on the next update. 0.
  HRESULT CreateDeviceObjects(TREDevice* device);
  // The meshes, textures and lightning plane, and the device.
  void ReleaseDeviceObjects();
  // Where the "LightningPlane" mesh is looked up by name (not owned).
  void SetResources(TKZTerrainResources* resources) { resources_ = resources; }
  // Binds the set (null: none), letting the meshes of the last one go, and
  // sums the absolute widths of its thunder ranges; textures and meshes
  // follow on the next update with a device.
  void SetTerrainSet(TKZTerrainSet* set);
  TKZTerrainSet* GetTerrainSet() const { return set_; }
  // The five layer textures of the set; each missing one is logged once
  // ("SkyHorizon missing!", "SkyClouds missing!", "SkyHemisphere missing!",
  // "SkyLandscape missing!", "SkyLandmark missing!") and its layer draws
  // without it. Without a set all are released.
  void LoadTextures();
  // 5 bands x 8 directions of RGBA bytes, kept also as floats (byte / 256,
  // alpha 1) in rows of 9 whose ninth repeats the first.
  void SetBandColours(const uint8_t bytes[kBands * kDirections * 4]);
  // Frame time in microseconds: pending textures, cloud rotations, the
  // flash's decay (5 a second) and the live lightnings' frames and lives.
  void Update(int64_t frameTime);
  // A flash of one of the set's thunder lightnings (those marked for high
  // intensity only above 0.7) in one of its thunder ranges, its sound played
  // in the scene (when given) 30 m from the camera on the flash's side.
  // Draws from the calling thread's generator.
  void SpawnLightning(float intensity, const TEVector3& camera, TEObject* scene = nullptr);
  int32_t GetLightningCount() const { return static_cast<int32_t>(lightnings_.size()); }
  TKZSkydomeLightning* GetLightning(int32_t n) const { return lightnings_[static_cast<size_t>(n)].As<TKZSkydomeLightning>(); }
  void ClearLightnings() { lightnings_.clear(); }
  // The four bytes a far clouds vertex carries for the hemisphere program:
  // the direction's fraction, the height band, the direction (0-7) and the
  // intensity within the band.
  static uint32_t EncodeFarCloudsVertex(float x, float y, float z);
  // The draw objects of the set's five layer meshes and of the
  // "LightningPlane" mesh; the far clouds' vertices are re-encoded into a
  // buffer of their own. A device failure is returned.
  HRESULT BuildMeshes();
  void ReleaseMeshes();
  bool HasLayerMesh(int32_t layer) const { return meshes_[layer].indexBuffer.Get() != nullptr; }
  bool HasLightningPlane() const { return lightningPlane_.indexBuffer.Get() != nullptr; }
  // The layers around the eye (null: the renderer's camera), back to front
  // with the lightnings of each pass between them, then the device's
  // default states. Nothing while inactive or without a device; the first
  // device failure is returned.
  HRESULT Render(const TEVector3* eye, TRERenderer* renderer);

  enum Layer { kFarClouds, kFarLandscape, kNearClouds, kNearLandscape, kLandmark, kLayerCount };
  TEObject* GetLayerTexture(int32_t layer) const { return textures_[layer].Get(); }

  uint8_t active = 0;
  uint8_t pending = 0;
  // Motion, pushed by the environment.
  float farCloudsRotation = 0.0f, farCloudsSpeed = 0.0f, farCloudsHeight = 0.0f;
  float farLandscapeHeight = 0.0f, farLandscapeAngle = 0.0f;
  float nearCloudsRotation = 0.0f, nearCloudsSpeed = 0.1f, nearCloudsHeight = 0.0f;
  float nearLandscapeHeight = 0.0f, nearLandscapeAngle = 0.0f;
  float landmarkAngle = 0.0f, landmarkHeight = 0.0f;
  // The hemisphere's sky colour and value vector and the other layers'
  // colour vectors (white: the texture as it is).
  TEVector4 skyColour = {1.0f, 1.0f, 1.0f, 1.0f};
  TEVector4 skyValue = {1.0f, 1.0f, 1.0f, 1.0f};
  TEVector4 layerColours[kLayerCount] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
  uint8_t bandBytes[kBands * kDirections * 4];
  TEVector4 bandColours[kBands * (kDirections + 1)];
  TEVector3 flashDirection = {0.0f, 0.0f, 0.0f};
  float flashIntensity = 0.0f;
  float thunderRangeTotal = 0.0f;
  // The point the last thunder sounds from (camera + 30 towards the flash).
  TEVector3 thunderPosition = {0.0f, 0.0f, 0.0f};

 private:
  // A layer's draw object: its buffers and declaration.
  struct LayerMesh {
    TERef vertexBuffer, indexBuffer, declaration;
    int32_t vertexCount = 0, primitiveCount = 0;
    uint8_t strip = 0;
  };
  enum Block { kFarCloudsBlock, kNearCloudsBlock, kFarLandscapeBlock, kNearLandscapeBlock, kLandmarkBlock,
               kLightningBlock, kBlockCount };
  static HRESULT MakeLayerMesh(TEResource* resource, bool encodeFarClouds, LayerMesh* out);
  HRESULT DrawLayer(int32_t layer, const TEVector3& eye, float farDistance);
  HRESULT DrawLightnings(uint8_t pass, const TEVector3& eye, float farDistance);
  HRESULT DrawMesh(const LayerMesh& mesh, TRERenderStateRecord& block);

  TKZTerrainResources* resources_ = nullptr;  // not owned
  TRERenderStateRecord blocks_[kBlockCount];
  LayerMesh meshes_[kLayerCount];
  LayerMesh lightningPlane_;
  TKZTerrainSet* set_ = nullptr;  // not counted
  std::vector<TERef> lightnings_;
  TERef textures_[kLayerCount];
  uint8_t missingLogged_[kLayerCount] = {};
};
