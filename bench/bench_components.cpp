// Entity components against bare entities in the same run: a tick of 500
// game entities each carrying a life tracker component (regenerating), an FX
// spawner and an SFX spawner, against as many entities bound to a resource
// without components.
#include <benchmark/benchmark.h>

#include "game/Components/Triggerable.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEntityManager.h"

namespace {

constexpr int kComponentEntities = 500;

class ComponentBenchEntity : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresenceScheduled; }
  int64_t GetUpdateInterval() override { return 1; }
};

template <class R>
R* ListComponent(TLocalEntityResource* resource, int32_t index) {
  auto* component = new R;
  component->index = index;
  resource->dynamicComponents.Add(component);
  component->Release();
  return component;
}

void TickPopulation(benchmark::State& state, bool withComponents) {
  TLocalEntityResource resource;
  if (withComponents) {
    TLifeTrackerCR* life = ListComponent<TLifeTrackerCR>(&resource, 1);
    life->defences.regenerationRate = 1.0f;
    ListComponent<TFXComponentR>(&resource, 2);
    ListComponent<TSFXComponentR>(&resource, 3);
  }
  TKZEntityManager manager;
  manager.Open(nullptr);
  for (int i = 0; i < kComponentEntities; ++i) {
    auto* entity = new ComponentBenchEntity;
    entity->BindResource(&resource);
    manager.GetRoot().AddEntity(entity);
    entity->ScheduleUpdate(0);
    if (TLifeTrackerE* tracker = entity->GetLifeTracker()) tracker->life = 1.0f;
    entity->Release();
  }
  int64_t time = 1;
  for (auto _ : state) manager.TickManager(time += 33333);
  if (manager.GetScheduler().GetCount() != kComponentEntities) state.SkipWithError("entities unlinked");
  state.SetItemsProcessed(state.iterations() * kComponentEntities);
  manager.Close();
}

void BM_ComponentEntityTick(benchmark::State& state) { TickPopulation(state, true); }
BENCHMARK(BM_ComponentEntityTick);
void BM_BareEntityTickReference(benchmark::State& state) { TickPopulation(state, false); }
BENCHMARK(BM_BareEntityTickReference);

}  // namespace
