// A pack of 20,000 small resources in its first built-in library: reading the
// pack file from memory and loading it into an active resource manager
// (registration by name and id, link resolution when the batch closes),
// against the bare archive read of the same bytes (header and pack object
// only, nothing registered).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Object/EVersion.h"
#include "kz/World/KZResourceManager.h"
#include "kz/Core/KZResourcePack.h"

namespace {

constexpr int32_t kPacksResources = 20000;

// The pack file image: header, then the archived pack.
const std::vector<uint8_t>& PackImage() {
  static const std::vector<uint8_t> image = [] {
    StartupBaseLibrary();
    RegisterObjectClass<TEDataResource>();
    RegisterObjectClass<TEVersionData>();
    RegisterResourcePackClasses();
    TKZResourcePack pack;
    pack.AssignPackNumber(2);
    pack.SetNextResourceNumber(kMinNextResourceNumber);
    pack.SetPackName("Benchmark");
    TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
    const std::string prefix = std::string("[").append(library->GetName().CStr()).append("]");
    static const char* const kTypes[] = {"TX", "MESH", "ANIM", "SND", "FX"};
    const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int32_t i = 0; i < kPacksResources; ++i) {
      const std::string name = std::string(kTypes[i % 5]) + "\\" + std::to_string(i);
      TERef ref;
      auto* resource = new TEDataResource;
      ref.Adopt(resource);
      resource->SetName((prefix + name).c_str());
      resource->SetData(data, sizeof data);
      library->AddResource(resource, name.c_str());
    }
    TEMemoryStream image;
    WritePackImage(&pack, &image);
    std::vector<uint8_t> bytes(image.GetBuffer(), image.GetBuffer() + image.GetSize());
    return bytes;
  }();
  return image;
}

void BM_ReadAndLoadPack(benchmark::State& state) {
  const std::vector<uint8_t>& image = PackImage();
  for (auto _ : state) {
    TEDataReadStream stream(image.data(), static_cast<int32_t>(image.size()));
    TERef ref;
    ReadPackHeader(&stream, "C:\\RESOURCES\\bench.rpk", ref);
    auto* pack = static_cast<TKZResourcePack*>(ref.Get());
    auto* manager = new TKZResourceManager;
    manager->Activate();
    pack->Load(manager);
    benchmark::DoNotOptimize(manager->FindResourceById(PackResourceId(2, kMinNextResourceNumber + kPacksResources - 1)));
    state.PauseTiming();
    pack->Unload(manager);
    manager->Release();
    ref.ReleaseRef();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPacksResources);
}
BENCHMARK(BM_ReadAndLoadPack)->Unit(benchmark::kMillisecond);

// Reference: the same bytes read as an archive, nothing registered.
void BM_ReadPackArchiveOnly(benchmark::State& state) {
  const std::vector<uint8_t>& image = PackImage();
  for (auto _ : state) {
    TEDataReadStream stream(image.data(), static_cast<int32_t>(image.size()));
    TERef ref;
    ReadPackHeader(&stream, "C:\\RESOURCES\\bench.rpk", ref);
    benchmark::DoNotOptimize(ref.Get());
    state.PauseTiming();
    ref.ReleaseRef();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPacksResources);
}
BENCHMARK(BM_ReadPackArchiveOnly)->Unit(benchmark::kMillisecond);

}  // namespace
