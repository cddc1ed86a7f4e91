/*
 * Hooks into the engine renderer at shutdown and in one draw pass: the class's own targets are
 * dropped before the base shuts down, and the trails are drawn after the base pass.
 */
#include "game/App/Client/GameRenderer.h"

#include "game/App/Client/ClientScene.h"

TRenderer::~TRenderer() {
  targets[0] = nullptr;
  targets[1] = nullptr;
}

HRESULT TRenderer::Initialize(TEObject* resourceManager, TREDevice* device) {
  return TRERenderer::Initialize(resourceManager, device);
}

HRESULT TRenderer::Shutdown() {
  if (GetDevice()) {
    targets[0] = nullptr;
    targets[1] = nullptr;
  }
  return TRERenderer::Shutdown();
}

HRESULT TRenderer::RenderBuckets14And4() {
  const HRESULT result = TKZRenderer::RenderBuckets14And4();
  if (result < 0) return result;
  if (!trailOption) return 0;
  TKZScene* bound = GetBoundScene();
  // The kind is checked before the cast, since the bound scene may be another sort of TKZScene.
  if (!bound || !bound->IsKindOf(TScene::kClassId)) return 0;
  auto* scene = static_cast<TScene*>(bound);
  if ((scene->flags & TScene::kFlagHidden) || !scene->IsActive()) return 0;
  const HRESULT drawn = scene->GetTrails().RenderTrails();
  return drawn < 0 ? drawn : 0;
}
