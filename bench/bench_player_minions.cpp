// The player's minion share of a tick with 100 followers ordered into the
// follow formation every tick and 50 minions swept by a stick held forward
// (the sweep command, the control's minion steps with the automatic tasks'
// checks, then the roster: idle minions, the anchor, sweep membership and
// the sweep manager, the formation), against the same steps of a player
// whose avatar has no minions, in the same run. The difference is what the
// minions cost within the 33,333 us tick. On the Debug build (-O1) the
// minions add some 51 us a tick: 0.15 % of the tick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/FloorWorld.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerRoster.h"
#include "game/Settings/System/ControlSettings.h"

namespace benchplayerminions {

constexpr int32_t kFollowers = 100;
constexpr int32_t kSwept = 50;
constexpr int64_t kTick = 33333;

struct MinionScene {
  explicit MinionScene(bool withMinions) {
    RegisterPlayerClasses();
    for (int32_t i = 0; i < 4; ++i) kinds[i].minionColour = 1 << i;
    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->control.player = player;
    player->control.SetWorld(&floor.world);
    player->control.controlSettings = &settings;
    player->control.cameraHeading = {0.0f, 1.0f};
    auto* avatar = new TAvatarE;
    held.emplace_back(avatar);
    avatar->Release();
    avatar->BindResource(&avatarKind);
    avatar->lifeTracker.Bind(&avatarKind.lifeValues);
    avatar->lifeTracker.life = 100.0f;
    if (!floor.Place(avatar, 19)) return;
    player->AddMember(avatar);
    player->SetLeader(avatar);
    player->control.SetAvatar(avatar);
    // Swept browns in a block of seven columns (within the sweep's reach of
    // its centre), following reds in the twelve columns beside it; the sweep
    // takes browns only, so the reds stay followers. The avatar stands in
    // the last column of the first row.
    const int32_t count = withMinions ? kFollowers + kSwept : 0;
    for (int32_t i = 0; i < count; ++i) {
      const bool swept = i < kSwept;
      auto* minion = new TMinionE;
      held.emplace_back(minion);
      minion->Release();
      TCharacterR& kind = kinds[swept ? 0 : 1];
      minion->BindResource(&kind);
      minion->lifeTracker.Bind(&kind.lifeValues);
      minion->lifeTracker.life = 10.0f;
      minion->flags |= TKZEntity::kFlagActive;
      const int32_t j = swept ? i : i - kSwept;
      const int32_t place = swept ? (j / 7) * 20 + j % 7 : (j / 12) * 20 + 7 + j % 12;
      if (!floor.Place(minion, place)) return;
      player->AddMember(minion);
      minion->commandState = TMinionE::kCommandFollow;
      if (swept) roster::SetPlayerState(*player, minion, TMinionE::kCommandSweep);
    }
    player->selectedColour = TMinionE::kBrown;
    player->sweepActive = withMinions ? 1 : 0;
    player->sweepManager.leader = withMinions ? held[1].Get() : nullptr;
    floor.ready = true;
  }
  ~MinionScene() {
    player->sweepManager.Reset();
    for (TERef& ref : held) ref.As<TCharacterE>()->group.ReleaseRef();
    player->members.members.SetCount(0);
    player->leader.ReleaseRef();
    player->control.controlSettings = nullptr;
    player->control.ClearWorld();
  }
  // The player's minion steps of one tick: the control's, then the
  // roster's with the formation ordered again.
  void Tick(int64_t now) {
    player->formationDirty = 1;
    // The stick held forward: the sweep command of every tick.
    player->control.ExecuteSweep(0.0f, -1.0f);
    player->control.UpdateMinionSteps(now);
    roster::UpdateRoster(*player, kTick);
  }

  TCharacterR kinds[4];
  TCharacterR avatarKind;
  TControlRS settings;
  BenchFloorWorld floor{128};
  TERef playerHeld;
  TPlayerE* player = nullptr;
  std::vector<TERef> held;
};

void RunMinionTicks(benchmark::State& state, bool withMinions) {
  MinionScene scene(withMinions);
  if (!scene.floor.ready) {
    state.SkipWithError("the characters did not enter the world");
    return;
  }
  int64_t now = 0;
  for (int32_t i = 0; i < 30; ++i) scene.Tick(now += kTick);
  for (auto _ : state) scene.Tick(now += kTick);
  state.counters["swept"] = scene.player->sweepManager.GetSweptCount();
  state.counters["members"] = scene.player->GetMemberCount();
}

void BM_PlayerMinionTick(benchmark::State& state) { RunMinionTicks(state, true); }
void BM_PlayerMinionTickWithoutMinions(benchmark::State& state) { RunMinionTicks(state, false); }

}  // namespace benchplayerminions

BENCHMARK(benchplayerminions::BM_PlayerMinionTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(benchplayerminions::BM_PlayerMinionTickWithoutMinions)->Unit(benchmark::kMicrosecond);
