// Which entities a player's minions may work on: the priority a target's
// description gives the minion, the mount and single-worker rules, the
// targets in a sphere and in the view ahead, and the automatic tasks the
// swept minions take on what the sweep leader passes.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerRoster.h"
#include "game/Player/PlayerTaskTargets.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/Entity/KZEOctree.h"

namespace player_task_target_tests {

using behaviorworld::BehaviorWorldFixture;

// What each target answers: its interaction kind and description.
struct Answer {
  int32_t kind = 0;
  TTargetPrioritySet* set = nullptr;
  float radius = 0.0f;
};
std::map<const TKZEntity*, Answer>& Answers() {
  static std::map<const TKZEntity*, Answer> answers;
  return answers;
}
int32_t AnswerFor(TKZEntity* target, TGroupE*, TCharacterE::TaskDetail* out) {
  auto found = Answers().find(target);
  if (found == Answers().end()) return -1;
  out->interaction = found->second.kind;
  out->prioritySet = found->second.set;
  out->spawnRadius = found->second.radius;
  return 0;
}

class TaskTargets : public BehaviorWorldFixture {
 protected:
  static constexpr int32_t kBully = 41;  // a task kind with a class that takes any minion

  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterPlayerClasses();
    for (int32_t i = 0; i < 4; ++i) kinds[i].minionColour = 1 << i;
    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->id = 910;
    player->control.player = player;
    player->control.SetWorld(&world);
    avatar = PlaceKind<TAvatarE>(&avatarKind, 20, 20);
    player->AddMember(avatar);
    player->SetLeader(avatar);
    player->control.SetAvatar(avatar);
    player->control.cameraHeading = {0.0f, 1.0f};
    settings.focusRange = 20.0f;
    settings.focusAngle = 35.0f;
    settings.autoSpawnRepeatTime = 0.1f;
    player->control.controlSettings = &settings;
    mount = PlaceKind<TCharacterE>(&avatarKind, 0, 0);
    for (TTargetPrioritySet& set : sets) set.colourPriorities[0] = set.colourPriorities[1] = 2;
    SetMinionObjectInteractionQuery(&AnswerFor);
  }
  void TearDown() override {
    SetMinionObjectInteractionQuery(nullptr);
    Answers().clear();
    player->taskManager.DetachAll();
    player->sweepManager.Reset();
    for (TMinionE* minion : minions) {
      minion->riddenCharacter.ReleaseRef();
      minion->group.ReleaseRef();
    }
    avatar->group.ReleaseRef();
    player->members.members.SetCount(0);
    player->control.controlSettings = nullptr;
    player->control.ClearWorld();
    for (TERef& target : targets) {
      auto* local = target.As<TKZLocalEntity>();
      if (local->octreeNode) world.GetEntityManager().GetEntityOctree().RemoveEntity(local);
    }
    targets.clear();
    ReleaseCharacters();
    playerHeld = nullptr;
    BehaviorWorldFixture::TearDown();
  }
  TMinionE* Minion(int32_t colour, int32_t x, int32_t z, bool mounted = false) {
    TMinionE* minion = PlaceKind<TMinionE>(&kinds[colour], x, z);
    minion->flags |= TKZEntity::kFlagActive;
    if (mounted) minion->riddenCharacter = mount;
    player->AddMember(minion);
    minion->commandState = TMinionE::kCommandFollow;
    minions.push_back(minion);
    return minion;
  }
  // An object on node (x, z) in the octree answering with the set and kind.
  TKZEntity* Target(int32_t x, int32_t z, TTargetPrioritySet* set, int32_t kind = kBully, float radius = 1.0f) {
    TERef made;
    made.Adopt(new TKZLocalEntity);
    auto* local = made.As<TKZLocalEntity>();
    local->flags |= TKZEntity::kFlagActive;
    const TEVector3 p = {static_cast<float>(x) * 0.5f + 0.25f, 0.0f, static_cast<float>(z) * 0.5f + 0.25f};
    local->worldTransform.position = p;
    local->layerTransform.position = p;
    local->boundingSphere = {p, 0.5f};
    world.GetEntityManager().GetEntityOctree().InsertEntity(local);
    targets.push_back(made);
    Answers()[local] = {kind, set, radius};
    return local;
  }
  void MoveAvatarToTheEnd() {
    player->members.members.Remove(avatar);
    player->members.members.Add(avatar);
  }
  static TMoveTarget MoveOf(TKZEntity* entity) {
    TMoveTarget target;
    target.entity = entity;
    return target;
  }

  TCharacterR kinds[4];
  TCharacterR avatarKind;
  TControlRS settings;
  TTargetPrioritySet sets[4];
  TERef playerHeld;
  TPlayerE* player = nullptr;
  TCharacterE* avatar = nullptr;
  TCharacterE* mount = nullptr;
  std::vector<TMinionE*> minions;
  std::vector<TERef> targets;
};

TEST_F(TaskTargets, TheDescriptionsColourPriorityAndItsRefusals) {
  TMinionE* brown = Minion(0, 21, 20);
  TMinionE* rider = Minion(1, 22, 20, true);
  TMinionE* other = Minion(1, 23, 20);
  TTargetPrioritySet& set = sets[0];
  set.colourPriorities[0] = 3;
  set.colourPriorities[1] = 0;
  TKZEntity* target = Target(30, 20, &set);
  EXPECT_EQ(task_targets::GetColourPriority(target, brown), 3);
  EXPECT_EQ(task_targets::GetColourPriority(target, rider), 0);
  EXPECT_EQ(task_targets::IsTaskTargetFor(MoveOf(target), brown), 3);
  EXPECT_EQ(task_targets::IsTaskTargetFor(MoveOf(target), rider), -1) << "priority 0 refuses";
  set.colourPriorities[1] = 5;
  EXPECT_EQ(task_targets::IsTaskTargetFor(MoveOf(target), rider), 5);
  set.mountedMinionSelection = TTargetPrioritySet::kOnlyRiding;
  EXPECT_EQ(task_targets::IsTaskTargetFor(MoveOf(target), brown), -1) << "only riders";
  EXPECT_EQ(task_targets::IsTaskTargetFor(MoveOf(target), rider), 5);
  set.mountedMinionSelection = TTargetPrioritySet::kOnlyNotRiding;
  EXPECT_EQ(task_targets::IsTaskTargetFor(MoveOf(target), brown), 3);
  EXPECT_EQ(task_targets::IsTaskTargetFor(MoveOf(target), rider), -1) << "no riders";
  set.mountedMinionSelection = 0;
  // A single worker: the task's own minion still may, another may not.
  ASSERT_EQ(player->taskManager.AssignMinion(MoveOf(target), kBully, brown, 0), 0);
  EXPECT_EQ(task_targets::IsTaskTargetFor(MoveOf(target), brown), 3);
  EXPECT_EQ(task_targets::IsTaskTargetFor(MoveOf(target), other), -1);
  set.multipleMinions = 1;
  EXPECT_EQ(task_targets::IsTaskTargetFor(MoveOf(target), other), 5);
  // An answer of no interaction (kind 0) though it names a set, no answer,
  // no description, an inactive target.
  TKZEntity* none = Target(32, 20, &set, 0);
  EXPECT_EQ(task_targets::GetColourPriority(none, brown), -1);
  EXPECT_EQ(task_targets::IsTaskTargetFor(MoveOf(none), brown), -1);
  TKZEntity* silent = Target(31, 20, nullptr);
  EXPECT_EQ(task_targets::GetColourPriority(silent, brown), -1);
  EXPECT_EQ(task_targets::IsTaskTargetFor(MoveOf(silent), brown), -1);
  target->flags &= ~TKZEntity::kFlagActive;
  EXPECT_EQ(task_targets::IsTaskTargetFor(MoveOf(target), other), -1);
  EXPECT_EQ(task_targets::IsTaskTargetFor(TMoveTarget{}, other), -1);
}

TEST_F(TaskTargets, TargetsInTheSphereAreThoseTheMinionMayWorkOn) {
  TMinionE* brown = Minion(0, 21, 20);
  sets[1].colourPriorities[0] = 0;
  TKZEntity* near = Target(24, 20, &sets[0]);
  Target(25, 20, &sets[1]);        // refuses browns
  Target(60, 20, &sets[0]);        // 20 m away
  TKZEntity* second = Target(20, 24, &sets[0]);
  std::vector<TKZEntity*> found;
  task_targets::CollectTaskTargets(brown->GetWorldTransform().position, brown, 5.0f, &found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_TRUE((found[0] == near && found[1] == second) || (found[0] == second && found[1] == near));
  task_targets::CollectTaskTargets(brown->GetWorldTransform().position, brown, -1.0f, &found);
  EXPECT_TRUE(found.empty()) << "a negative radius finds nothing";
}

TEST_F(TaskTargets, TheViewPicksTheTargetAheadByDistanceAndAngle) {
  // The avatar stands at node (20, 20) looking along +z; the other minion is
  // the first member.
  TMinionE* other = Minion(0, 19, 19);
  TMinionE* brown = Minion(0, 18, 18);
  MoveAvatarToTheEnd();
  TKZEntity* ahead = Target(20, 36, &sets[0]);   // 8 m straight ahead
  TKZEntity* aside = Target(26, 30, &sets[0]);   // 5 m ahead, 3 m aside: 31 degrees
  Target(20, 10, &sets[0]);                      // behind
  Target(40, 24, &sets[0]);                      // far outside the angle
  task_targets::ViewRequest request;
  request.minion = brown;
  request.direction = {0.0f, 1.0f};
  TMoveTarget picked;
  ASSERT_EQ(task_targets::PickTaskTargetInView(request, &picked), 0);
  // 8 x 0.1745 = 1.40 beats 5 x (0.54 - 0.087 + 0.1745) = 3.14.
  EXPECT_EQ(picked.entity.Get(), ahead);
  // Taken by another swept minion, a single worker's target scores -10000.
  other->commandState = TMinionE::kCommandSweep;
  other->rememberedTarget.entity = ahead;
  ASSERT_EQ(task_targets::PickTaskTargetInView(request, &picked), 0);
  EXPECT_EQ(picked.entity.Get(), aside);
  sets[0].multipleMinions = 1;
  ASSERT_EQ(task_targets::PickTaskTargetInView(request, &picked), 0);
  EXPECT_EQ(picked.entity.Get(), ahead) << "several minions may share it";
  // Only attacks: the only attack target wins though it scores worse.
  TKZEntity* attack = Target(24, 36, &sets[0], 4);
  request.attackOnly = true;
  ASSERT_EQ(task_targets::PickTaskTargetInView(request, &picked), 0);
  EXPECT_EQ(picked.entity.Get(), attack);
  // Looking back finds nothing ahead; no direction, nothing.
  request.attackOnly = false;
  request.direction = {1.0f, 0.0f};
  settings.focusAngle = 5.0f;
  EXPECT_EQ(task_targets::PickTaskTargetInView(request, &picked), -1);
  request.direction = {0.0f, 0.0f};
  EXPECT_EQ(task_targets::PickTaskTargetInView(request, &picked), -1);
  other->rememberedTarget.entity.ReleaseRef();
}

// The only entity in the view volume besides the acting character.
TEST_F(TaskTargets, ALoneTargetAheadIsPicked) {
  MoveTo(mount, 120, 120);
  world.GetEntityManager().GetEntityOctree().MoveEntity(mount);
  TMinionE* far = Minion(0, 20, 100);  // 40 m behind the view's reach
  TKZEntity* target = Target(20, 30, &sets[0]);
  task_targets::ViewRequest request;
  request.minion = far;
  TMoveTarget picked;
  ASSERT_EQ(task_targets::PickTaskTargetInView(request, &picked), 0);
  EXPECT_EQ(picked.entity.Get(), target);
  EXPECT_EQ(picked.x, 10.25f) << "at the target's position";
  EXPECT_EQ(picked.z, 15.25f);
}

// Two swept minions at the same distance from a target: the first in member
// order takes it; the sweep leader only when 1000 square metres nearer.
TEST_F(TaskTargets, TheAutomaticTaskGoesToTheFirstOfEqualSweptMinionsNotTheLeader) {
  TMinionE* leader = Minion(0, 24, 20);
  TMinionE* first = Minion(0, 20, 24);
  TMinionE* second = Minion(0, 28, 24);
  for (TMinionE* minion : {leader, first, second}) roster::SetPlayerState(*player, minion, TMinionE::kCommandSweep);
  player->sweepManager.leader = leader;
  MoveAvatarToTheEnd();  // the leader is the first member
  TKZEntity* target = Target(24, 24, &sets[0], kBully, 1.5f);  // 2 m from the leader, 2 m from the others
  EXPECT_EQ(task_targets::PickSweptMinionFor(*player, target), first);
  second->commandState = TMinionE::kCommandFollow;
  first->commandState = TMinionE::kCommandFollow;
  EXPECT_EQ(task_targets::PickSweptMinionFor(*player, target), leader) << "the leader when it is the only one";
  first->commandState = second->commandState = TMinionE::kCommandSweep;
  // Through the control's tick: once the repeat time has passed.
  player->control.autoTaskTime = world.GetCurrentTime();
  player->control.UpdateAutomaticTasks(world.GetCurrentTime() + 100000);
  EXPECT_FALSE(first->task.Get()) << "not before the repeat time";
  player->control.UpdateAutomaticTasks(world.GetCurrentTime() + 100001);
  ASSERT_TRUE(first->task.Get());
  EXPECT_FALSE(second->task.Get()) << "one minion per check";
  // A single worker's target is worked on: the next check assigns nobody.
  player->control.UpdateAutomaticTasks(world.GetCurrentTime() + 300000);
  EXPECT_FALSE(second->task.Get());
  EXPECT_FALSE(leader->task.Get());
  EXPECT_EQ(task_targets::RunAutomaticTasks(*player), 0) << "nobody assigned";
  sets[0].multipleMinions = 1;
  EXPECT_EQ(task_targets::RunAutomaticTasks(*player), 1) << "several may work on it";
  EXPECT_TRUE(second->task.Get());
}

TEST_F(TaskTargets, NoAutomaticTaskWhileSuppressedCoastingOrOutOfReach) {
  TMinionE* leader = Minion(0, 24, 20);
  TMinionE* other = Minion(0, 22, 20);
  for (TMinionE* minion : {leader, other}) roster::SetPlayerState(*player, minion, TMinionE::kCommandSweep);
  player->control.UpdateAutomaticTasks(world.GetCurrentTime() + 1000000);
  EXPECT_FALSE(other->task.Get()) << "no leader";
  player->sweepManager.leader = leader;
  Target(24, 28, &sets[0], kBully, 0.5f);  // 4 m from the leader: beyond 0.5 + 0.5 m of its bounds
  const int64_t later = world.GetCurrentTime() + 1000000;
  player->control.UpdateAutomaticTasks(later);
  EXPECT_FALSE(other->task.Get()) << "out of the leader's reach";
  TKZEntity* near = Target(24, 22, &sets[0], kBully, 0.5f);  // 1 m: its bounds' edge 0.5 m off
  player->control.sweepSuppressed = 1;
  player->control.UpdateAutomaticTasks(later + 1000000);
  EXPECT_FALSE(other->task.Get()) << "suppressed";
  player->control.sweepSuppressed = 0;
  player->sweepManager.coasting = 1;
  player->control.UpdateAutomaticTasks(later + 2000000);
  EXPECT_FALSE(other->task.Get()) << "coasting";
  player->sweepManager.coasting = 0;
  player->control.UpdateAutomaticTasks(later + 3000000);
  ASSERT_TRUE(other->task.Get());
  EXPECT_EQ(other->task.As<TPlayerTask>()->target.entity.Get(), near);
}

}  // namespace player_task_target_tests
