// The player's character collecting pick-ups: 200 items lying within the
// pull range (potions of no use to the full-life collector, treasures and
// orbs that are not lying ready, weapons), none taken, against the same
// sphere, state, class and potion tests in plain code: once over a list of
// the items, once over the world's octree walk of the same sphere (the walk
// CollectPickUps itself takes).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "base/Resource/ELibrary.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Items/ItemClasses.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/World/World.h"
#include "kz/Entity/KZEOctree.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ActiveMap.h"

namespace {

// All three benchmarks work on one shared PickupsField: a world with a collector in the middle and
// items scattered around it. The field is arranged so that every item is refused, which leaves it
// unchanged from one iteration to the next. BM_CollectPickUps proves this before timing: it
// collects once, checks that each item still has its manager, and requires both reference filters
// to count zero. The filters apply the same tests, one over the item list and one as a callback of
// the octree walk.
constexpr int kPickupsItems = 200;
// Written into the system pack's control settings and also used by both filters, so the game code
// and the references work with the same range.
constexpr float kPullRange = 6.0f;

struct PickupsField {
  PickupsField() {
    RegisterEntityModuleClasses();
    RegisterCharacterClasses();
    RegisterItemClassTable();
    testsupport::AttachActiveMap(world, map, 128, 128);

    managerHeld.Adopt(new TResourceManager);
    auto* manager = managerHeld.As<TResourceManager>();
    manager->CreateSystemPack(packHeld);
    // The pack must exist before it is added, and its control settings are reached through the
    // manager afterwards.
    manager->AddPack(manager->GetSystemPack());
    manager->GetSystemPack()->GetControlSettings().lifeForcePullRange = kPullRange;
    libraryHeld.Adopt(new TELibrary);
    libraryHeld.As<TELibrary>()->AttachToManager(manager);
    kind.SetLibrary(libraryHeld.As<TELibrary>());

    collector.Adopt(new TCharacterE);
    auto* c = collector.As<TCharacterE>();
    c->BindResource(&kind);
    world.GetEntityManager().GetRoot().AddEntity(c);
    Place(c, centre, 0.5f);
    // Life equals its maximum, which is what makes CanReceivePotion refuse the potions.
    c->lifeTracker.maximumLife = c->lifeTracker.life = 100.0f;

    potions.healthValue = 30.0f;
    // Cycling through the four kinds gives 50 items of each.
    TItemR* kinds[] = {&potions, &treasures, &orbs, &weapons};
    // The fixed seed gives each run the same random sequence, so results stay comparable.
    std::mt19937 random(5);
    // Offsets reach 4.2 on each axis, so the farthest corner is about 4.2 x 1.414 = 5.94 away.
    // Each item's centre thus lies within the range of 6, and distance rejects none.
    std::uniform_real_distribution<float> offset(-kPullRange * 0.7f, kPullRange * 0.7f);
    for (int i = 0; i < kPickupsItems; ++i) {
      TItemR* res = kinds[i % 4];
      res->model = &model;
      TERef ref;
      res->SpawnEntity(ref);
      auto* item = ref.As<TItemE>();
      world.GetEntityManager().GetRoot().AddEntity(item);
      Place(item, {centre.x + offset(random), 0.0f, centre.z + offset(random)}, 0.1f);
      // Potions lie ready but refuse the collector; the rest were dropped.
      item->state = res == &potions || res == &weapons ? kItemPlaced : kItemReleased;
      items.push_back(ref);
    }
  }
  // Undoes the setup: entities leave the world before the map is deactivated, and the resource
  // drops its library before the library detaches from the manager and the system pack is
  // unloaded.
  ~PickupsField() {
    for (TERef& item : items) world.GetEntityManager().GetRoot().RemoveEntity(item.As<TKZEntity>());
    world.GetEntityManager().GetRoot().RemoveEntity(collector.As<TKZEntity>());
    map.Deactivate();
    kind.SetLibrary(nullptr);
    libraryHeld.As<TELibrary>()->DetachFromManager();
    managerHeld.As<TResourceManager>()->UnloadSystemPack();
  }
  void Place(TKZLocalEntity* entity, const TEVector3& at, float radius) {
    entity->worldTransform.position = at;
    // Position and sphere change before the octree call, which files the entity by these bounds.
    // The check below lets the same function serve first placement and later moves.
    entity->boundingSphere = {at, radius};
    TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
    if (entity->octreeNode)
      octree.MoveEntity(entity);
    else
      octree.InsertEntity(entity);
  }

  const TEVector3 centre = {64.0f, 0.0f, 64.0f};
  TWorld world;
  TKZMap map;
  TERef managerHeld, packHeld, libraryHeld;
  TCharacterR kind;
  TREModelResource model;
  TPotionIR potions;
  TTreasureIR treasures;
  TLifeForceIR orbs;
  TWeaponIR weapons;
  // The collector and items are declared last and so are destroyed first, while the resources,
  // model and world they refer to still exist.
  TERef collector;
  std::vector<TERef> items;
};

// Built once, on the first call from whichever benchmark runs first, ahead of that benchmark's
// timed loop.
PickupsField& PickupsShared() {
  static PickupsField field;
  return field;
}

// The reference: every item tested for the sphere, its state, its class and
// (potions) the potion's own test, in a plain loop.
int PlainFilter(PickupsField& f) {
  auto* c = f.collector.As<TCharacterE>();
  const TEVector3 at = c->worldTransform.position;
  int usable = 0;
  for (TERef& ref : f.items) {
    auto* item = ref.As<TItemE>();
    // The item's own radius extends the reach: 6 + 0.1 = 6.1. Comparing squares, against 37.21,
    // avoids a square root.
    const float reach = kPullRange + item->boundingSphere.radius;
    if (DistanceSquared3(at, item->boundingSphere.centre) > reach * reach) continue;
    // Drops the 50 treasures and 50 orbs, which were left in the released state. Of the 100 items
    // remaining, the potions are refused below and the weapons match neither branch, so the result
    // is 0.
    if (item->state != kItemPlaced) continue;
    if (item->IsKindOf(TPotionIE::kClassId)) {
      usable += CanReceivePotion(item, c) ? 1 : 0;
    } else if (item->IsKindOf(TLifeForceIE::kClassId) || item->IsKindOf(TTreasureIE::kClassId)) {
      ++usable;
    }
  }
  return usable;
}

// The same tests over the octree's sphere walk.
int OctreeFilter(PickupsField& f) {
  auto* c = f.collector.As<TCharacterE>();
  // The callback captures nothing, so the collector and the running count travel through the
  // handler's user pointer.
  struct Count {
    TCharacterE* collector;
    int usable;
  } count{c, 0};
  TKZEOctreeHandler handler;
  handler.user = &count;
  handler.callback = [](TKZLocalEntity* entity, void* user, bool*) {
    auto* counted = static_cast<Count*>(user);
    // The collector is in the same octree and can be visited too, so the class must be checked
    // before the cast to an item.
    if (!entity->IsKindOf(TItemE::kClassId)) return;
    auto* item = static_cast<TItemE*>(entity);
    if (item->state != kItemPlaced) return;
    if (item->IsKindOf(TPotionIE::kClassId))
      counted->usable += CanReceivePotion(item, counted->collector) ? 1 : 0;
    else if (item->IsKindOf(TLifeForceIE::kClassId) || item->IsKindOf(TTreasureIE::kClassId))
      ++counted->usable;
  };
  // The walk does the sphere test itself, which is why the callback has no distance check.
  f.world.GetEntityManager().GetEntityOctree().VisitSphere(TRESphere{c->worldTransform.position, kPullRange}, handler);
  return count.usable;
}

void BM_CollectPickUps(benchmark::State& state) {
  PickupsField& f = PickupsShared();
  auto* c = f.collector.As<TCharacterE>();
  c->CollectPickUps();
  // A trial collection has just run; an item without a manager has left the world, and later
  // iterations would then measure a smaller field.
  for (TERef& item : f.items)
    if (!item.As<TItemE>()->manager) {
      state.SkipWithError("an item was taken: nothing would be left to measure");
      return;
    }
  // A nonzero count would mean the references do more than reject items, and the timings would no
  // longer compare like with like.
  if (PlainFilter(f) != 0 || OctreeFilter(f) != 0) {
    state.SkipWithError("the reference finds usable pick-ups");
    return;
  }
  for (auto _ : state) c->CollectPickUps();
  // Counts all 200 items an iteration, as both references do, so the items-per-second rates
  // compare directly.
  state.SetItemsProcessed(state.iterations() * kPickupsItems);
}
BENCHMARK(BM_CollectPickUps);

void BM_PickUpPlainFilterReference(benchmark::State& state) {
  PickupsField& f = PickupsShared();
  // Keeps the compiler from discarding a count that nothing else reads.
  for (auto _ : state) benchmark::DoNotOptimize(PlainFilter(f));
  state.SetItemsProcessed(state.iterations() * kPickupsItems);
}
BENCHMARK(BM_PickUpPlainFilterReference);

void BM_PickUpOctreeFilterReference(benchmark::State& state) {
  PickupsField& f = PickupsShared();
  for (auto _ : state) benchmark::DoNotOptimize(OctreeFilter(f));
  state.SetItemsProcessed(state.iterations() * kPickupsItems);
}
BENCHMARK(BM_PickUpOctreeFilterReference);

}  // namespace
