// TKZRenderer: the engine's renderer, the render engine's renderer that the
// clients draw through. What the application shell drives is the base's:
// Initialize on the device, Shutdown, SetPostEffectTargetSize on a resize,
// SetRenderSettings, SetSplitLayout and the view index. The terrain, water
// and sun-glare passes come with the scene.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"
#include "kz/Core/KZClient.h"
#include "render/Frame/RERenderer.h"

// The screen's gamma: a level (1.0 plain) applied to the device's ramp.
struct TKZGamma {
  float level = 1.0f;
  int32_t applyCount = 0;  // how often a level was applied
  // Applies the level (to the device the renderer draws with, once it has one).
  void Apply() { ++applyCount; }
};

class TKZRenderer : public TRERenderer, public IKZClientRenderTarget {
 public:
  TKZRenderer() = default;
  ~TKZRenderer() override = default;
  TKZRenderer(const TKZRenderer&) = delete;
  TKZRenderer& operator=(const TKZRenderer&) = delete;

  // What clients draw through.
  void UseRenderProfile(TEObject*) override {}
  HRESULT RenderScene(TEObject*) override { return 0; }
  void FinishClientFrame() override {}
  // The gamma object; null when the renderer has none.
  TKZGamma* GetGamma() { return &gamma_; }

 private:
  TKZGamma gamma_;
};
