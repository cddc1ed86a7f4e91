// Counted references and the object list against their standard-library
// counterparts doing the same work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"

namespace {

// Has no common factor with the stride of 7 used below, so (i * 7) % 64 reaches every object once
// per pass in scattered order; i = 10 picks object 6.
constexpr int kRefs = 64;

// Assign, copy and release counted references over a small pool of objects.
void BM_TERefChurn(benchmark::State& state) {
  // The pool keeps its own reference throughout, so releasing slots and copies only changes counts
  // and never deletes an object during the timing.
  std::vector<TERef> pool(kRefs);
  for (auto& ref : pool) ref.Adopt(new TEObject);
  std::vector<TERef> slots(kRefs);
  for (auto _ : state) {
    for (int i = 0; i < kRefs; ++i) {
      slots[i] = pool[(i * 7) % kRefs];
      // Adds a reference on top of the pool's and the slot's, and drops it again at the end of
      // this loop body.
      TERef copy = slots[i];
      benchmark::DoNotOptimize(copy.Get());
    }
    // Leaves the slots empty, so the next pass assigns into empty references and has nothing old
    // to release.
    for (auto& slot : slots) slot.ReleaseRef();
  }
  state.SetItemsProcessed(state.iterations() * kRefs);
}
BENCHMARK(BM_TERefChurn);

void BM_SharedPtrChurn(benchmark::State& state) {
  std::vector<std::shared_ptr<TEObject>> pool(kRefs);
  // make_shared puts the object and its counts in one allocation, made before the timing starts.
  for (auto& ref : pool) ref = std::make_shared<TEObject>();
  std::vector<std::shared_ptr<TEObject>> slots(kRefs);
  for (auto _ : state) {
    for (int i = 0; i < kRefs; ++i) {
      slots[i] = pool[(i * 7) % kRefs];
      std::shared_ptr<TEObject> copy = slots[i];
      benchmark::DoNotOptimize(copy.get());
    }
    for (auto& slot : slots) slot.reset();
  }
  state.SetItemsProcessed(state.iterations() * kRefs);
}
BENCHMARK(BM_SharedPtrChurn);

// Fill a list, search every item, then empty it from the middle.
void BM_ObjectListAddSearchRemove(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<TERef> objects(n);
  for (auto& ref : objects) ref.Adopt(new TEObject);
  for (auto _ : state) {
    TEObjectList list;
    for (const auto& ref : objects) list.Add(ref.Get());
    int32_t found = 0;
    // The objects are distinct, so the sum of their positions is n(n - 1) / 2, for example 120 for
    // 16.
    for (const auto& ref : objects) found += list.IndexOf(ref.Get());
    benchmark::DoNotOptimize(found);
    while (list.GetCount() > 0) list.RemoveAt(list.GetCount() / 2);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ObjectListAddSearchRemove)->Arg(16)->Arg(256)->Arg(2048);

// The same work on a vector of counted pointers.
void BM_VectorAddSearchRemove(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<TERef> objects(n);
  for (auto& ref : objects) ref.Adopt(new TEObject);
  for (auto _ : state) {
    std::vector<TEObject*> list;
    for (const auto& ref : objects) {
      // A plain pointer vector owns nothing, so the reference is taken by hand here and given back
      // by the Release after each erase.
      ref->AddRef();
      list.push_back(ref.Get());
    }
    int32_t found = 0;
    for (const auto& ref : objects)
      found += static_cast<int32_t>(std::find(list.begin(), list.end(), ref.Get()) - list.begin());
    benchmark::DoNotOptimize(found);
    while (!list.empty()) {
      // Half the size, rounded down, is the same position the object list removes. It stays valid
      // to the end: a size of 1 gives index 0.
      auto middle = list.begin() + static_cast<std::ptrdiff_t>(list.size() / 2);
      // The pointer is saved first because erase moves the later elements over this position.
      TEObject* item = *middle;
      list.erase(middle);
      item->Release();
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorAddSearchRemove)->Arg(16)->Arg(256)->Arg(2048);

}  // namespace
