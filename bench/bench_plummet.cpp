// Thirty bodies plummeting 20 m onto walkable terrain: the thrown action's
// fall step (sub-steps of the body's radius, each with a ground search and a
// contact test) against integrating the same motion with one ground search
// per step and no contact tests.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Postures/ThrowActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Grid/WalkPlaneFilters.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZWorld.h"

namespace {

// Times bodies falling to flat ground, once through the action's own FallStep and once through a
// hand-written integrator. Both benchmarks share one Drop, a world built on first use, and both
// start body i at Start(i) with zero velocity, a step of 33333 microseconds and at most 200 steps.
// If the setup of Drop stops early, ready stays false and the benchmarks are skipped with an
// error. The counter landed holds the last pass's count out of 30, so the two results can be
// compared.
constexpr int32_t kBodies = 30;
constexpr int32_t kPlummetMetres = 64;
constexpr int64_t kPlummetStep = 33333;
constexpr float kHeight = 20.0f;

struct Drop {
  TERef world;
  TKZTerrainData data;
  TKZTerrain terrain;
  TCharacterR kind;
  TERef thrown;
  std::vector<TERef> bodies;
  std::vector<TERef> actions;
  bool ready = false;

  Drop() {
    RegisterCharacterClasses();
    RegisterActionClasses();
    world.Adopt(new TKZWorld);
    TKZWorld& w = *world.As<TKZWorld>();
    TKZTerrainCreateRecord size;
    size.width = size.depth = kPlummetMetres;
    data.Create(size);
    for (int32_t z = 0; z < kPlummetMetres; ++z)
      for (int32_t x = 0; x < kPlummetMetres; ++x) data.SetSample(x, z, 0.0f, true);
    terrain.Bind(&data);
    TKZNodeManager& nodes = w.GetNodeManagerObject();
    nodes.SetTerrain(&terrain);
    // Nodes lie twice as dense as the terrain samples, 128 by 128 over 64 by 64 metres, which is
    // why the attribute loops below run to 2 * kPlummetMetres.
    nodes.SetNodeSize(2 * kPlummetMetres, 2 * kPlummetMetres);
    nodes.Init(kPlummetMetres / 4, kPlummetMetres / 4);
    nodes.UpdateAllTerrainLinks();
    TKZMoveSystem& ms = *nodes.GetMoveSystem();
    ms.BeginLoading();
    for (int32_t z = 0; z < 2 * kPlummetMetres; ++z)
      for (int32_t x = 0; x < 2 * kPlummetMetres; ++x) {
        TKZCellAttributes a;
        a.walkable = 1;
        a.open = 1;
        a.linkBits = 0x0F;
        ms.SetCellAttributes(TKZNode{x, z, TKZNodeManager::kTerrainLayer}, kCellAttrFieldWriter, a);
      }
    ms.EndLoading();
    w.GetEntityManager().Open(&w);
    thrown.Adopt(new TCThrownAR);
    thrown.As<TCThrownAR>()->stunTime = 0.0f;
    for (int32_t i = 0; i < kBodies; ++i) {
      bodies.emplace_back();
      bodies.back().Adopt(new TCharacterE);
      auto* c = bodies.back().As<TCharacterE>();
      c->BindResource(&kind);
      // Giving up here leaves bodies one longer than actions, so the benchmarks must test ready
      // before they index either list by body number.
      if (w.GetEntityManager().GetRoot().AddEntity(c) != 0) return;
      c->stateFlags |= TCharacterE::kStateActive;
      actions.emplace_back();
      thrown.As<TCThrownAR>()->CreateAction(actions.back());
      actions.back().As<TCThrownAE>()->BindToCharacter(c);
    }
    ready = true;
  }
  TEVector3 Start(int32_t i) const {
    // Six bodies to a row, 8 m apart: body 29 starts at x = 8 + 5 * 8 = 48 and z = 8 + 4 * 8 = 40,
    // so the whole grid stays inside the 64 m terrain.
    return {8.0f + static_cast<float>(i % 6) * 8.0f, kHeight, 8.0f + static_cast<float>(i / 6) * 8.0f};
  }
};

Drop& TheDrop() {
  static Drop* drop = new Drop;  // kept to the end
  return *drop;
}

void BM_PlummetFallSteps(benchmark::State& state) {
  Drop& drop = TheDrop();
  if (!drop.ready) {
    state.SkipWithError("no world");
    return;
  }
  int32_t landed = 0;
  for (auto _ : state) {
    landed = 0;
    for (int32_t i = 0; i < kBodies; ++i) {
      auto* body = drop.actions[i].As<TCThrownAE>();
      auto* c = drop.bodies[i].As<TCharacterE>();
      // The previous pass left this body at the end of its fall, so node, position, phase,
      // velocity and contacts are all put back. Without the phase reset the step loop below would
      // end at once for a body that had landed.
      c->SetNode(TKZNode{-1, -1, -1});
      c->SetLayerPosition(drop.Start(i));
      body->phase = TCPlummetAE::kFalling;
      body->velocity = {0.0f, 0.0f, 0.0f};
      body->contacts.SetCount(0);
      for (int32_t s = 0; s < 200 && body->phase == TCPlummetAE::kFalling; ++s) body->FallStep(kPlummetStep);
      // A body that used up its 200 steps, about 6.7 s of motion, or left kFalling for another
      // phase is not counted.
      if (body->phase == TCPlummetAE::kStunned) ++landed;
    }
    benchmark::DoNotOptimize(landed);
  }
  state.counters["landed"] = landed;
}
BENCHMARK(BM_PlummetFallSteps)->Unit(benchmark::kMicrosecond);

bool AcceptAny(const TKZNode&, const TEVector3&, void*) { return true; }

void BM_PlummetPlainIntegrationReference(benchmark::State& state) {
  Drop& drop = TheDrop();
  if (!drop.ready) {
    state.SkipWithError("no world");
    return;
  }
  TKZWorld& w = *drop.world.As<TKZWorld>();
  TKZNodeManager& nodes = w.GetNodeManagerObject();
  int32_t landed = 0;
  for (auto _ : state) {
    landed = 0;
    for (int32_t i = 0; i < kBodies; ++i) {
      TEVector3 p = drop.Start(i);
      float vy = 0.0f;
      for (int32_t s = 0; s < 200; ++s) {
        const float dt = static_cast<float>(kPlummetStep) * 0.000001f;
        // Velocity changes before position, and the cap of 30 m/s limits one step to 30 *
        // 0.033333, about 1 m of fall.
        vy -= dt * TCPlummetAE::kGravity;
        if (vy < -30.0f) vy = -30.0f;
        p.y += vy * dt;
        TKZNodeSphereQuery query;
        InitNodeSphereQuery(&query);
        query.point = p;
        query.radius = TCPlummetAE::kGroundSearchRadius;
        query.lowestY = p.y;
        // The height window reaches 1.5 m up from the body, more than the 1 m a step can cover, so
        // successive windows overlap and flat ground cannot slip between them.
        query.highestY = p.y + 1.5f;
        TERef filter;
        // A new filter is allocated for every step, and that cost is part of the measured time.
        filter.Adopt(new TWalkPlaneNodeFilter);
        filter.As<TWalkPlaneNodeFilter>()->Setup(nullptr, TWalkPlaneNodeFilter::kNoWalls, &w, 0.7f);
        query.filter = filter;
        query.accept = &AcceptAny;
        TKZNode found;
        if (nodes.FindNearestNode(query, &found) >= 0 && found.layer != -1) {
          ++landed;
          break;
        }
      }
    }
    benchmark::DoNotOptimize(landed);
  }
  state.counters["landed"] = landed;
}
BENCHMARK(BM_PlummetPlainIntegrationReference)->Unit(benchmark::kMicrosecond);

}  // namespace
