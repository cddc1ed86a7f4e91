// The entity octree's queries over 50,000 entities against a brute-force scan
// of the same spheres, and its small moves against a removal and an
// insertion.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZLocalEntity.h"

namespace {

constexpr int kOctreeEntities = 50000;

// Owns the entities, the tree that indexes them and 64 query spheres, shared by all benchmarks
// here. The entities' spheres do not stay constant: the move benchmarks shift them in place.
struct OctreePopulation {
  OctreePopulation() {
    octree.SetupGrid(64, 4, {0, 0, 0}, {1024, 256, 1024});
    // The fixed seed repeats the same population on every run, so that timings can be compared.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(0, 1024), y(0, 64), r(0.2f, 3.0f);
    for (int i = 0; i < kOctreeEntities; ++i) {
      auto* entity = new TKZLocalEntity;
      // The sphere has to be set before the insertion, since the tree places the entity by it. The
      // x range also serves for z because the floor is square.
      entity->boundingSphere = {{x(random), y(random), x(random)}, r(random)};
      octree.InsertEntity(entity);
      entities.push_back(entity);
    }
    for (int i = 0; i < 64; ++i) queries.push_back({{x(random), y(random), x(random)}, 12.0f});
  }
  // Each entity leaves the tree before its reference is dropped, as the release may delete it. The
  // tree is still alive here, since members are destroyed after this body.
  ~OctreePopulation() {
    for (TKZLocalEntity* entity : entities) {
      octree.RemoveEntity(entity);
      entity->Release();
    }
  }
  TKZEOctree octree;
  std::vector<TKZLocalEntity*> entities;
  std::vector<TRESphere> queries;
};

// The population is built on the first call, ahead of that benchmark's timed loop.
OctreePopulation& OctreeShared() {
  static OctreePopulation population;
  return population;
}

void BM_OctreeCollectSphere(benchmark::State& state) {
  OctreePopulation& p = OctreeShared();
  TKZLocalEntityList list;
  size_t q = 0;
  for (auto _ : state) {
    p.octree.CollectSphere(p.queries[q++ % p.queries.size()], &list, nullptr);
    benchmark::DoNotOptimize(list.GetCount());
  }
}
BENCHMARK(BM_OctreeCollectSphere);

void BM_ScanCollectSphereReference(benchmark::State& state) {
  OctreePopulation& p = OctreeShared();
  TKZLocalEntityList list;
  size_t q = 0;
  for (auto _ : state) {
    const TRESphere& query = p.queries[q++ % p.queries.size()];
    // Empties the list left by the previous query, so the count covers this sphere alone.
    list.SetCount(0);
    for (TKZLocalEntity* entity : p.entities)
      if (SpheresOverlap(entity->boundingSphere, query)) list.Add(entity);
    benchmark::DoNotOptimize(list.GetCount());
  }
}
BENCHMARK(BM_ScanCollectSphereReference);

TREViewFrustum Frustum(const TRESphere& at) {
  TREViewFrustum frustum;
  // The camera sits at the query sphere's centre, and the sphere's radius plays no part. The three
  // direction vectors are unit length and at right angles: 0.6 * -0.8 + 0.8 * 0.6 = 0.
  ViewFrustumFromCamera({at.centre, {0.6f, 0, 0.8f}, {0, 1, 0}, {-0.8f, 0, 0.6f}, 1.2f, 1.5f, 0.2f, 130.0f}, &frustum);
  return frustum;
}

// The user pointer must lead to an int. The last parameter is never touched, so the tree's visit
// runs on to its end and the scan below can pass null.
void CountEntity(TKZLocalEntity*, void* user, bool*) { ++*static_cast<int*>(user); }

void BM_OctreeVisitFrustum(benchmark::State& state) {
  OctreePopulation& p = OctreeShared();
  size_t q = 0;
  for (auto _ : state) {
    int count = 0;
    p.octree.VisitFrustum(Frustum(p.queries[q++ % p.queries.size()]), {&CountEntity, &count});
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_OctreeVisitFrustum);

void BM_ScanVisitFrustumReference(benchmark::State& state) {
  OctreePopulation& p = OctreeShared();
  size_t q = 0;
  for (auto _ : state) {
    // Built inside the timed loop, as in the tree's benchmark, so both carry the same cost for it.
    const TREViewFrustum frustum = Frustum(p.queries[q++ % p.queries.size()]);
    int count = 0;
    for (TKZLocalEntity* entity : p.entities)
      if (ViewFrustumTestSphere(frustum, entity->boundingSphere.centre, entity->boundingSphere.radius))
        CountEntity(entity, &count, nullptr);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_ScanVisitFrustumReference);

// Small moves: most stay inside their node's core.
template <bool kMove>
void SmallMoves(benchmark::State& state) {
  OctreePopulation& p = OctreeShared();
  size_t i = 0;
  float step = 0.05f;
  for (auto _ : state) {
    TKZLocalEntity* entity = p.entities[i++ % p.entities.size()];
    // The centre changes before the tree is told, so both the move and the removal see the entity
    // at its new place, with the old one already overwritten.
    entity->boundingSphere.centre.x += step;
    // A compile-time constant, so each instantiation times one path only.
    if (kMove) {
      p.octree.MoveEntity(entity);
    } else {
      p.octree.RemoveEntity(entity);
      p.octree.InsertEntity(entity);
    }
    // After all 50,000 entities have moved one way, the direction turns: the first round adds 0.05
    // to each x and the second takes it back, which keeps long runs from pushing entities out of
    // the grid.
    if (i % p.entities.size() == 0) step = -step;
  }
}

void BM_OctreeMoveEntity(benchmark::State& state) { SmallMoves<true>(state); }
BENCHMARK(BM_OctreeMoveEntity);

void BM_RemoveInsertReference(benchmark::State& state) { SmallMoves<false>(state); }
BENCHMARK(BM_RemoveInsertReference);

}  // namespace
