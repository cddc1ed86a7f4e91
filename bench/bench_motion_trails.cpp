// One frame of motion trails: 20 swing and 20 arrow trails live, each taking
// new points every frame (so each is uploaded again), aged and drawn through
// the recording device, against copying the same vertex bytes into the same
// buffers with memcpy and nothing else.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Client/MotionTrails.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"

namespace {

constexpr int64_t kMotionTrailsFrame = 16667;

struct TrailFrame {
  TrailFrame() {
    device.record = false;
    if (!GetProcessResourceManager()) {
      RegisterObjectClass<TREResourceManager>();
      GetResourceManager(TREResourceManager::kClassId, manager);
    }
    texture = new TRETextureResource;
    GetProcessResourceManager()->RegisterResource(texture, TMotionTrailManager::kTextureName, -1);
    trails.RestoreTrailDeviceObjects(&device, &scene);
    trails.enabled = 1;
  }
  ~TrailFrame() {
    trails.ReleaseTrailDeviceObjects();
    GetProcessResourceManager()->UnregisterResource(texture);
    texture->Release();
  }
  // Every trail live again from now, with its buffer's worth of points.
  void Restart(int64_t now) {
    trails.UpdateTrails(now);
    for (int32_t kind = 0; kind < 2; ++kind)
      for (int32_t i = 0; i < TMotionTrailManager::kPoolSize; ++i) {
        TMotionTrail* trail = trails.GetTrail(static_cast<TMotionTrailManager::Kind>(kind), i);
        if (!trail->IsLive()) trails.TakeFreeTrail(static_cast<TMotionTrailManager::Kind>(kind), this);
      }
  }
  void NewPoints() {
    for (int32_t kind = 0; kind < 2; ++kind)
      for (int32_t i = 0; i < TMotionTrailManager::kPoolSize; ++i) {
        TMotionTrail* trail = trails.GetTrail(static_cast<TMotionTrailManager::Kind>(kind), i);
        trail->pointCount = trail->vertexCapacity - 2;
        trail->uploaded = 0;
      }
  }

  TRecordingDevice device;
  TScene scene;
  TMotionTrailManager trails;
  TERef manager;
  TRETextureResource* texture = nullptr;
};

void BM_TrailsUpdateAndDraw(benchmark::State& state) {
  TrailFrame frame;
  int64_t now = 0;
  frame.Restart(now);
  for (auto _ : state) {
    now += kMotionTrailsFrame;
    if (now % 400000 < kMotionTrailsFrame) frame.Restart(now);  // before the lifetime runs out
    frame.NewPoints();
    frame.trails.UpdateTrails(now);
    benchmark::DoNotOptimize(frame.trails.RenderTrails());
  }
  state.counters["trails"] = frame.trails.GetLiveCount(TMotionTrailManager::kSwing) +
                             frame.trails.GetLiveCount(TMotionTrailManager::kArrow);
}
BENCHMARK(BM_TrailsUpdateAndDraw);

// Reference: the same bytes into the same buffers.
void BM_ReferenceMemcpyUpload(benchmark::State& state) {
  TrailFrame frame;
  std::vector<TMemoryVertexBuffer*> buffers;
  std::vector<const TTrailVertex*> sources;
  std::vector<size_t> sizes;
  for (int32_t kind = 0; kind < 2; ++kind)
    for (int32_t i = 0; i < TMotionTrailManager::kPoolSize; ++i) {
      TMotionTrail* trail = frame.trails.GetTrail(static_cast<TMotionTrailManager::Kind>(kind), i);
      buffers.push_back(static_cast<TMemoryVertexBuffer*>(trail->GetVertexBuffer()));
      sources.push_back(trail->vertices);
      sizes.push_back(static_cast<size_t>(trail->vertexCapacity) * sizeof(TTrailVertex));
    }
  for (auto _ : state) {
    for (size_t i = 0; i < buffers.size(); ++i) std::memcpy(buffers[i]->bytes.data(), sources[i], sizes[i]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ReferenceMemcpyUpload);

}  // namespace
