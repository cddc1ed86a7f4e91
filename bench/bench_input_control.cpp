// One frame's continuous commands of a pad control whose sticks did not move
// (the left stick held, the right one at rest), through the client and the
// command collector of a network control thread, against the collector's own
// measure of "unchanged": the change tests of a move and a sweep command on
// the stack.
#include <benchmark/benchmark.h>

#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/Client/GamepadInputControl.h"
#include "game/Commands/ClientCommands.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetworkControlThread.h"

namespace {

void BM_PadControlUnchangedFrame(benchmark::State& state) {
  StartupBaseLibrary();
  RegisterClientCommandClasses();
  IKZLocalPlayers* previous = GetLocalPlayers();
  {
    TKZNetworkControlThread thread;
    thread.SetUp(nullptr);
    SetLocalPlayers(&thread.GetPlayers());
    TClient client;
    client.BindLocalPlayer(0);
    client.Activate();
    TERef ref;
    TECreateObject<TGamepadInputControl>(ref);
    client.SetActiveControl(ref.Get());
    auto* control = ref.As<TGamepadInputControl>();
    control->SetStick(0, 0.7f, 0.3f);
    control->SendContinuousCommands();  // the first frame passes both
    for (auto _ : state) {
      control->SendContinuousCommands();
      benchmark::ClobberMemory();
    }
    client.SetActiveControl(nullptr);
    client.UnbindLocalPlayer();
    SetLocalPlayers(previous);
  }
}
BENCHMARK(BM_PadControlUnchangedFrame);

void BM_TwoChangeTestsOnStackCommands(benchmark::State& state) {
  TMoveCommand move, lastMove;
  TSweepCommand sweep, lastSweep;
  move.direction = lastMove.direction = {0.6f, 0.8f};
  for (auto _ : state) {
    benchmark::DoNotOptimize(move.HasChangedFrom(&lastMove));
    benchmark::DoNotOptimize(sweep.HasChangedFrom(&lastSweep));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TwoChangeTestsOnStackCommands);

}  // namespace
