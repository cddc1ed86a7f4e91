// The scene's terrain-side objects as far as the scene, the environment and
// the engine renderer drive them: the terrain scene (the patch grid near the
// camera and its pool of vertex data), the water scene (its height and
// plane, the sky values) and the sun glare (direction, tint, projection).
// The terrain scene draws the soil of its patches; the water and the sun
// glare keep the values they are given and count what they are asked for
// until they draw too.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "kz/Terrain/KZLowTerrain.h"
#include "kz/Terrain/KZSoilCover.h"
#include "kz/Terrain/KZTerrainDevice.h"
#include "kz/Terrain/KZWaterRipples.h"
#include "render/Device/REVertexFormat.h"
#include "kz/Terrain/KZTerrainPatch.h"

class TEResource;
class TKZCliffDataResource;
class TKZTerrain;
class TKZTerrainData;
class TKZTerrainSet;
class TRECamera;
class TRERenderer;
class TREDevice;

// What the environment hands the terrain scene.
struct TKZTerrainLighting {
  float color1[3] = {0.75f, 0.75f, 0.75f};  // Terrain Color 1, bytes / 256
  float values[14] = {};                      // Terrain Value 1 to 14
  uint32_t color2 = 0xFFFFFFFF;
};

class TKZTerrainSet;
class TKZThunderLightning;

// What a thunder picks from the terrain set: the lightning, the angle it
// appears at (radians about the vertical axis), its scale and mirroring.
struct TKZThunderPick {
  TKZThunderLightning* lightning = nullptr;
  float angle = 0.0f;
  float scale = 0.0f;
  uint8_t pass = 0;  // 1: in front of the far landscape
  uint8_t mirrored = 0;
};

// A thunder of intensity c (0 to 1) from the set's lightnings: all of them
// above 0.7, else those not kept for high intensity; none without thunder
// ranges or candidates. Draws from the calling thread's generator, in this
// order: the range, the scale (0.16 to 0.5), the angle within the range's
// width of its sky angle (plus `rotation`), the mirroring, the lightning.
bool PickThunderLightning(const TKZTerrainSet* set, float intensity, float rotation, TKZThunderPick* out);

class TKZSkydome;

// The water: one plane at the map's water level that follows the camera,
// drawn with the waves' normal map and the sky mirrored into its
// reflection surface. Embedded in the terrain scene, which drives it.
class TKZWaterScene : public TKZTerrainDeviceObjects {
 public:
  static constexpr int32_t kReflectionSize = 384;
  static constexpr int32_t kNormalMapSize = 256;
  // The device, the reflection surface, the normal map's target and the
  // wave textures; the first failure.
  HRESULT CreateDeviceObjects(TREDevice* device);
  void ReleaseDeviceObjects();
  // Nothing without a device or while the surface is 384 x 384; else the
  // surface made anew: the render target "Water", 384 x 384, tagged for the
  // device's tracking. The device's result.
  HRESULT ValidateReflectionSurface();
  TEObject* GetReflectionSurface() const { return reflection_.Get(); }
  // The waves' and ripples' normal map ("WaterNormalMap", 256 x 256).
  TEObject* GetNormalMapTarget() const { return normalMap_.Get(); }
  // The sky mirrored in the reflection, and the first height, as it stands.
  void Bind(TKZSkydome* boundSky, float initialHeight) {
    sky = boundSky;
    waterHeight_ = initialHeight;
  }
  // The set the wave textures come from (null: none); loaded at once with
  // a device.
  void SetTerrainSet(TKZTerrainSet* set);
  // The set's "Tidle Wave", "Water Waves 1" and "Water Waves 2" made on the
  // device, each whose link resolves; all released without a set.
  void LoadTextures();
  enum WaveTexture { kTidalWaveTexture = 0, kWaves1Texture = 1, kWaves2Texture = 2, kWaveTextureCount = 3 };
  TEObject* GetWaveTexture(int32_t n) const {
    return n >= 0 && n < kWaveTextureCount ? waveTextures_[n].Get() : nullptr;
  }
  // Once a frame (microseconds): the reflection surface validated, the
  // camera plane under the camera and the waves' phases and offsets.
  void Update(int64_t frameTime);
  // The two waves and the ripples into the normal map's target (alpha
  // testing off). 0 without a device or target; else the first failure.
  HRESULT RenderNormalMap(TRERenderer* renderer);
  // Only while switches A and D are set: the reflection surface cleared,
  // the camera mirrored in the plane 0.05 above the water, the sky drawn
  // from the mirrored eye, then under the clip plane just above the water
  // what `reflected` draws (the terrain scene's reflected low-detail pass,
  // which sets the fade constants); the view and the renderer's constants
  // restored. 0 or the first failure.
  using ReflectedPass = HRESULT (*)(void* owner);
  HRESULT RenderReflection(TRERenderer* renderer, ReflectedPass reflected, void* owner);
  // The plane with the "Water" programs over the frame: the normal map,
  // the reflection and the scene's copy mixed, blended one over inverse
  // source alpha; the shading values and the reflection published for the
  // pool material. 0 unless A and D are set.
  HRESULT Render(TRERenderer* renderer);
  // Negative heights become 0; a changed height rebuilds the fixed plane
  // when a device exists.
  void SetWaterHeight(float height);
  float GetWaterHeight() const { return waterHeight_; }
  // The colours packed as R + 256 G + 65536 B, each channel trunc(255 x
  // value).
  uint32_t GetWaterColour() const { return PackColour(waterColour); }
  uint32_t GetSpecularColour() const { return PackColour(specularColour); }
  static uint32_t PackColour(const float colour[3]);
  // The environment's terrain lighting read by the limits the two share:
  // Terrain Color 2 the specular colour (bytes / 255, so that it packs back
  // to the same bytes), value 8 the specular power, value 9 the distortion,
  // values 11-12 the two 0-to-1 values, 13-14 the two at-least-0 values;
  // each clamped to its limits. The rest leaves the water as it is.
  void SetLighting(const TKZTerrainLighting& lighting);
  // The fixed plane: four corners at the water height + 1/64, at +-(the
  // camera's far distance x 1.42) around the origin in the order (-,-),
  // (+,-), (-,+), (+,+), with texture coordinates up to the terrain's size
  // / 8.
  struct PlaneVertex {
    float x, y, z, u, v;
  };
  void BuildFixedPlane();
  const PlaneVertex* GetFixedPlane() const { return fixedPlane_; }
  // The plane drawn each frame: corners at the camera x and z +- (the far
  // distance x 1.42, truncated), in strip order, texture coordinates the
  // corners / 8.
  const PlaneVertex* GetCameraPlane() const { return cameraPlane_; }

  TKZSkydome* sky = nullptr;              // not owned
  TKZWaterRipples* ripples = nullptr;     // the engine scene's; not owned
  // Rendering switches A and D (set while the scene renders), the
  // reflection switch (the game's) and reduced reflection.
  uint8_t switchA = 1;
  uint8_t switchD = 0;
  uint8_t reflection = 1;
  uint8_t reducedReflection = 0;
  // Sky values from the environment.
  float skyIntensity[5] = {};
  float skyColor[5][3] = {};
  float skyValueA[5] = {};
  float skyValueB[5] = {};
  float windDirection[2] = {};
  // From the terrain scene's Initialize.
  TRECamera* camera = nullptr;
  int32_t mapWidth = 0;
  int32_t mapDepth = 0;
  // Shading values, pushed by the environment each update (SetLighting).
  float waterColour[3] = {0.4f, 0.45f, 0.4f};
  float specularColour[3] = {1.0f, 1.0f, 1.0f};
  float specularPower = 64.0f;  // 1 to 64
  float distortion = 2.0f;      // 0 to 10; leads vertex register 45
  float mixValues[2] = {0.0f, 1.0f};    // each 0 to 1
  float depthValues[2] = {7.5f, 1.0f};  // each at least 0
  int32_t planeBuilds = 0;
  float waveSpeedA = 0.6f, waveSpeedB = 0.3f;
  float wavePhaseA = 0.0f, wavePhaseB = 0.0f;
  TEVector4 waveOffsets = {0.0f, 0.0f, 0.0f, 0.0f};
  // Reflections drawn (switches set) since construction.
  int32_t reflectionPasses = 0;

 private:
  HRESULT DrawCameraPlane(TREDevice* d);
  // The shading values and the reflection into the water settings the
  // pool material reads (render/Scene/REWaterSettings.h); not drawing: the
  // reflection withdrawn.
  void PublishWater(bool drawing) const;

  float waterHeight_ = 15.0f;
  TKZTerrainSet* set_ = nullptr;  // not counted
  TERef waveTextures_[kWaveTextureCount];
  TERef reflection_;
  TERef normalMap_;
  PlaneVertex fixedPlane_[4] = {};
  PlaneVertex cameraPlane_[4] = {};
};

class TKZSunGlare : public TKZTerrainDeviceObjects {
 public:
  // The set's "Sun" and "Sun Glare" textures, made on the device; each
  // missing one is logged ("Sun missing!", "SunGlare missing!"). Without a
  // set both are released.
  void LoadTextures();
  void ReleaseTextures();
  // The set the textures come from; they load with the next update.
  void SetTerrainSet(TKZTerrainSet* set);
  // The device (the textures then load with the next update).
  HRESULT CreateDeviceObjects(TREDevice* device);
  void ReleaseDeviceObjects();
  // Once a frame while enabled (microseconds; the device's viewport): the
  // pending textures, the target validated for the viewport, the sun's
  // position along its normalised direction at the camera's far distance
  // and its mirror below the camera, and the two quads rebuilt.
  void Update(int64_t frameTime, const int32_t viewport[2]);
  // Nothing without a device or while the target has the viewport's size;
  // else the target released and, for a viewport that is not empty, made
  // anew: the render target "Sunglare" of the viewport's size, tagged like
  // the water's reflection surface. The device's result.
  HRESULT ValidateRenderTarget(int32_t width, int32_t height);
  TEObject* GetRenderTarget() const { return target_.Get(); }
  TEObject* GetSunTexture() const { return sunTexture_.Get(); }
  TEObject* GetGlareTexture() const { return glareTexture_.Get(); }
  // The sun's bearing from the light's horizontal direction: azimuth
  // atan2(-dx, -dz) (-0.001 for -dz when both are 0), direction x and z its
  // sine and cosine; y is left to the environment.
  void SetSunDirection(float dx, float dz);
  // Each channel byte / 256 below 21, else 20/256; the glare draws when any
  // byte is non-zero.
  void SetGlareTint(uint8_t red, uint8_t green, uint8_t blue);
  // The sun at the camera's far distance along its direction through the
  // view and projection: on screen when w > 0 and both half-screen offsets
  // 0.5 x / w and 0.5 y / w are within 0.6; then `projected` becomes
  // (x', -y', 0.5 z / w, 0).
  bool ProjectSun(const TEVector3& eye, float farDistance, const TEMatrix4x4& view, const TEMatrix4x4& projection);
  // The camera-facing sun quad (camera-relative corners at the far
  // distance) and the glare's screen quad around the origin, rebuilt by
  // Update from the camera.
  struct QuadVertex {
    float x, y, z, u, v;
  };
  void BuildQuads();
  const QuadVertex* GetSunQuad() const { return sunQuad_; }
  const QuadVertex* GetGlareQuad() const { return glareQuad_; }
  // The glare texture drawn where the sun is, on black, and copied into the
  // "Sunglare" target for the next post pass.
  HRESULT RenderPrePass(TRERenderer* renderer);
  // Over the finished frame: the sun disc added, then, while the sun is on
  // screen and the glare tinted, fourteen growing copies of the glare
  // target's middle around the sun.
  HRESULT RenderPostPass(TRERenderer* renderer);

  TRECamera* camera = nullptr;
  TKZTerrain* terrain = nullptr;
  uint8_t active = 0;
  uint8_t enabled = 1;
  uint8_t texturesPending = 0;
  // The sun's colour (bytes / 256) and whether any channel is lit.
  float sunColour[3] = {0.99609375f, 0.99609375f, 0.99609375f};
  uint8_t colourOn = 1;
  float sunSize = 1.0f;
  float glareSize = 1.0f;
  // The glare's tint, each channel 0 to 20/256, and whether it draws.
  float glareTint[3] = {5.0f / 256.0f, 0.0f, 0.0f};
  uint8_t glareOn = 1;
  static constexpr float kGlareGrowth = 1.11f;
  TEVector3 direction = {0.0f, 1.0f, 0.0f};
  float azimuth = 0.0f;    // radians
  float elevation = 0.0f;  // radians, while on screen
  float halfFrameTime = 0.0f;  // seconds
  float distanceFactor = 0.0f;  // the camera's far distance / 150
  TEVector3 sunPosition = {};
  TEVector3 mirrorPoint = {};
  // The sun's projected position (x, y, z, 0) of the last ProjectSun that
  // found it on screen, and of the last pre-pass.
  TEVector4 projected = {};
  TEVector4 prePassProjected = {};
  uint8_t onScreen = 0;
  // Passes asked for by the renderer (drawn or not).
  int32_t prePasses = 0;
  int32_t postPasses = 0;

 private:
  TKZTerrainSet* set_ = nullptr;  // not counted
  TERef target_;
  TERef sunTexture_;
  TERef glareTexture_;
  QuadVertex sunQuad_[4] = {};
  QuadVertex glareQuad_[4] = {};
};

// The render side's shared reads of the world's terrain: the core's paired
// begin and end terrain access (-1 while no world is active).
class TKZTerrainAccess {
 public:
  virtual ~TKZTerrainAccess() = default;
  virtual int32_t BeginTerrainAccess(TEObject** terrain) = 0;
  virtual int32_t EndTerrainAccess() = 0;
};

// The map's resources the terrain scene looks up when it activates: by name
// in the map's resource table, or by second name among its textures and
// meshes. The engine scene fills it; null: not found.
class TKZTerrainResources {
 public:
  virtual ~TKZTerrainResources() = default;
  virtual TEResource* FindByName(const char* name) = 0;
  virtual TEResource* FindBySecondName(const char* name) = 0;
};

class TKZTerrainScene : public TEObject, public TKZTerrainDeviceObjects {
  TE_CLASS_INFO(TKZTerrainScene, TEObject, 0x4000050)

 public:
  // Farthest detail distance without the low-detail terrain (metres).
  static constexpr float kMaxDetailDistance = 110.0f;

  TKZTerrainScene();
  ~TKZTerrainScene() override;

  // Records the map's size, binds the water scene to the first water
  // height and the sky, and resets the detail distance. 0.
  HRESULT Initialize(int32_t mapWidth, int32_t mapDepth, float waterHeight, TEObject* core, TEObject* scene,
                     TRECamera* camera, TKZSkydome* sky);
  void SetTerrainAccess(TKZTerrainAccess* access) { access_ = access; }
  void SetResources(TKZTerrainResources* resources) { resources_ = resources; }
  void Bind(TKZTerrain* bound) { terrain = bound; }
  void Unbind() { terrain = nullptr; }
  TKZWaterScene& GetWater() { return waterScene_; }
  // Records the device, restores the water's device objects, makes the shared position stream and index list on
  // it, refreshes the pool (a device vertex buffer per entry) and the
  // cliffs, and recomputes the bounds. The first failure is returned.
  HRESULT CreateDeviceObjects(TREDevice* device);
  // Drops the pool (every patch then inactive without vertex data), the
  // shared streams, the low-detail terrain and the device; scan done is
  // cleared.
  void ReleaseDeviceObjects();
  // With a device: loaded, the patch grid over the map, the set recorded,
  // the bounds recomputed; then the map's resources: the texture of second
  // name "LowTerrainTexture", the mesh of second name "LowTerrainMesh" with
  // the block table "LowTerrainBlocks" (the low-detail terrain loaded from
  // them), the cliff data "CliffData" and the texture "[SYSTEM]TX\12";
  // finally the pool and the cliffs. Nothing (0) without a device.
  HRESULT Activate(TKZTerrainSet* set);
  // Drops the pool, the patches, the set, the low-detail terrain and the
  // resources activation took; the detail distance goes to 0.
  void Deactivate();
  // Once a frame (frame time in microseconds): the water updated (alone
  // while the terrain is disabled), the low-detail terrain generated when
  // wanted and absent
  // (released when present and not wanted), the detail distance (the
  // camera's far distance, at most 110 m, or with the low-detail terrain the
  // terrain detail range once the game wrote one), the scan of the patches
  // around the camera's path (those whose centre lies within the distance +
  // 16 m are queued, the others released) and the build of the queued
  // patches into pool entries. The flag asks for the low-detail terrain.
  void Update(int64_t currentTime, int64_t frameTime, TRECamera* camera, uint8_t updateFlag);
  // The map's cliff data (null: none); bound to patches 0..1023 with the
  // pool. A cliff patch whose indices pass its vertex list is not bound.
  void SetCliffData(TKZCliffDataResource* cliff);
  // The range the high-detail patches reach when the low-detail terrain
  // draws beyond them: the range, the transition start (0.85 of it), a
  // quarter and a half of it.
  void SetDetailRange(float range);
  // Stores the colours' components x 255 as bytes, the third colour first.
  void SetColors(const float first[3], const float second[3], const float third[3]);

  // Whether the terrain's size can be cut into patches: a width that is a
  // power of two and both sizes multiples of 16. Other terrains are not
  // drawn (their heights serve the simulation as ever).
  bool IsDrawable() const;
  int32_t GetPatchCount() const { return patchCount_; }
  TKZTerrainPatch* GetPatch(int32_t n) const { return n >= 0 && n < patchCount_ ? &patches_[n] : nullptr; }
  int32_t GetPoolSize() const { return static_cast<int32_t>(pool_.size()); }
  TKZTerrainPoolEntry* GetPoolEntry(int32_t n) {
    return n >= 0 && n < GetPoolSize() ? &pool_[static_cast<size_t>(n)] : nullptr;
  }
  int32_t GetActivePatchCount() const;
  TKZLowTerrain& GetLowTerrain() { return lowTerrain_; }
  TKZCliffDataResource* GetCliffData() const;
  TEObject* GetLowTerrainTexture() const { return lowTerrainTexture_.Get(); }
  TEObject* GetSystemTexture() const { return systemTexture_.Get(); }
  // The device's shared streams (null without a device).
  TEObject* GetPositionStream() const { return positionStream_.Get(); }
  TEObject* GetIndexList() const { return indexList_.Get(); }
  // {0x2010000}: the shared positions; {0xf1b0000, 0xf060000, 0xf060001}:
  // the 12-byte patch stream of the pool's buffers.
  const TREVertexFormat& GetPositionFormat() const { return positionFormat_; }
  const TREVertexFormat& GetPatchFormat() const { return patchFormat_; }

  // The terrain passes, called by the engine's renderer: before the
  // frame's buckets (the pass states set up and restored), in the opaque
  // terrain bucket (the soil of the near patches in runs of sub-blocks
  // sharing their programs, then the hole quads' depth) and in the late
  // bucket. 0 at once while the terrain is disabled or without a device;
  // else the first failing device result.
  // PrepareFrame also draws the water's reflection and normal map (while
  // the reflection option and the water's switch are on) and bakes the
  // "Low terrain" texture once a low-detail terrain exists.
  HRESULT PrepareFrame(TRERenderer* renderer);
  HRESULT RenderTerrain(TRERenderer* renderer);
  HRESULT RenderWater(TRERenderer* renderer);
  // Vertex register 48 of the passes: without the low-detail terrain
  // (5000, 4000, 0, 0); reflected (0, 0, 1, 0); else (range, transition
  // start, 1 / (range - start)^2, half range^2).
  TEVector4 GetFadeConstants(bool reflected) const;
  void ResetRenderFlags() {
    ++renderFlagResets;
    scanDone = 0;
  }

  int32_t mapWidth = 0;
  int32_t mapDepth = 0;
  float cellSize = 0.0f;
  int32_t rowShift = 0;
  TKZTerrain* terrain = nullptr;
  TKZWaterScene* water = &waterScene_;
  // The engine scene's ripples, given the map's water level with the water
  // scene (not owned; may be null).
  TKZWaterRipples* ripples = nullptr;
  TKZTerrainLighting lighting;
  // The environment's terrain lighting kept and handed to the water.
  void SetLighting(const TKZTerrainLighting& values) {
    lighting = values;
    water->SetLighting(values);
  }
  uint8_t terrainEnabled = 1;
  uint8_t scanDone = 0;
  uint8_t loaded = 0;
  uint8_t dataBuilt = 0;
  float detailDistance = 0.0f;
  // Written by the game's scene from its settings.
  float terrainDetailRange = 0.0f;
  float transitionStart = 0.0f;
  float quarterRange = 0.0f;
  float halfRange = 0.0f;
  TKZTerrainSet* terrainSet = nullptr;  // not counted
  TEVector3 lastCameraPosition{-512.0f, -512.0f, -512.0f};
  uint8_t colors[9] = {};
  int32_t renderFlagResets = 0;
  int32_t patchBuilds = 0;  // vertex data built since activation
  int32_t lowTerrainBakes = 0;
  // The renderer's reflection option: its render profile's "Water
  // reflection", written by the engine renderer before each preparation.
  uint8_t reflectionOption = 1;
  // The renderer's terrain display mode: 0 the terrain as it is, 1 an
  // overlay colouring each sub-block by its layer count, 2 one layer only.
  int32_t displayMode = 0;
  // The mip filter of stage 0 in the passes.
  int32_t mipFilter = 2;
  // The device textures of the set: cliff diffuse 1-4, terrain diffuse,
  // cliff normal maps 1-4, terrain normal map, cliff speculars 1-4, terrain
  // specular.
  static constexpr int32_t kTerrainTextureCount = 15;
  enum TerrainTexture { kCliffDiffuseTexture = 0, kGroundDiffuseTexture = 4, kCliffNormalTexture = 5,
                        kGroundNormalTexture = 9, kCliffSpecularTexture = 10, kGroundSpecularTexture = 14 };
  TEObject* GetTerrainTexture(int32_t n) const {
    return n >= 0 && n < kTerrainTextureCount ? terrainTextures_[n].Get() : nullptr;
  }
  TEObject* GetPatchDeclaration() const { return patchDeclaration_.Get(); }
  TEObject* GetLowTerrainTarget() const { return lowTerrainTarget_.Get(); }

 private:
  void CreatePatches();
  void RecomputeBounds();
  HRESULT RefreshPool();
  void ReleasePool();
  HRESULT CreateSharedStreams();
  // The entry's bytes into its device buffer.
  HRESULT UploadEntry(TKZTerrainPoolEntry& entry);
  void ApplyCliffs();
  void UnbindCliffs();
  TKZTerrainPoolEntry* TakePoolEntry();
  void Scan(const TEVector3& camera);
  void BuildQueue();
  const TKZTerrainData* BeginAccess();
  void EndAccess();
  void LookUpMapResources();
  void UpdateLowTerrain(uint8_t wanted);
  // The set's textures made on the device, or released.
  void BindTerrainTextures();
  void ReleaseTerrainTextures();
  HRESULT CreateDeclarations();
  // The states every pass starts from and leaves behind.
  void SetUpPass(bool reflected);
  void RestorePass();
  // The soil runs of the near patches, then the hole quads' depth.
  HRESULT DrawPatches(TRECamera& camera);
  HRESULT DrawSoil(TKZTerrainPatch& patch, int32_t first, int32_t last);
  // Display modes 1 and 3: the overlay's states; in mode 1 each visible
  // sub-block of the near patches drawn again in its layer count's colour.
  HRESULT DrawLayerOverlay(const TREViewFrustum& frustum);
  // The cliff lists of the near patches, kind by kind and axis by axis.
  HRESULT DrawCliffPass(const TEVector3& eye, const TREViewFrustum& frustum, float range);
  // The low-detail terrain with its textures and the fade constants.
  HRESULT DrawLowTerrain(const TREViewFrustum& frustum, bool reflected);
  // Every patch printed from above into "Low terrain", which becomes the
  // low-detail terrain's texture.
  HRESULT BakeLowTerrain();
  static HRESULT DrawReflectedLowTerrain(void* scene);
  bool IsNear(const TKZTerrainPatch& patch, const TREViewFrustum& frustum) const;

  TKZTerrainAccess* access_ = nullptr;        // not owned
  TKZTerrainResources* resources_ = nullptr;  // not owned
  TKZLowTerrain lowTerrain_;
  TREVertexFormat positionFormat_;
  TREVertexFormat patchFormat_;
  TERef positionStream_;
  TERef indexList_;
  TERef lowTerrainTexture_;
  TERef systemTexture_;
  TERef terrainTextures_[kTerrainTextureCount];
  TERef patchDeclaration_;
  TERef cliffDeclaration_;
  TERef lowTerrainTarget_;
  TERef cliffData_;
  std::unique_ptr<TKZTerrainPatch[]> patches_;
  int32_t patchCount_ = 0;
  std::vector<int32_t> queue_;
  std::vector<TKZTerrainPoolEntry> pool_;
  bool undrawableLogged_ = false;
  TKZWaterScene waterScene_;
};
