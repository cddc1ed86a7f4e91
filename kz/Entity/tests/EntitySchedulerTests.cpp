#include <gtest/gtest.h>

#include <functional>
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

// --- The engine's own scheduling path ---------------------------------------------

// An entity on the engine's own tick: it schedules itself when it enters the
// world (presence 0x4) and by its update interval, and may act in Update.
class SelfScheduling : public TKZEntity {
  TE_CLASS_INFO(SelfScheduling, TKZEntity, 0x7F1E12)

 public:
  ~SelfScheduling() override {
    if (destroyed) *destroyed = true;
  }
  uint32_t GetPresenceFlags() override { return presence; }
  int64_t GetUpdateInterval() override { return interval; }
  void Update(int64_t time, int64_t) override {
    updates.push_back(time);
    if (log) log->push_back(name);
    if (onUpdate) onUpdate(this);
  }

  std::string name;
  Log* log = nullptr;
  uint32_t presence = kPresenceScheduled;
  int64_t interval = 0;
  std::vector<int64_t> updates;
  std::function<void(SelfScheduling*)> onUpdate;
  bool* destroyed = nullptr;
};

class EngineScheduling : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(manager.Open(nullptr), 0); }
  void TearDown() override {
    for (TERef& ref : refs) manager.GetRoot().RemoveEntity(static_cast<TKZEntity*>(ref.Get()));
    manager.TickManager(1000000);
    manager.Close();
  }
  SelfScheduling* Add(const char* name, int64_t interval, uint32_t presence = TKZEntity::kPresenceScheduled) {
    auto* entity = new SelfScheduling;
    refs.emplace_back(entity);
    entity->Release();
    entity->name = name;
    entity->log = &log;
    entity->interval = interval;
    entity->presence = presence;
    EXPECT_EQ(manager.GetRoot().AddEntity(entity), 0);
    return entity;
  }
  Log Step(int64_t time) {
    log.clear();
    manager.TickManager(time);
    return log;
  }

  TKZEntityManager manager;
  Log log;
  std::vector<TERef> refs;
};

TEST_F(EngineScheduling, IntervalsKeepEntitiesScheduledAndZeroUnschedules) {
  SelfScheduling* every = Add("every", 1000);
  SelfScheduling* once = Add("once", 0);
  Add("idle", 0, 0);  // not scheduled on entering: never ticked
  EXPECT_EQ(manager.GetScheduler().GetCount(), 2);
  EXPECT_EQ(Step(1000), (Log{"every", "once"}));
  EXPECT_FALSE(once->IsScheduled());
  EXPECT_FALSE(once->HasFlags(TKZEntity::kFlagLinked));
  EXPECT_EQ(Step(2000), Log{"every"});
  // Scheduled again from outside a step: ticked in the next one, after
  // the entity that stayed linked.
  once->ScheduleNow();
  EXPECT_EQ(Step(3000), (Log{"every", "once"}));
  EXPECT_EQ(every->updates, (std::vector<int64_t>{1000, 2000, 3000}));
  // An Update that chooses its next time keeps it, whatever the interval.
  once->onUpdate = [](SelfScheduling* self) { self->ScheduleUpdate(5); };
  once->ScheduleNow();
  Step(4000);
  EXPECT_EQ(once->nextUpdateTime, 5);
  EXPECT_EQ(Step(5000), (Log{"every", "once"}));
}

TEST_F(EngineScheduling, AnEntityScheduledDuringAStepTicksInTheNextStep) {
  SelfScheduling* late = nullptr;
  SelfScheduling* first = Add("first", 1000);
  late = Add("late", 0, 0);
  first->onUpdate = [&late](SelfScheduling*) { late->ScheduleNow(); };
  EXPECT_EQ(Step(1000), Log{"first"});
  EXPECT_TRUE(late->HasFlags(TKZEntity::kFlagLinked));
  first->onUpdate = nullptr;
  EXPECT_EQ(Step(2000), (Log{"first", "late"}));
  EXPECT_EQ(late->updates, std::vector<int64_t>{2000});
  EXPECT_EQ(Step(3000), Log{"first"});
}

TEST_F(EngineScheduling, EntitiesRemovedDuringAStepAreUnlinked) {
  SelfScheduling* a = Add("a", 1000);
  SelfScheduling* b = Add("b", 1000);
  Add("c", 1000);
  SelfScheduling* d = Add("d", 1000);
  bool destroyed = false;
  d->destroyed = &destroyed;
  // a takes its successor b out; d takes itself out. The walk goes on with c.
  a->onUpdate = [this, b](SelfScheduling*) { manager.GetRoot().RemoveEntity(b); };
  d->onUpdate = [this](SelfScheduling* self) { manager.GetRoot().RemoveEntity(self); };
  refs.erase(refs.begin() + 3);
  refs.erase(refs.begin() + 1);
  EXPECT_EQ(Step(1000), (Log{"a", "c", "d"}));
  EXPECT_TRUE(destroyed) << "d is freed once the step ends";
  EXPECT_EQ(manager.GetScheduler().GetCount(), 2);
  a->onUpdate = nullptr;
  EXPECT_EQ(Step(2000), (Log{"a", "c"}));
}

// --- Component scheduler --------------------------------------------------------

class EntitySchedulerCountingComponent : public TKZEComponentE {
  TE_CLASS_INFO(EntitySchedulerCountingComponent, TKZEComponentE, 0x7F1E20)

 public:
  void ScheduledTick(int64_t time) override {
    ++ticks;
    lastTime = time;
    if (onTick) onTick(this);
  }
  int ticks = 0;
  int64_t lastTime = 0;
  std::function<void(EntitySchedulerCountingComponent*)> onTick;
};

TEST(ComponentScheduler, TicksScheduledComponentsAndDropsRemovedOnes) {
  TKZEComponentScheduler components;
  TERef refs[3];
  EntitySchedulerCountingComponent* c[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = new EntitySchedulerCountingComponent;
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
  c[0]->onTick = [&](EntitySchedulerCountingComponent* self) {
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
  EntitySchedulerCountingComponent component;
  component.entity = As(entity);
  components.AddComponent(&component);
  EXPECT_EQ(components.GetCount(), 0);
  EXPECT_FALSE(component.flags & TKZEComponentE::kFlagScheduled);
}

TEST(ComponentScheduler, ComponentsAddedDuringAPassWaitForTheNext) {
  TKZEComponentScheduler components;
  EntitySchedulerCountingComponent first;
  EntitySchedulerCountingComponent late;
  first.AddRef();  // stack objects: the list's references must never free them
  late.AddRef();
  first.onTick = [&](EntitySchedulerCountingComponent*) { components.AddComponent(&late); };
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
