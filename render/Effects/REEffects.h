// The renderer's effect buffers: the particle pools, the lightning and
// sword-trail buffers and the point-light pass (their own headers), and, as
// far as the frame drives it, the post-process chain. These note every
// operation the renderer calls in a fixed trace (no heap use), so the
// frame's order can be checked; the particle systems note their frame steps
// there too.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/System/ETypes.h"
#include "render/Effects/RELightning.h"
#include "render/Effects/REParticles.h"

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
