// The renderer's effect buffers as far as the frame drives them: the
// particle pools, the lightning and sword-trail buffers, the point lights
// and the post-process chain. Each keeps its device, its counters and flags
// and notes every operation the renderer calls in a fixed trace (no heap
// use), so the frame's order can be checked; their geometry and drawing
// come with the effects themselves.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/System/ETypes.h"

class TREDevice;
class TRECamera;
class TRERenderer;
class TRETexture;

// The operations called on the effect buffers, in order; the oldest are
// overwritten past the capacity.
struct TREEffectTrace {
  static constexpr int32_t kCapacity = 128;
  void Note(const char* operation);
  int32_t Count(const char* operation) const;
  // The index of the first entry of that name at or after `from`, or -1.
  int32_t IndexOf(const char* operation, int32_t from = 0) const;
  void Clear() { count = 0; }

  const char* calls[kCapacity] = {};
  int32_t count = 0;
};

// What a particle is added from: frame (low 16 bits used), position, half
// sizes, rotation angle, colour (red lowest) and the end it joins (0 front,
// 1 back).
struct TREParticleDescription {
  int32_t frame = 0;
  float position[3] = {};
  float halfWidth = 0.0f;
  float halfHeight = 0.0f;
  float angle = 0.0f;
  uint32_t colour = 0;
  int32_t end = 0;
};

// Shared by the effect buffers: the device while their objects exist, the
// trace they note into.
class TREEffectBase {
 public:
  explicit TREEffectBase(TREEffectTrace* trace) : trace_(trace) {}
  TREDevice* GetDevice() const;

 protected:
  void Note(const char* operation) {
    if (trace_) trace_->Note(operation);
  }
  TERef device_;
  TREEffectTrace* trace_;
};

class TREParticles : public TREEffectBase {
 public:
  static constexpr int32_t kParticleCount = 16000;
  static constexpr int32_t kPieCount = 200;

  explicit TREParticles(TREEffectTrace* trace = nullptr) : TREEffectBase(trace) {}
  // Holds the device and sizes the pool; -1 without a device.
  HRESULT Initialize(TREDevice* device, int32_t particles, int32_t pies);
  // Prepares the batch list (the other pool's frame table when given).
  HRESULT InitBatches(TREParticles* shared);
  // Only while enabled: the frame's vertices for the camera with the scale.
  HRESULT PrepareFrame(TRECamera* camera, const float* scale);
  // One per-draw object per batch into bucket 4.
  HRESULT QueueParticleBatches(TRERenderer* renderer);
  // -1 when full or without a device.
  HRESULT AddParticleRecord(const TREParticleDescription& description);
  void ResetCounters() { count = 0; }
  void Release();

  uint8_t enabled = 1;
  int32_t count = 0;
  int32_t capacity = 0;
  TREParticleDescription last;  // the newest record added
};

// Lightning and sword trails: rebuilt when marked, uploaded when they have
// vertices, filed into bucket 4 while active.
class TREEffectStrip : public TREEffectBase {
 public:
  TREEffectStrip(TREEffectTrace* trace, const char* const* names) : TREEffectBase(trace), names_(names) {}
  HRESULT Initialize(TREDevice* device);
  // Rebuilds when marked, then uploads when there are vertices.
  HRESULT FillVertices();
  HRESULT QueueBatches(TRERenderer* renderer);
  void ResetCounters() { vertexCount = 0; }
  void Release();

  uint8_t active = 0;
  uint8_t marked = 0;
  int32_t vertexCount = 0;

 private:
  const char* const* names_;  // initialise, rebuild, upload, queue, release
};

class TRELightning : public TREEffectStrip {
 public:
  explicit TRELightning(TREEffectTrace* trace = nullptr);
};

class TRESwordTrails : public TREEffectStrip {
 public:
  explicit TRESwordTrails(TREEffectTrace* trace = nullptr);
};

class TREPointLightList : public TREEffectBase {
 public:
  explicit TREPointLightList(TREEffectTrace* trace = nullptr) : TREEffectBase(trace) {}
  HRESULT SetupPointLights(TEObject* resourceManager);
  HRESULT RenderPointLights(TRETexture* sceneTexture);
  void Release();
};

class TREPostProcess : public TREEffectBase {
 public:
  explicit TREPostProcess(TREEffectTrace* trace = nullptr) : TREEffectBase(trace) {}
  // False on failure; the renderer then goes on without the chain.
  bool InitializePostProcess(TREDevice* device);
  void Release();
  HRESULT RenderShadowStencil();
  HRESULT RenderDebugView();
  HRESULT RenderShadows();
  HRESULT RenderEmissive(TRETexture* sceneTexture);
  // The three 256-entry tables and their strength.
  void SetColourCorrection(const uint32_t* const* tables, float strength);
  // Mix, strength, scale and period of the grain, and the elapsed seconds.
  void AnimateGrain(const float* weights, float seconds);
  HRESULT RenderPostProcess(int32_t view);
  // Negative values are stored as 0.
  void SetDepthOfField(const float* values, int32_t mode);

  uint8_t failInitialize = 0;  // set to make InitializePostProcess fail
  float strength = 0.0f;
  float grain[4] = {};
  float grainSeconds = 0.0f;
  float depthOfField[4] = {};
  int32_t depthOfFieldMode = 0;
  int32_t lastView = -1;
};

// The effects' program names, registered once at render start-up.
void InitParticleShaderIds();
void InitPointLightShaderIds();
void InitPostProcessShaderIds();
