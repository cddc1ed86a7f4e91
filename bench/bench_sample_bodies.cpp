// The physics components' tick on the sample map, booted as the program
// boots it (recording executor, no display needed): 300 crates with physics
// drivers and 50 slabs with moving presences spawned by a level script east
// of the hill beside the map's own driven bodies (three crates, the rock and
// the floating barrel), against the map with its own bodies only, in the
// same run. Each iteration times, on the simulation thread between two of
// the world's ticks, one step of the game world's physics world over
// 33,333 us with every driver's update after it and every slab moved (its
// presence's body carried along); "tickShare" is that time's share of the
// 33,333 us tick in percent. The step also carries the map's PX objects,
// their weights and the ruin's blocks, at rest after the first second.
// Debug -O1 sanitizer build, machine load about 5: 1,485 us, 4.5 % of the
// tick, for the 300 crates and 50 slabs with the map's own bodies, against
// 148 us, 0.4 %, for the map's own (earlier, without the PX objects, at
// load 4 to 11: 1,300-1,500 us against 100-140 us).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "bench/SampleGame.h"
#include "game/Objects/CustomObject.h"
#include "game/Physics/PhysicsComponents.h"
#include "game/World/World.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "physics/PhysicsWorld.h"
#include "testsupport/SampleBodies.h"

namespace {

constexpr int64_t kBodyTickMicroseconds = 33333;

struct BodyBench {
  std::mutex lock;
  int32_t crates = 0, slabs = 0;  // to spawn
  bool spawned = false, ready = false;
  std::vector<TPhysicsDriverComponentE*> drivers;
  std::vector<TCustomOE*> movers;
  std::vector<TEVector3> moverHomes;
  int32_t asked = 0, stepped = 0;
  double seconds = 0.0;  // the last step's
  std::string failure;
};

// The slab's name in the resource manager: "[library]NAME" of the bodies'
// pack's first library.
std::string SlabName() {
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], sample::kBodyPackNumber)) + "]" +
         sample::kBodySlabResource;
}

std::string BenchAlias(const char* kind, int32_t i) { return std::string("BENCH_") + kind + "_" + std::to_string(i); }

// The spawning script: the crates on a 2 m grid about the rock's marker, the
// slabs 3 m apart south of them.
std::string SpawnText(int32_t crateKind, int32_t slabKind, int32_t crates, int32_t slabs) {
  std::string text;
  const std::string near = sample::kKickedRockTargetAlias;
  for (int32_t i = 0; i < crates; ++i)
    text += "SpawnObject('" + std::to_string(crateKind) + "', '" + near + "', " + std::to_string(-24 + 2 * (i % 18)) +
            ", 0, " + std::to_string(-16 + 2 * (i / 18)) + ", nil, '" + BenchAlias("CRATE", i) + "')\n";
  for (int32_t i = 0; i < slabs; ++i)
    text += "SpawnObject('" + std::to_string(slabKind) + "', '" + near + "', " + std::to_string(-25 + 3 * (i % 10)) +
            ", 0, " + std::to_string(-22 - 3 * (i / 10)) + ", nil, '" + BenchAlias("SLAB", i) + "')\n";
  return text;
}

// On the simulation thread: the bodies spawned once and gathered with the
// map's own, then the steps asked for since the last tick, each timed.
void StepTheBodies(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* bench = static_cast<BodyBench*>(context);
  auto* game = dynamic_cast<TWorld*>(world);
  TKZScriptManager* scripts = world->GetScriptManager();
  if (!game || !scripts) return;
  std::lock_guard<std::mutex> guard(bench->lock);
  TKZEntityManager& entities = world->GetEntityManager();
  if (!bench->spawned) {
    auto* crate = dynamic_cast<TLocalEntity*>(entities.FindEntityById(sample::kFirstBodyCrateId));
    TKZResourceManager* resources = world->GetResourceManager();
    TEResource* slab = resources ? resources->FindResource(SlabName().c_str()) : nullptr;
    if (!crate || !crate->resource || !FindPhysicsDriver(crate) || !FindPhysicsDriver(crate)->GetFirstActor()) return;
    if (!slab) {
      bench->failure = "no slab resource";
      bench->spawned = bench->ready = true;
      return;
    }
    const std::string text = SpawnText(crate->resource->GetId(), slab->GetId(), bench->crates, bench->slabs);
    if (!text.empty()) scripts->ExecuteScriptText(nullptr, text.c_str(), nullptr, nullptr);
    bench->spawned = true;
    return;
  }
  if (!bench->ready) {
    // Every body found and made, the map's own among them.
    std::vector<TPhysicsDriverComponentE*> drivers;
    std::vector<TCustomOE*> movers;
    for (int32_t id = sample::kFirstBodyCrateId; id < sample::kFirstBodyCrateId + sample::kBodyCrateCount; ++id)
      drivers.push_back(FindPhysicsDriver(entities.FindEntityById(id)));
    drivers.push_back(FindPhysicsDriver(entities.FindEntityById(sample::kKickedRockId)));
    drivers.push_back(FindPhysicsDriver(entities.FindEntityById(sample::kFloatingBarrelId)));
    for (int32_t i = 0; i < bench->crates; ++i)
      drivers.push_back(FindPhysicsDriver(ScriptFindEntity(BenchAlias("CRATE", i).c_str(), scripts, 0)));
    for (int32_t i = 0; i < bench->slabs; ++i)
      movers.push_back(dynamic_cast<TCustomOE*>(ScriptFindEntity(BenchAlias("SLAB", i).c_str(), scripts, 0)));
    for (TPhysicsDriverComponentE* driver : drivers)
      if (!driver) return;
    for (TCustomOE* mover : movers) {
      TKZEComponentE* presence = mover ? mover->GetFirstComponent() : nullptr;
      if (!presence || !presence->IsKindOf(TPhysicsMovingPresenceComponentE::kClassId) ||
          !static_cast<TPhysicsMovingPresenceComponentE*>(presence)->GetFirstActor())
        return;
    }
    bench->drivers = drivers;
    bench->movers = movers;
    for (TCustomOE* mover : movers) bench->moverHomes.push_back(mover->GetWorldTransform().position);
    bench->ready = true;
  }
  TPXCWorld* physics = game->GetPhysicsWorld();
  if (!physics) return;
  while (bench->stepped < bench->asked) {
    const float angle = 0.2f * static_cast<float>(bench->stepped);
    const auto start = std::chrono::steady_clock::now();
    physics->Step(kBodyTickMicroseconds);
    for (TPhysicsDriverComponentE* driver : bench->drivers) driver->Update(kBodyTickMicroseconds);
    for (size_t i = 0; i < bench->movers.size(); ++i) {
      // Round a circle of a metre, 3 m above where it was spawned.
      TKZTransform at = bench->movers[i]->GetWorldTransform();
      const TEVector3& home = bench->moverHomes[i];
      at.position = {home.x + std::cos(angle), home.y + 3.0f, home.z + std::sin(angle)};
      bench->movers[i]->SetWorldTransform(at, true);
    }
    bench->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++bench->stepped;
  }
}

void BodyTicks(benchmark::State& state) {
  BodyBench bench;
  bench.crates = static_cast<int32_t>(state.range(0));
  bench.slabs = static_cast<int32_t>(state.range(1));
  double total = 0.0;
  size_t drivers = 0, movers = 0;
  benchsample::WithSamplePanel(
      state, "", [](TRenderDisplay&) { return true; }, "the sample map does not play",
      [&](TRenderDisplay& display) {
        SetWorldTickHook(&StepTheBodies, &bench);
        const auto ready = [&] {
          std::lock_guard<std::mutex> guard(bench.lock);
          return bench.ready;
        };
        std::string failure = "the bodies were not made";
        if (benchsample::SampleFramesUntil(display, ready)) {
          std::lock_guard<std::mutex> guard(bench.lock);
          failure = bench.failure;
        }
        if (!failure.empty()) {
          state.SkipWithError(failure.c_str());
        } else {
          total += benchsample::TimeHookedSteps(display, bench, state);
        }
        SetWorldTickHook(nullptr, nullptr);
        std::lock_guard<std::mutex> guard(bench.lock);
        drivers = bench.drivers.size();
        movers = bench.movers.size();
      });
  state.counters["driven"] = static_cast<double>(drivers);
  state.counters["moving"] = static_cast<double>(movers);
  if (state.iterations() > 0)
    state.counters["tickShare"] =
        total / static_cast<double>(state.iterations()) / (kBodyTickMicroseconds * 1e-6) * 100.0;
}

void BM_SampleMapPhysicsTick300Driven50Moving(benchmark::State& state) { BodyTicks(state); }
BENCHMARK(BM_SampleMapPhysicsTick300Driven50Moving)
    ->Args({300, 50})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->UseManualTime();

void BM_SampleMapPhysicsTickReferenceOwnBodiesOnly(benchmark::State& state) { BodyTicks(state); }
BENCHMARK(BM_SampleMapPhysicsTickReferenceOwnBodiesOnly)
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->UseManualTime();

}  // namespace
