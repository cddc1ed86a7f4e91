// The sample map's driven bodies in the running program, headless at a
// fixed step, their poses read every 30 ticks: the crates dropped above the
// ground fall onto it and stay there; the rock lies still until the timer's
// script kicks it, then rolls level towards its marker and comes to rest;
// the nodes of both follow them in the grid; the barrel falls into the
// basin and floats under the surface; the PX objects, woken by the weights
// dropped onto them, fall onto the ground with their entities following
// their actors; the ruin's weight rests on its block; the urn's burst is
// posted to the main thread.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "game/Objects/CustomObject.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Physics/DebrisComponents.h"
#include "game/Physics/FloatingDriver.h"
#include "game/Physics/PXObject.h"
#include "game/Physics/PhysicsComponents.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "render/Models/REModelResource.h"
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

// A PX object's entity and its actor's pose, and the weight dropped on it.
struct PXPose {
  TEVector3 at = {0.0f, 0.0f, 0.0f}, actorAt = {0.0f, 0.0f, 0.0f};
  TEQuaternion turn = {0.0f, 0.0f, 0.0f, 1.0f}, actorTurn = {0.0f, 0.0f, 0.0f, 1.0f};
  float ground = 0.0f;
  bool hasActor = false;
  TEVector3 weightAt = {0.0f, 0.0f, 0.0f};
};

struct DrivenSample {
  int32_t tick = 0, timerTicks = 0;
  DrivenPose bodies[kDrivenBodies];
  float barrelHeight = 0.0f;
  bool barrelFloating = false;
  PXPose px[sample::kPXObjectCount];
  TEVector3 ruinWeightAt = {0.0f, 0.0f, 0.0f};
  float ruinGround = 0.0f;
  TREOrientedBox ruinBox{};  // the ruin's model's box
};

// The particle explosions posted (the real post's result kept), with the
// timer's ticks at the time.
struct PostedBurst {
  TEVector3 at;
  float scale = 0.0f;
  bool hasModel = false;
  TREOrientedBox shardsBox{};  // the shards' model's box
  int32_t result = -1, timerTicks = 0;
};
std::mutex g_burstLock;
std::vector<PostedBurst> g_bursts;

int32_t RecordBurst(TKZWorld* world, TREModelResource* model, const PhysicsPose& pose,
                    TPhysicsParticleExplosionInfo* info, float scale) {
  PostedBurst burst;
  burst.at = pose.position;
  burst.scale = scale;
  burst.hasModel = info && info->model.GetResource();
  if (auto* shards = dynamic_cast<TREModelResource*>(burst.hasModel ? info->model.GetResource() : nullptr))
    burst.shardsBox = shards->box;
  burst.result = PostParticleExplosion(world, model, pose, info, scale);
  if (TKZMap* map = world ? world->GetMap() : nullptr)
    burst.timerTicks = map->GetGlobals().GetInt(samplescripts::kTicks, 0);
  std::lock_guard<std::mutex> guard(g_burstLock);
  g_bursts.push_back(burst);
  return burst.result;
}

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
  const auto at = [&](int32_t id) {
    auto* entity = dynamic_cast<TKZLocalEntity*>(entities.FindEntityById(id));
    return entity ? entity->GetWorldTransform().position : TEVector3{0.0f, 0.0f, 0.0f};
  };
  for (int32_t i = 0; i < sample::kPXObjectCount; ++i) {
    PXPose& pose = one.px[i];
    if (auto* px = dynamic_cast<TPXObjectE*>(entities.FindEntityById(sample::kFirstPXObjectId + i))) {
      pose.at = px->GetWorldTransform().position;
      pose.turn = px->GetWorldTransform().rotation;
      if (TPXCActor* actor = px->GetActor()) {
        pose.hasActor = true;
        pose.actorAt = actor->GetPose().position;
        pose.actorTurn = actor->GetPose().rotation;
      }
    }
    pose.ground = terrain ? terrain->GetHeight(pose.at.x, pose.at.z) : 0.0f;
    pose.weightAt = at(sample::kFirstPXWeightId + i);
  }
  one.ruinWeightAt = at(sample::kRuinWeightId);
  if (auto* ruin = dynamic_cast<TCustomOE*>(entities.FindEntityById(sample::kRuinId)))
    if (TCustomOR* resource = ruin->GetCustomResource())
      if (auto* model = dynamic_cast<TREModelResource*>(resource->modelLink.GetResource())) one.ruinBox = model->box;
  one.ruinGround = terrain ? terrain->GetHeight(one.ruinWeightAt.x, one.ruinWeightAt.z) : 0.0f;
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
  g_bursts.clear();
  TParticleExplosionComponentE::SetPost(&RecordBurst);
  EXPECT_EQ(WinMain(nullptr, nullptr, "--map Sample.vmp --headless --fixed-frame-step 33 --close-after-frames 660", 0),
            0);
  TParticleExplosionComponentE::SetPost(nullptr);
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

  // The PX objects: asleep where they were set down until the weights fell
  // on them, then on the ground with the weights on top (each shape as
  // tall as its group or its model's box), still; their entities at their
  // actors' poses at every reading.
  for (int32_t i = 0; i < sample::kPXObjectCount; ++i) {
    SCOPED_TRACE(i == 0 ? "the PX crate (OBJ group)" : "the PX barrel (model box)");
    const PXPose &start = first.px[i], &end = last.px[i];
    EXPECT_TRUE(start.hasActor && end.hasActor);
    EXPECT_NEAR(start.at.y - start.ground, sample::kPXObjectLift, 0.02f) << "asleep before the weight lands";
    EXPECT_NEAR(end.at.y - end.ground, 0.0f, 0.05f) << "fell onto the ground";
    EXPECT_LT(LevelDistance(end.at, start.at), 0.3f);
    EXPECT_NEAR(end.at.y, beforeLast.px[i].at.y, 0.01f);
    EXPECT_LT(LevelDistance(end.at, beforeLast.px[i].at), 0.01f);
    EXPECT_NEAR(end.weightAt.y - end.ground, sample::kPXObjectHeights[i], 0.05f) << "the weight on top";
    EXPECT_LT(LevelDistance(end.weightAt, end.at), 0.3f);
    if (!start.hasActor || !end.hasActor) continue;
    float apart = 0.0f;
    for (const DrivenSample& one : samples) {
      const PXPose& pose = one.px[i];
      apart = std::fmax(apart, std::hypot(LevelDistance(pose.at, pose.actorAt), pose.at.y - pose.actorAt.y));
    }
    EXPECT_LT(apart, 0.001f);
    EXPECT_NEAR(std::fabs(end.turn.x * end.actorTurn.x + end.turn.y * end.actorTurn.y +
                          end.turn.z * end.actorTurn.z + end.turn.w * end.actorTurn.w),
                1.0f, 1e-4f);
  }

  // The generated models' boxes are the boxes about their parts: the
  // ruin's three blocks, the urn's four shards (axes unturned).
  const auto expectBox = [](const TREOrientedBox& box, const TEVector3& centre, const TEVector3& half,
                            const char* what) {
    SCOPED_TRACE(what);
    const TEVector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int32_t a = 0; a < 3; ++a) {
      EXPECT_FLOAT_EQ(box.axes[a].x, axes[a].x);
      EXPECT_FLOAT_EQ(box.axes[a].y, axes[a].y);
      EXPECT_FLOAT_EQ(box.axes[a].z, axes[a].z);
    }
    EXPECT_NEAR(box.centre.x, centre.x, 1e-5f);
    EXPECT_NEAR(box.centre.y, centre.y, 1e-5f);
    EXPECT_NEAR(box.centre.z, centre.z, 1e-5f);
    EXPECT_NEAR(box.extents[0], half.x, 1e-5f);
    EXPECT_NEAR(box.extents[1], half.y, 1e-5f);
    EXPECT_NEAR(box.extents[2], half.z, 1e-5f);
  };
  {
    const float (*blocks)[4] = sample::kRuinBlocks;
    const float right = blocks[sample::kRuinBlockCount - 1][1], top = blocks[0][2], half = blocks[0][3];
    expectBox(first.ruinBox, {0.5f * right, 0.5f * top, 0.0f}, {0.5f * right, 0.5f * top, half}, "the ruin");
  }

  // The ruin's weight stays on its first block, as tall as the block: the
  // presence collides.
  EXPECT_NEAR(first.ruinWeightAt.y - first.ruinGround, sample::kRuinBlocks[0][2] + sample::kWeightDrop, 0.05f);
  EXPECT_NEAR(last.ruinWeightAt.y - last.ruinGround, sample::kRuinBlocks[0][2], 0.05f);
  EXPECT_NEAR(last.ruinWeightAt.y, beforeLast.ruinWeightAt.y, 0.01f);

  // The urn burst once, on the timer's sixth tick, at its place, at its
  // scale, with the shards, onto the core's ring.
  {
    std::lock_guard<std::mutex> burstGuard(g_burstLock);
    std::vector<PostedBurst> atUrn;
    for (const PostedBurst& burst : g_bursts)
      if (std::hypot(burst.at.x - sample::kUrnPosition[0], burst.at.z - sample::kUrnPosition[1]) < 0.1f)
        atUrn.push_back(burst);
    EXPECT_EQ(atUrn.size(), 1u);
    for (const PostedBurst& burst : atUrn) {
      EXPECT_EQ(burst.timerTicks, sample::kUrnTick);
      EXPECT_TRUE(burst.hasModel);
      expectBox(burst.shardsBox, {0.0f, 0.3f, 0.0f}, {0.2f, 0.3f, 0.2f}, "the urn's shards");
      EXPECT_FLOAT_EQ(burst.scale, 1.0f);
      EXPECT_EQ(burst.result, 0) << "posted to the main thread";
    }
  }

  for (const std::string& line : capture.Messages()) {
    EXPECT_EQ(std::string::npos, line.find("Script Syntax Error")) << line;
    EXPECT_EQ(std::string::npos, line.find("PX object")) << line;
    EXPECT_EQ(std::string::npos, line.find("Failed to parse OBJ")) << line;
    EXPECT_EQ(std::string::npos, line.find("KickPhysicsDriverTowards")) << line;
  }
}

}  // namespace
#endif
