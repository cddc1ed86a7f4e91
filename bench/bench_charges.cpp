// 20 charges on an open 128 x 128 floor, each update steering toward a far
// target and re-planning its short track (the charge action's charge update),
// against planning the same tracks alone with the character's charge planner.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Charges/ChargeActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAnimation.h"

namespace {

// Builds one shared scene of charging characters and times two loops over it: UpdateCharge on each
// action, and PlanChargeTrack called directly for each character. The constructor works in
// dependency order: world and grid, footprint controller, entity manager, charge resource with its
// animation, then one character and one action per charge. The planning loop takes its track
// length from the action's class and its skim angle from the charge resource.
constexpr int32_t kSide = 128;
constexpr int kCharges = 20;
constexpr int64_t kStep = 33333;

struct ChargeScene {
  TERef world, animation, resource;
  TEResourceManager resources;
  TCharacterR kind;
  std::vector<TERef> characters, charges;
  std::unique_ptr<TKZFootPrintSessionControler> footprints;

  ChargeScene() {
    RegisterCharacterClasses();
    RegisterActionClasses();
    world.Adopt(new TKZWorld);
    TKZWorld& w = *world.As<TKZWorld>();
    TKZMoveSystem& ms = *w.GetNodeManagerObject().GetMoveSystem();
    ms.Init(kSide, kSide);
    // The cells are written between BeginLoading and EndLoading, one call per cell: 128 * 128 =
    // 16384 calls.
    ms.BeginLoading();
    for (int32_t z = 0; z < kSide; ++z)
      for (int32_t x = 0; x < kSide; ++x) {
        TKZCellAttributes a;
        a.walkable = 1;
        a.open = 1;
        a.linkBits = 0x0F;
        ms.SetCellAttributes(TKZNode{x, z, 0}, kCellAttrFieldWriter, a);
      }
    ms.EndLoading();
    footprints = std::make_unique<TKZFootPrintSessionControler>();
    footprints->Init(&w, &ms);
    w.SetFootprintController(footprints.get());
    w.GetEntityManager().Open(&w);
    kind.moveNodeRadius = 0;
    animation.Adopt(new TREAnimationResource);
    animation.As<TREAnimationResource>()->duration = 1000000;
    // Registered before the charge's link is resolved, because that link names its target by this
    // same string and ResolveLinks is given these resources.
    resources.RegisterResource(animation.As<TREAnimationResource>(), "[SYSTEM]RUN\\1", 1);
    resource.Adopt(new TCChargeAR);
    auto* charge = resource.As<TCChargeAR>();
    charge->chargeAnimation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]RUN\\1");
    charge->ResolveLinks(&kind, &resources);
    for (int i = 0; i < kCharges; ++i) {
      characters.emplace_back();
      characters.back().Adopt(new TCharacterE);
      auto* c = characters.back().As<TCharacterE>();
      c->BindResource(&kind);
      w.GetEntityManager().GetRoot().AddEntity(c);
      // Five columns and four rows, five nodes apart: i = 7 gives x = 10 + 5 * 2 = 20 and z = 10 +
      // 5 * 1 = 15. The last corner, x = 30 and z = 25, is still well inside the floor.
      c->nodeX = 10 + 5 * (i % 5);
      c->nodeZ = 10 + 5 * (i / 5);
      c->nodeLayer = 0;
      TEVector3 p;
      // The node fields are filled in first, since the position is looked up from GetNode().
      w.GetNodeManagerObject().GetNodePosition(c->GetNode(), &p);
      c->SetWorldTransform({p, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
      c->stateFlags |= TCharacterE::kStateActive;
      charges.emplace_back();
      charge->CreateAction(charges.back());
      auto* action = charges.back().As<TCChargeAE>();
      TCChargeActionRequest request;
      request.target.position = {p.x + 3.0f, p.y, p.z + 40.0f};
      action->FillRequest(MakeActionRequest(kActionRequestCharge, request));
      action->character = c;
      action->phase = TCChargeAE::kCharge;
      action->phaseTimer = 0;
    }
  }
  ~ChargeScene() {
    if (auto* w = world.As<TKZWorld>()) {
      for (TERef& c : characters) w->GetEntityManager().GetRoot().RemoveEntity(c.As<TCharacterE>());
      w->SetFootprintController(nullptr);
    }
    resource.As<TCChargeAR>()->ReleaseLinks();
  }
};

// Built on first use and never deleted, so both benchmarks work on the same characters and the
// set-up stays outside their timed loops.
ChargeScene& Scene() {
  static ChargeScene* scene = new ChargeScene;
  return *scene;
}

void BM_ChargeUpdates(benchmark::State& state) {
  ChargeScene& scene = Scene();
  for (auto _ : state) {
    for (TERef& held : scene.charges) {
      auto* charge = held.As<TCChargeAE>();
      // Put back before each update, so that a phase change in one iteration cannot turn the next
      // into a different kind of step.
      charge->phase = TCChargeAE::kCharge;
      charge->UpdateCharge(kStep);
      benchmark::DoNotOptimize(charge->character->moveTrack.Count());
    }
  }
}
BENCHMARK(BM_ChargeUpdates)->Unit(benchmark::kMicrosecond);

void BM_ChargeTracksPlannedAloneReference(benchmark::State& state) {
  ChargeScene& scene = Scene();
  const float skim = scene.resource.As<TCChargeAR>()->maxSkimAngle;
  for (auto _ : state) {
    for (TERef& held : scene.characters) {
      auto* c = held.As<TCharacterE>();
      // Track and length start fresh for each call, so no plan builds on the one before.
      TCMoveTrack track;
      float length = 0.0f;
      PlanChargeTrack(c, 0.0f, 1.0f, TCChargeAE::kTrackLength, skim, &track, &length, nullptr);
      benchmark::DoNotOptimize(length);
    }
  }
}
BENCHMARK(BM_ChargeTracksPlannedAloneReference)->Unit(benchmark::kMicrosecond);

}  // namespace
