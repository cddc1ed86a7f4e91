// The sample map's first player in the running program: the keyboard's
// commands reach its control, which drives the avatar.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Commands/ClientCommands.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerFocus.h"
#include "game/World/World.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SamplePlayer.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

// What one tick brought and how it left the player.
struct PlayerTick {
  int32_t avatarId = -1;  // the control's avatar
  float moveStrength = -1.0f;  // of the tick's move command; -1 none
  TEVector2 moveDirection = {0.0f, 0.0f};
  TEVector2 cameraHeading = {0.0f, 0.0f};  // the control's, from the view's frustum
  int32_t lockedId = -1;                   // the locked focus target, -1 none
  bool enemyPicked = false;  // the enemy among the picks of the last second
  bool lockCommand = false;
  bool directionMove = false;  // the avatar runs or queues a direction move
  int32_t lastActionId = -1;
  TEVector3 avatarPosition = {0.0f, 0.0f, 0.0f};
  // The enemy creature's answer to the focus query with the lock flag.
  bool enemyLockable = false;
};

struct PlayerSeen {
  std::mutex lock;
  std::vector<PlayerTick> ticks;
};

constexpr uint32_t kDirectionMoveAction = 0x46440c;

void SeePlayer(void* context, TKZWorld* world, TKZSimulationData* data) {
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  if (!player) return;
  PlayerTick one;
  for (int32_t i = 0; data && i < data->clientData.GetCount(); ++i) {
    auto* client = static_cast<TKZClientSimulationData*>(data->clientData.GetItem(i));
    for (int32_t k = 0; client && k < client->commands.GetCount(); ++k) {
      TEObject* command = client->commands.GetItem(k);
      if (command && command->IsKindOf(TMoveCommand::kClassId)) {
        one.moveStrength = static_cast<TMoveCommand*>(command)->strength;
        one.moveDirection = static_cast<TMoveCommand*>(command)->direction;
      }
      if (command && command->IsKindOf(TLockTargetCommand::kClassId)) one.lockCommand = true;
    }
  }
  const TPlayerControl& control = player->control;
  if (TCharacterE* avatar = control.GetAvatar()) {
    one.avatarId = avatar->id;
    one.directionMove = avatar->actionControl.HasActionOfClass(kDirectionMoveAction);
    one.avatarPosition = avatar->GetWorldTransform().position;
  }
  one.lastActionId = control.lastActionId;
  one.cameraHeading = control.cameraHeading;
  if (control.focusLocked && control.focusTarget.Get()) one.lockedId = control.focusTarget.As<TKZEntity>()->id;
  for (int32_t i = 0; i < control.focusHistory.GetCount(); ++i)
    one.enemyPicked = one.enemyPicked || control.focusHistory.GetEntity(i)->id == sample::kEnemyCreatureId;
  TFocusInteraction answer;
  TKZEntity* enemy = world->GetEntityManager().FindEntityById(sample::kEnemyCreatureId);
  one.enemyLockable = QueryFocusInteraction(enemy, player, true, &answer) && answer.kind == 4 && answer.targetable;
  auto* seen = static_cast<PlayerSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

class ThreadedSamplePlayerTest : public programtest::SampleGameTest {};

// Headless at a fixed step: the forward key held for a second, then the
// lock key, then nothing (late enough that a slow load has ended). The
// placed avatar is the control's from the first tick, and the enemy creature
// answers its focus query as a target to lock on; the forward key's move
// points along the camera's heading, and the avatar walks along it within
// two ticks of the press; the held move keeps it walking on any tick without
// new input; it comes to a stand; the lock key locks the enemy ahead, and
// the lock lets go.
TEST_F(ThreadedSamplePlayerTest, TheKeyboardsCommandsDriveTheAvatar) {
  PlayerSeen seen;
  WriteSettings(true);
  WriteSample();
  std::ofstream(folder_.Host("keys.txt")) << "900 key W 1\n930 key W 0\n940 key LeftShift 1\n1000 key LeftShift 0\n";
  SetWorldTickHook(&SeePlayer, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map Sample.vmp --headless --fixed-frame-step 33 --input-script keys.txt "
                    "--close-after-frames 1080",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_FALSE(seen.ticks.empty()) << "the sample's first player";
  EXPECT_NE(seen.ticks.front().avatarId, -1);
  EXPECT_NE(seen.ticks.front().avatarId, sample::kAvatarId) << "the avatar the spawn made";
  EXPECT_TRUE(seen.ticks.front().enemyLockable) << "the enemy creature offers its lockable attack";
  size_t pressed = seen.ticks.size();
  for (size_t i = 0; i < seen.ticks.size() && pressed == seen.ticks.size(); ++i)
    if (seen.ticks[i].moveStrength > 0.0f) pressed = i;
  ASSERT_LT(pressed, seen.ticks.size()) << "the forward key's move";
  const PlayerTick& press = seen.ticks[pressed];
  EXPECT_GT(press.moveDirection.x * press.cameraHeading.x + press.moveDirection.y * press.cameraHeading.y, 0.99f)
      << "forward is along the camera's heading (" << press.cameraHeading.x << ", " << press.cameraHeading.y << ")";
  bool started = false;
  for (size_t i = pressed; i < seen.ticks.size() && i <= pressed + 2; ++i)
    started = started || (seen.ticks[i].directionMove && seen.ticks[i].lastActionId >= 0);
  EXPECT_TRUE(started) << "a move within two ticks of the press";
  auto along = [&](size_t from, size_t to) {
    const TEVector3& a = seen.ticks[from].avatarPosition;
    const TEVector3& b = seen.ticks[to].avatarPosition;
    return (b.x - a.x) * press.cameraHeading.x + (b.z - a.z) * press.cameraHeading.y;
  };
  ASSERT_LT(pressed + 2, seen.ticks.size());
  EXPECT_GT(along(pressed, pressed + 2), 0.05f) << "the avatar walks within two ticks of the press";
  size_t released = seen.ticks.size();
  bool lockCommand = false;
  for (size_t i = pressed + 1; i < seen.ticks.size() && released == seen.ticks.size(); ++i)
    if (seen.ticks[i].moveStrength == 0.0f) released = i;
  ASSERT_LT(released, seen.ticks.size()) << "the forward key's release";
  // A tick gets no new move command when its frame's input did not change;
  // as the camera follows the avatar, its heading (and the move's direction)
  // changes in most frames, and whether any tick of the walk goes without a
  // command depends on how the frames and ticks interleave. Each one that
  // does, from the walk's start until it comes to rest at the crates (the
  // first tick from which it advances no more while the key is held, with
  // a new command or without), walks on. The checks take the walk's first
  // direction move, its first 3 m: a command given while a direction move
  // runs starts no new one (the move command's guard counts the running
  // action, a known fault of the player control), so the avatar stands for
  // a tick where that move ends without a new command, and walks on after
  // the release for up to a direction move's 3 m.
  size_t stopped = released;
  while (stopped > pressed + 2 && along(stopped - 1, stopped) <= 0.01f) --stopped;
  for (size_t i = pressed + 2; i < stopped && along(pressed, i - 1) < 2.99f; ++i) {
    if (seen.ticks[i].moveStrength < 0.0f) {
      EXPECT_GT(along(i - 1, i), 0.01f) << "the held move acts without new input at tick " << i;
    }
  }
  EXPECT_GT(along(pressed, released), 2.5f) << "a walk of a direction move's 3 m at least";
  const size_t end = seen.ticks.size() - 1;
  EXPECT_LE(along(released, end), 3.0f) << "after the release the avatar walks at most one direction move on";
  const TEVector3& last = seen.ticks.back().avatarPosition;
  const TEVector3& before = seen.ticks[end - 1].avatarPosition;
  EXPECT_NEAR(last.x, before.x, 0.01f) << "the avatar stops";
  EXPECT_NEAR(last.z, before.z, 0.01f) << "the avatar stops";
  for (const PlayerTick& tick : seen.ticks) lockCommand = lockCommand || tick.lockCommand;
  EXPECT_TRUE(lockCommand) << "the lock key's command";
  // The lock lets go at once while the player's image names no pointed
  // entity (the mouse control releases a lock with nothing highlighted): a
  // slow run may take and release it within one tick, but the pick that
  // locked stays in the control's history for a second.
  bool picked = false;
  for (const PlayerTick& tick : seen.ticks) picked = picked || tick.enemyPicked;
  EXPECT_TRUE(picked) << "the lock's pick takes the enemy ahead";
  EXPECT_EQ(seen.ticks.back().lockedId, -1) << "the lock lets go";
  ExpectEveryModuleDown();
}

}  // namespace
#endif
