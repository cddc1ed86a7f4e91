// The graphics device's objects: counted interfaces over memory. Buffers are
// byte arrays, textures are chains of level surfaces with the device's
// pitches, swap chains keep the last presented frame, shaders and
// declarations keep copies of what they were made from.
//
// References: AddRef and Release count the caller's references, as the device
// interface does; the count Release answers is what is left. The device's own
// bindings (a bound texture, stream, target) are held apart from them, so an
// object released by its caller stays in memory while bound, but no longer
// counts as live: a reset only asks whether callers still hold device-memory
// objects. A level surface shares the counts of its texture or swap chain.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Graphics/GfxTypes.h"

namespace plat::gfx {

class Adapter;
class Device;

enum class ObjectKind : uint8_t {
  kAdapter,
  kDevice,
  kVertexBuffer,
  kIndexBuffer,
  kTexture,
  kCubeTexture,
  kSurface,
  kSwapChain,
  kQuery,
  kVertexDeclaration,
  kVertexShader,
  kPixelShader,
  kBlob,
};
const char* ObjectKindName(ObjectKind kind);
// Trace texts: "0x<hex>" and "#<id>" (an object's name in the call trace).
std::string TraceHex(uint32_t value);
std::string TraceId(uint32_t id);

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t AddRef();
  // Releasing an object the caller no longer holds is refused (answers 0 and
  // counts as an over-release) instead of freeing it twice.
  uint32_t Release();
  // The caller's references (a level surface answers its container's).
  uint32_t RefCount() const;

  ObjectKind Kind() const { return kind_; }
  // Creation number on its device, from 1; stable, so traces compare.
  uint32_t Id() const { return id_; }
  // One line for live-object reports: kind, number and what it is.
  virtual std::string Describe() const;

 protected:
  // `owner` (the device, or the adapter for a device) is held until the
  // object is gone; null for free-standing objects.
  Object(ObjectKind kind, Object* owner);
  virtual ~Object();
  // The last caller reference went; the object may stay while held.
  virtual void OnLastRelease() {}
  Object* Owner() const { return owner_; }
  // Level surfaces count on their container.
  void ShareCountsWith(Object* container);

 private:
  friend class Device;
  friend class Adapter;
  friend class Texture;
  friend class CubeTexture;
  friend class SwapChain;
  friend struct ObjectAccess;

  void Hold();  // a binding or container reference
  void Drop();
  void DestroyIfUnused();

  ObjectKind kind_;
  Object* owner_;
  Object* holder_ = this;
  uint32_t refs_ = 1;
  uint32_t holds_ = 0;
  uint32_t id_ = 0;
};

// Live objects (caller references above 0) in the process, and releases of
// objects that had none left.
int64_t LiveObjectCount();
int64_t OverReleaseCount();

// Reports written when a device or an adapter loses its last caller
// reference: how many objects it made are still held, one line each.
struct LiveObjectReport {
  int32_t liveObjects = 0;
  std::string text;
};
LiveObjectReport LastLiveObjectReport();

// --- Resources -----------------------------------------------------------------

class Resource : public Object {
 public:
  // The device that made it, with a reference; kInvalidCall once the device
  // is released.
  int32_t GetDevice(Device** out);
  uint32_t GetType() const { return type_; }
  uint32_t GetPool() const { return pool_; }
  uint32_t GetUsage() const { return usage_; }
  // Device memory that a reset throws away.
  bool IsDeviceMemory() const { return pool_ == kPoolDefault; }
  // The memory (a surface's pixels, a buffer's bytes) is about to be read or
  // written directly: the executor brings it up to date first.
  void TouchMemory();

 protected:
  // `listed`: the device counts and reports it (level surfaces are their
  // container's).
  Resource(ObjectKind kind, Device* device, bool listed, uint32_t type, uint32_t pool, uint32_t usage);
  Device* OwnerDevice() const { return device_; }

 private:
  Device* device_;
  uint32_t type_;
  uint32_t pool_;
  uint32_t usage_;
};

// Vertex and index buffers: a byte array, one lock at a time.
class Buffer : public Resource {
 public:
  // size 0 locks from the offset to the end. Refused: a second lock, a range
  // outside the buffer, discard or no-overwrite on a buffer that is not
  // dynamic. A discard fills the whole buffer with kPoisonByte first.
  int32_t Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
  // Refused when not locked.
  int32_t Unlock();

  bool IsLocked() const { return locked_; }
  uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }
  const uint8_t* Bytes() const { return bytes_.data(); }
  std::string Describe() const override;

 protected:
  Buffer(ObjectKind kind, Device* device, uint32_t type, uint32_t length, uint32_t usage, uint32_t pool);

 private:
  std::vector<uint8_t> bytes_;
  bool locked_ = false;
};

class VertexBuffer : public Buffer {
 public:
  VertexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool)
      : Buffer(ObjectKind::kVertexBuffer, device, kResourceVertexBuffer, length, usage, pool), fvf_(fvf) {}
  int32_t GetDesc(VertexBufferDesc* desc) const;

 private:
  uint32_t fvf_;
};

class IndexBuffer : public Buffer {
 public:
  IndexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t format, uint32_t pool)
      : Buffer(ObjectKind::kIndexBuffer, device, kResourceIndexBuffer, length, usage, pool), format_(format) {}
  int32_t GetDesc(IndexBufferDesc* desc) const;
  uint32_t IndexSize() const { return format_ == kFormatIndex32 ? 4 : 2; }
  uint32_t IndexCount() const { return Size() / IndexSize(); }
  uint32_t IndexAt(uint32_t i) const;

 private:
  uint32_t format_;
};

// A surface: a level of a texture or cube texture, a back buffer of a swap
// chain, or a render target or depth-stencil surface of its own.
class Surface : public Resource {
 public:
  int32_t GetDesc(SurfaceDesc* desc) const;
  // The rect (null: all) must lie inside and, for block-compressed formats,
  // on block edges. Refused: a second lock, a surface that cannot be locked
  // (device-memory levels that are not dynamic, render targets and depth
  // surfaces not made lockable), discard on a surface that is not dynamic,
  // no-overwrite on any. A discard poisons the whole surface.
  int32_t LockRect(LockedRect* locked, const Rect* rect, uint32_t flags);
  int32_t UnlockRect();

  int32_t Width() const { return static_cast<int32_t>(desc_.width); }
  int32_t Height() const { return static_cast<int32_t>(desc_.height); }
  uint32_t Format() const { return desc_.format; }
  int32_t Pitch() const { return pitch_; }
  uint8_t* Bits() { return bits_.data(); }
  const uint8_t* Bits() const { return bits_.data(); }
  bool IsLocked() const { return locked_; }
  bool IsLockable() const { return lockable_; }
  bool IsRenderTarget() const { return (desc_.usage & kUsageRenderTarget) != 0; }
  bool IsDepthStencil() const { return (desc_.usage & kUsageDepthStencil) != 0; }
  // The texture or swap chain it belongs to; null for a surface of its own.
  Object* Container() const { return container_; }
  std::string Describe() const override;

 private:
  friend class Device;
  friend class BaseTexture;
  friend class SwapChain;
  Surface(Device* device, const SurfaceDesc& desc, bool lockable, Object* container);

  SurfaceDesc desc_;
  int32_t pitch_;
  std::vector<uint8_t> bits_;
  bool lockable_;
  bool locked_ = false;
  Object* container_;
};

class BaseTexture : public Resource {
 public:
  uint32_t GetLevelCount() const { return levels_; }
  uint32_t Format() const { return format_; }
  std::string Describe() const override;

 protected:
  BaseTexture(ObjectKind kind, Device* device, uint32_t type, uint32_t levels, uint32_t usage, uint32_t format,
              uint32_t pool);
  ~BaseTexture() override;
  // Makes the level surfaces of `faces` faces, face by face.
  void MakeLevels(uint32_t width, uint32_t height, uint32_t faces);
  Surface* Level(uint32_t face, uint32_t level) const { return surfaces_[face * levels_ + level]; }

 private:
  uint32_t levels_;
  uint32_t format_;
  std::vector<Surface*> surfaces_;
};

class Texture : public BaseTexture {
 public:
  int32_t GetLevelDesc(uint32_t level, SurfaceDesc* desc) const;
  // The level's surface, with a reference (on the texture).
  int32_t GetSurfaceLevel(uint32_t level, Surface** out);
  int32_t LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
  int32_t UnlockRect(uint32_t level);
  // The level without a reference; null outside the chain.
  Surface* LevelSurface(uint32_t level) const { return level < GetLevelCount() ? Level(0, level) : nullptr; }

 private:
  friend class Device;
  Texture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
          uint32_t pool);
};

class CubeTexture : public BaseTexture {
 public:
  int32_t GetLevelDesc(uint32_t level, SurfaceDesc* desc) const;
  int32_t GetCubeMapSurface(uint32_t face, uint32_t level, Surface** out);
  int32_t LockRect(uint32_t face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
  int32_t UnlockRect(uint32_t face, uint32_t level);
  Surface* FaceSurface(uint32_t face, uint32_t level) const {
    return face < 6 && level < GetLevelCount() ? Level(face, level) : nullptr;
  }

 private:
  friend class Device;
  CubeTexture(Device* device, uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool);
};

// The frame a swap chain showed last, as 32-bit A8R8G8B8 pixels.
struct FrontBuffer {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;
};
// The frame into an A8R8G8B8 surface in system or scratch memory, from its
// top left corner; what it does not cover is opaque black.
int32_t CopyFrontBuffer(const FrontBuffer& frame, Surface* destination);

class SwapChain : public Object {
 public:
  // Shows back buffer 0: kDeviceLost while the device is lost, kInvalidCall
  // inside a scene. The rectangles, window override and region are not
  // supported and must be null.
  int32_t Present(const Rect* source, const Rect* destination, WindowHandle windowOverride, const void* region,
                  uint32_t flags);
  int32_t GetBackBuffer(uint32_t index, uint32_t type, Surface** out);
  // The last presented frame into an A8R8G8B8 surface in system or scratch
  // memory, from its top left corner; what it does not cover is opaque black.
  int32_t GetFrontBufferData(Surface* destination) const;
  int32_t GetPresentParameters(PresentParameters* out) const;

  Surface* BackBuffer(uint32_t index) const { return index < backBuffers_.size() ? backBuffers_[index] : nullptr; }
  const FrontBuffer& Front() const { return front_; }
  int64_t PresentCount() const { return presents_; }
  // The device's own chain (number 0), made and replaced by resets.
  bool IsImplicit() const { return implicit_; }
  std::string Describe() const override;

 private:
  friend class Device;
  SwapChain(Device* device, const PresentParameters& parameters, bool implicit);
  ~SwapChain() override;

  PresentParameters parameters_;
  std::vector<Surface*> backBuffers_;
  FrontBuffer front_;
  int64_t presents_ = 0;
  bool implicit_;
};

class Query : public Object {
 public:
  uint32_t GetType() const { return type_; }
  uint32_t GetDataSize() const { return sizeof(uint32_t); }
  // End marks the point the device must reach; begin is refused (an event
  // has no start).
  int32_t Issue(uint32_t flags);
  // kFalse while the device has not reached the issued point, kOk (and a 1 in
  // the data when there is room for it) once it has; kDeviceLost while lost.
  int32_t GetData(void* data, uint32_t size, uint32_t flags);

 private:
  friend class Device;
  Query(Device* device, uint32_t type);

  uint32_t type_;
  bool issued_ = false;
  uint64_t issuedAt_ = 0;
};

class VertexDeclaration : public Object {
 public:
  // The elements with the end element; `count` gets their number. With null
  // elements only the count is given.
  int32_t GetDeclaration(VertexElement* elements, uint32_t* count) const;
  // The elements without the end element.
  const std::vector<VertexElement>& Elements() const { return elements_; }
  bool UsesStream(uint32_t stream) const;

 private:
  friend class Device;
  VertexDeclaration(Device* device, std::vector<VertexElement> elements);

  std::vector<VertexElement> elements_;
};

class Shader : public Object {
 public:
  // A copy of the byte code; with null data only the size.
  int32_t GetFunction(void* data, uint32_t* size) const;
  const std::vector<uint32_t>& Code() const { return code_; }
  uint32_t Version() const { return code_.empty() ? 0 : code_[0]; }

 protected:
  Shader(ObjectKind kind, Device* device, std::vector<uint32_t> code);

 private:
  std::vector<uint32_t> code_;
};

class VertexShader : public Shader {
 private:
  friend class Device;
  VertexShader(Device* device, std::vector<uint32_t> code) : Shader(ObjectKind::kVertexShader, device, std::move(code)) {}
};

class PixelShader : public Shader {
 private:
  friend class Device;
  PixelShader(Device* device, std::vector<uint32_t> code) : Shader(ObjectKind::kPixelShader, device, std::move(code)) {}
};

// Checks byte code for a program of the kind: whole 32-bit tokens, a version
// token of the kind (0xFFFE.... vertex, 0xFFFF.... pixel) and the end token
// last. kOk or kInvalidCall.
int32_t CheckShaderCode(const void* code, uint32_t size, bool vertex);

// A block of bytes handed out by the extension library (compiled code,
// compiler messages).
class Blob : public Object {
 public:
  explicit Blob(uint32_t size) : Object(ObjectKind::kBlob, nullptr), bytes_(size) {}
  void* GetBufferPointer() { return bytes_.data(); }
  uint32_t GetBufferSize() const { return static_cast<uint32_t>(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace plat::gfx
