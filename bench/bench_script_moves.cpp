// One script run that gives 100 characters their scripted moves (the move
// command's lookups, request and hand-over), against the same run of a
// script that does nothing: the cost the commands add to a tick.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

}  // namespace
