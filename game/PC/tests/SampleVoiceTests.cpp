// The level scripts' voice, music and character commands in the running
// program, headless on the sample map: a script's song reaches the sound
// layer as its stream record and opens on the driver, and a script's stun
// holds the sample's first enemy, then ends on the world's own time; a
// script's spawn of the enemy's kind stands beside it under its alias.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "platform/Audio/Audio.h"
#include "sound/SoundModule.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleScriptMoves.h"
#include "testsupport/SampleScripts.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

class ThreadedSampleVoiceTest : public programtest::SampleGameTest {};

constexpr int32_t kEnemyId = sample::kFirstCharacterId + 4;

struct VoiceScene {
  std::mutex lock;
  std::atomic<bool> songStarted{false};
  int32_t songPosts = 0;
  int64_t stunAsked = -1;  // world time of the script's stun
  bool stunned = false;
  int64_t stunEnded = -1;  // microseconds after it was asked
  // A second enemy of the first one's kind, spawned two metres east of it.
  bool spawnAsked = false;
  bool spawnStands = false;
  float spawnOffsetX = 0.0f;
};

bool RunScript(TKZWorld* world, const std::string& text) {
  TKZScriptManager* scripts = world->GetScriptManager();
  return scripts && scripts->ExecuteScriptText(nullptr, text.c_str(), nullptr, nullptr) == 0;
}

void PlayVoiceScene(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* scene = static_cast<VoiceScene*>(context);
  auto* enemy = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(kEnemyId));
  if (!enemy || world->GetTickCount() < 10) return;
  std::lock_guard<std::mutex> guard(scene->lock);
  // Asked again every tenth tick until the driver starts it: a post made
  // before the client's scene takes the dispatcher's messages is dropped,
  // as a level's would be.
  if (!scene->songStarted && world->GetTickCount() % 10 == 0 &&
      RunScript(world, "PlaySong('Vorthane_Title.mp3', 2)"))
    ++scene->songPosts;
  const int64_t now = world->GetCurrentTime();
  const std::string enemyAlias = FormatEntityIdAlias(kEnemyId).CStr();
  if (!scene->spawnAsked && enemy->GetResource()) {
    scene->spawnAsked = RunScript(world, "SpawnObject('" + std::to_string(enemy->GetResource()->GetId()) + "', '" +
                                             enemyAlias + "', 2.7, 0, 0, nil, 'SCRIPT_SPAWN')");
    return;
  }
  if (scene->spawnAsked && !scene->spawnStands) {
    auto* spawned = dynamic_cast<TCharacterE*>(
        FindEntityByAliasText(&world->GetEntityManager().GetAliasTable(), "SCRIPT_SPAWN"));
    if (spawned && spawned != enemy && spawned->IsActive()) {
      scene->spawnStands = true;
      scene->spawnOffsetX = spawned->GetWorldTransform().position.x - enemy->GetWorldTransform().position.x;
    }
  }
  if (scene->stunAsked < 0) {
    if (RunScript(world, "TriggerCharacterEffect('" + enemyAlias + "', EFFECT_STUN)"))
      scene->stunAsked = now;
    return;
  }
  const bool stunned = enemy->effects.IsActiveExact(TCStunnedDE::kClassId);
  scene->stunned |= stunned;
  if (!stunned && scene->stunEnded < 0) scene->stunEnded = now - scene->stunAsked;
}

TEST_F(ThreadedSampleVoiceTest, AScriptsSongReachesTheDriverAndItsStunHoldsTheEnemy) {
  SetSoundHeadless(true);
  testsupport::DebugCapture log;
  VoiceScene scene;
  auto started = [] {
    auto* driver = dynamic_cast<plat::audio::NullDriver*>(GetSoundDriver());
    if (!driver) return false;
    const std::vector<std::string> calls = driver->Calls();
    return std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
      return call.rfind("OpenStream", 0) == 0 && call.find("/Resources/Songs/Vorthane_Title.mp3 ") != std::string::npos;
    });
  };
  PlayWithTickHook(&PlayVoiceScene, &scene, scene.lock, [&] {
    if (started()) scene.songStarted = true;
    return scene.songStarted && scene.stunEnded >= 0 && scene.spawnStands;
  });
  SetSoundHeadless(false);
  std::lock_guard<std::mutex> guard(scene.lock);
  ASSERT_GE(scene.stunAsked, 0) << "the sample enemy never ticked";
  EXPECT_TRUE(scene.songStarted);
  EXPECT_GE(scene.songPosts, 1);
  EXPECT_TRUE(scene.stunned) << "the script's stun counts as active at once";
  EXPECT_GT(scene.stunEnded, 0) << "and ends on the world's time";
  EXPECT_TRUE(scene.spawnStands) << "the spawned enemy stands in the world under its alias";
  EXPECT_NEAR(2.0f, scene.spawnOffsetX, 1.0f) << "a whole offset of 2 m";
  const std::vector<std::string> lines = log.Messages();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Stream \"Resources\\Songs\\Vorthane_Title.mp3\" started (music)") != std::string::npos;
  }));
  ExpectEveryModuleDown();
}

// The sample's own voice script on its timer: what its spawned enemy does,
// seen on the simulation's ticks.
struct SampleVoiceScene {
  std::mutex lock;
  bool spawned = false;      // stands active under its alias
  int32_t resourceId = -1;   // the enemy kind's, which the script names
  int32_t enemyKindId = -1;
  float offsetZ = 0.0f;      // north of the first script target
  bool stunned = false;
  bool stunEnded = false;
  int64_t stunFrom = -1, lastSeen = -1;  // world times, for a failure's message
  // The plain brown minion's outfit and the look it wears.
  int32_t outfit = 0;
  int32_t outfitLook = -1;
};

void WatchSampleVoiceScene(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* scene = static_cast<SampleVoiceScene*>(context);
  std::lock_guard<std::mutex> guard(scene->lock);
  TKZEntityManager& entities = world->GetEntityManager();
  if (scene->enemyKindId < 0)
    if (auto* enemy = dynamic_cast<TCharacterE*>(entities.FindEntityById(kEnemyId)); enemy && enemy->GetResource())
      scene->enemyKindId = enemy->GetResource()->GetId();
  if (auto* minion = dynamic_cast<TMinionE*>(entities.FindEntityById(sample::kPlainBrownMinionId))) {
    scene->outfit = minion->outfitKey;
    scene->outfitLook = minion->outfitAppearance;
  }
  auto* spawned = dynamic_cast<TCharacterE*>(
      FindEntityByAliasText(&entities.GetAliasTable(), samplescripts::kSpawnedEnemyAlias));
  if (!spawned || !spawned->IsActive()) return;
  // The first target, the spawn's place, dies on the fifth tick and its body
  // goes later: the offset is taken at once.
  auto* target = dynamic_cast<TKZLocalEntity*>(entities.FindEntityById(sample::kFirstScriptTargetId));
  if (!scene->spawned && target) {
    scene->spawned = true;
    scene->resourceId = spawned->GetResource() ? spawned->GetResource()->GetId() : -1;
    scene->offsetZ = spawned->GetWorldTransform().position.z - target->GetWorldTransform().position.z;
  }
  const bool stunned = spawned->effects.IsActiveExact(TCStunnedDE::kClassId);
  if (stunned && !scene->stunned) scene->stunFrom = world->GetCurrentTime();
  scene->lastSeen = world->GetCurrentTime();
  scene->stunned |= stunned;
  if (scene->stunned && !stunned) scene->stunEnded = true;
}

// The pack tool's level song, played by the sample's voice script at its
// third tick, opens with its path, its 2 s fade and no end; the enemy the
// script spawns stands on the
// plateau and its stun holds it, then ends; the plain brown minion wears
// the knight's outfit.
TEST_F(ThreadedSampleVoiceTest, TheSamplesVoiceScriptPlaysTheLevelSongAndSpawnsAndStunsAnEnemy) {
  SetSoundHeadless(true);
  testsupport::DebugCapture log;
  SampleVoiceScene scene;
  const std::string songLine = "Stream \"Resources\\Songs\\Sample\\Level.wav\" started (music), fading in over "
                               "2000000 us, loop count 0";
  auto logged = [&](const std::string& text) {
    const std::vector<std::string> lines = log.Messages();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  PlayWithTickHook(&WatchSampleVoiceScene, &scene, scene.lock,
                   [&] { return scene.stunEnded && logged(songLine); });
  SetSoundHeadless(false);
  std::lock_guard<std::mutex> guard(scene.lock);
  EXPECT_TRUE(logged(songLine)) << "the level song's record as the sound layer took it";
  ASSERT_TRUE(scene.spawned) << "the script's enemy stands in the world";
  EXPECT_EQ(samplescripts::kSpawnedEnemyResourceId, scene.enemyKindId) << "the script names the enemy kind";
  EXPECT_EQ(scene.enemyKindId, scene.resourceId);
  EXPECT_NEAR(samplescripts::kSpawnedEnemyOffsetZ, scene.offsetZ, 0.01f);
  EXPECT_TRUE(scene.stunned);
  EXPECT_TRUE(scene.stunEnded) << "stunned at " << scene.stunFrom << " us, last seen at " << scene.lastSeen;
  EXPECT_EQ(sample::kKnightOutfit, scene.outfit) << "the plain brown minion wears the outfit";
  EXPECT_EQ(sample::kKnightAppearanceId, scene.outfitLook);
  ExpectEveryModuleDown();
}

}  // namespace
#endif
