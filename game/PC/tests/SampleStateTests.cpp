// The sample map's state objects in the running program: the gate starts in
// its default state with its activation, shows that state's own model and
// goes from the activation to the idle phase once its second is over; the
// timer's script pulls the lever by alias, whose global script counts the
// pull in a map global.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Objects/States/DamageDealer.h"
#include "game/Objects/States/Trigger.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleStates.h"
#include "testsupport/SampleTerrain.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

struct StateTick {
  int64_t time = 0;
  int32_t gateState = -2;
  int32_t gatePhase = -1;
  bool gateShowsOwnModel = false;
  bool leverIsTrigger = false;
  int32_t pulls = 0;
};

struct StatesSeen {
  std::mutex lock;
  std::vector<StateTick> ticks;
};

void SeeStates(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* gate = dynamic_cast<TStateOE*>(world->GetEntityManager().FindEntityById(sample::kStateGateId));
  auto* lever = world->GetEntityManager().FindEntityById(sample::kStateLeverId);
  if (!gate || !gate->IsActive()) return;
  StateTick one;
  one.time = world->GetCurrentTime();
  one.gateState = gate->GetStateIndex();
  one.gatePhase = gate->animationState.phase;
  TCustomOR* custom = gate->GetCustomResource();
  one.gateShowsOwnModel = gate->GetStateModel() && custom && gate->GetStateModel() != custom->GetModel();
  one.leverIsTrigger = lever && lever->IsKindOf(TTriggerOE::kClassId) && lever->IsActive();
  if (TKZMap* map = world->GetMap()) one.pulls = map->GetGlobals().GetInt(sample::kStateLeverCounter, 0);
  auto* seen = static_cast<StatesSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

class ThreadedSampleStateTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleStateTest, TheGateOpensIntoItsDefaultStateAndTheTimerPullsTheLever) {
  StatesSeen seen;
  PlayWithTickHook(&SeeStates, &seen, seen.lock, [&] {
    return !seen.ticks.empty() && seen.ticks.back().pulls > 0 &&
           seen.ticks.back().time - seen.ticks.front().time > sample::kStateGateActivation + 100000;
  });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_FALSE(seen.ticks.empty());
  const StateTick& first = seen.ticks.front();
  EXPECT_EQ(first.gateState, sample::kStateGateDefaultState);
  EXPECT_EQ(first.gatePhase, TAnimationStateE::kPhaseActivation);
  EXPECT_TRUE(first.gateShowsOwnModel) << "state 1's model, not the resource's";
  EXPECT_TRUE(first.leverIsTrigger);
  EXPECT_EQ(first.pulls, 0);
  const StateTick& last = seen.ticks.back();
  EXPECT_EQ(last.gateState, sample::kStateGateDefaultState);
  EXPECT_EQ(last.gatePhase, TAnimationStateE::kPhaseIdle) << "the activation's second is over";
  EXPECT_EQ(last.pulls, 1) << "pulled once, by the timer's second tick";
  // The phase changes at the first tick at or after the activation's end.
  for (const StateTick& tick : seen.ticks) {
    if (tick.time - first.time < sample::kStateGateActivation - 40000) {
      EXPECT_EQ(tick.gatePhase, TAnimationStateE::kPhaseActivation) << tick.time;
    }
  }
}

// The spike plate's rhythm, the barrel on it and a minion kept standing on
// it, tick by tick.
struct StatePlateTick {
  int32_t tick = 0;
  int64_t time = 0;
  int32_t plateState = -2;
  int32_t barrelState = -2;
  float barrelLife = -1.0f;
  bool barrelAttackable = false;
  int32_t barrelDamagedItems = 0;    // the damaged media's items playing
  int32_t barrelDestroyedItems = 0;  // the destroyed media's
  bool barrelOffersAttack = false;   // kind 4 in its interaction kinds
  float minionLife = -1.0f;
};

// How many items of the media the object's multimedia holds.
int32_t PlayingItems(TDamageOE* object, const TMultimediaR& media) {
  int32_t count = 0;
  for (const auto* records : {&object->stateMultimedia.mainRecords, &object->stateMultimedia.triggeredRecords})
    for (const auto& record : *records) count += record.list == &media;
  return count;
}

struct StatePlateSeen {
  std::mutex lock;
  std::vector<StatePlateTick> ticks;
};

void SeeStatePlate(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& entities = world->GetEntityManager();
  auto* plate = dynamic_cast<TDamageDealerOE*>(entities.FindEntityById(sample::kSpikePlateId));
  auto* barrel = dynamic_cast<TDamageOE*>(entities.FindEntityById(sample::kBarrelId));
  if (!plate || !barrel || !plate->IsActive()) return;
  StatePlateTick one;
  one.tick = world->GetTickCount();
  one.time = world->GetCurrentTime();
  one.plateState = plate->GetStateIndex();
  one.barrelState = barrel->GetStateIndex();
  one.barrelLife = barrel->lifeTracker.life;
  one.barrelAttackable = barrel->IsAttackable();
  if (TDamageOR* r = barrel->GetDamageResource()) {
    one.barrelDamagedItems = PlayingItems(barrel, r->damagedMedia);
    one.barrelDestroyedItems = PlayingItems(barrel, r->destroyedMedia);
  }
  TEIntList kinds;
  barrel->ListInteractionTypes(nullptr, &kinds);
  one.barrelOffersAttack = kinds.GetCount() > 0 && kinds.GetAt(0) == TDamageOE::kAttackTaskKind;
  // One of the sample's minions is kept standing on the plate.
  if (auto* minion = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kKnightBrownMinionId))) {
    const float x = sample::kSpikePlatePosition[0] + 0.5f, z = sample::kSpikePlatePosition[1];
    minion->SetNode({static_cast<int32_t>(x * 2.0f), static_cast<int32_t>(z * 2.0f), TKZNodeManager::kTerrainLayer});
    TKZTransform at = minion->GetWorldTransform();
    at.position = {x, sample::ReliefHeight(x, z), z};
    minion->SetWorldTransform(at, true);
    one.minionLife = minion->lifeTracker.life;
  }
  auto* seen = static_cast<StatePlateSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

TEST_F(ThreadedSampleStateTest, TheSpikePlateAlternatesEveryTwoSecondsAndBreaksTheBarrelOnIt) {
  StatePlateSeen seen;
  // Tick 240 of a 33 ms fixed step: 8 s of world time (this harness ticks
  // by the wall clock).
  constexpr int64_t kByTick240 = 240 * 33333;
  // Times "to the tick": this harness's ticks follow the wall clock, up to
  // the world's longest tick (66,666 µs) on a loaded machine.
  constexpr int64_t kOneTick = 70000;
  PlayWithTickHook(&SeeStatePlate, &seen, seen.lock, [&] {
    return !seen.ticks.empty() && seen.ticks.back().time - seen.ticks.front().time >= kByTick240;
  });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_FALSE(seen.ticks.empty());
  const StatePlateTick& first = seen.ticks.front();
  EXPECT_EQ(first.plateState, 0) << "the cycle begins idle";
  EXPECT_EQ(first.barrelLife, sample::kBarrelLife);
  EXPECT_TRUE(first.barrelAttackable);
  EXPECT_TRUE(first.barrelOffersAttack);
  EXPECT_EQ(first.barrelDamagedItems + first.barrelDestroyedItems, 0);
  // The state changes every 2 s (to the tick), starting with the idle
  // phase's end.
  const int64_t phase = static_cast<int64_t>(sample::kSpikePlatePhase * 1000000.0f);
  std::vector<int64_t> changes;
  for (size_t i = 1; i < seen.ticks.size(); ++i)
    if (seen.ticks[i].plateState != seen.ticks[i - 1].plateState) changes.push_back(seen.ticks[i].time);
  ASSERT_GE(changes.size(), 3u);
  for (size_t i = 1; i < changes.size(); ++i) EXPECT_NEAR(changes[i] - changes[i - 1], phase, kOneTick) << i;
  // The first change against the first tick seen: the plate may have
  // started its cycle in the tick before, so two ticks either way.
  EXPECT_NEAR(changes[0] - first.time, phase, 2 * kOneTick);
  // The barrel loses life in 0.5 s steps while the damage phase lasts.
  std::vector<int64_t> hurts;
  for (size_t i = 1; i < seen.ticks.size(); ++i)
    if (seen.ticks[i].barrelLife < seen.ticks[i - 1].barrelLife) {
      hurts.push_back(seen.ticks[i].time);
      EXPECT_EQ(seen.ticks[i].plateState, 1) << "hurt only in the damage phase";
    }
  ASSERT_GE(hurts.size(), 2u);
  EXPECT_NEAR(hurts[0] - changes[0], 500000, kOneTick) << "the first pulse one delay into the phase";
  // Within one damage phase the pulses come 0.5 s apart (the next phase's
  // first again one delay into it).
  int32_t firstPhase = 1;
  for (size_t i = 1; i < hurts.size(); ++i) {
    const bool samePhase = hurts[i] < changes[0] + phase;
    firstPhase += samePhase;
    if (samePhase) {
      EXPECT_NEAR(hurts[i] - hurts[i - 1], 500000, kOneTick) << i;
    }
  }
  EXPECT_GE(firstPhase, 3) << "a pulse every 0.5 s of the 2 s phase";
  // The minion standing on it too, with the barrel's pulses.
  std::vector<int64_t> minionHurts;
  for (size_t i = 1; i < seen.ticks.size(); ++i)
    if (seen.ticks[i].minionLife < seen.ticks[i - 1].minionLife && seen.ticks[i - 1].minionLife > 0.0f) {
      minionHurts.push_back(seen.ticks[i].time);
      EXPECT_EQ(seen.ticks[i].plateState, 1) << "hurt only in the damage phase";
    }
  ASSERT_GE(minionHurts.size(), 2u) << "the character on the plate loses life";
  EXPECT_NEAR(minionHurts[0], hurts[0], kOneTick) << "with the barrel's first pulse";
  EXPECT_NEAR(minionHurts[1] - minionHurts[0], 500000, kOneTick);
  // Broken by tick 240: the wreck's state, no more life, no attack.
  const StatePlateTick& last = seen.ticks.back();
  EXPECT_GE(last.time - first.time, kByTick240);
  EXPECT_EQ(last.barrelState, 1);
  EXPECT_EQ(last.barrelLife, 0.0f);
  EXPECT_FALSE(last.barrelAttackable);
  EXPECT_FALSE(last.barrelOffersAttack);
  // Its media: the damaged media from the first hurt, the destroyed media
  // from the killing hit on, and never before it.
  for (const StatePlateTick& tick : seen.ticks) {
    if (tick.time >= hurts[0] + kOneTick && tick.barrelState == 0) {
      EXPECT_EQ(tick.barrelDamagedItems, 1) << tick.time;
    }
    EXPECT_EQ(tick.barrelDestroyedItems, tick.barrelState == 1 ? 1 : 0) << tick.time;
  }
}

}  // namespace
#endif
