// Debris and breakage against the 33,333 µs tick, in one run:
// - a 40-piece linked wall collapsing in a game world on Bullet: the pieces
//   spawned as particles with their 40² touch tests and joints, then 60
//   ticks of the physics step, the list's link timer and every particle's
//   update;
// - the scene debris world's frame (the pool's tick and the world's step)
//   with 150 pieces tumbling on a ground plane, against one with none.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Object/EObject.h"
#include "base/Resource/EResourceManager.h"
#include "bench/FloorWorld.h"
#include "game/Physics/FragmentList.h"
#include "game/Physics/SceneDebrisWorld.h"
#include "game/Physics/SimPhysicsParticle.h"
#include "kz/Entity/KZEntityManager.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsWorld.h"
#include "render/Models/REModelResource.h"
#include "testsupport/DebrisModels.h"

namespace {

constexpr int64_t kTick = 33333;
constexpr int32_t kWallPieces = 40;

TPXCWorld* g_wallPhysics = nullptr;

// A Bullet world with gravity and a ground plane at y = 0.
TPXCWorld* GroundedWorld() {
  TPXCWorld* world = PXCSystem::CreateWorld();
  PhysicsWorldDesc desc;
  desc.gravity = {0.0f, -9.8f, 0.0f};
  world->Init(desc);
  DefineFragmentCollisionGroups(world);
  TPXCActor* ground = world->CreateActor();
  ground->AddPlaneShape({0.0f, 1.0f, 0.0f, 0.0f}, "Ground");
  world->Step(kTick);
  return world;
}

// A wall of 40 linked half-metre blocks, 8 along and 5 high, face to face.
struct Wall {
  Wall() {
    for (int32_t i = 0; i < kWallPieces; ++i) {
      TERef model;
      model.Adopt(new TREModelResource);
      auto* m = model.As<TREModelResource>();
      m->box.axes[0] = {1.0f, 0.0f, 0.0f};
      m->box.axes[1] = {0.0f, 1.0f, 0.0f};
      m->box.axes[2] = {0.0f, 0.0f, 1.0f};
      m->box.extents[0] = m->box.extents[1] = m->box.extents[2] = 0.25f;
      m->box.centre = {0.5f * static_cast<float>(i % 8), 0.25f + 0.5f * static_cast<float>(i / 8), 0.0f};
      const std::string name = "WallPiece" + std::to_string(i);
      manager.RegisterResource(m, name.c_str(), -1);
      models.push_back(model);
      TERef piece;
      piece.Adopt(new TFragmentInfo);
      auto* p = piece.As<TFragmentInfo>();
      p->linked = true;
      p->model.SetTargetByName(name.c_str());
      info.Add(p);
    }
    info.ResolveLinks(nullptr, &manager, nullptr);
  }
  ~Wall() { info.ReleaseLinks(); }

  TEResourceManager manager;
  std::vector<TERef> models;
  TFragmentListInfo info;
};

void BM_DebrisWallCollapse(benchmark::State& state) {
  PXCSystem::InitializePXC(plat::physics::Backend::kBullet);
  RegisterSimPhysicsParticleClasses();
  RegisterFragmentListClasses();
  {
    BenchFloorWorld floor(64);
    Wall wall;
    int64_t joints = 0;
    for (auto _ : state) {
      state.PauseTiming();
      g_wallPhysics = GroundedWorld();
      SetGamePhysicsWorldSource([](TKZWorld*) { return g_wallPhysics; });
      TFragmentList list;
      list.Bind(&wall.info, &floor.world);
      PhysicsPose at;
      at.position = {10.0f, 0.0f, 10.0f};
      state.ResumeTiming();

      list.Collapse(at);
      joints += static_cast<int64_t>(list.GetLinks().size());
      int64_t time = 0;
      for (int32_t tick = 0; tick < 60; ++tick) {
        time += kTick;
        g_wallPhysics->Step(kTick);
        list.Tick(kTick);
        TSimPhysicsParticleEList& pieces = list.GetParticles();
        for (int32_t i = 0; i < pieces.GetCount(); ++i)
          static_cast<TSimPhysicsParticleE*>(pieces.GetItem(i))->Update(time, kTick);
      }

      state.PauseTiming();
      TSimPhysicsParticleEList& pieces = list.GetParticles();
      for (int32_t i = 0; i < pieces.GetCount(); ++i) {
        auto* piece = static_cast<TKZEntity*>(pieces.GetItem(i));
        if (piece->IsActive()) floor.world.GetEntityManager().GetRoot().RemoveEntity(piece);
      }
      list.Release();
      SetGamePhysicsWorldSource(nullptr);
      PXCSystem::ReleaseWorld(g_wallPhysics);
      g_wallPhysics = nullptr;
      state.ResumeTiming();
    }
    state.counters["joints"] = benchmark::Counter(static_cast<double>(joints), benchmark::Counter::kAvgIterations);
    state.counters["tick_us"] = static_cast<double>(kTick);
  }
  PXCSystem::ShutdownPXC();
}
BENCHMARK(BM_DebrisWallCollapse)->Unit(benchmark::kMillisecond);

// The scene debris world's frame with `pieces` pieces alive (they outlive
// the run), on Bullet.
void DebrisFrame(benchmark::State& state, int32_t pieces) {
  PXCSystem::InitializePXC(plat::physics::Backend::kBullet);
  {
    TERef model = testsupport::DebrisModel(DebrisPool::kPiecesPerFrame);
    SceneDebrisWorld debris;
    debris.HandleMessage(2, nullptr, 0);
    TPXCActor* ground = debris.GetWorld()->CreateActor();
    ground->AddPlaneShape({0.0f, 1.0f, 0.0f, 0.0f}, "Ground");
    TGibSpawnRecord burst;
    burst.resource = model.Get();
    burst.position = {0.0f, 2.0f, 0.0f};
    burst.lifetime = INT64_MAX / 4;
    while (debris.GetPool().GetActiveCount() < pieces) {
      debris.HandleMessage(1, &burst, static_cast<int32_t>(sizeof burst));
      debris.Update(kTick);
    }
    for (auto _ : state) debris.Update(kTick);
    state.counters["pieces"] = debris.GetPool().GetActiveCount();
    state.counters["tick_us"] = static_cast<double>(kTick);
  }
  PXCSystem::ShutdownPXC();
}

void BM_DebrisFrame150Pieces(benchmark::State& state) { DebrisFrame(state, DebrisPool::kRecords); }
BENCHMARK(BM_DebrisFrame150Pieces)->Unit(benchmark::kMicrosecond);

void BM_DebrisFrameNoPieces(benchmark::State& state) { DebrisFrame(state, 0); }
BENCHMARK(BM_DebrisFrameNoPieces)->Unit(benchmark::kMicrosecond);

}  // namespace
