// The script manager's runs in one simulation tick against the same scripts
// as functions already loaded in the state: 200 map-trigger runs (a trigger
// with one linked script each) and 200 resource-event runs (a script run for
// a named event), each reported with its share of the 33,333 us tick; and
// the game manager's Open with every constant and command.
#include <benchmark/benchmark.h>

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include "game/Script/GameScriptCommands.h"
#include "game/World/World.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZResourceScript.h"

namespace {

constexpr int kRuns = 200;
constexpr double kTickMicroseconds = 33333.0;
const char* const kSource = "local n = GetGlobalInt('Count', 0) + 1 SetGlobalInt('Count', n) return n > 0";

class OneTrigger : public TKZScriptControl {
 public:
  OneTrigger() : event(this, "OnEvent") { AddTrigger(&event); }
  ~OneTrigger() override { GetTriggers().Remove(&event); }
  TKZScriptTrigger event;
};

struct Setup {
  Setup() {
    RegisterResourceScriptClasses();
    RegisterScriptClasses();
    RegisterScriptControlClasses();
    InstallGameScriptCommands();
    manager.Open();
    for (int i = 0; i < kRuns; ++i) {
      TERef made;
      TECreateObject<TKZScript>(made);
      made.As<TKZScript>()->id = i + 1;
      made.As<TKZScript>()->data.SetSource(kSource);
      scripts.Add(made.Get());
      TERef link;
      TECreateObject<TKZScriptTriggerLink>(link);
      link.As<TKZScriptTriggerLink>()->scriptId = i + 1;
      controls[i].event.links.Add(link.Get());
      manager.SetScriptTable(&scripts);
      TKZScriptControl::Attach(&manager, &controls[i], nullptr);
    }
  }
  ~Setup() {
    for (OneTrigger& control : controls) control.Detach();
    manager.Close();
  }
  TWorldScriptManager manager;
  TKZScriptList scripts;
  OneTrigger controls[kRuns];
};

void Share(benchmark::State& state) {
  // Seconds per iteration over the tick's seconds.
  state.counters["tick_share"] = benchmark::Counter(
      kTickMicroseconds * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MapTriggerRuns(benchmark::State& state) {
  Setup setup;
  for (auto _ : state)
    for (OneTrigger& control : setup.controls) {
      int32_t out = 0;
      benchmark::DoNotOptimize(control.event.Execute(nullptr, &out));
    }
  Share(state);
}
BENCHMARK(BM_MapTriggerRuns)->Unit(benchmark::kMicrosecond);

void BM_ResourceEventRuns(benchmark::State& state) {
  Setup setup;
  TKZScriptData data;
  data.SetSource(kSource);
  for (auto _ : state)
    for (OneTrigger& control : setup.controls) benchmark::DoNotOptimize(control.RunScript(nullptr, &data, "OnEvent", nullptr));
  Share(state);
}
BENCHMARK(BM_ResourceEventRuns)->Unit(benchmark::kMicrosecond);

// The reference: the same source loaded once as a function and called.
void BM_LoadedFunctionCalls(benchmark::State& state) {
  Setup setup;
  lua_State* lua = setup.manager.GetState();
  luaL_loadstring(lua, kSource);
  const int function = lua_gettop(lua);
  for (auto _ : state)
    for (int i = 0; i < kRuns; ++i) {
      lua_pushvalue(lua, function);
      lua_pcall(lua, 0, 1, 0);
      benchmark::DoNotOptimize(lua_toboolean(lua, -1));
      lua_pop(lua, 1);
    }
  lua_settop(lua, 0);
  Share(state);
}
BENCHMARK(BM_LoadedFunctionCalls)->Unit(benchmark::kMicrosecond);

void BM_OpenWithEveryConstantAndCommand(benchmark::State& state) {
  InstallGameScriptCommands();
  TWorldScriptManager manager;
  for (auto _ : state) {
    manager.Open();
    manager.Close();
  }
}
BENCHMARK(BM_OpenWithEveryConstantAndCommand)->Unit(benchmark::kMicrosecond);

}  // namespace
