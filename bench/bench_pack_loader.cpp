// Loading a resource pack stored as a ".rzm" container, the way the resource
// manager reads it for a pack name (platform variant and compressed form
// chosen, trailer checked, parts inflated, header and pack object read),
// against zlib's inflate of the same parts alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Memory/EHeap.h"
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

constexpr int32_t kResources = 20000;
constexpr int32_t kDataSize = 512;

struct Fixture {
  std::vector<uint8_t> container;  // the ".rzm" file
  int64_t inflatedSize = 0;
};

// Builds the pack, writes "Bench.prp.rzm" into a temporary folder mapped as
// drive B and keeps the container bytes for the reference.
const Fixture& GetFixture() {
  static const Fixture fixture = [] {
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
    for (int32_t i = 0; i < kResources; ++i) {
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

    Fixture f;
    f.inflatedSize = static_cast<int64_t>(plain.size());
    uint8_t* packed = nullptr;
    int32_t packedSize = 0;
    CompressBuffer(FindCompressor(".rzm"), plain.data(), static_cast<int32_t>(plain.size()), &packed,
                   &packedSize);
    f.container.assign(packed, packed + packedSize);
    ThreadHeapFree(packed);

    static char folder[] = "/tmp/vt-bench-packs-XXXXXX";
    if (!mkdtemp(folder)) return f;
    plat::SetDriveMapping('B', folder);
    static std::string file = std::string(folder) + "/Bench.prp.rzm";
    std::atexit([] {
      std::remove(file.c_str());
      std::remove(folder);
    });
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
      std::fwrite(f.container.data(), 1, f.container.size(), out);
      std::fclose(out);
    }
    return f;
  }();
  return fixture;
}

void BM_LoadPackFromRzm(benchmark::State& state) {
  const Fixture& f = GetFixture();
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
  const Fixture& f = GetFixture();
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

}  // namespace
