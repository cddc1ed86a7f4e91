// The items' per-tick and per-frame costs. Update of 2,000 placed items with
// media (countdown, blink, media records) against the update of 2,000 plain
// local entities; the view copy and image apply of 2,000 items against a
// memcpy of the same snapshots. Two floors run beside them: the base part of
// the item update alone, and the view's fields moved directly between the
// same objects.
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
      item.As<TItemE>()->multimediaObject.Start(&resource.multimedia, nullptr, 0);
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

// The base part of the item update alone (the local entity's update run on
// the 2,000 items): what BM_ItemUpdate pays before the item's own steps, on
// the item objects themselves.
void BM_ItemUpdateBasePartOnly(benchmark::State& state) {
  ItemSet set;
  int64_t time = 0;
  for (auto _ : state) {
    time += 1000;
    for (TERef& item : set.items) item.As<TItemE>()->TLocalEntity::Update(time, 1000);
  }
  state.SetItemsProcessed(state.iterations() * kItemsItems);
}
BENCHMARK(BM_ItemUpdateBasePartOnly);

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

// The items with a view and an image each. The typed pointers are taken
// once: the casts are not part of the copy.
struct ItemViewSet {
  ItemViewSet() : views(kItemsItems), images(kItemsItems) {
    for (int i = 0; i < kItemsItems; ++i) {
      set.items[i].As<TItemE>()->CreateView(views[i]);
      views[i].As<TKZView>()->CreateImage(images[i]);
      pairs.push_back({views[i].As<TItemV>(), set.items[i].As<TItemE>(), images[i].As<TItemI>()});
    }
  }
  struct Pair {
    TItemV* view;
    TItemE* item;
    TItemI* image;
  };
  ItemSet set;
  std::vector<TERef> views, images;
  std::vector<Pair> pairs;
};

void BM_ItemViewCopyAndApply(benchmark::State& state) {
  ItemViewSet items;
  int32_t update = 0;
  for (auto _ : state) {
    for (const ItemViewSet::Pair& pair : items.pairs) {
      pair.view->CopyFromEntity(1, pair.item);
      pair.view->ApplyToImage(update, pair.image);
    }
    update = 1;
  }
  state.SetItemsProcessed(state.iterations() * kItemsItems);
}
BENCHMARK(BM_ItemViewCopyAndApply);

// The floor of the view copy and image apply on the same objects: every
// field the copy reads and the apply writes or compares, moved directly
// (no calls, no kind tests). The items lie in the world, so the carrier's
// scale and the hiding rule are not asked.
void BM_ItemViewFieldsFloor(benchmark::State& state) {
  ItemViewSet items;
  for (auto _ : state) {
    for (const ItemViewSet::Pair& pair : items.pairs) {
      TItemV& view = *pair.view;
      const TItemE& item = *pair.item;
      view.resource = item.resource;
      view.visibilityA = item.visibility & 1;
      view.visibilityB = (item.visibility >> 1) & 1;
      view.layerId = item.layerId;
      view.displayBit1 = item.display & 1;
      view.displayBit2 = (item.display >> 1) & 1;
      view.position = item.worldTransform.position;
      view.rotation = item.worldTransform.rotation;
      view.visible = item.visible;
      view.scale = 1.0f;
      std::memcpy(view.tint, item.tint, sizeof view.tint);
      view.carrierId = item.carrier ? item.carrier->id : -1;
      view.state = item.state;
      view.avatarColourKnown = item.carrierColourKnown;
      view.avatarColour = item.carrierColour;

      TItemI& image = *pair.image;
      image.resource = view.resource;
      image.visibility = static_cast<uint8_t>((image.visibility & ~3) | view.visibilityA | (view.visibilityB << 1));
      image.layerId = view.layerId;
      image.displayFlag = view.displayBit1;
      image.secondDisplay = view.displayBit2;
      const TKZLocalImage::Transform& now = image.transform;
      if (now.position.x == view.position.x && now.position.y == view.position.y &&
          now.position.z == view.position.z && now.rotation.x == view.rotation.x &&
          now.rotation.y == view.rotation.y && now.rotation.z == view.rotation.z &&
          now.rotation.w == view.rotation.w) {
        image.visibility &= static_cast<uint8_t>(~TKZLocalImage::kTransformChanged);
      } else {
        image.transform = {view.position, view.rotation};
        image.visibility |= TKZLocalImage::kTransformChanged;
      }
      image.visible = view.visible;
      image.state = view.state;
      image.scale = view.scale;
      image.avatarColourKnown = view.avatarColourKnown;
      image.avatarColour = view.avatarColour;
      if (view.carrierId != image.carrierLink.entityId) image.carrierLink.entityId = view.carrierId;
      benchmark::DoNotOptimize(&image);
    }
  }
  state.SetItemsProcessed(state.iterations() * kItemsItems);
}
BENCHMARK(BM_ItemViewFieldsFloor);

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
