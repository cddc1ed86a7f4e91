// The minimap's costs. A world tick on a 512 by 512 map of 300 scheduled
// entities (the order of the sample map's) with the player's minimap manager
// registered, updated every tick and revealing around an avatar that walks
// 0.2 m a tick (a reveal of the 24 m view radius every 2 m, as the player's
// control asks), and its view taking the snapshot, against the same tick
// without the manager: the counter "share" is the difference as a fraction
// of the 33,333 us tick. And a frame of the fog image drawing the full fog
// (128 row draws of 128 cells) against a frame with nothing to draw, on a
// device whose draws do nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "game/Entity/Scene/Minimap.h"
#include "game/Menus/Play/MinimapFog.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "render/Device/REDevice.h"
#include "render/Device/RERenderTarget.h"
#include "testsupport/ActiveMap.h"

namespace bench_minimap {

class TickedEntity : public TKZEntity {
  TE_CLASS_INFO(TickedEntity, TKZEntity, 0x7F3061)

 public:
  int64_t GetUpdateInterval() override { return 1; }
  void Update(int64_t time, int64_t elapsed) override { sum += time + elapsed; }
  int64_t sum = 0;
};

constexpr int kEntities = 300;
constexpr float kViewRadius = 24.0f;
constexpr float kStep = 0.2f;

struct MinimapWorld {
  explicit MinimapWorld(bool withManager) {
    RegisterMinimapClasses();
    testsupport::AttachActiveMap(world, map, 512, 512);
    for (int i = 0; i < kEntities; ++i) {
      auto* entity = new TickedEntity;
      world.GetEntityManager().GetRoot().AddEntity(entity);
      entity->ScheduleUpdate(0);
      entity->Release();
    }
    if (withManager) {
      TKZEntityManager& entities = world.GetEntityManager();
      entities.RegisterEntity(&manager, nullptr);
      entities.EnterWorldDeferred(&manager);
      manager.BindToMap(0, &world, &none);
    }
  }
  ~MinimapWorld() {
    if (manager.manager) manager.manager->UnregisterEntity(&manager);
    manager.ReleaseMinimaps();
    map.Deactivate();
  }

  TKZWorld world;
  TKZMap map;
  TMinimapRList none;
  TMinimapManagerE manager;
  TMinimapManagerV view;
};

void RunTicks(benchmark::State& state, bool withManager) {
  MinimapWorld active(withManager);
  TKZSimulationData data;
  data.tickDuration = 33333;
  float x = 20.0f, z = 20.0f, lastX = -100.0f, lastZ = -100.0f;
  for (auto _ : state) {
    active.world.RunWorldTick(&data);
    if (withManager) {
      // The avatar's walk: a snake over the map, revealing every 2 m.
      x += kStep;
      if (x > 490.0f) {
        x = 20.0f;
        z = z > 480.0f ? 20.0f : z + 8.0f;
      }
      if ((x - lastX) * (x - lastX) + (z - lastZ) * (z - lastZ) > 4.0f) {
        active.manager.RevealAround(x, z, kViewRadius);
        lastX = x;
        lastZ = z;
      }
      active.view.CopyFromEntity(1, &active.manager);
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SampleTickWithMinimap(benchmark::State& state) { RunTicks(state, true); }
BENCHMARK(BM_SampleTickWithMinimap);

void BM_SampleTickWithoutMinimapReference(benchmark::State& state) { RunTicks(state, false); }
BENCHMARK(BM_SampleTickWithoutMinimapReference);

// The manager's own share of a tick, measured alone: what the two runs above
// differ by, as a fraction of the 33,333 us tick.
void BM_MinimapShareOfTick(benchmark::State& state) {
  MinimapWorld active(true);
  float x = 20.0f;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    active.manager.Update(0, 33333);
    x = x > 490.0f ? 20.0f : x + 2.0f;
    active.manager.RevealAround(x, 200.0f, kViewRadius);
    active.view.CopyFromEntity(1, &active.manager);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["share"] = state.iterations() ? seconds / state.iterations() / 0.033333 : 0.0;
}
BENCHMARK(BM_MinimapShareOfTick);

// A device that makes targets and takes draws without doing anything.
class NullDevice : public TREDevice {
 public:
  HRESULT CreateRenderTarget(TERef& out, const TRERenderTargetRequest&) override {
    out.Adopt(new TRERenderTarget);
    return 0;
  }
  HRESULT BeginRenderTarget(TRERenderTarget*, const TREBindingRecord&) override { return 0; }
  HRESULT DrawDynamic(int32_t, const void* vertices, int32_t count, int32_t, uint8_t) override {
    sum += count + static_cast<const float*>(vertices)[count * 5 - 1];
    return 0;
  }
  double sum = 0;
};

void RunFogFrames(benchmark::State& state, bool full) {
  NullDevice device;
  TERef image;
  image.Adopt(new TMinimapManagerI);
  auto* fog = image.As<TMinimapManagerI>();
  fog->EnterScene(nullptr);
  TRETexture brush;
  brush.width = 32;
  fog->SetBrush(&brush);
  TMinimapSnapshot snapshot;
  snapshot.currentIndex = 0;
  snapshot.maskCopied = 1;
  for (int32_t i = 0; i < 4000; ++i) snapshot.mask.Explore(i % 128, i / 128);
  fog->TakeMinimapSnapshot(snapshot, nullptr);
  fog->RenderTextures(&device);  // the target made and drawn once
  int32_t counter = 0;
  for (auto _ : state) {
    // A new change counter asks for the full redraw; the same one for none.
    if (full) snapshot.changeCounter = ++counter;
    fog->TakeMinimapSnapshot(snapshot, nullptr);
    fog->RenderTextures(&device);
  }
  benchmark::DoNotOptimize(device.sum);
  fog->LeaveScene();
}

void BM_FogFrameFullRedraw(benchmark::State& state) { RunFogFrames(state, true); }
BENCHMARK(BM_FogFrameFullRedraw);

void BM_FogFrameNothingDueReference(benchmark::State& state) { RunFogFrames(state, false); }
BENCHMARK(BM_FogFrameNothingDueReference);

}  // namespace bench_minimap
