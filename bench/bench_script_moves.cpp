// One script run that gives 100 characters their scripted moves (the move
// command's lookups, request and hand-over), against the same run of a
// script that does nothing: the cost the commands add to a tick. Then the
// tick itself: 100 characters on a floor, their kind's default mode listing
// the scripted move, given their moves by a script and ticked once, against
// the same characters ticked once without a script, in the same run
// (Debug -O1 sanitizer build, machine load about 20: the script's tick
// 0.56 ms against 0.14 ms, the 100 moves about 1.3 % of the 33,333 us tick).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BehaviorTickWorld.h"
#include "game/Behaviors/Core/ScriptedMovementBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Script/GameScriptCommands.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZMap.h"

namespace {

struct ScriptMoveWorld {
  ScriptMoveWorld() {
    RegisterLocalEntityClasses();
    InstallGameScriptCommands();
    map.Create(16, 16);
    TKZWorldAttachRecord record;
    record.map = &map;
    world.AttachMap(record);
    map.SetMapWorld(&world);
    manager = world.GetScriptManager();
    manager->Open();
    targetRef.Adopt(new TLocalEntity);
    Alias(targetRef.As<TKZEntity>(), "GOAL");
    for (int i = 0; i < 100; ++i) {
      movers.emplace_back();
      movers.back().Adopt(new TCharacterE);
      const std::string alias = "MOVER" + std::to_string(i);
      Alias(movers.back().As<TKZEntity>(), alias.c_str());
      moves += "MoveCharacterToTarget('" + alias + "', 'GOAL', 1, 0, 2, true, false)\n";
    }
  }
  ~ScriptMoveWorld() {
    for (TERef& m : movers) m.As<TCharacterE>()->FreeScriptedMove();
    for (TKZEntity* e : aliased) UnregisterEntityAlias(e, &world.GetEntityManager().GetAliasTable());
    manager->Close();
    map.SetMapWorld(nullptr);
  }
  void Alias(TKZEntity* entity, const char* alias) {
    SetAliasText(entity->alias, alias);
    RegisterEntityAlias(entity, &world.GetEntityManager().GetAliasTable());
    aliased.push_back(entity);
  }

  TWorld world;
  TKZMap map;
  TKZScriptManager* manager = nullptr;
  TERef targetRef;
  std::vector<TERef> movers;
  std::vector<TKZEntity*> aliased;
  std::string moves;
};

void BM_ScriptHundredMoves(benchmark::State& state) {
  ScriptMoveWorld w;
  for (auto _ : state) benchmark::DoNotOptimize(w.manager->ExecuteScriptText(nullptr, w.moves.c_str(), nullptr, nullptr));
}
BENCHMARK(BM_ScriptHundredMoves);

void BM_ScriptHundredMovesReferenceEmptyRun(benchmark::State& state) {
  ScriptMoveWorld w;
  for (auto _ : state) benchmark::DoNotOptimize(w.manager->ExecuteScriptText(nullptr, "local x = 0", nullptr, nullptr));
}
BENCHMARK(BM_ScriptHundredMovesReferenceEmptyRun);

TERef MakeScriptMoveTickBehavior() {
  TERef held;
  held.Adopt(new TScriptedMovementBR);
  return held;
}

// 100 scripted walkers on a floor of 128 nodes a side and their goal at its
// far corner, each under an alias the script names.
struct ScriptMoveTickScene {
  ScriptMoveTickScene() : kinds(23, &MakeScriptMoveTickBehavior), characters(kinds, 100, 100, 128) {
    if (!characters.placed) return;
    InstallGameScriptCommands();
    TWorld& world = characters.floor.world;
    manager = world.GetScriptManager();
    if (!manager) return;
    manager->Open();
    goal.Adopt(new TLocalEntity);
    auto* target = goal.As<TLocalEntity>();
    target->worldTransform.position = {100.0f, 0.0f, 100.0f};
    Alias(world, target, "GOAL");
    for (size_t i = 0; i < characters.held.size(); ++i) {
      const std::string alias = "WALKER" + std::to_string(i);
      Alias(world, characters.held[i].As<TKZEntity>(), alias.c_str());
      moves += "MoveCharacterToTarget('" + alias + "', 'GOAL', 1, 0, 2, true, false)\n";
    }
    ready = true;
  }
  ~ScriptMoveTickScene() {
    for (TERef& ref : characters.held) ref.As<TCharacterE>()->FreeScriptedMove();
    for (TKZEntity* e : aliased) UnregisterEntityAlias(e, &characters.floor.world.GetEntityManager().GetAliasTable());
    if (manager) manager->Close();
  }
  ScriptMoveTickScene(const ScriptMoveTickScene&) = delete;
  ScriptMoveTickScene& operator=(const ScriptMoveTickScene&) = delete;

  void Alias(TWorld& world, TKZEntity* entity, const char* alias) {
    SetAliasText(entity->alias, alias);
    RegisterEntityAlias(entity, &world.GetEntityManager().GetAliasTable());
    aliased.push_back(entity);
  }
  // Back to standing in the default mode without a move (outside the
  // timing).
  void Reset() {
    for (TERef& ref : characters.held) {
      auto* c = ref.As<TCharacterE>();
      c->FreeScriptedMove();
      c->ResetBehaviors();
      c->behaviorManager.SetDefaultMode();
    }
  }

  BenchBehaviorKinds kinds;
  BenchBehaviorFloor<TCharacterE> characters;
  TKZScriptManager* manager = nullptr;
  TERef goal;
  std::vector<TKZEntity*> aliased;
  std::string moves;
  bool ready = false;
};

// The tick after the script, with the script's run, or the same tick of the
// standing characters without a script.
void RunScriptMoveTicks(benchmark::State& state, bool scripted) {
  ScriptMoveTickScene scene;
  if (!scene.ready) {
    state.SkipWithError("the scripted walkers' floor did not come up");
    return;
  }
  // The script's tick starts every walker's scripted move.
  scene.manager->ExecuteScriptText(nullptr, scene.moves.c_str(), nullptr, nullptr);
  int32_t started = 0;
  for (TERef& ref : scene.characters.held) {
    auto* c = ref.As<TCharacterE>();
    c->Update(33333, 33333);
    TCBehavior* running = c->behaviorManager.GetRunning();
    if (running && running->IsKindOf(TScriptedMovementBE::kClassId)) ++started;
  }
  if (started != static_cast<int32_t>(scene.characters.held.size())) {
    state.SkipWithError("the script's tick did not start every scripted move");
    return;
  }
  int64_t now = 33333;
  for (auto _ : state) {
    state.PauseTiming();
    scene.Reset();
    state.ResumeTiming();
    now += 33333;
    if (scripted)
      benchmark::DoNotOptimize(scene.manager->ExecuteScriptText(nullptr, scene.moves.c_str(), nullptr, nullptr));
    for (TERef& ref : scene.characters.held) ref.As<TCharacterE>()->Update(now, 33333);
  }
}

void BM_TickWithHundredScriptedMoves(benchmark::State& state) { RunScriptMoveTicks(state, true); }
BENCHMARK(BM_TickWithHundredScriptedMoves)->Unit(benchmark::kMicrosecond);

void BM_TickWithHundredScriptedMovesReferenceNoScript(benchmark::State& state) { RunScriptMoveTicks(state, false); }
BENCHMARK(BM_TickWithHundredScriptedMovesReferenceNoScript)->Unit(benchmark::kMicrosecond);

}  // namespace
