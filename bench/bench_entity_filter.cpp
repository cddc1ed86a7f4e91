// An entity filter's Accepts over 10,000 entities of mixed kinds (pushables,
// transportables, plain entities) against the same two kind tests written
// directly.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/Object/EObject.h"
#include "game/Entity/Values/EntityFilter.h"
#include "game/Entity/Core/LocalEntity.h"

namespace {

// Compares the filter's bit-selected kind test with two direct IsKindOf calls, counting accepted
// entities in the same mixed list. Each benchmark builds its own list before timing, and one
// iteration passes over all of it.
constexpr int kEntities = 10000;
constexpr uint32_t kPushableClassId = 0x463047;
constexpr uint32_t kTransportableClassId = 0x463058;

class KindEntity : public TLocalEntity {
 public:
  explicit KindEntity(uint32_t kind) : kind_(kind) {}
  // Answers for the kind given at construction first, then for the base class's kinds, so one
  // class can stand in for several.
  bool IsKindOf(uint32_t id) const override { return id == kind_ || TLocalEntity::IsKindOf(id); }

 private:
  uint32_t kind_;
};

std::vector<TERef> MakeEntities() {
  std::vector<TERef> entities(kEntities);
  const uint32_t kinds[] = {kPushableClassId, kTransportableClassId, 0, 0, 0x123456};
  // Steps through the table in the order 0, 2, 4, 1, 3, so neighbours differ in kind and each five
  // entities hold one pushable and one transportable, 2,000 of each in all.
  for (int i = 0; i < kEntities; ++i) entities[i].Adopt(new KindEntity(kinds[(i * 7) % 5]));
  return entities;
}

void BM_FilterAccepts(benchmark::State& state) {
  const std::vector<TERef> entities = MakeEntities();
  TEntityFilter filter;
  filter.kindBits = TEntityFilter::kPushable | TEntityFilter::kTransportable;
  for (auto _ : state) {
    int accepted = 0;
    for (const TERef& entity : entities) accepted += filter.Accepts(static_cast<TKZEntity*>(entity.Get())) ? 1 : 0;
    benchmark::DoNotOptimize(accepted);
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_FilterAccepts);

void BM_DirectKindTest(benchmark::State& state) {
  const std::vector<TERef> entities = MakeEntities();
  for (auto _ : state) {
    int accepted = 0;
    for (const TERef& entity : entities) {
      const TEObject* object = entity.Get();
      // A pushable is settled by the first call; the others need the second too.
      accepted += object->IsKindOf(kPushableClassId) || object->IsKindOf(kTransportableClassId) ? 1 : 0;
    }
    benchmark::DoNotOptimize(accepted);
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_DirectKindTest);

}  // namespace
