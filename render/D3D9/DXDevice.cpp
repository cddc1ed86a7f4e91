#include "render/D3D9/DXDevice.h"

TDXDevice* AsDXDevice(TREDevice* device) {
  return device && device->IsKindOf(TDXDevice::kClassId) ? static_cast<TDXDevice*>(device) : nullptr;
}

HRESULT TDXDevice::UnbindVertexDeclaration(TREVertexDeclaration* declaration) {
  return declaration && vertexDeclaration == declaration ? SetVertexDeclaration(nullptr) : 0;
}

HRESULT TDXDevice::UnbindVertexBuffer(TREVertexBuffer* buffer) {
  HRESULT result = 0;
  for (int32_t stream = 0; stream < kStreamCount; ++stream) {
    if (!buffer || boundVertexBuffers[stream] != buffer) continue;
    result = SetVertexBuffer(stream, nullptr);
    boundVertexBuffers[stream] = nullptr;
  }
  return result;
}

HRESULT TDXDevice::UnbindIndexBuffer(TREIndexBuffer* buffer) {
  if (!buffer || boundIndexBuffer != buffer) return 0;
  const HRESULT result = SetIndexBuffer(nullptr);
  boundIndexBuffer = nullptr;
  return result;
}

HRESULT TDXDevice::UnbindTexture(TRETexture* texture) {
  for (int32_t stage = 0; texture && stage < kTextureStageCount; ++stage)
    if (stages[stage].texture == texture) return SetTexture(stage, nullptr);
  return 0;
}

HRESULT TDXDevice::UnbindVertexShader(TREVertexShader* shader) {
  return shader && vertexShader == shader ? SetVertexShader(nullptr) : 0;
}

HRESULT TDXDevice::UnbindPixelShader(TREPixelShader* shader) {
  return shader && pixelShader == shader ? SetPixelShader(nullptr) : 0;
}
