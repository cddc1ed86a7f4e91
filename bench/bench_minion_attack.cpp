// Thirty brown minions of a player attacking one victim through the
// player's attack task on a 128 x 128 floor: each tick their brown attack
// (melee slots of the victim's surround record, the ring around it, the
// secondary enemy) and their whole tick, against the same minions' whole
// tick without the task. The attack's share of the 33,333 us tick is the
// figure to watch.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BehaviorModeKind.h"
#include "bench/FloorWorld.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Player/AttackTask.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskKinds.h"

namespace {

constexpr int32_t kAttackers = 30;
constexpr int32_t kAttackFloorSide = 128;
constexpr int64_t kAttackTick = 33333;

// A minion whose tick leaves out the behaviour manager's step: the attack
// is stepped by the benchmark (and hears its actions' events as the
// running behaviour).
class AttackBenchMinion : public TMinionE {
 public:
  void UpdateBehaviors(int64_t, int64_t) override {}
};

struct AttackScene {
  explicit AttackScene(bool attacking) {
    InstallBenchBehaviorClasses(13);
    RegisterPlayerClasses();
    InstallPlayerCharacterServices();
    InstallMinionSendCalls();
    brown.minionColour = TMinionE::kBrown;
    brown.defaultWeaponRange = 1.5f;
    // A walk and a run for the ring and the slots.
    for (int32_t mode = 1; mode <= 2; ++mode) {
      TERef move;
      move.Adopt(new TCMoveAR);
      move.As<TCMoveAR>()->mode = mode;
      move.As<TCMoveAR>()->weaponMask = 0xffffffffu;
      move.As<TCMoveAR>()->actionId = mode;
      brown.actionList.Add(move.Get());
    }
    // The victim's ring for those who find no melee slot.
    victimKind.task.surroundQueueRadius = 4.0f;
    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->id = 930;
    for (int32_t i = 0; i < kAttackers; ++i) {
      auto* minion = new AttackBenchMinion;
      minions.emplace_back(minion);
      minion->Release();
      minion->BindResource(&brown);
      minion->lifeTracker.Bind(&brown.lifeValues);
      minion->lifeTracker.life = 10.0f;
      minion->group = player;
      if (!floor.Place(minion, i)) return;
    }
    victimHeld = TERef(new TCharacterE);
    victimHeld->Release();
    auto* victim = victimHeld.As<TCharacterE>();
    victim->BindResource(&victimKind);
    victim->lifeTracker.Bind(&victimKind.lifeValues);
    victim->lifeTracker.life = 1.0e9f;
    if (!floor.Place(victim, kAttackers)) return;
    if (attacking) {
      TMoveTarget onVictim;
      SetMoveTargetEntity(victim, &onVictim);
      auto* task = static_cast<TAttackPT*>(player->taskManager.FindOrCreateTask(TAttackPT::kKind, onVictim));
      if (!task) return;
      for (TERef& held : minions) {
        auto* minion = held.As<TMinionE>();
        if (task->AddMinion(minion) < 0) return;
        TERef made;
        made.Adopt(new TBrownAttackMB);
        auto* attack = made.As<TBrownAttackMB>();
        attack->Reset(minion);
        if (attack->Start(minion) < 0) return;
        minion->behaviorManager.running = attack;
        attacks.push_back(made);
      }
    }
    ready = true;
  }
  ~AttackScene() {
    for (TERef& made : attacks) made.As<TCBehavior>()->Stop();
    attacks.clear();
    for (TERef& held : minions) {
      auto* minion = held.As<TMinionE>();
      if (minion->task) minion->SetPlayerTask(nullptr);
      minion->behaviorManager.running = nullptr;
      minion->behaviorManager.Clear();
      minion->group.ReleaseRef();
    }
    player->taskManager.DetachAll();
    player->taskManager.tasks.SetCount(0);
    player->surroundManager.targets.ReleaseAll();
    brown.ReleaseLinks();
    victimKind.ReleaseLinks();
  }
  AttackScene(const AttackScene&) = delete;
  AttackScene& operator=(const AttackScene&) = delete;

  TMinionR brown;
  TCharacterR victimKind;
  BenchFloorWorld floor{kAttackFloorSide};
  TERef playerHeld;
  TPlayerE* player = nullptr;
  TERef victimHeld;
  std::vector<TERef> minions;
  std::vector<TERef> attacks;
  bool ready = false;
};

void RunAttackTicks(benchmark::State& state, bool attacking) {
  AttackScene scene(attacking);
  if (!scene.ready) {
    state.SkipWithError("the attack scene did not come up");
    return;
  }
  int64_t now = 0;
  for (auto _ : state) {
    now += kAttackTick;
    scene.floor.world.SimulateTick(now);
    for (TERef& made : scene.attacks) made.As<TCBehavior>()->Update(now, kAttackTick);
    for (TERef& held : scene.minions) held.As<TCharacterE>()->Update(now, kAttackTick);
  }
  // Where the attackers ended: in a melee slot, on the ring.
  int32_t slotted = 0, ringed = 0;
  for (TERef& made : scene.attacks) {
    slotted += made.As<TBrownAttackMB>()->melee.slotIndex >= 0 ? 1 : 0;
    ringed += made.As<TBrownAttackMB>()->encircle.engaged ? 1 : 0;
  }
  state.counters["slotted"] = slotted;
  state.counters["ringed"] = ringed;
}

void BM_BrownsAttackThroughTheTask(benchmark::State& state) { RunAttackTicks(state, true); }
void BM_BrownsWithoutTheTask(benchmark::State& state) { RunAttackTicks(state, false); }

}  // namespace

BENCHMARK(BM_BrownsAttackThroughTheTask)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrownsWithoutTheTask)->Unit(benchmark::kMicrosecond);
