// Physics components against the 33,333 µs tick, in one run: 300 bodies
// driven by physics driver components and 50 moving presences carried every
// tick, on Bullet over a ground plane (the physics step, the component
// scheduler's tick with every driver's update, the presences' moves),
// against the same world's tick without physics components.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/FloorWorld.h"
#include "game/Objects/CustomObject.h"
#include "game/Physics/PhysicsClasses.h"
#include "game/Physics/PhysicsComponents.h"
#include "game/Physics/SimPhysicsParticle.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "physics/PhysicsWorld.h"
#include "render/Models/REModelResource.h"

namespace {

// ComponentTick builds a floor world and a physics world, fills them with objects whose resources
// list one physics component each, and times the tick over them. Both benchmarks use it and differ
// only in the object counts, so zero of each gives the reference. Game code reaches the physics
// world through a source callback that returns a file-level pointer. Teardown order matters:
// objects leave first, then the callback, then the physics world, and the physics system shuts
// down last.
constexpr int64_t kTick = 33333;
// Kept at file level because the source callback captures nothing; it is null outside a run of
// ComponentTick.
TPXCWorld* g_componentPhysics = nullptr;

void BoxModel(TREModelResource* m) {
  m->box.axes[0] = {1.0f, 0.0f, 0.0f};
  m->box.axes[1] = {0.0f, 1.0f, 0.0f};
  m->box.axes[2] = {0.0f, 0.0f, 1.0f};
  m->box.extents[0] = m->box.extents[1] = m->box.extents[2] = 0.25f;
  m->box.centre = {0.0f, 0.25f, 0.0f};
}

template <class R>
void ListOne(TCustomOR& resource) {
  auto* component = new R;
  component->index = 0;
  component->collisionType = 1;
  component->renderPresence = false;
  resource.dynamicComponents.Add(component);
  component->ownerResource = &resource;
  // Gives up the reference that came from new; the resource's component list keeps the component
  // alive from here on.
  component->Release();
}

void ComponentTick(benchmark::State& state, int32_t driven, int32_t moving) {
  PXCSystem::InitializePXC(plat::physics::Backend::kBullet);
  RegisterPhysicsModuleClasses();
  {
    // The inner scope makes the floor, the model and the resources go away before ShutdownPXC
    // runs.
    BenchFloorWorld floor(64);
    g_componentPhysics = PXCSystem::CreateWorld();
    PhysicsWorldDesc desc;
    desc.gravity = {0.0f, -9.8f, 0.0f};
    g_componentPhysics->Init(desc);
    // An upward normal with zero offset puts the ground at y = 0.
    g_componentPhysics->CreateActor()->AddPlaneShape({0.0f, 1.0f, 0.0f, 0.0f}, "Ground");
    SetGamePhysicsWorldSource([](TKZWorld*) { return g_componentPhysics; });
    TERef model;
    model.Adopt(new TREModelResource);
    BoxModel(model.As<TREModelResource>());
    TCustomOR drivenResource, movingResource;
    drivenResource.model = movingResource.model = model.As<TREModelResource>();
    ListOne<TPhysicsDriverComponentR>(drivenResource);
    ListOne<TPhysicsMovingPresenceComponentR>(movingResource);
    TKZEntityManagerRoot& root = floor.world.GetEntityManager().GetRoot();
    std::vector<TERef> objects;
    auto place = [&](TCustomOR* resource, int32_t i, float y) {
      objects.emplace_back();
      objects.back().Adopt(new TCustomOE);
      auto* o = objects.back().As<TCustomOE>();
      o->BindResource(resource);
      TKZTransform at;
      // Objects stand in rows of 20, spaced 1.5 apart: index 299 is column 19 of row 14, at x =
      // 30.5 and z = 23.
      at.position = {2.0f + static_cast<float>(i % 20) * 1.5f, y, 2.0f + static_cast<float>(i / 20) * 1.5f};
      at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
      // Set before AddEntity, so the object enters the world already at its place.
      o->SetWorldTransform(at, true);
      root.AddEntity(o);
      return o;
    };
    // Heights cycle through 1, 2 and 3, so neighbours in a row start at different levels above the
    // ground.
    for (int32_t i = 0; i < driven; ++i) place(&drivenResource, i, 1.0f + static_cast<float>(i % 3));
    std::vector<TCustomOE*> movers;
    for (int32_t i = 0; i < moving; ++i) movers.push_back(place(&movingResource, i, 6.0f));
    // One step ahead of the loop keeps the first step after setup out of the timing.
    g_componentPhysics->Step(kTick);
    int64_t time = 0;
    for (auto _ : state) {
      time += kTick;
      g_componentPhysics->Step(kTick);
      // The scheduler takes the running time, whereas Step takes the length of the tick.
      floor.world.GetEntityManager().GetComponentScheduler().Tick(time);
      for (TCustomOE* m : movers) {
        TKZTransform at = m->GetWorldTransform();
        // The height changes on every tick, so no move repeats the last position: ticks 1 to 4
        // give 6.5, 7.0, 7.5 and 6.0.
        at.position.y = 6.0f + 0.5f * static_cast<float>((time / kTick) % 4);
        m->SetWorldTransform(at, true);
      }
    }
    state.counters["driven"] = driven;
    state.counters["moving"] = moving;
    state.counters["tick_us"] = static_cast<double>(kTick);
    // Objects leave the world and let go of their resources while the physics world still exists
    // for their components.
    for (TERef& o : objects) {
      root.RemoveEntity(o.As<TCustomOE>());
      o.As<TCustomOE>()->UnbindResource();
    }
    objects.clear();
    // Cleared before the release, so that no lookup can return a world that is gone.
    SetGamePhysicsWorldSource(nullptr);
    PXCSystem::ReleaseWorld(g_componentPhysics);
    g_componentPhysics = nullptr;
  }
  PXCSystem::ShutdownPXC();
}

void BM_PhysicsComponents300Driven50Moving(benchmark::State& state) { ComponentTick(state, 300, 50); }
BENCHMARK(BM_PhysicsComponents300Driven50Moving)->Unit(benchmark::kMicrosecond);

void BM_PhysicsComponentsNone(benchmark::State& state) { ComponentTick(state, 0, 0); }
BENCHMARK(BM_PhysicsComponentsNone)->Unit(benchmark::kMicrosecond);

}  // namespace
