// 8 MiB through CompressBuffer / DecompressBuffer against zlib's compress2 /
// uncompress called directly at the same level: the wrapper (prefix, trailer
// CRC, allocation) should cost nothing measurable.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Storage/ECompressor.h"

namespace {

// Times four loops over the same 8 MiB: packing and unpacking, each through the wrapper and
// through zlib directly. CompressInput generates the bytes and Packed compresses them once; both
// keep their result in a function static, fetched before the timed loop so that building it is not
// measured. Each iteration allocates and frees its output block on the thread heap, which keeps
// the allocation cost on both sides of the comparison.
constexpr size_t kSize = size_t{8} << 20;

// Text-like bytes: compressible, but not trivially.
const std::vector<uint8_t>& CompressInput() {
  static const std::vector<uint8_t> bytes = [] {
    static const char kWords[][8] = {"unit ", "tower ", "grid ", "pack ", "map ", "load ", "\n", "0x1F "};
    std::vector<uint8_t> out;
    out.reserve(kSize);
    uint32_t x = 0x2545F491u;
    while (out.size() < kSize) {
      // A fixed seed and arithmetic modulo 2^32 give the same bytes in every run. The top three
      // bits pick one of the eight words: the first step yields x = 3801556156, and x >> 29 = 7
      // selects "0x1F ".
      x = x * 1664525u + 1013904223u;
      for (const char* c = kWords[x >> 29]; *c && out.size() < kSize; ++c)
        out.push_back(static_cast<uint8_t>(*c));
      // When bits 8 to 10 are all zero, one of eight patterns, a raw byte goes in to break up the
      // words. The size checks here and above end the input at exactly kSize.
      if ((x & 0x700) == 0 && out.size() < kSize) out.push_back(static_cast<uint8_t>(x >> 16));
    }
    return out;
  }();
  return bytes;
}

// The input in the single-stream form, trailer removed, as DecompressBuffer
// gets it from its callers.
const std::vector<uint8_t>& Packed() {
  static const std::vector<uint8_t> packed = [] {
    TEZipCompressor zip;
    uint8_t* block = nullptr;
    int32_t size = 0;
    CompressBuffer(&zip, CompressInput().data(), static_cast<int32_t>(kSize), &block, &size);
    // size counts the 16 trailer bytes too, so the copy stops that far before the end.
    std::vector<uint8_t> out(block, block + size - 16);
    ThreadHeapFree(block);
    return out;
  }();
  return packed;
}

void SetBytes(benchmark::State& state) {
  // Counts uncompressed bytes in both directions, so the four rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

void BM_CompressBuffer(benchmark::State& state) {
  TEZipCompressor zip;
  const auto& input = CompressInput();
  for (auto _ : state) {
    uint8_t* block = nullptr;
    int32_t size = 0;
    CompressBuffer(&zip, input.data(), static_cast<int32_t>(input.size()), &block, &size);
    benchmark::DoNotOptimize(block);
    ThreadHeapFree(block);
  }
  SetBytes(state);
}

void BM_ZlibCompress2(benchmark::State& state) {
  const auto& input = CompressInput();
  for (auto _ : state) {
    // The same capacity CompressBuffer allocates, from the same allocator.
    uLongf produced = 2 * kSize + 128 + 65536;
    auto* block = static_cast<Bytef*>(ThreadHeapAlloc(produced));
    // compress2 reads produced as the capacity and overwrites it with the packed length, so it is
    // set anew for each iteration.
    compress2(block, &produced, input.data(), input.size(), 2);
    benchmark::DoNotOptimize(block);
    ThreadHeapFree(block);
  }
  SetBytes(state);
}

void BM_DecompressBuffer(benchmark::State& state) {
  TEZipCompressor zip;
  const auto& packed = Packed();
  for (auto _ : state) {
    uint8_t* out = nullptr;
    DecompressBuffer(nullptr, &out, &zip, packed.data(), static_cast<int32_t>(packed.size()), nullptr, true);
    benchmark::DoNotOptimize(out);
    ThreadHeapFree(out);
  }
  SetBytes(state);
}

void BM_ZlibUncompress(benchmark::State& state) {
  const auto& packed = Packed();
  for (auto _ : state) {
    uLongf produced = kSize;
    auto* out = static_cast<Bytef*>(ThreadHeapAlloc(kSize));
    // The zlib stream begins after the 4-byte prefix, so both the pointer and the length move by
    // 4. The output capacity is exactly kSize, the length of the original input.
    uncompress(out, &produced, packed.data() + 4, packed.size() - 4);
    benchmark::DoNotOptimize(out);
    ThreadHeapFree(out);
  }
  SetBytes(state);
}

}  // namespace

BENCHMARK(BM_CompressBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);
