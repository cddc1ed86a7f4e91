// The items' per-tick and per-frame costs. Update of 2,000 placed items with
// media (countdown, blink, media records) against the update of 2,000 plain
// local entities; the view copy and image apply of 2,000 items against a
// memcpy of the same snapshots.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game/Items/ItemClasses.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr int kItemsItems = 2000;

struct ItemSet {
  ItemSet() {
    resource.model = &model;
    resource.lifeSpan = 1.0e6f;
    resource.multimedia.Add(media.Get());
    items.resize(kItemsItems);
    for (TERef& item : items) {
      resource.SpawnEntity(item);
      item.As<TItemE>()->multimediaObject.AddItems(&resource.multimedia, nullptr, 0);
      item.As<TItemE>()->PlaceInWorld();
    }
  }
  TREModelResource model;
  TItemR resource;
  TERef media = [] {
    TERef r;
    r.Adopt(new TMultimediaItemR);
    return r;
  }();
  std::vector<TERef> items;
};

void BM_ItemUpdate(benchmark::State& state) {
  ItemSet set;
  int64_t time = 0;
  for (auto _ : state) {
    time += 1000;
    for (TERef& item : set.items) item.As<TItemE>()->Update(time, 1000);
  }
  state.SetItemsProcessed(state.iterations() * kItemsItems);
}
BENCHMARK(BM_ItemUpdate);

// Reference: the same number of plain local entities, bound to a plain
// resource as the items are to theirs.
void BM_LocalEntityUpdateReference(benchmark::State& state) {
  TLocalEntityResource resource;
  std::vector<TERef> entities(kItemsItems);
  for (TERef& entity : entities) {
    entity.Adopt(new TLocalEntity);
    entity.As<TLocalEntity>()->BindResource(&resource);
  }
  int64_t time = 0;
  for (auto _ : state) {
    time += 1000;
    for (TERef& entity : entities) entity.As<TLocalEntity>()->Update(time, 1000);
  }
  state.SetItemsProcessed(state.iterations() * kItemsItems);
}
BENCHMARK(BM_LocalEntityUpdateReference);

void BM_ItemViewCopyAndApply(benchmark::State& state) {
  ItemSet set;
  std::vector<TERef> views(kItemsItems), images(kItemsItems);
  for (int i = 0; i < kItemsItems; ++i) {
    set.items[i].As<TItemE>()->CreateView(views[i]);
    views[i].As<TKZView>()->CreateImage(images[i]);
  }
  // The typed pointers are taken once: the casts are not part of the copy.
  struct Pair {
    TItemV* view;
    TItemE* item;
    TKZImage* image;
  };
  std::vector<Pair> pairs;
  for (int i = 0; i < kItemsItems; ++i)
    pairs.push_back({views[i].As<TItemV>(), set.items[i].As<TItemE>(), images[i].As<TKZImage>()});
  int32_t update = 0;
  for (auto _ : state) {
    for (const Pair& pair : pairs) {
      pair.view->CopyFromEntity(1, pair.item);
      pair.view->ApplyToImage(update, pair.image);
    }
    update = 1;
  }
  state.SetItemsProcessed(state.iterations() * kItemsItems);
}
BENCHMARK(BM_ItemViewCopyAndApply);

// Reference: a memcpy of the same snapshots (the view's fields as one
// record per item).
struct Snapshot {
  float position[3];
  float rotation[4];
  uint8_t visible;
  float scale;
  float tint[4];
  int32_t carrierId;
  int32_t state;
  uint8_t avatarColourKnown;
  uint32_t avatarColour;
};

void BM_ItemSnapshotMemcpyReference(benchmark::State& state) {
  std::vector<Snapshot> from(kItemsItems), to(kItemsItems);
  for (auto _ : state) {
    for (int i = 0; i < kItemsItems; ++i) {
      std::memcpy(&to[i], &from[i], sizeof(Snapshot));
      benchmark::DoNotOptimize(&to[i]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kItemsItems);
}
BENCHMARK(BM_ItemSnapshotMemcpyReference);

}  // namespace
