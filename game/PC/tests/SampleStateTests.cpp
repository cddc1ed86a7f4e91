// The sample map's state objects in the running program: the gate starts in
// its default state with its activation, shows that state's own model and
// goes from the activation to the idle phase once its second is over; the
// timer's script pulls the lever by alias, whose global script counts the
// pull in a map global.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "game/Objects/States/Trigger.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleStates.h"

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

}  // namespace
#endif
