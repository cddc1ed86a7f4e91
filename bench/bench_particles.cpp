// Particle vertices: PrepareParticleVertices of a full 16,000-particle pool
// into its dynamic buffer, against memcpy of the same 1,536,000 bytes (4
// vertices of 24 bytes a particle). The pool is filled as a frame fills
// it: both ends, camera-facing particles at the renderer's emission angle
// (-2.356194, the angle EmitParticle gives every particle) and every
// sixteenth oriented.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/Device/tests/RecordingDevice.h"
#include "render/Effects/REParticles.h"
#include "render/Scene/RECamera.h"

namespace {

constexpr int32_t kParticles = 16000;
constexpr size_t kBytes = static_cast<size_t>(kParticles) * 4 * sizeof(TREEffectVertex);

struct FullPool {
  FullPool() {
    pool.Initialize(&device, kParticles, 1);
    pool.frameCount = 64;
    for (int32_t i = 0; i < 64; ++i) frames[i] = {0.0f, 0.0f, 1.0f / 64.0f, 1.0f};
    pool.vertexBuffer.As<TMemoryVertexBuffer>()->recordLocks = false;
    const float half[2] = {0.5f, 0.25f};
    pool.BeginParticleBatch({0, 0, 0});
    for (int32_t i = 0; i < kParticles; ++i) {
      const float f = static_cast<float>(i);
      const TEVector3 at = {f * 0.01f, 1.0f, -f * 0.02f};
      if (i % 16 == 15)
        pool.AddOrientedParticle(at, i & 1, i & 63, {0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, 0xFF204080u);
      else
        pool.AddBillboardParticle(at, i & 1, i & 63, half, -2.356194f, 0xFF204080u);
    }
    pool.EndParticleBatch();
    camera.SetDirection({0.3f, -0.2f, -1.0f}, {0.0f, 1.0f, 0.0f});
  }
  TRecordingDevice device;
  TREParticleSubset pool;
  TREFrameRect frames[64];
  TRECamera camera;
};

void BM_PrepareParticleVertices(benchmark::State& state) {
  FullPool p;
  if (p.pool.usedCount != kParticles) state.SkipWithError("pool not full");
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.pool.PrepareParticleVertices(&p.camera, nullptr, p.frames));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

void BM_MemcpyReference(benchmark::State& state) {
  std::vector<uint8_t> from(kBytes, 0x5A), to(kBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

BENCHMARK(BM_MemcpyReference);
BENCHMARK(BM_PrepareParticleVertices);

}  // namespace
