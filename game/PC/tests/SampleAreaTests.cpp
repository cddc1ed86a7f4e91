// The sample map's area markers in the running program: the characters
// the player's spawn brought into the start area enter it once and, standing
// still, raise nothing more (the group's minions walking in to follow raise
// their enters); moved
// out and back, the player's character raises its "OnEnter" (the
// resource's global script counts the entries in a map global), the non-rendering marker stays off, hiding nothing, and the
// ambient start marker at the start plays the ambient stream.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Entity/Values/SharedOperations.h"
#include "game/Objects/Areas/AreaMarkers.h"
#include "game/Objects/Areas/BarrierMarkers.h"
#include "game/Objects/Areas/Triggers.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleAreas.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleGroup.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

struct AreaTick {
  int32_t tick = 0;
  int32_t charactersInside = 0;  // by the area's own test of their spheres
  int32_t followersInside = 0;   // of them the player group's minions
  int32_t events = 0;            // the marker's raised enters and leaves
  int32_t counted = 0;           // the global script's count
  bool hiddenOn = true;
  uint8_t ambientPosted = 0;
  std::string ambientName;
  int32_t barrierState = -1;
  int32_t crossings = 0;      // the two-zone trigger's events
  int32_t oozeEvents = 0;
  int32_t oozeCharacters = 0;
  int32_t viewFlags = -1;     // the visibility trigger's flags, one a player
  int32_t viewEvents = 0;
};

struct AreasSeen {
  std::mutex lock;
  TEVector3 start = {0.0f, 0.0f, 0.0f};
  std::vector<AreaTick> ticks;
};

// The player's character is moved out of the start areas at tick 10 and
// back to its start at tick 20: the placed characters standing in them
// since the map started raise nothing, the return raises the enters.
constexpr int32_t kMoveOutTick = 10;
constexpr int32_t kMoveBackTick = 20;
// Then it walks the triggers: behind the two-zone trigger's plane and in
// front of it, back to its start, into the barrier's warning sphere, back,
// into the ooze and back.
constexpr int32_t kBehindPlaneTick = 30;
constexpr int32_t kBeforePlaneTick = 40;
constexpr int32_t kIntoWarningTick = 60;
constexpr int32_t kIntoOozeTick = 80;
constexpr int32_t kStartAgainTicks[] = {50, 70, 90};
// Last it goes to the visibility trigger's corner, the camera after it.
constexpr int32_t kToCornerTick = 100;

void SeeAreas(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& entities = world->GetEntityManager();
  auto* area = dynamic_cast<TAreaMarkerOE*>(entities.FindEntityById(sample::kStartAreaId));
  auto* hidden = dynamic_cast<TNonRenderingAreaMarkerOE*>(entities.FindEntityById(sample::kHiddenAreaId));
  TCharacterE* avatar = programtest::SampleAvatar(world);
  if (!area || !area->IsActive() || !hidden || !avatar) return;
  auto* seen = static_cast<AreasSeen*>(context);
  AreaTick one;
  {
    std::lock_guard<std::mutex> guard(seen->lock);
    one.tick = static_cast<int32_t>(seen->ticks.size());
    if (one.tick == kMoveOutTick) seen->start = avatar->GetWorldTransform().position;
  }
  if (one.tick == kMoveOutTick) {
    const TEVector3 at = avatar->GetWorldTransform().position;
    SetEntityWorldPosition(avatar, {at.x, at.y, at.z + 20.0f});
  } else if (one.tick == kMoveBackTick) {
    SetEntityWorldPosition(avatar, seen->start);
  }
  const TEVector3 at = avatar->GetWorldTransform().position;
  if (one.tick == kBehindPlaneTick || one.tick == kBeforePlaneTick) {
    const float z = sample::kTwoZonePosition[1] + (one.tick == kBehindPlaneTick ? -2.0f : 2.0f);
    SetEntityWorldPosition(avatar, {sample::kTwoZonePosition[0], at.y, z});
  } else if (one.tick == kIntoWarningTick) {
    SetEntityWorldPosition(avatar, {sample::kBarrierPosition[0], at.y, sample::kBarrierPosition[1] - 12.0f});
  } else if (one.tick == kIntoOozeTick) {
    SetEntityWorldPosition(avatar, {sample::kOozePosition[0], at.y, sample::kOozePosition[1]});
  }
  auto* view = dynamic_cast<TVisibilityTriggerOE*>(entities.FindEntityById(sample::kVisibilityId));
  if (one.tick == kToCornerTick && view) {
    // West of it and level with it: the camera comes from the west, behind
    // the character, and looks over it at the trigger.
    const TEVector3 trigger = view->GetWorldTransform().position;
    SetEntityWorldPosition(avatar, {trigger.x - 8.0f, trigger.y, trigger.z});
  }
  for (int32_t again : kStartAgainTicks)
    if (one.tick == again) SetEntityWorldPosition(avatar, seen->start);
  if (auto* barrier = dynamic_cast<TBarrierAreaMarkerOE*>(entities.FindEntityById(sample::kBarrierId)))
    one.barrierState = barrier->GetStateIndex();
  if (auto* gate = dynamic_cast<TTwoZoneTriggerOE*>(entities.FindEntityById(sample::kTwoZoneId)))
    one.crossings = gate->events;
  if (auto* ooze = dynamic_cast<TOozeTriggerOE*>(entities.FindEntityById(sample::kOozeId))) {
    one.oozeEvents = ooze->events;
    one.oozeCharacters = ooze->characters;
  }
  if (view) {
    one.viewFlags = static_cast<int32_t>(view->visible.size());
    one.viewEvents = view->events;
  }
  TEObjectList characters;
  entities.CollectEntitiesOfClass(TCharacterE::kClassId, &characters);
  for (int32_t i = 0; i < characters.GetCount(); ++i) {
    auto* character = static_cast<TCharacterE*>(characters.GetItem(i));
    if (!character->IsActive() || !area->area.Contains(MakeRegionSphere(character, true))) continue;
    ++one.charactersInside;
    if (character->id >= sample::kFirstGroupMinionId &&
        character->id < sample::kFirstGroupMinionId + sample::kGroupMinionCount)
      ++one.followersInside;
  }
  one.events = area->events;
  if (TKZMap* map = world->GetMap()) one.counted = map->GetGlobals().GetInt(sample::kAreaEnterCounter, 0);
  one.hiddenOn = hidden->on != 0 || hidden->inside.GetCount() != 0;
  one.ambientPosted = world->ambientPosted;
  one.ambientName = world->ambientStream.name;
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

class ThreadedSampleAreaTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleAreaTest, StandingStillRaisesNothingAndTheReturningCharacterEnters) {
  AreasSeen seen;
  PlayWithTickHook(&SeeAreas, &seen, seen.lock, [&] { return seen.ticks.size() >= 300; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GE(seen.ticks.size(), 300u);
  const AreaTick& first = seen.ticks.front();
  EXPECT_GE(first.charactersInside, 5) << "the player's character and those about it";
  // The player's spawn at map start brings the new avatar and the members
  // it places round it into the start area and the ambient start marker:
  // they enter in the first ticks, and standing still after that raises
  // nothing more.
  constexpr int32_t kEnteredTick = 3;
  const int32_t entered = seen.ticks[kEnteredTick].events;
  EXPECT_GE(entered, 1) << "the spawned avatar entered the start area";
  for (const AreaTick& tick : seen.ticks) {
    EXPECT_FALSE(tick.hiddenOn) << tick.tick;
    if (tick.tick >= kEnteredTick && tick.tick <= kMoveOutTick) {
      // The group's minions walk from their places outside to follow the
      // player's character: each that came in may raise its enter.
      EXPECT_LE(tick.events - entered, tick.followersInside - seen.ticks[kEnteredTick].followersInside)
          << "standing still since they entered: tick " << tick.tick;
      EXPECT_GE(tick.events, entered) << tick.tick;
      EXPECT_EQ(tick.ambientPosted, 1) << tick.tick;
    }
  }
  const AreaTick& last = seen.ticks.back();
  EXPECT_GT(last.events, entered) << "the returning character entered again";
  EXPECT_GE(last.counted, 1) << "the returning character's enter ran the global script";
  EXPECT_LE(last.counted, last.events);
  // The ambient start marker at the start played its stream, once (as the
  // spawned avatar came in).
  EXPECT_EQ(last.ambientPosted, 1);
  EXPECT_EQ(last.ambientName, std::string(sample::kAmbientStreamFile));
}

TEST_F(ThreadedSampleAreaTest, ThePlayersCharacterMeetsTheBarrierAndTheTriggers) {
  AreasSeen seen;
  // On the fixed clock of 33 ms a frame, each frame held to its tick: which
  // tick a move lands on and how long the ticks after it last do not follow
  // the machine's load.
  PlayWithTickHook(&SeeAreas, &seen, seen.lock, [&] { return seen.ticks.size() >= 150; }, 33000);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GE(seen.ticks.size(), 150u);
  auto at = [&](int32_t tick) -> const AreaTick& { return seen.ticks[static_cast<size_t>(tick)]; };
  // The barrier: enabled and unwarned until the character stands in its
  // warning sphere, then warned until it leaves.
  EXPECT_EQ(at(kIntoWarningTick - 1).barrierState, 1);
  EXPECT_EQ(at(kIntoWarningTick + 5).barrierState, 2);
  EXPECT_EQ(at(kIntoOozeTick - 1).barrierState, 1);
  // The two-zone trigger: the step from behind its plane to before it is
  // one crossing.
  EXPECT_EQ(at(kBeforePlaneTick - 1).crossings, at(kBehindPlaneTick - 1).crossings);
  EXPECT_EQ(at(kBeforePlaneTick + 5).crossings, at(kBehindPlaneTick - 1).crossings + 1);
  // The ooze: "On First Enters" with the character inside, "On Last Leaves"
  // once it left.
  EXPECT_EQ(at(kIntoOozeTick - 1).oozeEvents, 0);
  EXPECT_EQ(at(kIntoOozeTick + 5).oozeEvents, 1);
  EXPECT_EQ(at(kIntoOozeTick + 5).oozeCharacters, 1);
  EXPECT_EQ(seen.ticks.back().oozeEvents, 2);
  EXPECT_EQ(seen.ticks.back().oozeCharacters, 0);
  // The visibility trigger keeps a flag for the one player and fires.
  EXPECT_EQ(seen.ticks.back().viewFlags, 1);
  // The player's view (its frustum as the simulation holds it) took the
  // trigger in at least once as the character went about.
  EXPECT_GE(seen.ticks.back().viewEvents, 1);
}

}  // namespace
#endif
