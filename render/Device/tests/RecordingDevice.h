// A device that records what would reach the hardware: every setter call,
// apply hook, constant upload and user-primitive draw, by name. With
// `filter` set its setters pass on only changed values (and the fog values
// also while stale), as a hardware device does, so the calls counted are the
// ones a platform device would make.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "render/Device/REDevice.h"

class TRecordingDevice : public TREDevice {
 public:
  struct Upload {
    bool pixel;
    int32_t first;
    std::vector<TEVector4> registers;
  };
  struct Draw {
    int32_t type;
    int32_t vertices;
    int32_t primitives;
  };

  bool filter = false;
  bool record = true;            // keep the names (off: only count)
  const char* failOn = nullptr;  // a setter of this name answers -7
  int64_t hardwareCalls = 0;
  std::vector<std::string> calls;
  std::vector<Upload> uploads;
  std::vector<Draw> draws;
  TREVertexBuffer* boundVertexBuffer = nullptr;
  TREIndexBuffer* boundIndexBuffer = nullptr;

  int Count(const char* name) const {
    int n = 0;
    for (const std::string& call : calls) n += call == name;
    return n;
  }
  int IndexOf(const char* name) const {
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i] == name) return static_cast<int>(i);
    return -1;
  }
  void Reset() {
    calls.clear();
    uploads.clear();
    draws.clear();
    hardwareCalls = 0;
  }

  // Hooks and uploads.
  void ApplyStencilEnable() override { Note("ApplyStencilEnable"); }
  void ApplyTwoSidedStencil() override { Note("ApplyTwoSidedStencil"); }
  void ApplyStencilFunction() override { Note("ApplyStencilFunction"); }
  void ApplyBackStencilFunction() override { Note("ApplyBackStencilFunction"); }
  void ApplyStencilOperations() override { Note("ApplyStencilOperations"); }
  void ApplyBackStencilOperations() override { Note("ApplyBackStencilOperations"); }
  void ApplyColorWriteMask() override { Note("ApplyColorWriteMask"); }
  HRESULT SetVertexShaderConstants(int32_t first, const TEVector4* data, int32_t count) override {
    return Uploaded(false, first, data, count);
  }
  HRESULT SetPixelShaderConstants(int32_t first, const TEVector4* data, int32_t count) override {
    return Uploaded(true, first, data, count);
  }
  HRESULT DrawUserPrimitives(int32_t type, const TREVertexList& list, int32_t primitives) override {
    Note("DrawUserPrimitives");
    draws.push_back({type, list.GetCount(), primitives});
    return 0;
  }

  // Bindings the base cannot make.
  HRESULT SetVertexBuffer(int32_t, TREVertexBuffer* buffer) override {
    if (Setter("SetVertexBuffer", boundVertexBuffer != buffer)) return -7;
    boundVertexBuffer = buffer;
    return 0;
  }
  HRESULT SetIndexBuffer(TREIndexBuffer* buffer) override {
    if (Setter("SetIndexBuffer", boundIndexBuffer != buffer)) return -7;
    boundIndexBuffer = buffer;
    return 0;
  }

  // Cached setters.
  HRESULT SetVertexDeclaration(TREVertexDeclaration* v) override {
    return Setter("SetVertexDeclaration", vertexDeclaration != v) ? -7 : TREDevice::SetVertexDeclaration(v);
  }
  HRESULT SetVertexShader(TREVertexShader* v) override {
    return Setter("SetVertexShader", vertexShader != v) ? -7 : TREDevice::SetVertexShader(v);
  }
  HRESULT SetPixelShader(TREPixelShader* v) override {
    return Setter("SetPixelShader", pixelShader != v) ? -7 : TREDevice::SetPixelShader(v);
  }
  HRESULT SetTexture(int32_t s, TRETexture* v) override {
    return Setter("SetTexture", s < 0 || s > 7 || stages[s].texture != v) ? -7 : TREDevice::SetTexture(s, v);
  }
  HRESULT SetTextureAddressMode(int32_t s, int32_t v) override {
    return Setter("SetTextureAddressMode", s < 0 || s > 7 || stages[s].addressMode != v)
               ? -7
               : TREDevice::SetTextureAddressMode(s, v);
  }
  HRESULT SetTextureBorderColor(int32_t s, uint32_t v) override {
    return Setter("SetTextureBorderColor", s < 0 || s > 7 || stages[s].borderColor != v)
               ? -7
               : TREDevice::SetTextureBorderColor(s, v);
  }
  HRESULT SetTextureFilter(int32_t s, int32_t v) override {
    return Setter("SetTextureFilter", s < 0 || s > 7 || stages[s].filter != v)
               ? -7
               : TREDevice::SetTextureFilter(s, v);
  }
  HRESULT SetTextureMipFilter(int32_t s, int32_t v) override {
    return Setter("SetTextureMipFilter", s < 0 || s > 7 || stages[s].mipFilter != v)
               ? -7
               : TREDevice::SetTextureMipFilter(s, v);
  }
  HRESULT SetTextureLodBias(int32_t s, float v) override {
    return Setter("SetTextureLodBias", s < 0 || s > 7 || stages[s].lodBias != v)
               ? -7
               : TREDevice::SetTextureLodBias(s, v);
  }
  HRESULT SetFogMode(int32_t v) override {
    if (Setter("SetFogMode", fogMode != v || fogConstantStale)) return -7;
    TREDevice::SetFogMode(v);
    if (Passed()) UploadFogAlphaConstant();
    return 0;
  }
  HRESULT SetFogColor(uint32_t v) override {
    if (Setter("SetFogColor", fogColor != v || fogColorStale)) return -7;
    TREDevice::SetFogColor(v);
    if (Passed()) fogColorStale = 0;
    return 0;
  }
  HRESULT SetCullMode(int32_t v) override {
    return Setter("SetCullMode", cullMode != v) ? -7 : TREDevice::SetCullMode(v);
  }
  HRESULT SetDepthFunction(int32_t v) override {
    return Setter("SetDepthFunction", depthFunction != v) ? -7 : TREDevice::SetDepthFunction(v);
  }
  HRESULT SetDepthEnable(uint8_t v) override {
    return Setter("SetDepthEnable", depthEnable != v) ? -7 : TREDevice::SetDepthEnable(v);
  }
  HRESULT SetDepthWriteEnable(uint8_t v) override {
    return Setter("SetDepthWriteEnable", depthWriteEnable != v) ? -7 : TREDevice::SetDepthWriteEnable(v);
  }
  HRESULT SetShadeMode(int32_t v) override {
    return Setter("SetShadeMode", shadeMode != v) ? -7 : TREDevice::SetShadeMode(v);
  }
  HRESULT SetAlphaTestEnable(uint8_t v) override {
    return Setter("SetAlphaTestEnable", alphaTestEnable != v) ? -7 : TREDevice::SetAlphaTestEnable(v);
  }
  HRESULT SetAlphaReference(float v) override {
    return Setter("SetAlphaReference", alphaReference != v) ? -7 : TREDevice::SetAlphaReference(v);
  }
  HRESULT SetBlendMode(int32_t v) override {
    return Setter("SetBlendMode", blendMode != v) ? -7 : TREDevice::SetBlendMode(v);
  }
  HRESULT SetColorWriteEnable(uint8_t v) override {
    return Setter("SetColorWriteEnable", colorWriteEnable != v) ? -7 : TREDevice::SetColorWriteEnable(v);
  }

 private:
  void Note(const char* name) {
    ++hardwareCalls;
    if (record) calls.push_back(name);
  }
  // Notes the call when it passes the filter; true when the test asked this
  // setter to fail.
  bool Setter(const char* name, bool changed) {
    passed_ = !filter || changed;
    if (passed_) Note(name);
    return failOn && std::strcmp(failOn, name) == 0;
  }
  bool Passed() const { return passed_; }
  HRESULT Uploaded(bool pixel, int32_t first, const TEVector4* data, int32_t count) {
    Note(pixel ? "SetPixelShaderConstants" : "SetVertexShaderConstants");
    if (record)
      uploads.push_back({pixel, first, std::vector<TEVector4>(data, data + (count > 0 ? count : 0))});
    return 0;
  }

  bool passed_ = true;
};
