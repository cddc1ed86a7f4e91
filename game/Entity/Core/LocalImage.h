// The game's image and view: the render-side base of every game entity's
// image. It executes the image commands its entity posts (multimedia,
// fade-out, icon reference, keyed arrays), keeps the timed fade-out and the
// distance alpha, decays its icon strength and queues one task icon per
// raise. Images live on the main (render) thread.
#pragma once
#include <cstdint>

#include "game/Entity/Core/StatusBarRecord.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZView.h"

class TMultimediaI;
class TREModelResource;
class TRERenderList;
struct TKZCollisionPart;
struct TREModelPose;

// The icon an image queues to its scene.
struct TTaskIconRecord {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  int32_t kind = 0;
  float size = 0.0f;
  float strength = 0.0f;
  int32_t words[5] = {};
  uint8_t hasReference = 0;
};

// A multimedia play record (image command 8293): three words, then the
// description of what to play. An effect plays at the record's point moved
// by the description's offset.
struct TMultimediaPlayDescription {
  int32_t soundReference = 0;  // 0: nothing to play
  int32_t word = 0;
  float offset[3] = {0.0f, 0.0f, 0.0f};
};
struct TMultimediaPlayRecord {
  int32_t words[3] = {};
  const TMultimediaPlayDescription* description = nullptr;
};

// A camera effect as image command 8288 carries it.
constexpr int32_t kCameraEffectRecordSize = 300;

// What a draw of the image carries: its alpha and flags (bit 2: the
// occlusion fading switch), the colour factors the layer tint scales, and
// what the model renderer takes: the model in the pose into the render list,
// with the draw's weight (the renderer's opacity; negative for the fading
// half of a cross-fade), pass and option bits.
struct TImageRenderRecord {
  float alpha = 1.0f;
  uint32_t flags = 0;
  float colour[3] = {1.0f, 1.0f, 1.0f};
  float weight = 1.0f;
  int32_t pass = 3;
  uint8_t options = 0;
  uint8_t withColour = 0;  // set by the layer-tint path
  const TREModelResource* model = nullptr;
  const TREModelPose* pose = nullptr;
  TRERenderList* list = nullptr;
};

// The services of the game's scene that its images use; the client scene
// implements them. Without them (the engine's plain scene) an image keeps
// index -1, queues no icons and plays no scene effects.
class TLocalImageScene {
 public:
  virtual ~TLocalImageScene() = default;
  // The scene's image counter, post-incremented.
  virtual int32_t NextImageIndex() = 0;
  virtual void GetFrameTimes(int32_t out[2]) = 0;
  virtual void QueueTaskIcon(const TTaskIconRecord& icon) = 0;
  // The scene's player list.
  virtual int32_t GetPlayerCount() = 0;
  // The current view's camera-effect receiver takes the record; false
  // without a current view.
  virtual bool ApplyCameraEffect(const void* record) = 0;
  // The scene's effects player plays the record.
  virtual void PlayEffect(int32_t soundReference, int32_t word, const TMultimediaPlayRecord& record, int32_t volume,
                          int32_t channel) = 0;
  // The world's current layer (-1 none) and the layer-tint switch.
  virtual int32_t GetCurrentLayer() = 0;
  virtual bool IsLayerTintOn() = 0;
  // Occlusion fading rests while a cut-scene runs.
  virtual bool IsCutSceneRunning() const { return false; }
  // The swing trail the scene keeps for the owner (an image) is freed, so
  // that its next swing starts a fresh one.
  virtual void ReleaseSwingTrailOf(const void* owner) { (void)owner; }
  // The draw distance (metres) of a draw-distance class 0-3; 0 or below
  // when the scene keeps none for it.
  virtual float GetDrawDistance(int32_t distanceClass) const {
    (void)distanceClass;
    return 0.0f;
  }
  // Where the local player's controlled character stands, with a radius
  // about it, as the player's image publishes it each frame.
  virtual void SetLocalPlayerFocus(const TEVector3& position, float radius) {
    (void)position;
    (void)radius;
  }
  // Whether the scene keeps positional sounds of the player images quiet.
  virtual bool SuppressesPlayerSounds() const { return false; }
  // Plays the sound set's sounds at the position.
  virtual void PlaySoundSetAt(TEObject* set, const TEVector3& position) {
    (void)set;
    (void)position;
  }
  // The scene's detail setting as images read it when they enter: 0 low,
  // 1 medium, higher the full detail.
  virtual int32_t GetDetailSetting() const { return 2; }
  // Whether the detail level in force has "Normal Mapping" (the custom
  // level always has).
  virtual bool UsesNormalMapping() const { return true; }
};

class TLocalImage : public TKZLocalImage {
  TE_CLASS_INFO(TLocalImage, TKZLocalImage, 0x463034)

 public:
  // Image commands.
  static constexpr int32_t kCommandStart = 8209;
  static constexpr int32_t kCommandStop = 8210;
  static constexpr int32_t kCommandSetItem = 8217;
  static constexpr int32_t kCommandClearItem = 8218;
  static constexpr int32_t kCommandStopAll = 8220;
  static constexpr int32_t kCommandFadeOut = 8252;
  static constexpr int32_t kCommandCameraEffect = 8288;
  static constexpr int32_t kCommandIconReference = 8290;
  static constexpr int32_t kCommandPlayEffect = 8293;
  static constexpr int32_t kCommandSetArray = 8307;
  // Frame state bits.
  static constexpr uint8_t kShownAgainMask = 0x0F;
  static constexpr uint8_t kFrameTimesTaken = 0x10;

  TLocalImage() = default;

  void EnterScene(TKZScene* scene) override;
  void LeaveScene() override;
  void UpdateFrame(const TKZImageFrameRecord& frame) override;
  // Blocks shorter than their records, slots outside 0-4 and commands that
  // need a player the image lacks are ignored.
  void HandleCommand(int32_t command, const void* data, int32_t length) override;
  void Render(void* argument) override;
  void RenderFrame(void* argument) override;

  // Calls the callback (a TKZCollisionModelCallback) once with the
  // resource's model; 0.
  int32_t VisitModel(void* visitor, void* argument) override;
  // 1.0 without a resource, a scene, a look-at point (when none is given,
  // the scene's client's focus point), with the scene's no-occlusion flag,
  // during a cut-scene or with the entity's occlusion fading off; otherwise the engine's factor with the given parameters, or
  // with the resource's override gradient (when enabled) and scan distance.
  float GetOcclusionFactor(TRECamera* camera, const TKZOcclusionParameters* parameters,
                           const TEVector3* lookAt) override;
  // The occlusion parts in world space (see ForEachOcclusionPart).
  int32_t ForEachCollisionPart(void* callback, void* argument) override;

  virtual bool IsAnimating();
  // 1.0 here; characters answer a value from their camera distance.
  virtual float GetTargetAlpha() { return 1.0f; }
  virtual bool GetIconPosition(TEVector3*) { return false; }
  // A level-of-detail value (characters and custom objects); 1 here.
  virtual float GetDetailLevel(void*) { return 1.0f; }
  virtual int32_t AuxiliaryImageHook(void*) { return -1; }
  virtual TMultimediaI* GetMultimediaPlayer() { return nullptr; }
  // The image's multimedia runs at the scene time from the image position.
  void UpdateMultimedia();
  virtual bool AuxiliaryImageFlag() { return false; }
  // The image's position-and-rotation record.
  virtual Transform* GetTransformRecord() { return &transform; }
  // Hands the icon to the scene's task icons.
  virtual void QueueTaskIcon(const TTaskIconRecord& icon);

  // The occlusion parts: with a resource whose "Use Hit Volumes" is set the
  // collision parts of its models, then the resource's sphere volumes times
  // the image scale, in world space (mode 1) or model space (mode 0); other
  // modes skip the volumes, as does an image whose extra volumes are off.
  // The callback's false ends the walk; 0.
  int32_t ForEachOcclusionPart(bool (*callback)(const TKZCollisionPart& part, void* user), int32_t mode, void* user);
  // The fade-out applied to the record's alpha, the occlusion fading switch
  // into its flags, then the pose drawn; clears the rendered flag.
  void RenderFading(TImageRenderRecord* record);
  // Marks the image drawn in the pass; other layers than the world's current
  // one are tinted while the scene's switch is on; then the pose drawn.
  void RenderImageWithLayerTint(int32_t pass, TImageRenderRecord* record);
  // The image base's model drawing: with the layer tint when the image lies
  // on a layer, else with the fade-out.
  void RenderModel(TImageRenderRecord* record);
  // The draw itself: the model renderer draws the record's model in its
  // pose into its list, with the colour (RenderModelPoseWithColor) after the
  // layer tint, else plainly (RenderModelPose). Nothing without a model,
  // pose or list.
  virtual void DrawModelPose(const TImageRenderRecord& record);
  // The game scene's services, or null.
  TLocalImageScene* GetLocalScene() const;

  // The distance alpha one frame of dt seconds on (T = GetTargetAlpha).
  void AdvanceDistanceAlpha(float dt);
  // Queues one icon while the strength is above 0 or the one-shot byte is
  // set, then uses the strength up.
  void RenderImageIcon();
  // The fade-out factor at the scene time: 1 before the fade start.
  float GetFadeFactor(int64_t sceneTime) const;

  uint8_t frameState = 1;
  // Stamped by the player's image from its status list; the image draws it.
  uint8_t showStatus = 0;
  StatusBarRecord status;
  int32_t iconReference = 0;
  int64_t fadeStartTime = 0;
  int64_t fadeEndTime = 0;  // 0: no fade-out
  int32_t frameTimes[2] = {-1, -1};
  int32_t sceneIndex = -1;
  float iconStrength = 0.0f;
  float distanceAlpha = -1.0f;  // -1: not yet initialised
  uint8_t oneShotIcon = 0;
  int32_t iconKind = 0;
  float iconSize = -1.0f;
  int32_t iconWords[5] = {};
  TEVector3 iconOffset = {0.0f, 0.0f, 0.0f};
  uint8_t rendered = 0;  // drawn with the layer tint this frame
  uint8_t extraOcclusionVolumes = 1;  // the resource's extra sphere volumes block the view
  int32_t renderPass = 0;
  int64_t lastFrameElapsed = 0;  // microseconds of the last frame update
};

class TLocalView : public TKZLocalView {
  TE_CLASS_INFO(TLocalView, TKZLocalView, 0x463036)

 public:
  TLocalView() = default;
};

void RegisterLocalImageClasses();
