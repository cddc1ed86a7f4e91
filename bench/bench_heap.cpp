// Small-block allocation through the thread heap with a DL heap installed,
// against the C runtime's malloc/free, on one thread and on four.
//
// Each thread keeps a working set of 1,024 blocks; every step frees one block
// of the set (chosen at random) and allocates a new one of 16-256 bytes in its
// place, touching the first and last byte.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "base/Memory/EHeap.h"

namespace {

constexpr size_t kWorkingSet = 1024;
constexpr size_t kSteps = 1 << 16;  // length of the precomputed step sequence

struct HeapStep {
  uint32_t slot;
  uint32_t size;
};

const std::vector<HeapStep>& Steps(int thread) {
  static std::vector<HeapStep> sequences[8];
  static bool made = [] {
    for (int t = 0; t < 8; ++t) {
      std::mt19937 rng(1234 + t);
      sequences[t].resize(kSteps);
      for (HeapStep& s : sequences[t]) {
        s.slot = rng() % kWorkingSet;
        s.size = 16 + rng() % 241;
      }
    }
    return true;
  }();
  (void)made;
  return sequences[thread % 8];
}

inline void Touch(void* block, uint32_t size) {
  auto* b = static_cast<volatile uint8_t*>(block);
  b[0] = 1;
  b[size - 1] = 2;
}

template <class AllocFn, class FreeFn>
void RunWorkingSet(benchmark::State& state, AllocFn alloc, FreeFn release) {
  const std::vector<HeapStep>& steps = Steps(state.thread_index());
  std::vector<void*> blocks(kWorkingSet, nullptr);
  for (size_t i = 0; i < kWorkingSet; ++i) {
    blocks[i] = alloc(64);
    Touch(blocks[i], 64);
  }
  size_t at = 0;
  for (auto _ : state) {
    const HeapStep& s = steps[at];
    at = (at + 1) & (kSteps - 1);
    release(blocks[s.slot]);
    void* block = alloc(s.size);
    Touch(block, s.size);
    blocks[s.slot] = block;
  }
  for (void* block : blocks) release(block);
  state.SetItemsProcessed(state.iterations());
}

void EnsureSlot() {
  static bool ready = AllocThreadHeapSlot();
  (void)ready;
}

// Each thread installs a DL heap of its own.
void BM_ThreadHeapOwnDLHeap(benchmark::State& state) {
  EnsureSlot();
  TEDLHeap heap;
  heap.CreateDefault();
  SetThreadHeap(&heap);
  RunWorkingSet(
      state, [](size_t n) { return ThreadHeapAlloc(n); }, [](void* p) { ThreadHeapFree(p); });
  SetThreadHeap(nullptr);
}
BENCHMARK(BM_ThreadHeapOwnDLHeap)->Threads(1)->Threads(4)->UseRealTime();

// The reference: the C runtime heap.
void BM_Malloc(benchmark::State& state) {
  RunWorkingSet(
      state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_Malloc)->Threads(1)->Threads(4)->UseRealTime();

// One thread-safe DL heap shared by all threads (the locking variant).
TEThreadSafeDLHeap* g_shared = nullptr;

void SetUpShared(const benchmark::State&) {
  EnsureSlot();
  g_shared = new TEThreadSafeDLHeap();
  g_shared->CreateDefault();
}

void TearDownShared(const benchmark::State&) {
  delete g_shared;
  g_shared = nullptr;
}

void BM_ThreadHeapSharedThreadSafeDLHeap(benchmark::State& state) {
  SetThreadHeap(g_shared);
  RunWorkingSet(
      state, [](size_t n) { return ThreadHeapAlloc(n); }, [](void* p) { ThreadHeapFree(p); });
  SetThreadHeap(nullptr);
}
BENCHMARK(BM_ThreadHeapSharedThreadSafeDLHeap)
    ->Setup(SetUpShared)
    ->Teardown(TearDownShared)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();

}  // namespace
