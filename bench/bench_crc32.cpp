// CRC-32 register over 64 MiB: Crc32Buffer against zlib's crc32 and a plain
// byte-at-a-time table loop.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "base/Math/EHash.h"

namespace {

// The benchmarks run a CRC over the same pseudo-random bytes, built once and fetched before each
// timed loop, so their bytes-per-second figures compare directly.
constexpr size_t kBufferSize = size_t{64} << 20;

const std::vector<uint8_t>& Buffer() {
  static const std::vector<uint8_t> buffer = [] {
    std::vector<uint8_t> bytes(kBufferSize);
    uint32_t x = 0x2545F491u;
    for (auto& b : bytes) {
      // A linear congruential step modulo 2^32 from a fixed seed; its low bits repeat after short
      // cycles, so the top byte is taken.
      x = x * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
  }();
  return buffer;
}

void BM_Crc32Buffer(benchmark::State& state) {
  const auto& data = Buffer();
  for (auto _ : state) benchmark::DoNotOptimize(Crc32Buffer(0xFFFFFFFFu, data.size(), data.data()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void BM_ZlibCrc32(benchmark::State& state) {
  const auto& data = Buffer();
  // zlib complements this value on entry, so 0 starts its register at the same 0xFFFFFFFF the
  // other two use.
  for (auto _ : state) benchmark::DoNotOptimize(crc32_z(0, data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void BM_ByteTableLoop(benchmark::State& state) {
  const auto& data = Buffer();
  for (auto _ : state) {
    uint32_t reg = 0xFFFFFFFFu;
    // With the register at 0xFFFFFFFF, a byte 0x01 picks entry 0xFE, which is XORed into
    // 0x00FFFFFF.
    for (uint8_t b : data) reg = (reg >> 8) ^ kCrc32Table[(reg ^ b) & 0xFF];
    benchmark::DoNotOptimize(reg);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

}  // namespace

BENCHMARK(BM_Crc32Buffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteTableLoop)->Unit(benchmark::kMillisecond);
