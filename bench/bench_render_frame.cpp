// The renderer's render lists and frame:
//  - filing and sorting 10,000 per-draw objects (allocated in the list's
//    arena, filed into bucket 9, sorted back to front and drawn) against
//    std::sort of the same 10,000 keys; a counting thread heap (where the
//    lists' arenas and bucket arrays come from) fails the run if a frame
//    allocates once they exist;
//  - a recorded RenderFrame of 2,000 objects (every pass of a normal frame
//    on a recording device) against the same 2,000 draw calls issued
//    directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/Memory/EHeap.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Frame/tests/FrameDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"

namespace {

// Passes every request to the C runtime, counting them.
class TCountingHeap : public TEHeap {
 public:
  void* Alloc(size_t size) override { return Count(std::malloc(size)); }
  void Free(void* block) override { std::free(block); }
  void* Realloc(void* block, size_t size) override { return Count(std::realloc(block, size)); }
  void* AllocAligned(size_t size, size_t alignment) override {
    return Count(std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment));
  }
  void* ReallocAligned(void*, size_t, size_t) override { return nullptr; }
  void FreeAligned(void* block) override { std::free(block); }
  int64_t requests = 0;

 private:
  void* Count(void* block) {
    ++requests;
    return block;
  }
};

// Draws one primitive through the device, like a mesh part would.
class TBenchShader : public TREShader {
 public:
  explicit TBenchShader(TREShaderBuffer* list) : TREShader(list) {}
  HRESULT Draw(TRERenderer*, TREDevice* device) override { return device->DrawPrimitives(0, 0, 2); }
  HRESULT DrawBuckets8And9(TRERenderer* renderer, TREDevice* device) override { return Draw(renderer, device); }
  bool WritesExtraOutput() override { return false; }
};

std::vector<float> Keys(int32_t count) {
  std::vector<float> keys(static_cast<size_t>(count));
  uint32_t seed = 12345;
  for (float& key : keys) {
    seed = seed * 1664525u + 1013904223u;
    key = static_cast<float>(seed >> 8) / 65536.0f;
  }
  return keys;
}

void FileObjects(TRERenderList* list, const std::vector<float>& keys, int32_t bucket) {
  for (float key : keys) {
    void* memory = AllocateRenderListShader(list, sizeof(TBenchShader));
    if (memory == nullptr) return;
    auto* shader = new (memory) TBenchShader(list);
    shader->sortDepth = key;
    AddToBucket(bucket, shader, list);
    ReleaseRenderListShader(shader);
  }
}

void BM_FileAndSortRenderList(benchmark::State& state) {
  if (!IsThreadHeapSlotAllocated()) AllocThreadHeapSlot();
  TCountingHeap heap;
  TEHeap* previous = GetThreadHeap();
  SetThreadHeap(&heap);
  const std::vector<float> keys = Keys(10000);
  TRecordingDevice device;
  device.record = false;
  TRERenderer renderer;
  TRERenderList list;
  list.SetCapacities(2000000, 600000);
  // The first frame grows the bucket arrays; later frames reuse them.
  FileObjects(&list, keys, 9);
  DrawRenderListBucket(9, 9, &list, &renderer, &device);
  ResetRenderList(&list);
  const int64_t before = heap.requests;
  for (auto _ : state) {
    FileObjects(&list, keys, 9);
    benchmark::DoNotOptimize(DrawRenderListBucket(9, 9, &list, &renderer, &device));
    ResetRenderList(&list);
  }
  const int64_t allocations = heap.requests - before;
  SetThreadHeap(previous);
  if (allocations != 0) state.SkipWithError("a frame allocated from the heap");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_FileAndSortRenderList);

void BM_StdSortKeys(benchmark::State& state) {
  const std::vector<float> keys = Keys(10000);
  std::vector<float> sorted(keys.size());
  for (auto _ : state) {
    std::copy(keys.begin(), keys.end(), sorted.begin());
    std::sort(sorted.begin(), sorted.end(), [](float a, float b) { return a > b; });
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_StdSortKeys);

void BM_RecordedRenderFrame(benchmark::State& state) {
  TFrameDevice device;
  device.record = false;
  TREScene scene;
  auto* camera = new TRECamera;
  camera->UpdateProjection();
  scene.camera = camera;
  camera->Release();
  TRERenderer renderer;
  if (renderer.Initialize(nullptr, &device) < 0) {
    state.SkipWithError("renderer initialisation failed");
    return;
  }
  const std::vector<float> keys = Keys(2000);
  for (auto _ : state) {
    renderer.BeginScene(&scene);
    FileObjects(&renderer.GetRenderList(), keys, 0);
    benchmark::DoNotOptimize(renderer.EndScene());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
  renderer.Shutdown();
}
BENCHMARK(BM_RecordedRenderFrame);

void BM_DirectDrawCalls(benchmark::State& state) {
  TRecordingDevice device;
  device.record = false;
  for (auto _ : state) {
    for (int32_t i = 0; i < 2000; ++i) benchmark::DoNotOptimize(device.DrawPrimitives(0, 0, 2));
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_DirectDrawCalls);

}  // namespace
