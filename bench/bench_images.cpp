// Picture blits: a 256 x 256 TREPicture32 alpha-blended onto a 32-bit
// surface, against memcpy of the same 256 rows of 1,024 bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/Module/RenderModule.h"
#include "render/Resources/REImage.h"

namespace {

// Times a picture blit and a plain row copy over the same 262,144 bytes per iteration, so their
// bytes per second compare directly. The copy shows what moving the memory costs; the gap to it is
// the cost of blending.
constexpr int32_t kImagesSide = 256;
constexpr int32_t kRowBytes = kImagesSide * 4;

void BM_MemcpyRowsReference(benchmark::State& state) {
  std::vector<uint8_t> from(static_cast<size_t>(kRowBytes) * kImagesSide, 0x5A), to(from.size());
  for (auto _ : state) {
    // Copies row by row, as a surface is laid out, instead of in one block.
    for (int32_t y = 0; y < kImagesSide; ++y)
      std::memcpy(to.data() + static_cast<size_t>(y) * kRowBytes, from.data() + static_cast<size_t>(y) * kRowBytes,
                  kRowBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRowBytes * kImagesSide);
}

void BM_Picture32Blit(benchmark::State& state) {
  InitRenderEngineModule();
  std::vector<uint8_t> source(static_cast<size_t>(kRowBytes) * kImagesSide);
  // Keeps the low byte of i * 31, so byte 9 holds 279 - 256 = 23. Each of a pixel's four bytes
  // takes 64 different values along a row, so alpha varies too.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 31);
  TREPicture32 picture;
  picture.CreateFromSurface({kImagesSide, kImagesSide, 5, source.data(), kRowBytes}, {0, 0, kImagesSide, kImagesSide});
  std::vector<uint8_t> target(source.size(), 0x40);
  // Points into target, which is never refilled: each blit blends over the result of the one
  // before.
  const TRESurfaceRecord surface = {kImagesSide, kImagesSide, 5, target.data(), kRowBytes};
  for (auto _ : state) {
    benchmark::DoNotOptimize(picture.Blit(0, 0, surface));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRowBytes * kImagesSide);
}

BENCHMARK(BM_MemcpyRowsReference);
BENCHMARK(BM_Picture32Blit);

}  // namespace
