// Tint3DModelControl: an animated 3D model shown in the interface (a
// portrait, an item on a stand). It plays its animation through a mixer of
// its own and is drawn by the widget manager with the manager's camera, 5
// units in front of it at the point its alignment gives, turned, scaled and
// lit by one of the manager's twelve lighting sets. Main thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EList.h"
#include "render/Models/REMixer.h"
#include "render/Models/REModelLinks.h"
#include "ui/Widgets/Control.h"

class TKZRenderer;
class TREAnimationResource;
class TREModelResource;

// What one model draw hands the renderer: the model, its world matrix and
// scale, its frames (null for the rest pose) and its lights.
struct TintModelDraw {
  const TREModelResource* model = nullptr;
  TEMatrix4x4 world = {};
  float scale = 1.0f;
  const TEMatrix4x4* frames = nullptr;
  int32_t frameCount = 0;
  uint32_t ambient = 0;
  float directions[2][3] = {};  // normalised (a zero direction stays zero)
  uint32_t colours[2] = {};
};

// What SetPose takes: angles in degrees.
struct TintModelPose {
  TREAnimationResource* animation = nullptr;
  float angleX = 0.0f, angleY = 0.0f, angleZ = 0.0f;
  float scale = 1.0f;
};

class Tint3DModelControl : public TintControl {
  TE_CLASS_INFO(Tint3DModelControl, TintControl, 0x710026)

 public:
  static constexpr int32_t kLightingSetCount = 12;
  static constexpr float kDepth = 5.0f;

  Tint3DModelControl();
  // A playing track fades out over 100,000 microseconds.
  ~Tint3DModelControl() override;

  // The control's fields, then 50 the animation link, 51 the model link,
  // 52 Depth Order, 53 Scale with Viewport, 54 scale, 55 the angles
  // (radians), 56 Lighting Set Index (default 0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeWord() const override { return "3DModel"; }
  void Update(const int64_t* now, int64_t elapsed) override;
  void SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) override;
  void DetachAll() override;

  // Plays the animation link's target when it resolves.
  void StartAnimation();
  // The playing track stops at once; a new one plays the animation.
  void PlayAnimation(TREAnimationResource* animation);
  void SetPose(const TintModelPose& pose);
  // The frames back to the rest pose, then StartAnimation. Nothing without
  // a model.
  void RefreshPose();

  // The draw of this control under a canvas of that size, with the device's
  // aspect and viewport height: false when nothing is drawn (hidden, no
  // model, a viewport without height).
  bool BuildDraw(float aspect, int32_t canvasWidth, int32_t canvasHeight, int32_t viewportHeight,
                 TintModelDraw* out);
  // Built and handed to the manager's model submission.
  void DrawModel(TKZRenderer* renderer);

  TREModelResource* GetModel() const { return model_; }
  TREAnimationResource* GetCurrentAnimation() const { return currentAnimation_; }
  TRETrackAM* GetTrack() const { return track_.As<TRETrackAM>(); }
  const TEMatrixList4x4& GetFrameMatrices() const { return frames_; }
  bool HasWarned() const { return warned_ != 0; }

  TREModelLink modelLink;
  TREAnimationLink animationLink;
  float angleX = 0.0f, angleY = 0.0f, angleZ = 0.0f;  // radians
  float scale = 1.0f;
  int32_t depthOrder = 0;
  uint8_t scaleWithViewport = 0;
  uint8_t lightingSet = 0;

 private:
  TEResource* LookUp(TEResourceLink& link);
  // The model link's target (looked up again while missing); the frames
  // sized to it and set to the rest pose on a change.
  TREModelResource* ResolveModel();
  void SetRestPose();

  TREModelResource* model_ = nullptr;
  TREAnimationResource* currentAnimation_ = nullptr;
  TERef track_;
  TREAnimationMixer mixer_;
  TEMatrixList4x4 frames_;
  uint8_t warned_ = 0;
};

void RegisterModelControlClass();
