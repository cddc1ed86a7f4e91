// The sample map's area markers in the running program: every character
// standing in the start area when the map starts raises its "OnEnter" once
// on the first tick (the resource's global script counts the entries in a
// map global), the non-rendering marker stays off, hiding nothing, and the
// ambient start marker at the start plays the ambient stream.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Objects/Areas/AreaMarkers.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleAreas.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

struct AreaTick {
  int32_t tick = 0;
  int32_t charactersInside = 0;  // by the area's own test of their spheres
  int32_t events = 0;            // the marker's raised enters and leaves
  int32_t counted = 0;           // the global script's count
  bool hiddenOn = true;
  uint8_t ambientPosted = 0;
  std::string ambientName;
};

struct AreasSeen {
  std::mutex lock;
  std::vector<AreaTick> ticks;
};

void SeeAreas(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& entities = world->GetEntityManager();
  auto* area = dynamic_cast<TAreaMarkerOE*>(entities.FindEntityById(sample::kStartAreaId));
  auto* hidden = dynamic_cast<TNonRenderingAreaMarkerOE*>(entities.FindEntityById(sample::kHiddenAreaId));
  if (!area || !area->IsActive() || !hidden) return;
  AreaTick one;
  one.tick = world->GetTickCount();
  TEObjectList characters;
  entities.CollectEntitiesOfClass(TCharacterE::kClassId, &characters);
  for (int32_t i = 0; i < characters.GetCount(); ++i) {
    auto* character = static_cast<TCharacterE*>(characters.GetItem(i));
    if (character->IsActive() && area->area.Contains(MakeRegionSphere(character, true))) ++one.charactersInside;
  }
  one.events = area->events;
  if (TKZMap* map = world->GetMap()) one.counted = map->GetGlobals().GetInt(sample::kAreaEnterCounter, 0);
  one.hiddenOn = hidden->on != 0 || hidden->inside.GetCount() != 0;
  one.ambientPosted = world->ambientPosted;
  one.ambientName = world->ambientStream.name;
  auto* seen = static_cast<AreasSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

class ThreadedSampleAreaTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleAreaTest, EachCharacterStandingInTheStartAreaEntersItOnce) {
  AreasSeen seen;
  PlayWithTickHook(&SeeAreas, &seen, seen.lock, [&] { return seen.ticks.size() >= 300; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GE(seen.ticks.size(), 2u);
  size_t at = 0;
  while (at < seen.ticks.size() && seen.ticks[at].events == 0) ++at;
  ASSERT_LT(at, seen.ticks.size()) << "no character entered";
  ASSERT_LE(at, 1u) << "the entries come with the first tick";
  const AreaTick& first = seen.ticks[at];
  EXPECT_GE(first.charactersInside, 5) << "the player's character and those about it";
  EXPECT_EQ(first.events, first.charactersInside) << "one enter each, on the first tick";
  int32_t enters = 0;
  for (const AreaTick& tick : seen.ticks) {
    EXPECT_FALSE(tick.hiddenOn) << tick.tick;
    enters = tick.events;
  }
  const AreaTick& last = seen.ticks.back();
  EXPECT_GE(last.counted, first.charactersInside) << "the global script ran for every enter";
  EXPECT_LE(last.counted, enters);
  // The ambient start marker at the start played its stream, once.
  EXPECT_EQ(last.ambientPosted, 1);
  EXPECT_EQ(last.ambientName, std::string(sample::kAmbientStreamFile));
}

}  // namespace
#endif
