// A world tick over 5,000 scheduled placed entities, each with an alias,
// with and without a level script in the same tick that runs 1,000 alias
// commands on them (distances, tracker reads, enables and kind tests, every
// lookup found); each reported with its share of the 33,333 us tick. The
// difference of the two shares is what the commands cost a tick.
#include <benchmark/benchmark.h>

#include <string>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Script/GameScriptCommands.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/World/World.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Script/KZProgressionEvent.h"
#include "testsupport/ActiveMap.h"

namespace {

constexpr int kAliasedEntities = 5000;
constexpr double kAliasTickMicroseconds = 33333.0;

class AliasTickingPlaced : public TLocalEntity {
 public:
  int64_t GetUpdateInterval() override { return 1; }
  void Update(int64_t time, int64_t elapsed) override { sum += time + elapsed; }
  int64_t sum = 0;
};

// 250 passes of four commands over aliases spread through the map.
const char* const kAliasCommands =
    "local names = AliasNames "
    "for i = 1, 250 do "
    "  local a, b = names[i * 19 % 5000 + 1], names[i * 7 % 5000 + 1] "
    "  GetDistanceBetween(a, b) GetTrackerValue(a, 0) Enable(b) IsTypeCharacter(a) "
    "end "
    "return GetDistanceBetween(names[1], names[2]) == 1";

struct AliasScriptedWorld {
  AliasScriptedWorld() {
    RegisterEntityModuleClasses();
    RegisterScriptControlClasses();
    RegisterScriptClasses();
    RegisterProgressionClasses();
    RegisterLocalEntityClasses();
    InstallGameScriptCommands();
    TKZWorldAttachRecord record;
    record.resources = &resources;
    testsupport::AttachActiveMap(world, map, 512, 512, record);
    std::string table = "AliasNames = {";
    for (int i = 0; i < kAliasedEntities; ++i) {
      auto* entity = new AliasTickingPlaced;
      entity->id = 1000 + i;
      entity->worldTransform.position = {static_cast<float>(i % 500), 0.0f, static_cast<float>(i / 10)};
      const std::string alias = "E" + std::to_string(i);
      SetAliasText(entity->alias, alias.c_str());
      world.GetEntityManager().GetRoot().AddEntity(entity);
      entity->ScheduleUpdate(0);
      entity->Release();  // the root holds it
      table += "'" + alias + "',";
    }
    table += "}";
    manager = world.GetScriptManager();
    if (!manager->IsOpen()) manager->Open();
    manager->ExecuteScriptText(nullptr, table.c_str(), nullptr, nullptr);
    commands.SetSource(kAliasCommands);
  }
  ~AliasScriptedWorld() { map.Deactivate(); }

  TResourceManager resources;
  TWorld world;
  TKZMap map;
  TKZScriptManager* manager = nullptr;
  TKZScriptData commands;
};

void AliasTickShare(benchmark::State& state) {
  state.counters["tick_share"] = benchmark::Counter(
      kAliasTickMicroseconds * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TickOfAliasedEntities(benchmark::State& state) {
  AliasScriptedWorld scripted;
  TKZSimulationData data;
  data.tickDuration = 33333;
  for (auto _ : state) scripted.world.RunWorldTick(&data);
  AliasTickShare(state);
}
BENCHMARK(BM_TickOfAliasedEntities)->Unit(benchmark::kMicrosecond);

void BM_TickWithThousandAliasCommands(benchmark::State& state) {
  AliasScriptedWorld scripted;
  TKZSimulationData data;
  data.tickDuration = 33333;
  for (auto _ : state) {
    scripted.world.RunWorldTick(&data);
    uint8_t result = 0;
    scripted.manager->ExecuteScript(nullptr, &scripted.commands, &result, nullptr, nullptr);
    if (!result) {
      state.SkipWithError("the commands did not find the aliased entities");
      break;
    }
  }
  AliasTickShare(state);
}
BENCHMARK(BM_TickWithThousandAliasCommands)->Unit(benchmark::kMicrosecond);

}  // namespace
