// A device that records what would reach the hardware: every setter call,
// apply hook, constant upload, creation and draw, by name. With `filter` set
// its setters pass on only changed values (and the fog values also while
// stale), as a hardware device does, so the calls counted are the ones a
// platform device would make.
//
// Its device objects live in memory: buffers hand out their bytes when
// locked (a second lock, or a range outside the buffer, fails), shaders and
// declarations are plain device objects, and each creation lists its object
// on the device as a platform device does. Creating the device also creates
// its default and internal objects (the declarations, the debug renderers'
// buffers and the dynamic ring).
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "render/Device/REDevice.h"
#include "render/Device/REFormatLists.h"
#include "render/Device/REImmediate.h"

// A vertex buffer in memory.
class TMemoryVertexBuffer : public TREVertexBuffer {
 public:
  // A granted lock as the caller asked for it: a size of -1 is kept as -1, not replaced by the
  // bytes it came to.
  struct LockCall {
    int32_t offset;
    int32_t size;
    uint8_t append;
  };

  HRESULT Lock(TREBufferLock* lock) override {
    const int64_t total = static_cast<int64_t>(bytes.size());
    // -1 asks for everything from the offset on: with 240 bytes, offset 200 gives 40, while offset
    // 250 gives -10 and is refused. The sums are made in 64 bits so that a large offset plus size
    // cannot overflow past the check. A refused lock changes nothing and is not recorded.
    const int64_t size = lock->size == -1 ? total - lock->offset : lock->size;
    if (failLocks || locked || lock->offset < 0 || size < 0 || lock->offset + size > total) return -1;
    if (recordLocks) locks.push_back({lock->offset, lock->size, lock->append});
    locked = true;
    // This is the count of the whole buffer, even for a partial lock. data and format point into
    // this object, so they hold only while it lives and bytes is not resized.
    lock->vertexCount = vertexCount;
    lock->data = bytes.data() + lock->offset;
    lock->format = &format;
    return 0;
  }
  HRESULT Unlock(TREBufferLock* lock) override {
    if (!locked) return -1;
    locked = false;
    if (lock) lock->data = nullptr;
    return 0;
  }

  std::vector<uint8_t> bytes;
  int32_t vertexCount = 0;
  std::vector<LockCall> locks;
  bool recordLocks = true;
  bool locked = false;
  bool failLocks = false;
};

// An index buffer in memory.
class TMemoryIndexBuffer : public TREIndexBuffer {
 public:
  HRESULT Lock(TREIndexBufferLock* lock) override {
    if (failLocks || locked) return -1;
    locked = true;
    lock->data = bytes.data();
    lock->indexSize = indexSize;
    lock->count = count;
    return 0;
  }
  HRESULT Unlock() override {
    if (!locked) return -1;
    locked = false;
    return 0;
  }

  std::vector<uint8_t> bytes;
  // Counts 16-bit units, not bytes: CreateIndexBuffer allocates count * indexSize * 2, so 6
  // indices of size 2 take 24 bytes.
  uint8_t indexSize = 1;
  int32_t count = 0;
  bool locked = false;
  bool failLocks = false;
};

// A cached setter asks Setter first, comparing the new value with the field the base still holds,
// and only then lets the base store it. When Setter reports failure the base is not called, so the
// old value stays in place. Comparing after the base call would find the values equal, and the
// filter would drop real changes.
class TRecordingDevice : public TREDevice {
 public:
  struct Upload {
    bool pixel;
    int32_t first;
    std::vector<TEVector4> registers;
  };
  // Bound objects are noted as bare pointers without a reference: compare them, but do not follow
  // them once the object may be gone.
  struct Draw {
    int32_t type;
    int32_t first;  // first vertex (DrawPrimitives); the vertex count of user primitives
    int32_t primitives;
    TREVertexBuffer* buffer;  // bound at stream 0
    TREVertexDeclaration* declaration;
    TREVertexShader* vertexShader;
    TREPixelShader* pixelShader;
  };

  TRecordingDevice() {
    vertexShaderMajor = 2;
    pixelShaderMajor = 2;
  }

  bool filter = false;
  bool record = true;            // keep names, uploads and draws (off: only count)
  // Compared by text, one name at a time, when buffers, declarations, shaders and textures are
  // created, in the setters and in DrawPrimitives. The string is not copied and must outlive its
  // use.
  const char* failOn = nullptr;  // a call of this name answers -7
  int32_t splitScreenGap = 0;
  // Written before the checks, so a refused shader leaves its size here too.
  int32_t lastCodeSize = -1;  // byte code size of the last shader asked for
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
  // Empties the logs only. States, bindings, the ring's contents, its write position and its lock
  // list go on as they were, so vertices drawn after a Reset are appended behind the earlier ones
  // while they fit.
  void Reset() {
    calls.clear();
    uploads.clear();
    draws.clear();
    hardwareCalls = 0;
  }
  // The cast holds because CreateVertexBuffer below makes buffers of this class only. There is no
  // ring to use after ReleaseInternalObjects.
  TMemoryVertexBuffer* Ring() const { return dynamicVertexBuffer.As<TMemoryVertexBuffer>(); }

  // Lifecycle as a platform device runs it.
  HRESULT CreateDevice(TPlatformWindow* window) override {
    HRESULT result = TREDevice::CreateDevice(window);
    if (result < 0) return result;
    if ((result = CreateDefaultObjects()) < 0) return result;
    return CreateInternalObjects();
  }
  HRESULT CreateInternalObjects() override {
    const HRESULT result = TREDevice::CreateInternalObjects();
    return result < 0 ? result : CreateDynamicVertexBuffer(this);
  }
  HRESULT ReleaseInternalObjects() override {
    dynamicVertexBuffer.ReleaseRef();
    return TREDevice::ReleaseInternalObjects();
  }
  int32_t GetSplitScreenGap() const override { return splitScreenGap; }

  // Device objects in memory. Formats are valid as the platform device
  // validates them; adapting repairs the element groups.
  HRESULT ValidateVertexFormat(const TREVertexFormat& format) override {
    return format.IsWellFormed() && CheckPackedElementGroup(format, kElementBlendIndex) == 0 &&
                   CheckPackedElementGroup(format, kElementBlendWeightByte) == 0 &&
                   CheckFloatWeightOrder(format) == 0
               ? 0
               : -1;
  }
  HRESULT AdaptVertexFormat(TREVertexFormat* out, const TREVertexFormat& format) override {
    // Repairs work on the copy, so the caller's format stays as it was. Only a packed group that
    // fails its check is replaced, and the float weights are put in order last, on the elements
    // the replacements leave.
    out->CopyFrom(format);
    for (uint32_t code : {kElementBlendIndex, kElementBlendWeightByte})
      if (CheckPackedElementGroup(*out, code) < 0) ReplacePackedElementGroup(out, code);
    return ReorderFloatWeights(out);
  }
  HRESULT CreateVertexBuffer(TERef& out, const TREVertexBufferRequest& request) override {
    if (Failing("CreateVertexBuffer")) return -7;
    if (!request.format || request.vertexCount < 1) return E_FAIL;
    auto* buffer = new TMemoryVertexBuffer;
    buffer->format.CopyFrom(*request.format);
    buffer->vertexCount = request.vertexCount;
    // The cast comes before the product, which is then formed in size_t. The new bytes are zero,
    // so a test reads zeros where nothing was drawn yet.
    buffer->bytes.resize(static_cast<size_t>(request.vertexCount) * buffer->format.GetVertexSize());
    return Created(out, buffer, vertexBuffers);
  }
  HRESULT CreateIndexBuffer(TERef& out, const TREIndexBufferRequest& request) override {
    if (Failing("CreateIndexBuffer")) return -7;
    if (request.count < 1) return E_FAIL;
    auto* buffer = new TMemoryIndexBuffer;
    buffer->indexSize = request.indexSize;
    buffer->count = request.count;
    buffer->bytes.resize(static_cast<size_t>(request.count) * request.indexSize * 2);
    return Created(out, buffer, indexBuffers);
  }
  HRESULT CreateVertexDeclaration(TERef& out, const TREVertexDeclarationDesc& description) override {
    if (Failing("CreateVertexDeclaration")) return -7;
    // A declaration found for the description is handed out again without a new object and without
    // an entry in calls, so calls shows only declarations really made.
    if (TREVertexDeclaration* existing = FindVertexDeclaration(this, description)) {
      out = existing;
      return 0;
    }
    auto* declaration = new TREVertexDeclaration;
    declaration->description.CopyFrom(description);
    return Created(out, declaration, vertexDeclarations);
  }
  HRESULT CreateVertexShader(TERef& out, const void*, int32_t size) override {
    lastCodeSize = size;
    if (Failing("CreateVertexShader")) return -7;
    // The byte code itself is not read; a positive size is enough. The object is made only once
    // the size has passed, so E_FAIL leaves none behind.
    return size > 0 ? Created(out, new TREVertexShader, vertexShaders) : E_FAIL;
  }
  HRESULT CreatePixelShader(TERef& out, const void*, int32_t size) override {
    lastCodeSize = size;
    if (Failing("CreatePixelShader")) return -7;
    return size > 0 ? Created(out, new TREPixelShader, pixelShaders) : E_FAIL;
  }
  HRESULT CreateTexture(TERef& out, const TRETextureRequest& request) override {
    if (Failing("CreateTexture")) return -7;
    auto* texture = new TRETexture;
    texture->width = request.width;
    texture->height = request.height;
    texture->format = request.format;
    texture->levelCount = request.levels;
    return Created(out, texture, textures);
  }

  // Hooks, uploads and draws.
  void ApplyStencilEnable() override { Note("ApplyStencilEnable"); }
  void ApplyTwoSidedStencil() override { Note("ApplyTwoSidedStencil"); }
  void ApplyStencilFunction() override { Note("ApplyStencilFunction"); }
  void ApplyBackStencilFunction() override { Note("ApplyBackStencilFunction"); }
  void ApplyStencilOperations() override { Note("ApplyStencilOperations"); }
  void ApplyBackStencilOperations() override { Note("ApplyBackStencilOperations"); }
  void ApplyColorWriteMask() override { Note("ApplyColorWriteMask"); }
  void SetColorWriteMaskOfTarget(int32_t, uint32_t) override { Note("SetColorWriteMaskOfTarget"); }
  HRESULT ResolveCurrentTargetIfAny() override {
    Note("ResolveCurrentTargetIfAny");
    return 0;
  }
  HRESULT SetVertexShaderConstants(int32_t first, const TEVector4* data, int32_t count) override {
    return Uploaded(false, first, data, count);
  }
  HRESULT SetPixelShaderConstants(int32_t first, const TEVector4* data, int32_t count) override {
    return Uploaded(true, first, data, count);
  }
  HRESULT DrawUserPrimitives(int32_t type, const TREVertexList& list, int32_t primitives) override {
    Note("DrawUserPrimitives");
    // The vertices are not kept, only their count, which stands in first; buffer is null since no
    // vertex buffer takes part.
    draws.push_back(
        {type, list.GetCount(), primitives, nullptr, vertexDeclaration, vertexShader, pixelShader});
    return 0;
  }
  HRESULT DrawPrimitives(int32_t type, int32_t first, int32_t primitives) override {
    Note("DrawPrimitives");
    // Noted before the failure test, so a failed draw appears in calls but not in draws. The
    // creations test first and leave no entry when told to fail.
    if (Failing("DrawPrimitives")) return -7;
    if (record)
      draws.push_back(
          {type, first, primitives, boundVertexBuffer, vertexDeclaration, vertexShader, pixelShader});
    return 0;
  }

  // Bindings the base cannot make.
  HRESULT SetVertexBuffer(int32_t, TREVertexBuffer* buffer) override {
    // The stream number is ignored: one binding is kept, and a Draw reports it as stream 0.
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
    // A stage outside 0 to 7 counts as changed, and the range test stands first so that stages[s]
    // is not read out of bounds. What becomes of such a stage is left to the base. The other
    // texture setters follow the same pattern.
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
    // A stale constant lets the call through even when the mode is the same. The upload comes
    // after the base call, and is skipped when the filter held the setter back.
    if (Setter("SetFogMode", fogMode != v || fogConstantStale)) return -7;
    TREDevice::SetFogMode(v);
    if (Passed()) UploadFogAlphaConstant();
    return 0;
  }
  HRESULT SetFogColor(uint32_t v) override {
    if (Setter("SetFogColor", fogColor != v || fogColorStale)) return -7;
    TREDevice::SetFogColor(v);
    // Cleared only when the call went through; with the filter on, a repeat of the same colour is
    // then held back.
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
  HRESULT SetAlphaWriteEnable(uint8_t v) override {
    return Setter("SetAlphaWriteEnable", alphaWriteEnable != v) ? -7 : TREDevice::SetAlphaWriteEnable(v);
  }

 private:
  void Note(const char* name) {
    ++hardwareCalls;
    if (record) calls.push_back(name);
  }
  bool Failing(const char* name) const { return failOn && std::strcmp(failOn, name) == 0; }
  // Lists the new object as the platform device does and hands it out.
  HRESULT Created(TERef& out, TREDeviceResource* object, TREDeviceResourceList& list) {
    // The log gets the object's class name, not the method's: look for the class name in calls,
    // but give failOn the name of the Create method.
    Note(object->GetClassName());
    AddDeviceResource(&list, object, -1);
    out = object;
    // out must take its reference before this gives up the one from new, or the object could be
    // destroyed while being handed out.
    object->Release();
    return 0;
  }
  // Notes the call when it passes the filter; true when the test asked this
  // setter to fail.
  bool Setter(const char* name, bool changed) {
    // With the filter on, setting the current value again is not noted, yet the failure test still
    // runs, so failOn works on a repeated value too. passed_ holds the answer for the latest
    // setter only: read Passed before another setter runs.
    passed_ = !filter || changed;
    if (passed_) Note(name);
    return Failing(name);
  }
  bool Passed() const { return passed_; }
  HRESULT Uploaded(bool pixel, int32_t first, const TEVector4* data, int32_t count) {
    // The registers are copied, so the caller's array may change afterwards. A count of zero or
    // less is noted as a call with no registers; without that test a negative count would give the
    // vector a reversed range.
    Note(pixel ? "SetPixelShaderConstants" : "SetVertexShaderConstants");
    if (record)
      uploads.push_back({pixel, first, std::vector<TEVector4>(data, data + (count > 0 ? count : 0))});
    return 0;
  }

  bool passed_ = true;
};
