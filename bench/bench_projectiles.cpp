// One flight step of 300 projectiles among 2,000 entities: each projectile's
// swept capsule tested against the candidates the entity octree yields,
// against testing every swept capsule against every entity of the crowd.
// The projectiles fly high above the crowd's heads except a tenth that cross
// it, so the step never ends their flight.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "game/Items/ProjectileResources.h"
#include "game/Items/Projectiles.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"

namespace {

// Compares two ways of finding which projectiles hit something in one step. A single
// ProjectilesField, filled once from a fixed random seed, serves both benchmarks, and Sweeps
// computes the capsules before timing starts, so only the hit tests are measured. The integrated
// state goes into a local and is not stored back into flight, so both benchmarks test equal
// capsules. Their hits counters are averages per pass and can be compared directly.
constexpr int kCrowd = 2000;
constexpr int kProjectiles = 300;

struct ProjectilesField {
  ProjectilesField() {
    RegisterEntityModuleClasses();
    map.Create(512, 512);
    TKZWorldAttachRecord record;
    record.map = &map;
    world.AttachMap(record);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> xz(100.0f, 400.0f);
    for (int i = 0; i < kCrowd; ++i) {
      auto* entity = new TLocalEntity;
      entity->BindResource(&crowdResource);
      // A braced list is evaluated left to right, so x is drawn before z and the seeded sequence
      // is used in a fixed order.
      const TEVector3 at = {xz(random), 0.75f, xz(random)};
      entity->SetWorldTransform({at, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
      world.GetEntityManager().GetRoot().AddEntity(entity);
      entity->SetBoundingSphere({at, 0.5f});
      crowd.push_back(entity);
    }
    resource.colliderLength = 0.5f;
    resource.colliderRadius = 0.1f;
    for (int i = 0; i < kProjectiles; ++i) {
      TERef made;
      resource.CreateEntity(made);
      auto* projectile = made.As<TProjectileE>();
      projectile->resource = &resource;
      ProjectileLaunchParams params;
      InitProjectileLaunchParams(&params);
      // Projectiles 0, 10, 20 and so on, 30 of the 300, start at the height of the crowd's
      // centres. The other 270 start at 30, far above the tops of the spheres at 0.75 + 0.5 =
      // 1.25.
      params.launchPoint = {xz(random), i % 10 == 0 ? 0.75f : 30.0f, xz(random)};
      params.velocity = {25.0f, 0.0f, 0.0f};
      projectile->Launch(nullptr, params, nullptr, 1.0f, nullptr);
      world.GetEntityManager().GetRoot().AddEntity(projectile);
      projectiles.push_back(made);
    }
  }
  // The body of a destructor runs before the members are destroyed, so the entities leave the
  // world while it, the map and both resources still exist. The resource pointer of each
  // projectile was set by hand in the constructor and is cleared by hand here.
  ~ProjectilesField() {
    for (TERef& made : projectiles) {
      world.GetEntityManager().GetRoot().RemoveEntity(made.As<TKZEntity>());
      made.As<TProjectileE>()->resource = nullptr;
    }
    for (TKZLocalEntity* entity : crowd) {
      world.GetEntityManager().GetRoot().RemoveEntity(entity);
      entity->UnbindResource();
      // Gives up the reference held since new; crowd stores plain pointers, which release nothing
      // by themselves.
      entity->Release();
    }
  }
  TKZWorld world;
  TKZMap map;
  TArrowPR resource;
  TLocalEntityResource crowdResource;
  std::vector<TLocalEntity*> crowd;
  std::vector<TERef> projectiles;
};

ProjectilesField& ProjectilesShared() {
  static ProjectilesField field;
  return field;
}

// One 1/120 s step's swept capsule of each projectile.
std::vector<TRECapsule> Sweeps(ProjectilesField& f) {
  std::vector<TRECapsule> out;
  for (TERef& made : f.projectiles) {
    auto* projectile = made.As<TProjectileE>();
    ProjectileFlightState next;
    // At the launch speed of 25, a step of 1/120 s covers about 0.21, so the swept part of a
    // capsule is short.
    TProjectileE::Integrate(projectile->flight, 1.0f / 120.0f, 0.0f, false, &next);
    out.push_back(projectile->SweptCapsule(projectile->flight, next.position));
  }
  return out;
}

void BM_ProjectileCapsuleTests(benchmark::State& state) {
  ProjectilesField& f = ProjectilesShared();
  const std::vector<TRECapsule> sweeps = Sweeps(f);
  int64_t hits = 0;
  for (auto _ : state) {
    // Sweeps keeps the order of projectiles, so index i pairs each capsule with the projectile it
    // came from.
    for (size_t i = 0; i < sweeps.size(); ++i)
      hits += f.projectiles[i].As<TProjectileE>()->TestCapsule(sweeps[i], nullptr) ? 1 : 0;
  }
  state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ProjectileCapsuleTests)->Unit(benchmark::kMicrosecond);

// Reference: every capsule against every entity's sphere.
void BM_ProjectileCapsuleTestsEveryEntityReference(benchmark::State& state) {
  ProjectilesField& f = ProjectilesShared();
  const std::vector<TRECapsule> sweeps = Sweeps(f);
  int64_t hits = 0;
  for (auto _ : state) {
    for (const TRECapsule& capsule : sweeps) {
      bool hit = false;
      for (TLocalEntity* entity : f.crowd) {
        const TRESphere& sphere = entity->GetEntityBoundingSphere();
        if (CapsuleIntersectsSphere(capsule, sphere.centre, sphere.radius)) {
          hit = true;
          // One hit settles a capsule, matching the yes-or-no result of TestCapsule, so hits
          // cannot exceed 300 per pass. A capsule that misses is tested against all 2,000 spheres.
          break;
        }
      }
      hits += hit ? 1 : 0;
    }
  }
  state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ProjectileCapsuleTestsEveryEntityReference)->Unit(benchmark::kMicrosecond);

}  // namespace
