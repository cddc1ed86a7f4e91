// The entity manager's hot paths against plain standard-library equivalents:
// the scheduler's tick against a vector loop calling the same virtual Tick,
// and lookups by ID and by alias against std::unordered_map.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityManager.h"

namespace {

// An entity with a trivial update that asks to be ticked every step.
class BenchEntity : public TKZEntity {
  TE_CLASS_INFO(BenchEntity, TKZEntity, 0x7F1E30)

 public:
  int64_t GetUpdateInterval() override { return 1; }
  void Update(int64_t time, int64_t elapsed) override { sum += time + elapsed; }
  int64_t sum = 0;
};

// An open manager holding n active, scheduled entities.
struct EntitiesPopulation {
  explicit EntitiesPopulation(int n) {
    manager.Open(nullptr);
    entities.reserve(static_cast<size_t>(n));
    char alias[16];
    for (int i = 0; i < n; ++i) {
      auto* entity = new BenchEntity;
      std::snprintf(alias, sizeof alias, "E%d", i);
      SetAliasText(entity->alias, alias);
      manager.GetRoot().AddEntity(entity);
      entity->ScheduleUpdate(0);
      entities.push_back(entity);
      entity->Release();  // the root holds it
    }
  }
  ~EntitiesPopulation() { manager.Close(); }

  TKZEntityManager manager;
  std::vector<TKZEntity*> entities;
};

void BM_SchedulerTick(benchmark::State& state) {
  EntitiesPopulation population(static_cast<int>(state.range(0)));
  int64_t time = 1;
  for (auto _ : state) population.manager.TickManager(++time);
  if (population.manager.GetScheduler().GetCount() != state.range(0)) state.SkipWithError("entities unlinked");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SchedulerTick)->Arg(10000)->Arg(50000);

void BM_VectorTickReference(benchmark::State& state) {
  EntitiesPopulation population(static_cast<int>(state.range(0)));
  int64_t time = 1;
  for (auto _ : state) {
    ++time;
    for (TKZEntity* entity : population.entities) entity->Tick(time);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VectorTickReference)->Arg(10000)->Arg(50000);

constexpr int kLookupEntities = 10000;

void BM_FindEntityById(benchmark::State& state) {
  EntitiesPopulation population(kLookupEntities);
  const std::vector<TKZEntity*>& entities = population.entities;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(population.manager.FindEntityById(entities[i]->id));
    i = (i + 7919) % entities.size();
  }
}
BENCHMARK(BM_FindEntityById);

void BM_UnorderedMapIdReference(benchmark::State& state) {
  EntitiesPopulation population(kLookupEntities);
  std::unordered_map<int32_t, TKZEntity*> map;
  for (TKZEntity* entity : population.entities) map.emplace(entity->id, entity);
  const std::vector<TKZEntity*>& entities = population.entities;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(entities[i]->id)->second);
    i = (i + 7919) % entities.size();
  }
}
BENCHMARK(BM_UnorderedMapIdReference);

void BM_FindEntityByAlias(benchmark::State& state) {
  EntitiesPopulation population(kLookupEntities);
  TKZEntityAliasTable& table = population.manager.GetAliasTable();
  // Inactive entities hold no table entry yet.
  if (table.entries.GetCount() == 0)
    for (TKZEntity* entity : population.entities) RegisterEntityAlias(entity, &table);
  const std::vector<TKZEntity*>& entities = population.entities;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindEntityByAliasText(&table, entities[i]->alias));
    i = (i + 7919) % entities.size();
  }
}
BENCHMARK(BM_FindEntityByAlias);

void BM_UnorderedMapAliasReference(benchmark::State& state) {
  EntitiesPopulation population(kLookupEntities);
  std::unordered_map<std::string, TKZEntity*> map;
  for (TKZEntity* entity : population.entities) map.emplace(entity->alias, entity);
  const std::vector<TKZEntity*>& entities = population.entities;
  size_t i = 0;
  for (auto _ : state) {
    // The key is built from the text each time, as a lookup by text must.
    benchmark::DoNotOptimize(map.find(std::string(entities[i]->alias))->second);
    i = (i + 7919) % entities.size();
  }
}
BENCHMARK(BM_UnorderedMapAliasReference);

}  // namespace
