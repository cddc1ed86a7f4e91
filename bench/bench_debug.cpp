// Debug log: posting a line into the queue plus the main thread's drain into a
// handler that does nothing, against fprintf of the same line to /dev/null.
// Posting is also measured in batches of 64 between drains, as a frame sees
// it, and with formatting (DebugPrintf against fprintf with the same format).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "base/Memory/EHeap.h"
#include "base/System/EDebug.h"

namespace {

constexpr const char kLine[] = "Loading map: Maps\\Campaign\\Level07.vmp (pack 3, 41 resources)";

void IgnoreMessage(const TEDebugMessage* message, void*) { benchmark::DoNotOptimize(message->text); }

// The queue as the base-library start-up leaves it, with one handler.
void SetUpQueue(const benchmark::State&) {
  static bool ready = [] {
    AllocThreadHeapSlot();
    StartDebugQueue();
    AddDebugHandler(nullptr, &IgnoreMessage);
    return true;
  }();
  (void)ready;
}

FILE* DevNull() {
  static FILE* file = std::fopen("/dev/null", "w");
  return file;
}

void BM_DebugWriteAndDrain(benchmark::State& state) {
  for (auto _ : state) {
    DebugWrite(kDebugInfo, kLine);
    DrainDebugMessages();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DebugWriteAndDrain)->Setup(SetUpQueue);

void BM_DebugWrite64ThenDrain(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) DebugWrite(kDebugInfo, kLine);
    DrainDebugMessages();
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_DebugWrite64ThenDrain)->Setup(SetUpQueue);

void BM_DebugPrintfAndDrain(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    DebugPrintf("Scene tick time: %.3f sec (%d)", kDebugInfo, 0.016, ++n);
    DrainDebugMessages();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DebugPrintfAndDrain)->Setup(SetUpQueue);

// The references: the C runtime's buffered stream into /dev/null.
void BM_FprintfDevNull(benchmark::State& state) {
  FILE* file = DevNull();
  if (!file) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  for (auto _ : state) std::fprintf(file, "%s\n", kLine);
  std::fflush(file);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FprintfDevNull);

void BM_FprintfFormatDevNull(benchmark::State& state) {
  FILE* file = DevNull();
  if (!file) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  int n = 0;
  for (auto _ : state) std::fprintf(file, "Scene tick time: %.3f sec (%d)\n", 0.016, ++n);
  std::fflush(file);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FprintfFormatDevNull);

}  // namespace
