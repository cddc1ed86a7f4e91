// Lightning and sword-trail buffers: set-up, additions, batches, vertices,
// drawing and their render items.
#include "render/Effects/RELightning.h"

#include <cstring>
#include <new>

#include "base/Memory/EHeap.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Device/REStateRecord.h"
#include "render/Frame/RERenderer.h"

namespace {

constexpr int32_t kDynamicWriteOnly = 10;  // buffer usage: dynamic, write-only

// Clamps before the cast, because converting a negative or too large float to an unsigned integer
// is undefined. Fractions are cut off: 0.5 gives 127.
uint32_t Channel(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;  // NaN too
  return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

void Copy3(float* to, const TEVector3& from) {
  to[0] = from.x;
  to[1] = from.y;
  to[2] = from.z;
}

// The sign picks the side: -1 and 1 move the vertex to opposite sides of p along the offset, 0
// leaves it on p.
void Put(TREEffectVertex* v, const float* p, const float* offset, float sign, uint32_t colour, float u,
         float t) {
  v->x = p[0] + sign * offset[0];
  v->y = p[1] + sign * offset[1];
  v->z = p[2] + sign * offset[2];
  v->colour = colour;
  v->u = u;
  v->v = t;
}

// One render item per drawable batch of the subset.
template <class Item>
HRESULT QueueItems(TREEffectSubset& subset, TRERenderer* renderer) {
  if (renderer == nullptr) return -1;
  TRERenderList& list = renderer->GetRenderList();
  for (int32_t i = 0; i < subset.drawableBatchCount; ++i) {
    void* memory = AllocateRenderListShader(&list, sizeof(Item));
    if (memory == nullptr) return -1;
    auto* item = new (memory) Item(&list, i);
    const HRESULT result = renderer->FileShader(item, 4);
    // Called before the result is tested, so that a failed filing does not skip it.
    ReleaseRenderListShader(item);
    if (result < 0) return result;
  }
  return 0;
}

}  // namespace

// Packs red into the lowest byte and alpha into the highest, then swaps red and blue for the
// vertex colour. For {1, 0.5, 0, 1} the word before the swap is 0xFF007FFF.
uint32_t PackEffectColour(const float* rgba) {
  const uint32_t engine = Channel(rgba[0]) | (Channel(rgba[1]) << 8) | (Channel(rgba[2]) << 16) |
                          (Channel(rgba[3]) << 24);
  return SwapRedBlue(engine);
}

// ---- Shared buffer ---------------------------------------------------------------------

TREEffectSubset::TREEffectSubset(int32_t batchRecords, int32_t batchLimit, int32_t requested)
    : requestedCapacity(requested), batchRecords_(batchRecords), batchLimit_(batchLimit) {
  BuildEffectVertexFormat(&vertexFormat);
}

// Frees the batch records only; the element arrays belong to the derived classes, which free them
// in their own destructors.
TREEffectSubset::~TREEffectSubset() { ThreadHeapFree(batches); }

TREDevice* TREEffectSubset::GetDevice() const { return device.As<TREDevice>(); }

// Works on the element array of the derived class through `elements`. The old block may be freed
// even if a later step fails, so the caller must store the pointer back before it looks at the
// result.
HRESULT TREEffectSubset::CreateBuffers(TREDevice* newDevice, int32_t elementBytes, void** elements) {
  if (newDevice == nullptr) return E_FAIL;
  device = newDevice;
  HRESULT result = CreateEffectDeclaration(newDevice, vertexFormat, declaration);
  if (result < 0) return result;
  ThreadHeapFree(*elements);
  *elements = nullptr;
  // Reset ahead of the allocation: if that fails, capacity stays 0 and the Add methods store
  // nothing.
  capacity = usedCount = firstCount = secondCount = 0;
  vertexBuffer = nullptr;
  *elements = ThreadHeapAlloc(static_cast<size_t>(elementBytes) * static_cast<size_t>(requestedCapacity));
  if (*elements == nullptr) return E_OUTOFMEMORY;
  capacity = requestedCapacity;
  TREVertexBufferRequest request;
  request.usage = kDynamicWriteOnly;
  request.format = &vertexFormat;
  // Sized for a full element array, since FillVertices writes all used elements from the start of
  // the buffer.
  request.vertexCount = VerticesPerElement() * capacity;
  if ((result = newDevice->CreateVertexBuffer(vertexBuffer, request)) < 0) return result;
  ThreadHeapFree(batches);
  batches = static_cast<TREEffectBatch*>(ThreadHeapAlloc(sizeof(TREEffectBatch) * batchRecords_));
  if (batches == nullptr) return E_OUTOFMEMORY;
  std::memset(batches, 0, sizeof(TREEffectBatch) * batchRecords_);
  batchCount = drawableBatchCount = 0;
  batchOpen = 0;
  return 0;
}

// batches[batchCount] is the record being filled. Calling this again while the batch is open only
// moves the emitter and keeps the start positions. As batchCount can reach batchLimit_,
// batchRecords_ must be larger than that.
void TREEffectSubset::BeginEffectBatch(const TEVector3& emitter) {
  if (batches == nullptr) return;
  TREEffectBatch& batch = batches[batchCount];
  if (!batchOpen) {
    batch.firstStart = firstCount;
    batch.secondStart = secondCount;
    batch.firstCount = batch.secondCount = 0;
    batchOpen = 1;
  }
  Copy3(batch.emitter, emitter);
}

// The counts are what was added since the start: opened at secondCount 5 and closed at 9, the
// batch has 4. An empty batch does not advance batchCount, so its record is used again, and so is
// the record at the limit.
void TREEffectSubset::EndEffectBatch() {
  if (!batchOpen || batches == nullptr) return;
  batchOpen = 0;
  TREEffectBatch& batch = batches[batchCount];
  batch.firstCount = firstCount - batch.firstStart;
  batch.secondCount = secondCount - batch.secondStart;
  if (batch.firstCount + batch.secondCount > 0 && batchCount < batchLimit_) ++batchCount;
}

// Forgets the contents but keeps arrays and device objects for the next filling.
void TREEffectSubset::Empty() {
  usedCount = firstCount = secondCount = 0;
  batchCount = drawableBatchCount = 0;
  batchOpen = 0;
}

// Also drops the device, which turns the Add methods, FillVertices and DrawBatch into calls that
// do nothing and return 0. The element array and batch records stay allocated.
void TREEffectSubset::ReleaseBuffer() {
  Empty();
  verticesCurrent = 0;
  vertexBuffer = nullptr;
  declaration = nullptr;
  device = nullptr;
}

HRESULT TREEffectSubset::FillVertices() {
  // An open batch has no counts yet and would be missing from drawableBatchCount.
  if (batchOpen) CloseOpenBatch();
  if (GetDevice() == nullptr) return 0;
  if (usedCount > 0) {
    auto* buffer = vertexBuffer.As<TREVertexBuffer>();
    if (buffer == nullptr) return E_FAIL;
    TREBufferLock lock;
    // Locks only the used part: 3 segments at 8 vertices each need 24 vertices.
    lock.size = VerticesPerElement() * usedCount * static_cast<int32_t>(sizeof(TREEffectVertex));
    const HRESULT result = buffer->Lock(&lock);
    if (result < 0) return result;
    WriteVertices(reinterpret_cast<TREEffectVertex*>(lock.data));
    buffer->Unlock(&lock);
  }
  verticesCurrent = 1;
  // Set only after the upload, so batches become drawable once their vertices are in the buffer; a
  // failed lock leaves the old number.
  drawableBatchCount = batchCount;
  return 0;
}

// Draws the two ranges of one batch with their own blend modes. An index out of range counts as
// nothing to draw, not as an error.
HRESULT TREEffectSubset::DrawBatch(int32_t index, TRETexture* texture) {
  TREDevice* d = GetDevice();
  if (d == nullptr || index < 0 || index >= drawableBatchCount) return 0;
  const TREEffectBatch& batch = batches[index];
  d->SelectVertexShader(FindVertexShaderName(VertexShaderName()), 1);
  d->SelectPixelShader(FindPixelShaderName(PixelShaderName()), 1);
  const uint8_t depthWrite = d->GetDepthWriteEnable();
  d->SetDepthWriteEnable(0);
  d->SetVertexDeclaration(declaration.As<TREVertexDeclaration>());
  d->SetAlphaTestEnable(0);
  d->SetCullMode(kCullNone);
  d->SetFogMode(0);
  if (texture != nullptr) d->SetTexture(0, texture);
  BindDrawing(d);
  d->SetVertexBuffer(0, vertexBuffer.As<TREVertexBuffer>());
  HRESULT result = 0;
  const int32_t ranges[2][3] = {{firstBlend, batch.firstStart, batch.firstCount},
                                {secondBlend, batch.secondStart, batch.secondCount}};
  for (const auto& range : ranges) {
    d->SetBlendMode(range[0]);
    // Leaves the loop instead of returning, so the states below are put back after a failed draw
    // too. Depth write gets its earlier value; blend, cull and fog get fixed ones.
    if ((result = DrawRange(d, range[1], range[2])) < 0) break;
  }
  d->SetDepthWriteEnable(depthWrite);
  d->SetBlendMode(kBlendOff);
  d->SetCullMode(kCullCounterClockwise);
  d->SetFogMode(1);
  return result < 0 ? result : 0;
}

// ---- Lightning ---------------------------------------------------------------------------

TRELightningSubset::~TRELightningSubset() { ThreadHeapFree(segments); }

HRESULT TRELightningSubset::Initialize(TREDevice* newDevice) {
  void* elements = segments;
  HRESULT result = CreateBuffers(newDevice, sizeof(TRELightningSegment), &elements);
  // Stored before the check, because CreateBuffers may have freed the old array even when it
  // fails.
  segments = static_cast<TRELightningSegment*>(elements);
  if (result < 0) return result;
  return CreateQuadIndexBuffer(newDevice, kQuads, indexBuffer);
}

// A segment that finds no room or no device is dropped, and the result is still 0.
HRESULT TRELightningSubset::AddLightningSegment(const TRELightningSegment& segment) {
  if (GetDevice() == nullptr || segments == nullptr || usedCount >= capacity) return 0;
  segments[secondCount++] = segment;
  ++usedCount;
  return 0;
}

void TRELightningSubset::EndLightningBatch() {
  if (!batchOpen || batches == nullptr) return;
  // Taken before EndEffectBatch, which may advance batchCount to the next record.
  TREEffectBatch& batch = batches[batchCount];
  EndEffectBatch();
  batch.secondStart = 0;
}

// Each segment becomes two quads, one per offset pair, so segment k starts at vertex 8 * k. Within
// a quad the order is start minus, start plus, end minus, end plus, as the quad index buffer
// expects four vertices per quad.
void TRELightningSubset::WriteVertices(TREEffectVertex* out) {
  for (int32_t k = 0; k < usedCount; ++k) {
    const TRELightningSegment& s = segments[k];
    TREEffectVertex* v = out + 8 * k;
    const float* offsets[2][2] = {{s.firstOffsetStart, s.firstOffsetEnd}, {s.secondOffsetStart, s.secondOffsetEnd}};
    for (const auto& quad : offsets) {
      Put(v + 0, s.start, quad[0], -1.0f, s.startColour, s.u0, s.vStart);
      Put(v + 1, s.start, quad[0], 1.0f, s.startColour, s.u1, s.vStart);
      Put(v + 2, s.end, quad[1], -1.0f, s.endColour, s.u0, s.vEnd);
      Put(v + 3, s.end, quad[1], 1.0f, s.endColour, s.u1, s.vEnd);
      v += 4;
    }
  }
}

void TRELightningSubset::BindDrawing(TREDevice* d) { d->SetIndexBuffer(indexBuffer.As<TREIndexBuffer>()); }

// Two quads per segment make 8 vertices, 12 indices and 4 triangles. Start 2 and count 3 give
// vertices 16 to 40, first index 24 and 12 triangles.
HRESULT TRELightningSubset::DrawRange(TREDevice* d, int32_t start, int32_t count) {
  if (count <= 0) return 0;
  return d->DrawIndexedPrimitives(kPrimitiveTriangleList, 8 * start, 8 * (start + count), 12 * start, 4 * count);
}

HRESULT TRELightning::Initialize(TREDevice* newDevice) {
  device = newDevice;
  return buffer.Initialize(newDevice);
}

HRESULT TRELightning::QueueLightningBatches(TRERenderer* queueing) {
  renderer = queueing;
  return QueueItems<TRELightningS>(buffer, queueing);
}

void TRELightning::ReleaseLightningBuffer() {
  buffer.ReleaseBuffer();
  buffer.indexBuffer = nullptr;
  device = nullptr;
}

// The item carries only its batch index and reads the shared buffer when drawn, so the buffer must
// not be emptied or refilled between queueing and drawing.
HRESULT TRELightningS::Render(TRERenderer* renderer) {
  return renderer->lightning.buffer.DrawBatch(batchIndex, renderer->GetSystemTexture(kLightningMap));
}

// ---- Sword trails ------------------------------------------------------------------------

TRESwordTrailSubset::~TRESwordTrailSubset() { ThreadHeapFree(samples); }

HRESULT TRESwordTrailSubset::Initialize(TREDevice* newDevice) {
  void* elements = samples;
  const HRESULT result = CreateBuffers(newDevice, sizeof(TRESwordTrailSample), &elements);
  samples = static_cast<TRESwordTrailSample*>(elements);
  return result;
}

// One sample is a cross-section of the trail, with a and b as its two edges. Colours are packed
// here, once per sample; a full buffer drops the sample and returns 0.
HRESULT TRESwordTrailSubset::AddSwordTrailSample(const TEVector3& pointA, const float* colourA,
                                                 const float* colourB, float uA, float vA, float uB, float vB,
                                                 const TEVector3& pointB) {
  if (GetDevice() == nullptr || samples == nullptr || usedCount >= capacity) return 0;
  TRESwordTrailSample& s = samples[secondCount++];
  Copy3(s.a, pointA);
  Copy3(s.b, pointB);
  s.colourA = PackEffectColour(colourA);
  s.colourB = PackEffectColour(colourB);
  s.uA = uA;
  s.vA = vA;
  s.uB = uB;
  s.vB = vB;
  ++usedCount;
  return 0;
}

// Sample k gives vertices 2 * k and 2 * k + 1, alternating between the edges as a triangle strip
// needs. The zero offset and sign keep both points where they are.
void TRESwordTrailSubset::WriteVertices(TREEffectVertex* out) {
  static const float kNone[3] = {};
  for (int32_t k = 0; k < usedCount; ++k) {
    const TRESwordTrailSample& s = samples[k];
    Put(out + 2 * k, s.a, kNone, 0.0f, s.colourA, s.uA, s.vA);
    Put(out + 2 * k + 1, s.b, kNone, 0.0f, s.colourB, s.uB, s.vB);
  }
}

// A strip of 2 * count vertices has 2 * count - 2 triangles, so a single sample spans no area and
// is skipped. Start 5 and count 4 begin at vertex 10 and draw 6 triangles.
HRESULT TRESwordTrailSubset::DrawRange(TREDevice* d, int32_t start, int32_t count) {
  if (count <= 1) return 0;
  return d->DrawPrimitives(kPrimitiveTriangleStrip, 2 * start, 2 * count - 2);
}

HRESULT TRESwordTrails::Initialize(TREDevice* newDevice) {
  device = newDevice;
  return buffer.Initialize(newDevice);
}

HRESULT TRESwordTrails::QueueSwordTrailBatches(TRERenderer* queueing) {
  renderer = queueing;
  return QueueItems<TRESwordTrailS>(buffer, queueing);
}

void TRESwordTrails::ReleaseSwordTrailBuffer() {
  buffer.ReleaseBuffer();
  device = nullptr;
}

HRESULT TRESwordTrailS::Render(TRERenderer* renderer) {
  return renderer->swordTrails.buffer.DrawBatch(batchIndex, renderer->GetSystemTexture(kSwordTrailMap));
}

// DrawBatch looks its programs up by name, so this belongs before the first draw.
void InitLightningShaderIds() {
  RegisterVertexShaderName("LightningT");
  RegisterPixelShaderName("Lightning");
  RegisterVertexShaderName("SwordTrailT");
  RegisterPixelShaderName("SwordTrail");
}
