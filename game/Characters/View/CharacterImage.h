// The character's view and image: the view copies the character's state
// after its update (simulation thread) and hands it to the image (main
// thread), which keeps the last two snapshots and poses, chooses and draws
// the models with the level-of-detail cross-fade, fades its opacity per
// observer relation and leaves ground pulses and water ripples.
#pragma once
#include <cstdint>

#include "game/Characters/Core/Character.h"
#include "base/Object/EList.h"
#include "game/Entity/Core/LocalImage.h"
#include "game/Settings/System/LODCrossFader.h"
#include "game/Physics/SceneDebrisWorld.h"
#include "render/Models/REPose.h"
#include "sound/Multimedia.h"

class TCharacterI;
class TCharacterR;
class TKZScene;
class TREModelResource;
class TRERenderList;
struct TREModelPose;
struct WindDisturbanceInput;

// The character's state as the render side takes it.
class TCharacterV : public TLocalView {
  TE_CLASS_INFO(TCharacterV, TLocalView, 0x464018)

 public:
  // viewFlags bits.
  static constexpr uint8_t kViewMoving = 0x01;
  static constexpr uint8_t kViewDead = 0x04;
  static constexpr uint8_t kViewWhite = 0x20;
  static constexpr uint8_t kViewRed = 0x40;
  static constexpr uint8_t kViewDrawn = 0x80;

  // A new TCharacterI.
  void CreateImage(TERef& out) override;
  // The snapshot of the character after its update (simulation thread). The
  // pose is taken when the view has none or the mixer has none pending.
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  // The snapshot into the character's image (main thread).
  void ApplyToImage(int32_t update, TKZImage* image) override;
  // 0 here; the avatar's view answers its own variant.
  virtual int32_t GetAppearanceVariant() { return 0; }

  int32_t drawDistanceClass = 0;
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  int32_t appearanceId = -1;
  TEObject* appearance = nullptr;  // not counted
  TREModelResource* mountedModels[2] = {nullptr, nullptr};
  TREPoseList poseList;
  float scale = 1.0f;
  uint8_t viewFlags = kViewRed | kViewDrawn;
  uint8_t moving = 0;
  int32_t groupId = -1;
  float mana = 0.0f;
  float health = 0.0f;
  float maxHealth = 0.0f;
  uint8_t relation = 0;  // 1 friendly, 0 neutral, 2 hostile
  uint8_t waterReflect = 0;
  uint8_t disableShadow = 0;
  uint8_t highBiasShadow = 0;
  int32_t mounted = -1;
  int64_t snapshotTime = -1;  // the simulated time of the copy
};

// What a gibbed body's pieces are spawned with: core message 21 to the
// client physics scene.
using TCGibSpawnRecord = TGibSpawnRecord;

// The observer opacities at a time: friendly, neutral and hostile.
struct TObserverAlphaKey {
  int64_t time = 0;
  float values[3] = {1.0f, 1.0f, 1.0f};
  float spare = 0.0f;
};

// What one model draw of the character carries: flags (0x01 in the visible
// set, 0x02 casts shadows, 0x04 water reflection, 0x08 high-bias shadow),
// the colour, the weight (negative: the fading-out half of a cross-fade) and
// the pass.
struct TCharacterDrawOptions {
  uint32_t flags = 3;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int32_t zero = 0;
  float weight = 1.0f;
  int32_t pass = 3;
  uint8_t lowBits = 0;
};

// The character image's level-of-detail fader: its draws go to the image.
class TCILODCrossFaderI : public TLODCrossFaderI {
 public:
  // The image draws the model with its current options and the parameters'
  // fade factor as the weight; -1 without an image.
  int32_t DrawModel(TREModelResource* model, const TLODDrawParameters& parameters) override;

  TCharacterI* characterImage = nullptr;  // not counted
};

class TCharacterI : public TLocalImage {
  TE_CLASS_INFO(TCharacterI, TLocalImage, 0x464017)

 public:
  static constexpr int32_t kCommandGibs = 8200;
  static constexpr int32_t kCommandObserverFade = 8206;
  static constexpr int32_t kCommandResetObserverAlpha = 8212;
  static constexpr int32_t kCommandModelMotion = 8222;
  static constexpr int32_t kCommandObserverAlpha = 8292;
  // The core message that carries a gib record to the client physics scene.
  static constexpr int32_t kCoreMessageGibs = 21;

  TCharacterI();
  ~TCharacterI() override;

  // Models and bounds; the draw distance by the scene's detail setting (x 0.7
  // at 0, x 0.85 at 1); the cross-fade from the resource; frame updates.
  void EnterScene(TKZScene* scene) override;
  void LeaveScene() override;
  // Ground pulse, water ripple, observer opacities, then the local image's
  // frame.
  void UpdateFrame(const TKZImageFrameRecord& frame) override;
  // 8200 gibs (the push direction only from a record of at least six
  // floats), 8206 fade, 8212 opacities back to 1, 8222 a thrown item's
  // picture (a TKZModelMotionInfo) to the scene's motion manager with the
  // scene's motion renderer, 8292 opacities at once; a record shorter than
  // its command needs is ignored.
  void HandleCommand(int32_t command, const void* data, int32_t length) override;
  // The model's sphere grown to the resource's visible area, placed by the
  // image; (-1, -1, -1) and 0 without a model.
  void UpdateBoundingSphere() override;
  // The facing from the rotation, then the sphere.
  void UpdateBounds() override;
  // The image base's icon; then, while drawn, the pose matrices into the
  // scratch list and the draws over them (DrawPosed).
  void Render(void* argument) override;
  // The world matrix from rotation and position, one matrix per current
  // pose entry into the list (grown when too small); the pose record
  // {scale, world, matrices (null when none), count}.
  void BuildPoseMatrices(TEMatrixList4x4* list, TEMatrix4x4* world, TREModelPose* out) const;
  // The frame's draw: the cross-fade moves on to the scene time, the
  // distance fade follows, then Render.
  void RenderFrame(void* argument) override;
  // Mode 1 the model with the current pose, mode 2 the camera colliders;
  // other modes nothing.
  void PickTest(const TKZPickProbe& probe, TKZPickResult* result) override;
  // The local image's parts, then the collider's: mode 0 the upright capsule
  // (scaled by the image scale and placed in the world in space 1, unscaled
  // in model space in space 0), mode 1 the main model's collision parts,
  // mode 2 none. Nothing without a resource; a bad space or mode: -1.
  int32_t ForEachCollisionPart(void* callback, void* argument) override;
  int32_t ForEachCollisionPartIn(TKZCollisionPartCallback callback, int32_t space, void* user);
  // The camera colliders' bone indices in the model (-1 for a missing
  // frame), resolved once per model.
  void ResolveCameraColliderBones(TREModelResource* model);
  float GetScale() override { return scale; }
  // Camera probes (filter 1) only when the resource asks for camera
  // collision; every other query.
  bool AcceptsQuery(uint32_t filter) override;
  // The scene's draw distance for the image's draw-distance class; the image
  // base's own distance where the scene keeps none.
  float GetViewDistance() override;
  TMultimediaI* GetMultimediaPlayer() override { return &multimedia; }

  // The view's snapshot: transforms and times shifted, the pose double
  // buffer flipped, the models chosen again only when the appearance id,
  // variant or object changed.
  void ApplySnapshot(TCharacterV& view);
  // The appearance's models; while in a scene the image holds a use of
  // each, which gives them their device objects (materials, buffers).
  void SelectModels();
  virtual bool UseMultiplayerModels() { return false; }
  // The draws over the frame's pose (argument: the frame's renderer, whose
  // render list takes them): the detailed and the low-detail model by the
  // cross-fade; nothing without a main model. The avatar's image draws its
  // look models instead.
  virtual void DrawPosed(void* argument, const TREModelPose& pose);
  // The process-wide scratch list for remapped poses (main thread only).
  static TEMatrixList4x4& RemapScratchList();
  // The cross-fade's blend for this frame (1 the detailed model only).
  virtual float EvaluateLODCrossFade();

  // (R, G, B, A): while highlighted (marked) the pulsing grey (x, x, x, 1)
  // of the scene time, else the relation's observer opacity and the
  // resource's brightness; alpha times the occlusion opacity.
  virtual void GetDrawColor(float out[4]) const;
  void FillDrawOptions(TCharacterDrawOptions* out) const;
  // 1 up to R x sqrt(0.7) from the camera, 0 from R on, linear in the
  // squared distance between (R the view distance).
  float GetDistanceFade(const TEVector3& camera);
  // What the distance fade value moves towards: the distance fade from the
  // scene's camera (1.0 without a scene).
  float GetTargetAlpha() override;
  // The facing's (x, z) normalised: 0, or -1 for a length of 0.01 or less.
  int32_t GetPlanarFacing(float* x, float* z) const;
  // The current pose entry of the bone as a matrix; -1 outside the pose.
  int32_t GetBoneMatrix(int32_t bone, TEMatrix4x4* out) const;
  // Between the last two snapshots, offset microseconds before the last:
  // -1 until two snapshots exist.
  int32_t GetInterpolatedTransform(int64_t offset, Transform* out) const;
  int32_t GetInterpolatedBoneTransform(int32_t bone, int64_t offset, TEMatrix4x4* out) const;
  // The gib record from the resource's "Gibbed Body", the image's
  // placement and the push direction (null: none); false without a gibbed
  // body.
  bool MakeGibSpawn(const TEVector3* push, TCGibSpawnRecord* out) const;
  void SpawnGibs(const TEVector3* push);
  // Observer opacities.
  void StartObserverFade(const TObserverFadeRecord& record);
  void ResetObserverAlpha();
  void SetObserverAlpha(const float values[3]);
  void UpdateObserverAlpha();

  // One model draw through the image base's model drawing with the pose of
  // the draw under way (the remapped one for the low-detail model); the
  // options are those of the draw under way.
  virtual void DrawModel(TREModelResource* model, const TCharacterDrawOptions& options, bool lowDetail);

  // Hands the gib record to the client physics scene as core message 21
  // through the core of the image's scene; nothing without one.
  virtual void PostGibSpawn(const TCGibSpawnRecord& record);
  // Registers a ground pulse with the scene's pulse grid.
  virtual void AddGroundPulse(TKZScene* scene, const WindDisturbanceInput& pulse);
  // The scene the image is in (its manager's), or null.
  virtual TKZScene* GetImageScene() const;
  int64_t GetImageSceneTime() const;
  const TREPoseList& CurrentPose() const { return poseLists[currentPoseIsSecond ? 1 : 0]; }
  const TREPoseList& PreviousPose() const { return poseLists[currentPoseIsSecond ? 0 : 1]; }
  TCharacterR* GetCharacterResource() const;
  // In the manager's set of images the camera sees this frame.
  bool InViewSet() const { return (sceneBits & kSceneInView) != 0; }

  TREModelResource* mainModel = nullptr;
  TREModelResource* lodModel = nullptr;
  // The models whose use the image holds (the main and low-detail ones of
  // the last choice while in a scene).
  TERef usedModels[2];
  bool inScene = false;
  const TEIntList* lodBoneMap = nullptr;
  float scale = 1.0f;
  uint8_t moving = 0;
  int32_t groupId = -1;
  TMultimediaI multimedia;
  TREPoseList poseLists[2];
  uint8_t currentPoseIsSecond = 0;
  int64_t previousSnapshotTime = -1;
  int64_t lastSnapshotTime = -1;
  Transform previousTransform{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  int64_t lastRippleTime = 0;
  float mana = 0.0f;
  float health = 0.0f;
  float maxHealth = 0.0f;
  TEVector3 facing = {1.0f, 0.0f, 0.0f};
  int32_t appearanceId = -1;
  int32_t appearanceVariant = 0;
  TEObject* appearance = nullptr;  // not counted
  TREModelResource* mountedModels[2] = {nullptr, nullptr};
  uint8_t viewFlags = 0xC0;
  uint8_t relation = 0;
  uint8_t waterReflect = 0;
  uint8_t disableShadow = 0;
  uint8_t highBiasShadow = 0;
  TObserverAlphaKey observerAlpha;
  TObserverAlphaKey fadeStart;
  TObserverAlphaKey fadeEnd;
  int32_t mounted = -1;
  int32_t drawDistanceClass = 0;
  TREModelResource* colliderBoneModel = nullptr;
  TEIntList colliderBones;
  TCILODCrossFaderI lodFader;
  float lastDrawAlpha = 1.0f;
  // The image base's draw distance before the scene's detail factor; -1
  // until the image first enters a scene.
  float enteredViewDistance = -1.0f;
  // The options of the draw under way (the fader's draws read them).
  TCharacterDrawOptions drawOptions;
  // The render list and the poses of the draw under way; null outside it.
  TRERenderList* drawList = nullptr;
  const TREModelPose* drawPose = nullptr;
  const TREModelPose* lodDrawPose = nullptr;

 private:
  void ChooseModels();
  // Takes a use of each given model (null: none), then gives back those
  // held before.
  void UseModels(TREModelResource* main, TREModelResource* low);
};
