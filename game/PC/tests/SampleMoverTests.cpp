// The sample map's script-driven movers in the running program, headless at
// a fixed step with scripted input: once the sample quest's first task is
// done the gate wing turns open and stands a quarter turn from its shut
// orientation, its finish script moving the quest marker on and linking it
// to the quest; the platform travels round its circular path, reaching its
// four points in their order loop after loop; and the timer's script counts
// the enemies the shrine's enumerator holds.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/SampleMovers.h"
#include "testsupport/SampleProgression.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

constexpr float kDegreesPerRadian = 57.2957795f;
// A corner counts as reached within a tick's travel of it (4 m/s for 33 ms).
constexpr float kCornerReach = 0.2f;

struct MoversSeen {
  std::mutex lock;
  int32_t ticks = 0;
  // The wing's turn from its shut orientation (degrees) and the |y| of its
  // axis: on the tick the task was first seen done and on the last tick.
  float wingAtTaskDone = -1.0f, wingLast = -1.0f, wingAxisUp = 0.0f;
  bool taskDone = false, openGlobal = false;
  int32_t openSinceTick = -1;
  // The platform's corners in the order it reached them (repeats of the
  // corner it stands at are not counted again).
  std::vector<int32_t> corners;
  float platformOffPath = 0.0f;  // its greatest distance from the square's edges
  // The quest marker's place and its link's record kind once the wing is open.
  float markerX = 0.0f, markerZ = 0.0f;
  bool markerOnQuest = false, markerOnTaskFirst = false;
  int32_t enemies = -1;
};

// The turn (degrees) of the orientation from the identity and its axis's
// vertical part.
void TurnOf(const TEQuaternion& q, float* degrees, float* axisUp) {
  const float w = std::fmin(1.0f, std::fabs(q.w));
  *degrees = 2.0f * std::acos(w) * kDegreesPerRadian;
  const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  *axisUp = s > 1e-6f ? std::fabs(q.y) / s : 0.0f;
}

// The square's edges: x in [118, 122] at z 42 or 46, or z in [42, 46] at
// x 118 or 122.
float OffSquare(float x, float z) {
  const float minX = sample::kPlatformPoints[0][0], maxX = sample::kPlatformPoints[1][0];
  const float minZ = sample::kPlatformPoints[0][1], maxZ = sample::kPlatformPoints[2][1];
  const float alongX = std::fmin(std::fabs(z - minZ), std::fabs(z - maxZ)) + std::fmax(0.0f, std::fmax(minX - x, x - maxX));
  const float alongZ = std::fmin(std::fabs(x - minX), std::fabs(x - maxX)) + std::fmax(0.0f, std::fmax(minZ - z, z - maxZ));
  return std::fmin(alongX, alongZ);
}

void SeeMovers(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* game = dynamic_cast<TWorld*>(world);
  TKZEntityManager& entities = world->GetEntityManager();
  auto* wing = dynamic_cast<TKZLocalEntity*>(entities.FindEntityById(sample::kGateWingId));
  auto* platform = dynamic_cast<TKZLocalEntity*>(entities.FindEntityById(sample::kPlatformId));
  auto* marker = dynamic_cast<TLocalEntity*>(entities.FindEntityById(sample::kQuestMarkerId));
  TKZMap* map = world->GetMap();
  if (!game || !wing || !platform || !marker || !map) return;
  TPlayerTower* tower = game->GetFirstPlayerTower();
  TQuestSettings* quest = tower ? tower->FindQuestSettings(sampleprogression::kQuest) : nullptr;
  TTaskSettings* task = quest ? quest->FindTask(sampleprogression::kGateTask) : nullptr;
  TKZPropertyList& globals = map->GetGlobals();
  auto* seen = static_cast<MoversSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  ++seen->ticks;
  float degrees = 0.0f, up = 0.0f;
  TurnOf(wing->worldTransform.rotation, &degrees, &up);
  if (!seen->taskDone && task && tower->GetQuestTaskCompleted(quest, task)) {
    seen->taskDone = true;
    seen->wingAtTaskDone = degrees;
  }
  seen->wingLast = degrees;
  seen->wingAxisUp = up;
  auto* shown = marker->minimapMarker.As<TMinimapMarkerE>();
  if (shown && shown->quest.target && shown->quest.target == task) seen->markerOnTaskFirst = true;
  if (globals.GetType(sample::kGateWingOpenGlobal) >= 0 && globals.GetBool(sample::kGateWingOpenGlobal, false)) {
    if (!seen->openGlobal) seen->openSinceTick = seen->ticks;
    seen->openGlobal = true;
    seen->markerX = marker->worldTransform.position.x;
    seen->markerZ = marker->worldTransform.position.z;
    seen->markerOnQuest = shown && quest && shown->quest.target == quest;
  }
  if (globals.GetType(sample::kEnumeratedEnemiesGlobal) >= 0)
    seen->enemies = globals.GetInt(sample::kEnumeratedEnemiesGlobal, -2);
  const TEVector3& at = platform->worldTransform.position;
  seen->platformOffPath = std::fmax(seen->platformOffPath, OffSquare(at.x, at.z));
  for (int32_t i = 0; i < sample::kPlatformPointCount; ++i) {
    const float dx = at.x - sample::kPlatformPoints[i][0], dz = at.z - sample::kPlatformPoints[i][1];
    if (std::sqrt(dx * dx + dz * dz) <= kCornerReach && (seen->corners.empty() || seen->corners.back() != i))
      seen->corners.push_back(i);
  }
}

class ThreadedSampleMoverTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleMoverTest, TheWingOpensAQuarterTurnAndThePlatformLoopsItsFourPointsInOrder) {
  MoversSeen seen;
  testsupport::DebugCapture capture;
  WriteSettings(true);
  WriteSample();
  // The avatar walks a few steps along its lane meanwhile, away from both.
  std::ofstream(folder_.Host("keys.txt")) << "400 key W 1\n420 key W 0\n";
  SetWorldTickHook(&SeeMovers, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map Sample.vmp --headless --fixed-frame-step 33 --input-script keys.txt "
                    "--close-after-frames 800",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GT(seen.ticks, 0) << "the movers are in the played map";
  ASSERT_TRUE(seen.taskDone) << "the sample quest's first task was completed";
  EXPECT_LT(seen.wingAtTaskDone, 1.0f) << "the wing stood shut until the task was done";
  ASSERT_TRUE(seen.openGlobal) << "the wing's finish script ran";
  EXPECT_NEAR(seen.wingLast, sample::kGateWingOpenDegrees, 0.5f) << "open, and it stays there";
  EXPECT_GT(seen.wingAxisUp, 0.999f) << "turned about the up axis";
  EXPECT_GT(seen.ticks - seen.openSinceTick, 30) << "watched a while after it opened";
  EXPECT_TRUE(seen.markerOnTaskFirst) << "the marker followed the first task while the gate was shut";
  EXPECT_NEAR(seen.markerX, sample::kQuestMarkerMovedPosition[0], 0.01f);
  EXPECT_NEAR(seen.markerZ, sample::kQuestMarkerMovedPosition[1], 0.01f);
  EXPECT_TRUE(seen.markerOnQuest) << "then the quest";
  EXPECT_EQ(sample::kEnumeratedEnemies, seen.enemies) << "the archers and their captain about the shrine";
  // Two loops and more, each corner after the one before it.
  ASSERT_GE(seen.corners.size(), 2u * sample::kPlatformPointCount + 1) << "over " << seen.ticks << " ticks";
  for (size_t k = 1; k < seen.corners.size(); ++k)
    EXPECT_EQ(seen.corners[k], (seen.corners[k - 1] + 1) % sample::kPlatformPointCount) << "corner " << k;
  EXPECT_LT(seen.platformOffPath, 0.01f) << "on the square's edges throughout";
  // No lookup of the scripts' movers, marker or shrine failed.
  for (const std::string& line : capture.Messages()) {
    EXPECT_EQ(std::string::npos, line.find("Script Syntax Error")) << line;
    for (const char* name : {sample::kGateWingAlias, sample::kPlatformAlias, sample::kPlatformPathAlias,
                             sample::kQuestMarkerAlias, "#1132", "SEEKER"})
      EXPECT_EQ(std::string::npos, line.find(name)) << line;
  }
}

}  // namespace
#endif
