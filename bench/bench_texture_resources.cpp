// Texture creation from a texture resource: a 1024-wide A8R8G8B8 chain of 11
// levels made into a device texture at texture detail 1 (the top level
// dropped, ten levels copied), against the bare copy of the same ten levels
// between surfaces in memory. Bytes processed are the kept levels' bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/Device/REDevice.h"
#include "render/Device/REDeviceResource.h"
#include "render/Device/RERenderTarget.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"
#include "render/Surface/RECustomSurface.h"
#include "render/Surface/REPixels.h"

namespace {

// A texture and a device that live in plain memory stand under the resource manager, so the timing
// covers the engine's own work and no graphics driver. Each timed pass detaches the device and
// attaches it again, which makes the manager build the texture anew from the resource's surfaces.
// The reference copies equal level sizes between ready buffers, and both report the same byte
// count.
constexpr int32_t kTextureResourcesEdge = 1024;
constexpr int32_t kTextureResourcesLevels = 11;

// A texture whose levels are kept in memory.
class MemoryTexture : public TRETexture {
  TE_CLASS_INFO(MemoryTexture, TRETexture, 0x7F3701)

 public:
  // Allocates a level's pixels when it is first locked. Locking it again resizes to the same size,
  // so the earlier pixels and their address stay.
  HRESULT Lock(TRESurfaceRecord* record, int32_t level) override {
    levels.resize(static_cast<size_t>(levelCount));
    const int32_t w = width >> level, h = height >> level;
    levels[static_cast<size_t>(level)].resize(static_cast<size_t>(w) * h * 4);
    *record = {w, h, 5, levels[static_cast<size_t>(level)].data(), w * 4};
    return 0;
  }
  // Lock hands out the storage itself, so there is nothing to write back.
  HRESULT Unlock(TRESurfaceRecord*, int32_t) override { return 0; }
  std::vector<std::vector<uint8_t>> levels;
};

class MemoryDevice : public TREDevice {
 public:
  HRESULT CreateTexture(TERef& out, const TRETextureRequest& request) override {
    out.Adopt(new MemoryTexture);
    // Lock works from the level count and sizes, so the request has to be applied before the
    // texture is used.
    static_cast<TRETexture*>(out.Get())->InitFromRequest(request);
    return 0;
  }
  HRESULT AdjustTextureFormat(int32_t* out, int32_t format) override {
    *out = format;
    return 0;
  }
};

// Starts at level 1, as level 0 is dropped: 512 x 512 x 4 is 1,048,576 bytes, and the ten levels
// down to 1 x 1 add up to 1,398,100.
int64_t KeptBytes() {
  int64_t total = 0;
  for (int32_t level = 1; level < kTextureResourcesLevels; ++level) total += static_cast<int64_t>(kTextureResourcesEdge >> level) * (kTextureResourcesEdge >> level) * 4;
  return total;
}

void BM_TextureWithMipDrop(benchmark::State& state) {
  InitRenderEngineModule();
  // Has to be set before the device is attached, since that is when the texture is made.
  SetTextureDetail(1);
  {
    TREResourceManager manager;
    MemoryDevice device;
    auto* resource = new TRETextureResource;
    for (int32_t level = 0; level < kTextureResourcesLevels; ++level) {
      auto* surface = new TRECustomSurface;
      surface->SetSize(5, kTextureResourcesEdge >> level, kTextureResourcesEdge >> level);
      resource->surfaces.Add(surface);
      surface->Release();
    }
    manager.RegisterResource(resource, "Bench", -1);
    // Gives up the creating reference; the manager's registration keeps the resource alive for the
    // loop.
    resource->Release();
    // Attached once up front so that the first timed detach already has a texture to drop.
    manager.AttachDevice(&device);
    for (auto _ : state) {
      // Detaching drops the device texture; attaching makes a new one.
      manager.DetachDevice();
      manager.AttachDevice(&device);
      benchmark::DoNotOptimize(resource->GetDeviceTexture());
    }
    // The device is declared after the manager and so destroyed before it; detaching first keeps
    // the manager from holding a dead device.
    manager.DetachDevice();
  }
  // The detail is a setting outside this function, so it is put to 2 for whatever runs next.
  SetTextureDetail(2);
  ShutdownRenderEngineModule();
  state.SetBytesProcessed(state.iterations() * KeptBytes());
}

void BM_SurfaceCopyReference(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> from, to;
  std::vector<TRESurfaceRecord> source, target;
  for (int32_t level = 1; level < kTextureResourcesLevels; ++level) {
    const int32_t w = kTextureResourcesEdge >> level;
    from.emplace_back(static_cast<size_t>(w) * w * 4, 0x5A);
    to.emplace_back(static_cast<size_t>(w) * w * 4);
  }
  for (size_t i = 0; i < from.size(); ++i) {
    // Entry 0 is level 1, hence the shift by i + 1.
    const int32_t w = kTextureResourcesEdge >> (i + 1);
    source.push_back({w, w, 5, from[i].data(), w * 4});
    target.push_back({w, w, 5, to[i].data(), w * 4});
  }
  for (auto _ : state) {
    for (size_t i = 0; i < source.size(); ++i) benchmark::DoNotOptimize(CopyWholeSurface(source[i], target[i]));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * KeptBytes());
}

}  // namespace

BENCHMARK(BM_TextureWithMipDrop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceCopyReference)->Unit(benchmark::kMillisecond);
