// The sample map's characters in the running program, mounting and hurt:
// minions mount the sample's mount (one whose look the mounted kind lacks is
// refused and stays as it was; one that rides and is then taken out of the
// world frees the mount); an enemy burns and is stunned by the sample's
// effect defences, and by the red minion's scripted strike; a creeper struck
// by a sapper panics while it burns and explodes.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/Behaviors/Core/AnimBehavior.h"
#include "game/Behaviors/Combat/AttackBehavior.h"
#include "game/Behaviors/Core/DeadBehavior.h"
#include "game/Behaviors/Core/KnockBackBehavior.h"
#include "game/Behaviors/Core/MoveBehavior.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/PC/WinMain.h"
#include "game/Player/Player.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/App/Client/Client.h"
#include "game/Camera/Camera.h"
#include "game/Camera/CameraManager.h"
#include "game/Commands/ClientCommands.h"
#include "game/World/World.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "render/Materials/REMaterialFamilies.h"
#include "render/Materials/RERenderProfile.h"
#include "render/Models/REMixer.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REModelResource.h"
#include "testsupport/NetTestCharacters.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/RETextureResource.h"
#include "testsupport/SampleArchers.h"
#include "testsupport/SampleHealer.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleFlight.h"
#include "testsupport/SampleFormation.h"
#include "testsupport/SampleGates.h"
#include "testsupport/SampleGroup.h"
#include "testsupport/SampleInteractions.h"
#include "testsupport/SamplePlayer.h"
#include "testsupport/SamplePursuit.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

class ThreadedSampleCombatTest : public programtest::SampleGameTest {};

// The mount scene, played by the world's tick hook on the simulation thread
// once the characters have ticked a while: each step acts, and the next
// (after the tick's updates) notes what came of it.
struct MountScene {
  std::mutex lock;
  int32_t step = 0;
  TERef brownKind, redKind, knightLook, removedRider;
  TMountableCharacterR* mountKind = nullptr;
  // The Knight's refused mount, the plain minion's ride, its removal.
  bool knightKept = false, mountFreeAfterRefusal = false;
  bool riding = false, riderTookTheMountedKind = false, mountHeld = false;
  bool mountFreed = false, mountActiveAgain = false, riderLetGo = false;
  int64_t mountClock = -1;
  bool mountTicksOn = false;
};

void PlayMountScene(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* scene = static_cast<MountScene*>(context);
  auto find = [&](int32_t id) {
    return dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(id));
  };
  auto* mount = dynamic_cast<TMountableCharacterE*>(find(sample::kMountId));
  TCharacterE* rider = find(sample::kPlainBrownMinionId);
  TCharacterE* knight = find(sample::kKnightBrownMinionId);
  TCharacterE* red = find(sample::kRedMinionId);
  std::lock_guard<std::mutex> guard(scene->lock);
  switch (scene->step) {
    case 0:
      if (!mount || !rider || !knight || !red || world->GetTickCount() < 10) return;
      // Neither a minion kind's colour nor a mount kind's being-mounted
      // list has a stored form yet: the brown kind takes its colour here,
      // and brown riders take the red minions' kind, which lacks the
      // "Knight" look.
      scene->mountKind = dynamic_cast<TMountableCharacterR*>(mount->GetResource());
      if (!scene->mountKind || !knight->GetCharacterResource()) return;
      knight->GetCharacterResource()->minionColour = 1;
      scene->brownKind = knight->GetResource();
      scene->redKind = red->GetResource();
      scene->knightLook = knight->appearance;
      scene->mountKind->beingMounted.push_back({1, scene->redKind});
      knight->SetMountTarget(mount);
      break;
    case 1:
      scene->knightKept = knight->GetResource() == scene->brownKind.Get() &&
                          knight->appearance.Get() == scene->knightLook.Get() && !knight->riddenCharacter &&
                          !knight->mountContext;
      scene->mountFreeAfterRefusal = !mount->rider && mount->freezeCount == 0;
      rider->SetMountTarget(mount);
      break;
    case 2:
      scene->riding = rider->riddenCharacter.Get() == mount && mount->rider.Get() == rider;
      scene->riderTookTheMountedKind = rider->GetResource() == scene->redKind.Get();
      scene->mountHeld = mount->freezeCount == 1;
      // Taken out of the world while riding, as a script's removal takes it.
      scene->removedRider = rider;
      world->GetEntityManager().GetRoot().RemoveEntity(rider);
      scene->mountFreed = !mount->rider && mount->freezeCount == 0;
      scene->mountActiveAgain = (mount->stateFlags & TCharacterE::kStateActive) != 0;
      scene->riderLetGo = !rider->riddenCharacter;
      scene->mountClock = mount->localTime;
      break;
    case 3:
    case 4:
      scene->mountTicksOn = mount && mount->localTime > scene->mountClock;
      break;
    case 5:
      scene->mountKind->beingMounted.clear();
      scene->removedRider.ReleaseRef();
      scene->brownKind.ReleaseRef();
      scene->redKind.ReleaseRef();
      scene->knightLook.ReleaseRef();
      break;
    default:
      return;
  }
  ++scene->step;
}

TEST_F(ThreadedSampleCombatTest, ARefusedMountKeepsTheRiderAndARiderTakenOutOfTheWorldFreesItsMount) {
  MountScene scene;
  PlayWithTickHook(&PlayMountScene, &scene, scene.lock, [&] { return scene.step > 5; });
  std::lock_guard<std::mutex> guard(scene.lock);
  ASSERT_GT(scene.step, 5);
  EXPECT_TRUE(scene.knightKept) << "the refused rider keeps its kind and look, and no way back";
  EXPECT_TRUE(scene.mountFreeAfterRefusal);
  EXPECT_TRUE(scene.riding);
  EXPECT_TRUE(scene.riderTookTheMountedKind);
  EXPECT_TRUE(scene.mountHeld) << "a ridden mount is frozen";
  EXPECT_TRUE(scene.mountFreed) << "the removed rider let its mount go";
  EXPECT_TRUE(scene.mountActiveAgain);
  EXPECT_TRUE(scene.riderLetGo);
  EXPECT_TRUE(scene.mountTicksOn) << "the freed mount runs its own updates";
  ExpectEveryModuleDown();
}

// The sample's first enemy, given a burn past its points and a stun in the
// running program's world: it burns, losing the sample's health a second,
// and is stunned, then both end on the world's own time.
struct EffectScene {
  std::mutex lock;
  int64_t start = -1;             // world time of the hits
  float startLife = 0.0f;
  bool burning = false, stunned = false;
  float lifeAfterOneSecond = -1.0f;
  int64_t burnEnded = -1, stunEnded = -1;  // microseconds after the hits
};

void PlayEffectScene(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* scene = static_cast<EffectScene*>(context);
  auto* enemy = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kFirstCharacterId + 4));
  if (!enemy) return;
  std::lock_guard<std::mutex> guard(scene->lock);
  const int64_t now = world->GetCurrentTime();
  if (scene->start < 0) {
    scene->start = now;
    scene->startLife = enemy->lifeTracker.life;
    for (const auto& [code, amount] : {std::pair<int32_t, float>{0x70017, -1.0f}, {0x7001c, 60.0f}}) {
      TENotifyMessage message;
      InitNotifyMessage(&message);
      message.code = code;
      std::memcpy(&message.words[0], &amount, sizeof amount);
      enemy->Notify(&message);
    }
    return;
  }
  const int64_t since = now - scene->start;
  const bool burning = enemy->IsBurning();
  const bool stunned = enemy->effects.IsActiveExact(TCStunnedDE::kClassId);
  scene->burning |= burning;
  scene->stunned |= stunned;
  if (scene->lifeAfterOneSecond < 0.0f && since >= 1000000) scene->lifeAfterOneSecond = enemy->lifeTracker.life;
  if (!burning && scene->burnEnded < 0) scene->burnEnded = since;
  if (!stunned && scene->stunEnded < 0) scene->stunEnded = since;
}

TEST_F(ThreadedSampleCombatTest, AnEnemyBurnsAndIsStunnedByItsSampleDefencesThenBothEnd) {
  EffectScene scene;
  PlayWithTickHook(&PlayEffectScene, &scene, scene.lock, [&] { return scene.burnEnded >= 0 && scene.stunEnded >= 0; });
  std::lock_guard<std::mutex> guard(scene.lock);
  ASSERT_GE(scene.start, 0) << "the sample enemy never ticked";
  EXPECT_TRUE(scene.burning);
  EXPECT_TRUE(scene.stunned);
  ASSERT_GT(scene.startLife, sample::kBurnPool) << "the enemy outlives its burn";
  EXPECT_NEAR(scene.startLife - scene.lifeAfterOneSecond, sample::kBurnHealthPerSecond, 1.0f);
  // The pool of 30 at 10 a second, and 2 +- 0.5 s of stun, each within a tick.
  EXPECT_NEAR(static_cast<double>(scene.burnEnded), 3.0e6, 1.0e5);
  EXPECT_GE(scene.stunEnded, 1500000 - 40000);
  EXPECT_LE(scene.stunEnded, 2500000 + 40000);
  ExpectEveryModuleDown();
}

// The red minion's strike, started as the command script starts it, hits
// the enemy beside it with the kind's base damage; the hit sets it burning
// (health falling by the sample's rate) and stuns it; both end.
struct StrikeScene {
  std::mutex lock;
  bool tried = false, queued = false;
  int64_t hit = -1;                // world time the strike's damage landed
  float startLife = 0.0f, lifeAtHit = 0.0f, lifeOneSecondOn = -1.0f;
  bool burning = false, stunned = false;
  int64_t burnEnded = -1, stunEnded = -1;  // microseconds after the hit
  // The hit is seen at the end of the tick it landed in: a slow machine's
  // long ticks shorten the times measured from it by up to one tick.
  int64_t lastTick = -1, longestTick = 0;
};

void PlayStrikeScene(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* scene = static_cast<StrikeScene*>(context);
  constexpr int32_t kNearestEnemyId = sample::kFirstCharacterId + 5;
  auto* enemy = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(kNearestEnemyId));
  if (!enemy || world->GetTickCount() < 10) return;
  std::lock_guard<std::mutex> guard(scene->lock);
  const int64_t now = world->GetCurrentTime();
  if (scene->tried && !scene->queued) return;
  if (!scene->tried) {
    scene->tried = true;
    // The strike's reach can take in the player's minions following near
    // the red minion; their defence would turn on it and their blows would
    // burn the enemy again. The scene is the red minion's blow alone: the
    // player records no attackers while it plays.
    if (auto* game = dynamic_cast<TWorld*>(world))
      if (TPlayerE* player = game->GetPlayer(0)) player->attackerRecordingPause = std::numeric_limits<int64_t>::max() / 2;
    scene->startLife = enemy->lifeTracker.life;
    scene->queued = testsupport::StartScriptedCharacterAction(world, sample::kRedMinionId, sample::kStrikeActionId,
                                                              world->GetTickCount());
    return;
  }
  if (scene->lastTick >= 0) scene->longestTick = std::max(scene->longestTick, now - scene->lastTick);
  scene->lastTick = now;
  const bool burning = enemy->IsBurning();
  const bool stunned = enemy->effects.IsActiveExact(TCStunnedDE::kClassId);
  if (scene->hit < 0) {
    if (!burning && !stunned) return;
    scene->hit = now;
    scene->lifeAtHit = enemy->lifeTracker.life;
  }
  const int64_t since = now - scene->hit;
  scene->burning |= burning;
  scene->stunned |= stunned;
  if (scene->lifeOneSecondOn < 0.0f && since >= 1000000) scene->lifeOneSecondOn = enemy->lifeTracker.life;
  if (!burning && scene->burnEnded < 0) scene->burnEnded = since;
  if (!stunned && scene->stunEnded < 0) scene->stunEnded = since;
}

TEST_F(ThreadedSampleCombatTest, TheRedMinionsScriptedStrikeHurtsTheEnemyAndSetsItBurningAndStunned) {
  StrikeScene scene;
  PlayWithTickHook(&PlayStrikeScene, &scene, scene.lock, [&] {
    return (scene.tried && !scene.queued) || (scene.burnEnded >= 0 && scene.stunEnded >= 0);
  });
  std::lock_guard<std::mutex> guard(scene.lock);
  ASSERT_TRUE(scene.queued) << "the red minion lists no strike, or no enemy is near";
  ASSERT_GE(scene.hit, 0) << "the strike never landed its effects";
  EXPECT_TRUE(scene.burning);
  EXPECT_TRUE(scene.stunned);
  // The blow's own damage: the kind's base damage, less the victim's
  // resistance (none), before any burn.
  EXPECT_NEAR(scene.startLife - scene.lifeAtHit, sample::kStrikeBaseDamage, 1.0f);
  EXPECT_NEAR(scene.lifeAtHit - scene.lifeOneSecondOn, sample::kBurnHealthPerSecond, 1.0f);
  EXPECT_NEAR(static_cast<double>(scene.burnEnded), 3.0e6, 1.0e5 + static_cast<double>(scene.longestTick));
  EXPECT_GE(scene.stunEnded, 1500000 - 40000 - scene.longestTick);
  EXPECT_LE(scene.stunEnded, 2500000 + 40000 + scene.longestTick);
  ExpectEveryModuleDown();
}

// The sapper's attack in the running program: its first blow sets the
// creeper, a brown minion, burning and self-destructing. The creeper,
// standing in its default behaviour before, is then picked its panic
// behaviour by that behaviour's "Status" condition; its self-destruct keeps
// it from all harm (the burn takes nothing) and goes off at its third tick:
// the creeper dies and the blast hurts the sapper beside it.
struct SapperScene {
  std::mutex lock;
  int64_t hit = -1, died = -1;       // world times
  bool defaultBeforeHit = false, panicBeforeHit = false;
  int32_t burningTicks = 0, panicTicks = 0, otherTicks = 0;  // while it burns
  int64_t firstPanic = -1;                                    // world time
  float lifeAfterHit = -1.0f;
  bool hurtWhileDestructing = false;
  float sapperLifeBeforeDeath = -1.0f, sapperLifeAfterDeath = -1.0f;
  int32_t ticksAfterDeath = 0;
  int64_t lastTick = -1, longestTick = 0;
  bool creeperIsMinion = false;
};

void PlaySapperScene(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* scene = static_cast<SapperScene*>(context);
  auto* creeper = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kCreeperId));
  auto* sapper = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kSapperId));
  if (!creeper || !sapper) return;
  std::lock_guard<std::mutex> guard(scene->lock);
  const int64_t now = world->GetCurrentTime();
  if (scene->lastTick >= 0) scene->longestTick = std::max(scene->longestTick, now - scene->lastTick);
  scene->lastTick = now;
  const TCBehavior* running = creeper->behaviorManager.GetRunning();
  const int32_t resource = running && running->resource ? running->resource->id : -1;
  const bool destructing = creeper->effects.FindExact(TCSelfDestructEffect::kClassId) != nullptr;
  if (scene->died >= 0) {
    ++scene->ticksAfterDeath;
    return;
  }
  if (creeper->IsDead()) {
    scene->died = now;
    scene->sapperLifeAfterDeath = sapper->lifeTracker.life;
    return;
  }
  scene->sapperLifeBeforeDeath = sapper->lifeTracker.life;
  scene->creeperIsMinion = creeper->IsKindOf(TMinionE::kClassId);
  if (scene->hit < 0) {
    if (!creeper->IsBurning()) {
      scene->defaultBeforeHit |= resource == sample::kDefaultBehaviorId;
      scene->panicBeforeHit |= resource == sample::kPanicBehaviorId;
      return;
    }
    scene->hit = now;
    scene->lifeAfterHit = creeper->lifeTracker.life;
  }
  scene->hurtWhileDestructing |= destructing && creeper->lifeTracker.life != scene->lifeAfterHit;
  // Between two panic walks the default behaviour, or none, may stand in
  // for a step or two.
  if (creeper->IsBurning()) {
    ++scene->burningTicks;
    scene->panicTicks += resource == sample::kPanicBehaviorId;
    if (resource == sample::kPanicBehaviorId && scene->firstPanic < 0) scene->firstPanic = now;
    scene->otherTicks += resource == sample::kFleeBehaviorId || resource == sample::kSubduedBehaviorId;
  }
}

TEST_F(ThreadedSampleCombatTest, TheSappersBlowMakesTheCreeperMinionPanicWhileItBurnsThenItExplodes) {
  SapperScene scene;
  PlayWithTickHook(&PlaySapperScene, &scene, scene.lock, [&] { return scene.ticksAfterDeath > 3; });
  std::lock_guard<std::mutex> guard(scene.lock);
  EXPECT_TRUE(scene.creeperIsMinion);
  EXPECT_TRUE(scene.defaultBeforeHit);
  EXPECT_FALSE(scene.panicBeforeHit) << "no panic before the burn";
  ASSERT_GE(scene.hit, 0) << "the sapper never struck the creeper";
  ASSERT_GE(scene.firstPanic, 0) << "the burning creeper never panicked";
  // Picked once the panic's wait after its last refused start is over.
  EXPECT_LE(scene.firstPanic - scene.hit, 200000 + 3 * scene.longestTick);
  EXPECT_GT(scene.panicTicks, scene.burningTicks / 2) << "of " << scene.burningTicks << " burning ticks";
  EXPECT_EQ(scene.otherTicks, 0) << "neither the flee nor the stand-still holds";
  EXPECT_FALSE(scene.hurtWhileDestructing) << "a self-destructing character takes no harm";
  ASSERT_GE(scene.died, 0) << "the creeper never went off";
  EXPECT_NEAR(static_cast<double>(scene.died - scene.hit), sample::kSelfDestructTicks * 1.0e6,
              1.0e5 + static_cast<double>(scene.longestTick));
  // The blast falls off with the distance from the creeper.
  EXPECT_GT(scene.sapperLifeBeforeDeath - scene.sapperLifeAfterDeath, sample::kSelfDestructDamage * 0.5f);
  EXPECT_LE(scene.sapperLifeBeforeDeath - scene.sapperLifeAfterDeath, sample::kSelfDestructDamage);
  ExpectEveryModuleDown();
}

}  // namespace
#endif
