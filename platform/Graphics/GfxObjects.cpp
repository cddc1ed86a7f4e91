/*
 * Implements the counted objects made by a device, from buffers and textures to swap chains,
 * queries and shaders, along with the counting itself. Callers move refs_ through AddRef and
 * Release, the library moves holds_ through Hold and Drop, and an object is deleted once both are
 * zero. An object with an owner holds it and is registered with it, so the owner outlasts it;
 * surfaces inside a texture or swap chain have no owner and pass their counting on to the
 * container. Resources carry their own bytes and a locked flag that pairs lock with unlock.
 * Process-wide counters follow live objects and surplus releases.
 */
#include "platform/Graphics/GfxObjects.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/Graphics/GfxDevice.h"
#include "platform/Graphics/GfxExecutor.h"

namespace plat::gfx {

namespace {

// Counts objects that callers still refer to, not objects in memory: one kept by holds alone has
// already been taken off, and AddRef from zero puts it back.
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_overReleases{0};
// Guards g_report alone; the two counters are atomic and need no lock.
std::mutex g_reportMutex;
LiveObjectReport g_report;

}  // namespace

std::string TraceHex(uint32_t value) {
  // The longest text is 0xFFFFFFFF, 10 characters and the terminator, so 16 is enough.
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

std::string TraceId(uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "#%u", id);
  return text;
}

const char* ObjectKindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::kAdapter:
      return "adapter";
    case ObjectKind::kDevice:
      return "device";
    case ObjectKind::kVertexBuffer:
      return "vertex buffer";
    case ObjectKind::kIndexBuffer:
      return "index buffer";
    case ObjectKind::kTexture:
      return "texture";
    case ObjectKind::kCubeTexture:
      return "cube texture";
    case ObjectKind::kSurface:
      return "surface";
    case ObjectKind::kSwapChain:
      return "swap chain";
    case ObjectKind::kQuery:
      return "query";
    case ObjectKind::kVertexDeclaration:
      return "vertex declaration";
    case ObjectKind::kVertexShader:
      return "vertex shader";
    case ObjectKind::kPixelShader:
      return "pixel shader";
    case ObjectKind::kBlob:
      return "buffer";
  }
  // Reached only by a value outside the cases above. With no default label, compilers that check
  // switches over an enum can point out a kind that has been added but not named here.
  return "object";
}

// Registration with the device or adapter that made an object.
struct ObjectAccess {
  // The kind decides the downcast, so it must agree with the real class of the owner. Owners of
  // other kinds are passed over without an error.
  static void Register(Object* owner, Object* object) {
    if (owner->Kind() == ObjectKind::kDevice) static_cast<Device*>(owner)->Register(object);
    if (owner->Kind() == ObjectKind::kAdapter) static_cast<Adapter*>(owner)->devices_.push_back(object);
  }
  static void Unregister(Object* owner, Object* object) {
    if (owner->Kind() == ObjectKind::kDevice) static_cast<Device*>(owner)->Unregister(object);
    if (owner->Kind() == ObjectKind::kAdapter) {
      std::vector<Object*>& devices = static_cast<Adapter*>(owner)->devices_;
      // Takes out the pointer wherever it stands and keeps the order of the rest; a pointer that
      // is not in the list changes nothing.
      devices.erase(std::remove(devices.begin(), devices.end(), object), devices.end());
    }
  }
  static void SetId(Object* object, uint32_t id) { object->id_ = id; }
};

void SetLastLiveObjectReport(LiveObjectReport report);

void SetLastLiveObjectReport(LiveObjectReport report) {
  std::lock_guard<std::mutex> lock(g_reportMutex);
  g_report = std::move(report);
}

LiveObjectReport LastLiveObjectReport() {
  std::lock_guard<std::mutex> lock(g_reportMutex);
  // The copy is made before the lock is released, so a report being replaced at the same moment is
  // not seen half written.
  return g_report;
}

int64_t LiveObjectCount() { return g_live.load(); }
int64_t OverReleaseCount() { return g_overReleases.load(); }

// ---------------------------------------------------------------------------
// Object

Object::Object(ObjectKind kind, Object* owner) : kind_(kind), owner_(owner) {
  ++g_live;
  if (owner_) {
    // This hold is paired with the Drop at the end of DestroyIfUnused. Registration happens while
    // the derived class is not yet constructed, so the owner may keep the pointer but must not
    // rely on the derived parts at this point.
    owner_->Hold();
    ObjectAccess::Register(owner_, this);
  }
}

Object::~Object() = default;

uint32_t Object::AddRef() {
  Object* object = holder_;
  // The count can rise again from zero while holds keep the object in memory, and it then counts
  // as live once more. For a surface in a container, both the count moved and the value returned
  // are the container's.
  if (object->refs_++ == 0) ++g_live;
  return object->refs_;
}

uint32_t Object::Release() {
  Object* object = holder_;
  // Without this test the unsigned count would wrap to its maximum and the object would never be
  // let go. A surplus release is tallied and returns 0.
  if (object->refs_ == 0) {
    ++g_overReleases;
    return 0;
  }
  // Kept in a local because the Drop below may delete the object, and the return value is still
  // needed afterwards.
  const uint32_t left = --object->refs_;
  if (left == 0) {
    --g_live;
    // Whatever the last release lets go of may come back to this object's
    // holds; it is destroyed only once that is over.
    ++object->holds_;
    object->OnLastRelease();
    object->Drop();
  }
  return left;
}

uint32_t Object::RefCount() const { return holder_->refs_; }

std::string Object::Describe() const { return std::string(ObjectKindName(kind_)) + " " + TraceId(id_); }

// After this, AddRef, Release, Hold and Drop on this object act on the container, so a surface
// taken from a texture keeps the whole texture alive. The container deletes the surface in its own
// destructor.
void Object::ShareCountsWith(Object* container) {
  // Its own count never mattered: the container's is the one callers move.
  holder_ = container;
  refs_ = 0;
  // Takes back the count that the constructor added, so a texture with ten levels is one live
  // object and not eleven.
  --g_live;
}

void Object::Hold() { ++holder_->holds_; }

// May delete the object, and its owner after it, so callers must not touch the object afterwards
// unless they have a reference or hold of their own.
void Object::Drop() {
  Object* object = holder_;
  if (object->holds_ > 0) --object->holds_;
  object->DestroyIfUnused();
}

void Object::DestroyIfUnused() {
  if (refs_ != 0 || holds_ != 0) return;
  // The order matters: owner_ is read while the object exists, the object is unregistered before
  // its memory goes, and the owner is dropped last. That drop may be the owner's own end: when the
  // last shader of an already released device goes, the device follows and then drops its owner in
  // turn.
  Object* owner = owner_;
  if (owner) ObjectAccess::Unregister(owner, this);
  delete this;
  if (owner) owner->Drop();
}

// ---------------------------------------------------------------------------
// Resources

Resource::Resource(ObjectKind kind, Device* device, bool listed, uint32_t type, uint32_t pool, uint32_t usage)
    : Object(kind, listed ? device : nullptr), device_(device), type_(type), pool_(pool), usage_(usage) {}

void Resource::TouchMemory() {
  if (device_) device_->TouchMemory(this);
}

int32_t Resource::GetDevice(Device** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  Device* device = OwnerDevice();
  // A device marked as released is not handed out, so AddRef cannot bring it back while its
  // resources still hold it.
  if (!device || device->released_) return kInvalidCall;
  // The reference taken here belongs to the caller, who has to release it.
  device->AddRef();
  *out = device;
  return kOk;
}

// ---------------------------------------------------------------------------
// Buffers

Buffer::Buffer(ObjectKind kind, Device* device, uint32_t type, uint32_t length, uint32_t usage, uint32_t pool)
    : Resource(kind, device, true, type, pool, usage), bytes_(length) {}

int32_t Buffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  // Logged ahead of the checks, so refused calls are logged as well.
  OwnerDevice()->Log("Lock", TraceId(Id()) + ", " + std::to_string(offset) + ", " +
                                 std::to_string(size) + ", " + TraceHex(flags));
  if (!data) return kInvalidCall;
  *data = nullptr;
  if (locked_) return kInvalidCall;
  const uint64_t length = bytes_.size();
  // Size 0 means up to the end: offset 16 in a 64-byte buffer covers bytes 16 to 63. The sum is 64
  // bits wide because offset 16 with size 0xFFFFFFF8 would wrap to 8 in 32 bits and pass the test
  // below.
  const uint64_t end = size == 0 ? length : uint64_t{offset} + size;
  // An offset equal to the length is refused even with size 0, so an empty buffer cannot be
  // locked.
  if (offset >= length || end > length) return kInvalidCall;
  if ((flags & (kLockDiscard | kLockNoOverwrite)) && !(GetUsage() & kUsageDynamic)) return kInvalidCall;
  TouchMemory();
  // Discard overwrites the whole buffer, not just the range asked for, so a caller that counts on
  // the old contents sees the fill byte instead.
  if (flags & kLockDiscard) std::memset(bytes_.data(), kPoisonByte, bytes_.size());
  locked_ = true;
  *data = bytes_.data() + offset;
  return kOk;
}

int32_t Buffer::Unlock() {
  OwnerDevice()->Log("Unlock", TraceId(Id()));
  // Lock and Unlock alternate strictly: a second lock is refused above, and an unlock without a
  // lock is refused here.
  if (!locked_) return kInvalidCall;
  locked_ = false;
  return kOk;
}

std::string Buffer::Describe() const {
  return Object::Describe() + " (" + std::to_string(Size()) + " bytes, pool " + std::to_string(GetPool()) +
         ", usage " + TraceHex(GetUsage()) + ")";
}

int32_t VertexBuffer::GetDesc(VertexBufferDesc* desc) const {
  if (!desc) return kInvalidCall;
  *desc = {kFormatVertexData, kResourceVertexBuffer, GetUsage(), GetPool(), Size(), fvf_};
  return kOk;
}

int32_t IndexBuffer::GetDesc(IndexBufferDesc* desc) const {
  if (!desc) return kInvalidCall;
  *desc = {format_, kResourceIndexBuffer, GetUsage(), GetPool(), Size()};
  return kOk;
}

// Reads a 2- or 4-byte index and widens it to 32 bits, low byte first: bytes 34 12 give 0x1234.
// There is no range check, so i must lie inside the buffer.
uint32_t IndexBuffer::IndexAt(uint32_t i) const {
  const uint8_t* p = Bytes() + static_cast<size_t>(i) * IndexSize();
  uint32_t value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
  if (IndexSize() == 4) value |= static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return value;
}

// ---------------------------------------------------------------------------
// Surfaces

Surface::Surface(Device* device, const SurfaceDesc& desc, bool lockable, Object* container)
    : Resource(ObjectKind::kSurface, device, container == nullptr, kResourceSurface, desc.pool, desc.usage),
      desc_(desc),
      pitch_(LevelPitch(desc.format, static_cast<int32_t>(desc.width))),
      bits_(static_cast<size_t>(pitch_) * static_cast<size_t>(LevelRows(desc.format, static_cast<int32_t>(desc.height)))),
      lockable_(lockable),
      container_(container) {
  // A contained surface was built without an owner, so it is neither registered with the device
  // nor holds it; the container does both. Its counts therefore move to the container, and its id
  // is fetched directly from the device.
  if (container) {
    ShareCountsWith(container);
    ObjectAccess::SetId(this, device->NextId());
  }
}

int32_t Surface::GetDesc(SurfaceDesc* desc) const {
  if (!desc) return kInvalidCall;
  *desc = desc_;
  return kOk;
}

int32_t Surface::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) {
  OwnerDevice()->Log("LockRect", TraceId(Id()) + ", " + TraceHex(flags));
  if (!locked) return kInvalidCall;
  // Cleared before the remaining checks, so a refused lock leaves null bits and a zero pitch.
  locked->bits = nullptr;
  locked->pitch = 0;
  if (locked_ || !lockable_) return kInvalidCall;
  // Unlike buffers, surfaces refuse this flag even with dynamic usage.
  if (flags & kLockNoOverwrite) return kInvalidCall;
  if ((flags & kLockDiscard) && !(desc_.usage & kUsageDynamic)) return kInvalidCall;
  const int32_t width = Width(), height = Height();
  Rect area{0, 0, width, height};
  if (rect) {
    area = *rect;
    // Right and bottom are exclusive, so they may equal the surface's edges, while an empty or
    // reversed rectangle is refused.
    if (area.left < 0 || area.top < 0 || area.left >= area.right || area.top >= area.bottom || area.right > width ||
        area.bottom > height)
      return kInvalidCall;
    // Compressed data can be addressed only by whole 4x4 blocks, except where the last block is
    // cut off by the edge: on a 10-wide surface, left 8 with right 10 passes and right 6 does not.
    if (IsBlockCompressed(desc_.format) &&
        (area.left % 4 != 0 || area.top % 4 != 0 || (area.right % 4 != 0 && area.right != width) ||
         (area.bottom % 4 != 0 && area.bottom != height)))
      return kInvalidCall;
  }
  TouchMemory();
  // The fill covers the whole surface even when a rectangle was given.
  if (flags & kLockDiscard) std::memset(bits_.data(), kPoisonByte, bits_.size());
  size_t offset;
  // Compressed rows are rows of blocks: with 8-byte blocks, left 8 and top 4 lead to 1 * pitch + 2
  // * 8 bytes.
  if (const int32_t block = BlockBytes(desc_.format))
    offset = static_cast<size_t>(area.top / 4) * pitch_ + static_cast<size_t>(area.left / 4) * block;
  else
    offset = static_cast<size_t>(area.top) * pitch_ + static_cast<size_t>(area.left) * (FormatBits(desc_.format) / 8);
  locked_ = true;
  locked->pitch = pitch_;
  locked->bits = bits_.data() + offset;
  return kOk;
}

int32_t Surface::UnlockRect() {
  OwnerDevice()->Log("UnlockRect", TraceId(Id()));
  if (!locked_) return kInvalidCall;
  locked_ = false;
  return kOk;
}

std::string Surface::Describe() const {
  return Object::Describe() + " (" + std::to_string(desc_.width) + "x" + std::to_string(desc_.height) +
         ", format " + std::to_string(desc_.format) + ", pool " + std::to_string(desc_.pool) + ", usage " +
         TraceHex(desc_.usage) + ")";
}

// ---------------------------------------------------------------------------
// Textures

BaseTexture::BaseTexture(ObjectKind kind, Device* device, uint32_t type, uint32_t levels, uint32_t usage,
                         uint32_t format, uint32_t pool)
    : Resource(kind, device, true, type, pool, usage), levels_(levels), format_(format) {}

BaseTexture::~BaseTexture() {
  // Deleted directly, without a Release: the surfaces' own counts stay at zero and they have no
  // owner to drop.
  for (Surface* surface : surfaces_) delete surface;
}

// Stores all levels of one face before the next face: in a cube with 3 levels, face 2 level 1 is
// entry 2 * 3 + 1 = 7, and entry 0 is the largest level of the first face. levels_ must be final
// by now, since a zero would make no surfaces.
void BaseTexture::MakeLevels(uint32_t width, uint32_t height, uint32_t faces) {
  // Only textures in the default pool without dynamic usage are barred from locking; the other
  // pools can be locked whatever their usage.
  const bool lockable = !(GetPool() == kPoolDefault && !(GetUsage() & kUsageDynamic));
  Device* device = OwnerDevice();
  for (uint32_t face = 0; face < faces; ++face) {
    for (uint32_t level = 0; level < levels_; ++level) {
      SurfaceDesc desc;
      desc.format = format_;
      desc.usage = GetUsage();
      desc.pool = GetPool();
      // Keeps an edge from reaching zero on oblong textures: at level 3, 16x4 becomes 2x1.
      desc.width = std::max(1u, width >> level);
      desc.height = std::max(1u, height >> level);
      surfaces_.push_back(new Surface(device, desc, lockable, this));
    }
  }
}

std::string BaseTexture::Describe() const {
  // Tolerates a texture without surfaces, for which the size is left blank.
  const Surface* top = surfaces_.empty() ? nullptr : surfaces_[0];
  return Object::Describe() + " (" + (top ? std::to_string(top->Width()) + "x" + std::to_string(top->Height()) : "") +
         ", " + std::to_string(levels_) + " levels, format " + std::to_string(format_) + ", pool " +
         std::to_string(GetPool()) + ", usage " + TraceHex(GetUsage()) + ")";
}

Texture::Texture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                 uint32_t pool)
    : BaseTexture(ObjectKind::kTexture, device, kResourceTexture, levels, usage, format, pool) {
  MakeLevels(width, height, 1);
}

int32_t Texture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
  if (level >= GetLevelCount()) return kInvalidCall;
  return Level(0, level)->GetDesc(desc);
}

int32_t Texture::GetSurfaceLevel(uint32_t level, Surface** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (level >= GetLevelCount()) return kInvalidCall;
  // Raises the texture's count, which is the one the surface shares, so a Release on the returned
  // surface balances it.
  AddRef();
  *out = Level(0, level);
  return kOk;
}

int32_t Texture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
  if (level >= GetLevelCount()) {
    // Surface::LockRect would clear the result, but with a bad level it is not reached, so that is
    // done here.
    if (locked) *locked = {};
    return kInvalidCall;
  }
  return Level(0, level)->LockRect(locked, rect, flags);
}

int32_t Texture::UnlockRect(uint32_t level) {
  if (level >= GetLevelCount()) return kInvalidCall;
  return Level(0, level)->UnlockRect();
}

CubeTexture::CubeTexture(Device* device, uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                         uint32_t pool)
    : BaseTexture(ObjectKind::kCubeTexture, device, kResourceCubeTexture, levels, usage, format, pool) {
  MakeLevels(edge, edge, 6);
}

int32_t CubeTexture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
  if (level >= GetLevelCount()) return kInvalidCall;
  return Level(0, level)->GetDesc(desc);
}

int32_t CubeTexture::GetCubeMapSurface(uint32_t face, uint32_t level, Surface** out) {
  if (!out) return kInvalidCall;
  *out = FaceSurface(face, level);
  // FaceSurface is treated as giving null when there is no such face or level, which also leaves
  // the caller's pointer null. The reference is taken only after this test.
  if (!*out) return kInvalidCall;
  AddRef();
  return kOk;
}

int32_t CubeTexture::LockRect(uint32_t face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
  Surface* surface = FaceSurface(face, level);
  if (!surface) {
    // Gives a bad face or level the same cleared result as a refused lock on a real surface.
    if (locked) *locked = {};
    return kInvalidCall;
  }
  return surface->LockRect(locked, rect, flags);
}

int32_t CubeTexture::UnlockRect(uint32_t face, uint32_t level) {
  Surface* surface = FaceSurface(face, level);
  return surface ? surface->UnlockRect() : kInvalidCall;
}

// ---------------------------------------------------------------------------
// Swap chains

SwapChain::SwapChain(Device* device, const PresentParameters& parameters, bool implicit)
    : Object(ObjectKind::kSwapChain, device), parameters_(parameters), implicit_(implicit) {
  SurfaceDesc desc;
  desc.format = parameters.backBufferFormat;
  desc.usage = kUsageRenderTarget;
  desc.pool = kPoolDefault;
  desc.multiSampleType = parameters.multiSampleType;
  desc.multiSampleQuality = parameters.multiSampleQuality;
  desc.width = parameters.backBufferWidth;
  desc.height = parameters.backBufferHeight;
  // Back buffers can be locked only when the presentation flags ask for it, whatever their pool
  // and usage.
  const bool lockable = (parameters.flags & kPresentFlagLockableBackBuffer) != 0;
  // A count of zero still gives one back buffer, while parameters_ keeps the zero that was passed.
  const uint32_t count = parameters.backBufferCount ? parameters.backBufferCount : 1;
  for (uint32_t i = 0; i < count; ++i) backBuffers_.push_back(new Surface(device, desc, lockable, this));
}

SwapChain::~SwapChain() {
  for (Surface* surface : backBuffers_) delete surface;
}

int32_t SwapChain::Present(const Rect* source, const Rect* destination, WindowHandle windowOverride,
                           const void* region, uint32_t) {
  Device* device = static_cast<Device*>(Owner());
  device->Log("SwapChain::Present", TraceId(Id()));
  // The order fixes which error a caller sees: a released device comes first, then a lost one, and
  // a lost device is reported even when the arguments are wrong too.
  if (device->released_) return kInvalidCall;
  if (device->IsLost()) return kDeviceLost;
  // Just the plain form is supported: no rectangles, no other window and no region, and not while
  // a scene is open.
  if (device->InScene() || source || destination || windowOverride || region) return kInvalidCall;
  return device->PresentChain(this);
}

int32_t SwapChain::GetBackBuffer(uint32_t index, uint32_t type, Surface** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (type != kBackBufferMono || index >= backBuffers_.size()) return kInvalidCall;
  // The back buffer shares the swap chain's count, so this is the reference that the caller later
  // releases through the surface.
  AddRef();
  *out = backBuffers_[index];
  return kOk;
}

int32_t CopyFrontBuffer(const FrontBuffer& frame, Surface* destination) {
  // The copy writes four bytes per pixel straight into the destination's memory, hence the single
  // format, the two system-side pools and the demand that no lock is open.
  if (!destination || destination->Format() != kFormatA8R8G8B8 || destination->IsLocked() ||
      (destination->GetPool() != kPoolSystemMem && destination->GetPool() != kPoolScratch))
    return kInvalidCall;
  const int32_t width = destination->Width(), height = destination->Height();
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = destination->Bits() + static_cast<size_t>(y) * destination->Pitch();
    for (int32_t x = 0; x < width; ++x) {
      // Starts as opaque black for places outside the frame: an 800-wide destination with a
      // 640-wide frame gets black in columns 640 to 799. A smaller destination receives the top
      // left part.
      uint32_t pixel = 0xFF000000u;
      if (static_cast<uint32_t>(x) < frame.width && static_cast<uint32_t>(y) < frame.height)
        pixel = frame.pixels[static_cast<size_t>(y) * frame.width + x];
      // memcpy avoids assuming that the byte row is aligned for 32-bit writes.
      std::memcpy(row + static_cast<size_t>(x) * 4, &pixel, 4);
    }
  }
  return kOk;
}

int32_t SwapChain::GetFrontBufferData(Surface* destination) const { return CopyFrontBuffer(front_, destination); }

int32_t SwapChain::GetPresentParameters(PresentParameters* out) const {
  if (!out) return kInvalidCall;
  *out = parameters_;
  return kOk;
}

std::string SwapChain::Describe() const {
  return Object::Describe() + " (" + std::to_string(parameters_.backBufferWidth) + "x" +
         std::to_string(parameters_.backBufferHeight) + (implicit_ ? ", the device's own)" : ")");
}

// ---------------------------------------------------------------------------
// Queries, declarations, shaders

Query::Query(Device* device, uint32_t type) : Object(ObjectKind::kQuery, device), type_(type) {}

int32_t Query::Issue(uint32_t flags) {
  Device* device = static_cast<Device*>(Owner());
  device->Log("Query::Issue", TraceId(Id()) + ", " + std::to_string(flags));
  if (flags != kIssueEnd) return kInvalidCall;
  issued_ = true;
  // Latency counts from the latest issue, so issuing again before the result is ready starts the
  // wait over.
  issuedAt_ = device->Now();
  return kOk;
}

int32_t Query::GetData(void* data, uint32_t size, uint32_t) {
  Device* device = static_cast<Device*>(Owner());
  if (device->IsLost()) return kDeviceLost;
  // With a latency of 500 and an issue at 1000, a call at 1499 still gets kFalse and one at 1500
  // is answered. A query that was never issued skips the wait.
  if (issued_ && device->Now() - issuedAt_ < device->GetAdapter()->Config().queryLatencyMicroseconds)
    return kFalse;
  // Null data merely polls for completion. A larger buffer gets its first four bytes written and
  // the rest left alone.
  if (data && size >= sizeof(uint32_t)) {
    const uint32_t done = 1;
    std::memcpy(data, &done, sizeof done);
  }
  return kOk;
}

VertexDeclaration::VertexDeclaration(Device* device, std::vector<VertexElement> elements)
    : Object(ObjectKind::kVertexDeclaration, device), elements_(std::move(elements)) {}

int32_t VertexDeclaration::GetDeclaration(VertexElement* elements, uint32_t* count) const {
  if (!count) return kInvalidCall;
  *count = static_cast<uint32_t>(elements_.size() + 1);
  // The count includes the end marker: 3 elements report 4, and the array must have room for all
  // 4. Calling first with null elements gives the size to allocate.
  if (elements) {
    std::copy(elements_.begin(), elements_.end(), elements);
    elements[elements_.size()] = kDeclEnd;
  }
  return kOk;
}

bool VertexDeclaration::UsesStream(uint32_t stream) const {
  return std::any_of(elements_.begin(), elements_.end(),
                     [stream](const VertexElement& element) { return element.stream == stream; });
}

Shader::Shader(ObjectKind kind, Device* device, std::vector<uint32_t> code)
    : Object(kind, device), code_(std::move(code)) {}

int32_t Shader::GetFunction(void* data, uint32_t* size) const {
  if (!size) return kInvalidCall;
  const uint32_t bytes = static_cast<uint32_t>(code_.size() * sizeof(uint32_t));
  // Null data asks for the size in bytes alone; otherwise *size must state the room available on
  // entry and holds the bytes copied on success.
  if (data) {
    if (*size < bytes) return kMoreData;
    std::memcpy(data, code_.data(), bytes);
  }
  *size = bytes;
  return kOk;
}

int32_t CheckShaderCode(const void* code, uint32_t size, bool vertex) {
  // The smallest accepted code is a version token and an end token, 8 bytes, and the size must be
  // made of whole tokens.
  if (!code || size < 8 || size % 4 != 0) return kInvalidCall;
  const uint8_t* bytes = static_cast<const uint8_t*>(code);
  uint32_t first, last;
  // Copied out because the caller's pointer need not be aligned for 32-bit reads.
  std::memcpy(&first, bytes, 4);
  std::memcpy(&last, bytes + size - 4, 4);
  // The upper half of the first token tells vertex from pixel code; the version in the lower half
  // is not checked, nor is anything between the first and last tokens.
  if ((first & 0xFFFF0000u) != (vertex ? kVertexShaderToken : kPixelShaderToken)) return kInvalidCall;
  if (last != kShaderEndToken) return kInvalidCall;
  return kOk;
}

}  // namespace plat::gfx
