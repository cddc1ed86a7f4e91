// A ".rzm" load of 4 x 8 MiB through the file thread, which reads part i + 1
// while its decompression thread inflates part i, against the two halves done
// one after the other on one thread: reading the file, then inflating it.
// The overlapped load should take about as long as the larger half.
//
// Argument 0 reads from the page cache; argument 1 first asks the kernel to
// drop the file's cached pages, so that the read goes to the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/Storage/ECompressor.h"
#include "base/Memory/EHeap.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZFileThread.h"
#include "platform/Path.h"

namespace {

constexpr size_t kSize = size_t{4} * kContainerPartSize;
constexpr const char* kEnginePath = "W:\\parts.rzm";

// Text-like bytes: compressible, but not trivially.
std::vector<uint8_t> Input() {
  static const char kWords[][8] = {"unit ", "tower ", "grid ", "pack ", "map ", "load ", "\n", "0x1F "};
  std::vector<uint8_t> out;
  out.reserve(kSize);
  uint32_t x = 0x2545F491u;
  while (out.size() < kSize) {
    x = x * 1664525u + 1013904223u;
    for (const char* c = kWords[x >> 29]; *c && out.size() < kSize; ++c) out.push_back(static_cast<uint8_t>(*c));
    if ((x & 0x700) == 0 && out.size() < kSize) out.push_back(static_cast<uint8_t>(x >> 16));
  }
  return out;
}

struct Fixture {
  std::string folder;
  std::string hostPath;
  int32_t fileSize = 0;
  TKZFileThread thread;

  Fixture() {
    StartupBaseLibrary();
    char pattern[] = "/tmp/vt-bench-filethread-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    folder = pattern;
    hostPath = folder + "/parts.rzm";
    const std::vector<uint8_t> input = Input();
    TEMultiZipCompressor rzm;
    uint8_t* block = nullptr;
    if (Failed(CompressBuffer(&rzm, input.data(), static_cast<int32_t>(input.size()), &block, &fileSize)))
      std::abort();
    FILE* file = std::fopen(hostPath.c_str(), "wb");
    if (!file || std::fwrite(block, 1, static_cast<size_t>(fileSize), file) != static_cast<size_t>(fileSize))
      std::abort();
    std::fclose(file);
    ThreadHeapFree(block);
    plat::SetDriveMapping('W', folder.c_str());
    thread.Start(1);
  }
  ~Fixture() {
    thread.StopAndWait();
    std::remove(hostPath.c_str());
    rmdir(folder.c_str());
  }

  // Drops the file's pages from the page cache when asked to.
  void Prepare(benchmark::State& state) const {
    if (state.range(0) == 0) return;
    const int fd = open(hostPath.c_str(), O_RDONLY);
    if (fd < 0) return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

struct LoadResult {
  std::atomic<bool> done{false};
  int32_t size = 0;
};

void OnLoaded(void* userData, TKZFileCommand* command) {
  auto* result = static_cast<LoadResult*>(userData);
  result->size = command->GetSize();
  result->done.store(true, std::memory_order_release);
}

// Ours: the whole load through the file thread, callback included.
void BM_FileThreadRzmLoad(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    f.Prepare(state);
    state.ResumeTiming();
    LoadResult result;
    TKZLoadRequest request;
    request.fileName = kEnginePath;
    request.callback = &OnLoaded;
    request.userData = &result;
    f.thread.QueueLoad(request);
    while (!result.done.load(std::memory_order_acquire)) {
      f.thread.ProcessCompletedCommands();
      // The main thread polls once a frame; a short sleep keeps it off the
      // processors the two workers need.
      if (!result.done.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (result.size != static_cast<int32_t>(kSize)) state.SkipWithError("load failed");
  }
  SetBytes(state);
}

// Reads the file into a buffer: the first half of the reference.
uint8_t* ReadWholeFile(Fixture& f, benchmark::State& state) {
  TEFileStream file;
  auto* buffer = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(f.fileSize)));
  if (Failed(file.Open(TEFileStream::kModeRead, kEnginePath, true)) || file.Read(buffer, f.fileSize) != f.fileSize)
    state.SkipWithError("read failed");
  return buffer;
}

// Reference: reading alone.
void BM_ReadFile(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    f.Prepare(state);
    state.ResumeTiming();
    uint8_t* buffer = ReadWholeFile(f, state);
    benchmark::DoNotOptimize(buffer[0]);
    ThreadHeapFree(buffer);
  }
  SetBytes(state);
}

// Reference: inflating alone, single-threaded, from memory.
void BM_InflateInMemory(benchmark::State& state) {
  Fixture& f = Shared();
  uint8_t* packed = ReadWholeFile(f, state);
  for (auto _ : state) {
    uint8_t* out = nullptr;
    if (DecompressMultiZip(nullptr, packed, f.fileSize, &out) != static_cast<int32_t>(kSize))
      state.SkipWithError("inflate failed");
    ThreadHeapFree(out);
  }
  ThreadHeapFree(packed);
  SetBytes(state);
}

// Reference: read, then inflate, on one thread.
void BM_ReadThenInflate(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    f.Prepare(state);
    state.ResumeTiming();
    uint8_t* packed = ReadWholeFile(f, state);
    uint8_t* out = nullptr;
    if (DecompressMultiZip(nullptr, packed, f.fileSize, &out) != static_cast<int32_t>(kSize))
      state.SkipWithError("inflate failed");
    ThreadHeapFree(out);
    ThreadHeapFree(packed);
  }
  SetBytes(state);
}

BENCHMARK(BM_FileThreadRzmLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InflateInMemory)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadThenInflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
