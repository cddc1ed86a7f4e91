#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/Entity/tests/EntityTestDoubles.h"

namespace {

using entitytest::As;
using entitytest::RecordingEntity;
using Log = std::vector<std::string>;

// Three linked entities A, B, C on one manager's scheduler, plus D, which
// starts unlinked.
class SchedulerWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"A", "B", "C", "D"}) refs.push_back(RecordingEntity::Make(name, &log));
    for (int i = 0; i < 3; ++i) scheduler().LinkEntity(entity(i));
  }
  TKZEScheduler& scheduler() { return manager.GetScheduler(); }
  RecordingEntity* entity(int i) { return As(refs[static_cast<size_t>(i)]); }
  Log Step(int64_t time) {
    log.clear();
    scheduler().TickScheduler(time);
    return log;
  }

  TKZEntityManager manager;
  Log log;
  std::vector<TERef> refs;
};

TEST_F(SchedulerWalk, TicksInLinkOrderOncePerStep) {
  EXPECT_EQ(scheduler().GetCount(), 3);
  EXPECT_TRUE(entity(0)->flags & TKZEntity::kFlagLinked);
  EXPECT_EQ(Step(100), (Log{"A", "B", "C"}));
  // Already ticked at this time: skipped.
  EXPECT_EQ(Step(100), Log{});
  EXPECT_EQ(Step(99), Log{});
  EXPECT_EQ(Step(101), (Log{"A", "B", "C"}));
  EXPECT_EQ(scheduler().GetCursor(), nullptr);
}

TEST_F(SchedulerWalk, EntitiesUnlinkAndLinkOneAnotherDuringATick) {
  // A unlinks its successor B; C unlinks itself and links D.
  entity(0)->onTick = [this](RecordingEntity*) { scheduler().UnlinkEntity(entity(1)); };
  entity(2)->onTick = [this](RecordingEntity* self) {
    scheduler().UnlinkEntity(self);
    scheduler().LinkEntity(entity(3));
  };
  EXPECT_EQ(Step(10), (Log{"A", "C"}));
  EXPECT_FALSE(entity(1)->flags & TKZEntity::kFlagLinked);
  EXPECT_FALSE(entity(2)->flags & TKZEntity::kFlagLinked);
  EXPECT_TRUE(entity(3)->flags & TKZEntity::kFlagLinked);
  EXPECT_EQ(scheduler().GetCount(), 2);
  EXPECT_EQ(scheduler().GetLateHead(), nullptr);

  // D, linked during the last step, is ticked from this one on; A links B
  // back during this step, so B waits for the next.
  entity(0)->onTick = [this](RecordingEntity*) { scheduler().LinkEntity(entity(1)); };
  entity(2)->onTick = nullptr;
  EXPECT_EQ(Step(20), (Log{"A", "D"}));
  entity(0)->onTick = nullptr;
  EXPECT_EQ(Step(30), (Log{"A", "D", "B"}));
  EXPECT_EQ(scheduler().GetCount(), 3);
}

TEST_F(SchedulerWalk, UnlinkingTheLastOrTheOnlyEntityEndsTheWalk) {
  // B unlinks C (the tail) and then A (already visited), then itself.
  entity(1)->onTick = [this](RecordingEntity* self) {
    scheduler().UnlinkEntity(entity(2));
    scheduler().UnlinkEntity(entity(0));
    scheduler().UnlinkEntity(self);
  };
  EXPECT_EQ(Step(5), (Log{"A", "B"}));
  EXPECT_EQ(scheduler().GetCount(), 0);
  EXPECT_EQ(scheduler().GetMainHead(), nullptr);
  EXPECT_EQ(Step(6), Log{});
  // The lists are whole again after being emptied.
  scheduler().LinkEntity(entity(2));
  scheduler().LinkEntity(entity(0));
  EXPECT_EQ(Step(7), (Log{"C", "A"}));
}

TEST_F(SchedulerWalk, LinkingTwiceOrUnlinkingAnUnlinkedEntityChangesNothing) {
  scheduler().LinkEntity(entity(1));
  EXPECT_EQ(scheduler().GetCount(), 3);
  scheduler().UnlinkEntity(entity(3));
  EXPECT_EQ(scheduler().GetCount(), 3);
  EXPECT_EQ(Step(1), (Log{"A", "B", "C"}));
}

TEST_F(SchedulerWalk, MembersAreTickedOnlyByTheirOwner) {
  // A owns B and C; every entity stays linked.
  RecordingEntity* owner = entity(0);
  owner->hasMembers = true;
  owner->useBaseTick = true;  // the entity's own tick ticks its members
  AddEntityMember(&owner->memberList, entity(1));
  AddEntityMember(&owner->memberList, entity(2));
  ASSERT_EQ(entity(1)->memberOwner, owner);
  Step(50);
  EXPECT_EQ(owner->ticks, 1);
  EXPECT_EQ(entity(1)->ticks, 1);
  EXPECT_EQ(entity(2)->ticks, 1);
  Step(60);
  EXPECT_EQ(entity(1)->ticks, 2);
  EXPECT_EQ(entity(2)->ticks, 2);
  // Nothing stays held after the step.
  EXPECT_EQ(manager.GetTickingEntity(), nullptr);
  ClearEntityMembers(&owner->memberList);
}

TEST_F(SchedulerWalk, GuardHoldsTheTickingEntityAndReleasesIt) {
  bool destroyed = false;
  entity(1)->destroyed = &destroyed;
  entity(1)->onTick = [this](RecordingEntity* self) {
    EXPECT_EQ(manager.GetTickingEntity(), self);
    // Dropping every other reference during its own tick: it lives on until
    // the tick returns.
    scheduler().UnlinkEntity(self);
    refs[1].ReleaseRef();
    EXPECT_GT(self->GetRefCount(), 0);
  };
  EXPECT_EQ(Step(3), (Log{"A", "B", "C"}));
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(manager.GetTickingEntity(), nullptr);
}

// --- Component scheduler --------------------------------------------------------

class CountingComponent : public TKZEComponentE {
  TE_CLASS_INFO(CountingComponent, TKZEComponentE, 0x7F1E20)

 public:
  void ScheduledTick(int64_t time) override {
    ++ticks;
    lastTime = time;
    if (onTick) onTick(this);
  }
  int ticks = 0;
  int64_t lastTime = 0;
  std::function<void(CountingComponent*)> onTick;
};

TEST(ComponentScheduler, TicksScheduledComponentsAndDropsRemovedOnes) {
  TKZEComponentScheduler components;
  TERef refs[3];
  CountingComponent* c[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = new CountingComponent;
    refs[i] = c[i];
    c[i]->Release();
  }
  components.AddComponent(c[0]);
  components.AddComponent(c[1]);
  components.AddComponent(c[1]);  // already scheduled
  c[2]->flags |= TKZEComponentE::kFlagPaused;
  components.AddComponent(c[2]);
  EXPECT_EQ(components.GetCount(), 3);
  EXPECT_TRUE(c[1]->flags & TKZEComponentE::kFlagScheduled);

  // The first removes itself during its tick: its entry stays null until
  // the pass ends, and it is not destroyed inside its own tick.
  bool destroyedInside = false;
  c[0]->onTick = [&](CountingComponent* self) {
    components.RemoveComponent(self);
    self->flags &= static_cast<uint8_t>(~TKZEComponentE::kFlagScheduled);
    refs[0].ReleaseRef();
    EXPECT_EQ(components.GetEntry(0), nullptr);
    EXPECT_EQ(components.GetCount(), 3);
    destroyedInside = self->GetRefCount() <= 0;
  };
  components.Tick(77);
  EXPECT_FALSE(destroyedInside);
  EXPECT_EQ(c[1]->ticks, 1);
  EXPECT_EQ(c[1]->lastTime, 77);
  EXPECT_EQ(c[2]->ticks, 0);  // paused
  EXPECT_EQ(components.GetCount(), 2);
  EXPECT_EQ(components.GetEntry(0), c[1]);
}

TEST(ComponentScheduler, ComponentOfALeavingEntityIsNotAdded) {
  TERef entity = RecordingEntity::Make();
  As(entity)->flags |= TKZEntity::kFlagLeaving;
  TKZEComponentScheduler components;
  CountingComponent component;
  component.entity = As(entity);
  components.AddComponent(&component);
  EXPECT_EQ(components.GetCount(), 0);
  EXPECT_FALSE(component.flags & TKZEComponentE::kFlagScheduled);
}

TEST(ComponentScheduler, ComponentsAddedDuringAPassWaitForTheNext) {
  TKZEComponentScheduler components;
  CountingComponent first;
  CountingComponent late;
  first.AddRef();  // stack objects: the list's references must never free them
  late.AddRef();
  first.onTick = [&](CountingComponent*) { components.AddComponent(&late); };
  components.AddComponent(&first);
  components.Tick(1);
  EXPECT_EQ(late.ticks, 0);
  first.onTick = nullptr;
  components.Tick(2);
  EXPECT_EQ(late.ticks, 1);
  components.RemoveComponent(&first);
  components.RemoveComponent(&late);
  components.Tick(3);
  EXPECT_EQ(components.GetCount(), 0);
}

}  // namespace
