// The renderer's effect buffers: the particle pools, the lightning and
// sword-trail buffers, the point-light pass and the post-process chain (each
// in its own header). These note every operation the renderer calls in a
// fixed trace (no heap use), so the frame's order can be checked; the
// particle systems note their frame steps there too.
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

// The effects' program names, registered once at render start-up.
void InitParticleShaderIds();
void InitPointLightShaderIds();
void InitPostProcessShaderIds();
