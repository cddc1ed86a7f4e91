// The tower's minion roster: 10,000 adds of minions of mixed colours and
// strengths, each kept in its colour's group by strength, against a
// std::vector of plain records kept in the same order by insertion at
// std::upper_bound.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "game/Settings/Records/CampaignRecords.h"

namespace {

constexpr int kAdds = 10000;

struct Plain {
  int32_t type;
  int32_t strength;
};

// The roster's order as one key: colour first (brown highest), then strength.
int64_t Key(const Plain& plain) {
  const int64_t weight = plain.type == 1 ? 4 : plain.type == 2 ? 3 : plain.type == 4 ? 2 : 1;
  return weight * 4000000 + plain.strength;
}

std::vector<Plain> Inputs() {
  std::vector<Plain> inputs(kAdds);
  uint32_t seed = 12345;
  for (Plain& plain : inputs) {
    seed = seed * 1664525u + 1013904223u;
    plain.type = 1 << ((seed >> 8) & 3);
    plain.strength = static_cast<int32_t>((seed >> 12) % 400);
  }
  return inputs;
}

void BM_MinionRosterAdd(benchmark::State& state) {
  const std::vector<Plain> inputs = Inputs();
  std::vector<TERef> records(kAdds);
  for (int i = 0; i < kAdds; ++i) {
    records[i].Adopt(new TMinionData);
    records[i].As<TMinionData>()->minionType = inputs[i].type;
    records[i].As<TMinionData>()->strength = inputs[i].strength;
  }
  for (auto _ : state) {
    TMinionDataList roster;
    for (TERef& record : records) roster.Add(record.As<TMinionData>());
    benchmark::DoNotOptimize(roster.GetItems());
  }
  state.SetItemsProcessed(state.iterations() * kAdds);
}
BENCHMARK(BM_MinionRosterAdd)->Unit(benchmark::kMillisecond);

// Reference: pointers to plain records, larger keys first, so each insertion
// moves pointers as the roster's does.
void BM_VectorUpperBoundInsert(benchmark::State& state) {
  const std::vector<Plain> inputs = Inputs();
  for (auto _ : state) {
    std::vector<const Plain*> sorted;
    for (const Plain& plain : inputs) {
      const auto at = std::upper_bound(sorted.begin(), sorted.end(), &plain,
                                       [](const Plain* a, const Plain* b) { return Key(*a) > Key(*b); });
      sorted.insert(at, &plain);
    }
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(state.iterations() * kAdds);
}
BENCHMARK(BM_VectorUpperBoundInsert)->Unit(benchmark::kMillisecond);

}  // namespace
