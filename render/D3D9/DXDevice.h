// TDXDevice: the render device over the graphics device (the Direct3D 9
// programming model). It holds the graphics adapter and device and records
// which vertex buffers and index buffer are bound, so that device objects
// can be unbound when they go. Its device objects are in DXResources.h.
#pragma once
#include <cstdint>

#include "render/Device/REDevice.h"

namespace plat::gfx {
class Adapter;
class Device;
}  // namespace plat::gfx

class TDXDevice : public TREDevice {
  TE_CLASS_INFO(TDXDevice, TREDevice, 0x410300)

 public:
  static constexpr int32_t kStreamCount = 8;

  // Device objects being destroyed call these: whatever binds the object
  // gets none through the device's own setters.
  // The declaration, when current.
  virtual HRESULT UnbindVertexDeclaration(TREVertexDeclaration* declaration);
  // Every stream that holds the buffer.
  virtual HRESULT UnbindVertexBuffer(TREVertexBuffer* buffer);
  virtual HRESULT UnbindIndexBuffer(TREIndexBuffer* buffer);
  // The first stage, from 0, that holds the texture.
  virtual HRESULT UnbindTexture(TRETexture* texture);
  virtual HRESULT UnbindVertexShader(TREVertexShader* shader);
  virtual HRESULT UnbindPixelShader(TREPixelShader* shader);

  plat::gfx::Adapter* direct3D = nullptr;         // held while the adapter is initialised
  plat::gfx::Device* direct3DDevice = nullptr;    // held while the device is created
  TREVertexBuffer* boundVertexBuffers[kStreamCount] = {};  // not counted
  TREIndexBuffer* boundIndexBuffer = nullptr;              // not counted
};

// The device as a TDXDevice; null for none or another kind.
TDXDevice* AsDXDevice(TREDevice* device);
