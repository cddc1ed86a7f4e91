/*
 * Draws the finishing passes over the scene as full-screen draws, reading the scene texture, the
 * surface buffers and the shadow maps. A typical pass applies a state block, then binds its own
 * textures and pixel shader over it, draws, and hands back the first failure.
 * InitializePostProcess has to succeed first, because the blocks point at the buffers and textures
 * it creates. The grain, colour and depth-of-field setters store values that
 * SetPostProcessConstants later uploads, together with the blur factor and depth left by
 * ComputeMotionBlur. RenderPostProcess ends by saving the view's camera, and the next frame's edge
 * and blur work depends on that history.
 */
#include "render/Effects/REPostProcess.h"

#include <cmath>
#include <cstring>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Memory/EHeap.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REDevice.h"
#include "render/Device/REDeviceResource.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REShaderProgram.h"
#include "render/Device/REVertexFormat.h"
#include "render/Frame/RERenderer.h"
#include "render/Scene/RECamera.h"

namespace {

constexpr uint32_t kElementTexCoord2 = 0x01050001;
constexpr int32_t kDynamic = 8;
constexpr int32_t kBlendMultiply = 3;
constexpr int32_t kREPostProcessDynamicWriteOnly = 10;
// Pixels of reference-point movement at which the blur is full; a global
// setting starting at 90.
float motionBlurLimit = 90.0f;

// The field order is the vertex layout declared in CreateGeometry: position, image coordinates u
// and v, then a second pair s and t. Seven floats make the 28 bytes asserted below, so a new field
// needs a new element and a new kVertexBytes.
struct GridVertex {
  float x, y, z, u, v, s, t;
};
static_assert(sizeof(GridVertex) == TREPostProcess::kVertexBytes);

// Puts column c of the matrix into register c, so that a shader can form each output component
// with one dot product. The caller provides room for four registers.
void WriteTransposedRows(TEVector4* out, const TEMatrix4x4& m) {
  for (int32_t c = 0; c < 4; ++c) out[c] = {m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]};
}

// Multiplies a row vector by the matrix and does not divide by w, so a caller that wants a
// projected position divides itself.
TEVector4 TransformPoint(const TEVector4& p, const TEMatrix4x4& m) {
  TEVector4 out;
  float* o = &out.x;
  for (int32_t c = 0; c < 4; ++c) o[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + p.w * m.m[3][c];
  return out;
}

int32_t ViewportWidth(const TREDevice* d) { return d->viewport.right - d->viewport.left; }
int32_t ViewportHeight(const TREDevice* d) { return d->viewport.bottom - d->viewport.top; }

// Keeps infinity out of the shader registers when a size or setting is exactly zero; other values,
// negative ones included, are inverted as they are.
float InverseOrZero(float v) { return v != 0.0f ? 1.0f / v : 0.0f; }

TRERenderTarget* RendererMain(const TRERenderer* r) { return r ? r->MainTarget() : nullptr; }

// The renderer's surface buffers 1-3 (its main target's further outputs).
TRETexture* SurfaceBuffer(const TRERenderer* r, int32_t i) {
  TRERenderTarget* main = RendererMain(r);
  if (!main) return nullptr;
  // Any index other than 1 and 2 yields the third texture.
  return i == 1 ? main->GetAuxiliaryTexture1() : i == 2 ? main->GetAuxiliaryTexture2() : main->GetAuxiliaryTexture3();
}

TRETexture* ShadowTexture(const TRERenderer* r, bool farMap) {
  if (!r) return nullptr;
  TRERenderTarget* target = r->shadowMaps.GetShadowTarget(farMap ? r->shadowMaps.farMap : r->shadowMaps.nearMap);
  return target ? target->GetColorTexture() : nullptr;
}

// Runs every step of a pass and keeps the first failure, as the renderer's
// frame does: a missing program or texture does not leave the device half
// set up for the passes after it.
struct Steps {
  HRESULT first = 0;
  void operator()(HRESULT r) {
    // Negative results are failures. The sequence 0, -5, 1, -7 leaves -5: later failures do not
    // replace the first, and positive results are dropped.
    if (r < 0 && first >= 0) first = r;
  }
};

// The two shadow targets on stages 1 and 2, white outside their borders.
void BindShadowTargets(TREDevice* d, const TRERenderer* r, Steps& step) {
  for (int32_t stage : {1, 2}) {
    // The near map goes on stage 1 and the far map on stage 2.
    step(d->SetTexture(stage, ShadowTexture(r, stage == 2)));
    step(d->SetTextureBorderColor(stage, 0xFFFFFFFF));
    step(d->SetTextureAddressMode(stage, kAddressBorder));
  }
}

}  // namespace

TREPostProcess::TREPostProcess(TREEffectTrace* trace) : TREEffectBase(trace) {
  // The loop variable is a reference to the pointer, so each allocation lands in noise_ itself. A
  // failed allocation leaves null, which InitializePostProcess checks, as a constructor cannot
  // return a failure.
  for (uint8_t*& buffer : noise_) {
    buffer = static_cast<uint8_t*>(ThreadHeapAlloc(kNoiseBytes));
    if (buffer) std::memset(buffer, 0, kNoiseBytes);
  }
  // One float per grain texel: kNoiseBytes is used here as a count, 1024 for the 32 x 32 texture,
  // which makes 4096 bytes.
  phases_ = static_cast<float*>(ThreadHeapAlloc(sizeof(float) * kNoiseBytes));
  if (phases_)
    for (int32_t i = 0; i < kNoiseBytes; ++i) phases_[i] = 0.0f;
  for (TRERenderStateRecord* block : {&finalBlock, &stencilBlock, &shadowBlock, &emissiveBlock})
    InitRenderStateRecord(block);
}

// Frees the heap buffers, which Release leaves in place so that the object can be initialised
// again.
TREPostProcess::~TREPostProcess() {
  for (uint8_t* buffer : noise_) ThreadHeapFree(buffer);
  ThreadHeapFree(phases_);
}

TRETexture* TREPostProcess::GetColourTexture(int32_t i) const { return colourTextures[i].As<TRETexture>(); }
TRETexture* TREPostProcess::GetGrainTexture() const { return grainTexture.As<TRETexture>(); }

// ---- Set-up ----------------------------------------------------------------------------

void TREPostProcess::FillNoiseBytes(uint8_t* bytes) {
  for (int32_t i = 0; i < kNoiseBytes; ++i) {
    const double v = 256.0 * (static_cast<double>(RandomInt()) / 2147483648.0);
    // Dividing by 2^31 and scaling by 256 maps 1073741824 to 128. The clamp comes before the cast
    // because converting an out-of-range double to a byte is undefined.
    bytes[i] = static_cast<uint8_t>(v < 0.0 ? 0.0 : v > 255.0 ? 255.0 : v);
  }
}

void TREPostProcess::FillRandomPhases(float* phases) {
  // A value just below 2^31 rounds up to exactly 1.0f, so a phase of 1 can occur.
  for (int32_t i = 0; i < kNoiseBytes; ++i) phases[i] = static_cast<float>(RandomInt() / 2147483648.0);
}

HRESULT TREPostProcess::CreateGeometry(TREDevice* d) {
  TREVertexFormat format;
  // The elements are added in the order of GridVertex's fields; the two must change together.
  for (uint32_t code : {kElementPosition, kElementTexCoord, kElementTexCoord2}) format.AddElement(code);
  TREVertexDeclarationDesc description;
  description.FromFormat(format);
  HRESULT result = d->CreateVertexDeclaration(gridDeclaration, description);
  if (result >= 0) result = d->CreateVertexDeclaration(quadDeclaration, description);
  TREVertexBufferRequest request;
  request.usage = kREPostProcessDynamicWriteOnly;
  request.format = &format;
  request.vertexCount = kGridVertices;
  // The request points at the local format, which therefore has to outlive both buffer calls. Once
  // a step has failed, the checks on result skip the remaining ones.
  if (result >= 0) result = d->CreateVertexBuffer(gridBuffer, request);
  // The same request is reused for the quad with a new count: two triangles of three vertices.
  request.vertexCount = 6;
  if (result >= 0) result = d->CreateVertexBuffer(quadBuffer, request);
  return result;
}

// Copies plain pointers out of the references, so it must run after the textures and geometry
// exist, and again whenever they are recreated.
void TREPostProcess::FillStateBlocks() {
  const auto grid = gridBuffer.As<TREVertexBuffer>();
  const auto gridDecl = gridDeclaration.As<TREVertexDeclaration>();
  InitRenderStateRecord(&finalBlock);
  finalBlock.vertexBuffer = grid;
  finalBlock.vertexDeclaration = gridDecl;
  finalBlock.vertexShaderId = FindVertexShaderName("PostProcess");
  // Stages 1 to 4 hold the colour tables and the grain; the scene on stage 0 and the buffers on
  // stages 5 to 7 are bound by the passes.
  for (int32_t i = 0; i < 3; ++i) finalBlock.textures[1 + i] = GetColourTexture(i);
  finalBlock.textures[4] = GetGrainTexture();
  finalBlock.filters[0] = kFilterLinear;
  for (int32_t stage = 1; stage <= 6; ++stage) finalBlock.filters[stage] = kFilterPoint;
  finalBlock.fogMode = kFogOff;
  finalBlock.cullMode = kCullNone;
  finalBlock.depthEnable = 0;
  finalBlock.depthWriteEnable = 0;
  finalBlock.alphaTestEnable = 0;
  finalBlock.blendMode = kBlendOff;

  // No geometry or vertex shader is set here, since DrawViewportRect names the vertex program in
  // its own record.
  InitRenderStateRecord(&stencilBlock);
  stencilBlock.cullMode = kCullNone;
  stencilBlock.depthEnable = 0;
  stencilBlock.depthWriteEnable = 0;
  stencilBlock.fogMode = kFogOff;

  InitRenderStateRecord(&shadowBlock);
  shadowBlock.vertexBuffer = grid;
  shadowBlock.vertexDeclaration = gridDecl;
  shadowBlock.vertexShaderId = FindVertexShaderName("PostProcess");
  shadowBlock.cullMode = kCullNone;
  shadowBlock.depthEnable = 0;
  shadowBlock.depthWriteEnable = 0;
  shadowBlock.fogMode = kFogOff;

  InitRenderStateRecord(&emissiveBlock);
  emissiveBlock.vertexBuffer = quadBuffer.As<TREVertexBuffer>();
  emissiveBlock.vertexDeclaration = quadDeclaration.As<TREVertexDeclaration>();
  emissiveBlock.vertexShaderId = FindVertexShaderName("PostProcessEmissive");
  emissiveBlock.pixelShaderId = FindPixelShaderName("PostProcessEmissive");
  emissiveBlock.alphaTestEnable = 1;
  emissiveBlock.alphaReference = 0.01f;
  emissiveBlock.blendMode = kBlendAlpha;
  emissiveBlock.cullMode = kCullNone;
  emissiveBlock.depthEnable = 0;
  emissiveBlock.depthWriteEnable = 0;
  emissiveBlock.fogMode = kFogOff;
}

bool TREPostProcess::InitializePostProcess(TREDevice* device) {
  Note("InitializePostProcess");
  if (failInitialize || device == nullptr || !phases_ || !noise_[0] || !noise_[1] || !noise_[2]) return false;
  // Set before anything is created. If a later step fails, the device and the objects made so far
  // stay held until Release drops them.
  device_ = device;
  for (TERef& texture : colourTextures)
    if (CreateTextureFromRequest(device, 1, texture, 256, 1, 4, kDynamic, 0) < 0) return false;
  if (CreateTextureFromRequest(device, 1, grainTexture, kGridCells, kGridCells, 24, kDynamic, 0) < 0) return false;
  if (CreateGeometry(device) < 0) return false;
  FillStateBlocks();
  for (uint8_t* buffer : noise_) FillNoiseBytes(buffer);
  FillRandomPhases(phases_);
  // No real viewport is -1 wide, so together with the cleared flag this makes the next BeginView
  // fill the new vertex buffers.
  viewportWidth = viewportHeight = -1;
  gridReady = 0;
  return true;
}

void TREPostProcess::Release() {
  Note("ReleasePostProcess");
  for (TERef* ref : {&gridDeclaration, &gridBuffer, &quadDeclaration, &quadBuffer, &grainTexture, &colourTextures[0],
                     &colourTextures[1], &colourTextures[2]})
    ref->ReleaseRef();
  for (TRERenderStateRecord* block : {&finalBlock, &stencilBlock, &shadowBlock, &emissiveBlock})
    InitRenderStateRecord(block);
  // A later initialisation gets new, empty buffers, so the grid must not count as filled. The
  // noise, phases and view history are left as they are.
  gridReady = 0;
  device_ = nullptr;
}

// ---- Grid, grain and colour ---------------------------------------------------------------

void TREPostProcess::FillPostProcessGrid() {
  TREDevice* d = GetDevice();
  auto* grid = gridBuffer.As<TREVertexBuffer>();
  auto* quad = quadBuffer.As<TREVertexBuffer>();
  // This return and the next leave the stored size and gridReady unchanged, so a grid that was due
  // for filling is tried again by the next pass that checks it.
  if (!d || !grid || !quad) return;
  const int32_t w = ViewportWidth(d), h = ViewportHeight(d);
  TREBufferLock lock;
  if (grid->Lock(&lock) < 0 || !lock.data) return;
  uint8_t* out = lock.data;
  const float k = d->aspect;
  const float step = 1.0f / kGridCells;
  for (int32_t r = 0; r < kGridCells; ++r)
    for (int32_t c = 0; c < kGridCells; ++c) {
      // One random pair serves all four corners of a cell: it shifts the cell's s and t as a whole
      // without stretching them, while neighbouring cells get different shifts.
      const float a = RandomUnit(), b = RandomUnit();
      // Corners: bottom-left, bottom-right, top-left, top-right.
      GridVertex corner[4];
      for (int32_t i = 0; i < 4; ++i) {
        // Bit 0 of i steps one column right and bit 1 one row up, so i = 2 is the top-left corner.
        const int32_t cc = c + (i & 1), rr = r + (i >> 1);
        const float fx = cc * step, fy = rr * step;
        // Clip y grows upward while v grows downward, hence 1 - fy: the grid's bottom-left corner
        // is (-1, -1) with u, v = (0, 1). A cell spans aspect * w / 1024 in s and h / 1024 in t,
        // so at aspect 1 and a width of 2048 it covers 2 units of s. The density thus follows the
        // viewport size, which is why a resize needs a refill.
        corner[i] = {2.0f * fx - 1.0f,
                     2.0f * fy - 1.0f,
                     0.0f,
                     fx,
                     1.0f - fy,
                     (k * static_cast<float>(cc) + a) * static_cast<float>(w) / 1024.0f,
                     (static_cast<float>(kGridCells - r - (i >> 1)) + b) * static_cast<float>(h) / 1024.0f};
      }
      // Two triangles share the diagonal from bottom-right to top-left and wind the same way.
      const GridVertex cell[6] = {corner[0], corner[1], corner[2], corner[2], corner[1], corner[3]};
      // A cell takes 6 * 28 = 168 bytes, so row 1, column 0 starts at 32 * 168 = 5376.
      std::memcpy(out + sizeof(cell) * static_cast<size_t>(r * kGridCells + c), cell, sizeof(cell));
    }
  grid->Unlock(&lock);
  if (quad->Lock(&lock) >= 0 && lock.data) {
    // Here s and t repeat the corner's clip x and y instead of carrying random shifts.
    const GridVertex corners[6] = {{-1, -1, 0, 0, 1, -1, -1}, {1, -1, 0, 1, 1, 1, -1}, {-1, 1, 0, 0, 0, -1, 1},
                                   {1, -1, 0, 1, 1, 1, -1},   {1, 1, 0, 1, 0, 1, 1},   {-1, 1, 0, 0, 0, -1, 1}};
    std::memcpy(lock.data, corners, sizeof(corners));
    quad->Unlock(&lock);
  }
  viewportWidth = w;
  viewportHeight = h;
  gridReady = 1;
}

void TREPostProcess::SetColourCorrection(const uint32_t* const* tables, float strength) {
  Note("SetColourCorrection");
  // Stored before the early return, so a strength of 0 still reaches the shader although no table
  // is copied. The negated test below also turns away NaN.
  colourStrength = strength;
  if (!(strength > 0.0f) || !tables) return;
  for (int32_t i = 0; i < 3; ++i) {
    TRETexture* texture = GetColourTexture(i);
    TRESurfaceRecord record;
    // A missing table or failed lock skips that one texture, which keeps its earlier contents; the
    // others are still updated.
    if (!texture || !tables[i] || texture->Lock(&record, 0) < 0) continue;
    // One row of 256 colours; never more than the locked row holds.
    const int32_t bytes = record.pitch < kNoiseBytes ? record.pitch : kNoiseBytes;
    if (record.pixels && bytes > 0) std::memcpy(record.pixels, tables[i], static_cast<size_t>(bytes));
    texture->Unlock(&record, 0);
  }
}

void TREPostProcess::AnimateGrain(const float* settings, float seconds) {
  Note("AnimateGrain");
  // Reads four floats from settings, so the caller's array must hold at least that many.
  grainMix = settings[0];
  grainStrength = settings[1];
  grainScale = settings[2];
  grainTime += seconds;
  grainPeriod = settings[3];
  // At the end of a period the buffers move down one place and only the new last one is refilled,
  // so the grain does not jump. With period 1 and phase 0.5, m reaches 1.5, an even mix of the
  // second and third buffers; after the move m is 0.5, an even mix of the same two, now first and
  // second.
  if (grainPeriod <= grainTime) {
    uint8_t* first = noise_[0];
    noise_[0] = noise_[1];
    noise_[1] = noise_[2];
    noise_[2] = first;
    FillNoiseBytes(noise_[2]);
    grainTime = 0.0f;
  }
  TRETexture* texture = GetGrainTexture();
  TRESurfaceRecord record;
  if (!texture || texture->Lock(&record, 0) < 0) return;
  if (record.pixels) {
    // The 1024 texels match kNoiseBytes, so i also indexes the phases and the noise buffers.
    for (int32_t i = 0; i < kGridCells * kGridCells; ++i) {
      // A period of 0 or less would divide into NaN: the texel is the first
      // buffer's byte then.
      const float m = grainPeriod > 0.0f ? (phases_[i] + grainTime) / grainPeriod : 0.0f;
      float v;
      // Up to 1 the texel fades from the first buffer to the second, above 1 from the second to
      // the third. With m = 0.25 and bytes 100 and 200 it is 75 + 50 = 125.
      if (m <= 1.0f)
        v = std::trunc((1.0f - m) * noise_[0][i]) + std::trunc(m * noise_[1][i]);
      else
        v = std::trunc((2.0f - m) * noise_[1][i]) + std::trunc((m - 1.0f) * noise_[2][i]);
      // Rows are pitch bytes apart, which may be more than 32: texel 70 lies at 2 * pitch + 6. The
      // clamp matters for periods under 1: period 0.5, phase 1 and time 0.5 give m = 3 and weights
      // of -1 and 2.
      record.pixels[(i / kGridCells) * record.pitch + i % kGridCells] =
          static_cast<uint8_t>(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v);
    }
  }
  texture->Unlock(&record, 0);
}

void TREPostProcess::SetDepthOfField(const float* values, int32_t mode) {
  Note("SetDepthOfField");
  for (int32_t i = 0; i < 4; ++i) depthOfField[i] = values[i];
  for (int32_t i : {0, 2, 3})
    if (depthOfField[i] < 0.0f) depthOfField[i] = 0.0f;
  // Stored without a range check; RenderPostProcess maps modes 1 to 4 to a shader.
  depthOfFieldMode = mode;
}

// ---- Constants and motion blur -------------------------------------------------------

float TREPostProcess::MotionBlurFactor(float m, float width) {
  const float p = width > 0.0f ? 1.0f / width : 0.0f;
  // At width 1000, p is 0.001: 0.04 gives 0, 0.065 gives 0.025 / 0.09 = 0.28, and anything above
  // 0.09 gives 1 at the starting limit. When the width is not positive p is 0, and these two
  // returns catch every ordinary m before the division by zero below.
  if (m <= 40.0f * p) return 0.0f;
  if (m > motionBlurLimit * p) return 1.0f;
  // Rises to about 0.56 and then jumps to 1, as the shaders were tuned.
  return (m - 40.0f * p) / (motionBlurLimit * p);
}

namespace {

// The current view space to the view's previous clip space: the inverse of
// the device's camera matrix times the view's history matrix.
TEMatrix4x4 Reprojection(const TREDevice* d, const TREPostProcess::ViewHistory& h) {
  TEMatrix4x4 inverse, product;
  // A camera matrix that cannot be inverted is replaced by the identity, so the product is still
  // built from defined values.
  if (MatrixInverse(d->view.Get(), &inverse) < 0) MatrixIdentity(&inverse);
  MatrixMultiply(inverse, h.viewProjection.Get(), &product);
  return product;
}

}  // namespace

// Leaves its results in blurFactor and referenceDepth, so it has to run before
// SetPostProcessConstants for the same view. A bad view index returns 0 and leaves both fields
// alone.
float TREPostProcess::ComputeMotionBlur(int32_t view) {
  TREDevice* d = GetDevice();
  if (!d || view < 0 || view >= kViews) return 0.0f;
  // The reference point 20 units ahead of the camera, where it was seen
  // through the view's last frame.
  const TEVector4 reference = {0.0f, 0.0f, -20.0f, 1.0f};
  TEMatrix4x4 inverse;
  if (MatrixInverse(d->view.Get(), &inverse) < 0) MatrixIdentity(&inverse);
  // Going through the inverse and back returns the point to itself, so the depth is 20, apart from
  // rounding, whenever the matrix can be inverted.
  referenceDepth = -TransformPoint(TransformPoint(reference, inverse), d->view.Get()).z;
  const TEVector4 previous = TransformPoint(reference, Reprojection(d, history[view]));
  // Only sideways movement counts. A w of zero has no projected position and is taken as no
  // movement, as is a non-finite quotient on the next line.
  const float m = previous.w != 0.0f ? std::fabs(previous.x / previous.w) : 0.0f;
  blurFactor = MotionBlurFactor(std::isfinite(m) ? m : 0.0f, static_cast<float>(ViewportWidth(d)));
  return blurFactor;
}

HRESULT TREPostProcess::SetPostProcessConstants(int32_t view) {
  TREDevice* d = GetDevice();
  if (!d || view < 0 || view >= kViews) return -1;
  const TEVector4 vertex = {InverseOrZero(grainScale), 0.0f, 0.0f, 0.0f};
  HRESULT result = d->SetVertexShaderConstants(30, &vertex, 1);
  const float w = static_cast<float>(ViewportWidth(d)), h = static_cast<float>(ViewportHeight(d));
  const TRECamera* camera = renderer ? renderer->camera : nullptr;
  // Entry i goes to pixel register 20 + i, so the block covers registers 20 to 33, and entries not
  // assigned below are uploaded as zero.
  TEVector4 r[14] = {};
  // The mix splits the strength between two terms, the second divided by 3: mix 0.5 and strength
  // 0.02 give 0.01 and about 0.0033.
  r[0] = {colourStrength, d->aspect, (1.0f - grainMix) * grainStrength, grainMix * grainStrength / 3.0f};
  // Clip space is 2 units wide, so 2 / w is one pixel in it: 0.0015625 at a width of 1280.
  r[1] = {0.2f, 1000.0f, 2.0f * InverseOrZero(w), 2.0f * InverseOrZero(h)};
  // Registers 22-25 stay zero: no shader reads them.
  WriteTransposedRows(&r[6], Reprojection(d, history[view]));
  r[10] = {InverseOrZero(w), InverseOrZero(h), blurFactor, referenceDepth};
  if (camera) r[11] = {camera->environment[0], camera->environment[1], camera->environment[2], camera->environment[3]};
  const float farValue = depthOfField[1];
  r[12] = {depthOfField[0], depthOfField[1], depthOfField[2], depthOfField[3]};
  // A far value of 30 gives 1 / 870; 0 and 1 both make the difference zero and yield 0 rather than
  // infinity.
  r[13] = {InverseOrZero(farValue * farValue - farValue), static_cast<float>(depthOfFieldMode),
           InverseOrZero(depthOfField[0]), 0.0f};
  if (result >= 0) result = d->SetPixelShaderConstants(20, r, 14);
  return result;
}

// ---- Passes --------------------------------------------------------------------------

HRESULT TREPostProcess::SelectPixel(TREDevice* d, const char* name) {
  selectedPixelShader_ = FindPixelShaderName(name);
  return d->SelectPixelShader(selectedPixelShader_, 1);
}

HRESULT TREPostProcess::UploadShadowMatrices(TREDevice* d) {
  if (!renderer || !renderer->shadowsActive) return 0;
  // Fills registers 0 to 19, ending just below the block that SetPostProcessConstants starts at
  // 20, so neither upload overwrites the other.
  return d->SetPixelShaderConstants(0, renderer->shadowMaps.constants, 20);
}

HRESULT TREPostProcess::BeginView(TREDevice* d, int32_t view) {
  TREBindingRecord binding;
  binding.splitLayout = renderer ? renderer->appliedSplitLayout : 0;
  binding.viewIndex = view;
  Steps step;
  step(d->BeginRenderTarget(d->GetBackBufferTarget(), binding));
  // Compared after the view's target has begun, because views can differ in size and the grid fits
  // one size at a time.
  if (ViewportWidth(d) != viewportWidth || ViewportHeight(d) != viewportHeight || !gridReady) FillPostProcessGrid();
  return step.first;
}

HRESULT TREPostProcess::DrawGrid(TREDevice* d) {
  // The full-screen transform: the viewport's screen matrix, transposed
  // (the grid is laid out in clip space, so the identity).
  TEMatrix4x4 screen;
  MatrixIdentity(&screen);
  TEVector4 registers[4];
  WriteTransposedRows(registers, screen);
  Steps step;
  step(d->SetVertexShaderConstants(20, registers, 4));
  // Draws 6144 / 3 = 2048 triangles from the bound vertex buffer, so finalBlock must have been
  // applied before.
  step(d->DrawPrimitives(kPrimitiveTriangleList, 0, kGridVertices / 3));
  // RenderPostProcess binds the blur target's texture here; unbinding it keeps it from still being
  // an input when that target is drawn into again.
  d->SetTexture(6, nullptr);
  return step.first;
}

HRESULT TREPostProcess::DrawViewportRect(TREDevice* d) {
  TRERectangleRecord record;
  // The rectangle starts at 0 and uses the viewport's size, not its position. Callers select the
  // pixel shader beforehand.
  record.left = 0;
  record.top = 0;
  record.right = ViewportWidth(d);
  record.bottom = ViewportHeight(d);
  record.vertexProgram = FindVertexShaderName("Overlay");
  return d->DrawRectangle(record);
}

HRESULT TREPostProcess::RenderShadowStencil() {
  Note("RenderShadowStencil");
  TREDevice* d = GetDevice();
  if (!d || (renderer && renderer->renderMode != 0)) return 0;
  Steps step;
  const HRESULT cleared = d->Clear(4, 0, 1.0f, 0);
  // A device that does not support this clear is not counted as a failure of the pass.
  step(cleared == kDeviceNotSupported ? 0 : cleared);
  step(d->ApplyStateBlock(stencilBlock));
  step(SelectPixel(d, "PostProcessShadowStencil"));
  step(d->SetColorWriteEnable(0));
  d->SetStencilEnable(1);
  // The comparison always passes and the pass operation replaces, so every pixel the shader does
  // not discard gets the value 1. With colour and depth writes off, the stencil is all this draw
  // changes.
  d->SetStencilFunction({kCompareAlways, 1, 255});
  d->SetStencilOperations({kStencilKeep, kStencilKeep, kStencilReplace});
  step(d->SetTexture(6, SurfaceBuffer(renderer, 1)));
  step(d->SetTexture(7, SurfaceBuffer(renderer, 3)));
  step(d->SetTextureFilter(7, kFilterPoint));
  step(d->SetTextureMipFilter(7, kMipNone));
  step(DrawViewportRect(d));
  // Later draws then leave the stored stencil values unchanged.
  d->SetStencilOperations({kStencilKeep, kStencilKeep, kStencilKeep});
  return step.first;
}

HRESULT TREPostProcess::RenderShadows() {
  Note("RenderShadows");
  TREDevice* d = GetDevice();
  if (!d || !renderer) return 0;
  const uint32_t mode = renderer->shadowsActive ? renderer->settings.shadows.enableBits : 0;
  if (mode == 0 || renderer->settings.shadows.strength == 0.0f) return 0;
  Steps step;
  step(d->ApplyStateBlock(shadowBlock));
  // Multiplying darkens the image already in the target, while blending off writes the shader's
  // result directly.
  step(d->SetBlendMode(secondFlag ? kBlendOff : kBlendMultiply));
  BindShadowTargets(d, renderer, step);
  step(d->SetTexture(5, SurfaceBuffer(renderer, 1)));
  step(d->SetTexture(6, SurfaceBuffer(renderer, 3)));
  step(SetPostProcessConstants(renderer->viewIndex));
  // The shadow maps' block: their matrices, strength and bias.
  step(UploadShadowMatrices(d));
  // Tuning takes precedence over the enable bits; otherwise a value of exactly 1 picks the
  // near-only shader.
  const char* shader = shadowTuning ? "PostProcessShadowTuning" : mode == 1 ? "PostProcessShadowNearOnly" : "PostProcessShadow";
  step(SelectPixel(d, shader));
  d->SetStencilEnable(1);
  step(DrawViewportRect(d));
  d->SetStencilEnable(0);
  // Undoes the border addressing from BindShadowTargets, as other passes use these stages for
  // different textures.
  for (int32_t stage : {1, 2}) d->SetTextureAddressMode(stage, kAddressWrap);
  // The block took the frame's registers: the passes after this one read
  // the frame's again.
  step(d->FlushPixelShaderConstants());
  return step.first;
}

HRESULT TREPostProcess::RenderEmissive(TRETexture* sceneLight) {
  Note("RenderEmissive");
  TREDevice* d = GetDevice();
  const int32_t debugView = renderer ? renderer->renderMode : 0;
  if (!d || (debugView != 0 && debugView != 6)) return 0;
  Steps step;
  step(d->ApplyStateBlock(emissiveBlock));
  step(d->SetTexture(0, sceneLight));
  // This pass does not call SetPostProcessConstants, so it sends vertex register 30 itself.
  const TEVector4 scale = {InverseOrZero(grainScale), 0.0f, 0.0f, 0.0f};
  step(d->SetVertexShaderConstants(30, &scale, 1));
  if (debugView == 6) {
    // Mode 6 shows the emissive map by itself, so the block's alpha blending is switched off; this
    // has to follow ApplyStateBlock, which would turn it on again.
    step(d->SetBlendMode(kBlendOff));
    step(SelectPixel(d, "PostProcessEmissiveMap"));
  } else {
    step(SelectPixel(d, "PostProcessEmissive"));
  }
  step(DrawViewportRect(d));
  return step.first;
}

HRESULT TREPostProcess::RenderEdges(int32_t view) {
  TREDevice* d = GetDevice();
  // The constants include a reprojection through the view's saved camera, so a view without
  // history is skipped.
  if (!d || !edgeSmoothing || view < 0 || view >= kViews || !history[view].valid) return 0;
  Steps step;
  step(UploadShadowMatrices(d));
  step(BeginView(d, view));
  step(SetPostProcessConstants(view));
  step(d->ApplyStateBlock(finalBlock));
  step(d->SetTexture(0, renderer ? renderer->sceneTexture : nullptr));
  step(d->SetTexture(5, SurfaceBuffer(renderer, 1)));
  step(d->SetTexture(7, SurfaceBuffer(renderer, 3)));
  step(SelectPixel(d, "PostProcessEdge"));
  step(DrawGrid(d));
  return step.first;
}

HRESULT TREPostProcess::RenderPostProcess(int32_t view) {
  Note("RenderPostProcess");
  TREDevice* d = GetDevice();
  if (!d || !renderer || view < 0 || view >= kViews) return -1;
  Steps step;
  step(UploadShadowMatrices(d));
  TRETexture* scene = renderer->sceneTexture;
  if (!scene) return step.first;
  const TEVector3 position = renderer->camera ? renderer->camera->GetPosition() : TEVector3{0.0f, 0.0f, 0.0f};
  step(RenderEdges(view));
  ViewHistory& h = history[view];
  // A view without history is not drawn: the call just saves its camera for the next frame.
  if (h.valid) {
    ComputeMotionBlur(view);
    step(SetPostProcessConstants(view));
    auto* blurTarget = renderer->halfTargetA.As<TRERenderTarget>();
    TRETexture* blurTexture = blurTarget ? blurTarget->GetColorTexture() : nullptr;
    TRETexture* noise = renderer->GetSystemTexture(kPerlinNoiseMap);
    if (!plainImage && blurFactor > 0.0f && blurTarget) {
      TREBlurParameters parameters;
      // The blur size follows the viewport width: 6.4 at 1280.
      parameters.size = 0.005f * static_cast<float>(ViewportWidth(d));
      parameters.weightScale = 0.6f;
      parameters.horizontalOnly = 1;
      SelectPixel(d, "Texture");
      step(d->BlurTexture(scene, blurTarget, blurTarget, parameters, noise));
    }
    // The blur drew into its own target, so the view's back buffer target is begun again before
    // the final draw.
    step(BeginView(d, view));
    step(d->ApplyStateBlock(finalBlock));
    step(d->SetTexture(0, scene));
    step(d->SetTexture(5, SurfaceBuffer(renderer, 1)));
    step(d->SetTexture(6, blurTexture));
    // Overrides the point filter finalBlock sets for stage 6, so it must come after the block is
    // applied.
    step(d->SetTextureFilter(6, kFilterLinear));
    step(d->SetTexture(7, SurfaceBuffer(renderer, 3)));
    const float dx = position.x - h.position.x, dy = position.y - h.position.y, dz = position.z - h.position.z;
    // A move of 10 units or more since the view's last frame counts as a cut and rules out the
    // blur shader: (6, 8, 0) gives exactly 100 and is one. The negated form makes a NaN distance a
    // cut too.
    const bool cut = !(dx * dx + dy * dy + dz * dz < 100.0f);
    const char* shader = nullptr;
    // Depth of field takes precedence, so the motion blur shader is not chosen while it is on.
    if (renderer->depthOfField) {
      static const char* const kModes[] = {nullptr, "PostProcessDepthOfFieldFast", "PostProcessDepthOfFieldSlow",
                                           "PostProcessDepthOfFieldCircleSmall",
                                           "PostProcessDepthOfFieldCircleBig"};
      if (depthOfFieldMode >= 1 && depthOfFieldMode <= 4) shader = kModes[depthOfFieldMode];
    } else if (motionBlur && blurTexture && noise && !cut) {
      shader = plainImage ? "PostProcessOrg" : blurFactor != 0.0f ? "PostProcess" : "PostProcessSimple";
    } else {
      shader = "PostProcessSimple";
    }
    // Depth of field in another mode keeps the previous pass's shader.
    if (shader) step(SelectPixel(d, shader));
    step(DrawGrid(d));
  }
  // Saved after the edge pass and the blur have read the old values; any earlier, the frame would
  // be compared with itself and show no movement.
  h.viewProjection = d->viewProjection.Get();
  h.position = position;
  h.valid = 1;
  const HRESULT reset = d->ResetStates();
  step(reset);
  return step.first;
}

HRESULT TREPostProcess::RenderDebugView() {
  Note("RenderDebugView");
  TREDevice* d = GetDevice();
  if (!d || !renderer) return 0;
  // Drawn into the frame's current target: only the grid and the textures
  // are set up as for the final image.
  if (ViewportWidth(d) != viewportWidth || ViewportHeight(d) != viewportHeight || !gridReady) FillPostProcessGrid();
  Steps step;
  step(d->ApplyStateBlock(finalBlock));
  step(d->SetTexture(0, renderer->sceneTexture));
  step(d->SetTexture(5, SurfaceBuffer(renderer, 1)));
  step(d->SetTexture(7, SurfaceBuffer(renderer, 3)));
  const int32_t debugView = renderer->renderMode;
  // Indexed by render mode. Modes with a null entry (0, 1, 8 and 9) and those outside 0 to 13 fall
  // back to the albedo view.
  static const char* const kViewsByNumber[] = {
      nullptr, nullptr, "PostProcessNormalMap", "PostProcessDepthMap", "SpecularDebug", "ReflectionDebug",
      "PostProcessEmissiveMap", "PostProcessObjectVelocity", nullptr, nullptr, "PostProcessShadowInfoA",
      "PostProcessShadowInfoB", "PostProcessShadowProjection", "PostProcessEdgeDebug"};
  const char* shader = debugView >= 0 && debugView <= 13 && kViewsByNumber[debugView] ? kViewsByNumber[debugView]
                                                                                      : "PostProcessAlbedo";
  if (debugView == 12) {
    step(d->SetBlendMode(kBlendAlpha));
    // Replaces the colour tables that finalBlock bound on stages 1 and 2 with the shadow maps, so
    // it has to come after the block.
    BindShadowTargets(d, renderer, step);
  }
  if (debugView == 4 || debugView == 5) {
    const HRESULT cleared = d->Clear(1, 0, 1.0f, 0);
    step(cleared == kDeviceNotSupported ? 0 : cleared);
  }
  step(SelectPixel(d, shader));
  step(DrawViewportRect(d));
  return step.first;
}
