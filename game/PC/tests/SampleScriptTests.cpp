// The sample map's level scripts in the running program: the resource-pack,
// activation and post-load scripts run without a script error, and the
// sample timer's "OnTick" script counts its ticks in a map global and
// enables the late timer at the third; its second tick reads the sample
// troop formation's morale, its fifth counts the script targets, damages
// one to death and counts the living.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <string>

#include "game/Characters/Core/Character.h"
#include "game/Objects/Areas/AreaMarkers.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZTimer.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleScriptMoves.h"
#include "testsupport/SampleScripts.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

// What the scripts left in the map, as the last tick saw it.
struct ScriptsSeen {
  std::mutex lock;
  int32_t ticks = 0;       // the timer's count
  int32_t lateTicks = 0;   // the late timer's
  int32_t ticksWhenLateEnabled = -1;
  bool activateRan = false, postLoadRan = false, packLoadRan = false;
  int32_t steps = 0;
  bool troopHighMorale = false;  // as the script read it
  // The script targets: the counts the script read, the reads it checked,
  // and the first target's life as the world holds it.
  int32_t targetCount = -2, targetsAlive = -2;
  bool targetsRead = false;
  float firstTargetLife = -1.0f;
};

void SeeScripts(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<ScriptsSeen*>(context);
  TKZMap* map = world->GetMap();
  if (!map) return;
  TKZPropertyList& globals = map->GetGlobals();
  // Read without adding: a name not there yet reads as absent.
  const auto intOf = [&](const char* name) { return globals.GetType(name) < 0 ? 0 : globals.GetInt(name, 0); };
  const auto boolOf = [&](const char* name) { return globals.GetType(name) >= 0 && globals.GetBool(name, false); };
  auto* late = dynamic_cast<TKZTimer*>(world->GetEntityManager().FindEntityById(samplescripts::kLateTimerId));
  std::lock_guard<std::mutex> guard(seen->lock);
  ++seen->steps;
  seen->ticks = intOf(samplescripts::kTicks);
  seen->lateTicks = intOf(samplescripts::kLateTicks);
  seen->activateRan = boolOf(samplescripts::kActivateRan);
  seen->postLoadRan = boolOf(samplescripts::kPostLoadRan);
  seen->packLoadRan = boolOf(samplescripts::kResourcePackLoadRan);
  if (late && late->enabled && seen->ticksWhenLateEnabled < 0) seen->ticksWhenLateEnabled = seen->ticks;
  seen->troopHighMorale = boolOf("SampleTroopHighMorale");
  if (globals.GetType(sample::kScriptTargetAliveGlobal) >= 0) {
    seen->targetCount = intOf(sample::kScriptTargetCountGlobal);
    seen->targetsAlive = intOf(sample::kScriptTargetAliveGlobal);
    seen->targetsRead = boolOf("SampleTargetsRead");
    auto* first = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kFirstScriptTargetId));
    if (first) seen->firstTargetLife = first->lifeTracker.life;
  }
}

class ThreadedSampleScriptTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleScriptTest, TheSpecialScriptsRunAndTheTimerCountsAndEnablesTheLateTimer) {
  ScriptsSeen seen;
  testsupport::DebugCapture capture;
  WriteSettings(true);
  WriteSample();
  SetWorldTickHook(&SeeScripts, &seen);
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    if (!HasFatalFailure()) {
      EXPECT_TRUE(FramesUntil(display, [&] {
        std::lock_guard<std::mutex> guard(seen.lock);
        return seen.lateTicks >= 1 && seen.steps > 0 && seen.targetsAlive != -2;
      }));
      CloseAndShutDown(display);
    }
  }
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  EXPECT_TRUE(seen.activateRan);
  EXPECT_TRUE(seen.postLoadRan);
  EXPECT_TRUE(seen.packLoadRan);
  EXPECT_GE(seen.ticks, 3);
  EXPECT_EQ(3, seen.ticksWhenLateEnabled) << "enabled at the third tick";
  EXPECT_GE(seen.lateTicks, 1);
  EXPECT_TRUE(seen.troopHighMorale) << "the script found the troop formation with its morale high";
  EXPECT_EQ(sample::kScriptWalkerCount, seen.targetCount);
  EXPECT_EQ(sample::kScriptWalkerCount - 1, seen.targetsAlive) << "the damaged target died";
  EXPECT_TRUE(seen.targetsRead) << "the layer state read back and an index past the members gave nil";
  EXPECT_EQ(0.0f, seen.firstTargetLife);
  for (const std::string& line : capture.Messages())
    EXPECT_EQ(std::string::npos, line.find("Script Syntax Error")) << line;
}

// The ambush as the ticks saw it: the globals its script wrote, its
// walkers, the spawned one and the volume.
struct AmbushSeen {
  std::mutex lock;
  int32_t firstSprungTick = -1, ticks = 0;
  int32_t count = -2, alive = -2;
  bool firstGone = false;  // dead, or its body left the world
  bool secondAlive = false;
  float secondFromSpot = -1.0f;
  int32_t spawnedInGroup = 0;
  float spawnedFromGate = -1.0f;
  bool volumeEnabled = true;
  float avatarX = 0.0f;
};

float Apart(TKZLocalEntity* a, TKZLocalEntity* b) {
  const TEVector3& p = a->GetWorldTransform().position;
  const TEVector3& q = b->GetWorldTransform().position;
  return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z));
}

void SeeAmbush(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<AmbushSeen*>(context);
  TKZMap* map = world->GetMap();
  if (!map) return;
  TKZPropertyList& globals = map->GetGlobals();
  TKZEntityManager& entities = world->GetEntityManager();
  std::lock_guard<std::mutex> guard(seen->lock);
  ++seen->ticks;
  if (TCharacterE* avatar = programtest::SampleAvatar(world))
    seen->avatarX = avatar->GetWorldTransform().position.x;
  if (auto* volume = dynamic_cast<TAreaMarkerOE*>(entities.FindEntityById(sample::kScriptAmbushVolumeId)))
    seen->volumeEnabled = volume->enabled != 0;
  if (globals.GetType(sample::kScriptAmbushSprungGlobal) < 0) return;
  if (seen->firstSprungTick < 0) seen->firstSprungTick = seen->ticks;
  seen->count = globals.GetInt(sample::kScriptAmbushCountGlobal, -3);
  seen->alive = globals.GetInt(sample::kScriptAmbushAliveGlobal, -3);
  auto* first = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kFirstScriptAmbusherId));
  auto* second = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kFirstScriptAmbusherId + 1));
  auto* spot = dynamic_cast<TKZLocalEntity*>(entities.FindEntityById(sample::kScriptAmbushSpotId));
  auto* gate = dynamic_cast<TKZLocalEntity*>(entities.FindEntityById(sample::kScriptAmbushGateId));
  seen->firstGone = !first || first->IsDead();
  seen->secondAlive = second && !second->IsDead();
  seen->secondFromSpot = second && spot ? Apart(second, spot) : -1.0f;
  // The spawned walker: a member of the ambush group that the map did not
  // place.
  seen->spawnedInGroup = 0;
  auto* group = dynamic_cast<TGroupE*>(entities.FindEntityById(sample::kScriptAmbushGroupId));
  for (int32_t i = 0; group && i < group->GetMemberCount(); ++i) {
    TCharacterE* member = group->GetMember(i);
    if (!member || member->id == sample::kFirstScriptAmbusherId || member->id == sample::kFirstScriptAmbusherId + 1)
      continue;
    ++seen->spawnedInGroup;
    if (gate) seen->spawnedFromGate = Apart(member, gate);
  }
}

// Headless at a fixed step: the forward key walks the avatar along its lane
// into the ambush volume, whose "OnEnter" springs the ambush once: the
// spawned walker stands at the gate in the ambush group, the group counted
// two and after the damage one alive, the damaged walker is dead, the
// teleported one stands at the spot, and the volume is off.
TEST_F(ThreadedSampleScriptTest, TheAvatarWalkingIntoTheAmbushVolumeSpringsItsScript) {
  AmbushSeen seen;
  testsupport::DebugCapture capture;
  WriteSettings(true);
  WriteSample();
  std::ofstream(folder_.Host("keys.txt")) << "900 key W 1\n930 key W 0\n";
  SetWorldTickHook(&SeeAmbush, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map Sample.vmp --headless --fixed-frame-step 33 --input-script keys.txt "
                    "--close-after-frames 1100",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GT(seen.firstSprungTick, 0) << "the avatar reached x " << seen.avatarX;
  EXPECT_EQ(sample::kScriptWalkerCount, seen.count);
  EXPECT_EQ(sample::kScriptWalkerCount - 1, seen.alive) << "the damaged walker died";
  EXPECT_TRUE(seen.firstGone);
  EXPECT_TRUE(seen.secondAlive);
  EXPECT_GE(seen.secondFromSpot, 0.0f);
  EXPECT_LT(seen.secondFromSpot, 0.5f) << "the teleported walker stands at the spot";
  EXPECT_EQ(1, seen.spawnedInGroup) << "one walker spawned into the ambush group";
  EXPECT_GE(seen.spawnedFromGate, 0.0f);
  EXPECT_LT(seen.spawnedFromGate, 1.5f) << "at the gate";
  EXPECT_FALSE(seen.volumeEnabled) << "the volume switched itself off";
  for (const std::string& line : capture.Messages()) {
    EXPECT_EQ(std::string::npos, line.find("Script Syntax Error")) << line;
    EXPECT_EQ(std::string::npos, line.find("SpawnChar")) << line;
    EXPECT_EQ(std::string::npos, line.find("Could not Teleport")) << line;
  }
}

}  // namespace
#endif
