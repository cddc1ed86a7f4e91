// A tick of a world holding a troop formation of 20 characters that marches
// back and forth between two points 20 m apart (its controller, movement
// states and slot walks over the grid, the members' formation behaviours
// walking to their slots), against the same world with the 20 characters
// in their group and the formation left out, in the same run: the
// difference is the formation's share of the 33,333 us tick. The "metres"
// counter is the formation's distance marched during the measure.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BehaviorModeKind.h"
#include "bench/FloorWorld.h"
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Minions/FormationEntity.h"
#include "game/Minions/FormationResource.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "kz/Entity/KZEntityManager.h"

namespace benchformationmarch {

constexpr int32_t kMembers = 20;
constexpr int32_t kFloorSide = 128;
constexpr int64_t kTick = 33333;

struct MarchWorld {
  explicit MarchWorld(bool withFormation) {
    InstallBenchBehaviorClasses(40);
    uint32_t base = 0;
    if (Failed(GetBaseClassId(TFormationE::kClassId, &base))) RegisterFormationResourceClasses();
    groupRef.Adopt(new TGroupE);
    group = groupRef.As<TGroupE>();
    group->id = 900;
    if (floor.world.GetEntityManager().GetRoot().AddEntity(group) != 0) return;
    for (int32_t i = 0; i < kMembers; ++i) {
      auto* c = new TCharacterE;
      held.emplace_back(c);
      c->Release();
      c->id = 1000 + i;
      c->BindResource(&kind);
      c->lifeTracker.Bind(&kind.lifeValues);
      c->lifeTracker.life = 1000000.0f;
      if (!floor.Place(c, i)) return;
      group->AddMember(c);
    }
    if (withFormation) {
      for (int32_t i = 0; i < 2; ++i) {
        ends[i].Adopt(new TWaypointMarkerOE);
        auto* end = ends[i].As<TWaypointMarkerOE>();
        end->id = 950 + i;
        if (floor.world.GetEntityManager().GetRoot().AddEntity(end) != 0) return;
        // On the floor: the order ends within 0.5 m in three dimensions.
        const TKZNode node{50, 60 + 40 * i, TKZNodeManager::kTerrainLayer};
        TEVector3 at;
        if (floor.world.GetNodeManagerObject().GetNodePosition(node, &at) < 0) return;
        end->SetNode(node);
        end->SetWorldTransform({at, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
      }
      formationRef.Adopt(new TFormationE);
      formation = formationRef.As<TFormationE>();
      formation->id = 940;
      formation->resource = &formationKind;
      formation->valuesInitialised = 1;
      formation->minimumMembers = 1;
      formation->maxBreakPoints = 10.0f;
      formation->stopAndFightProportion = 1.0f;
      if (floor.world.GetEntityManager().GetRoot().AddEntity(formation) != 0) return;
      formation->resource = &formationKind;
      formation->controller.Configure(&formationKind, formation->stopAndFightProportion);
      formation->SetNode(ends[0].As<TKZLocalEntity>()->GetNode());
      formation->SetWorldTransform(ends[0].As<TKZLocalEntity>()->GetWorldTransform(), true);
      formation->StoreLeadTransform();
      if (formation->BindGroup(group) < 0) return;
      formation->PlaceMembersAtSlots();
    }
    floor.ready = true;
  }
  ~MarchWorld() {
    if (formation) {
      if (formation->group) formation->ReleaseGroup(formation->group);
      formation->controller.Reset();
      floor.world.GetEntityManager().GetRoot().RemoveEntity(formation);
      formation->resource = nullptr;
    }
    for (TERef& end : ends)
      if (end) floor.world.GetEntityManager().GetRoot().RemoveEntity(end.As<TKZEntity>());
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      group->RemoveMember(c);
      c->behaviorManager.Clear();
    }
    floor.world.GetEntityManager().GetRoot().RemoveEntity(group);
  }
  // The world's tick; the formation is sent on to the other end whenever it
  // has arrived.
  void Tick(int64_t now) {
    for (TERef& ref : held) ref.As<TCharacterE>()->forceBehaviorStep = 1;
    if (formation && formation->controller.orderMode == kFormationOrderNone) {
      formation->OrderMoveToEntity(ends[next].As<TKZEntity>());
      next = 1 - next;
    }
    floor.world.SimulateTick(now);
  }

  TCharacterR kind;
  TFormationR formationKind;
  BenchFloorWorld floor{kFloorSide};
  TERef groupRef, formationRef, ends[2];
  TGroupE* group = nullptr;
  TFormationE* formation = nullptr;
  std::vector<TERef> held;
  int32_t next = 1;
};

void RunMarchTicks(benchmark::State& state, bool withFormation) {
  MarchWorld scene(withFormation);
  if (!scene.floor.ready) {
    state.SkipWithError("the formation or its members did not enter the world");
    return;
  }
  // Seven seconds before the measure: the members have their slots and the
  // formation has waited out its re-forming (its members stand: the kind
  // has no walk) and marches.
  int64_t now = 0;
  for (int32_t i = 0; i < 210; ++i) scene.Tick(now += kTick);
  const float before = scene.formation ? scene.formation->distanceTravelled : 0.0f;
  float marched = 0.0f;
  float last = before;
  for (auto _ : state) {
    scene.Tick(now += kTick);
    if (scene.formation) {
      // Idle's entry resets the distance: add up the steps.
      const float d = scene.formation->distanceTravelled;
      marched += d >= last ? d - last : d;
      last = d;
    }
  }
  state.counters["metres"] = marched;
  // Measures long enough to cover a leg (10 s) march.
  if (withFormation && state.iterations() >= 300 && !(marched > 0.0f)) state.SkipWithError("the formation never marched");
}

void BM_FormationMarchTick(benchmark::State& state) { RunMarchTicks(state, true); }
BENCHMARK(BM_FormationMarchTick)->Unit(benchmark::kMicrosecond);

void BM_FormationMarchTickWithoutFormation(benchmark::State& state) { RunMarchTicks(state, false); }
BENCHMARK(BM_FormationMarchTickWithoutFormation)->Unit(benchmark::kMicrosecond);

}  // namespace benchformationmarch
