// Debug renderers draw coloured lines and triangles over the scene, at once
// or queued and drawn at the end of a pass. TREDebugRenderer is the
// interface (every drawing operation answers "not supported");
// TREDXDebugRenderer queues its geometry and draws it through the device.
// Its own declaration and dynamic buffer come with the device objects; until
// then it draws through the device's user-primitive operation.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "render/Device/REVertexFormat.h"

class TREDevice;

// Primitive types of the device's draw operations.
constexpr int32_t kPrimitiveTriangleList = 0;
constexpr int32_t kPrimitiveLineList = 3;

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
  virtual HRESULT FlushTriangles() { return -2; }
  virtual HRESULT ClearTriangles() { return -2; }
  virtual HRESULT FlushLines() { return -2; }
  virtual HRESULT ClearLines() { return -2; }
  virtual HRESULT DrawScreenLine(const TEVector2&, const TEVector2&, uint32_t) { return -2; }
  // ClearLines, then ClearTriangles: 0 or the first negative result.
  HRESULT ClearAll();
};

class TREDXDebugRenderer : public TREDebugRenderer {
  TE_CLASS_INFO(TREDXDebugRenderer, TREDebugRenderer, 0x41130f)

 public:
  // Queued line vertices above which DrawLine refuses.
  static constexpr int32_t kMaxQueuedLineVertices = 1000000;

  // Remembers the device, sets the buffer capacity and gives both queues the
  // debug vertex format (position, colour).
  void AttachToDevice(TREDevice* device);

  HRESULT CreateDeclaration() override { return 0; }
  HRESULT ReleaseDeclaration() override { return 0; }
  HRESULT CreateVertexBuffer() override { return 0; }
  HRESULT ReleaseVertexBuffer() override { return 0; }
  HRESULT AddTriangle(const TEVector3& p0, const TEVector3& p1, const TEVector3& p2,
                      uint32_t colour) override;
  // Immediate: drawn now. Queued: -1 once the line queue holds more than
  // kMaxQueuedLineVertices vertices.
  HRESULT DrawLine(const TEVector3& p0, const TEVector3& p1, uint32_t colour, uint8_t immediate) override;
  HRESULT DrawLines(const TEVector3* pairs, int32_t count, uint32_t colour, uint8_t immediate) override;
  // Draws the queue and empties it; a failed draw keeps it. 0 when empty.
  HRESULT FlushTriangles() override;
  HRESULT ClearTriangles() override;
  HRESULT FlushLines() override;
  HRESULT ClearLines() override;
  HRESULT DrawScreenLine(const TEVector2&, const TEVector2&, uint32_t) override { return 0; }

  const TREVertexList& GetLineQueue() const { return lines_; }
  const TREVertexList& GetTriangleQueue() const { return triangles_; }
  TREDevice* GetDevice() const { return device_; }

 private:
  TREVertexList lines_;
  TREVertexList triangles_;
  int32_t bufferCapacity_ = 0;
  TREDevice* device_ = nullptr;
};
