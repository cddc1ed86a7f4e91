// The kind tests every entity search runs, on an avatar resource asked for
// the root of its chain ("TEObject", the longest walk), by id and by name,
// against a comparison with a precomputed set of the chain's ids.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "game/Characters/Resources/AvatarResource.h"

namespace {

TAvatarR& ClassKindResource() {
  static TAvatarR* resource = new TAvatarR;
  return *resource;
}

// The chain's ids gathered once from the registry-free base answers.
struct ChainSet {
  std::array<uint32_t, 16> ids{};
  int32_t count = 0;
  bool Contains(uint32_t id) const { return std::find(ids.begin(), ids.begin() + count, id) != ids.begin() + count; }
};

const ChainSet& Chain() {
  static const ChainSet chain = [] {
    ChainSet made;
    const uint32_t known[] = {TAvatarR::kClassId, 0x464019, 0x463035, 0x4000074, 0x400000b,
                              0x400005f,          0x410025, 0x923434, TEObject::kClassId};
    for (uint32_t id : known)
      if (ClassKindResource().IsKindOf(id)) made.ids[static_cast<size_t>(made.count++)] = id;
    return made;
  }();
  return chain;
}

void BM_IsKindOfRoot(benchmark::State& state) {
  TEObject* object = &ClassKindResource();
  for (auto _ : state) benchmark::DoNotOptimize(object->IsKindOf(TEObject::kClassId));
}
BENCHMARK(BM_IsKindOfRoot);

void BM_IsKindOfNameRoot(benchmark::State& state) {
  TEObject* object = &ClassKindResource();
  for (auto _ : state) benchmark::DoNotOptimize(object->IsKindOfName("TEObject"));
}
BENCHMARK(BM_IsKindOfNameRoot);

// Reference: the precomputed set.
void BM_IsKindOfPrecomputedSet(benchmark::State& state) {
  const ChainSet& chain = Chain();
  for (auto _ : state) benchmark::DoNotOptimize(chain.Contains(TEObject::kClassId));
}
BENCHMARK(BM_IsKindOfPrecomputedSet);

}  // namespace
