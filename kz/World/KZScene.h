// The scene: the main thread's render scene of one map for one local player
// view. It owns what the render side of a map needs besides the entity
// images' own drawing: the image manager (images, their octree, the culling
// and shadow passes), the terrain scene (with the water), sun glare, soil cover
// and ripple layer, the motion trails, the debug render selection, the
// environment set container and the environment manager. It receives the
// simulation's view messages (sounds, streams, music and ambient fades,
// thunder, environment fades, depth of field, achievements) and keeps the
// sound listener at the camera. Activating it adds its player view to the
// core's view hand-off; deactivating takes the player views away.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "kz/Core/KZClient.h"
#include "kz/Effects/KZSceneEffects.h"
#include "kz/Entity/KZDebugRender.h"
#include "kz/Entity/KZImage.h"
#include "kz/Grid/KZMotionManager.h"
#include "kz/Sound/KZListenerSet.h"
#include "kz/Sound/KZSoundEngine.h"
#include "kz/Terrain/KZSkydome.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/World/KZEnvironment.h"
#include "render/Geometry/REGeometry.h"
#include "render/Scene/REScene.h"

class TKZCore;
class TKZNodeManager;
class TKZScene;
class TREDevice;
struct TKZNodeRayQuery;
struct TKZNodeRayHit;

// The ground model a reader holds between LockGroundModel and
// UnlockGroundModel.
struct TKZGroundRecord {
  TKZNodeManager* nodes = nullptr;
};

// What Initialize is given; the client hands the core one to create its
// scene with.
struct TKZSceneSettings {
  TRECamera* camera = nullptr;
  int32_t mapWidth = 512;   // metres
  int32_t mapDepth = 512;
  int32_t environmentPreview = 0;  // non-zero: the map's outdoor set is shown as the override
  void* applicationContext = nullptr;
  uint32_t soundListener = 0;  // 0: no positional sound, no listener
  TKZClient* client = nullptr;
  float primaryDistance = 100.0f;
  float secondaryDistance = 40.0f;
  TSEListenerSet* listenerSet = nullptr;  // the display's: sounds heard through several views
  void* fadeRecord = nullptr;  // the application's screen fade (the game's scene keeps it)
};

// The scene's drawer of the motion manager's models: a model's sphere is
// seen when it meets the scene camera's view; the model is drawn by the
// model renderer, placed by the world matrix (scale included) and with the
// object's opacity, into the render list of the scene's renderer for the
// frame (nothing without one).
class TKZSceneMotionRenderer : public TKZMotionRenderObject {
 public:
  explicit TKZSceneMotionRenderer(TKZScene* scene) : scene_(scene) {}
  bool IsSphereVisible(const TEVector3& centre, float radius) override;
  HRESULT DrawModel(TREModelResource* model, const TEMatrix4x4& world, float opacity) override;

 private:
  TKZScene* scene_;
};

// What Render and RenderEffects are given.
struct TKZSceneRenderRecord {
  TRERenderer* renderer = nullptr;
  TEVector3 listenerPoint = {0.0f, 0.0f, 0.0f};
  int32_t viewport[2] = {0, 0};
};

// Debug lines through the renderer's debug segments (the ground model's
// debug displays draw through it).
class TKZSceneDebugLines : public TREDebugRenderer {
 public:
  explicit TKZSceneDebugLines(TRERenderer* renderer) : renderer_(renderer) {}
  HRESULT DrawLine(const TEVector3& from, const TEVector3& to, uint32_t colour, uint8_t) override;
  HRESULT AddTriangle(const TEVector3& a, const TEVector3& b, const TEVector3& c, uint32_t colour) override;

 private:
  TRERenderer* renderer_;
};

// The terrain scene's reads of the world's terrain through the core.
class TKZSceneTerrainAccess : public TKZTerrainAccess {
 public:
  int32_t BeginTerrainAccess(TEObject** terrain) override;
  int32_t EndTerrainAccess() override;

  TKZCore* core = nullptr;
};

// The map's resources the terrain scene looks up: the core's resource
// manager, a bare name tried as it stands and then in the library of the
// map's terrain set.
class TKZSceneTerrainResources : public TKZTerrainResources {
 public:
  TEResource* FindByName(const char* name) override;
  TEResource* FindBySecondName(const char* name) override;

  TKZCore* core = nullptr;
};

class TKZScene : public TREScene, public IKZClientScene {
  TE_CLASS_INFO(TKZScene, TREScene, 0x4000002)

 public:
  // State flags.
  static constexpr uint32_t kStateActive = 0x1;
  static constexpr uint32_t kStateDeviceObjects = 0x2;
  static constexpr uint32_t kStateEnvironmentPreview = 0x4;
  static constexpr uint32_t kStateGame = 0x10;
  // Scene flags the image manager reads.
  static constexpr uint32_t kFlagNoOcclusion = 0x4;
  // Motion objects made at Initialize (quality 1).
  static constexpr int32_t kMotionPoolSize = 600;

  // Puts the debug render selection into the image manager's selections.
  TKZScene();
  ~TKZScene() override;

  void SetCore(TKZCore* core) { core_ = core; }
  TKZCore* GetCore() const { return core_; }

  // --- The scene's operations ---------------------------------------------------
  // Copies the scene's wind into the render engine's globals, remembers the
  // renderer and, while active, applies the blended environment.
  void PrepareRender(TRERenderer* renderer) override;
  void SetRenderer(TRERenderer* renderer) override { renderer_ = renderer; }
  virtual HRESULT CreateTerrainScene(TERef& holder);
  // Settings may be null (the defaults). The first failure of the image
  // manager or the terrain scene is returned.
  virtual HRESULT Initialize(const TKZSceneSettings* settings);
  // The view messages 4096-4107; others are ignored.
  virtual void HandleMessage(int32_t type, const void* data, int32_t size);
  // -1 when active or when the core refuses the player view; else binds the
  // current map and answers the environment reset's result.
  virtual HRESULT Activate(bool refresh = false);
  virtual HRESULT Deactivate();
  // -1 when device objects are present; else the first failure.
  virtual HRESULT RestoreDeviceObjects(TREDevice* device);
  virtual HRESULT ReleaseDeviceObjects();
  virtual void Update(const TKZSceneFrameTime& frame);
  // -1 without a device or when inactive (the effects are rendered first).
  virtual HRESULT Render(const TKZSceneRenderRecord& record);
  virtual HRESULT RenderEffects(const TKZSceneRenderRecord& record);
  // Through the world's node manager under its read lock; false without an
  // active world.
  virtual bool RayCastNodes(const TKZNodeRayQuery& query, TKZNodeRayHit* hit);
  virtual float GetPrimaryDistance() { return primaryDistance; }
  virtual float GetShadowDistance() { return primaryDistance; }
  // The engine renderer's depth pre-pass: the walk-grid display; 0 unless
  // active with a device.
  virtual HRESULT RenderScenePrePass(TRERenderer* renderer);
  // A view message 4107: the achievement tracker is the game's.
  virtual void ReportAchievement(int32_t) {}

  // --- Services ---------------------------------------------------------------------
  // The id goes to the shared sound scene's stop list, else (with a listener)
  // a stop command is queued.
  void StopSound(int32_t playId);
  // Forced off while the global switch is set; a change with a device makes
  // or releases the glare's device objects.
  void SetSunGlareEnabled(bool on);
  // Clamped to [0, 1]; the motion pool is rebuilt with quality x 600 objects.
  void SetMotionTrailQuality(float quality);
  // Null without an active world; otherwise the node manager, read-locked
  // until UnlockNodeManager.
  TKZNodeManager* LockNodeManager();
  void UnlockNodeManager();
  // With the walk-grid detail display (else the coarse one) on, the node
  // manager's debug display for the scene's camera, drawn under the node
  // manager's lock; -1 when neither is on or no world runs.
  int32_t DrawWalkGrid(TREDebugRenderer* lines);
  // The world's ground model for the main thread's readers (the cameras):
  // -1 without a world or while its node manager is not ready; else 0 with
  // the record filled, the ground model's shared read lock taken. Each reader
  // holds its own record; the locks nest.
  int32_t LockGroundModel(TKZGroundRecord* record);
  // Releases the record's lock (the last reader lets a waiting writer in) and
  // clears it; nothing for an empty record.
  void UnlockGroundModel(TKZGroundRecord* record);
  // The node ray under the ground model's read lock: true with the hit
  // distance; false without a ground model or a hit.
  bool GroundRayTest(const TKZNodeRayQuery& query, float* distance);
  // Midway between the camera and the point; the point without a camera.
  TEVector3 GetListenerPoint(const TEVector3& point) const;
  // A stream record with ":" in its name plays as it is; else the content
  // packs' folder for the name is put before it. A folder and name longer
  // than the name field are refused and logged.
  void PlayStreamMessage(const TSEStreamPlayInfo& record);

  // --- IKZClientScene -------------------------------------------------------------
  void ActivateScene(int32_t word) override { Activate(word != 0); }
  void DeactivateScene() override { Deactivate(); }
  void UpdateScene(const TKZClientFrameRecord& record) override;
  HRESULT RenderExtra(const TKZClientRenderRecord& record) override;
  HRESULT RestoreSceneDeviceObjects(void* device) override;
  HRESULT ReleaseSceneDeviceObjects() override { return ReleaseDeviceObjects(); }
  bool IsControlChangeBusy() override { return false; }
  bool HasMapMember() override { return false; }
  void StartMapMember() override {}
  void StopMapMember() override {}

  // --- The image manager's reads ----------------------------------------------------
  // A float answer; 0 turns the culling's shadow pass off.
  virtual float GetShadowSwitch() { return shadowSwitch; }
  // The shadow level (0-3) of a sphere: the shadow maps it falls in (none
  // before a frame is drawn or without shadows).
  virtual int32_t ShadowTest(const TRESphere& sphere);

  bool IsActive() const { return (stateFlags & kStateActive) != 0; }
  TKZImageManager& GetImageManager() { return imageManager_; }
  TKZDebugRenderSelectionI& GetDebugRenderSelection() { return *debugSelection_; }
  TKZTerrainScene* GetTerrainScene() const { return terrainScene_.As<TKZTerrainScene>(); }
  TKZSkydome& GetSkydome() { return skydome_; }
  TKZSunGlare& GetSunGlare() { return sunGlare_; }
  TKZSoilCoverManager& GetSoilCover() { return soilCover_; }
  TKZWaterRipples& GetWaterRipples() { return waterRipples_; }
  TKZMotionManager& GetMotionManager() { return motionManager_; }
  // What draws the motion objects the scene's images start.
  TKZMotionRenderObject* GetMotionRenderer() { return &motionRenderer_; }
  TKZEnvironmentSetContainer& GetEnvironmentContainer() { return container_; }
  TKZEnvironmentManager& GetEnvironmentManager() { return environment_; }
  TREDevice* GetDevice() const { return device_; }
  TRERenderer* GetRenderer() const { return renderer_; }
  TKZTerrain* GetTerrain() const { return terrain_; }
  // The effects manager (counted; the effects layer sets it).
  void SetEffectsManager(TEObject* effects);
  IKZSceneEffects* GetEffects() const;

  // The player view's owner (the client's ID).
  int32_t ownerId = 0;
  uint32_t flags = 0;
  int64_t currentTime = 0;
  TEVector3 cameraPosition = {0.0f, 0.0f, 0.0f};
  TREViewFrustum cameraFrustum{};
  float shadowSwitch = 0.0f;
  float shadowDistance = 0.0f;
  TEVector3 lightDirection = {0.0f, -1.0f, 0.0f};

  TKZClient* client = nullptr;
  void* applicationContext = nullptr;
  uint32_t soundListener = 0;
  uint32_t stateFlags = 16;
  uint8_t walkGridDisplay = 0;
  uint8_t walkGridDetailDisplay = 0;
  uint8_t terrainUpdate = 0;
  uint8_t sunGlareEnabled = 1;
  uint8_t depthOfField = 0;
  int32_t mapWidth = 0;
  int32_t mapDepth = 0;
  float primaryDistance = 100.0f;
  float secondaryDistance = 40.0f;
  float motionTrailQuality = 1.0f;
  TSEListenerSet* listenerSet = nullptr;
  float depthOfFieldValues[4] = {3.0f, 100.0f, 0.1f, 0.1f};
  int32_t depthOfFieldMode = 0;

 private:
  void BindMap();
  // The sound listener follows the camera (without a client or while the
  // client's listener is enabled).
  void UpdateListener(const TKZSceneRenderRecord& record);

  TKZCore* core_ = nullptr;
  TREDevice* device_ = nullptr;
  TKZTerrain* terrain_ = nullptr;
  TRERenderer* renderer_ = nullptr;
  // The renderer of the last frame drawn: its shadow maps sort the images
  // into the caster buckets of the next (the culling runs outside the frame).
  TRERenderer* shadowRenderer_ = nullptr;
  TKZImageManager imageManager_;
  TERef effects_;
  TERef terrainScene_;
  TKZSceneTerrainAccess terrainAccess_;
  TKZSceneTerrainResources terrainResources_;
  TKZSkydome skydome_;
  TKZSunGlare sunGlare_;
  TKZSoilCoverManager soilCover_;
  TKZWaterRipples waterRipples_;
  TKZMotionManager motionManager_;
  TKZSceneMotionRenderer motionRenderer_{this};
  TERef debugSelectionRef_;
  TKZDebugRenderSelectionI* debugSelection_ = nullptr;
  TKZEnvironmentSetContainer container_;
  TKZEnvironmentManager environment_;
  bool nodeManagerLocked_ = false;
};

// The process-wide switch that turns the sun glare off.
void SetSunGlareSwitchedOff(bool off);
bool IsSunGlareSwitchedOff();

// The scene's classes (environment sets and fades, reverb settings, the
// scene dispatchers, the engine renderer, the picker) for the core's table.
void RegisterSceneClasses();
