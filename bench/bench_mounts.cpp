// The behaviour step of 100 characters each running one of the behaviours
// around mounts, scripted moves and machines, held in the state it spends
// most ticks in: the rider's pre-dismount step waiting for its follow-up,
// the jump off waiting for the jump to land, the parked mount counting its
// park time down, the scripted move waiting to retry and the character at
// a ship's controls asking whether its player still steers. The kind's
// default mode lists the scripted move, as a scripted character's does.
// Each manager's step against the same characters' whole tick, as a share
// of the 33,333 us tick (Debug -O1 build, machine load about 11: each step
// 8.5-14 us, at most 0.05 %; each whole tick 48-58 us, under 0.2 %).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/Math/ERandom.h"
#include "bench/BehaviorModeKind.h"
#include "bench/CharacterTicks.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Behaviors/Tasks/MountBehaviors.h"
#include "game/Behaviors/Tasks/ParkedMountBehavior.h"
#include "game/Behaviors/Core/ScriptedMovementBehavior.h"
#include "game/Behaviors/Tasks/SteerShipBehavior.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Machines/Ship.h"

namespace {

constexpr int32_t kMountBenchCharacters = 100;
// Longer than any run: the timers never run out.
constexpr int64_t kMountBenchForever = int64_t{1} << 60;

// One of the character's behaviours runs as the manager runs a started one,
// without the class's own start (its action needs a pack).
void RunAsStarted(TCharacterE* character, TCBehavior* behavior) {
  character->behaviorManager.running = behavior;
  behavior->TCBehavior::Start(character);
}
// A behaviour queued by code joins the character's own and runs.
void AddAndRun(TCharacterE* character, TCBehavior* behavior) {
  TCBehaviorManager& manager = character->behaviorManager;
  manager.AddBehavior(behavior);
  behavior->Reset(character);
  manager.RebuildCandidates();
  RunAsStarted(character, behavior);
}

template <class Behavior>
struct MountKind {
  MountKind() {
    InstallBenchBehaviorClasses(11);
    BenchDefaultMode mode(&kind);
    auto* scripted = new TScriptedMovementBR;
    mode.Add(scripted);
    scripted->Release();
    mode.Finish();
    target.Adopt(new TShipOE);
    target.As<TKZEntity>()->flags |= TKZEntity::kFlagActive;
    target.As<TShipOE>()->worldTransform.position = {200.0f, 0.0f, 200.0f};
    saved = GetBehaviorPlayerServices();
    TBehaviorPlayerServices players = saved;
    players.controlsMachine = [](TKZEntity*) { return true; };
    SetBehaviorPlayerServices(players);
  }
  ~MountKind() {
    SetBehaviorPlayerServices(saved);
    kind.ReleaseLinks();
  }

  template <class Character>
  std::vector<TERef> Make() {
    std::vector<TERef> held = MakeBoundCharacters<Character>(&kind, kMountBenchCharacters);
    for (TERef& ref : held) {
      auto* character = ref.As<TCharacterE>();
      character->lifeTracker.Bind(&kind.lifeValues);
      character->lifeTracker.life = 1.0f;
      TERef made;
      made.Adopt(new Behavior);
      Prepare(character, made.As<Behavior>());
    }
    return held;
  }
  static void Release(std::vector<TERef>& held) { ReleaseBoundCharacters(held); }

  void Prepare(TCharacterE* character, TPreDismountB* step) { AddAndRun(character, step); }
  void Prepare(TCharacterE* character, TDismountB* jump) {
    AddAndRun(character, jump);
    jump->dismountState = TDismountB::kJumping;
  }
  void Prepare(TCharacterE* character, TParkedMountB* park) {
    AddAndRun(character, park);
    park->SetParking(character, kMountBenchForever);
    park->parkState = TParkedMountB::kParked;
  }
  void Prepare(TCharacterE* character, TScriptedMovementBE* move) {
    TCScriptedMoveRequest request;
    request.target = target;
    request.secondParameter = kMountBenchForever;
    character->SetScriptedMove(request);
    // The mode's own candidate runs, as the manager picked it.
    (void)move;
    auto* own = character->behaviorManager.FindLastBehavior(TScriptedMovementBE::kClassId);
    if (!own) return;
    RunAsStarted(character, own);
    auto* running = static_cast<TScriptedMovementBE*>(own);
    running->moveState = TScriptedMovementBE::kWaitingToRetry;
    running->retryTimer = kMountBenchForever;
  }
  void Prepare(TCharacterE* character, TSteerShipBE* steer) {
    steer->machine = target;
    AddAndRun(character, steer);
  }

  TCharacterR kind;
  TERef target;
  TBehaviorPlayerServices saved;
};

// How many of the characters still run the behaviour after the run: each
// benchmark's figure holds only while all do.
template <class Behavior>
void CountRunning(benchmark::State& state, const std::vector<TERef>& held) {
  int32_t running = 0;
  for (const TERef& ref : held) {
    const TCBehavior* current = ref.As<TCharacterE>()->behaviorManager.GetRunning();
    running += current && current->IsKindOf(Behavior::kClassId) ? 1 : 0;
  }
  state.counters["running"] = running;
}

template <class Behavior, class Step>
void RunMountTicks(benchmark::State& state, Step step) {
  MountKind<Behavior> kind;
  std::vector<TERef> held = kind.template Make<TCharacterE>();
  int64_t now = 0;
  for (auto _ : state) {
    now += 33333;
    for (TERef& ref : held) step(ref.As<TCharacterE>(), now);
  }
  CountRunning<Behavior>(state, held);
  MountKind<Behavior>::Release(held);
}

template <class Behavior>
void BM_MountStep(benchmark::State& state) {
  RunMountTicks<Behavior>(state, [](TCharacterE* c, int64_t now) { c->behaviorManager.Update(now, 33333); });
}
template <class Behavior>
void BM_MountTick(benchmark::State& state) {
  RunMountTicks<Behavior>(state, [](TCharacterE* c, int64_t now) { c->Update(now, 33333); });
}

BENCHMARK_TEMPLATE(BM_MountStep, TPreDismountB)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MountTick, TPreDismountB)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MountStep, TDismountB)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MountTick, TDismountB)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MountStep, TParkedMountB)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MountTick, TParkedMountB)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MountStep, TScriptedMovementBE)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MountTick, TScriptedMovementBE)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MountStep, TSteerShipBE)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MountTick, TSteerShipBE)->Unit(benchmark::kMicrosecond);

}  // namespace
