// The sample map's level scripts in the running program: the resource-pack,
// activation and post-load scripts run without a script error, and the
// sample timer's "OnTick" script counts its ticks in a map global and
// enables the late timer at the third; its second tick reads the sample
// troop formation's morale, its fifth counts the script targets, damages
// one to death and counts the living.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "game/Characters/Core/Character.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZTimer.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/DebugCapture.h"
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

}  // namespace
#endif
