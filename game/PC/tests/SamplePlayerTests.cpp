// The sample map's first player in the running program: the keyboard's
// commands reach its control, which drives the avatar.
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
  bool lockCommand = false;
  bool directionMove = false;  // the avatar runs or queues a direction move
  int32_t lastActionId = -1;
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
      if (command && command->IsKindOf(TMoveCommand::kClassId))
        one.moveStrength = static_cast<TMoveCommand*>(command)->strength;
      if (command && command->IsKindOf(TLockTargetCommand::kClassId)) one.lockCommand = true;
    }
  }
  const TPlayerControl& control = player->control;
  if (TCharacterE* avatar = control.GetAvatar()) {
    one.avatarId = avatar->id;
    one.directionMove = avatar->actionControl.HasActionOfClass(kDirectionMoveAction);
  }
  one.lastActionId = control.lastActionId;
  TFocusInteraction answer;
  TKZEntity* enemy = world->GetEntityManager().FindEntityById(sample::kEnemyCreatureId);
  one.enemyLockable = QueryFocusInteraction(enemy, player, true, &answer) && answer.kind == 4 && answer.targetable;
  auto* seen = static_cast<PlayerSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

class ThreadedSamplePlayerTest : public programtest::SampleGameTest {};

// Headless at a fixed step: the forward key held for a second, then the
// lock key, then nothing. The placed avatar is the control's from the first
// tick, and the enemy creature answers its focus query as a target to lock
// on; the press starts its move within two ticks; the held move keeps it
// going without new input; the lock key's command reaches the control.
TEST_F(ThreadedSamplePlayerTest, TheKeyboardsCommandsDriveTheAvatar) {
  PlayerSeen seen;
  WriteSettings(true);
  WriteSample();
  std::ofstream(folder_.Host("keys.txt")) << "300 key W 1\n330 key W 0\n340 key LeftShift 1\n350 key LeftShift 0\n";
  SetWorldTickHook(&SeePlayer, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map Sample.vmp --headless --fixed-frame-step 33 --input-script keys.txt "
                    "--close-after-frames 420",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_FALSE(seen.ticks.empty()) << "the sample's first player";
  EXPECT_EQ(seen.ticks.front().avatarId, sample::kAvatarId);
  EXPECT_TRUE(seen.ticks.front().enemyLockable) << "the enemy creature offers its lockable attack";
  size_t pressed = seen.ticks.size();
  for (size_t i = 0; i < seen.ticks.size() && pressed == seen.ticks.size(); ++i)
    if (seen.ticks[i].moveStrength > 0.0f) pressed = i;
  ASSERT_LT(pressed, seen.ticks.size()) << "the forward key's move";
  bool started = false;
  for (size_t i = pressed; i < seen.ticks.size() && i <= pressed + 2; ++i)
    started = started || (seen.ticks[i].directionMove && seen.ticks[i].lastActionId >= 0);
  EXPECT_TRUE(started) << "within two ticks of the press";
  int32_t held = 0;  // ticks without a move command that started another move
  bool lockCommand = false;
  for (size_t i = pressed + 1; i < seen.ticks.size(); ++i) {
    if (seen.ticks[i].moveStrength == 0.0f) break;
    if (seen.ticks[i].moveStrength < 0.0f && seen.ticks[i].lastActionId != seen.ticks[i - 1].lastActionId) ++held;
  }
  for (const PlayerTick& tick : seen.ticks) lockCommand = lockCommand || tick.lockCommand;
  EXPECT_GT(held, 0) << "the held move acts without new input";
  EXPECT_TRUE(lockCommand) << "the lock key's command";
  ExpectEveryModuleDown();
}

}  // namespace
#endif
