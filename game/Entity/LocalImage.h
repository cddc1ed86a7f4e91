// The game's image and view: the render-side base of every game entity's
// image. It executes the image commands its entity posts (multimedia,
// fade-out, icon reference, keyed arrays), keeps the timed fade-out and the
// distance alpha, decays its icon strength and queues one task icon per
// raise. Images live on the main (render) thread.
#pragma once
#include <cstdint>

#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZView.h"

class TMultimediaI;

// The icon an image queues to its scene.
struct TTaskIconRecord {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  int32_t kind = 0;
  float size = 0.0f;
  float strength = 0.0f;
  int32_t words[5] = {};
  uint8_t hasReference = 0;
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

  virtual bool IsAnimating();
  // 1.0 here; characters answer a value from their camera distance.
  virtual float GetTargetAlpha() { return 1.0f; }
  virtual bool GetIconPosition(TEVector3*) { return false; }
  virtual TMultimediaI* GetMultimediaPlayer() { return nullptr; }
  // Hands the icon to the scene's task icons.
  virtual void QueueTaskIcon(const TTaskIconRecord& icon);

  // The distance alpha one frame of dt seconds on (T = GetTargetAlpha).
  void AdvanceDistanceAlpha(float dt);
  // Queues one icon while the strength is above 0 or the one-shot byte is
  // set, then uses the strength up.
  void RenderImageIcon();
  // The fade-out factor at the scene time: 1 before the fade start.
  float GetFadeFactor(int64_t sceneTime) const;

  uint8_t frameState = 1;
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
  int64_t lastFrameElapsed = 0;  // microseconds of the last frame update
};

class TLocalView : public TKZLocalView {
  TE_CLASS_INFO(TLocalView, TKZLocalView, 0x463036)

 public:
  TLocalView() = default;
};

void RegisterLocalImageClasses();
