// Device objects: everything the render device creates on the hardware
// (textures, buffers, shaders, declarations, depth buffers, render targets)
// derives from TREDeviceResource and carries a number in one of the device's
// seven per-kind lists. Numbers freed by destroyed objects are reused newest
// first, so the numbering stays dense. The lists never own their objects: an
// object lives as long as its counted references, and its destructor takes it
// off its device's list.
//
// The records the device's creation and lock operations exchange with their
// callers live here too; the platform device fills what they ask for.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"

class TREDevice;
class TREVertexFormat;
class TREIndexList;
class TREDisplaySurface;
class TREVertexDeclarationDesc;
class TRETexture;
class TRETextureResource;
struct TRESurfaceRecord;
struct TRERenderTargetRequest;
struct TREDisplaySurfaceRequest;
struct TRERectangleRecord;
struct TRERect;
struct TRESpriteBatch;
struct TREBlurParameters;

// Buffer usage flags: bit 0 managed (survives a device reset), bit 1 dynamic
// (rewritten often). Further bits are carried and ignored.
constexpr int32_t kBufferManaged = 1;
constexpr int32_t kBufferDynamic = 2;

// Lock request of a vertex buffer. The caller gives the byte range (size -1:
// the whole buffer) and whether it appends (a dynamic buffer then keeps what
// earlier draws may still read; otherwise its contents are discarded); the
// lock fills in the buffer's vertex count, the address of the range and the
// buffer's format.
struct TREBufferLock {
  int32_t vertexCount = 0;
  uint8_t* data = nullptr;
  const TREVertexFormat* format = nullptr;
  int32_t offset = 0;
  int32_t size = -1;
  uint8_t append = 0;
};

// What an index-buffer lock hands out: the whole buffer.
struct TREIndexBufferLock {
  uint8_t* data = nullptr;
  uint8_t indexSize = 0;  // 1: 16-bit indices, 2: 32-bit
  int32_t count = 0;
};

struct TREVertexBufferRequest {
  int32_t usage = 0;
  const TREVertexFormat* format = nullptr;
  int32_t vertexCount = 0;
  uint8_t noFill = 0;
};

struct TREIndexBufferRequest {
  int32_t usage = 0;
  uint8_t indexSize = 1;  // 1: 16-bit indices, 2: 32-bit
  int32_t count = 0;
  uint8_t noFill = 0;
};

struct TREDepthBufferRequest {
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;       // engine depth format code
  int32_t multiSample = 0;  // 0 none, 1, 2, 3 for 2, 4 and 8 samples
};

struct TRETextureRequest {
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;  // engine pixel format code
  int32_t levels = 1;
  int32_t usage = 0;  // carried; textures are created for reading
  uint8_t flag = 0;
  int32_t extra = 0;  // carried
};

// How a render target is made current: clearing, resolving, the split-screen
// view it covers, what is copied into it and which output it binds (0 the
// main colour output, 1-3 an extra one).
struct TREBindingRecord {
  uint32_t clearFlags = 0;  // bit 0 colour, bit 1 depth, bit 2 stencil
  uint32_t clearColor = 0;
  float clearDepth = 1.0f;
  int32_t clearStencil = 0;
  uint8_t resolve[4] = {};  // first byte: resolve into the colour texture
  int32_t splitLayout = 0;
  int32_t viewIndex = 0;
  TRETexture* copySource = nullptr;
  TRETexture* copyDepthSource = nullptr;
  uint32_t carried = 0;
  int32_t targetIndex = 0;
};

class TREDeviceResourceList;

class TREDeviceResource : public TEObject {
  TE_CLASS_INFO(TREDeviceResource, TEObject, 0x410090)

 public:
  int32_t number = 0;           // in the device's list; 0 while not listed
  TREDevice* device = nullptr;  // the device whose list holds it
  int32_t sharingKey = -1;      // -1: never shared

 protected:
  // Destructors of the kinds call it: off the device's list of that kind.
  void LeaveDeviceList(TREDeviceResourceList TREDevice::*list);
  // Destructors of buffers tell their listener (when any) that they go.
  void NotifyDestroyed(TEObject* listener, int32_t code);
};

// A device's plain list of the device objects of one kind.
class TREDeviceResourceList : public TEList {
  TE_CLASS_INFO(TREDeviceResourceList, TEList, 0x410091)

 public:
  explicit TREDeviceResourceList(TREDevice* ownerDevice = nullptr) : owner(ownerDevice) {}

  TREDeviceResource* GetResource(int32_t index) const {
    return reinterpret_cast<TREDeviceResource*>(GetAt(index));
  }

  TREDevice* owner;
  TEIntList freeNumbers;
  int32_t nextNumber = 1;
};

// Lists the object on the list's device under the sharing key (-1 for every
// kind but render targets) with the newest freed number, else the next one;
// 0.
HRESULT AddDeviceResource(TREDeviceResourceList* list, TREDeviceResource* object, int32_t sharingKey);
// -1 when the object is listed on another device; otherwise gives its number
// back, clears its number and device and removes it; 0.
HRESULT RemoveDeviceResource(TREDeviceResourceList* list, TREDeviceResource* object);

// Fills a texture request {width, height, format, levels (at least 1), the
// second value, 0, the first value} and asks the device's CreateTexture.
HRESULT CreateTextureFromRequest(TREDevice* device, int32_t levels, TERef& out, int32_t width, int32_t height,
                                 int32_t format, int32_t value1, int32_t value2);

// A texture on the device. The platform texture fills the fields and
// carries out locks, saves and conversions; here they answer failure.
class TRETexture : public TREDeviceResource {
  TE_CLASS_INFO(TRETexture, TREDeviceResource, 0x410013)

 public:
  ~TRETexture() override;

  virtual uint32_t GetMemorySize() { return memorySize; }
  // Bytes of the chain: the top level at 2 bytes a texel for codes 1, 2, 6,
  // 13, 17, 4 for 4, 5, 18, half for DXT1, 1 for DXT2-5 (0 otherwise), then
  // with three levels or more a quarter, a sixteenth ... for levels - 2
  // further terms.
  virtual uint32_t ComputeMemorySize();
  // Takes width, height, format and levels of the request; 0.
  virtual HRESULT InitFromRequest(const TRETextureRequest& request);
  // A level's pixels: the record gets the level's width, height, format,
  // pixels and pitch.
  virtual HRESULT Lock(TRESurfaceRecord*, int32_t) { return -1; }
  virtual HRESULT Unlock(TRESurfaceRecord*, int32_t) { return -1; }
  virtual bool IsLockable() const { return true; }
  virtual HRESULT SaveAsDds(const char*) { return -1; }
  virtual HRESULT SaveAsBmp(const char*) { return -1; }
  // Converts every level to the engine format code.
  virtual HRESULT ConvertFormat(int32_t) { return -2; }
  virtual bool IsRenderTarget() const { return false; }
  // Draws the whole texture at (x, y) past the overlay device's view
  // translation, or into the rectangle moved by it, in screen pixels with an
  // identity view, cut at the screen's width and height; every corner one
  // pixel right and down. Nothing without an overlay device (REImmediate.h).
  virtual HRESULT DrawToScreen(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight);
  virtual HRESULT DrawToScreenRect(const TRERect& rectangle, int32_t screenWidth, int32_t screenHeight);

  int32_t format = 0;  // engine pixel format code; 0 unknown
  int32_t width = 0;
  int32_t height = 0;
  int32_t levelCount = 0;
  uint32_t memorySize = 0;
  // The texture resource that made the texture (not counted); told when the
  // texture goes.
  TRETextureResource* ownerResource = nullptr;
};

// A texture of six square faces.
class TRECubeTexture : public TRETexture {
  TE_CLASS_INFO(TRECubeTexture, TRETexture, 0x410098)
};

// A depth-stencil surface; it belongs to no device list.
class TREDepthBuffer : public TREDeviceResource {
  TE_CLASS_INFO(TREDepthBuffer, TREDeviceResource, 0x4100aa)

 public:
  // Width x height x bytes per depth pixel (4 for depth codes 1-4, 2 for
  // 5-7, else 0).
  virtual uint32_t GetMemorySize();

  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;  // engine depth format code
  int32_t multiSample = 0;
};

class TREVertexShader : public TREDeviceResource {
  TE_CLASS_INFO(TREVertexShader, TREDeviceResource, 0x41001b)

 public:
  ~TREVertexShader() override;
};

class TREPixelShader : public TREDeviceResource {
  TE_CLASS_INFO(TREPixelShader, TREDeviceResource, 0x41001a)

 public:
  ~TREPixelShader() override;
};

// The device's format lists and per-name shader tables.
class TRETextureFormatList : public TEObjectList {
  TE_CLASS_INFO(TRETextureFormatList, TEObjectList, 0x410019)
};

class TREMultiSampleFormatList : public TEObjectList {
  TE_CLASS_INFO(TREMultiSampleFormatList, TEObjectList, 0x4100c7)
};

// Engine depth format codes.
class TREDepthBufferFormatList : public TEIntList {
  TE_CLASS_INFO(TREDepthBufferFormatList, TEIntList, 0x4100ac)
};

// The numbered default declarations: entry 0 is number 2, entry 1 number 3.
class TREVertexDeclarationList : public TEObjectList {
  TE_CLASS_INFO(TREVertexDeclarationList, TEObjectList, 0x41002f)
};

// Entry n holds the loaded program (its shader resource) of shader name id
// n, or none.
class TREDefaultVertexShaderList : public TEObjectList {
  TE_CLASS_INFO(TREDefaultVertexShaderList, TEObjectList, 0x41009b)
};

class TREDefaultPixelShaderList : public TEObjectList {
  TE_CLASS_INFO(TREDefaultPixelShaderList, TEObjectList, 0x41009a)
};
