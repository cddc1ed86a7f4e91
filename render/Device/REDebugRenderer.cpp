#include "render/Device/REDebugRenderer.h"

#include <cstring>

#include "render/Device/REDevice.h"

namespace {

struct DebugVertex {
  TEVector3 position;
  uint32_t colour;
};
static_assert(sizeof(DebugVertex) == 16);

// Colours reach the vertex with their first and third bytes exchanged.
uint32_t VertexColour(uint32_t colour) {
  return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

bool Append(TREVertexList& list, const TEVector3* points, int32_t count, uint32_t colour) {
  uint8_t* out = list.AddVertices(count);
  if (!out) return false;
  for (int32_t i = 0; i < count; ++i) {
    const DebugVertex vertex = {points[i], VertexColour(colour)};
    std::memcpy(out + sizeof(DebugVertex) * static_cast<size_t>(i), &vertex, sizeof(vertex));
  }
  return true;
}

void SetDebugFormat(TREVertexList& list) {
  TREVertexFormat format;
  format.AddElement(kElementPosition);
  format.AddElement(kElementColor);
  list.SetFormat(format);
}

}  // namespace

HRESULT TREDebugRenderer::ClearAll() {
  HRESULT result = ClearLines();
  if (result < 0) return result;
  result = ClearTriangles();
  return result < 0 ? result : 0;
}

void TREDXDebugRenderer::AttachToDevice(TREDevice* device) {
  device_ = device;
  bufferCapacity_ = 8192;
  SetDebugFormat(lines_);
  SetDebugFormat(triangles_);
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
  if (lines_.GetCount() > kMaxQueuedLineVertices) return -1;
  return Append(lines_, points, 2, colour) ? 0 : -1;
}

HRESULT TREDXDebugRenderer::DrawLines(const TEVector3* pairs, int32_t count, uint32_t colour,
                                      uint8_t immediate) {
  if (count <= 0) return 0;
  if (!immediate) {
    for (int32_t i = 0; i < count; ++i) {
      const HRESULT result = DrawLine(pairs[2 * i], pairs[2 * i + 1], colour, 0);
      if (result < 0) return result;
    }
    return 0;
  }
  if (!device_) return -1;
  TREVertexList batch;
  SetDebugFormat(batch);
  if (!Append(batch, pairs, 2 * count, colour)) return -1;
  const HRESULT result = device_->DrawUserPrimitives(kPrimitiveLineList, batch, count);
  return result < 0 ? result : 0;
}

HRESULT TREDXDebugRenderer::FlushTriangles() {
  if (triangles_.GetCount() == 0) return 0;
  if (!device_) return -1;
  const HRESULT result =
      device_->DrawUserPrimitives(kPrimitiveTriangleList, triangles_, triangles_.GetCount() / 3);
  if (result < 0) return result;
  ClearTriangles();
  return result;
}

HRESULT TREDXDebugRenderer::ClearTriangles() {
  triangles_.Empty();
  return 0;
}

HRESULT TREDXDebugRenderer::FlushLines() {
  HRESULT result = 0;
  if (lines_.GetCount() >= 2) {
    if (!device_) return -1;
    result = device_->DrawUserPrimitives(kPrimitiveLineList, lines_, lines_.GetCount() / 2);
    if (result < 0) return result;
  }
  ClearLines();
  return result;
}

HRESULT TREDXDebugRenderer::ClearLines() {
  lines_.Empty();
  return 0;
}
