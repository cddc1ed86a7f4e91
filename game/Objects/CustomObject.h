// Custom objects: placed objects with a model (props, markers, spawners,
// triggers, state and damage objects, machines). On the placed-object base
// they add a model with an optional low-detail model cross-faded by
// distance, an optional ghost model, a per-placement scale between the
// resource's bounds, render switches, camera collision, a footprint that
// blocks the movement grid, multimedia that plays while enabled (and spawn
// multimedia for spawned objects) and a script control raising events.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Objects/ObjectBase.h"
#include "game/Entity/Values/CustomObjectDealer.h"
#include "game/Objects/ObjectFootprint.h"
#include "game/Settings/Records/QACheats.h"
#include "game/Settings/System/LODCrossFader.h"
#include "kz/World/KZResourceScript.h"
#include "sound/Multimedia.h"

class TKZModelMotionInfo;
class TKZMoveTargetList;
class TRERenderList;
struct TREModelPose;
class TREColliderResource;

// The custom object's preview data; no fields.
class TCustomORPD : public TORPreviewData {
  TE_CLASS_INFO(TCustomORPD, TORPreviewData, 0x464625)
};

class TCustomOR : public TObjectR {
  TE_CLASS_INFO(TCustomOR, TObjectR, 0x46461d)

 public:
  static constexpr float kMinScale = 0.01f;
  static constexpr float kMaxScale = 99.0f;
  static constexpr int32_t kDataVersion = 2;

  TCustomOR();

  // The object resource's fields, then 31 model, 32 (read only: the old
  // footprint radius), 36 and 37 scale bounds, 38 (old occlusion-fade
  // switch), 39 on-event script, 40, 41 multimedia, 42 footprint, 43 ghost
  // model, 44 camera collide, 45 spawn multimedia, 46 data version, 47
  // camera collider override, 48 low-detail model. Reading data older than
  // version 2 moves the old occlusion-fade switch into the global record;
  // camera collide is off whenever occlusion fading is on.
  void SerializeFields(TEStorageStream* stream) override;
  // The object resource's properties, then "Model", "Model (Low Detail)",
  // "Ghost Model", "Footprint", "Scale Min", "Scale Max", "Camera Collide",
  // "Multimedia", "Spawn Multimedia", "Global OnEvent Script", "Camera
  // Collider Override", "LOD Cross-fade".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // A link change (0x10001) runs OnLinkChanged.
  void Notify(TENotifyMessage* message) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  // A TCustomOE.
  HRESULT CreateEntity(TERef& out) override;
  void CreatePreviewData(TERef& out) override;
  virtual void OnLinkChanged() {}
  virtual TOFootprintR* GetFootprintSettings() { return &footprint; }
  virtual TLODCrossFaderR* GetLODCrossFader() { return &crossFader; }

  // Raised to 0.01, then lowered to Scale Max.
  void SetScaleMin(float value);
  // Lowered to 99, then raised to Scale Min.
  void SetScaleMax(float value);
  // Stores (value != 0) unless occlusion fading is on: then false and a
  // level-4 log line.
  void SetCameraCollide(bool value);
  // The scale bounds as they size things: each within 0.01 .. 99 (NaN as
  // 1.0) and the maximum at least the minimum; the stored values stay.
  void GetScaleBounds(float* lo, float* hi) const;

  TREModelLink modelLink;
  float scaleMin = 1.0f;
  float scaleMax = 1.0f;
  uint8_t legacyOcclusionFade = 0;
  TKZScriptData onEventScript;
  float unusedValue = 0.0f;
  TMultimediaR multimedia;
  TOFootprintR footprint;
  uint8_t ghostModel = 0;
  uint8_t cameraCollide = 0;
  TMultimediaR spawnMultimedia;
  int32_t dataVersion = 0;
  TREColliderResourceLink cameraColliderOverride;
  TREModelLink lowDetailModelLink;
  TLODCrossFaderR crossFader;  // not saved
};

class TCustomOE : public TObjectE {
  TE_CLASS_INFO(TCustomOE, TObjectE, 0x46461c)

 public:
  static constexpr uint8_t kWaterReflect = 0x1;
  static constexpr uint8_t kDisableShadow = 0x2;
  static constexpr uint8_t kHighBiasShadow = 0x4;
  static constexpr int32_t kMessageRefreshFootprint = 0x50008;
  static constexpr int32_t kMessageCharacterHit = 0x70009;
  static constexpr int32_t kMessageDealerFired = 0x70099;
  static constexpr int32_t kEventDealerFires = 73;

  TCustomOE();
  ~TCustomOE() override;

  // The object's fields, then 40 render switches, 41 scale byte, 42
  // enabled (one byte each) and 43 the script control.
  void SerializeFields(TEStorageStream* stream) override;
  // The object's properties, then "Water Reflect", "Disable Shadow", "High
  // Bias Shadow", "Scale", "Enabled" and, unless a spawner, "Script
  // Control".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void Notify(TENotifyMessage* message) override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TCustomOR::kClassId; }
  // -1 for a resource without a model when one is required; the first
  // resource sizes the bounding sphere.
  HRESULT BindResource(TKZEntityResource* newResource) override;
  // While enabled: the multimedia runs (and the spawn multimedia of a
  // spawned object); updates go on while items run or animation states hold
  // the object.
  void Update(int64_t time, int64_t elapsed) override;
  // Suspending frees the footprint's nodes; resuming takes them again.
  void MarkSuspended() override;
  void ClearSuspended() override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  void Unschedule() override;
  void UpdateBoundingSphere() override;
  void OnTransformChanged() override;
  // A successful placement draws a random scale.
  int32_t PlaceAt(TKZWorld* world, const TKZPlacement& placement) override;
  float GetScale() override;
  int32_t ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) override;
  int32_t GetClosestPoint(const TEVector3& point, TEVector3* out, float* distance) override;
  int32_t CollectApproachNodes(const TApproachRequest& request, TKZMoveTargetList* out) override;
  TEObject* GetMultimedia() override { return &multimedia; }
  TEObject* GetScriptControl() override { return &scriptControl; }
  // Enable and Disable: the multimedia starts once and stops.
  void OnEnabled() override;
  void OnDisabled() override;
  // The armed dual-area dealer's link (null clears it).
  void SetCustomObjectDealer(TCustomObjectDealer* armed) override { dealer = armed; }
  // An absorb takes the armed dealer's points; -1 without one.
  int32_t GiveTo(TKZEntity* character, float amount, float* given) override;
  // The armed dealer's hazard footprint for the planning character.
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) override;

  // The footprint's nodes now, or those it would cover at the transform.
  virtual int32_t CollectFootprintNodes(TKZNodeList* out, const TKZTransform* at);
  // Re-applies the resource's footprint settings.
  virtual void RefreshModel();
  virtual bool IsSpawner() { return false; }
  virtual bool RequiresModel() { return true; }

  // The byte of v between the resource's bounds (clamped; NaN 0); nothing
  // for an empty or inverted range.
  void SetScale(float value);
  // Byte 0 for equal bounds, else a random 0 .. 254.
  void PickRandomScale();
  // Raises the event through the control's "OnEvent", then the resource's
  // on-event script.
  int32_t FireScriptEvent(int32_t event, TKZEntity* argument);
  int32_t RaiseScriptEvent(int32_t event, TKZEntity* other) override { return FireScriptEvent(event, other); }
  TCustomOR* GetCustomResource() const;
  void QueueViewInWorld();

  uint8_t scaleByte = 0;
  uint8_t renderSwitches = 0;
  TOnEventESC scriptControl;
  uint8_t multimediaRunning = 0;
  int32_t animationStates = 0;
  TMultimediaE multimedia;
  TOFootprint footprint;
  TCustomObjectDealer* dealer = nullptr;  // not counted
  float waterHeight = __builtin_huge_valf();  // under the object, from its water floater; none: +infinity
};

class TCustomOV : public TObjectV {
  TE_CLASS_INFO(TCustomOV, TObjectV, 0x46461f)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  int32_t visibilityClass = 0;
  uint8_t scaleByte = 0;
  uint8_t waterReflect = 0;
  uint8_t disableShadow = 0;
  uint8_t highBiasShadow = 0;
  uint8_t enabled = 1;
};

class TCustomOI;

// The custom object image's cross-fade draws: each model of the pair goes to
// the image's model drawing with the parameters' flags and fade factor.
class TCOILODCrossFaderI : public TLODCrossFaderI {
 public:
  // -1 without an image or outside its Render (no pose to draw in).
  int32_t DrawModel(TREModelResource* model, const TLODDrawParameters& parameters) override;

  TCustomOI* objectImage = nullptr;  // not counted
};

// The pieces an image throws for show (image command 0x2001): the list's
// models in the command's block, each with its low-detail model (or none).
struct TCustomPiece {
  TREModelResource* model = nullptr;
  TREModelResource* lowDetail = nullptr;
};
struct TCustomPieceList {
  const TCustomPiece* pieces = nullptr;
  int32_t count = 0;
};

class TCustomOI : public TObjectI {
  TE_CLASS_INFO(TCustomOI, TObjectI, 0x46461e)

 public:
  static constexpr uint32_t kGhostDisplayFlags = 0x4 | 0x10;
  static constexpr int32_t kCommandPieces = 0x2001;
  static constexpr int32_t kPieceBatch = 32;
  // How long a thrown piece stays: the environment settings' "Collapsed
  // Objects Fade Time" as they ship.
  static constexpr float kPieceSeconds = 60.0f;
  // The draw flags: in the camera's pass, casting shadows, reflected in
  // water, with the high shadow bias.
  static constexpr uint32_t kDrawCamera = 0x1;
  static constexpr uint32_t kDrawShadow = 0x2;
  static constexpr uint32_t kDrawWaterReflect = 0x4;
  static constexpr uint32_t kDrawHighBiasShadow = 0x8;

  TCustomOI();
  ~TCustomOI() override;

  // Entering a scene the image takes a use of its resource's model pair,
  // leaving it gives them up: a model's device objects (its components'
  // mesh and material instances, which a draw needs) exist only while it
  // is in use.
  void EnterScene(TKZScene* scene) override;
  void LeaveScene() override;
  // A new resource in a scene moves the uses to its models.
  void SetResource(TKZEntityResource* resource) override;
  // Ghost models are drawn only while the scene shows display flags 4 and
  // 0x10 (or with the ghost override).
  // Then the model pair through the cross-fader: colour white, the
  // distance alpha, the draw flags of the switches, the image's scale and
  // pose.
  void Render(void* argument) override;
  // The cross-fade moved on to the frame's time, then the local image's
  // frame (distance alpha, Render).
  void RenderFrame(void* argument) override;
  // The base's commands; 0x2001 (a TCustomPieceList) throws the pieces.
  void HandleCommand(int32_t command, const void* data, int32_t length) override;
  void UpdateBoundingSphere() override;
  float GetScale() override { return scale; }
  int32_t GetTransform(Transform* out, float* scale) override;
  // Camera-collision queries (1) only while image flag bit 0 is clear and the
  // resource's "Camera Collide" is on; every other kind always.
  bool AcceptsQuery(uint32_t filter) override;
  // Collider probes (mode 2) meet the resource's camera collider override,
  // placed and scaled as the image; other probes the base's test.
  void PickTest(const TKZPickProbe& probe, TKZPickResult* result) override;
  // The model Render draws: the resource's (state objects draw their
  // state's).
  virtual TREModelResource* GetDrawnModel(TCustomOR* custom);
  // Whether the ghost model may be drawn under the display flags.
  bool ShowsGhost(uint32_t displayFlags) const;
  // The pieces kept at detail fraction f: all at 1 or more; else in batches
  // of up to 32, each dropping trunc(n (1 - f)) (at most n - 1) one at a time
  // by the calling thread's generator. Indices in list order.
  static void PickPieces(int32_t count, float detail, std::vector<int32_t>* kept);
  // The motion of one piece from the image's pose, with its seven draws from
  // the pieces' own generator.
  void BuildPieceMotion(const TCustomPiece& piece, int64_t now, TKZModelMotionInfo* out) const;
  // The pieces' own generator state (4660 at start, never seeded again).
  static uint32_t& PieceGeneratorState();
  // The scene's detail as a fraction for the pieces; 1 without a scene.
  float GetPieceDetail() const;

  // Takes a use of the resource's model pair (none for null), giving up
  // the uses it held.
  void UseModels(TKZEntityResource* of);

  TCOILODCrossFaderI crossFader;
  // The models the image holds a use of while in a scene.
  TERef usedModels[2];
  // While Render draws: the render list and the pose its draws take.
  TRERenderList* drawList = nullptr;
  const TREModelPose* drawPose = nullptr;
  uint32_t drawFlags = 0;
  float drawAlpha = 1.0f;
  TKZScene* inScene = nullptr;  // not counted
  float scale = 1.0f;
  int32_t visibilityClass = 0;
  uint8_t waterReflect = 0;
  uint8_t disableShadow = 0;
  uint8_t highBiasShadow = 0;
  uint8_t enabled = 1;
  uint8_t ghostOverride = 0;
  uint8_t imageFlags = 0;  // bit 0: kept out of the camera's collision
};

// The collision parts of a custom object: the collision models' parts when
// the entity has any (their visit's error stands; one reported part ends
// with 0); otherwise -1 without a resource, else one sphere part of the
// bounding sphere grown by 1 m, in entity space for mode 0 and world space
// for mode 1 (other modes -1).
int32_t VisitCustomCollisionParts(TKZLocalEntity* entity, TKZCollisionPartCallback callback, int32_t mode,
                                  void* user);

// The scale byte's scale between the bounds: (1 - b/255) lo + (b/255) hi.
float ScaleFromByte(uint8_t byte, float lo, float hi);

void RegisterCustomObjectClasses();
