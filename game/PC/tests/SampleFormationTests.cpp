// The sample map's troop formation in the running program: made from its
// pack's resource, it copies the resource's values once and binds the group
// its alias names on its first tick, its twenty soldiers placed at their
// slots; sent to the waypoint ahead (as the level scripts' "move formation
// to entity" does) it re-forms, marches there at its move speed and stands;
// once the raiders beyond are in its group's alerts (as its members'
// sightings put them) it takes the nearest as its charge target, moves on
// and turns to charge within range.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Minions/FormationEntity.h"
#include "game/Minions/FormationResource.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleFormation.h"

#ifdef VT_VTPACK_PROGRAM
namespace sample_formation_tests {

struct FormationTick {
  int64_t time = 0;
  bool active = false;
  bool ofItsResource = false;
  int32_t boundGroupId = -1;
  int32_t members = 0;
  uint8_t tooFewMembers = 0;
  float maxBreakPoints = 0.0f;
  int32_t minimumMembers = 0;
  size_t slots = 99;
  std::string state;
  int32_t phase = -1;
  int32_t orderMode = -1;
  int32_t autoTargetId = -1;
  bool marching = false;
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  float nearestSoldierToSlot = 1e9f;  // of soldier 0, metres
};

struct FormationSeen {
  std::mutex lock;
  std::vector<FormationTick> ticks;
  bool ordered = false;
  bool alerted = false;
  bool charged = false;
};

std::string StateOf(TFormationE* formation) {
  TFormationState* state = formation->GetCurrentFormationState();
  for (const char* name : kFormationStateNames)
    if (state && state->GetId() == KZStateNameHash(name)) return name;
  return "";
}

void SeeFormation(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<FormationSeen*>(context);
  TKZEntityManager& entities = world->GetEntityManager();
  auto* formation = dynamic_cast<TFormationE*>(entities.FindEntityById(sample::kFormationId));
  if (!formation) return;
  std::lock_guard<std::mutex> guard(seen->lock);
  FormationTick one;
  one.time = world->GetCurrentTime();
  one.active = (formation->flags & TKZEntity::kFlagActive) != 0;
  one.ofItsResource = formation->GetFormationResource() != nullptr;
  one.boundGroupId = formation->group ? formation->group->id : -1;
  one.members = formation->group ? formation->group->GetMemberCount() : 0;
  one.tooFewMembers = formation->tooFewMembers;
  one.maxBreakPoints = formation->maxBreakPoints;
  one.minimumMembers = formation->minimumMembers;
  one.slots = formation->slotOffsets.size();
  one.state = StateOf(formation);
  if (one.state == "TurnAndMove" || one.state == "TurnAndCharge")
    one.phase = static_cast<TFormationTurnAndMoveState*>(formation->GetCurrentFormationState())->phase;
  one.orderMode = formation->controller.orderMode;
  TKZEntity* target = formation->controller.GetAutoTarget();
  one.autoTargetId = target ? target->id : -1;
  one.marching = formation->IsMarching();
  one.position = formation->worldTransform.position;
  if (TCharacterE* first = formation->group ? formation->group->GetMember(0) : nullptr) {
    TFormationSlotPlacement slot;
    if (formation->ComputeSlotPlacement(0, &slot, true) >= 0) {
      const TEVector3& p = first->worldTransform.position;
      const float dx = p.x - slot.position.x, dz = p.z - slot.position.z;
      one.nearestSoldierToSlot = std::sqrt(dx * dx + dz * dz);
    }
  }
  seen->ticks.push_back(one);
  // The level scripts' orders: to the waypoint once bound, and the raiders
  // sighted once it stands there.
  if (!seen->ordered && one.members == sample::kFormationSoldierCount && seen->ticks.size() > 10) {
    formation->OrderMoveToEntity(entities.FindEntityById(sample::kFormationWaypointId));
    seen->ordered = true;
  } else if (seen->ordered && !seen->alerted && one.orderMode == 0 && one.state == "Idle") {
    formation->group->RaiseAlert(entities.FindEntityById(sample::kFirstRaiderId + 1), 60000000);
    seen->alerted = true;
  }
  if (one.state == "TurnAndCharge") seen->charged = true;
}

// Not a Threaded suite: in the thread-sanitizer build's program binary the
// soldiers never walk (the gap to their slots grows by their march step
// every tick, the same in every run), while in the full build they keep their
// slots; until that difference is found the suite runs in the full build only.
class SampleFormationRunTest : public programtest::SampleGameTest {};

TEST_F(SampleFormationRunTest, TheFormationBindsItsSoldiersMarchesToTheWaypointAndCharges) {
  FormationSeen seen;
  PlayWithTickHook(&SeeFormation, &seen, seen.lock, [&] { return seen.charged && seen.ticks.size() > 400; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GT(seen.ticks.size(), 5u) << "the formation is in the running map";
  const FormationTick& first = seen.ticks.front();
  EXPECT_TRUE(first.active);
  EXPECT_TRUE(first.ofItsResource);
  EXPECT_EQ(first.maxBreakPoints, sample::kFormationMaxBreakPoints) << "copied from the resource";
  EXPECT_EQ(first.minimumMembers, sample::kFormationMinimumMembers);
  size_t boundAt = 0;
  while (boundAt < seen.ticks.size() && seen.ticks[boundAt].boundGroupId == -1) ++boundAt;
  ASSERT_LT(boundAt, 3u) << "bound on its first tick";
  const FormationTick& bound = seen.ticks[boundAt];
  EXPECT_EQ(bound.boundGroupId, sample::kFormationGroupId);
  EXPECT_EQ(bound.members, sample::kFormationSoldierCount);
  EXPECT_EQ(bound.slots, static_cast<size_t>(sample::kFormationSoldierCount));
  EXPECT_EQ(bound.tooFewMembers, 0);
  EXPECT_LT(bound.nearestSoldierToSlot, 0.5f) << "placed at its slot on binding";
  // The states in order: Idle, the march's turn, re-forming and moving
  // phases, Idle at the waypoint, then on at the raiders and the charge.
  std::vector<std::string> states;
  std::vector<int32_t> phases;
  for (const FormationTick& t : seen.ticks) {
    if (states.empty() || states.back() != t.state) states.push_back(t.state);
    if (t.state == "TurnAndMove" && (phases.empty() || phases.back() != t.phase)) phases.push_back(t.phase);
  }
  ASSERT_GE(states.size(), 4u);
  EXPECT_EQ(states[0], "Idle");
  EXPECT_EQ(states[1], "TurnAndMove");
  EXPECT_EQ(states[2], "Idle") << "stands at the waypoint";
  // The charge at the raiders; once it meets them (its members now tell it
  // of their deaths and panics), it may stand and fight.
  std::string order;
  for (const std::string& one : states) order += one + " ";
  const auto charge = std::find(states.begin() + 3, states.end(), "TurnAndCharge");
  ASSERT_NE(charge, states.end()) << order;
  for (auto after = charge + 1; after != states.end(); ++after)
    EXPECT_EQ(*after, "StandAndFight") << order;
  ASSERT_GE(phases.size(), 2u);
  EXPECT_EQ(phases[0], 1) << "straight ahead: no turn";
  EXPECT_EQ(phases[1], 2);
  // Marching: at the resource's move speed (2 m/s), north along x = 56.
  const FormationTick* marchStart = nullptr;
  const FormationTick* marchEnd = nullptr;
  const FormationTick* atWaypoint = nullptr;
  for (const FormationTick& t : seen.ticks) {
    if (t.marching && !marchStart) marchStart = &t;
    if (t.marching && !atWaypoint) marchEnd = &t;
    if (marchStart && !atWaypoint && t.state == "Idle") atWaypoint = &t;
  }
  ASSERT_TRUE(marchStart && marchEnd && atWaypoint);
  const double seconds = static_cast<double>(marchEnd->time - marchStart->time) * 1e-6;
  ASSERT_GT(seconds, 1.0);
  EXPECT_NEAR((marchEnd->position.z - marchStart->position.z) / seconds, 2.0, 0.2);
  EXPECT_NEAR(atWaypoint->position.z, sample::kFormationWaypointPosition[1], 0.6f);
  EXPECT_NEAR(atWaypoint->position.x, sample::kFormationWaypointPosition[0], 0.6f);
  EXPECT_EQ(atWaypoint->orderMode, 0) << "the order ends there";
  // The soldiers keep their slots on the march (the first soldier's, from
  // the formation's current transform).
  float farthest = 0.0f;
  for (const FormationTick* t = marchStart; t <= marchEnd; ++t) farthest = std::fmax(farthest, t->nearestSoldierToSlot);
  EXPECT_LT(farthest, 1.0f);
  // The raider sighted becomes the charge target (the only one alerted).
  EXPECT_EQ(seen.ticks.back().autoTargetId, sample::kFirstRaiderId + 1);
  EXPECT_GT(seen.ticks.back().position.z, atWaypoint->position.z) << "moved on towards the raiders";
}

}  // namespace sample_formation_tests
#endif
