// The sample map's well in the running program: the idle well minion finds
// the well's character interaction, walks to its bait, plays lead-in, loop
// and lead-out, each phase's character event counted by the minion's event
// script, and the success at the end; the well then waits out its delay and
// keeps the minion from being lured again at once. The minion is smaller
// than the well and takes the well's scale while it draws.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "game/App/Engine/InteractionServices.h"
#include "game/Behaviors/Tasks/InteractionBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Components/InteractionComponent.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleInteractions.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplewelltest {

struct WellSeen {
  std::mutex lock;
  bool found = false, offered = false, scheduled = false;
  float startDistance = -1.0f, leadInDistance = -1.0f;
  std::vector<int32_t> states;            // the behaviour's states in order, each once per change
  std::vector<int32_t> eventsAtState;     // the events global when each state was first seen
  std::vector<int32_t> phases;            // the component's stored phase, on change
  int32_t finalEvents = -1;
  bool blockedAfter = false;
  // What the level scripts' interaction commands answer during the lead-in.
  std::string alias, componentName, typeName, idleAlias = "unset";
  // The minion's scale before the session, over the lead-in, in the loop
  // and after the session, and the well's.
  float scaleBefore = -1.0f, scaleAfter = -1.0f, wellScale = -1.0f;
  std::vector<float> leadInScales, loopScales;
  int32_t ticks = 0, doneTicks = 0;
  bool done = false;
};

TInteractionB* InteractionOf(TCharacterE* character) {
  TCBehaviorManager& behaviors = character->behaviorManager;
  for (int32_t i = 0; i < behaviors.behaviors.GetCount(); ++i)
    if (TEObject* b = behaviors.behaviors.GetItem(i); b && b->IsKindOf(TInteractionB::kClassId))
      return static_cast<TInteractionB*>(b);
  return nullptr;
}

float Distance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

void SeeWell(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<WellSeen*>(context);
  TKZEntityManager& entities = world->GetEntityManager();
  TKZEntity* wellEntity = entities.FindEntityById(sample::kWellId);
  auto* well = wellEntity ? dynamic_cast<TLiveCharacterInteractionCE*>(
                                wellEntity->FindComponentByClass(TLiveCharacterInteractionCE::kClassId))
                          : nullptr;
  auto* minion = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kWellMinionId));
  std::lock_guard<std::mutex> guard(seen->lock);
  if (!well || !minion || seen->done) return;
  TInteractionB* behavior = InteractionOf(minion);
  const TEVector3 at = minion->GetWorldTransform().position;
  const float distance = Distance(at, well->baitPosition);
  if (!seen->found) {
    seen->found = true;
    seen->scheduled = (well->flags & TKZEComponentE::kFlagScheduled) != 0;
    seen->startDistance = distance;
    seen->scaleBefore = minion->GetScale();
    if (auto* local = dynamic_cast<TKZLocalEntity*>(wellEntity)) seen->wellScale = local->GetScale();
  }
  seen->offered |= behavior && behavior->offer;
  TKZMap* map = world->GetMap();
  const int32_t events = map ? map->GetGlobals().GetInt(sample::kWellEventsGlobal, 0) : 0;
  const int32_t state = behavior && (behavior->flags & TCBehavior::kFlagRunning) ? behavior->state : -1;
  if (state >= 0 && (seen->states.empty() || seen->states.back() != state)) {
    seen->states.push_back(state);
    seen->eventsAtState.push_back(events);
    if (state == TInteractionB::kLeadIn) {
      seen->leadInDistance = distance;
      seen->alias = InteractionAliasOf(minion);
      seen->componentName = InteractionComponentNameOf(minion);
      seen->typeName = InteractionTypeNameOf(minion);
    }
  }
  if (state == TInteractionB::kLeadIn) seen->leadInScales.push_back(minion->GetScale());
  if (state == TInteractionB::kLoop) seen->loopScales.push_back(minion->GetScale());
  if (seen->phases.empty() || seen->phases.back() != well->phase) seen->phases.push_back(well->phase);
  const bool finished = !seen->states.empty() && seen->states.back() >= TInteractionB::kLeadOut && state < 0;
  if (finished && ++seen->doneTicks == 5) {
    seen->idleAlias = InteractionAliasOf(minion);
    seen->finalEvents = events;
    seen->blockedAfter = well->IsLureBlocked(minion);
    seen->scaleAfter = minion->GetScale();
    seen->done = true;
  }
  if (++seen->ticks > 1500) seen->done = true;
}

int32_t EventsAt(const WellSeen& seen, int32_t state) {
  for (size_t i = 0; i < seen.states.size(); ++i)
    if (seen.states[i] == state) return seen.eventsAtState[i];
  return -1;
}

class ThreadedSampleWellTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleWellTest, TheIdleMinionWalksToTheWellAndPlaysItsThreePhasesAtItsScale) {
  WellSeen seen;
  PlayWithTickHook(&SeeWell, &seen, seen.lock, [&] { return seen.done; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_TRUE(seen.found) << "the well and its minion are in the played map";
  EXPECT_TRUE(seen.scheduled) << "the well's component is on the component scheduler";
  EXPECT_GT(seen.startDistance, sample::kWellTriggerDistance) << "the minion starts away from the bait";
  EXPECT_TRUE(seen.offered) << "the minion's interaction search found the well";
  std::string order;
  for (int32_t s : seen.states) order += std::to_string(s) + " ";
  ASSERT_GE(seen.states.size(), 4u) << order;
  EXPECT_EQ(seen.states.front(), TInteractionB::kApproach) << "it walks first: " << order;
  const int32_t leadIn = EventsAt(seen, TInteractionB::kLeadIn), loop = EventsAt(seen, TInteractionB::kLoop),
                leadOut = EventsAt(seen, TInteractionB::kLeadOut);
  ASSERT_GE(leadIn, 1) << "event 48 on the lead-in: " << order;
  EXPECT_EQ(loop, leadIn + 1) << "event 49 on the loop";
  EXPECT_EQ(leadOut, loop + 1) << "event 50 on the lead-out";
  EXPECT_EQ(seen.finalEvents, leadOut + 1) << "event 51, the success, at the end";
  EXPECT_GE(seen.leadInDistance, 0.0f);
  EXPECT_LE(seen.leadInDistance, sample::kWellTriggerDistance) << "the lead-in starts on the bait";
  const std::vector<int32_t> phases = {0, 1, 2, 3};
  EXPECT_EQ(seen.phases, phases) << "the component's phase follows the three phases";
  EXPECT_EQ(seen.alias, sample::kWellAlias);
  EXPECT_EQ(seen.componentName, sample::kWellComponent);
  EXPECT_EQ(seen.typeName, sample::kWellInteractionType);
  EXPECT_EQ(seen.idleAlias, "") << "no running interaction: empty";
  EXPECT_TRUE(seen.blockedAfter) << "the minion waits until it is out of range before it is lured again";
  // The well's "Sync Scale": the smaller minion grows to the well's scale
  // over the lead-in, keeps it through the loop and is its own size after.
  EXPECT_FLOAT_EQ(seen.scaleBefore, sample::kWellMinionScale);
  ASSERT_GT(seen.wellScale, sample::kWellMinionScale) << "the well is the larger";
  ASSERT_FALSE(seen.leadInScales.empty());
  ASSERT_FALSE(seen.loopScales.empty());
  bool between = false;
  for (size_t i = 0; i < seen.leadInScales.size(); ++i) {
    EXPECT_GE(seen.leadInScales[i], sample::kWellMinionScale);
    EXPECT_LE(seen.leadInScales[i], seen.wellScale);
    if (i > 0) {
      EXPECT_GE(seen.leadInScales[i], seen.leadInScales[i - 1]) << "it grows over the lead-in";
    }
    between |= seen.leadInScales[i] > sample::kWellMinionScale && seen.leadInScales[i] < seen.wellScale;
  }
  EXPECT_TRUE(between) << "a blend, not a jump";
  for (float scale : seen.loopScales) EXPECT_FLOAT_EQ(scale, seen.wellScale) << "the loop holds the well's scale";
  EXPECT_FLOAT_EQ(seen.scaleAfter, sample::kWellMinionScale) << "its own scale after the session";
}

}  // namespace samplewelltest
#endif
