// The sample map's props in the running program: the pressure plate loads
// bound with its plate component, which activates with its box in the
// world's region manager; two of the sample's minions brought onto it press
// it down, and its "On Down" script runs through the world's script manager
// and sets its global. The fountain's timed multimedia plays once it is in
// the world. The crate on the basin's floor rises to the water and bobs;
// the dock on its shore lists its docking zone in the world and pushes with
// its ship pusher; the deck's
// walk plane and the forced slide are registered with the world's planes.
#include <gtest/gtest.h>

#include <mutex>

#include "game/Components/MultimediaComponents.h"
#include "game/Components/PressurePlate.h"
#include "game/Components/ShipDock.h"
#include "game/Components/ShipPusher.h"
#include "game/Components/WalkPlanes.h"
#include "game/Components/WaterFloater.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/CustomObject.h"
#include "game/World/World.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleProps.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

// Shared between the tick hook, which fills it, and the test body, which reads it after play, both
// under the lock. The flags start false and the run counts at -1, so a plate that is never found
// or never goes down leaves values the expectations reject. Once done is set the hook changes
// nothing more, and the test reads the state of that last tick.
struct PlateSeen {
  std::mutex lock;
  bool found = false, bound = false, activated = false, inRegions = false;
  bool fountainHasMedia = false;
  int32_t maxCount = 0;
  int32_t downs = 0;
  int32_t runsBefore = -1, runsAfter = -1;
  bool globalSet = false;
  int32_t ticks = 0;
  bool done = false;
};

// Does nothing until the plate's owner is in the world and active. The first such tick takes the
// one-time facts; each tick after that moves the minions and samples the plate, until it has gone
// down or the tick limit is reached.
void SeePlate(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<PlateSeen*>(context);
  TKZEntityManager& entities = world->GetEntityManager();
  auto* owner = dynamic_cast<TLocalEntity*>(entities.FindEntityById(sample::kPlateId));
  std::lock_guard<std::mutex> guard(seen->lock);
  if (!owner || !owner->IsActive() || seen->done) return;
  TPressurePlateCE* plate = nullptr;
  // Components form a linked chain, searched by class id. The loop does not stop at a match, so
  // with several the last one would be used.
  for (TKZEComponentE* c = owner->GetFirstComponent(); c; c = c->GetNext())
    if (c->IsKindOf(TPressurePlateCE::kClassId)) plate = static_cast<TPressurePlateCE*>(c);
  // Taken once, before this hook has moved any minion, so these facts describe the plate as the
  // map loaded it.
  if (!seen->found) {
    seen->found = true;
    seen->bound = owner->resource != nullptr;
    seen->activated = plate && plate->IsActivated();
    // Compares addresses: the region must belong to this very world's region manager, not merely
    // have some owner.
    seen->inRegions = plate && plate->region.owner == &entities.GetRegionManager();
    if (auto* fountain = dynamic_cast<TLocalEntity*>(entities.FindEntityById(sample::kFountainId)))
      for (TKZEComponentE* c = fountain->GetFirstComponent(); c; c = c->GetNext())
        if (c->IsKindOf(TMultimediaComponentE::kClassId))
          seen->fountainHasMedia = static_cast<TMultimediaComponentE*>(c)->playing != 0;
  }
  // Without the component there is nothing to wait for. Play ends here with found true but
  // activated and inRegions still false, so the test fails on those.
  if (!plate) {
    seen->done = true;
    return;
  }
  // Two of the sample's minions stand on the plate every tick until it is
  // down: the region manager reports their entry as they arrive.
  TKZTransform at;
  at.position = {sample::kPlatePosition[0], sample::kPlatePosition[1], sample::kPlatePosition[2]};
  for (int32_t id : {sample::kPlainBrownMinionId, sample::kRedMinionId})
    if (auto* minion = dynamic_cast<TKZLocalEntity*>(entities.FindEntityById(id))) {
      // Starts from the minion's present transform and replaces only the position, so the rest of
      // it is kept.
      TKZTransform moved = minion->GetWorldTransform();
      moved.position = at.position;
      minion->SetWorldTransform(moved, true);
    }
  TKZScriptManager* scripts = world->GetScriptManager();
  // The baseline for runsAfter. The check for a negative value keeps the first count read, since
  // later ticks would otherwise overwrite it.
  if (seen->runsBefore < 0 && scripts) seen->runsBefore = scripts->GetRunCount();
  // Keeps the peak. The test compares it for equality, so too many on the plate would fail as well
  // as too few.
  if (plate->count > seen->maxCount) seen->maxCount = plate->count;
  seen->downs = plate->fired[TPressurePlateCRSC::kOnDown];
  // The first tick that shows a press is also the last one looked at: run count and global are
  // both read now, with no second look. The script therefore has to have run by the time this hook
  // sees the press.
  if (seen->downs > 0 && scripts) {
    seen->runsAfter = scripts->GetRunCount();
    if (TKZMap* map = world->GetMap()) {
      TKZPropertyList& globals = map->GetGlobals();
      seen->globalSet = globals.GetType(sample::kPlateDownGlobal) >= 0 && globals.GetBool(sample::kPlateDownGlobal, false);
    }
    seen->done = true;
  }
  // Ends the play at the 601st counted tick if the plate never goes down, so the test fails on its
  // expectations instead of waiting on.
  if (++seen->ticks > 600) seen->done = true;
}

class ThreadedSamplePropTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSamplePropTest, MinionsOnThePlatePressItDownAndItsScriptRuns) {
  PlateSeen seen;
  // The hook writes into this local through a raw pointer, so it must outlive every call of the
  // hook. The condition takes no lock of its own; the mutex is handed over beside it.
  PlayWithTickHook(&SeePlate, &seen, seen.lock, [&] { return seen.done; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_TRUE(seen.found) << "the plate is in the played map";
  EXPECT_TRUE(seen.bound);
  EXPECT_TRUE(seen.activated);
  EXPECT_TRUE(seen.inRegions) << "its box is in the world's region manager";
  EXPECT_TRUE(seen.fountainHasMedia) << "the fountain's timed multimedia plays from its activation";
  EXPECT_EQ(seen.maxCount, sample::kPlateEntitiesNeeded) << "both minions press it";
  EXPECT_EQ(seen.downs, 1);
  EXPECT_GT(seen.runsAfter, seen.runsBefore) << "On Down hands its script to the script manager";
  EXPECT_TRUE(seen.globalSet) << "the script ran";
}

// Filled under the lock by SeeFloatingCrate. Apart from firstY and bobbingFrom, which keep their
// first reading, most values are overwritten each tick, so the test sees the last tick's. A
// bobbingFrom of -1 means the crate has not begun to bob.
struct FloatSeen {
  std::mutex lock;
  bool found = false, scheduled = false;
  int32_t ticks = 0, bobbingFrom = -1;
  float firstY = 0.0f, lastY = 0.0f, floatHeight = 0.0f, waterHeight = 0.0f;
  float lastRise = -1.0e30f;
  int32_t dockZones = 0;
  TEVector3 zoneCentre = {0.0f, 0.0f, 0.0f};
  float zoneRadius = 0.0f;
  bool deckRegistered = false, slideActive = false, pusherScheduled = false;
  int32_t deckLayer = -1;
  TEVector3 deckAt = {0.0f, 0.0f, 0.0f};
  bool sankWhileRising = false;
  bool done = false;
};

// Gathers the crate, deck, dock and slide in one run. All of it waits on the crate: until that is
// active the others are not looked at either.
void SeeFloatingCrate(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<FloatSeen*>(context);
  auto* crate = dynamic_cast<TCustomOE*>(world->GetEntityManager().FindEntityById(sample::kFloatingCrateId));
  std::lock_guard<std::mutex> guard(seen->lock);
  if (!crate || !crate->IsActive() || seen->done) return;
  TWaterFloaterCE* floater = nullptr;
  for (TKZEComponentE* c = crate->GetFirstComponent(); c; c = c->GetNext())
    if (c->IsKindOf(TWaterFloaterCE::kClassId)) floater = static_cast<TWaterFloaterCE*>(c);
  const float y = crate->GetWorldTransform().position.y;
  // Here found depends on the floater, not only on the crate: a crate without one ends the play
  // with found false, and the test stops at its first assertion.
  if (!seen->found) {
    seen->found = floater != nullptr;
    seen->firstY = y;
  }
  if (!floater) {
    seen->done = true;
    return;
  }
  seen->scheduled = (floater->flags & TKZEComponentE::kFlagScheduled) != 0;
  TKZEntityManager& entities = world->GetEntityManager();
  if (auto* deck = dynamic_cast<TKZEntity*>(entities.FindEntityById(sample::kDeckId)))
    for (TKZEComponentE* c = deck->GetFirstComponent(); c; c = c->GetNext())
      if (c->IsKindOf(TDynamicWalkplaneCE::kClassId)) {
        auto* plane = static_cast<TDynamicWalkplaneCE*>(c);
        seen->deckRegistered = plane->IsRegistered();
        seen->deckLayer = plane->GetPlane().layerId;
        seen->deckAt = plane->GetPlane().GetPosition();
      }
  if (auto* dock = dynamic_cast<TKZEntity*>(entities.FindEntityById(sample::kDockId)))
    for (TKZEComponentE* c = dock->GetFirstComponent(); c; c = c->GetNext())
      if (c->IsKindOf(TShipPushCE::kClassId)) seen->pusherScheduled = (c->flags & TKZEComponentE::kFlagScheduled) != 0;
  if (auto* slide = dynamic_cast<TKZEntity*>(entities.FindEntityById(sample::kSlideId)))
    for (TKZEComponentE* c = slide->GetFirstComponent(); c; c = c->GetNext())
      if (c->IsKindOf(TForcedSlideDWPCE::kClassId)) {
        auto* forced = static_cast<TForcedSlideDWPCE*>(c);
        // Four conditions in one flag, with speed and mode compared exactly; if any one fails,
        // slideActive is false for this tick.
        seen->slideActive = forced->IsActive() && forced->strength == sample::kSlideSpeed &&
                            forced->mode == sample::kSlideDirection && forced->IsRegistered();
      }
  if (auto* game = dynamic_cast<TWorld*>(world)) {
    // Reset before counting, as the hook runs every tick: one zone seen over 100 ticks must give
    // 1, not 100.
    seen->dockZones = 0;
    for (TDockingZone* zone : game->dockingZones)
      if (zone->owner && zone->owner->id == sample::kDockId) {
        ++seen->dockZones;
        zone->GetWorldPlacement(&seen->zoneCentre, nullptr);
        seen->zoneRadius = zone->radius;
      }
  }
  seen->floatHeight = floater->floatHeight;
  seen->waterHeight = crate->waterHeight;
  seen->lastY = y;
  // Keeps the index of the first bobbing tick, counted from 0 because ticks is raised only further
  // down.
  if (floater->bobbing && seen->bobbingFrom < 0) seen->bobbingFrom = seen->ticks;
  if (y < seen->lastRise) seen->sankWhileRising = seen->bobbingFrom < 0;
  seen->lastRise = y;
  ++seen->ticks;
  // Watches the bobbing for 30 more ticks, so that lastY is a height from the bobbing and not from
  // the rise. With bobbingFrom at 40, ticks reaches 71 at the end of tick 70 and play ends; a
  // crate that never bobs ends it at 900.
  if (seen->ticks >= 900 || (seen->bobbingFrom >= 0 && seen->ticks > seen->bobbingFrom + 30)) seen->done = true;
}

TEST_F(ThreadedSamplePropTest, TheBasinsCrateFloatsTheDockListsItsZoneAndTheWalkPlanesAreInTheWorld) {
  FloatSeen seen;
  PlayWithTickHook(&SeeFloatingCrate, &seen, seen.lock, [&] { return seen.done; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_TRUE(seen.found) << "the crate with its floater is in the played map";
  EXPECT_TRUE(seen.scheduled) << "over the basin's water cells";
  EXPECT_NEAR(seen.firstY, sample::kFloatingCratePosition[1], 0.1f) << "it starts on the floor";
  EXPECT_FLOAT_EQ(seen.floatHeight, 15.0f + sample::kFloatingCrateOffset) << "the map's water level and the offset";
  // 6.7 m at 2 m/s of the ticks' time, never sinking on the way.
  EXPECT_GT(seen.bobbingFrom, 20) << "it rises over many ticks";
  EXPECT_FALSE(seen.sankWhileRising);
  // The tolerance leaves room for the bobbing, since play may end at any point of its swing.
  EXPECT_NEAR(seen.lastY, seen.floatHeight, 0.5f) << "it bobs about the float height";
  EXPECT_LT(seen.waterHeight, 1.0e30f) << "the crate knows the water under it";
  EXPECT_EQ(seen.dockZones, 1) << "the dock's zone in the world's list";
  // A plain sum of the dock's position and the zone's own centre along z. The height below is
  // instead compared with the water level of 15.
  EXPECT_NEAR(seen.zoneCentre.z, sample::kDockPosition[2] + sample::kDockZoneCentre[2], 0.01f);
  EXPECT_NEAR(seen.zoneCentre.y, 15.0f, 0.01f) << "on the water";
  EXPECT_EQ(seen.zoneRadius, sample::kDockZoneRadius);
  EXPECT_TRUE(seen.pusherScheduled) << "the dock's continuous pusher runs from its activation";
  EXPECT_TRUE(seen.deckRegistered) << "the deck's plane in the world's walk planes";
  EXPECT_GE(seen.deckLayer, 128);
  EXPECT_NEAR(seen.deckAt.x, sample::kDeckPosition[0], 0.01f) << "placed by its owner";
  EXPECT_NEAR(seen.deckAt.z, sample::kDeckPosition[2], 0.01f);
  EXPECT_TRUE(seen.slideActive) << "the forced slide with its resource's speed and direction";
}

}  // namespace
#endif
