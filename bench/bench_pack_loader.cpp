// Loading a resource pack stored as a ".rzm" container, the way the resource
// manager reads it for a pack name (platform variant and compressed form
// chosen, trailer checked, parts inflated, header and pack object read),
// against zlib's inflate of the same parts alone; and the pack header read
// from the single-stream ".rzf" form (LoadPackHeaderFromFile: file read,
// trailer checked, inflated, header and pack object read) against zlib's
// uncompress plus the CRC-32 of the same bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Storage/EByteOrder.h"
#include "base/Object/EVersion.h"
#include "base/Resource/EResource.h"
#include "base/Storage/ECompressor.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZResourceManager.h"
#include "platform/Path.h"

namespace {

constexpr int32_t kPackLoaderResources = 20000;
constexpr int32_t kDataSize = 512;

struct PackLoaderFixture {
  std::vector<uint8_t> container;  // the ".rzm" file
  std::vector<uint8_t> single;     // the ".rzf" file
  int64_t inflatedSize = 0;
};

// Builds the pack, writes "Bench.prp.rzm" into a temporary folder mapped as
// drive B and keeps the container bytes for the reference.
const PackLoaderFixture& GetFixture() {
  static const PackLoaderFixture fixture = [] {
    StartupBaseLibrary();
    RegisterObjectClass<TEDataResource>();
    RegisterObjectClass<TEVersionData>();
    RegisterResourcePackClasses();
    TKZResourcePack pack;
    pack.AddRef();
    pack.AssignPackNumber(2);
    pack.SetNextResourceNumber(kMinNextResourceNumber);
    pack.SetPackName("Benchmark");
    TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
    const std::string prefix = std::string("[").append(library->GetName().CStr()).append("]");
    std::vector<uint8_t> data(kDataSize);
    uint32_t seed = 12345;
    for (int32_t i = 0; i < kPackLoaderResources; ++i) {
      for (uint8_t& b : data) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>((seed >> 16) & 0x1F);  // compressible, not trivial
      }
      const std::string name = "TX\\" + std::to_string(i);
      TERef ref;
      auto* resource = new TEDataResource;
      ref.Adopt(resource);
      resource->SetName((prefix + name).c_str());
      resource->SetData(data.data(), kDataSize);
      library->AddResource(resource, name.c_str());
    }
    TEMemoryStream image;
    WritePackImage(&pack, &image);
    std::vector<uint8_t> plain(image.GetBuffer(), image.GetBuffer() + image.GetSize());

    PackLoaderFixture f;
    f.inflatedSize = static_cast<int64_t>(plain.size());
    uint8_t* packed = nullptr;
    int32_t packedSize = 0;
    CompressBuffer(FindCompressor(".rzm"), plain.data(), static_cast<int32_t>(plain.size()), &packed,
                   &packedSize);
    f.container.assign(packed, packed + packedSize);
    ThreadHeapFree(packed);
    CompressBuffer(FindCompressor(".rzf"), plain.data(), static_cast<int32_t>(plain.size()), &packed,
                   &packedSize);
    f.single.assign(packed, packed + packedSize);
    ThreadHeapFree(packed);

    static char folder[] = "/tmp/vt-bench-packs-XXXXXX";
    if (!mkdtemp(folder)) return f;
    plat::SetDriveMapping('B', folder);
    static std::string file = std::string(folder) + "/Bench.prp.rzm";
    static std::string singleFile = std::string(folder) + "/Single.prp.rzf";
    std::atexit([] {
      std::remove(file.c_str());
      std::remove(singleFile.c_str());
      std::remove(folder);
    });
    for (const auto& [path, bytes] : {std::pair{&file, &f.container}, std::pair{&singleFile, &f.single}}) {
      if (FILE* out = std::fopen(path->c_str(), "wb")) {
        std::fwrite(bytes->data(), 1, bytes->size(), out);
        std::fclose(out);
      }
    }
    return f;
  }();
  return fixture;
}

void BM_LoadPackFromRzm(benchmark::State& state) {
  const PackLoaderFixture& f = GetFixture();
  TKZResourceManager* manager = new TKZResourceManager;
  for (auto _ : state) {
    TERef ref;
    if (Failed(manager->ReadPack("B:\\Bench.rpk", ref))) {
      state.SkipWithError("the pack did not load");
      break;
    }
    benchmark::DoNotOptimize(ref.Get());
    state.PauseTiming();
    ref.ReleaseRef();
    state.ResumeTiming();
  }
  manager->Release();
  state.SetBytesProcessed(state.iterations() * f.inflatedSize);
}
BENCHMARK(BM_LoadPackFromRzm)->Unit(benchmark::kMillisecond);

// Reference: zlib inflating the same parts into one buffer, nothing else.
void BM_ZlibInflateSameParts(benchmark::State& state) {
  const PackLoaderFixture& f = GetFixture();
  TEContainerHeader header;
  if (Failed(ParseMultiZipHeader(f.container.data(), static_cast<int64_t>(f.container.size()), &header))) {
    state.SkipWithError("bad container");
    return;
  }
  std::vector<uint8_t> out(static_cast<size_t>(header.inflatedSize));
  for (auto _ : state) {
    for (int32_t i = 0; i < header.partCount; ++i) {
      uLongf length = static_cast<uLongf>(header.PartInflatedSize(i));
      uncompress(out.data() + int64_t{i} * kContainerPartSize, &length,
                 f.container.data() + header.PartOffset(i), header.partSizes[i]);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * f.inflatedSize);
}
BENCHMARK(BM_ZlibInflateSameParts)->Unit(benchmark::kMillisecond);

void BM_LoadPackHeaderFromRzf(benchmark::State& state) {
  const PackLoaderFixture& f = GetFixture();
  for (auto _ : state) {
    TERef ref;
    if (Failed(LoadPackHeaderFromFile("B:\\Single.rpk", ref))) {
      state.SkipWithError("the pack header did not load");
      break;
    }
    benchmark::DoNotOptimize(ref.Get());
    state.PauseTiming();
    ref.ReleaseRef();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * f.inflatedSize);
}
BENCHMARK(BM_LoadPackHeaderFromRzf)->Unit(benchmark::kMillisecond);

// Reference: the trailer's CRC-32 and zlib's uncompress of the same file's
// bytes, nothing else.
void BM_ZlibUncompressAndCrc32(benchmark::State& state) {
  const PackLoaderFixture& f = GetFixture();
  std::vector<uint8_t> out(static_cast<size_t>(f.inflatedSize));
  const size_t body = f.single.size() - kTrailerSize;
  for (auto _ : state) {
    benchmark::DoNotOptimize(crc32(0, f.single.data(), static_cast<uInt>(body)));
    uLongf length = static_cast<uLongf>(out.size());
    uncompress(out.data(), &length, f.single.data() + 4, static_cast<uLong>(body - 4));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * f.inflatedSize);
}
BENCHMARK(BM_ZlibUncompressAndCrc32)->Unit(benchmark::kMillisecond);

}  // namespace
