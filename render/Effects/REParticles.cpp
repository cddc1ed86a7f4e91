// Particle pools: set-up, the two ends, batches, the frame table and the
// particle system.
#include "render/Effects/REParticles.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "base/Memory/EHeap.h"
#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EStream.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REDevice.h"
#include "render/Device/REHelpers.h"
#include "render/Effects/REEffects.h"

namespace {

// Keeps particles in one fixed array that fills from both ends, and groups them into batches that
// remember their range at each end. Initialize creates the buffers; each frame then opens a batch,
// adds particles, closes it and finally resets the counters with Empty, keeping the memory. Each
// particle needs a frame of the particle map, which arrives as raw bytes in a process-wide pending
// buffer, guarded by a mutex, and is parsed by the first particle system that loads its own table.
// Other systems can borrow that table.
constexpr int32_t kREParticlesDynamicWriteOnly = 10;  // buffer usage: dynamic, write-only
constexpr uint8_t kIndex16 = 1;

}  // namespace

// The element order must match TREEffectVertex, since the pool writes those structs straight into
// the locked buffer.
void BuildEffectVertexFormat(TREVertexFormat* format) {
  format->Clear();
  for (uint32_t code : {kElementPosition, kElementColor, kElementTexCoord}) format->AddElement(code);
}

// Fills the indices once for all quads, so a draw just picks a range. Indices are 16-bit, which
// limits a buffer to 16384 quads of four vertices.
HRESULT CreateQuadIndexBuffer(TREDevice* device, int32_t quads, TERef& out) {
  TREIndexBufferRequest request;
  request.indexSize = kIndex16;
  request.count = 6 * quads;
  HRESULT result = device->CreateIndexBuffer(out, request);
  if (result < 0) return result;
  auto* buffer = out.As<TREIndexBuffer>();
  if (buffer == nullptr) return E_FAIL;
  TREIndexBufferLock lock;
  if ((result = buffer->Lock(&lock)) < 0) return result;
  auto* indices = reinterpret_cast<uint16_t*>(lock.data);
  for (int32_t q = 0; q < quads; ++q) {
    const auto a = static_cast<uint16_t>(4 * q);
    // Quad 2 gives 8, 9, 11 and 8, 11, 10: two triangles sharing the diagonal from the first to
    // the last corner.
    const uint16_t six[6] = {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3),
                             a, static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 2)};
    std::memcpy(indices + 6 * q, six, sizeof(six));
  }
  return buffer->Unlock();
}

HRESULT CreateEffectDeclaration(TREDevice* device, const TREVertexFormat& format, TERef& out) {
  TREVertexDeclarationDesc description;
  description.FromFormat(format);
  return device->CreateVertexDeclaration(out, description);
}

// ---- Frame table -----------------------------------------------------------------------

TREParticleMapFile::~TREParticleMapFile() { Clear(); }

void TREParticleMapFile::Clear() {
  ThreadHeapFree(frames_);
  frames_ = nullptr;
  frameCount_ = 0;
}

// Expects the three-byte tag, a two-byte count and then the rectangles exactly as they lie in
// memory. True with an empty table when the count is 0.
bool TREParticleMapFile::Read(TEStream* stream) {
  if (stream == nullptr) return false;
  char tag[4] = {};
  // The fourth byte of tag stays 0 and ends the string for the comparison.
  if (stream->Read(tag, 3) != 3 || std::strcmp(tag, "CPT") != 0) return false;
  uint8_t count[2] = {};
  const bool counted = stream->Read(count, 2) == 2;
  // A wrong tag returns before this and leaves the old table in place; from here on any failure
  // leaves the table empty.
  Clear();
  if (!counted) return false;
  // Low byte first: bytes 44 and 1 give 44 + 256 = 300 frames. The largest count is 65535.
  const int32_t n = count[0] | (count[1] << 8);
  if (n == 0) return true;
  const int32_t bytes = n * static_cast<int32_t>(sizeof(TREFrameRect));
  auto* frames = static_cast<TREFrameRect*>(ThreadHeapAlloc(static_cast<size_t>(bytes)));
  if (frames == nullptr) return false;
  // A block shorter than its count announces leaves the table empty.
  if (stream->Read(frames, bytes) != bytes) {
    ThreadHeapFree(frames);
    return false;
  }
  // Pointer and count are set together, after the whole block was read, so the count never exceeds
  // the rectangles held.
  frames_ = frames;
  frameCount_ = n;
  return true;
}

// The functions below hold the mutex for as long as they use this reference.
TEDataBuffer& PendingParticleMapData() {
  static TEDataBuffer* data = new TEDataBuffer;  // lives as long as the process
  return *data;
}

namespace {

std::mutex& PendingParticleMapMutex() {
  static std::mutex* mutex = new std::mutex;  // lives as long as the process
  return *mutex;
}

}  // namespace

// Hands the data over without copying; the caller's buffer comes back with whatever was pending
// before.
void SwapPendingParticleMap(TEDataBuffer& buffer) {
  const std::lock_guard<std::mutex> lock(PendingParticleMapMutex());
  PendingParticleMapData().Swap(buffer);
}

void CopyToPendingParticleMap(const TEDataBuffer& buffer) {
  const std::lock_guard<std::mutex> lock(PendingParticleMapMutex());
  TEDataBuffer& pending = PendingParticleMapData();
  const int32_t size = buffer.GetSize();
  // Empty input or a failed allocation drops the older pending data too, so a later load fails
  // instead of reading a stale map.
  if (size <= 0 || !pending.Allocate(size)) {
    pending.Free();
    return;
  }
  std::memcpy(pending.GetData(), buffer.GetData(), static_cast<size_t>(size));
}

// ---- Pool set-up -----------------------------------------------------------------------

TREParticleSubset::TREParticleSubset() { BuildEffectVertexFormat(&vertexFormat); }

// ReleaseParticlePool lets go of the device objects but keeps the four heap blocks, so they are
// freed here.
TREParticleSubset::~TREParticleSubset() {
  ReleaseParticlePool();
  ThreadHeapFree(particles);
  ThreadHeapFree(pies);
  ThreadHeapFree(pieStaging);
  ThreadHeapFree(batches);
}

TREDevice* TREParticleSubset::GetDevice() const { return device.As<TREDevice>(); }

// Order matters: the buffer steps fetch the device from the member, and the index buffer is sized
// by the capacity that CreateParticleBuffers sets. A pie capacity of 0 is allowed.
HRESULT TREParticleSubset::Initialize(TREDevice* newDevice, int32_t particleCapacity, int32_t newPieCapacity) {
  if (newDevice == nullptr || particleCapacity < 1 || particleCapacity > kMaxCapacity || newPieCapacity < 0)
    return E_FAIL;
  device = newDevice;
  requestedCapacity = particleCapacity;
  requestedPieCapacity = newPieCapacity;
  HRESULT result = CreateEffectDeclaration(newDevice, vertexFormat, declaration);
  if (result < 0) return result;
  if ((result = CreateParticleBuffers()) < 0) return result;
  if ((result = CreatePieBuffers()) < 0) return result;

  if ((result = CreateQuadIndexBuffer(newDevice, capacity, indexBuffer)) < 0) return result;

  ThreadHeapFree(batches);
  // batchCount can grow to kKeptBatches, and the record at that index is still written, so
  // kBatchRecords must be larger than kKeptBatches.
  batches = static_cast<TREParticleBatch*>(ThreadHeapAlloc(sizeof(TREParticleBatch) * kBatchRecords));
  if (batches == nullptr) return E_OUTOFMEMORY;
  std::memset(batches, 0, sizeof(TREParticleBatch) * kBatchRecords);
  batchCount = drawableBatchCount = 0;
  batchOpen = 0;
  return 0;
}

HRESULT TREParticleSubset::CreateParticleBuffers() {
  ThreadHeapFree(particles);
  particles = nullptr;
  // Cleared before anything can fail: with capacity 0, AllocateParticle hands out nothing.
  capacity = usedCount = frontCount = 0;
  backIndex = -1;
  indexBuffer = nullptr;
  vertexBuffer = nullptr;
  TREDevice* d = GetDevice();
  if (d == nullptr) return E_FAIL;
  particles = static_cast<TREParticleRecord*>(
      ThreadHeapAlloc(sizeof(TREParticleRecord) * static_cast<size_t>(requestedCapacity)));
  if (particles == nullptr) return E_OUTOFMEMORY;
  capacity = requestedCapacity;
  backIndex = capacity - 1;
  TREVertexBufferRequest request;
  request.usage = kREParticlesDynamicWriteOnly;
  request.format = &vertexFormat;
  request.vertexCount = 4 * capacity;
  return d->CreateVertexBuffer(vertexBuffer, request);
}

// With no pies requested this succeeds without memory or buffer, and AddPie then adds nothing.
HRESULT TREParticleSubset::CreatePieBuffers() {
  ThreadHeapFree(pies);
  ThreadHeapFree(pieStaging);
  pies = nullptr;
  pieStaging = nullptr;
  pieCapacity = pieCount = 0;
  pieVertexBuffer = nullptr;
  TREDevice* d = GetDevice();
  if (d == nullptr) return E_FAIL;
  if (requestedPieCapacity == 0) return 0;
  const auto n = static_cast<size_t>(requestedPieCapacity);
  pies = static_cast<TREPieDescription*>(ThreadHeapAlloc(sizeof(TREPieDescription) * n));
  pieStaging = static_cast<TREEffectVertex*>(ThreadHeapAlloc(sizeof(TREEffectVertex) * kPieVertices * n));
  // pieCapacity is still 0 here, so a single successful block goes unused until the next call or
  // the destructor frees it.
  if (pies == nullptr || pieStaging == nullptr) return E_OUTOFMEMORY;
  pieCapacity = requestedPieCapacity;
  TREVertexBufferRequest request;
  request.usage = kREParticlesDynamicWriteOnly;
  request.format = &vertexFormat;
  request.vertexCount = kPieVertices * pieCapacity;
  return d->CreateVertexBuffer(pieVertexBuffer, request);
}

// Records are not cleared, as the counters alone decide what is in use. With capacity 0 the back
// index becomes -1, the same as after a failed set-up.
void TREParticleSubset::Empty() {
  usedCount = frontCount = pieCount = 0;
  batchCount = drawableBatchCount = 0;
  batchOpen = 0;
  backIndex = capacity - 1;
  badFrameLogged = 0;
}

// Without a device AllocateParticle returns null, so later additions are dropped until Initialize
// runs again. The heap arrays and the capacity remain.
void TREParticleSubset::ReleaseParticlePool() {
  Empty();
  vertexBuffer = nullptr;
  indexBuffer = nullptr;
  pieVertexBuffer = nullptr;
  declaration = nullptr;
  device = nullptr;
}

// ---- Emission ----------------------------------------------------------------------------

TREParticleRecord* TREParticleSubset::AllocateParticle(int32_t end) {
  // usedCount counts both ends together, so the check keeps them from crossing: with capacity 4,
  // three at the front and one at the back fill the pool.
  if (device.Get() == nullptr || usedCount >= capacity) return nullptr;
  TREParticleRecord* record;
  if (end == 0) {
    record = &particles[frontCount++];
    // A hint to the processor for the next addition; the bound keeps the address inside the array.
    if (frontCount < capacity) __builtin_prefetch(&particles[frontCount], 1);
  } else {
    record = &particles[backIndex--];
    if (backIndex >= 0) __builtin_prefetch(&particles[backIndex], 1);
  }
  ++usedCount;
  return record;
}

// Fills what both kinds of particle share and leaves shape to the caller. Frame -1 is stored as
// 65535, which lies outside even the largest table, so it is drawn empty.
TREParticleRecord* TREParticleSubset::Take(int32_t end, int32_t frame, uint16_t oriented, const TEVector3& position,
                                           uint32_t colour) {
  TREParticleRecord* record = AllocateParticle(end);
  if (record == nullptr) return nullptr;
  record->frame = static_cast<uint16_t>(frame);
  record->oriented = oriented;
  record->position[0] = position.x;
  record->position[1] = position.y;
  record->position[2] = position.z;
  record->colour = colour;
  return record;
}

// Only the first three shape values are set. The others keep old contents, which the vertex writer
// does not read while oriented is 0.
TREParticleRecord* TREParticleSubset::AddBillboardParticle(const TEVector3& position, int32_t end, int32_t frame,
                                                           const float* halfSize, float angle, uint32_t colour) {
  TREParticleRecord* record = Take(end, frame, 0, position, colour);
  if (record == nullptr) return nullptr;
  record->shape[0] = halfSize[0];
  record->shape[1] = halfSize[1];
  record->shape[2] = angle;
  return record;
}

TREParticleRecord* TREParticleSubset::AddParticleRecord(const TREParticleDescription& d) {
  const float halfSize[2] = {d.halfWidth, d.halfHeight};
  return AddBillboardParticle({d.position[0], d.position[1], d.position[2]}, d.end, d.frame, halfSize, d.angle,
                              d.colour);
}

// The axes are half extents in world space and the camera plays no part: a first axis of (2, 0, 0)
// gives a quad 4 wide.
TREParticleRecord* TREParticleSubset::AddOrientedParticle(const TEVector3& position, int32_t end, int32_t frame,
                                                          const TEVector3& firstAxis, const TEVector3& secondAxis,
                                                          uint32_t colour) {
  TREParticleRecord* record = Take(end, frame, 1, position, colour);
  if (record == nullptr) return nullptr;
  const float shape[6] = {firstAxis.x, firstAxis.y, firstAxis.z, secondAxis.x, secondAxis.y, secondAxis.z};
  std::memcpy(record->shape, shape, sizeof(shape));
  return record;
}

namespace {

// Vectors are rows here, so row 0 is where the matrix sends the x axis and row 1 where it sends
// the y axis.
TEVector3 RowTimes(const TEMatrix4x4& m, int32_t row, float scale) {
  return {m.m[row][0] * scale, m.m[row][1] * scale, m.m[row][2] * scale};
}

}  // namespace

TREParticleRecord* TREParticleSubset::AddRotatedParticle(const TEVector3& position, int32_t end, int32_t frame,
                                                         const TEVector3& angles, const float* halfSize,
                                                         uint32_t colour) {
  TEMatrix4x4 rotation;
  MatrixFromEuler(&rotation, angles.x, angles.y, angles.z);
  return AddOrientedParticle(position, end, frame, RowTimes(rotation, 0, halfSize[0]),
                             RowTimes(rotation, 1, halfSize[1]), colour);
}

// Applies the particle's own rotation first, then the world matrix. Only the axes are transformed:
// the position must already be in world space, and any scale in the matrix also stretches the
// quad.
TREParticleRecord* TREParticleSubset::AddRotatedParticleInFrame(const TEVector3& position, int32_t end,
                                                                int32_t frame, const TEVector3& angles,
                                                                const TEMatrix4x4& world, const float* halfSize,
                                                                uint32_t colour) {
  TEMatrix4x4 rotation, placed;
  MatrixFromEuler(&rotation, angles.x, angles.y, angles.z);
  MatrixMultiply(rotation, world, &placed);
  return AddOrientedParticle(position, end, frame, RowTimes(placed, 0, halfSize[0]),
                             RowTimes(placed, 1, halfSize[1]), colour);
}

// Particles added while no batch is open lie before the next batch's start and are not drawn.
// Calling this again on an open batch moves the emitter and keeps the ranges.
void TREParticleSubset::BeginParticleBatch(const TEVector3& emitter) {
  if (batches == nullptr) return;
  TREParticleBatch& batch = batches[batchCount];
  if (!batchOpen) {
    batch.frontStart = frontCount;
    // While the batch is open this holds the next free back slot; closing it turns the value into
    // the lowest slot used.
    batch.backStart = backIndex;
    batch.frontCount = batch.backCount = 0;
    batch.pieStart = pieCount;
    batch.pieCount = 0;
    batchOpen = 1;
  }
  batch.emitter[0] = emitter.x;
  batch.emitter[1] = emitter.y;
  batch.emitter[2] = emitter.z;
}

void TREParticleSubset::EndParticleBatch() {
  if (!batchOpen || batches == nullptr) return;
  batchOpen = 0;
  TREParticleBatch& batch = batches[batchCount];
  batch.frontCount = frontCount - batch.frontStart;
  batch.backCount = batch.backStart - backIndex;
  // The back end grows downwards. Opened at backIndex 99, three additions leave it at 96, so the
  // count is 3 and the range starts at 97. The count must be taken before the start is
  // overwritten.
  batch.backStart = backIndex + 1;
  batch.pieCount = pieCount - batch.pieStart;
  // An empty batch, or one past the limit, does not advance the count, so the next batch reuses
  // its record. Particles of a batch past the limit still take up pool slots.
  if (batch.frontCount + batch.backCount + batch.pieCount > 0 && batchCount < kKeptBatches) ++batchCount;
}

// ---- The particle system -----------------------------------------------------------------

TREParticles::~TREParticles() { pool.ReleaseParticlePool(); }

TREDevice* TREParticles::GetDevice() const { return device.As<TREDevice>(); }

void TREParticles::Note(const char* operation) {
  if (trace_) trace_->Note(operation);
}

// Without a device of its own the system takes the one of the shared system.
HRESULT TREParticles::Initialize(TREDevice* newDevice, int32_t pieCapacity, int32_t particleCapacity,
                                 TREParticles* shared) {
  if (newDevice == nullptr && shared != nullptr) newDevice = shared->GetDevice();
  if (newDevice == nullptr) return E_FAIL;
  device = newDevice;
  const HRESULT result = pool.Initialize(newDevice, particleCapacity, pieCapacity);
  // Runs even when the pool failed; the pool's error is the one reported.
  const HRESULT map = LoadParticleMap(shared);
  return result < 0 ? result : map < 0 ? map : 0;
}

HRESULT TREParticles::LoadParticleMap(TREParticles* shared) {
  if (shared != nullptr && shared != this) {
    // Borrows the table by pointer, so the shared system must outlive this one. The count is
    // copied now: a table loaded there later needs another call here.
    sharedTable = &shared->FrameTable();
    pool.frameCount = sharedTable->GetFrameCount();
    return 0;
  }
  sharedTable = nullptr;
  // The table is parsed once. Later calls, such as after Release and Initialize, find it here and
  // need no pending data.
  if (ownTable.GetFrameCount() > 0) {
    pool.frameCount = ownTable.GetFrameCount();
    return 0;
  }
  {
    // Held through the parse, because the stream reads the pending bytes in place.
    const std::lock_guard<std::mutex> lock(PendingParticleMapMutex());
    TEDataBuffer& data = PendingParticleMapData();
    if (data.GetSize() <= 0) return -1;
    TEDataReadStream stream(static_cast<const void*>(data.GetData()), data.GetSize());
    // A map that fails to parse stays pending; only a parsed one is freed.
    if (!ownTable.Read(&stream)) return -1;
    data.Free();
  }
  pool.frameCount = ownTable.GetFrameCount();
  return 0;
}

// When disabled, the batch count is not published, so after an Empty there is nothing to queue.
HRESULT TREParticles::PrepareFrame(const TRECamera* camera, const float* scale) {
  if (!enabled) return 0;
  Note("PrepareParticleVertices");
  return pool.PrepareParticleVertices(camera, scale, FrameTable().GetFrames());
}

// Keeps the frame table, which does not depend on the device.
void TREParticles::Release() {
  pool.ReleaseParticlePool();
  device = nullptr;
}

// ---- Small vector helpers ----------------------------------------------------------------

float FloatTan(float angle) { return std::tan(angle); }

float SegmentLength(const TEVector3& from, const TEVector3& to) {
  const float x = to.x - from.x, y = to.y - from.y, z = to.z - from.z;
  return std::sqrt(x * x + y * y + z * z);
}

// Uses the upper three rows and columns and no translation. The result is built in a local first,
// so out may be the same vector as v.
void RotateVector(const TEMatrix4x4& m, const TEVector3& v, TEVector3* out) {
  const TEVector3 r = {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                       v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                       v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
  *out = r;
}

// Centre (5, 5, 5) with half extent (1, 2, 3) gives minimum (4, 3, 2) and size (2, 4, 6).
// halfExtent is read again after minimum is written, so the two must not be the same vector.
void BoxMinAndSize(const TEVector3& centre, const TEVector3& halfExtent, TEVector3* minimum, TEVector3* size) {
  *minimum = {centre.x - halfExtent.x, centre.y - halfExtent.y, centre.z - halfExtent.z};
  *size = {2.0f * halfExtent.x, 2.0f * halfExtent.y, 2.0f * halfExtent.z};
}

void AlignedMatrixTransformPointInPlace(const TREAlignedMatrix& holder, TEVector3* point) {
  // A separate result keeps the input whole while the transform reads it.
  TEVector3 out;
  TransformPoint(holder.Get(), *point, &out);
  *point = out;
}
