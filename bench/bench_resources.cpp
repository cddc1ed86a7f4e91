// The resource manager's tables with 100,000 resources: registering them
// (name table, id table, owner attachment) and finding them by name (djb2 of
// the exact bytes, then a case-insensitive compare within the key) and by id,
// against std::unordered_map with the same keys.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Resource/EResource.h"
#include "base/Resource/EResourceManager.h"

namespace {

// Times one manager against standard hash maps on the same keys, where index i ties together a
// name, an id and a resource. The registration cases refill empty tables in each iteration from
// one shared set of resources, while the lookup cases read tables that are filled once, from a
// separate set. Names, resources and filled tables are function statics built on first use, so
// each case touches them before its timed loop.
constexpr int32_t kResourcesResources = 100000;

// Names as libraries give them: "[LIBRARY]TYPE\number".
const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    static const char* const kTypes[] = {"TX", "MESH", "ANIM", "SND", "FX"};
    std::vector<std::string> list;
    list.reserve(kResourcesResources);
    // The trailing number makes each name unique, so no registration meets a duplicate. For i =
    // 18: 18 % 17 = 1 and 18 % 5 = 3 give "[LIB1]SND\18", with a single backslash.
    for (int32_t i = 0; i < kResourcesResources; ++i)
      list.push_back("[LIB" + std::to_string(i % 17) + "]" + kTypes[i % 5] + "\\" + std::to_string(i));
    return list;
  }();
  return names;
}

std::vector<TERef> MakeResources() {
  std::vector<TERef> list;
  list.reserve(kResourcesResources);
  for (int32_t i = 0; i < kResourcesResources; ++i) {
    auto* resource = new TEDataResource;
    resource->SetName(Names()[i].c_str());
    TERef ref;
    ref.Adopt(resource);
    list.push_back(ref);
  }
  return list;
}

// The resources the registration runs register again and again (a manager
// detaches them when it goes).
const std::vector<TERef>& Resources() {
  static const std::vector<TERef> resources = MakeResources();
  return resources;
}

// The downcast is unchecked; it holds because MakeResources puts only TEDataResource objects in
// the list. The index must lie in 0 to 99,999.
TEResource* At(int32_t i) { return static_cast<TEResource*>(Resources()[i].Get()); }

void BM_RegisterResources(benchmark::State& state) {
  // Builds the names and resources before timing starts; otherwise the first iteration would pay
  // for 100,000 allocations.
  Resources();
  for (auto _ : state) {
    auto* manager = new TEResourceManager;
    for (int32_t i = 0; i < kResourcesResources; ++i) manager->RegisterResource(At(i), Names()[i].c_str(), i);
    benchmark::DoNotOptimize(manager->FindResourceById(kResourcesResources - 1));
    state.PauseTiming();
    manager->Release();  // detaches the resources for the next run
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kResourcesResources);
}
BENCHMARK(BM_RegisterResources)->Unit(benchmark::kMillisecond);

void BM_RegisterResourcesStdUnorderedMap(benchmark::State& state) {
  Resources();
  for (auto _ : state) {
    std::unordered_map<std::string, TERef> byName;
    std::unordered_map<int32_t, TEResource*> byId;
    for (int32_t i = 0; i < kResourcesResources; ++i) {
      // Both lookups miss for these unique keys, so nothing is skipped, but their cost counts in
      // the measured time.
      if (byName.count(Names()[i]) || byId.count(i)) continue;
      byName.emplace(Names()[i], Resources()[i]);
      byId.emplace(i, At(i));
    }
    benchmark::DoNotOptimize(byId.find(kResourcesResources - 1));
    state.PauseTiming();
    // Emptied while the clock is stopped, so freeing the nodes and dropping the references is not
    // measured.
    byName.clear();
    byId.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kResourcesResources);
}
BENCHMARK(BM_RegisterResourcesStdUnorderedMap)->Unit(benchmark::kMillisecond);

// Both kinds of table filled once with resources of their own.
struct ResourcesRegistered {
  // Declared first, so the list is complete before the constructor body reads it; it also keeps
  // alive the objects that the maps below hold as bare pointers.
  std::vector<TERef> resources = MakeResources();
  TEResourceManager* manager = new TEResourceManager;
  std::unordered_map<std::string, TEResource*> byName;
  std::unordered_map<int32_t, TEResource*> byId;

  ResourcesRegistered() {
    for (int32_t i = 0; i < kResourcesResources; ++i) {
      auto* resource = static_cast<TEResource*>(resources[i].Get());
      manager->RegisterResource(resource, Names()[i].c_str(), i);
      byName.emplace(Names()[i], resource);
      byId.emplace(i, resource);
    }
  }
};

ResourcesRegistered& Tables() {
  // Filled by whichever lookup case runs first and shared by the later ones, which must only read
  // it.
  static ResourcesRegistered registered;
  return registered;
}

void BM_FindByName(benchmark::State& state) {
  ResourcesRegistered& tables = Tables();
  for (auto _ : state)
    for (int32_t i = 0; i < kResourcesResources; ++i)
      benchmark::DoNotOptimize(tables.manager->FindResource(Names()[i].c_str()));
  // One iteration is 100,000 lookups, all hits, so 5 ms per iteration would mean 50 ns per lookup.
  state.SetItemsProcessed(state.iterations() * kResourcesResources);
}
BENCHMARK(BM_FindByName)->Unit(benchmark::kMillisecond);

void BM_FindByNameStdUnorderedMap(benchmark::State& state) {
  ResourcesRegistered& tables = Tables();
  for (auto _ : state)
    for (int32_t i = 0; i < kResourcesResources; ++i) benchmark::DoNotOptimize(tables.byName.find(Names()[i]));
  state.SetItemsProcessed(state.iterations() * kResourcesResources);
}
BENCHMARK(BM_FindByNameStdUnorderedMap)->Unit(benchmark::kMillisecond);

void BM_FindById(benchmark::State& state) {
  ResourcesRegistered& tables = Tables();
  for (auto _ : state)
    for (int32_t i = 0; i < kResourcesResources; ++i) benchmark::DoNotOptimize(tables.manager->FindResourceById(i));
  state.SetItemsProcessed(state.iterations() * kResourcesResources);
}
BENCHMARK(BM_FindById)->Unit(benchmark::kMillisecond);

void BM_FindByIdStdUnorderedMap(benchmark::State& state) {
  ResourcesRegistered& tables = Tables();
  // Ids are looked up in ascending order, the order in which they were inserted, as in the
  // manager's case.
  for (auto _ : state)
    for (int32_t i = 0; i < kResourcesResources; ++i) benchmark::DoNotOptimize(tables.byId.find(i));
  state.SetItemsProcessed(state.iterations() * kResourcesResources);
}
BENCHMARK(BM_FindByIdStdUnorderedMap)->Unit(benchmark::kMillisecond);

}  // namespace
