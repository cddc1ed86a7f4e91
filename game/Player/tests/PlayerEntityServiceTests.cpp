// The player entity's services beside the minions: parking the members a
// possession task does not hold, the render profile a player selects, the
// tower's lock and its per-colour counters.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerServices.h"
#include "game/Player/tests/ImageCapture.h"
#include "render/Materials/RERenderProfile.h"

namespace player_entity_service_tests {

using behaviorworld::BehaviorWorldFixture;

// Exercises the player services on a live map with a player that leads one avatar and three
// minions. Each test calls one group of services and reads the outcome back from the shared
// player: its member and parked lists, render profile, tower or control. Members join in a fixed
// order, avatar first and then minions 0 to 2, and the parking checks depend on it. Player and
// characters refer to each other, so TearDown has to undo those links by hand before the fixture
// goes.
class EntityServices : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterPlayerClasses();
    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->id = 920;
    avatar = PlaceKind<TAvatarE>(&kind, 20, 20);
    player->AddMember(avatar);
    player->SetLeader(avatar);
    for (int32_t i = 0; i < 3; ++i) {
      minions[i] = PlaceKind<TMinionE>(&kind, 22 + i, 20);
      player->AddMember(minions[i]);
    }
  }
  void TearDown() override {
    // Tasks let go of their minions first, while player and minions are all still alive.
    player->taskManager.DetachAll();
    for (TCharacterE* member : {static_cast<TCharacterE*>(avatar), static_cast<TCharacterE*>(minions[0]),
                                static_cast<TCharacterE*>(minions[1]), static_cast<TCharacterE*>(minions[2])})
      member->group.ReleaseRef();
    player->members.members.SetCount(0);
    // The parking test ends with all four characters here and none among the members, so both
    // lists need emptying.
    player->parkedMembers.SetCount(0);
    player->leader.ReleaseRef();
    if (inWorld) world.GetEntityManager().GetRoot().RemoveEntity(player);
    map.GetRenderProfiles().SetCount(0);
    ReleaseCharacters();
    // Dropped after every step that goes through the raw player pointer, since this is the
    // fixture's own hold on the player.
    playerHeld = nullptr;
    BehaviorWorldFixture::TearDown();
  }

  TCharacterR kind;
  TERef playerHeld;
  TPlayerE* player = nullptr;
  TCharacterE* avatar = nullptr;
  TMinionE* minions[3] = {};
  // Set by a test once it has added the player to the world, so that TearDown removes only a
  // player that was added.
  bool inWorld = false;
};

TEST_F(EntityServices, MembersOutsideThePossessionTaskAreParkedInOrderAndComeBack) {
  TMoveTarget on;
  on.x = 5.0f;
  on.y = 0.0f;
  on.z = 5.0f;
  constexpr int32_t kBully = 41;
  // Minions 1 and 2 get the task's slots; the avatar and minion 0 stay outside it and are the ones
  // to be parked.
  ASSERT_EQ(player->taskManager.AssignMinion(on, kBully, minions[1], 0), 0);
  ASSERT_EQ(player->taskManager.AssignMinion(on, kBully, minions[2], 0), 0);
  TPlayerTask* task = player->taskManager.FindTaskByTarget(on);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(player_services::ParkMembersOutsideTask(*player, task), 1) << "two slots, one fewer";
  ASSERT_EQ(player->GetMemberCount(), 2);
  EXPECT_EQ(player->GetMember(0), minions[1]);
  EXPECT_EQ(player->GetMember(1), minions[2]);
  ASSERT_EQ(player->parkedMembers.GetCount(), 2);
  EXPECT_EQ(player->parkedMembers.GetItem(0), avatar) << "member order kept";
  EXPECT_EQ(player->parkedMembers.GetItem(1), minions[0]);
  EXPECT_EQ(player->GetAvatar(), avatar) << "found among the parked members";
  player_services::UnparkMembers(*player);
  EXPECT_EQ(player->GetMemberCount(), 4);
  EXPECT_EQ(player->alternativeMaximum, 0);
  // Without a task every member is parked.
  EXPECT_EQ(player_services::ParkMembersOutsideTask(*player, nullptr), -1);
  EXPECT_EQ(player->GetMemberCount(), 0);
  EXPECT_EQ(player->parkedMembers.GetCount(), 4);
}

TEST_F(EntityServices, ARenderProfileIsSelectedByItsAliasAndPosted) {
  TRERenderProfileList& profiles = map.GetRenderProfiles();
  profiles.EnsureDefaultProfiles();
  TERef night;
  night.Adopt(new TRERenderProfile);
  night.As<TRERenderProfile>()->SetAlias("NIGHT");
  night.As<TRERenderProfile>()->name = "Night";
  profiles.Add(night.Get());
  ASSERT_GE(world.GetEntityManager().GetRoot().AddEntity(player), 0);
  inWorld = true;
  playertest::ImageCapture images;
  // The result is the profile's index in the map's list: the added profile comes after the
  // defaults at 0 and 1.
  EXPECT_EQ(player_services::SelectRenderProfile(*player, "night"), 2) << "any case";
  EXPECT_EQ(player->renderProfile, 2);
  EXPECT_STREQ(player_services::GetCurrentRenderProfileName(*player), "Night");
  EXPECT_EQ(images.Lines(player), (std::vector<std::string>{"image 8305 2"}));
  EXPECT_EQ(player_services::SelectRenderProfile(*player, "DAWN"), -1);
  EXPECT_EQ(player_services::SelectRenderProfile(*player, nullptr), -1);
  EXPECT_EQ(player->renderProfile, 2) << "an unknown alias changes nothing";
  // Still the single image of the first selection: the two failed calls posted nothing.
  EXPECT_EQ(images.Lines(player).size(), 1u);
  // Index 7 lies past the end of the list, which yields an empty name rather than a failed lookup.
  player->renderProfile = 7;
  EXPECT_STREQ(player_services::GetCurrentRenderProfileName(*player), "");
}

TEST_F(EntityServices, TheRenderProfileParametersAreKept) {
  // A negative value and one far above 1 show that the parameters are stored as given, without
  // clamping.
  const float values[4] = {0.25f, 2.0f, -1.0f, 40.0f};
  player_services::SetRenderProfileParameters(*player, values);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(player->renderProfileParameters[i], values[i]);
}

TEST_F(EntityServices, TheTowerCountersRiseUnderTheLockAndSaturate) {
  // Points into the tower's own statistics, so each update shows up here without fetching them
  // again.
  int32_t* counters = player->GetTower().tower.statistics.savedCounters41;
  player_services::UpdateTowerCounterB(*player, 3, 2);
  EXPECT_EQ(counters[3], 2);
  // One below the maximum, so adding 5 would overflow; the counter must stop at the maximum
  // instead of wrapping to a negative value.
  counters[0] = std::numeric_limits<int32_t>::max() - 1;
  player_services::UpdateTowerCounterB(*player, 0, 5);
  EXPECT_EQ(counters[0], std::numeric_limits<int32_t>::max());
  // The nearest indexes on either side of the valid 0 to 3; both calls must leave the counters
  // alone.
  for (const int32_t outside : {-1, 4}) player_services::UpdateTowerCounterB(*player, outside, 1);
  EXPECT_EQ(counters[1] + counters[2], 0);
}

TEST_F(EntityServices, PassingTheTowerLockWaitsForTheReader) {
  std::atomic<bool> reading{false};
  std::atomic<bool> readerLeft{false};
  std::thread reader([&] {
    player->GetTower().GetLock().BeginRead();
    // Raised only once the read lock is held, so the main thread cannot reach PassTowerLock before
    // there is a reader to wait for.
    reading = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set before EndRead: a caller that truly waited must find it true, while one that went
    // straight through would return during the sleep and find it false.
    readerLeft = true;
    player->GetTower().EndRead();
  });
  while (!reading) std::this_thread::yield();
  player_services::PassTowerLock(*player);
  EXPECT_TRUE(readerLeft);
  reader.join();
  player_services::PassTowerLock(*player);  // no reader: at once
}

// The view follows the acting character, or the machine it steers.
TEST_F(EntityServices, TheLeaderPoseIsTheCharactersOrTheSteeredMachines) {
  TEVector3 at;
  TEVector2 facing;
  TKZTransform transform;
  // The player already has a group leader from SetUp, yet there is no pose: it comes from the
  // control's avatar, which is not set yet.
  EXPECT_FALSE(player_services::GetLeaderPose(*player, &at, &facing, &transform)) << "no acting character";
  EXPECT_EQ(transform.rotation.w, 1.0f);
  EXPECT_EQ(facing.x + facing.y, 0.0f);
  player->control.SetAvatar(avatar);
  // A quarter turn about y: forward (0, 0, 1) becomes (1, 0, 0).
  const float half = 0.70710678f;
  avatar->worldTransform.rotation = {0.0f, half, 0.0f, half};
  ASSERT_TRUE(player_services::GetLeaderPose(*player, &at, &facing, nullptr));
  EXPECT_EQ(at.x, avatar->GetWorldTransform().position.x);
  EXPECT_NEAR(facing.x, 1.0f, 1e-5f);
  EXPECT_NEAR(facing.y, 0.0f, 1e-5f);
  EXPECT_EQ(player_services::GetMachinePose(*player, &at, &facing), -1) << "no machine steered";
  TERef machineHeld;
  machineHeld.Adopt(new TKZLocalEntity);
  auto* machine = machineHeld.As<TKZLocalEntity>();
  machine->worldTransform.position = {3.0f, 7.0f, 4.0f};
  // The avatar's rotation again, so only the forward axis differs: the same turn takes (0, 0, -1)
  // to (-1, 0, 0).
  machine->worldTransform.rotation = {0.0f, half, 0.0f, half};
  player->control.machine = machine;
  player->control.controlMode = TPlayerControl::kModeMachine;
  ASSERT_TRUE(player_services::GetLeaderPose(*player, &at, &facing, &transform));
  EXPECT_EQ(at.x, 3.0f);
  EXPECT_EQ(at.y, 7.0f);
  EXPECT_NEAR(facing.x, -1.0f, 1e-5f) << "a machine looks along -z";
  EXPECT_EQ(transform.position.z, 4.0f);
  // Unlike GetLeaderPose, which gave the machine's own height of 7, this mixes two sources: x from
  // the machine, y from the avatar. Success is 0 here, not true.
  ASSERT_EQ(player_services::GetMachinePose(*player, &at, &facing), 0);
  EXPECT_EQ(at.x, 3.0f);
  EXPECT_EQ(at.y, avatar->GetWorldTransform().position.y) << "at the steering character's height";
  EXPECT_NEAR(facing.x, -1.0f, 1e-5f);
  player->control.controlMode = 0;
  // The control lets go of machine and avatar before the local reference ends and TearDown
  // releases the characters.
  player->control.machine.ReleaseRef();
  player->control.SetAvatar(nullptr);
}

}  // namespace player_entity_service_tests
