// Explosives: updates of 500 unlit proximity bombs among 2,000 characters
// (the entity octree's sphere query), against a brute-force distance test of
// the same pairs; and a footprint shape change under the update lock,
// against two plain refreshes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Items/ItemClasses.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "base/Resource/EResourceManager.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ActiveMap.h"

namespace {

constexpr int kExplosivesCharacters = 2000;
constexpr int kBombs = 500;
constexpr float kExplosivesRadius = 4.0f;

// Overlap by bounding sphere.
class BenchWalker : public TCharacterE {
 public:
  bool ModelsIntersectSphere(const TRESphere& sphere) override { return SpheresOverlap(boundingSphere, sphere); }
};

struct Field {
  Field() {
    RegisterItemClassTable();
    RegisterObjectClasses();
    testsupport::AttachActiveMap(world, map, 512, 512);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> xz(0, 512);
    TKZEntityManager& entities = world.GetEntityManager();
    for (int i = 0; i < kExplosivesCharacters; ++i) {
      auto* walker = new BenchWalker;
      const TEVector3 at = {xz(random), 0.0f, xz(random)};
      walker->worldTransform.position = at;
      walker->boundingSphere = {at, 0.5f};
      entities.GetRoot().AddEntity(walker);
      entities.GetEntityOctree().InsertEntity(walker);
      walkers.push_back(walker);
    }
    // Proximity bombs whose filter accepts no one: every check runs, none lights.
    res.model = &model;
    res.triggerType = kTriggerProximity;
    res.proximityRadius = kExplosivesRadius;
    res.proximityFilter.modeFlags = 0;
    res.proximityFilter.kindBits = TEntityFilter::kExplosiveItem;
    res.proximityFilter.ResetCache();
    // A one-metre box the footprint can switch to.
    const TREOrientedBox unit = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, {0, 0, 0}};
    box = new TREColliderResource;
    box->SetBoxes(&unit, 1);
    resources.RegisterResource(box, "BOX", 1);
    box->Release();
    res.footprint.collider.Attach(&res, &resources, nullptr);
    res.footprint.collider.SetTargetByName("BOX");
    for (int i = 0; i < kBombs; ++i) {
      TERef ref;
      res.SpawnEntity(ref);
      auto* bomb = ref.As<TExplosiveIE>();
      const TEVector3 at = {xz(random), 0.0f, xz(random)};
      bomb->worldTransform.position = at;
      bomb->boundingSphere = {at, 0.5f};
      entities.GetRoot().AddEntity(bomb);
      bombs.push_back(ref);
    }
  }
  ~Field() {
    for (TERef& bomb : bombs) world.GetEntityManager().GetRoot().RemoveEntity(bomb.As<TKZEntity>());
    for (BenchWalker* walker : walkers) {
      world.GetEntityManager().GetEntityOctree().RemoveEntity(walker);
      world.GetEntityManager().GetRoot().RemoveEntity(walker);
      walker->Release();
    }
    map.Deactivate();
    res.footprint.collider.Detach();
  }
  TEResourceManager resources;
  TREColliderResource* box = nullptr;  // held by the manager
  TKZWorld world;
  TKZMap map;
  TREModelResource model;
  TExplosiveIR res;
  std::vector<BenchWalker*> walkers;
  std::vector<TERef> bombs;
};

Field& ExplosivesShared() {
  static Field field;
  return field;
}

// Each update runs one proximity check (the elapsed time exceeds the delay).
void BM_ProximityBombUpdates(benchmark::State& state) {
  Field& f = ExplosivesShared();
  for (auto _ : state)
    for (TERef& bomb : f.bombs) bomb.As<TExplosiveIE>()->Update(0, 300000);
  state.SetItemsProcessed(state.iterations() * kBombs);
}
BENCHMARK(BM_ProximityBombUpdates)->Unit(benchmark::kMicrosecond);

// Reference: every bomb against every character by distance, then the filter.
void BM_ProximityBruteForce(benchmark::State& state) {
  Field& f = ExplosivesShared();
  for (auto _ : state) {
    int32_t found = 0;
    for (TERef& bomb : f.bombs) {
      const TEVector3& at = bomb.As<TExplosiveIE>()->GetWorldTransform().position;
      for (BenchWalker* walker : f.walkers) {
        const float reach = kExplosivesRadius + walker->boundingSphere.radius;
        if (DistanceSquared3(at, walker->boundingSphere.centre) <= reach * reach &&
            f.res.proximityFilter.Accepts(walker))
          ++found;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kBombs);
}
BENCHMARK(BM_ProximityBruteForce)->Unit(benchmark::kMicrosecond);

// A change of the footprint's radius and shape (a circle of 2 m, then the
// box) under the update lock: one refresh each.
void BM_FootprintShapeChange(benchmark::State& state) {
  Field& f = ExplosivesShared();
  auto* bomb = f.bombs[0].As<TExplosiveIE>();
  f.res.footprint.radius = 2.0f;
  bool circle = false;
  for (auto _ : state) {
    circle = !circle;
    f.res.footprint.mode = circle ? TOFootprintR::kModeCircle : TOFootprintR::kModeLinkedCollider;
    bomb->UpdateFootprintShape();
  }
  f.res.footprint.mode = TOFootprintR::kModeCircle;
  f.res.footprint.radius = 0.0f;
  bomb->UpdateFootprintShape();
}
BENCHMARK(BM_FootprintShapeChange)->Unit(benchmark::kMicrosecond);

// Reference: two plain refreshes at the same radius.
void BM_FootprintTwoRefreshes(benchmark::State& state) {
  Field& f = ExplosivesShared();
  auto* bomb = f.bombs[0].As<TExplosiveIE>();
  f.res.footprint.radius = 2.0f;
  bomb->UpdateFootprintShape();
  for (auto _ : state) {
    bomb->footprint.Refresh();
    bomb->footprint.Refresh();
  }
  f.res.footprint.radius = 0.0f;
  bomb->UpdateFootprintShape();
}
BENCHMARK(BM_FootprintTwoRefreshes)->Unit(benchmark::kMicrosecond);

}  // namespace
