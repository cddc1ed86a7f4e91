#include "kz/World/KZRenderer.h"

#include "platform/CallLog.h"

HRESULT TKZRenderer::Initialize(TEObject*, TREDevice* device) {
  device_ = device;
  return 0;
}

void TKZRenderer::Shutdown() { device_ = nullptr; }

HRESULT TKZRenderer::Resize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return -1;
  width_ = width;
  height_ = height;
  return 0;
}

HRESULT TKZRenderer::ApplySettings(const TRenderSettingsRecord& settings) {
  settings_ = settings;
  return 0;
}
