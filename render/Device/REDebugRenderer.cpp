/*
 * Turns coloured lines and triangles into 16-byte vertices and draws them through one dynamic
 * vertex buffer. AttachToDevice has to come first, as it supplies the device, the capacity and the
 * queue formats; the declaration and buffer are created next. Immediate lines go straight to
 * DrawInBatches, while queued geometry waits for FlushLines or FlushTriangles to send it the same
 * way. These paths set the render state through EnterDrawingState. DrawUserPrimitives sets only
 * the declaration and buffer, so shaders and other state are up to its caller.
 */
#include "render/Device/REDebugRenderer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "render/Device/REDevice.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REShaderProgram.h"

namespace {

struct DebugVertex {
  TEVector3 position;
  uint32_t colour;
};
// Vertices are copied as raw bytes with offsets in kVertexSize, so the struct must be exactly 12
// bytes of position plus 4 of colour.
static_assert(sizeof(DebugVertex) == TREDXDebugRenderer::kVertexSize);

// The order must match the members of DebugVertex; both the queue format and the device
// declaration are built from it.
constexpr uint32_t kDebugCodes[] = {kElementPosition, kElementColor};

void WriteVertices(uint8_t* out, const TEVector3* points, int32_t count, uint32_t colour) {
  for (int32_t i = 0; i < count; ++i) {
    // The colour is converted here, once, so batches can later be copied to the buffer unchanged.
    const DebugVertex vertex = {points[i], HardwareColor(colour)};
    std::memcpy(out + sizeof(DebugVertex) * static_cast<size_t>(i), &vertex, sizeof(vertex));
  }
}

bool Append(TREVertexList& list, const TEVector3* points, int32_t count, uint32_t colour) {
  uint8_t* out = list.AddVertices(count);
  // Without room nothing is written, and the callers turn this into -1.
  if (!out) return false;
  WriteVertices(out, points, count, colour);
  return true;
}

void SetDebugFormat(TREVertexList& list) {
  TREVertexFormat format;
  for (uint32_t code : kDebugCodes) format.AddElement(code);
  list.SetFormat(format);
}

}  // namespace

HRESULT TREDebugRenderer::ClearAll() {
  HRESULT result = ClearLines();
  // A failure here leaves the triangle queue untouched.
  if (result < 0) return result;
  result = ClearTriangles();
  return result < 0 ? result : 0;
}

void TREDXDebugRenderer::AttachToDevice(TREDevice* device) {
  device_ = device;
  // The capacity is 0 until now, and CreateVertexBuffer and the batch size both depend on it.
  bufferCapacity_ = kBufferCapacity;
  SetDebugFormat(lines_);
  SetDebugFormat(triangles_);
}

// ---------------------------------------------------------------------------
// Device objects

HRESULT TREDXDebugRenderer::CreateDeclaration() {
  if (!device_) return -1;
  return CreateVertexDeclarationFromCodes(device_, declaration_, kDebugCodes, 2);
}

HRESULT TREDXDebugRenderer::ReleaseDeclaration() {
  declaration_.ReleaseRef();
  return 0;
}

HRESULT TREDXDebugRenderer::CreateVertexBuffer() {
  if (!device_) return -1;
  TREVertexBufferRequest request;
  request.usage = kBufferUsage;
  // Both queues have the same format, so the line queue's describes the triangles too.
  request.format = &lines_.GetFormat();
  request.vertexCount = bufferCapacity_;
  return device_->CreateVertexBuffer(vertexBuffer_, request);
}

HRESULT TREDXDebugRenderer::ReleaseVertexBuffer() {
  vertexBuffer_.ReleaseRef();
  return 0;
}

// ---------------------------------------------------------------------------
// Drawing

void TREDXDebugRenderer::EnterDrawingState() {
  // Only the cull and blend modes are saved. The declaration, shaders, texture and alpha write
  // setting stay as set here after LeaveDrawingState.
  device_->SetVertexDeclaration(declaration_.As<TREVertexDeclaration>());
  device_->SelectVertexShader(g_engineShaders.colorTVertex, 1);
  device_->SelectPixelShader(g_engineShaders.colorPixel, 1);
  if (!device_->vertexConstants.uploaded) device_->FlushVertexShaderConstants();
  device_->SetTexture(0, nullptr);
  device_->SetAlphaWriteEnable(0);
  // There is one slot for each saved mode, so a second call before LeaveDrawingState would
  // overwrite the scene's values. Culling is turned off so that triangles show from both sides.
  savedCullMode_ = device_->cullMode;
  if (savedCullMode_ != kCullNone) device_->SetCullMode(kCullNone);
  savedBlendMode_ = device_->blendMode;
  device_->SetBlendMode(kBlendOff);
}

void TREDXDebugRenderer::LeaveDrawingState() {
  // A saved mode equal to the debug mode needs no restoring, which spares a device call.
  if (savedCullMode_ != kCullNone) device_->SetCullMode(savedCullMode_);
  if (savedBlendMode_ != kBlendOff) device_->SetBlendMode(savedBlendMode_);
  savedCullMode_ = kCullNone;
  savedBlendMode_ = kBlendOff;
}

HRESULT TREDXDebugRenderer::DrawBatch(int32_t type, const uint8_t* vertices, int32_t vertexCount,
                                      int32_t primitiveCount) {
  auto* buffer = vertexBuffer_.As<TREVertexBuffer>();
  if (!buffer) return -1;
  TREBufferLock lock;
  // A failed lock counts as success, so the batch is skipped, later batches still run and a flush
  // still empties its queue.
  if (buffer->Lock(&lock) < 0 || !lock.data) return 0;
  // Has no bounds check of its own: DrawInBatches keeps the count within the buffer's capacity.
  std::memcpy(lock.data, vertices, static_cast<size_t>(vertexCount) * kVertexSize);
  HRESULT result = buffer->Unlock(&lock);
  if (result < 0) return result;
  result = device_->SetVertexBuffer(0, buffer);
  if (result < 0) return result;
  return device_->DrawPrimitives(type, 0, primitiveCount);
}

HRESULT TREDXDebugRenderer::DrawInBatches(int32_t type, const uint8_t* vertices, int32_t primitives,
                                          int32_t perPrimitive) {
  // Rounding down keeps primitives whole: 8192 / 3 gives 2730 triangles, or 8190 vertices, and
  // lines go 4096 at a time. 5000 triangles therefore take two batches, of 2730 and 2270.
  const int32_t perBatch = bufferCapacity_ / perPrimitive;
  if (perBatch <= 0) return -1;
  HRESULT result = 0;
  for (int32_t first = 0; first < primitives; first += perBatch) {
    const int32_t n = primitives - first < perBatch ? primitives - first : perBatch;
    // Steps in bytes: the second triangle batch starts at 2730 * 3 * 16 = 131040.
    result = DrawBatch(type, vertices + static_cast<size_t>(first) * perPrimitive * kVertexSize,
                       n * perPrimitive, n);
    if (result < 0) return result;
  }
  return result;
}

HRESULT TREDXDebugRenderer::AddTriangle(const TEVector3& p0, const TEVector3& p1, const TEVector3& p2,
                                        uint32_t colour) {
  const TEVector3 points[3] = {p0, p1, p2};
  return Append(triangles_, points, 3, colour) ? 0 : -1;
}

HRESULT TREDXDebugRenderer::DrawLine(const TEVector3& p0, const TEVector3& p1, uint32_t colour,
                                     uint8_t immediate) {
  const TEVector3 points[2] = {p0, p1};
  if (immediate) return DrawLines(points, 1, colour, 1);
  // Tested before appending, so a queue of exactly 1,000,000 vertices still accepts a line and
  // ends at 1,000,002.
  if (lines_.GetCount() > kMaxQueuedLineVertices) return -1;
  return Append(lines_, points, 2, colour) ? 0 : -1;
}

HRESULT TREDXDebugRenderer::DrawLines(const TEVector3* pairs, int32_t count, uint32_t colour,
                                      uint8_t immediate) {
  // Nothing to draw is a success, even without a device.
  if (count <= 0 || !pairs) return 0;
  if (!immediate) {
    for (int32_t i = 0; i < count; ++i) {
      // When the queue refuses a line, the ones before it stay queued.
      const HRESULT result = DrawLine(pairs[2 * i], pairs[2 * i + 1], colour, 0);
      if (result < 0) return result;
    }
    return 0;
  }
  if (!device_) return -1;
  // Immediate lines are built in a temporary array, which leaves the queued ones alone and lets
  // the count exceed the buffer's capacity.
  std::vector<uint8_t> vertices(static_cast<size_t>(count) * 2 * kVertexSize);
  WriteVertices(vertices.data(), pairs, 2 * count, colour);
  EnterDrawingState();
  const HRESULT result = DrawInBatches(kPrimitiveLineList, vertices.data(), count, 2);
  if (result < 0) return result;
  LeaveDrawingState();
  return 0;
}

HRESULT TREDXDebugRenderer::DrawUserPrimitives(int32_t type, const void* vertices, int32_t vertexCount,
                                               int32_t primitiveCount) {
  if (!device_) return -1;
  device_->SetVertexDeclaration(declaration_.As<TREVertexDeclaration>());
  auto* buffer = vertexBuffer_.As<TREVertexBuffer>();
  // The vertices must fit in one piece, as this path does not split them into batches. A null
  // pointer is accepted only with a count of 0.
  if (!buffer || vertexCount < 0 || vertexCount > bufferCapacity_ || (vertexCount > 0 && !vertices))
    return -1;
  TREBufferLock lock;
  // The position is passed by address because the lock may move it back to the start: at 8000,
  // another 300 vertices would end at 8300, beyond 8192.
  const HRESULT locked =
      LockRingRange(buffer, &userPosition_, bufferCapacity_, kVertexSize, vertexCount, &lock);
  if (locked < 0 || !lock.data) return -1;
  std::memcpy(lock.data, vertices, static_cast<size_t>(vertexCount) * kVertexSize);
  buffer->Unlock(&lock);
  device_->SetVertexBuffer(0, buffer);
  device_->DrawPrimitives(type, userPosition_, primitiveCount);
  // Advanced only after the draw, which needs the start of the range just written.
  userPosition_ += vertexCount;
  return locked;
}

HRESULT TREDXDebugRenderer::FlushTriangles() {
  if (triangles_.GetCount() == 0) return 0;
  if (!device_) return -1;
  EnterDrawingState();
  // The queue counts vertices; AddTriangle appends three at a time, so the division leaves no
  // remainder.
  const HRESULT result =
      DrawInBatches(kPrimitiveTriangleList, triangles_.GetData(), triangles_.GetCount() / 3, 3);
  if (result < 0) return result;
  LeaveDrawingState();
  ClearTriangles();
  return result;
}

HRESULT TREDXDebugRenderer::ClearTriangles() {
  triangles_.Empty();
  return 0;
}

HRESULT TREDXDebugRenderer::FlushLines() {
  HRESULT result = 0;
  // Fewer than two vertices make no line, so the queue is just emptied, and no device is needed
  // for that.
  if (lines_.GetCount() >= 2) {
    if (!device_) return -1;
    EnterDrawingState();
    result = DrawInBatches(kPrimitiveLineList, lines_.GetData(), lines_.GetCount() / 2, 2);
    if (result < 0) return result;
    LeaveDrawingState();
  }
  ClearLines();
  return result;
}

HRESULT TREDXDebugRenderer::ClearLines() {
  lines_.Empty();
  return 0;
}

HRESULT TREDXDebugRenderer::DrawArrow2D(const TEVector2& from, const TEVector2& to, uint32_t colour) {
  if (!device_) return -1;
  // Both ends get depth 0.5, since the points are two-dimensional but the debug lines take three
  // coordinates.
  const TEVector3 start = {from.x, from.y, 0.5f};
  const TEVector3 tip = {to.x, to.y, 0.5f};
  const HRESULT result = device_->DrawDebugLine(start, tip, colour, 1);
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // An arrow of no length gets a zero direction instead of a division by 0.
  const TEVector3 d = length > 0.0f ? TEVector3{dx / length, dy / length, 0.0f} : TEVector3{0.0f, 0.0f, 0.0f};
  // Length of (dy, -dx, 0.5), which the added 0.25 keeps above 0 even for an arrow of no length.
  // The resulting p is a unit vector at right angles to the shaft.
  const float side = std::sqrt(dy * dy + dx * dx + 0.25f);
  const TEVector3 p = {dy / side, -dx / side, 0.5f / side};
  // The head's corners lie 0.05 back from the tip and 0.05 along p to either side. For an arrow
  // from (0, 0) to (1, 0), p is about (0, -0.894, 0.447), so left is (0.95, -0.045, 0.522) and
  // right is (0.95, 0.045, 0.478).
  const TEVector3 left = {tip.x - 0.05f * d.x + 0.05f * p.x, tip.y - 0.05f * d.y + 0.05f * p.y,
                          tip.z - 0.05f * d.z + 0.05f * p.z};
  const TEVector3 right = {tip.x - 0.05f * d.x - 0.05f * p.x, tip.y - 0.05f * d.y - 0.05f * p.y,
                           tip.z - 0.05f * d.z - 0.05f * p.z};
  device_->DrawDebugLine(left, tip, colour, 1);
  device_->DrawDebugLine(right, tip, colour, 1);
  device_->DrawDebugLine(left, right, colour, 1);
  return result < 0 ? result : 0;
}
