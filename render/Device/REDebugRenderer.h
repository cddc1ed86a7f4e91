// Debug renderers draw coloured lines and triangles over the scene, at once
// or queued and drawn in batches at the end of a pass. TREDebugRenderer is
// the interface (every drawing operation answers "not supported");
// TREDXDebugRenderer draws through the device with a dynamic buffer of its
// own of 8,192 vertices of position and colour (16 bytes a vertex).
// Colours reach the vertex with their first and third bytes exchanged.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "render/Device/REVertexFormat.h"

class TREDevice;

class TREDebugRenderer : public TEObject {
  TE_CLASS_INFO(TREDebugRenderer, TEObject, 0x41130e)

 public:
  virtual HRESULT CreateDeclaration() { return -2; }
  virtual HRESULT ReleaseDeclaration() { return -2; }
  virtual HRESULT CreateVertexBuffer() { return -2; }
  virtual HRESULT ReleaseVertexBuffer() { return -2; }
  virtual HRESULT AddTriangle(const TEVector3&, const TEVector3&, const TEVector3&, uint32_t) { return -2; }
  virtual HRESULT DrawLine(const TEVector3&, const TEVector3&, uint32_t, uint8_t) { return -2; }
  // A pair is two points.
  virtual HRESULT DrawLines(const TEVector3*, int32_t, uint32_t, uint8_t) { return -2; }
  // Vertices of 16 bytes: position, then the colour as the hardware reads it.
  virtual HRESULT DrawUserPrimitives(int32_t, const void*, int32_t, int32_t) { return -2; }
  virtual HRESULT FlushTriangles() { return -2; }
  virtual HRESULT ClearTriangles() { return -2; }
  virtual HRESULT FlushLines() { return -2; }
  virtual HRESULT ClearLines() { return -2; }
  virtual HRESULT DrawScreenLine(const TEVector2&, const TEVector2&, uint32_t) { return -2; }
  virtual HRESULT DrawArrow2D(const TEVector2&, const TEVector2&, uint32_t) { return -2; }
  // ClearLines, then ClearTriangles: 0 or the first negative result.
  virtual HRESULT ClearAll();
};

class TREDXDebugRenderer : public TREDebugRenderer {
  TE_CLASS_INFO(TREDXDebugRenderer, TREDebugRenderer, 0x41130f)

 public:
  static constexpr int32_t kBufferCapacity = 8192;
  static constexpr int32_t kVertexSize = 16;
  // Queued line vertices above which DrawLine refuses.
  static constexpr int32_t kMaxQueuedLineVertices = 1000000;
  // Usage of the buffer: dynamic (bit 3 is carried).
  static constexpr int32_t kBufferUsage = 10;

  // Remembers the device, sets the buffer capacity and gives both queues the
  // debug vertex format (position, colour).
  void AttachToDevice(TREDevice* device);

  // The device's declaration of the debug vertex; the device's result.
  HRESULT CreateDeclaration() override;
  HRESULT ReleaseDeclaration() override;
  // A dynamic buffer of the capacity from the device; the device's result.
  HRESULT CreateVertexBuffer() override;
  HRESULT ReleaseVertexBuffer() override;
  HRESULT AddTriangle(const TEVector3& p0, const TEVector3& p1, const TEVector3& p2,
                      uint32_t colour) override;
  // Immediate: drawn now. Queued: -1, nothing queued, once the line queue
  // holds more than kMaxQueuedLineVertices vertices.
  HRESULT DrawLine(const TEVector3& p0, const TEVector3& p1, uint32_t colour, uint8_t immediate) override;
  // Immediate: drawn in batches of what the buffer holds.
  HRESULT DrawLines(const TEVector3* pairs, int32_t count, uint32_t colour, uint8_t immediate) override;
  // Through the buffer at a write position of its own that starts again at
  // 0 (discarding) when the vertices no longer fit; -1 when the lock fails
  // or the vertices exceed the buffer.
  HRESULT DrawUserPrimitives(int32_t type, const void* vertices, int32_t vertexCount,
                             int32_t primitiveCount) override;
  // Draw the queue in batches and empty it: 0 when empty, else the last
  // draw's result; a failed draw ends the flush and keeps the queue.
  HRESULT FlushTriangles() override;
  HRESULT ClearTriangles() override;
  HRESULT FlushLines() override;
  HRESULT ClearLines() override;
  HRESULT DrawScreenLine(const TEVector2&, const TEVector2&, uint32_t) override { return 0; }
  // A flat arrow at depth 0.5, line by line through the device's immediate
  // debug lines: the shaft's failure, else 0.
  HRESULT DrawArrow2D(const TEVector2& from, const TEVector2& to, uint32_t colour) override;

  const TREVertexList& GetLineQueue() const { return lines_; }
  const TREVertexList& GetTriangleQueue() const { return triangles_; }
  TREDevice* GetDevice() const { return device_; }
  TEObject* GetDeclaration() const { return declaration_.Get(); }
  TEObject* GetVertexBuffer() const { return vertexBuffer_.Get(); }
  int32_t GetBufferCapacity() const { return bufferCapacity_; }

 private:
  void EnterDrawingState();
  void LeaveDrawingState();
  // Writes the vertices to the start of the buffer and draws them; 0 when
  // the lock fails (nothing drawn), else the first failure of unlocking,
  // binding or drawing, or the draw's result.
  HRESULT DrawBatch(int32_t type, const uint8_t* vertices, int32_t vertexCount, int32_t primitiveCount);
  // Queued or given vertices in batches of `perPrimitive` x `perBatch`.
  HRESULT DrawInBatches(int32_t type, const uint8_t* vertices, int32_t primitives, int32_t perPrimitive);

  TREVertexList lines_;
  TREVertexList triangles_;
  TERef declaration_;
  TERef vertexBuffer_;
  int32_t bufferCapacity_ = 0;
  TREDevice* device_ = nullptr;
  int32_t savedCullMode_ = 0;
  int32_t savedBlendMode_ = 0;
  int32_t userPosition_ = 0;
};
