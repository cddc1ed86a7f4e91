// Smart avoid for a 50-member group on open floor, each member perceiving
// four hostile guards: every member in turn starts the behaviour (the
// threat test, group clustering over the other members' spots and nodes,
// or its own jump-targeting search), takes one move step and stops, as a
// group's members do when the guards come near. Against a plain loop that
// finds, for each member, the nearest other member by squared distance.
// The worst case, all 50 starting in one tick: the budget is 2 % of the
// 33,333 us tick (ASan/UBSan Debug -O1, shared machine: about 940 us,
// 2.8 %; a start is mostly the spacing's nearest-node search and its
// terrain heights).
#include <benchmark/benchmark.h>

#include <vector>

#include "base/Math/ERandom.h"
#include "bench/FloorWorld.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Behaviors/Reactions/SmartAvoidBehavior.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Resources/CharacterResource.h"

namespace {

constexpr int32_t kSmartAvoidMembers = 50;
constexpr int32_t kSmartAvoidGuards = 4;

struct SmartAvoidArena {
  SmartAvoidArena() : floor(128) {
    RegisterBehaviorClassTable(nullptr);
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    own.SetMinSearchRadius(1.0f);
    group.Adopt(new TGroupE);
    if (floor.world.GetEntityManager().GetRoot().AddEntity(group.As<TGroupE>()) != 0) return;
    for (int32_t i = 0; i < kSmartAvoidMembers + kSmartAvoidGuards; ++i) {
      held.emplace_back();
      held.back().Adopt(new TCharacterE);
      auto* c = held.back().As<TCharacterE>();
      if (c->BindResource(&kind) != 0 || !floor.Place(c, i)) return;
      c->lifeTracker.Bind(&kind.lifeValues);
      c->lifeTracker.life = 1.0f;
      if (i < kSmartAvoidMembers) group.As<TGroupE>()->AddMember(c);
    }
    for (int32_t i = 0; i < kSmartAvoidMembers; ++i) {
      auto* c = Member(i);
      for (int32_t g = 0; g < kSmartAvoidGuards; ++g)
        c->interactionManager.partners.push_back({held[static_cast<size_t>(kSmartAvoidMembers + g)], 0});
      behaviors.emplace_back();
      own.CreateBehavior(behaviors.back());
      auto* b = behaviors.back().As<TSmartAvoidB>();
      b->resource = &own;
      b->Reset(c);
    }
    floor.ready = true;
  }
  ~SmartAvoidArena() {
    behaviors.clear();
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->interactionManager.partners.clear();
      c->safePosInfo.ReleaseRef();
    }
    if (auto* g = group.As<TGroupE>()) g->members.members.SetCount(0);
    for (TERef& ref : held) ref.As<TCharacterE>()->group.ReleaseRef();
  }
  TCharacterE* Member(int32_t i) { return held[static_cast<size_t>(i)].As<TCharacterE>(); }

  TCharacterR kind;  // outlives the floor, which removes its characters
  BenchFloorWorld floor;
  TSmartAvoidBR own;
  TERef group;
  std::vector<TERef> held;
  std::vector<TERef> behaviors;
};

SmartAvoidArena& Arena() {
  static SmartAvoidArena arena;
  return arena;
}

void BM_SmartAvoidGroupStep(benchmark::State& state) {
  SmartAvoidArena& a = Arena();
  if (!a.floor.ready) {
    state.SkipWithError("no arena");
    return;
  }
  for (auto _ : state) {
    for (TERef& ref : a.behaviors) {
      auto* b = ref.As<TSmartAvoidB>();
      benchmark::DoNotOptimize(b->IsThreatInRange());
      b->Start(b->character);
      b->Update(0, 33333);
      b->Stop();
    }
    for (int32_t i = 0; i < kSmartAvoidMembers; ++i) {
      a.Member(i)->timedList.clear();
      a.Member(i)->safePosInfo.ReleaseRef();
    }
  }
}
BENCHMARK(BM_SmartAvoidGroupStep)->Unit(benchmark::kMicrosecond);

// The reference: each member's nearest other member.
void BM_SmartAvoidPlainNearest(benchmark::State& state) {
  SmartAvoidArena& a = Arena();
  for (auto _ : state) {
    for (int32_t i = 0; i < kSmartAvoidMembers; ++i) {
      const TEVector3 p = a.Member(i)->worldTransform.position;
      float best = __builtin_huge_valf();
      for (int32_t k = 0; k < kSmartAvoidMembers; ++k) {
        if (k == i) continue;
        const TEVector3 q = a.Member(k)->worldTransform.position;
        const float d = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
        if (d < best) best = d;
      }
      benchmark::DoNotOptimize(best);
    }
  }
}
BENCHMARK(BM_SmartAvoidPlainNearest)->Unit(benchmark::kMicrosecond);

}  // namespace
