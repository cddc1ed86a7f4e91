// A tick of 50 archers shooting bolts at 50 minions on a 128 x 128 floor,
// against the same tick with the archers idle (no mana for a shot), in the
// same run: the difference is the shooting's cost (skill use, skill action,
// trigger, arrow launch and flight) within the 33,333 us tick. Each archer's
// "DEFAULT" mode holds a bolt behaviour; its bolt skill shoots an arrow of
// 20 m/s at the minion beside it (its one perceived entity) once per second.
// The "shots" counter is the mana spent, one point a shot. On the Debug
// build the shooting adds some 25 us a tick: under 0.1 % of the tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/Resource/EResourceManager.h"
#include "bench/BehaviorModeKind.h"
#include "bench/FloorWorld.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Behaviors/Combat/BoltBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ProjectileResources.h"
#include "game/Items/SkillProjectiles.h"
#include "render/Models/REAnimation.h"
#include "kz/Entity/KZEntityManager.h"

namespace bencharchers {

constexpr int32_t kArchers = 50;
constexpr int32_t kArcherFloorSide = 128;
constexpr int32_t kArrowId = 1;
constexpr int64_t kTick = 33333;

struct ArcherKinds {
  ArcherKinds() {
    InstallBenchBehaviorClasses(36);
    // The skill action factory the skills queue their actions through.
    RegisterActionClasses();
    uint32_t base = 0;
    if (Failed(GetBaseClassId(TArrowPR::kClassId, &base))) RegisterItemClassTable();
    InstallSkillProjectileServices();
    InstallCharacterSkillServices();
    arrow.Adopt(new TArrowPR);
    auto* a = arrow.As<TArrowPR>();
    a->launchSpeed = 20.0f;
    a->rangeMax = 15.0f;
    a->damage.channels[kChannelPhysical] = 1.0f;
    manager.RegisterResource(a, "[BENCH]ARROW", kArrowId);
    // The shot's animation: half a second, the trigger at its start.
    clip.Adopt(new TREAnimationResource);
    clip.As<TREAnimationResource>()->duration = 500000;
    manager.RegisterResource(clip.As<TEResource>(), "[BENCH]SHOOT", kArrowId + 1);
    archer.mana = 1000000.0f;
    archer.manaRegen = 0.0f;
    TERef skill, behavior;
    skill.Adopt(new TCBoltSR);
    auto* bolt = skill.As<TCBoltSR>();
    bolt->skillId = 1;
    bolt->mana = 1;
    bolt->triggerMoment = 0.0f;
    bolt->animation.GetAnimationResourceLink()->SetTargetByName("[BENCH]SHOOT");
    bolt->triggerSource = {0.0f, 1.0f, 0.4f};
    bolt->useWeapon = false;
    bolt->SetRefireDelay(1.0f);
    bolt->projectile.SetResourceId(kArrowId);
    archer.skillList.Add(bolt);
    behavior.Adopt(new TBoltBR);
    BenchDefaultMode mode(&archer);
    behavior.As<TBoltBR>()->name = "Shoot";
    mode.Add(behavior.As<TBoltBR>());
    mode.Finish();
    bolt->ResolveLinks(&archer, &manager);
  }
  ~ArcherKinds() {
    archer.ReleaseLinks();
    archer.skillList.ReleaseLinks();
    manager.UnregisterResource(arrow.As<TEResource>());
    manager.UnregisterResource(clip.As<TEResource>());
  }
  TEResourceManager manager;
  TERef arrow, clip;
  TCharacterR archer, minion;
};

// The archers on the even places, each with the minion on the next place
// as its one perceived entity (their perception's refresh is off: the same
// in both runs); `armed` gives them mana for their shots.
struct ArcherWorld {
  explicit ArcherWorld(bool armed) {
    for (int32_t i = 0; i < 2 * kArchers; ++i) {
      const bool isArcher = i % 2 == 0;
      TCharacterE* c = isArcher ? new TCharacterE : new TMinionE;
      held.emplace_back(c);
      c->Release();
      c->BindResource(isArcher ? &kinds.archer : &kinds.minion);
      c->lifeTracker.Bind(&c->GetCharacterResource()->lifeValues);
      c->lifeTracker.life = 1000000.0f;
      if (!floor.Place(c, i)) return;
      if (isArcher) {
        RebuildSkills(&c->skillManager, kinds.archer.skillList);
        BindSkillOwner(&c->skillManager, c);
        c->mana = armed ? kinds.archer.mana : 0.0f;
        c->ResetBehaviors();
        c->behaviorManager.SetDefaultMode();
      }
    }
    for (int32_t i = 0; i < kArchers; ++i) {
      auto* archer = held[static_cast<size_t>(2 * i)].As<TCharacterE>();
      archer->interactionManager.enabled = false;
      archer->interactionManager.partners.push_back({held[static_cast<size_t>(2 * i + 1)], 0});
    }
    floor.ready = true;
  }
  ~ArcherWorld() {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->interactionManager.partners.clear();
      c->behaviorManager.Clear();
      c->skillManager.list.SetCount(0);
    }
  }
  // The world's tick: its characters, each with its behaviour step (the
  // game steps half of them a tick: the measure errs high), and the arrows
  // in flight.
  void Tick(int64_t now) {
    for (TERef& ref : held) ref.As<TCharacterE>()->forceBehaviorStep = 1;
    floor.world.SimulateTick(now);
  }

  ArcherKinds kinds;
  BenchFloorWorld floor{kArcherFloorSide};
  std::vector<TERef> held;
};

void RunArcherTicks(benchmark::State& state, bool armed) {
  ArcherWorld scene(armed);
  if (!scene.floor.ready) {
    state.SkipWithError("the characters did not enter the world");
    return;
  }
  // Three seconds before the measure: every archer has shot and its next
  // shots follow one another.
  int64_t now = 0;
  for (int32_t i = 0; i < 90; ++i) scene.Tick(now += kTick);
  float spent = 0.0f;
  for (auto _ : state) scene.Tick(now += kTick);
  for (int32_t i = 0; i < kArchers; ++i)
    spent += (armed ? scene.kinds.archer.mana : 0.0f) - scene.held[static_cast<size_t>(2 * i)].As<TCharacterE>()->mana;
  // Mana spent, one point a shot.
  state.counters["shots"] = spent;
  if (armed && spent <= 0.0f) state.SkipWithError("the archers never shot");
}

void BM_ArcherTickShooting(benchmark::State& state) { RunArcherTicks(state, true); }
BENCHMARK(BM_ArcherTickShooting)->Unit(benchmark::kMicrosecond);

void BM_ArcherTickIdle(benchmark::State& state) { RunArcherTicks(state, false); }
BENCHMARK(BM_ArcherTickIdle)->Unit(benchmark::kMicrosecond);

}  // namespace bencharchers
