// A map's tick with 50 minions following their player's avatar while it
// walks north (the avatar walked by the control's move command; the
// minions' follow behaviours, made from the follow resource of their kind's
// "DEFAULT" mode, keeping to their wedge slots by straight moves, path
// walks and runs; the player's tick with its roster), against the same
// map's tick with the avatar walking alone, in one run. The difference is
// the followers' share of the 33,333 us tick: on the sanitized Debug build
// (-O1) some 690 us a tick, 2 % of it. The counters: "following", the
// minions whose running behaviour is the follow at the end (all 50, or the
// run fails); "slotMetres", their mean distance from their slots then;
// "avatarMetres", how far the avatar walked during the measure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "bench/BehaviorModeKind.h"
#include "bench/FloorWorld.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Minions/MinionBehaviorResources.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Player/Player.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Settings/System/ControlSettings.h"
#include "render/Models/REAnimation.h"

namespace benchminionfollow {

constexpr int32_t kFollowers = 50;
constexpr int32_t kFloorSide = 192;
constexpr int64_t kTick = 33333;
// Ticks measured: twenty seconds of the walk, which stays on the floor.
constexpr int32_t kMeasuredTicks = 600;

// A walk and a run, both playing the one-second clip, for a kind's moves.
void AddWalkAndRun(TCharacterR* kind, TEResourceManager* resources) {
  for (int32_t mode = 1; mode <= 2; ++mode) {
    TERef move;
    move.Adopt(new TCMoveAR);
    auto* own = move.As<TCMoveAR>();
    own->mode = mode;
    own->weaponMask = 0xffffffffu;
    own->actionId = mode;
    own->animation.SetTargetByName("[BENCH]STRIDE");
    own->ResolveLinks(kind, resources);
    kind->actionList.Add(move.Get());
  }
  // Both in the kind's default action set.
  kind->actionManager.ResolveLinks(&kind->actionList);
  for (int32_t id = 1; id <= 2; ++id) {
    TERef item;
    item.Adopt(new TCActionSetItem);
    item.As<TCActionSetItem>()->actionId = id;
    kind->actionManager.defaultSet->items.Add(item.Get());
  }
  kind->actionManager.defaultSet->ResolveItems();
}

// The classes and services the scene's characters and player use, installed
// before its world comes up.
struct FollowClasses {
  FollowClasses() {
    InstallBenchBehaviorClasses(146);
    // The actions the starters make directly (the moves among them).
    RegisterActionClasses();
    RegisterPlayerClasses();
    InstallPlayerCharacterServices();
    InstallMinionGroundWalk();
  }
};

struct FollowScene {
  explicit FollowScene(bool withFollowers) {
    minionKind.minionColour = TMinionE::kBrown;
    clip.Adopt(new TREAnimationResource);
    auto* stride = clip.As<TREAnimationResource>();
    auto* track = new TREAnimation;
    track->SetName("Root");
    track->duration = 1000000;
    stride->animations.Add(track);
    track->Release();
    stride->duration = 1000000;
    if (resources.RegisterResource(stride, "[BENCH]STRIDE", 1) != S_OK) return;
    AddWalkAndRun(&minionKind, &resources);
    AddWalkAndRun(&avatarKind, &resources);
    BenchDefaultMode mode(&minionKind);
    TERef follow;
    follow.Adopt(new TFollowMBR);
    mode.Add(follow.As<TCBehaviorResource>());
    mode.Finish();

    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->id = 900;
    // The player's side: its characters are friends, whose footprints
    // stand in no follower's way (the sideless would all be enemies,
    // blocking the wedge's neighbouring slots for each other).
    side.Adopt(new TSideE);
    side.As<TSideE>()->id = 1;
    player->TGroupE::SetSide(side.As<TSideE>());
    if (floor.world.GetEntityManager().GetRoot().AddEntity(player) != 0) return;
    player->control.player = player;
    player->control.SetWorld(&floor.world);
    player->control.controlSettings = &settings;
    player->control.cameraHeading = {0.0f, 1.0f};
    auto* avatar = new TAvatarE;
    held.emplace_back(avatar);
    avatar->Release();
    avatar->BindResource(&avatarKind);
    avatar->lifeTracker.Bind(&avatarKind.lifeValues);
    avatar->lifeTracker.life = 1000.0f;
    // At (40, 20) m: room for the wedge behind it and the walk north.
    if (!floor.Place(avatar, 136)) return;
    player->AddMember(avatar);
    player->SetLeader(avatar);
    player->control.SetAvatar(avatar);
    player->anchorPosition = avatar->GetWorldTransform().position;
    player->anchorDirection = {0.0f, 1.0f};
    player->anchorNode = avatar->GetNode();
    // The followers, sorted into the wedge and standing on their slots
    // behind it, as after a first walk: the measure is of keeping up.
    for (int32_t i = 0; withFollowers && i < kFollowers; ++i) {
      auto* minion = new TMinionE;
      held.emplace_back(minion);
      minion->Release();
      minion->BindResource(&minionKind);
      minion->lifeTracker.Bind(&minionKind.lifeValues);
      minion->lifeTracker.life = 10.0f;
      if (!floor.Place(minion, i)) return;
      player->AddMember(minion);
      minion->commandState = TMinionE::kCommandFollow;
      minion->ResetBehaviors();
      minion->behaviorManager.SetDefaultMode();
    }
    player->SortFollowers();
    for (size_t i = 1; i < held.size(); ++i) {
      auto* minion = held[i].As<TMinionE>();
      TEVector3 slot;
      if (player->GetMemberSlot(minion, &slot) < 0 || !StandAt(minion, slot)) return;
    }
    floor.ready = true;
  }
  ~FollowScene() {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->behaviorManager.Clear();
      c->group.ReleaseRef();
    }
    player->members.members.SetCount(0);
    player->leader.ReleaseRef();
    player->taskManager.DetachAll();
    player->taskManager.tasks.SetCount(0);
    player->control.controlSettings = nullptr;
    player->control.ClearWorld();
    floor.world.GetEntityManager().GetRoot().RemoveEntity(player);
    player->TGroupE::SetSide(nullptr);
    minionKind.ReleaseLinks();
    avatarKind.ReleaseLinks();
    resources.UnregisterResource(clip.As<TEResource>());
  }
  FollowScene(const FollowScene&) = delete;
  FollowScene& operator=(const FollowScene&) = delete;

  TCharacterE* Avatar() { return held.front().As<TCharacterE>(); }
  // The character on the floor's node under the point.
  bool StandAt(TCharacterE* c, const TEVector3& point) {
    const TKZNodeManager& nodes = floor.world.GetNodeManagerObject();
    TKZNode node;
    TEVector3 at;
    if (!nodes.WorldToNode(&node, point, TKZNodeManager::kTerrainLayer) || nodes.GetNodePosition(node, &at) < 0)
      return false;
    c->nodeX = node.x;
    c->nodeZ = node.z;
    c->nodeLayer = node.layer;
    c->worldTransform.position = c->layerTransform.position = at;
    c->boundingSphere = {at, 0.5f};
    floor.world.GetEntityManager().GetEntityOctree().MoveEntity(c);
    return true;
  }
  // The stick held north at walking strength, then the world's tick.
  void Tick(int64_t now) {
    player->control.ExecuteMove(0.0f, 1.0f, 0.6f);
    for (TERef& ref : held) ref.As<TCharacterE>()->forceBehaviorStep = 1;
    floor.world.SimulateTick(now);
  }

  FollowClasses classes;
  TEResourceManager resources;
  TERef clip;
  TMinionR minionKind;
  TCharacterR avatarKind;
  TControlRS settings;
  BenchFloorWorld floor{kFloorSide};
  TERef side;
  TERef playerHeld;
  TPlayerE* player = nullptr;
  std::vector<TERef> held;
};

void RunFollowTicks(benchmark::State& state, bool withFollowers) {
  FollowScene scene(withFollowers);
  if (!scene.floor.ready) {
    state.SkipWithError("the avatar or its followers did not enter the world");
    return;
  }
  // Three seconds before the measure: the followers have started.
  int64_t now = 0;
  for (int32_t i = 0; i < 90; ++i) scene.Tick(now += kTick);
  double walked = 0.0;
  TEVector3 last = scene.Avatar()->GetWorldTransform().position;
  for (auto _ : state) {
    scene.Tick(now += kTick);
    const TEVector3 at = scene.Avatar()->GetWorldTransform().position;
    walked += std::hypot(at.x - last.x, at.z - last.z);
    last = at;
  }
  int32_t following = 0;
  double slotMetres = 0.0;
  for (size_t i = 1; i < scene.held.size(); ++i) {
    auto* minion = scene.held[i].As<TMinionE>();
    if (dynamic_cast<TFollowMB*>(minion->behaviorManager.GetRunning())) ++following;
    TEVector3 slot;
    if (scene.player->GetMemberSlot(minion, &slot) < 0) continue;
    const TEVector3 at = minion->GetWorldTransform().position;
    slotMetres += std::hypot(slot.x - at.x, slot.z - at.z);
  }
  state.counters["following"] = following;
  const size_t minions = scene.held.size() - 1;
  state.counters["slotMetres"] = minions > 0 ? slotMetres / static_cast<double>(minions) : 0.0;
  state.counters["avatarMetres"] = walked;
  if (state.iterations() >= 30 && !(walked > 0.0)) state.SkipWithError("the avatar never walked");
  if (withFollowers && following < kFollowers) {
    const std::string error = std::to_string(kFollowers - following) + " of the minions stopped following";
    state.SkipWithError(error.c_str());
  }
}

void BM_FiftyFollowersTick(benchmark::State& state) { RunFollowTicks(state, true); }
BENCHMARK(BM_FiftyFollowersTick)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredTicks);

void BM_FiftyFollowersTickWithoutFollowers(benchmark::State& state) { RunFollowTicks(state, false); }
BENCHMARK(BM_FiftyFollowersTickWithoutFollowers)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredTicks);

}  // namespace benchminionfollow
