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
};
