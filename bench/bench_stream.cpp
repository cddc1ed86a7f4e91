// Memory stream: 64 MiB written, then read back, in small records, against the
// same records copied with memcpy into a growing std::vector / out of a flat
// buffer. Record sizes 4, 16 and 64 bytes (archives write mostly 4-byte
// words).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Storage/EStream.h"

namespace {

// Times four loops that move the same 64 MiB per iteration in fixed-size records, two through the
// memory stream and two through plain memcpy as references. The registrations at the end pass the
// record size, which each loop reads from range(0). 64 << 20 is 67,108,864, a multiple of 4, 16
// and 64, so no pass ends on a partial record: 4-byte records make 16,777,216 calls, 64-byte ones
// 1,048,576.
constexpr int32_t kTotal = 64 << 20;

void BM_MemoryStreamWrite(benchmark::State& state) {
  const int32_t record = static_cast<int32_t>(state.range(0));
  // Holds the largest registered record; an Arg above 64 would read past its end.
  uint8_t bytes[64] = {1, 2, 3, 4};
  for (auto _ : state) {
    // Built anew in each iteration, so the cost of growing from empty is part of the time.
    TEMemoryStream stream;
    for (int32_t done = 0; done < kTotal; done += record) stream.Write(bytes, record);
    benchmark::DoNotOptimize(stream.GetBuffer());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
}

void BM_VectorAppendMemcpy(benchmark::State& state) {
  const size_t record = static_cast<size_t>(state.range(0));
  uint8_t bytes[64] = {1, 2, 3, 4};
  for (auto _ : state) {
    std::vector<uint8_t> out;
    for (size_t done = 0; done < static_cast<size_t>(kTotal); done += record) {
      const size_t at = out.size();
      // resize zero-fills the new bytes before memcpy overwrites them, so this reference pays for
      // that too.
      out.resize(at + record);
      std::memcpy(out.data() + at, bytes, record);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
}

void BM_MemoryStreamRead(benchmark::State& state) {
  const int32_t record = static_cast<int32_t>(state.range(0));
  TEMemoryStream stream;
  stream.SetCapacity(kTotal);
  // One byte written at the last position takes the stream to its full kTotal bytes without
  // filling it record by record.
  stream.SetPosition(kTotal - 1);
  stream.Write("", 1);
  uint8_t bytes[64];
  for (auto _ : state) {
    // The previous pass left the position at the end; without the rewind later iterations would
    // read nothing.
    stream.SetPosition(0);
    while (stream.Read(bytes, record) == record) benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
}

void BM_FlatReadMemcpy(benchmark::State& state) {
  const size_t record = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> source(static_cast<size_t>(kTotal), 7);
  uint8_t bytes[64];
  for (auto _ : state) {
    for (size_t at = 0; at + record <= source.size(); at += record) {
      std::memcpy(bytes, source.data() + at, record);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
}

}  // namespace

BENCHMARK(BM_MemoryStreamWrite)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorAppendMemcpy)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryStreamRead)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatReadMemcpy)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
