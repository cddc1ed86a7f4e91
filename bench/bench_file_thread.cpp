// A 64 MiB ".rzm" pack of eight parts loaded through the file thread, which
// reads each part while a small pool of workers inflates the parts already
// read, each into its place, against inflating the same parts one after
// another in memory (and against reading, then inflating, on one thread).
//
// The argument of the file-thread load is its number of inflate workers: with
// four, the load should take at most half the serial inflation; with one (a
// machine of one core), hardly more than it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Storage/ECompressor.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "kz/Core/KZFileThread.h"
#include "platform/Path.h"

namespace {

constexpr size_t kFileThreadSize = size_t{8} * kContainerPartSize;
constexpr const char* kEnginePath = "W:\\parts.rzm";

// Text-like bytes: compressible, but not trivially.
std::vector<uint8_t> FileThreadInput() {
  static const char kWords[][8] = {"unit ", "tower ", "grid ", "pack ", "map ", "load ", "\n", "0x1F "};
  std::vector<uint8_t> out;
  out.reserve(kFileThreadSize);
  uint32_t x = 0x2545F491u;
  while (out.size() < kFileThreadSize) {
    x = x * 1664525u + 1013904223u;
    for (const char* c = kWords[x >> 29]; *c && out.size() < kFileThreadSize; ++c) out.push_back(static_cast<uint8_t>(*c));
    if ((x & 0x700) == 0 && out.size() < kFileThreadSize) out.push_back(static_cast<uint8_t>(x >> 16));
  }
  return out;
}

struct FileThreadFixture {
  std::string folder;
  std::string hostPath;
  std::vector<uint8_t> packed;  // the container, for the in-memory references
  std::vector<uint8_t> expected;
  TKZFileThread thread;

  FileThreadFixture() {
    StartupBaseLibrary();
    char pattern[] = "/tmp/vt-bench-filethread-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    folder = pattern;
    hostPath = folder + "/parts.rzm";
    expected = FileThreadInput();
    TEMultiZipCompressor rzm;
    uint8_t* block = nullptr;
    int32_t size = 0;
    if (Failed(CompressBuffer(&rzm, expected.data(), static_cast<int32_t>(expected.size()), &block, &size)))
      std::abort();
    packed.assign(block, block + size);
    ThreadHeapFree(block);
    FILE* file = std::fopen(hostPath.c_str(), "wb");
    if (!file || std::fwrite(packed.data(), 1, packed.size(), file) != packed.size()) std::abort();
    std::fclose(file);
    plat::SetDriveMapping('W', folder.c_str());
    thread.Start(1);
  }
  ~FileThreadFixture() {
    thread.StopAndWait();
    std::remove(hostPath.c_str());
    rmdir(folder.c_str());
  }
};

FileThreadFixture& FileThreadShared() {
  static FileThreadFixture fixture;
  return fixture;
}

void FileThreadSetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileThreadSize));
}

struct LoadResult {
  std::atomic<bool> done{false};
  benchmark::State* state = nullptr;
  bool equal = false;
  int32_t size = 0;
};

// Compares the loaded bytes with the input, the clock stopped: the comparison
// is the benchmark's check, not part of the load.
void OnLoaded(void* userData, TKZFileCommand* command) {
  auto* result = static_cast<LoadResult*>(userData);
  const std::vector<uint8_t>& expected = FileThreadShared().expected;
  result->state->PauseTiming();
  result->size = command->GetSize();
  result->equal = result->size == static_cast<int32_t>(expected.size()) &&
                  std::memcmp(command->GetData(), expected.data(), expected.size()) == 0;
  result->state->ResumeTiming();
  result->done.store(true, std::memory_order_release);
}

// Ours: the whole load through the file thread, callback included.
void BM_FileThreadRzmLoad(benchmark::State& state) {
  FileThreadFixture& f = FileThreadShared();
  f.thread.SetInflateWorkers(static_cast<int32_t>(state.range(0)));
  bool equal = true;
  for (auto _ : state) {
    LoadResult result;
    result.state = &state;
    TKZLoadRequest request;
    request.fileName = kEnginePath;
    request.callback = &OnLoaded;
    request.userData = &result;
    f.thread.QueueLoad(request);
    while (!result.done.load(std::memory_order_acquire)) {
      f.thread.ProcessCompletedCommands();
      // The main thread polls once a frame; a short sleep (a frame far shorter
      // than a real one) keeps it off the processors the workers need, and on
      // one core it does not take turns with the load thousands of times.
      if (!result.done.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    equal = equal && result.equal;
  }
  if (!equal) state.SkipWithError("load failed or differs from the input");
  FileThreadSetBytes(state);
}

// Reference: the parts inflated one after another, from memory.
void BM_InflatePartsSerially(benchmark::State& state) {
  FileThreadFixture& f = FileThreadShared();
  for (auto _ : state) {
    uint8_t* out = nullptr;
    if (DecompressMultiZip(nullptr, f.packed.data(), static_cast<int32_t>(f.packed.size()), &out) !=
        static_cast<int32_t>(kFileThreadSize))
      state.SkipWithError("inflate failed");
    ThreadHeapFree(out);
  }
  FileThreadSetBytes(state);
}

// Reference: read the file, then inflate it, on one thread.
void BM_ReadThenInflate(benchmark::State& state) {
  FileThreadFixture& f = FileThreadShared();
  for (auto _ : state) {
    TEFileStream file;
    const int32_t size = static_cast<int32_t>(f.packed.size());
    auto* buffer = static_cast<uint8_t*>(ThreadHeapAlloc(f.packed.size()));
    if (Failed(file.Open(TEFileStream::kModeRead, kEnginePath, true)) || file.Read(buffer, size) != size)
      state.SkipWithError("read failed");
    uint8_t* out = nullptr;
    if (DecompressMultiZip(nullptr, buffer, size, &out) != static_cast<int32_t>(kFileThreadSize))
      state.SkipWithError("inflate failed");
    ThreadHeapFree(out);
    ThreadHeapFree(buffer);
  }
  FileThreadSetBytes(state);
}

BENCHMARK(BM_FileThreadRzmLoad)->ArgName("workers")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InflatePartsSerially)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadThenInflate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
