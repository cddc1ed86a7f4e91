// TKZRenderer: the engine's renderer on the render device. The parts the
// application shell drives: initialisation against a device, shut-down,
// resizing, render settings, the split mode and the current client index.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"
#include "kz/Core/KZClient.h"

class TREDevice;
class TEObject;

// Settings the renderer is configured with.
struct TRenderSettingsRecord {
  float values[5] = {15.0f, 13.5f, 80.0f, 4.0f, 1.0f};
  int32_t sizes[4] = {1024, 1024, 512, 512};
  uint32_t colour = 0x323232;
  float direction[3] = {0.0f, -0.70710677f, -0.70710677f};
  uint8_t bloom = 0, normalMapping = 0, distortion = 0, depthOfField = 0, edgeBlur = 0,
          motionBlur = 0;
  int32_t shadowKind = 2;
  int32_t shadowDetail = 0;
};

// The screen's gamma: a level (1.0 plain) applied to the device's ramp.
struct TKZGamma {
  float level = 1.0f;
  int32_t applyCount = 0;  // how often a level was applied
  // Applies the level (to the device the renderer draws with, once it has one).
  void Apply() { ++applyCount; }
};

class TKZRenderer : public IKZClientRenderTarget {
 public:
  TKZRenderer() = default;
  ~TKZRenderer() override = default;
  TKZRenderer(const TKZRenderer&) = delete;
  TKZRenderer& operator=(const TKZRenderer&) = delete;

  virtual HRESULT Initialize(TEObject* resourceManager, TREDevice* device);
  virtual void Shutdown();
  // Also keeps 1/32 of each size for the reduced targets.
  virtual HRESULT Resize(int32_t width, int32_t height);
  virtual HRESULT ApplySettings(const TRenderSettingsRecord& settings);

  // What clients draw through.
  void UseRenderProfile(TEObject*) override {}
  HRESULT RenderScene(TEObject*) override { return 0; }
  void FinishFrame() override {}

  void SetSplitMode(int32_t mode) { splitMode_ = mode; }
  int32_t GetSplitMode() const { return splitMode_; }
  void SetClientIndex(int32_t index) { clientIndex_ = index; }
  int32_t GetClientIndex() const { return clientIndex_; }
  void ReleaseParticlePool() {}
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  TREDevice* GetDevice() const { return device_; }
  const TRenderSettingsRecord& GetSettings() const { return settings_; }
  // The gamma object; null when the renderer has none.
  TKZGamma* GetGamma() { return &gamma_; }

 private:
  TKZGamma gamma_;
  TREDevice* device_ = nullptr;
  int32_t splitMode_ = 0;
  int32_t clientIndex_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  TRenderSettingsRecord settings_;
};
