/*
 * Streams vertices into one dynamic ring buffer and builds rectangle, sprite, blur and copy draws
 * on top of it. Rectangle draws run from DrawTextureRect or BlurTexture through DrawRectangle and
 * DrawRectangleQuad into DrawDynamic, which reserves space with LockRingRange, writes, unlocks and
 * draws; sprites go to DrawDynamic directly. The shared state is the device: dynamicPosition marks
 * the next free vertex, stage 0 supplies the texture whose size normalises source rectangles, and
 * the viewport supplies the pixel scale. Textures and render targets must therefore be bound
 * before the helpers that measure them run.
 */
#include "render/Device/REImmediate.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"

namespace {

// Viewport pixels to clip space.
struct ScreenMapping {
  // Y is flipped because pixels count downwards and clip space upwards. In a 1280 x 720 viewport,
  // pixel (320, 180) becomes (-0.5, 0.5).
  float width, height;
  float X(float x) const { return 2.0f * x / width - 1.0f; }
  float Y(float y) const { return 1.0f - 2.0f * y / height; }
};

// Uses only the viewport's size, so the pixel coordinates fed to the mapping count from the
// viewport's own corner, not from the target's.
ScreenMapping MappingOf(const TREDevice& device) {
  return {static_cast<float>(device.viewport.right - device.viewport.left),
          static_cast<float>(device.viewport.bottom - device.viewport.top)};
}

// Fills four registers, so out needs room for four. The transpose puts each matrix column into one
// register, which lets a shader form each output component with one dot product.
void MatrixRegisters(TEVector4* out, const TEMatrix4x4& matrix) {
  TEMatrix4x4 transposed;
  MatrixTransposeInto(&transposed, matrix);
  std::memcpy(out, &transposed, sizeof(transposed));
}

// The matrix, or the one mapping 0..1 onto the rectangle.
const TEMatrix4x4& RectangleMatrix(const TEMatrix4x4* given, const TRERectangleRecord& record,
                                   TEMatrix4x4* scratch) {
  // The result may refer to scratch, so it holds only until scratch is filled again.
  // DrawRectangleQuad can reuse one scratch for both matrices because MatrixRegisters copies the
  // first out before the second is built.
  if (given) return *given;
  const TRERect rect = {record.left, record.top, record.right, record.bottom};
  SetTextureRectMatrix(scratch, rect, static_cast<float>(record.right - record.left),
                       static_cast<float>(record.bottom - record.top));
  return *scratch;
}

TRETexture* StageTexture(const TREDevice& device, int32_t stage) { return device.stages[stage].texture; }

TRERenderTarget* CurrentTarget(const TREDevice& device) { return device.renderTarget.As<TRERenderTarget>(); }

}  // namespace

// ---------------------------------------------------------------------------
// The dynamic ring

HRESULT LockRingRange(TREVertexBuffer* buffer, int32_t* position, int32_t capacity, int32_t vertexSize,
                      int32_t count, TREBufferLock* lock) {
  // Appends keep what earlier draws may still read; a range that no longer
  // fits starts the ring again and discards it.
  lock->append = 1;
  // Compares with the room left instead of adding, so the test cannot overflow. With capacity
  // 16384 and position 16380, four vertices still fit and append at byte 393120 for 24-byte
  // vertices; six do not, so they start at 0 with append off.
  if (count > capacity - *position) {
    *position = 0;
    lock->append = 0;
  }
  lock->offset = *position * vertexSize;
  lock->size = count * vertexSize;
  // The position is not advanced here. The caller needs it as the first vertex of its draw and
  // adds the count afterwards.
  return buffer->Lock(lock);
}

HRESULT CreateDynamicVertexBuffer(TREDevice* device) {
  TREVertexBufferRequest request;
  request.usage = kBufferDynamic;
  request.format = &device->dynamicFormat;
  request.vertexCount = kDynamicVertexCount;
  return device->CreateVertexBuffer(device->dynamicVertexBuffer, request);
}

HRESULT TREDevice::DrawDynamic(int32_t primitiveType, const void* vertices, int32_t vertexCount,
                               int32_t primitiveCount, uint8_t preformatted) {
  // A count above the ring's size could not fit even after a restart, and LockRingRange does not
  // check for it. A null pointer is accepted only with zero vertices.
  if (vertexCount < 0 || vertexCount > kDynamicVertexCount || (vertexCount > 0 && !vertices))
    return kDeviceFailed;
  auto* buffer = dynamicVertexBuffer.As<TREVertexBuffer>();
  if (!buffer) return kDeviceFailed;
  TREBufferLock lock;
  const HRESULT locked =
      LockRingRange(buffer, &dynamicPosition, kDynamicVertexCount, kDynamicVertexSize, vertexCount, &lock);
  if (locked < 0) return locked;
  // Written straight into the ring, colours in the hardware's order; the
  // caller's vertices stay as they are.
  uint8_t* out = lock.data;
  for (int32_t i = 0; i < vertexCount; ++i, out += kDynamicVertexSize) {
    TREDynamicVertex vertex;
    if (preformatted) {
      std::memcpy(&vertex, static_cast<const uint8_t*>(vertices) + i * sizeof(TREDynamicVertex),
                  sizeof(vertex));
    } else {
      // An input vertex is 20 bytes and matches the start of a ring vertex, so this copy fills
      // position and texture coordinates and leaves just the colour to set. White reads the same
      // in either byte order.
      std::memcpy(&vertex, static_cast<const uint8_t*>(vertices) + i * sizeof(TREInputVertex),
                  sizeof(TREInputVertex));
      vertex.color = 0xFFFFFFFFu;
    }
    vertex.color = HardwareColor(vertex.color);
    std::memcpy(out, &vertex, sizeof(vertex));
  }
  // The range has to be unlocked before the draw that reads it.
  buffer->Unlock(&lock);
  SetVertexBuffer(0, buffer);
  SetVertexDeclaration(positionTextureColorDeclaration.As<TREVertexDeclaration>());
  // LockRingRange may have put dynamicPosition back to 0, so the start vertex is read only now. It
  // moves on after the draw: four vertices drawn at 100 leave the next append at 104.
  DrawPrimitives(primitiveType, dynamicPosition, primitiveCount);
  dynamicPosition += vertexCount;
  return 0;
}

// ---------------------------------------------------------------------------
// Rectangles

namespace {

// The quad of a rectangle in clip space, as a triangle strip.
void RectangleQuad(const TREDevice& device, const TRERectangleRecord& record, TREDynamicVertex* out,
                   uint32_t colour) {
  const ScreenMapping map = MappingOf(device);
  const float left = map.X(static_cast<float>(record.left));
  const float right = map.X(static_cast<float>(record.right));
  const float top = map.Y(static_cast<float>(record.top));
  const float bottom = map.Y(static_cast<float>(record.bottom));
  // The order bottom right, bottom left, top right, top left makes the strip's two triangles share
  // the diagonal from bottom left to top right. Texture coordinates span 0..1 across the
  // rectangle, and the matrices in the vertex registers select the actual texture region.
  out[0] = {right, bottom, 0.0f, 1.0f, 1.0f, colour};
  out[1] = {left, bottom, 0.0f, 0.0f, 1.0f, colour};
  out[2] = {right, top, 0.0f, 1.0f, 0.0f, colour};
  out[3] = {left, top, 0.0f, 0.0f, 0.0f, colour};
}

// Both rectangles: `coloured` draws preformatted vertices of the colour with
// depth testing off; otherwise the record's depth test holds while depth
// testing is on.
HRESULT DrawRectangleQuad(TREDevice* device, const TRERectangleRecord& record, bool coloured,
                          uint32_t colour) {
  const bool depthOn = device->depthEnable != 0;
  // Depth testing is touched only if it was already on, so a record asking for the test cannot
  // switch it on for a caller that had it off.
  if (depthOn) device->SetDepthEnable(coloured ? 0 : record.depthTest);
  // The clamp keeps filtering at the rectangle's edges from pulling in texels from the opposite
  // side; the old mode is put back after the draw.
  const int32_t addressMode = device->stages[0].addressMode;
  device->SetTextureAddressMode(0, kAddressClamp);

  TEMatrix4x4 scratch;
  TEVector4 registers[8];
  MatrixRegisters(registers, RectangleMatrix(record.matrix1, record, &scratch));
  MatrixRegisters(registers + 4, RectangleMatrix(record.matrix2, record, &scratch));
  // Registers 20 to 23 carry the first matrix and 24 to 27 the second.
  HRESULT result = device->SetVertexShaderConstants(20, registers, 8);
  if (result < 0) return result;

  device->SetVertexDeclaration(device->positionTextureColorDeclaration.As<TREVertexDeclaration>());
  device->SelectVertexShader(record.vertexProgram, 1);

  TREDynamicVertex quad[4];
  RectangleQuad(*device, record, quad, colour);
  if (coloured) {
    result = device->DrawDynamic(kPrimitiveTriangleStrip, quad, 4, 2, 1);
  } else {
    TREInputVertex input[4];
    // Drops the colour, since DrawDynamic supplies white for vertices that are not preformatted.
    for (int i = 0; i < 4; ++i) input[i] = {quad[i].x, quad[i].y, quad[i].z, quad[i].u, quad[i].v};
    result = device->DrawDynamic(kPrimitiveTriangleStrip, input, 4, 2, 0);
  }
  if (result < 0) return result;

  if (depthOn) device->SetDepthEnable(1);
  device->SetTextureAddressMode(0, addressMode);
  // DrawDynamic leaves its own vertex declaration set; clearing it keeps later draws from
  // inheriting the ring's layout.
  device->SetVertexDeclaration(nullptr);
  return 0;
}

}  // namespace

HRESULT TREDevice::DrawRectangle(const TRERectangleRecord& record) {
  return DrawRectangleQuad(this, record, false, 0xFFFFFFFFu);
}

HRESULT TREDevice::DrawColoredRectangle(const TRERectangleRecord& record, uint32_t colour) {
  return DrawRectangleQuad(this, record, true, colour);
}

HRESULT DrawTextureRect(TREDevice* device, const TRERect& destination, const TRERect& source,
                        uint8_t depthTest) {
  TRETexture* texture = StageTexture(*device, 0);
  // Without a texture there is no size to turn source texels into 0..1 coordinates.
  if (!texture) return kDeviceFailed;
  TEMatrix4x4 matrix;
  SetTextureRectMatrix(&matrix, source, static_cast<float>(texture->width),
                       static_cast<float>(texture->height));
  TRERectangleRecord record;
  record.left = destination.left;
  record.top = destination.top;
  record.right = destination.right;
  record.bottom = destination.bottom;
  // The record keeps the address of a local matrix, which is enough because DrawRectangle copies
  // it into registers before returning. The second matrix stays null and falls back to the one
  // made from the rectangle.
  record.matrix1 = &matrix;
  record.vertexProgram = g_engineShaders.overlayVertex;
  record.depthTest = depthTest;
  return device->DrawRectangle(record);
}

namespace {
// A plain pointer that keeps nothing alive: whoever sets it must set null before the device goes
// away. While it is null, DrawToScreenRect draws nothing and reports success.
TREDevice* g_overlayDevice = nullptr;
}  // namespace

void SetOverlayDevice(TREDevice* device) { g_overlayDevice = device; }

TREDevice* GetOverlayDevice() { return g_overlayDevice; }

HRESULT TRETexture::DrawToScreen(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight) {
  // Uses the texture's own width and height, so one texel covers one pixel.
  return DrawToScreenRect({x, y, x + width, y + height}, screenWidth, screenHeight);
}

HRESULT TRETexture::DrawToScreenRect(const TRERect& rectangle, int32_t screenWidth, int32_t screenHeight) {
  TREDevice* device = g_overlayDevice;
  if (!device) return 0;
  const TEMatrix4x4& view = device->view.Get();
  // The view's translation is applied here in whole pixels, with fractions cut off. That is why
  // the view is replaced by the identity for the draw below.
  const int32_t left = static_cast<int32_t>(view.m[3][0]) + rectangle.left;
  const int32_t top = static_cast<int32_t>(view.m[3][1]) + rectangle.top;
  // Cut at the screen; the source loses what the destination loses, so the
  // texture is not stretched.
  const int32_t fullWidth = rectangle.right - rectangle.left;
  const int32_t fullHeight = rectangle.bottom - rectangle.top;
  const int32_t right = std::min(left + fullWidth, screenWidth);
  const int32_t bottom = std::min(top + fullHeight, screenHeight);
  // Also protects the divisions below: right can exceed left only if fullWidth is positive, and
  // the same holds for the height.
  if (right <= left || bottom <= top) return 0;
  // A 256-texel texture drawn 512 pixels wide from x 1000 on a 1280-pixel screen keeps 280 pixels,
  // so the source shrinks to 256 * 280 / 512 = 140 texels. The products are 64-bit so that large
  // sizes cannot overflow.
  const TRERect source = {0, 0, static_cast<int32_t>(int64_t{width} * (right - left) / fullWidth),
                          static_cast<int32_t>(int64_t{height} * (bottom - top) / fullHeight)};
  const TRERect destination = {left + 1, top + 1, right + 1, bottom + 1};
  // The current view must be pushed before the identity overwrites it, and popped on failure as
  // well as success, so the result is held until after the pop.
  device->viewStack.Add(view);
  device->SetViewTransform(IdentityMatrix());
  // Must precede DrawTextureRect, which takes the texture and its size from stage 0.
  device->SetTexture(0, this);
  const HRESULT result = DrawTextureRect(device, destination, source, 0);
  device->PopViewTransform();
  return result;
}

HRESULT DrawStageTexture(TREDevice* device) {
  TRETexture* texture = StageTexture(*device, 0);
  if (!texture) return kDeviceFailed;
  // Starts at 0, 0 wherever the viewport lies, because rectangle coordinates are relative to it.
  const TRERect destination = {0, 0, device->viewport.right - device->viewport.left,
                               device->viewport.bottom - device->viewport.top};
  const TRERect source = {0, 0, texture->width, texture->height};
  return DrawTextureRect(device, destination, source, 0);
}

// ---------------------------------------------------------------------------
// Sprites

HRESULT TREDevice::DrawScreenSprites(const TRESpriteBatch& batch) {
  if (batch.vertexCount < 0 || batch.vertexCount > kDynamicVertexCount ||
      (batch.vertexCount > 0 && !batch.vertices))
    return kDeviceFailed;
  const uint8_t depthWas = depthEnable;
  const int32_t cullWas = cullMode;
  SetDepthEnable(0);
  // With culling off, sprites show whatever their winding, including mirrored ones.
  SetCullMode(kCullNone);

  const ScreenMapping map = MappingOf(*this);
  // Converts into a separate array, leaving the batch's vertices in pixels for the caller. The
  // count was checked above, so the cast cannot turn a negative number into a huge size.
  std::vector<TREInputVertex> vertices(static_cast<size_t>(batch.vertexCount));
  for (size_t i = 0; i < vertices.size(); ++i) {
    const TREInputVertex& in = batch.vertices[i];
    vertices[i] = {map.X(in.x), map.Y(in.y), 0.0f, in.u, in.v};
  }

  TEVector4 registers[16];
  for (int32_t stage = 0; stage < 4; ++stage) {
    TEMatrix4x4 matrix;
    // A stage without a texture or rectangle keeps the identity, so its coordinates pass through
    // unchanged.
    MatrixIdentity(&matrix);
    TRETexture* texture = StageTexture(*this, stage);
    if (texture && batch.textureRects[stage])
      SetTextureRectMatrixF(&matrix, *batch.textureRects[stage], static_cast<float>(texture->width),
                            static_cast<float>(texture->height));
    MatrixRegisters(registers + 4 * stage, matrix);
  }
  // Four registers per stage: stage n starts at 20 + 4n, so stage 2 uses 28 to 31.
  HRESULT result = SetVertexShaderConstants(20, registers, 16);
  if (result < 0) return result;
  TREColor colour;
  // The ring's vertices are all white in this draw; the batch's two colours reach the pixel shader
  // as registers 0 and 1 instead.
  UnpackColor(batch.color1, &colour);
  TEVector4 packed = {colour.r, colour.g, colour.b, colour.a};
  if ((result = SetPixelShaderConstants(0, &packed, 1)) < 0) return result;
  UnpackColor(batch.color2, &colour);
  packed = {colour.r, colour.g, colour.b, colour.a};
  if ((result = SetPixelShaderConstants(1, &packed, 1)) < 0) return result;

  SelectVertexShader(g_engineShaders.minimapVertex, 1);
  result = DrawDynamic(batch.primitiveType, vertices.data(), batch.vertexCount, batch.primitiveCount, 0);
  if (result < 0) return result;

  SetDepthEnable(depthWas);
  SetCullMode(cullWas);
  SetVertexDeclaration(nullptr);
  return 0;
}

// ---------------------------------------------------------------------------
// Blur

void SetupBlurPass(TEMatrix4x4* out, TREDevice* device, float size, float weightScale, uint8_t vertical) {
  // The step is measured in the current target's pixels and the offset in the stage-0 texture's
  // texels, so both must be bound before this call.
  const TRERenderTarget* target = CurrentTarget(*device);
  const float width = target ? static_cast<float>(target->width) : 0.0f;
  const float height = target ? static_cast<float>(target->height) : 0.0f;
  // The step runs along one axis only, a quarter of size in pixels: size 4 on a 640-wide target
  // gives 1 / 640, exactly one pixel.
  const TEVector4 step = vertical ? TEVector4{0.0f, size * 0.25f / height, 0.0f, 0.0f}
                                  : TEVector4{size * 0.25f / width, 0.0f, 0.0f, 0.0f};
  const TEVector4 weight = {weightScale * 0.2f, 0.0f, 0.0f, 0.0f};
  device->SetPixelShaderConstants(4, &step, 1);
  device->SetPixelShaderConstants(5, &weight, 1);
  MatrixIdentity(out);
  if (const TRETexture* texture = StageTexture(*device, 0)) {
    // Half a texel as a translation in the matrix's last row; for a 256-wide texture it is 0.5 /
    // 256, about 0.00195.
    out->m[3][0] = 0.5f / static_cast<float>(texture->width);
    out->m[3][1] = 0.5f / static_cast<float>(texture->height);
  }
}

HRESULT TREDevice::BlurTexture(TRETexture* source, TRERenderTarget* target, TRERenderTarget* intermediate,
                               const TREBlurParameters& parameters, TRETexture* stage1Texture) {
  const uint8_t alphaTestWas = alphaTestEnable;
  const uint8_t depthWas = depthEnable;
  const int32_t blendWas = blendMode;
  SetAlphaTestEnable(0);
  SetTextureFilter(0, kFilterLinear);
  SetTextureAddressMode(0, kAddressClamp);
  SetTextureAddressMode(1, kAddressWrap);
  SetTexture(1, stage1Texture);
  SetBlendMode(kBlendOff);

  TREBindingRecord binding;
  binding.resolve[0] = 1;
  TEMatrix4x4 matrix;
  TRERectangleRecord record;
  record.right = source ? source->width : 0;
  record.bottom = source ? source->height : 0;
  // One record serves both passes. It points at matrix, which SetupBlurPass refills before each
  // draw, while the rectangle keeps the source's size throughout.
  record.matrix1 = &matrix;
  record.vertexProgram = g_engineShaders.filter4Vertex;

  struct Pass {
    TRERenderTarget* target;
    TRETexture* texture;
    float weightScale;
    uint8_t vertical;
  };
  // The first pass blurs horizontally from source into intermediate at full weight; the second
  // blurs that result vertically into target, and only it uses the caller's weightScale.
  const Pass passes[2] = {
      {intermediate, source, 1.0f, 0},
      {target, intermediate ? intermediate->GetColorTexture() : nullptr, parameters.weightScale, 1}};
  // With horizontalOnly the result stays in intermediate and target is not drawn to.
  for (int32_t i = 0; i < (parameters.horizontalOnly ? 1 : 2); ++i) {
    // A pass whose target cannot be begun is skipped, and the loop goes on.
    if (BeginRenderTarget(passes[i].target, binding) < 0) continue;
    SelectPixelShader(g_engineShaders.filter4Pixel, 1);
    SetTexture(0, passes[i].texture);
    // Has to follow both BeginRenderTarget and SetTexture, since it reads the sizes of what they
    // bind.
    SetupBlurPass(&matrix, this, parameters.size, passes[i].weightScale, passes[i].vertical);
    const HRESULT result = DrawRectangle(record);
    if (result < 0) return result;
    ResolveCurrentTargetIfAny();
  }

  // Stage 0 ends up wrapping and empty rather than as it was found, so callers must bind their own
  // texture again.
  SetTextureAddressMode(0, kAddressWrap);
  SetTexture(0, nullptr);
  SetAlphaTestEnable(alphaTestWas);
  SetBlendMode(blendWas);
  SetDepthEnable(depthWas);
  return 0;
}

// ---------------------------------------------------------------------------
// Copies into the current target

HRESULT TREDevice::CopyRenderTarget(TRETexture* colour, TRETexture* depth, int32_t sourceOffset,
                                    int32_t height, int32_t destinationOffset) {
  const TRETexture* sized = colour ? colour : depth;
  if (!sized) return kDeviceFailed;
  const int32_t w = sized->width;
  const int32_t h = height == -1 ? sized->height : height;

  SetAlphaTestEnable(0);
  if (colour) {
    SetTexture(0, colour);
    SetColorWriteEnable(1);
    SetTextureFilter(0, kFilterPoint);
  } else {
    // A depth-only copy also puts the depth texture in stage 0, because DrawTextureRect measures
    // that stage. Colour writes are off, so only depth changes.
    SetTexture(0, depth);
    SetColorWriteEnable(0);
  }
  if (depth) {
    SetTexture(1, depth);
    SetDepthWriteEnable(1);
    // The comparison always passes, so the copied depth replaces the old value whether it is
    // nearer or farther.
    SetDepthFunction(kCompareAlways);
    SetTextureFilter(1, kFilterPoint);
    SelectPixelShader(g_engineShaders.textureAndDepthPixel, 1);
  } else {
    SelectPixelShader(g_engineShaders.texturePixel, 1);
    SetDepthWriteEnable(0);
  }

  // A texture of the target's size copies the viewport's region, else its
  // own size.
  const TRERenderTarget* target = CurrentTarget(*this);
  // Each axis is decided separately. With a viewport spanning 640 to 1280 on a 1280-wide target, a
  // 1280-wide texture copies columns 640 to 1280, but a 512-wide one copies 0 to 512.
  const bool fullWidth = target && w == target->width;
  const bool fullHeight = target && h == target->height;
  TRERect source = {fullWidth ? viewport.left : 0, fullHeight ? viewport.top : 0,
                    fullWidth ? viewport.right : w, fullHeight ? viewport.bottom : h};
  source.top += sourceOffset;
  source.bottom += sourceOffset;
  // The destination offset adds to the source offset: a height of 50 with offsets 100 and -100
  // reads rows 100 to 150 and writes rows 0 to 50.
  const TRERect destination = {source.left, source.top + destinationOffset, source.right,
                               source.bottom + destinationOffset};
  // Passing the depth test for depth copies keeps testing on during the draw, which depth writes
  // depend on.
  DrawTextureRect(this, destination, source, depth != nullptr);

  // The earlier states were not saved; a freshly initialised record is applied in their place.
  TRERenderStateRecord record;
  InitRenderStateRecord(&record);
  return ApplyStateBlock(record);
}

// ---------------------------------------------------------------------------
// Split-screen views

TRERect GetSplitViewRect(const TREDevice* device, int32_t width, int32_t height, int32_t layout,
                         int32_t view) {
  // Half the gap comes off each side of the horizontal split only: height 720 and gap 10 give rows
  // 0 to 355 and 365 to 720. Left and right halves touch, and an odd width gives its extra column
  // to the right.
  const int32_t gap = device->GetSplitScreenGap() / 2;
  const int32_t hw = width / 2;
  const int32_t hh = height / 2;
  switch (layout) {
    case 1:
      if (view == 0) return {0, 0, hw, height};
      if (view == 1) return {hw, 0, width, height};
      break;
    case 2:
      if (view == 0) return {0, 0, width, hh - gap};
      if (view == 1) return {0, hh + gap, width, height};
      break;
    case 3:
      if (view == 0) return {0, 0, hw, hh - gap};
      if (view == 1) return {hw, 0, width, hh - gap};
      if (view == 2) return {0, hh + gap, hw, height};
      if (view == 3) return {hw, hh + gap, width, height};
      break;
    default:
      break;
  }
  return {0, 0, width, height};
}

HRESULT SetSplitViewport(TREDevice* device, int32_t layout, int32_t view) {
  const TRERenderTarget* target = CurrentTarget(*device);
  const TRERect rect =
      GetSplitViewRect(device, target ? target->width : 0, target ? target->height : 0, layout, view);
  // The viewport takes left, right, top, bottom, unlike the rectangle's order, followed by the
  // full depth range 0 to 1.
  return device->SetViewport({rect.left, rect.right, rect.top, rect.bottom, 0.0f, 1.0f});
}
