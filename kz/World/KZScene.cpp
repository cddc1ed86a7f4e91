#include "kz/World/KZScene.h"

#include "kz/Core/KZCore.h"

TKZScene::TKZScene() {
  TECreateObject<TKZDebugRenderSelectionI>(debugSelectionRef_);
  debugSelection_ = debugSelectionRef_.As<TKZDebugRenderSelectionI>();
  imageManager_.GetSelections().Add(debugSelection_);
}

TKZScene::~TKZScene() {
  if (imageManager_.IsActive()) imageManager_.Deactivate();
}

HRESULT TKZScene::Initialize(void*) { return S_OK; }

HRESULT TKZScene::Activate(bool showing) {
  if (!core_ || core_->AttachScene(this, showing) < 0) return -1;
  imageManager_.Activate(this);
  return 0;
}

HRESULT TKZScene::Deactivate() {
  if (core_) core_->DetachScene();
  imageManager_.Deactivate();
  return 0;
}

void TKZScene::Update(const TKZImageFrameRecord& frame) { imageManager_.UpdateImages(frame); }

void TKZScene::Render(void* argument) {
  imageManager_.Cull();
  imageManager_.RenderImages(argument);
  RenderDebugImages(*debugSelection_, argument);
}

int32_t TKZScene::ShadowTest(const TRESphere&) { return 0; }
