/*
 * Implements the call trace of the effect buffers and registers the names of their shader
 * programs. Notes go round a fixed array, which Count and IndexOf then search by text.
 */
#include "render/Effects/REEffects.h"

#include <cstring>

#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"

TREDevice* TREEffectBase::GetDevice() const { return device_.As<TREDevice>(); }

void TREEffectTrace::Note(const char* operation) {
  // Stores the pointer, not the text, so the name must outlive the trace, as a literal does. After
  // 130 notes, slots 0 and 1 hold the two newest.
  calls[count % kCapacity] = operation;
  ++count;
}

int32_t TREEffectTrace::Count(const char* operation) const {
  int32_t n = 0;
  // Stops at count because slots not yet written are null, which strcmp cannot take. Past the
  // capacity it covers the 128 kept entries.
  for (int32_t i = 0; i < count && i < kCapacity; ++i) n += std::strcmp(calls[i], operation) == 0;
  return n;
}

// Returns a slot, which equals the order of calls as long as count stays within kCapacity. A
// negative start means 0.
int32_t TREEffectTrace::IndexOf(const char* operation, int32_t from) const {
  for (int32_t i = from < 0 ? 0 : from; i < count && i < kCapacity; ++i)
    if (std::strcmp(calls[i], operation) == 0) return i;
  return -1;
}

// ---- Program names -------------------------------------------------------------------

void InitParticleShaderIds() {
  for (const char* name : {"ParticleT", "ParticleI"}) RegisterVertexShaderName(name);
  for (const char* name : {"ParticleT", "ParticleTAdditive", "ParticleI"}) RegisterPixelShaderName(name);
}

void InitPointLightShaderIds() {
  RegisterVertexShaderName("PointLight");
  for (const char* name : {"PointLight3D", "PointLight2D 1", "PointLight2D 2", "PointLight2D 3", "PointLight2D 4",
                           "PointLight2D 5", "PointLightDebug"})
    RegisterPixelShaderName(name);
}

void InitPostProcessShaderIds() {
  for (const char* name : {"PostProcess", "PostProcessEmissive"}) RegisterVertexShaderName(name);
  for (const char* name :
       {"PostProcess", "PostProcessOrg", "PostProcessDebug", "PostProcessObjectVelocity", "PostProcessEmissive",
        "PostProcessEmissiveMap", "PostProcessSimple", "PostProcessNormalMap", "PostProcessDepthMap",
        "PostProcessAlbedo", "PostProcessPosition", "SpecularDebug", "ReflectionDebug", "PostProcessShadowStencil",
        "PostProcessEdge", "PostProcessEdgeDebug", "PostProcessDepthOfField", "PostProcessDepthOfFieldFast",
        "PostProcessDepthOfFieldSlow", "PostProcessDepthOfFieldCircleSmall", "PostProcessDepthOfFieldCircleBig"})
    RegisterPixelShaderName(name);
}
