// TDXDevice: device objects made on the graphics device, the bindings it
// records so that dying objects are unbound, the draws, the screen-quad
// buffer and the copies of the current render target for split-screen views.
#include <cstring>
#include <vector>

#include "platform/Graphics/GfxExtensions.h"
#include "render/D3D9/DXDevice.h"
#include "render/D3D9/DXFormats.h"
#include "render/D3D9/DXResources.h"
#include "render/Device/REFormatLists.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REShaderProgram.h"
#include "render/Surface/RECustomSurface.h"

using namespace plat::gfx;

namespace {

// Hands a new object to the reference and lists it on the device; the
// reference then holds the only count.
HRESULT HandOut(TERef& out, TREDeviceResource* object, TREDeviceResourceList* list, int32_t key = -1) {
  // No caller in this file passes a key, so every listed object goes in with -1. Depth buffers
  // pass a null list and are held by their reference alone.
  if (list) AddDeviceResource(list, object, key);
  out.Adopt(object);
  return 0;
}


// The kind is checked before the downcast. No buffer and a buffer of another class both give null,
// which SetVertexBuffer turns into an empty stream.
VertexBuffer* GraphicsBuffer(TREVertexBuffer* buffer) {
  return buffer && buffer->IsKindOf(TDXVertexBuffer::kClassId) ? static_cast<TDXVertexBuffer*>(buffer)->GetDirect3DBuffer()
                                                               : nullptr;
}


// Lends the surface without adding a count. A caller that passes it to code which releases it must
// call AddRef first, as CopyCurrentTargetTo does.
Surface* SurfaceOf(TRERenderSurface* surface) {
  return surface && surface->IsKindOf(TPCDXRenderSurface::kClassId) ? static_cast<TPCDXRenderSurface*>(surface)->surface
                                                                    : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Internal objects and formats

HRESULT TDXDevice::CreateInternalObjects() {
  // The steps run in order and the first failure ends them. What was made before it stays held
  // until ReleaseInternalObjects.
  HRESULT result = TREDevice::CreateInternalObjects();
  if (result < 0) return result;
  if ((result = CreateDynamicVertexBuffer(this)) < 0) return result;
  // 256 vertices of 24 bytes make a buffer of 6144 bytes, room for 64 quads of four vertices
  // before DrawQuad has to start again at 0.
  TREVertexBufferRequest request;
  request.usage = kBufferDynamic;
  request.format = &quadFormat;
  request.vertexCount = kQuadVertexCount;
  // The new buffer holds nothing yet, so a write position left over from an earlier buffer must
  // not carry over into DrawQuad.
  quadPosition = 0;
  return CreateVertexBuffer(quadBuffer, request);
}

HRESULT TDXDevice::ReleaseInternalObjects() {
  // The base result is dropped so that both buffers are released in any case. Until
  // CreateInternalObjects runs again, DrawQuad finds no quad buffer and fails.
  TREDevice::ReleaseInternalObjects();
  dynamicVertexBuffer.ReleaseRef();
  quadBuffer.ReleaseRef();
  return 0;
}

// Repairs the three group and order rules that ValidateVertexFormat checks. Total size and
// alignment are not looked at here, so an adapted format still has to pass that validation, which
// CreateVertexBuffer runs.
HRESULT TDXDevice::AdaptVertexFormat(TREVertexFormat* out, const TREVertexFormat& format) {
  // Element groups can be repaired; codes without a size cannot.
  if (format.HasUnsizedElement()) return kDeviceFailed;
  // The repairs work on this copy and the caller's format stays as it is. A packed group that
  // already passes its check is not rewritten.
  out->CopyFrom(format);
  for (uint32_t code : {kElementBlendIndex, kElementBlendWeightByte})
    if (CheckPackedElementGroup(*out, code) < 0) ReplacePackedElementGroup(out, code);
  ReorderFloatWeights(out);
  return 0;
}

HRESULT TDXDevice::ValidateVertexFormat(const TREVertexFormat& format) {
  const int32_t size = format.GetVertexSize();
  if (!format.IsWellFormed() || size <= 0 || size % 4 != 0 ||
      CheckPackedElementGroup(format, kElementBlendIndex) < 0 ||
      CheckPackedElementGroup(format, kElementBlendWeightByte) < 0 || CheckFloatWeightOrder(format) < 0)
    return kDeviceFailed;
  // Elements lie one after the other without gaps, so an element's offset is the sum of the sizes
  // before it. A 4-byte float, two single-byte elements and another float put the last one at
  // offset 6; 6 % 4 is 2, so the format is refused. Elements with one-byte components may start
  // anywhere.
  int32_t offset = 0;
  for (int32_t i = 0; i < format.GetCount(); ++i) {
    const uint32_t code = format.ElementAt(i);
    if (ComponentSize(ElementComponentType(code)) != 1 && offset % 4 != 0) return kDeviceFailed;
    offset += ElementSize(code);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Buffers

HRESULT TDXDevice::CreateVertexBuffer(TERef& out, const TREVertexBufferRequest& request) {
  // The reference is emptied before anything is checked, so after a failure the caller holds no
  // object, not the previous one.
  out.ReleaseRef();
  if (!request.format) return kDeviceFailed;
  HRESULT result = ValidateVertexFormat(*request.format);
  if (result < 0) return result;
  VertexBuffer* made = nullptr;
  // The graphics buffer comes first and the engine object only after it succeeded, so a failure
  // here leaves nothing to undo.
  result = CreateDirect3DVertexBuffer(*request.format, direct3DDevice, request.vertexCount, &made, request.usage);
  if (result < 0) return result;
  auto* buffer = new TDXVertexBuffer;
  buffer->usageFlags = request.usage;
  // The request only points at its format, so the buffer keeps its own copy. SetVertexBuffer reads
  // the kind and the stride from that copy at each bind.
  buffer->format.CopyFrom(*request.format);
  buffer->vertexCount = request.vertexCount;
  // Taken from the graphics buffer itself, not computed from the vertex count and stride.
  buffer->byteSize = made->Size();
  buffer->AttachDirect3DBuffer(made);
  return HandOut(out, buffer, &vertexBuffers);
}

HRESULT TDXDevice::SetVertexBuffer(int32_t stream, TREVertexBuffer* buffer) {
  if (!IsCreated() || !direct3DDevice) return kDeviceNotCreated;
  if (stream < 0 || stream >= kStreamCount) return kDeviceFailed;
  HRESULT result;
  // The path is chosen from the shader recorded at the time of this call, so the order of binding
  // matters: a buffer of kind 2 or 3 bound before its vertex shader goes through SetFVF and drops
  // the recorded declaration.
  if (!vertexShader && buffer) {
    const uint8_t kind = buffer->format.GetKind();
    if (kind == TREVertexFormat::kKindPositionNormalTexture || kind == TREVertexFormat::kKindTransformedTexture) {
      // Clears the shader on the device as well as in the record, so that the vertices go through
      // the fixed-function path whatever the device held before.
      if ((result = direct3DDevice->SetVertexShader(nullptr)) < 0) return result;
      // The code must match the vertex layout byte for byte. A transformed position is four floats
      // and one texture coordinate pair two, 16 + 8 = 24 bytes; position, normal and texture take
      // 12 + 12 + 8 = 32.
      const uint32_t fvf = kind == TREVertexFormat::kKindPositionNormalTexture ? (kFvfXyz | kFvfNormal | kFvfTex1)
                                                                               : (kFvfXyzRhw | kFvfTex1);
      if ((result = direct3DDevice->SetFVF(fvf)) < 0) return result;
      // The fixed-function code replaced the declaration on the device: the
      // next declaration set must reach it again.
      vertexDeclaration = nullptr;
    }
  }
  VertexBuffer* graphics = GraphicsBuffer(buffer);
  result = graphics ? direct3DDevice->SetStreamSource(static_cast<uint32_t>(stream), graphics, 0,
                                                      static_cast<uint32_t>(buffer->format.GetVertexSize()))
                    : direct3DDevice->SetStreamSource(static_cast<uint32_t>(stream), nullptr, 0, 0);
  // Recorded whatever the device answered, and without a count. UnbindVertexBuffer has to clear
  // the entry before the buffer is destroyed, or the pointer would outlive it.
  boundVertexBuffers[stream] = buffer;
  return result;
}

HRESULT TDXDevice::CreateIndexBuffer(TERef& out, const TREIndexBufferRequest& request) {
  out.ReleaseRef();
  // Unlike the vertex buffer, the engine object is made first, because the creating function fills
  // it in.
  auto* buffer = new TDXIndexBuffer;
  const HRESULT result =
      CreateDirect3DIndexBuffer(request.count, request.usage, buffer, direct3DDevice, request.indexSize);
  if (result < 0) {
    // The object is in no list and no reference yet, so this release gives up the count it was
    // made with.
    buffer->Release();
    return result;
  }
  return HandOut(out, buffer, &indexBuffers);
}

HRESULT TDXDevice::SetIndexBuffer(TREIndexBuffer* buffer) {
  IndexBuffer* graphics = buffer && buffer->IsKindOf(TDXIndexBuffer::kClassId)
                              ? static_cast<TDXIndexBuffer*>(buffer)->GetDirect3DBuffer()
                              : nullptr;
  // Without a graphics device the binding is still recorded and the result is 0, where
  // SetVertexBuffer refuses and records nothing.
  const HRESULT result = direct3DDevice ? direct3DDevice->SetIndices(graphics) : 0;
  boundIndexBuffer = buffer;
  return result;
}

// ---------------------------------------------------------------------------
// Depth buffers and textures

HRESULT TDXDevice::CreateDepthBuffer(TERef& out, const TREDepthBufferRequest& request) {
  out.ReleaseRef();
  // The format test comes before the device test, so an unsupported depth code answers
  // kDeviceFailed even while there is no graphics device.
  if (IsDepthBufferFormatSupported(request.width, request.height, request.format) < 0) return kDeviceFailed;
  if (!direct3DDevice) return kDeviceNotCreated;
  if (request.width < 1 || request.height < 1) return kDeviceFailed;
  Surface* surface = nullptr;
  // The two zeros are multisample quality level 0 and no discard, so the depth contents are kept
  // when another depth surface is set and this one comes back later.
  const HRESULT result = direct3DDevice->CreateDepthStencilSurface(
      static_cast<uint32_t>(request.width), static_cast<uint32_t>(request.height),
      DeviceDepthFormatOfCode(request.format), DeviceMultiSampleOfCode(request.multiSample), 0, 0, &surface);
  if (result < 0) return result;
  auto* buffer = new TDXDepthBuffer;
  buffer->surface = surface;
  buffer->width = request.width;
  buffer->height = request.height;
  buffer->format = request.format;
  buffer->multiSample = request.multiSample;
  return HandOut(out, buffer, nullptr);
}

HRESULT TDXDevice::SetDepthBuffer(TREDepthBuffer* buffer) {
  if (!IsCreated() || !direct3DDevice) return kDeviceFailed;
  if (!buffer) {
    depthBuffer.ReleaseRef();
    return direct3DDevice->SetDepthStencilSurface(nullptr);
  }
  // The base setter runs before the device call and its result is not used. A buffer that is not a
  // TDXDepthBuffer gives a null surface, which leaves the device without depth.
  TREDevice::SetDepthBuffer(buffer);
  Surface* surface = buffer->IsKindOf(TDXDepthBuffer::kClassId) ? static_cast<TDXDepthBuffer*>(buffer)->surface : nullptr;
  return direct3DDevice->SetDepthStencilSurface(surface);
}

HRESULT TDXDevice::CreateTextureObject(TERef& out, const TRETextureRequest& request, uint32_t usage, uint32_t pool) {
  out.ReleaseRef();
  if (!direct3DDevice) return kDeviceNotCreated;
  // A level count of 0 is allowed: Direct3D 9 then makes the whole mip chain down to 1 x 1, nine
  // levels for 256 x 128. Negative counts are refused before the cast to unsigned could turn them
  // into huge ones.
  if (request.width < 1 || request.height < 1 || request.levels < 0) return kDeviceFailed;
  auto* texture = new TDXTexture;
  HRESULT result = texture->InitFromRequest(request);
  Texture* made = nullptr;
  if (result >= 0)
    result = direct3DDevice->CreateTexture(static_cast<uint32_t>(request.width), static_cast<uint32_t>(request.height),
                                           static_cast<uint32_t>(request.levels), usage,
                                           DeviceFormatOfCode(request.format), pool, &made);
  // Reached with a failure from either the request or the device. The object is not listed yet, so
  // releasing it here is all the cleanup needed.
  if (result < 0) {
    texture->Release();
    return result;
  }
  texture->AttachDirect3DTexture(made);
  // The attached texture gives size and levels; the request the format.
  texture->format = request.format;
  return HandOut(out, texture, &textures);
}

HRESULT TDXDevice::CreateTextureFromFileData(TERef& out, const void* data, int32_t size) {
  out.ReleaseRef();
  if (!direct3DDevice || !data || size <= 0) return kDeviceFailed;
  Texture* made = nullptr;
  // The size is kept as in the file, without rounding to powers of two; the format comes from the
  // file, a full mip chain is made and no colour key is applied. A texture in the default pool has
  // to be released before the device can be reset.
  if (ext::CreateTextureFromFileInMemoryEx(direct3DDevice, data, static_cast<uint32_t>(size), ext::kDefaultNonPow2,
                                           ext::kDefaultNonPow2, ext::kDefault, 0, kFormatUnknown, kPoolDefault,
                                           ext::kDefault, ext::kDefault, 0, nullptr, nullptr, &made) < 0)
    return kDeviceFailed;
  auto* texture = new TDXTexture;
  texture->AttachDirect3DTexture(made);
  return HandOut(out, texture, &textures);
}

HRESULT TDXDevice::SetTexture(int32_t stage, TRETexture* texture) {
  // The base setter goes first and can refuse the binding; the graphics device is then left alone.
  const HRESULT result = TREDevice::SetTexture(stage, texture);
  if (result < 0 || !direct3DDevice) return result;
  // Stays null for no texture and for a texture of neither class, and setting null empties the
  // stage on the device.
  BaseTexture* graphics = nullptr;
  if (texture && texture->IsKindOf(TDXTexture::kClassId))
    graphics = static_cast<TDXTexture*>(texture)->GetDirect3DTexture();
  else if (texture && texture->IsKindOf(TDXCubeTexture::kClassId))
    graphics = static_cast<TDXCubeTexture*>(texture)->GetDirect3DTexture();
  return direct3DDevice->SetTexture(static_cast<uint32_t>(stage), graphics);
}

HRESULT TDXDevice::AdjustTextureFormat(int32_t* out, int32_t format) {
  *out = format == 3 ? 4 : format;
  return 0;
}

HRESULT TDXDevice::CreateCube(TERef& out, int32_t width, int32_t height, int32_t levels, int32_t format) {
  out.ReleaseRef();
  // The shape is checked before the device, so unequal sides answer kDeviceNotSupported even
  // without a graphics device.
  if (width != height) return kDeviceNotSupported;
  if (!direct3DDevice) return kDeviceNotCreated;
  if (width < 1 || levels < 0) return kDeviceFailed;
  CubeTexture* made = nullptr;
  // The managed pool keeps a system memory copy, so the cube lives through a device reset. It also
  // lets the faces be locked for the fill below, which a default pool texture without dynamic
  // usage would refuse.
  const HRESULT result = direct3DDevice->CreateCubeTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(levels),
                                                           0, DeviceFormatOfCode(format), kPoolManaged, &made);
  if (result < 0) return result;
  auto* cube = new TDXCubeTexture;
  cube->format = format;
  cube->width = width;
  cube->height = height;
  cube->AttachDirect3DTexture(made);
  // Each face its own colour (engine order, red lowest), so a face nothing
  // was drawn into shows.
  struct Face {
    int32_t face;
    uint32_t colour;
  };
  // With red in the low byte, 0x0000FF is red, 0xFFFF00 on face 3 is cyan and 0x00FFFF on face 5
  // is yellow.
  constexpr Face kFaces[] = {{0, 0x0000FF}, {2, 0x00FF00}, {4, 0xFF0000}, {1, 0x800080}, {3, 0xFFFF00}, {5, 0x00FFFF}};
  for (const Face& face : kFaces) {
    // Lock takes no face argument; currentFace has to be set before it, and goes back to 0 after
    // the loop.
    cube->currentFace = face.face;
    TRESurfaceRecord record;
    // A face that cannot be locked is left unfilled and the creation still succeeds.
    if (cube->Lock(&record, 0) < 0) continue;
    FillSurface(record, face.colour);
    cube->Unlock(&record, 0);
  }
  cube->currentFace = 0;
  return HandOut(out, cube, &textures);
}

HRESULT TDXDevice::CreateCubeTexture(TERef& out, int32_t width, int32_t height, int32_t levels, int32_t format) {
  return CreateCube(out, width, height, levels, format);
}

HRESULT TDXDevice::CreateCubeTextureFromDesc(TERef& out, const TRETextureRequest& request) {
  return CreateCube(out, request.width, request.height, request.levels, request.format);
}

// ---------------------------------------------------------------------------
// Copies of the current render target

HRESULT TDXDevice::CopyCurrentTarget(Surface* destination, int32_t width, int32_t height, int32_t split, int32_t view) {
  TRERenderTarget* current = renderTarget.As<TRERenderTarget>();
  // The destination arrives with a count that this method gives back on every path, this early one
  // included. Callers must hand over a count of their own and not release it again.
  if (!destination || !current || !direct3DDevice) {
    if (destination) destination->Release();
    return kDeviceFailed;
  }
  Surface* source = SurfaceOf(current->GetRenderSurface());
  uint32_t filter = plat::gfx::kFilterLinear;
  bool held = false;
  // Without a render surface the source is the top level of the colour texture, copied with point
  // filtering. That surface comes with a count, which `held` remembers for the release below; the
  // render surface is only borrowed.
  if (!source) {
    source = TopLevelSurface(current->GetColorTexture());
    filter = plat::gfx::kFilterPoint;
    held = source != nullptr;
  }
  HRESULT result = kDeviceFailed;
  if (source) {
    const TRERect region = GetSplitViewRect(this, width, height, split, view);
    const Rect to = {region.left, region.top, region.right, region.bottom};
    // The source is the top left part of the current viewport, whichever view is asked for; the
    // view only picks the destination region. For a viewport of 1280 x 720, split 1 copies 640 x
    // 720, split 2 copies 1280 x 360 and split 3 copies 640 x 360.
    int32_t copiedWidth = viewport.right - viewport.left, copiedHeight = viewport.bottom - viewport.top;
    if (split == 1 || split == 3) copiedWidth /= 2;
    if (split == 2 || split == 3) copiedHeight /= 2;
    const Rect from = {viewport.left, viewport.top, viewport.left + copiedWidth, viewport.top + copiedHeight};
    // StretchRect scales when the two rectangles differ in size, so the destination need not match
    // the viewport.
    result = direct3DDevice->StretchRect(source, &from, destination, &to, filter);
  }
  if (held) source->Release();
  destination->Release();
  return result;
}

HRESULT TDXDevice::CopyCurrentTargetTo(TRERenderTarget* target, int32_t split, int32_t view) {
  if (!target) return kDeviceFailed;
  // The colour texture wins over the surface here, the reverse of the order used for the source.
  // The count on its top level surface passes to CopyCurrentTarget.
  if (TRETexture* colour = target->GetColorTexture())
    return CopyCurrentTarget(TopLevelSurface(colour), colour->width, colour->height, split, view);
  Surface* surface = SurfaceOf(target->GetRenderSurface());
  if (!surface) return kDeviceFailed;
  // SurfaceOf only lends the surface and CopyCurrentTarget releases its destination; without this
  // count the target would lose its own.
  surface->AddRef();
  return CopyCurrentTarget(surface, surface->Width(), surface->Height(), split, view);
}

HRESULT TDXDevice::CopyCurrentTargetToTexture(TRETexture* texture, int32_t split, int32_t view) {
  if (!texture) return kDeviceFailed;
  // A texture without a top level surface gives a null destination, which CopyCurrentTarget
  // answers with kDeviceFailed.
  return CopyCurrentTarget(TopLevelSurface(texture), texture->width, texture->height, split, view);
}

HRESULT TDXDevice::ResolveCurrentTarget() {
  TRERenderTarget* current = renderTarget.As<TRERenderTarget>();
  Surface* source = current ? SurfaceOf(current->GetRenderSurface()) : nullptr;
  if (!binding.resolve[0] || !source || !current->GetColorTexture() || !direct3DDevice) return kDeviceFailed;
  Surface* destination = TopLevelSurface(current->GetColorTexture());
  if (!destination) return kDeviceFailed;
  // Null rectangles mean both surfaces in full, so the viewport plays no part in a resolve.
  const HRESULT result = direct3DDevice->StretchRect(source, nullptr, destination, nullptr, plat::gfx::kFilterLinear);
  destination->Release();
  return result;
}

HRESULT TDXDevice::ResolveCurrentTargetIfAny() {
  const HRESULT result = ResolveCurrentTarget();
  // For callers to whom nothing to resolve is no error. Any other failure code from the device
  // still gets through.
  return result == kDeviceFailed ? 0 : result;
}

// ---------------------------------------------------------------------------
// Declarations and shaders

HRESULT TDXDevice::CreateVertexDeclaration(TERef& out, const TREVertexDeclarationDesc& description) {
  // The search comes before the device check, so a declaration already made is shared even while
  // there is no graphics device.
  if (TREVertexDeclaration* existing = FindVertexDeclaration(this, description)) {
    out = existing;
    return 0;
  }
  out.ReleaseRef();
  if (!direct3DDevice) return kDeviceNotCreated;
  const TREDeclarationElement* entries = description.GetElements();
  const int32_t count = description.GetCount();
  std::vector<VertexElement> elements;
  // One device element can stand for several entries, so some branches move `i` on themselves.
  // They rely on the entries of a group following each other directly.
  for (int32_t i = 0; i < count; ++i) {
    const TREDeclarationElement& entry = entries[i];
    const uint32_t code = entry.code;
    VertexElement element;
    element.stream = static_cast<uint16_t>(entry.stream);
    element.offset = static_cast<uint16_t>(entry.offset);
    element.method = kDeclMethodDefault;
    // These entries make no element. The bytes they cover stay as a gap, because the other
    // elements take their offsets from their own entries.
    if (code == kElementPadding1 || ElementComponentType(code) == 5) continue;
    // Single floats at usage index 10: a vertex shader reads them as POSITION10 and PSIZE10.
    if (code == 0x000C0000u || code == 0x00140000u) {
      element.type = kDeclFloat1;
      element.usage = code == 0x000C0000u ? kUsagePosition : kUsagePointSize;
      element.usageIndex = 10;
    } else if (ElementComponentType(code) == 1) {
      // Four byte entries packed into one colour.
      element.offset = static_cast<uint16_t>(entry.offset & ~3);
      // The offset was rounded down to a multiple of 4, so a group whose first entry lies at
      // offset 14 is read from 12. The device hands the colour type to the shader as four floats
      // from 0 to 1.
      element.type = kDeclColor;
      element.usage = DeclarationUsageOfElement(code);
      element.usageIndex = 0;
      // Together with the loop's own step this passes the other three bytes: a group that starts
      // at entry 2 is followed by entry 6.
      i += 3;
    } else if (code == 0x020D0000u) {
      // Usage index 1 makes this a second position, POSITION1 in a vertex shader.
      element.type = DeclarationTypeOfElement(code);
      element.usage = kUsagePosition;
      element.usageIndex = 1;
    } else if (code == kElementBlendWeight) {
      // The first weight's entry stands for the whole run. Three weights give one three-float
      // element, and `i` moves on by 2 so that the loop continues behind the third; more than
      // three still give three floats.
      const int32_t weights = description.CountFloatWeights();
      element.type = weights <= 1 ? kDeclFloat1 : weights == 2 ? kDeclFloat2 : kDeclFloat3;
      element.usage = DeclarationUsageOfElement(code);
      element.usageIndex = 0;
      if (weights > 1) i += weights - 1;
    } else if (code == kElementPositionW) {
      // The W component adds no element but widens the position just before it from three floats
      // to four. It must follow that position directly; after anything else the entry has no
      // effect.
      if (!elements.empty() && elements.back().usage == kUsagePosition) elements.back().type = kDeclFloat4;
      continue;
    } else {
      element.type = DeclarationTypeOfElement(code);
      element.usage = DeclarationUsageOfElement(code);
      element.usageIndex = static_cast<uint8_t>(ElementUsageIndex(code));
    }
    elements.push_back(element);
  }
  // Direct3D reads the elements up to this end marker, so it must come last.
  elements.push_back(kDeclEnd);
  VertexDeclaration* made = nullptr;
  const HRESULT result =
      direct3DDevice->CreateVertexDeclaration(elements.data(), static_cast<uint32_t>(elements.size()), &made);
  if (result < 0) return result;
  auto* declaration = new TDXVertexDeclaration;
  declaration->declaration = made;
  // An own copy, since SetVertexDeclaration compares descriptions long after the caller's may be
  // gone.
  declaration->description.CopyFrom(description);
  return HandOut(out, declaration, &vertexDeclarations);
}

HRESULT TDXDevice::SetVertexDeclaration(TREVertexDeclaration* declaration) {
  // Read before the base setter replaces it, as the comparison below needs the old declaration.
  TREVertexDeclaration* previous = vertexDeclaration;
  TREDevice::SetVertexDeclaration(declaration);
  // Null is not sent on: the device keeps its declaration. With none recorded, the next
  // declaration set is sent to the device even if it equals the old one.
  if (!declaration || !declaration->IsKindOf(TDXVertexDeclaration::kClassId) || !direct3DDevice) return 0;
  VertexDeclaration* graphics = static_cast<TDXVertexDeclaration*>(declaration)->declaration;
  // An equal description means the device already has this layout, so the call is saved. This
  // holds only while the record matches the device, which is why SetVertexBuffer clears it after
  // SetFVF.
  if (!graphics || (previous && previous->description.Equals(declaration->description))) return 0;
  return direct3DDevice->SetVertexDeclaration(graphics);
}

namespace {

// Vertex and pixel shaders alike: the graphics shader made from the byte
// code, kept by a new device object listed on the device.
template <class Object, class Graphics>
HRESULT CreateShaderObject(TERef& out, Device* device, const void* code, int32_t size,
                           int32_t (Device::*create)(const void*, uint32_t, Graphics**), TREDeviceResourceList* list) {
  out.ReleaseRef();
  if (!device) return kDeviceNotCreated;
  if (!code || size <= 0) return kDeviceFailed;
  Graphics* made = nullptr;
  // The caller's member pointer picks the vertex or the pixel shader creation; the checks around
  // it are the same for both.
  const HRESULT result = (device->*create)(code, static_cast<uint32_t>(size), &made);
  if (result < 0) return result;
  auto* shader = new Object;
  shader->shader = made;
  return HandOut(out, shader, list);
}

// Binds the shader's graphics shader (none for null); -1 for a shader
// without one.
template <class Object, class Engine, class Graphics>
HRESULT BindShader(Device* device, Engine* shader, int32_t (Device::*set)(Graphics*)) {
  Graphics* graphics = shader && shader->IsKindOf(Object::kClassId) ? static_cast<Object*>(shader)->shader : nullptr;
  // A real shader needs both its graphics shader and a device, while clearing the binding succeeds
  // even without a device.
  if (shader && (!graphics || !device)) return kDeviceFailed;
  return device ? (device->*set)(graphics) : 0;
}

}  // namespace

HRESULT TDXDevice::CreateVertexShader(TERef& out, const void* code, int32_t size) {
  return CreateShaderObject<TDXVertexShader>(out, direct3DDevice, code, size, &Device::CreateVertexShader,
                                             &vertexShaders);
}

HRESULT TDXDevice::CreatePixelShader(TERef& out, const void* code, int32_t size) {
  return CreateShaderObject<TDXPixelShader>(out, direct3DDevice, code, size, &Device::CreatePixelShader,
                                            &pixelShaders);
}

// A shader is recorded once bound; none is recorded whatever the device says.
HRESULT TDXDevice::SetVertexShader(TREVertexShader* shader) {
  const HRESULT result = BindShader<TDXVertexShader>(direct3DDevice, shader, &Device::SetVertexShader);
  // A failed bind leaves the earlier record in place. Null has to be recorded regardless, because
  // UnbindVertexShader comes this way for a shader about to be destroyed.
  if (result >= 0 || !shader) TREDevice::SetVertexShader(shader);
  return result;
}

HRESULT TDXDevice::SetPixelShader(TREPixelShader* shader) {
  const HRESULT result = BindShader<TDXPixelShader>(direct3DDevice, shader, &Device::SetPixelShader);
  if (result >= 0 || !shader) TREDevice::SetPixelShader(shader);
  return result;
}

HRESULT TDXDevice::SetVertexShaderConstants(int32_t first, const TEVector4* data, int32_t count) {
  // An empty range succeeds before the other arguments are looked at. SetPixelShaderConstants
  // instead refuses a negative count.
  if (count <= 0) return 0;
  if (first < 0 || !data) return kDeviceFailed;
  // Writing straight to the device makes the cached registers differ from it, so none of them
  // counts as uploaded any more. A range that starts at or past the cached count cannot overlap
  // them and leaves the mark alone.
  if (first < vertexConstants.registers.GetCount()) vertexConstants.uploaded = 0;
  return direct3DDevice ? direct3DDevice->SetVertexShaderConstantF(static_cast<uint32_t>(first), &data->x,
                                                                   static_cast<uint32_t>(count))
                        : 0;
}

HRESULT TDXDevice::SetPixelShaderConstants(int32_t first, const TEVector4* data, int32_t count) {
  if (first < 0 || count < 0 || (count > 0 && !data)) return kDeviceFailed;
  // The same rule as for the vertex registers: a direct write into the cached range ends the match
  // between cache and device.
  if (first < pixelConstants.registers.GetCount()) pixelConstants.uploaded = 0;
  return direct3DDevice ? direct3DDevice->SetPixelShaderConstantF(static_cast<uint32_t>(first),
                                                                  data ? &data->x : nullptr,
                                                                  static_cast<uint32_t>(count))
                        : 0;
}

// ---------------------------------------------------------------------------
// Draws

HRESULT TDXDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count) {
  return direct3DDevice ? direct3DDevice->DrawPrimitive(type, startVertex, count) : kDeviceNotCreated;
}

HRESULT TDXDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minVertex, uint32_t vertexCount,
                                        uint32_t startIndex, uint32_t count) {
  return direct3DDevice ? direct3DDevice->DrawIndexedPrimitive(type, baseVertex, minVertex, vertexCount, startIndex, count)
                        : kDeviceNotCreated;
}

HRESULT TDXDevice::DrawPrimitives(int32_t type, int32_t start, int32_t count) {
  const uint32_t primitive = DevicePrimitiveOfType(type);
  // Tested before the drawing switch, so an unknown type is reported even while drawing is off.
  if (primitive == 0) return kDeviceNotSupported;
  if (!drawingEnabled) return 0;
  ++sceneDrawCount;
  // Only triangle lists add to the scene totals here: 10 triangles count as 10 primitives and 30
  // vertices. Strips, such as those from DrawQuad, raise the draw count alone.
  if (type == ::kPrimitiveTriangleList) {
    scenePrimitiveCount += count;
    sceneVertexCount += 3 * count;
  }
  return DrawPrimitive(primitive, static_cast<uint32_t>(start), static_cast<uint32_t>(count));
}

HRESULT TDXDevice::DrawIndexedPrimitives(int32_t type, int32_t first, int32_t end, int32_t startIndex, int32_t count) {
  const uint32_t primitive = DevicePrimitiveOfType(type);
  if (primitive == 0) return kDeviceNotSupported;
  // The totals grow for every known type and even while drawing is off, unlike in DrawPrimitives;
  // only the draw count waits for the switch.
  scenePrimitiveCount += count;
  sceneVertexCount += end - first;
  if (!drawingEnabled) return 0;
  ++sceneDrawCount;
  // `end` is exclusive: first 100 and end 124 announce 24 vertices from 100 on. The base vertex is
  // 0, so the indices count from the start of the buffer.
  return DrawIndexedPrimitive(primitive, 0, static_cast<uint32_t>(first), static_cast<uint32_t>(end - first),
                              static_cast<uint32_t>(startIndex), static_cast<uint32_t>(count));
}

HRESULT TDXDevice::DrawUserPrimitives(int32_t type, const TREVertexList& vertices, int32_t count) {
  if (DevicePrimitiveOfType(type) == 0) return 0;
  TREVertexBufferRequest request;
  request.usage = kBufferDynamic;
  request.format = &vertices.GetFormat();
  request.vertexCount = vertices.GetCount();
  // Holds the only count on the buffer, which therefore goes on every return, the failing ones
  // included.
  TERef made;
  HRESULT result = CreateVertexBuffer(made, request);
  if (result < 0) return result;
  auto* buffer = made.As<TREVertexBuffer>();
  TREBufferLock lock;
  if ((result = buffer->Lock(&lock)) < 0) return result;
  std::memcpy(lock.data, vertices.GetData(),
              static_cast<size_t>(vertices.GetCount()) * static_cast<size_t>(vertices.GetStride()));
  buffer->Unlock(&lock);
  if ((result = SetVertexBuffer(0, buffer)) < 0) return result;
  result = DrawPrimitives(type, 0, count);
  // Must come before `made` goes out of scope, since the stream record holds no count. Stream 0 is
  // empty afterwards, so the next draw has to bind its own buffer. The draw's result is the one
  // returned.
  SetVertexBuffer(0, nullptr);
  return result;
}

HRESULT TDXDevice::DrawQuad(const void* vertices) {
  auto* buffer = quadBuffer.As<TREVertexBuffer>();
  if (!buffer) return kDeviceFailed;
  TREBufferLock lock;
  // The lock may move quadPosition back to 0, so the draw below must read it afterwards. At 252
  // the four vertices still fit, 252 + 4 = 256; at 256 writing starts over at 0.
  HRESULT result =
      LockRingRange(buffer, &quadPosition, kQuadVertexCount, quadFormat.GetVertexSize(), 4, &lock);
  if (result < 0) return result;
  std::memcpy(lock.data, vertices, static_cast<size_t>(4 * quadFormat.GetVertexSize()));
  buffer->Unlock(&lock);
  if ((result = SetVertexBuffer(0, buffer)) < 0) return result;
  result = DrawPrimitives(::kPrimitiveTriangleStrip, quadPosition, 2);
  // Moved on only after the draw, which uses the old value as its start vertex. The step is taken
  // even when the draw fails.
  quadPosition += 4;
  return result;
}

HRESULT TDXDevice::FillRectangle(const TRERect& rectangle, uint32_t colour) {
  // The pixel program has to be selected before its constant is written and the rectangle drawn.
  HRESULT result = SelectPixelShader(RegisterPixelShaderName("Fill"), 1);
  if (result < 0) return result;
  TREColor unpacked;
  UnpackColor(colour, &unpacked);
  // Register 0 receives red, green, blue and alpha in x, y, z and w.
  const TEVector4 value = {unpacked.r, unpacked.g, unpacked.b, unpacked.a};
  SetPixelShaderConstants(0, &value, 1);
  TRERectangleRecord record;
  record.left = rectangle.left;
  record.top = rectangle.top;
  record.right = rectangle.right;
  record.bottom = rectangle.bottom;
  record.vertexProgram = g_engineShaders.overlayVertex;
  return DrawRectangle(record);
}

// ---------------------------------------------------------------------------
// New objects and unbinding

HRESULT TDXDevice::NewVertexBuffer(TERef& out) {
  // The object is not put in the device's list and has no graphics buffer yet; CreateVertexBuffer
  // does both for the buffers it makes.
  out.Adopt(new TDXVertexBuffer);
  return 0;
}

HRESULT TDXDevice::NewIndexBuffer(TERef& out) {
  out.Adopt(new TDXIndexBuffer);
  return 0;
}

HRESULT TDXDevice::NewTexture(TERef& out) {
  out.Adopt(new TDXTexture);
  return 0;
}

HRESULT TDXDevice::UnbindVertexDeclaration(TREVertexDeclaration* declaration) {
  // Only the record is cleared, since SetVertexDeclaration does not pass null on to the device.
  return declaration && vertexDeclaration == declaration ? SetVertexDeclaration(nullptr) : 0;
}

HRESULT TDXDevice::UnbindVertexBuffer(TREVertexBuffer* buffer) {
  HRESULT result = 0;
  // The loop does not stop at the first match, as one buffer may be bound to several streams. The
  // result is that of the last stream cleared.
  for (int32_t stream = 0; stream < kStreamCount; ++stream) {
    if (!buffer || boundVertexBuffers[stream] != buffer) continue;
    result = SetVertexBuffer(stream, nullptr);
    // SetVertexBuffer returns before recording anything when the device is not created, so the
    // entry is cleared here as well; otherwise it would keep pointing at the dying buffer.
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
  for (int32_t stage = 0; texture && stage < ::kTextureStageCount; ++stage)
    if (stages[stage].texture == texture) return SetTexture(stage, nullptr);
  return 0;
}

HRESULT TDXDevice::UnbindVertexShader(TREVertexShader* shader) {
  // Goes through the setter so that the device and the record both let go; a shader that is not
  // the current one changes nothing.
  return shader && vertexShader == shader ? SetVertexShader(nullptr) : 0;
}

HRESULT TDXDevice::UnbindPixelShader(TREPixelShader* shader) {
  return shader && pixelShader == shader ? SetPixelShader(nullptr) : 0;
}
