/*
 * Draws a scene by wrapping the scene's own Render call in the base's frame, with the scene's
 * passes hung on the bucket overrides. RenderScene is the way in: BeginScene stores the scene in
 * boundScene_, and EndScene lets go of it after the base has finished. In between, the overrides
 * find the scene again through that reference. A scene pass that fails returns its code before the
 * base's pass for that bucket runs, and successful results are flattened to 0.
 */
#include "kz/World/KZRenderer.h"

#include "kz/World/KZScene.h"
#include "render/Device/REDevice.h"
#include "render/Materials/RERenderProfile.h"

TKZRenderer::~TKZRenderer() { boundScene_.ReleaseRef(); }

TKZScene* TKZRenderer::GetBoundScene() const { return boundScene_.As<TKZScene>(); }

bool TKZRenderer::SceneLive() const {
  const TKZScene* bound = GetBoundScene();
  return bound && bound->IsActive() && bound->GetDevice();
}

// Asked before both the glare's pre-pass and its composite pass, so the two agree as long as
// profile and scene stay unchanged during the frame.
bool TKZRenderer::SunGlareDrawn() const {
  TKZScene* bound = GetBoundScene();
  return bound && bound->IsActive() && activeProfile && activeProfile->sunGlare && bound->sunGlareEnabled;
}

void TKZRenderer::UseRenderProfile(TEObject* profile) {
  auto* chosen = dynamic_cast<TRERenderProfile*>(profile);
  activeProfile = chosen ? chosen : &renderProfile;
}

HRESULT TKZRenderer::PrepareFrame() {
  if (SceneLive())
    if (TKZTerrainScene* terrain = GetBoundScene()->GetTerrainScene()) {
      // Set ahead of the terrain's PrepareFrame so that the call finds this frame's choice; 0
      // without a profile.
      terrain->reflectionOption = activeProfile ? activeProfile->waterReflection : 0;
      const HRESULT result = terrain->PrepareFrame(this);
      if (result < 0) return result;
    }
  const HRESULT result = TRERenderer::PrepareFrame();
  return result < 0 ? result : 0;
}

HRESULT TKZRenderer::FinishFrame() {
  if (SunGlareDrawn()) GetBoundScene()->GetSunGlare().RenderPrePass(this);
  return 0;
}

HRESULT TKZRenderer::RenderBucket0() {
  if (TKZScene* bound = GetBoundScene()) {
    // The pre-pass needs just a bound scene; the soil cover below also needs it active.
    HRESULT result = bound->RenderScenePrePass(this);
    if (result < 0) return result;
    if (bound->IsActive()) {
      result = bound->GetSoilCover().Render(this, activeProfile ? activeProfile->soilCoverRange : 0.0f);
      if (result < 0) return result;
    }
  }
  const HRESULT result = TRERenderer::RenderBucket0();
  return result < 0 ? result : 0;
}

HRESULT TKZRenderer::RenderBucket1() {
  const HRESULT result = TRERenderer::RenderBucket1();
  return result < 0 ? result : 0;
}

HRESULT TKZRenderer::RenderBucket2() {
  if (TREDevice* d = GetDevice()) {
    d->FlushVertexShaderConstants();
    d->glowPassActive = 1;
    d->SetAlphaWriteEnable(1);
    if (SceneLive())
      if (TKZTerrainScene* terrain = GetBoundScene()->GetTerrainScene()) {
        const HRESULT result = terrain->RenderTerrain(this);
        if (result < 0) return result;
      }
    // Both settings are put back before the base's bucket 2, which draws without them.
    d->SetAlphaWriteEnable(0);
    d->glowPassActive = 0;
  }
  const HRESULT result = TRERenderer::RenderBucket2();
  return result < 0 ? result : 0;
}

HRESULT TKZRenderer::RenderBuckets14And4() {
  // The sky behind everything the frame drew, after the lighting and fog
  // passes so that they leave it as drawn.
  if (SceneLive()) {
    const HRESULT result = GetBoundScene()->GetSkydome().Render(nullptr, this);
    if (result < 0) return result;
  }
  // Applied after the sky, so that the water and the base's buckets start from the recorded state
  // and not from what the sky left.
  if (TREDevice* d = GetDevice()) d->ApplyStateBlock(lateRecord);
  if (SceneLive())
    if (TKZTerrainScene* terrain = GetBoundScene()->GetTerrainScene()) {
      const HRESULT result = terrain->RenderWater(this);
      if (result < 0) return result;
    }
  const HRESULT result = TRERenderer::RenderBuckets14And4();
  if (result < 0) return result;
  if (SunGlareDrawn()) GetBoundScene()->GetSunGlare().RenderPostPass(this);
  return 0;
}

HRESULT TKZRenderer::RenderBucket8() {
  currentBucket = 8;
  DrawRenderListBucket(8, 8, &renderList, this, GetDevice());
  return 0;
}

HRESULT TKZRenderer::BeginScene(TKZScene* bound) {
  // Bound before the base's call, so code reached from there can already ask for the scene.
  boundScene_ = bound;
  return TRERenderer::BeginScene(bound);
}

HRESULT TKZRenderer::EndScene() {
  const HRESULT result = TRERenderer::EndScene();
  // Let go after the base's EndScene, and also when that failed.
  boundScene_.ReleaseRef();
  return result < 0 ? result : 0;
}

HRESULT TKZRenderer::RenderScene(TEObject* object) {
  auto* bound = dynamic_cast<TKZScene*>(object);
  if (!bound || !GetDevice() || !bound->GetCamera()) return 0;
  HRESULT result = BeginScene(bound);
  if (result < 0) {
    // EndScene does not run after a failed begin, so the reference is dropped here.
    boundScene_.ReleaseRef();
    return result;
  }
  TKZSceneRenderRecord record;
  record.renderer = this;
  bound->Render(record);
  // The water draws while the scene renders with its terrain loaded.
  TKZTerrainScene* terrain = bound->GetTerrainScene();
  if (terrain) terrain->GetWater().switchA = terrain->GetWater().switchD = terrain->loaded;
  result = EndScene();
  // Both switches are cleared even when EndScene failed; they are on for no longer than that call.
  if (terrain) terrain->GetWater().switchA = terrain->GetWater().switchD = 0;
  return result;
}
