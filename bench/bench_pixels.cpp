// Pixel conversion: CopyWholeSurface of a 1024 x 1024 A8R8G8B8 surface into
// another (a row copy) and of a 24-bit RGB one into A8R8G8B8 (three bytes and
// an alpha a pixel), against memcpy of the destination's bytes. Bytes
// processed are the destination's, so the rates compare as MB/s written.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/Surface/REPixels.h"

namespace {

constexpr int32_t kEdge = 1024;

struct Surfaces {
  explicit Surfaces(int32_t sourceFormat, int32_t sourceBytes)
      : source(static_cast<size_t>(kEdge) * kEdge * sourceBytes, 0x5A),
        destination(static_cast<size_t>(kEdge) * kEdge * 4) {
    from = {kEdge, kEdge, sourceFormat, source.data(), kEdge * sourceBytes};
    to = {kEdge, kEdge, 5, destination.data(), kEdge * 4};
  }
  std::vector<uint8_t> source, destination;
  TRESurfaceRecord from, to;
};

void Convert(benchmark::State& state, int32_t format, int32_t bytes) {
  Surfaces s(format, bytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(CopyWholeSurface(s.from, s.to));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.destination.size());
}

void BM_CopyArgbToArgb(benchmark::State& state) { Convert(state, 5, 4); }
void BM_CopyRgb24ToArgb(benchmark::State& state) { Convert(state, 3, 3); }

void PixelsBM_MemcpyReference(benchmark::State& state) {
  Surfaces s(5, 4);
  for (auto _ : state) {
    std::memcpy(s.destination.data(), s.source.data(), s.destination.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.destination.size());
}

BENCHMARK(PixelsBM_MemcpyReference);
BENCHMARK(BM_CopyArgbToArgb);
BENCHMARK(BM_CopyRgb24ToArgb);

}  // namespace
