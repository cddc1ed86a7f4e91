// The device objects of the render device over the graphics device: each
// owns one graphics object (a reference), and those that can be bound tell
// their TDXDevice to unbind them before they release it. Textures and cube
// textures are created managed; buffers in the pool and with the usage their
// engine usage flags give (DXFormats.h).
#pragma once
#include <cstdint>

#include "platform/Graphics/GfxTypes.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REDeviceResource.h"
#include "render/Device/RERenderTarget.h"
#include "render/Device/REVertexFormat.h"

namespace plat::gfx {
class Device;
class Texture;
class CubeTexture;
class VertexBuffer;
class IndexBuffer;
class VertexShader;
class PixelShader;
class VertexDeclaration;
class Surface;
class SwapChain;
}  // namespace plat::gfx

class TDXTexture : public TRETexture {
  TE_CLASS_INFO(TDXTexture, TRETexture, 0x410303)

 public:
  // Unbinds itself from its device, then releases the graphics texture.
  ~TDXTexture() override;

  // Locks the whole level (flags 0); the record gets the level's size
  // (width and height shifted by the level), format, pitch and pixels. The
  // device's result; -1 without a texture.
  HRESULT Lock(TRESurfaceRecord* record, int32_t level) override;
  HRESULT Unlock(TRESurfaceRecord* record, int32_t level) override;
  // A DDS file named name + ".dds", every level.
  HRESULT SaveAsDds(const char* name) override;
  // A BMP file of level 0, named as given.
  HRESULT SaveAsBmp(const char* name) override;
  // 0 at once for the current format. Otherwise a managed texture of the
  // same size and levels in the new format receives every level through the
  // extension library's conversion; unless all levels convert the new
  // texture goes, the texture stays as it was and -1 is answered. The
  // creation's failure is answered as it stands.
  HRESULT ConvertFormat(int32_t format) override;

  // Keeps the texture (taking over the caller's reference, releasing one
  // held before): format and memory size 0, width and height of level 0 and
  // the level count from it (all 0 for none).
  void AttachDirect3DTexture(plat::gfx::Texture* texture);
  plat::gfx::Texture* GetDirect3DTexture() const { return texture_; }

 private:
  plat::gfx::Texture* texture_ = nullptr;
};

class TDXCubeTexture : public TRECubeTexture {
  TE_CLASS_INFO(TDXCubeTexture, TRECubeTexture, 0x93049)

 public:
  ~TDXCubeTexture() override;

  // The level of the current face; faces outside 0-5 work on face 0.
  HRESULT Lock(TRESurfaceRecord* record, int32_t level) override;
  HRESULT Unlock(TRESurfaceRecord* record, int32_t level) override;
  HRESULT SaveAsDds(const char*) override { return -1; }
  HRESULT SaveAsBmp(const char*) override { return -1; }
  HRESULT ConvertFormat(int32_t) override { return -2; }

  // Keeps the texture, taking over the caller's reference.
  void AttachDirect3DTexture(plat::gfx::CubeTexture* texture);
  plat::gfx::CubeTexture* GetDirect3DTexture() const { return texture_; }

  int32_t currentFace = 0;  // 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z

 private:
  plat::gfx::CubeTexture* texture_ = nullptr;
};

class TDXVertexBuffer : public TREVertexBuffer {
  TE_CLASS_INFO(TDXVertexBuffer, TREVertexBuffer, 0x410301)

 public:
  ~TDXVertexBuffer() override;

  virtual uint32_t GetSize() const { return byteSize; }
  // -1 without a graphics buffer. A dynamic buffer appends without
  // overwriting, else discards; a static one locks plainly. The lock's byte
  // range (size -1: the rest of the buffer) comes from the request, which
  // receives the vertex count, the pixels and the format.
  HRESULT Lock(TREBufferLock* lock) override;
  // -1 without a request or a buffer; clears the request's data and count.
  HRESULT Unlock(TREBufferLock* lock) override;

  // Keeps the buffer, taking over the caller's reference.
  void AttachDirect3DBuffer(plat::gfx::VertexBuffer* buffer);
  plat::gfx::VertexBuffer* GetDirect3DBuffer() const { return buffer_; }
  // Whether the graphics buffer was made dynamic.
  bool IsDynamic() const;

  int32_t vertexCount = 0;
  int32_t usageFlags = 0;
  uint32_t byteSize = 0;

 private:
  plat::gfx::VertexBuffer* buffer_ = nullptr;
};

class TDXIndexBuffer : public TREIndexBuffer {
  TE_CLASS_INFO(TDXIndexBuffer, TREIndexBuffer, 0x410302)

 public:
  ~TDXIndexBuffer() override;

  virtual uint32_t GetSize() const { return byteSize; }
  // The whole buffer, discarded when dynamic; the record also gets the index
  // size code and count. -1 without a graphics buffer.
  HRESULT Lock(TREIndexBufferLock* lock) override;
  HRESULT Unlock() override;

  void AttachDirect3DBuffer(plat::gfx::IndexBuffer* buffer);
  plat::gfx::IndexBuffer* GetDirect3DBuffer() const { return buffer_; }
  bool IsDynamic() const;

  int32_t indexCount = 0;
  uint8_t indexSize = 0;  // 1: 16-bit indices, 2: 32-bit
  int32_t usageFlags = 0;
  uint32_t byteSize = 0;

 private:
  plat::gfx::IndexBuffer* buffer_ = nullptr;
};

class TDXVertexShader : public TREVertexShader {
  TE_CLASS_INFO(TDXVertexShader, TREVertexShader, 0x410305)

 public:
  ~TDXVertexShader() override;
  plat::gfx::VertexShader* shader = nullptr;  // one reference
};

class TDXPixelShader : public TREPixelShader {
  TE_CLASS_INFO(TDXPixelShader, TREPixelShader, 0x410307)

 public:
  ~TDXPixelShader() override;
  plat::gfx::PixelShader* shader = nullptr;  // one reference
};

class TDXVertexDeclaration : public TREVertexDeclaration {
  TE_CLASS_INFO(TDXVertexDeclaration, TREVertexDeclaration, 0x410306)

 public:
  ~TDXVertexDeclaration() override;
  plat::gfx::VertexDeclaration* declaration = nullptr;  // one reference
};

// A depth-stencil surface; it belongs to no device list and only releases
// its surface.
class TDXDepthBuffer : public TREDepthBuffer {
  TE_CLASS_INFO(TDXDepthBuffer, TREDepthBuffer, 0x410319)

 public:
  ~TDXDepthBuffer() override;
  plat::gfx::Surface* surface = nullptr;  // one reference
};

// Level 0 of a plain texture's graphics texture, with a reference; null for
// any other texture.
plat::gfx::Surface* TopLevelSurface(TRETexture* texture);

// A display surface with the swap chain that shows it. The parameters it was
// made with stay while the device is lost or full-screen (no swap chain
// then), so the chain can be made again.
class TPCDXDisplaySurface : public TREDisplaySurface {
  TE_CLASS_INFO(TPCDXDisplaySurface, TREDisplaySurface, 0x411300)

 public:
  // Releases the swap chain, then leaves its device's list.
  ~TPCDXDisplaySurface() override;
  void ReleaseSwapChain();

  plat::gfx::PresentParameters parameters;
  plat::gfx::SwapChain* swapChain = nullptr;  // one reference
};

// A multisampled colour surface a render target draws into.
class TPCDXRenderSurface : public TRERenderSurface {
  TE_CLASS_INFO(TPCDXRenderSurface, TRERenderSurface, 0x41030a)

 public:
  ~TPCDXRenderSurface() override;
  plat::gfx::Surface* surface = nullptr;  // one reference
};

// The graphics buffer of `count` vertices of the format, placed by the usage
// flags. E_FAIL, nothing made, for a count below 1 or a size the device
// cannot hold; else the device's result.
HRESULT CreateDirect3DVertexBuffer(const TREVertexFormat& format, plat::gfx::Device* device, int32_t count,
                                   plat::gfx::VertexBuffer** out, int32_t usageFlags);
// Records count, size code, flags and byte size (count x code x 2) in the
// buffer and gives it a graphics buffer of 16-bit (code 1) or 32-bit (code
// 2) indices placed by the flags. E_FAIL, nothing made or recorded, for a
// count below 1 or a size the device cannot hold; -2 for another size code;
// else the device's result.
HRESULT CreateDirect3DIndexBuffer(int32_t count, int32_t usageFlags, TDXIndexBuffer* buffer,
                                  plat::gfx::Device* device, uint8_t indexSize);
