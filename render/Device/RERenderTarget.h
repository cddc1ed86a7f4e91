// Render targets and the surfaces around them: the render target with the
// request that creates it (shared by key unless the request says never),
// the multisampled render surface a target may draw into instead of its
// colour texture, the common surface interface and the display surface the
// device presents to.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "render/Device/REDeviceResource.h"

struct TPlatformWindow;

// What CreateRenderTarget is asked for.
struct TRERenderTargetRequest {
  TEString name;
  int32_t width = 0;
  int32_t height = 0;
  int32_t colorFormat = 0;   // engine pixel format code; 0 no colour
  int32_t secondFormat = 0;  // carried
  int32_t depthFormat = 0;   // engine depth format code; 0 no depth buffer
  int32_t multiSample = 0;   // 0 none, 1, 2, 3 for 2, 4 and 8 samples; 4 the most offered
  // The second becomes target flag bit 1, the third bit 0; the others are
  // carried.
  uint8_t flags[4] = {};
  uint8_t extraFloatOutput = 0;   // 1: a 32-bit float texture as first auxiliary texture
  uint8_t extraColorOutputs = 0;  // 1: second and third auxiliary colour textures
  int32_t sharing = -1;           // -1: never shared
};

// The record a surface lock fills: the pixel routines work on it.
struct TRESurfaceRecord {
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;
  uint8_t* pixels = nullptr;
  int32_t pitch = 0;  // bytes; negative for bottom-up rows
};

// The common interface of surfaces: size, format, lock and unlock.
class TRESurface : public TEObject {
  TE_CLASS_INFO(TRESurface, TEObject, 0x410012)

 public:
  virtual int32_t GetWidth() const { return 0; }
  virtual int32_t GetHeight() const { return 0; }
  virtual int32_t GetFormat() const { return 0; }
  virtual HRESULT Lock(TRESurfaceRecord*) { return -2; }
  virtual HRESULT Unlock(TRESurfaceRecord*) { return -2; }
  virtual uint32_t GetMemorySize() { return 0; }
  // The pixel at (x, y) as an engine colour, read through Lock.
  virtual HRESULT GetPixelColor(uint32_t* colour, int32_t x, int32_t y);
  virtual bool IsLockable() const { return true; }
};

// What CreateDisplaySurface is asked for.
struct TREDisplaySurfaceRequest {
  int32_t width = 0;  // 0: the window's client size (windowed)
  int32_t height = 0;
  int32_t format = 5;        // engine pixel format code
  int32_t refreshRate = -1;  // -1 any
  TPlatformWindow* window = nullptr;
  int32_t backBufferCount = 1;
  int32_t value = 1;  // kept on the surface
  uint8_t vsync = 0;
};

// A surface the device presents to: the window's, or a full screen's. It
// cannot be locked. Destroying it takes it off its device's display-surface
// list.
class TREDisplaySurface : public TRESurface {
  TE_CLASS_INFO(TREDisplaySurface, TRESurface, 0x410016)

 public:
  ~TREDisplaySurface() override;

  int32_t GetWidth() const override { return width; }
  int32_t GetHeight() const override { return height; }
  int32_t GetFormat() const override { return format; }
  bool IsLockable() const override { return false; }

  TREDevice* device = nullptr;  // not counted
  int32_t width = 0;
  int32_t height = 0;
  int32_t backBufferCount = 0;
  int32_t format = 0;
  int32_t refreshRate = 0;
  int32_t value = 0;  // carried
  TPlatformWindow* window = nullptr;
};

// A multisampled colour surface a render target draws into in place of its
// colour texture.
class TRERenderSurface : public TEObject {
  TE_CLASS_INFO(TRERenderSurface, TEObject, 0x4100c6)

 public:
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;
  int32_t multiSample = 0;
};

class TRERenderTarget : public TREDeviceResource {
  TE_CLASS_INFO(TRERenderTarget, TREDeviceResource, 0x4100c5)

 public:
  // Flag bits.
  static constexpr uint32_t kFlagFromRequest = 1;
  static constexpr uint32_t kFlagColorNotCounted = 2;  // memory size leaves the colour texture out

  // Off its device's render-target list; releases the auxiliary surface, the
  // third, second and first auxiliary textures, the colour texture, the
  // render surface and the depth buffer, in that order.
  ~TRERenderTarget() override;

  virtual HRESULT Reserved() { return 0; }
  // Setters keep the references counted; the held object again changes
  // nothing.
  virtual TRETexture* GetAuxiliaryTexture1() const { return auxiliaryTexture1.As<TRETexture>(); }
  virtual void SetAuxiliaryTexture1(TRETexture* texture) { auxiliaryTexture1 = texture; }
  virtual TRERenderSurface* GetAuxiliarySurface() const { return auxiliarySurface.As<TRERenderSurface>(); }
  virtual void SetAuxiliarySurface(TRERenderSurface* surface) { auxiliarySurface = surface; }
  virtual TRETexture* GetAuxiliaryTexture2() const { return auxiliaryTexture2.As<TRETexture>(); }
  virtual void SetAuxiliaryTexture2(TRETexture* texture) { auxiliaryTexture2 = texture; }
  virtual TRETexture* GetAuxiliaryTexture3() const { return auxiliaryTexture3.As<TRETexture>(); }
  virtual void SetAuxiliaryTexture3(TRETexture* texture) { auxiliaryTexture3 = texture; }
  // The render surface's pixels (bits per pixel x width x height / 8), the
  // colour texture unless flag bit 1 is set, the second and third auxiliary
  // textures, the depth buffer and the first auxiliary texture; the
  // auxiliary surface is not counted.
  virtual uint32_t GetMemorySize();

  TRETexture* GetColorTexture() const { return colorTexture.As<TRETexture>(); }
  TRERenderSurface* GetRenderSurface() const { return renderSurface.As<TRERenderSurface>(); }
  TREDepthBuffer* GetDepthBuffer() const { return depthBuffer.As<TREDepthBuffer>(); }

  int32_t width = 0;
  int32_t height = 0;
  int32_t multiSample = 0;
  TEString name;
  TERef depthBuffer;
  TERef renderSurface;
  TERef colorTexture;
  TERef auxiliaryTexture1;
  TERef auxiliaryTexture2;
  TERef auxiliaryTexture3;
  TERef auxiliarySurface;
  uint32_t flags = 0;
};

// The key under which a request shares its target: -1 when the request's
// sharing field is -1, else the CRC-32 register (not complemented) over the
// request's name and values. Equal requests give equal keys.
int32_t RenderTargetKey(const TRERenderTargetRequest& request);
// The first target listed on the device under the key; none for -1.
TRERenderTarget* FindRenderTargetByKey(TREDevice* device, int32_t key);
