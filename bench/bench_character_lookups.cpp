// Picking among 300 actions of a character resource: PickRandomAction (a
// fixed candidate array) and PickAnimationAction (a chance list), each
// against filtering the same list into a std::vector and a uniform pick.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"

namespace {

constexpr int kActions = 300;

TCharacterR& Resource() {
  static TCharacterR* resource = [] {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    AllocRandomSlot();
    auto* made = new TCharacterR;
    for (int i = 0; i < kActions; ++i) {
      TERef held;
      if (i % 3 == 0) {
        held.Adopt(new TCStrikeAR);
      } else {
        auto* animation = new TCAnimationAR;
        animation->usageType = (i % 2) ? 1u : 2u;
        animation->weaponMask = 0x80000000u;
        animation->frequency = i % 4;
        held.Adopt(animation);
      }
      made->actionList.Add(held.Get());
    }
    // As a loaded resource: resolved, so the animation picks read their table.
    made->ResolveLinks();
    return made;
  }();
  return *resource;
}

// The reference: the matches gathered into a vector, one drawn uniformly.
TEObject* VectorPick(const TCharacterR& resource, uint32_t classId) {
  std::vector<TEObject*> candidates;
  for (int32_t i = 0; i < resource.actionList.GetCount(); ++i)
    if (TEObject* item = resource.actionList.GetItem(i); item && item->GetClassId() == classId)
      candidates.push_back(item);
  return candidates.empty() ? nullptr : candidates[RandomRange(0, static_cast<int32_t>(candidates.size()) - 1)];
}

void BM_PickRandomAction(benchmark::State& state) {
  const TCharacterR& resource = Resource();
  for (auto _ : state) benchmark::DoNotOptimize(resource.PickRandomAction(TCStrikeAR::kClassId));
}
BENCHMARK(BM_PickRandomAction);

void BM_PickRandomActionVectorReference(benchmark::State& state) {
  const TCharacterR& resource = Resource();
  for (auto _ : state) benchmark::DoNotOptimize(VectorPick(resource, TCStrikeAR::kClassId));
}
BENCHMARK(BM_PickRandomActionVectorReference);

void BM_PickAnimationAction(benchmark::State& state) {
  const TCharacterR& resource = Resource();
  for (auto _ : state) benchmark::DoNotOptimize(resource.PickAnimationAction(3, 1));
}
BENCHMARK(BM_PickAnimationAction);

void BM_PickAnimationActionVectorReference(benchmark::State& state) {
  const TCharacterR& resource = Resource();
  for (auto _ : state) benchmark::DoNotOptimize(VectorPick(resource, TCAnimationAR::kClassId));
}
BENCHMARK(BM_PickAnimationActionVectorReference);

}  // namespace
