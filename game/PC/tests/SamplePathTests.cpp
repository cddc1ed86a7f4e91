// The sample map's path markers in the running program: after start the
// smooth markers have their predecessors from the world's link pass, the
// fork's open next way-point is the marker of index 1, the terrain-export
// marker's box stands at its place and the media marker has its view and its
// sound settings; the map saved in the running game and read back keeps the
// links and indices.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

#include "game/Objects/Markers/MediaMarkers.h"
#include "game/Objects/Markers/TerrainExportMarkers.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SamplePaths.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplepathtest {
namespace {

// A marker's links and open index as stored: target ids 0-3, then the index.
using LinkState = std::vector<int32_t>;

// One snapshot of the path markers, filled by the tick hook and read by the test, both under the
// lock. Its starting values are ones the test's checks reject, so a tick that never published
// cannot pass for a good result.
struct PathsSeen {
  std::mutex lock;
  bool done = false;
  // A marker without predecessors gets no entry here, since entries are made by the first push;
  // looking one up with [] then yields an empty list.
  std::map<int32_t, std::vector<int32_t>> predecessors;  // smooth marker -> ids
  std::map<int32_t, int32_t> foundPredecessor;           // smooth marker -> FindPredecessor's id
  int32_t forkOpenNext = -1;
  int32_t rallyClass = 0;
  bool linkerGone = false;
  bool mediaView = false, mediaSound = false, mediaHidden = true;
  float boxCentreX = 0.0f, boxExtentY = 0.0f;
  std::map<int32_t, LinkState> links;
};

// A template because it serves both marker classes; it needs only their nextWaypoints and
// openIndex. The live markers and the reloaded ones go through it alike, so the two results can be
// compared directly.
template <class Marker>
LinkState StateOf(Marker* marker) {
  LinkState state;
  for (auto& link : marker->nextWaypoints) state.push_back(link.targetId);
  state.push_back(marker->openIndex);
  return state;
}

// Takes the snapshot all or nothing: it fills a local copy and leaves early if a marker is missing
// or not yet active, so the next tick starts afresh and the test never sees a half-filled state.
void SeePaths(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<PathsSeen*>(context);
  {
    // Held just for the flag, so the test's polling is not blocked while the entities are read.
    // Once a snapshot is done, later ticks leave it alone.
    std::lock_guard<std::mutex> guard(seen->lock);
    if (seen->done) return;
  }
  TKZEntityManager& entities = world->GetEntityManager();
  PathsSeen now;
  for (int32_t i = 0; i < sample::kPatrolCount; ++i) {
    auto* marker = dynamic_cast<TWaypointMarkerOE*>(entities.FindEntityById(sample::kFirstPatrolId + i));
    if (!marker || !marker->IsActive()) return;
    now.links[marker->id] = StateOf(marker);
    if (marker->id == sample::kPatrolForkId) {
      TWaypointMarkerOE* next = marker->GetOpenNextWaypoint();
      now.forkOpenNext = next ? next->id : -1;
    }
  }
  for (int32_t i = 0; i < sample::kSmoothCount; ++i) {
    auto* marker = dynamic_cast<TSmoothWaypointMarkerOE*>(entities.FindEntityById(sample::kFirstSmoothId + i));
    if (!marker || !marker->IsActive()) return;
    now.links[marker->id] = StateOf(marker);
    for (int32_t j = 0; j < marker->predecessors.GetCount(); ++j)
      now.predecessors[marker->id].push_back(marker->predecessors.GetMarker(j)->id);
    TSmoothWaypointMarkerOE* before = marker->FindPredecessor();
    now.foundPredecessor[marker->id] = before ? before->id : -1;
  }
  TKZEntity* rally = entities.FindEntityById(sample::kRallyPointId);
  now.rallyClass = rally ? static_cast<int32_t>(rally->GetClassId()) : 0;
  now.linkerGone = !world->waypointLinker;
  auto* terrain = dynamic_cast<TTerrainExportMarkerOE*>(entities.FindEntityById(sample::kTerrainExportId));
  auto* media = dynamic_cast<TMediaMarkerOE*>(entities.FindEntityById(sample::kMediaMarkerId));
  // The terrain marker need only exist, while the media marker must be active too.
  if (!terrain || !media || !media->IsActive()) return;
  now.boxCentreX = terrain->box.box.centre.x;
  now.boxExtentY = terrain->box.box.extents[1];
  now.mediaView = media->view.Get() != nullptr;
  now.mediaSound = media->sound.settings.GetTarget() != nullptr;
  now.mediaHidden = media->IsHiddenMarker();
  // Copied field by field, as the mutex makes the struct unassignable.
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->predecessors = now.predecessors;
  seen->foundPredecessor = now.foundPredecessor;
  seen->forkOpenNext = now.forkOpenNext;
  seen->rallyClass = now.rallyClass;
  seen->linkerGone = now.linkerGone;
  seen->mediaView = now.mediaView;
  seen->mediaSound = now.mediaSound;
  seen->mediaHidden = now.mediaHidden;
  seen->boxCentreX = now.boxCentreX;
  seen->boxExtentY = now.boxExtentY;
  seen->links = now.links;
  // Without a media view the snapshot is stored but not done, so a later tick overwrites it; the
  // wait thus lasts until the view has come.
  seen->done = now.mediaView;
}

class ThreadedSamplePathTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSamplePathTest, PathsAreLinkedAtStartAndKeepTheirLinksWhenSaved) {
  WriteSettings(true);
  WriteSample();
  PathsSeen seen;
  // Set before the map starts so that the first ticks are seen too. The hook keeps a bare pointer
  // to the local snapshot, hence its removal below.
  SetWorldTickHook(&SeePaths, &seen);
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    if (!HasFatalFailure()) {
      EXPECT_TRUE(FramesUntil(display, [&] {
        std::lock_guard<std::mutex> guard(seen.lock);
        return seen.done;
      }));
      TCore* core = display.GetCore();
      TERef command;
      TECreateObject<TKZSaveMapTCD>(command);
      command.As<TKZSaveMapTCD>()->fileName = "C:\\SavedPaths.vmp";
      // Reset before the command is posted: a signal left from earlier would end the wait at once,
      // and a reset after posting could wipe out the real one.
      core->ResetCompletion(kCompletionMapSaved);
      ASSERT_EQ(core->PostCommand(kCoreCommandSaveMap, command.Get(), kCompletionMapSaved), 0);
      // Frames keep running during the wait, and the result is read only after the signal.
      EXPECT_TRUE(FramesUntil(display, [&] { return core->GetCompletionEvent(kCompletionMapSaved).IsSignalled(); }));
      EXPECT_EQ(core->GetCompletionResult(kCompletionMapSaved), 0);
      CloseAndShutDown(display);
    }
    SetWorldTickHook(nullptr, nullptr);
  }
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_TRUE(seen.done);
  // The smooth markers form a chain, s0 to s1 to s2, so each predecessor list holds just the
  // marker before it and the first one's is empty.
  const int32_t s0 = sample::kFirstSmoothId, s1 = s0 + 1, s2 = s0 + 2;
  EXPECT_EQ(seen.predecessors[s1], std::vector<int32_t>{s0});
  EXPECT_EQ(seen.predecessors[s2], std::vector<int32_t>{s1});
  EXPECT_TRUE(seen.predecessors[s0].empty());
  EXPECT_EQ(seen.foundPredecessor[s2], s1);
  EXPECT_EQ(seen.foundPredecessor[s0], -1);
  EXPECT_TRUE(seen.linkerGone) << "a played world keeps no linker after its link pass";
  EXPECT_EQ(seen.forkOpenNext, sample::kPatrolForkOpenId);
  EXPECT_EQ(seen.rallyClass, static_cast<int32_t>(TRallyPointMarkerOE::kClassId));
  EXPECT_FLOAT_EQ(seen.boxCentreX, sample::kTerrainExportPosition[0]);
  // Extents are half sizes: a box 6 high would give 3.
  EXPECT_FLOAT_EQ(seen.boxExtentY, 0.5f * sample::kTerrainExportSizes[1]);
  EXPECT_TRUE(seen.mediaView) << "not hidden: its view comes as it enters";
  EXPECT_FALSE(seen.mediaHidden);
  EXPECT_TRUE(seen.mediaSound) << "the brazier's clang resolved against the world";
  ExpectEveryModuleDown();
  plat::ReleaseSingleInstance(kSingleInstanceName);

  // The display is gone by now, so what follows comes from the saved file alone.
  TERef loaded;
  bool fileProblem = false;
  ASSERT_EQ(LoadMapFile("C:\\SavedPaths.vmp", loaded, &fileProblem), 0);
  auto* map = loaded.As<TKZMap>();
  ASSERT_NE(map, nullptr);
  TKZLayer* base = map->GetLayerManager().GetLayers().FindById(TKZLayer::kBaseLayerId);
  ASSERT_NE(base, nullptr);
  std::map<int32_t, LinkState> reloaded;
  // Stays 0 if the first patrol marker is not found in the base layer.
  float delay = 0.0f;
  for (int32_t i = 0; i < base->entities.GetCount(); ++i) {
    TEObject* item = base->entities.GetItem(i);
    if (auto* waypoint = dynamic_cast<TWaypointMarkerOE*>(item)) {
      // The paths' own markers: not the rally point, nor other samples'
      // waypoints (the formation's).
      if (waypoint->id == sample::kRallyPointId || waypoint->id < sample::kFirstPatrolId ||
          waypoint->id > sample::kMediaMarkerId)
        continue;
      reloaded[waypoint->id] = StateOf(waypoint);
      if (waypoint->id == sample::kFirstPatrolId) delay = waypoint->nextDelay;
    } else if (auto* smooth = dynamic_cast<TSmoothWaypointMarkerOE*>(item)) {
      reloaded[smooth->id] = StateOf(smooth);
    }
  }
  // Compares ids as well as links, so a marker lost or added in saving fails too; this is why
  // foreign waypoints are skipped above.
  EXPECT_EQ(reloaded, seen.links);
  // The fork has two targets, its two free slots stay -1, and the open index comes last.
  EXPECT_EQ(reloaded[sample::kPatrolForkId],
            (LinkState{sample::kPatrolForkId + 1, sample::kPatrolForkOpenId, -1, -1, sample::kPatrolForkOpenIndex}));
  EXPECT_EQ(delay, sample::kPatrolDelay);
}

}  // namespace
}  // namespace samplepathtest
#endif
