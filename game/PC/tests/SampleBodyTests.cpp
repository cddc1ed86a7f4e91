// The sample map's driven bodies in the running program, headless at a
// fixed step, their poses read every 30 ticks: the crates dropped above the
// ground fall onto it and stay there; the rock lies still until the timer's
// script kicks it, then rolls level towards its marker and comes to rest;
// the nodes of both follow them in the grid; the barrel falls into the
// basin and floats under the surface.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "game/Objects/CustomObject.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Physics/FloatingDriver.h"
#include "game/Physics/PhysicsComponents.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/SampleBodies.h"
#include "testsupport/SampleScripts.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

constexpr int32_t kDrivenSampleEvery = 30;
constexpr int32_t kDrivenBodies = sample::kBodyCrateCount + 1;  // the crates, then the rock

struct DrivenPose {
  TEVector3 at = {0.0f, 0.0f, 0.0f};
  TEQuaternion turn = {0.0f, 0.0f, 0.0f, 1.0f};
  float ground = 0.0f;
  TKZNode node;
  float nodeX = 0.0f, nodeZ = 0.0f;  // the node's centre
  bool driven = false;               // its driver has an actor
};

struct DrivenSample {
  int32_t tick = 0, timerTicks = 0;
  DrivenPose bodies[kDrivenBodies];
  float barrelHeight = 0.0f;
  bool barrelFloating = false;
};

struct DrivenBodiesSeen {
  std::mutex lock;
  int32_t ticks = 0;
  std::vector<DrivenSample> samples;
};

void SeeDrivenBodies(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<DrivenBodiesSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  TKZEntityManager& entities = world->GetEntityManager();
  if (!entities.FindEntityById(sample::kKickedRockId)) return;
  if (seen->ticks++ % kDrivenSampleEvery) return;
  DrivenSample one;
  one.tick = seen->ticks - 1;
  if (TKZMap* map = world->GetMap()) one.timerTicks = map->GetGlobals().GetInt(samplescripts::kTicks, 0);
  const TKZTerrainData* terrain = world->GetTerrainObject().GetData();
  for (int32_t i = 0; i < kDrivenBodies; ++i) {
    const int32_t id = i < sample::kBodyCrateCount ? sample::kFirstBodyCrateId + i : sample::kKickedRockId;
    auto* body = dynamic_cast<TCustomOE*>(entities.FindEntityById(id));
    if (!body) continue;
    DrivenPose& pose = one.bodies[i];
    pose.at = body->GetWorldTransform().position;
    pose.turn = body->GetWorldTransform().rotation;
    pose.ground = terrain ? terrain->GetHeight(pose.at.x, pose.at.z) : 0.0f;
    pose.node = body->GetNode();
    world->GetNodeManagerObject().GetNodeXZ(pose.node, &pose.nodeX, &pose.nodeZ);
    TPhysicsDriverComponentE* driver = FindPhysicsDriver(body);
    pose.driven = driver && driver->GetFirstActor();
  }
  if (auto* barrel = dynamic_cast<TCustomOE*>(entities.FindEntityById(sample::kFloatingBarrelId))) {
    one.barrelHeight = barrel->GetWorldTransform().position.y;
    auto* floater = dynamic_cast<TWaterFloaterPhysicsDriverCE*>(FindPhysicsDriver(barrel));
    one.barrelFloating = floater && floater->IsFloating();
  }
  seen->samples.push_back(one);
}

float LevelDistance(const TEVector3& a, const TEVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class ThreadedSampleBodyTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleBodyTest, TheCratesSettleTheKickedRockRollsAndRestsAndTheirNodesFollow) {
  DrivenBodiesSeen seen;
  testsupport::DebugCapture capture;
  WriteSettings(true);
  WriteSample();
  SetWorldTickHook(&SeeDrivenBodies, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr, "--map Sample.vmp --headless --fixed-frame-step 33 --close-after-frames 660", 0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  const std::vector<DrivenSample>& samples = seen.samples;
  ASSERT_GE(samples.size(), 12u) << "the bodies are in the played map";
  const DrivenSample &first = samples.front(), &last = samples.back(), &beforeLast = samples[samples.size() - 2];
  ASSERT_GT(last.timerTicks, sample::kKickedRockTick + 6) << "watched well after the kick";

  for (int32_t i = 0; i < kDrivenBodies; ++i) {
    SCOPED_TRACE(i < sample::kBodyCrateCount ? "crate " + std::to_string(i) : std::string("the rock"));
    const DrivenPose &start = first.bodies[i], &end = last.bodies[i];
    EXPECT_TRUE(start.driven && end.driven) << "the driver has its body throughout";
    // On the ground at last (a crate's origin is at its base, the rock's
    // at its centre), and still over the last 30 ticks.
    EXPECT_NEAR(end.at.y - end.ground, i < sample::kBodyCrateCount ? 0.0f : sample::kKickedRockHalfSize, 0.05f);
    EXPECT_LT(LevelDistance(end.at, beforeLast.bodies[i].at), 0.01f);
    EXPECT_NEAR(end.at.y, beforeLast.bodies[i].at.y, 0.01f);
    // The node is the one under the body (searched again after half a
    // metre: within a metre of it), on the terrain.
    EXPECT_EQ(end.node.layer, TKZNodeManager::kTerrainLayer);
    EXPECT_LT(std::hypot(end.nodeX - end.at.x, end.nodeZ - end.at.z), 1.0f)
        << end.node.x << "," << end.node.z << " for " << end.at.x << "," << end.at.z;
  }
  for (int32_t i = 0; i < sample::kBodyCrateCount; ++i) {
    SCOPED_TRACE("crate " + std::to_string(i));
    // Dropped from their heights, they fell straight down.
    EXPECT_GT(first.bodies[i].at.y, first.bodies[i].ground + 0.5f * sample::kBodyCrateDrops[i]);
    EXPECT_LT(LevelDistance(last.bodies[i].at, first.bodies[i].at), 0.3f);
  }

  // The rock: at its place until the kick, then rolled west along its row
  // towards the marker, on the ground all the way.
  const int32_t rock = sample::kBodyCrateCount;
  const TEVector3& placed = first.bodies[rock].at;
  EXPECT_NEAR(placed.x, sample::kKickedRockPosition[0], 0.05f);
  EXPECT_NEAR(placed.z, sample::kKickedRockPosition[1], 0.05f);
  float before = 0.0f, lowest = 1e9f, highest = -1e9f;
  for (const DrivenSample& one : samples) {
    const DrivenPose& pose = one.bodies[rock];
    if (one.timerTicks < sample::kKickedRockTick) before = std::fmax(before, LevelDistance(pose.at, placed));
    lowest = std::fmin(lowest, pose.at.y - pose.ground - sample::kKickedRockHalfSize);
    highest = std::fmax(highest, pose.at.y - pose.ground - sample::kKickedRockHalfSize);
  }
  EXPECT_LT(before, 0.05f) << "still before the kick";
  const TEVector3& rested = last.bodies[rock].at;
  EXPECT_LT(rested.x, placed.x - 2.0f) << "rolled towards the marker";
  EXPECT_GT(rested.x, sample::kKickedRockTargetPosition[0] - 3.0f);
  EXPECT_NEAR(rested.z, placed.z, 0.3f) << "along the kick";
  EXPECT_GT(lowest, -0.05f);
  EXPECT_LT(highest, 0.3f) << "a level kick: it never left the ground";
  EXPECT_NE(last.bodies[rock].node, first.bodies[rock].node) << "its node moved with it";
  // Rolled, not slid: turned about the axis across its path (z, as it went
  // along x), by more than a radian at some reading.
  float largestTurn = 0.0f;
  for (const DrivenSample& one : samples) {
    const TEQuaternion& turn = one.bodies[rock].turn;
    const float sine = std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z);
    const float angle = 2.0f * std::atan2(sine, std::fabs(turn.w));
    largestTurn = std::fmax(largestTurn, angle);
    if (angle > 0.1f) {
      EXPECT_GT(std::fabs(turn.z), 0.9f * sine) << "at tick " << one.tick;
    }
  }
  EXPECT_GT(largestTurn, 1.0f);

  // The barrel fell from above the water into it and floats under it.
  EXPECT_GT(first.barrelHeight, sample::kWaterLevel);
  EXPECT_TRUE(last.barrelFloating);
  EXPECT_NEAR(last.barrelHeight, sample::kWaterLevel + sample::kFloatingBarrelOffset, 0.3f);

  for (const std::string& line : capture.Messages()) {
    EXPECT_EQ(std::string::npos, line.find("Script Syntax Error")) << line;
    EXPECT_EQ(std::string::npos, line.find("KickPhysicsDriverTowards")) << line;
  }
}

}  // namespace
#endif
