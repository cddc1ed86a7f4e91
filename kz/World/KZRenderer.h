// TKZRenderer: the engine's renderer, the render engine's renderer with the
// bound scene's terrain, soil cover, water and sun-glare passes woven into
// the base's bucket passes. Clients draw through it: RenderScene brackets the
// scene's own rendering with BeginScene and EndScene. What the application
// shell drives is the base's: Initialize on the device, Shutdown,
// SetPostEffectTargetSize on a resize, SetRenderSettings, SetSplitLayout and
// the view index.
//
// Below, the scene is live when one is bound, it is active and it has a
// device; without a live scene only the base passes run.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"
#include "kz/Core/KZClient.h"
#include "render/Frame/RERenderer.h"

class TKZScene;

// The screen's gamma: a level (1.0 plain) applied to the device's ramp.
struct TKZGamma {
  float level = 1.0f;
  int32_t applyCount = 0;  // how often a level was applied
  // Applies the level (to the device the renderer draws with, once it has one).
  void Apply() { ++applyCount; }
};

class TKZRenderer : public TRERenderer, public IKZClientRenderTarget {
  TE_CLASS_INFO(TKZRenderer, TRERenderer, 0x400005A)

 public:
  TKZRenderer() = default;
  ~TKZRenderer() override;
  TKZRenderer(const TKZRenderer&) = delete;
  TKZRenderer& operator=(const TKZRenderer&) = delete;

  // The terrain's frame preparation (live scene), then the shadow maps.
  HRESULT PrepareFrame() override;
  // The sun into the glare's target when the profile and the scene allow it.
  HRESULT FinishFrame() override;
  // The scene's pre-pass, the soil cover (active scene), then bucket 0.
  HRESULT RenderBucket0() override;
  HRESULT RenderBucket1() override;
  // The terrain's opaque pass with alpha writes and the glow-pass flag on,
  // then bucket 2.
  HRESULT RenderBucket2() override;
  // The late record, the terrain's late pass, buckets 14 and 4, then the sun
  // glare's composite pass.
  HRESULT RenderBuckets14And4() override;
  // 0 whatever drawing bucket 8 answers.
  HRESULT RenderBucket8() override;
  // The base's BeginScene with the scene bound (its PrepareRender applies
  // the environment).
  HRESULT BeginScene(TKZScene* scene);
  HRESULT EndScene();

  // What clients draw through: the client's render profile for the frames
  // that follow, or the renderer's own without one (or for what is no
  // render profile).
  void UseRenderProfile(TEObject* profile) override;
  // 0 without a device or a scene of this layer; else the scene rendered
  // between BeginScene and EndScene.
  HRESULT RenderScene(TEObject* scene) override;
  void FinishClientFrame() override {}
  // The gamma object; null when the renderer has none.
  TKZGamma* GetGamma() { return &gamma_; }
  TKZScene* GetBoundScene() const;

 private:
  bool SceneLive() const;
  bool SunGlareDrawn() const;

  TERef boundScene_;
  TKZGamma gamma_;
};
