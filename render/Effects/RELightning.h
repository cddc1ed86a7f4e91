// Lightning and sword-trail buffers: per-frame geometry the effects manager
// hands the renderer, drawn like particles (one render item of bucket 4 per
// kept batch) and emptied after the frame. A lightning segment is two
// crossed quads from its start to its end; a sword-trail sample is a pair of
// edge points, consecutive samples of a batch forming a triangle strip.
// Everything is added to the second range, which draws additively. A full
// buffer drops additions silently; a batch past the limit (the second
// lightning batch of a frame, the hundredth trail) is written but not drawn.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "render/Device/REVertexFormat.h"
#include "render/Effects/REParticles.h"

class TREDevice;
class TRERenderer;
class TRETexture;

// The two ranges of one batch and the point it sorts by.
struct TREEffectBatch {
  int32_t firstStart, secondStart, firstCount, secondCount;
  float emitter[3];
};

struct TRELightningSegment {
  float start[3];
  float end[3];
  float firstOffsetStart[3], firstOffsetEnd[3];
  float secondOffsetStart[3], secondOffsetEnd[3];
  float u0, vEnd;
  float u1, vStart;
  uint32_t startColour, endColour;
};
static_assert(sizeof(TRELightningSegment) == 96);

struct TRESwordTrailSample {
  float a[3];
  float b[3];
  uint32_t colourA, colourB;  // vertex order: blue lowest
  float uA, vA, uB, vB;
};
static_assert(sizeof(TRESwordTrailSample) == 48);

// Red, green, blue, alpha in 0 to 1, each times 255 truncated (clamped to a
// byte), packed in vertex order (blue lowest).
uint32_t PackEffectColour(const float* rgba);

// What both buffers share: batches, the two ranges, the vertex buffer and
// the draw.
class TREEffectSubset {
 public:
  TREEffectSubset(int32_t batchRecords, int32_t batchLimit, int32_t requested);
  TREEffectSubset(const TREEffectSubset&) = delete;
  TREEffectSubset& operator=(const TREEffectSubset&) = delete;
  virtual ~TREEffectSubset();

  // Opens a batch unless one is open; either way stores the emitter point.
  void BeginEffectBatch(const TEVector3& emitter);
  // Closes an open batch, writes the vertices (one lock, none when empty)
  // and makes the batches drawable; the device's code on a failure.
  HRESULT FillVertices();
  // Nothing for a batch that is not drawable; the first negative result.
  HRESULT DrawBatch(int32_t index, TRETexture* texture);
  // After the frame: counts and flags to 0.
  void Empty();
  // Counts to 0, device objects and the device released.
  void ReleaseBuffer();
  TREDevice* GetDevice() const;
  int32_t GetBatchLimit() const { return batchLimit_; }

  TERef declaration;
  TREVertexFormat vertexFormat;
  uint8_t verticesCurrent = 0;
  int32_t batchCount = 0;
  int32_t drawableBatchCount = 0;
  uint8_t batchOpen = 0;
  TREEffectBatch* batches = nullptr;
  int32_t firstCount = 0;
  int32_t secondCount = 0;
  int32_t usedCount = 0;
  int32_t capacity = 0;
  int32_t firstBlend = 1;   // alpha blending
  int32_t secondBlend = 6;  // additive
  int32_t requestedCapacity;
  TERef vertexBuffer;
  TERef device;

 protected:
  // Declaration, element array, vertex buffer and zeroed batch records.
  HRESULT CreateBuffers(TREDevice* device, int32_t elementBytes, void** elements);
  // Closes the batch; kept when it added anything and the limit allows.
  void EndEffectBatch();
  virtual void CloseOpenBatch() { EndEffectBatch(); }
  virtual void WriteVertices(TREEffectVertex* out) = 0;
  virtual HRESULT DrawRange(TREDevice* device, int32_t start, int32_t count) = 0;
  virtual int32_t VerticesPerElement() const = 0;
  virtual void BindDrawing(TREDevice*) {}
  virtual const char* VertexShaderName() const = 0;
  virtual const char* PixelShaderName() const = 0;

 private:
  int32_t batchRecords_;
  int32_t batchLimit_;
};

class TRELightningSubset : public TREEffectSubset {
 public:
  static constexpr int32_t kCapacity = 2048;
  static constexpr int32_t kQuads = 4096;

  TRELightningSubset() : TREEffectSubset(2, 1, kCapacity) {}
  ~TRELightningSubset() override;
  // Segments, an 8-vertex-per-segment buffer, the index buffer of 4096
  // quads and two zeroed batch records; the device's code or E_OUTOFMEMORY.
  HRESULT Initialize(TREDevice* device);
  // Into the second range; nothing without a device or when full. 0.
  HRESULT AddLightningSegment(const TRELightningSegment& segment);
  // Ends the batch; the record's second start becomes 0 (one bolt a frame).
  void EndLightningBatch();

  TRELightningSegment* segments = nullptr;
  TERef indexBuffer;

 protected:
  void WriteVertices(TREEffectVertex* out) override;
  HRESULT DrawRange(TREDevice* device, int32_t start, int32_t count) override;
  int32_t VerticesPerElement() const override { return 8; }
  void BindDrawing(TREDevice* device) override;
  void CloseOpenBatch() override { EndLightningBatch(); }
  const char* VertexShaderName() const override { return "LightningT"; }
  const char* PixelShaderName() const override { return "Lightning"; }
};

class TRESwordTrailSubset : public TREEffectSubset {
 public:
  static constexpr int32_t kCapacity = 1000;

  TRESwordTrailSubset() : TREEffectSubset(100, 99, kCapacity) {}
  ~TRESwordTrailSubset() override;
  HRESULT Initialize(TREDevice* device);
  // Colours as red, green, blue, alpha floats; nothing without a device or
  // when full. 0.
  HRESULT AddSwordTrailSample(const TEVector3& pointA, const float* colourA, const float* colourB, float uA,
                              float vA, float uB, float vB, const TEVector3& pointB);
  void EndSwordTrailBatch() { EndEffectBatch(); }

  TRESwordTrailSample* samples = nullptr;

 protected:
  void WriteVertices(TREEffectVertex* out) override;
  HRESULT DrawRange(TREDevice* device, int32_t start, int32_t count) override;
  int32_t VerticesPerElement() const override { return 2; }
  const char* VertexShaderName() const override { return "SwordTrailT"; }
  const char* PixelShaderName() const override { return "SwordTrail"; }
};

class TRELightning : public TEObject {
  TE_CLASS_INFO(TRELightning, TEObject, 0x411312)

 public:
  TRELightning() = default;
  TRELightning(const TRELightning&) = delete;
  TRELightning& operator=(const TRELightning&) = delete;
  ~TRELightning() override { buffer.ReleaseBuffer(); }

  HRESULT Initialize(TREDevice* newDevice);
  HRESULT FillLightningVertices() { return buffer.FillVertices(); }
  // One render item per drawable batch: drawn at once or filed in bucket 4.
  HRESULT QueueLightningBatches(TRERenderer* queueing);
  void ResetCounters() { buffer.Empty(); }
  void ReleaseLightningBuffer();

  TERef device;
  uint8_t enabled = 1;
  TRELightningSubset buffer;
  TRERenderer* renderer = nullptr;
};

class TRESwordTrails : public TEObject {
  TE_CLASS_INFO(TRESwordTrails, TEObject, 0x411313)

 public:
  TRESwordTrails() = default;
  TRESwordTrails(const TRESwordTrails&) = delete;
  TRESwordTrails& operator=(const TRESwordTrails&) = delete;
  ~TRESwordTrails() override { buffer.ReleaseBuffer(); }

  HRESULT Initialize(TREDevice* newDevice);
  HRESULT FillSwordTrailVertices() { return buffer.FillVertices(); }
  HRESULT QueueSwordTrailBatches(TRERenderer* queueing);
  void ResetCounters() { buffer.Empty(); }
  void ReleaseSwordTrailBuffer();

  TERef device;
  uint8_t enabled = 1;
  TRESwordTrailSubset buffer;
  TRERenderer* renderer = nullptr;
};

// Render items of the two buffers: sort distance 0, drawn with the
// renderer's lightning or sword-trail texture.
class TRELightningS : public TREParticleS {
 public:
  TRELightningS(TREShaderBuffer* list, int32_t index) : TREParticleS(list, index, 0.0f) {}
  HRESULT Render(TRERenderer* renderer) override;
};

class TRESwordTrailS : public TREParticleS {
 public:
  TRESwordTrailS(TREShaderBuffer* list, int32_t index) : TREParticleS(list, index, 0.0f) {}
  HRESULT Render(TRERenderer* renderer) override;
};

// "LightningT", "Lightning", "SwordTrailT", "SwordTrail"; once at start-up.
void InitLightningShaderIds();
