// The sample map's troop formation in the running program: made from its
// pack's resource, it copies the resource's values once, binds the group its
// alias names on its first tick, and notes that the group has fewer members
// than the resource's minimum.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <mutex>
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
  bool active = false;
  bool ofItsResource = false;
  int32_t boundGroupId = -1;
  uint8_t tooFewMembers = 0;
  float maxBreakPoints = 0.0f;
  int32_t minimumMembers = 0;
  size_t slots = 99;
};

struct FormationSeen {
  std::mutex lock;
  std::vector<FormationTick> ticks;
};

void SeeFormation(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* formation = dynamic_cast<TFormationE*>(world->GetEntityManager().FindEntityById(sample::kFormationId));
  if (!formation) return;
  FormationTick one;
  one.active = (formation->flags & TKZEntity::kFlagActive) != 0;
  one.ofItsResource = formation->GetFormationResource() != nullptr;
  one.boundGroupId = formation->group ? formation->group->id : -1;
  one.tooFewMembers = formation->tooFewMembers;
  one.maxBreakPoints = formation->maxBreakPoints;
  one.minimumMembers = formation->minimumMembers;
  one.slots = formation->slotOffsets.size();
  auto* seen = static_cast<FormationSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

class ThreadedSampleFormationTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleFormationTest, TheFormationBindsItsGroupWithItsResourcesValues) {
  FormationSeen seen;
  PlayWithTickHook(&SeeFormation, &seen, seen.lock, [&] { return seen.ticks.size() > 5; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GT(seen.ticks.size(), 5u) << "the formation is in the running map";
  const FormationTick& last = seen.ticks.back();
  EXPECT_TRUE(last.active);
  EXPECT_TRUE(last.ofItsResource);
  EXPECT_EQ(last.boundGroupId, sample::kFormationGroupId);
  EXPECT_EQ(last.maxBreakPoints, sample::kFormationMaxBreakPoints) << "copied from the resource";
  EXPECT_EQ(last.minimumMembers, sample::kFormationMinimumMembers);
  EXPECT_EQ(last.tooFewMembers, 1) << "an empty group is below the minimum";
  EXPECT_EQ(last.slots, 0u);
}

}  // namespace sample_formation_tests
#endif
